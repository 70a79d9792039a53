// The word wrap, the dialog frame and the dialogs on the generic layout.
#include "ui/dialog/u_dialog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"
#include "ui/dialog/u_dialog_internal.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"

namespace {

// These texts are looked up as table()[language], so the current language number is used directly
// as the index.
const T_INFO_TEXT Close_Text("Close");
const T_INFO_TEXT More_Text("More");

// The pop-up record.
std::atomic<BOOLEAN> s_bIsPopupBox{FALSE};
// TRUE only between the drawing of a dialog in pop-up mode and the next U_DIALOG_vSetPopupBox
// call; the three values below count only while it is set.
std::atomic<BOOLEAN> s_bPopupStored{FALSE};
std::atomic<S32> s_s32PopupX{0};
std::atomic<S32> s_s32PopupY{0};
std::atomic<U32> s_u32PopupBoxHeight{0};

// Both generic layouts call this after drawing their frame, and it does nothing unless
// U_DIALOG_vSetPopupBox(TRUE) came first. A second dialog drawn in that mode overwrites the first
// one's record.
void s_vStorePopup(S32 x, S32 y, S32 height) {
  if (!s_bIsPopupBox.load()) return;
  s_s32PopupX = x;
  s_s32PopupY = y;
  // A negative height would turn into a huge number in the unsigned record, so it is raised to 0
  // first.
  s_u32PopupBoxHeight = static_cast<U32>(std::max(height, 0));
  // The flag goes last because U_DIALOG_bGetPopupBox tests it before it reads the position and
  // height.
  s_bPopupStored = TRUE;
}

// Compares the font pointers themselves, so a copy of a size 14 font would get the larger line
// spacing.
bool s_bSizeFourteen(const FONT_DEF* pFont) {
  return pFont == myriad_pro_size14_font_def_ptr || pFont == arialuni_size14_font_def_ptr;
}

// The 8-bit rule on a text whose character i is text[i] (measured with the font); each line
// is recorded in units of `unit` bytes of the caller's text starting at base.
struct WORD_WRAP {
  const char* text;  // the 8-bit text (or narrowed copy) that is measured
  const char* base;  // the caller's text the lines point into
  U32 unit;          // bytes per character in the caller's text
  const FONT_DEF* font;
  U32 width;
  BOOLEAN indent;
};

// The cast to U8 keeps characters from 0x80 up from being sign-extended into a wrong glyph number.
U32 s_u32CharWidth(const FONT_DEF* pFont, char c) { return G_FONTS_u32GetWidth(pFont, static_cast<U8>(c)); }

// Greedy wrap: words are added to the open line until one does not fit, then finish() records the
// line and opens the next. The array must have room for U_DIALOG_MAX_LINES entries; text beyond
// that many lines is dropped. Empty text gives 0 lines.
U16 s_u16WrapWords(const WORD_WRAP& w, LINEOFTEXT* lines) {
  if (w.text[0] == '\0') return 0;
  const U32 W = w.width;
  // The line limit counts bytes of the caller's text, so 16-bit text gets half as many characters
  // per line. The limit must stay within 255, because the byte count is stored in a U8.
  const U32 maxChars = U_DIALOG_MAX_LINE_BYTES / w.unit;
  const U32 endLoss = w.unit;  // a finished line loses 1 pixel (2 in 16-bit text)
  U32 pos = 0;
  U16 n = 0;
  U32 count = 0;  // characters in the open line
  U32 width = 0;
  U32 start = 0;
  // The first line is not indented; finish() switches the caller's indent on for the lines after
  // it.
  bool indent = false;
  // Ends the open line; false when the wrap is complete.
  auto finish = [&]() -> bool {
    // Records the open line from start and count, while pos already stands where the next line
    // begins. Blanks skipped at a break therefore belong to neither line.
    LINEOFTEXT& line = lines[n++];
    line.pcStartOfText = w.base + static_cast<size_t>(start) * w.unit;
    line.u8NumberOfCharsInLine = static_cast<U8>(count * w.unit);
    // A line narrower than the loss is recorded as 0 instead of wrapping round, and
    // U_DIALOG_vDrawLine does not draw a line of width 0.
    line.u16WidthOfLine = static_cast<U16>(width >= endLoss ? width - endLoss : 0);
    line.bIndent = indent ? TRUE : FALSE;
    if (w.text[pos] == '\0' || n >= U_DIALOG_MAX_LINES) return false;
    start = pos;
    count = 0;
    width = 0;
    indent = w.indent != FALSE;
    return true;
  };
  for (;;) {
    if (w.text[pos] == '\0') {
      finish();
      return n;
    }
    // The word: blanks at the current position, then the characters up to the next blank.
    U32 end = pos;
    while (w.text[end] == ' ') end++;
    while (w.text[end] != '\0' && w.text[end] != ' ') end++;
    // The word is measured together with its leading blanks, so a word that fits on the open line
    // brings its own spacing. A word moved to a new line is measured again without them.
    U32 wordWidth = 0;
    for (U32 i = pos; i < end; i++) wordWidth += s_u32CharWidth(w.font, w.text[i]);
    const U32 wordChars = end - pos;
    const bool tooLong = count + wordChars > maxChars;
    if (count == 0 && wordWidth == W && !tooLong) {
      // A word exactly as wide as the line fills an empty line.
      count = wordChars, width = W, pos = end;
      if (!finish()) return n;
      continue;
    }
    // Too wide for any line, or longer than the byte limit on an empty one. If a line is open it
    // is closed first and the word is tried again without its blanks, which may be enough for it
    // to fit.
    if (wordWidth > W || (tooLong && count == 0)) {
      if (count > 0) {
        // The line ends before the word; the blanks at the break start no line.
        while (w.text[pos] == ' ') pos++;
        if (!finish()) return n;
        continue;
      }
      // An empty line takes one character fewer than fit (at least one), within the line limit.
      U32 fit = 0;
      // Example in 8-bit text: a 15-character word of 10 pixels each and W = 100 gives fit = 10
      // and take = 9. The line is recorded as 99 pixels wide, and the other 6 characters go round
      // the loop again as a new word.
      U32 fitWidth = 0;
      while (pos + fit < end && fit < maxChars) {
        const U32 cw = s_u32CharWidth(w.font, w.text[pos + fit]);
        if (fitWidth + cw > W) break;
        fitWidth += cw;
        fit++;
      }
      // At least one character is taken even when none fits; otherwise pos would stand still and
      // the loop would not end.
      const U32 take = std::max<U32>(fit > 1 ? fit - 1 : 1, 1);
      count = take;
      // A broken word counts as filling the line, so the recorded width comes from W and not from
      // the characters taken.
      width = W;
      pos += take;
      if (!finish()) return n;
      continue;
    }
    // A sum equal to W still fits; only a wider one breaks. The word is not consumed here: the
    // next pass measures it again on the empty line.
    if (count > 0 && (width + wordWidth > W || tooLong)) {
      while (w.text[pos] == ' ') pos++;
      if (!finish()) return n;
      continue;
    }
    count += wordChars;
    width += wordWidth;
    pos = end;
    // The escape, a backslash and an n, counts only at the end of a word. "one\n two" breaks after
    // "one" and the second line starts with the blank, while "one\ntwo" stays a single word.
    if (wordChars >= 2 && w.text[end - 2] == '\\' && w.text[end - 1] == 'n') {
      // The written escape ends the line and is not drawn.
      count -= 2;
      const U32 escape = s_u32CharWidth(w.font, 'n') + s_u32CharWidth(w.font, '\\');
      width = width >= escape ? width - escape : 0;
      if (!finish()) return n;
    }
  }
}

// Returns bytes, not characters. The end is a pair of zero bytes on an even offset; a single zero
// byte is normal, being the high byte of a Latin character.
U32 s_u32WideLength(const char* p) {
  U32 n = 0;
  while (p[n] != '\0' || p[n + 1] != '\0') n += 2;
  return n;
}

// Languages 22-25: any two characters may be broken apart.
U16 s_u16WrapCharacters(const char* pText, LINEOFTEXT* lines, const FONT_DEF* pFont, U32 W, BOOLEAN bIndent) {
  U16 n = 0;
  const char* p = pText;
  const U32 maxChars = U_DIALOG_MAX_LINE_BYTES / 2;
  while ((p[0] != '\0' || p[1] != '\0') && n < U_DIALOG_MAX_LINES) {
    LINEOFTEXT& line = lines[n];
    line.pcStartOfText = p;
    line.bIndent = n == 0 ? FALSE : bIndent;
    U32 chars = 0;
    U32 width = 0;
    while (p[0] != '\0' || p[1] != '\0') {
      // A single character with its own two-byte terminator, so that it can be measured as a
      // string.
      const char one[4] = {p[0], p[1], '\0', '\0'};
      const U32 cw = G_TRUETYPE_M_u32GetWidth(one, pFont);
      // The first character is taken whatever its width, so each line consumes something and the
      // outer loop moves on.
      if (chars > 0 && (width + cw > W || chars >= maxChars)) break;
      width += cw;
      chars++;
      p += 2;
    }
    line.u8NumberOfCharsInLine = static_cast<U8>(chars * 2);
    line.u16WidthOfLine = static_cast<U16>(width >= 2 ? width - 2 : 0);
    n++;
  }
  return n;
}

// The entry is used as an index without a range check, so callers must pass a number inside the
// colour table.
COLOR s_color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

}  // namespace

