// Land, land lines and navaids of the perspective view over small hand-written maps (100 m per
// grid unit over Mercator 0..100,000 m), drawn into a test bitmap with a palette of distinct
// entries.
#include <gtest/gtest.h>

#include <vector>

#include "board/navmath/u_nav_highway.h"
#include "chart/render/t_chart_highway_land.h"
#include "chart/sources/u_chart_cache.h"
#include "engine/ch2/ch2_attribute.h"
#include "engine/gr/gr_context.h"
#include "gfx/raster/g_pixel.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

// Renders small maps built from lists of features and checks two outputs: pixels in the bitmap,
// and the symbols recorded by a trace hook. A test describes layers, passes them to Load, which
// builds the map with its layers switched off, and calls a render function with the view data in
// nvi. SetUp fixes that view at scale 17, looking north from 50,000 m east and 20,000 m north, and
// tests move the centre or the scale from there. The trace callbacks append to file globals, which
// SetUp clears and some tests clear again between calls.
constexpr S32 E = 2048;  // scale 17
constexpr S32 PPM = 17 << 15;
constexpr UCHAR BOYLAT = 14, LIGHTS = 71;

struct Symbol {
  UCHAR cls;
  GBITMAPINFO symbol;
  NAVAID_DATA navaid;
  LIGHT_DATA light;
};
std::vector<Symbol> g_symbols;
std::vector<BOOLEAN> g_workArea;
// Copies everything by value, so the record does not depend on the renderer's data after the
// callback returns. Navaid or light data may be null; that part of the record then stays zero,
// which differs from the 255 the tests expect for an absent attribute.
void OnSymbol(UCHAR cls, const GBITMAPINFO* s, S32, S32, const NAVAID_DATA* n, const LIGHT_DATA* l) {
  Symbol r{cls, *s, {}, {}};
  if (n != nullptr) r.navaid = *n;
  if (l != nullptr) r.light = *l;
  g_symbols.push_back(r);
}
void OnWorkArea(BOOLEAN b) { g_workArea.push_back(b); }

class HighwayLand : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    TEST_CHART_vInstall();
    U_CHART_CACHE_vRegisterReaderThread();
    PLT_CONSTDBASE settings;
    ASSERT_TRUE(TEST_PL_bDefaultSetup(palette, &nvi.RotContext, &settings));
    g_symbols.clear();
    g_workArea.clear();
    const T_CHART_HIGHWAY_TRACE trace{OnSymbol, OnWorkArea};
    // Installed for the whole test and taken out again in TearDown, so later tests do not report
    // into these lists.
    T_CHART_HIGHWAY_vSetTrace(&trace);
    store.assign(1024 * 600 / 2, 0);
    TEST_vBitmapOver(&screen, &store, 1024, 600);
    // Needs the bitmap set up first, since the graphics context takes its pixel buffer from it.
    // Engine drawing and the pixel checks thus work on the same memory.
    gr_InitGC(&nvi.GrContext, PIXELDIM{1024, 600}, screen.pBuffer);
    nvi.pBitmap = &screen;
    nvi.CenterOffset = POINT{512, 596};
    nvi.nEyeOffsetMM = E;
    nvi.nPixelsPerMMM = PPM;
    nvi.ptOffsetCenterMM = POINT{50000, 20000};
  }
  void TearDown() override {
    T_CHART_HIGHWAY_vSetTrace(nullptr);
    TEST_CHART_vUninstall();
  }
  // The header is written before the map context is built from it. Both are members, so a second
  // Load in the same test replaces the first map.
  void Load(const std::vector<TEST_PlLayer>& layers) {
    header = TEST_PL_WriteMap(layers);
    map = TEST_PL_Map(header, 1000, 1000);
    ch2_SetAllLayersOff(map.get());
  }
  // Compares against the palette entry of one engine colour. It gives a meaningful count because
  // the palette's entries are distinct.
  S32 Count(GL_COLOUR engineColour) {
    S32 n = 0;
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 1024; x++) n += G_PIXEL_colorGetPhysicalPixel(&screen, x, y) == palette[engineColour] ? 1 : 0;
    return n;
  }
  // Positions are in metres, unlike the chains and areas of the other tests, which use grid units
  // of 100 m: a navaid at 24,000 m north has y 24000, a line there 240.
  static TEST_PlFeature Point(UCHAR cls, S32 x, S32 y, std::map<int, std::vector<U8>> attributes = {}) {
    return TEST_PlFeature{40, cls, 0x0F, std::move(attributes), {}, {}, x, y};
  }
  U16 palette[256];
  NAV_VIEW_INFO nvi{};
  MAPHEADER2 header{};
  std::unique_ptr<MAPCONTEXT2> map;
  std::vector<U32> store;
  BITMAP screen{};
};

