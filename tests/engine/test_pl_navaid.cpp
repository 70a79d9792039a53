// Navaids and lights: symbols by colour, shape and category in both presentations, the groups
// of one structure, and the light sectors drawn into a canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "engine/ch2/ch2_attribute.h"
#include "engine/pl/pl_navaid.h"
#include "engine/pl/pl_tables.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/chart_render.h"
#include "support/engine_canvas.h"

namespace {

// Attribute codes, used as the keys of a test feature's attribute map. They count when a map is
// loaded and read back; the symbol tests fill the attribute structures by hand instead.
constexpr int COLOUR = 72, LITVIS = 102, SECTR1 = 122, SECTR2 = 123, BOYSHP = 2;

// SetUp stores 0x1000 + i in entry i, so a pixel read back from a canvas tells which engine colour
// drew it: 0x1009 is colour 9. An untouched pixel is 0 and so can't be mistaken for colour 0,
// which reads 0x1000.
U16 s_palette[256];

// The attributes of one navaid, with 255 standing for an absent one. The cases fill it by
// position, so the field order matters: {{4}, 255, 255, 2} sets the colour list to 4 and marsys to
// 2, and {{}, 255, 24} sets topshp to 24.
struct Nav {
  std::vector<ULONG> colours;
  ULONG catras = 255, topshp = 255, marsys = 255, boyshp = 255, bcnshp = 255, catcam = 255;
};

// Turns a Nav into the engine's structure. Colour slots past the list stay 255: {3, 4} gives 3, 4
// and thirteen times 255, with a count of 2.
NAVAID_DATA Data(const Nav& n) {
  NAVAID_DATA d;
  for (ULONG& c : d.ulColour) c = 255;
  for (size_t i = 0; i < n.colours.size() && i < 15; ++i) d.ulColour[i] = n.colours[i];
  // The count is the full length of the list, while the loop above copies at most 15 entries, so a
  // case must not list more than 15 colours.
  d.iNoInList = static_cast<SINT>(n.colours.size());
  d.ulCatras = n.catras;
  d.ulTopshp = n.topshp;
  d.ulMarsys = n.marsys;
  d.ulBoyshp = n.boyshp;
  d.ulBcnshp = n.bcnshp;
  d.ulCatcam = n.catcam;
  return d;
}

// Builds a light whose three lists are absent (255) except for the given colours and the first
// category. Visibility stays absent here; the sector tests write ulLitvis[0] themselves
// afterwards.
LIGHT_DATA Light(std::vector<ULONG> colours, ULONG catlit = 255, FLOAT valnmr = 0) {
  LIGHT_DATA l;
  for (SINT i = 0; i < 15; ++i) l.ulColour[i] = l.ulCatlit[i] = l.ulLitvis[i] = 255;
  for (size_t i = 0; i < colours.size() && i < 15; ++i) l.ulColour[i] = colours[i];
  l.ulCatlit[0] = catlit;
  l.fValnmr = valnmr;
  return l;
}

// Sector bearings are stored in hundredths of a degree as an unsigned word.
std::vector<U8> Bearing(double degrees) {
  // Adding 0.5 before the cast rounds to the nearest hundredth. The low byte comes first: 90
  // degrees is 9000, or 0x2328, and is stored as 0x28, 0x23. The bearing must not be negative, and
  // must stay below 655.36 to fit the word.
  const unsigned v = static_cast<unsigned>(degrees * 100 + 0.5);
  return {U8(v), U8(v >> 8)};
}

// Gives each test an engine with its bitmap tables installed, a known palette and a small map. The
// symbol tests call the choosers directly with hand-filled attributes and use the map for its
// range, so the default feature from SetUp is enough for them. The group tests call Load with
// features of their own.
class Navaids : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_CHART_vInstall();
    for (int i = 0; i < 256; ++i) s_palette[i] = static_cast<U16>(0x1000 + i);
    gr_SetColorPalette(s_palette, 256);
    // A fatal failure here makes GoogleTest skip the test body but still call TearDown, so no test
    // runs without its bitmap tables.
    ASSERT_EQ(plt_InstallPatternsAndBitmaps(), ENG_SUCCESS);
    TEST_PlLayer layer{88};
    layer.features.push_back(TEST_PlFeature{40, 14, 0x0F, {}, {}, {}, 250, 250});
    Load({layer});
  }
  void TearDown() override { TEST_CHART_vUninstall(); }

  // Replaces the map and its header. Settings made on the old map, such as fRange, are lost with
  // it, so a test has to set them after this call.
  void Load(const std::vector<TEST_PlLayer>& layers) {
    header = TEST_PL_WriteMap(layers);
    map = TEST_PL_Map(header, 16, 16);
  }

  // Every feature of the first layer.
  std::vector<FEATURECONTEXT2> Features() {
    std::vector<FEATURECONTEXT2> out;
    LAYERCONTEXT2 lc{};
    EXPECT_EQ(ch2_GetLayer(map.get(), &lc, 1), ENG_SUCCESS);
    for (;;) {
      FEATURECONTEXT2 fc{};
      // The reader goes on from the context it is given, so each round after the first starts from
      // a copy of the last feature found. The zeroed context of the first round yields the first
      // feature.
      if (!out.empty()) fc = out.back();
      // Whatever result is not a success ends the walk, a damaged record as well as the normal
      // end. Tests that depend on the number of features therefore check the size of what they
      // get.
      if (ch2_GetFeature(map.get(), &lc, &fc, 0) != ENG_SUCCESS) break;
      out.push_back(fc);
    }
    return out;
  }

  GBITMAPINFO NavaidAt(UCHAR cls, const Nav& n, FLOAT range, PL_PRESENTATION type, PL_TOGGLE oe) {
    map->sMapView.fRange = range;
    NAVAID_DATA d = Data(n);
    // A start value that no expected pivot has: if the chooser left the pivot alone, ExpectPivot
    // would see -9 and fail, also in the cases without a symbol, where it wants 0, 0.
    PIXELPOS pivot{-9, -9};
    const GBITMAPINFO g = pl_ProcessNavaidBitmaps(map.get(), cls, &d, &pivot, type, oe);
    ExpectPivot(g, pivot);
    return g;
  }

  // Compares the pivot returned with a symbol against the engine's own tables: 0, 0 when no symbol
  // was chosen, otherwise the entry at the symbol's number in the table of its slot. Slot 55 has
  // its pivots in a separate array.
  static void ExpectPivot(const GBITMAPINFO& g, PIXELPOS pivot) {
    if (g.ndx == PL_NO_SYMBOL) {
      EXPECT_EQ(pivot.px, 0);
      EXPECT_EQ(pivot.py, 0);
      return;
    }
    const PIXELPOS* pivots = nullptr;
    if (g.type == 55) pivots = Pivot_Table_Point_PLTK;
    else if (const PL_SYMBOL_TABLE* t = PL_psSymbolTableOfSlot(g.type); t != nullptr && g.ndx < t->iCount)
      pivots = t->psPivots;
    // A slot without a symbol table, or a number past the end of its table, leaves nothing to
    // compare with. The slot and symbol checks of the calling test still apply.
    if (pivots == nullptr) return;
    EXPECT_EQ(pivot.px, pivots[g.ndx].px);
    EXPECT_EQ(pivot.py, pivots[g.ndx].py);
  }

  // Constructed before SetUp installs the tables and, as members are destroyed in reverse order,
  // destroyed after map and header. Keep it the first member.
  EngineTablesGuard tables;
  MAPHEADER2 header{};
  std::unique_ptr<MAPCONTEXT2> map;
};

