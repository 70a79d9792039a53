// Contour search and tracing on hand-laid live-chart grids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "livemap/zr_ftc.h"
#include "support/livemap_fixture.h"
#include "support/livemap_ftc_grid.h"

namespace {

using Cell = std::pair<int, int>;

class Ftc : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVE_vInstallDoubles();
    U_MAPGENERATOR_vInit();
    m_path = ::testing::TempDir() + "/ftc_grid.lmg";
  }
  void Publish(const FtcGrid& g) { ASSERT_TRUE(g.Publish(m_path)); }
  static void Pos(double x, double y, double* lat, double* lon) { FTC_vPosition(x, y, lat, lon); }
  static BOOLEAN Depth(int x, int y, double interval, float offset = 0) {
    double lat, lon;
    FTC_vPosition(x, y, &lat, &lon);
    return U_MAPGENERATOR_bHasCloseContour(lat, lon, interval, offset);
  }
  static BOOLEAN Bt(int x, int y, S32 min) {
    double lat, lon;
    FTC_vPosition(x, y, &lat, &lon);
    return U_MAPGENERATOR_bHasBTContour(lat, lon, min);
  }
  static Cell Hit() { return {MapGenerator_FTCData.s32HitX, MapGenerator_FTCData.s32HitY}; }
  static std::vector<Cell> ListA() {
    const auto& f = MapGenerator_FTCData;
    std::vector<Cell> out;
    for (S32 i = 0; i < f.s32Ind_A_Index; ++i) out.emplace_back(f.s32IndX_A[i], f.s32IndY_A[i]);
    return out;
  }
  static std::vector<Cell> ListB() {
    const auto& f = MapGenerator_FTCData;
    std::vector<Cell> out;
    for (S32 i = 0; i < f.s32Ind_B_Index; ++i) out.emplace_back(f.s32IndX_B[i], f.s32IndY_B[i]);
    return out;
  }
  // Walking list A from its start, the value two cells to the right is greater than two cells
  // to the left (x east, y south: right of (dx, dy) is (-dy, dx)).
  static void ExpectDeeperOnTheRight(S16 (*values)[ZRSHM_CELLS], double side = 3) {
    std::vector<Cell> a = ListA();
    ASSERT_GT(a.size(), 4u);
    const int dx = a[4].first - a[0].first, dy = a[4].second - a[0].second;
    const double len = std::hypot(dx, dy);
    const int rx = static_cast<int>(std::lround(a[2].first - side * dy / len));
    const int ry = static_cast<int>(std::lround(a[2].second + side * dx / len));
    const int lx = static_cast<int>(std::lround(a[2].first + side * dy / len));
    const int ly = static_cast<int>(std::lround(a[2].second - side * dx / len));
    EXPECT_GT(values[rx][ry], values[lx][ly]) << "right " << rx << "," << ry << " left " << lx << "," << ly;
  }
  std::string m_path;
};

// Depth grows 0.1 m per column over a window of the frame: with a 2 m interval the contour
// cells are the columns 19, 39, .., 519, .. (band k next to k + 1).
FtcGrid Slope(int x0 = 400, int x1 = 600, int y0 = 450, int y1 = 560) {
  FtcGrid g;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y) g.D(x, y) = static_cast<S16>(8 * x);
  return g;
}

