// Readout texts: value and units of a data-store item by its data type, and the time, date,
// distance and depth texts.
#include "ui/info/t_info_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/util/u_convert.h"
#include "board/navmath/u_nav_position.h"
#include "core/store/h_language.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_services.h"
#include "gfx/text/u_wstring.h"

// The narrow entries keep the caller's pointer rather than a copy, so pcEnglish must outlive the
// object; the texts in this program are string literals. The wide entries point into m_wide. Each
// character becomes a zero byte and its 8-bit code, and the loop stops while two bytes are still
// free, so the 16-bit zero from memset stays as the terminator.
T_INFO_TEXT::T_INFO_TEXT(const char* pcEnglish) {
  memset(m_wide, 0, sizeof m_wide);
  U32 at = 0;
  for (const char* p = pcEnglish; *p != '\0' && at + 4 <= sizeof m_wide; p++) {
    m_wide[at++] = '\0';
    m_wide[at++] = *p;
  }
  for (U32 i = 0; i < DB_LANGUAGE_COUNT; i++) m_table[i] = i < LANGUAGE_JAPANESE ? pcEnglish : m_wide;
}

namespace {

const T_INFO_TEXT V("V");
const T_INFO_TEXT Percent("%");
const T_INFO_TEXT am("AM");
const T_INFO_TEXT pm("PM");

// The empty text in either form.
const char s_acEmpty[2] = {'\0', '\0'};
const char s_acInvalid8[] = "---";
// Three characters of two bytes, one written zero and the literal's own zero make 8 bytes. Copies
// by sizeof therefore carry the two-byte terminator along, as the 4 bytes of the narrow form carry
// theirs.
const char s_acInvalid16[] = "\0-\0-\0-\0";

// The waypoint slot table: banks 0-3 in bits 12-13, 3000 slots each; 0xFFFF is none.
constexpr U32 WAYPOINT_SLOTS_PER_BANK = 3000;
constexpr U32 WAYPOINT_NONE = 0xFFFF;

// The language is asked at each call and not cached, so a change of language takes effect with the
// next text that is formatted.
bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// Bytes of a text in the current form, without the terminator.
U32 s_u32Bytes(const char* p) {
  // strlen cannot serve the 16-bit form, because the high byte of a Latin letter is zero and would
  // end the count at once. There the loop looks for a zero pair: "AM" as 00 41 00 4D 00 00 counts
  // 4 bytes.
  if (!s_bWide()) return static_cast<U32>(strlen(p));
  U32 n = 0;
  while (p[n] != '\0' || p[n + 1] != '\0') n += 2;
  return n;
}

// A missing font or text measures 0, so a caller that passes no units or tenths font still gets a
// usable sum of widths.
U32 s_u32Width(const FONT_DEF* pFont, const char* pText) {
  if (pFont == nullptr || pText == nullptr) return 0;
  return G_STRING_u32GetWidth(pFont, pText);
}

// Formats one number into an 8-bit work buffer; FALSE for a value that is not finite.
constexpr size_t WORK = 64;
// A huge value is cut to 63 characters here without an error. The callers compare the length with
// s_u32MaxValueChars afterwards and turn such a text into "---".
bool s_bNumber(char (&out)[WORK], const char* format, double value) {
  if (!std::isfinite(value)) return false;
  snprintf(out, WORK, format, value);
  return true;
}

// The distance rule on a magnitude v in *pUnits; the units may change to feet or metres.
void s_vDistance(double v, UNIT_TYPE* pUnits, char (&out)[WORK], bool* pbOk) {
  // The limits sit half a last digit below 10 and 100, so that rounding cannot add a digit: 9.994
  // gives "9.99", 9.996 gives "10.0" and 99.96 gives "100". A NaN fails every comparison here and
  // is turned away in s_bNumber.
  const char* format = v >= 99.95 ? "%.0f" : (v < 9.995 ? "%.2f" : "%.1f");
  double shown = v;
  if (*pUnits == U_NAUT_MILES_FT) {
    // The unit is rewritten together with the value, so the caller must ask for the units text
    // after this call. For example, 0.05 nautical miles becomes 303.8 and reads "304" in feet.
    if (v < 0.1) shown = v * 6076.1, *pUnits = U_FEET, format = "%.0f";
  } else if (*pUnits == U_NAUT_MILES_M) {
    if (v < 0.1) shown = v * 1852.0, *pUnits = U_METRES, format = "%.0f";
  } else if (*pUnits == U_KM) {
    if (v < 1.0) shown = v * 1000.0, *pUnits = U_METRES, format = "%.2f";
  } else if (v < 0.1) {
    // Any unit not named above lands here and is scaled as statute miles: 0.05 becomes 264 feet.
    shown = v * 5280.0, *pUnits = U_FEET, format = "%.0f";
  }
  *pbOk = s_bNumber(out, format, shown);
}

void s_vDepth(double d, UNIT_TYPE units, bool bNoTenths, char (&out)[WORK], bool* pbOk) {
  const bool tenthsUnit = units == U_METRES || units == U_FEET || units == U_FATHOMS;
  // Tenths are dropped from 99.95 on, where "%.1f" would round up to "100.0": 99.94 reads "99.9"
  // and 99.96 reads "100". Units other than metres, feet and fathoms show whole numbers.
  const char* format = (!tenthsUnit || bNoTenths) ? "%.0f" : (d < 99.95 ? "%.1f" : "%.0f");
  *pbOk = s_bNumber(out, format, d);
}

// Copies 8-bit text into a readout string of `size` bytes in the current form.
void s_vStore8(char* pDest, U32 size, const char* pNarrow) {
  if (s_bWide()) {
    // The last two bytes are held back from the widening and zeroed below, so the text ends with a
    // 16-bit zero even when it was cut.
    U_WSTRING_vWidenNarrowText(pDest, pNarrow, size - 2);
    pDest[size - 2] = '\0';
    pDest[size - 1] = '\0';
  } else {
    snprintf(pDest, size, "%s", pNarrow);
  }
}

// The longest value text that fits the 40-byte value string: 39 bytes, or 19 characters.
U32 s_u32MaxValueChars(void) { return s_bWide() ? (T_INFO_VALUE_STRING_SIZE - 2) / 2 : T_INFO_VALUE_STRING_SIZE - 1; }

BOOLEAN s_bFetchU32(FOURCHARID id, U32* pValue) { return H_DATABASE_bFetchU32(id, pValue, nullptr, nullptr); }

// The low 12 bits could count to 4095, but a bank holds 3000 slots. 0x1BB7 is slot 2999 of bank 1
// and passes; 0x1BB8 would be slot 3000 and is refused.
bool s_bWaypointIndex(U32 u32Index) {
  if (u32Index == WAYPOINT_NONE || u32Index > 0xFFFF) return false;
  if ((u32Index & 0xC000) != 0) return false;  // banks 0-3 only
  return (u32Index & 0x0FFF) < WAYPOINT_SLOTS_PER_BANK;
}

// The waypoint name cut before the first character at which its width passes nMinWidth.
void s_vWaypointName(U32 u32Index, S32 nMinWidth, S32 nValueStringSize, const FONT_DEF* pFont, char* sValue) {
  // Clearing the whole output first gives an empty name on each early return, and also supplies
  // the terminator for the copy at the end, which moves only the kept characters.
  memset(sValue, 0, T_INFO_VALUE_STRING_SIZE);
  if (!s_bWaypointIndex(u32Index) || nMinWidth < 0) return;
  const U32 size = static_cast<U32>(std::clamp<S32>(nValueStringSize, 0, T_INFO_VALUE_STRING_SIZE));
  if (size < 2) return;
  char name[T_INFO_VALUE_STRING_SIZE + 2] = {};
  T_NAV_vCopyWaypointName(static_cast<U16>(u32Index), name, size);
  // The last byte is zeroed in both forms and the one before it only in the 16-bit form, so the
  // scan for the end of the name stops inside the buffer.
  name[size - 1] = '\0';
  if (size >= 2) name[size - 2] = s_bWide() ? '\0' : name[size - 2];
  const bool wide = s_bWide();
  const U32 unit = wide ? 2 : 1;
  const U32 bytes = std::min(s_u32Bytes(name), size - unit);
  U32 width = 0;
  U32 keep = 0;
  // Characters are measured one at a time and their widths added up. With 10-pixel characters and
  // nMinWidth 25, the third would bring the sum to 30, so two are kept. Stepping by unit keeps a
  // 16-bit character whole.
  while (keep < bytes) {
    char one[4] = {name[keep], wide ? name[keep + 1] : '\0', '\0', '\0'};
    width += s_u32Width(pFont, one);
    if (width > static_cast<U32>(nMinWidth)) break;
    keep += unit;
  }
  memcpy(sValue, name, keep);
}

}  // namespace

