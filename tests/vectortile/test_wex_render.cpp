// The rendering pass of the vector-tile library: areas filled and outlined, lines drawn in
// batches with casings, render items of points, soundings and labels, the view set-up, and the
// pass over the tiles of a view. Bitmaps are small and checked pixel by pixel; files are written
// with the test writer, tiles by hand.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"
#include "support/wex_board.h"
#include "vectortile/wex_draw.h"
#include "vectortile/wex_items.h"
#include "vectortile/wex_metres.h"
#include "vectortile/wex_render.h"

using namespace Tarvel;

namespace {

// Colours: 0 blue, 1 red, 2 green, 3 yellow (RGB565 0x001F, 0xF800, 0x07E0, 0xFFE0).
// Texts: 0 shown at every level, 1 only from level 20. Icon 0 with its anchor (1.4, -2.6).
// Area definitions: 0 red with text 0, 1 colour 9 (beyond the table). Line definitions: 0 green
// with a yellow casing of 3, 1 yellow alone, 2 green with text 0. Point definition 0: text 0,
// icon 0, linked; 1: icon 5 (beyond the sheet).
const char* const MAP =
    "theme Day\n"
    "colour 0 0x0000F8\ncolour 1 0xF80000\ncolour 2 0x00FC00\ncolour 3 0xF8FC00\n"
    "icon 0 \"rr/rr\" 1.4 -2.6\n"
    "text 0 font=2 colour=0\ntext 1 font=2 colour=0 minlevel=20\n"
    "endtheme\n"
    "areadef 0 text=0 colour=1\nareadef 1 text=-1 colour=9\n"
    "linedef 0 text=-1 colour=2 thick=1 casing=3,3\nlinedef 1 text=-1 colour=3 thick=1\nlinedef 2 text=0 colour=2 thick=1\n"
    "pointdef 0 text=0 icon=0 link=1\npointdef 1 text=-1 icon=5 link=0\n"
    "options background=0 sounding=1\n"
    "featuredef sea type=general area=0 line=0 name:string:label\n"
    "featuredef road type=general line=0 name:string:label\n"
    "featuredef buoy type=general point=0 name:string:label\n"
    "featuredef sounding type=sounding depth:single:depth\n"
    "featuredef contour type=contour line=1 depth:single:depth\n"
    "featuredef odd type=general area=1\n"
    "featuredef far type=general point=1\n"
    "featuredef street type=general line=2 name:string:label\n"
    "featuredef shore type=general area=0 line=1\n"
    "feature sea name=\"Bay\"\n"      // 0
    "feature sea name=\"Bay\"\n"      // 1
    "feature buoy name=\"G 1\"\n"     // 2
    "feature buoy name=\"   \"\n"     // 3
    "feature sounding depth=3.5\n"    // 4
    "feature road name=\"Road\"\n"    // 5
    "feature contour depth=5\n"       // 6
    "feature odd\n"                   // 7
    "feature far\n"                   // 8
    "feature street name=\"Main\"\n"  // 9
    "feature road name=\"Lane\"\n"     // 10
    "feature shore\n";                // 11

constexpr int W = 24, H = 16;

struct CANVAS {
  std::vector<U32> words = std::vector<U32>(W * H / 2, 0xAAAAAAAAu);
  BITMAP bitmap{};
  WEX_BITMAP wex{};
  CANVAS() {
    G_BUFFERS_pCreateBitmap(W, H, &bitmap, words.data());
    wex = WEX_BITMAP{words.data(), W, H, 2};
  }
  // Pixel (x, y) of the view, y up.
  COLOR At(int x, int y) const { return reinterpret_cast<const COLOR*>(words.data())[(H - 1 - y) * W + x]; }
  // One character a pixel, top row first: . untouched, 0 colour 0, r g y b the test colours.
  std::string Dump() const {
    std::string out;
    for (int y = H - 1; y >= 0; y--) {
      for (int x = 0; x < W; x++) {
        const COLOR c = At(x, y);
        out += c == 0xAAAA ? '.' : c == 0 ? '0' : c == 0xF800 ? 'r' : c == 0x07E0 ? 'g' : c == 0xFFE0 ? 'y' : c == 0x001F ? 'b' : '?';
      }
      out += '\n';
    }
    return out;
  }
  int Count(COLOR c) const {
    int n = 0;
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) n += At(x, y) == c ? 1 : 0;
    }
    return n;
  }
};

constexpr COLOR BLANK = 0xAAAA, BLUE = 0x001F, RED = 0xF800, GREEN = 0x07E0, YELLOW = 0xFFE0;

// A tile whose vertices are view pixels: tile (x, y) -> pixel (x, y).
WexVectorTilePtr s_Tile(const WEX_TILE& t) {
  auto tile = std::make_shared<WexVectorTile>(WEX_VectorTileBytes(t));
  tile->SetPixelTransform(Transform(KPoint(0, 0), KPoint(1, 0), KPoint(0, 1), KPoint(0, 0), KPoint(1, 0), KPoint(0, 1)));
  return tile;
}

