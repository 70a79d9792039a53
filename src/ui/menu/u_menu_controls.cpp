/*
 * Draws the controls of a menu row (actions, pop-out lists, check and selection boxes, sliders,
 * numeric entries, combo boxes) straight into a bitmap whose y grows upwards. A control resolves
 * its texts through U_MENU_pcText and its face through U_MENU_pFont, measures them, computes
 * positions from the caller's anchor and draws through small guarded helpers. No state is kept
 * here between calls: values, selection and last key arrive as arguments, while language and
 * colours are read at each call. Translated texts may be built in a caller's buffer, so a text
 * must be used before that buffer is filled again.
 */
#include "ui/menu/u_menu_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "gfx/text/u_wstring.h"

// One English text in both text forms until translations exist.
const char* const Circle[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Circle");

// Signed results let callers subtract a width from a coordinate without wrapping round in unsigned
// arithmetic.
S32 U_MENU_s32IconWidth(const ICON* pIcon) { return static_cast<S32>(G_ICON_u32GetWidth(pIcon)); }
S32 U_MENU_s32IconHeight(const ICON* pIcon) { return static_cast<S32>(G_ICON_u32GetHeight(pIcon)); }
// A null text counts as 0 wide, so callers can align a missing text without testing it first;
// U_MENU_vText then draws nothing.
S32 U_MENU_s32TextWidth(const FONT_DEF* pFont, const char* pText) {
  return pText == nullptr ? 0 : static_cast<S32>(G_STRING_u32GetWidth(pFont, pText));
}

// Skipping null lets callers pass an optional icon, such as the one a combo box action may leave
// out.
void U_MENU_vPutIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y) {
  if (pIcon == nullptr) return;
  const POINT at{x, y};
  G_ICON_vPut(pBitmap, pIcon, &at);
}

void U_MENU_vText(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, const FONT_DEF* pFont, const char* pText) {
  if (pText == nullptr) return;
  POINT at{x, y};
  G_STRING_vPut(pBitmap, U_MENU_Color(u32Entry), &at, pFont, pText);
}

// The size is tested while still signed, because a negative width cast to U32 would become a huge
// one.
void U_MENU_vOutline(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT at{x, y};
  G_BOX_vDraw(pBitmap, U_MENU_Color(u32Entry), &at, static_cast<U32>(w), static_cast<U32>(h));
}

// The same signed test matters for insets: a numeric box 1 wide asks for a fill of 1 - 2 = -1
// columns, which is dropped here instead of becoming 4294967295.
void U_MENU_vFill(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT at{x, y};
  G_BOX_vDrawFilled(pBitmap, U_MENU_Color(u32Entry), &at, static_cast<U32>(w), static_cast<U32>(h));
}

// Takes a finished COLOR rather than a table entry, since the arrow functions hand on a colour
// chosen by their caller.
void U_MENU_vLine(BITMAP* pBitmap, COLOR color, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a{x0, y0};
  POINT b{x1, y1};
  G_LINE_vDraw(pBitmap, color, &a, &b);
}

