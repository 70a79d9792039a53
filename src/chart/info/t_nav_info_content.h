// The chart information content: what is known about one position, turned into lines of the
// chart information window. The position, the lake-chart texts there, the sites of the ports
// tables near it (nearest first, within the limit of the view's range) and the port-services
// guide entries of the area. Runs in the chart-info task.
#pragma once

#include "chart/task/t_chart_types.h"
#include "base/types.h"
#include "engine/ch2/ch2_search.h"
#include "gfx/image/g_image_types.h"
#include "board/navmath/nav_records.h"
#include "engine/tide/tc.h"

struct ais_DeviceInfo;

// The request handler: the window is open with "Retrieving Data" shown.
void T_NAV_INFO_vFill(POINT* pptMM, POSITION* ppos);
// Chart-engine content (sites and guide entries) for a navigation-frame point.
void T_NAV_INFO_vAddChartInfo(S32 x, S32 y);
// The lines of one guide object, in line order, joined into pcJoined (at most u32Size - 1
// bytes, always terminated); the count of present lines, 0 when an attribute read failed.
// The guide's 13 rows each read one attribute: abLines[k] marks line k present.
constexpr U32 PSG_LINE_COUNT = 11;
constexpr U32 PSG_LINE_BYTES = 256;
struct PSG_LINES {
  char acLine[PSG_LINE_COUNT][PSG_LINE_BYTES];
  bool abPresent[PSG_LINE_COUNT];
};
// Attribute source of a guide object: the ch2 reader, or a test's table.
typedef ERRORCODE (*PSG_ATTRIBUTE_READER)(void* pContext, ATTRIBUTEINFO2* pAttribute, SINT nCode);
typedef ERRORCODE (*PSG_RESOURCE_READER)(void* pContext, UINT16 u16Id, UCHAR* pText, UINT16* pu16Length);
BOOLEAN T_NAV_INFO_bComposeGuideLines(PSG_ATTRIBUTE_READER pfnRead, PSG_RESOURCE_READER pfnResource, void* pContext,
                                      PSG_LINES* pLines);
// Copies pSrc into pDst (room u32Size, always terminated) with every "&" written as "and".
void T_NAV_INFO_vCopyWithAnd(char* pDst, U32 u32Size, const char* pSrc, U32 u32SrcBytes);

// A service of a port: its code and type.
struct BP_SERVICE {
  SINT nCode;
  SINT nType;
};
constexpr U32 BP_MAX_SERVICES = 100;
constexpr U32 BP_SERVICE_TEXT = 88;
// A day of a station: the chart engine's tables (engine/tide/tc.h): up to 5 tide extremes
// (`DAILY_TIDES`), up to 11 current events (`DAILY_CURRENTS`), times as hhmmss.
constexpr ERRORCODE NAV_INFO_LINE_REFUSED = 0x1000811Fu;
constexpr ERRORCODE BP_NO_TEXT = 0x10010004u;

// Turns the object descriptions of the last search into lines: the first code-74 object is
// added and remembered, a later code-70 object replaces that line's value, any other object is
// added unless its text is shown; a refused line ends the conversion.
void T_NAV_INFO_vConvertObjectList(void);
constexpr U32 XP_MAX_OBJECTS = 100;
constexpr U32 XP_TEXT_BYTES = 254;

// The telephone and service lines of a port; 0x80000000, or 0x1000811F when the window
// refused a line.
ERRORCODE T_NAV_INFO_eGetPortServices(void* pBluePagesTable, void* pOtherTable, SINT nPortCode);

