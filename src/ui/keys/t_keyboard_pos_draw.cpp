// The point-of-sale demonstration's message layer.
#include "ui/keys/t_keyboard_pos_draw.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_circle.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "ui/keys/t_keyboard_pos.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"

namespace {

COLOR s_color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

// Room for an 8-bit text of the demonstration (a script's title, an error message) in its
// 16-bit form: at most 100 characters.
constexpr U32 POS_SCREEN_TEXT_BYTES = 2 * 100 + 2;
// The dialogs read the language's text form: an 8-bit text widened into room in the 16-bit
// languages, else itself.
const char* s_pcScreenText(const char* pcText, char (&room)[POS_SCREEN_TEXT_BYTES]) {
  if (U_WSTRING_bIsUnicodeLanguage() == FALSE) return pcText;
  // The widening may fill 200 bytes, so the last two are cleared afterwards to end even a full
  // text with a 16-bit zero.
  U_WSTRING_vWidenNarrowText(room, pcText, sizeof room - 2);
  room[sizeof room - 2] = '\0';
  room[sizeof room - 1] = '\0';
  return room;
}

const char* s_pcExitText(void) {
  const int lang = nCurrentLanguage();
  // Every entry holds the text in its language's form; English for a language out of range.
  return lang >= 0 && lang < static_cast<int>(DB_LANGUAGE_COUNT) ? POS_Press_Exit[lang] : POS_Press_Exit[0];
}

// The annotation starting after "[" at p; returns where the text goes on (after "]" and the
// blanks behind it). An annotation without "]" ends at CR.
const char* s_pcAnnotation(BITMAP* pBitmap, const char* p, POINT* pen, S32 leftX, bool* pBad) {
  char content[32] = "";
  size_t n = 0;
  // Characters beyond the 31st are dropped from content, but p still passes them, so they are not
  // drawn as text. A CR stays unread because the caller ends the text on it.
  while (*p != '\0' && *p != ']' && *p != '\r') {
    if (n + 1 < sizeof content) content[n++] = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    ++p;
  }
  content[n] = '\0';
  if (*p == ']') ++p;
  while (*p == ' ' || *p == '\t') ++p;
  // The number is read from index 7, behind a six-character word and one separator: a word
  // starting with HS, a blank and "40" gives 40. A shorter annotation gives 0.
  const S32 number = n > 7 ? static_cast<S32>(strtol(content + 7, nullptr, 10)) : 0;
  if (strncmp(content, "IC", 2) == 0 || strncmp(content, "BI", 2) == 0) {
    // reserved for icons and bitmaps
  } else if (strncmp(content, "BU", 2) == 0) {
    const POINT centre = {pen->x + 5, pen->y + 9};
    G_CIRCLE_vDrawFilled(pBitmap, s_color(35), &centre, 5);
    pen->x += 20;
  } else if (strncmp(content, "HS", 2) == 0) {
    pen->x += number;
  } else if (strncmp(content, "VS", 2) == 0) {
    // A pen away from leftX + 10 goes there and one 34-pixel line down before the number is
    // applied. A second VS directly after the first finds the pen in place and adds just its own
    // number.
    if (pen->x != leftX + 10) {
      pen->x = leftX + 10;
      pen->y -= 34;
    }
    pen->y -= number;
  } else {
    *pBad = true;
  }
  return p;
}

// Draws up to a CR or the terminator. y grows upwards, so a line feed subtracts 34. The loop does
// not move the pen for a character itself; it relies on G_FONTS_vPut to advance it.
void s_vDrawText(BITMAP* pBitmap, const char* text, S32 x, S32 y) {
  const FONT_DEF* pFont = U_FONTS_pRegularFont(17);
  POINT pen = {x, y};
  for (const char* p = text; *p != '\0';) {
    if (*p == '\r') break;
    if (*p == '\n') {
      pen.y -= 34;
      pen.x = x;
      ++p;
      continue;
    }
    if (*p == '[') {
      bool bad = false;
      p = s_pcAnnotation(pBitmap, p + 1, &pen, x - 8, &bad);
      // The balloon comes from a copy of the player state, so the rest of this text is still drawn
      // and the error shows in a later draw.
      if (bad) T_KEYBOARD_POS_vSetError(ERR_BAD_ANNOTATION);
      continue;
    }
    G_FONTS_vPut(pBitmap, s_color(35), &pen, pFont, static_cast<U8>(*p));
    ++p;
  }
}

void s_vCopyPhoto(BITMAP* pBitmap, BITMAP* pPhoto) {
  if (pPhoto == nullptr || pPhoto->pBuffer == nullptr) return;
  G_BMP_vCopyRegion(pPhoto, pBitmap, 0, 0, 1024);
}

}  // namespace

