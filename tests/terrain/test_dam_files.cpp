// Dataset info files, the block cache and tile files: layouts pinned against bytes written out
// by hand, the reader's refusals of tables and headers that break its limits, block loading of
// every block kind.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "dam_fixture.h"
#include "terrain/dam/dam_codecs.h"

namespace {

using terrain::Bytes;

// Each int is cut to its low eight bits, so character literals and hex numbers can stand together
// in one list.
Bytes Hex(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<U8>(x));
  return b;
}
void Append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }

// The same hand-written bytes check the support writer and the library's decoder in turn, so a
// mistake shared by the two cannot cancel out.
TEST(DamInfo, HeaderAndRecordsMatchHandBytes) {
  // Eight zero bytes come first, so the four bounds take bytes 8 to 39, the tag 40 to 47, the
  // origin 48 to 63, the heights 64 to 71 and the resolution 80 to 87. The tile count therefore
  // stands at byte 88.
  Bytes hand(8, 0);
  Append(hand, Hex({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));  // x min 1.0
  Append(hand, Hex({0, 0, 0, 0, 0, 0, 0x00, 0x40}));  // y min 2.0
  Append(hand, Hex({0, 0, 0, 0, 0, 0, 0x10, 0x40}));  // x max 4.0
  Append(hand, Hex({0, 0, 0, 0, 0, 0, 0x20, 0x40}));  // y max 8.0
  Append(hand, Hex({'D', 'N', 'V', '2', '6', '0', 'a', '0'}));
  Append(hand, Hex({0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));  // origin x 0.5
  Append(hand, Hex({0, 0, 0, 0, 0, 0, 0xF0, 0xBF}));  // origin y -1.0
  Append(hand, Hex({0, 0, 0, 0xC0, 0, 0, 0x40, 0x40}));  // z -2.0f, 3.0f
  Append(hand, Bytes(8, 0));
  Append(hand, Hex({0, 0, 0, 0, 0, 0, 0x30, 0x40}));  // resolution 16.0
  Append(hand, Hex({2, 0, 0, 0, 0x02, 0x01, 0x10, 0x00, 3, 0, 1, 0}));
  // The three table offsets follow from the record sizes: 112 is the end of the header, two tile
  // records of 80 bytes lead to 272, and two tile file entries of 8 bytes lead to 288.
  Append(hand, Hex({0x70, 0, 0, 0, 0x10, 0x01, 0, 0, 0x20, 0x01, 0, 0}));
  ASSERT_EQ(hand.size(), 112u);
  terrain::InfoHeader h;
  h.xMin = 1, h.yMin = 2, h.xMax = 4, h.yMax = 8;
  h.originX = 0.5, h.originY = -1;
  h.minZ = -2, h.maxZ = 3;
  h.resolution = 16;
  h.tileCount = 2;
  h.flagsA = 0x102, h.flagsB = 0x10;
  h.supertileColumns = 3, h.supertileRows = 1;
  h.tileTable = 112, h.tileFileTable = 272, h.supertileTable = 288;
  EXPECT_EQ(terrain::InfoHeaderBytes(h), hand);
  DatasetInfo d;
  DatasetMgr_vDecodeHeader(hand.data(), &d);
  EXPECT_EQ(d.xMin, 1.0);
  EXPECT_EQ(d.yMax, 8.0);
  EXPECT_EQ(d.originY, -1.0);
  EXPECT_EQ(d.minZ, -2.0f);
  EXPECT_EQ(d.resolution, 16.0);
  EXPECT_EQ(d.tileCount, 2);
  EXPECT_EQ(d.flagsA, 0x102);
  EXPECT_EQ(d.flagsB, 0x10);
  EXPECT_EQ(d.supertileColumns, 3);
  EXPECT_EQ(d.supertileTableOffset, 288u);

  // The name is padded with zeros to 24 bytes. Bounds, heights, step, grid and data size bring the
  // record to 80 bytes. A side of 4 units with 3 grid points has two intervals, hence the step of
  // 2.
  Bytes tile = Hex({'T', '1'});
  tile.resize(24, 0);
  Append(tile, Bytes(8, 0));
  Append(tile, Bytes(8, 0));
  Append(tile, Hex({0, 0, 0, 0, 0, 0, 0x10, 0x40}));
  Append(tile, Hex({0, 0, 0, 0, 0, 0, 0x10, 0x40}));
  Append(tile, Hex({0, 0, 0x80, 0xBF, 0, 0, 0x80, 0x3F}));  // -1.0f, 1.0f
  Append(tile, Hex({0, 0, 0, 0, 0, 0, 0x00, 0x40}));        // step 2.0
  Append(tile, Hex({3, 0, 1, 0, 0xE8, 0x03, 0, 0}));
  terrain::TileRecord t = dam_test::Tile("T1", 0, 0, 4, 3);
  t.minZ = -1, t.maxZ = 1;
  t.dataSize = 1000;
  EXPECT_EQ(terrain::TileRecordBytes(t), tile);
  TileInfo ti;
  DatasetMgr_vDecodeTileInfo(tile.data(), &ti);
  EXPECT_STREQ(ti.name, "T1");
  EXPECT_EQ(ti.xMax, 4.0);
  EXPECT_EQ(ti.gridStep, 2.0);
  EXPECT_EQ(ti.gridSize, 3);
  EXPECT_EQ(ti.dataSize, 1000);

  terrain::SupertileRecord s;
  // Eight characters fill the name field completely, so the bytes hold no terminator that a reader
  // could stop at.
  s.name = "ABCDEFGH";
  s.bias = 2, s.count = 5, s.first = 7;
  Bytes st(40, 0);
  Append(st, Hex({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
  Append(st, Bytes(8, 0));
  Append(st, Hex({2, 0, 5, 0, 7, 0, 0, 0}));
  EXPECT_EQ(terrain::SupertileBytes(s), st);
  // The entry is 8 bytes: the supertile number sits in bytes 2 and 3, and the offset follows with
  // its low byte first, so 0x10203 becomes 3, 2, 1, 0.
  EXPECT_EQ(terrain::TileFileBytes(terrain::TileFileEntry{3, 0x10203}), Hex({0, 0, 3, 0, 3, 2, 1, 0}));
}

// Fixed point counts eighths of a unit, with halves rounded upwards: 0.0625 is half an eighth and
// gives 1, while -0.0625 gives 0 and not -1. NaN becomes 0.
TEST(DamInfo, FixedPoint) {
  EXPECT_EQ(DAM_xToFixed(1.0), 8);
  EXPECT_EQ(DAM_xToFixed(-1.0), -8);
  EXPECT_EQ(DAM_xToFixed(0.0625), 1);
  EXPECT_EQ(DAM_xToFixed(-0.0625), 0);
  EXPECT_EQ(DAM_xToFixed(0.0), 0);
  EXPECT_EQ(DAM_xToFixed(1234.5), 9876);
  EXPECT_EQ(DAM_xToFixed(NAN), 0);
}

// A grid of COLUMNS x ROWS tiles of 10 units, numbered row by row from the south.
std::string Grid(const std::string& dir, int columns, int rows, terrain::InfoHeader h = {}, bool open = true) {
  std::vector<terrain::TileRecord> tiles;
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < columns; c++) tiles.push_back(dam_test::Tile("T" + std::to_string(r * columns + c), c, r, 10, 3));
  }
  // Extents and resolution are overwritten to suit the grid; other header fields, such as the tag,
  // stay as the caller set them.
  h.xMax = columns * 10;
  h.yMax = rows * 10;
  h.resolution = 5;
  std::vector<terrain::TileFileEntry> files(tiles.size());
  const std::string path = dir + "/GRID.DDS";
  TEST_IMG_Put(path, terrain::InfoFile(h, tiles, files, {}));
  dam_test::InitCache();
  // With open false the dataset is only written, so that the caller can try the open itself and
  // expect it to fail.
  if (open) {
    EXPECT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()), 1);
  }
  return path;
}

// The tag needs the prefix DNV and a version of at least 200. Opening and reading the bounds alone
// must agree on this for each tag.
TEST(DamInfo, Tags) {
  const struct {
    const char* tag;
    int open;
  } cases[] = {{"DNV260a0", 1}, {"DNV200a0", 1}, {"DNV199z9", 0}, {"XNV200a0", 0}, {"DNV2", 0}};
  for (const auto& c : cases) {
    terrain::InfoHeader h;
    h.tag = c.tag;
    const std::string path = Grid("/tmp/tags", 2, 2, h, false);
    EXPECT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()), c.open) << c.tag;
    // The file name tells whether a dataset is open. The refused tags come after two that opened,
    // so the name must be empty again and not left over from the case before.
    EXPECT_EQ(gDatasetFileName[0] != '\0', c.open == 1);
    U8 bounds[40];
    EXPECT_EQ(DatasetMgr_ReadDatasetBounds(&gDatasetMgr, path.c_str(), bounds), c.open) << c.tag;
  }
}

