// The process task's per-ping road beside the 40 ms between two pings ("ping_ms"): one ping of
// each of three beams (200 kHz, low frequency, down-looking imaging) through the whole road
// (filter stage, two TVG passes, depth offset, noise removal, bottom search, depth choice and
// publication, fish, accumulator merge) at 2,048, 20,000 and 71,000 samples; the fish scan
// alone; adding one column to a fish history and drawing the fish of all 1,044 columns of a
// full history into a 1044 x 600 window beside the 100 ms of a frame ("frame_ms").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/process/s_depth.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/process/t_n_process.h"
#include "sonar/process/t_n_process_depth.h"
#include "sonar/sonar_seams.h"
#include "support/test_bitmap.h"

#include "bench_check.h"

namespace {

constexpr double kPingMs = 40.0;
constexpr double kFrameMs = 100.0;
U64 s_now = 1000;

U64 Now(void) { return s_now; }

// One ping through the road; the descriptor taken back from the pool's queue.
void Road(PING_DESCRIPTOR* p) {
  T_N_PROCESS_vProcessPing(p);
  PING_DESCRIPTOR* back = nullptr;
  while (L_QUEUE_Get(Q_PING, &back) == 0) continue;
}

void s_vServices() {
  static bool started = false;
  if (started) return;
  started = true;
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  MBOX_Init();
  QUEUE_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  vInitializeAccumulators();
  T_N_HISTORY_vLinkColumnStores();  // the column stores the pacing fills
  // The pool's queue of descriptor pointers, where the road gives each ping's descriptor back.
  static PING_DESCRIPTOR* queue[64];
  L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), 64, queue, 0);
  static SONAR_SEAMS seams = {};
  seams.L_CLOCK_qwGetTimeInMillis = Now;
  SONAR_vSetSeams(&seams);
  T_N_PROCESS_vSetDepthClock(Now);
  T_N_PROCESS_vStart();
  while (void* m = L_MBOX_Receive(M_PROCESS)) T_N_PROCESS_bHandleMessage(m);
}

// A ping of n samples: surface clutter, noise, two fish echoes and a bottom at 60 % of the range.
struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  Ping(BEAM beam, U32 n) : raw(PING_MAX_SAMPLES), tvg(PING_MAX_SAMPLES) {
    for (U32 i = 0; i < n; i++) raw[i] = static_cast<U8>(8 + ((i * 37) ^ (i >> 3)) % 5);
    for (U32 i = 0; i < 40 && i < n; i++) raw[i] = static_cast<U8>(200 - 4 * i);
    const U32 bottom = n * 3 / 5;
    for (U32 i = bottom; i < n && i < bottom + 60; i++) raw[i] = 240;
    for (U32 f : {n / 5, n * 2 / 5}) {
      raw[f] = 60;
      raw[f + 1] = 160;
      raw[f + 2] = 60;
    }
    d.Beam = beam;
    d.u8TransmitCycles = 10;
    d.u32NumberOfSamples = n;
    d.u32SamplePeriodMicroSeconds = 26;
    d.u8Transducer = 15;
    d.u32TransmitFrequencyHertz = beam == BEAM_200KHZ ? 200000 : beam == BEAM_LF ? 83000 : 455000;
    d.u8NoiseLevel = 10;
    d.u8PeakNoiseLevel = 12;
    d.bIsLocal = TRUE;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
  }
};

void BM_RoadThreeBeams(benchmark::State& state) {
  s_vServices();
  const U32 n = static_cast<U32>(state.range(0));
  Ping a(BEAM_200KHZ, n), b(BEAM_LF, n), c(BEAM_DI, n);
  {
    // Once before timing: within a second of pings the road finds the bottom of the 200 kHz
    // ping (60 % of its range).
    const double dBottom = n * 3 / 5 * a.d.u32SamplePeriodMicroSeconds * 1463.0 / 2e6;
    PING_DESCRIPTOR d = a.d;
    int pings = 0;
    for (; pings < 100 && !(std::fabs(d.fDepthMetres - dBottom) < 0.1 * dBottom); pings++) {
      d = a.d;
      Road(&d);
      s_now += 40;
    }
    state.counters["pings_to_bottom"] = pings;
    BENCH_vRequire(std::fabs(d.fDepthMetres - dBottom) < 0.1 * dBottom,
                   "the road found the bottom at " + std::to_string(d.fDepthMetres) + " m, not " + std::to_string(dBottom) + " m");
  }
  for (auto _ : state) {
    for (Ping* p : {&a, &b, &c}) {
      PING_DESCRIPTOR d = p->d;  // the road shifts and rewrites; each ping starts the same
      Road(&d);
      benchmark::DoNotOptimize(d.fDepthMetres);
    }
    s_now += 40;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3);
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_RoadThreeBeams)->Arg(2048)->Arg(20000)->Arg(71000)->Unit(benchmark::kMillisecond);

