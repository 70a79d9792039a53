// The sun and moon almanac (low-precision formulas) and its one shared instance.
#include "nav/infobox/astro_info.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "nav/infobox/gtime.h"

namespace {

// Computes sun times and moon phases from a day count, with angles in radians and times in hours.
// bCalculateAlmanac drives it: it stores the date, derives the following day, then runs the sun
// formulas once for each day and the moon formulas for the first. The steps leave their results in
// members, so their order matters. The ASTRO_ functions share one instance, which the sunrise
// query creates, recomputes and replaces; the moon queries read what it last computed and create
// it only when there is none. There is no locking.
constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2.0 * PI;
constexpr double RAD_TO_HOURS = 3.819718634205488;  // 12 / pi
constexpr double DEG = PI / 180.0;
constexpr double SYNODIC_PER_DAY = 0.03386319198397918;  // 1 / 29.530588861
// The same lunation in seconds: 29.530588861 * 86400.
constexpr double SYNODIC_SECONDS = 2551442.8775903997;

// Empty until the first query that succeeds in making it. A sunrise query for another position
// replaces the object, so a pointer obtained earlier must not be kept across such a call.
std::unique_ptr<CAstroInfo> s_pAstroInfo;

// The day number N - 730531 of a date (integer arithmetic truncating towards zero).
double s_dDays(U32 u32Year, U32 u32Month, U32 u32Day) {
  // Signed 64-bit values let dates before 2000 give a negative count instead of wrapping. For 1
  // January 2000 the sum is 734000 - 3500 + 30 + 1 = 730531, which makes that day 0; 1 March 2000
  // gives 60.
  const S64 Y = u32Year, M = u32Month, D = u32Day;
  const S64 N = 367 * Y - 7 * (Y + (M + 9) / 12) / 4 + 275 * M / 9 + D;
  return static_cast<double>(N - 730531);
}

// 2000 and 2024 are leap years, 1900 is not.
bool s_bLeap(U32 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A position the formulas can take: numbers, the latitude within 90 degrees.
bool s_bPositionOk(double dLatitude, double dLongitude) {
  // The longitude only has to be finite; it is not limited to 180 degrees.
  return std::isfinite(dLatitude) && std::isfinite(dLongitude) && std::fabs(dLatitude) <= 90.0;
}

// A date of the moon's phases: the base time plus a fraction of a lunation.
bool s_bPhaseDate(time_t base, double dFraction, U32* pYear, U32* pMonth, U32* pDay) {
  // A negative fraction means the phase has already passed in this lunation, so the next one is a
  // full lunation later: -0.25 becomes 0.75, about 22 days ahead.
  if (dFraction < 0) dFraction += 1.0;
  const time_t t = base + static_cast<time_t>(dFraction * SYNODIC_SECONDS);
  struct tm tm = {};
  // The date is in UTC. On failure the outputs keep their earlier values.
  if (gmtime_r(&t, &tm) == nullptr) return false;
  *pYear = static_cast<U32>(tm.tm_year + 1900);
  *pMonth = static_cast<U32>(tm.tm_mon + 1);
  *pDay = static_cast<U32>(tm.tm_mday);
  return true;
}

}  // namespace

// Only stores the position. All results are zero and the quadrant is just a start value until
// bCalculateAlmanac has run.
CAstroInfo::CAstroInfo(double dLatitude, double dLongitude)
    : m_dLatitude(dLatitude), m_dLongitude(dLongitude), m_dTimezone(0), m_u32Year(0), m_u32Month(0), m_u32Day(0),
      m_u32YearTomorrow(0), m_u32MonthTomorrow(0), m_u32DayTomorrow(0), m_u32SunriseHours(0), m_u32SunriseMinutes(0),
      m_u32SunriseSeconds(0), m_u32SunsetHours(0), m_u32SunsetMinutes(0), m_u32SunsetSeconds(0),
      m_u32SunriseTomorrowHours(0), m_u32SunriseTomorrowMinutes(0), m_u32SunriseTomorrowSeconds(0),
      m_u32SunsetTomorrowHours(0), m_u32SunsetTomorrowMinutes(0), m_u32SunsetTomorrowSeconds(0), m_u32MoonriseHours(0),
      m_u32MoonriseMinutes(0), m_u32MoonriseSeconds(0), m_u32MoonsetHours(0), m_u32MoonsetMinutes(0),
      m_u32MoonsetSeconds(0), m_u32MorningTwilightHours(0), m_u32MorningTwilightMinutes(0),
      m_u32MorningTwilightSeconds(0), m_u32EveningTwilightHours(0), m_u32EveningTwilightMinutes(0),
      m_u32EveningTwilightSeconds(0), m_u32NextNewMoon_u32Year(0), m_u32NextNewMoon_u32Month(0),
      m_u32NextNewMoon_u32Day(0), m_u32NextFirstQuarterMoon_u32Year(0), m_u32NextFirstQuarterMoon_u32Month(0),
      m_u32NextFirstQuarterMoon_u32Day(0), m_u32NextFullMoon_u32Year(0), m_u32NextFullMoon_u32Month(0),
      m_u32NextFullMoon_u32Day(0), m_u32NextLastQuarterMoon_u32Year(0), m_u32NextLastQuarterMoon_u32Month(0),
      m_u32NextLastQuarterMoon_u32Day(0), m_dMoonPhase(0), m_dMoonPhaseAngle(0), m_dMoonPercentIlluminated(0),
      m_bMoonWaxing(false), m_eQuadrum(AstroQuadrumNewMoon), m_u32ValidityFlags(ASTRO_VALID_CONSTRUCTED),
      m_dMeanLongitude(0), m_dMeanAnomaly(0) {}

double CAstroInfo::dAngleInRange(double dAngle) {
  const double turns = dAngle / TWO_PI;
  // trunc rounds towards zero, so a negative angle leaves a negative remainder and needs one more
  // turn: -pi/2 becomes 3*pi/2.
  double a = (turns - std::trunc(turns)) * TWO_PI;
  if (a < 0) a += TWO_PI;
  return a;
}

double CAstroInfo::dConvertDaysToJ2000(U32 u32Year, U32 u32Month, U32 u32Day, double dHour) {
  // The day count starts at midnight but J2000 is noon, hence the half day: 1 January 2000 at hour
  // 12 gives 0.
  return s_dDays(u32Year, u32Month, u32Day) - 0.5 + dHour / 24.0;
}

double CAstroInfo::dGetSunEclipticLongitude(double dDays) {
  // Both mean angles are kept in members, and bCalculateAlmanc reads the mean longitude after this
  // call. It grows by about 0.0172 radians a day, one turn in some 365.24 days.
  m_dMeanLongitude = dAngleInRange(4.894967873435816 + 0.017202792393721557 * dDays);
  m_dMeanAnomaly = dAngleInRange(6.240040768070287 + 0.017201970343643867 * dDays);
  // The two sine terms correct the mean longitude for the uneven speed of the sun along its path.
  return dAngleInRange(m_dMeanLongitude + 0.03342305517569141 * std::sin(m_dMeanAnomaly) +
                       0.00034906585039886593 * std::sin(2 * m_dMeanAnomaly));
}

double CAstroInfo::dHourAngle(double dLatitude, double dDeclination) {
  // About 0.83 degrees, which counts the sun as up while its centre is still slightly below the
  // horizon. The sign follows the hemisphere so that the offset lengthens the day on both sides of
  // the equator. The latitude is in degrees, the declination in radians.
  const double h0 = dLatitude < 0 ? -0.014515321612419507 : 0.014515321612419507;
  const double X = std::tan(dLatitude * DEG) * std::tan(dDeclination + h0);
  // asin has no result beyond 1 or -1, so polar day and polar night are settled before it is
  // called.
  if (X > 0.99999) return PI;     // the sun does not set
  if (X < -0.99999) return 0.0;   // nor rise: rise and set at noon
  // At the equator X is 0 and the result pi/2, which is 6 hours each side of noon.
  return std::asin(X) + PI / 2;
}

double CAstroInfo::dTwilightHourAngle(double dLatitude, double dDeclination) {
  // Six degrees in radians, the depth of the sun at civil twilight, with the sign chosen as in
  // dHourAngle.
  const double h1 = dLatitude < 0 ? -0.10471975511965978 : 0.10471975511965978;
  const double Y = std::tan(dLatitude * DEG) * std::tan(dDeclination + h1);
  if (Y > 0.99999) return PI / 2;
  if (Y < -0.99999) return -PI / 2;  // twilight at the rise and set
  // Unlike dHourAngle this leaves out the pi/2; bCalculateAlmanc allows for that when it combines
  // the two.
  return std::asin(Y);
}

BOOLEAN CAstroInfo::bConvertHoursAndMinutesFromDouble(double dHours, U32 u32Year, U32 u32Month, U32 u32Day,
                                                      U32* pu32Hours, U32* pu32Minutes, U32* pu32Seconds) {
  *pu32Hours = *pu32Minutes = *pu32Seconds = 0;
  // Rejects values that are not numbers and keeps the casts to int below within range.
  if (!std::isfinite(dHours) || std::fabs(dHours) > 1000.0) return FALSE;
  // Each part is truncated towards zero and so keeps the sign: 6.75 gives 6, 45, 0 and -1.5 gives
  // -1, -30, 0.
  const double h = std::trunc(dHours);
  const double m = std::trunc((dHours - h) * 60.0);
  const double s = std::trunc(((dHours - h) * 60.0 - m) * 60.0);
  struct tm tm = {};
  tm.tm_year = static_cast<int>(u32Year) - 1900;
  tm.tm_mon = static_cast<int>(u32Month) - 1;
  tm.tm_mday = static_cast<int>(u32Day);
  tm.tm_hour = static_cast<int>(h);
  tm.tm_min = static_cast<int>(m);
  tm.tm_sec = static_cast<int>(s);
  // timegm carries fields outside their range, so -1 hours and -30 minutes become 22:30 of the day
  // before. It works in UTC, so the machine's own time zone does not shift the result. Only the
  // time of day is returned; the changed date is dropped.
  const time_t t = timegm(&tm);
  struct tm out = {};
  // -1 is the error value of timegm, so the last second before 1970 is treated as a failure too.
  if (t == static_cast<time_t>(-1) || gmtime_r(&t, &out) == nullptr) return FALSE;
  *pu32Hours = static_cast<U32>(out.tm_hour);
  *pu32Minutes = static_cast<U32>(out.tm_min);
  *pu32Seconds = static_cast<U32>(out.tm_sec);
  return TRUE;
}

BOOLEAN CAstroInfo::bCalculateAlmanc(bool bTomorrow, double* pdDays, double* pdRise, double* pdSet,
                                     double* pdTwilightMorning, double* pdTwilightEvening) {
  const double d = bTomorrow ? s_dDays(m_u32YearTomorrow, m_u32MonthTomorrow, m_u32DayTomorrow)
                             : s_dDays(m_u32Year, m_u32Month, m_u32Day);
  // Has to run before the next line, because it sets m_dMeanLongitude for this day.
  const double lambda = dGetSunEclipticLongitude(d);
  const double L = m_dMeanLongitude;
  // The tilt of the earth's axis, decreasing slowly with the day count.
  const double e = (23.439 - 0.0000004 * d) * DEG;
  // Right ascension, from -pi to pi. atan2 keeps the quadrant that a plain arctangent would lose.
  const double a = std::atan2(std::cos(e) * std::sin(lambda), std::cos(lambda));
  // Declination, the sun's angle north or south of the equator.
  const double delta = std::asin(std::sin(e) * std::sin(lambda));
  // F is the difference between sundial and clock time as a fraction of a day. L runs from 0 to
  // 2*pi but a from -pi to pi, so the second case adds the turn that separates them in the first.
  // With L = 1.0 and a = 1.02, F is 0.02 / (2*pi) = 0.0032, about 4.6 minutes.
  const double F = L >= PI ? 1.0 - (L - a) / TWO_PI : 1.0 - (L - a + TWO_PI) / TWO_PI;
  // Clock time of solar noon. Each 15 degrees east brings it an hour earlier: at longitude 15 in
  // zone +1 with F = 0 it is 12.0.
  const double noon = m_dTimezone + 12.0 - m_dLongitude / 15.0 + 24.0 * F;
  const double H = dHourAngle(m_dLatitude, delta);
  const double T = H * RAD_TO_HOURS, R = PI / 2 - H;
  const double O = dTwilightHourAngle(m_dLatitude, delta);
  double rise = noon - T, set = noon + T;
  // O + R is the hour angle at twilight minus the one at sunset, so U is how long twilight lasts.
  // With H = 1.2 and O = -0.2, R is 0.371 and U is 0.171 * 3.82 = 0.65 hours, about 39 minutes.
  const double U = (O + R) * RAD_TO_HOURS;
  *pdTwilightMorning = rise - U;
  *pdTwilightEvening = set + U;
  // The twilight times were taken from rise and set before this wrap. Values below 0 stay as they
  // are here and are carried by bConvertHoursAndMinutesFromDouble.
  if (rise > 24) rise -= 24;
  if (set > 24) set -= 24;
  *pdDays = d;
  *pdRise = rise;
  *pdSet = set;
  return TRUE;
}

void CAstroInfo::vSetTomorrowDate(void) {
  U32 y = m_u32Year, m = m_u32Month, d = m_u32Day + 1;
  // Month 0 has no entry in the table of month lengths, so it must not reach the lookup.
  if (m == 0) {
    // only the day moves on
  } else if (m > 12) {
    y++;
    m = 1;
  } else {
    static const U32 k_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 28 February 2024 moves to the 29th. 31 December 2023 exceeds its month, and then the month
    // exceeds 12, which gives 1 January 2024.
    const U32 last = m == 2 && s_bLeap(y) ? 29 : k_days[m - 1];
    if (d > last) {
      d = 1;
      if (++m > 12) {
        m = 1;
        y++;
      }
    }
  }
  m_u32YearTomorrow = y;
  m_u32MonthTomorrow = m;
  m_u32DayTomorrow = d;
  m_u32ValidityFlags |= ASTRO_VALID_TOMORROW;
}

BOOLEAN CAstroInfo::bCalculateAlmanacToday(void) {
  double d = 0, rise = 0, set = 0, morning = 0, evening = 0;
  bCalculateAlmanc(false, &d, &rise, &set, &morning, &evening);
  // Ties each time to the three fields it fills and to the validity bit it sets, so one loop can
  // handle all four.
  const struct {
    double v;
    U32 *h, *m, *s;
    U32 bit;
  } times[] = {
      {rise, &m_u32SunriseHours, &m_u32SunriseMinutes, &m_u32SunriseSeconds, ASTRO_VALID_SUNRISE},
      {set, &m_u32SunsetHours, &m_u32SunsetMinutes, &m_u32SunsetSeconds, ASTRO_VALID_SUNSET},
      {morning, &m_u32MorningTwilightHours, &m_u32MorningTwilightMinutes, &m_u32MorningTwilightSeconds,
       ASTRO_VALID_MORNING_TWILIGHT},
      {evening, &m_u32EveningTwilightHours, &m_u32EveningTwilightMinutes, &m_u32EveningTwilightSeconds,
       ASTRO_VALID_EVENING_TWILIGHT},
  };
  for (const auto& t : times)
    if (bConvertHoursAndMinutesFromDouble(t.v, m_u32Year, m_u32Month, m_u32Day, t.h, t.m, t.s))
      m_u32ValidityFlags |= t.bit;
  // Uses the day count of the requested date, so the phase belongs to today and the run for
  // tomorrow leaves it alone.
  vCalculateMoonPhase(d);
  m_u32MoonriseHours = m_u32MoonriseMinutes = m_u32MoonriseSeconds = 0;
  m_u32MoonsetHours = m_u32MoonsetMinutes = m_u32MoonsetSeconds = 0;
  return TRUE;
}

BOOLEAN CAstroInfo::bCalculateAlmanacTomorrow(void) {
  double d = 0, rise = 0, set = 0, morning = 0, evening = 0;
  // Only rise and set are kept, the twilight times are discarded. This run also leaves tomorrow's
  // mean longitude and mean anomaly in the members.
  bCalculateAlmanc(true, &d, &rise, &set, &morning, &evening);
  if (bConvertHoursAndMinutesFromDouble(rise, m_u32YearTomorrow, m_u32MonthTomorrow, m_u32DayTomorrow,
                                        &m_u32SunriseTomorrowHours, &m_u32SunriseTomorrowMinutes,
                                        &m_u32SunriseTomorrowSeconds))
    m_u32ValidityFlags |= ASTRO_VALID_SUNRISE_TOMORROW;
  if (bConvertHoursAndMinutesFromDouble(set, m_u32YearTomorrow, m_u32MonthTomorrow, m_u32DayTomorrow,
                                        &m_u32SunsetTomorrowHours, &m_u32SunsetTomorrowMinutes,
                                        &m_u32SunsetTomorrowSeconds))
    m_u32ValidityFlags |= ASTRO_VALID_SUNSET_TOMORROW;
  return TRUE;
}

BOOLEAN CAstroInfo::bCalculateAlmanac(U32 u32Year, U32 u32Month, U32 u32Day, double dTimezone) {
  m_dTimezone = dTimezone;
  m_u32Year = u32Year;
  m_u32Month = u32Month;
  m_u32Day = u32Day;
  m_u32ValidityFlags |= ASTRO_VALID_DATE;
  // Has to come after the date is stored and before the run for tomorrow, which reads the date set
  // here.
  vSetTomorrowDate();
  bCalculateAlmanacToday();
  bCalculateAlmanacTomorrow();
  return TRUE;
}

void CAstroInfo::vCalculateMoonPhase(double dDays) {
  struct timespec base = {};
  const bool bBase = GTIME_bMakeDate(&base, static_cast<S32>(m_u32Year), static_cast<S32>(m_u32Month),
                                     static_cast<S32>(m_u32Day), TRUE) != FALSE;
  // The fraction of the current lunation that has passed, with day 5.0977 of the count taken as a
  // new moon.
  const double f = std::fmod((dDays - 5.097659999970347) * SYNODIC_PER_DAY, 1.0);
  // Stretches the fraction to a scale where -1 is new moon, -0.5 first quarter, 0 full, 0.5 last
  // quarter and 1 the next new moon.
  const double p = (f - 0.5) * 2;
  m_dMoonPhase = p;
  m_dMoonPhaseAngle = 180.0 * p;
  // At p = 0 the cosine is 1 and the disc 100 percent lit; at p = -0.5 it is 50 and at p = -1 it
  // is 0.
  m_dMoonPercentIlluminated = 50.0 + 50.0 * std::cos(180.0 * p * DEG);
  m_bMoonWaxing = 180.0 * p < 0;
  m_u32ValidityFlags |= ASTRO_VALID_PHASE;
  // Without a base time the phase values above still stand, but the four dates are left unchanged.
  if (bBase) {
    // Each fraction is half the distance from p to the phase, as the scale spans 2 per lunation.
    // With p = -0.5 the new moon is 0.75 of a lunation away, the first quarter 0, the full moon
    // 0.25 and the last quarter 0.5.
    if (s_bPhaseDate(base.tv_sec, (1 - p) / 2, &m_u32NextNewMoon_u32Year, &m_u32NextNewMoon_u32Month,
                     &m_u32NextNewMoon_u32Day))
      m_u32ValidityFlags |= ASTRO_VALID_NEW_MOON;
    if (s_bPhaseDate(base.tv_sec, (-0.5 - p) / 2, &m_u32NextFirstQuarterMoon_u32Year,
                     &m_u32NextFirstQuarterMoon_u32Month, &m_u32NextFirstQuarterMoon_u32Day))
      m_u32ValidityFlags |= ASTRO_VALID_FIRST_QUARTER;
    if (s_bPhaseDate(base.tv_sec, -p / 2, &m_u32NextFullMoon_u32Year, &m_u32NextFullMoon_u32Month,
                     &m_u32NextFullMoon_u32Day))
      m_u32ValidityFlags |= ASTRO_VALID_FULL_MOON;
    if (s_bPhaseDate(base.tv_sec, (0.5 - p) / 2, &m_u32NextLastQuarterMoon_u32Year, &m_u32NextLastQuarterMoon_u32Month,
                     &m_u32NextLastQuarterMoon_u32Day))
      m_u32ValidityFlags |= ASTRO_VALID_LAST_QUARTER;
  }
  if (m_bMoonWaxing) m_eQuadrum = m_dMoonPercentIlluminated > 50 ? AstroQuadrumWaxingGibbous : AstroQuadrumWaxingCrescent;
  else m_eQuadrum = m_dMoonPercentIlluminated > 50 ? AstroQuadrumWaningGibbous : AstroQuadrumWaningCrescent;
  // A phase that falls on the date itself replaces the crescent or gibbous value just chosen.
  // Month and day are enough, since a date at most one lunation ahead cannot match them in another
  // year.
  if (m_u32NextNewMoon_u32Month == m_u32Month && m_u32NextNewMoon_u32Day == m_u32Day)
    m_eQuadrum = AstroQuadrumNewMoon;
  else if (m_u32NextFirstQuarterMoon_u32Month == m_u32Month && m_u32NextFirstQuarterMoon_u32Day == m_u32Day)
    m_eQuadrum = AstroQuadrumFirstQuarter;
  else if (m_u32NextFullMoon_u32Month == m_u32Month && m_u32NextFullMoon_u32Day == m_u32Day)
    m_eQuadrum = AstroQuadrumFullMoon;
  else if (m_u32NextLastQuarterMoon_u32Month == m_u32Month && m_u32NextLastQuarterMoon_u32Day == m_u32Day)
    m_eQuadrum = AstroQuadrumThirdQuarter;
}

// Writes to standard output without looking at the validity flags, so a value that was never
// computed prints as 0. Times have no leading zeros: five past six is 6:5:0.
void CAstroInfo::vPrint(void) const {
  const char* sep = "--------------------------------------------------";
  std::printf("%s\nLat: %f, Lon: %f, TZ: %f\nToday: %u/%u/%u -- Tomorrow: %u/%u/%u\n%s\n", sep, m_dLatitude,
              m_dLongitude, m_dTimezone, m_u32Month, m_u32Day, m_u32Year, m_u32MonthTomorrow, m_u32DayTomorrow,
              m_u32YearTomorrow, sep);
  std::printf("Sunrise Today:    %u:%u:%u\nSunset Today:     %u:%u:%u\n", m_u32SunriseHours, m_u32SunriseMinutes,
              m_u32SunriseSeconds, m_u32SunsetHours, m_u32SunsetMinutes, m_u32SunsetSeconds);
  std::printf("Sunrise Tomorrow: %u:%u:%u\nSunset Tomorrow:  %u:%u:%u\n", m_u32SunriseTomorrowHours,
              m_u32SunriseTomorrowMinutes, m_u32SunriseTomorrowSeconds, m_u32SunsetTomorrowHours,
              m_u32SunsetTomorrowMinutes, m_u32SunsetTomorrowSeconds);
  std::printf("Morning Twilight: %u:%u:%u\nEvening Twilight: %u:%u:%u\n%s\n", m_u32MorningTwilightHours,
              m_u32MorningTwilightMinutes, m_u32MorningTwilightSeconds, m_u32EveningTwilightHours,
              m_u32EveningTwilightMinutes, m_u32EveningTwilightSeconds, sep);
  std::printf("Moonrise:    %u:%u:%u\nMoonset:     %u:%u:%u\n", m_u32MoonriseHours, m_u32MoonriseMinutes,
              m_u32MoonriseSeconds, m_u32MoonsetHours, m_u32MoonsetMinutes, m_u32MoonsetSeconds);
  std::printf("New Moon:    %u/%u/%u\nFirst Quarter: %u/%u/%u\nFull Moon:    %u/%u/%u\nLast Quarter: %u/%u/%u\n",
              m_u32NextNewMoon_u32Month, m_u32NextNewMoon_u32Day, m_u32NextNewMoon_u32Year,
              m_u32NextFirstQuarterMoon_u32Month, m_u32NextFirstQuarterMoon_u32Day, m_u32NextFirstQuarterMoon_u32Year,
              m_u32NextFullMoon_u32Month, m_u32NextFullMoon_u32Day, m_u32NextFullMoon_u32Year,
              m_u32NextLastQuarterMoon_u32Month, m_u32NextLastQuarterMoon_u32Day, m_u32NextLastQuarterMoon_u32Year);
  std::printf("Phase: %f, angle: %f, Percent: %f, wax: %d, quad: %d\n", m_dMoonPhase, m_dMoonPhaseAngle,
              m_dMoonPercentIlluminated, m_bMoonWaxing ? 1 : 0, static_cast<int>(m_eQuadrum));
}

BOOLEAN ASTRO_bGetSunriseSunsetTimes(double dLatitude, double dLongitude, U32 u32Year, U32 u32Month, U32 u32Day,
                                     double dTimezone, U32* pu32RiseHours, U32* pu32RiseMinutes, U32* pu32SetHours,
                                     U32* pu32SetMinutes, U32* pu32RiseTomorrowHours, U32* pu32RiseTomorrowMinutes) {
  if (!s_bPositionOk(dLatitude, dLongitude) || !std::isfinite(dTimezone)) return FALSE;
  // The comparison is exact, so even the smallest move makes a new object, whose validity flags
  // start afresh.
  if (s_pAstroInfo == nullptr || s_pAstroInfo->m_dLatitude != dLatitude || s_pAstroInfo->m_dLongitude != dLongitude)
    s_pAstroInfo = std::make_unique<CAstroInfo>(dLatitude, dLongitude);
  // Runs on each call, also for an unchanged position, and so sets the date that later moon
  // queries answer for.
  const BOOLEAN b = s_pAstroInfo->bCalculateAlmanac(u32Year, u32Month, u32Day, dTimezone);
  *pu32RiseHours = s_pAstroInfo->m_u32SunriseHours;
  *pu32RiseMinutes = s_pAstroInfo->m_u32SunriseMinutes;
  *pu32SetHours = s_pAstroInfo->m_u32SunsetHours;
  *pu32SetMinutes = s_pAstroInfo->m_u32SunsetMinutes;
  *pu32RiseTomorrowHours = s_pAstroInfo->m_u32SunriseTomorrowHours;
  *pu32RiseTomorrowMinutes = s_pAstroInfo->m_u32SunriseTomorrowMinutes;
  // TRUE whenever this point is reached. A time that could not be converted shows as zeros in the
  // outputs.
  return b;
}

namespace {
// The instance of the moon queries: the existing one, or one made for the position and date.
CAstroInfo* s_pMoonInstance(double dLatitude, double dLongitude, U32 u32Year, U32 u32Month, U32 u32Day,
                            double dTimezone) {
  // An existing instance is returned before the arguments are checked; they matter only for the
  // first creation.
  if (s_pAstroInfo != nullptr) return s_pAstroInfo.get();
  if (!s_bPositionOk(dLatitude, dLongitude) || !std::isfinite(dTimezone)) return nullptr;
  s_pAstroInfo = std::make_unique<CAstroInfo>(dLatitude, dLongitude);
  s_pAstroInfo->bCalculateAlmanac(u32Year, u32Month, u32Day, dTimezone);
  return s_pAstroInfo.get();
}
}  // namespace

BOOLEAN ASTRO_bGetMoonPhaseDates(double dLatitude, double dLongitude, U32 u32Year, U32 u32Month, U32 u32Day,
                                 double dTimezone, U32* pu32NewMonth, U32* pu32NewDay, U32* pu32FullMonth,
                                 U32* pu32FullDay, U32* pu32FirstMonth, U32* pu32FirstDay, U32* pu32ThirdMonth,
                                 U32* pu32ThirdDay) {
  // Checked even when an instance exists, so a bad position gives FALSE although the answer would
  // not depend on it.
  if (!s_bPositionOk(dLatitude, dLongitude)) return FALSE;
  const CAstroInfo* p = s_pMoonInstance(dLatitude, dLongitude, u32Year, u32Month, u32Day, dTimezone);
  // Reached when there is no instance yet and the time zone is not a finite number.
  if (p == nullptr) return FALSE;
  *pu32NewMonth = p->m_u32NextNewMoon_u32Month;
  *pu32NewDay = p->m_u32NextNewMoon_u32Day;
  *pu32FullMonth = p->m_u32NextFullMoon_u32Month;
  *pu32FullDay = p->m_u32NextFullMoon_u32Day;
  *pu32FirstMonth = p->m_u32NextFirstQuarterMoon_u32Month;
  *pu32FirstDay = p->m_u32NextFirstQuarterMoon_u32Day;
  *pu32ThirdMonth = p->m_u32NextLastQuarterMoon_u32Month;
  *pu32ThirdDay = p->m_u32NextLastQuarterMoon_u32Day;
  return TRUE;
}

BOOLEAN ASTRO_bGetNextMoonPhase(double dLatitude, double dLongitude, U32 u32Year, U32 u32Month, U32 u32Day,
                                double dTimezone, U32* pu32Phase, U32* pu32Month, U32* pu32Day) {
  if (!s_bPositionOk(dLatitude, dLongitude)) return FALSE;
  const CAstroInfo* p = s_pMoonInstance(dLatitude, dLongitude, u32Year, u32Month, u32Day, dTimezone);
  if (p == nullptr) return FALSE;
  // Picks the next of the four main phases. On the day of a main phase that phase counts as
  // reached, so a first quarter today reports the full moon.
  switch (p->m_eQuadrum) {
    case AstroQuadrumNewMoon:
    case AstroQuadrumWaxingCrescent:
      *pu32Phase = AstroQuadrumFirstQuarter;
      *pu32Month = p->m_u32NextFirstQuarterMoon_u32Month;
      *pu32Day = p->m_u32NextFirstQuarterMoon_u32Day;
      break;
    case AstroQuadrumFirstQuarter:
    case AstroQuadrumWaxingGibbous:
      *pu32Phase = AstroQuadrumFullMoon;
      *pu32Month = p->m_u32NextFullMoon_u32Month;
      *pu32Day = p->m_u32NextFullMoon_u32Day;
      break;
    case AstroQuadrumThirdQuarter:
    case AstroQuadrumWaningCrescent:
      *pu32Phase = AstroQuadrumNewMoon;
      *pu32Month = p->m_u32NextNewMoon_u32Month;
      *pu32Day = p->m_u32NextNewMoon_u32Day;
      break;
    case AstroQuadrumFullMoon:
    case AstroQuadrumWaningGibbous:
      *pu32Phase = AstroQuadrumThirdQuarter;
      *pu32Month = p->m_u32NextLastQuarterMoon_u32Month;
      *pu32Day = p->m_u32NextLastQuarterMoon_u32Day;
      break;
  }
  return TRUE;
}

BOOLEAN ASTRO_bGetDateTomorrow(U32* pu32Day, U32* pu32Month, U32* pu32Year) {
  // Does not create an instance, so one of the other queries must have succeeded first. On FALSE
  // the outputs are untouched.
  if (s_pAstroInfo == nullptr) return FALSE;
  *pu32Day = s_pAstroInfo->m_u32DayTomorrow;
  *pu32Month = s_pAstroInfo->m_u32MonthTomorrow;
  *pu32Year = s_pAstroInfo->m_u32YearTomorrow;
  return TRUE;
}

// The pointer is only lent: s_pAstroInfo keeps ownership and the caller must not delete it.
const CAstroInfo* ASTRO_pGetInstance(void) { return s_pAstroInfo.get(); }
