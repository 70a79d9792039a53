// The nibble run-length code of the 16-colour icons: a sequence of 4-bit values stored two per
// byte, high nibble first. The first nibble is the marker M; then each code is either a plain
// value (any nibble other than M), or M followed by a count n of one nibble (n < 8) or two
// nibbles c, c2 (c >= 8, n = (c - 8) x 16 + c2): n < 3 stands for M itself n + 1 times, n >= 3
// is followed by a value nibble repeated n + 1 times (4 to 128 copies).
//
// The icon drawer decodes value by value while drawing; the compressor, the verifier and the
// whole-buffer decompressor are what the icon generator uses to make the compiled-in data.
//
// The decoder reads exactly as far as the values asked for, and never more than 1 + 4 x
// (values asked for) nibbles: a caller that decodes untrusted bytes bounds its count by that.
#pragma once

#include "base/types.h"

// The decoding cursor.
typedef struct tag_NIBBLE_RLE_STATE {
  const U8* pu8Data;     // the current byte
  BOOLEAN bHighNibble;   // the next nibble is the high one of the current byte
  U8 u8Marker;
  U8 u8Nibble;           // the value being repeated
  int nRepeat;           // copies still owed
} NIBBLE_RLE_STATE;

// Starts a cursor: the marker is the high nibble of the first byte, decoding goes on with the
// low nibble of that byte.
void U_RLE_NIBBLE_vInit(NIBBLE_RLE_STATE* pState, const U8* pu8Data);

// The next decoded value (0-15).
U8 U_RLE_NIBBLE_u8GetNext(NIBBLE_RLE_STATE* pState);

// Codes the 2 x nLength nibbles of pu8Long into pu8Short. Returns the number of bytes written,
// or -1 as soon as the code would not be shorter than the input; pu8Short needs nLength bytes
// (1 when nLength <= 0, which returns 1: the marker alone). The low nibble of the last byte is
// left as it was when the code has an odd number of nibbles.
int U_RLE_NIBBLE_nCompress(const U8* pu8Long, U8* pu8Short, int nLength);

// TRUE when pu8Short decodes to exactly the 2 x nLength nibbles of pu8Long.
BOOLEAN U_RLE_NIBBLE_bVerify(const U8* pu8Long, const U8* pu8Short, int nLength);

// Decodes nLength bytes into pu8Long, each (first value << 4) | second value; nothing when
// nLength <= 0.
void U_RLE_NIBBLE_vDecompress(U8* pu8Long, const U8* pu8Short, int nLength);
