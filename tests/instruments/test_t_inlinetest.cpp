// The in-line test task on the test thread: the connect sequence, the frame receiver, every
// command and the tests of command "t", with every neighbour doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/utsname.h>

#include "board/host/hostcmd.h"
#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_queue.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "support/inlinetest_doubles.h"
#include "support/nmea_frames.h"
#include "gfx/text/g_truetype.h"
#include "support/log_capture.h"
#include "support/test_bitmap.h"
#include "support/service_fixture.h"

namespace {

// Drives the in-line test task on the calling thread by feeding it command frames, key messages
// and timer ticks, and checks what it answers. Each test starts from a fresh database with the
// neighbours doubled; the doubles record what the task sends, posts and signals, and the task's
// own state can be read or set directly. A frame passes through the receiver to its command, and
// the reply text is cut into lines for comparison. The records pile up during a test, so a test
// clears the one it is about to check. The clock is doubled too, which lets waits and time-outs be
// measured exactly.
class InlineTest : public ::testing::Test {
 protected:
  // The doubles go in before the task starts, so whatever the start calls already reaches them.
  // The database has to exist by then as well, since the tests read and write its items from their
  // first step.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    HOSTFS_vInit();
    TEST_InlineInstall();
    T_INLINETEST_vStart();
  }
  void TearDown() override { TEST_InlineRemove(); }
  static INLINETEST_DOUBLES& D() { return TEST_InlineDoubles(); }
  static T_INLINETEST_STATE& St() { return *T_INLINETEST_pState(); }
  // The reply lines of one frame after "Command received--processing".
  static std::vector<std::string> Reply(const std::string& frame) {
    // A frame that is refused outright produces no text, so the list may be empty here. The first
    // line is dropped when it is the acknowledgement and kept otherwise, so an unexpected first
    // line still shows up in the comparison.
    std::vector<std::string> lines = TEST_InlineLines(TEST_InlineFeed(frame));
    if (!lines.empty() && lines[0] == "Command received--processing") lines.erase(lines.begin());
    return lines;
  }
  static std::string One(const std::string& frame) {
    const auto lines = Reply(frame);
    EXPECT_EQ(lines.size(), 1u) << frame;
    return lines.empty() ? "<none>" : lines.back();
  }
  // Searches the signals recorded since the list was last cleared, so a check that a signal is
  // absent needs a clear before the step it is about.
  static bool Signalled(SEMA sema) {
    return std::find(D().signals.begin(), D().signals.end(), sema) != D().signals.end();
  }
  // Hands the task a key message as the keyboard would. The default cursor position, CURSOR_UP, is
  // the released one, which suits the keys that are not the cursor. The message comes from
  // H_MEMORY and is not touched here after the handler has taken it.
  static void Key(U32 key, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_UP) {
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = key;
    m->state = state;
    m->cursor = cursor;
    T_INLINETEST_vHandleMessage(m);
  }
  static void Connect() {
    T_INLINETEST_vConnect();
    D().sent.clear();
  }
};

TEST_F(InlineTest, TheStationConnectsOnceAndTheUnitReportsReady) {
  H_DATABASE_bUpdateEverythingU32(FCID("TSMG"), M_HISTORY, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("TNME"), M_NMEA, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  T_INLINETEST_vConnect();
  const auto lines = TEST_InlineLines(D().sent);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "#ACK");
  EXPECT_EQ(lines[1], "Waiting for Coprocessor");
  EXPECT_EQ(lines[2], "Coprocessor Ready");
  EXPECT_EQ(lines[3], "Shutting down Tasks");
  EXPECT_EQ(lines[4], "All Conflicting tasks shut down");
  // The line ends with a time in seconds that may vary, so its start and its unit are checked and
  // the number is left open.
  EXPECT_EQ(lines[5].rfind("Unit Ready for Test--", 0), 0u);
  EXPECT_NE(lines[5].find(" seconds"), std::string::npos);
  U32 u32State = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr));
  EXPECT_EQ(u32State, 9u);
  U32 u32View = 0;
  H_DATABASE_bFetchU32(FCID("CVEW"), &u32View, nullptr, nullptr);
  EXPECT_EQ(u32View, static_cast<U32>(IN_LINE_TEST_LAYER));
  EXPECT_EQ(D().terminated, std::vector<TASK>{TASK_CHARTTASK});
  // The sonar tasks are told to shut down in order, then the NMEA task runs the system.
  std::vector<MBOX> shut;
  // Keeps the shutdown posts and skips the others, without sorting them: the comparison below is
  // on their order as well as on the mailboxes.
  for (auto& p : D().posts) {
    if (p.second == CMD_ID_SHUTDOWN) shut.push_back(p.first);
  }
  EXPECT_EQ(shut, (std::vector<MBOX>{M_PING, M_PROCESS, M_HISTORY, M_SOUNDMESH_LIVE, M_VECTRO, M_MMC}));
  EXPECT_TRUE(T_INLINETEST_bReadingPort());
  EXPECT_EQ(St().eTestControl, PC_DRIVEN_TEST);
  // A second "?" changes nothing.
  D().sent.clear();
  // The second request comes in by the semaphore instead of a direct call, and the empty output
  // shows that the connect sequence did not run again.
  T_INLINETEST_vHandleSemaphore(SEMA_TEST_CONNECT);
  EXPECT_EQ(D().sent, "");
}

