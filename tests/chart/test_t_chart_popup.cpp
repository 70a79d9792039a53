// The chart in a popup window on a test bitmap, with the chart task's neighbours and the
// navigation overlay replaced by doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_pane.h"
#include "chart/render/t_chart_popup.h"
#include "chart/task/t_chart_render.h"
#include "chart/chart_seams.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "nav/overlay/t_nav_overlay.h"
#include "support/chart_seams_table.h"
#include "support/chart_doubles.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

constexpr COLOR CHART = 0x0841;  // entry 100
constexpr COLOR OUTSIDE = 0x5555;
constexpr COLOR IMAGE = 0x2D6B, IMAGE_AGAIN = 0x4A69;  // pool pictures

std::vector<std::vector<U16>> g_twrLists;
void TwrSelected(NAV_VIEW_INFO*, U16* pList) {
  std::vector<U16> v;
  for (size_t i = 0; pList != nullptr && i < 64; i++) {
    v.push_back(pList[i]);
    if (pList[i] == 0xFFFF) break;
  }
  g_twrLists.push_back(v);
}

// The navigation's scale-bar table, and for a scale it has no bar for (the "No Chart" scale 7) a
// bar of 10 m, so that every frame's scale bar shows.
SCALE_BAR_LENGTHS g_tenMetres{"10", nullptr, nullptr, nullptr, 10};
SCALE_BAR_LENGTHS* ScaleBars(S32 nChartScale) {
  SCALE_BAR_LENGTHS* p = T_NAV_pGetScaleBarLengths(nChartScale);
  return p != nullptr ? p : &g_tenMetres;
}

// The service clock of the doubles, which jumps past the fast map's slice at every reading while
// asked to.
bool g_bClockJumps = false;
U64 JumpingClock(void) {
  CHART_DOUBLES& d = CHART_DOUBLES_Get();
  if (g_bClockJumps) d.u32Millis += 1000;
  return d.u32Millis;
}

// The coastline the fast map walks: many short chains around grid (1018, 500) of the map
// {0, 0, 2001000, 2048000} (1024 grid units each way), where the popup looks; its layer list is
// written into chart 0 and the map's header told where it starts.
void ServeCoastline(MAPHEADER2* pMap) {
  TEST_PlLayer coast(61);
  TEST_PlFeature f{24, 29, 0x0F};
  for (S32 i = 0; i < 300; i++) f.rings.push_back({{1014 + i % 8, 495 + i % 10}, {1015 + i % 8, 495 + i % 10}});
  coast.features.push_back(f);
  pMap->ulAddrOfTheFirstMapLayerRec = TEST_PL_WriteMap({coast}).ulAddrOfTheFirstMapLayerRec;
}

class ChartPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    d = &CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    T_CHART_POPUP_vResetForTest();
    T_CHART_vInitImagePool();
    CHART_SEAMS& seams = TEST_CHART_Seams();
    seams.T_NAV_vDrawChartTwrSelected = TwrSelected;
    TEST_CHART_vApplySeams();
    g_twrLists.clear();
    g_bClockJumps = false;
    COLOR_vSetColorTableSection(100, 1, &CHART);
    store.assign(1024 * 600 / 2, 0);
    TEST_vBitmapOver(&screen, &store, 1024, 600);
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 1024; x++) G_PIXEL_vPut(&screen, x, y, OUTSIDE);
    U("SCOR", 0);
    S("SNCS", 14);
    S("INCN", 16);
    U("IPFI", 1);
    S("ILAT", 1000000);
    S("ILON", 2000000);
    F("IHDG", 0.0f);
    s_bChartsAvailable = true;
    // The background render's finished picture of the popup's place at its scale.
    pPicture = Picture(16);
    while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
    T_CHART_vEnableChartInPopupWindow(TRUE);
  }
  void TearDown() override {
    T_CHART_vEnableChartInPopupWindow(FALSE);
    T_CHART_POPUP_vResetForTest();
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
    while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
  }
  static void U(const char (&id)[5], U32 v) { H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
  static void S(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The window 200..599 x 100..399 (left, bottom, right, top), centred on (x, y).
  T_CHART_POPUP_REPORT Popup(S32 x = 2000000, S32 y = 1000000, std::vector<U16> twr = {3, 7, 0xFFFF},
                             S32 left = 200, S32 bottom = 100, S32 right = 599, S32 top = 399) {
    WINDOW_SPECIFICATION spec{};
    spec.currentLayer = static_cast<LAYER_ID>(40);
    spec.activeWindow = SPLIT_FULL_WINDOW;
    spec.drawWindowType = SPLIT_FULL_WINDOW;
    spec.drawWindow = WINDOW_LOCATION{left, top, right, bottom};
    POINT centre{x, y};
    T_CHART_vDrawChartInPopupWindow(&screen, &spec, &centre, twr.data());
    T_CHART_POPUP_REPORT r{};
    EXPECT_TRUE(T_CHART_POPUP_bLastDraw(&r));
    return r;
  }
  static S32 ICPM(void) {
    S32 v = -1;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ICPM"), &v, nullptr, nullptr));
    return v;
  }
  COLOR Pixel(S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&screen, x, 599 - y); }
  // A finished picture of (2000000, 1000000) in the image pool, covering the window.
  static CHART_IMAGE* Picture(S32 scale) {
    return CHART_DOUBLES_pPoolPicture(CHART_POOL_PICTURE{POINT{2000000, 1000000}, scale});
  }
  // The neighbours' calls recorded since the last look.
  std::vector<std::string> Calls() {
    std::vector<std::string> v = d->calls;
    d->calls.clear();
    return v;
  }
  // The decorations a frame draws in the window.
  CHART_DECORATION_PIXELS Decorations(T_CHART_POPUP_REPORT* pReport = nullptr) {
    decorations.vNextFrame();
    const T_CHART_POPUP_REPORT r = Popup();
    if (pReport != nullptr) *pReport = r;
    return decorations.Count(&screen, 200, 599 - 399, 599, 599 - 100);
  }
  CHART_DECORATION_COLOURS decorations;
  CHART_DOUBLES* d = nullptr;
  CHART_IMAGE* pPicture = nullptr;
  std::vector<U32> store;
  BITMAP screen{};
};

