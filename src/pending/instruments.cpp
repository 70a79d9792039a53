// Task entries of the instruments area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_PCC_vMain(void) { PENDING_vTaskNotInThisBuild("T_PCC_vMain"); }
void T_INLINETEST_vMain(void) { PENDING_vTaskNotInThisBuild("T_INLINETEST_vMain"); }

// The NMEA task's neighbours of the instrument area that later work builds: sentence parsing,
// receiver detection and configuration, the heading sensor, the diagnostic view and the
// network side. Nothing is parsed, configured or sent; network messages are disposed of.
#include "core/h_memory.h"
#include "instruments/t_nmea_seams.h"

// The heading sensor's menus.
#include "instruments/t_nmea_parse.h"

void T_NMEA_SetupNetworkInterface(void) { PENDING_NOT_IN_THIS_BUILD("T_NMEA_SetupNetworkInterface"); }
BOOLEAN T_NMEA_bSendToNetworkDestinations(char*, GPS_SOURCE_ID) {
  PENDING_NOT_IN_THIS_BUILD("T_NMEA_bSendToNetworkDestinations");
  return FALSE;
}
void T_NMEA_vHandleNetworkMessage(void* pMessage) {
  PENDING_NOT_IN_THIS_BUILD("T_NMEA_vHandleNetworkMessage");
  H_MEMORY_vDumpMail(pMessage);
}
void T_NMEA_vUnregisterForNetworkData(void) { PENDING_NOT_IN_THIS_BUILD("T_NMEA_vUnregisterForNetworkData"); }
BOOLEAN T_NMEA_bDestinationWantsDiag(GPS_SOURCE_ID) {
  PENDING_NOT_IN_THIS_BUILD("T_NMEA_bDestinationWantsDiag");
  return FALSE;
}