TEST_F(Ftc, DepthSearchTakesTheFirstQualifyingCellOfTheSpiralThenTheRings) {
  Publish(Slope());
  ASSERT_TRUE(Depth(519, 507, 2.0));
  EXPECT_EQ(Hit(), Cell(519, 507));
  EXPECT_EQ(U_MAPGENERATOR_s32GetActiveTraceMode(), ZR_FOLLOW_CONTOUR_TRACEMODE_2D);
  EXPECT_EQ(MapGenerator_FTCData.s32FTCContourMultiplier, 25);
  ASSERT_TRUE(Depth(524, 507, 2.0));  // five cells away: the last ring
  EXPECT_EQ(Hit(), Cell(519, 507));
  EXPECT_FALSE(Depth(525, 507, 2.0));  // six: outside the 11 x 11 square
  EXPECT_EQ(U_MAPGENERATOR_s32GetActiveTraceMode(), ZR_FOLLOW_CONTOUR_TRACEMODE_NONE);
  // A 1 m offset with the 2 m interval moves the contour by 1 m of depth, ten columns here.
  ASSERT_TRUE(Depth(509, 507, 2.0, 1.0f));
  EXPECT_EQ(Hit(), Cell(509, 507));
  EXPECT_FALSE(Depth(509, 507, 2.0));
  // Outside the written range, on an invalid surface, with no interval: nothing.
  FtcGrid g = Slope();
  g.range[0] = 510;
  Publish(g);
  EXPECT_FALSE(Depth(509, 507, 2.0, 1.0f));
  g.range[0] = 0;
  g.valid = false;
  Publish(g);
  EXPECT_FALSE(Depth(519, 507, 2.0));
  EXPECT_FALSE(U_MAPGENERATOR_bHasCloseContour(1e300, -1e300, 2.0, 0));
}

TEST_F(Ftc, EqualDistancesFollowTheSearchOrder) {
  struct Case {
    std::vector<Cell> low;  // cells one band below the rest, relative to (500, 500)
    Cell want;
  } cases[] = {
      {{{1, 0}, {1, 1}}, {501, 500}},  {{{1, 1}, {-1, -1}}, {501, 501}},
      {{{3, 0}, {-3, 0}}, {497, 500}},  // the rings start at (-r, 0)
      {{{-3, 3}, {3, 3}}, {497, 503}}, {{{4, -4}, {-5, 0}}, {504, 496}},
  };
  for (const Case& c : cases) {
    FtcGrid g;
    for (int x = 480; x < 520; ++x)
      for (int y = 480; y < 520; ++y) g.D(x, y) = 200;  // band 2 with a 1 m interval
    for (const Cell& l : c.low) g.D(500 + l.first, 500 + l.second) = 100;
    Publish(g);
    ASSERT_TRUE(Depth(500, 500, 1.0));
    EXPECT_EQ(Hit(), c.want);
    EXPECT_EQ(MapGenerator_FTCData.s32FTCContourMultiplier, 1);
  }
}

TEST_F(Ftc, BottomTypeSearchHitsAtOnceAtOrAboveTheThreshold) {
  FtcGrid g;
  for (int x = 490; x < 510; ++x)
    for (int y = 490; y < 510; ++y) g.B(x, y) = 30;
  g.B(502, 500) = 40;
  Publish(g);
  ASSERT_TRUE(Bt(500, 500, 30));  // uniform around: still a hit
  EXPECT_EQ(Hit(), Cell(500, 500));
  EXPECT_EQ(MapGenerator_FTCData.s32FTCContourMultiplier, 30);
  EXPECT_EQ(U_MAPGENERATOR_s32GetActiveTraceMode(), ZR_FOLLOW_CONTOUR_TRACEMODE_BT);
  ASSERT_TRUE(Bt(500, 500, 35));  // (502, 500) is in the spiral: the position's own cell is kept
  EXPECT_EQ(Hit(), Cell(500, 500));
  EXPECT_FALSE(Bt(500, 500, 40));  // nothing greater
  EXPECT_FALSE(Bt(470, 470, 0));   // no value at the position
  g.validBT = false;
  Publish(g);
  EXPECT_FALSE(Bt(500, 500, 30));
}

