// The name alphabets of the 27 languages: the characters a name editor steps through, forwards
// and backwards, in 8-bit text and in 16-bit text. Pure tables, no lock.
#pragma once

#include "base/types.h"

// The alphabet of language u32Language as 8-bit text (the 16-bit languages and any unknown
// number: the English one).
const char* T_NAV_pAlphabet(U32 u32Language);
// The character after c; after the last, and for a character not in the alphabet, the first.
char T_NAV_cNextCharInAlphabet(U32 u32Language, char c);
// The character before c; for the first, and for a character not in the alphabet, the last.
char T_NAV_cPrevCharInAlphabet(U32 u32Language, char c);
// The same over 16-bit characters (processor order): the Japanese alphabet for Japanese, the
// English alphabet in 16-bit form for every other language (also while English is current).
U16 T_NAV_u16NextWCharInAlphabet(U32 u32Language, U16 c);
U16 T_NAV_u16PrevWCharInAlphabet(U32 u32Language, U16 c);
