// The tide engine's almanac and time helpers: the local time offset and magnetic variation of
// the ports table, sunrise and sunset, moonrise and moonset (the low-precision solar and lunar
// theory of the Astronomical Almanac, Greenwich mean sidereal time, a secant search for the
// horizon crossings), the moon's quarters for a local date, Julian days and the lunar phases
// after Meeus. Every search is bounded: the horizon search looks at most 12 windows of 4 hours.
#include <cmath>

#include "engine/tide/tc.h"

namespace {

constexpr double kDegRad = 0.01745329251994;
// Differs from kDegRad only in the late digits. tc_lpmoon uses it for its series angles and
// kDegRad for the observer's latitude and sidereal time, so merging the two would shift results
// slightly.
constexpr double kMoonDegRad = 0.017453292519943302;
constexpr double kRadDeg = 57.2957795130823;
constexpr double kHourRad = 0.2617993878132;
constexpr double kRadHour = 3.819718634;
constexpr double kPi = 3.141592653589;
constexpr double kTwoPi = 6.283185307178;
constexpr double kHalfPi = 1.5707963267945;
constexpr double kThreeHalvesPi = 4.7123889803834995;
// Altitude in degrees at which a body counts as rising or setting. The same value serves the sun
// and the moon.
constexpr double kHorizon = -0.83;
// Marker left in a Julian day when no crossing was found. It lies far outside the range
// tc_julian2time_t accepts, so it cannot turn into a plausible time.
constexpr double kNoDay = -1.0e10;
constexpr int kWindows = 12;      // 48 hours of 4-hour windows
constexpr int kRefinements = 12;

// Uses floor rather than truncation so that negative input wraps upwards: -0.25 gives 0.75.
double Frac(double x) { return x - std::floor(x); }

// The secant refinement towards the altitude h from the window start D.
bool Secant(double h, double D, FLOAT lat, FLOAT lon, SINT body, double* out) {
  // Works in days and degrees. Two altitudes 0.002 day apart give the first slope; after that each
  // step uses the last two points. *out is written only on success.
  double a0 = 0, a = 0;
  tc_body_altitude(D, lat, lon, body, &a0);
  double t = D + 0.002;
  tc_body_altitude(t, lat, lon, body, &a);
  // Dividing by the 0.002 day step is the same as multiplying by 500, giving degrees per day.
  double slope = (a - a0) * 500.0;
  for (int i = 0; i <= kRefinements; i++) {
    // A flat stretch, as near the top or bottom of the body's arc, has no usable slope. The finite
    // test also stops NaN altitudes here.
    if (slope == 0 || !std::isfinite(slope)) return false;
    const double c = (h - a) / slope;
    // 1/5760 day is 15 seconds. Once the next correction would be smaller than that, the current t
    // is accepted without applying it.
    if (std::fabs(c) < 1.0 / 5760.0) {
      *out = t;
      return true;
    }
    // The last pass only tests convergence, so at most 12 corrections are made.
    if (i == kRefinements) return false;
    t += c;
    // A shallow slope can throw the estimate far away. More than 12 hours from the window start
    // abandons this window and leaves the caller to try another.
    if (std::fabs(t - D) > 0.5) return false;
    double a1 = 0;
    tc_body_altitude(t, lat, lon, body, &a1);
    // c cannot be zero here, because corrections under 15 seconds have already returned.
    slope = (a1 - a) / c;
    a = a1;
  }
  return false;
}

// Compares the altitude at t with that 5 seconds earlier (86400 / 17280). Equal altitudes count as
// not rising.
SINT RisingAt(double t, FLOAT lat, FLOAT lon, SINT body) {
  double before = 0, at = 0;
  tc_body_altitude(t - 1.0 / 17280.0, lat, lon, body, &before);
  tc_body_altitude(t, lat, lon, body, &at);
  return before < at ? 1 : 0;
}

}  // namespace

