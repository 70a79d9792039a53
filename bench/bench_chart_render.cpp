// Benchmarks of the chart task's drawing, on a generated dense map served from memory (400
// depth areas, 400 land areas, 2,000 coastlines of 20 points, 2,000 contours, 1,000 points):
// - the detailed render of the whole map into a 1350 x 768 image: ms per render and per
//   primitive, beside the chart tick of 1,000 ms;
// - the detailed render of the demonstration card around the simulator's start at scale 17;
// - the fast map of the same map in slices: the longest slice, beside the 100 ms slice;
// - placing a pool image into a 1024 x 600 pane, beside memcpy of 1,228,800 bytes and the
//   100 ms frame;
// - the lat/lon grid of a 1350 x 768 image at scales 8, 17 and 25.
// Each checks once before timing that it did its work (pixels drawn, bytes copied); they report
// and never fail otherwise. The chart source is the vendor's (a chart card), as the unit's is
// with a card in: with the base map as source the detailed render never walks the vendor map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "chart/task/t_chart.h"
#include "chart/render/t_chart_decorations.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_fastmap.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_placement.h"
#include "chart/task/t_chart_render.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"
#include "support/chart_doubles.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/chart_render.h"
#include "support/chart_seams_table.h"

#include "bench_check.h"

namespace {

constexpr S32 W = 1350, H = 768;
constexpr double kTickMs = 1000.0, kFrameMs = 100.0;
constexpr U32 kBackgroundEntry = 100;  // the colour-table entry the detailed render clears to

std::vector<TEST_PlLayer> Dense(int* pPrimitives) {
  TEST_PlLayer depth{38, 0, 20, 50}, land{62}, coast{61}, contours{37}, points{92};
  for (int i = 0; i < 20; ++i) {
    for (int k = 0; k < 20; ++k) {
      const S32 x = 10 + 49 * i, y = 10 + 49 * k;
      depth.features.push_back(TEST_PlFeature{32, 41, 0x0F, {}, {TEST_PL_Square(x, y, x + 45, y + 45)}});
      land.features.push_back(TEST_PlFeature{32, 74, 0x0F, {}, {TEST_PL_Square(x + 10, y + 10, x + 30, y + 30)}});
    }
  }
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::pair<S32, S32>> line;
    for (int p = 0; p < 20; ++p) line.push_back({(i * 7 + p * 13) % 990 + 5, (i * 11 + p * 3 + (p % 2) * 9) % 990 + 5});
    coast.features.push_back(TEST_PlFeature{24, 29, 0x0F, {}, {line}});
    contours.features.push_back(TEST_PlFeature{24, 42, 0x0F, {{138, TEST_PL_Long(50)}}, {line}});
  }
  for (int i = 0; i < 1000; ++i) {
    points.features.push_back(TEST_PlFeature{40, 96, 0x0F, {}, {}, {}, 500 + (i % 40) * 2450, 500 + (i / 40) * 3900});
  }
  std::vector<TEST_PlLayer> layers = {depth, land, coast, contours, points};
  *pPrimitives = 0;
  for (const TEST_PlLayer& l : layers) *pPrimitives += static_cast<int>(l.features.size());
  return layers;
}

struct Fixture {
  int primitives = 0;
  MAPHEADER2 header{};
  std::vector<U32> pixels = std::vector<U32>(static_cast<size_t>(W) * H / 2);
  BITMAP bitmap{};
  Fixture() {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    H_DATABASE_vInit();
    CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    T_CHART_vInitImagePool();
    TEST_CHART_vInstall();
    TEST_RENDER_vSetupEngine();
    U_CHART_CACHE_vRegisterReaderThread();
    U_CHART_GENERIC_vSetChartSourceVendor();
    const std::vector<TEST_PlLayer> layers = Dense(&primitives);
    TEST_CHART_vSetChart(0, TEST_PL_MapBytes(layers, true, &header));
    G_BUFFERS_pCreateBitmap(W, H, &bitmap, pixels.data());
  }
  NAV_VIEW_INFO View(void) {
    NAV_VIEW_INFO nvi{};
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, pixels.data());
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.ptCenterRel = POINT{W / 2, H / 2};
    nvi.CenterOffset = POINT{W / 2, H / 2};
    nvi.nChartScale = 14;
    return nvi;
  }
};

