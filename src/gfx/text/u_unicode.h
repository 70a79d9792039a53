// Conversion between the fonts' own 8-bit code pages and Unicode units, for the names the
// trolling-motor link exchanges.
#pragma once

#include "base/types.h"
#include "gfx/text/u_codepage.h"

typedef enum tag_FONT_SET : U32 { FONT_SET_1 = 0, FONT_SET_2 = 1, FONT_SET_3 = 2, FONT_SET_4 = 3 } FONT_SET;

// The font set of each language: set 1 for 0..14 and 18..21, set 2 for 15..17 (Croatian,
// Russian, Bulgarian), set 3 for Japanese, set 4 for 23..26.
extern const FONT_SET g_eFontSet[27];

// 8-bit text of the language's set to Unicode units: at most nMaxLen - 1 characters and a
// zero unit; "." for a byte the set lacks. Empty for a 16-bit language, a language above 26
// or nMaxLen <= 1.
void U_UNICODE_vFromYv(UCHAR16* uStr, const char* yvStr, int nMaxLen, U32 u32Language);
// Unicode units to 8-bit text of the language's set: characters the set lacks are left out,
// at most nMaxLen - 1 bytes and a zero. When nothing is written (or the language or the
// length do not qualify), "U-ERR" and its zero: the buffer holds at least six bytes.
void U_UNICODE_vToYv(char* yvStr, const UCHAR16* uStr, int nMaxLen, U32 u32Language);
