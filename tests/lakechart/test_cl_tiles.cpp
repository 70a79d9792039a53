// Depth image tiles: the codec, the sub-file index and the scan, each damage of a sub-file,
// palette spares and wide points. Sub-files written byte by byte.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_grid.h"
#include "lakechart/image/cl_tile_codec.h"
#include "lakechart/image/cl_tiles.h"

namespace {

TEST(TileCodec, RunLengthStreamWrittenByHand) {
  // 3 literals, a run of 4 x 9, a control 0 with its ignored byte, 1 literal.
  const LakeBytes stream = {3, 1, 2, 3, 0xFC, 9, 0, 0x55, 1, 7};
  U8 out[16];
  ASSERT_EQ(DeCompressByteArray(stream.data(), static_cast<int>(stream.size()), out, sizeof out), 8);
  const U8 want[8] = {1, 2, 3, 9, 9, 9, 9, 7};
  EXPECT_EQ(0, memcmp(out, want, 8));
  EXPECT_EQ(DeCompressByteArray(stream.data(), static_cast<int>(stream.size()), out, 7), 0);  // would pass the limit
  const LakeBytes cut = {5, 1, 2};
  EXPECT_EQ(DeCompressByteArray(cut.data(), 3, out, sizeof out), 0);
  // Our writer's stream decodes back.
  LakeBytes data(300);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i < 150 ? 4 : i);
  const LakeBytes rle = LAKE_RleEncode(data);
  std::vector<U8> back(300);
  EXPECT_EQ(DeCompressByteArray(rle.data(), static_cast<int>(rle.size()), back.data(), 300), 300);
  EXPECT_EQ(back, std::vector<U8>(data.begin(), data.end()));
}

class Tiles : public LakeTest {
 protected:
  void SetUp() override {
    LakeTest::SetUp();
    card_ = freshCard("tiles");
    palette_.assign(256, 0);
    for (int i = 0; i < 256; i++) palette_[i] = static_cast<uint32_t>(i) << 16;  // red i
  }
  void TearDown() override {
    GetQSVImageTerminate();
    QSVToYvClose();
    LakeTest::TearDown();
  }
  // A card of one 4 x 4 grid of 100-metre cells, 8 x 8 tiles, sub-file A holding the given cells.
  void makeCard(const LakeBytes& subFile, const std::array<int32_t, 4>& rect = {1000, 2000, 1400, 2400}) {
    write(folder(card_) + "setup.bin", LAKE_SetupBytes(17, 10, "mn", 'A', "TILES"));
    write(folder(card_) + "mngrddef.bin", LAKE_GridDefBytes({LakeGrid{5, 1000, 2000, 1400, 2400, 100, 100, 4, 4, 12.5}}));
    write(folder(card_) + "mn5X.bin", LAKE_SubIndexBytes({rect}));
    write(folder(card_) + "mn5A.bin", subFile);
    char name[13];
    ASSERT_EQ(QSVToYvInit(folder(card_).c_str(), name), 17);
  }
  LakeBytes tile(uint8_t value) {
    return LAKE_CompressTile(LAKE_TileBmp(8, 8, palette_, std::vector<uint8_t>(64, value)));
  }
  // Scans the whole grid: the cells of the tiles met, and the error flag.
  std::vector<int> scan(int* error, MNMXCORL view = {1000, 2000, 1400, 2400}) {
    YvImageBounds = view;
    std::vector<int> cells;
    char letter = 'A';
    *error = 0;
    if (!ImageBoundsInFileBounds(0, &letter, &YvImageBounds)) return cells;
    CL_POINT p{};
    if (!GetQSVImageInit(32, 32, 1200, 2200, 12.5, 0, 'A', 0, 1, 0, 0, 0, &p)) return cells;
    while (CL_TILE* t = GetQSVImageTile(&p, 0, nullptr, error)) {
      cells.push_back(t->cell);
      cl_free(t);
    }
    GetQSVImageTerminate();
    return cells;
  }
  std::string card_;
  std::vector<uint32_t> palette_;
};

