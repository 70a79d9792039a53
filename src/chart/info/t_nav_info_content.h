// The chart information content: what is known about one position, turned into lines of the
// chart information window. The position, the lake-chart texts there, the sites of the ports
// tables near it (nearest first, within the limit of the view's range) and the port-services
// guide entries of the area. Runs in the chart-info task.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "engine/ch2/ch2_search.h"
#include "board/navmath/nav_records.h"
#include "engine/tide/tc.h"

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

// The ports-table lookups the window's searches share (pTable: a ports table): the site
// filter (qualifier, mode), the codes of up to nMax (at most 5) sites nearest x, y (their
// count), a site's position (chart-frame Mercator metres) and its name (at most u32Size - 1
// bytes).
ERRORCODE T_NAV_INFO_eSetSiteFilters(void* pTable, S32 nQualifier, S32 nMode, void* pFilter);
SINT T_NAV_INFO_nClosestPortCodes(void* pTable, S32 x, S32 y, SINT* pnCodes, SINT nMax);
ERRORCODE T_NAV_INFO_eGetPortCoord(void* pTable, U32 u32Code, POINT* pptMM);
ERRORCODE T_NAV_INFO_eGetPortName(void* pTable, SINT nCode, char* pcName, U32 u32Size);
// A ports-table text (up to its first zero, at most nMax bytes) into a caller's buffer of
// u32Size bytes, cut to fit and always ended.
void T_NAV_INFO_vCopyTableText(char* pcTo, U32 u32Size, const void* pText, size_t nMax);
