// The sonar readouts beside the 100 ms frame period ("frame_ms"): the mono and colour A-scopes
// over 600 rows, the temperature graph with 1024 readings, and the 2D corner window over
// another view at 512 x 600 with its mono strip and rebuild.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cmath>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/views/t_n_history_combo.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/t_n_history_update.h"

#include "bench_check.h"

namespace {

// Draws each readout into an in-memory 1024 x 600 screen and reports the time beside the frame
// period. s_vStart prepares the shared sonar state once, including a column store filled with a
// synthetic pattern, and each benchmark then makes its own Screen and sets the globals its readout
// needs. One draw before the timed loop is checked for changed pixels, so that a readout that
// returns early is not timed as a quick one.
constexpr double kFrameMs = 100.0;

// Installed as the view-changed poll; it answers FALSE on each call, so no draw is told that the
// view has changed.
BOOLEAN s_bNever(void) { return FALSE; }

// A bitmap over its own zeroed store. Pixels are 16 bits wide, two to a U32, hence 1024 * 600 / 2
// = 307,200 words. The clip limits are the last valid column and row, 1023 and 599. Do not copy a
// Screen: the copy's pBuffer would still point into the first one's store.
struct Screen {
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

void s_vStart(void) {
  static bool started = false;
  if (started) return;
  started = true;
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  T_N_HISTORY_vSet2DColorTable(0);  // the 2D palette the sonar view sets: the readouts draw in it
  T_N_HISTORY_vCreateRings();
  T_N_HISTORY_vLinkColumnStores();
  T_N_HISTORY_vSetViewChangedPoll(s_bNever);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 20, 10, POST_PROCESS_NONE, 0, 0);
  // Beam index 1 is the store that BM_ComboViewSonarOverlay shows. Each column holds 2,048 samples
  // shifted by one step from its neighbour: sample 100 of column 3 is 703 & 0xFF = 191.
  FULL_SCREEN_TSU* s = s_sBeamInfo[1].pTSUStore;
  s->u32NextFreeColumn = 0;
  for (U32 k = 0; k < TSU_COLUMNS; k++) {
    TSU_STORE_COLUMN& c = s->aTsuStore[k];
    c.u8SampleFactor = 1;
    c.u32SamplesInStore = 2048;
    for (U32 j = 0; j < 2048; j++) c.au8Data[j] = static_cast<U8>((j * 7 + k) & 0xFF);
    c.fDepthMetres = 6.0f;
  }
  // The view is stored before the windows are set up, and the overlay benchmark passes the same
  // layer in its specification.
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY, P_NORMAL);
  vSetupSonarWindows();
}

void s_vSamples(U8* p) {
  // Neighbouring rows get widely different values, and row 7 wraps from 259 to 3.
  for (U32 i = 0; i < A_SCOPE_ROWS; i++) p[i] = static_cast<U8>((i * 37) & 0xFF);
}

void BM_MonoAScope(benchmark::State& state) {
  s_vStart();
  Screen s;
  U8 samples[A_SCOPE_ROWS];
  s_vSamples(samples);
  // Over a buffer of a colour the scope never uses: its box and its trace each change pixels,
  // and the trace stands out of the box (two colours on one row).
  std::fill(s.store.begin(), s.store.end(), 0xA5A5A5A5u);
  vDrawMonoAScopeLVS(&s.bmp, samples, 871, 113);
  // Reads the store as single pixels, where the fill word 0xA5A5A5A5 appears as 0xA5A5. Only
  // columns 871 to 983 are searched, and each pixel is also compared with the leftmost one of its
  // row to find a second colour.
  const auto* px = reinterpret_cast<const U16*>(s.store.data());
  size_t nChanged = 0, nTwoColourRows = 0;
  for (U32 y = 0; y < 600; y++) {
    bool bTwo = false;
    for (U32 x = 871; x < 871 + 113; x++) {
      nChanged += px[y * 1024 + x] != 0xA5A5 ? 1 : 0;
      bTwo = bTwo || px[y * 1024 + x] != px[y * 1024 + 871];
    }
    nTwoColourRows += bTwo ? 1 : 0;
  }
  BENCH_vRequire(nChanged > 0, "the mono A-scope drew no pixel");
  BENCH_vRequire(nTwoColourRows > 0, "the mono A-scope's trace has the colour of its box");
  for (auto _ : state) vDrawMonoAScopeLVS(&s.bmp, samples, 871, 113);
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_MonoAScope)->Unit(benchmark::kMicrosecond);

