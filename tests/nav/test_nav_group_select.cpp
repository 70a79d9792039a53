// The data manager's multi-selection: the toggle (taking an item out of a selected group or
// route, a group replacing its members, deselecting, the limit, a damaged parent chain), the
// starts and their refusals, the key refusals, sharing and locking (the copy across the sharing
// boundary, a full store, the whole tree), showing and hiding.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_select.h"
#include "nav/manager/t_nav_group_visible.h"
#include "nav/manager/tree/t_nav_group_export.h"
#include "nav/store/t_nav_data.h"
#include "support/log_capture.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "support/nav_group_doubles.h"
#include "support/nav_seams_table.h"
#include "support/nav_task_doubles.h"
#include "support/service_fixture.h"

namespace {

using Sel = std::vector<std::tuple<U16, U16, U16>>;  // id, parent, grandparent

// The tests build items with the static helpers, start a multi-selection, and move through it with
// at() and toggle(), or with T_NAV_GROUP_vMultiSelectRight where the key's refusals matter. The
// selection lives in parallel arrays of the global g_NavGroup, read back by selection() and ids().
// Notes, clicks and questions are recorded by the doubles, and the helpers notes() and click()
// empty what they read, so each check covers the steps since the last one.
class NavSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
    T_NAV_ALARM_vReset();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_vSetup();
    NAV_TASK_DOUBLES_Alarms();
    // An empty function takes the place of the pause in sharing. TearDown removes it, so the hook
    // does not outlive the test.
    T_NAV_GROUP_vSetSharePause([] {});
    g_navGroup.calls.clear();
  }
  void TearDown() override { T_NAV_GROUP_vSetSharePause(nullptr); }
  // The position is made from the name: "W1" gives 2 * 100 + 87 = 287, and so does "W2". Names of
  // equal length and first letter share a point, so tell waypoints apart by slot or name and not
  // by position.
  static U16 wp(const char* name, U16 in, bool notShared = false, U8 kind = NAV_KIND_SAVED) {
    WAYPOINT w = {};
    w.u8Status = kind;
    w.bWpNotShared = notShared ? 1 : 0;
    w.u32DateTime = 5;
    w.pt = {1000, static_cast<S32>(std::strlen(name)) * 100 + name[0]};
    std::strncpy(w.sName, name, sizeof w.sName);
    const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, slot));
    return slot;
  }
  // As the sharing flag is copied into the header only, a locked group may be given shared
  // members; the tests choose both flags themselves.
  static U16 group(U16 parent, const char* name, bool notShared = false) {
    GROUP_HEADER h = {};
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.bWpNotShared = notShared ? 1 : 0;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = 0xFFFF;
    h.u32DateTime = 9;
    std::strcpy(h.sName, name);
    const U16 grp = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_NE(grp, 0xFFFF);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, grp));
    return grp;
  }
  static U16 route(const char* name, std::vector<U16> points, U16 in, bool notShared = false) {
    ROUTE r = {};
    r.nCount = static_cast<U32>(points.size());
    r.bRtNotShared = notShared ? 1 : 0;
    r.u32DateTime = 7;
    std::strncpy(r.sName, name, sizeof r.sName);
    for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
    const U16 slot = T_NAV_nAddRoute(&r);
    EXPECT_LT(slot, NAV_MAX_ROUTES);
    // The link is the slot with the route mark set. Tests get the slot back with & 0x7FF before
    // they ask the store for the route.
    const U16 link = static_cast<U16>(NAV_LINK_ROUTE_BASE | slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, link));
    return link;
  }
  static U16 rovelo(U16 in) {
    auto r = std::make_unique<ROVELO>();
    std::memset(r.get(), 0, sizeof(ROVELO));
    // The counter is static and runs on across tests, so no two tracks made in one run get the
    // same date.
    static U32 made = 0;  // each of its own date: a group takes no two equal recorded tracks
    r->tHeader.nCount = 2;
    r->tHeader.u32DateTime = 1700000000 + made++;
    std::strcpy(r->tHeader.sName, "ROV");
    r->aTrackPoints[1] = POINT{40, 50};
    const U16 slot = T_NAV_u16RoveloAdd(r.get());
    EXPECT_LT(slot, NAV_MAX_ROVELOS);
    // Made visible from the start, so that a later hide has something to change. Visibility is set
    // by slot, here and in the tests, where & 0x3F takes the slot out of the link.
    T_NAV_vSetRoveloVisibility(slot, TRUE);
    const U16 link = static_cast<U16>(NAV_LINK_ROVELO_BASE | slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, link));
    return link;
  }
  // Shows directory `dir` with `item` highlighted.
  static void at(U16 dir, U16 item) {
    ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(dir, item));
    // Entering can succeed without the item being in the list, and a selection would then act on
    // no item. The ASSERT ends only this helper, so the test itself runs on after a failure.
    ASSERT_NE(g_NavGroup.u16HighlightIndex, NAV_GROUP_NO_ITEM) << "item " << item << " not listed in " << dir;
  }
  // Calls the selection itself, not the key handler, so it skips the refusals by kind and the
  // counters that the motor export depends on.
  static void toggle(U16 dir, U16 item) {
    at(dir, item);
    T_NAV_GROUP_vSelectItem(0);
  }
  // Joins the three arrays entry by entry. Only the first u16SelectedCount entries count; what
  // lies beyond is left over.
  static Sel selection() {
    Sel out;
    for (U32 i = 0; i < g_NavGroup.u16SelectedCount; i++)
      out.emplace_back(g_NavGroup.u16SelectedIDs[i], g_NavGroup.u16SelectedIDParents[i],
                       g_NavGroup.u16SelectedIDGrandparents[i]);
    return out;
  }
  static std::vector<U16> ids() {
    std::vector<U16> out;
    for (const auto& e : selection()) out.push_back(std::get<0>(e));
    return out;
  }
  // Reads a group's members through the manager's own listing. The list is copied before the
  // earlier directory is entered again, because that overwrites it. The directory comes back but
  // the highlight does not.
  static std::vector<U16> listing(U16 grp) {
    const U16 dir = g_NavGroup.u16CurrentGroupID;
    T_NAV_GROUP_bEnterGroup(grp, NAV_GROUP_NO_ITEM);
    std::vector<U16> out(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + g_NavGroup.u16ListCount);
    T_NAV_GROUP_bEnterDirectory(dir, NAV_GROUP_NO_ITEM);
    return out;
  }
  // Keeps the alarms that begin with "+" and cuts each down to the text after its first space.
  // Reading also empties the record, which is why two checks in one test each see a single note.
  static std::vector<std::string> notes() {
    std::vector<std::string> out;
    for (const std::string& a : NAV_TASK_DOUBLES_Alarms())
      if (a.rfind("+", 0) == 0) out.push_back(a.substr(a.find(' ') + 1));
    return out;
  }
  // The stored waypoint of this name and sharing, or 0xFFFF.
  static U16 stored(const char* name, bool notShared) {
    for (U16 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
      const WAYPOINT& w = T_NAV_TWR_pBank0()[s];
      // The status is tested first because a name alone does not prove that the slot is in use.
      // The sharing flag is part of the match, since locking or sharing leaves an original and a
      // copy of the same name.
      if ((w.u8Status == NAV_KIND_SAVED || w.u8Status == NAV_KIND_MOB) && w.bWpNotShared == (notShared ? 1 : 0) &&
          std::strncmp(w.sName, name, sizeof w.sName) == 0)
        return s;
    }
    return 0xFFFF;
  }
  // Returns the click since the last call and clears the record, so a second call in a row gives
  // "none". Bad wins over good when both were signalled.
  static std::string click() {
    const bool bad = g_navGroup.has("sema 101"), good = g_navGroup.has("sema 100");
    g_navGroup.calls.clear();
    return bad ? "bad" : good ? "good" : "none";
  }
  U16 root = 0xFFFF;
};

