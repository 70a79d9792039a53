// Tests of the chart engine's navigation mathematics and view-range snapping.
#include "engine/nv/nv_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks conversions between degrees and whole Mercator metres, and the bearings, distances,
// midpoints, travel times, fuel, wind and unit sums built beside them. Functions that report a
// status return it and write the answer through a pointer, so many tests seed the output first and
// can then tell a written zero from an untouched value. Success is 0x80000000, not zero, and each
// comparison is made against the full code. Codes are tied to the failing input: 0x2001 goes with
// latitude or northing, 0x2002 with longitude or easting, 0x2004 with a distance and 0x2005 with
// an angle. The last test covers the snapping of a map's view range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The inputs run latitude first while the results run easting first, so x comes from lon and y
// from lat.
struct DegrCase {
  double lat, lon;
  S32 x, y;
};

TEST(NvMath, DegreesToMetresGivesTheEnginesMercator) {
  const DegrCase cases[] = {
      {45, 10, 1113239, 5591388},
      {60, -3.5, -389634, 8362861},
      {-33.9, 151.2, 16832169, -3991613},
      {0, 0, 0, 0},
      {0, 180, 20038297, 0},
      {0, -180, -20038297, 0},
      {80, 0, 0, 15496980},
      {-80, 0, 0, -15496980},
  };
  for (const DegrCase& c : cases) {
    // The seed makes the rows that expect 0 meaningful: an output that was never written would
    // still read 123 or 456.
    POINT p{123, 456};
    const POSITION pos{c.lat, c.lon};
    EXPECT_EQ(nv_DegrToMeter(&pos, &p), 0x80000000u) << c.lat << "," << c.lon;
    // Results are rounded to the nearest metre, not cut off: 3.5 degrees west is -3.5 x 20038297 /
    // 180 = -389633.6, which must give -389634.
    EXPECT_EQ(p.x, c.x) << c.lat << "," << c.lon;
    EXPECT_EQ(p.y, c.y) << c.lat << "," << c.lon;
  }
}

TEST(NvMath, DegreesOutOfRangeWriteZeroInTheirComponent) {
  POINT p{123, 456};
  POSITION pos{80.0001, 10};
  // The limit is exactly 80 degrees, which the test above accepts. A refused latitude zeroes the
  // northing and stops before the easting is touched.
  EXPECT_EQ(nv_DegrToMeter(&pos, &p), 0x2001u);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.x, 123);  // left as it was

  p = POINT{123, 456};
  pos = POSITION{45, 180.5};
  EXPECT_EQ(nv_DegrToMeter(&pos, &p), 0x2002u);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 5591388);  // the northing is written before the longitude is checked

  // Numbers that are no numbers are out of range with the code of their kind.
  p = POINT{123, 456};
  // Comparisons with NaN are false, so a range check written only as "greater than the limit"
  // would let it through; these cases hold the check to refusing it.
  pos = POSITION{45, kNaN};
  EXPECT_EQ(nv_DegrToMeter(&pos, &p), 0x2002u);
  EXPECT_EQ(p.x, 0);
  pos = POSITION{kInf, 10};
  EXPECT_EQ(nv_DegrToMeter(&pos, &p), 0x2001u);
  EXPECT_EQ(p.y, 0);
  pos = POSITION{kNaN, 10};
  EXPECT_EQ(nv_DegrToMeter(&pos, &p), 0x2001u);
  pos = POSITION{10, -kInf};
  EXPECT_EQ(nv_DegrToMeter(&pos, &p), 0x2002u);
}

