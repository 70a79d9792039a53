#include "nav/overlay/t_nav_smx.h"

#include "board/navmath/u_nav_geometry.h"
#include "chart/render/t_chart_decorations.h"
#include "nav/overlay/t_nav_overlay.h"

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
