// The data manager's route editing: the New Route, Edit Route and Save as Route forms, the
// stand-alone Edit Route window, picking a route's waypoints, reordering with its backup and
// discard, removing one waypoint, and the copy of a route across the sharing boundary.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_edit.h"
#include "nav/manager/t_nav_group_groups.h"
#include "nav/manager/t_nav_group_keys.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/tree/t_nav_group_route.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_route.h"
#include "support/nav_group_doubles.h"
#include "support/nav_task_doubles.h"

namespace {

// The language is stored first and the text layer refreshed after it, so the refresh runs with the
// new value already in the database.
void s_language(U32 lang) {
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), lang, 2);
  U_WSTRING_vUpdateCurrentLanguage();
}

// Fixture for tests that call the manager's actions directly or send them key messages, then check
// the shared state in g_NavGroup, the stored routes and the calls recorded in g_navGroup. The two
// globals differ only in the case of one letter: the first is the manager's state, the second the
// doubles' record.
class NavRouteEdit : public ::testing::Test {
 protected:
  // Order matters here. The alarm mailbox is in the database before the alarms are reset, and the
  // recorded alarms and calls are dropped last, so that a test starts without those made by the
  // set-up itself.
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    T_NAV_GROUP_vResetEditState();
    s_language(LANGUAGE_ENGLISH);
    H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);  // the navigation alarms' mailbox
    T_NAV_ALARM_vReset();
    // New Route needs a position: with "ILAT" deleted it is refused with the GPS fix alarm, as
    // NewRouteRefusals shows.
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2000, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), 1000, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1700000000, 2);
    T_NAV_GROUP_vSetup();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    NAV_TASK_DOUBLES_Alarms();
    g_navGroup.calls.clear();
  }
  // The navigated route and the language outlive a test. Left in place, the route's waypoints
  // could make a later test's edit be refused as in use, and Japanese would change the form's name
  // field.
  void TearDown() override {
    *T_NAV_vGetCurrentRoute() = ROUTE{};
    s_language(LANGUAGE_ENGLISH);
  }
  // A saved waypoint linked in the root; its link.
  static U16 wp(const char* name, bool notShared = false) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.bWpNotShared = notShared ? 1 : 0;
    w.u32DateTime = 5;
    // The second coordinate comes from the length of the name: "W1" and "W2" both get 202, "A" and
    // "B" both 201. Tests must therefore tell waypoints apart by link or name, not by position.
    w.pt = {100, static_cast<S32>(200 + std::strlen(name))};
    std::strncpy(w.sName, name, sizeof w.sName);
    // A waypoint's slot number serves directly as its link, with no marker bits as a route's link
    // has.
    const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), slot);
    return slot;
  }
  // A stored route of the points, linked in the root; its link.
  U16 route(const char* name, std::vector<U16> pts, bool notShared = false, U32 date = 1600000000) {
    ROUTE r = {};
    r.nCount = static_cast<U32>(pts.size());
    r.bRtNotShared = notShared ? 1 : 0;
    r.u32DateTime = date;
    std::strncpy(r.sName, name, sizeof r.sName);
    for (size_t i = 0; i < pts.size(); i++) r.anWaypoint[i] = pts[i];
    const U16 slot = T_NAV_u16RouteAdd(&r);
    EXPECT_LT(slot, NAV_MAX_ROUTES);
    // A route link is the slot with 0x8800 set, so slot 7 becomes 0x8807. Masking with 0x7FF gives
    // the slot back: 0x8807 & 0x7FF is 7.
    const U16 link = static_cast<U16>(0x8800 | slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, link));
    return link;
  }
  // Returns a copy of the stored points, so a result taken before an edit does not change with it.
  // A missing route and a route without points both give an empty vector; use
  // T_NAV_GROUP_bItemExists to tell them apart.
  static std::vector<U16> points(U16 link) {
    const ROUTE* r = T_NAV_pGetRoute(link & 0x7FF);
    if (r == nullptr) return {};
    return std::vector<U16>(r->anWaypoint, r->anWaypoint + r->nCount);
  }
  // Sends one key press and returns the click it caused. The record is cleared first, so the click
  // belongs to this key alone, and calls recorded earlier are lost: check them before pressing.
  std::string press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
    g_navGroup.calls.clear();
    MSG_KEY_CHANGE m = {};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = dir;
    T_NAV_GROUP_bHandleKeys(&m);
    return click();
  }
  // Reads the click from the recorded semaphore calls. The bad click is looked for first, so it
  // wins if both were recorded since the last clear.
  static std::string click() {
    if (g_navGroup.has("sema 101")) return "bad";
    if (g_navGroup.has("sema 100")) return "good";
    return "none";
  }
  std::string cursor(CURSOR_POSITION d) { return press(KEY_BIT_CURSOR, d); }
  // Highlights link in the shown listing.
  void highlight(U16 link) {
    // The shown directory is entered again with link as the item to highlight, so link must be
    // listed there. A failed assertion leaves only this helper, not the calling test, and the
    // focus is then not moved to the list.
    T_NAV_GROUP_bEnterDirectory(g_NavGroup.u16CurrentGroupID, link);
    ASSERT_LT(g_NavGroup.u16HighlightIndex, g_NavGroup.u16ShowItemsCount);
    ASSERT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], link);
    g_NavGroup.InputState = STATE_ITEM_LIST;
  }
  // Writes the name straight into the form's buffer instead of typing it, so the dirty flag has to
  // be set by hand. The 20 bytes are 19 characters and a terminator; this suits the 8-bit
  // languages only, since the 16-bit form uses two bytes a character.
  static void setName(const char* name) {
    POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
    ASSERT_NE(w, nullptr);
    char* buf = w->pEditFields[0].value_string;
    std::memset(buf, 0, 20);
    std::memcpy(buf, name, std::strlen(name));
    w->bDirty = TRUE;
  }
  // Matches any part of an alarm's text. Tests call NAV_TASK_DOUBLES_Alarms() and ignore its
  // result before an action, to drop the alarms raised until then.
  static bool alarmed(const std::string& text) {
    for (const std::string& a : NAV_TASK_DOUBLES_Alarms())
      if (a.find(text) != std::string::npos) return true;
    return false;
  }
  // Whether the group lists link (the shown directory and highlight are kept).
  static bool listed(U16 group, U16 link) {
    // The group has to be entered to get its list, which replaces the shown directory, so
    // directory, parent and highlight are saved first.
    const U16 dir = g_NavGroup.u16CurrentGroupID, parent = g_NavGroup.u16ParentGroupID;
    // The highlight is kept as a link, because entering a directory takes a link and not an index.
    // An index past the shown items, as in an empty listing, is saved as no item.
    const U16 hl = g_NavGroup.u16HighlightIndex < g_NavGroup.u16ShowItemsCount
                       ? g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex]
                       : NAV_GROUP_NO_ITEM;
    T_NAV_GROUP_bEnterGroup(group, NAV_GROUP_NO_ITEM);
    bool found = false;
    for (U32 i = 0; i < g_NavGroup.u16ListCount; i++) found = found || g_NavGroup.u16ListIDs[i] == link;
    // The parent is written back by hand, since T_NAV_GROUP_bEnterDirectory is given only the
    // directory and the item to highlight.
    g_NavGroup.u16ParentGroupID = parent;
    T_NAV_GROUP_bEnterDirectory(dir, hl);
    return found;
  }
  U16 root = 0xFFFF;
};

