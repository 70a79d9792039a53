// The navigation task in-process: bearings and distances, route progress, the current track's
// recording and journal, the alarms and notes, the boat simulator, settings, GPS detection and
// the loop's dispatch. Neighbours are recorded through the area's table; the tick runs directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "board/devices/model.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "engine/nv/nv_math.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/store/t_nav_twr.h"
#include "support/ais_pool_double.h"
#include "support/nav_doubles.h"
#include "support/nav_task_doubles.h"
#include "support/nav_tick_fuzz.h"
#include "support/navgen.h"
#include "support/service_fixture.h"
#include "ui/alarm/t_alarm.h"
#include "gfx/text/u_wstring.h"

namespace {

void s_vFix(S32 x, S32 y, float sog = 0.0f, float hdg = 0.0f) {
  H_DATABASE_bUpdateValueS32(FCID("ILON"), x, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), y, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), sog, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), hdg, 2);
  H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, 2);
}

U16 s_u16Waypoint(S32 x, S32 y) {
  WAYPOINT wp = {};
  wp.u8Status = NAV_KIND_SAVED;
  wp.pt = POINT{x, y};
  std::strncpy(wp.sName, "W", sizeof wp.sName);
  return T_NAV_nAddWaypoint(&wp, FALSE);
}

// A two-point route from origin to destination, leg 1 in progress, desired track fTrk.
void s_vLeg(POINT origin, POINT dest, float fTrk) {
  const U16 a = s_u16Waypoint(origin.x, origin.y);
  const U16 b = s_u16Waypoint(dest.x, dest.y);
  ASSERT_NE(a, 0xFFFF);
  ASSERT_NE(b, 0xFFFF);
  ROUTE* r = T_NAV_pCurrentRoute();
  r->nCount = 2;
  r->anWaypoint[0] = a;
  r->anWaypoint[1] = b;
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  H_DATABASE_bUpdateValueU32(FCID("IOWP"), a, 2);
  H_DATABASE_bUpdateValueU32(FCID("IDWP"), b, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ITRK"), fTrk, 2);
}

float s_f(const char (&id)[5]) {
  float f = NAN;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr)) << id;
  return f;
}
S32 s_s(const char (&id)[5]) {
  S32 n = 0x7FFFFFFF;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID(id), &n, nullptr, nullptr)) << id;
  return n;
}
U32 s_u(const char (&id)[5]) {
  U32 n = 0xDEADBEEF;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(id), &n, nullptr, nullptr)) << id;
  return n;
}
bool s_b(const char (&id)[5]) {
  BOOLEAN b = 2;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr)) << id;
  return b != 0;
}
bool s_bExists(const char (&id)[5]) {
  DB_DATA_TYPE v;
  return H_DATABASE_bFetch(FCID(id), &v, nullptr, nullptr) != 0;
}

// The arrival function: counts its calls and remembers the completion callback.
int s_nArrivals = 0;
T_NAV_COMPLETE_FN s_pfnComplete = nullptr;
void s_vArrival(T_NAV_COMPLETE_FN pfn) {
  ++s_nArrivals;
  s_pfnComplete = pfn;
}

std::string s_join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += (s.empty() ? "" : "|") + e;
  return s;
}

class NavTask : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    s_nArrivals = 0;
    s_pfnComplete = nullptr;
  }
};

// ---- Bearings and distances through the tick (route progress publishes them).

struct BearingCase {
  POINT boat, dest;
  double brg, dtg;
};

TEST_F(NavTask, BearingAndDistanceToTheDestination) {
  const BearingCase cases[] = {
      {{-9350309, 4030779}, {-9349309, 4031779}, 45.000, 1172.98},
      {{-9350309, 4030779}, {-9349309, 4030779}, 90.000, 825.64},
      {{-9350309, 4030779}, {-9350309, 4029779}, 180.000, 829.50},
      {{-9350309, 4030779}, {-9349309, 4030866}, 85.028, 828.75},
      {{-9350309, 4030779}, {-9349309, 4030867}, 84.971, 832.66},
      {{20038000, 1000}, {-20038000, 1000}, 90.000, 592.68},
  };
  for (const BearingCase& c : cases) {
    NAV_TASK_DOUBLES_vFresh(3);
    s_vLeg(POINT{c.boat.x + 1, c.boat.y + 1}, c.dest, 0.0f);
    s_vFix(c.boat.x, c.boat.y, 1.0f, 0.0f);
    NAV_TASK_DOUBLES_vTick();
    EXPECT_NEAR(s_f("IBRG"), c.brg, 0.0005) << c.dest.x << "," << c.dest.y;
    EXPECT_NEAR(s_f("IDTG"), c.dtg, 0.005) << c.dest.x << "," << c.dest.y;
    POINT a = c.boat, b = c.dest;
    EXPECT_NEAR(T_NAV_fDistanceBetweenPoints(&a, &b), c.dtg, 0.005);
  }
}

// ---- Route progress.

TEST_F(NavTask, CrossTrackAndPastWaypointFollowTheDesiredTrack) {
  // Destination due north (bearing 0) 1000 m away; the desired track sets dTRKmBRG.
  const struct {
    float trk;
    bool past;
    bool xteZero;
  } cases[] = {{0.0f, false, true}, {90.0f, true, false}, {270.0f, true, false}, {89.9f, false, false}};
  for (const auto& c : cases) {
    NAV_TASK_DOUBLES_vFresh(3);
    H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 0.0f, 2);
    s_vLeg(POINT{-9350309, 4029779}, POINT{-9350309, 4031779}, c.trk);
    s_vFix(-9350309, 4030779, 1.0f, 0.0f);
    NAV_TASK_DOUBLES_vTick();
    EXPECT_EQ(s_b("IPPD"), c.past) << c.trk;
    if (c.xteZero) EXPECT_EQ(s_f("IXTE"), 0.0f);
    else EXPECT_GT(std::fabs(s_f("IXTE")), 100.0f) << c.trk;
  }
}

