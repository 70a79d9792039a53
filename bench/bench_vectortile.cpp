// Benchmarks of the vector-tile file reader on the built-in base map (assets/basemap/basemap.txt,
// written by the test writer into a board folder, every block kind that may be compressed
// stored compressed):
//
// - WexFile_Open of the base map and UpdateTheme between two themes, in ms, beside the chart
//   task's 1,000 ms tick ("tick_ms").
// - Util::Decompress of the base map's compressed blocks in bytes/s, beside zlib's uncompress of
//   the same streams.
// - Dictionary and feature-value lookups per second.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "board/host/hostfs.h"
#include "support/wex_board.h"
#include "vectortile/wex_file.h"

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
  for (auto _ : state) {
    for (const WexBytes& z : s.z) benchmark::DoNotOptimize(Tarvel::Util::Decompress(z.data(), static_cast<int>(z.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.total));
}
BENCHMARK(BM_Decompress);

void BM_ZlibUncompress(benchmark::State& state) {
  const STREAMS& s = s_Streams();
  std::vector<unsigned char> out;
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

}  // namespace