// Follows a new route from the form through picking to Save. The form alone stores nothing under a
// slot yet; saving it creates the route, and each RIGHT on a waypoint then changes the stored
// route at once.
TEST_F(NavRouteEdit, NewRouteOffersTheFirstFreeSlotsNameAndPlansItsWaypoints) {
  const U16 w1 = wp("W1"), w2 = wp("W2");
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vNewRoute(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "New Route");
  EXPECT_EQ(w->window.nWidth, 420);
  EXPECT_EQ(w->window.nHeight, 241);
  // No slot belongs to the form yet, hence 0xFFFF; a form opened for slot 7 carries the link
  // 0x8807 here.
  EXPECT_EQ(w->u32Index, 0xFFFFu);
  EXPECT_EQ(w->pEditFields[0].type, EDIT_TYPE_CHAR);
  EXPECT_EQ(w->pEditFields[0].string_len, 19);
  EXPECT_STREQ(w->pEditFields[0].value_string, "RT001");
  EXPECT_STREQ(w->pEditFields[1].name[0], "Visibility");
  // This field holds a number in its first byte, not text, so it is compared as a byte.
  EXPECT_EQ(static_cast<U8>(w->pEditFields[1].value_string[0]), 1);
  EXPECT_STREQ(w->pEditFields[2].name[0], "Plan Route");
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // date after it open.
  EXPECT_EQ(std::string(w->window.ppStrFooter[0]).rfind("Created: ", 0), 0u);
  // "Plan Route": stored, linked in the shown group, picking begins.
  T_NAV_GROUP_vEditWindowSaveAndExit();
  ASSERT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_EDIT_ROUTE);
  const U16 id = g_NavGroup.u16CurrentEditGroupID;
  ASSERT_TRUE(NAV_bIsRouteLink(id));
  // The new route's link is held here while picking lasts; it marks the route that a discard would
  // delete rather than restore.
  EXPECT_EQ(T_NAV_GROUP_u16RouteBackupForDelete(), id);
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Select items and save");
  EXPECT_STREQ(g_NavGroup.strLowSelectionBarText, "Save RT001");
  EXPECT_TRUE(listed(root, id));
  // RIGHT on two waypoints of the root adds them with the note; the second twice is refused.
  NAV_TASK_DOUBLES_Alarms();
  highlight(w1);
  EXPECT_EQ(cursor(CURSOR_EAST), "good");
  highlight(w2);
  EXPECT_EQ(cursor(CURSOR_EAST), "good");
  EXPECT_STREQ(g_NavGroup.pPopupAlarmWindow->pStrMessage, "Waypoint W2 added to route RT001");
  EXPECT_EQ(cursor(CURSOR_EAST), "bad");
  EXPECT_STREQ(g_NavGroup.pPopupAlarmWindow->pStrMessage,
               "Waypoint W2 was the last added, please select a different waypoint");
  // The refused third press changed the message but not the route, which still has two points.
  EXPECT_EQ(points(id), (std::vector<U16>{w1, w2}));
  // "Save" on the lower bar ends it; nothing left to discard.
  g_NavGroup.InputState = STATE_OPTIONS_MENU;
  // With the focus on the lower bar, RIGHT runs Save instead of adding the highlighted item.
  EXPECT_EQ(cursor(CURSOR_EAST), "good");
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(T_NAV_GROUP_u16RouteBackupForDelete(), NAV_GROUP_NO_ITEM);
  EXPECT_EQ(points(id), (std::vector<U16>{w1, w2}));
}

