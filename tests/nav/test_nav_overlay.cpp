// The chart pane's navigation overlay: scale-bar tables, the clipped poly-line, tracks, recorded
// tracks and the boat, drawn into a test bitmap and probed at the pixels the arithmetic gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/navmath/u_nav_track.h"
#include "chart/task/t_chart_palettes.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_vectro.h"
#include "support/nav_task_doubles.h"
#include "support/test_bitmap.h"

namespace {

constexpr S32 W = 400, H = 300;
std::vector<std::string> s_lines;
void observe(const char* pc) { s_lines.push_back(pc); }

// Palette entries of the drawing library, all distinct.
U16 s_aPalette[GR_PALETTE_ENTRIES];

class NavOverlayDraw : public ::testing::Test {
 protected:
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bitmap = {};
  NAV_VIEW_INFO nvi = {};
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    for (int i = 0; i < GR_PALETTE_ENTRIES; i++) s_aPalette[i] = static_cast<U16>(0x1000 + i);
    gr_SetColorPalette(s_aPalette, GR_PALETTE_ENTRIES);
    TEST_vBitmapOver(&bitmap, &store, W, H);
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bitmap.pBuffer);
    gr_SetPatternStatus(&nvi.GrContext, FALSE);
    gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
    nvi.ptCenterMM = POINT{0, 0};
    nvi.CenterOffset = POINT{200, 150};
    nvi.RotContext.IntCosAngle = 1024;
    nvi.RotContext.IntSinAngle = 0;
    nvi.nPixelsPerMMM = 1 << 20;  // one pixel a metre: the 1024-pixel limit is 1024 m
    nvi.nChartScale = 12;
    nvi.nWindowWidth = W;
    nvi.nWindowHeight = H;
    s_lines.clear();
    T_NAV_OVERLAY_vSetObserver(observe);
  }
  void TearDown() override { T_NAV_OVERLAY_vSetObserver(nullptr); }
  // The pixel at (x, y), y up.
  U16 px(S32 x, S32 y) const { return reinterpret_cast<const U16*>(store.data())[(H - 1 - y) * W + x]; }
  int count(U16 c) const {
    int n = 0;
    for (int i = 0; i < W * H; i++) n += reinterpret_cast<const U16*>(store.data())[i] == c;
    return n;
  }
};

// Written out from the table of chart-scale rows: labels, unit, metres.
struct ScaleRow {
  const char* a;
  const char* b;
  const char* c;
  const char* unit;
  U32 metres;
};
const ScaleRow kKm[18] = {{"5", "10", "15", "m", 5},          {"10", "20", "30", "m", 10},
                          {"15", "30", "45", "m", 15},        {"25", "50", "75", "m", 25},
                          {"50", "100", "150", "m", 50},      {"100", "200", "300", "m", 100},
                          {"250", "500", "750", "m", 250},    {"500", "1000", "1500", "m", 500},
                          {"1", "2", "3", "km", 1000},        {"2", "4", "6", "km", 2000},
                          {"5", "10", "15", "km", 5000},      {"10", "20", "30", "km", 10000},
                          {"15", "30", "45", "km", 15000},    {"25", "50", "75", "km", 25000},
                          {"50", "100", "150", "km", 50000},  {"100", "200", "300", "km", 100000},
                          {"250", "500", "750", "km", 250000}, {"500", "1000", "1500", "km", 500000}};
const ScaleRow kNmM[18] = {{"5", "10", "15", "m", 5},         {"10", "20", "30", "m", 10},
                           {"15", "30", "45", "m", 15},       {"25", "50", "75", "m", 25},
                           {"50", "100", "150", "m", 50},     {"100", "200", "300", "m", 100},
                           {"250", "500", "750", "m", 250},   {"0.25", "0.5", "0.75", "nm", 463},
                           {"0.5", "1", "1.5", "nm", 926},    {"1", "2", "3", "nm", 1852},
                           {"2", "4", "6", "nm", 3704},       {"5", "10", "15", "nm", 9260},
                           {"10", "20", "30", "nm", 18520},   {"15", "30", "45", "nm", 27780},
                           {"25", "50", "75", "nm", 46300},   {"50", "100", "150", "nm", 92600},
                           {"100", "200", "300", "nm", 185200}, {"250", "500", "750", "nm", 463000}};
