// Name drawing, preset waypoint names and the case-blind comparisons of the navigation edit
// helpers.
#include "nav/edit/t_nav_edit_draw.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "ui/info/t_info_format.h"
#include "unit/startup/main_start.h"

// The colour table (gfx/raster/color.h, whose motor colour names the recorded-track store also defines).
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

// The measuring function tests 23 to 25 as one range, so the language numbered 24 is covered
// without a constant of its own.
constexpr int LANGUAGE_JAPANESE_22 = 22;
constexpr int LANGUAGE_KOREAN_23 = 23;
constexpr int LANGUAGE_TRADITIONAL_CHINESE_25 = 25;
constexpr U32 NAME_BYTES = 20;                // the longest name field
constexpr U32 WIDE_BYTES = 2 * NAME_BYTES + 2;  // widened, with its 16-bit end

// The presets' texts are the string drawer's (gfx/text/g_string), which also draws a leading
// code as its text; the table adds the codes and the end entry.
struct PRESET_TABLE {
  // The array is wrapped in a struct because a function, here the lambda below, can return a
  // struct by value but not a bare array.
  CHINESE_WPT_TYPE a[NAV_EDIT_PRESET_NAMES];
};
// The table is built on the first call and lives until the program ends, so pointers into it stay
// valid. A code follows from its position: index 3 gets 0xFDD3. The end entry is written at index
// G_STRING_PRESET_NAMES, which must therefore stay below the array's size.
const CHINESE_WPT_TYPE* s_pTable(void) {
  static const PRESET_TABLE s_table = [] {
    PRESET_TABLE t{};
    for (U32 k = 0; k < G_STRING_PRESET_NAMES; k++) t.a[k] = {::s_ChineseWaypoint[k], static_cast<U16>(0xFDD0 + k)};
    t.a[G_STRING_PRESET_NAMES] = {nullptr, 0xFDFF};
    return t;
  }();
  return s_table.a;
}

// The preset's text in the current language; null when the code is none of them.
const char* s_pcPreset(U16 u16Id) {
  // The walk stops at the entry without a text, before its code is compared, so 0xFDFF gives null
  // like an unknown code.
  for (const CHINESE_WPT_TYPE* p = s_pTable(); p->sName != nullptr; p++) {
    if (p->u16Id != u16Id) continue;
    const char* pc = p->sName[nCurrentLanguage()];
    // A preset without a text in the current language falls back to the text at index 0.
    return pc != nullptr ? pc : p->sName[0];
  }
  return nullptr;
}

// Reads one 16-bit character with the high byte first: the bytes 0xFD 0xD3 give 0xFDD3. The casts
// through U8 keep a byte from 0x80 up from spreading its sign over the other half. Two bytes must
// be readable at pc, even for an empty text.
U16 s_u16Unit(const char* pc) {
  return static_cast<U16>(static_cast<U8>(pc[0]) << 8 | static_cast<U8>(pc[0] == 0 && pc[1] == 0 ? 0 : pc[1]));
}

// Going through unsigned char sorts bytes from 0x80 up above the ASCII ones, whether or not char
// is signed on the platform.
unsigned s_uFold(char c) {
  const unsigned u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

// Shared by both public comparisons. The length is tested after the characters, which is why a
// length of 0 still compares one. "Map1" and "mAP2" are equal over 3 characters, since i + 1
// reaches 3 at the "p", and give -1 without that limit.
S32 s_s32Compare(const char* s1, const char* s2, U32 u32Length) {
  // Two null pointers count as equal, and a null pointer sorts before a text, even an empty one.
  if (s1 == nullptr || s2 == nullptr) return s1 == s2 ? 0 : (s1 == nullptr ? -1 : 1);
  for (U32 i = 0;; i++) {
    const unsigned a = s_uFold(s1[i]), b = s_uFold(s2[i]);
    if (a != b) return a < b ? -1 : 1;
    // The characters are equal at this point, so a zero in the first text means that both texts
    // end here.
    if (a == 0 || i + 1 >= u32Length) return 0;
  }
}

}  // namespace

// The largest U32 serves as "no limit", leaving the end of the texts or a difference to stop the
// loop.
S32 T_NAV_EDIT_s32StrcmpIgnoreCase(const char* s1, const char* s2) { return s_s32Compare(s1, s2, 0xFFFFFFFFu); }

S32 T_NAV_EDIT_s32StrncmpIgnoreCase(const char* s1, const char* s2, U32 u32Length) {
  return s_s32Compare(s1, s2, u32Length);
}

// Index 30 is accepted and gives the end entry, whose sName is null, so a caller must test sName
// before using it.
const CHINESE_WPT_TYPE* T_NAV_EDIT_sGetChineseWyptType(U8 u8Index) {
  return u8Index < NAV_EDIT_PRESET_NAMES ? &s_pTable()[u8Index] : nullptr;
}