class WexRender : public ::testing::Test {
 protected:
  static std::string Put(const std::string& name, const std::string& description) {
    const std::string path = "/tmp/wr/" + name + ".wex";
    EXPECT_TRUE(TEST_bWexPutDescription(path, description));
    return path;
  }
  void SetUp() override {
    handle = WexFile_Open(Put("map", MAP).c_str());
    ASSERT_NE(handle, nullptr);
    file = WexFile_pReader(handle);
    file->UpdateTheme(file->getThemeNameIndex("Day"));
    inst.wexFile = handle;
  }
  void TearDown() override {
    WexFile_FreeLists(&inst);
    WexFile_Close(handle);
  }
  WexFeature Feature(int n) { return file->featureTablePtr->AtIndex(static_cast<UInt32>(n)); }
  WexFeatureDefinition* Def(int n) { return &file->featureDefinitions[Feature(n).VectorSourceIndex]; }
  void Area(CANVAS& c, const WexVectorTilePtr& tile, int object, BufferedLines* batch, std::set<int>* once = nullptr,
            int level = 10) {
    VectorObjectStruct o = tile->VectorObjectAtIndex(object);
    WexFeature f = Feature(o.FeatureId);
    WexFile_DrawPolygonToBitmap(&inst, &f, Def(o.FeatureId), tile, &o, &c.wex, &c.bitmap, level, once, &inst.renderItems,
                                &inst.nRenderItemCount, batch);
  }
  void Line(CANVAS& c, const WexVectorTilePtr& tile, int object, BufferedLines* batch, int level = 10) {
    VectorObjectStruct o = tile->VectorObjectAtIndex(object);
    WexFeature f = Feature(o.FeatureId);
    WexFile_DrawLineToBitmap(&inst, &f, Def(o.FeatureId), tile, &o, &c.bitmap, level, &inst.renderItems, &inst.nRenderItemCount, batch);
  }
  void Point(CANVAS& c, const WexVectorTilePtr& tile, int object, int level = 10) {
    VectorObjectStruct o = tile->VectorObjectAtIndex(object);
    WexFile_AddRenderPointToList(&inst, Def(o.FeatureId), tile, &o, &c.bitmap, level, &inst.renderItems, &inst.nRenderItemCount);
  }
  WexFileH handle = nullptr;
  WexFile* file = nullptr;
  U_CHART_GENERIC_ChartInstance_RBTestChartData inst{};
};

// ---- Areas and lines ----

TEST_F(WexRender, AreaFilledWithItsColourAndOutlinedOutsideMaskedChains) {
  // Feature 11 (red, outlined yellow): a square 2..10 x 2..8 of two chains: bottom and right
  // edges (masked), top and left edges.
  WEX_TILE t;
  t.objects = {{11, 0, 1, 0x20, WexGeometryType_Area}, {7, 1, 1, 0x20, WexGeometryType_Area}};
  t.rings = {{2, 0}, {1, 2}};
  t.chains = {{3, 1, 0}, {3, 0, 2}, {4, 0, 5}};
  t.vertices = {{2, 2}, {10, 2}, {10, 8}, {2, 8}, {2, 2}, {14, 2}, {20, 2}, {20, 8}, {14, 8}};
  const WexVectorTilePtr tile = s_Tile(t);
  CANVAS c;
  BufferedLines batch;
  Area(c, tile, 0, &batch);
  batch.Render(&c.bitmap);
  // The fill is the scan-line fill of the ring's six vertices (both chains, memory rows
  // height - 1 - y); over it the top (y 8) and left (x 2) edges drawn yellow, the masked bottom
  // and right edges not.
  CANVAS ref;
  const int counts[1] = {6};
  const int ring[12] = {2, H - 3, 10, H - 3, 10, H - 9, 10, H - 9, 2, H - 9, 2, H - 3};
  polygonFill(&ref.wex, RED, 1, counts, ring);
  EXPECT_GT(ref.Count(RED), 40);
  for (int y = 0; y < H; y++) {
    for (int x = 0; x < 12; x++) {
      COLOR want = ref.At(x, y);
      if ((y == 8 && x >= 2 && x <= 10) || (x == 2 && y >= 2 && y <= 8)) want = YELLOW;
      EXPECT_EQ(c.At(x, y), want) << x << "," << y << "\n" << c.Dump();
    }
  }
  EXPECT_EQ(c.At(5, 2) == YELLOW || c.At(10, 5) == YELLOW, false);
  // A colour index beyond the colour table fills with colour 0; no line definition, no outline.
  Area(c, tile, 1, &batch);
  EXPECT_EQ(c.At(15, 5), 0);
  EXPECT_EQ(c.At(19, 7), 0);
  EXPECT_GT(c.Count(0), 40);
}

