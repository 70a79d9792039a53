// Benchmarks of the terrain dataset files, each beside its reference:
// - opening a dataset info file of 16383 tiles in 256 supertiles (the largest a dataset holds);
// - loading a grid-257 tile's header and tables (and releasing it);
// - DoLoadBlock of fixed, plain and zlib blocks of 4096 bytes, beside memcpy and zlib's
//   uncompress of the same bytes;
// - decoding every record of a grid-257 tile's two trees (blocks in the cache), in records per
//   second, beside the 100 ms frame budget.
// They report; they never fail. Files are written into the board folder's /tmp/bench-terrain.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/image_files.h"
#include "support/terrain_builder.h"
#include "support/terrain_writer.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_tile.h"
#include "terrain/dam/dam_tree.h"

#include "bench_check.h"

namespace {

using terrain::Bytes;

// Storage for the block cache during the whole run, 4 MiB. Its dimensions must match the arguments
// given to InitBlockCache in Start.
U8 s_blocks[1024 * 4096];
Bytes s_plainBlock;  // 4096 bytes of records, as one block of the grid-257 tile holds them

// Returns the same tile on each call, since the surface is a formula: waves of up to 8 on a slope
// that reaches 0.002 * 256 * 256 = 131.07 at the far corner.
terrain::BuiltTile Built257() {
  terrain::HeightGrid g;
  g.n = 257;
  for (int r = 0; r < g.n; r++) {
    for (int c = 0; c < g.n; c++) {
      const double z = 8 * std::sin(c * 0.05) * std::cos(r * 0.04) + 0.002 * c * r;
      // Heights are rounded to eighths, which a float holds exactly. For r = 0 and c = 10, z is
      // 3.835, times 8 is 30.68, which rounds to 31 and gives 3.875.
      g.z.push_back(static_cast<float>(std::round(z * 8) / 8));
    }
  }
  terrain::BuildOptions o;
  o.normals = true;
  o.stages = 4;
  return terrain::BuildTile(g, o);
}

// Each benchmark calls this first. The benchmark library may run a function several times to
// settle its iteration count, so the static flag keeps the manager, the cache and the files to one
// set-up per process.
void Start() {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  DatasetMgr_DatasetMgr(&gDatasetMgr);
  InitBlockCache(1024, 4096, s_blocks);
  // 16383 tiles: 128 x 128 grid less one, in supertiles of 8 x 8 tiles.
  std::vector<terrain::TileRecord> tiles;
  std::vector<terrain::TileFileEntry> files;
  std::vector<terrain::SupertileRecord> supers;
  for (int s = 0; s < 256; s++) {
    terrain::SupertileRecord st;
    st.name = "S" + std::to_string(s);
    st.first = static_cast<S32>(tiles.size());
    // Supertiles go row by row: s = 17 gives sx = 1 and sy = 1, so its box starts at 800, 800.
    const int sx = s % 16, sy = s / 16;
    st.xMin = sx * 8 * 100.0, st.yMin = sy * 8 * 100.0, st.xMax = st.xMin + 800, st.yMax = st.yMin + 800;
    // The second condition leaves the last supertile one tile short: 255 * 64 = 16320 tiles come
    // before it, so it gets 63.
    for (int k = 0; k < 64 && tiles.size() < 16383; k++) {
      terrain::TileRecord t;
      t.name = "T" + std::to_string(tiles.size());
      t.xMin = st.xMin + (k % 8) * 100, t.yMin = st.yMin + (k / 8) * 100, t.xMax = t.xMin + 100, t.yMax = t.yMin + 100;
      t.step = 100.0 / 256, t.grid = 257, t.stages = 4;
      tiles.push_back(t);
      // Runs parallel to tiles, one entry for each. No tile file is written for these entries, so
      // this dataset serves only to be opened.
      files.push_back({static_cast<U16>(s), static_cast<U32>(k) * 100000});
    }
    st.count = static_cast<U16>(tiles.size() - st.first);
    supers.push_back(st);
  }
  terrain::InfoHeader h;
  h.xMax = h.yMax = 1600;
  h.resolution = 100.0 / 256;
  h.supertileColumns = h.supertileRows = 16;
  TEST_IMG_Put("/tmp/bench-terrain/BIG.DDS", terrain::InfoFile(h, tiles, files, supers));

  const terrain::BuiltTile built = Built257();
  s_plainBlock = built.data.blocks[1];
  s_plainBlock.resize(4096, 0);
  std::vector<terrain::TileRecord> one = {tiles[0]};
  h.supertileColumns = h.supertileRows = 0;
  // One built tile is written in three encodings, so the results differ by block kind and not by
  // content. Info file, tile file and tile record share one name.
  for (auto [name, kind] : {std::pair{"FIXED", terrain::BlockKind::Fixed}, std::pair{"PLAIN", terrain::BlockKind::Plain},
                            std::pair{"ZLIB", terrain::BlockKind::Zlib}}) {
    one[0].name = name;
    TEST_IMG_Put(std::string("/tmp/bench-terrain/") + name + ".DDS", terrain::InfoFile(h, one, {terrain::TileFileEntry{}}, {}));
    TEST_IMG_Put(std::string("/tmp/bench-terrain/") + name + ".dam", terrain::TileFileBytes(built.data, kind));
  }
}

void Open(const char* path) {
  if (!DatasetMgr_OpenDataset(&gDatasetMgr, path)) std::abort();
}

void BM_OpenDataset16383Tiles(benchmark::State& state) {
  Start();
  Open("/tmp/bench-terrain/BIG.DDS");
  BENCH_vRequire(gDatasetMgr.tileCount == 16383, "the dataset did not open with its 16,383 tiles");
  for (auto _ : state) Open("/tmp/bench-terrain/BIG.DDS");
  DatasetMgr_CloseDataset(&gDatasetMgr);
}
BENCHMARK(BM_OpenDataset16383Tiles)->Unit(benchmark::kMillisecond);

void BM_LoadTileHeaderAndTables(benchmark::State& state) {
  Start();
  Open("/tmp/bench-terrain/PLAIN.DDS");
  DatasetMgr_LoadTile(&gDatasetMgr, 0);
  BENCH_vRequire(gDatasetMgr.tileObjects[0] != nullptr, "the tile was not loaded");
  // The trial load is undone so that the first timed pass starts, like the later ones, with the
  // tile released.
  DatasetMgr_ReleaseTile(&gDatasetMgr, 0);
  for (auto _ : state) {
    DatasetMgr_LoadTile(&gDatasetMgr, 0);
    DatasetMgr_ReleaseTile(&gDatasetMgr, 0);
  }
  DatasetMgr_CloseDataset(&gDatasetMgr);
}
BENCHMARK(BM_LoadTileHeaderAndTables)->Unit(benchmark::kMicrosecond);

void LoadBlocks(benchmark::State& state, const char* path) {
  Start();
  Open(path);
  DatasetMgr_LoadTile(&gDatasetMgr, 0);
  DamTile* tile = gDatasetMgr.tileObjects[0];
  BENCH_vRequire(tile != nullptr && tile->blockCount > 0, "the tile holds no block");
  S32 b = 0;
  for (auto _ : state) {
    // The tile's blocks are dropped first so that DoLoadBlock does not start with the wanted block
    // already held. The discard is inside the timing.
    DamTile_DiscardAllBlocks(tile);
    DoLoadBlock(0, b);
    // Goes round all blocks of the tile, so the figure averages over their contents; with 3 blocks
    // b runs 0, 1, 2, 0. The check above keeps the divisor from being zero.
    b = (b + 1) % tile->blockCount;
  }
  // Counts unpacked bytes, whatever the block takes in the file, so the rates compare with those
  // of memcpy and uncompress.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
  DatasetMgr_CloseDataset(&gDatasetMgr);
}
void BM_DoLoadBlockFixed(benchmark::State& state) { LoadBlocks(state, "/tmp/bench-terrain/FIXED.DDS"); }
void BM_DoLoadBlockPlain(benchmark::State& state) { LoadBlocks(state, "/tmp/bench-terrain/PLAIN.DDS"); }
void BM_DoLoadBlockZlib(benchmark::State& state) { LoadBlocks(state, "/tmp/bench-terrain/ZLIB.DDS"); }
BENCHMARK(BM_DoLoadBlockFixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoLoadBlockPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoLoadBlockZlib)->Unit(benchmark::kMicrosecond);

void BM_MemcpyBlock(benchmark::State& state) {
  Start();
  std::vector<U8> to(4096);
  std::memcpy(to.data(), s_plainBlock.data(), 4096);
  // The target starts as zeros, so equality alone would also hold for an all-zero block that was
  // never copied; the non-zero count rules that out.
  BENCH_vRequire(BENCH_nBytesDiffer(to.data(), s_plainBlock.data(), 4096) == 0 && BENCH_nNonZero(to.data(), 4096) > 0,
                 "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(to.data(), s_plainBlock.data(), 4096);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_MemcpyBlock);

void BM_UncompressBlock(benchmark::State& state) {
  Start();
  uLongf zl = compressBound(4096);
  std::vector<U8> z(zl), to(4096);
  // zl goes in as the buffer's capacity and comes out as the compressed length, which uncompress
  // needs as its source length.
  compress2(z.data(), &zl, s_plainBlock.data(), 4096, 9);
  {
    uLongf length = 4096;
    BENCH_vRequire(uncompress(to.data(), &length, z.data(), zl) == Z_OK && length == 4096 &&
                       BENCH_nBytesDiffer(to.data(), s_plainBlock.data(), 4096) == 0,
                   "the block did not inflate to its bytes");
  }
  for (auto _ : state) {
    // uncompress reads length as the output's capacity and overwrites it with the size produced,
    // so it is set again on each pass.
    uLongf length = 4096;
    uncompress(to.data(), &length, z.data(), zl);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_UncompressBlock)->Unit(benchmark::kMicrosecond);

void BM_DecodeEveryRecordGrid257(benchmark::State& state) {
  Start();
  Open("/tmp/bench-terrain/ZLIB.DDS");
  DatasetMgr_LoadTile(&gDatasetMgr, 0);
  DamTile* tile = gDatasetMgr.tileObjects[0];
  const DamTreeVisitor v{nullptr, nullptr, nullptr, 0};
  S64 records = 0;
  // The warm-up walk is counted apart from records; adding it would raise the rate by work done
  // outside the timing.
  S64 first = 0;
  for (int i = 0; i < 2; i++) first += DamTree_Walk(tile->tree[i], 24, &v);  // blocks into the cache
  BENCH_vRequire(first > 0, "the walk decoded no record");
  for (auto _ : state) {
    for (int i = 0; i < 2; i++) records += DamTree_Walk(tile->tree[i], 24, &v);
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["frame_ms"] = 100;
  DatasetMgr_CloseDataset(&gDatasetMgr);
}
BENCHMARK(BM_DecodeEveryRecordGrid257)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
