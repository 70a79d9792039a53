/*
 * Wraps a single character in a small terminated text, so that drawing and measuring both go
 * through the TrueType renderer and agree on the form of the current language. The line metrics
 * come from the font record instead, either scaled from the nominal size or read straight from a
 * field.
 */
#include "gfx/text/g_fonts.h"

#include "core/service/log_me.h"

namespace {

// One character as a text of the current form.
void s_vOneChar(U8 c, char out[4]) {
  if (G_TRUETYPE_bUnicodeLanguage()) {
    // High byte first, then a two-byte terminator, since one zero byte does not end a 16-bit text.
    out[0] = 0;
    out[1] = static_cast<char>(c);
    out[2] = 0;
    out[3] = 0;
  } else {
    out[0] = static_cast<char>(c);
    out[1] = 0;
  }
}

// Integer division drops the fraction: size 16 gives 960 / 44 = 21 here and 480 / 19 = 25 in the
// 16-bit form.
U32 s_u32Height8(const FONT_DEF* pFont) { return pFont->u32Height * 60 / 44; }
U32 s_u32Height16(const FONT_DEF* pFont) { return (pFont->u32Height * 60 / 2) / 19; }

}  // namespace

void G_FONTS_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, U8 ucCharacter) {
  if (pAnchor == nullptr || pFont == nullptr) {
    ERROR_error(__FILE__, __LINE__, "G_FONTS_vPut received bad pointer");
    U_RESET_vReset(FALSE, FALSE);
  }
  char text[4];
  s_vOneChar(ucCharacter, text);
  G_TRUETYPE_M_vPut(pDest, text, pAnchor, colorFont, pFont);
}

U32 G_FONTS_u32GetWidth(const FONT_DEF* pFont, U8 ucCharacter) {
  if (pFont == nullptr) return 0;
  char text[4];
  s_vOneChar(ucCharacter, text);
  return G_TRUETYPE_M_u32GetWidth(text, pFont);
}

U32 G_FONTS_u32GetHeight(const FONT_DEF* pFont) {
  if (pFont == nullptr) return 0;
  return G_TRUETYPE_bUnicodeLanguage() ? s_u32Height16(pFont) : s_u32Height8(pFont);
}

U32 G_FONTS_u32GetCoreHeight(const FONT_DEF* pFont) { return pFont == nullptr ? 0 : s_u32Height8(pFont); }

U32 G_FONTS_u32GetAscenderHeight(const FONT_DEF* pFont) {
  if (pFont == nullptr) return 0;
  // Varies with the language through the height: size 44 subtracts 60, or 69 in a 16-bit language.
  return pFont->u32Ascender - G_FONTS_u32GetHeight(pFont);
}

U32 G_FONTS_u32GetDescenderHeight(const FONT_DEF* pFont) { return pFont == nullptr ? 0 : pFont->u32Descender; }
U32 G_FONTS_u32GetMaxWidth(const FONT_DEF* pFont) { return pFont == nullptr ? 0 : pFont->u32MaxWidth; }
U32 G_FONTS_u32GetInterCharSpacing(const FONT_DEF* pFont) {
  return pFont == nullptr ? 0 : pFont->u32InterCharSpacing;
}