TEST_F(WexRender, DegenerateRingsDrawALineOrAPixelUnlessThereAreTwoRings) {
  WEX_TILE t;
  // Object 0: one ring of two distinct positions; 1: one ring of one position; 2: two rings,
  // both degenerate. Feature 7 (colour 0, no outline) so only the fill or its line shows.
  t.objects = {{7, 0, 1, 0x20, WexGeometryType_Area}, {7, 1, 1, 0x20, WexGeometryType_Area}, {7, 2, 2, 0x20, WexGeometryType_Area}};
  t.rings = {{1, 0}, {1, 1}, {1, 2}, {1, 3}};
  t.chains = {{4, 0, 0}, {3, 0, 4}, {3, 0, 7}, {3, 0, 10}};
  t.vertices = {{2, 2}, {8, 2}, {2, 2}, {8, 2}, {12, 5}, {12, 5}, {12, 5}, {3, 12}, {9, 12}, {3, 12}, {3, 13}, {3, 13}, {3, 13}};
  const WexVectorTilePtr tile = s_Tile(t);
  CANVAS c;
  BufferedLines batch;
  for (int i = 0; i < 2; i++) Area(c, tile, i, &batch);
  EXPECT_EQ(c.Count(0), 7 + 1) << c.Dump();
  for (int x = 2; x <= 8; x++) EXPECT_EQ(c.At(x, 2), 0) << x;
  EXPECT_EQ(c.At(12, 5), 0);
  // Two rings go to the scan-line fill however flat they are (no line is drawn for them).
  CANVAS two, ref;
  Area(two, tile, 2, &batch);
  const int counts[2] = {3, 3};
  const int rings[12] = {3, H - 13, 9, H - 13, 3, H - 13, 3, H - 14, 3, H - 14, 3, H - 14};
  polygonFill(&ref.wex, 0, 2, counts, rings);
  EXPECT_EQ(two.words, ref.words) << two.Dump() << ref.Dump();
}

TEST_F(WexRender, LinesOfOneStyleShareABatchCasingsFirst) {
  // Features 5 and 10 (roads, line definition 0: green with a casing of 3), a horizontal line at
  // y 6 and a vertical one at x 6; then feature 6 (contour, line definition 1: one stroke).
  WEX_TILE t;
  t.objects = {{5, 0, 1, 0x20, WexGeometryType_Line}, {10, 1, 1, 0x20, WexGeometryType_Line}, {6, 2, 1, 0x20, WexGeometryType_Line}};
  t.chains = {{2, 0, 0}, {2, 0, 2}, {2, 0, 4}};
  t.vertices = {{1, 6}, {12, 6}, {6, 1}, {6, 12}, {15, 1}, {15, 12}};
  const WexVectorTilePtr tile = s_Tile(t);
  CANVAS c;
  BufferedLines batch;
  Line(c, tile, 0, &batch);
  Line(c, tile, 1, &batch);
  EXPECT_TRUE(batch.HasData());
  EXPECT_EQ(c.Count(BLANK), W * H);  // nothing drawn yet
  EXPECT_EQ(batch.ToString(),
            "Parameters set: 1, fg draw, color, thickness: 1, 7e0, 1, bg draw, color, thickness: 1, ffe0, 3, vectorSourceIndex: 1, "
            "chain count = 2");
  // Another style draws the batch first; a one-stroke line is drawn at once.
  Line(c, tile, 2, &batch);
  EXPECT_FALSE(batch.HasData());
  // Both foregrounds lie over both casings: next to the crossing the other line's casing does
  // not cover a foreground pixel.
  EXPECT_EQ(c.At(7, 6), GREEN);
  EXPECT_EQ(c.At(5, 6), GREEN);
  EXPECT_EQ(c.At(6, 7), GREEN);
  EXPECT_EQ(c.At(6, 5), GREEN);
  EXPECT_EQ(c.At(3, 7), YELLOW);
  EXPECT_EQ(c.At(3, 5), YELLOW);
  EXPECT_EQ(c.At(15, 8), YELLOW);  // the contour, its own colour
  // The contour without a text definition still gives a label with its depth only.
  ASSERT_EQ(inst.nRenderItemCount, 1u);
  EXPECT_EQ(inst.renderItems[0].uTextStyleIndex, RAVICK_NO_TEXT_STYLE);
  ASSERT_NE(inst.renderItems[0].depth, nullptr);
  EXPECT_EQ(*inst.renderItems[0].depth, 5.0f);
  EXPECT_EQ(inst.renderItems[0].text, nullptr);
}

