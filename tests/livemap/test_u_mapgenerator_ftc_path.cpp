// Follow-the-contour route updates on traced hand-laid grids and on hand-made routes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "livemap/zr_ftc.h"
#include "support/livemap_fixture.h"
#include "support/livemap_ftc_grid.h"

namespace {

struct Pt {
  double x, y;
};

class FtcPath : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVE_vInstallDoubles();
    U_MAPGENERATOR_vInit();
    m_path = ::testing::TempDir() + "/ftc_path.lmg";
  }
  // The straight slope of the trace tests: contour column 519, A north from (519, 507) with 58
  // cells, B south with 53; deeper to the east.
  void TraceSlope(void) {
    FtcGrid g;
    for (int x = 400; x < 600; ++x)
      for (int y = 450; y < 560; ++y) g.D(x, y) = static_cast<S16>(8 * x);
    ASSERT_TRUE(g.Publish(m_path));
    double lat, lon;
    FTC_vPosition(519, 507, &lat, &lon);
    ASSERT_TRUE(U_MAPGENERATOR_bHasCloseContour(lat, lon, 2.0, 0));
    ASSERT_TRUE(U_MAPGENERATOR_bTraceFTCContour(2.0, 0));
    ASSERT_EQ(MapGenerator_FTCData.s32Ind_A_Index, 58);
  }
  // Published points of a list as cells (x east, y south) of the trace's reference.
  static std::vector<Pt> Published(int list) {
    const auto& r = ZrShmFTCResult;
    const auto& f = MapGenerator_FTCData;
    const double* lat = list == 1 ? r.dLatA : r.dLatB;
    const double* lon = list == 1 ? r.dLonA : r.dLonB;
    const int n = list == 1 ? r.s32FTCPointsA : r.s32FTCPointsB;
    std::vector<Pt> out;
    for (int i = 0; i < n; ++i)
      out.push_back({507 + (lon[i] - f.dFTCRefLong) * MAPGEN_M_PER_DEG * std::cos(f.dFTCRefLat * 0.017453292519943295),
                     507 + (f.dFTCRefLat - lat[i]) * MAPGEN_M_PER_DEG});
    return out;
  }
  std::string m_path;
};

TEST_F(FtcPath, StraightSectionIsThinnedToEveryEighthCellAndShiftedOnlyByWholeMetres) {
  TraceSlope();
  struct Case {
    int section;
    double offset;
    bool shifted;
    double x;  // the column of every published point
  } cases[] = {
      {1, 0.9, false, 519}, {1, -0.9, false, 519}, {1, 0.0, false, 519},   {1, 1.0, true, 520},  {1, -1.0, true, 518},
      {1, 3.0, true, 522},  {2, 3.0, true, 522},   {2, -2.5, true, 516.5}, {2, 0.9, false, 519},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContourSeg(c.section, 1, c.offset));
    const auto& r = ZrShmFTCResult;
    EXPECT_EQ(r.s32FTCStatus, ZR_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT);
    EXPECT_EQ(MapGenerator_FTCData.s32FTCSideSelected, c.section);
    EXPECT_EQ(r.bFTCRouteHasOffset, c.shifted ? TRUE : FALSE) << c.offset;
    EXPECT_DOUBLE_EQ(r.dFTCRouteOffsetm, c.shifted ? (c.section == 2 ? -c.offset : c.offset) : 0.0);
    EXPECT_EQ(c.section == 1 ? r.s32FTCPointsB : r.s32FTCPointsA, 0);
    std::vector<Pt> p = Published(c.section);
    ASSERT_GE(p.size(), 7u);
    for (const Pt& q : p) EXPECT_NEAR(q.x, c.x, 1e-6) << c.section << " " << c.offset;
    if (!c.shifted && c.section == 1) {
      // Unshifted: cells 0, 8, .., 56 and the last (57) of list A.
      ASSERT_EQ(p.size(), 9u);
      for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(p[i].y, 507 - 8.0 * static_cast<double>(i), 1e-6);
      EXPECT_NEAR(p[8].y, 450, 1e-6);
    }
    for (size_t i = 1; i < p.size(); ++i) EXPECT_LE(std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y), 8.0 + 1e-9);
  }
}

TEST_F(FtcPath, ReversedDirectionPublishesTheSamePointsBackwards) {
  TraceSlope();
  for (double offset : {0.0, 2.0}) {
    ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContourSeg(2, 1, offset));
    std::vector<Pt> forward = Published(2);
    ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContourSeg(2, -1, offset));
    std::vector<Pt> backward = Published(2);
    ASSERT_EQ(forward.size(), backward.size());
    for (size_t i = 0; i < forward.size(); ++i) {
      EXPECT_DOUBLE_EQ(backward[i].x, forward[forward.size() - 1 - i].x);
      EXPECT_DOUBLE_EQ(backward[i].y, forward[forward.size() - 1 - i].y);
    }
  }
}

