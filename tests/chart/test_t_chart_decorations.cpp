// Chart decorations drawn into a bitmap of our own: the grid steps and colours, pairs that
// reach into the view, local datums, map borders by "SCMB", the date line, port symbols by
// scale, the scale bar's length word and place, and views without pixels per metre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "board/navmath/datum.h"
#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_decorations.h"
#include "chart/sources/u_chart_cache.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_layers.h"
#include "engine/ports/bp.h"
#include "support/chart_seams_table.h"
#include "support/chart_doubles.h"
#include "support/chart_render.h"
#include "support/service_fixture.h"

namespace {

constexpr S32 W = 1350, H = 768;
constexpr U16 MARK = 0xF00F;  // the bitmap before drawing; no palette entry of ours
// An engine palette of our own: entry k is the colour 0x0100 + k, so a pixel names its entry.
COLOR g_palette[256];

SCALE_BAR_LENGTHS g_entry{"500", nullptr, nullptr, nullptr, 500};
S32 g_boxWidth = 158;
SCALE_BAR_LENGTHS* Lengths(S32) { return &g_entry; }
S32 BoxWidth(S32, S32) { return g_boxWidth; }
LAYER_ID g_view = static_cast<LAYER_ID>(40);

class ChartDecorations : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    d = &CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    TEST_RENDER_vSetupEngine();
    for (U32 k = 0; k < 256; k++) g_palette[k] = static_cast<COLOR>(0x0100 + k);
    gr_SetColorPalette(g_palette, 100);
    U_CHART_CACHE_vRegisterReaderThread();
    TEST_CHART_Seams().T_NAV_pGetScaleBarLengths = Lengths;
    TEST_CHART_Seams().T_INFO_nBoxWidth_TrackChartView = BoxWidth;
    TEST_CHART_vApplySeams();
    pixels.assign(static_cast<size_t>(W) * H / 2, 0);
    G_BUFFERS_pCreateBitmap(W, H, &bitmap, pixels.data());
  }
  void TearDown() override {
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
  }
  // A view of the whole bitmap centred on (lat, lon) at a chart scale.
  NAV_VIEW_INFO View(double lat, double lon, S32 scale) {
    std::fill(pixels.begin(), pixels.end(), static_cast<U32>(MARK) * 0x10001u);
    NAV_VIEW_INFO nvi{};
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, pixels.data());
    gr_ResetRotationContext(&nvi.RotContext);
    POSITION p{lat, lon};
    EXPECT_EQ(nv_DegrToMeter(&p, &nvi.ptCenterMM), 0x80000000u);
    nvi.ptOffsetCenterMM = nvi.ptCenterMM;
    nvi.CenterOffset = POINT{W / 2, H / 2};
    nvi.nChartScale = scale;
    nvi.nPixelsPerMMM = static_cast<S32>(std::min<S64>(S64{1} << (32 - std::clamp(scale, 2, 32)), INT32_MAX));
    return nvi;
  }
  U16 Pixel(S32 x, S32 y) const {  // y up
    const S32 row = H - 1 - y;
    return static_cast<U16>(pixels[static_cast<size_t>(row) * (W / 2) + x / 2] >> ((x & 1) * 16));
  }
  // Drawn pixels by engine colour (16, 17, 18, 24 ...).
  std::map<S32, U32> Colours() const {
    std::map<S32, U32> n;
    for (S32 y = 0; y < H; y++) {
      for (S32 x = 0; x < W; x++) {
        const U16 c = Pixel(x, y);
        if (c == MARK) continue;
        n[c >= 0x0100 && c < 0x0200 ? c - 0x0100 : -1]++;
      }
    }
    return n;
  }
  static void U(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  CHART_DOUBLES* d = nullptr;
  std::vector<U32> pixels;
  BITMAP bitmap{};
};

