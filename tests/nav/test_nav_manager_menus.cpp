// The data manager's popup menus: the trees and their conditional entries, opening by RIGHT,
// the menu keys and the placement of a menu on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/navmath/nav_records.h"
#include "core/store/h_database.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/manager/t_nav_group_keys.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_group_doubles.h"
#include "support/navgen.h"
#include "support/test_bitmap.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"

namespace {

// Checks the popup menus of the data manager by the texts of their entries: some tests ask a tree
// function for a menu and read one level of it, others send key messages to the open manager and
// read which entry is highlighted. What a tree holds depends on database items, the doubles' flags
// and the language, so a test sets these first and then asks for the tree again. The key tests
// fill the store, run T_NAV_GROUP_vSetup and only then press keys. All of them share the manager's
// state g and the doubles' record g_navGroup, which the fixture renews around each test.
NAV_GROUP_MANAGER& g = g_NavGroup;

// Follows next only, so submenus are left out and a null menu gives an empty list. The limit of 40
// makes a chain linked into a circle fail the comparison instead of hanging the test.
std::vector<std::string> s_level(const GROUP_MGR_MENU_ITEM* p) {
  std::vector<std::string> out;
  for (int guard = 0; p != nullptr && guard < 40; p = p->next, guard++) out.push_back(T_NAV_GROUP_pMenuText(p));
  return out;
}
// Searches one level, not the submenus, and returns null when the text is absent.
const GROUP_MGR_MENU_ITEM* s_find(const GROUP_MGR_MENU_ITEM* p, const std::string& text) {
  for (int guard = 0; p != nullptr && guard < 40; p = p->next, guard++)
    if (text == T_NAV_GROUP_pMenuText(p)) return p;
  return nullptr;
}
void s_setBool(FOURCHARID id, bool b) { H_DATABASE_bUpdateValueBoolean(id, b ? TRUE : FALSE, 2); }

// Clears the record first, so the click returned belongs to this key alone. A key that gave both
// clicks counts as "bad", because that one is looked for first. It also expects the manager to
// consume the key, whatever the click.
std::string s_press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
  g_navGroup.calls.clear();
  MSG_KEY_CHANGE m = {};
  m.key = key;
  m.state = KEY_DOWN;
  m.count = 1;
  m.cursor = dir;
  EXPECT_TRUE(T_NAV_GROUP_bHandleKeys(&m));
  if (g_navGroup.has("sema 101")) return "bad";
  if (g_navGroup.has("sema 100")) return "good";
  return "none";
}
// Descends into an expanded entry instead of going on to its neighbour, so the result is the
// highlight of the innermost open submenu: with "Delete" expanded it gives "Selected". "(closed)"
// means no menu is open, "(none)" an open menu without a highlight on that path.
std::string s_highlighted(void) {
  const POPUP_MENU_WINDOW* w = T_NAV_GROUP_pOpenMenu();
  if (w == nullptr) return "(closed)";
  const GROUP_MGR_MENU_ITEM* it = w->pMenu;
  for (int guard = 0; it != nullptr && guard < 64; guard++) {
    if (it->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) return T_NAV_GROUP_pMenuText(it);
    it = it->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED ? it->first_child : it->next;
  }
  return "(none)";
}

class NavManagerMenus : public ::testing::Test {
 protected:
  // Starts each test from the menus without the motor's entries, whatever values an earlier test
  // left in the database.
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    for (FOURCHARID id : {FCID("IPNE"), FCID("IPNO"), FCID("CTRE")}) s_setBool(id, false);
  }
  // Puts English back here and not in the test that chose Japanese, since TearDown also runs after
  // a failed ASSERT has left a test early.
  void TearDown() override {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    NAV_GROUP_DOUBLES_vRemove();
  }
  U16 root = 0xFFFF;
};

