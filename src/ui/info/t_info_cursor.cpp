// Cursor readout bars and the cursor icon.
#include "ui/info/t_info_cursor.h"

#include <cstdio>
#include <cstring>

#include "board/navmath/u_nav_position.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/text/u_wstring.h"
#include "gfx/icons_generated.h"
#include "gfx/view/t_view_services.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"
#include "ui/info/t_info_services.h"
#include "ui/info/u_fonts.h"
#include "ui/ui_seams.h"

namespace {

const T_INFO_TEXT Bearing("Bearing");
const T_INFO_TEXT Distance("Distance");
const T_INFO_TEXT Depth("Depth");
const T_INFO_TEXT Cursor("Cursor");
const T_INFO_TEXT Zoom("Zoom");
const T_INFO_TEXT BRG("BRG");

COLOR s_color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

// The point is a local copy, so nothing the draw call does to it reaches the caller; s_vIcon works
// the same way.
void s_vText(BITMAP* pBitmap, U32 entry, S32 x, S32 y, const FONT_DEF* pFont, const char* pText) {
  POINT pt = {x, y};
  G_STRING_vPut(pBitmap, s_color(entry), &pt, pFont, pText);
}

void s_vIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y) {
  POINT pt = {x, y};
  G_ICON_vPut(pBitmap, pIcon, &pt);
}

// The fetch result is ignored and s32 starts at 0, so an item that writes nothing leaves the bar
// at T_INFO_CURSOR_BAR_ROW; otherwise both bar functions subtract the value from that row.
S32 s_s32Hach(void) {
  S32 s32 = 0;
  H_DATABASE_bFetchS32(FCID("HACH"), &s32, nullptr, nullptr);
  return s32;
}

// A BOOLEAN item that exists, is valid and is TRUE.
bool s_bOn(FOURCHARID fcid) {
  BOOLEAN bValue = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(fcid, &bValue, &bValid, nullptr) && bValid && bValue;
}

// The frame of a bar from its lower-left corner: left edge e high, fill B x 56, bottom line,
// right edge.
void s_vFrame(BITMAP* pBitmap, S32 x, S32 y, S32 B, S32 e) {
  T_INFO_vFill(pBitmap, 239, x, y, 1, e);
  T_INFO_vDrawInfoBar(pBitmap, B, 56, x + 1, y + 1, IBS_TORVA_DARK_GRAY_BAR);
  // The bottom line comes after the background because, above row 0, T_INFO_vDrawInfoBar starts
  // one row lower than asked and so covers row y as well.
  T_INFO_vFill(pBitmap, 239, x + 1, y, B, 1);
  T_INFO_vFill(pBitmap, 239, x + 1 + B, y, 1, e);
}

// Lays out a bar's columns from right to left. cx is the shared cursor: title() and value() draw
// at it, next() closes the column and moves it left by cw + 2, and last() and legend() count on
// next() having run. A column therefore has to end with next(), even when it shows no value.
struct Bar {
  BITMAP* pBitmap;
  S32 y;
  S32 cw;
  S32 cx;  // the column being filled
  S32 c;   // core height of the size-14 font
  const FONT_DEF* pFont14;
  const FONT_DEF* pFont32;
  U32 nLang;