ERRORCODE tc_SetLocalTimeOffset(BPTABLE* table, UT_TIMEOFS offset) {
  table->HarmonicInfoTable.LocalTimeOffset = ut_timeofstosecs(offset);
  return TC_SUCCESS;
}

ERRORCODE tc_SetMagneticVariation(BPTABLE* table, FLOAT variation) {
  table->HarmonicInfoTable.MagneticVariation = variation;
  return TC_SUCCESS;
}

// Adds the table's variation and wraps the sum into one turn: 350 with 15 gives 5, and 5 with -10
// gives 355. A direction that is zero, negative or NaN comes back unchanged, as does any direction
// when the variation is zero.
FLOAT tc_MagneticVariation(const BPTABLE* table, FLOAT direction) {
  const FLOAT v = table->HarmonicInfoTable.MagneticVariation;
  if (!(direction > 0) || v == 0) return direction;
  const FLOAT d = direction + v;
  return d - 360.0 * std::floor(d / 360.0);
}

ERRORCODE tc_GetTimeMeridian(BPTABLE* table, SINT code, BOOL current, SLONG* out) {
  // Hands back the table's local time offset once the station's data are found and readable.
  ERRORCODE e = bp_SetFilterQualifier(table, GENERIC_SITE);
  if (ENG_bIsError(e)) return e;
  SINT item = 0;
  if ((e = bp_GetItemId(table, current ? 14 : 13, &item)) != TC_SUCCESS) return e;
  UINT32 offset = 0;
  e = bp_CheckPortDataService(table, code, item, &offset);
  // BP_FILTERED is not treated as a failure; the offset tested next decides whether there are data
  // to read.
  if (e != TC_SUCCESS && e != BP_FILTERED) return e;
  if (offset == 0) return TC_VALUE_MISSING;
  U32 kind = 0, length = 0, refOffset = 0;
  SINT refType = 0;
  if ((e = bp_GetPortServiceDataInfo(table, item, offset, &kind, &length, &refType, &refOffset)) != TC_SUCCESS) return e;
  SINT got = 0;
  if ((e = bp_GetPortServiceData(table, item, offset, &got, &table->HarmonicInfoTable.UC_Buffer, 4)) != TC_SUCCESS)
    return e;
  *out = table->HarmonicInfoTable.LocalTimeOffset;
  return TC_SUCCESS;
}

ERRORCODE tc_julian2time_t(double jd, S64* seconds) {
  const double s = (jd - 2440587.5) * 86400.0;
  // Written as a negated range so that NaN is refused too. The open bounds let through fractions
  // such as 2147483647.5, which the cast then truncates to a value that still fits.
  if (!(s > -2147483649.0 && s < 2147483648.0)) return TC_ERR_CONVERSION;  // a 32-bit count of seconds
  *seconds = static_cast<S64>(s);
  return TC_SUCCESS;
}

ERRORCODE tc_time_t2julian(S64 seconds, double* jd) {
  *jd = 2440587.5 + static_cast<double>(seconds) / 86400.0;
  return TC_SUCCESS;
}

SINT tc_sign(double x) { return x < 0 ? -1 : 1; }

// Takes x before y, the reverse of std::atan2, and returns an angle from 0 up to a full turn. For
// x = -1, y = -1 the arctangent is pi/4 and adding pi gives 5pi/4; for x = 1, y = -1 it is -pi/4
// and adding two pi gives 7pi/4. Both zero gives 0.
double tc_atan_circ(double x, double y) {
  if (x == 0) return y > 0 ? kHalfPi : (y < 0 ? kThreeHalvesPi : 0.0);
  double a = std::atan(y / x);
  if (x < 0) a += kPi;
  if (a < 0) a += kTwoPi;
  return a;
}

