// Task entries of the net area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_ETHERNET_vMain(void) { PENDING_vTaskNotInThisBuild("T_ETHERNET_vMain"); }
void T_SLPD_vMain(void) { PENDING_vTaskNotInThisBuild("T_SLPD_vMain"); }
void T_SLPTEST_vMain(void) { PENDING_vTaskNotInThisBuild("T_SLPTEST_vMain"); }
void T_SOCKET_vMain(void) { PENDING_vTaskNotInThisBuild("T_SOCKET_vMain"); }
void T_SLP_CLIENT_vMain(void) { PENDING_vTaskNotInThisBuild("T_SLP_CLIENT_vMain"); }
void T_SUDP_IN_vMain(void) { PENDING_vTaskNotInThisBuild("T_SUDP_IN_vMain"); }
void T_SUDP_OUT_vMain(void) { PENDING_vTaskNotInThisBuild("T_SUDP_OUT_vMain"); }
void T_ETH_UPDATER_vMain(void) { PENDING_vTaskNotInThisBuild("T_ETH_UPDATER_vMain"); }
void T_FCIDSERVER_vMain(void) { PENDING_vTaskNotInThisBuild("T_FCIDSERVER_vMain"); }
void T_BRASK_NETWORKING_vMain(void) { PENDING_vTaskNotInThisBuild("T_BRASK_NETWORKING_vMain"); }

// The IP-address editor of the system status view: it takes no key.
#include "core/t_startup_services.h"
BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(MSG_KEY_CHANGE*) {
  PENDING_NOT_IN_THIS_BUILD("T_STARTUP_EDIT_bHandleConfKeys");
  return FALSE;
}
BOOLEAN T_STARTUP_EDIT_bHandleKeys(MSG_KEY_CHANGE*) {
  PENDING_NOT_IN_THIS_BUILD("T_STARTUP_EDIT_bHandleKeys");
  return FALSE;
}
void T_STARTUP_EDIT_vResetState(void) { PENDING_NOT_IN_THIS_BUILD("T_STARTUP_EDIT_vResetState"); }

// Until the Ethernet task lands the unit has no address: every network send answers FALSE.
BOOLEAN T_ETHERNET_bIsAddressReady(void) {
  PENDING_NOT_IN_THIS_BUILD("T_ETHERNET_bIsAddressReady");
  return FALSE;
}

// The network address of the system status view: no MAC address, no address text and no
// dynamic address until the Ethernet task and the IP-address editor land.
void T_STARTUP_EDIT_vFormatMACAddress(char* pcText) {
  PENDING_NOT_IN_THIS_BUILD("T_STARTUP_EDIT_vFormatMACAddress");
  pcText[0] = '\0';
}
void T_STARTUP_EDIT_vFormatAddress(FOURCHARID, char* pcText) {
  PENDING_NOT_IN_THIS_BUILD("T_STARTUP_EDIT_vFormatAddress");
  pcText[0] = '\0';
}
BOOLEAN T_ETHERNET_bIsDynamic(void) {
  PENDING_NOT_IN_THIS_BUILD("T_ETHERNET_bIsDynamic");
  return FALSE;
}
void T_ETHERNET_vGetIPAddress(char* pcText) {
  PENDING_NOT_IN_THIS_BUILD("T_ETHERNET_vGetIPAddress");
  pcText[0] = '\0';
}