// In a 16-bit language u32Size must be at least 2, because the room for the terminator is
// subtracted from it as an unsigned number.
void T_INFO_vStore8(char* pDest, U32 u32Size, const char* pNarrow) { s_vStore8(pDest, u32Size, pNarrow); }

// The result points at static storage, which the caller must neither free nor write to.
const char* T_INFO_pcInvalidText(void) { return s_bWide() ? s_acInvalid16 : s_acInvalid8; }

// ---- The value texts

S32 T_INFO_nInfoStrings(char* sValue, const char** psUnits, BOOLEAN* pbDataValid, S32 nMinWidth, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                        DIGITS_FORMAT eDigitsFormat, U32 nLang, S32 nValueStringSize, S32* pnValueWidth,
                        S32* pnUnitsWidth) {
  DB_DATA_TYPE value{};
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES attributes{D_UNKNOWN, nullptr, 0};
  // This return comes before any output is touched, so a caller that needs defined texts for a
  // missing item must set them beforehand.
  if (!H_DATABASE_bFetch(fcid, &value, &bValid, &attributes)) return 0;
  // nLang indexes the text tables below, so a number outside them falls back to language 0.
  if (nLang >= DB_LANGUAGE_COUNT) nLang = 0;
  const bool noTenths = eDigitsFormat == NO_TENTHS;
  const DATA_TYPE type = attributes.DataType;
  UNIT_TYPE units = H_DATABASE_CurrentUnits(type);
  // The value is converted as a float whatever its type. The integer types below ignore this
  // result and read the integer member of the same union instead.
  const double converted = dConvertFromInternal(value.fVal, type, units);
  const char* unitsText = s_acEmpty;
  auto unitText = [&](UNIT_TYPE u) { return H_DATABASE_pcUnitsString(u, nLang); };
  char work[WORK] = {};
  bool ok = true;           // false: the value shows "---"
  bool inForm = false;      // work already holds text in the current form (not 8-bit)
  // The buffer is larger than the value string because the "IDWP" case copies a 128-byte text into
  // it. The length is checked against the value string before anything leaves the function.
  char formed[T_INFO_VALUE_STRING_SIZE + 120] = {};
  switch (type) {
    case D_UNKNOWN:
      snprintf(work, WORK, "%u", static_cast<unsigned>(value.u32Val));
      break;
    case D_TEMPERATURE:
      ok = s_bNumber(work, noTenths ? "%.0f" : "%.1f", converted);
      unitsText = unitText(units);
      break;
    case D_SPEED: {
      // Tenths disappear where they would need one more digit: 12.3 reads "12.3" in miles per hour
      // but "12" in the other speed units, while 9.9 keeps its tenth in all of them.
      const double limit = units == U_MPH ? 99.95 : 9.95;
      ok = s_bNumber(work, (noTenths || std::fabs(converted) >= limit) ? "%.0f" : "%.1f", converted);
      unitsText = unitText(units);
      break;
    }
    case D_DISTANCE:
      // s_vDistance may change units to feet or metres, so the units text has to be looked up
      // after it and not before.
      s_vDistance(std::fabs(converted), &units, work, &ok);
      unitsText = unitText(units);
      break;
    case D_HEADING: {
      double heading = converted;
      unitsText = unitText(units);
      if (units == U_DEG_MAGNETIC) {
        float variation = 0.0f;
        if (!H_DATABASE_bFetchFloat(FCID("IMGV"), &variation, nullptr, nullptr)) {
          ok = false;
          unitsText = s_acEmpty;
          break;
        }
        // Adding a full turn before the subtraction keeps the usual result positive: heading 10
        // with variation 15 gives 355. The next line catches what is still negative. Without a
        // variation no magnetic heading can be given, so the value shows "---" without units.
        heading = std::fmod(heading + 360.0 - variation, 360.0);
        if (heading < 0) heading += 360.0;
      }
      // From 359.5 on the format would round to "360", so north is written "000". Smaller headings
      // are padded, 7.2 becoming "007".
      if (heading >= 359.5) heading = 0.0;
      ok = s_bNumber(work, "%03.0f", heading);
      break;
    }
    case D_DEPTH:
      s_vDepth(converted, units, noTenths, work, &ok);
      unitsText = unitText(units);
      break;
    case D_DATETIME: {
      char clock[T_INFO_TIME_STRING_SIZE] = {};
      // The text is asked for in 8-bit form, even in a 16-bit language, because the common store
      // step further down does the widening.
      T_INFO_vFormatTimeAscii(static_cast<time_t>(value.u32Val), FALSE, FALSE, clock, nullptr, nullptr, FALSE);
      snprintf(work, WORK, "%s", clock);
      break;
    }
    case D_TIME: {
      // Below an hour the text is minutes and seconds, from an hour on hours and minutes: 125
      // gives "2:05" and 3725 gives "1:02". A negative time shows "---".
      const S32 s = value.s32Val;
      if (s < 0) {
        ok = false;
      } else if (s < 3600) {
        snprintf(work, WORK, "%d:%02d", s / 60, s % 60);
      } else {
        snprintf(work, WORK, "%d:%02d", s / 3600, (s % 3600) / 60);
      }
      break;
    }
    case D_LONG_TIME: {
      const S32 s = value.s32Val;
      if (s < 0) {
        ok = false;
      } else {
        snprintf(work, WORK, "%02d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
      }
      break;
    }
    case D_PRESSURE:
      ok = s_bNumber(work, (units == U_INCHESHG && !noTenths) ? "%.1f" : "%.0f", converted);
      unitsText = unitText(units);
      break;
    case D_VOLTAGE:
      ok = s_bNumber(work, noTenths ? "%.0f" : "%.1f", converted);
      unitsText = V.table()[nLang];
      break;
    case D_POSITION_LAT:
    case D_POSITION_LON: {
      U32 format = 0;
      if (!s_bFetchU32(FCID("SIPF"), &format) || !std::isfinite(value.fVal)) {
        ok = false;
        break;
      }
      // The formatter writes straight into formed, and inForm then keeps the store step from
      // widening the text a second time.
      U_NAV_vFormatPosition(type, value.fVal, formed, static_cast<NAV_FORMAT_ENUM>(format), nLang, IPS_SPACE);
      inForm = true;
      break;
    }
    case D_PERCENT:
      snprintf(work, WORK, "%u", static_cast<unsigned>(value.u32Val));
      unitsText = Percent.table()[nLang];
      break;
    case D_WAYPOINT:
      s_vWaypointName(value.u32Val, nMinWidth, nValueStringSize, pValueFont, formed);
      inForm = true;
      break;
    case D_FLOAT:
      ok = s_bNumber(work, "%.2f", value.fVal);
      break;
    case D_SIGNED32:
      snprintf(work, WORK, "%d", value.s32Val);
      break;
    case D_FIXED_POINT:
      // The integer carries 16 fraction bits, so 98304 reads "1.50".
      snprintf(work, WORK, "%.2f", value.s32Val / 65536.0);
      break;
    case D_ELEVATION_ANGLE:
      snprintf(work, WORK, "%d", value.s32Val);
      unitsText = unitText(U_DEG_GEOMETRIC);
      break;
    default:
      snprintf(work, WORK, "%08x", static_cast<unsigned>(value.u32Val));
      break;
  }
  if (fcid == FCID("IDWP")) {
    // The trolling motor's destination: the name of its active navigation item.
    char target[128] = {};
    // This replaces whatever the switch produced for the item, including a failed result, and
    // reports the item as not valid although a text is shown. Zeroing the last two bytes ends the
    // text in either form.
    T_NAV_INFOBOX_vGetVectroActiveStr(target, nullptr, FALSE);
    target[sizeof target - 1] = '\0';
    target[sizeof target - 2] = '\0';
    memset(formed, 0, sizeof formed);
    memcpy(formed, target, std::min<size_t>(sizeof target, sizeof formed));
    inForm = true;
    ok = true;
    unitsText = s_acEmpty;
    bValid = FALSE;
  } else if (fcid == FCID("IHDC")) {
    BOOLEAN compass = FALSE;
    // The heading needs both the "IPCD" flag and a valid item, otherwise "---" appears. The
    // validity handed to the caller stays that of the item itself.
    if (!(H_DATABASE_bFetchBoolean(FCID("IPCD"), &compass, nullptr, nullptr) && compass && bValid)) ok = false;
  }
  if (pbDataValid != nullptr) *pbDataValid = bValid;
  // Every number is written bounded by the value string: a text that would not fit shows "---".
  if (ok && !inForm && strlen(work) > s_u32MaxValueChars()) ok = false;
  if (ok && inForm && s_u32Bytes(formed) > T_INFO_VALUE_STRING_SIZE - (s_bWide() ? 2 : 1)) ok = false;
  if (sValue != nullptr) {
    memset(sValue, 0, T_INFO_VALUE_STRING_SIZE);
    if (!ok) {
      memcpy(sValue, T_INFO_pcInvalidText(), s_bWide() ? sizeof s_acInvalid16 : sizeof s_acInvalid8);
    } else if (inForm) {
      memcpy(sValue, formed, s_u32Bytes(formed));
    } else {
      s_vStore8(sValue, T_INFO_VALUE_STRING_SIZE, work);
    }
  }
  if (psUnits != nullptr) *psUnits = unitsText;
  // Widths.
  const char* shown = sValue;
  // Without sValue the same text is built here, so a caller that only wants the widths gets the
  // numbers it would get with a buffer.
  char local[T_INFO_VALUE_STRING_SIZE] = {};
  if (shown == nullptr) {
    if (!ok) {
      memcpy(local, T_INFO_pcInvalidText(), s_bWide() ? sizeof s_acInvalid16 : sizeof s_acInvalid8);
    } else if (inForm) {
      memcpy(local, formed, s_u32Bytes(formed));
    } else {
      s_vStore8(local, sizeof local, work);
    }
    shown = local;
  }
  S32 valueWidth;
  char integer[T_INFO_VALUE_STRING_SIZE] = {};
  char* tenths = nullptr;
  if (eDigitsFormat == SMALL_TENTHS && pTenthsFont != pValueFont &&
      T_INFO_pSplitTenths(const_cast<char*>(shown), integer, &tenths, FALSE)) {
    // With small tenths the width is an estimate: the integer part, one digit as wide as '4', and
    // 8 pixels for the decimal point. "7.2" thus measures "7" plus one tenths digit plus 8.
    valueWidth = static_cast<S32>(s_u32Width(pValueFont, integer) +
                                  (pTenthsFont == nullptr ? 0 : G_FONTS_u32GetWidth(pTenthsFont, '4')) + 8);
  } else {
    valueWidth = static_cast<S32>(s_u32Width(pValueFont, shown));
  }
  const S32 unitsWidth = static_cast<S32>(s_u32Width(pUnitsFont, unitsText));
  if (pnValueWidth != nullptr) *pnValueWidth = valueWidth;
  if (pnUnitsWidth != nullptr) *pnUnitsWidth = unitsWidth;
  return valueWidth + unitsWidth;
}

void T_INFO_vGetData(FOURCHARID fcid, BOOLEAN* pbDataValid, char* psValue, char* psUnits,
                     const FONT_DEF* pValueFont, const FONT_DEF* pUnitFont, U32 nLang) {
  const char* units = nullptr;
  const S32 width = T_INFO_nInfoStrings(psValue, &units, pbDataValid, 1, fcid, pValueFont, pUnitFont, pValueFont,
                                        DONT_FORCE, nLang, 4, nullptr, nullptr);
  (void)width;
  if (psUnits == nullptr) return;
  const bool wide = s_bWide();
  memset(psUnits, 0, T_INFO_UNITS_STRING_SIZE);
  // units stays NULL when the item is missing, so both a missing item and one without units end in
  // the two blanks.
  if (units == nullptr || s_u32Bytes(units) == 0) {
    s_vStore8(psUnits, T_INFO_UNITS_STRING_SIZE, "  ");
    return;
  }
  // Bounded and terminated: 19 bytes, or 9 characters and the 16-bit zero.
  U32 bytes = std::min(s_u32Bytes(units), T_INFO_UNITS_STRING_SIZE - (wide ? 2 : 1));
  if (wide) bytes &= ~1u;
  memcpy(psUnits, units, bytes);
}

// ---- Time and date

void T_INFO_vFormatTimeAscii(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                             BOOLEAN* pbBlinkStateOn, BOOLEAN bForceUnicode) {
  if (pbBlinkStateOn != nullptr) *pbBlinkStateOn = T_INFO_bBlinkState();
  const bool wide = s_bWide();
  // Widening needs both a 16-bit language and the caller's request. Without the request the texts
  // stay 8-bit in each language, for callers that widen them later.
  const bool widen = wide && bForceUnicode;
  auto store = [&](char* pDest, const char* pNarrow) {
    memset(pDest, 0, T_INFO_TIME_STRING_SIZE);
    if (widen) {
      U_WSTRING_vWidenNarrowText(pDest, pNarrow, T_INFO_TIME_STRING_SIZE - 2);
    } else {
      snprintf(pDest, T_INFO_TIME_STRING_SIZE, "%s", pNarrow);
    }
  };
  if (nTime == 0) {
    // Two zero bytes make an empty text in either form.
    if (sTime != nullptr) memset(sTime, 0, 2);
    if (sDate != nullptr) memset(sDate, 0, 2);
    return;
  }
  S32 zone = 0;
  U32 daylight = 0;
  if (H_DATABASE_bFetchS32(FCID("SLTZ"), &zone, nullptr, nullptr) &&
      H_DATABASE_bFetchU32(FCID("SDST"), &daylight, nullptr, nullptr)) {
    // The zone counts minutes and daylight saving adds an hour: -300 with daylight saving shifts
    // by -18000 + 3600 = -14400 seconds. If either setting is missing no shift is made.
    // localtime_r applies the process's own time zone on top of this.
    nTime += static_cast<time_t>(zone) * 60 + (daylight != 0 ? 3600 : 0);
  }
  struct tm parts {};
  if (localtime_r(&nTime, &parts) == nullptr) memset(&parts, 0, sizeof parts);
  char text[T_INFO_TIME_STRING_SIZE] = {};
  if (sTime != nullptr) {
    U32 timeFormat = 0;
    if (!s_bFetchU32(FCID("SITF"), &timeFormat)) {
      store(sTime, "---");
    } else if (timeFormat == 4) {
      if (bIncludeSeconds) {
        snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
      } else {
        snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour, parts.tm_min);
      }
      store(sTime, text);
    } else {
      // Hours 0 and 12 both leave remainder 0 and read 12; 13 reads 1.
      int hour = parts.tm_hour % 12;
      if (hour == 0) hour = 12;
      const bool afternoon = parts.tm_hour >= 12;
      if (!widen) {
        const char* suffix = bIncludeAMPM ? (afternoon ? " PM" : " AM") : "";
        if (bIncludeSeconds) {
          snprintf(text, sizeof text, "%d:%02d:%02d%s", hour, parts.tm_min, parts.tm_sec, suffix);
        } else {
          snprintf(text, sizeof text, "%d:%02d%s", hour, parts.tm_min, suffix);
        }
        store(sTime, text);
      } else {
        if (bIncludeSeconds) {
          snprintf(text, sizeof text, "%d:%02d:%02d ", hour, parts.tm_min, parts.tm_sec);
        } else {
          snprintf(text, sizeof text, "%d:%02d", hour, parts.tm_min);
        }
        store(sTime, text);
        if (bIncludeAMPM) {
          const U32 nLang = static_cast<U32>(nCurrentLanguage());
          const char* marker = (afternoon ? pm : am).table()[nLang];
          U32 at = 0;
          while (sTime[at] != '\0' || sTime[at + 1] != '\0') at += 2;
          U32 add = 0;
          while (marker[add] != '\0' || marker[add + 1] != '\0') add += 2;
          // The marker is cut so that the 16-bit zero still fits. No terminator is written after
          // it, because store has cleared the whole buffer. Reading the marker in pairs is right
          // here, since this branch runs only in a 16-bit language.
          add = std::min<U32>(add, T_INFO_TIME_STRING_SIZE - 2 - at);
          memcpy(sTime + at, marker, add);
        }
      }
    }
  }
  if (sDate != nullptr) {
    U32 dateFormat = 0;
    if (!s_bFetchU32(FCID("SIDF"), &dateFormat)) {
      store(sDate, "---");
    } else {
      // The second modulo keeps years before 2000 from going negative: 1999 gives -1, then 99, and
      // 2025 gives 25.
      const int year = ((parts.tm_year + 1900 - 2000) % 100 + 100) % 100;
      const int month = parts.tm_mon + 1;
      if (dateFormat == 1) {
        snprintf(text, sizeof text, "%02d.%02d.%02d", parts.tm_mday, month, year);
      } else if (dateFormat == 2) {
        snprintf(text, sizeof text, "%02d.%02d.%02d", year, month, parts.tm_mday);
      } else {
        snprintf(text, sizeof text, "%02d/%02d/%02d", month, parts.tm_mday, year);
      }
      store(sDate, text);
    }
  }
}

