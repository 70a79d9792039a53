// Tests of the magnetic variation: the generated WMM2015 tables and the point calculation at
// the published test points, the poles and the ends of the model's life.
#include "board/navmath/u_magvar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "board/u_magvar_wmm2015.h"

namespace {

// t = 0 (2015.0, clamped from just before it) and t = 2.5 years.
constexpr U32 kEpoch = 1420061668u;
constexpr U32 kMidLife = 1498953984u;

// The Schmidt semi-normalisation factor in closed form:
// sqrt((2 - [m = 0]) (n - m)! / (n + m)!) x (2n - 1)!! / (n - m)!.
double Schmidt(int n, int m) {
  long double ratio = 1.0L;  // (n - m)! / (n + m)!
  for (int i = n - m + 1; i <= n + m; i++) ratio /= i;
  long double doubleFactorial = 1.0L;
  for (int i = 2 * n - 1; i > 1; i -= 2) doubleFactorial *= i;
  long double factorial = 1.0L;
  for (int i = 2; i <= n - m; i++) factorial *= i;
  return static_cast<double>(std::sqrt((m == 0 ? 1.0L : 2.0L) * ratio) * doubleFactorial / factorial);
}

TEST(MagvarTables, GeneratedFromTheCoefficientFile) {
  EXPECT_EQ(U_MAGVAR_dModelEpoch, 2015.0);
  EXPECT_DOUBLE_EQ(c[0][1], -29438.5);   // g(1, 0)
  EXPECT_DOUBLE_EQ(c[1][1], -1501.1);    // g(1, 1)
  EXPECT_DOUBLE_EQ(c[1][0], 4796.2);     // h(1, 1)
  EXPECT_DOUBLE_EQ(c[0][2], -3667.95);   // g(2, 0) = -2445.3 x 1.5
  EXPECT_DOUBLE_EQ(cd[0][1], 10.7);
  EXPECT_DOUBLE_EQ(cd[1][1], 17.9);
  EXPECT_DOUBLE_EQ(cd[1][0], -26.8);
  EXPECT_EQ(c[0][0], 0.0);
  // Coefficient lines of the file, scaled by the factor in closed form.
  struct Line {
    int n, m;
    double g, h, dg, dh;
  } lines[] = {
      {2, 1, 3012.5, -2845.6, -3.3, -27.1},
      {4, 3, -335.0, 180.9, 4.0, 3.0},
      {8, 5, 13.3, 16.2, 0.4, -0.1},
      {12, 11, -0.9, -0.2, 0.0, 0.0},
      {12, 12, 0.0, 0.7, 0.0, 0.0},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.n * 100 + l.m);
    double factor = Schmidt(l.n, l.m);
    EXPECT_NEAR(c[l.m][l.n], l.g * factor, 1e-9 * std::fabs(l.g * factor) + 1e-12);
    EXPECT_NEAR(c[l.n][l.m - 1], l.h * factor, 1e-9 * std::fabs(l.h * factor) + 1e-12);
    EXPECT_NEAR(cd[l.m][l.n], l.dg * factor, 1e-9 * std::fabs(l.dg * factor) + 1e-12);
    EXPECT_NEAR(cd[l.n][l.m - 1], l.dh * factor, 1e-9 * std::fabs(l.dh * factor) + 1e-12);
  }
}

TEST(Magvar, FieldAtTheModelsTestPoint) {
  double north, east, down;
  U_MAGVAR_vField(0.0, 80.0, 0.0, kEpoch, &north, &east, &down);
  EXPECT_NEAR(north, 6627.1, 0.05);
  EXPECT_NEAR(east, -445.9, 0.05);
  EXPECT_NEAR(down, 54432.3, 0.05);
  EXPECT_NEAR(dMagneticVariation(0.0, 80.0, 0.0, kEpoch), -3.849, 0.0005);
}

TEST(Magvar, DeclinationAtPoints) {
  struct Case {
    double lat, lon;
    U32 time;
    double declination, tolerance;
  } cases[] = {
      {-80, 240, kEpoch, 69.81, 0.005},
      {80, 0, kMidLife, -2.751, 0.0005},
      {0, 120, kEpoch, 0.5696, 0.001},
      {40, -100, kEpoch, 5.6436, 0.001},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(dMagneticVariation(0.0, c.lat, c.lon, c.time), c.declination, c.tolerance) << c.lat << " " << c.lon;
  }
}

TEST(Magvar, PolesUseTheirOwnRecursion) {
  double north = dMagneticVariation(0.0, 90.0, 0.0, kEpoch);
  double south = dMagneticVariation(0.0, -90.0, 0.0, kEpoch);
  ASSERT_TRUE(std::isfinite(north));
  ASSERT_TRUE(std::isfinite(south));
  EXPECT_NEAR(north, -6.1490, 0.0005);
  EXPECT_NEAR(south, -30.0442, 0.0005);
  // Just off the pole the general recursion gives nearly the same field direction.
  EXPECT_NEAR(dMagneticVariation(0.0, 89.9999, 0.0, kEpoch), north, 0.01);
}

TEST(Magvar, TimeIsLimitedToTheModelsLife) {
  double atEpoch = dMagneticVariation(0.0, 40.0, -100.0, kEpoch);
  EXPECT_EQ(dMagneticVariation(0.0, 40.0, -100.0, 0), atEpoch);
  EXPECT_EQ(dMagneticVariation(0.0, 40.0, -100.0, 1400000000u), atEpoch);  // 2014
  double atEnd = dMagneticVariation(0.0, 40.0, -100.0, 1577900000u);       // just after 2020.0
  EXPECT_NE(atEnd, atEpoch);
  EXPECT_EQ(dMagneticVariation(0.0, 40.0, -100.0, 1700000000u), atEnd);
  EXPECT_EQ(dMagneticVariation(0.0, 40.0, -100.0, 0xFFFFFFFFu), atEnd);
}

TEST(Magvar, HeightChangesTheField) {
  double ground = dMagneticVariation(0.0, 40.0, -100.0, kEpoch);
  double high = dMagneticVariation(100.0, 40.0, -100.0, kEpoch);
  EXPECT_TRUE(std::isfinite(high));
  EXPECT_NE(ground, high);
  EXPECT_NEAR(ground, high, 1.0);
}

}  // namespace
