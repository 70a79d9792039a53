// The live chart on the chart panes: what the renderer works out around the rasters. So far the
// ground size of the cursor's neighbourhood that the "Delete" entry of the "Soundmesh" menu is
// offered for.
#pragma once

#include "base/types.h"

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
