// The data manager's information windows.
#include "nav/manager/t_nav_group_info.h"

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/navmath/u_nav_position.h"
#include "board/util/u_convert.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/manager/t_nav_group_track.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_services.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"

// The store's recorded tracks (its header's colour names clash with the drawing's).
ROVELO* T_NAV_pGetRovelo(U32 u32Index);

namespace {

// The manager state shared with the list behind these windows. The code below reads its highlight
// and shown ids to find the subject, and opens or closes a window through its pPopupWindow and
// InputState.
NAV_GROUP_MANAGER& g = g_NavGroup;

// Holds the RES_NAV_DATA mutex from construction to the end of the enclosing block, so an early
// return inside the block also releases it.
struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

NAV_GROUP_TEXT s_txtShowRouteInfo = U_WSTRING_ENGLISH_TEXTS("Show Route Information");
NAV_GROUP_TEXT s_txtRouteInfo = U_WSTRING_ENGLISH_TEXTS("Route Info");
NAV_GROUP_TEXT s_txtCurrentPosition = U_WSTRING_ENGLISH_TEXTS("Current Position");
NAV_GROUP_TEXT s_txtCreated = U_WSTRING_ENGLISH_TEXTS("Created");
NAV_GROUP_TEXT s_txtWaypoints = U_WSTRING_ENGLISH_TEXTS("Waypoints");
NAV_GROUP_TEXT s_txtRoveloInfo = U_WSTRING_ENGLISH_TEXTS("Rovelo Info");
NAV_GROUP_TEXT s_txtFirstPoint = U_WSTRING_ENGLISH_TEXTS("First Point");
NAV_GROUP_TEXT s_txtClosestPosition = U_WSTRING_ENGLISH_TEXTS("Closest Point-Position");
NAV_GROUP_TEXT s_txtClosestBrg = U_WSTRING_ENGLISH_TEXTS("Closest Point-BRG");
NAV_GROUP_TEXT s_txtClosestDist = U_WSTRING_ENGLISH_TEXTS("Closest Point-DIST");
NAV_GROUP_TEXT s_txtRoveloPoints = U_WSTRING_ENGLISH_TEXTS("Rovelo Points");
NAV_GROUP_TEXT s_txtRoveloLength = U_WSTRING_ENGLISH_TEXTS("Rovelo Length");

// The route window's state.
U16 s_u16CurrentGroupIDForRouteInfo = NAV_GROUP_NO_ITEM;
U16 s_u16ListIDsForRouteInfo[NAV_MAX_ROUTE_POINTS];
// Points of the route plus one, the extra entry standing for the "Current Position" line. Tests
// against it therefore add or subtract one: a route of 5 points gives 6 here.
U16 s_u16ListCountForRouteInfo = 0;
U16 s_u16ShowItemsCountForRouteInfo = 0;
// Index of the route point in the top row. It grows as the list scrolls down.
U16 s_u16FirstShowItemIndexInListForRouteInfo = 0;
// Row on the screen, counted from the top row, not a point of the route: the highlighted point is
// this plus the first shown index.
U16 s_u16HighlightIndexForRouteInfo = 0;
// Entry k of both arrays belongs to the leg from point k to point k + 1, so a route of n points
// fills at most n - 1 entries.
double s_fBRGArray[NAV_MAX_ROUTE_POINTS];
double s_fDTGArray[NAV_MAX_ROUTE_POINTS];
// The leg from the boat to point 0, kept apart from the route's own legs. It is meaningful only
// while s_bBoat is true.
double s_dBoatBrg = 0, s_dBoatDtg = 0;
bool s_bBoat = false;
U32 s_u32RouteInfoWidth = 410;
U32 s_u32RoveloInfoWidth = 410;

// The popups (one up at a time).
POPUP_WINDOW s_RouteWindow;
POPUP_WINDOW s_RoveloWindow;
// Store index of the track in the window. The record is fetched again at each draw, so a replaced
// track shows its new contents.
U32 s_u32RoveloSlot = 0;

const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }
bool s_bWide(void) { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }

// Resolves a link to its route through the low 11 bits. A slot with neither points nor a time
// counts as empty and gives null, while a route without points that has a time is still returned.
const ROUTE* s_pRoute(U16 id) {
  if (!NAV_bIsRouteLink(id)) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(id & 0x7FF);
  return r == nullptr || (r->nCount == 0 && r->u32DateTime == 0) ? nullptr : r;
}
// Limits a stored count to the size of the waypoint array, so that loops and copies over the route
// stay within it.
U32 s_u32Points(const ROUTE* r) { return r->nCount > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : r->nCount; }

