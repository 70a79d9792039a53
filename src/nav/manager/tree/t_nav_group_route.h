// The data manager's route editing: the route forms (New Route, Edit Route, Save as Route and the
// stand-alone Edit Route window the navigation task opens over the chart), picking a route's
// waypoints in the manager's list (MODE_EDIT_ROUTE), moving one waypoint up or down
// (MODE_REORDER_WAYPOINT_IN_ROUTE), removing one waypoint from the shown route, and the route
// backups that "Exit and Discard" restores. Navigation task, under RES_NAV_DATA.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "nav/manager/t_nav_group_edit.h"

// ---- Form callbacks (the generic edit window calls them)
// New Route and Edit Route: the Name and Visibility rows into the form's route copy; always TRUE.
BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* pWindow);
// Save as Route: the source's points, flags and date with the entered name; FALSE (error "You must
// specify a new name") when the name is the source's own.
BOOLEAN T_NAV_GROUP_bUpdateSaveAsDataRoute(POPUP_EDIT_WINDOW* pWindow);
// Stores a new route (u32Link 0xFFFF: linked into the shown group, picking its waypoints begins)
// or an edited one (a change of sharing stores a converted copy in place of the old link).
void T_NAV_GROUP_vSaveRouteHeader(void* pRecord, U32 u32Link);
// Stores the save-as copy as a new route linked in the shown directory.
void T_NAV_GROUP_vSaveAsRouteHeader(void* pRecord, U32 u32Link);

// ---- The stand-alone Edit Route window (cursor hot menus, the last saved route): its own keys
// and layer, closed by T_NAV_GROUP_vExitDialog. An id whose slot is empty opens an empty form.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U32 u32Route);

// ---- Modes of the list
// Reorder step of the shown route: position s32Pos one place towards the start (bUp) or the end.
void T_NAV_GROUP_vRouteEditChangeWaypointOrder(S32 s32Pos, U32 bUp);
// RIGHT on a row while picking a route's waypoints.
void T_NAV_GROUP_vEditRouteRight(U16 u16Item);
// RIGHT in reorder mode: the waypoint is placed, back to picking.
void T_NAV_GROUP_vRouteEditPlace(void);
// EXIT from the list in reorder mode, or DOWN from the lower bar: the instruction and bar texts.
void T_NAV_GROUP_vRouteEditTexts(BOOLEAN bReorder);
// "Save" on the lower bar: the edited route written, back to browsing, backups forgotten.
void T_NAV_GROUP_vEditRouteDone(void);
// The route part of "Exit and Discard": the backup written back, a route made by this edit
// deleted, the listing entered again; backups forgotten.
void T_NAV_GROUP_vDiscardRouteEdit(void);

// ---- Copy across the sharing boundary: a new route with pRoute's flags, date and name and
// every valid point (a point whose sharing differs from the route's converted: an equal stored
// waypoint or a new copy); slots without a valid waypoint dropped. Its link, or 0xFFFF.
U16 T_NAV_GROUP_u16CopyRouteContent(const ROUTE* pRoute);

// The route backups (tests): the edited route's id and the id of a route this edit created.
U16 T_NAV_GROUP_u16RouteBackupForEdit(void);
U16 T_NAV_GROUP_u16RouteBackupForDelete(void);
void T_NAV_GROUP_vResetRouteState(void);
