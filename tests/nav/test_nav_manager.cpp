// The navigation data manager: opening and closing, listings, paths, the preview zoom, notes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/navmath/nav_records.h"
#include "core/store/h_database.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/manager/t_nav_group_keys.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "support/nav_doubles.h"
#include "support/nav_group_doubles.h"
#include "support/test_bitmap.h"
#include "ui/info/t_info_box.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;
// The tests read and set the manager's global state directly through this name, so a pointer or
// state that a test plants here stays until something resets it.
NAV_GROUP_MANAGER& g = g_NavGroup;

// Slots of bank 0 written by hand as 28 little-endian bytes (memory only).
void s_put(U32 slot, const Bytes& bytes) {
  // ASSERT returns from s_put alone: a record of the wrong size is reported and left unwritten,
  // while the calling test goes on.
  ASSERT_EQ(bytes.size(), 28u);
  NAV_vWaypointFromBytes(bytes.data(), &T_NAV_TWR_pBank0()[slot]);
}
// A group record is kind 16 with the parent's id, the first body's id and a 12-byte name: 8 + 8 +
// 12 = 28 bytes. 0xFFFF as firstBody means no members. The id returned is 0xC000 plus the slot, so
// slot 200 is 0xC0C8. Writing the same slot again changes the group under an unchanged id, which
// later tests use.
U16 s_group(U32 slot, U16 parent, U16 firstBody, const std::string& name) {
  Bytes b = {16, 0, 0, 0, 7, 0, 0, 0};
  navgen::Put16(b, parent);
  navgen::Put16(b, 0);
  navgen::Put16(b, firstBody);
  navgen::Put16(b, 0);
  navgen::PutName(b, name, 12);
  s_put(slot, b);
  return static_cast<U16>(0xC000 + slot);
}
// A body record is kind 17 with the id of the next body, 0xFFFF at the end of the chain, and
// twelve member ids: 2 + 2 + 24 = 28 bytes. Unused places hold 0xFFFF. resize also cuts a longer
// list to twelve, so a larger group needs several bodies.
U16 s_body(U32 slot, U16 next, std::vector<U16> items) {
  Bytes b = {17, 0};
  navgen::Put16(b, next);
  items.resize(12, 0xFFFF);
  for (U16 i : items) navgen::Put16(b, i);
  s_put(slot, b);
  return static_cast<U16>(0xC000 + slot);
}
// A waypoint's id is its bare slot number, without the 0xC000 of groups and bodies. It belongs to
// no group until a test names it in a body or calls T_NAV_GROUP_DATA_bAddLink.
U16 s_wpt(U32 slot, S32 x, S32 y, const std::string& name, U8 kind = NAV_KIND_SAVED) {
  s_put(slot, navgen::Waypoint(kind, 0, 0, 5, x, y, name));
  return static_cast<U16>(slot);
}
std::vector<U16> s_shown(void) { return std::vector<U16>(g.u16ShowItemIDs, g.u16ShowItemIDs + g.u16ShowItemsCount); }
std::vector<U16> s_listing(void) { return std::vector<U16>(g.u16ListIDs, g.u16ListIDs + g.u16ListCount); }
S32 s_incn(void) {
  S32 v = -1;
  H_DATABASE_bFetchS32(FCID("INCN"), &v, nullptr, nullptr);
  return v;
}
// "W00", "W01", ...: names whose A to Z order is their number's.
std::string s_padded(U32 i) { return (i < 10 ? "W0" : "W") + std::to_string(i); }

std::string s_path(void) {
  std::string p;
  for (U32 i = 0; i < g.u16CurrentGroupPathDepth; i++) p += (i ? "/" : "") + std::string(g.strGroupPath[i]);
  return p;
}

class NavManager : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    H_DATABASE_bUpdateValueS32(FCID("INCN"), 16, 15);
    root = T_NAV_GROUP_DATA_nGetRootGroup();
  }
  void TearDown() override {
    NAV_GROUP_DOUBLES_vRemove();
    // No fix and nothing navigated for the tests after.
    H_DATABASE_vDeleteEntry(FCID("ILON"));
    H_DATABASE_vDeleteEntry(FCID("ILAT"));
    T_NAV_vResetState();
  }
  U16 root = 0xFFFF;
};

// ---------------------------------------------------------------- opening and closing
TEST_F(NavManager, OpeningRegistersAndClosingCollectsAndUnregisters) {
  EXPECT_TRUE(T_NAV_GROUP_vKeepInputStateMode());
  // The root needs a member here: an empty group opens on the options bar, and the STATE_ITEM_LIST
  // expected below would not be reached.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, s_wpt(10, 1, 1, "W")));
  T_NAV_GROUP_vSetup();
  EXPECT_TRUE(g_navGroup.has("menu 13"));
  U32 cmnu = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("CMNU"), &cmnu, nullptr, nullptr));
  EXPECT_EQ(cmnu, 13u);
  // The keys are registered in two calls whose masks complete each other, 65519 + 16 = 65535. The
  // cursor key stands apart because it repeats.
  EXPECT_TRUE(g_navGroup.has("keys 65519 2 0 0 3 6")) << "every key but the cursor: no repeat, not a cursor key";
  EXPECT_TRUE(g_navGroup.has("keys 16 2 1 1 1 6")) << "the cursor key with repeat, CURSOR_4";
  EXPECT_TRUE(g_navGroup.has("layer 286 -1 on"));
  EXPECT_TRUE(g_navGroup.has("popupchart 1"));
  EXPECT_TRUE(g_navGroup.has("sema 100"));
  EXPECT_EQ(g.InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g.u16CurrentGroupID, root);
  EXPECT_EQ(std::string(g.strLowSelectionBarText), "Options");
  EXPECT_EQ(std::string(g.strHighSelectionBarText), "Sort By");
  EXPECT_EQ(std::string(g.strInstructionText), "Default Group: Home");
  EXPECT_TRUE(T_NAV_GROUP_bIsWPMWindowUp());
  EXPECT_TRUE(T_NAV_GROUP_vWindowExist());
  EXPECT_FALSE(T_NAV_GROUP_vKeepInputStateMode());
  g.InputState = STATE_SORTBY_MENU;
  EXPECT_FALSE(T_NAV_GROUP_vKeepInputStateMode());

  // A saved waypoint no group reaches: the collection on closing deletes it.
  const U16 lost = s_wpt(11, 2, 2, "LOST");
  // The log is emptied so that the comparison below sees the closing calls alone and in order:
  // preview chart off, keys released, layer removed, menu cleared last.
  g_navGroup.calls.clear();
  T_NAV_GROUP_vClose();
  EXPECT_EQ(T_NAV_TWR_pBank0()[lost].u8Status, NAV_KIND_FREE) << "collected";
  EXPECT_EQ(T_NAV_TWR_pBank0()[10].u8Status, NAV_KIND_SAVED) << "W is reached from the root";
  EXPECT_EQ(g_navGroup.calls,
            (std::vector<std::string>{"popupchart 0", "unkeys 65534", "unlayer 286", "menu 0"}));
  EXPECT_FALSE(T_NAV_GROUP_bIsWPMWindowUp());
  EXPECT_TRUE(T_NAV_GROUP_vKeepInputStateMode());
  g_navGroup.calls.clear();
  T_NAV_GROUP_vReset(2);
  EXPECT_TRUE(g_navGroup.calls.empty()) << "a reset of a closed manager does nothing";
}

