// Background rendering of the chart panes into the image pool: where a pane looks, which chart
// and map serve that place and scale, whether an existing image will do, the overlay composite,
// the checkpoint between layers and the GPS error state of the panes.
#pragma once

#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_types.h"
#include "engine/ch2/ch2_directory.h"

enum GPS_STATE : U8 {
  GPS_STATE_NONE = 0,
  GPS_STATE_NO_RECEIVER = 1,
  GPS_STATE_NO_FIX = 2,
  GPS_STATE_FIX = 3,
};

BOOLEAN T_CHART_bBackgroundRender(U32 nChartScale, CHART_TYPE eChartType);
ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eChartFileType, S32 nChartScale, const POINT* pptCenterMM,
                              MAPCONTEXT2* pMapContext, POINT* pptCenterRel, S32 nAllowedOverzoomLevels,
                              S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN bOldEyes);
void T_CHART_vInitializeMapContext(MAPCONTEXT2* pMapContext, S32 nSizeX, S32 nSizeY);
BOOL T_CHART_bCheckpointDetailed(void);
BOOL T_CHART_bAbortDetailedRender(void);
BOOLEAN T_CHART_bRendering(void);
BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatLat, S32* pnBoatLon, float* pfBoatHeading);

// One composite pixel: the base pixel where the overlay holds the transparent key 0xF81F, else
// each RGB565 channel ((256 - t) x b + t x o) >> 8.
COLOR T_CHART_colorBlend(COLOR o, COLOR b, U8 t);
// The composite of a base-only and an overlay-only image into a third.
void T_CHART_vBlendImages(BITMAP* pDest, const BITMAP* pOverlay, const BITMAP* pBase, U8 t);
// Pixels per 2^20 metres of a prepared map context: (resolution y x 2^20 + h / 2) / h, shifted
// right by the zoom scaling (left for an over-zoomed map); 0 for a map without height.
S32 T_CHART_nPixelsPerMMMOfMap(const MAPCONTEXT2* pMapContext);
// Wraps x at +-20,038,300 and clamps y to +-15,433,198.
POINT T_CHART_ptWrapClamp(S64 x, S64 y);

// The render's state (tests and the layer-code callbacks of the detailed render).
GPS_STATE T_CHART_eGPSState(void);
NAV_VIEW_INFO* T_CHART_pRenderView(void);
CHART_IMAGE* T_CHART_pRenderImage(void);
void T_CHART_RENDER_vResetForTest(void);

// Told after every background render of a pane (tools and tests; null: nobody): the chart type,
// the result, whether the image is complete, the scale and the milliseconds it took.
typedef void (*T_CHART_RENDER_OBSERVER)(CHART_TYPE eChartType, ERRORCODE eResult, BOOLEAN bComplete, S32 nChartScale,
                                        U32 u32Ms);
void T_CHART_vSetRenderObserver(T_CHART_RENDER_OBSERVER pfnObserver);
