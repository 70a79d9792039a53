// Navigating in-process: the current route (starts, appends, arrival, skip, the save question,
// saving), go-to and its menus, man overboard, saved-route travel and reversal, and the trolling
// motor's route updates. Neighbours are recorded through the area's table; menu registrations are
// read back from the menu mailbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/task/t_nav_goto.h"
#include "nav/task/t_nav_mob.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_travel.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_doubles.h"
#include "support/nav_route_fuzz.h"
#include "support/nav_task_doubles.h"

namespace {

// The boat's position at the start of a test, in projected metres: x grows to the east and y to
// the north. The tests place waypoints by small offsets from it, which makes expected legs easy to
// read.
constexpr S32 X0 = -9345639;  // about 34.325 N, 83.95 W
constexpr S32 Y0 = 4048494;

// Puts the boat at a position by writing the two database entries the navigation reads. The order
// matters: x goes to the longitude entry and y to the latitude entry. Tests call it again to move
// the boat in the middle of a route.
void s_vBoat(S32 x, S32 y) {
  H_DATABASE_bUpdateValueS32(FCID("ILON"), x, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), y, 2);
}

// Adds a waypoint to the store and returns its index, 0xFFFF if none could be added. The name
// field has 12 bytes and strncpy writes no terminator when a name fills it, so a reader must limit
// the length.
U16 s_u16Waypoint(S32 x, S32 y, const char* name, U8 kind = NAV_KIND_SAVED, U8 icon = 0) {
  WAYPOINT wp = {};
  wp.u8Status = kind;
  wp.u8Icon = icon;
  wp.pt = POINT{x, y};
  std::strncpy(wp.sName, name, sizeof wp.sName);
  return T_NAV_nAddWaypoint(&wp, FALSE);
}

// Stores a route of the given indexes without looking at the waypoints behind them, which lets a
// test store a route through a free slot. The vector must not hold more points than the record,
// 50.
U16 s_u16Route(const std::vector<U16>& points, const char* name = "R") {
  ROUTE r = {};
  for (size_t i = 0; i < points.size(); ++i) r.anWaypoint[i] = points[i];
  r.nCount = static_cast<U32>(points.size());
  std::strncpy(r.sName, name, sizeof r.sName - 1);
  return T_NAV_nAddRoute(&r);
}

// The start value is one no test expects, so a fetch that leaves it untouched fails the comparison
// instead of passing as 0. The array parameter accepts only identifiers of exactly four
// characters.
U32 s_u(const char (&id)[5]) {
  U32 n = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &n, nullptr, nullptr);
  return n;
}
S32 s_s(const char (&id)[5]) {
  S32 n = 0x7EADBEEF;
  H_DATABASE_bFetchS32(FCID(id), &n, nullptr, nullptr);
  return n;
}
// Starts from NaN, which compares unequal even to itself, so an entry that was not fetched cannot
// satisfy a float comparison.
float s_f(const char (&id)[5]) {
  float f = NAN;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}
// Has three results: -1 for a missing entry, 0 for false and 1 for true. A flag that was never
// written is thus not mistaken for one written as false.
int s_b(const char (&id)[5]) {
  BOOLEAN b = 2;
  if (!H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr)) return -1;
  return b ? 1 : 0;
}

// Returns a copy, so a test can keep the route from before a call and compare it afterwards. The
// count is limited to the size of the array, since a corrupt count would otherwise read past the
// record.
std::vector<U16> s_route(void) {
  const ROUTE* r = T_NAV_pCurrentRoute();
  return std::vector<U16>(r->anWaypoint, r->anWaypoint + std::min<U32>(r->nCount, NAV_MAX_ROUTE_POINTS));
}

WAYPOINT s_wp(U32 index) {
  WAYPOINT wp = {};
  T_NAV_vCopyWaypoint(index, &wp);
  return wp;
}

// Works out an expected course with the engine's own function, so ITRK is compared with the same
// arithmetic and the tests decide only which two points the leg runs between.
float s_fBearing(POINT a, POINT b) {
  FLOAT f = 0;
  EXPECT_FALSE(ENG_bIsError(nv_RouteAngle(&a, &b, &f)));
  return static_cast<float>(f);
}

// Counts the entries that begin with a prefix. Menu entries end in numbers that differ from view
// to view, so one prefix finds the same item in several views.
size_t s_count(const std::vector<std::string>& v, const std::string& prefix) {
  return static_cast<size_t>(
      std::count_if(v.begin(), v.end(), [&](const std::string& s) { return s.compare(0, prefix.size(), prefix) == 0; }));
}
bool s_has(const std::vector<std::string>& v, const std::string& entry) {
  return std::find(v.begin(), v.end(), entry) != v.end();
}

int s_nCallbacks = 0;
void s_vCallback(void) { ++s_nCallbacks; }

// Each test starts with a fresh store, the boat at (X0, Y0) and a fixed clock. It then calls the
// navigation directly and reads the outcome in three places: database entries, the current route,
// and the calls, notes and menu entries the doubles collect. Reading menus or alarms also empties
// them, so tests read once before the step of interest to drop what came earlier.
class NavRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store comes first because the boat's position and the clock are written into the state
    // it sets up. Several tests call SetUp again inside a loop to give their cases the same start.
    NAV_TASK_DOUBLES_vFresh(3);
    NAV_TASK_DOUBLES_vWatchMenus();
    s_vBoat(X0, Y0);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1772892300, 2);
    s_nCallbacks = 0;
  }
  // Reads the menu mailbox only to empty it, so that registrations of this test are not found by
  // the next one.
  void TearDown() override { NAV_TASK_DOUBLES_Menus(); }
  // Waypoints W0..Wn-1 600 m apart northwards from the boat.
  std::vector<U16> line(int n, const char* prefix = "P") {
    std::vector<U16> out;
    for (int i = 0; i < n; ++i) {
      const std::string name = prefix + std::to_string(i);
      // P0 lies 600 m north of the boat, P1 1,200 m and P2 1,800 m. Tests use these distances when
      // they name a leg or put the cursor on a point.
      out.push_back(s_u16Waypoint(X0, Y0 + 600 * (i + 1), name.c_str()));
    }
    return out;
  }
  static std::vector<std::string> alarms() { return NAV_TASK_DOUBLES_Alarms(); }
};

// ---- The current route

TEST_F(NavRoute, GoToFromTheBoatStartsWithATemporaryStartWaypoint) {
  // The start waypoint takes the depth at the boat in hundredths, rounded: 12.345 becomes 1235.
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 12.345f, 2);
  const U16 d = s_u16Waypoint(X0 + 1000, Y0 + 1000, "DEST");
  NAV_TASK_DOUBLES_Menus();
  // With no route yet, adding one waypoint makes two entries: entry 0 is the start at the boat and
  // entry 1 the destination. INIP is the entry headed for, so it begins at 1.
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(d));
  const std::vector<U16> r = s_route();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1], d);
  const WAYPOINT start = s_wp(r[0]);
  EXPECT_EQ(start.u8Status, NAV_KIND_TEMPORARY);
  EXPECT_EQ(start.u8Icon, 0);
  EXPECT_EQ(start.u16Depth, 1235);
  // The length of 12 keeps the read inside the name field, which need not end in a zero; c_str
  // then stops at the first zero.
  EXPECT_STREQ(std::string(start.sName, 12).c_str(), "START");
  EXPECT_EQ(start.pt.x, X0);
  EXPECT_EQ(s_u("INIP"), 1u);
  EXPECT_EQ(s_u("IOWP"), r[0]);
  EXPECT_EQ(s_u("IDWP"), d);
  EXPECT_FLOAT_EQ(s_f("ITRK"), s_fBearing(POINT{X0, Y0}, POINT{X0 + 1000, Y0 + 1000}));
  EXPECT_EQ(s_b("IARO"), 0);
  EXPECT_EQ(s_b("IARA"), 1);
  EXPECT_EQ(s_b("IAZR"), 1);  // no auto-range setting
  const std::vector<std::string> menus = NAV_TASK_DOUBLES_Menus();
  EXPECT_TRUE(s_has(menus, "hot+ Cancel Navigation -1 1"));
  EXPECT_EQ(s_count(menus, "hot- Clear Current Track"), 0u);
  const std::vector<std::string> a = alarms();
  EXPECT_TRUE(s_has(a, "+31 Navigation started toward waypoint DEST"));
}

