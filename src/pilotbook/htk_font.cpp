// The page toolkit's font table.

#include "pilotbook/htk_font.h"

namespace {
// Holds the font and character cell for each level and style, which layout and drawing both use so
// that measured and printed text agree. htk_AddFontInfo fills an entry; until then it is zero and
// htk_getFontWidth answers 1 x 1.
HTK_FONT_ENTRY s_font_details[6][4];
}

ERRORCODE htk_AddFontInfo(const HTK_FONT_ENTRY* entry, int level, int style) {
  if (entry == nullptr) return HTK_ERR_MISSING;
  if (level < 0 || level > 5 || style < 0 || style > 3) return HTK_ERR_RANGE;
  HTK_FONT_ENTRY& e = s_font_details[level][style];
  e.font = entry->font;
  e.zoomX = entry->zoomX;
  e.zoomY = entry->zoomY;
  e.spare = entry->spare;
  // The cell is computed from zoom and font, so the sizes in the caller's entry are ignored.
  e.charWidth = entry->zoomX * gr_GetFontWidth(entry->font);
  e.charHeight = entry->zoomY * gr_GetFontHeight(entry->font);
  return HTK_OK;
}

ERRORCODE htk_getFont(HTK_FONT_ENTRY* out, int level, int style) {
  if (out == nullptr) return HTK_ERR_MISSING;
  if (level < 0 || level > 5 || style < 0 || style > 3) return HTK_ERR_RANGE;
  const HTK_FONT_ENTRY& e = s_font_details[level][style];
  // The cell sizes in out are left untouched; htk_getFontWidth supplies them.
  out->font = e.font;
  out->zoomX = e.zoomX;
  out->zoomY = e.zoomY;
  out->spare = e.spare;
  return HTK_OK;
}

ERRORCODE htk_getFontWidth(DISPLAY_FORMAT format, SINT* width, SINT* height) {
  if (width == nullptr || height == nullptr) return HTK_ERR_MISSING;
  const int style = (ht_isFontBold(format) ? 1 : 0) + (ht_isFontItalic(format) ? 2 : 0);
  // Levels in the format count from 1, the table from 0: a bold word of level 3 reads entry
  // [2][1].
  const HTK_FONT_ENTRY& e = s_font_details[ht_getFontLevel(format) - 1][style];
  *width = e.charWidth > 0 ? e.charWidth : 1;
  *height = e.charHeight > 0 ? e.charHeight : 1;
  return HTK_OK;
}

ERRORCODE htk_getNormalTextDim(DISPLAY_FORMAT format, const HT_CONTEXT* model, PIXELDIM* dim) {
  if (model == nullptr || dim == nullptr) return HTK_ERR_MISSING;
  SINT w = 0, h = 0;
  const ERRORCODE e = htk_getFontWidth(format, &w, &h);
  if (HTK_bFailed(e)) return e;
  const long len = ht_getCurrentElementText(model) != nullptr ? ht_getCurrentElementTextLen(model) : 0;
  dim->pw = w * static_cast<SINT>(len);
  dim->ph = h;
  return HTK_OK;
}