// Neighbours that tests answer (a null entry keeps the real call).
struct T_NAV_INFO_CONTENT_SEAMS {
  BOOLEAN (*bGetMapContext)(CHART_FILETYPE eType, const POINT* pptMM, MAPCONTEXT2* pMap, RESOURCECONTEXT2** ppRes);
  BOOLEAN (*bIsChartVendor)(void);
  BOOLEAN (*bEnumBegin)(double dLatitude, double dLongitude);
  const char* (*pcEnumNext)(void);
  void (*vEnumEnd)(void);
  void* (*pvPortTable)(S32 nIndex);
  ERRORCODE (*eSetSiteFilters)(void* pTable, S32 nQualifier, S32 nMode, void* pFilter);
  SINT (*nClosestPortCodes)(void* pTable, S32 x, S32 y, SINT* pnCodes, SINT nMax);
  ERRORCODE (*eGetPortCoord)(void* pTable, U32 u32Code, POINT* pptMM);
  ERRORCODE (*eGetSiteQualifier)(void* pTable, U32 u32Code, S32* pnQualifier);
  ERRORCODE (*eGetPortName)(void* pTable, SINT nCode, char* pcName, U32 u32Size);
  ERRORCODE (*eGetOtherDataByName)(void* pTable, SINT nCode, const char* pcName, char* pcValue, U32 u32Size);
  ERRORCODE (*eGetPrincipalServices)(void* pTable, SINT nCode, BP_SERVICE* pServices, U32 u32Max, U32* pu32Count);
  ERRORCODE (*eGetSubServices)(void* pTable, SINT nCode, BP_SERVICE service, BP_SERVICE* pServices, U32 u32Max,
                               U32* pu32Count);
  ERRORCODE (*eGetToken)(void* pTable, BP_SERVICE service, char* pcText, U32 u32Size);
  // The station's day (date as days since 1970 in the table's local time).
  ERRORCODE (*eDailyTides)(void* pTable, SINT nCode, S32 nDay, DAILY_TIDES* pDay);
  ERRORCODE (*eDailyCurrents)(void* pTable, SINT nCode, S32 nDay, DAILY_CURRENTS* pDay);
  void* (*pvOtherTable)(S32 nIndex);
  // The natural-language engine: its set-up, its object list (reset, one object loaded per
  // found feature of a kind 1 point, 2 line, 3 area), the descriptions' first object codes and
  // texts.
  void (*vXpInit)(S32 nLanguage, RESOURCECONTEXT2* pChart, RESOURCECONTEXT2* pPorts, RESOURCECONTEXT2* pPhotos,
                  S32 nDepthUnit);
  void (*vXpReset)(void);
  BOOLEAN (*bXpLoad)(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, SINT nKind);
  U32 (*u32XpCount)(void);
  U32 (*u32XpObjectCode)(U32 u32Index);
  BOOLEAN (*bXpText)(U32 u32Index, char* pcText, U32 u32Size);
  ERRORCODE (*eFind)(SINT nKind, MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch, SINT nRestart);
  // A copy of the waypoint in a slot, taken under RES_NAV_DATA; FALSE for an empty slot.
  BOOLEAN (*bGetWaypoint)(U32 u32Slot, WAYPOINT* pWaypoint);
  // The AIS target nearest the navigation-frame point within fMaxNm (the caller holds
  // RES_AIS_DATA).
  BOOLEAN (*bFindNearbyAisTarget)(const POINT* pPoint, FLOAT fMaxNm, ais_DeviceInfo** ppTarget);
  // The vector base map's objects at a position: the query, its item count, an item's icon,
  // attribute count and position, and an attribute's text.
  BOOLEAN (*bRavickInfo)(double dLatitude, double dLongitude);
  U32 (*u32RavickItems)(void);
  ICON* (*pGetRavickInfo)(U32 u32Item, U32* pu32Attributes, double* pdLatitude, double* pdLongitude);
  char* (*pcRavickInfoAttrib)(U32 u32Item, U32 u32Attribute, U32* pu32Length);
  // An item's depth in metres (FALSE without one).
  BOOLEAN (*bRavickDepth)(U32 u32Item, FLOAT* pfDepth);
};
void T_NAV_INFO_vSetContentSeams(const T_NAV_INFO_CONTENT_SEAMS* pSeams);
// The ports-table calls in use (also the chart-info task's nearest-site search).
const T_NAV_INFO_CONTENT_SEAMS& T_NAV_INFO_ContentSeams(void);
