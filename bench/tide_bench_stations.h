// The tide and current stations the tide benchmarks predict for, in one ports image over the
// test support's chart memory: a reference and a subordinate tide station (sites 1, 2), a
// reference, a subordinate and a rotary current station (3-5), an Admiralty standard and secondary
// port (6, 7) and a tidal stream on the standard port (8).
#pragma once

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "engine/ports/bp.h"
#include "engine/tide/tc.h"
#include "support/chart_memory.h"
#include "support/ports_desc.h"
#include "support/ports_writer.h"

#include "bench_check.h"

namespace tide_bench {

inline constexpr double kWindowBudgetUs = 10e6;
inline constexpr double kFrameBudgetUs = 20000.0;

inline const char* const kStations =
    "language 1 \"English\"\ntoken 1 \"Tides\"\ntoken 2 \"Currents\"\nmode 1\n"
    "item 1 1 0\nitem 2 2 0\ntable 13 1\ntable 14 2\n"
    "site tide 25.70,-80.20 \"Gauge\" services=1\n"
    "site tide 25.72,-80.22 \"Harbour Steps\" services=1\n"
    "site current 25.71,-80.21 \"Channel\" services=2\n"
    "site current 25.76,-80.26 \"Narrows\" services=2\n"
    "site current 25.78,-80.28 \"Spinner\" services=2\n"
    "site tide 25.80,-80.30 \"Quay\" services=1\n"
    "site tide 25.81,-80.30 \"Quay Steps\" services=1\n"
    "site current 25.82,-80.30 \"Bar\" services=2\n"
    "tide 1 units=m meridian=-300 datum=0.5 levels=1,0.5,0.2,0 "
    "const=0:0.8:30,1:0.2:60,2:0.15:90,3:0.12:120,12:0.1:150,14:0.05:10,15:0.04:20,22:0.03:30,24:0.02:40\n"
    "tide 2 ref=1 meridian=-300 hw=30,1.1,0.1 lw=45,0.9,-0.05\n"
    "current 3 units=kn meridian=-300 flood=90 ebb=270 datum=0 const=0:1.5:60,1:0.3:80,12:0.25:100,2:0.1:10\n"
    "current 4 ref=3 meridian=-300 offsets=10,20,30,40 ratios=0.5,0.6 dirs=100,280\n"
    "current 5 units=kn meridian=-300 flood=0 ebb=180 datum=0 form=rotary8 const=0:1.0:0,1:0.2:30 "
    "const2=0:0.5:90,1:0.1:120\n"
    "batide 6 units=m meridian=-300 levels=0.95,0.75,0.30,0.10 mean=0.52 m2=125,0.36 s2=150,0.07 k1=195,0.10 "
    "o1=185,0.09 f4=20,0.05\n"
    "batide 7 ref=6 times=0,30,600,45,300,-20,900,-10 heights=0.5,0.3,0.1,0.0\n"
    "bastream 8 ref=6 meridian=-300 hours=-6:225:0.9:0.4,-5:225:1.3:0.6,-4:230:1.1:0.5,-3:235:0.6:0.3,"
    "-2:40:0.3:0.1,-1:45:0.9:0.4,0:45:1.4:0.7,1:45:1.6:0.8,2:50:1.2:0.6,3:55:0.6:0.3,4:220:0.3:0.1,"
    "5:225:0.7:0.3,6:225:1.0:0.5\n";

inline BPTABLE& Table() {
  static BPTABLE table;
  static const bool opened = [] {
    TEST_CHART_vInstall();
    std::istringstream desc(kStations);
    TEST_PortsImage img;
    int line = 0;
    std::string reason;
    if (!TEST_PortsParse(desc, &img, &line, &reason)) return false;
    U32 at = 0;
    TEST_CHART_vSetChart(0, TEST_PortsChart(TEST_PortsBuild(img), &at));
    bp_ResetBPTable(&table);
    table.sAddressBlock = BP_ADDRESSBLOCK{0xFFFFFFFFu, 0xFFFFFFFFu};
    bp_SetBluePagesStatus(&table, 2, at);
    return bp_ReadBPTableAddr(&table, 0) == BP_SUCCESS;
  }();
  (void)opened;
  return table;
}

// The chart-information window's budgets beside each figure.
inline void Report(benchmark::State& state) {
  state.counters["window_budget_us"] = kWindowBudgetUs;
  state.counters["frame_budget_us"] = kFrameBudgetUs;
}

// The window's use of a station: its day and its graph's series.
template <typename DAILY, typename VALUE>
inline void WindowUse(benchmark::State& state, ERRORCODE (*day)(BPTABLE*, SINT, UT_DATE, DAILY*),
               ERRORCODE (*series)(BPTABLE*, SINT, UT_DATETIME, SINT, U32, VALUE*), const char* label) {
  BPTABLE& t = Table();
  const SINT code = static_cast<SINT>(state.range(0));
  DAILY d{};
  VALUE values[100];
  BENCH_vRequire(day(&t, code, 150626, &d) == TC_SUCCESS && series(&t, code, UT_DATETIME{150626, 0}, 25, 5, values) == TC_SUCCESS,
                 "the station's day or series was not computed");
  for (auto _ : state) {

    benchmark::DoNotOptimize(day(&t, code, 150626, &d));
    benchmark::DoNotOptimize(series(&t, code, UT_DATETIME{150626, 0}, 25, 5, values));
  }
  state.SetLabel(label);
  Report(state);
}

}  // namespace tide_bench
