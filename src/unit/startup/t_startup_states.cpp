// The start-up task's message loop, the start of the system and the run states: the splash
// waits 8 s for MENU, the start-up menu starts its highlighted row after 5 s without keys,
// the chart disclaimer waits for a key, and T_STARTUP_vStartSystem writes the run state to
// "CCST" and sends CMD_ID_RUN_SYSTEM to the tasks. Afterwards the task drives the data store's
// expiry pass and the running-time count every 2 s, serves the keys of the system status views
// and stops on shutdown.
#include <algorithm>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "board/devices/model.h"
#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/main_start.h"
#include "core/service/options.h"
#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_states.h"
#include "unit/unit_seams.h"

// The semaphores T_STARTUP_vMain blocks on. Each of the first three has its own case in
// T_STARTUP_vHandleEvent, so a semaphore added here also needs a case there or its signal is
// swallowed by the default branch.
const SEMA T_STARTUP_WAIT_LIST[T_STARTUP_WAIT_LIST_LENGTH] = {
    SEMA_MBOX_STARTUP, SEMA_TIMER_DBPOLL, SEMA_TIMER_STARTUP, SEMA_PERSONAL_DATA, 0,
};

// The recipients of CMD_ID_RUN_SYSTEM, served in this order by s_vBroadcastRunSystem. The start-up
// task's own mailbox is not among them.
const MBOX mboxTaskMailboxes[T_STARTUP_RUN_MAILBOX_COUNT] = {
    M_DISPLAY,      M_KEYB,           M_MENU,      M_NVRAM,       M_VIEWKEY,        M_VIEW,
    M_COM1A,        M_INLINETEST,     M_TONE,      M_INFO,        M_ACCESSORY,      M_SPEED,
    M_MMC,          M_CHART,          M_CHART3D,   M_HTML,        M_NAV,            M_CHART_INFO,
    M_NMEA,         M_ALARM,          M_PCCOM,     M_WTEMP,       M_BATTERY,        M_BUTTON,
    M_PING,         M_PROCESS,        M_HISTORY,   M_NETPING,     M_RADAR,          M_RADAR_DATA,
    M_RADAR_SERVER, M_RADAR_SERVER_TCP, M_RADAR_CLIENT, M_CHIRP_RADAR_SERVER, M_VECTRO, M_SYSTIME_EDIT,
    M_MESSAGEBOX,   M_SOUNDMESH_LIVE, M_BT_REMOTE,
};

// Set once by T_STARTUP_vStartSystem and not cleared here. It keeps the start from running twice
// and decides whether keys go to the start-up handlers or to the diagnostic ones.
std::atomic<BOOLEAN> s_bSystemStarted{FALSE};
std::atomic<BOOLEAN> s_bDisplayFullSplashScreen{TRUE};
std::atomic<BOOLEAN> s_bQuickConfigMenuDisplayed{FALSE};
// Index into s_structStartupMenu of the highlighted row. The cursor keys keep it within 0 to
// MENU_ROWS_SHOWN - 1.
std::atomic<S32> s_s32MenuLine{0};
// While TRUE, the highlighted row decides the run state, overriding s_eState. A run state arriving
// through "CCST" must therefore clear it first.
std::atomic<BOOLEAN> s_bInMenu{FALSE};

