// Pane dialogs, the alarm and notification bars and the message blocks.
#include "ui/dialog/u_dialog_bars.h"

#include <algorithm>
#include <cstring>

#include "core/service/log_me.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_layers.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_services.h"
#include "ui/dialog/u_dialog_internal.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"

namespace {

// Draws text boxes of three kinds into the caller's bitmap: dialogs placed in one pane, full-width
// or centred bars, and plain text blocks. Each path works in the same order: the text is wrapped
// into a local array of lines, the line count fixes the height, the height fixes the corner, then
// background and frame are painted and the text goes on top. The wrapped lines point into the
// caller's text, so a line is copied into a small buffer before it is drawn. No results are kept
// between calls, which is why the query for a notification box wraps the text again and must share
// its arithmetic with the drawing.
constexpr const char* SOURCE_NAME = "./Working/SOURCE/u_dialog";
// The copy buffers: 102 bytes in the pane dialogs and the bars, 204 in the notification bar
// with an icon, 240 in the message block.
constexpr U32 BAR_BUFFER = U_DIALOG_BAR_LINE_BYTES + 2;
constexpr U32 ICON_BAR_BUFFER = 204;
constexpr U32 BLOCK_BUFFER = U_DIALOG_BLOCK_LINE_BYTES + 2;

// Caps a caller's unsigned size at 32767, so that the cast cannot turn negative and the small
// margins added later cannot overflow.
S32 s_s32Clamp(U32 value) { return static_cast<S32>(std::min<U32>(value, 0x7FFF)); }

// The heights of a pane dialog with n lines.
struct HEIGHTS {
  // Height of the message area, which the title bar, trailer and border are added to.
  S32 M;
  // Drop from the top of the message area to the text: line k is drawn at M - T - 15 - 34 * k
  // above the box's corner.
  S32 T;
};
// Heights for a dialog without answer hints. One line sits at 112 - 40 - 15 = 57, two lines at 76
// and 42. From three lines on the area grows by 34 a line, which keeps the last line at 38: for n
// = 3, M is 151 and the lines are at 106, 72 and 38.
HEIGHTS s_heightsPlain(S32 n) {
  if (n == 0) return {80, 30};
  if (n == 1) return {112, 40};
  if (n == 2) return {112, 21};
  return {34 * n + 49, 30};
}

// The x of a box of width W in a pane starting at L0 (span the pane's width), with the rules
// that keep it clear of the screen's edges.
S32 s_s32PaneX(S32 L0, S32 span, S32 W, S32 s32ClipLeft) {
  // Only one edge is guarded in each case. With a left clip edge the box's right side is held at
  // 979: L0 = 512, span 512 and W = 440 give 548, which would end at 988, so x becomes 539.
  // Without one, the box starts no further left than 45.
  S32 x = L0 + (span - W) / 2;
  if (s32ClipLeft > 0) {
    if (x + W > 979) x = 979 - W;
  } else if (x < 45) {
    x = 45;
  }
  return x;
}

// The line buffer of a bar: the wrapped lines of the text at Wd - 30 in the bold size-17 face.
struct BAR {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  // Number of wrapped lines, blank ones included, as they take up a row too.
  S32 n;
  S32 I;  // inner height
  S32 d;  // text offset
};
void s_vBarLines(BAR& bar, const char* pString, S32 Wd) {
  memset(&bar, 0, sizeof bar);
  bar.n = U_DIALOG_u16Append(bar.lines, 0, pString, U_FONTS_pBoldFont(17), static_cast<U32>(std::max(Wd - 30, 1)),
                             FALSE);
  if (bar.n == 1) {
    bar.I = 30, bar.d = -1;
  } else {
    bar.I = 34 * bar.n + 8, bar.d = -10;
  }
}

// Draws a bar's line k centred in the view area, cut to the bar's buffer.
void s_vBarLine(BITMAP* pBitmap, const LINEOFTEXT& line, COLOR color, S32 X0, S32 Wd, S32 y) {
  // A blank line draws nothing but keeps its row, because the caller derives y from the line's
  // index.
  if (line.u8NumberOfCharsInLine == 0) return;
  char buffer[BAR_BUFFER];
  U_DIALOG_u32CopyLine(buffer, sizeof buffer, line, FALSE);
  const FONT_DEF* font = U_FONTS_pBoldFont(17);
  // Measured from the copy and not taken from the wrap, since a line longer than the buffer is cut
  // and has to be centred by what is left of it.
  const S32 width = static_cast<S32>(U_DIALOG_u32TextWidth(font, buffer));
  U_DIALOG_vText(pBitmap, color, X0 + (Wd - width) / 2, y, font, buffer);
}

// The notification bar's body of inner height I from X0, Wd wide (the bar: to the bitmap's
// right edge).
void s_vNotificationBar(BITMAP* pBitmap, S32 X0, S32 Wd, S32 I, S32 y0 = 0) {
  const S32 R = X0 + Wd;
  const S32 Ht = I + 4;
  U_DIALOG_vFill(pBitmap, 236, X0, y0, 2, Ht);
  U_DIALOG_vFill(pBitmap, 236, X0, y0 + I + 2, Wd, 2);
  U_DIALOG_vFill(pBitmap, 32, X0, y0 + Ht, Wd, 1);
  U_DIALOG_vFill(pBitmap, 237, X0 + 2, y0 + 2, Wd - 4, I);
  // The darker-numbered edges are overdrawn here: colour 238 goes on after 236 and 237, and its
  // two rows and two columns are staggered by a pixel so that they meet the 236 edges in a slanted
  // corner. Reordering the fills changes those corners.
  U_DIALOG_vFill(pBitmap, 238, X0 + 1, y0, Wd - 2, 1);
  U_DIALOG_vFill(pBitmap, 238, X0 + 2, y0 + 1, Wd - 2, 1);
  U_DIALOG_vFill(pBitmap, 238, R - 2, y0, 1, I + 2);
  U_DIALOG_vFill(pBitmap, 238, R - 1, y0, 1, I + 3);
}

// The widest of a bar's lines.
S32 s_s32WidestLine(const BAR& bar) {
  S32 widest = 0;
  for (S32 k = 0; k < bar.n; k++) {
    if (bar.lines[k].u8NumberOfCharsInLine == 0) continue;
    char buffer[BAR_BUFFER];
    U_DIALOG_u32CopyLine(buffer, sizeof buffer, bar.lines[k], FALSE);
    widest = std::max(widest, static_cast<S32>(U_DIALOG_u32TextWidth(U_FONTS_pBoldFont(17), buffer)));
  }
  return widest;
}

// The box of a notification box: its text wrapped as the bar's, 30 pixels either side of the
// widest line, at least the minimum width and at most the view area's, centred in the view area,
// on the bottom row or on the man-overboard bar while that is drawn.
U_DIALOG_BOX s_tNoteBox(S32 BW, const BAR& bar) {
  const S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 Wd = BW - X0;
  // The view area has the last word over the minimum. Lines may be up to Wd - 30 wide, so adding
  // 60 can exceed Wd. With X0 = 200, Wd = 824 and a line of 100 pixels, 160 is raised to 180 and x
  // is 200 + 322 = 522.
  const S32 W = std::min(Wd, std::max(U_DIALOG_NOTE_BOX_MIN_WIDTH, s_s32WidestLine(bar) + 60));
  return U_DIALOG_BOX{X0 + (Wd - W) / 2, T_INFO_s32BottomBarHeight(), W, bar.I + 5};
}

// Length in bytes, 0 for null. 16-bit text is stepped a pair at a time and ends at a pair of
// zeros; a single zero byte is no end there, as it is the high byte of every plain Latin
// character.
U32 s_u32Length(const char* pText) {
  if (pText == nullptr) return 0;
  if (!U_DIALOG_bWide()) return static_cast<U32>(strlen(pText));
  U32 n = 0;
  while (pText[n] != '\0' || pText[n + 1] != '\0') n += 2;
  return n;
}

// Where a confirmation box of height B goes: its lower-left corner and its width (W, or the
// override clamped and centred). Boxes centred on the screen span it all; the others the pane
// from s32ClipLeft up to s32Right.
struct BOX_PLACE {
  S32 x, y, w;
};
// The frame height B must be final before this is called, as the vertical position depends on it.
BOX_PLACE s_place(const BITMAP* pBitmap, JUSTIFICATION eBoxJustification, S32 B, S32 W, U32 u32WidthOverride,
                  S32 s32ClipLeft, S32 s32Right) {
  const S32 BW = pBitmap->pixels_wide;
  const S32 L0 = eBoxJustification == JUSTIFICATION_SCREEN_CENTER ? 0 : s32ClipLeft;
  BOX_PLACE place;
  // The scan placement is centred vertically here and does not go through the common placement
  // rule.
  place.y = eBoxJustification == JUSTIFICATION_BT_SCAN_SPECIAL ? (pBitmap->pixels_high - B) / 2
                                                                : U_DIALOG_s32BoxY(pBitmap, eBoxJustification, B);
  place.w = W;
  if (u32WidthOverride != 0) {
    place.w = s_s32Clamp(u32WidthOverride);
    // An overridden width is centred between L0 and the bitmap's right edge; s32Right plays no
    // part. With L0 = s32ClipLeft = 512 on a 1024-pixel bitmap, a width of 300 gives x = 618,
    // while 600 gives 468, which is left of the pane and so becomes 516.
    place.x = L0 + (BW - L0 - place.w) / 2;
    if (place.x < s32ClipLeft) place.x = s32ClipLeft + 4;
  } else {
    place.x = s_s32PaneX(L0, s32Right - L0, W, s32ClipLeft);
  }
  return place;
}

}  // namespace