// Declination and latitude are in degrees, the hour angle in hours. The sine is clamped because
// rounding could push it just past 1, where asin returns NaN.
void tc_altit(double dec, double hourAngle, double lat, double* alt) {
  const double s = std::cos(dec * kDegRad) * std::cos(lat * kDegRad) * std::cos(hourAngle * kHourRad) +
                   std::sin(dec * kDegRad) * std::sin(lat * kDegRad);
  *alt = std::asin(std::fmax(-1.0, std::fmin(1.0, s))) * kRadDeg;
}

// Returns local sidereal time in hours from 0 to 24. The longitude is in hours and positive to the
// west, hence the subtraction below.
void tc_lst(double jd, double lon, double* lst) {
  const double j = std::floor(jd);
  const double f = jd - j;
  double midnight = 0, ut = 0;
  // Julian days begin at noon, so the preceding midnight ends in .5. For 2451545.25 the fraction
  // is 0.25, midnight is 2451544.5 and ut is 0.75 day, or 18 hours.
  if (f < 0.5) {
    midnight = j - 0.5;
    ut = f + 0.5;
  } else {
    midnight = j + 0.5;
    ut = f - 0.5;
  }
  const double T = (midnight - 2451545.0) / 36525.0;
  // The polynomial gives Greenwich sidereal time in seconds at 0h UT, so T must come from the
  // midnight and not from jd itself. The time since midnight is added below at the sidereal rate.
  const double g = Frac((24110.54841 + 8640184.812866 * T + 0.093104 * T * T - 6.2e-6 * T * T * T) / 86400.0);
  double s = ut * 1.0027379093 - lon / 24.0 + g;
  // Truncation keeps the sign, so a negative remainder needs a day added: -0.25 becomes -6 hours
  // and then 18.
  s = (s - std::trunc(s)) * 24.0;
  if (s < 0) s += 24.0;
  *lst = s;
}

// Gives right ascension in hours and declination in degrees. The angles grow with n and are not
// reduced to one turn, which is harmless because they go only into sines and cosines.
void tc_lpsun(double jd, double* ra, double* dec) {
  const double n = jd - 2451545.0;
  const double G = (357.528 + 0.9856003 * n) * kDegRad;
  const double L = (280.460 + 0.9856474 * n) * kDegRad + (1.915 * std::sin(G) + 0.020 * std::sin(2 * G)) * kDegRad;
  const double e = (23.439 - 0.0000004 * n) * kDegRad;
  *ra = tc_atan_circ(std::cos(L), std::cos(e) * std::sin(L)) * kRadHour;
  *dec = std::asin(std::sin(e) * std::sin(L)) * kRadDeg;
}

// Gives the moon's place as seen by the observer, not from the Earth's centre, which is why it
// needs the latitude in degrees and the local sidereal time in hours. The moon is near enough for
// the difference to reach about a degree, enough to move rise and set by minutes.
void tc_lpmoon(double jd, double lat, double lst, double* ra, double* dec) {
  const double T = (jd - 2451545.0) / 36525.0;
  auto s = [](double deg) { return std::sin(deg * kMoonDegRad); };
  auto c = [](double deg) { return std::cos(deg * kMoonDegRad); };
  const double lambda = 218.32 + 481267.883 * T + 6.29 * s(134.9 + 477198.85 * T) - 1.27 * s(259.2 - 413335.38 * T) +
                        0.66 * s(235.7 + 890534.23 * T) + 0.21 * s(269.9 + 954397.70 * T) -
                        0.19 * s(357.5 + 35999.05 * T) - 0.11 * s(186.6 + 966404.05 * T);
  const double beta = 5.13 * s(93.3 + 483202.03 * T) + 0.28 * s(228.2 + 960400.87 * T) -
                      0.28 * s(318.3 + 6003.18 * T) - 0.17 * s(217.6 - 407332.20 * T);
  const double pi = 0.9508 + 0.0518 * c(134.9 + 477198.85 * T) + 0.0095 * c(259.2 - 413335.38 * T) +
                    0.0078 * c(235.7 + 890534.23 * T) + 0.0028 * c(269.9 + 954397.70 * T);
  // pi is the horizontal parallax in degrees, so this is the distance in Earth radii: the mean
  // 0.9508 gives about 60.3.
  const double r = 1.0 / s(pi);
  const double l = lambda * kMoonDegRad, b = beta * kMoonDegRad;
  double x = r * std::cos(b) * std::cos(l);
  double y = r * (0.9175 * std::cos(b) * std::sin(l) - 0.3978 * std::sin(b));
  double z = r * (0.3978 * std::cos(b) * std::sin(l) + 0.9175 * std::sin(b));
  const double phi = lat * kDegRad, st = lst * 15.0 * kDegRad;
  // Subtracts the observer's own position on a sphere of radius 1. This works only because r is in
  // Earth radii as well.
  x -= std::cos(phi) * std::cos(st);
  y -= std::cos(phi) * std::sin(st);
  z -= std::sin(phi);
  const double norm = std::sqrt(x * x + y * y + z * z);
  if (norm == 0) {
    *ra = 0;
    *dec = 0;
    return;
  }
  *ra = tc_atan_circ(x / norm, y / norm) * kRadHour;
  *dec = std::asin(z / norm) * kRadDeg;
}

