// Screen texts in 8-bit and 16-bit form. A process-wide flag says whether a 16-bit language
// (22..26) is active; every function then treats its char* arguments either as 8-bit strings
// (doing what the matching byte-string function does) or as 16-bit strings: big-endian units
// ending in two zero bytes. Lengths and maxima count bytes; a maximum of 0 means none.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "core/store/h_language.h"  // U_WSTRING_ENGLISH_TEXTS

U32 U_WSTRING_u32w_strlen(const char* pUniStr, BOOLEAN bForceUnicode);
// 16-bit: copies the measured length (limited to u32MaxLen, rounded down to even) and writes
// the 16-bit zero when no maximum is given or room is left below it, as strncpy does.
void U_WSTRING_vw_strncpy(char* pDest, const char* pSource, U32 u32MaxLen, BOOLEAN bForceUnicode);
void U_WSTRING_vw_strncat(char* pDest, const char* pSource, U32 u32MaxLen, BOOLEAN bForceUnicode);
S32 U_WSTRING_s32w_strncmp(const char* pSource1, const char* pSource2, U32 u32MaxLen);
char* U_WSTRING_pw_strchr(const char* pSource, S32 sChar);
char* U_WSTRING_pw_strstr(const char* pS1, const char* pS2);

// Widening: 16-bit mode copies a source that passes the 16-bit test as it is, and widens any
// other source byte by byte.
void U_WSTRING_vAscii2Unicode(char* pUnicode, const char* pASCII, U32 u32MaxLen, BOOLEAN bForceUnicode);
void U_WSTRING_vAscii2UnicodeCat(char* pUnicode, const char* pASCII, U32 u32MaxLen);
// Widens text the caller knows to be 8-bit, whatever the language and without the 16-bit
// test (so "0" followed by a degree sign stays two characters): each byte b becomes {0, b};
// at most u32MaxLen / 2 bytes when a maximum is given, the 16-bit zero when room is left.
void U_WSTRING_vWidenNarrowText(char* pUnicode, const char* pASCII, U32 u32MaxLen);
// Narrowing: 16-bit mode maps full-width forms and the ideographic space to ASCII, drops
// 0xFDD0..0xFDFF and writes "_" for units above 0xFE; a source failing the 16-bit test is
// copied bytewise, within u32MaxLen - 1 bytes and a zero when a maximum is given.
void U_WSTRING_vUnicode2Ascii(char* pASCII, const char* pUnicode, U32 u32MaxLen, BOOLEAN bForceUnicode);
// Widens freshly formatted 8-bit text in place while a 16-bit language is active (at most
// 160 bytes of it); the buffer holds twice the text's length and two bytes.
void U_WSTRING_vReplaceNarrowWithWide(char* pString);
// Substitutes "#" (and, when bBraceBracketed, "{name}") placeholders by the arguments in
// turn; the output buffer holds the template and the arguments.
void U_WSTRING_vReplaceCrossHatchWithWString(const char* pUnicodeIn, char* pUnicodeOut, char** pArgStrings,
                                             int nArgCount, BOOLEAN bFixedWidth, BOOLEAN bBraceBracketed);
// As above with 8-bit arguments: at most 10 of them, each cut at 15 characters.
void U_WSTRING_vReplaceCrossHatchWithNString(const char* pUnicodeIn, char* pUnicodeOut, char** pArgStrings,
                                             int nArgCount, BOOLEAN bFixedWidth, BOOLEAN bBraceBracketed);
BOOLEAN U_WSTRING_bIsStringNull(const char* pString);
// TRUE when u16Unicode is u16Char or its full-width form.
BOOLEAN U_WSTRING_bIsCharEqual(U16 u16Unicode, U16 u16Char);
