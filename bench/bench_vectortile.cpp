// Benchmarks of the vector-tile file reader on the built-in base map (assets/basemap/basemap.txt,
// written by the test writer into a board folder, every block kind that may be compressed
// stored compressed):
//
// - WexFile_Open of the base map and UpdateTheme between two themes, in ms, beside the chart
//   task's 1,000 ms tick ("tick_ms").
// - Util::Decompress of the base map's compressed blocks in bytes/s, beside zlib's uncompress of
//   the same streams.
// - Dictionary and feature-value lookups per second.
// - FindTilesEx for a 1024 x 600 view at the simulator's start at display levels 4, 10 and 16
//   of the base map, in ms beside the 1,000 ms tick ("tiles": the tiles listed).
// - ReadVectorTile of a dense tile (100 areas of 1,000 vertices: 100,000 vertices) with every
//   object decoded into pixels, in ms.
// - PixelAtIndex in vertices/s beside the same affine transform done with plain doubles over an
//   array.
// - polygonFill of a 1024 x 600 ring set (100 rings of 100 edges: 10,000 edges) in Mpixel/s at
//   pixel sizes 1, 2 and 4, beside memset and gfx's box fill of the same area.
// - One whole rendering pass (WexFile_FindBoundaries, WexFile_DrawPolygonsAndLines,
//   WexFile_FreeLists) of the base map at the simulator's start on a 1024 x 600 view at display
//   levels 6, 10 and 14, in ms beside the 100 ms frame budget ("frame_ms") and the tick.
// - BufferedLines::Render of 1,000 two-stroke segments beside the same segments drawn one by one
//   (casing then line, segment after segment) with the gfx primitives.
// - WexFile_ChartInfo at the simulator's start at display levels 8 and 14 (with refinement: the
//   base map's tiles have children; without: a query at the deepest level the map has), in ms
//   beside the frame budget; Util_Query::attribute of a double beside snprintf alone.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "board/host/hostfs.h"
#include "gfx/raster/g_box.h"
#include "vectortile/wex_fill.h"
#include "support/wex_board.h"
#include "vectortile/wex_file.h"
#include "vectortile/wex_metres.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_line.h"
#include "vectortile/wex_draw.h"
#include "vectortile/wex_query_text.h"
#include "vectortile/wex_render.h"

#include "bench_check.h"

