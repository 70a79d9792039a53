// The IP address editor: octet editing and wrapping, moving between rows and octets, the
// Dynamic shortcuts, the save question and the message it sends to the Ethernet task, held
// keys. Keys, layers and clicks are doubles; the message is read from mailbox 45.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "net/t_ethernet.h"
#include "unit/startup/t_startup_edit.h"
#include "unit/unit_seams.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

// The doubles below write into these counters and the call log, which SetUp empties, so a test
// sees just its own traffic. Each test seeds the database, opens the editor, drives it with s_key,
// then checks the edit state, the log, the stored values and the posted message. Seeding has to
// come before T_STARTUP_EDIT_vIPAddressSetup, because the editor takes its starting texts and mode
// from the database.
int s_good = 0, s_bad = 0;
std::vector<std::string> s_calls;

// Logs mailbox, key mask and usage as one string, so a single vector comparison checks both the
// arguments and the order of calls.
BOOLEAN s_keys(MBOX box, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE usage) {
  s_calls.push_back("keys " + std::to_string(box) + " " + std::to_string(keys) + " " + std::to_string(usage));
  return TRUE;
}
BOOLEAN s_unkeys(MBOX box, U32 keys) {
  s_calls.push_back("unkeys " + std::to_string(box) + " " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  s_calls.push_back("layer " + std::to_string(layer));
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID layer) {
  s_calls.push_back("unlayer " + std::to_string(layer));
  return TRUE;
}
// Signals on other semaphores succeed without being counted.
ERC s_signal(SEMA sema) {
  if (sema == SEMA_KEYCLICK_GOOD) s_good++;
  if (sema == SEMA_KEYCLICK_BAD) s_bad++;
  return 0;
}
const UNIT_SEAMS s_seams = [] {
  UNIT_SEAMS s{};
  s.U_KEYBOARD_bRegisterKeys = s_keys;
  s.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  s.U_VIEW_bRegisterLayer = s_layer;
  s.U_VIEW_bUnRegisterLayer = s_unlayer;
  s.L_SEMA_Signal = s_signal;
  return s;
}();

// The four directions come first and in the order of the dir table in s_key, which they index;
// EXIT and MENU must stay after W.
enum K { N, E, S, W, EXIT, MENU };
// Offers the key to the question's handler first and passes it to the editor only if that declines
// it, so the same call can answer a question or move the focus. FALSE means neither took the key.
BOOLEAN s_key(K k, U32 count = 1) {
  MSG_KEY_CHANGE key{};
  key.state = KEY_DOWN;
  key.count = count;
  key.key = k == EXIT ? KEY_BIT_EXIT : k == MENU ? KEY_BIT_MENU : KEY_BIT_CURSOR;
  static const CURSOR_POSITION dir[4] = {CURSOR_NORTH, CURSOR_EAST, CURSOR_SOUTH, CURSOR_WEST};
  if (k <= W) key.cursor = dir[k];
  if (T_STARTUP_EDIT_bHandleConfKeys(&key)) return TRUE;
  return T_STARTUP_EDIT_bHandleKeys(&key);
}

const IP_ADDRESS_EDIT& s_edit(void) { return *T_STARTUP_EDIT_pEdit(); }

// The one save message posted to the Ethernet task.
MSG_SAVE_IP_SETUP s_message(void) {
  // Zeroed so that a missing message yields empty fields after the failed expectation, not
  // indeterminate ones.
  MSG_SAVE_IP_SETUP copy{};
  void* m = L_MBOX_Receive(M_ETHERNET);
  EXPECT_NE(m, nullptr);
  if (m == nullptr) return copy;
  // The copy has to be taken before H_MEMORY_vDumpMail gives the mail back.
  std::memcpy(&copy, m, sizeof copy);
  H_MEMORY_vDumpMail(m);
  EXPECT_EQ(L_MBOX_Receive(M_ETHERNET), nullptr) << "one message";
  return copy;
}

class IpEditor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    H_DATABASE_vInit();
    while (void* m = L_MBOX_Receive(M_ETHERNET)) H_MEMORY_vDumpMail(m);
    UNIT_vSetSeams(&s_seams);
    // Static mode is the default for the tests; those that need Dynamic overwrite this before
    // opening.
    H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0x0A0005FF, P_NORMAL);  // 10.0.5.255
    s_good = s_bad = 0;
    s_calls.clear();
  }
  // A test that stopped early may leave the question open, so it is answered with W, "No", before
  // the reset. The seams go last, so the doubles are still in place during the clean-up.
  void TearDown() override {
    while (T_STARTUP_EDIT_pcQuestion() != nullptr) s_key(W);
    T_STARTUP_EDIT_vResetState();
    while (void* m = L_MBOX_Receive(M_ETHERNET)) H_MEMORY_vDumpMail(m);
    UNIT_vSetSeams(nullptr);
  }
};

