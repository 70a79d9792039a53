// Layers and features of a chart map: the layer list walk (ch2_GetLayer), the feature walk
// (ch2_GetFeature, one feature per call even when one record holds many), the layer count with
// the map's depth list, the 256 layer switches, the relation data of relation features, and
// the view tests the feature walk applies.
#pragma once

#include "engine/ch2/ch2_mapcontext.h"

typedef struct attributespresent2_tag {
  UINT32 ulAttributeBitMask1;
  UINT32 ulAttributeBitMask2;
} ATTRIBUTESPRESENT2;

typedef struct maplayer2_tag {
  UCHAR ucLayerCode;
  UINT16 usLayerDescription;
  S32 slLimitLower;   // tenths of the unit
  S32 slLimitUpper;
  DOUBLE dLimitLower;  // units
  DOUBLE dLimitUpper;
  UINT32 ulAddressOfFirstFeatureRecord;
  UINT32 ulAddressOfSpatialDataRecordOrCategoryOfAnnotation;
  ATTRIBUTESPRESENT2 sAttributesPresentMask[256];   // by object code
} MAPLAYER2;

typedef enum processstate2_tag {
  LAYERSTATE_NONESPECIFIED2 = 0,
  LAYERSTATE_LAYERSPECIFIED2 = 1,
  LAYERSTATE_RETRIVED_FEATURE2 = 2,
  LAYERSTATE_ENDOF_RECORD2 = 3,
  LAYERSTATE_ENDOF_LAYER2 = 4,
  LAYERSTATE_BUFFER_FULL2 = 5,
  LAYERSTATE_BUFFER_RETURNED2 = 6,
} PROCESSSTATE2;

typedef struct layercontext2_tag {
  UCHAR ucUnitOfMeasure;              // 2 metres, 3 feet, 4 fathoms for depth-carrying codes, else 0
  UINT16 iLayerNumber;                // not set by the reader
  UINT16 iCurrentDepthLayerNumber;    // depth-area layers (code 38) in a row up to this one
  MAPLAYER2 sLayerInformation;
  UINT32 ulAddressOfNextFeature;
  PROCESSSTATE2 usCurrentState;
} LAYERCONTEXT2;

typedef struct featureinfo2_tag {
  SCHAR cMinZoomLevel;
  SCHAR cMaxZoomLevel;
  UCHAR ucS57Type;
  SLONG lLatitudeCoordinates;    // a point's Mercator y
  SLONG lLongitudeCoordinates;   // a point's Mercator x
  SLONG lxViewCoordinates;       // the point in screen pixels when a point test placed it
  SLONG lyViewCoordinates;
  FLOAT fValue;
  BOOL bGroupFlag;               // bit 14 of the record word
} FEATUREINFO2;

typedef struct featurecontext2_tag {
  FEATUREINFO2 sFeatureRecordInfo;
  UINT16 usRecordTypeOfFeature;
  UINT32 ulVectorOrRelationDataAddress;
  UINT32 usLengthOfRelationData;
  BOOL bIsFeatureRecord;   // 1: the next call reads a new record
  BOOL bCheckWithinView;   // the remaining points of a multiple-point record need the point test
  UINT32 usLengthOfAttributeData;
  UINT32 ulAddressOfStartOfAttributes;
  UINT32 ulAddressOfNextAttribute;
  SLONG slCurrentAttributePosition;
  ATTRIBUTESPRESENT2 sAttributesPresentMask;
  UCHAR ucUnitOfMeasure;
  SLONG slLowerLeftLonInMercatorMeters;
  SLONG slLowerLeftLatInMercatorMeters;
  // The box tested by the box filters: chart-view pixels for boxes in grid units, Mercator
  // metres for boxes in metres.
  SINT iLowerLeftLonInPixels;
  SINT iLowerLeftLatInPixels;
  SINT iUpperRightLonInPixels;
  SINT iUpperRightLatInPixels;
} FEATURECONTEXT2;

// Relation data of a relation feature: up to 128 pairs per call.
constexpr SINT CH2_RELATION_PAIRS = 128;
typedef struct relationitem2_tag {
  UCHAR ucKind;
  UINT32 ulValue;
} RELATIONITEM2;
typedef struct relationdata2_tag {
  RELATIONITEM2 sPair[CH2_RELATION_PAIRS];
  SINT iCount;
  UINT32 ulNextAddress;   // where a call with restart 0 goes on
} RELATIONDATA2;

// ch2_GetFeature flags.
constexpr SINT CH2_FEATURE_VIEW_TESTS = 1;
constexpr SINT CH2_FEATURE_ZOOM_TEST = 2;

inline UCHAR ch2_GetLayerTypeFromLayerCode(UCHAR code) { return code & 3; }
inline UCHAR ch2_GetLayerIDFromLayerCode(UCHAR code) { return code & 0xFC; }

ERRORCODE ch2_GetLayer(MAPCONTEXT2* map, LAYERCONTEXT2* layer, SINT restart);
ERRORCODE ch2_GetFeature(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature, SINT flags);
ERRORCODE ch2_CountLayers(MAPCONTEXT2* map);
ERRORCODE ch2_SetAllLayersOn(MAPCONTEXT2* map);
ERRORCODE ch2_SetAllLayersOff(MAPCONTEXT2* map);
ERRORCODE ch2_SetLayerOn(MAPCONTEXT2* map, UCHAR code);
ERRORCODE ch2_SetLayerOff(MAPCONTEXT2* map, UCHAR code);
UINT32 ch2_IsLayerOn(const MAPCONTEXT2* map, UCHAR code);
ERRORCODE ch2_CopyLayerOnOffFlags(MAPCONTEXT2* destination, const MAPCONTEXT2* source);
ERRORCODE ch2_GetRelationData(SINT chartId, const FEATURECONTEXT2* feature, RELATIONDATA2* buffer, SINT restart);
ERRORCODE ch_ResetFeatureContext(FEATURECONTEXT2* feature);

// View tests: 0 outside (skip), 1 partly inside, 2 inside. The point tests write the point's
// view coordinates into the feature.
SINT ch2_NoFilter(const MAPCONTEXT2* map, FEATURECONTEXT2* feature);
SINT ch2_WithinZoomRange(const MAPCONTEXT2* map, FEATURECONTEXT2* feature);
SINT ch2_CheckBoundBoxInMeters(const MAPCONTEXT2* map, FEATURECONTEXT2* feature);
SINT ch2_CheckBoundBoxInPixels(const MAPCONTEXT2* map, FEATURECONTEXT2* feature);
SINT ch2_PointWithinView(const MAPCONTEXT2* map, FEATURECONTEXT2* feature);
SINT ch2_PointWithoutFilter(const MAPCONTEXT2* map, FEATURECONTEXT2* feature);

// The value word of valued points and soundings: bits 0-13 a signed number, bits 14-15 its
// scale (x0.1, x1, x10, x100).
FLOAT ch2_DecodeValueWord(UINT16 word);
