// Benchmarks of the fishing-area search engine on generated lakes (tests/support/sfs_lake_card:
// a bowl with a point and a cove) written into a board folder:
//
// - the card load (inflation into the cache, the copies, the lake information and the cache
//   load) of a 2000 x 2000 lake, beside zlib's uncompress of the same stream in memory;
// - a species and an advanced search over it, beside a plain sequential read of its cell file;
// - the result overlay into a 1024 x 600 chart image at scales 12 (squares) and 13 (markers),
//   beside the 100 ms frame ("frame_ms");
// - UTM conversions per second, both directions.
// The 6000 x 6000 lake (576 MB of cells, some 2 GB while it is generated) is added with
// TOLVIN_BENCH_SFS_LARGE=1. They report; they never fail.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_overlay.h"
#include "fishing/sfs_utm.h"
#include "gfx/raster/g_buffers.h"
#include "support/sfs_lake_card.h"

namespace {

constexpr double kFrameMs = 100.0;

struct Lake {
  SFSCARD_LAKE lake;
  std::vector<U8> archive;
  size_t cellBytes = 0;
};

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  char board[] = "/tmp/bench_sfs_XXXXXX";
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  MUTEX_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
}

const Lake& lakeOf(int size) {
  static std::map<int, Lake> s_lakes;
  setUp();
  auto it = s_lakes.find(size);
  if (it != s_lakes.end()) return it->second;
  Lake& l = s_lakes[size];
  l.lake.folder = "b" + std::to_string(size);
  l.lake.name = "Bench " + std::to_string(size);
  l.lake.width = l.lake.height = size;
  SFSCARD_vBowl(&l.lake, 60);
  std::vector<U8> cells = SFSCARD_CellFile(l.lake.cells);
  l.cellBytes = cells.size();
  l.archive = SFSCARD_Archive(cells, size, size);
  l.lake.cells.clear();
  l.lake.cells.shrink_to_fit();
  char host[4096];
  HOSTFS_bResolve("/usr/tolvin/qbtest", host, sizeof host);
  SFSCARD_LAKE files = l.lake;
  SFSCARD_vWriteLake(host, files);  // no cells: the archive is written next
  SFSCARD_vWriteFile(std::string(host) + "/" + l.lake.folder + "/data.qb", l.archive);
  return l;
}

void loadLake(const Lake& l) {
  if (!Sfs_LoadLakeData("/usr/tolvin/qbtest", l.lake.folder.c_str(), l.lake.name.c_str())) std::abort();
}

void BM_CardLoad(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  for (auto _ : state) loadLake(l);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
  state.counters["frame_ms"] = kFrameMs;
}

void BM_ZlibUncompress(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  std::vector<U8> out(l.cellBytes);
  for (auto _ : state) {
    uLongf n = static_cast<uLongf>(out.size());
    uncompress(out.data(), &n, l.archive.data() + 12, static_cast<uLong>(l.archive.size() - 12));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
}

void BM_SpeciesSearch(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  loadLake(l);
  FISH_INFO_SPECIES_SEARCH_INFO info =
      pGetSearchCondition()->sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition.sFishSpeciesSearchInfo;
  for (auto _ : state) {
    Sfs_ClearSearchResult();
    Sfs_SearchLakeBySpieces(&info);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
  state.counters["matches"] = Sfs_GetTotalSearchResultPoints();
}

void BM_AdvancedSearch(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  loadLake(l);
  CAdvancedSearchData a;
  Sfs_InitAdvanceSearch(&a);
  a.bEntireLake = 1;
  a.s32DepthEnum = CS_DEPTH_LGB_BETWEEN;
  a.s32DepthLower = 10;
  a.s32DepthHigher = 30;
  a.bNorth = a.bNortheast = 1;
  a.s32ProximityEnum = 1;
  a.s32ProximityDistance = 100;
  a.s32ProximitySearchType = CS_SHORELINE;
  for (auto _ : state) {
    Sfs_ClearSearchResult();
    Sfs_SearchLakeAdvanceSearch(&a);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
  state.counters["matches"] = Sfs_GetTotalSearchResultPoints();
}

void BM_SequentialRead(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  loadLake(l);
  const std::string path = "/usr/tolvin/qbresult/" + l.lake.folder + "/" + l.lake.folder + ".dec";
  for (auto _ : state) {
    FILE* f = HOSTFS_fopen(path.c_str(), "rb");
    U8 record[16];
    size_t n = 0;
    while (std::fread(record, 1, 16, f) == 16) n += record[2];
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
}

void BM_Overlay(benchmark::State& state) {
  const Lake& l = lakeOf(2000);
  loadLake(l);
  CAdvancedSearchData a;
  Sfs_InitAdvanceSearch(&a);
  a.bEntireLake = 1;
  Sfs_SearchLakeAdvanceSearch(&a);  // every cell
  static std::vector<U32> buffer(1024 * 600 / 2 + 64);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(1024, 600, &bitmap, buffer.data());
  NAV_VIEW_INFO nvi{};
  gr_ResetRotationContext(&nvi.RotContext);
  nvi.nChartScale = static_cast<S32>(state.range(0));
  // The lake's centre, 2 Mercator metres a pixel (squares of about 3 pixels) or 20 (markers).
  const double mpp = nvi.nChartScale > 12 ? 20.0 : 2.0;
  nvi.nPixelsPerMMM = static_cast<S32>(1048576 / mpp);
  POSITION p{};
  ConvertUTMtoLatLonDouble(l.lake.xll + 5000.0, l.lake.yll + 5000.0, &p.lat, &p.lon, l.lake.zone);
  POINT m{};
  nv_DegrToMeter(&p, &m);
  const S32 hw = static_cast<S32>(512 * mpp), hh = static_cast<S32>(300 * mpp);
  for (auto _ : state) {
    S32 seq = 0;
    T_Sfs_vRenderSfsOverlay(&nvi, &bitmap, m.x, m.y, m.x - hw, m.y - hh, m.x + hw, m.y + hh, &seq);
  }
  state.counters["frame_ms"] = kFrameMs;
}

void BM_UtmForward(benchmark::State& state) {
  double e = 0, n = 0, lat = 44.0;
  for (auto _ : state) {
    ConvertLatLontoUtmDouble(lat, -93.5, 15, &e, &n);
    lat += 1e-9;
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_UtmInverse(benchmark::State& state) {
  double lat = 0, lon = 0, n = 5000000;
  for (auto _ : state) {
    ConvertUTMtoLatLonDouble(470000, n, &lat, &lon, 15);
    n += 0.001;
    benchmark::DoNotOptimize(lat);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(2000);
  if (std::getenv("TOLVIN_BENCH_SFS_LARGE") != nullptr) b->Arg(6000);
  b->Unit(benchmark::kMillisecond)->Iterations(3);
}

}  // namespace

BENCHMARK(BM_CardLoad)->Apply(sizes);
BENCHMARK(BM_ZlibUncompress)->Apply(sizes);
BENCHMARK(BM_SpeciesSearch)->Apply(sizes);
BENCHMARK(BM_AdvancedSearch)->Apply(sizes);
BENCHMARK(BM_SequentialRead)->Apply(sizes);
BENCHMARK(BM_Overlay)->Arg(12)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UtmForward);
BENCHMARK(BM_UtmInverse);
