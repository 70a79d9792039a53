// Readout texts: a data-store item turned into its value and units texts in the user's units
// and digits format, and the time, date, distance and depth texts the views share. Plain
// functions on the caller's thread; screen texts are 8-bit, or 16-bit big-endian while a 16-bit
// language is active (numbers are formatted 8-bit and widened).
#pragma once

#include <ctime>

#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"

typedef enum tag_DIGITS_FORMAT : U32 {
  DONT_FORCE = 0,    // use setting "SFMT"
  SMALL_TENTHS = 1,  // the part from the decimal point on in the smaller tenths font
  LARGE_TENTHS = 2,  // tenths in the value font
  NO_TENTHS = 3,     // whole numbers where the format allows
} DIGITS_FORMAT;

// Buffer sizes of the readout texts.
constexpr U32 T_INFO_VALUE_STRING_SIZE = 40;
constexpr U32 T_INFO_UNITS_STRING_SIZE = 20;
constexpr U32 T_INFO_TIME_STRING_SIZE = 60;

// Fetches fcid and writes its value text into sValue (40 bytes) and a reference to its units
// text into *psUnits; *pbDataValid receives the validity. Returns value width + units width in
// pixels (also through the optional out-pointers). A missing item returns 0 and writes nothing.
// A value that is not finite or does not fit the value string shows "---". nMinWidth and
// nValueStringSize only matter for waypoint names (cut to nMinWidth pixels).
S32 T_INFO_nInfoStrings(char* sValue, const char** psUnits, BOOLEAN* pbDataValid, S32 nMinWidth, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                        DIGITS_FORMAT eDigitsFormat, U32 nLang, S32 nValueStringSize, S32* pnValueWidth,
                        S32* pnUnitsWidth);
// The texts of an item with tenths in the value font; the units text is copied into psUnits
// (20 bytes, terminated), two blanks when there is none or the item is missing (sValue is then
// left untouched).
void T_INFO_vGetData(FOURCHARID fcid, BOOLEAN* pbDataValid, char* psValue, char* psUnits,
                     const FONT_DEF* pValueFont, const FONT_DEF* pUnitFont, U32 nLang);

// Local time and date texts (60 bytes each; either may be NULL). *pbBlinkStateOn receives the
// blink phase. Time 0 gives empty texts. Missing settings "SITF" or "SIDF" give "---".
void T_INFO_vFormatTimeAscii(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                             BOOLEAN* pbBlinkStateOn, BOOLEAN bForceUnicode);
void T_INFO_vFormatTime(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                        BOOLEAN* pbBlinkStateOn);
// A distance (in *punits, already converted) as text; short distances move to feet or metres,
// which is written back to *punits. sValue holds 40 bytes.
void T_INFO_vFormatDistance(double dDistance, UNIT_TYPE* punits, char* sValue);
// A depth in the internal unit as text in units. sValue holds 40 bytes.
void T_INFO_vFormatDepth(double dDistance, UNIT_TYPE units, char* sValue, BOOLEAN bNoTenths);
// Copies pSource into pInteger, ended at its decimal point (just after it with bKeepDecimal);
// *ppTenths points at the decimal point in pSource, or NULL. TRUE when there is one; FALSE and
// nothing done when pInteger or ppTenths is NULL. Either text form.
BOOLEAN T_INFO_pSplitTenths(char* pSource, char* pInteger, char** ppTenths, BOOLEAN bKeepDecimal);

// The invalid text "---" in the current text form.
const char* T_INFO_pcInvalidText(void);

// A text table of the 27 languages holding one English text (at most 47 characters): 8-bit in
// languages 0-21, big-endian 16-bit in the 16-bit languages 22-26, until translations exist.
// Copies 8-bit text into a string of u32Size bytes in the current text form (widened and ended
// by the 16-bit zero in the 16-bit languages), cut to fit.
void T_INFO_vStore8(char* pDest, U32 u32Size, const char* pNarrow);

class T_INFO_TEXT {
 public:
  explicit T_INFO_TEXT(const char* pcEnglish);
  T_INFO_TEXT(const T_INFO_TEXT&) = delete;
  T_INFO_TEXT& operator=(const T_INFO_TEXT&) = delete;
  DB_TEXT_TABLE table() const { return m_table; }
  operator DB_TEXT_TABLE() const { return m_table; }

 private:
  char m_wide[2 * 48 + 2];
  const char* m_table[DB_LANGUAGE_COUNT];
};