// A true bearing in the heading unit shown (magnetic only with a readable variation).
double s_dShownBearing(double dTrue) {
  if (H_DATABASE_CurrentUnits(D_HEADING) != U_DEG_MAGNETIC) return dTrue;
  float var = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("IMGV"), &var, &bValid, nullptr) || !bValid) return dTrue;
  // Adding 360 before subtracting the variation keeps the result from going negative: a true
  // bearing of 5 with a variation of 10 gives 355, not -5.
  return std::fmod(static_cast<float>(dTrue) + 360.0f - var, 360.0f);
}

// One leg from a to b: the true bearing and the distance in the internal unit.
bool s_bLeg(const POINT& a, const POINT& b, double* pdBrg, double* pdDtg) {
  // Bearing comes from the metre points, distance from the positions in degrees together with that
  // bearing, so the angle has to be worked out first. The outputs are written only after all steps
  // succeed; on FALSE the caller's old values stand.
  POSITION pa = {}, pb = {};
  FLOAT brg = 0, nm = 0;
  if (ENG_bIsError(nv_MeterToDegr(&a, &pa)) || ENG_bIsError(nv_MeterToDegr(&b, &pb))) return false;
  if (ENG_bIsError(nv_RouteAngle(&a, &b, &brg))) return false;
  if (ENG_bIsError(nv_CalcDistance(&pa, &pb, brg, &nm))) return false;
  *pdBrg = s_dShownBearing(brg);
  *pdDtg = dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
  return true;
}

// Gives the boat as a point with longitude in x and latitude in y. All four database values must
// be valid; ILTD and ILND are fetched just for their validity, and the number read into f is not
// used. On false pBoat is untouched.
bool s_bBoatPoint(POINT* pBoat) {
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE, bLtd = FALSE, bLnd = FALSE;
  double d = 0;
  (void)d;
  float f = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) || !bLat) return false;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) || !bLon) return false;
  if (!H_DATABASE_bFetchFloat(FCID("ILTD"), &f, &bLtd, nullptr) || !bLtd) return false;
  if (!H_DATABASE_bFetchFloat(FCID("ILND"), &f, &bLnd, nullptr) || !bLnd) return false;
  *pBoat = POINT{lon, lat};
  return true;
}

// The unit is passed to the formatter by address, so its label is looked up after that call, with
// the unit the formatter leaves behind.
void s_vDistanceText(double dInternal, char* pOut) {
  UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DISTANCE);
  char value[40] = {};
  T_INFO_vFormatDistance(dConvertFromInternal(dInternal, D_DISTANCE, unit), &unit, value);
  std::snprintf(pOut, NAV_INFO_TEXT, "%s %s", value, H_DATABASE_pcUnitsString(unit, LANGUAGE_ENGLISH));
}
void s_vBearingText(double dBrg, char* pOut) {
  // Whole degrees padded to three digits: 7.2 is shown as 007. The caller must already have
  // converted the bearing to the shown heading unit.
  std::snprintf(pOut, NAV_INFO_TEXT, "%03.0f%s", dBrg, H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(D_HEADING), LANGUAGE_ENGLISH));
}
// Copies a fixed-size name field into a zeroed buffer and then brings it to 8-bit text. The info
// lines hold 8-bit text in every language; s_vText widens it again when drawing.
void s_vName(char* pOut, const char* pField, U32 u32Field) {
  char name[NAV_INFO_TEXT] = {};
  NAV_GROUP_vCopyName(name, sizeof name, pField, u32Field);
  NAV_GROUP_vToNarrow(pOut, NAV_INFO_TEXT, name, sizeof name);
}
void s_vLabel(char* pOut, const NAV_GROUP_TEXT& t, bool bColon) {
  NAV_GROUP_vToNarrow(pOut, NAV_INFO_TEXT, s_tx(t), 2 * NAV_INFO_TEXT);
  // The bound leaves one byte for the terminator that strncat adds after the copied characters.
  if (bColon) std::strncat(pOut, ": ", NAV_INFO_TEXT - std::strlen(pOut) - 1);
}
// Spreads the creation time over two lines: the label and the time go in the first, the date in
// the second. The second line's label is not set, so the caller must have cleared it.
void s_vCreated(U32 u32Time, NAV_GROUP_INFO_LINE* pTime, NAV_GROUP_INFO_LINE* pDate) {
  char sTime[60] = {}, sDate[60] = {};
  BOOLEAN blink = FALSE;
  T_INFO_vFormatTimeAscii(static_cast<time_t>(u32Time), TRUE, TRUE, sTime, sDate, &blink, FALSE);
  s_vLabel(pTime->sLabel, s_txtCreated, true);
  std::snprintf(pTime->sValue, NAV_INFO_TEXT, "%s", sTime);
  std::snprintf(pDate->sValue, NAV_INFO_TEXT, "%s", sDate);
}