TEST_F(FtcPath, ThinningTruncatesTheCrossTrackDistance) {
  struct Case {
    double off;
    int points;
  } cases[] = {{1.9, 3}, {2.0, 4}, {0.0, 3}};  // 0, 8, 16 or 0, 4, 8, 16
  for (const Case& c : cases) {
    double x[] = {0, 4, 8, 12, 16}, y[] = {0, c.off, 0, 0, 0};
    S32 n = 5;
    U_MAPGENERATOR_vDecimateRoute(x, y, &n, 8, 1);
    EXPECT_EQ(n, c.points) << c.off;
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(x[1], c.points == 3 ? 8 : 4);
    EXPECT_EQ(x[n - 1], 16) << "the last point stays";
  }
  double x[] = {0, 1, 2, 3}, y[] = {0, 5, 0, 5};
  S32 n = 4;
  U_MAPGENERATOR_vDecimateRoute(x, y, &n, 8, 1);
  EXPECT_EQ(n, 4) << "four points or fewer stay as they are";
}

TEST_F(FtcPath, ACrossingReplacesTheLoop) {
  // East, a tight turn back north and then south across the first leg at (5, 0).
  double x[] = {0, 10, 10, 5, 5, 5}, y[] = {0, 0, 5, 5, -5, -10};
  S32 n = 6;
  U_MAPGENERATOR_vRemoveLoops(x, y, &n, 5);
  ASSERT_EQ(n, 4);
  const double wx[] = {0, 5, 5, 5}, wy[] = {0, 0, -5, -10};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(x[i], wx[i], 1e-12) << i;
    EXPECT_NEAR(y[i], wy[i], 1e-12) << i;
  }
  // Parallel legs never cross.
  double px[] = {0, 10, 10, 0, 0}, py[] = {0, 0, 1, 1, 2};
  n = 5;
  U_MAPGENERATOR_vRemoveLoops(px, py, &n, 5);
  EXPECT_EQ(n, 5);
  // A right-angled wedge of higher bottom-type values opening south from (500, 500): its edge
  // runs in diagonal steps; shifted 20 m into the wedge, the two arms cross near (500, 527) and
  // what lay beyond the crossing is gone.
  FtcGrid g;
  for (int x0 = 400; x0 < 600; ++x0)
    for (int y0 = 400; y0 < 600; ++y0) g.B(x0, y0) = (y0 - 500 >= std::abs(x0 - 500)) ? 50 : 10;
  ASSERT_TRUE(g.Publish(m_path));
  double lat, lon;
  FTC_vPosition(520, 519, &lat, &lon);
  ASSERT_TRUE(U_MAPGENERATOR_bHasBTContour(lat, lon, 10));
  ASSERT_TRUE(U_MAPGENERATOR_bTraceFTCContour(1, 0));
  const auto& f = MapGenerator_FTCData;
  const int section = f.s32Ind_A_Index > f.s32Ind_B_Index ? 1 : 2;  // the one round the apex
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContourSeg(section, 1, 0.0));
  bool apex = false;
  for (S32 i = 0; i < f.s32Ind_D_Index; ++i) apex = apex || (f.dIndY[i] < 502 && std::abs(f.dIndX[i] - 500) < 2);
  ASSERT_TRUE(apex) << "unshifted, the route goes round the apex";
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContourSeg(section, 1, 20.0));
  bool left = false, right = false;
  for (S32 i = 0; i < f.s32Ind_D_Index; ++i) {
    EXPECT_FALSE(f.dIndY[i] < 525 && std::abs(f.dIndX[i] - 500) < 8) << f.dIndX[i] << "," << f.dIndY[i];
    left = left || f.dIndX[i] < 480;
    right = right || f.dIndX[i] > 503;  // the start, shifted 14 m west and south
  }
  EXPECT_TRUE(left && right) << "both arms stay";
  for (S32 i = 1; i < f.s32Ind_D_Index; ++i) EXPECT_GT(f.s32IndIndex[i], f.s32IndIndex[i - 1]);
}

TEST_F(FtcPath, AClosedContourPublishesHalfItsRoute) {
  auto& f = MapGenerator_FTCData;
  // 101 cells zig-zagging by 2 m: thinning keeps every one.
  for (int i = 0; i < 101; ++i) {
    f.s32IndX_A[i] = 300 + i;
    f.s32IndY_A[i] = 500 + (i % 2) * 2;
  }
  f.s32Ind_A_Index = 101;
  f.bFTCIsLoop = TRUE;
  f.s32FTCDirection = 1;
  f.dFTCRefLat = 45;
  f.dFTCRefLong = 10;
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 0));
  EXPECT_EQ(f.s32Ind_D_Index, 101);
  EXPECT_EQ(ZrShmFTCResult.s32FTCPointsA, 51);
  // The highlight: the cells up to the one behind the first unpublished point (51), sampled.
  EXPECT_EQ(ZrShmFTCResult.s32FTCPointsHL, 51);
}

