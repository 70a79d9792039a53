// Line work of the navigation overlay: the clipped poly-line behind every overlay line, saved
// tracks and the current track, recorded tracks with their markers and name, the marker icon.
// Converted points live in static buffers: only the view task draws.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "board/navmath/u_nav_track.h"
#include "chart/sources/u_chart_generic.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_fonts.h"
#include "engine/gr/gr_lines.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "sonar/ping/t_n_ping.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_common.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"


namespace {

// Draws tracks and marker icons into a view's bitmap. Absolute positions first become offsets in
// mm from the view centre, are tested against a square limit derived from the scale, and only then
// become pixels through either the chart or the radar conversion. Saved and current tracks are
// scanned point by point and cut at the limit, while recorded tracks go through a static buffer to
// the clipping poly-line. The pen, its colour and its pattern live in the view's context and carry
// over from one call to the next, so the order of setting and restoring them matters. The followed
// or recording track comes from the shared s_tNavRoveloData.
const char* const Fix_Required[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
constexpr U32 QZCOLOR_LIGHT_YELLOW_INDEX = 19;
constexpr SINT COLOUR_ROUTE_TO_TRACK = 20;
// The length of the x axis once around, in the units of the points; the next constant is exactly
// half of it. T_NAV_ptRelative needs the pair to take the shorter way round.
constexpr S64 WORLD_MM = 40076600;
constexpr S64 HALF_WORLD_MM = 20038300;
constexpr U32 TRACK_STYLE_BREADCRUMBS = 0;
constexpr U32 TRACK_STYLE_SHORT_DASHED_LINE = 1;
constexpr U32 TRACK_STYLE_WIDE_LINE = 3;
constexpr U32 ROVELO_STYLE_WIDE_LINE = 1;
constexpr U32 COLOUR_NAME_TEXT = 101;
constexpr U32 COLOUR_NAME_HALO = 35;
constexpr U32 COLOUR_NAME_HALO_SAME = 32;
constexpr S32 BREADCRUMB_CURRENT = 4;
constexpr S32 BREADCRUMB_SAVED = 5;
constexpr S32 DASH_PATTERN = 49;

// Results of the latest T_NAV_vRenderTrack call, read through T_NAV_vLastTrackCounts. The other
// renderers here leave them alone.
U32 s_u32LastPoints = 0, s_u32LastDrawn = 0;

// The breadcrumb dots, 3 x 3 pixels of 4-bit entries (two bytes a row): the current track's in
// engine palette entry 0 (black), a saved track's in entry 8 (dark gray). Registered once,
// before the first dot.
const UCHAR s_aucBreadcrumbCurrent[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const UCHAR s_aucBreadcrumbSaved[6] = {0x88, 0x80, 0x88, 0x80, 0x88, 0x80};

void s_vRegisterBreadcrumbs(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  GR_CONTEXT gc{};  // the bitmap tables are process-wide; the context only carries the selection
  gr_InitBitmap(&gc, s_aucBreadcrumbCurrent, BREADCRUMB_CURRENT, PIXELDIM{3, 3}, sizeof s_aucBreadcrumbCurrent);
  gr_InitBitmap(&gc, s_aucBreadcrumbSaved, BREADCRUMB_SAVED, PIXELDIM{3, 3}, sizeof s_aucBreadcrumbSaved);
}

// Strict on all four sides: a point exactly on the limit is outside, and a limit of 0, which the
// limit functions return for an unusable scale, lets nothing through.
bool s_bInside(const POINT& p, S64 L) { return -L < p.x && p.x < L && -L < p.y && p.y < L; }

// The offset is passed by value and converted in place, so the caller's point stays in mm. Radar
// and chart views share rotation and centre offset but take their scale from different places,
// hence bRadar must match the one used for the clip limit.
POINT s_ptPixel(const NAV_VIEW_INFO* pNVI, POINT rel, BOOLEAN bRadar) {
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(&rel, &pNVI->RotContext, &pNVI->CenterOffset, g_fNavRadarPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(&rel, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  return rel;
}

// True only when the item was fetched and is also marked valid. On false the caller should rely on
// its own default and not on *pb.
bool s_bItemBoolean(const char (&id)[5], BOOLEAN* pb) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), pb, &bValid, nullptr) && bValid;
}

// Whether both ends lie beyond the same edge of the square (a coordinate on the limit is not beyond).
bool s_bBeyondSameEdge(const POINT& p, const POINT& q, S64 L) {
  return (p.x < -L && q.x < -L) || (p.x > L && q.x > L) || (p.y < -L && q.y < -L) || (p.y > L && q.y > L);
}

// The colour of a saved track under the palette "SPAL".
U32 s_u32PaletteColour(U32 u32Colour) {
  U32 u32Palette = 0;
  // Without a readable palette the colour passes through unchanged, as it does for the
  // combinations not listed below.
  if (!T_NAV_OVERLAY_bFetchU32("SPAL", &u32Palette)) return u32Colour;
  if (u32Palette == 1 && u32Colour == 15) return 0;
  if (u32Palette == 2 && u32Colour == 12) return 15;
  if (u32Palette == 3 && u32Colour == 0) return 15;
  return u32Colour;
}

// A marker icon centred on a point (absolute metres) inside the 1024-pixel limit; *pptCorner
// gets its lower-left pixel.
bool s_bRenderIcon(NAV_VIEW_INFO* pNVI, const ICON* pIcon, POINT ptMM, BOOLEAN bRadar, POINT* pptCorner) {
  POINT rel = T_NAV_ptRelative(pNVI, ptMM);
  // Until the icon is really placed the out-point holds the offset in mm, not a pixel. A caller
  // may use it as a corner only after a true result.
  if (pptCorner != nullptr) *pptCorner = rel;
  if (!s_bInside(rel, T_NAV_s64ClipLimit1024(pNVI, bRadar))) return false;
  const POINT px = s_ptPixel(pNVI, rel, bRadar);
  gr_SetAbsPenPos(&pNVI->GrContext, px.x, px.y);
  // Half the size is taken off by integer division and x moves one pixel back to the right: a 16 x
  // 16 icon at pixel (100, 50) gets the corner (93, 42).
  const POINT corner{px.x - static_cast<S32>(G_ICON_u32GetWidth(pIcon)) / 2 + 1,
                     px.y - static_cast<S32>(G_ICON_u32GetHeight(pIcon)) / 2};
  G_ICON_vPut(pNVI->pBitmap, pIcon, &corner);
  if (pptCorner != nullptr) *pptCorner = corner;
  return true;
}

}  // namespace

// The distance in mm that covers 1024 pixels. The chart scale counts pixels per 2^20 mm, so 1024
// pixels are 2^30 / scale: a scale of 1024 gives 1048576 mm. A scale of zero or less gives 0,
// which avoids the division and makes the inside test fail for each point.
S64 T_NAV_s64ClipLimit1024(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (bRadar) return g_fNavRadarPixelsPerMM > 0 ? static_cast<S64>(1024.0f / g_fNavRadarPixelsPerMM) : 0;
  return pNVI->nPixelsPerMMM > 0 ? (S64{1} << 30) / pNVI->nPixelsPerMMM : 0;
}

// Same idea with the bitmap's longer side instead of 1024 pixels: 800 x 480 at a scale of 1024
// gives (800 << 20) / 1024 = 819200 mm. The size is held in 64 bits because the shift passes 32
// bits from 2048 pixels on. No bitmap gives 0, so nothing is drawn.
S64 T_NAV_s64ClipLimitBitmap(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  const S64 s64Size = pNVI->pBitmap == nullptr ? 0 : std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high);
  if (bRadar) return g_fNavRadarPixelsPerMM > 0 ? static_cast<S64>(s64Size / g_fNavRadarPixelsPerMM) : 0;
  return pNVI->nPixelsPerMMM > 0 ? (s64Size << 20) / pNVI->nPixelsPerMMM : 0;
}