namespace {

// Room for any control text in either width: 80 characters, 16-bit, and the terminator.
constexpr U32 TEXT_BYTES = 2 * 80 + 2;

constexpr U32 ACTION_LIST_ROW = 39;
// Limits the height of the list's frame to 14 * 39 = 546 pixels; it doesn't limit how many choices
// are drawn.
constexpr U32 ACTION_LIST_MAX_ROWS = 14;
constexpr S32 SCREEN_RIGHT_LIMIT = 1021;
// These key codes are compared with the last key the caller reports. None of them is 0, which the
// combo box relies on to mean that no key counts.
constexpr U32 CURSOR_EAST_KEY = 3;
constexpr U32 CURSOR_WEST_KEY = 7;
constexpr U32 ZOOM_IN_KEY = 0x20;
constexpr U32 ZOOM_OUT_KEY = 0x40;

// Short names for the helpers above, so the code below goes through the same null and size guards
// as outside callers.
constexpr auto s_w = &U_MENU_s32IconWidth;
constexpr auto s_h = &U_MENU_s32IconHeight;
constexpr auto s_textWidth = &U_MENU_s32TextWidth;
constexpr auto s_icon = &U_MENU_vPutIcon;
constexpr auto s_text = &U_MENU_vText;
constexpr auto s_outline = &U_MENU_vOutline;
constexpr auto s_fill = &U_MENU_vFill;
constexpr auto s_line = &U_MENU_vLine;

// Draws the action arrow at the right end of a row of width u32menuWidth.
void s_actionArrow(BITMAP* bmp, POINT anchor, U32 u32menuWidth) {
  // Subtracting the icon's own width makes it end 2 pixels before the right end of the row.
  s_icon(bmp, &Yv_Torva_Action_Arrow, anchor.x + static_cast<S32>(u32menuWidth) - 2 - s_w(&Yv_Torva_Action_Arrow),
         anchor.y);
}

// The widest text of a choice list in a face.
S32 s_widest(const DB_TEXT_TABLE* choices, U32 count, const FONT_DEF* font) {
  if (choices == nullptr) return 0;
  S32 widest = 0;
  char buffer[TEXT_BYTES];
  // One buffer serves all choices because only the measured width outlives each pass.
  for (U32 i = 0; i < count; i++) widest = std::max(widest, s_textWidth(font, U_MENU_pcText(choices[i], buffer, sizeof buffer)));
  return widest;
}

// The value of a 4-byte item as a double, by format.
double s_asDouble(DB_DATA_TYPE v, DATA_FORMAT format) {
  // The format selects the union member to read: the same bits can mean 4294967295 as unsigned and
  // -1 as signed. A double holds both integer ranges and float exactly, so comparing the results
  // loses nothing.
  if (format == DF_FLOAT) return v.fVal;
  if (format == DF_UNSIGNED32) return v.u32Val;
  return v.s32Val;
}

// Formats an item value: floats with the precision, integers with "%d" (widened).
void s_formatValue(char* out, U32 outBytes, DB_DATA_TYPE v, DATA_FORMAT format, U8 precision) {
  if (format == DF_FLOAT) {
    U_MENU_vPrecisionFormat(out, outBytes, v.fVal, precision);
    return;
  }
  // In a 16-bit language the digits are widened in place, so snprintf may use only about half the
  // buffer: 162 bytes give (162 - 2) / 2 + 1 = 81, which is 80 characters and a zero, and these
  // fill 162 bytes once widened.
  const U32 narrow = U_WSTRING_bIsUnicodeLanguage() ? (outBytes - 2) / 2 + 1 : outBytes;
  if (format == DF_UNSIGNED32) {
    snprintf(out, narrow, "%u", v.u32Val);
  } else {
    snprintf(out, narrow, "%d", v.s32Val);
  }
  U_WSTRING_vReplaceNarrowWithWide(out);
}

// What the slider and the progress bar share.
struct TrayControl {
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_TEXT_TABLE pCtrlTextLeft;
  DB_TEXT_TABLE pCtrlTextRight;
  // Fallbacks for a side whose table is null or yields no text. They point into buffers owned by
  // the caller, so the struct must not outlive those.
  const char* minString;
  const char* maxString;
};

// A bounded, terminated copy of a fixed-size limit text.
const char* s_limitText(const char (&text)[MENU_VALUE_STRING_CHARS], char* buffer) {
  // The buffer must hold at least MENU_VALUE_STRING_CHARS bytes. The source may fill its array
  // without a terminator, so the last two bytes are overwritten with zeros, enough for a 16-bit
  // terminator as well.
  memcpy(buffer, text, MENU_VALUE_STRING_CHARS);
  buffer[MENU_VALUE_STRING_CHARS - 2] = '\0';
  buffer[MENU_VALUE_STRING_CHARS - 1] = '\0';
  return buffer;
}

// Columns of the slider fill: 126 steps over B - 6 columns; none below the minimum or when the
// limits are equal; never more than the tray holds.
S32 s_fillColumns(DB_DATA_TYPE value, DB_DATA_TYPE minValue, DB_DATA_TYPE maxValue, DATA_FORMAT format, S32 B) {
  // The value is first cut to whole steps of 1/126 and then scaled to columns. With limits 0 and
  // 100, B = 258 and value 33, span is 252, the steps are 33 * 126 / 100 = 41 and the result is
  // 252 * 41 / 126 = 82.
  const S32 span = B - 6;
  if (span <= 0) return 0;
  S64 n = 0;
  if (format == DF_FLOAT) {
    const float v = value.fVal, lo = minValue.fVal, hi = maxValue.fVal;
    // Written as !(v >= lo) so that a NaN value is caught too. Reversed limits need no test here:
    // they make the steps zero or negative, and the final clamp turns that into 0.
    if (!(v >= lo) || lo == hi || !std::isfinite(v) || !std::isfinite(lo) || !std::isfinite(hi)) return 0;
    const double steps = std::trunc((static_cast<double>(v) - lo) * 126.0 / (static_cast<double>(hi) - lo));
    // Clamping before the cast matters, because converting a double outside the S64 range is
    // undefined. The bounds lie one beyond the valid range and the last line trims them.
    n = static_cast<S64>(std::clamp(steps * (1.0 / 126.0) * span, -1.0, static_cast<double>(span) + 1.0));
  } else if (format == DF_UNSIGNED32) {
    const U32 v = value.u32Val, lo = minValue.u32Val, hi = maxValue.u32Val;
    if (v < lo || lo == hi || hi < lo) return 0;
    // 64-bit arithmetic is needed since the distance from the minimum, times 126, can exceed 32
    // bits.
    n = (static_cast<S64>(span) * ((static_cast<S64>(v) - lo) * 126 / (static_cast<S64>(hi) - lo))) / 126;
  } else {
    const S32 v = value.s32Val, lo = minValue.s32Val, hi = maxValue.s32Val;
    if (v < lo || lo == hi || hi < lo) return 0;
    n = (static_cast<S64>(span) * ((static_cast<S64>(v) - lo) * 126 / (static_cast<S64>(hi) - lo))) / 126;
  }
  // A value above the maximum fills the whole tray: 200 on a scale of 0 to 100 with span 126 gives
  // 252, cut to 126.
  return static_cast<S32>(std::clamp<S64>(n, 0, span));
}

void s_drawTray(BITMAP* bmp, POINT anchor, DB_DATA_TYPE value, const TrayControl& c, DATA_FORMAT format, U32 width) {
  const S32 B = static_cast<S32>(width);
  char buffer[TEXT_BYTES];
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);

  // Both sides share one buffer, so the left text has to be drawn before the right one is
  // resolved.
  const char* left = c.pCtrlTextLeft != nullptr ? U_MENU_pcText(c.pCtrlTextLeft, buffer, sizeof buffer) : nullptr;
  if (left == nullptr) left = c.minString;
  s_text(bmp, MENU_CLR_TEXT, anchor.x - s_textWidth(bold, left) - 5, anchor.y + 8, regular, left);

  const char* right = c.pCtrlTextRight != nullptr ? U_MENU_pcText(c.pCtrlTextRight, buffer, sizeof buffer) : nullptr;
  if (right == nullptr) right = c.maxString;
  s_text(bmp, MENU_CLR_TEXT, anchor.x + B + 5, anchor.y + 8, regular, right);

