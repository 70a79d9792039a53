// Waypoint duplicates, declutter and searches: the duplicate and declutter tables of the four
// banks, the nearest-waypoint, exact-position and AIS searches, the equal waypoint in a data
// space, the slot iterator and the name order of point entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "engine/ais_pool.h"
#include "instruments/nmea/t_nmea.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "support/nav_doubles.h"

namespace {

WAYPOINT s_wp(S32 x, S32 y, const char* name, U32 date = 100, U8 kind = NAV_KIND_SAVED) {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.u8Icon = 3;
  w.u16Depth = 250;
  w.u32DateTime = date;
  w.pt = {x, y};
  std::strncpy(w.sName, name, sizeof w.sName);
  return w;
}

U32 s_index(U32 bank, U32 slot) { return (bank << 12) | slot; }

// Writes a slot straight into its bank and raises the bank's high-water mark.
void s_put(U32 bank, U32 slot, const WAYPOINT& w) {
  T_NAV_TWR_pBank(bank)[slot] = w;
  if (T_NAV_TWR_nGetMaxUsedWaypointIndex(static_cast<int>(bank)) < static_cast<int>(slot) + 1) {
    T_NAV_TWR_vSetMaxUsedWaypointIndex(static_cast<int>(bank), static_cast<S32>(slot) + 1);
  }
}

class NavScan : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    for (U32 b = 1; b < NAV_WAYPOINT_BANKS; b++) T_NAV_TWR_vInitWaypointTable(static_cast<int>(b));
    H_DATABASE_bUpdateValueS32(FCID("SNCS"), 20, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("SNCL"), 20, P_NORMAL);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
    T_NAV_TWR_vInitialScan();  // empty tables
  }
  void TearDown() override {
    for (FOURCHARID id : {FCID("SNCS"), FCID("SNCL"), FCID("SAIS"), FCID("ILAT"), FCID("ILON")})
      H_DATABASE_vDeleteEntry(id);
  }
  static S32 right(U32 index) { return T_NAV_TWR_pGetDeclutterWaypointTable(FALSE)[index]; }
  static S32 left(U32 index) { return T_NAV_TWR_pGetDeclutterWaypointTable(TRUE)[index]; }
};

TEST_F(NavScan, DuplicatesFlagTheLaterOfTwoEqualSlots) {
  WAYPOINT a = s_wp(1000, 2000, "SAME");
  WAYPOINT hidden = a;
  hidden.bHide = 1;  // the status byte is not compared
  WAYPOINT undated = s_wp(5, 5, "ZERO", 0);
  WAYPOINT otherIcon = a;
  otherIcon.u8Icon = 4;
  s_put(0, 0, a);
  s_put(0, 1, otherIcon);
  s_put(0, 2, undated);
  s_put(1, 5, hidden);
  s_put(2, 7, undated);  // a date of 0 still takes part in the duplicate test
  T_NAV_TWR_vScanForDuplicates();
  EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(0));
  EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(1));
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(s_index(1, 5)));
  EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(s_index(1, 5)), 0u);
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(s_index(2, 7)));
  EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(s_index(2, 7)), 2u);

  // An add tests only its own slot from index 0: an earlier equal slot flags the new one, and a
  // later equal slot is flagged itself.
  s_put(0, 3, a);
  T_NAV_TWR_vSetDuplicateFlag(3, 0);
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(3));
  EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(3), 0u);
  // The one-slot test never clears: slot 3 freed and tested again stays flagged.
  T_NAV_TWR_pBank(0)[3].u8Status = NAV_KIND_FREE;
  T_NAV_TWR_vSetDuplicateFlag(3, 0);
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(3));

  // Only the full rescan clears: slot 0 deleted, the bank-1 slot is no longer a duplicate.
  T_NAV_TWR_pBank(0)[0].u8Status = NAV_KIND_FREE;
  T_NAV_TWR_vScanForDuplicates();
  EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(3));
  EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(s_index(1, 5)));
  // Switched off, the rescan leaves the tables alone.
  T_NAV_TWR_vSetDuplicateFlag(s_index(1, 5), 0);
  T_NAV_TWR_pBank(0)[0].u8Status = NAV_KIND_SAVED;
  T_NAV_TWR_vSetDuplicateFlag(0, 0);
  ASSERT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(s_index(1, 5)));
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
  T_NAV_TWR_pBank(0)[0].u8Status = NAV_KIND_FREE;
  T_NAV_TWR_vInitialScan();
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(s_index(1, 5)));
  // Indexes outside the banks are not duplicates and change nothing.
  EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(16384));
  T_NAV_TWR_vSetDuplicateFlag(0xFFFF, 0);
  T_NAV_TWR_vSetDuplicateFlag(0, 0xFFFF);
}