TEST_F(NavRouteEdit, NewRouteRefusals) {
  // In a route's directory nothing opens and there is no click.
  const U16 r = route("R", {wp("W1")});
  T_NAV_GROUP_bEnterRoute(r, NAV_GROUP_NO_ITEM);
  g_navGroup.calls.clear();
  T_NAV_GROUP_vNewRoute(0);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  // Inside a route's directory the request is ignored silently, unlike the two refusals below,
  // which give the bad click and an alarm.
  EXPECT_EQ(click(), "none");
  // No fix.
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  T_NAV_GROUP_vNewRoute(0);
  EXPECT_EQ(click(), "bad");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_TRUE(alarmed("GPS Fix required for this operation"));
  // The latitude is put back so that the next refusal can come only from the full store and not
  // from the missing fix.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2000, 2);
  // Every shared route slot in use (the store adds until its half is full).
  for (U32 i = 1; i < NAV_MAX_ROUTES; i++) {
    ROUTE full = {};
    full.nCount = 1;
    full.u32DateTime = 7;
    full.anWaypoint[0] = 1;
    std::snprintf(full.sName, sizeof full.sName, "R%u", static_cast<unsigned>(i));
    // 0xFFFF means the store took no more, which normally ends the loop before its limit. The
    // assertion below then confirms that no shared slot is left, however the loop ended.
    if (T_NAV_u16RouteAdd(&full) == 0xFFFF) break;
  }
  ASSERT_EQ(T_NAV_u16FindAvailableRoute(FALSE), 0xFFFF);
  g_navGroup.calls.clear();
  NAV_TASK_DOUBLES_Alarms();
  T_NAV_GROUP_vNewRoute(0);
  EXPECT_EQ(click(), "bad");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_TRUE(alarmed("No more routes can be saved. Out of route memory."));
}

