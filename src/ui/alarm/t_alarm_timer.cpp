// The countdown timer of the alarm task.
#include "ui/alarm/t_alarm_timer.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "ui/menu/menu_texts.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_fonts.h"
#include "gfx/icons_generated.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_services.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"
#include "ui/menu/u_menu_controls.h"
#include "ui/ui_seams.h"

namespace alarm_timer_text {
const char* const Timer_Setup[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Timer Setup");
// Start_Timer and Stop_Timer are keys as well as labels: s_vShowStart and s_vShowStop pass the
// table itself to take the other item off the menu, so registration and removal must use these
// same arrays.
const char* const Start_Timer[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Start Timer");
const char* const Stop_Timer[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Stop Timer");
const char* const Confirm[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Confirm:");
const char* const Save_Changes[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save Changes?");
const char* const No[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("No");
const char* const Yes[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Yes");
const char* const Timer_Alarm[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Timer Alarm");
const char* const Clear[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Clear");
const char* const Repeat[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Repeat");
const char* const Hr[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("hr");
const char* const Min[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("min");
const char* const Sec[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("sec");
const char* const Start[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Start");
const char* const Save[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save");
}  // namespace alarm_timer_text

namespace {

using namespace alarm_timer_text;

// The cursor key is left out because T_ALARM_vInitTimer registers it on its own for KEY_CHANGE,
// which also reports the release.
constexpr U32 SET_UP_KEYS = 0x3EE;  // VIEW, MENU, EXIT, zoom in, zoom out, MARK, GO TO, INFO
constexpr U32 TONE_ALARM_ALERT_ID = 9;

// Raises (bSet) or clears TIMER_ALARM through the alarm task's mailbox in "TALR"; nothing while
// "TALR" is missing.
void s_vPost(BOOLEAN bSet) {
  // The mailbox number is read from the data store on each call and used only when the item is
  // both present and marked valid.
  U32 u32Mailbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &u32Mailbox, &bValid, nullptr) || !bValid) return;
  if (bSet) {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE)));
    memset(m, 0, sizeof(ALARM_SET_MESSAGE));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = TIMER_ALARM;
    m->bExtended = FALSE;
    m->InitialToneID = static_cast<TONE_SEQUENCE>(TONE_ALARM_ALERT_ID);
    m->ReminderToneID = static_cast<TONE_SEQUENCE>(TONE_ALARM_ALERT_ID);
    // A result of 0 hands the block to the receiver. On any other result it still belongs to this
    // function and has to be freed here, or it would leak.
    if (UI_SEAM(L_MBOX_Send)(static_cast<MBOX>(u32Mailbox), m, NORMAL_PRIORITY, 0) != 0) H_MEMORY_vFree(m);
  } else {
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_CLEAR_MESSAGE)));
    memset(m, 0, sizeof(ALARM_CLEAR_MESSAGE));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = TIMER_ALARM;
    if (UI_SEAM(L_MBOX_Send)(static_cast<MBOX>(u32Mailbox), m, NORMAL_PRIORITY, 0) != 0) H_MEMORY_vFree(m);
  }
}

// A 32-bit millisecond count that wraps after about 49.7 days, so times taken from it are compared
// by subtraction and not by size.
U32 s_now(void) { return UI_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)(); }
void s_good(void) { UI_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_bad(void) { UI_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }

// ---- The module state, all of it behind s_lock.
std::recursive_mutex s_lock;
// u32Value is the length in seconds, and the hours, minutes and seconds are the same length split
// up; s_vSplit and s_vJoin keep the two forms in step. bLaunched means a countdown runs,
// bToConfirm that the expiry question waits for an answer.
T_ALARM_TIMER_STATE s = {};

// Needed after u32Value is set directly. 3725 gives 3725 / 3600 = 1 hour, 62 % 60 = 2 minutes and
// 3725 % 60 = 5 seconds.
void s_vSplit(void) {
  s.u32Hours = s.u32Value / 3600;
  s.u32Minutes = s.u32Value / 60 % 60;
  s.u32Seconds = s.u32Value % 60;
}
// Needed after one of the three fields changes. The largest fields, 23, 59 and 59, give 82800 +
// 3540 + 59 = 86399, which is ALARM_TIMER_MAX_SECONDS.
void s_vJoin(void) { s.u32Value = 3600 * s.u32Hours + 60 * s.u32Minutes + s.u32Seconds; }

// While a countdown runs, T_ALARM_vCheckTimer writes the remaining seconds here; stopping it puts
// the set length back. An existing item only gets a new value, a missing one is created as a time
// that does not expire.
void s_vWriteItaw(U32 u32Value) {
  if (H_DATABASE_bFetch(FCID("ITAW"), nullptr, nullptr, nullptr)) {
    H_DATABASE_bUpdateValueU32(FCID("ITAW"), u32Value, P_NORMAL);
  } else {
    H_DATABASE_bUpdateEverythingU32(FCID("ITAW"), u32Value, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  }
}
// The length that T_ALARM_vLoadTimerSetting reads back. Only a saved or started length goes in, so
// an edit that is dropped leaves it alone.
void s_vWriteStaw(U32 u32Value) {
  H_DATABASE_bUpdateEverythingU32(FCID("STAW"), u32Value, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
}

// Both items use the id MENU_ALARM_TIMER_START, so the Stop item is taken out before the Start
// item goes in.
void s_vShowStart(void) {
  U_MENU_bUnregisterMainMenuItem(Stop_Timer, menu_text::Alarms);
  U_MENU_bRegisterMainActionMenu(Start_Timer, menu_text::Alarms,
                                                                  MENU_ALARM_TIMER_START, T_ALARM_vStartTimer, FALSE,
                                                                  M_BASIC);
}
void s_vShowStop(void) {
  U_MENU_bUnregisterMainMenuItem(Start_Timer, menu_text::Alarms);
  U_MENU_bRegisterMainActionMenu(Stop_Timer, menu_text::Alarms,
                                                                  MENU_ALARM_TIMER_START, T_ALARM_vClearTimer, FALSE,
                                                                  M_BASIC);
}

// Also called with no question on screen, by "Stop Timer" during a countdown and by
// T_ALARM_vResetTimer.
void s_vDropWarning(void) {
  UI_SEAM(U_VIEW_bUnRegisterLayer)(ALARM_TIMER_WARNING_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEYS);
}

// Leaves u32Value as it is: a caller with a changed length has to store it, or put u32ValueOld
// back, itself.
void s_vCloseSetup(void) {
  s.bDisplayed = FALSE;
  s.bExitWarning = FALSE;
  UI_SEAM(U_VIEW_bUnRegisterLayer)(ALARM_TIMER_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEYS);
}

// Starts from now; the caller holds the lock and gives the click.
void s_vLaunch(void) {
  s.u32Start = s_now();
  // The longest length gives 86,399,000 ms, which fits 32 bits. The sum may wrap;
  // T_ALARM_vCheckTimer subtracts from it, so the remaining time still comes out right.
  s.u32Exceed = s.u32Start + 1000u * s.u32Value;
  s_vShowStop();
  s.bLaunched = TRUE;
}

// A length of 0 is refused with the bad click. Calling it during a countdown starts again from the
// full length.
void s_vStartLocked(void) {
  if (s.u32Value == 0) {
    s_bad();
    return;
  }
  s_good();
  s_vLaunch();
}

// Serves both "Stop Timer" in the menu and "Clear" on the expiry question. Only the second has an
// alarm raised, so bToConfirm is tested before it is cleared.
void s_vClearLocked(void) {
  s_good();
  s_vWriteItaw(s.u32Value);
  s_vDropWarning();
  s_vShowStart();
  if (s.bToConfirm) s_vPost(FALSE);
  s.bToConfirm = FALSE;
  s.bLaunched = FALSE;
}

// Null for the Start and Save rows; the key and drawing code use that to tell number rows from
// action rows.
U32* s_pField(TIMER_ITEM item) {
  switch (item) {
    case ITEM_HOURS:
      return &s.u32Hours;
    case ITEM_MINUTES:
      return &s.u32Minutes;
    case ITEM_SECONDS:
      return &s.u32Seconds;
    default:
      return nullptr;
  }
}
// Keeping each field within this limit keeps the joined length within 23:59:59.
U32 s_u32Limit(TIMER_ITEM item) { return item == ITEM_HOURS ? 23 : 59; }

// The answer to the expiry question (KEY_DOWN events).
void s_vExpiryKey(const MSG_KEY_CHANGE* pKey) {
  // EXIT gives no click and leaves the question standing; it goes by West, by East or by the
  // time-out in T_ALARM_vCheckTimer.
  if (pKey->key == KEY_BIT_EXIT) return;
  if (pKey->key != KEY_BIT_CURSOR) {
    s_bad();
    return;
  }
  if (pKey->cursor == CURSOR_WEST) {
    s_vClearLocked();
  } else if (pKey->cursor == CURSOR_EAST) {
    // "Repeat" takes down the question and the raised alarm in either case; only the new countdown
    // depends on a length above 0.
    s_vDropWarning();
    s_vPost(FALSE);
    if (s.u32Value == 0) {
      s_bad();
    } else {
      s_good();
      s_vLaunch();
    }
    s.bToConfirm = FALSE;
  } else {
    s_bad();
  }
}

// Works in two modes. Normally the cursor moves between rows and changes numbers; with
// bExitWarning set, West and East answer "Save Changes?" with No and Yes, and North and South are
// refused.
void s_vSetupKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey->key == KEY_BIT_EXIT) {
    if (s.bExitWarning) {
      s_bad();
      return;
    }
    s_good();
    // The length is compared with the one found on opening, so a number changed and then changed
    // back closes without a question.
    if (s.u32Value == s.u32ValueOld) {
      s_vCloseSetup();
    } else {
      s.bExitWarning = TRUE;
    }
    return;
  }
  if (pKey->key != KEY_BIT_CURSOR) {
    s_bad();
    return;
  }
  // T_ALARM_vHandleTimerKeys sends a key here whenever no expiry question waits, so the dialog may
  // be closed; the cursor is then answered with the bad click.
  const bool open = s.bDisplayed != FALSE;
  switch (pKey->cursor) {
    case CURSOR_NORTH:
      // The highlight stops at the first and last row and does not wrap, which keeps the
      // arithmetic on the enum inside its values.
      if (!open || s.bExitWarning || s.highlight == ITEM_HOURS) {
        s_bad();
      } else {
        s.highlight = static_cast<TIMER_ITEM>(s.highlight - 1);
        s_good();
      }
      break;
    case CURSOR_SOUTH:
      if (!open || s.bExitWarning || s.highlight == ITEM_SAVE_AND_CLOSE) {
        s_bad();
      } else {
        s.highlight = static_cast<TIMER_ITEM>(s.highlight + 1);
        s_good();
      }
      break;
    case CURSOR_EAST:
      if (!open) {
        s_bad();
      } else if (s.bExitWarning || s.highlight == ITEM_SAVE_AND_CLOSE) {
        // Reached by "Yes" on the question and by the Save row alike: both store the length and
        // close without starting.
        s_vWriteItaw(s.u32Value);
        s_vWriteStaw(s.u32Value);
        s_vCloseSetup();
        s_good();
      } else if (s.highlight == ITEM_SAVE_AND_START) {
        if (s.u32Value == 0) {
          s_bad();
        } else {
          // The dialog closes before the countdown starts, and the length is stored as well. With
          // a length of 0 the branch above leaves the dialog open.
          s_vCloseSetup();
          s_vStartLocked();
          s_vWriteStaw(s.u32Value);
        }
      } else {
        // Not null here, since the Start and Save rows were handled by the branches above.
        U32* field = s_pField(s.highlight);
        // No carry and no wrap: with 59 minutes East is refused and the hours stay as they are.
        if (*field >= s_u32Limit(s.highlight)) {
          s_bad();
        } else {
          ++*field;
          s_vJoin();
          s_good();
        }
      }
      break;
    case CURSOR_WEST:
      if (!open) {
        s_bad();
      } else if (s.bExitWarning) {
        // "No" puts back the length from before the dialog opened and splits it again, so that the
        // three fields agree with it.
        s.u32Value = s.u32ValueOld;
        s_vSplit();
        s_vCloseSetup();
        s_good();
      } else if (U32* field = s_pField(s.highlight)) {
        if (*field == 0) {
          s_bad();
        } else {
          --*field;
          s_vJoin();
          s_good();
        }
      } else {
        s_bad();
      }
      break;
    default:
      s_bad();
      break;
  }
}

// ---- Drawing helpers
// The current language's entry, or English in its text form (the menus' own rule).
const char* s_pcText(DB_TEXT_TABLE pTable, char* pWide, size_t u32WideBytes) {
  return U_MENU_pcText(pTable, pWide, static_cast<U32>(u32WideBytes));
}
// p may point into wide, so a Text has to stay in scope until its string is drawn and should not
// be copied.
struct Text {
  char wide[96];
  const char* p;
  explicit Text(DB_TEXT_TABLE t) { p = s_pcText(t, wide, sizeof wide); }
};

const char* s_pcNumber(U32 u32Value, char* pWide, size_t u32WideBytes) {
  char narrow[16];
  snprintf(narrow, sizeof narrow, "%u", static_cast<unsigned>(u32Value));
  if (!U_WSTRING_bIsUnicodeLanguage()) {
    snprintf(pWide, u32WideBytes, "%s", narrow);
    return pWide;
  }
  // Zeroed first so that the bytes after the widened digits end the text. A two-digit number needs
  // six bytes with its 16-bit terminator, and the caller gives 16.
  memset(pWide, 0, u32WideBytes);
  U_WSTRING_vWidenNarrowText(pWide, narrow, 0);
  return pWide;
}

COLOR s_color(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

}  // namespace

T_ALARM_TIMER_STATE T_ALARM_TIMER_State(void) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  return s;
}

void T_ALARM_TIMER_vForget(void) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  s = T_ALARM_TIMER_STATE{};
  // CURSOR_ILLEGAL stands for "no direction held", the value T_ALARM_vHandleTimerKeys sets on a
  // release.
  s.cursor = CURSOR_ILLEGAL;
}

void T_ALARM_vLoadTimerSetting(void) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  U32 u32Value = 0;
  // Without a stored length the timer starts at 0, and "Start Timer" is refused until one is set.
  if (H_DATABASE_bFetchU32(FCID("STAW"), &u32Value, nullptr, nullptr)) {
    // A saved length beyond 23:59:59 is not one the dialog can make: taken as 0.
    s.u32Value = u32Value <= ALARM_TIMER_MAX_SECONDS ? u32Value : 0;
  } else {
    s.u32Value = 0;
  }
  s_vSplit();
}

void T_ALARM_vRegisterTimerMenus(void) {
  U_MENU_bRegisterMainActionMenu(Timer_Setup, menu_text::Alarms,
                                                                  MENU_ALARM_TIMER_SETUP, T_ALARM_vInitTimer, FALSE,
                                                                  M_BASIC);
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  // The item follows the present state, so registering the menus during a countdown offers "Stop
  // Timer".
  if (s.bLaunched) {
    s_vShowStop();
  } else {
    s_vShowStart();
  }
}

void T_ALARM_vResetTimer(void) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  H_DATABASE_bUpdateEverythingU32(FCID("STAW"), 0, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  s_vWriteItaw(s.u32Value);
  s_vDropWarning();
  s_vShowStart();
  // Has to come before the flags are cleared below, or a raised alarm would stay up after the
  // reset.
  if (s.bToConfirm) s_vPost(FALSE);
  s.u32Value = s.u32Hours = s.u32Minutes = s.u32Seconds = s.u32ValueOld = 0;
  s.u32Start = s.u32Exceed = 0;
  s.bLaunched = s.bToConfirm = s.bDisplayed = FALSE;
}

BOOLEAN T_ALARM_bTimerSetupOpen(void) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  return s.bDisplayed;
}

BOOLEAN T_ALARM_bTimerDialogOpen(void) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  return s.bDisplayed || s.bToConfirm ? TRUE : FALSE;
}

void T_ALARM_vInitTimer(void) {
  U_MENU_vClearMenus();
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  s.highlight = ITEM_HOURS;
  s.bDisplayed = TRUE;
  s.bExitWarning = FALSE;
  // Kept for the comparison on EXIT and for going back when "No" is answered.
  s.u32ValueOld = s.u32Value;
  UI_SEAM(U_VIEW_bRegisterLayer)(T_ALARM_vDrawTimer, ALARM_TIMER_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                                nullptr, nullptr);
  s_good();
  // Two registrations: these keys report only presses, while the cursor reports releases too,
  // which is what ends the repeat in T_ALARM_vDrawTimer.
  U_KEYBOARD_bRegisterKeys(M_ALARM, SET_UP_KEYS, KEY_DOWN, FALSE, FALSE, CURSOR_8,
                                                  REGISTER_ALARM);
  U_KEYBOARD_bRegisterKeys(M_ALARM, KEY_BIT_CURSOR, KEY_CHANGE, FALSE, FALSE, CURSOR_8,
                                                  REGISTER_ALARM);
}

void T_ALARM_vStartTimer(void) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  s_vStartLocked();
}

void T_ALARM_vClearTimer(void) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  s_vClearLocked();
}

// One check does one of three things: it follows a running countdown, counts down the time left
// for an answer to the expiry question, or returns at once when the timer is idle.
void T_ALARM_vCheckTimer(void) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  const U32 now = s_now();
  if (s.bLaunched) {
    // Elapsed time modulo 2^32: a countdown across the counter's wrap ends on time.
    if (now - s.u32Start > 1000u * s.u32Value) {
      s.bLaunched = FALSE;
      s.u8ConfirmCounter = 0;
      UI_SEAM(U_VIEW_bRegisterLayer)(T_ALARM_vDrawTimerWarning, ALARM_TIMER_WARNING_LAYER, USED_BY_ALL,
                                                    0, 0, TRUE, nullptr, nullptr, nullptr);
      U_KEYBOARD_bRegisterKeys(M_ALARM, ALARM_KEYS, KEY_DOWN, FALSE, FALSE, CURSOR_8,
                                                      REGISTER_ALARM);
      s.bToConfirm = TRUE;
      s_vPost(TRUE);
    } else {
      // Not negative, because the elapsed time is within the length here. 90 s started at 5000
      // ends at 95000; at 35400 the rest is 59600 ms, written as 59.
      s_vWriteItaw((s.u32Exceed - now) / 1000);
    }
    return;
  }
  if (!s.bToConfirm) return;
  // Thirty checks only count; the 31st after the expiry closes the question.
  if (s.u8ConfirmCounter < ALARM_TIMER_CONFIRM_CHECKS) {
    s.u8ConfirmCounter++;
    return;
  }
  // The same clean-up as "Clear", but without a click, since no key was pressed.
  s_vWriteItaw(s.u32Value);
  s_vDropWarning();
  s_vShowStart();
  s_vPost(FALSE);
  s.bToConfirm = FALSE;
  s.bLaunched = FALSE;
  s.u8ConfirmCounter = 0;
}

