// The page toolkit's font table: 6 levels x 4 styles (normal, bold, italic, bold italic).
#pragma once

#include "pilotbook/htk_init.h"

constexpr FONTINDEX HTK_PAGE_FONT = 2;  // the chart engine's 9 x 15 bitmap font

struct HTK_FONT_ENTRY {
  S32 font;
  U8 zoomX;
  U8 zoomY;
  U32 spare;
  S32 charWidth;
  S32 charHeight;
};

ERRORCODE htk_AddFontInfo(const HTK_FONT_ENTRY* entry, int level, int style);
ERRORCODE htk_getFont(HTK_FONT_ENTRY* out, int level, int style);
// Character cell of the entry for the word's level and style (never below 1 x 1).
ERRORCODE htk_getFontWidth(DISPLAY_FORMAT format, SINT* width, SINT* height);
// Width of the model's current element (characters x cell width) and the cell height.
ERRORCODE htk_getNormalTextDim(DISPLAY_FORMAT format, const HT_CONTEXT* model, PIXELDIM* dim);
