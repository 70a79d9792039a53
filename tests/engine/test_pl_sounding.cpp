// Spot soundings: the conversion into whole display units and tenths, checked against values
// worked out by hand and over every stored value word in every unit pair; the print places
// drawn with hand-made fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/pl/pl_point.h"
#include "engine/gr/gr_polyfill.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/engine_canvas.h"
#include "support/engine_glyphs.h"

namespace {

struct Converted {
  SINT whole, tenths;
  UCHAR flags;
};

Converted Convert(FLOAT v, SINT from, SINT to) {
  Converted c{-7, -7, 0xEE};
  EXPECT_EQ(ConvertSpotSoundings(v, from, to, &c.whole, &c.tenths, &c.flags), ENG_SUCCESS);
  return c;
}

TEST(SpotSoundings, ConvertsIntoWholeUnitsAndTenths) {
  const struct {
    FLOAT value;
    SINT from, to;
    Converted want;
  } cases[] = {
      {12.34, 0, 0, {12, 3, 0}},
      {12.04, 0, 0, {12, 0, 1}},
      {31.5, 0, 0, {31, 5, 1}},
      {-1.2, 0, 0, {1, 2, 2}},
      {10, 1, 0, {3, 0, 1}},            // 3.048 m
      {30.0, 0, 0, {30, 0, 1}},
      {29.95, 0, 0, {29, 9, 0}},
      {30.05, 0, 0, {30, 0, 1}},
      {30.15, 0, 0, {30, 1, 1}},        // above 30 m: no tenth
      {98.42519685, 1, 1, {98, 4, 0}},  // at the feet threshold: tenth shown
      {98.5, 1, 1, {98, 5, 1}},
      {16.4105997, 2, 2, {16, 4, 0}},
      {16.42, 2, 2, {16, 4, 1}},
      {1, 0, 1, {3, 2, 0}},             // 3.280839895 ft
      {1, 0, 2, {0, 5, 0}},             // 0.54701999 fm
      {1, 2, 0, {1, 8, 0}},             // 1.8280867578532185 m
      {3, 2, 1, {17, 9, 0}},            // 3 x 1.82808... x 3.28083... = 17.99
      {-0.0, 0, 0, {0, 0, 1}},
      {5, 7, -3, {5, 0, 1}},            // unknown units count as metres
  };
  for (const auto& c : cases) {
    const Converted got = Convert(c.value, c.from, c.to);
    EXPECT_EQ(got.whole, c.want.whole) << c.value << " " << c.from << "→" << c.to;
    EXPECT_EQ(got.tenths, c.want.tenths) << c.value << " " << c.from << "→" << c.to;
    EXPECT_EQ(got.flags, c.want.flags) << c.value << " " << c.from << "→" << c.to;
  }
}

// A value word of 8191 with scale 3 in a fathom layer shown in feet: 819,100 fm are
// 4,912,683.279 ft, beyond 32 bits in thousandths; whole without tenth.
TEST(SpotSoundings, LargeFathomValueInFeetDoesNotOverflow) {
  const Converted got = Convert(819100.0, 2, 1);
  EXPECT_EQ(got.whole, 4912683);
  EXPECT_EQ(got.flags & 1, 1);
  EXPECT_EQ(got.flags & 2, 0);
}

// Every value word (13 bits) of every scale (value x 10^scale, scale 0-3), in each of the nine
// unit pairs: whole and tenths stay within a tenth of the converted value.
TEST(SpotSoundings, EveryValueWordOfEveryScaleInEveryUnitPair) {
  const double toMetres[3] = {1.0, 0.3048000000012192, 1.8280867578532185};
  const double fromMetres[3] = {1.0, 3.280839895, 0.54701999};
  for (SINT from = 0; from < 3; ++from) {
    for (SINT to = 0; to < 3; ++to) {
      for (int scale = 0; scale <= 3; ++scale) {
        const double factor = std::pow(10.0, scale);
        for (int word = 0; word < 8192; ++word) {
          const double v = word * factor;
          SINT whole = 0, tenths = 0;
          UCHAR flags = 0;
          ConvertSpotSoundings(v, from, to, &whole, &tenths, &flags);
          const double want = from == to ? v : v * toMetres[from] * fromMetres[to];
          const double got = static_cast<double>(whole) * 1000.0 + tenths * 100.0;
          ASSERT_LE(std::fabs(got - want * 1000.0), 100.0) << word << "e" << scale << " " << from << "→" << to;
          ASSERT_GE(tenths, 0);
          ASSERT_LE(tenths, 9);
        }
      }
    }
  }
}

// Whole digits: 3 x 4 cells with a descender of 1 ('1' a bar on the left, '2' the top row, '_'
// the descender row); the old-eyes font is one column wider. Tenths: 2 x 3 cells.
class SoundingPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    gr_SetColorPalette(TEST_EnginePalette());
    ASSERT_EQ(gr_AddFont(whole.font(), 1), ENG_SUCCESS);
    ASSERT_EQ(gr_AddFont(tenth.font(), 0), ENG_SUCCESS);
    ASSERT_EQ(gr_AddFont(wide.font(), 4), ENG_SUCCESS);
    ASSERT_EQ(gr_AddFont(tenth.font(), 3), ENG_SUCCESS);
    gr_ResetRotationContext(&rot);
    pltr_InitWL(&info, canvas.gc(), &rot, &origin, &origin);
    gr_SetColor(canvas.gc(), static_cast<SINT>(0x8000FFFFu));
    gr_SetTranspAttr(canvas.gc(), 1, 15);
  }

  EngineTablesGuard guard;
  EngineTestFont whole{"Whole", 3, 4, 1,
                       {{'1', {3, {"#..", "#..", "#..", "..."}}},
                        {'2', {3, {"###", "...", "...", "..."}}},
                        {'_', {3, {"...", "...", "...", "###"}}}}};
  EngineTestFont wide{"Wide", 4, 4, 1,
                      {{'1', {4, {"#...", "#...", "#...", "...."}}},
                       {'2', {4, {"###.", "....", "....", "...."}}},
                       {'_', {4, {"....", "....", "....", "####"}}}}};
  EngineTestFont tenth{"Tenth", 2, 3, 0, {{'3', {2, {"##", "#.", "##"}}}}};
  EngineCanvas canvas{16, 16};
  GP_ROTCONTEXT rot;
  PLTK_WINDOWINFO info;
  POINT origin{0, 0};
};

