// The Ethernet menu layer: the key map (as a table of state, key and direction to state and
// click), the unit-name editor with its save question, the status tab's scrolling, the key
// registration and the source dialogs. Keys, layers, clicks and the name alphabet are doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "net/net_seams.h"
#include "net/t_ethernet_setup_menu.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_menu.h"
#include "net/t_ethernet_sources.h"
#include "support/service_fixture.h"

namespace {

// Drives the menu through its key handler and watches what it asks of the rest of the unit. The
// doubles write key, layer and menu calls into one ordered log and count the clicks, and the
// fixture installs them as a seam table. A test opens an editor, tab or dialog, sends key presses,
// and then compares the menu state, the log, the clicks and the stored name. The log and counters
// are shared by the tests, so the fixture clears them last, after its own set-up calls.
std::vector<std::string> s_calls;  // keys, layers and menus in order
int s_good = 0, s_bad = 0, s_setups = 0;

BOOLEAN s_keys(MBOX box, U32 keys, KEY_STATE state, BOOLEAN repeat, BOOLEAN accelerate, CURSOR_MODE mode,
               KEY_USAGE usage) {
  // The log text is box, key mask, state, then repeat and accelerate as two joined digits, then
  // mode and usage. "keys 45 16 2 11 1 6" therefore means box 45, mask 16, state 2, repeat and
  // accelerate both on, mode 1, usage 6.
  s_calls.push_back("keys " + std::to_string(box) + " " + std::to_string(keys) + " " + std::to_string(state) + " " +
                    std::to_string(repeat) + std::to_string(accelerate) + " " + std::to_string(mode) + " " +
                    std::to_string(usage));
  return TRUE;
}
BOOLEAN s_unkeys(MBOX, U32 keys) {
  s_calls.push_back("unkeys " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_layer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                DB_TEXT_TABLE, DB_TEXT_TABLE) {
  // Recognised by its draw function, so a test can tell that the setup menu opened without
  // depending on a layer number.
  if (pfnDraw == T_ETHERNET_vDrawNetSourceMenu) s_setups++;  // the source setup menu opened
  s_calls.push_back("layer " + std::to_string(layer) + " " + std::to_string(where));
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID layer) {
  s_calls.push_back("unlayer " + std::to_string(layer));
  return TRUE;
}
// Signals to other semaphores are accepted but not counted, so the two counters hold key clicks
// and nothing else.
ERC s_signal(SEMA sema) {
  if (sema == SEMA_KEYCLICK_GOOD) s_good++;
  if (sema == SEMA_KEYCLICK_BAD) s_bad++;
  return 0;
}
// A tiny alphabet: NUL and any other character go to 'A' (next) or 'Z' (previous).
char s_next(U32, char c) { return c >= 'A' && c < 'Z' ? static_cast<char>(c + 1) : 'A'; }
// 'A' is left out of the range test, so it steps back to 'Z' and the letters form a ring. 'H'
// gives 'G'.
char s_prev(U32, char c) { return c > 'A' && c <= 'Z' ? static_cast<char>(c - 1) : 'Z'; }
BOOLEAN s_action(DB_TEXT_TABLE item, DB_TEXT_TABLE, MENU_PRIORITY, MENU_FUNCTION, BOOLEAN, MENU_USER_LEVEL) {
  // Logs the first text of the table, which for the unit-name item is the name itself; a test
  // below looks for "item SHORT".
  s_calls.push_back(std::string("item ") + item[0]);
  return TRUE;
}
BOOLEAN s_unitem(DB_TEXT_TABLE item, DB_TEXT_TABLE) {
  s_calls.push_back(std::string("unitem ") + item[0]);
  return TRUE;
}

NET_SEAMS s_seams(void) {
  NET_SEAMS seams{};
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.L_SEMA_Signal = s_signal;
  seams.T_NAV_cNextCharInAlphabet = s_next;
  seams.T_NAV_cPrevCharInAlphabet = s_prev;
  seams.U_MENU_bRegisterMainActionMenu = s_action;
  seams.U_MENU_bUnregisterMainMenuItem = s_unitem;
  return seams;
}
// Has static storage because the fixture hands out its address, which must stay valid for as long
// as the seams are installed.
const NET_SEAMS s_doubles = s_seams();

enum K { N, S, E, W, INFO, EXIT, NE, MENU };
// Sends one press, with count 1 and no release, straight to the handler. Directions share one key
// bit and differ in the cursor field; the other keys leave that field zero.
void s_key(K k) {
  MSG_KEY_CHANGE key{};
  key.state = KEY_DOWN;
  key.count = 1;
  switch (k) {
    case N: key.key = KEY_BIT_CURSOR; key.cursor = CURSOR_NORTH; break;
    case S: key.key = KEY_BIT_CURSOR; key.cursor = CURSOR_SOUTH; break;
    case E: key.key = KEY_BIT_CURSOR; key.cursor = CURSOR_EAST; break;
    case W: key.key = KEY_BIT_CURSOR; key.cursor = CURSOR_WEST; break;
    case NE: key.key = KEY_BIT_CURSOR; key.cursor = CURSOR_NORTH_EAST; break;
    case INFO: key.key = KEY_BIT_INFO; break;
    case EXIT: key.key = KEY_BIT_EXIT; break;
    case MENU: key.key = KEY_BIT_MENU; break;
  }
  T_ETHERNET_vHandleKeys(&key);
}

void s_setName(const char* name) {
  U32 w[3] = {};
  // Packs up to 12 characters into three words, four to a word, the first in the top byte. "HELM"
  // gives 0x48454C4D and two zero words; character 5 would go to w[1], shifted by 16. The cast
  // through U8 keeps a character above 0x7F from being sign-extended over its neighbours.
  for (size_t i = 0; i < 12 && name[i] != '\0'; i++) w[i / 4] |= static_cast<U32>(static_cast<U8>(name[i])) << (24 - 8 * (i % 4));
  H_DATABASE_bUpdateValueU32(FCID("SUN0"), w[0], P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUN1"), w[1], P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUN2"), w[2], P_NORMAL);
}
std::string s_stored(void) {
  // Twelve characters, as s_setName stores them, and the NUL.
  char name[13];
  T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
  return name;
}
ETH_MENU_STATE s_state(void) { return T_ETHERNET_pMenuCtrl()->eEthMenuState; }

class EthernetMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  // The doubles go in before the menu is reset, so any call the reset makes lands in the log and
  // not in the real keyboard or view. The log and counters must be cleared after all of that, or
  // tests comparing the whole log would see set-up calls.
  void SetUp() override {
    H_DATABASE_vInit();
    NET_vSetSeams(&s_doubles);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
    for (const char* id : {"SN2D", "SNDI", "SNSI", "S360", "SNGP", "SNT1", "SNT2", "SNT3", "SNT4"}) {
      // This value differs from the numbers the tests give their sources (0xAF7, 0xB0B, 0xCA7).
      H_DATABASE_bUpdateValueU32(ETH_FCID(id), 0x123456, P_NORMAL);
    }
    T_ETHERNET_vResetMenuState();
    T_ETHERNET_vInitTabTable();
    s_setName("HELM");
    s_calls.clear();
    s_good = s_bad = s_setups = 0;
  }
  // The menu and sources are taken down while the doubles are still installed. Sources left in the
  // lists would change the next test, which counts on particular head items and on how many
  // sources are on offer.
  void TearDown() override {
    T_ETHERNET_vResetMenuState();
    T_ETHERNET_vRemoveAllNetSources();
    NET_vSetSeams(nullptr);
  }
};