POINT T_NAV_ptRelative(const NAV_VIEW_INFO* pNVI, POINT ptMM) {
  // The subtraction is done in 64 bits since two S32 positions can lie further apart than an S32
  // holds. With x = 20000000 and the centre at -20000000, dx is 40000000, more than half the
  // world, and becomes -76600: the point lies just west of the centre. Only x wraps; y has no way
  // round.
  S64 dx = static_cast<S64>(ptMM.x) - pNVI->ptCenterMM.x;
  if (dx > HALF_WORLD_MM) dx -= WORLD_MM;
  if (dx < -HALF_WORLD_MM) dx += WORLD_MM;
  S64 dy = static_cast<S64>(ptMM.y) - pNVI->ptCenterMM.y;
  // Keeps the narrowing to S32 below from overflowing for positions far outside the normal range.
  dx = std::clamp<S64>(dx, INT32_MIN, INT32_MAX);
  dy = std::clamp<S64>(dy, INT32_MIN, INT32_MAX);
  return POINT{static_cast<S32>(dx), static_cast<S32>(dy)};
}

void T_NAV_vLastTrackCounts(U32* pu32Points, U32* pu32Drawn) {
  if (pu32Points != nullptr) *pu32Points = s_u32LastPoints;
  if (pu32Drawn != nullptr) *pu32Drawn = s_u32LastDrawn;
}