// 16383 tiles are the most accepted. One more refuses the whole dataset and leaves the count at 0,
// not at a shortened table.
TEST(DamInfo, TileCountLimit) {
  for (int count : {16383, 16384}) {
    terrain::InfoHeader h;
    h.resolution = 1;
    std::vector<terrain::TileRecord> tiles(static_cast<size_t>(count), dam_test::Tile("T", 0, 0, 1, 3));
    std::vector<terrain::TileFileEntry> files(tiles.size());
    TEST_IMG_Put("/tmp/many/MANY.DDS", terrain::InfoFile(h, tiles, files, {}));
    dam_test::InitCache();
    EXPECT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, "/tmp/many/MANY.DDS"), count == 16383 ? 1 : 0);
    EXPECT_EQ(gDatasetMgr.tileCount, count == 16383 ? 16383 : 0);
  }
}

TEST(DamInfo, TablesThatDoNotFitAreRefused) {
  std::vector<terrain::TileRecord> tiles;
  for (int i = 0; i < 4; i++) tiles.push_back(dam_test::Tile("T" + std::to_string(i), i % 2, i / 2, 10, 3));
  terrain::SupertileRecord s0, s1;
  s0.name = "S0", s0.count = 2, s0.first = 0, s0.xMax = 20, s0.yMax = 10;
  s1.name = "S1", s1.count = 2, s1.first = 2, s1.yMin = 10, s1.xMax = 20, s1.yMax = 20;
  // Each entry names the tile's supertile and its offset. They agree with S0 holding tiles 0 and 1
  // and S1 holding tiles 2 and 3, so the unedited file opens.
  const std::vector<terrain::TileFileEntry> files = {{0, 0}, {0, 500}, {1, 0}, {1, 500}};
  terrain::InfoHeader base;
  base.xMax = 20, base.yMax = 20, base.resolution = 5;
  base.supertileColumns = 1, base.supertileRows = 2;
  struct Case {
    const char* what;
    // Changes fresh copies of the header, supertiles and tile file entries before the file is
    // built, so no case affects the next.
    std::function<void(terrain::InfoHeader&, std::vector<terrain::SupertileRecord>&, std::vector<terrain::TileFileEntry>&)> edit;
    size_t cut;  // bytes removed from the end
  };
  // A supertile's tiles start at bias plus first. With bias 1, S1 would cover tiles 3 and 4
  // although the last tile is 3; with first -1, S0 would start before tile 0. The cuts take one
  // byte from the last table: the supertile table, or the tile file table once the supertiles are
  // cleared.
  const Case cases[] = {
      {"the sound file", [](auto&, auto&, auto&) {}, 0},
      {"64 x 65 supertiles", [](auto& h, auto&, auto&) { h.supertileColumns = 64, h.supertileRows = 65; }, 0},
      {"supertile table short", [](auto&, auto&, auto&) {}, 1},
      {"tile file table short", [](auto& h, auto& st, auto&) { h.supertileColumns = 0, st.clear(); }, 1},
      {"supertile beyond the tiles", [](auto&, auto& st, auto&) { st[1].bias = 1; }, 0},
      {"supertile before the tiles", [](auto&, auto& st, auto&) { st[0].first = -1; }, 0},
      {"tile file naming supertile 2", [](auto&, auto&, auto& f) { f[3].supertile = 2; }, 0},
      {"resolution 0", [](auto& h, auto&, auto&) { h.resolution = 0; }, 0},
      {"resolution not a number", [](auto& h, auto&, auto&) { h.resolution = NAN; }, 0},
      {"origin not a number", [](auto& h, auto&, auto&) { h.originX = NAN; }, 0},
      {"origin infinite", [](auto& h, auto&, auto&) { h.originY = -INFINITY; }, 0},
      {"negative tile count", [](auto& h, auto&, auto&) { h.tileCount = -1; }, 0},
  };
  for (const Case& c : cases) {
    terrain::InfoHeader h = base;
    std::vector<terrain::SupertileRecord> st = {s0, s1};
    std::vector<terrain::TileFileEntry> f = files;
    c.edit(h, st, f);
    Bytes b = terrain::InfoFile(h, tiles, f, st);
    // The count is written into the finished bytes at offset 88, its place in the header;
    // 0xFFFFFFFF reads back as -1.
    if (h.tileCount == -1) terrain::Set32(b, 88, 0xFFFFFFFF);
    b.resize(b.size() - c.cut);
    TEST_IMG_Put("/tmp/refuse/R.DDS", b);
    dam_test::InitCache();
    EXPECT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, "/tmp/refuse/R.DDS"), c.cut == 0 && std::string(c.what) == "the sound file" ? 1 : 0)
        << c.what;
    // A refused dataset must leave the manager closed as well as return 0.
    EXPECT_EQ(gDatasetMgr.open, std::string(c.what) == "the sound file" ? 1 : 0) << c.what;
  }
}

