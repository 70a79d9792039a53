// The lake-chart render.
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_generic_lake.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/util/u_convert.h"
#include "board/navmath/u_nav_geometry.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart_render.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "engine/nv/nv_math.h"

namespace {

// The settings of one layer kind: depth colours, contour lines, highlight depth and range,
// safety depth.
struct LAKE_SETTINGS {
  FOURCHARID colours, contours, highlight, range, safety;
};
constexpr LAKE_SETTINGS BASE = {FCID("SCDC"), FCID("SCCL"), FCID("SCHD"), FCID("SCHR"), FCID("SCHZ")};
constexpr LAKE_SETTINGS OVERLAY = {FCID("SCOC"), FCID("SCOL"), FCID("SCOD"), FCID("SCOQ"), FCID("SCOZ")};
constexpr LAKE_SETTINGS OVERLAY_RIGHT = {FCID("SCRC"), FCID("SCRL"), FCID("SCRD"), FCID("SCRQ"), FCID("SCRZ")};

S32 s_s32Setting(FOURCHARID id, S32 s32Default) {
  S32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(id, &v, &bValid, nullptr) && bValid ? v : s32Default;
}

float s_fSetting(FOURCHARID id) {
  float v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(id, &v, &bValid, nullptr) && bValid && std::isfinite(v) ? v : 0.0f;
}

// A depth setting in metres as the card counts depths: quarter metres truncated towards zero on
// a metric card, else feet rounded half away from zero; bounded to the int range.
int s_nDepth(float fMetres, bool bMetric) {
  const double d = bMetric ? std::trunc(static_cast<double>(fMetres) * 4.0)
                           : std::round(dGenericConvert(fMetres, U_METRES, U_FEET));
  if (!(d > -2147483648.0)) return INT32_MIN;
  if (!(d < 2147483647.0)) return INT32_MAX;
  return static_cast<int>(d);
}

}  // namespace

COLOR U_CHART_GENERIC_colorOfPalette(ClColor c) {
  return static_cast<COLOR>((c.ucRed & 0xF8) << 8 | (c.ucGreen & 0xFC) << 3 | c.ucBlue >> 3);
}

void U_CHART_GENERIC_vIndexToRgb565(const ClBitmap* pImage, const ClPalette* pPalette, BITMAP* pBitmap) {
  if (pImage == nullptr || pImage->pData == nullptr || pPalette == nullptr || pBitmap == nullptr ||
      pBitmap->pBuffer == nullptr || pImage->iWidth <= 0 || pImage->iHeight <= 0) {
    return;
  }
  COLOR table[256];
  for (U32 i = 0; i < 256; i++) table[i] = U_CHART_GENERIC_colorOfPalette(pPalette->colors[i]);
  const S32 rows = std::min<S32>(pImage->iHeight, pBitmap->pixels_high_full_screen);
  const S32 columns = std::min<S32>(pImage->iWidth, static_cast<S32>(pBitmap->__u32PixelWidthOfBuffer));
  auto* out = reinterpret_cast<COLOR*>(pBitmap->pBuffer);
  // The library's rows run from the bottom up, buffer rows from the top: buffer row y shows the
  // image's row iHeight - 1 - y, so the image's last row is the pane's top row.
  for (S32 y = 0; y < rows; y++) {
    const U8* src = pImage->pData + static_cast<size_t>(pImage->iHeight - 1 - y) * static_cast<size_t>(pImage->iWidth);
    COLOR* dst = out + static_cast<size_t>(y) * pBitmap->__u32PixelWidthOfBuffer;
    for (S32 x = 0; x < columns; x++) dst[x] = table[src[x]];
  }
}

