/*
 * Turns a data id into its name, unit text, gauge scale and converted value. vInitiaze copies the
 * property rows into heap entries keyed by id and registers value and unit-text handlers by data
 * type; bGetValue and bGetUnit then pick the handler by the entry's type. User settings are read
 * from the database at each call, so a changed item acts at once. Value handlers note the unit
 * they used in m_CurrentUnit, which the distance text reads back, so convert a distance before
 * asking for its unit. Until vInitiaze has run, lookups by id find nothing and the getters return
 * FALSE.
 */
#include "n2k/views/n2k_data_dict.h"

#include <cmath>
#include <cstring>
#include <new>

#include "board/util/u_convert.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "gfx/text/u_wstring.h"

// Unit of the last conversion for each id, which can differ from the entry's m_UnitType: a short
// distance set to km is recorded as metres.
UNIT_TYPE CNMEA2kData::m_CurrentUnit[N2K_DATA_ID_COUNT];
CNMEA2kData* CNMEA2kData::m_pInstance = nullptr;

namespace {

// One text per language; s_vCopy indexes it with nCurrentLanguage(), so a table needs
// DB_LANGUAGE_COUNT entries.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
#define N2K_TEXT(name, text) TABLE name = U_WSTRING_ENGLISH_TEXTS(text)
N2K_TEXT(tTemp, "Temp");
N2K_TEXT(tFuel1, "Fuel 1");
N2K_TEXT(tFuel2, "Fuel 2");
N2K_TEXT(tAWS, "AWS");
N2K_TEXT(tAWA, "AWA");
N2K_TEXT(tSTW, "STW");
N2K_TEXT(tSOG, "SOG");
N2K_TEXT(tDepth, "NMEA2K Depth");
N2K_TEXT(tCOG, "COG");
N2K_TEXT(tHdg, "Hdg");
N2K_TEXT(tTTP, "TT (P)");
N2K_TEXT(tTTS, "TT (S)");
N2K_TEXT(tEngHrs1, "Eng. Hrs. 1");
N2K_TEXT(tEngHrs2, "Eng. Hrs. 2");
N2K_TEXT(tPos, "Pos");
N2K_TEXT(tROT, "ROT");
N2K_TEXT(tPitch, "Pitch");
N2K_TEXT(tRoll, "Roll");
N2K_TEXT(tAlt, "Alt");
N2K_TEXT(tAir, "Air");
N2K_TEXT(tBaro, "Baro.");
N2K_TEXT(tHum, "Hum.");
N2K_TEXT(tTWS, "TWS");
N2K_TEXT(tTWA, "TWA");
N2K_TEXT(tWindG, "Wind(G)");
N2K_TEXT(tTach1, "Tach 1");
N2K_TEXT(tTach2, "Tach 2");
N2K_TEXT(tFuelRate1, "Fuel Rate 1");
N2K_TEXT(tFuelRate2, "Fuel Rate 2");
N2K_TEXT(tOilP1, "Oil P 1");
N2K_TEXT(tOilP2, "Oil P 2");
N2K_TEXT(tOil1, "Oil 1");
N2K_TEXT(tOil2, "Oil 2");
N2K_TEXT(tCP1, "CP 1");
N2K_TEXT(tCP2, "CP 2");
N2K_TEXT(tBoost1, "Boost 1");
N2K_TEXT(tBoost2, "Boost 2");
N2K_TEXT(tTempE1, "Temp E1");
N2K_TEXT(tTempE2, "Temp E2");
N2K_TEXT(tTrimE1, "Trim E1");
N2K_TEXT(tTrimE2, "Trim E2");
N2K_TEXT(tTime, "Time");
N2K_TEXT(tDate, "Date");
N2K_TEXT(tUTC, "UTC");
N2K_TEXT(tFuelEcon, "Fuel Econ");
N2K_TEXT(tTotalFuel, "Total Fuel");
N2K_TEXT(tFuelDist, "Fuel (Dist)");
N2K_TEXT(tFuelTime, "Fuel (Time)");
N2K_TEXT(tTripFuel, "Trip Fuel");
// Units (0xBA is the degree sign of the 8-bit code page).
N2K_TEXT(uC, "\xBA" "C");
N2K_TEXT(uF, "\xBA" "F");
N2K_TEXT(uPercent, "%");
N2K_TEXT(uKph, "kph");
N2K_TEXT(uMph, "mph");
N2K_TEXT(uKts, "kts");
N2K_TEXT(uDegR, "\xBA" "R");
N2K_TEXT(uM, "m");
N2K_TEXT(uFt, "ft");
N2K_TEXT(uFathoms, "Fathoms");
N2K_TEXT(uKm, "km");
N2K_TEXT(uNm, "nm");
N2K_TEXT(uMi, "mi");
N2K_TEXT(uDegT, "\xBA" "T");
N2K_TEXT(uDegM, "\xBA" "M");
N2K_TEXT(uDegPerSec, "\xBA/sec");
N2K_TEXT(uDeg, "\xBA");
N2K_TEXT(uMBar, "mBar");
N2K_TEXT(uRpm, "RPM ");
N2K_TEXT(uLHr, "L/hr");
N2K_TEXT(uKpa, "kpa");
N2K_TEXT(uHpa, "hPa");
N2K_TEXT(uInHg, "In.Hg");
N2K_TEXT(uPsi, "PSI");
N2K_TEXT(uAmPm, "AM/PM");
N2K_TEXT(uAm, "AM");
N2K_TEXT(uPm, "PM");
N2K_TEXT(u24, "24 hr");
N2K_TEXT(uMMDDYY, "MM/DD/YY");
N2K_TEXT(uDate0, "mm/dd/yy");
N2K_TEXT(uDate1, "dd.mm.yy");
N2K_TEXT(uDate2, "yy.mm.dd");
N2K_TEXT(uKmL, "Km/L");
N2K_TEXT(uLiters, "Liters");
N2K_TEXT(uL, "L");
N2K_TEXT(uGallons, "U.S. Gallons");
N2K_TEXT(uMpg, "mpg");
N2K_TEXT(uGalHr, "Gal/hr");
N2K_TEXT(uMinSec, "min:sec");
N2K_TEXT(uHrMin, "hr:min");
N2K_TEXT(uDHrMin, "d:hr:min");
N2K_TEXT(uEmpty, "");

// Each mask packs one bit field per view, laid out as in s_viewFields. VC, for example, has
// 0x3ffff in the field of view 159 (bits 28 to 45), 0 in those of 157 and 158, and 0x3f00 in the
// low 14 bits of 156.
constexpr U64 VA = 0x3ffffbf7ff3fULL;  // every view
constexpr U64 VB = 0x3ffff58b3fc0ULL;  // angles
constexpr U64 VC = 0x3ffff0003f00ULL;  // the data view and the engine views' boxes
// Stands for "no unit" in m_UnitType; vHandleTimeFuncV sets it while the clock is unknown.
constexpr U32 NO_UNIT = NUMBER_OF_UNIT_TYPES;

// Writes the same mask into all five view columns. The entry's constructor reads just the TORVA10
// one, so giving another column its own value changes nothing here.
#define ROW(id, type, name, unit, mx, mn, ma, mi, du, ra, mask) \
  {id, type, name, unit, mx, mn, ma, mi, du, ra, mask, mask, mask, mask, mask}

// Fuel ids of the volume handler's factor groups.
BOOLEAN s_bFuelVolumeId(U32 id) { return id == DI_TOTAL_FUEL_CAPACITY || id == DI_TRIP_FUEL_USED; }
// Both ends of the id ranges are included. The three groups must not overlap, since the volume
// handlers test them in turn and take the first that fits.
BOOLEAN s_bEconomyId(U32 id) { return id >= 52 && id <= 55; }
BOOLEAN s_bRateId(U32 id) { return id >= 60 && id <= 63; }

// The buffer must hold N2K_TEXT_SIZE bytes whatever the length of the text, because the last two
// are always written. Two zeros are needed so that a cut text also ends properly in the 16-bit
// form.
void s_vCopy(char* pDest, DB_TEXT_TABLE pTable) {
  if (pDest == nullptr || pTable == nullptr) return;
  U_WSTRING_vw_strncpy(pDest, pTable[nCurrentLanguage()], N2K_TEXT_SIZE - 2, FALSE);
  pDest[N2K_TEXT_SIZE - 2] = 0;
  pDest[N2K_TEXT_SIZE - 1] = 0;
}

// Returns the default when the item is absent or marked invalid. pbKnown lets a caller tell a
// stored value from a default that happens to be equal.
U32 s_u32Item(const char (&id)[5], U32 u32Default, BOOLEAN* pbKnown = nullptr) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  BOOLEAN bFound = H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr);
  if (pbKnown != nullptr) *pbKnown = (bFound && bValid) ? TRUE : FALSE;
  return (bFound && bValid) ? v : u32Default;
}

