// The lake-chart render: the library's render parameters from the pane's view and the depth
// settings of the base layer or of the overlay, the library's draw into its 8-bit palette image
// (stopped through the abort callback when the chart task asks), and the conversion of that
// image into the pane's RGB565 bitmap. Runs inside the chart-source dispatch with
// RES_CHART_GENERIC held.
#pragma once

#include "chart/task/t_chart_types.h"
#include "base/types.h"
#include "lakechart/cl_library.h"

// 0x80000000 when the pane bitmap was filled or no lake chart is open; 0x8100 when nothing was
// drawn (the overlay's folder is gone, the library failed or was stopped).
U32 U_CHART_GENERIC_vRenderChart_Shoalcraft(NAV_VIEW_INFO* pNVI, BOOLEAN bRight);
// The library's abort callback: TRUE when the chart task asked the detailed render to stop.
BOOLEAN U_CHART_GENERIC_bAbortCallBack_Shoalcraft(void);

// The render parameters of a view (what the render hands to the library); FALSE with 0x8100 in
// *pu32Result when the settings' layer is unusable.
BOOLEAN U_CHART_GENERIC_bShoalcraftParams(const NAV_VIEW_INFO* pNVI, BOOLEAN bRight, const char* pcChartPath,
                                          ClRenderChartParams* pParams);
// RGB565 of a palette colour: (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3.
COLOR U_CHART_GENERIC_colorOfPalette(ClColor c);
// The index image into the bitmap: source row 0 at the top, each index through the palette.
void U_CHART_GENERIC_vIndexToRgb565(const ClBitmap* pImage, const ClPalette* pPalette, BITMAP* pBitmap);
