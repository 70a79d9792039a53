// Routes on chart-like views: the route being navigated (skipped, passed, active and coming legs,
// the course line of continuous navigation, the dashed line to the cursor), stored routes with
// their name labels, the popup preview's route and the proximity flag. View task only.
#include "nav/overlay/t_nav_overlay_routes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_lines.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_common.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_route.h"

namespace {

// The two PALETTE values go to gr_SetColor as they are, as table entries. The U32 COLOUR values
// are looked up in gCOLOR_pcolColorTable first.
constexpr SINT PALETTE_SKIPPED = 7;
constexpr SINT PALETTE_COURSE = 20;
constexpr U32 COLOUR_ACTIVE = 35;
constexpr U32 COLOUR_BLACK = 32;
constexpr U32 COLOUR_AHEAD = 238;
constexpr U32 COLOUR_HIGHLIGHT = 36;
constexpr U32 COLOUR_POPUP = 236;
constexpr U32 COLOUR_BOX_PLAIN = 100;
constexpr U32 COLOUR_TEXT_PLAIN = 101;
// A direct colour, unlike the entries above, so it must not be used as a table index.
constexpr COLOR COLOUR_SAVED = 0xBDD7;
constexpr S32 DASH_PATTERN = 49;

// Scratch buffer shared by s_vRouteRuns and T_NAV_vRenderRoute. Each call overwrites it, so the
// two must not run at the same time or rely on its earlier contents.
POINT s_aPoints[NAV_MAX_ROUTE_POINTS];

bool s_bPalette1(void) {
  U32 u = 0;
  return T_NAV_OVERLAY_bFetchU32("SPAL", &u) && u == 1;
}
POINT s_ptPixel(const NAV_VIEW_INFO* pNVI, POINT rel, BOOLEAN bRadar) {
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(&rel, &pNVI->RotContext, &pNVI->CenterOffset, g_fNavRadarPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(&rel, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  return rel;
}

// A stored route's points as runs of existing waypoints (a slot naming no waypoint breaks the
// line); each run drawn with the pen as set.
void s_vRouteRuns(NAV_VIEW_INFO* pNVI, const ROUTE* pRoute, BOOLEAN bRadar) {
  const U32 n = std::min<U32>(pRoute->nCount, NAV_MAX_ROUTE_POINTS);
  int run = 0;
  // Runs one step past the last slot: the extra pass has no waypoint and so flushes the final run.
  // Slots A, B, missing, C draw the line A-B; C alone is a run of one and draws nothing.
  for (U32 i = 0; i <= n; i++) {
    const WAYPOINT* p = i < n ? T_NAV_pGetWaypoint(pRoute->anWaypoint[i]) : nullptr;
    if (p != nullptr && p->u8Status >= NAV_KIND_SAVED && p->u8Status <= NAV_KIND_MOB) {
      s_aPoints[run++] = T_NAV_ptRelative(pNVI, p->pt);
      continue;
    }
    if (run > 1) T_NAV_vRenderPolyLineMMPen(pNVI, s_aPoints, run, bRadar);
    run = 0;
  }
}

// Leaves *pt untouched when the slot has no existing waypoint, so the result must be checked
// before the point is used.
bool s_bWaypointPoint(U32 u32Slot, POINT* pt) {
  const WAYPOINT* p = T_NAV_pGetWaypoint(u32Slot);
  if (p == nullptr || p->u8Status < NAV_KIND_SAVED || p->u8Status > NAV_KIND_MOB) return false;
  *pt = p->pt;
  return true;
}

// Finds the slot by address, for the report lines; a route that is not in the store gives -1.
S32 s_s32RouteIndex(const ROUTE* pRoute) {
  for (U32 u = 0; u < NAV_MAX_ROUTES; u++)
    if (T_NAV_pGetRoute(u) == pRoute) return static_cast<S32>(u);
  return -1;
}

// A two-point segment of relative points, clipped together to the 1024-pixel square.
void s_vSegment(NAV_VIEW_INFO* pNVI, POINT a, POINT b, BOOLEAN bRadar) {
  const S64 L = T_NAV_s64ClipLimit1024(pNVI, bRadar);
  const S32 s32L = static_cast<S32>(std::min<S64>(L, INT32_MAX));
  U_NAV_vClipLineToBox(&a, &b, -s32L, s32L);
  // An end still outside after clipping means that the segment misses the square, so nothing is
  // drawn.
  if (a.x < -L || a.x > L || a.y < -L || a.y > L || b.x < -L || b.x > L || b.y < -L || b.y > L) return;
  const POINT pa = s_ptPixel(pNVI, a, bRadar), pb = s_ptPixel(pNVI, b, bRadar);
  gr_SetAbsPenPos(&pNVI->GrContext, pa.x, pa.y);
  gr_DrawAbsLine(&pNVI->GrContext, pb.x, pb.y);
}

}  // namespace

// Draws in layers, later ones covering earlier ones: skipped legs, passed legs, the active leg,
// the legs ahead, then the dashed line to the cursor. In continuous navigation a single line from
// the boat to the destination replaces all the legs.
void T_NAV_vRenderRoute(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const ROUTE* pCur = T_NAV_pGetCurrentRoute();
  if (pCur == nullptr || pCur->nCount == 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const U32 u32Count = std::min<U32>(pCur->nCount, NAV_MAX_ROUTE_POINTS);
  POINT ptDest{};
  // The destination is the route's last waypoint. If it no longer exists, the course line and the
  // dashed cursor line are left out.
  const bool bDest = s_bWaypointPoint(pCur->anWaypoint[u32Count - 1], &ptDest);
  COLOR active = gCOLOR_pcolColorTable[s_bPalette1() ? COLOUR_BLACK : COLOUR_ACTIVE];
  const S32 used = std::clamp<S32>(s_nRoutePointUsed, 0, static_cast<S32>(NAV_MAX_ROUTE_POINTS));
  // Keeps target a valid index into the points: with used = 5 a target of 9 becomes 4, and with no
  // points it becomes 0. The leg arithmetic below relies on this.
  const S32 target = std::clamp<S32>(s_nRoutePointTarget, 0, used > 0 ? used - 1 : 0);
  if (s_u16MOBWaypoint == 0xFFFF && T_NAV_OVERLAY_bFetchBool("CCNC")) {
    gr_SetColor(gc, PALETTE_COURSE);
    gr_SetDrawingTool(gc, BRUSH);
    gr_SetPixelSize(gc, 1);
    if (bDest) s_vSegment(pNVI, T_NAV_ptRelative(pNVI, pNVI->ptBoatMM), T_NAV_ptRelative(pNVI, ptDest), bRadar);
    // The dashed line to the cursor uses this colour too, so it changes along with the course
    // line.
    active = 0;
  } else {
    // Skipped legs of the stored route the navigation started from.
    if (s_pCurrentRoute != nullptr) {
      const ROUTE* pStored = s_pCurrentRoute;
      const U32 n = std::min<U32>(pStored->nCount, NAV_MAX_ROUTE_POINTS);
      bool abSkipped[NAV_MAX_ROUTE_POINTS] = {};
      for (U32 i = 0; i < n; i++) {
        // A stored waypoint counts as skipped until the current route is found to contain it.
        abSkipped[i] = true;
        for (U32 j = 0; j < u32Count; j++)
          if (pCur->anWaypoint[j] == pStored->anWaypoint[i]) abSkipped[i] = false;
      }
      gr_SetColor(gc, PALETTE_SKIPPED);
      T_NAV_OVERLAY_vPenWide(gc);
      POINT a{}, b{};
      // When the stored route's first waypoint was skipped, this joins it to the start of the
      // current route. For stored A, B, C, D and current C, D the lines are C-A here, then A-B and
      // B-C in the loop; C-D belongs to the current route.
      if (n > 0 && abSkipped[0] && s_bWaypointPoint(pCur->anWaypoint[0], &a) &&
          s_bWaypointPoint(pStored->anWaypoint[0], &b))
        s_vSegment(pNVI, T_NAV_ptRelative(pNVI, a), T_NAV_ptRelative(pNVI, b), bRadar);
      for (U32 i = 1; i < n; i++) {
        if (!abSkipped[i - 1] && !abSkipped[i]) continue;
        if (s_bWaypointPoint(pStored->anWaypoint[i - 1], &a) && s_bWaypointPoint(pStored->anWaypoint[i], &b))
          s_vSegment(pNVI, T_NAV_ptRelative(pNVI, a), T_NAV_ptRelative(pNVI, b), bRadar);
      }
    }
    for (S32 i = 0; i < used; i++) s_aPoints[i] = T_NAV_ptRelative(pNVI, s_ptRoutePoint[i]);
    // Passed legs (the leg from the origin is never drawn once passed).
    if (target > 1) {
      gr_SetColor(gc, PALETTE_SKIPPED);
      T_NAV_OVERLAY_vPenWide(gc);
      T_NAV_vRenderPolyLineMMPen(pNVI, &s_aPoints[1], target, bRadar);
    }
    // The active leg.
    T_NAV_OVERLAY_vPenColour(gc, active);
    T_NAV_OVERLAY_vPenWide(gc);
    U32 u32Inip = 0;
    // After a start in the middle of the route the active leg runs from the origin straight to the
    // point "INIP", not from the point before the target. The comparison with used keeps the index
    // inside the points filled above.
    if (s_bStartedRouteInMiddle && T_NAV_OVERLAY_bFetchU32("INIP", &u32Inip) && u32Inip < static_cast<U32>(used)) {
      POINT leg[2] = {s_aPoints[0], s_aPoints[u32Inip]};
      T_NAV_vRenderPolyLineMMPen(pNVI, leg, 2, bRadar);
    } else if (target >= 1) {
      T_NAV_vRenderPolyLineMMPen(pNVI, &s_aPoints[target - 1], 2, bRadar);
    }
    // The legs ahead.
    if (used - target >= 2) {
      T_NAV_OVERLAY_vPenColour(gc, gCOLOR_pcolColorTable[COLOUR_AHEAD]);
      T_NAV_vRenderPolyLineMMPen(pNVI, &s_aPoints[target], used - target, bRadar);
    }
  }
  T_NAV_OVERLAY_vPenRestore(gc);
  T_NAV_OVERLAY_vReport("overlay route current %d %d", used, target);
  if (pNVI->bCursorActive && bDest) {
    POINT a = T_NAV_ptRelative(pNVI, ptDest), c{0, 0};
    const S64 L = T_NAV_s64ClipLimit1024(pNVI, bRadar);
    const S32 s32L = static_cast<S32>(std::min<S64>(L, INT32_MAX));
    // The other end is the view centre, which lies inside the box, so the line cannot miss it and
    // needs no check afterwards as in s_vSegment.
    U_NAV_vClipLineToBox(&a, &c, -s32L, s32L);
    const POINT pa = s_ptPixel(pNVI, a, bRadar);
    T_NAV_OVERLAY_vPenColour(gc, active);
    gr_SetPatternType(gc, DASH_PATTERN);
    gr_SetPatternIndex(gc, 0);
    gr_ResetPattern(gc);
    // The pattern stays on until T_NAV_OVERLAY_vPenRestore; without that call later lines would be
    // dashed too.
    gr_SetPatternStatus(gc, TRUE);
    gr_SetDrawingTool(gc, BRUSH);
    gr_SetPixelSize(gc, 3);
    gr_SetAbsPenPos(gc, pa.x, pa.y);
    gr_DrawAbsLine(gc, pNVI->CenterOffset.x, pNVI->CenterOffset.y);
    T_NAV_OVERLAY_vPenRestore(gc);
  }
}

// Rejects a route out of view by its bounding box, draws its runs, then writes the name at the
// first waypoint. The name is looked up by that waypoint and not by pRoute, so routes sharing a
// start show the same label.
void T_NAV_vRenderSavedRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, BOOLEAN bHighlight) {
  if (pRoute == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr || pRoute->nCount == 0) return;
  const U32 n = std::min<U32>(pRoute->nCount, NAV_MAX_ROUTE_POINTS);
  const S64 L = T_NAV_s64ClipLimitBitmap(pNVI, bRadar);
  // The bounding box of the points that exist, relative to the centre.
  S64 w = INT64_MAX, e = INT64_MIN, s = INT64_MAX, nn = INT64_MIN;
  for (U32 i = 0; i < n; i++) {
    POINT pt{};
    if (!s_bWaypointPoint(pRoute->anWaypoint[i], &pt)) continue;
    const POINT r = T_NAV_ptRelative(pNVI, pt);
    w = std::min<S64>(w, r.x);
    e = std::max<S64>(e, r.x);
    s = std::min<S64>(s, r.y);
    nn = std::max<S64>(nn, r.y);
  }
  // w keeps its start value when no waypoint of the route exists. The other tests drop a route
  // whose box lies wholly to one side of the view; one that passes may still have no line inside.
  if (w == INT64_MAX || w > L || s > L || e < -L || nn < -L) return;
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  T_NAV_OVERLAY_vPenRestore(gc);
  const bool bP1 = s_bPalette1();
  // Highlighting takes priority over the palette, and palette 1 over the usual colour for stored
  // routes.
  T_NAV_OVERLAY_vPenColour(gc, bHighlight ? gCOLOR_pcolColorTable[COLOUR_HIGHLIGHT]
                                          : (bP1 ? gCOLOR_pcolColorTable[COLOUR_BLACK] : COLOUR_SAVED));
  T_NAV_OVERLAY_vPenWide(gc);
  s_vRouteRuns(pNVI, pRoute, bRadar);
  T_NAV_OVERLAY_vPenRestore(gc);
  // The label: the newest visible route starting at the first waypoint, when that lies in view.
  char acName[24] = {};
  const U32 u32First = pRoute->anWaypoint[0];
  POINT first{};
  bool bLabel = T_NAV_TWR_bGetNameOfLastRouteStartingAt(u32First, acName) && s_bWaypointPoint(u32First, &first);
  // When the waypoint is missing, first is still zero and this result means nothing; bLabel is
  // already false then, so it is not used.
  const POINT rel = T_NAV_ptRelative(pNVI, first);
  const S64 L1024 = T_NAV_s64ClipLimit1024(pNVI, bRadar);
  bLabel = bLabel && -L1024 < rel.x && rel.x < L1024 && -L1024 < rel.y && rel.y < L1024;
  char acReport[24] = "-";
  if (bLabel) {
    const POINT px = s_ptPixel(pNVI, rel, bRadar);
    const POINT anchor{px.x + 16, px.y - 39};
    U32 u32Cursor = 0xFFFF;
    // With the cursor on the first waypoint the label gets the larger font and a filled box behind
    // it.
    const bool bCursor = T_NAV_OVERLAY_bFetchU32("ICWP", &u32Cursor) && u32Cursor == u32First;
    const bool bWide = U_WSTRING_bIsUnicodeLanguage();
    const FONT_DEF* pFont = bCursor ? (bWide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr)
                                    : (bWide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr);
    // Measured with the font just chosen, because the box width depends on it.
    const U32 u32Width = T_NAV_EDIT_u32GetWidthWaypointName(pFont, acName);
    const U32 u32Text = bHighlight ? COLOUR_ACTIVE : COLOUR_TEXT_PLAIN;
    if (bCursor && !bHighlight) {
      POINT box = anchor;
      G_BOX_vDrawFilled(pNVI->pBitmap, gCOLOR_pcolColorTable[COLOUR_BOX_PLAIN], &box, u32Width + 1, 25);
    } else if (bCursor) {
      POINT box{anchor.x - 4, anchor.y - 1};
      G_BOX_vDrawFilled(pNVI->pBitmap, gCOLOR_pcolColorTable[COLOUR_AHEAD], &box, u32Width + 9, 23);
    }
    const COLOR text = gCOLOR_pcolColorTable[u32Text];
    // The halo must differ from the text: text in the active colour gets a black halo, other text
    // gets one in the active colour.
    const COLOR halo = text == gCOLOR_pcolColorTable[COLOUR_ACTIVE] ? gCOLOR_pcolColorTable[COLOUR_BLACK]
                                                                     : gCOLOR_pcolColorTable[COLOUR_ACTIVE];
    const S32 d[4][2] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    // Four copies shifted diagonally by one pixel form the outline. The name itself must follow
    // them, or they would cover it.
    for (const auto& o : d) {
      POINT a{anchor.x + o[0], anchor.y + o[1]};
      T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, halo, &a, pFont, acName);
    }
    POINT a = anchor;
    T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, text, &a, pFont, acName);
    if (bWide) {
      size_t k = 0;
      // Wide names hold two bytes for each character and end with a pair of zeros; the report
      // takes the second byte of each pair. The bytes 0, 'A', 0, 'B', 0, 0 give "AB".
      for (size_t i = 0; i + 1 < 20 && (acName[i] != 0 || acName[i + 1] != 0) && k + 1 < sizeof acReport; i += 2)
        acReport[k++] = acName[i + 1];
      acReport[k] = '\0';
    } else {
      std::snprintf(acReport, sizeof acReport, "%.20s", acName);
    }
  }
  T_NAV_OVERLAY_vReport("overlay route saved %d label %s", s_s32RouteIndex(pRoute), acReport);
}

