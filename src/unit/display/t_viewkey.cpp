// The view key task.
#include "unit/display/t_viewkey.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "unit/snapshot/t_view_review.h"
#include "unit/startup/t_startup.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "unit/unit_seams.h"

namespace {

// Set by s_vKey on each View press and release and read by s_vQuickView, so a timer signal handled
// after the release opens no menu.
KEY_STATE s_eViewKeyState = KEY_UP;
TIMER_INFO* s_pQuickViewMenuTimer = nullptr;
// Lets only the first CMD_ID_RUN_SYSTEM choose a start view and register the keys; later ones do
// nothing.
BOOLEAN s_bFirstRun = TRUE;

// Callers rely on this not returning: s_eCurrentViewOrFatal goes on to use the fetched value with
// no check of its own.
[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// "CCST" when it can be fetched.
BOOLEAN s_bSystemState(U32* pState) { return H_DATABASE_bFetchU32(FCID("CCST"), pState, nullptr, nullptr); }

// "CVEW", or the fatal path when it is missing or invalid.
LAYER_ID s_eCurrentViewOrFatal(void) {
  S32 s32View = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, &bValid, nullptr)) s_vFatal(__LINE__, "T_VIEW, no CVEW item");
  if (!bValid) s_vFatal(__LINE__, "T_VIEW, CVEW invalid");
  return static_cast<LAYER_ID>(s32View);
}

void T_VIEWKEY_vSetBackgroundLayer(LAYER_ID layer) {
  log_me("[%d]%s: update CVEW to %d", __LINE__, __func__, static_cast<int>(layer));
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), static_cast<S32>(layer), P_NORMAL);
}

// After a view change by key: the frame under way is abandoned, the click, and the review
// view's full-image page is given back.
void s_vViewChangedByKey(void) {
  T_VIEW_vMarkViewChanged();
  UNIT_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  T_VIEW_vReleaseFullImagePage();
}

// The start view: its owner may register it only after the first frames (the sonar views come
// once the transducer is known), so it is awaited and taken then; meanwhile the view list steps
// on to the nearest view there is.
void s_vStartView(LAYER_ID view) {
  T_VIEWKEY_vSetBackgroundLayer(view);
  T_VIEW_vAwaitStartView(view);
}

// In the inline-test and diagnostic states no start view is written, yet the keys are still
// registered. The saved view is used only outside point of sale and when "SVEW" can be fetched;
// otherwise, or when the system state can't be fetched, the default view is taken.
void s_vFirstRun(void) {
  U32 u32State = 0;
  if (s_bSystemState(&u32State)) {
    if (u32State != STATE_INLINE_TEST && u32State != STATE_DIAGNOSTIC) {
      S32 s32Saved = 0;
      if (u32State != STATE_POINT_OF_SALE && H_DATABASE_bFetchS32(FCID("SVEW"), &s32Saved, nullptr, nullptr)) {
        s_vStartView(static_cast<LAYER_ID>(s32Saved));
      } else {
        s_vStartView(VIEWKEY_DEFAULT_VIEW);
      }
    }
  } else {
    s_vStartView(VIEWKEY_DEFAULT_VIEW);
  }
  // Retried until it succeeds, with a sleep between attempts. The task handles no other message
  // while it loops here.
  while (!UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_VIEWKEY, KEY_BIT_VIEW | KEY_BIT_EXIT, KEY_CHANGE, FALSE, FALSE,
                                          NOT_CURSOR_KEY, REGISTER_EXCLUSIVE)) {
    UNIT_SEAM(L_CLOCK_Sleep)(1);
  }
}

void s_vKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey->key == KEY_BIT_VIEW) {
    if (pKey->state == KEY_DOWN) {
      // The press only starts the timer; the step to the next view waits for the release.
      UNIT_SEAM(L_TIMER_Start)(s_pQuickViewMenuTimer, VIEWKEY_QUICK_VIEW_MS, 0, SEMA_TIMER_QUICK_VIEW);
      s_eViewKeyState = KEY_DOWN;
    } else if (pKey->state == KEY_UP) {
      UNIT_SEAM(L_TIMER_Stop)(s_pQuickViewMenuTimer);
      s_eViewKeyState = KEY_UP;
      UNIT_SEAM(T_NAV_vUnRegisterSnapshotPreviewLayer)();
      // The wait for the start view ends before the step, so a start view registered late doesn't
      // replace the view chosen by key.
      T_VIEW_vEndStartViewWait();
      T_VIEW_vSetNextBackgroundLayer();
      s_vViewChangedByKey();
    }
  } else if (pKey->key == KEY_BIT_EXIT) {
    if (pKey->state == KEY_DOWN) {
      // Called for its check alone: a missing or invalid "CVEW" takes the fatal path before the
      // previous view is written.
      s_eCurrentViewOrFatal();
      T_VIEW_vEndStartViewWait();
      T_VIEWKEY_vSetBackgroundLayer(T_VIEW_ePreviousBackgroundLayer());
      s_vViewChangedByKey();
    }
  } else if (pKey->state == KEY_DOWN || pKey->state == KEY_CHANGE) {
    UNIT_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
  }
}

