// Tests of the segment intersection, the box clip and the perspective highway view.
#include "board/navmath/u_nav_highway.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

GP_ROTCONTEXT Rotation(SLONG sinAngle, SLONG cosAngle) {
  GP_ROTCONTEXT r{};
  r.IntSinAngle = sinAngle;
  r.IntCosAngle = cosAngle;
  return r;
}

POINT Pt(S32 x, S32 y) { return POINT{x, y}; }

void ExpectPoint(const POINT& actual, S32 x, S32 y) {
  EXPECT_EQ(actual.x, x);
  EXPECT_EQ(actual.y, y);
}

TEST(NavIntersection, Values) {
  struct Case {
    POINT p1, p2, p3, p4;
    S32 t;
    S32 cross;
  } cases[] = {
      {{0, 0}, {10, 0}, {5, -5}, {5, 5}, 32768, 100},
      {{0, 0}, {10, 0}, {0, 5}, {10, 5}, 0x7FFFFFFF, 0},                 // parallel
      {{0, 0}, {1, 0}, {100000, -1}, {100000, 1}, 0x7FFFFFFF, 2},        // far ahead: saturated
      {{0, 0}, {1, 0}, {-100000, -1}, {-100000, 1}, INT32_MIN, 2},       // far behind
      {{0, 0}, {10, 0}, {15, 5}, {15, -5}, 98304, -100},                 // beyond the end: 1.5
      {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, 32768, INT32_MIN},
  };
  for (const Case& c : cases) {
    S32 cross = 12345;
    EXPECT_EQ(U_NAV_s32LineSegmentIntersection(c.p1, c.p2, c.p3, c.p4, &cross), c.t);
    EXPECT_EQ(cross, c.cross);
    EXPECT_EQ(U_NAV_s32LineSegmentIntersection(c.p1, c.p2, c.p3, c.p4, nullptr), c.t);
  }
}

TEST(NavBoxClip, Values) {
  struct Case {
    POINT p0, p1;
    POINT q0, q1;
  } cases[] = {
      {{-100, 0}, {100, 0}, {-50, 0}, {49, 0}},  // the ends move just inside
      {{100, 0}, {-100, 0}, {49, 0}, {-50, 0}},
      {{-100, -100}, {100, 100}, {-50, -50}, {49, 49}},
      {{0, -100}, {0, 100}, {0, -50}, {0, 49}},
      {{-10, 5}, {20, -30}, {-10, 5}, {20, -30}},  // inside: unchanged
      {{-50, 50}, {50, -50}, {-50, 50}, {50, -50}},  // ends on the border: unchanged
      {{60, 60}, {80, 90}, {50, 50}, {50, 50}},    // wholly outside: onto the border
      // 2^32 m long: one step of the 2.30 parameter is 4 m.
      {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {-49, -49}, {43, 43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p0.x);
    POINT p0 = c.p0, p1 = c.p1;
    U_NAV_vClipLineToBox(&p0, &p1, -50, 50);
    ExpectPoint(p0, c.q0.x, c.q0.y);
    ExpectPoint(p1, c.q1.x, c.q1.y);
  }
}

TEST(NavHighwayProjection, Values) {
  POINT origin = Pt(0, 0);
  POINT centre = Pt(512, 300);
  struct Case {
    POINT in;
    S32 altitude;
    S32 scale;
    POINT* pCentre;
    POINT out;
  } cases[] = {
      {{0, 10}, 0, 1 << 20, &origin, {0, -45}},     // Y = -(100 x 50 / 110), rounded
      {{0, 0}, 20, 1 << 20, &origin, {0, -30}},     // the altitude lifts the ground
      {{40, 100}, 0, 0x40000, &centre, {517, 294}},  // X 20, Y -25 at a quarter pixel per metre
      {{-5, 100}, 0, 0x40000, &centre, {511, 294}},  // X = -2.5 rounds away from zero to -3
      {{0, -150}, 0, 1 << 20, &centre, {0, 0}},     // behind the eye
      {{0, -100}, 0, 1 << 20, &centre, {0, 0}},     // at the eye
      {{INT32_MAX, -99}, INT32_MIN, INT32_MAX, &centre, {INT32_MAX, INT32_MIN}},  // limited
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.y);
    POINT pt = c.in;
    U_NAV_vConvertMMToHighwayViewPixel(&pt, c.altitude, nullptr, c.pCentre, c.scale, 100);
    ExpectPoint(pt, c.out.x, c.out.y);
  }
  // Rotated first: a quarter turn takes (10, 0) to 10 m ahead.
  GP_ROTCONTEXT quarter = Rotation(1024, 0);
  POINT pt = Pt(10, 0);
  U_NAV_vConvertMMToHighwayViewPixel(&pt, 0, &quarter, &origin, 1 << 20, 100);
  ExpectPoint(pt, 0, -45);
}