void T_ALARM_vHandleTimerKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  if (pKey->key == KEY_BIT_CURSOR) {
    // Either form of release ends the hold and goes no further, so letting go is not taken as
    // another press.
    if (pKey->state == KEY_UP || pKey->cursor == CURSOR_UP) {
      s.bCursorPressed = FALSE;
      s.cursor = CURSOR_ILLEGAL;
      return;
    }
    s.bCursorPressed = TRUE;
    const CURSOR_POSITION c = pKey->cursor;
    // Only the four main directions are kept, so holding a diagonal does not repeat.
    s.cursor = c == CURSOR_NORTH || c == CURSOR_EAST || c == CURSOR_SOUTH || c == CURSOR_WEST ? c : CURSOR_ILLEGAL;
  } else if (pKey->state != KEY_DOWN) {
    return;
  }
  // The expiry question has priority: while it waits, the keys go to it even if the set-up dialog
  // is open.
  if (s.bToConfirm) {
    s_vExpiryKey(pKey);
  } else {
    s_vSetupKey(pKey);
  }
}

void T_ALARM_vDrawTimer(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  T_ALARM_TIMER_STATE v;
  {
    // Holding the cursor on a number: nothing for three redraws, then floor(counter / 5) + 1
    // steps per redraw.
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    U32* field = s_pField(s.highlight);
    const bool holding = s.bDisplayed && !s.bExitWarning && !s.bToConfirm && s.bCursorPressed &&
                         (s.cursor == CURSOR_EAST || s.cursor == CURSOR_WEST) && field != nullptr;
    if (!holding) {
      s.u8StepCounter = 0;
    } else {
      // Stops at 255 so that a long hold does not wrap to 0 and fall back to the slow start.
      if (s.u8StepCounter < 255) s.u8StepCounter++;
      if (s.u8StepCounter > ALARM_TIMER_HOLD_REDRAWS) {
        // The fourth redraw moves by 4 / 5 + 1 = 1, the fifth by 2 and the tenth by 3. The result
        // is clamped to 0 and the row's limit.
        const U32 steps = s.u8StepCounter / 5u + 1u;
        const U32 limit = s_u32Limit(s.highlight);
        if (s.cursor == CURSOR_EAST) {
          *field = *field + steps > limit ? limit : *field + steps;
        } else {
          *field = *field > steps ? *field - steps : 0;
        }
        s_vJoin();
      }
    }
    // Copied after the step, so the frame shows the new number, and the drawing below runs without
    // the lock.
    v = s;
  }
  T_MENU_vDrawMaskBackground(pBitmap);
  const S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the 410-wide box between X0 and 1024, since 614 is 1024 - 410. With X0 = 0 the box
  // starts at 307 and ends at 717.
  const S32 XL = X0 + (614 - X0) / 2;
  POINT at = {XL, 290};
  G_BOX_vDraw(pBitmap, s_color(32), &at, 410, 310);
  at = {XL + 1, 291};
  G_BOX_vDrawFilled(pBitmap, s_color(237), &at, 408, 308);
  at = {XL + 1, 560};
  G_BOX_vDrawFilled(pBitmap, s_color(238), &at, 408, 38);
  POINT a = {XL + 1, 597}, b = {XL + 408, 597};
  G_LINE_vDraw(pBitmap, s_color(239), &a, &b);
  a = {XL + 1, 561};
  b = {XL + 408, 561};
  G_LINE_vDraw(pBitmap, s_color(236), &a, &b);
  a = {XL + 1, 560};
  b = {XL + 408, 560};
  G_LINE_vDraw(pBitmap, s_color(32), &a, &b);

  const FONT_DEF* pBold = U_FONTS_pBoldFont(17);
  const FONT_DEF* pRegular = U_FONTS_pRegularFont(17);
  const S32 descender = static_cast<S32>(G_FONTS_u32GetDescenderHeight(pRegular));
  {
    Text title(Timer_Setup);
    POINT t = {XL + 11, 560 + 10 + static_cast<S32>(G_FONTS_u32GetDescenderHeight(pBold))};
    G_STRING_vPut(pBitmap, s_color(35), &t, pBold, title.p);
  }
  static const DB_TEXT_TABLE labels[ITEM_NUM_OF_ITEMS] = {Hr, Min, Sec, Start, Save};
  const U32 numbers[3] = {v.u32Hours, v.u32Minutes, v.u32Seconds};
  for (S32 row = 0; row < ITEM_NUM_OF_ITEMS; ++row) {
    // Rows are 54 apart, at 506, 452, 398, 344 and 290; the last line lies on the edge of the box.
    const S32 lineY = 506 - 54 * row;
    a = {XL + 11, lineY};
    b = {XL + 11 + 387, lineY};
    G_LINE_vDraw(pBitmap, s_color(236), &a, &b);
    Text label(labels[row]);
    POINT t = {XL + 11, lineY + 4 + descender};
    G_STRING_vPut(pBitmap, s_color(35), &t, pRegular, label.p);
    const bool focused = v.highlight == row;
    if (row <= ITEM_SECONDS) {
      char number[16];
      s_pcNumber(numbers[row], number, sizeof number);
      const S32 w = static_cast<S32>(G_STRING_u32GetWidth(pRegular, number));
      const S32 baseY = lineY + 17 + descender;
      // The focused number is centred in the box with its arrows 40 to each side; the others are
      // right-aligned at XL + 399.
      if (focused) {
        POINT n = {XL + 205 - w / 2, baseY};
        G_STRING_vPut(pBitmap, s_color(35), &n, pRegular, number);
        // Must agree with s_u32Limit: an arrow is shown only when a step in that direction would
        // be accepted.
        const U32 limit = row == ITEM_HOURS ? 23 : 59;
        if (numbers[row] < limit) {
          POINT arrow = {XL + 205 + 40, lineY + 14};
          G_ICON_vPut(pBitmap, &Yv_Torva_Selection_Arrow_Right, &arrow);
        }
        if (numbers[row] > 0) {
          POINT arrow = {XL + 205 - 40 - static_cast<S32>(G_ICON_u32GetWidth(&Yv_Torva_Selection_Arrow_Left)),
                         lineY + 14};
          G_ICON_vPut(pBitmap, &Yv_Torva_Selection_Arrow_Left, &arrow);
        }
      } else {
        POINT n = {XL + 399 - w, baseY};
        G_STRING_vPut(pBitmap, s_color(241), &n, pRegular, number);
      }
    } else if (focused) {
      POINT arrow = {XL + 399 - static_cast<S32>(G_ICON_u32GetWidth(&Yv_Torva_Action_Arrow)), lineY + 14};
      G_ICON_vPut(pBitmap, &Yv_Torva_Action_Arrow, &arrow);
      // Three frames, each one pixel further in, make a thick border: 408 by 54, 406 by 52 and 404
      // by 50.
      for (S32 k = 0; k < 3; ++k) {
        POINT f = {XL + 1 + k, lineY + k};
        G_BOX_vDraw(pBitmap, s_color(241), &f, 408 - 2 * k, 54 - 2 * k);
      }
    }
  }
  if (v.bExitWarning) {
    Text title(Confirm), text(Save_Changes), no(No), yes(Yes);
    U_DIALOG_vDrawDialogWithConfirm(pBitmap, title.p, text.p, pBold, no.p, yes.p, JUSTIFICATION_CENTER,
                                    JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
  }
}

void T_ALARM_vDrawTimerWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  // Left and right have to match s_vExpiryKey, where West clears and East repeats. No module state
  // is read, so no lock is taken.
  Text title(Confirm), text(Timer_Alarm), left(Clear), right(Repeat);
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, title.p, text.p, U_FONTS_pRegularFont(17), left.p, right.p,
                                  JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
}
