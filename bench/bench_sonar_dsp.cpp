// The sonar's per-ping signal chain at 2,048, 20,000 and 71,000 samples: the filter stage,
// TVG, the threshold curve and the whole bottom tracker, each beside a memcpy of the same bytes
// (the reference). The ping budget is 40 ms for three beams, so each of these should stay well
// under 10 ms at 71,000 samples. Also one synthetic ping of the simulator's scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "sonar/process/s_depth.h"
#include "sonar/process/s_filter.h"
#include "sonar/frontend/s_synthsim.h"
#include "sonar/process/s_tvg.h"

#include "bench_check.h"

namespace {

void s_vInit() {
  static const bool once = [] {
    opt_nolog = TRUE;
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("YSNF"), 25, 2);
    return true;
  }();
  (void)once;
}

// A ping of n samples at 26 us: noise, a ring-down and a bottom echo at two thirds.
struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  explicit Ping(U32 n) : raw(PING_MAX_SAMPLES), tvg(PING_MAX_SAMPLES) {
    s_vInit();
    for (U32 k = 0; k < n; k++) raw[k] = static_cast<U8>(8 + (k * 2654435761u >> 28));
    for (U32 k = 0; k < 16; k++) raw[k] = 250;
    const U32 b = n * 2 / 3;
    for (U32 k = b; k < n && k < b + 200; k++) raw[k] = static_cast<U8>(240 - (k - b));
    d.Beam = BEAM_200KHZ;
    d.u32NumberOfSamples = n;
    d.u32SamplePeriodMicroSeconds = 26;
    d.u32TransmitFrequencyHertz = 200000;
    d.u8Transducer = 15;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    S_TVG_TvgRawSonar(&d, raw.data(), tvg.data(), 5, FALSE, WATER_FRESH, 0);
  }
};

void BM_Memcpy(benchmark::State& state) {
  const U32 n = static_cast<U32>(state.range(0));
  std::vector<U8> a(n, 3), b(n);
  memcpy(b.data(), a.data(), n);
  BENCH_vRequire(BENCH_nBytesDiffer(a.data(), b.data(), n) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_Memcpy)->Arg(2048)->Arg(20000)->Arg(71000);

void BM_FilterSonarData(benchmark::State& state) {
  Ping p(static_cast<U32>(state.range(0)));
  U32 cut = 0;
  // The two-of-two filter passes a sample seen in this ping and the one before: the first ping
  // after the start meets an empty previous one and passes nothing, the second passes the echo.
  vFilterSonarData(&p.d, &cut);
  vFilterSonarData(&p.d, &cut);
  BENCH_vRequire(BENCH_nNonZero(S_FILTER_pu8TemporaryStore(), static_cast<size_t>(state.range(0))) > 0,
                 "the filter passed no sample of the second ping");
  for (auto _ : state) {
    vFilterSonarData(&p.d, &cut);
    benchmark::DoNotOptimize(S_FILTER_pu8ExpAveragedData());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FilterSonarData)->Arg(2048)->Arg(20000)->Arg(71000)->Unit(benchmark::kMicrosecond);

void BM_TvgRawSonar(benchmark::State& state) {
  Ping p(static_cast<U32>(state.range(0)));
  std::fill(p.tvg.begin(), p.tvg.end(), 0);
  S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvg.data(), 5, TRUE, WATER_FRESH, 0);
  BENCH_vRequire(BENCH_nNonZero(p.tvg.data(), p.tvg.size()) > 0, "the TVG wrote no sample");
  for (auto _ : state) {
    S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvg.data(), 5, TRUE, WATER_FRESH, 0);
    benchmark::DoNotOptimize(p.tvg.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TvgRawSonar)->Arg(2048)->Arg(20000)->Arg(71000)->Unit(benchmark::kMicrosecond);

void BM_ThresholdCurve(benchmark::State& state) {
  Ping p(static_cast<U32>(state.range(0)));
  std::vector<U8> thr(PING_MAX_SAMPLES);
  S_DEPTH_vMedianThresholdDepthDep2018b(&p.d, thr.data(), p.tvg.data());
  BENCH_vRequire(BENCH_nNonZero(thr.data(), thr.size()) > 0, "the curve wrote no threshold");
  for (auto _ : state) {
    S_DEPTH_vMedianThresholdDepthDep2018b(&p.d, thr.data(), p.tvg.data());
    benchmark::DoNotOptimize(thr.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ThresholdCurve)->Arg(2048)->Arg(20000)->Arg(71000)->Unit(benchmark::kMicrosecond);

void BM_FindDepth(benchmark::State& state) {
  Ping p(static_cast<U32>(state.range(0)));
  S_DEPTH_vReset();
  U32 t = 1000;
  {
    U32 depth = 0;
    for (int k = 0; k < 50 && depth == 0; k++) {
      p.d.u32TimeStampMilliSeconds = t += 40;
      depth = S_DEPTH_u32FindDepth(&p.d, 833, 0);
    }
    BENCH_vRequire(depth != 0, "no depth was found");
  }
  for (auto _ : state) {
    p.d.u32TimeStampMilliSeconds = t += 40;
    benchmark::DoNotOptimize(S_DEPTH_u32FindDepth(&p.d, 833, 0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindDepth)->Arg(2048)->Arg(20000)->Arg(71000)->Unit(benchmark::kMicrosecond);

void BM_SyntheticPing(benchmark::State& state) {
  s_vInit();
  std::vector<U8> raw(PING_MAX_SAMPLES), tvg(PING_MAX_SAMPLES);
  // A fresh 200 kHz descriptor over the two buffers, as each ping starts.
  const auto synthesise = [&] {
    PING_DESCRIPTOR d{};
    d.Beam = BEAM_200KHZ;
    d.u32SamplePeriodMicroSeconds = 26;
    d.u32TransmitFrequencyHertz = 200000;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    return fSynthesizeReturn(&d);
  };
  synthesise();
  BENCH_vRequire(BENCH_nNonZero(raw.data(), raw.size()) + BENCH_nNonZero(tvg.data(), tvg.size()) > 0, "the ping synthesised no sample");
  for (auto _ : state) benchmark::DoNotOptimize(synthesise());
}
BENCHMARK(BM_SyntheticPing)->Unit(benchmark::kMicrosecond);

}  // namespace
