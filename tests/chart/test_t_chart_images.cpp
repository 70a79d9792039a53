// The chart image pool: carving, lists, the lookup and the metre-to-pixel conversion.
#include <gtest/gtest.h>

#include <cstring>

#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "support/chart_doubles.h"
#include "support/service_fixture.h"

namespace {

class ChartPool : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    T_CHART_vInitImagePool();
    SetMargins(0, 0, 0, 0);
  }
  void TearDown() override {
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
  }
  static void SetMargins(S32 l, S32 r, S32 b, S32 t) {
    s_nBorderPixelsLeft = l;
    s_nBorderPixelsRight = r;
    s_nBorderPixelsBottom = b;
    s_nBorderPixelsTop = t;
  }
  // A finished image whose map is one pixel per metre from (0, 0), so that the centre (X, Y)
  // lands on the bitmap pixel (px, py).
  static CHART_IMAGE* Image(S32 X, S32 Y, S32 px, S32 py, S32 rotation = 0, S32 suitability = 0, bool complete = true) {
    CHART_IMAGE* p = T_CHART_pTakeChartImage();
    EXPECT_NE(p, nullptr);
    CHART_DOUBLES_vOnePixelPerMetre(p);
    p->ptCenterRel = POINT{X + CHART_IMAGE_WIDTH / 2 - px, Y + CHART_IMAGE_HEIGHT / 2 - py};
    p->nChartScale = 12;
    p->nChartRotation = rotation;
    p->nSuitability = suitability;
    p->bRenderComplete = complete ? TRUE : FALSE;
    p->bChartView = TRUE;
    std::memcpy(p->PathID, "NV", 3);
    p->SoundmeshTransparency = 0;
    p->Chart_Type = CHART_TYPE_MAIN;
    return p;
  }
  static CHART_IMAGE* Lookup(S32 X, S32 Y, S32 rotation, BOOLEAN bHasOffset, BOOLEAN* pbCovered, POINT* pRel = nullptr) {
    const POINT centre{X, Y};
    return T_CHART_pGetChartImage(&centre, rotation, 12, pRel, pbCovered, bHasOffset, "NV", 0, CHART_TYPE_POPUP, FALSE);
  }
};

TEST_F(ChartPool, CarvingTakesImagesOutOfThePoolAndTheReloadGivesThemBack) {
  const U8* pEnd = T_CHART_pbMallocPosition();
  Image(0, 0, 1, 1);
  void* p = T_CHART_pvMalloc(CHART_IMAGE_BYTES);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<const U8*>(p), pEnd - CHART_IMAGE_BYTES);
  EXPECT_EQ(T_CHART_nChartImageCount(), 23);
  // The pool was reset: every image in use unused again, image 0 first, image 22 the last.
  EXPECT_EQ(T_CHART_pNewestImage(), nullptr);
  EXPECT_EQ(T_CHART_pOldestImage(), nullptr);
  EXPECT_EQ(T_CHART_pUnusedImages(), T_CHART_pChartImage(0));
  EXPECT_EQ(T_CHART_pChartImage(21)->pOlder, T_CHART_pChartImage(22));
  EXPECT_EQ(T_CHART_pChartImage(22)->pOlder, nullptr);
  T_CHART_vRestoreImageBuffer();
  EXPECT_EQ(T_CHART_nChartImageCount(), 24);
  EXPECT_EQ(T_CHART_pbMallocPosition(), pEnd);
  EXPECT_EQ(T_CHART_pChartImage(22)->pOlder, T_CHART_pChartImage(23));
}