// Puts the layer into a state: the editor's states through the editor, the source menu's
// directly (its opening belongs to the source setup menu).
void s_enter(ETH_MENU_STATE state) {
  T_ETHERNET_vRemoveEthMenus();
  if (state == UNIT_EDIT_NAME || state == UNIT_EDIT_NONE || state == UNIT_EDIT_SAVE) {
    T_ETHERNET_vUnitNameSetup();
    // From no cell, S leads on to the save question, so that state takes both key presses. The
    // name is unchanged on this way, which makes it differ from the question asked on leaving with
    // changes.
    if (state != UNIT_EDIT_NAME) s_key(W);  // from cell 0: no cell selected
    if (state == UNIT_EDIT_SAVE) s_key(S);
  } else {
    // Sets just the state. No keys or layer are registered this way, so tests that compare the log
    // open the editor instead.
    T_ETHERNET_pMenuCtrl()->eEthMenuState = state;
  }
  // Forgets the clicks made on the way here, so a caller counts those of its own key alone.
  s_good = s_bad = 0;
}

// The state alone does not show what a key did: E in UNIT_EDIT_NAME and S in TAB_SELECT keep their
// state but click good, because they move the cell or scroll the status tab. No sources are added,
// so S in NET_SOURCE_SELECT has no next entry and clicks bad.
TEST_F(EthernetMenu, KeyMap) {
  struct CASE {
    ETH_MENU_STATE from;
    K key;
    ETH_MENU_STATE to;
    int click;  // 1 good, 0 bad, -1 none
  } cases[] = {
      {ETH_MENU_NONE, N, ETH_MENU_NONE, 0},       {ETH_MENU_NONE, S, ETH_MENU_NONE, 0},
      {ETH_MENU_NONE, E, ETH_MENU_NONE, -1},      {ETH_MENU_NONE, W, ETH_MENU_NONE, -1},
      {ETH_MENU_NONE, INFO, ETH_MENU_NONE, 0},    {ETH_MENU_NONE, EXIT, ETH_MENU_NONE, 1},
      {UNIT_EDIT_NONE, N, UNIT_EDIT_NONE, 0},     {UNIT_EDIT_NONE, S, UNIT_EDIT_SAVE, 1},
      {UNIT_EDIT_NONE, E, UNIT_EDIT_NAME, 1},     {UNIT_EDIT_NONE, W, UNIT_EDIT_NONE, 0},
      {UNIT_EDIT_NONE, INFO, UNIT_EDIT_NONE, 0},  {UNIT_EDIT_NONE, EXIT, ETH_MENU_NONE, 1},
      {UNIT_EDIT_NAME, E, UNIT_EDIT_NAME, 1},     {UNIT_EDIT_NAME, W, UNIT_EDIT_NONE, 1},
      {UNIT_EDIT_NAME, INFO, ETH_MENU_NONE, 1},   {UNIT_EDIT_NAME, EXIT, ETH_MENU_NONE, 1},
      {UNIT_EDIT_NAME, NE, UNIT_EDIT_NAME, -1},   {UNIT_EDIT_NAME, MENU, UNIT_EDIT_NAME, 0},
      {UNIT_EDIT_SAVE, N, UNIT_EDIT_NONE, 1},     {UNIT_EDIT_SAVE, S, UNIT_EDIT_SAVE, 0},
      {UNIT_EDIT_SAVE, E, ETH_MENU_NONE, 1},      {UNIT_EDIT_SAVE, W, UNIT_EDIT_SAVE, 0},
      {UNIT_EDIT_SAVE, INFO, UNIT_EDIT_SAVE, 0},  {UNIT_EDIT_SAVE, EXIT, ETH_MENU_NONE, 1},
      {TAB_SELECT, N, TAB_SELECT, 0},             {TAB_SELECT, S, TAB_SELECT, 1},
      {TAB_SELECT, INFO, TAB_SELECT, 0},          {TAB_SELECT, EXIT, ETH_MENU_NONE, 1},
      {NET_SOURCE_SELECT, N, TAB_SELECT, 1},      {NET_SOURCE_SELECT, S, NET_SOURCE_SELECT, 0},
      {NET_SOURCE_SELECT, W, NET_SOURCE_SELECT, 0}, {NET_SOURCE_SELECT, EXIT, TAB_SELECT, 1},
      {NET_SOURCE_SAVE, N, NET_SOURCE_SAVE, 0},   {NET_SOURCE_SAVE, E, NET_SOURCE_SAVE, -1},
      {NET_SOURCE_SAVE, EXIT, ETH_MENU_NONE, 1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
    s_enter(c.from);
    s_key(c.key);
    EXPECT_EQ(s_state(), c.to);
    // Both counters are checked for each case, so -1 demands silence and a good click must not
    // come with a bad one.
    EXPECT_EQ(s_good, c.click == 1 ? 1 : 0);
    EXPECT_EQ(s_bad, c.click == 0 ? 1 : 0);
  }
}

TEST_F(EthernetMenu, EditorOpensWithKeysAndLayerAndClosesThem) {
  T_ETHERNET_vUnitNameSetup();
  // The two masks complement each other: 65519 is 65535 less 16. They are registered apart because
  // mask 16 has repeat and accelerate on and a different mode, while the others have both off.
  EXPECT_EQ(s_calls, (std::vector<std::string>{"keys 45 65519 2 00 3 6", "keys 45 16 2 11 1 6", "layer 289 -1"}));
  EXPECT_EQ(s_good, 1);
  s_calls.clear();
  T_ETHERNET_vUnitNameSetup();
  EXPECT_TRUE(s_calls.size() == 1 && s_calls[0] == "layer 289 -1") << "keys registered once";
  s_calls.clear();
  s_key(EXIT);
  // Closing has to give back both masks and the layer, in this order.
  EXPECT_EQ(s_calls, (std::vector<std::string>{"unkeys 65519", "unkeys 16", "unlayer 289"}));
}

TEST_F(EthernetMenu, FiveCharacterNameCellSevenSet) {
  s_setName("SHORT");
  T_ETHERNET_vUnitNameSetup();
  // Seven steps from cell 0 reach cell 7. "SHORT" fills cells 0 to 4, so a gap remains in front of
  // the new letter.
  for (int i = 0; i < 7; i++) s_key(E);
  s_key(N);  // cell 7 becomes 'A'
  s_key(INFO);
  EXPECT_EQ(s_stored(), "SHORT") << "cells 5 and 6 are empty: the name ends there";
  EXPECT_EQ(s_state(), ETH_MENU_NONE);
  U32 set = 0;
  H_DATABASE_bFetchU32(FCID("SSET"), &set, nullptr, nullptr);
  EXPECT_EQ(set, 1u);
  auto item = std::find(s_calls.begin(), s_calls.end(), "item SHORT");
  EXPECT_NE(item, s_calls.end()) << "the item is registered again, labelled with the name";
  // Searches the log up to the new item. If no removal came before it, find_if returns the end of
  // that range, which is item itself, and the check fails.
  EXPECT_NE(std::find_if(s_calls.begin(), item, [](const std::string& c) { return c.rfind("unitem", 0) == 0; }), item)
      << "after the item was removed";
}

TEST_F(EthernetMenu, CellThirteenIsNotStored) {
  s_setName("ABCDEFGHIJKL");
  T_ETHERNET_vUnitNameSetup();
  // Cells 0 to 11 hold the twelve stored characters, so thirteen steps from cell 0 lead beyond
  // them and the N there must leave the name as it was.
  for (int i = 0; i < 13; i++) s_key(E);
  s_key(N);
  s_key(INFO);
  EXPECT_EQ(s_stored(), "ABCDEFGHIJKL");
  // Cell 2 is stored: C becomes D.
  T_ETHERNET_vUnitNameSetup();
  s_key(E);
  s_key(E);
  s_key(N);
  s_key(INFO);
  EXPECT_EQ(s_stored(), "ABDDEFGHIJKL");
}

TEST_F(EthernetMenu, ExitWithChangesAsksNoRestoresYesSaves) {
  T_ETHERNET_vUnitNameSetup();
  s_key(S);  // H -> G
  // With an unchanged name EXIT closes the editor at once, as the key map shows. A changed name
  // turns it into a question and sets bConfirm.
  s_key(EXIT);
  EXPECT_EQ(s_state(), UNIT_EDIT_SAVE);
  EXPECT_TRUE(T_ETHERNET_pUnitNameCtrl()->bConfirm);
  // W means "No" here because the question came from EXIT. When the save state is reached by S, as
  // in the key map, W is refused with a bad click.
  s_key(W);
  EXPECT_EQ(s_state(), ETH_MENU_NONE);
  EXPECT_EQ(std::string(T_ETHERNET_pUnitNameCtrl()->sName), "HELM");
  EXPECT_EQ(s_stored(), "HELM");
  T_ETHERNET_vUnitNameSetup();
  s_key(S);
  s_key(EXIT);
  // "Yes" stores the edited name: H stepped back to G gives "GELM".
  s_key(E);
  EXPECT_EQ(s_stored(), "GELM");
}

TEST_F(EthernetMenu, StatusTabScrolling) {
  s_enter(TAB_SELECT);
  // The tab after a reset is 9, the status tab. An assertion stops the test here, since S on
  // another tab would not scroll.
  ASSERT_EQ(T_ETHERNET_pMenuCtrl()->activeTab, 9);
  s_key(S);
  EXPECT_EQ(T_ETHERNET_u8StatusTopItem(), 1);
  EXPECT_EQ(s_good, 1);
  // The top item runs from 0 to 1, so a second step down is refused with a bad click and the
  // position stays.
  s_key(S);
  EXPECT_EQ(T_ETHERNET_u8StatusTopItem(), 1);
  EXPECT_EQ(s_bad, 1);
  s_key(N);
  EXPECT_EQ(T_ETHERNET_u8StatusTopItem(), 0);
}

TEST_F(EthernetMenu, TabsAndEntries) {
  T_ETHERNET_vAddNetSource("AFT", 94, 20, 1, 0xAF7, SONAR_SOURCE_2D, FALSE, FALSE, "X");
  T_ETHERNET_vAddNetSource("BOW", 94, 20, 1, 0xB0B, SONAR_SOURCE_2D, FALSE, FALSE, "X");
  // Set by hand because E moves between active tabs; with tab 0 inactive the step from 9 would not
  // stop there.
  T_ETHERNET_pTab(0)->bActive = TRUE;
  s_enter(TAB_SELECT);
  s_key(E);  // tab 9 -> 0 (the next active tab, cyclic)
  EXPECT_EQ(T_ETHERNET_pMenuCtrl()->activeTab, 0);
  s_key(S);
  EXPECT_EQ(s_state(), NET_SOURCE_SELECT);
  // The first S entered the list at its head, "AFT"; this one moves on to "BOW".
  s_key(S);
  EXPECT_STREQ(T_ETHERNET_pMenuCtrl()->pActiveItem->sourceName, "BOW");
  s_key(E);  // chosen by the user
  EXPECT_TRUE(T_ETHERNET_pMenuCtrl()->pActiveItem->bSelected);
  s_key(E);  // chosen again by the user: deselected
  EXPECT_FALSE(T_ETHERNET_pMenuCtrl()->pActiveItem->bSelected);
  s_key(W);
  EXPECT_EQ(s_bad, 1);
  s_key(W);
  s_key(EXIT);
  EXPECT_EQ(s_state(), TAB_SELECT);
  // Leaving the list puts the active item back to the head, although "BOW" was the last entry
  // visited.
  EXPECT_STREQ(T_ETHERNET_pMenuCtrl()->pActiveItem->sourceName, "AFT");
}

TEST_F(EthernetMenu, DialogTextsAndOrder) {
  T_ETHERNET_vAddNetSource("BOW UNIT", 94, 20, 1, 0xB0B, SONAR_SOURCE_2D, FALSE, FALSE, "X");
  T_ETHERNET_vShowDialog(14, 0xFFFFFFFF);  // GPS source lost: tab 8, nothing offered
  // Raised second but answered first: the order follows the tab number, not the order of raising.
  // Both questions share one layer, so it is registered once.
  T_ETHERNET_vShowDialog(10, 0xFFFFFFFF);  // 2D source lost: tab 0, one other source
  EXPECT_STREQ(T_ETHERNET_pDialog(0)->sText1, "2D Sonar Source lost.");
  EXPECT_STREQ(T_ETHERNET_pDialog(0)->sText2, "Switch to BOW UNIT?");
  EXPECT_STREQ(T_ETHERNET_pDialog(8)->sText1, "GPS Source lost.");
  EXPECT_STREQ(T_ETHERNET_pDialog(8)->sText2, "Turn Off");
  EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "layer 290 -1"), 1);
  // The question shown (for the menu dump) is the one answered first.
  std::string first, second;
  EXPECT_TRUE(T_ETHERNET_bShownQuestion(&first, &second));
  EXPECT_EQ(first + "|" + second, "2D Sonar Source lost.|Switch to BOW UNIT?");
  // Tab 0 is answered first ("Yes" selects the one source), then tab 8.
  s_key(E);
  EXPECT_TRUE(T_ETHERNET_bShownQuestion(&first, &second));
  EXPECT_EQ(first + "|" + second, "GPS Source lost.|Turn Off");
  EXPECT_TRUE(T_ETHERNET_pList(0)->pHeadItem->bSelected);
  EXPECT_FALSE(T_ETHERNET_pDialog(0)->bShown);
  EXPECT_TRUE(T_ETHERNET_pDialog(8)->bShown);
  EXPECT_EQ(T_ETHERNET_pMenuCtrl()->eNetDialogState, NET_DIALOG_SHOWN);
  s_key(EXIT);  // "No"
  EXPECT_EQ(T_ETHERNET_pMenuCtrl()->eNetDialogState, NET_DIALOG_HIDDEN);
  EXPECT_FALSE(T_ETHERNET_bShownQuestion(&first, &second));
  // One good click for the "Yes" on tab 0 and one for the EXIT on tab 8.
  EXPECT_EQ(s_good, 2);
  // An answered dialog raised again stays hidden until it is withdrawn.
  T_ETHERNET_vShowDialog(14, 0xFFFFFFFF);
  EXPECT_FALSE(T_ETHERNET_pDialog(8)->bShown);
  T_ETHERNET_vDismissDialogByMessage(14);
  T_ETHERNET_vShowDialog(14, 0xFFFFFFFF);
  EXPECT_TRUE(T_ETHERNET_pDialog(8)->bShown);
  // Types outside 1-18 do nothing.
  T_ETHERNET_vShowDialog(0, 0xFFFFFFFF);
  T_ETHERNET_vShowDialog(19, 0xFFFFFFFF);
  T_ETHERNET_vDismissDialogByMessage(99);
}