TEST(NavHighwayClip, SegmentBehindTheEyeIsRejected) {
  POINT p0 = Pt(-10, -200), p1 = Pt(10, -200);
  EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, 100));
  p0 = Pt(-300, -120);
  p1 = Pt(300, -101);
  EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, 100));
}

// The far sides of the wedge are read in the same direction as its near sides: a segment
// straight ahead inside the view is visible.
TEST(NavHighwayClip, SegmentAheadIsVisibleAndUnchanged) {
  POINT p0 = Pt(0, 0), p1 = Pt(0, 1000);
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, 100));
  ExpectPoint(p0, 0, 0);
  ExpectPoint(p1, 0, 1000);
  p0 = Pt(-30, 50);
  p1 = Pt(40, 300);
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, 100));
  ExpectPoint(p0, -30, 50);
  ExpectPoint(p1, 40, 300);
}

TEST(NavHighwayClip, NearLineCutsTheStart) {
  // Enter at y = -50: t = 40 / 90 = 29127 (16.16); the start moves one step past it.
  POINT p0 = Pt(0, -90), p1 = Pt(0, 0);
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, 100));
  ExpectPoint(p0, 0, -50);
  ExpectPoint(p1, 0, 0);
}

TEST(NavHighwayClip, RightSideCutsTheEnd) {
  // The far right side (slope 216 / 433 from the eye) meets y = 100 at x = 99.77: t = 6538,
  // the end one step short of it: 6537 x 1000 / 65536 = 99.
  POINT p0 = Pt(0, 100), p1 = Pt(1000, 100);
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, 100));
  ExpectPoint(p0, 0, 100);
  ExpectPoint(p1, 99, 100);
  // From the outside in on the left: t = 58997 at x = -99.77; the start moves to
  // -1000 + 58998 x 1000 / 65536, truncated.
  p0 = Pt(-1000, 100);
  p1 = Pt(0, 100);
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, 100));
  ExpectPoint(p0, -100, 100);
  ExpectPoint(p1, 0, 100);
}

TEST(NavHighwayClip, SegmentBesideTheViewIsRejected) {
  POINT p0 = Pt(500, 0), p1 = Pt(600, 100);
  EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, 100));
  p0 = Pt(-600, 100);
  p1 = Pt(-500, 0);
  EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&p0, &p1, nullptr, 100));
}

TEST(NavHighwayClip, RotationAppliesBeforeTheCutAndTheCutToTheGivenEnds) {
  // A quarter turn takes the ground segment (-90, 0)-(0, 0) to (0, -90)-(0, 0) in the view.
  GP_ROTCONTEXT quarter = Rotation(1024, 0);
  POINT p0 = Pt(-90, 0), p1 = Pt(0, 0);
  EXPECT_TRUE(U_NAV_bClipLineToHighwayView(&p0, &p1, &quarter, 100));
  ExpectPoint(p0, -50, 0);
  ExpectPoint(p1, 0, 0);
  p0 = Pt(-200, -10);
  p1 = Pt(-200, 10);
  EXPECT_FALSE(U_NAV_bClipLineToHighwayView(&p0, &p1, &quarter, 100));
}

}  // namespace