TEST(NvMath, MetresToDegreesComesBack) {
  POSITION pos{};
  POINT p{1113239, 5591388};
  EXPECT_EQ(nv_MeterToDegr(&p, &pos), 0x80000000u);
  // The answer is not exactly 45 and 10 because the inputs are whole metres: the easting was
  // rounded up from about 1113238.7, which adds some 0.0000026 degrees.
  EXPECT_NEAR(pos.lat, 44.9999974, 5e-8);
  EXPECT_NEAR(pos.lon, 10.0000026, 5e-8);

  p = POINT{0, 0};
  EXPECT_EQ(nv_MeterToDegr(&p, &pos), 0x80000000u);
  EXPECT_EQ(pos.lat, 0.0);
  EXPECT_EQ(pos.lon, 0.0);

  // Every point nv_DegrToMeter makes converts back, up to the northing of 80 degrees.
  for (double lat : {80.0, -80.0}) {
    POINT q;
    const POSITION in{lat, 0};
    // A fatal check, because q has no initial value and must not be read if the conversion failed.
    ASSERT_EQ(nv_DegrToMeter(&in, &q), 0x80000000u);
    EXPECT_EQ(nv_MeterToDegr(&q, &pos), 0x80000000u) << lat;
    // At 80 degrees the Mercator scale is stretched nearly six times, so half a metre of rounding
    // is worth about 0.8e-6 degrees and fits this tolerance.
    EXPECT_NEAR(pos.lat, lat, 1e-6) << lat;
  }
}

TEST(NvMath, MetresOutOfRangeAreRefused) {
  POSITION pos{1.5, 2.5};
  POINT p{0, 15496981};
  // One metre past the northing of 80 degrees. The latitude is zeroed, and the longitude keeps its
  // seed because the function returns first.
  EXPECT_EQ(nv_MeterToDegr(&p, &pos), 0x2001u);
  EXPECT_EQ(pos.lat, 0.0);
  EXPECT_EQ(pos.lon, 2.5);

  pos = POSITION{1.5, 2.5};
  p = POINT{20038301, 5591388};
  EXPECT_EQ(nv_MeterToDegr(&p, &pos), 0x2002u);
  EXPECT_EQ(pos.lon, 0.0);
  EXPECT_NEAR(pos.lat, 44.9999974, 5e-8);  // the latitude is still written

  // The accepted eastings end at 20038300, 3 metres past the 20038297 that 180 degrees converts
  // to, so the result has to be held at 180 rather than slightly above it.
  p = POINT{20038300, 0};
  EXPECT_EQ(nv_MeterToDegr(&p, &pos), 0x80000000u);
  EXPECT_EQ(pos.lon, 180.0);  // clamped
}

// One leg in metres with the expected bearing in degrees, clockwise from north; rows that are
// refused expect an angle of 0.
struct RouteCase {
  POINT from, to;
  double angle;
  ERRORCODE result;
};

TEST(NvMath, RouteAngleIsTheRhumbLineBearing) {
  const RouteCase cases[] = {
      {{0, 0}, {1000, 0}, 90.0, 0x80000000u},
      {{0, 0}, {-1000, 0}, 270.0, 0x80000000u},
      {{0, 0}, {0, -1000}, 180.0000000235, 0x80000000u},
      {{0, 0}, {0, 1000}, 0.000000047, 0x80000000u},
      {{0, 0}, {-1000, 1000}, 315.000000047, 0x80000000u},
      {{0, 0}, {1000, 1000}, 45.0, 0x80000000u},
      {{20000000, 5}, {-20000000, 5}, 90.0, 0x80000000u},  // the short way across 180 degrees
      {{-20000000, 5}, {20000000, 5}, 270.0, 0x80000000u},
      {{7, 7}, {7, 7}, 0.0, 0x10002007u},
      {{0, 15496980}, {0, -15496980}, 180.0000000235, 0x80000000u},  // the 80-degree northings
      {{0, 15496981}, {0, 0}, 0.0, 0x2003u},
      {{0, 0}, {-20038301, 0}, 0.0, 0x2003u},
  };
  for (const RouteCase& c : cases) {
    // Starting at -1 shows that the refused rows and the row with equal points really write 0 to
    // the angle.
    double angle = -1;
    EXPECT_EQ(nv_RouteAngle(&c.from, &c.to, &angle), c.result) << c.to.x << "," << c.to.y;
    // The tolerance is far smaller than the tiny offsets in the due north and due south rows
    // (0.000000047 and 0.0000000235), so those offsets are part of the expected result. For the
    // legs across 180 degrees, the raw easting difference of -40000000 plus a full turn of
    // 40076600 leaves 76600 metres east, hence 90.
    EXPECT_NEAR(angle, c.angle, 5e-10) << c.to.x << "," << c.to.y;
  }
}