TEST_F(ChartDecorations, TheGridStepsAndColours) {
  // Scale 20 with a chart: a degree, every line colour 16.
  EXPECT_DOUBLE_EQ(T_CHART_dGridStep(20, TRUE), 1.0);
  NAV_VIEW_INFO v = View(45.3, -73.4, 20);
  T_CHART_vRenderLatLonLines(&v, TRUE);
  std::map<S32, U32> c = Colours();
  EXPECT_GT(c[16], 2000u);
  EXPECT_EQ(c.size(), 1u);
  // Without a chart: 15 minutes, whole degrees 16, the rest 17.
  EXPECT_DOUBLE_EQ(T_CHART_dGridStep(20, FALSE), 0.25);
  v = View(45.3, -73.4, 20);
  T_CHART_vRenderLatLonLines(&v, FALSE);
  c = Colours();
  EXPECT_GT(c[16], 2000u);
  EXPECT_GT(c[17], 3 * c[16]);
  EXPECT_EQ(c.size(), 2u);
  // Steps of the two tables, written out in degrees.
  const struct {
    S32 scale;
    double cartography, plain;
  } steps[] = {{8, 1 / 3600.0, 0.5 / 3600.0}, {12, 15 / 3600.0, 5 / 3600.0}, {14, 1 / 60.0, 15 / 3600.0},
               {17, 6 / 60.0, 2 / 60.0},      {18, 15 / 60.0, 5 / 60.0},    {25, 30.0, 10.0},
               // Outside the tables: the nearest step.
               {7, 1 / 3600.0, 0.5 / 3600.0}, {-40, 1 / 3600.0, 0.5 / 3600.0}, {30, 30.0, 10.0}};
  for (const auto& s : steps) {
    EXPECT_DOUBLE_EQ(T_CHART_dGridStep(s.scale, TRUE), s.cartography) << s.scale;
    EXPECT_DOUBLE_EQ(T_CHART_dGridStep(s.scale, FALSE), s.plain) << s.scale;
  }
  const std::pair<double, S32> colours[] = {{26.0, 16}, {-80.0, 16}, {25.75, 17}, {25.0 + 1 / 7300.0, 16},
                                            {25.0 + 2 / 60.0, 17}, {25.01, 18}, {-0.5 / 3600.0, 16}};
  for (const auto& p : colours) EXPECT_EQ(T_CHART_nGridColour(p.first), p.second) << p.first;
}

TEST_F(ChartDecorations, PanesAtScalesOutsideTheTablesDrawTheEndSteps) {
  for (const S32 scale : {7, 30}) {
    NAV_VIEW_INFO v = View(45.3, -73.4, scale);
    T_CHART_vRenderLatLonLines(&v, FALSE);
    EXPECT_FALSE(Colours().empty()) << scale;
  }
}

TEST_F(ChartDecorations, APairWhoseMeridianAloneIsInViewAnswersTrue) {
  NAV_VIEW_INFO v = View(45.3, -73.4, 20);
  const S32 limit = T_CHART_nDecorationLimit(&v, W);
  EXPECT_EQ(limit, W * 256);
  EXPECT_TRUE(T_CHART_bRenderLatLonPair(&v, limit, 0, 60.0, -73.0));   // parallel far north
  EXPECT_TRUE(T_CHART_bRenderLatLonPair(&v, limit, 0, 45.0, -60.0));   // meridian far east
  EXPECT_FALSE(T_CHART_bRenderLatLonPair(&v, limit, 0, 60.0, -60.0));  // neither
  EXPECT_FALSE(T_CHART_bRenderLatLonPair(&v, limit, 0, 95.0, -73.0));  // no such place
}

