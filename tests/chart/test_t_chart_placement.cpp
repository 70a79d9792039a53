// Cached image placement on hand-made pool images: the source rectangle and its margins, the
// cursor-move clock, the layer choice and live-chart copy of each pane, the fishing-area result
// and views without pixels per metre.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_placement.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_pixel.h"
#include "support/chart_seams_table.h"
#include "support/chart_doubles.h"
#include "support/service_fixture.h"

namespace {

constexpr U16 IMAGE = 0x1111, COPY_LINE = 0x2222;
S32 g_nSmx = 0, g_nSmxUpdated = 0, g_nFishing = 0;
S32 g_s32Newest = 5;
std::vector<BOOLEAN> g_smxPaneFlags;

// The live-chart renderer: a diagonal into the copy, and the side's counter 15.
void RenderSmx(NAV_VIEW_INFO*, BITMAP* pBitmap, S32, S32, S32, S32, S32, S32, BOOLEAN bPane) {
  g_nSmx++;
  g_smxPaneFlags.push_back(bPane);
  for (S32 i = 0; i < 300; i++) G_PIXEL_vPut(pBitmap, i, i, COPY_LINE);
  (bPane ? s_s32hasSoundmeshOnChartImageMain : s_s32hasSoundmeshOnChartImageRight) = 15;
}
BOOLEAN SmxUpdated(void) {
  g_nSmxUpdated++;
  return TRUE;
}
BOOLEAN Newer(S32 s32Seq) { return s32Seq < g_s32Newest ? TRUE : FALSE; }
// The fishing-area result: a rectangle, and the newest sequence number.
void Fishing(NAV_VIEW_INFO*, BITMAP* pBitmap, S32, S32, S32, S32, S32, S32, S32* ps32Seq) {
  g_nFishing++;
  for (S32 x = 600; x < 620; x++) G_PIXEL_vPut(pBitmap, x, 400, 0x3333);
  *ps32Seq = g_s32Newest;
}

// The vendor charts' path: no lake card is open.
constexpr const char* kVendorPath = "";

class ChartPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    d = &CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    T_CHART_vInitImagePool();
    T_CHART_PLACEMENT_vResetForTest();
    CHART_SEAMS& seams = TEST_CHART_Seams();
    seams.T_NAV_vRenderSMX = RenderSmx;
    seams.U_MAPGENERATOR_bSetSmxUpdated = SmxUpdated;
    seams.Sfs_bRenderOverlay = Newer;
    seams.T_Sfs_vRenderSfsOverlay = Fishing;
    TEST_CHART_vApplySeams();
    g_nSmx = g_nSmxUpdated = g_nFishing = 0;
    g_smxPaneFlags.clear();
    s_nBorderPixelsLeft = s_nBorderPixelsRight = s_nBorderPixelsBottom = s_nBorderPixelsTop = 0;
    s_bChartsAvailable = true;
    screen.assign(1024 * 600 / 2, 0);
    G_BUFFERS_pCreateBitmap(1024, 600, &frame, screen.data());
  }
  void TearDown() override {
    T_CHART_PLACEMENT_vResetForTest();
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
    s_s32OverlayLayerIndex = s_s32OverlayLayerIndexR = -1;
    s_pBaseCacheIDR = s_pOverlayCacheIDR = nullptr;
  }
  // A finished image, one pixel per metre from (0, 0), whose pixel (px, py) shows (X, Y).
  static CHART_IMAGE* Image(S32 X, S32 Y, S32 px, S32 py, const char* path = kVendorPath, U8 t = 0,
                            CHART_TYPE type = CHART_TYPE_MAIN, S32 ppm = 1 << 20) {
    CHART_IMAGE* p = T_CHART_pTakeChartImage();
    EXPECT_NE(p, nullptr);
    CHART_DOUBLES_vOnePixelPerMetre(p);
    p->ptCenterRel = POINT{X + CHART_IMAGE_WIDTH / 2 - px, Y + CHART_IMAGE_HEIGHT / 2 - py};
    p->nChartScale = 12;
    p->nChartRotation = 0;
    p->bRenderComplete = TRUE;
    p->bChartView = TRUE;
    std::memset(p->PathID, 0, sizeof p->PathID);
    std::memcpy(p->PathID, path, std::min<size_t>(std::strlen(path), 8));
    p->SoundmeshTransparency = t;
    p->Chart_Type = type;
    p->nPixelsPerMMM = ppm;
    p->s32SfsSequenceNo = 0;
    G_BMP_vSet(p->pBitmap, IMAGE);
    return p;
  }
  // A full-screen pane's view looking at (X, Y).
  NAV_VIEW_INFO View(S32 X, S32 Y, S32 left = 0, S32 width = 1024) {
    NAV_VIEW_INFO nvi{};
    nvi.pBitmap = &frame;
    nvi.ptOffsetCenterMM = nvi.ptCenterMM = POINT{X, Y};
    nvi.nChartScale = 12;
    nvi.CenterOffset = POINT{left + width / 2, 300};
    nvi.nWindowWidth = width;
    nvi.nWindowHeight = 600;
    return nvi;
  }
  U16 At(S32 x, S32 y) const { return static_cast<U16>(screen[static_cast<size_t>(599 - y) * 512 + x / 2] >> ((x & 1) * 16)); }
  static void S(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  BOOLEAN Place(NAV_VIEW_INFO* nvi, S32 left = 0, BOOLEAN bLeft = FALSE) {
    BOOLEAN over = FALSE, covered = FALSE, complete = FALSE;
    return T_CHART_bRenderingAvailable(nvi, left, 0, &over, &covered, &complete, FALSE, bLeft);
  }
  CHART_DOUBLES* d = nullptr;
  std::vector<U32> screen;
  BITMAP frame{};
};