TEST_F(InlineTest, AWideLanguageBecomesEnglishAndEveryTaskButTheKeyboardIsReset) {
  // The doubled language check now reports a wide language, which makes the connect sequence set
  // "SLNG" from 7 to 0.
  D().bUnicode = TRUE;
  H_DATABASE_bUpdateEverythingU32(FCID("TSMG"), M_HISTORY, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("TNME"), M_NMEA, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_INLINETEST_vConnect();
  // Starts at 99 so that a fetch that finds nothing cannot pass for the expected 0.
  U32 u32Language = 99;
  H_DATABASE_bFetchU32(FCID("SLNG"), &u32Language, nullptr, nullptr);
  EXPECT_EQ(u32Language, 0u);
  std::vector<MBOX> reset;
  for (auto& p : D().posts) {
    if (p.second == CMD_ID_RESET_POS) reset.push_back(p.first);
  }
  // The order of the reset posts does not matter here, so they are sorted. The expected list must
  // therefore stand in ascending order of the mailbox values, not in the order of the item names.
  std::sort(reset.begin(), reset.end());
  // "TTST", "TNVR", "TSMG", "TNME": every "T" item but the keyboard's.
  EXPECT_EQ(reset, (std::vector<MBOX>{M_NVRAM, M_NMEA, M_INLINETEST, M_HISTORY}));
}

TEST_F(InlineTest, ARefusedLayerIsFatal) {
  D().bViewRegisters = FALSE;
  H_DATABASE_bUpdateEverythingU32(FCID("TSMG"), M_HISTORY, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("TNME"), M_NMEA, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  T_INLINETEST_vConnect();
  // The doubled fatal handler records its text and returns, so the connect sequence may go on and
  // report more. The first entry is the one that belongs to the refused layer.
  ASSERT_FALSE(D().fatals.empty());
  EXPECT_EQ(D().fatals[0], "Unable to register IN_LINE_TEST_LAYER");
}

TEST_F(InlineTest, FramesAreCutAtTheirTerminatorAndBadFramesAreDropped) {
  H_DATABASE_bUpdateEverythingU32(FCID("STTP"), 5, P_TESTMODE, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Text before "#" is skipped, CR ends the frame, and the LF after it brings no second answer. A
  // few lines down, a frame ended by LF alone is accepted too.
  EXPECT_EQ(TEST_InlineLines(TEST_InlineFeed("?junk#rSTTP\r\n")),
            (std::vector<std::string>{"Command received--processing", "5"}));
  // An unknown letter, or data after a letter without data, gives no answer at all.
  EXPECT_EQ(TEST_InlineFeed("#X\r"), "");
  EXPECT_EQ(TEST_InlineFeed("#gA\r"), "");
  // The next "#" starts over.
  EXPECT_EQ(One("#X#rSTTP\n"), "5");
  // An id that is not in the database and an id shorter than four characters both get "#NAK",
  // unlike a malformed frame, which gets silence.
  EXPECT_EQ(One("#rNONE\r"), "#NAK");
  EXPECT_EQ(One("#rST\r"), "#NAK");
}

TEST_F(InlineTest, DataBeyond512CharactersIsNotKept) {
  const std::string data(600, 'a');
  // Command "i" sends its data back, so the length of the reply shows how much the receiver kept:
  // 512 of the 600 characters. The short frame afterwards shows that the overflow does not spill
  // into the next command.
  const auto lines = Reply("#i" + data + "\r");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(512, 'a'));
  // The other 87 characters are ignored until the next "#".
  EXPECT_EQ(One("#iok\r"), "ok");
}

TEST_F(InlineTest, WriteReadsBackAndAsksForASave) {
  EXPECT_EQ(One("#wSBAK,10\r"), "#ACK");
  U32 u32 = 0;
  H_DATABASE_bFetchU32(FCID("SBAK"), &u32, nullptr, nullptr);
  EXPECT_EQ(u32, 10u);
  EXPECT_TRUE(Signalled(SEMA_NVRAM_UPDATE));
  // The first write has already signalled a save; without this clear the check that the refused
  // write asks for none would find the old signal.
  D().signals.clear();
  // An item a stronger writer holds is not changed at priority 1.
  H_DATABASE_bUpdateEverythingU32(FCID("SXXX"), 3, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(One("#wSXXX,4\r"), "#NAK");
  EXPECT_FALSE(Signalled(SEMA_NVRAM_UPDATE));
  // A short id writes nothing.
  EXPECT_EQ(One("#wSB\r"), "#NAK");
  // Looks for the short id padded with zero bytes, the form in which a two-letter id could have
  // been stored by mistake.
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("SB\0\0"), nullptr, nullptr, nullptr));
  // An id without a value writes 0 and reads no byte past the data.
  EXPECT_EQ(One("#wSYYY\r"), "#ACK");
}

TEST_F(InlineTest, VersionAnswers) {
  struct utsname names;
  ASSERT_EQ(uname(&names), 0);
  // The version text differs between builds, so the prefix is checked and that something follows
  // it. The answer is then kept to show that "v" and "v,app" mean the same.
  const std::string app = One("#v\r");
  EXPECT_EQ(app.rfind("app version ", 0), 0u);
  EXPECT_GT(app.size(), strlen("app version "));
  EXPECT_EQ(One("#v,app\r"), app);
  // The expected text comes from uname at run time, because it depends on the machine the test
  // runs on.
  EXPECT_EQ(One("#v,fs\r"), std::string("root_fs version ") + names.version);
  EXPECT_EQ(One("#vapp\r"), "app");
  // No boot loader partition: an empty answer.
  EXPECT_EQ(One("#v,spi\r"), "");
}

TEST_F(InlineTest, TheStatusTextKeeps199Characters) {
  EXPECT_EQ(One("#dHello station\r"), "Hello station");
  EXPECT_STREQ(St().acStartingTest, "Hello station");
  // 250 characters are cut to 199 in the stored text. The empty "d" after it puts the default
  // prompt back rather than leaving a blank status.
  const std::string longText(250, 'q');
  One("#d" + longText + "\r");
  EXPECT_EQ(std::string(St().acStartingTest), std::string(199, 'q'));
  One("#d\r");
  EXPECT_STREQ(St().acStartingTest, "Waiting for Test Command");
}

TEST_F(InlineTest, LinesGoToTheCommandSeamWithoutAShell) {
  LogCapture log;
  // A refused program and one that runs but fails give the station the same reply, so the log is
  // what tells them apart. "ls -l" is logged as a command and then as refused, since nothing has
  // allowed it yet.
  EXPECT_EQ(One("#lrm -rf /\r"), "Error in system command!");
  EXPECT_EQ(log.count("host command refused: rm"), 1u);
  EXPECT_EQ(One("#lls -l\r"), "Error in system command!");
  EXPECT_EQ(log.count("host command: ls -l"), 1u);
  EXPECT_EQ(log.count("host command refused: ls"), 1u);
  HOST_CMD_vAllow("true");
  HOST_CMD_vAllow("false");
  // Once allowed, the programs are run and their exit status picks the reply: "true" ends with 0
  // and succeeds, "false" does not.
  EXPECT_EQ(One("#ltrue\r"), "Command Completed Successfully!");
  EXPECT_EQ(One("#lfalse\r"), "Error in system command!");
  // More than 16 words run nothing.
  EXPECT_EQ(One("#ltrue 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\r"), "Error in system command!");
  EXPECT_EQ(One("#ltrue 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\r"), "Command Completed Successfully!");
}

TEST_F(InlineTest, EfuseProgrammingAnswers) {
  D().nEfuseAnswer = -1;
  // Takes the whole list instead of One, because the e-fuse reply carries its own line end and so
  // yields a second, empty line.
  auto lines = Reply("#f3\r");
  EXPECT_EQ(lines, (std::vector<std::string>{"Something went horribly wrong with E-fuse Programming", ""}));
  // Taking 1000 as the doubled clock's start, the answer -1 has used up 5000 ms of simulated time;
  // no real time passes.
  EXPECT_EQ(D().u32Millis - 1000, 5000u);
  const struct {
    int answer;
    const char* text;
  } cases[] = {{2, "Programing E-fuse successful, Resetting uBlox"},
               {1, "Programing E-fuse Failure"},
               {0, "GPS not ready for E-fuse Programming"},
               {9, "Something went horribly wrong with E-fuse Programming"}};
  // The last case, 9, stands for a value outside the known answers and gets the same text as -1.
  for (const auto& c : cases) {
    D().nEfuseAnswer = c.answer;
    lines = Reply("#f3\r");
    EXPECT_EQ(lines, (std::vector<std::string>{c.text, ""}));
  }
  // Its own CR LF comes before the line end every reply gets.
  D().nEfuseAnswer = 1;
  D().sent.clear();
  TEST_InlineFeed("#f3\r");
  EXPECT_NE(D().sent.find("Programing E-fuse Failure\r\n\r\n"), std::string::npos);
  // "f1" polls the receiver on channel 1 with the 8-byte UBX frame and answers with what the
  // NMEA task kept of the receiver's e-fuse answer.
  T_NMEA_vReset();
  T_NMEA_vSetSystemState(3);
  NMEA_PORT_INFO* pPort = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  ASSERT_NE(pPort, nullptr);
  L_QUEUE_Purge(Q_RECEIVE_UART1);
  for (char c : NMEA_FRAMES_Text(NMEA_FRAMES_Ubx(0x06, 0x41, NmeaBytes(4, 0xAB)))) {
    // The cast to U8 comes first so that a byte such as 0xB5 goes into the 16-bit element as
    // 0x00B5. Where char is signed, a direct conversion would extend the sign to 0xFFB5.
    const U16 element = static_cast<U8>(c);
    ASSERT_EQ(L_QUEUE_Put(Q_RECEIVE_UART1, &element), lsSUCCESS);
  }
  T_NMEA_vHandleReceive(FALSE, pPort);
  const std::string otp = T_NMEA_pcEfuseOtpString();
  // Each byte is kept as two hex digits and a space, so 30 characters cover ten bytes: the two
  // sync bytes, class 06 and id 41, the length 4 with its low byte first, and the four payload
  // bytes. The checksum that follows is left out of this check.
  EXPECT_EQ(otp.substr(0, 30), "b5 62 06 41 04 00 ab ab ab ab ");
  EXPECT_EQ(One("#f1\r"), otp);
  T_NMEA_vReset();
  // The poll has the same class and id with length 0. Its checksum covers the four bytes 06 41 00
  // 00: the plain sum is 0x47, and the sum of the running sums is 06 + 47 + 47 + 47 = 0xDB.
  const U8 ubx[] = {0xB5, 0x62, 0x06, 0x41, 0x00, 0x00, 0x47, 0xDB};
  // The length is given explicitly because the frame holds zero bytes, at which a C string would
  // end.
  EXPECT_EQ(D().sentChannel1, std::string(reinterpret_cast<const char*>(ubx), 8));
  EXPECT_EQ(One("#f7\r"), "7");
}

TEST_F(InlineTest, GpuExitAndStop) {
  EXPECT_EQ(One("#p\r"), "No GPU");
  EXPECT_EQ(One("#S\r"), "");
  EXPECT_EQ(D().u32TimerStops, 1u);
  EXPECT_EQ(TEST_InlineLines(TEST_InlineFeed("#x\r")),
            (std::vector<std::string>{"Command received--processing", "#ACK", ""}));
  EXPECT_EQ(D().u32Shutdowns, 1u);
}

TEST_F(InlineTest, AFalseResultEndsTheCommandLoop) {
  // This test puts the frame into the channel 2 queue and runs the task's own receive loop, since
  // the end of that loop is its subject: after "x" the task no longer reads the port and "CCST"
  // goes to 6.
  T_INLINETEST_vGrabRecieveQueue();
  for (char c : std::string("#x\r")) {
    const U16 u16 = static_cast<U8>(c);
    L_QUEUE_Put(Q_RECEIVE_UART2, &u16);
  }
  T_INLINETEST_vHandleReceive();
  EXPECT_FALSE(T_INLINETEST_bReadingPort());
  U32 u32State = 0;
  H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
  EXPECT_EQ(u32State, 6u);
}

TEST_F(InlineTest, KeypadTimeOutAndSteps) {
  // A time-out of 0 takes the default of 2000. Other values are rounded down to a multiple of ten,
  // so 1234 starts the timer with 1230.
  One("#t1,0\r");
  ASSERT_FALSE(D().timerStarts.empty());
  EXPECT_EQ(D().timerStarts.back(), (std::pair<U32, U32>{2000, 0}));
  One("#t1,1234\r");
  EXPECT_EQ(D().timerStarts.back(), (std::pair<U32, U32>{1230, 0}));
  EXPECT_EQ(St().eCurrentTest, TESTING_KEYPAD);
  D().signals.clear();
  Key(KEY_BIT_VIEW, KEY_DOWN);
  Key(KEY_BIT_VIEW, KEY_UP);
  Key(KEY_BIT_MENU, KEY_DOWN);
  // Even steps wait for a press and odd ones for the release of the same key. VIEW down and up,
  // then MENU down, lead from 0 to 3, and the two good clicks belong to the two presses.
  EXPECT_EQ(St().eCurrentKey, 3);
  EXPECT_EQ(std::count(D().signals.begin(), D().signals.end(), SEMA_KEYCLICK_GOOD), 2);
  Key(KEY_BIT_EXIT, KEY_DOWN);
  // Step 3 waits for the release of MENU. Another key sends the test back to step 2, so MENU has
  // to be pressed again.
  EXPECT_EQ(St().eCurrentKey, 2);
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_BAD));
  EXPECT_STREQ(St().acLastKeyAction, "Exit Key--Pressed");
  EXPECT_STREQ(St().acPrevKeyAction, "Menu Key--Pressed");
  // A release at a press step only adds "Released".
  D().signals.clear();
  Key(KEY_BIT_MENU, KEY_UP);
  EXPECT_EQ(St().eCurrentKey, 2);
  EXPECT_FALSE(Signalled(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(Signalled(SEMA_KEYCLICK_BAD));
  EXPECT_STREQ(St().acLastKeyAction, "Menu Key--Released");
  // Cursor: north press at 24, its release, then east at 26 is out of order.
  St().eCurrentKey = 24;
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH);
  EXPECT_EQ(St().eCurrentKey, 25);
  Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_UP);
  EXPECT_EQ(St().eCurrentKey, 26);
  D().signals.clear();
  Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_EAST);
  // Step 26 waits for south. It is a press step already, so the wrong direction gives a bad click
  // without moving the step back.
  EXPECT_EQ(St().eCurrentKey, 26);
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_BAD));
  // A diagonal changes nothing.
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH_EAST);
  EXPECT_EQ(St().eCurrentKey, 26);
  // The timer reports a time-out and the test stays.
  D().sent.clear();
  T_INLINETEST_vTimerTick();
  EXPECT_EQ(TEST_InlineLines(D().sent), std::vector<std::string>{"Fail--Timeout occured"});
  EXPECT_EQ(St().eCurrentTest, TESTING_KEYPAD);
}

