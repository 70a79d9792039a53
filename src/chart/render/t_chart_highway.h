// The perspective (highway, bird's-eye) chart view: the chart seen from an eye E metres behind
// and E/2 above the boat (or the cursor), looking ahead. Drawn straight from the chart data when
// no 3D terrain is available: water, land and lakes in perspective, land lines and navaids, the
// lat/lon lines, the navigation overlay, the sky band and the compass. The same geometry serves
// the 3D task's scene and the navigation overlay's projection.
#pragma once

#include "chart/task/t_chart_types.h"
#include "gfx/view/u_view.h"

// The sky band: its colour, the rows of the horizon with their half-widths (bottom row first)
// and the rows above them that are sky across the pane.
constexpr COLOR T_CHART_HIGHWAY_SKY = 0x3B51;
constexpr S32 T_CHART_HIGHWAY_HORIZON_ROW = 596;
constexpr S32 T_CHART_HIGHWAY_SKY_FIRST_ROW = 495;
constexpr S32 T_CHART_HIGHWAY_SKY_FULL_ROW = 507;
constexpr S32 T_CHART_HIGHWAY_SKY_HALF_WIDTHS[12] = {394, 380, 360, 338, 312, 298, 272, 240, 209, 172, 120, 59};

void T_CHART_vDrawHighwayView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_CHART_vDrawRederudiHighwayViewOverlay(NAV_VIEW_INFO* pNVI);
void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight, LAYER_ID eView);
S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale);
S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale);
BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* nMinX, S32* nMaxX, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM);
BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* nMinY, S32* nMaxY, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM);
void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI);
void T_CHART_vDrawHighwaySky(POINT* pCenterOffset, BITMAP* pBitmap);
// The perspective view's custom colours (0..7) in the palette chosen ("SPAL"), answered as
// values: the 3D task and the view task draw with them at once, so neither sets them into the
// colour table's shared custom entry. An index past 7 answers that entry as it is.
COLOR T_CHART_colRederudiHighwayViewCustomColor(U32 u32ColorIndex);

// The lat/lon line spacing of a perspective scale (degrees); scales outside 8..25 take the
// nearest end of the table. The engine colour of a grid line at a latitude or longitude.
double T_CHART_dHighwayLineSpacing(S32 nChartScale);
S32 T_CHART_nHighwayGridColour(double dDegrees);

// What the last perspective draw did (tools and tests).
struct T_CHART_HIGHWAY_REPORT {
  NAV_VIEW_INFO nvi;
  BOOLEAN bFilledOnly;   // the pane was one box of entry 100
  BOOLEAN bSavedCopy;    // the saved copy was put back
  BOOLEAN bChartRead;    // land, lines and navaids were read from the chart
  S32 nGridLines;        // lat/lon lines drawn
};
BOOLEAN T_CHART_HIGHWAY_bLastDraw(T_CHART_HIGHWAY_REPORT* pReport);
void T_CHART_HIGHWAY_vResetForTest(void);
