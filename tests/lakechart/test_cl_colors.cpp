// Depth colours: shades, highlight, the palette rewrite with contours, offsets, hazards, water
// without data and overlays, depth texts and the palette helpers.
#include <gtest/gtest.h>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/image/cl_tiles.h"

namespace {

constexpr U32 bgr(int r, int g, int b) { return static_cast<U32>(b | g << 8 | r << 16); }

class Colours : public LakeTest {
 protected:
  void SetUp() override {
    LakeTest::SetUp();
    // symbols 0..3: single 3, single 15, single 14, range 9..11
    const std::string card = freshCard("colours");
    write(folder(card) + "setup.bin", LAKE_SetupBytes(17, 10, "mn", 'A', "COLOURS"));
    write(folder(card) + "mngrddef.bin", LAKE_GridDefBytes({}));
    write(folder(card) + "mnsymls2.bin", LAKE_SymBytes(0, 3, {{3, 0}, {15, 0}, {14, 0}, {9, 11}}));
    char name[13];
    ASSERT_EQ(QSVToYvInit(folder(card).c_str(), name), 17);
    DepthFactor = 1;
    DepthOffset = 0;
    ShowDepthColors = 1;
    ShowContourLines = 0;
    HighlightDepth = HighlightDepthRange = 0;
    ShowHazardAreas = HazardDepth = 0;
    ClSetLayerType(0);
    SetOverlayInProgressSF(0);
  }
  void TearDown() override {
    ClSetLayerType(0);
    SetOverlayInProgressSF(0);
    QSVToYvClose();
    LakeTest::TearDown();
  }
  static CL_RGBQUAD code(int symbol) {
    const int c = symbol + 32768;
    return CL_RGBQUAD{255, static_cast<U8>(c >> 8), static_cast<U8>(c & 255), 0};
  }
  static U32 word(const CL_RGBQUAD& q) { return static_cast<U32>(q.rgbBlue | q.rgbGreen << 8 | q.rgbRed << 16 | q.rgbReserved << 24); }
  U32 convert(CL_RGBQUAD q) {
    ConvertSkerrColors(1, &q);
    return word(q);
  }
};

TEST_F(Colours, DepthShades) {
  struct Case {
    int factor, mn, mx, c;
  } cases[] = {{1, 0, 0, 255}, {1, 10, 10, 175}, {1, 200, 200, 1}, {6, 10, 10, 251}, {4, 9, 11, 235}, {2, 3, 3, 239}};
  for (const Case& k : cases) {
    DepthFactor = k.factor;
    EXPECT_EQ(DepthColor(k.mn, k.mx, 0, 0, 1), bgr(k.c, k.c, 255)) << k.factor << " " << k.mn;
  }
  DepthFactor = 1;
  EXPECT_EQ(DepthColor(9, 11, 10, 0, 1), bgr(8, 243, 0));
  EXPECT_EQ(DepthColor(9, 11, 10, 0, 0), bgr(180, 180, 255));
  EXPECT_EQ(DepthColor(9, 11, 10, 2, 0), bgr(8, 243, 0));  // a band highlights either way
  EXPECT_EQ(DepthColor(13, 14, 10, 2, 1), bgr(255 - 2 * 52, 255 - 2 * 52, 255));
}

TEST_F(Colours, ContoursOffsetsAndHazards) {
  ShowContourLines = 6;  // every 5 feet
  EXPECT_EQ(convert(code(1)), 0u);                           // 15: black contour
  EXPECT_EQ(convert(code(2)), DepthColor(14, 14, 0, 0, 1));  // 14: its shade
  EXPECT_EQ(convert(code(3)), DepthColor(9, 11, 0, 0, 1));   // a range is never a line
  ShowContourLines = 1;
  EXPECT_EQ(convert(code(2)), 0u);  // every contour
  ShowContourLines = 0;
  DepthOffset = -5;  // 3 becomes -2
  EXPECT_EQ(convert(code(0)), g_ClParams.DepthOffsetColor);
  CL_TILE t{};
  U8 pixel = 2;
  t.width = t.height = 1;
  t.pixels = &pixel;
  t.palette[2] = code(0);
  char text[64];
  EXPECT_EQ(GetTileElevAtPoint(0, 0, &t, nullptr, text, sizeof text), 2);
  EXPECT_STREQ(text, "0 feet ");
  t.palette[2] = code(3);
  DepthOffset = 0;
  EXPECT_EQ(GetTileElevAtPoint(0, 0, &t, nullptr, text, sizeof text), 1);
  EXPECT_STREQ(text, "9 to 11 feet ");
  ShowHazardAreas = 1;
  HazardDepth = 10;
  EXPECT_EQ(convert(code(3)), g_ClParams.HazardDepthColor);
  EXPECT_EQ(convert(code(1)), DepthColor(15, 15, 0, 0, 1));
  // No highlight asked for: a contour at depth 0 stays a contour.
  ShowHazardAreas = 0;
  ShowContourLines = 2;
  DepthOffset = -3;
  EXPECT_EQ(convert(code(0)), 0u);
  HighlightDepth = 15;
  DepthOffset = 0;
  EXPECT_EQ(convert(code(1)), bgr(8, 243, 0));
}

// The three setters drive the palette rewrite: contour spacing, shades on or off, highlight.
TEST_F(Colours, SettersDriveTheRewrite) {
  const struct {
    int contours, shades, highlight;
    int symbol;
    U32 want;
  } cases[] = {{6, 1, 0, 1, 0u},                           // 15 on the 5-foot contours: black
               {6, 1, 0, 2, DepthColor(14, 14, 0, 0, 1)},  // 14: its shade
               {0, 1, 0, 1, DepthColor(15, 15, 0, 0, 1)},  // no contours: the shade
               {0, 0, 0, 1, bgr(180, 180, 255)},           // shades off: plain water
               {0, 0, 15, 3, bgr(180, 180, 255)},          // 9 to 11 is not highlighted at 15
               {6, 0, 15, 1, bgr(8, 243, 0)}};             // 15 highlighted before the contour
  for (const auto& c : cases) {
    SetShowContourLines(c.contours);
    SetShowDepthColors(c.shades);
    SetHighlightDepth(c.highlight);
    EXPECT_EQ(convert(code(c.symbol)), c.want) << c.contours << " " << c.shades << " " << c.highlight;
  }
}

TEST_F(Colours, WaterWithoutDataPlainColoursAndOverlays) {
  EXPECT_EQ(convert(CL_RGBQUAD{0xF0, 0xF0, 0, 0}), g_ClParams.StandardResColor);
  EXPECT_EQ(convert(CL_RGBQUAD{0xFB, 0x80, 0, 0}), g_ClParams.DadovaColor);
  EXPECT_EQ(convert(CL_RGBQUAD{10, 20, 30, 0}), bgr(30, 20, 10));
  EXPECT_EQ(convert(code(99)), word(code(99)));  // outside the symbol list
  // Layer type 3 keeps every entry, even with an overlay.
  ClSetLayerType(3);
  SetOverlayInProgressSF(1);
  EXPECT_EQ(convert(CL_RGBQUAD{0xF0, 0xF0, 0, 0}), 0x0000F0F0u);
  EXPECT_EQ(convert(code(1)), word(code(1)));
  // Overlay of type 2: depth shades, water and plain colours become the key colour.
  ClSetLayerType(2);
  EXPECT_EQ(convert(code(2)), CL_KEY_COLOR_BGR);
  EXPECT_EQ(convert(CL_RGBQUAD{0xFB, 0x80, 0, 0}), CL_KEY_COLOR_BGR);
  EXPECT_EQ(convert(CL_RGBQUAD{10, 20, 30, 0}), CL_KEY_COLOR_BGR);
  EXPECT_EQ(convert(CL_RGBQUAD{82, 124, 255, 0}), bgr(255, 124, 82));  // always stays
  EXPECT_EQ(convert(CL_RGBQUAD{1, 2, 3, 1}), CL_KEY_COLOR_BGR);         // marked entry
  // Type 1 keys plain colours only.
  ClSetLayerType(1);
  EXPECT_EQ(convert(code(2)), DepthColor(14, 14, 0, 0, 1));
  EXPECT_EQ(convert(CL_RGBQUAD{10, 20, 30, 0}), CL_KEY_COLOR_BGR);
}

TEST(Palettes, IndexOfAColourAmongATilesUsedEntries) {
  CL_TILE t{};
  t.paletteCount = 4;
  t.palette[0] = CL_RGBQUAD{0x11, 0x22, 0x33, 0};
  t.palette[1] = CL_RGBQUAD{0x33, 0x22, 0x11, 0};
  t.palette[2] = CL_RGBQUAD{0x11, 0x22, 0x33, 1};  // a second entry of the same colour
  t.palette[3] = CL_RGBQUAD{0, 0, 0, 0};
  t.palette[4] = CL_RGBQUAD{0x44, 0x55, 0x66, 0};  // beyond the entries in use
  const struct {
    U32 colour;  // blue + green x 256 + red x 65536
    int index;
  } cases[] = {{0x332211u, 0}, {0xFF332211u, 0}, {0x112233u, 1}, {0u, 3}, {0x665544u, -1}, {0x332212u, -1}};
  for (const auto& c : cases) EXPECT_EQ(GetPaletteIndexForColor(c.colour, &t), c.index) << std::hex << c.colour;
  t.paletteCount = 0;
  EXPECT_EQ(GetPaletteIndexForColor(0x332211u, &t), -1);
}

TEST(Palettes, AddIndexAndMap) {
  ClPalette p;
  PaletteClear(&p);
  int i = -1;
  EXPECT_EQ(PaletteColorAdd(&p, 0x030201, &i), 1);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(p.colors[0].ucRed, 1);
  EXPECT_EQ(p.colors[0].ucBlue, 3);
  EXPECT_EQ(PaletteColorAdd(&p, 0x030201, &i), 1);
  EXPECT_EQ(i, 0);
  for (U32 c = 1; c < 256; c++) ASSERT_EQ(PaletteColorAdd(&p, c << 8, &i), 1);
  EXPECT_EQ(p.nColorCount, 256);
  EXPECT_EQ(PaletteColorAdd(&p, 0xABCDEF, &i), 0);
  EXPECT_EQ(i, 0);
  ClPalette q;
  PaletteClear(&q);
  CL_PALETTE_MAP map;
  PaletteMapInit(&map);
  CL_RGBQUAD tile[3] = {{9, 8, 7, 0}, {9, 8, 7, 0}, {1, 1, 1, 0}};
  int t = -1;
  EXPECT_EQ(PaletteColorIndexGet(&q, &map, tile, 1, &t), 1);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(PaletteColorIndexGet(&q, &map, tile, 0, &t), 1);
  EXPECT_EQ(t, 0);  // the same colour
  EXPECT_EQ(PaletteColorIndexGet(&q, &map, tile, 2, &t), 1);
  EXPECT_EQ(t, 1);
  tile[2] = CL_RGBQUAD{5, 5, 5, 0};
  EXPECT_EQ(PaletteColorIndexGet(&q, &map, tile, 2, &t), 1);
  EXPECT_EQ(t, 1);  // remembered
  EXPECT_EQ(q.nColorCount, 2);
}

}  // namespace
