// Man overboard: a long press of the Go To key marks the boat's position as a man-overboard
// waypoint and turns the unit into a return-to-that-point navigation that nothing else replaces
// until the user cancels it.
#pragma once

#include "base/types.h"

void T_NAV_vCreateMOBWaypoint(void);
void T_NAV_vStartMOBNavigation(void);
void T_NAV_vCancelMOB(void);
void T_NAV_vInitiateMOB(U16 u16MOBIndex);
void T_NAV_vStopMOB(void);
BOOLEAN T_NAV_bIsMOBInProgress(void);
U16 T_NAV_u16GetMOBWaypoint(void);
// The name of a man-overboard waypoint at "IDTM" u32Time (valid or not) into pcName (12 bytes):
// the language's "MOB" and the local month, day, hour and minute (the minute only in the
// 16-bit languages).
void T_NAV_MOB_vName(char* pcName, U32 u32Time, BOOLEAN bTimeValid);
// The long Go To press of the main loop: ends any navigation, makes the waypoint and starts the
// navigation to it; with no room in the store an error note instead, and nothing starts.
void T_NAV_MOB_vLongGoTo(void);