TEST_F(NavTask, TimeToGoComesOnlyFromAPositiveClosingSpeedAndStaysBelowTheCap) {
  // Destination 1000 m north-ish; the heading sets the closing speed (IDCV = ISOG cos).
  const struct {
    float hdg;
    double quotient;  // DTG / ISOG; 0: closing speed not positive
    S32 ttg;
  } cases[] = {{90.0f, 0, -1}, {180.0f, 0, -1}, {0.0f, 359939.3, 359939}, {0.0f, 359940.2, -1}, {0.0f, 100.0, 100}};
  for (const auto& c : cases) {
    NAV_TASK_DOUBLES_vFresh(3);
    s_vLeg(POINT{-9350309, 4029779}, POINT{-9350309, 4031779}, 0.0f);
    POINT boat = {-9350309, 4030779}, dest = {-9350309, 4031779};
    const double dtg = T_NAV_fDistanceBetweenPoints(&boat, &dest);
    const float sog = c.quotient > 0 ? static_cast<float>(dtg / c.quotient) : 1.0f;
    s_vFix(boat.x, boat.y, sog, c.hdg);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
    NAV_TASK_DOUBLES_vTick();
    EXPECT_EQ(s_s("ITTG"), c.ttg) << c.hdg << " " << c.quotient;
    EXPECT_EQ(s_u("IETA"), c.ttg == -1 ? 0xFFFFFFFFu : 1000u + c.ttg);
  }
}

TEST_F(NavTask, OffCourseLimitIsStrictAndZeroDisablesIt) {
  // The boat 60 m east of a northbound leg: IXTE is about -60 m.
  const struct {
    float limit;
    bool off;
  } cases[] = {{0.0f, false}, {40.0f, true}, {1000.0f, false}};
  for (const auto& c : cases) {
    NAV_TASK_DOUBLES_vFresh(3);
    H_DATABASE_bUpdateValueFloat(FCID("SNAO"), c.limit, 2);
    H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 0.0f, 2);
    s_vLeg(POINT{-9350309, 4029779}, POINT{-9350309, 4031779}, 0.0f);
    s_vFix(-9350309 + 72, 4030779, 1.0f, 0.0f);
    NAV_TASK_DOUBLES_vTick();
    const std::string alarms = s_join(NAV_TASK_DOUBLES_Alarms());
    EXPECT_EQ(alarms.find("+25") != std::string::npos, c.off) << c.limit << " " << alarms;
  }
  // |IXTE| equal to the limit is not off course.
  NAV_TASK_DOUBLES_vFresh(3);
  H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 0.0f, 2);
  s_vLeg(POINT{-9350309, 4029779}, POINT{-9350309, 4031779}, 0.0f);
  s_vFix(-9350309 + 72, 4030779, 1.0f, 0.0f);
  H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 0.0f, 2);
  NAV_TASK_DOUBLES_vTick();
  H_DATABASE_bUpdateValueFloat(FCID("SNAO"), std::fabs(s_f("IXTE")), 2);
  NAV_TASK_DOUBLES_Alarms();
  NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()).find("+25"), std::string::npos);
}

TEST_F(NavTask, HeadingBackToTheOriginIsOffCourse) {
  // On the leg's line but 300 m south of the origin, desired track north: the origin lies ahead.
  H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 100.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 0.0f, 2);
  s_vLeg(POINT{-9350309, 4030779}, POINT{-9350309, 4032779}, 0.0f);
  s_vFix(-9350309, 4030779 - 300, 1.0f, 0.0f);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+25 Off Course Alarm");
}

TEST_F(NavTask, ContinuousNavigationOnTheLastLegLatchesWithoutAlarms) {
  H_DATABASE_bUpdateValueBoolean(FCID("SNCM"), TRUE, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 5000.0f, 2);  // arrival holds
  H_DATABASE_bUpdateValueBoolean(FCID("IACE"), FALSE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("IPPD"), FALSE, 2);
  s_vLeg(POINT{-9350309, 4029779}, POINT{-9350309, 4031779}, 0.0f);
  s_vFix(-9350309, 4030779, 1.0f, 0.0f);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_TRUE(s_b("CCNC"));
  EXPECT_FALSE(s_b("IACE"));
  EXPECT_FALSE(s_b("IPPD"));
  H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 0.0f, 2);  // no longer arriving: stays latched
  for (int i = 0; i < 6; ++i) NAV_TASK_DOUBLES_vTick();
  EXPECT_TRUE(s_b("CCNC"));
  const std::string alarms = s_join(NAV_TASK_DOUBLES_Alarms());
  EXPECT_EQ(alarms.find("+27"), std::string::npos) << alarms;
  EXPECT_EQ(alarms.find("+28"), std::string::npos) << alarms;
}

TEST_F(NavTask, ManOverboardCountsAndSuppressesRouteAlarmsButNotDrift) {
  H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 5000.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 1.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("CNDA"), 10.0f, 2);
  // The distance's own notice takes the boat (none yet) as the reference: handled before the
  // reference is placed, its note dropped.
  T_NAV_vDrainMailbox();
  NAV_TASK_DOUBLES_Alarms();
  H_DATABASE_bUpdateValueS32(FCID("IDLT"), 4030779 - 500, 2);
  H_DATABASE_bUpdateValueS32(FCID("IDLN"), -9350309, 2);
  s_vLeg(POINT{-9350309, 4029779}, POINT{-9350309, 4031779}, 90.0f);
  s_vFix(-9350309 + 200, 4030779, 2.0f, 0.0f);
  s_u16MOBWaypoint = 5;
  s_u32TimeOWT = 1000;
  const struct {
    U32 now;
    U32 mobt;
  } cases[] = {{1010, 10}, {1000 + 359939, 359939}, {1000 + 359940, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), c.now, 2);
    NAV_TASK_DOUBLES_vTick();
    EXPECT_EQ(s_u("MOBT"), c.mobt);
    EXPECT_EQ(s_f("IVMG"), 0.0f);
  }
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+30 Drift Alarm");
}

TEST_F(NavTask, SpeedMadeGoodIsDeletedEarlyInALegAndBelowFiveMetres) {
  s_vLeg(POINT{-9350309, 4030779}, POINT{-9350309, 4032779}, 0.0f);
  s_ptOWT = POINT{-9350309, 4030779};
  s_u32TimeOWT = 1000;
  const struct {
    S32 north;
    U32 now;
    bool present;
  } cases[] = {{100, 1003, false}, {3, 1100, false}, {100, 1100, true}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueFloat(FCID("ISMG"), 1.0f, 2);
    s_vFix(-9350309, 4030779 + c.north, 1.0f, 0.0f);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), c.now, 2);
    NAV_TASK_DOUBLES_vTick();
    EXPECT_EQ(s_bExists("ISMG"), c.present) << c.north << " " << c.now;
  }
}