TEST_F(ChartDecorations, ALocalDatumPutsLinesOnItsWholeValues) {
  // European 1950 around 45 N, 10 E: the meridian of 10 E of that datum is drawn where its
  // WGS 84 longitude falls, not at 10 E of WGS 84.
  U("SDTM", DATUM_European_1950_mean);
  NAV_VIEW_INFO v = View(45.0, 10.0, 12);
  v.nPixelsPerMMM = 1 << 20;  // a metre per pixel: datum shifts are tens of metres
  T_CHART_vRenderLatLonLines(&v, TRUE);
  double lat = 0, lon = 0;
  Datum_2_WGS84(DATUM_European_1950_mean, 45.0, 10.0, &lat, &lon);
  POSITION p{lat, lon};
  POINT mm{};
  ASSERT_EQ(nv_DegrToMeter(&p, &mm), 0x80000000u);
  const S32 x = W / 2 + static_cast<S32>(std::lround((mm.x - v.ptCenterMM.x) * 1.0));
  const S32 y = H / 2 + static_cast<S32>(std::lround((mm.y - v.ptCenterMM.y) * 1.0));
  ASSERT_TRUE(x > 2 && x < W - 2 && y > 2 && y < H - 2) << x << " " << y;
  auto near = [&](S32 cx, S32 cy) {
    for (S32 k = -2; k <= 2; k++) {
      if (Pixel(cx + k, cy) != MARK || Pixel(cx, cy + k) != MARK) return true;
    }
    return false;
  };
  EXPECT_TRUE(near(x, 10));
  EXPECT_TRUE(near(10, y));
  EXPECT_EQ(Pixel(W / 2, 10), MARK) << "no line at 10 E of WGS 84";
}

TEST_F(ChartDecorations, MapBordersBySetting) {
  CHART_TEST_TABLES tables;
  POSITION a{45.0, -74.0}, b{45.6, -73.0};
  POINT lb{}, rt{};
  nv_DegrToMeter(&a, &lb);
  nv_DegrToMeter(&b, &rt);
  tables.nAddChart({CHART_TEST_MAP{lb.x, lb.y, rt.x, rt.y, 20}}, FALSE);  // internal flash
  tables.vPublish();
  for (const U32 mode : {0u, 1u, 2u, 3u}) {
    U("SCMB", mode);
    NAV_VIEW_INFO v = View(45.3, -73.5, 20);
    T_CHART_vRenderMapBorders(&v);
    const std::map<S32, U32> c = Colours();
    if (mode == 2) {
      ASSERT_EQ(c.size(), 1u);
      EXPECT_EQ(c.begin()->first, 24);
      // Dashed: the left edge has gaps.
      const S32 x = W / 2 + static_cast<S32>((lb.x - v.ptCenterMM.x) / 256);
      S32 on = 0, off = 0;
      for (S32 y = H / 2 - 100; y < H / 2 + 100; y++) {
        bool any = false;
        for (S32 k = -1; k <= 1; k++) any = any || Pixel(x + k, y) != MARK;
        (any ? on : off)++;
      }
      EXPECT_GT(on, 20);
      EXPECT_GT(off, 20);
    } else {
      EXPECT_TRUE(c.empty()) << mode;
    }
  }
  // A source that is not the vendor's draws none.
  U_CHART_GENERIC_vResetForTest();  // the base-map source, not the vendor charts
  U("SCMB", 2);
  NAV_VIEW_INFO v = View(45.3, -73.5, 20);
  T_CHART_vRenderMapBorders(&v);
  EXPECT_TRUE(Colours().empty());
}

