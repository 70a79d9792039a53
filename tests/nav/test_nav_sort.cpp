// Sorted lists: waypoints, recorded tracks and mixed point entries by name, time and distance,
// the man-overboard part, the orders that pick kinds, and the entry accessors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_sort.h"
#include "support/nav_doubles.h"
#include "support/nav_tables_fuzz.h"

namespace {

WAYPOINT s_wp(U8 kind, const char* name, U32 date, S32 x, U8 icon = 1) {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.u8Icon = icon;
  w.u32DateTime = date;
  w.pt = {x, 0};
  std::strncpy(w.sName, name, sizeof w.sName);
  return w;
}

void s_put(U32 bank, U32 slot, const WAYPOINT& w) { T_NAV_TWR_pBank(bank)[slot] = w; }

void s_route(U32 n, const char* name, U32 date, const std::vector<U16>& points) {
  ROUTE& r = *T_NAV_pGetRoute(n);
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.sName, name, sizeof r.sName);
  r.u32DateTime = date;
  r.nCount = static_cast<U32>(points.size());
  for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
}

void s_rovelo(U32 n, const char* name, U32 date, U32 dtg) {
  ROVELO& r = *T_NAV_TWR_pRoveloSlot(n);
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.tHeader.sName, name, sizeof r.tHeader.sName);
  r.tHeader.u32DateTime = date;
  r.tHeader.nCount = 2;
  r.tHeader.u32ClosestDTG = dtg;
  r.aTrackPoints[0] = {100, 0};
  r.aTrackPoints[1] = {200, 0};
}

std::vector<U16> s_waypoints(NAV_WPT_SORT_ORDER order, BOOLEAN temp = FALSE, BOOLEAN peers = FALSE) {
  std::vector<U16> list(NAV_WAYPOINT_BANKS * NAV_WAYPOINT_SLOTS, 0xEEEE);
  U32 count = 0xDEAD;
  T_NAV_vGetSortedWaypoints(order, &count, list.data(), temp, peers);
  list.resize(count);
  return list;
}

// Entries as "w5", "v3s" (track 3 start), "r2e" (route 2 end), "r2" (route 2 whole).
std::vector<std::string> s_points(NAV_WPT_SORT_ORDER order, BOOLEAN motor, BOOLEAN ends, BOOLEAN temp = FALSE,
                                  BOOLEAN peers = FALSE) {
  std::vector<ST_POINT_TYPE_INDEX> list(NAV_SORTED_POINTS_MAX);
  U32 count = 0xDEAD;
  T_NAV_vGetSortedPointsList(order, &count, list.data(), temp, peers, motor, ends);
  std::vector<std::string> out;
  for (U32 i = 0; i < count; i++) {
    const ST_POINT_TYPE_INDEX& e = list[i];
    const U32 se = e.nType == TWR_POINT_TYPE_ROVELO ? e.nRoveloStartEnd : e.nRouteStartEnd;
    std::string text = std::string(e.nType == 0 ? "w" : e.nType == 1 ? "v" : "r") + std::to_string(e.nIndex);
    if (e.nType != 0 && se == 1) text += "s";
    if (e.nType != 0 && se == 2) text += "e";
    out.push_back(text);
  }
  return out;
}

class NavSort : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    for (U32 b = 1; b < NAV_WAYPOINT_BANKS; b++) T_NAV_TWR_vInitWaypointTable(static_cast<int>(b));
    H_DATABASE_vDeleteEntry(FCID("ILAT"));
    H_DATABASE_vDeleteEntry(FCID("ILON"));
  }
  void TearDown() override {
    H_DATABASE_vDeleteEntry(FCID("ILAT"));
    H_DATABASE_vDeleteEntry(FCID("ILON"));
  }
};

