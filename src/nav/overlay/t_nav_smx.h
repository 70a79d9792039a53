// The live chart on the chart panes: what the renderer works out around the rasters. So far the
// ground size of the cursor's neighbourhood that the "Delete" entry of the "Soundmesh" menu is
// offered for.
#pragma once

#include "base/types.h"
#include "chart/task/t_chart_types.h"

// The delete neighbourhood from the scale bar's length L (metres), the Mercator scaling S of the
// view centre's northing and the view's pixels per 2^20 Mercator metres: *pdGround the ground
// metres of 1,024 pixels, L x 2^30 / (ppm x ((L x S) >> 10)), and *pdDiameter those of 64 pixels,
// L x 2^26 / (same), in 64-bit arithmetic. FALSE (nothing written) when the divisor is 0 or
// negative.
BOOLEAN T_NAV_SMX_bDeleteGround(U32 u32BarMetres, U32 u32Scaling, S32 nPixelsPerMMM, double* pdGround,
                                double* pdDiameter);
// The same for a chart scale (its scale-bar row in the current distance unit) and a view centre's
// northing; FALSE for a scale outside 8 to 25 (no delete entry is offered then).
BOOLEAN T_NAV_SMX_bDeleteNeighbourhood(S32 nChartScale, S32 nCentreNorthingMM, S32 nPixelsPerMMM, double* pdGround,
                                       double* pdDiameter);

// ---- Community tile outlines

// The live-charting task's community tiles as the outlines see them: whether tiles are shown at
// the view's pixels per metre, how many tiles lie in a box (degrees), and the next tile's box
// with its flag word (1 the last tile, 2 drawn, 4 the west edge, 8 the north edge). A null entry
// (the default until the live-charting task offers them) means no tiles.
struct T_NAV_SMX_SEAMS {
  BOOLEAN (*U_SOCIALDATAMNG_bDisplayChartTiles)(S32 nPixelsPerMMM);
  S32 (*U_SOCIALDATAMNG_s32EnumerateChartTiles)(double dMinLat, double dMaxLat, double dMinLon, double dMaxLon);
  U32 (*U_SOCIALDATAMNG_u32GetNextChartTile)(double* pdMinLat, double* pdMaxLat, double* pdMinLon, double* pdMaxLon);
};
void T_NAV_SMX_vSetSeams(const T_NAV_SMX_SEAMS* pSeams);  // null: the defaults
// The outlines of the community tiles in the view (the pane's outline setting on and tiles shown
// at its scale): each tile flagged 2 drawn in chart-engine colour 9, its north and west edges
// only when flagged 8 and 4; the walk ends at the tile flagged 1, or after as many tiles as the
// enumeration counted.
void T_NAV_vRenderSocialFrames(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane);