// ---- Helpers shared with the second half of the library (u_dialog_internal.h)

bool U_DIALOG_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }

// In 16-bit text both bytes must be zero: "A" is stored as 0x00 0x41, and a test of the first byte
// alone would call it empty.
bool U_DIALOG_bIsEmpty(const char* pText) {
  if (pText == nullptr) return true;
  return U_DIALOG_bWide() ? (pText[0] == '\0' && pText[1] == '\0') : pText[0] == '\0';
}

// Sizes of zero or less draw nothing. The frame relies on this, since its H - 10 or W - 15 can go
// negative for a small box and would become huge in the unsigned casts.
void U_DIALOG_vFill(BITMAP* pBitmap, U32 entry, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT at{x, y};
  G_BOX_vDrawFilled(pBitmap, s_color(entry), &at, static_cast<U32>(w), static_cast<U32>(h));
}

// Both end points are included, hence the + 1: from y = 42 to y = 7 is a box 36 pixels high. The
// ends may come in either order, but a slanted pair would fill the whole rectangle between them.
void U_DIALOG_vLine(BITMAP* pBitmap, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) {
  // Only horizontal and vertical lines are drawn here: a box one pixel wide or high.
  U_DIALOG_vFill(pBitmap, entry, std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1);
}

void U_DIALOG_vIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y) {
  if (pIcon == nullptr) return;
  const POINT at{x, y};
  G_ICON_vPut(pBitmap, pIcon, &at);
}

U32 U_DIALOG_u32TextWidth(const FONT_DEF* pFont, const char* pText) {
  if (U_DIALOG_bIsEmpty(pText)) return 0;
  return G_STRING_u32GetWidth(pFont, pText);
}

void U_DIALOG_vText(BITMAP* pBitmap, COLOR color, S32 x, S32 y, const FONT_DEF* pFont, const char* pText) {
  if (U_DIALOG_bIsEmpty(pText)) return;
  POINT at{x, y};
  G_STRING_vPut(pBitmap, color, &at, pFont, pText);
}