TEST_F(ChartPopup, TheWindowsCentreAndHalfWidthsAreTheMargins) {
  struct Case {
    S32 left, bottom, right, top;
    S32 cx, cy, halfW, halfH;
  };
  const Case cases[] = {
      {200, 100, 599, 399, 400, 250, 200, 150},
      {0, 0, 1023, 599, 512, 300, 512, 300},
      {10, 20, 110, 70, 60, 45, 50, 25},  // odd width and height: both halves round down
  };
  for (const Case& c : cases) {
    const T_CHART_POPUP_REPORT r = Popup(2000000, 1000000, {0xFFFF}, c.left, c.bottom, c.right, c.top);
    EXPECT_EQ(r.nvi.CenterOffset.x, c.cx);
    EXPECT_EQ(r.nvi.CenterOffset.y, c.cy);
    EXPECT_EQ(r.nvi.nWindowHeight, c.top - c.bottom + 1);
    EXPECT_EQ(s_nBorderPixelsLeft.load(), c.halfW);
    EXPECT_EQ(s_nBorderPixelsRight.load(), c.halfW);
    EXPECT_EQ(s_nBorderPixelsBottom.load(), c.halfH);
    EXPECT_EQ(s_nBorderPixelsTop.load(), c.halfH);
  }
}

TEST_F(ChartPopup, ItemsGoToTheOverlayWithTheCallersListAndICPMIsWrittenEveryFrame) {
  const T_CHART_POPUP_REPORT first = Popup(2000000, 1000000, {12, 4, 9, 0xFFFF});
  EXPECT_EQ(first.eState, SBS_COMPLETE);
  EXPECT_FALSE(first.bFastPath);
  EXPECT_EQ(ICPM(), 1 << 16);  // the placed image's scale 16
  EXPECT_EQ(Pixel(500, 350), IMAGE);
  // The fast path without news still writes it; the picture is not placed again.
  G_BMP_vSet(pPicture->pBitmap, IMAGE_AGAIN);
  H_DATABASE_vDeleteEntry(FCID("ICPM"));
  const T_CHART_POPUP_REPORT second = Popup(2000000, 1000000, {5, 0xFFFF});
  EXPECT_TRUE(second.bFastPath);
  EXPECT_EQ(ICPM(), 1 << 16);
  EXPECT_EQ(Pixel(500, 350), IMAGE);
  ASSERT_EQ(g_twrLists.size(), 2u);
  EXPECT_EQ(g_twrLists[0], (std::vector<U16>{12, 4, 9, 0xFFFF}));
  EXPECT_EQ(g_twrLists[1], (std::vector<U16>{5, 0xFFFF}));
  // Nothing outside the window was touched, and the centre is the chart task's.
  EXPECT_EQ(Pixel(199, 250), OUTSIDE);
  EXPECT_EQ(Pixel(600, 250), OUTSIDE);
  EXPECT_EQ(Pixel(400, 99), OUTSIDE);
  EXPECT_EQ(Pixel(400, 400), OUTSIDE);
  EXPECT_EQ(s_ChartInPopupWindowCenterMM.x, 2000000);
  EXPECT_EQ(s_ChartInPopupWindowCenterMM.y, 1000000);
}

