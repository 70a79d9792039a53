// The navigation layer of the perspective (highway) view: target rings, grid, alarm limits,
// route, tracks, waypoint pins, AIS vessels, the boat arrow and the compass posts along the
// horizon. Flat panes project with the pane's own geometry; a 3D terrain pane asks the 3D chart.
// View task only.
#include "nav/overlay/t_nav_highway.h"

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "board/navmath/u_nav_track.h"
#include "core/service/l_mutex.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_lines.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "terrain/t_chart_3d_view.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/manager/t_nav_group_visible.h"
#include "chart/sources/u_chart_generic.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/nav_seams.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_common.h"
#include "nav/overlay/t_nav_overlay_ais.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_route.h"
#include "ui/info/t_info_box.h"

namespace {

// The colour constants belong to three separate number sets and can't be swapped: PALETTE_ values
// go to gr_SetColor, COLOUR_ values index gCOLOR_pcolColorTable, and NAV_QZ_ values go through
// COLOR_vGetVectroColorDef.
constexpr SINT PALETTE_RINGS = 23;
constexpr SINT PALETTE_LIMITS = 20;
constexpr SINT PALETTE_PASSED = 7;
constexpr SINT PALETTE_ACTIVE = 24;
constexpr U32 COLOUR_AHEAD = 238;
constexpr U32 COLOUR_WHITE = 35;
constexpr U32 COLOUR_BLACK = 32;
constexpr U32 COLOUR_AIS = 101;
constexpr U32 NAV_QZ_ORANGE = 16;
constexpr U32 NAV_QZ_LIGHT_YELLOW = 19;
// Selects the combined view test of the 3D chart, where T_NAV_HIGHWAY_u32Limits asks for one
// border at a time.
constexpr S32 TEST_ALL = 127;

// Smallest projected y of a compass post shown so far, taken before the post is shifted for
// drawing. The compass pass only ever lowers it, and the boat arrow is left out when its corner
// lies above it.
U32 s_u32BirdeyeEdge = 600;

// A setting that can't be read counts as day.
bool s_bNight(void) {
  U32 u = 0;
  return T_NAV_OVERLAY_bFetchU32("SPAL", &u) && u == 1;
}
const FONT_DEF* s_pFont(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// The view frame of a relative point.
void s_vFrame(NAV_VIEW_INFO* pNVI, POINT p, S64* px, S64* py) {
  // The result is widened to S64 so that callers can double and add the coordinates without
  // overflow.
  POINT q{};
  U_NAV_vRotatePoint(&pNVI->RotContext, &p, &q);
  *px = q.x;
  *py = q.y;
}

}  // namespace

// Each bit set means the point is on the inner side of that border, so a full mask means it is in
// view. The poly-line compares the masks of two neighbouring points to drop segments that can't
// cross the view.
U32 T_NAV_HIGHWAY_u32Limits(NAV_VIEW_INFO* pNVI, POINT p) {
  if (pNVI->bRederudiRender) {
    U32 u = 0;
    if (T_CHART_3D_bIn3DView(&p, 8, pNVI)) u |= NAV_HIGHWAY_RIGHT;
    if (T_CHART_3D_bIn3DView(&p, 4, pNVI)) u |= NAV_HIGHWAY_LEFT;
    if (T_CHART_3D_bIn3DView(&p, 18, pNVI)) u |= NAV_HIGHWAY_BACK;
    if (T_CHART_3D_bIn3DView(&p, 0, pNVI)) u |= NAV_HIGHWAY_HORIZON;
    return u;
  }
  S64 x = 0, y = 0;
  s_vFrame(pNVI, p, &x, &y);
  const S64 E = pNVI->nEyeOffsetMM;
  // The flat view is a wedge that widens ahead. With E = 1000 the sides allow x from -500 to 500
  // at y = 0 and from -1000 to 1000 at y = 1000, and the back border cuts it off at y = -500.
  U32 u = 0;
  if (2 * x - y <= E) u |= NAV_HIGHWAY_RIGHT;
  if (2 * x + y >= -E) u |= NAV_HIGHWAY_LEFT;
  if (2 * y >= -E) u |= NAV_HIGHWAY_BACK;
  // The horizon is a circle of 14 eye offsets. The distance helper takes an S32, so a radius
  // beyond that range is not cast; the bit then stays clear and no point counts as visible.
  const S64 H = 14 * E;
  if (H <= INT32_MAX && U_NAV_bDistanceLessThanOrEqual(p, static_cast<S32>(H))) u |= NAV_HIGHWAY_HORIZON;
  return u;
}

// A 3D pane answers with one combined test instead of the four separate ones; a flat pane needs
// the full mask.
BOOLEAN T_NAV_HIGHWAY_bVisible(NAV_VIEW_INFO* pNVI, POINT p) {
  if (pNVI->bRederudiRender) return T_CHART_3D_bIn3DView(&p, TEST_ALL, pNVI);
  return T_NAV_HIGHWAY_u32Limits(pNVI, p) == NAV_HIGHWAY_ALL ? TRUE : FALSE;
}

// Takes a point relative to the view, as T_NAV_ptRelative gives it, and returns pixels. It makes
// no visibility test: most callers test or clip first, while the boat arrow is projected
// regardless.
POINT T_NAV_HIGHWAY_ptProject(NAV_VIEW_INFO* pNVI, POINT p) {
  if (pNVI->bRederudiRender) {
    T_CHART_3D_vProjectPoint(&p, 0, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, nullptr);
    return p;
  }
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM,
                                     pNVI->nEyeOffsetMM);
  return p;
}

