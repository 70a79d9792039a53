// Area, line and point portrayal on small hand-made maps: the style decisions of the class
// rules, and pixels drawn into small canvases compared with pictures written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "engine/ch2/ch2_attribute.h"
#include "engine/gr/gr_fonts.h"
#include "engine/pl/pl_area.h"
#include "engine/pl/pl_line.h"
#include "engine/pl/pl_point.h"
#include "engine/pl/pl_tables.h"
#include "support/chart_fuzz_seeds.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_input.h"
#include "support/chart_render.h"
#include "support/chart_portrayal_fixture.h"
#include "support/engine_canvas.h"

// Fill passes compare and print by their three fields.
bool operator==(const AREA_DATA& a, const AREA_DATA& b) {
  return a.AreaColor == b.AreaColor && a.AreaPttrnType == b.AreaPttrnType && a.AreaPttrnNdx == b.AreaPttrnNdx;
}
// Both operators stand outside the unnamed namespace, next to AREA_DATA's own scope, because
// GoogleTest finds them by argument-dependent lookup, also for the elements of a vector. Without
// this one a failed check would print raw bytes.
std::ostream& operator<<(std::ostream& o, const AREA_DATA& a) {
  // The colour is printed in hexadecimal to match the way the long values are written in the
  // cases, and the stream is set back to decimal after it. The casts keep the one-byte fields from
  // being printed as characters.
  return o << "{" << std::hex << a.AreaColor << std::dec << ", " << int(a.AreaPttrnType) << ", " << int(a.AreaPttrnNdx) << "}";
}

namespace {

// Attribute codes, used as the keys of the features' attribute maps.
constexpr int CATACH = 7, CATICE = 32, CATLND = 37, CATVEG = 67, NATSUR = 108, RESTRN = 120, STATUS = 131,
              VALDCO = 138, CATROA = 158;

U16 s_palette[256];

// '.' the empty canvas, '0'-'9' and 'a'-'f' map colours 0-15 (engine entries 32-47: 0x1020 + i).
const std::map<char, U16>& Legend() {
  // Built once, on the first call, and then shared. The name's place in the string is the colour:
  // 'e' is colour 14 and stands for the pixel 0x1000 + 32 + 14 = 0x102E.
  static const std::map<char, U16> legend = [] {
    std::map<char, U16> m{{'.', 0}};
    const char* names = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) m[names[i]] = static_cast<U16>(0x1000 + PL_MAP_COLOUR_FIRST + i);
    return m;
  }();
  return legend;
}

// Offers two ways to test. Draw runs whole layers into a canvas, which is then compared with a
// picture; First and Area stop at the decision and hand back its descriptor. Window ties settings,
// polygon filler and window information to one canvas, so it has to run again for every new canvas
// before something is drawn there.
class Portrayal : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_CHART_vInstall();
    ASSERT_TRUE(TEST_PL_bDefaultSetup(s_palette, &rot, &settings));
    pf = std::make_unique<GL_POLYFILL>();
  }
  void TearDown() override { TEST_CHART_vUninstall(); }

  void Window(EngineCanvas& canvas) {
    // One bit a pixel, with rows rounded up to whole 32-bit words: a width of 10 takes one word a
    // row and a width of 60 takes two. The buffer is a member because the filler goes on using it
    // after this method returns.
    mask.assign(static_cast<size_t>((canvas.width() + 31) / 32) * canvas.height(), 0);
    // A failed ASSERT leaves this method but not the test that called it; the test goes on and is
    // reported as failed.
    ASSERT_EQ(gr_PolyFillInit(pf.get(), PIXELDIM{canvas.width(), canvas.height()}, mask.data()), ENG_SUCCESS);
    settings.pPolyFillDescr = pf.get();
    // The chart origin and the pixel origin are both 0, 0, so points land on the pixels that the
    // map's own scaling gives them, with no further shift.
    pltr_InitWL(&info, canvas.gc(), &rot, &origin, &origin);
    // With all groups switched on, a missing pixel can't be put down to a group that was hidden.
    for (BOOL& g : info.pltGroupOn) g = TRUE;
  }

  // Draws every layer of the map into the canvas; the last result.
  ERRORCODE Draw(MAPCONTEXT2* map, EngineCanvas& canvas) {
    // The first call passes 1 to start at the first layer and the later ones pass 0 to go on. A
    // good map therefore ends with CH2_NO_MORE_LAYERS, not with a success. With one layer, the
    // first call draws and the second reports the end.
    Window(canvas);
    PL_DRAW_FLAGS flags{0, FALSE, FALSE};
    ERRORCODE e = pltr_DrawLayer(&info, map, nullptr, &settings, 1, &flags);
    drgFound = FALSE;
    while (e == ENG_SUCCESS) {
      // The flag is collected after each call and before the next one, as that call may overwrite
      // it.
      drgFound |= flags.bDrgAreaFound;
      e = pltr_DrawLayer(&info, map, nullptr, &settings, 0, &flags);
    }
    // The call that ended the loop has not been looked at yet.
    drgFound |= flags.bDrgAreaFound;
    return e;
  }

  // The first feature of the first layer of a one-feature map, ready for the decisions.
  void First(const TEST_PlLayer& layer) {
    // The context is built from the stored header, and the layer has to be read before its
    // feature, because the feature reader works on the layer context. Both contexts are cleared
    // first, so a case in a loop doesn't start from the one before it.
    header = TEST_PL_WriteMap({layer});
    map = TEST_PL_Map(header, 16, 16);
    lc = LAYERCONTEXT2{};
    ASSERT_EQ(ch2_GetLayer(map.get(), &lc, 1), ENG_SUCCESS);
    fc = FEATURECONTEXT2{};
    ASSERT_EQ(ch2_GetFeature(map.get(), &lc, &fc, 0), ENG_SUCCESS);
  }

  // Writes the layer to a map, reads it back and asks for the area decision as the drawing code
  // would. The request takes its depth limits and unit from the layer context, not from the test's
  // own values, so the reader is tested along with the rule.
  AREA_LAYER_DATA Area(const TEST_PlLayer& layer, PL_DISPLAYMODE mode = PL_DISPMODE_DAY, UCHAR safety = 0,
                       PL_DEPTHUNIT unit = PL_METERS) {
    First(layer);
    AREA_LAYER_INFO rq{};
    rq.ucLayerCode = layer.code;
    rq.slDepthLower = lc.sLayerInformation.slLimitLower;
    rq.slDepthUpper = lc.sLayerInformation.slLimitUpper;
    rq.ucUnitOfMeasure = lc.ucUnitOfMeasure;
    rq.ucSafetyContour = safety;
    rq.DepthUnit = unit;
    rq.DispMode = mode;
    rq.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
    AREA_LAYER_DATA d;
    // The filler makes a field that the decision forgot to set stand out, instead of passing as a
    // zero.
    std::memset(&d, 0xAB, sizeof d);
    EXPECT_EQ(pl_ProcessAreaData(map.get(), &fc, &rq, &d), ENG_SUCCESS);
    return d;
  }

  static std::vector<AREA_DATA> Passes(const AREA_LAYER_DATA& d) {
    // Entries from NumOfAreas on still hold the filler of Area and are left out.
    return std::vector<AREA_DATA>(d.AreaData, d.AreaData + d.NumOfAreas);
  }

  // The first member, so it is in place before SetUp runs and goes last, after the map and the
  // buffers that the tests used.
  EngineTablesGuard tables;
  GP_ROTCONTEXT rot;
  PLT_CONSTDBASE settings;
  std::unique_ptr<GL_POLYFILL> pf;
  std::vector<U32> mask;
  PLTK_WINDOWINFO info;
  POINT origin{0, 0};
  MAPHEADER2 header{};
  std::unique_ptr<MAPCONTEXT2> map;
  LAYERCONTEXT2 lc{};
  FEATURECONTEXT2 fc{};
  BOOL drgFound = FALSE;
};


