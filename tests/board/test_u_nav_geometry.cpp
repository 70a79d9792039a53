// Tests of the integer navigation geometry and the chart and radar screen conversions.
#include "board/navmath/u_nav_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// Sine and cosine carry 10 fraction bits, so 1024 stands for 1.0 and 30 degrees is 512 and 886;
// any other fields stay zero.
GP_ROTCONTEXT Rotation(SLONG sinAngle, SLONG cosAngle) {
  GP_ROTCONTEXT r{};
  r.IntSinAngle = sinAngle;
  r.IntCosAngle = cosAngle;
  return r;
}

POINT Pt(S32 x, S32 y) { return POINT{x, y}; }

// A failure is reported at these lines and not at the caller's, so a loop over cases needs a
// SCOPED_TRACE to tell which one failed.
void ExpectPoint(const POINT& actual, S32 x, S32 y) {
  EXPECT_EQ(actual.x, x);
  EXPECT_EQ(actual.y, y);
}

TEST(NavLog2, Values) {
  struct Case {
    S32 value;
    S32 log;
  } cases[] = {{0, 0}, {1, 0}, {-1, 0}, {2, 1}, {3, 1}, {65536, 16}, {-1024, 10}, {INT32_MAX, 30}, {INT32_MIN, 31}};
  // The result is the highest set bit of the magnitude: -1024 gives 10. Zero has no such bit and
  // gives 0. The magnitude of INT32_MIN is 2^31, which does not fit an S32 but must still give 31.
  for (const Case& c : cases) EXPECT_EQ(U_NAV_nIntLog2(c.value), c.log) << c.value;
  EXPECT_EQ(U_NAV_nIntLog2_S64(INT64_MIN), 63);
  EXPECT_EQ(U_NAV_nIntLog2_S64(static_cast<S64>(1) << 40), 40);
}

TEST(NavSin, WholeDegrees) {
  struct Case {
    S32 angle;
    S32 sine;
  } cases[] = {{30, 32768}, {390, 32768}, {-330, 32768}, {270, -65536}, {-90, -65536}, {0, 0},
               {1, 1144},   {2, 2287},    {3, 3430},     {88, 65496},  {89, 65526},  {90, 65536},
               {150, 32768}, {210, -32768}, {330, -32768}, {180, 0},   {-30, -32768}};
  for (const Case& c : cases) EXPECT_EQ(U_NAV_nIntSin(c.angle), c.sine) << c.angle;
  // Checks the whole first quadrant against the rounded exact sine; the table of cases above
  // covers the other quadrants, negative angles and more than one turn.
  for (int a = 0; a <= 90; a++) {
    ASSERT_EQ(U_NAV_nIntSin(a), std::lround(65536.0 * std::sin(a * 3.14159265358979323846 / 180.0))) << a;
  }
}

TEST(NavSin, ExtremeAnglesReduce) {
  // INT32_MIN = -2147483648: 2147483648 mod 360 = 128, so the sine of 128 negated.
  EXPECT_EQ(U_NAV_nIntSin(INT32_MIN), -U_NAV_nIntSin(128));
  // 2147483647 mod 360 = 127, and the cosine adds 90 to that, hence the 217 below.
  EXPECT_EQ(U_NAV_nIntSin(INT32_MAX), U_NAV_nIntSin(127));
  EXPECT_EQ(U_NAV_nIntCos(INT32_MAX), U_NAV_nIntSin(217));  // INT32_MAX + 90 without overflow
}

TEST(NavCos, WholeDegrees) {
  EXPECT_EQ(U_NAV_nIntCos(0), 65536);
  EXPECT_EQ(U_NAV_nIntCos(90), 0);
  EXPECT_EQ(U_NAV_nIntCos(60), 32768);
  EXPECT_EQ(U_NAV_nIntCos(180), -65536);
  EXPECT_EQ(U_NAV_nIntCos(-120), -32768);
}