const ScaleRow kNmFt[18] = {{"10", "20", "30", "ft", 3},         {"20", "40", "60", "ft", 6},
                            {"50", "100", "150", "ft", 15},      {"100", "200", "300", "ft", 30},
                            {"200", "400", "600", "ft", 61},     {"500", "1000", "1500", "ft", 152},
                            {"1000", "2000", "3000", "ft", 305}, {"0.25", "0.5", "0.75", "nm", 463},
                            {"0.5", "1", "1.5", "nm", 926},      {"1", "2", "3", "nm", 1852},
                            {"2", "4", "6", "nm", 3704},         {"5", "10", "15", "nm", 9260},
                            {"10", "20", "30", "nm", 18520},     {"15", "30", "45", "nm", 27780},
                            {"25", "50", "75", "nm", 46300},     {"50", "100", "150", "nm", 92600},
                            {"100", "200", "300", "nm", 185200}, {"250", "500", "750", "nm", 463000}};
const ScaleRow kSmFt[18] = {{"10", "20", "30", "ft", 3},         {"20", "40", "60", "ft", 6},
                            {"50", "100", "150", "ft", 15},      {"100", "200", "300", "ft", 30},
                            {"200", "400", "600", "ft", 61},     {"500", "1000", "1500", "ft", 152},
                            {"1000", "2000", "3000", "ft", 305}, {"0.25", "0.5", "0.75", "sm", 402},
                            {"0.5", "1", "1.5", "sm", 805},      {"1", "2", "3", "sm", 1609},
                            {"2", "4", "6", "sm", 3219},         {"5", "10", "15", "sm", 8047},
                            {"10", "20", "30", "sm", 16093},     {"20", "40", "60", "sm", 32187},
                            {"50", "100", "150", "sm", 80467},   {"100", "200", "300", "sm", 160934},
                            {"150", "300", "450", "sm", 241402}, {"250", "500", "750", "sm", 402336}};

TEST(NavOverlayScaleBars, TheFourTablesRowByRow) {
  const ScaleRow* tables[4] = {kKm, kNmM, kNmFt, kSmFt};
  for (U32 t = 0; t < 4; t++) {
    const SCALE_BAR_LENGTHS* p = T_NAV_pGetScaleBarTable(t);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 18; i++) {
      SCOPED_TRACE("table " + std::to_string(t) + " scale " + std::to_string(i + 8));
      EXPECT_STREQ(p[i].sNumber, tables[t][i].a);
      EXPECT_STREQ(p[i].sNumber2, tables[t][i].b);
      EXPECT_STREQ(p[i].sNumber3, tables[t][i].c);
      ASSERT_NE(p[i].sUnits, nullptr);
      EXPECT_STREQ(p[i].sUnits[0], tables[t][i].unit);
      EXPECT_EQ(p[i].nMeters, tables[t][i].metres);
    }
  }
  EXPECT_EQ(T_NAV_pGetScaleBarTable(4), nullptr);
}

TEST(NavOverlayScaleBars, TheDistanceUnitChoosesTheTable) {
  NAV_TASK_DOUBLES_vFresh(3);
  struct Case {
    U32 unit;
    U32 table;
  } cases[] = {{U_KM, 0}, {U_NAUT_MILES_FT, 2}, {U_NAUT_MILES_M, 1}, {U_STAT_MILES, 3}, {U_NAUT_MILES, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("unit " + std::to_string(c.unit));
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), c.unit, 2);
    EXPECT_EQ(T_NAV_pGetScaleBarLengths(8), &T_NAV_pGetScaleBarTable(c.table)[0]);
    EXPECT_EQ(T_NAV_pGetScaleBarLengths(25), &T_NAV_pGetScaleBarTable(c.table)[17]);
  }
  EXPECT_EQ(T_NAV_pGetScaleBarLengths(7), nullptr);
  EXPECT_EQ(T_NAV_pGetScaleBarLengths(26), nullptr);
}

TEST_F(NavOverlayDraw, RelativePointsWrapAtTheDateLine) {
  struct Case {
    POINT in, out;
  } cases[] = {{{20038301, 5}, {20038301 - 40076600, 5}},
               {{20038300, 0}, {20038300, 0}},
               {{-20038301, -7}, {-20038301 + 40076600, -7}},
               {{-20038300, 0}, {-20038300, 0}}};
  for (const Case& c : cases) {
    const POINT r = T_NAV_ptRelative(&nvi, c.in);
    EXPECT_EQ(r.x, c.out.x);
    EXPECT_EQ(r.y, c.out.y);
  }
  EXPECT_EQ(T_NAV_s64ClipLimit1024(&nvi, FALSE), 1024);
  EXPECT_EQ(T_NAV_s64ClipLimitBitmap(&nvi, FALSE), 400);
}

