// What gfx calls of the floors above it and of its own clock and timers, through one table: the
// framework's menus, keys, status box and readout column, the NMEA 2000 views, the sonar
// history, the trolling motor, the view task's timers and its frame stopwatch. gfx may not
// include the floors above it, so the table is filled by the unit's floor
// (unit/display/t_view_seams.cpp), which sees them all; tests put recording doubles in its place.
#pragma once

#include "gfx/view/t_view_services.h"

// The table through which the view task reaches its neighbours and its two timers.
struct GFX_SEAMS {
  // The menu task's registrations (ui/menu/u_menu.h, t_menu.h).
  BOOLEAN (*U_MENU_bRegisterMainSelectorMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName,
                                             MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                             const DB_TEXT_TABLE* pSelectionList, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bUnregisterMainMenuItem)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName);
  BOOLEAN (*U_MENU_bRegisterEvivereMenu)(LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
  BOOLEAN (*U_MENU_bRegisterHotSelectorMenu)(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                            const DB_TEXT_TABLE* pSelectionList, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
  BOOLEAN (*U_MENU_bRegisterHotSliderMenu)(DB_TEXT_TABLE pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                          DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
                                          DB_TEXT_TABLE pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType);
  BOOLEAN (*U_MENU_bUnregisterHotMenuItem)(DB_TEXT_TABLE pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
  U32 (*T_MENU_u32GetHotMenuView)(void);
  // The status banner's box and the readout column (ui/dialog/u_dialog_bars.h, ui/info/t_info.h).
  void (*U_DIALOG_vDrawNotificationBox)(BITMAP* pBitmap, const char* pText);
  U32 (*T_INFO_u32XOrigin)(void);
  // The keyboard task's registrations (ui/keys/u_keyboard.h).
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_KEYBOARD_bUnregisterKeys)(MBOX mboxOwner, U32 u32Keys);
  // The areas: NMEA 2000 views, sonar history, trolling motor; and the task's timers and clock.
  decltype(&::GUI_vSetViewRegisteration) GUI_vSetViewRegisteration;
  decltype(&::GUI_vSetRedrawStaticPart) GUI_vSetRedrawStaticPart;
  decltype(&::GUI_OnTick) GUI_OnTick;
  decltype(&::GUI_vHandleNewData) GUI_vHandleNewData;
  decltype(&::NMEA2kSource_bInit) NMEA2kSource_bInit;
  decltype(&::GUI_bStart) GUI_bStart;
  decltype(&::GUI_bRunStart) GUI_bRunStart;
  decltype(&::GUI_vRegisterGatewayMenus) GUI_vRegisterGatewayMenus;
  decltype(&::GUI_vUnRegisterGatewayMenus) GUI_vUnRegisterGatewayMenus;
  decltype(&::GUI_vRegisterNMEA2KUnits) GUI_vRegisterNMEA2KUnits;
  decltype(&::GUI_vUnRegisterNMEA2KUnits) GUI_vUnRegisterNMEA2KUnits;
  decltype(&::GUI_vRestoreSlotsDefault) GUI_vRestoreSlotsDefault;
  decltype(&::T_N_HISTORY_bInSideImageView) T_N_HISTORY_bInSideImageView;
  decltype(&::T_VECTRO_REMOTE_vResetSplitControls) T_VECTRO_REMOTE_vResetSplitControls;
  decltype(&::T_VECTRO_vGetActiveStr) T_VECTRO_vGetActiveStr;
  decltype(&::L_TIMER_Start) L_TIMER_Start;
  decltype(&::L_TIMER_Stop) L_TIMER_Stop;
  decltype(&::L_CLOCK_qwGetTimeInMillis) L_CLOCK_qwGetTimeInMillis;  // the frame stopwatch
};

// The real functions.
const GFX_SEAMS& GFX_seamsProduct(void);
// Replaces the table (null: the real functions again). Tests call it while the view task's
// thread is idle.
void GFX_vSetSeams(const GFX_SEAMS* pSeams);
// The table in use.
const GFX_SEAMS& GFX_seams(void);
#define GFX_SEAM(name) (GFX_seams().name)
