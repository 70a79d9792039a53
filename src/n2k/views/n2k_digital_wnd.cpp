/*
 * Draws the titles, units, values, spacer bars and rotated marks of the NMEA 2000 views at the
 * places given by two layout tables, one for windows and one for fixed texts. Initiaze must come
 * first, since the drawing methods that use a table do nothing without it. Values run from
 * N2K_VIEW_vDrawSlotValue through the dictionary's conversion to the typed DrawValue, which
 * formats by data type and hands the text to a drawing method that fits its size. Fitted sizes are
 * cached in the window table, where 0 means not yet measured, and RecalcTUVFontSizeEnable clears
 * them. The static screen bitmap is shared by all windows and holds a view's unchanging layer
 * until CopyBitmap puts it on the target.
 */
#include "n2k/views/n2k_digital_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/navmath/nav_records.h"
#include "board/navmath/u_nav_position.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "gfx/image/g_image.h"
#include "gfx/image/g_image32.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "n2k/t_ethbcast.h"
#include "n2k/views/n2k_gui.h"
#include "nav/store/t_nav_twr.h"

BITMAP* CDigitalWnd::pScreenBitmap = nullptr;

namespace {

constexpr U32 STYLE = 2;
constexpr U32 SCREEN_H = 600;
constexpr double PI = 3.14159265358979323846;
N2K_TEXT_OBSERVER s_pfnObserver = nullptr;
N2K_PLACE_OBSERVER s_pfnPlaceObserver = nullptr;

void s_vPlaced(U32 index, U32 part, const char* text, const POINT& at, U32 size, BOOLEAN fixed) {
  if (s_pfnPlaceObserver != nullptr && text != nullptr) s_pfnPlaceObserver(index, part, text, at, size, fixed);
}
U32 s_u32NoonRedraws = 0;

// Turns an anchor and a text width into the left edge: a centred text 61 wide at 500 starts at
// 470. The result is signed because a wide text may begin left of the screen.
S32 s_s32X(FONT_JUSTFIED j, U32 x, U32 w) {
  switch (j) {
    case RIGHT_JUSTFIED: return static_cast<S32>(x) - static_cast<S32>(w);
    case CENTER_JUSTFIED: return static_cast<S32>(x) - static_cast<S32>(w / 2);
    default: return static_cast<S32>(x);
  }
}

U32 s_u32Width(const char* p, U32 size) { return (p == nullptr || size == 0) ? 0 : G_TRUETYPE_u32GetWidth(p, size, STYLE); }
U32 s_u32WidthFixed(const char* p, U32 size) {
  return (p == nullptr || size == 0) ? 0 : G_TRUETYPE_u32GetWidthNumWidthFixed(p, size, STYLE);
}

// Characters of a text in the current form.
U32 s_u32Chars(const char* p) {
  // The length counts bytes, so it is halved where the language uses two bytes for a character.
  U32 n = U_WSTRING_u32w_strlen(p, FALSE);
  return U_WSTRING_bIsUnicodeLanguage() ? n / 2 : n;
}

void s_vNotify(U32 index, U32 part, const char* text) {
  if (s_pfnObserver == nullptr) return;
  char narrow[N2K_TEXT_SIZE * 2];
  // Observers get narrow text in either language form, and the last byte is set to 0 in case the
  // conversion fills the buffer.
  U_WSTRING_vUnicode2Ascii(narrow, text, sizeof narrow, FALSE);
  narrow[sizeof narrow - 1] = 0;
  s_pfnObserver(index, part, narrow);
}

// A float made a whole number within U32: NaN and negatives 0, huge values the largest.
U32 s_u32Whole(float f) {
  // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
  if (!(f > 0.0f)) return 0;
  // The constant rounds to 4294967296 as a float. Converting a value that large to U32 is
  // undefined in C++, so it is caught first.
  if (f >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<U32>(f);
}

S32 s_s32Whole(float f) {
  if (std::isnan(f)) return 0;
  // As a float this limit is 2147483648, one more than S32 holds, hence >= and not >.
  if (f >= 2147483647.0f) return 0x7FFFFFFF;
  if (f <= -2147483648.0f) return static_cast<S32>(0x80000000u);
  return static_cast<S32>(f);
}

// TRUE needs both a successful fetch and a valid item; callers must not use the value otherwise.
BOOLEAN s_bItemS32(const char (&id)[5], S32* p) {
  BOOLEAN bValid = FALSE;
  return (H_DATABASE_bFetchS32(FCID(id), p, &bValid, nullptr) && bValid) ? TRUE : FALSE;
}

U32 s_u32Item(const char (&id)[5], U32 u32Default) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  return (H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) && bValid) ? v : u32Default;
}

// The time-zone and summer-time seconds, when both items exist.
S64 s_s64ZoneSeconds(void) {
  S32 zone = 0, dst = 0;
  if (!s_bItemS32("SLTZ", &zone) || !s_bItemS32("SDST", &dst)) return 0;
  // The zone item counts minutes and may be negative; the low byte of the other item switches one
  // extra hour. A zone of 60 with summer time on gives 7200, and -300 without it gives -18000.
  return static_cast<S64>(zone) * 60 + ((dst & 0xFF) != 0 ? 3600 : 0);
}