// Draws straight on from the pen while neighbouring points are both in view, and clips the segment
// otherwise. The caller sets the colour beforehand. The wide pen is still set on return, so a
// caller that needs the normal pen has to restore it.
void T_NAV_vRenderPerspectivePolyLineMM(POINT* pPoints, S32 nCount, NAV_VIEW_INFO* pNVI) {
  if (pPoints == nullptr || pNVI == nullptr || nCount < 2) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  U32 prev = T_NAV_HIGHWAY_u32Limits(pNVI, pPoints[0]);
  // bPen means that the pen already stands on the projection of the previous point, so the next
  // line can start without a move.
  bool bPen = prev == NAV_HIGHWAY_ALL;
  if (bPen) {
    const POINT q = T_NAV_HIGHWAY_ptProject(pNVI, pPoints[0]);
    gr_SetAbsPenPos(gc, q.x, q.y);
  }
  T_NAV_OVERLAY_vPenWide(gc);
  for (S32 i = 1; i < nCount; i++) {
    const U32 cur = T_NAV_HIGHWAY_u32Limits(pNVI, pPoints[i]);
    const bool bVisible = cur == NAV_HIGHWAY_ALL;
    if (bVisible && bPen) {
      const POINT q = T_NAV_HIGHWAY_ptProject(pNVI, pPoints[i]);
      gr_DrawAbsLine(gc, q.x, q.y);
    } else {
      // Two ends outside the same straight border can't cross the view. The horizon is a circle,
      // so being beyond it is not enough: ends at x = -20E and x = 20E with y = 0 are both past
      // 14E, yet the line between them runs through the view. Hence the extra demand that both
      // ends lie between the side borders.
      const bool bReject = (!(prev & NAV_HIGHWAY_RIGHT) && !(cur & NAV_HIGHWAY_RIGHT)) ||
                           (!(prev & NAV_HIGHWAY_LEFT) && !(cur & NAV_HIGHWAY_LEFT)) ||
                           (!(prev & NAV_HIGHWAY_BACK) && !(cur & NAV_HIGHWAY_BACK)) ||
                           ((prev & (NAV_HIGHWAY_RIGHT | NAV_HIGHWAY_LEFT)) == (NAV_HIGHWAY_RIGHT | NAV_HIGHWAY_LEFT) &&
                            (cur & (NAV_HIGHWAY_RIGHT | NAV_HIGHWAY_LEFT)) == (NAV_HIGHWAY_RIGHT | NAV_HIGHWAY_LEFT) &&
                            !(prev & NAV_HIGHWAY_HORIZON) && !(cur & NAV_HIGHWAY_HORIZON));
      // Clipping moves the ends in place, so it works on copies; pPoints[i] is needed unchanged as
      // the start of the next segment.
      POINT a = pPoints[i - 1], b = pPoints[i];
      const BOOLEAN bClipped =
          !bReject && (pNVI->bRederudiRender ? T_CHART_3D_bClipLineTo3DView(&a, &b, &pNVI->RotContext, pNVI)
                                             : U_NAV_bClipLineToHighwayView(&a, &b, &pNVI->RotContext, pNVI->nEyeOffsetMM));
      if (bClipped) {
        const POINT qa = T_NAV_HIGHWAY_ptProject(pNVI, a), qb = T_NAV_HIGHWAY_ptProject(pNVI, b);
        gr_SetAbsPenPos(gc, qa.x, qa.y);
        gr_DrawAbsLine(gc, qb.x, qb.y);
      } else if (bVisible) {
        // The point is in view but clipping left no segment to draw. The pen still has to move
        // here, because bPen is about to say that it stands on this point.
        const POINT q = T_NAV_HIGHWAY_ptProject(pNVI, pPoints[i]);
        gr_SetAbsPenPos(gc, q.x, q.y);
      }
    }
    // This also holds after a clipped segment that ends in view: the pen was left at its end b,
    // which is the current point.
    bPen = bVisible;
    prev = cur;
  }
}

