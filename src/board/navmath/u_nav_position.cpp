/*
 * Writes a latitude or longitude as text and reads such text back. Both directions first ask the
 * same width query, which settles whether a character takes one byte or two and how the text ends.
 * The writer puts down the hemisphere letter, then an optional blank, then digits formatted in 8
 * bits and widened as they are appended. The reader needs that blank, narrows the rest to bytes,
 * adds up the parts and takes the sign from the letter. The query pointer is the only state kept
 * here between calls.
 */
#include "board/navmath/u_nav_position.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/store/h_language.h"

// The English letter in every 8-bit language, its 16-bit form in the 16-bit languages (22-26),
// until translations exist.
#define DIRECTION_TABLE(name, eight, sixteen)                                                              \
  const char* const name[27] = {eight, eight, eight, eight, eight, eight, eight, eight, eight, eight,  \
                                eight, eight, eight, eight, eight, eight, eight, eight, eight, eight,  \
                                eight, eight, sixteen, sixteen, sixteen, sixteen, sixteen}
// The 16-bit literal holds 0, the letter, 0 and the implied closing 0: one big-endian unit and the
// two-byte terminator that s_length looks for.
DIRECTION_TABLE(Direction_N, "N", "\0N\0");
DIRECTION_TABLE(Direction_S, "S", "\0S\0");
DIRECTION_TABLE(Direction_E, "E", "\0E\0");
DIRECTION_TABLE(Direction_W, "W", "\0W\0");
#undef DIRECTION_TABLE

namespace {

U_NAV_UNICODE_QUERY s_pfnQuery = nullptr;
constexpr char DEGREE = static_cast<char>(0xBA);
constexpr size_t NUMBER_MAX = 30;
constexpr size_t PARSE_MAX_8 = 20;
constexpr size_t PARSE_MAX_16 = 40;

bool s_bUnicode() { return (s_pfnQuery != nullptr ? s_pfnQuery() : U_WSTRING_bIsUnicodeLanguage()) != FALSE; }

size_t s_length(const char* p, bool bUnicode) {
  if (!bUnicode) return strlen(p);
  size_t n = 0;
  while (p[n] != 0 || p[n + 1] != 0) n += 2;
  return n;
}

// Copies at most maxBytes of a text of the language's width, terminated.
void s_vCopy(char* dest, const char* src, size_t maxBytes, bool bUnicode) {
  size_t n = std::min(s_length(src, bUnicode), maxBytes);
  if (bUnicode) n &= ~static_cast<size_t>(1);
  memcpy(dest, src, n);
  dest[n] = 0;
  if (bUnicode) dest[n + 1] = 0;
}

// Appends an 8-bit text, widened to {0, byte} units in a 16-bit language.
void s_vAppend(char* dest, const char* ascii, bool bUnicode) {
  size_t end = s_length(dest, bUnicode);
  for (const char* p = ascii; *p != 0; p++) {
    if (bUnicode) dest[end++] = 0;
    dest[end++] = *p;
  }
  dest[end] = 0;
  if (bUnicode) dest[end + 1] = 0;
}

U32 s_firstChar(const char* p, bool bUnicode) {
  if (!bUnicode) return static_cast<U8>(p[0]);
  return static_cast<U32>(static_cast<U8>(p[0])) << 8 | static_cast<U8>(p[1]);
}

}  // namespace

void U_NAV_vSetUnicodeLanguageQuery(U_NAV_UNICODE_QUERY pfnQuery) { s_pfnQuery = pfnQuery; }