// ---------------------------------------------------------------- the toggle
TEST_F(NavSelect, ToggleInsideSelectedGroupSelectsTheOthersAndDropsTheGroup) {
  const U16 a = group(root, "A");
  const U16 w1 = wp("W1", a), w2 = wp("W2", a), sub = group(a, "S");
  const U16 w3 = wp("W3", sub), w4 = wp("W4", sub);
  T_NAV_GROUP_vSelectMultipleAndHide(0);
  toggle(root, a);
  EXPECT_EQ(selection(), (Sel{{a, root, 0xFFFF}}));
  // Two levels down: the sub-group's other waypoint, then A's other items.
  toggle(sub, w3);
  // Taking out W3 breaks up both S and A. S contributes W4, A contributes W1 and W2, and S itself
  // is not selected, because it is no longer whole.
  EXPECT_EQ(selection(), (Sel{{w4, sub, a}, {w1, a, root}, {w2, a, root}}));
  // The same item twice in one directory: deselected.
  toggle(a, w1);
  EXPECT_EQ(ids(), (std::vector<U16>{w4, w2}));
  // Members first, then their group: the group replaces them.
  toggle(sub, w3);
  toggle(a, sub);
  // Before this step W4, W2 and W3 were selected. Selecting S drops W4 and W3 and appends S, while
  // W2 lies outside S and stays.
  EXPECT_EQ(selection(), (Sel{{w2, a, root}, {sub, a, root}}));
}

