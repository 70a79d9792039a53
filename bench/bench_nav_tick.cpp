// The navigation tick beside its 1000 ms period: the worst case of the normal run (a full
// 21,835-entry ring that keeps recording and journalling, a 50-point route, 100 AIS targets with
// their alarm check), the simulator's step (a tick in the simulation state), and
// T_NAV_fDistanceBetweenPoints beside a plain spherical haversine; the route travel: the tick on
// a 50-entry current route built by a travel, the travel of a 49-point saved route, and the
// arrival mid-route, each beside the same 1000 ms period.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "engine/ais_pool.h"
#include "instruments/nmea/t_nmea.h"
#include "nav/task/t_nav.h"
#include "support/nav_tick_fuzz.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_travel.h"

#include "bench_check.h"

namespace {

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  NAV_TICK_FUZZ_vSetUp("bench_nav_tick");
  LS_sync_vInit();
  T_NAV_vResetState();
  T_NAV_vInit();
}

void s_drain(void) {
  T_NAV_vDrainMailbox();
  while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
}

void BM_TickNormalRunWorstCase(benchmark::State& state) {
  s_init();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
  H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 10.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ITRK"), 0.0f, 2);
  // A 50-point route northwards, the boat on its first leg.
  ROUTE* r = T_NAV_pCurrentRoute();
  r->nCount = 50;
  for (int i = 0; i < 50; ++i) {
    WAYPOINT wp = {};
    wp.u8Status = NAV_KIND_SAVED;
    wp.pt = POINT{-9350309, 4030779 + 2000 * i};
    r->anWaypoint[i] = T_NAV_nAddWaypoint(&wp, FALSE);
  }
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  H_DATABASE_bUpdateValueU32(FCID("IOWP"), r->anWaypoint[0], 2);
  H_DATABASE_bUpdateValueU32(FCID("IDWP"), r->anWaypoint[1], 2);
  // 100 AIS targets.
  AISPOOL* pool = T_NMEA_pAisPool();
  pool->NumOfTargets = 0;
  for (U32 i = 0; i < 100; ++i) {
    ais_DeviceInfo& e = pool->TargetStruct[pool->NumOfTargets++];
    e = ais_DeviceInfo{};
    e.aisInfo.validTarget = 1;
    e.aisInfo.MMSI = 366000000 + i;
    e.aisInfo.Latitude = 34.3 + 0.001 * i;
    e.aisInfo.Longitude = -83.95;
    e.ReceiveLastTime = 1213461000;
  }
  // A full ring.
  TRACK* t = T_NAV_pGetCurrentTrackPtr();
  U_NAV_vClearTrack(&t->sHeader);
  for (S32 i = 0; i < TRACK_MAX_POINTS + 5; ++i)
    U_NAV_vAddTrackPoint(t, POINT{-9350309 + (i % 100) * 10, 4030779 + (i / 100) * 10}, 100, FALSE);
  S32 y = 4030779;
  U32 now = 1213461000;
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), now, 2);
  auto tick = [&y, now]() {
    y += 10;
    H_DATABASE_bUpdateValueS32(FCID("ILON"), -9350309, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), y, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), now, 2);
    T_NAV_vHandleUpdateTimer();
  };
  {
    // Once before timing: two ticks record the boat into the full ring and count the distance
    // travelled on the route.
    tick();
    tick();
    s_drain();
    float fTravelled = 0;
    const TRACK_HEADER& h = T_NAV_pGetCurrentTrackPtr()->sHeader;
    BENCH_vRequire(H_DATABASE_bFetchFloat(FCID("IDST"), &fTravelled, nullptr, nullptr) && fTravelled > 0 &&
                       h.u16Count >= TRACK_MAX_POINTS && h.ptLast.x == -9350309 && h.ptLast.y == y,
                   "the tick did not record the boat or follow the route");
  }
  for (auto _ : state) {
    tick();
    state.PauseTiming();
    s_drain();
    state.ResumeTiming();
  }
  state.counters["period_ms"] = 1000;
}
BENCHMARK(BM_TickNormalRunWorstCase)->Unit(benchmark::kMicrosecond);

void BM_SimulatorStep(benchmark::State& state) {
  s_init();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, 2);
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), FALSE, 2);
  T_NAV_vInitSimulation();
  {
    // The simulated boat lies still (no speed is set), but each step moves the simulated clock.
    const auto clock = [] {
      U32 u32Time = 0;
      H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, nullptr, nullptr);
      return u32Time;
    };
    const U32 before = clock();
    T_NAV_vHandleUpdateTimer();
    s_drain();
    BENCH_vRequire(clock() != before, "the simulator step did not move the simulated clock");
  }
  for (auto _ : state) {

    T_NAV_vHandleUpdateTimer();
    state.PauseTiming();
    s_drain();
    state.ResumeTiming();
  }
  state.counters["period_ms"] = 1000;
}
BENCHMARK(BM_SimulatorStep)->Unit(benchmark::kMicrosecond);