TEST_F(NavTask, MissingOrBadInputsLeaveTheItemsStale) {
  s_vLeg(POINT{-9350309, 4029779}, POINT{-9350309, 4031779}, 0.0f);
  H_DATABASE_bUpdateValueFloat(FCID("IBRG"), 123.0f, 2);
  const float bad[] = {NAN, INFINITY, -1.0f};
  for (float f : bad) {
    s_vFix(-9350309, 4030779, f, 0.0f);
    NAV_TASK_DOUBLES_vTick();
    EXPECT_EQ(s_f("IBRG"), 123.0f) << f;
  }
  // A destination beyond the navigation maths' range ends the step too.
  s_vLeg(POINT{-9350309, 4029779}, POINT{-9350309, 16000000}, 0.0f);
  s_vFix(-9350309, 4030779, 1.0f, 0.0f);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(s_f("IBRG"), 123.0f);
}

TEST_F(NavTask, DriftIsTheDistanceFromTheDriftCentre) {
  H_DATABASE_bUpdateValueFloat(FCID("CNDA"), 50.0f, 2);
  T_NAV_vDrainMailbox();  // the distance's own notice: no boat yet, so no reference taken
  NAV_TASK_DOUBLES_Alarms();
  H_DATABASE_bUpdateValueS32(FCID("IDLT"), 4030779, 2);
  H_DATABASE_bUpdateValueS32(FCID("IDLN"), -9350309, 2);
  s_vFix(-9350309, 4030779 + 30);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_TRUE(NAV_TASK_DOUBLES_Alarms().empty());
  s_vFix(-9350309, 4030779 + 80);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+30 Drift Alarm");
  s_vFix(-9350309, 4030779 + 10);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "-30");
}

// ---- Recording.

TEST_F(NavTask, StationaryBoatRecordsOnePointAndTheCounterGrows) {
  s_vFix(-9350309, 4030779);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 1);
  for (int i = 0; i < 4; ++i) NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 1);
  EXPECT_EQ(T_NAV_TICK_nTrackTickCounter(), 4);
}

TEST_F(NavTask, MemoryWarningDependsOnFreeSecondsAndLeavesAfterElevenTicks) {
  const struct {
    S32 interval;
    bool warns;
  } cases[] = {{60, false}, {59, true}};
  for (const auto& c : cases) {
    NAV_TASK_DOUBLES_vFresh(4);
    T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count = 21836 - 10;
    T_NAV_pGetCurrentTrackPtr()->sHeader.ptLast = POINT{-9350309, 4030779};
    H_DATABASE_bUpdateValueS32(FCID("SNTI"), c.interval, 2);
    s_vFix(-9350309, 4030779);
    for (int i = 0; i < c.interval; ++i) NAV_TASK_DOUBLES_vTick();
    EXPECT_EQ(g_navTask.count("layer 268"), c.warns ? 1u : 0u) << c.interval;
  }
  // SNTI 1: the warning counts one per recording tick and leaves after 11.
  NAV_TASK_DOUBLES_vFresh(4);
  T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count = 21836 - 10;
  T_NAV_pGetCurrentTrackPtr()->sHeader.ptLast = POINT{-9350309, 4030779};
  s_vFix(-9350309, 4030779);
  for (int i = 0; i < 10; ++i) NAV_TASK_DOUBLES_vTick();
  EXPECT_TRUE(T_NAV_TICK_bMemoryWarningDisplayed());
  EXPECT_EQ(g_navTask.count("unlayer 268"), 0u);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_FALSE(T_NAV_TICK_bMemoryWarningDisplayed());
  EXPECT_EQ(g_navTask.count("unlayer 268"), 1u);
  EXPECT_EQ(g_navTask.count("unkeys 16 8"), 1u);
  EXPECT_EQ(g_navTask.count("layer 268"), 1u);
}

TEST_F(NavTask, BusyNavigationDataDropsThePointAndResetsTheCounter) {
  std::atomic<int> phase{0};
  std::thread holder([&] {
    L_MUTEX_LockWait(RES_NAV_DATA);
    phase = 1;
    while (phase.load() != 2) std::this_thread::yield();
    L_MUTEX_Unlock(RES_NAV_DATA);
  });
  ASSERT_TRUE(TEST_WaitFor([&] { return phase.load() == 1; }, 10000));
  s_vFix(-9350309, 4030779);
  NAV_TASK_DOUBLES_vTick();
  phase = 2;
  holder.join();
  EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 0);
  EXPECT_EQ(T_NAV_TICK_nTrackTickCounter(), 0);
}

TEST_F(NavTask, NormalRunJournalsTheBaseRecordAndOneTriplePerPoint) {
  // The first point after power-on is a gap point; the journal's bytes as the layout gives them.
  s_vFix(-9350309, 4030779);
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 3.25f, 2);
  NAV_TASK_DOUBLES_vTick();
  const std::string journal = NAV_DOUBLES_Root() + "/cr_track/track.2";
  EXPECT_EQ(navgen::ReadFile(journal), navgen::Journal(-9350309, 4030779, 0, {}));
  s_vFix(-9350309 + 20, 4030779 + 30);
  NAV_TASK_DOUBLES_vTick();
  const TRACK_HEADER& h = T_NAV_pGetCurrentTrackPtr()->sHeader;
  const TRACK_DELTA_DEPTH_TRIPLE& e = T_NAV_pGetCurrentTrackPtr()->aDelta[(h.u16FirstDelta + h.u16Count - 2) % 21835];
  EXPECT_EQ(navgen::ReadFile(journal), navgen::Journal(-9350309, 4030779, 0, {navgen::Triple{20, 30, 325}}));
  EXPECT_EQ(e.x, 20);
  EXPECT_EQ(e.u16Depth, 325);
}

TEST_F(NavTask, FirstPointAfterPowerOnWritesTheGapMarkers) {
  // The track rebuilt from an earlier journal holds a point; the first new one starts a segment.
  U_NAV_vAddTrackPoint(T_NAV_pGetCurrentTrackPtr(), POINT{-9350309, 4030779}, 0, FALSE);
  s_vFix(-9350309 + 500, 4030779 + 600);
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 0.09f, 2);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(navgen::ReadFile(NAV_DOUBLES_Root() + "/cr_track/track.2"),
            navgen::Journal(-9350309 + 500, 4030779 + 600, 9, {{0x7FFF, 0x7FFF, 9}, {-0x8000, -0x8000, 9}, {1, 1, 9}}));
}

TEST_F(NavTask, SimulationRecordsInMemoryWithoutAJournal) {
  NAV_TASK_DOUBLES_vFresh(4);
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 0.0f, 2);
  s_vFix(-9350309, 4030779);
  H_DATABASE_vDeleteEntry(FCID("IHDG"));  // the simulator stays still
  NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 1);
  EXPECT_FALSE(std::filesystem::exists(NAV_DOUBLES_Root() + "/cr_track/track.2"));
}

