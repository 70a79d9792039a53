// The data manager's search: the forms and their criteria, the walk over the group tree (each
// group once, results with their parents, the 3,150-result stop), each kind of match, the
// result menu's jump and delete, and leaving the search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_edit.h"
#include "nav/manager/t_nav_group_keys.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/tree/t_nav_group_search.h"
#include "nav/manager/tree/t_nav_group_sort.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_route.h"
#include "support/nav_group_doubles.h"
#include "support/nav_task_doubles.h"
#include "ui/info/t_info_format.h"

namespace {

// DAY1 is 14 November 2023, 22:13:20 UTC, and DAY2 is the same time three days later. The date
// test relies on DAY2 reading as "11/17/23", so a change here has to be carried into that test.
constexpr U32 DAY1 = 1700000000, DAY2 = 1700000000 + 3 * 86400;

// The setting is stored before the text layer is told of it, because setRow and the forms go by
// the language in force. Reversed, the refresh would still find the old value.
void s_language(U32 lang) {
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), lang, 2);
  U_WSTRING_vUpdateCurrentLanguage();
}

// Each test builds a small tree with wp, group, route and track, which return the very ids that
// the result list holds. It then searches, either directly through T_NAV_GROUP_vRunSearch or
// through a form filled by setRow, and reads the outcome from g_NavGroup. That state is global, so
// SetUp rebuilds it and TearDown takes back what would leak into the next test.
class NavSearch : public ::testing::Test {
 protected:
  // The store is made fresh before the root is read and the manager set up on it. The alarms and
  // recorded calls are emptied last, so that a test sees only what it caused itself.
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    T_NAV_GROUP_vResetEditState();
    s_language(LANGUAGE_ENGLISH);
    H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
    T_NAV_ALARM_vReset();
    // Settings another test may have left would change units, date order or the default icon. They
    // are removed first, and the ones a test depends on are written afterwards.
    for (FOURCHARID id : {FCID("ILAT"), FCID("ILON"), FCID("SUDS"), FCID("SIDF"), FCID("SWDI")})
      H_DATABASE_vDeleteEntry(id);
    H_DATABASE_bUpdateValueU32(FCID("SIDF"), 0, 2);  // dates month first
    H_DATABASE_bUpdateValueU32(FCID("SITF"), 0, 2);
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_vSetup();
    NAV_TASK_DOUBLES_Alarms();
    g_navGroup.calls.clear();
  }
  // A waypoint left in the current route would count as in use and could not be deleted in a later
  // test. The language goes back too, since the date test ends some passes in a two-byte one.
  void TearDown() override {
    *T_NAV_vGetCurrentRoute() = ROUTE{};
    s_language(LANGUAGE_ENGLISH);
  }
  // Adds the waypoint and links it into group `in`. The slot number serves unchanged as the item
  // id, unlike routes and tracks, whose ids carry marker bits. The record starts zeroed, so a name
  // shorter than the field is terminated.
  U16 wp(const char* name, U16 in, U8 icon = 0, POINT pt = {1000, 0}, U32 date = DAY1) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u8Icon = icon;
    w.u32DateTime = date;
    w.pt = pt;
    std::strncpy(w.sName, name, sizeof w.sName);
    const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, slot));
    return slot;
  }
  // Membership is written on both sides: the header names the parent, and the link puts the group
  // into the parent's list. 0xFFFF as first body says that the new group holds nothing yet.
  U16 group(U16 parent, const char* name) {
    GROUP_HEADER h = {};
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = 0xFFFF;
    h.u32DateTime = DAY1;
    std::strcpy(h.sName, name);
    const U16 grp = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, grp));
    return grp;
  }
  U16 route(const char* name, std::vector<U16> pts, U16 in) {
    ROUTE r = {};
    r.nCount = static_cast<U32>(pts.size());
    r.u32DateTime = DAY1;
    std::strncpy(r.sName, name, sizeof r.sName);
    for (size_t i = 0; i < pts.size(); i++) r.anWaypoint[i] = pts[i];
    // A route's id is its slot with 0x8800 set, so slot 3 becomes 0x8803. The plain slot number
    // would be taken for a waypoint.
    const U16 id = static_cast<U16>(0x8800 | T_NAV_u16RouteAdd(&r));
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, id));
    return id;
  }
  U16 track(const char* name, U16 in) {
    auto t = std::make_unique<TRACK>();
    std::memset(t.get(), 0, sizeof(TRACK));
    t->sHeader.u16Count = 2;
    const U16 slot = T_NAV_nAddTrack(t.get(), DAY1, name, FALSE);
    // The unit id is ORed in without a shift, so it has to come already at its place in the id,
    // between the 0x8000 mark and the slot.
    const U16 id = static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, id));
    return id;
  }
  // Copies the list, since the next search overwrites it. The order is kept, and the tests that
  // compare whole vectors check the order of the walk as well as its content.
  static std::vector<U16> results() {
    return std::vector<U16>(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + g_NavGroup.u16ListCount);
  }
  static std::vector<U16> byName(const char* term) {
    SEARCHBYMODE c = {};
    // The last two bytes stay zero, which ends the term both in one-byte and in two-byte text.
    std::strncpy(c.sName, term, sizeof c.sName - 2);
    T_NAV_GROUP_vRunSearch(&c, SEARCHBY_NAME);
    return results();
  }
  static std::vector<U16> byCategory(U8 category) {
    SEARCHBYMODE c = {};
    c.u8IconCategory = category;
    T_NAV_GROUP_vRunSearch(&c, SEARCHBY_ICON_CATEGORY);
    return results();
  }
  static bool has(const std::vector<U16>& v, U16 id) { return std::find(v.begin(), v.end(), id) != v.end(); }
  // Bad is looked for first, so a refusal is not hidden by a good click recorded beside it. The
  // calls are not cleared here; a test clears them before the step it wants to judge.
  static std::string click() {
    if (g_navGroup.has("sema 101")) return "bad";
    if (g_navGroup.has("sema 100")) return "good";
    return "none";
  }
  // Writes a form row as the user's typing would leave it. In a two-byte language each character
  // takes a zero byte and then its ASCII code, so "1" is stored as 00 31. Only 24 bytes are
  // cleared, which leaves room for 12 such characters. The form must be open; a failed ASSERT
  // leaves this helper only, not the test.
  static void setRow(int row, const char* ascii) {
    POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
    ASSERT_NE(w, nullptr);
    char* buf = w->pEditFields[row].value_string;
    const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
    std::memset(buf, 0, 24);
    for (size_t i = 0; ascii[i] != 0; i++) {
      if (wide) {
        buf[2 * i + 1] = ascii[i];
      } else {
        buf[i] = ascii[i];
      }
    }
    // The text went in past the form's own keys, so the form is marked as edited by hand.
    w->bDirty = TRUE;
  }
  U16 root = 0xFFFF;
};

