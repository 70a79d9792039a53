// Benchmarks of the lake-chart library on the demo card (assets/lakecharts/demo.txt, written by
// the card writer into a board folder):
//
// - ClRenderChart of 800 x 480 rotated 30 degrees, cold (a composition: the position moves by a
//   whole view each time) and warm (the kept image: the same position), in ms beside the chart
//   task's 1,000 ms tick ("tick_ms") and the 100 ms frame ("frame_ms").
// - DecompressTile of one 128 x 128 tile of the card beside lzo1x_decompress_safe alone and
//   memcpy of the decoded bytes.
// - LLtoUTM and UTMtoLL per call.
// - BmRotateCopy of a 932 x 932 work image into 800 x 480.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <lzo/lzo1x.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "board/host/hostfs.h"
#include "chart/sources/u_chart_generic.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_geo.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_library.h"
#include "lakechart/cl_tile_codec.h"
#include "support/lake_cards.h"

namespace {

constexpr double kTickMs = 1000.0;
constexpr double kFrameMs = 100.0;

const char* s_Card() {
  static const bool s_written = [] {
    HOSTFS_vInit();
    std::ifstream in(TOLVIN_SOURCE_DIR "/assets/lakecharts/demo.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    LakeCardDesc d;
    std::string error;
    return LAKE_ParseDescription(ss.str(), &d, &error) &&
           LAKE_WriteCard(std::string(HOSTFS_pcBoardRoot()) + "/bench/lake", d);
  }();
  return s_written ? "/bench/lake" : nullptr;
}

struct Session {
  std::vector<U8> heap;
  ClInstance in = nullptr;
  std::vector<U8> pixels = std::vector<U8>(800 * 480);
  Session() {
    void* old = nullptr;
    ClReleaseHeap(&old);
    heap.assign(U_CHART_GENERIC_u32HeapSize(800, 480), 0);
    ClSetHeap(heap.data(), static_cast<U32>(heap.size()));
    in = s_Card() != nullptr ? ClCreateInstance(s_Card(), 800 * 480) : nullptr;
  }
  ~Session() {
    ClDestroyInstance(in);
    void* old = nullptr;
    ClReleaseHeap(&old);
  }
  int render(double lat, double lon) {
    ClRenderChartParams p{};
    p.dblLatitude = lat;
    p.dblLongitude = lon;
    p.dblScale = 8;
    p.iHeadingRotation = 30;
    p.iWantDepthColors = 1;
    p.iWantContourLines = 2;
    ClBitmap b{800, 480, pixels.data()};
    return ClRenderChart(in, &p, &b, nullptr, 0);
  }
};

void BM_RenderCold(benchmark::State& state) {
  Session s;
  if (s.in == nullptr) {
    state.SkipWithError("no card");
    return;
  }
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(s.render(25.708 + 0.02 * (i++ % 2), -80.222));
  state.counters["tick_ms"] = kTickMs;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_RenderCold)->Unit(benchmark::kMillisecond);

void BM_RenderWarm(benchmark::State& state) {
  Session s;
  if (s.in == nullptr) {
    state.SkipWithError("no card");
    return;
  }
  s.render(25.708, -80.222);
  for (auto _ : state) benchmark::DoNotOptimize(s.render(25.708, -80.222));
  state.counters["tick_ms"] = kTickMs;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_RenderWarm)->Unit(benchmark::kMillisecond);

struct OneTile {
  LakeBytes bmp, compressed, stream;
  OneTile() {
    std::vector<uint32_t> pal(256, 0x00D6C496u);
    std::vector<uint8_t> px(128 * 128);
    for (int j = 0; j < 128; j++)
      for (int i = 0; i < 128; i++) px[j * 128 + i] = static_cast<uint8_t>(2 + ((i - 64) * (i - 64) + (j - 64) * (j - 64)) / 200);
    bmp = LAKE_TileBmp(128, 128, pal, px);
    stream = LAKE_RleEncode(bmp);
    compressed = LAKE_LzoCompress(stream);
  }
};

void BM_DecompressTile(benchmark::State& state) {
  OneTile t;
  std::vector<U8> heap(1 << 20);
  void* old = nullptr;
  ClReleaseHeap(&old);
  ClSetHeap(heap.data(), static_cast<U32>(heap.size()));
  std::vector<U8> out(t.bmp.size() + 4);
  int n = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(DecompressTile(out.data(), static_cast<int>(out.size()), t.compressed.data(),
                                            static_cast<int>(t.compressed.size()), &n));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.bmp.size()));
  ClReleaseHeap(&old);
}
BENCHMARK(BM_DecompressTile);

void BM_LzoAlone(benchmark::State& state) {
  OneTile t;
  std::vector<U8> out(t.stream.size() + 64);
  for (auto _ : state) {
    lzo_uint n = out.size();
    benchmark::DoNotOptimize(lzo1x_decompress_safe(t.compressed.data(), t.compressed.size(), out.data(), &n, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.bmp.size()));
}
BENCHMARK(BM_LzoAlone);

void BM_MemcpyTile(benchmark::State& state) {
  OneTile t;
  std::vector<U8> out(t.bmp.size());
  for (auto _ : state) {
    std::memcpy(out.data(), t.bmp.data(), t.bmp.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.bmp.size()));
}
BENCHMARK(BM_MemcpyTile);

void BM_LLtoUTM(benchmark::State& state) {
  double n, e;
  char text[8];
  double lat = 25.708;
  for (auto _ : state) {
    LLtoUTM(CL_WGS84, lat, -80.222, &n, &e, 17, text, 1);
    benchmark::DoNotOptimize(n);
    lat += 1e-9;
  }
}
BENCHMARK(BM_LLtoUTM);

void BM_UTMtoLL(benchmark::State& state) {
  double lat, lon, n = 2843577.2213;
  for (auto _ : state) {
    UTMtoLL(CL_WGS84, n, 578053.4083, 17, 1, &lat, &lon);
    benchmark::DoNotOptimize(lat);
    n += 1e-3;
  }
}
BENCHMARK(BM_UTMtoLL);

void BM_RotateCopy(benchmark::State& state) {
  std::vector<U8> heap(2 << 20);
  void* old = nullptr;
  ClReleaseHeap(&old);
  ClSetHeap(heap.data(), static_cast<U32>(heap.size()));
  CL_BITMAP w;
  BmCreate(&w, 932, 932, nullptr);
  for (int i = 0; i < 932 * 932; i++) w.pixels[i] = static_cast<U8>(i * 31);
  std::vector<U8> out(800 * 480);
  for (auto _ : state) {
    BmRotateCopy(&w, 466, 466, 30, out.data(), 800, 480);
    benchmark::ClobberMemory();
  }
  state.counters["frame_ms"] = kFrameMs;
  BmDestroy(&w);
  ClReleaseHeap(&old);
}
BENCHMARK(BM_RotateCopy)->Unit(benchmark::kMillisecond);

}  // namespace