TEST_F(NavOverlayDraw, PolyLineClipsToTheSquare) {
  const COLOR c = 0xF800;
  // One point draws nothing.
  POINT one[] = {{0, 0}};
  T_NAV_vRenderPolyLineMM(&nvi, one, 1, c, 1, FALSE);
  EXPECT_EQ(count(c), 0);
  // Both ends beyond the left edge: nothing.
  POINT beyond[] = {{-2000, 0}, {-1500, 10}};
  T_NAV_vRenderPolyLineMM(&nvi, beyond, 2, c, 1, FALSE);
  EXPECT_EQ(count(c), 0);
  // Points exactly on the limit are outside, yet the segment between them lies on the edge,
  // far off this bitmap: nothing visible.
  POINT edge[] = {{1024, 0}, {1024, 50}};
  T_NAV_vRenderPolyLineMM(&nvi, edge, 2, c, 1, FALSE);
  EXPECT_EQ(count(c), 0);
  // A segment entering from beyond the left edge is drawn from its clipped entry to (50, 0):
  // the whole row from the bitmap's left edge up to pixel 250 (a line leaves its end pixel to
  // the next one).
  POINT entering[] = {{-2000, 0}, {50, 0}};
  T_NAV_vRenderPolyLineMM(&nvi, entering, 2, c, 1, FALSE);
  EXPECT_EQ(px(0, 150), c);
  EXPECT_EQ(px(249, 150), c);
  EXPECT_NE(px(251, 150), c);
  EXPECT_EQ(count(c), 250);
  // The pen stays at the last point: the next segment continues from (50, 0) up to (50, 40).
  std::fill(store.begin(), store.end(), 0u);
  POINT chain[] = {{-2000, 0}, {50, 0}, {50, 40}};
  T_NAV_vRenderPolyLineMM(&nvi, chain, 3, c, 1, FALSE);
  EXPECT_EQ(px(250, 150), c);
  EXPECT_EQ(px(250, 189), c);
  EXPECT_NE(px(250, 191), c);
  EXPECT_EQ(count(c), 250 + 40);
}

// A track of points (Mercator metres); gaps start where asked.
void s_vTrack(TRACK* t, std::initializer_list<std::pair<POINT, bool>> points) {
  std::memset(t, 0, sizeof *t);
  for (const auto& p : points) U_NAV_vAddTrackPoint(t, p.first, 0, p.second ? TRUE : FALSE);
}

TEST_F(NavOverlayDraw, AGapPointIsJoinedToNeitherNeighbour) {
  static TRACK t;
  s_vTrack(&t, {{{-50, 0}, false}, {{0, 0}, false}, {{0, 50}, true}, {{50, 50}, false}});
  T_NAV_vRenderTrack(&nvi, &t, 2, 7, FALSE, FALSE);
  const U16 c = s_aPalette[7];
  EXPECT_EQ(px(175, 150), c);  // on the first segment
  EXPECT_NE(px(200, 175), c);  // between the normal point and the gap point
  EXPECT_NE(px(225, 200), c);  // from the gap point on
  U32 n = 0, d = 0;
  T_NAV_vLastTrackCounts(&n, &d);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(d, 4u);
}

