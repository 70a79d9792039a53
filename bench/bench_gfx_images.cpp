// Benchmarks of the image, icon and circle drawers.
//
// - 100 form-3 (nibble-run-length coded) icons of 32 x 32 per round, beside the same icons
//   stored uncoded as form 2.
// - G_IMAGE32_vPut of a 400 x 400 image with run records, beside memcpy of its 640,000 bytes
//   of pixels (the copy a plain 32-bit blit would do).
// - G_IMAGE32_vPutRotated of a 200 x 200 image at 30 degrees, beside the frame budget of 100 ms
//   ("frame_ms" per drawing, "budget_percent" of one frame).
// - A filled circle of diameter 500 (G_CIRCLE_vDrawFilled), beside the same budget.
// Each checks once before timing that it drew (pixels changed) or copied; they report, never
// fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_circle.h"
#include "gfx/image/g_icon.h"
#include "gfx/image/g_image32.h"
#include "gfx/image/u_rle_nibble.h"

#include "bench_check.h"

namespace {

constexpr double kFrameBudgetMs = 100.0;

class Screen {
 public:
  Screen() : m_pixels(G_SCREEN_PIXELS / 2, 0) { G_BUFFERS_pCreateBitmap(1024, 600, &m_bitmap, m_pixels.data()); }
  BITMAP* get() { return &m_bitmap; }
  size_t nDrawn() const { return BENCH_nPixelsNot(m_pixels.data(), G_SCREEN_PIXELS, 0); }  // pixels not black