TEST(NvMath, GeoRouteAngleConvertsFirst) {
  const POSITION a{0, 0}, b{0, 1}, bad{81, 0};
  double angle = -1;
  EXPECT_EQ(nv_GeoRouteAngle(&a, &b, &angle), 0x80000000u);
  EXPECT_EQ(angle, 90.0);
  // A position that cannot be converted returns the conversion's own code, 0x2001, not the 0x2003
  // that nv_RouteAngle gives for metres, and the angle is still cleared.
  EXPECT_EQ(nv_GeoRouteAngle(&a, &bad, &angle), 0x2001u);
  EXPECT_EQ(angle, 0.0);
}

TEST(NvMath, DistanceAlongAKnownCourse) {
  double d = -1;
  const POSITION o{0, 0}, north{1, 0}, east{0, 1};
  // The caller supplies the course: one degree of latitude on course 0 is 60 miles, and near east
  // or west the distance is taken from the longitude difference instead.
  EXPECT_EQ(nv_CalcDistance(&o, &north, 0, &d), 0x80000000u);
  EXPECT_NEAR(d, 60.0, 1e-9);
  EXPECT_EQ(nv_CalcDistance(&o, &east, 90, &d), 0x80000000u);
  EXPECT_NEAR(d, 60.0, 1e-9);
  // Within 5 degrees of west, across 180 degrees: the short way.
  const POSITION w1{0, 179.5}, w2{0, -179.5};
  EXPECT_EQ(nv_CalcDistance(&w1, &w2, 271, &d), 0x80000000u);
  // The longitudes are 1 degree apart the short way, so the distance is 60 / |sin 271| = about
  // 60.009 miles. The sine is negative here, hence the absolute value.
  EXPECT_NEAR(d, std::fabs(60.0 / std::sin(271 * 0.017453292519944003)), 1e-9);

  const POSITION far{81, 0}, wide{0, 181};
  d = -1;
  EXPECT_EQ(nv_CalcDistance(&o, &north, 361, &d), 0x2005u);
  EXPECT_EQ(d, 0.0);
  d = -1;
  EXPECT_EQ(nv_CalcDistance(&o, &north, kNaN, &d), 0x2005u);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(nv_CalcDistance(&far, &north, 0, &d), 0x2001u);
  EXPECT_EQ(nv_CalcDistance(&o, &wide, 0, &d), 0x2002u);
}

TEST(NvMath, RangeAndBearingBetweenPoints) {
  RANGEBEARING rb{-1, -1};
  const POINT a{0, 0}, b{0, 110000};
  EXPECT_EQ(nv_CalcRngBrg(&a, &b, 10, &rb), 0x80000000u);
  // The third argument is a heading that is taken off the bearing: 0 - 10 is wrapped to 350
  // instead of staying negative.
  EXPECT_NEAR(rb.fBearing, 350.0, 1e-6);
  POSITION pb;
  nv_MeterToDegr(&b, &pb);
  // Both points share a meridian and the first is on the equator, so the distance is simply the
  // second point's latitude times 60.
  EXPECT_NEAR(rb.fDistance, pb.lat * 60.0, 1e-6);
  EXPECT_EQ(nv_CalcRngBrg(&a, &b, 360.5, &rb), 0x2005u);
  const POINT outside{0, 15496981};
  EXPECT_EQ(nv_CalcRngBrg(&a, &outside, 0, &rb), 0x2003u);
}

