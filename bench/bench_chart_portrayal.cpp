// Benchmarks of the chart portrayal on a generated dense map (tests/support/chart_portrayal_fixture,
// served from memory): one map of 1000 x 1000 grid units rendered at one grid unit per pixel into
// a 1350 x 768 chart image, with 400 depth areas, 400 land areas, 2,000 coast lines of 20 points,
// 2,000 contours and 1,000 obstruction points.
//
// - A full pltr_DrawLayer walk: ms per map and per primitive, beside the chart tick's 1,000 ms.
// - The polygon fills alone (gr_PolyFillStart, gr_PolyFillProcess and gr_PolyFillDraw on the
//   same polygons at the same place), to show what the portrayal adds to them.
// - The longest interval between two checkpoint calls of the walk, beside the view task's
//   100 ms frame.
// - Point layers alone: 10,000 soundings, and 2,000 navaids in groups of four (buoy, topmark, two
//   sector lights, sectors on), ms per layer beside the chart tick.
// - ConvertSpotSoundings with PrintSpotSoundings per sounding, beside gr_PrintString of the
//   same digits.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/gr/gr_polyfill.h"
#include "engine/nv/nv_math.h"
#include "engine/gr/gr_fonts.h"
#include "engine/pl/pl_point.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/chart_render.h"

#include "bench_check.h"