TEST_F(Portrayal, DepthAreaColoursAgainstTheSafetyDepth) {
  // Layer limits are in tenths, so 20 and 50 mean 2 to 5, while the safety depth is in whole
  // units. An area from 2 to 5 m straddles a safety depth of 3 and gets 14; one that starts at 0
  // gets 6 although it straddles it too. An unknown limit also gives 6, and deeper areas lose
  // their pass. For 2 m in a feet layer, 2 x 3359 / 1024 = 6.56 is cut to 6, so an area starting
  // at 6 ft already counts as deeper.
  const struct {
    const char* name;
    U8 unit;
    S32 lower, upper;
    UCHAR safety;
    PL_DEPTHUNIT display;
    int colour;   // -1: the pass is dropped
  } cases[] = {
      {"drying, no safety", 0, 0, 0, 0, PL_METERS, 2},
      {"drying, safety 3", 0, -10, 0, 3, PL_METERS, 2},
      {"safety 0", 0, 20, 50, 0, PL_METERS, -1},
      {"0-5 m, safety 3", 0, 0, 50, 3, PL_METERS, 6},
      {"2-5 m, safety 3", 0, 20, 50, 3, PL_METERS, 14},
      {"5-10 m, safety 3", 0, 50, 100, 3, PL_METERS, -1},
      {"lower unknown", 0, 0x7FFFFFFE, 50, 3, PL_METERS, 6},
      {"upper unknown", 0, 20, 0x7FFFFFFF, 3, PL_METERS, 6},
      {"1-2 m, safety 3", 0, 10, 20, 3, PL_METERS, 6},
      // Feet layer, safety 3 m = 9 ft (3 x 3359 / 1024 = 9.8): 8-10 ft straddles, 10-20 ft is deeper.
      {"8-10 ft, safety 3 m", 1, 80, 100, 3, PL_METERS, 14},
      {"10-20 ft, safety 3 m", 1, 100, 200, 3, PL_METERS, -1},
      {"6-8 ft, safety 3 m", 1, 60, 80, 3, PL_METERS, 6},
      {"6-20 ft, safety 2 m", 1, 60, 200, 2, PL_METERS, -1},
  };
  for (const auto& c : cases) {
    TEST_PlLayer layer{38, c.unit, c.lower, c.upper};
    layer.features.push_back(TEST_PlFeature{32, 41, 0x0F, {}, {TEST_PL_Square(1, 1, 4, 4)}});
    const AREA_LAYER_DATA d = Area(layer, PL_DISPMODE_DAY, c.safety, c.display);
    // A dropped pass must leave no trace: the count goes to 0 and the style falls back to nothing,
    // so the caller has nothing left to draw.
    if (c.colour < 0) {
      EXPECT_EQ(d.NumOfAreas, 0) << c.name;
      EXPECT_EQ(d.DrawStyle, PL_AREA_NOTHING) << c.name;
    } else {
      ASSERT_EQ(d.NumOfAreas, 1) << c.name;
      EXPECT_EQ(d.AreaData[0], (AREA_DATA{static_cast<WL_COLOR>(c.colour), 1, 99})) << c.name;
      EXPECT_EQ(d.DrawStyle, PL_AREA_FILL) << c.name;
    }
  }
}

TEST_F(Portrayal, ClassRulesGiveTheirFillPasses) {
  // Passes are compared in order. For the restricted area the order follows the attribute list:
  // RESTRN 1 then 7 gives {13, 5, 3} before {9, 5, 5}, and 7 then 1 gives the reverse. Swamp and
  // marsh shows that a deciding value needn't come first in its list, and the vineyard that some
  // rules need two attributes together. The gravel case relies on creek beds being switched on,
  // without setting it here.
  const struct {
    const char* name;
    UCHAR code;
    U8 cls;
    std::map<int, std::vector<U8>> attributes;
    SINT style;
    std::vector<AREA_DATA> passes;
    UCHAR lines;
  } cases[] = {
      {"restricted area, RESTRN 1 and 7", 118, 120, {{RESTRN, TEST_PL_List({1, 7})}}, PL_AREA_FILL_AND_OUTLINE,
       {{13, 5, 3}, {9, 5, 5}}, 1},
      {"restricted area, RESTRN 7 and 1", 118, 120, {{RESTRN, TEST_PL_List({7, 1})}}, PL_AREA_FILL_AND_OUTLINE,
       {{9, 5, 5}, {13, 5, 3}}, 1},
      {"marsh", 62, 77, {{CATLND, TEST_PL_List({2})}}, PL_AREA_FILL,
       {{0x800007FF, 1, 99}, {0x80008430, 5, 13}, {0x8000001F, 5, 14}}, 0},
      {"swamp and marsh", 62, 77, {{CATLND, TEST_PL_List({12, 2})}}, PL_AREA_FILL,
       {{0x800007FF, 1, 99}, {0x80008430, 5, 13}, {0x8000001F, 5, 14}}, 0},
      {"vineyard", 62, 77, {{CATLND, TEST_PL_List({9})}, {CATVEG, TEST_PL_List({74})}}, PL_AREA_FILL,
       {{0x8000D7EE, 1, 99}, {0x80000C66, 5, 21}, {0x8000EFE6, 5, 22}, {0x80008400, 5, 23}}, 0},
      {"mangroves", 166, 155, {{CATVEG, TEST_PL_List({21, 7})}}, PL_AREA_FILL, {{15, 1, 99}, {0x80006DC8, 4, 0}}, 0},
      {"glacier", 162, 67, {{CATICE, TEST_PL_Enum(5)}}, PL_AREA_FILL, {{15, 1, 99}, {0x8000155F, 4, 1}}, 0},
      {"intermittent river", 174, 122, {{STATUS, TEST_PL_List({5})}}, PL_AREA_FILL,
       {{0x8000001F, 1, 99}, {15, 5, 12}}, 0},
      {"permanent river", 174, 122, {{STATUS, TEST_PL_List({1})}}, PL_AREA_FILL, {{12, 1, 99}}, 0},
      {"gravel seabed with creek beds on", 86, 126, {{NATSUR, TEST_PL_List({6})}}, PL_AREA_FILL,
       {{11, 1, 9}, {9, 1, 10}, {15, 1, 11}}, 0},
      {"unsurveyed", 158, 0, {}, PL_AREA_OUTLINE, {}, 1},
  };
  for (const auto& c : cases) {
    TEST_PlLayer layer{c.code};
    layer.features.push_back(TEST_PlFeature{32, c.cls, 0x0F, c.attributes, {TEST_PL_Square(1, 1, 4, 4)}});
    const AREA_LAYER_DATA d = Area(layer);
    EXPECT_EQ(d.DrawStyle, c.style) << c.name;
    EXPECT_EQ(Passes(d), c.passes) << c.name;
    EXPECT_EQ(d.NumOfLines, c.lines) << c.name;
  }
}