namespace {

// Scratch buffer shared by the route, track and rovelo drawing, each of which fills it and draws
// it before another one starts. The exported functions that use it take no lock, so two threads
// must not be inside them at once.
POINT s_aPoints[NAV_MAX_ROVELO_POINTS + 2];

// Held within the coordinate range: a centre far off the view must not wrap round onto it.
S32 s_s32Coord(S64 v) { return static_cast<S32>(std::clamp<S64>(v, INT32_MIN, INT32_MAX)); }

// A circle every 5 degrees; with refinement the 1-degree points next to the boundary too.
void s_vCircle(NAV_VIEW_INFO* pNVI, POINT c, S32 r, S32 a0, S32 a1, bool bRefine) {
  GR_CONTEXT* gc = &pNVI->GrContext;
  // Angle 0 points along +y and 90 along +x. Sine and cosine carry 16 fraction bits, so the
  // product is formed in 64 bits; in 32 bits it would overflow from a radius of 32768 on.
  auto at = [&](S32 a) {
    return POINT{s_s32Coord(c.x + ((static_cast<S64>(r) * U_NAV_nIntSin(a)) >> 16)),
                 s_s32Coord(c.y + ((static_cast<S64>(r) * U_NAV_nIntCos(a)) >> 16))};
  };
  bool bPen = false;
  S32 last = a0;
  // The span a1 - a0 should be a multiple of 5, or the last piece of the arc is missing. The
  // callers use 360 and 180; at 360 the last sample falls on the first and closes the circle.
  for (S32 a = a0; a <= a1; a += 5) {
    const POINT p = at(a);
    const bool bVisible = T_NAV_HIGHWAY_bVisible(pNVI, p) != FALSE;
    if (bVisible && !bPen) {
      S32 start = a;
      if (bRefine) {
        // The arc has just come into view, so look back for the earliest visible degree. If 35 was
        // hidden and 40 is visible, this tries 36, 37, 38, 39 and starts at the first that is
        // visible. For a visible a0 it looks before the start of the arc, which on a full circle
        // only overlaps its end; the partial arcs don't ask for refinement.
        for (S32 d = 4; d >= 1; d--) {
          if (T_NAV_HIGHWAY_bVisible(pNVI, at(a - d))) {
            start = a - d;
            break;
          }
        }
      }
      const POINT q = T_NAV_HIGHWAY_ptProject(pNVI, at(start));
      gr_SetAbsPenPos(gc, q.x, q.y);
      if (start != a) {
        const POINT q2 = T_NAV_HIGHWAY_ptProject(pNVI, p);
        gr_DrawAbsLine(gc, q2.x, q2.y);
      }
      bPen = true;
    } else if (bVisible) {
      const POINT q = T_NAV_HIGHWAY_ptProject(pNVI, p);
      gr_DrawAbsLine(gc, q.x, q.y);
    } else if (bPen) {
      if (bRefine) {
        // The arc has just left the view. Continue from the last visible sample one degree at a
        // time up to the first hidden one: with last = 40, at most 41 to 44 are added.
        for (S32 d = 1; d <= 4; d++) {
          const POINT e = at(last + d);
          if (!T_NAV_HIGHWAY_bVisible(pNVI, e)) break;
          const POINT q = T_NAV_HIGHWAY_ptProject(pNVI, e);
          gr_DrawAbsLine(gc, q.x, q.y);
        }
      }
      bPen = false;
    }
    last = a;
  }
}

// Negative lengths become 0 and the fraction is cut before scaling, so 2.9 counts as 2. The factor
// is taken at the y of the view centre and the shift divides by 1024: a factor of 2048 turns 100
// metres into 200 units.
S32 s_s32MetresMM(float f, const NAV_VIEW_INFO* pNVI) {
  const double d = std::clamp<double>(f, 0, 1e9);
  return static_cast<S32>((static_cast<S64>(d) * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10);
}

// Writes *pt only on success. An entry whose status lies outside the range from NAV_KIND_SAVED to
// NAV_KIND_MOB is treated like a missing one.
bool s_bWaypoint(U32 u, POINT* pt) {
  const WAYPOINT* p = T_NAV_pGetWaypoint(u);
  if (p == nullptr || p->u8Status < NAV_KIND_SAVED || p->u8Status > NAV_KIND_MOB) return false;
  *pt = p->pt;
  return true;
}

void s_vRings(NAV_VIEW_INFO* pNVI) {
  U32 u = 0xFFFF;
  POINT pt{};
  // 0xFFFF stands for no waypoint here, as it does for the grid and for s_u16MOBWaypoint.
  if (!T_NAV_OVERLAY_bFetchU32("ITWP", &u) || u == 0xFFFF || !s_bWaypoint(u, &pt)) return;
  // Scales 8 and 9 take the smallest row there is (scale 8's).
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(std::max<S32>(8, pNVI->nChartScale - 2));
  if (pRow == nullptr) return;
  // The ring spacing comes from the scale bar row two steps below the chart's, so scale 12 uses
  // row 10. The 3D pane halves it. The rings then lie at d, 2d and 3d.
  S32 d = static_cast<S32>((static_cast<S64>(pRow->nMeters) * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10);
  if (pNVI->bRederudiRender) d /= 2;
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, PALETTE_RINGS);
  T_NAV_OVERLAY_vPenWide(gc);
  const POINT c = T_NAV_ptRelative(pNVI, pt);
  for (S32 k = 1; k <= 3; k++) s_vCircle(pNVI, c, k * d, 0, 360, true);
  T_NAV_OVERLAY_vPenRestore(gc);
}

// Draws two independent things: a circle of CNDA metres around the position IDLT/IDLN, and then
// the limits of the leg being navigated. The second part has its own conditions and may return
// early without affecting the first.
void s_vLimits(NAV_VIEW_INFO* pNVI) {
  GR_CONTEXT* gc = &pNVI->GrContext;
  float f = 0;
  S32 lat = 0, lon = 0;
  if (T_NAV_OVERLAY_bFetchFloat("CNDA", &f) && f > 0 && T_NAV_OVERLAY_bFetchS32("IDLT", &lat) &&
      T_NAV_OVERLAY_bFetchS32("IDLN", &lon)) {
    gr_SetColor(gc, PALETTE_LIMITS);
    T_NAV_OVERLAY_vPenWide(gc);
    s_vCircle(pNVI, T_NAV_ptRelative(pNVI, POINT{lon, lat}), s_s32MetresMM(f, pNVI), 0, 360, false);
    T_NAV_OVERLAY_vPenRestore(gc);
  }
  const bool bMotor = T_NAV_OVERLAY_bFetchBool("IPNO");
  U32 mode = 0, inip = 0;
  // IPMD is only consulted while IPNO is set, and only modes 1 and 2 count as following a track.
  const bool bTrack = bMotor && T_NAV_OVERLAY_bFetchU32("IPMD", &mode) && (mode == 1 || mode == 2);
  if (!T_NAV_OVERLAY_bFetchU32("INIP", &inip)) inip = 0;
  float fArr = 0, fOff = 0;
  // The two limits come from one pair of settings with IPNO set and from another without it. Both
  // must be readable, or neither limit is drawn.
  const bool bRead = bMotor ? (T_NAV_OVERLAY_bFetchFloat("SIAA", &fArr) && T_NAV_OVERLAY_bFetchFloat("SIOC", &fOff))
                            : (T_NAV_OVERLAY_bFetchFloat("SNAA", &fArr) && T_NAV_OVERLAY_bFetchFloat("SNAO", &fOff));
  // A set MOB waypoint suppresses the leg limits altogether. Index 0 has no leg leading to it, so
  // it only goes on in track mode.
  if (!bRead || s_u16MOBWaypoint != 0xFFFF || (inip == 0 && !bTrack)) return;
  const ROUTE* pCur = T_NAV_pGetCurrentRoute();
  const U32 n = pCur != nullptr ? std::min<U32>(pCur->nCount, NAV_MAX_ROUTE_POINTS) : 0;
  const bool bCcnc = T_NAV_OVERLAY_bFetchBool("CCNC");
  gr_SetColor(gc, PALETTE_LIMITS);
  T_NAV_OVERLAY_vPenWide(gc);
  if (!bCcnc && fArr != 0) {
    POINT c{};
    bool bWant = false, bOrange = false;
    // In track mode the circle sits on the end point of the rovelo, whatever INIP says.
    if (bTrack) {
      T_VECTRO_vGetRoveloEndPt(&c);
      bWant = bOrange = true;
    } else if (inip < n && (!bMotor || inip == 0 || inip + 1 == n)) {
      bWant = s_bWaypoint(pCur->anWaypoint[inip], &c);
      bOrange = bMotor && inip + 1 == n;
    }
    if (bWant) {
      if (bOrange) T_NAV_OVERLAY_vPenColour(gc, COLOR_vGetVectroColorDef(NAV_QZ_ORANGE));
      s_vCircle(pNVI, T_NAV_ptRelative(pNVI, c), s_s32MetresMM(fArr, pNVI), 0, 360, false);
      // The circle may have changed the pen to orange; the lines along the leg below must have the
      // limits colour again.
      gr_SetColor(gc, PALETTE_LIMITS);
    }
  }
  POINT o{}, d{};
  // The leg needs a point before the target, hence inip >= 1. The test inip < n also guards pCur,
  // because n is 0 when there is no route.
  if (fOff != 0 && !bCcnc && inip >= 1 && inip < n && s_bWaypoint(pCur->anWaypoint[inip - 1], &o) &&
      s_bWaypoint(pCur->anWaypoint[inip], &d)) {
    // After a recalculation the leg starts at the stored origin instead of the previous waypoint.
    if (s_bRecalculate) o = s_ptRecalculateOrigin;
    const POINT O = T_NAV_ptRelative(pNVI, o), D = T_NAV_ptRelative(pNVI, d);
    const S32 r = s_s32MetresMM(fOff, pNVI);
    float fT = 0;
    // An ITRK that can't be read or is absurdly large counts as 0, which keeps such values away
    // from the cast.
    if (!T_NAV_OVERLAY_bFetchFloat("ITRK", &fT) || std::fabs(fT) > 1e6f) fT = 0;
    const S32 T = static_cast<S32>(fT);
    // The limit is an outline at distance r around the leg: a half circle ahead of the target, one
    // behind the origin, and the two sides that join them. For T = 0 the target's half runs from
    // -90 to 90, the origin's from 90 to 270, and the sides lie at x offsets of -r and +r.
    s_vCircle(pNVI, D, r, T - 90, T + 90, false);
    s_vCircle(pNVI, O, r, T + 90, T + 270, false);
    for (S32 a : {T - 90, T + 90}) {
      POINT side[2] = {POINT{O.x + static_cast<S32>((static_cast<S64>(r) * U_NAV_nIntSin(a)) >> 16),
                             O.y + static_cast<S32>((static_cast<S64>(r) * U_NAV_nIntCos(a)) >> 16)},
                       POINT{D.x + static_cast<S32>((static_cast<S64>(r) * U_NAV_nIntSin(a)) >> 16),
                             D.y + static_cast<S32>((static_cast<S64>(r) * U_NAV_nIntCos(a)) >> 16)}};
      T_NAV_vRenderPerspectivePolyLineMM(side, 2, pNVI);
    }
  }
  T_NAV_OVERLAY_vPenRestore(gc);
}

void s_vRoute(NAV_VIEW_INFO* pNVI) {
  const ROUTE* pCur = T_NAV_pGetCurrentRoute();
  if (pCur == nullptr || pCur->nCount == 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const U32 n = std::min<U32>(pCur->nCount, NAV_MAX_ROUTE_POINTS);
  // With CCNC set and no MOB waypoint, the whole route is replaced by one straight line from the
  // boat to the last waypoint.
  if (s_u16MOBWaypoint == 0xFFFF && T_NAV_OVERLAY_bFetchBool("CCNC")) {
    POINT d{};
    if (!s_bWaypoint(pCur->anWaypoint[n - 1], &d)) return;
    POINT line[2] = {T_NAV_ptRelative(pNVI, pNVI->ptBoatMM), T_NAV_ptRelative(pNVI, d)};
    gr_SetColor(gc, PALETTE_LIMITS);
    T_NAV_vRenderPerspectivePolyLineMM(line, 2, pNVI);
    gr_SetPixelSize(gc, 1);
    T_NAV_OVERLAY_vPenRestore(gc);
    return;
  }
  // Drawn first so that the current route covers it where the two overlap. It has its own point
  // arrays, and s_aPoints is only filled after it returns.
  if (s_pCurrentRoute != nullptr) T_NAV_vRenderPerspectiveSkipedLeg(s_pCurrentRoute, pNVI);
  const S32 used = std::clamp<S32>(s_nRoutePointUsed, 0, static_cast<S32>(NAV_MAX_ROUTE_POINTS));
  // Held inside the points in use so that the slices below can't run past them; with no points it
  // is 0 and nothing is drawn.
  const S32 t = std::clamp<S32>(s_nRoutePointTarget, 0, used > 0 ? used - 1 : 0);
  for (S32 i = 0; i < used; i++) s_aPoints[i] = T_NAV_ptRelative(pNVI, s_ptRoutePoint[i]);
  // The points are split at the target into three lines that share their end points. With used = 5
  // and t = 2, points 0-1 are the passed part, 1-2 the active leg and 2-3-4 the part ahead.
  if (t >= 2) {
    gr_SetColor(gc, PALETTE_PASSED);
    T_NAV_vRenderPerspectivePolyLineMM(s_aPoints, t, pNVI);
  }
  if (t >= 1) {
    if (T_NAV_OVERLAY_bFetchBool("IPNE"))
      T_NAV_OVERLAY_vPenColour(gc, COLOR_vGetVectroColorDef(NAV_QZ_LIGHT_YELLOW));
    else
      gr_SetColor(gc, s_bNight() ? 0 : PALETTE_ACTIVE);
    T_NAV_vRenderPerspectivePolyLineMM(&s_aPoints[t - 1], 2, pNVI);
  }
  if (used - t >= 2) {
    T_NAV_OVERLAY_vPenColour(gc, gCOLOR_pcolColorTable[COLOUR_AHEAD]);
    T_NAV_vRenderPerspectivePolyLineMM(&s_aPoints[t], used - t, pNVI);
  }
  T_NAV_OVERLAY_vPenRestore(gc);
}

// A pin with its lower-left corner at (p.x - (width - 1) / 2, p.y); its name above it.
void s_vPin(NAV_VIEW_INFO* pNVI, const ICON* pIcon, POINT p) {
  const POINT corner{p.x - (static_cast<S32>(G_ICON_u32GetWidth(pIcon)) - 1) / 2, p.y};
  G_ICON_vPut(pNVI->pBitmap, pIcon, &corner);
}

// The width must be measured by the counterpart of the function that draws, or the text is off
// centre; bName selects both. Other text must already be in wide form when a Unicode language is
// set, as the AIS caller arranges.
void s_vLabelAbove(NAV_VIEW_INFO* pNVI, const ICON* pIcon, POINT p, const char* pcText, COLOR c, bool bName) {
  const FONT_DEF* pFont = s_pFont();
  const S32 w = static_cast<S32>(bName ? T_NAV_EDIT_u32GetWidthWaypointName(pFont, pcText)
                                       : G_TRUETYPE_M_u32GetWidth(pcText, pFont));
  // The y axis points up, so the icon's height is added. For a text 40 wide and an icon 30 high
  // the text starts at p.x - 19, p.y + 31.
  POINT at{p.x + 1 - w / 2, p.y + static_cast<S32>(G_ICON_u32GetHeight(pIcon)) + 1};
  if (bName)
    T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, c, &at, pFont, pcText);
  else
    G_STRING_vPut(pNVI->pBitmap, c, &at, pFont, pcText);
}

void s_vWaypoints(NAV_VIEW_INFO* pNVI) {
  const ROUTE* pCur = T_NAV_pGetCurrentRoute();
  const U32 n = pCur != nullptr ? std::min<U32>(pCur->nCount, NAV_MAX_ROUTE_POINTS) : 0;
  const bool bNight = s_bNight();
  const COLOR text = gCOLOR_pcolColorTable[bNight ? COLOUR_BLACK : COLOUR_WHITE];
  S32 s32Index = 0xFFFF;
  WAYPOINT* pWp = nullptr;
  while (T_NAV_bScanWaypoints(&s32Index, &pWp, FALSE)) {
    if (pWp == nullptr || pWp->u8Status < NAV_KIND_SAVED || pWp->u8Status > NAV_KIND_MOB) continue;
    const U32 u = static_cast<U32>(s32Index);
    // A waypoint is hidden by its own flag or, if it is a local one, by its group not being
    // visible. A temporary waypoint is shown in spite of both.
    const bool bHidden =
        pWp->bHide || (T_NAV_TWR_bIsLocalWaypoint(u) && !T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(u));
    if (bHidden && pWp->u8Status != NAV_KIND_TEMPORARY) continue;
    const POINT rel = T_NAV_ptRelative(pNVI, pWp->pt);
    if (!T_NAV_HIGHWAY_bVisible(pNVI, rel)) continue;
    const POINT p = T_NAV_HIGHWAY_ptProject(pNVI, rel);
    const char* pcKind = "plain";
    const ICON* pIcon = bNight ? &Wpt_pin_blk_icon : &Wpt_pin_icon;
    // The end pins need a route of at least two points. The start is tested first, so a route that
    // returns to its first waypoint shows the start pin there.
    if (n >= 2 && pCur->anWaypoint[0] == u) {
      pIcon = bNight ? &Wpt_pin_start_icon : &Wpt_pin_start_wht_icon;
      pcKind = "start";
    } else if (n >= 2 && pCur->anWaypoint[n - 1] == u) {
      pIcon = bNight ? &Wpt_pin_end_icon : &Wpt_pin_end_wht_icon;
      pcKind = "end";
    }
    s_vPin(pNVI, pIcon, p);
    // The name field may use all 10 bytes without a terminator; the zeroed buffer of 12 supplies
    // it.
    char acName[12] = {};
    std::memcpy(acName, pWp->sName, 10);
    s_vLabelAbove(pNVI, pIcon, p, acName, text, true);
    T_NAV_OVERLAY_vReport("highway pin %u %d %d %s", u, p.x, p.y, pcKind);
  }
}

void s_vAis(NAV_VIEW_INFO* pNVI) {
  if (!T_NAV_OVERLAY_bFetchBool("SAIS")) return;
  // Held over the whole scan because pVessel points into the shared data. The overlay pass already
  // holds RES_NAV_DATA at this point, so code that needs both locks must take them in that order
  // or risk a deadlock. Leave the loop only by its end, so that the unlock is reached.
  L_MUTEX_LockWait(RES_AIS_DATA);
  ais_DeviceInfo* pVessel = nullptr;
  for (S32 i = 0; NAV_SEAM(T_NMEA_bScanAisPoints)(i, &pVessel); i++) {
    if (pVessel == nullptr) continue;
    const aisTargetINFO& a = pVessel->aisInfo;
    if (!std::isfinite(a.Latitude) || !std::isfinite(a.Longitude)) continue;
    POSITION pos{a.Latitude, a.Longitude};
    POINT mm{};
    // This return value marks a successful conversion; a vessel with any other result is skipped.
    if (nv_DegrToMeter(&pos, &mm) != 0x80000000u) continue;
    const POINT rel = T_NAV_ptRelative(pNVI, mm);
    if (!T_NAV_HIGHWAY_bVisible(pNVI, rel)) continue;
    const POINT p = T_NAV_HIGHWAY_ptProject(pNVI, rel);
    const ICON* pIcon = T_NAV_pAisIcon(a.ShipType, T_NAV_u32AisVariant(pVessel), TRUE, nullptr);
    s_vPin(pNVI, pIcon, p);
    char acLabel[32];
    T_NAV_vAisLabel(pVessel, acLabel, sizeof acLabel);
    // The label is widened in place, which takes more bytes than the 32 of acLabel. The narrow
    // copy stays as it is for the report below.
    char acDrawn[80];
    std::snprintf(acDrawn, sizeof acDrawn, "%s", acLabel);
    if (U_WSTRING_bIsUnicodeLanguage()) U_WSTRING_vReplaceNarrowWithWide(acDrawn);
    s_vLabelAbove(pNVI, pIcon, p, acDrawn, gCOLOR_pcolColorTable[COLOUR_AIS], false);
    T_NAV_OVERLAY_vReport("highway ais %lu %d %d %s", static_cast<unsigned long>(a.MMSI), p.x, p.y, acLabel);
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
}

void s_vTracks(NAV_VIEW_INFO* pNVI) {
  S32 s32Index = -1;
  TRACK_HEADER* pHeader = nullptr;
  POINT centre = pNVI->ptCenterMM;
  // Saved tracks are searched for within four eye offsets of the view centre, which is much nearer
  // than the horizon at 14.
  const S64 half = 4 * static_cast<S64>(pNVI->nEyeOffsetMM);
  while (T_NAV_bScanVisibleTracks(&centre, static_cast<S32>(std::min<S64>(half, INT32_MAX)), &s32Index, &pHeader)) {
    if (pHeader == nullptr || pHeader->u16Count == 0) continue;
    // Each successful load must be matched by the release at the end of the loop body, so don't
    // add a continue between the two.
    TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(s32Index);
    if (pTrack == nullptr) continue;
    T_NAV_vRenderPerspectiveTrack(pTrack, pNVI, FALSE, T_NAV_nGetTrackStyle(static_cast<U32>(s32Index)),
                                  T_NAV_nGetTrackColor(static_cast<U32>(s32Index)));
    T_NAV_NVRAM_vReleaseTrack();
  }
  // The style and colour of the current track come from settings, with 0 for any that can't be
  // read. It is drawn after the saved tracks and so lies on top of them.
  U32 style = 0, colour = 0;
  if (!T_NAV_OVERLAY_bFetchU32("SNCP", &style)) style = 0;
  if (!T_NAV_OVERLAY_bFetchU32("SNCC", &colour)) colour = 0;
  TRACK* pCurrent = T_NAV_pGetCurrentTrackPtr();
  if (pCurrent != nullptr) T_NAV_vRenderPerspectiveTrack(pCurrent, pNVI, TRUE, style, colour);
}

void s_vBoatArrow(NAV_VIEW_INFO* pNVI) {
  S32 index = 0;
  const S32 view = static_cast<S32>(U_VIEW_eCurrentView());
  float fH = 0;
  // Outside these views, or with ICHD missing or exactly 0, index stays 0 and the unrotated arrow
  // is used.
  if ((view == 44 || (view == 47 && U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW)) &&
      T_NAV_OVERLAY_bFetchFloat("ICHD", &fH) && fH != 0) {
    const double b = std::isfinite(pNVI->fBoatHeading) ? pNVI->fBoatHeading : 0.0;
    // The boat heading relative to ICHD, wrapped to 0..360 and rounded to the nearest ten degrees
    // by adding 5 (the 365). Heading 47 with ICHD 20 gives 27, then 32, then 3.2, so index 3; a
    // difference of 357 becomes 2 and gives index 0.
    const double k = std::fmod(std::fmod(std::fmod(b - fH + 360.0, 360.0) + 360.0, 360.0) + 365.0, 360.0) * 0.1;
    index = static_cast<S32>(k);
    if (index >= 36 || index < 0) index = 0;
  }
  // Entry i is the arrow turned by i * 10 degrees, so the order of this table matters.
  static const ICON* const s_apArrows[36] = {
      &birdseyearrow_0,   &birdseyearrow_10,  &birdseyearrow_20,  &birdseyearrow_30,  &birdseyearrow_40,
      &birdseyearrow_50,  &birdseyearrow_60,  &birdseyearrow_70,  &birdseyearrow_80,  &birdseyearrow_90,
      &birdseyearrow_100, &birdseyearrow_110, &birdseyearrow_120, &birdseyearrow_130, &birdseyearrow_140,
      &birdseyearrow_150, &birdseyearrow_160, &birdseyearrow_170, &birdseyearrow_180, &birdseyearrow_190,
      &birdseyearrow_200, &birdseyearrow_210, &birdseyearrow_220, &birdseyearrow_230, &birdseyearrow_240,
      &birdseyearrow_250, &birdseyearrow_260, &birdseyearrow_270, &birdseyearrow_280, &birdseyearrow_290,
      &birdseyearrow_300, &birdseyearrow_310, &birdseyearrow_320, &birdseyearrow_330, &birdseyearrow_340,
      &birdseyearrow_350};
  const ICON* pIcon = s_apArrows[index];
  const POINT p = T_NAV_HIGHWAY_ptProject(pNVI, T_NAV_ptRelative(pNVI, pNVI->ptBoatMM));
  const S32 w = pIcon->nWidth, h = pIcon->nHeight;
  // Centred on the boat across; the vertical half is shortened by the same factor as the milder of
  // the two squashes below.
  const POINT corner{p.x - w / 2, p.y - static_cast<S32>((h / 2) * 0.7071067657322372)};
  // The arrow is not drawn above the compass posts.
  if (corner.y > static_cast<S32>(s_u32BirdeyeEdge)) return;
  // The arrow is flattened more when it stands higher in the view. Of an image 40 rows high, the
  // first factor fills 28 rows and the second 17.
  const float f = corner.y < 301 ? 0.70710677f : 0.42261824f;
  std::vector<U8> pixels(static_cast<size_t>(w) * h * 4, 0);
  const U8* src = static_cast<const U8*>(pIcon->pBitmap);
  for (S32 r = 0; r < h; r++) {
    // Several source rows can land on one target row and the last one copied wins: at 0.4226 rows
    // 0, 1 and 2 all go to row 0, which keeps row 2. The image retains its full height, and the
    // rows not reached stay zero.
    const S32 to = static_cast<S32>(std::floor(r * f));
    std::memcpy(&pixels[static_cast<size_t>(to) * w * 4], &src[static_cast<size_t>(r) * w * 4], static_cast<size_t>(w) * 4);
  }
  // The icon only points at the pixel vector, so it must be drawn before the vector goes out of
  // scope.
  const ICON squashed{pixels.data(), nullptr, w, h, ICON_PNG_IMAGE32};
  G_ICON_vPut(pNVI->pBitmap, &squashed, &corner);
  T_NAV_OVERLAY_vReport("highway arrow %d %d %d factor %.8f", index, corner.x, corner.y, static_cast<double>(f));
}

}  // namespace

void T_NAV_vRenderPerspectiveTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style,
                                   U32 u32Color) {
  if (pTrack == nullptr || pNVI == nullptr) return;
  BOOLEAN bShown = TRUE, bValid = FALSE;
  // The current track is hidden only by a valid setting that says so; if SCTV can't be read, it is
  // shown.
  if (bCurrentTrack && H_DATABASE_bFetchBoolean(FCID("SCTV"), &bShown, &bValid, nullptr) && bValid && !bShown) return;
  const U32 n = pTrack->sHeader.u16Count;
  // One point is enough for the current track, because the boat's position is added as the second
  // end of the line.
  if (n < (bCurrentTrack ? 1u : 2u)) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  U32 pal = 0;
  U32 c = u32Color;
  // Certain pairs of palette and colour are exchanged and the rest pass through: colour 15 becomes
  // 0 under palette 1 but is kept under palette 2.
  if (T_NAV_OVERLAY_bFetchU32("SPAL", &pal)) {
    if (pal == 1 && c == 15) c = 0;
    else if (pal == 2 && c == 12) c = 15;
    else if (pal == 3 && c == 0) c = 15;
  }
  gr_SetColor(gc, static_cast<SINT>(c));
  U16 it = 0, depth = 0;
  POINT pt{};
  TRACKPOINT_TYPE e = TRACKPOINT_INVALID;
  if (u32Style == 0) {
    // Breadcrumbs: a dot per normal visible point more than 3 pixels from the last dot.
    static const ICON* const s_apTemp[11] = {&Wpt_Temp1, &Wpt_Temp2, &Wpt_Temp3, &Wpt_Temp4, &Wpt_Temp5, &Wpt_Temp6,
                                             &Wpt_Temp7, &Wpt_Temp8, &Wpt_Temp9, &Wpt_Temp10, &Wpt_Temp11};
    static const ICON* const s_apSave[11] = {&Wpt_Save1, &Wpt_Save2, &Wpt_Save3, &Wpt_Save4, &Wpt_Save5, &Wpt_Save6,
                                             &Wpt_Save7, &Wpt_Save8, &Wpt_Save9, &Wpt_Save10, &Wpt_Save11};
    // Far enough away that the first visible point always gets its dot, yet only half the range,
    // so that the subtraction below doesn't overflow for pixel coordinates.
    POINT last{INT32_MIN / 2, INT32_MIN / 2};
    while ((e = U_NAV_eScanTrack(pTrack, &it, &pt, &depth)) != TRACKPOINT_INVALID) {
      if (e != TRACKPOINT_NORMAL) continue;
      const POINT rel = T_NAV_ptRelative(pNVI, pt);
      if (!T_NAV_HIGHWAY_bVisible(pNVI, rel)) continue;
      const POINT p = T_NAV_HIGHWAY_ptProject(pNVI, rel);
      if (std::abs(p.x - last.x) <= 3 && std::abs(p.y - last.y) <= 3) continue;
      // The dot icon depends on the height in the view, in eleven bands up to CenterOffset.y, with
      // 0 replaced to avoid a division by zero. With an offset of 220 a dot at y = 100 takes row
      // 5.
      const S32 cy = pNVI->CenterOffset.y != 0 ? pNVI->CenterOffset.y : 1;
      const S32 row = std::clamp<S32>(static_cast<S32>(static_cast<S64>(p.y) * 11 / cy), 0, 10);
      const POINT corner{p.x - 1, p.y - 1};
      G_ICON_vPut(pNVI->pBitmap, bCurrentTrack ? s_apTemp[row] : s_apSave[row], &corner);
      // Moves only when a dot is drawn, so closely spaced points add up until they are more than 3
      // pixels away.
      last = p;
    }
    return;
  }
  // Style 1 turns on a line pattern, restarted from its beginning; other non-zero styles draw a
  // plain line.
  if (u32Style == 1) {
    gr_SetPatternType(gc, 49);
    gr_SetPatternIndex(gc, 0);
    gr_ResetPattern(gc);
    gr_SetPatternStatus(gc, TRUE);
  }
  // Runs joined between normal points; a gap starts a new run.
  constexpr U32 RUN = NAV_MAX_ROVELO_POINTS;
  U32 run = 0;
  while ((e = U_NAV_eScanTrack(pTrack, &it, &pt, &depth)) != TRACKPOINT_INVALID) {
    // A run ends at a point that isn't normal or when the buffer holds RUN points. In the second
    // case its last point is kept as the first of the next run, so the line has no hole. A point
    // that isn't normal is not dropped: it becomes the first point of the new run.
    if (e != TRACKPOINT_NORMAL || run == RUN) {
      if (run >= 2) T_NAV_vRenderPerspectivePolyLineMM(s_aPoints, static_cast<S32>(run), pNVI);
      const bool bJoin = e == TRACKPOINT_NORMAL && run == RUN;
      // Must be read before run is reset; the test covers a track whose very first point isn't
      // normal.
      const POINT keep = s_aPoints[run > 0 ? run - 1 : 0];
      run = 0;
      if (bJoin) s_aPoints[run++] = keep;
    }
    s_aPoints[run++] = T_NAV_ptRelative(pNVI, pt);
  }
  // Extends the line to the boat. The loop leaves at most RUN points, and the buffer has two spare
  // places for this.
  if (bCurrentTrack && run < RUN + 2) s_aPoints[run++] = T_NAV_ptRelative(pNVI, pNVI->ptBoatMM);
  if (run >= 2) T_NAV_vRenderPerspectivePolyLineMM(s_aPoints, static_cast<S32>(run), pNVI);
  T_NAV_OVERLAY_vPenRestore(gc);
}

// Draws in the passed colour those legs of pRoute that touch a waypoint no longer in the current
// route. With pRoute A B C D and a current route C D, it draws C-A, A-B and B-C, and leaves C-D to
// the normal route drawing.
void T_NAV_vRenderPerspectiveSkipedLeg(ROUTE* pRoute, NAV_VIEW_INFO* pNVI) {
  const ROUTE* pCur = T_NAV_pGetCurrentRoute();
  if (pRoute == nullptr || pNVI == nullptr || pCur == nullptr) return;
  const U32 n = std::min<U32>(pRoute->nCount, NAV_MAX_ROUTE_POINTS);
  const U32 m = std::min<U32>(pCur->nCount, NAV_MAX_ROUTE_POINTS);
  bool skipped[NAV_MAX_ROUTE_POINTS] = {};
  for (U32 i = 0; i < n; i++) {
    skipped[i] = true;
    for (U32 j = 0; j < m; j++)
      if (pCur->anWaypoint[j] == pRoute->anWaypoint[i]) skipped[i] = false;
  }
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, PALETTE_PASSED);
  POINT a{}, b{};
  // If the first waypoint itself was dropped, the start of the current route is linked to it.
  if (n > 0 && m > 0 && skipped[0] && s_bWaypoint(pCur->anWaypoint[0], &a) && s_bWaypoint(pRoute->anWaypoint[0], &b)) {
    POINT line[2] = {T_NAV_ptRelative(pNVI, a), T_NAV_ptRelative(pNVI, b)};
    T_NAV_vRenderPerspectivePolyLineMM(line, 2, pNVI);
  }
  for (U32 i = 1; i < n; i++) {
    if (!skipped[i - 1] && !skipped[i]) continue;
    // A leg with an unusable waypoint is left out; the legs after it are still drawn.
    if (!s_bWaypoint(pRoute->anWaypoint[i - 1], &a) || !s_bWaypoint(pRoute->anWaypoint[i], &b)) continue;
    POINT line[2] = {T_NAV_ptRelative(pNVI, a), T_NAV_ptRelative(pNVI, b)};
    T_NAV_vRenderPerspectivePolyLineMM(line, 2, pNVI);
  }
  T_NAV_OVERLAY_vPenRestore(gc);
}