  // The tray goes down first so that the fill lies on top of it.
  s_icon(bmp, &Yv_Torva_Slider_Tray, anchor.x - 3, anchor.y + 3);
  const S32 n = s_fillColumns(value, c.minValue, c.maxValue, format, B);
  // The fill is built from n copies of one icon, each a pixel further right; n = 0 leaves the tray
  // empty.
  for (S32 k = 0; k < n; k++) s_icon(bmp, &Yv_Torva_Slider_Fill, anchor.x + k, anchor.y + 11);
}

// The open pop-out list of a sub-menu item; bArrow: the action arrow on the highlighted row,
// else the drawn triangle.
void s_drawSubMenuList(BITMAP* bmp, POINT anchor, U32 u32value, const M_SUB_MENU_PARAMETERS* p, U32 u32menuWidth,
                       U32 u32subMenuHeight, bool bArrow) {
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  const S32 n = static_cast<S32>(p->numberChoices);
  // The 22 extra pixels cover the 4-pixel text inset on the left and leave space at the right of
  // the widest text.
  const S32 LW = s_widest(p->pSubMenuChoices, p->numberChoices, bold) + 22;
  const S32 h = static_cast<S32>(u32subMenuHeight);
  S32 x = anchor.x + static_cast<S32>(u32menuWidth) - 1;
  // A list that would reach the right edge is pushed left until it ends there: x = 900 with LW =
  // 200 on a bitmap 1024 wide becomes 824.
  if (x + LW >= bmp->pixels_wide) x = bmp->pixels_wide - LW;

  // The column is kept on the bitmap: moved down by whole rows when it would pass the top, up
  // when its lowest row would reach the bottom.
  S64 y0 = anchor.y + static_cast<S64>(h) * n / 2;
  // A zero height would divide by zero. For h = 30, n = 5, anchor.y = 400 and a bitmap 480 high,
  // y0 is 475 and the row's top 505, so (505 - 480) / 30 + 1 = 1 row is taken off, giving 445.
  // With anchor.y = 20, y0 is 95 and the lowest row -25, so one row is added, giving 125 and a
  // lowest row at 5.
  if (h > 0) {
    if (y0 + h >= bmp->pixels_high) {
      y0 -= ((y0 + h - bmp->pixels_high) / h + 1) * h;
    } else if (y0 + static_cast<S64>(h) * (1 - n) <= 0) {
      y0 += (-(y0 + static_cast<S64>(h) * (1 - n)) / h + 1) * h;
    }
  }

  char buffer[TEXT_BYTES];
  for (S32 i = 0; i < n; i++) {
    // Choice 0 is the top row and later ones go down. The step is h - 1, so neighbouring rows
    // share one border line.
    const S64 yi64 = y0 - static_cast<S64>(i) * (h - 1);
    if (yi64 + h < 0) break;  // this row and the rest lie below the bitmap
    if (yi64 > bmp->pixels_high) continue;
    // Narrowing is done after the two tests above, which have already bounded the value to the
    // neighbourhood of the bitmap.
    const S32 yi = static_cast<S32>(yi64);
    const bool highlighted = static_cast<U32>(i) == u32value;
    POINT at{x, yi};
    if (LW > 0 && h > 0) {
      G_BOX_vDrawRoundedFilled(bmp, U_MENU_Color(highlighted ? MENU_CLR_LIST_SELECTED : MENU_CLR_LIST_ROW), &at,
                               static_cast<U32>(LW), static_cast<U32>(h), 4);
      G_BOX_vDrawRounded(bmp, U_MENU_Color(MENU_CLR_OUTLINE), &at, static_cast<U32>(LW), static_cast<U32>(h), 4);
    }
    const char* text = p->pSubMenuChoices != nullptr ? U_MENU_pcText(p->pSubMenuChoices[i], buffer, sizeof buffer) : nullptr;
    s_text(bmp, MENU_CLR_ENTRY_TEXT, x + 4, yi + 4, bold, text);
    if (!highlighted) continue;
    if (bArrow) {
      s_icon(bmp, &Yv_Torva_Action_Arrow, x + static_cast<S32>(u32menuWidth) - s_w(&Yv_Torva_Action_Arrow) - 2, yi);
    } else {
      // Centres a triangle 23 pixels high in the row. Its twelve vertical lines shrink by 2 each,
      // from 23 pixels at k = 0 to a single one at k = 11, so it points right.
      const S32 yb = yi + (h - 23) / 2 + 1;
      const COLOR color = U_MENU_Color(MENU_CLR_OUTLINE);
      for (S32 k = 0; k < 12; k++) s_line(bmp, color, x + LW - h / 2 + k, yb + k, x + LW - h / 2 + k, yb + 22 - k);
    }
  }
}

// Odd size and half of it for the triangles; false when there is nothing to draw.
bool s_triangle(U32 size, S32* s, S32* m) {
  // On false the outputs stay unset, so callers must return without reading them.
  if (size == 0) return false;
  *s = static_cast<S32>(std::min<U32>(size, 1u << 20));
  // An odd size lets the triangle end in a single pixel: 16 becomes s = 15 with m = 7, and 2
  // becomes s = 1 with m = 0. The cap above keeps the signed conversion valid and bounds the
  // callers' loops.
  if (*s % 2 == 0) (*s)--;
  *m = (*s - 1) / 2;
  return true;
}

// An icon chosen by the combo box's key.
const ICON* s_comboIcon(const COMBO_BOX_ACTION& action, bool bKeyHit) {
  // Without an active icon the normal one stays in place while the key is held.
  if (bKeyHit && action.pActiveIcon != nullptr) return action.pActiveIcon;
  return action.pIcon;
}

}  // namespace

