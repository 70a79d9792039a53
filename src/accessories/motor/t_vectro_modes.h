// The motor's navigation modes: the unit's requests (go-to, track, route, cancel, hold), the
// processing of the motor's announcements (go-to, hold, track, contour, route) and the hold
// bookkeeping. Runs on the link task's thread, except the menu actions noted.
#pragma once

#include "accessories/motor/vectro_msgs.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "accessories/motor/t_vectro.h"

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
// Contour following (points in millionths of a degree, changed in place to wire units).
void T_VECTRO_vStartFollowContourData(ROVELO* pFTCdata);
// Client request 7; TRUE when the record was kept for the save-recording question.
BOOLEAN T_VECTRO_bStartFollowContourCmd(VECTRO_DATA_MSG* pMsg);
void T_VECTRO_vUpdateFollowContour(VECTRO_DATA_MSG* pMsg, U32 u32RoveloFlag);
// A track (a stored slot, or the copy given) sent with points in wire units and the flags.
void T_VECTRO_vSendRoveloRequest(U32 eMsgId, U32 u32RoveloIndex, const ROVELO* pCopy, U32 u32Flags);
void T_VECTRO_vSendDeleteWaypoint(const WAYPOINT* pWaypoint);
// Menu, message-box, remote and navigation actions: called on another task's thread they are
// posted to the link task (T_VECTRO_bPostAction) and played there.
void T_VECTRO_vCancelNavigation(void);
BOOLEAN T_VECTRO_bCancelNavigation(void);
void T_VECTRO_vSaveKeepfix(void);
BOOLEAN T_VECTRO_bStartKeepfix(void);
void T_VECTRO_vCancelNavigationBySteering(void);
// Hold at the waypoint under the cursor, or at a new "KF%03d" point at the cursor or the boat.
void T_VECTRO_vKeepfixHere(void);
void T_VECTRO_vMarkKeepfix(void);
void T_VECTRO_vBluetoothRemoteKeepfix(void);
void T_VECTRO_vStartBackTrack(void);
BOOLEAN T_VECTRO_bStartBackTrack(void);
// The navigation task's pattern parameters to the motor.
void T_VECTRO_vSendPatternModeData(void);
// Status 5: the temporary hold point becomes a saved waypoint.
void T_VECTRO_vKeepTemporaryHoldPoint(void);
