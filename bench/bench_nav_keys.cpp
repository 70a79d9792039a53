// GPS detection beside the navigation task's 1000 ms tick: one T_NAV_vHandleGPSDetected with
// the menu mailbox as a recording double (the registrations it posts are counted, then
// dropped outside the timing). The navigation keys beside the keyboard task's 25 ms poll: one cursor key message (a press
// that moves and a release that searches 2,900 waypoints for the snap), one mark at the boat
// (the add with its flash file and group link), and the cursor waypoint's hot menus for a
// waypoint that five saved routes use.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/task/t_nav_hotmenu.h"
#include "nav/task/t_nav_mark.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_tick_fuzz.h"

#include "bench_check.h"

namespace {

constexpr S32 X0 = -9345639;
constexpr S32 Y0 = 4048494;
constexpr int WAYPOINTS = 2900;

ERC s_quiet(SEMA) { return 0; }
BOOLEAN s_bNoAddress(void) { return FALSE; }

void s_drain(void) {
  T_NAV_vDrainMailbox();
  while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
  while (void* p = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(p);
}

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  NAV_TICK_FUZZ_vSetUp("bench_nav_keys");
  LS_sync_vInit();
  static NAV_SEAMS s_seams = {};
  s_seams.L_SEMA_Signal = s_quiet;
  s_seams.T_ETHERNET_bIsAddressReady = s_bNoAddress;
  NAV_vSetSeams(&s_seams);
  T_NAV_vResetState();
  T_NAV_vInit();
  // The full chart view: the cursor's view, not the bird's eye.
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, 2);
  H_DATABASE_bUpdateValueU32(FCID("TMNU"), M_MENU, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), X0, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), Y0, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICPM"), 1048576, 2);
  // A grid of waypoints 40 m apart around the boat.
  for (int i = 0; i < WAYPOINTS; ++i) {
    WAYPOINT wp = {};
    wp.u8Status = NAV_KIND_SAVED;
    wp.pt = POINT{X0 + 40 * (i % 54 - 27), Y0 + 40 * (i / 54 - 27)};
    std::snprintf(wp.sName, sizeof wp.sName, "W%d", i);
    T_NAV_nAddWaypoint(&wp, FALSE);
  }
  s_drain();
}

// One cursor key message, alternately a press (moves) and a release (the snap search).
void BM_HandleCursorWith2900Waypoints(benchmark::State& state) {
  s_init();
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  {
    // Once before timing: the press moves the cursor off the boat, the release snaps it to the
    // waypoint at the boat.
    S32 lat = Y0, lon = X0;
    U32 u32Wp = NAV_NO_INDEX;
    T_NAV_vHandleCursor(CURSOR_NORTH_EAST, 1, KEY_DOWN);
    const bool bMoved = H_DATABASE_bFetchS32(FCID("ICLT"), &lat, nullptr, nullptr) &&
                        H_DATABASE_bFetchS32(FCID("ICLN"), &lon, nullptr, nullptr) && lat > Y0 && lon > X0;
    T_NAV_vHandleCursor(CURSOR_UP, 1, KEY_UP);
    const bool bSnapped = H_DATABASE_bFetchU32(FCID("ICWP"), &u32Wp, nullptr, nullptr) && u32Wp != NAV_NO_INDEX;
    s_drain();
    BENCH_vRequire(bMoved && bSnapped, bMoved ? "the release found no waypoint near the cursor" : "the press did not move the cursor");
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  }
  U32 n = 0;
  for (auto _ : state) {
    if (n++ % 2 == 0)
      T_NAV_vHandleCursor(CURSOR_NORTH_EAST, 1, KEY_DOWN);
    else
      T_NAV_vHandleCursor(CURSOR_UP, 1, KEY_UP);
    if (n % 64 == 0) {
      state.PauseTiming();
      s_drain();
      state.ResumeTiming();
    }
  }
  s_drain();
  state.counters["poll_budget_ms"] = 25;
}
BENCHMARK(BM_HandleCursorWith2900Waypoints)->Unit(benchmark::kMicrosecond);