// Body 1 is the sun; every other value is taken as the moon. The longitude must already be in
// hours, positive west, as tc_lst expects; NextEvent makes that conversion.
void tc_body_altitude(double jd, FLOAT lat, FLOAT lon, SINT body, double* alt) {
  double ra = 0, dec = 0, st = 0;
  tc_lst(jd, lon, &st);
  if (body == 1) tc_lpsun(jd, &ra, &dec);
  else tc_lpmoon(jd, lat, st, &ra, &dec);
  const double s = std::cos(dec * kDegRad) * std::cos(lat * kDegRad) * std::cos((st - ra) * 15.0 * kDegRad) +
                   std::sin(dec * kDegRad) * std::sin(lat * kDegRad);
  *alt = std::asin(std::fmax(-1.0, std::fmin(1.0, s))) * kRadDeg;
}

// Makes a single secant search for the given altitude, starting at guess and staying within half a
// day of it. Despite its name it follows whichever body is passed. On failure *jd holds kNoDay and
// *rising is untouched.
ERRORCODE tc_jd_sun_alt(double alt, double guess, FLOAT lat, FLOAT lon, SINT* rising, SINT body, double* jd) {
  double t = 0;
  if (!Secant(alt, guess, lat, lon, body, &t)) {
    *jd = kNoDay;
    return TC_ERR_NO_CROSSING;
  }
  *jd = t;
  *rising = RisingAt(t, lat, lon, body);
  return TC_SUCCESS;
}

// Looks forwards (1) or backwards (-1) for the nearest horizon crossing. Use *jd and *rising only
// after TC_SUCCESS: a failed search leaves kNoDay in *jd, and *rising may describe a crossing that
// was rejected.
ERRORCODE tc_find_next_body_event(double* jd, FLOAT lat, FLOAT lon, SINT* rising, SINT direction, SINT body) {
  if (direction != 1 && direction != -1) return TC_ERR_DIRECTION;
  if (!std::isfinite(*jd) || !std::isfinite(lat) || !std::isfinite(lon)) return TC_ERR_NO_CROSSING;
  // Moves one minute off the given time, well over the 15 second tolerance, so that passing in an
  // event just found leads on to the next one.
  const double start = *jd + direction / 1440.0;
  *jd = start;
  double h0 = 0;
  tc_body_altitude(start, lat, lon, body, &h0);
  // The altitude at the start fixes the kind of event to expect. Going forwards from below the
  // horizon the next crossing is a rise; going backwards from above it the last one was also a
  // rise.
  const SINT wantRising = direction == 1 ? (h0 < kHorizon ? 1 : 0) : (h0 >= kHorizon ? 1 : 0);
  for (int w = 0; w < kWindows; w++) {
    const double D = start + direction * w / 6.0;
    double t = 0;
    // A failed window does not end the search; a later one overwrites the marker.
    if (!Secant(kHorizon, D, lat, lon, body, &t)) {
      *jd = kNoDay;
      continue;
    }
    *jd = t;
    *rising = RisingAt(t, lat, lon, body);
    // The secant may settle on a crossing behind the start or on one of the other kind. Both are
    // rejected here, and the next window, 4 hours further on, is tried.
    const bool beyond = direction == 1 ? t > start : t < start;
    if (t >= 0 && beyond && *rising == wantRising) return TC_SUCCESS;
  }
  *jd = kNoDay;
  return TC_ERR_NO_CROSSING;
}

