// The live chart's overlays beside their budgets: a full redraw of the 1600 x 1600 depth raster
// with contours and labels over a full grid (beside the 100 ms frame and beside a memcpy of the
// 2.56 MB raster), an incremental redraw of a 51 x 51 local update, a full bottom-type update of
// 1024 x 1024, and the bottom model on a 71,000-sample ping at 100 m (beside the 40 ms ping).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "livemap/u_bottomtype.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/process/t_n_process.h"
#include "sonar/process/t_n_process_depth.h"
#include "support/livemap_overlay.h"

#include "bench_check.h"

namespace {

// A bowl: 2 m at the rim deepening to 30 m in the middle, with ripples for contour detail,
// bottom-type values 0..100 across it.
void s_vBowl(void) {
  LIVE_vGridReset();
  for (int x = 0; x < 1024; x++)
    for (int y = 0; y < 1024; y++) {
      const double r = std::hypot(x - 512.0, y - 512.0) / 512.0;
      const double metres = 2.0 + 28.0 * std::max(0.0, 1.0 - r * r) + 0.6 * std::sin(x * 0.05) * std::cos(y * 0.04);
      LIVE_vSetDepth(x, y, static_cast<S16>(metres * 80));
      LIVE_vSetBT(x, y, static_cast<S16>((x * 1000) / 1024));
    }
}

void s_vSettings(SMX_OVERLAY* o) {
  o->dScale = o->dScale2 = 0.64;
  o->u32CurrentDepthUnit = U_METRES;
  o->m_dRangeMin = 2.0;
  o->m_dRangeMax = 30.0;
  o->m_dContourSpacing = 1.0;
}

void BM_FullRedrawWithContoursAndLabels(benchmark::State& state) {
  s_vBowl();
  LiveOverlay ovl;
  s_vSettings(ovl.o.get());
  U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), FALSE);
  bool flip = false;
  int labels = 0;
  {
    // Once before timing: a range change redraws the surface, contour labels included.
    std::memset(ovl.raster.get(), 0, SMX_RASTER_SIZE * SMX_RASTER_SIZE);
    ovl.o->m_dRangeMax = 30.5;
    const BOOLEAN bSurface = U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), FALSE);
    for (auto& column : ovl.o->MapLabels.eDepthLabels)
      for (SMX_DEPTH_LABEL& l : column) labels += l.bIsValid ? 1 : 0;
    BENCH_vRequire(bSurface && labels > 0 && BENCH_nNonZero(ovl.raster.get(), SMX_RASTER_SIZE * SMX_RASTER_SIZE) > 0,
                   "the full redraw drew no surface or no label");
    flip = true;
    labels = 0;
  }
  for (auto _ : state) {
    ovl.o->m_dRangeMax = (flip = !flip) ? 30.5 : 30.0;  // a setting change: full redraw
    benchmark::DoNotOptimize(U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), FALSE));
  }
  for (auto& column : ovl.o->MapLabels.eDepthLabels)
    for (SMX_DEPTH_LABEL& l : column) labels += l.bIsValid ? 1 : 0;
  state.counters["frame_budget_ms"] = 100;
  state.counters["labels"] = labels;
}
BENCHMARK(BM_FullRedrawWithContoursAndLabels)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheRaster(benchmark::State& state) {
  std::vector<char> from(1600 * 1600, 7), to(1600 * 1600);
  std::memcpy(to.data(), from.data(), from.size());
  if (!BENCH_bDidWork(state, BENCH_nBytesDiffer(to.data(), from.data(), from.size()) == 0, "memcpy copied nothing")) return;
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfTheRaster)->Unit(benchmark::kMillisecond);

void BM_IncrementalRedraw51x51(benchmark::State& state) {
  s_vBowl();
  LiveOverlay ovl;
  s_vSettings(ovl.o.get());
  U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), FALSE);
  {
    // Once before timing: a shoal of 2 m in the middle of the bowl changes the raster there.
    const std::vector<char> before(ovl.raster.get(), ovl.raster.get() + SMX_RASTER_SIZE * SMX_RASTER_SIZE);
    LIVE_vFillDepth(487, 538, 487, 538, 2 * 80);
    LIVE_vAdvance(1, 487, 538, 487, 538);
    U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), FALSE);
    BENCH_vRequire(BENCH_nBytesDiffer(before.data(), ovl.raster.get(), before.size()) > 0, "the local update changed no pixel of the raster");
  }
  for (auto _ : state) {
    LIVE_vAdvance(1, 487, 538, 487, 538);
    benchmark::DoNotOptimize(U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), FALSE));
  }
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_IncrementalRedraw51x51)->Unit(benchmark::kMillisecond);

void BM_FullBottomTypeUpdate(benchmark::State& state) {
  s_vBowl();
  LiveBtOverlay bt;
  bt.o->s32BtType = 1;
  bt.o->m_s32BTBHMinRange = 0;
  bt.o->m_s32BTBHMaxRange = 100;
  bt.o->m_s32BTBHColorPalette = 1;
  {
    const std::vector<char> before(bt.raster.get(), bt.raster.get() + BT_RASTER_SIZE * BT_RASTER_SIZE);
    LIVE_vAdvance(2, 0, 1024, 0, 1024);
    const BOOLEAN bSurface = U_MAPGENERATOR_bUpdateBTBuffer(bt.o.get(), FALSE);
    BENCH_vRequire(bSurface && BENCH_nBytesDiffer(before.data(), bt.raster.get(), before.size()) > 0,
                   "the bottom-type update drew nothing");
  }
  for (auto _ : state) {
    LIVE_vAdvance(2, 0, 1024, 0, 1024);  // two ahead: a full update
    benchmark::DoNotOptimize(U_MAPGENERATOR_bUpdateBTBuffer(bt.o.get(), FALSE));
  }
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_FullBottomTypeUpdate)->Unit(benchmark::kMillisecond);

void BM_BottomModelOfADeepPing(benchmark::State& state) {
  std::vector<U8> raw(71000);
  for (size_t i = 0; i < raw.size(); i++) raw[i] = static_cast<U8>((i * 37) % 200);
  PING_DESCRIPTOR d{};
  d.u32NumberOfSamples = static_cast<U32>(raw.size());
  d.pu8RawSonarData = raw.data();
  d.u32SamplePeriodMicroSeconds = 3;  // 71,000 samples reach 145 m
  U_BOTTOMTYPE_vReset();
  // Once before timing: eleven pings make the smoothed hardness valid.
  double v = 0;
  for (int i = 0; i < 11; i++) BTUpdate(&d, 100.0f, 0);
  BENCH_vRequire(bGetBtBHValue(&v) && v > 0, "the ping gave no bottom hardness");
  for (auto _ : state) BTUpdate(&d, 100.0f, 0);
  state.counters["hardness_valid"] = bGetBtBHValue(&v) ? 1 : 0;
  state.counters["ping_budget_ms"] = 40;
}
BENCHMARK(BM_BottomModelOfADeepPing)->Unit(benchmark::kMillisecond);

}  // namespace
