// Task entries of the nav area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_NAV_vMain(void) { PENDING_vTaskNotInThisBuild("T_NAV_vMain"); }

// The navigation overlays are not in this build: no view is the bird's-eye view.
#include "gfx/layer_id.h"

BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView) {
  (void)eView;
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bIsMyBirdsEyeView");
  return FALSE;
}

// The AIS menus and the target list, and the chart views of the navigation overlays.
#include "gfx/u_view.h"
#include "instruments/t_nmea_ais.h"

void T_NAV_vSetupAISMenuItems(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vSetupAISMenuItems"); }
BOOLEAN T_NAV_bIsMyChartView(LAYER_ID, SPLIT_WINDOW_TYPE) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bIsMyChartView");
  return FALSE;
}
void T_NAV_vDeleteTargetListIndex(ULONG, int) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vDeleteTargetListIndex"); }

// What the menu task asks of the navigation task: no GPS receiver, no go-to menu, no data
// manager menus.
#include "ui/t_menu_services.h"

BOOLEAN T_NAV_bGPSDetected(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bGPSDetected");
  return FALSE;
}
void T_NAV_vClearGoToMenu(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vClearGoToMenu"); }
void T_NAV_GROUP_vShutdown(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vShutdown"); }

// The navigation icons the menu rows draw: none yet.
#include "ui/t_menu_strings.h"

const ICON* const g_NAV_Icons_Large[NAV_ICON_COUNT] = {};

// What the readouts and the alarm bar ask of the navigation overlays: no motor target, no
// bird's-eye view.
#include "ui/t_info_services.h"
void T_NAV_INFOBOX_vGetVectroActiveStr(char* pText, const ICON** ppIcon, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_INFOBOX_vGetVectroActiveStr");
  if (pText != nullptr) pText[0] = pText[1] = '\0';
  if (ppIcon != nullptr) *ppIcon = nullptr;
}
BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bIsMyBirdsEyeCursorView");
  return FALSE;
}

// Going to the cursor waypoint from a menu: no navigation task.
void T_NAV_vGoToWaypointInMenu(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vGoToWaypointInMenu"); }

// The navigation data exchange with cards: nothing is exported or imported.
#include "board/t_mmc_services.h"
void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_DATA_vExportAllTracksWaypointsRoutes"); }
void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_DATA_vExportSelectedTracksWaypointsRoutes");
}
void T_NAV_DATA_vImportFromMMC(int) { PENDING_NOT_IN_THIS_BUILD("T_NAV_DATA_vImportFromMMC"); }

// Navigation notes: nothing is shown while the navigation task is not built.
#include "board/t_mmc_update.h"

void T_NAV_ALARM_vSetNavUIRawNote(char*) { PENDING_NOT_IN_THIS_BUILD("T_NAV_ALARM_vSetNavUIRawNote"); }

// The snapshot preview layer the view key task removes: none is shown.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vUnRegisterSnapshotPreviewLayer"); }

// Waypoints that snapshots make: no waypoint is made.
#include "board/t_mmc_services.h"
void T_NAV_vHandleNamedMarkWithIcon(const char*, U8, POINT*, BOOLEAN* bMarkValid) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_vHandleNamedMarkWithIcon");
  if (bMarkValid != nullptr) *bMarkValid = FALSE;
}
void T_NAV_vHandleMark(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vHandleMark"); }

// The Mark key's own handling: nothing is marked.
#include "gfx/t_view_snapshot.h"
void T_NAV_vHandleMarkKey(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vHandleMarkKey"); }

// The chart cursor of the navigation overlays: no chart view shows one yet.
#include "ui/t_info_cursor.h"
BOOLEAN T_NAV_bIsMyChartCursorView(S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bIsMyChartCursorView");
  return FALSE;
}

// The man-overboard state and the waypoint manager window: neither until the navigation task lands.
#include "ui/t_info_layers.h"
BOOLEAN T_NAV_bIsMOBInProgress(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bIsMOBInProgress");
  return FALSE;
}
BOOLEAN T_NAV_GROUP_bIsWPMWindowUp(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_bIsWPMWindowUp");
  return FALSE;
}
BOOLEAN T_NAV_bIsFTCCircleMode(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_bIsFTCCircleMode");
  return FALSE;
}

// Neighbours of the navigation data store. Peers are not told of waypoint changes; there are no
// duplicate or declutter tables, no data manager (no equal waypoint is found, no default name is
// given: an unnamed add stays unnamed), no group tree, no cursor, target or grid to clear.
#include "nav/t_nav_twr.h"
void T_NAV_NETWORK_vAddWaypoint(U32, U32, WAYPOINT*) { PENDING_NOT_IN_THIS_BUILD("T_NAV_NETWORK_vAddWaypoint"); }
void T_NAV_NETWORK_vEditWaypoint(U32, U32, WAYPOINT*, int) { PENDING_NOT_IN_THIS_BUILD("T_NAV_NETWORK_vEditWaypoint"); }
void T_NAV_NETWORK_vDeleteWaypoint(U32, U32, int) { PENDING_NOT_IN_THIS_BUILD("T_NAV_NETWORK_vDeleteWaypoint"); }
void T_NAV_NETWORK_vMultiWaypointTransfer(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_NETWORK_vMultiWaypointTransfer"); }
void T_NAV_TWR_vSetDuplicateFlag(U32, U32) { PENDING_NOT_IN_THIS_BUILD("T_NAV_TWR_vSetDuplicateFlag"); }
void T_NAV_TWR_vScanForDuplicates(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_TWR_vScanForDuplicates"); }
void T_NAV_TWR_vDeclutterWaypointsAdd(U32) { PENDING_NOT_IN_THIS_BUILD("T_NAV_TWR_vDeclutterWaypointsAdd"); }
void T_NAV_TWR_vDeclutterWaypointsScan(int) { PENDING_NOT_IN_THIS_BUILD("T_NAV_TWR_vDeclutterWaypointsScan"); }
U16 T_NAV_GROUP_u16FindWaypoint(U32) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_u16FindWaypoint");
  return NAV_NO_INDEX;
}
const char* T_NAV_GROUP_pGetDefaultWaypointName(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_pGetDefaultWaypointName");
  return nullptr;
}
const char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE");
  return nullptr;
}
void T_NAV_GROUP_vSetWaypointVisible(U16) { PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vSetWaypointVisible"); }
void T_NAV_GROUP_vSetCurrentHighlight(U16) { PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vSetCurrentHighlight"); }
void T_NAV_vUpdateCursorWaypoint(U16) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vUpdateCursorWaypoint"); }
void T_NAV_vUnregister_Last_Waypoint_Menu(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vUnregister_Last_Waypoint_Menu"); }
void T_NAV_vRemoveTargetNow(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vRemoveTargetNow"); }
void T_NAV_vRemoveGridNow(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vRemoveGridNow"); }
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_vUpdateCursorToWaypointMenuRegistration");
}
// The data manager: no copy into the other half is made, no note is shown.
#include "nav/t_nav_group_data.h"
U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN, U16, U16 u16Link) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_u16CopyContentForAddLink");
  return u16Link;
}
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(char*, U32) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vSetNavUIRawNoteWithTimeout");
}
// The last-saved-route menu of the cursor hot menus: none is registered.
void T_NAV_vUnregister_Last_Saved_Route_Menu(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vUnregister_Last_Saved_Route_Menu"); }
// The trolling-motor side: the lists handed over are freed, nothing is deleted on the motor.
void U_VECTRO_vDeleteWptsRovelos(U32, U16* pu16Waypoints, U32, U16* pu16Rovelos) {
  PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vDeleteWptsRovelos");
  delete[] pu16Waypoints;
  delete[] pu16Rovelos;
}
// The motor's erase-all, the data manager's refresh and the current route's update on a
// deleted waypoint: none of them until their owners land.
#include "nav/t_nav_twr_bulk.h"
#include "nav/t_nav_twr_shared.h"
void U_VECTRO_vDeleteAllTWR(void) { PENDING_NOT_IN_THIS_BUILD("U_VECTRO_vDeleteAllTWR"); }
BOOLEAN T_NAV_GROUP_vKeepInputStateMode(void) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vKeepInputStateMode");
  return FALSE;
}
void T_NAV_GROUP_vRefreshData(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_GROUP_vRefreshData"); }
void T_NAV_vUpdateCurrentRouteArray(U16) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vUpdateCurrentRouteArray"); }
// Exchange records: no converter, so a record from the PC link is stored nowhere.
void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* pHeader, U8*) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_DATA_vBigEndianToHost");
  if (pHeader != nullptr) pHeader->u8Type = 0;
}
S32 T_NAV_DATA_nConvertRecord(void*, void*, const U8*) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_DATA_nConvertRecord");
  return 0;
}
// The name alphabets of the languages: until the navigation editor lands, a character stays
// as it is.
#include "net/t_net_services.h"
char T_NAV_cNextCharInAlphabet(U32, char c) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_cNextCharInAlphabet");
  return c;
}
char T_NAV_cPrevCharInAlphabet(U32, char c) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_cPrevCharInAlphabet");
  return c;
}