TEST_F(ChartDecorations, AcrossTheDateLineMeridiansAndBordersWrap) {
  const std::pair<S64, S64> wraps[] = {{20038300, 20038300},   {20038301, -20038299}, {-20038301, 20038299},
                                       {-40076000, -40076000 + 40076600}, {0, 0}};
  for (const auto& w : wraps) EXPECT_EQ(T_CHART_s64WrapX(w.first), w.second) << w.first;
  // A map ending at 179.9 E seen from 179.95 W: its east border lies 0.15 degrees west of the
  // centre, drawn (dashed) left of it.
  {
    CHART_TEST_TABLES tables;
    POSITION a{10.0, 179.0}, b{11.0, 179.9};
    POINT lb{}, rt{};
    nv_DegrToMeter(&a, &lb);
    nv_DegrToMeter(&b, &rt);
    tables.nAddChart({CHART_TEST_MAP{lb.x, lb.y, rt.x, rt.y, 20}}, TRUE);
    tables.vPublish();
    U("SCMB", 1);
    NAV_VIEW_INFO v = View(10.5, -179.95, 20);
    T_CHART_vRenderMapBorders(&v);
    const S32 xEdge = W / 2 - static_cast<S32>(std::lround(0.15 * 6378388.0 * M_PI / 180 / 256));
    S32 on = 0;
    for (S32 y = H / 2 - 100; y < H / 2 + 100; y++) {
      bool any = false;
      for (S32 k = -1; k <= 1; k++) any = any || Pixel(xEdge + k, y) == g_palette[24];
      on += any ? 1 : 0;
    }
    EXPECT_GT(on, 50) << xEdge;
    EXPECT_LT(on, 150) << "dashed";
    // Nothing right of the centre: the map lies wholly west of it.
    for (S32 x = W / 2 + 5; x < W; x += 7) EXPECT_EQ(Pixel(x, H / 2), MARK) << x;
  }
  // The meridian of 180 seen from just east of it (179.5 W) lies left of the centre.
  NAV_VIEW_INFO v = View(10.0, -179.5, 20);
  T_CHART_vRenderLatLonLines(&v, TRUE);
  const S32 x180 = W / 2 - static_cast<S32>(std::lround(0.5 * 6378388.0 * M_PI / 180 / 256));
  bool found = false;
  for (S32 k = -2; k <= 2; k++) found = found || Pixel(x180 + k, 100) != MARK;
  EXPECT_TRUE(found) << x180;
}

TEST_F(ChartDecorations, PortSymbolsByScale) {
  const struct {
    S32 kind, scale;
    bool drawn;
    S32 bitmap, offset;
  } cases[] = {{1, 15, true, 10, 13},  {1, 16, false, 0, 0}, {5, 16, true, 11, 10}, {6, 18, true, 12, 10},
               {5, 19, false, 0, 0},   {6, 19, false, 0, 0}, {2, 10, false, 0, 0},  {4, 10, false, 0, 0}};
  for (const auto& c : cases) {
    S32 bitmap = 0, offset = 0;
    EXPECT_EQ(T_CHART_bPortSymbol(c.kind, c.scale, &bitmap, &offset) != FALSE, c.drawn) << c.kind << " " << c.scale;
    if (c.drawn) {
      EXPECT_EQ(bitmap, c.bitmap);
      EXPECT_EQ(offset, c.offset);
    }
  }
}

TEST_F(ChartDecorations, TheScaleBarWordAndPlace) {
  // v = ((ppm x metres + 512) >> 10) x scaling + 0x80000, unsigned 32 bits.
  const struct {
    S32 ppm;
    U32 metres, scaling, v;
  } words[] = {{32768, 500, 1000, 16000 * 1000 + 0x80000},
               {32768, 463, 1117, ((32768u * 463u + 512u) >> 10) * 1117u + 0x80000u},
               {1, 5, 1000, 0x80000},
               {2147483647, 500000, 4000, ((2147483647u * 500000u + 512u) >> 10) * 4000u + 0x80000u}};
  for (const auto& w : words) EXPECT_EQ(T_CHART_u32ScaleBarWord(w.ppm, w.metres, w.scaling), w.v) << w.ppm;
  NAV_VIEW_INFO v = View(0.0, 0.0, 17);  // ppm 32768; at the equator 1000 mm per km
  T_CHART_vRenderChartScale(&v, 2, 300, nullptr);
  // 500 m: v = 16,000 x 1000 + 0x80000 -> 15 pixels, lower end at 300 - 7.
  EXPECT_EQ(Pixel(2, 300 - 7 + 1), gCOLOR_pcolColorTable[104]);
  EXPECT_EQ(Pixel(3, 300 - 7 + 1), gCOLOR_pcolColorTable[105]);
  // With data boxes shown the bar moves right by their width.
  s_eChartDataBoxOption = 2;
  v = View(0.0, 0.0, 17);
  T_CHART_vRenderChartScale(&v, 2, 300, nullptr);
  EXPECT_EQ(Pixel(2 + g_boxWidth, 300 - 7 + 1), gCOLOR_pcolColorTable[104]);
  EXPECT_EQ(Pixel(2, 300 - 7 + 1), MARK);
  s_eChartDataBoxOption = 0;
  // Nothing in the point-of-sale mode (a point-of-sale unit with the mode switched on).
  U("CCST", 6);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  ASSERT_TRUE(U_CHART_GENERIC_bIsPOSMode());
  v = View(0.0, 0.0, 17);
  T_CHART_vRenderChartScale(&v, 2, 300, nullptr);
  EXPECT_TRUE(Colours().empty());
}