// One symbol choice: the inputs, then the expected slot and the number within that slot. The name
// is printed when a check fails, as the numbers alone would not tell which case it was.
struct Case {
  const char* name;
  UCHAR cls;
  Nav nav;
  FLOAT range;
  PL_TOGGLE oe;
  UCHAR slot, symbol;
};

// These two serve both switches of the navaid calls: old eyes in the symbol tables, and sectors on
// or off in the group tests.
constexpr PL_TOGGLE OFF = PL_TOGGLE_OFF, ON = PL_TOGGLE_ON;
constexpr UCHAR NO = PL_NO_SYMBOL;

TEST_F(Navaids, UsSymbolsByColourShapeAndCategory) {
  // Range and old eyes choose the slot. The isolated danger beacon shows the steps: slot 60 at
  // range 1, 53 at 0.5, and with old eyes 53 and 52, while its number stays 13. Other symbols
  // change their number too, as the cardinal buoy does from 77 in slot 60 to 81 in slot 53. For
  // lateral beacons of one colour, colour and IALA region together pick among 19 to 22.
  const Case cases[] = {
      {"green lateral beacon, IALA B, far", 7, {{4}, 255, 255, 2}, 2, OFF, 53, 20},
      {"red lateral beacon, IALA A", 7, {{3}, 255, 255, 1}, 1, OFF, 53, 19},
      {"green lateral beacon, IALA A, old eyes", 7, {{4}, 255, 255, 1}, 1, ON, 52, 22},
      {"red lateral beacon, IALA B", 7, {{3}, 255, 255, 2}, 1, OFF, 53, 21},
      {"red-green lateral beacon", 7, {{3, 4}}, 1, OFF, 60, 1},
      {"green-red-green lateral beacon", 7, {{4, 3, 4}}, 0.5, OFF, 53, 2},
      {"lateral beacon of three other colours", 7, {{1, 2, 6}}, 1, OFF, NO, NO},
      {"lateral beacon of four colours", 7, {{3, 4, 3, 4}}, 1, OFF, 60, 4},
      {"isolated danger beacon far", 6, {{2, 3, 2}}, 1, OFF, 60, 13},
      {"isolated danger beacon near", 6, {{2, 3, 2}}, 0.5, OFF, 53, 13},
      {"isolated danger beacon near, old eyes", 6, {{2, 3, 2}}, 0.5, ON, 52, 13},
      {"isolated danger beacon far, old eyes", 6, {{2, 3, 2}}, 1, ON, 53, 13},
      {"isolated danger beacon other colours", 6, {{2, 3}}, 1, OFF, 60, 4},
      {"safe water beacon white-red", 8, {{1, 3}}, 1, OFF, 60, 14},
      {"special beacon yellow", 9, {{6}}, 1, OFF, 60, 3},
      {"special beacon brown", 9, {{8}}, 1, OFF, 60, 5},
      {"special beacon grey", 9, {{7}}, 1, OFF, 60, 6},
      {"special beacon two colours", 9, {{6, 8}}, 1, OFF, 60, 4},
      {"cardinal buoy small set", 11, {{2, 6}}, 1, OFF, 60, 77},
      {"cardinal buoy normal set", 11, {{2, 6}}, 0.5, OFF, 53, 81},
      {"lateral buoy red", 14, {{3}}, 1, OFF, 53, 142},
      {"lateral buoy red-green-red", 14, {{3, 4, 3}}, 1, OFF, 53, 145},
      {"lateral buoy green-red", 14, {{4, 3}}, 1, OFF, 53, 150},
      {"lateral buoy without colours", 14, {}, 1, OFF, 53, 141},
      {"lateral buoy, old eyes", 14, {{4}}, 2, ON, 52, 143},
      {"special buoy yellow", 16, {{6}}, 1, OFF, 53, 144},
      {"special buoy red-green", 16, {{3, 4}}, 1, OFF, 53, 149},
      {"daymark triangle up", 40, {{}, 255, 24}, 1, OFF, 53, 154},
      {"daymark other", 40, {{}, 255, 7}, 1, OFF, 53, 153},
      {"topmark 2 cones point to point, small", 143, {{}, 255, 10}, 1, OFF, 60, 145},
      {"topmark 2 cones point to point, normal", 143, {{}, 255, 10}, 0.5, OFF, 53, 168},
      {"topmark shape 7", 143, {{}, 255, 7}, 0.5, OFF, NO, NO},
      {"radar station ramark", 112, {{}, 1}, 1, OFF, 53, 151},
      {"radar station without category", 112, {}, 1, OFF, 55, 10},
      {"radar line", 109, {}, 1, OFF, NO, NO},
      {"light float small", 72, {}, 1, OFF, 60, 138},
      {"light vessel normal", 73, {}, 0.5, OFF, 53, 158},
      {"class without rule", 57, {}, 1, OFF, 55, 17},
  };
  for (const auto& c : cases) {
    const GBITMAPINFO g = NavaidAt(c.cls, c.nav, c.range, PL_TOGGLE_US, c.oe);
    EXPECT_EQ(g.type, c.slot) << c.name;
    EXPECT_EQ(g.ndx, c.symbol) << c.name;
  }
}

