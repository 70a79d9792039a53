/*
 * Splits one flat input into the files of a terrain dataset, writes them to a scratch folder and
 * drives the terrain reader over them, crashing on purpose when a promise is broken. One entry
 * point calls the dataset, tile and tree functions directly; the other goes through the library
 * interface with a camera, a vertex budget and query points taken from the front of the input.
 * Both work on the global dataset manager and block cache, so tiles and blocks must be given back
 * before a call ends. The seed functions go the other way and join written files into that same
 * input layout.
 */
#include "support/terrain_fuzz.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/host/hostfs.h"
#include "support/terrain_builder.h"
#include "support/terrain_writer.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_tile.h"
#include "terrain/dam/dam_tree.h"
#include "terrain/dam/dam_txl.h"

namespace {

using terrain::Bytes;

// Storage for 64 blocks of 4096 bytes. InitBlockCache is told the same two numbers, and the cache
// outlives a single call, so the array has to be static.
U8 s_blocks[64 * 4096];
int s_visited = 0;

// The upper bound 24 is the depth handed to DamTree_Walk; change both together.
void Visit(const DamNode* n, void*) {
  // Children derive from their parents: the level never runs past the stack.
  if (n->level < 1 || n->level > 24) __builtin_trap();
  s_visited++;
}

// The process id keeps fuzzers running side by side out of each other's files. The answer is the
// board path, not the host path, because Put and the dataset functions resolve it themselves; it
// is empty when the path can't be resolved.
std::string Folder(void) {
  char host[4096];
  const std::string unit = "/tmp/terrain-fuzz-" + std::to_string(getpid());
  if (!HOSTFS_bResolve(unit.c_str(), host, sizeof host)) return "";
  std::filesystem::create_directories(host);
  return unit;
}

// Truncates, so a shorter file keeps no tail of the previous input.
void Put(const std::string& unit, const U8* data, size_t size) {
  char host[4096];
  if (!HOSTFS_bResolve(unit.c_str(), host, sizeof host)) return;
  std::ofstream f(host, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The top byte is widened before its shift, since 0x80 << 24 does not fit a signed int. Bytes 01
// 02 00 00 give 513.
U32 Word(const U8* p) { return static_cast<U32>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<U32>(p[3]) << 24)); }

}  // namespace

void TERRAIN_FUZZ_vFiles(const U8* data, size_t size) {
  static const std::string folder = Folder();
  // The two length words must be there, or size - 8 would wrap to a huge value.
  if (folder.empty() || size < 8) return;
  size_t infoLength = Word(data), tileLength = Word(data + 4);
  const size_t rest = size - 8;
  // Clamping makes every input split somewhere. The info length goes first, or rest - infoLength
  // could wrap: with 12 bytes left and lengths 10 and 10, the info file gets 10, the tile file 2
  // and the links none.
  if (infoLength > rest) infoLength = rest;
  if (tileLength > rest - infoLength) tileLength = rest - infoLength;
  const U8* info = data + 8;
  const U8* tile = info + infoLength;
  const U8* links = tile + tileLength;
  Put(folder + "/DATA.DDS", info, infoLength);
  Put(folder + "/T0.dam", tile, tileLength);
  Put(folder + "/T0.tdm", tile, tileLength);
  Put(folder + "/DATA.D2T", links, static_cast<size_t>(data + size - links));

  // The cache is set up once per process; a failed start is tried again on the next call.
  static bool cache = false;
  if (!cache) {
    DatasetMgr_DatasetMgr(&gDatasetMgr);
    cache = InitBlockCache(64, 4096, s_blocks) != 0;
  }
  SetLoadBlockCallback(DoLoadBlock);
  if (DatasetMgr_OpenDataset(&gDatasetMgr, (folder + "/DATA.DDS").c_str())) {
    const double pos[2] = {1, 1};
    DatasetMgr_FindTileByPos(&gDatasetMgr, pos);
    // The lookups only have to survive the records, so their answers are dropped. The limit passed
    // must stay the size of found.
    U8 rect[40] = {};
    S32 found[16];
    DatasetMgr_GetTilesInRect(&gDatasetMgr, rect, 1, found, 16);
    // The counts follow from the input, so tiles and blocks are capped to bound the work of one
    // run.
    const S32 tiles = gDatasetMgr.tileCount < 8 ? gDatasetMgr.tileCount : 8;
    for (S32 t = 0; t < tiles; t++) {
      if (!DatasetMgr_LoadTile(&gDatasetMgr, t)) continue;
      DamTile* object = gDatasetMgr.tileObjects[t];
      for (int s = 0; s < object->stageCount; s++) DatasetMgr_LoadTileStage(&gDatasetMgr, t, s);
      // Up to 256 blocks are asked of a cache with 64 slots, so a large tile also drives it to its
      // limit.
      for (int b = 0; b < object->blockCount && b < 256; b++) DamTile_LoadBlock(object, b);
      BeginNewRefinement();
      const DamTreeVisitor v{Visit, nullptr, nullptr, 20000};
      for (int i = 0; i < 2; i++) DamTree_Walk(object->tree[i], 24, &v);
      DiscardUnusedBlocks(8);
      DatasetMgr_ReleaseTile(&gDatasetMgr, t);
    }
    DatasetMgr_CloseDataset(&gDatasetMgr);
  }
  // Whatever happened, every tile is released and every block back in the cache.
  if (gDatasetMgr.loadedTiles != 0 || gBlockCache.used != 0) __builtin_trap();
  // Zeroed so that the null check on the file at the end also holds when the open fails early.
  DamTxlMgr m{};
  if (DamTxl_OpenTxlMgr(&m, (folder + "/DATA.D2T").c_str(), 0)) {
    const int tiles = m.tileCount < 64 ? m.tileCount : 64;
    // Levels and tiles run one step past both ends: 2 levels and 1 tile ask for levels 0 to 3 and
    // tiles -1 to 1. Beyond 64 tiles the cap hides the upper tile bound.
    for (int level = 0; level <= m.resolutionCount + 1; level++) {
      for (int t = -1; t <= tiles; t++) {
        DamTxlEntry e;
        DamTxl_GetEntry(&m, level, t, &e);
      }
    }
    DamTxl_CloseTxlMgr(&m);
  }
  if (m.file != nullptr) __builtin_trap();
}