void T_NAV_vRenderPerspectiveWaypointGrid(NAV_VIEW_INFO* pNVI) {
  U32 u = 0xFFFF;
  POINT pt{};
  float fAngle = 0;
  if (pNVI == nullptr || !T_NAV_OVERLAY_bFetchU32("IGWP", &u) || u == 0xFFFF || !s_bWaypoint(u, &pt) ||
      !T_NAV_OVERLAY_bFetchFloat("SNGA", &fAngle))
    return;
  // The grid takes the row of the chart scale itself, without the two-step offset and the lower
  // bound that the rings have.
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  if (pRow == nullptr) return;
  const S32 d = static_cast<S32>((static_cast<S64>(pRow->nMeters) * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10);
  // A rotation of the grid's own by SNGA, separate from the view rotation in pNVI, which
  // projection applies later.
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, static_cast<double>(fAngle));
  const POINT c = T_NAV_ptRelative(pNVI, pt);
  // Turns a grid corner about the origin, then moves it to the waypoint; the sum is held in range
  // so that it can't wrap round.
  auto place = [&](S32 x, S32 y) {
    POINT p{x, y}, q{};
    U_NAV_vRotatePoint(&rot, &p, &q);
    return POINT{s_s32Coord(static_cast<S64>(q.x) + c.x), s_s32Coord(static_cast<S64>(q.y) + c.y)};
  };
  gr_SetColor(&pNVI->GrContext, PALETTE_RINGS);
  // Seven lines each way make a field of 6 by 6 cells with the waypoint in the middle: for d = 100
  // it reaches from -300 to 300.
  for (S32 k = -3; k <= 3; k++) {
    POINT a[2] = {place(-3 * d, k * d), place(3 * d, k * d)};
    T_NAV_vRenderPerspectivePolyLineMM(a, 2, pNVI);
    POINT b[2] = {place(k * d, -3 * d), place(k * d, 3 * d)};
    T_NAV_vRenderPerspectivePolyLineMM(b, 2, pNVI);
  }
}

