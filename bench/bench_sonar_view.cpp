// The 2D view's frame work beside the 100 ms frame period ("frame_ms") and a 1024 x 600 memcpy:
// the full-screen update of window 0 (1024 x 600 from 1044 stored columns) and of the blended
// window 5, and one frame of the full-screen 2D view with its rebuild.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "gfx/raster/color.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_update.h"

#include "bench_check.h"

namespace {

// Redraws the sonar history out of two synthetic column stores and reports each time next to the
// frame period. s_vStart builds the services, stores and windows once per process and has to run
// before s_Window, which copies window 0 and follows its bitmap pointer. The two update benchmarks
// work on such a copy, while the whole-frame one writes it back into SonarViewInfo. Each benchmark
// makes one untimed pass first and checks the pixels, so a call that did nothing cannot pass for a
// fast one.
constexpr double kFrameMs = 100.0;

// Installed by s_vStart as the view-changed poll; the constant FALSE means no poll reports a
// change of view during a measured update.
BOOLEAN s_bNever(void) { return FALSE; }

void s_vStart(void) {
  static bool started = false;
  if (started) return;
  started = true;
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  T_N_HISTORY_vCreateRings();
  T_N_HISTORY_vLinkColumnStores();
  T_N_HISTORY_vSetViewChangedPoll(s_bNever);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 20, 10, POST_PROCESS_NONE, 0, 0);
  for (BEAM b : {0, 1}) {
    FULL_SCREEN_TSU* s = s_sBeamInfo[b].pTSUStore;
    s->u32NextFreeColumn = 0;
    for (U32 k = 0; k < TSU_COLUMNS; k++) {
      TSU_STORE_COLUMN& c = s->aTsuStore[k];
      c.u8SampleFactor = 1;
      // Must match the number of bytes the loop below fills. 2048 samples also cover the range 0
      // to 1500 that s_Window shows.
      c.u32SamplesInStore = 2048;
      // The bytes vary along and across the columns, so the image is not one flat colour: sample
      // 40 of column 3 gives 283, which the mask turns into 27.
      for (U32 j = 0; j < 2048; j++) c.au8Data[j] = static_cast<U8>((j * 7 + k) & 0xFF);
      c.fDepthMetres = 6.0f;
    }
    // Both stores name 5 as their blend, the beam number that BM_TotalScreenUpdateBlended asks
    // for.
    s_sBeamInfo[b].beamBlend = 5;
  }
  s_sBeamInfo[0].pfBlend = colorBlend83;
  s_sBeamInfo[1].pfBlend = colorBlend200;
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
  vSetupSonarWindows();
}

// The struct is copied, so the fields set here leave the global window 0 alone. The bitmap behind
// its pointer is shared, however, and the width of 1024 therefore applies to the global window
// too.
SONAR_WINDOW s_Window(BEAM beam) {
  SONAR_WINDOW w = SonarViewInfo.Window[0];
  w.Beam = beam;
  w.u32UpperSample = 0;
  w.u32LowerSample = 1500;
  w.u32HistoryHeight = 600;
  w.fLowerDisplayedMetres = 28.0f;
  w.ScreenHistory.pBmp->pixels_wide = 1024;
  return w;
}

void BM_MemcpyScreen(benchmark::State& state) {
  std::vector<U16> a(1024 * 600, 0x1234), b(1024 * 600);
  std::memcpy(b.data(), a.data(), a.size() * 2);
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(b.data(), b.size(), 0x1234) == 0, "memcpy copied nothing")) return;
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 2);
    // Together with the clobber this makes the compiler treat the copied bytes as read; otherwise
    // it could drop the memcpy.
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_MemcpyScreen);

// The history pixels one update wrote over a marker colour.
size_t s_nPixelsUpdated(SONAR_WINDOW* pWindow) {
  BITMAP* b = pWindow->ScreenHistory.pBmp;
  const size_t pixels = static_cast<size_t>(b->pixels_wide) * static_cast<size_t>(b->pixels_high);
  // The marker covers the whole bitmap, so a pixel that the update skips, or happens to draw as
  // 0xA5A5, counts as not written.
  std::fill_n(reinterpret_cast<U16*>(b->pBuffer), pixels, static_cast<U16>(0xA5A5));
  vTotalScreenUpdate(pWindow, 600, 1024, POST_PROCESS_NONE, FALSE);
  return BENCH_nPixelsNot(b->pBuffer, pixels, 0xA5A5);
}

void BM_TotalScreenUpdateWindow0(benchmark::State& state) {
  s_vStart();
  SONAR_WINDOW w = s_Window(1);
  const size_t updated = s_nPixelsUpdated(&w);
  // 512,000 pixels are 500 of the 600 rows asked for, so the check tolerates some pixels that keep
  // the marker.
  BENCH_vRequire(updated > 1024 * 500, "the update drew " + std::to_string(updated) + " pixels of the history");
  for (auto _ : state) vTotalScreenUpdate(&w, 600, 1024, POST_PROCESS_NONE, FALSE);
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_TotalScreenUpdateWindow0)->Unit(benchmark::kMillisecond);

void BM_TotalScreenUpdateBlended(benchmark::State& state) {
  s_vStart();
  SONAR_WINDOW w = s_Window(5);
  const size_t updated = s_nPixelsUpdated(&w);
  BENCH_vRequire(updated > 1024 * 500, "the blended update drew " + std::to_string(updated) + " pixels of the history");
  for (auto _ : state) vTotalScreenUpdate(&w, 600, 1024, POST_PROCESS_NONE, FALSE);
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_TotalScreenUpdateBlended)->Unit(benchmark::kMillisecond);

void BM_FullScreenFrame(benchmark::State& state) {
  s_vStart();
  // Each U32 holds two 16-bit pixels, so 307,200 words make up the 614,400 pixels of the screen.
  static std::vector<U32> store(1024 * 600 / 2);
  BITMAP screen{};
  screen.pBuffer = store.data();
  screen.pixels_wide = screen.pixels_wide_full_screen = 1024;
  screen.pixels_high = screen.pixels_high_full_screen = 600;
  screen.s32ClipRight = screen.s32ClipRight_full_screen = 1023;
  screen.s32ClipTop = screen.s32ClipTop_full_screen = 599;
  screen.__u32PixelWidthOfBuffer = 1024;
  screen.__u32PixelHeightOfBuffer = 600;
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = SONAR_VIEW_PRIORITY;
  spec.activeWindow = spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = {0, 599, 1023, 0};
  T_N_HISTORY_pCopies()->beamSelect = 1;
  T_N_HISTORY_pCopies()->fLvsWidthMultiplier = 1.0f;
  // The draw call takes no window argument, so the prepared copy has to go back into
  // SonarViewInfo, with the same beam 1 as beamSelect above.
  SonarViewInfo.Window[0] = s_Window(1);
  SonarViewInfo.u32DepthLines = 3;
  SonarViewInfo.bColorIntensityBar = TRUE;
  SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
  T_N_HISTORY_vDrawFullScreenSonar(&screen, &spec);
  const size_t drawn = BENCH_nPixelsNot(store.data(), 1024 * 600, 0);
  if (!BENCH_bDidWork(state, drawn > 0, "the sonar frame drew no pixel")) return;
  state.counters["pixels_drawn"] = static_cast<double>(drawn);
  for (auto _ : state) {
    // Set again before each frame, so every iteration asks for the full rebuild whatever the
    // previous draw left in the flag.
    SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
    T_N_HISTORY_vDrawFullScreenSonar(&screen, &spec);
  }
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_FullScreenFrame)->Unit(benchmark::kMillisecond);

}  // namespace