// Shutdown releases the keys, the layer and the preview chart as closing does, but it skips the
// collection, so the unreachable waypoint survives, and it leaves the window flag set.
TEST_F(NavManager, ShutdownLeavesTheWindowFlag) {
  T_NAV_GROUP_vSetup();
  const U16 lost = s_wpt(11, 2, 2, "LOST");  // no group reaches it
  g_navGroup.calls.clear();
  T_NAV_GROUP_vShutdown();
  EXPECT_EQ(g.InputState, STATE_SLEEP);
  EXPECT_TRUE(T_NAV_GROUP_bIsWPMWindowUp());
  EXPECT_EQ(T_NAV_TWR_pBank0()[lost].u8Status, NAV_KIND_SAVED) << "no collection";
  EXPECT_TRUE(g_navGroup.has("unkeys 65534"));
  EXPECT_TRUE(g_navGroup.has("unlayer 286"));
  EXPECT_TRUE(g_navGroup.has("popupchart 0"));
}

// ---------------------------------------------------------------- listings
TEST_F(NavManager, AMemberLinkedTwiceIsListedOnce) {
  std::vector<U16> items;
  for (U32 i = 0; i < 11; i++) items.push_back(s_wpt(10 + i, 100, 100, "W" + std::to_string(i)));
  // The twelfth member repeats the fourth and takes the body's last place. That leaves 11
  // different ids in the listing, of which a page shows 9.
  items.push_back(items[3]);
  s_body(201, 0xFFFF, items);
  const U16 grp = s_group(200, root, 0xC000 + 201, "G");
  g.InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(g.u16ListCount, 11);
  EXPECT_EQ(g.u16ShowItemsCount, 9);
  EXPECT_EQ(g.u16HighlightIndex, 0);
  EXPECT_EQ(g.u16ParentGroupID, root);
}

TEST_F(NavManager, TheHighlightedItemPicksItsPageOfNine) {
  std::vector<U16> all;
  for (U32 i = 0; i < 30; i++) all.push_back(s_wpt(10 + i, 100, 100, "W"));
  // 30 members need three bodies, 12 + 12 + 6. The names are all equal, so sorting by name keeps
  // the order of the links, and an index into all is also an index into the listing.
  s_body(201, 0xC000 + 202, std::vector<U16>(all.begin(), all.begin() + 12));
  s_body(202, 0xC000 + 203, std::vector<U16>(all.begin() + 12, all.begin() + 24));
  s_body(203, 0xFFFF, std::vector<U16>(all.begin() + 24, all.end()));
  const U16 grp = s_group(200, root, 0xC000 + 201, "G");
  T_NAV_GROUP_bEnterGroup(grp, all[20]);
  EXPECT_EQ(g.u16ListCount, 30);
  // Pages start at multiples of nine: 20 / 9 = 2, so the page starts at 2 * 9 = 18 and the item
  // stands in row 20 - 18 = 2.
  EXPECT_EQ(g.u16FirstShowItemIndexInList, 18);
  EXPECT_EQ(g.u16HighlightIndex, 2);
  EXPECT_EQ(s_shown(), std::vector<U16>(all.begin() + 18, all.begin() + 27));
}

// A chain of bodies that loops back (A -> B -> C -> A) ends at the body walked before.
TEST_F(NavManager, ABodyChainThatLoopsEnds) {
  const U16 a = s_wpt(10, 1, 1, "A"), b = s_wpt(11, 1, 1, "B"), c = s_wpt(12, 1, 1, "C");
  s_body(201, 0xC000 + 202, {a});
  s_body(202, 0xC000 + 203, {b});
  s_body(203, 0xC000 + 201, {c, a});
  const U16 grp = s_group(200, root, 0xC000 + 201, "Loop");
  EXPECT_TRUE(T_NAV_GROUP_bEnterGroup(grp, 0xFFFF));
  EXPECT_EQ(s_listing(), (std::vector<U16>{a, b, c}));
}

TEST_F(NavManager, TheRootListsThePeersSavedAndManOverboardWaypoints) {
  const U16 own = s_wpt(10, 1, 1, "OWN");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, own));
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u32DateTime = 3;
  std::strncpy(w.sName, "PEER", sizeof w.sName);
  // The three network waypoints differ in kind as well as sender: the saved and the man overboard
  // one belong in the root's listing, the temporary one does not. w keeps its other fields between
  // the calls.
  const int saved = T_NAV_TWR_nAddNetworkWaypoint(5, &w, 1);
  w.u8Status = NAV_KIND_MOB;
  const int mob = T_NAV_TWR_nAddNetworkWaypoint(6, &w, 2);
  w.u8Status = NAV_KIND_TEMPORARY;
  T_NAV_TWR_nAddNetworkWaypoint(7, &w, 2);
  T_NAV_GROUP_bEnterGroup(root, 0xFFFF);
  std::vector<U16> l = s_listing();
  EXPECT_EQ(l.size(), 3u);
  EXPECT_NE(std::find(l.begin(), l.end(), own), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), static_cast<U16>(saved)), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), static_cast<U16>(mob)), l.end());
  // A group below the root lists only what it links.
  s_body(201, 0xFFFF, {own, static_cast<U16>(saved)});
  const U16 grp = s_group(200, root, 0xC000 + 201, "Sub");
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(s_listing(), (std::vector<U16>{own, static_cast<U16>(saved)}));
}

