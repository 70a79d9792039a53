// The current route: every navigation the unit guides itself (a go-to, a route built point by
// point, a saved route travelled, man overboard) is one ROUTE record whose entry 0 is the origin
// and whose later entries are the points in order of travel. Starting from an origin, appending,
// arrival and the advance to the next leg, skipping, ending with or without the save question,
// saving as a saved route, and the leg recalculation from the boat. The companion state lives
// here; the travel, go-to and man-overboard modules share it through this header.
#pragma once

#include <atomic>

#include "core/store/h_database.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "nav/task/t_nav_alarm.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"

// ---- The entry points
BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U32 nIndex, POINT* ptOrigin);
BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U32 nIndex);
BOOLEAN T_NAV_bWaypointToCurrentRoute(U32 nIndex);
void T_NAV_vOnArrival(T_NAV_COMPLETE_FN pComplete);
void T_NAV_vSkipCurrentRouteWaypoint(void);
void T_NAV_vSkipNextWaypoint(void);
void T_NAV_vEndNavigationNow(void);
void T_NAV_vEndNavigationOnly(void);
void T_NAV_vSaveRouteAndEndNavigation(void);
void T_NAV_vCancelNavigation(void);
void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, T_NAV_COMPLETE_FN pComplete);
void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, T_NAV_COMPLETE_FN pComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute);
void T_NAV_vSaveCurrentRoute(void);
BOOLEAN T_NAV_bIsRouteActive(U32 u32RteId);
ROUTE* T_NAV_vGetCurrentRoute(void);
ROUTE* T_NAV_pGetCurrentRoute(void);
void T_NAV_vSetRouteHasChanged(void);
void T_NAV_vUpdateCurrentRouteArray(U16 uCheckWptIndex);
// The leg re-based on the boat: while navigating with a valid boat position, the boat becomes
// s_ptRecalculateOrigin and "ITRK" the bearing from it to entry "INIP".
void T_NAV_vRecalculate(void);

// ---- Companion state (guarded by RES_NAV_DATA where the operations say so)
extern POINT s_ptRoutePoint[NAV_MAX_ROUTE_POINTS];  // the polyline the route overlay draws
extern S32 s_nRoutePointUsed;
extern S32 s_nRoutePointTarget;
extern BOOLEAN s_bCurrentRouteHasChanged;
extern BOOLEAN s_bCurrentRouteIsInReverse;
extern ROUTE* s_pCurrentRoute;  // the saved route being travelled, or null
extern T_NAV_COMPLETE_FN s_pEndNavigationComplete;
extern S16 s_s16UnifiedRouteSave;
extern BOOLEAN s_bUnifiedTempRoute;
extern S16 s_s16RouteStartWPIndex;
extern WAYPOINT s_RouteStartWaypoint;  // the "BEGIN" point where a travel began
extern BOOLEAN s_bRecalculate;
extern POINT s_ptRecalculateOrigin;
extern BOOLEAN s_bStartedRouteInMiddle;
extern S32 s_s32MiddleWPIndex;
extern S16 s_s16RouteWPCount;
extern BOOLEAN s_bReverse;
extern BOOLEAN s_bShortenedRoute;
extern BOOLEAN s_bInitialTravelBackwards;
// Set by the navigation task when it registers the travelled route's menu items, cleared by
// whichever task ends the navigation (the menu task, the motor task on the motor's status).
extern std::atomic<BOOLEAN> s_bCurrentActiveRouteMenuCreated;

