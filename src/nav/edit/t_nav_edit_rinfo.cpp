// The route information dialog: opening, keys, the rows and the drawing.
#include "nav/edit/t_nav_edit_rinfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "board/util/u_convert.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/manager/t_nav_group_info.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/store/t_nav_twr.h"
#include "ui/info/t_info_format.h"

// Shows one route as a scrolling list of its points with the distance and bearing of the legs
// between them. Setup copies the route, the units and the computed legs into one shared state and
// then opens the dialog; the keys move the top row, and the drawing asks for the visible rows and
// the footer texts. Entry -1 stands for the boat's own position ahead of point 0. The public
// functions hold the edit lock while they use this state, and the drawing calls others that take
// it again, so the lock must allow nesting.
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

RTE_INFO s_RteInfo;

const char* const Current_Position[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Current Position");
const char* const Created[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Created");
const char* const Waypoints[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Waypoints");

// Where both locks are held here, this one is taken before DATA_LOCK; the opposite order could
// deadlock with these functions.
struct EDIT_LOCK : L_MUTEX_SCOPE {
  EDIT_LOCK() : L_MUTEX_SCOPE(RES_NAV_EDIT) {}
};
struct DATA_LOCK : L_MUTEX_SCOPE {
  DATA_LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

// The count is limited while still unsigned, so a huge value becomes the maximum instead of a
// negative number.
S32 s_s32Points(void) {
  const U32 n = s_RteInfo.Route.nCount;
  return static_cast<S32>(n > NAV_MAX_ROUTE_POINTS ? NAV_MAX_ROUTE_POINTS : n);
}

// The text of a table in the dialog's language as 8-bit text.
void s_vNarrow(char* pOut, const char* const* pTable) {
  NAV_GROUP_vToNarrow(pOut, RTE_INFO_TEXT, T_NAV_EDIT_pcText(pTable, s_RteInfo.nLang), 2 * RTE_INFO_TEXT);
}

void s_vDistance(double dInternal, char* pOut) {
  // The formatter gets the address of this copy and may change the unit, so the unit's name is
  // looked up afterwards and the dialog's own setting stays as it was.
  UNIT_TYPE unit = s_RteInfo.unitsDTG;
  char value[40] = {};
  T_INFO_vFormatDistance(dConvertFromInternal(dInternal, D_DISTANCE, unit), &unit, value);
  std::snprintf(pOut, RTE_INFO_TEXT, "%s %s", value, H_DATABASE_pcUnitsString(unit, LANGUAGE_ENGLISH));
}
void s_vBearing(double dBrg, char* pOut) {
  // Bearings are rounded to whole numbers and padded to three digits: 7.4 is shown as 007.
  std::snprintf(pOut, RTE_INFO_TEXT, "%03.0f%s", dBrg, H_DATABASE_pcUnitsString(s_RteInfo.unitsBRG, LANGUAGE_ENGLISH));
}

// The boat's way to point 0: the bearing from its Mercator point ("ILAT", "ILON"), the distance
// from its degrees ("ILTD", "ILND"); false without a valid position.
bool s_bBoatLeg(const POINT& ptTo, double* pdBrg, double* pdDtg) {
  S32 lat = 0, lon = 0;
  float ltd = 0, lnd = 0;
  BOOLEAN v1 = FALSE, v2 = FALSE, v3 = FALSE, v4 = FALSE;
  // Each value needs both a successful fetch and its valid flag; one missing value gives up the
  // whole leg.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &v1, nullptr) || !v1) return false;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &lon, &v2, nullptr) || !v2) return false;
  if (!H_DATABASE_bFetchFloat(FCID("ILTD"), &ltd, &v3, nullptr) || !v3) return false;
  if (!H_DATABASE_bFetchFloat(FCID("ILND"), &lnd, &v4, nullptr) || !v4) return false;
  // The point's x is the longitude and its y the latitude, the reverse of the order in POSITION
  // below.
  const POINT boat{lon, lat};
  POSITION from{ltd, lnd}, to{};
  FLOAT brg = 0, nm = 0;
  // The bearing has to be found first because the distance calculation takes it as an input.
  if (ENG_bIsError(nv_MeterToDegr(&ptTo, &to)) || ENG_bIsError(nv_RouteAngle(&boat, &ptTo, &brg))) return false;
  if (ENG_bIsError(nv_CalcDistance(&from, &to, brg, &nm))) return false;
  double shown = brg;
  float var = 0;
  BOOLEAN bVar = FALSE;
  // The variation is subtracted only for magnetic bearings and only when it is valid; otherwise
  // the bearing stays as calculated. Adding 360 first keeps the remainder positive: bearing 5 with
  // variation 10 gives 355, not -5.
  if (s_RteInfo.unitsBRG == U_DEG_MAGNETIC && H_DATABASE_bFetchFloat(FCID("IMGV"), &var, &bVar, nullptr) && bVar)
    shown = std::fmod(static_cast<float>(brg) + 360.0f - var, 360.0f);
  *pdBrg = shown;
  *pdDtg = dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
  // The outputs are written just before this return, so a failed call leaves the caller's values
  // alone.
  return true;
}

// pA, pSep and pB joined into pOut (u32Size bytes, cut to fit).
void s_vJoin(char* pOut, U32 u32Size, const char* pA, const char* pSep, const char* pB) {
  // strncat needs an ended text to append to, so pOut must hold at least one byte.
  pOut[0] = 0;
  // strncat writes its zero beyond the count it is given, hence the - 1: with 10 of 80 bytes used,
  // 69 more characters fit. A full buffer gives 0 and takes nothing more.
  for (const char* part : {pA, pSep, pB}) std::strncat(pOut, part, u32Size - std::strlen(pOut) - 1);
}

}  // namespace

// The caller gets a copy made under the lock, so later key presses do not change it.
RTE_INFO T_NAV_EDIT_sGetRteInfo(void) {
  EDIT_LOCK lock;
  return s_RteInfo;
}

void T_NAV_EDIT_vRouteInfoSetup(U32 nIndex, DB_TEXT_TABLE pTitle) {
  EDIT_LOCK lock;
  // A bad index leaves the previous state as it was and opens nothing.
  if (nIndex >= NAV_MAX_ROUTES) return;
  RTE_INFO& r = s_RteInfo;
  // Clearing everything keeps the legs of the route shown before from remaining behind a shorter
  // one.
  std::memset(&r, 0, sizeof r);
  // The list starts at the row of the boat's own position.
  r.nRteTop = -1;
  r.nLang = static_cast<U32>(nCurrentLanguage());
  r.nIndex = nIndex;
  T_NAV_vCopyRoute(nIndex, &r.Route);
  if (r.Route.nCount > NAV_MAX_ROUTE_POINTS) r.Route.nCount = NAV_MAX_ROUTE_POINTS;
  // The units are fixed at opening, so the bearings and distances keep them while the dialog is
  // shown.
  r.unitsBRG = H_DATABASE_CurrentUnits(D_HEADING);
  r.unitsDTG = H_DATABASE_CurrentUnits(D_DISTANCE);
  // A leg needs two points; with fewer, the leg arrays stay zero.
  if (r.Route.nCount > 1) {
    DATA_LOCK data;
    T_NAV_GROUP_vRouteLegs(&r.Route, r.fBRG, r.fDTG);
  }
  // Opening comes last, when the state that the drawing reads is complete.
  T_NAV_EDIT_vOpen(NAV_EDIT_ROUTE_INFO, pTitle, nullptr);
}

BOOLEAN T_NAV_EDIT_bRouteInfoKeys(MSG_KEY_CHANGE* pMsg) {
  EDIT_LOCK lock;
  RTE_INFO& r = s_RteInfo;
  if (pMsg->key == KEY_BIT_EXIT) {
    T_NAV_EDIT_vClose();
    T_NAV_EDIT_vClick(TRUE);
    return TRUE;
  }
  if (pMsg->key != KEY_BIT_CURSOR) return FALSE;
  bool bMoved = false;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      bMoved = r.nRteTop > -1;
      if (bMoved) r.nRteTop--;
      break;
    case CURSOR_SOUTH:
      // The last top that can be reached is the point count minus RTE_INFO_ROWS, which puts the
      // final point on the bottom row.
      bMoved = r.nRteTop + RTE_INFO_ROWS < s_s32Points();
      if (bMoved) r.nRteTop++;
      break;
    case CURSOR_EAST:
    case CURSOR_WEST:
      // East and west move nothing and get the same click as a refused move, while the other
      // cursor values below return without a click.
      break;
    default:
      return TRUE;
  }
  // A refused move clicks with FALSE every time, a successful one with TRUE only while the
  // message's count is at most 1.
  if (!bMoved) T_NAV_EDIT_vClick(FALSE);
  else if (pMsg->count <= 1) T_NAV_EDIT_vClick(TRUE);
  return TRUE;
}

U32 T_NAV_EDIT_u32RouteInfoRows(RTE_INFO_ROW* pRows, U32 u32Max) {
  EDIT_LOCK lock;
  const RTE_INFO& r = s_RteInfo;
  if (pRows == nullptr) return 0;
  const S32 n = s_s32Points();
  DATA_LOCK data;
  U32 k = 0;
  for (S32 i = 0; i < RTE_INFO_ROWS && k < u32Max; i++) {
    const S32 e = r.nRteTop + i;
    // The entries rise by one from the top row, so the first one past the last point ends the
    // list.
    if (e >= n) break;
    RTE_INFO_ROW& row = pRows[k++];
    // The cleared row lets the drawing treat an empty text as "no value".
    row = RTE_INFO_ROW{};
    row.nEntry = e;
    if (e < 0) {
      s_vNarrow(row.sName, Current_Position);
      const WAYPOINT* w0 = n > 0 ? T_NAV_pGetWaypoint(r.Route.anWaypoint[0]) : nullptr;
      double brg = 0, dtg = 0;
      // The boat's row keeps its name even when the route is empty or the position invalid; only
      // the distance and bearing stay blank.
      if (w0 != nullptr && s_bBoatLeg(w0->pt, &brg, &dtg)) {
        s_vDistance(dtg, row.sDistance);
        s_vBearing(brg, row.sBearing);
      }
      continue;
    }
    // The waypoint is looked up in the store and used while the data lock is held. If it is not
    // found, the name stays empty, but the leg is still listed.
    if (const WAYPOINT* w = T_NAV_pGetWaypoint(r.Route.anWaypoint[e])) {
      // Twice the field's size plus two leaves room for every byte widened to a 16-bit character,
      // and for the end.
      char name[2 * sizeof w->sName + 2] = {};
      NAV_GROUP_vCopyName(name, sizeof name, w->sName, sizeof w->sName);
      NAV_GROUP_vToNarrow(row.sName, RTE_INFO_TEXT, name, sizeof name);
    }
    // Leg e runs from point e to the next, so the last point has none: four points have legs 0 to
    // 2.
    if (e < n - 1) {
      s_vDistance(r.fDTG[e], row.sDistance);
      s_vBearing(r.fBRG[e], row.sBearing);
    }
  }
  return k;
}

// Each output may be null and is then skipped. Otherwise pcCreated needs 80 bytes and the other
// two RTE_INFO_TEXT bytes, the sizes to which the texts are cut.
void T_NAV_EDIT_vRouteInfoFooter(char* pcCreated, char* pcDate, char* pcCount) {
  EDIT_LOCK lock;
  const RTE_INFO& r = s_RteInfo;
  char sTime[64] = {}, sDate[64] = {};
  BOOLEAN blink = TRUE;
  T_INFO_vFormatTimeAscii(static_cast<time_t>(r.Route.u32DateTime), TRUE, TRUE, sTime, sDate, &blink, FALSE);
  char label[RTE_INFO_TEXT] = {};
  s_vNarrow(label, Created);
  // At most 80 bytes of text.
  if (pcCreated != nullptr) s_vJoin(pcCreated, 80, label, ": ", sTime);
  if (pcDate != nullptr) s_vJoin(pcDate, RTE_INFO_TEXT, sDate, "", "");
  s_vNarrow(label, Waypoints);
  char count[16];
  std::snprintf(count, sizeof count, "%d", static_cast<int>(s_s32Points()));
  if (pcCount != nullptr) s_vJoin(pcCount, RTE_INFO_TEXT, count, " ", label);
}

// ---- Drawing

namespace {

// An 8-bit text drawn in the language's form, right-aligned to end at xEnd when bRight.
void s_vText(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* t, bool bRight = false) {
  char wide[2 * RTE_INFO_TEXT + 4] = {};
  const char* shown = t;
  if (U_WSTRING_bIsUnicodeLanguage()) {
    NAV_GROUP_vAppendAscii(wide, sizeof wide, t, true);
    shown = wide;
  }
  // The text is measured in the form in which it is drawn, after any widening, so that its end
  // falls exactly on xEnd.
  if (bRight) x -= static_cast<S32>(G_STRING_u32GetWidth(f, shown));
  T_NAV_EDIT_vText(b, 35, x, y, f, shown);
}
// Widens the text just as s_vText does, so that positions worked out from this width match what is
// drawn.
S32 s_s32Width(const FONT_DEF* f, const char* t) {
  char wide[2 * RTE_INFO_TEXT + 4] = {};
  if (!U_WSTRING_bIsUnicodeLanguage()) return static_cast<S32>(G_STRING_u32GetWidth(f, t));
  NAV_GROUP_vAppendAscii(wide, sizeof wide, t, true);
  return static_cast<S32>(G_STRING_u32GetWidth(f, wide));
}
void s_vBox(BITMAP* b, S32 x, S32 y, U32 w, U32 h) {
  // Three one-pixel frames lie inside each other, the middle one in a different colour, and the
  // filling starts 3 pixels in. Both sides must be longer than 6 pixels, or the unsigned sizes
  // would wrap.
  for (U32 k = 0; k < 3; k++) {
    POINT p{x + static_cast<S32>(k), y + static_cast<S32>(k)};
    G_BOX_vDrawRounded(b, gCOLOR_pcolColorTable[k == 1 ? 32 : 236], &p, w - 2 * k, h - 2 * k, 3);
  }
  POINT p{x + 3, y + 3};
  G_BOX_vDrawRoundedFilled(b, gCOLOR_pcolColorTable[237], &p, w - 6, h - 6, 3);
}

}  // namespace

void T_NAV_vRouteInfoRender(BITMAP* pBitmap) {
  // The lock is held through the whole drawing, so the title, the scroll tab, the rows and the
  // footer show the same state.
  EDIT_LOCK lock;
  if (pBitmap == nullptr) return;
  const RTE_INFO& r = s_RteInfo;
  const bool b16 = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const FONT_DEF* f = b16 ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  // The title: the dialog's title, ": " and the route's name.
  char title[160] = {}, name[2 * sizeof r.Route.sName + 2] = {};
  NAV_GROUP_vCopyText(title, sizeof title, T_NAV_EDIT_pcText(T_NAV_EDIT_pGetTitle(), r.nLang));
  NAV_GROUP_vAppendAscii(title, sizeof title, ": ", b16);
  NAV_GROUP_vCopyName(name, sizeof name, r.Route.sName, sizeof r.Route.sName);
  NAV_GROUP_vAppendText(title, sizeof title, name);
  T_NAV_vDrawTitleBoxString(pBitmap, title);

  s_vBox(pBitmap, 401, 109, 382, 263);
  const S32 n = s_s32Points();
  // With 12 points and the top at -1, 8 is below 12 and the down arrow shows; at top 3 the sum
  // reaches 12 and it goes.
  const bool bUp = r.nRteTop != -1, bDown = r.nRteTop + 9 < n;
  T_NAV_vDrawScrollTab(pBitmap, 781, 110, 40, bUp ? TRUE : FALSE, bDown ? TRUE : FALSE);
  RTE_INFO_ROW rows[RTE_INFO_ROWS];
  const U32 count = T_NAV_EDIT_u32RouteInfoRows(rows, RTE_INFO_ROWS);
  for (U32 i = 0; i < count; i++) {
    const S32 y = 340 - 32 * static_cast<S32>(i);
    // The second row's text stands at y 308 and its leg at 292, halfway to the next row at 276.
    const S32 ny = rows[i].nEntry < 0 ? y : y - 16;  // a leg stands between its two points
    s_vText(pBitmap, 408, y, f, rows[i].sName);
    if (rows[i].sDistance[0] != 0) s_vText(pBitmap, 707, ny, f, rows[i].sDistance, true);
    if (rows[i].sBearing[0] != 0) s_vText(pBitmap, 777, ny, f, rows[i].sBearing, true);
  }

  s_vBox(pBitmap, 401, 7, 382, 78);
  char created[80] = {}, date[RTE_INFO_TEXT] = {}, points[RTE_INFO_TEXT] = {};
  T_NAV_EDIT_vRouteInfoFooter(created, date, points);
  s_vText(pBitmap, 422, 22, f, created);
  const S32 end = 422 + s_s32Width(f, created);
  // The date is centred between the end of the creation text and x 782: with that end at 600 and a
  // 100-pixel date, it starts at 600 + (182 - 100) / 2 = 641.
  s_vText(pBitmap, end + (782 - end - s_s32Width(f, date)) / 2, 22, f, date);
  s_vText(pBitmap, 422, 52, f, points);
}
