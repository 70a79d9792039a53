// The message-box task: queue order, time-outs from the first frame, the key rules of the
// confirmation and pane boxes, key ownership between them, removal, the base-map update
// question and the information bar. Frames are drawn by calling the two layer callbacks into a
// 1024 x 600 bitmap; key events are handed to the task's message handler on the test thread;
// the keyboard, view, clock and chart calls are recording doubles.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/host/png_dump.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/color.h"
#include "base/layer_id.h"
#include "support/alarm_doubles.h"
#include "support/service_fixture.h"
#include "support/ui_canvas.h"
#include "ui/menu/t_menu.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"

namespace {

int s_nYes = 0, s_nNo = 0, s_nOther = 0;
void s_vYes(void) { s_nYes++; }
void s_vNo(void) { s_nNo++; }
void s_vOther(void) { s_nOther++; }

// The recording doubles write one line of text per call, and these are the lines the tests look
// for. A click shows up as "signal" with the semaphore's number.
const std::string GOOD = "signal " + std::to_string(SEMA_KEYCLICK_GOOD);
const std::string BAD = "signal " + std::to_string(SEMA_KEYCLICK_BAD);
// A confirmation box takes its keys in two registrations: mask 0xFF6F has bit 0x10 clear, and that
// bit, the cursor key, is asked for in the second one. A pane box asks for the cursor key alone,
// and its line differs from the dialog's only in the third number, 3 instead of 6. The texts must
// match the recorder's format to the character.
const std::string DIALOG_KEYS = "keys+ 0xFF6F 2 6 3 0 0";
const std::string DIALOG_CURSOR = "keys+ 0x10 2 6 1 1 1";
const std::string PANE_CURSOR = "keys+ 0x10 2 3 1 1 1";

// Handles one key press on the test thread, so its effects can be checked as soon as this returns.
// The message comes zeroed from the service heap and is not touched or freed here after the
// handler has had it. Only KEY_DOWN is sent; no release follows.
void s_vKey(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = KEY_DOWN;
  m->cursor = cursor;
  T_MESSAGEBOX_vHandleMessage(m);
}
// For commands that carry nothing but the header; a key needs the larger message that s_vKey
// builds.
void s_vCommand(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = cmd;
  T_MESSAGEBOX_vHandleMessage(m);
}

// The state of the base-map update as the database holds it. The start value 99 is none of the
// states the tests expect (0 to 2), so a failed fetch fails the comparison instead of passing as
// state 0.
U32 s_u32Ibmu(void) {
  U32 value = 99;
  H_DATABASE_bFetchU32(FCID("IBMU"), &value, nullptr, nullptr);
  return value;
}
// Lets a test put the update into a chosen state, also in place of the chart task. The value is
// stored without expiry, so moving the test clock has no bearing on it.
void s_vSetIbmu(U32 value) {
  H_DATABASE_bUpdateEverythingU32(FCID("IBMU"), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Pictures go to the directory named by the environment variable, or to the working directory when
// it is not set.
std::string s_output(const char* name) {
  const char* dir = std::getenv("TOLVIN_TEST_OUTPUT");
  return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

// Each test queues boxes through the setup calls, draws frames, moves the clock by hand and hands
// in keys, then compares the recorder's lines, the counters and the queue lengths. Drawing is part
// of the behaviour here: key registration and time-outs are both worked out in a frame, so a test
// that leaves out frame() sees neither.
class MessageBox : public ::testing::Test {
 protected:
  // The doubles go in before the reset, so that whatever the reset calls among the doubled
  // services lands in the recorder. IBMU is cleared separately because it lives in the database,
  // not in the box queues; tests that reset halfway clear it again themselves.
  void SetUp() override {
    TEST_UI_vInit();
    TEST_UI_vDistinctColors();
    TEST_ALARM_vInstallDoubles();
    T_MESSAGEBOX_vReset();
    s_vSetIbmu(0);
    s_nYes = s_nNo = s_nOther = 0;
  }
  // The reverse order of SetUp: the queues are emptied while the doubles are still in place.
  void TearDown() override {
    T_MESSAGEBOX_vReset();
    TEST_ALARM_vRemoveDoubles();
  }
  TEST_ALARM_RECORD& rec() { return TEST_AlarmRecord(); }
  // One frame: the pane layer, then the message-box layer.
  void frame(TestScreen* pScreen = nullptr) {
    // Used when the caller does not want the pixels; the frame still has its effects on keys and
    // time-outs.
    TestScreen local;
    TestScreen& s = pScreen != nullptr ? *pScreen : local;
    // The pane layer has to come first: in it a pane box lets go of the cursor key before the
    // confirmation box, drawn next, asks for it.
    T_MESSAGEBOX_vDrawLocalMessageBoxLayer(&s.bmp, nullptr);
    T_MESSAGEBOX_vDrawMessageBoxLayer(&s.bmp, nullptr);
  }
  // Moves only the recorded clock. Nothing expires here; a box is removed by the next frame that
  // finds its time past.
  void advance(U32 ms) { rec().u32NowMs += ms; }
};

// Compares the whole bitmap, so a stray pixel outside the box counts as a difference too.
bool s_bSame(const TestScreen& a, const TestScreen& b) { return a.store == b.store; }

TEST_F(MessageBox, ConfirmationWithTitleDrawsConfirmNoYesAndRightRunsYes) {
  // The arguments after the statement are the left action, the right action, whether the left
  // choice is shown, and the time-out in seconds, where 0 means the box stays until it is
  // answered.
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Delete all waypoints?", s_vNo, s_vYes, TRUE, 0);
  TestScreen got;
  frame(&got);
  TestScreen want;
  // The expected picture is drawn by the dialog routine itself, so this checks the arguments the
  // task passes to it, not the look of the dialog.
  U_DIALOG_vDrawDialogWithConfirm(&want.bmp, "Confirm:", "Delete all waypoints?", U_FONTS_pRegularFont(17), "No",
                                  "Yes", JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
  EXPECT_TRUE(s_bSame(got, want));
  EXPECT_GT(got.drawn().w, 0);
  // The same frame in the real colours, for looking at.
  COLOR saved[COLOR_TABLE_SIZE];
  // The palette is a global table, so the distinct test colours are saved here and put back after
  // the one frame in real colours.
  memcpy(saved, gCOLOR_pcolColorTable, sizeof saved);
  COLOR_vSetStandardPalette();
  TestScreen real;
  frame(&real);
  memcpy(gCOLOR_pcolColorTable, saved, sizeof saved);
  EXPECT_TRUE(PNG_DUMP_bWriteRgb565(s_output("messagebox_confirm.png").c_str(),
                                    reinterpret_cast<const U16*>(real.store.data()), 1024, 600, 1024));

  // Two frames have been drawn by now, yet each registration appears once: a box that already
  // holds its keys does not ask again.
  EXPECT_EQ(rec().with("keys+"), (std::vector<std::string>{DIALOG_KEYS, DIALOG_CURSOR}));
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_nYes, 1);
  EXPECT_EQ(s_nNo, 0);
  EXPECT_EQ(rec().count(GOOD), 0);  // the action gives its own click
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
  // Both registrations are given up by a single call with mask 0xFFFE, since no other box is
  // waiting for a key.
  EXPECT_EQ(rec().with("keys-"), std::vector<std::string>{"keys- 0xFFFE"});
  EXPECT_EQ(rec().count("signal " + std::to_string(SEMA_VIEW_UPDATE)), 1);
}

TEST_F(MessageBox, SecondBoxWaitsAndItsTimeOutStartsAtItsFirstFrame) {
  // The first box has no time-out and the second has 5 seconds. The second spends a minute in the
  // queue behind the first; had its time run from the setup call, it would be gone before anyone
  // saw it.
  T_MESSAGEBOX_vSetupConfMessageWithTitle("first", s_vNo, s_vYes, TRUE, 0);
  T_MESSAGEBOX_vSetupConfMessageWithTitle("second", s_vNo, s_vOther, TRUE, 5);
  frame();
  MESSAGEBOX_CONF_NODE front{};
  ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&front));
  EXPECT_STREQ(front.pStatement, "first");
  advance(60000);  // the first box stays up for a minute
  frame();
  ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&front));
  EXPECT_STREQ(front.pStatement, "first");
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_nYes, 1);
  ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&front));
  EXPECT_STREQ(front.pStatement, "second");
  // An expiry of 0 marks a box whose time has not started. The 3 seconds that pass before its
  // first frame are therefore not taken off its 5.
  EXPECT_EQ(front.u32TimerExpire, 0u);  // not shown yet
  advance(3000);
  frame();
  ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&front));
  // The expiry is the clock at the first frame plus 5 x 1000 ms. The comparison is strict: at
  // exactly that time the box stays, and 1 ms later it goes.
  EXPECT_EQ(front.u32TimerExpire, rec().u32NowMs + 5000);
  advance(5000);
  frame();  // exactly at the expiry: still there
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
  advance(1);
  frame();  // past it: drawn a last time and removed without an answer
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
  EXPECT_EQ(s_nOther, 0);
  EXPECT_EQ(s_nNo, 0);
  EXPECT_EQ(rec().count(GOOD) + rec().count(BAD), 0);
  // The frame that removed the box still drew it, so it takes one more frame to see an empty
  // screen.
  TestScreen after;
  frame(&after);
  EXPECT_EQ(after.drawn().w, 0);
}