std::string TERRAIN_FUZZ_Input(const std::vector<U8>& info, const std::vector<U8>& tile, const std::vector<U8>& links) {
  Bytes b;
  terrain::Put32(b, static_cast<U32>(info.size()));
  terrain::Put32(b, static_cast<U32>(tile.size()));
  b.insert(b.end(), info.begin(), info.end());
  b.insert(b.end(), tile.begin(), tile.end());
  b.insert(b.end(), links.begin(), links.end());
  return std::string(b.begin(), b.end());
}

namespace {

// A grid of 5 points has 4 gaps of 4 units, hence an extent of 16. The name must match the T0
// files the entry points write.
terrain::TileRecord TileRec(int grid) {
  terrain::TileRecord t;
  t.name = "T0";
  t.xMax = t.yMax = (grid - 1) * 4.0;
  t.step = 4;
  t.grid = static_cast<U16>(grid);
  t.stages = 1;
  return t;
}

// The only tile fills the dataset, and so does the supertile when there is one. The default file
// entry points at supertile 0, offset 0.
Bytes Info(int grid, bool supertiles) {
  terrain::InfoHeader h;
  h.xMax = h.yMax = (grid - 1) * 4.0;
  h.resolution = 4;
  std::vector<terrain::SupertileRecord> st;
  if (supertiles) {
    h.supertileColumns = h.supertileRows = 1;
    terrain::SupertileRecord s;
    s.name = "T0";
    s.count = 1;
    s.xMax = s.yMax = h.xMax;
    st.push_back(s);
  }
  return terrain::InfoFile(h, {TileRec(grid)}, {terrain::TileFileEntry{}}, st);
}

// A tile of hand records: every flag form and layout, children in blocks 0..3.
terrain::TileData HandTile(bool normals) {
  terrain::TileData t;
  t.header.grid = 5;
  t.header.levels = 5;
  t.header.normals = normals ? 1 : 0;
  t.header.blockSize = 64;
  t.header.blocks0 = 3;
  t.header.blocks1 = 1;
  t.header.cornerX[1] = t.header.cornerX[2] = 4;
  t.header.cornerY[2] = t.header.cornerY[3] = 4;
  auto rec = [&](U8 flags, U16 size = 0, U32 r0 = 0, U32 r1 = 0) {
    terrain::NodeRecord r;
    r.flags = flags;
    r.water = -20;
    r.delta = (flags & 0x10) ? -3 : 300;
    // Bits 5 and 6 together pick the error's form: neither gives two bytes (900), bit 5 alone one
    // byte (7), bit 6 alone no error, both a water level and a two-byte error. These conditions
    // must agree with NodeBytes.
    r.error = (flags & 0x20) && (flags & 0x60) != 0x60 ? 7 : 900;
    r.writeError = !((flags & 0x40) && (flags & 0x60) != 0x60);
    r.normals = normals;
    r.normal = 0x4040;
    r.size = size;
    r.ref[0] = r0;
    r.ref[1] = r1;
    return terrain::NodeBytes(r);
  };
  Bytes b0 = rec(0x0F, 0, terrain::Reference(1, 0), terrain::Reference(2, 0));
  Bytes b1 = rec(0x03, 0);
  Bytes c0 = rec(0xB1);
  Bytes leaf = rec(0x50);
  Bytes c1 = rec(0x62);
  Bytes sub0 = c0;
  sub0.insert(sub0.end(), leaf.begin(), leaf.end());
  // Patches the low byte of the size, which is the record's last field only until the children are
  // appended. One byte is enough: sub0 takes 5 bytes without normals and 9 with them.
  b1[b1.size() - 2] = static_cast<U8>(sub0.size());
  b1.insert(b1.end(), sub0.begin(), sub0.end());
  b1.insert(b1.end(), c1.begin(), c1.end());
  b1.insert(b1.end(), leaf.begin(), leaf.end());
  Bytes b2 = rec(0x07, 0, terrain::Reference(1, 0));
  Bytes more = rec(0x0B, 0, terrain::Reference(3, 0));
  b2.insert(b2.end(), more.begin(), more.end());
  // Among these only 0x05 and 0x0A store a reference, the first one; NodeBytes ignores both for
  // the others.
  for (U8 f : {0x05, 0x0A, 0x04, 0x08, 0x09, 0x0C, 0x0D, 0x0E, 0xE0, 0xF0, 0x20, 0x10}) {
    const Bytes r = rec(f, 0, terrain::Reference(0, 3), terrain::Reference(1, 1));
    b2.insert(b2.end(), r.begin(), r.end());
  }
  b2.resize(64, 0);
  // Points back into block 2 at offset 5, inside its first record (8 bytes, or 10 with normals),
  // so a reader meets bytes there that were not written as a record start.
  Bytes b3 = rec(0x0A, 0, terrain::Reference(2, 5));
  t.blocks = {b0, b1, b2, b3};
  // The first stage has blocks 0 and 1 of one tree and block 3 of the other, the second adds block
  // 2. Each block is listed once, in line with blocks0 = 3 and blocks1 = 1.
  t.stages = {terrain::StageRecord{0, 2, 3, 1}, terrain::StageRecord{2, 1, 0, 0}};
  t.water = true;
  t.cornerWater[0] = 160;
  t.cornerWater[2] = -32;
  return t;
}

}  // namespace

