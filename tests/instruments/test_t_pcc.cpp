// PC Connect on the test thread: bytes into the receiver, the answers out of the channel's
// transmit double, the exits, the NVRAM task and the navigation stream recorded, software
// images over the XMODEM test line into the board folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/store/h_nvram.h"
#include "unit/startup/t_startup.h"
#include "board/devices/u_uart.h"
#include "core/store/t_nvram.h"
#include "instruments/instruments_seams.h"
#include "instruments/pcc/t_pcc.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/test_bitmap.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "core/service/l_sema.h"
#include "support/xmodem_line.h"

namespace fs = std::filesystem;

namespace {

std::string g_out;                 // what the unit sent on channel 2
std::vector<std::string> g_calls;  // every other neighbour call, in order
std::string g_personal;            // the NVRAM task's owner text
// When false, SendWait still delivers the message but reports the read or write as failed in
// bSuccess.
bool g_bNvram = true;
bool g_bXmodemDouble = true;  // the XMODEM calls recorded, or the real ones over the test line

// Appends by length and not up to a zero byte, so a stray zero in an answer would show up in the
// comparison.
BOOLEAN Transmit(U8 port, const char* p, int n) {
  EXPECT_EQ(port, 2);
  g_out.append(p, static_cast<size_t>(n));
  return TRUE;
}
BOOLEAN RegisterChannel(U8 port, U8 trigger, SEMA) {
  g_calls.push_back("register " + std::to_string(port) + " " + std::string(1, static_cast<char>(trigger)));
  return TRUE;
}
// The "4800" ending keeps the two kinds of release apart in g_calls, where Called compares whole
// texts.
BOOLEAN Release(U8 port, BOOLEAN b4800) {
  g_calls.push_back("release " + std::to_string(port) + (b4800 ? " 4800" : ""));
  return TRUE;
}
// One seam table serves both kinds of test. The command tests only need to know that a transfer
// was started, while PccUpdate clears the flag and runs the real receiver over the test line.
BOOLEAN XReceive(U8 port, U8* b, S32* s, RECEIVE_BLOCK_FUNCTION* f, void* p) {
  if (!g_bXmodemDouble) return U_XMODEM_bReceive(port, b, s, f, p);
  g_calls.push_back("xmodem receive");
  return TRUE;
}
// These two are never run here. XTransmit tells them apart by address, which shows which fill
// function a command picked, so they must stay two separate functions.
U32 FillGroups(U8*, void*) { return 0; }
U32 FillNoGroups(U8*, void*) { return 0; }
void SaveSegment(U32, U8*, void*) {}
BOOLEAN XTransmit(U8, U8*, S32, TRANSMIT_BLOCK_FUNCTION* f, void*) {
  g_calls.push_back(f == FillGroups ? "xmodem send groups" : f == FillNoGroups ? "xmodem send without groups" : "?");
  return TRUE;
}
// The UART task's rate changes and the NVRAM task's owner text, answered as those tasks do.
ERC SendWait(MBOX mbox, void* message, PRIORITY, SEMA sema) {
  // Every request of PC Connect has to wait on its own semaphore, whichever task it is meant for.
  EXPECT_EQ(sema, SEMA_PC_CONNECT);
  const CMD_ID cmd = static_cast<GENERIC_MESSAGE*>(message)->Cmd;
  if (cmd == CMD_ID_CHANGE_BAUD_RATE) {
    auto* m = static_cast<MSG_CHANGE_BAUD_RATE*>(message);
    EXPECT_EQ(mbox, M_COM1A);
    EXPECT_EQ(m->uart, 2);
    g_calls.push_back("baud " + std::to_string(m->baud_rate));
    return 0;
  }
  // Anything but the two owner text commands is turned away here, because the cast below would
  // read another message type with the wrong layout.
  if (cmd != CMD_ID_READ_PERSONALIZED && cmd != CMD_ID_WRITE_PERSONALIZED) {
    ADD_FAILURE() << "unexpected message " << cmd;
    return 1;
  }
  EXPECT_EQ(mbox, M_NVRAM);
  // Reads and writes are both handled through this one message type; only the direction of the
  // copy differs.
  auto* m = static_cast<MSG_READ_PERSONALIZED*>(message);
  PERSONALIZATION_DATA_BLOCK* p = m->pPersonData;
  m->bSuccess = g_bNvram ? TRUE : FALSE;
  // The return value still says that the message was answered. The failure is visible only in
  // bSuccess, so a caller that looked at the return value alone would miss it.
  if (!g_bNvram) return 0;
  if (cmd == CMD_ID_WRITE_PERSONALIZED) {
    // The whole block is kept, with any zeros behind the text, so the OwnerText test can see that
    // a short text leaves nothing of a longer one.
    g_personal.assign(reinterpret_cast<const char*>(p), sizeof(*p));
  } else {
    std::memset(p, 0, sizeof(*p));
    // The smaller size limits the copy: an owner text that was never written is empty, and the
    // block then stays all zeros.
    std::memcpy(p, g_personal.data(), std::min(g_personal.size(), sizeof(*p)));
  }
  return 0;
}
// The list of tasks to keep running ends with a zero entry. Each id is written out as its four
// bytes in memory order, which gives texts such as "shutdown TPCC TVUE TDSP".
ERC Shutdown(const FOURCHARID* keep) {
  std::string s = "shutdown";
  for (; *keep != 0; keep++) s += " " + std::string(reinterpret_cast<const char*>(keep), 4);
  g_calls.push_back(s);
  return 0;
}
// This double and Exit simply return, so whatever follows the call in PC Connect still runs in the
// test and would be recorded too.
void Reset(BOOLEAN, BOOLEAN) { g_calls.push_back("reset"); }
void Exit(const char*, int, int status) { g_calls.push_back("exit " + std::to_string(status)); }
void Sleep(U32 ms) { g_calls.push_back("sleep " + std::to_string(ms)); }
// Both codes are compared, since a call with wrong ones must not look like a proper wipe in the
// record.
BOOLEAN Scratch(U32 a, U32 b) {
  g_calls.push_back(a == H_NVRAM_SCRATCH_CODE1 && b == H_NVRAM_SCRATCH_CODE2 ? "scratch" : "scratch bad codes");
  return TRUE;
}
void NavErase(void) { g_calls.push_back("nav erase"); }
void NavInit(void) { g_calls.push_back("nav init"); }
void Factory(void) { g_calls.push_back("keyboard defaults"); }
BOOLEAN Keys(MBOX, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE usage) {
  g_calls.push_back("keys " + std::to_string(keys) + " " + std::to_string(usage));
  return TRUE;
}
BOOLEAN Unkeys(MBOX, U32 keys) {
  g_calls.push_back("unkeys " + std::to_string(keys));
  return TRUE;
}
BOOLEAN Layer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
              DB_TEXT_TABLE) {
  g_calls.push_back("layer " + std::to_string(layer));
  return TRUE;
}
BOOLEAN Unlayer(LAYER_ID layer) {
  g_calls.push_back("unlayer " + std::to_string(layer));
  return TRUE;
}
void Backlight(DISPLAY_BACKLIGHT level) { g_calls.push_back("backlight " + std::to_string(level)); }
void FillInit(void) { g_calls.push_back("fill init"); }
void SaveInit(void) { g_calls.push_back("save init"); }
void SaveFree(void) { g_calls.push_back("save free"); }

