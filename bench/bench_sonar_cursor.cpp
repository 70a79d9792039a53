// The sonar cursor beside the 25 ms key scan period ("scan_ms"): 1,000 held-cursor events at
// count 200 over a side-looking pane (clamp, column lookup under RES_TSU, ground offset, nav
// publication), and the key registration check on a view change.
#include <benchmark/benchmark.h>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "engine/nv/nv_math.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/sonar_seams.h"

#include "bench_check.h"

namespace {

// Times the sonar cursor's key handler and the key registration check while stubs stand in for
// their neighbours. s_vStart prepares the services, the stub table, two filled column stores and
// two panes once per process, and both benchmarks work on that shared global state. Each resets
// the cursor, makes a checked call outside the timed loop, so that a handler that does nothing is
// noticed, and then times repeated calls.
constexpr double kScanMs = 25.0;
LAYER_ID s_eView = SONAR_SIDEVIEW;

// Neighbours that do nothing, so that only the cursor's own work is timed.
SONAR_SEAMS s_vQuiet(void) {
  // A seam not assigned below stays empty, so code that starts to call another one needs a stub
  // here first.
  SONAR_SEAMS s = {};
  s.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    return TRUE;
  };
  s.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
  s.U_VIEW_bUnRegisterLayer = [](LAYER_ID) -> BOOLEAN { return TRUE; };
  // Reads s_eView at each call, so a benchmark can change the view after the table has been built.
  s.U_VIEW_eCurrentView = []() { return s_eView; };
  s.U_VIEW_eCurrentSplit = []() { return SPLIT_FULL_WINDOW; };
  s.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
  s.L_MBOX_Send = [](MBOX, void*, PRIORITY, SEMA) -> ERC { return -1; };
  s.T_MESSAGEBOX_vRemoveAllMatching = [](const char*) {};
  s.T_MENU_vRemoveMenus = []() {};
  s.T_NAV_vUpdateCursorDistAndBearing = [](POINT*, POINT*) {};
  s.T_NAV_vUpdateCursorWaypoint = [](U16) {};
  return s;
}
const SONAR_SEAMS s_Quiet = s_vQuiet();

void s_vStart(void) {
  // The benchmark library may enter a benchmark function several times while it settles the
  // iteration count, so the setup must run only once.
  static bool started = false;
  if (started) return;
  started = true;
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  // Must come before the loop below, which writes through the pTSUStore pointers.
  T_N_HISTORY_vLinkColumnStores();
  SONAR_vSetSeams(&s_Quiet);
  for (U32 b : {2u, 3u}) {
    FULL_SCREEN_TSU* s = s_sBeamInfo[b].pTSUStore;
    s->u32NextFreeColumn = 500;
    for (U32 k = 0; k < TSU_COLUMNS; k++) {
      TSU_STORE_COLUMN& c = s->aTsuStore[k];
      // Gives each column its own position, for example 500000 and 5000500 for column 500.
      c.Location = {TRUE, static_cast<S32>(1000 * k), static_cast<S32>(5000000 + k)};
      c.fDepthMetres = 8.0f;
      c.HeadingSource = HEADING_SOURCE_GPS;
      c.fHeadingTrueDegrees = static_cast<float>(k % 360);
    }
  }
  SonarViewInfo.Window[1].Beam = 2;
  SonarViewInfo.Window[2].Beam = 3;
  for (U32 k : {1u, 2u}) {
    SonarViewInfo.Window[k].fUpperDisplayedMetres = 0.0f;
    SonarViewInfo.Window[k].fLowerDisplayedMetres = 40.0f;
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SSWV"), 3, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 2, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void BM_HeldCursorOverSidePane(benchmark::State& state) {
  s_vStart();
  s_eView = SONAR_SIDEVIEW;
  T_N_HISTORY_vResetCursor();
  T_N_HISTORY_vSetCursorWindow({0, 599, 1023, 0});
  T_N_HISTORY_vSetCursorActive();
  // Opposite directions follow each other, so the cursor hovers around its start instead of
  // resting against one edge. 1000 is a multiple of 4, so each direction gets 250 events and each
  // iteration begins with the first.
  static const CURSOR_POSITION dirs[] = {CURSOR_NORTH_EAST, CURSOR_SOUTH_WEST, CURSOR_EAST, CURSOR_WEST};
  {
    const POINT before = T_N_HISTORY_Cursor().Position;
    MSG_KEY_CHANGE m{};
    m.key = HISTORY_KEY_CURSOR;
    m.state = KEY_DOWN;
    m.count = 200;
    m.cursor = CURSOR_NORTH_EAST;
    vHandleKeys(&m);
    const POINT after = T_N_HISTORY_Cursor().Position;
    // One changed coordinate is enough, since the clamp may hold the other at an edge.
    BENCH_vRequire(after.x != before.x || after.y != before.y, "the held cursor key did not move the cursor");
  }
  for (auto _ : state) {
    // With 1000 events per iteration, the reported milliseconds read directly as microseconds per
    // event.
    for (U32 n = 0; n < 1000; n++) {
      MSG_KEY_CHANGE m{};
      m.key = HISTORY_KEY_CURSOR;
      m.state = KEY_DOWN;
      m.count = 200;
      m.cursor = dirs[n & 3];
      vHandleKeys(&m);
    }
  }
  state.counters["scan_ms"] = kScanMs;
  state.counters["events"] = 1000;
}
BENCHMARK(BM_HeldCursorOverSidePane)->Unit(benchmark::kMillisecond);

void BM_KeyRegistrationOnViewChange(benchmark::State& state) {
  s_vStart();
  T_N_HISTORY_vResetCursor();
  T_N_HISTORY_vResetKeys();
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  BENCH_vRequire(T_N_HISTORY_bCursorKeyRegistered(), "the cursor key was not registered");
  // The first timed call passes the chart view, after the sonar view registered above, so each
  // call sees a view change.
  bool flip = false;
  for (auto _ : state) {

    vCheckKeyRegistration(flip ? SONAR_VIEW_PRIORITY : CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    flip = !flip;
  }
  state.counters["scan_ms"] = kScanMs;
}
BENCHMARK(BM_KeyRegistrationOnViewChange)->Unit(benchmark::kMicrosecond);

}  // namespace