// The pen takes the colour (direct) and the pixel size (a wide pen above 1); it is restored after.
void T_NAV_vRenderPolyLineMM(NAV_VIEW_INFO* pNVI, POINT* pPoints, int nPoints, COLOR colour, U32 u32PixelSize,
                             BOOLEAN bRadar) {
  if (pNVI == nullptr || pPoints == nullptr || nPoints <= 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  T_NAV_OVERLAY_vPenColour(gc, colour);
  if (u32PixelSize > 1) {
    // Tool and size are touched only for a wide line. For size 1 the caller must already have the
    // thin pen in the context, which is why s_vRenderRovelo restores the pen before it calls.
    gr_SetDrawingTool(gc, BRUSH);
    gr_SetPixelSize(gc, static_cast<SINT>(u32PixelSize));
  }
  T_NAV_vRenderPolyLineMMPen(pNVI, pPoints, nPoints, bRadar);
  // With size 1 nothing is restored and the line colour stays in the context.
  if (u32PixelSize > 1) T_NAV_OVERLAY_vPenRestore(gc);
}

// Expects offsets from the view centre as made by T_NAV_ptRelative, not absolute positions, and
// draws with whatever pen the context holds. The points are only read. A single point moves the
// pen at most and leaves no mark.
void T_NAV_vRenderPolyLineMMPen(NAV_VIEW_INFO* pNVI, POINT* pPoints, int nPoints, BOOLEAN bRadar) {
  if (pNVI == nullptr || pPoints == nullptr || nPoints <= 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const S64 L = T_NAV_s64ClipLimit1024(pNVI, bRadar);
  // While this is set, a segment ending inside the limit is drawn straight on from the pen, with
  // no clipping and no second conversion of its start.
  bool bPen = false;
  if (s_bInside(pPoints[0], L)) {
    const POINT px = s_ptPixel(pNVI, pPoints[0], bRadar);
    gr_SetAbsPenPos(gc, px.x, px.y);
    bPen = true;
  }
  for (int i = 1; i < nPoints; i++) {
    const POINT P = pPoints[i], Q = pPoints[i - 1];
    if (bPen && s_bInside(P, L)) {
      const POINT px = s_ptPixel(pNVI, P, bRadar);
      gr_DrawAbsLine(gc, px.x, px.y);
      continue;
    }
    // Cheap rejection of segments that cannot touch the square. It does not catch one that passes
    // a corner: with a limit of 100, (-250, 0) to (0, 250) misses the square although no single
    // edge has both ends beyond it. The ends are therefore tested again after clipping.
    if (!bPen && s_bBeyondSameEdge(P, Q, L)) continue;
    // Clipping moves the ends, so it works on copies: the original P is needed for the comparison
    // below and again as the start of the next segment.
    POINT q = Q, p = P;
    // At a very small radar scale the limit can exceed an S32; capping it keeps both the value and
    // its negative in range.
    const S32 s32L = static_cast<S32>(std::min<S64>(L, INT32_MAX));
    U_NAV_vClipLineToBox(&q, &p, -s32L, s32L);
    bPen = p.x == P.x && p.y == P.y;
    if (q.x < -L || q.x > L || q.y < -L || q.y > L || p.x < -L || p.x > L || p.y < -L || p.y > L) continue;
    const POINT pq = s_ptPixel(pNVI, q, bRadar), pp = s_ptPixel(pNVI, p, bRadar);
    gr_SetAbsPenPos(gc, pq.x, pq.y);
    gr_DrawAbsLine(gc, pp.x, pp.y);
  }
}

void T_NAV_vRenderTrack(NAV_VIEW_INFO* pNVI, TRACK* pTrack, U32 u32Style, U32 u32Color, BOOLEAN bCurrent,
                        BOOLEAN bRadar) {
  // Cleared before any check, so a call that draws nothing reports 0 points and not the counts of
  // an earlier track.
  s_u32LastPoints = s_u32LastDrawn = 0;
  if (pNVI == nullptr || pTrack == nullptr) return;
  if (bCurrent) {
    // The current track shows by default; only a valid "SCTV" item that is false hides it. Saved
    // tracks ignore the item.
    BOOLEAN bShown = TRUE;
    if (s_bItemBoolean("SCTV", &bShown) && !bShown) return;
  }
  const S64 L = T_NAV_s64ClipLimitBitmap(pNVI, bRadar);
  const U32 u32Colour = s_u32PaletteColour(u32Color);
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const bool bDots = u32Style == TRACK_STYLE_BREADCRUMBS;
  if (!bDots) {
    gr_SetDrawingTool(gc, STD_PEN);
    gr_SetPixelSize(gc, 1);
    // Clearing the top bit keeps the signed colour argument from becoming negative.
    gr_SetColor(gc, static_cast<SINT>(u32Colour & 0x7FFFFFFF));
    // Styles other than dots, dashes and wide keep the solid one-pixel pen set above.
    if (u32Style == TRACK_STYLE_SHORT_DASHED_LINE) {
      gr_SetPatternType(gc, DASH_PATTERN);
      gr_SetPatternIndex(gc, 0);
      gr_ResetPattern(gc);
      gr_SetPatternStatus(gc, TRUE);
    } else if (u32Style == TRACK_STYLE_WIDE_LINE) {
      gr_SetDrawingTool(gc, BRUSH);
      gr_SetPixelSize(gc, 2);
    }
  } else {
    s_vRegisterBreadcrumbs();
    gr_SetColor(gc, static_cast<SINT>(u32Colour & 0x7FFFFFFF));
  }
  U16 u16It = 0, u16Depth = 0;
  POINT pt{};
  bool bLastVisibleNormal = false;
  // Far off the bitmap, so that the first visible dot is not taken for a neighbour of an earlier
  // one.
  POINT lastDot{-1000, -1000};
  for (;;) {
    // The scan keeps its place in u16It, which starts at 0 and must not be changed between calls.
    // An invalid type marks the end of the track.
    const TRACKPOINT_TYPE eType = U_NAV_eScanTrack(pTrack, &u16It, &pt, &u16Depth);
    if (eType == TRACKPOINT_INVALID) break;
    s_u32LastPoints++;
    const POINT rel = T_NAV_ptRelative(pNVI, pt);
    // Nothing is clipped here, unlike in the poly-line: a point outside breaks the line, and the
    // next visible point only sets the pen. A segment needs both of its ends inside.
    if (!s_bInside(rel, L)) {
      bLastVisibleNormal = false;
      continue;
    }
    // Counts points inside the limit, including those that only move the pen and dots skipped
    // below for being too close.
    s_u32LastDrawn++;
    const POINT px = s_ptPixel(pNVI, rel, bRadar);
    const bool bNormal = eType == TRACKPOINT_NORMAL;
    if (!bDots) {
      // A point that is not normal opens a gap on both sides: it only moves the pen, and the
      // normal point after it does the same because the flag is then false.
      if (bLastVisibleNormal && bNormal)
        gr_DrawAbsLine(gc, px.x, px.y);
      else
        gr_SetAbsPenPos(gc, px.x, px.y);
      bLastVisibleNormal = bNormal;
    } else {
      const S32 dx = px.x - lastDot.x, dy = px.y - lastDot.y;
      // Thins out dots that would touch. After one at (100, 100), a point at (103, 98) is skipped
      // and one at (104, 100) is drawn. Distance is measured from the last accepted point, so a
      // slow track still gets a dot once it has moved far enough.
      if (dx >= -3 && dx <= 3 && dy >= -3 && dy <= 3) continue;
      gr_SetAbsPenPos(gc, px.x - 1, px.y - 1);
      if (bNormal)
        gr_PrintBitmapWithType(gc, static_cast<BMAPTYPE>(bCurrent ? BREADCRUMB_CURRENT : BREADCRUMB_SAVED), 0);
      // Also moves for a point that is not normal, so such a point holds back close neighbours
      // although it prints nothing.
      lastDot = px;
      bLastVisibleNormal = bNormal;
    }
  }
  if (!bDots) {
    // Joins the track to the boat. This relies on the pen still standing on the last scanned
    // point, which holds only if that point was visible and normal.
    if (bCurrent && bLastVisibleNormal && (!T_NAV_bIsFTCNavOn() || s_CurrentFTCType == 3)) {
      const POINT boat = T_NAV_ptRelative(pNVI, pNVI->ptBoatMM);
      if (s_bInside(boat, L)) {
        const POINT px = s_ptPixel(pNVI, boat, bRadar);
        gr_DrawAbsLine(gc, px.x, px.y);
      }
    }
    // Undoes the dash pattern and the brush, which would otherwise carry over into later drawing
    // with this context.
    T_NAV_OVERLAY_vPenRestore(gc);
  }
}

namespace {
// Arrow k points to the compass direction (k x 5 - 180) mod 360.
const ICON* const s_apOffsetArrows[NAV_OFFSET_ARROWS] = {
    &rovelo_offset_arrow_0,
    &rovelo_offset_arrow_1,
    &rovelo_offset_arrow_2,
    &rovelo_offset_arrow_3,
    &rovelo_offset_arrow_4,
    &rovelo_offset_arrow_5,
    &rovelo_offset_arrow_6,
    &rovelo_offset_arrow_7,
    &rovelo_offset_arrow_8,
    &rovelo_offset_arrow_9,
    &rovelo_offset_arrow_10,
    &rovelo_offset_arrow_11,
    &rovelo_offset_arrow_12,
    &rovelo_offset_arrow_13,
    &rovelo_offset_arrow_14,
    &rovelo_offset_arrow_15,
    &rovelo_offset_arrow_16,
    &rovelo_offset_arrow_17,
    &rovelo_offset_arrow_18,
    &rovelo_offset_arrow_19,
    &rovelo_offset_arrow_20,
    &rovelo_offset_arrow_21,
    &rovelo_offset_arrow_22,
    &rovelo_offset_arrow_23,
    &rovelo_offset_arrow_24,
    &rovelo_offset_arrow_25,
    &rovelo_offset_arrow_26,
    &rovelo_offset_arrow_27,
    &rovelo_offset_arrow_28,
    &rovelo_offset_arrow_29,
    &rovelo_offset_arrow_30,
    &rovelo_offset_arrow_31,
    &rovelo_offset_arrow_32,
    &rovelo_offset_arrow_33,
    &rovelo_offset_arrow_34,
    &rovelo_offset_arrow_35,
    &rovelo_offset_arrow_36,
    &rovelo_offset_arrow_37,
    &rovelo_offset_arrow_38,
    &rovelo_offset_arrow_39,
    &rovelo_offset_arrow_40,
    &rovelo_offset_arrow_41,
    &rovelo_offset_arrow_42,
    &rovelo_offset_arrow_43,
    &rovelo_offset_arrow_44,
    &rovelo_offset_arrow_45,
    &rovelo_offset_arrow_46,
    &rovelo_offset_arrow_47,
    &rovelo_offset_arrow_48,
    &rovelo_offset_arrow_49,
    &rovelo_offset_arrow_50,
    &rovelo_offset_arrow_51,
    &rovelo_offset_arrow_52,
    &rovelo_offset_arrow_53,
    &rovelo_offset_arrow_54,
    &rovelo_offset_arrow_55,
    &rovelo_offset_arrow_56,
    &rovelo_offset_arrow_57,
    &rovelo_offset_arrow_58,
    &rovelo_offset_arrow_59,
    &rovelo_offset_arrow_60,
    &rovelo_offset_arrow_61,
    &rovelo_offset_arrow_62,
    &rovelo_offset_arrow_63,
    &rovelo_offset_arrow_64,
    &rovelo_offset_arrow_65,
    &rovelo_offset_arrow_66,
    &rovelo_offset_arrow_67,
    &rovelo_offset_arrow_68,
    &rovelo_offset_arrow_69,
    &rovelo_offset_arrow_70,
    &rovelo_offset_arrow_71,
    &rovelo_offset_arrow_72};
}  // namespace

U32 T_NAV_u32OffsetArrowIndex(float fDirection) {
  // Not finite counts as unreadable (0); clamped before it is made an integer.
  const float f = std::isfinite(fDirection) ? std::clamp(fDirection, -180.0f, 180.0f) : 0.0f;
  const S32 d = static_cast<S32>(f);
  // The division cuts towards zero: -180 gives 0, -7 gives 35, anything between -5 and 5 gives 36,
  // and 180 gives 72. The clamp above thus keeps the index within the arrow table, which callers
  // use without another check.
  return static_cast<U32>(36 + d / 5);
}

void T_NAV_vRenderMoveCopyRoveloOffsetArrow(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  float f = 0;
  BOOLEAN bValid = FALSE;
  // A missing or invalid direction counts as 0, so arrow 36 is drawn instead of none.
  if (!H_DATABASE_bFetchFloat(FCID("IPID"), &f, &bValid, nullptr) || !bValid) f = 0;
  const U32 k = T_NAV_u32OffsetArrowIndex(f);
  POINT corner{};
  if (s_bRenderIcon(pNVI, s_apOffsetArrows[k], pNVI->ptCenterMM, bRadar, &corner))
    T_NAV_OVERLAY_vReport("overlay arrow %u %d %d", k, corner.x, corner.y);
}

// On TRUE *pptIcon is the icon's corner pixel. On FALSE it holds the offset in mm, or is untouched
// when there is no view.
BOOLEAN T_NAV_vRenderRoveloIcon(NAV_VIEW_INFO* pNVI, POINT ptMM, BOOLEAN bRadar, POINT* pptIcon) {
  if (pNVI == nullptr) return FALSE;
  return s_bRenderIcon(pNVI, &roveloStart_icon, ptMM, bRadar, pptIcon) ? TRUE : FALSE;
}

namespace {

// A recorded track's name at (x, y) in a colour table entry with the overlays' name font.
void s_vName(NAV_VIEW_INFO* pNVI, const char* pcName, S32 x, S32 y, U32 u32Colour) {
  POINT at{x, y};
  T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, gCOLOR_pcolColorTable[u32Colour], &at, T_NAV_EDIT_pNameFont(), pcName);
}

void s_vRenderRovelo(NAV_VIEW_INFO* pNVI, ROVELO* pRovelo, BOOLEAN bRadar, bool bStart, bool bEnd) {
  // One buffer for all calls, holding the largest record; its contents last only until the next
  // call.
  static POINT s_aPoints[NAV_MAX_ROVELO_POINTS];
  if (pNVI == nullptr || pRovelo == nullptr || pRovelo->tHeader.nCount == 0) return;
  // The count comes from flash, a card or the motor link: at most the record's points are read.
  const U32 n = std::min<U32>(pRovelo->tHeader.nCount, NAV_MAX_ROVELO_POINTS);
  const S64 L = T_NAV_s64ClipLimitBitmap(pNVI, bRadar);
  const POINT ll = T_NAV_ptRelative(pNVI, pRovelo->tHeader.ptLowerLeft);
  const POINT ur = T_NAV_ptRelative(pNVI, pRovelo->tHeader.ptUpperRight);
  // The stored bounding box is compared first, so a track wholly to one side of the view costs no
  // point conversions.
  if (ll.x > L || ll.y > L || ur.x < -L || ur.y < -L) {
    pRovelo->tHeader.u32DisplayedOnChart = 0;
    return;
  }
  // Written into the record itself and set before the mode check below: it says that the box
  // reaches the view's area, not that a line was drawn.
  pRovelo->tHeader.u32DisplayedOnChart = 1;
  for (U32 i = 0; i < n; i++) s_aPoints[i] = T_NAV_ptRelative(pNVI, pRovelo->aTrackPoints[i]);
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  T_NAV_OVERLAY_vPenRestore(gc);
  const U32 u32Size = pRovelo->tHeader.u32Style == ROVELO_STYLE_WIDE_LINE ? 2 : 1;
  T_NAV_vRenderPolyLineMM(pNVI, s_aPoints, static_cast<int>(n), COLOR_vGetVectroColorDef(pRovelo->tHeader.u32Color),
                          u32Size, bRadar);
  T_NAV_OVERLAY_vPenRestore(gc);
  if (bStart) {
    POINT corner{};
    if (s_bRenderIcon(pNVI, &roveloStart_icon, pRovelo->aTrackPoints[0], bRadar, &corner)) {
      // Two zero bytes remain behind the copy, so a name that fills its whole field is still
      // terminated.
      char acName[sizeof pRovelo->tHeader.sName + 2] = {};
      std::memcpy(acName, pRovelo->tHeader.sName, sizeof pRovelo->tHeader.sName);
      const S32 x = corner.x + static_cast<S32>(G_ICON_u32GetWidth(&roveloStart_icon)) + 1;
      const S32 y = corner.y + static_cast<S32>(G_ICON_u32GetHeight(&roveloStart_icon)) / 2 - 9;
      if (!bRadar) {
        // When the table gives halo and text the same colour, the other entry is used so that the
        // name stays readable.
        const U32 u32Halo =
            gCOLOR_pcolColorTable[COLOUR_NAME_HALO] == gCOLOR_pcolColorTable[COLOUR_NAME_TEXT] ? COLOUR_NAME_HALO_SAME
                                                                                               : COLOUR_NAME_HALO;
        static const S32 s_aOffsets[4][2] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
        // The four diagonal copies must come first, as the text itself is drawn over them.
        for (const auto& o : s_aOffsets) s_vName(pNVI, acName, x + o[0], y + o[1], u32Halo);
        s_vName(pNVI, acName, x, y, COLOUR_NAME_TEXT);
      } else {
        U32 u32Scheme = 0;
        const bool bSweep = T_N_HISTORY_bIsSweepingView(U_VIEW_eCurrentView()) &&
                            T_NAV_OVERLAY_bFetchU32("SMSC", &u32Scheme) && u32Scheme == 2;
        s_vName(pNVI, acName, x, y, bSweep ? COLOUR_NAME_TEXT : COLOUR_NAME_HALO);
      }
    }
  }
  if (bEnd) s_bRenderIcon(pNVI, &roveloEnd_icon, pRovelo->aTrackPoints[n - 1], bRadar, nullptr);
}

}  // namespace

void T_NAV_vRenderRovelo(NAV_VIEW_INFO* pNVI, ROVELO* pRovelo, BOOLEAN bMarkers, BOOLEAN bRadar) {
  s_vRenderRovelo(pNVI, pRovelo, bRadar, bMarkers != FALSE, bMarkers != FALSE);
}

namespace {

// A two-point line of the wide pen between absolute positions.
void s_vTwoPointLine(NAV_VIEW_INFO* pNVI, POINT a, POINT b, COLOR colour, BOOLEAN bRadar) {
  static POINT s_aLine[2];
  s_aLine[0] = T_NAV_ptRelative(pNVI, a);
  s_aLine[1] = T_NAV_ptRelative(pNVI, b);
  T_NAV_vRenderPolyLineMM(pNVI, s_aLine, 2, colour, 2, bRadar);
}

U32 s_u32Points(const ROVELO* p) { return std::min<U32>(p->tHeader.nCount, NAV_MAX_ROVELO_POINTS); }

}  // namespace

void T_NAV_VECTRO_vRenderFTCRovelo(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  ROVELO* p = s_tNavRoveloData.pRovelo;
  if (pNVI == nullptr || p == nullptr || p->tHeader.nCount == 0) return;
  const U32 u32Closest = s_tNavRoveloData.u32ClosestTP;
  // The index is checked against the usable points because it also serves to say that there is no
  // closest point. The joining line comes before the track, so the track lies on top.
  if (s_tNavRoveloData.bValidBoatPos && u32Closest < s_u32Points(p))
    s_vTwoPointLine(pNVI, s_tNavRoveloData.ptBoatAtFTCSegStart, p->aTrackPoints[u32Closest],
                    COLOR_vGetVectroColorDef(QZCOLOR_LIGHT_YELLOW_INDEX), bRadar);
  s_vRenderRovelo(pNVI, p, bRadar, false, false);
}

void T_NAV_VECTRO_vRenderRecordingRovelo(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  ROVELO* p = s_tNavRoveloData.pRovelo;
  if (pNVI == nullptr || p == nullptr || p->tHeader.nCount == 0) return;
  S32 s32Lat = 0, s32Lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  const bool bFix = H_DATABASE_bFetchS32(FCID("ILAT"), &s32Lat, &bLat, nullptr) && bLat &&
                    H_DATABASE_bFetchS32(FCID("ILON"), &s32Lon, &bLon, nullptr) && bLon;
  if (!bFix) {
    // Without a position only the line to the boat is left out; the recorded points are still
    // drawn below.
    T_NAV_vSetNavUIError(Fix_Required);
  } else {
    // Runs from the last recorded point to the present position, with longitude as x. The count
    // was checked above, so the subtraction cannot wrap.
    s_vTwoPointLine(pNVI, p->aTrackPoints[s_u32Points(p) - 1], POINT{s32Lon, s32Lat},
                    COLOR_vGetVectroColorDef(p->tHeader.u32Color), bRadar);
  }
  s_vRenderRovelo(pNVI, p, bRadar, true, false);
}

void T_NAV_vRenderRouteToRovelo(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  static POINT s_aPoints[NAV_MAX_ROVELO_POINTS];
  ROVELO* p = s_tNavRoveloData.pRovelo;
  // The mode is checked here as well, because the lines below are drawn outside s_vRenderRovelo.
  if (pNVI == nullptr || p == nullptr || p->tHeader.nCount == 0 || U_CHART_GENERIC_bIsPOSMode()) return;
  s_vRenderRovelo(pNVI, p, bRadar, true, true);
  const U32 n = s_u32Points(p), u32Closest = s_tNavRoveloData.u32ClosestTP;
  if (u32Closest >= n) return;  // no target point: the track alone
  GR_CONTEXT* gc = &pNVI->GrContext;
  // Selecting the table index makes the engine work out the direct colour, which is read back from
  // the context for the poly-line calls; 0 stands in if the selection fails.
  const COLOR colour = static_cast<COLOR>(gr_SetColor(gc, COLOUR_ROUTE_TO_TRACK) == ENG_SUCCESS ? gc->colour : 0);
  const WAYPOINT* pWp = T_NAV_pGetWaypoint(s_tNavRoveloData.u16wpt);
  if (pWp != nullptr) s_vTwoPointLine(pNVI, pWp->pt, p->aTrackPoints[u32Closest], colour, bRadar);
  // Highlights the part still to be followed. With 10 points and the closest at 3, going to the
  // start takes points 0 to 3, and going to the end takes 3 to 9. The points are stored from the
  // buffer's beginning, hence the subtraction of the first index.
  const U32 u32First = s_tNavRoveloData.bToStart ? 0 : u32Closest;
  const U32 u32Last = s_tNavRoveloData.bToStart ? u32Closest : n - 1;
  for (U32 i = u32First; i <= u32Last; i++) s_aPoints[i - u32First] = T_NAV_ptRelative(pNVI, p->aTrackPoints[i]);
  T_NAV_vRenderPolyLineMM(pNVI, s_aPoints, static_cast<int>(u32Last - u32First + 1), colour, 2, bRadar);
  T_NAV_OVERLAY_vPenRestore(gc);
  // The markers are drawn a second time because the wide line has just gone over one of them.
  s_bRenderIcon(pNVI, &roveloStart_icon, p->aTrackPoints[0], bRadar, nullptr);
  s_bRenderIcon(pNVI, &roveloEnd_icon, p->aTrackPoints[n - 1], bRadar, nullptr);
}