TEST_F(Tiles, ASubFileWrittenByHand) {
  // One tile of cell 5: the record, the end of its run, a one-level index of 2 records and the header.
  const LakeBytes c = tile(7);
  LakeBytes f = {5, 0, 0, 0};
  LAKE_Put32(f, static_cast<int>(c.size()));
  f.insert(f.end(), c.begin(), c.end());
  const int index = static_cast<int>(f.size()) + 8;
  f.insert(f.end(), {5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});            // end of the run
  f.insert(f.end(), {5, 0, 0, 0, 0, 0, 0, 0});                        // cell 5 at 0
  f.insert(f.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF});  // empty
  f.insert(f.end(), {8, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  LAKE_Put32(f, index);
  f.insert(f.end(), {1, 0, 0, 0});
  EXPECT_EQ(LAKE_SubFileBytes({{5, c}}, 8, 8, 1), f);
  makeCard(f);
  int error = 0;
  EXPECT_EQ(scan(&error), std::vector<int>{5});
  EXPECT_EQ(error, 0);
  EXPECT_EQ(g_GridFileHeader.NumIndexLevs, 1);
}

TEST_F(Tiles, TheScanFindsEveryCellInRowOrderThroughTwoLevels) {
  std::vector<LakeSubTile> tiles;
  for (int cell : {0, 1, 3, 6, 9, 10, 15}) tiles.push_back({cell, tile(static_cast<uint8_t>(cell))});
  makeCard(LAKE_SubFileBytes(tiles, 8, 8, 2));  // blocks of 3: two levels
  int error = 0;
  EXPECT_EQ(scan(&error), (std::vector<int>{0, 1, 3, 6, 9, 10, 15}));
  EXPECT_EQ(g_GridFileHeader.NumIndexLevs, 2);
  // Only the cells the view overlaps, edges included: columns 1-3 (x 1300 touches column 3),
  // rows 2-3.
  EXPECT_EQ(scan(&error, {1150, 2250, 1300, 2399}), (std::vector<int>{9, 10, 15}));
  EXPECT_EQ(scan(&error, {1150, 2250, 1299, 2399}), (std::vector<int>{9, 10}));
}

// A render's scan holds its sub-file; a cell fetched on its own meanwhile (the seam repair
// loads the tiles above and to the right) comes from a stream of its own, and the scan goes on
// with every cell as before.
TEST_F(Tiles, ACellFetchedDuringAScanLeavesTheScanAsItWas) {
  std::vector<LakeSubTile> tiles;
  for (int cell : {0, 1, 3, 6, 9, 10, 15}) tiles.push_back({cell, tile(static_cast<uint8_t>(cell))});
  makeCard(LAKE_SubFileBytes(tiles, 8, 8, 2));
  YvImageBounds = MNMXCORL{1000, 2000, 1400, 2400};
  char letter = 'A';
  ASSERT_TRUE(ImageBoundsInFileBounds(0, &letter, &YvImageBounds));
  CL_POINT p{};
  ASSERT_TRUE(GetQSVImageInit(32, 32, 1200, 2200, 12.5, 0, 'A', 0, 1, 0, 0, 0, &p));
  std::vector<int> cells;
  int error = 0;
  while (CL_TILE* t = GetQSVImageTile(&p, 0, nullptr, &error)) {
    cells.push_back(t->cell);
    // The cells above and to the right of each tile, as the seam repair asks for them.
    for (int other : {t->cell + 4, t->cell + 1}) {
      int fetchError = 0;
      CL_TILE* o = GetQSVImageTileFromScaleAndID(0, other, &fetchError);
      const bool held = other == 1 || other == 3 || other == 6 || other == 9 || other == 10 || other == 15;
      EXPECT_EQ(o != nullptr, held) << other;
      if (o != nullptr) {
        EXPECT_EQ(o->cell, other);
        EXPECT_EQ(o->pixels[0], other);  // the tile's own pixels
        cl_free(o);
      }
      EXPECT_EQ(fetchError, 0);
    }
    cl_free(t);
  }
  GetQSVImageTerminate();
  EXPECT_EQ(cells, (std::vector<int>{0, 1, 3, 6, 9, 10, 15}));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(FidIndex, nullptr);
}

TEST_F(Tiles, AViewOutsideTheSubFileReadsNothing) {
  makeCard(LAKE_SubFileBytes({{0, tile(1)}}, 8, 8), {1000, 2000, 1100, 2100});
  const int opened = ClTileStats().subFilesOpened;
  int error = 0;
  EXPECT_TRUE(scan(&error, {1200, 2200, 1400, 2400}).empty());
  EXPECT_EQ(ClTileStats().subFilesOpened, opened);
}

TEST_F(Tiles, ARunStartingAboveTheWantedCellIsMissingAndTheScanJumpsOn) {
  // The index sends cell 2 to a run that holds cell 7 first: 2 is missing, the scan goes on at 7.
  const LakeBytes t7 = tile(7);
  LakeBytes f;
  LAKE_Put32(f, 7);
  LAKE_Put32(f, static_cast<int>(t7.size()));
  f.insert(f.end(), t7.begin(), t7.end());
  LAKE_Put32(f, 7);
  LAKE_Put32(f, -1);
  const int index = static_cast<int>(f.size());
  for (int v : {2, 0, 7, 0, 0x7FFFFFFF, -1}) LAKE_Put32(f, v);
  for (int v : {8, 8, 2, 1, index, 1}) LAKE_Put32(f, v);
  makeCard(f);
  const int lookups = ClTileStats().lookups;
  int error = 0;
  EXPECT_EQ(scan(&error), std::vector<int>{7});
  // Cell 0 lies below the block's first cell (on to 2), 2 is missing (on to 7), 7, then 8..15.
  EXPECT_EQ(ClTileStats().lookups - lookups, 1 + 1 + 1 + 8);
  EXPECT_EQ(error, 0);
}

TEST_F(Tiles, DamagedSubFilesGiveMissingCellsOrADecodingFailure) {
  const LakeBytes good = LAKE_SubFileBytes({{0, tile(1)}}, 8, 8);
  const size_t h = good.size() - 24;
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  } cases[] = {{"65 records a block", h + 8, 65},      {"9 index levels", h + 12, 9},
               {"index beyond the file", h + 16, 1 << 30}, {"tile width 0", h, 0},
               {"tile height 1025", h + 4, 1025},      {"length beyond the file", 4, 1 << 20},
               {"negative length", 4, -7}};
  for (const Case& c : cases) {
    LakeBytes f = good;
    for (int i = 0; i < 4; i++) f[c.at + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.value) >> (8 * i));
    makeCard(f);
    int error = 0;
    EXPECT_TRUE(scan(&error).empty()) << c.what;
    EXPECT_EQ(error, 0) << c.what;
  }
  // A tile that decodes to fewer bytes than its pixels: a decoding failure.
  LakeBytes shortBmp = LAKE_TileBmp(8, 8, palette_, std::vector<uint8_t>(64, 3));
  shortBmp.resize(shortBmp.size() - 1);
  makeCard(LAKE_SubFileBytes({{0, LAKE_CompressTile(shortBmp)}}, 8, 8));
  int error = 0;
  EXPECT_TRUE(scan(&error).empty());
  EXPECT_EQ(error, CL_TILE_DECODE_FAILED);
  // A stream that passes the limit.
  makeCard(LAKE_SubFileBytes({{0, LAKE_CompressTile(LakeBytes(1078 + 64 + 5, 1))}}, 8, 8));
  EXPECT_TRUE(scan(&error).empty());
  EXPECT_EQ(error, CL_TILE_DECODE_FAILED);
  // Bytes that are no LZO block.
  makeCard(LAKE_SubFileBytes({{0, LakeBytes(40, 0xEE)}}, 8, 8));
  EXPECT_TRUE(scan(&error).empty());
  EXPECT_EQ(error, CL_TILE_DECODE_FAILED);
}

