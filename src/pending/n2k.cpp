// Calls into the n2k area that are not in this build yet: the NMEA 2000 views.

#include "gfx/view/t_view_services.h"
#include "pending/pending.h"
#include "ui/menu/t_menu_services.h"

// The NMEA 2000 views: none exist.
void GUI_vSetViewRegisteration(LAYER_ID, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("GUI_vSetViewRegisteration"); }
void GUI_vSetRedrawStaticPart(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vSetRedrawStaticPart"); }
void GUI_OnTick(void) { PENDING_NOT_IN_THIS_BUILD("GUI_OnTick"); }
void GUI_vHandleNewData(MESSAGE_NEW_DATA*) { PENDING_NOT_IN_THIS_BUILD("GUI_vHandleNewData"); }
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

// The readout selection menus of the NMEA 2000 views: none is open.
U32 GUI_vGetReadoutSubMenuStatus(void) {
  PENDING_NOT_IN_THIS_BUILD("GUI_vGetReadoutSubMenuStatus");
  return 0;
}
void GUI_pGetCurrentItemName(U32, DB_TEXT_TABLE* ppName) {
  PENDING_NOT_IN_THIS_BUILD("GUI_pGetCurrentItemName");
  if (ppName != nullptr) *ppName = nullptr;
}
void GUI_vUpdateReadoutMenuItems(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vUpdateReadoutMenuItems"); }
void GUI_vResetReadoutSubMenuStatus(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vResetReadoutSubMenuStatus"); }
void GUI_vRegisterReadoutSubMenuItems(U32) { PENDING_NOT_IN_THIS_BUILD("GUI_vRegisterReadoutSubMenuItems"); }

// The menus ask whether a readout's data source is available: no source is known.
#include "ui/menu/t_menu_draw.h"
BOOLEAN GUI_bIsSourceAvailable(U32) {
  PENDING_NOT_IN_THIS_BUILD("GUI_bIsSourceAvailable");
  return FALSE;
}
// The view-selection entries of the NMEA 2000 views, and their visibility at shutdown.
void GUI_vUnRegisterSelectViewMenu(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vUnRegisterSelectViewMenu"); }
void GUI_vRegisterSelectViewMenu(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vRegisterSelectViewMenu"); }
void GUI_vSaveN2KViewsVisibility(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vSaveN2KViewsVisibility"); }
