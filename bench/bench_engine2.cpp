// Benchmarks of the chart engine's polygon fill and bitmap text.
//
// - gr_PolyFillProcess + gr_PolyFillDraw of a 10,000-vertex coastline-like polygon (a wavy
//   ring with a wavy lake) on a 1024 x 600 mask and context, solid and with an 8 x 8 area
//   pattern: "frame_ms" beside the frame budget of 100 ms.
// - gr_PrintString of 100 characters in the 9 x 15 font, on the fast path and at zoom 2 x 2:
//   "frame_ms" per string beside the same budget.
// - gr_PolyFillDrawInverseMask over the whole 1024 x 600 screen (nothing covered), beside
//   memset of one 1024 x 600 16-bit frame (1,228,800 bytes).
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/gr/gr_fonts.h"
#include "engine/gr/gr_polyfill.h"

#include "bench_check.h"

namespace {

constexpr SINT kScreenWidth = 1024;
constexpr SINT kScreenHeight = 600;
constexpr std::size_t kScreenBytes = static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 2;
constexpr std::size_t kMaskWords = static_cast<std::size_t>(kScreenWidth / 32) * kScreenHeight;
constexpr double kFrameBudgetSeconds = 0.100;
constexpr int kCoastVertices = 10000;

void ReportAgainstBudget(benchmark::State& state, double secondsPerRound, const char* counter) {
  state.counters[counter] = secondsPerRound * 1000.0;
  state.counters["frame_budget_ms"] = kFrameBudgetSeconds * 1000.0;
  state.counters["budget_percent"] = secondsPerRound / kFrameBudgetSeconds * 100.0;
}

// A closed wavy ring of n vertices around (cx, cy): the radius wanders with several
// frequencies, as a coastline does.
std::vector<PIXELPOS> Coast(int n, double cx, double cy, double rx, double ry) {
  std::vector<PIXELPOS> v;
  v.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.141592653589793 * i / n;
    const double k = 1.0 + 0.10 * std::sin(7 * a) + 0.05 * std::sin(31 * a) + 0.02 * std::sin(173 * a) +
                     0.01 * std::sin(997 * a);
    v.push_back(PIXELPOS{static_cast<SINT>(cx + rx * k * std::cos(a)), static_cast<SINT>(cy + ry * k * std::sin(a))});
  }
  v.push_back(v.front());
  return v;
}

struct FillTarget {
  std::unique_ptr<GL_POLYFILL> pf = std::make_unique<GL_POLYFILL>();
  std::vector<UINT32> mask = std::vector<UINT32>(kMaskWords, 0);
  std::vector<UINT32> inverse = std::vector<UINT32>(kMaskWords, 0);
  std::vector<U32> screen = std::vector<U32>(kScreenBytes / 4, 0);
  GR_CONTEXT gc;
  FillTarget() {
    gr_PolyFillInit(pf.get(), PIXELDIM{kScreenWidth, kScreenHeight}, mask.data());
    gr_InitGC(&gc, PIXELDIM{kScreenWidth, kScreenHeight}, screen.data());
  }
};