// Sizes the box from its content, places it, then draws frame, content and hints in that order so
// that the later parts lie on the frame's background. A null bitmap draws nothing. The text takes
// precedence over pStatementIcon, which is drawn only when the text is empty.
void U_DIALOG_vDrawLocalDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                          const FONT_DEF* pFont, const char* pLeftString, const char* pRightString,
                                          JUSTIFICATION eTextJustification, JUSTIFICATION eBoxJustification,
                                          BOOLEAN NoOption, BOOLEAN YesOption, BOOLEAN bTrailer,
                                          U32 u32WidthOverride, S32 s32ClipLeft, S32 s32ClipRight,
                                          const ICON* pStatementIcon, const ICON* pLeftIcon, const ICON* pRightIcon) {
  if (pBitmap == nullptr) return;
  const bool title = !U_DIALOG_bIsEmpty(pTitle);
  const bool text = !U_DIALOG_bIsEmpty(pString);
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  S32 W, R, n;
  if (!text) {
    W = title ? 320 : 94;
    R = W - 47;
    // The statement icon is counted as two lines to reserve height for it. No lines exist in this
    // case, so the text loop must stay behind the test for text.
    n = pStatementIcon != nullptr ? 2 : 0;
  } else {
    const S32 w = static_cast<S32>(U_DIALOG_u32TextWidth(pFont, pString));
    // A titled or long text gets the fixed width and is wrapped at 320 - 94 = 226, leaving 47
    // pixels on each side. Other boxes shrink to the text: 200 pixels of text give W = 294 and R =
    // 247.
    if (title || w > 381) {
      W = 320, R = 273;
      n = U_DIALOG_u16Append(lines, 0, pString, pFont, 226, FALSE);
    } else {
      W = w + 94, R = W - 47;
      // Even a text that fits is passed through the wrap, which fills the line array and honours
      // the written line breaks.
      n = U_DIALOG_u16Append(lines, 0, pString, pFont, static_cast<U32>(w), FALSE);
    }
  }
  const bool bothIcons = pLeftIcon != nullptr && pRightIcon != nullptr;
  HEIGHTS h;
  if (NoOption || YesOption) {
    // The hints need the bottom of the message area, so for two or more lines the last one ends up
    // at 45: n = 2 gives M = 108, T = 14 and lines at 79 and 45. Two answer icons add 34 more. The
    // floor of 80 serves boxes with one line or none.
    h.M = std::max(34 * n + (bothIcons ? 74 : 40), 80);
    h.T = n < 2 ? 22 : 14;
  } else {
    h = s_heightsPlain(n);
    if (n >= 3 && bothIcons) h.M += 34;
  }
  // 16 for the border and 39 each for title and trailer: a titled one-line question without
  // trailer is 80 + 16 + 39 = 135 high.
  const S32 B = h.M + 16 + (title ? 39 : 0) + (bTrailer ? 39 : 0);
  const BOX_PLACE place = s_place(pBitmap, eBoxJustification, B, W, u32WidthOverride, s32ClipLeft,
                                  s32ClipRight >= 1024 ? pBitmap->pixels_wide : s32ClipRight);
  const S32 x = place.x, y = place.y, frameWidth = place.w;
  const POINT corner{x, y};
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, title ? pTitle : nullptr, JUSTIFICATION_CENTER, frameWidth, B, h.M,
                               bTrailer);
  if (text) {
    for (S32 k = 0; k < n; k++) {
      U_DIALOG_vDrawLine(pBitmap, lines[k], pFont, G_COLOR_WHITE, eTextJustification, x, y + h.M - h.T - 15 - 34 * k,
                         R, 0, BAR_BUFFER, FALSE);
    }
  } else if (pStatementIcon != nullptr) {
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(pStatementIcon));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(pStatementIcon));
    // Centres the icon in the column from 47 to R, with its top 8 above the text's usual start. In
    // the untitled 94-pixel box that column has no width, so the offset turns negative and still
    // centres: a 60-pixel icon starts at x + 17.
    U_DIALOG_vIcon(pBitmap, pStatementIcon, std::max(x + 47 + (R - iw - 47) / 2, 0), y + h.M - h.T - ih + 8);
  }
  const FONT_DEF* label = U_FONTS_pBoldFont(17);
  if (NoOption) {
    U_DIALOG_vIcon(pBitmap, &Yv_Torva_Action_Arrow_Left, x + 10, y + 7);
    U_DIALOG_vIcon(pBitmap, pLeftIcon, x + 42, y + 13);
    U_DIALOG_vText(pBitmap, G_COLOR_WHITE, x + 42 + static_cast<S32>(G_ICON_u32GetWidth(pLeftIcon)), y + 15, label,
                   pLeftString);
  }
  if (YesOption) {
    const S32 a = static_cast<S32>(G_ICON_u32GetWidth(&Yv_Torva_Action_Arrow));
    const S32 r = static_cast<S32>(G_ICON_u32GetWidth(pRightIcon));
    U_DIALOG_vIcon(pBitmap, &Yv_Torva_Action_Arrow, x + W - a - 10, y + 7);
    U_DIALOG_vIcon(pBitmap, pRightIcon, x + W - a - r - 15, y + 13);
    const S32 l = static_cast<S32>(U_DIALOG_u32TextWidth(label, pRightString));
    // The label is placed by its end, 42 pixels inside the box, and moves left by the icon's width
    // plus 5 when there is one. The left label needs no measuring, as it grows towards the middle.
    U_DIALOG_vText(pBitmap, G_COLOR_WHITE, x + W - l - 42 - (pRightIcon != nullptr ? r + 5 : 0), y + 15, label,
                   pRightString);
  }
}