TEST_F(NavRoute, AutoRangeAndMotorNavigationShapeTheStart) {
  struct Case {
    int sars;  // -1 missing
    bool motor;
    int iazr;
    bool cancel;
  } cases[] = {{1, false, 0, true}, {0, false, 1, true}, {-1, true, 1, false}};
  // SARS decides IAZR: set gives 0, while cleared or missing gives 1. The motor's navigation
  // leaves IAZR alone but keeps the Cancel Navigation item away, as the third case shows.
  for (const Case& c : cases) {
    SetUp();
    if (c.sars >= 0) H_DATABASE_bUpdateValueBoolean(FCID("SARS"), c.sars ? TRUE : FALSE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), c.motor ? TRUE : FALSE, 2);
    const U16 d = s_u16Waypoint(X0, Y0 + 500, "D");
    NAV_TASK_DOUBLES_Menus();
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(d));
    EXPECT_EQ(s_b("IAZR"), c.iazr) << c.sars;
    EXPECT_EQ(s_has(NAV_TASK_DOUBLES_Menus(), "hot+ Cancel Navigation -1 1"), c.cancel) << c.motor;
  }
}

TEST_F(NavRoute, AnOriginOnAWaypointOfAnyBankIsReusedAndDeletedOnlyWhenTemporary) {
  struct Case {
    U8 kind;
    int bank;
    bool survives;
  } cases[] = {{NAV_KIND_SAVED, 0, true}, {NAV_KIND_TEMPORARY, 0, false}, {NAV_KIND_SAVED, 2, true}};
  // A waypoint already under the boat becomes entry 0 in place of a new START. At the end of the
  // navigation only the temporary one is deleted; a saved one stays, also when it belongs to bank
  // 2.
  for (const Case& c : cases) {
    SetUp();
    WAYPOINT wp = {};
    wp.u8Status = c.kind;
    wp.pt = POINT{X0, Y0};
    std::strncpy(wp.sName, "HERE", sizeof wp.sName);
    const U16 origin = c.bank == 0 ? T_NAV_nAddWaypoint(&wp, FALSE)
                                   : static_cast<U16>(T_NAV_TWR_nAddNetworkWaypoint(7, &wp, c.bank));
    ASSERT_NE(origin, 0xFFFF);
    const U16 d = s_u16Waypoint(X0, Y0 + 500, "D");
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(d));
    EXPECT_EQ(s_route()[0], origin) << int(c.kind) << " bank " << c.bank;
    EXPECT_EQ(s_u("IOWP"), origin);
    T_NAV_vEndNavigationNow();
    // The slot still has its kind if the waypoint survived. A deleted one has lost it, so a single
    // comparison serves both outcomes.
    EXPECT_EQ(s_wp(origin).u8Status == c.kind, c.survives) << int(c.kind);
    EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
    EXPECT_EQ(s_u("INIP"), 0u);
  }
}

TEST_F(NavRoute, AppendingTheLastEntryAgainAddsNothingButTheOneBeforeItIsAdded) {
  // The route becomes start, P0, P1. Adding P1 again returns TRUE with a note but leaves three
  // entries, because it equals the last one. P0 is then accepted a second time: only the last
  // entry is compared, not the whole route.
  const std::vector<U16> p = line(2);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[1]));
  alarms();
  EXPECT_TRUE(T_NAV_bWaypointToCurrentRoute(p[1]));
  EXPECT_EQ(s_route().size(), 3u);
  EXPECT_TRUE(s_has(alarms(), "+31 Waypoint P1 already in the current route"));
  EXPECT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  // The start waypoint's slot is not fixed by the test, so the expected route takes entry 0 from
  // the route itself and checks the three after it.
  EXPECT_EQ(s_route(), (std::vector<U16>{s_route()[0], p[0], p[1], p[0]}));
  // Appending keeps the leg.
  EXPECT_EQ(s_u("INIP"), 1u);
  EXPECT_EQ(s_u("IDWP"), p[0]);
}

TEST_F(NavRoute, TheFiftiethEntryIsAcceptedAndTheFiftyFirstRefused) {
  const std::vector<U16> p = line(50);
  // 49 calls fill the route because the first one adds two entries, the start and P0. The count is
  // then 50, the size of the record's array.
  for (int i = 0; i < 49; ++i) ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[i])) << i;
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 50u);
  alarms();
  EXPECT_FALSE(T_NAV_bWaypointToCurrentRoute(p[49]));
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 50u);
  EXPECT_TRUE(s_has(alarms(), "+31 No more waypoints can be added to the route"));
  EXPECT_EQ(T_NAV_pCurrentRoute()->bRtNotShared, 1u);  // the flag bits survive the count
}

TEST_F(NavRoute, PlaybackRefusesAnAppendWithoutANote) {
  const U16 d = s_u16Waypoint(X0, Y0 + 500, "D");
  // CCST 11 is the playback state. The refusal there is silent, unlike those for a full route or a
  // missing fix, so the test checks that the list of notes is empty.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 11, 2);
  alarms();
  EXPECT_FALSE(T_NAV_bWaypointToCurrentRoute(d));
  EXPECT_TRUE(alarms().empty());
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
  // Neither a missing waypoint nor 0xFFFF starts anything.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
  EXPECT_FALSE(T_NAV_bWaypointToCurrentRoute(0xFFFF));
  // 2999 is a valid slot number, the last of bank 0, but nothing is stored there. An index in
  // range is therefore not enough; the slot must hold a waypoint.
  EXPECT_FALSE(T_NAV_bWaypointToCurrentRoute(2999));
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
}

TEST_F(NavRoute, AStartWithoutAFixIsRefusedWithTheNote) {
  const U16 d = s_u16Waypoint(X0, Y0 + 500, "D");
  // Only the latitude is removed. One missing coordinate is enough to count as no fix, and the
  // refusal must come before a route entry is made.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  alarms();
  EXPECT_FALSE(T_NAV_bWaypointToCurrentRoute(d));
  EXPECT_TRUE(s_has(alarms(), "+31 GPS Fix required for this operation"));
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
}

TEST_F(NavRoute, ArrivalMidRouteAdvancesTheLegAndCallsBackAtOnce) {
  const std::vector<U16> p = line(4);
  // The route has five entries, the start and P0 to P3, so both arrivals below happen before the
  // last entry and no question is due.
  for (U16 w : p) ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(w));
  T_NAV_vOnArrival(s_vCallback);
  EXPECT_EQ(s_u("INIP"), 2u);
  EXPECT_EQ(s_nCallbacks, 1);
  // 7 m to the side and 10 m short of P1. The offset separates what is taken from the boat from
  // what is taken from the waypoint.
  s_vBoat(X0 + 7, Y0 + 1190);
  H_DATABASE_bUpdateValueBoolean(FCID("IARO"), TRUE, 2);
  T_NAV_vOnArrival(s_vCallback);
  EXPECT_EQ(s_u("INIP"), 3u);
  EXPECT_EQ(s_u("IOWP"), p[1]);
  EXPECT_EQ(s_u("IDWP"), p[2]);
  // The new course runs from waypoint to waypoint, P1 to P2, although the boat is not exactly on
  // P1. The boat's own position and the time go to s_ptOWT and s_u32TimeOWT instead.
  EXPECT_FLOAT_EQ(s_f("ITRK"), s_fBearing(POINT{X0, Y0 + 1200}, POINT{X0, Y0 + 1800}));
  EXPECT_EQ(s_ptOWT.x, X0 + 7);
  EXPECT_EQ(s_ptOWT.y, Y0 + 1190);
  EXPECT_EQ(s_u32TimeOWT, 1772892300u);
  EXPECT_EQ(s_nCallbacks, 2);
  EXPECT_EQ(s_b("IARO"), 0);
  EXPECT_EQ(s_nRoutePointTarget, 3);
}