BOOLEAN U_CHART_GENERIC_bShoalcraftParams(const NAV_VIEW_INFO* pNVI, BOOLEAN bRight, const char* pcChartPath,
                                          ClRenderChartParams* pParams) {
  if (pNVI == nullptr || pParams == nullptr) return FALSE;
  // Whose settings: the overlay's when the overlay layer is the folder that is open.
  const S32 nOverlay = s_s32Setting(FCID("CLMO"), -1);
  bool bOverlay = false;
  if (nOverlay >= 0) {
    if (!U_CHART_GENERIC_bIsListLoaded() || static_cast<U32>(nOverlay) >= U_CHART_GENERIC_u32NumOfRecords()) return FALSE;
    const char* card = U_CHART_GENERIC_pGetCardPath(static_cast<U32>(nOverlay));
    char folder[300];
    if (card == nullptr) return FALSE;
    const int n = std::snprintf(folder, sizeof folder, "%s/shoalcft", card);
    if (n < 0 || static_cast<size_t>(n) >= sizeof folder || FS_GetFileAttributes(folder) != FS_ATTR_DIRECTORY) {
      return FALSE;
    }
    const char* id = U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(nOverlay));
    bOverlay = id != nullptr && pcChartPath != nullptr && std::strncmp(id, pcChartPath, 8) == 0;
  }
  const LAKE_SETTINGS& s = !bOverlay ? BASE : bRight ? OVERLAY_RIGHT : OVERLAY;

  ClRenderChartParams p{};
  POSITION at{};
  nv_MeterToDegr(&pNVI->ptOffsetCenterMM, &at);
  p.dblLatitude = at.lat;
  p.dblLongitude = at.lon;
  const U16 u16Scaling = U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y);
  p.dblScale = u16Scaling != 0 && pNVI->nPixelsPerMMM > 0
                   ? 1024.0 / u16Scaling * 1048576.0 / static_cast<double>(pNVI->nPixelsPerMMM)
                   : 0.0;
  p.iHeadingRotation = pNVI->nChartRotation;
  U32 u32Orientation = 0;
  H_DATABASE_bFetchU32(FCID("SCOR"), &u32Orientation, nullptr, nullptr);
  // North up unless the chart turns; "SCOR" values other than 0 and 2 with no turn count as
  // north up too.
  p.bIsNorthUp = pNVI->nChartRotation != 0 || u32Orientation == 2 ? 0 : 1;
  const bool bMetric = CHART_SEAM(IsSoundmeshMetric)() != FALSE;
  p.iLakeLevelOffset = s_nDepth(s_fSetting(FCID("SCLO")), bMetric);
  p.iHighLightSFLakes = 0;
  p.iSeamless = 0;
  p.iWantDepthColors = s_s32Setting(s.colours, 4);
  U32 u32Contours = 0;
  BOOLEAN bValid = FALSE;
  p.iWantContourLines = H_DATABASE_bFetchU32(s.contours, &u32Contours, &bValid, nullptr) && bValid
                            ? ((u32Contours & 0xFF) != 0 ? 1 : 0)
                            : 1;
  p.iHighlightDepth = s_nDepth(s_fSetting(s.highlight), bMetric);
  p.iHighlightDepthRange = s_nDepth(s_fSetting(s.range), bMetric);
  p.iSafetyDepth = s_nDepth(s_fSetting(s.safety), bMetric);
  p.bShowSafetyDepths = p.iSafetyDepth != 0 ? 1 : 0;
  *pParams = p;
  return TRUE;
}

BOOLEAN U_CHART_GENERIC_bAbortCallBack_Shoalcraft(void) {
  return T_CHART_bAbortDetailedRender() ? TRUE : FALSE;
}

U32 U_CHART_GENERIC_vRenderChart_Shoalcraft(NAV_VIEW_INFO* pNVI, BOOLEAN bRight) {
  L_MUTEX_LockWait(RES_CHART_GENERIC);
  U32 result = 0x80000000u;
  U_CHART_GENERIC_SHOALCRAFT_RENDER r{};
  ClRenderChartParams p{};
  if (!U_CHART_GENERIC_bShoalcraftRender(&r)) {
    result = 0x80000000u;  // no lake chart: nothing to draw
  } else if (pNVI == nullptr || pNVI->pBitmap == nullptr || r.pBitmap == nullptr || r.pBitmap->pData == nullptr ||
             !U_CHART_GENERIC_bShoalcraftParams(pNVI, bRight, r.pcChartPath, &p)) {
    result = 0x8100u;
  } else if (static_cast<U64>(pNVI->pBitmap->pixels_wide) * static_cast<U64>(std::max(pNVI->pBitmap->pixels_high, 0)) >
                 r.u32BitmapPixels ||
             pNVI->pBitmap->pixels_wide <= 0 || pNVI->pBitmap->pixels_high <= 0) {
    // The library's image was made for a smaller pane.
    result = 0x8100u;
  } else {
    r.pBitmap->iWidth = pNVI->pBitmap->pixels_wide;
    r.pBitmap->iHeight = pNVI->pBitmap->pixels_high;
    const ClError e = CHART_SEAM(ClRenderChart)(r.pSFInstance, &p, r.pBitmap, U_CHART_GENERIC_bAbortCallBack_Shoalcraft, 0);
    if (e != clError_Success) {
      if (e == clError_ChartRenderAbort) T_CHART_bCheckpointDetailed();
      result = 0x8100u;
    } else if (r.pPalette == nullptr) {
      result = 0x8100u;
    } else {
      U_CHART_GENERIC_vIndexToRgb565(r.pBitmap, r.pPalette, pNVI->pBitmap);
    }
  }
  L_MUTEX_Unlock(RES_CHART_GENERIC);
  return result;
}