TEST_F(NavTask, ReversePlaybackShrinksTheTrackAndForwardPlaybackRecordsWithoutJournal) {
  NAV_TASK_DOUBLES_vFresh(11);
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), 8, 2);
  for (int i = 0; i < 3; ++i) {
    s_vFix(-9350309, 4030779 + 50 * i);
    NAV_TASK_DOUBLES_vTick();
  }
  EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 3);
  EXPECT_FALSE(std::filesystem::exists(NAV_DOUBLES_Root() + "/cr_track/track.2"));
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), 3, 2);
  NAV_TASK_DOUBLES_vTick();  // the boat stands on the newest point
  EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 2);
}

TEST_F(NavTask, CrossingTheDateLineKeepsTheFirstDeltaSmall) {
  NAV_TASK_DOUBLES_vFresh(4);
  H_DATABASE_vDeleteEntry(FCID("IHDG"));
  s_vFix(20038290, 1000);
  NAV_TASK_DOUBLES_vTick();
  s_vFix(-20038290, 1000);
  NAV_TASK_DOUBLES_vTick();
  const TRACK* t = T_NAV_pGetCurrentTrackPtr();
  ASSERT_EQ(t->sHeader.u16Count, 2);
  EXPECT_LT(std::abs(static_cast<int>(t->aDelta[1].x)), 100);
}

TEST_F(NavTask, SavingTheCurrentTrackStoresItClearsItAndNamesItInTheNote) {
  for (int i = 0; i < 3; ++i) {
    s_vFix(-9350309, 4030779 + 40 * i);
    NAV_TASK_DOUBLES_vTick();
  }
  ASSERT_EQ(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 3);
  H_DATABASE_vDeleteEntry(FCID("IDTM"));  // no date: stored with date-time 0 and no name
  NAV_TASK_DOUBLES_Alarms();
  T_NAV_vSaveCurrentTrack();
  EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 0);
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  const std::vector<std::string> alarms = NAV_TASK_DOUBLES_Alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].rfind("+31 Track ", 0), 0u) << alarms[0];
  EXPECT_EQ(alarms[0].substr(alarms[0].size() - 6), " Saved");
  U32 count = 0;
  U16 tracks[64];
  T_NAV_vGetTracks(&count, tracks);
  ASSERT_EQ(count, 1u);
  char name[21] = {};
  U16 points = 0;
  U32 date = 1;
  T_NAV_vCopyTrackInfo(tracks[0], name, sizeof name, &points, &date);
  EXPECT_EQ(points, 3);
  EXPECT_EQ(date, 0u);
  EXPECT_EQ(alarms[0], std::string("+31 Track ") + name + " Saved");
}

// ---- Alarms and notes.

TEST_F(NavTask, OffCourseCancelledByTheUserIsNotClearedAndRisesAgain) {
  for (int tick = 1; tick <= 11; ++tick) {
    if (tick == 3) T_NAV_vOffCourseAlarmCancelled();
    T_NAV_vUpdateAlarms(tick != 10 ? TRUE : FALSE, FALSE, FALSE, FALSE, nullptr);
    const std::string a = s_join(NAV_TASK_DOUBLES_Alarms());
    if (tick == 1 || tick == 11) EXPECT_EQ(a, "+25 Off Course Alarm") << tick;
    else EXPECT_EQ(a, "") << tick;
  }
}

TEST_F(NavTask, PastAndArrivalTogetherRaisePastOnlyAndHandOverAfterFiveTicks) {
  std::vector<std::string> seen;
  for (int tick = 0; tick < 8; ++tick) {
    T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, TRUE, s_vArrival);
    seen.push_back(s_join(NAV_TASK_DOUBLES_Alarms()));
  }
  EXPECT_EQ(seen[0], "+27 Past Waypoint");
  EXPECT_EQ(seen[5], "-27");
  EXPECT_EQ(s_nArrivals, 1);
  EXPECT_EQ(s_pfnComplete, T_NAV_vPastWaypointAlarmCancelledComplete);
  for (int i : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(seen[i], "") << i;
}

TEST_F(NavTask, UserCancellingArrivalHandsOverAtOnceAndOnlyOnce) {
  for (int tick = 0; tick < 8; ++tick) {
    if (tick == 2) {
      T_NAV_vArrivalAlarmCancelled();
      EXPECT_EQ(s_nArrivals, 1);
      EXPECT_EQ(s_pfnComplete, T_NAV_vArrivalAlarmCancelledComplete);
    }
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, s_vArrival);
  }
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+28 Arrival Alarm");
  EXPECT_EQ(s_nArrivals, 1);
}

TEST_F(NavTask, MotorArrivalIsClearedEveryTickFromTheFifth) {
  std::vector<std::string> seen;
  for (int tick = 0; tick < 20; ++tick) {
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    T_NAV_vUpdateVectroAlarms(TRUE, FALSE);
    seen.push_back(s_join(NAV_TASK_DOUBLES_Alarms()));
  }
  EXPECT_EQ(seen[0], "+29 Nearing Vectro End");
  for (int i = 1; i < 5; ++i) EXPECT_EQ(seen[i], "") << i;
  for (int i = 5; i < 20; ++i) EXPECT_EQ(seen[i], "-29") << i;
}

TEST_F(NavTask, NotesReplaceTheBracedPlaceholder) {
  typedef const char* const TABLE[DB_LANGUAGE_COUNT];
  static TABLE saved = U_WSTRING_ENGLISH_TEXTS("Track {XXX} Saved");
  const struct {
    const char* param;
    const char* text;
  } cases[] = {{"T1", "Track T1 Saved"}, {nullptr, "Track  Saved"}};
  for (const auto& c : cases) {
    T_NAV_vSetNavUINote(saved, c.param, FALSE);
    EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), std::string("+31 ") + c.text);
  }
  char out[16];
  const struct {
    const char* templ;
    const char* param;
    const char* text;
  } formats[] = {{"a{b", "P", "aP"}, {"no brace", "P", "no brace"}, {"{x}1234567890123456", "", "123456789012345"}};
  for (const auto& f : formats) {
    T_NAV_ALARM_vFormatNote(f.templ, f.param, 255, out, sizeof out);
    EXPECT_STREQ(out, f.text) << f.templ;
  }
  // A waypoint name of 12 bytes without a terminator is copied bounded.
  const char name[12] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};
  char wide[64];
  T_NAV_ALARM_vFormatNote("<{}>", name, 12, wide, sizeof wide);
  EXPECT_STREQ(wide, "<ABCDEFGHIJKL>");
}

