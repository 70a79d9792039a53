// Benchmarks of the raster core and the display pages.
//
// - G_BMP_vSet of one full screen (1024 x 600 RGB565), beside memset of its 1,228,800 bytes.
// - G_BOX_vDrawFilled and G_BOX_vDrawFilledAlpha over the full screen, beside the frame
//   budget of 100 ms ("frame_ms" per box, "budget_percent" of one frame).
// - 1,000 lines of about 300 pixels in random directions inside the screen, per round.
// - 10,000 short horizontal runs (8 to 39 pixels) per round.
// - A show of a display page on the host framebuffer (no vertical-sync wait) without and with
//   the 3D merge (two page copies and the key blit), beside the 100 ms frame budget.
// Each checks once before timing that it drew (pixels changed); they report, never fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "board/devices/dd_lcd.h"
#include "board/devices/dd_lcd_egl.h"
#include "board/host/fb_device.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_line.h"

#include "bench_check.h"

namespace {

constexpr double kFrameBudgetMs = 100.0;

// A full-screen bitmap over a buffer of its own.
class Screen {
 public:
  Screen() : m_pixels(G_SCREEN_PIXELS / 2, 0) { G_BUFFERS_pCreateBitmap(1024, 600, &m_bitmap, m_pixels.data()); }
  BITMAP* get() { return &m_bitmap; }
  U32* data() { return m_pixels.data(); }

 private:
  std::vector<U32> m_pixels;
  BITMAP m_bitmap{};
};

// Wall time per round beside the frame budget.
class FrameTimer {
 public:
  FrameTimer() : m_start(std::chrono::steady_clock::now()) {}
  void vReport(benchmark::State& state) const {
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - m_start;
    double rounds = static_cast<double>(state.iterations());
    double ms = rounds > 0 ? elapsed.count() / rounds : 0.0;
    state.counters["frame_ms"] = ms;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["budget_percent"] = ms / kFrameBudgetMs * 100.0;
  }

 private:
  std::chrono::steady_clock::time_point m_start;
};

void BM_G_BMP_vSet_Screen(benchmark::State& state) {
  Screen screen;
  G_BMP_vSet(screen.get(), 0x1234);
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(screen.data(), G_SCREEN_PIXELS, 0x1234) == 0, "the screen was not set"))
    return;
  COLOR color = 0;
  for (auto _ : state) {
    G_BMP_vSet(screen.get(), color++);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * G_SCREEN_BYTES);
}
BENCHMARK(BM_G_BMP_vSet_Screen);

// Reference: memset of the same bytes.
void BM_memset_Screen(benchmark::State& state) {
  Screen screen;
  int value = 0;
  size_t count = G_SCREEN_BYTES;
  memset(screen.data(), 0x12, count);
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(screen.data(), G_SCREEN_PIXELS, 0x1212) == 0, "the screen was not set"))
    return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(memset(screen.data(), value++, count));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * G_SCREEN_BYTES);
}
BENCHMARK(BM_memset_Screen);

void BM_G_BOX_vDrawFilled_Screen(benchmark::State& state) {
  Screen screen;
  POINT origin{0, 0};
  G_BOX_vDrawFilled(screen.get(), 0x1234, &origin, 1024, 600);
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(screen.data(), G_SCREEN_PIXELS, 0x1234) == 0, "the box was not filled"))
    return;
  FrameTimer timer;
  COLOR color = 0;
  for (auto _ : state) {
    G_BOX_vDrawFilled(screen.get(), color++, &origin, 1024, 600);
    benchmark::ClobberMemory();
  }
  timer.vReport(state);
  state.SetLabel("full-screen fill beside the 100 ms frame budget");
}
BENCHMARK(BM_G_BOX_vDrawFilled_Screen)->Unit(benchmark::kMillisecond);

void BM_G_BOX_vDrawFilledAlpha_Screen(benchmark::State& state) {
  Screen screen;
  POINT origin{0, 0};
  G_BOX_vDrawFilledAlpha(screen.get(), 0xFFFF, &origin, 1024, 600, 128);
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(screen.data(), G_SCREEN_PIXELS, 0) == G_SCREEN_PIXELS,
                      "the blend changed not every pixel"))
    return;
  FrameTimer timer;
  for (auto _ : state) {
    G_BOX_vDrawFilledAlpha(screen.get(), 0xFFFF, &origin, 1024, 600, 128);
    benchmark::ClobberMemory();
  }
  timer.vReport(state);
  state.SetLabel("full-screen blend beside the 100 ms frame budget");
}
BENCHMARK(BM_G_BOX_vDrawFilledAlpha_Screen)->Unit(benchmark::kMillisecond);