float s_fItem(const char (&id)[5], float fDefault, BOOLEAN* pbKnown = nullptr) {
  float v = 0;
  BOOLEAN bValid = FALSE;
  BOOLEAN bFound = H_DATABASE_bFetchFloat(FCID(id), &v, &bValid, nullptr);
  if (pbKnown != nullptr) *pbKnown = (bFound && bValid) ? TRUE : FALSE;
  return (bFound && bValid) ? v : fDefault;
}

// Ids beyond the array are dropped silently, so a handler can pass its id on without a check of
// its own.
void s_vSetCurrent(U32 id, U32 unit) {
  if (id < N2K_DATA_ID_COUNT) CNMEA2kData::m_CurrentUnit[id] = static_cast<UNIT_TYPE>(unit);
}

// --- conversion handlers ------------------------------------------------------------------
void vHandleTempFuncV(CNMEA2kData* p, U32 id, float* v) {
  // The stored value is in Celsius: 100 becomes 212 for Fahrenheit. A unit other than these two
  // yields 0 rather than a number under a wrong unit.
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  U32 u = info->m_UnitType;
  if (u == U_FAHRENHEIT) {
    *v = *v * 1.8000001f + 32.0f;
  } else if (u != U_CELSIUS) {
    *v = 0.0f;
  }
  s_vSetCurrent(id, u);
}

// Takes km/h: 100 gives about 62.15 mph or 54.0 knots. The unit is recorded even when it is none
// of the three and the value was set to 0.
void vHandleSpeedFuncV(CNMEA2kData* p, U32 id, float* v) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  U32 u = info->m_UnitType;
  if (u == U_MPH) {
    *v *= 0.62150407f;
  } else if (u == U_KNOTS) {
    *v *= 0.5399568f;
  } else if (u != U_KPH) {
    *v = 0.0f;
  }
  s_vSetCurrent(id, u);
}

// Takes metres: 10 gives about 32.8 feet or 5.47 fathoms. Altitude has the type D_DEPTH too and so
// follows the same unit.
void vHandleDepthFuncV(CNMEA2kData* p, U32 id, float* v) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  U32 u = info->m_UnitType;
  if (u == U_FEET) {
    *v *= 3.2808332f;
  } else if (u == U_FATHOMS) {
    *v *= 0.54680663f;
  } else if (u != U_METRES) {
    *v = 0.0f;
  }
  s_vSetCurrent(id, u);
}

// Takes kilometres and switches to the small unit for short distances. With a mile unit the limit
// is 1000 feet, about 0.305 km: 0.5 km shows as 0.31 statute miles, 0.2 km as 656 feet. With a
// metric small unit the limit is 1 km, so 0.5 km becomes 500 metres.
void vHandleDistanceFuncV(CNMEA2kData* p, U32 id, float* v) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  U32 u = info->m_UnitType;
  U32 shown = u;
  float x = *v;
  switch (u) {
    case U_STAT_MILES:
    case U_NAUT_MILES_FT:
      if (x * 3.2808332f >= 1.0f) {
        *v = x * (u == U_STAT_MILES ? 0.621f : 0.539f);
      } else {
        *v = x * 3280.8333f;
        // Recording the small unit is what lets vHandleDistanceFuncU write "ft" although the
        // entry's own unit is still miles.
        shown = U_FEET;
      }
      break;
    case U_KM:
    // The two nautical units differ only below the limit: this one falls back to metres,
    // U_NAUT_MILES_FT to feet.
    case U_NAUT_MILES_M:
      if (x >= 1.0f) {
        if (u == U_NAUT_MILES_M) *v = x * 0.539f;
      } else {
        *v = x * 1000.0f;
        shown = U_METRES;
      }
      break;
    // U_METRES, the unit in the distance row of the property table, also lands here, so distances
    // read 0 until vHandleUnitChanged sets one of the four units above.
    default:
      *v = 0.0f;
      break;
  }
  s_vSetCurrent(id, shown);
}

