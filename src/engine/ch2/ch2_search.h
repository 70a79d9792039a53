// Chart searches: the areas holding a position, the lines and points nearest to it (handed
// out one by one from batches of the ten nearest), and the features of a chart found by their
// identifier (attribute 191), over all maps or the maps and features inside a box.
#pragma once

#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_directory.h"

constexpr ERRORCODE CH2_ID_NOT_FOUND = 0x1000812Bu;
constexpr ERRORCODE CH2_ERR_NOT_STARTED = 0x8104u;
constexpr SINT CH2_NEAREST = 10;

typedef struct searchcriteria2_tag {
  UCHAR ucS57Type;              // object code wanted, 0 any
  UINT32 ulUNIQID;              // identifier wanted, 0 any
  UINT16 usVALFLAG;             // 0 no valued points, 1 only valued points, else all points
  SLONG lLatitudeCoordinates;   // the position in Mercator metres
  SLONG lLongitudeCoordinates;
  FLOAT fMaxDistance;           // 0: no limit
} SEARCHCRITERIA2;

typedef struct searchcontext2_tag {
  UCHAR ucValidString[6];       // "VALID" while a search is under way
  SEARCHCRITERIA2 sCriteria;
  FEATURECONTEXT2 sNearestTable[CH2_NEAREST];
  FLOAT fDistanceTable[CH2_NEAREST];
  FLOAT fMaxDist;               // the largest distance of the previous batch
  SINT iNearestCount;
  SINT iNearestIdx;
  SINT iSameDistNum;            // features of earlier batches to pass over
  SINT iSameDistIdx;
} SEARCHCONTEXT2;

// Results of the multiple-identifier search: entry i pairs a map context and a feature.
typedef struct searchresultset2_tag {
  UINT32 ulCount;
  MAPCONTEXT2 sMap[CH2_NEAREST];
  FEATURECONTEXT2 sFeature[CH2_NEAREST];
} SEARCHRESULTSET2;

typedef struct findbyidrequest2_tag {
  S32 slLeft, slBottom, slRight, slTop;   // the box in Mercator metres
  const MAPDIRECTORY2* psDirectory;
  UINT32 ulIdentifier;
  MAPCONTEXT2* psMap;
  FEATURECONTEXT2* psFeature;
} FINDBYIDREQUEST2;

typedef struct findbyidsrequest2_tag {
  S32 slLeft, slBottom, slRight, slTop;
  const MAPDIRECTORY2* psDirectory;
  const UINT32* pulIdentifiers;
  SINT iNumberOfIdentifiers;
  SEARCHRESULTSET2* psResults;
} FINDBYIDSREQUEST2;

ERRORCODE ch2_FindArea(MAPCONTEXT2* map, UCHAR layerCode, FEATURECONTEXT2* feature, SEARCHCONTEXT2* search,
                       SINT restart, SINT viewFilter, SINT allLayers, SINT nearestBox);
ERRORCODE ch2_FindLine(MAPCONTEXT2* map, UCHAR layerCode, FEATURECONTEXT2* feature, SEARCHCONTEXT2* search,
                       SINT restart, SINT viewFilter, SINT allLayers, SINT verticesOnly);
ERRORCODE ch2_FindPoint(MAPCONTEXT2* map, UCHAR layerCode, FEATURECONTEXT2* feature, SEARCHCONTEXT2* search,
                        SINT restart, SINT viewFilter, SINT allLayers);
ERRORCODE ch2_FindPointByID(SINT chartId, const MAPDIRECTORY2* directory, UINT32 identifier, MAPCONTEXT2* map,
                            FEATURECONTEXT2* feature);
ERRORCODE ch2_FindPointByIDInArea(SINT chartId, FINDBYIDREQUEST2* request);
// Collects one result per listed identifier. A request whose stored count plus its number of
// identifiers exceeds ten answers 0x10008103 and writes nothing; no copy goes beyond entry 9.
ERRORCODE ch2_FindPointByMultipeIDsInArea(SINT chartId, FINDBYIDSREQUEST2* request);

ERRORCODE ch2_InitNearest(SEARCHCONTEXT2* search, SINT restart);
ERRORCODE ch2_AddNewNearest(SEARCHCONTEXT2* search, SINT restart, FLOAT distance, const FEATURECONTEXT2* feature);
BOOL ch2_FeatureMatching(MAPCONTEXT2* map, FEATURECONTEXT2* feature, const SEARCHCRITERIA2* criteria);
BOOL ch2_LayerMatching(const MAPCONTEXT2* map, UCHAR code, UCHAR wanted, SINT allLayers);
// 0.0 when the point (screen pixels) lies inside the area (outside every hole), -1.0 when not.
ERRORCODE ch2_PointInsidePolygon(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature,
                                 const POINT* point, FLOAT* distance);
// 2 when box 1 lies inside box 2, 0 when wholly beyond one side, else 1 (also for a box 1
// across the 180-degree meridian, its right below its left).
SINT ch2_CheckBoundingBoxesInMeters(S32 l1, S32 b1, S32 r1, S32 t1, S32 l2, S32 b2, S32 r2, S32 t2);