TEST_F(NavTask, TwoNotesClearTheSlotFiveTicksAfterTheSecond) {
  typedef const char* const TABLE[DB_LANGUAGE_COUNT];
  static TABLE note = U_WSTRING_ENGLISH_TEXTS("note");
  T_NAV_vSetNavUINote(note, nullptr, FALSE);
  T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  T_NAV_vSetNavUINote(note, nullptr, FALSE);
  NAV_TASK_DOUBLES_Alarms();
  for (int tick = 1; tick <= 6; ++tick) {
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), tick == 5 ? "-31" : "") << tick;
  }
  EXPECT_EQ(T_NAV_ALARM_nUINoteCount(), 0);
}

// The alarm task was slow: a note raised before the time-out reaches it only after the time-out
// cleared the count, and replaces the note on screen (its cancel) while a newer note already
// counts. That cancel belongs to the cleared notes: the newer note still times out.
TEST_F(NavTask, ANoteRaisedAfterTheTimeOutStillTimesOutWhenALateReplacementCancels) {
  typedef const char* const TABLE[DB_LANGUAGE_COUNT];
  static TABLE note = U_WSTRING_ENGLISH_TEXTS("note");
  T_NAV_vSetNavUINote(note, nullptr, FALSE);  // A: on screen
  T_NAV_vSetNavUINote(note, nullptr, FALSE);  // B: still on its way to the alarm task
  NAV_TASK_DOUBLES_Alarms();
  for (int tick = 1; tick <= 5; ++tick) T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "-31");
  T_NAV_vSetNavUINote(note, nullptr, FALSE);  // C, after the time-out
  EXPECT_EQ(T_NAV_ALARM_nUINoteCount(), 1);
  T_NAV_vUINoteCancelled();  // B arrives and replaces A (before the clear behind it)
  EXPECT_EQ(T_NAV_ALARM_nUINoteCountdown(), 5);
  NAV_TASK_DOUBLES_Alarms();
  for (int tick = 1; tick <= 5; ++tick) {
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), tick == 5 ? "-31" : "") << tick;
  }
  // An error takes the slot from a note (the alarm task cancels the note): the note's time-out
  // no longer runs, so no clear takes the error away.
  static TABLE error = U_WSTRING_ENGLISH_TEXTS("error");
  T_NAV_vSetNavUINote(note, nullptr, FALSE);
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+31 note");
  T_NAV_vSetNavUIError(error);
  T_NAV_vUINoteCancelled();
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+31 error");
  for (int tick = 1; tick <= 6; ++tick) {
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "") << tick;
  }
}

// Alarms are raised and cleared from the menu task's actions too, under the navigation lock:
// with every block taken the message is dropped after a short wait and the caller goes on;
// with blocks again the alarm goes out.
TEST_F(NavTask, AlarmsWithThePoolsEmptyReturnWithoutTheMessage) {
  typedef const char* const TABLE[DB_LANGUAGE_COUNT];
  static TABLE error = U_WSTRING_ENGLISH_TEXTS("error");
  // Every pool that could serve either message is emptied: the clear message is the smaller.
  constexpr U32 SMALLER = static_cast<U32>(std::min(sizeof(ALARM_SET_MESSAGE), sizeof(ALARM_CLEAR_MESSAGE)));
  EXPECT_TRUE(TEST_ReturnsWithEmptyPool(TASK_MENUTASK, SMALLER, [] {
    T_NAV_vSetNavUIError(error);
    T_NAV_vClearNavUIError();
  }));
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "");
  T_NAV_vSetNavUIError(error);
  T_NAV_vClearNavUIError();
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+31 error|-31");
}

TEST_F(NavTask, AisAlarmsShareTheSlotAndItsCancellation) {
  AISPOOL pool = {};  // the pool starts empty whatever ais_InitStruct does
  ais_InitStruct(&pool);
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(&pool, 366999999, 34.0, -84.0, 5, 0, 0));
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(&pool, 123, 34.0, -84.0, 5, 0, 0));
  ais_DeviceInfo* a = &pool.TargetStruct[0];
  ais_DeviceInfo* b = &pool.TargetStruct[1];
  T_NAV_vUpdateAisAlarm(TRUE, a);
  // The whole text reaches the alarm; the record keeps its 20 characters.
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+46 AIS Alarm for <366999999>");
  EXPECT_STREQ(T_NAV_ALARM_pcAisText(), "AIS Alarm for <366999999>");
  EXPECT_EQ(std::strlen(a->sAlarmString), 20u);
  T_NAV_vUpdateAisAlarm(TRUE, b);
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+46 AIS Alarm for <123>");
  // The alarm task calls the replaced alarm's cancel: both targets are marked.
  a->bAisAlarmCleared = b->bAisAlarmCleared = FALSE;
  for (ais_DeviceInfo* t : {a, b})
    if (t->bAisAlarmActive) t->bAisAlarmCleared = TRUE;
  T_NAV_vUpdateAisAlarm(FALSE, a);
  T_NAV_vUpdateAisAlarm(FALSE, b);
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "");
}

TEST_F(NavTask, TickRaisesTheAisAlarmAndEndsItsWalkWhenARemovalDoesNotShortenThePool) {
  AISPOOL* pool = T_NMEA_pAisPool();
  ais_InitStruct(pool);
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 366999999, 25.7, -80.2, 5, 0, 5000));
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  s_vFix(-8930670, 2944465);
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 5000 + 960, 2);  // heard 960 s ago: timed out
  NAV_TASK_DOUBLES_vTick();                                 // returns although nothing is removed here
  ais_InitStruct(pool);
}

TEST_F(NavTask, WithoutTheAlarmMailboxNothingIsSentButFlagsMove) {
  H_DATABASE_vDeleteEntry(FCID("TALR"));
  T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);
  H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
  T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Alarms().empty());  // already counted as raised
  T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "-25");
}

// ---- The simulator.

