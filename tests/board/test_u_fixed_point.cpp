// Tests of the 16.16 fixed-point maths: the sine table, sine and cosine, square root, vector
// length and the normalised cross product.
#include "board/navmath/u_fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr FIXED_POINT Degrees(double degrees) { return static_cast<FIXED_POINT>(degrees * 65536.0); }

TEST(FixedPointTable, EveryEntryIsTheRoundedSine) {
  EXPECT_EQ(fpnSinLookupTable[0], 0);
  EXPECT_EQ(fpnSinLookupTable[720], 46341);
  EXPECT_EQ(fpnSinLookupTable[1440], 65536);
  for (int i = 0; i <= 1440; i++) {
    double exact = 65536.0 * std::sin(i / 16.0 * 3.14159265358979323846 / 180.0);
    ASSERT_EQ(fpnSinLookupTable[static_cast<size_t>(i)], static_cast<FIXED_POINT>(std::lround(exact))) << i;
  }
}

TEST(FixedPointSin, AnglesInEveryQuadrant) {
  struct Case {
    FIXED_POINT angle;
    FIXED_POINT sine;
  } cases[] = {
      {1966080, 32768},            // 30
      {-1966080, -32768},          // -30
      {Degrees(390), 32768},       // one turn more
      {Degrees(90), 65536},
      {Degrees(150), 32768},       // 180 - 30
      {Degrees(210), -32768},      // 180 + 30
      {Degrees(330), -32768},      // 360 - 30
      {Degrees(-210), 32768},
      {Degrees(180), 0},
      {Degrees(45), 46341},
      {Degrees(30) + 2047, 32768},               // rounds down to 30 degrees
      {Degrees(30) + 2048, fpnSinLookupTable[481]},  // rounds up to the next sixteenth
  };
  for (const Case& c : cases) EXPECT_EQ(U_FIXED_POINT_fpnSin(c.angle), c.sine) << c.angle;
}

TEST(FixedPointSin, ExtremeAnglesReduce) {
  // INT32_MAX and INT32_MIN are 32767.99998 degrees either way: 32767.99998 mod 360 =
  // 8.0000 degrees, rounded to the sixteenth 128.
  EXPECT_EQ(U_FIXED_POINT_fpnSin(INT32_MAX), fpnSinLookupTable[128]);
  EXPECT_EQ(U_FIXED_POINT_fpnSin(INT32_MIN), -fpnSinLookupTable[128]);
  EXPECT_EQ(U_FIXED_POINT_fpnCos(INT32_MAX), U_FIXED_POINT_fpnSin(Degrees(98)));
}

TEST(FixedPointCos, IsTheSineNinetyDegreesOn) {
  EXPECT_EQ(U_FIXED_POINT_fpnCos(0), 65536);
  EXPECT_EQ(U_FIXED_POINT_fpnCos(Degrees(60)), 32768);
  EXPECT_EQ(U_FIXED_POINT_fpnCos(Degrees(180)), -65536);
  EXPECT_EQ(U_FIXED_POINT_fpnCos(Degrees(-90)), 0);
}

TEST(FixedPointSqrt, Values) {
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(262144), 131072);  // 4.0 -> 2.0
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(65536), 65536);
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(0), 0);
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(-5), 0);
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(INT32_MIN), 0);
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(1), 256);
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(131072), 92672);  // isqrt(131072) = 362, 8 fraction bits
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(INT32_MAX), 46340 << 8);
}

TEST(FixedPointLength, Values) {
  VECTOR_3D v{196608, 262144, 0};
  EXPECT_EQ(U_FIXED_POINT_fpnVectorLength(&v), 327680);  // (3, 4, 0): 5
  VECTOR_3D unit{0, 0, -65536};
  EXPECT_EQ(U_FIXED_POINT_fpnVectorLength(&unit), 65536);
  VECTOR_3D zero{0, 0, 0};
  EXPECT_EQ(U_FIXED_POINT_fpnVectorLength(&zero), 0);
  // Beyond the largest FIXED_POINT: limited.
  VECTOR_3D huge{INT32_MIN, INT32_MIN, INT32_MIN};
  EXPECT_EQ(U_FIXED_POINT_fpnVectorLength(&huge), INT32_MAX);
}

TEST(FixedPointCross, UnitVectors) {
  VECTOR_3D x{65536, 0, 0}, y{0, 65536, 0}, result{1, 2, 3};
  U_FIXED_POINT_vNormalizedCrossProduct(&result, &x, &y);
  EXPECT_EQ(result.x, 0);
  EXPECT_EQ(result.y, 0);
  EXPECT_EQ(result.z, 65536);
  U_FIXED_POINT_vNormalizedCrossProduct(&result, &y, &x);
  EXPECT_EQ(result.z, -65536);
}

TEST(FixedPointCross, ScaledAndZero) {
  // (2, 0, 0) x (0, 0, 3) = (0, -6, 0), normalised (0, -1, 0).
  VECTOR_3D l{131072, 0, 0}, r{0, 0, 196608}, result{};
  U_FIXED_POINT_vNormalizedCrossProduct(&result, &l, &r);
  EXPECT_EQ(result.x, 0);
  EXPECT_EQ(result.y, -65536);
  EXPECT_EQ(result.z, 0);
  // Parallel vectors: the zero cross product is left as it is.
  VECTOR_3D a{65536, 65536, 0}, b{131072, 131072, 0};
  U_FIXED_POINT_vNormalizedCrossProduct(&result, &a, &b);
  EXPECT_EQ(result.x, 0);
  EXPECT_EQ(result.y, 0);
  EXPECT_EQ(result.z, 0);
  // Result in place of an operand, and components beyond 32 bits.
  VECTOR_3D big{INT32_MAX, 0, 0}, up{0, INT32_MAX, 0};
  U_FIXED_POINT_vNormalizedCrossProduct(&big, &big, &up);
  EXPECT_EQ(big.x, 0);
  EXPECT_EQ(big.y, 0);
  EXPECT_EQ(big.z, 65536);
}

}  // namespace