TEST_F(NavRoute, ArrivalAtTheLastOfThreeEntriesAsksUnlessPointOfSale) {
  // State 6 is the point-of-sale state, where the navigation ends without asking; in state 3 the
  // question comes first. The route has three entries, so the first arrival moves to entry 2 and
  // the second is the last.
  for (U32 state : {6u, 3u}) {
    SetUp();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), state, 2);
    const std::vector<U16> p = line(2);
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
    ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[1]));
    T_NAV_vOnArrival(s_vCallback);
    ASSERT_EQ(s_u("INIP"), 2u);
    T_NAV_vOnArrival(s_vCallback);
    if (state == 6) {
      EXPECT_EQ(s_u("INIP"), 0u);
      EXPECT_EQ(s_nCallbacks, 2);
      EXPECT_TRUE(g_navTask.questions.empty());
      continue;
    }
    ASSERT_EQ(g_navTask.questions.size(), 1u);
    EXPECT_EQ(g_navTask.questions[0].text, "Save Current Route");
    // Until the question is answered the navigation stays on its last leg and the callback waits.
    // The count goes from 1 to 2 only after the answer, so a caller must not expect its callback
    // before the arrival call returns.
    EXPECT_EQ(s_u("INIP"), 2u);  // the navigation goes on
    EXPECT_EQ(s_nCallbacks, 1);
    EXPECT_GE(g_navTask.count("timer 5000 0 231"), 1u);
    ASSERT_TRUE(NAV_TASK_DOUBLES_bAnswer(false));
    EXPECT_EQ(s_u("INIP"), 0u);
    EXPECT_EQ(s_nCallbacks, 2);
    EXPECT_GE(g_navTask.count("sema 100"), 1u);
  }
}

TEST_F(NavRoute, AnyOtherEndRemovesTheOpenQuestion) {
  const std::vector<U16> p = line(2);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[1]));
  // The cancel of a three-entry route only asks; the navigation is still running. Ending it at
  // once must take the question back, or its answer would concern a route that no longer exists.
  T_NAV_vCancelNavigation();
  ASSERT_EQ(g_navTask.questions.size(), 1u);
  T_NAV_vEndNavigationNow();
  EXPECT_TRUE(g_navTask.questions.empty());
  EXPECT_GE(g_navTask.count("unask Save Current Route"), 1u);
}

TEST_F(NavRoute, SkippingAnEarlierPointRemovesItAndTheLastPointEndsTheNavigation) {
  const std::vector<U16> p = line(2);
  // The temporary point becomes entry 1, the one headed for after the start, so the skip below can
  // show both the removal from the route and the deletion from the store.
  const U16 t = s_u16Waypoint(X0 + 300, Y0 + 300, "", NAV_KIND_TEMPORARY);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(t));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[1]));
  s_vBoat(X0 + 50, Y0 + 60);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), t, 2);
  g_navTask.calls.clear();
  // The route start, T, P0, P1 loses entry 1. INIP stays at 1 and P0 moves into that place, so the
  // target changes without the number changing.
  T_NAV_vSkipNextWaypoint();
  EXPECT_EQ(s_wp(t).u8Status, NAV_KIND_FREE);  // temporary: deleted
  EXPECT_EQ(s_u("ICWP"), 0xFFFFu);  // it was the cursor waypoint: cleared
  EXPECT_EQ(s_route().size(), 3u);
  EXPECT_EQ(s_u("INIP"), 1u);
  EXPECT_EQ(s_u("IDWP"), p[0]);
  // The course after a skip begins at the boat and not at the start waypoint, since the boat has
  // moved and the old leg is gone. The drawn line gets the same point: index 1 is the boat and the
  // target is index 2.
  EXPECT_FLOAT_EQ(s_f("ITRK"), s_fBearing(POINT{X0 + 50, Y0 + 60}, POINT{X0, Y0 + 600}));
  EXPECT_EQ(s_ptRoutePoint[1].x, X0 + 50);  // the target drawing point is the boat
  EXPECT_EQ(s_nRoutePointTarget, 2);
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  // Skip on the last point: like arrival without a callback.
  T_NAV_vOnArrival(s_vCallback);
  ASSERT_EQ(s_u("INIP"), 2u);
  // Entry 2 of three is the last, so this skip asks the save question. A skip passes no callback,
  // which is why the count stays at the one from the arrival before it.
  T_NAV_vSkipNextWaypoint();
  ASSERT_EQ(g_navTask.questions.size(), 1u);
  ASSERT_TRUE(NAV_TASK_DOUBLES_bAnswer(false));
  EXPECT_EQ(s_u("INIP"), 0u);
  EXPECT_EQ(s_nCallbacks, 1);  // only the arrival's
  // Nothing to skip: a bad click.
  g_navTask.calls.clear();
  T_NAV_vSkipNextWaypoint();
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
}

TEST_F(NavRoute, SavingARouteBuiltByGoToKeepsItsPointsAndNamesItByTheDefault) {
  const U16 a = s_u16Waypoint(X0, Y0 + 500, "", NAV_KIND_TEMPORARY);
  const U16 b = s_u16Waypoint(X0, Y0 + 900, "B");
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(a));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(b));
  const U16 start = s_route()[0];
  alarms();
  g_navTask.calls.clear();
  // Saving leaves out the start waypoint: three entries are travelled and two are stored. The
  // temporary point becomes a saved one, because the stored route refers to it and ending the
  // navigation would otherwise delete it.
  T_NAV_vSaveCurrentRoute();
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  // The default name: the data manager's, of the first free route.
  EXPECT_TRUE(s_has(alarms(), "+31 Route RT001 Saved"));
  EXPECT_STREQ(std::string(T_NAV_pCurrentRoute()->sName, 20).c_str(), "RT001");
  U32 n = 0;
  U16 idx[NAV_MAX_ROUTES];
  T_NAV_vGetRoutes(&n, idx);
  ASSERT_EQ(n, 1u);
  const ROUTE* saved = T_NAV_pGetRoute(idx[0]);
  ASSERT_EQ(saved->nCount, 2u);
  EXPECT_EQ(saved->anWaypoint[0], a);
  EXPECT_EQ(saved->anWaypoint[1], b);
  EXPECT_EQ(s_wp(a).u8Status, NAV_KIND_SAVED);
  T_NAV_vEndNavigationNow();
  EXPECT_EQ(s_wp(a).u8Status, NAV_KIND_SAVED);
  // The start is still temporary, as it is not part of the saved route, and its slot is free again
  // once the navigation ends.
  EXPECT_EQ(s_wp(start).u8Status, NAV_KIND_FREE);
}

TEST_F(NavRoute, SavingWithoutANameOrRoomIsRefusedAsOutOfRouteMemory) {
  const std::vector<U16> p = line(2);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[1]));
  // The store filled: the data manager has no name for another route, and the save is refused.
  U32 filled = 0;
  while (filled <= NAV_MAX_ROUTES && s_u16Route({p[0], p[1]}, "FULL") != NAV_NO_INDEX) ++filled;
  // The fill loop must have stored something and must have been stopped by the store. A filled
  // count above NAV_MAX_ROUTES would mean that the store never refused.
  ASSERT_GT(filled, 0u);
  ASSERT_LE(filled, NAV_MAX_ROUTES);
  alarms();
  g_navTask.calls.clear();
  T_NAV_vSaveCurrentRoute();
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
  EXPECT_EQ(g_navTask.count("sema 100"), 0u);
  EXPECT_TRUE(s_has(alarms(), "+31 No more routes can be saved. Out of route memory."));
  U32 n = 0;
  U16 idx[NAV_MAX_ROUTES];
  T_NAV_vGetRoutes(&n, idx);
  // The refused save must leave the number of stored routes unchanged, in addition to giving the
  // bad click and the note.
  ASSERT_EQ(n, filled);
  // One route freed: the save takes its place, named by its number.
  ASSERT_TRUE(T_NAV_bDeleteRoute(idx[0], FALSE));
  g_navTask.calls.clear();
  T_NAV_vSaveCurrentRoute();
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  char saved[40];
  // The default name is the slot number plus one, in three digits: slot 0 gives RT001. The freed
  // slot is the only one left, so the expected name can be built from its index.
  std::snprintf(saved, sizeof saved, "+31 Route RT%03u Saved", static_cast<unsigned>(idx[0]) + 1);
  EXPECT_TRUE(s_has(alarms(), saved));
  T_NAV_vGetRoutes(&n, idx);
  EXPECT_EQ(n, filled);
}

