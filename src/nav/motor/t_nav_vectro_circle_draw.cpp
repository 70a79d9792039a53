// Drawing of circle mode and of the contour candidate lines: the candidate lines as Mercator
// poly-lines, the planned circle as two pixel half circles at close scales, and the followed
// circle's ring, radius line, radius label and centre, and the circle-mode icons.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "gfx/raster/g_box.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "gfx/raster/g_line.h"
#include "nav/task/t_nav.h"
#include "core/service/l_mutex.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"

// Draws the planned and the followed circle into the view's bitmap. T_NAV_vDrawCircleModeOverlay
// takes the navigation data lock, draws the plan as Mercator poly-lines above chart scale 12 or as
// a ring computed in pixels at 12 and below, then adds the followed circle on top when the view is
// not radar. Positions become offsets from the view centre, wrapped in x, before they are turned
// into pixels. The other drawing functions take no lock themselves and keep points in static
// buffers, so their callers must not let them overlap.
extern COLOR* const gCOLOR_pcolColorTable;
COLOR COLOR_vGetVectroColorDef(U32 u32ColorIndex);

namespace {

constexpr S64 WORLD_MM = 40076600;
constexpr U32 QZ_OPTION1 = 21, QZ_OPTION2 = 22;
constexpr COLOR RADIUS_LINE = 0xE71C;

// Takes the short way round the world across the date line: an offset of 30000000 becomes
// -10076600. It corrects by one world width at most, so both positions must come from the same
// world. Callers widen to 64 bits before subtracting, so the difference cannot overflow.
S64 s_s64WrapX(S64 dx) {
  if (dx > WORLD_MM / 2) dx -= WORLD_MM;
  if (dx < -WORLD_MM / 2) dx += WORLD_MM;
  return dx;
}

// Largest offset from the view centre that may be converted to pixels. On the chart, offset times
// nPixelsPerMMM stays below 2^30 and so fits an S32; a scale of 1024 gives 1048576. A scale of
// zero gives a limit of 0, which fails the callers' strict comparison, so nothing is drawn.
double s_dClipLimit(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (bRadar) return 1024.0 * g_fNavRadarPixelsPerMM;
  return pNVI->nPixelsPerMMM > 0 ? 1073741824.0 / pNVI->nPixelsPerMMM : 0.0;
}

// The conversions work in place on an offset from the view centre, not on an absolute position.
// Only x is wrapped, as y does not repeat.
POINT s_ptPixel(const NAV_VIEW_INFO* pNVI, POINT mm, BOOLEAN bRadar) {
  POINT px = {static_cast<S32>(s_s64WrapX(static_cast<S64>(mm.x) - pNVI->ptCenterMM.x)), mm.y - pNVI->ptCenterMM.y};
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(&px, &pNVI->RotContext, &pNVI->CenterOffset, g_fNavRadarPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(&px, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  return px;
}

// Row 0 and column 0 count as outside. Callers need both ends of a segment inside, so a segment
// crossing the edge is dropped, not clipped.
bool s_bInside(const BITMAP* b, POINT p) { return p.x >= 1 && p.y >= 1 && p.x < b->pixels_wide && p.y < b->pixels_high; }

// The circle's radius in pixels on this view (0 when it cannot be known).
S32 s_s32Radius(const NAV_VIEW_INFO* pNVI, double dRadius, BOOLEAN bRadar) {
  if (!bRadar) return T_NAV_s32PixelsOfMetres(pNVI, dRadius);
  float fRange = 0.0f;
  // The range is taken in nautical miles spread over 300 pixels: a range of 3 gives 18.52 metres
  // per pixel, and a radius of 100 m then becomes 5 pixels. The initial 0 leads to radius 0 if no
  // range is delivered.
  H_DATABASE_bFetchFloat(FCID("CRRG"), &fRange, nullptr, nullptr);
  const double dMetresPerPixel = static_cast<double>(fRange) * 1852.0 / 300.0;
  // A range of 0 gives no pixel circle instead of a division by zero.
  if (!(dMetresPerPixel > 0.0) || !std::isfinite(dMetresPerPixel)) return 0;
  const double r = dRadius / dMetresPerPixel + 0.5;
  // The upper bound also turns away NaN and infinity, so the cast to S32 stays defined.
  return r > 0 && r < 1e6 ? static_cast<S32>(r) : 0;
}

int s_nRotation(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  return bRadar ? static_cast<int>(pNVI->fHeading) : static_cast<int>(pNVI->nChartRotation);
}

// Keeps an index within the 361 entries of a ring table, 0 to 360: -1 gives 360 and 361 gives 0.
// The second modulo is needed because % keeps the sign of a negative number.
int s_nWrap(int n) { return ((n % 361) + 361) % 361; }

}  // namespace

void T_NAV_VECTRO_vRenderContourSelectSMX(FTC_CONTOUR_SELECT* pCtrSelect, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar,
                                          COLOR glColor) {
  if (pCtrSelect == nullptr || pNVI == nullptr || pCtrSelect->nTrackPoints <= 0) return;
  // Static, so every call reuses the same buffer; points beyond 600 are left out.
  static POINT s_aPoints[600];
  const int n = pCtrSelect->nTrackPoints > 600 ? 600 : pCtrSelect->nTrackPoints;
  for (int i = 0; i < n; i++) {
    const FTC_POINT& p = pCtrSelect->FTCTrackPoints[i];
    s_aPoints[i] = POINT{static_cast<S32>(s_s64WrapX(static_cast<S64>(p.x) - pNVI->ptCenterMM.x)),
                         p.y - pNVI->ptCenterMM.y};
  }
  // The points handed over are already offsets from the view centre, so the centre must not be
  // subtracted again.
  T_NAV_vRenderPolyLineMM(pNVI, s_aPoints, n, glColor, 2, bRadar);
  U32 u32Mode = 0;
  // A failed fetch counts as not following, so the start icon is then still drawn.
  const bool bFollowing = H_DATABASE_bFetchU32(FCID("IPMD"), &u32Mode, nullptr, nullptr) && u32Mode == VECTRO_CONTOUR_MODE;
  // This runs on each call, so after the second candidate the icon lies on top of both lines.
  if (s_tFTCData.s32FtcType == 3 && !bFollowing) {
    const POINT mm = T_NAV_ptCirclePoint(&CircleModePlanning, CircleModePlanning.s32CircleCurrentIndex);
    const double dLimit = s_dClipLimit(pNVI, bRadar);
    const double dx = static_cast<double>(s_s64WrapX(static_cast<S64>(mm.x) - pNVI->ptCenterMM.x));
    const double dy = static_cast<double>(mm.y) - pNVI->ptCenterMM.y;
    if (std::fabs(dx) < dLimit && std::fabs(dy) < dLimit) {
      const POINT px = s_ptPixel(pNVI, mm, bRadar);
      T_NAV_vDrawCircleIcon(pNVI, NAV_CIRCLE_ICON_START, px.x, px.y, 0);
    }
  }
}

void T_NAV_VECTRO_vRenderContourSelectLowerScaleSMX(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr || s_tFtcSMXCandidate1.nTrackPoints <= 0 || s_tFtcSMXCandidate2.nTrackPoints <= 0) return;
  U32 u32State = 0;
  // State 6 hides the planned circle; a failed fetch does not.
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State == 6) return;
  const Circle_Mode_Data& c = CircleModePlanning;
  const S32 r = s_s32Radius(pNVI, c.dCircleModeRadiusInMeter, bRadar);
  const POINT centreMM = {static_cast<S32>(c.dCircleModelMMX), static_cast<S32>(c.dCircleModelMMY)};
  const double dLimit = 4.0 * s_dClipLimit(pNVI, bRadar);
  const double dx = static_cast<double>(s_s64WrapX(static_cast<S64>(centreMM.x) - pNVI->ptCenterMM.x));
  const double dy = static_cast<double>(centreMM.y) - pNVI->ptCenterMM.y;
  if (!(std::fabs(dx) < dLimit && std::fabs(dy) < dLimit) || r <= 0) return;
  const POINT centre = s_ptPixel(pNVI, centreMM, bRadar);
  static POINT s_aRing[361];
  // One point per degree, entry 0 at offset (0, +r) and entry 90 at (+r, 0). Entry 360 repeats
  // entry 0, which closes the ring.
  for (int b = 0; b <= 360; b++)
    s_aRing[b] = POINT{centre.x + static_cast<S32>(std::lround(r * std::sin(b * M_PI / 180.0))),
                       centre.y + static_cast<S32>(std::lround(r * std::cos(b * M_PI / 180.0)))};
  // The ring is computed in screen pixels and knows nothing of the view's rotation, so the
  // rotation is taken off the index instead.
  const int k = s_nWrap(c.s32CircleCurrentIndex - s_nRotation(pNVI, bRadar));
  const COLOR c1 = COLOR_vGetVectroColorDef(QZ_OPTION1), c2 = COLOR_vGetVectroColorDef(QZ_OPTION2);
  // Both halves start at the current point k and run 180 steps in opposite directions. With k =
  // 90, the c2 half goes up from 90 to 270, while the c1 half goes down through 0 and carries on
  // from 360.
  for (int i = 0; i < 180; i++) {
    POINT a = s_aRing[s_nWrap(k + i)], b = s_aRing[s_nWrap(k + i + 1)];
    if (s_bInside(pNVI->pBitmap, a) && s_bInside(pNVI->pBitmap, b)) G_LINE_vDrawThick(pNVI->pBitmap, c2, &a, &b, 2);
    a = s_aRing[s_nWrap(k - i)];
    b = s_aRing[s_nWrap(k - i - 1)];
    if (s_bInside(pNVI->pBitmap, a) && s_bInside(pNVI->pBitmap, b)) G_LINE_vDrawThick(pNVI->pBitmap, c1, &a, &b, 2);
  }
  T_NAV_vDrawCircleIcon(pNVI, NAV_CIRCLE_ICON_START, s_aRing[k].x, s_aRing[k].y, 0);
}