TEST_F(ChartPool, ACarveMustLeaveOneWholeImage) {
  const U8* pEnd = T_CHART_pbMallocPosition();
  const U32 allButOne = CHART_IMAGE_BYTES * 23;
  ASSERT_NE(T_CHART_pvMalloc(allButOne), nullptr);
  EXPECT_EQ(T_CHART_nChartImageCount(), 1);
  // One byte more would cut into the last image: refused, nothing changes.
  EXPECT_EQ(T_CHART_pvMalloc(1), nullptr);
  EXPECT_EQ(T_CHART_pbMallocPosition(), pEnd - allButOne);
  EXPECT_EQ(T_CHART_nChartImageCount(), 1);
  // A carve larger than the whole buffer (sizes come from card files) is refused as well.
  T_CHART_vRestoreImageBuffer();
  EXPECT_EQ(T_CHART_pvMalloc(CHART_IMAGE_BUFFER_BYTES + 1), nullptr);
  EXPECT_EQ(T_CHART_pvMalloc(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(T_CHART_pbMallocPosition(), pEnd);
  EXPECT_EQ(T_CHART_nChartImageCount(), 24);
  // With one image left every take reuses it.
  ASSERT_NE(T_CHART_pvMalloc(allButOne), nullptr);
  CHART_IMAGE* a = T_CHART_pTakeChartImage();
  CHART_IMAGE* b = T_CHART_pTakeChartImage();
  EXPECT_EQ(a, T_CHART_pChartImage(0));
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->nChartScale, 7);
  EXPECT_EQ(b->nChartRotation, -5);
}

TEST_F(ChartPool, ReturningTheOnlyImageEmptiesTheRecentlyUsedList) {
  CHART_IMAGE* p = T_CHART_pTakeChartImage();
  ASSERT_EQ(T_CHART_pNewestImage(), p);
  ASSERT_EQ(T_CHART_pOldestImage(), p);
  T_CHART_vReturnUnusedChartImage(p);
  EXPECT_EQ(T_CHART_pNewestImage(), nullptr);
  EXPECT_EQ(T_CHART_pOldestImage(), nullptr);
  EXPECT_EQ(T_CHART_pUnusedImages(), p);
}

TEST_F(ChartPool, TakingFromAFullPoolReusesTheOldest) {
  CHART_IMAGE* first = T_CHART_pTakeChartImage();
  for (int i = 1; i < CHART_IMAGE_COUNT; i++) T_CHART_pTakeChartImage();
  EXPECT_EQ(T_CHART_pUnusedImages(), nullptr);
  CHART_IMAGE* again = T_CHART_pTakeChartImage();
  EXPECT_EQ(again, first);
  EXPECT_EQ(T_CHART_pNewestImage(), first);
}

TEST_F(ChartPool, RotationMattersOnlyWithAMapOffset) {
  Image(5000, 5000, 675, 384, 170);
  BOOLEAN bCovered = FALSE;
  EXPECT_NE(Lookup(5000, 5000, 0, FALSE, &bCovered), nullptr);
  EXPECT_EQ(Lookup(5000, 5000, 0, TRUE, &bCovered), nullptr);
  EXPECT_NE(Lookup(5000, 5000, 150, TRUE, &bCovered), nullptr);  // 20 degrees off
  EXPECT_EQ(Lookup(5000, 5000, 149, TRUE, &bCovered), nullptr);  // 21 degrees off
  EXPECT_NE(Lookup(5000, 5000, 190, TRUE, &bCovered), nullptr);
}

TEST_F(ChartPool, ACentreOnTheLeftEdgeIsNotInside) {
  Image(5000, 5000, 0, 384);
  BOOLEAN bCovered = FALSE;
  EXPECT_EQ(Lookup(5000, 5000, 0, FALSE, &bCovered), nullptr);
  EXPECT_TRUE(bCovered);
  Image(6000, 5000, 1, 384);
  POINT rel{};
  EXPECT_NE(Lookup(6000, 5000, 0, FALSE, &bCovered, &rel), nullptr);
  EXPECT_TRUE(bCovered);
  EXPECT_EQ(rel.x, 1);
  EXPECT_EQ(rel.y, 384);
}

TEST_F(ChartPool, AmongCoveringImagesTheCloserRotationWinsAndAnIncompleteOneNeverReplaces) {
  // Oldest first: an incomplete image at 0 degrees with the best suitability, then two complete
  // ones of equal suitability at 30 and 10 degrees.
  CHART_IMAGE* partial = Image(5000, 5000, 675, 384, 0, 99, false);
  CHART_IMAGE* far = Image(5000, 5000, 675, 384, 30, 10);
  CHART_IMAGE* near = Image(5000, 5000, 675, 384, 10, 10);
  BOOLEAN bCovered = FALSE;
  // Asked at 0 degrees: the newest (10) is the candidate; 30 is not closer; the incomplete one
  // is closer and better but never replaces a covering candidate.
  EXPECT_EQ(Lookup(5000, 5000, 0, FALSE, &bCovered), near);
  EXPECT_TRUE(bCovered);
  // Asked at 28 degrees the image at 30 is closer and replaces the candidate.
  EXPECT_EQ(Lookup(5000, 5000, 28, FALSE, &bCovered), far);
  EXPECT_EQ(T_CHART_pNewestImage(), far);
  // Found on its own, the incomplete image is a covering result.
  T_CHART_vReturnUnusedChartImage(far);
  T_CHART_vReturnUnusedChartImage(near);
  EXPECT_EQ(Lookup(5000, 5000, 0, FALSE, &bCovered), partial);
}

TEST_F(ChartPool, TheSmallestStickOutBelowTheLimitIsTheNonCoveringChoice) {
  SetMargins(700, 0, 0, 0);
  CHART_IMAGE* fifty = Image(5000, 5000, 650, 384);
  CHART_IMAGE* sixty = Image(5000, 5000, 640, 384);
  (void)sixty;
  BOOLEAN bCovered = TRUE;
  POINT rel{};
  EXPECT_EQ(Lookup(5000, 5000, 0, FALSE, &bCovered, &rel), fifty);
  EXPECT_FALSE(bCovered);
  EXPECT_EQ(rel.x, 650);
  EXPECT_EQ(T_CHART_pNewestImage(), fifty);  // the result is made the newest

  // Every point sticks out by exactly 2177 + 2177 - 1350 + 1000 + 1000 - 768 = 4236: none qualifies.
  SetMargins(2177, 2177, 1000, 1000);
  bCovered = FALSE;
  EXPECT_EQ(Lookup(5000, 5000, 0, FALSE, &bCovered), nullptr);
  EXPECT_TRUE(bCovered);
  SetMargins(2176, 2177, 1000, 1000);  // 4235
  EXPECT_NE(Lookup(5000, 5000, 0, FALSE, &bCovered), nullptr);
  EXPECT_FALSE(bCovered);
}

TEST_F(ChartPool, AnEmptyListAnswersNullAndCovered) {
  BOOLEAN bCovered = FALSE;
  POINT rel{123, 456};
  EXPECT_EQ(Lookup(0, 0, 0, FALSE, &bCovered, &rel), nullptr);
  EXPECT_TRUE(bCovered);
  EXPECT_EQ(rel.x, 123);  // untouched
}

struct ConvertCase {
  S32 left, right, bottom, top, resX, resY, viewLeft, viewBottom, scaling;
  S32 x, y;
  S32 expectX, expectY;
};

TEST(ChartConvert, MetresToImagePixels) {
  const ConvertCase cases[] = {
      // Across the date line: the chart's left edge is east of its right edge. Width
      // -19,000,000 - 20,000,000 + 40,076,600 = 1,076,600 m over 2,153,200 pixels; x west of the
      // view's left edge: -19,500,000 - 20,000,000 + 40,076,600 = 576,600 m = 1,153,200 pixels.
      {20000000, -19000000, 0, 1000, 2153200, 1000, 20000000, 0, 0, -19500000, 14, 1153200, 14},
      // The same at scaling 1: (1,153,200 + 1) >> 1, (14 + 1) >> 1.
      {20000000, -19000000, 0, 1000, 2153200, 1000, 20000000, 0, 1, -19500000, 14, 576600, 7},
      // Scaling 2: (14 + 2) >> 2 = 4, where a plain shift would give 3.
      {0, 1000, 0, 1000, 1000, 1000, 0, 0, 2, 14, 14, 4, 4},
      // Scaling 0 adds no rounding term.
      {0, 1000, 0, 1000, 1000, 1000, 0, 0, 0, 13, 13, 13, 13},
      // A chart without width or height converts to 0.
      {500, 500, 700, 700, 1000, 1000, 0, 0, 0, 600, 800, 0, 0},
  };
  for (const ConvertCase& c : cases) {
    MAPCONTEXT2 m{};
    m.sMapHeader.slLeftInMercatorMeters = c.left;
    m.sMapHeader.slRightInMercatorMeters = c.right;
    m.sMapHeader.slBottomInMercatorMeters = c.bottom;
    m.sMapHeader.slTopInMercatorMeters = c.top;
    m.sMapHeader.slResolutionX = c.resX;
    m.sMapHeader.slResolutionY = c.resY;
    m.sMapView.sLeftBottomInMM = POINT{c.viewLeft, c.viewBottom};
    m.sMapZoom.iScaling = c.scaling;
    const POINT in{c.x, c.y};
    POINT out{-1, -1};
    T_CHART_vConvertMMtoRelPixel(&m, &in, &out);
    EXPECT_EQ(out.x, c.expectX) << "x " << c.x << " scaling " << c.scaling;
    EXPECT_EQ(out.y, c.expectY) << "y " << c.y << " scaling " << c.scaling;
  }
}

}  // namespace
