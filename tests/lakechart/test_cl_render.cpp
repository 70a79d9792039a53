// Composition and the render: pictures of small cards worked out by hand, rotation and scale,
// level order, pixel counts, aborts, the work image and its heap check, the kept image.
#include <gtest/gtest.h>

#include <cmath>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/image/cl_compose.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/cl_instance.h"
#include "lakechart/image/cl_tiles.h"

namespace {

class Render : public LakeTest {
 protected:
  void TearDown() override {
    if (in_ != nullptr) ClDestroyInstance(in_);
    in_ = nullptr;
    ClSetLayerType(0);
    SetOverlayInProgressSF(0);
    LakeTest::TearDown();
  }
  ClInstance open(const std::string& card) {
    in_ = ClCreateInstance(card.c_str(), 0);
    return in_;
  }
  // The position of a UTM point of zone 17.
  static void ll(double e, double n, double* lat, double* lon) { UTMtoLL(CL_WGS84, n, e, 17, 1, lat, lon); }
  ClRenderChartParams at(double e, double n, double scale) {
    ClRenderChartParams p{};
    ll(e, n, &p.dblLatitude, &p.dblLongitude);
    p.dblScale = scale;
    p.bIsNorthUp = 1;
    p.iWantDepthColors = 1;
    return p;
  }
  // The colour of an output pixel counted from the top-left.
  ClColor colourAt(const std::vector<U8>& px, int w, int h, int x, int yFromTop) {
    ClPalette* pal = nullptr;
    ClGetChartPalette(in_, &pal);
    return pal->colors[px[static_cast<size_t>(h - 1 - yFromTop) * w + x]];
  }
  ClInstance in_ = nullptr;
};

bool same(const ClColor& c, int r, int g, int b) { return c.ucRed == r && c.ucGreen == g && c.ucBlue == b; }

// A card of one grid of 2 x 2 cells of 64 metres, 4 x 4-pixel tiles (16 m per pixel), centred
// on the zone's central meridian (easting 500000). Cell 0 (south-west): land; cell 1: water
// without depth data; cell 2: depth range 10..11 feet; cell 3: single depth 15 (a contour).
std::string handCard(Render* t, const char* name) {
  const std::string card = LakeTest::freshCard(name);
  std::vector<uint32_t> pal(256, 0);
  pal[0] = 0x00D6C496u;
  pal[1] = 0x0000F0F0u;
  pal[2] = 0x000080FFu;  // symbol 0: blue 255, green 0x80, red 0
  pal[3] = 0x000180FFu;  // symbol 1: red 1
  std::vector<LakeSubTile> tiles;
  for (int cell = 0; cell < 4; cell++) {
    const uint8_t v = static_cast<uint8_t>(cell == 0 ? 0 : cell == 1 ? 1 : cell == 2 ? 3 : 2);
    tiles.push_back({cell, LAKE_CompressTile(LAKE_TileBmp(4, 4, pal, std::vector<uint8_t>(16, v)))});
  }
  const std::string f = LakeTest::folder(card);
  LakeTest::write(f + "setup.bin", LAKE_SetupBytes(17, 10, "mn", 'A', "HAND"));
  LakeTest::write(f + "mngrddef.bin", LAKE_GridDefBytes({LakeGrid{4, 499936, 3000000, 500064, 3000128, 64, 64, 2, 2, 16}}));
  LakeTest::write(f + "mn4X.bin", LAKE_SubIndexBytes({{499936, 3000000, 500064, 3000128}}));
  LakeTest::write(f + "mn4A.bin", LAKE_SubFileBytes(tiles, 4, 4));
  LakeTest::write(f + "mnsymls2.bin", LAKE_SymBytes(0, 1, {{15, 0}, {10, 11}}));
  LakeTest::write(f + "f.fnt", LAKE_FontBytes(LAKE_DejaVuGlyphs(18)));
  LakeTest::writeText(f + "fonts.txt", "18 ,f.fnt\r\n");
  LakeTest::writeText(f + "YvParm.txt", "MXCTLS=50\r\n");
  (void)t;
  return card;
}

TEST_F(Render, AHandMadeCardNorthUpAtTheCentralMeridian) {
  ASSERT_NE(open(handCard(this, "hand")), nullptr);
  const int w = 40, h = 40;
  std::vector<U8> px(w * h, 0xEE);
  ClBitmap b{w, h, px.data()};
  ClRenderChartParams p = at(500000, 3000064, 16);
  p.iWantContourLines = 6;
  ASSERT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 0);
  EXPECT_EQ(ClLastRenderInfo().rotation, 0);
  EXPECT_NEAR(p.dblScale, 16, 0.05);
  for (int y = 0; y < h; y += 2) { for (int x = 0; x < w; x += 2) printf("%x", px[(h-1-y)*w+x] & 15); printf("\n"); }
  { ClPalette* pal; ClGetChartPalette(in_, &pal); for (int i = 0; i < pal->nColorCount; i++) printf("%d: %d %d %d\n", i, pal->colors[i].ucRed, pal->colors[i].ucGreen, pal->colors[i].ucBlue); }  // the grid scale, written back
  // The grid is 8 x 8 pixels around the centre (20, 20). Quadrants: north-west cell 2 (range
  // 10..11: v = 40, c = 175), north-east cell 3 (15 with contours every 5 feet: black),
  // south-west land, south-east water without depth data; outside the grid the grey.
  EXPECT_TRUE(same(colourAt(px, w, h, 17, 17), 175, 175, 255));
  EXPECT_TRUE(same(colourAt(px, w, h, 22, 17), 0, 0, 0));
  EXPECT_TRUE(same(colourAt(px, w, h, 17, 22), 214, 196, 150));
  EXPECT_TRUE(same(colourAt(px, w, h, 22, 22), 106, 196, 229));
  for (int k : {15, 24}) {
    EXPECT_TRUE(same(colourAt(px, w, h, k, 20), 64, 64, 64)) << k;
    EXPECT_TRUE(same(colourAt(px, w, h, 20, k), 64, 64, 64)) << k;
  }
  EXPECT_TRUE(same(colourAt(px, w, h, 16, 16), 175, 175, 255));
  EXPECT_TRUE(same(colourAt(px, w, h, 23, 23), 106, 196, 229));
  // Contours every foot keep 15 black; without contours it is its shade (v = 60, c = 135).
  p = at(500000, 3000064, 16);
  p.iWantContourLines = 0;
  ASSERT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 0);
  EXPECT_TRUE(same(colourAt(px, w, h, 22, 17), 135, 135, 255));
  // A heading of 90 turns the picture counter-clockwise: east comes to the top.
  p = at(500000, 3000064, 16);
  p.bIsNorthUp = 0;
  p.iHeadingRotation = 90;
  ASSERT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 0);
  EXPECT_EQ(ClLastRenderInfo().rotation, 90);
  EXPECT_TRUE(same(colourAt(px, w, h, 17, 17), 135, 135, 255));  // north-east, no contours
  EXPECT_TRUE(same(colourAt(px, w, h, 22, 17), 106, 196, 229));  // south-east
  EXPECT_TRUE(same(colourAt(px, w, h, 17, 22), 175, 175, 255));  // north-west
  EXPECT_TRUE(same(colourAt(px, w, h, 22, 22), 214, 196, 150));  // south-west
}

