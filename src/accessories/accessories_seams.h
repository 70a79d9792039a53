// What the accessories call in other areas through a table: for the wireless remote task,
// mailbox posts, semaphores, timers and the clock, the log and the fatal reset, the menu task,
// the view task, the keyboard, the navigation task, the sonar history, the radar and the chart;
// for the on-screen motor remote, its split pane, its keys and the keypad, the view task's and
// the sonar history's remote view and the clock; for the trolling-motor link, network messages,
// SLP and the socket addresses, the NMEA task, the Ethernet sources, the navigation task's
// alarms, routes, patterns and marks, message boxes and its settings menus. Tests, the fuzz
// targets and the benchmarks record them.
#pragma once

#include "base/key_types.h"
#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "base/types.h"
#include "board/devices/h_keyboard.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "core/net/gmsg.h"
#include "core/net/gsocket.h"
#include "core/net/u_gmsg.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/slp/slp.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "gfx/view/u_view.h"
#include "instruments/nmea/t_nmea_compass.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_mark.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_travel.h"
#include "net/t_ethernet_sources.h"
#include "radar/t_radar.h"
#include "radar/u_radar.h"
#include "sonar/history/ppi/t_n_history_sweep_status.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_queries.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/u_menu.h"
#include "unit/snapshot/t_view_review.h"