// The grid has 4 columns, so a tile's number is row x 4 + column: (25, 25) is row 2, column 2,
// tile 10. A point on a shared edge belongs to the lower number, 3 and not 7. A point outside the
// grid gives -1.
TEST(DamInfo, TilesByPositionAndRectangle) {
  Grid("/tmp/grid", 4, 3);
  const double edge[2] = {35, 10};  // on the shared edge of tiles 3 and 7
  EXPECT_EQ(DatasetMgr_FindTileByPos(&gDatasetMgr, edge), 3);
  const double inside[2] = {25, 25};
  EXPECT_EQ(DatasetMgr_FindTileByPos(&gDatasetMgr, inside), 10);
  const double outside[2] = {41, 5};
  EXPECT_EQ(DatasetMgr_FindTileByPos(&gDatasetMgr, outside), -1);
  // The rectangle has the layout of a dataset header's start: eight bytes unused here, then west,
  // south, east and north as doubles, 40 bytes in all.
  auto rect = [](double w, double s, double e, double n) {
    Bytes b(8, 0);
    terrain::PutDouble(b, w);
    terrain::PutDouble(b, s);
    terrain::PutDouble(b, e);
    terrain::PutDouble(b, n);
    return b;
  };
  S32 tiles[16];
  // Touching tile 1's west edge and tile 4's south edge only: tile 0 alone.
  EXPECT_EQ(DatasetMgr_GetTilesInRect(&gDatasetMgr, rect(0, 0, 10, 10).data(), 1, tiles, 16), 1);
  EXPECT_EQ(tiles[0], 0);
  // From 5 to 15 both ways the rectangle covers parts of tiles 0, 1, 4 and 5.
  EXPECT_EQ(DatasetMgr_GetTilesInRect(&gDatasetMgr, rect(5, 5, 15, 15).data(), 1, tiles, 16), 4);
  // A capacity of 0 is no error and gives 0 tiles, whereas the unaccepted third argument 2 in the
  // next check gives -1.
  EXPECT_EQ(DatasetMgr_GetTilesInRect(&gDatasetMgr, rect(5, 5, 15, 15).data(), 1, tiles, 0), 0);
  EXPECT_EQ(DatasetMgr_GetTilesInRect(&gDatasetMgr, rect(5, 5, 15, 15).data(), 2, tiles, 16), -1);
}

TEST(DamInfo, TileFileNames) {
  Grid("/tmp/names", 2, 1);
  char name[DAM_PATH];
  // Starts at 99 so that the 0 expected below must have been written by the call.
  U32 offset = 99;
  DatasetMgr_GetTileFileInfo(&gDatasetMgr, 1, name, &offset);
  EXPECT_STREQ(name, "/tmp/names/T1.dam");
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(DatasetMgr_GetTileSuperTileId(&gDatasetMgr, 1), -1);
  std::vector<terrain::TileRecord> tiles = {dam_test::Tile("T0", 0, 0, 10, 3), dam_test::Tile("T1", 1, 0, 10, 3)};
  terrain::SupertileRecord s;
  s.name = "SUPERTIL";
  s.count = 2;
  s.xMax = 20, s.yMax = 10;
  terrain::InfoHeader h;
  h.xMax = 20, h.yMax = 10, h.resolution = 5, h.supertileColumns = 1, h.supertileRows = 1;
  // With a supertile, both tiles live in one file named after it, with the extension tdm, and the
  // entry's offset tells where each begins. Without one, a tile has its own dam file, starts at 0
  // and reports supertile -1.
  TEST_IMG_Put("/tmp/super/S.DDS", terrain::InfoFile(h, tiles, {{0, 0}, {0, 4096}}, {s}));
  // This open replaces the dataset of two separate tiles without a close or a new cache in
  // between.
  ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, "/tmp/super/S.DDS"), 1);
  DatasetMgr_GetTileFileInfo(&gDatasetMgr, 1, name, &offset);
  EXPECT_STREQ(name, "/tmp/super/SUPERTIL.tdm");
  EXPECT_EQ(offset, 4096u);
  EXPECT_EQ(DatasetMgr_GetTileSuperTileId(&gDatasetMgr, 1), 0);
  // Finding a tile by position still returns the tile's own number when the dataset has
  // supertiles.
  const double pos[2] = {15, 5};
  EXPECT_EQ(DatasetMgr_FindTileByPos(&gDatasetMgr, pos), 1);
}