TEST_F(FtcPath, ExtensionAndTheTracedCellBehindARoutePoint) {
  TraceSlope();
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 0));
  const auto& f = MapGenerator_FTCData;
  ASSERT_EQ(f.s32Ind_D_Index, 9);
  double lat, lon, olat, olon, clat, clon;
  // The route point nearest to (521, 491) is the third (cell 16 of A, (519, 491)).
  FTC_vPosition(521, 491, &lat, &lon);
  ASSERT_TRUE(U_MAPGENERATOR_bGetOriginalPoint(lat, lon, &olat, &olon));
  FTC_vPosition(519, 491, &clat, &clon);
  EXPECT_NEAR(olat, clat, 1e-12);
  EXPECT_NEAR(olon, clon, 1e-12);
  // Forwards from there: route points 2 .. 8.
  ASSERT_TRUE(U_MAPGENERATOR_bExtendFTCContour(lat, lon, 1));
  EXPECT_EQ(ZrShmFTCResult.s32FTCStatus, ZR_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT);
  std::vector<Pt> p = Published(1);
  ASSERT_EQ(p.size(), 7u);
  EXPECT_NEAR(p[0].y, 491, 1e-6);
  EXPECT_NEAR(p[6].y, 450, 1e-6);
  // Backwards: points 2, 1, 0.
  ASSERT_TRUE(U_MAPGENERATOR_bExtendFTCContour(lat, lon, -1));
  p = Published(1);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[2].y, 507, 1e-6);
  // From the last point forwards: nothing left.
  FTC_vPosition(519, 450, &lat, &lon);
  ZrShmFTCResult.s32FTCPointsB = 5;
  ASSERT_TRUE(U_MAPGENERATOR_bExtendFTCContour(lat, lon, 1));
  EXPECT_EQ(ZrShmFTCResult.s32FTCPointsA, 0);
  EXPECT_EQ(ZrShmFTCResult.s32FTCPointsB, 0);
  // After a whole-section update the index list is stale: the lookup refuses and leaves its outputs.
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContour(1, 0, FALSE));
  olat = olon = 7;
  EXPECT_FALSE(U_MAPGENERATOR_bGetOriginalPoint(lat, lon, &olat, &olon));
  EXPECT_EQ(olat, 7);
  EXPECT_EQ(olon, 7);
  // A new trace: no section chosen, no lookup.
  TraceSlope();
  EXPECT_FALSE(U_MAPGENERATOR_bGetOriginalPoint(lat, lon, &olat, &olon));
}

TEST_F(FtcPath, WholeSectionUpdateJoinsTheOtherSectionBeforeTheChosenOne) {
  TraceSlope();
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContour(1, 0, FALSE));
  const auto& f = MapGenerator_FTCData;
  // B thinned (53 cells: 0, 8, .., 48, 52 = 8 points) reversed, then A's 9: published from A's start.
  EXPECT_EQ(f.s32Ind_D_Index, 17);
  std::vector<Pt> p = Published(1);
  ASSERT_EQ(p.size(), 9u);
  EXPECT_NEAR(p[0].y, 507, 1e-6);
  EXPECT_NEAR(p[8].y, 450, 1e-6);
  EXPECT_EQ(ZrShmFTCResult.s32FTCPointsB, 0);
  EXPECT_GT(ZrShmFTCResult.s32FTCPointsHL, 1);
}

TEST_F(FtcPath, MinimumDepthAlongTheRoute) {
  TraceSlope();
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 0));
  double d = -1;
  ASSERT_TRUE(U_MAPGENERATOR_bGetFtcMinimumDepth(&d));
  EXPECT_DOUBLE_EQ(d, 8 * 519 * 0.0125);
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, -5.0));  // five columns shallower
  ASSERT_TRUE(U_MAPGENERATOR_bGetFtcMinimumDepth(&d));
  EXPECT_DOUBLE_EQ(d, 8 * 514 * 0.0125);
  // A route over empty cells.
  auto& f = MapGenerator_FTCData;
  for (int i = 0; i < 5; ++i) f.dIndX[i] = 100 + i, f.dIndY[i] = 100;
  f.s32Ind_D_Index = 5;
  d = 3;
  EXPECT_FALSE(U_MAPGENERATOR_bGetFtcMinimumDepth(&d));
  EXPECT_EQ(d, 0.0);
  f.dIndX[0] = 1e300;
  f.dIndX[1] = -4;
  EXPECT_FALSE(U_MAPGENERATOR_bGetFtcMinimumDepth(&d));
}

}  // namespace