// One mark at the boat, deleted again outside the timing.
void BM_MarkAtTheBoat(benchmark::State& state) {
  s_init();
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  S32 dy = 0;
  // The slots in use before the marks: each mark's new waypoint is found by them and deleted
  // again outside the measure, so that the bank never fills.
  std::vector<bool> used(NAV_WAYPOINT_SLOTS);
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) used[i] = T_NAV_TWR_pBank0()[i].u8Status != NAV_KIND_FREE;
  const auto deleteNew = [&used] {
    U32 made = 0;
    for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
      if (used[i] || T_NAV_TWR_pBank0()[i].u8Status == NAV_KIND_FREE) continue;
      T_NAV_bDeleteWaypoint(i, FALSE);
      made++;
    }
    s_drain();
    return made;
  };
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), Y0 + 5000, 2);
  T_NAV_vHandleNamedMarkWithIcon(nullptr, 0, nullptr, nullptr);
  s_drain();
  BENCH_vRequire(deleteNew() > 0, "the mark made no waypoint");
  for (auto _ : state) {
    state.PauseTiming();
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), Y0 + 5000 + (++dy % 100), 2);
    state.ResumeTiming();
    T_NAV_vHandleNamedMarkWithIcon(nullptr, 0, nullptr, nullptr);
    state.PauseTiming();
    s_drain();
    deleteNew();
    state.ResumeTiming();
  }
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), Y0, 2);
  state.counters["poll_budget_ms"] = 25;
}
BENCHMARK(BM_MarkAtTheBoat)->Unit(benchmark::kMicrosecond);

// The slot of the n-th saved waypoint of bank 0 (the low slots hold the groups).
U16 s_u16SavedSlot(U32 n) {
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++)
    if (T_NAV_TWR_pBank0()[i].u8Status == NAV_KIND_SAVED && n-- == 0) return static_cast<U16>(i);
  return NAV_NO_INDEX;
}

// The cursor waypoint's menus for a waypoint in five saved routes.
void BM_UpdateCursorWaypointInFiveRoutes(benchmark::State& state) {
  s_init();
  const U16 u16Cursor = s_u16SavedSlot(0);
  static bool routes = false;
  if (!routes) {
    routes = true;
    for (int r = 0; r < 5; ++r) {
      ROUTE rt = {};
      rt.nCount = 3;
      rt.anWaypoint[0] = u16Cursor;
      rt.anWaypoint[1] = s_u16SavedSlot(static_cast<U32>(r + 1));
      rt.anWaypoint[2] = s_u16SavedSlot(static_cast<U32>(r + 10));
      std::snprintf(rt.sName, sizeof rt.sName, "R%d", r);
      T_NAV_nAddRoute(&rt);
    }
  }
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2);
  {
    // Once before timing: waypoint 0 is saved and its menus are posted.
    WAYPOINT wp = {};
    T_NAV_vCopyWaypoint(u16Cursor, &wp);
    s_drain();
    T_NAV_vUpdateCursorWaypoint(u16Cursor);
    int posted = 0;
    while (void* p = L_MBOX_Receive(M_MENU)) {
      H_MEMORY_vDumpMail(p);
      ++posted;
    }
    s_drain();
    BENCH_vRequire(wp.u8Status == NAV_KIND_SAVED && posted > 5,
                   "the cursor waypoint's menus were not posted (" + std::to_string(posted) + " messages, status " +
                       std::to_string(wp.u8Status) + ")");
  }
  for (auto _ : state) {
    T_NAV_vUpdateCursorWaypoint(u16Cursor);
    state.PauseTiming();
    s_drain();
    state.ResumeTiming();
  }
  state.counters["poll_budget_ms"] = 25;
}
BENCHMARK(BM_UpdateCursorWaypointInFiveRoutes)->Unit(benchmark::kMicrosecond);

// One GPS detection (a repeat: the tabs, keys and timer are already there, every row is sent
// again), the menu registrations it posts counted.
void BM_GpsDetectionRegistrations(benchmark::State& state) {
  s_init();
  double posted = 0;
  {
    T_NAV_vHandleGPSDetected();
    int n = 0;
    while (void* p = L_MBOX_Receive(M_MENU)) {
      H_MEMORY_vDumpMail(p);
      ++n;
    }
    s_drain();
    BENCH_vRequire(n > 0, "the detection registered no menu");
  }
  for (auto _ : state) {

    T_NAV_vHandleGPSDetected();
    state.PauseTiming();
    int n = 0;
    while (void* p = L_MBOX_Receive(M_MENU)) {
      H_MEMORY_vDumpMail(p);
      ++n;
    }
    posted = n;
    s_drain();
    state.ResumeTiming();
  }
  state.counters["menu_messages"] = posted;
  state.counters["tick_budget_ms"] = 1000;
}
BENCHMARK(BM_GpsDetectionRegistrations)->Unit(benchmark::kMicrosecond);

}  // namespace