TEST_F(NavRouteEdit, TheNameInTheSixteenBitLanguages) {
  s_language(LANGUAGE_JAPANESE);
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vNewRoute(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pEditFields[0].type, EDIT_TYPE_CHAR_U);
  // Only four characters fit here, so the offered name loses one zero: "RT01" instead of "RT001".
  EXPECT_EQ(w->pEditFields[0].string_len, 4);
  EXPECT_STREQ(w->pEditFields[0].candidate_mask, "UUUU");
  // Two bytes a character, high byte first, with a two-byte terminator: 4 * 2 + 2 = 10 bytes. The
  // first byte is zero, so a string comparison would stop at once; memcmp is needed.
  const char expect[] = {0, 'R', 0, 'T', 0, '0', 0, '1', 0, 0};
  EXPECT_EQ(std::memcmp(w->pEditFields[0].value_string, expect, sizeof expect), 0);
}

TEST_F(NavRouteEdit, TrailingBlanksAreDroppedAndANameOfBlanksIsNotStored) {
  const U16 r = route("Old", {wp("W1")});
  // The order of the cases matters. The first stores "Bay" from "Bay  "; the second types blanks
  // only and must find that "Bay" still stored, although the form closes normally.
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {{"Bay  ", "Bay"}, {"   ", "Bay"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    highlight(r);
    T_NAV_GROUP_vEditRoute(0);
    setName(c.typed);
    T_NAV_GROUP_vEditWindowSaveAndExit();
    EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
    EXPECT_EQ(std::string(T_NAV_pGetRoute(r & 0x7FF)->sName), c.stored);
  }
}

TEST_F(NavRouteEdit, EditRouteIsRefusedWhileItSharesAWaypointWithTheNavigatedRoute) {
  const U16 w1 = wp("W1"), w2 = wp("W2"), w3 = wp("W3");
  const U16 r = route("R", {w1, w2});
  // The navigated route is W3, W2 and the edited one W1, W2. They are different routes with just
  // W2 in common, and that one waypoint is enough for the refusal.
  ROUTE* cur = T_NAV_vGetCurrentRoute();
  cur->nCount = 2;
  cur->anWaypoint[0] = w3;
  cur->anWaypoint[1] = w2;
  using Action = void (*)(U32);
  for (Action a : {Action{T_NAV_GROUP_vEditRoute}, Action{T_NAV_GROUP_vAddRemoveRoute}}) {
    highlight(r);
    g_navGroup.calls.clear();
    NAV_TASK_DOUBLES_Alarms();
    a(0);
    EXPECT_EQ(click(), "bad");
    EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
    EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
    EXPECT_TRUE(alarmed("The selected data is in use and cannot be edited"));
  }
  // Reordering works on the route whose directory is shown, so the route is entered here instead
  // of highlighted in the root.
  T_NAV_GROUP_bEnterRoute(r, NAV_GROUP_NO_ITEM);
  g_navGroup.calls.clear();
  T_NAV_GROUP_vRouteEditReorder(0);
  EXPECT_EQ(click(), "bad");
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
}

TEST_F(NavRouteEdit, ASharingChangeStoresAConvertedCopyInPlaceOfTheOldLink) {
  const U16 w1 = wp("W1"), w2 = wp("W2", true);
  // The three entries cover the three cases of the conversion: a shared waypoint, an entry that
  // refers to none, and one that is already not shared.
  const U16 r = route("R", {w1, 0x3FFF, w2});  // a slot without a waypoint between them
  highlight(r);
  T_NAV_GROUP_vEditRoute(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  // The flag is changed in the form's own route data, as the visibility field would do; the stored
  // route is untouched until the save.
  static_cast<ROUTE*>(w->pData)->bRtNotShared = 1;
  T_NAV_GROUP_vEditWindowSaveAndExit();
  const U16 now = g_NavGroup.u16CurrentEditGroupID;
  ASSERT_TRUE(NAV_bIsRouteLink(now));
  ASSERT_NE(now, r);
  EXPECT_FALSE(listed(root, r)) << "the old link is gone";
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(now)) << "linked (in the root's not-shared chain)";
  const ROUTE* copy = T_NAV_pGetRoute(now & 0x7FF);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->bRtNotShared, 1u);
  // Three entries become two, so the last waypoint moves from index 2 to index 1.
  ASSERT_EQ(copy->nCount, 2u) << "the empty slot dropped, the rest packed";
  EXPECT_NE(copy->anWaypoint[0], w1) << "a shared point converted";
  // A waypoint link is its slot, so it can index the bank directly. The converted point is a
  // separate waypoint with the same name and the not-shared flag set; the route no longer refers
  // to W1's own slot.
  EXPECT_EQ(T_NAV_TWR_pBank0()[copy->anWaypoint[0]].bWpNotShared, 1);
  EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[copy->anWaypoint[0]].sName), "W1");
  EXPECT_EQ(copy->anWaypoint[1], w2) << "a point of the same sharing kept";
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16CurrentEditGroupID, now);
}