  // Puts the first column at the right end, with the s pixels left over from the width division to
  // its right. With x = 160, B = 864, s = 1 and w = 206, the fill covers 161 to 1024 and the
  // column starts at 160 + 1 + 864 - 1 - 206 = 818.
  Bar(BITMAP* b, S32 x, S32 yy, S32 B, S32 s, S32 w)
      : pBitmap(b), y(yy), cw(w), cx(x + 1 + B - s - w), nLang(T_INFO_u32Language()) {
    pFont14 = U_FONTS_pRegularFont(14);
    pFont32 = U_FONTS_pRegularFont(32);
    c = static_cast<S32>(G_FONTS_u32GetCoreHeight(pFont14));
  }
  // Subtracting the core height makes s32Offset the row of the text's top: with c = 10, the
  // default 58 puts the baseline at y + 48.
  void title(DB_TEXT_TABLE pTitle, S32 s32Offset = 58) {
    s_vText(pBitmap, 35, cx + 5, y + s32Offset - c, pFont14, T_INFO_pcText(pTitle));
  }
  void value(FOURCHARID fcid) {
    T_INFO_nDrawDigitsInfoBox(pBitmap, cw, 56, cx, y + 1, fcid, pFont32, pFont14, pFont32, DONT_FORCE, IBS_NONE,
                              JUSTIFY_RIGHT, nLang);
  }
  // The separator after the column, then the next column to the left.
  void next() {
    POINT pt = {cx - 2, y + 3};
    G_BOX_vDraw(pBitmap, s_color(236), &pt, 2, 52);
    cx -= cw + 2;
  }
  // The column just separated (after next()).
  S32 last() const { return cx + cw + 2; }
  // Places the icon to the left of the last separated column, s32Gap pixels away from its left
  // edge and centred on row y + 29. It has to follow the final next().
  void legend(S32 s32Gap) {
    s_vIcon(pBitmap, &WhiteCursor_icon, last() - s32Gap - WhiteCursor_icon.nWidth, y + 29 - WhiteCursor_icon.nHeight / 2);
  }
  void standard(DB_TEXT_TABLE pTitle, FOURCHARID fcid) {
    title(pTitle);
    value(fcid);
    next();
  }
  // A zero or absent depth leaves the value blank, but the title and separator are still drawn, so
  // the column count the bar width was computed from still holds.
  void depth() {
    title(Depth);
    if (T_INFO_bFCIDNonZero(FCID("ICDP"))) value(FCID("ICDP"));
    next();
  }
  // A zoom factor column of the bar without bearing and distance.
  void zoom(U32 u32Zoom) {
    title(Zoom, 60);
    const S32 t = static_cast<S32>(G_STRING_u32GetWidth(pFont14, T_INFO_pcText(Zoom)));
    char cNarrow[16];
    snprintf(cNarrow, sizeof cNarrow, "%d", static_cast<int>(u32Zoom));
    // Two bytes for each 8-bit character plus a two-byte terminator, since the stored text may be
    // in the wide form.
    char cFactor[2 * sizeof cNarrow + 2], cTimes[4];
    T_INFO_vStore8(cFactor, sizeof cFactor, cNarrow);
    T_INFO_vStore8(cTimes, sizeof cTimes, "x");
    // The factor starts one title width plus 5 pixels before the column's right edge: with cw =
    // 206 and a title 40 wide, at cx + 161. The smaller "x" follows 3 pixels after the measured
    // digits.
    const S32 fx = cx + cw - t - 5;
    s_vText(pBitmap, 128, fx, y + 5, pFont32, cFactor);
    const S32 fw = static_cast<S32>(G_STRING_u32GetWidth(pFont32, cFactor));
    s_vText(pBitmap, 128, fx + fw + 3, y + 5, pFont14, cTimes);
    next();
  }
};

// "<Zoom> <n>x" in the current text form: the title's entry, then the 8-bit rest in that form.
void s_vZoomText(char* pOut, U32 u32Size, S32 s32Zoom) {
  char cTail[16];
  snprintf(cTail, sizeof cTail, " %dx", static_cast<int>(s32Zoom));
  const char* pcTitle = T_INFO_pcText(Zoom);
  const bool bWide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  U32 n = bWide ? U_WSTRING_u32w_strlen(pcTitle, TRUE) : static_cast<U32>(strlen(pcTitle));
  // Caps the title at half the buffer so the tail has room, and keeps the count even so that a
  // two-byte character is not split. For the 98-byte buffer of the sonar bar that is 48 bytes for
  // the title and 50 for the tail.
  if (n > u32Size / 2) n = (u32Size / 2) & ~1u;
  memcpy(pOut, pcTitle, n);
  T_INFO_vStore8(pOut + n, u32Size - n, cTail);
}

// With the data boxes on, the bar starts to the right of the readout column. Views 23 and 35 also
// need SIRO to be on for that; otherwise the bar starts 2 pixels from the pane's edge.
S32 s_s32BarX(S32 s32PtX, LAYER_ID eView) {
  if (T_INFO_eDataBoxOption() != DATA_BOXES_ON) return s32PtX + 2;
  if ((eView == 23 || eView == 35) && !s_bOn(FCID("SIRO"))) return s32PtX + 2;
  return s32PtX + 161;
}