// Copies a line into a buffer of its own, because a wrapped line points into the caller's text and
// has no terminator. Returns the text bytes copied without the indent, so the caller can tell
// whether the line was cut.
U32 U_DIALOG_u32CopyLine(char* pBuffer, U32 u32BufferBytes, const LINEOFTEXT& line, BOOLEAN bIndent) {
  const bool wide = U_DIALOG_bWide();
  U32 at = 0;
  // The indent is three blanks, taking 3 bytes or, in 16-bit text, 6. Each wide blank is written
  // high byte first.
  if (bIndent) {
    for (int i = 0; i < 3; i++) {
      if (wide) pBuffer[at++] = '\0';
      pBuffer[at++] = ' ';
    }
  }
  // Two bytes are kept for the terminator, which is written double so that it ends both kinds of
  // text. The subtraction is unsigned, so the buffer must hold at least the indent plus 2 bytes.
  U32 room = u32BufferBytes - 2 - at;
  if (wide) room &= ~1u;  // whole characters
  const U32 bytes = std::min<U32>(line.u8NumberOfCharsInLine, room);
  if (line.pcStartOfText != nullptr) memcpy(pBuffer + at, line.pcStartOfText, bytes);
  at += bytes;
  pBuffer[at] = '\0';
  pBuffer[at + 1] = '\0';
  return bytes;
}

// Adds the wrapped lines of one text after those already there and returns the new total. The
// lines point into pText, which must stay valid until they are drawn. Each text is wrapped on its
// own, so its first line is not indented.
U16 U_DIALOG_u16Append(LINEOFTEXT* pLines, U16 u16Have, const char* pText, const FONT_DEF* pFont, U32 u32Width,
                       BOOLEAN bIndent) {
  if (u16Have >= U_DIALOG_MAX_LINES || U_DIALOG_bIsEmpty(pText)) return u16Have;
  // The wrap fills its array from index 0 and may write U_DIALOG_MAX_LINES entries, so it works on
  // a separate array and only the lines that still fit are copied over.
  LINEOFTEXT more[U_DIALOG_MAX_LINES] = {};
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(pText, more, pFont, static_cast<U16>(std::min<U32>(u32Width, 0xFFFF)),
                                                 bIndent);
  U16 total = u16Have;
  for (U16 i = 0; i < n && total < U_DIALOG_MAX_LINES; i++) pLines[total++] = more[i];
  return total;
}

// The two hints mirror each other: icon 10 pixels and text 42 pixels from their own edge. With W =
// 420 and a right label 50 pixels wide, the label runs from x + 328 to x + 378.
void U_DIALOG_vDrawHints(BITMAP* pBitmap, S32 x, S32 y, S32 W, const char* pLeftString, const char* pRightString,
                         BOOLEAN NoOption, BOOLEAN YesOption) {
  const FONT_DEF* label = U_FONTS_pBoldFont(17);
  if (NoOption) {
    U_DIALOG_vIcon(pBitmap, &Yv_Torva_Action_Arrow_Left, x + 10, y + 7);
    U_DIALOG_vText(pBitmap, G_COLOR_WHITE, x + 42, y + 15, label, pLeftString);
  }
  if (YesOption) {
    const S32 a = static_cast<S32>(G_ICON_u32GetWidth(&Yv_Torva_Action_Arrow));
    U_DIALOG_vIcon(pBitmap, &Yv_Torva_Action_Arrow, x + W - a - 10, y + 7);
    const S32 l = static_cast<S32>(U_DIALOG_u32TextWidth(label, pRightString));
    U_DIALOG_vText(pBitmap, G_COLOR_WHITE, x + W - l - 42, y + 15, label, pRightString);
  }
}

// R is the right text limit counted from x, which the layouts pass as W - 47 to match the left
// margin of 47. Centred example: W = 420, R = 373 and a 200-pixel line give 47 + 126 / 2 = 110,
// leaving 110 pixels on either side. extraLeft moves left-justified text only.
S32 U_DIALOG_s32LineX(JUSTIFICATION eText, S32 x, S32 R, S32 width, S32 extraLeft) {
  S32 at;
  if (eText == JUSTIFICATION_RIGHT) {
    at = x + R - width;
  } else if (eText == JUSTIFICATION_CENTER) {
    at = x + 47 + (R - width - 47) / 2;
  } else {
    at = x + 47 + extraLeft;
  }
  return at < 0 ? 0 : at;
}

void U_DIALOG_vDrawLine(BITMAP* pBitmap, const LINEOFTEXT& line, const FONT_DEF* pFont, COLOR color,
                        JUSTIFICATION eText, S32 x, S32 y, S32 R, S32 extraLeft, U32 u32BufferBytes, BOOLEAN bIndent) {
  // An empty line draws nothing, but the callers place lines by index, so it still takes up its
  // row.
  if (line.u8NumberOfCharsInLine == 0 || line.u16WidthOfLine == 0) return;
  // Room for a full line, the double terminator and a 16-bit indent of 6 bytes.
  char buffer[U_DIALOG_MAX_LINE_BYTES + 2 + 6];
  const U32 room = std::min<U32>(u32BufferBytes, sizeof buffer);
  const U32 copied = U_DIALOG_u32CopyLine(buffer, room, line, bIndent);
  // A line cut to its buffer is placed by the width of what is drawn.
  const S32 width = copied < line.u8NumberOfCharsInLine ? static_cast<S32>(U_DIALOG_u32TextWidth(pFont, buffer))
                                                         : line.u16WidthOfLine;
  U_DIALOG_vText(pBitmap, color, U_DIALOG_s32LineX(eText, x, R, width, extraLeft), y, pFont, buffer);
}

// ---- The word wrap