U64 RealMillis(void) {
  return static_cast<U64>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The doubles for every neighbour, but the real clock, so that the fast map's slices end.
Fixture& F(void) {
  static Fixture* f = new Fixture();
  CHART_DOUBLES_vInstall();
  TEST_CHART_Seams().L_CLOCK_qwGetTimeInMillis = RealMillis;
  TEST_CHART_vApplySeams();
  return *f;
}

// The pixels of an image of W x H that differ from the chart's background colour.
double PixelsDrawn(const std::vector<U32>& pixels) {
  return static_cast<double>(BENCH_nPixelsNot(pixels.data(), static_cast<size_t>(W) * H, gCOLOR_pcolColorTable[kBackgroundEntry]));
}

// Fills an image of W x H with the chart's background colour.
void ClearToBackground(std::vector<U32>& pixels) {
  const U32 u32Colour = gCOLOR_pcolColorTable[kBackgroundEntry];
  std::fill(pixels.begin(), pixels.end(), u32Colour | (u32Colour << 16));
}

void BM_DetailedRenderDense(benchmark::State& state) {
  Fixture& f = F();
  ERRORCODE e = 0;
  {
    auto map = TEST_PL_Map(f.header, W, H);
    NAV_VIEW_INFO nvi = f.View();
    e = T_CHART_eRenderDetailedMap(map.get(), nullptr, &nvi, CHART_TYPE_MAIN);
  }
  const double drawn = PixelsDrawn(f.pixels);
  if (!BENCH_bDidWork(state, !ENG_bIsError(e) && drawn > 0, "the dense map drew no pixel (result " + std::to_string(e) + ", " + std::to_string(drawn) + " pixels)")) return;
  for (auto _ : state) {
    auto map = TEST_PL_Map(f.header, W, H);
    NAV_VIEW_INFO nvi = f.View();
    e = T_CHART_eRenderDetailedMap(map.get(), nullptr, &nvi, CHART_TYPE_MAIN);
    benchmark::DoNotOptimize(e);
  }
  state.counters["result"] = static_cast<double>(e);
  state.counters["tick_ms"] = kTickMs;
  state.counters["primitives"] = f.primitives;
  state.counters["pixels_drawn"] = drawn;
  state.counters["us_per_primitive"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * f.primitives, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DetailedRenderDense)->Unit(benchmark::kMillisecond);

// The demonstration card's chart served as chart 0, its map directory loaded by the reader and
// set up in the chart tables as the set-up would (best scale 13, a card chart).
void BM_DetailedRenderDemo(benchmark::State& state) {
  F();
  std::ifstream in(std::string(DEMO_CARD) + "/VENDOR/CHARTS/DEMO.NV2", std::ios::binary);
  const std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    state.SkipWithError("no demonstration card: build the demo-chart target");
    return;
  }
  TEST_CHART_vSetChart(1, bytes);
  static MAPHEADER2 headers[4];
  static MAPDIRECTORY2 dir{0, 4, headers};
  static SINT best[4] = {13, 13, 13, 13};
  ch2_ClearMapDirectory(&dir);
  const CHARTCONFIG2 config{1, TRUE, 2};
  SINT count = 0;
  if (ENG_bIsError(ch2_LoadMapDirectory(&config, &dir, &count)) || dir.iNumOfMaps < 1) {
    state.SkipWithError("the demonstration chart has no map directory");
    return;
  }
  s_MapDirectory[1] = &dir;
  s_nBestChartScale[1] = best;
  s_nNumCharts = 2;
  CHART_DOUBLES_vOpenChartFiles({CHART_FILETYPE_NV2, CHART_FILETYPE_NV2});  // charts 0 and 1
  const POINT start{-8930670, 2944465};
  std::vector<U32> pixels(static_cast<size_t>(W) * H / 2);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(W, H, &bitmap, pixels.data());
  ERRORCODE e = 0;
  double drawn = -1;
  for (auto _ : state) {
    MAPCONTEXT2 map{};
    T_CHART_vInitializeMapContext(&map, W, H);
    NAV_VIEW_INFO nvi{};
    e = T_CHART_eChooseView(CHART_FILETYPE_NV2, 17, &start, &map, &nvi.ptCenterRel, 6, nullptr, nullptr, FALSE);
    if (e != 0x80000000u) break;
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, pixels.data());
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = POINT{W / 2, H / 2};
    nvi.ptCenterMM = nvi.ptOffsetCenterMM = start;
    nvi.nChartScale = 17;
    e = T_CHART_eRenderDetailedMap(&map, nullptr, &nvi, CHART_TYPE_MAIN);
    benchmark::DoNotOptimize(e);
    if (drawn < 0) {
      // Once, on the first pass (timer paused): the card's chart must have drawn.
      state.PauseTiming();
      drawn = PixelsDrawn(pixels);
      state.ResumeTiming();
      if (!BENCH_bDidWork(state, !ENG_bIsError(e) && drawn > 0, "the demonstration chart drew no pixel (result " + std::to_string(e) + ", " + std::to_string(drawn) + " pixels)")) break;
    }
  }
  state.counters["result"] = static_cast<double>(e);
  state.counters["tick_ms"] = kTickMs;
  state.counters["pixels_drawn"] = drawn;
  s_MapDirectory[1] = nullptr;
  s_nBestChartScale[1] = nullptr;
  s_nNumCharts = 0;
  U_CHART_CACHE_vCloseAllChartFiles();
}
BENCHMARK(BM_DetailedRenderDemo)->Unit(benchmark::kMillisecond);

