// The chart layers of the perspective view, read straight from the chart engine and projected
// point by point: land and lake areas filled in perspective, land points as pixels, land lines
// and lake outlines as projected lines, navaids and lights as symbols at their projected places.
#pragma once

#include "chart/task/t_chart_types.h"
#include "engine/ch2/ch2_feature.h"
#include "engine/pl/pl_point.h"

// Layer codes the perspective view reads.
constexpr UCHAR T_CHART_HIGHWAY_LAKE_AREA = 58;
constexpr UCHAR T_CHART_HIGHWAY_LAND_POINT = 60;
constexpr UCHAR T_CHART_HIGHWAY_LAND_LINE = 61;
constexpr UCHAR T_CHART_HIGHWAY_LAND_AREA = 62;
constexpr UCHAR T_CHART_HIGHWAY_NAVAIDS = 88;

// The one-bit fill mask of the perspective view: 1024 x 600 pixels.
constexpr U32 T_CHART_HIGHWAY_MASK_BYTES = 76800;
static_assert(T_CHART_HIGHWAY_MASK_BYTES == 1024u * 600u / 8u);

ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI);
ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI, BOOLEAN bLandLine,
                                                       BOOLEAN bNavaids);

// A point in Mercator metres relative to the view centre, x wrapped across the date line (64-bit
// difference, held within the S32 range).
POINT T_CHART_HIGHWAY_ptRelative(const NAV_VIEW_INFO* pNVI, S64 x, S64 y);
// Whether a relative point lies in the visible region of the view: inside both side lines,
// beyond the near limit and within 14 E of the centre (or the 3D view's test).
BOOLEAN T_CHART_HIGHWAY_bInside(NAV_VIEW_INFO* pNVI, POINT relative);
// Projects a relative point into pixels (altitude 0).
POINT T_CHART_HIGHWAY_ptProject(NAV_VIEW_INFO* pNVI, POINT relative);
// Draws one chain of relative points as a polyline by the view's rule: inside points joined,
// other segments clipped to the visible region, segments wholly beyond one limit skipped.
void T_CHART_HIGHWAY_vPolyline(NAV_VIEW_INFO* pNVI, const POINT* pPoints, S32 nPoints);

// The symbol data of a navaid and of a light as the view reads them: the first 15 colours and
// their number (at most 15); the first value of each single attribute, 255 when absent.
ERRORCODE T_CHART_HIGHWAY_eNavaidData(MAPCONTEXT2* pMapContext, FEATURECONTEXT2* pFeature, NAVAID_DATA* pData);
ERRORCODE T_CHART_HIGHWAY_eLightData(MAPCONTEXT2* pMapContext, FEATURECONTEXT2* pFeature, LIGHT_DATA* pData);

// Told of every navaid or light in view with its symbol (printed unless 255) and every work-area allocation and release (tests; null:
// none).
struct T_CHART_HIGHWAY_TRACE {
  void (*vSymbol)(UCHAR ucClass, const GBITMAPINFO* pSymbol, S32 x, S32 y, const NAVAID_DATA* pNavaid,
                  const LIGHT_DATA* pLight);
  void (*vWorkArea)(BOOLEAN bAllocated);
};
void T_CHART_HIGHWAY_vSetTrace(const T_CHART_HIGHWAY_TRACE* pTrace);