// Headings take their unit from this item and ignore m_UnitType, so vHandleUnitChanged has no
// effect on what they show. Without the item they are true headings.
U32 s_u32HeadingUnit(void) { return s_u32Item("SUHD", U_DEG_TRUE); }

// For a magnetic display the variation is subtracted and the result is brought back into one turn:
// 5 degrees with a variation of 10 gives -5, shown as 355.
void vHandleHeadingFuncV(CNMEA2kData*, U32 id, float* v) {
  U32 u = s_u32HeadingUnit();
  float x = *v;
  if (u == U_DEG_MAGNETIC) {
    BOOLEAN bKnown = FALSE;
    float var = s_fItem("IMGV", 0.0f, &bKnown);
    // An unknown variation, or one outside a full turn either way, is left out and the heading
    // stays as stored. NaN fails both comparisons and is left out as well.
    if (bKnown && var >= -360.0f && var <= 360.0f) x -= var;
  }
  // Infinity and NaN skip the wrap and pass through unchanged. For the rest, std::fmod keeps the
  // sign of its input, hence the added turn for negative results; anything above 359.9 is then
  // shown as 0.
  if (std::isfinite(x)) {
    x = std::fmod(x, 360.0f);
    if (x < 0.0f) x += 360.0f;
    if (x > 359.9f) x = 0.0f;
  }
  *v = x;
  s_vSetCurrent(id, u);
}

// Takes a fraction: 0.45 becomes 45, and anything above 1 is held at 100. Negative values are not
// limited.
void vHandlePercentFuncV(CNMEA2kData*, U32 id, float* v) {
  // CDataSource::GetData delivers just a placeholder 0 for this id, so the real fraction is
  // fetched here; the passed value stays if the item is missing.
  if (id == DI_TOTAL_FUEL_LEVEL) *v = s_fItem("FCTF", *v);
  *v = (*v > 1.0f) ? 100.0f : *v * 100.0f;
}

// The database setting wins over the entry's unit. With U_KPA the number stays as it is, and
// barometric pressure is recorded as hectopascals because it is stored in them. Otherwise 1013 hPa
// becomes about 29.9 inches of mercury, and 400 kPa becomes 58 PSI.
void vHandlePresureFuncV(CNMEA2kData* p, U32 id, float* v) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  U32 u = s_u32Item("SUPN", info->m_UnitType);
  if (u == U_KPA) {
    s_vSetCurrent(id, id == DI_BAROMETRIC_PRESSURE ? U_HECTOPASCALS : U_KPA);
    return;
  }
  *v *= (id == DI_BAROMETRIC_PRESSURE) ? 0.02953f : 0.145f;
  // U_PSI is recorded for barometric pressure as well, although its number is in inches of
  // mercury. The barometric U_PSI row of sGaugeRange follows the same convention.
  s_vSetCurrent(id, U_PSI);
}

// Takes litres, km per litre or litres per hour, depending on the id group. With US gallons, 10 km
// per litre gives 23.52 mpg and 40 litres per hour gives 10.56 gallons per hour.
void vHandleVolumeFuncV(CNMEA2kData* p, U32 id, float* v) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  U32 u = s_u32Item("SUFR", info->m_UnitType);
  // Capacity and trip fuel are replaced before the conversion, since the caller's value is only a
  // placeholder. The trip counter is in tenths of a litre: 125 is 12.5 litres, or about 3.3 US
  // gallons.
  if (id == DI_TOTAL_FUEL_CAPACITY) *v = s_fItem("FCTC", *v);
  if (id == DI_TRIP_FUEL_USED) *v = static_cast<float>(s_u32Item("SFUT", 0)) * 0.1f;
  if (u == U_USGALLONS || u == U_UKGALLONS) {
    BOOLEAN us = (u == U_USGALLONS) ? TRUE : FALSE;
    if (s_bFuelVolumeId(id)) *v *= us ? 0.26420078f : 0.21997361f;
    else if (s_bEconomyId(id)) *v *= us ? 2.352f : 2.825f;
    else if (s_bRateId(id)) *v *= us ? 0.264f : 0.22f;
    s_vSetCurrent(id, u);
  } else if (u == U_LITRES) {
    s_vSetCurrent(id, u);
  } else if (u == U_M3) {
    *v *= 0.001f;
  }
}

// A stored time of 0 counts as a clock that has not been set.
BOOLEAN s_bClockKnown(void) {
  BOOLEAN bKnown = FALSE;
  U32 t = s_u32Item("IDTM", 0, &bKnown);
  return (bKnown && t != 0) ? TRUE : FALSE;
}

// Leaves the value alone and uses the entry's unit as a flag instead: U_NONE once the clock is
// known, NO_UNIT before that. The other ids of this type keep their unit.
void vHandleTimeFuncV(CNMEA2kData* p, U32 id, float*) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  if (id == DI_CURRENT_LOCAL_TIME || id == DI_UTC_TIME) info->m_UnitType = s_bClockKnown() ? U_NONE : NO_UNIT;
  s_vSetCurrent(id, info->m_UnitType);
}

// Must stay registered for the types that need no conversion: without a handler, bGetValue would
// go on to its generic dConvertFromInternal branch.
void vHandleNoChangeFuncV(CNMEA2kData*, U32, float*) {}

// --- unit-text handlers --------------------------------------------------------------------
void vHandleTempFuncU(CNMEA2kData* p, U32 id, char* t) {
  // bGetUnit empties the text before it calls a handler, so a unit that matches no branch here or
  // in the handlers below leaves it empty.
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  if (info->m_UnitType == U_FAHRENHEIT) s_vCopy(t, uF);
  else if (info->m_UnitType == U_CELSIUS) s_vCopy(t, uC);
}

void vHandleSpeedFuncU(CNMEA2kData* p, U32 id, char* t) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  if (info->m_UnitType == U_MPH) s_vCopy(t, uMph);
  else if (info->m_UnitType == U_KPH) s_vCopy(t, uKph);
  else if (info->m_UnitType == U_KNOTS) s_vCopy(t, uKts);
}

void vHandleDepthFuncU(CNMEA2kData* p, U32 id, char* t) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  if (info->m_UnitType == U_FEET) s_vCopy(t, uFt);
  else if (info->m_UnitType == U_FATHOMS) s_vCopy(t, uFathoms);
  else if (info->m_UnitType == U_METRES) s_vCopy(t, uM);
}

