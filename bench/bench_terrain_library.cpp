// Benchmarks of the terrain library's per-frame operations, beside the 100 ms frame budget:
// - RefineTileMesh_Fix at screen error 22 with a budget of 12384 vertices on a grid-257 tile
//   (per tile; 64 such tiles make a frame);
// - GetZValue per query;
// - GetTilesInViewFrustum over a dataset of 16383 tiles;
// - ReadTexture of a 512 x 512 JPEG height map and of the composite texture (height, shading
//   and the height colour map), beside libjpeg's decode of the same stream alone.
// They report; they never fail. Files are written into the board folder's /tmp/bench-terrain-lib.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "support/image_files.h"
#include "support/terrain_builder.h"
#include "support/terrain_writer.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_lib.h"

#include "bench_check.h"

namespace {

U8 s_blocks[4096 * 4096];
U8 s_load[1 << 20];

// Shuts the library down before starting it again, so each benchmark gets a newly initialised one
// whichever ran before. The result of OpenDataset is not looked at here; the check in each
// benchmark catches a dataset that gave nothing.
void Start(const std::string& dds) {
  ShutDownDamLib();
  InitDamLib(sizeof s_load, s_load, 4096, 4096, s_blocks);
  OpenDataset(dds.c_str());
}

// Writes a one-tile dataset and returns the path of its info file. The tile's name B0 matches
// B0.dam, and the lengths agree: 256 intervals of 16 make the 4096 of the extent.
std::string OneTile257() {
  terrain::HeightGrid g;
  g.n = 257;
  for (int r = 0; r < g.n; r++)
    for (int c = 0; c < g.n; c++) {
      const double z = 8 * std::sin(c * 0.05) * std::cos(r * 0.04) + 0.002 * c * r;
      g.z.push_back(static_cast<float>(std::round(z * 8) / 8));
    }
  terrain::BuildOptions o;
  o.normals = true;
  o.cell = 16;
  const terrain::BuiltTile built = terrain::BuildTile(g, o);
  terrain::InfoHeader h;
  h.xMax = h.yMax = 4096;
  h.resolution = 16;
  terrain::TileRecord t;
  t.name = "B0";
  t.xMax = t.yMax = 4096;
  t.step = 16;
  t.grid = 257;
  t.stages = 1;
  TEST_IMG_Put("/tmp/bench-terrain-lib/B0.dam", terrain::TileFileBytes(built.data, terrain::BlockKind::Zlib));
  TEST_IMG_Put("/tmp/bench-terrain-lib/ONE.DDS", terrain::InfoFile(h, {t}, {terrain::TileFileEntry{}}, {}));
  return "/tmp/bench-terrain-lib/ONE.DDS";
}

void BM_RefineTileMeshFix(benchmark::State& state) {
  Start(OneTile257());
  LoadTile(0);
  SetFieldOfViewParams(60, 60, 800);
  SetScreenError(2.75f);
  SetVerticalExageration(1.0f);
  // The camera stands at mid-width, a quarter of the way along y, looking along +y and downwards.
  // Grid heights stay below 8 + 131.07 = 139.07, so 300 is above the surface.
  SetCameraPos(2048, 1024, 300);
  SetCameraViewDirection(0, 1, -0.5f);
  // The arrays take three, one and two values per vertex, so for the limit of 12384 vertices they
  // hold 37152, 12384 and 24768.
  std::vector<S32> v(3 * 12384), w(12384), uv(2 * 12384);
  S32 n = 0;
  BeginNewRefinement();
  BENCH_vRequire(RefineTileMesh_Fix(0, v.data(), w.data(), uv.data(), 12384) > 0, "the refinement made no vertex");
  for (auto _ : state) {
    // Called before each refinement, here as in the check above, and its cost is part of the
    // timing.
    BeginNewRefinement();
    n = RefineTileMesh_Fix(0, v.data(), w.data(), uv.data(), 12384);
    benchmark::DoNotOptimize(n);
  }
  state.counters["vertices"] = n;
}
BENCHMARK(BM_RefineTileMeshFix)->Unit(benchmark::kMicrosecond);

void BM_GetZValue(benchmark::State& state) {
  Start(OneTile257());
  LoadTile(0);
  S32 z = 0, d = 0, i = 0;
  BENCH_vRequire(GetZValue(100.5, 3900.25, DAM_KIND_DATASET, &z, &d, nullptr) == 1 && z != 0x7FFFFFFF, "the tile gave no height");
  for (auto _ : state) {
    // 97 shares no factor with 4000, so i takes all 4000 values before it repeats. x stays within
    // 0.5 to 3999.5 and y within 1.25 to 4000.25, inside the tile's 4096; the first pass asks for
    // 97.5, 3903.25.
    i = (i + 97) % 4000;
    benchmark::DoNotOptimize(GetZValue(i + 0.5, 4000 - i + 0.25, DAM_KIND_DATASET, &z, &d, nullptr));
  }
}
BENCHMARK(BM_GetZValue)->Unit(benchmark::kMicrosecond);

// Writes only the info file and loads no tile, so the query has just the tile records to work
// from.
void BM_TilesInViewFrustum(benchmark::State& state) {
  terrain::InfoHeader h;
  std::vector<terrain::TileRecord> tiles;
  for (int i = 0; i < 16383; i++) {
    terrain::TileRecord t;
    t.name = "T" + std::to_string(i);
    // Tiles fill rows of 128: i = 129 is column 1, row 1, with its corner at 100, 100. The last
    // place of the 128 x 128 square stays empty.
    t.xMin = (i % 128) * 100.0;
    t.yMin = (i / 128) * 100.0;
    t.xMax = t.xMin + 100;
    t.yMax = t.yMin + 100;
    t.step = 100.0 / 16;
    t.grid = 17;
    t.stages = 1;
    tiles.push_back(t);
  }
  h.xMax = h.yMax = 12800;
  h.resolution = 100.0 / 16;
  TEST_IMG_Put("/tmp/bench-terrain-lib/MANY.DDS", terrain::InfoFile(h, tiles, std::vector<terrain::TileFileEntry>(tiles.size()), {}));
  Start("/tmp/bench-terrain-lib/MANY.DDS");
  SetFieldOfViewParams(60, 60, 800);
  SetCameraPos(6400, 3000, 500);
  SetCameraViewDirection(0, 1, -0.5f);
  // Has room for every tile, so the limit passed with it cannot cut the list short.
  std::vector<S32> out(16383);
  int n = GetTilesInViewFrustum(0, out.data(), 16383);
  BENCH_vRequire(n > 0, "no tile is in view");
  for (auto _ : state) benchmark::DoNotOptimize(n = GetTilesInViewFrustum(0, out.data(), 16383));
  state.counters["in_view"] = n;
}
BENCHMARK(BM_TilesInViewFrustum)->Unit(benchmark::kMicrosecond);

// A grid-3 tile whose height map and shading are 512 x 512 JPEG images.
terrain::Bytes s_heightJpeg;

std::string TexturedTile() {
  terrain::TileData t;
  t.header.grid = 3;
  t.header.levels = 3;
  t.header.blockSize = 16;
  t.header.blocks0 = 1;
  t.header.blocks1 = 1;
  t.header.cornerX[1] = t.header.cornerX[2] = 2;
  t.header.cornerY[2] = t.header.cornerY[3] = 2;
  t.blocks = {terrain::Bytes{0x30, 0x00, 0x00}, terrain::Bytes{0x30, 0x00, 0x00}};
  s_heightJpeg = TEST_IMG_Jpeg(TEST_IMG_Grey(512, 512, 1), 512, 512, 1);
  t.height = s_heightJpeg;
  t.header.height = {0, 0, 512, DAM_CODEC_JPEG};
  t.shade = TEST_IMG_Jpeg(TEST_IMG_Grey(512, 512, 7), 512, 512, 1);
  t.header.shade = {0, 0, 512, DAM_CODEC_JPEG};
  terrain::InfoHeader h;
  h.xMax = h.yMax = 10;
  h.resolution = 5;
  terrain::TileRecord r;
  r.name = "TX";
  r.xMax = r.yMax = 10;
  r.step = 5;
  r.grid = 3;
  r.stages = 1;
  TEST_IMG_Put("/tmp/bench-terrain-lib/TX.dam", terrain::TileFileBytes(t, terrain::BlockKind::Plain));
  TEST_IMG_Put("/tmp/bench-terrain-lib/TEX.DDS", terrain::InfoFile(h, {r}, {terrain::TileFileEntry{}}, {}));
  return "/tmp/bench-terrain-lib/TEX.DDS";
}

// bpp is the bytes per pixel of the output and must suit the kind: 1 for the height map, 3 for the
// composite, which needs 512 * 512 * 3 = 786432 bytes.
void ReadKind(benchmark::State& state, int kind, unsigned long bpp) {
  Start(TexturedTile());
  LoadTile(0);
  // The composite colours each height through the height colour map, which the unit loads
  // with the chart; a map of zeros would compose a black texture.
  U8 colours[256 * 3];
  // i % 255 runs from 0 to 254, so each byte lies between 1 and 255; a zero here could lower the
  // non-zero count checked below.
  for (int i = 0; i < 256 * 3; i++) colours[i] = static_cast<U8>(1 + i % 255);
  SetHeightMapBits(colours);
  std::vector<U8> px(512 * 512 * bpp);
  int ok = 0;
  {
    DamTexture t{0, 512, 512, px.data(), static_cast<U8>(bpp)};
    ok = ReadTexture(0, kind, &t);
    // More than half the bytes must be non-zero, so a read that filled only a small part of the
    // image fails the check.
    BENCH_vRequire(ok == 1 && BENCH_nNonZero(px.data(), px.size()) > px.size() / 2,
                   "the tile's texture was not read into the image");
  }
  for (auto _ : state) {
    // Built anew on each pass, so nothing that ReadTexture may write into it carries over to the
    // next.
    DamTexture t{0, 512, 512, px.data(), static_cast<U8>(bpp)};
    benchmark::DoNotOptimize(ok = ReadTexture(0, kind, &t));
  }
  state.counters["ok"] = ok;
}

void BM_ReadTextureHeight512(benchmark::State& state) { ReadKind(state, DAM_TEXTURE_HEIGHT, 1); }
BENCHMARK(BM_ReadTextureHeight512)->Unit(benchmark::kMillisecond);

void BM_ReadTextureComposite512(benchmark::State& state) { ReadKind(state, DAM_TEXTURE_COMPOSITE, 3); }
BENCHMARK(BM_ReadTextureComposite512)->Unit(benchmark::kMillisecond);

void BM_LibjpegDecodeAlone512(benchmark::State& state) {
  // Called to fill s_heightJpeg; the returned path is not needed, as the decoder is used without
  // opening a dataset.
  TexturedTile();
  std::vector<U8> out(512 * 512);
  int ok = 0;
  {
    JpegParams p{512, 512, 1, 0, s_heightJpeg.data(), static_cast<U32>(s_heightJpeg.size()), out.data(),
                 static_cast<U32>(out.size()), 0};
    BENCH_vRequire(JpegDecompress(&p) != 0 && BENCH_nNonZero(out.data(), out.size()) > 0, "libjpeg decoded nothing");
  }
  for (auto _ : state) {
    JpegParams p{
512, 512, 1, 0, s_heightJpeg.data(), static_cast<U32>(s_heightJpeg.size()), out.data(),
                 static_cast<U32>(out.size()), 0};
    benchmark::DoNotOptimize(ok = JpegDecompress(&p));
  }
  state.counters["ok"] = ok;
}
BENCHMARK(BM_LibjpegDecodeAlone512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
