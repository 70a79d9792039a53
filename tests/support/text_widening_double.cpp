#include "support/text_widening_double.h"

#include <atomic>
#include <cstring>

#include "board/util/version.h"

namespace {

std::atomic<bool> s_bSixteenBit{false};

// Widens src to big-endian units at dest: at most max / 2 characters when max is given, and
// the 16-bit zero when no maximum is given or fewer characters than that were taken.
void s_vWiden(char* dest, const char* src, U32 max) {
  size_t taken = 0;
  size_t limit = max == 0 ? static_cast<size_t>(-1) : max / 2;
  while (src[taken] != '\0' && taken < limit) {
    dest[2 * taken] = '\0';
    dest[2 * taken + 1] = src[taken];
    taken++;
  }
  if (max == 0 || taken < limit) {
    dest[2 * taken] = '\0';
    dest[2 * taken + 1] = '\0';
  }
}

void s_vAscii2Unicode(char* pUnicode, const char* pASCII, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  if (!s_bSixteenBit.load() && !bForceUnicode) {
    if (u32MaxLen == 0) {
      strcpy(pUnicode, pASCII);
    } else {
      strncpy(pUnicode, pASCII, u32MaxLen);
    }
    return;
  }
  s_vWiden(pUnicode, pASCII, u32MaxLen);
}

void s_vAscii2UnicodeCat(char* pUnicode, const char* pASCII, U32 u32MaxLen) {
  if (!s_bSixteenBit.load()) {
    if (u32MaxLen == 0) {
      strcat(pUnicode, pASCII);
    } else {
      strncat(pUnicode, pASCII, u32MaxLen);
    }
    return;
  }
  size_t end = 0;
  while (pUnicode[end] != '\0' || pUnicode[end + 1] != '\0') end += 2;
  s_vWiden(pUnicode + end, pASCII, u32MaxLen);
}

}  // namespace

TextWideningDouble::TextWideningDouble() {
  s_bSixteenBit.store(false);
  VERSION_vSetTextWidening(s_vAscii2Unicode, s_vAscii2UnicodeCat);
}

TextWideningDouble::~TextWideningDouble() {
  VERSION_vSetTextWidening(nullptr, nullptr);
  s_bSixteenBit.store(false);
}

void TextWideningDouble::SetSixteenBit(bool bSixteenBit) { s_bSixteenBit.store(bSixteenBit); }