TEST(NvMath, PositionAlongABearing) {
  const POINT origin{0, 0};
  POINT out{};
  // 60 miles north is one degree of latitude.
  EXPECT_EQ(nv_PolarToGeographic(origin, 60, 0, &out), 0x80000000u);
  POINT oneNorth;
  const POSITION pn{1, 0};
  nv_DegrToMeter(&pn, &oneNorth);
  // The northing is compared with nv_DegrToMeter's own answer for 1 degree, so the two functions
  // must agree to the metre.
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, oneNorth.y);
  // 60 miles east on the equator is one degree of longitude; -270 is the same bearing.
  EXPECT_EQ(nv_PolarToGeographic(origin, 60, 90, &out), 0x80000000u);
  EXPECT_EQ(out.x, 111324);
  EXPECT_EQ(out.y, 0);
  POINT same{};
  EXPECT_EQ(nv_PolarToGeographic(origin, 60, -270, &same), 0x80000000u);
  EXPECT_EQ(same.x, out.x);
  EXPECT_EQ(same.y, out.y);
  EXPECT_EQ(nv_PolarToGeographic(origin, 60, 360, &same), 0x80000000u);
  EXPECT_EQ(same.y, oneNorth.y);

  out = POINT{5, 5};
  EXPECT_EQ(nv_PolarToGeographic(origin, kNaN, 0, &out), 0x2004u);
  EXPECT_EQ(nv_PolarToGeographic(origin, -1, 0, &out), 0x2004u);
  // A full circle is 360 x 60 = 21600 miles; a distance beyond that is refused, as are negative
  // ones and NaN.
  EXPECT_EQ(nv_PolarToGeographic(origin, 21601, 0, &out), 0x2004u);
  EXPECT_EQ(nv_PolarToGeographic(origin, 1, 361, &out), 0x2005u);
  EXPECT_EQ(nv_PolarToGeographic(origin, 1, kInf, &out), 0x2005u);
  EXPECT_EQ(nv_PolarToGeographic(POINT{0, 15496981}, 1, 0, &out), 0x2001u);
  EXPECT_EQ(nv_PolarToGeographic(POINT{20038301, 0}, 1, 0, &out), 0x2002u);
  // Holds for all seven refused calls above, since out was seeded once before the first of them.
  EXPECT_EQ(out.x, 5);  // nothing written
  EXPECT_EQ(out.y, 5);
}

TEST(NvMath, CenteredSquareSpansTheSameDegreesBothWays) {
  POINT ll{}, ur{};
  EXPECT_EQ(nv_CenteredSquare(POINT{0, 0}, 30, &ll, &ur), 0x80000000u);
  POSITION a, b;
  nv_MeterToDegr(&ll, &a);
  nv_MeterToDegr(&ur, &b);
  // The size is the half side: 30 miles is 0.5 degrees each way. The corners are whole metres,
  // about 0.000009 degrees each, which the tolerance of 1e-5 covers.
  EXPECT_NEAR(a.lat, -0.5, 1e-5);
  EXPECT_NEAR(a.lon, -0.5, 1e-5);
  EXPECT_NEAR(b.lat, 0.5, 1e-5);
  EXPECT_NEAR(b.lon, 0.5, 1e-5);
  EXPECT_EQ(nv_CenteredSquare(POINT{0, 0}, -1, &ll, &ur), 0x2004u);
  // Near 80 degrees the upper corner falls beyond the limit.
  POINT top;
  const POSITION nearTop{79.9, 0};
  nv_DegrToMeter(&nearTop, &top);
  // 79.9 + 0.5 = 80.4 degrees, so the whole call fails even though the centre and the lower corner
  // are in range.
  EXPECT_EQ(nv_CenteredSquare(top, 30, &ll, &ur), 0x2001u);
}