// The table starts zeroed and only the calls listed here are replaced. A further neighbour call
// needs both a double and a line here before a test can see it in g_calls.
INSTRUMENTS_SEAMS Doubles(void) {
  INSTRUMENTS_SEAMS d{};
  d.U_UART_bTransmitData = Transmit;
  d.U_UART_bRegisterForChannel = RegisterChannel;
  d.U_UART_bReleaseChannel = Release;
  d.L_MBOX_SendWait = SendWait;
  d.U_XMODEM_bReceive = XReceive;
  d.U_XMODEM_bTransmit = XTransmit;
  d.U_SHUTDOWN_vShutdown = Shutdown;
  d.U_RESET_vReset = Reset;
  d.lm_exit = Exit;
  d.L_CLOCK_Sleep = Sleep;
  d.H_NVRAM_bScratchNVR = Scratch;
  d.T_NAV_NVRAM_vErase = NavErase;
  d.T_NAV_NVRAM_vInit = NavInit;
  d.T_KEYBOARD_vRestoreFactoryDefaults = Factory;
  d.U_KEYBOARD_bRegisterKeys = Keys;
  d.U_KEYBOARD_bUnregisterKeys = Unkeys;
  d.U_VIEW_bRegisterLayer = Layer;
  d.U_VIEW_bUnRegisterLayer = Unlayer;
  d.H_BACKLIGHT_vChangeIntensity = Backlight;
  d.T_NAV_DATA_vFillBufferInit = FillInit;
  d.T_NAV_DATA_u32FillBufferSegment = FillGroups;
  d.T_NAV_DATA_u32FillNoGroupBufferSegment = FillNoGroups;
  d.T_NAV_DATA_vSaveBufferInit = SaveInit;
  d.T_NAV_DATA_vSaveBufferSegment = SaveSegment;
  d.T_NAV_DATA_vSaveBufferFree = SaveFree;
  return d;
}
// Has static storage because the seams are handed over by address, and TearDown takes them out
// again only after the test body has run.
const INSTRUMENTS_SEAMS s_doubles = Doubles();

