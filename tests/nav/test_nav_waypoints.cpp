// The waypoint store: halves and separator, compaction, kinds, overwrite, delete, bulk mode,
// counters, names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_visible.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "support/nav_doubles.h"
#include "support/navgen.h"

namespace {

WAYPOINT s_wp(U8 kind, bool notShared, const char* name = "W") {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.bWpNotShared = notShared ? 1 : 0;
  w.u32DateTime = 1;
  w.pt = {10, 20};
  std::strncpy(w.sName, name, sizeof w.sName);
  return w;
}

U16 s_add(U8 kind, bool notShared, const char* name = "W") {
  WAYPOINT w = s_wp(kind, notShared, name);
  return T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
}

// Waypoint files for the given slots (each its own name: the start keeps one of equal
// waypoints), then a restart of the store.
void s_files(const std::vector<std::pair<U16, U8>>& slots) {
  for (auto [slot, status] : slots) {
    navgen::WriteFile(NAV_DOUBLES_Root() + "/wpts/" + std::to_string(slot),
                      navgen::File(147984, 2, 3, slot, navgen::Waypoint(status, 1, 0, 5, 0, 0, "F" + std::to_string(slot))));
  }
  T_NAV_vInitTracksWaypointsRoutes();
}

std::string s_path(U32 slot) { return NAV_DOUBLES_Root() + "/wpts/" + std::to_string(slot); }

class NavWaypoints : public ::testing::Test {
 protected:
  void SetUp() override { NAV_DOUBLES_vFreshStore(); }
  void TearDown() override { H_DATABASE_vDeleteEntry(FCID("SLNG")); }
};

// Shared waypoints fill from the bottom (above the root group's header and body in slots 0 and 1),
// locked ones from the top (below the root's not-shared body in 2999), each half stopping six
// slots short of the separator (a man-overboard waypoint at it). An add never moves the bounds, so on
// a fresh store the shared half looked full at slot 1493 with 1,500 slots free above it, until
// a restart recounted them: a half that looks full is now counted again before the add refuses,
// and the separator moves to the middle of what is free.
TEST_F(NavWaypoints, HalvesAroundTheSeparator) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);  // point of sale: no files for 3,000 adds
  s_files({{2, 0x01}, {2998, 0x81}});
  S32 sep = 0;
  T_NAV_TWR_vGetSeparators(nullptr, nullptr, &sep);
  ASSERT_EQ(sep, 1500);
  std::vector<U16> shared, locked;
  for (U16 s; (s = s_add(NAV_KIND_SAVED, false)) != 0xFFFF;) shared.push_back(s);
  for (U16 s; (s = s_add(NAV_KIND_SAVED, true)) != 0xFFFF;) locked.push_back(s);
  ASSERT_EQ(shared.size(), 2981u);  // 3-2983: past the old separator
  EXPECT_EQ(shared.front(), 3);
  EXPECT_EQ(shared[1490], 1493);
  EXPECT_EQ(shared[1491], 1494);
  EXPECT_EQ(shared.back(), 2983);
  EXPECT_EQ(locked, (std::vector<U16>{2997}));  // below the locked waypoint at 2998
  T_NAV_TWR_vGetSeparators(nullptr, nullptr, &sep);
  EXPECT_EQ(sep, 2990);
  std::vector<U16> mob;
  for (bool notShared : {false, true})
    for (U16 s; (s = s_add(NAV_KIND_MOB, notShared)) != 0xFFFF;) mob.push_back(s);
  EXPECT_EQ(mob, (std::vector<U16>{2984, 2985, 2986, 2987, 2988, 2989, 2990, 2991, 2992, 2993, 2994, 2996}));
  std::vector<U32> free;
  for (U32 q = 0; q < NAV_WAYPOINT_SLOTS; q++)
    if (T_NAV_pGetWaypoint(q)->u8Status == NAV_KIND_FREE) free.push_back(q);
  EXPECT_EQ(free, (std::vector<U32>{2995}));
  EXPECT_EQ(T_NAV_pGetWaypoint(2999)->u8Status, NAV_KIND_GROUP_BODY) << "the root's not-shared body";
  EXPECT_FALSE(navgen::Exists(s_path(shared.front())));
  EXPECT_FALSE(navgen::Exists(s_path(shared.back())));
}

