// Aerial-photo charts: files in the chart record format whose photo records (type 17) give the
// ground extent, pixel size, zoom levels and image file name of top-down aerial photos. The
// walks collect all photos, the photos meeting a view, or those meeting a view at the zoom
// level of a range, ten per call, optionally only those whose image file is on the card.
//
// The file: presence mark 0x1103EF70 at offset 4; a type-16 aerial chart header (at least 130
// data bytes) directly followed by a type-4 record whose first UINT32 is the offset of the
// photo list: photo records and group boxes (type 19) up to a type-0 record.
#pragma once

#include "engine/ch2/ch2_record.h"

constexpr ERRORCODE AP_NOT_AERIAL = 0x10040001u;
constexpr ERRORCODE AP_NO_HEADER = 0x10040005u;
constexpr ERRORCODE AP_MORE = 0x1004000Du;
constexpr ERRORCODE AP_NONE = 0x1004000Eu;
constexpr ERRORCODE AP_ERR_STRUCTURE = 0x40001u;
constexpr ERRORCODE AP_ERR_HEADER_SHORT = 0x40008u;
constexpr SINT AP_PHOTOS = 10;
constexpr UINT32 AP_HEADER_LENGTH = 130;

typedef struct ap_latlong_tag {
  SINT ilongitude;   // Mercator x
  SINT ilatitude;    // Mercator y
} AP_LATLONG;

typedef struct ap_view_corners_tag {
  AP_LATLONG sLowerLeft;
  AP_LATLONG sUpperRight;
} AP_VIEW_CORNERS;

typedef struct ap_topdown_info_tag {
  UCHAR ucFilePath[256];   // the image file name, terminated
  AP_VIEW_CORNERS sAreaCovered;
  UINT32 usXResolution;
  UINT32 usYResolution;
  UINT32 usLowerRange;
  UINT32 usUpperRange;
} AP_TOPDOWN_INFO;

typedef struct ap_topdown_info_photos_tag {
  AP_TOPDOWN_INFO sAp_TopDown_Info[AP_PHOTOS];
  UINT16 iNoOfPhotos;
} AP_TOPDOWN_INFO_PHOTOS;

typedef struct ap_sectioncontext_tag {
  UINT32 usNextEntryAddress;   // the record to continue at
  UINT16 usNextEntryIndex;     // photos collected since the walk started
} AP_SECTIONCONTEXT;

// The aerial chart header's fields in file order (their meaning is not used by the system).
typedef struct ap_chartinfo_tag {
  UCHAR ucField1;
  UINT16 usField2;
  UINT32 ulField3;
  UINT16 ausField4[7];
  char acName1[9];
  char acName2[9];
  UINT32 aulField5[4];
  UINT16 ausField6[11];
  UCHAR ucField7;
  UINT16 usField8;
  UINT16 usField9;
  UCHAR ucField10;
  UCHAR ucField11;
  UINT16 usField12;
  UINT32 aulField13[7];
  UINT16 usField14;
  UINT32 ulField15;
  UINT16 usField16;
} AP_CHARTINFO;

// The record cursor for aerial-photo files (the chart record cursor's twins).
void ap_SetRecordContext(RECORDCONTEXT2* context, SINT chartId, UINT32 address);
void ap_SetRecordPointer(RECORDCONTEXT2* context, UINT32 address);
void ap_SetRecordReadingType(RECORDCONTEXT2* context, SINT type);
void ap_MoveRecordPointer(RECORDCONTEXT2* context, UINT32 n);
void ap_NextRecord(RECORDCONTEXT2* context);
UINT16 ap_GetRecordTypeAndLength(RECORDCONTEXT2* context);
UINT16 ap_GetNextRecordTypeAndLength(RECORDCONTEXT2* context);
UINT16 ap_FindRecord(RECORDCONTEXT2* context, UINT16 type);
BOOL ap_IsEndOfRecord(const RECORDCONTEXT2* context);
BOOL ap_IsRecordDeleted(const RECORDCONTEXT2* context);
SINT ap_CheckBoundingBoxesInMeters(S32 l1, S32 b1, S32 r1, S32 t1, S32 l2, S32 b2, S32 r2, S32 t2);

ERRORCODE ap_ChartPresence(SINT chartId);
ERRORCODE ap_ChartInfo(SINT chartId, AP_CHARTINFO* info);
ERRORCODE ap_GetBestTopdownPhotosInfoInView(SINT chartId, SINT restart, FLOAT range, const AP_VIEW_CORNERS* view,
                                            AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos);
ERRORCODE ap_GetBestTopdownPhotosInfoInViewInDevice(SINT chartId, SINT restart, FLOAT range,
                                                    const AP_VIEW_CORNERS* view, AP_SECTIONCONTEXT* section,
                                                    AP_TOPDOWN_INFO_PHOTOS* photos);
ERRORCODE ap_GetTopdownPhotosInfoInView(SINT chartId, SINT restart, const AP_VIEW_CORNERS* view,
                                        AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos);
ERRORCODE ap_GetTopdownPhotosInfoInViewInDevice(SINT chartId, SINT restart, const AP_VIEW_CORNERS* view,
                                                AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos);
ERRORCODE ap_GetAllTopDownHandles(SINT chartId, SINT limit, SINT restart, AP_SECTIONCONTEXT* section,
                                  AP_TOPDOWN_INFO_PHOTOS* photos);
ERRORCODE ap_GetTopDownHandlesInDevice(SINT chartId, SINT limit, SINT restart, AP_SECTIONCONTEXT* section,
                                       AP_TOPDOWN_INFO_PHOTOS* photos);
// The zoom level of a range: floor(3.5 + log2(range)); ranges that are not positive give -1000.
SINT ap_ZoomLevelOfRange(FLOAT range);