TEST_F(Portrayal, GravelWithCreekBedsOffHasNoFill) {
  // The switch is set by a call of its own, so it is engine state and not part of the request.
  // With it on, the same feature has three passes in the table above.
  pl_CreekBedsOn(FALSE);
  TEST_PlLayer layer{86};
  layer.features.push_back(TEST_PlFeature{32, 126, 0x0F, {{NATSUR, TEST_PL_List({6})}}, {TEST_PL_Square(1, 1, 4, 4)}});
  const AREA_LAYER_DATA d = Area(layer);
  EXPECT_EQ(d.NumOfAreas, 0);
  EXPECT_EQ(d.NumOfLines, 0);
  EXPECT_EQ(d.DrawStyle, PL_AREA_NOTHING);
}

TEST_F(Portrayal, UnsurveyedOutlineIsBlackByDayAndWhiteAtNight) {
  TEST_PlLayer layer{158};
  layer.features.push_back(TEST_PlFeature{32, 0, 0x0F, {}, {TEST_PL_Square(1, 1, 4, 4)}});
  for (auto [mode, colour] : {std::pair{PL_DISPMODE_DAY, 0u}, std::pair{PL_DISPMODE_NIGHT, 15u}}) {
    const AREA_LAYER_DATA d = Area(layer, mode);
    // Asserted, not just expected, because without a line the first border entry would hold filler
    // and the next two checks would say nothing useful.
    ASSERT_EQ(d.NumOfLines, 1);
    EXPECT_EQ(d.BorderData[0].LineColor, colour);
    EXPECT_EQ(d.BorderData[0].LineType, 4);
    EXPECT_EQ(d.NumOfAreas, 0);
  }
}

// Twelve qualifying restrictions and an anchorage category: ten passes, the first ten in rule
// order (the table's own pass, then nine restrictions), nothing beyond the descriptor.
TEST_F(Portrayal, MoreThanTenPassesAreCut) {
  TEST_PlLayer layer{14};
  layer.features.push_back(TEST_PlFeature{32, 1, 0x0F,
                                          {{RESTRN, TEST_PL_List({1, 3, 7, 11, 1, 3, 7, 11, 1, 3, 7, 11})},
                                           {CATACH, TEST_PL_List({1})}},
                                          {TEST_PL_Square(1, 1, 4, 4)}});
  First(layer);
  // The request is built here and not through Area, because the descriptor has to lie in front of
  // guard bytes.
  AREA_LAYER_INFO rq{};
  rq.ucLayerCode = 14;
  rq.DepthUnit = PL_METERS;
  rq.DispMode = PL_DISPMODE_DAY;
  // The guard follows the descriptor directly, so an eleventh pass or another write past the end
  // changes its bytes.
  struct Guarded {
    AREA_LAYER_DATA d;
    U8 after[64];
  } g;
  std::memset(&g, 0xAB, sizeof g);
  ASSERT_EQ(pl_ProcessAreaData(map.get(), &fc, &rq, &g.d), ENG_SUCCESS);
  // Restriction 1 gives {13, 5, 3}, 3 gives {13, 5, 6}, 7 gives {9, 5, 5} and 11 gives {13, 5, 4}.
  // After the table's pass the list runs 1, 3, 7, 11 twice and then 1 once more, which makes ten.
  // The restrictions 3, 7, 11 and the anchorage category are what is cut off.
  const std::vector<AREA_DATA> expected = {{13, 5, 0}, {13, 5, 3}, {13, 5, 6}, {9, 5, 5}, {13, 5, 4},
                                           {13, 5, 3}, {13, 5, 6}, {9, 5, 5}, {13, 5, 4}, {13, 5, 3}};
  EXPECT_EQ(Passes(g.d), expected);
  for (U8 b : g.after) ASSERT_EQ(b, 0xAB);
}

// A square filled in land colour: exactly its pixels, and they leave the inverse mask.
TEST_F(Portrayal, SquareAreaFillsItsPixelsAndTheInverseMask) {
  TEST_PlLayer layer{62};
  layer.features.push_back(TEST_PlFeature{32, 74, 0x0F, {}, {TEST_PL_Square(2, 2, 6, 5)}});
  header = TEST_PL_WriteMap({layer});
  map = TEST_PL_Map(header, 10, 8);
  EngineCanvas canvas(10, 8);
  // One 32-bit word a row is enough for ten columns.
  std::vector<U32> inverse(static_cast<size_t>(8));
  Window(canvas);
  // Set after Window, since gr_PolyFillInit sets up the same descriptor there. The clear that
  // follows has to come before drawing: it marks each pixel as uncovered, and the fills then take
  // bits away.
  pf->inversefillmask = inverse.data();
  gr_PolyFillClearInverseMask(pf.get());
  PL_DRAW_FLAGS flags{0, FALSE, FALSE};
  ASSERT_EQ(pltr_DrawLayer(&info, map.get(), nullptr, &settings, 1, &flags), ENG_SUCCESS);
  // y up: the edges from y 2 to y 5 span mask rows 8 - 1 - 5 = 2 up to, not including, row 5;
  // the columns 2 to 6, not including 6.
  EXPECT_TRUE(TEST_EngineArt(canvas, {"..........",
                                      "..........",
                                      "..3333....",
                                      "..3333....",
                                      "..3333....",
                                      "..........",
                                      "..........",
                                      ".........."},
                             Legend()));
  // The inverse mask keeps what no polygon covered: every pixel but the twelve.
  for (SINT r = 0; r < 8; ++r) {
    // Column 0 is the lowest bit. 0x3FF stands for the ten columns and 0x3C for columns 2 to 5, so
    // the rows crossed by the square keep 0x3C3. The bits above the tenth are masked out because
    // they belong to no pixel.
    const U32 expected = (r >= 2 && r <= 4) ? (0x3FFu & ~0x3Cu) : 0x3FFu;
    EXPECT_EQ(inverse[r] & 0x3FFu, expected) << r;
  }
}

// Hidden chains take part in the fill but are not outlined. Lake: fill 15 and outline 0.
TEST_F(Portrayal, HiddenChainsAreFilledButNotOutlined) {
  TEST_PlLayer layer{58};
  TEST_PlFeature f{32, 0};
  // The ring in two chains: the bottom and right edges hidden, the top and left drawn.
  f.rings = {{{1, 1}, {7, 1}, {7, 5}}, {{7, 5}, {1, 5}, {1, 1}}};
  // One flag for each chain in rings, in the same order. Column 7 shows a single outline pixel,
  // the corner where the drawn chain starts; the hidden right edge adds none below it.
  f.hidden = {true, false};
  layer.features.push_back(f);
  header = TEST_PL_WriteMap({layer});
  map = TEST_PL_Map(header, 9, 7);
  EngineCanvas canvas(9, 7);
  ASSERT_EQ(Draw(map.get(), canvas), CH2_NO_MORE_LAYERS);
  // The drawn chain runs from (7, 5) to (1, 5) and down to (1, 1), each line without its end
  // pixel; the fill covers columns 1-6 of mask rows 1-4 (y 5 down to 2), its top row under the
  // outline.
  EXPECT_TRUE(TEST_EngineArt(canvas, {".........",
                                      ".0000000.",
                                      ".0fffff..",
                                      ".0fffff..",
                                      ".0fffff..",
                                      ".........",
                                      "........."},
                             Legend()));
}

