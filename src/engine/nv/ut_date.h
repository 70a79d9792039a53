// The chart engine's calendar: seconds since 1970 (UTC), broken-down time in the platform's
// tm record, and packed decimal dates (DDMMYY) and times (HHMMSS). Plain functions without
// state; every one is reentrant (month lengths are decided per call).
//
// The engine's 32-bit SLONG and ULONG values are held in S32 and U32 here.
// Results: 0 success, 1 invalid date or time, 3 no such moment (or a negative result),
// 4 negative time. They are not ERRORCODEs.
#pragma once

#include <ctime>

#include "engine/engine_types.h"

// Seconds since 1970-01-01 00:00:00 UTC; valid from 0 to 2147483647 (2038-01-19 03:14:07).
typedef S32 UT_TIME_T;
// Day x 10000 + month x 100 + two-digit year; years 70-99 are 1970-1999, 00-69 2000-2069.
typedef U32 UT_DATE;
// Hour x 10000 + minute x 100 + second.
typedef U32 UT_TIME;
// A signed offset in the HHMMSS form, hours up to 9999; all three parts carry the sign.
typedef S32 UT_TIMEOFS;

typedef struct ut_datetime_tag {
  UT_DATE Date;
  UT_TIME Time;
} UT_DATETIME;

constexpr SINT UT_OK = 0;
constexpr SINT UT_INVALID = 1;
constexpr SINT UT_NO_SUCH_TIME = 3;
constexpr SINT UT_NEGATIVE_TIME = 4;

// Broken-down UTC time of t (tm_wday is not set); 4 when t < 0.
SINT ut_gmtime(UT_TIME_T t, struct tm* out);
// tm_year, tm_mon, tm_mday and tm_yday of the day that lies days after 1970-01-01.
SINT ut_calcsUTCdate(SINT days, struct tm* out);
// tm_yday, tm_year, tm_mon and tm_mday of day yday (from 0) of year (since 1900). A day
// beyond the year's last day stops at 31 December, a negative one at 1 January.
SINT ut_calcsdate(SINT year, SINT yday, struct tm* out);
// tm_hour = seconds / 3600 (not wrapped at 24), tm_min, tm_sec.
SINT ut_calcstime(S32 seconds, struct tm* out);
// Four-digit year of t; 4 when t < 0.
SINT ut_yearofuttimet(UT_TIME_T t, SINT* year);
// 1 for a Gregorian leap year, else 0.
SINT ut_yearisleap(SINT year);
// The moment whose broken-down time has exactly the fields of in (year, month, day, hour,
// minute, second); 3 when no moment from 1970 to 2038-01-19 03:14:07 has them (a day that
// does not exist, a minute of 60, a time outside the range). out holds the latest moment not
// later than the fields in either case.
SINT ut_tm2gmt(UT_TIME_T* out, const struct tm* in);
// Date and time of t + offset; 4 when t + offset < 0 (outputs untouched).
SINT ut_time2date(UT_TIME_T t, UT_DATE* date, UT_TIME* time, S32 offset);
// The moment of the date and time, less the offset: 3 when the date and the minutes and
// seconds name no moment (nothing stored), or when the result is negative (stored) or
// beyond 2038-01-19 03:14:07 (nothing stored).
SINT ut_date2time(S32 offset, UT_DATE date, UT_TIME time, UT_TIME_T* out);
// 0 valid, 1 invalid; every two-digit year divisible by 4 counts as leap.
SINT ut_dateisvalid(UT_DATE date);
SINT ut_timeisvalid(UT_TIME time);
// Stores both when both are valid; 1 when the time (checked first) or the date is not.
SINT ut_mkdatetime(UT_DATETIME* out, UT_DATE date, UT_TIME time);
SINT ut_getdate(UT_DATETIME dt, UT_DATE* out);
SINT ut_gettime(UT_DATETIME dt, UT_TIME* out);
SINT ut_getday(UT_DATE date, SINT* out);
SINT ut_getmonth(UT_DATE date, SINT* out);
SINT ut_getyear(UT_DATE date, SINT* out);
// YY + 1900 when YY > 69, else YY + 2000.
SINT ut_getcompleteyear(UT_DATE date, SINT* out);
SINT ut_gethour(UT_TIME time, SINT* out);
SINT ut_getmin(UT_TIME time, SINT* out);
SINT ut_getsec(UT_TIME time, SINT* out);

// Offsets: seconds to HHMMSS (0 when |seconds| > 35999999), HHMMSS to seconds (0 when
// |offset| > 99995959; minutes and seconds are not checked against 60), and the sum of two
// offsets (0 when an input is out of range or the sum passes 35999999 seconds).
UT_TIMEOFS ut_secstotimeofs(S32 seconds);
S32 ut_timeofstosecs(UT_TIMEOFS offset);
UT_TIMEOFS ut_addtimeofs(UT_TIMEOFS a, UT_TIMEOFS b);