// pA, pSep and pB joined into pOut (NAV_INFO_TEXT bytes, cut to fit).
void s_vJoin(char* pOut, const char* pA, const char* pSep, const char* pB) {
  pOut[0] = 0;
  for (const char* part : {pA, pSep, pB}) std::strncat(pOut, part, NAV_INFO_TEXT - std::strlen(pOut) - 1);
}

// Rows that fit from the first shown point on: the points left, limited to the window's rows. With
// 12 points the list count is 13, and with first at 5 there are 13 - 1 - 5 = 7 left. A negative
// remainder gives 0.
U16 s_u16Rows(void) {
  const S32 left = static_cast<S32>(s_u16ListCountForRouteInfo) - 1 - s_u16FirstShowItemIndexInListForRouteInfo;
  return static_cast<U16>(left < 0 ? 0 : left > static_cast<S32>(NAV_INFO_ROWS) ? NAV_INFO_ROWS : left);
}

// ---- drawing helpers
COLOR s_col(U32 n) { return gCOLOR_pcolColorTable[n]; }
const FONT_DEF* s_pFont(void) { return s_bWide() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr; }
const FONT_DEF* s_pBold(void) { return s_bWide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }
void s_vFill(BITMAP* b, U32 col, S32 x, S32 y, S32 w, S32 h) {
  POINT p = {x, y};
  G_BOX_vDrawFilled(b, s_col(col), &p, static_cast<U32>(w), static_cast<U32>(h));
}
void s_vFrame(BITMAP* b, U32 col, S32 x, S32 y, S32 w, S32 h) {
  POINT p = {x, y};
  G_BOX_vDraw(b, s_col(col), &p, static_cast<U32>(w), static_cast<U32>(h));
}
void s_vLine(BITMAP* b, U32 col, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a = {x0, y0}, c = {x1, y1};
  G_LINE_vDraw(b, s_col(col), &a, &c);
}
// An 8-bit text drawn in the language's form.
void s_vText(BITMAP* b, U32 col, S32 x, S32 y, const FONT_DEF* f, const char* t) {
  // Room for two bytes per character and a two-byte terminator, used when the language needs wide
  // text.
  char wide[2 * NAV_INFO_TEXT + 2] = {};
  const char* shown = t;
  if (s_bWide()) {
    NAV_GROUP_vAppendAscii(wide, sizeof wide, t, true);
    shown = wide;
  }
  POINT p = {x, y};
  G_STRING_vPut(b, s_col(col), &p, f, shown);
}
// Measures the text in the same form that s_vText draws, so right-aligned values end where they
// should in wide languages too. The font passed must be the one used for drawing.
S32 s_s32Width(const FONT_DEF* f, const char* t) {
  char wide[2 * NAV_INFO_TEXT + 2] = {};
  if (s_bWide()) {
    NAV_GROUP_vAppendAscii(wide, sizeof wide, t, true);
    return static_cast<S32>(G_STRING_u32GetWidth(f, wide));
  }
  return static_cast<S32>(G_STRING_u32GetWidth(f, t));
}
// Left edge that centres a window of width w in the screen area right of the info boxes' origin.
// With an origin of 0 and a width of 410 it is 614 / 2 - 1 = 306. The signed arithmetic lets a
// very wide window start left of the area rather than wrap round.
S32 s_s32Left(U32 w) {
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  return o + (1024 - static_cast<S32>(w) - o) / 2 - 1;
}
// Draws the 38-pixel bar downwards from top; y grows upwards on this screen. The title's height is
// fixed at 572, so the bar suits a window whose top is at 600, as both callers pass.
void s_vTitleBar(BITMAP* b, S32 x, S32 w, S32 top, const char* title) {
  s_vFill(b, 238, x, top - 38, w, 38);
  s_vLine(b, 239, x, top - 1, x + w - 1, top - 1);
  s_vLine(b, 236, x, top - 38, x + w - 1, top - 38);
  s_vText(b, 35, x + 10, 572, s_pBold(), title);
}

void s_vOpen(POPUP_WINDOW* pWin, const NAV_GROUP_TEXT& title, void (*pDraw)(POPUP_WINDOW*, BITMAP*),
             BOOLEAN (*pKeys)(MSG_KEY_CHANGE*)) {
  *pWin = POPUP_WINDOW{};
  pWin->strTitle = title;
  pWin->bActive = TRUE;
  const S32 o = static_cast<S32>(T_INFO_u32XOrigin());
  pWin->ptAnchor = POINT{o + (1024 - 410 - o) / 2, (600 - 520) / 2};
  pWin->nWidth = 410;
  pWin->nHeight = 520;
  pWin->pDrawFunc = pDraw;
  pWin->pKeyHandleFunc = pKeys;
  // Published last, once the draw and key functions are in place.
  g.pPopupWindow = pWin;
}

}  // namespace

