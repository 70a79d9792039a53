// The data manager's information windows: a route's points with the distance and bearing of every
// leg and of the way from the boat to its first point, and a recorded track's first point,
// closest point, point count, length and creation time. Popups of the manager (menu "Info"), the
// recorded-track window also on its own (INFO near a recorded track on the chart). The texts
// each window shows are built by the line functions (drawing, tests, tools).
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "nav/manager/t_nav_group.h"

constexpr U32 NAV_INFO_ROWS = 9;      // rows of the route window on screen
constexpr U32 NAV_INFO_TEXT = 64;     // bytes of a shown text

// One shown line: a label (maybe empty) and its value (maybe empty).
struct NAV_GROUP_INFO_LINE {
  char sLabel[NAV_INFO_TEXT];
  char sValue[NAV_INFO_TEXT];
  char sValue2[NAV_INFO_TEXT];  // a route row's bearing
};

// ---- Route information (menu action on the highlighted route)
void T_NAV_GROUP_vRouteInfo(U32 u32Unused);
void T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_vRouteInfoHandleKeys(MSG_KEY_CHANGE* pKey);
// The legs of a route of nCount points into pfBrg and pfDtg (internal distance unit), bearings in
// the heading unit shown; a leg from a missing waypoint keeps its earlier values.
void T_NAV_GROUP_vRouteLegs(const ROUTE* pRoute, double* pdBrg, double* pdDtg);
// The rows on screen (name, distance, bearing; the first one "Current Position" while the list is
// at its top), the title and the footer lines ("Created: ...", the date, "%d Waypoints").
U32 T_NAV_GROUP_u32RouteInfoRows(NAV_GROUP_INFO_LINE* pRows, U32 u32Max);
U32 T_NAV_GROUP_u32RouteInfoFooter(NAV_GROUP_INFO_LINE* pLines, U32 u32Max);
// The scroll state: first list entry on screen, rows on screen, highlighted row.
void T_NAV_GROUP_vRouteInfoScroll(U16* pFirst, U16* pRows, U16* pHighlight);

// ---- Recorded-track information
void T_NAV_GROUP_vRoveloInfo(U32 u32Unused);
// From the navigation task (bInManager FALSE: the window stands alone, keys and layer its own).
void T_NAV_GROUP_vSelectedRoveloInfo(U16 u16Rovelo, BOOLEAN bInManager);
void T_NAV_GROUP_vRoveloInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_vRoveloInfoHandleKeys(MSG_KEY_CHANGE* pKey);
// The lines of a recorded track's window: "First Point" (latitude, longitude), "Closest
// Point-Position" (latitude, longitude), "Closest Point-BRG", "Closest Point-DIST", "%d Rovelo
// Points", "Rovelo Length", "Created", the date. A point outside the track's count leaves its
// lines' values empty.
U32 T_NAV_GROUP_u32RoveloInfoLines(const ROVELO* pRovelo, NAV_GROUP_INFO_LINE* pLines, U32 u32Max);
// The lines of the recorded track the window shows (0 when there is none).
U32 T_NAV_GROUP_u32ShownRoveloInfoLines(NAV_GROUP_INFO_LINE* pLines, U32 u32Max);
// The open window (null when none is up).
POPUP_WINDOW* T_NAV_GROUP_pInfoWindow(void);