// The modulo wraps an entry beyond the table back into it, so no index reads past the end.
COLOR U_MENU_Color(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry % COLOR_TABLE_SIZE]; }

// The size is used directly as an index, and one that is too large falls back to the last size. In
// a 16-bit language a single face is used and bBold has no effect; otherwise row 0 is bold and row
// 1 regular.
const FONT_DEF* U_MENU_pFont(U32 u32Size, BOOLEAN bBold) {
  if (u32Size >= TTF_SIZE_COUNT) u32Size = TTF_SIZE_COUNT - 1;
  if (U_WSTRING_bIsUnicodeLanguage()) return &arialuni_fonts[0][u32Size];
  return &myriad_pro_fonts[bBold ? 0 : 1][u32Size];
}

// Returns one of three things: null, the table's own text for the current language, or pBuffer
// holding the English text. A table's own text is returned as it stands, without widening. The
// result may therefore live in pBuffer and is good only until that is reused. The table must have
// an entry for each language.
const char* U_MENU_pcText(DB_TEXT_TABLE table, char* pBuffer, U32 u32BufferBytes) {
  if (table == nullptr) return nullptr;
  const int language = nCurrentLanguage();
  if (language >= 0 && language < static_cast<int>(NUMBER_OF_LANGUAGES) && table[language] != nullptr) return table[language];
  const char* english = table[LANGUAGE_ENGLISH];
  if (english == nullptr || pBuffer == nullptr || u32BufferBytes < 2) return nullptr;
  // strncpy writes no terminator when it cuts a long text. The zero fill supplies it, because
  // narrowMax always stays below the buffer size.
  memset(pBuffer, 0, u32BufferBytes);
  // The 8-bit copy leaves room for its widening (two bytes a character and the 16-bit zero).
  const U32 narrowMax = U_WSTRING_bIsUnicodeLanguage() ? (u32BufferBytes - 2) / 2 : u32BufferBytes - 1;
  strncpy(pBuffer, english, narrowMax);
  U_WSTRING_vReplaceNarrowWithWide(pBuffer);
  return pBuffer;
}

// The value and the height are unnamed because neither affects the drawing.
void U_MENU_vDrawControlAction(BITMAP* pBitmap, POINT anchor, U32, U32 u32menuWidth, U32) {
  s_actionArrow(pBitmap, anchor, u32menuWidth);
}

// A closed list, or one with a single choice, shows just the action arrow. An open one is laid out
// to the right of the row, then shifted left by s and up by v to stay on the screen, and each
// later coordinate has to include these shifts.
void U_MENU_vDrawControlActionList(BITMAP* pBitmap, POINT anchor, U32 u32value,
                                   const M_ACTION_LIST_PARAMETERS* parameters, U32 u32menuWidth, U32) {
  if (parameters == nullptr || !parameters->bIsActive || parameters->numberChoices <= 1) {
    s_actionArrow(pBitmap, anchor, u32menuWidth);
    return;
  }
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  const U32 count = parameters->numberChoices;
  const S32 rows = static_cast<S32>(std::min(count, ACTION_LIST_MAX_ROWS));
  const S32 H = static_cast<S32>(ACTION_LIST_ROW) * rows;
  const S32 T = s_w(&Yv_Torva_Action_Arrow) + 12 + s_widest(parameters->pActionListChoices, count, regular);
  // The body is at least 208 wide: T = 177 would give 207 and is raised, while T = 178 gives 208
  // by itself.
  const S32 W = T <= 177 ? 208 : T + 30;
  const S32 R = anchor.x + static_cast<S32>(u32menuWidth);
  // Shifts the list left when it would pass the right edge. With R = 900 and W = 208 the sum 1108
  // is too large, so s = 1108 - 1021 = 87 and the list spans 813 to 1021.
  const S32 s = R + W >= 1024 ? R + W - SCREEN_RIGHT_LIMIT : 0;
  // Raises the list when it would pass the bottom. Five rows make H = 195; with anchor.y = 100,
  // 154 is below 197, so v = 195 - 100 - 52 = 43 and the body starts at 100 - 195 + 54 + 43 = 2.
  const S32 v = anchor.y + 54 < H + 2 ? H - anchor.y - 52 : 0;

  // One pixel larger than the body on each side, so the fill that follows leaves the frame
  // visible.
  s_outline(pBitmap, MENU_CLR_FRAME, R + 1 - s, anchor.y - H + 53 + v, W + 2, H + 2);
  s_fill(pBitmap, MENU_CLR_BODY, R + 2 - s, anchor.y - H + 54 + v, W, H);
  s_line(pBitmap, U_MENU_Color(MENU_CLR_SEPARATOR), R + 2 - s, anchor.y + 53 + v, R + 1 - s + W, anchor.y + 53 + v);

  const S32 X = R - s;
  const S32 arrowX = R + W - 31 - s;
  char buffer[TEXT_BYTES];
  // Every choice gets a row, also beyond the fourteenth: the primitives clip what leaves the
  // bitmap.
  for (U32 i = 0; i < count; i++) {
    // Row 0 covers y from anchor.y + 15 to anchor.y + 53, which makes its top line the top line of
    // the body; later choices lie 39 lower each.
    const S32 yi = anchor.y + 15 + v - static_cast<S32>(ACTION_LIST_ROW) * static_cast<S32>(i);
    // Rows far above or below are skipped, with wide margins, as they could not show anyway.
    if (yi > pBitmap->pixels_high + 40 || yi + 40 < -40 - 39 * static_cast<S32>(ACTION_LIST_MAX_ROWS)) continue;
    const bool highlighted = i == u32value;
    if (highlighted) {
      // Three outlines, each one pixel further in, make an amber border 3 pixels thick, and the
      // fill takes the 33 lines left inside it.
      s_outline(pBitmap, MENU_CLR_AMBER, X + 2, yi, W, 39);
      s_outline(pBitmap, MENU_CLR_AMBER, X + 3, yi + 1, W - 2, 37);
      s_outline(pBitmap, MENU_CLR_AMBER, X + 4, yi + 2, W - 4, 35);
      s_fill(pBitmap, MENU_CLR_BODY, X + 5, yi + 3, W - 6, 33);
    } else if (i + 1 == count) {
      // The last row closes the list with a line over the full width; the others get one inset by
      // 10 pixels on each side.
      s_line(pBitmap, U_MENU_Color(MENU_CLR_SHADOW), X + 2, yi, X + W + 1, yi);
    } else {
      s_line(pBitmap, U_MENU_Color(MENU_CLR_SEPARATOR), X + 10, yi, X + W - 10, yi);
    }
    const DB_TEXT_TABLE choice = parameters->pActionListChoices != nullptr ? parameters->pActionListChoices[i] : nullptr;
    s_text(pBitmap, MENU_CLR_TEXT, X + 10, yi + 12, regular, U_MENU_pcText(choice, buffer, sizeof buffer));
    if (highlighted) s_icon(pBitmap, &Yv_Torva_Action_Arrow, arrowX, yi + 3);
    // This compares the address of the table, not its text: another table that also reads "Circle"
    // gets no pattern icon.
    if (choice == Circle) {
      // The pattern ends 10 pixels before the arrow on the highlighted row, and 10 before the
      // list's right end on the others.
      const S32 right = highlighted ? arrowX - 10 : R + W - s - 10;
      s_icon(pBitmap, &Pattern_Menu_Asset_Circle_White, right - s_w(&Pattern_Menu_Asset_Circle_White), yi + 3);
    }
  }
}