// ---------------------------------------------------------------- route information
void T_NAV_GROUP_vRouteLegs(const ROUTE* pRoute, double* pdBrg, double* pdDtg) {
  if (pRoute == nullptr) return;
  const U32 n = s_u32Points(pRoute);
  // Starts at 1 because each leg needs a point before it; a route with fewer than two points does
  // nothing. A leg whose waypoints can't be found, or whose calculation fails, leaves its entries
  // unchanged, and the later legs keep their positions in the arrays.
  for (U32 k = 1; k < n; k++) {
    if (pRoute->anWaypoint[k - 1] == NAV_GROUP_NO_ITEM) continue;
    const WAYPOINT* a = T_NAV_pGetWaypoint(pRoute->anWaypoint[k - 1]);
    const WAYPOINT* b = T_NAV_pGetWaypoint(pRoute->anWaypoint[k]);
    if (a == nullptr || b == nullptr) continue;
    s_bLeg(a->pt, b->pt, &pdBrg[k - 1], &pdDtg[k - 1]);
  }
}

void T_NAV_GROUP_vRouteInfo(U32) {
  // The highlight is checked against both the shown count and the array's size before it is used
  // as an index; otherwise the id is NAV_GROUP_NO_ITEM.
  const U16 id = g.u16HighlightIndex < g.u16ShowItemsCount && g.u16HighlightIndex < NAV_GROUP_SHOW_MAX
                     ? g.u16ShowItemIDs[g.u16HighlightIndex]
                     : NAV_GROUP_NO_ITEM;
  if (NAV_bIsRouteLink(id)) {
    // The route is read from the store and the window's rows are the data manager's state, which
    // its draw reads: both under the store's lock, the manager's draw lock.
    LOCK lock;
    if (const ROUTE* r = s_pRoute(id)) {
      const U32 n = s_u32Points(r);
      std::memcpy(s_u16ListIDsForRouteInfo, r->anWaypoint, n * sizeof(U16));
      s_u16CurrentGroupIDForRouteInfo = id;
      s_u16HighlightIndexForRouteInfo = 0;
      s_u16FirstShowItemIndexInListForRouteInfo = 0;
      s_u16ListCountForRouteInfo = static_cast<U16>(n + 1);
      s_u16ShowItemsCountForRouteInfo = static_cast<U16>(n < NAV_INFO_ROWS ? n : NAV_INFO_ROWS);
      // Fills the legs once at opening, so distances and bearings between the points can be shown
      // without a valid boat position.
      T_NAV_GROUP_vRouteLegs(r, s_fBRGArray, s_fDTGArray);
    }
  }
  s_vOpen(&s_RouteWindow, s_txtShowRouteInfo, T_NAV_GROUP_vRouteInfoWindowDraw, T_NAV_GROUP_vRouteInfoHandleKeys);
}

void T_NAV_GROUP_vRouteInfoScroll(U16* pFirst, U16* pRows, U16* pHighlight) {
  if (pFirst != nullptr) *pFirst = s_u16FirstShowItemIndexInListForRouteInfo;
  if (pRows != nullptr) *pRows = s_u16ShowItemsCountForRouteInfo;
  if (pHighlight != nullptr) *pHighlight = s_u16HighlightIndexForRouteInfo;
}

