// Saved-route travel: a saved route copied into the current route behind a fresh origin at the
// boat, forwards, backwards or from the point under the cursor; its reversal under way; and the
// route updates of the trolling motor, which drives a route itself and keeps the current route
// in step through the functions at the end.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

void T_NAV_vTravelSavedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse);
void T_NAV_vTravelSelectedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse);
// TRUE when the data were invalid: an empty route, or a point that failed to be added.
BOOLEAN T_NAV_vTravelMemoryRoute(ROUTE* pRoute, U32 u32StartAt, BOOLEAN bReverse);
void T_NAV_vTravelCursoredRouteFromPoint(U32 u32Index, BOOLEAN bReverse);
void T_NAV_vTravelForwardRoute0(void);
void T_NAV_vTravelForwardRoute1(void);
void T_NAV_vTravelForwardRoute2(void);
void T_NAV_vTravelForwardRoute3(void);
void T_NAV_vTravelForwardRoute4(void);
void T_NAV_vTravelReverseRoute0(void);
void T_NAV_vTravelReverseRoute1(void);
void T_NAV_vTravelReverseRoute2(void);
void T_NAV_vTravelReverseRoute3(void);
void T_NAV_vTravelReverseRoute4(void);
void T_NAV_vForwardFromPoint0(void);
void T_NAV_vForwardFromPoint1(void);
void T_NAV_vForwardFromPoint2(void);
void T_NAV_vForwardFromPoint3(void);
void T_NAV_vForwardFromPoint4(void);
void T_NAV_vReverseFromPoint0(void);
void T_NAV_vReverseFromPoint1(void);
void T_NAV_vReverseFromPoint2(void);
void T_NAV_vReverseFromPoint3(void);
void T_NAV_vReverseFromPoint4(void);
void T_NAV_vTravelForward(void);
void T_NAV_vTravelReverse(void);
void T_NAV_vReverseRoute(void);

// The trolling motor's route updates. Counts and indexes come from the motor: a route of more
// than 49 points, an index outside the new route or a point that is not a slot of this unit is
// refused (FALSE, a log line, nothing changes).
BOOLEAN T_NAV_bReverseCurrentRoute(void);
void T_NAV_vTravelRoute(ROUTE* pRoute, U16 u16RouteNdx, U16 u16StartNdx, BOOLEAN bReverse, POINT* ptStart);
void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RteNdx);
BOOLEAN T_NAV_bUpdateCurrentRoute(ROUTE* pUpdatedRoute, U16 NewIndex, BOOLEAN bReversed);
// Takes over pNewIndexArray (new[]) whenever "INIP" is set, accepted or refused.
BOOLEAN T_NAV_bReLoadCurrentRoute(U16* pNewIndexArray, U16 NewIndex, U32 nNewCnt);
BOOLEAN T_NAV_bUpdateCurrentGoToWayPt(WAYPOINT* pWaypt, U16 WayptIndex);
void T_NAV_vUpdateCurrentRoute(ROUTE* pRoute);