TEST(NavRotate, QuarterTurnAndRounding) {
  GP_ROTCONTEXT quarter = Rotation(1024, 0);
  POINT pt = Pt(100, 0);
  POINT out{};
  // x' = x cos - y sin and y' = x sin + y cos, so a positive sine turns the x axis onto the y
  // axis.
  U_NAV_vRotatePoint(&quarter, &pt, &out);
  ExpectPoint(out, 0, 100);
  // In place; 30 degrees (sin 512, cos 886): x' = (886 * 1000 - 0 + 512) >> 10 = 865,
  // y' = (512 * 1000 + 512) >> 10 = 500.
  GP_ROTCONTEXT thirty = Rotation(512, 886);
  pt = Pt(1000, 0);
  // Input and output are the same point, so both old coordinates must be read before either is
  // written. With x already replaced by 865, y' would come out as 433.
  U_NAV_vRotatePoint(&thirty, &pt, &pt);
  ExpectPoint(pt, 865, 500);
  // The shift rounds towards minus infinity: (886 * -1 + 512) >> 10 = -1.
  pt = Pt(-1, 0);
  U_NAV_vRotatePoint(&thirty, &pt, &pt);
  ExpectPoint(pt, -1, 0);
  // Far points saturate instead of wrapping: x' = 724 (2^32 - 1) / 1024 is beyond the S32
  // range, y' = (724 * -1 + 512) >> 10 = -1.
  GP_ROTCONTEXT half = Rotation(724, 724);
  pt = Pt(INT32_MAX, INT32_MIN);
  // The products need 64 bits: 724 * 2^32 is far beyond 32 bits even before the shift.
  U_NAV_vRotatePoint(&half, &pt, &pt);
  ExpectPoint(pt, INT32_MAX, -1);
}

TEST(NavPixel, ChartConversion) {
  POINT centre = Pt(512, 300);
  struct Case {
    // Pixels per metre with 20 fraction bits: 1 << 19 is half a pixel, so 3 metres make 1.5
    // pixels.
    S32 scale;
    POINT in;
    POINT out;
  } cases[] = {
      {1 << 20, {10, -5}, {522, 295}},
      {1 << 19, {3, 3}, {514, 302}},  // 1.5 rounds up
      {1 << 16, {100, -100}, {518, 294}},  // 6.25 and -6.25, plus the half pixel
      {1 << 20, {3000000, 0}, {3000512, 300}},
      {1 << 20, {-3000000, 0}, {-2999488, 300}},
      {1 << 30, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}},  // limited, not wrapped
  };
  // Sine 0 and cosine 1.0 turn nothing, so a null rotation, this one and the function without
  // rotation must all agree.
  GP_ROTCONTEXT none = Rotation(0, 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.x);
    // The conversion overwrites its point, so each of the three calls starts from a fresh copy.
    POINT pt = c.in;
    U_NAV_vConvertMMToPixel(&pt, nullptr, &centre, c.scale);
    ExpectPoint(pt, c.out.x, c.out.y);
    pt = c.in;
    U_NAV_vConvertMMToPixel(&pt, &none, &centre, c.scale);
    ExpectPoint(pt, c.out.x, c.out.y);
    pt = c.in;
    U_NAV_vConvertMMToPixelNoRotation(&pt, &centre, c.scale);
    ExpectPoint(pt, c.out.x, c.out.y);
  }
}

TEST(NavPixel, RotatedChartConversion) {
  // A quarter turn, then one pixel per metre: (10, 0) is 10 pixels above the centre.
  GP_ROTCONTEXT quarter = Rotation(1024, 0);
  POINT centre = Pt(512, 300);
  POINT pt = Pt(10, 0);
  // The turn comes before the centre is added: (10, 0) becomes (0, 10), then (512, 310).
  U_NAV_vConvertMMToPixel(&pt, &quarter, &centre, 1 << 20);
  ExpectPoint(pt, 512, 310);
  // Small scales are not pre-multiplied: 2^16 is 1/16 pixel per metre.
  pt = Pt(160, 0);
  U_NAV_vConvertMMToPixel(&pt, &quarter, &centre, 1 << 16);
  ExpectPoint(pt, 512, 310);
}