TEST_F(Navaids, IntSymbolsByColourShapeAndCategory) {
  // Here the buoy and beacon shapes take part as well. The south buoy and the west beacon pass no
  // category, so the colour orders 6-2 and 6-2-6 are what their direction has to come from. Where
  // the colours fit no rule, a symbol for the shape remains: a spar gives 107 with two colours and
  // also with none.
  const Case cases[] = {
      {"north cardinal conical buoy far", 11, {{2, 6}, 255, 255, 255, 1, 255, 1}, 1, OFF, 60, 65},
      {"north cardinal conical buoy near", 11, {{2, 6}, 255, 255, 255, 1, 255, 1}, 0.5, OFF, 53, 69},
      {"north cardinal conical buoy near, old eyes", 11, {{2, 6}, 255, 255, 255, 1, 255, 1}, 0.5, ON, 52, 69},
      {"north cardinal conical buoy of other colours", 11, {{2, 6, 6}, 255, 255, 255, 1, 255, 1}, 1, OFF, 60, 73},
      {"north cardinal pillar buoy with three colours", 11, {{2, 6, 2}, 255, 255, 255, 4, 255, 1}, 1, OFF, 60, 82},
      {"south cardinal buoy without shape", 11, {{6, 2}}, 1, OFF, 60, 83},
      {"grey special spar buoy", 16, {{7}, 255, 255, 255, 5}, 1, OFF, 60, 113},
      {"grey special spar buoy near", 16, {{7}, 255, 255, 255, 5}, 0.5, OFF, 53, 117},
      {"special spar buoy of two colours", 16, {{7, 6}, 255, 255, 255, 5}, 1, OFF, 60, 107},
      {"special spar buoy of two colours near", 16, {{7, 6}, 255, 255, 255, 5}, 0.5, OFF, 53, 111},
      {"special ice buoy yellow", 16, {{6}, 255, 255, 255, 8}, 1, OFF, 60, 110},
      {"inland red barrel", 12, {{3}, 255, 255, 255, 6}, 1, OFF, 60, 27},
      {"inland red can", 12, {{3}, 255, 255, 255, 2}, 1, OFF, 60, 50},
      {"inland grey pillar", 12, {{7}, 255, 255, 255, 4}, 1, OFF, 60, 136},
      {"inland two colours", 12, {{3, 4}, 255, 255, 255, 6}, 1, OFF, 60, 134},
      {"isolated danger can", 13, {{2, 3, 2}, 255, 255, 255, 2}, 1, OFF, 60, 46},
      {"isolated danger pillar", 13, {{2, 3, 2}, 255, 255, 255, 4}, 1, OFF, 60, 86},
      {"safe water red-white sphere", 15, {{3, 1}, 255, 255, 255, 3}, 1, OFF, 60, 104},
      {"lateral red can", 14, {{3}, 255, 255, 255, 2}, 1, OFF, 60, 34},
      {"lateral green-red on a barrel", 14, {{4, 3}, 255, 255, 255, 6}, 1, OFF, 60, 72},
      {"lateral without colours on a spar", 14, {{}, 255, 255, 255, 5}, 1, OFF, 60, 107},
      {"cardinal pile beacon north", 5, {{2, 6, 2}, 255, 255, 255, 255, 5, 1}, 1, OFF, 60, 9},
      {"cardinal beacon west", 5, {{6, 2, 6}}, 1, OFF, 60, 12},
      {"lateral beacon red-green-red", 7, {{3, 4, 3}}, 1, OFF, 60, 7},
      {"beacon tower without colours", 9, {{}, 255, 255, 255, 255, 3}, 1, OFF, 60, 19},
      {"beacon tower without colours near", 9, {{}, 255, 255, 255, 255, 3}, 0.5, OFF, 53, 23},
      {"cairn near", 9, {{}, 255, 255, 255, 255, 6}, 0.5, OFF, 53, 152},
      {"topmark cone up red", 143, {{3}, 255, 1}, 0.5, OFF, 53, 176},
      {"topmark cone up red small", 143, {{3}, 255, 1}, 1, OFF, 60, 153},
      {"topmark board", 143, {{}, 255, 6}, 0.5, OFF, 53, 172},
      {"topmark unknown shape", 143, {{}, 255, 9}, 0.5, OFF, NO, NO},
      {"light vessel far", 73, {}, 1, OFF, 60, 139},
      {"fog signal", 56, {}, 1, OFF, 53, 156},
      {"class without rule", 57, {}, 1, OFF, 55, 17},
  };
  for (const auto& c : cases) {
    const GBITMAPINFO g = NavaidAt(c.cls, c.nav, c.range, PL_TOGGLE_INT, c.oe);
    EXPECT_EQ(g.type, c.slot) << c.name;
    EXPECT_EQ(g.ndx, c.symbol) << c.name;
  }
}