// Draws the whole route without label, highlight or view test; each run is left to the polyline
// routine to clip.
void T_NAV_vRenderRouteForPopupWindow(ROUTE* pRoute, NAV_VIEW_INFO* pNVI) {
  if (pRoute == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr || pRoute->nCount == 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  T_NAV_OVERLAY_vPenColour(gc, gCOLOR_pcolColorTable[s_bPalette1() ? COLOUR_BLACK : COLOUR_POPUP]);
  T_NAV_OVERLAY_vPenWide(gc);
  s_vRouteRuns(pNVI, pRoute, FALSE);
  T_NAV_OVERLAY_vPenRestore(gc);
  T_NAV_OVERLAY_vReport("overlay route popup %d", s_s32RouteIndex(pRoute));
}

void T_NAV_OVERLAY_vProximityText(float fMetres, U32 u32Units, char* pcOut, size_t size) {
  // A distance that is not a finite number is shown as zero.
  const double d = std::isfinite(fMetres) ? fMetres : 0.0;
  switch (u32Units) {
    case U_STAT_MILES:
      // The choice is made on the value in feet: 300 m is about 984 and shows feet, while 305 m is
      // just over 1000 and shows "0.19sm".
      if (d * 3.2808333290409095 < 1000)
        std::snprintf(pcOut, size, "%3.0fft", dConvertFromInternal(d, D_DISTANCE, U_FEET));
      else
        std::snprintf(pcOut, size, "%.2fsm", dConvertFromInternal(d, D_DISTANCE, U_STAT_MILES));
      break;
    case U_KM:
      if (d < 1000)
        std::snprintf(pcOut, size, "%3.0fm", dConvertFromInternal(d, D_DISTANCE, U_METRES));
      else
        std::snprintf(pcOut, size, "%.2fkm", dConvertFromInternal(d, D_DISTANCE, U_KM));
      break;
    case U_NAUT_MILES_FT:
      if (d * 3.775515267229085 < 1000)
        std::snprintf(pcOut, size, "%3.0fft", dConvertFromInternal(d, D_DISTANCE, U_FEET));
      else
        std::snprintf(pcOut, size, "%.2fnm", dConvertFromInternal(d, D_DISTANCE, U_NAUT_MILES));
      break;
    case U_NAUT_MILES_M:
      if (d < 1000)
        std::snprintf(pcOut, size, "%3.0fm", dConvertFromInternal(d, D_DISTANCE, U_METRES));
      else
        std::snprintf(pcOut, size, "%.2fnm", dConvertFromInternal(d, D_DISTANCE, U_NAUT_MILES));
      break;
    default:
      std::snprintf(pcOut, size, "%.2fkm", dConvertFromInternal(d, D_DISTANCE, U_KM));
      break;
  }
}

// Picks one of four placements so that the flag stays inside the clip area, then builds the box
// from a pole piece, repeated middle pieces and an end cap. If the chosen placement does not fit
// either, nothing is drawn or reported.
void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* pNVI, POINT pt, float fDistance) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  char acText[64];
  // The limit is half the buffer, because widening the text in place below needs two bytes for
  // each character.
  T_NAV_OVERLAY_vProximityText(fDistance, H_DATABASE_CurrentUnits(D_DISTANCE), acText, 32);
  char acReport[32];
  // Copied before the widening, since the zero bytes of wide text would end a %s early.
  std::snprintf(acReport, sizeof acReport, "%.31s", acText);
  if (U_WSTRING_bIsUnicodeLanguage()) U_WSTRING_vReplaceNarrowWithWide(acText);
  const FONT_DEF* pFont =
      U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  const S32 T = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(acText, pFont));
  const S32 W = 32 + 13 + T - 15;
  // The pole piece and cap hold 15 pixels of text; the rest is filled with 5-pixel pieces, rounded
  // up. A text of 42 leaves 27 and needs 6 pieces, and the full width W is 72.
  const S32 n = T > 15 ? (T - 15 + 4) / 5 : 0;
  const BITMAP* b = pNVI->pBitmap;
  const S32 left = b->s32ClipLeft, right = b->s32ClipRight, bottom = b->s32ClipBottom;
  const S32 top = T_NAV_OVERLAY_bFetchBool("ICAC") ? 541 : b->s32ClipTop;
  // The flag stands up and to the right by default; it hangs down when 59 pixels do not fit above
  // the point, and turns left when W does not fit beside it.
  const bool bTop = pt.y + 59 > top, bRight = pt.x + W > right;
  auto within = [&](S32 y0, S32 y1, S32 x0, S32 x1) { return y0 >= bottom && y1 <= top && x0 >= left && x1 <= right; };
  BITMAP* pb = pNVI->pBitmap;
  POINT text{};
  const char* pcPlace = "";
  if (!bTop && !bRight) {
    if (!within(pt.y, pt.y + 59, pt.x, pt.x + 59)) return;
    G_ICON_vPut(pb, &PBox_R, &pt);
    POINT s{pt.x + 31, pt.y + 22};
    text = POINT{s.x - 8, s.y + 13};
    // The loop leaves s behind the last piece, which is where the end cap goes: 6 pieces move it
    // from pt.x + 31 to pt.x + 61.
    for (S32 i = 0; i < n; i++, s.x += 5) G_ICON_vPut(pb, &PBox_Middle, &s);
    G_ICON_vPut(pb, &PBox_End_R, &s);
    pcPlace = "up-right";
  } else if (bTop && !bRight) {
    if (!within(pt.y - 59, pt.y, pt.x + 32, pt.x + 32 + 59)) return;
    const POINT at{pt.x + 32, pt.y}, centre{0, 0};
    // There is no separate hanging image: the left-hand piece turned by half a circle about its
    // corner serves as the right-hand one. The turned image extends to the left of its anchor,
    // hence the shift by 32.
    G_ICON_vPutRotatedAngle(pb, &PBox_L, &at, &centre, M_PI);
    POINT s{pt.x + 33, pt.y - 58};
    for (S32 i = 0; i < n; i++, s.x += 5) G_ICON_vPut(pb, &PBox_Middle, &s);
    G_ICON_vPut(pb, &PBox_End_R, &s);
    text = POINT{pt.x + 26, pt.y - 44};
    pcPlace = "down-right";
  } else if (bTop) {
    if (!within(pt.y - 59, pt.y, pt.x - W, pt.x)) return;
    const POINT centre{0, 0};
    G_ICON_vPutRotatedAngle(pb, &PBox_R, &pt, &centre, M_PI);
    // Left-hand boxes are built from the far end: the 13-pixel cap first, then the middle pieces
    // to the right until they meet the pole piece.
    POINT e{pt.x - W + 1, pt.y - 58};
    G_ICON_vPut(pb, &PBox_End_L, &e);
    POINT s{e.x + 13, e.y};
    text = POINT{s.x - 3, s.y + 11};
    for (S32 i = 0; i < n; i++, s.x += 5) G_ICON_vPut(pb, &PBox_Middle, &s);
    pcPlace = "down-left";
  } else {
    if (!within(pt.y, pt.y + 59, pt.x - 30 - W, pt.x - 30)) return;
    const POINT pole{pt.x - 30, pt.y};
    G_ICON_vPut(pb, &PBox_L, &pole);
    // W - 45 is the text width beyond the first 15 pixels. For a text of 42 the cap starts at pt.x
    // - 70 and the pieces run from pt.x - 57 to pt.x - 27, overlapping the pole piece by 3 pixels
    // so that no gap shows.
    POINT e{pt.x - 30 - (W - 45) - 13, pt.y + 22};
    G_ICON_vPut(pb, &PBox_End_L, &e);
    POINT s{e.x + 13, e.y};
    text = POINT{s.x - 5, s.y + 13};
    for (S32 i = 0; i < n; i++, s.x += 5) G_ICON_vPut(pb, &PBox_Middle, &s);
    pcPlace = "up-left";
  }
  U32 u32Palette = 0;
  const bool bP2 = T_NAV_OVERLAY_bFetchU32("SPAL", &u32Palette) && u32Palette == 2;
  T_NAV_OVERLAY_vReport("overlay flag %u %d %d %s %s %d %d", T_NAV_OVERLAY_u32FlagSlot(), pt.x, pt.y, acReport, pcPlace,
                        text.x, text.y);
  // The text goes on last so that the box pieces do not cover it.
  G_STRING_vPut(pb, gCOLOR_pcolColorTable[bP2 ? 40 : COLOUR_ACTIVE], &text, pFont, acText);
}
