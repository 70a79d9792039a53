// The history's work per ping beside the 40 ms between two pings at 25 pings a second
// ("ping_ms"): the column adder for beam 1 in the 2D view (one window), for beams 0 and 1 in the
// dual-beam view (two windows) and for beams 0 and 1 blended into one window, each ping of 2000
// samples placed in its accumulator first; and the start's reset of the five 1044-column
// stores.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "gfx/raster/color.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/views/t_n_history_windows.h"

#include "bench_check.h"

namespace {

constexpr double kPingMs = 40.0;

COLOR s_Keep(COLOR c, U32, BOOLEAN) { return c; }

void s_vStart(LAYER_ID view, BEAM select) {
  static bool started = false;
  if (!started) {
    started = true;
    opt_nolog = TRUE;
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    H_DATABASE_vInit();
    vInitializeAccumulators();
    T_N_HISTORY_vCreateRings();
  }
  T_N_HISTORY_vLinkColumnStores();
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 20, 10, POST_PROCESS_NONE, 0, 0);
  for (BEAM b : {BEAM_LF, BEAM_200KHZ}) {
    s_sBeamInfo[b].beamBlend = 5;
    s_sBeamInfo[b].pfBlend = s_Keep;
    s_sBeamInfo[b].bPinging = TRUE;
  }
  T_N_HISTORY_vSetBeamSelect(select);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(view), P_NORMAL);
  vSetupSonarWindows();
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    w.u32UpperSample = 0;
    w.u32LowerSample = 1500;
    w.fLowerDisplayedMetres = 28.0f;
  }
}

void s_vPing(BEAM beam, std::vector<U8>* samples) {
  PING_DESCRIPTOR p{};
  p.Beam = beam;
  p.u32NumberOfSamples = static_cast<U32>(samples->size());
  p.pu8TvgdData = samples->data();
  vPlaceInAccumulator(beam, &p, nullptr);
}

std::vector<U8> s_Samples() {
  std::vector<U8> v(2000);
  for (U32 i = 0; i < v.size(); i++) v[i] = static_cast<U8>(i < 900 ? (i * 7) & 0x3F : 180);
  return v;
}

// One ping of the beam added, checked to have added a column to its store.
void s_vRequireColumn(BEAM beam, std::vector<U8>* samples) {
  const U32 before = s_sBeamInfo[beam].pTSUStore->u32NextFreeColumn;
  s_vPing(beam, samples);
  T_N_HISTORY_vAddColumns(1, beam, 0);
  BENCH_vRequire(s_sBeamInfo[beam].pTSUStore->u32NextFreeColumn != before, "the ping added no column");
}

void BM_AddColumnBeam1View21(benchmark::State& state) {
  s_vStart(SONAR_VIEW_PRIORITY, 1);
  std::vector<U8> samples = s_Samples();
  s_vRequireColumn(BEAM_200KHZ, &samples);
  for (auto _ : state) {
    s_vPing(BEAM_200KHZ, &samples);
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  }
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_AddColumnBeam1View21);

void BM_AddColumnsBeams0And1View32(benchmark::State& state) {
  s_vStart(SONAR_DUAL_BEAM_VIEW_PRIORITY, 1);
  std::vector<U8> samples = s_Samples();
  s_vRequireColumn(BEAM_200KHZ, &samples);
  for (auto _ : state) {
    s_vPing(BEAM_LF, &samples);
    T_N_HISTORY_vAddColumns(1, BEAM_LF, 0);
    s_vPing(BEAM_200KHZ, &samples);
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  }
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_AddColumnsBeams0And1View32);

void BM_AddColumnsBlendedPair(benchmark::State& state) {
  s_vStart(SONAR_VIEW_PRIORITY, 5);
  std::vector<U8> samples = s_Samples();
  s_vRequireColumn(BEAM_200KHZ, &samples);
  for (auto _ : state) {
    s_vPing(BEAM_LF, &samples);
    T_N_HISTORY_vAddColumns(1, BEAM_LF, 0);
    s_vPing(BEAM_200KHZ, &samples);
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  }
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_AddColumnsBlendedPair);

void BM_ResetFiveStores(benchmark::State& state) {
  s_vStart(SONAR_VIEW_PRIORITY, 1);
  TSUStore[0].u32NextFreeColumn = 7;
  T_N_HISTORY_vLinkColumnStores();
  BENCH_vRequire(TSUStore[0].u32NextFreeColumn == 0, "the stores were not reset");
  for (auto _ : state) {
    T_N_HISTORY_vLinkColumnStores();
    benchmark::DoNotOptimize(TSUStore);
  }
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_ResetFiveStores);

}  // namespace