TEST_F(Navaids, UnreadableRangeOrOtherPresentationChoosesNothing) {
  NAVAID_DATA d = Data({{3}});
  PIXELPOS pivot{};
  // With this map id the range can't be read, and both choosers must then answer with no symbol,
  // whatever the attributes say.
  map->sMapHeader.iMapId = -1;
  EXPECT_EQ(pl_ProcessNavaidBitmaps(map.get(), 14, &d, &pivot, PL_TOGGLE_US, OFF).ndx, NO);
  LIGHT_DATA l = Light({3});
  EXPECT_EQ(pl_ProcessLightBitmaps(map.get(), 0, &l, &pivot, PL_TOGGLE_US, OFF, FALSE).ndx, NO);
  // The id and range are made valid again so that the presentation value alone can explain the
  // missing symbol in the last check.
  map->sMapHeader.iMapId = 0;
  map->sMapView.fRange = 1;
  EXPECT_EQ(pl_ProcessNavaidBitmaps(map.get(), 14, &d, &pivot, END_PL_PRESENTATION, OFF).ndx, NO);
}

TEST_F(Navaids, LightSymbols) {
  // The cases hold several borders. Under INT a light of range 15 counts as major and one of 14.9
  // does not: 7 against 23 in slot 64. Categories 8 and 11 give symbol 0 for a light standing
  // alone, but on a landmark under INT the flood light is drawn by its colour. smallSet overrides
  // the range: at 0.1 it still gives the small red light, slot 64, number 1.
  const struct {
    const char* name;
    UCHAR structure;
    LIGHT_DATA light;
    FLOAT range;
    PL_PRESENTATION type;
    PL_TOGGLE oe;
    BOOL smallSet;
    UCHAR slot, symbol;
  } cases[] = {
      {"red alone far", 0, Light({3}), 1, PL_TOGGLE_US, OFF, FALSE, 64, 1},
      {"red alone near", 0, Light({3}), 0.5, PL_TOGGLE_US, OFF, FALSE, 57, 2},
      {"white alone far, old eyes", 0, Light({1}), 1, PL_TOGGLE_US, ON, FALSE, 57, 1},
      {"yellow alone near, old eyes", 0, Light({6}), 0.5, PL_TOGGLE_US, ON, FALSE, 51, 4},
      {"green on a buoy", 16, Light({4}), 1, PL_TOGGLE_US, OFF, FALSE, 57, 12},
      {"green on a buoy, old eyes", 14, Light({4}), 1, PL_TOGGLE_US, ON, FALSE, 51, 12},
      {"flood light", 0, Light({3}, 8), 1, PL_TOGGLE_US, OFF, FALSE, 57, 0},
      {"spotlight, old eyes", 0, Light({3}, 11), 1, PL_TOGGLE_US, ON, FALSE, 51, 0},
      {"strip light", 0, Light({3}, 9), 1, PL_TOGGLE_US, OFF, FALSE, 57, 9},
      {"red small set", 0, Light({3}), 0.1, PL_TOGGLE_US, OFF, TRUE, 64, 1},
      {"INT green major far", 0, Light({4}, 255, 15), 1, PL_TOGGLE_INT, OFF, FALSE, 64, 7},
      {"INT green far", 0, Light({4}, 255, 14.9), 1, PL_TOGGLE_INT, OFF, FALSE, 64, 23},
      {"INT red near", 0, Light({3}), 0.5, PL_TOGGLE_INT, OFF, FALSE, 64, 18},
      {"INT white major near", 0, Light({1}, 255, 20), 0.5, PL_TOGGLE_INT, OFF, FALSE, 64, 13},
      {"INT red near, old eyes", 0, Light({3}), 0.5, PL_TOGGLE_INT, ON, FALSE, 63, 1},
      {"INT major near, old eyes", 0, Light({3}, 255, 15), 0.5, PL_TOGGLE_INT, ON, FALSE, 63, 5},
      {"INT yellow on a landmark", 76, Light({6}), 1, PL_TOGGLE_INT, OFF, FALSE, 64, 3},
      {"INT flood light on a landmark", 76, Light({3}, 8), 1, PL_TOGGLE_INT, OFF, FALSE, 64, 1},
      {"INT flood light alone", 0, Light({3}, 8), 1, PL_TOGGLE_INT, OFF, FALSE, 57, 0},
  };
  // Taken by value on purpose: the call gets a pointer to the light, and the copy is modifiable
  // while the table is const.
  for (auto c : cases) {
    map->sMapView.fRange = c.range;
    PIXELPOS pivot{-9, -9};
    const GBITMAPINFO g = pl_ProcessLightBitmaps(map.get(), c.structure, &c.light, &pivot, c.type, c.oe, c.smallSet);
    EXPECT_EQ(g.type, c.slot) << c.name;
    EXPECT_EQ(g.ndx, c.symbol) << c.name;
    ExpectPivot(g, pivot);
  }
}

