// Benchmarks of the board's navigation maths.
//
// - U_NAV_vConvertMMToPixel of 100,000 points (rotated, at a large scale), beside the frame
//   budget of 100 ms: "pass_ms" is the wall time of one pass and "budget_percent" the part of
//   one frame's budget that it takes.
// - A full walk of a full track ring (21,836 points with gaps).
// - U_POLY_nClip of 10,000 chains of 20 vertices that cross the box.
// - dMagneticVariation at 10,000 positions.
// - The median filters with windows 3, 5, 7 and 9 over a 4,096-sample row, each beside memcpy
//   of the row.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "board/navmath/u_magvar.h"
#include "board/navmath/u_median.h"
#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_track.h"
#include "board/navmath/u_poly.h"

#include "bench_check.h"

namespace {

// Times coordinate conversion, track scanning, polygon clipping, magnetic variation and median
// filtering on inputs made by integer arithmetic, so each run sees the same data. Each benchmark
// builds its input and tries its routine before the loop, and BENCH_vRequire stops a routine that
// did nothing from being timed. Conversion and clipping overwrite their arguments, so they get a
// fresh copy for each call and the time includes that copy. Only the conversion is set against the
// frame budget, through its own clock reading taken just before the loop.
constexpr double kFrameBudgetSeconds = 0.100;
constexpr int kPixelPoints = 100000;
constexpr int kChains = 10000;
constexpr int kChainVertices = 20;
constexpr int kMagvarPositions = 10000;
constexpr U32 kRowSamples = 4096;

// Wall time per iteration beside the frame budget.
void ReportAgainstBudget(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  // The elapsed time covers the whole loop, so the caller must take start after its setup and call
  // this right after the last iteration.
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double rounds = static_cast<double>(state.iterations());
  // Without an iteration there is nothing to divide by, and the counters show 0.
  const double seconds = rounds > 0 ? elapsed.count() / rounds : 0.0;
  state.counters["pass_ms"] = seconds * 1000.0;
  state.counters["frame_budget_ms"] = kFrameBudgetSeconds * 1000.0;
  // For example, a pass of 5 ms gives 0.005 / 0.100 × 100 = 5 percent.
  state.counters["budget_percent"] = seconds / kFrameBudgetSeconds * 100.0;
  state.SetLabel("wall time per pass beside the 100 ms frame budget");
}

void BM_U_NAV_vConvertMMToPixel_100k(benchmark::State& state) {
  std::vector<POINT> metres(kPixelPoints);
  for (int i = 0; i < kPixelPoints; i++) {
    // 64 bits are needed: 99,999 × 104,729 is over ten billion. The remainders then place x in
    // -10,000..9,999 and y in -6,000..5,999.
    const S64 k = i;
    metres[i] = POINT{static_cast<S32>(k * 7919 % 20000 - 10000), static_cast<S32>(k * 104729 % 12000 - 6000)};
  }
  std::vector<POINT> pixels(kPixelPoints);
  GP_ROTCONTEXT rotation{};
  // 512 / 886 is the tangent of about 30 degrees, so the rotation mixes both axes and no term
  // drops out.
  rotation.IntSinAngle = 512;
  rotation.IntCosAngle = 886;
  const POINT centre{512, 300};
  {
    int moved = 0;
    for (int i = 0; i < kPixelPoints; i++) {
      // The conversion works in place, so metres keeps the source and pixels takes the copy.
      pixels[i] = metres[i];
      U_NAV_vConvertMMToPixel(&pixels[i], &rotation, &centre, 3 << 18);
      moved += pixels[i].x != metres[i].x || pixels[i].y != metres[i].y ? 1 : 0;
    }
    BENCH_vRequire(moved > 0, "no point was converted");
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kPixelPoints; i++) {
      pixels[i] = metres[i];
      U_NAV_vConvertMMToPixel(&pixels[i], &rotation, &centre, 3 << 18);
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  ReportAgainstBudget(state, start);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPixelPoints);
}
BENCHMARK(BM_U_NAV_vConvertMMToPixel_100k)->Unit(benchmark::kMillisecond);

void BM_U_NAV_eScanTrack_FullRing(benchmark::State& state) {
  auto track = std::make_unique<TRACK>();
  // The loop runs at least 30,000 times and until the ring is full. With 21,836 places, the last
  // 8,164 points or more arrive when it is already full, so the scan meets a ring that has
  // wrapped.
  for (S32 i = 0; track->sHeader.u16Count < TRACK_MAX_POINTS || i < 30000; i++) {
    // The last argument is true at i = 1999, 3999 and so on, which puts a gap after every 2,000
    // points.
    U_NAV_vAddTrackPoint(track.get(), POINT{i * 37, (i % 500) * 11}, static_cast<U16>(i), i % 2000 == 1999);
  }
  {
    U16 iterator = 0;
    POINT pt{0, 0};
    U16 depth = 0;
    // The count also bounds the check loop, so it ends even if the scan never reports its end.
    U32 points = 0;
    while (U_NAV_eScanTrack(track.get(), &iterator, &pt, &depth) != TRACKPOINT_INVALID && points <= TRACK_MAX_POINTS) points++;
    BENCH_vRequire(points > 0, "the scan gave no point");
  }
  for (auto _ : state) {
    // The scan advances the iterator, so each pass must start again from 0.
    U16 iterator = 0;
    POINT pt{0, 0};
    U16 depth = 0;
    // 64 bits, because x reaches 29,999 × 37 = 1,109,963 and the sum over a full ring outgrows 32
    // bits.
    S64 sum = 0;
    while (U_NAV_eScanTrack(track.get(), &iterator, &pt, &depth) != TRACKPOINT_INVALID) sum += pt.x + depth;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * track->sHeader.u16Count);
}
BENCHMARK(BM_U_NAV_eScanTrack_FullRing)->Unit(benchmark::kMicrosecond);

void BM_U_POLY_nClip_10kChains(benchmark::State& state) {
  std::vector<SINT> chains(static_cast<size_t>(kChains) * kChainVertices * 2);
  for (size_t i = 0; i < chains.size(); i += 2) {
    chains[i] = static_cast<SINT>((i * 2654435761u) % 1400) - 200;      // x: -200..1199 on 0..1023
    chains[i + 1] = static_cast<SINT>((i * 40503u) % 1000) - 200;       // y: -200..799 on 0..599
  }
  // Clipping can add vertices where a chain crosses the box. The buffer holds 20 × 2 × 4 = 160
  // values, or 80 vertices, the same limit as the call's last argument.
  std::vector<SINT> work(static_cast<size_t>(kChainVertices) * 2 * 4);
  {
    S64 total = 0;
    for (int c = 0; c < kChains; c++) {
      std::memcpy(work.data(), &chains[static_cast<size_t>(c) * kChainVertices * 2], kChainVertices * 2 * sizeof(SINT));
      total += U_POLY_nClip(0, 1023, 599, 0, work.data(), kChainVertices, kChainVertices * 4);
    }
    BENCH_vRequire(total > 0, "the clip kept no vertex");
  }
  for (auto _ : state) {
    S64 total = 0;
    for (int c = 0; c < kChains; c++) {
      std::memcpy(work.data(), &chains[static_cast<size_t>(c) * kChainVertices * 2], kChainVertices * 2 * sizeof(SINT));
      total += U_POLY_nClip(0, 1023, 599, 0, work.data(), kChainVertices, kChainVertices * 4);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChains);
}
BENCHMARK(BM_U_POLY_nClip_10kChains)->Unit(benchmark::kMillisecond);

void BM_dMagneticVariation_10k(benchmark::State& state) {
  BENCH_vRequire(dMagneticVariation(0.0, 45.0, -80.0, 1500000000u) != 0.0, "no variation was computed");
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kMagvarPositions; i++) {
      // Latitude runs over -80..80 and longitude over -180..179, while the time moves on by a
      // second per call, so no two calls in a pass share all their inputs.
      sum += dMagneticVariation(0.0, -80.0 + (i % 161), -180.0 + (i * 7) % 360, 1500000000u + static_cast<U32>(i));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMagvarPositions);
}
BENCHMARK(BM_dMagneticVariation_10k)->Unit(benchmark::kMillisecond);

std::vector<U8> SonarLikeRow() {
  std::vector<U8> row(kRowSamples);
  // The shift binds tighter than the mask: the top byte of the wrapped product is cut to 0..63,
  // except at every 64th sample, which keeps all eight bits. Sample 1 is 158 & 63 = 30, while
  // sample 64 stays at 141, a spike for the filter to remove.
  for (U32 i = 0; i < kRowSamples; i++) row[i] = static_cast<U8>((i * 2654435761u) >> 24 & (i % 64 == 0 ? 0xFF : 0x3F));
  return row;
}

void BM_U_MEDIAN_vFilter_Row(benchmark::State& state) {
  const U32 window = static_cast<U32>(state.range(0));
  std::vector<U8> row = SonarLikeRow();
  std::vector<U8> out(kRowSamples);
  U_MEDIAN_vFilter(row.data(), out.data(), kRowSamples, window);
  // The output starts as zeros, so a non-zero sample shows that the filter wrote.
  BENCH_vRequire(BENCH_nNonZero(out.data(), out.size()) > 0, "the filter wrote no sample");
  for (auto _ : state) {
    U_MEDIAN_vFilter(row.data(), out.data(), kRowSamples, window);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRowSamples);
  state.SetLabel("window " + std::to_string(window));
}
BENCHMARK(BM_U_MEDIAN_vFilter_Row)->Arg(3)->Arg(5)->Arg(7)->Arg(9);

// Reference: memcpy of the same row.
void BM_memcpy_Row(benchmark::State& state) {
  std::vector<U8> row = SonarLikeRow();
  std::vector<U8> out(kRowSamples);
  std::memcpy(out.data(), row.data(), kRowSamples);
  // Equality alone would also hold for two buffers of zeros, so the copy must hold non-zero
  // samples as well.
  BENCH_vRequire(BENCH_nBytesDiffer(out.data(), row.data(), kRowSamples) == 0 && BENCH_nNonZero(out.data(), out.size()) > 0,
                 "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(
out.data(), row.data(), kRowSamples);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRowSamples);
}
BENCHMARK(BM_memcpy_Row);

}  // namespace