TEST_F(Tiles, ATileTheFreeSpaceCannotHoldIsAnErrorNotAReset) {
  makeCard(LAKE_SubFileBytes({{0, tile(1)}}, 8, 8));
  std::vector<void*> taken;
  while (void* p = cl_trymalloc(4096)) taken.push_back(p);
  int error = 0;
  EXPECT_TRUE(scan(&error).empty());
  EXPECT_EQ(error, CL_TILE_NO_MEMORY);
  for (void* p : taken) cl_free(p);
}

TEST_F(Tiles, PaletteSparesAndWidePoints) {
  std::vector<uint8_t> px(64 * 4);
  for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<uint8_t>(i % 201);
  int error = 0;
  const LakeBytes c1 = LAKE_CompressTile(LAKE_TileBmp(16, 16, palette_, px));
  CL_TILE* t = ClDecodeTile(c1.data(), static_cast<int>(c1.size()), 16, 16, &error);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->paletteCount, 203);
  EXPECT_EQ(t->spare[0], 201);
  EXPECT_EQ(t->spare[1], 202);
  EXPECT_EQ(t->palette[9].rgbRed, 9);
  cl_free(t);
  // 255 used: the two least-used values (lowest first on equal counts).
  for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<uint8_t>(i < 250 ? i % 250 : 255);
  const LakeBytes c2 = LAKE_CompressTile(LAKE_TileBmp(16, 16, palette_, px));
  t = ClDecodeTile(c2.data(), static_cast<int>(c2.size()), 16, 16, &error);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->paletteCount, 256);
  EXPECT_EQ(t->spare[0], 250);
  EXPECT_EQ(t->spare[1], 251);
  // Width 3 at a corner paints the 4 x 4 inside part of the 7 x 7 square.
  std::fill(t->pixels, t->pixels + 256, 0);
  SetWidePoint(t->pixels, 0, 0, 9, 3, t);
  int painted = 0;
  for (int i = 0; i < 256; i++) painted += t->pixels[i] == 9;
  EXPECT_EQ(painted, 16);
  EXPECT_EQ(IsPixelValue(3, 3, 9, t), 1);
  EXPECT_EQ(IsPixelValue(4, 3, 9, t), 0);
  cl_free(t);
}

