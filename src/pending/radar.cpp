// Task entries of the radar area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"
#include "ui/menu/t_menu_services.h"

void T_RADAR_CLIENT_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_CLIENT_vMain"); }
void T_RADAR_SERVER_CHIRP_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_SERVER_CHIRP_vMain"); }

// The radar's readout boxes in the information layers: none drawn yet.
#include "ui/info/t_info_layers.h"
void T_RADAR_vSetReadoutBoxDrawing(void) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_vSetReadoutBoxDrawing"); }
S32 T_RADAR_vDrawReadoutInfoBox(BITMAP*, S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_vDrawReadoutInfoBox");
  return 0;
}
S32 T_RADAR_vComputeLeftReadoutBoxWidth(void) {
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_vComputeLeftReadoutBoxWidth");
  return 0;
}

// The CHIRP scanner's address texts: no CHIRP server yet.
#include "radar/u_radar_server.h"
void U_RADAR_SERVER_CHIRP_vRadarIpAndMac(char* pIp, char* pMac) {
  PENDING_NOT_IN_THIS_BUILD("U_RADAR_SERVER_CHIRP_vRadarIpAndMac");
  if (pIp != nullptr) pIp[0] = '\0';
  if (pMac != nullptr) pMac[0] = '\0';
}

// The radar's message layers: the standby caption of timed transmission is drawn with them.
#include "radar/t_radar.h"
void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_vLoadStandbyMessageLayer"); }