BOOLEAN s_bSimulationOrPos(void) {
  // An absent item reads as STATE_STARTUP, so the answer is then FALSE.
  U32 state = s_u32Item("CCST", STATE_STARTUP);
  return (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) ? TRUE : FALSE;
}

}  // namespace

U32 N2K_WND_u32NoonRedraws(void) { return s_u32NoonRedraws; }

void N2K_WND_vReportPlaced(U32 u32Index, U32 u32Part, const char* pText, POINT anchor, U32 u32Size,
                           BOOLEAN bFixedDigits) {
  s_vPlaced(u32Index, u32Part, pText, anchor, u32Size, bFixedDigits);
}

CDigitalWnd::CDigitalWnd()
    : m_bCreated(FALSE), m_u32TotalCount(0), m_u32TotalTextCount(0), m_pGaugeTextArray(nullptr), m_pTextArray(nullptr) {}

CDigitalWnd::~CDigitalWnd() {
  if (pScreenBitmap != nullptr) {
    G_BUFFERS_vFreeBitmap(pScreenBitmap);
    pScreenBitmap = nullptr;
  }
}

void CDigitalWnd::vSetTextObserver(N2K_TEXT_OBSERVER pfn) { s_pfnObserver = pfn; }
void CDigitalWnd::vSetPlaceObserver(N2K_PLACE_OBSERVER pfn) { s_pfnPlaceObserver = pfn; }

// Both tables are kept by pointer and must outlive the window. The window table must also be
// writable, as the fitted sizes are stored in its rows. A null table gets a count of 0, which
// makes the index checks refuse its rows, and two null tables change nothing.
void CDigitalWnd::Initiaze(tGAUGE_TEXT* pGaugeText, U32 u32Count, t_TEXT* pText, U32 u32TextCount) {
  if (pGaugeText == nullptr && pText == nullptr) return;
  m_pGaugeTextArray = pGaugeText;
  m_u32TotalCount = pGaugeText != nullptr ? u32Count : 0;
  m_pTextArray = pText;
  m_u32TotalTextCount = pText != nullptr ? u32TextCount : 0;
  if (pScreenBitmap == nullptr) pScreenBitmap = G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, nullptr, nullptr);
  // Clears the sizes left in the table by an earlier use; it works on the table just stored, so it
  // must follow the assignments above.
  RecalcTUVFontSizeEnable();
  m_bCreated = TRUE;
}

void CDigitalWnd::vPut(BITMAP* pBitmap, const char* pChar, U32 u32X, U32 u32Y, FONT_JUSTFIED j, COLOR c, U32 u32Size,
                       U32 u32Index, U32 u32Part) {
  if (pChar == nullptr || u32Size == 0) return;
  POINT pt;
  pt.x = s_s32X(j, u32X, s_u32Width(pChar, u32Size));
  // Layout rows count y down from the top and the bitmap counts it up from the bottom.
  pt.y = static_cast<S32>(SCREEN_H) - static_cast<S32>(u32Y);
  // The text library ends a text at the first glyph that passes the bitmap's top; a text
  // placed that high (the data view's large titles) is lowered until its capitals fit.
  const S32 s32Ascent = (G_TRUETYPE_s32PixelSize(u32Size) * 4 + 4) / 5;
  // The highest line is 599: at a pixel size of 100 the ascent is 80, so a text placed above 519
  // is lowered to 519.
  if (pt.y + s32Ascent > static_cast<S32>(SCREEN_H) - 1) pt.y = static_cast<S32>(SCREEN_H) - 1 - s32Ascent;
  if (pBitmap != nullptr) G_TRUETYPE_vPut(pBitmap, pChar, &pt, c, u32Size, STYLE);
  // Reported with the final place, after any lowering, and also when there is no bitmap to draw
  // on.
  s_vPlaced(u32Index, u32Part, pChar, pt, u32Size, FALSE);
  s_vNotify(u32Index, u32Part, pChar);
}

void CDigitalWnd::DrawText(BITMAP* pBitmap, const char* pChar, U32 u32Index) {
  if (m_pTextArray == nullptr || u32Index >= m_u32TotalTextCount) return;
  const t_TEXT& t = m_pTextArray[u32Index];
  vPut(pBitmap, pChar, t.u32tx, t.u32ty, t.tJustified, t.tColor, t.u32tfont, u32Index, N2K_PART_FIXED);
}

// Gives the table's size, except for centred titles of more than five characters, which shrink
// step by step until they fit. The size stops at 1, so a very long title still has a size to draw
// with.
U32 CDigitalWnd::u32TitleSize(const char* pChar, U32 u32Index) const {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount || pChar == nullptr) return 0;
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  U32 size = w.u32tfont;
  if (w.tJustified == CENTER_JUSTFIED && s_u32Chars(pChar) > 5) {
    U32 limit = 60;
    // The first and last rows lack a neighbour to compare with and keep the limit of 60. A row
    // whose title font is larger than both neighbours' may be 74 wide.
    if (u32Index > 0 && u32Index + 1 < m_u32TotalCount) {
      if (w.u32tfont <= m_pGaugeTextArray[u32Index - 1].u32tfont) limit = 60;
      else if (w.u32tfont > m_pGaugeTextArray[u32Index + 1].u32tfont) limit = 74;
    }
    while (size > 1 && s_u32Width(pChar, size) > limit) --size;
  }
  return size;
}