TEST_F(NavWaypoints, SharedRegionAtTheGapRecomputesFirst) {
  // Shared waypoints in 2-1494 (above the root group's header and body) and a not-shared one in
  // 1506, put into the table and recounted as a start does: too many for the start to link into
  // the root's chain, which would collect those it cannot reach.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  for (U16 s = 2; s <= 1494; s++) T_NAV_TWR_pBank(0)[s] = s_wp(NAV_KIND_SAVED, false, ("F" + std::to_string(s)).c_str());
  T_NAV_TWR_pBank(0)[1506] = s_wp(NAV_KIND_SAVED, true, "L");
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  S32 maxShare = 0, sep = 0;
  T_NAV_TWR_vGetSeparators(&maxShare, nullptr, &sep);
  ASSERT_EQ(maxShare, 1494);
  ASSERT_EQ(sep, 1500);
  for (U16 s = 1000; s <= 1494; s++) T_NAV_bDeleteWaypoint(s, TRUE);
  // The stale values would refuse the add; the recomputed separator lies at (999 + 1506) / 2.
  EXPECT_EQ(s_add(NAV_KIND_SAVED, false), 1000);
  T_NAV_TWR_vGetSeparators(&maxShare, nullptr, &sep);
  EXPECT_EQ(maxShare, 999);
  EXPECT_EQ(sep, 1252);
}

TEST_F(NavWaypoints, CompactionMendsRoutesOnFlash) {
  s_files({{2, 0x01}, {100, 0x01}, {101, 0x81}, {2998, 0x81}});
  ROUTE r = {};
  r.nCount = 2;
  r.u32DateTime = 9;
  r.anWaypoint[0] = 100;
  r.anWaypoint[1] = 101;
  ASSERT_EQ(T_NAV_nAddRoute(&r), 0);
  // The halves touch: a man-overboard add moves the lowest not-shared item up first.
  EXPECT_EQ(s_add(NAV_KIND_MOB, false), 3);  // the first free slot above the root and slot 2
  EXPECT_EQ(T_NAV_pGetWaypoint(101)->u8Status, NAV_KIND_FREE);
  EXPECT_EQ(T_NAV_pGetWaypoint(2997)->u8Status, NAV_KIND_SAVED);
  T_NAV_vInitTracksWaypointsRoutes();  // restart
  EXPECT_EQ(T_NAV_pGetRoute(0)->anWaypoint[1], 2997);
  EXPECT_EQ(T_NAV_pGetWaypoint(2997)->u8Status, NAV_KIND_SAVED);
  EXPECT_FALSE(navgen::Exists(s_path(101)));
}

TEST_F(NavWaypoints, SeparatorOffTakesTheLowestFreeSlot) {
  // Slots 0 and 1 hold the root group's header and body.
  for (int i = 2; i < 12; i++) ASSERT_EQ(s_add(NAV_KIND_SAVED, false), i);
  T_NAV_bDeleteWaypoint(2, FALSE);
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  EXPECT_EQ(s_add(NAV_KIND_SAVED, false), 2);
  EXPECT_EQ(s_add(NAV_KIND_SAVED, true), 2998);
}

TEST_F(NavWaypoints, OnlyWaypointKindsAreAdded) {
  for (U8 kind : {NAV_KIND_FREE, NAV_KIND_GROUP_HEADER, NAV_KIND_GROUP_BODY}) {
    EXPECT_EQ(s_add(kind, false), 0xFFFF) << int(kind);
  }
  EXPECT_TRUE(g_navSeams.calls.empty());
  // Slot 2, the first above the root group's header and body, stays free and without a file.
  EXPECT_EQ(T_NAV_pGetWaypoint(2)->u8Status, NAV_KIND_FREE);
  EXPECT_FALSE(navgen::Exists(s_path(2)));
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 0);
}