TEST_F(ChartDecorations, AViewWithoutPixelsPerMetreDrawsNothing) {
  U("SCMB", 2);
  for (const S32 ppm : {0, -5}) {
    NAV_VIEW_INFO v = View(45.3, -73.4, 20);
    v.nPixelsPerMMM = ppm;
    EXPECT_EQ(T_CHART_nDecorationLimit(&v, W), 0);
    T_CHART_vRenderLatLonLines(&v, TRUE);
    T_CHART_vRenderMapBorders(&v);
    EXPECT_EQ(T_CHART_eRenderBluePageInfo(&v), 0x80000000u);
    EXPECT_TRUE(Colours().empty());
  }
}

// The site codes the decorations ask for, and the filter they set.
std::vector<U32> g_asked;
S32 g_qualifier = -1, g_kind = -1;
ERRORCODE FakeFilters(BPTABLE*, SITE_QUALIFIER q, SITE_TYPE k, WALKINFOTABLE*) {
  g_qualifier = q;
  g_kind = k;
  return 0x80000000u;
}
ERRORCODE FakeQualifier(BPTABLE*, SINT code, SINT* q) {
  g_asked.push_back(static_cast<U32>(code));
  *q = 1;
  return 0x80000000u;
}
ERRORCODE FakeCoord(BPTABLE*, SINT, SLONG xy[2]) {
  xy[0] = xy[1] = 0;
  return 0x80000000u;
}

TEST_F(ChartDecorations, TheSitesAskedForAreCodesOneToTheSiteCountOfEveryKind) {
  TEST_CHART_Seams().bp_SetSiteFilters = FakeFilters;
  TEST_CHART_Seams().bp_GetSiteQualifier = FakeQualifier;
  TEST_CHART_Seams().bp_GetPortCoord = FakeCoord;
  TEST_CHART_vApplySeams();
  static BPTABLE table{};
  table.SiteDataTab.nrecords = 3;  // site codes 1 to 3
  g_pBluePagesTable[0] = &table;
  s_nNumCharts.store(1);
  g_asked.clear();
  NAV_VIEW_INFO v = View(45.30, -73.40, 14);
  EXPECT_EQ(T_CHART_eRenderBluePageInfo(&v), 0x80000000u);
  EXPECT_EQ(g_asked, (std::vector<U32>{1, 2, 3}));
  EXPECT_EQ(g_qualifier, 11);  // every kind of site
  EXPECT_EQ(g_kind, 3);        // primary and secondary sites
  g_pBluePagesTable[0] = nullptr;
  s_nNumCharts.store(0);
}

}  // namespace

