// The data manager's deletions: one occurrence of an item (the shown directory's link), every
// occurrence in the tree, a group (with the default group set back to the root when it goes),
// and a selection; with their questions and the refusals of what the navigation or the
// trolling motor is using. Navigation task; the answers run with RES_NAV_DATA held.
#pragma once

#include "base/types.h"

// Questions of the item menus (menu actions).
void T_NAV_GROUP_vDeleteWaypointEX(U32 u32Unused);
void T_NAV_GROUP_vDeleteRouteEX(U32 u32Unused);
void T_NAV_GROUP_vDeleteTrackEX(U32 u32Unused);
void T_NAV_GROUP_vDeleteRoveloEX(U32 u32Unused);
void T_NAV_GROUP_vDeleteGroupEX(U32 u32Unused);
void T_NAV_GROUP_vDeleteAllInstancesWaypoint(U32 u32Unused);
void T_NAV_GROUP_vDeleteAllInstancesRoute(U32 u32Unused);
void T_NAV_GROUP_vDeleteAllInstancesRovelo(U32 u32Unused);
void T_NAV_GROUP_vDeleteAllInstancesTrack(U32 u32Unused);  // no question

// The operations the answers run.
void T_NAV_GROUP_vDeleteWaypoint(void);
void T_NAV_GROUP_vDeleteRoute(void);
void T_NAV_GROUP_vDeleteTrack(void);
void T_NAV_GROUP_vDeleteRovelo(void);
void T_NAV_GROUP_vDeleteGroup(void);
void T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm(void);
void T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm(void);
void T_NAV_GROUP_vDeleteAllInstancesRoveloMsgConfirm(void);

// Every link to u16Item in the group, its nested groups (each once) and their routes; a removal
// the store refuses is passed over. Also the navigation task's and the motor link's deletion.
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 u16Group, U16 u16Item);
// The root becomes the default group when the default group no longer reaches the root.
void T_NAV_GROUP_vUpdateDefaultGroup(void);

// The selection (u16SelectedIDs with their parents): refused whole, with "Some of the selected
// data is in use and cannot be deleted", when a selected item or anything inside a selected
// group is used by the navigation or followed by the motor.
void T_NAV_GROUP_vDeleteSelectedItemsEx(void);
void T_NAV_GROUP_vDeleteSelectedItems(void);
// The end of a Delete multi-select: "Confirm deletion"; its No puts the multi-select back.
void T_NAV_GROUP_vDeleteSelectedConfirm(void);
void T_NAV_GROUP_vCancelDeleteSelectedItemsEx(void);

// Whether the item, or anything a group holds at any depth, is in use: a waypoint of the route
// being navigated, a route sharing one of its waypoints, the recorded track the motor follows.
BOOLEAN T_NAV_GROUP_bItemInUse(U16 u16Item);
