// The store the data manager's benchmarks work on.
#include "support/nav_manager_bench.h"

#include <cstdio>
#include <cstring>

#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_group.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_tick_fuzz.h"

namespace {

// Prepares one store that the benchmarks of a process share. NAV_MANAGER_BENCH_u16Start installs
// stubs that do nothing and finds or builds the root group; NAV_MANAGER_BENCH_u16FillRoot calls
// it, then fills that group with local waypoints and adds network ones. The root index and two
// flags are kept here, so repeated calls return the same root without doing the work again. 0xFFFF
// means there is no root.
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
bool s_bStarted = false, s_bFilled = false;

}  // namespace

U16 NAV_MANAGER_BENCH_u16Start(const char* pcName) {
  if (s_bStarted) return s_root;
  // Set before the work, so a failed start is not tried again: later calls return 0xFFFF.
  s_bStarted = true;
  NAV_TICK_FUZZ_vSetUp(pcName);
  G_TRUETYPE_bInit();
  // Static, because the table's address is handed on and must stay valid after this function
  // returns.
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
  if (T_NAV_pGetGroupSlot(s_root) == nullptr) {
    std::fprintf(stderr, "%s: no root group\n", pcName);
    s_root = 0xFFFF;
  }
  return s_root;
}

bool NAV_MANAGER_BENCH_bFilled(void) { return s_bFilled; }

U16 NAV_MANAGER_BENCH_u16FillRoot(const char* pcName) {
  if (s_bFilled) return s_root;
  if (NAV_MANAGER_BENCH_u16Start(pcName) == 0xFFFF) return 0xFFFF;
  s_bFilled = true;
  // Slots written in memory: waypoints 10.., bodies from FIRST_BODY chained, the root's chain
  // pointed at them.
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  // Waypoints take the slots from 10 up, so their number must keep them below FIRST_BODY.
  for (U32 i = 0; i < NAV_MANAGER_BENCH_LOCAL; i++) {
    WAYPOINT& w = bank[10 + i];
    std::memset(&w, 0, sizeof w);
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 1000 + i;
    // A grid 50 points wide with a step of 40: waypoint 123 lies 920 along x and 80 along y from
    // the first.
    w.pt = POINT{-9345639 + 40 * static_cast<S32>(i % 50), 4048494 + 40 * static_cast<S32>(i / 50)};
    std::snprintf(w.sName, sizeof w.sName, "W%u", i);
  }
  // Rounded up to whole bodies of 12 items: 25 waypoints need 3.
  const U32 bodies = (NAV_MANAGER_BENCH_LOCAL + 11) / 12;
  for (U32 b = 0; b < bodies; b++) {
    GROUP_SLOT slot = {};
    slot.body.u8Status = NAV_KIND_GROUP_BODY;
    // A body's index is 0xC000 plus its bank slot, so the first is 0xCA8C and links to 0xCA8D if
    // there is a second. The last one ends the chain with 0xFFFF.
    slot.body.u16NextIndex = b + 1 < bodies ? static_cast<U16>(0xC000 + FIRST_BODY + b + 1) : 0xFFFF;
    for (U32 k = 0; k < 12; k++) {
      const U32 i = 12 * b + k;
      // Body 1, item 3 is waypoint 15, in slot 25. Places past the last waypoint hold 0xFFFF.
      slot.body.u16Item[k] = i < NAV_MANAGER_BENCH_LOCAL ? static_cast<U16>(10 + i) : 0xFFFF;
    }
    std::memcpy(&bank[FIRST_BODY + b], &slot, sizeof slot);
  }
  T_NAV_pGetGroupSlot(s_root)->header.u16FirstBodyIndex = static_cast<U16>(0xC000 + FIRST_BODY);
  for (U32 i = 0; i < NAV_MANAGER_BENCH_PEERS; i++) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 5;
    w.pt = POINT{-9345000, 4048000 + static_cast<S32>(i)};
    std::snprintf(w.sName, sizeof w.sName, "P%u", i);
    T_NAV_TWR_nAddNetworkWaypoint(i, &w, 1);
  }
  // Runs last, so the manager is set up on the filled store.
  T_NAV_GROUP_vSetup();
  return s_root;
}