TEST_F(MessageBox, BasicBoxTakesNoKeys) {
  T_MESSAGEBOX_vSetupBasicMessage("Radar is not installed", 0);
  frame();
  EXPECT_EQ(rec().count("keys+"), 0);
  // With no choices to answer, the keys are dropped without a click of either kind and the box
  // stays queued.
  s_vKey(KEY_BIT_EXIT);
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
  EXPECT_EQ(rec().count(GOOD) + rec().count(BAD), 0);
  // No choices are drawn.
  TestScreen got, want;
  frame(&got);
  U_DIALOG_vDrawDialogWithConfirm(&want.bmp, nullptr, "Radar is not installed", U_FONTS_pRegularFont(17), "No", "Yes",
                                  JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, FALSE, FALSE, FALSE, 0);
  EXPECT_TRUE(s_bSame(got, want));
}

TEST_F(MessageBox, NoLeftChoiceDrawnYetCursorLeftCallsTheLeftAction) {
  // FALSE hides the left label but leaves the left action in place, so the picture shows only
  // "Yes" while cursor left still answers. Cursor left is refused only when label and action are
  // both missing.
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Go?", s_vNo, s_vYes, FALSE, 0);
  TestScreen got, want;
  frame(&got);
  U_DIALOG_vDrawDialogWithConfirm(&want.bmp, "Confirm:", "Go?", U_FONTS_pRegularFont(17), nullptr, "Yes",
                                  JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, FALSE, TRUE, FALSE, 0);
  EXPECT_TRUE(s_bSame(got, want));
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(s_nNo, 1);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
  // Without an action and without a label cursor left is refused.
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Go?", nullptr, s_vYes, FALSE, 0);
  // No frame has been drawn for this box. The handler answers for the box at the front of the
  // queue, whether or not its keys were registered.
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(rec().count(BAD), 1);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
  // With a label but no action it leaves with the good click.
  T_MESSAGEBOX_vReset();
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Go?", nullptr, s_vYes, TRUE, 0);
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(rec().count(GOOD), 1);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
}

