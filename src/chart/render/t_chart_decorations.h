// Chart decorations: the latitude/longitude grid, the dashed borders of the vendor's maps, the
// port, tide and current symbols of the ports tables, and the scale bar at a pane's left edge.
#pragma once

#include "chart/task/t_chart_types.h"
#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"

// World width in Mercator metres; x differences beyond half of it wrap.
constexpr S64 T_CHART_WORLD_WIDTH_MM = 40076600;

// The scale-bar entry of a chart scale in the current distance unit.
typedef struct scale_bar_lengths_tag {
  const char* sNumber;
  const char* sNumber2;
  const char* sNumber3;
  DB_TEXT_TABLE sUnits;
  U32 nMeters;
} SCALE_BAR_LENGTHS;

void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography);
BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, S32 nLimitsMM, U32 Datum, double WLatDeg, double WLonDeg);
void T_CHART_vRenderMapBorders(NAV_VIEW_INFO* pNVI);
ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI);
void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont);

// The grid step in degrees at a chart scale (held within the tables' scales 8 to 25), the
// engine colour of a grid line at a latitude or longitude (16 whole degree, 17 whole minute, 18
// otherwise), the metres the larger side of a view covers (0 for a view without pixels per
// metre), and an x difference wrapped into +-20,038,300.
double T_CHART_dGridStep(S32 nChartScale, BOOLEAN bHasCartography);
S32 T_CHART_nGridColour(double dDegrees);
S32 T_CHART_nDecorationLimit(const NAV_VIEW_INFO* pNVI, S32 nPixels);
S64 T_CHART_s64WrapX(S64 dx);
// The port symbol of a site kind at a chart scale: bitmap and pen offset, FALSE for none.
BOOLEAN T_CHART_bPortSymbol(S32 eQualifier, S32 nChartScale, S32* pnBitmap, S32* pnOffset);
// The scale bar's length word v = ((ppm x metres + 512) >> 10) x scaling + 0x80000 in unsigned
// 32 bits: the bar is v >> 20 pixels long, its lower end at y - (v >> 21).
U32 T_CHART_u32ScaleBarWord(S32 nPixelsPerMMM, U32 nMeters, U32 u32Scaling);

// Where the scale bar goes for the point (nXPosition, nYPosition): its column x (moved right past
// the data boxes or the overlay readouts beside it), its lower end y0 and length n, and the
// label's box with its text (no label without a font). FALSE when the scale has no bar.
struct T_CHART_SCALE_BAR_BOX {
  S32 x, y0, n;
  S32 labelX, labelY, labelW, labelH;
  const SCALE_BAR_LENGTHS* pEntry;
  char acText[128];
};
BOOLEAN T_CHART_bScaleBarGeometry(const NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont,
                                  T_CHART_SCALE_BAR_BOX* pBox);
// The lowest row of a pane's scale bar, counted from the pane's bottom: above the notification
// bar (34 rows) that may cross the bottom of the screen.
constexpr S32 T_CHART_SCALE_BAR_FLOOR = 40;
// The label's centre row that keeps the whole bar, its shadow and its label at or above nFloor.
S32 T_CHART_nScaleBarCentreAbove(const NAV_VIEW_INFO* pNVI, S32 nFloor, const FONT_DEF* pFont);
// The first column right of the current view's overlay readouts over rows nMinY..nMaxY (0: none).
S32 T_CHART_nOverlayRight(S32 nMinY, S32 nMaxY);
// The first column right of what stands at a pane's left edge over rows nMinY..nMaxY: the
// readouts lying over the chart, and the scale bar with its label where the pane puts them (its
// bitmap's clip: 10 columns in, above the floor). 0 when nothing stands there.
S32 T_CHART_nLeftEdgeRight(const NAV_VIEW_INFO* pNVI, S32 nMinY, S32 nMaxY, const FONT_DEF* pFont);