TEST_F(EthernetMenu, DialogFaultedSourceIsGreyedAndSeveralOffered) {
  T_ETHERNET_vAddNetSource("AFT", 94, 20, 1, 0xAF7, SONAR_SOURCE_2D, FALSE, FALSE, "X");
  T_ETHERNET_vAddNetSource("BOW", 94, 20, 1, 0xB0B, SONAR_SOURCE_2D, FALSE, FALSE, "X");
  T_ETHERNET_vAddNetSource("CAT", 94, 20, 1, 0xCA7, SONAR_SOURCE_2D, FALSE, FALSE, "X");
  // The second argument names the faulted source. "BOW" is greyed and no longer offered, which
  // leaves "AFT" and "CAT"; with two candidates the question names neither.
  T_ETHERNET_vShowDialog(10, 0xB0B);
  EXPECT_TRUE(T_ETHERNET_pList(0)->pHeadItem->pNextItem->bGrayed);
  EXPECT_STREQ(T_ETHERNET_pDialog(0)->sText2, "Switch to a different source?");
  // "Yes" without a single source: the first available entry, then the source setup menu.
  s_key(E);
  // "Yes" picks "AFT", the first entry that is not greyed, and opens the setup menu so that the
  // user can choose otherwise.
  EXPECT_TRUE(T_ETHERNET_pList(0)->pHeadItem->bSelected);
  EXPECT_EQ(s_setups, 1);
}

}  // namespace