TEST_F(MessageBox, ExitOnTheLanguageWarningCallsTheCallersNo) {
  T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle("Asian Mode", "Switch?", s_vNo, s_vYes, TRUE, 0);
  MESSAGEBOX_CONF_NODE front{};
  ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&front));
  // This setup call puts "Yes" on the left and "No" on the right, the other way round from the
  // confirmation box. The caller's yes thus becomes the left action, and EXIT has to take the
  // right one here to still mean no.
  EXPECT_EQ(front.eType, MESSAGE_BOX_TYPE_WARN_SPECIAL);
  EXPECT_STREQ(front.pLeftChoice, "Yes");
  EXPECT_STREQ(front.pRightChoice, "No");
  s_vKey(KEY_BIT_EXIT);
  EXPECT_EQ(s_nNo, 1);
  EXPECT_EQ(s_nYes, 0);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
  // The left "Yes" answers the caller's yes.
  T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle("Asian Mode", "Switch?", s_vNo, s_vYes, TRUE, 0);
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(s_nYes, 1);
  // EXIT on any other type calls the left action.
  T_MESSAGEBOX_vSetupWarnMessageWithTitle("Careful", s_vOther, s_vYes, TRUE, 0);
  s_vKey(KEY_BIT_EXIT);
  EXPECT_EQ(s_nOther, 1);
}

