// Arcs: quadrants and their cut points, wrapped and reversed angles, the octant conditions of
// arc_plot, and arguments that draw nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <utility>

#include "gfx/raster/g_arc.h"
#include "gfx/raster_text.h"

namespace {

using raster::TextBitmap;
using PixelSet = std::set<std::pair<S32, S32>>;

constexpr S32 kSize = 60;
constexpr S32 kCx = 30;
constexpr S32 kCy = 30;
constexpr U32 kRadius = 20;

PixelSet Arc(float start, float end, U32 radius = kRadius) {
  TextBitmap bitmap(kSize, kSize);
  POINT centre = {kCx, kCy};
  G_ARC_vDraw(bitmap.get(), 0xFFFF, &centre, radius, start, end);
  PixelSet out;
  for (S32 y = 0; y < kSize; y++) {
    for (S32 x = 0; x < kSize; x++) {
      if (bitmap.at(x, y) != 0) out.insert({x, y});
    }
  }
  return out;
}

// The whole ring: start 1 and end 0.5 lie in octant 0 with the end before the start, so the
// other octants are filled and octant 0 keeps the points at or above row y(1) = cy and at or
// below row y(0.5) = cy: all of them.
PixelSet Ring() { return Arc(1.0f, 0.5f); }

template <class Keep>
PixelSet Filter(const PixelSet& set, Keep keep) {
  PixelSet out;
  for (const auto& p : set) {
    if (keep(p.first, p.second)) out.insert(p);
  }
  return out;
}

TEST(Arc, TheRingIsAClosedCircle) {
  PixelSet ring = Ring();
  // Symmetric in both axes and through both diagonals' reflections of x and y.
  for (const auto& [x, y] : ring) {
    EXPECT_TRUE(ring.count({2 * kCx - x, y})) << x << "," << y;
    EXPECT_TRUE(ring.count({x, 2 * kCy - y})) << x << "," << y;
    EXPECT_TRUE(ring.count({kCx + (y - kCy), kCy + (x - kCx)})) << x << "," << y;
  }
  for (auto p : {std::pair{kCx + 20, kCy}, {kCx, kCy + 20}, {kCx - 20, kCy}, {kCx, kCy - 20}}) {
    EXPECT_TRUE(ring.count(p));
  }
}

TEST(Arc, FirstQuadrantWithBothAxisPoints) {
  PixelSet quadrant = Arc(0.0f, 90.0f);
  EXPECT_EQ(quadrant, Filter(Ring(), [](S32 x, S32 y) { return x >= kCx && y >= kCy; }));
  EXPECT_TRUE(quadrant.count({kCx + 20, kCy}));
  EXPECT_TRUE(quadrant.count({kCx, kCy + 20}));
  EXPECT_EQ(Arc(360.0f, 450.0f), quadrant);
  EXPECT_EQ(Arc(720.0f, 90.0f), quadrant);
}

TEST(Arc, ReversedQuadrantDrawsTheOtherThreeAndTheStartPoint) {
  // 90 to 0: octant 2 from 90 on, octants 3-7 whole, octant 0 up to 0 degrees.
  PixelSet three = Arc(90.0f, 0.0f);
  EXPECT_EQ(three, Filter(Ring(), [](S32 x, S32 y) { return !(x > kCx && y > kCy); }));
  EXPECT_TRUE(three.count({kCx + 20, kCy}));
  EXPECT_FALSE(three.count({kCx + 14, kCy + 14}));
}

TEST(Arc, ReversedAnglesInOneOctantAreComplements) {
  PixelSet a = Arc(10.0f, 20.0f);
  PixelSet b = Arc(20.0f, 10.0f);
  ASSERT_FALSE(a.empty());
  const S32 y10 = static_cast<S32>(kCy + std::sin(10 * 0.017453) * kRadius);
  const S32 y20 = static_cast<S32>(kCy + std::sin(20 * 0.017453) * kRadius);
  PixelSet all = a;
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all, Ring());
  for (const auto& [x, y] : a) {
    EXPECT_TRUE(x > kCx && y >= y10 && y <= y20) << x << "," << y;
    if (b.count({x, y})) {
      EXPECT_TRUE(y == y10 || y == y20) << x << "," << y;
    }
  }
}

TEST(Arc, NegativeAnglesAndUnusableRadiiDrawNothing) {
  EXPECT_TRUE(Arc(-1.0f, 90.0f).empty());
  EXPECT_TRUE(Arc(0.0f, -1.0f).empty());
  EXPECT_TRUE(Arc(NAN, 90.0f).empty());
  EXPECT_TRUE(Arc(0.0f, INFINITY).empty());
  EXPECT_TRUE(Arc(0.0f, 90.0f, 0).empty());
  // Twice the radius beyond the S32 range, including radii whose double wraps to a small value.
  for (U32 radius : {0x40000000u, 0x80000000u, 0x80000010u, 0xFFFFFFFFu}) EXPECT_TRUE(Arc(0.0f, 90.0f, radius).empty());
}

TEST(Arc, HugeAnglesAndRadiiEndAtOnce) {
  auto start = std::chrono::steady_clock::now();
  // 2^33 + 90 cannot be reduced by subtracting 360 in single precision; the remainder is used.
  EXPECT_FALSE(Arc(0.0f, 8589934592.0f).empty());
  // A radius far beyond a bitmap around its centre: every point lies outside.
  EXPECT_TRUE(Arc(0.0f, 180.0f, 0x3FFFFFFFu).empty());
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  // A ring reaching beyond the bitmap's edges still draws its points near the corners.
  PixelSet wide = Arc(1.0f, 0.5f, 41);
  EXPECT_FALSE(wide.empty());
  for (const auto& [x, y] : wide) EXPECT_TRUE(std::abs(x - kCx) > 20 && std::abs(y - kCy) > 20) << x << "," << y;
}

TEST(Arc, PlotConditions) {
  struct Case {
    ARC_CONDITIONS type;
    S32 test;
    bool drawn;
  } cases[] = {
      {NO_PART, 5, false},          {ENTIRELY_FILLED, -100, true}, {STARTS_HERE, 3, true},
      {STARTS_HERE, 2, false},      {ENDS_HERE, 7, true},          {ENDS_HERE, 8, false},
      {ALL_HERE, 3, true},          {ALL_HERE, 7, true},           {ALL_HERE, 8, false},
      {ALL_HERE, 2, false},         {STARTS_ENDS_HERE, 9, true},   {STARTS_ENDS_HERE, 1, true},
      {STARTS_ENDS_HERE, 5, true},
  };
  for (const Case& c : cases) {
    TextBitmap bitmap(3, 3);
    arc_plot(bitmap.get(), 1, 1, c.test, c.type, 0xFFFF, 3, 7);
    EXPECT_EQ(bitmap.at(1, 1) == 0xFFFF, c.drawn) << c.type << " " << c.test;
  }
  // STARTS_ENDS_HERE with the start above the end: the gap between them is left.
  TextBitmap gap(3, 3);
  arc_plot(gap.get(), 1, 1, 5, STARTS_ENDS_HERE, 0xFFFF, 7, 3);
  EXPECT_EQ(gap.at(1, 1), 0);
  // Outside the clip rectangle nothing is written.
  TextBitmap clipped(3, 3);
  clipped.clip(0, 0, 0, 0);
  arc_plot(clipped.get(), 1, 1, 0, ENTIRELY_FILLED, 0xFFFF, 0, 0);
  EXPECT_EQ(clipped.at(1, 1), 0);
}

}  // namespace
