// Live-chart gridding and loading beside the live-charting task's budgets: the 80 ms slice and
// the 100 ms tick. A full map of 25 sub-tiles at 7,562 loaded points each, a local update of
// 3,364 points, the brute-force reference that weights every gridded cell of a sub-tile against
// every point with the same weight table (what the column band saves), the longest single
// gridder slice of the full map, and the slice loader over 432,000 points of logs (the
// longest slice shows the overrun of one large log). Follow the contour beside the navigation
// task's 100 ms frame: a contour search and trace over the full grid, a segment update with a
// 3 m offset; and a deletion around a position in a 36,000-point active log and ten dated logs
// beside the 80 ms slice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "livemap/livemap_seams.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/zr_ftc.h"
#include "support/livemap_fixture.h"

#include "bench_check.h"

namespace {

constexpr double kLat = 45.0, kLon = 10.0;
const double kMLat = 1 / MAPGEN_M_PER_DEG;
const double kMLon = kMLat / std::cos(kLat * M_PI / 180);

struct Cloud {
  std::vector<double> lat, lon;
  std::vector<float> dpt, bt;
};

U32 s_u32RealMs(void) {
  using namespace std::chrono;
  return static_cast<U32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void s_vSetUp(void) {
  static bool done = false;
  if (done) return;
  done = true;
  LIVE_vInstallDoubles();
  LIVE_Seams().H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_u32RealMs;
  U_MAPGENERATOR_vInit();
}

// n points inside each of the 25 sub-tiles of the map around kLat, kLon.
Cloud s_MapCloud(int perTile) {
  std::mt19937 rnd(25);
  std::uniform_real_distribution<double> u(-100.0, 100.0);
  Cloud c;
  for (int k = 0; k < 25; ++k) {
    double cy = -MapGenerator.s8TileSeqY[k] * 203.0, cx = MapGenerator.s8TileSeqX[k] * 203.0;
    for (int i = 0; i < perTile; ++i) {
      double y = cy + u(rnd), x = cx + u(rnd);
      c.lat.push_back(kLat + y * kMLat);
      c.lon.push_back(kLon + x * kMLon);
      c.dpt.push_back(static_cast<float>(10 + 0.01 * x + 0.02 * y));
      c.bt.push_back(-1);
    }
  }
  return c;
}

// One sub-tile job through to its publication; the longest gridder slice of a budget in ms.
double s_dJob(Cloud& c, int tile, bool local, S32 budget) {
  MapGenerator.s16TileProcessing = static_cast<S16>(tile);
  MapGenerator.bLocalUpdate = local ? TRUE : FALSE;
  double longest = 0;
  if (!U_MAPGENERATOR_bAddMapData(nullptr, nullptr, nullptr, nullptr, 0, c.lat.data(), c.lon.data(), c.dpt.data(),
                                  c.bt.data(), static_cast<S32>(c.lat.size()), FALSE, 0))
    return 0;
  U_MAPGENERATOR_vTileMapper_V2_Setup();
  for (;;) {
    auto t0 = std::chrono::steady_clock::now();
    BOOLEAN done = U_MAPGENERATOR_bTileMapper_V2_RunGridder(budget);
    longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (done) break;
  }
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  return longest;
}

void BM_FullMap25SubTiles(benchmark::State& state) {
  s_vSetUp();
  U_MAPGENERATOR_vMappingPrepare(kLat, kLon);
  Cloud c = s_MapCloud(7562);
  double longest = 0;
  for (auto _ : state) {
    U_MAPGENERATOR_vMappingPrepare(kLat, kLon);
    for (int k = 0; k < 25; ++k) longest = std::max(longest, s_dJob(c, k, false, 80));
  }
  // One round (Iterations(1)): the check follows it.
  BENCH_vRequire(longest > 0, "the gridder took no point");
  state.counters["longest_slice_ms"] = longest;
  state.SetLabel("25 sub-tiles x 7562 points; reference: 80 ms slice, 100 ms tick");
}
BENCHMARK(BM_FullMap25SubTiles)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LocalUpdate3364(benchmark::State& state) {
  s_vSetUp();
  U_MAPGENERATOR_vMappingPrepare(kLat, kLon);
  std::mt19937 rnd(3364);
  std::uniform_real_distribution<double> u(-55.0, 55.0);
  Cloud c;
  for (int i = 0; i < 3364; ++i) {
    c.lat.push_back(kLat + u(rnd) * kMLat);
    c.lon.push_back(kLon + u(rnd) * kMLon);
    c.dpt.push_back(8.0f);
    c.bt.push_back(-1);
  }
  U_MAPGENERATOR_bSetLUPos(kLat, kLon);
  BENCH_vRequire(s_dJob(c, 0, true, 80) > 0, "the local update took no point");
  for (auto _ : state) s_dJob(c, 0, true, 80);
  state.SetLabel("one job of 3364 points; reference: 80 ms slice, 100 ms tick");
}
BENCHMARK(BM_LocalUpdate3364)->Unit(benchmark::kMillisecond);

// Every gridded cell of one sub-tile against every one of its points, same weights.
void BM_BruteForceSubTile(benchmark::State& state) {
  s_vSetUp();
  U_MAPGENERATOR_vMappingPrepare(kLat, kLon);
  Cloud c = s_MapCloud(7562);
  MapGenerator.s16TileProcessing = 0;
  MapGenerator.bLocalUpdate = FALSE;
  U_MAPGENERATOR_bAddMapData(nullptr, nullptr, nullptr, nullptr, 0, c.lat.data(), c.lon.data(), c.dpt.data(),
                             c.bt.data(), static_cast<S32>(c.lat.size()), FALSE, 0);
  const S32 n = MapGenerator.s32MapperDataIndex;
  std::vector<S32> X(MapGenerator.s32MapDataX, MapGenerator.s32MapDataX + n);
  std::vector<S32> Y(MapGenerator.s32MapDataY, MapGenerator.s32MapDataY + n);
  std::vector<float> D(MapGenerator.fMapDataDpt, MapGenerator.fMapDataDpt + n);
  BENCH_vRequire(n > 0, "the sub-tile holds no point");
  for (auto _ : state) {
    long cells = 0;
    for (int x = 0; x < MAPGEN_SUBMAP; x += 2) {
      for (int y = 0; y < MAPGEN_SUBMAP; y += 2) {
        S64 w = 0;
        float v = 0;
        const S32 rx = (x - 104) * 10, ry = (y - 104) * 10;
        for (S32 i = 0; i < n; ++i) {
          S32 dx = X[i] - rx, dy = Y[i] - ry;
          S32 d2 = dx * dx + dy * dy;
          if (d2 >= 90000) continue;
          S32 wi = MapGenerator.s32IDWeights[d2 >> 3];
          w += wi;
          v += static_cast<float>(wi) * D[i];
        }
        if (w > 0) ++cells;
        benchmark::DoNotOptimize(v);
      }
    }
    benchmark::DoNotOptimize(cells);
  }
  state.SetLabel("one sub-tile of 7562 points; compare BM_FullMap25SubTiles / 25");
}
BENCHMARK(BM_BruteForceSubTile)->Unit(benchmark::kMillisecond)->Iterations(1);

// Twelve logs of 36,000 points each (432,000) inside the load box, loaded in 80 ms slices.
void BM_LoadLogsInSlices(benchmark::State& state) {
  s_vSetUp();
  LIVE_vRemoveTree("/usr/tolvin/zrdata");
  LIVE_vMakeDirs("/usr/tolvin");
  U_DATAFILEMNG_vSetSimulationMode(FALSE);
  U_DATAFILEMNG_vInit();
  for (int log = 0; log < 12; ++log) {
    std::vector<LivePoint> pts;
    for (int i = 0; i < 36000; ++i) {
      double y = -500 + (log * 36000 + i) % 1000 * 1.0, x = -500 + (log * 36000 + i) / 1000 * 2.3;
      pts.push_back({kLat + y * kMLat, kLon + x * kMLon, 12.0f, 0, -1, -1});
    }
    char name[32];
    snprintf(name, sizeof name, "261214%02X.zru", log);
    LIVE_vWriteFile(std::string("/usr/tolvin/zrdata/") + name, LIVE_MakeLog(11, 1797206400, pts));
  }
  double longest = 0;
  int slices = 0;
  for (auto _ : state) {
    U_DATAFILEMNG_bLoadAddData_Setup(kLat, kLon);
    for (;;) {
      auto t0 = std::chrono::steady_clock::now();
      BOOLEAN done = U_DATAFILEMNG_bLoadAddData_GetFiles(80);
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      ++slices;
      if (done) break;
    }
    U_DATAFILEMNG_bLoadAddData_Finalize();
  }
  // One round (Iterations(1)): the check follows it.
  BENCH_vRequire(DataFileMng.s32AddIndex > 0, "the logs loaded no point");
  state.counters["loaded"] = DataFileMng.s32AddIndex;
  state.counters["slices"] = slices;
  state.counters["longest_slice_ms"] = longest;
  state.SetLabel("432000 points in 12 logs; reference: 80 ms slice (one log may overrun it)");
}
BENCHMARK(BM_LoadLogsInSlices)->Unit(benchmark::kMillisecond)->Iterations(1);

// A flower-shaped shoal over the whole grid (1.25 m inside, 3.75 m outside): one 2 m contour
// of several thousand cells.
void s_vFlowerGrid(void) {
  U_MAPGENERATOR_vInit();
  MapGenerator.dMapCenterLat = kLat;
  MapGenerator.dMapCenterLong = kLon;
  const S16 range[4] = {0, 1024, 0, 1024};
  for (int i = 0; i < 4; ++i) MapGenerator.s16M2MRange[i] = range[i];
  ZrShmGrid.s32CurrentArray = 0;
  for (int x = 0; x < ZRSHM_CELLS; ++x) {
    for (int y = 0; y < ZRSHM_CELLS; ++y) {
      const double dx = x - 507, dy = y - 507, r = std::hypot(dx, dy), t = std::atan2(dy, dx);
      ZrShmGrid.s16Depth0[x][y] = r < 330 + 170 * std::sin(10 * t) ? 100 : 300;
    }
  }
  ZrShmGrid.bValid = TRUE;
}

void BM_ContourSearchAndTrace(benchmark::State& state) {
  s_vSetUp();
  s_vFlowerGrid();
  // A cell on the contour east of the centre.
  int hx = 507;
  while (hx < 1023 && ZrShmGrid.s16Depth0[hx + 1][507] == 100) ++hx;
  const double lat = kLat, lon = kLon + (hx - 507) * kMLon;
  BOOLEAN ok = U_MAPGENERATOR_bHasCloseContour(lat, lon, 2.0, 0) && U_MAPGENERATOR_bTraceFTCContour(2.0, 0);
  BENCH_vRequire(ok && MapGenerator_FTCData.s32Ind_A_Index > 0, "no contour was traced");
  for (auto _ : state) {
    ok = U_MAPGENERATOR_bHasCloseContour(lat, lon, 2.0, 0) && U_MAPGENERATOR_bTraceFTCContour(2.0, 0);
  }
  state.counters["traced"] = ok;
  state.counters["cells"] = MapGenerator_FTCData.s32Ind_A_Index;
  state.SetLabel("full 1024 x 1024 grid; reference: the navigation task's 100 ms frame");
}
BENCHMARK(BM_ContourSearchAndTrace)->Unit(benchmark::kMillisecond);

void BM_SegmentUpdateOffset3(benchmark::State& state) {
  s_vSetUp();
  s_vFlowerGrid();
  int hx = 507;
  while (hx < 1023 && ZrShmGrid.s16Depth0[hx + 1][507] == 100) ++hx;
  U_MAPGENERATOR_bHasCloseContour(kLat, kLon + (hx - 507) * kMLon, 2.0, 0);
  U_MAPGENERATOR_bTraceFTCContour(2.0, 0);
  BENCH_vRequire(U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 3.0) && MapGenerator_FTCData.s32Ind_D_Index > 0, "the section was not updated");
  for (auto _ : state) U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 3.0);
  state.counters["route"] = MapGenerator_FTCData.s32Ind_D_Index;
  state.SetLabel("section of half the traced loop, 3 m; reference: the 100 ms frame");
}
BENCHMARK(BM_SegmentUpdateOffset3)->Unit(benchmark::kMillisecond);

