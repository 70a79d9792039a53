/*
 * Works on screen texts that are either plain byte strings or strings of big-endian 16-bit units,
 * with the active language deciding which. In 8-bit mode the string calls go straight to the C
 * library; in 16-bit mode they measure, copy and compare in steps of two bytes. Conversions first
 * look at the leading unit to see whether a text is already wide. The placeholder functions always
 * work on 16-bit templates, and the narrow variant widens its arguments and then uses the wide
 * one.
 */
#include "gfx/text/u_wstring.h"

#include <atomic>
#include <cstring>

#include "core/store/h_language.h"

namespace {

// Bounds the in-place widening: at most 159 characters are taken, and the last byte stays zero.
constexpr U32 NARROW_WORK_BYTES = 160;
constexpr int MAX_NARROW_ARGS = 10;
constexpr U32 NARROW_ARG_SLOT_BYTES = 32;  // 15 characters and the 16-bit zero
constexpr U32 NARROW_ARG_MAX_CHARS = 15;

U16 s_u16Unit(const char* p) {
  return static_cast<U16>((static_cast<U8>(p[0]) << 8) | static_cast<U8>(p[1]));
}

void s_vPutUnit(char* p, U16 u) {
  p[0] = static_cast<char>(u >> 8);
  p[1] = static_cast<char>(u & 0xFF);
}

// Bytes of a 16-bit string up to its 16-bit zero.
U32 s_u32Measure(const char* p) {
  // Counts in pairs because a zero byte inside a unit is normal: 00 41 00 00 measures 2, not 0.
  U32 n = 0;
  while (p[n] != '\0' || p[n + 1] != '\0') n += 2;
  return n;
}

// The 16-bit test on the first unit of a string.
bool s_bLooksWide(const char* p) {
  // Two narrow letters read as one large unit, so "Ab" gives 0x4162 and counts as 8-bit, while 00
  // 41 gives 0x0041 and counts as wide. A lone "A" reads its own zero as the low byte, 0x4100, and
  // is 8-bit too.
  const U16 u = s_u16Unit(p);
  return u <= 0x7F || u >= 0xFF00 || (u >= 0x30A0 && u <= 0x30FF) || (u >= 0xFDD0 && u <= 0xFDFF);
}

// bForceUnicode can only switch 16-bit handling on; it never forces bytes while a 16-bit language
// is active.
bool s_bEightBit(BOOLEAN bForceUnicode) { return !U_WSTRING_bIsUnicodeLanguage() && !bForceUnicode; }

void s_vCopyWide(char* pDest, const char* pSource, U32 u32MaxLen) {
  U32 n = s_u32Measure(pSource);
  if (u32MaxLen != 0 && n > u32MaxLen) n = u32MaxLen;
  // Half a unit must not be copied, or every reader stepping by two would see a broken last
  // character.
  n &= ~1u;
  memmove(pDest, pSource, n);
  // With a maximum of 6, a source of 4 bytes gets its zero at bytes 4 and 5; a source of 8 bytes
  // fills all 6 and ends without a zero, so the caller must add one.
  if (u32MaxLen == 0 || n < u32MaxLen) {
    pDest[n] = '\0';
    pDest[n + 1] = '\0';
  }
}

}  // namespace

U32 U_WSTRING_u32w_strlen(const char* pUniStr, BOOLEAN bForceUnicode) {
  if (s_bEightBit(bForceUnicode)) return static_cast<U32>(strlen(pUniStr));
  return s_u32Measure(pUniStr);
}

void U_WSTRING_vw_strncpy(char* pDest, const char* pSource, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  if (s_bEightBit(bForceUnicode)) {
    if (u32MaxLen == 0) {
      strcpy(pDest, pSource);
    } else {
      strncpy(pDest, pSource, u32MaxLen);
    }
    return;
  }
  s_vCopyWide(pDest, pSource, u32MaxLen);
}