// The date 1234567 and the hide flag differ from what a plain new route of this fixture would
// have, so finding them in the copy shows that they came from the source.
TEST_F(NavRouteEdit, SaveAsNeedsANewNameAndCopiesPointsFlagsAndDate) {
  const U16 w1 = wp("W1"), w2 = wp("W2");
  const U16 r = route("Bay", {w1, w2}, false, 1234567);
  {
    ROUTE* src = T_NAV_pGetRoute(r & 0x7FF);
    src->bHide = 1;
  }
  highlight(r);
  T_NAV_GROUP_vSaveAsRoute(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Save as Route");
  EXPECT_EQ(w->window.nHeight, 148);
  EXPECT_STREQ(w->pEditFields[0].value_string, "Bay");
  EXPECT_STREQ(w->pEditFields[1].name[0], "Save");
  EXPECT_EQ(w->window.ppStrFooter, nullptr);
  NAV_TASK_DOUBLES_Alarms();
  g_navGroup.calls.clear();
  // Saved with the name unchanged, the form must refuse and stay open, so that the same window can
  // take the new name below.
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_EQ(click(), "bad");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), w) << "the form stays";
  EXPECT_TRUE(alarmed("You must specify a new name"));
  setName("Bay 2");
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  // After Save as, this holds the link of the copy and not that of the source.
  const U16 copy = T_NAV_GROUP_u16RouteBackupForEdit();
  ASSERT_TRUE(NAV_bIsRouteLink(copy));
  ASSERT_NE(copy, r);
  const ROUTE* c = T_NAV_pGetRoute(copy & 0x7FF);
  EXPECT_EQ(std::string(c->sName), "Bay 2");
  EXPECT_EQ(points(copy), (std::vector<U16>{w1, w2}));
  EXPECT_EQ(c->bHide, 1u);
  EXPECT_EQ(c->bRtNotShared, 0u);
  EXPECT_EQ(c->u32DateTime, 1234567u);
  EXPECT_TRUE(listed(root, copy));
  EXPECT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], copy);
}

