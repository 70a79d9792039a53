// The name editor of the waypoint and route edit dialogs.
#include "nav/edit/t_nav_edit_name.h"

#include <cstring>

#include "core/store/h_language.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_string.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/manager/t_nav_alphabet.h"

// Edits a name as 16-bit characters, high byte first, in a fixed field whose last two bytes stay
// zero. A stored name is widened into a working field, changed there by stepping and writing
// single characters, trimmed, and narrowed back to its stored form. Reading outside the field
// gives the same zero as the end of a name, so the loops here need one end test. The drawing works
// on a copy, so showing a name with its cursor leaves the name unchanged.
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

// The codes between PRESET_LAST and PRESET_END are not used, so the stepping has to jump over that
// gap.
constexpr U16 PRESET_FIRST = 0xFDD0, PRESET_LAST = 0xFDED, PRESET_END = 0xFDFF;

bool s_bPresetLanguage(U32 u32Lang) {
  return u32Lang == LANGUAGE_KOREAN || u32Lang == LANGUAGE_SIMPLIFIED_CHINESE ||
         u32Lang == LANGUAGE_TRADITIONAL_CHINESE;
}
// Takes every language number from Japanese up as a 16-bit language, so an 8-bit language has to
// be numbered below it.
bool s_bWideLanguage(U32 u32Lang) { return u32Lang >= LANGUAGE_JAPANESE && u32Lang < DB_LANGUAGE_COUNT; }
bool s_bBlank(U16 c) { return c == 0x0020 || c == 0x3000; }

// One character as a text of its own in the width given.
void s_vChar(char* pOut, U16 c, bool bWide) {
  // Clearing all four bytes leaves an end after the character in either width; pOut must have room
  // for them.
  std::memset(pOut, 0, 4);
  if (bWide) {
    pOut[0] = static_cast<char>(c >> 8);
    pOut[1] = static_cast<char>(c & 0xFF);
  } else {
    pOut[0] = static_cast<char>(c & 0xFF);
  }
}

}  // namespace

U16 T_NAV_EDIT_u16NameAt(const char* pName, U32 u32Size, S32 pos) {
  if (pName == nullptr || pos < 0 || static_cast<U32>(pos) + 1 >= u32Size) return 0;
  return static_cast<U16>(static_cast<U8>(pName[pos]) << 8 | static_cast<U8>(pName[pos + 1]));
}

// In a 20-byte field the last position accepted is 16, since 16 + 3 is below 20 and 18 + 3 is not.
// A refused write is silent.
void T_NAV_EDIT_vNamePut(char* pName, U32 u32Size, S32 pos, U16 c) {
  // The field's last two bytes stay the terminator.
  if (pName == nullptr || pos < 0 || static_cast<U32>(pos) + 3 >= u32Size) return;
  pName[pos] = static_cast<char>(c >> 8);
  pName[pos + 1] = static_cast<char>(c & 0xFF);
}

void T_NAV_EDIT_vNameEnd(char* pName, U32 u32Size, S32 pos) {
  if (pName == nullptr || pos < 0 || static_cast<U32>(pos) >= u32Size) return;
  std::memset(pName + pos, 0, u32Size - static_cast<U32>(pos));
}

void T_NAV_EDIT_vTrimName(char* pName, U32 u32Size, S32 s32Last) {
  // The end is searched forwards, then blanks are skipped backwards. For "AB" and two blanks end
  // is 8, p goes from 6 back to 2, and the name ends at 4. With blanks only, p reaches -2 and the
  // name ends at 0.
  S32 end = 0;  // the end's offset
  while (end <= s32Last && T_NAV_EDIT_u16NameAt(pName, u32Size, end) != 0) end += 2;
  S32 p = end - 2;
  while (p >= 0 && s_bBlank(T_NAV_EDIT_u16NameAt(pName, u32Size, p))) p -= 2;
  T_NAV_EDIT_vNameEnd(pName, u32Size, p + 2);
}

