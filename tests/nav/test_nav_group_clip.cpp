// The data manager's clipboard: copies (groups left out, no second link), moves across the
// sharing boundary and back (the equal waypoint found again), into the root, refused into the
// moved group, the empty move; the equality of waypoints; the deep copy of groups that hold
// each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/tree/t_nav_group_clip.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_visible.h"
#include "nav/manager/tree/t_nav_group_search.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_alarm.h"
#include "support/nav_group_doubles.h"
#include "support/nav_task_doubles.h"

namespace {

// Builds small trees of groups and waypoints in a fresh store, then drives the manager's copy, cut
// and paste and reads back what each group holds. Tests mark items by writing a selection or by
// highlighting one on entry, start the copy or cut, and then enter a destination and paste. Mode,
// selection, listing and current directory all live in the global g_NavGroup, so every step
// depends on the one before it. Outcomes are checked through group listings, queued alarm texts,
// the recorded calls of the doubles and the stored records themselves.
class NavClip : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
    T_NAV_ALARM_vReset();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_vSetup();
    // The result is dropped on purpose: this takes away alarms raised during the setup, so that
    // notes() reports only what the test itself causes.
    NAV_TASK_DOUBLES_Alarms();
    g_navGroup.calls.clear();
  }
  // One test switches to Japanese, which changes how names are compared; English is put back here
  // even if that test fails halfway.
  void TearDown() override {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
  }
  static U16 wp(const char* name, U16 in, bool notShared = false) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.bWpNotShared = notShared ? 1 : 0;
    w.u32DateTime = 5;
    // The second coordinate is the length of the name, so "W1" and "W2" both lie at {100, 2} with
    // the same time and differ by name alone. Two calls with the same name and flag build equal
    // waypoints.
    w.pt = {100, static_cast<S32>(std::strlen(name))};
    std::strncpy(w.sName, name, sizeof w.sName);
    // The slot number doubles as the waypoint's link, so the returned value serves both for group
    // membership and as an index into bank 0.
    const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(in, slot));
    return slot;
  }
  static U16 group(U16 parent, const char* name, bool notShared = false) {
    GROUP_HEADER h = {};
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.bWpNotShared = notShared ? 1 : 0;
    h.u16ParentIndex = parent;
    // 0xFFFF means that the group has no body yet. The parent is recorded twice, in this header
    // and as a link in the parent's own members below.
    h.u16FirstBodyIndex = 0xFFFF;
    h.u32DateTime = 9;
    std::strcpy(h.sName, name);
    const U16 grp = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_NE(grp, 0xFFFF);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, grp));
    return grp;
  }
  static std::vector<U16> listing(U16 grp) {
    const U16 dir = g_NavGroup.u16CurrentGroupID;
    T_NAV_GROUP_bEnterGroup(grp, NAV_GROUP_NO_ITEM);
    // The manager fills its global list on entry, so the ids are copied out before the old
    // directory is entered again. That return asks for no item, so a test has to highlight its
    // item after calling this, not before.
    std::vector<U16> out(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + g_NavGroup.u16ListCount);
    T_NAV_GROUP_bEnterDirectory(dir, NAV_GROUP_NO_ITEM);
    return out;
  }
  static bool in(const std::vector<U16>& v, U16 id) { return std::find(v.begin(), v.end(), id) != v.end(); }
  static void select(std::vector<U16> ids, U16 parent) {
    g_NavGroup.u16SelectedCount = static_cast<U16>(ids.size());
    for (size_t i = 0; i < ids.size(); i++) {
      g_NavGroup.u16SelectedIDs[i] = ids[i];
      g_NavGroup.u16SelectedIDParents[i] = parent;
    }
  }
  // Keeps the entries that start with "+" and returns what follows their first space. An entry
  // without a space comes back whole, since npos + 1 wraps to 0.
  static std::vector<std::string> notes() {
    std::vector<std::string> out;
    for (const std::string& a : NAV_TASK_DOUBLES_Alarms())
      if (a.rfind("+", 0) == 0) out.push_back(a.substr(a.find(' ') + 1));
    return out;
  }
  static void paste(U16 dest) {
    // The paste goes into the current directory, so the destination must be entered first; the
    // marked items have to survive that change of directory.
    T_NAV_GROUP_bEnterDirectory(dest, NAV_GROUP_NO_ITEM);
    T_NAV_GROUP_vPasteSelectedItems();
  }
  U16 root = 0xFFFF;
};