void vHandleDistanceFuncU(CNMEA2kData* p, U32 id, char* t) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  // The unit of the last conversion comes first, so that text and number agree: after 0.2 km was
  // converted to 200 metres the text is "m". If no distance unit has been recorded yet, the
  // entry's unit is used.
  U32 u = CNMEA2kData::m_CurrentUnit[id];
  if (u != U_KM && u != U_NAUT_MILES_M && u != U_NAUT_MILES_FT && u != U_STAT_MILES && u != U_FEET && u != U_METRES) {
    u = info->m_UnitType;
  }
  switch (u) {
    case U_KM: s_vCopy(t, uKm); break;
    case U_NAUT_MILES_M:
    case U_NAUT_MILES_FT: s_vCopy(t, uNm); break;
    case U_STAT_MILES: s_vCopy(t, uMi); break;
    case U_FEET: s_vCopy(t, uFt); break;
    default: s_vCopy(t, uM); break;
  }
}

void vHandleHeadingFuncU(CNMEA2kData*, U32, char* t) {
  s_vCopy(t, s_u32HeadingUnit() == U_DEG_MAGNETIC ? uDegM : uDegT);
}

// The default 0xFFFFFFFF matches no case, so a missing date format leaves the text empty.
void vHandleDateFuncU(CNMEA2kData*, U32, char* t) {
  switch (s_u32Item("SIDF", 0xFFFFFFFF)) {
    case 0: s_vCopy(t, uDate0); break;
    case 1: s_vCopy(t, uDate1); break;
    case 2: s_vCopy(t, uDate2); break;
    default: break;
  }
}

void vHandleTimeFuncU(CNMEA2kData* p, U32 id, char* t) {
  CNMEA2kDataInfo* info = p->pInfo(id);
  if (info == nullptr) return;
  // Durations depend on the id or the entry's unit, not on the clock: trip time shows days,
  // seconds give "min:sec" and minutes give "hr:min".
  if (id != DI_CURRENT_LOCAL_TIME && id != DI_UTC_TIME) {
    if (id == DI_TRIP_ELAPSED_TIME) s_vCopy(t, uDHrMin);
    else if (info->m_UnitType == U_SECONDS) s_vCopy(t, uMinSec);
    else if (info->m_UnitType == U_MINUTES) s_vCopy(t, uHrMin);
    return;
  }
  BOOLEAN bKnown = FALSE;
  U32 now = s_u32Item("IDTM", 0, &bKnown);
  // Without a clock the neutral "AM/PM" is shown, since neither half of the day can be chosen.
  if (!bKnown || now == 0) {
    s_vCopy(t, uAmPm);
    return;
  }
  // Signed 64 bits, because a negative zone can take an early time below 0 and a positive one
  // could overflow 32 bits.
  S64 seconds = now;
  if (id == DI_CURRENT_LOCAL_TIME) {
    S32 zone = 0;
    BOOLEAN bValid = FALSE;
    // The zone is in minutes. Summer time is looked up only when the zone is valid, so an unknown
    // zone shows UTC without the extra hour.
    if (H_DATABASE_bFetchS32(FCID("SLTZ"), &zone, &bValid, nullptr) && bValid) {
      seconds += static_cast<S64>(zone) * 60;
      BOOLEAN dst = FALSE;
      if (H_DATABASE_bFetchBoolean(FCID("SDST"), &dst, &bValid, nullptr) && bValid && dst) seconds += 3600;
    }
  }
  // C++ keeps the sign of a negative remainder, so a day is added and the remainder taken again. A
  // time of 3600 with a zone of -120 minutes gives -3600, then 82800, which is 23:00 and therefore
  // PM.
  S64 day = ((seconds % 86400) + 86400) % 86400;
  U32 format = s_u32Item("SITF", 0xFFFFFFFF);
  // Second 43199 is 11:59:59, the last one of the morning. Formats other than 3 and 4 leave the
  // text empty.
  if (format == 3) s_vCopy(t, day <= 43199 ? uAm : uPm);
  else if (format == 4) s_vCopy(t, u24);
}

// Works from the setting alone and does not look at m_CurrentUnit. U_PSI and U_INCHESHG give the
// same result, because the id decides which of the two texts fits the number.
void vHandlePresureFuncU(CNMEA2kData*, U32 id, char* t) {
  U32 u = s_u32Item("SUPN", 0xFFFFFFFF);
  BOOLEAN baro = (id == DI_BAROMETRIC_PRESSURE) ? TRUE : FALSE;
  if (u == U_INCHESHG || u == U_PSI) s_vCopy(t, baro ? uInHg : uPsi);
  else s_vCopy(t, baro ? uHpa : uKpa);
}

// US and UK gallons share their texts; only the factors in vHandleVolumeFuncV tell them apart. An
// id outside the three groups is logged and gets no text.
void vHandleVolumeFuncU(CNMEA2kData*, U32 id, char* t) {
  U32 u = s_u32Item("SUFR", 0xFFFFFFFF);
  BOOLEAN litres = (u == U_LITRES || u == U_M3) ? TRUE : FALSE;
  if (!litres && u != U_USGALLONS && u != U_UKGALLONS) {
    s_vCopy(t, uEmpty);
    return;
  }
  if (s_bFuelVolumeId(id)) s_vCopy(t, litres ? uL : uGallons);
  else if (s_bEconomyId(id)) s_vCopy(t, litres ? uKmL : uMpg);
  else if (s_bRateId(id)) s_vCopy(t, litres ? uLHr : uGalHr);
  else log_me(" Other units");
}

}  // namespace