namespace {

ERRORCODE NextEvent(S64* unixTime, FLOAT lat, FLOAT lon, SINT direction, SINT* rising, SINT body) {
  double jd = 0;
  tc_time_t2julian(*unixTime, &jd);
  // Callers give longitude in degrees, positive east; the search wants hours, positive west. For
  // example -75 becomes 5.
  ERRORCODE e = tc_find_next_body_event(&jd, lat, -lon / 15.0, rising, direction, body);
  if (e != TC_SUCCESS) return e;
  S64 t = 0;
  if ((e = tc_julian2time_t(jd, &t)) != TC_SUCCESS) return e;
  *unixTime = t;
  return TC_SUCCESS;
}

}  // namespace

ERRORCODE tc_next_sun_event(S64* unixTime, FLOAT lat, FLOAT lon, SINT direction, SINT* rising) {
  // A search that finds nothing reports it (the time is left alone) instead of a time made of
  // the failure marker.
  return NextEvent(unixTime, lat, lon, direction, rising, 1);
}

ERRORCODE tc_next_moon_event(S64* unixTime, FLOAT lat, FLOAT lon, SINT direction, SINT* rising) {
  const ERRORCODE e = NextEvent(unixTime, lat, lon, direction, rising, 2);
  // Any failure, including a search that found no crossing, reaches the caller as
  // TC_ERR_DIRECTION.
  return e == TC_SUCCESS ? e : TC_ERR_DIRECTION;
}

namespace {

bool LocalTime(S64 t, S32 offset, UT_DATE* date, UT_TIME* time) {
  // The range is checked before the cast below narrows the value.
  if (t < 0 || t > 0x7FFFFFFF) return false;
  return ut_time2date(static_cast<UT_TIME_T>(t), date, time, offset) == UT_OK;
}

}  // namespace

// Walks the sun's events from local midnight to the end of the day, first for a rise and then for
// a set. Both outputs are written as events are met, even those of the wrong kind or past the
// day's end, so only the return code tells which of them is valid.
ERRORCODE tc_GetSunriseSunset(S32 offset, UT_DATE date, FLOAT lat, FLOAT lon, UT_TIME* rise, UT_TIME* set) {
  UT_TIME_T t0 = 0;
  if (ut_date2time(offset, date, 0, &t0) != UT_OK) return TC_ERR_CONVERSION;
  const S64 end = static_cast<S64>(t0) + 86400;
  bool haveRise = false, haveSet = false;
  S64 t = t0, previous = -1;
  UT_DATE d = 0;
  // Each event found lies after the one before, and a search spans at most two days, so the
  // walks below end.
  for (int i = 0; i < 8; i++) {
    SINT rising = 0;
    S64 e = t;
    if (tc_next_sun_event(&e, lat, lon, 1, &rising) != TC_SUCCESS) break;
    if (!LocalTime(e, offset, &d, rise)) return TC_ERR_CONVERSION;
    if (e > end || e == previous) break;
    previous = e;
    if (rising) {
      haveRise = true;
      t = e;
      break;
    }
    t = e;
  }
  // With a sunrise found, the second walk starts from it, so the sunset reported follows it.
  // Without one the first walk may have passed a sunset, so the search goes back to midnight.
  if (!haveRise) t = t0;
  previous = -1;
  for (int i = 0; i < 8; i++) {
    SINT rising = 0;
    S64 e = t;
    if (tc_next_sun_event(&e, lat, lon, 1, &rising) != TC_SUCCESS) break;
    if (!LocalTime(e, offset, &d, set)) return TC_ERR_CONVERSION;
    if (e > end || e == previous) break;
    previous = e;
    if (!rising) {
      haveSet = true;
      break;
    }
    t = e;
  }
  if (haveRise && haveSet) return TC_SUCCESS;
  if (haveSet) return TC_NO_SUNRISE;
  if (haveRise) return TC_NO_SUNSET;
  return TC_NO_SUN_EVENTS;
}