U16 U_DIALOG_u16ExtractTextIntoLines(const char* pChar, LINEOFTEXT* pLinesOfTextArray, const FONT_DEF* pFont,
                                     U16 u16WidthInPixels, BOOLEAN bLeftJustifyIndent) {
  if (pChar == nullptr || pLinesOfTextArray == nullptr) return 0;
  if (!U_DIALOG_bWide()) {
    const WORD_WRAP w{pChar, pChar, 1, pFont, u16WidthInPixels, bLeftJustifyIndent};
    return s_u16WrapWords(w, pLinesOfTextArray);
  }
  if (nCurrentLanguage() != LANGUAGE_ENGLISH_UNICODE) {
    return s_u16WrapCharacters(pChar, pLinesOfTextArray, pFont, u16WidthInPixels, bLeftJustifyIndent);
  }
  // 16-bit English: wrapped by words on a narrowed copy, one byte per character, so that the
  // lines can point back into the 16-bit text.
  char narrow[U_DIALOG_MAX_WIDE_ENGLISH_CHARS + 1] = {};
  // Characters beyond the size of the narrowed copy are not wrapped and so do not appear in the
  // lines.
  const U32 chars = std::min<U32>(s_u32WideLength(pChar) / 2, U_DIALOG_MAX_WIDE_ENGLISH_CHARS);
  for (U32 i = 0; i < chars; i++) {
    // The high byte comes first in the caller's text.
    const U16 u = static_cast<U16>(static_cast<U8>(pChar[2 * i]) << 8 | static_cast<U8>(pChar[2 * i + 1]));
    char c;
    if (u == 0x3000) {
      c = ' ';
    } else if (u >= 0xFF01 && u <= 0xFF5E) {
      // Full-width forms map to their ASCII counterparts: 0xFF21 - 0xFEE0 = 0x41, the letter A.
      // They are then measured with the width of that ASCII character.
      c = static_cast<char>(u - 0xFEE0);
    } else if (u < 0x100) {
      c = static_cast<char>(u);
    } else {
      // Each character must yield exactly one byte, or the positions found in the copy would no
      // longer match the 16-bit text. Those with no 8-bit form are measured as an underscore.
      c = '_';
    }
    narrow[i] = c == '\0' ? '_' : c;
  }
  const WORD_WRAP w{narrow, pChar, 2, pFont, u16WidthInPixels, bLeftJustifyIndent};
  return s_u16WrapWords(w, pLinesOfTextArray);
}

// Widest run of non-blank characters in pixels, read byte by byte as 8-bit text. Trailing blanks
// add a run of width 0, which does not change the result.
U32 U_DIALOG_u32GetMaxWordLength(const char* pString, const FONT_DEF* pFont) {
  if (pString == nullptr) return 0;
  U32 widest = 0;
  const char* p = pString;
  while (*p != '\0') {
    while (*p == ' ') p++;
    U16 sum = 0;
    while (*p != '\0' && *p != ' ') sum = static_cast<U16>(sum + s_u32CharWidth(pFont, *p++));
    widest = std::max<U32>(widest, sum);
  }
  return widest;
}

// ---- The frame

void U_DIALOG_vDrawBorderAndTitle(BITMAP* pBitmap, const POINT* pptAnchor, const char* sTemp,
                                  JUSTIFICATION eTitleJustification, S32 nBoxWidth, S32 nBoxHeight,
                                  S32 nMessageHeight, BOOLEAN bTrailer) {
  if (pBitmap == nullptr || pptAnchor == nullptr) return;
  const S32 x = pptAnchor->x, y = pptAnchor->y, W = nBoxWidth, H = nBoxHeight, M = nMessageHeight;
  // The sizes are cast to unsigned for the outline, so a box without area is turned away before
  // anything is drawn.
  if (W <= 0 || H <= 0) return;
  POINT outline{x, y};
  G_BOX_vDraw(pBitmap, s_color(32), &outline, static_cast<U32>(W), static_cast<U32>(H));
  // The frame is built as rings from the outside in: an outline, a bevel, three plain rings, the
  // reverse bevel, the inner outline and one more bevel. The inside starts 8 pixels from the edge,
  // which is why the layouts add 16 to the message height.
  U_DIALOG_vFill(pBitmap, 240, x + 1, y + 1, 1, H - 2);
  U_DIALOG_vFill(pBitmap, 240, x + 1, y + H - 2, W - 2, 1);
  U_DIALOG_vFill(pBitmap, 242, x + 2, y + 1, W - 3, 1);
  U_DIALOG_vFill(pBitmap, 242, x + W - 2, y + 1, 1, H - 3);
  for (S32 inset = 2; inset <= 4; inset++) {
    // G_BOX_vDraw is called directly here, without the size check of U_DIALOG_vFill, so the loop
    // has to stop before a size reaches zero.
    if (W - 2 * inset <= 0 || H - 2 * inset <= 0) break;
    POINT band{x + inset, y + inset};
    G_BOX_vDraw(pBitmap, s_color(241), &band, static_cast<U32>(W - 2 * inset), static_cast<U32>(H - 2 * inset));
  }
  U_DIALOG_vFill(pBitmap, 242, x + 5, y + 5, 1, H - 10);
  U_DIALOG_vFill(pBitmap, 242, x + 5, y + H - 6, W - 10, 1);
  U_DIALOG_vFill(pBitmap, 240, x + 6, y + 5, W - 11, 1);
  U_DIALOG_vFill(pBitmap, 240, x + W - 6, y + 5, 1, H - 11);
  if (W > 12 && H > 12) {
    POINT inner{x + 6, y + 6};
    G_BOX_vDraw(pBitmap, s_color(32), &inner, static_cast<U32>(W - 12), static_cast<U32>(H - 12));
  }
  U_DIALOG_vFill(pBitmap, 236, x + 7, y + 7, 1, H - 14);
  U_DIALOG_vFill(pBitmap, 236, x + 7, y + H - 8, W - 14, 1);
  U_DIALOG_vFill(pBitmap, 239, x + 8, y + 7, W - 15, 1);
  U_DIALOG_vFill(pBitmap, 239, x + W - 8, y + 7, 1, H - 15);
  if (!U_DIALOG_bIsEmpty(sTemp)) {
    // The title strip takes 39 rows: 36 filled ones from H - 44 and three separator lines below
    // them. The layouts add the same 39 to the box height when there is a title.
    U_DIALOG_vFill(pBitmap, 238, x + 8, y + H - 44, W - 16, 36);
    U_DIALOG_vFill(pBitmap, 239, x + 8, y + H - 45, W - 16, 1);
    U_DIALOG_vFill(pBitmap, 32, x + 7, y + H - 46, W - 14, 1);
    U_DIALOG_vFill(pBitmap, 236, x + 7, y + H - 47, W - 14, 1);
    const FONT_DEF* font = U_FONTS_pBoldFont(19);
    const S32 w = static_cast<S32>(U_DIALOG_u32TextWidth(font, sTemp));
    S32 tx;
    if (eTitleJustification == JUSTIFICATION_LEFT) {
      tx = x + 18;
    } else if (eTitleJustification == JUSTIFICATION_RIGHT) {
      tx = x + W - w - 18;
    } else {
      tx = x + (W - w) / 2;
    }
    U_DIALOG_vText(pBitmap, G_COLOR_WHITE, tx, y + H - 34, font, sTemp);
  }
  if (bTrailer) {
    // With a trailer, its strip covers the rows from y + 8 to y + 43 and the message area starts
    // at y + 44. The 3 extra rows make that area end at y + M + 46, right below the title's lowest
    // separator at y + M + 47.
    U_DIALOG_vFill(pBitmap, 237, x + 8, y + 44, W - 16, M + 3);
    U_DIALOG_vFill(pBitmap, 238, x + 7, y + 8, W - 15, 36);
    // The lines must follow the fill above, which covers the same rows and columns.
    U_DIALOG_vLine(pBitmap, 32, x + 7, y + 43, x + W - 9, y + 43);
    U_DIALOG_vLine(pBitmap, 236, x + 7, y + 42, x + W - 9, y + 42);
    U_DIALOG_vLine(pBitmap, 236, x + 7, y + 42, x + 7, y + 7);
    U_DIALOG_vLine(pBitmap, 239, x + 7, y + 7, x + W - 9, y + 7);
    U_DIALOG_vLine(pBitmap, 239, x + W - 9, y + 7, x + W - 9, y + 42);
  } else {
    U_DIALOG_vFill(pBitmap, 237, x + 8, y + 8, W - 16, M);
  }
}