// The view's transforms over the tiles of a scan. The composition works in UTM orientation, so the
// rotation handed to the set-up changes none of them: world -> screen -> world comes back within
// a pixel, a tile's image rectangle runs between its corners' tile points, and tile pixels go
// to world and back unchanged.
TEST_F(Tiles, ViewTransformsAtFourRotationsAndTwoScales) {
  makeCard(LAKE_SubFileBytes({{0, tile(1)}, {5, tile(2)}, {15, tile(3)}}, 8, 8, 2));
  // Pixel (0, 0) of cell 0, the world point (1000, 2000), rounded into the image of each scale:
  // (1000 - 1210) / 12.5 + 32 = 15.2 and (2190 - 2000) / 12.5 + 24 = 39.2; at 3 m -38 and 87.33.
  const struct {
    double scale;
    int cornerX, cornerY;
  } scales[] = {{12.5, 15, 39}, {3.0, -38, 87}};
  for (int rotation : {0, 90, 180, 270}) {
    for (const auto& sc : scales) {
      SCOPED_TRACE("rotation " + std::to_string(rotation) + " scale " + std::to_string(sc.scale));
      YvImageBounds = MNMXCORL{1000, 2000, 1400, 2400};
      char letter = 'A';
      ASSERT_TRUE(ImageBoundsInFileBounds(0, &letter, &YvImageBounds));
      CL_POINT scan{};
      ASSERT_TRUE(GetQSVImageInit(64, 48, 1210, 2190, sc.scale, 0, 'A', rotation, 1, 0, 0, 0, &scan));
      for (const CL_POINT w : {CL_POINT{1210, 2190}, CL_POINT{1000, 2000}, CL_POINT{1399, 2399},
                               CL_POINT{1234, 2111}, CL_POINT{1100, 2300}}) {
        CL_POINT s{}, i{};
        WorldPointToScreenPoint(&s, w.x, w.y);
        WorldPointToImagePoint(&i, w.x, w.y);
        EXPECT_EQ(s.x, i.x);
        EXPECT_EQ(s.y, i.y);
        DPOINT back{};
        ScreenPointToWorldPoint(&back, s.x, s.y);
        EXPECT_LT(std::fabs(back.x - w.x), sc.scale) << w.x;
        EXPECT_LT(std::fabs(back.y - w.y), sc.scale) << w.y;
        // Truncation keeps the point on the centre's side.
        EXPECT_LE(std::fabs(back.x - 1210), std::fabs(w.x - 1210.0));
        EXPECT_LE(std::fabs(back.y - 2190), std::fabs(w.y - 2190.0));
      }
      int error = 0;
      std::vector<int> cells;
      while (CL_TILE* t = GetQSVImageTile(&scan, 0, nullptr, &error)) {
        cells.push_back(t->cell);
        CL_POINT nw{}, se{};
        TilePointToImagePoint(&nw, 0, 0, &t->bounds);
        TilePointToImagePoint(&se, 10000, 10000, &t->bounds);
        EXPECT_EQ(nw.x, t->dstX);
        EXPECT_EQ(nw.y, t->dstY);
        EXPECT_EQ(se.x - nw.x, t->dstW);
        EXPECT_EQ(se.y - nw.y, t->dstH);
        for (const CL_POINT px : {CL_POINT{0, 0}, CL_POINT{7, 7}, CL_POINT{3, 5}, CL_POINT{8, 8}}) {
          DPOINT w{};
          TilePointToWorldPoint2(&w, px.x, px.y, t);
          CL_POINT back{};
          WorldPointToTilePoint(&back, w.x, w.y, t);
          EXPECT_EQ(back.x, px.x);
          EXPECT_EQ(back.y, px.y);
        }
        if (t->cell == 0) {
          CL_POINT corner{};
          TilePointToImagePoint2(&corner, 0, 0, t);
          EXPECT_EQ(corner.x, sc.cornerX);
          EXPECT_EQ(corner.y, sc.cornerY);
          // On screen: the view's edges count; a pixel beyond them does not.
          EXPECT_EQ(TilePointOnScreen(0, 0, t), 1);
          EXPECT_EQ(TilePointOnScreen(32, 32, t), 1);  // (1400, 2400), the view's corner
          EXPECT_EQ(TilePointOnScreen(-1, 0, t), 0);
          EXPECT_EQ(TilePointOnScreen(0, 33, t), 0);
        }
        cl_free(t);
      }
      EXPECT_EQ(error, 0);
      EXPECT_EQ(cells, (std::vector<int>{0, 5, 15}));
      GetQSVImageTerminate();
    }
  }
}