TEST_F(NavManager, ForeignTracksAndRecordedTracksWithoutAMotorAreNotListed) {
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  // Picks a unit id that differs from this unit's own. The foreign track's id is then 0x8000 | 64
  // | 2 = 0x8042, or 0x8082 if this unit is 64.
  const U16 other = static_cast<U16>(unit == 64 ? 128 : 64);
  // This is the slot that 0x4C03 names. v points into the store itself, so the listing reads the
  // header written here, and the memset at the end takes it out again.
  ROVELO* v = T_NAV_TWR_pRoveloSlot(3);
  ASSERT_NE(v, nullptr);
  v->tHeader.nCount = 2;
  v->tHeader.u32DateTime = 9;
  std::strncpy(v->tHeader.sName, "REC", sizeof v->tHeader.sName);
  const U16 wp = s_wpt(10, 1, 1, "W");
  s_body(201, 0xFFFF, {static_cast<U16>(0x8000 | other | 2), 0x4C03, wp});
  const U16 grp = s_group(200, root, 0xC000 + 201, "T");
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(s_listing(), (std::vector<U16>{wp}));
  g_navGroup.vectroBefore = true;
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(s_listing(), (std::vector<U16>{0x4C03, wp}));
  std::memset(v, 0, sizeof *v);
}

TEST_F(NavManager, AnEmptyGroupOrRouteOpensOnTheOptionsBar) {
  const U16 grp = s_group(200, root, 0xFFFF, "Empty");
  g.InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(g.InputState, STATE_OPTIONS_MENU);
  EXPECT_EQ(g.u16HighlightIndex, 0xFFFF);
  EXPECT_EQ(g.u16ShowItemIDs[0], 0xFFFF);

  ROUTE r = {};
  r.u32DateTime = 4;
  std::strncpy(r.sName, "EMPTY", sizeof r.sName);
  const U16 idx = T_NAV_u16RouteAdd(&r);
  ASSERT_LT(idx, 50);
  g.InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterRoute(static_cast<U16>(0x8800 + idx), 0xFFFF);
  EXPECT_EQ(g.u16CurrentGroupID, 0x8800 + idx);
  EXPECT_EQ(g.InputState, STATE_OPTIONS_MENU);
  EXPECT_EQ(g.u16HighlightIndex, 0xFFFF);
}

TEST_F(NavManager, ARouteKeepsItsOrderAndReadsReverse) {
  const U16 a = s_wpt(10, 1, 1, "A"), b = s_wpt(11, 1, 1, "B"), c = s_wpt(12, 1, 1, "C");
  ROUTE r = {};
  r.u32DateTime = 4;
  r.nCount = 4;
  // c is both the first and the last stop. A group would list it once; a route is an ordered path,
  // so the repeat has to stay.
  r.anWaypoint[0] = c;
  r.anWaypoint[1] = a;
  r.anWaypoint[2] = b;
  r.anWaypoint[3] = c;
  std::strncpy(r.sName, "RT", sizeof r.sName);
  const U16 idx = T_NAV_u16RouteAdd(&r);
  ASSERT_LT(idx, 50);
  // The root is entered first because the route takes as its parent the group that is current when
  // it is opened.
  T_NAV_GROUP_bEnterGroup(root, 0xFFFF);
  T_NAV_GROUP_bEnterRoute(static_cast<U16>(0x8800 + idx), 0xFFFF);
  EXPECT_EQ(s_listing(), (std::vector<U16>{c, a, b, c}));
  EXPECT_EQ(std::string(g.strHighSelectionBarText), "Reverse");
  EXPECT_EQ(g.u16ParentGroupID, root) << "LEFT leads back to the group the route was opened from";
}

// ---------------------------------------------------------------- paths
// A chain of groups below the root, each the only member of the one above.
std::vector<U16> s_chain(U16 root, U32 levels, const std::string& prefix) {
  // Only the parent ids are written. The groups have no bodies, so the chain can be climbed from
  // its end but shows no members from above. The records take the slots from 300 up, and the
  // 13-byte buffer holds a name to 12 characters.
  std::vector<U16> groups;
  U16 parent = root;
  for (U32 i = 0; i < levels; i++) {
    char name[13] = {};
    std::snprintf(name, sizeof name, "%s%02u", prefix.c_str(), i + 1);
    const U16 grp = s_group(300 + i, parent, 0xFFFF, name);
    groups.push_back(grp);
    parent = grp;
  }
  return groups;
}

TEST_F(NavManager, ADefaultGroupTwentyLevelsDeepKeepsTheSixteenInnermostNames) {
  // There are 20 levels below the root but 16 places for names. Home and L01 to L04 drop out,
  // which leaves L05 at index 0 and L20 at index 15.
  const std::vector<U16> chain = s_chain(root, 20, "L");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(chain.back()));
  T_NAV_GROUP_vSetup();
  EXPECT_EQ(g.u16CurrentGroupID, chain.back());
  EXPECT_EQ(g.u16CurrentGroupPathDepth, 16);
  EXPECT_EQ(std::string(g.strGroupPath[0]), "L05");
  EXPECT_EQ(std::string(g.strGroupPath[15]), "L20");
}

TEST_F(NavManager, TheInstructionLineKeepsTheInnermostNamesThatFit) {
  const std::vector<U16> chain = s_chain(root, 8, "NAME_LONG_");  // 12 characters each
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(chain.back()));
  T_NAV_GROUP_vSwitchToBrowseMode();
  // With the slashes four names make 15 + 4 * 12 + 3 = 66 characters. A fifth would bring the line
  // to 79, so the outer names are left out.
  EXPECT_EQ(std::string(g.strInstructionText),
            "Default Group: NAME_LONG_05/NAME_LONG_06/NAME_LONG_07/NAME_LONG_08");
  // A parent chain with a cycle and empty names ends all the same.
  s_group(400, 0xC000 + 401, 0xFFFF, "");
  s_group(401, 0xC000 + 400, 0xFFFF, "");
  // The two groups are each other's parent, so the climb never meets the root and has to end by
  // itself. Their empty names add nothing to the text.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(0xC000 + 400));
  T_NAV_GROUP_vSwitchToBrowseMode();
  EXPECT_EQ(std::string(g.strInstructionText), "Default Group: ");
  EXPECT_FALSE(T_NAV_GROUP_bReachesRoot(0xC000 + 400));
  EXPECT_TRUE(T_NAV_GROUP_bReachesRoot(chain.back()));
}