void CDigitalWnd::DrawTitle(BITMAP* pBitmap, const char* pChar, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount || pChar == nullptr) return;
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  vPut(pBitmap, pChar, w.u32tx, w.u32ty, w.tJustified, w.tColor, u32TitleSize(pChar, u32Index), u32Index,
       N2K_PART_TITLE);
}

void CDigitalWnd::DrawUnit(BITMAP* pBitmap, const char* pChar, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  vPut(pBitmap, pChar, w.u32ux, w.u32uy, w.uJustified, w.uColor, w.u32ufont, u32Index, N2K_PART_UNIT);
}

// Takes the size already fitted by CalcFontSize, so title and unit share one line. A size of 0
// draws nothing.
void CDigitalWnd::DrawTitle(BITMAP* pBitmap, const char* pChar, U32 u32Index, U32 u32FontSize) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  U32 y = w.u32ty;
  // Wide text is set slightly lower, in proportion to its size: at 28 the shift is 5 lines.
  if (U_WSTRING_bIsUnicodeLanguage()) y += u32FontSize / 7 + 1;
  vPut(pBitmap, pChar, w.u32tx, y, w.tJustified, w.tColor, u32FontSize, u32Index, N2K_PART_TITLE);
}

void CDigitalWnd::DrawUnit(BITMAP* pBitmap, const char* pChar, U32 u32Index, U32 u32FontSize) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  vPut(pBitmap, pChar, w.u32ux, w.u32uy, w.uJustified, w.uColor, u32FontSize, u32Index, N2K_PART_UNIT);
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, const char* pChar, U32, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount || pChar == nullptr) return;
  // Must come before the size is read, since it fills u32dfontreal; the size argument of this
  // overload is not used.
  CalcFontSize(u32Index, pChar);
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  U32 size = w.u32dfontreal;
  POINT pt;
  // Measured with the same fixed digit width that the drawing uses, so a changing number of the
  // same length keeps its place.
  pt.x = s_s32X(w.dJustified, w.u32dx, s_u32WidthFixed(pChar, size));
  pt.y = static_cast<S32>(SCREEN_H) - static_cast<S32>(w.u32dy);
  if (pBitmap != nullptr && size != 0) G_TRUETYPE_vPutNumWidthFixed(pBitmap, pChar, &pt, w.dColor, size, STYLE);
  if (size != 0) s_vPlaced(u32Index, N2K_PART_VALUE, pChar, pt, size, TRUE);
  s_vNotify(u32Index, N2K_PART_VALUE, pChar);
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, float fValue, U32 u32Index) {
  char text[N2K_TEXT_SIZE];
  std::snprintf(text, sizeof text, "%0.1f", static_cast<double>(fValue));
  DrawValue(pBitmap, text, 0u, u32Index);
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, U32 u32Value, U32 u32Index) {
  char text[N2K_TEXT_SIZE];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(u32Value));
  DrawValue(pBitmap, text, 0u, u32Index);
}

// With bHaveChar the text may hold letters, so it is widened for the current language and drawn
// with natural glyph widths; without it the fixed-width number path is taken.
void CDigitalWnd::DrawValue(BITMAP* pBitmap, const char* pChar, U32 u32Font, U32 u32Index, BOOLEAN bHaveChar) {
  if (!bHaveChar) {
    DrawValue(pBitmap, pChar, u32Font, u32Index);
    return;
  }
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount || pChar == nullptr) return;
  CalcFontSize(u32Index, pChar);
  // Twice the text size, because widening happens in place and may double the length. The zero
  // fill ends the text even when strncpy copies the full count without a terminator.
  char text[N2K_TEXT_SIZE * 2] = {};
  std::strncpy(text, pChar, N2K_TEXT_SIZE - 1);
  U_WSTRING_vReplaceNarrowWithWide(text);
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  vPut(pBitmap, text, w.u32dx, w.u32dy, w.dJustified, w.dColor, w.u32dfontreal, u32Index, N2K_PART_VALUE);
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, const char* pChar, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  // Uses the table's size as it stands and neither reads nor changes the fitted one, so the
  // caller's text must fit.
  vPut(pBitmap, pChar, w.u32dx, w.u32dy, w.dJustified, w.dColor, w.u32dfont, u32Index, N2K_PART_VALUE);
}

void CDigitalWnd::DrawRotatedPointer(BITMAP* pBitmap, const IMAGE32* pImage32, const POINT* pPoint, S32 s32Radius,
                                     U32 u32Angle) {
  if (pBitmap == nullptr || pImage32 == nullptr || pPoint == nullptr) return;
  POINT anchor = *pPoint, centre;
  centre.x = pImage32->s32Width / 2;
  // The turning point is set off from the image by the radius: a width of 20 and a radius of 100
  // give (10, -100), so the pointer circles the anchor at that distance.
  centre.y = -s32Radius;
  G_IMAGE32_vPutRotated(pBitmap, pImage32, &anchor, &centre, static_cast<double>(u32Angle) * PI / 180.0);
}