// A minimal tile: grid 3, one block of each tree.
terrain::TileData SmallTile(U16 blockSize = 16) {
  terrain::TileData t;
  t.header.grid = 3;
  t.header.levels = 3;
  t.header.blockSize = blockSize;
  t.header.blocks0 = 1;
  t.header.blocks1 = 1;
  // The corners run (0, 0), (2, 0), (2, 2), (0, 2) in grid steps, so the largest coordinate is the
  // grid size less one.
  t.header.cornerX[1] = t.header.cornerX[2] = 2;
  t.header.cornerY[2] = t.header.cornerY[3] = 2;
  // The number of blocks has to equal blocks0 plus blocks1; tests that change the counts resize
  // this list too.
  t.blocks = {Bytes{0x30, 0x00, 0x00}, Bytes{0x30, 0x00, 0x00}};
  return t;
}

// Writes a dataset of one tile around the given file bytes and opens it, but leaves loading the
// tile to the caller, since many callers expect the load to fail. Called in a loop, it gives each
// case a fresh start.
std::string OneTile(const Bytes& file, int grid = 3, double size = 10) {
  dam_test::InitCache();
  const std::string path = dam_test::WriteDataset("/tmp/one", {dam_test::Tile("ONE", 0, 0, size, grid)}, {file});
  EXPECT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()), 1);
  return path;
}