TEST_F(NavRoute, EndingClearsTargetRingsAndGridsOnATemporaryPoint) {
  const U16 t = s_u16Waypoint(X0, Y0 + 500, "", NAV_KIND_TEMPORARY);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(t));
  // The target rings and the grid both refer to the temporary waypoint. Ending the navigation
  // deletes it, so both entries have to go back to 0xFFFF or they would name a free slot.
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), t, 2);
  H_DATABASE_bUpdateValueU32(FCID("IGWP"), t, 2);
  NAV_TASK_DOUBLES_Menus();
  T_NAV_vEndNavigationNow();
  EXPECT_EQ(s_u("ITWP"), 0xFFFFu);
  EXPECT_EQ(s_u("IGWP"), 0xFFFFu);
  const std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  // The target and grid items exist in the 17 chart views only, while the route item is removed
  // from 19 views. Adding a view changes these counts here and in the tests on the track items.
  EXPECT_EQ(s_count(m, "hot- Remove Target"), 17u);  // the chart views
  EXPECT_EQ(s_count(m, "hot- Remove Grid"), 17u);
  EXPECT_EQ(s_count(m, "hot- Save Current Route"), 19u);
  EXPECT_TRUE(s_has(m, "hot- Cancel Navigation -1 1"));
}

TEST_F(NavRoute, WithRecordingOffTheTrackItemsLeaveAtAStartAndStayAway) {
  // Recording must be stopped before the navigation starts, because the end looks at it: the track
  // items come back only if recording is on.
  T_NAV_vStopTrack();
  const U16 d = s_u16Waypoint(X0, Y0 + 500, "D");
  NAV_TASK_DOUBLES_Menus();
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(d));
  std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(s_count(m, "hot- Clear Current Track"), 19u);
  EXPECT_EQ(s_count(m, "hot- Save Current Track"), 19u);
  T_NAV_vEndNavigationNow();
  m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(s_count(m, "hot+ Clear Current Track"), 0u);
  // Recording on: they come back at the end.
  T_NAV_vStartTrack();
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(d));
  NAV_TASK_DOUBLES_Menus();
  T_NAV_vEndNavigationNow();
  EXPECT_EQ(s_count(NAV_TASK_DOUBLES_Menus(), "hot+ Clear Current Track"), 19u);
}

TEST_F(NavRoute, ResetXteInsertsTheBoatBeforeTheTarget) {
  const std::vector<U16> p = line(2);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[1]));
  s_vBoat(X0 + 40, Y0 + 100);
  T_NAV_vResetXTE();
  // The drawn line had three points, the start, P0 and P1. The boat goes in at index 1 and moves
  // P0 to index 2, so four are used and the target is index 2.
  EXPECT_EQ(s_nRoutePointUsed, 4);
  EXPECT_EQ(s_nRoutePointTarget, 2);
  EXPECT_EQ(s_ptRoutePoint[1].x, X0 + 40);
  EXPECT_EQ(s_ptRoutePoint[2].y, Y0 + 600);
  EXPECT_FLOAT_EQ(s_f("ITRK"), s_fBearing(POINT{X0 + 40, Y0 + 100}, POINT{X0, Y0 + 600}));
}

// ---- Go-to

TEST_F(NavRoute, GoToWithTheCursorInactiveOffersTheSmallFloatingMenu) {
  // Without an active cursor there is no position to go to, so the menu lacks GoTo Position. With
  // no navigation running it lacks the cancel item as well.
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  T_NAV_vHandleGoTo();
  std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  EXPECT_TRUE(s_has(m, "float Go To"));
  EXPECT_TRUE(s_has(m, "float+ Go To/Nav Data"));
  EXPECT_FALSE(s_has(m, "float+ Go To/GoTo Position"));
  EXPECT_FALSE(s_has(m, "float+ Go To/Cancel Navigation"));
  EXPECT_TRUE(s_has(m, "open Go To"));
  EXPECT_TRUE(T_NAV_GOTO_bGoToMenuOpen());
  T_NAV_vClearGoToMenu();
  EXPECT_FALSE(T_NAV_GOTO_bGoToMenuOpen());
  // Navigating two entries: cancel and reset, no skip; three entries: skip too.
  const std::vector<U16> p = line(2);
  // One waypoint gives two entries, the start and P0. Skipping the only destination would leave
  // nothing to head for, so that item needs a third entry.
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  NAV_TASK_DOUBLES_Menus();
  T_NAV_vHandleGoTo();
  m = NAV_TASK_DOUBLES_Menus();
  EXPECT_TRUE(s_has(m, "float+ Go To/Cancel Navigation"));
  EXPECT_TRUE(s_has(m, "float+ Go To/Reset XTE"));
  EXPECT_FALSE(s_has(m, "float+ Go To/Skip Next Waypoint"));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[1]));
  NAV_TASK_DOUBLES_Menus();
  T_NAV_vHandleGoTo();
  EXPECT_TRUE(s_has(NAV_TASK_DOUBLES_Menus(), "float+ Go To/Skip Next Waypoint"));
}

TEST_F(NavRoute, GoToOnAWaypointOfTwoRoutesOpensTheRouteChoices) {
  const std::vector<U16> p = line(3);
  s_u16Route({p[0], p[1]}, "R1");
  // P1 is the last point of R1 and the first of R2. With two routes through the point the menu
  // offers one Route entry for each, a count of 0 and no title; a single route would be named
  // directly.
  s_u16Route({p[1], p[2]}, "R2");
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  // The cursor is put exactly on P1, which line() places 1,200 m north of the boat, and ICWP names
  // the same waypoint.
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), Y0 + 1200, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), X0, 2);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), p[1], 2);
  g_navTask.calls.clear();
  T_NAV_vHandleGoTo();
  const std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  EXPECT_TRUE(s_has(m, "info GoTo Menu [GoTo Position,Route,Route,Nav Data] 0 ")) << m.size();
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  EXPECT_EQ(g_navTask.count("sema 104"), 1u);
}

TEST_F(NavRoute, GoToOnAWaypointOfTheTravelledRouteOffersOnlyFromPoint) {
  const std::vector<U16> p = line(3);
  const U16 r = s_u16Route({p[0], p[1], p[2]}, "ONE");
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), Y0 + 1200, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), X0, 2);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), p[1], 2);
  T_NAV_vHandleGoTo();
  EXPECT_TRUE(s_has(NAV_TASK_DOUBLES_Menus(),
                    "info GoTo Menu [GoTo Position,Forward from Point,Reverse from Point,Travel Forward,Travel "
                    "Reverse,Nav Data] 1 ONE"));
  // Once the route itself is being travelled, the two whole-route entries disappear from the menu.
  // The two from-point entries stay, and the items for a running navigation are added.
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  ASSERT_EQ(s_s("CCRT"), static_cast<S32>(r));
  NAV_TASK_DOUBLES_Menus();
  T_NAV_vHandleGoTo();
  EXPECT_TRUE(s_has(NAV_TASK_DOUBLES_Menus(),
                    "info GoTo Menu [GoTo Position,Forward from Point,Reverse from Point,Nav Data,Cancel "
                    "Navigation,Reset XTE,Skip Next Waypoint] 1 ONE"));
}

