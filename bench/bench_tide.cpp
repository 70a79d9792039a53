// Benchmarks of the tide predictor (src/engine/tide), integer method against a plain
// double-precision harmonic sum of the same constituents (std::cos, the same node factors):
// - compute_global_tide_data per call;
// - 100 heights (the tide graph: 25 hours at 15 minutes) of a 37-constituent reference station
//   and of a secondary station on it, beside the graph's redraw budget of one frame (20 ms);
// - a day's five high and low waters of the reference station;
// - Admiralty stations through the public functions, as the chart-information window uses them:
//   a standard and a secondary port (the day's high and low waters, the graph's 100 heights) and a
//   tidal stream (the day's slacks and maxima, the graph's 100 values), beside the window's 10 s
//   and one frame.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/tide/tc.h"
#include "tide_bench_stations.h"

#include "bench_check.h"

namespace {

constexpr double kFrameBudgetUs = 20000.0;
constexpr U32 kStart = 836000000u;  // June 2026

struct Station {
  tide_component c[37];
  HARMONIC_SERIES s{1500, 37, c, -18000, 18000};
  SECONDARY_TIDE sec{&s, 1800, 120, 0x11000, -900, -60, 0xF000, -18000, 18000};
  fixed ratios[TC_MAX_COMPONENTS];
  Station() {
    const int rows[37] = {0, 1, 2, 3, 12, 14, 15, 22, 24, 6, 8, 4, 5, 19, 20, 21, 23, 27, 10, 13,
                          16, 17, 18, 25, 26, 28, 29, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};
    for (int i = 0; i < 37; i++)
      c[i] = {static_cast<fixed>((i * 7919) & 0xFFFF), static_cast<UINT16>(i < 5 ? 900 - 150 * i : 40 - i), static_cast<UINT16>(rows[i])};
  }
};

Station& St() {
  static Station st;
  return st;
}

double DoubleSum(const HARMONIC_SERIES& s, U32 t) {
  GLOBAL_TIDE_DATA g;
  compute_global_tide_data(&g, static_cast<U32>(static_cast<S64>(t) - s.meridian_offset));
  double h = s.mean_level;
  for (S32 i = 0; i < s.count; i++) {
    const tide_component& c = s.components[i];
    const CONSTITUENT_ROW& r = constituent_table[c.index];
    const double turns = std::fmod(std::ldexp(static_cast<double>(t), r.e) / r.P, 1.0) +
                         (g.slot[43 + r.u] + r.V0 - c.phase) / 65536.0;
    h += g.slot[r.node] / 65536.0 * c.amplitude * std::cos(6.283185307179586 * turns);
  }
  return h;
}

void BM_GlobalTideData(benchmark::State& state) {
  GLOBAL_TIDE_DATA g{};
  U32 t = kStart;
  compute_global_tide_data(&g, t);
  GLOBAL_TIDE_DATA empty{};
  BENCH_vRequire(std::memcmp(&g, &empty, sizeof g) != 0, "the node factors were not computed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(compute_global_tide_data(&g, t));
    t += 900;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlobalTideData)->Unit(benchmark::kMicrosecond);

void BM_GraphReference(benchmark::State& state) {
  S32 out[100] = {};
  compute_primary_tide_array(&St().s, kStart, 900, 100, out);
  BENCH_vRequire(out[0] != out[50] || out[10] != out[90], "the graph's heights were not computed");
  for (auto _ : state) {
    compute_primary_tide_array(&St().s, kStart, 900, 100, out);
    benchmark::DoNotOptimize(out[99]);
  }
  state.counters["frame_budget_us"] = kFrameBudgetUs;
}
BENCHMARK(BM_GraphReference)->Unit(benchmark::kMicrosecond);

void BM_GraphReferenceDouble(benchmark::State& state) {
  double out[100];
  BENCH_vRequire(DoubleSum(St().s, kStart) != DoubleSum(St().s, kStart + 4 * 3600), "the sum gave no height");
  for (auto _ : state) {
    // The node factors at every height (the integer method reuses its terms for 30 minutes).
    for (int i = 0; i < 100; i++) out[i] = DoubleSum(St().s, kStart + 900u * static_cast<U32>(i));
    benchmark::DoNotOptimize(out[99]);
  }
  state.counters["frame_budget_us"] = kFrameBudgetUs;
}
BENCHMARK(BM_GraphReferenceDouble)->Unit(benchmark::kMicrosecond);

void BM_GraphSecondary(benchmark::State& state) {
  S32 out[100] = {};
  compute_secondary_tide_array(&St().sec, kStart, 900, 100, out, St().ratios);
  BENCH_vRequire(out[0] != out[50] || out[10] != out[90], "the secondary graph's heights were not computed");
  for (auto _ : state) {
    compute_secondary_tide_array(&St().sec, kStart, 900, 100, out, St().ratios);
    benchmark::DoNotOptimize(out[99]);
  }
  state.counters["frame_budget_us"] = kFrameBudgetUs;
}
BENCHMARK(BM_GraphSecondary)->Unit(benchmark::kMicrosecond);

void BM_DayOfExtremes(benchmark::State& state) {
  {
    TIDE_EVENT e{};
    next_primary_tide(&e, &St().s, kStart, St().ratios);
    BENCH_vRequire(e.time > kStart, "no extreme was found");
  }
  for (auto _ : state) {
    U32 t = kStart;
    for (int i = 0; i < 5; i++) {
      TIDE_EVENT e;
      next_primary_tide(&e, &St().s, t, St().ratios);
      benchmark::DoNotOptimize(compute_primary_tide(&St().s, e.time));
      t = e.time + TC_TIDE_STEP;
    }
  }
}
BENCHMARK(BM_DayOfExtremes)->Unit(benchmark::kMicrosecond);

void BM_DayOfExtremesDouble(benchmark::State& state) {
  // The same five events by stepping the double sum each minute to a change of slope.
  {
    int found = 0;
    double prev = DoubleSum(St().s, kStart), prevSlope = 0;
    for (U32 t = kStart + 60; found < 5 && t < kStart + 3 * 86400; t += 60) {
      const double h = DoubleSum(St().s, t);
      if (prevSlope != 0 && (h - prev > 0) != (prevSlope > 0)) found++;
      prevSlope = h - prev;
      prev = h;
    }
    BENCH_vRequire(found == 5, "the stepping found fewer than five extremes");
  }
  for (auto _ : state) {
    int found = 0;

    double prev = DoubleSum(St().s, kStart), prevSlope = 0;
    for (U32 t = kStart + 60; found < 5 && t < kStart + 3 * 86400; t += 60) {
      const double h = DoubleSum(St().s, t);
      const double slope = h - prev;
      if (prevSlope != 0 && (slope > 0) != (prevSlope > 0)) found++;
      prev = h;
      prevSlope = slope;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_DayOfExtremesDouble)->Unit(benchmark::kMicrosecond);

// ---- Admiralty stations (sites 6 standard port, 7 secondary port, 8 tidal stream) ----

const char* AdmiraltyLabel(SINT code) {
  return code == 6 ? "Admiralty standard port" : code == 7 ? "Admiralty secondary port" : "Admiralty tidal stream";
}

void BM_AdmiraltyDay(benchmark::State& state) {
  BPTABLE& t = tide_bench::Table();
  const SINT code = static_cast<SINT>(state.range(0));
  DAILY_TIDES tides{};
  DAILY_CURRENTS currents{};
  BENCH_vRequire((code == 8 ? tc_DailyCurrentsByPortCode(&t, code, 150626, &currents) : tc_DailyTidesByPortCode(&t, code, 150626, &tides)) ==
                     TC_SUCCESS,
                 "the day was not computed");
  for (auto _ : state) {
    if (code == 8)
      benchmark::DoNotOptimize(tc_DailyCurrentsByPortCode(&t, code, 150626, &currents));
    else
      benchmark::DoNotOptimize(tc_DailyTidesByPortCode(&t, code, 150626, &tides));
  }
  state.SetLabel(AdmiraltyLabel(code));
  tide_bench::Report(state);
}
BENCHMARK(BM_AdmiraltyDay)->Arg(6)->Arg(7)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_AdmiraltyGraph(benchmark::State& state) {
  BPTABLE& t = tide_bench::Table();
  const SINT code = static_cast<SINT>(state.range(0));
  TIDE tides[100];
  CURRENT currents[100];
  BENCH_vRequire((code == 8 ? tc_GetCurrentsByPortCode(&t, code, UT_DATETIME{150626, 0}, 25, 5, currents)
                            : tc_GetTidesByPortCode(&t, code, UT_DATETIME{150626, 0}, 25, 5, tides)) == TC_SUCCESS,
                 "the graph was not computed");
  for (auto _ : state) {
    if (code == 8)
      benchmark::DoNotOptimize(tc_GetCurrentsByPortCode(&t, code, UT_DATETIME{150626, 0}, 25, 5, currents));
    else
      benchmark::DoNotOptimize(tc_GetTidesByPortCode(&t, code, UT_DATETIME{150626, 0}, 25, 5, tides));
  }
  state.SetLabel(AdmiraltyLabel(code));
  tide_bench::Report(state);
}
BENCHMARK(BM_AdmiraltyGraph)->Arg(6)->Arg(7)->Arg(8)->Unit(benchmark::kMicrosecond);

// The window's whole use (the day and the graph), as bench_tide_tables measures the other kinds.
void BM_AdmiraltyWindow(benchmark::State& state) {
  const SINT code = static_cast<SINT>(state.range(0));
  if (code == 8)
    tide_bench::WindowUse(state, tc_DailyCurrentsByPortCode, tc_GetCurrentsByPortCode, AdmiraltyLabel(code));
  else
    tide_bench::WindowUse(state, tc_DailyTidesByPortCode, tc_GetTidesByPortCode, AdmiraltyLabel(code));
}
BENCHMARK(BM_AdmiraltyWindow)->Arg(6)->Arg(7)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