TEST_F(InlineTest, TheWholeKeypadInOrderPasses) {
  One("#t1,0\r");
  const U32 keys[12] = {KEY_BIT_VIEW,  KEY_BIT_MENU,  KEY_BIT_EXIT, KEY_BIT_SOFT1, KEY_BIT_SOFT2,    KEY_BIT_SOFT3,
                        KEY_BIT_POWER, KEY_BIT_GOTO, KEY_BIT_MARK, KEY_BIT_INFO,  KEY_BIT_ZOOM_OUT, KEY_BIT_ZOOM_IN};
  for (U32 k : keys) {
    Key(k, KEY_DOWN);
    Key(k, KEY_UP);
  }
  for (CURSOR_POSITION c : {CURSOR_NORTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_WEST}) {
    EXPECT_EQ(T_INLINETEST_pState()->eCurrentTest, TESTING_KEYPAD);
    // Cleared for each direction, so that after the loop the text holds what the last one caused:
    // its press, its release and the verdict.
    D().sent.clear();
    Key(KEY_BIT_CURSOR, KEY_DOWN, c);
    Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_UP);
  }
  const auto lines = TEST_InlineLines(D().sent);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Cursor Key--Released");
  EXPECT_EQ(lines[2], "Pass");
  EXPECT_EQ(St().eCurrentTest, WAITING_FOR_TEST);
  EXPECT_STREQ(St().acLastKeyAction, "");
}