void U_MENU_vDrawControlCheckList(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32) {
  // Any value other than 0 counts as on.
  const ICON* icon = u32value != 0 ? &Torva_9_10_Radio_On : &Torva_9_10_Radio_Off;
  s_icon(pBitmap, icon, anchor.x + static_cast<S32>(u32menuWidth) - s_w(icon) - 5, anchor.y);
}

void U_MENU_vDrawControlCheckBox(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth,
                                 U32 u32subMenuHeight) {
  U_MENU_vDrawControlCheckList(pBitmap, anchor, u32value, u32menuWidth, u32subMenuHeight);
}

void U_MENU_vDrawControlSelectionBox(BITMAP* pBitmap, POINT anchor, U8 u8CurSel,
                                     const M_SELECTION_BOX_PARAMETERS* parameters, U32 u32selectorWidth, U32,
                                     COLOR) {
  if (parameters == nullptr || parameters->numberSelections == 0) return;
  const U32 count = parameters->numberSelections;
  // A selection beyond the list is shown as the first entry, which also keeps the array reads
  // below in range.
  const U32 current = u8CurSel < count ? u8CurSel : 0;
  const bool bTexts = parameters->pSelectionList != nullptr;
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  char buffer[TEXT_BYTES];
  const char* text = nullptr;
  const ICON* icon = nullptr;
  S32 w = 0;
  if (bTexts) {
    text = U_MENU_pcText(parameters->pSelectionList[current], buffer, sizeof buffer);
    w = s_textWidth(bold, text);
  } else if (parameters->pSelectionIcons != nullptr) {
    icon = parameters->pSelectionIcons[current];
    w = s_w(icon);
  }
  const S32 S = static_cast<S32>(u32selectorWidth);
  // Centres the content on the selector, also when it is wider: S = 100 with w = 60 starts 20 to
  // the right of the anchor, with w = 130 it starts 15 to the left.
  const S32 x = S >= w ? anchor.x + (S - w) / 2 : anchor.x - (w - S) / 2;
  if (bTexts) {
    s_text(pBitmap, MENU_CLR_TEXT, x, anchor.y + 4, bold, text);
  } else {
    s_icon(pBitmap, icon, x, parameters->FourCharId == FCID("CPSM") ? anchor.y + 4 : anchor.y - 2);
  }
  // The arrows show where one can still go: none to the left on the first entry, none to the right
  // on the last, and neither when there is a single entry.
  if (current != 0) {
    s_icon(pBitmap, &Yv_Torva_Selection_Arrow_Left, x - s_w(&Yv_Torva_Selection_Arrow_Left) - 3, anchor.y - 2);
  }
  if (current + 1 != count) s_icon(pBitmap, &Yv_Torva_Selection_Arrow_Right, x + w + 3, anchor.y - 2);
}

namespace {

// The tray of a slider or progress bar between its limit texts.
template <typename PARAMETERS>
void s_vDrawLimitsTray(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue, const PARAMETERS* parameters,
                       DATA_FORMAT dataFormat, U32 u32Width) {
  // A template because the slider and the progress bar have separate parameter types with equally
  // named fields. The copied limit texts live in this frame, which lasts until s_drawTray has
  // finished with them.
  if (parameters == nullptr) return;
  char minText[MENU_VALUE_STRING_CHARS];
  char maxText[MENU_VALUE_STRING_CHARS];
  const TrayControl c{parameters->minValue,
                      parameters->maxValue,
                      parameters->pCtrlTextLeft,
                      parameters->pCtrlTextRight,
                      s_limitText(parameters->minString, minText),
                      s_limitText(parameters->maxString, maxText)};
  s_drawTray(pBitmap, anchor, dbValue, c, dataFormat, u32Width);
}

}  // namespace