void BM_FastMapWorstSlice(benchmark::State& state) {
  Fixture& f = F();
  {
    // Once before timing: the whole fast map, slice after slice, draws on a cleared image.
    ClearToBackground(f.pixels);
    auto map = TEST_PL_Map(f.header, W, H);
    ch2_SetAllLayersOff(map.get());
    NAV_VIEW_INFO nvi = f.View();
    ERRORCODE e = 0x8100u;
    for (int i = 0; i < 1000 && e == 0x8100u; i++) e = T_CHART_eRenderFastMap(map.get(), &nvi, i > 0 ? TRUE : FALSE);
    const double drawn = PixelsDrawn(f.pixels);
    if (!BENCH_bDidWork(state, !ENG_bIsError(e) && drawn > 0,
                        "the fast map drew no pixel (result " + std::to_string(e) + ", " + std::to_string(drawn) + " pixels)"))
      return;
  }
  double worst = 0;
  int slices = 0;
  for (auto _ : state) {
    auto map = TEST_PL_Map(f.header, W, H);
    ch2_SetAllLayersOff(map.get());
    NAV_VIEW_INFO nvi = f.View();
    BOOLEAN bContinue = FALSE;
    for (int i = 0; i < 1000; i++) {
      const auto t0 = std::chrono::steady_clock::now();
      const ERRORCODE e = T_CHART_eRenderFastMap(map.get(), &nvi, bContinue);
      worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      slices++;
      if (e != 0x8100u) break;
      bContinue = TRUE;
    }
  }
  state.counters["worst_slice_ms"] = worst;
  state.counters["slices"] = slices / std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["slice_ms"] = kFrameMs;
}
BENCHMARK(BM_FastMapWorstSlice)->Unit(benchmark::kMillisecond);