// Adds the walk over a whole layer. A group is a run of features belonging to one structure: a set
// group flag says that more members follow, and the first feature without it closes the group.
class Groups : public Navaids {
 protected:
  // Runs the features of the first layer through the navaid pass; group flags as given.
  std::vector<GBITMAPINFO> Run(std::vector<bool> grouped, PL_TOGGLE sectors, PL_PRESENTATION type,
                               EngineCanvas* canvas, std::vector<int>* inkAfter = nullptr,
                               ERRORCODE* last = nullptr) {
    // Returns one entry for each feature processed with success, so a result shorter than the
    // layer means that the walk was cut off by an error. The two group structures live outside the
    // loop because members collected from one feature are needed when a later one closes the
    // group.
    std::vector<GBITMAPINFO> out;
    NAVAID_GROUPDATA navaids;
    LIGHT_GROUPDATA lights;
    pl_ClearNavaidGroupData(&navaids);
    pl_ClearLightGroupData(&lights);
    std::vector<FEATURECONTEXT2> fs = Features();
    for (size_t i = 0; i < fs.size(); ++i) {
      // Overrides the flag read from the map. Features beyond the end of the given list count as
      // not grouped, so a short list closes the group at the next feature.
      fs[i].sFeatureRecordInfo.bGroupFlag = i < grouped.size() && grouped[i] ? TRUE : FALSE;
      GBITMAPINFO g{};
      PIXELPOS pivot{};
      char text[PL_LABEL_BYTES];
      // Without a canvas the graphics context is null: the symbols are still chosen, which is
      // enough for tests that look at numbers. The light stands at 150, 150, the middle of the 300
      // by 300 canvases.
      const ERRORCODE e = pl_DrawNavaids(map.get(), &fs[i], canvas ? canvas->gc() : nullptr, &g, &pivot, 150, 150, 0.0,
                                         text, sectors, type, &navaids, &lights, OFF, FALSE);
      // Stored before the break, so the caller also sees the error that ended the walk and not
      // just the last success.
      if (last) *last = e;
      if (e != ENG_SUCCESS) break;
      out.push_back(g);
      // Counts the ink of the whole canvas, not what this feature added. A value that stays at 0
      // means that nothing has been drawn up to here.
      if (inkAfter && canvas) inkAfter->push_back(canvas->countNot(0));
    }
    return out;
  }
};

