// The data manager's waypoint settings form and the mark icon pickers, on the generic edit
// window; with the icon lists by category they share. The settings form and the pickers also
// open without the manager window: they then register the navigation task's keys and the
// manager's layer themselves and give them back when they close (T_NAV_GROUP_vExitDialog).
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"
#include "nav/manager/t_nav_group_edit.h"

constexpr U32 NAV_ICON_CATEGORIES = 9;
constexpr U8 NAV_ICON_MOB = 30;

// The icon ids of category u32Category (0 All .. 8 Ice Fishing) and their number; the All list
// for an unknown category.
const U16* T_NAV_GROUP_pIconCategory(U32 u32Category, U16* pu16Count);
// The index of icon u8Icon in the All list (0 when absent).
U8 T_NAV_GROUP_u8IconIndex(U8 u8Icon);
// Row hook: the first list row followed by an icon row sets that row's list to its category.
void T_NAV_GROUP_vEditIconCategoryChange(POPUP_EDIT_WINDOW* pWindow);

// The settings form: from the settings menus (keys and layer registered here) and inside the
// manager.
void T_NAV_GROUP_vWaypointSettings_Setup(void);
void T_NAV_GROUP_vEditWaypointSettingsDiag(void);
// The icon pickers the MARK key opens while "STOS" is set: the mark at the cursor or the boat.
void T_NAV_GROUP_vSelectWaypointIconForMark(void);
void T_NAV_GROUP_vSelectWaypointIconForVesselMark(void);
// The layer's draw function for the forms opened without the manager window.
void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* pWindow);

// ---- Editing and creating a waypoint
// The edit form on waypoint u16Link of this unit (FALSE, with the bad click, when refused: not
// this unit's waypoint, or a point of the route being navigated).
BOOLEAN T_NAV_GROUP_bEditWaypointLink(U16 u16Link);
// Validation of both forms: name, icon, visibility and (when its texts changed) the position;
// FALSE for a lone blank name, a latitude beyond 80 degrees, a longitude beyond 180.
BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* pWindow);
// Save of both forms: a new waypoint is added and linked into the shown group; an existing one
// takes the record's place, bits, icon and name.
void T_NAV_GROUP_vSaveWaypoint(void* pRecord, U32 u32Link);
// The edit form opened by the navigation task (the cursor or the last waypoint) without the
// manager window: keys and layer registered here, given back when it closes.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U32 u32Index);
// The save-as form: validation (a new name is required) and save (a copy under the new name
// in the shown group).
BOOLEAN T_NAV_GROUP_vUpdateSaveAsDataWaypoint(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vWaypointSaveAs(void* pRecord, U32 u32Link);

// ---- Icons of a multi-selection
// "New Waypoint Icon" for the selected waypoints (the done action of the multi-select that sets
// waypoint icons): its save gives every selected waypoint of this unit the icon, except
// man-overboard ones; EXIT without a change returns to choosing waypoints.
void T_NAV_GROUP_vSetWaypointIconForSelectedItems(void);
void T_NAV_GROUP_vSaveWaypointIconForMultiSelect(void* pRecord, U32 u32Unused);
void T_NAV_GROUP_vCancelWaypointIconForMultiSelect(U32 u32Unused);
// "Set Icon" for the selected items: waypoints as above, groups in their headers.
void T_NAV_GROUP_vSetIconOfSelectedItems(void);
void T_NAV_GROUP_vDoSetIconOfSelectedItems(void* pRecord, U32 u32Unused);
