// Benchmarks of the chart reader on a generated dense map (written by tests/support/chart_writer,
// served from memory through the read seam): one map of 60,000 x 60,000 grid units with a line
// layer of 100,000 chains of 20 points, a sounding layer of 10,000 soundings and a point layer
// of 2,000 points.
//
// - ch2_GetVector over every chain at chart view scalings 0..6 and -2 (over-zoom): points/s,
//   beside memcpy of the chain bytes ("bytes_per_second" of the copy).
// - A full layer and feature walk with flags 3 (view and zoom tests) over the whole map in ms,
//   beside the chart task's 1,000 ms tick.
// - FindRecord over 10,000 records to the one wanted.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ch2/ch2_directory.h"
#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_record.h"
#include "engine/ch2/ch2_vector.h"
#include "support/chart_memory.h"
#include "support/chart_writer.h"

#include "bench_check.h"

namespace {

// Measures how fast the reader walks records, features and chain points of one large generated
// chart. The chart is built and served on device 0 at the first use, then shared by the
// benchmarks, which load a fresh map context from its header where they need one. The record
// search puts its own small chart on device 1, leaving the shared one in place. Each benchmark
// proves once that its work gives a result, then resets its count and starts timing.
constexpr int kChains = 100000;
constexpr int kChainPoints = 20;
constexpr int kSoundings = 10000;
constexpr int kPoints = 2000;
constexpr S32 kGrid = 60000;
constexpr double kTickMs = 1000.0;

// Holds the chart and the offsets that one writing pass hands to the next. The chain range also
// tells the memcpy reference which bytes to copy.
struct DenseMap {
  std::vector<U8> bytes;
  U32 header = 0, chainsFrom = 0, chainsTo = 0;
};

// Layout written in two passes: the first finds the offsets, the second writes them.
DenseMap Write(const DenseMap& known) {
  DenseMap found;
  TEST_ChartWriter w;
  w.start();
  // The header's offset is 0 in the first pass and right in the second. This works only while a
  // record's size does not depend on the offsets in it, or the second pass would shift what the
  // first one measured.
  w.record(4, [&](TEST_RecordBody& b) { b.u32(known.header); });
  w.link(0xFFFFFFFFu);
  found.header = static_cast<U32>(w.here());
  TEST_MapHeader h;
  h.right = 600000;
  h.top = 600000;
  h.resolutionX = kGrid;
  h.resolutionY = kGrid;
  const size_t headerAt = w.here();
  w.mapHeader(h);
  const U32 layers = static_cast<U32>(w.here());
  size_t firstFeature[3];
  const U8 codes[3] = {5, 36, 64};
  for (int l = 0; l < 3; ++l) {
    size_t bodyAt = 0;
    w.record(18, [&](TEST_RecordBody& b) { b.u8(codes[l]).u16(0).u32(0).u32(0).s32(0).s32(0); }, 0, -1, true, &bodyAt);
    // The address of the first feature sits behind the layer code and a two-byte field, 3 bytes
    // into the body.
    firstFeature[l] = bodyAt + 3;
  }
  w.link(0xFFFFFFFFu);
  // Lines: one type-24 record per chain, chains laid out in rows.
  w.put32(firstFeature[0], static_cast<U32>(w.here()));
  U32 chainAt = known.chainsFrom;
  std::vector<std::vector<U8>> chains;
  for (int i = 0; i < kChains; ++i) {
    // Rows of 300 chains. The last row starts at 333 * 180 = 59,940 and its points rise by at most
    // 22, so they stay inside the 60,000 units and fit 16 bits.
    const S32 x0 = (i % 300) * 200, y0 = (i / 300) * 180;
    std::vector<std::pair<S32, S32>> pts;
    for (int p = 0; p < kChainPoints; ++p) pts.emplace_back(x0 + p * 9, y0 + (p * 37 % 23));
    chains.push_back(TEST_EncodeChain(pts));
    // The chain bytes are appended after all records, so the reference is predicted: the start
    // known from the first pass plus the sizes of the chains before it. Chains must therefore be
    // appended in this same order.
    const U32 ref = 0x80000000u | chainAt;
    chainAt += static_cast<U32>(chains.back().size());
    w.record(24, [&](TEST_RecordBody& b) {
      // The box matches the points exactly: 19 steps of 9 make 171, and p * 37 % 23 reaches 22 at
      // p = 18.
      b.u16(x0).u16(y0).u16(x0 + 171).u16(y0 + 22).u8(30).u8(0x0F).attributes({}).references({ref});
    });
  }
  w.link(0xFFFFFFFFu);
  // Soundings: one type-45 record per row of 100.
  w.put32(firstFeature[1], static_cast<U32>(w.here()));
  for (int r = 0; r < kSoundings / 100; ++r) {
    w.record(45, [&](TEST_RecordBody& b) {
      // The extents of 60,000 and 100 cover the largest offsets below, 99 * 600 = 59,400 and 99.
      b.s32(1000).s32(1000 + r * 5000).u16(60000).u16(100).u8(129).u8(0x0F).attributes({});
      for (int i = 0; i < 100; ++i) b.u16(0x4000 | (i % 50)).u16(i * 600).u16(i % 100);
    });
  }
  w.link(0xFFFFFFFFu);
  w.put32(firstFeature[2], static_cast<U32>(w.here()));
  for (int i = 0; i < kPoints; ++i)
    w.record(40, [&](TEST_RecordBody& b) { b.u8(17).u8(0x0F).attributes({}).s32(1000 + i * 290).s32(300000); });
  w.link(0xFFFFFFFFu);
  found.chainsFrom = static_cast<U32>(w.here());
  for (const auto& c : chains) w.bytes.insert(w.bytes.end(), c.begin(), c.end());
  found.chainsTo = static_cast<U32>(w.here());
  // The header's first layer offset.
  w.put32(headerAt + 3 + 48, layers);
  found.bytes = std::move(w.bytes);
  return found;
}

// The static is initialised once, so the chart is served once too. A benchmark here that replaced
// chart 0 would leave the later ones reading the wrong data.
const DenseMap& Dense() {
  static const DenseMap s_map = [] {
    const DenseMap first = Write(DenseMap{});
    DenseMap second = Write(first);
    TEST_CHART_vInstall();
    TEST_CHART_vSetChart(0, second.bytes);
    return second;
  }();
  return s_map;
}

// Reads the header back from the served chart at the offset found while writing, so the first call
// also builds the chart.
std::unique_ptr<MAPCONTEXT2> LoadMap() {
  const DenseMap& d = Dense();
  auto map = std::make_unique<MAPCONTEXT2>();
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, 0, d.header);
  ch2_ReadMapHeader(&r, 0, &map->sMapHeader);
  map->sVideoSize = {512, 512};
  return map;
}