void T_INFO_vFormatTime(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                        BOOLEAN* pbBlinkStateOn) {
  T_INFO_vFormatTimeAscii(nTime, bIncludeSeconds, bIncludeAMPM, sTime, sDate, pbBlinkStateOn, TRUE);
}

// ---- Distance and depth

void T_INFO_vFormatDistance(double dDistance, UNIT_TYPE* punits, char* sValue) {
  if (punits == nullptr || sValue == nullptr) return;
  char work[WORK] = {};
  bool ok = true;
  s_vDistance(std::fabs(dDistance), punits, work, &ok);
  // The replacement happens in the 8-bit work text, so "---" is widened like any other value.
  if (!ok || strlen(work) > s_u32MaxValueChars()) snprintf(work, WORK, "---");
  s_vStore8(sValue, T_INFO_VALUE_STRING_SIZE, work);
}

void T_INFO_vFormatDepth(double dDistance, UNIT_TYPE units, char* sValue, BOOLEAN bNoTenths) {
  if (sValue == nullptr) return;
  char work[WORK] = {};
  bool ok = true;
  // Unlike T_INFO_vFormatDistance, which takes a value already in its unit, this converts from the
  // internal unit itself.
  s_vDepth(dConvertFromInternal(dDistance, D_DEPTH, units), units, bNoTenths != FALSE, work, &ok);
  if (!ok || strlen(work) > s_u32MaxValueChars()) snprintf(work, WORK, "---");
  s_vStore8(sValue, T_INFO_VALUE_STRING_SIZE, work);
}