// "Dock" has to be found in "Old dock 2", "DOCKS" and "Dockside", so neither case nor position in
// the name counts. The route's point "Pier" is walked too but does not match.
TEST_F(NavSearch, NamesMatchWithoutCaseAndAnEmptyTermListsEverything) {
  const U16 g = group(root, "Bay");
  const U16 a = wp("Old dock 2", root), b = wp("DOCKS", g), c = wp("Pier", g);
  const U16 r = route("Dockside", {c}, g), t = track("Trip", root);
  EXPECT_EQ(byName("Dock"), (std::vector<U16>{b, r, a})) << "depth first: the group's contents at once";
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_SEARCH);
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Search Results");
  EXPECT_STREQ(g_NavGroup.strLowSelectionBarText, "Done");
  // Membership is checked instead of the exact list, because c is reached twice, in the group and
  // in the route.
  const std::vector<U16> all = byName("");
  for (U16 id : {g, a, b, c, r, t}) EXPECT_TRUE(has(all, id)) << id;
  EXPECT_TRUE(byName("dockx").empty());
  // The form: trailing blanks of the term dropped.
  T_NAV_GROUP_vSearchByName(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Search By Name");
  EXPECT_EQ(w->window.nHeight, 148);
  EXPECT_EQ(w->pEditFields[0].string_len, 11);
  // With its two blanks kept, the term would match nothing, as the stored name ends at "Pier".
  setRow(0, "pier  ");
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_EQ(results(), (std::vector<U16>{c, c})) << "in the group, and in the route";
}

