// The symbol choosers of the point layers (wrecks, rocks, shoreline constructions, control
// points, seabed nature, track routes, panoramic photos, port services) on one-feature maps
// written by hand, through the point layer query as the layer pass calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/ch2/ch2_attribute.h"
#include "engine/pl/pl_point.h"
#include "engine/pl/pl_tables.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/chart_render.h"
#include "support/engine_canvas.h"

namespace {

// Builds a chart in memory holding a single feature, asks the point layer query which symbol to
// draw, and compares the slot, the index in that slot and the pivot with tables of expected
// answers. The fixture owns the settings, rotation, map header and map; each table row sets the
// switches it depends on, then Ask writes a fresh map and runs the query, and Expect checks the
// answer. The annotation test builds its map the same way but calls its chooser directly, since
// that takes a category as an extra argument. The constants here are the attribute numbers used as
// keys when a row describes its feature.
constexpr int CATCTR = 19, CATSLC = 62, CATWRK = 70, NATSUR = 108, ORIENT = 110, TRAFIC = 136, WATLEV = 151,
              CATSER = 204;

// ORIENT is stored in hundredths of a degree as an unsigned word.
std::vector<U8> Orient(double degrees) {
  // Adding 0.5 before the cast rounds to the nearest hundredth, so a product a hair under a whole
  // number is not cut down. 359.9 becomes 35990.
  const unsigned v = static_cast<unsigned>(degrees * 100 + 0.5);
  // Low byte first: 35990 is 0x8C96 and is stored as 0x96, 0x8C. 360 degrees is 36000, which still
  // fits in 16 bits, so rows can store that value too.
  return {U8(v), U8(v >> 8)};
}

// The expected answer, slot first. A symbol of PL_NO_SYMBOL still has its slot checked but has no
// pivot.
struct Want {
  UCHAR slot, symbol;
};

// Shared state for the chooser tests. The settings and window info refer to other members by
// address, so a test can change a switch or the rotation between queries without running SetUp
// again.
class Choosers : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_CHART_vInstall();
    // A fatal failure here makes the framework skip the test body, so no query runs without the
    // symbol tables; TearDown still runs.
    ASSERT_EQ(plt_InstallPatternsAndBitmaps(), ENG_SUCCESS);
    // The context is reset before its angle is set, and both come before its address is handed to
    // the settings and the window info.
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, 0.0);
    // Clears the whole structure first, so settings not named below start at zero rather than at
    // whatever was in memory.
    std::memset(&settings, 0, sizeof settings);
    settings.DepthUnit = PL_METERS;
    settings.pRotateInfo = &rot;
    // These are the defaults for tests that don't set a switch themselves: normal eyes, US
    // presentation, day colours and full detail.
    settings.OldEyesOn = PL_TOGGLE_OFF;
    settings.PresentationType = PL_TOGGLE_US;
    settings.DispMode = PL_DISPMODE_DAY;
    settings.ChartDetail = PL_DETAILED;
    pltr_InitWL(&info, canvas.gc(), &rot, &origin, &origin);
  }
  void TearDown() override { TEST_CHART_vUninstall(); }

  // The answer of layer code for one feature of class cls with the attributes.
  POINT_SYMBOL_DATA Ask(UCHAR code, U8 cls, std::map<int, std::vector<U8>> attributes, FLOAT range = 1.0) {
    // Returns what the query answers for one feature. The attributes arrive by value, so a row's
    // table stays intact and the copy can be moved into the feature.
    TEST_PlLayer layer{code};
    layer.features.push_back(TEST_PlFeature{40, cls, 0x0F, std::move(attributes), {}, {}, 250, 250});
    // Header and map are kept in the fixture, not in this function, so both stay alive through the
    // query and until the next call replaces them.
    header = TEST_PL_WriteMap({layer});
    map = TEST_PL_Map(header, 16, 16);
    // Must be set before the query, because several choosers pick another slot and symbol by
    // range.
    map->sMapView.fRange = range;
    LAYERCONTEXT2 lc{};
    FEATURECONTEXT2 fc{};
    POINT_SYMBOL_DATA out;
    // Filled with 0xAB, so a field the query forgets to write shows up as rubbish and not as a
    // plausible zero.
    std::memset(&out, 0xAB, sizeof out);
    // These checks are not fatal because the framework's ASSERT macros only work in functions that
    // return void, and this one returns the answer.
    EXPECT_EQ(ch2_GetLayer(map.get(), &lc, 1), ENG_SUCCESS);
    EXPECT_EQ(ch2_GetFeature(map.get(), &lc, &fc, 0), ENG_SUCCESS);
    NAVAID_GROUPDATA navaids;
    LIGHT_GROUPDATA lights;
    EXPECT_EQ(plr_ProcessPointLayer(&info, &settings, map.get(), nullptr, &fc, code, FALSE, &out, &navaids, &lights, 0),
              ENG_SUCCESS);
    return out;
  }

  // Slot and symbol, and the pivot from the slot's own table.
  static void Expect(const POINT_SYMBOL_DATA& out, Want w, const char* name) {
    // Checks slot and symbol first; the pivot is then looked up with the expected symbol, not the
    // returned one, so a wrong answer cannot move the lookup elsewhere in the table.
    EXPECT_EQ(out.sBitmap.type, w.slot) << name;
    EXPECT_EQ(out.sBitmap.ndx, w.symbol) << name;
    if (w.symbol == PL_NO_SYMBOL) return;
    const PIXELPOS* pivots = nullptr;
    // Slots 55 and 50 have pivot tables of their own; other slots go through
    // PL_psSymbolTableOfSlot, with the symbol checked against the table's count before it is used
    // as an index.
    if (w.slot == 55) pivots = Pivot_Table_Point_PLTK;
    else if (w.slot == 50) pivots = OE_Pivot_Table_Point;
    else if (const PL_SYMBOL_TABLE* t = PL_psSymbolTableOfSlot(w.slot); t != nullptr && w.symbol < t->iCount)
      pivots = t->psPivots;
    // A slot with no table, or a symbol past its end, leaves the pivot unchecked; slot and symbol
    // have been compared by then.
    if (pivots == nullptr) return;
    EXPECT_EQ(out.sPivotPos.px, pivots[w.symbol].px) << name;
    EXPECT_EQ(out.sPivotPos.py, pivots[w.symbol].py) << name;
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  EngineTablesGuard tables;
  EngineCanvas canvas{8, 8};
  // The settings and the window info both receive the address of this object, so turning it
  // changes what they point at.
  GP_ROTCONTEXT rot;
  PLT_CONSTDBASE settings;
  PLTK_WINDOWINFO info;
  POINT origin{0, 0};
  MAPHEADER2 header{};
  // Declared after the header it is built from, so it is destroyed first.
  std::unique_ptr<MAPCONTEXT2> map;
};