// The first sentence alone decides the width; the second is wrapped to whatever that gives. Both
// end up in one line array and are drawn as one block.
void U_DIALOG_vDraw2SentenceLocalDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                                   const char* pString2, const FONT_DEF* pFont,
                                                   const char* pLeftString, const char* pRightString,
                                                   JUSTIFICATION eTextJustification, JUSTIFICATION eBoxJustification,
                                                   BOOLEAN NoOption, BOOLEAN YesOption, BOOLEAN bTrailer,
                                                   U32 u32WidthOverride, S32 s32ClipLeft) {
  if (pBitmap == nullptr) return;
  const bool title = !U_DIALOG_bIsEmpty(pTitle);
  S32 W, R;
  if (U_DIALOG_bIsEmpty(pString)) {
    W = 94, R = 47;
  } else {
    const S32 w = static_cast<S32>(U_DIALOG_u32TextWidth(pFont, pString));
    if (title || w > 381) {
      W = 320, R = 273;
    } else {
      W = w + 94, R = W - 47;
    }
  }
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  // The text column without its left margin: 226 in the fixed box, or exactly the first text's
  // width in a fitted one. The floor of 1 covers an empty first text, where R is 47.
  const U32 wrap = static_cast<U32>(std::max(R - 47, 1));
  S32 n = U_DIALOG_u16Append(lines, 0, pString, pFont, wrap, FALSE);
  // Appending starts at the count of the first call and returns the new total, so n covers both
  // sentences and the two share the array's 20 entries.
  n = U_DIALOG_u16Append(lines, static_cast<U16>(n), pString2, pFont, wrap, FALSE);
  HEIGHTS h;
  if (NoOption || YesOption) {
    h.M = n < 2 ? 80 : 34 * n + 40;
    h.T = n <= 1 ? 22 : 14;
  } else {
    h = s_heightsPlain(n);
  }
  const S32 B = h.M + 16 + (title ? 39 : 0) + (bTrailer ? 39 : 0);
  const BOX_PLACE place =
      s_place(pBitmap, eBoxJustification, B, W, u32WidthOverride, s32ClipLeft, pBitmap->pixels_wide);
  const S32 x = place.x, y = place.y, frameWidth = place.w;
  const POINT corner{x, y};
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, title ? pTitle : nullptr, JUSTIFICATION_CENTER, frameWidth, B, h.M,
                               bTrailer);
  for (S32 k = 0; k < n; k++) {
    U_DIALOG_vDrawLine(pBitmap, lines[k], pFont, G_COLOR_WHITE, eTextJustification, x, y + h.M - h.T - 15 - 34 * k, R,
                       0, BAR_BUFFER, FALSE);
  }
  U_DIALOG_vDrawHints(pBitmap, x, y, W, pLeftString, pRightString, NoOption, YesOption);
}