// ---- Placement

S32 U_DIALOG_s32BoxY(const BITMAP* pBitmap, JUSTIFICATION eBox, S32 B) {
  const S32 BH = pBitmap->pixels_high;
  switch (eBox) {
    case JUSTIFICATION_TOP:
      return BH - B;
    case JUSTIFICATION_BOTTOM:
      return 0;
    case JUSTIFICATION_BT_SCAN_SPECIAL:
      return BH - B - 40;
    default:
      return (BH - B) / 2;
  }
}

// ---- The generic layouts

void U_DIALOG_vDrawGenericDialog(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLinesOfTextArray,
                                 U32 u32MessageBoxWidth, const FONT_DEF* pFont, const char* pLeftString,
                                 const char* pRightString, JUSTIFICATION eTextJustification,
                                 JUSTIFICATION eBoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                 U16 u16NumberOfLines, BOOLEAN bTrailer, U32 u32WidthOverride,
                                 U32 u32ExtraLeftMargin, U32 u32HeightOverride) {
  // Works out the message height M from the number of lines, adds the frame parts to get the box
  // height B, places and draws the frame, then the lines from the top down and last the key hints.
  if (pBitmap == nullptr) return;
  const S32 n = std::min<S32>(u16NumberOfLines, U_DIALOG_MAX_LINES);
  const bool choice = NoOption || YesOption;
  S32 M, T;
  if (choice) {
    // N is the height the lines need above the hints. For 3 lines N = 142 and T = 14, so the lines
    // stand at y + 113, y + 79 and y + 45, clear of the hint text at y + 15.
    const S32 N = 34 * n + 40;
    if (u32HeightOverride == 0) {
      M = std::max(N, 80);
      T = n <= 1 ? 22 : 14;
    } else {
      // A height override can enlarge the box but not squeeze the text, and the spare height is
      // shared above and below. For 3 lines and 200: T = (200 - 142) / 2 + 14 = 43. It has an
      // effect only when a choice is offered.
      const S32 Ho = std::max(static_cast<S32>(std::min<U32>(u32HeightOverride, 0x7FFF)), N);
      M = Ho;
      T = (Ho - N) / 2 + 14;
    }
  } else if (n == 0) {
    M = 80, T = 30;
  } else if (n == 1) {
    M = 112, T = 40;
  } else if (n == 2) {
    M = 112, T = 21;
  } else {
    M = 34 * n + 49, T = 30;
  }
  const bool title = !U_DIALOG_bIsEmpty(pTitle);
  // Example: M = 142 with a title and no trailer gives 142 + 16 + 39 = 197.
  const S32 B = M + 16 + (title ? 39 : 0) + (bTrailer ? 39 : 0);
  S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  // Other positions are centred in the area to the right of the T_INFO origin; this one uses the
  // whole bitmap width.
  if (eBoxJustification == JUSTIFICATION_SCREEN_CENTER) X0 = 0;
  const S32 y = U_DIALOG_s32BoxY(pBitmap, eBoxJustification, B);
  const S32 W = static_cast<S32>(std::min<U32>(u32MessageBoxWidth, 0x7FFF));
  // The override sets the width of the frame and its place. The text limit R and the right-hand
  // hint still go by W.
  const S32 Wx = u32WidthOverride != 0 ? static_cast<S32>(std::min<U32>(u32WidthOverride, 0x7FFF)) : W;
  const S32 x = X0 + (pBitmap->pixels_wide - X0 - Wx) / 2;
  const POINT corner{x, y};
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, title ? pTitle : nullptr, JUSTIFICATION_CENTER, Wx, B, M, bTrailer);
  s_vStorePopup(x, y, B);
  const S32 R = W - 47;
  // Without a line array the box is still drawn at the height meant for n lines.
  for (S32 k = 0; k < n && pLinesOfTextArray != nullptr; k++) {
    U_DIALOG_vDrawLine(pBitmap, pLinesOfTextArray[k], pFont, G_COLOR_WHITE, eTextJustification, x,
                       y + M - T - 15 - 34 * k, R, static_cast<S32>(std::min<U32>(u32ExtraLeftMargin, 0x7FFF)),
                       U_DIALOG_MAX_LINE_BYTES + 2, FALSE);
  }
  U_DIALOG_vDrawHints(pBitmap, x, y, W, pLeftString, pRightString, NoOption, YesOption);
}