// In each row the maximum comes before the minimum. The unit text is used just for types without a
// text handler, such as percentages, angles and engine speed; for the rest it is ignored. The last
// unit column ends up in m_fRatio and is compared with the display unit in bGetValue. A new row
// also needs N2K_PROPERTY_ROWS raised.
const DATA_SOURCE_PROPERTY sNema2KDataProperty[N2K_PROPERTY_ROWS] = {
    ROW(DI_SEA_TEMPERATURE, D_TEMPERATURE, tTemp, uC, 140, -40, 10, 3, U_CELSIUS, U_CELSIUS, VA),
    ROW(DI_TANK_FUEL0_LEVEL, D_PERCENT, tFuel1, uPercent, 100, 0, 5, 1, U_NONE, U_NONE, VA),
    ROW(DI_TANK_FUEL1_LEVEL, D_PERCENT, tFuel2, uPercent, 100, 0, 5, 1, U_NONE, U_NONE, VA),
    ROW(DI_APPARENT_WIND_SPEED, D_SPEED, tAWS, uKph, 160, 0, 9, 3, U_KPH, U_MPS, VA),
    ROW(DI_APPARENT_WIND_ANGLE, D_ELEVATION_ANGLE, tAWA, uDegR, 360, 0, 7, 3, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, VB),
    ROW(DI_SPEED_THROUGH_WATER, D_SPEED, tSTW, uKph, 200, 0, 11, 2, U_KPH, U_MPS, VA),
    ROW(DI_SPEED_OVER_GROUND_GPS_SPEED, D_SPEED, tSOG, uKph, 200, 0, 11, 2, U_KPH, U_MPS, VA),
    ROW(DI_DEPTH, D_DEPTH, tDepth, uM, 0, 0, 0, 0, U_METRES, U_METRES, VC),
    ROW(DI_COURSE_OVER_GROUND_TRUE, D_HEADING, tCOG, uDegT, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, VB),
    ROW(DI_HEADING_TRUE, D_HEADING, tHdg, uDegT, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, VB),
    ROW(DI_HEADING_MAGNETIC, D_HEADING, tHdg, uDegM, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, VB),
    ROW(DI_TRIM_TABS_POSITION, D_PERCENT, tTTP, uPercent, 100, 0, 11, 2, U_NONE, U_NONE, VA),
    ROW(DI_TRIM_STARBOARD_TABS_POSITION, D_PERCENT, tTTS, uPercent, 100, 0, 11, 2, U_NONE, U_NONE, VA),
    ROW(DI_ENGINE_HOURS, D_LONG_TIME, tEngHrs1, nullptr, 0, 0, 0, 0, U_MINUTES, U_MINUTES, VC),
    ROW(DI_ENGINE_HOURS1, D_LONG_TIME, tEngHrs2, nullptr, 0, 0, 0, 0, U_MINUTES, U_MINUTES, VC),
    ROW(DI_POSITION_1, D_POSITION_LAT, tPos, nullptr, 0, 0, 0, 0, U_LATLON, U_LATLON, VC),
    ROW(DI_RATE_OF_TURN, D_ELEVATION_ANGLE, tROT, uDegPerSec, 0, 0, 0, 0, U_NONE, U_NONE, VC),
    ROW(DI_PITCH, D_ELEVATION_ANGLE, tPitch, uDeg, 40, -40, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, VB),
    ROW(DI_ROLL, D_ELEVATION_ANGLE, tRoll, uDeg, 40, -40, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, VB),
    ROW(DI_ALTITUDE, D_DEPTH, tAlt, uM, 360, 0, 7, 5, U_METRES, U_METRES, VC),
    ROW(DI_AIR_TEMPERATURE_OUTSIDE, D_TEMPERATURE, tAir, uC, 140, -40, 10, 3, U_CELSIUS, U_CELSIUS, VA),
    ROW(DI_BAROMETRIC_PRESSURE, D_PRESSURE, tBaro, uMBar, 1050, 950, 6, 8, U_HECTOPASCALS, U_INCHESHG, VA),
    ROW(DI_HUMIDITY_OUTSIDE, D_PERCENT, tHum, uPercent, 100, 0, 11, 2, U_NONE, U_NONE, VC),
    ROW(DI_TRUE_WIND_SPEED, D_SPEED, tTWS, uKph, 160, 0, 9, 3, U_KPH, U_MPS, VA),
    ROW(DI_TRUE_WIND_ANGLE, D_ELEVATION_ANGLE, tTWA, uDegR, 360, 0, 9, 3, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, VB),
    ROW(DI_GROUND_WIND_DIRECTION, D_HEADING, tWindG, uDegT, 360, 0, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, VB),
    ROW(DI_ENGINE0_RPM, D_UNKNOWN, tTach1, uRpm, 7000, 0, 7, 2, U_NONE, U_NONE, VA),
    ROW(DI_ENGINE1_RPM, D_UNKNOWN, tTach2, uRpm, 7000, 0, 7, 2, U_NONE, U_NONE, VA),
    ROW(DI_FUEL_RATE_GAL_PER_HR, D_VOLUME, tFuelRate1, uLHr, 800, 0, 9, 4, U_USGALLONS, U_LITRES, VA),
    ROW(DI_FUEL_RATE_GAL_PER_HR1, D_VOLUME, tFuelRate2, uLHr, 800, 0, 9, 4, U_USGALLONS, U_LITRES, VA),
    ROW(DI_ENGINE0_OIL_PRESSURE, D_PRESSURE, tOilP1, uKpa, 400, 0, 9, 4, U_KPA, U_PSI, VA),
    ROW(DI_ENGINE1_OIL_PRESSURE, D_PRESSURE, tOilP2, uKpa, 400, 0, 9, 4, U_KPA, U_PSI, VA),
    ROW(DI_ENGINE0_OIL_TEMPERATURE, D_TEMPERATURE, tOil1, uC, 300, 100, 6, 3, U_CELSIUS, U_CELSIUS, VA),
    ROW(DI_ENGINE1_OIL_TEMPERATURE, D_TEMPERATURE, tOil2, uC, 300, 100, 6, 3, U_CELSIUS, U_CELSIUS, VA),
    ROW(DI_COOLANT_PRESSURE, D_PRESSURE, tCP1, uKpa, 200, 0, 11, 3, U_KPA, U_PSI, VA),
    ROW(DI_COOLANT_PRESSURE1, D_PRESSURE, tCP2, uKpa, 200, 0, 11, 3, U_KPA, U_PSI, VA),
    ROW(DI_BOOST_PRESSURE, D_PRESSURE, tBoost1, uKpa, 200, 0, 11, 3, U_KPA, U_PSI, VA),
    ROW(DI_BOOST_PRESSURE1, D_PRESSURE, tBoost2, uKpa, 200, 0, 11, 3, U_KPA, U_PSI, VA),
    ROW(DI_ENGINE0_TEMPERATURE, D_TEMPERATURE, tTempE1, uC, 300, 100, 11, 3, U_CELSIUS, U_CELSIUS, VA),
    ROW(DI_ENGINE1_TEMPERATURE, D_TEMPERATURE, tTempE2, uC, 300, 100, 11, 3, U_CELSIUS, U_CELSIUS, VA),
    ROW(DI_ENGINE_TRIM_ANGLE, D_PERCENT, tTrimE1, uPercent, 100, 0, 11, 4, U_NONE, U_NONE, VA),
    ROW(DI_ENGINE_TRIM_ANGLE1, D_PERCENT, tTrimE2, uPercent, 100, 0, 11, 4, U_NONE, U_NONE, VA),
    ROW(DI_CURRENT_LOCAL_TIME, D_TIME, tTime, uAmPm, 0, 0, 0, 0, U_NONE, NO_UNIT, VC),
    ROW(DI_CURRENT_LOCAL_DATE, D_DATETIME, tDate, uMMDDYY, 0, 0, 0, 0, U_NONE, NO_UNIT, VC),
    ROW(DI_UTC_TIME, D_TIME, tUTC, uAmPm, 0, 0, 0, 0, U_NONE, NO_UNIT, VC),
    ROW(DI_FUEL_ECONOMY_MPG, D_VOLUME, tFuelEcon, uKmL, 30, 0, 5, 1, U_KM_PER_LITER, U_KM_PER_LITER, VC),
    ROW(DI_TOTAL_FUEL_LEVEL, D_PERCENT, tTotalFuel, uPercent, 100, 0, 11, 2, U_NONE, U_NONE, VC),
    ROW(DI_DISTANCE_TO_EMPTY, D_DISTANCE, tFuelDist, uM, 0, 0, 0, 0, U_METRES, U_METRES, VC),
    ROW(DI_TIME_TO_EMPTY, D_LONG_TIME, tFuelTime, nullptr, 0, 0, 0, 0, U_SECONDS, U_SECONDS, VC),
    ROW(DI_TRIP_FUEL_USED, D_VOLUME, tTripFuel, uLiters, 1000, 0, 0, 0, U_LITRES, U_LITRES, VC),
};