TEST_F(NavScan, StoreAddsAndDeletesReachTheTables) {
  // An add flags the new slot in the tables at once and a delete's full rescan clears it.
  WAYPOINT a = s_wp(0, 0, "A"), b = s_wp(0, 0, "A"), c = s_wp(1000, 0, "C");
  const U16 first = T_NAV_u16WaypointAdd(&a, TRUE, FALSE);
  const U16 second = T_NAV_u16WaypointAdd(&b, TRUE, FALSE);
  const U16 third = T_NAV_u16WaypointAdd(&c, TRUE, FALSE);
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(second));
  EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(second), first);
  EXPECT_EQ(right(first), -1);  // 1000 m is 4 pixels at level 20
  EXPECT_EQ(right(third), -1);
  EXPECT_TRUE(T_NAV_bDeleteWaypoint(first, FALSE));
  EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(second));
  EXPECT_EQ(right(second), -1);  // no longer a duplicate: it declutters against the third
}

TEST_F(NavScan, DeclutterAtLevel20WithTheLargeIcons) {
  // Level 20: 4096 units of 2^-20 pixels per metre, 256 m a pixel, a window of 262,144 m; the
  // limits are one and a half of the first large waypoint icon's width and height in pixels.
  S32 width = 0, height = 0;
  T_NAV_TWR_vGetLargeIconSize(&width, &height);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  const S32 across = static_cast<S32>(width * 1.5), down = static_cast<S32>(height * 1.5);
  ASSERT_LT(across + 33, 1000) << "the positions below stay within the window";
  const S32 apart = (across + 33) * 256;  // the same row, a clear gap between the icons
  s_put(0, 0, s_wp(0, 0, "A"));
  s_put(0, 1, s_wp((across - 2) * 256, 100, "B"));  // two pixels within the limit: overlapping icons
  s_put(0, 2, s_wp(5000000, 5000000, "ALONE"));
  s_put(0, 3, s_wp(200000, 500000, "LEFT"));
  s_put(0, 4, s_wp(200000 + apart, 500000, "RIGHT"));
  s_put(0, 5, s_wp(0, 0, "UNDATED", 0));
  s_put(1, 0, s_wp(20038000, -3000000, "EAST"));
  s_put(1, 1, s_wp(-20038000, -3000000, "WEST"));  // 600 m across the 180th meridian
  s_put(2, 0, s_wp(-5000000, 0, "FAR1"));
  s_put(2, 1, s_wp(-5000000 + 300000, 0, "FAR2"));  // beyond the window
  T_NAV_TWR_vInitialScan();
  EXPECT_EQ(right(0), -1);
  EXPECT_EQ(right(1), -1);
  EXPECT_EQ(right(2), NAV_DECLUTTER_FREE);
  EXPECT_EQ(right(3), apart);
  EXPECT_EQ(right(4), NAV_DECLUTTER_FREE);
  EXPECT_EQ(right(5), NAV_DECLUTTER_FREE);  // a date of 0 takes no part
  EXPECT_EQ(right(s_index(1, 0)), -1);
  EXPECT_EQ(right(s_index(1, 1)), -1);
  EXPECT_EQ(right(s_index(2, 0)), NAV_DECLUTTER_FREE);
  EXPECT_EQ(right(s_index(2, 1)), NAV_DECLUTTER_FREE);
  for (U32 i : {0u, 1u, 2u, 3u, 4u, 5u}) EXPECT_EQ(left(i), right(i)) << i;

  // A row apart (one pixel past the height's limit above) the icons do not meet and there is no
  // room to take.
  s_put(0, 6, s_wp(300000, -2000000, "LOW"));
  s_put(0, 7, s_wp(301000, -2000000 + (down + 1) * 256, "HIGH"));
  // A duplicate of RIGHT on the same spot is left out as source and as partner.
  s_put(0, 8, s_wp(200000 + apart, 500000, "RIGHT"));
  T_NAV_TWR_vInitialScan();
  EXPECT_EQ(right(6), NAV_DECLUTTER_FREE);
  EXPECT_EQ(right(7), NAV_DECLUTTER_FREE);
  ASSERT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(8));
  EXPECT_EQ(right(4), NAV_DECLUTTER_FREE);
  EXPECT_EQ(right(8), NAV_DECLUTTER_FREE);
  EXPECT_EQ(right(3), apart);

  // B removed. The left pane at level 10 (a window of 256 m) is rebuilt alone: the main table
  // still shows the overlap, until it is rebuilt too.
  T_NAV_TWR_pBank(0)[1].u8Status = NAV_KIND_FREE;
  H_DATABASE_bUpdateValueS32(FCID("SNCL"), 10, P_NORMAL);
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_LEFT);
  EXPECT_EQ(left(0), NAV_DECLUTTER_FREE);
  EXPECT_EQ(left(3), NAV_DECLUTTER_FREE);  // RIGHT lies beyond the window
  EXPECT_EQ(right(0), -1);
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_RIGHT);
  EXPECT_EQ(right(0), NAV_DECLUTTER_FREE);
  EXPECT_EQ(right(3), apart);
  // Switched off, a rescan changes nothing; an add still updates its own slot.
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
  s_put(0, 1, s_wp((across - 2) * 256, 100, "B"));
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  EXPECT_EQ(right(0), NAV_DECLUTTER_FREE);
  T_NAV_TWR_vDeclutterWaypointsAdd(1);
  EXPECT_EQ(right(0), -1);
  EXPECT_EQ(right(1), -1);
}