void T_NAV_vRenderPerspectiveRoveloIcon(NAV_VIEW_INFO* pNVI, POINT pt, const ICON* pIcon) {
  if (pNVI == nullptr || pIcon == nullptr) return;
  const POINT rel = T_NAV_ptRelative(pNVI, pt);
  if (!T_NAV_HIGHWAY_bVisible(pNVI, rel)) return;
  s_vPin(pNVI, pIcon, T_NAV_HIGHWAY_ptProject(pNVI, rel));
}

void T_NAV_vRenderPerspectiveRovelo(NAV_VIEW_INFO* pNVI, ROVELO* pRovelo, int nStart, int nEnd, U32 u32Color,
                                    U32 u32Style, BOOLEAN bShowStart, BOOLEAN bShowEnd) {
  // A rovelo without points or with a zero u32DateTime is not drawn at all, pins included.
  if (pNVI == nullptr || pRovelo == nullptr || pRovelo->tHeader.nCount == 0 || pRovelo->tHeader.u32DateTime == 0) return;
  const int n = static_cast<int>(std::min<U32>(pRovelo->tHeader.nCount, NAV_MAX_ROVELO_POINTS));
  GR_CONTEXT* gc = &pNVI->GrContext;
  T_NAV_OVERLAY_vPenRestore(gc);
  T_NAV_OVERLAY_vPenColour(gc, COLOR_vGetVectroColorDef(u32Color));
  // Both indices are clamped to the existing points. If the start lies after the end, no line is
  // drawn, but the pins may still be.
  const int a = std::clamp(nStart, 0, n - 1), b = std::clamp(nEnd, 0, n - 1);
  int k = 0;
  for (int i = a; i <= b; i++) s_aPoints[k++] = T_NAV_ptRelative(pNVI, pRovelo->aTrackPoints[i]);
  // Drawn as by the perspective poly-line (which takes the wide pen whatever the style).
  if (k >= 2) T_NAV_vRenderPerspectivePolyLineMM(s_aPoints, k, pNVI);
  (void)u32Style;
  const bool bNight = s_bNight();
  // The pins mark the first and last points of the whole rovelo, even when only the part from
  // nStart to nEnd is drawn.
  if (bShowStart)
    T_NAV_vRenderPerspectiveRoveloIcon(pNVI, pRovelo->aTrackPoints[0], bNight ? &Wpt_pin_start_icon : &Wpt_pin_start_wht_icon);
  if (bShowEnd)
    T_NAV_vRenderPerspectiveRoveloIcon(pNVI, pRovelo->aTrackPoints[n - 1], bNight ? &Wpt_pin_end_icon : &Wpt_pin_end_wht_icon);
  T_NAV_OVERLAY_vPenRestore(gc);
}