// The pick's trace mode follows what the live chart shows, set as a boater sets it (the task's
// notices): depth shading is on unless turned off, also when it was never written.
TEST_F(NavRoute, TheContourPickAddsItsEntryForALiveChartContour) {
  struct Case {
    S32 found;      // what the live chart's trace answers
    U32 bottom;     // the bottom layer shown: 0 none, 1 hardness, 2 vegetation
    int shading;    // depth shading written: -1 not (as kept), 0 off, 1 on
    const char* mode;
    const char* entry;  // "" none
  } cases[] = {{1, 0, -1, "livemap 1", "float+ Go To/Follow the Contour"},
               {2, 1, -1, "livemap 3", "float+ Go To/Follow Hardness"},
               {2, 1, 0, "livemap 4", "float+ Go To/Follow Hardness"},
               {2, 2, 1, "livemap 3", "float+ Go To/Follow Vegetation"},
               {0, 0, 0, "livemap 1", ""}};
  for (const Case& c : cases) {
    SetUp();
    // The go-to keeps its own state apart from the store, so it is reset for each case; an earlier
    // contour pick could otherwise show up in a case that finds none.
    T_NAV_GOTO_vReset();
    g_navTask.liveContour = c.found;
    H_DATABASE_bUpdateValueBoolean(FCID("SACH"), TRUE, 2);
    H_DATABASE_bUpdateValueU32(FCID("SACT"), 50, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SABL"), c.bottom != 0 ? TRUE : FALSE, 2);
    if (c.bottom != 0) H_DATABASE_bUpdateValueU32(FCID("SABT"), c.bottom, 2);
    H_DATABASE_bUpdateValueU32(FCID(c.bottom == 2 ? "SAVL" : "SAHL"), 60, 2);
    if (c.shading >= 0) H_DATABASE_bUpdateValueBoolean(FCID("SACD"), c.shading != 0 ? TRUE : FALSE, 2);
    // The settings above reach the navigation as notices. They have to be handled before the
    // go-to, or the pick would still work with the settings of the previous case.
    T_NAV_vDrainMailbox();
    H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
    H_DATABASE_bUpdateValueS32(FCID("ICLT"), Y0 + 100, 2);
    H_DATABASE_bUpdateValueS32(FCID("ICLN"), X0, 2);
    NAV_TASK_DOUBLES_Menus();
    g_navTask.calls.clear();
    T_NAV_vHandleGoTo();
    // The mode depends on the layers: 1 without a bottom layer, 3 with one while shading is on or
    // was never written, and 4 with one while shading is off. The last case has shading off but no
    // bottom layer, so it stays at 1.
    EXPECT_EQ(g_navTask.count(c.mode), 1u) << c.found << " " << c.bottom << " " << c.shading;
    const std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
    if (*c.entry != '\0') {
      EXPECT_TRUE(s_has(m, c.entry)) << c.found << " " << c.bottom;
      // The stored type is 2 for a depth contour as well as for a bottom layer; only the menu text
      // tells them apart. It is 0 when the trace found nothing.
      EXPECT_EQ(s_tFTCData.s32FtcType, 2);
    } else {
      EXPECT_EQ(s_count(m, "float+ Go To/Follow"), 0u);
      EXPECT_EQ(s_tFTCData.s32FtcType, 0);
    }
    // Without the motor's navigation there is no pick.
    H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), FALSE, 2);
    g_navTask.calls.clear();
    T_NAV_vHandleGoTo();
    EXPECT_EQ(g_navTask.count("livemap"), 0u);
  }
}

TEST_F(NavRoute, GoToPositionOnOpenWaterMakesATemporaryCursorWaypoint) {
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), Y0 + 2000, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), X0 + 10, 2);
  H_DATABASE_vDeleteEntry(FCID("SWID"));  // the data manager's names count from WP001
  // Calls the menu item's handler directly. It has to create a waypoint at the cursor first, since
  // no stored one lies there, and then start the route to it; the new waypoint also becomes the
  // cursor waypoint.
  T_NAV_vHandleGoTo_GoToCursorPosition();
  const std::vector<U16> r = s_route();
  ASSERT_EQ(r.size(), 2u);
  const WAYPOINT wp = s_wp(r[1]);
  EXPECT_EQ(wp.u8Status, NAV_KIND_TEMPORARY);
  EXPECT_STREQ(wp.sName, "WP001") << "named by the data manager as every unnamed add";
  EXPECT_EQ(wp.pt.y, Y0 + 2000);
  EXPECT_EQ(s_u("ICWP"), r[1]);
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  // With the motor's navigation the motor is asked instead; the position-hold icon holds.
  SetUp();
  H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, 2);
  const U16 hold = s_u16Waypoint(X0, Y0 + 100, "H", NAV_KIND_SAVED, 71);
  const U16 plain = s_u16Waypoint(X0, Y0 + 200, "N");
  T_NAV_vGoToWaypoint(hold);
  T_NAV_vGoToWaypoint(plain);
  EXPECT_EQ(g_navTask.count("vectro goto " + std::to_string(hold) + " 1"), 1u);
  EXPECT_EQ(g_navTask.count("vectro goto " + std::to_string(plain) + " 0"), 1u);
  // Neither request may start a route in this unit. The motor is asked to navigate, and a local
  // route would compete with it.
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
}

TEST_F(NavRoute, DuringManOverboardGoToAndNavDataRefuse) {
  // Makes man overboard active first. Both calls below must then refuse with the bad click and the
  // note, so that they cannot replace the way back to the person.
  T_NAV_MOB_vLongGoTo();
  ASSERT_TRUE(T_NAV_bIsMOBInProgress());
  alarms();
  g_navTask.calls.clear();
  T_NAV_vHandleGoTo();
  T_NAV_vHandleGoTo_NavData();
  EXPECT_EQ(g_navTask.count("sema 101"), 2u);
  const std::vector<std::string> a = alarms();
  EXPECT_EQ(s_count(a, "+31 MOB navigation is in progress"), 2u);
  // The note is the same for both refusals and the countdown is set to 2 when it is shown.
  EXPECT_EQ(T_NAV_ALARM_nUINoteCountdown(), 2);
}

TEST_F(NavRoute, ThePointListRouteTravelClicksOnce) {
  const std::vector<U16> p = line(3);
  const U16 r = s_u16Route(p);
  // One point-list entry takes two words. The first packs the kind from bit 26 upwards above the
  // route's index; the second tells from which end to travel.
  const U32 sel[2] = {r | (2u << 26), 2u};  // a route, from its start
  g_navTask.calls.clear();
  T_NAV_vGoToPoint(reinterpret_cast<ST_POINT_TYPE_INDEX*>(const_cast<U32*>(sel)));
  // The good and the bad click are added up, so the check covers both a double click and a click
  // of the wrong kind following the right one.
  EXPECT_EQ(g_navTask.count("sema 100") + g_navTask.count("sema 101"), 1u);
  EXPECT_EQ(s_s("CCRT"), static_cast<S32>(r));
  EXPECT_EQ(s_route()[1], p[0]);  // towards the end: forwards
}

// ---- Man overboard