// The result list has parallel arrays for parent and grandparent, and one index must address the
// same result in each. The waypoint stands at index 1 under the group and at index 3 under the
// route, and only the parents tell the two apart.
TEST_F(NavSearch, AWaypointInAGroupAndInItsRouteIsListedWithBothParents) {
  const U16 g = group(root, "G");
  const U16 w = wp("W", g);
  const U16 r = route("R", {w}, g);
  EXPECT_EQ(byName(""), (std::vector<U16>{g, w, r, w}));
  const U16* parent = g_NavGroup.u16CurrentParentID;
  const U16* grand = g_NavGroup.u16CurrentGrandParentID;
  EXPECT_EQ(std::vector<U16>(parent, parent + 4), (std::vector<U16>{root, g, g, r}));
  EXPECT_EQ(std::vector<U16>(grand, grand + 4), (std::vector<U16>{0xFFFF, root, root, g}));
  // "Jump To" the route's copy: the route entered with it highlighted.
  g_NavGroup.u16HighlightIndex = 3;
  T_NAV_GROUP_vSearchResultMoved();
  T_NAV_GROUP_vSearchJumpTo(0);
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16CurrentGroupID, r);
  EXPECT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], w);
  EXPECT_EQ(g_NavGroup.u16SearchResultListCount, 0);
}

TEST_F(NavSearch, DistanceLimitsInEachUnit) {
  // Positions are in metres and a nautical mile is 1852 of them, so 0.3 becomes 555 after the cast
  // drops the fraction.
  auto at = [](double nm) { return POINT{static_cast<S32>(nm * 1852.0), 0}; };
  const U16 w03 = wp("A", root, 0, at(0.3)), w1 = wp("B", root, 0, at(1)), w3 = wp("C", root, 0, at(3)),
            w20 = wp("D", root, 0, at(20));
  group(root, "G");  // groups and routes are not compared
  auto nm = [&](U16 id) { return T_NAV_GROUP_dBoatDistanceNm(T_NAV_TWR_pBank0()[id].pt); };
  // The distances are measured from the boat with the manager's own function first, to be sure the
  // points fall on the intended sides of 2 nm before any search relies on it.
  ASSERT_LT(nm(w1), 2.0);
  ASSERT_GT(nm(w3), 2.0);
  struct Case {
    U32 unit;
    const char *min, *max;
    std::vector<U16> expect;
  } cases[] = {
      {U_NAUT_MILES, "2", "0", {w3, w20}},   // a maximum of 0: at least the minimum
      {U_KM, "1", "10", {w1, w3}},           // 1 to 10 km
      {U_STAT_MILES, "0", "2", {w03, w1}},   // up to 2 statute miles (1.74 nm)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    // The unit is stored before the form opens, since the typed limits are read in it.
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), c.unit, 2);
    T_NAV_GROUP_vSearchByDistance(0);
    POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->window.nHeight, 202);
    EXPECT_STREQ(w->pEditFields[0].value_string, "0       ");
    setRow(0, c.min);
    setRow(1, c.max);
    T_NAV_GROUP_vEditWindowSaveAndExit();
    EXPECT_EQ(results(), c.expect);
  }
}

// Icons 3 and 53 belong to category 2 and icon 8 does not. Category 0 restricts nothing, so
// groups, routes and tracks are listed as well.
TEST_F(NavSearch, IconsAndCategories) {
  const U16 g = group(root, "G");
  const U16 fish = wp("F", g, 3), fish2 = wp("F2", root, 53), camp = wp("C", root, 8);
  const U16 r = route("R", {camp}, root), t = track("T", root);
  const std::vector<U16> all = byCategory(0);
  for (U16 id : {g, fish, fish2, camp, r, t}) EXPECT_TRUE(has(all, id)) << id;
  EXPECT_EQ(byCategory(2), (std::vector<U16>{fish, fish2})) << "Fish";
  SEARCHBYMODE c = {};
  c.u8Icon = 8;
  T_NAV_GROUP_vRunSearch(&c, SEARCHBY_ICON);
  EXPECT_EQ(results(), (std::vector<U16>{camp, camp})) << "in the root and in the route";
  // The category form opens at the default icon's category.
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), 53, 2);
  T_NAV_GROUP_vSearchByIconCategory(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  // The row holds the category as a byte value, not as a digit. Saving without touching the row
  // then searches for the category it opened with.
  EXPECT_EQ(static_cast<U8>(w->pEditFields[0].value_string[0]), 2);
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_EQ(results(), (std::vector<U16>{fish, fish2}));
}