TEST_F(NavOverlayDraw, TrackColoursFollowThePalette) {
  static TRACK t;
  s_vTrack(&t, {{{-50, 0}, false}, {{50, 0}, false}});
  struct Case {
    U32 palette, colour, drawn;
  } cases[] = {{1, 15, 0}, {2, 12, 15}, {3, 0, 15}, {1, 12, 12}, {2, 15, 15}, {4, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE("palette " + std::to_string(k.palette) + " colour " + std::to_string(k.colour));
    std::fill(store.begin(), store.end(), 0u);
    H_DATABASE_bUpdateValueU32(FCID("SPAL"), k.palette, 2);
    T_NAV_vRenderTrack(&nvi, &t, 2, k.colour, FALSE, FALSE);
    EXPECT_EQ(px(200, 150), s_aPalette[k.drawn]);
  }
}

// The 16 swatches of the colour picker (RGB565): 0 black, 1 dark red, 2 light green, 3 beige,
// 4 navy, 5 maroon, 6 light blue, 7 gray, 8 dark gray, 9 red, 10 lime, 11 yellow, 12 bright
// blue, 13 magenta, 14 teal, 15 white.
constexpr U16 kSwatches[16] = {0x0000, 0x8800, 0xB7F4, 0xFFF4, 0x000A, 0x880A, 0x6FFF, 0x8C94,
                               0x424A, 0xF800, 0x07E0, 0xFFE0, 0x001F, 0xB254, 0xB7FF, 0xFFFF};

TEST_F(NavOverlayDraw, TracksTakeTheirSwatchColourOverTheChartPalettes) {
  static TRACK t;
  s_vTrack(&t, {{{-50, 0}, false}, {{50, 0}, false}});
  gr_SetColorPalette(&gCOLOR_pcolColorTable[148], 256 - 148);
  for (U32 u32Palette : {1u, 3u}) {
    T_CHART_vLoadPalettes(u32Palette);
    H_DATABASE_bUpdateValueU32(FCID("SPAL"), u32Palette, 2);
    for (U32 c = 0; c < 16; c++) {
      SCOPED_TRACE("palette " + std::to_string(u32Palette) + " colour " + std::to_string(c));
      // White is drawn black on the day palette, black white on the night palette.
      U32 drawn = c;
      if (u32Palette == 1 && c == 15) drawn = 0;
      if (u32Palette == 3 && c == 0) drawn = 15;
      for (U32 u32Style : {2u, 3u}) {
        std::fill(store.begin(), store.end(), 0x12341234u);
        T_NAV_vRenderTrack(&nvi, &t, u32Style, c, FALSE, FALSE);
        EXPECT_EQ(px(200, 150), kSwatches[drawn]) << "style " << u32Style;
      }
    }
  }
  T_CHART_vLoadPalettes(1);
}

TEST_F(NavOverlayDraw, TheCurrentTrackEndsAtTheBoatUnlessHidden) {
  static TRACK t;
  s_vTrack(&t, {{{-50, 0}, false}, {{0, 0}, false}});
  nvi.ptBoatMM = POINT{0, 60};
  T_NAV_vRenderTrack(&nvi, &t, 2, 9, TRUE, FALSE);
  const U16 c = s_aPalette[9];
  EXPECT_EQ(px(180, 150), c);
  EXPECT_EQ(px(200, 180), c);  // on the line to the boat
  // "SCTV" FALSE: the current track and its line to the boat are gone; a saved track stays.
  std::fill(store.begin(), store.end(), 0u);
  H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), FALSE, 2);
  T_NAV_vRenderTrack(&nvi, &t, 2, 9, TRUE, FALSE);
  EXPECT_EQ(count(c), 0);
  T_NAV_vRenderTrack(&nvi, &t, 2, 9, FALSE, FALSE);
  EXPECT_EQ(px(180, 150), c);
  EXPECT_NE(px(200, 180), c);  // a saved track has no line to the boat
}

TEST_F(NavOverlayDraw, RecordedTrackCountIsBoundedAndBoxCulls) {
  static ROVELO r;
  std::memset(&r, 0, sizeof r);
  r.tHeader.nCount = 1000;  // more than the record holds
  r.tHeader.u32Color = 1;
  for (U32 i = 0; i < NAV_MAX_ROVELO_POINTS; i++) r.aTrackPoints[i] = POINT{static_cast<S32>(i % 100) - 50, 10};
  r.tHeader.ptLowerLeft = POINT{-50, 10};
  r.tHeader.ptUpperRight = POINT{49, 10};
  T_NAV_vRenderRovelo(&nvi, &r, FALSE, FALSE);
  EXPECT_EQ(r.tHeader.u32DisplayedOnChart, 1u);
  EXPECT_EQ(px(200, 160), COLOR_vGetVectroColorDef(1));
  // A box wholly beyond the bitmap limit (400 m): not drawn, flag cleared.
  std::fill(store.begin(), store.end(), 0u);
  r.tHeader.ptLowerLeft = POINT{401, 10};
  r.tHeader.ptUpperRight = POINT{500, 10};
  T_NAV_vRenderRovelo(&nvi, &r, FALSE, FALSE);
  EXPECT_EQ(r.tHeader.u32DisplayedOnChart, 0u);
  EXPECT_EQ(count(COLOR_vGetVectroColorDef(1)), 0);
}

TEST(NavOverlayBoat, SectorsAndMarkSpacing) {
  struct Case {
    float heading;
    S32 sector;
  } cases[] = {{355, 0}, {354, 35}, {0, 0}, {4.9f, 0}, {5, 1}, {90, 9}, {359.9f, 0}};
  for (const Case& c : cases) EXPECT_EQ(T_NAV_s32HeadingSector(c.heading), c.sector) << c.heading;
  EXPECT_EQ(T_NAV_fCourseMarkSpacing(-1), 0.0f);
  EXPECT_EQ(T_NAV_fCourseMarkSpacing(26), 0.0f);
  EXPECT_EQ(T_NAV_fCourseMarkSpacing(7), 0.0f);
  EXPECT_EQ(T_NAV_fCourseMarkSpacing(8), 0.0028409092f);
  EXPECT_EQ(T_NAV_fCourseMarkSpacing(14), 0.2935606f);
  EXPECT_EQ(T_NAV_fCourseMarkSpacing(25), 500.0f);
}