TEST_F(Portrayal, DredgedAreas) {
  // Safety 0: the table colour 15 is dropped, the outline alone is left: not drawn at all.
  TEST_PlLayer layer{38, 0, 20, 50};
  // A dredged area from 2 to 5 m, in tenths. The two halves of the test differ in the safety depth
  // alone.
  layer.features.push_back(TEST_PlFeature{32, 46, 0x0F, {}, {TEST_PL_Square(1, 1, 4, 4)}});
  header = TEST_PL_WriteMap({layer});
  map = TEST_PL_Map(header, 6, 6);
  EngineCanvas canvas(6, 6);
  ASSERT_EQ(Draw(map.get(), canvas), CH2_NO_MORE_LAYERS);
  EXPECT_EQ(canvas.countNot(0), 0);
  // The area is reported as found although not a pixel of it was drawn, so the flag can't be taken
  // as a sign of ink.
  EXPECT_TRUE(drgFound);
  // Safety 3 on a 2-5 m area: filled in 14 without its outline.
  settings.ucSafetyContour = 3;
  EngineCanvas filled(6, 6);
  map = TEST_PL_Map(header, 6, 6);
  ASSERT_EQ(Draw(map.get(), filled), CH2_NO_MORE_LAYERS);
  EXPECT_TRUE(TEST_EngineArt(filled, {"......", ".eee..", ".eee..", ".eee..", "......", "......"}, Legend()));
  EXPECT_TRUE(drgFound);
}

// A reference list that runs past its record ends the layer with the reader's error at once.
TEST_F(Portrayal, DamagedReferencesEndTheLayer) {
  // Once for an area layer and once for a line layer, since each kind reads its references along
  // its own path.
  for (UCHAR code : {UCHAR(62), UCHAR(61)}) {
    TEST_PlLayer layer{code};
    TEST_PlFeature f{static_cast<U8>(code == 62 ? 32 : 24), static_cast<U8>(code == 62 ? 74 : 29)};
    f.rings = {TEST_PL_Square(1, 1, 4, 4)};
    f.damagedReferences = true;
    layer.features.push_back(f);
    header = TEST_PL_WriteMap({layer});
    map = TEST_PL_Map(header, 6, 6);
    EngineCanvas canvas(6, 6);
    Window(canvas);
    PL_DRAW_FLAGS flags{0, FALSE, FALSE};
    // Calls the layer function directly and not through Draw, because the very first call has to
    // give the error; Draw would return the last result and hide a success before it.
    EXPECT_EQ(pltr_DrawLayer(&info, map.get(), nullptr, &settings, 1, &flags), CH2_ERR_DAMAGED) << int(code);
  }
}

TEST_F(Portrayal, RoadStylesByCategoryAndZoom) {
  // Category 7 changes with the zoom: a one-pixel line at level 9 and the wide brush at level 10.
  // The thin line covers columns 1 to 4, since the end pixel at 5 is not drawn; the wide one adds
  // a pixel on each side and reaches from 0 to 5.
  const struct {
    U8 catroa;
    SINT zoom;
    std::vector<std::string> art;
  } cases[] = {
      // A brush of n pixels stamps squares of 2n - 1 about each point of the line: the 2-pixel
      // line from x 1 to 5 at y 2 covers columns 0-5 of rows y 1-3 (canvas rows 2-4).
      {1, 10, {"......", "......", "444444", "444444", "444444", "......"}},
      {7, 9, {"......", "......", "......", ".0000.", "......", "......"}},
      {7, 10, {"......", "......", "000000", "000000", "000000", "......"}},
  };
  for (const auto& c : cases) {
    TEST_PlLayer layer{121};
    layer.features.push_back(TEST_PlFeature{24, 208, 0x0F, {{CATROA, TEST_PL_Enum(c.catroa)}}, {{{1, 2}, {5, 2}}}});
    header = TEST_PL_WriteMap({layer});
    map = TEST_PL_Map(header, 6, 6, c.zoom);
    EngineCanvas canvas(6, 6);
    ASSERT_EQ(Draw(map.get(), canvas), CH2_NO_MORE_LAYERS);
    EXPECT_TRUE(TEST_EngineArt(canvas, c.art, Legend())) << int(c.catroa) << " at " << c.zoom;
  }
}

// A line of two parts is drawn whole: the read answers success at the part boundary, and the
// loop goes on to the feature's end.
TEST_F(Portrayal, EveryPartOfALineIsDrawn) {
  TEST_PlLayer layer{61};
  // Two separate parts, at y 1 and y 4, which appear in canvas rows 4 and 1. If drawing stopped at
  // the part boundary, the upper row of the picture would be missing.
  layer.features.push_back(TEST_PlFeature{24, 29, 0x0F, {}, {{{1, 1}, {5, 1}}, {{1, 4}, {5, 4}}}});
  header = TEST_PL_WriteMap({layer});
  map = TEST_PL_Map(header, 6, 6);
  EngineCanvas canvas(6, 6);
  ASSERT_EQ(Draw(map.get(), canvas), CH2_NO_MORE_LAYERS);
  EXPECT_TRUE(TEST_EngineArt(canvas, {"......", ".0000.", "......", "......", ".0000.", "......"}, Legend()));
}

TEST_F(Portrayal, LineDecisions) {
  // An expected line is colour, type, pixel size and mode; an empty list means that the feature is
  // not drawn. VALDCO is in tenths, so 50 is the 5 m contour: the setting 5 keeps it, 4 drops it
  // and 255 lets every contour through. At night the contour and the coast both turn to colour 15.
  const struct {
    const char* name;
    UCHAR code;
    U8 cls;
    std::map<int, std::vector<U8>> attributes;
    UCHAR depthContour;
    PL_DISPLAYMODE mode;
    std::vector<LINE_DATA> lines;
  } cases[] = {
      {"river without STATUS", 173, 122, {}, 255, PL_DISPMODE_DAY, {}},
      {"intermittent river", 173, 122, {{STATUS, TEST_PL_List({5})}}, 255, PL_DISPMODE_DAY, {{12, 4, 1, 0}}},
      {"contour without VALDCO", 37, 42, {}, 255, PL_DISPMODE_DAY, {}},
      {"contour 5 m, every contour", 37, 42, {{VALDCO, TEST_PL_Long(50)}}, 255, PL_DISPMODE_DAY, {{8, 0, 1, 0}}},
      {"contour 5 m, setting 5", 37, 42, {{VALDCO, TEST_PL_Long(50)}}, 5, PL_DISPMODE_DAY, {{8, 0, 1, 0}}},
      {"contour 5 m, setting 4", 37, 42, {{VALDCO, TEST_PL_Long(50)}}, 4, PL_DISPMODE_DAY, {}},
      {"contour at night", 37, 42, {{VALDCO, TEST_PL_Long(50)}}, 255, PL_DISPMODE_NIGHT, {{15, 0, 1, 0}}},
      {"depth layer line at night", 37, 1, {}, 255, PL_DISPMODE_NIGHT, {{15, 0, 1, 0}}},
      {"coast at night", 61, 29, {}, 255, PL_DISPMODE_NIGHT, {{15, 0, 1, 0}}},
      {"coast by day", 61, 29, {}, 255, PL_DISPMODE_DAY, {{0, 0, 1, 0}}},
      {"seabed line at night", 85, 126, {}, 255, PL_DISPMODE_NIGHT, {{15, 2, 1, 0}}},
      {"cable", 25, 26, {}, 255, PL_DISPMODE_DAY, {{9, 255, 1, 0}}},
      {"navigation line", 149, 95, {}, 255, PL_DISPMODE_DAY, {{0, 3, 1, 0}}},
      {"pontoon in land colour", 105, 105, {}, 255, PL_DISPMODE_DAY, {{3, 0, 1, 0}}},
  };
  for (const auto& c : cases) {
    TEST_PlLayer layer{c.code, 0};
    layer.features.push_back(TEST_PlFeature{24, c.cls, 0x0F, c.attributes, {{{1, 1}, {4, 1}}}});
    First(layer);
    LINE_LAYER_INFO rq{c.code, AP_VIEW_NONE, c.depthContour, PL_METERS, c.mode};
    LINE_LAYER_DATA d;
    // Filled so that a decision which sets the count but not every field of a line is caught
    // below.
    std::memset(&d, 0xAB, sizeof d);
    ASSERT_EQ(pl_ProcessLineData(map.get(), &fc, &rq, &d), ENG_SUCCESS) << c.name;
    // Asserted before the loop, which would otherwise compare entries that the decision never
    // wrote.
    ASSERT_EQ(d.NumOfLines, c.lines.size()) << c.name;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(d.LineData[i].LineColor, c.lines[i].LineColor) << c.name;
      EXPECT_EQ(d.LineData[i].LineType, c.lines[i].LineType) << c.name;
      EXPECT_EQ(d.LineData[i].PixelSize, c.lines[i].PixelSize) << c.name;
      EXPECT_EQ(d.LineData[i].Mode, c.lines[i].Mode) << c.name;
    }
  }
}

