// The neighbour table of the popup chart, the perspective view and the photo overlay.
#include "chart/task/t_chart_views_seams.h"

#include "chart/sources/u_chart_cache.h"

namespace {

// Keeps the live call table through which the chart views reach their neighbours: s_real holds the
// real functions, and s_seams is the working copy handed out by reference. Installing a table
// rewrites that copy in place, so a reference obtained earlier sees the new entries too.
const T_CHART_VIEWS_SEAMS s_real = {
    T_NAV_vDrawChartTwrSelected,
    T_NAV_vDrawHighwayOverlay,
    T_NAV_vDrawHighwayCompass,
    T_NAV_bIsMyBirdsEyeCursorView,
    T_INFO_u32XOrigin,
    T_CHART_3D_vGetTilesInCurrentDataset,
    T_CHART_3D_bIn3DView,
    T_CHART_3D_vProjectPoint,
    T_CHART_3D_bClipLineTo3DView,
    iitReadImage,
    itlRotateImage,
    U_CHART_CACHE_s32GetAPChartId,
    U_CHART_CACHE_pComposeAerialPhotoName,
};
T_CHART_VIEWS_SEAMS s_seams = s_real;

}  // namespace

void T_CHART_VIEWS_vSetSeams(const T_CHART_VIEWS_SEAMS* pSeams) {
  // Starting from s_real drops earlier replacements, so calls do not add up: replacing only
  // iitReadImage and later only itlRotateImage leaves iitReadImage real again.
  s_seams = s_real;
  if (pSeams == nullptr) return;
#define KEEP(m) if (pSeams->m != nullptr) s_seams.m = pSeams->m
  KEEP(T_NAV_vDrawChartTwrSelected);
  KEEP(T_NAV_vDrawHighwayOverlay);
  KEEP(T_NAV_vDrawHighwayCompass);
  KEEP(T_NAV_bIsMyBirdsEyeCursorView);
  KEEP(T_INFO_u32XOrigin);
  KEEP(T_CHART_3D_vGetTilesInCurrentDataset);
  KEEP(T_CHART_3D_bIn3DView);
  KEEP(T_CHART_3D_vProjectPoint);
  KEEP(T_CHART_3D_bClipLineTo3DView);
  KEEP(iitReadImage);
  KEEP(itlRotateImage);
  KEEP(U_CHART_CACHE_s32GetAPChartId);
  KEEP(U_CHART_CACHE_pComposeAerialPhotoName);
#undef KEEP
}

const T_CHART_VIEWS_SEAMS& T_CHART_VIEWS_Seams(void) { return s_seams; }
