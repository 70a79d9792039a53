// The multi-selection and the route information window beside the view task's 100 ms frame
// budget: one toggle against a selection of 3,150 entries (the scan of every entry for a
// container and the add, then the same toggle taking it out again), and one frame's rows of the
// route information window of 50 points (every leg computed again, as with a valid position);
// and the whole tree's share and lock of 1,000 waypoints in 100 groups beside the same number of
// waypoint saves alone (the tree fills a third of the bank: every group's copy is made while the
// originals stay until the collection at the end, so the bank must hold the tree twice).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_info.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_select.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_tick_fuzz.h"
#include "bench_check.h"

#include "bench_check.h"

namespace {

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
U16 s_group = 0xFFFF;
U16 s_route = 0xFFFF;

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  NAV_TICK_FUZZ_vSetUp("bench_nav_multiselect");
  U_CONVERT_vInitialiseConversionUtility();
  G_TRUETYPE_bInit();
  static NAV_SEAMS seams = {};
  seams.L_SEMA_Signal = s_quiet;
  seams.T_CHART_vDrawChartInPopupWindow = s_noChart;
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.T_MENU_vUpdateActivateMenu = s_menu;
  seams.T_CHART_vEnableChartInPopupWindow = s_popup;
  NAV_vSetSeams(&seams);
  T_NAV_GROUP_vResetState();
  s_root = T_NAV_GROUP_DATA_nGetRootGroup();
  if (T_NAV_pGetGroupSlot(s_root) == nullptr) {
    T_NAV_GROUP_DATA_bBuildRootGroup();
    s_root = T_NAV_GROUP_DATA_nGetRootGroup();
  }
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.u16ParentIndex = s_root;
  h.u16FirstBodyIndex = 0xFFFF;
  std::strcpy(h.sName, "G");
  s_group = T_NAV_GROUP_DATA_nNewGroup(&h);
  T_NAV_GROUP_DATA_bAddLink(s_root, s_group);
  ROUTE r = {};
  for (U32 i = 0; i < NAV_MAX_ROUTE_POINTS; i++) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.pt = POINT{-8922608 + 500 * static_cast<S32>(i % 7), 2943492 + 800 * static_cast<S32>(i)};
    std::snprintf(w.sName, sizeof w.sName, "R%u", i);
    r.anWaypoint[i] = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    T_NAV_GROUP_DATA_bAddLink(s_group, r.anWaypoint[i]);
  }
  r.nCount = NAV_MAX_ROUTE_POINTS;
  std::strcpy(r.sName, "FIFTY");
  s_route = static_cast<U16>(0x8800 | T_NAV_nAddRoute(&r));
  T_NAV_GROUP_DATA_bAddLink(s_root, s_route);
  // A valid position: the legs are computed again on every frame.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2943000, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -8922000, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ILTD"), 25.7f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ILND"), -80.15f, 2);
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_NAUT_MILES_FT, 2);
  T_NAV_GROUP_vSetup();
}

void BM_ToggleAgainstAFullSelection(benchmark::State& state) {
  s_init();
  T_NAV_GROUP_vSelectMultipleAndHide(0);
  // 3,149 entries of other groups (the scan reads each one up its parents), then the toggle.
  for (U32 i = 0; i + 1 < NAV_GROUP_LIST_MAX; i++) {
    g_NavGroup.u16SelectedIDs[i] = static_cast<U16>(0x8000 | (i % 50));
    g_NavGroup.u16SelectedIDParents[i] = s_root;
    g_NavGroup.u16SelectedIDGrandparents[i] = 0xFFFF;
  }
  g_NavGroup.u16SelectedCount = NAV_GROUP_LIST_MAX - 1;
  T_NAV_GROUP_bEnterGroup(s_group, 0xFFFF);
  g_NavGroup.u16HighlightIndex = 0;
  T_NAV_GROUP_vSelectItem(0);
  BENCH_vRequire(g_NavGroup.u16SelectedCount == NAV_GROUP_LIST_MAX, "the toggle did not add the item");
  T_NAV_GROUP_vSelectItem(0);
  BENCH_vRequire(g_NavGroup.u16SelectedCount == NAV_GROUP_LIST_MAX - 1, "the second toggle did not take the item out");
  for (auto _ : state) {
    T_NAV_GROUP_vSelectItem(0);  // in
    T_NAV_GROUP_vSelectItem(0);  // out
  }
  state.counters["entries"] = NAV_GROUP_LIST_MAX;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_ToggleAgainstAFullSelection)->Unit(benchmark::kMillisecond);