void BM_G_LINE_vDraw_1000Lines(benchmark::State& state) {
  Screen screen;
  std::mt19937 random(1);
  std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
  std::uniform_int_distribution<S32> x(150, 873), y(150, 449);
  std::vector<POINT> ends;
  for (int i = 0; i < 1000; i++) {
    double a = angle(random);
    POINT centre{x(random), y(random)};
    ends.push_back({centre.x - static_cast<S32>(150 * std::cos(a)), centre.y - static_cast<S32>(150 * std::sin(a))});
    ends.push_back({centre.x + static_cast<S32>(150 * std::cos(a)), centre.y + static_cast<S32>(150 * std::sin(a))});
  }
  for (size_t i = 0; i < ends.size(); i += 2) G_LINE_vDraw(screen.get(), 0xFFFF, &ends[i], &ends[i + 1]);
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(screen.data(), G_SCREEN_PIXELS, 0) > 0, "the lines drew no pixel"))
    return;
  FrameTimer timer;
  for (auto _ : state) {
    for (size_t i = 0; i < ends.size(); i += 2) G_LINE_vDraw(screen.get(), static_cast<COLOR>(i), &ends[i], &ends[i + 1]);
    benchmark::ClobberMemory();
  }
  timer.vReport(state);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
  state.SetLabel("1,000 lines of about 300 px per round");
}
BENCHMARK(BM_G_LINE_vDraw_1000Lines)->Unit(benchmark::kMillisecond);

void BM_G_LINE_vDraw_10000Runs(benchmark::State& state) {
  Screen screen;
  std::mt19937 random(2);
  std::uniform_int_distribution<S32> x(0, 980), y(0, 599), length(8, 39);
  std::vector<POINT> ends;
  for (int i = 0; i < 10000; i++) {
    POINT start{x(random), y(random)};
    ends.push_back(start);
    ends.push_back({start.x + length(random), start.y});
  }
  for (size_t i = 0; i < ends.size(); i += 2) G_LINE_vDraw(screen.get(), 0xFFFF, &ends[i], &ends[i + 1]);
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(screen.data(), G_SCREEN_PIXELS, 0) > 0, "the runs drew no pixel"))
    return;
  FrameTimer timer;
  for (auto _ : state) {
    for (size_t i = 0; i < ends.size(); i += 2) G_LINE_vDraw(screen.get(), static_cast<COLOR>(i), &ends[i], &ends[i + 1]);
    benchmark::ClobberMemory();
  }
  timer.vReport(state);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
  state.SetLabel("10,000 short horizontal runs per round");
}
BENCHMARK(BM_G_LINE_vDraw_10000Runs)->Unit(benchmark::kMillisecond);

BOOLEAN s_bBirdsEye(void) { return TRUE; }

// One show per round: fetch a page, show it (the previous page goes back to idle). The host
// framebuffer's vertical-sync wait is switched off, so the round is the driver's own work.
void s_vShow(benchmark::State& state, bool merge) {
  static bool ready = [] {
    MUTEX_Init();
    SEMA_Init();
    H_DATABASE_vInit();
    setenv("TOLVIN_VSYNC_HZ", "0", 1);
    FB_DEVICE_vStart();
    FB_DEVICE_vReadSettings();
    if (DD_LCD_EGL_pu16Pixmap(0) == nullptr) {
      create_pixmap_surfaces(EGL_NO_DISPLAY, nullptr, g_pixmaps, DD_LCD_EGL_PIXMAPS, 1024, 600);
    }
    DD_LCD_vSetBirdsEyeQuery(s_bBirdsEye);
    DD_LCD_vInit();
    return true;
  }();
  (void)ready;
  H_DATABASE_bUpdateValueBoolean(FCID("SP3E"), merge ? TRUE : FALSE, 2);
  {
    // Once before timing: a page of one colour reaches the screen; with the merge, a page of
    // the key colour shows the 3D picture's colour instead.
    constexpr U16 kPage = 0x001F, k3D = 0x07E0;
    const U16 u16Want = merge ? k3D : kPage;
    U32* page = DD_LCD_pu32GetDisplayBuffer();
    BENCH_vRequire(page != nullptr, "no free display page");
    std::fill_n(reinterpret_cast<U16*>(page), G_SCREEN_PIXELS, merge ? DD_LCD_KEY_COLOR : kPage);
    if (merge) {
      BENCH_vRequire(DD_LCD_bMerge3DActive(), "the 3D merge is not active (no 3D pixmaps)");
      std::fill_n(DD_LCD_EGL_pu16Pixmap(0), G_SCREEN_PIXELS, k3D);
    }
    const U32 u32Presents = FB_DEVICE_u32PresentCount();
    DD_LCD_vDisplayScreen(page);
    std::vector<U16> shown(G_SCREEN_PIXELS);
    BENCH_vRequire(FB_DEVICE_u32PresentCount() == u32Presents + 1 && FB_DEVICE_bCopyScannedPage(shown.data()) &&
                       BENCH_nPixelsNot(shown.data(), shown.size(), u16Want) == 0,
                   merge ? "the show did not merge the 3D picture into the screen" : "the show did not put the page on the screen");
  }
  FrameTimer timer;
  for (auto _ : state) {
    U32* page = DD_LCD_pu32GetDisplayBuffer();
    if (page == nullptr) {
      state.SkipWithError("no free display page");
      break;
    }
    DD_LCD_vDisplayScreen(page);
  }
  timer.vReport(state);
  state.SetLabel(merge ? "show with the 3D merge beside the 100 ms frame budget"
                       : "show without the merge beside the 100 ms frame budget");
}

void BM_DD_LCD_Show(benchmark::State& state) { s_vShow(state, false); }
BENCHMARK(BM_DD_LCD_Show)->Unit(benchmark::kMillisecond);

void BM_DD_LCD_ShowWith3DMerge(benchmark::State& state) { s_vShow(state, true); }
BENCHMARK(BM_DD_LCD_ShowWith3DMerge)->Unit(benchmark::kMillisecond);

}  // namespace