void T_NAV_VECTRO_vRenderCircleMode(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr || s_CurrentFTCType != 3) return;
  const Circle_Mode_Data& c = CircleModeNavigating;
  const S32 r = s_s32Radius(pNVI, c.dCircleModeRadiusInMeter, bRadar);
  const POINT centreMM = {static_cast<S32>(c.dCircleModelMMX), static_cast<S32>(c.dCircleModelMMY)};
  const POINT centre = s_ptPixel(pNVI, centreMM, bRadar);
  const int nRot = s_nRotation(pNVI, bRadar);
  // Taking the rotation off the index keeps this point at the same screen angle however the view
  // is turned: a rotation of 30 picks index 150, and 300 picks 240. The label is placed by it at
  // all scales.
  const POINT bottom = s_ptPixel(pNVI, T_NAV_ptCirclePoint(&c, (180 - nRot + 360) % 360), bRadar);
  // The radius line.
  if (pNVI->nChartScale <= 12) {
    // The line stops 3 pixels short of the radius, leaving room for the ring, which is drawn
    // later.
    POINT a = centre, b = {centre.x, centre.y - (r - 3)};
    G_LINE_vDrawThick(pNVI->pBitmap, RADIUS_LINE, &a, &b, 2);
  } else {
    // At these scales the ring is a Mercator poly-line, so the line ends at a converted circle
    // point rather than at r pixels.
    POINT a = centre, b = bottom;
    G_LINE_vDrawThick(pNVI->pBitmap, RADIUS_LINE, &a, &b, 2);
  }
  // The radius label with the direction arrow.
  char acNumber[16];
  const char* pcUnit = "m";
  T_NAV_VECTRO_vRadiusLabel(acNumber, sizeof acNumber, &pcUnit);
  char acText[24];
  std::snprintf(acText, sizeof acText, "%s%s", acNumber, pcUnit);
  const S32 tw = static_cast<S32>(T_NAV_EDIT_u32GetWidthWaypointName(T_NAV_EDIT_pNameFont(), acText));
  constexpr S32 ARROW = 16, CORE = 14;  // arrow icon 16 x 16; the size-14 font's core height
  // With a text 30 pixels wide, w is 49 and h is 16, so the box is 55 by 22 and starts 28 pixels
  // left of the point and 32 above it in y.
  const S32 w = ARROW + 3 + tw, h = ARROW > CORE ? ARROW : CORE;
  POINT box = {bottom.x - w / 2 - 4, bottom.y - 24 - h / 2};
  G_BOX_vDrawFilled(pNVI->pBitmap, gCOLOR_pcolColorTable[238], &box, static_cast<U32>(w + 6), static_cast<U32>(h + 6));
  const S32 y = bottom.y - 20;
  // The arrow stands after the text for a negative direction and before it otherwise. Icons are
  // placed by their centre, text by its left edge: with a 30 pixel text, the arrow centre is at
  // +15 or -16 from the point and the text starts at -24 or -7.
  if (s32CircleCurrentDirection < 0) {
    POINT at = {bottom.x - w / 2, y + 3 - CORE / 2};
    T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, gCOLOR_pcolColorTable[35], &at, T_NAV_EDIT_pNameFont(), acText);
    T_NAV_vDrawCircleIcon(pNVI, NAV_CIRCLE_ICON_ARROW_CCW, bottom.x - w / 2 + tw + 1 + ARROW / 2, y, 0);
  } else {
    T_NAV_vDrawCircleIcon(pNVI, NAV_CIRCLE_ICON_ARROW_CW, bottom.x - w / 2 + ARROW / 2, y, 0);
    POINT at = {bottom.x - w / 2 + ARROW + 1, y + 3 - CORE / 2};
    T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, gCOLOR_pcolColorTable[35], &at, T_NAV_EDIT_pNameFont(), acText);
  }
  T_NAV_vDrawCircleIcon(pNVI, NAV_CIRCLE_ICON_CENTRE, centre.x, centre.y, 0);
  // The ring.
  if (r > 2) {
    if (pNVI->nChartScale <= 12) {
      static POINT s_aRing[361];
      for (int a = 0; a <= 360; a++)
        s_aRing[a] = POINT{centre.x + static_cast<S32>(std::lround(r * std::cos(a * M_PI / 180.0))),
                           centre.y + static_cast<S32>(std::lround(r * std::sin(a * M_PI / 180.0)))};
      // Entry 360 equals entry 0, so a + 1 closes the ring without wrapping the index.
      for (int a = 0; a < 360; a++)
        if (s_bInside(pNVI->pBitmap, s_aRing[a]) && s_bInside(pNVI->pBitmap, s_aRing[a + 1]))
          G_LINE_vDrawThick(pNVI->pBitmap, gCOLOR_pcolColorTable[37], &s_aRing[a], &s_aRing[a + 1], 3);
    } else {
      T_NAV_VECTRO_vRenderContourSelectSMX(&tFtcSMXSelectedContour, pNVI, bRadar, gCOLOR_pcolColorTable[37]);
    }
  }
  // The start arrow until the first lap is done.
  if (s32CircleTotalIndexPassed < 360) {
    const int nStart = c.s32CircleStartIndex;
    // The two directions differ by half a turn: start index 90 without rotation gives 270 for a
    // negative direction and 450, reduced to 90 below, for the other.
    const int nTurn = (s32CircleCurrentDirection < 0 ? 360 : 540) - nStart - nRot;
    POINT at;
    if (pNVI->nChartScale <= 12) {
      const double a = (90 - nStart - nRot) * M_PI / 180.0;
      at = POINT{centre.x + static_cast<S32>(std::lround(r * std::cos(a))),
                 centre.y + static_cast<S32>(std::lround(r * std::sin(a)))};
    } else {
      at = s_ptPixel(pNVI, T_NAV_ptCirclePoint(&c, nStart), bRadar);
    }
    T_NAV_vDrawCircleIcon(pNVI, NAV_CIRCLE_ICON_START_ARROW, at.x, at.y, ((nTurn % 360) + 360) % 360);
  }
}