TEST_F(NavRouteEdit, TheStandAloneWindowOnAnEmptySlot) {
  // SetUp has already started the manager. It is shut down so that the window has to register its
  // own keys and layer, which are checked next.
  T_NAV_GROUP_vShutdown();
  g_navGroup.calls.clear();
  EXPECT_TRUE(T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(7));
  EXPECT_TRUE(g_navGroup.has("keys 65519 2 0 0 3 6"));
  EXPECT_TRUE(g_navGroup.has("keys 16 2 1 1 1 6"));
  EXPECT_TRUE(g_navGroup.has("layer 286 -1 on"));
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_WAYPOINTSETTINGS);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Edit Route");
  // Slot 7 holds no route, yet the form opens with its link, 0x8800 | 7, an empty name and no
  // creation date below.
  EXPECT_EQ(w->u32Index, 0x8807u);
  EXPECT_STREQ(w->pEditFields[0].value_string, "");
  EXPECT_EQ(w->window.ppStrFooter, nullptr);
  g_navGroup.calls.clear();
  press(KEY_BIT_EXIT);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_TRUE(g_navGroup.has("unkeys 65534"));
  EXPECT_TRUE(g_navGroup.has("unlayer 286"));
  EXPECT_EQ(g_NavGroup.InputState, STATE_SLEEP);
  EXPECT_FALSE(T_NAV_GROUP_bItemExists(0x8807)) << "nothing stored";
}

// Also fixes the clicks at the two ends, which differ: UP on the first point gives the good click,
// DOWN on the last the bad one, and neither changes the order.
TEST_F(NavRouteEdit, ReorderStepsAndTheirEnds) {
  const U16 a = wp("A"), b = wp("B"), c = wp("C");
  // A one-point route: the good click only.
  const U16 one = route("One", {a});
  T_NAV_GROUP_bEnterRoute(one, NAV_GROUP_NO_ITEM);
  g_navGroup.calls.clear();
  T_NAV_GROUP_vRouteEditReorder(0);
  // With a single point there is nothing to swap, so the mode stays at browsing.
  EXPECT_EQ(click(), "good");
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  // Three points: UP on the first and DOWN on the last change nothing; a swap then a discard
  // restores the order.
  const U16 r = route("R", {a, b, c});
  T_NAV_GROUP_bEnterRoute(r, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vRouteEditReorder(0);
  ASSERT_EQ(g_NavGroup.GroupMgrMode, MODE_REORDER_WAYPOINT_IN_ROUTE);
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Up/Down to move waypoint, right arrow to place");
  g_NavGroup.InputState = STATE_ITEM_LIST;
  g_NavGroup.u16HighlightIndex = 0;
  EXPECT_EQ(cursor(CURSOR_NORTH), "good");
  EXPECT_EQ(points(r), (std::vector<U16>{a, b, c}));
  EXPECT_EQ(g_NavGroup.InputState, STATE_ITEM_LIST) << "the focus stays in the list";
  g_NavGroup.u16HighlightIndex = 2;
  EXPECT_EQ(cursor(CURSOR_SOUTH), "bad");
  EXPECT_EQ(points(r), (std::vector<U16>{a, b, c}));
  g_NavGroup.u16HighlightIndex = 0;
  // DOWN swaps entries 0 and 1, so A, B, C becomes B, A, C, and the highlight moves from 0 to 1 to
  // stay on A. A second DOWN would thus carry the same waypoint on.
  EXPECT_EQ(cursor(CURSOR_SOUTH), "good");
  EXPECT_EQ(points(r), (std::vector<U16>{b, a, c}));
  EXPECT_EQ(g_NavGroup.u16HighlightIndex, 1) << "the highlight follows the waypoint";
  EXPECT_EQ(g_NavGroup.u16ShowItemIDs[1], a);
  EXPECT_STREQ(g_NavGroup.strHighSelectionBarText, "Reverse");
  // RIGHT places it: back to picking with the edit texts.
  EXPECT_EQ(cursor(CURSOR_EAST), "good");
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_EDIT_ROUTE);
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Edit Route: R, then select Save");
  EXPECT_STREQ(g_NavGroup.strLowSelectionBarText, "Save R");
  // EXIT to the bar, EXIT asks, Yes discards.
  press(KEY_BIT_EXIT);
  press(KEY_BIT_EXIT);
  ASSERT_TRUE(g_navGroup.has("ask Exit and Discard?"));
  ASSERT_NE(g_navGroup.askYes, nullptr);
  // askYes is the callback the double kept from the question; calling it stands for the user's
  // Yes.
  g_navGroup.askYes();
  // Placing the waypoint did not make the swap final: until Save, a discard goes back to the order
  // from before the reordering.
  EXPECT_EQ(points(r), (std::vector<U16>{a, b, c}));
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  // The shown list must be rebuilt as well as the stored route, or it would still show B first.
  EXPECT_EQ(std::vector<U16>(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + 3), (std::vector<U16>{a, b, c}));
}