std::vector<FuzzSeed> TEST_TerrainFileSeeds(void) {
  std::vector<FuzzSeed> seeds;
  std::vector<terrain::LinkEntry> level = {{"PHOTO", 0, 512, 512, 512}};
  const Bytes links = terrain::LinkFile(2, 1, {level, level});
  // Hand records in each block kind, with and without normals.
  int n = 0;
  for (terrain::BlockKind kind : {terrain::BlockKind::Plain, terrain::BlockKind::Fixed, terrain::BlockKind::Zlib}) {
    for (bool normals : {false, true}) {
      const Bytes tile = terrain::TileFileBytes(HandTile(normals), kind);
      // Braces evaluate left to right, so n is already raised when Info is called: hand_2 and
      // hand_5 get the supertile.
      seeds.push_back({"hand_" + std::to_string(n++), TERRAIN_FUZZ_Input(Info(5, n % 3 == 0), tile, links)});
    }
  }
  // A built tile of grid 9 in small blocks (inline and referenced children), with supertiles.
  terrain::HeightGrid g;
  g.n = 9;
  for (int r = 0; r < 9; r++) {
    // Heights are multiples of 0.5 from -2.5 to 2.5, since BuildTile throws on values without an
    // exact form. Column 1, row 1 gives (10 - 5) * 0.5 = 2.5.
    for (int c = 0; c < 9; c++) g.z.push_back(static_cast<float>(((c * 7 + r * 3) % 11) - 5) * 0.5f);
  }
  terrain::BuildOptions o;
  o.blockSize = 64;
  o.normals = true;
  o.stages = 2;
  const terrain::BuiltTile built = terrain::BuildTile(g, o);
  seeds.push_back({"built_plain", TERRAIN_FUZZ_Input(Info(9, false), terrain::TileFileBytes(built.data, terrain::BlockKind::Plain), links)});
  seeds.push_back({"built_super", TERRAIN_FUZZ_Input(Info(9, true), terrain::TileFileBytes(built.data, terrain::BlockKind::Zlib), links)});
  return seeds;
}