namespace {
// The signed angle lets the callers below place marks in mirrored pairs, at a and -a.
void s_vMarkAt(BITMAP* pBitmap, const IMAGE32* pImage, const POINT& at, S32 radius, S32 angle) {
  if (pImage == nullptr) return;
  POINT anchor = at, centre;
  centre.x = pImage->s32Width / 2;
  centre.y = -radius;
  G_IMAGE32_vPutRotated(pBitmap, pImage, &anchor, &centre, static_cast<double>(angle) * PI / 180.0);
}
}  // namespace

void CDigitalWnd::DrawRotatedMark(BITMAP* pBitmap, const IMAGE32* pMajorMarkImage32, const IMAGE32* pMinorMarkImage32,
                                  const MARK* pMark) {
  // A major gap of 0 or less would keep the loop below from ending.
  if (pBitmap == nullptr || pMark == nullptr || pMark->S32MajorMarkAngleGap <= 0) return;
  const S32 maxAngle = static_cast<S32>(std::min<U32>(pMark->u32MaxAngle, 360));
  const S32 gap = pMark->S32MajorMarkAngleGap;
  // Without a major mark at the top, the majors start half a gap away on both sides: a gap of 30
  // gives 15, 45, 75 and their mirrors.
  const S32 first = pMark->bMiddleTopIsMajor ? 0 : gap / 2;
  auto isMajor = [&](S32 a) { return a >= first && (a - first) % gap == 0; };
  for (S32 a = first; a <= maxAngle; a += gap) {
    s_vMarkAt(pBitmap, pMajorMarkImage32, pMark->Point, pMark->s32MajorMarkRadius, a);
    // Angle 0 is its own mirror and is drawn once.
    if (a != 0) s_vMarkAt(pBitmap, pMajorMarkImage32, pMark->Point, pMark->s32MajorMarkRadius, -a);
  }
  if (pMark->S32MinorMarkAngleGap <= 0) return;
  for (S32 a = 0; a <= maxAngle; a += pMark->S32MinorMarkAngleGap) {
    // Minor marks give way where a major one stands: with majors at 15 and 45 and a minor gap of
    // 5, the minors are 0, 5, 10, 20 and so on.
    if (isMajor(a)) continue;
    s_vMarkAt(pBitmap, pMinorMarkImage32, pMark->Point, pMark->s32MinorMarkRadius, a);
    if (a != 0) s_vMarkAt(pBitmap, pMinorMarkImage32, pMark->Point, pMark->s32MinorMarkRadius, -a);
  }
}

// Draws one mark at the given angle and u32TotalCntMark more on each side of it. Angle 350, gap 10
// and count 2 give 350, then 360 and 340, then 370 and 330.
void CDigitalWnd::DrawRotatedCntMark(BITMAP* pBitmap, const IMAGE32* pMarkImage32, const MARK* pMark, U32 u32AngleGap,
                                     U32 u32TotalCntMark, U32 u32RotatedAngle) {
  if (pBitmap == nullptr || pMark == nullptr || pMarkImage32 == nullptr) return;
  // Reduced while still unsigned, so the casts stay in range. A gap that is a multiple of 360
  // becomes 0 and leaves the single middle mark, as the others would fall on it.
  const S32 at = static_cast<S32>(u32RotatedAngle % 360), gap = static_cast<S32>(u32AngleGap % 360);
  s_vMarkAt(pBitmap, pMarkImage32, pMark->Point, pMark->s32MajorMarkRadius, at);
  for (U32 k = 1; k <= std::min<U32>(u32TotalCntMark, 360) && gap != 0; k++) {
    s_vMarkAt(pBitmap, pMarkImage32, pMark->Point, pMark->s32MajorMarkRadius, at + static_cast<S32>(k) * gap);
    s_vMarkAt(pBitmap, pMarkImage32, pMark->Point, pMark->s32MajorMarkRadius, at - static_cast<S32>(k) * gap);
  }
}

void CDigitalWnd::DrawDashForInvalidData(BITMAP* pBitmap, U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  // The array is larger than the three dashes need because they are widened in place.
  char dashes[16] = "---";
  U_WSTRING_vReplaceNarrowWithWide(dashes);
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  vPut(pBitmap, dashes, w.u32dx, w.u32dy, w.dJustified, w.dColor, w.u32dfont, u32Index, N2K_PART_VALUE);
}