namespace {

constexpr SINT kWidth = 1350, kHeight = 768;
constexpr double kTickMs = 1000.0, kFrameMs = 100.0;

struct Dense {
  std::vector<TEST_PlLayer> layers;
  int primitives = 0;
};

Dense Build() {
  Dense d;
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
  d.layers = {depth, land, coast, contours, points};
  for (const TEST_PlLayer& l : d.layers) d.primitives += static_cast<int>(l.features.size());
  return d;
}

struct Fixture {
  Dense dense = Build();
  TEST_RenderRequest request;
  Fixture() {
    TEST_CHART_vInstall();
    TEST_RENDER_vSetupEngine();
    MAPHEADER2 header{};
    TEST_CHART_vSetChart(0, TEST_PL_MapBytes(dense.layers, true, &header));
    const POINT middle{50000, 50000};
    POSITION centre{};
    nv_MeterToDegr(&middle, &centre);
    request.lat = centre.lat;
    request.lon = centre.lon;
    request.power = 14;
    request.width = kWidth;
    request.height = kHeight;
    request.safety = 3;
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// A render checked once: it read the chart without escaping it and drew more than one colour.
void s_vRequireDrawn(const TEST_RenderRequest& request, const char* what) {
  const TEST_RenderResult r = TEST_RENDER_Render(request);
  BENCH_vRequire(!r.escaped && !r.pixels.empty() && BENCH_nPixelsNot(r.pixels.data(), r.pixels.size(), r.pixels[0]) > 0, what);
}

void BM_FullLayerWalk(benchmark::State& state) {
  Fixture& f = Shared();
  s_vRequireDrawn(f.request, "the layer walk drew nothing");
  double totalMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const TEST_RenderResult r = TEST_RENDER_Render(f.request);
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(r.pixels.data());
  }
  const double perMap = totalMs / static_cast<double>(state.iterations());
  state.counters["ms_per_map"] = perMap;
  state.counters["us_per_primitive"] = perMap * 1000.0 / f.dense.primitives;
  state.counters["tick_budget_ms"] = kTickMs;
}
BENCHMARK(BM_FullLayerWalk)->Unit(benchmark::kMillisecond);

// The fills of the depth and land squares alone, at the place the walk draws them.
void BM_PolygonFillsAlone(benchmark::State& state) {
  Fixture& f = Shared();
  // Colours of their own (a palette of zeros drew every fill in the cleared background's black).
  static U16 palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<U16>(i * 0x0101);
  gr_SetColorPalette(palette, 256);

  std::vector<U32> pixels(static_cast<size_t>((kWidth + 1) / 2) * kHeight);
  GR_CONTEXT gc;
  gr_InitGC(&gc, PIXELDIM{kWidth, kHeight}, pixels.data());
  auto pf = std::make_unique<GL_POLYFILL>();
  std::vector<U32> mask(static_cast<size_t>((kWidth + 31) / 32) * kHeight);
  gr_PolyFillInit(pf.get(), PIXELDIM{kWidth, kHeight}, mask.data());
  // One grid unit per pixel, the map's middle on the bitmap's middle.
  const S32 dx = kWidth / 2 - 500, dy = kHeight / 2 - 500;
  std::vector<std::vector<PIXELPOS>> polygons;
  for (size_t l = 0; l < 2; ++l) {
    for (const TEST_PlFeature& feature : f.dense.layers[l].features) {
      std::vector<PIXELPOS> ring;
      for (const auto& [x, y] : feature.rings[0]) ring.push_back(PIXELPOS{x + dx, y + dy});
      polygons.push_back(ring);
    }
  }
  for (const auto& ring : polygons) {
    gr_PolyFillStart(pf.get(), nullptr, 1);
    gr_PolyFillAddVertices(pf.get(), ring.data(), static_cast<SINT>(ring.size()));
    if (gr_PolyFillProcess(pf.get(), nullptr) == ENG_SUCCESS) gr_PolyFillDraw(pf.get(), &gc, 3, nullptr);
  }
  BENCH_vRequire(!polygons.empty() && BENCH_nNonZero(pixels.data(), pixels.size() * 4) > 0, "the fills drew no pixel");
  for (auto _ : state) {
    for (const auto& ring : polygons) {
      gr_PolyFillStart(pf.get(), nullptr, 1);
      gr_PolyFillAddVertices(pf.get(), ring.data(), static_cast<SINT>(ring.size()));
      if (gr_PolyFillProcess(pf.get(), nullptr) == ENG_SUCCESS) gr_PolyFillDraw(pf.get(), &gc, 3, nullptr);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["polygons"] = static_cast<double>(polygons.size());
}
BENCHMARK(BM_PolygonFillsAlone)->Unit(benchmark::kMillisecond);

std::chrono::steady_clock::time_point s_last;
double s_longestMs = 0;

BOOL Checkpoint() {
  const auto now = std::chrono::steady_clock::now();
  s_longestMs = std::max(s_longestMs, std::chrono::duration<double, std::milli>(now - s_last).count());
  s_last = now;
  return FALSE;
}

void BM_LongestCheckpointInterval(benchmark::State& state) {
  Fixture& f = Shared();
  TEST_RenderRequest rq = f.request;
  rq.checkpoint = Checkpoint;
  s_vRequireDrawn(rq, "the layer walk drew nothing");
  double longest = 0;
  for (auto _ : state) {
    s_longestMs = 0;
    s_last = std::chrono::steady_clock::now();
    const TEST_RenderResult r = TEST_RENDER_Render(rq);
    benchmark::DoNotOptimize(r.pixels.data());
    longest = std::max(longest, s_longestMs);
  }
  state.counters["longest_interval_ms"] = longest;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_LongestCheckpointInterval)->Unit(benchmark::kMillisecond)->Iterations(3);

// One point layer on its own map; the dense map is served again afterwards.
double s_PointLayerMs(benchmark::State& state, const TEST_PlLayer& layer) {
  Fixture& f = Shared();
  MAPHEADER2 header{};
  TEST_CHART_vSetChart(0, TEST_PL_MapBytes({layer}, true, &header));
  s_vRequireDrawn(f.request, "the point layer drew nothing");
  double totalMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const TEST_RenderResult r = TEST_RENDER_Render(f.request);
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(r.pixels.data());
  }
  TEST_CHART_vSetChart(0, TEST_PL_MapBytes(f.dense.layers, true, &header));
  return totalMs / static_cast<double>(state.iterations());
}

void BM_SoundingLayer(benchmark::State& state) {
  TEST_PlLayer soundings{140, 0};
  for (int i = 0; i < 10000; ++i) {
    TEST_PlFeature f{40, 136, 0x0F, {}, {}, {}, 500 + (i % 100) * 990, 500 + (i / 100) * 990};
    f.valueWord = i % 8000;   // tenths, 0 to 799.9
    soundings.features.push_back(f);
  }
  state.counters["ms_per_layer"] = s_PointLayerMs(state, soundings);
  state.counters["tick_budget_ms"] = kTickMs;
}
BENCHMARK(BM_SoundingLayer)->Unit(benchmark::kMillisecond);

void BM_NavaidLayer(benchmark::State& state) {
  TEST_PlLayer navaids{88};
  auto bearing = [](int d) { return std::vector<U8>{U8(d * 100), U8((d * 100) >> 8)}; };
  for (int g = 0; g < 500; ++g) {
    const S32 x = 1000 + (g % 25) * 3900, y = 1000 + (g / 25) * 4900;
    TEST_PlFeature buoy{40, 14, 0x0F, {{72, TEST_PL_List({4})}, {2, TEST_PL_Enum(2)}}, {}, {}, x, y};
    TEST_PlFeature topmark{40, 143, 0x0F, {{135, TEST_PL_Enum(13)}}, {}, {}, x, y};
    TEST_PlFeature red{40, 71, 0x0F, {{72, TEST_PL_List({3})}, {122, bearing(0)}, {123, bearing(90)}}, {}, {}, x, y};
    TEST_PlFeature green{40, 71, 0x0F, {{72, TEST_PL_List({4})}, {122, bearing(60)}, {123, bearing(120)}}, {}, {}, x, y};
    buoy.grouped = topmark.grouped = red.grouped = true;
    for (const TEST_PlFeature& f : {buoy, topmark, red, green}) navaids.features.push_back(f);
  }
  state.counters["ms_per_layer"] = s_PointLayerMs(state, navaids);
  state.counters["tick_budget_ms"] = kTickMs;
}
BENCHMARK(BM_NavaidLayer)->Unit(benchmark::kMillisecond);

struct Canvas {
  std::vector<U32> pixels = std::vector<U32>(static_cast<size_t>((kWidth + 1) / 2) * kHeight);
  GR_CONTEXT gc;
  GP_ROTCONTEXT rot;
  POINT origin{0, 0};
  PLTK_WINDOWINFO info;
  Canvas() {
    Shared();
    gr_InitGC(&gc, PIXELDIM{kWidth, kHeight}, pixels.data());
    gr_ResetRotationContext(&rot);
    pltr_InitWL(&info, &gc, &rot, &origin, &origin);
  }
};

void BM_SoundingConvertAndPrint(benchmark::State& state) {
  Canvas c;
  {
    SINT whole = 0, tenths = 0;
    UCHAR flags = 0;
    ConvertSpotSoundings(12.34, 0, 1, &whole, &tenths, &flags);
    PrintSpotSoundings(&c.info, 400, 300, (flags & 2) ? TRUE : FALSE, whole, (flags & 1) ? -1 : tenths, PL_TOGGLE_OFF);
    BENCH_vRequire(whole != 0 && BENCH_nNonZero(c.pixels.data(), c.pixels.size() * 4) > 0, "the sounding drew no pixel");
  }
  int i = 0;
  for (auto _ : state) {
    SINT whole = 0, tenths = 0;
    UCHAR flags = 0;
    ConvertSpotSoundings(12.34 + (i++ % 100), 0, 1, &whole, &tenths, &flags);
    PrintSpotSoundings(&c.info, 400, 300, (flags & 2) ? TRUE : FALSE, whole, (flags & 1) ? -1 : tenths, PL_TOGGLE_OFF);
  }
}
BENCHMARK(BM_SoundingConvertAndPrint);

void BM_PrintStringOfTheSameDigits(benchmark::State& state) {
  Canvas c;
  gr_SetFontType(&c.gc, 1);
  std::fill(c.pixels.begin(), c.pixels.end(), 0);
  gr_SetAbsPenPos(&c.gc, 400, 300);
  gr_PrintString(&c.gc, "40");
  BENCH_vRequire(BENCH_nNonZero(c.pixels.data(), c.pixels.size() * 4) > 0, "the digits drew no pixel");
  for (auto _ : state) {
    gr_SetAbsPenPos(&c.gc, 400, 300);
    gr_PrintString(&c.gc, "40");
  }
}
BENCHMARK(BM_PrintStringOfTheSameDigits);

}  // namespace
