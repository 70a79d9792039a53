// The multi-selection and the route information window beside the view task's 100 ms frame
// budget: one toggle against a selection of 3,150 entries (the scan of every entry for a
// container and the add, then the same toggle taking it out again), and one frame's rows of the
// route information window of 50 points (every leg computed again, as with a valid position).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_info.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_select.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_tick_fuzz.h"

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
void s_none(void) {}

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
  T_NAV_GROUP_SEAMS seams = {};
  seams.L_SEMA_Signal = s_quiet;
  seams.T_CHART_vDrawChartInPopupWindow = s_noChart;
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.T_MENU_vUpdateActivateMenu = s_menu;
  seams.T_CHART_vEnableChartInPopupWindow = s_popup;
  seams.T_NAV_vActivateUpdateHideStatus = s_none;
  T_NAV_GROUP_vSetSeams(&seams);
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

}  // namespace
