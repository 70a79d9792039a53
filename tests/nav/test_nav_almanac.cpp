// The time helpers and the sun and moon almanac. Expected times were worked out by hand from
// the almanac's formulas (day number, mean longitude and anomaly, declination, noon, hour
// angles), each to the second, in UTC.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "nav/infobox/astro_info.h"
#include "nav/infobox/gtime.h"
#include "support/nav_seams_table.h"

namespace {

timespec Ts(time_t s, long ns) {
  timespec t;
  t.tv_sec = s;
  t.tv_nsec = ns;
  return t;
}

TEST(GTime, BuildsComparesAddsAndSubtractsTimes) {
  timespec t{};
  ASSERT_TRUE(GTIME_bInitTime(&t, -1500));
  EXPECT_EQ(t.tv_sec, -1);
  EXPECT_EQ(t.tv_nsec, -500000000L);
  ASSERT_TRUE(GTIME_bMakeTime(&t, 1, 2, 3, 4500));
  EXPECT_EQ(t.tv_sec, 3600 + 120 + 3 + 4);
  EXPECT_EQ(t.tv_nsec, 500000000L);
  timespec a = Ts(0, 600000000L), b = Ts(0, 400000000L), r{};
  ASSERT_TRUE(GTIME_bAddTime(&a, &b, &r));
  EXPECT_EQ(r.tv_sec, 1);
  EXPECT_EQ(r.tv_nsec, 0);
  a = Ts(1, 200000000L);
  b = Ts(2, 500000000L);
  ASSERT_TRUE(GTIME_bSubTime(&a, &b, &r));
  EXPECT_EQ(r.tv_sec, -1);
  EXPECT_EQ(r.tv_nsec, -300000000L);
  ASSERT_TRUE(GTIME_bSubTime(&b, &a, &r));  // 2.5 - 1.2: a borrow-free positive difference
  EXPECT_EQ(r.tv_sec, 1);
  EXPECT_EQ(r.tv_nsec, 300000000L);
  a = Ts(3, 100000000L);
  b = Ts(1, 900000000L);
  ASSERT_TRUE(GTIME_bSubTime(&a, &b, &r));  // 3.1 - 1.9: one second borrowed
  EXPECT_EQ(r.tv_sec, 1);
  EXPECT_EQ(r.tv_nsec, 200000000L);
  r = Ts(-1, -300000000L);
  ASSERT_TRUE(GTIME_bAbsTime(&r));
  EXPECT_EQ(r.tv_sec, 1);
  EXPECT_EQ(r.tv_nsec, 300000000L);
  a = Ts(5, 10);
  EXPECT_EQ(GTIME_nCompareTime(&a, &a), 0);
  b = Ts(5, 11);
  EXPECT_EQ(GTIME_nCompareTime(&b, &a), 1);
  EXPECT_EQ(GTIME_nCompareTime(&a, &b), -1);
  b = Ts(4, 999999999L);
  EXPECT_EQ(GTIME_nCompareTime(&a, &b), 1);  // seconds decide first
  ASSERT_TRUE(GTIME_bGetTime(&t));
  EXPECT_GT(t.tv_sec, 1700000000);
}

TEST(GTime, MakesDatesInUtcAndLeavesTheTimeOnAFailure) {
  timespec t = Ts(7, 7);
  ASSERT_TRUE(GTIME_bMakeDate(&t, 2024, 2, 29, TRUE));
  EXPECT_EQ(t.tv_sec, 1709164800);
  EXPECT_EQ(t.tv_nsec, 0);
  ASSERT_TRUE(GTIME_bMakeDate(&t, 1970, 1, 1, TRUE));
  EXPECT_EQ(t.tv_sec, 0);
  // A date whose year the calendar conversion cannot hold: FALSE and the time untouched.
  t = Ts(7, 7);
  EXPECT_FALSE(GTIME_bMakeDate(&t, INT_MAX, INT_MAX, 1, TRUE));
  EXPECT_EQ(t.tv_sec, 7);
  EXPECT_EQ(t.tv_nsec, 7);
}

// The command seam replaced: the argument vectors recorded, the status answered.
std::vector<std::vector<std::string>> s_calls;
int s_status = 0;
int s_record(const char* const argv[]) {
  std::vector<std::string> v;
  for (int i = 0; argv[i] != nullptr; i++) v.emplace_back(argv[i]);
  s_calls.push_back(v);
  return s_status;
}

TEST(GTime, SetsTheClockThroughTheCommandSeamWithoutAShell) {
  const NAV_SEAMS seams = [] {
    NAV_SEAMS s{};
    s.HOST_CMD_iRun = s_record;
    return s;
  }();
  TEST_NAV_vAddSeams(seams);
  s_calls.clear();
  s_status = 0;
  timespec t = Ts(1709164800 + 3600 + 62, 0);  // 2024-02-29 01:01:02 UTC, a Thursday
  EXPECT_TRUE(GTIME_bSetTime(&t));
  ASSERT_EQ(s_calls.size(), 1u);
  EXPECT_EQ(s_calls[0], (std::vector<std::string>{"date", "-u", "-s", "Thu Feb 29 01:01:02 2024"}));
  EXPECT_TRUE(GTIME_bSetTimeWithNtpServer("pool.ntp.org"));
  ASSERT_EQ(s_calls.size(), 2u);
  EXPECT_EQ(s_calls[1], (std::vector<std::string>{"ntpdate", "-s", "-u", "pool.ntp.org"}));
  // Names that are not host names: refused without a call.
  for (const std::string& bad : {std::string("pool.ntp.org;reboot"), std::string(""), std::string(254, 'a'),
                                std::string("a b"), std::string("$(x)")}) {
    EXPECT_FALSE(GTIME_bSetTimeWithNtpServer(bad.c_str())) << bad;
  }
  EXPECT_FALSE(GTIME_bSetTimeWithNtpServer(nullptr));
  EXPECT_EQ(s_calls.size(), 2u);
  EXPECT_TRUE(GTIME_bSetTimeWithNtpServer(std::string(253, 'a').c_str()));
  EXPECT_EQ(s_calls.size(), 3u);
  // Any status but 0 answers FALSE.
  for (int status : {1, -1, 127}) {
    s_status = status;
    EXPECT_FALSE(GTIME_bSetTime(&t)) << status;
    EXPECT_FALSE(GTIME_bSetTimeWithNtpServer("time.example.com")) << status;
  }
  TEST_NAV_vDropSeams(seams);
}

std::string Hms(U32 h, U32 m, U32 s) {
  char a[16];
  std::snprintf(a, sizeof a, "%02u:%02u:%02u", h, m, s);
  return a;
}

TEST(Astro, FollowingDates) {
  struct Case {
    U32 y, m, d, ty, tm, td;
  } cases[] = {
      {2024, 12, 31, 2025, 1, 1}, {2100, 2, 28, 2100, 3, 1}, {2024, 2, 28, 2024, 2, 29}, {2000, 2, 28, 2000, 2, 29},
      {2024, 4, 30, 2024, 5, 1},  {2024, 1, 31, 2024, 2, 1}, {2024, 0, 5, 2024, 0, 6},   {2024, 13, 5, 2025, 1, 6},
  };
  for (const Case& c : cases) {
    CAstroInfo a(10.0, 20.0);
    EXPECT_EQ(a.m_u32ValidityFlags, 0x1u);
    a.bCalculateAlmanac(c.y, c.m, c.d, 0.0);
    EXPECT_EQ(a.m_u32YearTomorrow, c.ty) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(a.m_u32MonthTomorrow, c.tm) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(a.m_u32DayTomorrow, c.td) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(a.m_u32ValidityFlags & 0x7u, 0x7u);
  }
  // The day number of 2000-01-01 is the epoch's: half a day before it at 00:00.
  EXPECT_DOUBLE_EQ(CAstroInfo::dConvertDaysToJ2000(2000, 1, 1, 12.0), 0.0);
}

TEST(Astro, SunriseSunsetAndTwilightToTheSecond) {
  struct Case {
    double lat, lon;
    U32 y, m, d;
    const char *rise, *set, *dawn, *dusk, *rise1, *set1;
  } cases[] = {
      // At the equator the twilight angle is 0 and the twilight equals rise and set.
      {0, 0, 2024, 3, 20, "06:07:19", "18:07:19", "06:07:19", "18:07:19", "06:07:01", "18:07:01"},
      // Seattle in June: the set (28.16 h) brought back by 24 hours.
      {47.6, -122.3, 2024, 6, 21, "12:12:47", "04:09:27", "11:38:27", "04:43:47", "12:13:03", "04:09:37"},
      // Sydney in December: a negative rise (-5.28 h) carried into the day before.
      {-33.9, 151.2, 2024, 12, 21, "18:42:59", "09:04:02", "18:24:23", "09:22:38", "18:43:30", "09:04:31"},
      // 80 N in June: the sun does not set: rise and set 12 hours either side of noon (00:01:55).
      {80, 0, 2024, 6, 21, "00:01:55", "00:01:55", "00:01:55", "00:01:55", "00:02:08", "00:02:08"},
      // 80 N in December: polar night: rise, set and twilight at noon.
      {80, 0, 2024, 12, 21, "11:58:18", "11:58:18", "11:58:18", "11:58:18", "11:58:48", "11:58:48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
    U32 rh = 99, rm = 99, sh = 99, sm = 99, r1h = 99, r1m = 99;
    ASSERT_TRUE(ASTRO_bGetSunriseSunsetTimes(c.lat, c.lon, c.y, c.m, c.d, 0.0, &rh, &rm, &sh, &sm, &r1h, &r1m));
    const CAstroInfo* a = ASTRO_pGetInstance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Hms(a->m_u32SunriseHours, a->m_u32SunriseMinutes, a->m_u32SunriseSeconds), c.rise);
    EXPECT_EQ(Hms(a->m_u32SunsetHours, a->m_u32SunsetMinutes, a->m_u32SunsetSeconds), c.set);
    EXPECT_EQ(Hms(a->m_u32MorningTwilightHours, a->m_u32MorningTwilightMinutes, a->m_u32MorningTwilightSeconds), c.dawn);
    EXPECT_EQ(Hms(a->m_u32EveningTwilightHours, a->m_u32EveningTwilightMinutes, a->m_u32EveningTwilightSeconds), c.dusk);
    EXPECT_EQ(Hms(a->m_u32SunriseTomorrowHours, a->m_u32SunriseTomorrowMinutes, a->m_u32SunriseTomorrowSeconds), c.rise1);
    EXPECT_EQ(Hms(a->m_u32SunsetTomorrowHours, a->m_u32SunsetTomorrowMinutes, a->m_u32SunsetTomorrowSeconds), c.set1);
    EXPECT_EQ(Hms(rh, rm, 0).substr(0, 5), std::string(c.rise).substr(0, 5));
    EXPECT_EQ(Hms(sh, sm, 0).substr(0, 5), std::string(c.set).substr(0, 5));
    EXPECT_EQ(Hms(r1h, r1m, 0).substr(0, 5), std::string(c.rise1).substr(0, 5));
    EXPECT_EQ(a->m_u32ValidityFlags & 0x7FFFu, 0x7E7Fu);
  }
  // A time zone moves the times by its hours: Seattle at -7 h.
  U32 rh = 0, rm = 0, sh = 0, sm = 0, r1h = 0, r1m = 0;
  ASSERT_TRUE(ASTRO_bGetSunriseSunsetTimes(47.6, -122.3, 2024, 6, 21, -7.0, &rh, &rm, &sh, &sm, &r1h, &r1m));
  EXPECT_EQ(Hms(rh, rm, 0), "05:12:00");
  EXPECT_EQ(Hms(sh, sm, 0), "21:09:00");
}

TEST(Astro, PositionsThatAreNotNumbersAnswerFalse) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double positions[][2] = {{nan, 0}, {0, nan}, {inf, 0}, {-inf, 0}, {0, inf}, {91, 0}, {-91, 0}};
  for (const auto& p : positions) {
    U32 a = 5, b = 5, c = 5, d = 5, e = 5, f = 5, g = 5, h = 5;
    EXPECT_FALSE(ASTRO_bGetSunriseSunsetTimes(p[0], p[1], 2024, 6, 21, 0.0, &a, &b, &c, &d, &e, &f)) << p[0] << p[1];
    EXPECT_FALSE(ASTRO_bGetMoonPhaseDates(p[0], p[1], 2024, 6, 21, 0.0, &a, &b, &c, &d, &e, &f, &g, &h));
    EXPECT_FALSE(ASTRO_bGetNextMoonPhase(p[0], p[1], 2024, 6, 21, 0.0, &a, &b, &c));
    EXPECT_EQ(a, 5u);
  }
  // Exactly 90 degrees is a position: finite values.
  U32 a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  EXPECT_TRUE(ASTRO_bGetSunriseSunsetTimes(90.0, 0, 2024, 6, 21, 0.0, &a, &b, &c, &d, &e, &f));
  EXPECT_LT(a, 24u);
  EXPECT_LT(c, 24u);
}