TEST_F(NavScan, DeclutterScaleLevelsOutsideTheChartsRange) {
  // Levels are shifted in 64 bits: a level above 32 counts as 32 (one 2^-20 pixel per metre),
  // levels of 1 and below have a window of 0 metres. All of them are clean under UBSan.
  s_put(0, 0, s_wp(0, 0, "A"));
  s_put(0, 1, s_wp(1000, 0, "B"));
  struct Case {
    S32 level;
    S32 expected;
  };
  for (const Case& c : {Case{0, NAV_DECLUTTER_FREE}, Case{1, NAV_DECLUTTER_FREE}, Case{-5, NAV_DECLUTTER_FREE},
                        Case{2, NAV_DECLUTTER_FREE}, Case{32, -1}, Case{40, -1}, Case{INT32_MAX, -1},
                        Case{INT32_MIN, NAV_DECLUTTER_FREE}}) {
    std::vector<S32> table(NAV_SLOT_INDEXES, NAV_DECLUTTER_FREE);
    T_NAV_TWR_vSetDeclutterFlag(0, 1, static_cast<U32>(c.level), table.data());
    EXPECT_EQ(table[0], c.expected) << c.level;
    EXPECT_EQ(table[1], c.expected) << c.level;
  }
  // Level 12 (a pixel is 1,048,576 m): positions at the ends of the S32 range neither overflow
  // nor wrap into neighbours.
  s_put(0, 2, s_wp(INT32_MAX, INT32_MAX, "MAX"));
  s_put(0, 3, s_wp(INT32_MIN, INT32_MIN, "MIN"));
  std::vector<S32> table(NAV_SLOT_INDEXES, NAV_DECLUTTER_FREE);
  T_NAV_TWR_vSetDeclutterFlag(2, 0, 12, table.data());
  EXPECT_EQ(table[3], NAV_DECLUTTER_FREE);
}