TEST_F(NavClip, ACopyLeavesGroupsOutAndLinksNothingTwice) {
  const U16 a = group(root, "A"), b = group(root, "B");
  const U16 w1 = wp("W1", a), w2 = wp("W2", a), w3 = wp("W3", a), g = group(a, "G");
  // The group stands between waypoints, so leaving it out must neither end the loop nor drop W2
  // and W3 behind it.
  select({w1, g, w2, w3}, a);
  T_NAV_GROUP_vCopySelectedItems();
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_PASTE);
  EXPECT_STREQ(g_NavGroup.strLowSelectionBarText, "Paste here");
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Select Directory to Paste Items");
  paste(b);
  EXPECT_EQ(notes(), std::vector<std::string>{"All items except groups will be copied"});
  EXPECT_EQ(listing(b), (std::vector<U16>{w1, w2, w3}));
  EXPECT_TRUE(in(listing(a), w1)) << "a copy keeps the source";
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16SelectedCount, 0);
  // Into the directory that already holds it: nothing linked.
  T_NAV_GROUP_bEnterGroup(b, w1);
  T_NAV_GROUP_vCopyHighlightedItem(0);
  paste(b);
  EXPECT_EQ(notes(), std::vector<std::string>{"Total 0 items copied."});
  EXPECT_EQ(listing(b).size(), 3u);
}

TEST_F(NavClip, AMoveAcrossTheSharingBoundaryAndBack) {
  const U16 shared = group(root, "S"), locked = group(root, "L", true);
  const U16 w = wp("W", shared);
  // A second shared group holds W too, so the collection after the move keeps it.
  const U16 keeper = group(root, "K");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(keeper, w));
  T_NAV_GROUP_bEnterGroup(shared, w);
  T_NAV_GROUP_vCutHighlightedItem(0);
  paste(locked);
  EXPECT_EQ(notes(), std::vector<std::string>{"Total 1 items moved."});
  const std::vector<U16> there = listing(locked);
  ASSERT_EQ(there.size(), 1u);
  const U16 copy = there[0];
  // The move makes a second record instead of flipping the flag on W, which would have changed the
  // waypoint under K as well.
  EXPECT_NE(copy, w);
  EXPECT_EQ(T_NAV_TWR_pBank0()[copy].bWpNotShared, 1);
  EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[copy].sName), "W");
  EXPECT_FALSE(in(listing(shared), w)) << "the shared one unlinked";
  // Moved back: the shared waypoint is found again by equality, no third record.
  const WAYPOINT original = T_NAV_TWR_pBank0()[w];
  ASSERT_EQ(original.u8Status, NAV_KIND_SAVED) << "still stored (K reaches it)";
  T_NAV_GROUP_bEnterGroup(locked, copy);
  T_NAV_GROUP_vCutHighlightedItem(0);
  paste(shared);
  // The whole listing is compared, so W must be back under its old slot number and the not-shared
  // copy must not be linked beside it.
  EXPECT_EQ(listing(shared), std::vector<U16>{w});
  // Into the root the sharing stays.
  T_NAV_GROUP_bEnterGroup(shared, w);
  T_NAV_GROUP_vCutHighlightedItem(0);
  paste(root);
  EXPECT_TRUE(in(listing(root), w));
  EXPECT_EQ(T_NAV_TWR_pBank0()[w].bWpNotShared, 0);
}

TEST_F(NavClip, MovesRefusedIntoTheMovedGroupAndAnEmptyMove) {
  const U16 a = group(root, "A"), b = group(a, "B"), c = group(b, "C");
  // The two destinations are the moved group itself and one two levels below it, so comparing only
  // the direct parent of the destination would miss C.
  for (U16 dest : {a, c}) {
    SCOPED_TRACE(dest);
    select({a}, root);
    T_NAV_GROUP_vCutSelectedItems();
    paste(dest);
    EXPECT_EQ(notes(), std::vector<std::string>{"The items cannot be moved into the desired directory."});
    EXPECT_TRUE(in(listing(root), a));
  }
  // Only the count drops to zero; select() leaves the old ids in place. As B lies inside A, a
  // paste that looked past the count could meet A there and refuse, instead of reporting 0 items.
  select({}, root);
  T_NAV_GROUP_vCutSelectedItems();
  paste(b);
  EXPECT_EQ(notes(), std::vector<std::string>{"Total 0 items moved."});
  // A man-overboard waypoint alone is refused.
  WAYPOINT mob = {};
  mob.u8Status = NAV_KIND_MOB;
  mob.u32DateTime = 3;
  std::strcpy(mob.sName, "MOB");
  const U16 m = T_NAV_u16WaypointAdd(&mob, TRUE, FALSE);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, m));
  T_NAV_GROUP_bEnterGroup(root, m);
  // Cleared so that the "sema 101" found below can only come from the copy attempt.
  g_navGroup.calls.clear();
  T_NAV_GROUP_vCopyHighlightedItem(0);
  EXPECT_TRUE(g_navGroup.has("sema 101"));
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
}

