// The countdown timer of the alarm task: a length of up to 23 h 59 min 59 s set in a dialog,
// started from the "Alarms" tab, checked once a second by the info task and, when it runs out,
// an expiry question ("Clear" / "Repeat") with the alarm slot TIMER_ALARM raised.
//
// Three threads use it: the menu task (the menu actions), the info task (the one-second check)
// and the alarm task (keys, restore defaults). The whole module state sits behind one lock of
// its own, so every check sees a whole state: a "Repeat" racing a check can neither expire at
// once nor raise a second alarm. The lock is a leaf: under it the module only posts messages,
// signals semaphores and writes data-store items, none of which calls back into it.
//
// The functions the alarm task calls (start-up, reset, keys) are declared in ui/alarm/t_alarm.h, the
// check in ui/info/t_info_services.h.
#pragma once

#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/alarm/t_alarm.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

// The rows of the set-up dialog.
typedef enum tag_TIMER_ITEM : U8 {
  ITEM_HOURS = 0,
  ITEM_MINUTES = 1,
  ITEM_SECONDS = 2,
  ITEM_SAVE_AND_START = 3,  // "Start"
  ITEM_SAVE_AND_CLOSE = 4,  // "Save"
  ITEM_NUM_OF_ITEMS = 5,
} TIMER_ITEM;

constexpr U32 ALARM_TIMER_MAX_SECONDS = 86399;
// Checks an unanswered expiry question stays up before it closes itself.
constexpr U32 ALARM_TIMER_CONFIRM_CHECKS = 30;
// Redraws with the cursor held before a held number starts to move.
constexpr U32 ALARM_TIMER_HOLD_REDRAWS = 3;

// Menu actions (menu task).
void T_ALARM_vInitTimer(void);   // opens the set-up dialog
void T_ALARM_vStartTimer(void);  // starts (or restarts) the countdown
void T_ALARM_vClearTimer(void);  // stops the countdown or clears the expired timer
// Draw functions of ALARM_TIMER_LAYER and ALARM_TIMER_WARNING_LAYER (view task).
void T_ALARM_vDrawTimer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_ALARM_vDrawTimerWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// A copy of the module state taken under its lock (tests, drawing).
struct T_ALARM_TIMER_STATE {
  U32 u32Value;
  U32 u32Hours, u32Minutes, u32Seconds;
  U32 u32ValueOld;
  U32 u32Start;
  U32 u32Exceed;
  BOOLEAN bLaunched;
  BOOLEAN bToConfirm;
  BOOLEAN bDisplayed;
  BOOLEAN bExitWarning;
  TIMER_ITEM highlight;
  BOOLEAN bCursorPressed;
  CURSOR_POSITION cursor;
  U8 u8StepCounter;
  U8 u8ConfirmCounter;
};
T_ALARM_TIMER_STATE T_ALARM_TIMER_State(void);
// Forgets everything (tests).
void T_ALARM_TIMER_vForget(void);

// The menu texts (their tables identify the items).
namespace alarm_timer_text {
extern const char* const Timer_Setup[DB_LANGUAGE_COUNT];
extern const char* const Start_Timer[DB_LANGUAGE_COUNT];
extern const char* const Stop_Timer[DB_LANGUAGE_COUNT];
// The timer window's own texts.
extern const char* const Confirm[DB_LANGUAGE_COUNT];
extern const char* const Save_Changes[DB_LANGUAGE_COUNT];
extern const char* const No[DB_LANGUAGE_COUNT];
extern const char* const Yes[DB_LANGUAGE_COUNT];
extern const char* const Timer_Alarm[DB_LANGUAGE_COUNT];
extern const char* const Clear[DB_LANGUAGE_COUNT];
extern const char* const Repeat[DB_LANGUAGE_COUNT];
extern const char* const Hr[DB_LANGUAGE_COUNT];
extern const char* const Min[DB_LANGUAGE_COUNT];
extern const char* const Sec[DB_LANGUAGE_COUNT];
extern const char* const Start[DB_LANGUAGE_COUNT];
extern const char* const Save[DB_LANGUAGE_COUNT];
}  // namespace alarm_timer_text