// Compares the complete text, arguments included: "release 2" does not match "release 2 4800".
bool Called(const std::string& call) {
  for (const std::string& c : g_calls) {
    if (c == call) return true;
  }
  return false;
}

class Pcc : public ::testing::Test {
 protected:
  // The doubles go in before T_PCC_vStart and T_PCC_vEnterPCConnect, so the channel and screen
  // calls of both are caught. "CCST" is set to the normal run state before entering, as that is
  // the state "Q" has to bring back. The record is emptied at the end, so each test sees only its
  // own calls.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    g_out.clear();
    g_calls.clear();
    g_personal.clear();
    g_bNvram = true;
    g_bXmodemDouble = true;
    T_PCC_vReset();
    INSTRUMENTS_vSetSeams(&s_doubles);
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // "TURT" and "TNVR" hold the mailboxes that SendWait expects. BaudRatesNavigationDataAndWipes
    // deletes the first one to show what happens without it.
    H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_PCC_vStart();
    T_PCC_vEnterPCConnect();
    g_calls.clear();
  }
  void TearDown() override {
    INSTRUMENTS_vSetSeams(nullptr);
    T_PCC_vReset();
  }
  // Bytes as the PC sends them; what the unit answered to them.
  static std::string Send(const std::string& bytes) {
    // Only the answer is emptied here. g_calls keeps growing over several Send calls until a test
    // clears it.
    g_out.clear();
    T_PCC_vReceive(reinterpret_cast<const U8*>(bytes.data()), bytes.size());
    return g_out;
  }
  static U32 U(const char (&id)[5]) {
    // The odd start value stands out in a failure message and is unlikely to equal a value a test
    // expects.
    U32 u = 0xDEADBEEF;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(id), &u, nullptr, nullptr)) << id;
    return u;
  }
  static void Item(const char (&id)[5], U32 value) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
};

// An item text is always 14 characters: four of id, "0x" and eight hex digits, which with the end
// fill the 15-byte buffer. 28 is written as 0000001C.
TEST(PccItems, TextsAndTheirParser) {
  char text[15];
  T_PCC_vItemText(FCID("SUTE"), 28, text);
  EXPECT_STREQ(text, "SUTE0x0000001C");
  T_PCC_vItemText(FCID("SMDL"), 0xDEADBEEF, text);
  EXPECT_STREQ(text, "SMDL0xDEADBEEF");
  FOURCHARID id = 0;
  U32 value = 0;
  ASSERT_TRUE(T_PCC_bParseItemText("SCHO0x0000abCD", 14, &id, &value));
  EXPECT_EQ(id, FCID("SCHO"));
  EXPECT_EQ(value, 0xABCDu);
  // The refused texts are one digit short, one digit long, with a capital "X", without the leading
  // "0", with a digit that is not hex, with a comma or a space in the id, and empty. Hex digits
  // themselves may be of either case.
  for (const char* bad : {"SCHO0x0000001", "SCHO0x000000010", "SCHO0X00000001", "SCHO1x00000001", "SCHO0x0000000G",
                          "SC,O0x00000001", "SCHO 0x0000001", ""}) {
    EXPECT_FALSE(T_PCC_bParseItemText(bad, strlen(bad), &id, &value)) << bad;
  }
}