TEST_F(NavScan, FullRescanEqualsTheOneSlotUpdates) {
  // The full rescans equal the one-slot update of every slot from its next index: random slots in
  // all banks, some undated, some equal, some across the 180th meridian, at two levels.
  std::srand(11);
  for (U32 b = 0; b < NAV_WAYPOINT_BANKS; b++) {
    for (U32 s = 0; s < 500; s++) {
      const int r = std::rand();
      const S32 x = (r % 3 == 0 ? 20038300 - 30000 : 0) + std::rand() % 60000;
      WAYPOINT w = s_wp(NAV_s32WrapX(x), std::rand() % 40000, r % 7 == 0 ? "SAME" : "W", r % 11 == 0 ? 0 : 5);
      if (r % 7 == 0) w.pt = {100, 100};
      if (r % 13 == 0) w.u8Status = NAV_KIND_FREE;
      s_put(b, s, w);
    }
  }
  H_DATABASE_bUpdateValueS32(FCID("SNCS"), 16, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SNCL"), 14, P_NORMAL);
  T_NAV_TWR_vInitialScan();
  for (int pane = 0; pane < 2; pane++) {
    std::vector<S32> reference(NAV_SLOT_INDEXES, NAV_DECLUTTER_FREE);
    for (U32 b = 0; b < NAV_WAYPOINT_BANKS; b++) {
      for (U32 s = 0; s < 500; s++) {
        const WAYPOINT& w = T_NAV_TWR_pBank(b)[s];
        if (w.u8Status == NAV_KIND_FREE || w.u32DateTime == 0) continue;
        T_NAV_TWR_vSetDeclutterFlag(s_index(b, s), s_index(b, s) + 1, pane == 0 ? 16 : 14, reference.data());
      }
    }
    const S32* table = T_NAV_TWR_pGetDeclutterWaypointTable(pane == 1 ? TRUE : FALSE);
    U32 differences = 0, overlaps = 0, rooms = 0;
    for (U32 i = 0; i < NAV_SLOT_INDEXES; i++) {
      differences += table[i] != reference[i] ? 1 : 0;
      overlaps += reference[i] == -1 ? 1 : 0;
      rooms += reference[i] > 0 && reference[i] != NAV_DECLUTTER_FREE ? 1 : 0;
    }
    EXPECT_EQ(differences, 0u) << pane;
    EXPECT_GT(overlaps, 10u) << pane;
    EXPECT_GT(rooms, 10u) << pane;
  }
}

TEST_F(NavScan, NearestWaypointAndTheWaypointAtAPosition) {
  s_put(0, 0, s_wp(1000, 1000, "FAR"));
  s_put(0, 1, s_wp(81, 0, "OUT"));     // outside the square of half side 80
  s_put(1, 0, s_wp(40, 30, "PEER"));   // 70 from the point
  s_put(0, 2, s_wp(30, 40, "LOCAL"));  // 70 too, later in slot order but in the lower bank
  s_put(0, 3, s_wp(0, 0, "GROUP", 100, NAV_KIND_GROUP_HEADER));
  EXPECT_EQ(T_NAV_nFindNearbyWaypoint(POINT{0, 0}, 50, 80, 0), 2);
  T_NAV_TWR_pBank(0)[2].u8Status = NAV_KIND_FREE;
  EXPECT_EQ(T_NAV_nFindNearbyWaypoint(POINT{0, 0}, 80, 50, 0), s_index(1, 0));
  EXPECT_EQ(T_NAV_nFindNearbyWaypoint(POINT{0, 0}, 35, 35, 0), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_nFindNearbyWaypoint(POINT{0, 0}, -1, -1, 0), NAV_NO_INDEX);
  // Across the 180th meridian.
  s_put(2, 4, s_wp(20038290, 0, "EAST"));
  EXPECT_EQ(T_NAV_nFindNearbyWaypoint(POINT{-20038290, 0}, 50, 50, 0), s_index(2, 4));
  // The ends of the S32 range: no overflow in the square or the score.
  s_put(3, 0, s_wp(INT32_MIN, INT32_MIN, "CORNER"));
  EXPECT_EQ(T_NAV_nFindNearbyWaypoint(POINT{INT32_MIN, INT32_MIN}, INT32_MAX, INT32_MAX, 0), s_index(3, 0));

  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{40, 30}, FALSE), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{40, 30}, TRUE), s_index(1, 0));
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{1000, 1000}, FALSE), 0);
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{0, 0}, TRUE), NAV_NO_INDEX);  // a group slot is no waypoint
}