TEST(NvMath, Midpoints) {
  POSITION m{};
  const POSITION a{10, 20}, b{20, 40};
  EXPECT_EQ(nv_MiddlePosition(&a, &b, &m), 0x80000000u);
  EXPECT_EQ(m.lat, 15.0);
  EXPECT_EQ(m.lon, 30.0);
  // On either side of 0 and more than half a turn apart: across 180 degrees.
  const POSITION c{0, 170}, d{0, -160};
  EXPECT_EQ(nv_MiddlePosition(&c, &d, &m), 0x80000000u);
  // The plain mean of 170 and -160 is 5, on the far side of the globe; as the two lie 330 degrees
  // apart, the answer is the opposite meridian, 5 - 180 = -175.
  EXPECT_NEAR(m.lon, -175.0, 1e-12);
  const POSITION e{0, 10}, f{0, -20};
  EXPECT_EQ(nv_MiddlePosition(&e, &f, &m), 0x80000000u);
  EXPECT_NEAR(m.lon, -5.0, 1e-12);
  const POSITION bad{0, 190};
  EXPECT_EQ(nv_MiddlePosition(&a, &bad, &m), 0x2002u);

  POINT mm{};
  const POINT pa{-1000, -1000}, pb{3000, 5000};
  EXPECT_EQ(nv_MiddleMMPosition(&pa, &pb, &mm), 0x80000000u);
  EXPECT_NEAR(mm.x, 1000, 1);
  EXPECT_NEAR(mm.y, 2000, 2);
  const POINT pbad{0, 15496981};
  EXPECT_EQ(nv_MiddleMMPosition(&pa, &pbad, &mm), 0x2001u);
}

TEST(NvMath, DegreesMinutesSeconds) {
  GEOGRAPHIC_POSITION g{};
  POINT p;
  const POSITION pos{-33.5, 151.25};
  nv_DegrToMeter(&pos, &p);
  EXPECT_EQ(nv_MetersToGeographic(&p, &g), 0x80000000u);
  // Degrees are cut towards zero and the minutes carry the same sign, so -33.5 is -33 and -30, not
  // -34 and +30.
  EXPECT_EQ(g.fLatDeg, -33.0);
  EXPECT_NEAR(g.fLatMin, -30.0, 1e-3);
  EXPECT_EQ(g.fLonDeg, 151.0);
  EXPECT_NEAR(g.fLonMin, 15.0, 1e-3);
  // The fraction left by rounding to metres stays in the minutes, which is why they are compared
  // loosely and the seconds exactly.
  EXPECT_EQ(g.fLatSec, 0.0);

  const GEOGRAPHIC_POSITION in{45, 30, 36, 10, 15, 0};
  POINT back;
  // 45 + 30/60 + 36/3600 = 45.51 and 10 + 15/60 = 10.25. Unlike its neighbours, this function
  // takes the output pointer first.
  EXPECT_EQ(nv_GeographicToMeters(&back, &in), 0x80000000u);
  POINT expected;
  const POSITION exp{45.51, 10.25};
  nv_DegrToMeter(&exp, &expected);
  EXPECT_EQ(back.x, expected.x);
  EXPECT_EQ(back.y, expected.y);
  GEOGRAPHIC_POSITION badLat{45, 60, 0, 10, 0, 0};
  EXPECT_EQ(nv_GeographicToMeters(&back, &badLat), 0x2001u);
  GEOGRAPHIC_POSITION badLon{45, 0, 0, 10, 0, 60};
  EXPECT_EQ(nv_GeographicToMeters(&back, &badLon), 0x2002u);
  GEOGRAPHIC_POSITION nanLon{45, 0, 0, 10, kNaN, 0};
  EXPECT_EQ(nv_GeographicToMeters(&back, &nanLon), 0x2002u);

  struct {
    SINT d, m, s;
    double value;
    ERRORCODE result;
  } const cases[] = {
      {-10, 30, 0, -10.5, 0x80000000u}, {360, 0, 0, 360.0, 0x80000000u}, {360, 1, 0, 0.0, 0x2005u},
      {10, 60, 0, 0.0, 0x2005u},        {10, 0, 60, 0.0, 0x2005u},        {12, 3, 36, 12.06, 0x80000000u},
      {0, -30, 0, -0.5, 0x80000000u},   {361, 0, 0, 0.0, 0x2005u},
  };
  for (const auto& c : cases) {
    double v = -99;
    // Minutes and seconds follow the sign of the degrees, so -10 30 0 is -10.5; with zero degrees,
    // negative minutes supply the sign. 60 is refused for either part, and 360 passes only with
    // nothing added.
    EXPECT_EQ(nv_SessToDecm(c.d, c.m, c.s, &v), c.result) << c.d << " " << c.m << " " << c.s;
    EXPECT_NEAR(v, c.value, 1e-12) << c.d << " " << c.m << " " << c.s;
  }
}