// The second text, the longitude, goes on the value's own line and the first above it. Both are
// justified separately, as their widths may differ.
void CDigitalWnd::DrawPositionValue(BITMAP* pBitmap, const char* pCharI, const char* pCharL, U32 u32Font,
                                    U32 u32Index) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  if (pBitmap != nullptr && u32Font != 0) {
    POINT pt;
    pt.x = s_s32X(w.dJustified, w.u32dx, s_u32Width(pCharL, u32Font));
    pt.y = static_cast<S32>(SCREEN_H) - static_cast<S32>(w.u32dy);
    G_TRUETYPE_vPut(pBitmap, pCharL, &pt, w.dColor, u32Font, STYLE);
    s_vPlaced(u32Index, N2K_PART_VALUE, pCharL, pt, u32Font, FALSE);
    pt.x = s_s32X(w.dJustified, w.u32dx, s_u32Width(pCharI, u32Font));
    // The bitmap's y grows upwards, so adding moves up by the font size and a gap of 10: size 20
    // puts the latitude 30 lines higher.
    pt.y += static_cast<S32>(u32Font) + 10;
    G_TRUETYPE_vPut(pBitmap, pCharI, &pt, w.dColor, u32Font, STYLE);
    s_vPlaced(u32Index, N2K_PART_VALUE, pCharI, pt, u32Font, FALSE);
  }
  char both[N2K_TEXT_SIZE * 2 + 4] = {};
  char lat[N2K_TEXT_SIZE] = {}, lon[N2K_TEXT_SIZE] = {};
  U_WSTRING_vUnicode2Ascii(lat, pCharI, sizeof lat, FALSE);
  U_WSTRING_vUnicode2Ascii(lon, pCharL, sizeof lon, FALSE);
  lat[sizeof lat - 1] = lon[sizeof lon - 1] = 0;
  std::snprintf(both, sizeof both, "%s %s", lat, lon);
  // The observer gets both halves as one text, once per call, even when there is no bitmap.
  if (s_pfnObserver != nullptr) s_pfnObserver(u32Index, N2K_PART_VALUE, both);
}

void CDigitalWnd::DrawUnitSpacer(BITMAP* pBitmap, const IMAGE32* pImage32Spacer, const IMAGE* pImage24Spacer,
                                 const char* pChar, U32 u32Index, U32 u32UnitFont, S32 s32AdditionalY) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount || pImage32Spacer == nullptr || pBitmap == nullptr)
    return;
  const tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  // The unit's left edge, found with the same justification and size as DrawUnit, so the bar keeps
  // its distance of 3 pixels however long the unit is.
  S32 x = s_s32X(w.uJustified, w.u32ux, s_u32Width(pChar, u32UnitFont));
  POINT pt;
  pt.x = x - pImage32Spacer->s32Width - 3;
  pt.y = static_cast<S32>(SCREEN_H) - static_cast<S32>(w.u32uy) + s32AdditionalY;
  // The share of the bar's height to draw: a unit font of 24 with a bar 48 high gives 0.5, plus
  // the row's own addition. The test avoids a division by zero.
  float fraction = pImage32Spacer->s32Height > 0
                       ? static_cast<float>(w.u32ufont) / static_cast<float>(pImage32Spacer->s32Height) +
                             w.fAdditionalUnitLenPercent
                       : 0.0f;
  G_IMAGE32_PART_vPutNew(pBitmap, pImage32Spacer, &pt, 1.0f, fraction);
  if (pImage24Spacer != nullptr) {
    pt.x -= pImage24Spacer->s32Width + 3;
    G_IMAGE_PART_vPutNew(pBitmap, pImage24Spacer, &pt, 1.0f, fraction);
  }
}

void CDigitalWnd::CalcFontSize(U32 u32Index, const char* pValueString) {
  if (pValueString == nullptr || m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  U32 n = U_WSTRING_u32w_strlen(pValueString, FALSE);
  // The fitted size is reused while the text keeps its length, which avoids measuring at every
  // draw and keeps the size steady while digits change.
  if (w.u32dfontreal != 0 && w.u32dfontreal <= w.u32dfont && n == w.u32dvalstrcnt) return;
  w.u32dvalstrcnt = n;
  w.u32dfontreal = w.u32dfont;
  // Windows with a centred title keep the table's size for their values.
  if (w.tJustified == CENTER_JUSTFIED) return;
  // The room between the title's and the unit's anchors; a window laid out as the mirror of
  // another (its title right-justified at the outer edge, its unit inside: the engine views'
  // window 3) has the same room as its twin, not a negative one that shrank its value to nothing.
  const S32 room = static_cast<S32>(w.u32ux) - static_cast<S32>(w.u32tx);
  // Three title columns have a fixed room of 110. Elsewhere the distance between the anchors
  // counts without its sign: a title at 300 and a unit at 120 leave 180.
  S32 limit = (w.u32tx == 8 || w.u32tx == 792 || w.u32tx == 665) ? 110 : (room < 0 ? -room : room);
  // Going down in steps of 2 and stopping at 2 or below, the unsigned size cannot pass 0.
  while (w.u32dfontreal > 2 && static_cast<S32>(s_u32WidthFixed(pValueString, w.u32dfontreal)) > limit) {
    w.u32dfontreal -= 2;
  }
}

// Fits a title beside its unit and returns both sizes. For a window outside the table the outputs
// are not written, so callers should set them beforehand, as the data view does with 0.
void CDigitalWnd::CalcFontSize(U32 u32Index, const char* pTitlem, const char* pUnit, U32* pu32tFontSize,
                               U32* pu32uFontSize) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount) return;
  tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  // Measured once and then reused, even for other texts, until RecalcTUVFontSizeEnable clears the
  // sizes; a changed title or unit therefore needs that call first.
  if (w.u32tfontreal == 0 && w.u32ufontreal == 0) {
    U32 t = w.u32tfont;
    // Five pixels stay free between the two texts. With anchors at 8 and 200 the limit is 187, so
    // a unit 40 wide leaves 147 for the title. The unit keeps its table size and the title alone
    // shrinks.
    S32 limit = static_cast<S32>(w.u32ux) - static_cast<S32>(w.u32tx) - 5;
    U32 unitWidth = s_u32Width(pUnit, w.u32ufont);
    if (limit > 0) {
      while (t > 1 && static_cast<S32>(s_u32Width(pTitlem, t) + unitWidth) > limit) --t;
    }
    w.u32tfontreal = t;
    w.u32ufontreal = w.u32ufont;
  }
  if (pu32tFontSize != nullptr) *pu32tFontSize = w.u32tfontreal;
  if (pu32uFontSize != nullptr) *pu32uFontSize = w.u32ufontreal;
}

