// Benchmarks of the image toolkit, each beside its reference:
// - a 1024 x 768 JPEG read 1:1 into depth 2, beside the same decode by libjpeg alone;
// - a 1024 x 1024 region of a 4096 x 4096 TPG (256 tiles) into 512 x 512, with a cold cache
//   (emptied before each read) and a warm one;
// - a 1024 x 1024 JPEG 2000 of 256-pixel tiles into 256 x 256 (reduction 4 through the 64-pixel
//   cache), beside one region decode at reduction 4 through the wrapper alone;
// - itlCopyImage 24 to 16 bits bilinear 1024² to 600², and itlRotateImage of the chart's 1554²
//   square into 1350 x 768, beside memcpy of the target's bytes (the frame budget is 100 ms).
// They report; they never fail. Files are written into the board folder's /tmp/bench.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "support/image_files.h"
#include "support/jp2_opj.h"
#include "support/tpg_writer.h"
#include "terrain/image/iit_jp2.h"
#include "terrain/image/iit_toolkit.h"
#include "terrain/t_chart_3d_toolkit.h"

#include "bench_check.h"

namespace {

// Builds the three fixture files once per process. Each benchmark that needs a file calls it
// first, so any one of them can run alone or in any order. The plain static flag relies on the
// benchmarks running on one thread, and none here asks for more.
void Start() {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  T_CHART_3D_vInitImageToolkit();
  TEST_IMG_Put("/tmp/bench/photo.jpg", TEST_IMG_Jpeg(TEST_IMG_Rgb(1024, 768, 1), 1024, 768, 3));
  TEST_IMG_Put("/tmp/bench/big.tpg", TEST_TPG_Write(TEST_IMG_Rgb(4096, 4096, 2), 4096, 4096, {}));
  TEST_JP2_Case c;
  c.name = "bench-terrain-1024-tiles";
  c.image.width = c.image.height = 1024;
  c.image.components = 3;
  // Four resolutions give the picture widths 1024, 512, 256 and 128, so the quarter size that the
  // JPEG 2000 benchmarks ask for is one of the stored levels. In a 256-pixel tile that level is 64
  // pixels across.
  c.options = {"-t", "256,256", "-n", "4"};
  c.extension = "jp2";
  std::string error;
  TEST_IMG_Put("/tmp/bench/tiles.jp2", TEST_IMG_Read(TEST_JP2_Compress(c, &error)));
}

// Owns the pixel bytes and an ItlImage that points into them. The pointer holds only while px
// keeps its buffer, so px must not be resized, and a copied Target would still point at the
// source's bytes.
struct Target {
  std::vector<U8> px;
  ItlImage image;
  // The cast widens w before the multiplication, so the whole product is computed in size_t. The
  // vector starts zeroed, which is what lets a later non-zero count show that pixels were written.
  Target(S32 w, S32 h, S32 depth) : px(static_cast<size_t>(w) * h * depth) {
    image = ItlImage{px.data(), w, h, depth, static_cast<U32>(px.size())};
  }
};

void BM_JpegReadOneToOne(benchmark::State& state) {
  Start();
  Target t(1024, 768, 2);
  const ItlRect r{0, 0, 1024, 768};
  // One read ahead of the loop proves that the path yields pixels. The same rectangle as source
  // and destination keeps the scale at 1:1.
  iitReadImage("/tmp/bench/photo.jpg", &t.image, &r, &r);
  BENCH_vRequire(BENCH_nNonZero(t.px.data(), t.px.size()) > 0, "the JPEG read no pixel");
  for (auto _ : state) benchmark::DoNotOptimize(iitReadImage("/tmp/bench/photo.jpg", &t.image, &r, &r));
}
BENCHMARK(BM_JpegReadOneToOne)->Unit(benchmark::kMillisecond);

void BM_LibjpegAlone(benchmark::State& state) {
  Start();
  // The file is loaded before the loop, so the timing covers decoding from memory without file
  // access.
  const std::vector<U8> jpeg = TEST_IMG_Read(TEST_IMG_Host("/tmp/bench/photo.jpg"));
  U32 w = 0, h = 0;
  BENCH_vRequire(!TEST_IMG_DecodeFast(jpeg, &w, &h).empty() && w == 1024, "libjpeg decoded nothing");
  for (auto _ : state) benchmark::DoNotOptimize(TEST_IMG_DecodeFast(jpeg, &w, &h));
}
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond);