void U_WSTRING_vw_strncat(char* pDest, const char* pSource, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  if (s_bEightBit(bForceUnicode)) {
    if (u32MaxLen == 0) {
      strcat(pDest, pSource);
    } else {
      strncat(pDest, pSource, u32MaxLen);
    }
    return;
  }
  // The maximum limits the bytes appended, not the total size of the destination.
  s_vCopyWide(pDest + s_u32Measure(pDest), pSource, u32MaxLen);
}

S32 U_WSTRING_s32w_strncmp(const char* pSource1, const char* pSource2, U32 u32MaxLen) {
  if (!U_WSTRING_bIsUnicodeLanguage()) {
    return u32MaxLen == 0 ? strcmp(pSource1, pSource2) : strncmp(pSource1, pSource2, u32MaxLen);
  }
  const U32 l1 = s_u32Measure(pSource1);
  const U32 l2 = s_u32Measure(pSource2);
  // The longer length is used so that a prefix does not compare equal: "A" against "AB" reaches
  // the second unit and returns 0 - 0x42.
  U32 n = l1 > l2 ? l1 : l2;
  if (u32MaxLen != 0 && n > u32MaxLen) n = u32MaxLen;
  if (n < 2) return 0;
  // A difference shows at the shorter string's zero at the latest, so no unit beyond it is read.
  for (U32 i = 0; i + 1 < n; i += 2) {
    const U16 u1 = s_u16Unit(pSource1 + i);
    const U16 u2 = s_u16Unit(pSource2 + i);
    if (u1 != u2) return static_cast<S32>(u1) - static_cast<S32>(u2);
  }
  return 0;
}

char* U_WSTRING_pw_strchr(const char* pSource, S32 sChar) {
  if (!U_WSTRING_bIsUnicodeLanguage()) return const_cast<char*>(strchr(pSource, sChar));
  const U16 wanted = static_cast<U16>(sChar & 0xFFFF);
  for (const char* p = pSource;; p += 2) {
    const U16 u = s_u16Unit(p);
    // Tested before the end check, so a search for 0 finds the terminator, as strchr does. Whole
    // units are compared: an ASCII letter does not find its full-width form.
    if (u == wanted) return const_cast<char*>(p);
    if (u == 0) return nullptr;
  }
}

char* U_WSTRING_pw_strstr(const char* pS1, const char* pS2) {
  if (!U_WSTRING_bIsUnicodeLanguage()) return const_cast<char*>(strstr(pS1, pS2));
  const U32 needle = s_u32Measure(pS2);
  // Needed before the loop as well: a length of 0 passed to the comparison would mean no maximum.
  if (needle == 0) return const_cast<char*>(pS1);
  const U32 haystack = s_u32Measure(pS1);
  // Steps by two keep the search on unit boundaries, so a low byte followed by the next high byte
  // can't match by accident.
  for (U32 pos = 0; pos + needle <= haystack; pos += 2) {
    if (U_WSTRING_s32w_strncmp(pS1 + pos, pS2, needle) == 0) return const_cast<char*>(pS1 + pos);
  }
  return nullptr;
}

void U_WSTRING_vWidenNarrowText(char* pUnicode, const char* pASCII, U32 u32MaxLen) {
  // The limit counts characters, and each takes two bytes: a maximum of 8 admits 4.
  const U32 limit = u32MaxLen == 0 ? 0xFFFFFFFFu : u32MaxLen / 2;
  U32 taken = 0;
  while (taken < limit && pASCII[taken] != '\0') taken++;
  // Backwards, so that widening in place (source at the start of the destination) works.
  for (U32 i = taken; i-- > 0;) {
    // The low byte goes first. In place, at i = 0, both pointers address the same byte, and
    // clearing the high byte earlier would destroy the character.
    pUnicode[2 * i + 1] = pASCII[i];
    pUnicode[2 * i] = '\0';
  }
  // With a maximum of 8, "ABC" gets its zero at bytes 6 and 7, but "ABCD" fills the space and
  // stays unterminated.
  if (u32MaxLen == 0 || taken < limit) {
    pUnicode[2 * taken] = '\0';
    pUnicode[2 * taken + 1] = '\0';
  }
}