TEST_F(Pcc, FramingOfCommands) {
  EXPECT_EQ(Send("#X\r"), "#NAK\n\r");               // not in the table
  EXPECT_EQ(Send("#MZ"), "");                        // a command without data badly ended
  EXPECT_EQ(Send("#M\n"), "#NAK\n\r");               // answered (no model yet)
  EXPECT_EQ(Send("#T\n"), "#1234567890\r\n");
  EXPECT_EQ(Send("#T\r\n"), "#1234567890\r\n");      // the LF waits for "#" and is ignored
  // Nothing counts until a "#" arrives, so the first "T" gets no answer although it ends in CR.
  EXPECT_EQ(Send("garbage T\r#T\r"), "#1234567890\r\n");
  EXPECT_EQ(Send("#C\r#c\r"), "#2\r\n#3,3,3\r\n");
  EXPECT_EQ(Send("#I\r"), "#W:0/3000,G:0/0,R:0/50,T:0/50\r\n");
  EXPECT_EQ(Send("#V\r"), "#Ver.1.900;Dat.Jan 21 2019;Rev.---;Spd.800Mhz\r\n");
  // Split across receptions.
  EXPECT_EQ(Send("#"), "");
  EXPECT_EQ(Send("T"), "");
  EXPECT_EQ(Send("\r"), "#1234567890\r\n");
}

TEST_F(Pcc, ModelIdentityAndItems) {
  Item("SMDL", 494);
  Item("SUTE", 28);
  Item("SEDB", 7);
  // 494 is 0x1EE. "M" sends the bare number, while "R" puts the item's id in front.
  EXPECT_EQ(Send("#M\r"), "#000001EE\r\n");
  EXPECT_EQ(Send("#RSMDL\r"), "#SMDL0x000001EE\r\n");
  EXPECT_EQ(Send("#RSUTE\r"), "#SUTE0x0000001C\r\n");
  EXPECT_EQ(Send("#RZZZZ\r"), "#NAK\n\r");
  // Two characters are neither a full id nor the empty form that lists everything, so the command
  // is refused.
  EXPECT_EQ(Send("#RSU\r"), "#NAK\n\r");
  EXPECT_EQ(Send("#sSUTE\r"), "#SUTE0x0000001C\r\n");  // "s" with four characters reads
  // This list leaves out "SUTE" although the item exists; only "R" and "s" without data give all
  // items.
  EXPECT_EQ(Send("#S\r"), "#SEDB0x00000007,SMDL0x000001EE\r\n");
  // Every "S" item, in the store's order.
  const std::string all = Send("#R\r");
  // Ends the test on an answer that is too short, where size() - 2 below would wrap around.
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all.substr(0, 1), "#");
  EXPECT_EQ(all.substr(all.size() - 2), "\r\n");
  for (const char* t : {"SUTE0x0000001C", "SMDL0x000001EE", "SEDB0x00000007"}) EXPECT_NE(all.find(t), std::string::npos);
  // "CCST" is in the store but does not begin with "S", so it must not appear.
  EXPECT_EQ(all.find("CCST"), std::string::npos);
  EXPECT_EQ(Send("#s\r"), all);
}

TEST_F(Pcc, WritingItems) {
  Item("SCHO", 1);
  EXPECT_EQ(Send("#sSCHO0x00000005\r"), "#ACK\n\r");
  EXPECT_EQ(U("SCHO"), 5u);
  EXPECT_EQ(Send("#sSCHO0x00000006,SNEW0x0000000A\r"), "#ACK\n\r#ACK\n\r");
  EXPECT_EQ(U("SNEW"), 10u);  // "s" writes without asking whether the item exists
  // "f" writes only items that exist. Each entry gets its own answer, so the first is written and
  // acknowledged before the second is refused.
  EXPECT_EQ(Send("#fSCHO0x00000007,ZQZQ0x00000001\r"), "#ACK\n\r#NAK\n\r");
  EXPECT_EQ(U("SCHO"), 7u);
  // The refusal of the first entry ends the list: there is one "#NAK" and "SCHO" keeps its 7.
  EXPECT_EQ(Send("#fZQZQ0x00000001,SCHO0x00000008\r"), "#NAK\n\r");  // nothing written
  EXPECT_EQ(U("SCHO"), 7u);
  EXPECT_EQ(Send("#sSCHO0x0000009,SCHO0x00000009\r"), "#NAK\n\r");  // a short entry ends the list
  EXPECT_EQ(U("SCHO"), 7u);
  // Feature items: all, or those whose low byte is set.
  Item("FAAA", 0x100);
  Item("FBBB", 0x1);
  const std::string all = Send("#F\r");
  EXPECT_NE(all.find("FAAA0x00000100"), std::string::npos);
  EXPECT_NE(all.find("FBBB0x00000001"), std::string::npos);
  // 0x100 has a low byte of zero, so "FAAA" is left out although its value is not zero.
  EXPECT_EQ(Send("#f\r"), "#FBBB0x00000001\r\n");
}

