// UTM conversions of the fishing-area search engine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fishing/sfs_utm.h"

namespace {

TEST(SfsUtm, CentralMeridianOnTheEquatorIsTheFalseOrigin) {
  double e = -1, n = -1;
  ConvertLatLontoUtmDouble(0, -93, 15, &e, &n);
  EXPECT_NEAR(e, 500000.0, 1e-6);
  EXPECT_NEAR(n, 0.0, 1e-6);
}

TEST(SfsUtm, ProjectsIntoTheZoneAskedForAndNamesTheOwnZone) {
  double e = 0, n = 0;
  char zone[8] = "";
  EXPECT_EQ(LLtoUTM(SFS_UTM_WGS84, 45, -90.5, &n, &e, 15, zone), 0);
  EXPECT_GT(e, 500000.0);
  EXPECT_STREQ(zone, "15T");  // -90.5 lies in zone 15 (96 W to 90 W)
  double eEast = 0, nEast = 0;
  EXPECT_EQ(LLtoUTM(SFS_UTM_WGS84, 45, -89.5, &nEast, &eEast, 15, zone), 0);
  EXPECT_STREQ(zone, "16T");
  EXPECT_GT(eEast, e);
  double e2 = 0, n2 = 0;
  ConvertLatLontoUtmDouble(45, -90.5, 15, &e2, &n2);
  EXPECT_EQ(e, e2);
  EXPECT_EQ(n, n2);
  // The same point in its own zone lies west of that zone's centre.
  ConvertLatLontoUtmDouble(45, -90.5, 16, &e2, &n2);
  EXPECT_LT(e2, 500000.0);
  // Against an independent figure: 45 N, 2.5 degrees east of zone 15's meridian.
  EXPECT_NEAR(e, 697038.33, 1.0);
  EXPECT_NEAR(n, 4985991.02, 1.0);
}

TEST(SfsUtm, LatitudeBands) {
  const struct {
    double lat;
    char band;
  } cases[] = {{84, 'X'}, {84.01, 'Z'}, {72, 'X'}, {71.99, 'W'}, {-80, 'C'}, {-80.01, 'Z'},
               {-72.01, 'C'}, {-72, 'D'}, {-0.01, 'M'}, {0, 'N'}, {45, 'T'}, {64, 'W'}};
  for (const auto& c : cases) EXPECT_EQ(UTMLetterDesignator(c.lat), c.band) << c.lat;
}

TEST(SfsUtm, NegativeZoneIsSouthernHemisphere) {
  double e = 0, n = 0;
  ConvertLatLontoUtmDouble(-33.9, -57.5, -21, &e, &n);
  EXPECT_GT(n, 6000000.0);  // 10,000,000 less the distance south
  double lat = 0, lon = 0;
  ConvertUTMtoLatLonDouble(e, n, &lat, &lon, -21);
  EXPECT_NEAR(lat, -33.9, 1e-8);
  EXPECT_NEAR(lon, -57.5, 1e-8);
  // Zone 21's meridian at the false northing is the equator.
  ConvertUTMtoLatLonDouble(500000, 10000000, &lat, &lon, -21);
  EXPECT_NEAR(lat, 0, 1e-9);
  EXPECT_NEAR(lon, -57, 1e-9);
  ConvertUTMtoLatLonDouble(500000, 0, &lat, &lon, 21);
  EXPECT_NEAR(lat, 0, 1e-9);
}

TEST(SfsUtm, ZoneZeroForwardLeavesTheOutputs) {
  double e = 12.5, n = -7.25;
  ConvertLatLontoUtmDouble(45, -93, 0, &e, &n);
  EXPECT_EQ(e, 12.5);
  EXPECT_EQ(n, -7.25);
}

TEST(SfsUtm, ZoneZeroInverseIsTheTilePixelSystem) {
  double lat = 9, lon = 9;
  ConvertUTMtoLatLonDouble(134217728, 134217729, &lat, &lon, 0);
  EXPECT_NEAR(lat, 0, 1e-12);
  EXPECT_NEAR(lon, 0, 1e-12);
  // A negative easting wraps round the map.
  ConvertUTMtoLatLonDouble(-134217728, 134217729, &lat, &lon, 0);
  EXPECT_NEAR(lon, 0, 1e-12);
  ConvertUTMtoLatLonDouble(67108864, 134217729, &lat, &lon, 0);
  EXPECT_NEAR(lon, -90, 1e-12);
  Dbl_Point p{134217728, 134217729};
  ConvertUTMtoLatLon(&p, 0);
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  // Pixels are held inside the map.
  PixelXYToLatLong(-5, 0, 20, &lat, &lon);
  EXPECT_EQ(lon, -180);
  EXPECT_NEAR(lat, -85.0511288, 1e-6);
}

// The series hold a round trip to a few billionths of a degree (under a millimetre) at 3
// degrees from the meridian.
TEST(SfsUtm, ForwardThenInverseAtThreeDegreesFromTheMeridian) {
  for (double lat : {-60.0, -20.0, 0.0, 10.0, 45.0, 70.0}) {
    for (double dl : {-3.0, 3.0}) {
      const double lon = -93 + dl;
      double e = 0, n = 0, lat2 = 0, lon2 = 0;
      const int zone = lat < 0 ? -15 : 15;
      ConvertLatLontoUtmDouble(lat, lon, zone, &e, &n);
      ConvertUTMtoLatLonDouble(e, n, &lat2, &lon2, zone);
      EXPECT_NEAR(lat2, lat, 1e-8) << lat << " " << lon;
      EXPECT_NEAR(lon2, lon, 1e-8) << lat << " " << lon;
    }
  }
}

TEST(SfsUtm, EllipsoidTable) {
  const Ellipsoid* w = SFS_UTM_pEllipsoid(23);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->ellipsoidName, "WGS-84");
  EXPECT_EQ(w->EquatorialRadius, 6378137);
  EXPECT_EQ(w->eccentricitySquared, 0.00669438);
  EXPECT_STREQ(SFS_UTM_pEllipsoid(4)->ellipsoidName, "Bessel 1841 (Nambia) ");
  EXPECT_EQ(SFS_UTM_pEllipsoid(14)->EquatorialRadius, 6378388);
  EXPECT_EQ(SFS_UTM_pEllipsoid(24), nullptr);
  // Another ellipsoid moves the point.
  double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
  LLtoUTM(23, 45, -92, &n1, &e1, 15, nullptr);
  LLtoUTM(5, 45, -92, &n2, &e2, 15, nullptr);
  EXPECT_GT(std::fabs(n1 - n2), 50.0);
}

}  // namespace
