// The sonar history's per-ping column work, each beside its reference and the 40 ms between
// two pings at 25 pings a second ("ping_ms"): resampling 71000, 2048 and 300 samples into a
// 600-pixel column beside a memcpy of the column; categorising 600 pixels; merging a
// 71000-sample ping into its accumulator beside a plain byte-wise std::max loop; unrolling a
// 1024 x 600 ring beside a memcpy of its 1.2 MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "core/gen/service_tables.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"

#include "bench_check.h"

namespace {

// 1000 ms over 25 pings. It is only reported as a counter and limits nothing.
constexpr double kPingMs = 40.0;
// Pixels in a column: the output length of the resampling and the input length of the
// categorising.
constexpr U32 kColumn = 600;
constexpr U32 kRingW = 1024, kRingH = 600;

// The categorising, accumulator and ring benchmarks call this first, and the flag makes later
// calls do nothing. Logging is switched off before the services start.
void s_vServices() {
  static bool started = false;
  if (started) return;
  started = true;
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  vInitializeAccumulators();
}

// A fixed pattern, so every run works on equal data. The shifted index changes every 32 samples,
// which keeps the values from simply repeating after 256: sample 1 is 37, and sample 32 is 160 ^ 1
// = 161.
std::vector<U8> s_Samples(U32 n) {
  std::vector<U8> v(n);
  for (U32 i = 0; i < n; i++) v[i] = static_cast<U8>((i * 37) ^ (i >> 5));
  return v;
}

// Source bytes of 7 against a zeroed target let the check see that the copy happened.
// ClobberMemory makes the compiler treat the target as read, so the copies stay in the loop.
void BM_MemcpyColumn(benchmark::State& state) {
  std::vector<U8> from(kColumn, 7), to(kColumn);
  std::memcpy(to.data(), from.data(), kColumn);
  BENCH_vRequire(BENCH_nBytesDiffer(to.data(), from.data(), kColumn) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kColumn);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_MemcpyColumn);

// The three lengths cover both directions: 71000 samples put about 118 on each pixel, 2048 about
// 3.4, and 300 must be stretched over two pixels each.
void BM_Resample(benchmark::State& state) {
  const U32 n = static_cast<U32>(state.range(0));
  std::vector<U8> in = s_Samples(n), out(kColumn);
  S_FRESAMPLE_vFastResample(in.data(), n, n, out.data(), kColumn);
  BENCH_vRequire(BENCH_nNonZero(out.data(), out.size()) > 0, "the resample wrote no sample");
  for (auto _ : state) {
    S_FRESAMPLE_vFastResample(in.data(), n, n, out.data(), kColumn);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts input samples, not column pixels, so the rates of the three lengths compare per sample
  // read.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_Resample)->Arg(71000)->Arg(2048)->Arg(300);

void BM_Categorize(benchmark::State& state) {
  s_vServices();
  static GRAYSCALE_TABLE table;
  // The table is computed before the loop, so only its use on a column is timed.
  S_GRAYSCALE_vRecalulateGrayScaleTable(&table, 10, 20, 10, POST_PROCESS_BOTTOM_BLACK, 0, GRAYSCALE_FLAGS_2D);
  std::vector<U8> in = s_Samples(kColumn);
  std::vector<COLOR> out(kColumn);
  S_GRAYSCALE_vCategorize(in.data(), out.data(), nullptr, kColumn, &table, 400, 3);
  BENCH_vRequire(BENCH_nNonZero(out.data(), out.size() * sizeof(COLOR)) > 0, "the categorisation wrote no colour");
  for (auto _ : state) {
    S_GRAYSCALE_vCategorize(in.data(), out.data(), nullptr, kColumn, &table, 400, 3);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_Categorize);

// The reference for the accumulator. After the first pass no value changes any more (a 0 has
// become 90, a 200 stays 200), but each pass still reads and compares every sample.
void BM_MaxLoop71000(benchmark::State& state) {
  std::vector<U8> acc = s_Samples(PING_MAX_SAMPLES), ping(PING_MAX_SAMPLES, 90);
  BENCH_vRequire(BENCH_nNonZero(acc.data(), acc.size()) > 0, "the accumulator holds no sample");
  for (auto _ : state) {
    for (U32 i = 0; i < PING_MAX_SAMPLES; i++) acc[i] = std::max(acc[i], ping[i]);
    benchmark::DoNotOptimize(acc.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PING_MAX_SAMPLES);
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_MaxLoop71000);

// Merges the same ping again and again. The descriptor only points at the samples, so the vector
// must live as long as the loop.
void BM_PlaceInAccumulator71000(benchmark::State& state) {
  s_vServices();
  std::vector<U8> samples = s_Samples(PING_MAX_SAMPLES);
  PING_DESCRIPTOR p{};
  p.Beam = BEAM_200KHZ;
  p.u32NumberOfSamples = PING_MAX_SAMPLES;
  p.pu8TvgdData = samples.data();
  vPlaceInAccumulator(BEAM_200KHZ, &p, nullptr);  // the half holds a full ping: every sample merges
  // Looks at the global accumulator itself, since the call's result is not used.
  BENCH_vRequire(BENCH_nNonZero(Accumulator[BEAM_200KHZ].pu8Data, PING_MAX_SAMPLES) > 0, "the accumulator took no sample");
  for (auto _ : state) {
    vPlaceInAccumulator(BEAM_200KHZ, &p, nullptr);
    benchmark::DoNotOptimize(Accumulator[BEAM_200KHZ].pu8Data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PING_MAX_SAMPLES);
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_PlaceInAccumulator71000);

// Makes a bitmap of the ring's size over the given vector. The bitmap keeps a bare pointer, so the
// vector must outlive it and must not be resized afterwards.
void s_vShape(BITMAP* b, std::vector<U32>* store) {
  // Two 16-bit pixels share a word, hence the division by 2: 307,200 words.
  store->assign(kRingW * kRingH / 2, 0x00010001);
  *b = BITMAP{};
  b->pBuffer = store->data();
  b->pixels_wide = b->pixels_wide_full_screen = kRingW;
  b->pixels_high = b->pixels_high_full_screen = kRingH;
  // The clip edges are inclusive, so they are one less than the sizes: 1023 and 599.
  b->s32ClipRight = b->s32ClipRight_full_screen = kRingW - 1;
  b->s32ClipTop = b->s32ClipTop_full_screen = kRingH - 1;
  b->__u32PixelWidthOfBuffer = kRingW;
  b->__u32PixelHeightOfBuffer = kRingH;
}

// The reference for unrolling the ring: one straight copy of 1,228,800 bytes.
void BM_MemcpyRing(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kRingW) * kRingH * sizeof(COLOR);
  std::vector<U8> from(bytes, 3), to(bytes);
  std::memcpy(to.data(), from.data(), bytes);
  BENCH_vRequire(BENCH_nBytesDiffer(to.data(), from.data(), bytes) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_MemcpyRing);

// Ring and target have the same shape, so each pass moves a full 1024 x 600 image.
void BM_CopyHistoryToBitmap(benchmark::State& state) {
  s_vServices();
  std::vector<U32> ringStore, targetStore;
  BITMAP ring, target;
  s_vShape(&ring, &ringStore);
  s_vShape(&target, &targetStore);
  SONAR_HISTORY history{&ring, 300, RES_HISTORY};
  // Must follow s_vShape, which fills the store with its own value. The pattern differs from the
  // one left in the target.
  std::fill(ringStore.begin(), ringStore.end(), 0x12345678u);
  vCopyHistoryToBitmap(&target, &history, kRingW, kRingW - 1);
  BENCH_vRequire(BENCH_nNonZero(targetStore.data(), targetStore.size() * 4) > 0, "the history copied no pixel");
  for (auto _ : state) {

    vCopyHistoryToBitmap(&target, &history, kRingW, kRingW - 1);
    benchmark::DoNotOptimize(targetStore.data());
  }
  // The cast comes first so that the whole product is computed in 64 bits; at over a million bytes
  // a pass, 32 bits would overflow after a few thousand passes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRingW * kRingH * sizeof(COLOR));
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_CopyHistoryToBitmap);

}  // namespace
