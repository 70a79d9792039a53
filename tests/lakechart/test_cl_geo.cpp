// Fixed-point trigonometry, plane helpers, UTM against published values, and the scale and
// grid rules.
#include <gtest/gtest.h>

#include <cmath>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_grid.h"

namespace {

TEST(FixedPoint, SquareRootSineAndCosine) {
  EXPECT_EQ(FxSqrt(255), 240);
  EXPECT_EQ(FxSqrt(256), 256);
  EXPECT_EQ(FxSqrt(4294967295u), 1048560);
  EXPECT_EQ(FxSin(402), 256);
  EXPECT_EQ(FxCos(0), 256);
  EXPECT_EQ(FxCos(804), -256);
  EXPECT_EQ(FxSin(0), 0);
  const S32 head[10] = {0, 3, 6, 9, 12, 15, 18, 21, 25, 28};
  for (int i = 0; i < 10; i++) EXPECT_EQ(m_sinTable[i], head[i]) << i;
  EXPECT_EQ(m_sinTable[128], 256);
  EXPECT_EQ(ClFxAngle(90), 402);
  EXPECT_EQ(ClFxAngle(180), 804);
}

TEST(Plane, AzimuthsAndAngleDifferences) {
  EXPECT_NEAR(DeltaAZ(0.1, 6.2), 6.1 - 2 * M_PI, 1e-12);
  EXPECT_NEAR(DeltaAZ(6.2, 0.1), 2 * M_PI - 6.1, 1e-12);
  EXPECT_EQ(GetAZMInDegrees(0, 0, 0, -1), 270);
  EXPECT_EQ(GetAZMInDegrees(0, 0, 1, 1), 45);
  EXPECT_DOUBLE_EQ(BTWNTWOPI(-M_PI / 2), 1.5 * M_PI);
  EXPECT_EQ(ININT(-2.5), -3);
  EXPECT_EQ(ININT(2.5), 3);
  EXPECT_EQ(UTMLetterDesignator(84.5), 'Z');
  EXPECT_EQ(UTMLetterDesignator(-80), 'C');
  EXPECT_EQ(UTMLetterDesignator(0), 'N');
  EXPECT_EQ(UTMLetterDesignator(-0.1), 'M');
}

// Published values: a point on the equator 3 degrees from the central meridian lies at easting
// 833,978.556 m (WGS 84); the same point projected in the neighbouring zone at 166,021.444 m; on
// the central meridian at 500,000 m. The worked example of the U.S. Geological Survey's map
// projections manual (Clarke 1866, 40.5 N 73.5 W, central meridian 75 W): x = 127,106.5 m,
// y = 4,484,124.4 m.
TEST(Utm, ForwardAndInverseAgainstPublishedValues) {
  struct Case {
    int ellipsoid;
    double lat, lon;
    int zone;
    double northing, easting, tolerance;
  } cases[] = {{CL_WGS84, 0, -72, 18, 0, 833978.556, 0.005},
               {CL_WGS84, 0, -72, 19, 0, 166021.444, 0.005},
               {CL_WGS84, 0, -75, 18, 0, 500000, 0.0001},
               {5, 40.5, -73.5, 18, 4484124.4, 627106.5, 0.5}};
  for (const Case& c : cases) {
    double n = 0, e = 0;
    char text[8];
    EXPECT_EQ(LLtoUTM(c.ellipsoid, c.lat, c.lon, &n, &e, c.zone, text, 1), 0);
    EXPECT_NEAR(n, c.northing, c.tolerance) << c.lat << " " << c.lon;
    EXPECT_NEAR(e, c.easting, c.tolerance) << c.lat << " " << c.lon;
    double lat = 0, lon = 0;
    UTMtoLL(c.ellipsoid, c.northing, c.easting, c.zone, 1, &lat, &lon);
    const double degrees = c.tolerance / 100000 + 1e-8;  // the published rounding, in degrees
    EXPECT_NEAR(lat, c.lat, degrees);
    EXPECT_NEAR(lon, c.lon, degrees);
  }
}

TEST(Utm, ZoneTextIsWhereThePointLies) {
  for (int zone : {1, 31, 32, 33, 60}) {
    double n, e;
    char text[8];
    LLtoUTM(CL_WGS84, 60, 5, &n, &e, zone, text, 1);
    EXPECT_STREQ(text, "32V") << zone;
  }
  double n, e;
  char text[8];
  LLtoUTM(CL_WGS84, 75, 10, &n, &e, 33, text, 1);
  EXPECT_STREQ(text, "33X");
  LLtoUTM(CL_WGS84, 10, 190, &n, &e, 1, text, 1);  // longitude brought into -180..180
  EXPECT_STREQ(text, "2P");
}

TEST(Utm, SouthernPointsRoundTrip) {
  for (double lat : {-0.5, -12.3, -44.9}) {
    double n, e;
    char text[8];
    LLtoUTM(CL_WGS84, lat, 10.7, &n, &e, 32, text, 0);
    EXPECT_GT(n, 5000000);
    double la, lo, n2, e2;
    UTMtoLL(CL_WGS84, n, e, 32, 0, &la, &lo);
    LLtoUTM(CL_WGS84, la, lo, &n2, &e2, 32, text, 0);
    EXPECT_LT(std::hypot(n2 - n, e2 - e), 0.05) << lat;
  }
}

class Scales : public LakeTest {};

TEST_F(Scales, ClosestScaleAndLevels) {
  NumGrids = 4;
  const double res[4] = {20, 10, 5, 2.5};
  for (int i = 0; i < 4; i++) {
    GridDefs[i] = GRIDDEF{i, 0, 0, 1000, 1000, 100, 100, 10, 10, res[i]};
    GridUsable[i] = 1;
  }
  const double cases[][2] = {{30, 30}, {12, 10}, {16, 20}, {15, 10}, {1, 2.5}, {7.5, 5}, {20, 20}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(c[0]), c[1]) << c[0];
  EXPECT_EQ(ClLevelForScale(30), 1);  // grid 0 is never drawn
  EXPECT_EQ(ClLevelForScale(5), 2);
  EXPECT_EQ(ClLevelForScale(1), 3);
  GridUsable[2] = 0;  // an unusable grid is never chosen
  EXPECT_EQ(ClLevelForScale(5), 3);
  EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(6), 2.5);
  EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(7), 10);
  EXPECT_EQ(ClCoarserLevel(3), 1);
  NumGrids = 1;  // one grid: that grid
  EXPECT_EQ(ClLevelForScale(30), 0);
  EXPECT_EQ(ClLevelForScale(1), 0);
  NumGrids = 0;
  EXPECT_DOUBLE_EQ(ClAdjustToClosestScale(7), 7);
  EXPECT_EQ(ClLevelForScale(7), -1);
}

