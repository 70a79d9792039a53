// The tide engine's sun, moon and time functions.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/tide/tc.h"

namespace {

S64 Secs(UT_TIME t) { return (t / 10000) * 3600 + (t / 100 % 100) * 60 + t % 100; }

TEST(TideAstro, ConversionsAndAngles) {
  double jd = 0;
  tc_time_t2julian(0, &jd);
  EXPECT_DOUBLE_EQ(jd, 2440587.5);
  S64 s = 0;
  ASSERT_EQ(tc_julian2time_t(2451545.0, &s), TC_SUCCESS);
  EXPECT_EQ(s, 946728000);
  EXPECT_EQ(tc_julian2time_t(-1.0e10, &s), TC_ERR_CONVERSION);  // the failure marker is no time
  EXPECT_DOUBLE_EQ(tc_atan_circ(-1, 0), 3.141592653589);
  EXPECT_DOUBLE_EQ(tc_atan_circ(0, -1), 4.7123889803834995);
  EXPECT_DOUBLE_EQ(tc_atan_circ(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(tc_atan_circ(0, 2), 1.5707963267945);
  EXPECT_NEAR(tc_atan_circ(1, -1), 7 * M_PI / 4, 1e-9);
  EXPECT_EQ(tc_sign(-0.1), -1);
  EXPECT_EQ(tc_sign(0), 1);
}

TEST(TideAstro, MagneticVariationAndSettings) {
  BPTABLE t{};
  EXPECT_EQ(tc_SetMagneticVariation(&t, 10.0), TC_SUCCESS);
  EXPECT_DOUBLE_EQ(tc_MagneticVariation(&t, 355.0), 5.0);
  EXPECT_DOUBLE_EQ(tc_MagneticVariation(&t, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(tc_MagneticVariation(&t, -20.0), -20.0);
  tc_SetMagneticVariation(&t, 0.0);
  EXPECT_DOUBLE_EQ(tc_MagneticVariation(&t, 355.0), 355.0);
  EXPECT_EQ(tc_SetLocalTimeOffset(&t, -13000), TC_SUCCESS);  // -1:30:00
  EXPECT_EQ(t.HarmonicInfoTable.LocalTimeOffset, -5400);
}

TEST(TideAstro, SunriseAndSunset) {
  UT_TIME rise = 0, set = 0;
  // 45 N 0 E at the March equinox: about twelve hours apart, both on the date.
  ASSERT_EQ(tc_GetSunriseSunset(0, 210326, 45.0, 0.0, &rise, &set), TC_SUCCESS);
  EXPECT_NEAR(static_cast<double>(Secs(set) - Secs(rise)), 12 * 3600.0 + 600, 900.0);
  EXPECT_NEAR(static_cast<double>(Secs(rise)), 6 * 3600.0, 900.0);
  // London at midsummer, on summer time.
  ASSERT_EQ(tc_GetSunriseSunset(3600, 210626, 51.5, -0.1, &rise, &set), TC_SUCCESS);
  EXPECT_NEAR(static_cast<double>(Secs(rise)), 4 * 3600 + 43 * 60, 300.0);
  EXPECT_NEAR(static_cast<double>(Secs(set)), 21 * 3600 + 21 * 60, 300.0);
  // Mended: polar day and polar night end at once with neither event.
  for (UT_DATE d : {210626u, 211226u}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tc_GetSunriseSunset(0, d, 78.0, 15.0, &rise, &set), TC_NO_SUN_EVENTS) << d;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
  double jd = 2461213.0;  // June 2026
  SINT rising = 0;
  EXPECT_EQ(tc_find_next_body_event(&jd, 78.0, -1.0, &rising, 1, 1), TC_ERR_NO_CROSSING);
  EXPECT_DOUBLE_EQ(jd, -1.0e10);
  EXPECT_EQ(tc_find_next_body_event(&jd, 45.0, 0.0, &rising, 0, 1), TC_ERR_DIRECTION);
  EXPECT_EQ(tc_GetSunriseSunset(0, 320126, 45.0, 0.0, &rise, &set), TC_ERR_CONVERSION);
}

TEST(TideAstro, MoonriseAndMoonset) {
  UT_TIME rise = 0, set = 0;
  ERRORCODE e = tc_GetMoonriseMoonset(0, 210326, 45.0, 0.0, &rise, &set);
  EXPECT_TRUE(e == TC_SUCCESS || e == TC_NO_MOONRISE_ON_DATE || e == TC_NO_MOONSET_ON_DATE) << std::hex << e;
  // The moon rises about 50 minutes later each day: over a month some dates miss an event,
  // each result names what is missing, and the outputs are written whatever the result.
  int missing = 0;
  for (UT_DATE d = 10426; d <= 300426; d += 10000) {
    rise = set = 999999;
    e = tc_GetMoonriseMoonset(0, d, 45.0, 0.0, &rise, &set);
    EXPECT_TRUE(e == TC_SUCCESS || e == TC_NO_MOONRISE_ON_DATE || e == TC_NO_MOONSET_ON_DATE) << d;
    EXPECT_LT(rise, 240000u);
    EXPECT_LT(set, 240000u);
    if (e != TC_SUCCESS) missing++;
  }
  EXPECT_GE(missing, 1);
  // Near the pole the moon may stay up or down for days: the searches end with a code.
  e = tc_GetMoonriseMoonset(0, 10426, 89.0, 0.0, &rise, &set);
  EXPECT_TRUE(e == TC_ERR_DIRECTION || e == TC_SUCCESS || e >= 0x1001001Bu) << std::hex << e;
}

TEST(TideAstro, MoonPhasesForLocalDates) {
  UT_DATETIME when{150100, 120000};
  SINT phase = -1;
  EXPECT_EQ(tc_GetNextMoonPhase(0, &when, &phase), TC_DATE_OUT_OF_RANGE);  // before February 2000
  EXPECT_EQ(when.Date, 150100u);
  EXPECT_EQ(when.Time, 120000u);
  EXPECT_EQ(phase, -1);
  UT_DATETIME feb{10200, 0};
  ASSERT_EQ(tc_GetPrevMoonPhase(0, &feb, &phase), TC_SUCCESS);
  EXPECT_EQ(phase, 3);  // the last quarter of 28 January 2000
  EXPECT_EQ(feb.Date / 10000, 28u);
  UT_DATETIME next{10200, 0};
  ASSERT_EQ(tc_GetNextMoonPhase(3600, &next, &phase), TC_SUCCESS);
  EXPECT_EQ(phase, 0);  // new moon on 5 February 2000, local time one hour ahead
  EXPECT_EQ(next.Date, 50200u);
  EXPECT_EQ(tc_GetMoonPhase(0, UT_DATETIME{10326, 0}, &phase), TC_SUCCESS);
  double jd = 0;
  tc_flmoon(1250, 0, &jd);  // new moon in early 2001 after Meeus's lunation count from 1900
  EXPECT_GT(jd, 2451900.0);
}

}  // namespace