void U_DIALOG_vDrawDialogAlarm(BITMAP* pBitmap, const char* pString) {
  if (pBitmap == nullptr) return;
  const S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 Wd = pBitmap->pixels_wide - X0;
  // Room kept free at the top of the bitmap while the cursor box is shown.
  const S32 Hc = T_INFO_bFCIDNonZero(FCID("ICAC")) && !T_NAV_bIsMyBirdsEyeCursorView(-3, -3) ? 56 : 0;
  BAR bar;
  s_vBarLines(bar, pString, Wd);
  const S32 I = bar.I, Ht = I + 4;
  // The bar is Ht + 1 rows high and hangs from the top. On a 600-pixel bitmap with one line and
  // the cursor box shown, y0 = 600 - 56 - 34 - 1 = 509, and the bar fills rows 509 to 543.
  const S32 y0 = pBitmap->pixels_high - Hc - Ht - 1;
  // Here the line of colour 32 is at the bottom, towards the picture, so the rest of the bar
  // starts one row higher than in the notification bar.
  U_DIALOG_vFill(pBitmap, 32, X0, y0, Wd, 1);
  U_DIALOG_vFill(pBitmap, 241, X0 + 2, y0 + 3, Wd - 4, I);
  U_DIALOG_vFill(pBitmap, 240, X0, y0 + 1, 2, Ht);
  U_DIALOG_vFill(pBitmap, 240, X0, y0 + I + 3, Wd, 2);
  U_DIALOG_vFill(pBitmap, 242, X0 + 1, y0 + 1, Wd, 1);
  U_DIALOG_vFill(pBitmap, 242, X0 + 2, y0 + 2, Wd - 1, 1);
  U_DIALOG_vFill(pBitmap, 242, X0 + Wd - 2, y0 + 2, 1, Ht - 3);
  U_DIALOG_vFill(pBitmap, 242, X0 + Wd - 1, y0 + 2, 1, Ht - 2);
  for (S32 k = 0; k < bar.n; k++) {
    // The text uses the same colour entry as the separating line, where the grey bars use white.
    s_vBarLine(pBitmap, bar.lines[k], gCOLOR_pcolColorTable[32], X0, Wd, y0 + I + bar.d + 5 - 23 - 34 * k);
  }
}