TEST(PlDepth, ConvertDepthValue) {
  // The value goes from the display unit to the unit of the layer. 10 m in a layer of unit 3 gives
  // 32, as 32.8 is cut and not rounded, and -10 gives -32, so the cut is towards zero. For the
  // same reason 10 fathoms give 59 ft and not 60. The last two cases have a unit unknown on one
  // side or the other.
  const struct {
    SLONG in;
    UCHAR layerUnit;
    PL_DEPTHUNIT display;
    ERRORCODE result;
    SLONG out;
  } cases[] = {
      {10, 3, PL_METERS, ENG_SUCCESS, 32},     {-10, 3, PL_METERS, ENG_SUCCESS, -32},
      {10, 2, PL_METERS, ENG_SUCCESS, 10},     {10, 4, PL_METERS, ENG_SUCCESS, 5},
      {100, 2, PL_FEET, ENG_SUCCESS, 30},      {100, 4, PL_FEET, ENG_SUCCESS, 16},
      {10, 2, PL_FATHOMS, ENG_SUCCESS, 18},    {10, 3, PL_FATHOMS, ENG_SUCCESS, 59},
      {10, 5, PL_METERS, PL_ERR_DEPTH_UNIT, 10}, {10, 2, static_cast<PL_DEPTHUNIT>(4), PL_ERR_DEPTH_UNIT, 10},
  };
  for (const auto& c : cases) {
    // The conversion works in place, so it gets a copy. On an error the value must come back as it
    // was, which is why the failing cases expect 10.
    SLONG v = c.in;
    EXPECT_EQ(pl_ConvertDepthValue(&v, c.layerUnit, c.display), c.result) << c.in << " " << int(c.layerUnit);
    EXPECT_EQ(v, c.out) << c.in << " " << int(c.layerUnit) << " " << c.display;
  }
}

// A line layer whose table says "not drawn" (code 1) reads no feature.
TEST_F(Portrayal, UndrawnLineLayerReadsNothing) {
  TEST_PlLayer layer{1};
  layer.features.push_back(TEST_PlFeature{24, 29, 0x0F, {}, {{{1, 1}, {4, 1}}}});
  header = TEST_PL_WriteMap({layer});
  map = TEST_PL_Map(header, 6, 6);
  EngineCanvas canvas(6, 6);
  Window(canvas);
  LAYERCONTEXT2 l{};
  ASSERT_EQ(ch2_GetLayer(map.get(), &l, 1), ENG_SUCCESS);
  // Taken after the layer has been read, as that read counts too. From here on even a single read
  // for a feature would change the counter.
  const U64 before = TEST_CHART_u64Reads();
  EXPECT_EQ(pltr_DrawLineLayer(&info, &settings, map.get(), &l), ENG_SUCCESS);
  EXPECT_EQ(TEST_CHART_u64Reads(), before);
}

TEST_F(Portrayal, PointSymbolChoices) {
  // The obstruction changes slot between the ranges 0.5 and 0.6. Old eyes move it one size up: at
  // 0.6 it gets slot 58, which normal eyes get at 0.5. Night keeps the slot and changes the
  // number, from 0 to 9 in slot 58 and from 0 to 8 in slot 56. A symbol of 255 means that none was
  // chosen.
  const struct {
    const char* name;
    UCHAR code;
    U8 cls;
    FLOAT range;
    PL_TOGGLE oldEyes;
    PL_DISPLAYMODE mode;
    PL_PRESENTATION presentation;
    UCHAR slot, symbol;
  } cases[] = {
      {"obstruction 0.5 old eyes", 92, 96, 0.5, PL_TOGGLE_ON, PL_DISPMODE_DAY, PL_TOGGLE_US, 61, 0},
      {"obstruction 0.6 old eyes", 92, 96, 0.6, PL_TOGGLE_ON, PL_DISPMODE_DAY, PL_TOGGLE_US, 58, 0},
      {"obstruction 0.5", 92, 96, 0.5, PL_TOGGLE_OFF, PL_DISPMODE_DAY, PL_TOGGLE_US, 58, 0},
      {"obstruction 0.6", 92, 96, 0.6, PL_TOGGLE_OFF, PL_DISPMODE_DAY, PL_TOGGLE_US, 56, 0},
      {"obstruction 0.5 night", 92, 96, 0.5, PL_TOGGLE_OFF, PL_DISPMODE_NIGHT, PL_TOGGLE_US, 58, 9},
      {"obstruction 0.6 night", 92, 96, 0.6, PL_TOGGLE_OFF, PL_DISPMODE_NIGHT, PL_TOGGLE_US, 56, 8},
      {"cultural, presentation 3", 32, 108, 1, PL_TOGGLE_OFF, PL_DISPMODE_DAY, static_cast<PL_PRESENTATION>(3), 55, 255},
      {"cultural pylon INT", 32, 108, 1, PL_TOGGLE_OFF, PL_DISPMODE_DAY, PL_TOGGLE_INT, 55, 17},
      {"cultural pylon US", 32, 108, 1, PL_TOGGLE_OFF, PL_DISPMODE_DAY, PL_TOGGLE_US, 55, 9},
      {"pilot boarding US", 128, 100, 1, PL_TOGGLE_OFF, PL_DISPMODE_DAY, PL_TOGGLE_US, 55, 33},
      {"coast guard US", 128, 27, 1, PL_TOGGLE_OFF, PL_DISPMODE_DAY, PL_TOGGLE_US, 55, 38},
      {"coast guard INT", 128, 27, 1, PL_TOGGLE_OFF, PL_DISPMODE_DAY, PL_TOGGLE_INT, 55, 3},
      {"marine farm INT, old eyes", 48, 92, 1, PL_TOGGLE_ON, PL_DISPMODE_DAY, PL_TOGGLE_INT, 50, 23},
      {"default of a layer", 144, 0, 1, PL_TOGGLE_OFF, PL_DISPMODE_DAY, PL_TOGGLE_US, 55, 49},
      {"layer without default", 4, 0, 1, PL_TOGGLE_OFF, PL_DISPMODE_DAY, PL_TOGGLE_US, 55, 255},
  };
  for (const auto& c : cases) {
    TEST_PlLayer layer{c.code};
    layer.features.push_back(TEST_PlFeature{40, c.cls, 0x0F, {}, {}, {}, 250, 250});
    First(layer);
    // Has to follow First, which builds a new map and so loses an earlier range.
    map->sMapView.fRange = c.range;
    EngineCanvas canvas(4, 4);
    Window(canvas);
    settings.OldEyesOn = c.oldEyes;
    settings.DispMode = c.mode;
    settings.PresentationType = c.presentation;
    POINT_SYMBOL_DATA out;
    NAVAID_GROUPDATA navaids;
    LIGHT_GROUPDATA lights;
    ASSERT_EQ(plr_ProcessPointLayer(&info, &settings, map.get(), nullptr, &fc, c.code, FALSE, &out, &navaids, &lights, 0),
              ENG_SUCCESS)
        << c.name;
    EXPECT_EQ(out.sBitmap.type, c.slot) << c.name;
    EXPECT_EQ(out.sBitmap.ndx, c.symbol) << c.name;
    // Without a symbol there is no entry in the pivot table, and 255 must not be used as an index.
    if (c.symbol != PL_NO_SYMBOL) {
      const PL_SYMBOL_TABLE* t = PL_psSymbolTableOfSlot(c.slot);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(out.sPivotPos.px, t->psPivots[c.symbol].px) << c.name;
      EXPECT_EQ(out.sPivotPos.py, t->psPivots[c.symbol].py) << c.name;
    }
  }
}

