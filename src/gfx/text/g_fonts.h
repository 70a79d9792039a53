// One-character text calls and a font's line metrics. In a 16-bit language a character is
// drawn and measured as the two-byte character 0x00, c; line heights there make room for the
// taller CJK glyphs.
#pragma once

#include "gfx/text/g_truetype.h"

// Draws one character at the anchor (which moves to its end). A NULL anchor or font is fatal:
// "G_FONTS_vPut received bad pointer", then the unit resets.
void G_FONTS_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, U8 ucCharacter);
U32 G_FONTS_u32GetWidth(const FONT_DEF* pFont, U8 ucCharacter);

// Line metrics, N = the font's nominal size; every metric of a NULL font is 0.
U32 G_FONTS_u32GetHeight(const FONT_DEF* pFont);          // N x 60 / 44; 16-bit (N x 60 / 2) / 19
U32 G_FONTS_u32GetCoreHeight(const FONT_DEF* pFont);      // N x 60 / 44
U32 G_FONTS_u32GetAscenderHeight(const FONT_DEF* pFont);  // line height - G_FONTS_u32GetHeight
U32 G_FONTS_u32GetDescenderHeight(const FONT_DEF* pFont);
U32 G_FONTS_u32GetMaxWidth(const FONT_DEF* pFont);
U32 G_FONTS_u32GetInterCharSpacing(const FONT_DEF* pFont);