TEST_F(NavManager, TheSearchPathOfAWaypointInARoute) {
  const std::vector<U16> chain = s_chain(root, 2, "S");
  const U16 w = s_wpt(10, 1, 1, "W");
  ROUTE r = {};
  r.u32DateTime = 4;
  r.nCount = 1;
  r.anWaypoint[0] = w;
  std::strncpy(r.sName, "ROUTE", sizeof r.sName);
  const U16 idx = T_NAV_u16RouteAdd(&r);
  ASSERT_LT(idx, 50);
  // The fields a search leaves behind are set by hand: the waypoint in the highlighted row, the
  // route as its parent, and in entry 4 the group that holds the route. The expected path joins
  // them from the outside in: the root's name, the group's chain S01 and S02, then the route.
  std::strncpy(g.strGroupPath[0], "Home", NAV_GROUP_PATH_NAME);
  g.u16ShowItemIDs[0] = w;
  g.u16ShowItemsCount = 1;
  g.u16HighlightIndex = 0;
  g.u16ShowCurrentParentID[0] = static_cast<U16>(0x8800 + idx);
  g.u16HighLightSearchResultListIndex = 4;
  g.u16CurrentGrandParentID[4] = chain.back();
  T_NAV_GROUP_vGetRootPath();
  EXPECT_EQ(s_path(), "Home/S01/S02/ROUTE");
  // A waypoint that no longer exists has no path.
  T_NAV_TWR_pBank0()[10].u8Status = NAV_KIND_FREE;
  T_NAV_GROUP_vGetRootPath();
  EXPECT_EQ(g.u16CurrentGroupPathDepth, 0);
}

TEST_F(NavManager, AVanishedCurrentGroupFallsBackToTheDefault) {
  const U16 grp = s_group(200, root, 0xFFFF, "Gone");
  T_NAV_GROUP_vSetup();
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(g.u16CurrentGroupID, grp);
  // The slot is freed directly in memory, so nothing tells the manager that its current group is
  // gone. The refresh has to find out, enter the default group, here the root, and raise sema 104.
  T_NAV_TWR_pBank0()[200].u8Status = NAV_KIND_FREE;
  g_navGroup.calls.clear();
  T_NAV_GROUP_vRefreshDirectory();
  EXPECT_EQ(g.u16CurrentGroupID, root);
  EXPECT_TRUE(g_navGroup.has("sema 104"));
}

// ---------------------------------------------------------------- preview zoom
TEST_F(NavManager, PreviewZoomByKind) {
  const U16 a = s_wpt(10, 1000, 1000, "A"), b = s_wpt(11, 1000, 1000, "B");
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  const U16 track = static_cast<U16>(0x8000 | unit | 1);
  auto zoomOf = [&](U16 id) {
    // Each run starts from 12, a zoom that no framed case expects, so a result of 12 shows that
    // the value was left alone.
    H_DATABASE_bUpdateValueS32(FCID("INCN"), 12, 2);
    g.u16ShowItemIDs[0] = id;
    g.u16ShowItemsCount = 1;
    g.u16HighlightIndex = 0;
    T_NAV_GROUP_vComputeChartScale();
    return s_incn();
  };
  EXPECT_EQ(zoomOf(a), 16);
  EXPECT_EQ(zoomOf(track), 15);
  s_body(201, 0xFFFF, {a, b});
  const U16 grp = s_group(200, root, 0xC000 + 201, "P");
  EXPECT_EQ(zoomOf(grp), 8) << "all members on one point: the closest scale";
  // Two waypoints 450 m apart on one parallel: framed by their width, not at the coarsest scale.
  const U16 east = s_wpt(13, 1450, 1000, "E");
  s_body(201, 0xFFFF, {a, east});
  // The extent is 1450 - 1000 = 450 wide and 0 high. The zero side counts as one metre, and the
  // formula tested below gives 13 for the same numbers.
  EXPECT_EQ(zoomOf(grp), 13);
  // A nested group counts; the extent here is 1000 x 500 metres.
  const U16 c = s_wpt(12, 2000, 1500, "C");
  s_body(203, 0xFFFF, {c});
  const U16 inner = s_group(202, grp, 0xC000 + 203, "I");
  // Rewriting body 201 takes east out and puts the nested group in. The scan then reaches c: 2000
  // - 1000 = 1000 wide and 1500 - 1000 = 500 high.
  s_body(201, 0xFFFF, {a, inner});
  EXPECT_EQ(zoomOf(grp), 14);
  EXPECT_EQ(zoomOf(0x7000), 12) << "any other id leaves the zoom";
}

TEST_F(NavManager, TheLeadingZeroFormula) {
  // The same 1000 by 500 that the nested group gives above. The results checked here run from 8
  // for a single point to 25 for 3000 km, the two ends at which the zoom keys stop as well.
  EXPECT_EQ(T_NAV_GROUP_s32ZoomForExtent(1000, 500), 14);
  EXPECT_EQ(T_NAV_GROUP_s32ZoomForExtent(100000, 10), 20);
  EXPECT_EQ(T_NAV_GROUP_s32ZoomForExtent(50, 3000000), 25);
  EXPECT_EQ(T_NAV_GROUP_s32ZoomForExtent(1, 1), 8);
  // A zero side counts as one metre, so the other side decides.
  EXPECT_EQ(T_NAV_GROUP_s32ZoomForExtent(0, 0), 8);
  EXPECT_EQ(T_NAV_GROUP_s32ZoomForExtent(450, 0), 13);
  EXPECT_EQ(T_NAV_GROUP_s32ZoomForExtent(0, 3000000), 25);
}

// Groups that are members of each other: each contributes once and the scan ends.
TEST_F(NavManager, GroupsThatContainEachOtherPreviewOnce) {
  const U16 a = s_wpt(10, 0, 0, "A"), b = s_wpt(11, 1000, 500, "B");
  s_body(201, 0xFFFF, {a, 0xC000 + 202});
  s_body(203, 0xFFFF, {b, 0xC000 + 200});
  const U16 ga = s_group(200, root, 0xC000 + 201, "GA");
  s_group(202, ga, 0xC000 + 203, "GB");
  g.u16ShowItemIDs[0] = ga;
  g.u16ShowItemsCount = 1;
  g.u16HighlightIndex = 0;
  T_NAV_GROUP_vComputeChartScale();
  const U16* list = nullptr;
  const U32 n = T_NAV_GROUP_u32PreviewList(&list);
  EXPECT_EQ(std::vector<U16>(list, list + n), (std::vector<U16>{a, b}));
  EXPECT_EQ(s_incn(), 14);
}

TEST(NavManagerBusy, BusyNoticeEndsWhenTheItemIsOnScreen) {
  // No fixture resets the manager here, so its whole state is saved and put back at the end. The
  // rows are first set to 0xFFFF, which leaves 0xC005 and 17 as the items that can match.
  const NAV_GROUP_MANAGER saved = g;
  for (U16& id : g.u16ShowItemIDs) id = 0xFFFF;
  g.u16ShowItemIDs[0] = 0xC005;
  g.u16ShowItemIDs[31] = 17;  // the last of the 32 rows counts too
  const struct {
    BOOLEAN busy;
    U16 item;
    BOOLEAN busyAfter;
  } cases[] = {
      {TRUE, 0xC005, FALSE}, {TRUE, 17, FALSE}, {TRUE, 18, TRUE}, {FALSE, 17, FALSE},
  };
  for (const auto& c : cases) {
    // The notice goes down when the item is found in a row. 18 is in none of them, so the notice
    // stays up; one that was already down stays down.
    T_NAV_vSetBusyNotice(c.busy);
    T_NAV_vCheckShowItemExist(c.item);
    EXPECT_EQ(T_NAV_bIsBusyNotice(), c.busyAfter) << c.item;
  }
  T_NAV_vSetBusyNotice(FALSE);
  g = saved;
}

