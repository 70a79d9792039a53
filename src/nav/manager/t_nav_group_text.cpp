// Text helpers of the data manager.
#include "nav/manager/t_nav_group_text.h"

#include <cstring>

#include "core/store/h_language.h"

namespace {
// Asked on every call, so the character width follows the current language; wide text has two
// bytes per character.
bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
// Bytes of a text within u32Bytes, without its terminator.
U32 s_u32Bytes(const char* p, U32 u32Bytes, bool bWide) {
  if (p == nullptr) return 0;
  U32 n = 0;
  // Steps by whole pairs: a zero byte ends wide text only when its partner is zero too, as 'A' is
  // stored 00 41.
  if (bWide) {
    while (n + 1 < u32Bytes && (p[n] != 0 || p[n + 1] != 0)) n += 2;
    return n;
  }
  while (n < u32Bytes && p[n] != 0) n++;
  return n;
}
// Zeroes the whole rest of the buffer from u32At, pulling it back when the terminator would not
// fit. Wide with size 7 and u32At 6: 5, then 4 to stay on a character boundary.
void s_vTerminate(char* pDest, U32 u32Size, U32 u32At, bool bWide) {
  if (u32Size == 0) return;
  const U32 need = bWide ? 2 : 1;
  if (u32At + need > u32Size) u32At = u32Size >= need ? u32Size - need : 0;
  if (bWide && (u32At & 1) != 0) u32At--;
  std::memset(pDest + u32At, 0, u32Size - u32At);
}
}  // namespace

U32 NAV_GROUP_u32TextChars(const char* pText, U32 u32Bytes, bool bWide) {
  const U32 n = s_u32Bytes(pText, u32Bytes, bWide);
  return bWide ? n / 2 : n;
}

// pField may fill its u32Field bytes without a terminator; an overlong name is cut at a whole
// character.
void NAV_GROUP_vCopyName(char* pDest, U32 u32Size, const char* pField, U32 u32Field) {
  if (pDest == nullptr || u32Size == 0) return;
  const bool wide = s_bWide();
  U32 n = s_u32Bytes(pField, u32Field, wide);
  const U32 room = u32Size - (wide ? 2 : 1);
  if (n > room) n = wide ? room & ~1u : room;
  if (n > 0) std::memcpy(pDest, pField, n);
  s_vTerminate(pDest, u32Size, n, wide);
}

void NAV_GROUP_vCopyText(char* pDest, U32 u32Size, const char* pText) {
  if (pDest == nullptr || u32Size == 0) return;
  // Two zero bytes make the target empty in either width, so the append starts at 0. pText must
  // therefore not start at pDest.
  pDest[0] = 0;
  if (u32Size > 1) pDest[1] = 0;
  NAV_GROUP_vAppendText(pDest, u32Size, pText);
}

void NAV_GROUP_vAppendText(char* pDest, U32 u32Size, const char* pText) {
  if (pDest == nullptr || u32Size == 0 || pText == nullptr) return;
  const bool wide = s_bWide();
  const U32 at = s_u32Bytes(pDest, u32Size, wide);
  const U32 need = at + (wide ? 2 : 1);
  // Wide, size 8 with 4 bytes used: need is 6, leaving room for one more character.
  const U32 room = u32Size > need ? u32Size - need : 0;
  U32 n = s_u32Bytes(pText, 0xFFFF, wide);
  if (n > room) n = wide ? room & ~1u : room;
  if (n > 0) std::memmove(pDest + at, pText, n);
  s_vTerminate(pDest, u32Size, at + n, wide);
}

void NAV_GROUP_vAppendAscii(char* pDest, U32 u32Size, const char* pAscii, bool bWide) {
  char buf[64] = {};
  U32 o = 0;
  // Stops early enough to leave a terminator in buf: 31 wide or 61 narrow characters at most.
  for (U32 i = 0; pAscii[i] != 0 && o + 3 < sizeof buf; i++) {
    if (bWide) buf[o++] = 0;
    buf[o++] = pAscii[i];
  }
  // The append measures buf by the language's width, so bWide must agree with it.
  NAV_GROUP_vAppendText(pDest, u32Size, buf);
}

void NAV_GROUP_vToNarrow(char* pDest, U32 u32Size, const char* pText, U32 u32Bytes) {
  if (pDest == nullptr || u32Size == 0) return;
  const bool wide = s_bWide();
  const U32 n = s_u32Bytes(pText, u32Bytes, wide);
  U32 o = 0;
  for (U32 i = 0; i < n && o + 1 < u32Size; i += wide ? 2 : 1) {
    U32 c = static_cast<U8>(pText[i]);
    // High byte first: 00 41 gives 'A', while 4E 2D is above 255 and becomes '?'.
    if (wide) c = c << 8 | static_cast<U8>(pText[i + 1]);
    pDest[o++] = c < 256 && c >= 32 ? static_cast<char>(c) : '?';
  }
  pDest[o] = 0;
}

void NAV_GROUP_vTrimTrailingBlanks(char* pField, U32 u32Bytes, bool bWide) {
  U32 chars = NAV_GROUP_u32TextChars(pField, u32Bytes, bWide);
  auto* p = reinterpret_cast<U8*>(pField);
  // The first character stays even if blank, so an all-blank field does not become empty.
  while (chars > 1) {
    const U32 at = bWide ? 2 * (chars - 1) : chars - 1;
    const bool blank = bWide ? (p[at] == 0 && p[at + 1] == ' ') : p[at] == ' ';
    if (!blank) break;
    p[at] = 0;
    if (bWide) p[at + 1] = 0;
    chars--;
  }
}

// A text that fills the field gets no terminator, so readers must pass the field's size.
void NAV_GROUP_vTextToField(char* pField, U32 u32Field, const char* pText, U32 u32TextBytes, bool bWide) {
  std::memset(pField, 0, u32Field);
  const U32 unit = bWide ? 2 : 1;
  U32 bytes = NAV_GROUP_u32TextChars(pText, u32TextBytes, bWide) * unit;
  if (bytes > u32Field) bytes = u32Field - u32Field % unit;
  std::memcpy(pField, pText, bytes);
}