TEST_F(NavRouteEdit, RemovingAWaypointPresentTwiceRemovesTheFirst) {
  const U16 a = wp("A"), b = wp("B");
  const U16 r = route("R", {a, b, a, b});
  T_NAV_GROUP_bEnterRoute(r, NAV_GROUP_NO_ITEM);
  g_NavGroup.u16HighlightIndex = 2;  // the second A
  T_NAV_GROUP_vRouteEditDelete(0);
  // The result tells which A went: removing the highlighted one at index 2 would have left A, B,
  // B, while B, A, B means index 0 was removed.
  EXPECT_EQ(points(r), (std::vector<U16>{b, a, b}));
  EXPECT_EQ(g_NavGroup.u16ListCount, 3);
}

TEST_F(NavRouteEdit, PickingInTheEditedRouteOpensItsMenuAndDiscardDeletesANewRoute) {
  const U16 a = wp("A"), b = wp("B");
  const U16 r = route("R", {a});
  highlight(r);
  // Picking on an existing route: the points at this moment, just A, are what a discard brings
  // back later.
  T_NAV_GROUP_vAddRemoveRoute(0);
  ASSERT_EQ(g_NavGroup.GroupMgrMode, MODE_EDIT_ROUTE);
  highlight(b);
  EXPECT_EQ(cursor(CURSOR_EAST), "good");
  EXPECT_EQ(points(r), (std::vector<U16>{a, b}));
  // Inside the edited route RIGHT opens "Reorder", "Delete".
  highlight(r);
  EXPECT_EQ(cursor(CURSOR_EAST), "good") << "a route is entered";
  ASSERT_EQ(g_NavGroup.u16CurrentGroupID, r);
  EXPECT_EQ(cursor(CURSOR_EAST), "good");
  POPUP_MENU_WINDOW* m = T_NAV_GROUP_pOpenMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(T_NAV_GROUP_pMenuText(m->pMenu), "Reorder");
  EXPECT_STREQ(T_NAV_GROUP_pMenuText(m->pMenu->next), "Delete");
  // The menu opens on "Reorder", so one DOWN reaches "Delete".
  cursor(CURSOR_SOUTH);
  EXPECT_EQ(cursor(CURSOR_EAST), "good") << "Delete runs as the menu closes";
  EXPECT_EQ(points(r), (std::vector<U16>{b}));
  // Discard: the route as it was when picking began.
  g_NavGroup.InputState = STATE_OPTIONS_MENU;
  // From the lower bar a single EXIT brings up the question; from the list it takes two, the first
  // only moving the focus to the bar.
  press(KEY_BIT_EXIT);
  g_navGroup.askYes();
  // Both changes are undone together, the added B and the deleted A.
  EXPECT_EQ(points(r), (std::vector<U16>{a}));
  // A new route planned and discarded is deleted and unlinked.
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  // The root is entered first because New Route opens nothing while a route's directory is shown.
  T_NAV_GROUP_vNewRoute(0);
  T_NAV_GROUP_vEditWindowSaveAndExit();
  const U16 created = g_NavGroup.u16CurrentEditGroupID;
  ASSERT_TRUE(NAV_bIsRouteLink(created));
  ASSERT_TRUE(T_NAV_GROUP_bItemExists(created));
  g_NavGroup.InputState = STATE_OPTIONS_MENU;
  press(KEY_BIT_EXIT);
  g_navGroup.askYes();
  // A route created by this same edit has no earlier state to return to, so the discard removes
  // both the stored route and its link in the root.
  EXPECT_FALSE(T_NAV_GROUP_bItemExists(created));
  EXPECT_FALSE(listed(root, created));
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
}

}  // namespace
