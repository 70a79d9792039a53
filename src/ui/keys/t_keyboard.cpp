#include "ui/keys/t_keyboard.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_shutdown.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/text/g_truetype.h"
#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu_open.h"
#include "ui/dialog/u_dialog.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"
#include "ui/ui_seams.h"

// The module's screen texts: one English text in both text forms until translations exist.
namespace keyboard_text {
const char* const Shutdown_In_Seconds[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Shutdown in {#} seconds");
const char* const Shutting_Down[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Shutting Down...");
const char* const Restore_Defaults[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Restore Defaults");
}  // namespace keyboard_text
using namespace keyboard_text;

namespace {

constexpr U32 STATE_POINT_OF_SALE = 6;
constexpr U32 DEFAULT_BACKLIGHT = 10;
constexpr U32 POWER_FIRST_MS = 1000;
constexpr U32 POWER_SECOND_MS = 2000;
constexpr U32 POWER_LAST_MS = 3000;
constexpr U32 SHUTDOWN_WAIT_TICKS = 500;
constexpr U32 SLEEP_TASK_WAIT_TICKS = 2000;
constexpr U32 SLEEP_TASK_AFTER_TICKS = 2000;
constexpr U32 POWER_RELEASE_POLL_TICKS = 250;
constexpr int POWER_RELEASE_POLLS = 20;

// The poll timer; null while there is none (the task is then polled by hand), and then a rest
// is only a state.
TIMER_INFO* s_pPollTimer = nullptr;

// On the key thread, after each key record: the poll that follows sees the edge.
void s_vKeyEdge(void) { L_SEMA_Signal(SEMA_TIMER_KEYB); }

// The poll timer: FALSE when there is none (the task then never polls).
BOOLEAN s_bStartPollTimer(void) {
  TIMER_INFO* timer = UI_SEAM(L_TIMER_Allocate)();
  if (timer == nullptr) return FALSE;
  if (UI_SEAM(L_TIMER_Start)(timer, KEYBOARD_FIRST_POLL_TICKS, KEYBOARD_POLL_TICKS, SEMA_TIMER_KEYB) == nullptr) {
    return FALSE;
  }
  s_pPollTimer = timer;
  UI_SEAM(H_KEYBOARD_vSetEdgeWake)(s_vKeyEdge);
  return TRUE;
}

// ---- Task state (the keyboard task's own)

struct KEY_CROSS_REFERENCE {
  HKEY_ID hKey;
  U32 KeyName;
};
// Driver id and key bit of the 13 keys, in driver order.
constexpr KEY_CROSS_REFERENCE s_crossKey[HKEY_NUM_KEYS] = {
    {HKEY_POWER, KEY_BIT_POWER},   {HKEY_MENU, KEY_BIT_MENU},       {HKEY_EXIT, KEY_BIT_EXIT},
    {HKEY_VIEW, KEY_BIT_VIEW},     {HKEY_CURSOR, KEY_BIT_CURSOR},   {HKEY_ZOOM_IN, KEY_BIT_ZOOM_IN},
    {HKEY_ZOOM_OUT, KEY_BIT_ZOOM_OUT}, {HKEY_MARK, KEY_BIT_MARK},   {HKEY_GOTO, KEY_BIT_GOTO},
    {HKEY_INFO, KEY_BIT_INFO},     {HKEY_SOFT_KEY_1, KEY_BIT_SOFT1}, {HKEY_SOFT_KEY_2, KEY_BIT_SOFT2},
    {HKEY_SOFT_KEY_3, KEY_BIT_SOFT3},
};
// The order in which a registration takes its bits (and the driver is configured).
constexpr HKEY_ID s_registerOrder[] = {HKEY_MENU,     HKEY_VIEW, HKEY_EXIT, HKEY_CURSOR,     HKEY_ZOOM_IN,
                                       HKEY_ZOOM_OUT, HKEY_MARK, HKEY_GOTO, HKEY_INFO,       HKEY_SOFT_KEY_1,
                                       HKEY_SOFT_KEY_2, HKEY_SOFT_KEY_3};
constexpr HKEY_ID s_unregisterOrder[] = {HKEY_POWER,   HKEY_VIEW,     HKEY_MENU, HKEY_EXIT, HKEY_CURSOR,
                                         HKEY_ZOOM_IN, HKEY_ZOOM_OUT, HKEY_MARK, HKEY_GOTO, HKEY_INFO,
                                         HKEY_SOFT_KEY_1, HKEY_SOFT_KEY_2, HKEY_SOFT_KEY_3};

KEY_USER* s_pListHead[HKEY_NUM_KEYS];
// The head last handed to the key layer and the set-up it got, per key.
struct HANDED_OVER {
  const KEY_USER* head;
  BOOLEAN repeat;
  BOOLEAN accelerate;
  CURSOR_MODE mode;
};
HANDED_OVER s_old[HKEY_NUM_KEYS];

U32 s_u32PowerStamp = 0;
bool s_bPowerPressed = false;
U32 s_u32PowerStage = 0;
struct LONG_PRESS {
  U32 u32Stamp;
  U32 u32Presses;     // a new stamp re-arms
  U32 u32SeenPresses;
  bool bFired;
};
// The poll timer's rest: polls in a row with every key up, and whether the timer is stopped.
U32 s_u32QuietPolls = 0;
std::atomic<bool> s_bResting{false};
std::atomic<U32> s_u32Polls{0};

LONG_PRESS s_goto = {};
LONG_PRESS s_mark = {};
// Read by the view task's draw call without a lock: one word and a text rebuilt every draw.
std::atomic<U32> s_shutdownMessage{FIRST_SHUTDOWN_MESSAGE};

void s_vWriteSetting(FOURCHARID id, U32 value) {
  if (H_DATABASE_bFetch(id, nullptr, nullptr, nullptr)) {
    H_DATABASE_bUpdateValueU32(id, value, P_NORMAL);
  } else {
    H_DATABASE_bUpdateEverythingU32(id, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
}

// Inserts before the first entry of equal or lower level (unsigned), else at the end.
void s_vInsert(KEY_USER** ppHead, KEY_USER* entry) {
  KEY_USER** link = ppHead;
  while (*link != nullptr && static_cast<U32>((*link)->usage) > static_cast<U32>(entry->usage)) link = &(*link)->next;
  entry->next = *link;
  *link = entry;
}

// Unlinks and frees the first entry of mailbox from the head; false when there is none.
bool s_bRemoveFirst(KEY_USER** ppHead, MBOX mailbox) {
  for (KEY_USER** link = ppHead; *link != nullptr; link = &(*link)->next) {
    if ((*link)->mailbox != mailbox) continue;
    KEY_USER* gone = *link;
    *link = gone->next;
    H_MEMORY_vFree(gone);
    return true;
  }
  return false;
}

void s_vRegister(const MSG_REGISTER_FOR_KEYS* m) {
  auto add = [m](HKEY_ID key) {
    auto* entry = static_cast<KEY_USER*>(H_MEMORY_pvMalloc(sizeof(KEY_USER)));
    memset(entry, 0, sizeof(KEY_USER));
    entry->key_ID = s_crossKey[key].KeyName;
    entry->usage = m->usage;
    entry->state = m->state;
    entry->cursor_mode = m->cursor_mode;
    entry->repeat = m->repeat;
    entry->accelerate = m->accelerate;
    entry->mailbox = m->mailbox;
    entry->flag = m->flag;
    s_vInsert(&s_pListHead[key], entry);
  };
  if (m->keys == KEY_BIT_POWER) {
    add(HKEY_POWER);
  } else {
    // The power key can only be claimed alone; 0x0400 and bits above 0x2000 name no key.
    for (HKEY_ID key : s_registerOrder) {
      if ((m->keys & s_crossKey[key].KeyName) != 0) add(key);
    }
  }
  T_KEYBOARD_vReConfigure();
}

void s_vUnregister(const MSG_UNREGISTER_FOR_KEYS* m) {
  for (HKEY_ID key : s_unregisterOrder) {
    if ((m->keys & s_crossKey[key].KeyName) != 0) s_bRemoveFirst(&s_pListHead[key], m->mailbox);
  }
  T_KEYBOARD_vReConfigure();
}

void s_vDeliver(HKEY_ID key, KEY_STATE state, U32 count, CURSOR_POSITION cursor, U32 u32EdgeMs) {
  const KEY_USER* head = s_pListHead[key];
  if (head == nullptr) {
    if (state == KEY_DOWN) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  const bool wanted = state == KEY_DOWN ? (head->state == KEY_DOWN || head->state == KEY_CHANGE)
                                        : (head->state == KEY_UP || head->state == KEY_CHANGE);
  if (!wanted) return;
  auto* event = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  memset(event, 0, sizeof(MSG_KEY_CHANGE));
  event->header.Cmd = CMD_ID_KEY_CHANGE;
  event->key = head->key_ID;
  event->state = state;
  event->count = count;
  event->cursor = cursor;
  event->flag = head->flag;
  event->u32Ms = u32EdgeMs;
  if (L_MBOX_Send(head->mailbox, event, EXTREMELY_HIGH_PRIORITY, 0) != 0) H_MEMORY_vFree(event);
}

void s_vStamp(LONG_PRESS* press, U32 now) {
  press->u32Stamp = now;
  press->u32Presses++;
}

void s_vHandleEvent(HKEY_ID key, KEY_STATE state, U32 count, CURSOR_POSITION cursor) {
  if (key >= HKEY_NUM_KEYS) return;
  const U32 now = UI_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  if (key == HKEY_POWER) {
    if (state == KEY_DOWN) {
      s_u32PowerStamp = now;
      s_bPowerPressed = true;
    } else {
      s_bPowerPressed = false;
      UI_SEAM(U_VIEW_bUnRegisterLayer)(SHUTDOWN_LAYER);
    }
  }
  if (state == KEY_DOWN && count <= 1) {
    if (key == HKEY_GOTO) s_vStamp(&s_goto, now);
    if (key == HKEY_MARK) s_vStamp(&s_mark, now);
  }
  s_vDeliver(key, state, count, cursor, UI_SEAM(H_KEYBOARD_u32EdgeMs)(key));
}

// A held GO TO or MARK: one signal per press once it is 1.5 s old.
void s_vLongPress(LONG_PRESS* press, SEMA sema, U32 now) {
  if (press->u32Presses != press->u32SeenPresses) {
    press->u32SeenPresses = press->u32Presses;
    press->bFired = false;
  }
  if (press->bFired) return;
  if (now - press->u32Stamp >= KEYBOARD_LONG_PRESS_MS) {
    L_SEMA_Signal(sema);
    press->bFired = true;
  }
}

void s_vPowerCountdown(U32 now) {
  if (!s_bPowerPressed) return;
  const U32 t = now - s_u32PowerStamp;
  if (t < POWER_FIRST_MS) {
    s_u32PowerStage = 0;
    return;
  }
  if (s_u32PowerStage == 0) {
    s_u32PowerStage = 1;
    s_shutdownMessage.store(FIRST_SHUTDOWN_MESSAGE);
    UI_SEAM(U_VIEW_bRegisterLayer)(T_KEYBOARD_vDrawShutdownMessage, SHUTDOWN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                             nullptr);
  } else if (s_u32PowerStage == 1 && t >= POWER_SECOND_MS) {
    s_u32PowerStage = 2;
    s_shutdownMessage.store(SECOND_SHUTDOWN_MESSAGE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else if (s_u32PowerStage == 2 && t >= POWER_LAST_MS) {
    s_shutdownMessage.store(LAST_SHUTDOWN_MESSAGE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    T_KEYBOARD_vShutdown(POWER_DOWN);
  }
}

void s_vNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID id = m->FourCharId;
  if (id == FCID("SMDL")) {
    T_KEYBOARD_vResetEveryTask();
  } else if (id == FCID("CCST")) {
    if (m->dbValue.u32Val == STATE_POINT_OF_SALE) {
      T_KEYBOARD_vEnterPOSMode(FALSE);
    } else {
      T_KEYBOARD_vLeavePOSMode();
    }
  } else if (id == FCID("SDBV")) {
    if (m->dbValue.u32Val == 0) H_DATABASE_bUpdateValueBoolean(FCID("CDSM"), FALSE, P_NORMAL);
  } else if (id == FCID("CSD0") || id == FCID("CSD1")) {
    T_KEYBOARD_vPOSCardChanged(id);
  }
}

void s_vRunSystem(void) {
  U_MENU_bRegisterMainActionMenu(Restore_Defaults, T_MENU_pFindTab("Setup", SETUP_TAB_PRIORITY),
                                 MENU_RESTORE_FACTORY_DEFAULTS, T_KEYBOARD_vRestoreFactoryDefaults, TRUE, M_BASIC);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_KEYB, TRUE, FALSE, FALSE);
  U32 state = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr) && state == STATE_POINT_OF_SALE) {
    T_KEYBOARD_vEnterPOSMode(TRUE);
  }
}

// Stops the poll timer; the key thread's next edge signals its semaphore. The stop leaves a
// signal already given pending, so an edge between the last poll and the stop is not lost.
void s_vRest(void) {
  if (s_pPollTimer != nullptr) {
    if (!H_KEYBOARD_bMayRest()) return;
    UI_SEAM(L_TIMER_Stop)(s_pPollTimer);
  }
  s_bResting.store(true);
}

// Starts the poll timer again before the poll: the start drops a pending signal, and the poll
// that follows sees every edge up to now.
void s_vWake(void) {
  s_bResting.store(false);
  s_u32QuietPolls = 0;
  if (s_pPollTimer != nullptr) UI_SEAM(L_TIMER_Start)(s_pPollTimer, KEYBOARD_POLL_TICKS, KEYBOARD_POLL_TICKS, SEMA_TIMER_KEYB);
}

// After a poll: rests once every key was up for KEYBOARD_QUIET_POLLS polls in a row. Two, so
// that a press taken between two polls (shown one poll late, after its key's release) and
// the host keypad's wait for two polls after a change are both served before the rest.
void s_vPace(void) {
  for (U32 key = 0; key < HKEY_NUM_KEYS; key++) {
    if (UI_SEAM(H_KEYBOARD_bIsDown)(static_cast<HKEY_ID>(key))) {
      s_u32QuietPolls = 0;
      return;
    }
  }
  if (++s_u32QuietPolls >= KEYBOARD_QUIET_POLLS) s_vRest();
}

// Sends CMD_ID_SHUTDOWN to the task under item id, when it exists, and waits for it.
void s_vShutdownOne(FOURCHARID id, U32 u32Ticks) {
  U32 mailbox = 0;
  if (!H_DATABASE_bFetchU32(id, &mailbox, nullptr, nullptr)) return;
  auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(message, 0, sizeof(GENERIC_MESSAGE));
  message->Cmd = CMD_ID_SHUTDOWN;
  const ERC result = L_MBOX_SendWaitTicks(static_cast<MBOX>(mailbox), message, NORMAL_PRIORITY, SEMA_SHUTDOWN_KEYB, u32Ticks);
  if (result == -1) {
    // Given up: the message is the mailbox layer's now; the silent task is left behind.
    log_me("[%d]%s: no answer from %c%c%c%c", __LINE__, __func__, static_cast<char>(id), static_cast<char>(id >> 8),
           static_cast<char>(id >> 16), static_cast<char>(id >> 24));
    return;
  }
  H_MEMORY_vFree(message);
}

}  // namespace

void T_KEYBOARD_vReConfigure(void) {
  for (HKEY_ID key : s_registerOrder) {
    const KEY_USER* head = s_pListHead[key];
    HANDED_OVER now = {head, FALSE, FALSE, CURSOR_4};
    if (head != nullptr) now = {head, head->repeat, head->accelerate, head->cursor_mode};
    HANDED_OVER& old = s_old[key];
    // A block freed and taken again may come back at the same address: the set-up is
    // compared too.
    if (old.head == now.head && old.repeat == now.repeat && old.accelerate == now.accelerate && old.mode == now.mode) {
      continue;
    }
    old = now;
    UI_SEAM(H_KEYBOARD_vSetupKey)(key, now.repeat, now.accelerate, now.mode);
  }
}

void T_KEYBOARD_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(syscall(SYS_gettid)));
  if (H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error("Working/SOURCE/t_keyboard", __LINE__, "Somebody else registered the Keyboard Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("SMDL"), M_KEYB, TRUE, FALSE, FALSE);
  for (KEY_USER*& head : s_pListHead) head = nullptr;
  for (HANDED_OVER& old : s_old) old = HANDED_OVER{nullptr, FALSE, FALSE, CURSOR_4};
  s_u32QuietPolls = 0;
  s_bResting.store(false);
  UI_SEAM(H_KEYBOARD_vInit)();
  H_DATABASE_bUpdateEverythingBoolean(FCID("CKCK"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (!s_bStartPollTimer()) log_me("[%d]%s: no poll timer: the keypad is not read", __LINE__, __func__);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CDSM"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void T_KEYBOARD_vPollTick(void) {
  // While resting only a key edge signals the poll: the timer runs again from here.
  if (s_bResting.load()) s_vWake();
  s_u32Polls.fetch_add(1);
  if (UI_SEAM(H_KEYBOARD_bProcessKeys)()) {
    if (T_KEYBOARD_bPOSMode()) T_KEYBOARD_vPOSKeyHook();
    HKEY_ID key = HKEY_POWER;
    KEY_STATE state = KEY_UP;
    U32 count = 0;
    CURSOR_POSITION cursor = CURSOR_UP;
    // At most one event per key and tick.
    for (int guard = 0; guard < static_cast<int>(HKEY_NUM_KEYS) && UI_SEAM(H_KEYBOARD_bFetchKeyEvent)(&key, &state, &count, &cursor); guard++) {
      s_vHandleEvent(key, state, count, cursor);
    }
  }
  const U32 now = UI_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  if (UI_SEAM(H_KEYBOARD_bIsDown)(HKEY_GOTO)) {
    s_vLongPress(&s_goto, SEMA_KEYBOARD_LONG_GOTO, now);
  } else if (UI_SEAM(H_KEYBOARD_bIsDown)(HKEY_POWER)) {
    s_vPowerCountdown(now);
  } else if (UI_SEAM(H_KEYBOARD_bIsDown)(HKEY_MARK)) {
    s_vLongPress(&s_mark, SEMA_KEYBOARD_LONG_MARK, now);
  }
  s_vPace();
}

void T_KEYBOARD_vHandleMessage(void* pMessage) {
  const GENERIC_MESSAGE* header = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (header->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_KEYBOARD_vShutdown(POWER_DOWN);
      break;
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_REGISTER_FOR_KEYS:
      s_vRegister(static_cast<const MSG_REGISTER_FOR_KEYS*>(pMessage));
      break;
    case CMD_ID_UNREGISTER_FOR_KEYS:
      s_vUnregister(static_cast<const MSG_UNREGISTER_FOR_KEYS*>(pMessage));
      break;
    case CMD_ID_KEY_CHANGE:
      T_KEYBOARD_vPOSKeyEvent(static_cast<MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_INITIATE_SHUTDOWN: {
      const MSG_INITIATE_SHUTDOWN* m = static_cast<const MSG_INITIATE_SHUTDOWN*>(pMessage);
      if (m->bPowerOff && !m->bReset) T_KEYBOARD_vShutdown(POWER_DOWN);
      if (!m->bPowerOff && m->bReset) T_KEYBOARD_vShutdown(RESET);
      break;
    }
    case CMD_ID_RUN_SYSTEM:
      s_vRunSystem();
      break;
    default:
      break;
  }
}

void T_KEYBOARD_vMain(void) {
  T_KEYBOARD_vStart();
  const SEMA waitList[] = {SEMA_MBOX_KEYB, SEMA_TIMER_KEYB, SEMA_TIMER_POS, SEMA_SERIAL_KEYBOARD_DISABLE, 0};
  for (;;) {
    const SEMA signalled = L_SEMA_WaitMultiple(waitList);
    if (signalled == SEMA_MBOX_KEYB) {
      while (void* message = L_MBOX_Receive(M_KEYB)) {
        T_KEYBOARD_vHandleMessage(message);
        H_MEMORY_vDumpMail(message);
      }
    } else if (signalled == SEMA_TIMER_KEYB) {
      T_KEYBOARD_vPollTick();
    } else if (signalled == SEMA_TIMER_POS) {
      T_KEYBOARD_vPOSTimer();
    }
  }
}

void T_KEYBOARD_vShutdown(SHUTDOWN_TYPE shutdownType) {
  log_me("[%d]%s: %s", __LINE__, __func__, shutdownType == RESET ? "reset" : "power down");
  static const FOURCHARID keepAlive[] = {FCID("TDSP"), FCID("TKBD"), FCID("TSND"), FCID("TMSG"),
                                         FCID("TSLP"), FCID("TETH"), 0};
  UI_SEAM(U_SHUTDOWN_vShutdown)(keepAlive);
  s_vShutdownOne(FCID("TMSG"), SHUTDOWN_WAIT_TICKS);
  if (H_DATABASE_bFetch(FCID("TSLP"), nullptr, nullptr, nullptr)) {
    s_vShutdownOne(FCID("TSLP"), SLEEP_TASK_WAIT_TICKS);
    UI_SEAM(L_CLOCK_Sleep)(SLEEP_TASK_AFTER_TICKS);
  }
  s_vShutdownOne(FCID("TETH"), SHUTDOWN_WAIT_TICKS);
  s_vShutdownOne(FCID("TDSP"), SHUTDOWN_WAIT_TICKS);
  if (shutdownType == RESET) {
    UI_SEAM(U_RESET_vReset)(TRUE, FALSE);
    return;
  }
  for (int poll = 0; poll < POWER_RELEASE_POLLS && UI_SEAM(H_KEYBOARD_bIsPowerPressed)(); poll++) {
    UI_SEAM(L_CLOCK_Sleep)(POWER_RELEASE_POLL_TICKS);
  }
  UI_SEAM(H_SHUTDOWN_vShutdown)();
}

void T_KEYBOARD_vBuildShutdownText(SHUTDOWN_MESSAGE message, char* pText) {
  memset(pText, 0, KEYBOARD_SHUTDOWN_TEXT_BYTES);
  const int language = nCurrentLanguage();
  const int index = language >= 0 && language < static_cast<int>(NUMBER_OF_LANGUAGES) ? language : static_cast<int>(LANGUAGE_ENGLISH);
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  if (message == LAST_SHUTDOWN_MESSAGE) {
    // The table's entry is in the language's own text form.
    const char* text = Shutting_Down[index];
    if (wide) {
      U_WSTRING_vw_strncpy(pText, text, KEYBOARD_SHUTDOWN_TEXT_BYTES - 2, TRUE);
    } else {
      U_WSTRING_vw_strncpy(pText, text, KEYBOARD_SHUTDOWN_TEXT_BYTES - 2, FALSE);
    }
    pText[KEYBOARD_SHUTDOWN_TEXT_BYTES - 2] = '\0';
    pText[KEYBOARD_SHUTDOWN_TEXT_BYTES - 1] = '\0';
    return;
  }
  const char digit = message == FIRST_SHUTDOWN_MESSAGE ? '2' : '1';
  const char* text = Shutdown_In_Seconds[index];
  if (!wide) {
    // The digit replaces everything from "{" to "}".
    const char* open = strchr(text, '{');
    const char* close = open != nullptr ? strchr(open, '}') : nullptr;
    std::string built = text;
    if (open != nullptr && close != nullptr) {
      built = std::string(text, open) + digit + std::string(close + 1);
    }
    const size_t n = built.size() < KEYBOARD_SHUTDOWN_TEXT_BYTES - 1 ? built.size() : KEYBOARD_SHUTDOWN_TEXT_BYTES - 1;
    memcpy(pText, built.data(), n);
    pText[n] = '\0';
    return;
  }
  // The 16-bit entry; the digit's 16-bit form replaces the placeholder.
  const size_t length = U_WSTRING_u32w_strlen(text, TRUE);
  std::vector<char> replaced(length + 16, 0);
  char digitText[2] = {digit, '\0'};
  char* arguments[1] = {digitText};
  U_WSTRING_vReplaceCrossHatchWithNString(text, replaced.data(), arguments, 1, FALSE, TRUE);
  // Whole 16-bit characters only, and two zero bytes at the end.
  size_t n = 0;
  while (n + 1 < replaced.size() && (replaced[n] != 0 || replaced[n + 1] != 0)) n += 2;
  if (n > KEYBOARD_SHUTDOWN_TEXT_BYTES - 2) n = KEYBOARD_SHUTDOWN_TEXT_BYTES - 2;
  memcpy(pText, replaced.data(), n);
  pText[n] = '\0';
  pText[n + 1] = '\0';
}

void T_KEYBOARD_vDrawShutdownMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  char text[KEYBOARD_SHUTDOWN_TEXT_BYTES];
  T_KEYBOARD_vBuildShutdownText(static_cast<SHUTDOWN_MESSAGE>(s_shutdownMessage.load()), text);
  const FONT_DEF* font = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, text, font, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_KEYBOARD_vResetEveryTask(void) {
  MULTI_FETCH_CONTROL_STRUCTURE walk = {};
  walk.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    const MBOX mailbox = static_cast<MBOX>(walk.data.u32Val);
    if (mailbox == M_KEYB) continue;
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(message, 0, sizeof(GENERIC_MESSAGE));
    message->Cmd = CMD_ID_RESET_POS;
    if (L_MBOX_Send(mailbox, message, NORMAL_PRIORITY, 0) != 0) H_MEMORY_vFree(message);
  }
}

void T_KEYBOARD_vRestoreFactoryDefaults(void) {
  s_vWriteSetting(FCID("SDBV"), TRUE);
  s_vWriteSetting(FCID("SBAK"), DEFAULT_BACKLIGHT);
  T_KEYBOARD_vResetEveryTask();
  s_vWriteSetting(FCID("SRDF"), TRUE);
  s_vWriteSetting(FCID("SCDW"), FALSE);
  s_vWriteSetting(FCID("SCIW"), FALSE);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

U32 T_KEYBOARD_u32ListLength(HKEY_ID key) {
  U32 n = 0;
  for (const KEY_USER* entry = key < HKEY_NUM_KEYS ? s_pListHead[key] : nullptr; entry != nullptr; entry = entry->next) n++;
  return n;
}

T_KEYBOARD_ENTRY T_KEYBOARD_Entry(HKEY_ID key, U32 u32Position) {
  const KEY_USER* entry = key < HKEY_NUM_KEYS ? s_pListHead[key] : nullptr;
  for (U32 i = 0; entry != nullptr && i < u32Position; i++) entry = entry->next;
  if (entry == nullptr) return T_KEYBOARD_ENTRY{0, static_cast<KEY_USAGE>(0), static_cast<KEY_STATE>(0), 0};
  return T_KEYBOARD_ENTRY{entry->mailbox, entry->usage, entry->state, entry->flag};
}

U32 T_KEYBOARD_u32CountdownStage(void) { return s_u32PowerStage; }

BOOLEAN T_KEYBOARD_bPollResting(void) { return s_bResting.load() ? TRUE : FALSE; }

U32 T_KEYBOARD_u32Polls(void) { return s_u32Polls.load(); }