// A route behaves like a group here, except that its points also need their places recorded, since
// a route is an ordered list and a waypoint id does not say which place is meant.
TEST_F(NavSelect, ToggleInsideSelectedRouteSelectsItsOtherPointsWithTheirPositions) {
  const U16 a = group(root, "A");
  const U16 p0 = wp("P0", a), p1 = wp("P1", a), p2 = wp("P2", a);
  const U16 r = route("R", {p0, p1, p2}, a);
  T_NAV_GROUP_vSelectMultipleAndShow(0);
  toggle(a, r);
  at(a, r);
  // The path depth is set by hand so that entering the route from A makes A its parent. The ASSERT
  // below confirms it, because the expected grandparents depend on it.
  g_NavGroup.u16CurrentGroupPathDepth = 2;
  T_NAV_GROUP_bEnterDirectory(r, p1);
  ASSERT_EQ(g_NavGroup.u16ParentGroupID, a);
  T_NAV_GROUP_vSelectItem(0);
  EXPECT_EQ(selection(), (Sel{{p0, r, a}, {p2, r, a}}));
  // The flags are indexed by place in the route, not by waypoint id: places 0 and 2 are selected
  // and place 1 was taken out.
  EXPECT_TRUE(g_NavGroup.bSelectedWaypointInRoute[0]);
  EXPECT_FALSE(g_NavGroup.bSelectedWaypointInRoute[1]);
  EXPECT_TRUE(g_NavGroup.bSelectedWaypointInRoute[2]);
  // The route selected again from its group drops the points selected inside it.
  toggle(a, r);
  EXPECT_EQ(selection(), (Sel{{r, a, root}}));
}

TEST_F(NavSelect, TheSelectionStopsAtItsSize) {
  const U16 a = group(root, "A");
  const U16 w = wp("W", a), v = wp("V", a);
  T_NAV_GROUP_vSelectMultipleAndExport(0);
  // The count is faked to one below the limit instead of selecting thousands of items. Every id is
  // set to 0xFFFF, so no leftover entry can match W or V and be deselected. W takes the last place
  // and V finds none.
  g_NavGroup.u16SelectedCount = NAV_GROUP_LIST_MAX - 1;
  for (U32 i = 0; i < NAV_GROUP_LIST_MAX; i++) g_NavGroup.u16SelectedIDs[i] = g_NavGroup.u16SelectedIDParents[i] = 0xFFFF;
  toggle(a, w);
  EXPECT_EQ(g_NavGroup.u16SelectedCount, NAV_GROUP_LIST_MAX);
  toggle(a, v);
  EXPECT_EQ(g_NavGroup.u16SelectedCount, NAV_GROUP_LIST_MAX) << "no entry past the end";
  EXPECT_EQ(g_NavGroup.u16SelectedIDs[NAV_GROUP_LIST_MAX - 1], w);
}

// The walk upwards normally ends at the root. With A and B as each other's parent it never gets
// there, so it needs an end of its own.
TEST_F(NavSelect, AParentCycleEndsTheWalkAndTheContainerIsNotReached) {
  const U16 a = group(root, "A"), b = group(a, "B");
  const U16 w = wp("W", b);
  const U16 elsewhere = group(root, "E");
  // Damage: A and B name each other as parent.
  GROUP_HEADER h = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(a)));
  h.u16ParentIndex = b;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bModifyGroup(a, &h));
  T_NAV_GROUP_vSelectMultipleAndHide(0);
  // The unrelated group is put into the selection by hand, so the walk has something to look for
  // that it can never meet on the way from B to A and back.
  g_NavGroup.u16SelectedCount = 1;
  g_NavGroup.u16SelectedIDs[0] = elsewhere;
  g_NavGroup.u16SelectedIDParents[0] = root;
  g_NavGroup.u16SelectedIDGrandparents[0] = 0xFFFF;
  const U16 v = wp("V", b);
  toggle(b, w);  // returns: the walk up from B cycles without reaching E
  EXPECT_EQ(selection(), (Sel{{elsewhere, root, 0xFFFF}, {w, b, a}}));
  EXPECT_FALSE(T_NAV_GROUP_bCountsAsSelected(v)) << "the counted-as-selected walk ends too";
}

// ---------------------------------------------------------------- starts and refusals
TEST_F(NavSelect, StartsSetTheBarsAndShareOrLockRefuseTheOtherSharing) {
  const U16 locked = group(root, "L", true), shared = group(root, "S");
  T_NAV_GROUP_vSelectMultipleAndHide(0);
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g_NavGroup.GroupMultiSelectMode, GROUP_MULTI_SELECT_HIDE);
  EXPECT_STREQ(g_NavGroup.strLowSelectionBarText, "Done");
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Select items to Hide");
  T_NAV_GROUP_vSelectMultipleAndExport(0);
  EXPECT_STREQ(g_NavGroup.strLowSelectionBarText, "Export Selected");
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Select items to Export");

  // Back to browsing first, so that the unchanged mode after the refusal can be told from the
  // export mode set just before.
  T_NAV_GROUP_vSwitchToBrowseMode();
  T_NAV_GROUP_bEnterGroup(locked, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vSelectMultipleAndShare(0);
  EXPECT_EQ(notes(), std::vector<std::string>{"Cannot be shared"});
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE) << "left as it was";
  T_NAV_GROUP_vSelectMultipleAndLock(0);
  EXPECT_EQ(g_NavGroup.GroupMultiSelectMode, GROUP_MULTI_SELECT_LOCK);
  T_NAV_GROUP_vSwitchToBrowseMode();
  T_NAV_GROUP_bEnterGroup(shared, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vSelectMultipleAndLock(0);
  EXPECT_EQ(notes(), std::vector<std::string>{"Cannot be locked"});
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vSelectMultipleAndShare(0);
  EXPECT_EQ(g_NavGroup.GroupMultiSelectMode, GROUP_MULTI_SELECT_SHARE) << "the root allows both";
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Select items to Share");

  // A stale count is planted to show that the start sets the motor counters to zero. Left
  // standing, it would use up room for waypoints that are not selected.
  g_NavGroup.nWaypointsSelected = 3;
  T_NAV_GROUP_vSelectMultipleAndExportToVectro(0);
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Select upto 16 Rovelos and 16 waypoints to store on Vectro.");
  EXPECT_STREQ(g_NavGroup.strLowSelectionBarText, "Export Selected to Vectro");
  EXPECT_EQ(g_NavGroup.nWaypointsSelected, 0);
  EXPECT_EQ(g_NavGroup.nRovelosSelected, 0);
}