// The contour-follow cache: five tiles, the one used longest ago giving way (and freed); the
// image tile buffer sized by mode.
TEST_F(Tiles, ContourFollowCacheAndImageTileBufferModes) {
  const unsigned base = ClHeapUnitsInUse();
  const LakeBytes bytes = tile(1);
  std::vector<CL_TILE*> made;
  for (int cell = 0; cell < 6; cell++) {
    int error = 0;
    CL_TILE* t = ClDecodeTile(bytes.data(), static_cast<int>(bytes.size()), 8, 8, &error);
    ASSERT_NE(t, nullptr);
    t->level = 2;
    t->cell = cell;
    made.push_back(t);
  }
  for (int cell = 0; cell < 5; cell++) AddTileToBuffer(made[cell]);
  for (int cell = 0; cell < 5; cell++) EXPECT_EQ(GetTileFromBuffer(2, cell), made[cell]) << cell;
  EXPECT_EQ(GetTileFromBuffer(1, 0), nullptr);  // another level
  EXPECT_EQ(GetTileFromBuffer(2, 0), made[0]);  // cell 0 used again: cell 1 is now the oldest
  AddTileToBuffer(made[5]);
  const struct {
    int cell;
    bool held;
  } after[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, true}, {5, true}};
  for (const auto& a : after) EXPECT_EQ(GetTileFromBuffer(2, a.cell) != nullptr, a.held) << a.cell;
  ClearVectroTileBuffer();
  EXPECT_EQ(GetTileFromBuffer(2, 0), nullptr);
  EXPECT_EQ(ClHeapUnitsInUse(), base);  // the replaced tile and the rest were freed

  // Slots of 67756 bytes, in 8-byte units with a small header.
  const int keep = InitialImageTileSize;
  InitialImageTileSize = 4;
  const struct {
    int mode;
    unsigned slots;
  } modes[] = {{1, 4}, {2, 2}, {7, 2}, {1, 4}, {0, 4}};
  AllocateImageTileBuffer(0);
  const unsigned none = ClHeapUnitsInUse();
  for (const auto& m : modes) {
    SetQSVImageMode(m.mode);
    const unsigned units = ClHeapUnitsInUse() - none;
    EXPECT_GE(units * 8u, m.slots * 67756u) << m.mode;
    EXPECT_LT(units * 8u, m.slots * 67756u + 64u) << m.mode;
  }
  InitialImageTileSize = keep;
}

}  // namespace
