// The imaging views' work beside the 100 ms frame period ("frame_ms"): the rebuild of the
// side-looking zoom inset at 2x (503 x 256, the cursor in the middle of the full view, every
// row of the inset on a new ping pair of stores whose columns all differ), the rebuild of the
// down-looking inset, and one frame each of the down-looking view (22), the side-looking view
// (23) and the 2D zoom view (31), each with its pictures rebuilt.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "gfx/raster/color.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_down_views.h"
#include "sonar/history/views/t_n_history_side_view.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/history/views/t_n_history_zoom_view.h"
#include "sonar/history/views/t_n_history_zoomwin.h"

#include "bench_check.h"

namespace {

// Times the rebuild of the two zoom insets and one full frame of three imaging views. s_vStart
// fills the stores of five beams with a synthetic pattern once; View then selects a layer in the
// database, sets the window ranges and returns the matching window specification. The update and
// draw functions may skip work when nothing has changed, so the force flags are raised again
// before each timed call. The insets are built without a screen, while the frames share one static
// Screen.
constexpr double kFrameMs = 100.0;

void Set(FOURCHARID id, S32 v) { H_DATABASE_bUpdateEverythingS32(id, v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES); }

void s_vStart(void) {
  static bool started = false;
  if (started) return;
  started = true;
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  // The rings are created and the stores linked before the loop, which writes through pTSUStore.
  T_N_HISTORY_vCreateRings();
  T_N_HISTORY_vLinkColumnStores();
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 20, 10, POST_PROCESS_NONE, 0, 0);
  for (BEAM b : {0, 1, 2, 3, 4}) {
    FULL_SCREEN_TSU* s = s_sBeamInfo[b].pTSUStore;
    // All columns are in use and the next one to be written is column 0, so the store looks like a
    // full ring that has just wrapped.
    s->u32NextFreeColumn = 0;
    s->u32ColumnsInUse = TSU_COLUMNS;
    for (U32 k = 0; k < TSU_COLUMNS; k++) {
      TSU_STORE_COLUMN& c = s->aTsuStore[k];
      c.u8SampleFactor = 1;
      c.u32SamplesInStore = 2048;
      // Neighbouring columns differ by 13 modulo 256 in every sample, so adjacent columns are not
      // alike: sample 2 is 14 in column 0 and 27 in column 1.
      for (U32 j = 0; j < 2048; j++) c.au8Data[j] = static_cast<U8>((j * 7 + k * 13) & 0xFF);
      c.fDepthMetres = 6.0f;
      // Bottom at sample 600, inside both the 2048 stored samples and the 0 to 1800 that View
      // displays.
      c.u32SmoothedDepthInSamples = 600;
    }
  }
  s_sBeamInfo[4].bPinging = TRUE;
  SonarViewInfo.unitsDepth = U_FEET;
  // The width is set both in the module and in its copies, so that code reading either one gets
  // 432.
  T_N_HISTORY_vSetUnZoomedWidth(432);
  T_N_HISTORY_pCopies()->u32UnZoomedWidth = 432;
  Set(FCID("ICAC"), 1);
  Set(FCID("ISIZ"), 1);
  Set(FCID("IDIZ"), 1);
  Set(FCID("ICPX"), 511);
  Set(FCID("ICPY"), 272);
}

struct Screen {
  // 614,400 pixels of 16 bits, two to a word, take 307,200 words. The bitmap points into this
  // vector, so a Screen must stay where it is.
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2);
  BITMAP bmp{};
  Screen() {
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = 1024;
    bmp.pixels_high = bmp.pixels_high_full_screen = 600;
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = 1023;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = 599;
    bmp.__u32PixelWidthOfBuffer = 1024;
    bmp.__u32PixelHeightOfBuffer = 600;
  }
};

WINDOW_SPECIFICATION View(S32 layer) {
  Set(FCID("CVEW"), layer);
  Set(FCID("CVAS"), SPLIT_FULL_WINDOW);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(layer));
  // The ranges are written after vVerifyAndUpdateWindowSettings, so whatever it sets for them is
  // replaced by these fixed values.
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    w.u32UpperSample = 0;
    w.u32LowerSample = 1800;
    w.u32UpperDigits = 0;
    w.u32LowerDigits = 60;
  }
  // Must follow the loop, which gives all windows 0 to 60; window 1 then covers only the middle
  // half, 10 to 40.
  SonarViewInfo.Window[1].u32UpperDigits = 10;
  SonarViewInfo.Window[1].u32LowerDigits = 40;
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(layer);
  spec.activeWindow = spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = {0, 599, 1023, 0};
  return spec;
}