TEST_F(InlineTest, DisplayAndBacklightAndBuzzer) {
  One("#t2,2,255,255,255\r");
  EXPECT_EQ(St().s32DisplayColor, 0xFFFF);
  One("#t2,2,8,4,8\r");
  // The colour is packed as 5, 6 and 5 bits: 8 >> 3, 4 >> 2 and 8 >> 3 each give 1, and 0x0800 +
  // 0x0020 + 0x0001 = 0x0821.
  EXPECT_EQ(St().s32DisplayColor, 0x0821);
  One("#t2,0\r");
  // -1 means no fixed colour: mode 0 changes the colour at each timer tick instead. The operator
  // ends it with MENU for a pass or EXIT for a fail.
  EXPECT_EQ(St().s32DisplayColor, -1);
  EXPECT_EQ(D().timerStarts.back(), (std::pair<U32, U32>{500, 500}));
  EXPECT_EQ(St().s32DisplayNextColor, 5);
  D().signals.clear();
  Key(KEY_BIT_MENU, KEY_DOWN);
  EXPECT_EQ(TEST_InlineLines(D().sent).back(), "Pass");
  EXPECT_EQ(St().eCurrentTest, WAITING_FOR_TEST);
  One("#t2,0\r");
  Key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(TEST_InlineLines(D().sent).back(), "Fail");
  // Backlight with the flag: MENU before the third tick is a bad click.
  EXPECT_EQ(One("#t5,1\r"), "5");
  T_INLINETEST_vTimerTick();
  T_INLINETEST_vTimerTick();
  D().signals.clear();
  D().sent.clear();
  Key(KEY_BIT_MENU, KEY_DOWN);
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_BAD));
  // The early MENU leaves the test running and sends nothing, so the station cannot receive a pass
  // before the backlight has gone through its levels.
  EXPECT_EQ(D().sent, "");
  T_INLINETEST_vTimerTick();
  U32 u32Level = 0;
  H_DATABASE_bFetchU32(FCID("SBAK"), &u32Level, nullptr, nullptr);
  EXPECT_EQ(u32Level, 10u);
  Key(KEY_BIT_MENU, KEY_DOWN);
  EXPECT_EQ(TEST_InlineLines(D().sent).back(), "Pass");
  // Buzzer: each tick sounds the large-fish tone.
  EXPECT_EQ(One("#t6\r"), "6");
  D().signals.clear();
  T_INLINETEST_vTimerTick();
  EXPECT_TRUE(Signalled(SEMA_FISH_ALARM_LARGE));
}