// Goes through the key handler, because the refusals are made there and not in the selection call.
// What is refused depends on the task: man overboard may be deleted but not moved.
TEST_F(NavSelect, TheKeysRefuseWhatTheKindCannotTake) {
  const U16 a = group(root, "A");
  const U16 mob = wp("MOB", a, false, NAV_KIND_MOB), rov = rovelo(a);
  WAYPOINT peer = {};
  peer.u8Status = NAV_KIND_SAVED;
  std::strcpy(peer.sName, "PEER");
  ASSERT_GE(T_NAV_TWR_nAddNetworkWaypoint(4, &peer, 1), 0);
  // The id combines the two numbers passed to the call above: (1 << 12) | 4 = 0x1004. Waypoints of
  // another unit are listed in the root and cannot be shared from here.
  const U16 peerId = 0x1004;
  g_navGroup.vectroBefore = true;  // recorded tracks listed

  T_NAV_GROUP_vSelectMultipleAndMove(0);
  at(a, mob);
  T_NAV_GROUP_vMultiSelectRight(mob);
  EXPECT_EQ(click(), "bad") << "man overboard in a move";
  T_NAV_GROUP_vSelectMultipleAndDelete(0);
  at(a, mob);
  T_NAV_GROUP_vMultiSelectRight(mob);
  EXPECT_EQ(click(), "good") << "man overboard may be deleted";
  EXPECT_EQ(ids(), std::vector<U16>{mob});

  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vSelectMultipleAndShare(0);
  at(a, rov);
  T_NAV_GROUP_vMultiSelectRight(rov);
  EXPECT_EQ(click(), "bad") << "a recorded track in a share";
  at(root, peerId);
  T_NAV_GROUP_vMultiSelectRight(peerId);
  EXPECT_EQ(click(), "bad") << "a peer's waypoint";

  // The motor: 16 waypoints, the 17th refused, a deselect makes room again.
  std::vector<U16> many;
  for (int i = 0; i < 17; i++) many.push_back(wp(("M" + std::to_string(i)).c_str(), a));
  T_NAV_GROUP_vSelectMultipleAndExportToVectro(0);
  // Sixteen waypoints fill the motor's allowance. The next key is refused, and taking one out
  // brings the count to 15, so the same waypoint is then accepted.
  for (int i = 0; i < 16; i++) {
    at(a, many[i]);
    T_NAV_GROUP_vMultiSelectRight(many[i]);
  }
  EXPECT_EQ(g_NavGroup.nWaypointsSelected, 16);
  g_navGroup.calls.clear();
  at(a, many[16]);
  T_NAV_GROUP_vMultiSelectRight(many[16]);
  EXPECT_EQ(click(), "bad");
  at(a, many[0]);
  T_NAV_GROUP_vMultiSelectRight(many[0]);
  EXPECT_EQ(g_NavGroup.nWaypointsSelected, 15);
  at(a, many[16]);
  T_NAV_GROUP_vMultiSelectRight(many[16]);
  // The record covers both the deselecting and the selecting key. As bad wins in click(), "good"
  // means that neither was refused.
  EXPECT_EQ(click(), "good");
  at(a, rov);
  T_NAV_GROUP_vMultiSelectRight(rov);
  // Recorded tracks have a counter of their own, so one is still accepted with the waypoint
  // allowance used up.
  EXPECT_EQ(g_NavGroup.nRovelosSelected, 1);
}

// ---------------------------------------------------------------- sharing
TEST_F(NavSelect, LockingAWaypointOfTwoSharedGroupsLeavesTheSharedOneInTheOther) {
  const U16 other = group(root, "O");
  const U16 w2 = wp("W2", root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(other, w2));
  EXPECT_EQ(T_NAV_GROUP_s32HandleShareLockSelectedItem(w2, other, FALSE), 1) << "already shared: nothing";
  EXPECT_EQ(listing(other), std::vector<U16>{w2});
  ASSERT_EQ(T_NAV_GROUP_s32HandleShareLockSelectedItem(w2, root, TRUE), 1);
  const std::vector<U16> rootItems = listing(root);
  EXPECT_EQ(std::count(rootItems.begin(), rootItems.end(), w2), 0) << "the shared one unlinked here";
  const std::vector<U16> otherItems = listing(other);
  EXPECT_EQ(std::count(otherItems.begin(), otherItems.end(), w2), 1) << "and kept in the other group";
  // The original keeps its flag; only the copy is marked not shared.
  EXPECT_EQ(T_NAV_TWR_pBank0()[w2].bWpNotShared, 0);
  const U16 copy = stored("W2", true);
  ASSERT_NE(copy, 0xFFFF) << "a not-shared copy";
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(copy)) << "linked in its place";
}