void U_NAV_vFormatPosition(DATA_TYPE eType, double dValue, char* sValue, NAV_FORMAT_ENUM eFormat, U32 nLang,
                           INFO_POSITION_SPACING ePositionHasSpace) {
  if (sValue == nullptr) return;
  const bool bUnicode = s_bUnicode();
  const bool bLat = eType == D_POSITION_LAT;
  // A language outside the tables uses entry 0.
  const U32 lang = nLang < 27 ? nLang : 0;
  const char* const* letter = bLat ? (dValue < 0 ? Direction_S : Direction_N) : (dValue < 0 ? Direction_W : Direction_E);
  s_vCopy(sValue, letter[lang], 4, bUnicode);
  if (ePositionHasSpace == IPS_SPACE) s_vAppend(sValue, " ", bUnicode);

  const double v = std::fabs(dValue);
  char number[NUMBER_MAX + 1];
  if (eFormat == F_DD_DDDDD) {
    // The width counts the point and the decimals: 5.5 becomes 05.50000 as a latitude and
    // 005.50000 as a longitude.
    snprintf(number, sizeof number, bLat ? "%08.5f\xBA" : "%09.5f\xBA", v);
  } else if (eFormat == F_DD_MM_SS) {
    double d = std::floor(v);
    const double m = (v - d) * 60;
    double mm = std::floor(m);
    double s = std::floor(0.5 + (m - mm) * 60);
    // s is whole by now, so this catches a rounded-up 60 and carries it: 12.99999 degrees gives 59
    // minutes and 60 seconds, which becomes 13 degrees, 0 minutes and 0 seconds.
    if (s >= 59.5) {
      s = 0;
      mm += 1;
    }
    if (mm >= 59.5) {
      mm = 0;
      d += 1;
    }
    snprintf(number, sizeof number, bLat ? "%02.0f\xBA%02.0f'%02.0f\"" : "%03.0f\xBA%02.0f'%02.0f\"", d, mm, s);
  } else {
    double d = std::floor(v);
    double m = (v - d) * 60;
    // From 59.9995 on, three decimals would print as 60.000, so the carry comes before the
    // formatting.
    if (m >= 59.9995) {
      m = 0;
      d += 1;
    }
    snprintf(number, sizeof number, bLat ? "%02.0f\xBA%06.3f'" : "%03.0f\xBA%06.3f'", d, m);
  }
  s_vAppend(sValue, number, bUnicode);
}

BOOLEAN U_NAV_bParsePosition(DATA_TYPE eType, const char* sValue, double* pdValue, NAV_FORMAT_ENUM eFormat,
                             U32 nLang) {
  (void)eFormat;
  (void)nLang;
  if (sValue == nullptr || pdValue == nullptr) return FALSE;
  const bool bUnicode = s_bUnicode();
  char text[PARSE_MAX_8 + 1] = {};
  if (bUnicode) {
    if (s_length(sValue, true) < 4) return FALSE;
    const U32 blank = s_firstChar(sValue + 2, true);
    if (blank != 0x0020 && blank != 0x3000) return FALSE;
    // Narrow at most 40 bytes from the third character on.
    size_t n = 0;
    // Takes at most 20 units; the zeroed 21-byte array keeps the result terminated.
    for (size_t i = 4; i + 1 < 4 + PARSE_MAX_16 && (sValue[i] != 0 || sValue[i + 1] != 0); i += 2) {
      text[n++] = sValue[i + 1];
    }
  } else {
    if (sValue[0] == 0 || sValue[1] != ' ') return FALSE;
    strncpy(text, sValue + 2, PARSE_MAX_8);
  }

  double value = 0;
  // strtod stops at the next mark, so each part is read from just after the previous one: 12
  // degrees 30 minutes 36 seconds gives 12 + 0.5 + 0.01 = 12.51. Without a degree mark the value
  // stays 0, and seconds count only after a minute mark.
  if (char* degree = strchr(text, DEGREE)) {
    value = strtod(text, nullptr);
    if (char* minute = strchr(degree + 1, '\'')) {
      value += strtod(degree + 1, nullptr) / 60;
      if (strchr(minute + 1, '"') != nullptr) value += strtod(minute + 1, nullptr) / 3600;
    }
  }
  *pdValue = value;

  const bool bLat = eType == D_POSITION_LAT;
  const int lang = nCurrentLanguage();
  const U32 first = s_firstChar(sValue, bUnicode);
  const char* negative = bLat ? Direction_S[lang] : Direction_W[lang];
  const char* positive = bLat ? Direction_N[lang] : Direction_E[lang];
  if (first == s_firstChar(negative, bUnicode)) {
    *pdValue = -value;
    return TRUE;
  }
  // When neither letter matches the result is FALSE, but *pdValue already holds the unsigned
  // value; the earlier FALSE returns leave it untouched.
  return first == s_firstChar(positive, bUnicode) ? TRUE : FALSE;
}