TEST(NvMath, TimeToGo) {
  TIMETOGO t{9, 9, 9};
  double d = 10;
  EXPECT_EQ(nv_CalcTimeToGo(&d, 4, &t), 0x80000000u);
  EXPECT_EQ(t.lHours, 2);
  EXPECT_EQ(t.cMinutes, 30);
  EXPECT_EQ(t.cSeconds, 0);

  t = TIMETOGO{9, 9, 9};
  // Too low a speed gives a special code and a time of zero, not a division that blows up.
  EXPECT_EQ(nv_CalcTimeToGo(&d, 0.05, &t), 0x10002001u);
  EXPECT_EQ(t.lHours, 0);
  EXPECT_EQ(t.cMinutes, 0);
  EXPECT_EQ(t.cSeconds, 0);

  d = 30000;
  // This code accompanies a usable result: 30000 / 8 = 3750 hours is still written.
  EXPECT_EQ(nv_CalcTimeToGo(&d, 8, &t), 0x10002002u);
  EXPECT_EQ(t.lHours, 3750);
  EXPECT_EQ(t.cMinutes, 0);

  d = 1;
  EXPECT_EQ(nv_CalcTimeToGo(&d, -7, &t), 0x80000000u);  // the speed's size counts
  EXPECT_EQ(t.lHours, 0);
  EXPECT_EQ(t.cMinutes, 8);
  // 1/7 hour is 8 minutes 34.3 seconds, and the seconds drop their fraction.
  EXPECT_EQ(t.cSeconds, 34);

  d = -1;
  EXPECT_EQ(nv_CalcTimeToGo(&d, 4, &t), 0x2004u);
  d = kNaN;
  EXPECT_EQ(nv_CalcTimeToGo(&d, 4, &t), 0x2004u);
  d = 0;
  EXPECT_EQ(nv_CalcTimeToGo(&d, 4, &t), 0x80000000u);
  EXPECT_EQ(t.lHours, 0);
  d = 1e300;
  EXPECT_EQ(nv_CalcTimeToGo(&d, 4, &t), 0x10002002u);
  // The hours stop at the largest signed 32-bit value instead of overflowing.
  EXPECT_EQ(t.lHours, 2147483647);
}

TEST(NvMath, FuelEstimate) {
  double out = -1;
  EXPECT_EQ(nv_DieselConsumption(100, 10, 200, &out), 0x80000000u);
  EXPECT_EQ(out, 380.0);  // 200 x 0.19 x 100 / 10
  EXPECT_EQ(nv_DieselConsumption(-1, 10, 200, &out), 0x2004u);
  EXPECT_EQ(out, 0.0);
  EXPECT_EQ(nv_DieselConsumption(100, 10, 0, &out), 0x2006u);
  EXPECT_EQ(nv_DieselConsumption(100, 0, 200, &out), 0x10002001u);
  EXPECT_EQ(out, 0.0);
  EXPECT_EQ(nv_DieselConsumption(30000, 10, 1, &out), 0x10002002u);
  // The result is filled in despite the code: 1 x 0.19 x 30000 / 10 = 570.
  EXPECT_EQ(out, 570.0);
}