TEST_F(InlineTest, SpeedAndBatteryLimits) {
  // Has to come before the updates below: "ISTW" does not exist yet, and once written it does not
  // expire.
  EXPECT_EQ(One("#t8,10,5,0\r"), "Paddle Wheel Test --No speed detected");
  const struct {
    float speed;
    const char* reply;
  } speeds[] = {{9.6f, "Paddle Wheel Test Pass , 10"}, {10.4f, "Paddle Wheel Test Fail , 10"}};
  // The reading is compared before rounding: against the limit of 10, 9.6 passes and 10.4 fails,
  // though both replies show 10.
  for (const auto& c : speeds) {
    H_DATABASE_bUpdateEverythingFloat(FCID("ISTW"), c.speed, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(One("#t8,10,5,0\r"), c.reply);
  }
  EXPECT_EQ(St().testParams.s16MaxSpeed, 10);
  EXPECT_EQ(St().testParams.s16MinSpeed, 5);
  const struct {
    float volts;
    const char* reply;
  } volts[] = {{15.4f, "Battery Test Pass , 15"}, {15.5f, "Battery Test Fail , 16"}};
  // The battery voltage is compared after rounding, unlike the speed: 15.4 becomes 15 and passes
  // the limit of 15, while 15.5 becomes 16 and fails.
  for (const auto& c : volts) {
    H_DATABASE_bUpdateEverythingFloat(FCID("IVLT"), c.volts, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(One("#t12,15,11,0\r"), c.reply);
  }
}

TEST_F(InlineTest, TheMeasurementLoopEndsAtItsTimeOut) {
  H_DATABASE_bUpdateEverythingFloat(FCID("ISTW"), 30.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  const U32 u32Start = D().u32Millis;
  // A speed of 30 stays above the maximum, so the measurement repeats until the time-out. 1234
  // counts as 1230 here too, and the bounds below allow less than one further step of 10 ms.
  EXPECT_EQ(One("#t8,10,5,1234\r"), "Paddle Wheel Test Fail , 30");
  EXPECT_GE(D().u32Millis - u32Start, 1230u);
  EXPECT_LT(D().u32Millis - u32Start, 1240u);
}

TEST_F(InlineTest, WaterTemperatureStoresLimitsOnlyWhenItPasses) {
  EXPECT_EQ(One("#t9,30,10,0\r"), "#NAK");
  // Without a reading the limits given in the command are dropped and the stored maximum stays 0.
  // The speed test differs: it keeps its limits even when no speed is there.
  EXPECT_EQ(St().testParams.s16MaxTransducerTemp, 0);
  H_DATABASE_bUpdateEverythingFloat(FCID("ITMT"), 20.2f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(One("#t9,30,10,0\r"), "Transducer Water Test Pass , 20");
  EXPECT_EQ(St().testParams.s16MaxTransducerTemp, 30);
  EXPECT_EQ(St().testParams.s16MinTransducerTemp, 10);
  // A negative reading shows 0 rather than an undefined conversion.
  H_DATABASE_bUpdateEverythingFloat(FCID("ITMS"), -3.0f, P_NORMAL, D_TEMPERATURE, nullptr, 100);
  EXPECT_EQ(One("#t10,30,10,0\r"), "Speed Water Test Fail , 0");
}

TEST_F(InlineTest, GpsAndNandFiles) {
  // The NMEA task's readings of satellite 5 on the internal receiver: ten of 40.
  T_NMEA_vReset();
  NMEA_PORT_INFO* pPort = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  ASSERT_NE(pPort, nullptr);
  pPort->bDataReceived = TRUE;
  pPort->bSentenceReceived = TRUE;
  T_NMEA_vSetSystemState(9);
  for (int i = 0; i < 10; i++) {
    // The parser moves the cursor it is given, so each pass starts with a fresh copy of the
    // fields: satellite 5, elevation 45, azimuth 90 and signal strength 40. That strength lies
    // between the 30 and 45 of the command.
    char acFields[] = "05,45,090,40";
    char* pCursor = acFields;
    T_NMEA_vParseSatelliteDetails(&pCursor, 1, pPort, FALSE);
  }
  EXPECT_EQ(One("#t15,5,30,45\r"), "GPS Test Pass , 40");
  // Without data from the receiver the test fails with the task's code 998.
  T_NMEA_vReset();
  EXPECT_EQ(One("#t15,5,30,45\r"), "GPS Test Fail , 998");
  FILE* pFile = HOSTFS_fopen("/usr/tolvin/second.bin", "w");
  ASSERT_NE(pFile, nullptr);
  fclose(pFile);
  // One of the two files exists. That is enough for a pass without the last argument, but not with
  // 1.
  EXPECT_EQ(One("#t13,/usr/tolvin/none.bin,/usr/tolvin/second.bin\r"), "NAND Map Test Pass ");
  EXPECT_EQ(One("#t13,/usr/tolvin/none.bin,/usr/tolvin/second.bin,1\r"), "NAND Map Test Fail ");
  EXPECT_EQ(One("#t14\r"), "NAND Simulator Test Fail ");
}

TEST_F(InlineTest, CardSlots) {
  EXPECT_EQ(One("#t16,1\r"), "MMC Test Fail Card not Found in Right slot");
  // Slot 0 is the left one and 1 the right. Test 16 wants a card in the slot and test 17 wants it
  // empty, so this one card fails 17 on the left while the right slot passes.
  D().cardPresent[0] = TRUE;
  EXPECT_EQ(One("#t17,0\r"), "MMC Test Fail Card Still in Unit in Left slot");
  EXPECT_EQ(One("#t17,1\r"), "MMC Test Pass in Right slot");
  EXPECT_EQ(St().eCurrentTest, TESTING_IF_MMC_CARD_PRESENT);
  // A slot number outside 0 and 1, even a negative one, fails with no slot named, whichever of the
  // two tests asks.
  EXPECT_EQ(One("#t16,7\r"), "MMC Test Fail Card not Found");
  EXPECT_EQ(One("#t17,-1\r"), "MMC Test Fail Card not Found");
}

TEST_F(InlineTest, SerialLoopback) {
  // The test text goes out on channel 2 without CR LF, before the reply.
  const std::string head = "Command received--processing\r\n%TEST PASSED\n";
  EXPECT_EQ(TEST_InlineFeed("#t18\r"), head + "External NMEA Test Fail\r\n");
  EXPECT_EQ(D().queueWaits, std::vector<U32>{250});
  // One character, then silence: the wait ends 250 ms later.
  D().queueWaits.clear();
  D().queues[Q_RECEIVE_UART2].push_back('%');
  EXPECT_EQ(TEST_InlineFeed("#t18\r"), head + "External NMEA Test Fail%\r\n");
  EXPECT_EQ(D().queueWaits, (std::vector<U32>{250, 250}));
  // The answer on channel 2 matches; channel 3 has none.
  for (char c : std::string("%TEST PASSED\n")) D().queues[Q_RECEIVE_UART2].push_back(static_cast<U8>(c));
  EXPECT_EQ(TEST_InlineFeed("#t18\r"), head + "External NMEA Test Fail\r\n");
  // Both channels must return the text for a pass. The reply then repeats what was received,
  // including its LF, which is why an LF stands before the final CR LF.
  for (char c : std::string("%TEST PASSED\n")) {
    D().queues[Q_RECEIVE_UART2].push_back(static_cast<U8>(c));
    D().queues[Q_RECEIVE_UART3].push_back(static_cast<U8>(c));
  }
  EXPECT_EQ(TEST_InlineFeed("#t18\r"), head + "External NMEA Test Pass %TEST PASSED\n\r\n");
  EXPECT_EQ(St().eCurrentTest, WAITING_FOR_TEST);
}

TEST_F(InlineTest, EthernetReplies) {
  D().bHaveAddress = FALSE;
  // The checks build on one another: first the unit's own address, then the form of the address to
  // ping, then an answer within one second. Each reply names the first that failed.
  EXPECT_EQ(One("#t20\r"), "Ethernet Test Fail--Error--No ethernet address");
  D().bHaveAddress = TRUE;
  EXPECT_EQ(One("#t20\r"), "Ethernet Test Fail--ping address  ");
  EXPECT_EQ(One("#t20,10.0.0\r"), "Ethernet Test Fail--ping address 10.0.0 Error--Bad ip address");
  EXPECT_EQ(One("#t20,127.0.0.1\r"), "Ethernet Test Fail--ping address 127.0.0.1 No data within one second");
}

TEST_F(InlineTest, EndOfRunStoresTheRecord) {
  // Not driven by the station: nothing is stored and the data comes back.
  EXPECT_EQ(One("#t31\r"), "31");
  EXPECT_EQ(St().eCurrentTest, TESTING_FINISHED_PASS);
  EXPECT_TRUE(D().storedBlock.empty());
  St().eTestControl = PC_DRIVEN_TEST;
  // No speed is present, but the command still stores its limits 10 and 5, which gives the record
  // something to be recognised by.
  One("#t8,10,5,0\r");
  EXPECT_EQ(One("#t31\r"), "#ACK");
  // 1073741824 is 0x40000000, bit 30 alone. The failed end below leaves this value as it is.
  EXPECT_EQ(One("#rSTTP\r"), "1073741824");
  ASSERT_EQ(D().storedBlock.size(), 508u);
  std::vector<U8> expected(508, 0);
  // The limits are 16-bit values with the low byte first: the maximum 10 at offset 4 and the
  // minimum 5 at offset 6. The rest of the 508 bytes stays zero, as no other test has stored
  // anything.
  expected[4] = 0x0a;
  expected[6] = 0x05;
  EXPECT_EQ(D().storedBlock, expected);
  EXPECT_EQ(One("#t32\r"), "#NAK");
  EXPECT_EQ(St().eCurrentTest, TESTING_FINISHED_FAIL);
  EXPECT_EQ(One("#rSTTP\r"), "1073741824");
}

TEST_F(InlineTest, BluetoothFailsWithoutALink) {
  EXPECT_EQ(One("#t47,00:11:22:33:44:55\r"), "Bluetooth Test--Fail--RSSI value: 9999");
  D().bBtConnects = TRUE;
  // Every failing reading fails the test with no RSSI.
  EXPECT_EQ(One("#t47,00:11:22:33:44:55\r"), "Bluetooth Test--Fail--RSSI value: 9999");
  // The first reading, 3, is not usable as a signal strength and is passed over; the reply reports
  // the second, -40.
  D().rssi = {3, -40};
  D().btEcho = "Hello World";
  EXPECT_EQ(One("#t47,00:11:22:33:44:55\r"), "Bluetooth Test--Pass--RSSI value: -40");
  // The echo now differs in its last letter. The test fails but still reports the strength it
  // measured, so 9999 is kept for runs without a reading.
  D().rssi = {-41};
  D().btEcho = "Hello Worle";
  EXPECT_EQ(One("#t47,00:11:22:33:44:55\r"), "Bluetooth Test--Fail--RSSI value: -41");
  for (const char* bad : {"00:11:22:33:44", "00:11:22:33:44:5G", "00-11-22-33-44-55", "000:11:22:33:44:55",
                          "00:11:22:33:44:55:66", "00:11:22:33:44:55X", ""}) {
    // The link would come up and a reading is waiting, so a 9999 in the reply shows that the
    // malformed address was turned down before either was used.
    D().rssi = {-41};
    EXPECT_EQ(One(std::string("#t47,") + bad + "\r"), "Bluetooth Test--Fail--RSSI value: 9999") << bad;
  }
  EXPECT_EQ(St().eCurrentTest, WAITING_FOR_TEST);
}

TEST_F(InlineTest, UnknownTestsEchoTheirData) {
  EXPECT_EQ(One("#t4,1,2,3\r"), "4,1,2,3");
  EXPECT_EQ(One("#t99,x\r"), "99,x");
  EXPECT_EQ(One("#t-3\r"), "-3");
  EXPECT_EQ(St().eCurrentTest, WAITING_FOR_TEST);
}

TEST_F(InlineTest, ScreenPromptsOfTheKeypad) {
  // Step 19 is the release of the key at index 9, INFO, since 19 = 2 * 9 + 1. The flag chooses
  // between two wordings. Twelve keys and four directions make 32 steps, so 32 is the first
  // without a prompt.
  EXPECT_STREQ(T_INLINETEST_pcKeyPrompt(19, FALSE), "Release INFO To Key.");
  EXPECT_STREQ(T_INLINETEST_pcKeyPrompt(19, TRUE), "Release INFO Key");
  EXPECT_STREQ(T_INLINETEST_pcKeyPrompt(0, TRUE), "Press VIEW Key");
  EXPECT_EQ(T_INLINETEST_pcKeyPrompt(32, TRUE), nullptr);
}

TEST_F(InlineTest, ScreenTexts) {
  char ac[100];
  EXPECT_STREQ(T_INLINETEST_pcScreenText(ac, sizeof ac), "Waiting for Test Command");
  One("#dHello station\r");
  EXPECT_STREQ(T_INLINETEST_pcScreenText(ac, sizeof ac), "Hello station");
  // Before the station connected, the erase does nothing.
  One("#e\r");
  EXPECT_EQ(D().u32Scratches, 0u);
  St().bInInlineTest = TRUE;
  One("#e\r");
  EXPECT_EQ(D().u32Scratches, 1u);
  EXPECT_EQ(D().keepAlive, (std::vector<FOURCHARID>{FCID("TTST"), FCID("TVUE"), FCID("TDSP"), FCID("TURT")}));
  EXPECT_STREQ(T_INLINETEST_pcScreenText(ac, sizeof ac), "NVR Erased");
  // Test 8 before a reading, then after a failed reading of 12.
  St().eCurrentTest = TESTING_SPEED;
  // The state is set by hand to show the screen between the command and its first reading; "ISTW"
  // is not in the database yet, hence "Missing".
  St().eTestResult = PENDING;
  EXPECT_STREQ(T_INLINETEST_pcScreenText(ac, sizeof ac), "Speed = Missing");
  H_DATABASE_bUpdateEverythingFloat(FCID("ISTW"), 12.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  One("#t8,10,5,0\r");
  EXPECT_STREQ(T_INLINETEST_pcScreenText(ac, sizeof ac), "Speed = 12--FAIL");
  // Test 16 on the right slot after a read error.
  St().eCurrentTest = TESTING_MMC;
  St().eTestResult = FAIL;
  St().nMmcResult = 4;
  // For the card tests this field holds the slot: 1 writes "Right" and 0 "Left".
  St().u32DisplayValue = 1;
  EXPECT_STREQ(T_INLINETEST_pcScreenText(ac, sizeof ac), "Right MMC Test -- FAIL on read");
  St().eCurrentTest = TESTING_IF_MMC_CARD_PRESENT;
  St().eTestResult = PENDING;
  St().u32DisplayValue = 0;
  EXPECT_STREQ(T_INLINETEST_pcScreenText(ac, sizeof ac), "Left MMC Test -- Card in Unit!");
  St().eCurrentTest = TESTING_BATTERY_VOLTAGE;
  EXPECT_STREQ(T_INLINETEST_pcScreenText(ac, sizeof ac), "Battery Voltage = ");
  St().eCurrentTest = TESTING_FINISHED_PASS;
  EXPECT_STREQ(T_INLINETEST_pcScreenText(ac, sizeof ac), "Testing Passed");
  St().eCurrentTest = TESTING_KEYPAD;
  // The keypad test has no single status line, so callers must be ready for a null pointer here.
  EXPECT_EQ(T_INLINETEST_pcScreenText(ac, sizeof ac), nullptr);
}

TEST_F(InlineTest, EveryScreenDraws) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  // Each 32-bit word holds two 16-bit pixels, hence half as many words as pixels.
  std::vector<U32> store(1024 * 600 / 2);
  BITMAP bitmap;
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  // The display test in one colour fills the screen.
  One("#t2,2,8,4,8\r");
  T_INLINETEST_vDrawTestLayer(&bitmap, nullptr);
  const U16* pPixels = reinterpret_cast<const U16*>(store.data());
  // The first and the last pixel together show that the fill reaches both ends of the bitmap.
  EXPECT_EQ(pPixels[0], 0x0821);
  EXPECT_EQ(pPixels[1024 * 600 - 1], 0x0821);
  // Mode 0 cycles green, red, black, blue, green at each tick.
  One("#t2,0\r");
  for (COLOR expected : {0x07E0, 0xF800, 0x0000, 0x001F, 0x07E0}) {
    T_INLINETEST_vDrawTestLayer(&bitmap, nullptr);
    EXPECT_EQ(pPixels[512 * 300], expected);
    T_INLINETEST_vTimerTick();
  }
  // The keypad test's redraw sends its prompt to the station.
  One("#t1,0\r");
  D().sent.clear();
  St().eCurrentKey = 19;
  // After a direct change of the state the screen has to be published before it is drawn. The
  // draws above follow a command or a timer tick and need no such call here.
  T_INLINETEST_vPublishScreen();
  T_INLINETEST_vDrawTestLayer(&bitmap, nullptr);
  EXPECT_EQ(D().sent, "Release INFO Key\r\n");
  // Walks through the test numbers up to the highest, 47, with varying results, beams and values.
  // It checks no pixels: the point is that each combination can be drawn, including numbers with
  // no test behind them. The display test is left out because it was drawn above.
  for (int test = 0; test <= 47; test++) {
    if (test == TESTING_DISPLAY) continue;
    St().eCurrentTest = static_cast<TEST_TYPE>(test);
    St().eTestResult = static_cast<TEST_RESULT>(test % 4);
    St().u8CurrentBeam = static_cast<U8>(test % 6);
    St().u32DisplayValue = static_cast<U32>(test % 3);
    T_INLINETEST_vPublishScreen();
    T_INLINETEST_vDrawTestLayer(&bitmap, nullptr);
  }
}

}  // namespace
