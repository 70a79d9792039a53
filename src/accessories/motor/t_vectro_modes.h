// The motor's navigation modes: the unit's requests (go-to, track, route, cancel, hold), the
// processing of the motor's announcements (go-to, hold, track, contour, route) and the hold
// bookkeeping. Runs on the link task's thread, except the menu actions noted.
#pragma once

#include "accessories/motor/vectro_msgs.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"

// Processing routines of the announcements (also the simulator's entry points).
BOOLEAN T_VECTRO_bProcessGoToWaypoint(GMSG_VCTR_U_WAYPOINT* pGmsg);
BOOLEAN T_VECTRO_bProcessGoToKeepfix(GMSG_VCTR_U_WAYPOINT* pGmsg);
BOOLEAN T_VECTRO_bProcessStartKeepfix(GMSG_VCTR_U_WAYPOINT* pGmsg);
BOOLEAN T_VECTRO_bProcessRoveloFollow(GMSG_VCTR_U_ROVELO* pGmsg);
BOOLEAN T_VECTRO_bProcessContourFollow(GMSG_VCTR_U_ROVELO* pGmsg);
BOOLEAN T_VECTRO_bProcessContourUpdate(GMSG_VCTR_U_ROVELO* pGmsg);
BOOLEAN T_VECTRO_bProcessRouteFollow(GMSG_VCTR_U_ROUTE* pGmsg);

// Requests of the unit.
void T_VECTRO_vRunRoute(ROUTE* pRoute, S32 nPointIndex, U32 u32RteFlags);
// Client request 4: the stored route u32Route (0-49) from point nPointIndex.
void T_VECTRO_vRunRouteIndex(U32 u32Route, U32 u32PointIndex, U32 u32RteFlags);
// Menu and remote actions (the caller's thread).
void T_VECTRO_vCancelNavigation(void);
BOOLEAN T_VECTRO_bCancelNavigation(void);
void T_VECTRO_vSaveKeepfix(void);
BOOLEAN T_VECTRO_bStartKeepfix(void);
// Status 5: the temporary hold point becomes a saved waypoint.
void T_VECTRO_vKeepTemporaryHoldPoint(void);
