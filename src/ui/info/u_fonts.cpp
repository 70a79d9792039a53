/*
 * Both getters look up the face anew on each call, so a language change needs no reset.
 */
#include "ui/info/u_fonts.h"

#include "gfx/text/u_wstring.h"

void U_FONTS_vSelectFontSet(U32 u32Language) { (void)u32Language; }

namespace {
U32 s_u32Size(U32 u32Size) { return u32Size < TTF_SIZE_COUNT ? u32Size : 17; }
}  // namespace

const FONT_DEF* U_FONTS_pBoldFont(U32 u32Size) {
  const U32 size = s_u32Size(u32Size);
  return U_WSTRING_bIsUnicodeLanguage() ? &arialuni_fonts[0][size] : &myriad_pro_fonts[0][size];
}

const FONT_DEF* U_FONTS_pRegularFont(U32 u32Size) {
  const U32 size = s_u32Size(u32Size);
  // In a 16-bit language both weights return the same row 0 face.
  return U_WSTRING_bIsUnicodeLanguage() ? &arialuni_fonts[0][size] : &myriad_pro_fonts[1][size];
}
