// The 360 views and their menus: the full (and half) 360 view with its information layer, and
// the hot menus of the 360 views with the deploy and retract actions of "Accessories". Each
// routine's TRUE registers and FALSE removes what TRUE registered.
#pragma once

#include "core/types.h"
#include "gfx/u_view.h"
#include "ui/u_menu.h"

void vViewPPIDisplay(BOOLEAN bEnable);
void vViewPPIHalfDisplay(BOOLEAN bEnable);
void vMenuPPIDisplay(BOOLEAN bEnable);
// TRUE while the 360 menus are registered.
BOOLEAN T_N_HISTORY_bPPIMenuActive(void);

// The view and menu client calls; tests record them.
typedef struct tag_T_N_HISTORY_PPI_MENU_SEAMS {
  decltype(&::U_VIEW_bRegisterLayer) U_VIEW_bRegisterLayer;
  decltype(&::U_VIEW_bUnRegisterLayer) U_VIEW_bUnRegisterLayer;
  decltype(&::U_MENU_bRegisterEvivereMenu) U_MENU_bRegisterEvivereMenu;
  decltype(&::U_MENU_bRegisterHotProgBarMenu) U_MENU_bRegisterHotProgBarMenu;
  decltype(&::U_MENU_bRegisterHotActionMenu) U_MENU_bRegisterHotActionMenu;
  decltype(&::U_MENU_bRegisterHotVarStepSliderMenu) U_MENU_bRegisterHotVarStepSliderMenu;
  decltype(&::U_MENU_bRegisterHotSelectorMenu) U_MENU_bRegisterHotSelectorMenu;
  decltype(&::U_MENU_bRegisterHotIconSelectorMenu) U_MENU_bRegisterHotIconSelectorMenu;
  decltype(&::U_MENU_bUnregisterHotMenuItem) U_MENU_bUnregisterHotMenuItem;
  decltype(&::U_MENU_bRegisterMainActionMenu) U_MENU_bRegisterMainActionMenu;
  decltype(&::U_MENU_bUnregisterMainMenuItem) U_MENU_bUnregisterMainMenuItem;
} T_N_HISTORY_PPI_MENU_SEAMS;
// Null: the real calls again.
void T_N_HISTORY_vSetPPIMenuSeams(const T_N_HISTORY_PPI_MENU_SEAMS* pSeams);