TEST_F(IpEditor, OpensOnTheModeRowWithTheStoredTexts) {
  T_STARTUP_EDIT_vIPAddressSetup();
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_IPADDRESS);
  EXPECT_EQ(s_edit().eState, IPA_EDIT_MODE);
  EXPECT_EQ(s_edit().nMode, 0u);
  EXPECT_STREQ(s_edit().sIPAddress, "010.000.005.255");
  EXPECT_STREQ(s_edit().sSubnetMask, "000.000.000.000");
  // The two key masks complement each other: 65519 + 16 = 65535, all sixteen low bits.
  EXPECT_EQ(s_calls, (std::vector<std::string>{"keys 17 65519 6", "keys 17 16 6", "layer 315"}));
  EXPECT_EQ(s_good, 1);
  EXPECT_FALSE(s_key(MENU)) << "other keys go back to the start-up task";
}

TEST_F(IpEditor, OctetsWrapAndFocusMoves) {
  T_STARTUP_EDIT_vIPAddressSetup();
  s_key(S);  // static: Mode -> Address
  EXPECT_EQ(s_edit().eState, IPA_EDIT_ADDR);
  s_key(E);
  EXPECT_EQ(s_edit().eState, IPA_EDIT_ADDR_VALUE);
  s_key(W);  // previous octet from the first: back to the label
  EXPECT_EQ(s_edit().eState, IPA_EDIT_ADDR);
  s_key(E);
  // nPosition is a character index into the padded text, so the octets start at 0, 4, 8 and 12 and
  // three steps reach 12.
  for (int i = 0; i < 3; i++) s_key(E);  // to the fourth octet
  EXPECT_EQ(s_edit().nPosition, 12);
  // The wrap stays inside the octet: 255 becomes 000 and the 005 beside it gets no carry.
  s_key(N);  // 255 + 1
  EXPECT_STREQ(s_edit().sIPAddress, "010.000.005.000");
  s_key(S);  // 000 - 1
  EXPECT_STREQ(s_edit().sIPAddress, "010.000.005.255");
  s_key(W);
  EXPECT_EQ(s_edit().nPosition, 8);
  s_key(E);
  s_key(E);  // next octet from the fourth: Save
  EXPECT_EQ(s_edit().eState, IPA_EDIT_SAVE);
  EXPECT_EQ(s_edit().nPosition, 0);
  s_key(N);  // static: Save -> Gateway
  EXPECT_EQ(s_edit().eState, IPA_EDIT_GATE);
  s_key(N);
  EXPECT_EQ(s_edit().eState, IPA_EDIT_MASK);
  EXPECT_EQ(s_bad, 0);
}

TEST_F(IpEditor, DynamicSkipsTheAddressRows) {
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), TRUE, P_NORMAL);
  T_STARTUP_EDIT_vIPAddressSetup();
  // With Dynamic stored, one step leads from Mode straight to Save, and one step back returns.
  s_key(S);
  EXPECT_EQ(s_edit().eState, IPA_EDIT_SAVE);
  s_key(N);
  EXPECT_EQ(s_edit().eState, IPA_EDIT_MODE);
}

TEST_F(IpEditor, ModeChangeAskedAndSaved) {
  T_STARTUP_EDIT_vIPAddressSetup();
  s_key(E);
  s_key(N);  // Static -> Dynamic
  EXPECT_EQ(s_edit().nMode, 1u);
  s_key(EXIT);  // value -> field
  EXPECT_EQ(s_edit().eState, IPA_EDIT_MODE);
  // The first EXIT only left the value; this one leaves the editor, and the changed mode brings up
  // the question.
  s_key(EXIT);
  ASSERT_NE(T_STARTUP_EDIT_pcQuestion(), nullptr);
  EXPECT_STREQ(T_STARTUP_EDIT_pcQuestion(), "Save Changes?");
  // Drops the records made so far, leaving the log with the closing calls alone.
  s_calls.clear();
  s_key(E);  // "Yes"
  EXPECT_EQ(T_STARTUP_EDIT_pcQuestion(), nullptr);
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
  BOOLEAN dhcp = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SIPD"), &dhcp, nullptr, nullptr);
  EXPECT_EQ(dhcp, TRUE);
  MSG_SAVE_IP_SETUP m = s_message();
  EXPECT_EQ(m.header.Cmd, CMD_ID_SAVE_IP_SETUP);
  EXPECT_EQ(m.bChanged, TRUE);
  EXPECT_EQ(m.bDynamic, TRUE);
  // A Dynamic save carries empty address texts, although the editor opened with a stored address.
  EXPECT_STREQ(m.sIPAddress, "");
  EXPECT_STREQ(m.sSubnetMask, "");
  EXPECT_STREQ(m.sDefaultGateway, "");
  EXPECT_EQ(s_calls, (std::vector<std::string>{"unkeys 17 65534", "unlayer 315", "unkeys 17 65534", "unlayer 316"}));
}

