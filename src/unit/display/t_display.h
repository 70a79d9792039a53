// The display task ("DISPTASK", task 4, mailbox 4, item "TDSP"): initialises the display and
// publishes the frame-buffer pointer, shows bitmaps handed to it, blanks the display at
// shutdown, keeps the backlight in step with "SBAK", applies the run-state rules for backlight
// and palette, owns the POWER key with its menu (drawn by t_display_menu) and runs standby.
#pragma once

#include "board/devices/h_backlight.h"
#include "board/devices/h_display.h"
#include "unit/display/t_display_menu.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "base/types.h"
#include "gfx/raster/color.h"
#include "gfx/view/u_view.h"
#include "ui/info/t_info_box.h"      // T_INFO_u32XOrigin
#include "ui/menu/t_menu_draw.h"     // T_MENU_vDrawMaskBackground, T_MENU_vDrawMoreDownTab
#include "ui/dialog/u_dialog_bars.h"   // U_DIALOG_vDrawDialogGenericNotification
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

// ---- Neighbours
// Sonar: standby of the ping task; the bit of a sonar source in an element-selection word.
void T_N_PING_vSonarStandbyMode(BOOLEAN bOn);
U32 S_TRANSDUCER_u32GetElementBit(U32 u32SonarElementSelection, U32 eNetSourceType);
// The trolling motor.
void U_VECTRO_vSendHighSpeedBypassSetting(void);
void U_VECTRO_vSendJogLeft(void);
void U_VECTRO_vSendJogRight(void);
void U_VECTRO_vSendJogForward(void);
void U_VECTRO_vSendJogBack(void);
void U_VECTRO_vSendSteerLeft(void);
void U_VECTRO_vSendSteerRight(void);
void U_VECTRO_vSendSteerStop(void);
void U_VECTRO_vSendTrimUp(void);
void U_VECTRO_vSendTrimDown(void);
void U_VECTRO_vSendTrimStop(void);
void U_VECTRO_vStowMotor(void);
void U_VECTRO_vDeployMotor(void);
void U_VECTRO_vPauseMotor(void);

// CMD_ID_DISPLAY_SCREEN: a full-screen bitmap to show; its header is freed afterwards.
struct MSG_DISPLAY_SCREEN {
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
};

// Key bits of the menu's registrations.
constexpr U32 DISPLAY_MENU_KEYS = 0xFF8E;      // every key but POWER, CURSOR, ZOOM_IN, ZOOM_OUT
constexpr U32 DISPLAY_ZOOM_KEYS = 0x60;
constexpr U32 DISPLAY_ALL_BUT_POWER = 0xFFFE;
constexpr U32 DISPLAY_RETRY_MS = 100;

void T_DISPLAY_vMain(void);
// The start without the loop (up to and with SEMA_DISPINIT_COMPLETE), one message, one
// semaphore: the entry uses them and tests drive the task through them.
void T_DISPLAY_vStart(void);
void T_DISPLAY_vHandleMessage(void* pMessage);
void T_DISPLAY_vHandleSemaphore(SEMA sema);

// Enters or leaves standby (the alarm task calls it with FALSE when it shows an alarm).
void T_DISPLAY_vStandbyMode(BOOLEAN bOn);

// The combo control's actions on its centre slider, and the float steppers (TRUE when the
// value moved).
void T_DISPLAY_vIncrementValue(void);
void T_DISPLAY_vDecrementValue(void);
void T_DISPLAY_vCancelHSBAndIncrementValue(void);
void T_DISPLAY_vCancelHSBAndDecrementValue(void);
BOOLEAN T_DISPLAY_bIncrementFloatSlider(FOURCHARID FourCharId, const MENU_LIMITS* pLimits);
BOOLEAN T_DISPLAY_bDecrementFloatSlider(FOURCHARID FourCharId, const MENU_LIMITS* pLimits);

extern const MENU_LIMITS s_aThrustLimits[2];
extern const MENU_LIMITS s_aCruiseLimits[5];

// The task's state back to its start (tests).
void T_DISPLAY_vReset(void);