TEST_F(Render, RotationIsTheHeadingLessTheConvergence) {
  ASSERT_NE(open(handCard(this, "rot")), nullptr);
  // Far east of the central meridian at 60 N, the convergence reaches 12 degrees.
  double lon = -81;
  while (ClRenderRotation(60, lon, 1, 0) != 348 && lon < -60) lon += 0.01;
  ASSERT_EQ(ClRenderRotation(60, lon, 1, 0), 348);
  EXPECT_EQ(ClRenderRotation(60, lon, 0, 10), 358);
  EXPECT_EQ(ClRenderRotation(60, lon, 0, 300), 288);
  EXPECT_EQ(ClRenderRotation(60, -81, 1, 0), 0);
  // East of the central meridian northings rise along a parallel: a small positive convergence.
  EXPECT_GT(ClRenderRotation(45, -78, 1, 0), 355);
  EXPECT_LT(ClRenderRotation(45, -84, 1, 0), 5);
  EXPECT_GT(ClRenderRotation(45, -84, 1, 0), 0);
}

TEST_F(Render, ContourThinningAndLevelOrder) {
  // Ten grids of 1024 .. 2 metres per pixel and no sub-files: every pass leaves gaps.
  const std::string card = freshCard("levels");
  std::vector<LakeGrid> grids;
  for (int i = 0; i < 10; i++) grids.push_back(LAKE_GridOver(i, 499000, 3000000, 501000, 3002000, 1024.0 / (1 << i), 16));
  write(folder(card) + "setup.bin", LAKE_SetupBytes(17, 10, "mn", 'A', "LEVELS"));
  write(folder(card) + "mngrddef.bin", LAKE_GridDefBytes(grids));
  writeText(folder(card) + "YvParm.txt", "MXCTLS=10\r\nMXCTTS=5\r\n");
  ASSERT_NE(open(card), nullptr);
  int error = 0;
  const struct {
    double scale;
    std::vector<int> levels;
  } cases[] = {{4, {8, 7, 6}}, {2, {9, 8, 7, 6}}, {64, {4}}, {5000, {1}}};
  for (const auto& c : cases) {
    double s = c.scale;
    ASSERT_EQ(ShoalcraftToSkerrImage(nullptr, 64, 64, 500000, 3001000, &s, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, nullptr, &error), 1);
    const CL_COMPOSE_STATS st = ClComposeStats();
    EXPECT_EQ(std::vector<int>(st.levels, st.levels + st.nLevels), c.levels) << c.scale;
  }
  const struct {
    double scale;
    int setting, text;
  } thin[] = {{4, 2, 1}, {8, 2, 0}, {15, 5, 0}, {25, 0, 0}};
  for (const auto& c : thin) {
    double s = c.scale;
    ShoalcraftToSkerrImage(nullptr, 64, 64, 500000, 3001000, &s, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, nullptr, &error);
    EXPECT_EQ(ClComposeStats().contourSetting, c.setting) << c.scale;
    EXPECT_EQ(ClComposeStats().contourText, c.text) << c.scale;
  }
}