// ---- fuzz_terrain_queries -----------------------------------------------------------------------

#include <cmath>

#include "terrain/dam/dam_lib.h"
#include "terrain/dam/dam_profile.h"

namespace {

// A broken promise of the library: named on standard error, then the fuzzer's crash.
[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "terrain queries: %s\n", what);
  __builtin_trap();
}

U8 s_queryBlocks[64 * 4096];
U8 s_queryLoad[1 << 18];

float FloatAt(const U8* p) {
  const U32 w = Word(p);
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// The camera and the points come from the 3D chart task: finite and within a chart's reach.
float Sane(float f, float limit) {
  // Has to come first: comparisons with NaN are false, so the clamp below would let it through.
  // Infinities become 0 too, not the limit.
  if (!std::isfinite(f)) return 0;
  return f > limit ? limit : (f < -limit ? -limit : f);
}

constexpr S32 kMaxIndices = 6 * 4096;
float s_v[3 * 4096], s_n[3 * 4096], s_w[4096], s_uv[2 * 4096];
S32 s_vf[3 * 4096], s_wf[4096], s_uvf[2 * 4096], s_idx[kMaxIndices];

}  // namespace

S32 TERRAIN_FUZZ_nQueries(const U8* data, size_t size) {
  static const std::string folder = Folder();
  S32 meshed = 0;
  if (folder.empty() || size < TERRAIN_FUZZ_QUERY_HEAD + 8) return 0;
  float head[7];
  for (int i = 0; i < 7; i++) head[i] = Sane(FloatAt(data + 4 * i), 1.0e6f);
  // The modulo keeps the budget at 4095 or less, within the 4096 vertices of the mesh arrays; 4100
  // becomes 4.
  const S32 budget = (data[28] | (data[29] << 8)) % 4096;
  double xs[4], ys[4];
  for (int i = 0; i < 4; i++) {
    xs[i] = Sane(FloatAt(data + 30 + 8 * i), 1.0e6f);
    ys[i] = Sane(FloatAt(data + 34 + 8 * i), 1.0e6f);
  }
  const U8* files = data + TERRAIN_FUZZ_QUERY_HEAD;
  const size_t fileSize = size - TERRAIN_FUZZ_QUERY_HEAD;
  size_t infoLength = Word(files), tileLength = Word(files + 4);
  const size_t rest = fileSize - 8;
  if (infoLength > rest) infoLength = rest;
  if (tileLength > rest - infoLength) tileLength = rest - infoLength;
  const U8* info = files + 8;
  const U8* tile = info + infoLength;
  const U8* links = tile + tileLength;
  Put(folder + "/DATA.DDS", info, infoLength);
  Put(folder + "/T0.dam", tile, tileLength);
  Put(folder + "/T0.tdm", tile, tileLength);
  Put(folder + "/DATA.D2T", links, static_cast<size_t>(files + fileSize - links));

  // Started and shut down within each call, so no camera or cache state is carried over by this
  // function.
  if (!InitDamLib(sizeof s_queryLoad, s_queryLoad, 64, 4096, s_queryBlocks)) Broken("library not started");
  SetCameraPos(head[0], head[1], head[2]);
  SetCameraViewDirection(head[3], head[4], head[5]);
  SetScreenError(Sane(head[6], 64));
  if (OpenDataset((folder + "/DATA.DDS").c_str())) {
    OpenTextureLinkFile((folder + "/DATA.D2T").c_str());
    SetDataPath((folder + "/").c_str());
    const int tiles = GetDatasetTileNum() < 8 ? GetDatasetTileNum() : 8;
    for (int t = 0; t < tiles; t++) {
      if (LoadTile(t) != 1) continue;
      BeginNewRefinement();
      // Every mesh form stays within its budget, whatever the records say.
      S32 count = 0;
      const S32 listed = RefineTileMesh(t, s_v, s_n, s_w, s_uv, budget);
      if (listed > budget) Broken("float mesh over its budget");
      meshed += listed;
      if (RefineTileMesh_Fix(t, s_vf, s_wf, s_uvf, budget) > budget) Broken("fixed mesh over its budget");
      if (RefineTileStrip(t, s_v, s_n, s_w, s_uv, budget, s_idx, kMaxIndices, &count) > budget || count > kMaxIndices)
        Broken("float strip over its budget");
      // Cleared so that the check below can't pass or fail on the float strip's count.
      count = 0;
      if (RefineTileStrip_Fix(t, s_vf, s_wf, s_uvf, budget, s_idx, kMaxIndices, &count) > budget || count > kMaxIndices)
        Broken("fixed strip over its budget");
      for (int i = 0; i < 4; i++) {
        S32 z = 0, depth = 0, at = 0;
        for (int kind : {DAM_KIND_WORLD, DAM_KIND_DATASET, DAM_KIND_W3D}) GetZValue(xs[i], ys[i], kind, &z, &depth, &at);
      }
      DiscardUnusedBlocks(8);
    }
    S32 z[16];
    double px[16], py[16];
    // Samples are world positions: finite wherever the origin leaves room in single precision.
    double ox = 0, oy = 0;
    GetDatasetOrigin(&ox, &oy);
    // A NaN origin fails both comparisons as well, so it also switches the sample check off.
    const bool room = std::fabs(ox) < 1e30 && std::fabs(oy) < 1e30;
    for (int mode : {0, 2, 1}) {
      if (GetZProfile(xs, ys, 4, 16, mode, z, px, py) == 1 && room) {
        for (int i = 0; i < 16; i++)
          if (!std::isfinite(px[i]) || !std::isfinite(py[i])) Broken("profile sample not finite");
      }
    }
    // Tiles stay loaded until here because the profiles above still need them.
    for (int t = 0; t < tiles; t++) ReleaseTile(t);
    if (gDatasetMgr.loadedTiles != 0 || gBlockCache.used != 0) Broken("tiles or blocks left loaded");
    CloseTextureLinkFile();
    CloseDataset();
  }
  ShutDownDamLib();
  return meshed;
}