// The query without a transform: obstructions in slot 58 with their fixed pivot, the weed label,
// control points by category, and no symbol for the other layers.
TEST_F(Portrayal, PointDataWithoutTransform) {
  // Unlike the choices above, this query leaves out old eyes and gives no symbol for an
  // obstruction at range 0.6. The weed case shows that a label can come without a symbol: slot 55,
  // number 255 and the text Wd.
  const struct {
    const char* name;
    UCHAR code;
    U8 cls;
    std::map<int, std::vector<U8>> attributes;
    FLOAT range;
    PL_PRESENTATION presentation;
    PL_DISPLAYMODE mode;
    UCHAR slot, symbol;
    PIXELPOS pivot;
    const char* label;
  } cases[] = {
      {"obstruction near", 92, 96, {}, 0.5, PL_TOGGLE_US, PL_DISPMODE_DAY, 58, 0, {8, 12}, ""},
      {"obstruction near at night", 92, 96, {}, 0.5, PL_TOGGLE_US, PL_DISPMODE_NIGHT, 58, 9, {8, 12}, ""},
      {"obstruction far", 92, 96, {}, 0.6, PL_TOGGLE_US, PL_DISPMODE_DAY, 55, 255, {0, 0}, ""},
      {"weed without NATSUR", 84, 158, {}, 1, PL_TOGGLE_US, PL_DISPMODE_DAY, 55, 255, {0, 0}, "Wd"},
      {"control point, category 2, INT", 28, 35, {{19, TEST_PL_Enum(2)}}, 1, PL_TOGGLE_INT, PL_DISPMODE_DAY, 55, 31,
       Pivot_Table_Point_PLTK[31], ""},
      {"control point US", 28, 35, {{19, TEST_PL_Enum(2)}}, 1, PL_TOGGLE_US, PL_DISPMODE_DAY, 55, 8,
       Pivot_Table_Point_PLTK[8], ""},
      {"control point without category", 28, 35, {}, 1, PL_TOGGLE_US, PL_DISPMODE_DAY, 55, 255, {0, 0}, ""},
      {"fish area", 48, 59, {}, 1, PL_TOGGLE_US, PL_DISPMODE_DAY, 55, 255, {0, 0}, ""},
  };
  for (const auto& c : cases) {
    TEST_PlLayer layer{c.code};
    layer.features.push_back(TEST_PlFeature{40, c.cls, 0x0F, c.attributes, {}, {}, 250, 250});
    First(layer);
    map->sMapView.fRange = c.range;
    settings.PresentationType = c.presentation;
    settings.DispMode = c.mode;
    POINT_SYMBOL_DATA out;
    // Makes the expected empty label and the 0, 0 pivot real checks: both have to be written by
    // the call, also when there is no symbol.
    std::memset(&out, 0xAB, sizeof out);
    ASSERT_EQ(plr_GetPointData(&settings, map.get(), nullptr, &fc, c.code, FALSE, &out, nullptr, nullptr, 0), ENG_SUCCESS)
        << c.name;
    EXPECT_EQ(out.sBitmap.type, c.slot) << c.name;
    EXPECT_EQ(out.sBitmap.ndx, c.symbol) << c.name;
    EXPECT_EQ(out.sPivotPos.px, c.pivot.px) << c.name;
    EXPECT_EQ(out.sPivotPos.py, c.pivot.py) << c.name;
    EXPECT_STREQ(reinterpret_cast<const char*>(out.ucText), c.label) << c.name;
  }
}

// A symbol lands with its pivot on the point: the bitmap of the default symbol of layer 144
// placed at chart pixel (20, 20), compared pixel by pixel with the table's own nibbles.
TEST_F(Portrayal, SymbolPivotLandsOnThePoint) {
  TEST_PlLayer layer{144};
  layer.features.push_back(TEST_PlFeature{40, 0, 0x0F, {}, {}, {}, 2050, 2050});   // grid 20.5 → pixel 20
  header = TEST_PL_WriteMap({layer});
  map = TEST_PL_Map(header, 60, 60);
  EngineCanvas canvas(60, 60);
  ASSERT_EQ(Draw(map.get(), canvas), CH2_NO_MORE_LAYERS);
  const PL_SYMBOL_TABLE* t = PL_psSymbolTableOfSlot(55);
  ASSERT_NE(t, nullptr);
  const PIXELPOS pivot = t->psPivots[49];
  // ulBytes is the size of one symbol, so it divides by the height into the bytes of a row and
  // multiplies by 49 to reach the symbol's data.
  const UINT32 rowBytes = t->ulBytes / static_cast<UINT32>(t->iHeight);
  const UCHAR* s = t->pucData + 49 * t->ulBytes;
  // The feature's pixel: chart view y up, so canvas row 59 - y.
  LAYERCONTEXT2 l{};
  ASSERT_EQ(ch2_GetLayer(map.get(), &l, 1), ENG_SUCCESS);
  FEATURECONTEXT2 f{};
  ASSERT_EQ(ch2_GetFeature(map.get(), &l, &f, 1), ENG_SUCCESS);
  const SINT px = f.sFeatureRecordInfo.lxViewCoordinates, py = f.sFeatureRecordInfo.lyViewCoordinates;
  int ink = 0;
  for (SINT y = 0; y < t->iHeight; ++y) {
    for (SINT x = 0; x < t->iWidth; ++x) {
      // The table stores the bottom row first, while y counts down from the top of the symbol.
      // Each byte holds two pixels, the left one in the high half.
      const UCHAR b = s[(t->iHeight - 1 - y) * rowBytes + x / 2];
      const UCHAR v = (x & 1) ? (b & 15) : (b >> 4);
      // The pivot is measured from the symbol's top left corner, so taking it off the point's
      // position gives the corner on the canvas, and x and y go on from there.
      const SINT cx = px - pivot.px + x, row = (59 - py) - pivot.py + y;
      if (cx < 0 || cx >= 60 || row < 0 || row >= 60) continue;
      // 7 is the transparent colour. Such a pixel must leave the canvas untouched, so the
      // comparison also finds a symbol drawn with a solid background.
      const U16 expected = v == 7 ? 0 : static_cast<U16>(0x1000 + v);
      ASSERT_EQ(canvas.pixel(cx, row), expected) << x << "," << y;
      // Counts the visible pixels, so that the test can't pass on a symbol that is wholly
      // transparent or falls outside the canvas.
      ink += v != 7;
    }
  }
  EXPECT_GT(ink, 0);
}

