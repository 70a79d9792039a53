// Latitude and longitude texts: a hemisphere letter in the language, an optional blank, then
// degrees in one of three formats with "º" (byte 0xBA of the fonts' code page); and reading such
// a text back. Texts are 8-bit or 16-bit big-endian by the current language.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"

// The position members of the date, time and position format enumeration.
enum NAV_FORMAT_ENUM : U32 {
  F_DD_DDDDD = 5,   // decimal degrees
  F_DD_MM_MMM = 6,  // degrees and decimal minutes (also any other value)
  F_DD_MM_SS = 7,   // degrees, minutes and seconds
};

enum INFO_POSITION_SPACING : U32 {
  IPS_NO_SPACE = 0,
  IPS_SPACE = 1,
};

// The hemisphere letters by language (27 entries; English "N", "S", "E", "W").
extern const char* const Direction_N[27];
extern const char* const Direction_S[27];
extern const char* const Direction_E[27];
extern const char* const Direction_W[27];

// Writes a latitude (eType D_POSITION_LAT) or longitude (any other type) in degrees, negative
// south or west, into sValue (room for 4 + 2 + 30 characters of the language's width).
void U_NAV_vFormatPosition(DATA_TYPE eType, double dValue, char* sValue, NAV_FORMAT_ENUM eFormat, U32 nLang,
                           INFO_POSITION_SPACING ePositionHasSpace);
// Reads such a text (at most 20 bytes, 16-bit: 40, after the letter and blank) into *pdValue;
// TRUE when the hemisphere letter of the current language is recognised.
BOOLEAN U_NAV_bParsePosition(DATA_TYPE eType, const char* sValue, double* pdValue, NAV_FORMAT_ENUM eFormat,
                             U32 nLang);

// The language width query (U_WSTRING_bIsUnicodeLanguage unless replaced, for tests).
typedef BOOLEAN (*U_NAV_UNICODE_QUERY)(void);
void U_NAV_vSetUnicodeLanguageQuery(U_NAV_UNICODE_QUERY pfnQuery);