// Takes the first two moon events after local midnight, then checks which fall on the date. Both
// times are written before that check, so with a code such as TC_NO_MOONRISE_ON_DATE the rise
// belongs to another day.
ERRORCODE tc_GetMoonriseMoonset(S32 offset, UT_DATE date, FLOAT lat, FLOAT lon, UT_TIME* rise, UT_TIME* set) {
  UT_TIME_T t0 = 0;
  if (ut_date2time(offset, date, 0, &t0) != UT_OK) return TC_ERR_CONVERSION;
  S64 e1 = t0, e2 = 0;
  SINT r1 = 0, r2 = 0;
  ERRORCODE e = tc_next_moon_event(&e1, lat, lon, 1, &r1);
  if (e != TC_SUCCESS) return e;
  e2 = e1;
  if ((e = tc_next_moon_event(&e2, lat, lon, 1, &r2)) != TC_SUCCESS) return e;
  // Successive events alternate, so the kind of the second one settles both.
  const S64 riseAt = r2 ? e2 : e1, setAt = r2 ? e1 : e2;
  UT_DATE dr = 0, ds = 0;
  if (!LocalTime(riseAt, offset, &dr, rise) || !LocalTime(setAt, offset, &ds, set)) return TC_ERR_CONVERSION;
  SINT day = 0, dayRise = 0, daySet = 0;
  ut_getday(date, &day);
  ut_getday(dr, &dayRise);
  ut_getday(ds, &daySet);
  // Comparing day numbers is enough: each search reaches less than two and a half days, so both
  // events lie within five days of midnight and a number cannot come round again.
  const bool riseOn = dayRise == day, setOn = daySet == day;
  if (riseOn && setOn) return TC_SUCCESS;
  if (setOn) return TC_NO_MOONRISE_ON_DATE;
  if (riseOn) return TC_NO_MOONSET_ON_DATE;
  return TC_NO_MOON_EVENTS;
}

// Direction 1 looks for the next quarter; any other value looks for the previous one. *when is
// read as local time, and it and *phase are replaced only when every step has succeeded.
ERRORCODE tc_GetNextPrevMoonPhase(S32 offset, UT_DATETIME* when, SINT* phase, SINT direction) {
  UT_DATE date = 0;
  UT_TIME time = 0;
  if (ut_getdate(*when, &date) != UT_OK || ut_gettime(*when, &time) != UT_OK) return TC_ERR_CONVERSION;
  UT_TIME_T midnight = 0;
  // The limit is tested on the date's midnight at offset 0, so neither the time of day nor the
  // caller's offset affects which dates are accepted.
  if (ut_date2time(0, date, 0, &midnight) != UT_OK) return TC_ERR_CONVERSION;
  if (static_cast<U32>(midnight) < TC_FEBRUARY_2000) return TC_DATE_OUT_OF_RANGE;
  UT_TIME_T t = 0;
  if (ut_date2time(offset, date, time, &t) != UT_OK) return TC_ERR_CONVERSION;
  S64 at = 0;
  S32 kind = 0;
  const ERRORCODE e = direction == 1 ? TC_next_moon_phase(t, &at, &kind) : TC_previous_moon_phase(t, &at, &kind);
  if (e != TC_SUCCESS) return e;
  UT_DATE d = 0;
  UT_TIME tm = 0;
  UT_DATETIME out{};
  if (!LocalTime(at, offset, &d, &tm) || ut_mkdatetime(&out, d, tm) != UT_OK) return TC_ERR_CONVERSION;
  *when = out;
  *phase = kind;
  return TC_SUCCESS;
}