namespace {

using namespace menu_text;

// The start-up menu; the first three rows are shown.
struct STARTUP_MENU_ROW {
  DB_TEXT_TABLE pString;
  // The two flags choose the row highlighted when the menu opens: this one with a transducer
  // connected, the next one without.
  BOOLEAN bIsNormalDefault;
  BOOLEAN bIsSimulatedDefault;
  SYSTEM_STATE state;
};
// Row order is screen order. Rows from index MENU_ROWS_SHOWN on can be reached neither by the
// cursor nor by s_eHighlightedState.
const STARTUP_MENU_ROW s_structStartupMenu[] = {
    {Normal, TRUE, FALSE, STATE_NORMAL_RUN},
    {Simulator, FALSE, TRUE, STATE_SIMULATION},
    {System_Status, FALSE, FALSE, STATE_DIAGNOSTIC},
    {PC_Connect, FALSE, FALSE, STATE_PC_CONNECT},
};
constexpr S32 MENU_ROWS_SHOWN = 3;

constexpr U32 STARTUP_TIMEOUT_MS = 8000;  // armed by the start sequence
constexpr U32 MENU_IDLE_MS = 5000;
// Both the period of the poll timer and the amount s_vPoll takes off the transducer countdown, so
// the two stay in step.
constexpr U32 POLL_MS = 2000;
constexpr U32 DISCLAIMER_EARLIEST_MS = 6000;
constexpr U32 DISCLAIMER_WAIT_MAX_MS = 3000;
// 300 polls of 2 s make 600 s, the value of AGE_STEP_SECONDS. A change to POLL_MS or to either of
// these needs the others adjusted, or the running time drifts.
constexpr U32 AGE_POLLS = 300;
constexpr U32 AGE_STEP_SECONDS = 600;
constexpr U32 TRANSDUCER_ICE = 27;
constexpr U32 KEYS_ALL_BUT_POWER = 0xFFFE;
// Differs from KEYS_ALL_BUT_POWER in one bit, 0x0400, which the status views leave unregistered.
constexpr U32 KEYS_STARTUP = 0xFBFE;
constexpr U32 KEYS_MENU_TASK = 0xFFFE;
constexpr BOOLEAN DISPLAY_OFF = 0;
constexpr BOOLEAN DISPLAY_VISIBLE = 1;
static_assert(STARTUP_TIMEOUT_MS > MENU_IDLE_MS);

// Parallel to s_au32DemonstrationValues: the text at an index belongs to the value at the same
// index. The count of 2 is passed separately at the registration.
const DB_TEXT_TABLE s_apDemonstrationChoices[] = {Off, Visible};
const U32 s_au32DemonstrationValues[] = {DISPLAY_OFF, DISPLAY_VISIBLE};

// After shutdown the task only disposes of mails.
BOOLEAN s_bShutDown = FALSE;
// Polls left until the running time is next advanced. It lives in memory only, so a part interval
// is lost at a restart.
U32 u32AgeCountdown = AGE_POLLS;
BOOLEAN s_bDiagnosticMode = FALSE;
// What "SVST" held before the status views set it to TRUE; s_vShutDown writes it back.
BOOLEAN s_bInitialState = FALSE;

// The system status views in key order, and the diagnostic key handler's state.
const LAYER_ID layerSequence[] = {DIAGNOSTIC_SELF_TEST, DIAGNOSTIC_ACCESSORY_CATALOG, DIAGNOSTIC_GPS_CARTOGRAPHY};
constexpr U32 numLayers = sizeof layerSequence / sizeof layerSequence[0];
// Index into layerSequence of the view last written to "CVEW" by the status view code.
U32 numSequence = 0;
BOOLEAN viewKeyDown = FALSE;
U32 u32SuperUserCount = 0;
// The super-user switch: five presses of the counting direction, then the direction that
// switches super-user mode on or off.
constexpr U32 SUPER_USER_PRESSES = 5;
constexpr CURSOR_POSITION SUPER_USER_COUNT = CURSOR_SOUTH;
constexpr CURSOR_POSITION SUPER_USER_ON = CURSOR_SOUTH_WEST;
constexpr CURSOR_POSITION SUPER_USER_OFF = CURSOR_NORTH_WEST;

void s_vClick(BOOLEAN bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void s_vSleepMs(U32 u32Ms) { UNIT_SEAM(L_CLOCK_Sleep)(u32Ms); }

// Returns the fallback when the fetch fails, even if the failed call has touched the local value.
U32 s_u32Fetch(FOURCHARID id, U32 fallback) {
  U32 value = fallback;
  return H_DATABASE_bFetchU32(id, &value, nullptr, nullptr) ? value : fallback;
}

// A missing item counts as FALSE, so callers cannot tell absent from FALSE here.
BOOLEAN s_bIsTrue(FOURCHARID id) {
  BOOLEAN value = FALSE;
  return H_DATABASE_bFetchBoolean(id, &value, nullptr, nullptr) && value ? TRUE : FALSE;
}

void s_vWriteView(LAYER_ID view) { H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(view), P_NORMAL); }

// Stops the start-up timer and forgets a signal it may have left.
void s_vStopTimer(void) {
  // The pointer is null once s_vShutDown has taken the timer. Stopping comes before clearing the
  // semaphore; in the other order an expiry in between would leave a signal behind.
  TIMER_INFO* timer = s_pTimer.load();
  if (timer != nullptr) L_TIMER_Stop(timer);
  L_SEMA_SetPending(SEMA_TIMER_STARTUP);
}

// Arms the start-up timer once more on its semaphore.
void s_vRestartTimer(U32 u32Ms) {
  // The period of 0 makes this a single shot, unlike the repeating poll timer set up in
  // T_STARTUP_vStartSystem.
  TIMER_INFO* timer = s_pTimer.load();
  if (timer != nullptr) L_TIMER_Start(timer, u32Ms, 0, -1);
}

// A full-screen layer registered synchronously: the view task acknowledges on
// SEMA_TIMER_STARTUP. Skipped while the view task's mailbox item is missing.
void s_vRegisterLayerAndWait(LAYER_ID layer, DRAW_FUNCTION* pfnDraw) {
  // Because the acknowledgement arrives on the start-up timer's own semaphore, callers run
  // s_vStopTimer first. Otherwise an expiry could pass for the acknowledgement, or be taken here
  // and lost as a timeout.
  U32 mailbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TVUE"), &mailbox, nullptr, nullptr)) return;
  auto* message = static_cast<MSG_REGISTER_LAYER*>(H_MEMORY_pvMalloc(sizeof(MSG_REGISTER_LAYER)));
  memset(message, 0, sizeof *message);
  message->header.Cmd = CMD_ID_REGISTER_LAYER;
  message->layer = layer;
  message->where_used = USED_BY_NONE;
  message->pDrawFunction = pfnDraw;
  message->bDisplay = TRUE;
  message->eLocation = SPLIT_FULL_WINDOW;
  L_MBOX_SendWait(static_cast<MBOX>(mailbox), message, NORMAL_PRIORITY, SEMA_TIMER_STARTUP);
  // After the waiting send the message still belongs to this function, unlike the mails given to
  // L_MBOX_Send, which are not freed by the sender.
  H_MEMORY_vFree(message);
}

// Before a state other than normal run the splash stays until the service clock reads
// 6000 ms, but the task waits at most 3000 ms for it.
void s_vWaitForSplash(void) {
  // At a clock of 2000 ms, 4000 ms are missing and the wait is cut to 3000; at 5000 ms it is the
  // remaining 1000. The task serves no mail while it sleeps.
  if (s_eState.load() == STATE_NORMAL_RUN) return;
  U64 clock = UNIT_SEAM(L_CLOCK_qwGetTimeInMillis)();
  if (clock >= DISCLAIMER_EARLIEST_MS) return;
  s_vSleepMs(static_cast<U32>(std::min<U64>(DISCLAIMER_EARLIEST_MS - clock, DISCLAIMER_WAIT_MAX_MS)));
}

SYSTEM_STATE s_eHighlightedState(void) {
  // The clamp keeps the table access valid whatever the line holds, and limits the result to the
  // rows shown.
  S32 line = std::clamp<S32>(s_s32MenuLine.load(), 0, MENU_ROWS_SHOWN - 1);
  return s_structStartupMenu[line].state;
}

// Sets the connected flag, which makes s_vPoll skip its transducer countdown, and
// s_bIceTranducerConnected, which keeps T_STARTUP_vStartSystem from marking it a second time.
void s_vMarkIceTransducer(void) {
  s_bTransducerConnected.store(TRUE);
  s_bIceTranducerConnected = TRUE;
  H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);
}

