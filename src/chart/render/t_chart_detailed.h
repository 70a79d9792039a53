// Detailed map rendering: one complete chart picture drawn into a cached chart image for the
// background render, layer by layer through the portrayal library (or handed whole to the
// lake-chart or vector source), answering mail and the view task's pause between layers. A
// chain of layer-code callbacks hooks the aerial photos, the fill of uncovered pixels, the
// lat/lon grid and the first progress notice into the walk. Also the per-pane setters of the
// satellite option, the transparency control and the chosen chart layers.
#pragma once

#include "engine/xp/xp.h"
#include "chart/task/t_chart_types.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "engine/ch2/ch2_directory.h"
#include "engine/pl/pl_frame.h"

// The aerial-photo overlay styles ("SPCO").
enum REDERUDI_OVERLAY_STYLE : U32 {
  REDERUDI_OVERLAY_HIDDEN = 0,
  REDERUDI_OVERLAY_LAND = 1,
  REDERUDI_OVERLAY_LAND_AND_WATER = 2,
};

// The polygon-fill screens: 768 rows of 43 words of 32 bits (1376 columns).
constexpr U32 T_CHART_FILL_SCREEN_BYTES = 132096;
static_assert(T_CHART_FILL_SCREEN_BYTES == 768u * 43u * 4u);

// Layer codes the callback chain tests.
constexpr UCHAR T_CHART_LAYER_DEPTH_AREA = 38;
constexpr UCHAR T_CHART_LAYER_LAND_LINE = 61;
constexpr UCHAR T_CHART_LAYER_LAND_AREA = 62;
constexpr UCHAR T_CHART_LAYER_CLOSING = 92;  // a point layer: every callback fires on it
constexpr UCHAR T_CHART_LAYER_SPOT_SOUNDING = 140;

ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext,
                                     NAV_VIEW_INFO* pNVI, CHART_TYPE eChartType);

void T_CHART_vLayerCodeCallbackDrawAerialPhotos(PLTK_WINDOWINFO* info, UCHAR layerCode);
void T_CHART_vLayerCodeCallbackFillUnfilledAreas(PLTK_WINDOWINFO* info, UCHAR layerCode);
void T_CHART_vLayerCodeCallbackLatLonLines(PLTK_WINDOWINFO* info, UCHAR layerCode);
void T_CHART_vLayerCodeCallbackHidden(PLTK_WINDOWINFO* info, UCHAR layerCode);

void T_CHART_vSetSatelliteLayer(U32 u32Base, S32 s32Overlay, BOOLEAN bRight);
void T_CHART_bSetTransparencyRegister(BOOLEAN bRegister, BOOLEAN bRight);
BOOLEAN T_CHART_bTransparencyRegistered(BOOLEAN bRight);
void T_CHART_vResetLayerIndices(void);

// The chart-object text language of a user language (0 English and every language without
// chart texts), and the safety contour of the constant portrayal settings: "SCSD" in the depth
// unit, truncated, at most 255, 0 when unreadable.
S32 T_CHART_nChartTextLanguage(LANGUAGE eLanguage);
UCHAR T_CHART_u8SafetyContour(UNIT_TYPE eDepthUnit);
// The photo transparency of a render: "SPOT" (60 when unreadable), 100 without an enabled
// aerial-photo card or with the lake-chart source.
U32 T_CHART_u32PhotoTransparency(void);

// Told with every layer the chart walk drew and the callbacks that fired (tests; null: none).
typedef void (*T_CHART_DETAILED_TRACE)(const char* pcEvent, UCHAR layerCode);
void T_CHART_DETAILED_vSetTrace(T_CHART_DETAILED_TRACE pfnTrace);

// What the last render set up (tests): the window info's group switches and settings, whether
// the inverse mask was in use, the chart's ports and photo contexts handed to xp_Init.
struct T_CHART_DETAILED_REPORT {
  PLT_CONSTDBASE settings;
  BOOL bSpotSoundings;
  BOOLEAN bInverseMask;
  BOOLEAN bPhotos;
  BOOLEAN bCleared;
  int nLayerMode;  // 2 everything, 3 lists
  U32 u32Detail;   // the detail level the render used
  S32 nLanguage;
};
const T_CHART_DETAILED_REPORT& T_CHART_DETAILED_LastReport(void);
