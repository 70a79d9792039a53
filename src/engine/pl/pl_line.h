// Line portrayal: per feature of a line layer up to ten line styles (colour, dash pattern,
// width, raster mode) from the layer's table entry and the class rules for roads, rivers,
// depth contours, recommended tracks, cables, pipelines, navigation lines and shoreline
// constructions; every vector of the feature is stroked once per style. Also the depth unit
// conversion the area and line rules share.
#pragma once

#include "engine/pl/pl_area.h"

typedef struct line_layerdata_tag {
  UCHAR NumOfLines;   // 0: the feature is not drawn
  LINE_DATA LineData[PL_MAX_STYLES];
} LINE_LAYER_DATA;

typedef struct line_layerinfo_tag {
  UCHAR ucLayerCode;
  AP_VIEWTYPE APViewType;
  UCHAR ucDepthContour;
  PL_DEPTHUNIT DepthUnit;
  PL_DISPLAYMODE DispMode;
} LINE_LAYER_INFO;

// Layer units of chart objects.
constexpr UCHAR PL_UNIT_METRES = 2;
constexpr UCHAR PL_UNIT_FEET = 3;
constexpr UCHAR PL_UNIT_FATHOMS = 4;

ERRORCODE pltr_DrawLineLayer(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* settings, MAPCONTEXT2* map, LAYERCONTEXT2* layer);
ERRORCODE pl_ProcessLineData(MAPCONTEXT2* map, FEATURECONTEXT2* feature, LINE_LAYER_INFO* request, LINE_LAYER_DATA* data);
ERRORCODE pl_ProcessRoadgData(MAPCONTEXT2* map, FEATURECONTEXT2* feature, LINE_LAYER_INFO* request, LINE_LAYER_DATA* data);
ERRORCODE pl_ProcessRiversData(MAPCONTEXT2* map, FEATURECONTEXT2* feature, LINE_LAYER_INFO* request, LINE_LAYER_DATA* data);
ERRORCODE pl_ProcessDepthData(MAPCONTEXT2* map, FEATURECONTEXT2* feature, LINE_LAYER_INFO* request, LINE_LAYER_DATA* data);
ERRORCODE pl_ProcessRecTracks(MAPCONTEXT2* map, FEATURECONTEXT2* feature, LINE_LAYER_INFO* request, LINE_LAYER_DATA* data);
// value x factor / 1024 (truncating toward zero) from the display unit into the layer unit;
// 0x8104 with the value unchanged for an unknown unit.
ERRORCODE pl_ConvertDepthValue(SLONG* value, UCHAR layerUnit, PL_DEPTHUNIT displayUnit);
// plu_PrepareWLForDrawing with the line's mode, pixel size, colour, slot 0 and its line type.
ERRORCODE plr_PrepareWLForDrawingLines(LINE_DATA* line, GR_CONTEXT* gc);