void s_vQuickView(void) {
  U32 u32State = 0;
  BOOLEAN bKeyClicked = FALSE;
  s_bSystemState(&u32State);
  H_DATABASE_bFetchBoolean(FCID("CKCK"), &bKeyClicked, nullptr, nullptr);
  // In the point-of-sale state a held key opens the menu only when "CKCK" is TRUE; in other states
  // holding it is enough.
  if (s_eViewKeyState == KEY_DOWN && (u32State != STATE_POINT_OF_SALE || bKeyClicked == TRUE)) {
    UNIT_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    T_VIEW_vEndStartViewWait();
    UNIT_SEAM(GUI_vUnRegisterSelectViewMenu)();
    UNIT_SEAM(GUI_vRegisterSelectViewMenu)();
    UNIT_SEAM(U_MENU_vActivateSpecifiedHotMenu)(VIEWKEY_QUICK_VIEW_LAYER);
  }
  UNIT_SEAM(L_TIMER_Stop)(s_pQuickViewMenuTimer);
}

void s_vSaveView(void) {
  U32 u32State = 0;
  const BOOLEAN bState = s_bSystemState(&u32State);
  if (bState && u32State == STATE_PLAYBACK) T_VIEW_vStopPlayback();
  // In other states "SVEW" keeps its earlier value, and "CVEW" isn't read, so its fatal path can't
  // be reached from there.
  if (bState && (u32State == STATE_NORMAL_RUN || u32State == STATE_PLAYBACK || u32State == STATE_SIMULATION)) {
    const LAYER_ID view = s_eCurrentViewOrFatal();
    if (view != NO_VIEW_PRIORITY) H_DATABASE_bUpdateValueS32(FCID("SVEW"), static_cast<S32>(view), P_NORMAL);
  }
  UNIT_SEAM(GUI_vSaveN2KViewsVisibility)();
}

}  // namespace

// The timer is kept, so a later T_VIEWKEY_vStart reuses it instead of allocating another.
void T_VIEWKEY_vReset(void) {
  s_eViewKeyState = KEY_UP;
  s_bFirstRun = TRUE;
}

void T_VIEWKEY_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_VIEWKEY_vMain", static_cast<long>(syscall(SYS_gettid)));
  if (s_pQuickViewMenuTimer == nullptr) s_pQuickViewMenuTimer = L_TIMER_Allocate();
  // A TRUE result is taken to mean that "TVKY" was already registered, which is fatal.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TVKY"), M_VIEWKEY, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the View Key Task Maibox");
  }
}

// Takes over the message: it is given back after the switch, for unknown commands too. Callers
// mustn't use it afterwards, and a case must leave by break, not return.
void T_VIEWKEY_vHandleMessage(void* pMessage) {
  const GENERIC_MESSAGE* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_SHUTDOWN:
      s_vSaveView();
      break;
    case CMD_ID_RESET_POS: {
      U32 u32State = 0;
      // A state that can't be fetched counts as not being in the inline test, so the reset goes
      // ahead.
      if (!s_bSystemState(&u32State) || u32State != STATE_INLINE_TEST) {
        T_VIEW_vEndStartViewWait();
        T_VIEWKEY_vSetBackgroundLayer(VIEWKEY_DEFAULT_VIEW);
      }
      break;
    }
    case CMD_ID_KEY_CHANGE:
      s_vKey(static_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_RUN_SYSTEM:
      if (s_bFirstRun) {
        s_bFirstRun = FALSE;
        s_vFirstRun();
      }
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

// A mailbox signal empties the whole mailbox, so messages queued meanwhile are handled in the same
// pass.
void T_VIEWKEY_vHandleSemaphore(SEMA sema) {
  if (sema == SEMA_MBOX_VIEWKEY) {
    while (void* pMessage = L_MBOX_Receive(M_VIEWKEY)) T_VIEWKEY_vHandleMessage(pMessage);
  } else if (sema == SEMA_TIMER_QUICK_VIEW) {
    s_vQuickView();
  }
}

void T_VIEWKEY_vMain(void) {
  T_VIEWKEY_vStart();
  // The closing 0 marks the end of the list, as the wait call is given no length.
  const SEMA waitList[] = {SEMA_MBOX_VIEWKEY, SEMA_TIMER_QUICK_VIEW, 0};
  for (;;) T_VIEWKEY_vHandleSemaphore(L_SEMA_WaitMultiple(waitList));
}
