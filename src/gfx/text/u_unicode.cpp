/*
 * Translates names between the 8-bit code pages of two font sets and Unicode units, one character
 * at a time. Both directions turn the language into a charmap through g_eFontSet and look each
 * character up in the shared code page table. A language with neither set converts nothing, so the
 * result is an empty string one way and "U-ERR" the other.
 */
#include "gfx/text/u_unicode.h"

#include <cstring>

const FONT_SET g_eFontSet[27] = {
    FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1,
    FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_2, FONT_SET_2, FONT_SET_2,
    FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_1, FONT_SET_3, FONT_SET_4, FONT_SET_4, FONT_SET_4, FONT_SET_4,
};

namespace {
// The charmap (0 or 1) of an 8-bit language, -1 for any other.
int s_nCharmap(U32 u32Language) {
  if (u32Language > 26) return -1;
  const FONT_SET set = g_eFontSet[u32Language];
  if (set == FONT_SET_1) return 0;
  if (set == FONT_SET_2) return 1;
  return -1;
}
}  // namespace

void U_UNICODE_vFromYv(UCHAR16* uStr, const char* yvStr, int nMaxLen, U32 u32Language) {
  if (uStr == nullptr || nMaxLen < 1) return;
  const int charmap = s_nCharmap(u32Language);
  int written = 0;
  if (charmap >= 0 && yvStr != nullptr) {
    for (; written < nMaxLen - 1 && yvStr[written] != '\0'; written++) {
      // Preset, so that a byte without a character still fills its place and later characters keep
      // their positions.
      UCHAR16 u = 0x002E;
      U_CODEPAGE_bToUnicode(charmap, static_cast<U8>(yvStr[written]), &u);
      uStr[written] = u;
    }
  }
  uStr[written] = 0;
}

void U_UNICODE_vToYv(char* yvStr, const UCHAR16* uStr, int nMaxLen, U32 u32Language) {
  if (yvStr == nullptr) return;
  const int charmap = s_nCharmap(u32Language);
  int written = 0;
  if (charmap >= 0 && nMaxLen >= 2 && uStr != nullptr) {
    for (const UCHAR16* p = uStr; *p != 0 && written < nMaxLen - 1; p++) {
      U8 byte = 0;
      // The output index moves only on a match, so omitted characters leave no gap.
      if (U_CODEPAGE_bFromUnicode(charmap, *p, &byte)) yvStr[written++] = static_cast<char>(byte);
    }
  }
  if (written == 0) {
    memcpy(yvStr, "U-ERR", 6);
    return;
  }
  yvStr[written] = '\0';
}