// Entries come and go when the tree function is called, so each change of a flag is followed by a
// new call before the levels are compared.
TEST_F(NavManagerMenus, TheOptionsMenuFollowsTheMotorAndTheLanguage) {
  const std::vector<std::string> base = {"New", "Select Multiple and . . .", "Search By", "Select All and. . .",
                                         "Set As Default"};
  // No motor ever connected: no "New Rovelo", "Set As Default" last.
  GROUP_MGR_MENU_ITEM* top = T_NAV_GROUP_pOptionsMenuTree();
  EXPECT_EQ(s_level(top), base);
  EXPECT_EQ(s_level(top->first_child), (std::vector<std::string>{"New Group", "New Waypoint", "New Route"}));
  // A motor, navigation enabled, track recording on, a Rovelo being recorded.
  g_navGroup.vectroBefore = true;
  g_navGroup.navEnabled = true;
  g_navGroup.roveloRecording = true;
  s_setBool(FCID("IPNE"), true);
  s_setBool(FCID("CTRE"), true);
  top = T_NAV_GROUP_pOptionsMenuTree();
  std::vector<std::string> full = base;
  full.push_back("BackTrack");
  full.push_back("Stop Recording Rovelo");
  EXPECT_EQ(s_level(top), full);
  EXPECT_EQ(s_level(top->first_child).size(), 3u) << "no New Rovelo while one is recorded";
  const GROUP_MGR_MENU_ITEM* multi = s_find(top, "Select Multiple and . . .");
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(s_level(multi->first_child).back(), "Export to Vectro");
  // Not recording, motor not active: "New Rovelo" after "New Route"; no BackTrack without CTRE.
  g_navGroup.roveloRecording = false;
  s_setBool(FCID("CTRE"), false);
  top = T_NAV_GROUP_pOptionsMenuTree();
  EXPECT_EQ(s_level(top), base);
  EXPECT_EQ(s_level(top->first_child).back(), "New Rovelo");
  s_setBool(FCID("IPNO"), true);
  EXPECT_EQ(s_level(T_NAV_GROUP_pOptionsMenuTree()->first_child).back(), "New Route") << "motor active";
  // Japanese: none of the motor entries, whatever the motor reports.
  s_setBool(FCID("IPNO"), false);
  // IPNE is still TRUE here. With CTRE and the recording on, English showed "BackTrack" and "Stop
  // Recording Rovelo" above, so their absence below comes from the language alone.
  s_setBool(FCID("CTRE"), true);
  g_navGroup.roveloRecording = true;
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_JAPANESE, 2);
  U_WSTRING_vUpdateCurrentLanguage();
  top = T_NAV_GROUP_pOptionsMenuTree();
  EXPECT_EQ(s_level(top), base);
  EXPECT_EQ(s_level(top->first_child).size(), 3u);
  EXPECT_EQ(s_level(s_find(top, "Select Multiple and . . .")->first_child).back(), "Set Waypoint Icon");
}

// The motor entries of a waypoint's menu read the protocol item as the navigation task took it.
TEST_F(NavManagerMenus, CircleFollowsTheMotorsProtocolItem) {
  const U16 peer = 0x1000 + 5;  // bank 1
  s_setBool(FCID("IPNE"), true);
  // The order 1, 0, 1 takes "Circle" away and brings it back; 2 and 0xFFFFFFFF show that only the
  // value 1 counts, not just any nonzero one.
  for (const U32 ip30 : {1u, 0u, 1u, 2u, 0xFFFFFFFFu}) {
    T_NAV_VECTRO_vSetVersion3(ip30);
    std::vector<std::string> tail = {"Cursor To", "Go To", "Keepfix"};
    if (ip30 == 1) tail.push_back("Circle");
    tail.insert(tail.end(), {"Target", "Grid"});
    EXPECT_EQ(s_level(T_NAV_GROUP_pItemMenuTree(peer)), tail) << ip30;
  }
  // The fixture's own lines do not reset this value, so the test does it for those that follow.
  T_NAV_VECTRO_vSetVersion3(0);
}