// ---------------------------------------------------------------- notes
TEST_F(NavManager, ANoteWithCountdownTwoClosesOnTheSecondTickAfterTheFirst) {
  static char text[] = "Added To Group";
  // A countdown of 2 takes three ticks: the first registers the new note, the next one leaves it
  // up and the third closes it.
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(text, 2);
  ASSERT_NE(g.pPopupAlarmWindow, nullptr);
  T_NAV_vHandleUpdateNAVUITimer();  // the first tick that sees it
  T_NAV_vHandleUpdateNAVUITimer();
  EXPECT_NE(g.pPopupAlarmWindow, nullptr);
  T_NAV_vHandleUpdateNAVUITimer();
  EXPECT_EQ(g.pPopupAlarmWindow, nullptr);
  // The next note is timed afresh.
  T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(text, 2);
  for (int i = 0; i < 2; i++) T_NAV_vHandleUpdateNAVUITimer();
  EXPECT_NE(g.pPopupAlarmWindow, nullptr);
  T_NAV_vHandleUpdateNAVUITimer();
  EXPECT_EQ(g.pPopupAlarmWindow, nullptr);
}

TEST_F(NavManager, NotesWithoutACountdownStayUntilAKeyOrANotification) {
  static char text[] = "Note";
  // Both 0 and 65535 mean no countdown, so 70 ticks leave the note up. The SNDG notification is
  // what closes it, and the second round therefore starts without a note.
  for (U32 countdown : {0u, 65535u}) {
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(text, countdown);
    for (int i = 0; i < 70; i++) T_NAV_vHandleUpdateNAVUITimer();
    ASSERT_NE(g.pPopupAlarmWindow, nullptr) << countdown;
    EXPECT_EQ(std::string(g.pPopupAlarmWindow->pStrMessage), "Note");
    MESSAGE_NEW_DATA m = {};
    m.FourCharId = FCID("SNDG");
    g_navGroup.calls.clear();
    T_NAV_GROUP_vHandleNewData(&m);
    EXPECT_EQ(g.pPopupAlarmWindow, nullptr) << countdown;
  }
}

TEST_F(NavManager, ANewWaypointIsHighlightedUnlessAPopupHoldsTheKeys) {
  std::vector<U16> all;
  for (U32 i = 0; i < 12; i++) {
    all.push_back(s_wpt(10 + i, static_cast<S32>(i), 1, s_padded(i)));  // listed A to Z in this order
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, all.back()));
  }
  T_NAV_GROUP_vSetup();
  H_DATABASE_bUpdateValueU32(FCID("CLWC"), all[10], 2);
  MESSAGE_NEW_DATA m = {};
  m.FourCharId = FCID("CLWC");
  // An active popup with a key handler holds the input, so the notification must not move the
  // highlight. The popup lives on this test's stack, so its pointer has to leave the manager
  // before the test ends.
  POPUP_WINDOW popup = {};
  popup.bActive = TRUE;
  popup.pKeyHandleFunc = [](MSG_KEY_CHANGE*) -> BOOLEAN { return TRUE; };
  g.pPopupWindow = &popup;
  T_NAV_GROUP_vHandleNewData(&m);
  EXPECT_EQ(g.u16FirstShowItemIndexInList, 0);
  g.pPopupWindow = nullptr;
  T_NAV_GROUP_vHandleNewData(&m);
  EXPECT_EQ(g.u16FirstShowItemIndexInList, 9);
  EXPECT_EQ(g.u16ShowItemIDs[g.u16HighlightIndex], all[10]);
}

// ---------------------------------------------------------------- keys
MSG_KEY_CHANGE s_key(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
  MSG_KEY_CHANGE m = {};
  m.key = key;
  m.state = KEY_DOWN;
  m.count = 1;
  m.cursor = dir;
  return m;
}
// Sends one key press and names the click it gave: sema 101 is bad, sema 100 is good, neither is
// none. Bad is looked for first, so a press that raised both counts as bad. The log is emptied
// beforehand, and the key must be consumed even when it is refused.
std::string s_press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
  g_navGroup.calls.clear();
  MSG_KEY_CHANGE m = s_key(key, dir);
  EXPECT_TRUE(T_NAV_GROUP_bHandleKeys(&m));
  if (g_navGroup.has("sema 101")) return "bad";
  if (g_navGroup.has("sema 100")) return "good";
  return "none";
}

TEST_F(NavManager, KeysOfTheListAndTheBars) {
  MSG_KEY_CHANGE closed = s_key(KEY_BIT_EXIT);
  EXPECT_FALSE(T_NAV_GROUP_bHandleKeys(&closed)) << "a closed manager takes no key";
  std::vector<U16> all;
  for (U32 i = 0; i < 12; i++) {
    all.push_back(s_wpt(10 + i, static_cast<S32>(i), 1, s_padded(i)));  // listed A to Z in this order
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, all.back()));
  }
  T_NAV_GROUP_vSetup();
  ASSERT_EQ(g.InputState, STATE_ITEM_LIST);
  // Down scrolls by one item once the highlight reaches the last row.
  for (int i = 0; i < 8; i++) EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  // Eight presses went from row 0 to row 8. The ninth stays in row 8 and moves the page to start
  // at 1, two more bring the start to 3, and 3 + 8 = 11 is the last of the 12 items.
  EXPECT_EQ(g.u16HighlightIndex, 8);
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(g.u16FirstShowItemIndexInList, 1);
  EXPECT_EQ(g.u16HighlightIndex, 8);
  for (int i = 0; i < 2; i++) s_press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_SOUTH), "bad") << "the last item";
  // Up back to the first row, then onto the lower bar, then the upper bar.
  for (int i = 0; i < 11; i++) s_press(KEY_BIT_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(g.u16FirstShowItemIndexInList, 0);
  EXPECT_EQ(g.u16HighlightIndex, 0);
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_NORTH), "good");
  // The two bars lie above row 0, Options first and Sort By over it. On a bar no item is
  // highlighted, so the index is 0xFFFF; coming down to the list sets it to row 0 again.
  EXPECT_EQ(g.InputState, STATE_OPTIONS_MENU);
  EXPECT_EQ(g.u16HighlightIndex, 0xFFFF);
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_NORTH), "good");
  EXPECT_EQ(g.InputState, STATE_SORTBY_MENU);
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_NORTH), "bad");
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(g.InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g.u16HighlightIndex, 0);
  EXPECT_EQ(s_press(KEY_BIT_MARK + KEY_BIT_INFO), "bad");
  // EXIT: the list to the bar, the bar closes the manager.
  EXPECT_EQ(s_press(KEY_BIT_EXIT), "good");
  EXPECT_EQ(g.InputState, STATE_OPTIONS_MENU);
  EXPECT_EQ(s_press(KEY_BIT_EXIT), "good");
  EXPECT_EQ(g.InputState, STATE_SLEEP);
  EXPECT_TRUE(g_navGroup.has("unlayer 286"));
}