TEST_F(NavOverlayDraw, TheBoatAtTheClipLimitIsOutside) {
  nvi.ptBoatMM = POINT{1024, 0};
  T_NAV_vRenderBoat(&nvi);
  ASSERT_EQ(s_lines.size(), 1u);
  EXPECT_EQ(s_lines[0], "overlay boat off");
}

TEST_F(NavOverlayDraw, BoatSymbolAndShortProjection) {
  // Stationary without a heading source.
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 0.24f, 2);
  T_NAV_vRenderBoat(&nvi);
  ASSERT_EQ(s_lines.size(), 1u);
  EXPECT_EQ(s_lines[0], "overlay boat 200 150 symbol boat_icon_stationary sector 0");
  // Under way on course 90 at scale 12: the large symbol, sector 9, the short projection ends
  // 175 pixels east of the boat.
  s_lines.clear();
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.0f, 2);
  nvi.fBoatHeading = 90;
  T_NAV_vRenderBoat(&nvi);
  ASSERT_EQ(s_lines.size(), 2u);
  EXPECT_EQ(s_lines[0], "overlay projection 1 375 150");
  EXPECT_EQ(s_lines[1], "overlay boat 200 150 symbol boat_icon_0 sector 9");
  // A compass receiver at 0.24 m/s: turned by the sensor heading, no projection.
  s_lines.clear();
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 0.24f, 2);
  H_DATABASE_bUpdateValueU32(FCID("GPSC"), 5, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDC"), 180.0f, 2);
  T_NAV_vRenderBoat(&nvi);
  ASSERT_EQ(s_lines.size(), 1u);
  EXPECT_EQ(s_lines[0], "overlay boat 200 150 symbol boat_icon_0 sector 18");
}

TEST_F(NavOverlayDraw, CourseMarksOutsideTheTableDrawTheLineOnly) {
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.0f, 2);
  H_DATABASE_bUpdateValueU32(FCID("SCCP"), 3, 2);
  for (S32 scale : {-1, 26}) {
    s_lines.clear();
    nvi.nChartScale = scale;
    T_NAV_vRenderBoat(&nvi);
    for (const std::string& s : s_lines) EXPECT_EQ(s.rfind("overlay mark", 0), std::string::npos) << s;
    ASSERT_FALSE(s_lines.empty());
    EXPECT_EQ(s_lines[0].rfind("overlay projection 3", 0), 0u) << s_lines[0];
  }
}

}  // namespace

namespace {

class NavOverlayFrame : public NavOverlayDraw {
 protected:
  void SetUp() override {
    NavOverlayDraw::SetUp();
    TRACK* t = T_NAV_pGetCurrentTrackPtr();
    std::memset(t, 0, sizeof *t);
    U_NAV_vAddTrackPoint(t, POINT{0, -80}, 0, FALSE);
    U_NAV_vAddTrackPoint(t, POINT{0, -60}, 0, FALSE);
    H_DATABASE_bUpdateValueU32(FCID("SNCP"), 2, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNCC"), 9, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), TRUE, 2);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.0f, 2);
  }
  void TearDown() override {
    std::memset(T_NAV_pGetCurrentTrackPtr(), 0, sizeof(TRACK));
    NavOverlayDraw::TearDown();
  }
};

TEST_F(NavOverlayFrame, ItemsInDrawingOrder) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 40, 2);
  T_NAV_vDrawChartOverlay(&nvi, TRUE, FALSE);
  // Course 0: sector 0, the projection's end 175 pixels north; the north-up box 60 + 16 / 2 + 4
  // pixels left of the window's right edge, its text 16 + 24 / 2 + 3 above the bottom.
  const std::vector<std::string> want = {"overlay current style 2 colour 9 points 2 drawn 2",
                                         "overlay projection 1 200 325",
                                         "overlay boat 200 150 symbol boat_icon_0 sector 0",
                                         "overlay nup 328 31 N-up"};
  EXPECT_EQ(s_lines, want);
  // The current track (rows 70 to 90) runs on to the boat at the centre, under its symbol.
  EXPECT_EQ(px(200, 80), s_aPalette[9]);
  EXPECT_EQ(px(200, 110), s_aPalette[9]);
  EXPECT_NE(px(200, 69), s_aPalette[9]);
}