// The tile header is 192 bytes. Tests further down change single fields at the offsets that follow
// from this layout: levels at 106, block counts at 116 and 118, block table at 120, block size at
// 124, flags at 126, stage count at 127, stage table at 128 and auxiliary directory at 132.
TEST(DamTiles, HeaderMatchesHandBytes) {
  Bytes hand(40, 0);
  Append(hand, Hex({0, 0, 0, 0, 0, 0x4A, 0x93, 0x40}));  // 1234.5
  Append(hand, Hex({0, 0, 0, 0, 0x80, 0x52, 0xA2, 0x40}));  // 2345.25
  Append(hand, Hex({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}));  // corner 1 (0,0) 1.0
  Append(hand, Hex({64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}));  // corner 2 (64,0) 2.0
  Append(hand, Hex({64, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0x40, 0x40}));  // corner 3 3.0
  Append(hand, Hex({0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0x80, 0x40}));  // corner 4 4.0
  Append(hand, Hex({65, 0, 13, 1, 1, 0, 2, 0, 3, 0, 4, 0}));  // grid, levels, normals, corner normals
  Append(hand, Hex({5, 0, 6, 0, 0x00, 0x01, 0, 0, 0x00, 0x10, 0x03, 2}));  // blocks, table 256, size 4096, flags, stages
  // The stage table starts right behind the 192 header bytes. Two stages of 28 bytes end at 248,
  // where the auxiliary data begins.
  Append(hand, Hex({0xC0, 0, 0, 0, 0xF8, 0, 0, 0}));  // stage table 192, aux 248
  Append(hand, Hex({1, 0, 0, 0, 2, 0, 0, 0, 0, 2, 2, 0}));  // colour 1, 2, 512, JPEG
  Append(hand, Hex({3, 0, 0, 0, 4, 0, 0, 0}));  // validity 3, 4
  Append(hand, Hex({5, 0, 0, 0, 6, 0, 0, 0, 0, 1, 1, 0}));  // height 5, 6, 256, JPEG 2000
  Append(hand, Hex({0, 0, 0x20, 0xC1, 0, 0, 0x70, 0x41}));  // -10.0f, 15.0f
  Append(hand, Hex({0, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 0x80, 0, 2, 0}));  // spare, shade 7, 8, 128, JPEG
  ASSERT_EQ(hand.size(), 192u);
  terrain::TileHeaderFields h;
  h.minZ = 1234.5, h.maxZ = 2345.25;
  const S32 x[4] = {0, 64, 64, 0}, y[4] = {0, 0, 64, 64};
  for (int i = 0; i < 4; i++) {
    h.cornerX[i] = x[i], h.cornerY[i] = y[i], h.cornerZ[i] = static_cast<float>(i + 1);
    h.cornerNormal[i] = static_cast<U16>(i + 1);
  }
  h.grid = 65, h.levels = 13, h.normals = 1;
  h.blocks0 = 5, h.blocks1 = 6, h.blockTable = 256, h.blockSize = 4096, h.blockFlags = 3, h.stages = 2;
  h.stageTable = 192, h.aux = 248;
  h.colour = {1, 2, 512, 2};
  h.validityOffset = 3, h.validitySize = 4;
  h.height = {5, 6, 256, 1};
  h.heightMinZ = -10, h.heightMaxZ = 15;
  h.shade = {7, 8, 128, 2};
  EXPECT_EQ(terrain::TileHeaderBytes(h), hand);
  TileHeader d;
  DamTile_vDecodeHeader(hand.data(), &d);
  EXPECT_EQ(d.maxZ, 2345.25);
  EXPECT_EQ(d.cornerX[2], 64);
  EXPECT_EQ(d.cornerZ[3], 4.0f);
  EXPECT_EQ(d.levels, 13);
  EXPECT_EQ(d.cornerNormal[3], 4);
  EXPECT_EQ(d.blocks[1], 6);
  EXPECT_EQ(d.blockSize, 4096);
  EXPECT_EQ(d.auxOffset, 248);
  EXPECT_EQ(d.textures.colourDim, 512);
  EXPECT_EQ(d.textures.heightCodec, 1);
  EXPECT_EQ(d.textures.heightMaxZ, 15.0f);
  EXPECT_EQ(d.textures.shadeSize, 8u);
  EXPECT_EQ(d.textures.shadeCodec, 2);
  // A stage record is seven 32-bit words, with its four values in words 0, 2, 3 and 5 and the
  // others zero.
  const Bytes stage = Hex({1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(terrain::StageBytes(terrain::StageRecord{1, 2, 3, 4}), stage);
}

TEST(DamTiles, LoadedFieldsCellRadiiAndZ) {
  terrain::TileData t = SmallTile();
  t.header.grid = 65;
  t.header.levels = 5;
  t.header.minZ = 1234.5;
  t.header.maxZ = 2345.25;
  t.water = true;
  // Corner water heights arrive in the nodes halved: 1000, 2002, 3004 and 4006 become 500, 1001,
  // 1502 and 2003.
  const S32 water[4] = {1000, 2002, 3004, 4006};
  std::memcpy(t.cornerWater, water, sizeof water);
  OneTile(terrain::TileFileBytes(t, terrain::BlockKind::Plain), 65, 8000);
  ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1) << gDatasetMgrLastLoadResult;
  DamTile* tile = gDatasetMgr.tileObjects[0];
  // 8000 units are 64000 eighths, and 65 grid points make 64 cells, so a cell is 1000. The heights
  // are in eighths too: 1234.5 gives 9876, 2345.25 gives 18762, and their mean is 14319.
  EXPECT_EQ(tile->cellSize, 1000);
  EXPECT_EQ(tile->minZ, 9876);
  EXPECT_EQ(tile->maxZ, 18762);
  EXPECT_EQ(tile->centreZ, 14319);
  EXPECT_EQ(tile->centreX, 32000);
  const DamNode& r0 = tile->tree[0]->nodes[1];
  const DamNode& r1 = tile->tree[1]->nodes[1];
  // The two root triangles share the diagonal between corners 2 and 4. Tree 0 has its apex at
  // corner 1 and tree 1 at corner 3, and the base ends are swapped between them.
  EXPECT_EQ(r0.apexWater, 500);
  EXPECT_EQ(r0.base1Water, 1001);
  EXPECT_EQ(r0.base2Water, 2003);
  EXPECT_EQ(r1.apexWater, 1502);
  EXPECT_EQ(r1.base1Water, 2003);
  EXPECT_EQ(r1.base2Water, 1001);
  // Blocks are numbered through both trees: tree 1 starts after the single block of tree 0.
  EXPECT_EQ(tile->tree[1]->firstBlock, 1);
  EXPECT_EQ(tile->blockCount, 2);

  DamTile loose;
  DamTile_DamTile(&loose, 0);
  loose.cellSize = 120;
  loose.levels = 5;
  DamTile_SetRadii(&loose, 0);
  // Going up from the finest level, each radius adds a step about the square root of 2 longer than
  // the last: 85, then 120, 170, 240 and 340 more. One extra level adds a still finer radius, 61,
  // and raises the others.
  EXPECT_EQ(std::vector<S32>(loose.radius + 1, loose.radius + 6), (std::vector<S32>{955, 615, 375, 205, 85}));
  DamTile_SetRadii(&loose, 1);
  EXPECT_EQ(std::vector<S32>(loose.radius + 1, loose.radius + 7), (std::vector<S32>{1016, 676, 436, 266, 146, 61}));
  DamTile_Destructor(&loose);
}

TEST(DamTiles, AuxiliaryDirectoryAppliesTypeOneOnly) {
  terrain::TileData t = SmallTile();
  Bytes file = terrain::TileFileBytes(t, terrain::BlockKind::Plain);
  // Directory at the end: types 2, 1, 3; the type-1 record after it.
  const U32 dir = static_cast<U32>(file.size());
  terrain::Put32(file, 3);
  for (U32 type : {2u, 1u, 3u}) {
    terrain::Put32(file, type);
    // Types 2 and 3 point far beyond the file, so the load succeeds only if their offsets are not
    // followed.
    terrain::Put32(file, type == 1 ? dir + 40 : 0xFFFFFF00u);
    terrain::Put32(file, 0);
  }
  for (S32 w : {1000, 2002, 3004, 4006}) terrain::Put32(file, static_cast<U32>(w));
  terrain::Set32(file, 132, dir);
  OneTile(file);
  ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1) << gDatasetMgrLastLoadResult;
  EXPECT_EQ(gDatasetMgr.tileObjects[0]->tree[1]->nodes[1].apexWater, 1502);
  // The same directory claiming a fifth entry beyond the file (the fourth reads the water
  // record as an entry of type 1000): read short.
  terrain::Set32(file, dir, 5);
  OneTile(file);
  EXPECT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 0);
  EXPECT_EQ(gDatasetMgrLastLoadResult, -22);
  EXPECT_EQ(gDatasetMgr.tileObjects[0], nullptr);
}