// The limits are round scale ends, not exact conversions: 200 km/h would be about 124 mph, but the
// gauge ends at 120.
#define SPEED_ROWS(id, kph, mph, kts) \
  {0, kph, U_KPH, id}, {0, mph, U_MPH, id}, {0, kts, U_KNOTS, id}
// Arguments are the Celsius limits first, then the Fahrenheit ones, each minimum before maximum,
// the reverse of the order in ROW.
#define TEMP_ROWS(id, cmin, cmax, fmin, fmax) {cmin, cmax, U_CELSIUS, id}, {fmin, fmax, U_FAHRENHEIT, id}
#define PRES_ROWS(id, kmin, kmax, pmin, pmax) {kmin, kmax, U_KPA, id}, {pmin, pmax, U_PSI, id}
// The barometric rows are filed under U_KPA and U_PSI like other pressures, but their limits are
// hectopascals (950 to 1050) and inches of mercury (28 to 32), matching what vHandlePresureFuncV
// returns.
const T_GAUGE_RANGE sGaugeRange[N2K_GAUGE_RANGE_ROWS] = {
    SPEED_ROWS(static_cast<DATA_ID>(3), 200, 120, 100),
    SPEED_ROWS(DI_SPEED_OVER_GROUND_GPS_SPEED, 200, 120, 100),
    SPEED_ROWS(DI_SPEED_THROUGH_WATER, 200, 120, 100),
    SPEED_ROWS(static_cast<DATA_ID>(5), 200, 120, 100),
    SPEED_ROWS(DI_APPARENT_WIND_SPEED, 200, 120, 100),
    SPEED_ROWS(DI_TRUE_WIND_SPEED, 100, 60, 60),
    TEMP_ROWS(DI_SEA_TEMPERATURE, 0, 40, 30, 110),
    TEMP_ROWS(DI_AIR_TEMPERATURE_OUTSIDE, -30, 50, -20, 120),
    TEMP_ROWS(DI_ENGINE0_OIL_TEMPERATURE, 0, 120, 50, 250),
    TEMP_ROWS(DI_ENGINE1_OIL_TEMPERATURE, 0, 120, 50, 250),
    TEMP_ROWS(DI_ENGINE0_TEMPERATURE, 0, 120, 50, 250),
    TEMP_ROWS(DI_ENGINE1_TEMPERATURE, 0, 120, 50, 250),
    PRES_ROWS(DI_BAROMETRIC_PRESSURE, 950, 1050, 28, 32),
    PRES_ROWS(DI_COOLANT_PRESSURE, 0, 200, 0, 40),
    PRES_ROWS(DI_COOLANT_PRESSURE1, 0, 200, 0, 40),
    PRES_ROWS(DI_BOOST_PRESSURE, 0, 200, 0, 40),
    PRES_ROWS(DI_BOOST_PRESSURE1, 0, 200, 0, 40),
    PRES_ROWS(DI_ENGINE0_OIL_PRESSURE, 0, 500, 0, 80),
    PRES_ROWS(DI_ENGINE1_OIL_PRESSURE, 0, 500, 0, 80),
    {0, 80, U_LITRES, DI_FUEL_RATE_GAL_PER_HR},
    {0, 20, U_USGALLONS, DI_FUEL_RATE_GAL_PER_HR},
    {0, 80, U_LITRES, DI_FUEL_RATE_GAL_PER_HR1},
    {0, 20, U_USGALLONS, static_cast<DATA_ID>(62)},
};

// Either output pointer may be null. When no row matches, both outputs are left untouched, so
// callers can keep the scale they had.
BOOLEAN bGetRange(U32 dataId, U32 unit, S32* pMin, S32* pMax) {
  for (const T_GAUGE_RANGE& r : sGaugeRange) {
    if (static_cast<U32>(r.dataId) != dataId || static_cast<U32>(r.unit) != unit) continue;
    if (pMin != nullptr) *pMin = static_cast<S32>(r.minV);
    if (pMax != nullptr) *pMax = static_cast<S32>(r.maxV);
    return TRUE;
  }
  return FALSE;
}

// Copies the row so that unit and scale can change later without touching the constant table. The
// text pointers are shared with the static tables and are not owned.
CNMEA2kDataInfo::CNMEA2kDataInfo(const DATA_SOURCE_PROPERTY& row)
    : m_DataId(row.DataId),
      m_DataType(row.DataType),
      m_pName(row.pName),
      m_pUnit(row.pUnit),
      m_s32DefaultMax(row.s32DefaultMax),
      m_s32DefaultMin(row.s32DefaultMin),
      m_u32MajorMark(row.u32MajorMark),
      m_u32MinorMark(row.u32MinorMark),
      m_UnitType(row.UnitType),
      m_fRatio(static_cast<float>(row.fRatio)),
      m_u64TemplateViewMask(row.u64TORVA10TemplateViewMask),
      m_u32TemplateViewShift(0) {}