TEST_F(NavTask, SimulatorFirstTicksFromTheDefaultStart) {
  NAV_TASK_DOUBLES_vFresh(4);
  T_NAV_vInitSimulation();
  const POINT start = T_NAV_SIM_ptStart();
  EXPECT_EQ(s_s("ILAT"), start.y);
  EXPECT_EQ(s_u("IPFI"), 2u);
  EXPECT_EQ(s_u("IDTM"), 1213461000u);
  const float speeds[] = {0.1f, 0.2f, 0.3f};
  const float headings[] = {90.00f, 89.60f, 88.80f};
  for (int i = 0; i < 3; ++i) {
    NAV_TASK_DOUBLES_vTick();
    EXPECT_NEAR(s_f("ISOG"), speeds[i], 1e-5) << i;
    EXPECT_NEAR(s_f("IHDG"), headings[i], 1e-4) << i;
    EXPECT_EQ(s_s("ILAT"), start.y);
    EXPECT_EQ(s_s("ILON"), start.x);
  }
  EXPECT_EQ(s_u("IDTM"), 1213461003u);
}

// The simulation started again after a playback (which leaves the clock at the recording's time
// and removes it) goes on from its own clock and the time that passed, never back to its start.
// With "Vectro Navigation" on the boat makes the motor's propeller speed, a float item of 0 to 10,
// times 0.1 x 1.34112 m/s while the propeller runs (7.0: 0.938784 m/s, about 1.8 knots), held to
// the item's range; a speed that is no number or below 0 stops it.
TEST_F(NavTask, SimulatorWithTheMotorSailsAtThePropellerSpeed) {
  NAV_TASK_DOUBLES_vFresh(4);
  T_NAV_vInitSimulation();
  H_DATABASE_bUpdateEverythingU32(FCID("SINE"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const struct {
    BOOLEAN prop;
    float ppt, sog;
  } cases[] = {{TRUE, 7.0f, 0.938784f},  {TRUE, 0.5f, 0.067056f}, {TRUE, 10.0f, 1.34112f},
               {TRUE, 12.0f, 1.34112f},  {TRUE, -3.0f, 0.0f},      {TRUE, std::nanf(""), 0.0f},
               {FALSE, 7.0f, 0.0f}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateEverythingU32(FCID("IPRP"), c.prop, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FCID("IPPT"), c.ppt, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    NAV_TASK_DOUBLES_vTick();
    EXPECT_NEAR(s_f("ISOG"), c.sog, 1e-6) << c.prop << " " << c.ppt;
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SINE"), FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

TEST_F(NavTask, SimulatorClockCarriesOnWhenTheSimulationStartsAgain) {
  NAV_TASK_DOUBLES_vFresh(4);
  T_NAV_vInitSimulation();
  for (int i = 0; i < 3; ++i) NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(s_u("IDTM"), 1213461003u);
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1100000000u, 2);  // a playback's recorded time
  g_navTask.millis += 90000;
  H_DATABASE_vDeleteEntry(FCID("IDTM"));
  T_NAV_vInitSimulation();
  EXPECT_EQ(s_u("IDTM"), 1213461003u + 90u);
  NAV_TASK_DOUBLES_vTick();
  EXPECT_EQ(s_u("IDTM"), 1213461003u + 91u);
}

TEST_F(NavTask, SimulatorGoesRoundItsSquareAndBackToCornerZero) {
  NAV_TASK_DOUBLES_vFresh(4);
  T_NAV_vInitSimulation();
  const POINT start = T_NAV_SIM_ptStart();
  std::vector<U32> corners;
  for (int i = 0; i < 4000 && corners.size() < 5; ++i) {
    NAV_TASK_DOUBLES_vTick();
    if (corners.empty() || corners.back() != T_NAV_SIM_u32Corner()) {
      corners.push_back(T_NAV_SIM_u32Corner());
      if (corners.size() == 2) {
        POINT boat = {s_s("ILON"), s_s("ILAT")};
        POINT aim = {start.x, start.y + 1000};
        EXPECT_LT(T_NAV_fDistanceBetweenPoints(&boat, &aim), 15.0f);
      }
    }
    EXPECT_LE(std::fabs(T_NAV_SIM_fRudder()), 20.0f);
  }
  EXPECT_EQ(corners, (std::vector<U32>{0, 1, 2, 3, 0}));
}

TEST_F(NavTask, SimulatorRudderTurnsTheShortWayAndIsLimited) {
  EXPECT_DOUBLE_EQ(T_NAV_SIM_dWrapError(190.0), -170.0);
  EXPECT_DOUBLE_EQ(T_NAV_SIM_dWrapError(-190.0), 170.0);
  const struct {
    double error;
    float speed, gain, rudder;
  } cases[] = {{-170, 2.5f, 0.2f, -20.0f}, {5, 2.5f, 0.2f, 10.0f}, {90, 0.0f, 0.2f, 0.0f}, {1e9, 2.5f, 0.2f, 20.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(T_NAV_SIM_fRudderFor(c.error, c.speed, c.gain), c.rudder) << c.error;
}

TEST_F(NavTask, SimulatorWrapsThePublishedEasting) {
  NAV_TASK_DOUBLES_vFresh(4);
  H_DATABASE_bUpdateValueS32(FCID("SNLN"), 20038290, 2);
  H_DATABASE_bUpdateValueS32(FCID("SNLT"), 1000, 2);
  T_NAV_vInitSimulation();
  bool wrapped = false;
  for (int i = 0; i < 60 && !wrapped; ++i) {
    NAV_TASK_DOUBLES_vTick();
    const S32 x = s_s("ILON");
    EXPECT_LE(std::abs(x), 20038300);
    wrapped = x < 0;
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(NavTask, SetSimulationPositionWithoutCursorPositionIsRefusedNotFatal) {
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  H_DATABASE_vDeleteEntry(FCID("ICLT"));
  T_NAV_vSetBoatSimulationStartPosition();
  EXPECT_EQ(g_navTask.count("fatal"), 0u);
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
  EXPECT_EQ(NAV_TASK_DOUBLES_Alarms().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(std::string(getenv("TOLVIN_BOARD") ? getenv("TOLVIN_BOARD") : "board") +
                                       "/usr/tolvin/FATAL.LOG"));
}

// ---- Settings, GPS detection and the loop.

TEST_F(NavTask, FactoryResetWritesRegionDefaultsAndKeepsThePointOfSaleStart) {
  // The default model is international: metres.
  ASSERT_FALSE(MODEL_bDomesticModel());
  T_NAV_vSetDefaultSettings(TRUE);
  EXPECT_EQ(s_f("SNAO"), 100.0f);
  EXPECT_EQ(s_f("SNAA"), 50.0f);
  EXPECT_EQ(s_f("SNTD"), 5.0f);
  for (U32 model = 471; model <= 643 && !MODEL_bDomesticModel(); ++model)
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), model, 2);
  ASSERT_TRUE(MODEL_bDomesticModel());
  H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 1.0f, 2);
  H_DATABASE_bUpdateValueS32(FCID("SNLT"), 77, 2);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, 2);
  T_NAV_vStopTrack();
  T_NAV_vSetDefaultSettings(TRUE);
  EXPECT_NEAR(s_f("SNAO"), 91.44f, 1e-3);
  EXPECT_NEAR(s_f("SNAA"), 45.72f, 1e-3);
  EXPECT_NEAR(s_f("SNTD"), 4.8768f, 1e-4);
  EXPECT_EQ(s_s("SNLT"), 77);
  EXPECT_TRUE(T_NAV_bTrackEnabled());
  EXPECT_TRUE(s_b("CTRE"));
}

TEST_F(NavTask, AMailboxItemHeldByAnotherWriterIsFatalAtStart) {
  H_DATABASE_bUpdateValueU32(FCID("TNAV"), 99, 1);  // a stronger writer
  T_NAV_vInit();
  T_NAV_vDrainMailbox();
  EXPECT_EQ(g_navTask.count("fatal Somebody else registered the Nav Task Mailbox"), 1u);
}

TEST_F(NavTask, SavedSettingsSurviveTheStartExceptStartValues) {
  H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 12.0f, 2);
  H_DATABASE_bUpdateValueS32(FCID("SNTI"), 30, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("CCNC"), TRUE, 2);
  T_NAV_vInit();
  T_NAV_vDrainMailbox();
  EXPECT_EQ(s_f("SNAO"), 12.0f);
  EXPECT_EQ(s_s("SNTI"), 30);
  EXPECT_FALSE(s_b("CCNC"));  // a start value at priority 2
}

// Live-chart settings kept from the last run are in the store before the task starts and send
// no notice: the start reads each into the copy the chart panes draw by (the colour bar, the
// depth layer, the bottom layer and the intervals showed the defaults until a setting changed).
TEST_F(NavTask, KeptLiveChartSettingsReachThePanesCopiesAtStart) {
  H_DATABASE_bUpdateValueU32(FCID("YUDP"), U_FEET, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SACH"), TRUE, 2);
  H_DATABASE_bUpdateValueU32(FCID("SACT"), 30, 2);
  H_DATABASE_bUpdateValueU32(FCID("SACB"), 2, 2);
  H_DATABASE_bUpdateValueU32(FCID("SAC1"), 8, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SARO"), TRUE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SABL"), TRUE, 2);
  H_DATABASE_bUpdateValueU32(FCID("SABT"), 2, 2);
  H_DATABASE_bUpdateValueU32(FCID("SACI"), 4, 2);  // 10 ft in the feet list
  H_DATABASE_bUpdateValueFloat(FCID("SACX"), 12.5f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SCHR"), 1.5f, 2);
  // A new start: the task's state as at power-on and none of the notices above in its mailbox.
  T_NAV_vResetState();
  for (void* p = L_MBOX_Receive(M_NAV); p != nullptr; p = L_MBOX_Receive(M_NAV)) H_MEMORY_vDumpMail(p);
  ASSERT_FALSE(T_NAV_NEWDATA_Copies().bShowSMXData);
  T_NAV_vInit();
  T_NAV_vDrainMailbox();
  const T_NAV_NEWDATA_COPIES c = T_NAV_NEWDATA_Copies();
  EXPECT_EQ(c.u32CurrentDepthUnit, static_cast<U32>(U_FEET));
  EXPECT_TRUE(c.bShowSMXData);
  EXPECT_EQ(c.u32SMXTransparency, 70u);  // the copy holds the opacity
  EXPECT_EQ(c.u32SMXColorBar, 2u);
  EXPECT_EQ(c.u32SMXColorPalette, 8u);
  EXPECT_TRUE(c.bShowSMXRightPaneData);
  EXPECT_TRUE(c.bBottomLayer);
  EXPECT_EQ(c.u32BTType, 2u);
  EXPECT_EQ(c.u32SMXContourIntervalIndex, 4u);
  EXPECT_NEAR(c.fSMXContourIntervalValue, 3.048f, 1e-3);
  EXPECT_FLOAT_EQ(c.fSMXMaxRange, 12.5f);
  EXPECT_FLOAT_EQ(c.fSFDepthHighlightRange, 1.5f);
  // The Go To key's contour pick traces by the same settings (depth shading on as never changed).
  EXPECT_TRUE(s_bShowSMXData);
  EXPECT_EQ(s_u32SMXTransparency, 70u);
  EXPECT_TRUE(s_bBottomLayer);
  EXPECT_EQ(s_u32BTType, 2u);
  EXPECT_TRUE(s_bSMXDepthShading);
  EXPECT_NEAR(s_fSMXContourIntervalValue, 3.048f, 1e-3);
}

TEST_F(NavTask, GpsDetectionRegistersOnceAndWritesTheReadoutItems) {
  T_NAV_vHandleGPSDetected();
  T_NAV_vHandleGPSDetected();
  EXPECT_TRUE(T_NAV_bGPSDetected());
  EXPECT_EQ(g_navTask.count("tab "), 3u);
  EXPECT_EQ(g_navTask.count("keys 16 256 2"), 1u);
  EXPECT_EQ(g_navTask.count("keys 16 128 3"), 1u);
  EXPECT_EQ(g_navTask.count("timer 1000 1000 80"), 1u);
  EXPECT_EQ(s_u("BHDG"), FCID("IHDG"));
  EXPECT_EQ(s_s("ITTG"), -1);
  void* p = nullptr;
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("QDTG"), &p, nullptr, nullptr));
  EXPECT_NE(p, nullptr);
  EXPECT_NE(reinterpret_cast<uintptr_t>(p), static_cast<uintptr_t>(FCID("IDTG")));
  EXPECT_EQ(g_navTask.count("sema 111"), 2u);
}

// The view task keeps the first of two layers with one id: the readout layers registered on a
// fix take ids of their own, none of them the 360/Chart combination's, whose readouts come later
// (T_NAV_vEnableSonar360Displays).
TEST_F(NavTask, GpsDetectionsReadoutLayersLeaveTheSweepCombinationsIdFree) {
  T_NAV_vHandleGPSDetected();
  std::vector<LAYER_ID> ids;
  for (const NavTaskLog::Layer& l : g_navTask.layers)
    if (l.registered && l.where != USED_BY_NONE) ids.push_back(l.layer);
  ASSERT_GE(ids.size(), 10u);
  for (LAYER_ID id : ids) EXPECT_NE(id, INFO_SONAR_PPI_VIEW_CHART_LAYER) << "readout layer " << id;
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "two readout layers with one id";
}

void s_vPost(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  std::memset(m, 0, sizeof *m);
  m->Cmd = cmd;
  L_MBOX_Send(M_NAV, m, 3, 0);
}

TEST_F(NavTask, RunSystemStartsTheWaypointTimerAndResetInSimulationRestartsTheSquare) {
  s_vPost(CMD_ID_RUN_SYSTEM);
  T_NAV_vHandleSemaphore(SEMA_MBOX_NAV);
  EXPECT_EQ(g_navTask.count("timer 500 5000 220"), 1u);
  NAV_TASK_DOUBLES_vFresh(4);
  T_NAV_vInitSimulation();
  for (int i = 0; i < 700 && T_NAV_SIM_u32Corner() == 0; ++i) NAV_TASK_DOUBLES_vTick();
  ASSERT_NE(T_NAV_SIM_u32Corner(), 0u);
  ASSERT_GT(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 0);
  s_vPost(CMD_ID_RESET_POS);
  s_vPost(static_cast<CMD_ID>(200));  // not a navigation command: disposed of
  T_NAV_vHandleSemaphore(SEMA_MBOX_NAV);
  EXPECT_EQ(T_NAV_SIM_u32Corner(), 0u);
  EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, 0);
  EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr);
}