// Both waypoints have the same position and differ only by date, so finding b alone shows that the
// day decided.
TEST_F(NavSearch, DatesInEachWidthAndABadMonthFirstDate) {
  const U16 a = wp("A", root, 0, {10, 0}, DAY1), b = wp("B", root, 0, {10, 0}, DAY2);
  char sTime[64] = {}, sDate[64] = {};
  // The typed text comes from the firmware's own formatter, and the ASSERT pins it to a fixed
  // string, so a changed format fails here and not in the searches below.
  T_INFO_vFormatTimeAscii(DAY2, TRUE, TRUE, sTime, sDate, nullptr, FALSE);
  ASSERT_EQ(std::string(sDate), "11/17/23");
  for (U32 lang : {LANGUAGE_ENGLISH, LANGUAGE_JAPANESE}) {
    SCOPED_TRACE(lang);
    // The language is switched before the form opens because setRow writes one or two bytes per
    // character according to it.
    s_language(lang);
    T_NAV_GROUP_vSearchByDate(0);
    POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->pEditFields[0].name[0], "mm/dd/yy");
    setRow(0, sDate);
    g_navGroup.calls.clear();
    T_NAV_GROUP_vEditWindowSaveAndExit();
    EXPECT_EQ(results(), (std::vector<U16>{b}));
    EXPECT_EQ(click(), "good");
  }
  s_language(LANGUAGE_ENGLISH);
  // 02/30/23 is no date: the bad click, and the text searched as typed (no match).
  T_NAV_GROUP_vSearchByDate(0);
  setRow(0, "02/30/23");
  g_navGroup.calls.clear();
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_TRUE(g_navGroup.has("sema 101"));
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_SEARCH);
  EXPECT_TRUE(results().empty());
  (void)a;
}

// Fills the store until the possible matches far exceed the limit, then checks that the list is
// cut exactly at 3,150 and not one past it.
TEST_F(NavSearch, TheWalkStopsAt3150Results) {
  // 50 waypoints and every shared route slot holding all of them, listed in the root and in a
  // group: far more than 3,150 matches.
  std::vector<U16> pts;
  for (U32 i = 0; i < 50; i++) {
    char name[12];
    std::snprintf(name, sizeof name, "W%u", static_cast<unsigned>(i));
    pts.push_back(wp(name, root));
  }
  const U16 g = group(root, "G");
  U32 routes = 0;
  // A free slot is asked for before each route is made, because a failed add would trip the checks
  // inside route(). The loop thus ends quietly when the store is full.
  for (; routes < NAV_MAX_ROUTES && T_NAV_u16FindAvailableRoute(FALSE) != 0xFFFF; routes++) {
    char name[12];
    std::snprintf(name, sizeof name, "R%u", static_cast<unsigned>(routes));
    const U16 r = route(name, pts, root);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, r));
  }
  // Each route gives 51 results, itself and its 50 points, and is met in two groups, which makes
  // 102. From 31 routes on that is 3,162, enough to reach the stop.
  ASSERT_GT(routes * 51 * 2, 3150u);
  EXPECT_EQ(byName("").size(), 3150u);
  EXPECT_EQ(g_NavGroup.u16SearchResultListCount, 3150);
  // The visible part of the list stays at nine rows however long the list is.
  EXPECT_EQ(g_NavGroup.u16ShowItemsCount, 9);
}

