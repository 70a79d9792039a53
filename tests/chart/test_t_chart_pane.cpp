// The chart pane draw callback on a test bitmap, with every neighbour replaced by the doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_pane.h"
#include "core/store/h_database.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/text/g_fonts.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "support/chart_doubles.h"
#include "support/chart_memory.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

constexpr double MPH_PER_MPS = 2.2369362920544025;
constexpr COLOR BOX = 0x1234;     // what entry 238 holds in these tests
constexpr COLOR CHART = 0x0841;   // entry 100
constexpr COLOR IMAGE = 0x2D6B, IMAGE_AGAIN = 0x4A69;  // pool pictures

class ChartPane : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    d = &CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    T_CHART_vInitImagePool();
    COLOR_vSetColorTableSection(238, 1, &BOX);
    COLOR_vSetColorTableSection(100, 1, &CHART);
    store.assign(1024 * 600 / 2, 0);
    TEST_vBitmapOver(&screen, &store, 1024, 600);
    U("SCOR", 0);
    S("SNCS", 14);
    S("SNCL", 14);
    U("IPFI", 1);
    S("ILAT", 1000000);
    S("ILON", 2000000);
    F("IHDG", 0.0f);
    s_bChartsAvailable = true;
    // The background render's finished picture of the boat's place at the pane's scale.
    pPicture = Picture(14);
  }
  void TearDown() override {
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
  }
  static void U(const char (&id)[5], U32 v) { H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
  static void S(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void B(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static float GetF(const char (&id)[5]) {
    float v = NAN;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  T_CHART_PANE_REPORT Draw(S32 view = 40, SPLIT_WINDOW_TYPE pane = SPLIT_FULL_WINDOW, S32 left = 0, S32 right = 1023,
                           SPLIT_WINDOW_TYPE active = SPLIT_FULL_WINDOW) {
    WINDOW_SPECIFICATION spec{};
    spec.currentLayer = static_cast<LAYER_ID>(view);
    spec.activeWindow = active;
    spec.drawWindowType = pane;
    spec.drawWindow = WINDOW_LOCATION{left, 599, right, 0};
    d->eView = view;
    d->eSplit = active;
    T_CHART_vDrawChartView(&screen, &spec);
    T_CHART_PANE_REPORT report{};
    EXPECT_TRUE(T_CHART_PANE_bLastDraw(pane == SPLIT_LEFT_WINDOW && view != 40 ? TRUE : FALSE, &report));
    return report;
  }
  COLOR Pixel(S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&screen, x, 599 - y); }
  // A finished picture of the boat's place in the image pool, covering the pane.
  static CHART_IMAGE* Picture(S32 scale, CHART_TYPE type = CHART_TYPE_MAIN, BOOLEAN bOverzoom = FALSE) {
    CHART_POOL_PICTURE picture{POINT{2000000, 1000000}, scale, type};
    picture.bOverzoom = bOverzoom;
    return CHART_DOUBLES_pPoolPicture(picture);
  }
  // The picture's pixels get another colour: a frame that places it again shows that one.
  void Repaint(COLOR c) { G_BMP_vSet(pPicture->pBitmap, c); }
  static std::vector<std::string> Texts(const T_CHART_PANE_REPORT& r) {
    std::vector<std::string> v;
    for (const char* p : r.apcTexts) v.emplace_back(p != nullptr ? p : "-");
    return v;
  }
  CHART_DOUBLES* d = nullptr;
  CHART_IMAGE* pPicture = nullptr;
  std::vector<U32> store;
  BITMAP screen{};
};

TEST_F(ChartPane, TheChartCentrePixelAndTheMargins) {
  struct Case {
    U32 boxes;
    S32 view, left, right;
    SPLIT_WINDOW_TYPE pane;
    S32 centreX, marginLeft, marginRight;
  };
  const Case cases[] = {
      {2, 40, 0, 1023, SPLIT_FULL_WINDOW, 160 + (1024 - 160) / 2, 592 - 160, 1024 - 592},
      {0, 40, 0, 1023, SPLIT_FULL_WINDOW, 512, 512, 512},
      // A right pane: its left border is counted from pane left + 160 all the same.
      {2, 52, 512, 1023, SPLIT_RIGHT_WINDOW, 512 + 256, 768 - 672, 1024 - 768},
  };
  for (const Case& c : cases) {
    s_eChartDataBoxOption = c.boxes;
    const T_CHART_PANE_REPORT r = Draw(c.view, c.pane, c.left, c.right, c.pane);
    EXPECT_EQ(r.nvi.CenterOffset.x, c.centreX) << c.boxes << " " << c.view;
    EXPECT_EQ(r.nvi.CenterOffset.y, 300);
    EXPECT_EQ(s_nBorderPixelsLeft.load(), c.marginLeft);
    EXPECT_EQ(s_nBorderPixelsRight.load(), c.marginRight);
    EXPECT_EQ(s_nBorderPixelsBottom.load(), 300);
    EXPECT_EQ(s_nBorderPixelsTop.load(), 300);
  }
}

// A pane is clipped to its window and never beyond the page: the overlays drawn into it (the
// boat's projection dots, circles, lines) stay inside the page's buffer.
TEST_F(ChartPane, APaneIsClippedToItsWindowWithinThePage) {
  struct Case {
    WINDOW_LOCATION window, clip;  // left, top, right, bottom
  };
  const Case cases[] = {
      {{0, 599, 1023, 0}, {0, 599, 1023, 0}},
      {{512, 599, 1023, 0}, {512, 599, 1023, 0}},
      {{100, 500, 400, 50}, {100, 500, 400, 50}},
      {{-20, 650, 1100, -30}, {0, 599, 1023, 0}},
      {{600, 700, 2000, 10}, {600, 599, 1023, 10}},
  };
  for (const Case& c : cases) {
    BITMAP pane = screen;
    T_CHART_PANE_vClipToWindow(&pane, &c.window);
    const WINDOW_LOCATION got{pane.s32ClipLeft, pane.s32ClipTop, pane.s32ClipRight, pane.s32ClipBottom};
    const WINDOW_LOCATION full{pane.s32ClipLeft_full_screen, pane.s32ClipTop_full_screen, pane.s32ClipRight_full_screen,
                               pane.s32ClipBottom_full_screen};
    for (const WINDOW_LOCATION& g : {got, full}) {
      EXPECT_EQ(g.s32ClipLeft, c.clip.s32ClipLeft) << c.window.s32ClipLeft;
      EXPECT_EQ(g.s32ClipTop, c.clip.s32ClipTop) << c.window.s32ClipTop;
      EXPECT_EQ(g.s32ClipRight, c.clip.s32ClipRight) << c.window.s32ClipRight;
      EXPECT_EQ(g.s32ClipBottom, c.clip.s32ClipBottom) << c.window.s32ClipBottom;
    }
  }
}

TEST_F(ChartPane, TheSavedCopySurvivesFourDegreesButNotFive) {
  U("SCOR", 1);  // heading up
  Draw();
  EXPECT_EQ(Pixel(700, 450), IMAGE);
  // The pool picture changes: only a frame that places it again shows the change.
  Repaint(IMAGE_AGAIN);
  F("IHDG", 4.0f);
  EXPECT_TRUE(Draw().bFastPath);
  EXPECT_EQ(Pixel(700, 450), IMAGE);
  F("IHDG", 5.0f);
  EXPECT_FALSE(Draw().bFastPath);
  EXPECT_EQ(Pixel(700, 450), IMAGE_AGAIN);
}

TEST_F(ChartPane, TheSavedCopySurvivesHalfAPixelOfMovement) {
  struct Case {
    S32 scale;
    S32 move;  // metres east
    bool kept;
  };
  // Pixels per 2^20 m are 2^(32 - scale): at 13 a pixel is 2 m (half: 1), at 12 one metre
  // (half: 0, never kept), at 14 four metres (half: 2).
  const Case cases[] = {{13, 0, true}, {13, 1, false}, {12, 0, false}, {14, 1, true}, {14, 2, false}};
  for (const Case& c : cases) {
    T_CHART_PANE_vResetForTest();
    Picture(c.scale);
    S("SNCS", c.scale);
    S("ILON", 2000000);
    Draw();
    S("ILON", 2000000 + c.move);
    EXPECT_EQ(Draw().bFastPath, c.kept) << "scale " << c.scale << " move " << c.move;
  }
}

TEST_F(ChartPane, AutoZoomWritesTheScaleOfTheSpeedBand) {
  B("SAZM", TRUE);
  B("IAZR", TRUE);
  const struct {
    double mph;
    S32 scale;  // 0: not written
  } cases[] = {{20.0, 13}, {49.0, 14}, {60.0, 15}, {5.9, 0}};
  for (const auto& c : cases) {
    S("SNCS", 18);
    float f = static_cast<float>(c.mph / MPH_PER_MPS);
    while (dGenericConvert(static_cast<double>(f) * 3.6, U_KPH, U_MPH) > c.mph) f = std::nextafter(f, 0.0f);
    F("ISOG", f);
    s_bUpdateAutoZoomScale = true;
    Draw();
    S32 scale = 0;
    H_DATABASE_bFetchS32(FCID("SNCS"), &scale, nullptr, nullptr);
    EXPECT_EQ(scale, c.scale == 0 ? 18 : c.scale) << c.mph;
    EXPECT_EQ(s_bUpdateAutoZoomScale.load(), c.scale == 0) << c.mph;
  }
  // Without the chart task's request nothing is written.
  S("SNCS", 18);
  F("ISOG", 10.0f);
  s_bUpdateAutoZoomScale = false;
  Draw();
  S32 scale = 0;
  H_DATABASE_bFetchS32(FCID("SNCS"), &scale, nullptr, nullptr);
  EXPECT_EQ(scale, 18);
}

TEST_F(ChartPane, APopupChartWithTheMainMenuOpenLeavesOnlyTheBackground) {
  s_bHasChartInPopupWindow = true;
  U("CMNU", 13);
  const T_CHART_PANE_REPORT r = Draw();
  EXPECT_TRUE(r.bFilledOnly);
  EXPECT_EQ(d->nOverlays, 0);
  for (S32 y : {0, 300, 599}) {
    for (S32 x : {0, 511, 1023}) EXPECT_EQ(Pixel(x, y), CHART) << x << "," << y;
  }
  // Another menu: the flag is cleared and the pane drawn.
  U("CMNU", 12);
  EXPECT_FALSE(Draw().bFilledOnly);
  EXPECT_FALSE(s_bHasChartInPopupWindow.load());
  EXPECT_EQ(d->nOverlays, 1);
}

TEST_F(ChartPane, WithoutOrientationThePaneIsOneBoxWithoutTexts) {
  H_DATABASE_vDeleteEntry(FCID("SCOR"));
  S("SCON", 100);  // would show "Map Offset Active"
  S("SCOT", 0);
  const T_CHART_PANE_REPORT r = Draw();
  EXPECT_TRUE(r.bFilledOnly);
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"-", "-", "-"}));
  EXPECT_EQ(d->nOverlays, 0);
  EXPECT_EQ(Pixel(1020, 590), CHART);
}