// The height is unnamed because s_drawTray places everything at fixed vertical offsets.
void U_MENU_vDrawControlSlider(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                               const M_SLIDER_PARAMETERS* parameters, DATA_FORMAT dataFormat, U32 u32sliderWidth,
                               U32) {
  s_vDrawLimitsTray(pBitmap, anchor, dbValue, parameters, dataFormat, u32sliderWidth);
}

void U_MENU_vDrawControlProgressBar(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                    const M_PROGRESS_BAR_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                    U32 u32barWidth, U32) {
  s_vDrawLimitsTray(pBitmap, anchor, dbValue, parameters, dataFormat, u32barWidth);
}

void U_MENU_vDrawControlNumericEntry(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                     const M_NUMERIC_ENTRY_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                     U32 u32numboxWidth, U32 u32numboxHeight) {
  if (parameters == nullptr) return;
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  const S32 BW = static_cast<S32>(u32numboxWidth);
  const S32 BH = static_cast<S32>(u32numboxHeight);
  // Centres the text by half the face's height and then lifts it by the descender. BH = 30, a
  // height of 20 and a descender of 5 give 1 + 13 - 10 + 5 = 9 above the anchor.
  const S32 yText = anchor.y + 1 + (BH - 4) / 2 - static_cast<S32>(G_FONTS_u32GetHeight(bold)) / 2 +
                    static_cast<S32>(G_FONTS_u32GetDescenderHeight(bold));
  // Each side needs its own buffer here, since either text may be shown again inside the box after
  // both have been resolved.
  char leftBuffer[TEXT_BYTES];
  char rightBuffer[TEXT_BYTES];
  char minText[MENU_VALUE_STRING_CHARS];
  char maxText[MENU_VALUE_STRING_CHARS];
  const char* leftText = U_MENU_pcText(parameters->pCtrlTextLeft, leftBuffer, sizeof leftBuffer);
  const char* rightText = U_MENU_pcText(parameters->pCtrlTextRight, rightBuffer, sizeof rightBuffer);
  const char* left = leftText != nullptr ? leftText : s_limitText(parameters->minString, minText);
  const char* right = rightText != nullptr ? rightText : s_limitText(parameters->maxString, maxText);
  s_text(pBitmap, MENU_CLR_ENTRY_TEXT, anchor.x - BH / 2 - 8 - s_textWidth(bold, left), yText, bold, left);
  s_text(pBitmap, MENU_CLR_ENTRY_TEXT, anchor.x + BW + BH / 2 + 4, yText, bold, right);

  const double value = s_asDouble(dbValue, dataFormat);
  // Values outside the limits count as being at the limit. When both limits are equal atMin wins,
  // so the two flags are never true together.
  const bool atMin = value <= s_asDouble(parameters->minValue, dataFormat);
  const bool atMax = !atMin && value >= s_asDouble(parameters->maxValue, dataFormat);
  char valueBuffer[TEXT_BYTES];
  const char* valueText = nullptr;
  // At a limit that has its own text, the box shows that text instead of the number.
  if (atMin && leftText != nullptr) {
    valueText = leftText;
  } else if (atMax && rightText != nullptr) {
    valueText = rightText;
  } else {
    // The number shown is held within the limits: 150 with a maximum of 100 is displayed as 100.
    const DB_DATA_TYPE shown = atMin ? parameters->minValue : atMax ? parameters->maxValue : dbValue;
    s_formatValue(valueBuffer, sizeof valueBuffer, shown, dataFormat, parameters->u8precision);
    valueText = valueBuffer;
  }

  // Makes the height odd for a single-pixel tip, so 24 becomes 23; a box without height gives 0,
  // for which the arrow functions draw nothing.
  const U32 arrowHeight = BH > 0 ? static_cast<U32>(BH % 2 == 1 ? BH : BH - 1) : 0;
  const COLOR outline = U_MENU_Color(MENU_CLR_OUTLINE);
  // An arrow is left out when the value cannot go further that way.
  if (!atMin) U_MENU_vDrawArrowLeft(pBitmap, POINT{anchor.x - 4, anchor.y}, arrowHeight, outline);
  if (!atMax) U_MENU_vDrawArrowRight(pBitmap, POINT{anchor.x + BW, anchor.y}, arrowHeight, outline);

  s_outline(pBitmap, MENU_CLR_OUTLINE, anchor.x, anchor.y, BW, BH);
  // The fill is inset by one pixel so that it doesn't cover the outline just drawn.
  s_fill(pBitmap, MENU_CLR_ENTRY_FILL, anchor.x + 1, anchor.y + 1, BW - 2, BH - 2);
  s_text(pBitmap, MENU_CLR_ENTRY_TEXT, anchor.x + 1 + (BW - s_textWidth(bold, valueText) - 4) / 2, yText, bold,
         valueText);
}

void U_MENU_vDrawControlSubMenu(BITMAP* pBitmap, POINT anchor, U32 u32value, const M_SUB_MENU_PARAMETERS* parameters,
                                U32 u32menuWidth, U32 u32subMenuHeight) {
  if (parameters == nullptr || !parameters->bIsActive || parameters->numberChoices <= 1) {
    s_actionArrow(pBitmap, anchor, u32menuWidth);
    return;
  }
  s_drawSubMenuList(pBitmap, anchor, u32value, parameters, u32menuWidth, u32subMenuHeight, true);
}

// When closed, or with at most one choice, this still draws the action arrow. The difference lies
// in the open list, whose highlighted row gets the triangle made of lines.
void U_MENU_vDrawControlSubMenuWithNoArrow(BITMAP* pBitmap, POINT anchor, U32 u32value,
                                           const M_SUB_MENU_PARAMETERS* parameters, U32 u32menuWidth,
                                           U32 u32subMenuHeight) {
  if (parameters == nullptr || !parameters->bIsActive || parameters->numberChoices <= 1) {
    s_actionArrow(pBitmap, anchor, u32menuWidth);
    return;
  }
  s_drawSubMenuList(pBitmap, anchor, u32value, parameters, u32menuWidth, u32subMenuHeight, false);
}

