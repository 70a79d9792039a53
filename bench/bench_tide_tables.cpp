// Benchmarks of the public tide and current functions as the chart-information window uses them
// per station: the day's table (tc_DailyTidesByPortCode / tc_DailyCurrentsByPortCode) and the
// graph's 100-value series (25 hours at step 5), for a reference tide station, a subordinate
// tide station, a reference and a subordinate current station and a rotary current station (the
// Admiralty stations' figures are in bench_tide).
// Beside the window's "Retrieving Data" budget (10 s for the whole
// window) and one frame (20 ms). They report; they never fail.
#include <benchmark/benchmark.h>

#include "tide_bench_stations.h"

#include "bench_check.h"

namespace {

using tide_bench::Report;
using tide_bench::Table;
using tide_bench::WindowUse;

void BM_TideStationWindow(benchmark::State& state) {
  const SINT code = static_cast<SINT>(state.range(0));
  WindowUse(state, tc_DailyTidesByPortCode, tc_GetTidesByPortCode,
            code == 1 ? "reference tide station" : "subordinate tide station");
}
BENCHMARK(BM_TideStationWindow)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The graph's series alone, beside one frame.
void BM_TideGraphSeries(benchmark::State& state) {
  BPTABLE& t = Table();
  const SINT code = static_cast<SINT>(state.range(0));
  TIDE series[100];
  BENCH_vRequire(tc_GetTidesByPortCode(&t, code, UT_DATETIME{150626, 0}, 25, 5, series) == TC_SUCCESS, "the series was not computed");
  for (auto _ : state)

    benchmark::DoNotOptimize(tc_GetTidesByPortCode(&t, code, UT_DATETIME{150626, 0}, 25, 5, series));
  Report(state);
}
BENCHMARK(BM_TideGraphSeries)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CurrentStationWindow(benchmark::State& state) {
  static const char* const labels[3] = {"reference current station", "subordinate current station",
                                        "rotary current station"};
  WindowUse(state, tc_DailyCurrentsByPortCode, tc_GetCurrentsByPortCode, labels[(state.range(0) - 3) % 3]);
}
BENCHMARK(BM_CurrentStationWindow)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