TEST_F(NavScan, NearestAisTarget) {
  AISPOOL* pool = T_NMEA_pAisPool();
  std::memset(pool, 0, sizeof *pool);
  auto target = [&](U32 i, bool valid, double lat, double lon) {
    pool->TargetStruct[i].aisInfo.validTarget = valid ? TRUE : FALSE;
    pool->TargetStruct[i].aisInfo.MMSI = 1000 + i;
    pool->TargetStruct[i].aisInfo.Latitude = lat;
    pool->TargetStruct[i].aisInfo.Longitude = lon;
  };
  target(0, true, 1.0, 0.0);                                       // 60 nautical miles north
  target(1, false, 0.01, 0.0);                                     // not valid
  target(2, true, std::numeric_limits<double>::quiet_NaN(), 0.0);  // no position
  target(3, true, 0.0, 0.5);                                       // 30 nautical miles east
  target(4, true, 2.0, 0.0);
  pool->NumOfTargets = 5;
  const POINT origin = {0, 0};
  ais_DeviceInfo* found = reinterpret_cast<ais_DeviceInfo*>(1);
  EXPECT_FALSE(T_NAV_bFindNearbyAisTarget(&origin, 0, &found));  // "SAIS" absent
  EXPECT_EQ(found, nullptr);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), FALSE, P_NORMAL);
  EXPECT_FALSE(T_NAV_bFindNearbyAisTarget(&origin, 0, &found));
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, P_NORMAL);
  ASSERT_TRUE(T_NAV_bFindNearbyAisTarget(&origin, 0, &found));  // no limit: the nearest valid one
  EXPECT_EQ(found, &pool->TargetStruct[3]);
  EXPECT_FALSE(T_NAV_bFindNearbyAisTarget(&origin, 10, &found));
  EXPECT_EQ(found, nullptr);
  ASSERT_TRUE(T_NAV_bFindNearbyAisTarget(&origin, 45, &found));
  EXPECT_EQ(found, &pool->TargetStruct[3]);
  pool->NumOfTargets = 0;
  EXPECT_FALSE(T_NAV_bFindNearbyAisTarget(&origin, 0, &found));
}

