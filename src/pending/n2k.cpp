// Calls into the n2k area that are not in this build yet: the NMEA 2000 views.

#include "gfx/view/t_view_services.h"
#include "pending/pending.h"
#include "ui/menu/t_menu_services.h"

// The NMEA 2000 views: none exist.
void GUI_vSetViewRegisteration(LAYER_ID, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("GUI_vSetViewRegisteration"); }
void GUI_vRegisterGatewayMenus(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vRegisterGatewayMenus"); }
void GUI_vUnRegisterGatewayMenus(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vUnRegisterGatewayMenus"); }
void GUI_vRegisterNMEA2KUnits(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vRegisterNMEA2KUnits"); }
void GUI_vUnRegisterNMEA2KUnits(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vUnRegisterNMEA2KUnits"); }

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

// The view-selection entries of the NMEA 2000 views, and their visibility at shutdown.
void GUI_vUnRegisterSelectViewMenu(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vUnRegisterSelectViewMenu"); }
void GUI_vRegisterSelectViewMenu(void) { PENDING_NOT_IN_THIS_BUILD("GUI_vRegisterSelectViewMenu"); }

// The alarms, readout slots and view-selection menu of the NMEA 2000 views: their members the
// views call. The readout slots answer with the views' slot items so that slots load now.
#include "n2k/views/n2k_alarm.h"
#include "n2k/views/n2k_gui.h"
#include "n2k/views/n2k_readout.h"
#include "n2k/views/n2k_view_select_menu.h"

namespace {
CAlarm s_alarm;
CReadout s_readout;
CViewSelectMenu s_viewSelectMenu;
}  // namespace
CAlarm* CAlarm::pGetInstance(void) { return &s_alarm; }
void CAlarm::vReleaseAlarmInstance(void) { PENDING_NOT_IN_THIS_BUILD("CAlarm::vReleaseAlarmInstance"); }
BOOLEAN CAlarm::OnTick(void) {
  PENDING_NOT_IN_THIS_BUILD("CAlarm::OnTick");
  return FALSE;
}
CReadout* CReadout::pGetInstance(void) { return &s_readout; }
const READOUT_FCID* CReadout::GetReadoutFcid(U32 u32Layer) { return N2K_GUI_pSlotItems(u32Layer, nullptr); }
void CReadout::unRegisterALLReadoutSubMenuItems(U32) {
  PENDING_NOT_IN_THIS_BUILD("CReadout::unRegisterALLReadoutSubMenuItems");
}
void CReadout::UpdateMenuItems(void) { PENDING_NOT_IN_THIS_BUILD("CReadout::UpdateMenuItems"); }
CViewSelectMenu* CViewSelectMenu::pGetInstance(void) { return &s_viewSelectMenu; }
void CViewSelectMenu::vRegisterMenuItem(void) { PENDING_NOT_IN_THIS_BUILD("CViewSelectMenu::vRegisterMenuItem"); }