TEST_F(Groups, BuoyTopmarkAndTwoSectorLights) {
  TEST_PlLayer layer{88};
  // A green buoy, its topmark and two lights, green from 0 to 90 and red from 90 to 180 degrees.
  // The flags true, true, true, false used below make one group of the four.
  layer.features.push_back(TEST_PlFeature{40, 14, 0x0F, {{COLOUR, TEST_PL_List({4})}, {BOYSHP, TEST_PL_Enum(2)}}, {}, {}, 250, 250});
  layer.features.push_back(TEST_PlFeature{40, 143, 0x0F, {}, {}, {}, 250, 250});
  layer.features.push_back(TEST_PlFeature{40, 71, 0x0F, {{COLOUR, TEST_PL_List({4})}, {SECTR1, Bearing(0)}, {SECTR2, Bearing(90)}}, {}, {}, 250, 250});
  layer.features.push_back(TEST_PlFeature{40, 71, 0x0F, {{COLOUR, TEST_PL_List({3})}, {SECTR1, Bearing(90)}, {SECTR2, Bearing(180)}}, {}, {}, 250, 250});
  Load({layer});
  map->sMapView.fRange = 1;
  // Sectors off: the lights take the buoy light symbols (normal lights, 10 + colour).
  std::vector<GBITMAPINFO> g = Run({true, true, true, false}, OFF, PL_TOGGLE_US, nullptr);
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0].type, 53);
  EXPECT_EQ(g[0].ndx, 143);
  EXPECT_EQ(g[2].type, 57);
  EXPECT_EQ(g[2].ndx, 12);
  EXPECT_EQ(g[3].type, 57);
  EXPECT_EQ(g[3].ndx, 11);
  // Sectors on: point symbol 52, and nothing drawn before the group's fourth feature.
  EngineCanvas canvas(300, 300);
  std::vector<int> ink;
  g = Run({true, true, true, false}, ON, PL_TOGGLE_US, &canvas, &ink);
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[2].type, 55);
  EXPECT_EQ(g[2].ndx, 52);
  EXPECT_EQ(g[3].ndx, 52);
  ASSERT_EQ(ink.size(), 4u);
  // The third feature already has its symbol, but no sector is on the canvas yet. Sectors have to
  // wait for the closing member, since their radii depend on the other sectors of the group.
  EXPECT_EQ(ink[2], 0);
  EXPECT_GT(ink[3], 0);
  // Under INT on a floating aid: 53.
  g = Run({true, true, true, false}, ON, PL_TOGGLE_INT, nullptr);
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[2].ndx, 53);
}

TEST_F(Groups, AThirtyFirstMemberEndsTheLayer) {
  // Once with lights and once with buoys, because the two kinds are collected in separate
  // structures and each has its own limit.
  for (U8 cls : {U8(71), U8(14)}) {
    TEST_PlLayer layer{88};
    for (int i = 0; i < 31; ++i) layer.features.push_back(TEST_PlFeature{40, cls, 0x0F, {}, {}, {}, 250, 250});
    Load({layer});
    map->sMapView.fRange = 1;
    ERRORCODE last = 0;
    const std::vector<GBITMAPINFO> g = Run(std::vector<bool>(31, true), OFF, PL_TOGGLE_US, nullptr, nullptr, &last);
    // With every flag set the group never closes. Thirty members fit; the thirty-first is refused,
    // Run stops there and passes the error out through last.
    EXPECT_EQ(g.size(), 30u) << int(cls);
    EXPECT_EQ(last, PL_ERR_GROUP_FULL) << int(cls);
  }
}