// Creates an empty dictionary; the caller still has to run vInitiaze. The static m_CurrentUnit
// outlives a released instance, so it is reset here to keep old units out of the new one. There is
// no lock around the creation.
CNMEA2kData* CNMEA2kData::pGetInstance(void) {
  if (m_pInstance == nullptr) {
    m_pInstance = new CNMEA2kData();
    for (UNIT_TYPE& u : m_CurrentUnit) u = U_NONE;
  }
  return m_pInstance;
}

// Pointers obtained earlier from pGetInstance or pInfo are dangling after this. Calling it with no
// instance does nothing.
void CNMEA2kData::vReleaseInstance(void) {
  delete m_pInstance;
  m_pInstance = nullptr;
}

// The entries were built with placement new in pool memory, so each needs an explicit destructor
// call and H_MEMORY_vFree; a plain delete would hand the block to the wrong allocator. The map
// holds bare pointers, so this must happen before clear().
CNMEA2kData::~CNMEA2kData() {
  for (auto* n = m_DataMap.begin(); n != nullptr; n = n->pNext) {
    if (n->second == nullptr) continue;
    n->second->~CNMEA2kDataInfo();
    H_MEMORY_vFree(n->second);
  }
  m_DataMap.clear();
}

// The entry stays owned by the dictionary and is valid until it is erased, replaced by another
// vInitiaze, or the dictionary is released.
CNMEA2kDataInfo* CNMEA2kData::pInfo(U32 dataId) const {
  auto* n = m_DataMap.find(dataId);
  return n == nullptr ? nullptr : n->second;
}

// May be run again: every entry is then replaced by a fresh copy of its row, which undoes the
// units and scales set by vHandleUnitChanged.
void CNMEA2kData::vInitiaze(void) {
  for (const DATA_SOURCE_PROPERTY& row : sNema2KDataProperty) {
    void* p = H_MEMORY_pvMalloc(sizeof(CNMEA2kDataInfo));
    CNMEA2kDataInfo* info = new (p) CNMEA2kDataInfo(row);
    // A reference to the map's own pointer: an id not seen before gets a null slot, while an
    // existing entry has to be freed before it is overwritten or it would leak.
    CNMEA2kDataInfo*& slot = m_DataMap[row.DataId];
    if (slot != nullptr) {
      slot->~CNMEA2kDataInfo();
      H_MEMORY_vFree(slot);
    }
    slot = info;
  }
  // Types missing from this list, such as D_ELEVATION_ANGLE, D_POSITION_LAT and D_UNKNOWN, use the
  // row's unit text and the generic branch of bGetValue. D_PERCENT has a value handler but also
  // takes its text from the row.
  struct {
    DATA_TYPE type;
    N2K_UNIT_FUNC_V v;
    N2K_UNIT_FUNC_U u;
  } const handlers[] = {
      {D_TEMPERATURE, vHandleTempFuncV, vHandleTempFuncU},
      {D_SPEED, vHandleSpeedFuncV, vHandleSpeedFuncU},
      {D_DISTANCE, vHandleDistanceFuncV, vHandleDistanceFuncU},
      {D_HEADING, vHandleHeadingFuncV, vHandleHeadingFuncU},
      {D_DEPTH, vHandleDepthFuncV, vHandleDepthFuncU},
      {D_DATETIME, vHandleNoChangeFuncV, vHandleDateFuncU},
      {D_TIME, vHandleTimeFuncV, vHandleTimeFuncU},
      {D_LONG_TIME, vHandleNoChangeFuncV, vHandleTimeFuncU},
      {D_PRESSURE, vHandlePresureFuncV, vHandlePresureFuncU},
      {D_VOLUME, vHandleVolumeFuncV, vHandleVolumeFuncU},
      {D_PERCENT, vHandlePercentFuncV, nullptr},
  };
  for (const auto& h : handlers) {
    m_pUnitFuncV[h.type] = h.v;
    if (h.u != nullptr) m_pUnitFuncU[h.type] = h.u;
  }
}

// The entry is freed first because erasing the map node drops only the pointer. An id whose slot
// is null is still removed.
BOOLEAN CNMEA2kData::bEraseData(U32 dataId) {
  CNMEA2kDataInfo* info = pInfo(dataId);
  if (m_DataMap.find(dataId) == nullptr) return FALSE;
  if (info != nullptr) {
    info->~CNMEA2kDataInfo();
    H_MEMORY_vFree(info);
  }
  return m_DataMap.erase(dataId);
}

// pChar must have room for N2K_TEXT_SIZE bytes, as s_vCopy writes at the end of it.
BOOLEAN CNMEA2kData::bGetName(U32 dataId, char* pChar) {
  CNMEA2kDataInfo* info = pInfo(dataId);
  if (info == nullptr || pChar == nullptr) return FALSE;
  s_vCopy(pChar, info->m_pName);
  return TRUE;
}

BOOLEAN CNMEA2kData::bGetUnit(U32 dataId, char* pChar) {
  CNMEA2kDataInfo* info = pInfo(dataId);
  if (info == nullptr || pChar == nullptr) return FALSE;
  // Two zero bytes make the text empty in the 8-bit and the 16-bit form alike.
  pChar[0] = 0;
  pChar[1] = 0;
  // A handler takes precedence over the row's text. TRUE then means only that it ran; the text can
  // still be empty if the unit or setting was not recognised.
  auto* handler = m_pUnitFuncU.find(info->m_DataType);
  if (handler != nullptr && handler->second != nullptr) {
    handler->second(this, dataId, pChar);
    return TRUE;
  }
  if (info->m_pUnit == nullptr) return FALSE;
  s_vCopy(pChar, info->m_pUnit);
  return TRUE;
}

// Each getter leaves *p untouched and returns FALSE for an unknown id. Maximum and minimum are the
// current ones, after any unit change.
#define N2K_GETTER(name, type, field)               \
  BOOLEAN CNMEA2kData::name(U32 dataId, type* p) {  \
    CNMEA2kDataInfo* info = pInfo(dataId);          \
    if (info == nullptr || p == nullptr) return FALSE; \
    *p = static_cast<type>(info->field);            \
    return TRUE;                                    \
  }
