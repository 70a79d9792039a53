#include "nav/overlay/t_nav_smx.h"

#include "board/navmath/u_nav_geometry.h"
#include "chart/render/t_chart_decorations.h"
#include "nav/overlay/t_nav_overlay.h"

#include <algorithm>

#include "engine/gr/gr_context.h"
#include "engine/gr/gr_lines.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "engine/nv/nv_math.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/overlay/t_nav_overlay_common.h"

namespace {
T_NAV_SMX_SEAMS s_seams = {};
}  // namespace

void T_NAV_SMX_vSetSeams(const T_NAV_SMX_SEAMS* pSeams) { s_seams = pSeams != nullptr ? *pSeams : T_NAV_SMX_SEAMS{}; }

BOOLEAN T_NAV_SMX_bDeleteGround(U32 u32BarMetres, U32 u32Scaling, S32 nPixelsPerMMM, double* pdGround,
                                double* pdDiameter) {
  const S64 L = u32BarMetres;
  const S64 divisor = static_cast<S64>(nPixelsPerMMM) * ((L * static_cast<S64>(u32Scaling)) >> 10);
  if (divisor <= 0) return FALSE;
  if (pdGround != nullptr) *pdGround = static_cast<double>((L << 30) / divisor);
  if (pdDiameter != nullptr) *pdDiameter = static_cast<double>((L << 26) / divisor);
  return TRUE;
}

BOOLEAN T_NAV_SMX_bDeleteNeighbourhood(S32 nChartScale, S32 nCentreNorthingMM, S32 nPixelsPerMMM, double* pdGround,
                                       double* pdDiameter) {
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(nChartScale);
  if (pRow == nullptr) return FALSE;
  return T_NAV_SMX_bDeleteGround(pRow->nMeters, U_NAV_u16ScalingMMPerKm(nCentreNorthingMM), nPixelsPerMMM, pdGround,
                                 pdDiameter);
}

void T_NAV_vRenderSocialFrames(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  const T_NAV_NEWDATA_COPIES& c = T_NAV_NEWDATA_Copies();
  if (!(bLeftPane ? c.bSoundmeshShowBoundaryMain : c.bSoundmeshShowBoundaryRight)) return;
  if (s_seams.U_SOCIALDATAMNG_bDisplayChartTiles == nullptr || s_seams.U_SOCIALDATAMNG_s32EnumerateChartTiles == nullptr ||
      s_seams.U_SOCIALDATAMNG_u32GetNextChartTile == nullptr || !s_seams.U_SOCIALDATAMNG_bDisplayChartTiles(pNVI->nPixelsPerMMM))
    return;
  const S64 side = (static_cast<S64>(std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high)) << 20) /
                   pNVI->nPixelsPerMMM;
  const S64 h = std::min<S64>(side / 2, 20000000);
  const POINT sw{static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.x - h, INT32_MIN, INT32_MAX)),
                 static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.y - h, INT32_MIN, INT32_MAX))};
  const POINT ne{static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.x + h, INT32_MIN, INT32_MAX)),
                 static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.y + h, INT32_MIN, INT32_MAX))};
  POSITION a = {}, b = {};
  if (ENG_bIsError(nv_MeterToDegr(&sw, &a)) || ENG_bIsError(nv_MeterToDegr(&ne, &b))) return;
  const S32 n = s_seams.U_SOCIALDATAMNG_s32EnumerateChartTiles(a.lat, b.lat, a.lon, b.lon);
  if (n < 1) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
  gr_SetColor(gc, 9);
  const auto pixel = [pNVI](double dLat, double dLon, POINT* pOut) {
    const POSITION pos{dLat, dLon};
    POINT mm{};
    if (ENG_bIsError(nv_DegrToMeter(&pos, &mm))) return false;
    *pOut = T_NAV_ptRelative(pNVI, mm);
    U_NAV_vConvertMMToPixel(pOut, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    return true;
  };
  for (S32 i = 0; i < n; i++) {
    double dMinLat = 0, dMaxLat = 0, dMinLon = 0, dMaxLon = 0;
    const U32 u32Flags = s_seams.U_SOCIALDATAMNG_u32GetNextChartTile(&dMinLat, &dMaxLat, &dMinLon, &dMaxLon);
    POINT nw{}, nE{}, se{}, sW{};
    if ((u32Flags & 2) != 0 && pixel(dMaxLat, dMinLon, &nw) && pixel(dMaxLat, dMaxLon, &nE) &&
        pixel(dMinLat, dMaxLon, &se) && pixel(dMinLat, dMinLon, &sW)) {
      T_NAV_OVERLAY_vReport("overlay tile %d %d %d %d flags %u", nw.x, nw.y, se.x, se.y, u32Flags);
      if ((u32Flags & 8) != 0) {
        gr_SetAbsPenPos(gc, nw.x, nw.y);
        gr_DrawAbsLine(gc, nE.x, nE.y);
      } else {
        gr_SetAbsPenPos(gc, nE.x, nE.y);
      }
      gr_DrawAbsLine(gc, se.x, se.y);
      gr_DrawAbsLine(gc, sW.x, sW.y);
      if ((u32Flags & 4) != 0) gr_DrawAbsLine(gc, nw.x, nw.y);
    }
    if ((u32Flags & 1) != 0) break;
  }
  T_NAV_OVERLAY_vPenRestore(gc);
}
