// Benchmarks of the navigation info boxes and the almanac behind them.
//
// - ASTRO_bGetSunriseSunsetTimes with a new position each time (the shared instance rebuilt) and
//   with the same position, in microseconds, beside the view task's 100 ms frame ("frame_percent").
// - The sunrise, moon-phase and three-row boxes drawn into a 158 x 98 bitmap, beside filling the
//   same bitmap (G_BMP_vSet) as the reference of drawing its 98 lines once.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/text/g_truetype.h"
#include "nav/infobox/astro_info.h"
#include "nav/infobox/t_nav_infobox.h"
#include "nav/task/t_nav_services.h"

#include "bench_check.h"

namespace {

// The view task's 100 ms frame in microseconds; Report divides by it to give the frame share.
constexpr double kFrameMicroseconds = 100000.0;
constexpr S32 W = 158, H = 98;

// Runs its body only on the first call, because BM_DrawBox calls it again for each of its three
// captures. The fixed readings stored at the end are written with no expiry, so a long run does
// not outlast them.
void Init(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), 44.5f, 2, D_POSITION_LAT, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ILND"), -80.25f, 2, D_POSITION_LON, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 1718928000, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SITF"), 1, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// A 158 x 98 bitmap over its own zeroed memory. Two pixels share each U32, so 15,484 pixels need
// 7,742 words, and one spare word follows. pBuffer points into the object's own vector, so a
// copied Box would still draw into the original's store.
struct Box {
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bmp = {};
  Box() {
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = W;
    bmp.pixels_high = bmp.pixels_high_full_screen = H;
    // The clip edges are inclusive, hence 157 and 97; the edges not set here stay 0 from the
    // initialiser.
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = W - 1;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = H - 1;
    bmp.__u32PixelWidthOfBuffer = W;
    bmp.__u32PixelHeightOfBuffer = H;
  }
};

// Averages the wall time of the whole loop, so call it only after the loop, when iterations()
// holds the final count. For example, 0.5 s over 1,000 iterations gives 500 us and 0.5 percent of
// a frame.
void Report(benchmark::State& state, double seconds) {
  const double us = seconds / static_cast<double>(state.iterations()) * 1e6;
  state.counters["us"] = us;
  state.counters["frame_percent"] = us / kFrameMicroseconds * 100.0;
}

void BM_SunriseNewPosition(benchmark::State& state) {
  U32 a[6];
  double lon = -80.0;
  BENCH_vRequire(ASTRO_bGetSunriseSunsetTimes(44.5, lon, 2024, 6, 21, 0.0, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]),
                 "no sunrise or sunset computed");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The step makes each position differ from the last, so no call can reuse the previous result;
    // a million iterations shift the longitude by only one degree.
    lon += 1e-6;
    benchmark::DoNotOptimize(ASTRO_bGetSunriseSunsetTimes(44.5, lon, 2024, 6, 21, 0.0, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]));
  }
  Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_SunriseNewPosition);

void BM_SunriseSamePosition(benchmark::State& state) {
  U32 a[6];
  // Besides checking the result, this untimed call uses the loop's exact arguments, so even the
  // first timed call repeats a position.
  BENCH_vRequire(ASTRO_bGetSunriseSunsetTimes(44.5, -80.25, 2024, 6, 21, 0.0, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]),
                 "no sunrise or sunset computed");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    benchmark::DoNotOptimize(ASTRO_bGetSunriseSunsetTimes(44.5, -80.25, 2024, 6, 21, 0.0, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]));
  Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_SunriseSamePosition);

void BM_DrawBox(benchmark::State& state, void (*pfn)(BITMAP*, POINT*, U32, U32)) {
  Init();
  Box box;
  {
    POINT at{0, 0};
    pfn(&box.bmp, &at, 0, 0);
    BENCH_vRequire(BENCH_nNonZero(box.store.data(), box.store.size() * 4) > 0, "the box drew no pixel");
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Set afresh for each draw, as the renderer takes a non-const pointer and may change the
    // point.
    POINT at{0, 0};
    pfn(&box.bmp, &at, 0, 0);
    benchmark::DoNotOptimize(box.store.data());
  }
  Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK_CAPTURE(BM_DrawBox, sunrise, IBRF_vRenderSunriseSunsetInfoBox);
BENCHMARK_CAPTURE(BM_DrawBox, moon_phase, IBRF_vRenderMoonPhaseInfoBox);
BENCHMARK_CAPTURE(BM_DrawBox, three_row, IBRF_vRenderDistanceToGoOverTimeToGoInfoBox);

void BM_FillReference(benchmark::State& state) {
  Box box;
  G_BMP_vSet(&box.bmp, 0x1234);
  // Counts pixels that differ from the fill, over W * H only, leaving out the spare word. The
  // store starts at zero, so a fill that did nothing would fail here.
  BENCH_vRequire(BENCH_nPixelsNot(box.store.data(), static_cast<size_t>(W) * H, 0x1234) == 0, "the box was not filled");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    G_BMP_vSet(&box.bmp, 0x1234);

    benchmark::DoNotOptimize(box.store.data());
  }
  Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_FillReference);

}  // namespace