void U_DIALOG_vDrawDialogGenericNotification(BITMAP* pBitmap, const char* pString) {
  if (pBitmap == nullptr) return;
  const S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 Wd = pBitmap->pixels_wide - X0;
  BAR bar;
  s_vBarLines(bar, pString, Wd);
  s_vNotificationBar(pBitmap, X0, Wd, bar.I);
  for (S32 k = 0; k < bar.n; k++) {
    s_vBarLine(pBitmap, bar.lines[k], G_COLOR_WHITE, X0, Wd, bar.I + 2 + bar.d - 23 - 34 * k);
  }
}

// Uses the same wrap and box arithmetic as the drawing function, so a caller can learn the covered
// area without drawing. Changes to the layout belong in the shared helpers, or the two results
// drift apart.
U_DIALOG_BOX U_DIALOG_tNotificationBox(S32 s32BitmapWidth, const char* pString) {
  const S32 Wd = s32BitmapWidth - static_cast<S32>(T_INFO_u32XOrigin());
  BAR bar;
  s_vBarLines(bar, pString, Wd);
  return s_tNoteBox(s32BitmapWidth, bar);
}

void U_DIALOG_vDrawNotificationBox(BITMAP* pBitmap, const char* pString) {
  if (pBitmap == nullptr) return;
  const S32 Wd = pBitmap->pixels_wide - static_cast<S32>(T_INFO_u32XOrigin());
  BAR bar;
  // Wrapped at the width of the view area, not of the box, since the box's width is only known
  // from the wrapped lines.
  s_vBarLines(bar, pString, Wd);
  const U_DIALOG_BOX box = s_tNoteBox(pBitmap->pixels_wide, bar);
  s_vNotificationBar(pBitmap, box.x, box.w, bar.I, box.y);
  for (S32 k = 0; k < bar.n; k++) {
    s_vBarLine(pBitmap, bar.lines[k], G_COLOR_WHITE, box.x, box.w, box.y + bar.I + 2 + bar.d - 23 - 34 * k);
  }
}

