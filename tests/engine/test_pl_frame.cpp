// The presentation library's frame: layer dispatch, configuration, group filter, work-list
// helpers, checkpoints and the installation of the symbol and pattern tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ch2/ch2_attribute.h"
#include "engine/gr/gr_lines.h"
#include "engine/pl/pl_area.h"
#include "engine/pl/pl_frame.h"
#include "engine/pl/pl_tables.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/engine_canvas.h"

namespace {

// A palette whose entry i is 0x1000 + i, so that pixels name their palette index.
U16 s_palette[256];

// Fixture for the tests that need a map or a window. A test writes a map, creates a canvas of its
// own, calls Window to bind the two through the members below, then draws with pltr_DrawLayer or
// Walk. Window has to run before a draw, because the draw reads the fill descriptor, the group
// switches and the callback that it sets.
class PlFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_CHART_vInstall();
    ASSERT_TRUE(TEST_PL_bDefaultSetup(s_palette, &rot, &settings));
    pf = std::make_unique<GL_POLYFILL>();
    // The list is static and outlives each fixture object, so codes from an earlier test would
    // otherwise show up in this one.
    s_codes.clear();
  }
  void TearDown() override { TEST_CHART_vUninstall(); }

  void Window(EngineCanvas& canvas) {
    // One bit per pixel, with each row rounded up to whole 32-bit words: a width of 16 gives (16 +
    // 31) / 32 = 1 word per row, a width of 40 gives 2.
    mask.assign(static_cast<size_t>((canvas.width() + 31) / 32) * canvas.height(), 0);
    // A fatal assertion in a helper returns from the helper only, so a failure here is recorded
    // but the calling test still runs on.
    ASSERT_EQ(gr_PolyFillInit(pf.get(), PIXELDIM{canvas.width(), canvas.height()}, mask.data()), ENG_SUCCESS);
    settings.pPolyFillDescr = pf.get();
    // The initialisation comes first, so that the group switches and the callback set below are
    // what the draw finds, whatever the call stores in info.
    pltr_InitWL(&info, canvas.gc(), &rot, &origin, &origin);
    for (BOOL& g : info.pltGroupOn) g = TRUE;
    // The lambda captures nothing and therefore cannot reach the fixture object; this is why the
    // recorded codes live in a static member.
    info.LayerCodeCallback = [](PLTK_WINDOWINFO*, UCHAR code) { s_codes.push_back(code); };
  }

  // Walks every layer; the results of the calls.
  std::vector<ERRORCODE> Walk(MAPCONTEXT2* map) {
    // The result that ends the walk is stored too, so a map of five layers that runs to its end
    // gives six entries.
    std::vector<ERRORCODE> out;
    flags = PL_DRAW_FLAGS{0, FALSE, FALSE};
    // The argument 1 starts the walk at the first layer; the calls in the loop pass 0 to continue
    // from there.
    ERRORCODE e = pltr_DrawLayer(&info, map, nullptr, &settings, 1, &flags);
    out.push_back(e);
    // The limit of 100 results ends the loop even if the end of the map is never reported, so such
    // an error fails a test instead of hanging it.
    while (e == ENG_SUCCESS && out.size() < 100) {
      e = pltr_DrawLayer(&info, map, nullptr, &settings, 0, &flags);
      out.push_back(e);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the guard, declared first, goes last, after the
  // other members are gone.
  EngineTablesGuard tables;
  GP_ROTCONTEXT rot;
  // Holds a raw pointer to the descriptor owned by pf once Window has run.
  PLT_CONSTDBASE settings;
  std::unique_ptr<GL_POLYFILL> pf;
  // A member and not a local of Window, because the buffer handed to gr_PolyFillInit has to stay
  // alive for the draws that follow.
  std::vector<U32> mask;
  PLTK_WINDOWINFO info;
  POINT origin{0, 0};
  PL_DRAW_FLAGS flags{};
  static std::vector<UCHAR> s_codes;
};
std::vector<UCHAR> PlFrame::s_codes;

TEST_F(PlFrame, MapWithoutLayersEndsAtOnceAndAsksForARedraw) {
  const MAPHEADER2 h = TEST_PL_WriteMap({});
  auto map = TEST_PL_Map(h, 16, 16);
  EngineCanvas canvas(16, 16);
  Window(canvas);
  flags = PL_DRAW_FLAGS{0, FALSE, FALSE};
  EXPECT_EQ(pltr_DrawLayer(&info, map.get(), nullptr, &settings, 1, &flags), CH2_NO_MORE_LAYERS);
  EXPECT_TRUE(flags.bRequiredRedraw);
  EXPECT_TRUE(s_codes.empty());
}

TEST_F(PlFrame, OtherLayerTypeDrawsNothingAndStoresItsType) {
  TEST_PlLayer other{7};
  other.features.push_back(TEST_PlFeature{32, 74, 0x0F, {}, {TEST_PL_Square(1, 1, 10, 10)}});
  const MAPHEADER2 h = TEST_PL_WriteMap({other});
  auto map = TEST_PL_Map(h, 16, 16);
  EngineCanvas canvas(16, 16);
  Window(canvas);
  // The flags start at 0 and FALSE, so the type 3 and the redraw request checked below can only
  // come from the call.
  flags = PL_DRAW_FLAGS{0, FALSE, FALSE};
  EXPECT_EQ(pltr_DrawLayer(&info, map.get(), nullptr, &settings, 1, &flags), ENG_SUCCESS);
  EXPECT_EQ(flags.ucLayerType, 3);
  EXPECT_TRUE(flags.bRequiredRedraw);
  // The callback reports the layer even though none of its pixels are drawn.
  EXPECT_EQ(s_codes, std::vector<UCHAR>{7});
  EXPECT_EQ(canvas.countNot(0), 0);
}

// Layers drawn or not by the rounded range, and the two layer ids never drawn: the callback
// names every drawn layer before it is drawn, and only those.
TEST_F(PlFrame, RangeAndLayerIdsDecideWhichLayersAreDrawn) {
  const struct {
    FLOAT range;
    std::vector<UCHAR> drawn;
  } cases[] = {
      {4.4, {34, 58, 113}},
      {4.5, {58, 113}},
      {8.49, {58, 113}},
      {8.5, {}},
  };
  // The cases sit on both sides of each limit. 4.4 rounds to 4 and keeps layer 34, while 4.5
  // rounds to 5 and drops it. 8.49 rounds to 8 and keeps 58 and 113, while 8.5 rounds to 9 and
  // drops them. Layers 54 and 78 appear in no expected list.
  TEST_PlLayer cultural{34}, lakes{58}, relief{113}, group{54}, meta{78};
  const MAPHEADER2 h = TEST_PL_WriteMap({cultural, group, lakes, meta, relief});
  for (const auto& c : cases) {
    s_codes.clear();
    auto map = TEST_PL_Map(h, 16, 16, 3, c.range);
    EngineCanvas canvas(16, 16);
    Window(canvas);
    const std::vector<ERRORCODE> results = Walk(map.get());
    // A layer that is not drawn still takes one successful call: five layers and the end code make
    // six results at every range.
    EXPECT_EQ(results.size(), 6u) << c.range;
    EXPECT_EQ(results.back(), CH2_NO_MORE_LAYERS);
    EXPECT_EQ(s_codes, c.drawn) << c.range;
  }
}

TEST_F(PlFrame, SwitchedOffLayerStoresItsTypeAndLeavesTheRedrawFlag) {
  TEST_PlLayer land{62}, coast{61};
  const MAPHEADER2 h = TEST_PL_WriteMap({land, coast});
  auto map = TEST_PL_Map(h, 16, 16);
  EngineCanvas canvas(16, 16);
  Window(canvas);
  ch2_SetLayerOff(map.get(), 61);
  flags = PL_DRAW_FLAGS{0, FALSE, FALSE};
  ASSERT_EQ(pltr_DrawLayer(&info, map.get(), nullptr, &settings, 1, &flags), ENG_SUCCESS);
  EXPECT_EQ(flags.ucLayerType, 2);
  EXPECT_TRUE(flags.bRequiredRedraw);
  // The flags are not reset between the two calls. The redraw flag was TRUE after the first, so
  // the FALSE checked below was written by this call.
  ASSERT_EQ(pltr_DrawLayer(&info, map.get(), nullptr, &settings, 0, &flags), ENG_SUCCESS);
  EXPECT_EQ(flags.ucLayerType, 1);
  EXPECT_FALSE(flags.bRequiredRedraw);
  // The type of layer 61 was stored above, but its code never reached the callback.
  EXPECT_EQ(s_codes, std::vector<UCHAR>{62});
}

TEST_F(PlFrame, ModeTwoSwitchesEverythingOnWhateverTheLists) {
  TEST_PlLayer land{62};
  const MAPHEADER2 h = TEST_PL_WriteMap({land});
  auto map = TEST_PL_Map(h, 16, 16);
  ch2_SetAllLayersOff(map.get());
  EngineCanvas canvas(16, 16);
  Window(canvas);
  // Everything starts in the state opposite to the expected one, and the lists name just group 3
  // and layer 61. Had the lists been applied, the other groups and layers would have stayed off.
  for (BOOL& g : info.pltGroupOn) g = FALSE;
  pl_CreekBedsOn(FALSE);
  pl_NatureOfSeabedOn(TRUE);
  UCHAR groups[] = {3, 0xFF};
  UCHAR layers[] = {61, 0};
  UCHAR* groupLists[] = {groups, nullptr};
  UCHAR* layerLists[] = {layers, nullptr};
  plt_SetLayerOnOff(&info, map.get(), 2, groupLists, layerLists);
  for (SINT g = 0; g < PL_GROUPS; ++g) EXPECT_TRUE(info.pltGroupOn[g]) << g;
  EXPECT_TRUE(pl_AreCreekBedsOn());
  // The nature of seabed is the exception: this mode switches it off, which is why it was turned
  // on before the call.
  EXPECT_FALSE(pl_IsNatureOfSeabedOn());
  for (SINT code = 0; code < 256; ++code) EXPECT_NE(ch2_IsLayerOn(map.get(), static_cast<UCHAR>(code)), 0u) << code;
}

TEST_F(PlFrame, ListsSwitchExactlyTheirGroupsAndLayers) {
  TEST_PlLayer land{62};
  const MAPHEADER2 h = TEST_PL_WriteMap({land});
  auto map = TEST_PL_Map(h, 16, 16);
  EngineCanvas canvas(16, 16);
  Window(canvas);
  // Only the terminator: every group off.
  UCHAR none[] = {0xFF};
  // Layer lists end with 0, whereas group lists end with 0xFF because 0 is a valid group. The
  // outer arrays end with a null pointer.
  UCHAR noLayers[] = {0};
  UCHAR* groupLists0[] = {none, nullptr};
  UCHAR* layerLists0[] = {noLayers, nullptr};
  plt_SetLayerOnOff(&info, map.get(), 3, groupLists0, layerLists0);
  for (SINT g = 0; g < PL_GROUPS; ++g) EXPECT_FALSE(info.pltGroupOn[g]) << g;
  // Two group lists (bytes above 32 ignored) and two layer lists.
  UCHAR groupsA[] = {0, 7, 200, 0xFF};
  // 32 is the highest group number accepted, so this list tests the upper edge, while 200 in the
  // first list lies beyond it.
  UCHAR groupsB[] = {32, 0xFF};
  UCHAR layersA[] = {61, 62, 0};
  UCHAR layersB[] = {140, 0};
  UCHAR* groupLists[] = {groupsA, groupsB, nullptr};
  UCHAR* layerLists[] = {layersA, layersB, nullptr};
  plt_SetLayerOnOff(&info, map.get(), 3, groupLists, layerLists);
  // The call before left every group off, so a group found on here was switched on by one of these
  // two lists. Both lists count, not just the first or the last.
  for (SINT g = 0; g < PL_GROUPS; ++g) EXPECT_EQ(info.pltGroupOn[g] != 0, g == 0 || g == 7 || g == 32) << g;
  for (SINT code = 0; code < 256; ++code) {
    EXPECT_EQ(ch2_IsLayerOn(map.get(), static_cast<UCHAR>(code)) != 0, code == 61 || code == 62 || code == 140) << code;
  }
}

TEST(PlWorkList, PatternIsOnOnlyForARealPattern) {
  EngineTablesGuard tables;
  ASSERT_EQ(plt_InstallPatternsAndBitmaps(), ENG_SUCCESS);
  // Static storage keeps the array alive after the test body ends, so the palette set here never
  // refers to a dead local.
  static U16 palette[48] = {};
  gr_SetColorPalette(palette, 48);
  EngineCanvas canvas(8, 8);
  const struct {
    PTTRNTYPE type;
    PTTRNTABLENDX index;
    BOOL on;
  } cases[] = {{1, 99, FALSE}, {5, 99, FALSE}, {0, 0, FALSE}, {0, 3, TRUE}, {1, 0, TRUE}, {5, 12, TRUE}};
  // Index 0 means no pattern for type 0 but is a real pattern for type 1, and index 99 is none for
  // types 1 and 5. Type and index are stored even when the status stays off.
  for (const auto& c : cases) {
    ASSERT_EQ(plu_PrepareWLForDrawing(canvas.gc(), 0, 1, 3, c.type, c.index), ENG_SUCCESS);
    EXPECT_EQ(canvas.gc()->ptrnattrib.status, c.on) << int(c.type) << " " << int(c.index);
    EXPECT_EQ(canvas.gc()->ptrnattrib.type, c.type);
    EXPECT_EQ(canvas.gc()->ptrnattrib.index, c.index);
  }
  // The pen: STD_PEN for one pixel, else the brush of that size.
  ASSERT_EQ(plu_PrepareWLForDrawing(canvas.gc(), 0, 3, 3, 0, 0), ENG_SUCCESS);
  EXPECT_EQ(canvas.gc()->DrTool, BRUSH);
  EXPECT_EQ(canvas.gc()->PixelSize, 3);
  plu_ResetWL(canvas.gc());
  EXPECT_EQ(canvas.gc()->DrTool, STD_PEN);
  EXPECT_EQ(canvas.gc()->PixelSize, 1);
  EXPECT_EQ(canvas.gc()->ptrnattrib.status, FALSE);
}

TEST(PlWorkList, LineBufferOfOnePointDrawsNothingAndSwitchesThePatternOff) {
  EngineTablesGuard tables;
  ASSERT_EQ(plt_InstallPatternsAndBitmaps(), ENG_SUCCESS);
  // Map colour 0, engine entry 32, white.
  static U16 palette[48] = {};
  palette[PL_MAP_COLOUR_FIRST] = 0xFFFF;
  gr_SetColorPalette(palette, 48);
  EngineCanvas canvas(8, 8);
  ASSERT_EQ(plu_PrepareWLForDrawing(canvas.gc(), 0, 1, 0, 0, 2), ENG_SUCCESS);
  // Checked before the draw, so that the FALSE at the end proves a change made by the draw.
  ASSERT_TRUE(canvas.gc()->ptrnattrib.status);
  // The first element counts the values that follow, not the points: 2 values are the single point
  // (3, 3).
  const SINT one[] = {2, 3, 3};
  EXPECT_EQ(plur_DrawLineBuffer(canvas.gc(), one), ENG_SUCCESS);
  EXPECT_EQ(canvas.countNot(0), 0);
  EXPECT_FALSE(canvas.gc()->ptrnattrib.status);
}

// One buffer through a vertex keeps the dash pattern running: the same pixels as the straight
// line between its ends, not those of two buffers that each start the pattern again.
TEST(PlWorkList, PatternRunsOnAcrossTheVerticesOfOneBuffer) {
  EngineTablesGuard tables;
  ASSERT_EQ(plt_InstallPatternsAndBitmaps(), ENG_SUCCESS);
  // Map colour 0, engine entry 32, white.
  static U16 palette[48] = {};
  palette[PL_MAP_COLOUR_FIRST] = 0xFFFF;
  gr_SetColorPalette(palette, 48);
  // The pattern is prepared again before each buffer, since drawing a buffer leaves it switched
  // off. A line split into two buffers therefore starts its dashes afresh at the joint.
  auto draw = [](EngineCanvas& c, std::vector<std::vector<SINT>> buffers) {
    for (const auto& b : buffers) {
      plu_PrepareWLForDrawing(c.gc(), 0, 1, 0, 0, 1);
      plur_DrawLineBuffer(c.gc(), b.data());
    }
  };
  EngineCanvas joined(40, 1), straight(40, 1), restarted(40, 1);
  // Six values make three points: (0, 0), (13, 0) and (39, 0). The middle one lies on the straight
  // line, so only the phase of the dashes could make a difference.
  draw(joined, {{6, 0, 0, 13, 0, 39, 0}});
  draw(straight, {{4, 0, 0, 39, 0}});
  draw(restarted, {{4, 0, 0, 13, 0}, {4, 13, 0, 39, 0}});
  EXPECT_EQ(joined.pixels(), straight.pixels());
  // Shows that a restart at x = 13 is visible with this pattern; without it the equality above
  // would prove nothing.
  EXPECT_NE(joined.pixels(), restarted.pixels());
  // Some pixels must be lit and some must not, which rules out an empty line and a solid one.
  EXPECT_GT(joined.countNot(0), 0);
  EXPECT_GT(joined.countNot(0xFFFF), 0);
}

// Each row of the group table: the feature is shown exactly when its group is on.
TEST_F(PlFrame, GroupFilterRowByRow) {
  constexpr int RESTRN = 120, VALDCO = 138, VALSOU = 143;
  const struct Row {
    const char* name;
    UCHAR code;
    U8 cls;
    // Values are stored as scaled integers: a VALDCO of 50 stands for 5, and a VALSOU of 5000 for
    // 50.0. The rows with 5000 and 5010 sit on the two sides of the limit between groups 1 and 20.
    std::map<int, std::vector<U8>> attributes;
    int group;   // -1 always shown, -2 never shown
  } rows[] = {
      {"ADMARE", 10, 3, {}, 18},
      {"ACHARE with RESTRN 1", 14, 1, {{RESTRN, TEST_PL_List({3, 1})}}, 14},
      {"ACHARE without anchoring prohibited", 14, 1, {{RESTRN, TEST_PL_List({3})}}, 13},
      {"CBLSUB", 26, 26, {}, 20},
      {"CBLOHD", 26, 25, {}, 6},
      {"DEPCNT without VALDCO", 37, 42, {}, -2},
      {"DEPCNT VALDCO 0", 37, 42, {{VALDCO, TEST_PL_Long(0)}}, 4},
      {"DEPCNT VALDCO 5", 37, 42, {{VALDCO, TEST_PL_Long(50)}}, -1},
      {"COALNE", 61, 29, {}, 5},
      {"LNDARE", 62, 74, {}, -1},
      {"relief line", 113, 0, {}, -2},
      {"FAIRWY", 150, 52, {}, 3},
      {"NAVLNE", 149, 95, {}, 20},
      {"RCRTCL", 149, 115, {}, 10},
      {"other track", 149, 119, {}, 9},
      {"WRECKS VALSOU 50.0", 178, 159, {{VALSOU, TEST_PL_Long(5000)}}, 1},
      {"WRECKS VALSOU 50.1", 178, 159, {{VALSOU, TEST_PL_Long(5010)}}, 20},
      {"WRECKS without VALSOU", 178, 159, {}, 20},
      {"FLODOC", 162, 54, {}, -1},
      {"annotation", 16, 0, {}, -1},
      {"spot sounding", 140, 136, {}, 0},
      {"navaid", 89, 71, {}, 7},
  };
  for (const Row& r : rows) {
    TEST_PlLayer layer{r.code};
    // The feature type follows the low two bits of the layer code, not the kind of object: 61 & 3
    // = 1 gives 24, 10 & 3 = 2 gives 32, 140 & 3 = 0 gives 40. Only type 40 goes without a ring.
    TEST_PlFeature f{r.code & 3 ? (r.code & 3) == 1 ? U8(24) : U8(32) : U8(40), r.cls, 0x0F, r.attributes};
    if (f.type != 40) f.rings = {TEST_PL_Square(1, 1, 4, 4)};
    layer.features.push_back(f);
    const MAPHEADER2 h = TEST_PL_WriteMap({layer});
    auto map = TEST_PL_Map(h, 16, 16);
    LAYERCONTEXT2 l{};
    ASSERT_EQ(ch2_GetLayer(map.get(), &l, 1), ENG_SUCCESS);
    FEATURECONTEXT2 fc{};
    ASSERT_EQ(ch2_GetFeature(map.get(), &l, &fc, 0), ENG_SUCCESS) << r.name;
    for (int on = 0; on < 2; ++on) {
      // The first pass switches on every group but the row's own, the second only its own. A
      // filter that looked at a wrong group would fail in both. Rows with a negative group see all
      // groups on, then all off.
      for (BOOL& g : info.pltGroupOn) g = on ? FALSE : TRUE;
      if (r.group >= 0) info.pltGroupOn[r.group] = on ? TRUE : FALSE;
      // Neither TRUE nor FALSE, so where a hidden feature is expected, a call that failed to write
      // the result is noticed.
      BOOL show = 2;
      ASSERT_EQ(pl_ProcessUserChartDetail(map.get(), &fc, r.code, PL_USER, &info, &show), ENG_SUCCESS) << r.name;
      const bool expected = r.group == -1 || (r.group >= 0 && on == 1);
      EXPECT_EQ(show != 0, expected) << r.name << " with its group " << (on ? "on, others off" : "off, others on");
    }
    BOOL shown = FALSE;
    // With every group off, detailed mode must still show the feature, even in the rows that are
    // never shown in user mode.
    for (BOOL& g : info.pltGroupOn) g = FALSE;
    ASSERT_EQ(pl_ProcessUserChartDetail(map.get(), &fc, r.code, PL_DETAILED, &info, &shown), ENG_SUCCESS);
    EXPECT_TRUE(shown) << r.name << " in detailed mode";
  }
}

// The checkpoint stops a line layer after 64 n vectors: one horizontal two-pixel chain per row.
TEST_F(PlFrame, CheckpointStopsLinesAfterSixtyFourVectorsEach) {
  TEST_PlLayer layer{61};
  TEST_PlFeature f{24, 29};
  // 200 rows are more than the 192 drawn when the third question stops the layer, so each of the
  // three stops leaves rows undrawn.
  for (S32 y = 0; y < 200; ++y) f.rings.push_back({{0, y}, {2, y}});
  layer.features.push_back(f);
  const MAPHEADER2 h = TEST_PL_WriteMap({layer});
  for (int n = 1; n <= 3; ++n) {
    auto map = TEST_PL_Map(h, 4, 200);
    EngineCanvas canvas(4, 200);
    Window(canvas);
    // Static because the lambda without captures must reach them; they keep their values from one
    // pass to the next and are set again below.
    static int s_calls, s_stopAt;
    s_calls = 0;
    s_stopAt = n;
    info.pCheckpointFunction = []() -> BOOL { return ++s_calls == s_stopAt; };
    EXPECT_EQ(pltr_DrawLayer(&info, map.get(), nullptr, &settings, 1, &flags), PL_STOPPED) << n;
    int rows = 0;
    // Each chain starts in column 0, so one pixel per row is enough to count the chains drawn.
    for (SINT r = 0; r < 200; ++r) rows += canvas.pixel(0, r) != 0 ? 1 : 0;
    EXPECT_EQ(rows, 64 * n) << n;
  }
}

// And an area layer after each feature.
TEST_F(PlFrame, CheckpointStopsAreasAfterEachFeature) {
  TEST_PlLayer layer{62};
  // The squares span x from 1 to 4, 6 to 9 and 11 to 14; the pixels tested below, in columns 2, 7
  // and 12, each lie in a different one.
  for (S32 k = 0; k < 3; ++k) layer.features.push_back(TEST_PlFeature{32, 74, 0x0F, {}, {TEST_PL_Square(1 + 5 * k, 1, 4 + 5 * k, 4)}});
  const MAPHEADER2 h = TEST_PL_WriteMap({layer});
  auto map = TEST_PL_Map(h, 16, 8);
  EngineCanvas canvas(16, 8);
  Window(canvas);
  static int s_calls;
  s_calls = 0;
  info.pCheckpointFunction = []() -> BOOL { return ++s_calls == 2; };
  EXPECT_EQ(pltr_DrawLayer(&info, map.get(), nullptr, &settings, 1, &flags), PL_STOPPED);
  // The function is not asked again once it has returned TRUE.
  EXPECT_EQ(s_calls, 2);
  // Two squares in land colour 3, the third untouched.
  EXPECT_NE(canvas.pixel(2, 5), 0);
  EXPECT_NE(canvas.pixel(7, 5), 0);
  EXPECT_EQ(canvas.pixel(12, 5), 0);
}

// And a point layer after every 64 points.
TEST_F(PlFrame, CheckpointIsAskedEverySixtyFourPoints) {
  TEST_PlLayer layer{12};
  for (int k = 0; k < 130; ++k) layer.features.push_back(TEST_PlFeature{40, 1, 0x0F, {}, {}, {}, 50 + k, 50});
  const MAPHEADER2 h = TEST_PL_WriteMap({layer});
  // The count starts at 1, so a stop value of 0 never matches and the layer runs to its end. 130
  // points then give two questions, after 64 and 128; the last two points do not cause a third.
  for (int stopAt : {0, 1, 2}) {
    auto map = TEST_PL_Map(h, 16, 16);
    EngineCanvas canvas(16, 16);
    Window(canvas);
    static int s_calls, s_stop;
    s_calls = 0;
    s_stop = stopAt;
    info.pCheckpointFunction = []() -> BOOL { return ++s_calls == s_stop; };
    const ERRORCODE e = pltr_DrawLayer(&info, map.get(), nullptr, &settings, 1, &flags);
    EXPECT_EQ(e, stopAt == 0 ? ENG_SUCCESS : PL_STOPPED) << stopAt;
    EXPECT_EQ(s_calls, stopAt == 0 ? 2 : stopAt) << stopAt;
  }
}

// The tables as the installation registers them, written out from their description.
TEST(PlInstallation, SlotsSizesCountsAndPivots) {
  EngineTablesGuard tables;
  // The tables are emptied first, so that every value checked below comes from this installation
  // and a slot it skips stays null.
  for (PATTERNTABLE& p : PatternInfo) p = PATTERNTABLE{};
  for (BITMAPTABLE& b : BitmapInfo) b = BITMAPTABLE{};
  ASSERT_EQ(plt_InstallPatternsAndBitmaps(), ENG_SUCCESS);
  const struct {
    UCHAR slot;
    SINT w, h;
    // The size of one symbol at four bits per pixel, with rows padded to a multiple of 4 bytes.
    // Slot 57 is 18 pixels wide: 9 bytes, padded to 12, times 18 rows is 216.
    UINT32 bytes;
    SINT count;
  } bitmaps[18] = {
      {57, 18, 18, 216, 14},  {64, 21, 33, 396, 25},   {53, 32, 28, 448, 179}, {55, 29, 33, 528, 54},
      {56, 14, 12, 96, 12},   {60, 24, 15, 180, 156},  {59, 30, 29, 464, 26},  {58, 28, 21, 336, 13},
      {61, 44, 36, 864, 13},  {62, 52, 52, 1456, 26},  {51, 36, 34, 680, 14},  {63, 36, 59, 1180, 6},
      {52, 54, 54, 1512, 179}, {50, 58, 62, 1984, 54}, {65, 23, 23, 276, 16},  {67, 20, 20, 240, 29},
      {66, 46, 46, 1104, 16}, {68, 34, 34, 680, 29},
  };
  for (int i = 0; i < 18; ++i) {
    const auto& e = bitmaps[i];
    EXPECT_EQ(PL_asSymbolTables[i].ucSlot, e.slot) << "installation order " << i;
    const BITMAPTABLE& t = BitmapInfo[e.slot];
    EXPECT_EQ(t.pw, e.w) << int(e.slot);
    EXPECT_EQ(t.ph, e.h) << int(e.slot);
    EXPECT_EQ(t.size, e.bytes) << int(e.slot);
    EXPECT_EQ(t.rowbytes % 4, 0u) << int(e.slot);
    EXPECT_GE(t.rowbytes * 2, static_cast<UINT32>(e.w)) << int(e.slot);
    // The registered table points at the generated data itself, not at a copy.
    EXPECT_EQ(t.ptr, PL_asSymbolTables[i].pucData);
    EXPECT_EQ(PL_asSymbolTables[i].iCount, e.count) << int(e.slot);
    // Every pivot has to lie inside its own picture.
    for (SINT n = 0; n < e.count; ++n) {
      const PIXELPOS p = PL_asSymbolTables[i].psPivots[n];
      EXPECT_TRUE(p.px >= 0 && p.px < e.w && p.py >= 0 && p.py < e.h) << int(e.slot) << " " << n;
    }
  }
  const struct {
    UCHAR slot;
    SINT w, h;
    // Patterns take one bit per pixel, and their rows are rounded up to whole bytes only. Slot 5
    // is 105 pixels wide: 14 bytes times 105 rows is 1470.
    UINT32 bytes;
    SINT count;
  } patterns[5] = {{0, 8, 8, 8, 16}, {1, 16, 16, 32, 12}, {3, 64, 64, 512, 3}, {4, 104, 104, 1352, 3}, {5, 105, 105, 1470, 34}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(PL_asPatternTables[i].ucSlot, patterns[i].slot) << "installation order " << i;
    const PATTERNTABLE& t = PatternInfo[patterns[i].slot];
    EXPECT_EQ(t.pw, patterns[i].w);
    EXPECT_EQ(t.ph, patterns[i].h);
    EXPECT_EQ(t.size, patterns[i].bytes);
    EXPECT_NE(t.ptr, nullptr);
    EXPECT_EQ(PL_asPatternTables[i].iCount, patterns[i].count);
  }
  // No pattern is installed in slot 2, so it still holds the null pointer from the clearing above.
  EXPECT_EQ(PatternInfo[2].ptr, nullptr);
  EXPECT_EQ(Pivot_Table_Point, Pivot_Table_Point_PLTK);
}

// A symbol's bytes as the generator packs them: pixel (x, y) of the picture, y from the top, is
// the nibble of stored row h - 1 - y, high nibble for even x; padding and transparent pixels 7.
TEST(PlInstallation, SymbolBytesArePaddedRowsBottomFirst) {
  const PL_SYMBOL_TABLE* t = PL_psSymbolTableOfSlot(56);
  ASSERT_NE(t, nullptr);
  const UINT32 rowBytes = t->ulBytes / static_cast<UINT32>(t->iHeight);
  EXPECT_EQ(rowBytes, 8u);   // 14 pixels in 7 bytes, padded to 8
  // Byte 7 of each row holds pixels 14 and 15, both beyond the width of 14, so both nibbles must
  // be 7.
  for (SINT n = 0; n < t->iCount; ++n) {
    const UCHAR* s = t->pucData + n * t->ulBytes;
    for (SINT r = 0; r < t->iHeight; ++r) EXPECT_EQ(s[r * rowBytes + 7], 0x77) << n << " " << r;
  }
  // Every table's padding nibbles (beyond the width) are the transparent colour.
  for (const PL_SYMBOL_TABLE& tab : PL_asSymbolTables) {
    const UINT32 rb = tab.ulBytes / static_cast<UINT32>(tab.iHeight);
    for (SINT n = 0; n < tab.iCount; ++n) {
      for (SINT r = 0; r < tab.iHeight; ++r) {
        // An odd width starts in the middle of a byte. Slot 64, 21 pixels wide with 12 bytes per
        // row, checks nibbles 21 to 23; the first shares byte 10 with picture pixel 20, so only
        // its low half is compared.
        for (UINT32 x = static_cast<UINT32>(tab.iWidth); x < rb * 2; ++x) {
          const UCHAR b = tab.pucData[n * tab.ulBytes + r * rb + x / 2];
          // The fatal form ends the test at the first wrong nibble, which avoids one message for
          // every padding nibble of a badly packed table.
          ASSERT_EQ((x & 1) ? (b & 15) : (b >> 4), 7) << tab.pszName << " " << n;
        }
      }
    }
  }
}

}  // namespace