TEST_F(Pcc, LongDataLinesAreCutAt512) {
  std::string line;
  // The ids run from "SA0X" to "SD3X". Each entry takes 15 characters with its comma, so 34 of
  // them fill 510 and leave room for two more.
  for (int i = 0; i < 34; i++) {
    char id[5] = {'S', static_cast<char>('A' + i / 10), static_cast<char>('0' + i % 10), 'X', '\0'};
    line += std::string(id) + "0x00000001,";
  }
  ASSERT_EQ(line.size(), 510u);
  line += "SZZZ0x00000002";  // characters 511-524: cut after "SZ"
  line += std::string(600 - line.size(), 'A');
  // The "#T" behind the long line shows that the characters past the limit are skipped up to the
  // CR and the next command is read normally.
  const std::string answer = Send("#s" + line + "\r#T\r");
  std::string expected;
  for (int i = 0; i < 34; i++) expected += "#ACK\n\r";
  // The leftover "SZ" is treated as one short entry and gets a single "#NAK"; the 34 entries
  // before it have been written by then.
  expected += "#NAK\n\r#1234567890\r\n";
  EXPECT_EQ(answer, expected);
  U32 u = 0;
  EXPECT_FALSE(H_DATABASE_bFetchU32(FCID("SZZZ"), &u, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SD3X"), &u, nullptr, nullptr));
}

TEST_F(Pcc, OwnerText) {
  const std::string text(300, 'o');
  EXPECT_EQ(Send("#P" + text + "\r"), "#ACK\n\r");
  // The block holds 252 characters, so the last 48 of the 300 are dropped while the command is
  // still acknowledged.
  ASSERT_EQ(g_personal.size(), 252u);
  EXPECT_EQ(g_personal, std::string(252, 'o'));
  EXPECT_EQ(Send("#P\r"), "#" + std::string(252, 'o') + "\r\n");
  EXPECT_EQ(Send("#PAhoy\r"), "#ACK\n\r");
  // The rest of the block is filled with zeros, so nothing of the old 252 characters remains
  // behind the shorter text.
  EXPECT_EQ(g_personal, "Ahoy" + std::string(248, '\0'));
  // The answer ends at the first zero. The full block above has none and is sent with all its 252
  // characters.
  EXPECT_EQ(Send("#P\r"), "#Ahoy\r\n");
  g_bNvram = false;
  // The request is delivered but reports no success, and that must lead to a "#NAK" for the read
  // as well as for the write.
  EXPECT_EQ(Send("#P\r"), "#NAK\n\r");
  EXPECT_EQ(Send("#PX\r"), "#NAK\n\r");
}

TEST_F(Pcc, QuitRestoresTheRunStateAndReleasesTheChannel) {
  EXPECT_EQ(U("CCST"), static_cast<U32>(STATE_PC_CONNECT));
  EXPECT_TRUE(T_PCC_bConnected());
  EXPECT_EQ(Send("#Q\r"), "#ACK\n\r");
  EXPECT_EQ(U("CCST"), static_cast<U32>(STATE_NORMAL_RUN));
  EXPECT_FALSE(T_PCC_bConnected());
  EXPECT_TRUE(Called("release 2 4800"));
  EXPECT_TRUE(Called("unkeys 65534"));
  EXPECT_TRUE(Called("unlayer " + std::to_string(PC_CONNECT_VIEW)));
  // A command after "Q" in the same reception keeps the connection.
  T_PCC_vEnterPCConnect();
  g_calls.clear();
  // The channel is not given up at the "Q" itself: a command later in the same reception cancels
  // the exit, and no release is recorded.
  EXPECT_EQ(Send("#Q\r#T\r"), "#ACK\n\r#1234567890\r\n");
  EXPECT_TRUE(T_PCC_bConnected());
  EXPECT_FALSE(Called("release 2 4800"));
}

// Here the unit comes up with "CCST" already at the PC Connect state, so there is no earlier state
// to go back to. "Q" is acknowledged, but the connection, the keys and the screen stay as they
// are.
TEST_F(Pcc, QuitInAUnitStartedInPCConnectOnlyAcknowledges) {
  // Drops the connection that SetUp made, so that the run message is what starts this one.
  T_PCC_vReset();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_PC_CONNECT, P_NORMAL);
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_RUN_SYSTEM;
  T_PCC_vHandleMessage(m);
  EXPECT_TRUE(T_PCC_bConnected());
  EXPECT_TRUE(Called("keys 65534 " + std::to_string(REGISTER_PC_CONNECT)));
  EXPECT_TRUE(Called("layer " + std::to_string(PC_CONNECT_VIEW)));
  S32 view = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr));
  EXPECT_EQ(view, PC_CONNECT_VIEW);
  g_calls.clear();
  EXPECT_EQ(Send("#Q\r"), "#ACK\n\r");
  // No release, no unregistering and no state change may follow the "Q" here.
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(T_PCC_bConnected());
  EXPECT_EQ(U("CCST"), static_cast<U32>(STATE_PC_CONNECT));
}