// Builds the visible rows from the current record, starting at the first shown point. The return
// value is the number of rows filled, 0 when the route no longer exists.
U32 T_NAV_GROUP_u32RouteInfoRows(NAV_GROUP_INFO_LINE* pRows, U32 u32Max) {
  const ROUTE* r = s_pRoute(s_u16CurrentGroupIDForRouteInfo);
  if (r == nullptr || pRows == nullptr) return 0;
  const U32 points = s_u32Points(r);
  // The boat to point 0, and every leg again, while the position is valid.
  POINT boat = {};
  // Cleared on each call, so that losing the position empties the boat's values instead of leaving
  // old ones on the screen.
  s_bBoat = false;
  if (points > 0 && s_bBoatPoint(&boat)) {
    if (const WAYPOINT* w0 = T_NAV_pGetWaypoint(r->anWaypoint[0]))
      s_bBoat = s_bLeg(boat, w0->pt, &s_dBoatBrg, &s_dBoatDtg);
    T_NAV_GROUP_vRouteLegs(r, s_fBRGArray, s_fDTGArray);
  }
  U32 n = 0;
  for (U32 i = 0; i < NAV_INFO_ROWS && n < u32Max; i++) {
    const U32 L = s_u16FirstShowItemIndexInListForRouteInfo + i;
    // Two limits: the count taken at opening and the points the route has now. If a route opened
    // with 12 points is cut to 8, the rows stop after index 7.
    if (L + 1 >= s_u16ListCountForRouteInfo || L >= points) break;
    NAV_GROUP_INFO_LINE& row = pRows[n++];
    row = NAV_GROUP_INFO_LINE{};
    const WAYPOINT* w = T_NAV_pGetWaypoint(r->anWaypoint[L]);
    // A missing waypoint leaves the name blank but keeps its row, so rows and legs stay in step.
    if (w != nullptr) s_vName(row.sValue, w->sName, sizeof w->sName);
    // Only the route's first point carries a label, and the draw uses that label to tell that the
    // list is at its top.
    if (L == 0) {
      s_vLabel(row.sLabel, s_txtCurrentPosition, false);
      if (s_bBoat) {
        char dist[NAV_INFO_TEXT], brg[NAV_INFO_TEXT];
        s_vDistanceText(s_dBoatDtg, dist);
        s_vBearingText(s_dBoatBrg, brg);
        s_vJoin(row.sValue2, dist, "  ", brg);
      }
    } else {
      char dist[NAV_INFO_TEXT], brg[NAV_INFO_TEXT];
      // Point L shows the leg that arrives at it, which is entry L - 1: point 3 shows the leg from
      // point 2 to point 3.
      s_vDistanceText(s_fDTGArray[L - 1], dist);
      s_vBearingText(s_fBRGArray[L - 1], brg);
      s_vJoin(row.sValue2, dist, "  ", brg);
    }
  }
  return n;
}

// Fills four lines: title, creation time, creation date and number of waypoints. It is all or
// nothing: 0 means the route is gone or the buffer is too small, and the draw then paints nothing.
U32 T_NAV_GROUP_u32RouteInfoFooter(NAV_GROUP_INFO_LINE* pLines, U32 u32Max) {
  const ROUTE* r = s_pRoute(s_u16CurrentGroupIDForRouteInfo);
  if (r == nullptr || pLines == nullptr || u32Max < 4) return 0;
  for (U32 i = 0; i < 4; i++) pLines[i] = NAV_GROUP_INFO_LINE{};
  s_vLabel(pLines[0].sLabel, s_txtRouteInfo, true);
  s_vName(pLines[0].sValue, r->sName, sizeof r->sName);
  s_vCreated(r->u32DateTime, &pLines[1], &pLines[2]);
  char label[NAV_INFO_TEXT];
  s_vLabel(label, s_txtWaypoints, false);
  char count[16];
  std::snprintf(count, sizeof count, "%d", static_cast<int>(s_u32Points(r)));
  s_vJoin(pLines[3].sValue, count, " ", label);
  return 4;
}