// Allocates a separate message for each mailbox, since a receiver disposes of the mail it takes,
// as s_vServe does; one shared block would be released repeatedly.
void s_vBroadcastRunSystem(void) {
  for (MBOX mailbox : mboxTaskMailboxes) {
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(message, 0, sizeof *message);
    message->Cmd = CMD_ID_RUN_SYSTEM;
    L_MBOX_Send(mailbox, message, NORMAL_PRIORITY, 0);
  }
}

// The system status views: enter them.
void s_vEnterDiagnostic(void) {
  // Read before "SVST" is overwritten below, because s_vShutDown needs the earlier value.
  BOOLEAN shown = s_bIsTrue(FCID("SVST"));
  s_bInitialState = shown;
  s_bDiagnosticMode = TRUE;
  H_DATABASE_bUpdateValueBoolean(FCID("SVST"), TRUE, P_NORMAL);
  // The start-up registration goes first, then the narrower mask for the status views is
  // registered in its place.
  UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_STARTUP, KEYS_ALL_BUT_POWER);
  UNIT_SEAM(U_KEYBOARD_bRegisterKeys)(M_STARTUP, KEYS_STARTUP, KEY_CHANGE, FALSE, FALSE, CURSOR_4,
                                       REGISTER_SYSTEM_STATUS);
  numSequence = 0;
  s_vWriteView(DIAGNOSTIC_SELF_TEST);
}

// ---- Keys before the system starts