// Zero marks a size as not measured. Call it whenever a title, unit or source changes, or the next
// text is drawn at a size fitted to the old one.
void CDigitalWnd::RecalcTUVFontSizeEnable(void) {
  for (U32 i = 0; m_pGaugeTextArray != nullptr && i < m_u32TotalCount; ++i) {
    tGAUGE_TEXT& w = m_pGaugeTextArray[i];
    w.u32tfontreal = w.u32ufontreal = w.u32dfontreal = w.u32dvalstrcnt = 0;
  }
}

void CDigitalWnd::CopyBitmap(BITMAP* pDest, S32 s32Width, S32 s32Height) {
  if (pScreenBitmap == nullptr || pDest == nullptr || s32Width <= 0 || s32Height <= 0) return;
  // The limit equals 1024 x 600. The product is taken in 64 bits so that large arguments cannot
  // wrap round and pass.
  if (static_cast<S64>(s32Width) * s32Height > 614400) return;
  const BITMAP* pSrc = pScreenBitmap;
  S32 rows = s32Height;
  // A copy of fewer than 600 lines takes the last ones of the buffer: a height of 200 copies rows
  // 400 to 599. A height above 600 gives a negative start and is refused.
  S32 first = static_cast<S32>(SCREEN_H) - rows;
  if (first < 0) return;
  U32 width = static_cast<U32>(s32Width);
  // The width is cut to the narrower of the two buffers, so no row runs into the next.
  if (width > pSrc->__u32PixelWidthOfBuffer) width = pSrc->__u32PixelWidthOfBuffer;
  if (width > pDest->__u32PixelWidthOfBuffer) width = pDest->__u32PixelWidthOfBuffer;
  const COLOR* src = reinterpret_cast<const COLOR*>(pSrc->pBuffer);
  COLOR* dst = reinterpret_cast<COLOR*>(pDest->pBuffer);
  for (S32 r = first; r < static_cast<S32>(SCREEN_H); ++r) {
    if (static_cast<U32>(r) >= pSrc->__u32PixelHeightOfBuffer || static_cast<U32>(r) >= pDest->__u32PixelHeightOfBuffer)
      break;
    // Each side steps by its own row length, as the two bitmaps may differ in width.
    std::memcpy(dst + static_cast<size_t>(r) * pDest->__u32PixelWidthOfBuffer,
                src + static_cast<size_t>(r) * pSrc->__u32PixelWidthOfBuffer, width * sizeof(COLOR));
  }
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, DB_DATA_TYPE* pData, DATA_TYPE eDT, U32 u32Index, DATA_ID dataId) {
  if (m_pGaugeTextArray == nullptr || u32Index >= m_u32TotalCount || pData == nullptr) return;
  tGAUGE_TEXT& w = m_pGaugeTextArray[u32Index];
  char text[N2K_TEXT_SIZE * 2] = {};
  const float f = pData->fVal;
  if (eDT == D_POINTER || eDT == D_POSITION_LAT || eDT == D_POSITION_LON) {
    // One data id shows the whole position; the other ids of these types draw nothing, not even
    // dashes.
    if (dataId != DI_POSITION_1) return;
    float lat = 0, lon = 0;
    // The coordinates come from this call and not from pData; a failed fetch or a non-finite half
    // gives dashes.
    if (!T_ETHBCAST_bFetctNMEA2kPosition(&lat, &lon) || !std::isfinite(lat) || !std::isfinite(lon)) {
      DrawDashForInvalidData(pBitmap, u32Index);
      return;
    }
    NAV_FORMAT_ENUM format = static_cast<NAV_FORMAT_ENUM>(s_bSimulationOrPos() ? 5 : s_u32Item("SIPF", F_DD_MM_MMM));
    char sLat[N2K_TEXT_SIZE * 2] = {}, sLon[N2K_TEXT_SIZE * 2] = {};
    U_NAV_vFormatPosition(D_POSITION_LAT, lat, sLat, format, static_cast<U32>(nCurrentLanguage()), IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, lon, sLon, format, static_cast<U32>(nCurrentLanguage()), IPS_SPACE);
    // Fitted once and kept until the sizes are cleared. The wider of the two lines decides, so
    // both fit between the title's and the value's anchors at one size.
    if (w.u32dfontreal == 0) {
      S32 limit = static_cast<S32>(w.u32dx) - static_cast<S32>(w.u32tx);
      U32 size = w.u32dfont;
      while (size > 1) {
        U32 wide = s_u32Width(sLat, size);
        U32 wl = s_u32Width(sLon, size);
        if (wl > wide) wide = wl;
        if (static_cast<S32>(wide) <= limit) break;
        --size;
      }
      w.u32dfontreal = size;
    }
    DrawPositionValue(pBitmap, sLat, sLon, w.u32dfontreal, u32Index);
    return;
  }
  // Dates, times of day and running times arrive and are kept as whole unsigned seconds, not
  // as float bits: read the integer, never the float (seconds near 1.8e9 would read as 1e26).
  const BOOLEAN bSeconds = (eDT == D_DATETIME || eDT == D_TIME || eDT == D_LONG_TIME) ? TRUE : FALSE;
  const U32 u32Seconds = pData->u32Val;
  // Whole numbers are left out of this test, because their bits can look like a NaN: 0xFFFFFFFF is
  // one when read as a float.
  if (eDT != D_SIGNED32 && eDT != D_UNSIGNED32 && !bSeconds && !std::isfinite(f)) {
    DrawDashForInvalidData(pBitmap, u32Index);
    return;
  }
  switch (eDT) {
    case D_TEMPERATURE:
    case D_HEADING:
      // The fraction is cut and not rounded: 359.9 shows as 359.
      std::snprintf(text, sizeof text, "%u", s_u32Whole(f));
      break;
    case D_DATETIME: {
      S64 seconds = static_cast<S64>(u32Seconds) + s_s64ZoneSeconds();
      // A zone west of UTC can move a time in the first hours of 1970 below zero.
      if (seconds < 0) seconds = 0;
      S64 days = seconds / 86400;
      U32 year = 1970;
      for (;;) {
        // The plain four-year rule holds from 1970 to 2099, as 2000 was a leap year.
        U32 len = (year % 4 == 0) ? 366 : 365;
        if (days < len) break;
        days -= len;
        ++year;
      }
      static const U32 monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      U32 month = 0;
      for (; month < 12; ++month) {
        // February is month 1 here. Day count 59 in 1970 loses 31 and 28, which leaves 0 in March,
        // so the default order prints 03/01/70.
        U32 len = monthDays[month] + ((month == 1 && year % 4 == 0) ? 1 : 0);
        if (days < len) break;
        days -= len;
      }
      int d = static_cast<int>(days) + 1, m = static_cast<int>(month) + 1, y = static_cast<int>(year % 100);
      switch (s_u32Item("SIDF", 0)) {
        case 1: std::snprintf(text, sizeof text, "%02d/%02d/%2d", d, m, y); break;
        case 2: std::snprintf(text, sizeof text, "%02d/%02d/%2d", y, m, d); break;
        default: std::snprintf(text, sizeof text, "%02d/%02d/%2d", m, d, y); break;
      }
      // Fits the size on the narrow text, before it is widened for drawing.
      CalcFontSize(u32Index, text);
      U_WSTRING_vReplaceNarrowWithWide(text);
      vPut(pBitmap, text, w.u32dx, w.u32dy, w.dJustified, w.dColor, w.u32dfontreal, u32Index, N2K_PART_VALUE);
      return;
    }
    case D_TIME: {
      S64 seconds = static_cast<S64>(u32Seconds);
      // UTC is shown as received; other times are moved into the local zone.
      if (dataId != DI_UTC_TIME) seconds += s_s64ZoneSeconds();
      // The second modulo keeps the result positive when the zone takes it below zero: -3600
      // becomes 82800, which is 23:00.
      S64 day = ((seconds % 86400) + 86400) % 86400;
      int hour = static_cast<int>(day / 3600), minute = static_cast<int>((day / 60) % 60);
      U32 format = s_u32Item("SITF", 0);
      if (format == 3) {
        U32 state = hour >= 12 ? 2 : 1;
        // State 0 means no time shown yet, so the first draw asks for nothing. Passing noon or
        // midnight afterwards requests one redraw of the static part.
        if (m_u32NoonState != 0 && m_u32NoonState != state) {
          ++s_u32NoonRedraws;
          GUI_vSetRedrawStaticPart();
        }
        m_u32NoonState = state;
        // 13:05 becomes 1:05, while 12:30 stays as it is.
        if (hour > 12) hour -= 12;
        std::snprintf(text, sizeof text, "%d:%02d", hour, minute);
      } else if (format == 4) {
        std::snprintf(text, sizeof text, "%d:%02d", hour, minute);
      } else {
        std::snprintf(text, sizeof text, "%d:%02d", 0, 0);
      }
      break;
    }
    case D_LONG_TIME: {
      U32 s = u32Seconds;
      // Engine hours leave out the seconds: 3661 prints 1:01 here and 1:01:01 for other running
      // times.
      if (dataId == DI_ENGINE_HOURS || dataId == DI_ENGINE_HOURS1) {
        std::snprintf(text, sizeof text, "%u:%02u", s / 3600, (s / 60) % 60);
      } else {
        std::snprintf(text, sizeof text, "%u:%02u:%02u", s / 3600, (s / 60) % 60, s % 60);
      }
      break;
    }
    case D_SIGNED32:
    case D_UNSIGNED32:
      std::snprintf(text, sizeof text, "%d", pData->s32Val);
      break;
    default:
      if (dataId == DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME) {
        // Only a slot of the first bank names a waypoint; its 12-byte name need not end.
        const WAYPOINT* p = (f >= 0.0f && f < static_cast<float>(NAV_WAYPOINT_SLOTS))
                                ? T_NAV_pGetWaypoint(static_cast<U32>(f))
                                : nullptr;
        if (p == nullptr) {
          DrawDashForInvalidData(pBitmap, u32Index);
          return;
        }
        std::memcpy(text, p->sName, sizeof p->sName);
        // Two zero bytes end the name in both the narrow and the two-byte form.
        text[sizeof p->sName] = 0;
        text[sizeof p->sName + 1] = 0;
      } else if (dataId == DI_NEXT_WAYPOINT_NUMBER) {
        std::snprintf(text, sizeof text, "%d", s_s32Whole(f));
      } else if (dataId >= DI_ENGINE0_RPM && dataId <= 45) {
        std::snprintf(text, sizeof text, "%u", s_u32Whole(f));
      } else if (dataId == DI_BAROMETRIC_PRESSURE) {
        // The chosen pressure unit decides the decimals: two for PSI, none for the others.
        if (s_u32Item("SUPN", 0) == U_PSI) std::snprintf(text, sizeof text, "%0.2f", static_cast<double>(f));
        else std::snprintf(text, sizeof text, "%u", s_u32Whole(f));
      } else if (f > 1000.0f) {
        // Larger values drop the decimal to save room: 1000.6 prints 1001, while 1000 itself
        // prints 1000.0.
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(f));
      } else {
        std::snprintf(text, sizeof text, "%0.1f", static_cast<double>(f));
      }
      break;
  }
  text[N2K_TEXT_SIZE - 1] = 0;
  DrawValue(pBitmap, text, w.u32dfont, u32Index);
}