TEST_F(NavRoute, TheManOverboardNameCarriesTheLocalTime) {
  struct Case {
    U32 time;
    bool valid;
    S32 zone;
    bool dst;
    // The zone is in minutes: 14:05 with -300 becomes 09:05, and daylight saving adds an hour to
    // give 10:05. Without a valid time the name is the bare prefix and contains no digits.
    const char* name;
  } cases[] = {{1772892300, true, 0, false, "MOB03071405"},
               {1772892300, true, -300, false, "MOB03070905"},
               {1772892300, true, -300, true, "MOB03071005"},
               {1772892300, false, 0, false, "MOB"}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueS32(FCID("SLTZ"), c.zone, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SDST"), c.dst ? TRUE : FALSE, 2);
    char name[12];
    T_NAV_MOB_vName(name, c.time, c.valid ? TRUE : FALSE);
    EXPECT_EQ(std::string(name, strnlen(name, 12)), c.name);
  }
}

TEST_F(NavRoute, ALongGoToMakesTheMobWaypointAndNavigatesBackToIt) {
  H_DATABASE_bUpdateValueS32(FCID("SLTZ"), 0, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SDST"), FALSE, 2);
  // A grid on another waypoint is set beforehand, so the test can show that man overboard takes it
  // away while it puts the target rings on the new waypoint.
  H_DATABASE_bUpdateValueU32(FCID("IGWP"), 77, 2);
  const U16 d = s_u16Waypoint(X0, Y0 + 500, "D");
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(d));
  NAV_TASK_DOUBLES_Menus();
  alarms();
  T_NAV_vHandleSemaphore(SEMA_KEYBOARD_LONG_GOTO);
  const U16 mob = T_NAV_u16GetMOBWaypoint();
  ASSERT_NE(mob, 0xFFFF);
  const WAYPOINT wp = s_wp(mob);
  EXPECT_EQ(wp.u8Status, NAV_KIND_MOB);
  EXPECT_EQ(wp.u8Icon, 30);
  EXPECT_EQ(std::string(wp.sName, strnlen(wp.sName, 12)), "MOB03071405");
  EXPECT_EQ(wp.pt.x, X0);
  // The route holds the same waypoint as origin and destination, since the boat is at the spot
  // when the key is pressed. A leg without length has no direction, so the course is written as 0.
  EXPECT_EQ(s_route(), (std::vector<U16>{mob, mob}));
  EXPECT_EQ(s_u("INIP"), 1u);
  EXPECT_EQ(s_u("IOWP"), mob);
  EXPECT_EQ(s_u("IDWP"), mob);
  EXPECT_EQ(s_f("ITRK"), 0.0f);
  EXPECT_EQ(s_u("ITWP"), mob);
  EXPECT_EQ(s_u("IGWP"), 0xFFFFu);
  POSITION pos = {};
  const POINT pt = {X0, Y0};
  nv_MeterToDegr(&pt, &pos);
  // MOBX carries the latitude and MOBY the longitude, both in degrees; the pair is not in the x, y
  // order of POINT.
  EXPECT_FLOAT_EQ(s_f("MOBX"), static_cast<float>(pos.lat));
  EXPECT_FLOAT_EQ(s_f("MOBY"), static_cast<float>(pos.lon));
  const std::vector<std::string> m = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(s_count(m, "hot+ Remove Target"), 17u);
  EXPECT_EQ(s_count(m, "hot- Remove Grid"), 17u);
  EXPECT_TRUE(s_has(m, "hot+ Cancel MOB Navigation -1 1"));
  EXPECT_TRUE(s_has(m, "clear")) << "the Go To menu of the short press closes";
  EXPECT_TRUE(s_has(alarms(), "+31 MOB navigation started"));
  EXPECT_EQ(g_navTask.count("background 40"), 1u);
  // A second press changes nothing.
  T_NAV_vHandleSemaphore(SEMA_KEYBOARD_LONG_GOTO);
  EXPECT_EQ(T_NAV_u16GetMOBWaypoint(), mob);
  EXPECT_EQ(s_route(), (std::vector<U16>{mob, mob}));
  // Cancel: the waypoint stays, the rings go.
  T_NAV_vCancelMOB();
  EXPECT_FALSE(T_NAV_bIsMOBInProgress());
  // Cancelling ends the navigation but keeps the waypoint. The spot stays on record until it is
  // deleted on purpose, while the target rings go.
  EXPECT_EQ(s_wp(mob).u8Status, NAV_KIND_MOB);
  EXPECT_EQ(s_u("ITWP"), 0xFFFFu);
  EXPECT_EQ(s_u("INIP"), 0u);
  EXPECT_TRUE(s_has(NAV_TASK_DOUBLES_Menus(), "hot- Cancel MOB Navigation -1 1"));
}

TEST_F(NavRoute, PlaybackMakesTheMobWaypointWithoutANavigation) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 11, 2);
  T_NAV_MOB_vLongGoTo();
  EXPECT_NE(T_NAV_u16GetMOBWaypoint(), 0xFFFF);
  EXPECT_EQ(s_wp(T_NAV_u16GetMOBWaypoint()).u8Status, NAV_KIND_MOB);
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
  // Asks only that no first leg is running. No navigation has been started since the fresh store,
  // so the test does not insist on a written 0.
  EXPECT_NE(s_u("INIP"), 1u);
}

TEST_F(NavRoute, WithBankZeroFullTheLongGoToReportsAndStartsNothing) {
  // The go-to starts on a saved waypoint, so that ending it frees no slot.
  ASSERT_NE(s_u16Waypoint(X0, Y0, "HERE"), 0xFFFF);
  const U16 d = s_u16Waypoint(X0, Y0 + 500, "D");
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(d));
  WAYPOINT wp = {};
  wp.u8Status = NAV_KIND_MOB;
  // One metre away from HERE, so the filling waypoints do not lie on the waypoint that serves as
  // the origin of the route.
  wp.pt = POINT{X0 + 1, Y0 + 1};
  int added = 0;
  while (T_NAV_u16WaypointAdd(&wp, FALSE, FALSE) != 0xFFFF && added < 4000) ++added;
  // Bank 0 has 3,000 slots. A count that reaches 4,000 means the store never refused, and the
  // limit keeps the loop from running on in that case.
  ASSERT_LT(added, 4000);
  alarms();
  g_navTask.calls.clear();
  T_NAV_vHandleSemaphore(SEMA_KEYBOARD_LONG_GOTO);
  // The failure leaves no waypoint index and no half-started navigation. The go-to that was
  // running is not restored: it ended before the new waypoint was asked for.
  EXPECT_EQ(T_NAV_u16GetMOBWaypoint(), 0xFFFF);
  EXPECT_EQ(s_u("INIP"), 0u);  // the press ended the go-to, and it stays ended
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
  const std::vector<std::string> a = alarms();
  EXPECT_TRUE(s_has(a, "+31 No more waypoints can be saved. Out of waypoint memory."));
  EXPECT_FALSE(s_has(a, "+31 MOB navigation started"));
  EXPECT_EQ(g_navTask.count("background"), 0u);
}

// ---- Saved-route travel

TEST_F(NavRoute, TravelFromAPointForwardsAndInReverse) {
  const std::vector<U16> p = line(6);
  const U16 r = s_u16Route(p);
  // The handlers whose names end in 0 read their route from IRT0 and their point from ICWP. They
  // take no arguments, so both entries must be written before the call.
  H_DATABASE_bUpdateValueU32(FCID("IRT0"), r, 2);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), p[3], 2);
  T_NAV_vForwardFromPoint0();
  std::vector<U16> got = s_route();
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(std::vector<U16>(got.begin() + 1, got.end()), p);
  // Entry 0 is the start at the boat, so point i of the route is entry i + 1: P3 is entry 4. In
  // reverse the order is P5, P4, P3, which makes it entry 3.
  EXPECT_EQ(s_u("INIP"), 4u);
  EXPECT_EQ(s_u("IDWP"), p[3]);
  EXPECT_EQ(s_s("CCRT"), static_cast<S32>(r));
  T_NAV_vCancelNavigation();
  T_NAV_vReverseFromPoint0();
  got = s_route();
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(std::vector<U16>(got.begin() + 1, got.end()), std::vector<U16>(p.rbegin(), p.rend()));
  EXPECT_EQ(s_u("INIP"), 3u);
  EXPECT_EQ(s_u("IDWP"), p[3]);
}

TEST_F(NavRoute, ReversingOnTheFirstLegEndsAndLeavesABeginWaypoint) {
  const std::vector<U16> p = line(3);
  const U16 r = s_u16Route(p);
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  ASSERT_EQ(s_u("INIP"), 1u);
  T_NAV_vReverseRoute();
  EXPECT_EQ(s_u("INIP"), 0u);
  // The index is negative as long as there is no begin waypoint, so it has to be checked before it
  // is used to read a slot.
  ASSERT_GE(s_s16RouteStartWPIndex, 0);
  const WAYPOINT begin = s_wp(static_cast<U32>(s_s16RouteStartWPIndex));
  EXPECT_EQ(begin.u8Status, NAV_KIND_TEMPORARY);
  EXPECT_EQ(begin.u8Icon, 23);
  EXPECT_EQ(std::string(begin.sName, strnlen(begin.sName, 12)), "BEGIN");
}

