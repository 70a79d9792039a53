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

// What the menu rows read of the navigation data store: no objects, zeroed records.
#include <cstring>

#include "ui/t_menu_strings.h"

void T_NAV_vCopyRoute(U32, ROUTE* pRoute) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_vCopyRoute");
  if (pRoute != nullptr) memset(pRoute, 0, sizeof *pRoute);
}
void T_NAV_vCopyWaypoint(U32, WAYPOINT* pWaypoint) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_vCopyWaypoint");
  if (pWaypoint != nullptr) memset(pWaypoint, 0, sizeof *pWaypoint);
}
void T_NAV_vCopyRoveloHeader(U32, ROVELO_HEADER* pHeader) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_vCopyRoveloHeader");
  if (pHeader != nullptr) memset(pHeader, 0, sizeof *pHeader);
}
const ICON* const g_NAV_Icons_Large[NAV_ICON_COUNT] = {};

// What the readouts and the alarm bar ask of the navigation data store and overlays: no
// waypoint names, no motor target, no bird's-eye view.
#include "ui/t_info_services.h"
void T_NAV_vCopyWaypointName(U16, char* pName, U32 u32MaxBytes) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_vCopyWaypointName");
  if (pName != nullptr && u32MaxBytes >= 2) pName[0] = pName[1] = '\0';
}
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

// Waypoints that snapshots make and look up: no waypoint is made, none is found.
#include "board/t_mmc_services.h"
void T_NAV_vHandleNamedMarkWithIcon(const char*, U8, POINT*, BOOLEAN* bMarkValid) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_vHandleNamedMarkWithIcon");
  if (bMarkValid != nullptr) *bMarkValid = FALSE;
}
void T_NAV_vHandleMark(void) { PENDING_NOT_IN_THIS_BUILD("T_NAV_vHandleMark"); }
WAYPOINT_V2* T_NAV_pGetWaypoint(U32) {
  PENDING_NOT_IN_THIS_BUILD("T_NAV_pGetWaypoint");
  return nullptr;
}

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
