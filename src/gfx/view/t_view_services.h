// What the view task uses of its neighbours, under their final names and signatures. Those
// not built yet live in src/pending/<area>.cpp; the area that builds one moves its
// declaration into its own header. The view task calls every neighbour through one table,
// T_VIEW_SEAMS, which holds the real functions; tests put recording doubles in its place.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_clock.h"
#include "core/service/l_timer.h"
#include "unit/startup/t_startup_services.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"
#include "ui/menu/t_menu.h"  // T_MENU_u32GetHotMenuView
#include "ui/menu/u_menu.h"  // the menu registrations

// ---- Menu task, dialogs and the readout column (ui)
// A notification box with the word-wrapped text.
void U_DIALOG_vDrawDialogGenericNotification(BITMAP* pBitmap, const char* pText);
// The x offset of the view area: 160 while the readout column stands beside the view, else 0.
U32 T_INFO_u32XOrigin(void);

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

// The table through which the view task reaches its neighbours and its two timers.
struct T_VIEW_SEAMS {
  decltype(&::U_MENU_bRegisterMainSelectorMenu) U_MENU_bRegisterMainSelectorMenu;
  decltype(&::U_MENU_bUnregisterMainMenuItem) U_MENU_bUnregisterMainMenuItem;
  decltype(&::U_MENU_bRegisterEvivereMenu) U_MENU_bRegisterEvivereMenu;
  decltype(&::U_MENU_bRegisterHotSelectorMenu) U_MENU_bRegisterHotSelectorMenu;
  decltype(&::U_MENU_bRegisterHotSliderMenu) U_MENU_bRegisterHotSliderMenu;
  decltype(&::U_MENU_bUnregisterHotMenuItem) U_MENU_bUnregisterHotMenuItem;
  decltype(&::T_MENU_u32GetHotMenuView) T_MENU_u32GetHotMenuView;
  decltype(&::U_DIALOG_vDrawDialogGenericNotification) U_DIALOG_vDrawDialogGenericNotification;
  decltype(&::T_INFO_u32XOrigin) T_INFO_u32XOrigin;
  decltype(&::U_KEYBOARD_bRegisterKeys) U_KEYBOARD_bRegisterKeys;
  decltype(&::U_KEYBOARD_bUnregisterKeys) U_KEYBOARD_bUnregisterKeys;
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
