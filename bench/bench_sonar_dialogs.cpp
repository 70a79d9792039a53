// The imaging dialogs and the 360 view on screen, each beside the 100 ms frame budget
// ("frame_ms"): one frame of each enhance dialog with its sensitivity row edited (bar and
// highlight drawn), and one frame of view 24 in each sweep setting 1 to 6 (the alpha classes
// recomputed every frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_draw.h"
#include "sonar/history/views/t_n_history_windows.h"

#include "bench_check.h"

namespace {

// Times full redraws of the three enhance dialogs and of the 360 view into a screen buffer in
// memory. s_vServices starts the services, fonts, icons and database entries once, and a Screen
// supplies the bitmap that the draw functions write to. Each benchmark sets the global dialog or
// sweep state, draws one checked frame before timing, and afterwards closes the dialog or switches
// the sweep off, so that the next run does not inherit it.
constexpr double kFrameMs = 100.0;

void s_vServices() {
  static bool started = false;
  if (started) return;
  started = true;
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  // The database must be initialised before the entries below are written.
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  // The cast turns each pointer back into the array of five characters that FCID is given, four
  // letters and the terminating zero. A string of another length must not be added to these lists.
  for (const char* id : {"SSSS", "SDSS", "SMSS", "SSSN", "SDSN", "SMSN"})
    H_DATABASE_bUpdateEverythingU32(FCID(*reinterpret_cast<const char(*)[5]>(id)), 7, 2, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
  for (const char* id : {"SSSL", "SDSL", "SMSL", "SITM", "SMTM", "PPIZ", "YMHL"})
    H_DATABASE_bUpdateEverythingU32(FCID(*reinterpret_cast<const char(*)[5]>(id)), 1, 2, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
  T_N_HISTORY_vResetCopies();
  T_N_HISTORY_vResetPPI();
  SonarViewInfo.Window[PPI_SONAR_WINDOW].u32UpperSample = 0;
  SonarViewInfo.Window[PPI_SONAR_WINDOW].u32LowerSample = PPI_ROW_SAMPLES;
  // Multiplying by 257 repeats the byte in both halves of a 16-bit value: 0x12 becomes 0x1212 and
  // 255 becomes 65535, so the 256 entries all differ.
  for (U32 a = 0; a < 256; a++) SweepscanGrayScaleTable.acColor[a] = static_cast<COLOR>(a * 257);
}

struct Screen {
  // Two 16-bit pixels share one U32, hence half as many words as pixels. bmp.pBuffer points into
  // this vector, so a Screen must not be copied or the vector resized while the bitmap is in use.
  std::vector<U32> store = std::vector<U32>(G_SCREEN_PIXELS / 2, 0);
  BITMAP bmp{};
  Screen() {
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = G_SCREEN_WIDTH;
    bmp.pixels_high = bmp.pixels_high_full_screen = G_SCREEN_HEIGHT;
    // The clip limits are inclusive, hence the minus 1; the opposite edges keep the 0 from the
    // initialiser of bmp.
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = G_SCREEN_WIDTH - 1;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = G_SCREEN_HEIGHT - 1;
    bmp.__u32PixelWidthOfBuffer = G_SCREEN_WIDTH;
    bmp.__u32PixelHeightOfBuffer = G_SCREEN_HEIGHT;
  }
};

void BM_EnhanceDialog(benchmark::State& state) {
  s_vServices();
  // Indexed by the dialog number from the benchmark argument, so the order must match
  // ENHANCE_DIALOG.
  static DRAW_FUNCTION* const draw[3] = {T_N_HISTORY_vRenderSiEnhance, T_N_HISTORY_vRenderDiEnhance,
                                         T_N_HISTORY_vRenderSweepEnhance};
  const auto e = static_cast<ENHANCE_DIALOG>(state.range(0));
  T_N_HISTORY_vSetEnhanceDialog(e, TRUE, 1);
  Screen screen;
  draw[e](&screen.bmp, nullptr);
  // The buffer started as all zeros, so a pixel that is not 0 was drawn by the call above.
  BENCH_vRequire(BENCH_nPixelsNot(screen.store.data(), G_SCREEN_PIXELS, 0) > 0, "the enhance dialog drew no pixel");
  for (auto _ : state) {
    // The buffer is not cleared between frames; each frame is drawn over the one before.
    draw[e](&screen.bmp, nullptr);
    benchmark::DoNotOptimize(screen.store.data());
  }
  T_N_HISTORY_vSetEnhanceDialog(e, FALSE, 0);
  state.counters["frame_ms"] = kFrameMs;
}
// 0 side-looking, 1 down-looking, 2 360.
BENCHMARK(BM_EnhanceDialog)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_SweepFrame(benchmark::State& state) {
  s_vServices();
  s_bMSSDeployed = s_bMSSConnected = TRUE;
  // The argument 1 to 6 is the sweep setting itself; the sweep geometry below is the same for all
  // six, so their times can be compared.
  s_MSSObject.SweepingSetting = static_cast<U32>(state.range(0));
  s_MSSObject.s32SweepStart = 222;
  s_MSSObject.s32SweepRange = 444;
  s_MSSObject.s32SweepDisplayStart = 300;
  s_MSSObject.s32SweepDisplayRange = 120;
  s_MSSObject.s32SweepStartSaved = 222;
  s_MSSObject.s32SweepRangeSaved = 444;
  s_s32PPISector = 350;
  WINDOW_SPECIFICATION w{};
  w.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  w.drawWindowType = SPLIT_FULL_WINDOW;
  w.drawWindow = {0, 599, 1023, 0};
  Screen screen;
  T_N_HISTORY_vDrawPPIDisplay(&screen.bmp, &w);  // the maps, built once
  BENCH_vRequire(BENCH_nPixelsNot(screen.store.data(), G_SCREEN_PIXELS, 0) > 0, "the 360 view drew no pixel");

  for (auto _ : state) {
    T_N_HISTORY_vDrawPPIDisplay(&screen.bmp, &w);
    benchmark::DoNotOptimize(screen.store.data());
  }
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_SweepFrame)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

}  // namespace