// Shows one line and never wraps: a text too long for the bar is shortened and ends in three dots.
// A null text gives a bar with just the icon.
void U_DIALOG_vDrawDialogGenericNotificationWithIcon(BITMAP* pBitmap, const char* pString, INFO_ICON_TYPE eIcon) {
  if (eIcon == ICON_NULL) {
    U_DIALOG_vDrawDialogGenericNotification(pBitmap, pString);
    return;
  }
  if (pBitmap == nullptr) return;
  const bool wide = U_DIALOG_bWide();
  const U32 unit = wide ? 2 : 1;
  const S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 Wd = pBitmap->pixels_wide - X0;
  // Message text starts at X0 + 36, so this limit leaves 15 pixels free at the right.
  const S32 limit = Wd - 51;
  const FONT_DEF* font = U_FONTS_pBoldFont(17);
  char line[ICON_BAR_BUFFER] = {};
  const U32 whole = s_u32Length(pString);
  // Two bytes stay zero as the terminator of a 16-bit text: at most 202 characters in 8-bit text
  // and 101 in 16-bit text.
  const U32 maxChars = (ICON_BAR_BUFFER - 2) / unit;
  // Puts the first chars characters into line and returns their width. Clearing the whole buffer
  // first removes the tail of a longer earlier try and ends the text.
  auto cut = [&](U32 chars) {
    memset(line, 0, sizeof line);
    if (pString != nullptr) memcpy(line, pString, chars * unit);
    return static_cast<S32>(U_DIALOG_u32TextWidth(font, line));
  };
  const U32 wholeChars = whole / unit;
  S32 width = 0;
  U32 chars = std::min(wholeChars, maxChars);
  // The count is compared as well as the width, because a text longer than the buffer has to be
  // shortened even if its beginning would fit.
  if (chars == wholeChars && cut(chars) <= limit) {
    width = cut(chars);
  } else {
    // Starting from 50 characters: more while narrower than the bar allows, fewer while wider.
    chars = std::min<U32>(50, std::min(wholeChars, maxChars));
    width = cut(chars);
    // Growing stops at the first width that reaches the limit, shrinking at the first that no
    // longer exceeds it. With characters 10 pixels wide and a limit of 780, a text of 120 starts
    // at 500 pixels and grows to 78 characters.
    if (width < limit) {
      while (chars < std::min(wholeChars, maxChars) && width < limit) width = cut(++chars);
    } else {
      while (chars > 0 && width > limit) width = cut(--chars);
    }
    // The dots replace the last three characters instead of being added, so 78 characters become
    // 75 and the dots. Fewer than three would make the unsigned offset chars - 3 wrap round.
    if (chars < wholeChars && chars >= 3) {
      char dots[8] = {};
      if (wide) {
        U_WSTRING_vWidenNarrowText(dots, "...", sizeof dots);
      } else {
        memcpy(dots, "...", 3);
      }
      memcpy(line + (chars - 3) * unit, dots, 3 * unit);
      // Measured again because the dots differ in width from what they replaced, and centring uses
      // this value.
      width = static_cast<S32>(U_DIALOG_u32TextWidth(font, line));
    }
  }
  // The values of a one-line bar, which is why the text below is drawn at 30 + 2 - 1 - 23 = 8.
  const S32 I = 30, d = -1;
  s_vNotificationBar(pBitmap, X0, Wd, I);
  // The message icon serves normal messages and any type not tested below.
  const ICON* icon = &Torva91012_msg_notification_icon;
  bool centred = false;
  if (eIcon == ICON_INCOMING_PHONE_CALL) {
    icon = &Torva91012_incomingcall_notification_icon, centred = true;
  } else if (eIcon == ICON_MISSED_PHONE_CALL) {
    icon = &Torva91012_missedcall_notification_icon, centred = true;
  } else if (eIcon == ICON_ATTACTMENT_MESSAGE) {
    icon = &Torva91012_attamsg_notification_icon;
  }
  const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
  // Hangs the icon from row 27 whatever its height: one 20 pixels high starts at 7.
  const S32 iy = I + d - static_cast<S32>(G_ICON_u32GetHeight(icon)) - 2;
  const S32 xc = X0 + (Wd - width) / 2;
  // Call notices are centred with the icon just left of the text; message notices are aligned
  // left, with icon and text at fixed columns.
  if (centred) {
    U_DIALOG_vIcon(pBitmap, icon, xc - iw - 5, iy);
    U_DIALOG_vText(pBitmap, G_COLOR_WHITE, xc + 5, 8, font, line);
  } else {
    U_DIALOG_vIcon(pBitmap, icon, X0 + 9, iy);
    U_DIALOG_vText(pBitmap, G_COLOR_WHITE, X0 + 36, 8, font, line);
  }
}