// Sector drawing: pixels by their distance from the light and their colour.
class Sectors : public Navaids {
 protected:
  static constexpr SINT X = 150, Y = 150;
  // The light group of the given sectors (bearings, colour, visibility).
  struct S {
    // Sector limits in degrees. Equal limits, such as 0 and 0, mean a full circle without legs.
    double s1, s2;
    ULONG colour;
    ULONG litvis = 255;
  };
  // Fills a light group directly and draws it, so the arcs can be tested without a map or the
  // navaid pass. The list must stay within the group's 30 members.
  void Draw(EngineCanvas& canvas, const std::vector<S>& sectors) {
    LIGHT_GROUPDATA lights;
    pl_ClearLightGroupData(&lights);
    for (const S& s : sectors) {
      // iIndex is the index of the last member and is -1 in a cleared group, so it is raised
      // before use and the first sector lands in entry 0.
      const SINT i = ++lights.iIndex;
      lights.sLightData[i] = Light({s.colour});
      lights.sLightData[i].ulLitvis[0] = s.litvis;
      lights.sSectorData[i] = {s.s1, s.s2, TRUE};
    }
    pl_DrawLightSectors(canvas.gc(), &lights, X, Y, 0.0);
  }
  // Distances from the light of the pixels of a colour; y up.
  static std::vector<double> Distances(const EngineCanvas& c, SINT colour, std::vector<std::pair<SINT, SINT>>* at = nullptr) {
    std::vector<double> d;
    for (SINT row = 0; row < c.height(); ++row) {
      for (SINT x = 0; x < c.width(); ++x) {
        if (c.pixel(x, row) != 0x1000 + colour) continue;
        // Canvas rows count from the top, but positions count y upwards. On a canvas 300 high the
        // light's y of 150 is row 149.
        const SINT y = c.height() - 1 - row;
        d.push_back(std::hypot(x - X, y - Y));
        if (at) at->push_back({x - X, y - Y});
      }
    }
    return d;
  }
};

TEST_F(Sectors, AFullCircleOfRadiusThirty) {
  EngineCanvas canvas(300, 300);
  Draw(canvas, {{0, 0, 3}});
  const std::vector<double> d = Distances(canvas, 9);
  // The circumference at radius 30 is about 188 pixels, so more than 150 shows that the circle is
  // closed apart from small gaps.
  ASSERT_GT(d.size(), 150u);
  for (double v : d) EXPECT_NEAR(v, 30, 3);
  EXPECT_EQ(canvas.countNot(0), static_cast<int>(d.size()));   // no legs
  EXPECT_EQ(canvas.gc()->DrTool, STD_PEN);
  EXPECT_FALSE(canvas.gc()->ptrnattrib.status);
}