void s_vSonarBar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, S32 x, S32 y) {
  S32 s32Si = 0, s32Di = 0;
  // Both calls draw their window and also report whether it is shown and its zoom factor, which
  // the bar uses further down. The ordinary cursor is drawn when neither window is shown.
  const bool bSi = UI_SEAM(T_N_HISTORY_bDrawSiZoomWindow)(pBitmap, psWindowSpec, &s32Si, nullptr);
  const bool bDi = UI_SEAM(T_N_HISTORY_bDrawDiZoomWindow)(pBitmap, psWindowSpec, &s32Di, nullptr);
  if (!bSi && !bDi) T_INFO_vDrawCursor(pBitmap, T_INFO_u32Language(), FALSE);
  UI_SEAM(T_N_HISTORY_bDrawDiZoomWindow)(pBitmap, psWindowSpec, &s32Di, nullptr);
  const LAYER_ID eView = psWindowSpec != nullptr ? psWindowSpec->currentLayer : U_VIEW_eCurrentView();
  // Leaves out just the readout bar in these views; the zoom windows or the cursor have been drawn
  // by now.
  if ((eView == 31 || eView == 73) && !s_bOn(FCID("ICCV"))) return;
  const S32 W = WhiteCursor_icon.nWidth;
  // The constants make the four-column bar fill up to column 1024 whatever the icon width. With x
  // = 160 and an icon 20 wide, r = 825, cw = 206, s = 1 and B = 20 + 19 + 824 + 1 = 864, which is
  // 1024 - x.
  const S32 r = 1005 - x - W;
  const S32 cw = r / 4, s = r % 4;
  if (s_bOn(FCID("ICLV"))) {
    const S32 B = W + 19 + 4 * cw + s;
    s_vFrame(pBitmap, x, y, B, 57);
    Bar bar(pBitmap, x, y, B, s, cw);
    // While a zoom window is shown, the bearing column is split by a line at half height: a small
    // bearing above, the zoom factor below. The column keeps its width, so the other columns do
    // not move.
    if (bSi || bDi) {
      POINT pt = {bar.cx, y + 28};
      G_BOX_vDraw(pBitmap, s_color(236), &pt, static_cast<U32>(cw), 2);
      bar.title(BRG, 56);
      char cSample[2 * 8 + 2];  // the widest bearing the row shows
      // The \xBA escape ends before the t because t is not a hex digit; a letter from a to f there
      // would be read as part of the escape.
      T_INFO_vStore8(cSample, sizeof cSample, " 000\xBAt");
      const S32 w = static_cast<S32>(G_STRING_u32GetWidth(bar.pFont14, cSample));
      T_INFO_nDrawDigitsInfoBox(pBitmap, cw - w - 6, 28, bar.cx + cw - w - 5, y + 52 - bar.c, FCID("ICBH"), bar.pFont14,
                                bar.pFont14, bar.pFont14, DONT_FORCE, IBS_NONE, JUSTIFY_LEFT, bar.nLang);
      char cZoom[2 * 48 + 2];
      // When both windows are shown, the first one's factor is used.
      s_vZoomText(cZoom, sizeof cZoom, bSi ? s32Si : s32Di);
      const S32 zw = static_cast<S32>(G_STRING_u32GetWidth(bar.pFont14, cZoom));
      s_vText(pBitmap, 35, bar.cx - 1 + (cw - zw) / 2, y + 8, bar.pFont14, cZoom);
      bar.next();
    } else {
      bar.standard(Bearing, FCID("ICBH"));
    }
    bar.standard(Distance, FCID("ICBD"));
    bar.depth();
    bar.standard(Cursor, FCID("ICCD"));
    bar.legend(6);
    return;
  }
  const S32 n = (bSi || bDi) ? 3 : 2;
  // Each column takes cw + 2 pixels with its separator. cw is still a quarter of the full width,
  // so this bar is shorter than the four-column one and ends further left.
  const S32 B = n * (cw + 2) + W + 11 + s;
  s_vFrame(pBitmap, x, y, B, 57);
  Bar bar(pBitmap, x, y, B, s, cw);
  if (bSi) bar.zoom(s32Si);
  if (bDi) bar.zoom(s32Di);
  bar.depth();
  bar.standard(Cursor, FCID("ICCD"));
  bar.legend(6);
}

