// The chart engine's own small string library for zero-terminated 8-bit text: copies,
// comparisons, an integer-to-text converter and a one-conversion number formatter. Plain
// functions without state; every one is reentrant.
//
// The destinations must be large enough: nothing here knows the size of a buffer.
// Comparisons take each byte as a signed char, so bytes from 0x80 up sort before ASCII.
#pragma once

#include "engine/engine_types.h"

// Bytes before the terminator.
SINT ut_strlen(const char* s);
// Copies src with its terminator; returns dst.
char* ut_strcpy(char* dst, const char* src);
// n <= 0 writes nothing; else copies up to n bytes, stopping at src's terminator, and always
// writes a terminator after them (so up to n + 1 bytes). No padding. Returns dst.
char* ut_strncpy(char* dst, const char* src, SINT n);
// Appends src at dst's terminator; returns dst.
char* ut_strcat(char* dst, const char* src);
// n <= 0 writes nothing; else appends up to n bytes of src and a terminator. Returns dst.
char* ut_strncat(char* dst, const char* src, SINT n);
// Difference of the first differing bytes taken as signed chars; 0 when equal.
SINT ut_strcmp(const char* a, const char* b);
// As ut_strcmp after turning "A".."Z" (only these) to lower case on both sides.
SINT ut_stricmp(const char* a, const char* b);
// As ut_stricmp over at most n characters; 0 when n <= 0.
SINT ut_strnicmp(const char* a, const char* b, SINT n);

// The value as text in base 10 (with "-" for a negative value; the most negative value
// converts as its unsigned magnitude), 2 or 16 (its 32 bits as unsigned, lower-case digits).
// No padding, no prefix. Returns buffer; null for any other base, with nothing written.
char* ut_itoa(S32 value, char* buffer, SINT base);

// One number conversion at the end of a format such as "Depth % 3.1f": the format is copied
// up to its "%", then the four characters after it give the pad character, the width (one
// digit), "." and the number of decimals (one digit); whatever follows is neither read nor
// copied. The value is scaled by 10^decimals, rounded half up (away from zero), written
// with its sign and its decimal point (at least one digit before the point) and padded in
// front up to the width; a longer number is never cut. Returns the length of the whole text
// without its terminator.
// Without a "%", with a malformed conversion, a value that is no number, or a magnitude of
// 10^40 or more after scaling, returns 0; the buffer then holds the copied part of the
// format, terminated.
SINT ut_sprintf(char* buffer, const char* format, FLOAT value);