TEST_F(ChartPlacement, ASourceRectangleLeftOfTheImageGetsABackgroundStrip) {
  // The view centre sits on image column 502: the pane's source starts 10 columns left of 0.
  Image(5000, 5000, 502, 384);
  NAV_VIEW_INFO nvi = View(5000, 5000);
  d->eView = 50;  // a left pane beside a pilot book: the plain image
  ASSERT_TRUE(Place(&nvi, 0, TRUE) == FALSE);  // a left pane looks for left images
  Image(5000, 5000, 502, 384, kVendorPath, 0, CHART_TYPE_LEFT);
  ASSERT_TRUE(Place(&nvi, 0, TRUE));
  EXPECT_EQ(T_CHART_PLACEMENT_LastReport().nSourceX, -10);
  EXPECT_EQ(T_CHART_PLACEMENT_LastReport().nSourceY, 84);
  for (S32 x = 0; x < 10; x++) EXPECT_EQ(At(x, 300), gCOLOR_pcolColorTable[100]) << x;
  EXPECT_EQ(At(10, 300), IMAGE);
  EXPECT_EQ(At(1023, 0), IMAGE);
  EXPECT_EQ(At(1023, 599), IMAGE);
  EXPECT_EQ(nvi.nPixelsPerMMM, 1 << 20);
  // Beyond the top of the image: a strip at the top.
  Image(5000, 5000, 700, 100, kVendorPath, 0, CHART_TYPE_LEFT);
  ASSERT_TRUE(Place(&nvi, 0, TRUE));
  EXPECT_EQ(T_CHART_PLACEMENT_LastReport().nSourceY, -200);
  EXPECT_EQ(At(500, 199), gCOLOR_pcolColorTable[100]);
  EXPECT_EQ(At(500, 200), IMAGE);
}

TEST_F(ChartPlacement, TheCursorCountsAsMovingForAThousandMilliseconds) {
  Image(5000, 5000, 675, 384);
  S("ICLT", 100);
  S("ICLN", 200);
  NAV_VIEW_INFO nvi = View(5000, 5000);
  nvi.bCursorActive = TRUE;
  d->u32Millis = 10000;
  ASSERT_TRUE(Place(&nvi));
  EXPECT_TRUE(T_CHART_PLACEMENT_LastReport().bMoving);  // it moved: first seen
  const struct {
    U32 after;
    bool moving;
  } cases[] = {{999, true}, {1000, true}, {1001, false}, {5000, false}};
  for (const auto& c : cases) {
    d->u32Millis = 10000 + c.after;
    ASSERT_TRUE(Place(&nvi));
    EXPECT_EQ(T_CHART_PLACEMENT_LastReport().bMoving != FALSE, c.moving) << c.after;
  }
  // A move restarts the clock.
  S("ICLN", 201);
  d->u32Millis = 20000;
  ASSERT_TRUE(Place(&nvi));
  EXPECT_TRUE(T_CHART_PLACEMENT_LastReport().bMoving);
  d->u32Millis = 20999;
  ASSERT_TRUE(Place(&nvi));
  EXPECT_TRUE(T_CHART_PLACEMENT_LastReport().bMoving);
  // Without the cursor on nothing moves.
  nvi.bCursorActive = FALSE;
  S("ICLN", 202);
  ASSERT_TRUE(Place(&nvi));
  EXPECT_FALSE(T_CHART_PLACEMENT_LastReport().bMoving);
}