namespace {
// The recorded track being navigated (step 9), under RES_NAV_DATA taken again.
void s_vRoveloNavigation(NAV_VIEW_INFO* pNVI) {
  // The overlay pass already holds this lock on the same thread, so it must allow being taken
  // twice, and each take needs its own unlock.
  L_MUTEX_LockWait(RES_NAV_DATA);
  ROVELO* p = s_tNavRoveloData.pRovelo;
  if (p != nullptr && p->tHeader.nCount > 0) {
    const int n = static_cast<int>(std::min<U32>(p->tHeader.nCount, NAV_MAX_ROVELO_POINTS));
    const U32 colour = p->tHeader.u32Color, style = p->tHeader.u32Style;
    if (s_tNavRoveloData.eRovlType == ROVELO_TYPE_FTC) {
      T_NAV_vRenderPerspectiveRovelo(pNVI, p, 0, n - 1, colour, style, FALSE, FALSE);
    } else if (s_tNavRoveloData.eRovlType == ROVELO_TYPE_RECORDING) {
      // While recording, only the start gets a pin.
      T_NAV_vRenderPerspectiveRovelo(pNVI, p, 0, n - 1, colour, style, TRUE, FALSE);
    } else if (s_tNavRoveloData.eRovlType == ROVELO_TYPE_REGULAR && s_tNavRoveloData.u16wpt != 0xFFFF &&
               s_tNavRoveloData.u32ClosestTP != 0xFFFF && s_tNavRoveloData.u32ClosestTP < static_cast<U32>(n) &&
               !U_CHART_GENERIC_bIsPOSMode()) {
      const int closest = static_cast<int>(s_tNavRoveloData.u32ClosestTP);
      // The whole rovelo is drawn first in its own colour, and the part still to be followed is
      // then drawn over it in light yellow. With 100 points and closest = 30 that part is 0 to 30
      // when bToStart is set and 30 to 99 otherwise.
      T_NAV_vRenderPerspectiveRovelo(pNVI, p, 0, n - 1, colour, style, TRUE, TRUE);
      POINT start{};
      // Joins the waypoint u16wpt to the closest point; without a usable waypoint only this line
      // is missing.
      if (s_bWaypoint(s_tNavRoveloData.u16wpt, &start)) {
        POINT line[2] = {T_NAV_ptRelative(pNVI, start), T_NAV_ptRelative(pNVI, p->aTrackPoints[closest])};
        T_NAV_OVERLAY_vPenColour(&pNVI->GrContext, COLOR_vGetVectroColorDef(NAV_QZ_LIGHT_YELLOW));
        T_NAV_vRenderPerspectivePolyLineMM(line, 2, pNVI);
        T_NAV_OVERLAY_vPenRestore(&pNVI->GrContext);
      }
      if (s_tNavRoveloData.bToStart)
        T_NAV_vRenderPerspectiveRovelo(pNVI, p, 0, closest, NAV_QZ_LIGHT_YELLOW, 1, TRUE, TRUE);
      else
        T_NAV_vRenderPerspectiveRovelo(pNVI, p, closest, n - 1, NAV_QZ_LIGHT_YELLOW, 1, TRUE, TRUE);
    }
    T_NAV_OVERLAY_vReport("highway rovelo type %d points %d", static_cast<int>(s_tNavRoveloData.eRovlType), n);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}
}  // namespace

// The two passes run on the view task (the chart's perspective layer) and on the 3D task (its
// frame's overlay); each holds the navigation overlay's lock, RES_NAV_DATA, for its whole run, so
// the store and the overlay's own state (the compass's top edge, s_u32BirdeyeEdge, which the boat
// arrow reads) are never read or written by both at once.
void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI) {
  // A flat pane needs a positive eye offset, because the borders of its view are derived from it;
  // a 3D pane uses the chart's own tests.
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || (!pNVI->bRederudiRender && pNVI->nEyeOffsetMM <= 0)) return;
  L_MUTEX_SCOPE lock(RES_NAV_DATA);
  // The order is the stacking order: lines lie under the pins and vessels, and the boat arrow
  // comes last, on top of everything.
  s_vRings(pNVI);
  T_NAV_vRenderPerspectiveWaypointGrid(pNVI);
  s_vLimits(pNVI);
  s_vRoute(pNVI);
  s_vTracks(pNVI);
  s_vWaypoints(pNVI);
  s_vAis(pNVI);
  s_vRoveloNavigation(pNVI);
  s_vBoatArrow(pNVI);
}

