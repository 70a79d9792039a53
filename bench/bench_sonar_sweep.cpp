// The 360 sweep's work, each beside its reference: rebuilding the two 1024 x 600 pixel maps
// (three disc sizes; beside it the per-pixel sector search the row walk replaced) and rebuilding the colour store (1600 bearings at 300 and 1088 samples) beside the 100 ms
// frame budget ("frame_ms"); painting one frame through the maps beside a memcpy of the
// 1024 x 600 x 2-byte screen; one ping at step 4 (interpolated) and 16 (drawn flat) beside
// the 40 ms between two pings ("ping_ms").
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
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_draw.h"
#include "sonar/history/ppi/t_n_history_ppi_ping.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/history/t_n_process_acc.h"

#include "bench_check.h"

namespace {

constexpr double kFrameMs = 100.0, kPingMs = 40.0;

void s_vServices() {
  static bool started = false;
  if (started) return;
  started = true;
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  vInitializeAccumulators();
  H_DATABASE_bUpdateEverythingU32(FCID("PPIZ"), 0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("YMHL"), 0, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  T_N_HISTORY_vResetCopies();
  T_N_HISTORY_vResetPPI();
  T_N_HISTORY_vResetPPIPing();
  SonarViewInfo.Window[PPI_SONAR_WINDOW].u32UpperSample = 0;
  SonarViewInfo.Window[PPI_SONAR_WINDOW].u32LowerSample = PPI_ROW_SAMPLES;
  for (U32 a = 0; a < 256; a++) SweepscanGrayScaleTable.acColor[a] = static_cast<COLOR>(a * 257);
}

// The full 360 view's descriptor at zoom 0: centre (511, 300), width 289.
void s_vFullView() {
  WINDOW_SPECIFICATION w{};
  w.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  w.drawWindow = {0, 599, 1023, 0};
  vInitPPIDisplayDescriptor(&w);
}

struct Screen {
  std::vector<U32> store = std::vector<U32>(G_SCREEN_PIXELS / 2, 0);
  BITMAP bmp{};
  Screen() {
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = G_SCREEN_WIDTH;
    bmp.pixels_high = bmp.pixels_high_full_screen = G_SCREEN_HEIGHT;
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = G_SCREEN_WIDTH - 1;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = G_SCREEN_HEIGHT - 1;
    bmp.__u32PixelWidthOfBuffer = G_SCREEN_WIDTH;
    bmp.__u32PixelHeightOfBuffer = G_SCREEN_HEIGHT;
  }
};

// The entries of the colour store that a step wrote over a marker colour.
size_t s_nColoursWritten(void (*pfnStep)(void*), void* pContext) {
  for (auto& row : s_aPPIColorData)
    for (COLOR& c : row) c = 0xA5A5;
  pfnStep(pContext);
  return BENCH_nPixelsNot(s_aPPIColorData, sizeof s_aPPIColorData / sizeof(COLOR), 0xA5A5);
}

// The layouts by their widest disc: full at zoom 0 (width 289), left (718), left at zoom 6
// (1077, the limit), all on the whole screen.
void s_vLayout(U32 u32Case) {
  const U32 layout = u32Case == 0 ? PPI_VIEW_FULL : PPI_VIEW_LEFT, zoom = u32Case == 2 ? 6 : 0;
  H_DATABASE_bUpdateEverythingU32(FCID("PPIZ"), zoom, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_N_HISTORY_vResetPPI();
  s_u32PPIViewOffset = layout;
  s_vFullView();
  H_DATABASE_bUpdateEverythingU32(FCID("PPIZ"), 0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void BM_MapRebuild(benchmark::State& state) {
  s_vServices();
  s_vLayout(static_cast<U32>(state.range(0)));
  T_N_HISTORY_vBuildPPIMaps(WINDOW_LOCATION{0, 599, 1023, 0});
  BENCH_vRequire(s_PPIDisplayDescriptor.u32Width > 0, "the maps were not built");
  for (auto _ : state) {
    T_N_HISTORY_vBuildPPIMaps(WINDOW_LOCATION{0, 599, 1023, 0});
    benchmark::DoNotOptimize(s_paBitmapColor);
  }
  state.counters["width"] = s_PPIDisplayDescriptor.u32Width;
  state.counters["frame_ms"] = kFrameMs;
  T_N_HISTORY_vResetPPI();
}
BENCHMARK(BM_MapRebuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// For comparison: the sector of every ring pixel found on its own (a search of the cotangent
// table per pixel), as the rebuild did before it walked the rows.
void BM_SectorPerPixel(benchmark::State& state) {
  s_vServices();
  s_vLayout(static_cast<U32>(state.range(0)));
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  const S64 outer = static_cast<S64>(d.u32CenterRadius) + d.u32Width;
  const auto search = [&](S64* pPixels) {
    S64 sum = 0;
    for (S32 y = 0; y < G_SCREEN_HEIGHT; y++)
      for (S32 x = 0; x < G_SCREEN_WIDTH; x++) {
        const S64 dx = x - d.CenterX, dy = y - d.CenterY;
        if (dx * dx + dy * dy <= outer * outer) {
          sum += T_N_HISTORY_s32PPISectorOf(static_cast<S32>(dx), static_cast<S32>(dy));
          ++*pPixels;
        }
      }
    return sum;
  };
  S64 pixels = 0;
  const S64 first = search(&pixels);
  BENCH_vRequire(pixels > 0 && first > 0, "no pixel of the disc had its sector searched");
  for (auto _ : state) {
    benchmark::DoNotOptimize(search(&pixels));
  }
  state.counters["frame_ms"] = kFrameMs;
  T_N_HISTORY_vResetPPI();
}
BENCHMARK(BM_SectorPerPixel)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RecalculateMSSData(benchmark::State& state) {
  s_vServices();
  s_bMSSDeployed = s_bMSSConnected = TRUE;
  s_u32PPISectorStepFactor = 4;
  s_PPIDisplayDescriptor.u32MaxSamples = static_cast<U16>(state.range(0));
  const size_t written = s_nColoursWritten([](void*) { T_N_HISTORY_vRecalculateMSSData(); }, nullptr);
  BENCH_vRequire(written >= static_cast<size_t>(PPI_SECTORS) * std::min<U32>(s_PPIDisplayDescriptor.u32MaxSamples, PPI_ROW_SAMPLES),
                 "the recalculation coloured " + std::to_string(written) + " entries, not every sector's samples");
  state.counters["entries"] = static_cast<double>(written);
  for (auto _ : state) {
    T_N_HISTORY_vRecalculateMSSData();
    benchmark::DoNotOptimize(s_aPPIColorData);
  }
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_RecalculateMSSData)->Arg(300)->Arg(1088)->Unit(benchmark::kMillisecond);

void BM_MemcpyScreen(benchmark::State& state) {
  std::vector<U8> from(G_SCREEN_BYTES, 7), to(G_SCREEN_BYTES);
  std::memcpy(to.data(), from.data(), G_SCREEN_BYTES);
  BENCH_vRequire(BENCH_nBytesDiffer(to.data(), from.data(), G_SCREEN_BYTES) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), G_SCREEN_BYTES);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_MemcpyScreen)->Unit(benchmark::kMicrosecond);

void BM_PaintFrame(benchmark::State& state) {
  s_vServices();
  s_vFullView();
  T_N_HISTORY_vBuildPPIMaps(WINDOW_LOCATION{0, 599, 1023, 0});
  s_MSSObject.SweepingSetting = ISOLATE_SWEEP_SETTING;  // the dimming path
  s_MSSObject.s32SweepStart = 222;
  s_MSSObject.s32SweepRange = 444;
  S32 e1 = 0, e2 = 0;
  T_N_HISTORY_vPPIAlphaClasses(&e1, &e2);
  // A colour store as pings leave it: every bearing and sample coloured (the paint's work does
  // not depend on the colours, but a store of black would paint nothing to see).
  for (S32 sector = 0; sector < PPI_SECTORS; sector++)
    for (U32 sample = 0; sample < PPI_ROW_SAMPLES; sample++)
      s_aPPIColorData[sector][sample] = static_cast<COLOR>(0x0841u * (1 + (static_cast<U32>(sector) + sample) % 31));
  Screen screen;
  T_N_HISTORY_vPaintPPIMaps(&screen.bmp);
  BENCH_vRequire(BENCH_nPixelsNot(screen.store.data(), G_SCREEN_PIXELS, 0) > 50000,
                 "the frame painted fewer than 50,000 pixels of the disc");
  for (auto _ : state) {
    T_N_HISTORY_vPaintPPIMaps(&screen.bmp);

    benchmark::DoNotOptimize(screen.store.data());
  }
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_PaintFrame)->Unit(benchmark::kMicrosecond);

void BM_Ping(benchmark::State& state) {
  s_vServices();
  s_vFullView();
  const U32 step = static_cast<U32>(state.range(0));
  S32 position = 0;
  {
    // Once before timing: the ping colours the sectors it covers.
    const size_t written = s_nColoursWritten([](void* pStep) { T_N_HISTORY_vProcessPPISonar(0, 2, *static_cast<U32*>(pStep), TRUE); },
                                             const_cast<U32*>(&step));
    BENCH_vRequire(written >= step, "the ping coloured " + std::to_string(written) + " entries of the store");
    state.counters["entries"] = static_cast<double>(written);
  }
  for (auto _ : state) {
    T_N_HISTORY_vProcessPPISonar(position, 2, step, TRUE);
    position = (position + static_cast<S32>(step)) % PPI_SECTORS;
  }
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_Ping)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