TEST_F(MessageBox, MenuLanguageWarningIsAWarnSpecialBox) {
  T_MENU_vRaiseLanguageModeWarning(LANGUAGE_ENGLISH_UNICODE);
  MESSAGEBOX_CONF_NODE front{};
  ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&front));
  EXPECT_EQ(front.eType, MESSAGE_BOX_TYPE_WARN_SPECIAL);
  ASSERT_NE(front.pTitle, nullptr);
  EXPECT_GT(strlen(front.pStatement), 0u);
}

TEST_F(MessageBox, CancelOnlyBoxRefusesRight) {
  // The box has a left action only. Cursor right gets the bad click and leaves it standing, while
  // cursor left and EXIT both cancel.
  T_MESSAGEBOX_vSetupConfMessageNoTitleWithCancel("Searching...", s_vNo, 0);
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(rec().count(BAD), 1);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(s_nNo, 1);
  T_MESSAGEBOX_vSetupConfMessageNoTitleWithCancel("Searching...", s_vNo, 0);
  s_vKey(KEY_BIT_EXIT);
  EXPECT_EQ(s_nNo, 2);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
}

TEST_F(MessageBox, UpDownAndOtherKeysAlwaysGiveTheBadClick) {
  const struct {
    U32 key;
    CURSOR_POSITION cursor;
  } refused[] = {{KEY_BIT_CURSOR, CURSOR_NORTH}, {KEY_BIT_CURSOR, CURSOR_SOUTH}, {KEY_BIT_CURSOR, CURSOR_NORTH_EAST},
                 {KEY_BIT_VIEW, CURSOR_UP},      {KEY_BIT_MENU, CURSOR_UP},      {KEY_BIT_ZOOM_IN, CURSOR_UP}};
  // Three kinds of box are queued at once and handled front to back; the EXIT that ends each round
  // uncovers the next.
  T_MESSAGEBOX_vSetupConfMessageWithTitle("conf", s_vNo, s_vYes, TRUE, 0);
  T_MESSAGEBOX_vSetupWarnMessageWithTitle("warn", s_vNo, s_vYes, TRUE, 0);
  T_MESSAGEBOX_vSetupConfMessageNoTitleWithCancel("cancel", s_vNo, 0);
  for (int box = 0; box < 3; box++) {
    rec().clear();
    for (const auto& k : refused) s_vKey(k.key, k.cursor);
    EXPECT_EQ(rec().count(BAD), 6) << box;
    // Each EXIT adds one to s_nNo, so the sum equals the number of boxes left behind: 0, 1, then
    // 2. A refused key that had answered a box would make it larger.
    EXPECT_EQ(s_nNo + s_nYes, box);
    s_vKey(KEY_BIT_EXIT);
  }
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
}

TEST_F(MessageBox, RemoveAllMatchingTakesEveryEqualBox) {
  // Equal boxes stand before and after a different one, so a removal that stopped at the first
  // match, or at the first box that did not match, would leave one behind.
  T_MESSAGEBOX_vSetupBasicMessage("same", 0);
  T_MESSAGEBOX_vSetupBasicMessage("same", 0);
  T_MESSAGEBOX_vSetupConfMessageWithTitle("other", s_vNo, s_vYes, TRUE, 0);
  T_MESSAGEBOX_vSetupBasicMessage("same", 0);
  T_MESSAGEBOX_vSetupLocalBasicMessage("same", 0, 0, SPLIT_FULL_WINDOW);
  // A box without any statement, to show that the search passes over a null text.
  T_MESSAGEBOX_vSetupLocalConfMessageWithTitleAndLabels(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, s_vYes, FALSE, 0, 0, SPLIT_FULL_WINDOW);
  T_MESSAGEBOX_vSetupInfoMessage("same", 0);
  T_MESSAGEBOX_vRemoveAllMatching("same");
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
  EXPECT_EQ(T_MESSAGEBOX_u32LocalCount(), 1u);  // a pane box without statement never matches
  EXPECT_EQ(T_MESSAGEBOX_u32InfoCount(), 1u);   // information boxes have their own removal
  MESSAGEBOX_CONF_NODE front{};
  ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&front));
  EXPECT_STREQ(front.pStatement, "other");
  T_MESSAGEBOX_vRemoveAllMatchingInfo("same");
  EXPECT_EQ(T_MESSAGEBOX_u32InfoCount(), 0u);
}

