// The shortcut-button task.
#include "unit/power/t_button.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "gfx/text/g_truetype.h"
#include "base/layer_id.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"
#include "unit/unit_seams.h"

const TONE_BURST s_toneburst = {2,
                                1,
                                {{{2000.0f, 1200.0f, 1000.0f}, 100, 100}, {{2000.0f, 1200.0f, 1000.0f}, 500, 0}},
                                0};

namespace {

// The row index ties a key to its shortcut: s_s32KeyPressed is an index into this order.
const KEY_CONTROL s_defaults[3] = {
    {KEY_BIT_SOFT1, FCID("SKY1"), static_cast<LAYER_ID>(32), static_cast<LAYER_ID>(32)},
    {KEY_BIT_SOFT2, FCID("SKY2"), static_cast<LAYER_ID>(31), static_cast<LAYER_ID>(31)},
    {KEY_BIT_SOFT3, FCID("SKY3"), static_cast<LAYER_ID>(21), static_cast<LAYER_ID>(21)},
};
KEY_CONTROL s_KeyControl[3] = {s_defaults[0], s_defaults[1], s_defaults[2]};
// A press leads to key down. A release then leads to the helper message, an expired hold to the
// saved message, and the next expiry from either goes back to not in use.
std::atomic<U32> s_ebuttontimer{BUTTON_TIMER_NOT_IN_USE};
// Row of the key being held, -1 when there is none or when its hold has already been stored.
S32 s_s32KeyPressed = -1;
TIMER_INFO* s_pTimer = nullptr;

const char* const Press_and_hold_to_set_shortcut[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Press and hold to set shortcut");
const char* const Shortcut_Saved[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Shortcut Saved");

[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

void s_vRedraw(void) { UNIT_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE); }

S32 s_s32Row(U32 key) {
  for (S32 i = 0; i < 3; ++i) {
    if (s_KeyControl[i].key == key) return i;
  }
  return -1;
}

// Only a press followed by a release before BUTTON_HOLD_MS shows a view; a hold is completed in
// s_vTimer.
void s_vKey(const MSG_KEY_CHANGE* pKey) {
  const S32 row = s_s32Row(pKey->key);
  if (row < 0) return;
  if (pKey->state == KEY_DOWN) {
    UNIT_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    s_s32KeyPressed = row;
    s_ebuttontimer = BUTTON_KEY_DOWN;
    UNIT_SEAM(L_TIMER_Start)(s_pTimer, BUTTON_HOLD_MS, 0, SEMA_TIMER_BUTTON);
    UNIT_SEAM(U_VIEW_bRegisterLayer)(T_BUTTON_vDrawMessage, BUTTON_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                nullptr, nullptr);
    s_vRedraw();
  } else if (pKey->state == KEY_UP && s_s32KeyPressed >= 0) {
    // Reached only when the hold was not stored, since s_vTimer sets s_s32KeyPressed to -1.
    // Leaving BUTTON_KEY_DOWN here makes an expiry still waiting to be handled take the hiding
    // branch of s_vTimer instead of storing the view.
    s_ebuttontimer = BUTTON_HELPER_MESSAGE;
    const U32 u32Remaining = UNIT_SEAM(L_TIMER_GetRemaining)(s_pTimer);
    // The hint ends BUTTON_HINT_TAIL_MS before the hold would have. Released after 300 ms, 1700 ms
    // remain and the timer is restarted with 1200; released after 1600 ms, 400 remain and the
    // semaphore is signalled by hand, so that s_vTimer hides the hint at once.
    if (u32Remaining > BUTTON_HINT_TAIL_MS) {
      UNIT_SEAM(L_TIMER_Start)(s_pTimer, u32Remaining - BUTTON_HINT_TAIL_MS, 0, SEMA_TIMER_BUTTON);
    } else {
      UNIT_SEAM(L_TIMER_Stop)(s_pTimer);
      UNIT_SEAM(L_SEMA_Signal)(SEMA_TIMER_BUTTON);
    }
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), static_cast<S32>(s_KeyControl[s_s32KeyPressed].eCurrentLayer), P_NORMAL);
    s_s32KeyPressed = -1;
  }
}

// One timer serves the hold, the hint and the saved message; the state and the held row tell which
// has run out.
void s_vTimer(void) {
  if (s_ebuttontimer == BUTTON_KEY_DOWN && s_s32KeyPressed >= 0) {
    S32 s32View = 0;
    H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr);
    KEY_CONTROL& row = s_KeyControl[s_s32KeyPressed];
    row.eCurrentLayer = static_cast<LAYER_ID>(s32View);
    // The row and its database item change together, so that T_BUTTON_vStart finds the new
    // shortcut when it reads the item back.
    H_DATABASE_bUpdateValueS32(row.fcID, s32View, P_NORMAL);
    s_ebuttontimer = BUTTON_SAVED_MESSAGE;
    UNIT_SEAM(L_TIMER_Start)(s_pTimer, BUTTON_SAVED_MS, 0, SEMA_TIMER_BUTTON);
    s_vRedraw();
    U32 u32Tone = 0;
    if (H_DATABASE_bFetchU32(FCID("TTON"), &u32Tone, nullptr, nullptr)) {
      auto* pMessage = static_cast<MSG_PLAY_TONE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_PLAY_TONE)));
      pMessage->header.Cmd = CMD_ID_PLAY_TONE;
      pMessage->u32Priority = 0;
      pMessage->StandardToneID = TONE_USE_CUSTOM;
      // The message carries the address alone, which is why the tone has to be a constant with
      // static lifetime.
      pMessage->pCustomTone = &s_toneburst;
      pMessage->bAlarmTone = FALSE;
      L_MBOX_Send(static_cast<MBOX>(u32Tone), pMessage, NORMAL_PRIORITY, 0);
    }
    // The release that is still to come is now ignored in s_vKey, so storing a view does not also
    // switch to one.
    s_s32KeyPressed = -1;
  } else {
    UNIT_SEAM(L_TIMER_Stop)(s_pTimer);
    s_ebuttontimer = BUTTON_TIMER_NOT_IN_USE;
    UNIT_SEAM(U_VIEW_bUnRegisterLayer)(BUTTON_MESSAGE_LAYER);
    s_vRedraw();
  }
}

}  // namespace