void U_DIALOG_vDrawGenericDialogWithImage(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLinesOfTextArray,
                                          U32 u32MessageBoxWidth, const FONT_DEF* pFont, const char* pLeftString,
                                          const char* pRightString, JUSTIFICATION eTextJustification,
                                          JUSTIFICATION eBoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                          U16 u16NumberOfLines, BOOLEAN bTrailer, U32 u32WidthOverride,
                                          U32 u32ExtraLeftMargin, U32 u32HeightOverride, const ICON* pIcon) {
  (void)u32HeightOverride;
  if (pBitmap == nullptr) return;
  const S32 n = std::min<S32>(u16NumberOfLines, U_DIALOG_MAX_LINES);
  const bool small = s_bSizeFourteen(pFont);
  // Line height plus gap is 34 pixels for the larger fonts, the spacing of
  // U_DIALOG_vDrawGenericDialog, and 27 for size 14.
  const S32 lineHeight = small ? 19 : 23;
  const S32 gap = small ? 8 : 11;
  const S32 defaultTop = small ? 44 : 40;
  // Height of the text block, with gaps only between lines: 3 lines give 3 * 23 + 2 * 11 = 91.
  // With no lines it is negative, which the branches below turn into the 80-pixel minimum or do
  // not use.
  const S32 K = (n - 1) * gap + n * lineHeight;
  const bool choice = NoOption || YesOption;
  S32 M, T;
  if (choice) {
    M = K < 29 ? 80 : K + 51;
    T = n > 1 ? 14 : (small ? 16 : 22);
  } else if (n == 1) {
    M = 112, T = defaultTop;
  } else if (n == 2) {
    M = 112, T = small ? 32 : 21;
  } else if (n == 0) {
    M = 80, T = 30;
  } else {
    M = K < 52 ? 112 : K + 60, T = 30;
  }
  const bool title = !U_DIALOG_bIsEmpty(pTitle);
  S32 B = M + 16 + (title ? 39 : 0) + (bTrailer ? 39 : 0);
  if (pIcon != nullptr) {
    // The picture makes the message area and the box taller by the same amount. Lines are placed
    // down from the top of that area, so the added room opens up below the text, where the icon is
    // drawn.
    const S32 grow = static_cast<S32>(G_ICON_u32GetHeight(pIcon)) + 37;
    M += grow;
    B += grow;
  }
  S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  if (eBoxJustification == JUSTIFICATION_SCREEN_CENTER) X0 = 0;
  const S32 y = U_DIALOG_s32BoxY(pBitmap, eBoxJustification, B);
  const S32 BW = pBitmap->pixels_wide;
  const S32 W = static_cast<S32>(std::min<U32>(u32MessageBoxWidth, 0x7FFF));
  const S32 Wx = u32WidthOverride != 0 ? static_cast<S32>(std::min<U32>(u32WidthOverride, 0x7FFF)) : W;
  // A box wider than the area right of the readout column is centred on the whole bitmap.
  const S32 x = Wx > BW - X0 ? (BW - Wx) / 2 : X0 + (BW - X0 - Wx) / 2;
  const POINT corner{x, y};
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &corner, title ? pTitle : nullptr, JUSTIFICATION_CENTER, Wx, B, M, bTrailer);
  s_vStorePopup(x, y, B);
  const S32 R = W - 47;
  for (S32 k = 0; k < n && pLinesOfTextArray != nullptr; k++) {
    const LINEOFTEXT& line = pLinesOfTextArray[k];
    U_DIALOG_vDrawLine(pBitmap, line, pFont, G_COLOR_WHITE, eTextJustification, x,
                       y + M - T + 8 - (k + 1) * lineHeight - k * gap, R,
                       static_cast<S32>(std::min<U32>(u32ExtraLeftMargin, 0x7FFF)), U_DIALOG_MAX_LINE_BYTES + 2 + 6,
                       line.bIndent);
  }
  if (pIcon != nullptr) {
    // The icon sits above the bottom edge, 15 pixels higher when the hints need the space under
    // it.
    U_DIALOG_vIcon(pBitmap, pIcon, x + (W - static_cast<S32>(G_ICON_u32GetWidth(pIcon))) / 2,
                   y + (choice ? 59 : 44));
  }
  U_DIALOG_vDrawHints(pBitmap, x, y, W, pLeftString, pRightString, NoOption, YesOption);
}

// ---- The dialogs