void s_vHandleMenuKey(void) {
  if (!s_bInMenu.load()) {
    s_vClick(TRUE);
    BOOLEAN connected = s_bTransducerConnected.load();
    for (S32 row = 0; row < MENU_ROWS_SHOWN; row++) {
      const STARTUP_MENU_ROW& r = s_structStartupMenu[row];
      // With a transducer the match is row 0, Normal; without one it is row 1, Simulator.
      if (connected ? r.bIsNormalDefault : r.bIsSimulatedDefault) s_s32MenuLine.store(row);
    }
    UNIT_SEAM(U_VIEW_bUnRegisterLayer)(TRANSDUCER_NOT_DETECTED_LAYER);
    H_DATABASE_bUpdateValueU32(FCID("HACH"), 0, P_NORMAL);
    // Must come before the layer registration, which waits on the same semaphore as the timer.
    s_vStopTimer();
    s_vRegisterLayerAndWait(STARTUP_MENU_VIEW_PRIORITY, T_STARTUP_vDisplayStartupMenu);
    s_vWriteView(STARTUP_MENU_VIEW_PRIORITY);
    s_bInMenu.store(TRUE);
  } else {
    s_vClick(FALSE);
  }
  s_vRestartTimer(MENU_IDLE_MS);
}

void s_vHandleCursorKey(CURSOR_POSITION cursor) {
  if (!s_bInMenu.load()) return;
  // Runs before the key is judged, so even a rejected direction postpones the automatic start by 5
  // s.
  s_vRestartTimer(MENU_IDLE_MS);
  S32 line = s_s32MenuLine.load();
  switch (cursor) {
    // East starts the highlighted row. North and south stop at the ends of the list without
    // wrapping; a move past an end leaves the switch and gets the bad click.
    case CURSOR_EAST:
      s_vClick(TRUE);
      T_STARTUP_vStartSystem();
      return;
    case CURSOR_SOUTH:
      if (line < MENU_ROWS_SHOWN - 1) {
        s_s32MenuLine.store(line + 1);
        s_vClick(TRUE);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return;
      }
      break;
    case CURSOR_NORTH:
      if (line > 0) {
        s_s32MenuLine.store(line - 1);
        s_vClick(TRUE);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return;
      }
      break;
    default:
      break;
  }
  s_vClick(FALSE);
}