TEST_F(Ftc, OpenContourIsTracedBothWaysWithTheDeeperSideOnTheRightOfA) {
  Publish(Slope());
  ASSERT_TRUE(Depth(519, 507, 2.0));
  ASSERT_TRUE(U_MAPGENERATOR_bTraceFTCContour(2.0, 0));
  const auto& f = MapGenerator_FTCData;
  const auto& r = ZrShmFTCResult;
  EXPECT_FALSE(f.bFTCIsLoop);
  EXPECT_TRUE(f.bFTCDataValid);
  // A runs north (the deeper columns on its right, east), B south; both start at the hit.
  std::vector<Cell> a = ListA(), b = ListB();
  ASSERT_EQ(a.size(), 58u);
  ASSERT_EQ(b.size(), 53u);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], Cell(519, 507 - static_cast<int>(i)));
  for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i], Cell(519, 507 + static_cast<int>(i)));
  ExpectDeeperOnTheRight(ZRSHM_pCurrentDepth());
  EXPECT_EQ(f.s32FTCDirection, 1);
  EXPECT_EQ(f.s32FTCSideSelected, -1);
  EXPECT_EQ(r.s32FTCStatus, ZR_FOLLOW_CONTOUR_QUERY_RESULT);
  EXPECT_DOUBLE_EQ(r.dFTCContourDeptm, 50.0);
  EXPECT_FALSE(r.bFTCRouteHasOffset);
  // 58 cells: 0, 7, .., 56 and the last (57); 53 cells: 0, 7, .., 49 and 52.
  ASSERT_EQ(r.s32FTCPointsA, 10);
  ASSERT_EQ(r.s32FTCPointsB, 9);
  double lat, lon;
  for (int i = 0; i < 9; ++i) {
    Pos(519, 507 - 7 * i, &lat, &lon);
    EXPECT_NEAR(r.dLatA[i], lat, 1e-12);
    EXPECT_NEAR(r.dLonA[i], lon, 1e-12);
  }
  Pos(519, 450, &lat, &lon);
  EXPECT_NEAR(r.dLatA[9], lat, 1e-12);
  Pos(519, 559, &lat, &lon);
  EXPECT_NEAR(r.dLatB[8], lat, 1e-12);
  EXPECT_EQ(r.s32FTCPointsHL, 0);
}

// A hump: depth grows with the distance from (500, 500), 0.1 m per metre.
FtcGrid Hump(void) {
  FtcGrid g;
  for (int x = 440; x < 560; ++x)
    for (int y = 440; y < 560; ++y) g.D(x, y) = static_cast<S16>(8 * std::hypot(x - 500, y - 500));
  return g;
}

TEST_F(Ftc, AHumpIsClosedWithBTheReverseOfAAndHalfOfEachPublished) {
  Publish(Hump());
  ASSERT_TRUE(Depth(520, 500, 1.0));
  ASSERT_TRUE(U_MAPGENERATOR_bTraceFTCContour(1.0, 0));
  const auto& f = MapGenerator_FTCData;
  EXPECT_TRUE(f.bFTCIsLoop);
  std::vector<Cell> a = ListA(), b = ListB();
  ASSERT_GT(a.size(), 60u);
  EXPECT_EQ(a.front(), Hit());
  EXPECT_EQ(a.back(), Hit()) << "the walk came back around";
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[a.size() - 1 - i]);
  ExpectDeeperOnTheRight(ZRSHM_pCurrentDepth());
  const S32 n = f.s32Ind_A_Index, e = n / 2, d = (e - 1) / 7;
  EXPECT_EQ(ZrShmFTCResult.s32FTCPointsA, std::min(d + 1, 60) + (d < 59 && 7 * d < e ? 1 : 0));
  double lat, lon;
  Pos(f.s32IndX_A[e], f.s32IndY_A[e], &lat, &lon);
  EXPECT_NEAR(ZrShmFTCResult.dLatA[ZrShmFTCResult.s32FTCPointsA - 1], lat, 1e-12) << "the middle cell ends the list";
}