TEST_F(Portrayal, TransformsMoveDoubleAndRotateAboutTheCentre) {
  // rel is the centre on the chart and pix the pixel it is shown at. A point is taken relative to
  // rel, turned or doubled, and then placed around pix: 103, 54 is 3, 4 from the centre and lands
  // on 13, 24.
  POINT rel{100, 50}, pix{10, 20};
  PLTK_WINDOWINFO w;
  pltr_InitWL(&w, nullptr, &rot, &rel, &pix);
  // A turn of 0.9 degrees leaves these whole-pixel positions as they are, so the points below are
  // just moved. The second point is the centre itself and must land exactly on pix.
  gr_SetRotationAngle(&rot, 0.9);
  FLOAT angle = rot.AngleRad;
  POINT pts[2] = {{103, 54}, {100, 50}};
  ASSERT_EQ(plr_RotateVectorialData(&w, &angle, pts, 2, TRUE, FALSE), ENG_SUCCESS);
  EXPECT_EQ(pts[0].x, 13);
  EXPECT_EQ(pts[0].y, 24);
  EXPECT_EQ(pts[1].x, 10);
  EXPECT_EQ(pts[1].y, 20);
  // Doubling applies to the distance from the centre and not to the pixel: 3, 4 becomes 6, 8 and
  // lands on 16, 28.
  POINT doubled[1] = {{103, 54}};
  ASSERT_EQ(plr_RotateVectorialData(&w, &angle, doubled, 1, TRUE, TRUE), ENG_SUCCESS);
  EXPECT_EQ(doubled[0].x, 16);
  EXPECT_EQ(doubled[0].y, 28);
  // A quarter turn: (3, 4) about the centre becomes (-4, 3).
  gr_SetRotationAngle(&rot, 90.0);
  // angle is a copy of the value in rot, so it has to be fetched again after the new angle is set.
  angle = rot.AngleRad;
  POINT turned[1] = {{103, 54}};
  ASSERT_EQ(plr_RotateVectorialData(&w, &angle, turned, 1, TRUE, FALSE), ENG_SUCCESS);
  EXPECT_EQ(turned[0].x, 6);
  EXPECT_EQ(turned[0].y, 23);
  POINT one{103, 54}, out{};
  // With both flags off the point is moved but not turned, although rot still holds the quarter
  // turn: 13, 24 and not 6, 23.
  ASSERT_EQ(plr_RotatePointOnChartArea(&w, &one, FALSE, FALSE, &out), ENG_SUCCESS);
  EXPECT_EQ(out.x, 13);
  EXPECT_EQ(out.y, 24);
}

// The seeds of fuzz_chart_portrayal are those the generator writes, and run as the target runs
// them: the bay's settings draw over the background and end with the last layer.
TEST(PlFuzzSeeds, CommittedSeedsRunAndTheBayDraws) {
  // A plain test without the fixture, so the guard, the memory support and the engine are set up
  // here by hand, in the order the fixture uses.
  EngineTablesGuard tables;
  TEST_CHART_vInstall();
  TEST_RENDER_vSetupEngine();
  const std::vector<FuzzSeed> seeds = TEST_ChartPortrayalSeeds();
  ASSERT_GE(seeds.size(), 4u);
  for (const FuzzSeed& seed : seeds) {
    // Opened as binary so that no line ending is translated and the bytes can be compared one to
    // one. A file that can't be opened reads as empty and fails the comparison.
    std::ifstream in(std::string(FUZZ_CORPUS_DIR) + "/fuzz_chart_portrayal/" + seed.name, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function and not a string.
    const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, seed.bytes) << seed.name;
    // Runs the bytes of the generator and not those of the file, so a stale file fails the
    // comparison above without changing what is drawn here.
    const TEST_PortrayalRun run = TEST_RunPortrayalInput(reinterpret_cast<const U8*>(seed.bytes.data()), seed.bytes.size());
    if (seed.name.rfind("bay-", 0) == 0) {
      ASSERT_EQ(run.results.size(), 1u) << seed.name;
      EXPECT_EQ(run.results[0], CH2_NO_MORE_LAYERS) << seed.name;
      EXPECT_GT(run.drawn, 1000u) << seed.name;
    }
    // Every chooser, the soundings and the navaids are drawn; the group of 31 ends the walk.
    if (seed.name.rfind("marks-", 0) == 0) {
      ASSERT_EQ(run.results.size(), 1u) << seed.name;
      EXPECT_EQ(run.results[0], 0x8122u) << seed.name;
      EXPECT_GT(run.drawn, 200u) << seed.name;
    }
  }
  TEST_CHART_vUninstall();
}

// Annotations: the symbol moved by the label's length, the label by the display control.
class Annotation : public Portrayal {
 protected:
  void SetUp() override {
    Portrayal::SetUp();
    TEST_RENDER_vSetupEngine();   // the six fonts
    // Set once more after the engine setup, so that pixels read as 0x1000 + i whatever palette
    // that setup left behind. The colour checks below depend on it.
    gr_SetColorPalette(s_palette, 256);
  }
  // A one-annotation map whose feature has the given display control bytes (none when empty).
  void Feature(const std::vector<U8>& dspcnt) {
    TEST_PlLayer layer{16};
    TEST_PlFeature f{40, 201, 0x33, {}, {}, {}, 2000, 2000};
    // 164 is the code of the display control. Without that attribute the annotation has no label
    // to place, which is not the same as a control of all zero bytes.
    if (!dspcnt.empty()) f.attributes[164] = dspcnt;
    layer.features.push_back(f);
    First(layer);
  }
  // Packs a display control into five bytes: the anchor with 16 added for text off, a word with
  // the font code from bit 9 upwards, low byte first, and two signed offsets. Control(4, true, 0,
  // 0, 0) starts with 20, and an offset of -2 is stored as 0xFE. Font codes above 127 would not
  // fit the word.
  static std::vector<U8> Control(int anchor, bool textOff, int fontCode, S8 dx, S8 dy) {
    const U16 word = static_cast<U16>(fontCode << 9);
    return {static_cast<U8>(anchor | (textOff ? 16 : 0)), U8(word), U8(word >> 8), static_cast<U8>(dx), static_cast<U8>(dy)};
  }
  // Builds the symbol data as the point rules would deliver it. With no symbol the pivot stays 0,
  // 0, since 255 is no index into the pivot table. A given slot must have a symbol table, and the
  // label must fit ucText.
  POINT_SYMBOL_DATA Symbol(UCHAR slot, UCHAR symbol, const char* label) {
    POINT_SYMBOL_DATA sym{};
    sym.sBitmap = {slot, symbol, 1, 1};
    if (symbol != PL_NO_SYMBOL) sym.sPivotPos = PL_psSymbolTableOfSlot(slot)->psPivots[symbol];
    std::strcpy(reinterpret_cast<char*>(sym.ucText), label);
    return sym;
  }
  // Both canvases of a comparison go through this, so they start with the same transparent colour
  // and pen, and a difference in pixels can only come from what is drawn.
  void Prepare(EngineCanvas& c) {
    gr_SetTranspAttr(c.gc(), 1, 7);
    plu_SetMapColour(c.gc(), 0);
  }
};