TEST_F(NavManagerMenus, WaypointAndRoveloChainsRelinkInEveryOrder) {
  const U16 own = 10;
  const U16 peer = 0x1000 + 5;  // bank 1
  const U16 rovelo = 0x4C00;
  struct Case {
    bool ipne, v3;
    std::vector<std::string> tail;
  };
  // "Circle" needs both flags: the third case has v3 without ipne and shows neither "Keepfix" nor
  // "Circle". The longest tail returns in the fourth case after shorter ones, so an entry that was
  // unlinked must be linked in again at its old place.
  const std::vector<Case> cases = {
      {true, true, {"Cursor To", "Go To", "Keepfix", "Circle", "Target", "Grid"}},
      {true, false, {"Cursor To", "Go To", "Keepfix", "Target", "Grid"}},
      {false, true, {"Cursor To", "Go To", "Target", "Grid"}},
      {true, true, {"Cursor To", "Go To", "Keepfix", "Circle", "Target", "Grid"}},
      {false, false, {"Cursor To", "Go To", "Target", "Grid"}},
      {true, false, {"Cursor To", "Go To", "Keepfix", "Target", "Grid"}},
  };
  for (const Case& c : cases) {
    s_setBool(FCID("IPNE"), c.ipne);
    T_NAV_VECTRO_vSetVersion3(c.v3 ? 1 : 0);
    std::vector<std::string> ownMenu = {"Edit", "Delete", "Duplicate", "Save As", "Move"};
    ownMenu.insert(ownMenu.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(s_level(T_NAV_GROUP_pItemMenuTree(own)), ownMenu) << c.ipne << c.v3;
    // Asked for right after the own waypoint's menu, which ends in the same tail. The first entry
    // must now have no predecessor, though in the own menu "Move" stood before it.
    const GROUP_MGR_MENU_ITEM* peerFirst = T_NAV_GROUP_pItemMenuTree(peer);
    EXPECT_EQ(s_level(peerFirst), c.tail);
    // Walking back from the end reaches the first entry: the last links agree.
    const GROUP_MGR_MENU_ITEM* p = peerFirst;
    while (p->next != nullptr) p = p->next;
    // Counts the end entry itself, so a tail of six takes five steps back and gives 6. A last link
    // still leading to "Move" would end the walk at another entry and raise the count.
    size_t back = 1;
    while (p->last != nullptr) p = p->last, back++;
    EXPECT_EQ(p, peerFirst);
    EXPECT_EQ(back, c.tail.size());
  }
  T_NAV_VECTRO_vSetVersion3(0);
  g_navGroup.navEnabled = false;
  EXPECT_EQ(s_level(T_NAV_GROUP_pItemMenuTree(rovelo)),
            (std::vector<std::string>{"Edit", "Delete", "Duplicate", "Move", "Info"}));
  g_navGroup.navEnabled = true;
  EXPECT_EQ(s_level(T_NAV_GROUP_pItemMenuTree(rovelo)),
            (std::vector<std::string>{"Edit", "Navigate to Start", "Navigate to End", "Delete", "Duplicate", "Move",
                                      "Info"}));
  EXPECT_EQ(s_level(T_NAV_GROUP_pItemMenuTree(0xC000 + 3)),
            (std::vector<std::string>{"Open", "Add/Remove", "Edit", "Delete", "Move"}));
  EXPECT_EQ(s_level(T_NAV_GROUP_pItemMenuTree(0x8800)),
            (std::vector<std::string>{"Open", "Travel", "Add/Remove", "Edit", "Delete", "Duplicate", "Save As", "Move",
                                      "Info"}));
  // An id without an item gives no menu at all, not an empty one.
  EXPECT_EQ(T_NAV_GROUP_pItemMenuTree(0xFFFF), nullptr);
}

TEST_F(NavManagerMenus, RightOnAGroupOpensItsMenuAndOpenEntersIt) {
  // Root holds group A (holding a waypoint) and a waypoint.
  NAV_vWaypointFromBytes(navgen::Waypoint(NAV_KIND_SAVED, 0, 0, 5, 1, 1, "W").data(), &T_NAV_TWR_pBank0()[40]);
  // The group takes two records: this body in slot 201, which lists waypoint 40, and the head in
  // slot 200, which points to it by 0xC000 + 201 = 0xC0C9. The reader gets a pointer without a
  // length, so each buffer must hold a whole record: 2 + 13 * 2 = 28 bytes here, 8 + 4 * 2 + 12 =
  // 28 for the head.
  navgen::Bytes body = {17, 0};
  navgen::Put16(body, 0xFFFF);
  navgen::Put16(body, 40);
  for (int i = 0; i < 11; i++) navgen::Put16(body, 0xFFFF);
  NAV_vWaypointFromBytes(body.data(), &T_NAV_TWR_pBank0()[201]);
  navgen::Bytes head = {16, 0, 0, 0, 7, 0, 0, 0};
  navgen::Put16(head, root);
  navgen::Put16(head, 0);
  navgen::Put16(head, 0xC000 + 201);
  navgen::Put16(head, 0);
  navgen::PutName(head, "A", 12);
  NAV_vWaypointFromBytes(head.data(), &T_NAV_TWR_pBank0()[200]);
  const U16 a = 0xC000 + 200;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, a));
  T_NAV_GROUP_vSetup();
  ASSERT_GT(g.u16ShowItemsCount, 0);
  // RIGHT acts on the highlighted row, so the steps below hold only if that row is A.
  ASSERT_EQ(g.u16ShowItemIDs[g.u16HighlightIndex], a);
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(s_highlighted(), "Open");
  // Up and down wrap.
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_NORTH), "good");
  EXPECT_EQ(s_highlighted(), "Move");
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(s_highlighted(), "Open");
  // The menu consumes this key too and stays open on "Open", which the next RIGHT then runs.
  EXPECT_EQ(s_press(KEY_BIT_EXIT + 0x100), "bad") << "another key";
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(s_highlighted(), "(closed)");
  EXPECT_EQ(g.u16CurrentGroupID, a);
  EXPECT_EQ(g.u16ListCount, 1);
  // LEFT on the list goes back; a waypoint's "Delete" submenu opens and LEFT returns to it.
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_WEST), "good");
  EXPECT_EQ(g.u16CurrentGroupID, root);
}