TEST_F(NavSort, ManOverboardFirstInEveryOrder) {
  s_put(0, 0, s_wp(NAV_KIND_SAVED, "b", 10, 5000));
  s_put(0, 1, s_wp(NAV_KIND_SAVED, "B", 30, -1000));
  s_put(0, 2, s_wp(NAV_KIND_MOB, "z", 5, 90000));
  s_put(0, 3, s_wp(NAV_KIND_TEMPORARY, "a", 20, 0));
  s_put(1, 4, s_wp(NAV_KIND_SAVED, "A", 40, 3000));
  s_put(0, 5, s_wp(NAV_KIND_GROUP_HEADER, "G", 1, 0));
  // Names bytewise ("B" before "b"), the newest first, the nearest to 0, 0 first.
  EXPECT_EQ(s_waypoints(NAV_WPT_SORT_BY_NAME), (std::vector<U16>{2, 1, 0}));
  EXPECT_EQ(s_waypoints(NAV_WPT_SORT_BY_TIME), (std::vector<U16>{2, 1, 0}));
  EXPECT_EQ(s_waypoints(NAV_WPT_SORT_BY_DISTANCE), (std::vector<U16>{2, 1, 0}));
  EXPECT_EQ(s_waypoints(NAV_WPT_SORT_BY_NAME, TRUE, TRUE), (std::vector<U16>{2, 0x1004, 1, 3, 0}));
  EXPECT_EQ(s_waypoints(NAV_WPT_SORT_BY_TIME, TRUE, TRUE), (std::vector<U16>{2, 0x1004, 1, 3, 0}));
  EXPECT_EQ(s_waypoints(NAV_WPT_SORT_BY_DISTANCE, TRUE, TRUE), (std::vector<U16>{2, 3, 1, 0x1004, 0}));
  // The boat elsewhere: distances from it.
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 4500, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 0, P_NORMAL);
  EXPECT_EQ(s_waypoints(NAV_WPT_SORT_BY_DISTANCE), (std::vector<U16>{2, 0, 1}));
  // Only the latitude: the boat counts as 0, 0 again.
  H_DATABASE_vDeleteEntry(FCID("ILON"));
  EXPECT_EQ(s_waypoints(NAV_WPT_SORT_BY_DISTANCE), (std::vector<U16>{2, 1, 0}));
  for (NAV_WPT_SORT_ORDER order : {NAV_WPT_SORT_BY_NAME, NAV_WPT_SORT_BY_TIME, NAV_WPT_SORT_BY_DISTANCE}) {
    EXPECT_EQ(s_points(order, TRUE, TRUE).front(), "w2") << order;
  }
  // Empty tables: a count of 0.
  NAV_DOUBLES_vFreshStore();
  EXPECT_TRUE(s_waypoints(NAV_WPT_SORT_BY_NAME).empty());
  EXPECT_TRUE(s_points(NAV_WPT_SORT_BY_NAME, TRUE, TRUE).empty());
}

