// The two 8-bit code pages of the screen fonts, as one table of Unicode characters with their
// byte in each set. One table serves the name conversion of the trolling-motor link and the
// TrueType drawing of 8-bit text.
#pragma once

#include "base/types.h"

typedef U16 UCHAR16;  // a Unicode unit in the processor's byte order

struct CODEPAGE_ROW {
  UCHAR16 uChar;
  U8 u8Set1;  // byte in FONT_SET_1 (charmap 0); 0: not in the set
  U8 u8Set2;  // byte in FONT_SET_2 (charmap 1); 0: not in the set
};

constexpr U32 U_CODEPAGE_ROW_COUNT = 312;
extern const CODEPAGE_ROW U_CODEPAGE_aRows[U_CODEPAGE_ROW_COUNT];

// The Unicode character of byte u8Byte in charmap nCharmap (0 or 1); FALSE when the set has no
// character at that byte (or the charmap is neither).
BOOLEAN U_CODEPAGE_bToUnicode(int nCharmap, U8 u8Byte, UCHAR16* puChar);
// The byte of a character in charmap nCharmap; FALSE when the set lacks it.
BOOLEAN U_CODEPAGE_bFromUnicode(int nCharmap, UCHAR16 uChar, U8* pu8Byte);