TEST_F(NavOverlayFrame, NorthUpTextAndPanes) {
  struct Case {
    S32 view;
    BOOLEAN left;
    U32 orientation;
    bool heading;
    const char* text;  // null: no text line
  } cases[] = {{40, FALSE, 0, false, "N-up"}, {40, FALSE, 1, true, "H-up"}, {40, FALSE, 1, false, "COG"},
               {40, FALSE, 2, false, "C-up"}, {40, FALSE, 5, false, nullptr}, {46, TRUE, 0, false, nullptr},
               {46, FALSE, 0, false, "N-up"}, {78, TRUE, 0, false, nullptr}, {41, TRUE, 0, false, "N-up"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("view " + std::to_string(c.view) + " orientation " + std::to_string(c.orientation));
    NAV_TASK_DOUBLES_vFresh(3);
    H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), TRUE, 2);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, 2);
    H_DATABASE_bUpdateValueU32(FCID("SCOR"), c.orientation, 2);
    if (c.heading) H_DATABASE_bUpdateValueFloat(FCID("IHDC"), 10.0f, 2);
    s_lines.clear();
    T_NAV_vDrawChartOverlay(&nvi, TRUE, c.left);
    const std::string last = s_lines.empty() ? "" : s_lines.back();
    if (c.text == nullptr)
      EXPECT_EQ(last.rfind("overlay nup", 0), std::string::npos) << last;
    else
      EXPECT_EQ(last, std::string("overlay nup 328 31 ") + c.text);
  }
}

}  // namespace

namespace {

TEST_F(NavOverlayDraw, BreadcrumbDotsSkipNeighboursAndGaps) {
  static TRACK t;
  // Dots at 0, 10 (kept), 12 (within 3 pixels of 10: skipped), 20 as a gap point (no dot, but
  // the last dot), 22 (within 3 of the gap point: skipped), 30 (kept).
  s_vTrack(&t, {{{0, 0}, false}, {{10, 0}, false}, {{12, 0}, false}, {{20, 0}, true}, {{22, 0}, false},
                {{30, 0}, false}});
  T_NAV_vRenderTrack(&nvi, &t, 0, 7, FALSE, FALSE);
  const U16 dot = s_aPalette[8];  // the saved track's dot
  EXPECT_EQ(count(dot), 3 * 9);
  for (S32 x : {200, 210, 230}) EXPECT_EQ(px(x - 1, 149), dot) << x;  // the pen at (x - 1, y - 1)
  for (S32 x : {212, 220, 222}) EXPECT_NE(px(x, 149), dot) << x;
  // The current track prints the other dot.
  std::fill(store.begin(), store.end(), 0u);
  T_NAV_vRenderTrack(&nvi, &t, 0, 7, TRUE, FALSE);
  EXPECT_EQ(count(s_aPalette[0]), 3 * 9);
  EXPECT_EQ(count(dot), 0);
}

}  // namespace

namespace {

class NavOverlayRecordedTrackNav : public NavOverlayDraw {
 protected:
  ROVELO track{};
  void SetUp() override {
    NavOverlayDraw::SetUp();
    std::memset(&track, 0, sizeof track);
    track.tHeader.nCount = 3;
    track.tHeader.u32Color = 2;
    track.aTrackPoints[0] = POINT{-60, -20};
    track.aTrackPoints[1] = POINT{0, -20};
    track.aTrackPoints[2] = POINT{60, -20};
    track.tHeader.ptLowerLeft = POINT{-60, -20};
    track.tHeader.ptUpperRight = POINT{60, -20};
    s_tNavRoveloData = ST_NAV_ROVELO_DATA{};
    s_tNavRoveloData.pRovelo = &track;
    s_tNavRoveloData.u16wpt = 0xFFFF;
    NAV_TASK_DOUBLES_Alarms();
  }
  void TearDown() override {
    s_tNavRoveloData = ST_NAV_ROVELO_DATA{};
    NavOverlayDraw::TearDown();
  }
};

TEST_F(NavOverlayRecordedTrackNav, RecordingWithoutAFixRaisesTheErrorAndDrawsTheTrack) {
  T_NAV_VECTRO_vRenderRecordingRovelo(&nvi, FALSE);
  const std::vector<std::string> alarms = NAV_TASK_DOUBLES_Alarms();
  ASSERT_FALSE(alarms.empty());
  EXPECT_NE(alarms.back().find("GPS Fix required for this operation"), std::string::npos) << alarms.back();
  const COLOR c = COLOR_vGetVectroColorDef(2);
  EXPECT_EQ(px(230, 130), c);  // the track
  EXPECT_NE(px(260, 140), c);  // no line on to the boat
  // With a fix at (60, 40): the wide line from the last point up to the boat.
  std::fill(store.begin(), store.end(), 0u);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 40, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 60, 2);
  T_NAV_VECTRO_vRenderRecordingRovelo(&nvi, FALSE);
  EXPECT_EQ(px(260, 160), c);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Alarms().empty());
}