void T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW*, BITMAP* b) {
  NAV_GROUP_INFO_LINE rows[NAV_INFO_ROWS], foot[4];
  const U32 nRows = T_NAV_GROUP_u32RouteInfoRows(rows, NAV_INFO_ROWS);
  if (T_NAV_GROUP_u32RouteInfoFooter(foot, 4) == 0) return;
  char title[2 * NAV_INFO_TEXT];
  std::snprintf(title, sizeof title, "%s%s", foot[0].sLabel, foot[0].sValue);
  // A long route name widens the window; 410 is the least width.
  U32 w = static_cast<U32>(s_s32Width(s_pBold(), title) + 25);
  if (w < 410) w = 410;
  s_u32RouteInfoWidth = w;
  const S32 W = static_cast<S32>(w);
  const U16 u = s_u16ShowItemsCountForRouteInfo;
  // Each row takes 39 pixels, and 80 covers the title bar (38), the "Current Position" line (39)
  // and 3 spare. Three rows give 197; the full height of 431 equals nine rows by the same sum.
  S32 h = u < NAV_INFO_ROWS ? 39 * u + 80 : 431;
  // True when points lie above or below the shown rows. With 9 rows from the top, 9 points (list
  // count 10) need no scrolling, but 12 points (count 13) do, and the window grows by 24.
  const bool scroll = s_u16FirstShowItemIndexInListForRouteInfo > 0 ||
                      s_u16FirstShowItemIndexInListForRouteInfo + u + 1 < s_u16ListCountForRouteInfo;
  if (scroll) h += 24;
  const S32 x = s_s32Left(w), top = 600;
  s_vFill(b, 237, x, top - h, W, h);
  s_vFrame(b, 32, x, top - h, W, h);
  s_vTitleBar(b, x, W, top, title);
  // At the top of the list, "Current Position" stands in a line of its own under the title bar,
  // 13 pixels above its separator, and point 0's row (with the boat's distance and bearing to
  // it) follows below: a row has room for one line of text only. The window's height leaves
  // room for this line and nine rows.
  S32 listTop = top - 38;
  if (nRows > 0 && rows[0].sLabel[0] != 0) {
    const S32 separator = listTop - 39;
    s_vText(b, 35, x + 11, separator + 13, s_pFont(), rows[0].sLabel);
    s_vLine(b, 236, x + 1, separator, x + W - 2, separator);
    listTop = separator;
  }
  for (U32 i = 0; i < nRows; i++) {
    const S32 rowTop = listTop - 39 * static_cast<S32>(i);
    s_vText(b, 35, x + 11, rowTop - 26, s_pFont(), rows[i].sValue);
    // The value is right-aligned by subtracting its measured width from the right edge less 10
    // pixels.
    s_vText(b, 241, x + W - 10 - s_s32Width(s_pFont(), rows[i].sValue2), rowTop - 26, s_pFont(), rows[i].sValue2);
    s_vLine(b, 236, x + 1, rowTop - 39, x + W - 2, rowTop - 39);
    if (i == s_u16HighlightIndexForRouteInfo)
      for (S32 k = 0; k < 3; k++) s_vFrame(b, 241, x + k, rowTop - 39 + k, W - 2 * k, 39 - 2 * k);
  }
  // The footer below the window.
  const S32 fy = top - h - 102;
  s_vFill(b, 238, x, fy, W, 102);
  s_vFrame(b, 32, x, fy, W, 102);
  s_vText(b, 35, x + 11, fy + 76, s_pFont(), foot[3].sValue);
  char created[2 * NAV_INFO_TEXT];
  std::snprintf(created, sizeof created, "%s%s", foot[1].sLabel, foot[1].sValue);
  s_vText(b, 35, x + 11, fy + 44, s_pFont(), created);
  s_vText(b, 35, x + 11, fy + 12, s_pFont(), foot[2].sValue);
}

// Takes every key while the window is up: it returns TRUE on all paths, so the list behind never
// acts on one. Null is ignored without a sound.
BOOLEAN T_NAV_GROUP_vRouteInfoHandleKeys(MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return TRUE;
  if (pKey->key == KEY_BIT_EXIT) {
    g.InputState = STATE_ITEM_LIST;
    g.pPopupWindow = nullptr;
    s_vGood();
    return TRUE;
  }
  if (pKey->key != KEY_BIT_CURSOR) {
    s_vBad();
    return TRUE;
  }
  // References to the window's state, so the steps below move the list directly and the next draw
  // shows it.
  U16& first = s_u16FirstShowItemIndexInListForRouteInfo;
  U16& high = s_u16HighlightIndexForRouteInfo;
  switch (pKey->cursor) {
    case CURSOR_NORTH:
      // The highlight moves first; the list scrolls only when the highlight is already on the top
      // row. At the very top the key gives the bad click.
      if (high > 0) {
        high--;
      } else if (first > 0) {
        first--;
        s_u16ShowItemsCountForRouteInfo = s_u16Rows();
      } else {
        s_vBad();
        return TRUE;
      }
      s_vGood();
      return TRUE;
    case CURSOR_SOUTH:
      if (high + 1 < s_u16ShowItemsCountForRouteInfo) {
        high++;
      } else if (first + s_u16ShowItemsCountForRouteInfo + 1 < s_u16ListCountForRouteInfo) {
        first++;
        s_u16ShowItemsCountForRouteInfo = s_u16Rows();
      } else {
        s_vBad();
        return TRUE;
      }
      s_vGood();
      return TRUE;
    case CURSOR_EAST:
    case CURSOR_WEST:
      s_vBad();
      return TRUE;
    default:
      // Other cursor values are taken without a click.
      return TRUE;
  }
}

