/*
 * Turns bytes into hexadecimal text through a digit table, and text back into bytes through
 * s_nNibble.
 */
#include "board/util/u_hex.h"

namespace {

const char s_acDigits[] = "0123456789ABCDEF";

// The value of one character, as the protocol reads it (not validated).
int s_nNibble(char c) {
  int code = static_cast<unsigned char>(c);
  if (code > '9') {
    // Folds lower case onto upper case: "a" is 97, becomes 65, and 65 - 55 gives 10.
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    return code - 55;
  }
  return code - 48;
}

}  // namespace

void U_HEX_v2ASCII(const U8* u8Input, U8* u8Output, U32 u32Count) {
  for (U32 i = 0; i < u32Count; i++) {
    u8Output[2 * i] = static_cast<U8>(s_acDigits[u8Input[i] >> 4]);
    u8Output[2 * i + 1] = static_cast<U8>(s_acDigits[u8Input[i] & 0x0F]);
  }
}

void U_HEX_v2Hex(const char* pInput, U8* pOutput, U32 u32Count) {
  for (U32 i = 0; i < u32Count; i++) {
    int high = s_nNibble(pInput[2 * i]);
    int low = s_nNibble(pInput[2 * i + 1]);
    // A nibble can be negative (a space gives -16); unsigned arithmetic wraps, and the cast keeps
    // the low 8 bits.
    pOutput[i] = static_cast<U8>((static_cast<unsigned>(high) << 4) + static_cast<unsigned>(low));
  }
}
