// The navigation data manager beside the view task's 100 ms frame budget: entering a group of
// 3,150 members (2,600 waypoints of this unit in 217 bodies and 550 of a peer at the root:
// listing, sort placeholder, preview zoom) and one frame of the manager with a full page drawn
// into a 1024 x 600 bitmap (the popup chart replaced by nothing); the option popup queueing a
// question whose statement splits into ten lines (and removing it again).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nav/manager/t_nav_conf.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_draw.h"
#include "bench_check.h"
#include "support/nav_manager_bench.h"
#include "support/test_bitmap.h"

namespace {

U16 s_root = 0xFFFF;

void s_init(void) { s_root = NAV_MANAGER_BENCH_u16FillRoot("bench_nav_manager"); }

void BM_EnterAGroupOf3150Members(benchmark::State& state) {
  s_init();
  T_NAV_GROUP_bEnterGroup(s_root, 0xFFFF);
  if (!BENCH_bDidWork(state, g_NavGroup.u16ListCount == NAV_GROUP_LIST_MAX, "the root did not list 3,150 members")) return;
  for (auto _ : state) {
    T_NAV_GROUP_bEnterGroup(s_root, 0xFFFF);
    benchmark::DoNotOptimize(g_NavGroup.u16ListCount);
  }
  state.counters["members"] = g_NavGroup.u16ListCount;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_EnterAGroupOf3150Members)->Unit(benchmark::kMillisecond);

void BM_ManagerFrameWithAFullPage(benchmark::State& state) {
  s_init();
  T_NAV_GROUP_bEnterGroup(s_root, 0xFFFF);
  std::vector<U32> store(1024 * 600 / 2 + 1);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  WINDOW_SPECIFICATION window = {};
  T_NAV_GROUP_vRender(&bitmap, &window);
  BENCH_vRequire(g_NavGroup.u16ShowItemsCount > 0 && BENCH_nNonZero(store.data(), store.size() * 4) > 0,
                 "the manager drew no row");
  for (auto _ : state) T_NAV_GROUP_vRender(&bitmap, &window);
  state.counters["rows"] = g_NavGroup.u16ShowItemsCount;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_ManagerFrameWithAFullPage)->Unit(benchmark::kMillisecond);

void BM_OptionPopupTenLineQuestion(benchmark::State& state) {
  s_init();
  static std::string text;
  text.clear();
  for (int i = 0; i < 10; i++) text += "The selected waypoint lies inside a route that is being navigated now. ";
  {
    // Once before timing: the question is queued with its statement, and removed again.
    const U32 u32Before = T_NAV_CONF_u32Count();
    T_NAV_CONF_vShowOptions("Title", nullptr, text.c_str(), "No", "Yes", nullptr, nullptr);
    const U32 u32Queued = T_NAV_CONF_u32Count();
    char head[1024] = {};
    const bool bHead = u32Before == 0 && T_NAV_CONF_bHeadStatement(head, sizeof head) && std::string(head).rfind("The selected", 0) == 0;
    T_NAV_CONF_vRemoveAllMatching(text.c_str());
    BENCH_vRequire(u32Queued == u32Before + 1 && bHead && T_NAV_CONF_u32Count() == u32Before,
                   "the question was not queued and removed");
  }
  for (auto _ : state) {
    T_NAV_CONF_vShowOptions("Title", nullptr, text.c_str(), "No", "Yes", nullptr, nullptr);
    T_NAV_CONF_vRemoveAllMatching(text.c_str());
  }
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_OptionPopupTenLineQuestion)->Unit(benchmark::kMicrosecond);

}  // namespace