TEST_F(MessageBox, PaneBoxHoldsTheCursorOnlyWhileItsPaneIsActive) {
  // The active pane is whatever the view double reports; changing this field stands for the user
  // moving to the other pane.
  rec().eActiveSplit = SPLIT_RIGHT_WINDOW;
  T_MESSAGEBOX_vSetupLocalConfMessageWithTitle("Radar in standby", s_vNo, s_vYes, TRUE, 0, 0, SPLIT_RIGHT_WINDOW);
  frame();
  EXPECT_EQ(rec().with("keys+"), std::vector<std::string>{PANE_CURSOR});
  EXPECT_TRUE(T_MESSAGEBOX_bLocalKeysRegistered());
  rec().clear();
  rec().eActiveSplit = SPLIT_LEFT_WINDOW;
  frame();
  // The box stays queued when its pane loses the focus; only its hold on the cursor key ends, at
  // the next frame.
  EXPECT_EQ(rec().with("keys-"), std::vector<std::string>{"keys- 0xFFFE"});
  EXPECT_FALSE(T_MESSAGEBOX_bKeysRegistered());
  frame();
  EXPECT_EQ(rec().count("keys+"), 0);
  rec().eActiveSplit = SPLIT_RIGHT_WINDOW;
  frame();
  EXPECT_EQ(rec().with("keys+"), std::vector<std::string>{PANE_CURSOR});
  // Answered while its pane is active.
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_nYes, 1);
  EXPECT_EQ(T_MESSAGEBOX_u32LocalCount(), 0u);
}

TEST_F(MessageBox, ConfirmationTakesTheKeysFromAPaneBoxAndGivesThemBack) {
  // Both actions of the pane box are s_vOther, so s_nOther staying 0 proves that no key was
  // answered by it.
  T_MESSAGEBOX_vSetupLocalConfMessageWithTitle("Radar in standby", s_vOther, s_vOther, TRUE, 0, 0, SPLIT_FULL_WINDOW);
  frame();
  ASSERT_TRUE(T_MESSAGEBOX_bLocalKeysRegistered());
  rec().clear();
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Delete?", s_vNo, s_vYes, TRUE, 0);
  frame();
  // Only the cursor bit is released here, because the confirmation box takes over in the same
  // frame. The mask 0xFFFE is seen when no box wants the keys any more.
  EXPECT_EQ(rec().with("keys")[0], "keys- 0x10");  // the pane box lets the cursor key go first
  EXPECT_EQ(rec().with("keys+"), (std::vector<std::string>{DIALOG_KEYS, DIALOG_CURSOR}));
  EXPECT_FALSE(T_MESSAGEBOX_bLocalKeysRegistered());
  // Keys go to the confirmation box, not to the pane box.
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(s_nNo, 1);
  EXPECT_EQ(s_nOther, 0);
  rec().clear();
  frame();  // the pane box takes the cursor key again
  EXPECT_EQ(rec().with("keys+"), std::vector<std::string>{PANE_CURSOR});
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(s_nOther, 1);
}

