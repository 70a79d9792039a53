// Benchmarks of the key layer and the power-key menu, beside their budgets:
//
// - one scan and fetch cycle of the key layer (sixteen flags copied, thirteen key checks,
//   events fetched) with a held, repeating cursor key, beside the 25 ms poll period;
// - one frame of the power-key menu drawn into a full-screen bitmap, beside the 100 ms frame
//   budget, with the two longest lists the motor state allows: ten rows with the motor combo
//   (combo, prop, trim, stow, cruise, sonar, backlight, night mode, 360, standby; the combo
//   and five rows shown), and nine rows without it (prop, prop speed, stow, deploy of a paused
//   motor, sonar, backlight, night mode, 360, standby; eight shown and the down arrow). The
//   rows are rebuilt from the items at every frame, and no motor state gives more than ten.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include "board/devices/dd_keyboard.h"
#include "board/devices/h_keyboard.h"
#include "unit/display/t_display.h"
#include "unit/unit_seams.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"

#include "bench_check.h"

namespace {

void s_vServices(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();
}

void BM_KeyScanAndFetch(benchmark::State& state) {
  s_vServices();
  DD_KEYBOARD_vResetFlags();
  H_KEYBOARD_vInit();
  H_KEYBOARD_vSetupKey(HKEY_CURSOR, TRUE, TRUE, CURSOR_8);
  DD_KEYBOARD_vSetFlag(DKEY_CURSOR_UP, TRUE);
  DD_KEYBOARD_vSetFlag(DKEY_CURSOR_RIGHT, TRUE);
  U32 events = 0;
  for (auto _ : state) {
    if (H_KEYBOARD_bProcessKeys()) {
      HKEY_ID key;
      KEY_STATE keyState;
      U32 count;
      CURSOR_POSITION cursor;
      while (H_KEYBOARD_bFetchKeyEvent(&key, &keyState, &count, &cursor)) ++events;
    }
  }
  benchmark::DoNotOptimize(events);
  BENCH_vRequire(state.iterations() == 0 || events > 0, "the held keys gave no key event");
  DD_KEYBOARD_vResetFlags();
  state.counters["budget_ms"] = 25;
}
BENCHMARK(BM_KeyScanAndFetch);


// The 360 transducer's bit in the sonar-source mask, so that the 360 row is offered.
U32 s_u32Element360(U32, U32) { return 8; }

// state.range(0): the motor protocol (3: the combo list of ten rows; 2: nine rows without it).
void BM_PowerMenuFrame(benchmark::State& state) {
  s_vServices();
  static UNIT_SEAMS s_seams{};
  s_seams.S_TRANSDUCER_u32GetElementBit = s_u32Element360;
  UNIT_vSetSeams(&s_seams);
  T_DISPLAY_vReset();
  const bool bCombo = state.range(0) == 3;
  {
    std::lock_guard<std::mutex> lock(T_DISPLAY_menuMutex());
    DISPLAY_MENU_SHARED& s = T_DISPLAY_shared();
    s.bMenuOpen = TRUE;
    s.bPropMenuEnabled = TRUE;
    s.bPropMenuActive = TRUE;
    s.u32VectroVersion = static_cast<U32>(state.range(0));
    s.eMotorType = QZ_MT_OSTRANE;
    s.eMotorState = bCombo ? NG_DEPLOYED : NG_PAUSED;
    s.u32Active = 3;
  }
  H_DATABASE_bUpdateValueBoolean(FCID("YBMT"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YMSS"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("IPRP"), 1, P_NORMAL);
  BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
  memset(pBitmap->pBuffer, 0, G_SCREEN_BYTES);
  T_DISPLAY_vDrawLayer(pBitmap, nullptr);
  BENCH_vRequire(BENCH_nPixelsNot(pBitmap->pBuffer, G_SCREEN_PIXELS, 0) > 0, "the power menu drew no pixel");
  for (auto _ : state) T_DISPLAY_vDrawLayer(pBitmap, nullptr);

  G_BUFFERS_vFreeFullScreenBitmap(pBitmap);
  UNIT_vSetSeams(nullptr);
  std::lock_guard<std::mutex> lock(T_DISPLAY_menuMutex());
  const DISPLAY_MENU_SHARED& s = T_DISPLAY_shared();
  state.counters["rows"] = s.u32Count;
  state.counters["shown"] = s.u32Bottom - s.u32Top + 1;
  state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_PowerMenuFrame)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