TEST_F(WexRender, CasingOnlyWhenWiderAndColoured) {
  WEX_TILE t;
  t.objects = {{5, 0, 1, 0x20, WexGeometryType_Line}};
  t.chains = {{2, 0, 0}};
  t.vertices = {{1, 6}, {12, 6}};
  const WexVectorTilePtr tile = s_Tile(t);
  struct CASE {
    WexLineDefinition line;
    COLOR above;  // pixel (5, 7)
  } cases[] = {
      {{-1, 2, 1, 3, 3}, YELLOW},   // casing of 3 around a line of 1
      {{-1, 2, 3, 3, 3}, GREEN},    // BackgroundThickness = Thickness: no casing
      {{-1, 2, 1, -1, 3}, BLANK},   // BackgroundColorIndex -1: no casing
      {{-1, 2, 1, -4, 3}, 0},       // an index below -1 still draws, in colour 0
      {{-1, 9, 1, 3, 3}, YELLOW},   // a foreground colour beyond the table: casing only
  };
  for (const CASE& k : cases) {
    CANVAS c;
    BufferedLines batch;
    ChainStruct chain = tile->ChainStructAtIndex(0);
    WexFeature f = Feature(5);
    WexFile_DrawLineChainToBitmap(&inst, Def(5), &f, k.line, tile, &chain, &c.bitmap, -1, 10, &inst.renderItems, &inst.nRenderItemCount,
                                  &batch);
    batch.Render(&c.bitmap);
    EXPECT_EQ(c.At(5, 7), k.above) << k.line.BackgroundColorIndex << " " << k.line.Thickness;
    EXPECT_EQ(c.At(5, 6), k.line.ColorIndex == 9 ? YELLOW : GREEN);
  }
}

TEST_F(WexRender, LineLabelsFollowTheQuadrantAndSkipChainsOffScreen) {
  // Feature 9 (line definition 2 with text 0): a chain of 9 vertices across the view, one wholly
  // off screen, one with a masked flag.
  WEX_TILE t;
  t.objects = {{9, 0, 3, 0x20, WexGeometryType_Line}};
  t.chains = {{9, 0, 0}, {2, 0, 9}, {2, 1, 11}};
  t.vertices = {{0, 3}, {2, 3}, {4, 3}, {6, 3}, {8, 3}, {10, 3}, {12, 3}, {14, 3}, {16, 3}, {100, 100}, {120, 100}, {1, 1}, {5, 1}};
  const WexVectorTilePtr tile = s_Tile(t);
  CANVAS c;
  BufferedLines batch;
  chainSelectionQuadrant = 0;
  Line(c, tile, 0, &batch);
  // Quadrant 1: start 0 + 9 x 3 / 8 = 3; the off-screen chain advances the counter to 2; the
  // masked chain neither draws nor labels.
  EXPECT_EQ(chainSelectionQuadrant.load(), 2);
  ASSERT_EQ(inst.nRenderItemCount, 1u);
  const RavickRenderItem& item = inst.renderItems[0];
  ASSERT_EQ(item.nPoints, 2u);
  EXPECT_EQ(item.ptLocationBitmap[0].x, 6);
  EXPECT_EQ(item.ptLocationBitmap[1].x, 8);
  EXPECT_STREQ(item.text, "Main");
  EXPECT_EQ(item.depth, nullptr);
  batch.Render(&c.bitmap);
  EXPECT_EQ(c.At(3, 1), BLANK);
  // The next label of the same chain sits at 7/8 ... wrapped: quadrant 3 gives 9 x 7 / 8 = 7,
  // and 7 + 2 > 8 resets it to the run's first vertex.
  Line(c, tile, 0, &batch);
  ASSERT_EQ(inst.nRenderItemCount, 2u);
  EXPECT_EQ(inst.renderItems[1].ptLocationBitmap[0].x, 0);
}

// ---- Render items ----