// Must mirror the offsets read in TERRAIN_FUZZ_nQueries: camera at 0, budget at 28, points at 30,
// files from 62.
std::string TERRAIN_FUZZ_QueryInput(const float camera[7], U16 budget, const float points[8], const std::string& files) {
  Bytes b;
  auto putFloat = [&](float f) {
    U32 w;
    std::memcpy(&w, &f, sizeof w);
    terrain::Put32(b, w);
  };
  for (int i = 0; i < 7; i++) putFloat(camera[i]);
  b.push_back(static_cast<U8>(budget));
  b.push_back(static_cast<U8>(budget >> 8));
  for (int i = 0; i < 8; i++) putFloat(points[i]);
  return std::string(b.begin(), b.end()) + files;
}

std::vector<FuzzSeed> TEST_TerrainQuerySeeds(void) {
  std::vector<FuzzSeed> seeds;
  const std::vector<FuzzSeed> files = TEST_TerrainFileSeeds();
  const float cameras[3][7] = {{16, 16, 40, 0, 1, -0.5f, 0}, {8, -30, 12, 0, 1, -0.2f, 22}, {3e5f, 3e5f, 2000, -1, -1, -1, 64}};
  const U16 budgets[3] = {4096, 4, 128};
  // The extents are 16 and 32 units, so the last point lies outside both grids and (0, 16) sits on
  // a corner of the smaller one.
  const float points[8] = {1, 1, 2.5f, 3.25f, 0, 16, 40, 40};
  for (size_t i = 0; i < files.size(); i++) {
    // Camera and budget rotate together: file 4 gets the second camera and a budget of 4.
    const size_t c = i % 3;
    seeds.push_back({"q_" + files[i].name, TERRAIN_FUZZ_QueryInput(cameras[c], budgets[c], points, files[i].bytes)});
  }
  return seeds;
}