void T_NAV_EDIT_vPutChineseWypt(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                U16 u16WayPointId) {
  if (pAnchor == nullptr) return;
  const char* pc = s_pcPreset(u16WayPointId);
  if (pc == nullptr) {
    // The 2 pixels equal the width reported for an unknown code, so measuring and drawing advance
    // by the same amount.
    pAnchor->x += 2;
    return;
  }
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, pc);
}

U32 T_NAV_EDIT_u32GetWidthChineseWypt(const FONT_DEF* pFont, U16 u16WayPointId) {
  const char* pc = s_pcPreset(u16WayPointId);
  return pc == nullptr ? 2 : G_STRING_u32GetWidth(pFont, pc);
}

void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                      const char* pcName) {
  if (pDest == nullptr || pAnchor == nullptr || pFont == nullptr || pcName == nullptr) return;
  // The caller's own point is changed, and before the clip test, so it stays moved even when
  // nothing is drawn.
  pAnchor->y += 3;
  // The caller's buffer is often a record field just long enough for the 8-bit name: the wide
  // form goes to a buffer of our own.
  char acWide[WIDE_BYTES] = {};
  const bool bWide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  if (bWide) U_WSTRING_vAscii2Unicode(acWide, pcName, sizeof acWide, FALSE);
  // The edges themselves count as inside. As y grows upwards, the clip bottom is the smaller y
  // value.
  if (pAnchor->x < pDest->s32ClipLeft || pAnchor->x > pDest->s32ClipRight || pAnchor->y < pDest->s32ClipBottom ||
      pAnchor->y > pDest->s32ClipTop) {
    return;
  }
  if (bWide) {
    U16 u16Code = s_u16Unit(acWide);
    if (nCurrentLanguage() == LANGUAGE_JAPANESE_22 && u16Code >= 0xFDD0 && u16Code <= 0xFDFF && u16Code != 0)
      u16Code = s_u16Unit(acWide + 2);
    const U32 w = T_NAV_EDIT_u32GetWidthChineseWypt(pFont, u16Code);
    if (pAnchor->x + static_cast<S32>(w) > pDest->s32ClipRight) return;
    G_STRING_vPut(pDest, colorFont, pAnchor, pFont, acWide);
    return;
  }
  const U32 w = G_STRING_u32GetWidth(pFont, pcName);
  // The width is cast to S32 because adding it unsigned would turn a negative x into a huge value.
  // A name ending exactly on the edge is still drawn: with a right edge of 799, x 780 and width 19
  // pass, width 20 does not.
  if (pAnchor->x + static_cast<S32>(w) > pDest->s32ClipRight) return;
  char acNarrow[NAME_BYTES + 1] = {};
  U_WSTRING_vUnicode2Ascii(acNarrow, pcName, sizeof acNarrow, TRUE);
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, acNarrow);
}

// In languages 23 to 25 the first character is measured apart from the rest: as its preset's text,
// or as 2 pixels when its code is no preset. In the other languages the whole text is measured as
// it stands.
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const char* pcName) {
  if (pFont == nullptr || pcName == nullptr) return 0;
  const int nLanguage = nCurrentLanguage();
  if (nLanguage < LANGUAGE_KOREAN_23 || nLanguage > LANGUAGE_TRADITIONAL_CHINESE_25) return G_STRING_u32GetWidth(pFont, pcName);
  const U16 u16Code = s_u16Unit(pcName);
  // A first character of zero is the end of the text, so the pointer must not step over it;
  // otherwise the rest starts one character, two bytes, further on.
  const char* pcRest = u16Code == 0 ? pcName : pcName + 2;
  const char* pcPreset = s_pcPreset(u16Code);
  return (pcPreset != nullptr ? G_STRING_u32GetWidth(pFont, pcPreset) : 2) + G_STRING_u32GetWidth(pFont, pcRest);
}