// A holds B and B is made to hold A. Without a record of the groups already walked, A, B and W
// would repeat until the result limit.
TEST_F(NavSearch, GroupsHoldingEachOtherAreWalkedOnce) {
  const U16 a = group(root, "A"), b = group(a, "B");
  const U16 w = wp("W", b);
  // A is also a member of B.
  GROUP_SLOT* pb = T_NAV_pGetGroupSlot(b);
  // The link is written straight into B's stored member list: the header leads to the first body,
  // a copy gets A in its first free place, marked 0xFFFF, and the whole slot is stored back. A's
  // header still names the root as its parent.
  const U16 bodyLink = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(pb)).u16FirstBodyIndex;
  GROUP_BODY body = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(bodyLink)));
  for (U16& item : body.u16Item)
    if (item == 0xFFFF) {
      item = a;
      break;
    }
  GROUP_SLOT slot = {};
  slot.body = body;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(bodyLink, &slot));
  EXPECT_EQ(byName(""), (std::vector<U16>{a, b, w}));
  // With no matches the result limit can never end the walk, so this search returns only because
  // visited groups are skipped.
  EXPECT_TRUE(byName("nothing").empty()) << "a search that matches nothing ends too";
}

// The current route holds b, which makes the store refuse its deletion. The result list drops b
// all the same, while the group keeps its link.
TEST_F(NavSearch, DeletingARefusedResultStillRemovesItFromTheResults) {
  const U16 a = wp("A", root), b = wp("B", root), c = wp("C", root);
  ROUTE* cur = T_NAV_vGetCurrentRoute();
  cur->nCount = 1;
  cur->anWaypoint[0] = b;
  ASSERT_EQ(byName(""), (std::vector<U16>{a, b, c}));
  g_NavGroup.u16HighlightIndex = 1;
  T_NAV_GROUP_vSearchResultMoved();
  T_NAV_GROUP_vSearchDeleteEX(0);
  ASSERT_TRUE(g_navGroup.has("ask Confirm deletion"));
  g_navGroup.calls.clear();
  // Read once to empty it, so that the note found after the answer comes from this deletion.
  NAV_TASK_DOUBLES_Alarms();
  g_navGroup.askYes();
  EXPECT_EQ(click(), "bad");
  bool noted = false;
  for (const std::string& s : NAV_TASK_DOUBLES_Alarms())
    noted = noted || s.find("Waypoint cannot be deleted because it is used in a route") != std::string::npos;
  EXPECT_TRUE(noted);
  EXPECT_EQ(results(), (std::vector<U16>{a, c}));
  EXPECT_EQ(g_NavGroup.u16HighlightIndex, 0);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(b)) << "refused: still linked";
  // A result that is not in use goes.
  g_NavGroup.u16HighlightIndex = 1;
  T_NAV_GROUP_vSearchResultMoved();
  T_NAV_GROUP_vSearchDelete();
  EXPECT_EQ(results(), (std::vector<U16>{a}));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(c));
  // Leaving the search: the root again, in browse mode.
  T_NAV_GROUP_vExitSearch();
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16CurrentGroupID, root);
}

TEST_F(NavSearch, KeysOfTheResultList) {
  const U16 g = group(root, "G");
  const U16 a = wp("A", g), b = wp("B", g);
  ASSERT_EQ(byName(""), (std::vector<U16>{g, a, b}));
  // Sends one key-down and returns the click it caused; the calls are cleared first so that an
  // earlier key's click is not counted.
  auto press = [](U32 key, CURSOR_POSITION dir) {
    g_navGroup.calls.clear();
    MSG_KEY_CHANGE m = {};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = dir;
    T_NAV_GROUP_bHandleKeys(&m);
    return click();
  };
  // DOWN steps the highlighted result; RIGHT opens "Jump To", "Delete".
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(g_NavGroup.u16HighLightSearchResultListIndex, 1);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  POPUP_MENU_WINDOW* m = T_NAV_GROUP_pOpenMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(T_NAV_GROUP_pMenuText(m->pMenu), "Jump To");
  EXPECT_STREQ(T_NAV_GROUP_pMenuText(m->pMenu->next), "Delete");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good") << "Jump To";
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16CurrentGroupID, g);
  EXPECT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], a);
  // Search again; the lower bar's "Done" leaves for the root.
  byName("");
  // Puts the input on the lower bar by hand, so that RIGHT acts on "Done" and not on the
  // highlighted result.
  g_NavGroup.InputState = STATE_OPTIONS_MENU;
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16CurrentGroupID, root);
}

}  // namespace