TEST_F(HighwayLand, ANavaidAtTheHorizonIsDrawnAndOneMetreFurtherIsNot) {
  TEST_PlLayer navaids{T_CHART_HIGHWAY_NAVAIDS};
  navaids.features.push_back(Point(BOYLAT, 50000, 40000, {{2, TEST_PL_Enum(2)}, {72, TEST_PL_List({3})}}));
  Load({navaids});
  struct Case {
    S32 centreY;
    size_t drawn;
  };
  // With E = 2048 the horizon is 14 * 2048 = 28,672 m ahead. From a centre at 11,328 the navaid at
  // 40,000 is exactly that far and drawn; from 11,327 it is not. Behind the centre the limit is E
  // / 2 = 1,024 m, again with the limit itself included.
  for (const Case& c : {Case{40000 - 14 * E, 1}, Case{40000 - 14 * E - 1, 0}, Case{40000, 1}, Case{40000 + E / 2, 1},
                        Case{40000 + E / 2 + 1, 0}}) {
    // Symbols are cleared for each case but the work area record is not, so it collects one pair
    // from each of the five calls for the check at the end.
    g_symbols.clear();
    nvi.ptOffsetCenterMM = POINT{50000, c.centreY};
    EXPECT_EQ(T_CHART_eRenderPerspectiveLandLineAndNavaids(map.get(), &nvi, FALSE, TRUE), ENG_SUCCESS);
    EXPECT_EQ(g_symbols.size(), c.drawn) << c.centreY;
  }
  // The work area is taken and given back once per call.
  EXPECT_EQ(g_workArea, (std::vector<BOOLEAN>{TRUE, FALSE, TRUE, FALSE, TRUE, FALSE, TRUE, FALSE, TRUE, FALSE}));
}

TEST_F(HighwayLand, NavaidAndLightAttributesAsTheSymbolsRead) {
  // Twenty colours, more than a navaid record keeps: the first 15 must arrive in order and the
  // rest be dropped, with the count held at 15.
  std::vector<U8> twenty;
  for (U8 i = 1; i <= 20; i++) twenty.push_back(i);
  TEST_PlLayer navaids{T_CHART_HIGHWAY_NAVAIDS};
  navaids.features.push_back(Point(BOYLAT, 50000, 25000, {{72, TEST_PL_List(twenty)}, {2, TEST_PL_Enum(4)}}));
  navaids.features.push_back(Point(LIGHTS, 50000, 26000));
  navaids.features.push_back(Point(LIGHTS, 50000, 27000, {{35, TEST_PL_List({6, 7})}, {72, TEST_PL_List({3, 4})},
                                                          {102, TEST_PL_List({2})}}));
  Load({navaids});
  ASSERT_EQ(T_CHART_eRenderPerspectiveLandLineAndNavaids(map.get(), &nvi, FALSE, TRUE), ENG_SUCCESS);
  ASSERT_EQ(g_symbols.size(), 3u);
  const NAVAID_DATA& n = g_symbols[0].navaid;
  EXPECT_EQ(g_symbols[0].cls, BOYLAT);
  EXPECT_EQ(n.iNoInList, 15);
  for (int i = 0; i < 15; i++) EXPECT_EQ(n.ulColour[i], static_cast<ULONG>(i + 1)) << i;
  EXPECT_EQ(n.ulBoyshp, 4u);
  // 255 marks an attribute the feature does not carry. The bare light below shows the same value
  // in its first slots.
  for (ULONG v : {n.ulCatras, n.ulTopshp, n.ulMarsys, n.ulBcnshp, n.ulCatcam}) EXPECT_EQ(v, 255u);
  const LIGHT_DATA& bare = g_symbols[1].light;
  EXPECT_EQ(g_symbols[1].cls, LIGHTS);
  EXPECT_EQ(bare.ulCatlit[0], 255u);
  EXPECT_EQ(bare.ulColour[0], 255u);
  EXPECT_EQ(bare.ulLitvis[0], 255u);
  const LIGHT_DATA& full = g_symbols[2].light;
  EXPECT_EQ(full.ulCatlit[0], 6u);
  EXPECT_EQ(full.ulColour[0], 3u);
  EXPECT_EQ(full.ulLitvis[0], 2u);
  EXPECT_EQ(full.ulColour[1], 255u);  // only the first values
}