TEST_F(NavWaypoints, OverwriteMakesTemporarySavedAndKeepsManOverboard) {
  const U16 temp = s_add(NAV_KIND_TEMPORARY, false);
  EXPECT_FALSE(navgen::Exists(s_path(temp)));
  WAYPOINT w = s_wp(NAV_KIND_TEMPORARY, false, "NEW");
  T_NAV_vSaveWaypoint(temp, &w, FALSE, FALSE);
  EXPECT_EQ(T_NAV_pGetWaypoint(temp)->u8Status, NAV_KIND_SAVED);
  EXPECT_EQ(navgen::ReadFile(s_path(temp)).size(), 36u);
  const U16 mob = s_add(NAV_KIND_MOB, false);
  w = s_wp(NAV_KIND_MOB, false, "MOB");
  T_NAV_vSaveWaypoint(mob, &w, FALSE, FALSE);
  EXPECT_EQ(T_NAV_pGetWaypoint(mob)->u8Status, NAV_KIND_MOB);
  EXPECT_EQ(navgen::ReadFile(s_path(mob))[8], NAV_KIND_MOB);
}

TEST_F(NavWaypoints, DeletingATemporaryWaypointAnswersFalse) {
  const U16 temp = s_add(NAV_KIND_TEMPORARY, false);
  g_navSeams.calls.clear();
  g_navShared.calls.clear();
  EXPECT_FALSE(T_NAV_bDeleteWaypoint(temp, FALSE));
  EXPECT_EQ(T_NAV_pGetWaypoint(temp)->u8Status, NAV_KIND_FREE);
  EXPECT_EQ(g_navShared.count("delete " + std::to_string(temp)), 1u);
  const U16 saved = s_add(NAV_KIND_SAVED, false);
  ASSERT_TRUE(navgen::Exists(s_path(saved)));
  EXPECT_TRUE(T_NAV_bDeleteWaypoint(saved, FALSE));
  EXPECT_FALSE(navgen::Exists(s_path(saved)));
  EXPECT_FALSE(T_NAV_bDeleteWaypoint(saved, FALSE));  // already free
}

TEST_F(NavWaypoints, DeletionClearsWhatNamesTheSlot) {
  const U16 cursor = s_add(NAV_KIND_SAVED, false), rings = s_add(NAV_KIND_SAVED, false);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), cursor, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), rings, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("IGWP"), rings, P_NORMAL);
  auto item = [](FOURCHARID id) {
    U32 u = 0xDEADBEEF;
    H_DATABASE_bFetchU32(id, &u, nullptr, nullptr);
    return u;
  };
  T_NAV_bDeleteWaypoint(cursor, FALSE);
  EXPECT_EQ(item(FCID("ICWP")), 0xFFFFu);  // the cursor waypoint cleared
  EXPECT_EQ(item(FCID("ITWP")), rings);    // the rings stay
  T_NAV_bDeleteWaypoint(rings, FALSE);
  EXPECT_EQ(item(FCID("ITWP")), 0xFFFFu);  // the rings removed
  EXPECT_EQ(item(FCID("IGWP")), rings);    // the grid of the same waypoint stays
}

