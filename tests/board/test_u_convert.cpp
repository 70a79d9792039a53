// Unit conversion: the factor table, the internal units and the conversions in both
// directions, with units that have no factors or lie outside the tables.
#include "board/util/u_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Tests conversion between display units and the internal unit of each kind of data, and directly
// between two units. The fixture initialises the conversion utility before each test, so the
// factors are in place when a test reads or uses them. A factor entry turns a unit into its base
// unit by multiplying and then adding an offset; the opposite direction undoes this. The tests go
// from whole conversions to the stored factors and the internal units, and end with inputs that
// have no usable factors.
class Convert : public testing::Test {
 protected:
  void SetUp() override { U_CONVERT_vInitialiseConversionUtility(); }
};

// Compares the bytes because == won't do here: NaN is unequal to itself, and -0.0 equals 0.0.
bool s_bSameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

// The tolerance scales with the expected value: for 1852 it is about 0.0185, for 0 the result must
// be exact. The factors are floats, so a double result can't match to the last digit.
void s_vExpectRelative(double actual, double expected, const char* what) {
  EXPECT_LE(std::fabs(actual - expected), 1e-5 * std::fabs(expected)) << what << ": " << actual << " vs " << expected;
}

TEST_F(Convert, KnownResults) {
  struct Case {
    const char* what;
    double actual;
    double expected;
  };
  // With the stored Fahrenheit factors, 212 * 0.5555556 - 17.777779 gives about 100.000008, well
  // inside the tolerance of 0.001. The last row goes through metres: 1609.347 / 0.3048 is about
  // 5280.01 feet.
  const Case cases[] = {
      {"0 C in F", dConvertFromInternal(0, D_TEMPERATURE, U_FAHRENHEIT), 32.0},
      {"212 F in C", dConvertToInternal(212, D_TEMPERATURE, U_FAHRENHEIT), 100.0},
      {"1852 m in nautical miles", dConvertFromInternal(1852, D_DISTANCE, U_NAUT_MILES), 1.0},
      {"1 m/s in knots", dConvertFromInternal(1, D_SPEED, U_KNOTS), 1.94384},
      {"10 ft in m", dConvertToInternal(10, D_DEPTH, U_FEET), 3.048},
      {"1 hPa in inches of mercury", dConvertFromInternal(33.8639, D_PRESSURE, U_INCHESHG), 1.0},
      {"1 US gallon in m3", dConvertToInternal(1, D_VOLUME, U_USGALLONS), 0.0037854118},
      {"36 km/h in m/s", dConvertToInternal(36, D_SPEED, U_KPH), 10.0},
      {"-40 F generic to C", dGenericConvert(-40, U_FAHRENHEIT, U_CELSIUS), -40.0},
      {"1 statute mile generic to feet", dGenericConvert(1, U_STAT_MILES, U_FEET), 1609.347 / 0.3048},
  };
  for (const Case& c : cases) s_vExpectRelative(c.actual, c.expected, c.what);
}

TEST_F(Convert, TheInternalUnitComesBackBitForBit) {
  // Values that arithmetic could alter: adding an offset of +0.0 would turn -0.0 into +0.0. A
  // request in the internal unit must therefore hand the value back unchanged.
  const double values[] = {1.1, -0.0, 1e30, std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double v : values) {
    EXPECT_TRUE(s_bSameBits(dConvertFromInternal(v, D_DEPTH, U_METRES), v)) << v;
    EXPECT_TRUE(s_bSameBits(dConvertToInternal(v, D_HEADING, U_DEG_TRUE), v)) << v;
    // A kind without a unit (U_NONE) asked in U_NONE.
    EXPECT_TRUE(s_bSameBits(dConvertToInternal(v, D_PERCENT, U_NONE), v)) << v;
  }
}

