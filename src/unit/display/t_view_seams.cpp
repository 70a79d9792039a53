// gfx's table of the calls above it (gfx/gfx_seams.h), filled from the unit's floor, which sees them all.
#include <atomic>

#include "gfx/view/t_view_list.h"
#include "gfx/gfx_seams.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"

namespace {

// The menu task finds a tab by the very table the start-up task registered it with; the view
// task, below the menus, names the tabs it adds rows to by tables of its own.
DB_TEXT_TABLE s_pMenuTab(DB_TEXT_TABLE pTabName) {
  if (pTabName == view_text::Views) return menu_text::Views;
  if (pTabName == view_text::Setup) return menu_text::Setup;
  if (pTabName == view_text::Accessories) return menu_text::Accessories;
  return pTabName;
}

BOOLEAN s_bRegisterMainSelectorMenu(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                    FOURCHARID FourCharId, U32 numSelections, const DB_TEXT_TABLE* pSelectionList,
                                    const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return U_MENU_bRegisterMainSelectorMenu(pMenuName, s_pMenuTab(pTabName), menuPriority, FourCharId, numSelections,
                                          pSelectionList, pSelectionValues, userLevel);
}

BOOLEAN s_bUnregisterMainMenuItem(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName) {
  return U_MENU_bUnregisterMainMenuItem(pMenuName, s_pMenuTab(pTabName));
}

const GFX_SEAMS s_product = {
    s_bRegisterMainSelectorMenu,
    s_bUnregisterMainMenuItem,
    U_MENU_bRegisterEvivereMenu,
    U_MENU_bRegisterHotSelectorMenu,
    U_MENU_bRegisterHotSliderMenu,
    U_MENU_bUnregisterHotMenuItem,
    T_MENU_u32GetHotMenuView,
    U_DIALOG_vDrawNotificationBox,
    T_INFO_u32XOrigin,
    U_KEYBOARD_bRegisterKeys,
    U_KEYBOARD_bUnregisterKeys,
    GUI_vSetViewRegisteration,
    GUI_vSetRedrawStaticPart,
    GUI_OnTick,
    GUI_vHandleNewData,
    NMEA2kSource_bInit,
    GUI_bStart,
    GUI_bRunStart,
    GUI_vRegisterGatewayMenus,
    GUI_vUnRegisterGatewayMenus,
    GUI_vRegisterNMEA2KUnits,
    GUI_vUnRegisterNMEA2KUnits,
    GUI_vRestoreSlotsDefault,
    T_N_HISTORY_bInSideImageView,
    T_VECTRO_REMOTE_vResetSplitControls,
    T_VECTRO_vGetActiveStr,
    L_TIMER_Start,
    L_TIMER_Stop,
    L_CLOCK_qwGetTimeInMillis,
};

std::atomic<const GFX_SEAMS*> s_pSeams{&s_product};

}  // namespace

const GFX_SEAMS& GFX_seamsProduct(void) { return s_product; }
void GFX_vSetSeams(const GFX_SEAMS* pSeams) { s_pSeams = pSeams != nullptr ? pSeams : &s_product; }
const GFX_SEAMS& GFX_seams(void) { return *s_pSeams.load(); }