TEST_F(NavTask, LongGoToDoesNothingWhileAManOverboardPointExists) {
  s_u16MOBWaypoint = 3;
  T_NAV_vHandleSemaphore(SEMA_KEYBOARD_LONG_GOTO);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Alarms().empty());
  s_u16MOBWaypoint = 0xFFFF;
  T_NAV_vHandleSemaphore(SEMA_KEYBOARD_LONG_GOTO);
  EXPECT_EQ(s_join(NAV_TASK_DOUBLES_Alarms()), "+31 MOB navigation started");
}

TEST_F(NavTask, NetworkMailboxIsRegisteredOnceTheAddressIsReady) {
  T_NAV_vBeforeWait();
  EXPECT_EQ(g_navTask.count("gmsg"), 0u);
  g_navTask.addressReady = true;
  T_NAV_vBeforeWait();
  T_NAV_vBeforeWait();
  EXPECT_EQ(g_navTask.count("gmsg 50816"), 1u);
}

TEST_F(NavTask, FlashWipeEndsWithStatusFive) {
  s_vPost(CMD_ID_NAV_WIPE_FLASH);
  T_NAV_vHandleSemaphore(SEMA_MBOX_NAV);
  EXPECT_EQ(g_navTask.count("terminate 8"), 1u);
  EXPECT_EQ(g_navTask.count("shutdown"), 1u);
  EXPECT_EQ(g_navTask.count("sleep 1000"), 1u);  // a second, in ticks
  ASSERT_FALSE(g_navTask.calls.empty());
  EXPECT_EQ(g_navTask.calls.back(), "exit 5");
}