// 12 with tenth 3, drying, centred on (10, 10): w = 3 x 2 + 3 = 9, x0 = 10 - 4 = 6,
// y0 = 10 - (4 - 1) / 2 = 9; "_" at (6, 8); the tenth at (6 + 6, 9 - 2) = (12, 7). y is up: row
// 15 - y.
TEST_F(SoundingPrint, WholeTenthAndUnderlineLandOnTheirPlaces) {
  PrintSpotSoundings(&info, 10, 10, TRUE, 12, 3, PL_TOGGLE_OFF);
  EXPECT_TRUE(TEST_EngineArt(canvas,
                             {"................",
                              "................",
                              "................",
                              "......#..###....",
                              "......#.........",
                              "......#.........",
                              "............##..",
                              "......###...#...",
                              "............##..",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................"},
                             TEST_EnginePaletteLegend()));
}

// No tenth, not drying: w = 3, x0 = 9, y0 = 9.
TEST_F(SoundingPrint, WithoutTenthNorUnderline) {
  PrintSpotSoundings(&info, 10, 10, FALSE, 1, -1, PL_TOGGLE_OFF);
  EXPECT_TRUE(TEST_EngineArt(canvas,
                             {"................",
                              "................",
                              "................",
                              ".........#......",
                              ".........#......",
                              ".........#......",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................"},
                             TEST_EnginePaletteLegend()));
}

// Old eyes: fonts 4 and 3. w = 4 x 2 + 4 = 12, x0 = 4; the tenth at (4 + 8, 7).
TEST_F(SoundingPrint, OldEyesTakesTheLargerFonts) {
  PrintSpotSoundings(&info, 10, 10, FALSE, 12, 3, PL_TOGGLE_ON);
  EXPECT_TRUE(TEST_EngineArt(canvas,
                             {"................",
                              "................",
                              "................",
                              "....#...###.....",
                              "....#...........",
                              "....#...........",
                              "............##..",
                              "............#...",
                              "............##..",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................",
                              "................"},
                             TEST_EnginePaletteLegend()));
}

// The sounding layer pass: a 12.3 m sounding (value word 123, tenths) drawn with the hand-made
// fonts in map colour 15 at night and 0 by day (engine entries 47 and 32: 0x102F and 0x1020),
// map colour 0 afterwards.
TEST_F(SoundingPrint, TheLayerPassDrawsInTheColourOfTheDisplayMode) {
  static U16 palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<U16>(0x1000 + i);
  gr_SetColorPalette(palette, 256);
  TEST_CHART_vInstall();
  TEST_PlLayer layer{140, 0};
  TEST_PlFeature f{40, 136, 0x0F, {}, {}, {}, 800, 800};   // grid 8, pixel 8
  f.valueWord = 123;
  layer.features.push_back(f);
  const MAPHEADER2 header = TEST_PL_WriteMap({layer});
  for (PL_DISPLAYMODE mode : {PL_DISPMODE_NIGHT, PL_DISPMODE_DAY}) {
    std::unique_ptr<MAPCONTEXT2> map = TEST_PL_Map(header, 16, 16);
    EngineCanvas c(16, 16);
    auto pf = std::make_unique<GL_POLYFILL>();
    std::vector<U32> mask(16, 0);
    ASSERT_EQ(gr_PolyFillInit(pf.get(), PIXELDIM{16, 16}, mask.data()), ENG_SUCCESS);
    PLT_CONSTDBASE settings;
    std::memset(&settings, 0, sizeof settings);
    settings.DepthUnit = PL_METERS;
    settings.ucDepthContour = 255;
    settings.pRotateInfo = &rot;
    settings.OldEyesOn = PL_TOGGLE_OFF;
    settings.PresentationType = PL_TOGGLE_US;
    settings.DispMode = mode;
    settings.ChartDetail = PL_DETAILED;
    settings.pPolyFillDescr = pf.get();
    PLTK_WINDOWINFO w;
    pltr_InitWL(&w, c.gc(), &rot, &origin, &origin);
    for (BOOL& g : w.pltGroupOn) g = TRUE;
    gr_SetTranspAttr(c.gc(), 1, 15);
    PL_DRAW_FLAGS flags{0, FALSE, FALSE};
    ERRORCODE e = pltr_DrawLayer(&w, map.get(), nullptr, &settings, 1, &flags);
    while (e == ENG_SUCCESS) e = pltr_DrawLayer(&w, map.get(), nullptr, &settings, 0, &flags);
    EXPECT_EQ(e, CH2_NO_MORE_LAYERS);
    const U16 ink = mode == PL_DISPMODE_NIGHT ? 0x102F : 0x1020;
    int inked = 0, other = 0;
    for (SINT row = 0; row < 16; ++row) {
      for (SINT x = 0; x < 16; ++x) {
        const U16 p = c.pixel(x, row);
        if (p == ink) ++inked;
        else if (p != 0) ++other;
      }
    }
    // "1" (3 pixels), "2" (3) and the tenth "3" (5).
    EXPECT_EQ(inked, 3 + 3 + 5) << mode;
    EXPECT_EQ(other, 0) << mode;
    EXPECT_EQ(gr_GetColor(c.gc()), gl_pucPalette[32]) << mode;
  }
  TEST_CHART_vUninstall();
}

}  // namespace