// A ring of bottom-type cells: value 10 on the ring (the contour of M = 10), 50 inside next to it.
FtcGrid BtRing(int cx, int cy, int r) {
  FtcGrid g;
  for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
    for (int y = cy - r - 1; y <= cy + r + 1; ++y) {
      const bool inside = std::abs(x - cx) <= r && std::abs(y - cy) <= r;
      g.B(x, y) = inside ? 50 : 10;
    }
  }
  for (int y = cy - r - 1; y <= cy + r + 1; ++y) g.B(cx - r - 1, y) = g.B(cx + r + 1, y) = 10;
  // Corners are not next to the square: no value there.
  g.B(cx - r - 1, cy - r - 1) = g.B(cx + r + 1, cy - r - 1) = g.B(cx - r - 1, cy + r + 1) =
      g.B(cx + r + 1, cy + r + 1) = -1;
  return g;
}

TEST_F(Ftc, RingStoppingShortOfTheStartIsMergedAndClosedButASmallOneIsRefused) {
  // One ring cell west of the start missing: A ends two cells short, B is the start alone.
  FtcGrid g = BtRing(500, 500, 10);
  g.B(499, 489) = -1;
  Publish(g);
  ASSERT_TRUE(Bt(500, 489, 10));
  ASSERT_TRUE(U_MAPGENERATOR_bTraceFTCContour(1.0, 0));
  EXPECT_TRUE(MapGenerator_FTCData.bFTCIsLoop);
  std::vector<Cell> a = ListA();
  ASSERT_EQ(a.size(), 4u * 21u);
  EXPECT_EQ(a.back(), Cell(500, 489)) << "merged: A ends with B's first cell, the start";
  EXPECT_EQ(a[a.size() - 2], Cell(498, 489));
  EXPECT_EQ(ListB().front(), Cell(500, 489));
  // Two missing: three cells apart, open, both lists stand.
  g.B(498, 489) = -1;
  Publish(g);
  ASSERT_TRUE(Bt(500, 489, 10));
  ASSERT_TRUE(U_MAPGENERATOR_bTraceFTCContour(1.0, 0));
  EXPECT_FALSE(MapGenerator_FTCData.bFTCIsLoop);
  EXPECT_EQ(ListA().back(), Cell(497, 489));
  // 9 x 9 cells: too small; the result stays as it was.
  ZrShmFTCResult.s32FTCPointsA = 77;
  Publish(BtRing(500, 500, 3));
  ASSERT_TRUE(Bt(500, 496, 10));
  EXPECT_FALSE(U_MAPGENERATOR_bTraceFTCContour(1.0, 0));
  EXPECT_FALSE(MapGenerator_FTCData.bFTCDataValid);
  EXPECT_EQ(ZrShmFTCResult.s32FTCPointsA, 77);
}

TEST_F(Ftc, PublishedPointsAreEverySeventhCellAndTheLast) {
  struct Case {
    int cells;
    std::vector<int> points;
  } cases[] = {{17, {0, 7, 14, 16}}, {15, {0, 7, 14}}, {11, {0, 7, 10}}, {10, {}}};
  for (const Case& c : cases) {
    FtcGrid g;  // a straight bottom-type edge: 10 on row 500, 50 below it
    for (int x = 400; x < 400 + c.cells; ++x) {
      g.B(x, 500) = 10;
      g.B(x, 501) = 50;
    }
    Publish(g);
    ASSERT_TRUE(Bt(400, 500, 10));
    ASSERT_TRUE(U_MAPGENERATOR_bTraceFTCContour(1.0, 0)) << c.cells;
    // A runs east from the west end with the higher values (south) on its right; B is the start.
    EXPECT_FALSE(MapGenerator_FTCData.bFTCIsLoop);
    std::vector<Cell> a = ListA();
    ASSERT_EQ(a.size(), static_cast<size_t>(c.cells));
    EXPECT_EQ(a.back(), Cell(400 + c.cells - 1, 500));
    EXPECT_EQ(ListB(), std::vector<Cell>{Cell(400, 500)});
    ExpectDeeperOnTheRight(ZRSHM_pCurrentBT(), 1);
    EXPECT_DOUBLE_EQ(ZrShmFTCResult.dFTCContourDeptm, 1.0);
    ASSERT_EQ(ZrShmFTCResult.s32FTCPointsA, static_cast<S32>(c.points.size())) << c.cells;
    EXPECT_EQ(ZrShmFTCResult.s32FTCPointsB, 0);
    for (size_t i = 0; i < c.points.size(); ++i) {
      double lat, lon;
      Pos(a[c.points[i]].first, a[c.points[i]].second, &lat, &lon);
      EXPECT_NEAR(ZrShmFTCResult.dLatA[i], lat, 1e-12);
      EXPECT_NEAR(ZrShmFTCResult.dLonA[i], lon, 1e-12);
    }
  }
}