TEST_F(IpEditor, StaticAddressSaved) {
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0x0A00054C, P_NORMAL);  // 010.000.005.076
  T_STARTUP_EDIT_vIPAddressSetup();
  s_key(S);
  s_key(E);
  for (int i = 0; i < 3; i++) s_key(E);
  s_key(N);  // 076 -> 077
  // From the fourth octet, E moves the focus to Save; the next E carries out the save.
  s_key(E);  // Save
  s_key(E);  // save
  U32 address = 0;
  H_DATABASE_bFetchU32(FCID("SIPA"), &address, nullptr, nullptr);
  EXPECT_EQ(address, 0x0A00054Du);
  MSG_SAVE_IP_SETUP m = s_message();
  EXPECT_EQ(m.bChanged, TRUE);
  EXPECT_EQ(m.bDynamic, FALSE);
  // The message text drops the editor's zero padding: 077 is sent as 77.
  EXPECT_STREQ(m.sIPAddress, "10.0.5.77");
  EXPECT_STREQ(m.sSubnetMask, "0.0.0.0");
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
}

TEST_F(IpEditor, SaveWithoutChangesSaysSo) {
  T_STARTUP_EDIT_vIPAddressSetup();
  // Four steps down pass Address, Mask and Gateway and end on Save.
  s_key(S);
  s_key(S);
  s_key(S);
  s_key(S);
  ASSERT_EQ(s_edit().eState, IPA_EDIT_SAVE);
  s_key(E);
  // A message is posted even when nothing was edited; bChanged tells the two cases apart.
  MSG_SAVE_IP_SETUP m = s_message();
  EXPECT_EQ(m.bChanged, FALSE);
}

TEST_F(IpEditor, NoAnswerClosesWithoutSaving) {
  T_STARTUP_EDIT_vIPAddressSetup();
  s_key(E);
  s_key(S);
  s_key(EXIT);
  s_key(EXIT);
  s_key(N);  // another direction keeps the question
  EXPECT_EQ(s_bad, 1);
  ASSERT_NE(T_STARTUP_EDIT_pcQuestion(), nullptr);
  s_key(W);
  EXPECT_EQ(T_STARTUP_EDIT_pcQuestion(), nullptr);
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
  EXPECT_EQ(L_MBOX_Receive(M_ETHERNET), nullptr);
  // Starts as the opposite of the expected value, so the check passes only if the fetch wrote
  // FALSE.
  BOOLEAN dhcp = TRUE;
  H_DATABASE_bFetchBoolean(FCID("SIPD"), &dhcp, nullptr, nullptr);
  EXPECT_EQ(dhcp, FALSE);
}

TEST_F(IpEditor, HeldKeyClicksOnceOnly) {
  T_STARTUP_EDIT_vIPAddressSetup();
  s_key(S);
  s_key(E);
  // Opening the editor already clicked once, so the count restarts here.
  s_good = 0;
  // A rising count stands for a held key: all five events step the octet, 010 to 015, but just one
  // clicks.
  for (U32 count = 1; count <= 5; count++) s_key(N, count);
  EXPECT_STREQ(s_edit().sIPAddress, "015.000.005.255");
  EXPECT_EQ(s_good, 1);
}

// The rows of labels in the text colour (entry 35) inside one row's label column: a one-line
// label spans one line of the 14-point font, "Subnet" over "Mask" two.
TEST_F(IpEditor, TwoWordLabelsTakeTwoLines) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  T_STARTUP_EDIT_vIPAddressSetup();
  TestScreenSurface screen(0x0841);
  T_STARTUP_EDIT_vRenderIPAddressSetup(&screen.bmp, nullptr);
  const COLOR text = gCOLOR_pcolColorTable[35];
  constexpr S32 LEFT = (1024 - 362) / 2, BOTTOM = (600 - 402) / 2;
  const auto span = [&](int row) {
    // Row 0 is highest, at 99 + 402 - 60 = 441, and each row lies 72 lower, so row 4 is at 153.
    // The scan covers 66 lines, less than that pitch, so neighbouring rows never share a line.
    const S32 line = BOTTOM + 402 - 60 - row * 72;
    S32 low = 600, high = -1;
    for (S32 y = line - 30; y < line + 36; y++)
      for (S32 x = LEFT + 12; x < LEFT + 140; x++)
        if (screen.At(x, y) == text) low = std::min(low, y), high = std::max(high, y);
    return high - low + 1;
  };
  for (int row : {0, 1, 4}) EXPECT_LE(span(row), 18) << "row " << row << ": one line";
  for (int row : {2, 3}) EXPECT_GE(span(row), 26) << "row " << row << ": two lines";
}

}  // namespace