U32 U_DIALOG_u32DrawMessageBlock(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                 U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                 JUSTIFICATION BoxJustification, const POINT* ppointAnchor, U32 u32BoxWidth,
                                 COLOR colorBackground, COLOR colorForeground) {
  // Tested before the null checks, so a wrong justification is reported even when there is nothing
  // to draw on.
  if (BoxJustification != JUSTIFICATION_TOP && BoxJustification != JUSTIFICATION_BOTTOM &&
      BoxJustification != JUSTIFICATION_CENTER) {
    ERROR_error(SOURCE_NAME, __LINE__, "Invalid box justification");
    U_RESET_vReset(FALSE, FALSE);
  }
  if (pBitmap == nullptr || ppointAnchor == nullptr) return 0;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  const S32 n = U_DIALOG_u16Append(lines, 0, pString, pFont, u32BoxWidth, FALSE);
  // The distance from line to line: font height plus the gap, which is capped to keep the sum in
  // range.
  const S32 s = static_cast<S32>(G_FONTS_u32GetHeight(pFont) + std::min<U32>(u32PixelsBetweenLines, 0x7FFF));
  // Never zero: an empty text still gives a strip 2 pixels high, and that is also the height
  // returned.
  const S32 Hm = s * n + 2;
  const S32 ax = ppointAnchor->x;
  S32 y = ppointAnchor->y;
  if (BoxJustification == JUSTIFICATION_TOP) {
    y = ppointAnchor->y - Hm + 1;
  } else if (BoxJustification == JUSTIFICATION_CENTER) {
    y = ppointAnchor->y - Hm / 2;
  }
  const S32 boxWidth = s_s32Clamp(u32BoxWidth);
  if (boxWidth > 0 && Hm > 0) {
    POINT at{ax, y};
    G_BOX_vDrawFilled(pBitmap, colorBackground, &at, static_cast<U32>(boxWidth), static_cast<U32>(Hm));
  }
  for (S32 k = 0; k < n; k++) {
    if (lines[k].u8NumberOfCharsInLine == 0) continue;
    char buffer[BLOCK_BUFFER];
    const U32 copied = U_DIALOG_u32CopyLine(buffer, sizeof buffer, lines[k], FALSE);
    // The width from the wrap holds only for a complete line; one cut to the buffer is measured
    // again.
    const S32 width = copied < lines[k].u8NumberOfCharsInLine ? static_cast<S32>(U_DIALOG_u32TextWidth(pFont, buffer))
                                                              : lines[k].u16WidthOfLine;
    S32 x = ax;
    if (TextJustification == JUSTIFICATION_RIGHT) {
      x = ax + boxWidth - width;
    } else if (TextJustification == JUSTIFICATION_CENTER) {
      // A line wider than the box starts at the anchor, so that it does not stick out on the left.
      x = width > boxWidth ? ax : ax + (boxWidth - width) / 2;
    }
    // Lines are counted from the bottom because y points up: the last one sits 7 above the lower
    // edge, the first one n - 1 steps higher.
    U_DIALOG_vText(pBitmap, colorForeground, x, y + 7 + (n - 1 - k) * s, pFont, buffer);
  }
  return static_cast<U32>(Hm);
}