TEST_F(MessageBox, BaseMapQuestionWalksThroughTheUpdate) {
  rec().u32InstalledMinor = 2;
  // The arguments are the installed version, the card's version and the card's basemap number; the
  // installed number 2 comes from the chart double. Versions are in thousandths, so 2005 is shown
  // as 2.005.
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(2005, 2010, 3);
  frame();
  EXPECT_STREQ(T_MESSAGEBOX_pcBaseMapText(),
               "Losing power during this process may corrupt the unit and require shipment to Skerrymoor Service "
               "which is not covered under the warranty.  Replace Skerrymoor Basemap 2 version 2.005 with "
               "Skerrymoor Basemap 3 version 2.010 from MMC/SD card?");
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  // IBMU drives the dialog: 0 asks whether to replace, 1 asks whether to abort, 2 is the update
  // running and 3 its end. The next frame reads it and composes the matching text.
  EXPECT_EQ(s_u32Ibmu(), 1u);
  frame();
  EXPECT_STREQ(T_MESSAGEBOX_pcBaseMapText(), "Abort Skerrymoor Basemap 3 software update to version 2.010 ?");
  // The choice is now about aborting, so cursor left, the "no", is what starts the update.
  s_vKey(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(s_u32Ibmu(), 2u);
  // The text is composed anew from the percentage at each frame, so the box needs no message to
  // follow the progress.
  rec().u32Percent = 42;
  frame();
  EXPECT_STREQ(T_MESSAGEBOX_pcBaseMapText(),
               "Updating Skerrymoor Basemap 3 to version 2.010. Do not interrupt this operation!  42%");
  rec().u32Percent = 43;
  frame();
  EXPECT_STREQ(T_MESSAGEBOX_pcBaseMapText(),
               "Updating Skerrymoor Basemap 3 to version 2.010. Do not interrupt this operation!  43%");
  rec().clear();
  s_vKey(KEY_BIT_EXIT);
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(rec().count(BAD), 2);
  // A second question during the update is refused.
  testing::internal::CaptureStdout();
  // The refusal can be seen in two ways: the line printed and the queue still holding one box.
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(2005, 2010, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Already popup and during the handle, cannot popup again\n");
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
  // The test plays the chart task here. The box is not removed by the change itself but by the
  // next frame, which also sets the state back to 0.
  s_vSetIbmu(3);  // the chart task finished
  frame();
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
  EXPECT_EQ(s_u32Ibmu(), 0u);
}

TEST_F(MessageBox, OlderCardVersionAsksToAbortReplacing) {
  // The card's version is lower, 2999 against 3007, which selects the wording about an older
  // version in the second step.
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(3007, 2999, 1);
  frame();
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  frame();
  EXPECT_STREQ(T_MESSAGEBOX_pcBaseMapText(),
               "Abort replacing Skerrymoor Basemap software version 3.007 with older version 2.999 ?");
  // Its "Yes" cancels.
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_u32Ibmu(), 0u);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
  // One good click for each of the two "Yes" answers: the one that went on to the second question
  // and the one that cancelled.
  EXPECT_EQ(rec().count(GOOD), 2);
}

TEST_F(MessageBox, PulledCardGivesTheKeysBack) {
  for (U32 state : {0u, 1u}) {
    SCOPED_TRACE(state);
    // Needed in the second round, because the first ends with a new question still queued.
    T_MESSAGEBOX_vReset();
    rec().clear();
    s_vSetIbmu(0);
    T_MESSAGEBOX_vSetupUpdateBaseMapDialog(2005, 2010, 1);
    frame();
    // Cursor right takes the question from state 0 to state 1, so the card is pulled once in each
    // step before the update runs.
    if (state == 1) s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
    ASSERT_EQ(s_u32Ibmu(), state);
    ASSERT_TRUE(T_MESSAGEBOX_bKeysRegistered());
    T_MESSAGEBOX_vRemoveBaseMapUpdate();
    EXPECT_EQ(rec().with("keys-"), std::vector<std::string>{"keys- 0xFFFE"});  // VIEW reaches its owner again
    EXPECT_FALSE(T_MESSAGEBOX_bKeysRegistered());
    EXPECT_EQ(s_u32Ibmu(), 0u);
    // Accepted only if the removal left nothing of the old question behind.
    T_MESSAGEBOX_vSetupUpdateBaseMapDialog(2005, 2010, 1);
    EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
  }
  // A waiting pane box gets the cursor key instead.
  T_MESSAGEBOX_vReset();
  rec().clear();
  s_vSetIbmu(0);
  T_MESSAGEBOX_vSetupLocalConfMessageWithTitle("Radar in standby", s_vNo, s_vYes, TRUE, 0, 0, SPLIT_FULL_WINDOW);
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(2005, 2010, 1);
  frame();
  rec().clear();
  T_MESSAGEBOX_vRemoveBaseMapUpdate();
  // No frame lies between the removal and this check, so the removal itself hands the cursor key
  // to the waiting pane box.
  EXPECT_EQ(rec().with("keys+"), std::vector<std::string>{PANE_CURSOR});
  EXPECT_TRUE(T_MESSAGEBOX_bLocalKeysRegistered());
  // During the update the state stays.
  T_MESSAGEBOX_vReset();
  s_vSetIbmu(0);
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(2005, 2010, 1);
  // With the update running, removal takes the box off the screen but must not write the state,
  // since the chart task is still to finish.
  s_vSetIbmu(2);
  T_MESSAGEBOX_vRemoveBaseMapUpdate();
  EXPECT_EQ(s_u32Ibmu(), 2u);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u);
}

