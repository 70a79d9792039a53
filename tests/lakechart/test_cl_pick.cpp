// The pick enumeration of the chart information box and the depth at a point, on a card made
// by hand: one grid of 2 x 2 cells of 64 m, 16 x 16-pixel tiles (4 m a pixel).
#include <gtest/gtest.h>

#include <cstring>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/objects/cl_pick.h"

namespace {

constexpr S32 X0 = 499936, Y0 = 3000000;
// Palette indexes: 0 land, 1 water without depth data, 2 + s the depth code of symbol s.
constexpr uint8_t LAND = 0, C12 = 2, R10_15 = 3, C20 = 4;
const LakeGrid GRID{4, X0, Y0, X0 + 128, Y0 + 128, 64, 64, 2, 2, 4.0};

class Pick : public LakeTest {
 protected:
  void TearDown() override {
    if (in_ != nullptr) ClDestroyInstance(in_);
    in_ = nullptr;
    LakeTest::TearDown();
  }
  // The card with cell 0's pixels (rows from the bottom) and the other cells all range 10..15.
  void card(const std::vector<uint8_t>& cell0, int maxDepthLayer = 0) {
    const std::string root = freshCard("pick");
    dir_ = folder(root);
    std::vector<uint32_t> pal(256, 0);
    pal[0] = 0x00D6C496u;
    pal[1] = 0x0000F0F0u;
    for (int s = 0; s < 3; s++) pal[static_cast<size_t>(2 + s)] = 0x000080FFu | static_cast<uint32_t>(s) << 16;
    std::vector<LakeSubTile> tiles;
    for (int c = 0; c < 4; c++)
      tiles.push_back({c, LAKE_CompressTile(LAKE_TileBmp(16, 16, pal, c == 0 ? cell0 : std::vector<uint8_t>(256, R10_15)))});
    write(dir_ + "setup.bin", LAKE_SetupBytes(17, maxDepthLayer, "mn", 'A', "PICK"));
    write(dir_ + "mngrddef.bin", LAKE_GridDefBytes({GRID}));
    write(dir_ + "mn4X.bin", LAKE_SubIndexBytes({{X0, Y0, X0 + 128, Y0 + 128}}));
    write(dir_ + "mn4A.bin", LAKE_SubFileBytes(tiles, 16, 16));
    write(dir_ + "mnsymls2.bin", LAKE_SymBytes(0, 2, {{12, 0}, {10, 15}, {20, 0}}));
    ClEmptyReadCache();
    in_ = ClCreateInstance(root.c_str(), 0);
    ASSERT_NE(in_, nullptr);
  }
  static std::vector<uint8_t> fill(uint8_t v) { return std::vector<uint8_t>(256, v); }
  static void set(std::vector<uint8_t>& px, int col, int row, uint8_t v) { px[static_cast<size_t>(row * 16 + col)] = v; }
  // Every text of a pick at pixel (col, row) of cell 0.
  static std::vector<std::string> pick(int col, int row, double radius, double scale) {
    ClEnumTextHandle h = nullptr;
    std::vector<std::string> out;
    if (!QSVBeginEnumObjectsText(X0 + col * 4 + 2, Y0 + row * 4 + 2, radius, scale, &h)) return {"no pick"};
    char text[64];
    for (int guard = 0; guard < 20 && ClEnumNextObjectText(h, text, sizeof text); guard++) out.push_back(text);
    ClEndEnumObjectsText(h);
    return out;
  }
  ClInstance in_ = nullptr;
  std::string dir_;
};

using V = std::vector<std::string>;

TEST_F(Pick, ADepthRangeAndTheDepthAtThePoint) {
  card(fill(R10_15));
  EXPECT_EQ(pick(8, 8, 32, 4), V{"10 to 15 feet"});
  EXPECT_DOUBLE_EQ(GetDepthAtPoint(DPOINT{X0 + 34.0, Y0 + 34.0}), 12.5);
  // The same through the interface, from latitude and longitude.
  double lat = 0, lon = 0;
  UTMtoLL(CL_WGS84, Y0 + 34.5, X0 + 34.5, 17, 1, &lat, &lon);
  ClEnumTextHandle h = nullptr;
  ASSERT_EQ(ClBeginEnumObjectsText(in_, lat, lon, 32, 4, &h), 1);
  char text[64];
  ASSERT_EQ(ClEnumNextObjectText(h, text, sizeof text), 1);
  EXPECT_STREQ(text, "10 to 15 feet");
  // The buffer's length counts the terminator.
  EXPECT_EQ(ClEnumNextObjectText(h, text, sizeof text), 0);
  ClEndEnumObjectsText(h);
  ClEndEnumObjectsText(nullptr);
  EXPECT_EQ(ClBeginEnumObjectsText(in_, 95, lon, 32, 4, &h), 0);
}

TEST_F(Pick, AContourAtThePointEndsTheSearch) {
  std::vector<uint8_t> px = fill(R10_15);
  set(px, 8, 8, C12);
  set(px, 9, 9, C20);
  card(px);
  EXPECT_EQ(pick(8, 8, 32, 4), V{"12 feet"});
  EXPECT_DOUBLE_EQ(GetDepthAtPoint(DPOINT{X0 + 34.0, Y0 + 34.0}), 12.0);
  EXPECT_LE(ClPickProbeCount(), 1);  // the depth pick probes no neighbours
}

TEST_F(Pick, TheNearestContourPixelFirstFoundKeepsATie) {
  // Around (8, 8): 20 feet at |dx| + |dy| = 4, 12 feet at 2 (south-west) and 20 feet at 2
  // (north-east, found later); 20 feet in the point's own column is never probed.
  std::vector<uint8_t> px = fill(R10_15);
  set(px, 10, 10, C20);
  set(px, 7, 7, C12);
  set(px, 9, 9, C20);
  set(px, 8, 9, C20);
  card(px);
  EXPECT_EQ(pick(8, 8, 32, 4), V{"12 feet"});
  // Only 20 feet at distance 4 and in the own row: the 4.
  px = fill(R10_15);
  set(px, 10, 10, C20);
  set(px, 9, 8, C12);
  card(px);
  EXPECT_EQ(pick(8, 8, 32, 4), V{"20 feet"});
  // Beyond the probe square (radius 8 pixels: offsets up to 3): the depth text.
  px = fill(R10_15);
  set(px, 12, 12, C20);
  card(px);
  EXPECT_EQ(pick(8, 8, 32, 4), V{"10 to 15 feet"});
}

TEST_F(Pick, SymbolTextsFollowAndNeitherDepthNorContourGoesStraightToThem) {
  card(fill(R10_15));
  // Cell 0: a symbol 12 without text (its type name), a symbol with a long text, a chart text
  // (not a symbol: not listed), and a symbol 99 without any name (skipped).
  LakeBytes c0;
  for (const LakeBytes& r : {LAKE_PointRecord(1, 12, 0, 5000, 5000, ""), LAKE_PointRecord(2, 13, 2, 5200, 5200, ""),
                             LAKE_PointRecord(3, 0, 0, 5100, 5100, "Pier"), LAKE_PointRecord(4, 99, 0, 5300, 5300, "")})
    c0.insert(c0.end(), r.begin(), r.end());
  write(dir_ + "mnpnts.bin", LAKE_CellFileBytes(4, {{0, c0}}));
  const std::string t = "Launch ramp, long text";
  write(dir_ + "mntext.bin", LAKE_CellFileBytes(0, {{2, LakeBytes(t.begin(), t.end())}}));
  writeText(dir_ + "mnobjlst.txt", "|11,Buoy\r\n|12,Boat ramp\r\n");
  ClEmptyReadCache();
  EXPECT_EQ(pick(8, 8, 32, 4), (V{"10 to 15 feet", "Boat ramp", "Launch ramp, long text"}));
  // Texts are cut to the buffer.
  ClEnumTextHandle h = nullptr;
  ASSERT_EQ(QSVBeginEnumObjectsText(X0 + 34, Y0 + 34, 32, 4, &h), 1);
  char text[8];
  ASSERT_EQ(ClEnumNextObjectText(h, text, 6), 1);
  EXPECT_STREQ(text, "10 to");
  ClEndEnumObjectsText(h);
  // On land: no depth and no contour; the first answer is the first symbol's text.
  std::vector<uint8_t> land = fill(LAND);
  card(land);
  write(dir_ + "mnpnts.bin", LAKE_CellFileBytes(4, {{0, c0}}));
  writeText(dir_ + "mnobjlst.txt", "|12,Boat ramp\r\n");
  ClEmptyReadCache();
  EXPECT_EQ(pick(8, 8, 32, 4), (V{"Boat ramp"}));
}

TEST_F(Pick, AGridBelowTheDepthLayersGivesTheLargestLakeNameThenEnds) {
  card(fill(R10_15), 1);
  LakeBytes c0;
  for (const LakeBytes& r : {LAKE_NameRecord(2000, 2, 0, 5000, 5000, "01", ""), LAKE_NameRecord(300, 2, 5, 5000, 5000, "02", "Small"),
                             LAKE_NameRecord(900, 2, 3, 5100, 5100, "03", "Big"), LAKE_NameRecord(900, 2, 4, 5200, 5200, "04", "Same")})
    c0.insert(c0.end(), r.begin(), r.end());
  write(dir_ + "mnlnames.bin", LAKE_CellFileBytes(4, {{0, c0}}));
  write(dir_ + "mnpnts.bin", LAKE_CellFileBytes(4, {{0, LAKE_PointRecord(1, 12, 0, 5000, 5000, "Buoy")}}));
  ClEmptyReadCache();
  EXPECT_EQ(pick(8, 8, 32, 4), V{"Big"});
}

TEST_F(Pick, AScaleOfZeroKeepsTheProbeFinite) {
  card(fill(R10_15));
  // A huge radius at an unknown scale: the grid's own resolution, at most 100 pixels.
  EXPECT_EQ(pick(8, 8, 1e7, 0), V{"10 to 15 feet"});
  EXPECT_GT(ClPickProbeCount(), 1);
  EXPECT_LE(ClPickProbeCount(), 4 * (1 + 98 * 98));
  EXPECT_EQ(pick(8, 8, 1e300, -1), V{"10 to 15 feet"});
  EXPECT_LE(ClPickProbeCount(), 4 * (1 + 98 * 98));
}

}  // namespace
