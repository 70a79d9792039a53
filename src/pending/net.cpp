// Parts of the net area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/t_startup_services.h"
#include "net/t_net_services.h"
#include "pending/pending.h"

void T_ETH_UPDATER_vMain(void) { PENDING_vTaskNotInThisBuild("T_ETH_UPDATER_vMain"); }
void T_FCIDSERVER_vMain(void) { PENDING_vTaskNotInThisBuild("T_FCIDSERVER_vMain"); }



// The network source setup menu: nothing opens.
void T_ETHERNET_vNetworkSourceSetup(void) { PENDING_NOT_IN_THIS_BUILD("T_ETHERNET_vNetworkSourceSetup"); }
void T_ETHERNET_vUpdateNetworkSourceTabs(U32) { PENDING_NOT_IN_THIS_BUILD("T_ETHERNET_vUpdateNetworkSourceTabs"); }

// Connections of the selectable sources and the source lists from the directory: nothing is
// connected, no peer is warned about, this unit is no radar master.
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void) {
  PENDING_NOT_IN_THIS_BUILD("T_SLP_CLIENT_vReinitializeSelectorServiceMap");
}
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(U32) {
  PENDING_NOT_IN_THIS_BUILD("T_SLP_CLIENT_bManageNetworkConnection");
  return FALSE;
}
void T_SLP_CLIENT_vCheckForPeersAndWarn(void) { PENDING_NOT_IN_THIS_BUILD("T_SLP_CLIENT_vCheckForPeersAndWarn"); }
BOOLEAN T_SLP_CLIENT_bIsRadarMaster(void) {
  PENDING_NOT_IN_THIS_BUILD("T_SLP_CLIENT_bIsRadarMaster");
  return FALSE;
}
void T_SLP_CLIENT_vUpdateMenus(ServiceDirectoryType*, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_SLP_CLIENT_vUpdateMenus");
}
void T_SLP_CLIENT_vUpdateNavigationSharing(ServiceDirectoryType*, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("T_SLP_CLIENT_vUpdateNavigationSharing");
}

// The service-discovery client's transducer of a sonar server: none known.
U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32, U32, U32) {
  PENDING_NOT_IN_THIS_BUILD("T_SLP_CLIENT_u32GetTransducerFromServerIP");
  return 0;
}