const FONT_DEF* T_NAV_EDIT_pNameFont(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// ---- Dialog pieces

U32 T_NAV_u32TitleBoxWidth(U32 u32TitleWidth, S32 s32BitmapWidth) {
  // In 64 bits the sum cannot wrap, and a negative bitmap width compares as negative instead of as
  // a huge unsigned value.
  const S64 w = u32TitleWidth, bw = s32BitmapWidth;
  // The 456 minimum joins the formula without a jump: a 417-pixel title gives 417 + 39 = 456, and
  // a 500-pixel title on an 800-pixel bitmap gives 539.
  if (w + 38 < bw) return w > 416 ? static_cast<U32>(w + 39) : 456;
  // A title too wide for its margin gets a box as wide as the bitmap, but not below 456.
  return bw > 455 ? static_cast<U32>(bw) : 456;
}

void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const char* pcTitle) {
  if (pBitmap == nullptr || pcTitle == nullptr) return;
  const bool b16 = U_WSTRING_bIsUnicodeLanguage();
  const FONT_DEF* pFont = b16 ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  const S64 bw = pBitmap->pixels_wide;
  U32 w = G_STRING_u32GetWidth(pFont, pcTitle);
  S32 y = 423;
  // This is the same limit as in T_NAV_u32TitleBoxWidth. The title is measured again after the
  // font change because both the box width and the centring below depend on w.
  if (!(static_cast<S64>(w) < bw - 38)) {
    pFont = b16 ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
    w = G_STRING_u32GetWidth(pFont, pcTitle);
    y = 425;
  }
  const U32 W = T_NAV_u32TitleBoxWidth(w, pBitmap->pixels_wide);
  // The 160 pixels on the left are taken off before halving and added back after it: a 456-pixel
  // box on an 800-pixel bitmap starts at (640 - 456) / 2 + 160 = 252. A box wider than the
  // remaining part starts left of 160.
  POINT box{static_cast<S32>((bw - 160 - W) / 2 + 160), 410};
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[32], &box, W, 50);
  // The filling is one pixel smaller on each side so that the frame drawn before it stays visible.
  POINT fill{box.x + 1, 411};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[238], &fill, W - 2, 48);
  POINT text{static_cast<S32>((bw - 160 - static_cast<S64>(w)) / 2 + 160), y};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[35], &text, pFont, pcTitle);
}

void T_NAV_vDrawTitleBox(BITMAP* pBitmap, DB_TEXT_TABLE pTitle, U32 u32Language) {
  if (pTitle == nullptr) return;
  // A language number out of range or a missing translation falls back to entry 0. If that is null
  // too, the called function draws nothing.
  const char* pc = u32Language < DB_LANGUAGE_COUNT && pTitle[u32Language] != nullptr ? pTitle[u32Language] : pTitle[0];
  T_NAV_vDrawTitleBoxString(pBitmap, pc);
}

void T_NAV_vDrawScrollTab(BITMAP* pBitmap, S32 x, S32 y, U32 u32Width, BOOLEAN bUp, BOOLEAN bDown) {
  if (pBitmap == nullptr || (!bUp && !bDown)) return;
  POINT a{x, y}, b{static_cast<S32>(x + static_cast<S64>(u32Width)), y};
  G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[236], &a, &b);
  const ICON* pIcon = bUp && bDown ? &Yv_Torva_Footer_Both : bUp ? &Yv_Torva_Footer_Up : &Yv_Torva_Footer_Down;
  // The icon is centred on the line and placed its own height below it: a 20-pixel icon under a
  // 40-pixel line from x 781 starts at 791. The signed 64-bit difference lets an icon wider than
  // the line start left of it instead of wrapping.
  POINT at{static_cast<S32>(x + (static_cast<S64>(u32Width) - static_cast<S64>(G_ICON_u32GetWidth(pIcon))) / 2),
           static_cast<S32>(y - static_cast<S64>(G_ICON_u32GetHeight(pIcon)))};
  G_ICON_vPut(pBitmap, pIcon, &at);
}

void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown) {
  if (pBitmap == nullptr || pAnchor == nullptr) return;
  const S32 x = pAnchor->x, y = pAnchor->y;
  // The layers go from back to front, each covering part of the one before, so their order
  // matters. The caller's anchor is only read.
  POINT p{x - 1, y - 1};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], &p, 61, 17, 3);
  // A line whose two ends are the same point sets a single pixel.
  POINT dot{x + 59, y + 14};
  G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[128], &dot, &dot);
  p = POINT{x, y};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[131], &p, 59, 19, 3);
  p = POINT{x + 2, y + 2};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[129], &p, 55, 15, 2);
  // Six lines build each arrow, every one 4 pixels shorter than the last. The up arrow narrows
  // from x + 5 to x + 27 down to x + 15 to x + 17 while y rises; the down arrow narrows while y
  // falls.
  for (S32 i = 0; i < 6; i++) {
    if (bUp) {
      POINT a{x + 5 + 2 * i, y + 5 + i}, b{x + 27 - 2 * i, y + 5 + i};
      G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[130], &a, &b);
    }
    if (bDown) {
      POINT a{x + 31 + 2 * i, y + 10 - i}, b{x + 53 - 2 * i, y + 10 - i};
      G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[130], &a, &b);
    }
  }
}