void U_WSTRING_vAscii2Unicode(char* pUnicode, const char* pASCII, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  if (s_bEightBit(bForceUnicode)) {
    if (u32MaxLen == 0) {
      strcpy(pUnicode, pASCII);
    } else {
      strncpy(pUnicode, pASCII, u32MaxLen);
    }
    return;
  }
  if (s_bLooksWide(pASCII)) {
    s_vCopyWide(pUnicode, pASCII, u32MaxLen);
    return;
  }
  U_WSTRING_vWidenNarrowText(pUnicode, pASCII, u32MaxLen);
}

void U_WSTRING_vAscii2UnicodeCat(char* pUnicode, const char* pASCII, U32 u32MaxLen) {
  if (!U_WSTRING_bIsUnicodeLanguage()) {
    if (u32MaxLen == 0) {
      strcat(pUnicode, pASCII);
    } else {
      strncat(pUnicode, pASCII, u32MaxLen);
    }
    return;
  }
  // The target is known to be wide here, so TRUE only keeps the call on the 16-bit path; a source
  // that is already wide is copied rather than widened again.
  U_WSTRING_vAscii2Unicode(pUnicode + s_u32Measure(pUnicode), pASCII, u32MaxLen, TRUE);
}

void U_WSTRING_vUnicode2Ascii(char* pASCII, const char* pUnicode, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  if (s_bEightBit(bForceUnicode)) {
    if (u32MaxLen == 0) {
      strcpy(pASCII, pUnicode);
    } else {
      strncpy(pASCII, pUnicode, u32MaxLen);
    }
    return;
  }
  // A single byte has room for the zero alone.
  if (u32MaxLen == 1) {
    pASCII[0] = '\0';
    return;
  }
  if (!s_bLooksWide(pUnicode)) {
    // 8-bit text after all: copied as it is, within the destination when its size is known.
    if (u32MaxLen == 0) {
      strcpy(pASCII, pUnicode);
    } else {
      // One byte is held back for the zero, which strncpy would leave out on a full buffer.
      const size_t n = strnlen(pUnicode, u32MaxLen - 1);
      memmove(pASCII, pUnicode, n);
      pASCII[n] = '\0';
    }
    return;
  }
  U32 limit = s_u32Measure(pUnicode);
  if (u32MaxLen >= 2 && u32MaxLen - 1 < limit) limit = u32MaxLen - 1;
  U32 out = 0;
  for (U32 i = 0; i < limit; i += 2) {
    const U16 u = s_u16Unit(pUnicode + i);
    if (u == 0) break;
    if (u < 0xFF) {
      pASCII[out++] = static_cast<char>(u);
    } else if (u == 0x3000) {
      pASCII[out++] = ' ';
    } else if (u >= 0xFF01 && u <= 0xFF5E) {
      // Full-width forms lie 0xFEE0 above their ASCII characters: 0xFF21 becomes 0x41, "A".
      pASCII[out++] = static_cast<char>(u - 0xFEE0);
    } else if (u >= 0xFDD0 && u <= 0xFDFF) {
      // a marker without a narrow form
    } else {
      pASCII[out++] = '_';
    }
  }
  pASCII[out] = '\0';
}

void U_WSTRING_vReplaceNarrowWithWide(char* pString) {
  if (!U_WSTRING_bIsUnicodeLanguage() || pString == nullptr) return;
  // The callers pass 8-bit text they just formatted: widened without the 16-bit test.
  char work[NARROW_WORK_BYTES] = {};
  // The text is copied out first, and the zero-filled work buffer supplies the terminator even
  // when the text is cut.
  const size_t n = strnlen(pString, NARROW_WORK_BYTES - 1);
  memcpy(work, pString, n);
  U_WSTRING_vWidenNarrowText(pString, work, 0);
}