void T_NAV_EDIT_vWideName(char* pWide, const char* pStored, U32 u32Size, BOOLEAN bWide, S32 s32Last) {
  if (pWide == nullptr || u32Size < 2) return;
  // The target is cleared before the source is read, so the two must not be the same buffer.
  std::memset(pWide, 0, u32Size);
  if (pStored == nullptr) return;
  S32 pos = 0;
  // The bound matches that of T_NAV_EDIT_vNamePut, so no character read here is refused there. A
  // 20-byte field takes 9 characters.
  for (U32 i = 0; pos <= s32Last && static_cast<U32>(pos) + 3 < u32Size; i++, pos += 2) {
    U16 c = 0;
    if (bWide) {
      if (2 * i + 1 >= u32Size) break;
      c = static_cast<U16>(static_cast<U8>(pStored[2 * i]) << 8 | static_cast<U8>(pStored[2 * i + 1]));
    } else {
      if (i >= u32Size) break;
      // The cast through U8 makes the byte 0xE9 the character 0x00E9 instead of 0xFFE9.
      c = static_cast<U8>(pStored[i]);
    }
    if (c == 0) break;
    T_NAV_EDIT_vNamePut(pWide, u32Size, pos, c);
  }
}

void T_NAV_EDIT_vStoredName(char* pStored, const char* pWide, U32 u32Size, BOOLEAN bWide) {
  if (pStored == nullptr || u32Size < 2) return;
  // As in the widening, clearing first means that source and target must be different buffers.
  std::memset(pStored, 0, u32Size);
  if (pWide == nullptr) return;
  U32 k = 0;
  for (S32 pos = 0; static_cast<U32>(pos) + 1 < u32Size; pos += 2) {
    const U16 c = T_NAV_EDIT_u16NameAt(pWide, u32Size, pos);
    if (c == 0) break;
    if (bWide) {
      // Room for the end is kept in each form: two bytes after a 16-bit character here, one byte
      // after an 8-bit one below.
      if (k + 3 >= u32Size) break;
      pStored[k++] = static_cast<char>(c >> 8);
      pStored[k++] = static_cast<char>(c & 0xFF);
    } else {
      if (k + 1 >= u32Size) break;
      pStored[k++] = c < 0x100 ? static_cast<char>(c) : '?';
    }
  }
}

U16 T_NAV_EDIT_u16StepNameChar(U32 u32Lang, U16 c, bool bUp, bool bFirst) {
  if (bFirst && s_bPresetLanguage(u32Lang)) {
    // The preset codes and the table's end code in a ring.
    if (bUp) {
      // Upwards 0xFDD3 gives 0xFDD4, 0xFDED gives 0xFDFF, and 0xFDFF gives 0xFDD0 again. A
      // character outside the ring enters it at 0xFDD0, or at 0xFDFF when stepping down.
      if (c >= PRESET_FIRST && c < PRESET_LAST) return static_cast<U16>(c + 1);
      return c == PRESET_LAST ? PRESET_END : PRESET_FIRST;
    }
    if (c > PRESET_FIRST && c <= PRESET_LAST) return static_cast<U16>(c - 1);
    return c == PRESET_END ? PRESET_LAST : PRESET_END;
  }
  // The preset languages also come here for characters after the first.
  if (s_bWideLanguage(u32Lang))
    return bUp ? T_NAV_u16NextWCharInAlphabet(u32Lang, c) : T_NAV_u16PrevWCharInAlphabet(u32Lang, c);
  // A character outside the 8-bit range is in no 8-bit alphabet: the stepper's "not found" (the
  // terminating zero) gives the first or the last.
  const char in = c < 0x100 ? static_cast<char>(c) : 0;
  const char out = bUp ? T_NAV_cNextCharInAlphabet(u32Lang, in) : T_NAV_cPrevCharInAlphabet(u32Lang, in);
  // The cast keeps a character from 0x80 up as one byte value instead of extending its sign into
  // 16 bits.
  return static_cast<U8>(out);
}