TEST_F(Convert, StoredFactorsAreTheFloatsOfTheTable) {
  const CONVERT_FACTORS* mile = U_CONVERT_pGetFactors(U_STAT_MILES);
  ASSERT_NE(mile, nullptr);
  // 1609.347168 exactly as printed with six decimals: the float nearest the US survey mile
  // (1609.347219 m), 1609.34716796875.
  char text[32];
  // Widening a float to double is exact, so the text shows the stored float itself. Floats near
  // 1609 lie about 0.00012 apart, which is why the fourth decimal is right and the later ones
  // differ from the mile's definition.
  snprintf(text, sizeof text, "%f", static_cast<double>(mile->fMultiplier));
  EXPECT_STREQ(text, "1609.347168");
  EXPECT_EQ(static_cast<double>(mile->fMultiplier), 1609.34716796875);
  const CONVERT_FACTORS* fahrenheit = U_CONVERT_pGetFactors(U_FAHRENHEIT);
  // 5/9 and -32 * 5/9, rounded to float; the float literals allow an exact comparison.
  EXPECT_EQ(fahrenheit->fMultiplier, 0.5555556f);
  EXPECT_EQ(fahrenheit->fOffset, -17.777779f);
  // These units do have an entry, so the pointer isn't null; a multiplier of 0 marks them as
  // having no factors.
  for (UNIT_TYPE none : {U_LATLON, U_INCH, U_SECONDS, U_MINUTES, U_PPMO2, U_MOLPERM3, U_DEG_MAGNETIC}) {
    EXPECT_EQ(U_CONVERT_pGetFactors(none)->fMultiplier, 0.0f) << none;
    EXPECT_EQ(U_CONVERT_pGetFactors(none)->fOffset, 0.0f) << none;
  }
  // Units that count as a base unit, or equal one in size, have multiplier 1, such as the millibar
  // and the hectopascal.
  for (UNIT_TYPE one : {U_NONE, U_MPS, U_METRES, U_MILLIBAR, U_HECTOPASCALS, U_M3, U_VOLTS, U_AMPERES, U_CELSIUS,
                        U_DEG_TRUE, U_DEG_GEOMETRIC, U_LITERS_PER_HR, U_KM_PER_LITER}) {
    EXPECT_EQ(U_CONVERT_pGetFactors(one)->fMultiplier, 1.0f) << one;
  }
  // The first index past the table gives null, not an entry of zeros.
  EXPECT_EQ(U_CONVERT_pGetFactors(static_cast<UNIT_TYPE>(NUMBER_OF_UNIT_TYPES)), nullptr);
}

TEST_F(Convert, FactorsAgreeWithTheExactDefinitions) {
  struct Case {
    UNIT_TYPE unit;
    double exact;  // in the base unit
  };
  const Case cases[] = {
      {U_FEET, 0.3048},          {U_NAUT_MILES, 1852.0},          {U_KNOTS, 1852.0 / 3600.0},
      {U_STAT_MILES, 1609.347219}, {U_FATHOMS, 1.8288036576},     {U_USGALLONS, 3.785411784e-3},
      {U_UKGALLONS, 4.54609e-3}, {U_MPH, 1609.344 / 3600.0},      {U_KPH, 1000.0 / 3600.0},
  };
  for (const Case& c : cases) {
    // The limit of 1e-5 is far wider than float rounding, about 6e-8, but still catches a wrong
    // digit: 0.3049 for a foot would be off by 3e-4.
    s_vExpectRelative(U_CONVERT_pGetFactors(c.unit)->fMultiplier, c.exact, "factor");
  }
}

TEST_F(Convert, InternalUnits) {
  EXPECT_EQ(U_CONVERT_InternalUnits(D_TEMPERATURE), U_CELSIUS);
  EXPECT_EQ(U_CONVERT_InternalUnits(D_SPEED), U_MPS);
  EXPECT_EQ(U_CONVERT_InternalUnits(D_ALTITUDE), U_METRES);
  EXPECT_EQ(U_CONVERT_InternalUnits(D_FUEL_ECON), U_KM_PER_LITER);
  EXPECT_EQ(U_CONVERT_InternalUnits(D_ELEVATION_ANGLE), U_DEG_GEOMETRIC);
  // U_NONE answers both for kinds that have no unit and for a number that is no kind at all, like
  // the 200 below.
  EXPECT_EQ(U_CONVERT_InternalUnits(D_TEMPERATURE_OFFSET), U_NONE);
  EXPECT_EQ(U_CONVERT_InternalUnits(D_FLOAT), U_NONE);
  EXPECT_EQ(U_CONVERT_InternalUnits(static_cast<DATA_TYPE>(200)), U_NONE);
}

// A unit without factors, or a unit or kind outside the tables (a damaged settings file),
// leaves the value as it is: never inf or NaN, never a read past the tables.
TEST_F(Convert, UnitsWithoutFactorsLeaveTheValue) {
  // The units without factors stand on both sides. As the target, a multiplier of 0 would divide,
  // and 5 / 0 is inf; as the source it would multiply, and 5 * 0 is 0. 0xFFFFFFFF is -1 when read
  // as a signed number, so an upper bound check on a signed index would let it through.
  const double results[] = {
      dConvertFromInternal(5, D_DISTANCE, U_INCH),
      dGenericConvert(5, U_LATLON, U_METRES),
      dGenericConvert(5, U_METRES, U_SECONDS),
      dConvertToInternal(5, D_DEPTH, U_DEG_MAGNETIC),
      dConvertFromInternal(5, D_DEPTH, static_cast<UNIT_TYPE>(43)),
      dConvertToInternal(5, D_DEPTH, static_cast<UNIT_TYPE>(0xFFFFFFFF)),
      dConvertFromInternal(5, static_cast<DATA_TYPE>(38), U_FEET),
      dConvertToInternal(5, static_cast<DATA_TYPE>(0x7FFFFFFF), U_FEET),
      dGenericConvert(5, static_cast<UNIT_TYPE>(1000), U_FEET),
  };
  for (double r : results) {
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_EQ(r, 5.0);
  }
}

}  // namespace
