// What the unit's tasks call in other areas through a table: the platform, drawing and menu
// calls the tests of the unit's tasks replace with doubles, and the calls up to the application
// areas (the sonar, the trolling motor, the navigation and chart tasks), which a lower floor
// reaches only by name.
#pragma once

#include "base/types.h"
#include "board/devices/h_backlight.h"
#include "board/devices/h_display.h"
#include "board/util/version.h"
#include "board/navmath/nav_records.h"
#include "board/util/u_shutdown.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "ui/dialog/u_dialog.h"
#include "ui/dialog/u_dialog_bars.h"
#include "ui/info/t_info_box.h"
#include "ui/keys/t_keyboard.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/u_menu.h"
#include "ui/menu/u_menu_controls.h"
#include "unit/startup/t_startup_services.h"

// ---- The application areas above the unit (they have no header a lower floor may include)
// Sonar: standby of the ping task; the bit of a sonar source in an element-selection word.
void T_N_PING_vSonarStandbyMode(BOOLEAN bOn);
U32 S_TRANSDUCER_u32GetElementBit(U32 u32SonarElementSelection, U32 eNetSourceType);
// The trolling motor.
void U_VECTRO_vSendHighSpeedBypassSetting(void);
void U_VECTRO_vStowMotor(void);
void U_VECTRO_vDeployMotor(void);
void U_VECTRO_vPauseMotor(void);
// The navigation task's snapshot preview layer goes, with its full-screen bitmap.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void);
// The navigation task's waypoints that snapshots make and look up.
void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid);
void T_NAV_vHandleMark(void);
WAYPOINT* T_NAV_pGetWaypoint(U32 nIndex);
// The NMEA 2000 view-selection entries of the quick view menu; the views' visibility at
// shutdown.
void GUI_vUnRegisterSelectViewMenu(void);
void GUI_vRegisterSelectViewMenu(void);
void GUI_vSaveN2KViewsVisibility(void);
// The sonar's recordings: opens (or, FALSE, closes) the one played back; the frequency menus
// that follow the recording's settings.
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpen, const char* pName);
void S_TRANSDUCER_vUpdateChirpFreqMenu(void);
void S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(U32 u32Value);
void S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(U32 u32Value);
// The 3D chart view stops (TRUE) or resumes its drawing while a snapshot is taken; the
// navigation task's Mark key.
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);
void T_NAV_vHandleMarkKey(void);
// Shows a ready-made text as a timed navigation note.
void T_NAV_ALARM_vSetNavUIRawNote(char* pString);
// The chart task's image pool; the internal flash's folder compare borrows its first 2 MB.
void* T_CHART_vpAlloc(void);