TEST_F(Pcc, BaudRatesNavigationDataAndWipes) {
  EXPECT_EQ(Send("#b\r"), "#ACK\n\r");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"baud 115200", "sleep 2"}));
  g_calls.clear();
  EXPECT_EQ(Send("#n\r"), "#ACK\n\r");
  // "n" waits 100 ms before it changes the rate, which "b" does not; both wait 2 ms afterwards.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"sleep 100", "baud 38400", "sleep 2"}));
  g_calls.clear();
  EXPECT_EQ(Send("#G\r"), "#NAK\n\r");  // refused: the PC program must be upgraded
  // The refusal also switches on the warning that T_PCC_vDrawScreen shows by stepping the
  // backlight.
  EXPECT_TRUE(T_PCC_bWarning());
  EXPECT_EQ(Send("#E\r"), "#ACK\n\r");
  // The save buffer is set up before the transfer starts, so that the first block already finds
  // it. After a transfer that succeeds no "save free" is recorded.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"save init", "xmodem receive"}));
  g_calls.clear();
  EXPECT_EQ(Send("#g\r"), "#ACK\n\r");
  EXPECT_EQ(Send("#e\r"), "#ACK\n\r");
  // "g" sends without groups and "e" with them; the fill buffer is set up anew for each.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"fill init", "xmodem send without groups", "fill init",
                                               "xmodem send groups"}));
  g_calls.clear();
  // An unknown word after "W" gets no answer and wipes nothing, not even a shutdown is begun.
  EXPECT_EQ(Send("#Wnothing\r"), "");
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(Send("#WNVR\r"), "");
  // The other tasks are shut down before the wipe and the reset comes last. PC Connect is on the
  // list of tasks to keep, as it has to carry out the steps that follow.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"shutdown TPCC TVUE TDSP", "scratch", "reset"}));
  g_calls.clear();
  Send("#WNAV\r");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"shutdown TPCC TVUE TDSP", "nav erase", "nav init", "reset"}));
  g_calls.clear();
  Send("#WALL\r");
  // "ALL" does the work of both other words between a single shutdown and a single reset.
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"shutdown TPCC TVUE TDSP", "scratch", "nav erase", "nav init", "reset"}));
  // Without the UART task the baud rate stays.
  H_DATABASE_vDeleteEntry(FCID("TURT"));
  g_calls.clear();
  // The command is acknowledged even though no rate change was sent and no wait took place.
  EXPECT_EQ(Send("#b\r"), "#ACK\n\r");
  EXPECT_TRUE(g_calls.empty());
  // Accessories: items XX01 to XX30.
  EXPECT_EQ(Send("#A\r"), "#NAK\n\r");
  // Stored with the value 0 and ahead of "XX02". The answer still lists both and in rising order,
  // so it goes by whether an item exists, not by its value or by when it was written.
  Item("XX30", 0);
  Item("XX02", 1);
  EXPECT_EQ(Send("#A\r"), "#02,30\r\n");
}