// Lets the accessories reach other areas through replaceable function pointers. A caller writes
// ACCESSORIES_SEAM(name)(arguments); the macro takes the member when both the table and the member
// are set, and otherwise the global function of the same name. With no table installed, calls go
// to the real functions, and a test can set one member and leave the rest null. A new outward call
// needs a member named and typed like the global function, because the macro forms ::name from it.
// The table is held by pointer, not copied, so it must outlive its use.
struct ACCESSORIES_SEAMS {
  // mailboxes, semaphores, timers, clock
  ERC (*L_MBOX_Send)(MBOX mbox, void* message, PRIORITY priority, SEMA sema);
  ERC (*L_SEMA_Signal)(SEMA sema);
  // The four timer members pass one TIMER_INFO slot between them, while the fallback is chosen
  // member by member. A table that replaces L_TIMER_Allocate alone would hand its own slot to the
  // real L_TIMER_Start, so the four belong together in a test table.
  TIMER_INFO* (*L_TIMER_Allocate)(void);
  TIMER_INFO* (*L_TIMER_Start)(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema);
  ERC (*L_TIMER_Stop)(TIMER_INFO* slot);
  ERC (*L_TIMER_Release)(TIMER_INFO* slot);
  // Unsigned milliseconds: an earlier reading minus a later one wraps to a huge value instead of
  // going negative. A test that steps this clock has to step lm_gettime as well when the code it
  // drives reads both.
  U64 (*L_CLOCK_qwGetTimeInMillis)(void);
  // the log, and a fatal error: its report and the reset
  void (*log_me)(const char* format, ...);
  // A function that only records the error returns to its caller, so the statements after the call
  // still run under test.
  void (*ERROR_error)(const char* file, int line, const char* description);
  // Both arguments have the same type, so a swapped pair compiles: the upload choice comes first,
  // the boot ROM choice second.
  void (*U_RESET_vReset)(BOOLEAN bUpload, BOOLEAN bBootROM);
  BOOLEAN (*U_WSTRING_bIsUnicodeLanguage)(void);
  // the menu task
  void (*U_MENU_vActivateSingleCenteredMenu)(DB_TEXT_TABLE pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                             BOOLEAN bLoopValues, DB_TEXT_TABLE pMenuLocation);
  BOOLEAN (*U_MENU_bUnregisterSingleCenteredMenu)(DB_TEXT_TABLE pName);
  void (*T_MENU_vDoRemoveSingleCenteredMenu)(void);
  // pSelection is a bare char pointer with no size beside it, so a replacement cannot check how
  // many characters it may touch there.
  U32 (*T_MENU_u32GetSelection)(DB_TEXT_TABLE pMenuTitle, char* pSelection);
  void (*T_MENU_vRemoveMenus)(void);
  // u32numSelections is the only length passed for the two arrays, so both need at least that many
  // entries: with 3, texts 0 to 2 and values 0 to 2 must exist.
  BOOLEAN (*U_MENU_bRegisterSingleCenteredMenuSelectorMenu)(DB_TEXT_TABLE pMenuName, FOURCHARID FourCharId,
                                                            U32 u32numSelections, const DB_TEXT_TABLE* pSelectionList,
                                                            const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                            BOOLEAN bLoopValues);
  // A recorder that keeps the arguments for later must copy what pLimits points to, since limits
  // on the caller's stack are gone once the caller returns.
  BOOLEAN (*U_MENU_bRegisterSingleCenteredMenuSliderMenu)(DB_TEXT_TABLE pMenuName, FOURCHARID FourCharId,
                                                          const MENU_LIMITS* pLimits, DB_TEXT_TABLE pControlTextLeft,
                                                          DB_TEXT_TABLE pControlTextRight, DB_TEXT_TABLE pValueSuffix,
                                                          BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
  // Differs from the plain slider by an icon in second place and the step levels after the limits.
  // The two member types are therefore not interchangeable, and one recording function cannot
  // serve both.
  BOOLEAN (*U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu)(
      DB_TEXT_TABLE pMenuName, const ICON* pIcon, FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
      const MENU_STEP_LEVELS* pLevels, DB_TEXT_TABLE pControlTextLeft, DB_TEXT_TABLE pControlTextRight,
      DB_TEXT_TABLE pValueSuffix, BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
  // pSubMenuIcons is an array of pointers to icons, not an array of icons. u32numSubMenus is the
  // one length given for it and for the two text arrays.
  BOOLEAN (*U_MENU_bRegisterMainSubMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pTabName, MENU_PRIORITY menuPriority,
                                         const DB_TEXT_TABLE* pSumMenuChoices, const DB_TEXT_TABLE* pSumMenuNames,
                                         const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                         MENU_USER_LEVEL userLevel);
  BOOLEAN (*U_MENU_bRegisterSubMenuSubMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                            const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            const DB_TEXT_TABLE* pSumMenuChoices, const DB_TEXT_TABLE* pSumMenuNames,
                                            const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                            MENU_USER_LEVEL userLevel);
  // A test can capture getCheck and setCheck here and call them directly, which drives the check
  // box logic without a running menu task.
  BOOLEAN (*U_MENU_bRegisterSubMenuCheckBoxMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                                 const ICON* pMenuIcon, MENU_PRIORITY menuPriority, U32 u32Context,
                                                 GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck,
                                                 MENU_USER_LEVEL userLevel);
  // As with the check box, p2Function can be captured and called by a test; doing so bypasses
  // whatever bConfirm asks of the real menu.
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
  // This member and T_N_HISTORY_vRetractAction share one type, so exchanging them in a table
  // compiles and silently reverses the two actions. With no arguments and no result, a recorder
  // can only note that the call came and in what order.
  void (*T_N_HISTORY_vDeployAction)(void);
  void (*T_N_HISTORY_vRetractAction)(void);
  // radar
  void (*T_RADAR_vToggleStopTransmission)(void);
  void (*T_RADAR_vToggleStartTransmission)(void);
  void (*T_RADAR_vToggleTimedTransmission)(void);
  // This and the next member judge the same kind of model code but are replaced separately. A
  // table that sets only one leaves the real function to answer the other, which can give a test
  // two answers that do not fit together.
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
  // Takes the location besides the layer, unlike U_VIEW_bUnRegisterLayer. A pane registered
  // through the split form therefore has to be removed with the same layer and location.
  BOOLEAN (*U_VIEW_bUnRegisterLayerSplit)(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation);
  void (*T_VIEW_vVectroVirtualRemoteView)(BOOLEAN bValue);
  void (*T_N_HISTORY_vSetVectroRemoteView)(BOOLEAN bViewOn);
  void (*T_VIEW_vResetSplitControls)(LAYER_ID eView, BOOLEAN bSplit, FOURCHARID fcidSplitControl);
  // Signed, unlike L_CLOCK_qwGetTimeInMillis, so a difference between two readings can be
  // negative.
  S64 (*lm_gettime)(struct timeval* tv);  // milliseconds of the free-running clock
  // A key is held on the keypad now (the key layer's driver flags).
  BOOLEAN (*H_KEYBOARD_bIsHeld)(HKEY_ID hKey);
  // ---- the trolling-motor link (motor/) ----
  // network messages, the socket addresses and SLP
  BOOLEAN (*U_GMSG_bSendMsgNoReply)(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                                    const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken);
  // pData is untyped and pDataType is its only description. A recorder has to read the payload by
  // that type and copy it before returning if it is to be compared later.
  BOOLEAN (*U_GMSG_bReply)(MBOX Mailbox, GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType,
                           void* pData);
  BOOLEAN (*U_GMSG_bRegisterMailbox)(MBOX Mailbox, RESOURCE ResLock, SEMA Sema, GMSG_MAP_INFO* pMsgMapInfo,
                                     U16 u16Port);
  BOOLEAN (*U_GMSG_bUnregisterMailbox)(MBOX Mailbox);
  BOOLEAN (*U_GMSG_bDisconnect)(MBOX Mailbox, const GMSG_ADDRESS* pAddress);
  BOOLEAN (*U_GMSG_bHandleReceive)(MSG_GMSG_RECEIVE* pMsgReceive);
  BOOLEAN (*U_GMSG_bSkipReceive)(MSG_GMSG_RECEIVE* pMsgReceive);
  BOOLEAN (*GSOCKET_bGetLocalAddress)(void* pu32Address, const char* pDevice);
  // No size goes with the buffer; an Ethernet hardware address takes six bytes, so the caller has
  // to provide at least that much.
  BOOLEAN (*GSOCKET_bGetMacAddress)(U8* pcMacAddress, const char* pDevice);
  // The handle comes back through phSLP and is then given to SLPReg and SLPClose. The three have
  // to be replaced together, or a made-up handle reaches the real library.
  SLPError (*SLPOpen)(const char* pcLang, SLPBoolean isAsync, SLPHandle* phSLP);
  // The return value covers the call itself, while the outcome of the registration arrives through
  // callback, with pvCookie handed back to it. A replacement that returns success without calling
  // callback leaves its caller without that outcome. usLifetime counts seconds.
  SLPError (*SLPReg)(SLPHandle hSLP, const char* pcSrvURL, unsigned short usLifetime, const char* pcSrvType,
                     const char* pcAttrs, SLPBoolean fresh, SLPRegReport* callback, void* pvCookie);
  void (*SLPClose)(SLPHandle hSLP);
  // the NMEA task and the Ethernet sources
  void (*T_NMEA_vUpdateNavCompassMenus)(void);
  BOOLEAN (*T_NMEA_bUpdateLatLon)(const POSITION* pPosition, U32 u32Time, U32 ePriority);
  void (*T_ETHERNET_vAddNetSource)(const char* pcName, U32 u32Model, U32 u32Col3, U32 u32Col4, U32 u32UniqueId,
                                   U32 eKind, BOOLEAN bGreyed, BOOLEAN bChirpCapable, const char* pcModelText);
  // the navigation task: alarms, notes, navigating, routes, patterns, the motor's tracks and marks
  void (*T_NAV_vUpdateVectroAlarms)(BOOLEAN bArrival, BOOLEAN bOffCourse);
  void (*T_NAV_ALARM_vSetNavUIRawNoteWithTimeout)(const char* pcText, S32 nSeconds);
  // The caller's next step travels in pComplete. A replacement that only records the call must
  // invoke pComplete itself if the test expects that step to happen; the same goes for the other
  // members that take a T_NAV_COMPLETE_FN.
  void (*T_NAV_vStopNavigating)(BOOLEAN bStopNavConfirm, T_NAV_COMPLETE_FN pComplete);
  void (*T_NAV_vEndNavigationNow)(void);
  BOOLEAN (*T_NAV_bStartRouteWithWayptOrigin)(U32 nIndex, POINT* ptOrigin);
  void (*T_NAV_vOnArrival)(T_NAV_COMPLETE_FN pComplete);
  void (*T_NAV_vSkipCurrentRouteWaypoint)(void);
  void (*T_NAV_vSaveCurrentRoute)(void);
  void (*T_NAV_vSaveChangedRouteAndEndNav)(BOOLEAN bConfirm, T_NAV_COMPLETE_FN pComplete, U16 u16SaveIndex,
                                           BOOLEAN bTemporary);
  BOOLEAN (*T_NAV_bReverseCurrentRoute)(void);
  BOOLEAN (*T_NAV_bUpdateCurrentGoToWayPt)(WAYPOINT* pWaypt, U16 u16WayptIndex);
  BOOLEAN (*T_NAV_bWaypointToCurrentRoute)(U32 nIndex);
  // The returned route is not const, so callers are able to change it in place. A test that hands
  // out its own ROUTE should use a fresh one for each case.
  ROUTE* (*T_NAV_vGetCurrentRoute)(void);
  // nNewCnt is the only length that comes with pNewIndexArray; u16NewIndex is a separate argument
  // and does not bound the array.
  BOOLEAN (*T_NAV_bReLoadCurrentRoute)(U16* pNewIndexArray, U16 u16NewIndex, U32 nNewCnt);
  BOOLEAN (*T_NAV_bUpdateCurrentRoute)(ROUTE* pRoute, U16 u16NewIndex, BOOLEAN bReversed);
  // The route index and the start index are both U16 and stand side by side, so exchanging them
  // compiles: the route comes first, the starting point second.
  void (*T_NAV_vTravelRoute)(ROUTE* pRoute, U16 u16RouteNdx, U16 u16StartNdx, BOOLEAN bReverse, POINT* ptStart);
  void (*T_NAV_vSetRouteHasChanged)(void);
  void (*T_NAV_vUnifiedNextRouteWaypoint)(U16 u16RouteNdx);
  void (*T_NAV_vUpdateNetworkPatternMode)(U32 u32Type, S32 s32Direction, S32 s32Start, S32 s32Passed,
                                          double dRadiusInMeter, int nCenterX, int nCenterY);
  // Hands the pattern back through pointers, in the same order as T_NAV_vUpdateNetworkPatternMode
  // takes it. The radius is U32 here but a double in metres there, so a test that feeds one into
  // the other has to convert it.
  BOOLEAN (*T_NAV_bPatternModeParams)(S32* ps32Direction, S32* ps32StartIndex, S32* ps32PassedIndex, U32* pu32Radius,
                                      POINT* ptCenter);
  BOOLEAN (*T_NAV_bIsFTCCircleMode)(void);
  void (*T_NAV_vUpdateVectroOWT)(POINT* ptNewOWT, BOOLEAN bInitStartTime);
  void (*T_NAV_vUpdateCursorRovelo)(U16 u16Rovelo);
  ROVELO* (*T_NAV_VECTRO_vGetRecordedRovl)(void);  // the caller holds RES_NAV_DATA
  void (*T_NAV_TWR_vCreateBackTrackRovelo)(double fSpacingInMeters);
  void (*T_NAV_vHandleNamedMarkWithIcon)(const char* sWaypointName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid);
  void (*T_NAV_vRemoveMarkMenu)(void);
  // message boxes and the motor's settings menus
  void (*T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage)(const char* pTitle, const char* const* pStatement,
                                                               U32 u32Lines, const char* pLeftText,
                                                               const char* pRightText, MESSAGEBOX_ACTION pNo,
                                                               MESSAGEBOX_ACTION pYes, const ICON* pIcon,
                                                               U32 u32Timer, BOOLEAN bTextCentered,
                                                               BOOLEAN bBoxCentered);
  void (*T_MESSAGEBOX_vSetupBasicMessage)(const char* pStatement, U32 u32Timer);
  // Works by statement text, not by a handle, so the caller has to keep or rebuild the text the
  // box was set up with.
  void (*T_MESSAGEBOX_vRemoveAllMatching)(const char* pStatement);
  BOOLEAN (*U_MENU_bRegisterSubMenuSelectorMenu)(DB_TEXT_TABLE pMenuName, DB_TEXT_TABLE pSubMenuName,
                                                 const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                                 FOURCHARID FourCharId, U32 numSelctions,
                                                 const DB_TEXT_TABLE* pSelectionList, const U32* pSelectionValues,
                                                 MENU_USER_LEVEL userLevel);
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
