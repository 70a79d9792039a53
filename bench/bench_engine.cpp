// Benchmarks of the chart engine's drawing library and navigation mathematics.
//
// - gr_DrawRectangle over one full 1024 x 600 screen in copy mode with the colours 0, 0xFFFF
//   and 0x1234, beside memset of the same 1,228,800 bytes.
// - 10,000 random solid lines, clipped to a 1024 x 600 context, drawn as one frame: "frame_ms"
//   beside the frame budget of 100 ms.
// - nv_DegrToMeter and nv_MeterToDegr per call, and "track_ms": the time of one call scaled to
//   the 21,835 points of a saved track, beside the same frame budget.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "engine/gr/gr_lines.h"
#include "engine/gr/gr_shapes.h"
#include "engine/nv/nv_math.h"

#include "bench_check.h"

namespace {

constexpr SINT kScreenWidth = 1024;
constexpr SINT kScreenHeight = 600;
constexpr std::size_t kScreenBytes = static_cast<std::size_t>(kScreenWidth) * kScreenHeight * 2;
constexpr double kFrameBudgetSeconds = 0.100;
constexpr int kLinesPerFrame = 10000;
constexpr int kTrackPoints = 21835;

void ReportAgainstBudget(benchmark::State& state, double secondsPerRound, const char* counter) {
  state.counters[counter] = secondsPerRound * 1000.0;
  state.counters["frame_budget_ms"] = kFrameBudgetSeconds * 1000.0;
  state.counters["budget_percent"] = secondsPerRound / kFrameBudgetSeconds * 100.0;
}

// A full-screen rectangle in copy mode; the argument is the colour.
void BM_gr_DrawRectangle_Screen(benchmark::State& state) {
  std::vector<U32> screen(kScreenBytes / 4, 0x5A5A5A5Au);
  GR_CONTEXT gc;
  gr_InitGC(&gc, PIXELDIM{kScreenWidth, kScreenHeight}, screen.data());
  gr_SetColor(&gc, static_cast<SINT>(0x80000000u | static_cast<U32>(state.range(0))));
  gr_DrawRectangle(&gc, 0, 0, kScreenWidth, kScreenHeight);
  BENCH_vRequire(BENCH_nPixelsNot(screen.data(), kScreenBytes / 2, 0x5A5A) > 0, "the rectangle drew no pixel");
  for (auto _ : state) {
    benchmark::DoNotOptimize(gr_DrawRectangle(&gc, 0, 0, kScreenWidth, kScreenHeight));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kScreenBytes));
}
BENCHMARK(BM_gr_DrawRectangle_Screen)->Arg(0)->Arg(0xFFFF)->Arg(0x1234);

// Reference: memset of the same bytes.
void BM_memset_Screen(benchmark::State& state) {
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
BENCHMARK(BM_memset_Screen);

// One frame of 10,000 solid lines between random points of an area larger than the screen,
// so that many are clipped and some lie wholly outside.
void BM_gr_DrawAbsLine_ClippedFrame(benchmark::State& state) {
  std::vector<U32> screen(kScreenBytes / 4, 0);
  GR_CONTEXT gc;
  gr_InitGC(&gc, PIXELDIM{kScreenWidth, kScreenHeight}, screen.data());
  std::mt19937 rng(2024);
  std::uniform_int_distribution<SINT> x(-300, kScreenWidth + 300);
  std::uniform_int_distribution<SINT> y(-300, kScreenHeight + 300);
  std::vector<SINT> ends(static_cast<std::size_t>(kLinesPerFrame) * 4);
  for (std::size_t i = 0; i < ends.size(); i += 4) {
    ends[i] = x(rng);
    ends[i + 1] = y(rng);
    ends[i + 2] = x(rng);
    ends[i + 3] = y(rng);
  }
  for (std::size_t i = 0; i < ends.size(); i += 4) {
    gr_SetAbsPenPos(&gc, ends[i], ends[i + 1]);
    gr_DrawAbsLine(&gc, ends[i + 2], ends[i + 3]);
  }
  BENCH_vRequire(BENCH_nNonZero(screen.data(), kScreenBytes) > 0, "the lines drew no pixel");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t i = 0; i < ends.size(); i += 4) {
      gr_SetAbsPenPos(&gc, ends[i], ends[i + 1]);
      benchmark::DoNotOptimize(gr_DrawAbsLine(&gc, ends[i + 2], ends[i + 3]));
    }
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double rounds = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLinesPerFrame);
  ReportAgainstBudget(state, rounds > 0 ? elapsed.count() / rounds : 0.0, "frame_ms");
  state.SetLabel("10,000 clipped lines beside the 100 ms frame budget");
}
BENCHMARK(BM_gr_DrawAbsLine_ClippedFrame)->Unit(benchmark::kMillisecond);

// Positions spread over the chart's latitudes and longitudes.
std::vector<POSITION> TrackPositions() {
  std::vector<POSITION> out;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lat(-79.0, 79.0), lon(-179.0, 179.0);
  for (int i = 0; i < 4096; ++i) out.push_back(POSITION{lat(rng), lon(rng)});
  return out;
}

void BM_nv_DegrToMeter(benchmark::State& state) {
  const std::vector<POSITION> positions = TrackPositions();
  std::size_t i = 0;
  POINT p{};
  nv_DegrToMeter(&positions[1], &p);
  BENCH_vRequire(p.x != 0 && p.y != 0, "the position was not converted");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(nv_DegrToMeter(&positions[i], &p));
    benchmark::DoNotOptimize(p);
    i = (i + 1) & 4095;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double calls = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  ReportAgainstBudget(state, calls > 0 ? elapsed.count() / calls * kTrackPoints : 0.0, "track_ms");
  state.SetLabel("per call; track_ms: 21,835 calls beside the 100 ms frame budget");
}
BENCHMARK(BM_nv_DegrToMeter);

void BM_nv_MeterToDegr(benchmark::State& state) {
  std::vector<POINT> points;
  for (const POSITION& pos : TrackPositions()) {
    POINT p;
    nv_DegrToMeter(&pos, &p);
    points.push_back(p);
  }
  std::size_t i = 0;
  POSITION pos{};
  nv_MeterToDegr(&points[1], &pos);
  BENCH_vRequire(pos.lat != 0.0 && pos.lon != 0.0, "the point was not converted");
  const auto start = std::chrono::steady_clock::now();

  for (auto _ : state) {
    benchmark::DoNotOptimize(nv_MeterToDegr(&points[i], &pos));
    benchmark::DoNotOptimize(pos);
    i = (i + 1) & 4095;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double calls = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  ReportAgainstBudget(state, calls > 0 ? elapsed.count() / calls * kTrackPoints : 0.0, "track_ms");
  state.SetLabel("per call; track_ms: 21,835 calls beside the 100 ms frame budget");
}
BENCHMARK(BM_nv_MeterToDegr);

}  // namespace