ERRORCODE tc_GetPrevMoonPhase(S32 offset, UT_DATETIME* when, SINT* phase) {
  return tc_GetNextPrevMoonPhase(offset, when, phase, -1);
}

ERRORCODE tc_GetNextMoonPhase(S32 offset, UT_DATETIME* when, SINT* phase) {
  return tc_GetNextPrevMoonPhase(offset, when, phase, 1);
}

// The current phase is the quarter last passed. when is a copy, so the time of that quarter is
// dropped and the caller's value stays as it was.
ERRORCODE tc_GetMoonPhase(S32 offset, UT_DATETIME when, SINT* phase) {
  return tc_GetNextPrevMoonPhase(offset, &when, phase, -1);
}

ERRORCODE tc_flmoon(SINT n, SINT phase, double* jd) {
  // Counts lunations from the start of 1900 in quarters: phase 0 is new moon, 1 first quarter, 2
  // full and 3 last quarter. With n = 10 and phase = 2, q is 10.5 and the mean date is about
  // 2415330.83 before the corrections.
  const double q = n + phase / 4.0;
  const double T = q / 1236.85, T2 = T * T, T3 = T2 * T;
  auto s = [](double deg) { return std::sin(deg * kDegRad); };
  auto c = [](double deg) { return std::cos(deg * kDegRad); };
  double j = 2415020.75933 + 29.53058868 * q + 0.0001178 * T2 - 0.000000155 * T3 +
             0.00033 * s(166.56 + 132.87 * T - 0.009173 * T2);
  const double M = 359.2242 + 29.10535608 * q - 0.0000333 * T2 - 0.00000347 * T3;
  const double Mp = 306.0253 + 385.81691806 * q + 0.0107306 * T2 + 0.00001236 * T3;
  const double F = 21.2964 + 390.67050646 * q - 0.0016528 * T2 - 0.00000239 * T3;
  // New and full moon share one set of periodic terms; the two quarters need another.
  if (phase == 0 || phase == 2) {
    j += (0.1734 - 0.000393 * T) * s(M) + 0.0021 * s(2 * M) - 0.4068 * s(Mp) + 0.0161 * s(2 * Mp) -
         0.0004 * s(3 * Mp) + 0.0104 * s(2 * F) - 0.0051 * s(M + Mp) - 0.0074 * s(M - Mp) + 0.0004 * s(2 * F + M) -
         0.0004 * s(2 * F - M) - 0.0006 * s(2 * F + Mp) + 0.0010 * s(2 * F - Mp) + 0.0005 * s(M + 2 * Mp);
  } else {
    j += (0.1721 - 0.0004 * T) * s(M) + 0.0021 * s(2 * M) - 0.6280 * s(Mp) + 0.0089 * s(2 * Mp) -
         0.0004 * s(3 * Mp) + 0.0079 * s(2 * F) - 0.0119 * s(M + Mp) - 0.0047 * s(M - Mp) + 0.0003 * s(2 * F + M) -
         0.0004 * s(2 * F - M) - 0.0006 * s(2 * F + Mp) + 0.0021 * s(2 * F - Mp) + 0.0003 * s(M + 2 * Mp) +
         0.0004 * s(M - 2 * Mp) - 0.0003 * s(2 * M + Mp);
    // A further shift for the quarters, added for the first and subtracted for the last. With both
    // anomalies at zero it is 0.0027 day, nearly 4 minutes.
    const double w = 0.0028 - 0.0004 * c(M) + 0.0003 * c(Mp);
    j += phase == 1 ? w : -w;
  }
  *jd = j;
  return TC_SUCCESS;
}
