// Duplicates, declutter, sorted lists and searches over full tables beside their references
// (four full banks of 12,000 waypoints spread over 40 x 30 km with names of 12 bytes and
// distinct dates; 50 recorded tracks of 352 points; the point of sale is set, so nothing is
// written to flash):
// - the full duplicate rescan and the full declutter rescan (both panes, level 20) beside the
//   same number of pair comparisons done as 28-byte memcmp calls (n (n - 1) / 2);
// - the sorted points list of the 12,000 waypoints by name, time and distance beside std::sort
//   of the bare keys (names, dates, precomputed distances);
// - the closest points of the 50 full tracks beside the same number (17,600) of nv_CalcDistance
//   calls;
// - the nearest-waypoint search over 12,000 slots.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/store/t_nav_twr_sort.h"

#include "bench_check.h"

namespace {

constexpr U32 s_u32Slots = NAV_WAYPOINT_BANKS * NAV_WAYPOINT_SLOTS;

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  char board[] = "/tmp/bench_nav_lists_XXXXXX";
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
  H_DATABASE_bUpdateValueS32(FCID("SNCS"), 20, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SNCL"), 20, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5000000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -8000000, P_NORMAL);
  std::srand(7);
  for (U32 b = 0; b < NAV_WAYPOINT_BANKS; b++) {
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
      WAYPOINT& w = T_NAV_TWR_pBank(b)[s];
      std::memset(&w, 0, sizeof w);
      w.u8Status = NAV_KIND_SAVED;
      w.u8Icon = static_cast<U8>(std::rand() % 80);
      w.u32DateTime = 1600000000u + b * NAV_WAYPOINT_SLOTS + s;
      w.pt = {-8000000 + std::rand() % 40000, 5000000 + std::rand() % 30000};
      char name[13];
      std::snprintf(name, sizeof name, "WP%010d", std::rand());
      std::memcpy(w.sName, name, 12);
    }
    T_NAV_TWR_vSetMaxUsedWaypointIndex(static_cast<int>(b), NAV_WAYPOINT_SLOTS);
  }
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) {
    ROVELO& r = *T_NAV_TWR_pRoveloSlot(i);
    std::memset(&r, 0, sizeof r);
    r.tHeader.nCount = NAV_MAX_ROVELO_POINTS;
    r.tHeader.u32DateTime = 1 + i;
    for (U32 p = 0; p < NAV_MAX_ROVELO_POINTS; p++)
      r.aTrackPoints[p] = {-8000000 + static_cast<S32>(p * 20 + i * 50), 5000000 + static_cast<S32>(p * 15)};
  }
}

void BM_DuplicateRescan(benchmark::State& state) {
  s_init();
  T_NAV_TWR_vScanForDuplicates();
  U32 used = 0;
  for (U32 i = 0; i < s_u32Slots; i++) used += T_NAV_TWR_pBank(i / NAV_WAYPOINT_SLOTS)[i % NAV_WAYPOINT_SLOTS].u8Status != NAV_KIND_FREE ? 1 : 0;
  BENCH_vRequire(used > 1, "the banks hold no waypoints to compare");
  for (auto _ : state) T_NAV_TWR_vScanForDuplicates();
}
BENCHMARK(BM_DuplicateRescan)->Unit(benchmark::kMillisecond);

void BM_DeclutterRescanBothPanes(benchmark::State& state) {
  s_init();
  T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  size_t marked = 0;
  U32 sum = 0;  // a check sum of both tables, the same before and after any change of speed
  for (BOOLEAN left : {FALSE, TRUE}) {
    const S32* table = T_NAV_TWR_pGetDeclutterWaypointTable(left);
    for (U32 i = 0; i < NAV_SLOT_INDEXES; i++) {
      marked += table[i] != NAV_DECLUTTER_FREE ? 1 : 0;
      sum = sum * 31u + static_cast<U32>(table[i]);
    }
  }
  state.SetLabel("table sum " + std::to_string(sum));
  if (!BENCH_bDidWork(state, marked > 0, "the rescan marked no waypoint in either pane")) return;
  state.counters["marked"] = static_cast<double>(marked);
  for (auto _ : state) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}
BENCHMARK(BM_DeclutterRescanBothPanes)->Unit(benchmark::kMillisecond);

// Reference: every pair of the 12,000 slots compared once as 28 bytes.
void BM_Reference_MemcmpPairs(benchmark::State& state) {
  s_init();
  std::vector<WAYPOINT> slots;
  for (U32 b = 0; b < NAV_WAYPOINT_BANKS; b++)
    slots.insert(slots.end(), T_NAV_TWR_pBank(b), T_NAV_TWR_pBank(b) + NAV_WAYPOINT_SLOTS);
  BENCH_vRequire(slots.size() == s_u32Slots && std::memcmp(&slots[0], &slots[1], sizeof(WAYPOINT)) != 0, "the slots to compare are missing");
  for (auto _ : state) {
    U32 equal = 0;
    for (U32 i = 0; i < s_u32Slots; i++)
      for (U32 j = i + 1; j < s_u32Slots; j++)
        equal += std::memcmp(&slots[i], &slots[j], sizeof(WAYPOINT)) == 0 ? 1 : 0;
    benchmark::DoNotOptimize(equal);
  }
}
BENCHMARK(BM_Reference_MemcmpPairs)->Unit(benchmark::kMillisecond);

