// The cursor hot menus: the hot item of the waypoint under the cursor ("ICWP"), the items of up
// to five saved routes through it ("IRT0".."IRT4"), the item of the last waypoint created
// ("CLWC"), the clean-up of the last saved route's item, and their edit and delete actions.
#pragma once

#include "base/types.h"

void T_NAV_vUpdateCursorWaypoint(U16 nCursorWaypoint);
// The snapshot thumbnail beside the cursor waypoint taken away (its layer, the preview and the
// waypoint's "Waypoint Info" entry), for a cursor that is put somewhere else; nothing when none
// is shown. The next cursor waypoint looks its own snapshot up again.
void T_NAV_vRemoveSnapshotThumbnail(void);
void T_NAV_vRegister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, U32 u32Index,
                                              U32 u32RouteIndex);
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, S32 s32Index);
void T_NAV_vDeleteCursoredRoute(U32 u32Index);
void T_NAV_vDeleteCursoredRoute0(void);
void T_NAV_vDeleteCursoredRoute1(void);
void T_NAV_vDeleteCursoredRoute2(void);
void T_NAV_vDeleteCursoredRoute3(void);
void T_NAV_vDeleteCursoredRoute4(void);
void T_NAV_vEditCursoredRoute0(void);
void T_NAV_vEditCursoredRoute1(void);
void T_NAV_vEditCursoredRoute2(void);
void T_NAV_vEditCursoredRoute3(void);
void T_NAV_vEditCursoredRoute4(void);
void T_NAV_vRegister_Last_Waypoint_Menu(void);
void T_NAV_vUnregister_Last_Waypoint_Menu(void);
void T_NAV_vUnregister_Last_Saved_Route_Menu(void);
void T_NAV_vUnregister_Current_Traveling_Route_Menu(void);
void T_NAV_vEditCursorWaypoint(void);
void T_NAV_vEditLastWaypoint(void);
void T_NAV_vEditLastSavedRoute(void);
void T_NAV_vDeleteCursorWaypoint(void);
void T_NAV_vDeleteLastWaypoint(void);
void T_NAV_vDeleteLastSavedRoute(void);
void T_NAV_vDeleteSelectedWaypoint(U32 nIndex);
// The "Route" hot menu of the last saved route in the navigation views, once (a later call
// changes nothing); with a waypoint under the cursor its routes-under-cursor items renewed.
void T_NAV_vRegister_Last_Saved_Route_Menu(void);
// The "Reverse" hot item of the travelled route, once while a route is travelled (s32Route not
// negative); the routes-under-cursor item of that route renewed.
void T_NAV_vRegister_Current_Active_Route_Menu(S32 s32Route);
BOOLEAN T_NAV_HOTMENU_bLastWaypointMenuCreated(void);
// Back to the state of a fresh process.
void T_NAV_HOTMENU_vReset(void);