TEST_F(NavSort, PointsListOrdersAndKinds) {
  s_put(0, 0, s_wp(NAV_KIND_SAVED, "W", 10, 100));
  s_put(0, 1, s_wp(NAV_KIND_SAVED, "HOLD", 11, 200, VECTRO_KEEPFIX_ICON));
  s_put(0, 2, s_wp(NAV_KIND_MOB, "MOB", 12, 300));
  s_put(0, 3, s_wp(NAV_KIND_MOB, "MOBHOLD", 13, 300, VECTRO_KEEPFIX_ICON));
  s_put(0, 4, s_wp(NAV_KIND_TEMPORARY, "TEMPHOLD", 14, 300, VECTRO_KEEPFIX_ICON));
  s_route(0, "ROUTE", 20, {0, 1});
  s_route(6, "EMPTY", 21, {});  // no points but a date: listed
  s_rovelo(4, "TRACK", 30, 50);
  EXPECT_EQ(s_points(NAV_WPT_SORT_BY_NAME, TRUE, FALSE),
            (std::vector<std::string>{"w2", "w3", "r6", "w1", "r0", "v4", "w0"}));
  // With the motor disconnected no recorded track is listed; order 6 is then empty.
  EXPECT_EQ(s_points(NAV_WPT_SORT_BY_NAME, FALSE, FALSE),
            (std::vector<std::string>{"w2", "w3", "r6", "w1", "r0", "w0"}));
  EXPECT_TRUE(s_points(NAV_WPT_SORT_BY_ROVELOS, FALSE, TRUE).empty());
  EXPECT_EQ(s_points(NAV_WPT_SORT_BY_ROVELOS, TRUE, TRUE), (std::vector<std::string>{"v4s", "v4e"}));
  EXPECT_EQ(s_points(NAV_WPT_SORT_BY_ROUTES, FALSE, FALSE), (std::vector<std::string>{"r6", "r0"}));
  // Order 3 leaves out position-hold points; order 4 lists only them, without a man-overboard part.
  EXPECT_EQ(s_points(NAV_WPT_SORT_BY_WAYPOINTS, TRUE, TRUE), (std::vector<std::string>{"w2", "w0"}));
  EXPECT_EQ(s_points(NAV_WPT_SORT_BY_KEEPFIXES, TRUE, TRUE), (std::vector<std::string>{"w1"}));
  EXPECT_EQ(s_points(NAV_WPT_SORT_BY_KEEPFIXES, TRUE, TRUE, TRUE), (std::vector<std::string>{"w1", "w4"}));
  // A start entry always precedes its end, whatever names, dates and distances say.
  for (NAV_WPT_SORT_ORDER order : {NAV_WPT_SORT_BY_NAME, NAV_WPT_SORT_BY_TIME, NAV_WPT_SORT_BY_DISTANCE}) {
    const std::vector<std::string> list = s_points(order, TRUE, TRUE);
    for (const char* item : {"v4", "r0", "r6"}) {
      const auto start = std::find(list.begin(), list.end(), std::string(item) + "s");
      const auto end = std::find(list.begin(), list.end(), std::string(item) + "e");
      ASSERT_NE(start, list.end()) << item;
      ASSERT_NE(end, list.end()) << item;
      EXPECT_LT(start, end) << order << " " << item;
    }
  }
  // By time the newest first: track 30, route 21, route 20, waypoints.
  EXPECT_EQ(s_points(NAV_WPT_SORT_BY_TIME, TRUE, FALSE),
            (std::vector<std::string>{"w3", "w2", "v4", "r6", "r0", "w1", "w0"}));
}