TEST_F(NavOverlayRecordedTrackNav, ContourFollowingJoinsTheSegmentStartToTheTargetPoint) {
  s_tNavRoveloData.bValidBoatPos = TRUE;
  s_tNavRoveloData.ptBoatAtFTCSegStart = POINT{0, 40};
  s_tNavRoveloData.u32ClosestTP = 1;
  T_NAV_VECTRO_vRenderFTCRovelo(&nvi, FALSE);
  EXPECT_EQ(px(200, 170), COLOR_vGetVectroColorDef(19));  // on the yellow line (0, 40) to (0, -20)
  EXPECT_EQ(px(230, 130), COLOR_vGetVectroColorDef(2));
  // A target point beyond the track: the track alone.
  std::fill(store.begin(), store.end(), 0u);
  s_tNavRoveloData.u32ClosestTP = 3;
  T_NAV_VECTRO_vRenderFTCRovelo(&nvi, FALSE);
  EXPECT_EQ(count(COLOR_vGetVectroColorDef(19)), 0);
  EXPECT_EQ(px(230, 130), COLOR_vGetVectroColorDef(2));
}

}  // namespace

namespace {

TEST_F(NavOverlayDraw, CourseMarkLabelsByUnitAndSpacing) {
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.0f, 2);
  H_DATABASE_bUpdateValueU32(FCID("SCCP"), 3, 2);
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_NAUT_MILES_FT, 2);
  nvi.nPixelsPerMMM = 1 << 12;  // small enough that the marks stay near the boat
  struct Case {
    S32 scale;
    std::vector<std::string> distances;
    std::vector<std::string> times;
  } cases[] = {
      // 0.2935606 sm: feet; t = i x 0.2935606 x 5280 x 0.3048 / 2 / 60 minutes.
      {14, {"1550", "3100", "4650", "6200"}, {"3.9", "7.9", "11.8", "15.7"}},
      // 0.5 sm: nautical miles.
      {15, {"0.4", "0.9", "1.3", "1.7"}, {"6.7", "13.4", "20.1", "26.8"}},
      // 500 sm at 2 m/s: more than a day.
      {25, {"434", "869", "1303", "1738"}, {">1 Day", ">1 Day", ">1 Day", ">1 Day"}},
      // Scales 0 to 7: every mark on the boat.
      {5, {"0.0", "0.0", "0.0", "0.0"}, {"0.0", "0.0", "0.0", "0.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    s_lines.clear();
    nvi.nChartScale = c.scale;
    T_NAV_vRenderBoat(&nvi);
    std::vector<std::string> marks;
    for (const std::string& s : s_lines)
      if (s.rfind("overlay mark", 0) == 0) marks.push_back(s);
    ASSERT_EQ(marks.size(), 4u);
    for (int i = 0; i < 4; i++) {
      const std::string tail = " " + c.times[i] + " " + c.distances[i];
      EXPECT_EQ(marks[i].rfind("overlay mark " + std::to_string(i + 1) + " ", 0), 0u) << marks[i];
      EXPECT_EQ(marks[i].substr(marks[i].size() - tail.size()), tail) << marks[i];
    }
    if (c.scale == 5) {
      for (const std::string& m : marks) EXPECT_NE(m.find(" 200 150 "), std::string::npos) << m;
    }
  }
}

}  // namespace

namespace {

// "IPID" chooses the move/copy arrow: truncated, clamped to -180..180, 36 + d / 5; put centred
// on the view centre as the marker icon is.
TEST_F(NavOverlayDraw, MoveCopyArrowFollowsTheOffsetDirection) {
  struct Case {
    float ipid;
    bool set;
    U32 arrow;
  } cases[] = {{181, true, 72},  {-181, true, 0},        {7, true, 37},       {-7, true, 35}, {0, false, 36},
               {180, true, 72},  {4.9f, true, 36},       {-4.9f, true, 36},   {90, true, 54},
               {NAN, true, 36},  {INFINITY, true, 36},   {-1e30f, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ipid);
    if (c.set)
      H_DATABASE_bUpdateValueFloat(FCID("IPID"), c.ipid, 2);
    else
      H_DATABASE_vDeleteEntry(FCID("IPID"));
    s_lines.clear();
    std::fill(store.begin(), store.end(), 0u);
    T_NAV_vRenderMoveCopyRoveloOffsetArrow(&nvi, FALSE);
    // A 24 x 24 arrow centred on (200, 150): its lower-left corner at (200 - 12 + 1, 150 - 12).
    EXPECT_EQ(s_lines, std::vector<std::string>{"overlay arrow " + std::to_string(c.arrow) + " 189 138"});
    EXPECT_GT(W * H - count(0), 20);
  }
  EXPECT_EQ(T_NAV_u32OffsetArrowIndex(-180.0f), 0u);
}

}  // namespace