TEST_F(NavRoute, ReversingAForwardTravelHeadsForTheOriginOfTheLeg) {
  const std::vector<U16> p = line(6);
  const U16 r = s_u16Route(p);
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  // Three arrivals move INIP from 1 to 4, the leg from P2 to P3. Turning round then means heading
  // for P2, the point last passed, and not for P3, which is still ahead.
  for (int i = 0; i < 3; ++i) T_NAV_vOnArrival(nullptr);
  ASSERT_EQ(s_u("INIP"), 4u);  // heading for p3
  T_NAV_vReverseRoute();
  const std::vector<U16> got = s_route();
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(std::vector<U16>(got.begin() + 1, got.end()), std::vector<U16>(p.rbegin(), p.rend()));
  EXPECT_EQ(s_u("IDWP"), p[2]);
  EXPECT_EQ(s_s("CCRT"), static_cast<S32>(r));
}

TEST_F(NavRoute, ATravelBegunForwardsFromAPointRunsBackToItThenToBegin) {
  const std::vector<U16> p = line(6);
  const U16 r = s_u16Route(p);
  H_DATABASE_bUpdateValueU32(FCID("IRT0"), r, 2);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), p[2], 2);
  T_NAV_vForwardFromPoint0();
  ASSERT_EQ(s_u("INIP"), 3u);  // heading for p2
  T_NAV_vOnArrival(nullptr);   // p2 reached, heading for p3
  s_vBoat(X0 + 5, Y0 + 2000);
  T_NAV_vReverseRoute();
  const std::vector<U16> got = s_route();
  // Six entries: the start, P5, P4, P3, P2 and BEGIN. P0 and P1 are missing because the travel
  // began at P2 and never passed them; behind P2 the way leads back to where the boat set out.
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[1], p[5]);
  EXPECT_EQ(got[4], p[2]);
  EXPECT_EQ(got[5], static_cast<U16>(s_s16RouteStartWPIndex));
  EXPECT_EQ(s_wp(got[5]).sName, std::string("BEGIN"));
  EXPECT_EQ(s_u("IDWP"), p[2]);
}

TEST_F(NavRoute, TheGoToRouteMenuOfSlotThreeTravelsItsOwnRoute) {
  const std::vector<U16> p = line(4);
  // Takes a route slot before the one under test, so a handler that travelled the wrong route
  // would show in CCRT and in the first point.
  s_u16Route({p[0], p[1]}, "OTHER");
  const U16 r = s_u16Route(p, "THREE");
  H_DATABASE_bUpdateValueU32(FCID("IRT3"), r, 2);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), p[1], 2);
  struct Case {
    void (*fn)(void);
    U32 inip;
    U16 first;
  } cases[] = {{T_NAV_vTravelForwardRoute3, 1, p[0]},
               {T_NAV_vTravelReverseRoute3, 1, p[3]},
               {T_NAV_vForwardFromPoint3, 2, p[0]},
               {T_NAV_vReverseFromPoint3, 3, p[3]}};
  for (const Case& c : cases) {
    T_NAV_vCancelNavigation();
    c.fn();
    EXPECT_EQ(s_s("CCRT"), static_cast<S32>(r));
    EXPECT_EQ(s_route()[1], c.first);
    EXPECT_EQ(s_u("INIP"), c.inip);
  }
}

TEST_F(NavRoute, ASavedRouteOfFiftyPointsCannotBeTakenWhole) {
  // 50 points and the start waypoint would need 51 entries. The route is filled with the start and
  // the first 49 points, so entry 49 is P48 and P49 is left out.
  const std::vector<U16> p = line(50);
  const U16 r = s_u16Route(p);
  alarms();
  g_navTask.calls.clear();
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
  EXPECT_EQ(g_navTask.count("sema 100"), 0u);
  // A route that was taken only in part does not count as the travelled route: CCRT stays at -1,
  // and the click is the bad one although a navigation exists.
  EXPECT_EQ(s_s("CCRT"), -1);
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 50u);
  EXPECT_EQ(s_route()[49], p[48]);
}

TEST_F(NavRoute, ACorruptStoredRouteIsTravelledWithinItsBoundsAndStopsAtAFreeSlot) {
  const std::vector<U16> p = line(3);
  // The middle index names a slot without a waypoint. The build stops there and does not leave it
  // out, so P2 is never reached and the route is the start and P0.
  const U16 r = s_u16Route({p[0], 2999, p[2]});
  g_navTask.calls.clear();
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  EXPECT_EQ(s_route().size(), 2u);
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
  // From point 2 of that route: the build stopped after p0, so the leg stays the first one the
  // route has instead of pointing past its end.
  T_NAV_vCancelNavigation();
  H_DATABASE_bUpdateValueU32(FCID("IRT1"), r, 2);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), p[2], 2);
  T_NAV_vForwardFromPoint1();
  EXPECT_EQ(s_route().size(), 2u);
  EXPECT_EQ(s_u("INIP"), 1u);
  EXPECT_EQ(s_u("IDWP"), p[0]);
  // A count beyond the record is read as at most 50 points.
  const U16 r2 = s_u16Route(p);
  // Writes the count straight into the stored record, past the checks of an add. It is the largest
  // value the 30-bit field can hold.
  T_NAV_pGetRoute(r2)->nCount = 0x3FFFFFFF;
  T_NAV_vTravelMemoryRoute(T_NAV_pGetRoute(r2), 0, FALSE);
  EXPECT_LE(T_NAV_pCurrentRoute()->nCount, 50u);
}

// ---- The trolling motor's updates

TEST_F(NavRoute, AMotorRouteAtItsLastPointRestartsTheOtherWay) {
  const std::vector<U16> p = line(4);
  const U16 r = s_u16Route(p);
  // The motor passes its own start point, 3 m away from the boat on both axes. Entry 0 must take
  // this position and not the boat's.
  POINT start = {X0 + 3, Y0 + 3};
  T_NAV_vTravelRoute(T_NAV_pGetRoute(r), r, 0, FALSE, &start);
  std::vector<U16> got = s_route();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(s_wp(got[0]).pt.x, X0 + 3);
  EXPECT_EQ(std::vector<U16>(got.begin() + 1, got.end()), p);
  EXPECT_EQ(s_s("CCRT"), static_cast<S32>(r));
  // The motor reaches points: each is dropped behind the boat.
  T_NAV_vUnifiedNextRouteWaypoint(r);
  EXPECT_EQ(s_route().size(), 4u);
  // The route start, P0 to P3 loses P0, so P1 moves into entry 1. In contrast to an arrival, the
  // route gets shorter and the leg number does not go up.
  EXPECT_EQ(s_u("IDWP"), p[1]);
  // Sets the leg by hand to the last of the four entries, as if the motor had passed the points
  // before it. The next call must then turn the route round.
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 3, 2);
  T_NAV_vUnifiedNextRouteWaypoint(r);  // the last point: back from p2 to p0
  got = s_route();
  ASSERT_EQ(got.size(), 4u);
  // The boat is at P3 when the route turns, so the way back begins with P2. The same happens at
  // the other end: there the boat is at P0 and the new route begins with P1.
  EXPECT_EQ(std::vector<U16>(got.begin() + 1, got.end()), (std::vector<U16>{p[2], p[1], p[0]}));
  EXPECT_EQ(s_u("INIP"), 1u);
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 3, 2);
  T_NAV_vUnifiedNextRouteWaypoint(r);  // and again: forward from p1
  got = s_route();
  EXPECT_EQ(std::vector<U16>(got.begin() + 1, got.end()), (std::vector<U16>{p[1], p[2], p[3]}));
}

