// What the accessories call in other areas through a table: for the wireless remote task,
// mailbox posts, semaphores, timers and the clock, the log and the fatal reset, the menu task,
// the view task, the keyboard, the navigation task, the sonar history, the radar and the chart;
// for the on-screen motor remote, its split pane, its keys and the keypad, the view task's and
// the sonar history's remote view and the clock. Tests and the fuzz target record them.
#pragma once

#include "base/key_types.h"
#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "base/types.h"
#include "board/devices/h_keyboard.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "gfx/view/u_view.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav_mark.h"
#include "radar/t_radar.h"
#include "radar/u_radar.h"
#include "sonar/history/ppi/t_n_history_sweep_status.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_queries.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/u_menu.h"
#include "unit/snapshot/t_view_review.h"

struct ACCESSORIES_SEAMS {
  // mailboxes, semaphores, timers, clock
  ERC (*L_MBOX_Send)(MBOX mbox, void* message, PRIORITY priority, SEMA sema);
  ERC (*L_SEMA_Signal)(SEMA sema);
  TIMER_INFO* (*L_TIMER_Allocate)(void);
  TIMER_INFO* (*L_TIMER_Start)(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema);
  ERC (*L_TIMER_Stop)(TIMER_INFO* slot);
  ERC (*L_TIMER_Release)(TIMER_INFO* slot);
  U64 (*L_CLOCK_qwGetTimeInMillis)(void);
  // the log, and a fatal error: its report and the reset
  void (*log_me)(const char* format, ...);
  void (*ERROR_error)(const char* file, int line, const char* description);
  void (*U_RESET_vReset)(BOOLEAN bUpload, BOOLEAN bBootROM);
  BOOLEAN (*U_WSTRING_bIsUnicodeLanguage)(void);
  // the menu task
  void (*U_MENU_vActivateSingleCenteredMenu)(DB_TEXT_TABLE pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                             BOOLEAN bLoopValues, DB_TEXT_TABLE pMenuLocation);
  BOOLEAN (*U_MENU_bUnregisterSingleCenteredMenu)(DB_TEXT_TABLE pName);
  void (*T_MENU_vDoRemoveSingleCenteredMenu)(void);
  U32 (*T_MENU_u32GetSelection)(DB_TEXT_TABLE pMenuTitle, char* pSelection);
  void (*T_MENU_vRemoveMenus)(void);
  BOOLEAN (*U_MENU_bRegisterSingleCenteredMenuSelectorMenu)(DB_TEXT_TABLE pMenuName, FOURCHARID FourCharId,
                                                            U32 u32numSelections, const DB_TEXT_TABLE* pSelectionList,
                                                            const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                            BOOLEAN bLoopValues);
  BOOLEAN (*U_MENU_bRegisterSingleCenteredMenuSliderMenu)(DB_TEXT_TABLE pMenuName, FOURCHARID FourCharId,
                                                          const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                                          DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                                          BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
  BOOLEAN (*U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu)(
      DB_TEXT_TABLE pMenuName, const ICON* pIcon, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
      const MENU_STEP_LEVELS* pLevels, DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
      DB_TEXT_TABLE pValueSuffix, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
  BOOLEAN (*U_MENU_bRegisterMainSubMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                         const DB_TEXT_TABLE* pSumMenuChoices, const DB_TEXT_TABLE* pSumMenuNames,
                                         const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                         MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bRegisterSubMenuSubMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            const DB_TEXT_TABLE* pSumMenuChoices, const DB_TEXT_TABLE* pSumMenuNames,
                                            const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                            MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bRegisterSubMenuCheckBoxMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                                 const ICON* pMenuIcon, MENU_PRIORITY menuPriority, U32 u32Context,
                                                 GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck,
                                                 MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bRegisterSubMenuActionMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                               const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                               MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bUnregisterMainMenuItem)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName);
  BOOLEAN (*U_MENU_bUnregisterSubMenuItem)(DB_TEXT_TABLE pSubMenuName, DB_TEXT_TABLE pSubMenuItemName);
  // the view task and the keyboard
  BOOLEAN (*U_VIEW_bRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
  BOOLEAN (*U_VIEW_bUnRegisterLayer)(LAYER_ID layer);
  SPLIT_WINDOW_TYPE (*U_VIEW_eCurrentSplit)(void);
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_KEYBOARD_bUnregisterKeys)(MBOX mboxOwner, U32 u32Keys);
  void (*T_VIEW_vToggleRecordingState)(void);
  // navigation, trolling motor
  void (*T_NAV_vHandleMark)(void);
  BOOLEAN (*T_NAV_bInitBluetoothRemoteCircleAtVessel)(void);
  // sonar history
  BOOLEAN (*T_N_HISTORY_bGetCompositeDIMode)(void);
  void (*T_N_HISTORY_vDeployAction)(void);
  void (*T_N_HISTORY_vRetractAction)(void);
  // radar
  void (*T_RADAR_vToggleStopTransmission)(void);
  void (*T_RADAR_vToggleStartTransmission)(void);
  void (*T_RADAR_vToggleTimedTransmission)(void);
  BOOLEAN (*U_RADAR_SERVER_bIsPulsaRadar)(U32 u32ModelCode);
  BOOLEAN (*U_RADAR_SERVER_CHIRP_bIsQuantumRadar)(U32 u32ModelCode);
  // chart
  BOOLEAN (*U_CHART_GENERIC_bIsChartShoalcraft)(void);
  BOOLEAN (*U_CHART_GENERIC_bIsChartRavick)(void);
  void (*T_CHART_vChartDeclutter)(void);
  // ---- the on-screen motor remote (t_vectro_remote) ----
  BOOLEAN (*U_VIEW_bRegisterLayerSplit)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                        FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                        DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString,
                                        SPLIT_WINDOW_TYPE eLocation, FOURCHARID fcidSplitControl);
  BOOLEAN (*U_VIEW_bUnRegisterLayerSplit)(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation);
  void (*T_VIEW_vVectroVirtualRemoteView)(BOOLEAN bValue);
  void (*T_N_HISTORY_vSetVectroRemoteView)(BOOLEAN bViewOn);
  void (*T_VIEW_vResetSplitControls)(LAYER_ID eView, BOOLEAN bSplit, FOURCHARID fcidSplitControl);
  S64 (*lm_gettime)(struct timeval* tv);  // milliseconds of the free-running clock
  // A key is held on the keypad now (the key layer's driver flags).
  BOOLEAN (*H_KEYBOARD_bIsHeld)(HKEY_ID hKey);
};

// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void ACCESSORIES_vSetSeams(const ACCESSORIES_SEAMS* pSeams);
// The table in force, or nullptr.
const ACCESSORIES_SEAMS* ACCESSORIES_pSeams(void);
// The one calling form: ACCESSORIES_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE). The real function is
// taken in the member's type.
#define ACCESSORIES_SEAM(name)                                                \
  ((ACCESSORIES_pSeams() != nullptr && ACCESSORIES_pSeams()->name != nullptr) \
       ? ACCESSORIES_pSeams()->name                                           \
       : static_cast<decltype(ACCESSORIES_SEAMS::name)>(::name))