void U_MENU_vDrawLeftRightAction(BITMAP* pBitmap, POINT anchor, const M_LEFT_RIGHT_ACTION_PARAMETERS* parameters,
                                 U32 u32controlWidth, U32, BOOLEAN bContinuousPress, U32 u32LastKeyPressed) {
  if (parameters == nullptr) return;
  const FONT_DEF* bold14 = U_MENU_pFont(14, TRUE);
  const S32 CW = static_cast<S32>(u32controlWidth);
  char buffer[TEXT_BYTES];
  if (parameters->left.pText != nullptr) {
    // The highlighted icon needs both a continuous press and the matching key; a last key alone is
    // not enough.
    const bool hit = bContinuousPress && u32LastKeyPressed == CURSOR_WEST_KEY;
    s_icon(pBitmap, hit ? &arrow_left_highlight_icon : &Yv_Torva_Action_Arrow_Left, anchor.x - 6, anchor.y - 5);
    // The offset uses the normal arrow's width even while the highlighted icon is shown, so the
    // text does not move when the key is pressed.
    s_text(pBitmap, MENU_CLR_TEXT, anchor.x - 6 + s_w(&Yv_Torva_Action_Arrow_Left), anchor.y + 5, bold14,
           U_MENU_pcText(parameters->left.pText, buffer, sizeof buffer));
  }
  if (parameters->right.pText != nullptr) {
    const bool hit = bContinuousPress && u32LastKeyPressed == CURSOR_EAST_KEY;
    const S32 aw = s_w(&Yv_Torva_Action_Arrow);
    // The buffer may be reused here because the left text has already been drawn.
    const char* text = U_MENU_pcText(parameters->right.pText, buffer, sizeof buffer);
    s_text(pBitmap, MENU_CLR_TEXT, anchor.x + CW - aw - s_textWidth(bold14, text) - 13, anchor.y + 5, bold14, text);
    s_icon(pBitmap, hit ? &arrow_right_highlight_icon : &Yv_Torva_Action_Arrow, anchor.x + CW - aw - 12, anchor.y - 5);
  }
}

// Everything is placed around the centre cx, cy. One buffer serves all texts in turn, so each is
// drawn before the next is resolved. The data format is unnamed: a numeric value is always read as
// a float.
void U_MENU_vDrawControlComboBox(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                 const M_COMBO_BOX_PARAMETERS* parameters, DATA_FORMAT, U32 u32BoxWidth,
                                 U32 u32BoxHeight, BOOLEAN bActive, U32 u32LastKey, BOOLEAN bDisabled) {
  if (parameters == nullptr) return;
  const M_COMBO_BOX_PARAMETERS& p = *parameters;
  const S32 BW = static_cast<S32>(u32BoxWidth);
  const S32 cx = anchor.x + BW / 2;
  const S32 cy = anchor.y + static_cast<S32>(u32BoxHeight) / 2;
  const U32 textEntry = bDisabled ? MENU_CLR_SHADOW : MENU_CLR_TEXT;
  // An inactive box uses key 0, which matches no key code, so its icons stay in their normal
  // state.
  const U32 key = bActive ? u32LastKey : 0;
  const FONT_DEF* regular17 = U_MENU_pFont(17, FALSE);
  char buffer[TEXT_BYTES];

  // Left and right actions.
  s_text(pBitmap, textEntry, anchor.x + 12, cy - 32, regular17, U_MENU_pcText(p.left.pText, buffer, sizeof buffer));
  const ICON* leftIcon = s_comboIcon(p.left, key == CURSOR_WEST_KEY && p.left.bContinuousAction);
  s_icon(pBitmap, leftIcon, anchor.x + 5, cy - s_h(leftIcon) / 2);
  const char* rightText = U_MENU_pcText(p.right.pText, buffer, sizeof buffer);
  s_text(pBitmap, textEntry, anchor.x + BW - s_textWidth(regular17, rightText) - 12, cy - 32, regular17, rightText);
  const ICON* rightIcon = s_comboIcon(p.right, key == CURSOR_EAST_KEY);
  s_icon(pBitmap, rightIcon, anchor.x + BW - s_w(rightIcon) - 5, cy - s_h(rightIcon) / 2);

  // Top and lower actions.
  const ICON* topIcon = s_comboIcon(p.top, key == ZOOM_IN_KEY);
  s_icon(pBitmap, topIcon, cx - s_w(topIcon) / 2, cy + 59 - s_h(topIcon) / 2);
  const char* topText = U_MENU_pcText(p.top.pText, buffer, sizeof buffer);
  // Records just whether a text exists, since its characters may be overwritten by the next text
  // while the title's layout still depends on it.
  const bool bTopText = topText != nullptr;
  s_text(pBitmap, textEntry, cx - s_textWidth(regular17, topText) / 2, cy + 28, regular17, topText);
  const char* lowerText = U_MENU_pcText(p.lower.pText, buffer, sizeof buffer);
  const bool bLowerText = lowerText != nullptr;
  s_text(pBitmap, textEntry, cx - s_textWidth(regular17, lowerText) / 2, cy - 44, regular17, lowerText);
  const ICON* lowerIcon = s_comboIcon(p.lower, key == ZOOM_OUT_KEY);
  s_icon(pBitmap, lowerIcon, cx - s_w(lowerIcon) / 2, cy - 59 - s_h(lowerIcon) / 2);

  // Centre: the icon, or the value.
  if (p.pIcon != nullptr) {
    if (p.pTitle != nullptr) s_icon(pBitmap, p.pIcon, cx - s_w(p.pIcon) / 2, cy + 14 - s_h(p.pIcon) / 2);
  } else if (p.bDisplayNumeric) {
    char number[TEXT_BYTES];
    // The limit of 40 allows 39 characters and a zero, or 80 bytes once widened, well within the
    // 162 of the buffer.
    snprintf(number, U_WSTRING_bIsUnicodeLanguage() ? 40 : sizeof number, "%.1f", static_cast<double>(dbValue.fVal));
    U_WSTRING_vReplaceNarrowWithWide(number);
    const FONT_DEF* bold38 = U_MENU_pFont(38, TRUE);
    const S32 nw = s_textWidth(bold38, number);
    // With a unit the number moves up by 3 pixels, because the unit is drawn in the small face
    // beneath it.
    if (p.eUnitType != U_NONE) {
      const FONT_DEF* bold9 = U_MENU_pFont(9, TRUE);
      const char* unit = H_DATABASE_pcUnitsString(p.eUnitType, static_cast<U32>(nCurrentLanguage()));
      s_text(pBitmap, textEntry, cx - s_textWidth(bold9, unit) / 2, cy - 11, bold9, unit);
      s_text(pBitmap, textEntry, cx - nw / 2, cy + 3, bold38, number);
    } else {
      s_text(pBitmap, textEntry, cx - nw / 2, cy, bold38, number);
    }
  }

  // Title and separators.
  const char* title = U_MENU_pcText(p.pTitle, buffer, sizeof buffer);
  // A top or lower text switches the layout: the title moves near the centre in the larger face
  // and the separators are left out. Otherwise it sits small below the centre between two vertical
  // lines, each 45 pixels from it.
  if (bTopText || bLowerText) {
    const FONT_DEF* regular26 = U_MENU_pFont(26, FALSE);
    s_text(pBitmap, textEntry, cx - s_textWidth(regular26, title) / 2, cy - 11, regular26, title);
    return;
  }
  s_text(pBitmap, textEntry, cx - s_textWidth(regular17, title) / 2, cy - 32, regular17, title);
  const COLOR separator = U_MENU_Color(MENU_CLR_SEPARATOR);
  s_line(pBitmap, separator, cx - 45, cy + 62, cx - 45, cy - 62);
  s_line(pBitmap, separator, cx + 45, cy + 62, cx + 45, cy - 62);
}