TEST_F(WexRender, PointItemsBoundsTextsIconsAndDepths) {
  // Feature 2 "G 1" at (W, H), (-1, 0) and (0, 0) (one object, three vertices); feature 3 with a
  // blank name at (1, 1); the sounding (feature 4) at (2, 2); feature 8 (icon beyond the sheet)
  // at (3, 3); feature 7 (no point definition, not a sounding) at (4, 4).
  WEX_TILE t;
  t.objects = {{2, 0, 3, 0x20, WexGeometryType_Point}, {3, 3, 1, 0x20, WexGeometryType_VirtualPoint}, {4, 4, 1, 0x20, WexGeometryType_Point},
               {8, 5, 1, 0x20, WexGeometryType_Point}, {7, 6, 1, 0x20, WexGeometryType_Point}};
  t.vertices = {{W, H}, {0, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
  t.encoding = 0;
  const WexVectorTilePtr tile = s_Tile(t);
  CANVAS c;
  file->spotSoundingVisible = false;
  for (int i = 0; i < 5; i++) Point(c, tile, i);
  // (W, H) and both (0, 0) vertices: three items of feature 2, each its own copy of the text;
  // the blank name: an item without text; the sounding with soundings off and feature 7: none;
  // feature 8: an item without icon (its index lies outside the sheet).
  ASSERT_EQ(inst.nRenderItemCount, 5u);
  const RavickRenderItem* it = inst.renderItems;
  EXPECT_EQ(it[0].ptLocationBitmap[0].x, W);
  EXPECT_EQ(it[0].ptLocationBitmap[0].y, H);
  for (int i = 0; i < 3; i++) {
    EXPECT_STREQ(it[i].text, "G 1");
    EXPECT_EQ(it[i].uTextStyleIndex, 0u);
    EXPECT_EQ(it[i].icon, file->textureMapBlockPtr->GetIconAt(0));
    ASSERT_NE(it[i].ptOffsetInPixel, nullptr);
    EXPECT_EQ(it[i].ptOffsetInPixel->x, 1);
    EXPECT_EQ(it[i].ptOffsetInPixel->y, -3);
    EXPECT_EQ(it[i].bLinkTextAndIcon, 1);
    EXPECT_EQ(it[i].bRenderThisItem, 1);
    EXPECT_EQ(it[i].depth, nullptr);
  }
  EXPECT_NE(it[1].text, it[2].text);
  EXPECT_EQ(it[3].text, nullptr);
  EXPECT_EQ(it[3].uTextStyleIndex, 0u);
  EXPECT_EQ(it[4].icon, nullptr);
  EXPECT_EQ(it[4].ptOffsetInPixel, nullptr);
  EXPECT_EQ(it[4].uTextStyleIndex, RAVICK_NO_TEXT_STYLE);
  EXPECT_EQ(it[4].ptLocationBitmap[0].x, 3);
  // Soundings on: the depth with the options' sounding text 1 (the sounding text is not held to
  // its level).
  WexFile_FreeLists(&inst);
  file->spotSoundingVisible = true;
  Point(c, tile, 2);
  ASSERT_EQ(inst.nRenderItemCount, 1u);
  ASSERT_NE(inst.renderItems[0].depth, nullptr);
  EXPECT_EQ(*inst.renderItems[0].depth, 3.5f);
  EXPECT_EQ(inst.renderItems[0].uTextStyleIndex, 1u);
  EXPECT_EQ(inst.renderItems[0].icon, nullptr);
}

TEST_F(WexRender, ItemBoundsTableAndNewlyCoveredItems) {
  struct CASE {
    POINT p;
    bool added;
  } cases[] = {{{W, H}, true}, {{0, 0}, true}, {{W + 1, 0}, false}, {{-1, 0}, false}, {{0, -1}, false}, {{0, H + 1}, false}};
  for (const CASE& k : cases) {
    auto* block = static_cast<POINT*>(std::malloc(sizeof(POINT)));
    *block = k.p;
    const U32 before = inst.nRenderItemCount;
    WexFile_AddToRenderItems(file, nullptr, nullptr, 1, block, true, W, H, -1, 0, NAN, false, nullptr, &inst.renderItems,
                             &inst.nRenderItemCount);
    EXPECT_EQ(inst.nRenderItemCount - before, k.added ? 1u : 0u) << k.p.x << "," << k.p.y;
  }
  // A two-position item stays; one-position items inside or on the rectangle are not drawn.
  auto* two = static_cast<POINT*>(std::malloc(2 * sizeof(POINT)));
  two[0] = POINT{5, 5};
  two[1] = POINT{6, 5};
  WexFile_AddToRenderItems(file, nullptr, nullptr, 2, two, true, W, H, -1, -1, 2.0f, false, nullptr, &inst.renderItems,
                           &inst.nRenderItemCount);
  ASSERT_EQ(inst.nRenderItemCount, 3u);
  const KPoint tl(0.0, 16.0), br(24.0, 0.0);
  WexFile_RemovePointsFromRenderItems(&inst, &tl, &br);
  EXPECT_EQ(inst.renderItems[0].bRenderThisItem, 0);  // (W, H) on the border
  EXPECT_EQ(inst.renderItems[1].bRenderThisItem, 0);
  EXPECT_EQ(inst.renderItems[2].bRenderThisItem, 1);
  const KPoint tl2(1.0, 16.0), br2(24.0, 1.0);
  inst.renderItems[1].bRenderThisItem = 1;
  WexFile_RemovePointsFromRenderItems(&inst, &tl2, &br2);
  EXPECT_EQ(inst.renderItems[1].bRenderThisItem, 1);  // (0, 0) outside
  // Freeing empties the list; freeing nothing changes nothing.
  WexFile_FreeLists(&inst);
  EXPECT_EQ(inst.renderItems, nullptr);
  EXPECT_EQ(inst.nRenderItemCount, 0u);
  const U_CHART_GENERIC_ChartInstance_RBTestChartData copy = inst;
  WexFile_FreeLists(&inst);
  EXPECT_EQ(std::memcmp(&copy, &inst, sizeof inst), 0);
}

TEST_F(WexRender, AreaNameOnceAFrameAtItsTextHint) {
  // Features 0 and 1 share "Bay": the first item carries it, the second has the style only.
  // The label lies at the hint's vertex plus the tile's vertex-table offset.
  WEX_TILE t;
  t.objects = {{0, 0, 1, 0x20, WexGeometryType_Area}, {1, 1, 1, 0x20, WexGeometryType_Area}};
  t.rings = {{1, 0}, {1, 1}};
  t.chains = {{4, 0, 0}, {4, 0, 4}};
  t.vertices = {{2, 2}, {6, 2}, {6, 6}, {2, 6}, {10, 2}, {14, 2}, {14, 6}, {10, 6}};
  for (int i = 0; i < 20; i++) t.vertices.push_back({static_cast<uint32_t>(i % 20), 7});
  WexBytes bytes = WEX_VectorTileBytes(t);
  const WexVectorTile probe(bytes);
  const int32_t offset = probe.VertexTableOffset();
  t.hints = {{0, 3 - offset + 8}, {1, 5 - offset + 8}};
  const WexVectorTilePtr tile = s_Tile(t);
  CANVAS c;
  BufferedLines batch;
  std::set<int> once;
  Area(c, tile, 0, &batch, &once);
  Area(c, tile, 1, &batch, &once);
  ASSERT_EQ(inst.nRenderItemCount, 2u);
  EXPECT_STREQ(inst.renderItems[0].text, "Bay");
  EXPECT_EQ(inst.renderItems[0].ptLocationBitmap[0].x, 3);
  EXPECT_EQ(inst.renderItems[0].ptLocationBitmap[0].y, 7);
  EXPECT_EQ(inst.renderItems[1].text, nullptr);
  EXPECT_EQ(inst.renderItems[1].uTextStyleIndex, 0u);
  EXPECT_EQ(inst.renderItems[1].ptLocationBitmap[0].x, 5);
}

// ---- Far vertices ----

TEST_F(WexRender, FarVerticesAreHeldAndStillFillTheView) {
  // A square of tile coordinates 0..255 scaled by 2^24 and moved 2^36 pixels west: every
  // rounded pixel is held at -2^30 or 2^30, and a square around the view fills the view.
  WEX_TILE t;
  t.encoding = 0;
  t.objects = {{0, 0, 1, 0x20, WexGeometryType_Area}};
  t.rings = {{1, 0}};
  t.chains = {{4, 0, 0}};
  t.vertices = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
  auto tile = std::make_shared<WexVectorTile>(WEX_VectorTileBytes(t));
  const double s = 16777216.0;
  tile->SetPixelTransform(Transform(KPoint(0, 0), KPoint(1, 0), KPoint(0, 1), KPoint(-s * 128, -s * 128), KPoint(-s * 127, -s * 128),
                                    KPoint(-s * 128, -s * 127)));
  EXPECT_EQ(tile->PixelAtIndex(0).x, -(1 << 30));
  EXPECT_EQ(tile->PixelAtIndex(2).x, 1 << 30);
  const KPoint far(1e300, -1e300), nan(NAN, 3.0);
  EXPECT_EQ(tile->PixelAtTileCoords(&far).x, 1 << 30);
  EXPECT_EQ(tile->PixelAtTileCoords(&far).y, -(1 << 30));
  EXPECT_EQ(tile->PixelAtTileCoords(&nan).x, 0);
  CANVAS c;
  BufferedLines batch;
  Area(c, tile, 0, &batch);
  batch.Render(&c.bitmap);
  EXPECT_EQ(c.Count(RED), W * H);
}

// ---- View set-up and pass ----

// A world of one tile at level 0 and its north-east child, drawn by hand.
std::string s_PassFile(const std::string& name, const std::vector<std::pair<WEX_TILE_KEY, WexBytes>>& tiles) {
  WexWriter w;
  std::string error;
  EXPECT_TRUE(WEX_bParseDescription(MAP, "test", ".", &w, &error)) << error;
  std::vector<WEX_BLOCK> kept;
  for (const WEX_BLOCK& b : w.blocks) {
    if (b.chain != WEX_CHAIN_TILE) kept.push_back(b);
  }
  w.blocks = kept;
  std::map<WEX_TILE_KEY, std::map<int, WexBytes>> tree;
  for (const auto& [key, bytes] : tiles) tree[key][0] = bytes;
  WEX_vAddTileTree(&w, tree, false);
  const std::string path = "/tmp/wr/" + name + ".wex";
  EXPECT_TRUE(TEST_bWexPutFiles(path, w.Build()));
  return path;
}

class WexPass : public ::testing::Test {
 protected:
  void Open(const std::string& path) {
    handle = WexFile_Open(path.c_str());
    ASSERT_NE(handle, nullptr);
    inst.wexFile = handle;
    inst.themeName = theme;
    inst.nPixelsPerMMM = 7;  // about one pixel per root-tile unit: display level 0
    inst.CenterOffset = POINT{128, 128};
    G_BUFFERS_pCreateBitmap(256, 256, &bitmap, words.data());
  }
  void TearDown() override {
    WexFile_FreeLists(&inst);
    WexFile_Close(handle);
  }
  void Frame() {
    WexFile_FindBoundaries(&inst);
    WexFile_DrawPolygonsAndLines(&inst, &bitmap);
  }
  char theme[16] = "Day";
  WexFileH handle = nullptr;
  U_CHART_GENERIC_ChartInstance_RBTestChartData inst{};
  std::vector<U32> words = std::vector<U32>(256 * 128, 0);
  BITMAP bitmap{};
};

WexBytes s_Points(const std::vector<std::pair<int32_t, std::pair<uint32_t, uint32_t>>>& points) {
  WEX_TILE t;
  t.encoding = 0;
  for (const auto& [feature, v] : points) {
    t.objects.push_back({feature, static_cast<int32_t>(t.vertices.size()), 1, 0x20, WexGeometryType_Point});
    t.vertices.push_back(v);
  }
  return WEX_VectorTileBytes(t);
}

TEST_F(WexPass, CoarseItemsUnderAFinerTileAndInconsistentObjectsSkipped) {
  // Root: a buoy (feature 2) in the north-east quarter (under the finer tile (1, 0, 1)) and one
  // in the south-west; an object of feature 99 (beyond the feature table) between them. Tile
  // (1, 0, 1): a buoy.
  const std::string path = s_PassFile(
      "pass", {{{0, 0, 0}, s_Points({{2, {140, 110}}, {99, {20, 20}}, {2, {100, 150}}})}, {{1, 0, 1}, s_Points({{2, {64, 192}}})}});
  Open(path);
  Frame();
  // Display level 0: only the root is drawn, both buoys become items.
  ASSERT_EQ(WexFile_DisplayLevel(&inst), 0);
  EXPECT_EQ(inst.nRenderItemCount, 2u);
  EXPECT_EQ(inst.nTextStyleCount, 2u);
  EXPECT_EQ(inst.textStyles, WexFile_pReader(handle)->textStyles);
  WexFile_FreeLists(&inst);
  // At level 1 the root stands in for the tiles without data and draws first; the buoy of the
  // root under (1, 0, 1) is not drawn, the one elsewhere is.
  inst.nPixelsPerMMM = 14;
  Frame();
  ASSERT_EQ(WexFile_DisplayLevel(&inst), 1);
  ASSERT_EQ(inst.nRenderItemCount, 3u);
  EXPECT_EQ(inst.renderItems[0].bRenderThisItem, 0);
  EXPECT_EQ(inst.renderItems[1].bRenderThisItem, 1);
  EXPECT_EQ(inst.renderItems[2].bRenderThisItem, 1);
}

TEST_F(WexPass, ZeroScaleAndMissingPartsDrawNothing) {
  Open(s_PassFile("zero", {{{0, 0, 0}, s_Points({{2, {100, 100}}})}}));
  for (int scale : {0, -5}) {
    inst.nPixelsPerMMM = scale;
    U_CHART_GENERIC_ChartInstance_RBTestChartData before = inst;
    WexFile_FindBoundaries(&inst);
    EXPECT_EQ(std::memcmp(&before, &inst, sizeof inst), 0);
    inst.pixelsPerRavickMMM = 0;
    inst.nRenderItemCount = 7;  // left from nothing: the list is emptied, not freed
    RavickRenderItem* stale = inst.renderItems;
    WexFile_DrawPolygonsAndLines(&inst, &bitmap);
    EXPECT_EQ(inst.nRenderItemCount, 0u);
    EXPECT_EQ(inst.renderItems, stale);
  }
  // No bitmap, or no reader: nothing drawn, the items untouched.
  inst.nPixelsPerMMM = 7;
  WexFile_FindBoundaries(&inst);
  inst.nRenderItemCount = 5;
  WexFile_DrawPolygonsAndLines(&inst, nullptr);
  EXPECT_EQ(inst.nRenderItemCount, 5u);
  inst.wexFile = nullptr;
  WexFile_DrawPolygonsAndLines(&inst, &bitmap);
  EXPECT_EQ(inst.nRenderItemCount, 5u);
  EXPECT_EQ(words[0], 0u);
  inst.nRenderItemCount = 0;
  inst.wexFile = handle;
}

TEST_F(WexPass, ViewClearedTilesBackgroundAndUnknownTheme) {
  Open(s_PassFile("bg", {{{0, 0, 0}, s_Points({})}}));
  testing::internal::CaptureStdout();
  Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  // The reader's debug level 0: only the five lines of the view set-up (and the theme switch).
  EXPECT_NE(out.find("WexFile_FindBoundaries ptCenterTMM x,y: 0, 0\n"
                     "WexFile_FindBoundaries topLeftTMM x,y: 0, 0\n"
                     "WexFile_FindBoundaries topRightTMM x,y: 0, 0\n"
                     "WexFile_FindBoundaries bottomLeftTMM x,y: 0, 0\n"
                     "WexFile_FindBoundaries bottomRightTMM x,y: 0, 0\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Attempting"), std::string::npos);
  // The root tile (the world, about 256 pixels square around the centre) in the options'
  // background colour 0 (blue), the view outside it in palette entry 37.
  const auto* px = reinterpret_cast<const COLOR*>(words.data());
  EXPECT_EQ(px[128 * 256 + 128], BLUE);
  // Each edge of the view field equals the centre (Bitmap size 0, as the chart area leaves it).
  EXPECT_EQ(inst.nLeftEdgeMM, 0);
  EXPECT_EQ(inst.nTopEdgeRavickMM, 0);
  EXPECT_NEAR(inst.pixelsPerRavickMMM, 7 * 6082904.815673828 / 6378137.0, 1e-9);
  // An unknown theme selects index -1.
  std::snprintf(theme, sizeof theme, "Dusk");
  WexFile_FreeLists(&inst);
  Frame();
  EXPECT_EQ(WexFile_pReader(handle)->currentThemeNameIndex, 0xFFFFFFFFu);
}

TEST_F(WexPass, MinimumLevelAndTheMeridian) {
  // Level-1 tiles (0, 0, 1) and (1, 0, 1), the same data: points of minlevel 1 near both edges
  // (x 25 and 230 of 255) and one of minlevel 2.
  WEX_TILE t;
  t.encoding = 0;
  t.objects = {{2, 0, 1, 0x21, WexGeometryType_Point}, {2, 1, 1, 0x21, WexGeometryType_Point}, {2, 2, 1, 0x22, WexGeometryType_Point}};
  t.vertices = {{25, 128}, {230, 128}, {128, 128}};
  const WexBytes b = WEX_VectorTileBytes(t);
  Open(s_PassFile("levels", {{{0, 0, 0}, s_Points({})}, {{1, 0, 0}, b}, {{1, 0, 1}, b}}));
  // A view on 30 N 180 E at level 1 (a tile 267.6 pixels wide): columns 1 .. 3 are drawn, 2 and 3
  // read at columns 0 and 1 and placed one world east.
  const POSITION pos{30.0, 180.0};
  fnv_DegrToMeter(&pos, &inst.ptCenterMM);
  inst.nPixelsPerMMM = 14;
  WexFile_pReader(handle)->debugLevel = 1;
  testing::internal::CaptureStdout();
  Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("displayLevel = 1\n"), std::string::npos);
  EXPECT_NE(out.find("Attempting to draw (2, 0)[1]"), std::string::npos) << out;
  // In the view: x 230 of column 1 (west of the meridian) and x 25 of column 2 (east of it),
  // 25 / 255 of 180 degrees from the centre either way; no minlevel-2 point.
  const double offset = 25.0 / 255.0 * 20038300.0 * 14 / 1048576.0;
  std::vector<int> xs;
  for (U32 i = 0; i < inst.nRenderItemCount; i++) {
    if (inst.renderItems[i].ptLocationBitmap[0].x == 128) ADD_FAILURE() << "a point of minlevel 2";
    xs.push_back(inst.renderItems[i].ptLocationBitmap[0].x);
  }
  ASSERT_EQ(xs.size(), 2u) << out;
  std::sort(xs.begin(), xs.end());
  EXPECT_NEAR(xs[0], 128 - offset, 1.0);
  EXPECT_NEAR(xs[1], 128 + offset, 1.0);
}

// wexdump --render of a file written here: the report lines, and the PNG against the pass run
// in this process on the same file (RGB565 widened to 8 bits a channel).
TEST_F(WexPass, WexdumpRender) {
  const char* tool = std::getenv("TOLVIN_WEXDUMP");
  ASSERT_NE(tool, nullptr);
  WEX_TILE t;
  t.encoding = 0;
  t.objects = {{0, 0, 1, 0x20, WexGeometryType_Area}, {2, 0, 1, 0x20, WexGeometryType_Point}};
  t.rings = {{1, 0}};
  t.chains = {{3, 0, 0}};
  t.vertices = {{100, 100}, {200, 120}, {120, 220}};
  const std::string path = s_PassFile("dump", {{{0, 0, 0}, WEX_VectorTileBytes(t)}});
  const std::string host = TEST_WexHost(path);
  const std::string png = std::filesystem::path(host).parent_path() / "dump.png";
  std::string out;
  FILE* p = popen((std::string(tool) + " --render 0,0 7 256 256 0 --theme Day " + png + " " + host + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  char palette[64];
  std::snprintf(palette, sizeof palette, "palette 37 0x%04X 33 0x%04X\n", gCOLOR_pcolColorTable[37], gCOLOR_pcolColorTable[33]);
  EXPECT_EQ(out.rfind(std::string("check 1\n") + palette + "bounds 0 0 0 0 0 0 0 0 0 0 0 0 6.67598293\nlevel 0\n", 0), 0u) << out;
  EXPECT_NE(out.find("\ntile 0 0 0\ntile 1 0 0\nstyles 2\nitem 0 points 1 "), std::string::npos) << out;
  EXPECT_NE(out.find(" style 0 text \"G 1\" icon 0 offset 1,-3 depth - link 1 render 1\n"), std::string::npos) << out;
  // The same frame here.
  Open(path);
  Frame();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 256u);
  ASSERT_EQ(image.height, 256u);
  const auto* px = reinterpret_cast<const COLOR*>(words.data());
  int red = 0, differ = 0;
  for (size_t i = 0; i < 256 * 256; i++) {
    const COLOR c = px[i];
    const int r = (c >> 11) << 3 | (c >> 13), g = ((c >> 5) & 0x3F) << 2 | ((c >> 9) & 3), b = (c & 0x1F) << 3 | ((c >> 2) & 7);
    differ += rgb[3 * i] != r || rgb[3 * i + 1] != g || rgb[3 * i + 2] != b ? 1 : 0;
    red += c == RED ? 1 : 0;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(red, 1000);  // the triangle, about 50 x 60 pixels
}

}  // namespace