TEST_F(Render, OneGridCardDrawsGridZeroAndATileHalfOutsideCountsItsInside) {
  ASSERT_NE(open(handCard(this, "one")), nullptr);
  int error = 0;
  double s = 16;
  // A 4 x 8 image centred on the grid's west edge: half of the west cells' width lies outside.
  ASSERT_EQ(ShoalcraftToSkerrImage(nullptr, 4, 8, 499936, 3000064, &s, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, nullptr, &error), 1);
  const CL_COMPOSE_STATS st = ClComposeStats();
  ASSERT_EQ(st.nLevels, 1);
  EXPECT_EQ(st.levels[0], 0);
  EXPECT_EQ(st.tiles, 2);
  EXPECT_EQ(st.pixels, 2 * (2 * 4));  // two tiles of 4 x 4 image pixels, each half inside
}

TEST_F(Render, AnAbortAfterTheFirstTileAndTheNextRender) {
  ASSERT_NE(open(handCard(this, "abort")), nullptr);
  std::vector<U8> px(40 * 40);
  ClBitmap b{40, 40, px.data()};
  static int s_calls;
  s_calls = 0;
  ClRenderChartParams p = at(500000, 3000064, 16);
  EXPECT_EQ(ClRenderChart(in_, &p, &b, [] { return static_cast<BOOLEAN>(++s_calls >= 1); }, 0), 13);
  EXPECT_EQ(s_calls, 1);
  EXPECT_EQ(ClComposeStats().tiles, 1);
  EXPECT_EQ(ClFileStats().nInBuffer, 0);
  EXPECT_EQ(ClFileStats().NumOpenedFiles, 0);
  p = at(500000, 3000064, 16);
  EXPECT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 0);
  EXPECT_EQ(ClLastRenderInfo().kept, 0);
  EXPECT_EQ(ClComposeStats().tiles, 4);
}

TEST_F(Render, AMoveOfAFewPixelsReusesTheKeptImage) {
  ASSERT_NE(open(handCard(this, "kept")), nullptr);
  std::vector<U8> px(20 * 20);
  ClBitmap b{20, 20, px.data()};
  ClRenderChartParams p = at(500000, 3000064, 16);
  ASSERT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 0);
  const int records = ClTileStats().recordsRead;
  p = at(500000 + 3 * 16, 3000064 - 2 * 16, 16);
  ASSERT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 0);
  EXPECT_EQ(ClLastRenderInfo().kept, 1);
  EXPECT_EQ(ClTileStats().recordsRead, records);
  // Another setting composes afresh.
  p = at(500000 + 3 * 16, 3000064 - 2 * 16, 16);
  p.iHighlightDepth = 12;
  ASSERT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 0);
  EXPECT_EQ(ClLastRenderInfo().kept, 0);
  EXPECT_GT(ClTileStats().recordsRead, records);
}

