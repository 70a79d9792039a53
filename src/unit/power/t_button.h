// The shortcut-button task ("BUTTONTASK", task 31, mailbox 32, item "TBUT"): a short press of
// a soft key shows the view stored for it, holding it for 2 s stores the current view.
#pragma once

#include "unit/power/t_battery.h"
#include "board/devices/tone_types.h"  // TONE_BURST, TONE_SEQUENCE, MSG_PLAY_TONE
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "ui/dialog/u_dialog.h"
#include "ui/keys/u_keyboard.h"

typedef enum tag_BUTTON_TIMER_USE : U32 {
  BUTTON_KEY_DOWN = 1,
  BUTTON_HELPER_MESSAGE = 2,
  BUTTON_SAVED_MESSAGE = 3,
  BUTTON_TIMER_NOT_IN_USE = 4,
} BUTTON_TIMER_USE;

typedef struct tag_KEY_CONTROL {
  U32 key;
  FOURCHARID fcID;
  LAYER_ID eDefaultLayerID;
  LAYER_ID eCurrentLayer;
} KEY_CONTROL;

constexpr U32 BUTTON_HOLD_MS = 2000;
constexpr U32 BUTTON_HINT_TAIL_MS = 500;
constexpr U32 BUTTON_SAVED_MS = 1000;

// The two-pulse tone of a stored shortcut.
extern const TONE_BURST s_toneburst;

void T_BUTTON_vMain(void);
void T_BUTTON_vStart(void);
void T_BUTTON_vHandleMessage(void* pMessage);
void T_BUTTON_vHandleSemaphore(SEMA sema);
// Draw callback of BUTTON_MESSAGE_LAYER (321).
void T_BUTTON_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

BUTTON_TIMER_USE T_BUTTON_eState(void);
KEY_CONTROL T_BUTTON_keyControl(U32 u32Row);

void T_BUTTON_vReset(void);
