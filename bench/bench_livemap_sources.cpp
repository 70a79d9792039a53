// The live chart's outside sources beside their references: decrypting and loading one
// community tile of 10,000 samples (beside memcpy of its bytes and the loader's 80 ms slice),
// the inventory of 50,000 tile names, the border enumeration of one 800 x 480 screen at zoom 12,
// one shoreline cell of a blank card (LZO, run-length, classes, band and emission) beside
// lzo1x_decompress_safe alone, and 64 cells beside the 80 ms slice.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "lakechart/card/cl_geo.h"
#include "livemap/u_qsvslwrapper.h"
#include "livemap/u_socialdatamng.h"
#include "support/livemap_cards.h"

#include "bench_check.h"

namespace {

// Times the live chart's loaders against a board tree that s_vSetUp builds once in a temporary
// folder; every benchmark calls it first, so each can run alone. The tree holds one tile and the
// blank card on mmc0 and 50,000 tile names on mmc1, while s_tile and s_card keep data in memory
// for the memcpy and LZO references. Each benchmark does its work once and checks the result
// before its timed loop. The chosen card paths and prepared areas live in the modules called, so
// the benchmarks that need them set them again themselves.
constexpr int kX = 17441, kY = 9481;
std::string s_board;
LiveBytes s_tile;
LiveBlankCard s_card;

void s_vWrite(const std::string& path, const LiveBytes& b) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Builds a 256 x 256 grid with a slanting edge, so the boundary crosses many rows. Row 220 holds 1
// in columns 0 and 1 and 0 from column 2 on; in row 93 the 1 has moved to columns 254 and 255 (93
// + 127 = 220), and rows 0 to 92 hold 2 throughout.
std::vector<U8> s_shore(void) {
  std::vector<U8> c(65536, 2);
  for (int r = 0; r < 256; r++)
    for (int col = 0; col < 256; col++) c[r * 256 + col] = r + col / 2 > 220 ? 0 : r + col / 2 == 220 ? 1 : 2;
  return c;
}

void s_vSetUp(void) {
  static bool done = false;
  if (done) return;
  done = true;
  // mkdtemp replaces the six X in place, so the template must be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/bench_livemap_sources.XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  s_board = folder;
  setenv("TOLVIN_BOARD", folder, 1);
  HOSTFS_vInit();
  std::vector<LiveSample> samples;
  // The last i, 9,999, gives 59,994 and 5,541, so the first two fields stay inside U16 without
  // wrapping.
  for (int i = 0; i < 10000; i++)
    samples.push_back({static_cast<U16>(i * 6), static_cast<U16>(65535 - i * 6), static_cast<S16>(i % 4000)});
  s_tile = LIVE_SocialTile(samples, 0.01f);
  s_vWrite(s_board + "/mnt/mmc0/zrsocial/" + LIVE_SocialTileName(kX, kY), s_tile);
  std::filesystem::create_directories(s_board + "/mnt/mmc1/zrsocial");
  // Counting i in base 224 makes every name different: i = 49,999 gives 0x4000 + 47 and 0x2000 +
  // 223. Each stream is opened and closed at once, which leaves an empty file.
  for (int i = 0; i < 50000; i++)
    std::ofstream(s_board + "/mnt/mmc1/zrsocial/" + LIVE_SocialTileName(0x4000 + i % 224, 0x2000 + i / 224));
  const LiveBytes shore = LIVE_ShoreTile(s_shore());
  for (int cell = 0; cell < 100; cell++) s_card.tiles[cell] = shore;
  LIVE_WriteBlankCard(s_board + "/mnt/mmc0", s_card);
  // The path has no s_board in front, unlike the writes above, so the load depends on the host
  // file layer having been set up for the temporary folder.
  if (!U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv("/mnt/mmc0/")) std::abort();
}

void BM_DecryptAndLoadTile10000(benchmark::State& state) {
  s_vSetUp();
  U_SOCIALDATAMNG_vSetCardPaths(0);
  U_SOCIALDATAMNG_bHasZRSocialData();
  double n, w, s, e;
  U_SOCIALDATAMNG_XY2LatLong(&n, &w, 15, kX, kY);
  U_SOCIALDATAMNG_XY2LatLong(&s, &e, 15, kX + 1, kY + 1);
  std::vector<double> lat(432000), lon(432000);
  std::vector<float> dpt(432000), bt(432000);
  S32 index = 0;
  // The 1e-9 degree inset keeps the area strictly inside the tile, so neighbours that share its
  // edges are not asked for.
  U_SOCIALDATAMNG_s32EnumerateTiles(s + 1e-9, n - 1e-9, w + 1e-9, e - 1e-9);
  U_SOCIALDATAMNG_bLoadNextTileFile(lat.data(), lon.data(), dpt.data(), bt.data(), &index, 432000);
  BENCH_vRequire(index > 0, "the tile loaded no point");
  for (auto _ : state) {
    // Loading takes the next tile of an enumeration, so each pass must enumerate again, and the
    // time covers both calls. Resetting index makes the points overwrite the same buffers from the
    // start.
    U_SOCIALDATAMNG_s32EnumerateTiles(s + 1e-9, n - 1e-9, w + 1e-9, e - 1e-9);
    index = 0;
    U_SOCIALDATAMNG_bLoadNextTileFile(lat.data(), lon.data(), dpt.data(), bt.data(), &index, 432000);
  }
  state.counters["points"] = index;
  state.SetLabel("one tile of 10,000 samples; references: memcpy below, the 80 ms slice");
}
BENCHMARK(BM_DecryptAndLoadTile10000)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheTile(benchmark::State& state) {
  s_vSetUp();
  std::vector<U8> out(s_tile.size());
  memcpy(out.data(), s_tile.data(), s_tile.size());
  BENCH_vRequire(!out.empty() && BENCH_nBytesDiffer(out.data(), s_tile.data(), out.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    memcpy(out.data(), s_tile.data(), s_tile.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("memcpy of the same tile's bytes");
}
BENCHMARK(BM_MemcpyOfTheTile)->Unit(benchmark::kMicrosecond);

void BM_Inventory50000(benchmark::State& state) {
  s_vSetUp();
  U_SOCIALDATAMNG_vSetCardPaths(1);
  S32 n = U_SOCIALDATAMNG_s32ScanSocialData();
  BENCH_vRequire(n > 0, "the inventory listed no tile");
  for (auto _ : state) n = U_SOCIALDATAMNG_s32ScanSocialData();
  state.counters["entries"] = n;
  state.SetLabel("listing and sorting 50,000 tile names");
}
BENCHMARK(BM_Inventory50000)->Unit(benchmark::kMillisecond);

void BM_BordersOfAScreenAtZoom12(benchmark::State& state) {
  s_vSetUp();
  U_SOCIALDATAMNG_vSetCardPaths(1);
  U_SOCIALDATAMNG_s32ScanSocialData();
  SocialDataMng.bDisplaySocialFrames = TRUE;
  const S32 ppmmm = 1048576 / 200;  // 200 m per pixel
  double n, w;
  U_SOCIALDATAMNG_XY2LatLong(&n, &w, 15, 0x4000, 0x2000);
  // 480 rows of 200 m are 96,000 m, or about 0.86 degree of latitude. A degree of longitude
  // shrinks with the cosine of the latitude, so the width is divided by it.
  const double dLat = 480 * 200 / 111000.0, dLon = 800 * 200 / (111000.0 * std::cos(n * M_PI / 180));
  S32 tiles = 0, covered = 0;
  U_SOCIALDATAMNG_bDisplayChartTiles(ppmmm);
  BENCH_vRequire(U_SOCIALDATAMNG_s32EnumerateChartTiles(n - dLat, n, w, w + dLon) > 0, "the screen holds no tile");
  for (auto _ : state) {
    U_SOCIALDATAMNG_bDisplayChartTiles(ppmmm);
    tiles = U_SOCIALDATAMNG_s32EnumerateChartTiles(n - dLat, n, w, w + dLon);
    covered = 0;
    double a, b, c, d;
    // Bit 0 marks the last tile and arrives together with that tile's data, so bit 1 is tested
    // first; otherwise a covered last tile would go uncounted.
    for (;;) {
      const U32 f = U_SOCIALDATAMNG_u32GetNextChartTile(&a, &b, &c, &d);
      if ((f & 2) != 0) covered++;
      if ((f & 1) != 0) break;
    }
  }
  state.counters["tiles"] = tiles;
  state.counters["covered"] = covered;
  state.SetLabel("800 x 480 pixels at 200 m per pixel over 50,000 inventory tiles; reference: 100 ms frame");
}
BENCHMARK(BM_BordersOfAScreenAtZoom12)->Unit(benchmark::kMicrosecond);

// The area of cells (c0..c1, r0..r1) of the 200 m shoreline grid.
void s_vPrepare(int c0, int r0, int c1, int r1) {
  // The 20 m inset keeps the corners off the cell edges: cell 4 alone spans 820 to 980 m from the
  // card's minimum, so rounding cannot pull in a neighbour.
  double s, w, n, e, s2, e2;
  UTMtoLL(23, s_card.minY + r0 * 200.0 + 20, s_card.minX + c0 * 200.0 + 20, 32, 1, &s, &w);
  UTMtoLL(23, s_card.minY + (r1 + 1) * 200.0 - 20, s_card.minX + (c1 + 1) * 200.0 - 20, 32, 1, &n, &e);
  UTMtoLL(23, s_card.minY + r0 * 200.0 + 20, s_card.minX + (c1 + 1) * 200.0 - 20, 32, 1, &s2, &e2);
  // The UTM grid is slightly turned against latitude and longitude, so two corners of one side
  // differ; the larger south and the smaller east keep the box from spilling over on those sides.
  U_QSVSLWRAPPER_bPrepareSLTiling(std::max(s, s2), n, w, std::min(e, e2));
}

void BM_ShorelineOneCell(benchmark::State& state) {
  s_vSetUp();
  s_vPrepare(4, 4, 4, 4);
  std::vector<double> lat(432000), lon(432000);
  std::vector<float> dpt(432000), bt(432000);
  S32 n = U_QSVSLWRAPPER_s32GetSL(lat.data(), lon.data(), dpt.data(), bt.data(), 0, 432000);
  BENCH_vRequire(n > 0, "the cell gave no shoreline point");
  for (auto _ : state) n = U_QSVSLWRAPPER_s32GetSL(lat.data(), lon.data(), dpt.data(), bt.data(), 0, 432000);
  state.counters["cells"] = QsvSLWrapper.s32NumSLTiles;
  state.counters["points"] = n;
  state.SetLabel("LZO, run-length, classes, band and emission of one cell; reference: LZO alone below");
}
BENCHMARK(BM_ShorelineOneCell)->Unit(benchmark::kMillisecond);

void BM_LzoAloneOneCell(benchmark::State& state) {
  s_vSetUp();
  // All 100 cells hold the same shore tile, so this record equals the one that the single-cell
  // benchmark decodes.
  const LiveBytes& rec = s_card.tiles[44];
  std::vector<U8> out(67638);
  lzo_init();
  {
    lzo_uint n = 66614;
    BENCH_vRequire(lzo1x_decompress_safe(rec.data(), rec.size(), out.data(), &n, nullptr) == LZO_E_OK && n > 0,
                   "the record did not decompress");
  }
  for (auto _ : state) {
    // The length is the buffer's capacity on entry and the decompressed size on return, so it is
    // set again before every call.
    lzo_uint n = 66614;
    lzo1x_decompress_safe(rec.data(), rec.size(), out.data(), &n, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("lzo1x_decompress_safe of the same record");
}
BENCHMARK(BM_LzoAloneOneCell)->Unit(benchmark::kMicrosecond);

void BM_Shoreline64Cells(benchmark::State& state) {
  s_vSetUp();
  // Columns and rows 1 to 8 make 8 x 8 = 64 cells.
  s_vPrepare(1, 1, 8, 8);
  std::vector<double> lat(432000), lon(432000);
  std::vector<float> dpt(432000), bt(432000);
  S32 n = U_QSVSLWRAPPER_s32GetSL(lat.data(), lon.data(), dpt.data(), bt.data(), 0, 432000);
  BENCH_vRequire(n > 0, "the cells gave no shoreline point");
  for (auto _ : state) n = U_QSVSLWRAPPER_s32GetSL(lat.data(), lon.data(), dpt.data(), bt.data(), 0, 432000);
  state.counters["cells"] = QsvSLWrapper.s32NumSLTiles;
  state.counters["points"] = n;
  state.SetLabel("64 cells of a load area; reference: the 80 ms slice");
}
BENCHMARK(BM_Shoreline64Cells)->Unit(benchmark::kMillisecond);

}  // namespace