// Finishes what the first pass of T_STARTUP_vStartSystem began: that call showed the disclaimer
// and held the start back, and the call at the end here carries it out.
void s_vCloseDisclaimer(void) {
  if (s_eState.load() == STATE_PRE_POINT_OF_SALE) {
    // Set before s_vWaitForSplash, which returns at once for a normal run; in simulation the wait
    // can still apply.
    s_eState.store(STATE_NORMAL_RUN);
    if (s_u32Fetch(FCID("SSTS"), 0) == TRANSDUCER_ICE) s_bTransducerConnected.store(TRUE);
  }
  s_vWaitForSplash();
  // Has to precede T_STARTUP_vStartSystem, which refuses to start while the state is ACTIVE.
  // FINISHED rather than INACTIVE also keeps the disclaimer from being shown again.
  s_eDisclaimerState.store(DISCLAIMER_FINISHED);
  s_vClick(TRUE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  T_STARTUP_vStartSystem();
}

void s_vHandleStartupKey(const MSG_KEY_CHANGE* pKey) {
  // Only presses count, so releasing a key does not close the disclaimer or act on the menu.
  if (pKey->state != KEY_DOWN) return;
  // Tested before the key is looked at: a press of whichever key closes the disclaimer, and MENU
  // does not open the menu then.
  if (s_eDisclaimerState.load() == DISCLAIMER_ACTIVE) {
    s_vCloseDisclaimer();
    return;
  }
  switch (pKey->key) {
    case KEY_BIT_MENU:
      s_vHandleMenuKey();
      break;
    case KEY_BIT_CURSOR:
      s_vHandleCursorKey(pKey->cursor);
      break;
    case KEY_BIT_EXIT:
      s_vClick(TRUE);
      s_vWaitForSplash();
      T_STARTUP_vStartSystem();
      break;
    default:
      s_vClick(FALSE);
      break;
  }
}

// ---- Keys of the system status views

BOOLEAN s_bGpsViewShown(void) {
  BOOLEAN valid = FALSE;
  // Only existence and validity of the item matter, so no value is fetched.
  return H_DATABASE_bFetch(FCID("IPFI"), nullptr, &valid, nullptr) && valid ? TRUE : FALSE;
}

// The next (step 1) or previous (step numLayers - 1) view, without the GPS view while no fix is
// valid.
void s_vStepView(U32 u32Step) {
  // Stepping back adds numLayers - 1 instead of subtracting 1, which keeps the unsigned index from
  // going below zero: from 0, (0 + 2) % 3 is 2.
  U32 index = (numSequence + u32Step) % numLayers;
  // One more step in the same direction is enough, as the GPS view occurs once. Without a valid
  // fix, going forward from 1 gives 2 and then 0; going back from 0 gives 2 and then 1.
  if (layerSequence[index] == DIAGNOSTIC_GPS_CARTOGRAPHY && !s_bGpsViewShown()) index = (index + u32Step) % numLayers;
  numSequence = index;
  s_vWriteView(layerSequence[index]);
  s_vClick(TRUE);
}

void s_vSwitchSuperUser(BOOLEAN bOn) {
  H_DATABASE_bUpdateValueBoolean(FCID("SMSU"), bOn, P_NORMAL);
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  // Blocks the start-up task for half a second, during which mails and polls wait.
  s_vSleepMs(500);
  L_SEMA_Signal(bOn ? SEMA_FISH_ALARM_LARGE : SEMA_FISH_ALARM_SMALL);
}

// Five south presses followed by south-west switch the mode on, followed by north-west switch it
// off. After only four, either diagonal resets the count and gives the bad click.
void s_vHandleSuperUserCursor(CURSOR_POSITION cursor) {
  if (cursor == SUPER_USER_COUNT) {
    // The count stops at 5, so extra south presses do not spoil the sequence.
    if (u32SuperUserCount < SUPER_USER_PRESSES) u32SuperUserCount++;
    s_vClick(FALSE);
    return;
  }
  if ((cursor == SUPER_USER_ON || cursor == SUPER_USER_OFF) && u32SuperUserCount >= SUPER_USER_PRESSES) {
    u32SuperUserCount = 0;
    s_vSwitchSuperUser(cursor == SUPER_USER_ON ? TRUE : FALSE);
    return;
  }
  u32SuperUserCount = 0;
  s_vClick(FALSE);
}

void s_vHandleDiagnosticKey(const MSG_KEY_CHANGE* pKey) {
  BOOLEAN down = pKey->state == KEY_DOWN;
  switch (pKey->key) {
    case KEY_BIT_VIEW:
      // VIEW, EXIT and MENU break the super-user sequence on release as well as on press, because
      // the reset stands before the check for a press.
      u32SuperUserCount = 0;
      if (down) {
        s_vStepView(1);
        viewKeyDown = TRUE;
      } else if (pKey->state == KEY_UP) {
        viewKeyDown = FALSE;
      }
      break;
    case KEY_BIT_EXIT:
      u32SuperUserCount = 0;
      viewKeyDown = FALSE;
      if (down) s_vStepView(numLayers - 1);
      break;
    case KEY_BIT_MENU:
      u32SuperUserCount = 0;
      if (down) s_vClick(TRUE);
      break;
    case KEY_BIT_CURSOR:
      // Releases of the cursor key are ignored; if they were passed on they would disturb the
      // count between two presses.
      if (down) s_vHandleSuperUserCursor(pKey->cursor);
      break;
    default:
      if (down) s_vClick(FALSE);
      break;
  }
}

void s_vHandleKey(MSG_KEY_CHANGE* pKey) {
  // Once the system runs, keys matter here only in the status views. Both conditions are needed:
  // the flag stays set after entry, while s_eState follows later changes of "CCST".
  if (s_bSystemStarted.load() && !(s_bDiagnosticMode && s_eState.load() == STATE_DIAGNOSTIC)) return;
  // The save question gets the key first, then the editor; whichever takes it ends the handling,
  // so one press does not also switch the view behind them.
  if (T_STARTUP_EDIT_bHandleConfKeys(pKey)) return;
  if (T_STARTUP_EDIT_bHandleKeys(pKey)) return;
  if (s_bSystemStarted.load()) {
    s_vHandleDiagnosticKey(pKey);
  } else {
    s_vHandleStartupKey(pKey);
  }
}

// ---- Mail

void s_vShutDown(void) {
  // The exchange leaves null in s_pTimer, so the helpers that load it afterwards find no timer
  // instead of a released one.
  if (TIMER_INFO* timer = s_pTimer.exchange(nullptr)) {
    L_TIMER_Stop(timer);
    L_TIMER_Release(timer);
  }
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(TRANSDUCER_NOT_DETECTED_LAYER);
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(STARTUP_SPLASH_VIEW_PRIORITY);
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(STARTUP_MENU_VIEW_PRIORITY);
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(STARTUP_CHART_DISCLAIMER);
  s_bDisplayFullSplashScreen.store(FALSE);
  // Without this the TRUE written on entering the status views would remain in "SVST".
  if (s_bDiagnosticMode) H_DATABASE_bUpdateValueBoolean(FCID("SVST"), s_bInitialState, P_NORMAL);
  // From here on s_vServe only frees mails, and polls, timer events and T_STARTUP_vStartSystem do
  // nothing.
  s_bShutDown = TRUE;
}

// Another task (or the task itself, once it started the system) wrote "CCST".
void s_vRunStateNotice(U32 u32State) {
  // The range is checked before the cast, so s_eState never takes a number outside the run states
  // from this item.
  if (u32State < STATE_STARTUP || u32State > STATE_UPDATING_CODE) {
    log_me("[%d]%s: run state %u is not a run state; ignored", __LINE__, __func__, static_cast<unsigned>(u32State));
    return;
  }
  SYSTEM_STATE state = static_cast<SYSTEM_STATE>(u32State);
  s_eState.store(state);
  // Cleared before the start below, which would otherwise replace the received state by the
  // highlighted menu row.
  s_bInMenu.store(FALSE);
  if (state == STATE_INLINE_TEST) {
    UNIT_SEAM(U_VIEW_bUnRegisterLayer)(TRANSDUCER_NOT_DETECTED_LAYER);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  // When the notice stems from the task's own write of "CCST", the started flag is already set and
  // no second start follows.
  if (!s_bSystemStarted.load()) T_STARTUP_vStartSystem();
}

void s_vNewData(const MESSAGE_NEW_DATA* pNotice) {
  switch (pNotice->FourCharId) {
    case FCID("SDBO"):
      s_eDataBoxOption = static_cast<DATA_BOXES_OPTION>(pNotice->dbValue.u32Val);
      break;
    case FCID("CCST"):
      s_vRunStateNotice(pNotice->dbValue.u32Val);
      break;
    // A new model number replaces the language setting with the default, whatever was chosen
    // before, and passes it to T_STARTUP_vWriteToNvr.
    case FCID("SMDL"):
      MODEL_bRegisterModel(pNotice->dbValue.u32Val);
      H_DATABASE_bUpdateValueU32(FCID("SLNG"), T_STARTUP_u32DefaultLanguage(), P_NORMAL);
      T_STARTUP_vWriteToNvr(FCID("SLNG"));
      break;
    default:
      break;
  }
}

// The one place that releases this task's mails, whether handled, unknown or received after
// shutdown. Handlers get a pointer that is valid only during the call and must copy what they want
// to keep.
void s_vServe(GENERIC_MESSAGE* pMessage) {
  if (!s_bShutDown) {
    switch (pMessage->Cmd) {
      case CMD_ID_SHUTDOWN:
        s_vShutDown();
        break;
      case CMD_ID_NEW_DATA:
        s_vNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(pMessage));
        break;
      case CMD_ID_RESET_POS:
        T_STARTUP_EDIT_vResetState();
        break;
      case CMD_ID_KEY_CHANGE:
        s_vHandleKey(reinterpret_cast<MSG_KEY_CHANGE*>(pMessage));
        break;
      default:
        break;
    }
  }
  H_MEMORY_vDumpMail(pMessage);
}

// ---- The 2 s poll

void s_vPoll(void) {
  H_DATABASE_vSendAllInvalidData();

  U32 age = 0;
  // The countdown is on the right of the &&, so it runs only on polls where "SAGE" can be read;
  // without the item the time stands still.
  if (H_DATABASE_bFetchU32(FCID("SAGE"), &age, nullptr, nullptr) && --u32AgeCountdown == 0) {
    u32AgeCountdown = AGE_POLLS;
    age += AGE_STEP_SECONDS;
    H_DATABASE_bUpdateValueU32(FCID("SAGE"), age, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SAGS"), age, P_NORMAL);
  }

  if (!s_bTransducerConnected.load()) {
    // Reloading 4000 on each poll leaves 2000 after the subtraction, so the notice is not removed
    // during burn-in. After burn-in ends, the next poll brings 2000 to 0 and removes it.
    if (s_u32Fetch(FCID("CCST"), STATE_STARTUP) == STATE_BURN_IN) s_s32TransducerConnectedTimer = 4000;
    // A negative value means the countdown is over, and the block is skipped.
    if (s_s32TransducerConnectedTimer >= 0) {
      s_s32TransducerConnectedTimer -= static_cast<S32>(POLL_MS);
      if (s_s32TransducerConnectedTimer < 1) {
        UNIT_SEAM(U_VIEW_bUnRegisterLayer)(TRANSDUCER_NOT_DETECTED_LAYER);
        H_DATABASE_bUpdateValueU32(FCID("HACH"), 0, P_NORMAL);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
    }
  }
}

}  // namespace

// Does not return. The initialised flag is raised only after T_STARTUP_vInit is done, so whoever
// waits for it finds the set-up complete.
void T_STARTUP_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, __func__, static_cast<long>(syscall(SYS_gettid)));
  T_STARTUP_vInit();
  bStartupTaskInitialized.store(TRUE);
  for (;;) T_STARTUP_vHandleEvent(L_SEMA_WaitMultiple(T_STARTUP_WAIT_LIST));
}

