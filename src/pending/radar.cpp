// Task entries of the radar area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"
#include "ui/menu/t_menu_services.h"

void T_RADAR_CLIENT_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_CLIENT_vMain"); }
void T_RADAR_SERVER_CHIRP_vMain(void) { PENDING_vTaskNotInThisBuild("T_RADAR_SERVER_CHIRP_vMain"); }

// The CHIRP scanner's address texts: no CHIRP server yet.
#include "radar/u_radar_server.h"
void U_RADAR_SERVER_CHIRP_vRadarIpAndMac(char* pIp, char* pMac) {
  PENDING_NOT_IN_THIS_BUILD("U_RADAR_SERVER_CHIRP_vRadarIpAndMac");
  if (pIp != nullptr) pIp[0] = '\0';
  if (pMac != nullptr) pMac[0] = '\0';
}

// The CHIRP wired adaptor's diagnostic actions: their messages belong to the CHIRP server.
#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "radar/t_radar_menus.h"
void T_RADAR_SERVER_CHIRP_vTelnet(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_SERVER_CHIRP_vTelnet"); }
void T_RADAR_SERVER_CHIRP_vPowerDownRadar(void) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_SERVER_CHIRP_vPowerDownRadar"); }
void T_RADAR_SERVER_CHIRP_vConnectToRadar(void) { PENDING_NOT_IN_THIS_BUILD("T_RADAR_SERVER_CHIRP_vConnectToRadar"); }
void T_RADAR_vSetIpDHCP(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_vSetIpDHCP");
}
void T_RADAR_vSetIpStatic(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_vSetIpStatic");
}
void T_RADAR_vReadNVM(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_vReadNVM");
}
void T_RADAR_vWriteNVM_Yv(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_vWriteNVM_Yv");
}
void T_RADAR_vWriteNVM_RYM(void) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  PENDING_NOT_IN_THIS_BUILD("T_RADAR_vWriteNVM_RYM");
}