TEST_F(NavSort, DistancesOfTracksAndRoutes) {
  // Boat at 0, 0. The route's start is its first waypoint, its end its last; a route whose last
  // point is missing (0xFFFF) or that has no points has no distance and comes after every known one.
  s_put(0, 0, s_wp(NAV_KIND_SAVED, "NEAR", 1, 100));
  s_put(0, 1, s_wp(NAV_KIND_SAVED, "FAR", 1, 9000));
  s_route(0, "R", 1, {1, 0});
  s_route(1, "BROKEN", 1, {0, 0xFFFF});
  s_route(2, "EMPTY", 1, {});
  s_rovelo(3, "T", 1, 5000);  // its closest point 5,000 m away
  const std::vector<std::string> list = s_points(NAV_WPT_SORT_BY_DISTANCE, TRUE, TRUE);
  ASSERT_EQ(list.size(), 10u);
  // Equal distances come in no defined order among themselves: compared as sets.
  auto group = [&](size_t from, size_t to) {
    std::vector<std::string> part(list.begin() + static_cast<long>(from), list.begin() + static_cast<long>(to));
    std::sort(part.begin(), part.end());
    return part;
  };
  // Route 0 ends near and starts far: its start still comes first, in the place of its end.
  EXPECT_EQ(group(0, 3), (std::vector<std::string>{"r0s", "r1s", "w0"}));  // 100 m
  EXPECT_EQ(std::vector<std::string>(list.begin() + 3, list.begin() + 5), (std::vector<std::string>{"v3s", "v3e"}));
  EXPECT_EQ(group(5, 7), (std::vector<std::string>{"r0e", "w1"}));           // 9,000 m
  EXPECT_EQ(group(7, 10), (std::vector<std::string>{"r1e", "r2e", "r2s"}));  // unknown

  ST_POINT_TYPE_INDEX broken = {};
  broken.nType = TWR_POINT_TYPE_ROUTE;
  broken.nIndex = 1;
  broken.nRouteStartEnd = 2;
  EXPECT_EQ(T_NAV_dGetTwrPointDistance(&broken), -1);
  U32 date = 0;
  POINT where = {77, 77};
  T_NAV_vGetTwrPointDateTime(&broken, &date, &where);
  EXPECT_EQ(date, 1u);
  EXPECT_EQ(where.x, 77);  // no position
  broken.nRouteStartEnd = 1;
  T_NAV_vGetTwrPointDateTime(&broken, &date, &where);
  EXPECT_EQ(where.x, 100);
  ST_POINT_TYPE_INDEX track = {};
  track.nType = TWR_POINT_TYPE_ROVELO;
  track.nIndex = 3;
  track.nRoveloStartEnd = 2;
  EXPECT_NEAR(T_NAV_dGetTwrPointDistance(&track), 5000 / 1852.0, 1e-9);
  T_NAV_vGetTwrPointDateTime(&track, &date, &where);
  EXPECT_EQ(where.x, 200);
  track.nIndex = 50;
  EXPECT_EQ(T_NAV_dGetTwrPointDistance(&track), -1);

  // Recorded tracks by distance (the closest-point fields), time and name.
  s_rovelo(5, "A", 3, 10);
  s_rovelo(6, "C", 2, 0xFFFFFFFF);
  U16 tracks[] = {3, 5, 6};
  T_NAV_vGetSortedRovelos(NAV_WPT_SORT_BY_DISTANCE, 3, tracks);
  EXPECT_EQ(std::vector<U16>(tracks, tracks + 3), (std::vector<U16>{5, 3, 6}));
  T_NAV_vGetSortedRovelos(NAV_WPT_SORT_BY_TIME, 3, tracks);
  EXPECT_EQ(std::vector<U16>(tracks, tracks + 3), (std::vector<U16>{5, 6, 3}));
  T_NAV_vGetSortedRovelos(NAV_WPT_SORT_BY_NAME, 3, tracks);
  EXPECT_EQ(std::vector<U16>(tracks, tracks + 3), (std::vector<U16>{5, 6, 3}));
}

TEST_F(NavSort, NamesOfEntries) {
  s_route(2, "HOMEWARD", 1, {0});
  ST_POINT_TYPE_INDEX e = {};
  e.nType = TWR_POINT_TYPE_ROUTE;
  e.nIndex = 2;
  e.nRouteStartEnd = 1;
  char name[40];
  T_NAV_vGetTwrPointName(&e, name, sizeof name, TRUE);
  EXPECT_STREQ(name, "HOMEWARD to start");
  e.nRouteStartEnd = 2;
  T_NAV_vGetTwrPointName(&e, name, sizeof name, TRUE);
  EXPECT_STREQ(name, "HOMEWARD to end");
  e.nRouteStartEnd = 0;
  T_NAV_vGetTwrPointName(&e, name, sizeof name, TRUE);
  EXPECT_STREQ(name, "HOMEWARD ");
  T_NAV_vGetTwrPointName(&e, name, sizeof name, FALSE);
  EXPECT_STREQ(name, "HOMEWARD");
  // Bounded by the buffer and terminated.
  std::memset(name, 'x', sizeof name);
  e.nRouteStartEnd = 1;
  T_NAV_vGetTwrPointName(&e, name, 10, TRUE);
  EXPECT_STREQ(name, "HOMEWARD ");
  EXPECT_EQ(name[10], 'x');
  e.nType = 9;
  T_NAV_vGetTwrPointName(&e, name, sizeof name, TRUE);
  EXPECT_STREQ(name, "");
  // Korean: the name and the texts in the 16-bit form.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 23, P_NORMAL);
  e.nType = TWR_POINT_TYPE_ROUTE;
  T_NAV_vGetTwrPointName(&e, name, sizeof name, TRUE);
  const char expected[] = {0, 'H', 0, 'O', 0, 'M', 0, 'E', 0, 'W', 0, 'A', 0, 'R', 0, 'D', 0, ' ',
                           0, 't', 0, 'o', 0, ' ', 0, 's', 0, 't', 0, 'a', 0, 'r', 0, 't', 0, 0};
  EXPECT_EQ(std::memcmp(name, expected, sizeof expected), 0);
  H_DATABASE_vDeleteEntry(FCID("SLNG"));
}