// A not-shared route must not point to shared waypoints, so its points are converted along with it
// and must keep their order.
TEST_F(NavSelect, ARouteLockedGetsLockedPointsAndTheOldRouteGoes) {
  const U16 a = group(root, "A");
  const U16 p0 = wp("P0", a), p1 = wp("P1", a);
  const U16 r = route("R", {p0, p1}, root);
  ASSERT_EQ(T_NAV_GROUP_s32HandleShareLockSelectedItem(r, root, TRUE), 1);
  const std::vector<U16> items = listing(root);
  EXPECT_EQ(std::count(items.begin(), items.end(), r), 0);
  U16 locked = 0xFFFF;
  // The new route gets a slot of its own that the call does not report, so it is searched for by
  // its flag. Slots with no points are free and are skipped.
  for (U16 k = 0; k < NAV_MAX_ROUTES; k++)
    if (T_NAV_pGetRoute(k)->nCount > 0 && T_NAV_pGetRoute(k)->bRtNotShared) locked = static_cast<U16>(NAV_LINK_ROUTE_BASE | k);
  ASSERT_NE(locked, 0xFFFF);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(locked));
  const ROUTE* route = T_NAV_pGetRoute(locked & 0x7FF);
  EXPECT_EQ(route->bRtNotShared, 1u);
  ASSERT_EQ(route->nCount, 2u);
  for (U32 k = 0; k < 2; k++) {
    EXPECT_EQ(T_NAV_TWR_pBank0()[route->anWaypoint[k]].bWpNotShared, 1);
    EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[route->anWaypoint[k]].sName), k == 0 ? "P0" : "P1");
  }
  // A count of zero marks a free slot. The old route had its only link in the root, and nothing
  // refers to it after the conversion.
  EXPECT_EQ(T_NAV_pGetRoute(r & 0x7FF)->nCount, 0u) << "the old route deleted";
}

TEST_F(NavSelect, AFullStoreStopsAtTheFailingItemWithTheNote) {
  const U16 a = group(root, "A");
  const U16 first = wp("FIRST", a), second = wp("SECOND", a);
  // Fill every free slot of the bank.
  WAYPOINT fill = {};
  fill.u8Status = NAV_KIND_SAVED;
  // The bound only keeps the loop finite; it ends when the store reports that no slot is left. The
  // fillers have no name and belong to no group, which is how the next loop finds one.
  for (int i = 0; i < 4000; i++) {
    fill.pt = {i, i};
    if (T_NAV_u16WaypointAdd(&fill, TRUE, FALSE) == NAV_NO_INDEX) break;
  }
  // One slot made free again: the first conversion takes it, the second finds none.
  WAYPOINT* pFill = nullptr;
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS && pFill == nullptr; s++)
    if (T_NAV_TWR_pBank0()[s].u8Status == NAV_KIND_SAVED && T_NAV_TWR_pBank0()[s].sName[0] == 0) {
      ASSERT_TRUE(T_NAV_bDeleteWaypoint(s, TRUE));
      pFill = &T_NAV_TWR_pBank0()[s];
    }
  // The lock is started from the root, since A is a shared group and would refuse it. The mode
  // then stays on while toggle() enters A.
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vSelectMultipleAndLock(0);
  toggle(a, first);
  toggle(a, second);
  // The items are converted in the order they were selected. The work stops at the failing one,
  // with what was done before it kept, and the mode and selection end as after a success.
  T_NAV_GROUP_vNoShareSelectedItems();
  EXPECT_EQ(notes(), std::vector<std::string>{"Out of waypoint/route memory."});
  const std::vector<U16> items = listing(a);
  EXPECT_EQ(std::count(items.begin(), items.end(), first), 0) << "the first converted";
  EXPECT_EQ(std::count(items.begin(), items.end(), second), 1) << "the failing one kept";
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16SelectedCount, 0);
  // The toggles left A on show, so the return to the root is part of how the conversion ends.
  EXPECT_EQ(g_NavGroup.u16CurrentGroupID, root);
}