TEST_F(ChartPane, AFrameWithoutNewsIsACopyOfThePanesColumns) {
  // The left pane of a sonar + chart view, with its own picture.
  pPicture = Picture(14, CHART_TYPE_LEFT);
  Draw(56, SPLIT_LEFT_WINDOW, 0, 511, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(Pixel(300, 450), IMAGE);
  Repaint(IMAGE_AGAIN);
  const std::vector<U32> first = store;
  G_PIXEL_vPut(&screen, 100, 100, 0xABCD);  // inside the pane
  G_PIXEL_vPut(&screen, 700, 100, 0xABCD);  // in the other pane
  const T_CHART_PANE_REPORT r = Draw(56, SPLIT_LEFT_WINDOW, 0, 511, SPLIT_LEFT_WINDOW);
  EXPECT_TRUE(r.bFastPath);
  EXPECT_EQ(Pixel(300, 450), IMAGE);  // not placed again
  EXPECT_NE(Pixel(100, 100), 0xABCD);
  EXPECT_EQ(Pixel(700, 100), 0xABCD);
  G_PIXEL_vPut(&screen, 700, 100, Pixel(701, 100));
  EXPECT_EQ(store, first);
  // News from the chart task: the image is placed again.
  T_CHART_PANE_vSetUpdateAvailable();
  EXPECT_FALSE(Draw(56, SPLIT_LEFT_WINDOW, 0, 511, SPLIT_LEFT_WINDOW).bFastPath);
  EXPECT_EQ(Pixel(300, 450), IMAGE_AGAIN);
}

TEST_F(ChartPane, StateTextsTakeLinesFromTheTop) {
  static const char* const MapOffset[DB_LANGUAGE_COUNT] = {"Map Offset Active"};
  static const char* const NoChart[DB_LANGUAGE_COUNT] = {"No Chart"};
  static const char* const Overzoom[DB_LANGUAGE_COUNT] = {"Overzoom"};
  const S32 h = static_cast<S32>(G_FONTS_u32GetHeight(myriad_pro_bold_size14_font_def_ptr));
  ASSERT_GT(h, 4);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(40);
  spec.drawWindow = WINDOW_LOCATION{0, 599, 1023, 0};
  // Boxes end at pane left + width - 4 + 3; line k has its bottom at 600 - k h.
  auto boxOnLine = [&](S32 k) { return Pixel(1022, 600 - k * h + 1) == BOX; };
  T_CHART_vDrawUpperRightStrings(&screen, &spec, 1024, MapOffset, nullptr, NoChart);
  EXPECT_TRUE(boxOnLine(1));
  EXPECT_TRUE(boxOnLine(2));
  EXPECT_FALSE(boxOnLine(3));
  store.assign(store.size(), 0);
  T_CHART_vDrawUpperRightStrings(&screen, &spec, 1024, nullptr, nullptr, Overzoom);
  EXPECT_TRUE(boxOnLine(1));
  EXPECT_FALSE(boxOnLine(2));
  // Nothing at all while a chart is shown in a popup.
  store.assign(store.size(), 0);
  s_bHasChartInPopupWindow = true;
  T_CHART_vDrawUpperRightStrings(&screen, &spec, 1024, MapOffset, nullptr, nullptr);
  EXPECT_FALSE(boxOnLine(1));
}

TEST_F(ChartPane, WhichStateTextsAPaneShows) {
  // A Vendor source with no chart at the place: "No Chart"; with a map offset also its text.
  T_CHART_vResetImagePool();
  S("SCON", 1000);
  S("SCOT", 0);
  EXPECT_EQ(Texts(Draw()), (std::vector<std::string>{"Map Offset Active", "No Chart", "-"}));
  // A covering over-zoomed image alone: "Overzoom" only.
  H_DATABASE_vDeleteEntry(FCID("SCON"));
  Picture(14, CHART_TYPE_MAIN, TRUE);
  EXPECT_EQ(Texts(Draw()), (std::vector<std::string>{"-", "-", "Overzoom"}));
  // Another source without an image: the pane is loading, at 2^(32 - scale) pixels per 2^20 m.
  T_CHART_PANE_vResetForTest();
  T_CHART_vResetImagePool();
  U_CHART_GENERIC_vResetForTest();  // the base-map source, not the vendor charts
  S("SNCS", 17);
  const T_CHART_PANE_REPORT r = Draw();
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"-", "Loading Charts", "-"}));
  EXPECT_EQ(r.nvi.nPixelsPerMMM, 32768);
  EXPECT_EQ(Pixel(300, 300), CHART);
}