namespace {

constexpr double kTickMs = 1000.0;
const char* const PATH = "/tmp/bench/yvbmwd.wex";

const WexWriter& s_BaseMap() {
  static const WexWriter w = [] {
    char board[] = "/tmp/bench-vectortile-XXXXXX";
    if (mkdtemp(board) == nullptr) std::abort();
    setenv("TOLVIN_BOARD", board, 1);
    TEST_vWexBoard();
    std::ifstream in(TOLVIN_SOURCE_DIR "/assets/basemap/basemap.txt");
    std::stringstream text;
    text << "compress all\n" << in.rdbuf();
    WexWriter writer;
    std::string error;
    if (!WEX_bParseDescription(text.str(), "basemap.txt", ".", &writer, &error) || !TEST_bWexPutFiles(PATH, writer.Build())) {
      std::abort();
    }
    return writer;
  }();
  return w;
}

// The library's own lines (theme switches) go to /dev/null while a benchmark runs.
class QUIET {
 public:
  QUIET() {
    std::fflush(stdout);
    saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QUIET() {
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }

 private:
  int saved;
};

void BM_Open(benchmark::State& state) {
  s_BaseMap();
  {
    WexFileH h = WexFile_Open(PATH);
    BENCH_vRequire(h != nullptr && WexFile_pReader(h) != nullptr, "the base map did not open");
    WexFile_Close(h);
  }
  for (auto _ : state) {
    WexFileH h = WexFile_Open(PATH);
    benchmark::DoNotOptimize(h);
    WexFile_Close(h);
  }
  state.counters["tick_ms"] = kTickMs;
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_UpdateTheme(benchmark::State& state) {
  s_BaseMap();
  WexFileH h = WexFile_Open(PATH);
  Tarvel::WexFile& f = *WexFile_pReader(h);
  const Tarvel::UInt32 day = f.getThemeNameIndex("Large-Icons_Large-Text_Day");
  const Tarvel::UInt32 night = f.getThemeNameIndex("Small-Icons_Small-Text_Night");
  bool flip = false;
  const QUIET quiet;
  {
    // Once before timing: each theme's colour table replaces the other's.
    f.UpdateTheme(night);
    const Tarvel::WexColorTableBlockPtr nightColours = f.currentColorTableBlockPtr;
    f.UpdateTheme(day);
    BENCH_vRequire(day != night && nightColours != nullptr && f.currentThemeNameIndex == day &&
                       f.currentColorTableBlockPtr != nullptr && f.currentColorTableBlockPtr != nightColours,
                   "the theme did not change");
  }
  for (auto _ : state) {
    f.UpdateTheme(flip ? day : night);
    flip = !flip;
  }
  state.counters["tick_ms"] = kTickMs;
  WexFile_Close(h);
}
BENCHMARK(BM_UpdateTheme)->Unit(benchmark::kMillisecond);

// The zlib streams of the base map's compressed blocks and their inflated sizes.
struct STREAMS {
  std::vector<WexBytes> z;
  std::vector<size_t> sizes;
  size_t total = 0;
};
const STREAMS& s_Streams() {
  static const STREAMS s = [] {
    STREAMS out;
    for (const WEX_BLOCK& b : s_BaseMap().blocks) {
      if (!b.compress) continue;
      const WexBytes stored = WEX_Compress(b.data);
      out.z.emplace_back(stored.begin() + 4, stored.end());
      out.sizes.push_back(b.data.size());
      out.total += b.data.size();
    }
    return out;
  }();
  return s;
}

void BM_Decompress(benchmark::State& state) {
  const STREAMS& s = s_Streams();
  BENCH_vRequire(!s.z.empty() && Tarvel::Util::Decompress(s.z[0].data(), static_cast<int>(s.z[0].size())).size() == s.sizes[0],
                 "the stream did not inflate to its size");
  for (auto _ : state) {
    for (const WexBytes& z : s.z) benchmark::DoNotOptimize(Tarvel::Util::Decompress(z.data(), static_cast<int>(z.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.total));
}
BENCHMARK(BM_Decompress);

void BM_ZlibUncompress(benchmark::State& state) {
  const STREAMS& s = s_Streams();
  std::vector<unsigned char> out;
  {
    out.resize(s.sizes[0] + 1);
    uLongf n = out.size();
    BENCH_vRequire(uncompress(out.data(), &n, s.z[0].data(), static_cast<uLong>(s.z[0].size())) == Z_OK && n == s.sizes[0],
                   "zlib did not inflate the stream to its size");
  }
  for (auto _ : state) {
    for (size_t i = 0; i < s.z.size(); i++) {
      out.resize(s.sizes[i] + 1);
      uLongf n = out.size();
      benchmark::DoNotOptimize(uncompress(out.data(), &n, s.z[i].data(), static_cast<uLong>(s.z[i].size())));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.total));
}
BENCHMARK(BM_ZlibUncompress);

void BM_DictionaryLookup(benchmark::State& state) {
  s_BaseMap();
  WexFileH h = WexFile_Open(PATH);
  Tarvel::WexFile& f = *WexFile_pReader(h);
  const auto n = static_cast<Tarvel::UInt32>(f.currentDictionaryPtr->Count());
  BENCH_vRequire(n > 0, "the dictionary is empty");
  Tarvel::UInt32 i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.currentDictionaryPtr->AtIndex(i));
    i = (i + 1) % n;
  }
  state.SetItemsProcessed(state.iterations());
  WexFile_Close(h);
}
BENCHMARK(BM_DictionaryLookup);

void BM_FeatureValueLookup(benchmark::State& state) {
  s_BaseMap();
  WexFileH h = WexFile_Open(PATH);
  Tarvel::WexFile& f = *WexFile_pReader(h);
  const Tarvel::UInt32 n = f.featureTablePtr->Count();
  BENCH_vRequire(n > 0, "the feature table is empty");
  Tarvel::UInt32 i = 0;
  for (auto _ : state) {
    const Tarvel::WexFeature feature = f.featureTablePtr->AtIndex(i);
    const Tarvel::WexFeatureDefinition& d = f.DefinitionOf(feature);
    if (!d.attributeDefinitions.empty() && d.attributeDefinitions[0].ValueType() == 4) {
      benchmark::DoNotOptimize(f.GetFeatureValueAsFloat(feature, 0));
    } else if (!d.attributeDefinitions.empty() && d.attributeDefinitions[0].ValueType() == 1) {
      benchmark::DoNotOptimize(f.GetFeatureValueDictionaryIndex(feature, 0));
    }
    i = (i + 1) % n;
  }
  state.SetItemsProcessed(state.iterations());
  WexFile_Close(h);
}
BENCHMARK(BM_FeatureValueLookup);

void BM_FindTilesEx(benchmark::State& state) {
  s_BaseMap();
  WexFileH h = WexFile_Open(PATH);
  Tarvel::WexFile& f = *WexFile_pReader(h);
  const int level = static_cast<int>(state.range(0));
  // Metres per pixel that give the display level: a root scale of 1.5 x minRatio x 2^level.
  const double mpp = Tarvel::WebMercator::rootMPP / (Tarvel::WebMercator::MinRatio() * 1.5 * std::ldexp(1.0, level));
  const POSITION start{25.708, -80.222};
  POINT mm{0, 0};
  fnv_DegrToMeter(&start, &mm);
  const POINT center = Tarvel::Util::TMMtoRMM(&mm);
  size_t tiles = f.FindTilesEx(center, POINT{1024, 600}, mpp, 0.3, 0).size();
  BENCH_vRequire(tiles > 0, "the view found no tile at level " + std::to_string(level));
  for (auto _ : state) {
    const std::vector<Tarvel::RenderTile> list = f.FindTilesEx(center, POINT{1024, 600}, mpp, 0.3, 0);
    tiles = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["tick_ms"] = kTickMs;
  WexFile_Close(h);
}
BENCHMARK(BM_FindTilesEx)->Arg(4)->Arg(10)->Arg(16)->Unit(benchmark::kMillisecond);

// A file whose root tile holds 100 areas of one ring of 1,000 vertices (16-bit).
const char* const DENSE = "/tmp/bench/dense.wex";
void s_vDense() {
  static const bool made = [] {
    s_BaseMap();
    std::ifstream in(TOLVIN_SOURCE_DIR "/assets/basemap/basemap.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string description = text.str();
    description = description.substr(0, description.find("# ---- geometry"));
    WexWriter w;
    std::string error;
    if (!WEX_bParseDescription(description, "basemap.txt", ".", &w, &error)) std::abort();
    WEX_TILE t;
    t.encoding = 1;
    t.insignificantBits = 4;
    for (int o = 0; o < 100; o++) {
      t.objects.push_back({o % 20, o, 1, 0, 3});
      t.rings.push_back({1, o});
      t.chains.push_back({1000, 0, o * 1000});
      for (int v = 0; v < 1000; v++) {
        t.vertices.push_back({static_cast<uint32_t>((v * 65) & 0xFFF0), static_cast<uint32_t>((o * 600 + v) & 0xFFF0)});
      }
    }
    std::map<WEX_TILE_KEY, std::map<int, WexBytes>> tiles;
    tiles[{0, 0, 0}][0] = WEX_VectorTileBytes(t);
    WEX_vAddTileTree(&w, tiles, true);
    return TEST_bWexPutFiles(DENSE, w.Build());
  }();
  if (!made) std::abort();
}

Tarvel::Transform s_PixelTransform() {
  return Tarvel::Transform(Tarvel::KPoint(0.0, 0.0), Tarvel::KPoint(65535.0, 0.0), Tarvel::KPoint(65535.0, 65535.0),
                           Tarvel::KPoint(100.0, 700.0), Tarvel::KPoint(900.0, 650.0), Tarvel::KPoint(950.0, -150.0));
}

void BM_ReadDenseTile(benchmark::State& state) {
  s_vDense();
  WexFileH h = WexFile_Open(DENSE);
  Tarvel::WexFile& f = *WexFile_pReader(h);
  long long sum = 0;
  // One read of the tile and a walk of its vertices: the number of vertices walked.
  const auto read = [&f, &sum]() {
    long long walked = 0;
    const Tarvel::WexVectorTilePtr t = f.ReadVectorTile(0, 0, 0, 0);
    t->SetPixelTransform(s_PixelTransform());
    for (Tarvel::Int32 i = 0; i < t->ObjectTableCount(); i++) {
      const Tarvel::VectorObjectStruct o = t->VectorObjectAtIndex(i);
      for (Tarvel::Int32 r = 0; r < o.Count; r++) {
        const Tarvel::RingStruct ring = t->RingStructAtIndex(o.GeometryIndex + r);
        for (Tarvel::Int32 c = 0; c < ring.Count; c++) {
          const Tarvel::ChainStruct chain = t->ChainStructAtIndex(ring.ChainIndex + c);
          for (Tarvel::Int32 v = 0; v < chain.Count; v++) {
            sum += t->PixelAtIndex(chain.VertexIndex + v, static_cast<Tarvel::WexGeometryType>(o.GeometryType)).x;
            walked++;
          }
        }
      }
    }
    return walked;
  };
  BENCH_vRequire(read() == 100000 && sum != 0, "the dense tile's 100,000 vertices were not read");
  for (auto _ : state) read();
  benchmark::DoNotOptimize(sum);
  state.counters["vertices"] = 100000;
  state.counters["tick_ms"] = kTickMs;
  WexFile_Close(h);
}
BENCHMARK(BM_ReadDenseTile)->Unit(benchmark::kMillisecond);

void BM_PixelAtIndex(benchmark::State& state) {
  s_vDense();
  WexFileH h = WexFile_Open(DENSE);
  const Tarvel::WexVectorTilePtr t = WexFile_pReader(h)->ReadVectorTile(0, 0, 0, 0);
  t->SetPixelTransform(s_PixelTransform());
  const Tarvel::Int32 n = t->VertexTableCount();
  long long sum = 0;
  {
    // Once before timing: the transform spreads the vertices over rows of the image.
    std::set<int> rows;
    for (Tarvel::Int32 v = 0; v < n; v++) rows.insert(t->PixelAtIndex(v, Tarvel::WexGeometryType_Area).y);
    BENCH_vRequire(n == 100000 && rows.size() > 100, "the vertices were not placed (" + std::to_string(rows.size()) + " rows)");
  }
  for (auto _ : state) {
    for (Tarvel::Int32 v = 0; v < n; v++) sum += t->PixelAtIndex(v, Tarvel::WexGeometryType_Area).y;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
  WexFile_Close(h);
}
BENCHMARK(BM_PixelAtIndex);

// The same affine transform over an array of doubles, rounded as the tile does.
void BM_PlainAffine(benchmark::State& state) {
  const Tarvel::Transform tr = s_PixelTransform();
  const Tarvel::TransformParameters& p = tr.Forward();
  std::vector<double> xs(100000), ys(100000);
  for (size_t i = 0; i < xs.size(); i++) {
    xs[i] = static_cast<double>((i * 65) & 0xFFF0);
    ys[i] = static_cast<double>((i * 7) & 0xFFF0);
  }
  long long sum = 0;
  {
    // Once before timing: the plain transform gives the tile's own rows.
    std::set<long> rows;
    for (size_t i = 0; i < xs.size(); i++) rows.insert(std::lround(p.Y.A * xs[i] + p.Y.B * ys[i] + p.Y.C));
    BENCH_vRequire(rows.size() > 100, "the transform placed every point on " + std::to_string(rows.size()) + " rows");
  }
  for (auto _ : state) {
    for (size_t i = 0; i < xs.size(); i++) sum += std::lround(p.Y.A * xs[i] + p.Y.B * ys[i] + p.Y.C);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}
BENCHMARK(BM_PlainAffine);

}  // namespace

namespace {

// 100 rings of 100 vertices each, regular polygons of radius 40 .. 300 around the centre of a
// 1024 x 600 buffer (nested rings: even-odd bands).
void s_vRingSet(std::vector<int>& counts, std::vector<int>& vertices) {
  for (int r = 0; r < 100; ++r) {
    counts.push_back(100);
    const double radius = 40 + 2.6 * r;
    for (int v = 0; v < 100; ++v) {
      const double a = 2 * 3.14159265358979 * v / 100 + r * 0.01;
      vertices.push_back(512 + static_cast<int>(std::lround(radius * 1.7 * std::cos(a))));
      vertices.push_back(300 + static_cast<int>(std::lround(radius * std::sin(a))));
    }
  }
}

void BM_PolygonFill(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  std::vector<uint8_t> pixels(1024 * 600 * static_cast<size_t>(size));
  WEX_BITMAP bitmap{pixels.data(), 1024, 600, size};
  std::vector<int> counts, vertices;
  s_vRingSet(counts, vertices);
  polygonFill(&bitmap, 0x5A, 100, counts.data(), vertices.data());
  BENCH_vRequire(BENCH_nNonZero(pixels.data(), pixels.size()) > 0, "the fill drew no pixel");
  int color = 0;
  for (auto _ : state) {
    polygonFill(&bitmap, color++, 100, counts.data(), vertices.data());
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel_per_s"] = benchmark::Counter(1024.0 * 600 * static_cast<double>(state.iterations()) / 1e6,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PolygonFill)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_FillMemset(benchmark::State& state) {
  std::vector<uint8_t> pixels(1024 * 600 * 2);
  memset(pixels.data(), 0x12, pixels.size());
  BENCH_vRequire(pixels.front() == 0x12 && pixels.back() == 0x12, "memset set nothing");
  int value = 0;
  for (auto _ : state) {
    memset(pixels.data(), value++, pixels.size());
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel_per_s"] = benchmark::Counter(1024.0 * 600 * static_cast<double>(state.iterations()) / 1e6,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillMemset)->Unit(benchmark::kMillisecond);

void BM_FillGfxBox(benchmark::State& state) {
  std::vector<U32> store(1024 * 600 / 2, 0);
  BITMAP bitmap{};
  bitmap.pBuffer = store.data();
  bitmap.pixels_wide = bitmap.pixels_wide_full_screen = 1024;
  bitmap.pixels_high = bitmap.pixels_high_full_screen = 600;
  bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = 1023;
  bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = 599;
  bitmap.__u32PixelWidthOfBuffer = 1024;
  bitmap.__u32PixelHeightOfBuffer = 600;
  POINT origin{0, 0};
  G_BOX_vDrawFilled(&bitmap, 0x1234, &origin, 1024, 600);
  BENCH_vRequire(BENCH_nPixelsNot(store.data(), 1024 * 600, 0x1234) == 0, "the box was not filled");
  COLOR color = 0;
  for (auto _ : state) {
    G_BOX_vDrawFilled(&bitmap, color++, &origin, 1024, 600);
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel_per_s"] = benchmark::Counter(1024.0 * 600 * static_cast<double>(state.iterations()) / 1e6,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillGfxBox)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

constexpr double kFrameMs = 100.0;

// The chart area's instance on the base map at the simulator's start, at a display level.
struct VIEWSET {
  WexFileH h = nullptr;
  U_CHART_GENERIC_ChartInstance_RBTestChartData inst{};
  std::vector<U32> pixels = std::vector<U32>(1024 * 600 / 2);
  BITMAP bitmap{};
  char theme[64] = "Large-Icons_Large-Text_Day";
  explicit VIEWSET(int level) {
    s_BaseMap();
    h = WexFile_Open(PATH);
    if (h == nullptr) std::abort();
    inst.wexFile = h;
    inst.themeName = theme;
    inst.bSpotSoundingVisible = TRUE;
    const POSITION pos{25.708, -80.222};
    fnv_DegrToMeter(&pos, &inst.ptCenterMM);
    inst.CenterOffset = POINT{512, 300};
    inst.nPixelsPerMMM = 1;
    while (Tarvel::WebMercator::Level(inst.nPixelsPerMMM * 6082904.815673828 / 6378137.0 / 1e6 * Tarvel::WebMercator::rootMPP) < level) {
      inst.nPixelsPerMMM = inst.nPixelsPerMMM * 2;
    }
    G_BUFFERS_pCreateBitmap(1024, 600, &bitmap, pixels.data());
  }
  ~VIEWSET() { WexFile_Close(h); }
};

void BM_RenderPass(benchmark::State& state) {
  VIEWSET v(static_cast<int>(state.range(0)));
  QUIET quiet;
  U32 items = 0;
  {
    // Once before timing: the pass draws items of the base map.
    std::fill(v.pixels.begin(), v.pixels.end(), 0xA5A5A5A5u);
    WexFile_FindBoundaries(&v.inst);
    WexFile_DrawPolygonsAndLines(&v.inst, &v.bitmap);
    items = v.inst.nRenderItemCount;
    WexFile_FreeLists(&v.inst);
    const size_t drawn = BENCH_nPixelsNot(v.pixels.data(), 1024 * 600, 0xA5A5);
    BENCH_vRequire(items > 0 && drawn > 0, "the pass drew " + std::to_string(drawn) + " pixels of " + std::to_string(items) + " items");
    state.counters["pixels_drawn"] = static_cast<double>(drawn);
  }
  for (auto _ : state) {
    WexFile_FindBoundaries(&v.inst);
    WexFile_DrawPolygonsAndLines(&v.inst, &v.bitmap);
    items = v.inst.nRenderItemCount;
    WexFile_FreeLists(&v.inst);
  }
  state.counters["frame_ms"] = kFrameMs;
  state.counters["tick_ms"] = kTickMs;
  state.counters["items"] = items;
  state.counters["level"] = WexFile_DisplayLevel(&v.inst);
}
BENCHMARK(BM_RenderPass)->Arg(6)->Arg(10)->Arg(14)->Unit(benchmark::kMillisecond);

std::vector<std::pair<POINT, POINT>> s_Segments() {
  std::vector<std::pair<POINT, POINT>> out;
  for (int i = 0; i < 1000; i++) out.push_back({POINT{(i * 37) % 1000, (i * 53) % 580}, POINT{(i * 37) % 1000 + 20, (i * 53) % 580 + 15}});
  return out;
}

void BM_BufferedLines(benchmark::State& state) {
  // The segments as two-vertex chains of one tile: vertex 2i and 2i + 1.
  const auto segments = s_Segments();
  WEX_TILE t;
  t.encoding = 1;
  for (size_t i = 0; i < segments.size(); i++) {
    t.chains.push_back({2, 0, static_cast<int32_t>(2 * i)});
    t.vertices.push_back({static_cast<uint32_t>(segments[i].first.x), static_cast<uint32_t>(segments[i].first.y)});
    t.vertices.push_back({static_cast<uint32_t>(segments[i].second.x), static_cast<uint32_t>(segments[i].second.y)});
  }
  auto tile = std::make_shared<Tarvel::WexVectorTile>(WEX_VectorTileBytes(t));
  tile->SetPixelTransform(Tarvel::Transform(Tarvel::KPoint(0, 0), Tarvel::KPoint(1, 0), Tarvel::KPoint(0, 1), Tarvel::KPoint(0, 0),
                                            Tarvel::KPoint(1, 0), Tarvel::KPoint(0, 1)));
  std::vector<U32> pixels(1024 * 600 / 2);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(1024, 600, &bitmap, pixels.data());
  // Every chain of the tile into one batch, drawn.
  const auto render = [&] {
    Tarvel::BufferedLines batch;
    batch.SetParameters(0, true, 0x07E0, 1, true, 0xFFE0, 3);
    for (Tarvel::Int32 i = 0; i < static_cast<Tarvel::Int32>(segments.size()); i++) {
      Tarvel::ChainStruct c = tile->ChainStructAtIndex(i);
      batch.AddChain(tile, &c);
    }
    batch.Render(&bitmap);
  };
  render();
  BENCH_vRequire(BENCH_nNonZero(pixels.data(), pixels.size() * 4) > 0, "the batch drew no pixel");
  for (auto _ : state) render();

  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BufferedLines)->Unit(benchmark::kMillisecond);

void BM_LinesOneByOne(benchmark::State& state) {
  auto segments = s_Segments();
  std::vector<U32> pixels(1024 * 600 / 2);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(1024, 600, &bitmap, pixels.data());
  for (auto& [a, b] : segments) G_LINE_vDraw(&bitmap, 0x07E0, &a, &b);
  BENCH_vRequire(BENCH_nNonZero(pixels.data(), pixels.size() * 4) > 0, "the lines drew no pixel");
  for (auto _ : state) {
    for (auto& [a, b] : segments) {
      G_LINE_vDrawThick(&bitmap, 0xFFE0, &a, &b, 3);
      G_LINE_vDraw(&bitmap, 0x07E0, &a, &b);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LinesOneByOne)->Unit(benchmark::kMillisecond);

void BM_ChartInfo(benchmark::State& state) {
  VIEWSET v(static_cast<int>(state.range(0)));
  QUIET quiet;
  U32 found = 0;
  WexFile_ChartInfo(&v.inst, 25.7115, -80.25, 25);
  found = v.inst.nQueryItemCount;
  WexFile_FreeChartInfo(&v.inst);
  {
    // Once before timing: at the fine level the query finds the buoy; at the coarse level no
    // point is shown there (the buoy's least level is finer), so the query walks the objects
    // of the tile holding the position, or of its nearest parent with data, and finds none.
    Tarvel::WexFile& f = *WexFile_pReader(v.h);
    Tarvel::TileId t;
    Tarvel::Coverage c;
    Tarvel::Int32 objects = 0;
    if (f.TileAtLatLon(v.inst.nPixelsPerMMM, 25.7115, -80.25, &t, &c)) {
      while (!f.getTileIndex(t) && !t.IsRoot()) t = t.Parent();
      const Tarvel::WexVectorTilePtr tile = f.getTileIndex(t) ? f.ReadVectorTile(std::make_shared<Tarvel::TileId>(t), 0) : nullptr;
      objects = tile ? tile->ObjectTableCount() : 0;
    }
    BENCH_vRequire(state.range(0) >= 14 ? found > 0 : objects > 0,
                   "the query at level " + std::to_string(state.range(0)) + " found " + std::to_string(found) + " items in a tile of " +
                       std::to_string(objects) + " objects");
    state.counters["objects_walked"] = objects;
  }
  for (auto _ : state) {
    // On the channel's red buoy "R 2".
    WexFile_ChartInfo(&v.inst, 25.7115, -80.25, 25);
    found = v.inst.nQueryItemCount;
    WexFile_FreeChartInfo(&v.inst);
  }
  state.counters["frame_ms"] = kFrameMs;
  state.counters["found"] = found;
}
BENCHMARK(BM_ChartInfo)->Arg(8)->Arg(14)->Unit(benchmark::kMillisecond);

void BM_QueryAttributeDouble(benchmark::State& state) {
  double v = 0.1;
  {
    RavickQueryItemAttribute a = Tarvel::Util_Query::attribute("Depth", v);
    BENCH_vRequire(a.description != nullptr && a.description[0] != '\0', "the attribute text is empty");
    std::free(a.title);
    std::free(a.description);
  }
  for (auto _ : state) {
    RavickQueryItemAttribute a = Tarvel::Util_Query::attribute("Depth", v);
    benchmark::DoNotOptimize(a.description);
    std::free(a.title);
    std::free(a.description);
    v += 1e-9;
  }
}
BENCHMARK(BM_QueryAttributeDouble);

void BM_SnprintfDouble(benchmark::State& state) {
  double v = 0.1;
  char text[64];
  BENCH_vRequire(std::snprintf(text, sizeof text, "%.17g", v) > 0 && text[0] == '0', "snprintf wrote nothing");
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%.17g", v);
    benchmark::DoNotOptimize(text);
    v += 1e-9;
  }
}
BENCHMARK(BM_SnprintfDouble);

}  // namespace