// ---- Helpers for the travel, go-to and man-overboard modules
// "IDEP" as waypoint centimetres: capped at 655.35 m, rounded; 0 when missing or invalid.
U16 T_NAV_ROUTE_u16BoatDepth(void);
// The boat position "ILAT"/"ILON"; FALSE when either is missing or invalid.
BOOLEAN T_NAV_ROUTE_bBoatPosition(POINT* pBoat);
// Appends a point to the drawing points while fewer than 50 are used.
void T_NAV_ROUTE_vAddDrawingPoint(POINT pt);
// The target drawing point replaced by s_ptRecalculateOrigin and the target moved on (while
// the target is below 50).
void T_NAV_ROUTE_vReplaceTargetByRecalculateOrigin(void);
// s_ptRecalculateOrigin inserted before the target (Reset XTE).
void T_NAV_ROUTE_vInsertRecalculateOrigin(void);
// The 5000 ms one-shot of the auto-zoom restore.
void T_NAV_ROUTE_vStartAutoZoomTimer(void);
// Removes or registers the hot items of the chart views and the navigation views.
void T_NAV_ROUTE_vRemoveFromChartViews(DB_TEXT_TABLE pText);
// Declares the hot menu of every navigation view and pane and, while the current track is
// recorded, adds "Clear Current Track" and "Save Current Track" to each (GPS detection).
void T_NAV_ROUTE_vDeclareNavViewHotMenus(void);
void T_NAV_ROUTE_vRemoveTrackItemsWhenNotRecording(void);
void T_NAV_ROUTE_vRegisterInChartViews(DB_TEXT_TABLE pText, MENU_PRIORITY ePriority, void (*pfnAction)(void),
                                       BOOLEAN bConfirm);
void T_NAV_ROUTE_vRegisterInChartViewsAt(DB_TEXT_TABLE pText, MENU_PRIORITY ePriority, void (*pfnAction)(void),
                                         BOOLEAN bConfirm, MENU_USER_LEVEL eLevel);
void T_NAV_ROUTE_vRegisterListInChartViews(DB_TEXT_TABLE pText, MENU_PRIORITY ePriority, const DB_TEXT_TABLE* pChoices,
                                           const MENU_FUNCTION* pActions, U32 u32Count, FOURCHARID id,
                                           const BOOLEAN* pConfirm);
// The same in all 19 navigation views (the chart views and the bird's-eye panes).
void T_NAV_ROUTE_vRemoveFromNavViews(DB_TEXT_TABLE pText);
// T_NAV_bIsMyView and the view tables: nav/overlay/t_nav_overlay_views.h.
// Calls pfn for each of the 17 chart views (the navigation views without the bird's-eye panes).
void T_NAV_ROUTE_vForEachChartView(void (*pfn)(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit));
void T_NAV_ROUTE_vRegisterInNavViews(DB_TEXT_TABLE pText, MENU_PRIORITY ePriority, void (*pfnAction)(void),
                                     BOOLEAN bConfirm);
// The hot items "Remove Target" and "Remove Grid" (the texts are shared with the targets and
// grids, which register them).
extern const char* const g_NAV_Remove_Target[];
extern const char* const g_NAV_Remove_Grid[];
// A name copied bounded (12 or 20 bytes, maybe unterminated) into a terminated buffer.
void T_NAV_ROUTE_vCopyName(char* pcOut, U32 u32Out, const char* pcName, U32 u32NameBytes);
// The save rule: the "Save Current Route" question when the route has more than two entries,
// the run state is readable and not point of sale and the caller's condition holds; otherwise
// the navigation ends at once. The auto-zoom timer starts in both cases.
void T_NAV_ROUTE_vEndWithSaveRule(BOOLEAN bCallerCondition, T_NAV_COMPLETE_FN pComplete);
// Removes the "Reverse" hot item of the travelled route from the chart views.
void T_NAV_ROUTE_vRemoveReverseItem(void);
// Registers the "Reverse" hot item of the travelled route in the navigation views.
void T_NAV_ROUTE_vRegisterReverseItem(void);
// Calls pfn for each of the 19 navigation views.
void T_NAV_ROUTE_vForEachNavView(void (*pfn)(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit));
// Removes entry n of the current route (the later entries move down, the count decreases).
void T_NAV_ROUTE_vRemoveEntry(U32 n);
// The position of an existing waypoint (saved, temporary or man overboard).
BOOLEAN T_NAV_ROUTE_bWaypointPoint(U32 u32Index, POINT* pPoint);
// "ITRK" = the bearing from entry u32From to entry u32To of the current route.
void T_NAV_ROUTE_vPublishLegTrack(U32 u32From, U32 u32To);
// Back to the state of a fresh process.
void T_NAV_ROUTE_vReset(void);
// The state items' writes (priority 2, no time-out).
void T_NAV_ROUTE_vPublishU32(FOURCHARID id, U32 u32Value, DATA_TYPE eType);
void T_NAV_ROUTE_vPublishLeg(U32 u32Inip);
