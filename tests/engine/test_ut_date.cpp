// Tests of the chart engine's calendar: seconds since 1970, broken-down time, packed dates.
#include "engine/nv/ut_date.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Holds the raw values of struct tm: years since 1900, months and days of the year from 0. 29
// February 2000 is therefore {100, 1, 29, 0, 0, 0, 59}. The weekday is left out, so comparing two
// Fields says nothing about tm_wday.
struct Fields {
  int year, mon, mday, hour, min, sec, yday;
};

Fields FieldsOf(const struct tm& t) {
  return {t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_yday};
}

bool operator==(const Fields& a, const Fields& b) {
  return a.year == b.year && a.mon == b.mon && a.mday == b.mday && a.hour == b.hour && a.min == b.min &&
         a.sec == b.sec && a.yday == b.yday;
}

// Lets gtest print both sides when a comparison fails. The numbers stay raw, so 29 February 2000
// prints as 100-1-29.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << f.year << "-" << f.mon << "-" << f.mday << " " << f.hour << ":" << f.min << ":" << f.sec << " yday "
            << f.yday;
}

// Takes the year and month in struct tm's own counting and checks nothing, so impossible dates
// such as 31 April can be built. Members not named here, tm_yday among them, stay 0.
struct tm Tm(int year, int mon, int mday, int hour, int min, int sec) {
  struct tm t {};
  t.tm_year = year;
  t.tm_mon = mon;
  t.tm_mday = mday;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

TEST(UtDate, SecondsBreakDownIntoUtcFields) {
  struct Case {
    UT_TIME_T t;
    Fields expected;
  };
  const Case cases[] = {
      {0, {70, 0, 1, 0, 0, 0, 0}},
      {946684799, {99, 11, 31, 23, 59, 59, 364}},
      {946684800, {100, 0, 1, 0, 0, 0, 0}},
      {951782400, {100, 1, 29, 0, 0, 0, 59}},        // 29 February 2000: 2000 is leap
      {983404800, {101, 2, 1, 0, 0, 0, 59}},         // day 59 of 2001 is 1 March
      {2053900800, {135, 1, 1, 0, 0, 0, 31}},        // 2035-02-01
      {2147483647, {138, 0, 19, 3, 14, 7, 18}},      // the last moment
  };
  for (const Case& c : cases) {
    struct tm t {};
    // 77 is no weekday, so finding it again after the call proves the member was left alone.
    t.tm_wday = 77;
    EXPECT_EQ(ut_gmtime(c.t, &t), 0);
    EXPECT_EQ(FieldsOf(t), c.expected) << c.t;
    EXPECT_EQ(t.tm_wday, 77);  // not set
  }
  struct tm t {};
  EXPECT_EQ(ut_gmtime(-1, &t), 4);
  SINT year = 0;
  EXPECT_EQ(ut_yearofuttimet(946684799, &year), 0);
  // The full year comes back here, not the 99 that tm_year holds for the same second.
  EXPECT_EQ(year, 1999);
  EXPECT_EQ(ut_yearofuttimet(-5, &year), 4);
}

TEST(UtDate, DaysAndDaysOfYearGiveDates) {
  struct tm t {};
  // 11016 days x 86400 is 951782400, the leap-day second of the test above.
  EXPECT_EQ(ut_calcsUTCdate(11016, &t), 0);  // 2000-02-29
  EXPECT_EQ(FieldsOf(t), (Fields{100, 1, 29, 0, 0, 0, 59}));
  // Days before 1970 are accepted here, whereas ut_gmtime refuses negative seconds with 4.
  ut_calcsUTCdate(-1, &t);
  EXPECT_EQ(t.tm_year, 69);
  EXPECT_EQ(t.tm_mon, 11);
  EXPECT_EQ(t.tm_mday, 31);
  ut_calcsUTCdate(2932896, &t);  // 9999-12-31: the 400-year steps land on the right day
  EXPECT_EQ(t.tm_year, 9999 - 1900);
  EXPECT_EQ(t.tm_mon, 11);
  EXPECT_EQ(t.tm_mday, 31);

  struct Case {
    SINT year, yday, mon, mday, ydayOut;
  };
  // Both year and yday are in struct tm's counting. January and 28 days of February fill days 0 to
  // 58, so day 59 is 29 February in a leap year and 1 March in a common one.
  const Case cases[] = {
      {100, 59, 1, 29, 59},    // leap: 29 February
      {101, 59, 2, 1, 59},     // common: 1 March
      {0, 59, 2, 1, 59},       // 1900 is not leap
      {101, 364, 11, 31, 364},
      {101, 400, 11, 31, 364},  // beyond the year: stops at 31 December
      {100, 365, 11, 31, 365},
      {100, 366, 11, 31, 365},
      {100, -3, 0, 1, 0},
  };
  for (const Case& c : cases) {
    struct tm d {};
    EXPECT_EQ(ut_calcsdate(c.year, c.yday, &d), 0);
    EXPECT_EQ(d.tm_year, c.year);
    EXPECT_EQ(d.tm_mon, c.mon) << c.year << " " << c.yday;
    EXPECT_EQ(d.tm_mday, c.mday) << c.year << " " << c.yday;
    // The day of the year is clamped along with the date: 400 comes back as 364 in 2001, and -3 as
    // 0.
    EXPECT_EQ(d.tm_yday, c.ydayOut) << c.year << " " << c.yday;
  }

  // 90061 = 25 x 3600 + 1 x 60 + 1.
  EXPECT_EQ(ut_calcstime(90061, &t), 0);
  EXPECT_EQ(t.tm_hour, 25);  // not wrapped at 24
  EXPECT_EQ(t.tm_min, 1);
  EXPECT_EQ(t.tm_sec, 1);

  EXPECT_EQ(ut_yearisleap(2000), 1);
  EXPECT_EQ(ut_yearisleap(1900), 0);
  EXPECT_EQ(ut_yearisleap(2100), 0);
  EXPECT_EQ(ut_yearisleap(2024), 1);
  EXPECT_EQ(ut_yearisleap(2023), 0);
}

TEST(UtDate, BrokenDownTimeFindsItsMoment) {
  struct Case {
    struct tm in;
    SINT result;
    UT_TIME_T t;  // checked when the result is 0
  };
  const Case cases[] = {
      {Tm(70, 0, 1, 0, 0, 0), 0, 0},
      {Tm(100, 1, 29, 12, 0, 0), 0, 951825600},
      {Tm(138, 0, 19, 3, 14, 7), 0, 2147483647},
      {Tm(101, 1, 29, 0, 0, 0), 3, 0},   // no 29 February in 2001
      {Tm(100, 3, 31, 0, 0, 0), 3, 0},   // no 31 April
      {Tm(100, 0, 1, 10, 60, 0), 3, 0},  // minute 60
      {Tm(69, 11, 31, 23, 59, 59), 3, 0},
      {Tm(138, 0, 19, 3, 14, 8), 3, 0},  // after the last moment
  };
  for (const Case& c : cases) {
    UT_TIME_T t = -7;
    EXPECT_EQ(ut_tm2gmt(&t, &c.in), c.result) << c.in.tm_year << "-" << c.in.tm_mon << "-" << c.in.tm_mday;
    // The moment is compared only on success, because a failing call may still store one: the 31
    // April case below returns 3 and writes a time.
    if (c.result == 0) {
      EXPECT_EQ(t, c.t);
    }
  }
  UT_TIME_T t = 0;
  struct tm april31 = Tm(100, 3, 31, 0, 0, 0);
  ut_tm2gmt(&t, &april31);
  // One second before 957139200, which is 1 May 2000 at midnight.
  EXPECT_EQ(t, 957139199);  // the latest moment not later: 30 April 2000, 23:59:59
}

TEST(UtDate, MomentsAndPackedDatesConvertBothWays) {
  struct ToDate {
    UT_TIME_T t;
    S32 offset;
    UT_DATE date;
    UT_TIME time;
  };
  // Dates are packed as day, month, two-digit year and times as hour, minute, second, with leading
  // zeros lost: 10170 is 01-01-70 and 31407 is 03:14:07. The offset is added before the split, so
  // 946684799 with offset 1 is already 1 January 2000.
  const ToDate toDate[] = {
      {0, 0, 10170, 0},
      {946684799, 0, 311299, 235959},
      {946684800, 0, 10100, 0},
      {946684799, 1, 10100, 0},
      {946688400, -3601, 311299, 235959},
      {2147483647, 0, 190138, 31407},
  };
  for (const ToDate& c : toDate) {
    UT_DATE date = 1;
    UT_TIME time = 1;
    EXPECT_EQ(ut_time2date(c.t, &date, &time, c.offset), 0);
    EXPECT_EQ(date, c.date) << c.t;
    EXPECT_EQ(time, c.time) << c.t;
  }
  UT_DATE date = 123;
  UT_TIME time = 456;
  // The sum of moment and offset is what must not be negative: 0 is valid alone, but 0 - 1 is
  // refused.
  EXPECT_EQ(ut_time2date(0, &date, &time, -1), 4);
  EXPECT_EQ(date, 123u);  // untouched
  EXPECT_EQ(time, 456u);

  struct ToTime {
    S32 offset;
    UT_DATE date;
    UT_TIME time;
    SINT result;
    S64 t;
  };
  // The offset is subtracted in this direction: 946684800 + 43200 - 3600 = 946724400 for noon at
  // offset 3600.
  const ToTime toTime[] = {
      {0, 10100, 0, 0, 946684800},
      {3600, 10100, 120000, 0, 946724400},
      {0, 10170, 0, 0, 0},
      {0, 10170, 250000, 0, 90000},        // hours added after the conversion: 25 allowed
      {0, 290200, 0, 0, 951782400},
      {0, 311269, 235959, 0, 3155759999},  // 2069 is past the range
      {3600, 10170, 0, 3, -3600},          // a negative result is stored
  };
  for (const ToTime& c : toTime) {
    UT_TIME_T t = 99;
    const SINT r = ut_date2time(c.offset, c.date, c.time, &t);
    // Result 3 covers two outcomes. Past INT32_MAX the output keeps its 99, and the row's own
    // result column is not read; a negative moment also gives 3 but is stored, as the last row
    // checks.
    if (c.t > INT32_MAX) {
      EXPECT_EQ(r, 3) << c.date;
      EXPECT_EQ(t, 99) << c.date;
      continue;
    }
    EXPECT_EQ(r, c.result) << c.date << " " << c.time;
    EXPECT_EQ(t, static_cast<UT_TIME_T>(c.t)) << c.date << " " << c.time;
  }
  UT_TIME_T t = 99;
  EXPECT_EQ(ut_date2time(0, 310499, 0, &t), 3);  // 31 April
  EXPECT_EQ(ut_date2time(0, 10100, 6000, &t), 3);  // minute 60
  EXPECT_EQ(t, 99);
}

TEST(UtDate, ValidityOfPackedDatesAndTimes) {
  struct Case {
    U32 value;
    // 0 means valid and 1 invalid, the reverse of a truth value.
    SINT date;  // ut_dateisvalid
  };
  // Lost leading zeros matter when reading these: 1299 is day 00 of December 99, and 10000 is day
  // 1 of month 00.
  const Case dates[] = {
      {290200, 0},  // 00 divisible by 4
      {290299, 1}, {311299, 0}, {0, 1},      {311300, 1}, {10000, 1}, {1299, 1},
      {290296, 0}, {300296, 1}, {310199, 0}, {310699, 1}, {10199, 0},
  };
  for (const Case& c : dates) EXPECT_EQ(ut_dateisvalid(c.value), c.date) << c.value;
  EXPECT_EQ(ut_timeisvalid(235959), 0);
  EXPECT_EQ(ut_timeisvalid(0), 0);
  EXPECT_EQ(ut_timeisvalid(240000), 1);
  EXPECT_EQ(ut_timeisvalid(126000), 1);
  EXPECT_EQ(ut_timeisvalid(125960), 1);

  UT_DATETIME dt{7, 8};
  // Each refused call has one good half and one bad half, so both the time and the date are shown
  // to be checked before anything is stored.
  EXPECT_EQ(ut_mkdatetime(&dt, 311299, 240000), 1);
  EXPECT_EQ(ut_mkdatetime(&dt, 320199, 120000), 1);
  EXPECT_EQ(dt.Date, 7u);  // nothing stored
  EXPECT_EQ(dt.Time, 8u);
  EXPECT_EQ(ut_mkdatetime(&dt, 311299, 120000), 0);
  UT_DATE d = 0;
  UT_TIME tt = 0;
  EXPECT_EQ(ut_getdate(dt, &d), 0);
  EXPECT_EQ(ut_gettime(dt, &tt), 0);
  EXPECT_EQ(d, 311299u);
  EXPECT_EQ(tt, 120000u);

  SINT v = 0;
  ut_getday(311299, &v);
  EXPECT_EQ(v, 31);
  ut_getmonth(311299, &v);
  EXPECT_EQ(v, 12);
  ut_getyear(311299, &v);
  EXPECT_EQ(v, 99);
  // Two-digit years 70 to 99 belong to the 1900s and 00 to 69 to the 2000s; the last two rows sit
  // on either side of that border.
  const std::pair<UT_DATE, SINT> years[] = {{311299, 1999}, {10100, 2000}, {10169, 2069}, {10170, 1970}};
  for (const auto& y : years) {
    ut_getcompleteyear(y.first, &v);
    EXPECT_EQ(v, y.second) << y.first;
  }
  ut_gethour(123456, &v);
  EXPECT_EQ(v, 12);
  ut_getmin(123456, &v);
  EXPECT_EQ(v, 34);
  ut_getsec(123456, &v);
  EXPECT_EQ(v, 56);
}

TEST(UtDate, OffsetsCarryTheirSignInEveryPart) {
  EXPECT_EQ(ut_secstotimeofs(-3661), -10101);
  EXPECT_EQ(ut_timeofstosecs(-10101), -3661);
  // Offsets are packed as hours, minutes, seconds, so the sum must carry at 60: 1:30:00 + 0:30:00
  // is 2:00:00, not 16000.
  EXPECT_EQ(ut_addtimeofs(13000, 3000), 20000);
  EXPECT_EQ(ut_addtimeofs(-13000, 3000), -10000);
  // 9999 x 3600 + 59 x 60 + 59 = 35999999 is the largest offset. One second more gives 0, which a
  // caller cannot tell from a true zero offset.
  EXPECT_EQ(ut_secstotimeofs(35999999), 99995959);
  EXPECT_EQ(ut_secstotimeofs(-35999999), -99995959);
  EXPECT_EQ(ut_secstotimeofs(36000000), 0);
  EXPECT_EQ(ut_timeofstosecs(99995959), 35999999);
  EXPECT_EQ(ut_timeofstosecs(99995960), 0);
  EXPECT_EQ(ut_timeofstosecs(17000), 7800);  // 1 h 70 min: minutes are not checked
  EXPECT_EQ(ut_addtimeofs(99995959, 1), 0);  // the sum passes 9999:59:59
  EXPECT_EQ(ut_addtimeofs(99995960, 0), 0);  // an input out of range
  EXPECT_EQ(ut_addtimeofs(99995959, -1), 99995958);
}

// February is decided per call: two threads converting dates in a leap year and in a common
// year at the same time see what each sees alone.
TEST(UtDate, ThreadsConvertingLeapAndCommonYearsAgree) {
  std::vector<UT_TIME_T> leap, common;
  // Four moments a day, six hours apart, so index 59 * 4 is midnight of day 59, where the two
  // years part: 29 February against 1 March.
  for (UT_TIME_T t = 946684800; t < 946684800 + 366 * 86400; t += 86400 / 4) leap.push_back(t);
  for (UT_TIME_T t = 978307200; t < 978307200 + 365 * 86400; t += 86400 / 4) common.push_back(t);
  // Converts each moment to a packed date and back. A failed round trip is recorded as 0, which is
  // not a valid packed date and so differs from any real entry.
  auto convert = [](const std::vector<UT_TIME_T>& times) {
    std::vector<UT_DATE> dates;
    for (UT_TIME_T t : times) {
      UT_DATE d = 0;
      UT_TIME tt = 0;
      ut_time2date(t, &d, &tt, 0);
      UT_TIME_T back = 0;
      ut_date2time(0, d, tt, &back);
      dates.push_back(back == t ? d : 0);
    }
    return dates;
  };
  // The expected lists are made before either thread starts, so no other conversion runs beside
  // them.
  const std::vector<UT_DATE> leapAlone = convert(leap);
  const std::vector<UT_DATE> commonAlone = convert(common);
  EXPECT_EQ(leapAlone[59 * 4], 290200u);
  EXPECT_EQ(commonAlone[59 * 4], 10301u);
  // Atomic because both threads may count a mismatch at the same time.
  std::atomic<int> mismatches{0};
  auto run = [&](const std::vector<UT_TIME_T>& times, const std::vector<UT_DATE>& expected) {
    for (int round = 0; round < 20; ++round) {
      if (convert(times) != expected) ++mismatches;
    }
  };
  // std::thread copies its arguments; std::cref makes the threads read the shared vectors in
  // place. Nothing writes to them meanwhile, and both joins come before they are destroyed.
  std::thread a(run, std::cref(leap), std::cref(leapAlone));
  std::thread b(run, std::cref(common), std::cref(commonAlone));
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