TEST_F(Sectors, ARedSectorWithItsLegs) {
  EngineCanvas canvas(300, 300);
  // Sector limits are bearings from the ship to the light. A ship that sees the light between 0
  // and 90 degrees is south to west of it, which is why the arc is expected at the lower left.
  Draw(canvas, {{0, 90, 3}});
  std::vector<std::pair<SINT, SINT>> arc, legs;
  const std::vector<double> d = Distances(canvas, 9, &arc);
  // A quarter of a circle of radius 60 is about 94 pixels long. The radius is twice that of the
  // full circle.
  ASSERT_GT(d.size(), 60u);
  for (double v : d) EXPECT_NEAR(v, 60, 3);
  // From (-90 - 90) to (-90 - 0) degrees: the lower left quarter (y up).
  for (auto [x, y] : arc) {
    // One pixel of slack, because the arc is drawn with a thick pen and spills slightly over the
    // axes.
    EXPECT_LE(x, 1);
    EXPECT_LE(y, 1);
  }
  // Legs at -180 and -90 degrees: dotted colour 8 along the row and the column of the light,
  // from 5 pixels out to 145.
  Distances(canvas, 8, &legs);
  ASSERT_GT(legs.size(), 40u);
  // The position check below would also accept a single leg or a short stub. These two flags
  // require both legs, each reaching more than 100 pixels out.
  bool left = false, down = false;
  for (auto [x, y] : legs) {
    EXPECT_TRUE((y == 0 && x <= -5 && x >= -145) || (x == 0 && y <= -5 && y >= -145)) << x << "," << y;
    left |= y == 0 && x < -100;
    down |= x == 0 && y < -100;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(down);
  // From 5 to 145 is 141 pixels a leg, so two solid legs would give 282.
  EXPECT_LT(legs.size(), 2u * 141u);   // dotted, not solid
  EXPECT_EQ(canvas.gc()->DrTool, STD_PEN);
  EXPECT_FALSE(canvas.gc()->ptrnattrib.status);
}

TEST_F(Sectors, TheNarrowerOfOverlappingSectorsIsDrawnFurtherOut) {
  {
    EngineCanvas canvas(300, 300);
    // The sectors share 60 to 90 degrees. The second is 60 degrees wide against 90, so its whole
    // arc moves out to radius 90, not just the shared part.
    Draw(canvas, {{0, 90, 3}, {60, 120, 4}});
    for (double v : Distances(canvas, 9)) EXPECT_NEAR(v, 60, 3);
    const std::vector<double> green = Distances(canvas, 10);
    ASSERT_FALSE(green.empty());
    for (double v : green) EXPECT_NEAR(v, 90, 3);
  }
  {
    EngineCanvas canvas(300, 300);
    // Sectors that merely touch at 90 degrees don't count as overlapping, and both stay at radius
    // 60.
    Draw(canvas, {{0, 90, 3}, {90, 180, 4}});
    for (double v : Distances(canvas, 9)) EXPECT_NEAR(v, 60, 3);
    const std::vector<double> green = Distances(canvas, 10);
    ASSERT_FALSE(green.empty());
    for (double v : green) EXPECT_NEAR(v, 60, 3);
  }
}

TEST_F(Sectors, AFaintLightIsDashedThinAndGrey) {
  EngineCanvas solid(300, 300), faint(300, 300);
  Draw(solid, {{0, 0, 3}});
  // The fourth value is the visibility. Apart from it the two lights are the same, so the
  // differences checked below come from it.
  Draw(faint, {{0, 0, 3, 3}});
  const std::vector<double> d = Distances(faint, 8);
  ASSERT_FALSE(d.empty());
  for (double v : d) EXPECT_NEAR(v, 30, 1.5);
  EXPECT_EQ(faint.countNot(0), static_cast<int>(d.size()));
  EXPECT_LT(d.size() * 2, Distances(solid, 9).size());   // one pixel wide and dashed
}

}  // namespace

namespace {

// A sector light under INT without a floating aid: small lights 4, or 12 near or with old
// eyes; the new large lights' 4 with old eyes near. A group left open draws nothing.
TEST_F(Groups, IntSectorLightsWithoutAFloatingAidAndOpenGroups) {
  TEST_PlLayer layer{88};
  layer.features.push_back(TEST_PlFeature{40, 71, 0x0F, {{COLOUR, TEST_PL_List({3})}, {SECTR1, Bearing(10)}, {SECTR2, Bearing(50)}}, {}, {}, 250, 250});
  Load({layer});
  const struct {
    FLOAT range;
    PL_TOGGLE oe;
    UCHAR slot, symbol;
  } cases[] = {{1, OFF, 64, 4}, {0.5, OFF, 64, 12}, {1, ON, 64, 12}, {0.5, ON, 63, 4}};
  for (const auto& c : cases) {
    map->sMapView.fRange = c.range;
    NAVAID_GROUPDATA navaids;
    LIGHT_GROUPDATA lights;
    pl_ClearNavaidGroupData(&navaids);
    pl_ClearLightGroupData(&lights);
    // The group flag is used as the map gives it, unlike in Run. It is not set, so this light
    // closes its group at once.
    FEATURECONTEXT2 f = Features().at(0);
    GBITMAPINFO g{};
    PIXELPOS pivot{};
    ASSERT_EQ(pl_DrawNavaids(map.get(), &f, nullptr, &g, &pivot, 0, 0, 0.0, nullptr, ON, PL_TOGGLE_INT, &navaids,
                             &lights, c.oe, FALSE),
              ENG_SUCCESS);
    EXPECT_EQ(g.type, c.slot) << c.range << " " << c.oe;
    EXPECT_EQ(g.ndx, c.symbol) << c.range << " " << c.oe;
    EXPECT_EQ(lights.iIndex, -1);   // the group ended and was emptied
  }
  map->sMapView.fRange = 1;
  EngineCanvas canvas(300, 300);
  std::vector<int> ink;
  // The flag promises another member that never comes. The next Run starts with cleared groups, so
  // the light held back here is not drawn later either.
  const std::vector<GBITMAPINFO> g = Run({true}, ON, PL_TOGGLE_US, &canvas, &ink);
  ASSERT_EQ(ink.size(), 1u);
  EXPECT_EQ(ink[0], 0);
  // The same canvas and ink list go on: this run adds the second count, and as the first was 0 the
  // ink must come from the closed group.
  const std::vector<GBITMAPINFO> closed = Run({false}, ON, PL_TOGGLE_US, &canvas, &ink);
  ASSERT_EQ(ink.size(), 2u);
  EXPECT_GT(ink[1], 0);
}

}  // namespace