TEST_F(ChartPopup, TheSavedCopyComesBackInsideTheWindowOnly) {
  Popup();
  G_PIXEL_vPut(&screen, 300, 200, 0xABCD);  // inside
  G_PIXEL_vPut(&screen, 700, 200, 0xABCD);  // outside
  const COLOR before = Pixel(301, 200);
  EXPECT_TRUE(Popup().bFastPath);
  EXPECT_EQ(Pixel(300, 200), before);
  EXPECT_EQ(Pixel(700, 200), 0xABCD);
}

TEST_F(ChartPopup, OffDrawsNothingAndMissingItemsFillTheWindow) {
  T_CHART_vEnableChartInPopupWindow(FALSE);
  WINDOW_SPECIFICATION spec{};
  spec.drawWindow = WINDOW_LOCATION{200, 399, 599, 100};
  POINT centre{0, 0};
  U16 twr[] = {0xFFFF};
  T_CHART_vDrawChartInPopupWindow(&screen, &spec, &centre, twr);
  EXPECT_EQ(Pixel(400, 250), OUTSIDE);
  EXPECT_TRUE(g_twrLists.empty());

  T_CHART_vEnableChartInPopupWindow(TRUE);
  H_DATABASE_vDeleteEntry(FCID("INCN"));
  const T_CHART_POPUP_REPORT r = Popup();
  EXPECT_TRUE(r.bFilledOnly);
  EXPECT_EQ(Pixel(200, 100), CHART);
  EXPECT_EQ(Pixel(599, 399), CHART);
  EXPECT_EQ(Pixel(199, 250), OUTSIDE);
  EXPECT_TRUE(g_twrLists.empty());
}

TEST_F(ChartPopup, SwitchingOffMakesTheNextChartPaneFrameRebuildFromThePool) {
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(40);
  spec.activeWindow = spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = WINDOW_LOCATION{0, 599, 1023, 0};
  CHART_IMAGE* pPane = Picture(14);  // the chart pane's scale
  T_CHART_vEnableChartInPopupWindow(FALSE);
  T_CHART_vDrawChartView(&screen, &spec);
  T_CHART_vDrawChartView(&screen, &spec);
  T_CHART_PANE_REPORT pane{};
  ASSERT_TRUE(T_CHART_PANE_bLastDraw(FALSE, &pane));
  ASSERT_TRUE(pane.bFastPath);
  s_bInvalidateChartImages = false;
  T_CHART_vEnableChartInPopupWindow(TRUE);
  EXPECT_FALSE(s_stateMain.bInvalidateSavedBitmap.load());
  T_CHART_vEnableChartInPopupWindow(FALSE);
  EXPECT_TRUE(s_stateMain.bInvalidateSavedBitmap.load());
  EXPECT_TRUE(s_stateLeft.bInvalidateSavedBitmap.load());
  EXPECT_TRUE(s_bInvalidateChartImages.load());
  G_BMP_vSet(pPane->pBitmap, IMAGE_AGAIN);
  T_CHART_vDrawChartView(&screen, &spec);
  ASSERT_TRUE(T_CHART_PANE_bLastDraw(FALSE, &pane));
  EXPECT_FALSE(pane.bFastPath);
  EXPECT_EQ(Pixel(700, 450), IMAGE_AGAIN);  // the picture placed again
}