void BM_PlaceImage(benchmark::State& state) {
  F();
  s_bChartsAvailable = true;
  CHART_IMAGE* p = T_CHART_pTakeChartImage();
  std::memset(&p->MapContext, 0, sizeof p->MapContext);
  p->MapContext.sMapHeader.slRightInMercatorMeters = p->MapContext.sMapHeader.slTopInMercatorMeters = 1000000;
  p->MapContext.sMapHeader.slResolutionX = p->MapContext.sMapHeader.slResolutionY = 1000000;
  gr_ResetRotationContext(&p->RotContext);
  p->ptCenterRel = POINT{5000, 5000};
  p->nChartScale = 12;
  p->bRenderComplete = p->bChartView = TRUE;
  std::memset(p->PathID, 0, sizeof p->PathID);
  U_CHART_GENERIC_vGetCurrentPathName(p->PathID);  // the source's path, as the chart task stamps it
  p->Chart_Type = CHART_TYPE_MAIN;
  p->nPixelsPerMMM = 1 << 20;
  static U32 screen[1024 * 600 / 2];
  BITMAP frame{};
  G_BUFFERS_pCreateBitmap(1024, 600, &frame, screen);
  auto place = [&frame]() {
    NAV_VIEW_INFO nvi{};
    nvi.pBitmap = &frame;
    nvi.ptOffsetCenterMM = nvi.ptCenterMM = POINT{5000, 5000};
    nvi.nChartScale = 12;
    nvi.CenterOffset = POINT{512, 300};
    nvi.nWindowWidth = 1024;
    nvi.nWindowHeight = 600;
    BOOLEAN o = FALSE, c = FALSE, k = FALSE;
    return T_CHART_bRenderingAvailable(&nvi, 0, 0, &o, &c, &k, FALSE, FALSE);
  };
  std::memset(screen, 0xA5, sizeof screen);
  const BOOLEAN bPlaced = place();
  const size_t changed = BENCH_nPixelsNot(screen, 1024 * 600, 0xA5A5);
  if (!BENCH_bDidWork(state, bPlaced && changed > 0, "the chart image was not placed into the pane")) {
    T_CHART_vResetImagePool();
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(place());
  state.counters["pixels_placed"] = static_cast<double>(changed);
  state.counters["frame_ms"] = kFrameMs;
  T_CHART_vResetImagePool();
}
BENCHMARK(BM_PlaceImage)->Unit(benchmark::kMicrosecond);

// The reference of placing: one copy of a 1024 x 600 pane, kept from being optimised away.
void BM_MemcpyPane(benchmark::State& state) {
  static U8 a[1228800], b[1228800];
  for (size_t i = 0; i < sizeof b; i++) b[i] = static_cast<U8>(i * 7 + 1);
  std::memcpy(a, b, sizeof a);
  if (!BENCH_bDidWork(state, BENCH_nBytesDiffer(a, b, sizeof a) == 0 && a[sizeof a - 1] != 0, "the pane was not copied"))
    return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    std::memcpy(a, b, sizeof a);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof a));
}
BENCHMARK(BM_MemcpyPane)->Unit(benchmark::kMicrosecond);

void BM_Grid(benchmark::State& state) {
  Fixture& f = F();
  const S32 scale = static_cast<S32>(state.range(0));
  auto grid = [&f, scale]() {
    NAV_VIEW_INFO nvi = f.View();
    POSITION at{25.70797, -80.22242};
    nv_DegrToMeter(&at, &nvi.ptCenterMM);
    nvi.nChartScale = scale;
    nvi.nPixelsPerMMM = static_cast<S32>(std::min<S64>(S64{1} << (32 - scale), INT32_MAX));
    T_CHART_vRenderLatLonLines(&nvi, TRUE);
  };
  ClearToBackground(f.pixels);
  grid();
  const double drawn = PixelsDrawn(f.pixels);
  if (!BENCH_bDidWork(state, drawn > 0, "the grid drew no line at scale " + std::to_string(scale))) return;
  for (auto _ : state) grid();
  state.counters["pixels_drawn"] = drawn;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_Grid)->Arg(8)->Arg(17)->Arg(25)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