void BM_ScanForFish(benchmark::State& state) {
  s_vServices();
  const U32 n = static_cast<U32>(state.range(0));
  Ping p(BEAM_200KHZ, n);
  // The gained samples as the road hands them to the scan: the noise removed (clear water is
  // zero), two fish of seven samples each above the bottom.
  std::fill(p.tvg.begin(), p.tvg.end(), 0);
  for (U32 f : {n / 5, n * 2 / 5}) {
    const U8 bump[7] = {40, 90, 140, 170, 140, 90, 40};
    std::copy(bump, bump + 7, p.tvg.begin() + f);
  }
  p.d.fDepthMetres = static_cast<float>(n * 3 / 5 * 26 * 1463.0 / 2e6);
  FISH_TARGET_LIST list{};
  S_ZADIZA_vScanForFish(&list, &p.d, WATER_FRESH, 5);
  BENCH_vRequire(list.u8NumberOfTargets == 2, "the scan found " + std::to_string(list.u8NumberOfTargets) + " of the two Zadi ZA targets");
  for (auto _ : state) {
    S_ZADIZA_vScanForFish(&list, &p.d, WATER_FRESH, 5);
    benchmark::DoNotOptimize(list.u8NumberOfTargets);
  }
  state.counters["ping_ms"] = kPingMs;
}
BENCHMARK(BM_ScanForFish)->Arg(2048)->Arg(71000);

void BM_AddFishColumn(benchmark::State& state) {
  s_vServices();
  auto history = std::make_unique<FISH_TARGET_HISTORY>();
  S_ZADIZA_vInitialiseHistory(history.get());
  FISH_TARGET_LIST list{};
  list.u8NumberOfTargets = MAX_FISH_TARGETS;
  U32 k = 0;
  const auto add = [&] {
    for (U32 t = 0; t < MAX_FISH_TARGETS; t++) {
      FISH_TARGET& f = list.target[t];
      f = FISH_TARGET{};
      f.u32DepthInSamples = 200 + 100 * t + (k % 8);
      f.u8Size = static_cast<U8>(t % 3);
      f.u8Peak = 150;
      f.beam = BEAM_200KHZ;
      f.criteria = {20, 250, FALSE, 10, 1000, 100};
    }
    S_ZADIZA_vAddFishTargetListToHistory(history.get(), &list);
    S_ZADIZA_vCheckAlarm(history.get(), 0);
    k++;
  };
  const U16 before = history->u16IndexToMostRecentTargets;
  add();
  BENCH_vRequire(history->u16IndexToMostRecentTargets != before, "the column was not added");
  for (auto _ : state) add();
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_AddFishColumn);

void BM_DrawFishHistory(benchmark::State& state) {
  s_vServices();
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  auto history = std::make_unique<FISH_TARGET_HISTORY>();
  S_ZADIZA_vInitialiseHistory(history.get());
  // Two fish a column, one of them with its depth label every eighth column.
  for (U32 c = 0; c < HISTORY_RING_COLUMNS; c++) {
    FISH_TARGET_LIST& l = history->Items[c];
    l.u8NumberOfTargets = 2;
    for (U32 t = 0; t < 2; t++) {
      l.target[t] = FISH_TARGET{};
      l.target[t].u32DepthInSamples = 100 + 200 * t + c % 50;
      l.target[t].u8Size = static_cast<U8>((c + t) % 3);
      l.target[t].beam = static_cast<BEAM>(t);
      l.target[t].bIdPlusThisFish = c % 8 == 0 && t == 0 ? TRUE : FALSE;
    }
  }
  history->u16IndexToMostRecentTargets = HISTORY_RING_COLUMNS - 1;
  std::vector<U32> store(1044 * 600 / 2);
  BITMAP bmp;
  TEST_vBitmapOver(&bmp, &store, 1044, 600);
  S_ZADIZA_vDrawStandardFishHistory(&bmp, history.get(), 0, 1043, 0, 599, 0, 700, U_METRES, 0xFFFF, FALSE);
  BENCH_vRequire(BENCH_nNonZero(store.data(), store.size() * 4) > 0, "the fish history drew no pixel");
  for (auto _ : state) {

    S_ZADIZA_vDrawStandardFishHistory(&bmp, history.get(), 0, 1043, 0, 599, 0, 700, U_METRES, 0xFFFF, FALSE);
    benchmark::DoNotOptimize(store.data());
  }
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_DrawFishHistory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