// Sharing the whole tree copies groups with their contents, while hiding sets a flag on the root's
// own items and does not go into them. Man overboard is passed over by both.
TEST_F(NavSelect, WholeTreeShareSkipsManOverboardAndHideTouchesOnlyTheRootsItems) {
  const U16 a = group(root, "A", true);
  const U16 inner = wp("IN", a, true);
  const U16 mob = wp("MOB", root, true, NAV_KIND_MOB);
  const U16 plain = wp("PL", root, true);
  T_NAV_GROUP_vSelectAllAndShare(0);
  EXPECT_TRUE(g_navGroup.has("sema 101")) << "the man-overboard waypoint's bad click";
  EXPECT_EQ(T_NAV_TWR_pBank0()[mob].bWpNotShared, 1) << "skipped";
  EXPECT_NE(stored("PL", false), 0xFFFF) << "a shared copy of the plain one";
  (void)plain;
  const std::vector<U16> items = listing(root);
  U16 sharedGroup = 0xFFFF;
  for (U16 id : items)
    if (NAV_bIsGroupLink(id) && id != a) sharedGroup = id;
  ASSERT_NE(sharedGroup, 0xFFFF);
  EXPECT_EQ(NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(sharedGroup))).bWpNotShared, 0);
  const std::vector<U16> inside = listing(sharedGroup);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(T_NAV_TWR_pBank0()[inside[0]].bWpNotShared, 0) << "the contents follow the deep copy";
  (void)inner;

  const U16 b = group(root, "B");
  const U16 deep = wp("DEEP", b);
  T_NAV_GROUP_vSelectAllAndHide(0);
  EXPECT_EQ(NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(b))).bHide, 1);
  EXPECT_EQ(T_NAV_TWR_pBank0()[deep].bHide, 0) << "contents keep their own flags";
  EXPECT_EQ(T_NAV_TWR_pBank0()[mob].bHide, 0) << "man overboard skipped";
}

// ---------------------------------------------------------------- show and hide
// Whether the navigation task's waypoint timer rescans the visible groups: a stale mark on a
// free slot is cleared only by a rescan, which the timer runs when one was asked for.
bool s_bRescanAsked(void) {
  U16 free = 0;
  while (free < NAV_WAYPOINT_SLOTS && T_NAV_TWR_pBank0()[free].u8Status != NAV_KIND_FREE) free++;
  EXPECT_LT(free, NAV_WAYPOINT_SLOTS);
  T_NAV_GROUP_vSetWaypointVisible(free);
  T_NAV_vHandleSemaphore(SEMA_TIMER_WAYPOINT_TIMER);
  // True when the mark is gone. Running the timer uses up a pending request, so a second call
  // right after the first returns false unless something asked again.
  return T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(free) == FALSE;
}

TEST_F(NavSelect, ShowAndHideEachKindAndStartTheRescan) {
  const U16 a = group(root, "A");
  const U16 w = wp("W", a), r = route("R", {w}, a), rov = rovelo(a);
  // Kept to show that hiding changes the flag and leaves the name as it was.
  const WAYPOINT before = T_NAV_TWR_pBank0()[w];
  s_bRescanAsked();  // whatever was asked before
  // The call before this one used up any request left from the setup. This one proves that none is
  // pending, so the next true result can only come from the hide.
  ASSERT_FALSE(s_bRescanAsked());
  T_NAV_GROUP_vHideOneItem(w);
  EXPECT_EQ(T_NAV_TWR_pBank0()[w].bHide, 1);
  EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[w].sName), std::string(before.sName));
  EXPECT_TRUE(s_bRescanAsked());
  T_NAV_GROUP_vHideOneItem(a);
  EXPECT_EQ(NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(a))).bHide, 1);
  T_NAV_GROUP_vHideOneItem(r);
  EXPECT_EQ(T_NAV_pGetRoute(r & 0x7FF)->bHide, 1u);
  T_NAV_GROUP_vHideOneItem(rov);
  EXPECT_FALSE(T_NAV_bGetRoveloVisibility(rov & 0x3F));

  g_navGroup.vectroBefore = true;
  T_NAV_GROUP_vSelectMultipleAndShow(0);
  toggle(root, a);
  // A is dropped from the selection by this, leaving the route and the recorded track. Done
  // therefore shows those two, while W and the header of A stay hidden.
  toggle(a, w);  // inside the selected group: every other item of A selected instead
  g_navGroup.calls.clear();
  s_bRescanAsked();  // the hides above asked for one
  ASSERT_FALSE(s_bRescanAsked());
  T_NAV_GROUP_vMultiSelectDone();
  EXPECT_EQ(T_NAV_TWR_pBank0()[w].bHide, 1) << "taken out of the selection";
  EXPECT_EQ(T_NAV_pGetRoute(r & 0x7FF)->bHide, 0u);
  EXPECT_TRUE(T_NAV_bGetRoveloVisibility(rov & 0x3F));
  EXPECT_EQ(NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(a))).bHide, 1);
  EXPECT_TRUE(s_bRescanAsked());
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.GroupMultiSelectMode, GROUP_MULTI_SELECT_INVALID);
  EXPECT_EQ(g_NavGroup.u16SelectedCount, 0);
}

