// What the view task uses of the floors above it. The menu, key, dialog and readout calls of
// the user-interface framework come through one table, T_VIEW_SEAMS, filled by the unit's
// floor (unit/display/t_view_seams.cpp); tests put recording doubles in its place. The
// snapshot freeze and the review view (unit/snapshot) and the areas' calls are declared here
// under their final names.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/l_timer.h"
#include "base/g_types.h"
#include "base/key_types.h"
#include "base/menu_priority.h"
#include "core/service/l_mbox.h"
#include "gfx/image/g_image_types.h"
#include "gfx/view/u_view.h"

// A record of the sonar, passed by pointer only.
struct MSG_PING_VIEW_START;


// ---- NMEA 2000 views (n2k)
void GUI_vSetViewRegisteration(LAYER_ID view, BOOLEAN bRegistered);
void GUI_vSetRedrawStaticPart(void);
void GUI_OnTick(void);
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
BOOLEAN NMEA2kSource_bInit(void);
BOOLEAN GUI_bStart(void);
BOOLEAN GUI_bRunStart(void);
void GUI_vRegisterGatewayMenus(void);
void GUI_vUnRegisterGatewayMenus(void);
void GUI_vRegisterNMEA2KUnits(void);
void GUI_vUnRegisterNMEA2KUnits(void);
void GUI_vRestoreSlotsDefault(void);

// ---- Sonar history (sonar)
BOOLEAN T_N_HISTORY_bInSideImageView(void);

// ---- Trolling motor and its remote panel (accessories)
void T_VECTRO_REMOTE_vResetSplitControls(void);
// Copies the active navigation item's name (at most 12 characters) into pBuffer.
void T_VECTRO_vGetActiveStr(char* pBuffer);

// ---- Snapshots and the snapshot and recording review view (built with the snapshot freeze)
// The review view's draw callback (layer 155).
void T_VIEW_vDrawCaptureReviewView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// SEMA_VIEW_RELEASE_BITMAP: the card task saved the snapshot; the frozen screen ends.
void T_VIEW_vSnapshotSaveComplete(void);
// SEMA_KEYBOARD_LONG_MARK: take a snapshot of the screen.
void T_VIEW_vScreenCapture(void);
// The review view's three thumbnail slots, and its playback icons for a playback state.
void T_VIEW_vSetupReviewSlots(void);
void T_VIEW_vSetPlaybackIcons(U32 u32PlaybackState);
// SEMA_KEYBOARD_LONG_MARK, SEMA_VIEW_RELEASE_BITMAP, and Mark or soft key 1 while frozen.
void T_VIEW_vHandleLongMark(void);
void T_VIEW_vReleaseSnapshotBitmap(void);
void T_VIEW_vHandleSnapshotKey(const MSG_KEY_CHANGE* pMessage);
// The cursor key while the review view is current.
void T_VIEW_vHandleReviewCursor(const MSG_KEY_CHANGE* pMessage);
// Change notices the view task passes on: "CPSP", "CPSM", "CSD0"/"CSD1" (bPresent FALSE),
// CMD_ID_PING_START.
void T_VIEW_vReviewPlaybackStateChanged(U32 u32Cpsp);
void T_VIEW_vReviewPlaybackSpeedChanged(U32 u32Cpsm);
void T_VIEW_vReviewCardChanged(int nSlot, BOOLEAN bPresent);
void T_VIEW_vReviewPingStart(const MSG_PING_VIEW_START* pMessage);
// Back to idle and to the start (tests).
void T_VIEW_vSnapshotReset(void);
void T_VIEW_vReviewReset(void);

// The table through which the view task reaches its neighbours and its two timers.
struct T_VIEW_SEAMS {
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
const T_VIEW_SEAMS& T_VIEW_seamsProduct(void);
// Replaces the table (null: the real functions again). Tests call it while the view task's
// thread is idle.
void T_VIEW_vSetSeams(const T_VIEW_SEAMS* pSeams);
// The table in use.
const T_VIEW_SEAMS& T_VIEW_seams(void);
#define T_VIEW_CALL(name) (T_VIEW_seams().name)