void T_NAV_vDrawCircleModeOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr) return;
  // The kinds, the candidates and the circle as the navigation and menu tasks leave them.
  L_MUTEX_LockWait(RES_NAV_DATA);
  // These kinds are written by other tasks, so they are read only after the lock is held, and this
  // early return has to release it.
  if (s_tFTCData.s32FtcType != 3 && s_CurrentFTCType != 3) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return;
  }
  // The planned circle is updated with its own current radius before drawing, so this drawing path
  // also changes CircleModePlanning and needs the lock for that.
  if (s_tFtcSMXCandidate1.nTrackPoints > 0 && s_tFtcSMXCandidate2.nTrackPoints > 0)
    T_NAV_bUpdateCircleModeRaidus(CircleModePlanning.dCircleModeRadiusInMeter, bRadar, &CircleModePlanning, TRUE);
  if (pNVI->nChartScale > 12) {
    T_NAV_vRenderContourCandidates(pNVI, bRadar);
  } else {
    T_NAV_VECTRO_vRenderContourSelectLowerScaleSMX(pNVI, bRadar);
  }
  // Drawn after the plan, so the followed circle covers it where they overlap.
  if (!bRadar) T_NAV_VECTRO_vRenderCircleMode(pNVI, bRadar);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_vRenderContourCandidates(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  // Candidate 1 uses the same colour as the half circle running down the index at close scales,
  // and candidate 2 that of the other half, so colours keep their pairing when the scale changes.
  T_NAV_VECTRO_vRenderContourSelectSMX(&s_tFtcSMXCandidate1, pNVI, bRadar, COLOR_vGetVectroColorDef(QZ_OPTION1));
  T_NAV_VECTRO_vRenderContourSelectSMX(&s_tFtcSMXCandidate2, pNVI, bRadar, COLOR_vGetVectroColorDef(QZ_OPTION2));
}