TEST_F(NavManager, ZoomKeysStopAtTheirEnds) {
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, s_wpt(10, 1, 1, "W")));
  T_NAV_GROUP_vSetup();
  // INCN grows as the view widens: zooming in takes 9 to 8, zooming out takes 24 to 25. At either
  // end the value stays as it is and the click is bad.
  const struct {
    S32 from;
    U32 key;
    const char* click;
    S32 to;
  } cases[] = {{9, KEY_BIT_ZOOM_IN, "good", 8}, {8, KEY_BIT_ZOOM_IN, "bad", 8}, {25, KEY_BIT_ZOOM_OUT, "bad", 25},
               {24, KEY_BIT_ZOOM_OUT, "good", 25}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueS32(FCID("INCN"), c.from, 2);
    EXPECT_EQ(s_press(c.key), c.click) << c.from;
    EXPECT_EQ(s_incn(), c.to) << c.from;
  }
}

TEST_F(NavManager, LeftGoesBackToTheParentWithTheGroupHighlighted) {
  const U16 w = s_wpt(10, 1, 1, "W");
  s_body(201, 0xFFFF, {w});
  const U16 grp = s_group(200, root, 0xC000 + 201, "Sub");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, s_wpt(11, 2, 2, "A")));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, grp));
  T_NAV_GROUP_vSetup();
  // The depth is raised by hand before the group is entered, and the path then reads Home/Sub.
  // LEFT brings it back to Home.
  g.u16CurrentGroupPathDepth = 2;
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(s_path(), "Home/Sub");
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_WEST), "good");
  EXPECT_EQ(g.u16CurrentGroupID, root);
  EXPECT_EQ(g.u16ShowItemIDs[g.u16HighlightIndex], grp);
  EXPECT_EQ(s_path(), "Home");
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_WEST), "bad") << "the root has no parent";
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "good") << "the group's menu opens";
  ASSERT_NE(g.pPopupWindow, nullptr);
  EXPECT_EQ(s_press(KEY_BIT_EXIT), "good");
  EXPECT_EQ(g.pPopupWindow, nullptr);
  g.GroupMgrMode = MODE_ROVELO_SETTINGS;
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_EAST), "none") << "consumed silently";
}

TEST_F(NavManager, MarkHighlightsTheNewWaypointAndGoToNavigatesAndCloses) {
  std::vector<U16> all;
  for (U32 i = 0; i < 12; i++) {
    all.push_back(s_wpt(10 + i, static_cast<S32>(i), 1, s_padded(i)));  // listed A to Z in this order
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, all.back()));
  }
  const U16 grp = s_group(200, root, 0xFFFF, "X");  // listed after the waypoints
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, grp));
  T_NAV_GROUP_vSetup();
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  // The boat's fix; the mark's waypoint takes the data manager's first default name "WP001"
  // (listed last of the waypoints) and the store tells the manager of it.
  const POINT boat = {700, 800};
  H_DATABASE_bUpdateValueS32(FCID("ILON"), boat.x, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), boat.y, 2);
  // With SWID gone and the navigation state reset, default names start again at WP001, the name by
  // which the loop below finds the new waypoint.
  H_DATABASE_vDeleteEntry(FCID("SWID"));
  T_NAV_vResetState();
  g.InputState = STATE_OPTIONS_MENU;
  s_press(KEY_BIT_MARK);
  U16 made = 0xFFFF;
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; i++)
    if (T_NAV_TWR_pBank0()[i].u8Status == NAV_KIND_SAVED && std::string(T_NAV_TWR_pBank0()[i].sName) == "WP001") made = i;
  ASSERT_NE(made, 0xFFFF) << "the mark made a waypoint";
  EXPECT_EQ(T_NAV_TWR_pBank0()[made].pt.x, boat.x);
  EXPECT_EQ(T_NAV_TWR_pBank0()[made].pt.y, boat.y);
  BOOLEAN icac = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &icac, nullptr, nullptr));
  EXPECT_FALSE(icac) << "the mark goes to the boat";
  EXPECT_EQ(g.InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g.u16ShowItemIDs[g.u16HighlightIndex], made);
  // GO TO on a group: bad click; on a waypoint: navigation and the manager closes.
  for (U16 k = 0; k < g.u16ShowItemsCount; k++)
    if (g.u16ShowItemIDs[k] == grp) g.u16HighlightIndex = k;
  // Sorted by name the listing runs W00 to W11, WP001, X. The last two have the indices 12 and 13,
  // and both lie on the page that starts at 9.
  ASSERT_EQ(g.u16ShowItemIDs[g.u16HighlightIndex], grp) << "the group shares the marked waypoint's page";
  EXPECT_EQ(s_press(KEY_BIT_GOTO), "bad");
  // Row 0 of this page is index 9, the waypoint W09. GO TO needs the boat's fix set above: the
  // route gets two points, and the target is the second.
  g.u16HighlightIndex = 0;
  const U16 target = g.u16ShowItemIDs[0];
  ASSERT_TRUE(NAV_bIsWaypointLink(target));
  ASSERT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
  EXPECT_EQ(s_press(KEY_BIT_GOTO), "good");
  ASSERT_EQ(T_NAV_pCurrentRoute()->nCount, 2u) << "navigating from the boat";
  EXPECT_EQ(T_NAV_pCurrentRoute()->anWaypoint[1], target);
  EXPECT_EQ(g.InputState, STATE_SLEEP);
  EXPECT_FALSE(T_NAV_GROUP_bIsWPMWindowUp());
}