// The region starts at 1024 and is 1024 wide, so it lies on tile borders and covers 4 x 4 = 16
// whole tiles, halved in each direction. Argument 1 selects the cold run and 0 the warm one.
void BM_TpgRegion(benchmark::State& state) {
  Start();
  Target t(512, 512, 2);
  const ItlRect s{1024, 1024, 1024, 1024}, d{0, 0, 512, 512};
  const bool cold = state.range(0) != 0;
  // Besides the check, this read goes through the cache first, so the warm run does not start on
  // an emptied one.
  iitReadImage("/tmp/bench/big.tpg", &t.image, &s, &d);
  BENCH_vRequire(BENCH_nNonZero(t.px.data(), t.px.size()) > 0, "the TPG region read no pixel");
  for (auto _ : state) {
    // Emptying happens inside the timed loop, so its cost is part of the cold figure.
    if (cold) iitEmptyCache(128);
    benchmark::DoNotOptimize(iitReadImage("/tmp/bench/big.tpg", &t.image, &s, &d));
  }
  state.SetLabel(cold ? "cold cache" : "warm cache");
}
BENCHMARK(BM_TpgRegion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Jp2Tiles(benchmark::State& state) {
  Start();
  Target t(256, 256, 2);
  const ItlRect s{0, 0, 1024, 1024}, d{0, 0, 256, 256};
  iitReadImage("/tmp/bench/tiles.jp2", &t.image, &s, &d);
  BENCH_vRequire(BENCH_nNonZero(t.px.data(), t.px.size()) > 0, "the JPEG 2000 read no pixel");
  for (auto _ : state) {
    // Without this, later passes could be served from the cache and would no longer measure
    // decoding.
    iitEmptyCache(64);
    benchmark::DoNotOptimize(iitReadImage("/tmp/bench/tiles.jp2", &t.image, &s, &d));
  }
}
BENCHMARK(BM_Jp2Tiles)->Unit(benchmark::kMillisecond);

void BM_Jp2RegionAlone(benchmark::State& state) {
  Start();
  std::vector<U8> rgb(256 * 256 * 3);
  ItlImage image{rgb.data(), 256, 256, 3, static_cast<U32>(rgb.size())};
  const ItlRect r{0, 0, 256, 256};
  // JwDecompress takes no path and works on what JwMemOpen opened, so the order is open,
  // decompress, close. The loop repeats all three, and its figure includes them.
  JwMemOpen("/tmp/bench/tiles.jp2");
  JwDecompress(&image, &r, 4);
  JwMemClose();
  BENCH_vRequire(BENCH_nNonZero(rgb.data(), rgb.size()) > 0, "the region decoded no pixel");
  for (auto _ : state) {
    JwMemOpen("/tmp/bench/tiles.jp2");
    benchmark::DoNotOptimize(JwDecompress(&image, &r, 4));
    JwMemClose();
  }
}
BENCHMARK(BM_Jp2RegionAlone)->Unit(benchmark::kMillisecond);

void BM_CopyBilinear24To16(benchmark::State& state) {
  Start();
  Target src(1024, 1024, 3), dst(600, 600, 2);
  // The last argument is not the depth: Start passes 1 and 2 for pictures that also have three
  // components. The copy below needs rgb to be no larger than src.px, 1024 x 1024 x 3 bytes.
  std::vector<U8> rgb = TEST_IMG_Rgb(1024, 1024, 3);
  std::memcpy(src.px.data(), rgb.data(), rgb.size());
  itlCopyImage(&src.image, &dst.image, nullptr, nullptr, ITL_BILINEAR);
  BENCH_vRequire(BENCH_nNonZero(dst.px.data(), dst.px.size()) > 0, "the copy wrote no pixel");
  for (auto _ : state) benchmark::DoNotOptimize(itlCopyImage(&src.image, &dst.image, nullptr, nullptr, ITL_BILINEAR));
}
BENCHMARK(BM_CopyBilinear24To16)->Unit(benchmark::kMillisecond);

void BM_RotateChartSquare(benchmark::State& state) {
  Start();
  // The diagonal of 1350 x 768 is about 1553.2, so a square of 1554 covers the target at any
  // angle. The pivots 777, 777 and 675, 384 are the centres of the two images.
  Target src(1554, 1554, 2), dst(1350, 768, 2);
  for (size_t i = 0; i < src.px.size(); i++) src.px[i] = static_cast<U8>(i * 31);
  itlRotateImage(&src.image, &dst.image, 777, 777, 675, 384, 33.0f, ITL_NEAREST);
  BENCH_vRequire(BENCH_nNonZero(dst.px.data(), dst.px.size()) > 0, "the rotation wrote no pixel");
  for (auto _ : state) {
    itlRotateImage(&src.image, &dst.image, 777, 777, 675, 384, 33.0f, ITL_NEAREST);
    // The rotation's result is not passed to DoNotOptimize, so this barrier makes the compiler
    // treat the written pixels as used.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RotateChartSquare)->Unit(benchmark::kMillisecond);

void BM_MemcpyTargetBytes(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  // Ones against zeros: the comparison below can succeed only if memcpy really ran.
  std::vector<U8> a(bytes, 1), b(bytes);
  std::memcpy(b.data(), a.data(), bytes);
  BENCH_vRequire(BENCH_nBytesDiffer(a.data(), b.data(), bytes) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
  // Tells apart just the two registered sizes, 720,000 and 2,073,600 bytes; another Arg would be
  // given the second label.
  state.SetLabel(bytes == 600 * 600 * 2 ? "600 x 600 x 2" : "1350 x 768 x 2");
}
BENCHMARK(BM_MemcpyTargetBytes)->Arg(600 * 600 * 2)->Arg(1350 * 768 * 2)->Unit(benchmark::kMicrosecond);

}  // namespace
