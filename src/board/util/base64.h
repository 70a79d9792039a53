// Base64 (RFC 4648, standard alphabet, "=" padding, no line breaks) in block-pool memory.
// No state; safe on any thread.
#pragma once

#include "base/types.h"

// A new NUL-terminated text of (n + 2) / 3 x 4 + 1 bytes from the block pools holding the
// code of nBufferLen bytes; null for a null buffer, a length of 0 or less, or a text larger
// than the largest block. The caller frees it with H_MEMORY_vFree.
char* BASE64_pcEncode(const U8* pu8Buffer, int nBufferLen);
// A new buffer of (length + 3) / 4 x 3 bytes from the block pools holding the decoded bytes;
// *pnBufferLen receives their number. Each group of 4 characters gives 3 bytes, 0 when its
// second character is "=" or missing, 1 when its third is, 2 when its fourth is "=".
// Characters outside the alphabet are not rejected (callers check first with
// BASE64_bIsBase64); the decoder never reads past the text's terminator nor writes past the
// buffer. Null (and 0) for a null text or one whose buffer would exceed the largest block.
U8* BASE64_pu8Decode(const char* pcInput, int* pnBufferLen);
// TRUE for a text of whole groups of alphabet characters, ending in at most two "=" (the
// empty text included); FALSE for any other length, any other character, or a "=" before
// the last two positions or followed by anything but "=".
BOOLEAN BASE64_bIsBase64(const char* pcInput);