// ---------------------------------------------------------------- drawing
class NavManagerDraw : public NavManager {
 protected:
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2 + 1);
  BITMAP bitmap = {};
  void SetUp() override {
    // Overriding SetUp replaces the base version, so it is called by hand to prepare the store and
    // the root. The fonts must be ready before a frame is drawn.
    NavManager::SetUp();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  }
  // Renders one frame into the bitmap and returns the renderer's report of it, so row names and
  // the scroll thumb can be checked without reading pixels. Rendering may also change the manager:
  // a current group that cannot reach the root is replaced during the call.
  T_NAV_GROUP_FRAME_REPORT Frame(void) {
    WINDOW_SPECIFICATION w = {};
    T_NAV_GROUP_vRender(&bitmap, &w);
    T_NAV_GROUP_FRAME_REPORT r = {};
    T_NAV_GROUP_bLastFrame(&r);
    return r;
  }
  // A pixel by its y-up place on the screen.
  COLOR At(S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&bitmap, x, 599 - y); }
};

TEST_F(NavManagerDraw, ScrollThumbRowsAndTheHighlightFrame) {
  // 100 waypoints in nine bodies.
  std::vector<U16> all;
  for (U32 i = 0; i < 100; i++) all.push_back(s_wpt(10 + i, static_cast<S32>(i), 1, s_padded(i)));
  for (U32 b = 0; b < 9; b++) {
    // Eight full bodies hold 8 * 12 = 96 waypoints, and std::min ends the ninth at 100, so it
    // takes the last four. Body b sits in slot 301 + b and names slot 302 + b as the next, except
    // the ninth, which ends the chain.
    std::vector<U16> items(all.begin() + 12 * b, all.begin() + std::min<size_t>(100, 12 * b + 12));
    s_body(301 + b, b < 8 ? static_cast<U16>(0xC000 + 302 + b) : 0xFFFF, items);
  }
  const U16 grp = s_group(300, root, 0xC000 + 301, "Many");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, grp));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
  T_NAV_GROUP_vSetup();
  T_NAV_GROUP_FRAME_REPORT r = Frame();
  EXPECT_EQ(r.nRows, 9u);
  EXPECT_EQ(std::string(r.aRowNames[0]), "W00");
  EXPECT_TRUE(r.bChart) << "a waypoint previews";
  EXPECT_TRUE(g_navGroup.has("chart"));
  // Row 0's frame: colour 241 along its bottom edge at y 39 + 371.
  EXPECT_EQ(At(2 + 20, 410), NAV_GROUP_DOUBLES_colEntry(241));
  EXPECT_NE(At(2 + 20, 410 - 41), NAV_GROUP_DOUBLES_colEntry(241)) << "row 1 is not framed";
  T_NAV_GROUP_bEnterGroup(grp, all[45]);
  g.u16FirstShowItemIndexInList = 45;
  T_NAV_GROUP_vUpdateShownRows();
  r = Frame();
  EXPECT_EQ(r.nThumbHeight, 33);
  EXPECT_EQ(r.nThumbBottom, 171);
  EXPECT_EQ(std::string(r.aRowNames[0]), "W45");
}

TEST_F(NavManagerDraw, EmptyTextsAndNamesThatFillTheirField) {
  const U16 grp = s_group(200, root, 0xFFFF, "E");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, grp));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
  T_NAV_GROUP_vSetup();
  EXPECT_EQ(g.InputState, STATE_OPTIONS_MENU);
  EXPECT_TRUE(Frame().bEmptyText);
  // A waypoint name of 30 wide characters in a 16-bit language: 15 characters and "...".
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_JAPANESE, 2);
  U_WSTRING_vUpdateCurrentLanguage();
  ROUTE r = {};
  r.u32DateTime = 4;
  r.nCount = 0;
  // Ten two-byte characters fill the 20 bytes of the name, which leaves no room for a terminator.
  // Reading has to stop at the end of the field.
  for (int i = 0; i < 10; i++) {
    r.sName[2 * i] = static_cast<char>(0xFF);
    r.sName[2 * i + 1] = static_cast<char>(0x21 + i);
  }
  const U16 idx = T_NAV_u16RouteAdd(&r);
  ASSERT_LT(idx, 50);
  s_body(201, 0xFFFF, {static_cast<U16>(0x8800 + idx)});
  s_group(200, root, 0xC000 + 201, "E");
  g.InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  const T_NAV_GROUP_FRAME_REPORT f = Frame();
  // The language is put back before the checks below, because a failing ASSERT ends the test and
  // would leave Japanese set for the tests after it.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
  U_WSTRING_vUpdateCurrentLanguage();
  ASSERT_EQ(f.nRows, 1u);
  // A name that fills its 20-byte field without a terminator is read within the field, whole
  // (10 wide characters fit 337 pixels) and terminated.
  EXPECT_EQ(std::memcmp(f.aRowNames[0], r.sName, 20), 0);
  EXPECT_EQ(f.aRowNames[0][20], 0);
  EXPECT_EQ(f.aRowNames[0][21], 0);
}

TEST_F(NavManagerDraw, AVanishedGroupFallsBackToTheDefaultAndAParentCycleToTheRoot) {
  const U16 a = s_wpt(10, 1, 1, "A");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, a));
  const U16 grp = s_group(200, root, 0xFFFF, "Def");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, grp));
  T_NAV_GROUP_vSetup();
  // The current group hangs from a parent cycle: the default (root) is entered.
  const U16 lost = s_group(210, 0xC000 + 211, 0xFFFF, "L1");
  s_group(211, lost, 0xFFFF, "L2");
  // The current group is set directly, without T_NAV_GROUP_bEnterGroup. It is therefore the next
  // frame that meets the parent cycle and has to repair it.
  g.u16CurrentGroupID = lost;
  Frame();
  EXPECT_EQ(g.u16CurrentGroupID, root);
  // The default no longer reaches the root: the root becomes the default.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
  // Rewriting slot 200 hangs the default group from the cycle too. Neither the current nor the
  // default group now leads to the root, so the frame enters the root and also stores it as the
  // new default.
  s_group(200, 0xC000 + 211, 0xFFFF, "Def");
  g.u16CurrentGroupID = lost;
  Frame();
  EXPECT_EQ(g.u16CurrentGroupID, root);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
}

}  // namespace
namespace {
TEST_F(NavManagerDraw, RowIconsAreDrawn) {
  const U16 grp = s_group(200, root, 0xFFFF, "G");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, grp));
  T_NAV_GROUP_vSetup();
  Frame();
  // Row 0 spans y 410 .. 450; its icon stands at x 12 from one pixel below the row's bottom.
  int other = 0;
  // The 32 by 34 pixels searched lie inside row 0. Pixels that differ from colour 237 are counted,
  // and more than 20 of them show that something is drawn, whatever the icon's shape.
  for (S32 y = 412; y < 446; y++)
    for (S32 x = 14; x < 46; x++)
      if (At(x, y) != NAV_GROUP_DOUBLES_colEntry(237)) other++;
  EXPECT_GT(other, 20) << "the group icon's pixels";
}
}  // namespace
namespace {
TEST_F(NavManager, AKeyClosesTheNoteAndThenActs) {
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, s_wpt(10, 1, 1, "A")));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, s_wpt(11, 2, 2, "B")));
  T_NAV_GROUP_vSetup();
  static char text[] = "Waypoint A added to Group Home";
  // Countdown 0 keeps the note up until a key comes. That one press then does both things: it
  // closes the note and moves the highlight from row 0 to row 1.
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(text, 0);
  ASSERT_NE(g.pPopupAlarmWindow, nullptr);
  EXPECT_EQ(s_press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(g.pPopupAlarmWindow, nullptr);
  EXPECT_EQ(g.u16HighlightIndex, 1);
}
}  // namespace
namespace {
// A box covers x to x + w - 1 and y to y + h - 1, so boxes that merely touch are disjoint: one at
// x 0 with w 10 ends just before one at x 10. Being apart on one axis is enough.
bool s_bDisjoint(const T_NAV_GROUP_BOX& a, const T_NAV_GROUP_BOX& b) {
  return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}
// The limits are inclusive, hence the - 1: a box at y 505 with a height of 54 ends at 558 and just
// fits the bar.
bool s_bInside(const T_NAV_GROUP_BOX& a, S32 x0, S32 y0, S32 x1, S32 y1) {
  return a.x >= x0 && a.y >= y0 && a.x + a.w - 1 <= x1 && a.y + a.h - 1 <= y1;
}
std::string s_box(const T_NAV_GROUP_BOX& a) {
  return std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.w) + "x" + std::to_string(a.h);
}