TEST_F(NavScan, SlotIteratorAndEqualWaypoints) {
  s_put(0, 0, s_wp(0, 0, "A"));
  s_put(0, 2, s_wp(0, 0, "B"));
  s_put(2, 1, s_wp(0, 0, "C"));
  auto walk = [](BOOLEAN onlyPeers) {
    std::vector<S32> seen;
    S32 index = 0xFFFF;
    WAYPOINT* slot = nullptr;
    while (T_NAV_bScanWaypoints(&index, &slot, onlyPeers) && seen.size() < 100) {
      EXPECT_EQ(slot, T_NAV_TWR_pBank(NAV_u32Bank(index)) + NAV_u32Slot(index));
      seen.push_back(index);
    }
    return seen;
  };
  // Every slot below each mark, whatever its kind; bank 1 (mark 0) is passed over.
  EXPECT_EQ(walk(FALSE), (std::vector<S32>{0, 1, 2, 0x2000, 0x2001}));
  EXPECT_EQ(walk(TRUE), (std::vector<S32>{0x2000, 0x2001}));

  WAYPOINT a = s_wp(7, 8, "NAME");
  WAYPOINT b = a;
  b.u8Status = NAV_KIND_TEMPORARY;
  b.bHide = 1;
  EXPECT_TRUE(T_NAV_bWaypointCompare(&a, &b));
  b.u16Depth = 1;
  EXPECT_FALSE(T_NAV_bWaypointCompare(&a, &b));
  // Equal waypoint in a data space: saved and man-overboard slots only, below its count.
  std::vector<WAYPOINT> slots(10);
  NAV_DATA_SPACE space = {};
  space.pWaypoint = slots.data();
  space.u16WaypointCount = 10;
  slots[1] = a;
  slots[1].u8Status = NAV_KIND_TEMPORARY;
  slots[4] = a;
  slots[4].u8Status = NAV_KIND_MOB;
  EXPECT_EQ(T_NAV_TWR_u16FindWaypointEX(&space, &a), 4);
  space.u16WaypointCount = 4;
  EXPECT_EQ(T_NAV_TWR_u16FindWaypointEX(&space, &a), NAV_NO_INDEX);
  s_put(0, 5, a);
  EXPECT_EQ(T_NAV_TWR_u16FindWaypointEX(nullptr, &a), 5);
}

TEST_F(NavScan, NameOrderOfPointEntries) {
  s_put(0, 0, s_wp(0, 0, "b"));
  s_put(0, 1, s_wp(0, 0, "B"));
  ROUTE* r = T_NAV_pGetRoute(3);
  std::memset(r, 0, sizeof *r);
  std::strcpy(r->sName, "a route");
  ST_POINT_TYPE_INDEX wb = {}, wB = {}, start = {}, end = {}, bad = {};
  wb.nIndex = 0;
  wB.nIndex = 1;
  start.nType = end.nType = TWR_POINT_TYPE_ROUTE;
  start.nIndex = end.nIndex = 3;
  start.nRouteStartEnd = 1;
  end.nRouteStartEnd = 2;
  bad.nType = 7;
  EXPECT_GT(T_NAV_nCompareTwrPointsByName(&wb, &wB), 0);     // bytes: "B" < "b"
  EXPECT_LT(T_NAV_nCompareTwrPointsByName(&start, &wb), 0);  // "a route" < "b"
  EXPECT_GT(T_NAV_nCompareTwrPointsByName(&start, &wB), 0);
  EXPECT_LT(T_NAV_nCompareTwrPointsByName(&start, &end), 0);
  EXPECT_GT(T_NAV_nCompareTwrPointsByName(&end, &start), 0);
  EXPECT_LT(T_NAV_nCompareTwrPointsByName(&bad, &wB), 0);  // another type has an empty name
  // The entry layout: nIndex bits 0-15, route start/end 26-27, track start/end 28-29 of word 0,
  // the type in bits 0-3 of word 1.
  ST_POINT_TYPE_INDEX e = {};
  e.nIndex = 0x1234;
  e.nRouteStartEnd = 2;
  e.nRoveloStartEnd = 1;
  e.nType = TWR_POINT_TYPE_ROUTE;
  U32 words[2];
  std::memcpy(words, &e, sizeof words);
  EXPECT_EQ(words[0], 0x1234u | (2u << 26) | (1u << 28));
  EXPECT_EQ(words[1], 2u);
}

}  // namespace