#include "n2k/views/n2k_data_dict.h"
#include "n2k/menus/n2k_readout.h"

BOOLEAN N2K_VIEW_bSlotValue(CDataSource* pSource, U32 u32Slot, float* pfValue) {
  if (pSource == nullptr || u32Slot >= CDataSource::MAX_SOURCE_SLOT_CNT) return FALSE;
  // Taken as a copy, because GetData returns a cell that its next call may overwrite.
  DB_DATA_TYPE v = pSource->GetData(u32Slot);
  return CNMEA2kData::pGetInstance()->bGetValue(pSource->m_DataId[u32Slot], v, pfValue);
}

void N2K_VIEW_vDrawSlotValue(CDataSource* pSource, CDigitalWnd& wnd, BITMAP* pBitmap, U32 u32Slot) {
  if (pSource == nullptr || u32Slot >= CDataSource::MAX_SOURCE_SLOT_CNT) return;
  DATA_ID id = pSource->m_DataId[u32Slot];
  DB_DATA_TYPE v = pSource->GetData(u32Slot);
  // Stays D_UNKNOWN when the dictionary has no type for the id, which leads to the general number
  // format.
  U32 type = D_UNKNOWN;
  CNMEA2kData* dict = CNMEA2kData::pGetInstance();
  dict->bGetDataType(id, &type);
  // The conversion works on the local copy, so the stored value is untouched; a failure shows
  // dashes.
  if (dict->bGetValue(id, &v)) {
    wnd.DrawValue(pBitmap, &v, static_cast<DATA_TYPE>(type), u32Slot, id);
  } else {
    wnd.DrawDashForInvalidData(pBitmap, u32Slot);
  }
}

