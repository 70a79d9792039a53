// Base utilities of the board layer: the fast memory copy, the 32-bit byte swap, base-36
// digit conversions and the colour-keyed merge of two 16-bit pixel buffers.
#pragma once

#include "base/types.h"

// Copies count bytes from source to destination, front to back, and returns destination.
// The two regions must not overlap. Any alignment of either pointer is allowed; the copy
// aligns the destination to 16 bytes itself and then moves 32-byte blocks. With count 0
// neither pointer is touched.
void* DD_UTIL_Memcpy(void* destination, const void* source, U32 count);

// The 32-bit word with its four bytes in reverse order (lowest byte becomes the highest),
// for reading and writing big-endian file formats.
U32 DD_UTIL_EndianSwap(U32 word);

// The value of a base-36 digit character. Only the character's low 7 bits count:
// '0'..'9' give 0..9, 'A'..'Z' give 10..35; anything else, lower-case letters included,
// gives 0.
U8 DD_UTIL_XlatCapNumeric(U8 character);

// The digit character of a base-36 value: '0' + value for 0..9, 'A' + value - 10 from 10 on.
// Values above 35 are not checked: they continue past 'Z' ('[' for 36 and so on).
char DD_UTIL_FormCapNumeric(U8 value);

// Merges source into destination, both arrays of 16-bit pixels: every destination pixel
// equal to key takes the source pixel at the same index, every other pixel stays.
// Pixels go in groups of 16, so count is rounded up to the next multiple of 16 and both
// buffers must hold that many pixels; count 0 touches nothing. Returns destination.
U16* Neon_ChromaBlit16(U16* destination, const U16* source, U32 count, U16 key);