 private:
  std::vector<U32> m_pixels;
  BITMAP m_bitmap{};
};

void ReportFrame(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  double rounds = static_cast<double>(state.iterations());
  double ms = rounds > 0 ? elapsed.count() / rounds : 0.0;
  state.counters["frame_ms"] = ms;
  state.counters["frame_budget_ms"] = kFrameBudgetMs;
  state.counters["budget_percent"] = ms / kFrameBudgetMs * 100.0;
}

// A 32 x 32 icon picture like the set's: a rounded symbol on a transparent ground, top row first.
std::vector<U8> IconNibbles(void) {
  std::vector<U8> bytes(32 * 32 / 2, 0);
  for (int r = 0; r < 32; r++) {
    for (int x = 0; x < 32; x++) {
      double d = std::hypot(x - 15.5, r - 15.5);
      int v = (d < 9) ? 7 : (d < 11 ? 0 : (d < 14 && (x + r) % 7 == 0 ? 4 : 15));
      int i = r * 32 + x;
      bytes[i / 2] |= static_cast<U8>(i % 2 == 0 ? v << 4 : v);
    }
  }
  return bytes;
}

void BM_IconsCoded(benchmark::State& state) {
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  std::vector<U8> plain = IconNibbles();
  std::vector<U8> coded(plain.size(), 0);
  int n = U_RLE_NIBBLE_nCompress(plain.data(), coded.data(), static_cast<int>(plain.size()));
  coded.resize(n > 0 ? static_cast<size_t>(n) : 0);
  const U8 transparent = 15;
  ICON icon = {coded.data(), &transparent, 32, 32, ICON_RLE_TRANSPARENT_COLOR};
  Screen screen;
  {
    for (int i = 0; i < 100; i++) {
      POINT at = {(i % 25) * 40, (i / 25) * 40};
      G_ICON_vPut(screen.get(), &icon, &at);
    }
  }
  if (!BENCH_bDidWork(state, screen.nDrawn() > 0, "the icons drew no pixel")) return;
  for (auto _ : state) {
    for (int i = 0; i < 100; i++) {
      POINT at = {(i % 25) * 40, (i / 25) * 40};
      G_ICON_vPut(screen.get(), &icon, &at);
    }
    benchmark::ClobberMemory();
  }
  state.counters["coded_bytes"] = static_cast<double>(coded.size());
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_IconsCoded);

void BM_IconsUncoded(benchmark::State& state) {
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  std::vector<U8> plain = IconNibbles();
  const U8 transparent = 15;
  ICON icon = {plain.data(), &transparent, 32, 32, ICON_TRANSPARENT_COLOR};
  Screen screen;
  {
    for (int i = 0; i < 100; i++) {
      POINT at = {(i % 25) * 40, (i / 25) * 40};
      G_ICON_vPut(screen.get(), &icon, &at);
    }
  }
  if (!BENCH_bDidWork(state, screen.nDrawn() > 0, "the icons drew no pixel")) return;
  for (auto _ : state) {
    for (int i = 0; i < 100; i++) {
      POINT at = {(i % 25) * 40, (i / 25) * 40};
      G_ICON_vPut(screen.get(), &icon, &at);
    }
    benchmark::ClobberMemory();
  }
  state.counters["plain_bytes"] = static_cast<double>(plain.size());
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_IconsUncoded);

// 400 x 400: each row a few opaque runs, a blended stretch and a transparent gap, as a gauge
// face is stored.
std::vector<U8> GaugeStream(void) {
  std::vector<U8> stream;
  auto pixel = [&](U8 r, U8 g, U8 b, U8 a) { stream.insert(stream.end(), {r, g, b, a}); };
  auto run = [&](U16 n) { stream.insert(stream.end(), {0x5A, static_cast<U8>(n & 0xFF), static_cast<U8>(n >> 8), 0}); };
  for (int row = 0; row < 400; row++) {
    pixel(0, 0, 0, 0);
    run(49);
    pixel(200, 200, 200, 255);
    run(149);
    for (int i = 0; i < 20; i++) pixel(255, 128, static_cast<U8>(i * 12), static_cast<U8>(60 + i * 8));
    pixel(20, 40, 80, 255);
    run(129);
    pixel(0, 0, 0, 0);
    run(49);
  }
  return stream;
}

void BM_Image32Put(benchmark::State& state) {
  std::vector<U8> stream = GaugeStream();
  IMAGE32 image = {stream.data(), nullptr, 400, 400, 5};
  Screen screen;
  POINT at = {300, 100};
  G_IMAGE32_vPut(screen.get(), &image, &at);
  if (!BENCH_bDidWork(state, screen.nDrawn() > 0, "the image drew no pixel")) return;
  for (auto _ : state) {
    G_IMAGE32_vPut(screen.get(), &image, &at);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 400 * 400 * 4);
}
BENCHMARK(BM_Image32Put);

void BM_Image32MemcpyReference(benchmark::State& state) {
  std::vector<U8> source(400 * 400 * 4, 0x5A);
  std::vector<U8> dest(source.size());
  memcpy(dest.data(), source.data(), source.size());
  if (!BENCH_bDidWork(state, BENCH_nBytesDiffer(dest.data(), source.data(), source.size()) == 0, "memcpy copied nothing"))
    return;
  for (auto _ : state) {
    memcpy(dest.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_Image32MemcpyReference);

void BM_Image32Rotated30(benchmark::State& state) {
  std::vector<U8> stream;
  for (int v = 0; v < 200; v++) {
    for (int u = 0; u < 200; u++) {
      stream.insert(stream.end(), {static_cast<U8>(u), static_cast<U8>(v), 128, static_cast<U8>((u + v) % 2 ? 255 : 160)});
    }
  }
  IMAGE32 image = {stream.data(), nullptr, 200, 200, 5};
  Screen screen;
  POINT anchor = {512, 300};
  POINT centre = {100, 100};
  auto start = std::chrono::steady_clock::now();
  G_IMAGE32_vPutRotated(screen.get(), &image, &anchor, &centre, 30.0 * M_PI / 180.0);
  if (!BENCH_bDidWork(state, screen.nDrawn() > 0, "the rotated image drew no pixel")) return;
  for (auto _ : state) {
    G_IMAGE32_vPutRotated(screen.get(), &image, &anchor, &centre, 30.0 * M_PI / 180.0);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, start);
}
BENCHMARK(BM_Image32Rotated30);

void BM_CircleFilled500(benchmark::State& state) {
  Screen screen;
  POINT centre = {512, 300};
  auto start = std::chrono::steady_clock::now();
  G_CIRCLE_vDrawFilled(screen.get(), 0xF800, &centre, 500);
  if (!BENCH_bDidWork(state, screen.nDrawn() > 0, "the circle drew no pixel")) return;
  for (auto _ : state) {
    G_CIRCLE_vDrawFilled(screen.get(), 0xF800, &centre, 500);
    benchmark::ClobberMemory();
  }
  ReportFrame(state, start);
}
BENCHMARK(BM_CircleFilled500);

}  // namespace