TEST(NvMath, ApparentWindIsTheSumVector) {
  double s, a, dir;
  EXPECT_EQ(nv_CalcAppWind(90, 10, 30, 0, &s, &a, &dir), 0x80000000u);
  EXPECT_EQ(s, 10.0);
  EXPECT_EQ(a, 90.0);
  // The direction is the heading plus the apparent angle, 30 + 90. The angle is relative to the
  // bow, positive to the right and negative to the left.
  EXPECT_EQ(dir, 120.0);
  nv_CalcAppWind(90, 0, 30, 5, &s, &a, &dir);
  EXPECT_EQ(s, 5.0);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(dir, 30.0);
  nv_CalcAppWind(90, 10, 0, 10, &s, &a, &dir);
  EXPECT_NEAR(s, std::sqrt(200.0), 1e-9);
  EXPECT_EQ(a, 45.0);
  EXPECT_EQ(dir, 45.0);
  nv_CalcAppWind(180, 10, 0, 4, &s, &a, &dir);  // nearly dead astern, faster than the boat
  EXPECT_NEAR(s, 6.0, 1e-9);
  EXPECT_EQ(a, 180.0);
  nv_CalcAppWind(270, 3, 10, 4, &s, &a, &dir);  // from the left: -90
  EXPECT_NEAR(s, 5.0, 1e-9);
  // Only the angle is rounded to whole degrees, not the speed. The direction 10 - 37 = -27 is
  // wrapped to 333.
  EXPECT_EQ(a, -37.0);  // -36.87 to the nearest degree
  EXPECT_EQ(dir, 333.0);
}

