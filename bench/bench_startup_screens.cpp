// The start-up task's five screens drawn into a 1024 x 600 frame, each beside the view task's
// frame budget of 100 ms ("budget_ms"): the splash with its picture, model name, message and
// four owner's lines; the start-up menu; the disclaimer; the burn-in box; the self-test view.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_states.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"

#include "bench_check.h"

namespace {

// Times any start-up screen through one shared routine, s_vDraw, which takes the screen's draw
// function as a parameter. It prepares the services and the data the screens show once per
// process, draws once untimed to prove that pixels appear, then repeats the same draw into the
// same frame. Screen state that only one benchmark needs is set by that benchmark before it calls
// s_vDraw.
constexpr double kFrameBudgetMs = 100.0;

// A full-screen frame over its own pixels.
struct Frame {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2, 0);
  BITMAP bmp{};
  Frame() {
    // The bitmap points into this object's own vector, so a copied Frame would still draw into the
    // original's pixels.
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = 1024;
    bmp.pixels_high = bmp.pixels_high_full_screen = 600;
    // Clip edges are inclusive: the last column of 1024 is 1023 and the last row of 600 is 599.
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = 1023;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = 599;
    bmp.__u32PixelWidthOfBuffer = 1024;
    bmp.__u32PixelHeightOfBuffer = 600;
  }
};

void s_vStart(void) {
  static bool bStarted = false;
  if (bStarted) return;
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SAGE"), 7300, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IVLT"), 12.34f, P_NORMAL);
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  // Byte 0x03 separates the four lines. The literal is split after it because a hex escape takes
  // in every hex digit that follows: the B of the second line would otherwise become part of the
  // escape.
  const char personal[] = "Skipper Ada\x03" "Boat Analytical\x03" "Harbour 12\x03" "+44 1234 567890";
  // sizeof counts the closing zero, so the copied string is terminated.
  memcpy(s_personalString, personal, sizeof(personal));
  s_bPersonalStringLoaded.store(TRUE);
  s_bTransducerConnected.store(FALSE);
  s_eDisclaimerState.store(DISCLAIMER_ACTIVE);
  bStarted = true;
}

void s_vDraw(benchmark::State& state, DRAW_FUNCTION* pfnDraw) {
  s_vStart();
  Frame frame;
  pfnDraw(&frame.bmp, nullptr);
  // The store starts as zeros, so a pixel drawn in colour 0 is not counted.
  const size_t drawn = BENCH_nPixelsNot(frame.store.data(), 1024 * 600, 0);
  if (!BENCH_bDidWork(state, drawn > 0, "the screen drew no pixel")) return;
  state.counters["pixels_drawn"] = static_cast<double>(drawn);
  for (auto _ : state) {
    pfnDraw(&frame.bmp, nullptr);
    benchmark::DoNotOptimize(frame.store.data());
  }
  state.counters["budget_ms"] = kFrameBudgetMs;
}

void BM_Splash(benchmark::State& state) { s_vDraw(state, T_STARTUP_vDisplaySplashScreen); }
void BM_StartupMenu(benchmark::State& state) { s_vDraw(state, T_STARTUP_vDisplayStartupMenu); }
void BM_Disclaimer(benchmark::State& state) { s_vDraw(state, T_STARTUP_vDisplayDisclaimer); }
// Both values are stored before s_vDraw because its untimed first draw already needs them; the
// assignments in s_vStart touch neither. They are not put back afterwards.
void BM_BurnIn(benchmark::State& state) {
  s_eState.store(STATE_BURN_IN);
  s_tBurnInTimerStart.store(1);
  s_vDraw(state, T_STARTUP_vDrawTransducerNotDetected);
}
void BM_SelfTest(benchmark::State& state) { s_vDraw(state, T_STARTUP_vDrawSelfTestView); }
BENCHMARK(BM_Splash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disclaimer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurnIn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelfTest)->Unit(benchmark::kMillisecond);

}  // namespace