// The upper selection bar: the "Sort By" label, the sort order's name and the two selection
// arrows (which once covered the label's first letter and the order's last) are pairwise
// disjoint and inside the bar (y 505 to 558 of the list column), each arrow at its own end,
// for every order, in a group and in a route, with and without the readout column, in an 8-bit
// and a 16-bit language. The frame draws the arrows where the layout says.
TEST_F(NavManagerDraw, TheSortBarsArrowsLeaveItsTextsInSight) {
  NAV_GROUP_DOUBLES_vIconPalette();
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, s_wpt(10, 1, 1, "A")));
  T_NAV_GROUP_vSetup();
  struct Case {
    // Left edge of the list column: 0, or 160 beside the readout column. The column takes half of
    // the remaining width, 1024 / 2 = 512 or (1024 - 160) / 2 = 432 pixels.
    S32 x0;
    bool bRoute;
    U32 language;
  };
  const Case cases[] = {{0, false, LANGUAGE_ENGLISH}, {160, false, LANGUAGE_ENGLISH}, {0, true, LANGUAGE_ENGLISH},
                        {160, true, LANGUAGE_ENGLISH}, {0, false, LANGUAGE_JAPANESE}, {160, false, LANGUAGE_JAPANESE}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), c.language, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    // A route id in u16CurrentGroupID is enough to give the route's bar; no route is stored for
    // it. The real group is put back once the orders have been run through.
    const U16 saved = g.u16CurrentGroupID;
    if (c.bRoute) g.u16CurrentGroupID = 0x8800;
    const S32 w = (1024 - c.x0) / 2;
    // A group is tried with six sort orders. A route shows no order, so one pass is enough and
    // bOrder must be FALSE.
    for (S16 order = 0; order < (c.bRoute ? 1 : 6); order++) {
      g.s16SortByMenuSelection = order;
      const T_NAV_GROUP_SORT_BAR bar = T_NAV_GROUP_tSortBar(c.x0, w);
      const std::string at = "x0 " + std::to_string(c.x0) + (c.bRoute ? " route" : " order " + std::to_string(order)) +
                             " language " + std::to_string(c.language) + ": label " + s_box(bar.label) + " order " +
                             s_box(bar.order) + " left " + s_box(bar.left) + " right " + s_box(bar.right);
      EXPECT_EQ(bar.bOrder, c.bRoute ? FALSE : TRUE) << at;
      std::vector<T_NAV_GROUP_BOX> boxes = {bar.label, bar.left, bar.right};
      if (bar.bOrder) boxes.push_back(bar.order);
      for (size_t i = 0; i < boxes.size(); i++) {
        EXPECT_GT(boxes[i].w, 0) << at;
        EXPECT_TRUE(s_bInside(boxes[i], c.x0, 505, c.x0 + w - 1, 558)) << "box " << i << " outside the bar; " << at;
        for (size_t j = i + 1; j < boxes.size(); j++)
          EXPECT_TRUE(s_bDisjoint(boxes[i], boxes[j])) << "boxes " << i << " and " << j << "; " << at;
      }
      // The texts where the bar's rules put them; the arrows at the ends.
      EXPECT_EQ(bar.label.x, c.x0 + 9) << at;
      if (bar.bOrder) {
        // The order's name ends at a fixed distance from the right edge whatever its length: with
        // x0 0 and w 512 it ends at 498.
        EXPECT_EQ(bar.order.x + bar.order.w, c.x0 + w - 14) << at;
      }
      EXPECT_LE(bar.left.x - c.x0, 10) << at;
      EXPECT_LE(c.x0 + w - (bar.right.x + bar.right.w), 10) << at;
    }
    g.u16CurrentGroupID = saved;
  }
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
  U_WSTRING_vUpdateCurrentLanguage();
  // Drawn without the focus: each arrow's pixels fill its box's rows and columns.
  g.InputState = STATE_ITEM_LIST;
  g.s16SortByMenuSelection = 0;
  Frame();
  // The frame was drawn without the readout column, so the layout is asked for the same column, x0
  // 0 and width 512.
  const T_NAV_GROUP_SORT_BAR bar = T_NAV_GROUP_tSortBar(0, 512);
  for (const T_NAV_GROUP_BOX& a : {bar.left, bar.right}) {
    U32 inked = 0;
    for (S32 y = a.y; y < a.y + a.h; y++)
      for (S32 x = a.x; x < a.x + a.w; x++) inked += At(x, y) != NAV_GROUP_DOUBLES_colEntry(237);
    EXPECT_GT(inked, static_cast<U32>(a.w * a.h / 3)) << s_box(a);
    // Nothing of it outside its box on the row through its middle.
    EXPECT_EQ(At(a.x - 1, a.y + a.h / 2), NAV_GROUP_DOUBLES_colEntry(237)) << s_box(a);
  }
}
}  // namespace
