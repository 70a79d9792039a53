// The datum shift: Molodensky between WGS 84 and the local datums.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "board/navmath/datum.h"

namespace {

// Independent evaluation of the shift formulas (long double), for the expected values.
struct Ref {
  long double lat, lon;
};
// Shifts towards WGS 84 with sign +1 and away from it with -1. The deltas are WGS 84 minus local,
// so they are subtracted to get the local ellipsoid: da = 573.604 gives a = 6377563.396. The
// flattening delta arrives multiplied by 10000.
Ref s_ref(double latDeg, double lonDeg, double da, double dfE4, double dx, double dy, double dz, int sign) {
  const long double pi = 3.14159265358979323846264338327950288L;
  const long double phi = latDeg * pi / 180, lam = lonDeg * pi / 180;
  const long double a = 6378137.0L - da, df = dfE4 / 10000.0L, f = 0.00335281066474748L - df;
  const long double e2 = (2 - f) * f, b = (1 - f) * a;
  const long double s = sinl(phi), c = cosl(phi), sl = sinl(lam), cl = cosl(lam);
  const long double w = 1 - e2 * s * s;
  const long double rn = a / sqrtl(w), rm = a * (1 - e2) / (w * sqrtl(w));
  // The bracket is in metres and the meridian radius rm turns it into radians. There is no height
  // term, so the point is taken to lie on the ellipsoid.
  const long double dphi =
      (-dx * s * cl - dy * s * sl + dz * c + da * e2 * s * c * rn / a + df * (rm * a / b + rn * b / a) * s * c) / rm;
  // c is 0 at a pole, so this reference is only for latitudes away from them.
  const long double dlam = (-dy * 0 + (-dx * sl + dy * cl)) / (rn * c);
  Ref r{(phi + sign * dphi) * 180 / pi, (lam + sign * dlam) * 180 / pi};
  // Wraps into (-180, 180]; one turn is enough because the shift is small, and exactly -180
  // becomes 180.
  if (r.lon > 180) r.lon -= 360;
  if (r.lon <= -180) r.lon += 360;
  return r;
}

// The tests below index GeodeticDatum with the enumerator itself, which holds only while row i
// carries datum i. Rows 0 to 29 are data and row 30 ends the table, so enumerators from 30 up have
// no row of their own.
TEST(Datum, TableRows) {
  // The rows are in enumeration order, the terminator last.
  for (U32 i = 0; i < 30; i++) EXPECT_EQ(GeodeticDatum[i].datum, static_cast<DATUM_PLANE>(i));
  EXPECT_EQ(GeodeticDatum[30].datum, NO_MORE_DATUMS);
  EXPECT_EQ(DATUM_Tokyo_Mean, 29u);
  EXPECT_EQ(DATUM_Astro_Beacon_E, 40u);
  EXPECT_EQ(DATUM_Nahrwan, 90u);
  EXPECT_EQ(DATUM_WGS_72, 120u);
  EXPECT_EQ(DATUM_Zanderij, 123u);
  EXPECT_EQ(_WGS_84, 26u);
  EXPECT_EQ(GeodeticDatum[DATUM_North_American_1927_Mean].ellipsoid, _CLARKE_1866);
  EXPECT_DOUBLE_EQ(GeodeticDatum[DATUM_Ordnance_Survey_of_Great_Britain_36].deltas.da, 573.604);
  EXPECT_DOUBLE_EQ(GeodeticDatum[DATUM_Tokyo_Mean].deltas.dz, 685);
}

// Each case is checked twice: against fixed results to 5e-8 degrees, about 6 mm of latitude, and
// against s_ref to 1e-11 degrees, about a micrometre.
TEST(Datum, KnownShifts) {
  const struct {
    DATUM_PLANE dp;
    double lat, lon, outLat, outLon;
  } cases[] = {
      {DATUM_North_American_1927_Mean, 40, -100, 39.9999905, -99.9995824},
      {DATUM_Ordnance_Survey_of_Great_Britain_36, 51.5, -0.1, 51.4995423, -0.0984108},
      {DATUM_Tokyo_Mean, 35.68, 139.77, 35.6767329, 139.7732203},
      {DATUM_European_1950_mean, 48.85, 2.35, 48.8509147, 2.3512855},
  };
  for (const auto& c : cases) {
    double lat = 0, lon = 0;
    WGS84_2_Datum(c.lat, c.lon, &lat, &lon, c.dp);
    EXPECT_NEAR(lat, c.outLat, 5e-8) << c.dp;
    EXPECT_NEAR(lon, c.outLon, 5e-8) << c.dp;
    const ELLIPSOID_DELTAS& d = GeodeticDatum[c.dp].deltas;
    // The reference uses the table's own deltas, so a wrong delta would pass here; only the fixed
    // results above would show it.
    const Ref r = s_ref(c.lat, c.lon, d.da, d.df, d.dx, d.dy, d.dz, -1);
    EXPECT_NEAR(lat, static_cast<double>(r.lat), 1e-11);
    EXPECT_NEAR(lon, static_cast<double>(r.lon), 1e-11);
  }
  double lat = 0, lon = 0;
  // The shift of about 0.0055545 degrees crosses the date line: 180.0054545 comes out as
  // -179.9945455.
  WGS84_2_Datum(35, 179.9999, &lat, &lon, DATUM_Tokyo_Mean);
  EXPECT_NEAR(lon, -179.9945455, 5e-8);
}

// The way back starts from the shifted position, so it need not undo the first shift exactly. The
// tolerances are in metres.
TEST(Datum, RoundTrips) {
  // Metres of a degree of latitude, roughly.
  constexpr double M = 111320;
  const struct {
    DATUM_PLANE dp;
    double lat, lon, tolerance;
  } cases[] = {
      {DATUM_North_American_1927_Mean, 40, -100, 0.002},
      {DATUM_Tokyo_Mean, 35.68, 139.77, 0.1},
      {DATUM_Ordnance_Survey_of_Great_Britain_36, 51.5, -0.1, 0.1},
      {DATUM_European_1950_mean, 48.85, 2.35, 0.1},
      {DATUM_Australian_Geodetic_1984, -33.9, 151.2, 0.1},
  };
  for (const auto& c : cases) {
    double lat = 0, lon = 0, backLat = 0, backLon = 0;
    WGS84_2_Datum(c.lat, c.lon, &lat, &lon, c.dp);
    Datum_2_WGS84(c.dp, lat, lon, &backLat, &backLon);
    EXPECT_LT(std::fabs(backLat - c.lat) * M, c.tolerance) << c.dp;
    // A degree of longitude shrinks with the cosine of the latitude: at 51.5 degrees it is about
    // 69 km instead of 111 km.
    EXPECT_LT(std::fabs(backLon - c.lon) * M * std::cos(c.lat * 3.14159265358979 / 180), c.tolerance) << c.dp;
  }
  // Tokyo comes back about 52 mm off: more than NAD27's 2 mm.
  double lat = 0, lon = 0, backLat = 0, backLon = 0;
  WGS84_2_Datum(35.68, 139.77, &lat, &lon, DATUM_Tokyo_Mean);
  Datum_2_WGS84(DATUM_Tokyo_Mean, lat, lon, &backLat, &backLon);
  const double off = std::hypot((backLat - 35.68) * M, (backLon - 139.77) * M * std::cos(35.68 * 3.14159265358979 / 180));
  // A lower bound on purpose: an exact inverse would fail here.
  EXPECT_GT(off, 0.002);
}

TEST(Datum, UnchangedAndZeroShiftDatums) {
  for (DATUM_PLANE dp : {DATUM_WGS_84, DATUM_Ghana, DATUM_Montjong_Lowe, DATUM_Sierra_Leone_1960}) {
    double lat = 0, lon = 0;
    WGS84_2_Datum(10, 190, &lat, &lon, dp);
    EXPECT_EQ(lat, 10);
    EXPECT_EQ(lon, 190);  // copied, not normalised
    Datum_2_WGS84(dp, 10, 190, &lat, &lon);
    EXPECT_EQ(lon, 190);
  }
  // These datums get a zero shift but still pass through the normalisation, so 190 becomes -170
  // and -180 becomes 180. The values 124 and 5000 lie above DATUM_Zanderij (123) and must behave
  // the same way.
  for (DATUM_PLANE dp : {DATUM_Custom_Datum, DATUM_AFG, DATUM_Zanderij, static_cast<DATUM_PLANE>(124),
                         static_cast<DATUM_PLANE>(5000)}) {
    double lat = 0, lon = 0;
    WGS84_2_Datum(10, 190, &lat, &lon, dp);
    EXPECT_NEAR(lat, 10, 1e-12) << dp;
    EXPECT_NEAR(lon, -170, 1e-12) << dp;
    Datum_2_WGS84(dp, 10, -180, &lat, &lon);
    EXPECT_NEAR(lon, 180, 1e-12) << dp;
  }
}

// Near the poles the longitude shift divides by a cosine close to 0: the result stays on the
// globe, and a little way off the pole the latitude is still the shifted one.
TEST(Datum, ResultsStayOnTheGlobeAtThePoles) {
  struct Case {
    DATUM_PLANE datum;
    double lat, lon;
  };
  // 89.9999 degrees is only about 11 m from the pole, less than a typical shift, so the shifted
  // point can pass over it.
  std::vector<Case> cases = {{static_cast<DATUM_PLANE>(22), 90.0, 0.0},
                             {static_cast<DATUM_PLANE>(22), 89.9999, 10.0},
                             {static_cast<DATUM_PLANE>(22), -89.9999, -170.0}};
  // Adds 124 datums at both poles; with the three cases above that makes 251, each converted in
  // both directions.
  for (int d = 0; d <= static_cast<int>(DATUM_Zanderij); d++)
    for (const double lat : {90.0, -90.0}) cases.push_back({static_cast<DATUM_PLANE>(d), lat, 45.0});
  for (const Case& c : cases) {
    for (const bool toWgs : {false, true}) {
      // The start values are out of range, so an output that is left unwritten fails the checks
      // below.
      double lat = 1e9, lon = 1e9;
      if (toWgs) Datum_2_WGS84(c.datum, c.lat, c.lon, &lat, &lon);
      else WGS84_2_Datum(c.lat, c.lon, &lat, &lon, c.datum);
      SCOPED_TRACE(testing::Message() << "datum " << c.datum << " at " << c.lat << "," << c.lon << (toWgs ? " to WGS 84" : " from WGS 84"));
      ASSERT_TRUE(std::isfinite(lat) && std::isfinite(lon));
      EXPECT_GE(lat, -90.0);
      EXPECT_LE(lat, 90.0);
      EXPECT_GT(lon, -180.0);
      EXPECT_LE(lon, 180.0);
      // A shift is tens to hundreds of metres: the latitude moves by well under 0.01 degrees.
      EXPECT_NEAR(lat, c.lat, 0.01);
    }
  }
}

}  // namespace