TEST_F(Pcc, KeysClickBadAndTheScreenStepsTheBacklight) {
  // Puts the semaphore into the waiting state, so that the signal found below can only come from
  // this key.
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  // Allocated at the size of the full key message, since that is the type its command stands for.
  auto* key = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  key->Cmd = CMD_ID_KEY_CHANGE;
  T_PCC_vHandleMessage(key);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0), 0);  // signalled
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  BITMAP bitmap{};
  // One pixel takes 16 bits, so two fit into each U32.
  std::vector<U32> store(1024 * 600 / 2);
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  // Gives colour 0 a known value, which the pixel check then finds on the drawn screen.
  gCOLOR_pcolColorTable[0] = 0x0841;
  // Connected: the screen colour, the notification, the backlight low.
  T_PCC_vDrawScreen(&bitmap, nullptr);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&bitmap, 5, 5), 0x0841);
  EXPECT_EQ(g_calls, std::vector<std::string>{"backlight 3"});
  // The warning steps the backlight 0, 1, ... 9, then from 3 again, one level a frame.
  EXPECT_EQ(Send("#G\r"), "#NAK\n\r");
  // Drops the "backlight 3" of the first frame. The warning begins at 0 and does not go on from
  // that level.
  g_calls.clear();
  // Twelve frames are enough for the ten levels from 0 to 9 and two more, which show that the
  // second round starts at 3 and not at 0.
  for (int i = 0; i < 12; i++) T_PCC_vDrawScreen(&bitmap, nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"backlight 0", "backlight 1", "backlight 2", "backlight 3",
                                               "backlight 4", "backlight 5", "backlight 6", "backlight 7",
                                               "backlight 8", "backlight 9", "backlight 3", "backlight 4"}));
}

// ---- Software images

std::vector<U8> Image(U32 version, const char* model, size_t payload) {
  // An image is the payload followed by a trailer of 512 bytes. The trailer holds "model=" and
  // "version=" lines, each ended by a zero byte, and zeros up to its full size.
  std::vector<U8> image = TEST_XMODEM_Pattern(payload, 9);
  std::vector<U8> trailer(512, 0);
  // The zero bytes are added as single characters. Inside a string literal they would end the text
  // when it is appended, and the lines would run together.
  std::string lines = std::string("model=") + model + '\0' + "version=" + std::to_string(version) + '\0';
  std::copy(lines.begin(), lines.end(), trailer.begin());
  image.insert(image.end(), trailer.begin(), trailer.end());
  return image;
}

// The PC's side of the transfer: blocks of 1024 bytes (the last padded with 0x1A), EOT twice.
struct ImageSender {
  XmodemTestLine& line;
  std::vector<std::vector<U8>> steps;
  size_t next = 0;
  ImageSender(XmodemTestLine& l, const std::vector<U8>& image) : line(l) {
    // Block numbers start at 1 and are sent as one byte, so they would wrap to 0 after block 255.
    for (size_t offset = 0, n = 1; offset < image.size(); offset += 1024, n++) {
      std::vector<U8> data(image.begin() + static_cast<long>(offset),
                           image.begin() + static_cast<long>(std::min(image.size(), offset + 1024)));
      steps.push_back(TEST_XMODEM_Block(0x02, static_cast<U8>(n), data));
    }
    steps.push_back({0x04});
    steps.push_back({0x04});
    // The callback holds the address of this object, so the sender must not be copied or moved and
    // has to live as long as the line is in use.
    line.onUnitByte = [this](U8 byte) {
      // Each request from the unit, whether "C", ACK or NAK, brings the next step. A NAK does not
      // repeat a block, which is enough on a line that loses nothing, and the NAK to the first EOT
      // brings the second one.
      if ((byte == 'C' || byte == 0x06 || byte == 0x15) && next < steps.size()) line.Feed(steps[next++]);
    };
  }
};

class PccUpdate : public Pcc {
 protected:
  void SetUp() override {
    // Runs first because the base class sets g_bXmodemDouble to true; in the other order the real
    // receiver would never be used.
    Pcc::SetUp();
    g_bXmodemDouble = false;
    // Files from an earlier run would otherwise satisfy the checks for a stored image or a
    // handed-over name.
    fs::remove_all(TEST_BoardPath("/tmp"));
    fs::create_directories(TEST_BoardPath("/tmp"));
    Item("SMDL", 494);
  }
};