// ---------------------------------------------------------------- exports
TEST_F(NavSelect, CardExportNoKeepsSelectingYesHandsTheIdsOnce) {
  const U16 a = group(root, "A");
  const U16 w1 = wp("W1", a), w2 = wp("W2", a), w3 = wp("W3", a);
  const U16 r = route("R", {w1, w2}, a);
  T_NAV_GROUP_vSelectMultipleAndExport(0);
  for (U16 id : {w1, w2, w3, r}) toggle(a, id);
  T_NAV_GROUP_vMultiSelectDone();
  ASSERT_TRUE(g_navGroup.has(
      "ask Save tracks, waypoints and routes to MMC/SD, overwriting ALL tracks, waypoints and routes on the MMC/SD card."));
  g_navGroup.askNo();
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g_NavGroup.GroupMultiSelectMode, GROUP_MULTI_SELECT_EXPORT);
  // W1 and W2 stay beside the route although they are also its points. They were selected as
  // members of A, and a route drops only points selected inside it.
  EXPECT_EQ(ids(), (std::vector<U16>{w1, w2, w3, r})) << "the selection kept";
  at(a, w3);
  T_NAV_GROUP_vMultiSelectRight(w3);  // selecting goes on: w3 out again
  T_NAV_GROUP_vMultiSelectDone();
  g_navGroup.askYes();
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16SelectedCount, 0);
  auto list = std::make_unique<SELECT_EXPORT_DATA>();
  T_NAV_GROUP_vExportSelectedDataItems(list.get());
  ASSERT_EQ(list->SelectedExportCount, 3);
  // The ids were handed over before the selection was cleared, so they can be fetched in browse
  // mode. The fetch empties the store, and the second one gets a count of zero.
  EXPECT_EQ(std::vector<U16>(list->SelectedExportIDs, list->SelectedExportIDs + 3), (std::vector<U16>{w1, w2, r}));
  T_NAV_GROUP_vExportSelectedDataItems(list.get());
  EXPECT_EQ(list->SelectedExportCount, 0) << "fetched once";
}

// The SD card task may take the request the moment it is posted, before the answering task runs
// again: here a thread stands for it and fetches the selection at once, while the answer waits at
// its key click for the fetch (a deadline: an answer that posted under the manager's lock would
// keep the fetch out). The fetch holds the whole selection.
TEST_F(NavSelect, CardExportFetchedTheMomentTheRequestIsPostedHoldsTheSelection) {
  const U16 a = group(root, "A");
  const U16 w1 = wp("W1", a), w2 = wp("W2", a);
  const U16 r = route("R", {w1, w2}, a);
  T_NAV_GROUP_vSelectMultipleAndExport(0);
  for (U16 id : {w1, w2, r}) toggle(a, id);
  T_NAV_GROUP_vMultiSelectDone();
  while (void* p = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(p);
  // Names the mailbox that the thread below reads, so that the request arrives there. Mail from
  // earlier tests was thrown away just before, because every message is counted.
  H_DATABASE_bUpdateValueU32(FCID("TMMC"), M_MMC, 2);

  auto fetched = std::make_unique<SELECT_EXPORT_DATA>();
  std::memset(fetched.get(), 0, sizeof *fetched);
  std::atomic<bool> done{false}, stop{false};
  std::atomic<int> commands{0};
  std::thread card([&] {
    while (!stop.load()) {
      // Waits for a short time only, so that the loop comes round and sees the stop flag even when
      // no mail arrives.
      void* p = L_MBOX_ReceiveWaitTicks(M_MMC, 20);
      if (p == nullptr) continue;
      if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_EXPORT_SELECTED_NAV_DATA) {
        T_NAV_GROUP_vExportSelectedDataItems(fetched.get());
        done.store(true);
      }
      // Every message counts, whatever its command, so a final count of one also shows that the
      // answer posted nothing else.
      commands.fetch_add(1);
      H_MEMORY_vDumpMail(p);
    }
  });
  // The key click waits for the card task's fetch, then goes on to the click in force before.
  static ERC (*s_before)(SEMA) = nullptr;
  static std::atomic<bool>* s_done = nullptr;
  static bool s_waited = false;
  s_before = TEST_NAV_Seams().L_SEMA_Signal;
  s_done = &done;
  s_waited = false;
  TEST_NAV_Seams().L_SEMA_Signal = [](SEMA sema) -> ERC {
    // Only the first good click waits. The click before the hook is still called in every case, so
    // the recording of calls goes on.
    if (sema == SEMA_KEYCLICK_GOOD && !s_waited) {
      s_waited = true;
      EXPECT_TRUE(TEST_WaitFor("the card task's fetch", [] { return s_done->load(); }, 10000));
    }
    return s_before != nullptr ? s_before(sema) : 0;
  };
  TEST_NAV_vApplySeams();
  g_navGroup.askYes();
  // The old click is put back before the end of the test, because s_done points to a local
  // variable that disappears with it.
  TEST_NAV_Seams().L_SEMA_Signal = s_before;
  TEST_NAV_vApplySeams();
  EXPECT_TRUE(TEST_WaitFor("the card task's fetch", [&] { return done.load(); }));
  stop.store(true);
  // Joined before the ASSERTs below, since leaving the function with a running std::thread would
  // end the whole program. After the join the fetched record can also be read without a race.
  card.join();
  H_DATABASE_vDeleteEntry(FCID("TMMC"));

  EXPECT_TRUE(s_waited) << "the request went without its key click";
  EXPECT_EQ(commands.load(), 1);
  ASSERT_EQ(fetched->SelectedExportCount, 3) << "the request went before the selection was handed over";
  EXPECT_EQ(std::vector<U16>(fetched->SelectedExportIDs, fetched->SelectedExportIDs + 3), (std::vector<U16>{w1, w2, r}));
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16SelectedCount, 0);
  auto again = std::make_unique<SELECT_EXPORT_DATA>();
  T_NAV_GROUP_vExportSelectedDataItems(again.get());
  EXPECT_EQ(again->SelectedExportCount, 0) << "fetched once";
}