TEST_F(NavTask, FuzzSeedsRunWithinTheRing) {
  for (const FuzzSeed& seed : NAV_TICK_FUZZ_Seeds()) {
    NAV_TASK_DOUBLES_vFresh(3);
    NAV_TICK_FUZZ_vRun(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    EXPECT_LE(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, TRACK_MAX_POINTS) << seed.name;
  }
  // The full-ring seed leaves a full ring that kept recording.
  EXPECT_GE(T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count, TRACK_MAX_POINTS - 1);
}

}  // namespace

namespace {

// In the unit nothing resets the navigation task's state before the first note: a note (the
// trolling motor's "Vectro Connected" at the start, a UI error, an AIS alarm) must name its text
// in every language's entry of the table it sends, or the alarm task draws nothing while the
// note holds the alarm bar and its keys. Checked in a fresh process, where no test set-up ran.
TEST(NavAlarmAtStart, ANoteNamesItsTextInEveryLanguageWithoutASetUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TEST_vServiceInit();
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, 2, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_NAV_ALARM_vSetNavUIRawNoteWithTimeout("Vectro Connected", 5);
        int bad = 1;
        for (void* p = L_MBOX_Receive(M_ALARM); p != nullptr; p = L_MBOX_Receive(M_ALARM)) {
          const auto* s = static_cast<ALARM_SET_MESSAGE*>(p);
          if (s->header.Cmd != CMD_ID_SET_ALARM || s->pMessageString == nullptr) continue;
          bad = 0;
          for (U32 i = 0; i < DB_LANGUAGE_COUNT; ++i)
            if (s->pMessageString[i] == nullptr || std::strcmp(s->pMessageString[i], "Vectro Connected") != 0) bad = 2;
        }
        std::exit(bad);
      },
      testing::ExitedWithCode(0), "");
}

// Under load the trolling motor's link may raise "Vectro Connected" at the run notice before the
// alarm task has put up its mailbox: the note waits for it and shows at the next navigation
// tick, then runs its whole countdown (it was dropped, and the boater never saw it).
TEST(NavAlarmAtStart, ANoteRaisedBeforeTheAlarmTaskIsUpShowsAtTheNextTickForItsWholeCountdown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TEST_vServiceInit();
        H_DATABASE_vInit();
        T_NAV_ALARM_vSetNavUIRawNoteWithTimeout("Vectro Connected", 5);
        H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, 2, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        // Each tick: the set and clear messages of the note's slot that reached the alarm task.
        auto tick = [] {
          T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
          std::string seen;
          for (void* p = L_MBOX_Receive(M_ALARM); p != nullptr; p = L_MBOX_Receive(M_ALARM)) {
            const auto* g = static_cast<GENERIC_MESSAGE*>(p);
            if (g->Cmd == CMD_ID_SET_ALARM) {
              const auto* m = static_cast<ALARM_SET_MESSAGE*>(p);
              seen += m->Priority == NAV_UI_ALARM && m->pMessageString != nullptr &&
                              std::strcmp(m->pMessageString[0], "Vectro Connected") == 0
                          ? "S"
                          : "?";
            } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
              seen += static_cast<ALARM_CLEAR_MESSAGE*>(p)->Priority == NAV_UI_ALARM ? "C" : "?";
            }
          }
          return seen.empty() ? std::string("-") : seen;
        };
        std::string ticks;
        for (int i = 0; i < 7; i++) ticks += tick();
        std::exit(ticks == "S----C-" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