// Every chart view with the large overlay readouts: the scale bar of a pane, placed as the pane
// places it, leaves the readout lines, the notification bar along the bottom (34 rows) and the
// north-up box untouched, at every scale of the tables, with the clock or the distance to go.
TEST_F(ChartDecorations, TheScaleBarLeavesTheReadoutsTheBottomBarAndTheNorthUpBoxClear) {
  G_TRUETYPE_bInit();
  TEST_CHART_Seams().T_NAV_pGetScaleBarLengths = nullptr;  // the real scale-bar tables
  TEST_CHART_vApplySeams();
  T_INFO_vStoreDataBoxOption(DATA_BOXES_OVERLAY);
  s_eChartDataBoxOption = DATA_BOXES_OVERLAY;
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 1700000000u, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const FOURCHARID values[][2] = {{FCID("BHDG"), FCID("IHDG")}, {FCID("BSPD"), FCID("ISPD")}, {FCID("BDEP"), FCID("IDEP")}};
  for (const auto& v : values) {
    H_DATABASE_bUpdateEverythingFloat(v[1], 359.9f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(v[0], v[1], P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingFloat(FCID("IDTG"), 123456.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const FONT_DEF* pFont = myriad_pro_bold_size14_font_def_ptr;
  const S32 nupW = static_cast<S32>(G_ICON_u32GetWidth(&NupBox)), nupH = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
  const S32 arrowW = static_cast<S32>(G_ICON_u32GetWidth(&NupArrow));
  struct Pane {
    S32 left, width;
  } const panes[] = {{0, 1024}, {0, 512}, {512, 512}};
  auto untouched = [&](S32 x0, S32 y0, S32 w, S32 h) {
    for (S32 y = std::max(y0, 0); y < y0 + h; y++)
      for (S32 x = std::max(x0, 0); x < x0 + w; x++)
        if (Pixel(x, y) != MARK) return false;
    return true;
  };
  U32 checked = 0;
  // The chart views with the chart overlay, and the chart combinations (the sonar overlay's
  // clock, speed and depth lines over their chart pane).
  const S32 combinations[] = {52, 53, 55, 58, 59, 61};
  for (const S32 view : {40, 41, 42, 44, 45, 46, 47, 48, 50, 51, 57, 60, 75, 78, 52, 53, 55, 58, 59, 61}) {
    const bool bCombination = std::find(std::begin(combinations), std::end(combinations), view) != std::end(combinations);
    g_view = static_cast<LAYER_ID>(view);
    d->eView = view;  // the view on screen, whose readouts the bar keeps clear of
    for (const BOOLEAN bNavigating : {FALSE, TRUE}) {
      H_DATABASE_bUpdateEverythingU32(FCID("INIP"), bNavigating, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      T_INFO_OVERLAY_BOXES lines{};
      T_INFO_vChartOverlayBoxes(g_view, &lines);
      // Clock or distance to go, heading, speed, depth; in a combination clock, speed, depth.
      ASSERT_EQ(lines.u32Count, bCombination ? 3u : 4u) << view;
      for (const Pane& pane : panes) {
        for (S32 scale = 8; scale <= 25; scale++) {
          NAV_VIEW_INFO v = View(45.0, -90.0, scale);
          v.nWindowWidth = pane.width;
          T_CHART_vRenderChartScale(&v, pane.left + 10, T_CHART_nScaleBarCentreAbove(&v, T_CHART_SCALE_BAR_FLOOR, pFont),
                                    pFont);
          ASSERT_FALSE(untouched(0, 0, W, H)) << "no bar at scale " << scale;
          const std::string where = "view " + std::to_string(view) + " pane " + std::to_string(pane.left) + " scale " +
                                    std::to_string(scale) + (bNavigating ? " navigating" : "");
          for (U32 i = 0; i < lines.u32Count; i++) {
            const T_INFO_OVERLAY_BOX& b = lines.box[i];
            EXPECT_TRUE(untouched(b.x, b.y, b.w, b.h)) << where << ": readout line " << i;
          }
          EXPECT_TRUE(untouched(0, 0, 1024, 34)) << where << ": bottom bar";
          EXPECT_TRUE(untouched(pane.left + pane.width - nupW - arrowW / 2 - 10, 25, nupW + arrowW, nupH))
              << where << ": north-up box";
          checked++;
        }
      }
    }
  }
  EXPECT_EQ(checked, 20u * 2 * 3 * 18);
  s_eChartDataBoxOption = DATA_BOXES_OFF;
  T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
}
