// What the nav area still lacks in this build: each entry says so in the log when it is called.

#include "nav/manager/t_nav_group_menus.h"
#include "nav/store/t_nav_data.h"
#include "nav/task/t_nav_services.h"
#include "pending/pending.h"

// The live chart's highlight and shallow-water colour pictures: none yet, the selector rows
// show their values.
const ICON* const g_SMX_Menu_DepthHighlight_Palette[2] = {};
const ICON* const g_SMX_Menu_ShallowWater_Palette[2] = {};

// The data manager's side of the card exchange: an empty selection.
void T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* pList) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vExportSelectedDataItems");
  if (pList != nullptr) pList->SelectedExportCount = 0;
}


// The snapshot preview layer the view key task removes: none is shown.

// Waypoints that snapshots make: no waypoint is made.
#include "unit/cards/t_mmc_services.h"

// The Mark key's own handling: nothing is marked.
#include "unit/snapshot/t_view_snapshot.h"


// The waypoint manager window: none until the data manager lands.
#include "ui/info/t_info_layers.h"

// Neighbours of the navigation data store: no equal waypoint is found, no group tree, no
// cursor, target or grid to clear.
#include "nav/store/t_nav_twr.h"
// The data manager: no copy into the other half is made, no note is shown.
#include "nav/store/t_nav_group_data.h"
U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN, U16, U16 u16Link) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_u16CopyContentForAddLink");
  return u16Link;
}
// The last-saved-route menu of the cursor hot menus: none is registered.
// The motor's erase-all and the data manager's refresh: neither until their owners land.
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/store/t_nav_twr_shared.h"

// The data manager's reaction to a new last waypoint: none until the data manager lands.
// What the navigation task calls of its later parts (keys
// and cursor, setting reactions, motor commands, contour following, chart
// information), of the data manager and of the overlays: nothing happens, nothing is drawn.
#include "nav/task/t_nav_services.h"
void T_NAV_EDIT_vResetState(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_EDIT_vResetState"); }
void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_EDIT_vCurrentTrackAppearanceSetup"); }
void T_NAV_EDIT_vTrackDefaultsSetup(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_EDIT_vTrackDefaultsSetup"); }
void T_NAV_EDIT_vReset(U32) { PENDING_NOT_IN_THIS_BUILD("T_NAV_EDIT_vReset"); }
void T_NAV_vTrackMemoryWarning(BITMAP*, WINDOW_SPECIFICATION*) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vTrackMemoryWarning"); }
void T_NAV_vBusyNoticeDisplay(BITMAP*, WINDOW_SPECIFICATION*) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vBusyNoticeDisplay"); }
void T_NAV_vBusyFormatNoticeDisplay(BITMAP*, WINDOW_SPECIFICATION*) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_vBusyFormatNoticeDisplay");
}

// What the current route, go-to and route travel need of the store's searches, the data
// manager, the cursor hot menus, targets, recorded tracks and contour following: no waypoint is
// found at a position, no point list opens, no recorded track is near the cursor or exists.
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(void (*)(ST_POINT_TYPE_INDEX*), BOOLEAN, DB_TEXT_TABLE, BOOLEAN, BOOLEAN,
                                        BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_EDIT_bSelectTWRPointSetup");
  return FALSE;
}

// What the cursor, the navigation keys and the marks need of the overlays' view predicates,
// the editors, the data manager, the chart information window and the trolling motor: no view
// carries the navigation overlay, no dialog takes a key, no list or icon picker opens, the motor
// adds no Mark entries.
BOOLEAN T_NAV_EDIT_bHandleKeys(MSG_KEY_CHANGE*) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_EDIT_bHandleKeys");
  return FALSE;
}
BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(void (*)(U32), BOOLEAN, DB_TEXT_TABLE, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_EDIT_bSelectWaypointSetup");
  return FALSE;
}
BOOLEAN T_VECTRO_bRegisterVectroMarkMenu(void) {
  PENDING_NOT_IN_THIS_BUILD("T_VECTRO_bRegisterVectroMarkMenu");
  return FALSE;
}
// What the cursor hot menus need of the data manager's editors and group tree, the circles and
// the trolling motor: no editor opens, no group holds an instance, no circle is offered, no
// motor copy is deleted.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U32) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup");
  return FALSE;
}
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16, U16) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vDeleteAllInstancesFromGroup");
}
// The cursor hot menus' question whether the linked motor speaks the third protocol version:
// no.
BOOLEAN T_NAV_bIsVectroVer3(void);
BOOLEAN T_NAV_bIsVectroVer3(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bIsVectroVer3");
  return FALSE;
}

// Chart information on a recorded track: no information window opens.
void T_NAV_GROUP_vSelectedRoveloInfo(U16, BOOLEAN);
void T_NAV_GROUP_vSelectedRoveloInfo(U16, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vSelectedRoveloInfo"); }

// The actions of the data manager's menus that later work builds (multi-select, select-all,
// route and recorded-track information).
#define T_NAV_GROUP_PENDING_ACTION(name) \
  void name(U32) { PENDING_NOT_IN_THIS_BUILD(#name); }
T_NAV_GROUP_MENU_ACTIONS(T_NAV_GROUP_PENDING_ACTION)
#undef T_NAV_GROUP_PENDING_ACTION