struct UNIT_SEAMS {
  // The service layer.
  ERC (*L_SEMA_Signal)(SEMA sema);
  decltype(&::L_TIMER_Start) L_TIMER_Start;
  decltype(&::L_TIMER_Stop) L_TIMER_Stop;
  decltype(&::L_TIMER_GetRemaining) L_TIMER_GetRemaining;
  void (*L_CLOCK_Sleep)(U32 ticks);
  decltype(&::L_CLOCK_qwGetTimeInMillis) L_CLOCK_qwGetTimeInMillis;
  decltype(&::L_TASK_Start) L_TASK_Start;
  decltype(&::L_TASK_GetPriority) L_TASK_GetPriority;
  decltype(&::L_TASK_SetPriority) L_TASK_SetPriority;
  decltype(&::L_TASK_Terminate) L_TASK_Terminate;
  S64 (*lm_gettime)(struct timeval* tv);
  decltype(&::H_TICK_u32ReadFreeRunningTimerInSystemTicks) H_TICK_u32ReadFreeRunningTimerInSystemTicks;
  // The process's end (a software update hands over to the updater), the reset after the internal
  // flash was written, and the orderly shutdown.
  void (*lm_exit)(const char* file, int line, int status);
  void (*U_RESET_vReset)(BOOLEAN bUpload, BOOLEAN bBootROM);
  decltype(&::U_SHUTDOWN_vShutdown) U_SHUTDOWN_vShutdown;
  // The board's display and backlight.
  decltype(&::H_DISPLAY_vInitScreen) H_DISPLAY_vInitScreen;
  decltype(&::H_DISPLAY_vPowerDown) H_DISPLAY_vPowerDown;
  decltype(&::H_DISPLAY_vDisplayBitmap) H_DISPLAY_vDisplayBitmap;
  decltype(&::H_BACKLIGHT_vChangeIntensity) H_BACKLIGHT_vChangeIntensity;
  decltype(&::H_BACKLIGHT_vProcessRevisionBits) H_BACKLIGHT_vProcessRevisionBits;
  decltype(&::H_BACKLIGHT_vSave) H_BACKLIGHT_vSave;
  decltype(&::H_BACKLIGHT_vRestore) H_BACKLIGHT_vRestore;
  decltype(&::H_BACKLIGHT_bChange) H_BACKLIGHT_bChange;
  decltype(&::H_BACKLIGHT_vEnableDisableBacklight) H_BACKLIGHT_vEnableDisableBacklight;
  // Drawing, layers and palettes.
  decltype(&::U_VIEW_bRegisterLayer) U_VIEW_bRegisterLayer;
  decltype(&::U_VIEW_bUnRegisterLayer) U_VIEW_bUnRegisterLayer;
  decltype(&::COLOR_vSetPOSPalette) COLOR_vSetPOSPalette;
  decltype(&::COLOR_vSetStandardPalette) COLOR_vSetStandardPalette;
  // Texts: the faces, the language's text form, their measures; the software version.
  decltype(&::G_TRUETYPE_bInit) G_TRUETYPE_bInit;
  decltype(&::G_TRUETYPE_vSelectFontSet) G_TRUETYPE_vSelectFontSet;
  decltype(&::U_FONTS_vSelectFontSet) U_FONTS_vSelectFontSet;
  decltype(&::U_WSTRING_bIsUnicodeLanguage) U_WSTRING_bIsUnicodeLanguage;
  decltype(&::VERSION_bDetectVersionChange) VERSION_bDetectVersionChange;
  decltype(&::G_STRING_u32GetWidth) G_STRING_u32GetWidth;
  decltype(&::G_STRING_u32GetHeight) G_STRING_u32GetHeight;
  // Keys, menus, dialogs and readouts.
  decltype(&::U_KEYBOARD_bRegisterKeys) U_KEYBOARD_bRegisterKeys;
  decltype(&::U_KEYBOARD_bUnregisterKeys) U_KEYBOARD_bUnregisterKeys;
  decltype(&::T_KEYBOARD_vRestoreFactoryDefaults) T_KEYBOARD_vRestoreFactoryDefaults;
  decltype(&::U_MENU_bRegisterMainSliderMenu) U_MENU_bRegisterMainSliderMenu;
  decltype(&::U_MENU_bRegisterTab) U_MENU_bRegisterTab;
  decltype(&::U_MENU_bRegisterMainSelectorMenu) U_MENU_bRegisterMainSelectorMenu;
  decltype(&::U_MENU_bRegisterQuickSelectorMenu) U_MENU_bRegisterQuickSelectorMenu;
  decltype(&::U_MENU_bRegisterQuickVarStepSliderMenu) U_MENU_bRegisterQuickVarStepSliderMenu;
  decltype(&::U_MENU_bUnregisterQuickMenuItem) U_MENU_bUnregisterQuickMenuItem;
  decltype(&::T_MENU_vActivateQuickMenu) T_MENU_vActivateQuickMenu;
  decltype(&::U_MENU_vActivateSpecifiedHotMenu) U_MENU_vActivateSpecifiedHotMenu;
  decltype(&::T_MENU_vDrawMaskBackground) T_MENU_vDrawMaskBackground;
  decltype(&::T_MENU_vDrawMoreDownTab) T_MENU_vDrawMoreDownTab;
  decltype(&::U_DIALOG_vDrawDialog) U_DIALOG_vDrawDialog;
  decltype(&::U_DIALOG_vDrawDialogGenericNotification) U_DIALOG_vDrawDialogGenericNotification;
  decltype(&::U_DIALOG_u16ExtractTextIntoLines) U_DIALOG_u16ExtractTextIntoLines;
  decltype(&::U_DIALOG_vDrawMessageBlockOutlined) U_DIALOG_vDrawMessageBlockOutlined;
  decltype(&::U_DIALOG_u32DrawMessageBlock) U_DIALOG_u32DrawMessageBlock;
  decltype(&::U_DIALOG_vDrawDialogAlarm) U_DIALOG_vDrawDialogAlarm;
  decltype(&::U_MENU_vDrawControlAction) U_MENU_vDrawControlAction;
  decltype(&::T_INFO_u32XOrigin) T_INFO_u32XOrigin;
  // The application areas.
  decltype(&::S_DETECT_bTransducerConnected) S_DETECT_bTransducerConnected;
  decltype(&::T_N_PING_vSonarStandbyMode) T_N_PING_vSonarStandbyMode;
  decltype(&::S_TRANSDUCER_u32GetElementBit) S_TRANSDUCER_u32GetElementBit;
  decltype(&::U_VECTRO_vSendHighSpeedBypassSetting) U_VECTRO_vSendHighSpeedBypassSetting;
  decltype(&::U_VECTRO_vStowMotor) U_VECTRO_vStowMotor;
  decltype(&::U_VECTRO_vDeployMotor) U_VECTRO_vDeployMotor;
  decltype(&::U_VECTRO_vPauseMotor) U_VECTRO_vPauseMotor;
  decltype(&::T_NAV_vUnRegisterSnapshotPreviewLayer) T_NAV_vUnRegisterSnapshotPreviewLayer;
  decltype(&::T_NAV_vHandleNamedMarkWithIcon) T_NAV_vHandleNamedMarkWithIcon;
  decltype(&::T_NAV_vHandleMark) T_NAV_vHandleMark;
  decltype(&::T_NAV_pGetWaypoint) T_NAV_pGetWaypoint;
  decltype(&::GUI_vUnRegisterSelectViewMenu) GUI_vUnRegisterSelectViewMenu;
  decltype(&::GUI_vRegisterSelectViewMenu) GUI_vRegisterSelectViewMenu;
  decltype(&::GUI_vSaveN2KViewsVisibility) GUI_vSaveN2KViewsVisibility;
  decltype(&::T_MMC_bOpenPlaybackFile) T_MMC_bOpenPlaybackFile;
  decltype(&::S_TRANSDUCER_vUpdateChirpFreqMenu) S_TRANSDUCER_vUpdateChirpFreqMenu;
  decltype(&::S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu) S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu;
  decltype(&::S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu) S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu;
  decltype(&::T_NAV_ALARM_vSetNavUIRawNote) T_NAV_ALARM_vSetNavUIRawNote;
  decltype(&::T_CHART_3D_vToggleDisplayUpdateFreeze) T_CHART_3D_vToggleDisplayUpdateFreeze;
  decltype(&::T_NAV_vHandleMarkKey) T_NAV_vHandleMarkKey;
  decltype(&::T_CHART_vpAlloc) T_CHART_vpAlloc;
  // The Ethernet task's address and the base map's numbers, shown by the system status view.
  decltype(&::T_ETHERNET_bIsDynamic) T_ETHERNET_bIsDynamic;
  decltype(&::T_ETHERNET_bIsAddressReady) T_ETHERNET_bIsAddressReady;
  decltype(&::T_ETHERNET_vGetIPAddress) T_ETHERNET_vGetIPAddress;
  decltype(&::U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber) U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber;
  decltype(&::U_CHART_GENERIC_u32GetRavickDataVersionNumber) U_CHART_GENERIC_u32GetRavickDataVersionNumber;
};
// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void UNIT_vSetSeams(const UNIT_SEAMS* pSeams);
const UNIT_SEAMS* UNIT_pSeams(void);  // the table in force, or nullptr
// The one calling form: UNIT_SEAM(L_TIMER_Start)(pTimer, u32Start, u32Recur)
#define UNIT_SEAM(name) \
  ((UNIT_pSeams() != nullptr && UNIT_pSeams()->name != nullptr) ? UNIT_pSeams()->name : ::name)