TEST(NavRadar, Conversion) {
  POINT pt = Pt(10, -5);
  POINT origin = Pt(0, 0);
  U_NAV_vConvertMMToRadarPixelNoRotation(&pt, &origin, 1.5f);
  ExpectPoint(pt, 15, -7);
  GP_ROTCONTEXT quarter = Rotation(1024, 0);
  POINT centre = Pt(100, 200);
  pt = Pt(10, -5);
  U_NAV_vConvertMMToRadarPixel(&pt, &quarter, &centre, 0.5f);  // rotated to (5, 10)
  // 2.5 becomes 2 here and -7.5 became -7 above: both halves go towards zero, unlike the chart
  // conversion, where 1.5 gives 2.
  ExpectPoint(pt, 102, 205);
  pt = Pt(INT32_MAX, INT32_MIN);
  U_NAV_vConvertMMToRadarPixelNoRotation(&pt, &centre, 1000.0f);
  // The scaled offset is limited before the centre is added, which is why y ends 200 above
  // INT32_MIN. Adding 100 to x would overflow, so the sum is limited too.
  ExpectPoint(pt, INT32_MAX, INT32_MIN + 200);
  pt = Pt(5, 5);
  // A scale that is not a number gives a zero offset, which leaves the point on the centre.
  U_NAV_vConvertMMToRadarPixelNoRotation(&pt, &centre, std::nanf(""));
  ExpectPoint(pt, 100, 200);
}

TEST(NavDistance, ThresholdTests) {
  struct Case {
    POINT v;
    S32 threshold;
    bool within;
  } cases[] = {
      {{3, 4}, 5, true},
      {{3, 4}, 4, false},
      {{-3, -4}, 5, true},
      {{50000, 50000}, 70712, true},
      {{50000, 50000}, 70711, false},  // the 2-bit pre-shift truncates
      {{6, 0}, 5, false},              // beyond on one axis
      {{2, 3}, 5, true},               // within on the sum alone
      {{0, 0}, 0, true},
      {{0, 0}, -1, false},
      {{INT32_MIN, 0}, INT32_MAX, false},
      {{INT32_MAX, 0}, INT32_MAX, true},
      {{1500000000, 1500000000}, INT32_MAX, true},
      {{1600000000, 1600000000}, INT32_MAX, false},
      {{1500000000, 1500000000}, 2121320344 + 1000000, true},  // length 2121320344
      {{1500000000, 1500000000}, 2121320344 - 1000000, false},
  };
  // For (50000, 50000) the shift by 2 leaves 12500 per axis, with squares summing to 312500000.
  // Threshold 70711 becomes 17677, squared 312476329, which is too small although the true length
  // is 70710.7; 70712 becomes 17678, squared 312511684, which is enough.
  for (const Case& c : cases) {
    EXPECT_EQ(U_NAV_bDistanceLessThanOrEqual(c.v, c.threshold) == TRUE, c.within)
        << c.v.x << "," << c.v.y << " " << c.threshold;
  }
}

TEST(NavScaling, ByLatitude) {
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(0), 1019);
  // The argument is a band number with 16 fraction bits. Its sign is ignored and it is rounded to
  // the nearest band, a half going up.
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(65536 * 100), 1619);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(-65536 * 100), 1619);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(65536 * 100 - 32769), 1606);  // rounds to band 99
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(65536 * 100 - 32768), 1619);  // rounds to band 100
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(65536 * 255), 7129);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(65536 * 16), 1033);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(65536 * 241), 6184);
  // Both extremes lie far beyond band 255 and give that band's value.
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(INT32_MAX), 7129);
  EXPECT_EQ(U_NAV_u16ScalingMMPerKm(INT32_MIN), 7129);
}

TEST(NavHeading, DifferenceAndSum) {
  struct Diff {
    U16 a, b;
    S16 d;
  } diffs[] = {{10, 350, 20}, {350, 10, -20}, {180, 0, 180}, {0, 180, 180}, {0, 0, 0},
               {359, 0, -1},  {0, 181, 179},  {0, 179, -179}, {65535, 0, 15}, {0, 65535, -15}};
  // The difference a - b is brought into -179 to 180, so opposite headings give +180 in either
  // order. Headings above 359 are reduced as well: 65535 mod 360 = 15.
  for (const Diff& c : diffs) EXPECT_EQ(U_NAV_nHeadingDiff(c.a, c.b), c.d) << c.a << " " << c.b;
  struct Sum {
    U16 h;
    S16 off;
    U16 s;
  } sums[] = {{350, 20, 10}, {10, -20, 350}, {0, 0, 0}, {0, -360, 0}, {65535, 32767, 22}, {0, -32768, 352}};
  // The sum is brought into 0 to 359 and must be formed in more than 16 bits: 65535 + 32767 =
  // 98302, which mod 360 is 22, whereas a sum wrapped to 16 bits would give 6.
  for (const Sum& c : sums) EXPECT_EQ(U_NAV_nHeadingSum(c.h, c.off), c.s) << c.h << " " << c.off;
}

}  // namespace
