// Area portrayal: per feature of an area layer a draw style, up to ten outline styles and up
// to ten fill passes, decided from the layer's table entry and the class rules; the polygon is
// scan-converted once, painted once per pass, outlined, and added to the inverse fill mask.
#pragma once

#include "engine/pl/pl_frame.h"

constexpr SINT PL_MAX_STYLES = 10;
// The most values of an attribute list the rules read.
constexpr UINT32 PL_MAX_LIST_VALUES = 15;

typedef struct line_data_tag {
  WL_COLOR LineColor;
  UCHAR LineType;    // pattern index of slot 0; 0 solid
  UCHAR PixelSize;
  UCHAR Mode;        // raster mode, 0 copy
} LINE_DATA;

typedef struct area_data_tag {
  WL_COLOR AreaColor;
  PTTRNTYPE AreaPttrnType;    // pattern slot
  PTTRNTABLENDX AreaPttrnNdx; // 99 solid
} AREA_DATA;

typedef struct area_layerdata_tag {
  SINT DrawStyle;   // 1 nothing, 2 fill and outline, 3 outline only, 4 fill only
  UCHAR NumOfLines;
  LINE_DATA BorderData[PL_MAX_STYLES];
  UCHAR NumOfAreas;
  AREA_DATA AreaData[PL_MAX_STYLES];
} AREA_LAYER_DATA;

// Depth limits that mean "unknown".
constexpr SLONG PL_DEPTH_UNKNOWN_1 = 0x7FFFFFFE;
constexpr SLONG PL_DEPTH_UNKNOWN_2 = 0x7FFFFFFF;

typedef struct area_layerinfo_tag {
  UCHAR ucLayerCode;
  SLONG slDepthLower;   // tenths of the layer's unit (layer 38)
  SLONG slDepthUpper;
  UCHAR ucUnitOfMeasure;
  UCHAR ucSafetyContour;
  PL_DEPTHUNIT DepthUnit;
  PL_DISPLAYMODE DispMode;
  PL_TOGGLE PortogueseSeabedAreaOn;
} AREA_LAYER_INFO;

ERRORCODE pltr_DrawAreaLayer(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* settings, MAPCONTEXT2* map, LAYERCONTEXT2* layer,
                             BOOL* drgAreaFound);
ERRORCODE pl_ProcessAreaData(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_INFO* request, AREA_LAYER_DATA* data);
ERRORCODE pltr_DrawDrgArea(PLTK_WINDOWINFO* info, MAPCONTEXT2* map, PLT_CONSTDBASE* settings, UCHAR layerNumber,
                           BOOL* noMoreLayers);

// Class rules.
ERRORCODE pl_ProcessFeatureAdmare(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessRestrnAttr(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessAnchorageObj(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessFeatureFshfac(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessFeatureSbdare(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessFeatureBuaare(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessFeatureLakare(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessFeatureLndrgn(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessMilitaryObj(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessFeatureObstrn(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessResareFeature(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessFeatureIceare(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessFeatureVegatn(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
ERRORCODE pl_ProcessFeatureRivers(MAPCONTEXT2* map, FEATURECONTEXT2* feature, AREA_LAYER_DATA* data);