// Range 0.5 still counts as near and 0.51 as far. Far wrecks come from slot 56 and near ones from
// 58; old eyes moves each one step up, to 58 and 61. A wreck's index in the far slot is one lower
// than in the others, for example 6 against 7, so slot and index have to change together. Class
// 213 uses slot 58 or 61 even at range 1.
TEST_F(Choosers, WrecksByCategoryRangeAndEyes) {
  const struct {
    const char* name;
    U8 cls;
    std::map<int, std::vector<U8>> attributes;
    FLOAT range;
    // Old eyes selects another slot but not another kind of symbol: a far wreck seen with old eyes
    // gets the same 58, 7 as a near one without.
    PL_TOGGLE oldEyes;
    PL_PRESENTATION type;
    Want want;
  } cases[] = {
      {"dangerous wreck near", 159, {{CATWRK, TEST_PL_Enum(2)}}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_US, {58, 7}},
      {"dangerous wreck near, old eyes", 159, {{CATWRK, TEST_PL_Enum(2)}}, 0.5, PL_TOGGLE_ON, PL_TOGGLE_US, {61, 7}},
      {"dangerous wreck far", 159, {{CATWRK, TEST_PL_Enum(2)}}, 1, PL_TOGGLE_OFF, PL_TOGGLE_US, {56, 6}},
      {"dangerous wreck far, old eyes", 159, {{CATWRK, TEST_PL_Enum(2)}}, 1, PL_TOGGLE_ON, PL_TOGGLE_US, {58, 7}},
      {"dangerous wreck INT near", 159, {{CATWRK, TEST_PL_Enum(2)}}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_INT, {58, 12}},
      {"dangerous wreck INT far", 159, {{CATWRK, TEST_PL_Enum(2)}}, 2, PL_TOGGLE_OFF, PL_TOGGLE_INT, {56, 11}},
      {"wreck showing hull near", 159, {{CATWRK, TEST_PL_Enum(5)}}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_US, {58, 8}},
      {"wreck showing hull far", 159, {{CATWRK, TEST_PL_Enum(5)}}, 0.51, PL_TOGGLE_OFF, PL_TOGGLE_US, {56, 7}},
      {"other wreck", 159, {{CATWRK, TEST_PL_Enum(1)}}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_US, {58, 6}},
      {"wreck without category far", 159, {}, 1, PL_TOGGLE_OFF, PL_TOGGLE_US, {56, 5}},
      {"class 213", 213, {}, 1, PL_TOGGLE_OFF, PL_TOGGLE_US, {58, 1}},
      {"class 213, old eyes", 213, {}, 1, PL_TOGGLE_ON, PL_TOGGLE_US, {61, 1}},
      {"another class", 96, {}, 1, PL_TOGGLE_OFF, PL_TOGGLE_US, {55, PL_NO_SYMBOL}},
  };
  for (const auto& c : cases) {
    // Both switches are set for every row, because the fixture keeps the values of the row before.
    settings.OldEyesOn = c.oldEyes;
    settings.PresentationType = c.type;
    Expect(Ask(176, c.cls, c.attributes, c.range), c.want, c.name);
  }
}

