// The chart engine's calendar on seconds since 1970, broken-down time and packed dates.
#include "engine/nv/ut_date.h"

namespace {

constexpr S64 kSecondsPerDay = 86400;
constexpr S32 kMaxOffsetSeconds = 35999999;  // 9999:59:59
constexpr S32 kMaxTimeOfs = 99995959;
constexpr S64 kDaysPer400Years = 146097;

bool s_bLeap(S64 year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

S64 s_nDaysInYear(S64 year) {
  return s_bLeap(year) ? 366 : 365;
}

// Length of month 0..11 of a year; February is decided here, on each call.
SINT s_nDaysInMonth(SINT month, bool bLeap) {
  static const SINT s_aDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 1 && bLeap ? 29 : s_aDays[month];
}

// Month and day of month of day yday (0 .. length - 1) of a year.
void s_vMonthWalk(S64 yday, bool bLeap, struct tm* out) {
  SINT month = 0;
  while (month < 11 && yday >= s_nDaysInMonth(month, bLeap)) {
    yday -= s_nDaysInMonth(month, bLeap);
    ++month;
  }
  out->tm_mon = month;
  out->tm_mday = static_cast<int>(yday) + 1;
}

// Date fields of the day that lies days after 1970-01-01 (before it when negative).
void s_vDaysToDate(S64 days, struct tm* out) {
  S64 year = 1970;
  // Whole 400-year cycles first, so that far days cost no more than near ones.
  if (days >= kDaysPer400Years || days < 0) {
    S64 cycles = days / kDaysPer400Years;
    if (days < 0 && days % kDaysPer400Years != 0) --cycles;
    year += 400 * cycles;
    days -= cycles * kDaysPer400Years;
  }
  while (days >= s_nDaysInYear(year)) {
    days -= s_nDaysInYear(year);
    ++year;
  }
  out->tm_year = static_cast<int>(year - 1900);
  out->tm_yday = static_cast<int>(days);
  s_vMonthWalk(days, s_bLeap(year), out);
}

// Broken-down time of a moment of 0 or later (64-bit, so a sum of a time and an offset
// past 2038 still converts).
void s_vBreakDown(S64 t, struct tm* out) {
  s_vDaysToDate(t / kSecondsPerDay, out);
  const S64 rest = t % kSecondsPerDay;
  out->tm_hour = static_cast<int>(rest / 3600);
  out->tm_min = static_cast<int>(rest % 3600 / 60);
  out->tm_sec = static_cast<int>(rest % 60);
}

// Compares the broken-down time of a moment with the fields of in, from the year down to
// the second: negative, 0 or positive as the moment is earlier, equal or later.
int s_nCompare(const struct tm& a, const struct tm& in) {
  const int aFields[6] = {a.tm_year, a.tm_mon, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec};
  const int bFields[6] = {in.tm_year, in.tm_mon, in.tm_mday, in.tm_hour, in.tm_min, in.tm_sec};
  for (int i = 0; i < 6; ++i) {
    if (aFields[i] != bFields[i]) return aFields[i] < bFields[i] ? -1 : 1;
  }
  return 0;
}

bool s_bOffsetInRange(S64 offset) {
  return offset >= -kMaxTimeOfs && offset <= kMaxTimeOfs;
}

S64 s_nOffsetToSeconds(S64 offset) {
  return offset / 10000 * 3600 + offset % 10000 / 100 * 60 + offset % 100;
}

}  // namespace

SINT ut_gmtime(UT_TIME_T t, struct tm* out) {
  if (t < 0) return UT_NEGATIVE_TIME;
  s_vBreakDown(t, out);
  return UT_OK;
}

SINT ut_calcsUTCdate(SINT days, struct tm* out) {
  s_vDaysToDate(days, out);
  return UT_OK;
}

SINT ut_calcsdate(SINT year, SINT yday, struct tm* out) {
  const S64 fullYear = static_cast<S64>(year) + 1900;
  const S64 last = s_nDaysInYear(fullYear) - 1;
  const S64 day = yday < 0 ? 0 : (yday > last ? last : yday);
  out->tm_yday = static_cast<int>(day);
  out->tm_year = year;
  s_vMonthWalk(day, s_bLeap(fullYear), out);
  return UT_OK;
}

SINT ut_calcstime(S32 seconds, struct tm* out) {
  out->tm_hour = seconds / 3600;
  out->tm_min = seconds % 3600 / 60;
  out->tm_sec = seconds % 60;
  return UT_OK;
}

SINT ut_yearofuttimet(UT_TIME_T t, SINT* year) {
  if (t < 0) return UT_NEGATIVE_TIME;
  struct tm parts {};
  s_vBreakDown(t, &parts);
  *year = parts.tm_year + 1900;
  return UT_OK;
}

SINT ut_yearisleap(SINT year) {
  return s_bLeap(year) ? 1 : 0;
}

SINT ut_tm2gmt(UT_TIME_T* out, const struct tm* in) {
  // The latest t whose broken-down time is not later than in, its 31 bits set from the
  // highest down.
  S64 t = 0;
  struct tm parts {};
  for (int bit = 30; bit >= 0; --bit) {
    const S64 candidate = t | (S64{1} << bit);
    s_vBreakDown(candidate, &parts);
    if (s_nCompare(parts, *in) <= 0) t = candidate;
  }
  *out = static_cast<UT_TIME_T>(t);
  s_vBreakDown(t, &parts);
  return s_nCompare(parts, *in) == 0 ? UT_OK : UT_NO_SUCH_TIME;
}

SINT ut_time2date(UT_TIME_T t, UT_DATE* date, UT_TIME* time, S32 offset) {
  const S64 moment = static_cast<S64>(t) + offset;
  if (moment < 0) return UT_NEGATIVE_TIME;
  struct tm parts {};
  s_vBreakDown(moment, &parts);
  // Two-digit year: 70-99 for the 1900s, the rest of the year count in the 2000s.
  const U32 yy = static_cast<U32>(parts.tm_year > 99 ? (parts.tm_year - 100) % 100 : parts.tm_year);
  *date = static_cast<U32>(parts.tm_mday) * 10000 + static_cast<U32>(parts.tm_mon + 1) * 100 + yy;
  *time = static_cast<U32>(parts.tm_hour) * 10000 + static_cast<U32>(parts.tm_min) * 100 +
          static_cast<U32>(parts.tm_sec);
  return UT_OK;
}

SINT ut_date2time(S32 offset, UT_DATE date, UT_TIME time, UT_TIME_T* out) {
  const SINT yy = static_cast<SINT>(date % 100);
  struct tm parts {};
  parts.tm_year = yy <= 69 ? yy + 100 : yy;
  parts.tm_mon = static_cast<int>(date / 100 % 100) - 1;
  parts.tm_mday = static_cast<int>(date / 10000);
  parts.tm_hour = 0;
  parts.tm_min = static_cast<int>(time / 100 % 100);
  parts.tm_sec = static_cast<int>(time % 100);
  UT_TIME_T t = 0;
  const SINT result = ut_tm2gmt(&t, &parts);
  if (result != UT_OK) return result;
  // The hours are added after the conversion, so they may pass 23.
  const S64 moment = static_cast<S64>(t) + static_cast<S64>(time / 10000) * 3600 - offset;
  if (moment > INT32_MAX) return UT_NO_SUCH_TIME;
  *out = static_cast<UT_TIME_T>(moment);
  return moment < 0 ? UT_NO_SUCH_TIME : UT_OK;
}

SINT ut_dateisvalid(UT_DATE date) {
  if (date > 311299) return UT_INVALID;
  const U32 day = date / 10000;
  const U32 month = date / 100 % 100;
  const U32 yy = date % 100;
  if (month == 0 || month > 12 || day == 0) return UT_INVALID;
  // The two-digit year alone decides February: every year divisible by 4 is leap here.
  if (day > static_cast<U32>(s_nDaysInMonth(static_cast<SINT>(month) - 1, yy % 4 == 0))) return UT_INVALID;
  return UT_OK;
}

SINT ut_timeisvalid(UT_TIME time) {
  if (time > 235959 || time / 100 % 100 > 59 || time % 100 > 59) return UT_INVALID;
  return UT_OK;
}

SINT ut_mkdatetime(UT_DATETIME* out, UT_DATE date, UT_TIME time) {
  if (ut_timeisvalid(time) != UT_OK || ut_dateisvalid(date) != UT_OK) return UT_INVALID;
  out->Date = date;
  out->Time = time;
  return UT_OK;
}

SINT ut_getdate(UT_DATETIME dt, UT_DATE* out) {
  *out = dt.Date;
  return UT_OK;
}

SINT ut_gettime(UT_DATETIME dt, UT_TIME* out) {
  *out = dt.Time;
  return UT_OK;
}

SINT ut_getday(UT_DATE date, SINT* out) {
  *out = static_cast<SINT>(date / 10000);
  return UT_OK;
}

SINT ut_getmonth(UT_DATE date, SINT* out) {
  *out = static_cast<SINT>(date / 100 % 100);
  return UT_OK;
}

SINT ut_getyear(UT_DATE date, SINT* out) {
  *out = static_cast<SINT>(date % 100);
  return UT_OK;
}

SINT ut_getcompleteyear(UT_DATE date, SINT* out) {
  const SINT yy = static_cast<SINT>(date % 100);
  *out = yy > 69 ? yy + 1900 : yy + 2000;
  return UT_OK;
}

SINT ut_gethour(UT_TIME time, SINT* out) {
  *out = static_cast<SINT>(time / 10000);
  return UT_OK;
}

SINT ut_getmin(UT_TIME time, SINT* out) {
  *out = static_cast<SINT>(time / 100 % 100);
  return UT_OK;
}

SINT ut_getsec(UT_TIME time, SINT* out) {
  *out = static_cast<SINT>(time % 100);
  return UT_OK;
}

UT_TIMEOFS ut_secstotimeofs(S32 seconds) {
  if (seconds > kMaxOffsetSeconds || seconds < -kMaxOffsetSeconds) return 0;
  return seconds / 3600 * 10000 + seconds % 3600 / 60 * 100 + seconds % 60;
}

S32 ut_timeofstosecs(UT_TIMEOFS offset) {
  if (!s_bOffsetInRange(offset)) return 0;
  return static_cast<S32>(s_nOffsetToSeconds(offset));
}

UT_TIMEOFS ut_addtimeofs(UT_TIMEOFS a, UT_TIMEOFS b) {
  if (!s_bOffsetInRange(a) || !s_bOffsetInRange(b)) return 0;
  const S64 sum = s_nOffsetToSeconds(a) + s_nOffsetToSeconds(b);
  if (sum > kMaxOffsetSeconds || sum < -kMaxOffsetSeconds) return 0;
  return ut_secstotimeofs(static_cast<S32>(sum));
}