TEST_F(NavWaypoints, BulkModeRefreshesOnceAtTheEnd) {
  // On one spot, "V" and "W" by turns from slot 2 (above the root group's header and body): each
  // slot from 4 on equals the one two below it (a duplicate), and slots 2 and 3 overlap in the
  // declutter tables (level 20).
  H_DATABASE_bUpdateValueS32(FCID("SNCS"), 20, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SNCL"), 20, P_NORMAL);
  T_NAV_TWR_vInitialScan();
  const S32* right = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
  const S32* left = T_NAV_TWR_pGetDeclutterWaypointTable(TRUE);
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  for (int i = 2; i < 102; i++) ASSERT_EQ(s_add(NAV_KIND_TEMPORARY, false, i % 2 == 0 ? "V" : "W"), i);
  // Bulk mode: neither table has seen the adds.
  for (U32 i = 4; i < 102; i++) ASSERT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(i)) << i;
  EXPECT_NE(right[2], NAV_DECLUTTER_OVERLAP);
  EXPECT_NE(left[3], NAV_DECLUTTER_OVERLAP);
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  // The end: both tables scanned once over everything.
  for (U32 i = 4; i < 102; i++) {
    ASSERT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(i)) << i;
    EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(i), i - 2) << i;  // the equal slot before it
  }
  EXPECT_EQ(right[2], NAV_DECLUTTER_OVERLAP);
  EXPECT_EQ(left[3], NAV_DECLUTTER_OVERLAP);
  EXPECT_EQ(g_navShared.count("bulk"), 1u);
  // Outside bulk mode an add refreshes its own slot: a "V" is a duplicate at once, an "X" on
  // the same spot overlaps at once.
  ASSERT_EQ(s_add(NAV_KIND_TEMPORARY, false, "V"), 102);
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(102));
  const U32 equal = T_NAV_TWR_nGetDuplicateWaypointIndex(102);  // an equal "V" below it
  EXPECT_LT(equal, 102u);
  EXPECT_EQ(std::string(T_NAV_pGetWaypoint(equal)->sName), "V");
  ASSERT_EQ(s_add(NAV_KIND_TEMPORARY, false, "X"), 103);
  EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(103));
  EXPECT_EQ(right[103], NAV_DECLUTTER_OVERLAP);
  EXPECT_EQ(left[103], NAV_DECLUTTER_OVERLAP);
  H_DATABASE_vDeleteEntry(FCID("SNCS"));
  H_DATABASE_vDeleteEntry(FCID("SNCL"));
}

TEST_F(NavWaypoints, NameCounters) {
  struct Case {
    const char* name;
    S32 counter;
  };
  for (const Case& c : {Case{"WP12345", 1}, Case{"AB0042", 1}, Case{"IC007", 7}, Case{"WP9999", 9999}}) {
    EXPECT_EQ(T_NAV_TWR_s32NameCounter(c.name), c.counter) << c.name;
  }
  // At start the highest counter found goes into "SWID", never above 99999.
  navgen::WriteFile(s_path(3), navgen::File(147984, 2, 3, 3, navgen::Waypoint(1, 1, 0, 5, 0, 0, "WP0042")));
  navgen::WriteFile(s_path(4), navgen::File(147984, 2, 3, 4, navgen::Waypoint(1, 1, 0, 5, 0, 0, "HOME")));
  T_NAV_vInitTracksWaypointsRoutes();
  S32 swid = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &swid, nullptr, nullptr));
  EXPECT_EQ(swid, 42);
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 250000, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &swid, nullptr, nullptr));
  EXPECT_EQ(swid, 99999);
}

TEST_F(NavWaypoints, KoreanNamesCarryTheMarker) {
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 23, P_NORMAL);
  WAYPOINT w = s_wp(NAV_KIND_SAVED, false, "");
  const char wide[12] = {0, 'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 0, 0};
  std::memcpy(w.sName, wide, sizeof wide);
  const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  const U8 expected[12] = {0xFD, 0xFF, 0, 'A', 0, 'B', 0, 'C', 0, 'D', 0, 0};
  EXPECT_EQ(std::memcmp(T_NAV_pGetWaypoint(slot)->sName, expected, 12), 0);
}

TEST_F(NavWaypoints, NameCopyStaysInsideTheBuffer) {
  const U16 slot = s_add(NAV_KIND_SAVED, false, "LONGNAME123");
  char buffer[4] = {'x', 'x', 'x', 'x'};
  T_NAV_vCopyWaypointName(slot, buffer, 0);
  EXPECT_EQ(std::string(buffer, 4), "xxxx");
  T_NAV_vCopyWaypointName(slot, buffer, 1);
  EXPECT_EQ(std::string(buffer, 4), std::string("\0xxx", 4));
  T_NAV_vCopyWaypointName(slot, buffer, 3);
  EXPECT_EQ(std::string(buffer, 4), std::string("LO\0x", 4));
  char full[13];
  T_NAV_vCopyWaypointName(slot, full, sizeof full);
  EXPECT_STREQ(full, "LONGNAME123");
}