TEST_F(Render, TheWorkImageNeedsItsDiagonalAndTheReserveOfFreeHeap) {
  ASSERT_NE(open(handCard(this, "heap")), nullptr);
  std::vector<U8> px(800 * 480);
  ClBitmap b{800, 480, px.data()};
  const int need = 259072 + 932 * 932;
  for (int shortBy : {8, 0}) {
    const int filler = ClFreeMemorySize() - need + shortBy - 8;
    ASSERT_GT(filler, 0);
    void* f = cl_malloc(static_cast<size_t>(filler));
    ASSERT_EQ(ClFreeMemorySize(), need - shortBy);
    ClRenderChartParams p = at(500000, 3000064, 16);
    const ClError e = ClRenderChart(in_, &p, &b, nullptr, 0);
    cl_free(f);
    EXPECT_EQ(e, shortBy != 0 ? 2 : 0) << shortBy;
  }
}

TEST_F(Render, DamagedTilesAndCardsGiveCodesNotCrashes) {
  const std::string card = handCard(this, "damaged");
  write(folder(card) + "mn4A.bin", LAKE_SubFileBytes({{0, LakeBytes(40, 0xEE)}}, 4, 4));
  ASSERT_NE(open(card), nullptr);
  std::vector<U8> px(40 * 40);
  ClBitmap b{40, 40, px.data()};
  ClRenderChartParams p = at(500000, 3000064, 16);
  EXPECT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 3);
  // Without fonts the render reports the font error after drawing.
  std::filesystem::remove(host(folder(card) + "fonts.txt"));
  write(folder(card) + "mn4A.bin", LAKE_SubFileBytes({}, 4, 4));
  p = at(500000, 3000064, 16);
  EXPECT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 7);
  // A root path longer than the instance's field is cut: no card there.
  ClDestroyInstance(in_);
  in_ = nullptr;
  EXPECT_EQ(open(std::string(200, 'r')), nullptr);
  // Re-pointing at a folder without a card keeps the instance.
  ASSERT_NE(open(card), nullptr);
  EXPECT_EQ(ClCreatePath(in_, "/cards/nothing", 0), 4);
  EXPECT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 4);
  EXPECT_EQ(ClCreatePath(in_, card.c_str(), 0), 0);
  p = at(500000, 3000064, 16);
  EXPECT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 7);
}

}  // namespace

namespace {

// A lake drawn by the card writer: depth shades growing darker towards the middle, black
// contours every 5 feet, land as drawn and the grey outside the grids.
TEST_F(Render, ALakeNorthUpWithShadesContoursLandAndGrey) {
  const std::string card = freshCard("lake");
  LakeCardDesc d = LAKE_SmallCard();
  d.parms = "MXCTLS=20\r\n";
  ASSERT_TRUE(LAKE_WriteCard(host(card), d));
  ASSERT_NE(open(card), nullptr);
  const int w = 160, h = 160;
  std::vector<U8> px(w * h);
  ClBitmap b{w, h, px.data()};
  ClRenderChartParams p = at(500256, 3000256, 4.05);  // just above the 4-metre grid
  p.iWantContourLines = 6;
  ASSERT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 0);
  EXPECT_EQ(ClLastRenderInfo().rotation, 0);
  EXPECT_EQ(ClLastRenderInfo().level, 1);  // 4 m per pixel
  // The lake is 200 m across its radius, 50 pixels: depth 20 - 20 (r / 200)^2 feet.
  const ClColor centre = colourAt(px, w, h, 80, 80);
  EXPECT_EQ(centre.ucBlue, 255);
  EXPECT_LE(centre.ucRed, 103);  // 19-20 feet: v = 76, c = 103
  const ClColor mid = colourAt(px, w, h, 80 + 38, 80);  // about 150 m out: 8-9 feet
  EXPECT_EQ(mid.ucBlue, 255);
  EXPECT_GT(mid.ucRed, centre.ucRed);
  EXPECT_TRUE(same(colourAt(px, w, h, 80 + 60, 80), 214, 196, 150));  // land beyond the shore
  EXPECT_TRUE(same(colourAt(px, w, h, 2, 2), 64, 64, 64));            // beyond the grid (512 m)
  // Along a radius the shades only grow lighter outwards, with black contour pixels between.
  int black = 0;
  int last = -1;
  for (int x = 80; x < 80 + 48; x++) {  // inside the shore (about 49 pixels out)
    const ClColor c = colourAt(px, w, h, x, 80);
    if (c.ucRed == 0 && c.ucGreen == 0 && c.ucBlue == 0) {
      black++;
      continue;
    }
    ASSERT_EQ(c.ucBlue, 255) << x;
    EXPECT_GE(c.ucRed, last) << x;
    last = c.ucRed;
  }
  EXPECT_GE(black, 3);  // 15, 10 and 5 feet (and the shore at 0)
}

}  // namespace

