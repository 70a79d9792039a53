// The item actions of the data manager's menus (navigation task, RES_NAV_DATA held by the menu).
#pragma once

#include "base/types.h"

// Waypoint actions: go to, target rings, grid, circle, cursor to (chart view), position hold or
// go-to by the trolling motor (position hold for the hold icon 71). Each closes the manager.
void T_NAV_GROUP_vWaypointGoTo(U32 u32Unused);
void T_NAV_GROUP_vWaypointTarget(U32 u32Unused);
void T_NAV_GROUP_vWaypointGrid(U32 u32Unused);
void T_NAV_GROUP_vWaypointCircle(U32 u32Unused);
void T_NAV_GROUP_vWaypointCursorTo(U32 u32Unused);
void T_NAV_GROUP_vWaypointKeepfix(U32 u32Unused);
// Recorded tracks followed by the motor to their start or end (closes, chart view).
void T_NAV_GROUP_vNavToRoveloStart(U32 u32Unused);
void T_NAV_GROUP_vNavToRoveloEnd(U32 u32Unused);
// Route travel from its first point, forward or reversed; refused during man-overboard navigation.
void T_NAV_GROUP_vTravelRouteForward(U32 u32Unused);
void T_NAV_GROUP_vTravelRouteReverse(U32 u32Unused);
// The options menu's motor entries and back-track; "Set As Default" on the shown group.
void T_NAV_GROUP_vNewRovelo(U32 u32Unused);
void T_NAV_GROUP_vStopRoveloRecording(U32 u32Unused);
void T_NAV_GROUP_vBackTrack(U32 u32Unused);
void T_NAV_GROUP_vSetAsDefaultGroup(U32 u32Unused);
