// String text calls over the TrueType renderer. In a 16-bit language a text whose first two
// bytes are 0xFD, 0xD0 + k (k = 0-29) starts with the localised preset waypoint name k; the
// rest of the text follows it.
#pragma once

#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"

constexpr U32 G_STRING_PRESET_NAMES = 30;
// The preset waypoint names by index, each a text table of 27 languages.
extern const DB_TEXT_TABLE s_ChineseWaypoint[G_STRING_PRESET_NAMES];

// Draws a string (NULL draws nothing); the anchor moves to the end of the text.
void G_STRING_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, const char* pString);
// Width with the same rules (NULL or empty: 0).
U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const char* pString);
U32 G_STRING_u32GetHeight(const FONT_DEF* pFont);
// The string four times in the outline colour at the anchor moved by (-1,-1), (+1,+1), (-1,+1),
// (+1,-1), then in colorFont at the anchor, which then moves to the end of the text.
void G_STRING_vPutWithOutline(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                              const char* pString, COLOR colorOutline);