// In this and the next four helpers the point is a local copy, so nothing a drawing call does to
// it reaches the caller. The colour number is used as a table index without a check and must lie
// within the table.
void T_NAV_EDIT_vBox(BITMAP* pBitmap, U32 u32Colour, S32 x, S32 y, U32 u32Width, U32 u32Height) {
  POINT a{x, y};
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[u32Colour], &a, u32Width, u32Height);
}
void T_NAV_EDIT_vFill(BITMAP* pBitmap, U32 u32Colour, S32 x, S32 y, U32 u32Width, U32 u32Height) {
  POINT a{x, y};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[u32Colour], &a, u32Width, u32Height);
}
void T_NAV_EDIT_vLine(BITMAP* pBitmap, U32 u32Colour, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a{x0, y0}, b{x1, y1};
  G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[u32Colour], &a, &b);
}
void T_NAV_EDIT_vText(BITMAP* pBitmap, U32 u32Colour, S32 x, S32 y, const FONT_DEF* pFont, const char* pcText) {
  POINT a{x, y};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[u32Colour], &a, pFont, pcText);
}
void T_NAV_EDIT_vIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y) {
  POINT a{x, y};
  G_ICON_vPut(pBitmap, pIcon, &a);
}

namespace {
const char* const Created[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Created");
// The result is never null: a missing table, or one without a usable entry, gives an empty text.
const char* s_pcIn(DB_TEXT_TABLE pTable, U32 u32Language) {
  if (pTable == nullptr) return "";
  const char* pc = u32Language < DB_LANGUAGE_COUNT ? pTable[u32Language] : nullptr;
  return pc != nullptr ? pc : pTable[0] != nullptr ? pTable[0] : "";
}
}  // namespace

void T_NAV_EDIT_vCreatedTexts(U32 u32DateTime, U32 u32Language, const FONT_DEF* pFont, U32 u32MaxWidth,
                              char* pcLine, U32 u32LineSize, char* pcDate, U32 u32DateSize) {
  // Two bytes are the least that hold the end of a 16-bit text. On this return neither buffer is
  // written.
  if (pcLine == nullptr || pcDate == nullptr || u32LineSize < 2 || u32DateSize < 2) return;
  const bool bWide = U_WSTRING_bIsUnicodeLanguage();
  // The first pass includes the seconds, the second leaves them out. What the second pass writes
  // stays, even if it is still too wide.
  for (const BOOLEAN bSeconds : {TRUE, FALSE}) {
    char sTime[64] = {}, sDate[64] = {};  // the formatter writes at most 60 bytes of each
    BOOLEAN bBlink = TRUE;
    T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), bSeconds, TRUE, sTime, sDate, &bBlink);
    // Copying instead of appending replaces the line left by the first pass.
    NAV_GROUP_vCopyText(pcLine, u32LineSize, s_pcIn(Created, u32Language));
    NAV_GROUP_vAppendAscii(pcLine, u32LineSize, ": ", bWide);
    NAV_GROUP_vAppendText(pcLine, u32LineSize, sTime);
    NAV_GROUP_vAppendAscii(pcLine, u32LineSize, " ", bWide);
    NAV_GROUP_vCopyText(pcDate, u32DateSize, sDate);
    // Without a font nothing can be measured, so the text with seconds is kept.
    if (pFont == nullptr) return;
    const U32 w = G_STRING_u32GetWidth(pFont, pcLine) + G_STRING_u32GetWidth(pFont, pcDate);
    // With a limit of 348, a line of 200 and a date of 150 pixels make 350, so the loop goes round
    // again without seconds.
    if (w <= u32MaxWidth) return;
  }
}

void T_NAV_EDIT_vInfoLines(BITMAP* pBitmap, U32 u32DateTime, U32 u32Count, DB_TEXT_TABLE pCountText,
                           U32 u32Language, S32 yCreated, S32 yCount) {
  if (pBitmap == nullptr) return;
  const bool bWide = U_WSTRING_bIsUnicodeLanguage();
  const FONT_DEF* f = bWide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  // Neither buffer is cleared here; the call below fills both, because it gets valid pointers and
  // sizes above its minimum of 2.
  char line[256], date[136];
  // 348 is the room between the line's start at x 418 and the date's right end at x 766.
  T_NAV_EDIT_vCreatedTexts(u32DateTime, u32Language, f, 348, line, sizeof line, date, sizeof date);
  T_NAV_EDIT_vText(pBitmap, 131, 418, yCreated, f, line);
  T_NAV_EDIT_vText(pBitmap, 131, 766 - static_cast<S32>(G_STRING_u32GetWidth(f, date)), yCreated, f, date);
  char count[200], number[16];
  std::snprintf(number, sizeof number, "%u ", static_cast<unsigned>(u32Count));
  // Two zero bytes make an empty text in the 8-bit and the 16-bit form alike, which the append
  // calls then extend.
  count[0] = count[1] = 0;
  NAV_GROUP_vAppendAscii(count, sizeof count, number, bWide);
  NAV_GROUP_vAppendText(count, sizeof count, s_pcIn(pCountText, u32Language));
  T_NAV_EDIT_vText(pBitmap, 131, 418, yCount, f, count);
}