N2K_GETTER(bGetMax, S32, m_s32DefaultMax)
N2K_GETTER(bGetMin, S32, m_s32DefaultMin)
N2K_GETTER(bGetDataType, U32, m_DataType)
N2K_GETTER(bGetMajorMarkNum, U32, m_u32MajorMark)
N2K_GETTER(bGetMinorMarkNum, U32, m_u32MinorMark)
N2K_GETTER(bGetViewMaskValue, U64, m_u64TemplateViewMask)

BOOLEAN CNMEA2kData::bGetValue(U32 dataId, float* pFloat) {
  // Converts in place from the stored unit, so calling it twice on one variable converts twice.
  CNMEA2kDataInfo* info = pInfo(dataId);
  if (info == nullptr || pFloat == nullptr) return FALSE;
  if (m_DataMap.size() == 0) return TRUE;
  // Without a handler a value is converted only if a unit is set and it differs from m_fRatio,
  // which here holds a unit code and not a factor. Equal codes mean that the stored unit is
  // already the one shown.
  auto* handler = m_pUnitFuncV.find(info->m_DataType);
  if (handler != nullptr && handler->second != nullptr) {
    handler->second(this, dataId, pFloat);
  } else if (info->m_UnitType != 0 && static_cast<float>(info->m_UnitType) != info->m_fRatio) {
    *pFloat = static_cast<float>(
        dConvertFromInternal(*pFloat, info->m_DataType, static_cast<UNIT_TYPE>(info->m_UnitType)));
  }
  return TRUE;
}

BOOLEAN CNMEA2kData::bGetValue(U32 dataId, const DB_DATA_TYPE& DataType, float* pFloat) {
  if (DataType.u32Val == N2K_INVALID_VALUE || pFloat == nullptr) return FALSE;
  // The stored word holds the bits of a float; memcpy reads them without breaking the aliasing
  // rules.
  std::memcpy(pFloat, &DataType.u32Val, sizeof(float));
  // For the time types the word is a plain count, so 3600 must become 3600.0. A float is exact
  // only up to 16777216, so larger counts are rounded; the DB_DATA_TYPE overload keeps them whole.
  const CNMEA2kDataInfo* info = pInfo(dataId);
  if (info != nullptr && (info->m_DataType == D_DATETIME || info->m_DataType == D_TIME || info->m_DataType == D_LONG_TIME)) {
    // Whole seconds are kept as an unsigned integer: the float is that number, not its bits.
    *pFloat = static_cast<float>(DataType.u32Val);
  }
  // An unknown id also ends in FALSE, but by now *pFloat has been overwritten with the raw value.
  if (info == nullptr) {
    log_me("====Time out ==Error in BOOLEAN CNMEA2kData::bGetValue(U32 u32Value, DB_DATA_TYPE& DataType,float* "
           "pFloat)=========");
    return FALSE;
  }
  return bGetValue(dataId, pFloat);
}

// Replaces the stored value with the displayed one, so pData should be a copy: a second call would
// convert the result again.
BOOLEAN CNMEA2kData::bGetValue(U32 dataId, DB_DATA_TYPE* pData) {
  if (pData == nullptr || pData->u32Val == N2K_INVALID_VALUE) return FALSE;
  if (pInfo(dataId) == nullptr) {
    log_me("======Error in BOOLEAN CNMEA2kData::bGetValue(U32 u32Value, DB_DATA_TYPE* pData)=========");
    return FALSE;
  }
  float f;
  std::memcpy(&f, &pData->u32Val, sizeof f);
  // Needed for the time types too, although f is then thrown away: the call lets vHandleTimeFuncV
  // update the entry's unit from the clock.
  bGetValue(dataId, &f);
  const DATA_TYPE eType = pInfo(dataId)->m_DataType;
  if (eType == D_DATETIME || eType == D_TIME || eType == D_LONG_TIME) {
    // Whole seconds: their handlers convert nothing; the integer stays as it was stored.
    const U32 u32Seconds = pData->u32Val;
    *pData = DB_VALUE_U32(u32Seconds);
    return TRUE;
  }
  // Clears all 64 bits first, so that nothing of the old value remains beside the 32-bit float.
  pData->u64Raw = 0;
  pData->fVal = f;
  return TRUE;
}

namespace {
// The part of a 64-bit view mask that belongs to one view: shift the mask right by shift, then AND
// it with mask, which is given unshifted.
struct ViewField {
  U32 view, mask, shift;
};
// The fields lie end to end without overlap: 14 bits from 0, 7 from 14, 7 from 21 and 18 from 28,
// 46 bits in all. Changing a width moves the fields above it and requires new VA, VB and VC
// values.
const ViewField s_viewFields[] = {{156, 0x3fff, 0}, {158, 0x7f, 14}, {157, 0x7f, 21}, {159, 0x3ffff, 28}};
}  // namespace

BOOLEAN CNMEA2kData::bGetViewMask(U32 u32View, U32* pU32) {
  for (const ViewField& f : s_viewFields) {
    if (f.view == u32View && pU32 != nullptr) *pU32 = f.mask;
  }
  return FALSE;
}

// For a view that is not in the table *pU32 keeps its old value.
BOOLEAN CNMEA2kData::bGetViewShift(U32 u32View, U32* pU32) {
  for (const ViewField& f : s_viewFields) {
    if (f.view != u32View) continue;
    if (pU32 != nullptr) *pU32 = f.shift;
    return TRUE;
  }
  return FALSE;
}

// Applies a unit to all entries of one data type. The scale follows only where sGaugeRange has a
// row: U_MPH sets speed through water to 0 to 120 and true wind to 0 to 60, while depth in feet
// keeps its old scale. Headings, pressures and volumes are converted by their own database
// settings, so those must be changed along with this call.
void CNMEA2kData::vHandleUnitChanged(U32 u32DataType, U32 u32UnitType) {
  for (auto* n = m_DataMap.begin(); n != nullptr; n = n->pNext) {
    CNMEA2kDataInfo* info = n->second;
    if (info == nullptr || static_cast<U32>(info->m_DataType) != u32DataType) continue;
    info->m_UnitType = u32UnitType;
    S32 mn = 0, mx = 0;
    if (bGetRange(info->m_DataId, u32UnitType, &mn, &mx)) {
      info->m_s32DefaultMin = mn;
      info->m_s32DefaultMax = mx;
    }
  }
}