TEST(NvMath, SmallHelpers) {
  double f = -1;
  EXPECT_EQ(nv_DistCorrection(0, &f), 0x80000000u);
  EXPECT_EQ(f, 1.0015);
  // The sign of the latitude is ignored and the table is entered at the nearest degree: 45.4 uses
  // entry 45, while 45.5 below uses entry 46.
  EXPECT_EQ(nv_DistCorrection(-45.4, &f), 0x80000000u);
  EXPECT_EQ(f, 0.7051);
  EXPECT_EQ(nv_DistCorrection(45.5, &f), 0x80000000u);
  EXPECT_EQ(f, 0.6926);
  EXPECT_EQ(nv_DistCorrection(80, &f), 0x80000000u);
  EXPECT_EQ(f, 0.1707);
  EXPECT_EQ(nv_DistCorrection(80.1, &f), 0x2001u);
  EXPECT_EQ(f, 0.0);
  EXPECT_EQ(KlatTable[87], 0.0493);

  SINT e = -1;
  struct {
    SINT n, e;
  } const exps[] = {{0, 0}, {-5, 0}, {1, 0}, {2, 1}, {3, 2}, {5, 2}, {6, 3}, {1024, 10}, {1448, 10}, {1449, 11}};
  for (const auto& c : exps) {
    // Rounds the base-2 logarithm to the nearest whole number. The switch from 10 to 11 lies at
    // 1024 x sqrt(2) = 1448.15, between the last two rows; zero and negative inputs give 0.
    EXPECT_EQ(nv_ExpOfTwo(c.n, &e), 0x80000000u);
    EXPECT_EQ(e, c.e) << c.n;
  }

  EXPECT_EQ(nv_RoundTo360(-10), 350.0);
  EXPECT_EQ(nv_RoundTo360(725), 5.0);
  EXPECT_EQ(nv_Coangle(190), -170.0);
  EXPECT_EQ(nv_Coangle(-190), 170.0);
  // The half turn comes out as +180, never as -180, for this input: 540 - 360 = 180.
  EXPECT_EQ(nv_Coangle(540), 180.0);
  EXPECT_EQ(nv_MagHead(10, 20), 350.0);
  EXPECT_EQ(nv_TrueHead(350, 20), 10.0);

  EXPECT_EQ(nv_AllAround(-1), 40076599);
  EXPECT_EQ(nv_AllAround(40076600), 0);
  // A full turn is 40076600. Coming from below, an exact negative turn lands on 40076600 itself,
  // whereas the positive one above becomes 0.
  EXPECT_EQ(nv_AllAround(-40076600), 40076600);
  EXPECT_EQ(nv_AllAround(5), 5);
  EXPECT_EQ(nv_AllAround(80153199), 40076599);
  EXPECT_EQ(nv_AllAround(80153201), 1);
  EXPECT_EQ(nv_AllAround(-80153201), 40076599);

  // In each of these pairs the TRUE result is the reciprocal of the FALSE factor. The direction
  // does not follow the function's name: TRUE turns feet into metres, but kilometres into nautical
  // miles.
  EXPECT_DOUBLE_EQ(nv_FeetMeters(10, TRUE), 3.048000000012192);
  EXPECT_DOUBLE_EQ(nv_FeetMeters(1, FALSE), 3.280839895);
  EXPECT_DOUBLE_EQ(nv_FathomsMeters(1, TRUE), 1.8280867578532185);
  EXPECT_DOUBLE_EQ(nv_FathomsMeters(1, FALSE), 0.54701999);
  EXPECT_DOUBLE_EQ(nv_NMilesKilometers(1, TRUE), 0.5398780945933315);
  EXPECT_DOUBLE_EQ(nv_NMilesKilometers(1, FALSE), 1.8522700032);
  EXPECT_DOUBLE_EQ(nv_NMilesTMiles(1, TRUE), 0.8686663045037588);
  EXPECT_DOUBLE_EQ(nv_NMilesTMiles(1, FALSE), 1.1511900425);
  EXPECT_DOUBLE_EQ(nv_LitersGallons(1, TRUE), 0.26420009458363386);
  EXPECT_DOUBLE_EQ(nv_LitersGallons(1, FALSE), 3.78501);
}

TEST(NvMath, ViewRangeSnapsToItsSteps) {
  struct {
    double v, range;
  } const cases[] = {
      {0.09, 0.0625}, {0.2, 0.25},  {0.55, 0.5},    {0.6, 1.0},       {2.4, 2.0},   {1.0, 1.0},
      {0.03, 0.03125}, {0.125, 0.125}, {0.3125, 0.25}, {0.4375, 0.5}, {1.5, 2.0},
      // A range that the rounding rule would make 0 snaps to the nearest step instead.
      {0.35, 0.25},   {0.4, 0.5},   {0.01, 0.03125}, {0.0, 0.03125}, {-3.0, 0.03125}, {kNaN, 0.03125},
  };
  for (const auto& c : cases) {
    MAPCONTEXT2 map{};
    map.sMapHeader.iMapId = 4;
    map.sMapView.fRange = c.v;
    double range = -1;
    // The steps are powers of two from 0.03125 up. This is not plain nearest-step rounding: 0.6
    // goes to 1.0 although 0.5 is closer, while 0.55 stays at 0.5. Zero, negative and NaN ranges
    // end on the smallest step.
    EXPECT_EQ(ctk2r_GetViewRange(&map, &range), 0x80000000u) << c.v;
    EXPECT_EQ(range, c.range) << c.v;
  }
  MAPCONTEXT2 none{};
  none.sMapHeader.iMapId = -1;
  none.sMapView.fRange = 1.0;
  double range = -1;
  EXPECT_EQ(ctk2r_GetViewRange(&none, &range), 0x810Fu);
  // With map id -1 the call is refused before the output is written, so the seed survives.
  EXPECT_EQ(range, -1.0);
}

}  // namespace