TEST_F(Annotation, SymbolShiftsThreePixelsPerMissingCharacterAndLabelNeedsADisplayControl) {
  // No display control, so no label appears and the canvas shows the moved symbol alone.
  Feature({});
  map->sChartView.iZoomLevel = 3;
  // The shift counts from three characters. "A" lacks two and moves 6 pixels to the left, or 10
  // with old eyes, where a character is worth 5. "ABCD" has one too many and moves 3 pixels to the
  // right, hence the -3.
  const struct {
    const char* label;
    PL_TOGGLE oldEyes;
    UCHAR slot;
    SINT shift;
  } cases[] = {{"ABC", PL_TOGGLE_OFF, 55, 0}, {"A", PL_TOGGLE_OFF, 55, 6}, {"A", PL_TOGGLE_ON, 50, 10},
               {"ABCD", PL_TOGGLE_OFF, 55, -3}};
  for (const auto& c : cases) {
    settings.OldEyesOn = c.oldEyes;
    EngineCanvas canvas(80, 80), expected(80, 80);
    Window(canvas);
    Prepare(canvas);
    Prepare(expected);
    POINT_SYMBOL_DATA sym = Symbol(c.slot, 10, c.label);
    ASSERT_EQ(PL_ePlaceAnnotation(&info, &settings, map.get(), &fc, 40, 40, &sym), ENG_SUCCESS);
    // The same symbol printed c.shift pixels to the left, and no label.
    PL_ePrintSymbol(expected.gc(), c.slot, 10, sym.sPivotPos, 40 - c.shift, 40);
    EXPECT_EQ(canvas.pixels(), expected.pixels()) << c.label << " " << c.oldEyes;
    // Two empty canvases would be equal as well, so the expected one must hold some ink.
    EXPECT_GT(expected.countNot(0), 0);
  }
}

// The twelve anchors place the pen from the display control's offsets and the font's metrics.
TEST_F(Annotation, TwelveAnchorsPlaceTheLabel) {
  // The expected positions are worked out from the metrics of font 1, which is the font that font
  // code 0 of the control selects.
  const SINT W = gr_GetFontWidth(1), H = gr_GetFontHeight(1), d = gr_GetFontDescender(1);
  ASSERT_GT(W, 0);
  const SINT n = 2;
  const SINT D = 40 + 3, E = 40 - 2;   // offsets 3 and -2
  // The remainder of anchor by 3 picks the column (left, centred, right) and the quotient picks
  // one of four heights. Anchor 7 is column 1 and height 2: for two characters x is 43 - W and y
  // is 38.
  const SINT xs[3] = {D, D - n * W / 2, D - n * W};
  const SINT ys[4] = {E - H, E - d - (H - d) / 2, E, E - d};
  for (int anchor = 0; anchor < 12; ++anchor) {
    Feature(Control(anchor, false, 0, 3, -2));
    // Feature builds a new map for each anchor, so the zoom level has to be set again each time.
    map->sChartView.iZoomLevel = 3;
    EngineCanvas canvas(80, 80), expected(80, 80);
    Window(canvas);
    Prepare(canvas);
    Prepare(expected);
    POINT_SYMBOL_DATA sym = Symbol(55, PL_NO_SYMBOL, "AB");
    ASSERT_EQ(PL_ePlaceAnnotation(&info, &settings, map.get(), &fc, 40, 40, &sym), ENG_SUCCESS);
    gr_SetFontType(expected.gc(), 1);
    gr_SetAbsPenPos(expected.gc(), xs[anchor % 3], ys[anchor / 3]);
    gr_PrintString(expected.gc(), "AB");
    EXPECT_EQ(canvas.pixels(), expected.pixels()) << "anchor " << anchor;
    EXPECT_GT(canvas.countNot(0), 0);
  }
  // The text-off flag prints nothing; a zoom level outside the control's levels means none.
  Feature(Control(4, true, 0, 0, 0));
  map->sChartView.iZoomLevel = 3;
  EngineCanvas off(80, 80);
  Window(off);
  POINT_SYMBOL_DATA sym = Symbol(55, PL_NO_SYMBOL, "AB");
  ASSERT_EQ(PL_ePlaceAnnotation(&info, &settings, map.get(), &fc, 40, 40, &sym), ENG_SUCCESS);
  EXPECT_EQ(off.countNot(0), 0);
  Feature(Control(4, false, 0, 0, 0));
  map->sChartView.iZoomLevel = 2;
  EngineCanvas outside(80, 80);
  Window(outside);
  // The control itself allows the text here, unlike the one before, so the empty canvas is due to
  // zoom level 2 alone.
  ASSERT_EQ(PL_ePlaceAnnotation(&info, &settings, map.get(), &fc, 40, 40, &sym), ENG_SUCCESS);
  EXPECT_EQ(outside.countNot(0), 0);
}

TEST_F(Annotation, LabelColourBySymbolAndDisplayMode) {
  // Without a symbol the label is colour 0 by day and 15 at night. Symbol 40 turns this round, and
  // symbol 6 keeps 0 at night where symbol 10 gives 15, so the choice depends on symbol and mode
  // together.
  const struct {
    UCHAR symbol;
    PL_DISPLAYMODE mode;
    U16 colour;
  } cases[] = {{PL_NO_SYMBOL, PL_DISPMODE_DAY, 0x1020}, {PL_NO_SYMBOL, PL_DISPMODE_NIGHT, 0x102F},
               {10, PL_DISPMODE_NIGHT, 0x102F},          {40, PL_DISPMODE_DAY, 0x102F},
               {40, PL_DISPMODE_NIGHT, 0x1020},          {6, PL_DISPMODE_NIGHT, 0x1020}};  // map colours 0, 15
  for (const auto& c : cases) {
    Feature(Control(6, false, 0, 0, 0));
    map->sChartView.iZoomLevel = 3;
    settings.DispMode = c.mode;
    // Label and symbol share one canvas. The second canvas gets the symbol alone, and where the
    // two differ the pixel must belong to the label.
    EngineCanvas canvas(80, 80), symbolOnly(80, 80);
    Window(canvas);
    Prepare(canvas);
    Prepare(symbolOnly);
    POINT_SYMBOL_DATA sym = Symbol(55, c.symbol, "AB");
    ASSERT_EQ(PL_ePlaceAnnotation(&info, &settings, map.get(), &fc, 40, 40, &sym), ENG_SUCCESS);
    // The label's pixels are those the symbol alone (one missing character: 3 pixels left)
    // does not explain.
    if (c.symbol != PL_NO_SYMBOL) {
      PIXELPOS pivot = sym.sPivotPos;
      // Moving the pivot 3 pixels to the right within the bitmap prints the symbol 3 pixels
      // further left, which is the shift for the one character that "AB" lacks.
      pivot.px += 3;
      PL_ePrintSymbol(symbolOnly.gc(), 55, c.symbol, pivot, 40, 40);
    }
    int ink = 0;
    for (SINT r = 0; r < 80; ++r) {
      for (SINT x = 0; x < 80; ++x) {
        const U16 p = canvas.pixel(x, r);
        // A label pixel that matches the symbol beneath it is skipped too, so ink is a lower
        // limit; the check after the loops needs just one.
        if (p == symbolOnly.pixel(x, r)) continue;
        ++ink;
        EXPECT_EQ(p, c.colour) << int(c.symbol) << " " << c.mode;
      }
    }
    EXPECT_GT(ink, 0) << int(c.symbol);
    // The pen must be back at map colour 0 even when the label was drawn in 15, since what is
    // drawn next would otherwise take over the label's colour.
    EXPECT_EQ(canvas.gc()->colour, 0x1020u);  // map colour 0 again
  }
}

}  // namespace