namespace {

// The width and the lines of a dialog without a title: w + 94 up to a 481-pixel text.
struct FITTED {
  U32 W;
  U16 n;
};
// Fills lines and returns the box width for them. The 94 is the 47-pixel margin on both sides, and
// 326 is what it leaves of a 420-pixel box. A 200-pixel text gets a box of 294; one over 481
// pixels is wrapped at 326 instead.
FITTED s_fit(const char* pString, const FONT_DEF* pFont, LINEOFTEXT* lines, bool bTitle) {
  if (bTitle) return {420, U_DIALOG_u16Append(lines, 0, pString, pFont, 326, FALSE)};
  if (U_DIALOG_bIsEmpty(pString)) return {94, 0};
  const U32 w = U_DIALOG_u32TextWidth(pFont, pString);
  if (w > 481) return {420, U_DIALOG_u16Append(lines, 0, pString, pFont, 326, FALSE)};
  return {w + 94, U_DIALOG_u16Append(lines, 0, pString, pFont, w, FALSE)};
}

}  // namespace

void U_DIALOG_vDrawDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString, const FONT_DEF* pFont,
                                     const char* pLeftString, const char* pRightString,
                                     JUSTIFICATION eTextJustification, JUSTIFICATION eBoxJustification,
                                     BOOLEAN NoOption, BOOLEAN YesOption, BOOLEAN bTrailer, U32 u32WidthOverride) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  const FITTED f = s_fit(pString, pFont, lines, !U_DIALOG_bIsEmpty(pTitle));
  U_DIALOG_vDrawGenericDialog(pBitmap, pTitle, lines, f.W, pFont, pLeftString, pRightString, eTextJustification,
                              eBoxJustification, NoOption, YesOption, f.n, bTrailer, u32WidthOverride, 0, 0);
}

// Both icons are ignored, and the box has neither title nor hints.
void U_DIALOG_vDrawDialog(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, const ICON* pLeftHandIcon,
                          const ICON* pRightHandIcon, JUSTIFICATION TextJustification,
                          JUSTIFICATION BoxJustification) {
  (void)pLeftHandIcon;
  (void)pRightHandIcon;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  const FITTED f = s_fit(pString, pFont, lines, false);
  U_DIALOG_vDrawGenericDialog(pBitmap, nullptr, lines, f.W, pFont, nullptr, nullptr, TextJustification,
                              BoxJustification, FALSE, FALSE, f.n, FALSE, 0, 0, 0);
}

void U_DIALOG_vDraw2SentenceDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                              const char* pString2, const FONT_DEF* pFont, const char* pLeftString,
                                              const char* pRightString, JUSTIFICATION eTextJustification,
                                              JUSTIFICATION eBoxJustification, BOOLEAN NoOption, BOOLEAN YesOption) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  // Each sentence is wrapped on its own, so the second starts on a new line. Both share one array,
  // and a long first sentence leaves fewer lines for the second.
  U16 n = U_DIALOG_u16Append(lines, 0, pString, pFont, 326, FALSE);
  n = U_DIALOG_u16Append(lines, n, pString2, pFont, 326, FALSE);
  U_DIALOG_vDrawGenericDialog(pBitmap, pTitle, lines, 420, pFont, pLeftString, pRightString, eTextJustification,
                              eBoxJustification, NoOption, YesOption, n, FALSE, 0, 0, 0);
}

void U_DIALOG_vDrawTwoInstructionDialogWithIconAndConfirm(BITMAP* pBitmap, const char* pTitle, const ICON* pIcon,
                                                          const char* pString1, const char* pString2,
                                                          const FONT_DEF* pFont, const char* pLeftString,
                                                          const char* pRightString, JUSTIFICATION eTextJustification,
                                                          JUSTIFICATION eBoxJustification, BOOLEAN NoOption,
                                                          BOOLEAN YesOption, U32 u32Width, U32 u32Height) {
  if (pBitmap == nullptr) return;
  const U32 iconWidth = G_ICON_u32GetWidth(pIcon);
  // The test keeps the unsigned subtraction from wrapping round. With a width of 420 and a
  // 60-pixel icon the text gets 266 pixels: it starts at 47 + 60 = 107 and ends at 373, the right
  // limit. A box that is too narrow falls back to 1 pixel, which gives one character per line.
  const U32 wrap = u32Width > iconWidth + 94 ? u32Width - iconWidth - 94 : 1;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  U16 n = U_DIALOG_u16Append(lines, 0, pString1, pFont, wrap, FALSE);
  if (n < U_DIALOG_MAX_LINES) lines[n++] = LINEOFTEXT{nullptr, 0, 0, FALSE};  // the empty line between them
  n = U_DIALOG_u16Append(lines, n, pString2, pFont, wrap, FALSE);
  U_DIALOG_vDrawGenericDialog(pBitmap, pTitle, lines, u32Width, pFont, pLeftString, pRightString, eTextJustification,
                              eBoxJustification, NoOption, YesOption, n, FALSE, 0, iconWidth, u32Height);
  // Drawn after the dialog, since the frame's fills would otherwise cover the icon.
  U_DIALOG_vIcon(pBitmap, pIcon, (pBitmap->pixels_wide - static_cast<S32>(u32Width)) / 2 + 8,
                 (pBitmap->pixels_high - static_cast<S32>(G_ICON_u32GetHeight(pIcon))) / 2);
}

