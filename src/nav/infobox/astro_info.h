// The sun and moon almanac of one position and date: sunrise, sunset and civil twilight of the
// date, sunrise and sunset of the following date, the moon's phase, illumination and quadrant
// and the dates of its next four phases. Low-precision formulas (minutes), in double. One
// shared instance is reached through the ASTRO_ functions; all callers run in the view task.
#pragma once

#include "base/types.h"

enum AstroQuadrum {
  AstroQuadrumNewMoon = 1,
  AstroQuadrumWaxingCrescent = 2,
  AstroQuadrumFirstQuarter = 3,
  AstroQuadrumWaxingGibbous = 4,
  AstroQuadrumFullMoon = 5,
  AstroQuadrumWaningGibbous = 6,
  AstroQuadrumThirdQuarter = 7,
  AstroQuadrumWaningCrescent = 8,
};

// Validity bits (set, never cleared).
enum : U32 {
  ASTRO_VALID_CONSTRUCTED = 0x1,
  ASTRO_VALID_DATE = 0x2,
  ASTRO_VALID_TOMORROW = 0x4,
  ASTRO_VALID_SUNRISE = 0x8,
  ASTRO_VALID_SUNSET = 0x10,
  ASTRO_VALID_SUNRISE_TOMORROW = 0x20,
  ASTRO_VALID_SUNSET_TOMORROW = 0x40,
  ASTRO_VALID_MORNING_TWILIGHT = 0x200,
  ASTRO_VALID_EVENING_TWILIGHT = 0x400,
  ASTRO_VALID_NEW_MOON = 0x800,
  ASTRO_VALID_FIRST_QUARTER = 0x1000,
  ASTRO_VALID_FULL_MOON = 0x2000,
  ASTRO_VALID_LAST_QUARTER = 0x4000,
  ASTRO_VALID_PHASE = 0x8000,
};

class CAstroInfo {
 public:
  CAstroInfo(double dLatitude, double dLongitude);

  BOOLEAN bCalculateAlmanac(U32 u32Year, U32 u32Month, U32 u32Day, double dTimezone);
  // The sun of the date (or of the following date): days since J2000 and the rise, set and
  // twilight times in hours of the day (before carrying into the neighbouring day).
  BOOLEAN bCalculateAlmanc(bool bTomorrow, double* pdDays, double* pdRise, double* pdSet, double* pdTwilightMorning,
                           double* pdTwilightEvening);
  double dGetSunEclipticLongitude(double dDays);
  void vCalculateMoonPhase(double dDays);
  static double dAngleInRange(double dAngle);
  static double dConvertDaysToJ2000(U32 u32Year, U32 u32Month, U32 u32Day, double dHour);
  // The half-day hour angle H (0 to pi: 0 the sun never rises, pi it never sets) and the
  // twilight angle O (-pi/2 to pi/2).
  static double dHourAngle(double dLatitude, double dDeclination);
  static double dTwilightHourAngle(double dLatitude, double dDeclination);
  // A time of the day in hours as hours, minutes and seconds of the date (hours outside 0 to 23
  // carried into the neighbouring day); FALSE (zeros) when it is not a number or the calendar
  // conversion fails.
  static BOOLEAN bConvertHoursAndMinutesFromDouble(double dHours, U32 u32Year, U32 u32Month, U32 u32Day, U32* pu32Hours,
                                                   U32* pu32Minutes, U32* pu32Seconds);
  void vPrint(void) const;

  double m_dLatitude, m_dLongitude;
  double m_dTimezone;
  U32 m_u32Year, m_u32Month, m_u32Day;
  U32 m_u32YearTomorrow, m_u32MonthTomorrow, m_u32DayTomorrow;
  U32 m_u32SunriseHours, m_u32SunriseMinutes, m_u32SunriseSeconds;
  U32 m_u32SunsetHours, m_u32SunsetMinutes, m_u32SunsetSeconds;
  U32 m_u32SunriseTomorrowHours, m_u32SunriseTomorrowMinutes, m_u32SunriseTomorrowSeconds;
  U32 m_u32SunsetTomorrowHours, m_u32SunsetTomorrowMinutes, m_u32SunsetTomorrowSeconds;
  U32 m_u32MoonriseHours, m_u32MoonriseMinutes, m_u32MoonriseSeconds;
  U32 m_u32MoonsetHours, m_u32MoonsetMinutes, m_u32MoonsetSeconds;
  U32 m_u32MorningTwilightHours, m_u32MorningTwilightMinutes, m_u32MorningTwilightSeconds;
  U32 m_u32EveningTwilightHours, m_u32EveningTwilightMinutes, m_u32EveningTwilightSeconds;
  U32 m_u32NextNewMoon_u32Year, m_u32NextNewMoon_u32Month, m_u32NextNewMoon_u32Day;
  U32 m_u32NextFirstQuarterMoon_u32Year, m_u32NextFirstQuarterMoon_u32Month, m_u32NextFirstQuarterMoon_u32Day;
  U32 m_u32NextFullMoon_u32Year, m_u32NextFullMoon_u32Month, m_u32NextFullMoon_u32Day;
  U32 m_u32NextLastQuarterMoon_u32Year, m_u32NextLastQuarterMoon_u32Month, m_u32NextLastQuarterMoon_u32Day;
  double m_dMoonPhase;
  double m_dMoonPhaseAngle;
  double m_dMoonPercentIlluminated;
  bool m_bMoonWaxing;
  AstroQuadrum m_eQuadrum;
  U32 m_u32ValidityFlags;
  double m_dMeanLongitude, m_dMeanAnomaly;

 private:
  void vSetTomorrowDate(void);
  BOOLEAN bCalculateAlmanacToday(void);
  BOOLEAN bCalculateAlmanacTomorrow(void);
};

// Sunrise and sunset of the date and sunrise of the following date at a position (degrees,
// north and east positive); the instance is made, or replaced when the position differs.
// FALSE, nothing computed, for a position that is not a number or a latitude beyond 90 degrees.
BOOLEAN ASTRO_bGetSunriseSunsetTimes(double dLatitude, double dLongitude, U32 u32Year, U32 u32Month, U32 u32Day,
                                     double dTimezone, U32* pu32RiseHours, U32* pu32RiseMinutes, U32* pu32SetHours,
                                     U32* pu32SetMinutes, U32* pu32RiseTomorrowHours, U32* pu32RiseTomorrowMinutes);
// Month and day of the next new moon, full moon, first quarter and third quarter. With an
// instance these answer from its last computation (position and date ignored); without one
// they make it (FALSE for a position as above).
BOOLEAN ASTRO_bGetMoonPhaseDates(double dLatitude, double dLongitude, U32 u32Year, U32 u32Month, U32 u32Day,
                                 double dTimezone, U32* pu32NewMonth, U32* pu32NewDay, U32* pu32FullMonth,
                                 U32* pu32FullDay, U32* pu32FirstMonth, U32* pu32FirstDay, U32* pu32ThirdMonth,
                                 U32* pu32ThirdDay);
BOOLEAN ASTRO_bGetNextMoonPhase(double dLatitude, double dLongitude, U32 u32Year, U32 u32Month, U32 u32Day,
                                double dTimezone, U32* pu32Phase, U32* pu32Month, U32* pu32Day);
BOOLEAN ASTRO_bGetDateTomorrow(U32* pu32Day, U32* pu32Month, U32* pu32Year);
// The shared instance (nullptr before the first query); for reports and tests.
const CAstroInfo* ASTRO_pGetInstance(void);
