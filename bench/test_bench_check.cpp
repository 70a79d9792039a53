// The benchmarks' did-work check: a benchmark whose drawing changed no pixel ends its program at
// once with a message and a failing status, before any figure is reported; one that drew goes on.
#include <gtest/gtest.h>

#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"

#include "bench_check.h"

namespace {

// A box of the given size drawn on a cleared 1024 x 600 screen, checked like every benchmark.
void s_vBoxBenchmark(benchmark::State& state) {
  std::vector<U32> pixels(G_SCREEN_PIXELS / 2, 0);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(1024, 600, &bitmap, pixels.data());
  POINT origin{10, 10};
  const S32 size = static_cast<S32>(state.range(0));
  G_BOX_vDrawFilled(&bitmap, 0x1234, &origin, size, size);
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(pixels.data(), G_SCREEN_PIXELS, 0) > 0, "the box drew no pixel")) return;
  for (auto _ : state) benchmark::DoNotOptimize(pixels.data());
}

int s_nRunBox(S32 size) {
  benchmark::ClearRegisteredBenchmarks();
  benchmark::RegisterBenchmark("Box", s_vBoxBenchmark)->Arg(size)->Iterations(1);
  return static_cast<int>(benchmark::RunSpecifiedBenchmarks());
}

TEST(BenchCheck, ABenchmarkThatDrawsNothingEndsItsProgramWithTheReason) {
  EXPECT_EXIT(s_nRunBox(0), testing::ExitedWithCode(1), "did no work: the box drew no pixel");
  EXPECT_EXIT(BENCH_vRequire(false, "memcpy copied nothing"), testing::ExitedWithCode(1),
              "did no work: memcpy copied nothing");
}

TEST(BenchCheck, ABenchmarkThatDrewRunsAndCountsItsPixels) {
  EXPECT_EQ(s_nRunBox(20), 1);
  std::vector<U16> pixels = {0, 7, 0, 7, 7};
  EXPECT_EQ(BENCH_nPixelsNot(pixels.data(), pixels.size(), 0), 3U);
  const unsigned char a[] = {1, 2, 3, 0}, b[] = {1, 9, 3, 0};
  EXPECT_EQ(BENCH_nBytesDiffer(a, b, sizeof a), 1U);
  EXPECT_EQ(BENCH_nNonZero(a, sizeof a), 3U);
}

}  // namespace