void T_STARTUP_vHandleEvent(SEMA fired) {
  switch (fired) {
    // Empties the mailbox on each signal, so mails that arrived together do not depend on one
    // signal apiece.
    case SEMA_MBOX_STARTUP:
      while (void* message = L_MBOX_Receive(M_STARTUP)) s_vServe(static_cast<GENERIC_MESSAGE*>(message));
      break;
    case SEMA_TIMER_DBPOLL:
      if (!s_bShutDown) s_vPoll();
      break;
    // The splash time or the menu's idle time has run out, so the system starts without a key.
    case SEMA_TIMER_STARTUP:
      if (!s_bShutDown) T_STARTUP_vStartSystem();
      break;
    default:
      // SEMA_PERSONAL_DATA belongs to the start sequence's exchange with the NVRAM task.
      break;
  }
}

// Reached from the timer, the keys and "CCST" notices, and usually runs twice: the first call may
// only open the disclaimer, the next one after it closes does the start. With opt_nodisclaimer, or
// a state such as diagnostic, one call does both.
void T_STARTUP_vStartSystem(void) {
  if (s_bShutDown) return;
  U32 selected = s_u32Fetch(FCID("SSTS"), 0);

  if (s_eDisclaimerState.load() == DISCLAIMER_INACTIVE) {
    if (s_bInMenu.load()) {
      s_eState.store(s_eHighlightedState());
      if (selected == TRANSDUCER_ICE && s_eState.load() == STATE_NORMAL_RUN) s_vMarkIceTransducer();
    }
    SYSTEM_STATE state = s_eState.load();
    if (!opt_nodisclaimer &&
        (state == STATE_NORMAL_RUN || state == STATE_SIMULATION || state == STATE_PRE_POINT_OF_SALE)) {
      // Frees the shared semaphore for the acknowledgement, and lets the disclaimer wait for a key
      // without a time limit.
      s_vStopTimer();
      s_vRegisterLayerAndWait(STARTUP_CHART_DISCLAIMER, T_STARTUP_vDisplayDisclaimer);
      s_vWriteView(STARTUP_CHART_DISCLAIMER);
      s_eDisclaimerState.store(DISCLAIMER_ACTIVE);
    }
  }

  // While the disclaimer is open, a further call falls through to the priority setting without
  // starting anything.
  if (!s_bSystemStarted.load() && s_eDisclaimerState.load() != DISCLAIMER_ACTIVE) {
    // Set before "CCST" is written, so the notice of that write finds the system started.
    s_bSystemStarted.store(TRUE);
    if (TIMER_INFO* timer = s_pTimer.load()) L_TIMER_Stop(timer);
    // Catches a normal run that did not come from the menu, including one that s_vCloseDisclaimer
    // made out of the point-of-sale state.
    if (selected == TRANSDUCER_ICE && s_eState.load() == STATE_NORMAL_RUN && !s_bIceTranducerConnected) {
      s_vMarkIceTransducer();
    }

    SYSTEM_STATE state = s_bInMenu.load() ? s_eHighlightedState() : s_eState.load();
    s_eState.store(state);
    // Stored without expiry, so the expiry pass in s_vPoll does not invalidate the run state.
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), state, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    log_me("[%d]%s: run state %d", __LINE__, __func__, static_cast<int>(state));

    if (state == STATE_DIAGNOSTIC) {
      s_vEnterDiagnostic();
    } else {
      UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_STARTUP, KEYS_ALL_BUT_POWER);
    }

    BOOLEAN runOrSimulate = state == STATE_NORMAL_RUN || state == STATE_SIMULATION;
    if (runOrSimulate) {
      // Without "SQCD" the unit gets its factory settings. That call sets "SRDF", so the test
      // below then opens the quick menu in the same start.
      if (!H_DATABASE_bFetch(FCID("SQCD"), nullptr, nullptr, nullptr)) {
        H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), TRUE, P_NORMAL);
        UNIT_SEAM(T_KEYBOARD_vRestoreFactoryDefaults)();
      }
      if (s_bIsTrue(FCID("SRDF"))) {
        H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), FALSE, P_NORMAL);
        s_vSleepMs(1000);
        UNIT_SEAM(T_MENU_vActivateQuickMenu)();
        s_bQuickConfigMenuDisplayed.store(TRUE);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
    }
    // Also true when set a few lines above; the request is cleared after the restore, so it is not
    // repeated at a later start.
    if (s_bIsTrue(FCID("SSRD"))) {
      UNIT_SEAM(T_KEYBOARD_vRestoreFactoryDefaults)();
      H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), FALSE, P_NORMAL);
    }

    // Comes after the factory settings are dealt with, so the tasks are told to run with the
    // settings already in place.
    s_vBroadcastRunSystem();

    // The same timer that timed the splash and the menu now repeats every 2 s on the poll
    // semaphore. Failure is fatal because the expiry pass and the running time depend on it.
    TIMER_INFO* timer = s_pTimer.load();
    if (timer == nullptr || L_TIMER_Start(timer, POLL_MS, POLL_MS, SEMA_TIMER_DBPOLL) == nullptr) {
      T_STARTUP_vFatal(__LINE__, "Timer Problems");
    }

    s_bDisplayFullSplashScreen.store(FALSE);
    UNIT_SEAM(U_VIEW_bUnRegisterLayer)(STARTUP_SPLASH_VIEW_PRIORITY);
    UNIT_SEAM(U_VIEW_bUnRegisterLayer)(STARTUP_MENU_VIEW_PRIORITY);
    UNIT_SEAM(U_VIEW_bUnRegisterLayer)(STARTUP_CHART_DISCLAIMER);

    // The demonstration choice is offered only in a normal or simulated run; the selector is tied
    // to "SDEN" with the two values above.
    if (runOrSimulate) {
      UNIT_SEAM(U_MENU_bRegisterMainSelectorMenu)(Demonstration, Setup, MENU_DEMO_ENABLED, FCID("SDEN"), 2,
                                                   s_apDemonstrationChoices, s_au32DemonstrationValues, M_BASIC);
    }
  }

  UNIT_SEAM(L_TASK_SetPriority)(0, 100);
}