void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  L_MUTEX_SCOPE lock(RES_NAV_DATA);
  // Stays 0 unless headings are shown as magnetic and the variation can be read. It is the
  // difference between the direction written on a post and the one where it stands.
  S32 M = 0;
  U32 u32Unit = 0;
  float fVar = 0;
  if (T_NAV_OVERLAY_bFetchU32("SUHD", &u32Unit) && u32Unit == U_DEG_MAGNETIC &&
      T_NAV_OVERLAY_bFetchFloat("IMGV", &fVar) && std::fabs(fVar) < 360)
    M = static_cast<S32>(std::lround(fVar));
  const double dHeading = std::isfinite(pNVI->fHeading) ? pNVI->fHeading : 0.0;
  const S32 h = static_cast<S32>(std::lround(std::fmod(dHeading, 360.0)));
  // The first of 17 posts, 40 degrees to the left of the heading after rounding to a step of 5.
  // For h = 92 and M = 0 this gives 90 + 320 = 410, so 50, and the posts run from 50 to 130. The
  // rounding also makes sure that the posts hit the multiples of 15 that carry labels.
  const S32 b = ((((h - M) / 5) * 5 + 320) % 360 + 360) % 360;
  const S32 scale = std::clamp<S32>(pNVI->nChartScale, 0, 40);
  const S64 E = pNVI->nEyeOffsetMM;
  for (S32 k = 0; k < 17; k++) {
    // dir is the label and t the place: with M = 10 the post marked 090 stands at 100.
    const S32 dir = (b + 5 * k) % 360;
    const S32 t = ((dir + M) % 360 + 360) % 360;
    // The posts stand on a circle around the view's origin whose radius follows the chart scale:
    // four times the sine's unit at scale 22, doubled for each step above it and halved for each
    // step below.
    S64 x = static_cast<S64>(U_NAV_nIntSin(t)) * 4, y = static_cast<S64>(U_NAV_nIntCos(t)) * 4;
    if (scale < 22) {
      x >>= (22 - scale);
      y >>= (22 - scale);
    } else {
      x <<= (scale - 22);
      y <<= (scale - 22);
    }
    const POINT p{static_cast<S32>(x), static_cast<S32>(y)};
    bool bShow = false;
    // Only the two side borders are tested; unlike other points, a post need not lie within the
    // horizon.
    if (pNVI->bRederudiRender) {
      POINT q = p;
      bShow = T_CHART_3D_bIn3DView(&q, 8, pNVI) && T_CHART_3D_bIn3DView(&q, 4, pNVI);
    } else {
      S64 fx = 0, fy = 0;
      s_vFrame(pNVI, p, &fx, &fy);
      bShow = 2 * fx - fy <= E && 2 * fx + fy >= -E;
    }
    if (!bShow) continue;
    POINT q = T_NAV_HIGHWAY_ptProject(pNVI, p);
    // The sign is tested first because the comparison is unsigned. The value is taken before the
    // shifts below, so it is the projected point and not the drawn foot of the post.
    if (q.y >= 0 && static_cast<U32>(q.y) < s_u32BirdeyeEdge) s_u32BirdeyeEdge = static_cast<U32>(q.y);
    if (pNVI->bRederudiRender)
      q.y -= 90;
    else if (T_INFO_u32XOrigin() == 0)
      q.y += 20;
    const POINT corner{q.x - 1, q.y};
    if (dir % 15 == 0) {
      G_ICON_vPut(pNVI->pBitmap, &PostLrg_icon, &corner);
      char acLabel[16];
      if (dir == 0) std::snprintf(acLabel, sizeof acLabel, "N");
      else if (dir == 90) std::snprintf(acLabel, sizeof acLabel, "E");
      else if (dir == 180) std::snprintf(acLabel, sizeof acLabel, "S");
      else if (dir == 270) std::snprintf(acLabel, sizeof acLabel, "W");
      else std::snprintf(acLabel, sizeof acLabel, "%03d", dir);
      char acDrawn[40];
      std::snprintf(acDrawn, sizeof acDrawn, "%s", acLabel);
      if (U_WSTRING_bIsUnicodeLanguage()) U_WSTRING_vReplaceNarrowWithWide(acDrawn);
      const FONT_DEF* pFont = s_pFont();
      const S32 w = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(acDrawn, pFont));
      // The text is centred five pixels right of the post's corner: a label 20 wide starts 5
      // pixels left of that corner.
      POINT at{q.x - 1 + 5 - w / 2, q.y + PostLrg_icon.nHeight + 4};
      G_STRING_vPut(pNVI->pBitmap, gCOLOR_pcolColorTable[COLOUR_WHITE], &at, pFont, acDrawn);
      // Reports the narrow label, since acDrawn may hold wide text by now.
      T_NAV_OVERLAY_vReport("highway post %d %d %d %s", dir, corner.x, corner.y, acLabel);
    } else {
      G_ICON_vPut(pNVI->pBitmap, &PostSm_icon, &corner);
      T_NAV_OVERLAY_vReport("highway post %d %d %d -", dir, corner.x, corner.y);
    }
  }
}

// The only way to raise the edge again; drawing can merely lower it.
void T_NAV_HIGHWAY_vResetEdgeForTest(void) {
  L_MUTEX_SCOPE lock(RES_NAV_DATA);
  s_u32BirdeyeEdge = 600;
}
U32 T_NAV_HIGHWAY_u32Edge(void) {
  L_MUTEX_SCOPE lock(RES_NAV_DATA);
  return s_u32BirdeyeEdge;
}
