// Task entries of the radar area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"
#include "ui/menu/t_menu_services.h"

void T_RADAR_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_vMain"); }
void T_RADAR_SERVER_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_SERVER_vMain"); }
void T_RADAR_CLIENT_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_CLIENT_vMain"); }
void T_RADAR_SERVER_CHIRP_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_SERVER_CHIRP_vMain"); }

// What the menus ask of the radar: no radar view exists, tuning is not allowed.
BOOLEAN T_RADAR_bIsMyRadarView(S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_bIsMyRadarView");
  return FALSE;
}
BOOLEAN T_RADAR_bHandleTune(void) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_bHandleTune");
  return FALSE;
}
void T_RADAR_vHandleManualTune(void) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_vHandleManualTune"); }

// The radar's information view: none until the radar lands.
#include "ui/info/t_info_cursor.h"
BOOLEAN T_RADAR_bIsMyRadarInfoView(S32) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_bIsMyRadarInfoView");
  return FALSE;
}

// The radar's readout boxes in the information layers: none drawn, no split view.
#include "ui/info/t_info_layers.h"
void T_RADAR_vSetReadoutBoxDrawing(void) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_vSetReadoutBoxDrawing"); }
S32 T_RADAR_vDrawReadoutInfoBox(BITMAP*, S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_vDrawReadoutInfoBox");
  return 0;
}
S32 T_RADAR_s32CalculateSplitPosition(S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_s32CalculateSplitPosition");
  return 0;
}
BOOLEAN T_RADAR_bIsMyRadarSplitView(S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_bIsMyRadarSplitView");
  return FALSE;
}
BOOLEAN T_RADAR_bGainBoxActive(void) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_bGainBoxActive");
  return FALSE;
}
BOOLEAN T_RADAR_bEblVrm1BoxActive(void) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_bEblVrm1BoxActive");
  return FALSE;
}
S32 T_RADAR_vComputeLeftReadoutBoxWidth(void) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_vComputeLeftReadoutBoxWidth");
  return 0;
}

// The radar view's cursor follows the simulated boat: no radar view.
void T_RADAR_vUpdateCursorPosition(void) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_vUpdateCursorPosition"); }

// The CHIRP scanner's address texts: no CHIRP server yet.
#include "radar/u_radar_server.h"
void U_RADAR_SERVER_CHIRP_vRadarIpAndMac(char* pIp, char* pMac) {
  PENDING_NOT_IN_THIS_BUILD("U_RADAR_SERVER_CHIRP_vRadarIpAndMac");
  if (pIp != nullptr) pIp[0] = '\0';
  if (pMac != nullptr) pMac[0] = '\0';
}