BOOLEAN T_INFO_pSplitTenths(char* pSource, char* pInteger, char** ppTenths, BOOLEAN bKeepDecimal) {
  if (pInteger == nullptr || ppTenths == nullptr) return FALSE;
  if (pSource == nullptr) {
    *ppTenths = nullptr;
    return FALSE;
  }
  const bool wide = s_bWide();
  const U32 unit = wide ? 2 : 1;
  const U32 bytes = s_u32Bytes(pSource);
  // The whole text is copied before the search, so pInteger holds the complete value when there is
  // no decimal point. No size is passed, so pInteger must have room for all of pSource and its
  // terminator.
  memcpy(pInteger, pSource, bytes);
  pInteger[bytes] = '\0';
  if (wide) pInteger[bytes + 1] = '\0';
  for (U32 at = 0; at < bytes; at += unit) {
    const bool point = wide ? (pSource[at] == '\0' && pSource[at + 1] == '.') : pSource[at] == '.';
    if (!point) continue;
    *ppTenths = pSource + at;
    // For "12.3" the integer part becomes "12", or "12." with bKeepDecimal. *ppTenths shows ".3"
    // in both cases, as pSource itself is not changed.
    const U32 end = bKeepDecimal ? at + unit : at;
    pInteger[end] = '\0';
    if (wide) pInteger[end + 1] = '\0';
    return TRUE;
  }
  *ppTenths = nullptr;
  return FALSE;
}