TEST_F(ChartPlacement, EachPaneOfAChartBesideChartUsesItsOwnChoiceAndCopy) {
  d->eView = 46;
  d->eSplit = SPLIT_RIGHT_WINDOW;
  static char base[] = "BAS", overlay[] = "OVL";
  s_s32OverlayLayerIndexR = 2;
  s_pBaseCacheIDR = base;
  s_pOverlayCacheIDR = overlay;
  s_u8SoundmeshUserDataAlphaR = 77;
  Image(5000, 5000, 675, 384, "BASOVLO", 77, CHART_TYPE_MAIN);
  Image(5000, 5000, 675, 384, kVendorPath, 0, CHART_TYPE_LEFT);
  NAV_VIEW_INFO right = View(5000, 5000, 512, 512);
  ASSERT_TRUE(Place(&right, 512, FALSE));
  EXPECT_TRUE(T_CHART_PLACEMENT_LastReport().bRightChoice);
  EXPECT_STREQ(T_CHART_PLACEMENT_LastReport().acPath, "BASOVLO");
  EXPECT_EQ(T_CHART_PLACEMENT_LastReport().nCopySide, 1);
  EXPECT_EQ(g_smxPaneFlags, (std::vector<BOOLEAN>{FALSE}));
  NAV_VIEW_INFO left = View(5000, 5000, 0, 512);
  ASSERT_TRUE(Place(&left, 0, TRUE));
  EXPECT_FALSE(T_CHART_PLACEMENT_LastReport().bRightChoice);
  EXPECT_STREQ(T_CHART_PLACEMENT_LastReport().acPath, kVendorPath);
  EXPECT_EQ(T_CHART_PLACEMENT_LastReport().nCopySide, 0);
  EXPECT_EQ(g_smxPaneFlags, (std::vector<BOOLEAN>{FALSE, TRUE}));
  // The copy holds the live chart: its diagonal reaches the pane.
  EXPECT_EQ(s_s32hasSoundmeshOnChartImageMain, 15);
}

TEST_F(ChartPlacement, TheLeftPaneBesideAPilotBookNeverGetsTheCopy) {
  d->eView = 50;
  Image(5000, 5000, 675, 384, kVendorPath, 0, CHART_TYPE_LEFT);
  NAV_VIEW_INFO left = View(5000, 5000, 0, 512);
  ASSERT_TRUE(Place(&left, 0, TRUE));
  EXPECT_EQ(T_CHART_PLACEMENT_LastReport().nCopySide, -1);
  EXPECT_FALSE(T_CHART_PLACEMENT_LastReport().bCopy);
  EXPECT_EQ(g_nSmx, 0);
  // The left pane of a sonar split does.
  d->eView = 56;
  ASSERT_TRUE(Place(&left, 0, TRUE));
  EXPECT_EQ(T_CHART_PLACEMENT_LastReport().nCopySide, 0);
  EXPECT_EQ(g_nSmx, 1);
}

TEST_F(ChartPlacement, AMovingCursorReusesAMatchingCopyOrShowsThePlainImage) {
  Image(5000, 5000, 675, 384);
  S("ICLT", 100);
  S("ICLN", 200);
  NAV_VIEW_INFO nvi = View(5000, 5000);
  nvi.bCursorActive = TRUE;
  d->u32Millis = 10000;
  ASSERT_TRUE(Place(&nvi));  // moving: no copy drawn yet, plain image
  EXPECT_FALSE(T_CHART_PLACEMENT_LastReport().bCopy);
  d->u32Millis = 12000;
  ASSERT_TRUE(Place(&nvi));  // at rest: the copy is drawn and placed
  EXPECT_TRUE(T_CHART_PLACEMENT_LastReport().bCopy);
  EXPECT_EQ(g_nSmx, 1);
  S("ICLN", 201);
  ASSERT_TRUE(Place(&nvi));  // moving again: the matching copy is reused without drawing
  EXPECT_TRUE(T_CHART_PLACEMENT_LastReport().bCopy);
  EXPECT_EQ(g_nSmx, 1);
  s_s32hasSoundmeshOnChartImageMain = 3;  // the renderer has not drawn: plain image, copy stale
  S("ICLN", 202);
  ASSERT_TRUE(Place(&nvi));
  EXPECT_FALSE(T_CHART_PLACEMENT_LastReport().bCopy);
}

TEST_F(ChartPlacement, ANewerFishingResultIsDrawnOnlyWithTheCursorAtRest) {
  CHART_IMAGE* p = Image(5000, 5000, 675, 384);
  S("ICLT", 100);
  S("ICLN", 200);
  NAV_VIEW_INFO nvi = View(5000, 5000);
  nvi.bCursorActive = TRUE;
  d->u32Millis = 10000;
  ASSERT_TRUE(Place(&nvi));
  EXPECT_EQ(g_nFishing, 0);
  EXPECT_EQ(g_nSmxUpdated, 1);
  d->u32Millis = 11500;
  ASSERT_TRUE(Place(&nvi));
  EXPECT_EQ(g_nFishing, 1);
  EXPECT_EQ(p->s32SfsSequenceNo, 5);
  ASSERT_TRUE(Place(&nvi));  // nothing newer
  EXPECT_EQ(g_nFishing, 1);
  // An image without pixels per metre gets no result.
  g_s32Newest = 9;
  p->nPixelsPerMMM = 0;
  ASSERT_TRUE(Place(&nvi));
  EXPECT_EQ(g_nFishing, 1);
  g_s32Newest = 5;
}

TEST_F(ChartPlacement, NothingBeforeChartsAreSetUpOrWithoutAnImage) {
  NAV_VIEW_INFO nvi = View(5000, 5000);
  EXPECT_FALSE(Place(&nvi));
  Image(5000, 5000, 675, 384);
  s_bChartsAvailable = false;
  EXPECT_FALSE(Place(&nvi));
}

}  // namespace