void T_KEYBOARD_POS_vDrawBalloon(BITMAP* pBitmap, const D_BALLOON* b) {
  const S32 x = b->llAnchor.x, y = b->llAnchor.y;
  const S32 L = b->heightLines;
  // Each text line takes 34 pixels: three lines give H = 122 and a frame of 177 with the 55 for
  // the title. The minimum of 43 takes effect at zero lines, where H would be 20.
  S32 H = 34 * L + 20;
  if (H < 43) H = 43;
  char acTitle[POS_SCREEN_TEXT_BYTES];
  U_DIALOG_vDrawBorderAndTitle(pBitmap, &b->llAnchor, s_pcScreenText(b->title, acTitle), JUSTIFICATION_CENTER,
                               static_cast<S32>(b->widthPixels) + 36, H + 55, H, FALSE);
  // With three lines the text starts at y + 97 and goes on at y + 63 and y + 29, which leaves room
  // for the hint at y + 8.
  s_vDrawText(pBitmap, b->text, x + 18, y + 34 * L - 5);
  if (b->bMoreInfo) {
    const FONT_DEF* pFont = U_FONTS_pRegularFont(17);
    POINT pen = {x + 18, y + 8};
    for (const char* p = "Press > for more information"; *p != '\0'; ++p) {
      G_FONTS_vPut(pBitmap, s_color(35), &pen, pFont, static_cast<U8>(*p));
    }
  }
}

void T_KEYBOARD_POS_vDrawExitBox(BITMAP* pBitmap, POINT anchor) {
  const FONT_DEF* pFont = U_FONTS_pBoldFont(17);
  const char* text = s_pcExitText();
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pFont, text));
  const S32 x0 = anchor.x, y0 = anchor.y;
  auto fill = [pBitmap](U32 entry, S32 x, S32 y, S32 ww, S32 hh) {
    POINT p = {x, y};
    G_BOX_vDrawFilled(pBitmap, s_color(entry), &p, static_cast<U32>(ww), static_cast<U32>(hh));
  };
  // The frame is w + 34 wide, with 2-pixel bars at both sides and the top and no bar at the
  // bottom. For w = 200 the right bar starts at x0 + 232.
  fill(32, x0, y0, 2, 37);
  fill(32, x0, y0 + 35, w + 34, 2);
  fill(32, x0 + w + 32, y0, 2, 37);
  fill(236, x0 + 2, y0, 1, 35);
  fill(236, x0 + 2, y0 + 34, w + 30, 1);
  fill(239, x0 + w + 31, y0, 1, 34);
  POINT p = {x0 + 3, y0};
  G_BOX_vDrawFilledAlpha(pBitmap, s_color(238), &p, static_cast<U32>(w + 28), 34, 63);
  // The text is centred on the 1024-pixel screen, not placed from the anchor. To sit in the middle
  // of the box it needs an anchor 17 pixels to its left: for w = 200, text at 412 and anchor at
  // 395.
  POINT t = {(1024 - w) / 2, y0 + 10};
  G_STRING_vPut(pBitmap, s_color(35), &t, pFont, text);
}

void T_KEYBOARD_vDrawPOSMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  // The view loop's steps carry no message: nothing to draw there, and no lock.
  L_MUTEX_LockWait(RES_POS_TUTORIAL);
  // The copy still points to the photo's bitmap, so the lock is held until drawing ends. The view
  // loop needs just the copied index and can release it early.
  const T_KEYBOARD_POS_STATE st = T_KEYBOARD_POS_State();
  if (st.bUseDefaultPOS) {
    L_MUTEX_Unlock(RES_POS_TUTORIAL);
    // The index is taken as the step to come, so the one on show is the step before it: 2 gives 1,
    // and 0 wraps to 3.
    const U32 last = st.u32POSScriptIndex == 0 ? POS_LOOP_STEPS - 1 : st.u32POSScriptIndex - 1;
    const POS_SCRIPT_ITEM& item = s_scriptItems[last];
    if (item.pMessageString != nullptr) {
      U_DIALOG_vDrawDialog(pBitmap, item.pMessageString[0], U_FONTS_pBoldFont(14), nullptr, nullptr,
                           JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM);
    }
    return;
  }
  // An error takes the place of balloon and photo. The upper bound keeps the index inside
  // POS_errorMessages.
  if (st.scriptError != NO_ERROR && st.scriptError < MAX_ERROR_CODES) {
    char acError[POS_SCREEN_TEXT_BYTES];
    U_DIALOG_vDrawDialog(pBitmap, s_pcScreenText(POS_errorMessages[st.scriptError], acError),
                         U_FONTS_pBoldFont(17), nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
  } else if (st.curBalloon.bActive) {
    if (st.bShowImage) s_vCopyPhoto(pBitmap, st.pPhotoImage);
    T_KEYBOARD_POS_vDrawBalloon(pBitmap, &st.curBalloon);
  } else if (st.bShowImage) {
    s_vCopyPhoto(pBitmap, st.pPhotoImage);
  }
  if (st.exitBoxAnchor.x >= 0 && st.exitBoxAnchor.y >= 0) T_KEYBOARD_POS_vDrawExitBox(pBitmap, st.exitBoxAnchor);
  L_MUTEX_Unlock(RES_POS_TUTORIAL);
}