// The anchor is the lower end of the vertical base, and the columns go left while losing a pixel
// at both ends. Height 15 gives columns of 15, 13 and so on down to 1 at x - 7.
void U_MENU_vDrawArrowLeft(BITMAP* pBitmap, POINT anchor, U32 u32height, COLOR color) {
  S32 s, m;
  if (!s_triangle(u32height, &s, &m)) return;
  for (S32 k = 0; k <= m; k++) s_line(pBitmap, color, anchor.x - k, anchor.y + k, anchor.x - k, anchor.y + s - 1 - k);
}

// Mirrors U_MENU_vDrawArrowLeft: same anchor at the lower end of the base, with the columns going
// right.
void U_MENU_vDrawArrowRight(BITMAP* pBitmap, POINT anchor, U32 u32height, COLOR color) {
  S32 s, m;
  if (!s_triangle(u32height, &s, &m)) return;
  for (S32 k = 0; k <= m; k++) s_line(pBitmap, color, anchor.x + k, anchor.y + k, anchor.x + k, anchor.y + s - 1 - k);
}

// The anchor is the left end of the base, and the rows narrow as y grows, so the tip lies m pixels
// above it.
void U_MENU_vDrawArrowUp(BITMAP* pBitmap, POINT anchor, U32 u32arrowWidth, COLOR color) {
  S32 s, m;
  if (!s_triangle(u32arrowWidth, &s, &m)) return;
  for (S32 k = 0; k <= m; k++) s_line(pBitmap, color, anchor.x + k, anchor.y + k, anchor.x + s - 1 - k, anchor.y + k);
}

// Here the anchor is the left end of the upper edge, and the rows narrow downwards to the tip m
// pixels below.
void U_MENU_vDrawArrowDown(BITMAP* pBitmap, POINT anchor, U32 u32arrowWidth, COLOR color) {
  S32 s, m;
  if (!s_triangle(u32arrowWidth, &s, &m)) return;
  for (S32 k = 0; k <= m; k++) s_line(pBitmap, color, anchor.x + k, anchor.y - k, anchor.x + s - 1 - k, anchor.y - k);
}

void U_MENU_vPrecisionFormat(char* pOut, U32 u32OutBytes, float fValue, U8 u8precision) {
  if (pOut == nullptr || u32OutBytes == 0) return;
  // A precision above 3 is treated as 3.
  const char* format = u8precision == 0 ? "%.0f" : u8precision == 1 ? "%.1f" : u8precision == 2 ? "%.2f" : "%.3f";
  // In the 16-bit languages the narrow text must fit twice over, with the 16-bit zero.
  const U32 narrow = U_WSTRING_bIsUnicodeLanguage() ? (u32OutBytes >= 4 ? (u32OutBytes - 2) / 2 + 1 : 1) : u32OutBytes;
  // snprintf cuts a text that is too long and still terminates it. A 16-bit language with fewer
  // than 4 bytes gets a limit of 1, which leaves an empty text.
  snprintf(pOut, narrow, format, static_cast<double>(fValue));
  // A single byte cannot hold the 16-bit zero, so widening is skipped and the empty 8-bit text
  // stays.
  if (U_WSTRING_bIsUnicodeLanguage() && u32OutBytes < 2) return;
  U_WSTRING_vReplaceNarrowWithWide(pOut);
}