void BM_RouteInformationFrameOfFiftyPoints(benchmark::State& state) {
  s_init();
  T_NAV_GROUP_vSwitchToBrowseMode();
  T_NAV_GROUP_bEnterGroup(s_root, s_route);
  T_NAV_GROUP_vRouteInfo(0);
  NAV_GROUP_INFO_LINE rows[NAV_INFO_ROWS];
  BENCH_vRequire(T_NAV_GROUP_u32RouteInfoRows(rows, NAV_INFO_ROWS) == NAV_INFO_ROWS && rows[0].sValue2[0] != 0,
                 "the window shows no rows or no current-position numbers");
  for (auto _ : state) benchmark::DoNotOptimize(T_NAV_GROUP_u32RouteInfoRows(rows, NAV_INFO_ROWS));
  state.counters["points"] = NAV_MAX_ROUTE_POINTS;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_RouteInformationFrameOfFiftyPoints)->Unit(benchmark::kMillisecond);

// ---- The whole tree's share and lock

constexpr U32 TREE_GROUPS = 100, TREE_PER_GROUP = 10;

void s_noPause(void) {}

// Waypoints of the bank not shared.
U32 s_u32NotShared(void) {
  U32 n = 0;
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++)
    if (bank[i].u8Status == NAV_KIND_SAVED && bank[i].bWpNotShared) n++;
  return n;
}

void s_initTree(void) {
  static bool done = false;
  if (done) return;
  done = true;
  s_init();
  T_NAV_GROUP_vSetSharePause(s_noPause);
  for (U32 g = 0; g < TREE_GROUPS; g++) {
    GROUP_HEADER h = {};
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.bWpNotShared = 1;
    h.u16ParentIndex = s_root;
    h.u16FirstBodyIndex = 0xFFFF;
    std::snprintf(h.sName, sizeof h.sName, "T%u", g);
    const U16 group = T_NAV_GROUP_DATA_nNewGroup(&h);
    T_NAV_GROUP_DATA_bAddLink(s_root, group);
    for (U32 k = 0; k < TREE_PER_GROUP; k++) {
      WAYPOINT w = {};
      w.u8Status = NAV_KIND_SAVED;
      w.bWpNotShared = 1;
      w.pt = POINT{-8922608 + 37 * static_cast<S32>(k), 2943492 + 41 * static_cast<S32>(g)};
      std::snprintf(w.sName, sizeof w.sName, "T%uW%u", g, k);
      T_NAV_GROUP_DATA_bAddLink(group, T_NAV_u16WaypointAdd(&w, TRUE, FALSE));
    }
  }
}

void BM_WholeTreeShareAndLockOf1000Waypoints(benchmark::State& state) {
  s_initTree();
  const U32 before = s_u32NotShared();
  T_NAV_GROUP_vSelectAllAndShare(0);
  const U32 afterShare = s_u32NotShared();
  T_NAV_GROUP_vSelectAllAndLock(0);
  BENCH_vRequire(before >= TREE_GROUPS * TREE_PER_GROUP && afterShare == 0 && s_u32NotShared() >= before,
                 "the whole tree's share and lock converted " + std::to_string(before) + " waypoints to " +
                     std::to_string(afterShare) + " not shared");
  for (auto _ : state) {
    T_NAV_GROUP_vSelectAllAndShare(0);
    T_NAV_GROUP_vSelectAllAndLock(0);
  }
  state.counters["waypoints"] = TREE_GROUPS * TREE_PER_GROUP;
  state.counters["conversions_per_iteration"] = 2 * TREE_GROUPS * TREE_PER_GROUP;
}
BENCHMARK(BM_WholeTreeShareAndLockOf1000Waypoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same number of saves alone: each waypoint of the tree written back with its flag changed.
void BM_SavesAloneOf1000Waypoints(benchmark::State& state) {
  s_initTree();
  std::vector<U32> slots;
  const WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS && slots.size() < TREE_GROUPS * TREE_PER_GROUP; i++)
    if (bank[i].u8Status == NAV_KIND_SAVED && bank[i].sName[0] == 'T') slots.push_back(i);
  BENCH_vRequire(slots.size() == TREE_GROUPS * TREE_PER_GROUP, "the tree's waypoints found");
  auto saveAll = [&](U8 flag) {
    for (U32 slot : slots) {
      WAYPOINT w = bank[slot];
      w.bWpNotShared = flag;
      T_NAV_vSaveWaypoint(slot, &w, FALSE, FALSE);
    }
  };
  saveAll(0);
  BENCH_vRequire(bank[slots[0]].bWpNotShared == 0 && bank[slots.back()].bWpNotShared == 0, "the saves changed the flag");
  for (auto _ : state) {
    saveAll(1);
    saveAll(0);
  }
  state.counters["saves_per_iteration"] = 2.0 * static_cast<double>(slots.size());
}
BENCHMARK(BM_SavesAloneOf1000Waypoints)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