TEST_F(Scales, GridCellsAndRectangles) {
  NumGrids = 1;
  GridDefs[0] = GRIDDEF{1, 400000, 5000000, 405000, 5005000, 1000, 1000, 5, 5, 4};
  GridUsable[0] = 1;
  ASSERT_EQ(SetGridVals(0), 1);
  MNMXCORL b{};
  ASSERT_EQ(GetGridBounds(7, &b), 1);
  EXPECT_EQ(b.xmn, 402000);
  EXPECT_EQ(b.xmx, 403000);
  EXPECT_EQ(b.ymn, 5001000);
  EXPECT_EQ(b.ymx, 5002000);
  const CL_POINT p{402500, 5001500};
  EXPECT_EQ(GridCellID(&p), 7);
  EXPECT_EQ(PointInBound(402000, 5002000, &b), 1);
  EXPECT_EQ(PointInBound(401999, 5002000, &b), 0);
  const MNMXCORL touching{403000, 5002000, 404000, 5003000};
  EXPECT_EQ(BoundsInBound(&touching, &b, 1), 1);
  EXPECT_EQ(BoundsInBound(&touching, &b, 0), 0);
  EXPECT_EQ(BoundsInBound(&touching, &b, 7), 1);
  GridUsable[0] = 0;
  EXPECT_EQ(SetGridVals(0), 0);
  EXPECT_EQ(GetGridBounds(7, &b), 0);
}

}  // namespace
