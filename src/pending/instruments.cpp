// Task entries of the instruments area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_PCC_vMain(void) { PENDING_vTaskNotInThisBuild("T_PCC_vMain"); }
void T_XDUCERID_vMain(void) { PENDING_vTaskNotInThisBuild("T_XDUCERID_vMain"); }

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
// The temperature task: as the real task does once the alarm task is up ("TALR" reads), it
// signals SEMA_TEMP_INIT once (the Ethernet task waits for it), then sleeps. No sensor is
// present and no GPS port is set up.
#include "core/gen/service_tables.h"
#include "core/l_clock.h"
#include "core/l_sema.h"
#include "net/t_net_services.h"
void T_TEMP_vMain(void) {
  PENDING_NOT_IN_THIS_BUILD("T_TEMP_vMain");
  U32 u32Alarm = 0;
  while (!H_DATABASE_bFetchU32(FCID("TALR"), &u32Alarm, nullptr, nullptr)) L_CLOCK_Sleep(10);
  L_SEMA_Signal(SEMA_TEMP_INIT);
  PENDING_vTaskEmptiesMailbox("T_TEMP_vMain", M_WTEMP, SEMA_MBOX_WTEMP);
}
BOOLEAN T_TEMP_bIsSensorPresent(int) {
  PENDING_NOT_IN_THIS_BUILD("T_TEMP_bIsSensorPresent");
  return FALSE;
}