TEST_F(NavManagerMenus, SubmenusLoneEntriesAndExit) {
  NAV_vWaypointFromBytes(navgen::Waypoint(NAV_KIND_SAVED, 0, 0, 5, 1, 1, "W").data(), &T_NAV_TWR_pBank0()[40]);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, 40));
  T_NAV_GROUP_vSetup();
  ASSERT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(s_highlighted(), "Edit");
  s_press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(s_highlighted(), "Delete");
  // RIGHT on an entry with children expands it and moves the highlight to the first child, where a
  // leaf would run its action.
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(s_highlighted(), "Selected");
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_WEST), "good");
  EXPECT_EQ(s_highlighted(), "Delete");
  EXPECT_EQ(s_press(KEY_BIT_EXIT), "good");
  EXPECT_EQ(s_highlighted(), "(closed)");
  EXPECT_EQ(g.pPopupWindow, nullptr);
  EXPECT_EQ(g.InputState, STATE_ITEM_LIST) << "the focus under the menu is unchanged";
  // Reopened: first entry highlighted, the submenu idle again.
  ASSERT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(s_highlighted(), "Edit");
  // A lone entry: up and down give the bad click.
  GROUP_MGR_MENU_ITEM lone = {GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  POPUP_MENU_WINDOW w = {};
  w.pMenu = &lone;
  MSG_KEY_CHANGE up = {};
  up.key = KEY_BIT_CURSOR;
  up.cursor = CURSOR_NORTH;
  g_navGroup.calls.clear();
  EXPECT_TRUE(T_NAV_GROUP_bMenuWindowHandleKeys(&w, &up));
  EXPECT_TRUE(g_navGroup.has("sema 101"));
  lone.status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  EXPECT_FALSE(T_NAV_GROUP_bMenuWindowHandleKeys(&w, &up)) << "no highlighted entry: not consumed";
}

TEST_F(NavManagerMenus, TheOptionsMenuOpensFromTheLowerBar) {
  T_NAV_GROUP_vSetup();
  g.InputState = STATE_OPTIONS_MENU;
  // A point unlike the expected anchor: the options menu opens at y 505, not at the list's 300.
  g.PtItemListRightClickMenu = POINT{400, 300};
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  ASSERT_NE(T_NAV_GROUP_pOpenMenu(), nullptr);
  EXPECT_EQ(T_NAV_GROUP_pOpenMenu()->window.ptAnchor.x, 397);
  EXPECT_EQ(T_NAV_GROUP_pOpenMenu()->window.ptAnchor.y, 505);
  EXPECT_EQ(s_highlighted(), "New");
  // A leaf runs its action and closes the menu.
  s_press(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_highlighted(), "New Group");
  s_press(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_highlighted(), "(closed)");
}

// Counters at file scope, because the stored actions are plain function pointers without an
// argument to carry state; the test zeroes them before use.
int s_yes = 0, s_no = 0;
void s_vYes(void) { s_yes++; }
void s_vNo(void) { s_no++; }