// The selection can hold more ids than the export record, so the fetch has to cut it and say so in
// the log.
TEST_F(NavSelect, CardExportOfMoreThanTheRecordHoldsIsCutWithALogLine) {
  g_NavGroup.u16SelectedCount = 3100;
  for (U16 i = 0; i < 3100; i++) g_NavGroup.u16SelectedIDs[i] = i % 3000;
  // Marks the last place that fits with a value that differs from its neighbours. Finding it at
  // index 2999 shows that the first 3,000 were kept in place.
  g_NavGroup.u16SelectedIDs[2999] = 0x8801;
  T_NAV_GROUP_vDoExportSelectedItems();
  auto list = std::make_unique<SELECT_EXPORT_DATA>();
  // Filled with a pattern, so that the count and the ids checked below must have been written by
  // the fetch.
  std::memset(list.get(), 0xEE, sizeof *list);
  LogCapture log;
  T_NAV_GROUP_vExportSelectedDataItems(list.get());
  EXPECT_EQ(list->SelectedExportCount, 3000);
  EXPECT_EQ(list->SelectedExportIDs[2999], 0x8801);
  EXPECT_EQ(log.count("export selection cut to 3000 of 3100"), 1u);
}

// The motor gets waypoints and recorded tracks as two lists, while the selection holds them mixed.
// The lists built from the selection are checked against the counters kept by the keys, and
// nothing is sent when they differ.
TEST_F(NavSelect, MotorExportSendsWhatTheCountersSayOrNothing) {
  const U16 a = group(root, "A");
  g_navGroup.vectroBefore = true;
  std::vector<U16> w;
  for (int i = 0; i < 5; i++) w.push_back(wp(("V" + std::to_string(i)).c_str(), a));
  const U16 r1 = rovelo(a), r2 = rovelo(a);
  T_NAV_GROUP_vSelectMultipleAndExportToVectro(0);
  // The kinds are interleaved on purpose: the message must sort them into W and R and keep the
  // selected order within each. Tracks are sent as slot numbers, hence the & 0x3F in the expected
  // text.
  for (U16 id : {w[0], r1, w[1], w[2], r2, w[3], w[4]}) {
    at(a, id);
    T_NAV_GROUP_vMultiSelectRight(id);
  }
  T_NAV_GROUP_vMultiSelectDone();
  ASSERT_TRUE(g_navGroup.has("ask Overwrite current data on Vectro with selected data?"));
  g_navGroup.askNo();
  EXPECT_EQ(g_NavGroup.GroupMultiSelectMode, GROUP_MULTI_SELECT_EXPORT_TO_VECTRO);
  // Five waypoints and two tracks, all still selected after No, so the Yes that follows sends the
  // full set.
  EXPECT_EQ(g_NavGroup.u16SelectedCount, 7);
  g_navGroup.calls.clear();
  g_navGroup.askYes();
  const std::string sent = "motor export W " + std::to_string(w[0]) + "," + std::to_string(w[1]) + "," +
                           std::to_string(w[2]) + "," + std::to_string(w[3]) + "," + std::to_string(w[4]) + " R " +
                           std::to_string(r1 & 0x3F) + "," + std::to_string(r2 & 0x3F);
  EXPECT_TRUE(g_navGroup.has(sent)) << sent;
  EXPECT_EQ(click(), "good");
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);

  // A route among them ends the walk: the counts differ, nothing is sent.
  const U16 r = route("R", {w[0]}, a);
  T_NAV_GROUP_vSelectMultipleAndExportToVectro(0);
  at(a, w[0]);
  T_NAV_GROUP_vMultiSelectRight(w[0]);
  at(a, r);
  T_NAV_GROUP_vSelectItem(0);  // past the key's refusal, as a damaged selection would hold it
  at(a, w[1]);
  T_NAV_GROUP_vMultiSelectRight(w[1]);
  LogCapture log;
  g_navGroup.calls.clear();
  // Called directly, without the question. The keys counted two waypoints, but the walk stops at
  // the route with one gathered. The mismatch sends nothing, frees both lists, gives the bad click
  // and still clears the selection.
  T_NAV_GROUP_vDoExportSelectedItemsToVectro();
  EXPECT_EQ(g_navGroup.count("motor export"), 0u);
  EXPECT_EQ(log.count("Selection List doesn't match the counters"), 1u);
  EXPECT_EQ(g_navGroup.count("free"), 2u) << "both lists freed";
  EXPECT_EQ(click(), "bad");
  EXPECT_EQ(g_NavGroup.u16SelectedCount, 0);
}

}  // namespace