BUTTON_TIMER_USE T_BUTTON_eState(void) { return static_cast<BUTTON_TIMER_USE>(s_ebuttontimer.load()); }
// A row beyond the table gives a zeroed entry.
KEY_CONTROL T_BUTTON_keyControl(U32 u32Row) { return u32Row < 3 ? s_KeyControl[u32Row] : KEY_CONTROL{}; }

// The timer stays allocated, and T_BUTTON_vStart then reuses it.
void T_BUTTON_vReset(void) {
  for (U32 i = 0; i < 3; ++i) s_KeyControl[i] = s_defaults[i];
  s_ebuttontimer = BUTTON_TIMER_NOT_IN_USE;
  s_s32KeyPressed = -1;
}

void T_BUTTON_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_BUTTON_vMain", static_cast<long>(syscall(SYS_gettid)));
  if (H_DATABASE_bUpdateEverythingU32(FCID("TBUT"), M_BUTTON, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the Button Task Maibox");
  }
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_BUTTON, KEY_BIT_SOFT1 | KEY_BIT_SOFT2 | KEY_BIT_SOFT3, KEY_CHANGE, FALSE, FALSE,
                                 CURSOR_4, REGISTER_EXCLUSIVE);
  const DB_ATTRIBUTES extras = {D_UNKNOWN, nullptr, DB_NEVER_EXPIRES};
  for (U32 i = 0; i < 3; ++i) {
    // The default is meant for an item without a stored value; either way value holds the shortcut
    // afterwards.
    DB_DATA_TYPE value = DB_VALUE_S32(static_cast<S32>(s_KeyControl[i].eDefaultLayerID));
    H_DATABASE_vReadOrSetDefault(s_KeyControl[i].fcID, &value, P_DEFAULT_SETTING, &extras);
    s_KeyControl[i].eCurrentLayer = static_cast<LAYER_ID>(value.s32Val);
  }
  if (s_pTimer == nullptr) s_pTimer = L_TIMER_Allocate();
  if (s_pTimer == nullptr) s_vFatal(__LINE__, "No Timers");
}

void T_BUTTON_vHandleMessage(void* pMessage) {
  const GENERIC_MESSAGE* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_KEY_CHANGE:
      s_vKey(static_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      for (U32 i = 0; i < 3; ++i) {
        H_DATABASE_bUpdateValueS32(s_KeyControl[i].fcID, static_cast<S32>(s_KeyControl[i].eDefaultLayerID), P_NORMAL);
        s_KeyControl[i].eCurrentLayer = s_KeyControl[i].eDefaultLayerID;
      }
      break;
    case CMD_ID_SHUTDOWN:
      // Stopped before it is released, and the pointer is cleared so that a second shutdown
      // message does not release it twice.
      if (s_pTimer != nullptr) {
        UNIT_SEAM(L_TIMER_Stop)(s_pTimer);
        L_TIMER_Release(s_pTimer);
        s_pTimer = nullptr;
      }
      UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_BUTTON, KEY_BIT_SOFT1 | KEY_BIT_SOFT2 | KEY_BIT_SOFT3);
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_BUTTON_vHandleSemaphore(SEMA sema) {
  // Receives until the mailbox is empty, as one signal may stand for several messages.
  if (sema == SEMA_MBOX_BUTTON) {
    while (void* pMessage = L_MBOX_Receive(M_BUTTON)) T_BUTTON_vHandleMessage(pMessage);
  } else if (sema == SEMA_TIMER_BUTTON) {
    s_vTimer();
  }
}

void T_BUTTON_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  char aText[96];
  switch (s_ebuttontimer.load()) {
    case BUTTON_KEY_DOWN:
    case BUTTON_HELPER_MESSAGE:
      UNIT_SEAM(U_DIALOG_vDrawDialogGenericNotification)(pBitmap,
                                                    U_MENU_pcText(Press_and_hold_to_set_shortcut, aText, sizeof aText));
      break;
    case BUTTON_SAVED_MESSAGE:
      UNIT_SEAM(U_DIALOG_vDrawDialog)(pBitmap, U_MENU_pcText(Shortcut_Saved, aText, sizeof aText), U_MENU_pFont(17, TRUE),
                                 nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
      break;
    default:
      // Nothing to show: the layer was drawn after the state had gone back to not in use, so it
      // removes itself.
      UNIT_SEAM(U_VIEW_bUnRegisterLayer)(BUTTON_MESSAGE_LAYER);
      s_vRedraw();
      break;
  }
}

void T_BUTTON_vMain(void) {
  T_BUTTON_vStart();
  const SEMA waitList[] = {SEMA_MBOX_BUTTON, SEMA_TIMER_BUTTON, 0};
  for (;;) T_BUTTON_vHandleSemaphore(L_SEMA_WaitMultiple(waitList));
}