// Draws latitude above longitude, each centred in the column. The text is formatted here just to
// measure it, since the readout box does its own drawing; an item that cannot be fetched leaves
// its row blank.
void s_vPositionColumn(Bar& bar) {
  U32 u32Format = 0;
  H_DATABASE_bFetchU32(FCID("SIPF"), &u32Format, nullptr, nullptr);
  const FONT_DEF* pFont17 = U_FONTS_pRegularFont(17);
  const struct {
    FOURCHARID fcid;
    DATA_TYPE eType;
    S32 s32Row;
  } lines[] = {{FCID("ICTD"), D_POSITION_LAT, 29}, {FCID("ICND"), D_POSITION_LON, 5}};
  for (const auto& line : lines) {
    DB_DATA_TYPE value = {};
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetch(line.fcid, &value, &bValid, nullptr)) continue;
    char cText[128] = {};
    U_NAV_vFormatPosition(line.eType, value.fVal, cText, static_cast<NAV_FORMAT_ENUM>(u32Format), bar.nLang, IPS_SPACE);
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pFont17, cText));
    T_INFO_nDrawDigitsInfoBox(bar.pBitmap, w, 28, bar.cx + (bar.cw - w) / 2, bar.y + line.s32Row, line.fcid, pFont17,
                              bar.pFont14, pFont17, DONT_FORCE, IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT, bar.nLang);
  }
  bar.next();
}

// 0xFFFF stands for no index, so index 0 counts as a hit. One of the two items is enough.
bool s_bIndexUnderCursor(void) {
  for (FOURCHARID fcid : {FCID("ICWP"), FCID("ICIT")}) {
    U32 u32 = 0;
    if (H_DATABASE_bFetchU32(fcid, &u32, nullptr, nullptr) && u32 != 0xFFFF) return true;
  }
  return false;
}

void s_vChartBar(BITMAP* pBitmap, S32 x, S32 y, bool bRadar) {
  const S32 W = WhiteCursor_icon.nWidth;
  // As in the sonar bar, the constants cancel out: B = W + r + 17 = 1024 - x, here shared by three
  // columns.
  const S32 r = 1007 - x - W;
  const S32 cw = r / 3, s = r % 3;
  const S32 B = W + 3 * cw + 17 + s;
  s_vFrame(pBitmap, x, y, B, 58);
  Bar bar(pBitmap, x, y, B, s, cw);
  bar.standard(Bearing, FCID("ICBH"));
  bar.standard(Distance, FCID("ICBD"));
  s_vPositionColumn(bar);
  bar.legend(7);
  if (!bRadar) {
    T_INFO_vDrawCursor(pBitmap, T_INFO_u32Language(), TRUE);
    return;
  }
  // The radar view places its icon here and does not go through T_INFO_vDrawCursor, so none of
  // that function's view-dependent offsets or second icons apply. Without both coordinates the bar
  // stays and the icon is left out.
  S32 px = 0, py = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICPX"), &px, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ICPY"), &py, nullptr, nullptr))
    return;
  const ICON* pIcon = s_bIndexUnderCursor() ? &Waypointcursor_icon : &WhiteCursor_icon;
  s_vIcon(pBitmap, pIcon, px + 1 - pIcon->nWidth / 2, py - pIcon->nHeight / 2);
}

}  // namespace

// Picks the bar for the view, taken from the window specification or, when that is null, from the
// current view and split. The sonar test comes before the chart and radar tests, so a view that
// matches both gets the sonar bar; a view that matches none gets nothing.
void T_INFO_vDrawInfoLayer_ActiveCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, POINT pt) {
  if (pBitmap == nullptr || !s_bOn(FCID("ICAC"))) return;
  const LAYER_ID eView = psWindowSpec != nullptr ? psWindowSpec->currentLayer : U_VIEW_eCurrentView();
  const S32 s32Pane = psWindowSpec != nullptr ? psWindowSpec->drawWindowType : U_VIEW_eCurrentSplit();
  if (UI_SEAM(T_NAV_bIsMyBirdsEyeCursorView)(eView, s32Pane)) return;
  const S32 y = T_INFO_CURSOR_BAR_ROW - s_s32Hach();
  const S32 x = s_s32BarX(pt.x, eView);
  if (UI_SEAM(T_N_HISTORY_bIsMyCursorView)(eView, s32Pane)) {
    s_vSonarBar(pBitmap, psWindowSpec, x, y);
    return;
  }
  const bool bRadar = UI_SEAM(T_RADAR_bIsMyRadarInfoView)(eView) != FALSE;
  if (UI_SEAM(T_NAV_bIsMyChartCursorView)(eView, s32Pane) || T_INFO_bIsMssView() || bRadar) s_vChartBar(pBitmap, x, y, bRadar);
}

