// The route information dialog of the navigation edit dialog frame (state NAV_EDIT_ROUTE_INFO):
// a route's points in order, the way from the boat to its first point and every leg between two
// points with its distance and bearing, and the route's creation time and point count. The units
// are those at opening and the legs are computed once; the boat's way is computed at each frame.
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "core/store/h_database.h"
#include "gfx/image/g_image_types.h"

constexpr S32 RTE_INFO_ROWS = 8;
constexpr U32 RTE_INFO_TEXT = 64;

typedef struct {
  S32 nRteTop;  // the first entry on screen; -1 is the current-position row
  U32 nIndex;
  ROUTE Route;
  U32 nLang;
  UNIT_TYPE unitsBRG;
  UNIT_TYPE unitsDTG;
  double fBRG[NAV_MAX_ROUTE_POINTS];  // bearing of leg k (point k to k + 1), in unitsBRG
  double fDTG[NAV_MAX_ROUTE_POINTS];  // distance of leg k, internal unit
} RTE_INFO;

// One row on screen: "Current Position" or a point's name, and the distance and bearing of the
// boat's way to point 0 (on the same line) or of the leg after the point (16 pixels lower);
// empty when there is none.
struct RTE_INFO_ROW {
  S32 nEntry;
  char sName[RTE_INFO_TEXT];  // 8-bit text (a 16-bit name narrowed)
  char sDistance[RTE_INFO_TEXT];
  char sBearing[RTE_INFO_TEXT];
};

// Opens the dialog for route slot nIndex (0 to 49; nothing opens for another).
void T_NAV_EDIT_vRouteInfoSetup(U32 nIndex, DB_TEXT_TABLE pTitle);
// For the frame (RES_NAV_EDIT held): EXIT and the cursor key of state 9, the drawing.
BOOLEAN T_NAV_EDIT_bRouteInfoKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vRouteInfoRender(BITMAP* pBitmap);
// The rows on screen (at most 8) and the footer ("Created: time", the date, "%d Waypoints").
U32 T_NAV_EDIT_u32RouteInfoRows(RTE_INFO_ROW* pRows, U32 u32Max);
void T_NAV_EDIT_vRouteInfoFooter(char* pcCreated, char* pcDate, char* pcCount);
// A copy of the record (tools and tests).
RTE_INFO T_NAV_EDIT_sGetRteInfo(void);
