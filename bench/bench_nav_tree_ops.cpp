// The data manager's work on the group tree beside the view task's 100 ms frame budget: each
// sort order over the root's 3,150 members (2,600 waypoints of this unit in 217 bodies and 550 of
// a peer; distance keys computed once per entry), a name search and a distance search over the
// tree, and the reference: a plain qsort of 3,150 CMP_DATA entries with precomputed keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/tree/t_nav_group_search.h"
#include "nav/manager/tree/t_nav_group_sort.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_tick_fuzz.h"

namespace {

constexpr U32 LOCAL = 2600;
constexpr U32 PEERS = 550;
constexpr U32 FIRST_BODY = 2700;

ERC s_quiet(SEMA) { return 0; }
void s_noChart(BITMAP*, WINDOW_SPECIFICATION*, POINT*, U16*) {}
BOOLEAN s_keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN s_unkeys(MBOX, U32) { return TRUE; }
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID) { return TRUE; }
void s_menu(ACTIVE_MENU) {}
void s_popup(BOOLEAN) {}

U16 s_root = 0xFFFF;

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  NAV_TICK_FUZZ_vSetUp("bench_nav_tree_ops");
  G_TRUETYPE_bInit();
  T_NAV_GROUP_SEAMS seams = {};
  seams.L_SEMA_Signal = s_quiet;
  seams.T_CHART_vDrawChartInPopupWindow = s_noChart;
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.T_MENU_vUpdateActivateMenu = s_menu;
  seams.T_CHART_vEnableChartInPopupWindow = s_popup;
  T_NAV_GROUP_vSetSeams(&seams);
  T_NAV_GROUP_vResetState();
  s_root = T_NAV_GROUP_DATA_nGetRootGroup();
  if (T_NAV_pGetGroupSlot(s_root) == nullptr) {
    T_NAV_GROUP_DATA_bBuildRootGroup();
    s_root = T_NAV_GROUP_DATA_nGetRootGroup();
  }
  // Slots written in memory: waypoints 10.., bodies from FIRST_BODY chained, the root's chain
  // pointed at them.
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 i = 0; i < LOCAL; i++) {
    WAYPOINT& w = bank[10 + i];
    std::memset(&w, 0, sizeof w);
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 1000 + i;
    w.pt = POINT{-9345639 + 40 * static_cast<S32>(i % 50), 4048494 + 40 * static_cast<S32>(i / 50)};
    std::snprintf(w.sName, sizeof w.sName, "W%u", i);
  }
  const U32 bodies = (LOCAL + 11) / 12;
  for (U32 b = 0; b < bodies; b++) {
    GROUP_SLOT slot = {};
    slot.body.u8Status = NAV_KIND_GROUP_BODY;
    slot.body.u16NextIndex = b + 1 < bodies ? static_cast<U16>(0xC000 + FIRST_BODY + b + 1) : 0xFFFF;
    for (U32 k = 0; k < 12; k++) {
      const U32 i = 12 * b + k;
      slot.body.u16Item[k] = i < LOCAL ? static_cast<U16>(10 + i) : 0xFFFF;
    }
    std::memcpy(&bank[FIRST_BODY + b], &slot, sizeof slot);
  }
  GROUP_SLOT* root = T_NAV_pGetGroupSlot(s_root);
  if (root == nullptr) {
    std::fprintf(stderr, "bench_nav_tree_ops: no root group\n");
    return;
  }
  root->header.u16FirstBodyIndex = static_cast<U16>(0xC000 + FIRST_BODY);
  for (U32 i = 0; i < PEERS; i++) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 5;
    w.pt = POINT{-9345000, 4048000 + static_cast<S32>(i)};
    std::snprintf(w.sName, sizeof w.sName, "P%u", i);
    T_NAV_TWR_nAddNetworkWaypoint(i, &w, 1);
  }
  T_NAV_GROUP_vSetup();
}

void BM_SortTheRoot(benchmark::State& state) {
  s_init();
  const SORTBY_ORDER order = static_cast<SORTBY_ORDER>(state.range(0));
  U32 members = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_NavGroup.SortByOrder = SORTBY_ATOZ;
    T_NAV_GROUP_bEnterGroup(s_root, 0xFFFF);  // the listing, in the A to Z order
    members = g_NavGroup.u16ListCount;
    state.ResumeTiming();
    T_NAV_GROUP_vSortByOrder(order);
  }
  state.counters["members"] = members;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_SortTheRoot)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_QsortOfPrecomputedKeys(benchmark::State& state) {
  std::vector<CMP_DATA> keys(NAV_GROUP_LIST_MAX), work;
  for (U32 i = 0; i < NAV_GROUP_LIST_MAX; i++) {
    keys[i] = CMP_DATA{};
    keys[i].puff.fBuff = static_cast<float>((i * 7919u) % 3163u);
    keys[i].u16ListIDs = static_cast<U16>(i);
  }
  for (auto _ : state) {
    work = keys;
    std::qsort(work.data(), work.size(), sizeof(CMP_DATA), T_NAV_GROUP_iCmpDistance);
    benchmark::DoNotOptimize(work.data());
  }
  state.counters["entries"] = NAV_GROUP_LIST_MAX;
}
BENCHMARK(BM_QsortOfPrecomputedKeys)->Unit(benchmark::kMillisecond);

void BM_SearchTheTree(benchmark::State& state) {
  s_init();
  SEARCHBYMODE c = {};
  const SEARCHBY_MENU_MODE mode = state.range(0) == 0 ? SEARCHBY_NAME : SEARCHBY_DISTANCE;
  std::strcpy(c.sName, "w12");  // every name holding "W12", without regard to case
  c.fDistanceMin = 0.5;
  for (auto _ : state) {
    T_NAV_GROUP_vRunSearch(&c, mode);
    benchmark::DoNotOptimize(g_NavGroup.u16ListCount);
  }
  state.counters["results"] = g_NavGroup.u16ListCount;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_SearchTheTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