void T_INFO_vDrawSweepCursorBar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr || !s_bOn(FCID("ICAC"))) return;
  const S32 x = T_INFO_eDataBoxOption() == DATA_BOXES_ON ? 158 : 0;
  const S32 y = T_INFO_CURSOR_BAR_ROW - s_s32Hach();
  const S32 W = WhiteCursor_icon.nWidth;
  // The remainder is dropped here, so an odd width ends the bar one pixel earlier. With x = 158
  // and an icon 20 wide, cw = 831 / 2 = 415 and B = 20 + 830 + 15 = 865, which is 1023 - x.
  const S32 cw = (1009 - x - W) / 2;
  const S32 B = W + 2 * cw + 15;
  s_vFrame(pBitmap, x, y, B, 59);
  Bar bar(pBitmap, x, y, B, 0, cw);
  bar.standard(Bearing, FCID("ICMB"));
  bar.standard(Distance, FCID("ICBD"));
  if (!UI_SEAM(T_N_HISTORY_bCursoredWaypointInMSS)()) {
    s_vIcon(pBitmap, &WhiteCursor_icon, bar.last() - 6 - Cursor_icon.nWidth, y + 29 - Cursor_icon.nHeight / 2);
  }
  T_INFO_vDrawCursor(pBitmap, T_INFO_u32Language(), FALSE);
}

// Draws the cursor icon centred on ICPX, ICPY, or nothing when either is missing. The language
// argument is ignored. The checks run in order of precedence: sweep pane first, then the waypoint
// icon, then the plain icon with its possible second copy.
void T_INFO_vDrawCursor(BITMAP* pBitmap, U32, BOOLEAN bWaypointCursorEnabled) {
  S32 x = 0, y = 0;
  if (pBitmap == nullptr || !H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr))
    return;
  const ICON* pIcon = &Cursor_icon;
  if (UI_SEAM(T_N_HISTORY_bInSideImageView)() || UI_SEAM(T_N_HISTORY_bInDownImageView)())
    pIcon = &WhiteCursor_icon;
  if (UI_SEAM(T_NAV_bIsMyChartCursorView)(UNKNOWN_VIEW, UNKNOWN_VIEW) && T_INFO_u32Palette() == 3) pIcon = &WhiteCursor_icon;
  S32 s32View = 0;
  BOOLEAN bViewValid = FALSE;
  const bool bHaveView = H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, &bViewValid, nullptr) && bViewValid;
  const SPLIT_WINDOW_TYPE ePane = U_VIEW_eCurrentSplit();
  // The sweep pane uses the white icon and lets the offset call adjust the position before
  // drawing. With a waypoint under the cursor no icon is drawn, and the return still keeps the
  // later cases from adding one.
  if (bHaveView && (s32View == 24 || ((s32View == 30 || s32View == 56) && ePane == SPLIT_RIGHT_WINDOW))) {
    POINT pt = {x + 1 - WhiteCursor_icon.nWidth / 2, y - WhiteCursor_icon.nHeight / 2};
    UI_SEAM(T_N_HISTORY_bMSSCursorOffset)(&pt);
    if (!UI_SEAM(T_N_HISTORY_bCursoredWaypointInMSS)()) G_ICON_vPut(pBitmap, &WhiteCursor_icon, &pt);
    return;
  }
  if (bWaypointCursorEnabled && s_bIndexUnderCursor()) {
    s_vIcon(pBitmap, &Waypointcursor_icon, x + 1 - Waypointcursor_icon.nWidth / 2, y - Waypointcursor_icon.nHeight / 2);
    return;
  }
  const S32 ix = x + 1 - pIcon->nWidth / 2, iy = y - pIcon->nHeight / 2;
  s_vIcon(pBitmap, pIcon, ix, iy);
  if (!bHaveView) return;
  // These panes show the cursor twice, the second time 300 rows lower at the same x, since y grows
  // upwards.
  if ((s32View == 58 && ePane == SPLIT_RIGHT_WINDOW) || (s32View == 36 && ePane == SPLIT_LEFT_WINDOW)) {
    s_vIcon(pBitmap, pIcon, ix, iy - 300);
  } else if (s32View == 39 && ePane == SPLIT_RIGHT_WINDOW) {
    // The second copy goes in the left half on the same row. Half the readout column's width is
    // added back because the column narrows the picture: with x = 800 and an origin of 160, the
    // copy is centred near 800 - 512 + 80 = 368.
    s_vIcon(pBitmap, pIcon, x - 512 + static_cast<S32>(T_INFO_u32XOrigin()) / 2 + 1 - pIcon->nWidth / 2, iy);
  }
}