TEST_F(NavSort, FullBanksOfUnterminatedNamesStayInTheirFields) {
  // Every slot of every bank holds a 12-byte name without terminator; the last slot of bank 3 is
  // the last byte of the table, so a read past a field would leave the table (AddressSanitizer).
  for (U32 b = 0; b < NAV_WAYPOINT_BANKS; b++) {
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
      char name[13];
      std::snprintf(name, sizeof name, "N%04u%01uXXXXXX", NAV_WAYPOINT_SLOTS - s, b);
      WAYPOINT w = s_wp(NAV_KIND_SAVED, "", s, static_cast<S32>(s));
      std::memcpy(w.sName, name, 12);
      s_put(b, s, w);
    }
    T_NAV_TWR_vSetMaxUsedWaypointIndex(static_cast<int>(b), NAV_WAYPOINT_SLOTS);
  }
  const std::vector<U16> byName = s_waypoints(NAV_WPT_SORT_BY_NAME, FALSE, TRUE);
  ASSERT_EQ(byName.size(), 12000u);
  EXPECT_EQ(byName.front(), (0u << 12 | 2999));  // "N00010XXXXXX"
  EXPECT_EQ(byName.back(), (3u << 12 | 0));      // "N30003XXXXXX"
  const std::vector<std::string> points = s_points(NAV_WPT_SORT_BY_NAME, TRUE, TRUE, FALSE, TRUE);
  ASSERT_EQ(points.size(), 12000u);
  EXPECT_EQ(points.back(), "w12288");
  const WAYPOINT last = T_NAV_TWR_pBank(3)[2999];
  EXPECT_EQ(T_NAV_bWaypointCompare(&last, &T_NAV_TWR_pBank(3)[2999]), TRUE);
  ST_POINT_TYPE_INDEX a = {}, b = {};
  a.nIndex = 3 << 12 | 2999;
  b.nIndex = 3 << 12 | 2998;
  EXPECT_LT(T_NAV_nCompareTwrPointsByName(&a, &b), 0);
  char name[24];
  T_NAV_vGetTwrPointName(&a, name, sizeof name, FALSE);
  EXPECT_STREQ(name, "N00013XXXXXX");
}

TEST_F(NavSort, FuzzSeedsOfTheTablesRunClean) {
  // The seeds of fuzz_nav_tables, whole and cut short, in point of sale (nothing reaches the
  // flash); the harness traps on any answer out of range.
  NAV_DOUBLES_vFreshStore(6);
  const std::vector<FuzzSeed> seeds = NAV_TABLES_FUZZ_Seeds();
  ASSERT_EQ(seeds.size(), 3u);
  for (const FuzzSeed& seed : seeds) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(seed.bytes.data());
    for (size_t cut : {seed.bytes.size(), seed.bytes.size() / 2, size_t{30}, size_t{3}})
      NAV_TABLES_FUZZ_vRun(bytes, cut);
  }
  // The mixed seed's duplicate was flagged and its back-track made from 30 points 20 m apart.
  const FuzzSeed& mixed = seeds[0];
  NAV_TABLES_FUZZ_vRun(reinterpret_cast<const uint8_t*>(mixed.bytes.data()), mixed.bytes.size());
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(1));
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(2)->tHeader.nCount, 27u);
  EXPECT_FALSE(std::filesystem::exists(NAV_DOUBLES_Root() + "/rovelos/2"));
}

}  // namespace