// ---------------------------------------------------------------- recorded-track information
U32 T_NAV_GROUP_u32RoveloInfoLines(const ROVELO* pRovelo, NAV_GROUP_INFO_LINE* pLines, U32 u32Max) {
  // The ten lines are filled together or not at all, and the draw relies on their fixed order. The
  // caller must keep the record steady meanwhile, which T_NAV_GROUP_u32ShownRoveloInfoLines does
  // with the lock.
  if (pRovelo == nullptr || pLines == nullptr || u32Max < 10) return 0;
  for (U32 i = 0; i < 10; i++) pLines[i] = NAV_GROUP_INFO_LINE{};
  const ROVELO_HEADER& h = pRovelo->tHeader;
  // Starting value for the position format, used if the fetch leaves it unchanged.
  U32 format = 6;
  H_DATABASE_bFetchU32(FCID("SIPF"), &format, nullptr, nullptr);
  const U32 lang = nCurrentLanguage();
  // A point is shown only when the header's count (and the table) holds it: the record may
  // have been replaced by one from the motor or a card while the window is open.
  auto position = [&](U32 index, NAV_GROUP_INFO_LINE* pLat, NAV_GROUP_INFO_LINE* pLon) {
    if (index >= h.nCount || index >= NAV_MAX_ROVELO_POINTS) return;
    POSITION pos = {};
    // A point that can't be converted leaves both lines without a value, while the label set
    // beforehand remains.
    if (ENG_bIsError(nv_MeterToDegr(&pRovelo->aTrackPoints[index], &pos))) return;
    char text[NAV_INFO_TEXT] = {};
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, text, static_cast<NAV_FORMAT_ENUM>(format), lang, IPS_SPACE);
    NAV_GROUP_vToNarrow(pLat->sValue, NAV_INFO_TEXT, text, sizeof text);
    U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, text, static_cast<NAV_FORMAT_ENUM>(format), lang, IPS_SPACE);
    NAV_GROUP_vToNarrow(pLon->sValue, NAV_INFO_TEXT, text, sizeof text);
  };
  s_vLabel(pLines[0].sLabel, s_txtFirstPoint, true);
  // A position takes two lines: latitude beside the label, longitude in the next line, whose label
  // stays empty.
  position(0, &pLines[0], &pLines[1]);
  s_vLabel(pLines[2].sLabel, s_txtClosestPosition, true);
  position(h.u32ClosestTP, &pLines[2], &pLines[3]);
  s_vLabel(pLines[4].sLabel, s_txtClosestBrg, true);
  // The header's bearing is handled as a true one and goes through the same heading conversion as
  // the route's legs.
  s_vBearingText(s_dShownBearing(h.u32ClosestBRG), pLines[4].sValue);
  s_vLabel(pLines[5].sLabel, s_txtClosestDist, true);
  // Passed on without conversion, so this field must already be in the internal distance unit,
  // unlike the total length below, which is in feet.
  s_vDistanceText(h.u32ClosestDTG, pLines[5].sValue);
  char label[NAV_INFO_TEXT];
  s_vLabel(label, s_txtRoveloPoints, false);
  char count[16];
  std::snprintf(count, sizeof count, "%d", static_cast<int>(h.nCount));
  s_vJoin(pLines[6].sValue, count, " ", label);
  s_vLabel(pLines[7].sLabel, s_txtRoveloLength, false);
  std::strncat(pLines[7].sLabel, " ", NAV_INFO_TEXT - std::strlen(pLines[7].sLabel) - 1);
  s_vDistanceText(dConvertToInternal(h.u32TotalLengthFt, D_DISTANCE, U_FEET), pLines[7].sValue);
  s_vCreated(h.u32DateTime, &pLines[8], &pLines[9]);
  return 10;
}

void T_NAV_GROUP_vRoveloInfoWindowDraw(POPUP_WINDOW*, BITMAP* b) {
  const ROVELO* r = T_NAV_pGetRovelo(s_u32RoveloSlot);
  NAV_GROUP_INFO_LINE lines[10];
  // Besides skipping an empty window, this return guards the name read below: a null record gives
  // 0 lines.
  if (T_NAV_GROUP_u32RoveloInfoLines(r, lines, 10) == 0) return;
  char label[NAV_INFO_TEXT];
  s_vLabel(label, s_txtClosestPosition, false);
  // The width follows the longest label in the current language plus 175 pixels for the value
  // beside it, and is at least 410.
  U32 w = static_cast<U32>(s_s32Width(s_pFont(), label) + 175);
  if (w < 410) w = 410;
  s_u32RoveloInfoWidth = w;
  const S32 W = static_cast<S32>(w), x = s_s32Left(w);
  s_vFill(b, 237, x, 325, W, 275);
  s_vFrame(b, 32, x, 325, W, 275);
  char title[2 * NAV_INFO_TEXT], name[NAV_INFO_TEXT];
  s_vName(name, r->tHeader.sName, sizeof r->tHeader.sName);
  s_vLabel(title, s_txtRoveloInfo, true);
  std::strncat(title, name, sizeof title - std::strlen(title) - 1);
  s_vTitleBar(b, x, W, 600, title);
  static const S32 ys[6] = {534, 495, 456, 417, 378, 339};
  for (U32 i = 0; i < 6; i++) {
    // The longitude lines have no label, so just their value is drawn.
    if (lines[i].sLabel[0] != 0) s_vText(b, 35, x + 10, ys[i], s_pFont(), lines[i].sLabel);
    s_vText(b, 241, x + W - 13 - s_s32Width(s_pFont(), lines[i].sValue), ys[i], s_pFont(), lines[i].sValue);
  }
  // The footer covers 190 to 325 and the window starts at 325, so the two frames share one row of
  // pixels.
  s_vFill(b, 238, x, 190, W, 136);
  s_vFrame(b, 32, x, 190, W, 136);
  char text[2 * NAV_INFO_TEXT];
  s_vText(b, 35, x + 11, 297, s_pFont(), lines[6].sValue);
  std::snprintf(text, sizeof text, "%s%s", lines[7].sLabel, lines[7].sValue);
  s_vText(b, 35, x + 11, 265, s_pFont(), text);
  std::snprintf(text, sizeof text, "%s%s", lines[8].sLabel, lines[8].sValue);
  s_vText(b, 35, x + 11, 233, s_pFont(), text);
  s_vText(b, 35, x + 11, 201, s_pFont(), lines[9].sValue);
}