void BM_SortedPointsList(benchmark::State& state) {
  s_init();
  std::vector<ST_POINT_TYPE_INDEX> list(NAV_SORTED_POINTS_MAX);
  const NAV_WPT_SORT_ORDER order = static_cast<NAV_WPT_SORT_ORDER>(state.range(0));
  {
    U32 count = 0;
    T_NAV_vGetSortedPointsList(order, &count, list.data(), FALSE, TRUE, FALSE, FALSE);
    BENCH_vRequire(count > 0, "the sorted list holds no point");
  }
  for (auto _ : state) {
    U32 count = 0;
    T_NAV_vGetSortedPointsList(order, &count, list.data(), FALSE, TRUE, FALSE, FALSE);
    benchmark::DoNotOptimize(count);
  }
  state.SetLabel(order == NAV_WPT_SORT_BY_NAME ? "by name" : order == NAV_WPT_SORT_BY_TIME ? "by time" : "by distance");
}
BENCHMARK(BM_SortedPointsList)
    ->Arg(NAV_WPT_SORT_BY_NAME)
    ->Arg(NAV_WPT_SORT_BY_TIME)
    ->Arg(NAV_WPT_SORT_BY_DISTANCE)
    ->Unit(benchmark::kMillisecond);

// Reference: std::sort of the bare keys of the same 12,000 waypoints (distances computed
// beforehand, as the cache holds them after the first comparisons).
void BM_Reference_SortBareKeys(benchmark::State& state) {
  s_init();
  std::vector<std::array<char, 13>> names(s_u32Slots);
  std::vector<U32> dates(s_u32Slots);
  std::vector<double> distances(s_u32Slots);
  for (U32 i = 0; i < s_u32Slots; i++) {
    const WAYPOINT& w = T_NAV_TWR_pBank(i / NAV_WAYPOINT_SLOTS)[i % NAV_WAYPOINT_SLOTS];
    std::memcpy(names[i].data(), w.sName, 12);
    names[i][12] = 0;
    dates[i] = w.u32DateTime;
    distances[i] = (w.pt.x + 8000000) * 0.5 + (w.pt.y - 5000000);
  }
  BENCH_vRequire(names[0][0] != 0 && dates[0] != dates[1], "the keys are empty");
  for (auto _ : state) {
    auto n = names;
    auto d = dates;
    auto k = distances;
    std::sort(n.begin(), n.end(), [](const auto& a, const auto& b) { return std::strcmp(a.data(), b.data()) < 0; });
    std::sort(d.begin(), d.end(), std::greater<U32>());
    std::sort(k.begin(), k.end());
    benchmark::DoNotOptimize(n.data());
  }
  state.SetLabel("names, dates and distances");
}
BENCHMARK(BM_Reference_SortBareKeys)->Unit(benchmark::kMillisecond);

void BM_ClosestPointsOf50Tracks(benchmark::State& state) {
  s_init();
  {
    // Once before timing: every one of the 50 tracks gets its closest point and distance.
    for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) T_NAV_TWR_pRoveloSlot(i)->tHeader.u32ClosestDTG = 0xFFFFFFFF;
    T_NAV_vSetAllRoveloClosest();
    U32 found = 0;
    for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) found += T_NAV_TWR_pRoveloSlot(i)->tHeader.u32ClosestDTG != 0xFFFFFFFF ? 1 : 0;
    BENCH_vRequire(found == NAV_MAX_ROVELOS, "the closest point was found for " + std::to_string(found) + " of the 50 tracks");
  }
  for (auto _ : state) T_NAV_vSetAllRoveloClosest();
}
BENCHMARK(BM_ClosestPointsOf50Tracks)->Unit(benchmark::kMillisecond);

// Reference: 17,600 rhumb-line distances alone.
void BM_Reference_CalcDistance17600(benchmark::State& state) {
  s_init();
  const POSITION from = {45.0, -71.0};
  {
    const POSITION to = {45.01, -70.99};
    FLOAT d = 0;
    nv_CalcDistance(&from, &to, 45.0f, &d);
    BENCH_vRequire(d > 0, "no distance was computed");
  }
  for (auto _ : state) {
    FLOAT sum = 0;
    for (U32 i = 0; i < NAV_MAX_ROVELOS * NAV_MAX_ROVELO_POINTS; i++) {
      const POSITION to = {45.0 + i * 1e-5, -71.0 + i * 1e-5};
      FLOAT d = 0;
      nv_CalcDistance(&from, &to, 45.0f, &d);
      sum += d;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Reference_CalcDistance17600)->Unit(benchmark::kMillisecond);

void BM_NearestWaypointOver12000(benchmark::State& state) {
  s_init();
  // Checked once that the search over a wide square finds a waypoint of the banks (the timed
  // square is small and may hold none: then every slot is walked).

  BENCH_vRequire(T_NAV_nFindNearbyWaypoint(POINT{-7980000, 5015000}, 50000000, 50000000, 0) != 0xFFFF, "the search found no waypoint");

  for (auto _ : state) benchmark::DoNotOptimize(T_NAV_nFindNearbyWaypoint(POINT{-7980000, 5015000}, 200, 200, 0));
}
BENCHMARK(BM_NearestWaypointOver12000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