void U_WSTRING_vReplaceCrossHatchWithWString(const char* pUnicodeIn, char* pUnicodeOut, char** pArgStrings,
                                             int nArgCount, BOOLEAN bFixedWidth, BOOLEAN bBraceBracketed) {
  const char* in = pUnicodeIn;
  char* out = pUnicodeOut;
  int arg = 0;
  for (;;) {
    const U16 u = s_u16Unit(in);
    if (u == 0) break;
    // Once the arguments are used up the rest of the template is copied unchanged, including
    // further placeholders.
    if (arg >= nArgCount || pArgStrings == nullptr) {
      const U32 rest = s_u32Measure(in);
      memmove(out, in, rest);
      out += rest;
      break;
    }
    const bool placeholder =
        u == 0x0023 || u == 0xFF03 || (bBraceBracketed && (u == 0x007B || u == 0xFF5B));
    if (!placeholder) {
      out[0] = in[0];
      out[1] = in[1];
      out += 2;
      in += 2;
      continue;
    }
    in += 2;
    const char* argument = pArgStrings[arg++];
    // A null argument counts as empty: its placeholder disappears and the argument is still used
    // up.
    const U32 length = argument == nullptr ? 0 : s_u32Measure(argument);
    if (length != 0) memcpy(out, argument, length);
    out += length;
    if (bFixedWidth) {
      // The argument takes the place of as many template characters as it has, the
      // placeholder included: "#.###" holds a version formatted "%1d.%03d" exactly.
      for (U32 consumed = 2; consumed < length && s_u16Unit(in) != 0; consumed += 2) in += 2;
    }
    if (bBraceBracketed) {
      U16 v = s_u16Unit(in);
      while (v != 0 && v != 0x007D && v != 0xFF5D) {
        in += 2;
        v = s_u16Unit(in);
      }
      if (v == 0) break;
      in += 2;
    }
  }
  s_vPutUnit(out, 0);
}

void U_WSTRING_vReplaceCrossHatchWithNString(const char* pUnicodeIn, char* pUnicodeOut, char** pArgStrings,
                                             int nArgCount, BOOLEAN bFixedWidth, BOOLEAN bBraceBracketed) {
  char slots[MAX_NARROW_ARGS][NARROW_ARG_SLOT_BYTES] = {};
  char* pointers[MAX_NARROW_ARGS] = {};
  // Placeholders beyond the clamped count stay in the output as they are.
  const int count = nArgCount < 0 ? 0 : (nArgCount > MAX_NARROW_ARGS ? MAX_NARROW_ARGS : nArgCount);
  for (int i = 0; i < count; i++) {
    char narrow[NARROW_ARG_MAX_CHARS + 1] = {};
    if (pArgStrings != nullptr && pArgStrings[i] != nullptr) {
      // Copies at most 15 characters into 16 zeroed bytes, so the text is terminated; widened, it
      // fills a slot of 32 bytes exactly.
      memcpy(narrow, pArgStrings[i], strnlen(pArgStrings[i], NARROW_ARG_MAX_CHARS));
    }
    U_WSTRING_vWidenNarrowText(slots[i], narrow, 0);
    pointers[i] = slots[i];
  }
  U_WSTRING_vReplaceCrossHatchWithWString(pUnicodeIn, pUnicodeOut, pointers, count, bFixedWidth, bBraceBracketed);
}

BOOLEAN U_WSTRING_bIsStringNull(const char* pString) {
  if (U_WSTRING_bIsUnicodeLanguage()) return s_u16Unit(pString) == 0;
  return pString[0] == '\0';
}

BOOLEAN U_WSTRING_bIsCharEqual(U16 u16Unicode, U16 u16Char) {
  // "A" (0x41) also matches 0xFF21. A space does not match the ideographic space 0x3000, because
  // its sum is 0xFF00.
  return u16Unicode == u16Char || u16Unicode == static_cast<U16>(u16Char + 0xFEE0);
}