TEST(DamTiles, LimitsAndShortReadsRefuseTheTile) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    // The value expected in the manager's last load result: 0 for a loaded tile, -11 for a broken
    // limit, -22 when the file ends too early.
    int result;
  };
  // The manager's load adds one level to the file's count, so 22 makes 23 and loads, while 23
  // makes 24 and does not. The block counts are little-endian: bytes 00 02 give 512 for each tree,
  // 1024 together. The block size becomes 0x1001, or 4097.
  const Case cases[] = {
      {"level count 22 + 1 extra level loads", [](Bytes& b) { b[106] = 22; }, 0},
      {"level count 23 + 1", [](Bytes& b) { b[106] = 23; }, -11},
      {"grid 1", [](Bytes& b) { terrain::Set32(b, 104, (b[106] << 16) | 1); }, -11},
      {"1024 blocks with an offset table", [](Bytes& b) { b[116] = 0x00, b[117] = 0x02, b[118] = 0x00, b[119] = 0x02; }, -11},
      {"17 stages", [](Bytes& b) { b[127] = 17; }, -11},
      {"block size above the cache's", [](Bytes& b) { b[124] = 0x01, b[125] = 0x10; }, -11},
      {"header cut", [](Bytes& b) { b.resize(100); }, -22},
      {"stage table beyond the file", [](Bytes& b) { b[127] = 1, terrain::Set32(b, 128, 0x10000); }, -22},
      {"offset table beyond the file", [](Bytes& b) { terrain::Set32(b, 120, 0x10000); }, -22},
      {"aux directory beyond the file", [](Bytes& b) { terrain::Set32(b, 132, 0x10000); }, -22},
  };
  for (const Case& c : cases) {
    Bytes file = terrain::TileFileBytes(SmallTile(), terrain::BlockKind::Plain);
    c.edit(file);
    OneTile(file);
    EXPECT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), c.result == 0 ? 1 : 0) << c.what;
    EXPECT_EQ(gDatasetMgrLastLoadResult, c.result) << c.what;
    // A refused tile must not be counted as loaded.
    EXPECT_EQ(gDatasetMgr.loadedTiles, c.result == 0 ? 1 : 0) << c.what;
  }
  // 1024 fixed-size blocks are allowed; the missing file of a tile is -2.
  terrain::TileData t = SmallTile();
  t.header.blocks0 = 512;
  t.header.blocks1 = 512;
  t.blocks.resize(1024, Bytes{0x30, 0, 0});
  // Fixed-size blocks are found by multiplying, without an offset table, so the 1024 blocks
  // refused above are accepted here.
  OneTile(terrain::TileFileBytes(t, terrain::BlockKind::Fixed));
  EXPECT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1);
  dam_test::InitCache();
  dam_test::WriteDataset("/tmp/nofile", {dam_test::Tile("GONE", 0, 0, 10, 3)}, {});
  ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, "/tmp/nofile/DATA.DDS"), 1);
  EXPECT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 0);
  EXPECT_EQ(gDatasetMgrLastLoadResult, -2);
}

TEST(DamTiles, LevelCountOnItsOwn) {
  // Without extra levels: 23 levels load, 24 do not, and no tile is kept.
  for (U8 levels : {23, 24}) {
    terrain::TileData t = SmallTile();
    t.header.levels = levels;
    OneTile(terrain::TileFileBytes(t, terrain::BlockKind::Plain));
    // The tile is loaded directly and not through the manager, so this test owns it and must
    // destroy it, whether or not the load succeeds.
    DamTile tile;
    DamTile_DamTile(&tile, 0);
    char name[DAM_PATH];
    U32 offset = 0;
    DatasetMgr_GetTileFileInfo(&gDatasetMgr, 0, name, &offset);
    // The extents are in eighths: the 10-unit side of the tile is 80.
    const damFixed extents[4] = {0, 0, 80, 80};
    EXPECT_EQ(DamTile_LoadDamData(&tile, name, offset, 0, extents), levels == 23 ? 0 : -11);
    DamTile_Destructor(&tile);
  }
}

// The index packs two angles, the compass direction above bit 7 and the tilt from the vertical in
// the low seven bits. Entry 0 points straight up; 128 is a quarter turn and 64 a tilt of 45
// degrees, giving (0, 0.7071, 0.7071).
TEST(DamTiles, Normals) {
  DamTile_InitNormalsTable();
  EXPECT_FLOAT_EQ(DamTile_sNormTable[0][0], 0);
  EXPECT_FLOAT_EQ(DamTile_sNormTable[0][2], 1);
  const float* n = DamTile_sNormTable[(128 << 7) | 64];
  EXPECT_NEAR(n[0], 0, 1e-6);
  EXPECT_NEAR(n[1], 0.7071, 1e-4);
  EXPECT_NEAR(n[2], 0.7071, 1e-4);
}