namespace {

// A boat off the screen (600 m west of the centre, inside the square) gets its course marks only
// while its course points into the screen: between the bearings to the corners opposite across
// the course's quadrant.
TEST_F(NavOverlayDraw, CourseMarksOfABoatOffTheScreenOnlyTowardIt) {
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 2.0f, 2);
  H_DATABASE_bUpdateValueU32(FCID("SCCP"), 3, 2);
  nvi.nChartScale = 12;
  nvi.ptBoatMM = POINT{-600, 0};
  struct Case {
    float course;
    bool marks;
  } cases[] = {{90, true}, {0, false}, {45, true}, {10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.course);
    nvi.fBoatHeading = c.course;
    s_lines.clear();
    T_NAV_vRenderBoat(&nvi);
    int marks = 0;
    for (const std::string& s : s_lines) marks += s.rfind("overlay mark", 0) == 0;
    EXPECT_EQ(marks, c.marks ? 4 : 0);
    EXPECT_EQ(std::count_if(s_lines.begin(), s_lines.end(),
                            [](const std::string& s) { return s.rfind("overlay projection 3", 0) == 0; }),
              1)
        << "the course line is drawn either way";
  }
}

// The motor's heading lock: the held heading in colour 20; with the new-heading menu open the
// held one in 8 and the new one in 20; none without the lock or with a held heading that is not
// a number. Each line as drawn: "HEADING BOAT BOW COLOUR", its heading and start from the
// observer's line (the start one bow length from the boat along the heading), its colour the
// motor colour found on the line just past the start.
TEST_F(NavOverlayDraw, HeadingLockLines) {
  const S32 bowLength = static_cast<S32>(G_ICON_u32GetHeight(&boat_icon_stationary));
  const std::string bow = " " + std::to_string(bowLength) + " ";
  auto drawn = [&] {
    std::vector<std::string> out;
    for (const std::string& l : s_lines) {
      int deg = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (std::sscanf(l.c_str(), "overlay heading %d %d %d %d %d", &deg, &x0, &y0, &x1, &y1) != 5) continue;
      // The boat: the start less the bow length along the heading.
      const double r = deg * M_PI / 180.0;
      const long bx = std::lround(x0 - bowLength * std::sin(r)), by = std::lround(y0 - bowLength * std::cos(r));
      // The colour a few pixels further along the line.
      const S32 qx = static_cast<S32>(std::lround(x0 + 6 * std::sin(r)));
      const S32 qy = static_cast<S32>(std::lround(y0 + 6 * std::cos(r)));
      std::string colour = "?";
      for (U32 k : {8u, 20u}) {
        const U16 c = static_cast<U16>(COLOR_vGetVectroColorDef(k));
        bool hit = false;
        for (S32 dy = -1; dy <= 1 && !hit; dy++)
          for (S32 dx = -1; dx <= 1 && !hit; dx++) hit = px(qx + dx, qy + dy) == c;
        if (hit) colour = std::to_string(k);
      }
      out.push_back(std::to_string(deg) + " " + std::to_string(bx) + "," + std::to_string(by) + bow + colour);
    }
    return out;
  };
  struct Case {
    U32 lock, shown;
    bool menu;
    float held;
    std::vector<std::string> want;
  } cases[] = {
      {1, 1, false, 45.7f, {"45 200,150" + bow + "20"}},
      {1, 0, true, 45.7f, {"45 200,150" + bow + "8", "120 200,150" + bow + "20"}},
      {1, 0, false, 45.7f, {}},
      {0, 1, true, 45.7f, {}},
      {1, 1, false, NAN, {}},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("IPAH"), c.lock, 2);
    H_DATABASE_bUpdateValueU32(FCID("SIHL"), c.shown, 2);
    H_DATABASE_bUpdateValueFloat(FCID("IBRG"), c.held, 2);
    H_DATABASE_bUpdateValueU32(FCID("IPAO"), 120, 2);
    s_bDisplayAPNewHeadingLine = c.menu ? TRUE : FALSE;
    std::fill(store.begin(), store.end(), 0u);
    s_lines.clear();
    T_NAV_vRenderBoat(&nvi);
    EXPECT_EQ(drawn(), c.want) << c.lock << c.shown << c.menu;
  }
  s_bDisplayAPNewHeadingLine = FALSE;
}

}  // namespace