void T_NAV_EDIT_vDrawEditedText(BITMAP* pBitmap, const FONT_DEF* pFont, S32 x, S32 line, const char* pText,
                                U32 u32Size, bool bWide, S32 s32Cursor) {
  if (pBitmap == nullptr || pFont == nullptr || pText == nullptr) return;
  const S32 step = bWide ? 2 : 1;
  // The bound keeps a 16-bit character from being read half outside the text. Characters are
  // measured and drawn singly because the one under the cursor shifts those after it.
  for (S32 pos = 0; static_cast<U32>(pos + step) <= u32Size; pos += step) {
    const U16 c = bWide ? T_NAV_EDIT_u16NameAt(pText, u32Size, pos) : static_cast<U8>(pText[pos]);
    if (c == 0) break;
    char one[4];
    s_vChar(one, c, bWide);
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pFont, one));
    if (pos == s32Cursor) {
      // The box starts 5 pixels below the lowered character. A 10-pixel glyph gets a 15-pixel box,
      // and the next character starts 16 pixels on.
      T_NAV_EDIT_vBox(pBitmap, 130, x, line - 3 - 5, static_cast<U32>(w + 5), 29);
      T_NAV_EDIT_vText(pBitmap, 131, x + 3, line - 3, pFont, one);
      x += w + 6;
    } else {
      T_NAV_EDIT_vText(pBitmap, 131, x, line, pFont, one);
      x += w;
    }
  }
}

void T_NAV_EDIT_vDrawEditedName(BITMAP* pBitmap, const FONT_DEF* pFont, S32 x, S32 line, const char* pName,
                                U32 u32Size, S32 s32Cursor, bool bInternational) {
  if (pBitmap == nullptr || pFont == nullptr || pName == nullptr) return;
  const U32 lang = static_cast<U32>(nCurrentLanguage());
  const bool bWide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  char shown[64] = {};
  const U32 size = u32Size < sizeof shown ? u32Size : sizeof shown;
  std::memcpy(shown, pName, size);
  const U16 first = T_NAV_EDIT_u16NameAt(shown, size, 0);
  if (bInternational && first >= 0xFD00) {
    if (s_bPresetLanguage(lang)) {
      // The preset's text stands for the first character.
      const S32 w = static_cast<S32>(T_NAV_EDIT_u32GetWidthChineseWypt(pFont, first));
      POINT at{x + (s32Cursor == 0 ? 3 : 0), line - (s32Cursor == 0 ? 3 : 0)};
      if (s32Cursor == 0) T_NAV_EDIT_vBox(pBitmap, 130, x, line - 8, static_cast<U32>(w + 5), 29);
      T_NAV_EDIT_vPutChineseWypt(pBitmap, gCOLOR_pcolColorTable[131], &at, pFont, first);
      x += w + (s32Cursor == 0 ? 6 : 0);
    } else if (s32Cursor == 0) {
      // The cursor goes to the second character, which becomes offset 0 once the hidden first one
      // is removed below.
      s32Cursor = 2;
    }
    // The first character is dropped by moving the rest down two bytes. Being non-zero, it proves
    // that size is at least 2, so the subtraction cannot wrap.
    std::memmove(shown, shown + 2, size - 2);
    shown[size - 2] = shown[size - 1] = 0;
    // The cursor follows the shift: 6 becomes 4. A cursor on a preset already drawn becomes -2 and
    // matches no further character.
    s32Cursor -= 2;
  }
  if (bWide) {
    T_NAV_EDIT_vDrawEditedText(pBitmap, pFont, x, line, shown, size, true, s32Cursor);
    return;
  }
  char narrow[64] = {};
  T_NAV_EDIT_vStoredName(narrow, shown, size, FALSE);
  // Offsets are halved because a narrow character takes one byte. Negative cursors are passed as
  // -1, since -1 / 2 would be 0 and box the first character.
  T_NAV_EDIT_vDrawEditedText(pBitmap, pFont, x, line, narrow, size / 2, false, s32Cursor < 0 ? -1 : s32Cursor / 2);
}
