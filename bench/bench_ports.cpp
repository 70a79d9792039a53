// Benchmarks of the ports-and-services reader over images in memory (tests/support/ports_writer,
// served through the read seam):
// - bp_GetClosestPortCodes for the 5 nearest sites over 1,000 and 10,000 sites: queries/s, with
//   the time of one query beside the chart-information window's budget ("Retrieving Data",
//   10 s for the whole window);
// - bp_GetPortCodesByName for a prefix in a name index of 10,000 names;
// - bp_GetPortBPServices of a port with 100 services.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/engine_types.h"
#include "engine/nv/nv_math.h"
#include "engine/ports/bp.h"
#include "support/chart_memory.h"
#include "support/ports_writer.h"

#include "bench_check.h"

namespace {

constexpr double kWindowBudgetMs = 10000.0;

// n sites on a grid around 25.7 N 80.2 W, every site offering the first services items.
BPTABLE* Open(int sites, int services) {
  static BPTABLE t;
  TEST_PortsImage img;
  TEST_PortsLanguage l{1, "English", {}};
  for (int k = 1; k <= 100; k++) l.tokens.push_back("Service " + std::to_string(k));
  img.languages.push_back(l);
  img.modes.push_back({1, {}});
  for (int g = 1; g <= 10; g++) img.groups.push_back({0, static_cast<U16>(g), static_cast<U16>(g == 1 ? 0 : g - 1)});
  for (int i = 1; i <= 100; i++) img.items.push_back({0, static_cast<U16>(i), static_cast<U16>(1 + i % 10)});
  for (int s = 0; s < sites; s++) {
    TEST_PortsSite site;
    POSITION p{25.0 + 0.01 * (s % 100), -80.0 - 0.01 * (s / 100)};
    POINT m{};
    nv_DegrToMeter(&p, &m);
    site.x = m.x;
    site.y = m.y;
    site.name = "Site " + std::to_string(s * 7919 % 100000);
    for (int i = 1; i <= services && s == 0; i++) site.services.push_back({static_cast<U16>(i), 0});
    img.sites.push_back(site);
  }
  U32 at = 0;
  TEST_CHART_vInstall();
  TEST_CHART_vSetChart(0, TEST_PortsChart(TEST_PortsBuild(img), &at));
  bp_ResetBPTable(&t);
  t.sAddressBlock = BP_ADDRESSBLOCK{0xFFFFFFFFu, 0xFFFFFFFFu};
  bp_SetBluePagesStatus(&t, 2, at);
  bp_ReadBPTableAddr(&t, 0);
  bp_SetLanguage(&t, 1);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  return &t;
}

void BM_ClosestFive(benchmark::State& state) {
  BPTABLE* t = Open(static_cast<int>(state.range(0)), 0);
  POSITION p{25.5, -80.3};
  POINT m{};
  nv_DegrToMeter(&p, &m);
  SINT list[1 + 5] = {};
  BENCH_vRequire(!ENG_bIsError(bp_GetClosestPortCodes(t, m.x, m.y, list, 5)) && list[0] > 0, "no close site found");
  for (auto _ : state) benchmark::DoNotOptimize(bp_GetClosestPortCodes(t, m.x, m.y, list, 5));
  state.SetItemsProcessed(state.iterations());
  state.counters["window_budget_ms"] = kWindowBudgetMs;
}
BENCHMARK(BM_ClosestFive)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NameSearch(benchmark::State& state) {
  BPTABLE* t = Open(10000, 0);
  SINT list[1 + 20];
  UINT32 range[2];
  list[0] = 0;
  BENCH_vRequire(!ENG_bIsError(bp_GetPortCodesByName(t, "site 77", 0, range, 1, list, 20)) && list[0] > 0, "the name was not found");
  for (auto _ : state) benchmark::DoNotOptimize(bp_GetPortCodesByName(t, "site 77", 0, range, 1, list, 20));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMicrosecond);

void BM_ServiceTree(benchmark::State& state) {
  BPTABLE* t = Open(10, 100);
  static PORTSERV nodes[200];
  BENCH_vRequire(!ENG_bIsError(bp_GetPortBPServices(t, 1, nodes, 200)), "the service tree was not read");
  for (auto _ : state)
 benchmark::DoNotOptimize(bp_GetPortBPServices(t, 1, nodes, 200));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServiceTree)->Unit(benchmark::kMicrosecond);

}  // namespace