void BM_SideInsetRebuild2x(benchmark::State& state) {
  s_vStart();
  WINDOW_SPECIFICATION spec = View(SONAR_SIDEVIEW);
  SiZoomWin.bForceUpdate = TRUE;
  // The update runs first in the condition, so the width tested is that of the inset just built.
  BENCH_vRequire(T_N_HISTORY_bUpdateSiZoomWindow(&spec) && SiZoomWin.s32ZoomWidth > 0, "the side-looking inset was not built");
  for (auto _ : state) {
    SiZoomWin.bForceUpdate = TRUE;
    benchmark::DoNotOptimize(T_N_HISTORY_bUpdateSiZoomWindow(&spec));
  }
  // Reports the size actually built, so that a change in the inset's dimensions shows beside its
  // time.
  state.counters["width"] = SiZoomWin.s32ZoomWidth;
  state.counters["height"] = SiZoomWin.s32ZoomHeight;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_SideInsetRebuild2x)->Unit(benchmark::kMillisecond);

void BM_DownInsetRebuild2x(benchmark::State& state) {
  s_vStart();
  WINDOW_SPECIFICATION spec = View(DAVIDEVUZAV_VIEW_PRIORITY);
  DiZoomWin.bForceUpdate = TRUE;
  BENCH_vRequire(T_N_HISTORY_bUpdateDiZoomWindow(&spec), "the down-looking inset was not built");
  for (auto _ : state) {
    DiZoomWin.bForceUpdate = TRUE;
    benchmark::DoNotOptimize(T_N_HISTORY_bUpdateDiZoomWindow(&spec));
  }
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_DownInsetRebuild2x)->Unit(benchmark::kMillisecond);

void Frame(benchmark::State& state, S32 layer, DRAW_FUNCTION* draw) {
  s_vStart();
  // Allocated once and shared by the three views and by repeated entries of the same one.
  static Screen screen;
  WINDOW_SPECIFICATION spec = View(layer);
  // The static buffer may still hold an earlier view's picture, which would satisfy the pixel
  // check below even if this view drew nothing.
  std::fill(screen.store.begin(), screen.store.end(), 0);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = TRUE;
  SiZoomWin.bForceUpdate = DiZoomWin.bForceUpdate = TRUE;
  draw(&screen.bmp, &spec);
  // The check counts bytes, hence four for each U32 of the store.
  BENCH_vRequire(BENCH_nNonZero(screen.store.data(), screen.store.size() * 4) > 0, "the view drew no pixel");
  for (auto _ : state) {

    // Raised for each frame; otherwise later frames could reuse pictures from the first and the
    // time would no longer be that of a full rebuild.
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = TRUE;
    SiZoomWin.bForceUpdate = DiZoomWin.bForceUpdate = TRUE;
    draw(&screen.bmp, &spec);
  }
  state.counters["frame_ms"] = kFrameMs;
}
// The layer and the draw function must belong together, because View sets up the windows for the
// layer passed here.
void BM_FrameDownLooking22(benchmark::State& state) { Frame(state, DAVIDEVUZAV_VIEW_PRIORITY, T_N_HISTORY_vDrawDaviDevuzav); }
BENCHMARK(BM_FrameDownLooking22)->Unit(benchmark::kMillisecond);
void BM_FrameSideLooking23(benchmark::State& state) { Frame(state, SONAR_SIDEVIEW, T_N_HISTORY_vDrawVerticalScrollView); }
BENCHMARK(BM_FrameSideLooking23)->Unit(benchmark::kMillisecond);
void BM_FrameZoom31(benchmark::State& state) { Frame(state, SONAR_ZOOM_VIEW_PRIORITY, T_N_HISTORY_vDrawZoomSonar); }
BENCHMARK(BM_FrameZoom31)->Unit(benchmark::kMillisecond);

}  // namespace