TEST(DamTiles, StagesLoadReleaseAndStates) {
  terrain::TileData t = SmallTile();
  // The single stage takes one block from each tree, blocks 0 and 1, so loading it brings in both
  // blocks of the tile.
  t.stages = {terrain::StageRecord{0, 1, 1, 1}};
  OneTile(terrain::TileFileBytes(t, terrain::BlockKind::Plain));
  ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1);
  DamTile* tile = gDatasetMgr.tileObjects[0];
  // -14 answers an index out of range. The tile has blocks 0 and 1 and just stage 0, so block 2
  // here and stage 1 below both get it.
  EXPECT_EQ(DamTile_LoadBlock(tile, 2), -14);
  EXPECT_EQ(DatasetMgr_LoadTileStage(&gDatasetMgr, 0, 0), 1);
  EXPECT_EQ(tile->loadedBlocks, 2);
  EXPECT_EQ(DatasetMgr_GetTileBlocks(&gDatasetMgr, 0), 2);
  EXPECT_EQ(DoLoadStage(0, 1), -14);

  // Stage states set by hand: the loaded run from stage 0, releases from the top down.
  ASSERT_EQ(DamTile_InitStageInfo(tile, 4), 1);
  const S32 states[4] = {3, 3, 1, 3};
  std::memcpy(tile->stageStates, states, sizeof states);
  gDatasetMgr.tiles[0].stages = 4;
  // Stage 2 is not loaded, so the run ends at stage 1. The result is the index of its last stage,
  // not a count, and the loaded stage 3 beyond the gap does not matter.
  EXPECT_EQ(DatasetMgr_GetTileLoadedStages(&gDatasetMgr, 0), 1);
  const S32 inUse[4] = {3, 3, 2, 3};
  std::memcpy(tile->stageStates, inUse, sizeof inUse);
  // The release starts at stage 3, whose state drops to 1, and stops at stage 2, which is in use.
  // Stage 0 thus stays loaded although it was the stage asked for. A second release of stage 3
  // finds nothing to do and returns 0.
  EXPECT_EQ(DamTile_ReleaseStage(tile, 0), 1);
  EXPECT_EQ(tile->stageStates[3], 1);
  EXPECT_EQ(tile->stageStates[2], 2);
  EXPECT_EQ(tile->stageStates[0], 3);
  EXPECT_EQ(DamTile_ReleaseStage(tile, 3), 0);
  // A tile with a stage in use stays through a close; the dataset reports closed.
  DatasetMgr_CloseDataset(&gDatasetMgr);
  EXPECT_EQ(gDatasetMgr.tileObjects[0], tile);
  EXPECT_EQ(gDatasetFileName[0], '\0');
  EXPECT_EQ(DatasetMgr_ReleaseTile(&gDatasetMgr, 0), 0);
  // Once no stage is in use the same release succeeds, and the tile's blocks leave the cache with
  // it.
  tile->stageStates[2] = 1;
  EXPECT_EQ(DatasetMgr_ReleaseTile(&gDatasetMgr, 0), 1);
  EXPECT_EQ(GetLoadedBlocks(), 0);

  DamTile two;
  DamTile_DamTile(&two, 0);
  DamTile_InitStageInfo(&two, 2);
  // Stage 0 is not loaded, so there is no run at all and the answer is -1, even though stage 1 is
  // loaded.
  two.stageStates[0] = 1, two.stageStates[1] = 3;
  gDatasetMgr.tileObjects[0] = &two;
  gDatasetMgr.tiles[0].stages = 2;
  EXPECT_EQ(DatasetMgr_GetTileLoadedStages(&gDatasetMgr, 0), -1);
  // The manager was lent a tile that lives on this test's stack. The pointer has to be taken out
  // before the tile is destroyed, or the manager would keep the address of a dead object.
  gDatasetMgr.tileObjects[0] = nullptr;
  DamTile_Destructor(&two);
}

// The block cache on its own: a tile object whose blocks load through a counting callback.
S32 s_loads = 0;
// Reports success without putting data in the slot, so these tests exercise the slot handling
// alone, without a file.
S32 CountingLoad(S32, S32) {
  s_loads++;
  return 0;
}

TEST(DamCache, TwoSlotsAndTheNullBlock) {
  dam_test::InitCache(2, 16);
  DamTile tile;
  DamTile_DamTile(&tile, 0);
  // No file is loaded, so the block count is set by hand; it is the limit that makes block 3
  // answer -14.
  tile.blockCount = 3;
  // The callback is shared by the whole library, so the previous one is kept and put back before
  // the test ends.
  DamLoadBlockCallback previous = SetLoadBlockCallback(CountingLoad);
  EXPECT_EQ(DamTile_LoadBlock(&tile, 0), 0);
  EXPECT_EQ(DamTile_LoadBlock(&tile, 1), 0);
  // Both slots are taken, so block 2 fails with -19, gets no slot and does not reach the callback:
  // the count of loads stays at 2.
  EXPECT_EQ(DamTile_LoadBlock(&tile, 2), -19);
  EXPECT_EQ(tile.slots[2], -1);
  EXPECT_EQ(s_loads, 2);
  EXPECT_EQ(DamTile_LoadBlock(&tile, 3), -14);
  SetLoadBlockCallback(previous);
  DamTile_Destructor(&tile);
  // Destroying the tile must hand its slots back to the cache.
  EXPECT_EQ(gBlockCache.used, 0);
}

TEST(DamCache, FourSlotsRefinementSequence) {
  // The cache works in memory supplied by the caller, 4096 slots of 4096 bytes or 16,777,216
  // bytes, which is too much for the stack.
  static U8 memory[4096 * 4096];
  ReleaseBlockCache();
  EXPECT_EQ(InitBlockCache(4096, 4096, memory), 16777216);
  DamTile tile;
  DamTile_DamTile(&tile, 0);
  tile.blockCount = 8;
  EXPECT_EQ(BlockCache_pAssignSlot(&tile, 0)->slot, 0);
  DamTile_Destructor(&tile);

  dam_test::InitCache(4, 16);
  DamTile_DamTile(&tile, 0);
  tile.blockCount = 8;
  DamLoadBlockCallback previous = SetLoadBlockCallback(CountingLoad);
  // With nothing loaded there is nothing to discard, and the result is 0, not an error.
  EXPECT_EQ(DiscardUnusedBlocks(10), 0);
  for (int b = 0; b < 3; b++) DamTile_LoadBlock(&tile, b);
  S32 list[8];
  EXPECT_EQ(BlockCache_nUseList(list, 8), 3);
  // The list runs from the block used last to the one used longest ago.
  EXPECT_EQ(std::vector<S32>(list, list + 3), (std::vector<S32>{2, 1, 0}));
  BeginNewRefinement();
  // Starting a refinement puts a marker, -1, at the head of the list. The second start follows
  // with no block used in between and leaves a single marker. The marker counts as an entry, so
  // three blocks give 4 and the next load gives 5.
  BeginNewRefinement();
  EXPECT_EQ(GetLoadedBlocks(), 4);
  DamTile_LoadBlock(&tile, 3);
  EXPECT_EQ(BlockCache_nUseList(list, 8), 5);
  EXPECT_EQ(std::vector<S32>(list, list + 5), (std::vector<S32>{3, -1, 2, 1, 0}));
  EXPECT_EQ(GetLoadedBlocks(), 5);
  // Discarding takes blocks from the old end of the list, first 0 and then 1, and reports how many
  // went.
  EXPECT_EQ(DiscardUnusedBlocks(2), 2);
  EXPECT_EQ(tile.slots[0], -1);
  EXPECT_EQ(tile.slots[1], -1);
  EXPECT_NE(tile.slots[2], -1);
  // Ten are asked for, but just block 2 still lies behind the marker. Block 3 was used in the
  // current refinement and keeps its slot.
  EXPECT_EQ(DiscardUnusedBlocks(10), 1);
  EXPECT_EQ(tile.slots[2], -1);
  EXPECT_NE(tile.slots[3], -1);
  // The next slot is the one freed last (block 2's slot 2).
  EXPECT_EQ(BlockCache_pAssignSlot(&tile, 5)->slot, 2);
  SetLoadBlockCallback(previous);
  DamTile_Destructor(&tile);
}