TEST_F(ChartPopup, WithoutAnImageTheFastMapChoices) {
  T_CHART_vResetImagePool();
  TEST_CHART_Seams().T_NAV_pGetScaleBarLengths = ScaleBars;
  TEST_CHART_vApplySeams();
  // Scale 7: lat/lon lines only, at the scale's own pixels per metre; a chart with a coastline
  // where the popup looks is not read.
  S("INCN", 7);
  U("SCMB", 2);  // the borders of every chart's maps shown
  T_CHART_POPUP_REPORT r{};
  CHART_DECORATION_PIXELS px;
  {
    CHART_TEST_TABLES there;
    there.nAddChart({CHART_TEST_MAP{0, 0, 2001000, 2048000, 16}});
    there.vPublish();
    ServeCoastline(&s_MapDirectory[0]->sMapHeader[0]);
    const U64 reads = TEST_CHART_u64Reads();
    px = Decorations(&r);
    EXPECT_EQ(TEST_CHART_u64Reads(), reads);
  }
  EXPECT_GT(px.grid, 0);
  EXPECT_EQ(px.borders, 0);
  EXPECT_GT(px.scale, 0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(r.nvi.nPixelsPerMMM, 1 << 25);
  EXPECT_TRUE(r.bNoChart);
  EXPECT_EQ(ICPM(), 1 << 25);

  // No chart where the popup looks: lat/lon lines and map borders (the border of a chart whose
  // map begins 1 km east of the centre).
  T_CHART_POPUP_vResetForTest();
  T_CHART_PANE_vInvalidateSaved();
  S("INCN", 16);
  {
    CHART_TEST_TABLES east;
    east.nAddChart({CHART_TEST_MAP{2001000, 0, 4096000, 2048000, 16}});
    east.vPublish();
    px = Decorations(&r);
  }
  EXPECT_GT(px.grid, 0);
  EXPECT_GT(px.borders, 0);
  EXPECT_GT(px.scale, 0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(r.bNoChart);
  EXPECT_EQ(r.eState, SBS_COMPLETE);

  // A chart there: a fresh fast map (which reads the chart's coastline), no map borders (its map
  // ends 1 km east of the centre), and the chart task woken by mail.
  CHART_TEST_TABLES tables;
  tables.nAddChart({CHART_TEST_MAP{0, 0, 2001000, 2048000, 16}});
  tables.vPublish();
  ServeCoastline(&s_MapDirectory[0]->sMapHeader[0]);
  T_CHART_PANE_vInvalidateSaved();
  U64 reads = TEST_CHART_u64Reads();
  px = Decorations(&r);
  EXPECT_GT(TEST_CHART_u64Reads(), reads);
  EXPECT_EQ(px.grid, 0);
  EXPECT_EQ(px.borders, 0);
  EXPECT_GT(px.scale, 0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(r.bNoChart);
  EXPECT_EQ(r.eState, SBS_FAST_COMPLETE);
  void* pMail = L_MBOX_Receive(M_CHART);
  ASSERT_NE(pMail, nullptr);
  EXPECT_EQ(static_cast<GENERIC_MESSAGE*>(pMail)->Cmd, CMD_ID_CHART_WAKE_UP);
  H_MEMORY_vDumpMail(pMail);
  // A fast map still running (its slice ran out on the clock) continues from the saved copy on
  // the next frame; each frame draws the scale bar again over the copy, and nothing else.
  TEST_CHART_Seams().L_CLOCK_qwGetTimeInMillis = JumpingClock;
  TEST_CHART_vApplySeams();
  g_bClockJumps = true;
  T_CHART_PANE_vInvalidateSaved();
  reads = TEST_CHART_u64Reads();
  px = Decorations(&r);
  EXPECT_GT(TEST_CHART_u64Reads(), reads);
  EXPECT_EQ(r.eState, SBS_FAST_IN_PROGRESS);
  EXPECT_EQ(px.grid + px.borders, 0);
  EXPECT_GT(px.scale, 0);
  EXPECT_TRUE(Calls().empty());
  g_bClockJumps = false;
  reads = TEST_CHART_u64Reads();
  px = Decorations(&r);
  EXPECT_GT(TEST_CHART_u64Reads(), reads);  // the walk went on to its end
  EXPECT_EQ(r.eState, SBS_FAST_COMPLETE);
  EXPECT_EQ(px.grid + px.borders, 0);
  EXPECT_GT(px.scale, 0);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ChartPopup, ThePopupsOwnImageIsFoundByTheNextTick) {
  T_CHART_vResetImagePool();  // no picture of the place yet
  CHART_TEST_TABLES tables;
  tables.nAddChart({CHART_TEST_MAP{0, 0, 4096000, 2048000, 16}});
  tables.vPublish();
  s_nBorderPixelsLeft = s_nBorderPixelsRight = 200;
  s_nBorderPixelsBottom = s_nBorderPixelsTop = 150;
  s_ChartInPopupWindowCenterMM = POINT{2000000, 1000000};
  ASSERT_TRUE(T_CHART_bBackgroundRender(16, CHART_TYPE_POPUP));
  ASSERT_EQ(CHART_DOUBLES_nPicturesDrawn(), 1);
  // The next tick keeps the complete popup image instead of drawing it again.
  T_CHART_bBackgroundRender(16, CHART_TYPE_POPUP);
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 1);
  BOOLEAN bCovered = FALSE;
  char path[9] = {};
  U_CHART_GENERIC_vGetCurrentPathName(path);
  EXPECT_NE(T_CHART_pGetChartImage(&s_ChartInPopupWindowCenterMM, 0, 16, nullptr, &bCovered, FALSE, path, 0,
                                   CHART_TYPE_MAIN, FALSE),
            nullptr);
  EXPECT_TRUE(bCovered);
}

}  // namespace