void U_DIALOG_vDrawTextMsgPopup(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLineText, U8 u8TotalLine,
                                const FONT_DEF* pFont, U32 u32UpDownArrow, U32 u32TotalMsgs, U8 u8Attachment) {
  if (pBitmap == nullptr) return;
  const bool wide = U_DIALOG_bWide();
  const U32 nLang = static_cast<U32>(nCurrentLanguage());
  // A title wider than 210 pixels: its first 17 bytes (whole characters) and "...".
  char title[64] = {};
  const char* pShownTitle = pTitle;
  if (!U_DIALOG_bIsEmpty(pTitle) && U_DIALOG_u32TextWidth(U_FONTS_pBoldFont(19), pTitle) > 210) {
    // 16 bytes are 8 whole characters in 16-bit text, where 17 would split one.
    const U32 keep = wide ? 16 : 17;
    U32 have = 0;
    while (have < keep && (pTitle[have] != '\0' || (wide && pTitle[have + 1] != '\0'))) have += wide ? 2 : 1;
    memcpy(title, pTitle, have);
    if (wide) {
      U_WSTRING_vWidenNarrowText(title + have, "...", sizeof title - have);
    } else {
      memcpy(title + have, "...", 4);
    }
    pShownTitle = title;
  }
  char right[64] = {};
  const bool more = u32TotalMsgs >= 2;
  if (more) {
    char count[24];
    // The count leaves out the message on display: with 3 messages the hint starts with "(2) ".
    snprintf(count, sizeof count, "(%u) ", static_cast<unsigned>(u32TotalMsgs - 1));
    if (wide) {
      U_WSTRING_vWidenNarrowText(right, count, sizeof right - 2);
      const U32 at = s_u32WideLength(right);
      const char* moreText = More_Text.table()[nLang];
      // The copy stops 2 bytes short of the buffer's end. The buffer starts out zeroed, so those
      // bytes serve as the terminator.
      const U32 add = std::min<U32>(s_u32WideLength(moreText), sizeof right - 2 - at);
      memcpy(right + at, moreText, add);
    } else {
      snprintf(right, sizeof right, "%s%s", count, More_Text.table()[nLang]);
    }
  }
  const U16 n = static_cast<U16>(std::min<U32>(u8TotalLine, 6));
  // The order matters: recording must be on before the dialog is drawn, and the record must be
  // read before it is switched off, because U_DIALOG_vSetPopupBox clears it both times.
  U_DIALOG_vSetPopupBox(TRUE);
  U_DIALOG_vDrawGenericDialog(pBitmap, pShownTitle, pLineText, 420, pFont, Close_Text.table()[nLang],
                              more ? right : nullptr, JUSTIFICATION_LEFT, JUSTIFICATION_CENTER, TRUE,
                              more ? TRUE : FALSE, pLineText == nullptr ? 0 : n, FALSE, 0, 0, 0);
  POINT box{};
  U32 B = 0;
  const bool stored = U_DIALOG_bGetPopupBox(&box, &B) != FALSE;
  U_DIALOG_vSetPopupBox(FALSE);
  if (!stored) return;
  const S32 x = box.x, y = box.y;
  // The recorded height leads to the title strip, whose fill runs from B - 44 to B - 9 above the
  // box's lower edge.
  U_DIALOG_vIcon(pBitmap, u8Attachment ? &Torva91012_attamsg_notification_icon : &Torva91012_msg_notification_icon,
                 x + 17, y + static_cast<S32>(B) - 37);
  // The positions from here on assume the 420-pixel box passed above. A value over 3 draws the
  // dividing line without an arrow.
  if (u32UpDownArrow != 0) {
    U_DIALOG_vLine(pBitmap, 35, x + 16, y + 69, x + 404, y + 69);
    const ICON* footer = u32UpDownArrow == 1   ? &Yv_Torva_Footer_Up
                         : u32UpDownArrow == 2 ? &Yv_Torva_Footer_Down
                         : u32UpDownArrow == 3 ? &Yv_Torva_Footer_Both
                                               : nullptr;
    if (footer != nullptr) U_DIALOG_vIcon(pBitmap, footer, x + (420 - static_cast<S32>(G_ICON_u32GetWidth(footer))) / 2, y + 45);
  }
}

void U_DIALOG_vDrawDialogWithFixedImage(BITMAP* pBitmap, const char* pTitle, const char* const* pString,
                                        U32 u32NumberOfInputLines, const FONT_DEF* pFont, const char* pLeftString,
                                        const char* pRightString, JUSTIFICATION eTextJustification,
                                        JUSTIFICATION eBoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                        BOOLEAN bTrailer, U32 u32WidthOverride, const ICON* pIcon) {
  U32 W = 420;
  // A wide icon widens the box so that it keeps the 47-pixel margins; the box does not get
  // narrower than 420.
  if (pIcon != nullptr) W = std::max<U32>(G_ICON_u32GetWidth(pIcon) + 94, 420);
  // The indent blanks are not part of a line's recorded width. That does no harm with
  // left-justified text, which is placed without using the width.
  const BOOLEAN indent = eTextJustification == JUSTIFICATION_LEFT ? TRUE : FALSE;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  U16 n = 0;
  auto wrapAll = [&](U32 width) {
    // Starting again from 0 lets the second pass overwrite the lines of the first; n tells which
    // entries are valid.
    n = 0;
    for (U32 i = 0; pString != nullptr && i < u32NumberOfInputLines; i++) {
      n = U_DIALOG_u16Append(lines, n, pString[i], pFont, width, indent);
    }
  };
  wrapAll(W - 94);
  if (n >= 6) {
    // A long text gets a box 250 pixels wider.
    wrapAll(W + 156);
    W += 250;
  }
  U_DIALOG_vDrawGenericDialogWithImage(pBitmap, pTitle, lines, W, pFont, pLeftString, pRightString,
                                       eTextJustification, eBoxJustification, NoOption, YesOption, n, bTrailer,
                                       u32WidthOverride, 0, 0, pIcon);
}

// ---- The pop-up record

void U_DIALOG_vSetPopupBox(BOOLEAN bIsPopupBox) {
  s_bIsPopupBox = bIsPopupBox ? TRUE : FALSE;
  s_bPopupStored = FALSE;
}

// Returns FALSE and leaves the outputs untouched until a generic dialog has been drawn in pop-up
// mode. Either pointer may be null if that value is not wanted.
BOOLEAN U_DIALOG_bGetPopupBox(POINT* pptCorner, U32* pu32Height) {
  if (!s_bPopupStored.load()) return FALSE;
  if (pptCorner != nullptr) *pptCorner = POINT{s_s32PopupX.load(), s_s32PopupY.load()};
  if (pu32Height != nullptr) *pu32Height = s_u32PopupBoxHeight.load();
  return TRUE;
}