// Fills the slots from the items paired with the layer. The pair list is read up to u32Count
// without a check, so the count must not exceed the layer's list.
void N2K_VIEW_vLoadSlots(CDataSource* pSource, U32 u32Layer, U32 u32Count) {
  const READOUT_FCID* pairs = CReadout::pGetInstance()->GetReadoutFcid(u32Layer);
  if (pairs == nullptr || pSource == nullptr) return;
  for (U32 i = 0; i < u32Count; ++i) {
    U32 value = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchU32(pairs[i].DataFCID, &value, &bValid, nullptr) && bValid) {
      // The call is virtual, so a view also refreshes its name and unit copies. A slot whose item
      // is absent or invalid keeps its present source.
      pSource->SetSource(static_cast<DATA_ID>(value), i);
    }
  }
}

// Writes the label at quarter k of a bar, with k from 0 to 4: a range of -100 to 100 gives -50 for
// k = 1. The text is widened in place, so pText needs room for the wider form.
void N2K_VIEW_vBarLabel(S32 s32Min, S32 s32Max, U32 k, char* pText, U32 u32Size) {
  // Unsigned arithmetic gives the right span even where a signed difference would overflow, as
  // from -2000000000 to 2000000000; the product with k then needs 64 bits.
  U32 span = static_cast<U32>(s32Max) - static_cast<U32>(s32Min);
  S32 label = static_cast<S32>(static_cast<U32>(s32Min) + static_cast<U32>(static_cast<U64>(span) * k / 4));
  std::snprintf(pText, u32Size, "%d", label);
  U_WSTRING_vReplaceNarrowWithWide(pText);
}