// A saved route of 49 points northwards from the boat; its index.
U16 s_u16Route49(void) {
  static U16 s_u16Route = 0xFFFF;
  if (s_u16Route != 0xFFFF) return s_u16Route;
  ROUTE r = {};
  r.nCount = 49;
  for (int i = 0; i < 49; ++i) {
    WAYPOINT wp = {};
    wp.u8Status = NAV_KIND_SAVED;
    wp.pt = POINT{-9340309, 4030779 + 2000 * (i + 1)};
    r.anWaypoint[i] = T_NAV_nAddWaypoint(&wp, FALSE);
  }
  s_u16Route = T_NAV_nAddRoute(&r);
  return s_u16Route;
}

void s_vRouteSetUp(void) {
  s_init();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
  H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), FALSE, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 10.0f, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -9340309, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 4030779, 2);
}

void BM_TickFiftyEntryRouteFromATravel(benchmark::State& state) {
  s_vRouteSetUp();
  T_NAV_vTravelSavedRoute(s_u16Route49(), 0, FALSE);
  s_drain();
  S32 y = 4030779;
  {
    // Once before timing: the tick follows the 50-entry route (distance to the next waypoint).
    float fDistance = 0;
    H_DATABASE_bUpdateValueFloat(FCID("IDTG"), -1.0f, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), ++y, 2);
    T_NAV_vHandleUpdateTimer();
    s_drain();
    BENCH_vRequire(T_NAV_pCurrentRoute()->nCount == 50 && H_DATABASE_bFetchFloat(FCID("IDTG"), &fDistance, nullptr, nullptr) && fDistance > 0,
                   "the tick did not follow the route");
  }
  for (auto _ : state) {
    y += 1;
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), y, 2);
    T_NAV_vHandleUpdateTimer();
    state.PauseTiming();
    s_drain();
    state.ResumeTiming();
  }
  state.counters["entries"] = T_NAV_pCurrentRoute()->nCount;
  state.counters["period_ms"] = 1000;
  T_NAV_vEndNavigationNow();
  s_drain();
}
BENCHMARK(BM_TickFiftyEntryRouteFromATravel)->Unit(benchmark::kMicrosecond);

void BM_TravelSavedRouteOf49Points(benchmark::State& state) {
  s_vRouteSetUp();
  const U16 u16Route = s_u16Route49();
  T_NAV_vTravelSavedRoute(u16Route, 0, FALSE);
  s_drain();
  BENCH_vRequire(T_NAV_pCurrentRoute()->nCount > 0, "the travel set up no route");
  for (auto _ : state) {

    T_NAV_vTravelSavedRoute(u16Route, 0, FALSE);
    state.PauseTiming();
    s_drain();
    state.ResumeTiming();
  }
  state.counters["period_ms"] = 1000;
  T_NAV_vEndNavigationNow();
  s_drain();
}
BENCHMARK(BM_TravelSavedRouteOf49Points)->Unit(benchmark::kMicrosecond);

void BM_ArrivalMidRoute(benchmark::State& state) {
  s_vRouteSetUp();
  T_NAV_vTravelSavedRoute(s_u16Route49(), 0, FALSE);
  s_drain();
  {
    // Once before timing: the arrival at entry 24 moves on to entry 25.
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 24, 2);
    T_NAV_vOnArrival(nullptr);
    s_drain();
    U32 u32Next = 0;
    BENCH_vRequire(H_DATABASE_bFetchU32(FCID("INIP"), &u32Next, nullptr, nullptr) && u32Next == 25,
                   "the arrival did not move on to the next entry (" + std::to_string(u32Next) + ")");
  }
  for (auto _ : state) {
    state.PauseTiming();
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 24, 2);
    state.ResumeTiming();
    T_NAV_vOnArrival(nullptr);
    state.PauseTiming();
    s_drain();
    state.ResumeTiming();
  }
  state.counters["period_ms"] = 1000;
  T_NAV_vEndNavigationNow();
  s_drain();
}
BENCHMARK(BM_ArrivalMidRoute)->Unit(benchmark::kMicrosecond);

void BM_DistanceBetweenPoints(benchmark::State& state) {
  POINT a = {-9350309, 4030779}, b = {-9349309, 4031779};
  BENCH_vRequire(T_NAV_fDistanceBetweenPoints(&a, &b) > 0.0f, "no distance was computed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(T_NAV_fDistanceBetweenPoints(&a, &b));
    b.x ^= 1;
  }
}
BENCHMARK(BM_DistanceBetweenPoints);

// The reference: a great-circle distance on a sphere of radius 6,378,388 m.
double s_haversine(double lat1, double lon1, double lat2, double lon2) {
  const double k = M_PI / 180.0;
  const double dlat = (lat2 - lat1) * k, dlon = (lon2 - lon1) * k;
  const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(lat1 * k) * std::cos(lat2 * k) * std::sin(dlon / 2) * std::sin(dlon / 2);
  return 2 * 6378388.0 * std::asin(std::sqrt(h));
}

void BM_HaversineReference(benchmark::State& state) {
  double lon2 = -83.94;
  BENCH_vRequire(s_haversine(34.325, -83.95, 34.334, lon2) > 0.0, "no distance was computed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(s_haversine(34.325, -83.95, 34.334, lon2));
    lon2 += 1e-9;
  }
}
BENCHMARK(BM_HaversineReference);

}  // namespace