TEST_F(NavClip, EqualWaypointsIgnoreTheHideBitAndCompareWideNamesByCharacters) {
  const U16 w = wp("Pier", root);
  WAYPOINT probe = T_NAV_TWR_pBank0()[w];
  probe.bHide = 1;
  EXPECT_EQ(T_NAV_GROUP_u16FindEqualWaypoint(&probe), w);
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_JAPANESE, 2);
  U_WSTRING_vUpdateCurrentLanguage();
  // Builds a name of two bytes per character, high byte first: "AB" becomes 0, 'A', 0, 'B'. AB and
  // AC differ only in the fourth byte, so a comparison that stops at the first zero byte would
  // call them equal.
  auto wide = [](const char* ascii) {
    WAYPOINT x = {};
    x.u8Status = NAV_KIND_SAVED;
    x.u32DateTime = 77;
    x.pt = {5, 5};
    for (U32 i = 0; ascii[i] != 0 && 2 * i + 1 < sizeof x.sName; i++) x.sName[2 * i + 1] = ascii[i];
    return x;
  };
  WAYPOINT ab = wide("AB"), ac = wide("AC");
  const U16 stored = T_NAV_u16WaypointAdd(&ab, TRUE, FALSE);
  EXPECT_EQ(T_NAV_GROUP_u16FindEqualWaypoint(&ab), stored);
  EXPECT_EQ(T_NAV_GROUP_u16FindEqualWaypoint(&ac), 0xFFFF) << "a zero first byte is no end of a wide name";
}

TEST_F(NavClip, TheDeepCopyMakesOneCopyPerSourceGroup) {
  const U16 a = group(root, "A"), b = group(a, "B");
  const U16 w = wp("W", b);
  // B also holds A.
  const U16 bodyLink = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(b))).u16FirstBodyIndex;
  GROUP_BODY body = NAV_GroupBodyOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(bodyLink)));
  for (U16& item : body.u16Item)
    if (item == 0xFFFF) {
      // A goes into the first free entry and the loop stops, so only one entry changes. A's header
      // still names the root as its parent; the loop A, B, A exists only through the members.
      item = a;
      break;
    }
  GROUP_SLOT slot = {};
  slot.body = body;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(bodyLink, &slot));
  // The destination is not shared, so the copy also has to convert W into a new record.
  const U16 dest = group(root, "D", true);
  const U16 copy = T_NAV_GROUP_u16CopySelectedGroupContent(a, dest, TRUE);
  ASSERT_NE(copy, 0xFFFF);
  const std::vector<U16> top = listing(copy);
  ASSERT_EQ(top.size(), 1u) << "A's copy holds B's copy";
  const std::vector<U16> inner = listing(top[0]);
  ASSERT_EQ(inner.size(), 1u) << "B's copy holds the converted W, and no second copy of A";
  EXPECT_NE(inner[0], w);
  EXPECT_EQ(T_NAV_TWR_pBank0()[inner[0]].bWpNotShared, 1);
  EXPECT_TRUE(in(listing(dest), copy));
}

}  // namespace

namespace {

// The root lists both of its halves: the shared members and, after its shared chain, the
// not-shared chain of slot 2999 (also after the shared chain grew a body and a member left it);
// the search and the visible-group scan reach the not-shared half too.
TEST_F(NavClip, TheRootListsItsSharedAndNotSharedMembers) {
  std::vector<U16> shared, locked;
  for (int i = 0; i < 14; i++) shared.push_back(wp(("S" + std::to_string(i)).c_str(), root));
  for (int i = 0; i < 3; i++) locked.push_back(wp(("N" + std::to_string(i)).c_str(), root, true));
  const U16 lockedGroup = group(root, "L", true);
  std::vector<U16> all = listing(root);
  // 14 shared waypoints, 3 not shared and the group L make 18; an exact count also catches a
  // member listed twice.
  EXPECT_EQ(all.size(), shared.size() + locked.size() + 1);
  for (U16 id : shared) EXPECT_TRUE(in(all, id)) << id;
  for (U16 id : locked) EXPECT_TRUE(in(all, id)) << id;
  EXPECT_TRUE(in(all, lockedGroup));
  // The first member added is taken out, and the not-shared half must still be reached behind the
  // changed chain.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, shared[0]));
  all = listing(root);
  EXPECT_FALSE(in(all, shared[0]));
  for (U16 id : locked) EXPECT_TRUE(in(all, id)) << id;
  SEARCHBYMODE c = {};
  // The lower-case "n" has to find "N0" to "N2", so the search by name must ignore case.
  std::strcpy(c.sName, "n");
  T_NAV_GROUP_vRunSearch(&c, SEARCHBY_NAME);
  const std::vector<U16> found(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + g_NavGroup.u16ListCount);
  for (U16 id : locked) EXPECT_TRUE(in(found, id)) << "found by name: " << id;
  // The scan runs first, and the question asked for each waypoint below relies on what it
  // recorded.
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  for (U16 id : locked) EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(id)) << id;
}

}  // namespace