const UCHAR kPattern[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

// Scan conversion and drawing of the coastline; argument 1 draws with the area pattern.
void BM_gr_PolyFill_Coastline(benchmark::State& state) {
  FillTarget t;
  const std::vector<PIXELPOS> outer = Coast(kCoastVertices - 2000, 512, 300, 470, 270);
  const std::vector<PIXELPOS> lake = Coast(2000, 600, 320, 120, 80);
  const bool bPattern = state.range(0) != 0;
  if (bPattern) {
    gr_InitPattern(kPattern, 0, PIXELDIM{8, 8}, 8);
    gr_SetPatternType(&t.gc, 0);
    gr_SetPatternStatus(&t.gc, 1);
  }
  gr_PolyFillStart(t.pf.get(), nullptr, 1);
  gr_PolyFillAddVertices(t.pf.get(), outer.data(), static_cast<SINT>(outer.size()));
  gr_PolyFillAddVertices(t.pf.get(), lake.data(), static_cast<SINT>(lake.size()));
  gr_PolyFillProcess(t.pf.get(), nullptr);
  gr_PolyFillDraw(t.pf.get(), &t.gc, static_cast<GL_COLOUR>(0x80001234u), nullptr);
  BENCH_vRequire(BENCH_nNonZero(t.screen.data(), t.screen.size() * 4) > 0, "the coastline filled no pixel");
  long rounds = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    gr_PolyFillStart(t.pf.get(), nullptr, 1);
    gr_PolyFillAddVertices(t.pf.get(), outer.data(), static_cast<SINT>(outer.size()));
    gr_PolyFillAddVertices(t.pf.get(), lake.data(), static_cast<SINT>(lake.size()));
    benchmark::DoNotOptimize(gr_PolyFillProcess(t.pf.get(), nullptr));
    benchmark::DoNotOptimize(gr_PolyFillDraw(t.pf.get(), &t.gc, static_cast<GL_COLOUR>(0x80001234u), nullptr));
    benchmark::ClobberMemory();
    ++rounds;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  ReportAgainstBudget(state, rounds > 0 ? elapsed.count() / rounds : 0.0, "frame_ms");
}
BENCHMARK(BM_gr_PolyFill_Coastline)->Arg(0)->Arg(1);

// 100 characters in the 9 x 15 font; the argument is the zoom (1: the fast path).
void BM_gr_PrintString_100(benchmark::State& state) {
  static const U16 palette[256] = {0x0000, 0xFFFF};
  gr_SetColorPalette(palette);
  FONT font;
  fnt_INIT_Vendor09x15(&font);
  gr_AddFont(&font, 2);
  std::vector<U32> screen(kScreenBytes / 4, 0);
  GR_CONTEXT gc;
  gr_InitGC(&gc, PIXELDIM{kScreenWidth, kScreenHeight}, screen.data());
  gr_SetFontType(&gc, 2);
  const ZOOMFACTOR zoom = static_cast<ZOOMFACTOR>(state.range(0));
  gr_SetFontZoom(&gc, zoom, zoom);
  char text[101];
  for (int i = 0; i < 100; ++i) text[i] = static_cast<char>(0x21 + (i * 7) % 94);
  text[100] = '\0';
  gr_SetAbsPenPos(&gc, 2, 100);
  gr_PrintString(&gc, text);
  BENCH_vRequire(BENCH_nNonZero(screen.data(), screen.size() * 4) > 0, "the text drew no pixel");
  long rounds = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    gr_SetAbsPenPos(&gc, 2, 100);
    benchmark::DoNotOptimize(gr_PrintString(&gc, text));
    benchmark::ClobberMemory();
    ++rounds;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  ReportAgainstBudget(state, rounds > 0 ? elapsed.count() / rounds : 0.0, "frame_ms");
}
BENCHMARK(BM_gr_PrintString_100)->Arg(1)->Arg(2);

// The inverse mask with nothing covered, painted over the whole screen.
void BM_gr_PolyFillDrawInverseMask_Screen(benchmark::State& state) {
  FillTarget t;
  t.pf->inversefillmask = t.inverse.data();
  gr_PolyFillClearInverseMask(t.pf.get());
  gr_PolyFillDrawInverseMask(t.pf.get(), &t.gc, static_cast<GL_COLOUR>(0x80001234u), nullptr);
  BENCH_vRequire(BENCH_nNonZero(t.screen.data(), t.screen.size() * 4) > 0, "the inverse mask filled no pixel");
  for (auto _ : state) {
    benchmark::DoNotOptimize(gr_PolyFillDrawInverseMask(t.pf.get(), &t.gc, static_cast<GL_COLOUR>(0x80001234u), nullptr));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kScreenBytes));
}
BENCHMARK(BM_gr_PolyFillDrawInverseMask_Screen);

// Reference: memset of one 16-bit frame.
void BM_memset_Frame(benchmark::State& state) {
  std::vector<U8> screen(kScreenBytes, 0x5A);
  std::size_t count = kScreenBytes;
  std::memset(screen.data(), 0x12, count);
  BENCH_vRequire(screen.front() == 0x12 && screen.back() == 0x12, "memset set nothing");
  for (auto _ : state) {

    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(std::memset(screen.data(), 0x12, count));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kScreenBytes));
}
BENCHMARK(BM_memset_Frame);

}  // namespace