void BM_GetVector(benchmark::State& state) {
  auto map = LoadMap();
  map->sChartView.iScaling = static_cast<SINT>(state.range(0));
  auto layer = std::make_unique<LAYERCONTEXT2>();
  FEATURECONTEXT2 f{};
  VECTORCONTEXT2 v{};
  MAPDATA2 buffer{};
  U64 points = 0;
  const auto walk = [&] {
    // Only the first layer, the lines, is read.
    ch2_GetLayer(map.get(), layer.get(), 1);
    while (ch2_GetFeature(map.get(), layer.get(), &f, 0) == ENG_SUCCESS) {
      ERRORCODE e;
      // One line may need several calls, when the buffer fills or the chain goes on. Points are
      // added before the result is tested, so the last part counts; iCount holds two coordinates
      // per point.
      do {
        e = ch2_GetVector(map.get(), layer.get(), &f, &v, &buffer);
        points += static_cast<U64>(buffer.iCount / 2);
      } while (e == CH2_BUFFER_FULL || e == CH2_CHAIN_CONTINUES);
    }
  };
  walk();
  BENCH_vRequire(points > 0, "the walk read no vector point");
  points = 0;
  for (auto _ : state) walk();
  // The rate counts points returned, not the 2,000,000 stored, so a scaling that returns fewer
  // shows a lower rate for the same walking time.
  state.counters["points_per_second"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
  state.SetLabel("s = " + std::to_string(state.range(0)));
}
BENCHMARK(BM_GetVector)->DenseRange(0, 6)->Arg(-2)->Unit(benchmark::kMillisecond);

void BM_MemcpyChainBytes(benchmark::State& state) {
  const DenseMap& d = Dense();
  const size_t n = d.chainsTo - d.chainsFrom;
  std::vector<U8> out(n);
  std::memcpy(out.data(), d.bytes.data() + d.chainsFrom, n);
  BENCH_vRequire(n > 0 && BENCH_nBytesDiffer(out.data(), d.bytes.data() + d.chainsFrom, n) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(out.data(), d.bytes.data() + d.chainsFrom, n);
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the copied bytes as used, so the copy is not dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
  state.SetLabel("reference for ch2_GetVector: the chain bytes copied");
}
BENCHMARK(BM_MemcpyChainBytes)->Unit(benchmark::kMillisecond);

void BM_FullWalkWithTests(benchmark::State& state) {
  auto map = LoadMap();
  // Zoom, map view and chart view are set up before the walk, since flags 3 tests the features
  // against them.
  ch2_CalcMapZoom(map.get(), map->sMapHeader.iMaxScale, 512, 512);
  const POINT centre{map->sMapHeader.slResolutionX / 2, map->sMapHeader.slResolutionY / 2};
  BOOL centred = FALSE;
  ch2_CalcMapView(map.get(), &centre, 0, &centred);
  ch2_CalcChartView(map.get());
  auto layer = std::make_unique<LAYERCONTEXT2>();
  FEATURECONTEXT2 f{};
  U64 features = 0;
  for (SINT restart = 1; ch2_GetLayer(map.get(), layer.get(), restart) == ENG_SUCCESS; restart = 0)
    while (ch2_GetFeature(map.get(), layer.get(), &f, 3) == ENG_SUCCESS) ++features;
  BENCH_vRequire(features > 0, "the walk found no feature");
  features = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (SINT restart = 1; ch2_GetLayer(map.get(), layer.get(), restart) == ENG_SUCCESS; restart = 0)
      while (ch2_GetFeature(map.get(), layer.get(), &f, 3) == ENG_SUCCESS) ++features;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // Mean wall time of one walk; the feature count below is likewise divided by the iterations.
  state.counters["walk_ms"] = seconds / static_cast<double>(state.iterations()) * 1000.0;
  state.counters["chart_tick_ms"] = kTickMs;
  state.counters["features"] = static_cast<double>(features) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullWalkWithTests)->Unit(benchmark::kMillisecond);

void BM_FindRecord(benchmark::State& state) {
  TEST_ChartWriter w;
  for (int i = 0; i < 10000; ++i) w.record(7, [](TEST_RecordBody& b) { b.u32(0); });
  w.record(9, [](TEST_RecordBody& b) { b.u32(0); });
  w.link(0xFFFFFFFFu);
  // Called for its side effect: it installs the memory reader, which would otherwise be missing
  // when this benchmark runs alone.
  Dense();
  TEST_CHART_vSetChart(1, w.bytes);
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, 1, 0);
  BENCH_vRequire(FindRecord(&r, 9) == 9, "the last record was not found");
  for (auto _ : state) {

    // Back to offset 0, so that each pass goes over all 10,000 records to the wanted one, 10,001
    // in total.
    SetRecordContext(&r, 1, 0);
    benchmark::DoNotOptimize(FindRecord(&r, 9));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10001);
  state.SetLabel("records passed per second");
}
BENCHMARK(BM_FindRecord);

}  // namespace