namespace {

TEST_F(Render, PixelCoordinatesOfTheCentreAndOfAPointEast) {
  ASSERT_NE(open(handCard(this, "pixel")), nullptr);
  std::vector<U8> px(40 * 30);
  ClBitmap b{40, 30, px.data()};
  int x = -1, y = -1;
  ClRenderChartParams p = at(500000, 3000064, 16);
  EXPECT_EQ(ClCalcPixelCoord(in_, &p, &b, p.dblLatitude, p.dblLongitude, &x, &y), 0);  // nothing rendered yet
  EXPECT_EQ(x, 0);
  ASSERT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), 0);
  for (int heading : {0, 33, 90, 270}) {
    ClRenderChartParams q = p;
    q.iHeadingRotation = heading;
    ASSERT_EQ(ClCalcPixelCoord(in_, &q, &b, p.dblLatitude, p.dblLongitude, &x, &y), 1);
    EXPECT_EQ(x, 20) << heading;
    EXPECT_EQ(y, 15) << heading;
  }
  // 160 m east at 16 m per pixel: 10 pixels right of the centre.
  double lat, lon;
  ll(500160, 3000064, &lat, &lon);
  ASSERT_EQ(ClCalcPixelCoord(in_, &p, &b, lat, lon, &x, &y), 1);
  EXPECT_NEAR(x, 30, 1);
  EXPECT_NEAR(y, 15, 1);
}

}  // namespace

// Shrinking 4 x 4 source pixels to 2 x 2 (ratio 512 both ways, coverage 1/4): source rows 1
// and 2 both land on destination row 1, columns 1 and 2 both on column 1 (the later column of
// a row writes). Row 1 writes the row; row 2 replaces a pixel only when its colour is nearer
// to a quarter of itself than the stored colour is. Grey 60 over white: target 15, grey is
// 45^2 x 3 away, white 240^2 x 3: grey replaces. White over black: target 63.75, white is
// 191.25^2 x 3 away, black 63.75^2 x 3: black stays.
TEST(Stretch, ALaterSourceRowReplacesOnlyANearerColour) {
  CL_RGBQUAD palette[256] = {};
  palette[1] = CL_RGBQUAD{255, 255, 255, 0};
  palette[2] = CL_RGBQUAD{60, 60, 60, 0};
  // Source rows from the top (row r at memory row 3 - r): row 0 anything, row 1 white, white,
  // black, white; row 2 grey, grey, white, grey; row 3 lands outside.
  const U8 rows[4][4] = {{2, 2, 2, 2}, {1, 1, 0, 1}, {2, 2, 1, 2}, {1, 1, 1, 1}};
  std::vector<U8> pixels(16);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) pixels[static_cast<size_t>(3 - r) * 4 + c] = rows[r][c];
  std::vector<U8> out(4, 0);
  CL_BITMAP image{};
  image.width = 2;
  image.height = 2;
  image.pixels = out.data();
  StretchYvBits(&image, 0, 0, 2, 2, 0, 0, 4, 4, pixels.data(), 4, 4, 3, palette);
  auto colour = [&](int x, int y) { return image.palette.colors[out[static_cast<size_t>(1 - y) * 2 + x]]; };
  EXPECT_TRUE(same(colour(0, 0), 60, 60, 60)) << "row 0 alone on destination row 0";
  EXPECT_TRUE(same(colour(0, 1), 60, 60, 60)) << "grey nearer than the stored white";
  EXPECT_TRUE(same(colour(1, 1), 0, 0, 0)) << "white not nearer than the stored black";
}