void BM_ColorAScope(benchmark::State& state) {
  s_vStart();
  Screen s;
  U8 samples[A_SCOPE_ROWS];
  s_vSamples(samples);
  // 898 + 86 = 984, the same sum as 871 + 113 in the mono benchmark.
  vDrawColorAScopeLVS(&s.bmp, samples, 898, 86, 0);
  BENCH_vRequire(BENCH_nNonZero(s.store.data(), s.store.size() * 4) > 0, "the colour A-scope drew no pixel");
  for (auto _ : state) vDrawColorAScopeLVS(&s.bmp, samples, 898, 86, 0);
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_ColorAScope)->Unit(benchmark::kMicrosecond);

void BM_TemperatureChart(benchmark::State& state) {
  s_vStart();
  Screen s;
  bInitialTemperatureCycle = FALSE;
  // The readings are written straight into the array, so the limits below are set by hand to
  // match: 18 plus or minus 3 stays within 15 to 21. One wave takes about 377 readings (2 pi *
  // 60).
  for (U32 i = 0; i < TEMPERATURE_READINGS; i++) fTemperatureReading[i] = 18.0f + 3.0f * std::sin(i / 60.0f);
  fMinTemperatureReading = 15.0f;
  fMaxTemperatureReading = 21.0f;
  T_N_HISTORY_vDrawTemperatureChart(&s.bmp, 0, 503, 1024);
  BENCH_vRequire(BENCH_nNonZero(s.store.data(), s.store.size() * 4) > 0, "the temperature chart drew no pixel");
  for (auto _ : state) T_N_HISTORY_vDrawTemperatureChart(&s.bmp, 0, 503, 1024);
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_TemperatureChart)->Unit(benchmark::kMicrosecond);

void BM_ComboViewSonarOverlay(benchmark::State& state) {
  s_vStart();
  Screen s;
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = CHART_PLUS_2D_VIEW_PRIORITY;
  spec.activeWindow = spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = {0, 599, 1023, 0};
  T_N_HISTORY_pCopies()->u32ComboViewSonarWindowWidth = 512;
  T_N_HISTORY_pCopies()->u32ComboViewSonarWindowHeight = 600;
  T_N_HISTORY_pCopies()->fLvsWidthMultiplier = 1.0f;
  SonarViewInfo.u32LVSWidth = 113;
  SonarViewInfo.LVSBeam = 1;
  SonarViewInfo.Window[0].Beam = 1;
  SonarViewInfo.Window[0].u32UpperSample = 0;
  // Stays inside the 2,048 samples that s_vStart put in each column.
  SonarViewInfo.Window[0].u32LowerSample = 1500;
  SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
  T_N_HISTORY_vDrawComboViewSonarOverlay(&s.bmp, &spec);
  BENCH_vRequire(BENCH_nNonZero(s.store.data(), s.store.size() * 4) > 0, "the sonar overlay drew no pixel");
  for (auto _ : state) {
    // Set again before each draw, so that every timed pass asks for the full rebuild whatever the
    // previous draw left in the flag.
    SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
    T_N_HISTORY_vDrawComboViewSonarOverlay(&s.bmp, &spec);
  }
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_ComboViewSonarOverlay)->Unit(benchmark::kMillisecond);

}  // namespace