void T_STARTUP_vRegisterSplashScreen(void) {
  UNIT_SEAM(U_VIEW_bRegisterLayer)(T_STARTUP_vDisplaySplashScreen, STARTUP_SPLASH_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    0, TRUE, nullptr, nullptr, nullptr);
}

// Clears the flag along with the layer, so T_STARTUP_bDisplayFullSplashScreen agrees with what is
// registered.
void T_STARTUP_vUnRegisterSplashScreen(void) {
  s_bDisplayFullSplashScreen.store(FALSE);
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(STARTUP_SPLASH_VIEW_PRIORITY);
}

void T_STARTUP_vRemoveQuickConfigMenu(void) {
  // Makes a repeated call harmless: the keys are released and the settings written only if
  // T_STARTUP_vStartSystem opened the menu.
  if (!s_bQuickConfigMenuDisplayed.load()) return;
  UNIT_SEAM(U_KEYBOARD_bUnregisterKeys)(M_MENU, KEYS_MENU_TASK);
  UNIT_SEAM(U_VIEW_bUnRegisterLayer)(QUICK_CONFIGURE_LAYER);
  s_bQuickConfigMenuDisplayed.store(FALSE);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  T_STARTUP_vRemoveQuickConfigItems();
  // "SRDF" FALSE keeps T_STARTUP_vStartSystem from opening the menu again, and "SQCD" changes from
  // the FALSE written at its opening to TRUE.
  H_DATABASE_bUpdateValueBoolean(FCID("SRDF"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), TRUE, P_NORMAL);
}

// These readers return a momentary copy of an atomic; two calls in a row may straddle a change
// made by the start-up task.
S32 T_STARTUP_s32MenuLine(void) { return s_s32MenuLine.load(); }
BOOLEAN T_STARTUP_bInMenu(void) { return s_bInMenu.load(); }
BOOLEAN T_STARTUP_bSystemStarted(void) { return s_bSystemStarted.load(); }
BOOLEAN T_STARTUP_bDisplayFullSplashScreen(void) { return s_bDisplayFullSplashScreen.load(); }
