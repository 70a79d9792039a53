// The chart reader's map context and its parts: the record cursor, the map header, the zoom, the
// view on the map and the view in the file's grid units, the layer walk and switches, and the
// depth list. Also the chart reader's result codes.
#pragma once

#include "engine/ch2/ch2_read.h"
#include "engine/engine_types.h"

// Result codes of the chart reader.
constexpr ERRORCODE CH2_ZOOM_ABOVE_LIMIT = 0x10008101u;   // zoom power above the map's limit
constexpr ERRORCODE CH2_ZOOM_BELOW_ZERO = 0x10008102u;    // zoom power below 0 (clamped to 0)
constexpr ERRORCODE CH2_BUFFER_FULL = 0x10008103u;        // output buffer full, call again
constexpr ERRORCODE CH2_OUTSIDE = 0x10008104u;            // point outside the map or the view
constexpr ERRORCODE CH2_DIRECTORY_FULL = 0x10008105u;     // map directory full
constexpr ERRORCODE CH2_NO_CHART = 0x1000810Du;           // presence mark missing
constexpr ERRORCODE CH2_NO_EXTENT = 0x1000810Eu;          // nothing to fit
constexpr ERRORCODE CH2_NO_MORE_LAYERS = 0x10008110u;
constexpr ERRORCODE CH2_NO_MORE_FEATURES = 0x10008111u;
constexpr ERRORCODE CH2_CHAIN_CONTINUES = 0x10008112u;    // the next chain continues the part
constexpr ERRORCODE CH2_NO_LANGUAGE = 0x10008113u;
constexpr ERRORCODE CH2_NO_BLUE_PAGES = 0x10008126u;
constexpr ERRORCODE CH2_NO_MORE_TABLES = 0x10008127u;
constexpr ERRORCODE CH2_TEXT_INDEX_FULL = 0x10008128u;
constexpr ERRORCODE CH2_ERR_NO_MAP_DIRECTORY = 0x8101u;
constexpr ERRORCODE CH2_ERR_LATITUDE = 0x8105u;           // Mercator y outside +-15433198
constexpr ERRORCODE CH2_ERR_LONGITUDE = 0x8106u;          // Mercator x outside +-20038300
constexpr ERRORCODE CH2_ERR_DIVISION = 0x810Bu;           // division by zero, map without resolution
constexpr ERRORCODE CH2_ERR_STEP = 0x810Eu;               // rounding step of 0
constexpr ERRORCODE CH2_ERR_NOT_MAP_HEADER = 0x8118u;
constexpr ERRORCODE CH2_ERR_NO_LAYER = 0x8119u;           // feature asked for with no layer selected
constexpr ERRORCODE CH2_ERR_NOT_RELATION = 0x811Au;
constexpr ERRORCODE CH2_ERR_NO_LANGUAGE_DIRECTORY = 0x811Cu;
constexpr ERRORCODE CH2_ERR_LANGUAGE_INDEX = 0x8126u;
constexpr ERRORCODE CH2_ERR_DAMAGED = 0x8130u;            // an item, count or offset leaves its record

// Mercator limits of the chart reader.
constexpr S32 CH2_MAX_X = 20038300;
constexpr S32 CH2_TURN_X = 40076600;
constexpr S32 CH2_MAX_Y = 15433198;

// A record cursor. A map context begins with one.
typedef struct recordcontext2_tag {
  CHARTCONTEXT2 sChartContext;
  UINT16 usRecordType;                       // the whole record word of the record last read
  UINT32 ulRecordLength;                     // the value of its length field
  UCHAR ucNoOfBytesForLengthsWithinRecord;   // 1, 2 or 4
  UINT32 ulRecordAddress;                    // first data byte
  UINT32 ulNextRecordAddress;                // the following record's word
} RECORDCONTEXT2;

typedef struct limits2_tag {
  SINT iMaxScale;
  SINT iMaxOvz;
} LIMITS2;

// One map. iMapId is -1 when no map is set.
typedef struct mapheader2_tag {
  SINT iChartDeviceId;
  SINT iMapId;
  SINT iMaxScale;
  UINT16 usMapCode;
  SINT16 usMapType;
  S32 slLeftInMercatorMeters;
  S32 slBottomInMercatorMeters;
  S32 slRightInMercatorMeters;
  S32 slTopInMercatorMeters;
  UINT16 usMapTitle;
  UINT16 usMapNotes;
  S32 slResolutionX;   // grid width x 2^14 once loaded
  S32 slResolutionY;   // grid height x 2^14 once loaded
  UINT16 usIntendedUsage;
  UINT16 usUsageLimitations;
  S32 slRangeUpper;
  S32 slRangeLower;
  UINT32 ulAddressOfSpatialDataRecordForMap;
  UINT32 ulAddrOfTheFirstMapLayerRec;
  FLOAT fMaxField;
  FLOAT fMinField;
  LIMITS2 sEnvLim;
} MAPHEADER2;

typedef struct mapzoom2_tag {
  SINT iScaling;   // one screen pixel is 2^iScaling absolute pixels
  S32 slMsize;
  S32 slGCSizeX;   // graphic context in absolute pixels
  S32 slGCSizeY;
  FLOAT fMmPixX;   // metres per absolute pixel
  FLOAT fMmPixY;
  FLOAT fEle;      // 2^iScaling
  FLOAT fCve;      // left edge in degrees
  FLOAT fCvf;      // fMmPixX in degrees
  FLOAT fCvd;      // right edge in degrees
} MAPZOOM2;

// The view on the map: fRange is the chart range in nautical miles.
typedef struct mapview2_tag {
  POINT sPointScreenOrg;   // absolute pixel at the lower-left corner of the graphic context
  POINT sPointLeftBottom;
  POINT sPointRightTop;
  POINT sPointMiddle;
  POINT sLeftBottomInMM;
  POINT sRightTopInMM;
  FLOAT fRange;
  POSITION sGridMiddle;    // minutes of arc
  FLOAT fGridStep;         // minutes of arc
  FLOAT fGridKlat;
} MAPVIEW2;

// The view in grid units, which the feature and vector readers work from. The origin words
// hold signed values (a view left of or below the map).
typedef struct chartview2_tag {
  SINT iZoomLevel;
  SINT iScaling;
  UINT32 ulViewOrigX;
  UINT32 ulViewOrigY;
  UINT32 ulViewSizeX;
  UINT32 ulViewSizeY;
} CHARTVIEW2;

typedef struct videomemorysize2_tag {
  SINT iWidth;
  SINT iHeight;
} VIDEOMEMORYSIZE2;

typedef struct mapcontext2_tag {
  RECORDCONTEXT2 sRecordContext;
  MAPHEADER2 sMapHeader;
  MAPZOOM2 sMapZoom;
  MAPVIEW2 sMapView;
  CHARTVIEW2 sChartView;
  UINT16 usNumberOfLayers;
  UINT16 usCurrentLayerNumber;
  UINT32 ulAddrOfTheNextMapLayerRec;
  UINT32 ulLayerOnOffFlags[8];
  SINT slDepthValuesList[4];
  VIDEOMEMORYSIZE2 sVideoSize;
} MAPCONTEXT2;
