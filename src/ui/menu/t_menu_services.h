// What the menu task calls of its neighbours that have no header of their own, under their
// final names.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "ui/menu/u_menu.h"

// TRUE when the navigation task has found a GPS receiver.
BOOLEAN T_NAV_bGPSDetected(void);
// Marks the go-to menu of the navigation task closed.
void T_NAV_vClearGoToMenu(void);
// Shuts the navigation data manager's own menus.
void T_NAV_GROUP_vShutdown(void);
// Starts going to the cursor waypoint ("ICWP") from an info menu; closes the menus itself.
void T_NAV_vGoToWaypointInMenu(void);

// The radar: whether the view (and pane; -3: the current) is this unit's radar view, the
// tune checks (FALSE: not allowed now, with the bad click) and the manual-tune toggle.
BOOLEAN T_RADAR_bIsMyRadarView(S32 s32View, S32 s32Pane);
BOOLEAN T_RADAR_bHandleTune(void);
void T_RADAR_vHandleManualTune(void);

// The readout selection menus of the NMEA 2000 views.
U32 GUI_vGetReadoutSubMenuStatus(void);
void GUI_pGetCurrentItemName(U32 u32Index, DB_TEXT_TABLE* ppName);
void GUI_vUpdateReadoutMenuItems(void);
void GUI_vResetReadoutSubMenuStatus(void);
void GUI_vRegisterReadoutSubMenuItems(U32 u32Index);

// Message boxes the menu task raises.
void T_MESSAGEBOX_vSetupBasicMessage(DB_TEXT_TABLE pStatement, U32 u32Timer);
void T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(DB_TEXT_TABLE pTitle, DB_TEXT_TABLE pStatement,
                                                               MENU_FUNCTION pNo, MENU_FUNCTION pYes,
                                                               BOOLEAN bLeftChoiceAllowed, U32 u32Timer);

// The menu layers' draw callbacks (view task thread, RES_MENU taken inside).
void T_MENU_vDrawHotMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MENU_vDrawQuickMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MENU_vDrawMainMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MENU_vDrawSubMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_MENU_vDrawConfirmMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