TEST_F(HighwayLand, LandLinesOffLeavesOnlySymbolsAndHiddenChainsAreNotDrawn) {
  TEST_PlLayer lines{T_CHART_HIGHWAY_LAND_LINE};
  // A shore across the view ahead (grid units), one visible chain and one hidden.
  lines.features.push_back(TEST_PlFeature{24, 30, 0x0F, {}, {{{400, 240}, {600, 240}}}, {false}});
  lines.features.push_back(TEST_PlFeature{24, 30, 0x0F, {}, {{{400, 260}, {600, 260}}}, {true}});
  TEST_PlLayer navaids{T_CHART_HIGHWAY_NAVAIDS};
  navaids.features.push_back(Point(BOYLAT, 50000, 23000, {{2, TEST_PL_Enum(2)}, {72, TEST_PL_List({3})}}));
  Load({lines, navaids});
  ASSERT_EQ(T_CHART_eRenderPerspectiveLandLineAndNavaids(map.get(), &nvi, FALSE, TRUE), ENG_SUCCESS);
  EXPECT_EQ(Count(27), 0);
  EXPECT_EQ(g_symbols.size(), 1u);
  // The same map is rendered twice, so the layer switches are put back to the state Load leaves
  // before the flags are swapped.
  ch2_SetAllLayersOff(map.get());
  g_symbols.clear();
  ASSERT_EQ(T_CHART_eRenderPerspectiveLandLineAndNavaids(map.get(), &nvi, TRUE, FALSE), ENG_SUCCESS);
  EXPECT_TRUE(g_symbols.empty());
  EXPECT_TRUE(g_workArea.size() == 2u);  // only the first call took one
  // The visible chain at 24,000 m, the hidden one at 26,000 m: only the first row is drawn.
  POINT near{0, 24000 - 20000}, far{0, 26000 - 20000};
  U_NAV_vConvertMMToHighwayViewPixel(&near, 0, &nvi.RotContext, &nvi.CenterOffset, PPM, E);
  U_NAV_vConvertMMToHighwayViewPixel(&far, 0, &nvi.RotContext, &nvi.CenterOffset, PPM, E);
  // If both lines fell on the same row, the two pixel checks below would contradict each other.
  ASSERT_NE(near.y, far.y);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&screen, 512, 599 - near.y), palette[27]);
  EXPECT_NE(G_PIXEL_colorGetPhysicalPixel(&screen, 512, 599 - far.y), palette[27]);
}

TEST_F(HighwayLand, AreasFillInPerspectiveInMetresAndInSixteenths) {
  // Land from 30,000 m to 40,000 m north across the whole map, a lake inside it.
  TEST_PlLayer land{T_CHART_HIGHWAY_LAND_AREA};
  land.features.push_back(TEST_PlFeature{32, 71, 0x0F, {}, {TEST_PL_Square(0, 300, 1000, 400)}});
  Load({land});
  struct Case {
    S32 eye, ppm;
    S32 centreY;
  };
  // Scale 17, and scale 13 where the pixels per metre pass 0x40000.
  for (const Case& c : {Case{2048, 17 << 15, 20000}, Case{128, 17 << 19, 29900}}) {
    SCOPED_TRACE(c.ppm);
    std::fill(store.begin(), store.end(), 0);
    nvi.nEyeOffsetMM = c.eye;
    nvi.nPixelsPerMMM = c.ppm;
    nvi.ptOffsetCenterMM = POINT{50000, c.centreY};
    ASSERT_EQ(T_CHART_eRenderPerspectiveLand(map.get(), &nvi), ENG_SUCCESS);
    // The near edge of the land on the centre column where the projection puts it.
    POINT edge{0, 30000 - c.centreY};
    U_NAV_vConvertMMToHighwayViewPixel(&edge, 0, &nvi.RotContext, &nvi.CenterOffset, c.ppm, c.eye);
    ASSERT_GT(edge.y, 0);
    ASSERT_LT(edge.y, 596);
    EXPECT_NE(G_PIXEL_colorGetPhysicalPixel(&screen, 512, 599 - (edge.y + 2)), 0) << edge.y;
    // Two rows beyond the projected edge must be land and two rows before it untouched background.
    // The margin leaves room for rounding at the edge itself.
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&screen, 512, 599 - (edge.y + 2)), palette[26]);
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&screen, 512, 599 - (edge.y - 2)), 0);
  }
}

TEST_F(HighwayLand, AFeatureAcrossTheDateLineIsUnwrappedAroundTheCentre) {
  nvi.ptOffsetCenterMM = POINT{20038000, 0};
  // -20,038,000 - 20,038,000 = -40,076,000, and adding the circumference of 40,076,600 leaves 600
  // m to the east. Without the unwrapping the point would lie almost a full turn to the west.
  const POINT east = T_CHART_HIGHWAY_ptRelative(&nvi, -20038000, 500);
  EXPECT_EQ(east.x, 600);
  EXPECT_EQ(east.y, 500);
  nvi.ptOffsetCenterMM = POINT{-20038000, 0};
  EXPECT_EQ(T_CHART_HIGHWAY_ptRelative(&nvi, 20038000, 0).x, -600);
  // Both longitudes lie on the same side of the date line, so the plain difference of 1,000 m
  // stands.
  EXPECT_EQ(T_CHART_HIGHWAY_ptRelative(&nvi, -20037000, 0).x, 1000);
}

TEST_F(HighwayLand, ACardPulledMidWalkEndsTheCallAndFreesTheWorkArea) {
  TEST_PlLayer navaids{T_CHART_HIGHWAY_NAVAIDS};
  navaids.features.push_back(Point(BOYLAT, 50000, 25000));
  Load({navaids});
  // The chart goes away after Load, while the map context remains. Rendering must then still
  // return success, and the work area must be given back even though nothing is left to read.
  TEST_CHART_vRemoveChart(0);
  EXPECT_EQ(T_CHART_eRenderPerspectiveLandLineAndNavaids(map.get(), &nvi, TRUE, TRUE), ENG_SUCCESS);
  EXPECT_EQ(g_workArea, (std::vector<BOOLEAN>{TRUE, FALSE}));
  EXPECT_EQ(T_CHART_eRenderPerspectiveLand(map.get(), &nvi), ENG_SUCCESS);
}

}  // namespace