TEST_F(NavManagerMenus, TheAnswersRunTheStoredActionOnce) {
  s_yes = s_no = 0;
  g.FuncPtr_NavConf_Yes = s_vYes;
  g.FuncPtr_NavConf_No = s_vNo;
  T_NAV_GROUP_vNavConfYes(0);
  // The second answer finds the pointer already cleared and runs nothing, so s_yes stays 1.
  T_NAV_GROUP_vNavConfYes(0);
  EXPECT_EQ(s_yes, 1) << "cleared after it ran";
  EXPECT_EQ(s_no, 0);
  EXPECT_EQ(g.FuncPtr_NavConf_No, s_vNo) << "the other stays set";
  T_NAV_GROUP_vNavConfNo(0);
  EXPECT_EQ(s_no, 1);
  EXPECT_EQ(g.FuncPtr_NavConf_No, nullptr);
}

TEST_F(NavManagerMenus, AMenuIsPlacedOnTheScreen) {
  S32 left = 0, top = 0;
  T_NAV_GROUP_vPlaceMenu(POINT{100, 300}, 15, 208, &left, &top);
  // The menu is 15 * 39 + 2 = 587 pixels high and y counts up. Hung from 300 it would reach down
  // to -286, so its top is raised to 587.
  EXPECT_EQ(top - (15 * 39 + 2) + 1, 1) << "15 entries at y 300 end at y 1";
  EXPECT_EQ(left, 101);
  T_NAV_GROUP_vPlaceMenu(POINT{900, 500}, 3, 208, &left, &top);
  // Three entries need 119 pixels and end at y 382, so the top stays at the anchor. Only left
  // changes, from 901 to 1023 - 207 = 816.
  EXPECT_EQ(top, 500);
  EXPECT_EQ(left + 208 - 1, 1023) << "shifted left to end at the screen edge";
  T_NAV_GROUP_vPlaceMenu(POINT{815, 500}, 3, 208, &left, &top);
  EXPECT_EQ(left, 816) << "ending at 1023 needs no shift";
}

TEST_F(NavManagerMenus, AMenuAndItsExpandedSubmenuAreDrawn) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  BITMAP bitmap = {};
  std::vector<U32> store(1024 * 600 / 2 + 1);
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  // Menu positions count y from the bottom, bitmap rows from the top, so y 505 is read from row
  // 94.
  auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&bitmap, x, 599 - y); };
  auto col = [](U32 n) { return NAV_GROUP_DOUBLES_colEntry(n); };
  GROUP_MGR_MENU_ITEM* top = T_NAV_GROUP_pOptionsMenuTree();  // five entries, no motor
  EXPECT_FALSE(T_NAV_GROUP_bMenuDraw(&bitmap, nullptr, POINT{400, 505}, 0)) << "an empty menu";
  top->status = GROUP_MGR_MENU_ITEM_STATE_EXPANDED;
  top->first_child->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
  ASSERT_TRUE(T_NAV_GROUP_bMenuDraw(&bitmap, top, POINT{400, 505}, 0));
  const S32 fill = T_NAV_GROUP_s32MenuFillWidth(top);
  EXPECT_GE(fill, 208);
  const S32 left = 401;
  EXPECT_EQ(at(left, 400), col(32)) << "the frame";
  EXPECT_EQ(at(left + 1, 480), col(241)) << "the expanded entry's outline";
  // Entries are 39 pixels high: 78 below the top ends the second entry, 195 the fifth and last.
  EXPECT_EQ(at(left + 20, 505 - 78), col(236)) << "the separator under an idle entry";
  EXPECT_EQ(at(left + 2, 505 - 195), col(239)) << "under the last entry";
  EXPECT_EQ(at(left + 200, 505 - 60), col(237)) << "the fill";
  // The submenu starts past the fill, the two frame columns and one more pixel: with a fill of 208
  // that is 401 + 208 + 3 = 612.
  const S32 subLeft = left + fill + 2 + 1;
  EXPECT_EQ(at(subLeft + 1, 490), col(241)) << "the submenu beside it, its first entry highlighted";
  // The nodes outlast the call that returned them, as top is still used after this one. The two
  // statuses set by hand are put back to idle so that they do not reach a later menu.
  T_NAV_GROUP_pOptionsMenuTree();
  top->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  top->first_child->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
}

}  // namespace
