// Hexadecimal text in both directions (the PC Connect protocol). No state; safe on any thread.
#pragma once

#include "base/types.h"

// Writes each of u32Count bytes as two upper-case hexadecimal characters, high nibble first:
// 2 x u32Count characters, no terminator.
void U_HEX_v2ASCII(const U8* u8Input, U8* u8Output, U32 u32Count);
// Reads exactly 2 x u32Count characters and writes u32Count bytes, high nibble first. A
// character above "9" counts as its upper-case code minus 55 ("A"/"a" = 10 ... "F"/"f" = 15),
// any other as its code minus 48. Nothing is validated: other characters give other values.
void U_HEX_v2Hex(const char* pInput, U8* pOutput, U32 u32Count);