// Follows the same slot and index pattern as the wrecks: a submerged rock is 56, 2 when far and
// 58, 3 when near. The INT presentation has near symbols of its own for submerged (10) and awash
// (11) rocks, but a rock that covers and uncovers keeps symbol 4. A missing water level falls back
// to the general rock, index 2 when near.
TEST_F(Choosers, RocksByWaterLevel) {
  const struct {
    const char* name;
    std::map<int, std::vector<U8>> attributes;
    FLOAT range;
    PL_TOGGLE oldEyes;
    PL_PRESENTATION type;
    Want want;
  } cases[] = {
      {"submerged far", {{WATLEV, TEST_PL_Enum(3)}}, 1, PL_TOGGLE_OFF, PL_TOGGLE_US, {56, 2}},
      {"submerged near", {{WATLEV, TEST_PL_Enum(3)}}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_US, {58, 3}},
      {"submerged far, old eyes", {{WATLEV, TEST_PL_Enum(3)}}, 1, PL_TOGGLE_ON, PL_TOGGLE_US, {58, 3}},
      {"submerged near, old eyes", {{WATLEV, TEST_PL_Enum(3)}}, 0.5, PL_TOGGLE_ON, PL_TOGGLE_US, {61, 3}},
      {"covers and uncovers near", {{WATLEV, TEST_PL_Enum(4)}}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_US, {58, 4}},
      {"awash far", {{WATLEV, TEST_PL_Enum(5)}}, 1, PL_TOGGLE_OFF, PL_TOGGLE_US, {56, 4}},
      {"other level far", {{WATLEV, TEST_PL_Enum(2)}}, 1, PL_TOGGLE_OFF, PL_TOGGLE_US, {56, 1}},
      {"no level near", {}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_US, {58, 2}},
      {"submerged INT near", {{WATLEV, TEST_PL_Enum(3)}}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_INT, {58, 10}},
      {"awash INT near", {{WATLEV, TEST_PL_Enum(5)}}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_INT, {58, 11}},
      {"awash INT near, old eyes", {{WATLEV, TEST_PL_Enum(5)}}, 0.5, PL_TOGGLE_ON, PL_TOGGLE_INT, {61, 11}},
      {"covers INT near", {{WATLEV, TEST_PL_Enum(4)}}, 0.5, PL_TOGGLE_OFF, PL_TOGGLE_INT, {58, 4}},
  };
  for (const auto& c : cases) {
    settings.OldEyesOn = c.oldEyes;
    settings.PresentationType = c.type;
    // Only the water level, range, eyes and presentation vary here; layer 124 and class 154 are
    // the same for every row.
    Expect(Ask(124, 154, c.attributes, c.range), c.want, c.name);
  }
}