// Closes on EXIT; another key, or null, gives the bad click and is still reported as handled.
BOOLEAN T_NAV_GROUP_vRoveloInfoHandleKeys(MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr || pKey->key != KEY_BIT_EXIT) {
    s_vBad();
    return TRUE;
  }
  g.InputState = STATE_ITEM_LIST;
  // Null when the window was opened from the manager. The callback runs after the popup is
  // detached and under the store's lock.
  void (*destroy)(void) = s_RoveloWindow.pDestoryFunc;
  g.pPopupWindow = nullptr;
  s_RoveloWindow.bActive = FALSE;
  if (destroy != nullptr) {
    LOCK lock;
    destroy();
  }
  s_vGood();
  return TRUE;
}

void T_NAV_GROUP_vRoveloInfo(U32) {
  const U16 id = g.u16HighlightIndex < g.u16ShowItemsCount && g.u16HighlightIndex < NAV_GROUP_SHOW_MAX
                     ? g.u16ShowItemIDs[g.u16HighlightIndex]
                     : NAV_GROUP_NO_ITEM;
  // Accepts ids with the track pattern in the masked bits and an index of at most 49: 0x4C07 opens
  // slot 7, 0x4C32 (index 50) is refused. After this check the six bits kept below hold the whole
  // index.
  if ((id & 0xCE00) != 0x4C00 || (id & 0x1FF) > 49) return;
  s_u32RoveloSlot = id & 0x3F;
  // Called before opening, because the window shows the closest-point fields of the track's
  // header.
  T_NAV_vSetRoveloClosest(s_u32RoveloSlot);
  s_vOpen(&s_RoveloWindow, s_txtRoveloInfo, T_NAV_GROUP_vRoveloInfoWindowDraw, T_NAV_GROUP_vRoveloInfoHandleKeys);
}

// Opens the window for a given track rather than the highlighted one, either over the manager or
// standing alone. An index outside the store is ignored.
void T_NAV_GROUP_vSelectedRoveloInfo(U16 u16Rovelo, BOOLEAN bInManager) {
  if (u16Rovelo >= NAV_MAX_ROVELOS) return;
  {
    LOCK lock;
    if (T_NAV_pGetRovelo(u16Rovelo) != nullptr) T_NAV_vSetRoveloClosest(u16Rovelo);
    s_u32RoveloSlot = u16Rovelo;
    s_vOpen(&s_RoveloWindow, s_txtRoveloInfo, T_NAV_GROUP_vRoveloInfoWindowDraw, T_NAV_GROUP_vRoveloInfoHandleKeys);
    // Inside the manager the window needs no exit callback: EXIT just returns to the list.
    if (bInManager) return;
    // Must follow s_vOpen, which clears the window. On EXIT the key handler calls it to leave the
    // dialog, as there is no list to return to.
    s_RoveloWindow.pDestoryFunc = T_NAV_GROUP_vExitDialog;
    g.u16CurrentGroupID = NAV_GROUP_NO_ITEM;
  }
  // Called after the block has ended, so the lock is no longer held by this function.
  T_NAV_GROUP_vStandAloneRoveloWindow();
}

// Gives the lines of the track in the window to callers that don't hold the store's lock.
U32 T_NAV_GROUP_u32ShownRoveloInfoLines(NAV_GROUP_INFO_LINE* pLines, U32 u32Max) {
  LOCK lock;
  return T_NAV_GROUP_u32RoveloInfoLines(T_NAV_pGetRovelo(s_u32RoveloSlot), pLines, u32Max);
}

// Returns the popup only if it is one of the two information windows; for another popup, or none,
// the result is null.
POPUP_WINDOW* T_NAV_GROUP_pInfoWindow(void) {
  if (g.pPopupWindow == &s_RouteWindow || g.pPopupWindow == &s_RoveloWindow) return g.pPopupWindow;
  return nullptr;
}
