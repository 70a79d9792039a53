// Contour track geometry: offsets, knots, smoothing, resampling and the line crossing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lake_test.h"
#include "lakechart/follow/cl_track_geometry.h"

namespace {

class Track : public LakeTest {
 protected:
  DPOINT* make(const std::vector<DPOINT>& v) {
    auto* p = static_cast<DPOINT*>(sf_malloc(v.size() * sizeof(DPOINT)));
    for (size_t i = 0; i < v.size(); i++) p[i] = v[i];
    return p;
  }
  static bool segmentsCross(const DPOINT& a, const DPOINT& b, const DPOINT& c, const DPOINT& d) {
    auto orient = [](const DPOINT& p, const DPOINT& q, const DPOINT& r) {
      const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
      return v > 1e-9 ? 1 : v < -1e-9 ? -1 : 0;
    };
    return orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0;
  }
};

TEST_F(Track, PointConversionsRoundHalfAwayFromZero) {
  const struct {
    double x, y;
    S32 ex, ey;
  } cases[] = {{-2.5, 2.5, -3, 3}, {0.49, -0.49, 0, 0}, {1.5, -1.5, 2, -2}, {100.0, -7.2, 100, -7}};
  for (const auto& c : cases) {
    const DPOINT d{c.x, c.y};
    const CL_POINT p = DPOINTtoCL_POINT(&d);
    EXPECT_EQ(p.x, c.ex) << c.x;
    EXPECT_EQ(p.y, c.ey) << c.y;
  }
  const DPOINT d = CL_POINTtoDPOINT(-4, 9);
  EXPECT_EQ(d.x, -4.0);
  EXPECT_EQ(d.y, 9.0);
}

TEST_F(Track, OffsetOfTwoPointsACopyAndOnePoint) {
  // Travelling east, the right-hand side is south.
  CL_OFFSET_TRACK t{make({{0, 0}, {100, 0}}), 2, 10.0, 5, 0, nullptr, 0};
  ASSERT_EQ(OffsetTrackPoints(&t), 1);
  ASSERT_EQ(t.nTrack, 2);
  EXPECT_NEAR(t.track[0].x, 0, 1e-9);
  EXPECT_NEAR(t.track[0].y, -10, 1e-9);
  EXPECT_NEAR(t.track[1].x, 100, 1e-9);
  EXPECT_NEAR(t.track[1].y, -10, 1e-9);
  // Offset 0: an identical copy of a straight line.
  const std::vector<DPOINT> line{{0, 0}, {10, 5}, {20, 10}, {30, 15}};
  CL_OFFSET_TRACK z{make(line), 4, 0.0, 5, 0, nullptr, 0};
  ASSERT_EQ(OffsetTrackPoints(&z), 1);
  ASSERT_EQ(z.nTrack, 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(z.track[i].x, line[static_cast<size_t>(i)].x);
    EXPECT_EQ(z.track[i].y, line[static_cast<size_t>(i)].y);
  }
  // One point: the point itself. No point: nothing.
  CL_OFFSET_TRACK one{make({{7, 8}}), 1, 10.0, 5, 0, nullptr, 0};
  ASSERT_EQ(OffsetTrackPoints(&one), 1);
  ASSERT_EQ(one.nTrack, 1);
  EXPECT_EQ(one.track[0].x, 7);
  EXPECT_EQ(one.track[0].y, 8);
  CL_OFFSET_TRACK none{t.source, 0, 10.0, 5, 0, nullptr, 0};
  ASSERT_EQ(OffsetTrackPoints(&none), 1);
  EXPECT_EQ(none.nTrack, 0);
  for (DPOINT* p : {t.source, t.track, z.source, z.track, one.source, one.track}) cl_free(p);
}

TEST_F(Track, ATurnOffsetInsideLosesItsKnot) {
  // East along y = 0, then a left turn north along x = 100, points every 10; offset 25 to the
  // left (the inside of the bend): the two offset legs cross near (75, 25).
  std::vector<DPOINT> u;
  for (int i = 0; i <= 10; i++) u.push_back({i * 10.0, 0});
  for (int i = 1; i <= 10; i++) u.push_back({100, i * 10.0});
  const int n = static_cast<int>(u.size());
  // Without knot removal (window 0) the offset line crosses itself.
  CL_OFFSET_TRACK raw{make(u), n, -25.0, 0, 0, nullptr, 0};
  ASSERT_EQ(OffsetTrackPoints(&raw), 1);
  bool crossed = false;
  for (int i = 1; i < raw.nTrack; i++)
    for (int j = i + 2; j < raw.nTrack; j++)
      if (segmentsCross(raw.track[i - 1], raw.track[i], raw.track[j - 1], raw.track[j])) crossed = true;
  ASSERT_TRUE(crossed);
  const int window = 8;
  CL_OFFSET_TRACK t{make(u), n, -25.0, window, 0, nullptr, 0};
  ASSERT_EQ(OffsetTrackPoints(&t), 1);
  ASSERT_GE(t.nTrack, 2);
  EXPECT_LT(t.nTrack, raw.nTrack);
  for (int i = 1; i < t.nTrack; i++)
    for (int j = i + 2; j < t.nTrack && j <= i + window; j++)
      EXPECT_FALSE(segmentsCross(t.track[i - 1], t.track[i], t.track[j - 1], t.track[j])) << i << " " << j;
  for (DPOINT* p : {raw.source, raw.track, t.source, t.track}) cl_free(p);
}

TEST_F(Track, SmoothingLevelsOneAndTwo) {
  DPOINT* p = make({{0, 0}, {3, 3}, {6, 0}});
  EXPECT_EQ(SmoothTrackLine(3, &p, 1), 3);
  EXPECT_NEAR(p[0].x, 0, 1e-12);
  EXPECT_NEAR(p[1].x, 3, 1e-12);
  EXPECT_NEAR(p[1].y, 1, 1e-12);
  EXPECT_NEAR(p[2].x, 6, 1e-12);
  EXPECT_NEAR(p[2].y, 0, 1e-12);
  cl_free(p);
  // Level 2: the ends kept, points 1 and n-2 three-point means, the middle five-point means.
  p = make({{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}, {5, 5}});
  EXPECT_EQ(SmoothTrackLine(6, &p, 2), 6);
  const double want[6] = {0, 5.0 / 3, 10.0 / 5, 15.0 / 5, 10.0 / 3, 5};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(p[i].y, want[i], 1e-12) << i;
  cl_free(p);
  // Level 0 leaves the points alone.
  p = make({{0, 0}, {3, 3}, {6, 0}});
  DPOINT* before = p;
  EXPECT_EQ(SmoothTrackLine(3, &p, 0), 3);
  EXPECT_EQ(p, before);
  cl_free(p);
}

TEST_F(Track, ResamplingKeepsTheLastPointAndNoPointWantedGivesNone) {
  DPOINT* p = make({{0, 0}, {100, 0}});
  ASSERT_EQ(ReSampleToOriginalSpacing(2, &p, 5), 5);
  const double xs[5] = {0, 20, 40, 60, 100};
  for (int i = 0; i < 5; i++) {
    EXPECT_NEAR(p[i].x, xs[i], 1e-9) << i;
    EXPECT_NEAR(p[i].y, 0, 1e-9);
  }
  // Fewer than one point wanted: 0 points and no division by zero.
  DPOINT* before = p;
  EXPECT_EQ(ReSampleToOriginalSpacing(5, &p, 0), 0);
  EXPECT_EQ(ReSampleToOriginalSpacing(5, &p, -3), 0);
  EXPECT_EQ(p, before);
  EXPECT_EQ(ReSampleToOriginalSpacing(0, &p, 4), 0);
  cl_free(p);
  // A polyline of one repeated point stays finite.
  p = make({{3, 3}, {3, 3}, {3, 3}});
  const int n = ReSampleToOriginalSpacing(3, &p, 4);
  ASSERT_GE(n, 1);
  for (int i = 0; i < n; i++) EXPECT_TRUE(std::isfinite(p[i].x) && std::isfinite(p[i].y));
  cl_free(p);
}

TEST_F(Track, LineCrossings) {
  const double PI = 3.141592653589793;
  struct Case {
    DPOINT p1, p2, p3, p4;
    int want;
    DPOINT at;
  };
  const Case cases[] = {
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, {5, 5}},      // crossing diagonals
      {{0, 0}, {10, 0}, {0, 5}, {10, 5}, 0, {}},            // parallel
      {{0, 0}, {10, 0}, {10, 0}, {0, 0}, 0, {}},            // opposite directions, same line
      {{5, -5}, {5, 5}, {0, 0}, {10, 0}, 1, {5, 0}},        // vertical first line
      {{0, 0}, {10, 0}, {3, -5}, {3, 5}, 1, {3, 0}},        // vertical second line
      {{0, 0}, {10, 0}, {10, 0}, {10, 10}, 1, {10, 0}},     // touching at an end
      {{0, 0}, {10, 0}, {20, -5}, {20, 5}, 0, {}},          // the crossing lies beyond the first
  };
  for (const Case& c : cases) {
    const double a1 = std::fmod(std::atan2(c.p2.y - c.p1.y, c.p2.x - c.p1.x) + 2 * PI, 2 * PI);
    const double a2 = std::fmod(std::atan2(c.p4.y - c.p3.y, c.p4.x - c.p3.x) + 2 * PI, 2 * PI);
    DPOINT x{-1, -1};
    EXPECT_EQ(IntersectLines(&c.p1, &c.p2, &a1, &c.p3, &c.p4, &a2, &x), c.want) << c.p3.x << "," << c.p3.y;
    if (c.want == 1) {
      EXPECT_NEAR(x.x, c.at.x, 1e-6);
      EXPECT_NEAR(x.y, c.at.y, 1e-6);
    }
  }
}

TEST_F(Track, NewPointsCloserThanATenthOfTwoAreDropped) {
  DPOINT pts[4];
  int n = 0;
  AddNewTrackPoint(1, 1, &n, pts);
  AddNewTrackPoint(1.2, 0.8, &n, pts);  // within 0.2 in both
  AddNewTrackPoint(1.3, 1.0, &n, pts);  // 0.3 in x
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pts[1].x, 1.3);
}

}  // namespace