TEST_F(ChartPane, ScalesFromItemsOutsideTheTablesAreHeldInside) {
  const CHART_DECORATION_COLOURS decorations;
  T_CHART_vResetImagePool();
  // Scale 7: lat/lon lines and "No Chart"; the chart at the place is not read.
  S("SNCS", 7);
  T_CHART_PANE_REPORT r{};
  {
    CHART_TEST_TABLES tables;
    tables.nAddChart({CHART_TEST_MAP{0, 0, 4096000, 2048000, 14}});
    tables.vPublish();
    const U64 reads = TEST_CHART_u64Reads();
    r = Draw();
    EXPECT_EQ(TEST_CHART_u64Reads(), reads);
    EXPECT_EQ(Texts(r), (std::vector<std::string>{"-", "No Chart", "-"}));
    EXPECT_EQ(r.eState, SBS_COMPLETE);
    EXPECT_GT(decorations.Count(&screen, 0, 0, 1023, 599).grid, 0);
    EXPECT_EQ(r.nvi.nPixelsPerMMM, 1 << 25);
    // The same pane at scale 14 with no picture in the pool reads it for its fast map.
    T_CHART_PANE_vResetForTest();
    S("SNCS", 14);
    Draw();
    EXPECT_GT(TEST_CHART_u64Reads(), reads);
  }
  // Scales no table has: the pane is drawn, pixels per metre stay within their type.
  for (S32 scale : {-5, 0, 33, 1000, INT32_MAX, INT32_MIN}) {
    T_CHART_PANE_vResetForTest();
    S("SNCS", scale);
    r = Draw();
    EXPECT_FALSE(r.bFilledOnly) << scale;
    EXPECT_GE(r.nvi.nPixelsPerMMM, 1) << scale;
    EXPECT_GE(r.nvi.nChartScale, 0) << scale;
    EXPECT_LE(r.nvi.nChartScale, 32) << scale;
  }
}

