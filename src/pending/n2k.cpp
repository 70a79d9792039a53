// Task entries of the n2k area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "gfx/t_view_services.h"
#include "pending/pending.h"

void T_ETHBCAST_vMain(void) { PENDING_vTaskNotInThisBuild("T_ETHBCAST_vMain"); }

// The NMEA 2000 views: none exist.
void GUI_vSetViewRegisteration(LAYER_ID, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("GUI_vSetViewRegisteration"); }
void GUI_vSetRedrawStaticPart(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vSetRedrawStaticPart"); }
void GUI_OnTick(void) { PENDING_NOT_IN_THIS_BUILD("GUI_OnTick"); }
void GUI_vHandleNewData(MESSAGE_NEW_DATA*) { PENDING_NOT_IN_THIS_BUILD("GUI_vHandleNewData"); }
BOOLEAN NMEA2kSource_bInit(void) {
  PENDING_NOT_IN_THIS_BUILD("NMEA2kSource_bInit");
  return FALSE;
}
BOOLEAN GUI_bStart(void) {
  PENDING_NOT_IN_THIS_BUILD("GUI_bStart");
  return FALSE;
}
BOOLEAN GUI_bRunStart(void) {
  PENDING_NOT_IN_THIS_BUILD("GUI_bRunStart");
  return FALSE;
}
void GUI_vRegisterGatewayMenus(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vRegisterGatewayMenus"); }
void GUI_vUnRegisterGatewayMenus(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vUnRegisterGatewayMenus"); }
void GUI_vRegisterNMEA2KUnits(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vRegisterNMEA2KUnits"); }
void GUI_vUnRegisterNMEA2KUnits(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vUnRegisterNMEA2KUnits"); }
void GUI_vRestoreSlotsDefault(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vRestoreSlotsDefault"); }