void U_DIALOG_vDrawMessageBlockOutlined(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                        U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, const POINT* ppointAnchor, U32 u32BoxWidth,
                                        COLOR colorBackground, COLOR colorForeground, COLOR colorOutline) {
  // The block comes first, since its returned height is what the outlines are sized by.
  const S32 Hm = static_cast<S32>(U_DIALOG_u32DrawMessageBlock(pBitmap, pString, pFont, u32PixelsBetweenLines,
                                                               TextJustification, BoxJustification, ppointAnchor,
                                                               u32BoxWidth, colorBackground, colorForeground));
  if (pBitmap == nullptr || ppointAnchor == nullptr) return;
  // Two pixels more on each side than the block, but no larger than the bitmap.
  const S32 Wo = std::min(s_s32Clamp(u32BoxWidth) + 4, pBitmap->pixels_wide);
  const S32 Ho = std::min(Hm + 4, pBitmap->pixels_high);
  S32 x = std::max(ppointAnchor->x - 2, pBitmap->s32ClipLeft);
  S32 y;
  if (BoxJustification == JUSTIFICATION_CENTER) {
    // Each case repeats the block's own placement less 2. For an anchor at 300 and Hm = 62, Ho is
    // 66: top gives 237 against the block's 239, centre 267 against 269. A change to the placement
    // there must be made here too.
    y = ppointAnchor->y - Ho / 2;
  } else if (BoxJustification == JUSTIFICATION_TOP) {
    y = ppointAnchor->y - Ho + 3;
  } else {
    y = ppointAnchor->y - 2;
  }
  // Together with the limit on x this keeps the outline's lower-left corner inside the clip area,
  // moving the outline but not the block.
  y = std::max(y, pBitmap->s32ClipBottom);
  // The inner outline is 2 smaller each way, so this stops its unsigned sizes from reaching zero
  // or wrapping round.
  if (Wo <= 2 || Ho <= 2) return;
  POINT outer{x, y};
  G_BOX_vDrawRounded(pBitmap, colorOutline, &outer, static_cast<U32>(Wo), static_cast<U32>(Ho), 5);
  POINT inner{x + 1, y + 1};
  G_BOX_vDrawRounded(pBitmap, colorOutline, &inner, static_cast<U32>(Wo - 2), static_cast<U32>(Ho - 2), 3);
}