TEST_F(MessageBox, InformationBoxShowsTenSecondsFromItsFirstFrameAndTakesNoKey) {
  T_MESSAGEBOX_vSetupConfMessageWithTitle("below", s_vNo, s_vYes, TRUE, 0);
  T_MESSAGEBOX_vSetupInfoMessageWithIcon("New message", ICON_NORMAL_MESSAGE, 10);
  advance(30000);  // queued long before it is first drawn
  TestScreen first;
  // The ten seconds begin here, 30 seconds after the box was queued. It is still there at exactly
  // 10000 ms after this frame and is taken away 1 ms later.
  frame(&first);
  TestScreen confOnly;
  T_MESSAGEBOX_vDrawMessageBoxLayer(&confOnly.bmp, nullptr);  // draws both again
  advance(10000);
  frame();
  EXPECT_EQ(T_MESSAGEBOX_u32InfoCount(), 1u);
  advance(1);
  frame();
  EXPECT_EQ(T_MESSAGEBOX_u32InfoCount(), 0u);
  // The bar was drawn over the confirmation box: the frame with it differs from one without.
  TestScreen without;
  frame(&without);
  EXPECT_FALSE(s_bSame(first, without));
  // Keys meanwhile went to the confirmation box only.
  EXPECT_EQ(rec().count("keys+ 0xFF6F"), 1);
}

TEST_F(MessageBox, ImageBoxLinesAreCountedAndCut) {
  // Both limits are passed at once: seven lines where five are kept, and a line of 700 characters
  // where 511 are kept.
  std::string longLine(700, 'w');
  const char* lines[7] = {"one", longLine.c_str(), "three", "four", "five", "six", "seven"};
  T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage("Title", lines, 7, "Back", "Next", s_vNo, s_vYes, nullptr, 0,
                                                       FALSE, TRUE);
  MESSAGEBOX_CONF_NODE front{};
  ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&front));
  EXPECT_EQ(front.eType, MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED);
  EXPECT_EQ(front.u32NumberOfInputLines, 5u);
  EXPECT_EQ(strlen(front.apMultiLineStatement[1]), 511u);
  EXPECT_STREQ(front.apMultiLineStatement[4], "five");
  frame();
  // Without a right action cursor right is refused.
  T_MESSAGEBOX_vReset();
  // The right choice has a label but no action, and that is refused. On the left a label alone is
  // enough to close the box.
  T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage("Title", lines, 1, "Back", "Next", s_vNo, nullptr, nullptr, 0,
                                                       TRUE, TRUE);
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(rec().count(BAD), 1);
  EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
}

TEST_F(MessageBox, FrameIsSkippedWhileTheLockIsHeldElsewhere) {
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Delete?", s_vNo, s_vYes, TRUE, 0);
  std::atomic<bool> held{false}, release{false};
  // The lock is taken on a second thread so that the frame, drawn on the test thread, meets a lock
  // somebody else owns.
  std::thread holder([&] {
    L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
    held = true;
    EXPECT_TRUE(TEST_WaitFor("the release", [&] { return release.load(); }));
    L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
  });
  ASSERT_TRUE(TEST_WaitFor("the lock held elsewhere", [&] { return held.load(); }));
  TestScreen screen;
  // The release is given only after this frame returns, so the drawing has to give up at once
  // instead of waiting for the lock.
  frame(&screen);
  release = true;
  holder.join();
  EXPECT_EQ(screen.drawn().w, 0);
  EXPECT_EQ(rec().count("keys+"), 0);
  // The skipped frame cost nothing but itself: the box was still queued and is drawn as soon as
  // the lock is free.
  frame(&screen);
  EXPECT_GT(screen.drawn().w, 0);
}