TEST_F(ChartPane, AutoRangeShowsBoatAndDestination) {
  U("INIP", 1);
  U("IDWP", 5);
  B("SARS", TRUE);
  // 512 m east in a pane of 1024 usable pixels: q = 1024 x 2^20 / 512 = 2^21, scale 11, shown 12.
  d->waypoints[5] = POINT{2000000 + 512, 1000000};
  EXPECT_EQ(Draw().nvi.nChartScale, 12);
  S32 scale = 0;
  H_DATABASE_bFetchS32(FCID("SNCS"), &scale, nullptr, nullptr);
  EXPECT_EQ(scale, 12);
  // The cursor or a held auto range stops it; no destination (0xFFFF) too.
  S("SNCS", 14);
  B("IARO", TRUE);
  EXPECT_EQ(Draw().nvi.nChartScale, 14);
  B("IARO", FALSE);
  U("IDWP", 0xFFFF);
  EXPECT_EQ(Draw().nvi.nChartScale, 14);
}

TEST_F(ChartPane, VesselOffsetItems) {
  F("IHDG", 30.0f);
  Draw();
  EXPECT_EQ(GetF("OMLC"), -380.0f);
  EXPECT_EQ(GetF("OSXS"), 0.0f);
  EXPECT_EQ(GetF("OSYS"), 0.0f);
  EXPECT_EQ(GetF("OMPC"), 30.0f);
  // On, fast enough, heading north in a 1024 x 600 pane at scale 14 (4 m per pixel): the boat
  // moves 600 / 3 = 200 pixels down, the centre 800 m north.
  F("IHDG", 0.0f);
  U("SVOS", 1);
  F("SNOS", 1.0f);
  F("ISOG", 5.0f);
  F("OMLC", -380.0f);
  const T_CHART_PANE_REPORT r = Draw();
  EXPECT_NEAR(GetF("OSXS"), 0.0f, 1e-3);
  EXPECT_NEAR(GetF("OSYS"), 800.0f, 1e-3);
  EXPECT_EQ(GetF("OMLC"), 0.0f);
  EXPECT_EQ(r.nvi.ptCenterMM.y, 1000000 + 800);
  // The left pane has its own items.
  Draw(56, SPLIT_LEFT_WINDOW, 0, 511, SPLIT_LEFT_WINDOW);
  EXPECT_NEAR(GetF("OSYL"), 800.0f, 1e-3);
}

TEST_F(ChartPane, TheLiveChartCentreIsPushedAtMostEvery500Ms) {
  d->u32Millis = 10000;
  Draw();
  EXPECT_EQ(d->liveCentres.size(), 1u);
  d->u32Millis = 10200;
  S("ILON", 2000000 + 1000);  // about 0.009 degrees
  Draw();
  EXPECT_EQ(d->liveCentres.size(), 1u);
  d->u32Millis = 10600;
  Draw();
  EXPECT_EQ(d->liveCentres.size(), 2u);
  d->u32Millis = 11200;
  S("ILON", 2000000 + 1010);  // 10 m: below 0.001 degrees
  Draw();
  EXPECT_EQ(d->liveCentres.size(), 2u);
}

}  // namespace