TEST_F(PccUpdate, AnImageForAllModelsIsHandedOverAndTheProcessEnds) {
  const std::vector<U8> image = Image(9999, "all", 2000);  // 2512 bytes: three blocks
  XmodemTestLine line;
  ImageSender sender(line, image);
  // The whole transfer takes place inside this call: the sender answers from the line's callback
  // while the unit is still handling the command.
  EXPECT_EQ(Send("#B\r"), "#ACK\n\r");
  // 2512 bytes take two full blocks and 464 bytes of a third, which the PC fills up with 560 bytes
  // of 0x1A. The stored file must have the true length again.
  EXPECT_EQ(TEST_ReadBoardFile("/tmp/tolvin_update.bin"), image);  // the 0x1A filler cut
  bool exists = false;
  const TEST_Bytes name = TEST_ReadBoardFile("/tmp/up_fname.txt", &exists);
  ASSERT_TRUE(exists);
  EXPECT_EQ(std::string(name.begin(), name.end()), "/tmp/tolvin_update.bin");
  // The 22 characters are the path alone, with no line end or zero byte behind it.
  EXPECT_EQ(name.size(), 22u);
  EXPECT_EQ(T_PCC_eUpdateState(), PCC_UPDATE_REFLASH);
  EXPECT_EQ(T_PCC_u32NewVersion(), 9999u);
  EXPECT_EQ(U("SSRD"), 1u);
  // The order matters: the factory settings and the full backlight come before the shutdown, and
  // the process ends last, with status 30. There is no call to the reset.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"baud 115200", "sleep 2", "keyboard defaults", "backlight 10",
                                               "sleep 1000", "shutdown TMMC TVUE TDSP", "exit 30"}));
}

TEST_F(PccUpdate, ImagesThatAreNotInstalled) {
  const struct {
    U32 version;
    const char* model;
    size_t payload;
  } cases[] = {
      {1900, "all", 2000},  // the running version
      {9999, "zz9", 2000},  // another model
      {0, "all", 2000},     // no version
      {9999, "all", 0},     // the trailer alone: installed
  };
  for (const auto& c : cases) {
    g_calls.clear();
    // The update state and the connection of the case before must not carry over, so PC Connect is
    // reset and entered again for each image.
    T_PCC_vReset();
    T_PCC_vEnterPCConnect();
    g_calls.clear();
    fs::remove(TEST_BoardPath("/tmp/up_fname.txt"));
    const std::vector<U8> image = Image(c.version, c.model, c.payload);
    XmodemTestLine line;
    ImageSender sender(line, image);
    EXPECT_EQ(Send("#d\r"), "#ACK\n\r");
    // The image is stored in full in every case. What sets an accepted one apart is the name file,
    // the exit and the update state.
    EXPECT_EQ(TEST_ReadBoardFile("/tmp/tolvin_update.bin"), image);
    const bool bInstalled = c.version == 9999 && std::string(c.model) == "all";
    EXPECT_EQ(TEST_BoardFileExists("/tmp/up_fname.txt"), bInstalled) << c.version << c.model;
    EXPECT_EQ(Called("exit 30"), bInstalled) << c.version << c.model;
    EXPECT_EQ(T_PCC_eUpdateState(), bInstalled ? PCC_UPDATE_REFLASH : PCC_UPDATE_DOWNLOAD);
  }
}

TEST_F(PccUpdate, AShortImageHasAZeroTrailerAndAFailedTransferStops) {
  {
    XmodemTestLine line;
    // 300 bytes cannot hold the 512-byte trailer, so neither a model nor a version is found. The
    // image is stored but not installed.
    ImageSender sender(line, std::vector<U8>(300, 'x'));  // shorter than a trailer
    EXPECT_EQ(Send("#B\r"), "#ACK\n\r");
    EXPECT_EQ(TEST_ReadBoardFile("/tmp/tolvin_update.bin"), std::vector<U8>(300, 'x'));
    // The factory settings are restored once the transfer has succeeded, before it is settled
    // whether the image will be installed.
    EXPECT_TRUE(Called("keyboard defaults"));
    EXPECT_FALSE(Called("exit 30"));
  }
  g_calls.clear();
  {
    XmodemTestLine line;  // a PC that never sends: the transfer fails
    // The unit's requests go unanswered, so the receiver gives up by itself. The "#ACK" stands for
    // the command and not for the transfer, and is sent all the same.
    line.onUnitByte = [](U8) {};
    EXPECT_EQ(Send("#B\r"), "#ACK\n\r");
    EXPECT_EQ(T_PCC_eUpdateState(), PCC_UPDATE_DOWNLOAD);
    EXPECT_FALSE(Called("keyboard defaults"));
    EXPECT_TRUE(TEST_BoardFileExists("/tmp/tolvin_update.bin"));
  }
}

}  // namespace