TEST_F(MessageBox, RunSystemPublishesTheMailboxAndRegistersBothLayers) {
  s_vCommand(CMD_ID_RUN_SYSTEM);
  U32 mailbox = 0;
  DB_ATTRIBUTES extras = {};
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TMBX"), &mailbox, nullptr, &extras));
  EXPECT_EQ(mailbox, static_cast<U32>(M_MESSAGEBOX));
  EXPECT_EQ(extras.DataType, D_MAILBOX);
  // The order matters to these comparisons: shutdown takes the layers off in the order in which
  // they were registered.
  EXPECT_EQ(rec().with("layer+"), (std::vector<std::string>{"layer+ 307", "layer+ 274"}));
  s_vCommand(CMD_ID_SHUTDOWN);
  EXPECT_EQ(rec().with("layer-"), (std::vector<std::string>{"layer- 307", "layer- 274"}));
}

}  // namespace

// An English-only statement shown in a 16-bit language is widened into a bounded buffer: a long
// one is cut there and still ends with its two zero bytes.
TEST_F(MessageBox, LongEnglishOnlyStatementIsCutAndEndedInA16BitLanguage) {
  // Language 26 is a 16-bit one and the table below has no entry for it, so the English text is
  // widened: 600 characters would need 1200 bytes, and 1024 are kept.
  TEST_UI_vLanguage(26);
  static const std::string text(600, 'x');
  static const char* const table[DB_LANGUAGE_COUNT] = {text.c_str()};
  T_MESSAGEBOX_vSetupBasicMessage(table, 0);
  MESSAGEBOX_CONF_NODE box;
  ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&box));
  ASSERT_NE(box.pStatement, nullptr);
  EXPECT_EQ(U_WSTRING_u32w_strlen(box.pStatement, TRUE), 1024u);  // bytes: 512 characters
  // The language is set back so that it does not stay at 26 after this test.
  TEST_UI_vLanguage(0);
}

// A caller's text in the form the box reads: the language's own entry when it has the form the
// 16-bit flag says, else English in that form (the flag and the language may disagree while a
// language change is under way; a missing entry is English too).
TEST_F(MessageBox, CallersTextIsTheLanguagesEntryInTheFormTheBoxReads) {
  // Each entry holds its own index as text. The check compares pointers, so it shows which entry
  // was chosen and that it was handed back as it is, not copied.
  std::string entries[DB_LANGUAGE_COUNT];
  const char* table[DB_LANGUAGE_COUNT] = {};
  for (U32 i = 0; i < DB_LANGUAGE_COUNT; i++) {
    entries[i] = std::to_string(i);
    table[i] = i == 3 || i == 23 ? nullptr : entries[i].c_str();
  }
  // Entry 0 is English in single bytes and entry 26 English in 16 bits. Language 24 with the
  // narrow flag gives 0 because its own entry is wide; language 0 with the wide flag gives 26.
  // Languages 3 and 23 have no entry and fall back to 0 and 26, as their flags say.
  const struct {
    U32 u32Language;
    BOOLEAN bWide;
    U32 u32Entry;
  } cases[] = {
      {5, FALSE, 5}, {24, TRUE, 24}, {0, TRUE, 26}, {24, FALSE, 0}, {23, TRUE, 26}, {3, FALSE, 0},
  };
  for (const auto& c : cases) {
    TEST_UI_vLanguage(c.u32Language);
    EXPECT_EQ(T_MESSAGEBOX_pcText(table, c.bWide), table[c.u32Entry]) << c.u32Language << " " << int(c.bWide);
  }
  TEST_UI_vLanguage(0);
}