TEST_F(NavWaypoints, UnnamedAddsTakeTheDataManagersDefaultNames) {
  // The counter starts absent: the first unnamed add is "WP001".
  const U16 first = s_add(NAV_KIND_SAVED, false, "");
  EXPECT_STREQ(T_NAV_pGetWaypoint(first)->sName, "WP001");
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 6, P_NORMAL);
  const U16 named = s_add(NAV_KIND_SAVED, false, "");
  EXPECT_STREQ(T_NAV_pGetWaypoint(named)->sName, "WP007");
  const U16 kept = s_add(NAV_KIND_SAVED, false, "OWN");
  EXPECT_STREQ(T_NAV_pGetWaypoint(kept)->sName, "OWN") << "a named add keeps its name";
}

TEST_F(NavWaypoints, MotorWaypointsAreLinkedUnlessTemporary) {
  // The data manager's visibility marks cleared (nothing is visible) and no new waypoint to
  // highlight.
  T_NAV_GROUP_vResetState();
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  WAYPOINT w = s_wp(NAV_KIND_SAVED, false, "KF1");
  const U16 saved = T_NAV_u16SaveWaypointFromVectro(&w);
  EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(saved));
  EXPECT_EQ(g_NavGroup.u16NewMarkedWpUid, saved);
  EXPECT_EQ(NAV_DOUBLES_nInGroup(saved), 1u) << "linked into the default group";
  const size_t linked = NAV_DOUBLES_Children().size();
  w = s_wp(NAV_KIND_TEMPORARY, false, "T");
  const U16 temporary = T_NAV_u16SaveWaypointFromVectro(&w);
  ASSERT_NE(temporary, 0xFFFF);
  EXPECT_EQ(NAV_DOUBLES_Children().size(), linked);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(temporary));
  EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(temporary));
  EXPECT_EQ(g_NavGroup.u16NewMarkedWpUid, saved);
  T_NAV_GROUP_vResetState();
}

TEST_F(NavWaypoints, DistanceFromTheBoat) {
  U_CONVERT_vInitialiseConversionUtility();  // as the system start does before any task runs
  POINT north = {};
  const POSITION oneMinute = {1.0 / 60.0, 0.0};
  nv_DegrToMeter(&oneMinute, &north);
  ASSERT_GT(north.y, 1800);
  WAYPOINT w = s_wp(NAV_KIND_SAVED, false, "N");
  w.pt = north;
  const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 0, P_NORMAL);
  double lat = 0, lon = 1;
  float nm = 0;
  T_NAV_TWR_vEvalWP(slot, &lat, &lon, &nm);
  EXPECT_NEAR(lat, 1.0 / 60.0, 1e-5);
  EXPECT_NEAR(lon, 0.0, 1e-9);
  EXPECT_NEAR(nm, 1.0, 1e-3);
  EXPECT_NEAR(static_cast<double>(T_NAV_u32BoatPosToWayptinFt(slot)), 6076.0, 8.0);
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  H_DATABASE_vDeleteEntry(FCID("ILON"));
}

TEST_F(NavWaypoints, RoomTestsStopAtTheSeparator) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  s_files({{2, 0x01}, {2998, 0x81}});  // separator 1500
  EXPECT_TRUE(T_NAV_bThereIsMoreRoomForWP(FALSE));
  EXPECT_TRUE(T_NAV_bThereIsMoreRoomForWP(TRUE));
  // The two waypoints gone (the root group's files kept).
  std::filesystem::remove(s_path(2));
  std::filesystem::remove(s_path(2998));
  std::vector<std::pair<U16, U8>> slots;
  for (U16 s = 2; s < 10; s++) slots.push_back({s, 0x01});  // above the root's header and body
  slots.push_back({11, 0x81});
  s_files(slots);  // separator 10: the walk up over the shared items stops at it
  S32 sep = 0;
  T_NAV_TWR_vGetSeparators(nullptr, nullptr, &sep);
  ASSERT_EQ(sep, 10);
  EXPECT_FALSE(T_NAV_bThereIsMoreRoomForWP(FALSE));
  EXPECT_TRUE(T_NAV_bThereIsMoreRoomForWP(TRUE));
}

}  // namespace