void T_NAV_vDrawCircleIcon(NAV_VIEW_INFO* pNVI, U32 u32Icon, S32 x, S32 y, int nDegrees) {
  // Indexed directly by the icon number, so the order here must follow the NAV_CIRCLE_ICON values.
  static const ICON* const s_apIcons[] = {&Circle_Start_Point, &Circle_Mode_Center_Point,
                                          &Circle_Mode_Direction_Arrow_Clockwise,
                                          &Circle_Mode_Direction_Arrow_Counter_Clockwise,
                                          &Circle_Start_Point_Direction_Arrow};
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || u32Icon >= sizeof s_apIcons / sizeof s_apIcons[0]) return;
  const ICON* pIcon = s_apIcons[u32Icon];
  // The angle turns the picture counter-clockwise on the screen. The icons are 4-bit pictures,
  // which the icon drawing turns clockwise by quarters: the nearest quarter (from 45 degrees on)
  // is taken the other way round, about the icon's centre.
  const int nDeg = ((nDegrees % 360) + 360) % 360;
  // For example 44 degrees gives quarter 0, 45 and 90 give 3, 180 gives 2, 270 gives 1, and 315
  // rounds up to a full turn and gives 0 again.
  const int nQuarter = (4 - ((nDeg + 45) / 90) % 4) % 4;
  // Half sizes from the centre pixel, so a 17 pixel icon reaches 8 to each side. Quarters 1 and 3
  // swap width and height, which is why hw and hh change places in their anchors.
  const S32 hw = (pIcon->nWidth - 1) / 2, hh = (pIcon->nHeight - 1) / 2;
  POINT anchor;
  switch (nQuarter) {
    case 1:  // columns become rows going up from the anchor
      anchor = POINT{x - hh, y + hw};
      break;
    case 2:
      anchor = POINT{x + hw, y + hh};
      break;
    case 3:
      anchor = POINT{x + hh, y - hw};
      break;
    default:
      anchor = POINT{x - hw, y - hh};
      break;
  }
  // The cast relies on G_ICON_ROTATION numbering the quarter turns 0 to 3.
  G_ICON_vPutRotated(pNVI->pBitmap, pIcon, &anchor, static_cast<G_ICON_ROTATION>(nQuarter));
}