TEST_F(Ftc, ARingOfTheLargestMarkedCountFitsItsLists) {
  // A closed serpentine path of exactly 8192 bottom-type cells of 10, each with a 50 beside it.
  FtcGrid g;
  const int x0 = 100, y0 = 100, J = 10, Lv = 816, y1 = y0 + Lv - 1;
  std::vector<Cell> path;
  for (int j = 0; j < J; ++j) {
    const int x = x0 + 2 * j;
    for (int k = 0; k < Lv; ++k) path.emplace_back(x, j % 2 == 0 ? y0 + k : y1 - k);
    if (j + 1 < J) path.emplace_back(x + 1, j % 2 == 0 ? y1 : y0);
  }
  const int xl = x0 + 2 * (J - 1);
  path.emplace_back(xl, y0 - 1);
  path.emplace_back(xl, y0 - 2);
  for (int x = xl; x >= x0; --x) path.emplace_back(x, y0 - 3);
  path.emplace_back(x0, y0 - 2);
  path.emplace_back(x0, y0 - 1);
  ASSERT_EQ(path.size(), 8192u);
  for (int x = x0 - 1; x <= xl + 1; ++x)
    for (int y = y0 - 2; y <= y1; ++y) g.B(x, y) = 50;
  g.B(x0 - 1, y0 - 3) = g.B(xl + 1, y0 - 3) = 50;
  for (const Cell& c : path) g.B(c.first, c.second) = 10;
  Publish(g);
  ASSERT_TRUE(Bt(x0 + 5, y0 - 3, 10));
  ASSERT_TRUE(U_MAPGENERATOR_bTraceFTCContour(1.0, 0));
  EXPECT_TRUE(MapGenerator_FTCData.bFTCIsLoop);
  EXPECT_EQ(MapGenerator_FTCData.s32Ind_A_Index, 8193);
  EXPECT_EQ(MapGenerator_FTCData.s32Ind_B_Index, 8193);
  EXPECT_EQ(ListA().back(), Cell(x0 + 5, y0 - 3));
  // One more marked cell: refused, nothing changed.
  g.B(x0 + 7, y0 - 4) = 10;
  g.B(x0 + 7, y0 - 5) = 50;
  Publish(g);
  ASSERT_TRUE(Bt(x0 + 5, y0 - 3, 10));
  EXPECT_FALSE(U_MAPGENERATOR_bTraceFTCContour(1.0, 0));
  EXPECT_EQ(MapGenerator_FTCData.s32Ind_A_Index, 8193);
}

TEST_F(Ftc, StartTableNeverReadsLeftOfTheGrid) {
  // A bottom-type hit in column 0 whose first three start candidates are unmarked: the fourth,
  // (-1, +1), lies outside; the trace map's column -1 would be the last column of the current
  // depth buffer.
  FtcGrid g;
  g.B(0, 500) = 5;
  g.B(1, 499) = 20;
  g.D(1023, 501) = 1;
  Publish(g);
  ASSERT_TRUE(Bt(0, 500, 10));
  EXPECT_EQ(Hit(), Cell(0, 500));
  EXPECT_FALSE(U_MAPGENERATOR_bTraceFTCContour(1.0, 0));
  EXPECT_EQ(ZRSHM_pCurrentDepth()[1023][501], 1);
  for (const Cell& c : ListA()) EXPECT_GE(c.first, 0);
}

}  // namespace
