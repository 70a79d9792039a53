// Benchmarks of the live chart's raster blits on a full 1024 x 600 chart pane, each beside the
// view task's frame budget of 100 ms ("pass_ms", "budget_percent") and beside memcpy of the
// pane's 1,228,800 bytes ("memcpy_ms"):
// - the depth blit of a 1600 x 1600 raster (a band pattern of 12 colours with a transparent
//   rim) at rotation 0 (nearest sampling) and 0.3 rad (bilinear), at full opacity (t = 256, the
//   exact-copy path) and at half (t = 128, blended);
// - the bottom-type blit of a 1024 x 1024 raster of levels at 0.5 (enlarged, bilinear) and 2
//   (reduced, nearest) raster cells per pixel, unrotated.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "nav/overlay/t_nav_smx_blit.h"

#include "bench_check.h"

namespace {

constexpr double kFrameBudgetSeconds = 0.100;
constexpr S32 W = 1024, H = 600;

struct Pane {
  std::vector<U16> pixels = std::vector<U16>(static_cast<size_t>(W) * H, 0x4208);
  BITMAP bmp = {};
  Pane() {
    bmp.pBuffer = reinterpret_cast<U32*>(pixels.data());
    bmp.pixels_wide = bmp.pixels_wide_full_screen = W;
    bmp.pixels_high = bmp.pixels_high_full_screen = H;
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = W - 1;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = H - 1;
    bmp.__u32PixelWidthOfBuffer = W;
    bmp.__u32PixelHeightOfBuffer = H;
  }
};

double MemcpyMs(void) {
  std::vector<U8> a(static_cast<size_t>(W) * H * 2, 1), b(a.size());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; i++) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 50;
}

void Report(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double seconds = state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0.0;
  state.counters["pass_ms"] = seconds * 1000.0;
  state.counters["frame_budget_ms"] = kFrameBudgetSeconds * 1000.0;
  state.counters["budget_percent"] = seconds / kFrameBudgetSeconds * 100.0;
  static const double s_dMemcpy = MemcpyMs();
  state.counters["memcpy_ms"] = s_dMemcpy;
}

const std::vector<U8>& DepthRaster(void) {
  static const std::vector<U8> r = [] {
    std::vector<U8> v(1600u * 1600u);
    for (S32 y = 0; y < 1600; y++)
      for (S32 x = 0; x < 1600; x++)
        v[static_cast<size_t>(y) * 1600 + x] = static_cast<U8>(x < 20 || y < 20 ? 0 : 1 + ((x + 2 * y) / 37) % 12);
    return v;
  }();
  return r;
}

// Rotation in milliradians, opacity t.
void BM_DepthBlit(benchmark::State& state) {
  Pane pane;
  std::vector<T_NAV_SMX_CLR> palette(32);
  for (U32 i = 0; i < 32; i++)
    palette[i] = T_NAV_SMX_CLR{static_cast<U8>(i * 8), static_cast<U8>(255 - i * 8), static_cast<U8>(i * 5), 200};
  palette[0].a = static_cast<U8>(state.range(1) >= 256 ? 255 : state.range(1));
  T_NAV_vUpdateSMXNeonColorPaletteVector(palette.data(), 13);
  const IMAGE32 image = {DepthRaster().data(), nullptr, 1600, 1600, 0};
  const T_NAV_SMX_DEPTH_FRAME f = {0, 1599, 1, 1600, 800.0, 800.0, 0};
  const double a = static_cast<double>(state.range(0)) / 1000.0;
  vPutRotatedSMX_V2(&pane.bmp, &image, a, 0, 0, W, H, &f);
  BENCH_vRequire(BENCH_nPixelsNot(pane.pixels.data(), pane.pixels.size(), 0x4208) > 0, "the depth raster drew no pixel");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    vPutRotatedSMX_V2(&pane.bmp, &image, a, 0, 0, W, H, &f);
    benchmark::DoNotOptimize(pane.pixels.data());
  }
  Report(state, start);
}
BENCHMARK(BM_DepthBlit)->Args({0, 256})->Args({0, 128})->Args({300, 256})->Args({300, 128})->Unit(benchmark::kMillisecond);

// Raster cells per pixel in hundredths.
void BM_BottomTypeBlit(benchmark::State& state) {
  Pane pane;
  std::vector<U8> raster(1024u * 1024u);
  for (S32 y = 0; y < 1024; y++)
    for (S32 x = 0; x < 1024; x++) raster[static_cast<size_t>(y) * 1024 + x] = static_cast<U8>(16 + ((x / 9 + y / 13) * 5) % 200);
  T_NAV_SMX_BT_FRAME f = {};
  f.bValidBT = TRUE;
  for (U32 i = 0; i < 32; i++) f.BTColor[i] = T_NAV_SMX_CLR{static_cast<U8>(i * 6), static_cast<U8>(i * 3), static_cast<U8>(200 - i * 4), 255};
  f.s32BTTransparentColorIndex = 31;
  f.u16BTTransparency = 180;
  f.dScale = static_cast<double>(state.range(0)) / 100.0;
  f.dScrCenterPixX = f.dScrCenterPixY = 512;
  const IMAGE32 image = {raster.data(), nullptr, 1024, 1024, 0};
  vPutRotatedBT(&pane.bmp, &image, 0.0, 0, 0, W, H, &f);
  BENCH_vRequire(BENCH_nPixelsNot(pane.pixels.data(), pane.pixels.size(), 0x4208) > 0, "the bottom-type raster drew no pixel");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    vPutRotatedBT(&pane.bmp, &image, 0.0, 0, 0, W, H, &f);

    benchmark::DoNotOptimize(pane.pixels.data());
  }
  Report(state, start);
}
BENCHMARK(BM_BottomTypeBlit)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