TEST(Astro, MoonPhaseQuadrantAndNextPhaseDates) {
  struct Case {
    U32 y, m, d;
    double phase, lit;
    bool waxing;
    int quadrant;
    U32 nw[3], fq[3], fl[3], lq[3];
  } cases[] = {
      // Just after the formulas' new moon: waxing crescent, the next new moon a lunation on.
      {2024, 1, 11, -0.978500376, 0.114008, true, 2, {2024, 2, 9}, {2024, 1, 18}, {2024, 1, 25}, {2024, 2, 1}},
      // The next new moon on the date: quadrant 1 though the phase is waning (8 otherwise).
      {2024, 2, 9, 0.985564759, 0.051406, false, 1, {2024, 2, 9}, {2024, 2, 16}, {2024, 2, 23}, {2024, 3, 2}},
      // The next full moon on the date: quadrant 5, not waxing gibbous (4).
      {2024, 6, 21, -0.006826173, 99.988503, true, 5, {2024, 7, 5}, {2024, 7, 13}, {2024, 6, 21}, {2024, 6, 28}},
      {2024, 3, 20, -0.305379882, 78.701422, true, 4, {2024, 4, 8}, {2024, 4, 15}, {2024, 3, 24}, {2024, 3, 31}},
      {2024, 7, 21, 0.024965346, 99.846293, false, 6, {2024, 8, 4}, {2024, 8, 11}, {2024, 8, 19}, {2024, 7, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    CAstroInfo a(45.0, -80.0);
    a.bCalculateAlmanac(c.y, c.m, c.d, 0.0);
    EXPECT_NEAR(a.m_dMoonPhase, c.phase, 1e-8);
    EXPECT_NEAR(a.m_dMoonPhaseAngle, 180 * c.phase, 1e-6);
    EXPECT_NEAR(a.m_dMoonPercentIlluminated, c.lit, 1e-5);
    EXPECT_EQ(a.m_bMoonWaxing, c.waxing);
    EXPECT_EQ(static_cast<int>(a.m_eQuadrum), c.quadrant);
    const U32 got[4][3] = {
        {a.m_u32NextNewMoon_u32Year, a.m_u32NextNewMoon_u32Month, a.m_u32NextNewMoon_u32Day},
        {a.m_u32NextFirstQuarterMoon_u32Year, a.m_u32NextFirstQuarterMoon_u32Month, a.m_u32NextFirstQuarterMoon_u32Day},
        {a.m_u32NextFullMoon_u32Year, a.m_u32NextFullMoon_u32Month, a.m_u32NextFullMoon_u32Day},
        {a.m_u32NextLastQuarterMoon_u32Year, a.m_u32NextLastQuarterMoon_u32Month, a.m_u32NextLastQuarterMoon_u32Day}};
    const U32* want[4] = {c.nw, c.fq, c.fl, c.lq};
    for (int k = 0; k < 4; k++)
      for (int j = 0; j < 3; j++) EXPECT_EQ(got[k][j], want[k][j]) << k << " " << j;
    EXPECT_EQ(a.m_u32ValidityFlags & 0xF800u, 0xF800u);
  }
}

TEST(Astro, TheSharedInstanceIsReusedReplacedAndAnswersTheMoonQueries) {
  U32 a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
  ASSERT_TRUE(ASTRO_bGetSunriseSunsetTimes(45.5, -80.25, 2024, 2, 9, 0.0, &a, &b, &c, &d, &e, &f));
  const CAstroInfo* first = ASTRO_pGetInstance();
  ASSERT_TRUE(ASTRO_bGetSunriseSunsetTimes(45.5, -80.25, 2024, 6, 21, 0.0, &a, &b, &c, &d, &e, &f));
  EXPECT_EQ(ASTRO_pGetInstance(), first);  // same position: the same instance
  EXPECT_EQ(first->m_u32Month, 6u);
  // The moon queries answer from the last computation, whatever position and date they name.
  ASSERT_TRUE(ASTRO_bGetMoonPhaseDates(10.0, 10.0, 2024, 1, 11, 0.0, &a, &b, &c, &d, &e, &f, &g, &h));
  EXPECT_EQ(ASTRO_pGetInstance(), first);
  EXPECT_EQ((std::vector<U32>{a, b, c, d, e, f, g, h}), (std::vector<U32>{7, 5, 6, 21, 7, 13, 6, 28}));
  U32 phase = 0, month = 0, day = 0;
  ASSERT_TRUE(ASTRO_bGetNextMoonPhase(10.0, 10.0, 2024, 1, 11, 0.0, &phase, &month, &day));
  EXPECT_EQ((std::vector<U32>{phase, month, day}), (std::vector<U32>{7, 6, 28}));  // full moon (5): last quarter next
  U32 td = 0, tm = 0, ty = 0;
  ASSERT_TRUE(ASTRO_bGetDateTomorrow(&td, &tm, &ty));
  EXPECT_EQ((std::vector<U32>{ty, tm, td}), (std::vector<U32>{2024, 6, 22}));
  // The next-phase mapping for each quadrant.
  struct Q {
    U32 y, m, d, phase, month, day;
  } qs[] = {{2024, 1, 11, 3, 1, 18},  // 2: first quarter next
            {2024, 2, 9, 3, 2, 16},   // 1: first quarter next
            {2024, 3, 20, 5, 3, 24},  // 4: full moon next
            {2024, 7, 21, 7, 7, 28},  // 6: last quarter next
            {2024, 2, 8, 1, 2, 9}};   // 8: new moon next
  for (const Q& q : qs) {
    ASSERT_TRUE(ASTRO_bGetSunriseSunsetTimes(45.5, -80.25, q.y, q.m, q.d, 0.0, &a, &b, &c, &d, &e, &f));
    ASSERT_TRUE(ASTRO_bGetNextMoonPhase(0, 0, 0, 0, 0, 0.0, &phase, &month, &day));
    EXPECT_EQ((std::vector<U32>{phase, month, day}), (std::vector<U32>{q.phase, q.month, q.day})) << q.m << "-" << q.d;
  }
  // A changed longitude replaces the instance.
  ASSERT_TRUE(ASTRO_bGetSunriseSunsetTimes(45.5, -80.5, 2024, 6, 21, 0.0, &a, &b, &c, &d, &e, &f));
  EXPECT_EQ(ASTRO_pGetInstance()->m_dLongitude, -80.5);
}

}  // namespace