// Covers four layers whose answers don't need a range, so Ask runs at its default of 1.0. Seabed
// features answer with a text label and no symbol, the others with a symbol and an empty label.
// Old eyes swaps slot 55 for 50, and 67 for 68, with the index unchanged for the ramp.
TEST_F(Choosers, ShorelineControlPointsSeabedAndServices) {
  const struct {
    const char* name;
    UCHAR code;
    U8 cls;
    // The seabed nature is a list whose first entry decides the label: {2, 1} gives "Cy", although
    // 1 alone would give "M". Weed is labelled by its class with no nature at all, and class 96
    // keeps its symbol 37 and an empty label even when a nature is given.
    std::map<int, std::vector<U8>> attributes;
    PL_PRESENTATION type;
    PL_TOGGLE oldEyes;
    // Service categories map to symbols through no simple offset: 1 gives 14, 14 gives 0 and 53
    // gives 8. Both 0 and 54 lie outside the mapping and give no symbol, but still report slot 67.
    Want want;
    const char* label;
  } cases[] = {
      {"ramp", 136, 131, {{CATSLC, TEST_PL_Enum(12)}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, 34}, ""},
      {"ramp, old eyes", 136, 131, {{CATSLC, TEST_PL_Enum(12)}}, PL_TOGGLE_US, PL_TOGGLE_ON, {50, 34}, ""},
      {"breakwater", 136, 131, {{CATSLC, TEST_PL_Enum(1)}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, ""},
      {"shoreline without category", 136, 131, {}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, ""},
      {"another shoreline class", 136, 122, {}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, 27}, ""},
      {"control point 1 INT", 28, 35, {{CATCTR, TEST_PL_Enum(1)}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, {55, 45}, ""},
      {"control point 2 INT", 28, 35, {{CATCTR, TEST_PL_Enum(2)}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, {55, 31}, ""},
      {"control point 3 INT", 28, 35, {{CATCTR, TEST_PL_Enum(3)}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, {55, 17}, ""},
      {"control point 4 INT", 28, 35, {{CATCTR, TEST_PL_Enum(4)}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, {55, 1}, ""},
      {"control point 5 INT", 28, 35, {{CATCTR, TEST_PL_Enum(5)}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, ""},
      {"control point US", 28, 35, {{CATCTR, TEST_PL_Enum(3)}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, 8}, ""},
      {"control point absent", 28, 35, {}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, ""},
      {"mud", 84, 126, {{NATSUR, TEST_PL_List({1})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "M"},
      {"clay", 84, 126, {{NATSUR, TEST_PL_List({2, 1})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "Cy"},
      {"silt", 84, 126, {{NATSUR, TEST_PL_List({3})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "Si"},
      {"sand", 84, 126, {{NATSUR, TEST_PL_List({4})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "S"},
      {"stone", 84, 126, {{NATSUR, TEST_PL_List({5})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "St"},
      {"gravel", 84, 126, {{NATSUR, TEST_PL_List({6})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "G"},
      {"pebbles", 84, 126, {{NATSUR, TEST_PL_List({7})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "P"},
      {"cobbles", 84, 126, {{NATSUR, TEST_PL_List({8})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "Cb"},
      {"rock 9", 84, 126, {{NATSUR, TEST_PL_List({9})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "R"},
      {"rock 11", 84, 126, {{NATSUR, TEST_PL_List({11})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "R"},
      {"rock 18", 84, 126, {{NATSUR, TEST_PL_List({18})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "R"},
      {"coral", 84, 126, {{NATSUR, TEST_PL_List({14})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "Co"},
      {"shells", 84, 126, {{NATSUR, TEST_PL_List({17})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "Sh"},
      {"seabed 10", 84, 126, {{NATSUR, TEST_PL_List({10})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, ""},
      {"weed without nature", 84, 158, {}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, "Wd"},
      {"obstruction with nature", 84, 96, {{NATSUR, TEST_PL_List({4})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, 37}, ""},
      {"seabed without nature", 84, 126, {}, PL_TOGGLE_US, PL_TOGGLE_OFF, {55, PL_NO_SYMBOL}, ""},
      {"service 1", 188, 214, {{CATSER, TEST_PL_Enum(1)}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {67, 14}, ""},
      {"service 14", 188, 214, {{CATSER, TEST_PL_Enum(14)}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {67, 0}, ""},
      {"service 49, old eyes", 188, 214, {{CATSER, TEST_PL_Enum(49)}}, PL_TOGGLE_US, PL_TOGGLE_ON, {68, 28}, ""},
      {"service 53", 188, 214, {{CATSER, TEST_PL_Enum(53)}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {67, 8}, ""},
      {"service 54", 188, 214, {{CATSER, TEST_PL_Enum(54)}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {67, PL_NO_SYMBOL}, ""},
      {"service 0", 188, 214, {{CATSER, TEST_PL_Enum(0)}}, PL_TOGGLE_US, PL_TOGGLE_OFF, {67, PL_NO_SYMBOL}, ""},
  };
  for (const auto& c : cases) {
    settings.OldEyesOn = c.oldEyes;
    settings.PresentationType = c.type;
    // The answer is kept in a variable here, as both the symbol and the label are checked.
    const POINT_SYMBOL_DATA out = Ask(c.code, c.cls, c.attributes);
    Expect(out, c.want, c.name);
    // An empty label is a real result too: the buffer began as 0xAB bytes, so it only compares
    // equal to "" if the query wrote a terminator at its start.
    EXPECT_STREQ(reinterpret_cast<const char*>(out.ucText), c.label) << c.name;
  }
}

// Symbols 1 to 16 are one-way arrows in steps of 22.5 degrees: 359.9 / 22.5 is 15.99, cut to 15,
// plus 1 gives 16. Two-way arrows look the same when turned by half a circle, so eight suffice,
// starting at 17: 200 - 180 = 20 gives 17, and 179 / 22.5 = 7.96 gives 17 + 7 = 24. Index 0 stands
// for neither attribute, and 25 for another class.
TEST_F(Choosers, CallingInPointsByOrientationAndTraffic) {
  const struct {
    const char* name;
    U8 cls;
    // An orientation of exactly 360 is not folded back to 0: it yields no symbol, whereas 0 yields
    // symbol 1.
    std::map<int, std::vector<U8>> attributes;
    PL_TOGGLE oldEyes;
    Want want;
  } cases[] = {
      {"one-way 359.9", 117, {{ORIENT, Orient(359.9)}, {TRAFIC, TEST_PL_Enum(3)}}, PL_TOGGLE_OFF, {59, 16}},
      {"one-way 360", 117, {{ORIENT, Orient(360)}, {TRAFIC, TEST_PL_Enum(3)}}, PL_TOGGLE_OFF, {59, PL_NO_SYMBOL}},
      {"one-way 0", 117, {{ORIENT, Orient(0)}, {TRAFIC, TEST_PL_Enum(3)}}, PL_TOGGLE_OFF, {59, 1}},
      {"one-way 22.5", 117, {{ORIENT, Orient(22.5)}, {TRAFIC, TEST_PL_Enum(3)}}, PL_TOGGLE_OFF, {59, 2}},
      {"two-way 200", 117, {{ORIENT, Orient(200)}, {TRAFIC, TEST_PL_Enum(4)}}, PL_TOGGLE_OFF, {59, 17}},
      {"two-way 20", 117, {{ORIENT, Orient(20)}, {TRAFIC, TEST_PL_Enum(4)}}, PL_TOGGLE_OFF, {59, 17}},
      {"two-way 179, old eyes", 117, {{ORIENT, Orient(179)}, {TRAFIC, TEST_PL_Enum(4)}}, PL_TOGGLE_ON, {62, 24}},
      {"other traffic", 117, {{ORIENT, Orient(90)}, {TRAFIC, TEST_PL_Enum(1)}}, PL_TOGGLE_OFF, {59, PL_NO_SYMBOL}},
      {"neither", 117, {}, PL_TOGGLE_OFF, {59, 0}},
      {"another class", 116, {}, PL_TOGGLE_OFF, {59, 25}},
  };
  for (const auto& c : cases) {
    settings.OldEyesOn = c.oldEyes;
    Expect(Ask(148, c.cls, c.attributes), c.want, c.name);
  }
}

// The photo symbol shows a direction on the screen, so the chart's rotation is taken off the
// stored orientation before one of the 22.5 degree symbols is chosen. A feature without
// orientation gets symbol 0 however the chart is turned, and a stored 360 gets none.
TEST_F(Choosers, PanoramicPhotosTurnWithTheChart) {
  const struct {
    const char* name;
    std::map<int, std::vector<U8>> attributes;
    // The sum beside the turned rows does not cover the unturned ones: (20 + 11.25) / 22.5 = 1.39
    // would give 1, but with no rotation 20 degrees is expected to give 0. Keep both kinds of row
    // when changing the choice.
    double rotationDegrees;
    PL_TOGGLE oldEyes;
    Want want;
  } cases[] = {
      {"20", {{ORIENT, Orient(20)}}, 0, PL_TOGGLE_OFF, {65, 0}},
      {"22.5", {{ORIENT, Orient(22.5)}}, 0, PL_TOGGLE_OFF, {65, 1}},
      {"350", {{ORIENT, Orient(350)}}, 0, PL_TOGGLE_OFF, {65, 0}},
      {"180", {{ORIENT, Orient(180)}}, 0, PL_TOGGLE_ON, {66, 8}},
      // 20 - 90 = -70, made positive: 290, (290 + 11.25) / 22.5 = 13.4.
      {"20 on a chart turned 90", {{ORIENT, Orient(20)}}, 90, PL_TOGGLE_OFF, {65, 13}},
      // 20 + 360 - 270 = 110, (110 + 11.25) / 22.5 = 5.4.
      {"20 on a chart turned 270", {{ORIENT, Orient(20)}}, 270, PL_TOGGLE_OFF, {65, 5}},
      {"no orientation", {}, 90, PL_TOGGLE_OFF, {65, 0}},
      {"360", {{ORIENT, Orient(360)}}, 0, PL_TOGGLE_OFF, {65, PL_NO_SYMBOL}},
  };
  for (const auto& c : cases) {
    settings.OldEyesOn = c.oldEyes;
    // Set before the query on every row, since the rotation object lives in the fixture and would
    // otherwise keep the previous row's angle.
    gr_SetRotationAngle(&rot, c.rotationDegrees);
    Expect(Ask(184, 215, c.attributes), c.want, c.name);
  }
  gr_SetRotationAngle(&rot, 0.0);
  // Expects slot 65 and not 66, which relies on the last table row having left old eyes off.
  Expect(Ask(184, 216, {}), {65, PL_NO_SYMBOL}, "another class");
}

}  // namespace

namespace {

// More attribute numbers, used as keys by the two tests below.
constexpr int BOYSHP = 2, CATLMK = 36, CATMOR = 39, CATPRA = 48, CATSIL = 59, COLOUR = 72, FUNCTN = 89,
              SUBCAT = 199;

// In the INT presentation the category alone is often not enough: category 17 gives 47, but 4 with
// function 21 and 46 with function 30. Where the attributes are missing a general symbol for the
// class is used, such as 2 for class 19 and 41 for class 107.
TEST_F(Choosers, LandmarksAndPorts) {
  const struct {
    const char* name;
    UCHAR code;
    U8 cls;
    // Category 7 moorings are drawn by buoy shape and colour, so those rows need all three
    // attributes; the row with category 1 needs no others.
    std::map<int, std::vector<U8>> attributes;
    PL_PRESENTATION type;
    PL_TOGGLE oldEyes;
    // The range matters for the mooring buoys: the red can is 60, 50 when far and 53, 54 when
    // near. The index does not simply shift by one as it does for wrecks and rocks.
    FLOAT range;
    Want want;
  } cases[] = {
      {"US landmark", 64, 76, {{CATLMK, TEST_PL_List({17})}}, PL_TOGGLE_US, PL_TOGGLE_OFF, 1, {55, 21}},
      {"INT church", 64, 19, {{FUNCTN, TEST_PL_List({20})}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 4}},
      {"INT temple", 64, 19, {{FUNCTN, TEST_PL_List({24})}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 42}},
      {"INT mosque", 64, 19, {{FUNCTN, TEST_PL_List({26})}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 28}},
      {"INT building", 64, 19, {}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 2}},
      {"INT radio mast", 64, 76, {{CATLMK, TEST_PL_List({7})}, {FUNCTN, TEST_PL_List({31})}}, PL_TOGGLE_INT,
       PL_TOGGLE_OFF, 1, {55, 29}},
      {"INT mast", 64, 76, {{CATLMK, TEST_PL_List({7})}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 30}},
      {"INT church tower", 64, 76, {{CATLMK, TEST_PL_List({17})}, {FUNCTN, TEST_PL_List({21})}}, PL_TOGGLE_INT,
       PL_TOGGLE_OFF, 1, {55, 4}},
      {"INT television tower", 64, 76, {{CATLMK, TEST_PL_List({17})}, {FUNCTN, TEST_PL_List({30})}}, PL_TOGGLE_INT,
       PL_TOGGLE_OFF, 1, {55, 46}},
      {"INT tower", 64, 76, {{CATLMK, TEST_PL_List({17})}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 47}},
      {"INT windmill", 64, 76, {{CATLMK, TEST_PL_List({18})}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 51}},
      {"INT minaret", 64, 76, {{CATLMK, TEST_PL_List({20})}, {FUNCTN, TEST_PL_List({27})}}, PL_TOGGLE_INT,
       PL_TOGGLE_OFF, 1, {55, 28}},
      {"INT cairn", 64, 76, {{CATLMK, TEST_PL_List({1})}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {53, 152}},
      {"INT cairn, old eyes", 64, 76, {{CATLMK, TEST_PL_List({1})}}, PL_TOGGLE_INT, PL_TOGGLE_ON, 1, {52, 152}},
      {"INT quarry", 64, 107, {{CATPRA, TEST_PL_Enum(1)}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 24}},
      {"INT production area", 64, 107, {}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 41}},
      {"INT tank", 64, 128, {{CATSIL, TEST_PL_Enum(2)}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 44}},
      {"INT other class", 64, 57 + 1, {}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 21}},
      {"US mooring", 104, 94, {}, PL_TOGGLE_US, PL_TOGGLE_OFF, 1, {55, 26}},
      {"US other port", 104, 93, {}, PL_TOGGLE_US, PL_TOGGLE_OFF, 1, {55, 10}},
      {"INT red mooring can far", 104, 94,
       {{CATMOR, TEST_PL_Enum(7)}, {BOYSHP, TEST_PL_Enum(2)}, {COLOUR, TEST_PL_List({3})}}, PL_TOGGLE_INT,
       PL_TOGGLE_OFF, 1, {60, 50}},
      {"INT red mooring can near", 104, 94,
       {{CATMOR, TEST_PL_Enum(7)}, {BOYSHP, TEST_PL_Enum(2)}, {COLOUR, TEST_PL_List({3})}}, PL_TOGGLE_INT,
       PL_TOGGLE_OFF, 0.5, {53, 54}},
      {"INT brown mooring barrel, old eyes near", 104, 94,
       {{CATMOR, TEST_PL_Enum(7)}, {BOYSHP, TEST_PL_Enum(6)}, {COLOUR, TEST_PL_List({8})}}, PL_TOGGLE_INT,
       PL_TOGGLE_ON, 0.5, {52, 35}},
      {"INT dolphin", 104, 94, {{CATMOR, TEST_PL_Enum(1)}}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {60, 134}},
      {"INT other port", 104, 93, {}, PL_TOGGLE_INT, PL_TOGGLE_OFF, 1, {55, 10}},
  };
  for (const auto& c : cases) {
    settings.OldEyesOn = c.oldEyes;
    settings.PresentationType = c.type;
    // Both layers share one loop: the row's code, 64 or 104, tells Ask which kind of layer to
    // write and query.
    Expect(Ask(c.code, c.cls, c.attributes, c.range), c.want, c.name);
  }
}

// A subcategory gives a symbol only together with category 208: subcategory 1 is symbol 40 there
// but nothing under 207. Within 208, subcategories 4 and 6 have no symbol, and class 201 without a
// subcategory has none either. Another class gets symbol 10 without either value.
TEST_F(Choosers, AnnotationSymbolsBySubcategory) {
  const struct {
    const char* name;
    U8 cls;
    std::map<int, std::vector<U8>> attributes;
    // Passed straight to pl_DrawAnnotation rather than stored in the feature, which is why these
    // rows cannot go through Ask.
    SINT category;
    Want want;
  } cases[] = {
      {"another class", 200, {}, 0, {55, 10}},
      {"class 201", 201, {}, 0, {55, PL_NO_SYMBOL}},
      {"subcategory 1 in 208", 201, {{SUBCAT, TEST_PL_Enum(1)}}, 208, {55, 40}},
      {"subcategory 2 in 208", 201, {{SUBCAT, TEST_PL_Enum(2)}}, 208, {55, 39}},
      {"subcategory 3 in 208", 201, {{SUBCAT, TEST_PL_Enum(3)}}, 208, {55, 35}},
      {"subcategory 4 in 208", 201, {{SUBCAT, TEST_PL_Enum(4)}}, 208, {55, PL_NO_SYMBOL}},
      {"subcategory 5 in 208", 201, {{SUBCAT, TEST_PL_Enum(5)}}, 208, {55, 6}},
      {"subcategory 6 in 208", 201, {{SUBCAT, TEST_PL_Enum(6)}}, 208, {55, PL_NO_SYMBOL}},
      {"subcategory 1 in 207", 201, {{SUBCAT, TEST_PL_Enum(1)}}, 207, {55, PL_NO_SYMBOL}},
  };
  for (const auto& c : cases) {
    TEST_PlLayer layer{16};
    layer.features.push_back(TEST_PlFeature{40, c.cls, 0x0F, c.attributes, {}, {}, 250, 250});
    header = TEST_PL_WriteMap({layer});
    // The fixture's map is replaced on every row, so the contexts below are created anew and never
    // refer to an earlier row's map.
    map = TEST_PL_Map(header, 16, 16);
    LAYERCONTEXT2 lc{};
    FEATURECONTEXT2 fc{};
    // Fatal checks are possible here, in a test body, and stop the test before a feature that was
    // not found is passed on.
    ASSERT_EQ(ch2_GetLayer(map.get(), &lc, 1), ENG_SUCCESS);
    ASSERT_EQ(ch2_GetFeature(map.get(), &lc, &fc, 0), ENG_SUCCESS);
    POINT_SYMBOL_DATA out;
    // As in Ask, the filler lets the checks below tell written fields from forgotten ones.
    std::memset(&out, 0xAB, sizeof out);
    ASSERT_EQ(pl_DrawAnnotation(map.get(), &fc, nullptr, &settings, c.category, &out), ENG_SUCCESS) << c.name;
    Expect(out, c.want, c.name);
    // The label must be written as empty even where a symbol is chosen.
    EXPECT_STREQ(reinterpret_cast<const char*>(out.ucText), "") << c.name;
  }
}

}  // namespace