void BM_DeleteActiveAndTenLogs(benchmark::State& state) {
  s_vSetUp();
  LIVE_vRemoveTree("/usr/tolvin/zrdata");
  LIVE_vMakeDirs("/usr/tolvin");
  U_DATAFILEMNG_vSetSimulationMode(FALSE);
  U_DATAFILEMNG_vInit();
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  for (int log = 0; log < 10; ++log) {
    std::vector<LivePoint> pts;
    for (int i = 0; i < 3600; ++i) pts.push_back({kLat + (i % 60 - 30) * kMLat, kLon + (i / 60 - 30 + log) * kMLon, 9, 0, -1, -1});
    char name[32];
    snprintf(name, sizeof name, "261213%02X.zru", log);
    LIVE_vWriteFile(std::string("/usr/tolvin/zrdata/") + name, LIVE_MakeLog(11, 1797206400 - 86400, pts));
  }
  U_DATAFILEMNG_bLoadAddData(kLat, kLon);
  U_DATAFILEMNG_bStartNewLog();
  for (int i = 0; i < DATAFILEMNG_ACTIVE_POINTS; ++i)
    U_DATAFILEMNG_bAddPointToActiveLog(kLat + (i % 200 - 100) * 0.5 * kMLat, kLon + (i / 200 - 90) * 0.5 * kMLon, 9, 1, 1);
  S32 deleted = 0;
  for (auto _ : state) deleted = U_DATAFILEMNG_s32DeleteData(kLat, kLon, 52);
  // One round (Iterations(1)): a second would find nothing left to delete; the check follows it.
  BENCH_vRequire(deleted > 0, "the delete removed no point");
  state.counters["deleted"] = deleted;
  state.SetLabel("36,000-point active log and ten dated logs of 3,600; reference: the 80 ms slice");
  U_DATAFILEMNG_vExit();
}
BENCHMARK(BM_DeleteActiveAndTenLogs)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