TEST_F(NavRoute, TheMotorsGoToDestinationChangesOnlyOnTheFirstLeg) {
  const std::vector<U16> p = line(3);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[1]));
  // Moves on to the second leg. The motor's change replaces the destination of a plain go-to, so
  // it is refused from here on and the route must stay as it was.
  T_NAV_vOnArrival(nullptr);
  const std::vector<U16> before = s_route();
  EXPECT_FALSE(T_NAV_bUpdateCurrentGoToWayPt(nullptr, p[2]));
  EXPECT_EQ(s_route(), before);
  SetUp();
  const std::vector<U16> q = line(2);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(q[0]));
  EXPECT_TRUE(T_NAV_bUpdateCurrentGoToWayPt(nullptr, q[1]));
  EXPECT_EQ(s_route()[1], q[1]);
  // After the change the route's entry 1 and the course belong to the new waypoint, while IDWP
  // still names the old one. A reader that needs the destination must take it from the route.
  EXPECT_EQ(s_u("IDWP"), q[0]);  // not rewritten
  EXPECT_FLOAT_EQ(s_f("ITRK"), s_fBearing(POINT{X0, Y0}, POINT{X0, Y0 + 1200}));
}

TEST_F(NavRoute, TheMotorsReloadIsBoundedToTheRoute) {
  const std::vector<U16> p = line(2);
  // Without a navigation the array stays the caller's.
  U16* mine = new U16[3]{0, p[0], p[1]};
  // A reload without a running navigation is refused and does not take over the array, so the
  // caller frees it.
  EXPECT_FALSE(T_NAV_bReLoadCurrentRoute(mine, 1, 2));
  delete[] mine;
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  const U16 origin = s_route()[0];
  // Builds an array of n + 1 indexes: the origin at 0, then P1 and P0 by turns. The count passed
  // with it leaves out the origin, so the array is one longer than the count says.
  auto array = [&](U32 n) {
    U16* a = new U16[n + 1];
    a[0] = origin;
    for (U32 i = 1; i <= n; ++i) a[i] = p[i % 2];
    return a;
  };
  struct Case {
    U32 count;
    U16 index;
    bool ok;
  } cases[] = {{49, 5, true}, {50, 5, false}, {3, 0, false}, {3, 4, false}, {3, 3, true}, {0, 0, false}};
  // A count of 49 and the origin fill the 50 entries; 50 is too many. The index must lie between 1
  // and the count: with 3 points, 3 is accepted while 0 and 4 are refused, and with no points no
  // index fits.
  for (const Case& c : cases) {
    const std::vector<U16> before = s_route();
    const BOOLEAN b = T_NAV_bReLoadCurrentRoute(array(c.count), c.index, c.count);
    EXPECT_EQ(b != 0, c.ok) << c.count << " " << c.index;
    if (c.ok) {
      EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, c.count + 1);
      EXPECT_EQ(s_u("INIP"), c.index);
    } else {
      EXPECT_EQ(s_route(), before);
    }
  }
  // A slot of a peer's bank is not a point of this unit's route.
  U16* peer = new U16[2]{origin, 0x1005};
  // 0x1005 is slot 5 of bank 1. Count and index are both valid here, so the refusal can only come
  // from the bank.
  EXPECT_FALSE(T_NAV_bReLoadCurrentRoute(peer, 1, 1));
}

TEST_F(NavRoute, TheMotorsEditedRouteIsBoundedAndReversedByPosition) {
  const std::vector<U16> p = line(3);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(p[0]));
  const U16 origin = s_route()[0];
  ROUTE r = {};
  r.nCount = 3;
  for (int i = 0; i < 3; ++i) r.anWaypoint[i] = p[i];
  EXPECT_TRUE(T_NAV_bUpdateCurrentRoute(&r, 1, TRUE));  // point 1 lands at position 2
  // The edited route is given without the origin, which stays entry 0. When it is reversed, the
  // position is the count less the index: 3 - 1 = 2, which is P1.
  EXPECT_EQ(s_route(), (std::vector<U16>{origin, p[2], p[1], p[0]}));
  EXPECT_EQ(s_u("INIP"), 2u);
  EXPECT_EQ(s_u("IDWP"), p[1]);
  EXPECT_TRUE(T_NAV_bUpdateCurrentRoute(&r, 3, FALSE));
  EXPECT_EQ(s_u("INIP"), 3u);
  EXPECT_EQ(s_u("IDWP"), p[2]);
  // The largest edited route that fits: 49 points and the origin are 50 entries.
  r.nCount = 49;
  for (int i = 3; i < 49; ++i) r.anWaypoint[i] = p[i % 3];
  EXPECT_TRUE(T_NAV_bUpdateCurrentRoute(&r, 1, FALSE));
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 50u);
  r.nCount = 50;
  EXPECT_FALSE(T_NAV_bUpdateCurrentRoute(&r, 1, FALSE));
  r.nCount = 3;
  EXPECT_FALSE(T_NAV_bUpdateCurrentRoute(&r, 0, FALSE));
  EXPECT_FALSE(T_NAV_bUpdateCurrentRoute(&r, 4, FALSE));
  // In reverse, index 3 of 3 points gives position 0, which is the origin and not a destination.
  // Forwards the same index was accepted above.
  EXPECT_FALSE(T_NAV_bUpdateCurrentRoute(&r, 3, TRUE));
  // None of the refused calls may touch the route, so the 50 entries of the last accepted one are
  // still there.
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 50u);
}

TEST_F(NavRoute, TheMotorsTravelHoldsItsStartIndexToTheRoute) {
  const std::vector<U16> p = line(3);
  const U16 r = s_u16Route(p);
  // An index far beyond the three points. In reverse it is held to the end of the route, so the
  // travel covers the three points from P2 back to P0; forwards no point lies from there on, and
  // no navigation starts.
  T_NAV_vTravelRoute(T_NAV_pGetRoute(r), r, 60000, TRUE, nullptr);
  const std::vector<U16> got = s_route();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(std::vector<U16>(got.begin() + 1, got.end()), (std::vector<U16>{p[2], p[1], p[0]}));
  T_NAV_vTravelRoute(T_NAV_pGetRoute(r), r, 60000, FALSE, nullptr);
  EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
  EXPECT_EQ(s_u("INIP"), 0u);
}

TEST_F(NavRoute, TheMotorsReversalInPlaceHeadsForTheOriginOfTheLeg) {
  const std::vector<U16> p = line(3);
  for (U16 w : p) ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(w));
  T_NAV_vOnArrival(nullptr);  // heading for p1
  // Between P0 at 600 m and P1 at 1,200 m. The reversed route gets a new start at this position in
  // place of the old one.
  s_vBoat(X0 + 20, Y0 + 900);
  ASSERT_TRUE(T_NAV_bReverseCurrentRoute());
  const std::vector<U16> got = s_route();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(s_wp(got[0]).pt.x, X0 + 20);
  EXPECT_EQ(std::vector<U16>(got.begin() + 1, got.end()), (std::vector<U16>{p[2], p[1], p[0]}));
  // After the reversal P0 is entry 3, behind P2 and P1. The boat came from P0 on this leg, so it
  // heads there at once and the two points before it in the list are not visited.
  EXPECT_EQ(s_u("INIP"), 3u);
  EXPECT_EQ(s_u("IDWP"), p[0]);
}

TEST_F(NavRoute, FuzzSeedsKeepTheRouteInvariants) {
  for (const FuzzSeed& seed : NAV_ROUTE_FUZZ_Seeds()) {
    // The order matters: the fresh store must exist before the fuzz data is put into it, and a
    // seed must not begin with the route or the entries left by the one before.
    SetUp();
    NAV_ROUTE_FUZZ_vPrepareStore();
    NAV_ROUTE_FUZZ_vRun(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    // Every run must finish without a current route. The seed's name is printed on a failure, so
    // that the input can be found and run by itself.
    EXPECT_EQ(T_NAV_pCurrentRoute()->nCount, 0u) << seed.name;
  }
}

}  // namespace