TEST(DamCache, BlockKindsLoadFromTheFile) {
  // Fixed blocks of 16 at data offset 32: block 1 is bytes 48 .. 63.
  Bytes file = terrain::TileFileBytes(SmallTile(), terrain::BlockKind::Plain);
  // The file is the 192-byte header and 64 more bytes. Flag value 1 at byte 126 selects fixed
  // blocks, for which the word at the block table's offset is the start of the block data and not
  // the first of many offsets.
  Bytes fixedFile(192 + 64, 0);
  std::copy(file.begin(), file.begin() + 192, fixedFile.begin());
  fixedFile[126] = 1;
  terrain::Set32(fixedFile, 120, 192);
  terrain::Set32(fixedFile, 192, 32);
  // Each byte holds its own offset, so the slot's contents show where they were read from. The
  // data lies over the header's height range and first corner, and the tile still has to load.
  for (int i = 32; i < 64; i++) fixedFile[i] = static_cast<U8>(i);
  OneTile(fixedFile);
  ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1) << gDatasetMgrLastLoadResult;
  DamTile* tile = gDatasetMgr.tileObjects[0];
  EXPECT_EQ(tile->blockDataOffset, 32);
  EXPECT_EQ(DamTile_LoadBlock(tile, 1), 0);
  const CacheBlock* slot = BlockCache_pSlotOf(tile, 1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->state, DAM_SLOT_LOADED);
  for (int i = 0; i < 16; i++) EXPECT_EQ(slot->data[i], 48 + i);

  for (terrain::BlockKind kind : {terrain::BlockKind::Plain, terrain::BlockKind::Zlib, terrain::BlockKind::Fixed}) {
    terrain::TileData t = SmallTile();
    // The lengths differ, so a loader that mixed up the two blocks or their offsets would show
    // other bytes. The same four bytes must come out of each kind.
    t.blocks = {Bytes{1, 2, 3}, Bytes{4, 5, 6, 7}};
    OneTile(terrain::TileFileBytes(t, kind));
    ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1);
    tile = gDatasetMgr.tileObjects[0];
    EXPECT_EQ(DoLoadBlock(0, 1), 0);
    EXPECT_EQ(std::vector<U8>(BlockCache_pSlotOf(tile, 1)->data, BlockCache_pSlotOf(tile, 1)->data + 4), (Bytes{4, 5, 6, 7}));
    // Block 0 was not requested, so the tile counts one loaded block.
    EXPECT_EQ(tile->loadedBlocks, 1);
  }
}

TEST(DamCache, BadBlocksFailAndStayLoading) {
  const Bytes big(100, 0xAB), small = {4, 5, 6, 7};
  struct Case {
    const char* what;
    terrain::BlockKind kind;
    Bytes second;
    // Receives the file bytes and the offset of its block table. Block 1 runs from the offset
    // stored at table + 4 to the one at table + 8.
    std::function<void(Bytes&, U32 table)> edit;
    int result;
  };
  // An end of 10 lies before the block's start, and an end of 0x20000 asks for far more than the
  // scratch holds. Flipping the first byte of the stream spoils the zlib header. The 100 bytes of
  // the big block do not fit the 64-byte slot, whether stored plainly or inflated.
  const Case cases[] = {
      {"plain block longer than its slot", terrain::BlockKind::Plain, big, [](Bytes&, U32) {}, -22},
      {"offsets going backwards", terrain::BlockKind::Plain, small, [](Bytes& b, U32 table) { terrain::Set32(b, table + 8, 10); }, -22},
      {"zlib stream damaged", terrain::BlockKind::Zlib, small,
       [](Bytes& b, U32 table) { b[DAM_u32At(b.data() + table + 4)] ^= 0xFF; }, Z_DATA_ERROR},
      {"zlib stream larger than the scratch", terrain::BlockKind::Zlib, small,
       [](Bytes& b, U32 table) { terrain::Set32(b, table + 8, 0x20000); }, -22},
      {"zlib block inflating beyond its size", terrain::BlockKind::Zlib, big, [](Bytes&, U32) {}, Z_BUF_ERROR},
  };
  for (const Case& c : cases) {
    terrain::TileData t = SmallTile(64);
    t.blocks = {Bytes{1, 2, 3}, c.second};
    Bytes file = terrain::TileFileBytes(t, c.kind);
    const U32 table = DAM_u32At(file.data() + 120);
    c.edit(file, table);
    OneTile(file);
    // The tile itself loads in each case, because block contents are not read until a block is
    // asked for.
    ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1) << c.what;
    DamTile* tile = gDatasetMgr.tileObjects[0];
    EXPECT_EQ(DamTile_LoadBlock(tile, 1), c.result) << c.what;
    EXPECT_EQ(BlockCache_pSlotOf(tile, 1)->state, DAM_SLOT_LOADING) << c.what;
    // The failed block keeps its slot in the loading state, and a second request returns 0 without
    // reading. A result of 0 therefore does not prove that the data is there; the slot's state
    // does.
    EXPECT_EQ(DamTile_LoadBlock(tile, 1), 0) << c.what;  // not read again
    EXPECT_EQ(tile->loadedBlocks, 0);
  }
}

}  // namespace
