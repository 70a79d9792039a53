/*
 * Runs the radar's display task: T_RADAR_vMain waits on semaphores, passes mailbox messages to
 * T_RADAR_vHandleMessage and serves the timer and trigger events itself. Changed database items
 * arrive in T_RADAR_vHandleNewData, which updates the drawing, the menus and the radar state,
 * while keys and menu actions write request items such as "CRXM", "CRRG" and "CRAT" and leave the
 * radar state alone until "CRSE" reports it. T_RADAR_vUnitFound adds and removes the views and
 * menus as a scanner comes and goes. One timer serves both the timed messages and the auto tune
 * question. T_RADAR_vInit must run before anything else, as it clears the shared state and then
 * loads it from the database.
 */
#include "radar/t_radar.h"

#include <atomic>
#include <utility>
#include <cstring>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/key_types.h"
#include "base/layer_id.h"
#include "chart/render/t_chart_pane.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_draw.h"
#include "ui/info/t_info_box.h"
#include "ui/keys/u_keyboard.h"
#include "core/store/h_language.h"
#include "base/menu_priority.h"
#include "gfx/icons_generated.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/u_menu.h"
#include "radar/t_radar_cursor.h"
#include "radar/t_radar_menus.h"
#include "radar/t_radar_overlay.h"
#include "ui/dialog/t_messagebox.h"

namespace {

// 0 until "SRMC" brings a code. It selects the pulse or the CHIRP path throughout, so it has to be
// set before the range is loaded or the menus are built.
U32 s_u32ModelCode = 0;
// Compared with < and > as well as for equality, so the numeric order of the RADAR_STATE values
// matters.
std::atomic<U32> s_eRadarState{RADAR_STATE_NOT_PRESENT};
U32 s_u32SystemState = 0;
BOOLEAN s_bRunSystemFlag = FALSE, s_bPOS_mode = FALSE;
// Two separate flags, so that a new model code can have its menus rebuilt without the view layers
// being registered a second time.
BOOLEAN s_bViewSetup = FALSE, s_bMenusSetup = FALSE;
// Follows "SRCX" and decides whether a CHIRP scanner gets any view at all; pulse scanners do not
// depend on it.
BOOLEAN s_bRadarEverConnected = FALSE;
// Local copies of "CRAT" and "CRMT". The auto tune copy is set before the item is written, which
// lets T_RADAR_vHandleNewData tell this unit's own change from one made elsewhere.
U32 s_u32AutoTune = 0, s_u32ManualTune = 0;
BOOLEAN s_bRemoteStartedAutoTune = FALSE;
// The showing message is known by the address of its row in kMessageTexts, not by its words: the
// first two rows read alike but are different messages. Null means none shows.
std::atomic<DB_TEXT_TABLE> s_psRadarMsgShowing{nullptr};
std::atomic<BOOLEAN> s_bGenericMessageFormat{TRUE};
// Set while a message that waits for the EXIT key is up; T_RADAR_vHandleKey then holds back the
// ordinary keys.
BOOLEAN s_bAutoTuneFailMsg = FALSE, s_bRadarTriggerDelayMsg = FALSE, s_bRadarRestartTransmissionMsg = FALSE;
BOOLEAN s_bAutoTuneQuestion = FALSE;
// Shown and removed in the text form the message box reads.
const char* const kAutoTuneQuestion[DB_LANGUAGE_COUNT] =
    U_WSTRING_ENGLISH_TEXTS("Auto tune complete.  Start radar transmission?");
U32 s_eCurrentView = 0;
BOOLEAN s_bKeysRegistered = FALSE;
std::atomic<BOOLEAN> s_bAisConnected{FALSE};
TIMER_INFO* s_pUpdateTimer = nullptr;
U32 (*s_pfnNow)(void) = nullptr;

// The messages' texts in every language (the 16-bit languages get the English text in 16 bits:
// the dialog reads a text in the language's own width).
const char* const kMessageTexts[][DB_LANGUAGE_COUNT] = {
    U_WSTRING_ENGLISH_TEXTS("Transmission has been stopped while the radar is tuning"),
    U_WSTRING_ENGLISH_TEXTS("Transmission has been stopped while the radar is tuning"),
    U_WSTRING_ENGLISH_TEXTS("Radar Tuning"),
    U_WSTRING_ENGLISH_TEXTS("Radar Ready"),
    U_WSTRING_ENGLISH_TEXTS("Action is only allowed in Normal mode"),
    U_WSTRING_ENGLISH_TEXTS("Radar tuning failed. Power cycle the RADAR before continuing to transmit"),
    U_WSTRING_ENGLISH_TEXTS("For the best results, STC and FTC should be set to 0 before adjusting the Trigger Delay"),
    U_WSTRING_ENGLISH_TEXTS("Radar communication stopped.  Restart Transmission."),
};

typedef const char* const RADAR_TEXT[DB_LANGUAGE_COUNT];
RADAR_TEXT kSimulation = U_WSTRING_ENGLISH_TEXTS("Simulation");
RADAR_TEXT kAccessoryRequired = U_WSTRING_ENGLISH_TEXTS("Optional Accessory Required to Support This View");
// The names of the two views in the view list.
RADAR_TEXT kRadarView = U_WSTRING_ENGLISH_TEXTS("Radar View");
RADAR_TEXT kRadarChartView = U_WSTRING_ENGLISH_TEXTS("Radar/Chart Combo View");

// The timer is allocated at the first need and kept until StopUpdateTimer. Running out of timers
// resets the unit, so what follows can rely on the pointer.
void StartUpdateTimer(U32 u32Ms) {
  if (s_pUpdateTimer == nullptr) {
    s_pUpdateTimer = L_TIMER_Allocate();
    if (s_pUpdateTimer == nullptr) {
      ERROR_error("./Working/SOURCE/t_radar", __LINE__, "T_RADAR_vStartTimer Update Timer- Out of timers");
      U_RESET_vReset(0, 0);
    }
  }
  L_TIMER_Start(s_pUpdateTimer, u32Ms, 0, SEMA_TIMER_RADAR_UPDATE);
}

// Clearing the pointer makes a second stop do nothing and the next start allocate afresh.
void StopUpdateTimer(void) {
  if (s_pUpdateTimer == nullptr) return;
  L_TIMER_Stop(s_pUpdateTimer);
  L_TIMER_Release(s_pUpdateTimer);
  s_pUpdateTimer = nullptr;
}

void KeyClick(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void LoadRange(void) {
  U32 u32Idx = 0;
  // Without a stored "SRRI" the range in force stays.
  if (H_DATABASE_bFetchU32(FCID("SRRI"), &u32Idx, nullptr, nullptr)) T_RADAR_DRAW_vSetRange(s_u32ModelCode, u32Idx);
}

void CheckKeyRegistration(void);
void ConfirmSelect(void);
void ConfirmCancel(void);
// Acts only when the ownership of the view changes, with s_bKeysRegistered as the memory, so
// repeated calls do not register the keys twice.
void CheckKeyRegistration(void) {
  const bool bMine = T_RADAR_bIsMyRadarView(-3, -3) != 0;
  if (bMine && !s_bKeysRegistered) {
    U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_BIT_ZOOM_IN | KEY_BIT_ZOOM_OUT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
    s_bKeysRegistered = TRUE;
  } else if (!bMine && s_bKeysRegistered) {
    // The list is wider than what is registered above: EXIT, which T_RADAR_vShowMessage asks for,
    // and INFO go as well.
    U_KEYBOARD_bUnregisterKeys(M_RADAR,
                               KEY_BIT_EXIT | KEY_BIT_CURSOR | KEY_BIT_ZOOM_IN | KEY_BIT_ZOOM_OUT | KEY_BIT_INFO);
    s_bKeysRegistered = FALSE;
  }
}

// Takes the value of "CRSE", whose meaning depends on the model: a QUANTUM_MODE for a CHIRP
// scanner, which is translated, or a RADAR_STATE for a pulse scanner, which is stored as it comes.
void T_RADAR_vHandleState(U32 u32New) {
  if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode)) {
    // The CHIRP scanner's modes mapped onto the radar's states; the in-pane boxes follow the state.
    log_me("kbz [%d] %s  CRSE Q_in=%d  current=%d\n", __LINE__, "T_RADAR_vHandleNewData", static_cast<int>(u32New),
           static_cast<int>(s_eRadarState.load()));
    // The box is taken down first and put back at the end for a current radar view; the early
    // return for power down leaves it down.
    T_RADAR_vDisplayInPaneMessage(FALSE);
    const U32 old = s_eRadarState.load();
    if (u32New == QUANTUM_MODE_POWER_DOWN) {
      s_eRadarState = RADAR_STATE_NOT_PRESENT;
      T_RADAR_vUnitFound(FALSE);
      return;
    }
    // The old state is still stored during this call, so a scanner waking from sleep can get its
    // layers here but not its menus. Those come with the second call below, after the new state is
    // in place.
    T_RADAR_vUnitFound(TRUE);
    // A standby report raises the message only from a state below READY. The state becomes READY
    // right after, so a repeated report stays silent.
    if (u32New == QUANTUM_MODE_STANDBY && old < RADAR_STATE_READY && !s_bPOS_mode) T_RADAR_vShowMessage(RADAR_READY_MSG);
    if (u32New == QUANTUM_MODE_STANDBY) {
      s_eRadarState = RADAR_STATE_READY;
      T_RADAR_DRAW_vSetWaitingToConnect(0);
    } else if (u32New == QUANTUM_MODE_TRANSMITTING || u32New == QUANTUM_MODE_TIMED_TX) {
      s_eRadarState = RADAR_STATE_ACTIVE;
    } else if (u32New == QUANTUM_MODE_SLEEP || u32New == QUANTUM_MODE_STALLED ||
               u32New == QUANTUM_MODE_SELFTEST_FAILED) {
      // Stored before the removal, because the menu set-up called from T_RADAR_vUnitFound goes by
      // the stored state.
      s_eRadarState = RADAR_STATE_STANDBY;
      T_RADAR_vUnitFound(FALSE);
    } else if (old < RADAR_STATE_READY) {
      // A mode not named above leaves the stored state alone; a scanner that had not reached READY
      // is treated as not found.
      T_RADAR_vUnitFound(FALSE);
    }
    T_RADAR_DRAW_vSetState(s_eRadarState.load(), s_u32ModelCode);
    // Found before its state was known: the menus follow now that it stands by.
    if (!s_bMenusSetup && s_eRadarState.load() > RADAR_STATE_STANDBY) T_RADAR_vUnitFound(TRUE);
    // The transmit selector above standby; the remaining CHIRP menus follow with the scanner.
    if (s_eRadarState.load() != RADAR_STATE_NOT_PRESENT)
      T_RADAR_vChirpTransmitSelector(s_eRadarState.load() > RADAR_STATE_STANDBY ? TRUE : FALSE);
    const LAYER_ID eView = U_VIEW_eCurrentView();
    if (eView == RADAR_VIEW_PRIORITY || eView == RADAR_PLUS_CHART_VIEW_PRIORITY) {
      U32 u32Menu = 0;
      if (H_DATABASE_bFetchU32(FCID("CMNU"), &u32Menu, nullptr, nullptr) && u32Menu == 2) U_MENU_vClearMenus();
      T_RADAR_vDisplayInPaneMessage(TRUE);
    }
    return;
  }
  const U32 old = s_eRadarState.load();
  if (u32New > RADAR_STATE_WARMING_UP) T_RADAR_vUnitFound(TRUE);
  // Shown on the step from standby or below to anything above it, so later changes among the
  // higher states do not repeat it.
  if (old <= RADAR_STATE_STANDBY && u32New > RADAR_STATE_STANDBY && !s_bPOS_mode) T_RADAR_vShowMessage(RADAR_READY_MSG);
  // Acts on the change alone; further NOT_PRESENT reports do not remove the menus again.
  if (u32New == RADAR_STATE_NOT_PRESENT && old != RADAR_STATE_NOT_PRESENT) T_RADAR_vUnitFound(FALSE);
  s_eRadarState = u32New;
  T_RADAR_DRAW_vSetState(u32New, s_u32ModelCode);
  switch (u32New) {
    case RADAR_STATE_AUTO_TUNE:
      T_RADAR_vClearMessage(RADAR_AUTO_TUNE_MSG);
      T_RADAR_vShowMessage(RADAR_IS_TUNING_MSG);
      break;
    case RADAR_STATE_MANUAL_TUNE:
      H_DATABASE_bUpdateValueU32(FCID("CRMT"), 0, P_NORMAL);
      T_RADAR_vClearMessage(RADAR_MANUAL_TUNE_MSG);
      U_MENU_vRestoreMenus();
      break;
    case RADAR_STATE_TUNING_DONE:
      T_RADAR_vClearMessage(RADAR_IS_TUNING_MSG);
      U_MENU_vRestoreMenus();
      // The question belongs to the unit that began the tuning. The test reads s_u32AutoTune, so
      // it has to come before the copy is cleared below.
      if (!s_bRemoteStartedAutoTune && s_u32AutoTune != 0) {
        T_MESSAGEBOX_vSetupConfMessageWithTitle(T_MESSAGEBOX_pcText(kAutoTuneQuestion), ConfirmCancel, ConfirmSelect,
                                                TRUE, 0);
        s_bAutoTuneQuestion = TRUE;
        // After 20 seconds without an answer T_RADAR_vMain takes the question away and
        // transmission stays as it was.
        StartUpdateTimer(20000);
      }
      // Cleared before the item is written: when the 0 comes back through T_RADAR_vHandleNewData
      // it equals the copy and is ignored.
      s_u32AutoTune = 0;
      H_DATABASE_bUpdateValueU32(FCID("CRAT"), 0, P_NORMAL);
      break;
    case RADAR_STATE_TUNE_FAIL:
      s_u32AutoTune = 0;
      H_DATABASE_bUpdateValueU32(FCID("CRAT"), 0, P_NORMAL);
      T_RADAR_vClearMessage(RADAR_IS_TUNING_MSG);
      // The menus stay as they are here; the EXIT key that dismisses this message restores them.
      T_RADAR_vShowMessage(RADAR_TUNE_FAIL);
      break;
    default:
      break;
  }
}

// Writes the defaults at normal priority for a factory reset and at the default-setting priority
// otherwise, then refreshes the copies kept by this task, the drawing and the cursor from what the
// database holds.
void T_RADAR_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  const U32 prio = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  // Written at normal priority in both cases: the radar view is off until T_RADAR_vUnitFound turns
  // it on.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVRD"), FALSE, P_NORMAL, D_UNKNOWN, kRadarView, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVRC"), FALSE, prio, D_UNKNOWN, kRadarChartView, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("SZRC"), 40, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SRRC"), 1, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SRAO"), TRUE, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SRRO"), 1, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (FOURCHARID id : {FCID("SRRR"), FCID("SRBS"), FCID("SRWO"), FCID("SRHV"), FCID("SRGG")})
    H_DATABASE_bUpdateEverythingBoolean(id, TRUE, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (FOURCHARID id : {FCID("CRE1"), FCID("CRE2"), FCID("CRV1"), FCID("CRV2")})
    H_DATABASE_bUpdateEverythingFloat(id, RADAR_MARKER_NOT_PLACED, prio, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  U32 v = 0;
  // The model code is read before LoadRange, which passes it on with the range index.
  if (H_DATABASE_bFetchU32(FCID("SRMC"), &v, nullptr, nullptr)) s_u32ModelCode = v;
  T_RADAR_DRAW_vLoadSettings();
  LoadRange();
  // A missing limit counts as 0.
  U32 u32Start = 0, u32End = 0;
  H_DATABASE_bFetchU32(FCID("SRSB"), &u32Start, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SRSE"), &u32End, nullptr, nullptr);
  T_RADAR_CURSOR_bSectorItemChanged(u32Start, u32End);
  BOOLEAN b = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SRCX"), &b, nullptr, nullptr)) s_bRadarEverConnected = b;
  // In these two states a scanner is taken as present. Clearing both flags makes
  // T_RADAR_vUnitFound build everything again, and s_bRadarEverConnected has to be set first, or
  // the call would return at once for a CHIRP model.
  if (s_u32SystemState == 4 || s_u32SystemState == 6) {
    s_bViewSetup = s_bMenusSetup = FALSE;
    s_bRadarEverConnected = TRUE;
    T_RADAR_vUnitFound(TRUE);
  }
  T_RADAR_vSetupEblVrmMenus();
}

}  // namespace

namespace {
// The transmission entries of the two radar hot menus (view 160, and view 57's radar pane).
void OfferStop(void) { T_RADAR_MENUS_vOfferTransmission(TRUE); }
void OfferStart(void) { T_RADAR_MENUS_vOfferTransmission(FALSE); }
}  // namespace

namespace {
// The flag and the timer go first, so the 20-second expiry finds no question left to remove. The
// rest is the same as a start from the menu.
void ConfirmSelect(void) {
  s_bAutoTuneQuestion = FALSE;
  StopUpdateTimer();
  U_MENU_vRestoreMenus();
  OfferStop();
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
}
// Ends the question alone; "CRXM" is not written, so the radar does not begin to transmit.
void ConfirmCancel(void) {
  s_bAutoTuneQuestion = FALSE;
  StopUpdateTimer();
  U_MENU_vRestoreMenus();
}
}  // namespace

// Switches the menu entry to the opposite action and writes the request. The radar state is not
// touched here; it changes when "CRSE" reports it.
void T_RADAR_vToggleStartTransmission(void) {
  OfferStop();
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
}

// Both items are cleared, so a timed transmission is ended along with a plain one.
void T_RADAR_vToggleStopTransmission(void) {
  OfferStart();
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), FALSE, P_NORMAL);
}

void T_RADAR_vToggleTimedTransmission(void) { H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), TRUE, P_NORMAL); }

void T_RADAR_vSetAisConnected(BOOLEAN bConnected) { s_bAisConnected = bConnected; }

// These two write the request without changing the hot menu entries, unlike the toggles above.
void T_RADAR_vStartChirpTransmit(void) { H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL); }
void T_RADAR_vStopChirpTransmit(void) { H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL); }
void T_RADAR_vConnectToRadar(void) {
  T_RADAR_SERVER_CHIRP_vConnectToRadar();
  // Marks the start of the wait; the standby report in T_RADAR_vHandleState sets it back to 0.
  T_RADAR_DRAW_vSetWaitingToConnect(T_RADAR_u32Now());
}

void T_RADAR_vUpdateCursorPosition(void) {
  BOOLEAN bActive = FALSE;
  U32 u32Active = 0;
  // A missing "ICAC" counts as an inactive cursor.
  if (H_DATABASE_bFetchU32(FCID("ICAC"), &u32Active, nullptr, nullptr)) bActive = u32Active != 0;
  if (bActive && T_RADAR_bIsMyRadarView(-3, -3)) T_RADAR_vHandleCursor(CURSOR_NORTH, 0, FALSE);
}

// Tuning is allowed in system state 3 alone. On FALSE the user has already been given the message
// and the bad click, so the caller has only to stop.
BOOLEAN T_RADAR_bHandleTune(void) {
  if (s_u32SystemState == 3) return TRUE;
  T_RADAR_vShowMessage(RADAR_NOT_ALLOWED_MSG);
  KeyClick(false);
  return FALSE;
}

// Works as a toggle. The message raised on starting is not removed on the way out here but when
// the scanner reports RADAR_STATE_MANUAL_TUNE.
void T_RADAR_vHandleManualTune(void) {
  if (s_u32ManualTune == 0) {
    if (s_eRadarState.load() == RADAR_STATE_ACTIVE) T_RADAR_vShowMessage(RADAR_MANUAL_TUNE_MSG);
    KeyClick(true);
    s_u32ManualTune = 1;
    H_DATABASE_bUpdateValueU32(FCID("CRMT"), 1, P_NORMAL);
  } else {
    s_u32ManualTune = 0;
    H_DATABASE_bUpdateValueU32(FCID("CRMT"), 0, P_NORMAL);
  }
}

void T_RADAR_vShowMessage(RADAR_DISPLAY_MSG eMsg) {
  // Values from RADAR_STATE_MSG on have no row in kMessageTexts; without this return the index
  // below would run past its end.
  if (eMsg >= RADAR_STATE_MSG) return;
  U_VIEW_bRegisterLayer(T_RADAR_vDrawMessageLayer, RADAR_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  s_bGenericMessageFormat = (eMsg == RADAR_NOT_ALLOWED_MSG || eMsg == RADAR_TRIGGER_DELAY) ? FALSE : TRUE;
  // The message value is the row index, so the rows must stay in the order of the enumeration.
  s_psRadarMsgShowing = kMessageTexts[eMsg];
  // The three messages from RADAR_TUNE_FAIL to RADAR_RESTART_TRANSMISSION can be dismissed with
  // EXIT, which is why the key is registered for them. The range test needs their values to stay
  // adjacent.
  if (eMsg >= RADAR_TUNE_FAIL && eMsg <= RADAR_RESTART_TRANSMISSION) {
    U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_BIT_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
    if (eMsg == RADAR_TUNE_FAIL) s_bAutoTuneFailMsg = TRUE;
    if (eMsg == RADAR_TRIGGER_DELAY) s_bRadarTriggerDelayMsg = TRUE;
    if (eMsg == RADAR_RESTART_TRANSMISSION) s_bRadarRestartTransmissionMsg = TRUE;
  }
  // Ready and not-allowed last 3 seconds, the trigger delay hint 5 and the restart notice 10. The
  // others start no timer and stay until a key or a state change clears them.
  if (eMsg == RADAR_READY_MSG || eMsg == RADAR_NOT_ALLOWED_MSG) StartUpdateTimer(3000);
  if (eMsg == RADAR_TRIGGER_DELAY) StartUpdateTimer(5000);
  if (eMsg == RADAR_RESTART_TRANSMISSION) StartUpdateTimer(10000);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Takes down whatever message is showing, even if it is not eMsg. The argument decides which flag,
// timer and key registration are given up with it, so it should name the message that was shown.
void T_RADAR_vClearMessage(RADAR_DISPLAY_MSG eMsg) {
  s_psRadarMsgShowing = nullptr;
  if (eMsg == RADAR_TUNE_FAIL) s_bAutoTuneFailMsg = FALSE;
  if (eMsg == RADAR_TRIGGER_DELAY) s_bRadarTriggerDelayMsg = FALSE;
  if (eMsg == RADAR_RESTART_TRANSMISSION) s_bRadarRestartTransmissionMsg = FALSE;
  U_VIEW_bUnRegisterLayer(RADAR_LOAD_MESSAGE_LAYER);
  if (eMsg >= RADAR_READY_MSG && eMsg <= RADAR_RESTART_TRANSMISSION) StopUpdateTimer();
  if (eMsg >= RADAR_TUNE_FAIL && eMsg <= RADAR_RESTART_TRANSMISSION) U_KEYBOARD_bUnregisterKeys(M_RADAR, KEY_BIT_EXIT);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

const char* T_RADAR_pcMessageShowing(void) {
  // Loaded once, so the null test and the use see the same table even if the message is cleared in
  // between.
  const DB_TEXT_TABLE pTable = s_psRadarMsgShowing.load();
  return pTable != nullptr ? T_INFO_pcText(pTable) : nullptr;
}
BOOLEAN T_RADAR_bMessageGenericFormat(void) { return s_bGenericMessageFormat.load(); }
U32 T_RADAR_u32State(void) { return s_eRadarState.load(); }

void T_RADAR_vRefreshViewKeys(void) {
  // Forgetting the registration makes the check register the keys again when a radar view is
  // showing; otherwise it does nothing.
  s_bKeysRegistered = FALSE;
  CheckKeyRegistration();
}

void T_RADAR_vHandleAutoTune(void) {
  // A second press while tuning is on withdraws the request, without a click or a message.
  if (s_u32AutoTune != 0) {
    s_u32AutoTune = 0;
    H_DATABASE_bUpdateValueU32(FCID("CRAT"), 0, P_NORMAL);
    return;
  }
  if (s_eRadarState.load() == RADAR_STATE_ACTIVE && s_psRadarMsgShowing.load() == nullptr)
    T_RADAR_vShowMessage(RADAR_AUTO_TUNE_MSG);
  // Marks the tuning as this unit's own, so its end brings the question whether to transmit.
  s_bRemoteStartedAutoTune = FALSE;
  s_u32AutoTune = 1;
  H_DATABASE_bUpdateValueU32(FCID("CRAT"), 1, P_NORMAL);
  // The menus come back when tuning ends: at once when it succeeds, or after EXIT on the failure
  // message.
  U_MENU_vHideMenus();
  KeyClick(true);
}

// Offers a key in a fixed order: first to an open editor, then to a message waiting for EXIT, and
// last to zoom, cursor and info. Key releases are dropped.
void T_RADAR_vHandleKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey->state != KEY_DOWN) return;
  if (T_RADAR_bIsMyRadarView(-3, -3)) {
    // An open editor takes every key: the heading line first, then the sector, then a marker.
    if (T_RADAR_bHandleHeadingLineAdjustmentKeys(pKey) || T_RADAR_bHandleSectorBlankingKeys(pKey) ||
        T_RADAR_bHandleEblVrmKeys(pKey))
      return;
  }
  // While such a message is up every key ends here: EXIT dismisses it, and any other gives the bad
  // click.
  if (s_bAutoTuneFailMsg || s_bRadarTriggerDelayMsg || s_bRadarRestartTransmissionMsg) {
    if (pKey->key == KEY_BIT_EXIT) {
      // If several flags are set, one press clears one of them, the tuning failure first.
      T_RADAR_vClearMessage(s_bAutoTuneFailMsg        ? RADAR_TUNE_FAIL
                            : s_bRadarTriggerDelayMsg ? RADAR_TRIGGER_DELAY
                                                      : RADAR_RESTART_TRANSMISSION);
      U_MENU_vRestoreMenus();
      KeyClick(true);
    } else {
      log_me(s_bAutoTuneFailMsg ? "kbz T_RADAR_bHandleAutoTuneFailKeys bad" : "kbz T_RADAR_bHandleTriggerDelayMessageKeys bad");
      KeyClick(false);
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  switch (pKey->key) {
    case KEY_BIT_ZOOM_IN:
      T_RADAR_bHandleZoomIn();
      break;
    case KEY_BIT_ZOOM_OUT:
      T_RADAR_bHandleZoomOut();
      break;
    case KEY_BIT_EXIT: {
      U32 u32Active = 0;
      // EXIT without an active cursor does nothing here, not even a click.
      if (H_DATABASE_bFetchU32(FCID("ICAC"), &u32Active, nullptr, nullptr) && u32Active != 0) {
        T_RADAR_CURSOR_vEnd();
        KeyClick(true);
      }
      break;
    }
    case KEY_BIT_CURSOR:
      if (pKey->cursor != CURSOR_UP) T_RADAR_vHandleCursor(pKey->cursor, static_cast<S32>(pKey->count), TRUE);
      break;
    case KEY_BIT_INFO:
      T_RADAR_vHandleCheck();
      break;
    default:
      break;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
BOOLEAN T_RADAR_bViewSetup(void) { return s_bViewSetup; }
void T_RADAR_vSetRunState(U32 u32State) {
  s_u32SystemState = u32State;
  s_bPOS_mode = u32State == 6 ? TRUE : FALSE;
}
void T_RADAR_vSetClock(U32 (*pfnNow)(void)) { s_pfnNow = pfnNow; }
// Without a clock of its own the task uses time() in seconds, cut to 32 bits.
U32 T_RADAR_u32Now(void) { return s_pfnNow != nullptr ? s_pfnNow() : static_cast<U32>(time(nullptr)); }

// Brings the views and menus in line with the scanner's presence. It may be called repeatedly: the
// two set-up flags keep finished steps from being done again, and a caller wanting fresh menus
// clears s_bMenusSetup first.
void T_RADAR_vUnitFound(BOOLEAN bOnOffLine) {
  if (bOnOffLine) {
    // A CHIRP model code alone is not enough; views and menus wait until "SRCX" or the system
    // state has set the connected flag.
    if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode) && !s_bRadarEverConnected) return;
    if (!s_bViewSetup) {
      H_DATABASE_bUpdateValueBoolean(FCID("SVRD"), TRUE, P_NORMAL);
      U_VIEW_bRegisterLayer(T_RADAR_vDrawView, RADAR_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVRD"), TRUE,
                            nullptr, kSimulation, kAccessoryRequired);
      U_VIEW_bRegisterLayer(T_RADAR_vDrawRadarInfoLayer, INFO_RADAR_LAYER, RADAR_VIEW_PRIORITY, 0, 0, TRUE, nullptr,
                            nullptr, nullptr);
      H_DATABASE_bUpdateValueBoolean(FCID("SVRC"), TRUE, P_NORMAL);
      // The radar takes the right half and the chart the left. Both halves share one view
      // priority, the on/off item "SVRC" and the split size "SZRC", so they come and go as one
      // view.
      U_VIEW_bRegisterLayerSplit(T_RADAR_vDrawView, RADAR_PLUS_CHART_VIEW_PRIORITY, USED_BY_NONE, 0,
                                 FCID("SVRC"), TRUE, nullptr, nullptr, kAccessoryRequired, SPLIT_RIGHT_WINDOW,
                                 FCID("SZRC"));
      U_VIEW_bRegisterLayerSplit(T_CHART_vDrawChartView, RADAR_PLUS_CHART_VIEW_PRIORITY, USED_BY_NONE,
                                 0, FCID("SVRC"), TRUE, nullptr, nullptr, kAccessoryRequired, SPLIT_LEFT_WINDOW,
                                 FCID("SZRC"));
      U_VIEW_bRegisterLayer(T_RADAR_vDrawRadarInfoLayer, INFO_CHART_RADAR_LAYER, RADAR_PLUS_CHART_VIEW_PRIORITY, 0, 0,
                            TRUE, nullptr, nullptr, nullptr);
      U_MENU_bRegisterEvivereMenu(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
      U_MENU_bRegisterEvivereMenu(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
      s_bViewSetup = TRUE;
    }
    if (!s_bMenusSetup) {
      // Both accessory menus are removed before one is added, so a change between a pulse and a
      // CHIRP model leaves no entry of the other kind behind. A code of neither kind gets no menu.
      T_RADAR_vSetupAccessoryMenu(FALSE);
      T_RADAR_vSetupChirpAccessoryMenu(FALSE);
      if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode)) {
        if (s_eRadarState.load() > RADAR_STATE_STANDBY) {
          T_RADAR_vSetupChirpMenus();
          T_RADAR_vSetupChirpAccessoryMenu(TRUE);
        }
      } else if (U_RADAR_SERVER_bIsPulsaRadar(s_u32ModelCode)) {
        T_RADAR_vSetupMenus();
        T_RADAR_vSetupAccessoryMenu(TRUE);
      }
      L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
      LoadRange();
      // A CHIRP scanner found while it still sleeps gets its menus once it stands by.
      s_bMenusSetup = (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode) &&
                       s_eRadarState.load() <= RADAR_STATE_STANDBY)
                          ? FALSE
                          : TRUE;
    }
    return;
  }
  // A pulse scanner that goes away loses its accessory menu, while its views stay registered.
  if (U_RADAR_SERVER_bIsPulsaRadar(s_u32ModelCode)) {
    T_RADAR_vSetupAccessoryMenu(FALSE);
  } else if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode)) {
    T_RADAR_vSetupChirpAccessoryMenu(FALSE);
    T_RADAR_vSetupChirpMenus();  // below ready: only the removal
  }
  // The layers are removed only for a CHIRP scanner whose connected flag is clear. One that merely
  // sleeps keeps its views and loses its menus.
  if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode) && !s_bRadarEverConnected && s_bViewSetup) {
    U_VIEW_bUnRegisterLayer(RADAR_LOAD_MESSAGE_LAYER);
    U_VIEW_bUnRegisterLayerSplit(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    U_VIEW_bUnRegisterLayerSplit(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    U_VIEW_bUnRegisterLayer(INFO_CHART_RADAR_LAYER);
    U_VIEW_bUnRegisterLayer(RADAR_VIEW_PRIORITY);
    U_VIEW_bUnRegisterLayer(INFO_RADAR_LAYER);
    H_DATABASE_bUpdateValueBoolean(FCID("SVRC"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SVRD"), FALSE, P_NORMAL);
    s_bViewSetup = FALSE;
  }
  // Makes the next TRUE call build the menus again.
  s_bMenusSetup = FALSE;
}

namespace {
// Steps "CRRG" through the offered ranges; TRUE with the good click.
BOOLEAN StepRange(int nDirection) {
  float fRange = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("CRRG"), &fRange, nullptr, nullptr)) {
    KeyClick(false);
    return FALSE;
  }
  const bool bChirp = U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode) != 0;
  const float* pTable = bChirp ? s_RadarRangeInNMTable_Chirp : s_RadarRangeInNMTable;
  // A pulse code, or none yet: the pulse ranges of the model (14 for any other code).
  const U32 u32Offered = bChirp ? RADAR_CHIRP_RANGE_COUNT
                                : (U_RADAR_SERVER_bIsPulsaRadar(s_u32ModelCode) ? U_RADAR_u32OfferedRanges(s_u32ModelCode)
                                                                                : 14);
  // Refusing the step at the ends keeps the index below inside the table: with 14 offered ranges,
  // zooming out from entry 13 stops here, so i + 1 reaches 13 at most, and zooming in from entry 0
  // stops likewise.
  const bool bAtEnd = nDirection < 0 ? fRange <= pTable[0] : fRange >= pTable[u32Offered - 1];
  if (bAtEnd) {
    KeyClick(false);
    return FALSE;
  }
  for (U32 i = 0; i < u32Offered; ++i) {
    // Exact comparison finds a range written from this same table, as the value comes back
    // unchanged.
    if (pTable[i] != fRange) continue;
    const U32 j = nDirection < 0 ? i - 1 : i + 1;
    H_DATABASE_bUpdateValueFloat(FCID("CRRG"), pTable[j], P_NORMAL);
    break;
  }
  KeyClick(true);  // a range that is not in the table is left unchanged with the good click
  return TRUE;
}
}  // namespace

BOOLEAN T_RADAR_bHandleZoomIn(void) { return StepRange(-1); }
BOOLEAN T_RADAR_bHandleZoomOut(void) { return StepRange(+1); }

// Handles one changed database item. Items that affect the drawing go to T_RADAR_DRAW_vItemChanged
// first; the others have a branch each.
void T_RADAR_vHandleNewData(U32 id, U32 v, BOOLEAN bValid) {
  if (id == FCID("SRRO") || id == FCID("SRRC") || id == FCID("SRAO") || id == FCID("SRWO") || id == FCID("SRGG") ||
      id == FCID("CRTP") || id == FCID("SRRR") || id == FCID("SRBS") || id == FCID("SRHV") || id == FCID("SDBO") ||
      id == FCID("SRSB") || id == FCID("SRSE") || id == FCID("CRE1") || id == FCID("CRE2") || id == FCID("CRV1") ||
      id == FCID("CRV2")) {
    T_RADAR_DRAW_vItemChanged(id, v);
    // A marker changed elsewhere (another unit, a reset): the EBL/VRM entries follow.
    if ((id == FCID("CRV1") || id == FCID("CRV2")) && !T_RADAR_CURSOR_bAnyEditor()) T_RADAR_vSetupEblVrmMenus();
    if (id == FCID("SRSB") || id == FCID("SRSE")) {
      // A change of either limit arrives alone, so both are read again to judge the sector as a
      // pair.
      U32 u32Start = 0, u32End = 0;
      H_DATABASE_bFetchU32(FCID("SRSB"), &u32Start, nullptr, nullptr);
      H_DATABASE_bFetchU32(FCID("SRSE"), &u32End, nullptr, nullptr);
      if (T_RADAR_CURSOR_bSectorItemChanged(u32Start, u32End))
        T_RADAR_vSectorMenus(T_RADAR_CURSOR_eSectorState() == SECTOR_BLANKING_STATE_EXIST ? TRUE : FALSE);
    }
  } else if (id == FCID("ILAT") || id == FCID("ILON")) {
    T_RADAR_vAisMenuCheck(s_bAisConnected.load());
  } else if (id == FCID("SRRI")) {
    T_RADAR_DRAW_vSetRange(s_u32ModelCode, v);
  } else if (id == FCID("SRMC")) {
    // Code 0 is ignored, and the last known model stays in force.
    if (v == 0) {
      log_me("[%d] %s model code 0 breaking\n", __LINE__, "T_RADAR_vHandleNewData");
      return;
    }
    // Menus built for another model do not fit, so the flag is dropped before T_RADAR_vUnitFound
    // runs.
    if (v != s_u32ModelCode) s_bMenusSetup = FALSE;
    s_u32ModelCode = v;
    T_RADAR_DRAW_vSetState(s_eRadarState.load(), v);
    // The same range index is passed on again, now with the new model code.
    LoadRange();
    // A pulse code by itself counts as a scanner found; for other codes the connected flag must be
    // set as well.
    if (U_RADAR_SERVER_bIsPulsaRadar(v)) {
      T_RADAR_vUnitFound(TRUE);
      T_RADAR_vAddTuneMenu();
      T_RADAR_vAddMainBangSuppressionMenu();
      T_RADAR_vParkAntennaMenu(v);
      T_RADAR_vSetupMenus();
    } else if (s_bRadarEverConnected) {
      T_RADAR_vUnitFound(TRUE);
    }
  } else if (id == FCID("CRSE")) {
    T_RADAR_vHandleState(v);
  } else if (id == FCID("CRDR")) {
    if (bValid) {
      if (!T_RADAR_DRAW_bCopyPicture()) log_me("kbz T_RADAR_vPrepareRadarimageLayout couldn't copy data");
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
  } else if (id == FCID("CVAS")) {
    CheckKeyRegistration();
  } else if (id == FCID("CVEW")) {
    // A change of view ends an active cursor before the keys are checked for the new view.
    U32 u32Active = 0;
    if (H_DATABASE_bFetchU32(FCID("ICAC"), &u32Active, nullptr, nullptr) && u32Active != 0) T_RADAR_CURSOR_vEnd();
    s_eCurrentView = v;
    CheckKeyRegistration();
    if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode)) {
      T_RADAR_vDisplayInPaneMessage(FALSE);
      if (v == RADAR_VIEW_PRIORITY || v == RADAR_PLUS_CHART_VIEW_PRIORITY) T_RADAR_vDisplayInPaneMessage(TRUE);
    }
  } else if (id == FCID("CRAT")) {
    // Compares on with on, not the values. A start made here has already set the copy to 1, so its
    // own echo passes without effect; with the copy at 0, a 1 can only be a start from elsewhere.
    if ((v != 0) != (s_u32AutoTune != 0)) {
      if (s_u32AutoTune == 0) {
        s_bRemoteStartedAutoTune = TRUE;
        BOOLEAN bTransmit = FALSE;
        H_DATABASE_bFetchBoolean(FCID("CRXM"), &bTransmit, nullptr, nullptr);
        // Whether the radar transmits is read from the request item "CRXM" here, not from the
        // radar state.
        if (bTransmit && s_psRadarMsgShowing.load() == nullptr) T_RADAR_vShowMessage(RADAR_AUTO_TUNE_MSG);
        s_u32AutoTune = 1;
        U_MENU_vHideMenus();
      } else {
        // Only the copy follows; menus and messages wait for the state report.
        s_u32AutoTune = 0;
      }
    }
  } else if (id == FCID("SRCX")) {
    // A copy of "SRCX", forced true in the simulation and point-of-sale states (the CHIRP
    // server's defaults clear the item there after the run command, which would hide the
    // simulated scanner).
    const bool bForced = s_u32SystemState == 4 || s_u32SystemState == 6;
    s_bRadarEverConnected = (v != 0 || bForced) ? TRUE : FALSE;
    // When the flag turns false, a CHIRP scanner loses its view layers in this call; a pulse
    // scanner loses just its accessory menu.
    T_RADAR_vUnitFound(s_bRadarEverConnected);
  }
}

// TRUE also publishes the task's mailbox and subscribes to the items; FALSE just puts the state
// back to its start.
void T_RADAR_vInit(BOOLEAN bPublishMailbox) {
  if (bPublishMailbox) {
    log_me("[%d]%s: LWP ID %ld", __LINE__, "T_RADAR_vMain", static_cast<long>(syscall(SYS_gettid)));
    // A nonzero result means another task already holds the "TRDR" entry, and the unit is reset.
    if (H_DATABASE_bUpdateEverythingU32(FCID("TRDR"), M_RADAR, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
      ERROR_error("./Working/SOURCE/t_radar", __LINE__, "Somebody else registered the Radar Task Maibox");
      U_RESET_vReset(0, 0);
    }
    static const char* const kItems[] = {"CVEW", "CVAS", "ICAC", "CCST", "CRDR", "SRRC", "CRSE", "SRRI",
                                         "SRMC", "SRRO", "SRAO", "ILAT", "ILON", "SRWO", "SRRR", "SRBS",
                                         "SRSB", "SRSE", "CRE1", "CRE2", "CRV1", "CRV2", "CRGN", "CRSC",
                                         "CRAT", "CRMT", "SDBO", "SRHV", "SRGG", "CRTP", "SRCX"};
    for (const char* pc : kItems) {
      // The four letters are copied with a terminator to form the text that FCID takes.
      const char text[5] = {pc[0], pc[1], pc[2], pc[3], 0};
      H_DATABASE_bRegisterForDataWithConditions(FCID(text), M_RADAR, TRUE, FALSE, FALSE);
    }
  }
  s_bRunSystemFlag = s_bPOS_mode = FALSE;
  // Cleared before the defaults are set, so T_RADAR_vSetDefaults does not take its branch for
  // states 4 and 6 on a stale value.
  s_u32SystemState = 0;
  s_bViewSetup = s_bMenusSetup = s_bKeysRegistered = FALSE;
  s_u32ModelCode = 0;
  s_eRadarState = RADAR_STATE_NOT_PRESENT;
  s_psRadarMsgShowing = nullptr;
  s_u32AutoTune = s_u32ManualTune = 0;
  s_bAutoTuneFailMsg = s_bRadarTriggerDelayMsg = s_bRadarRestartTransmissionMsg = s_bAutoTuneQuestion = FALSE;
  StopUpdateTimer();
  T_RADAR_OVERLAY_vStop();
  T_RADAR_CURSOR_vReset();
  T_RADAR_MENUS_vReset();
  // Comes last, as it loads the model code, range and connected flag that the lines above would
  // otherwise wipe or leave behind.
  T_RADAR_vSetDefaults(FALSE);
}

void T_RADAR_vHandleMessage(void* pMessage) {
  const auto* pHeader = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pHeader->Cmd) {
    case CMD_ID_SHUTDOWN:
      StopUpdateTimer();
      break;
    case CMD_ID_NEW_DATA: {
      const auto* pNew = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
      T_RADAR_vHandleNewData(pNew->FourCharId, pNew->dbValue.u32Val, pNew->bValid);
      break;
    }
    case CMD_ID_RESET_POS:
      T_RADAR_vSetDefaults(TRUE);
      break;
    case CMD_ID_KEY_CHANGE:
      T_RADAR_vHandleKey(static_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_RUN_SYSTEM: {
      s_bRunSystemFlag = TRUE;
      U32 u32State = 0;
      // The run command carries no state of its own to this task; it is read from "CCST", with 0
      // when the item is missing.
      H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
      T_RADAR_vSetRunState(u32State);
      log_me("kbz [%d] %s SRMC=%d \n", __LINE__, "T_RADAR_vHandleMessage", static_cast<int>(s_u32ModelCode));
      if (u32State == 4 || u32State == 6) s_bRadarEverConnected = TRUE;
      // Needed for a CHIRP model because its code may have arrived before the connected flag was
      // set. A pulse model was already found when its code came.
      if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(s_u32ModelCode) && s_bRadarEverConnected) T_RADAR_vUnitFound(TRUE);
      break;
    }
    default:
      break;
  }
}

void T_RADAR_vMain(void) {
  T_RADAR_vInit(TRUE);
  // The list ends with 0.
  static const SEMA waitList[] = {SEMA_MBOX_RADAR,          SEMA_TIMER_RADAR_UPDATE,    SEMA_TIMER_RADAR_STANDBY_MSG,
                                  SEMA_TIMER_RADAR_SIM_MSG, SEMA_RADAR_TRIGGER_DELAY,   SEMA_RADAR_RESTART_TRANSMIT, 0};
  for (;;) {
    const SEMA fired = L_SEMA_WaitMultiple(waitList);
    if (fired == SEMA_MBOX_RADAR) {
      // The mailbox is emptied completely, so one signal can serve several messages.
      while (void* pMessage = L_MBOX_Receive(M_RADAR)) {
        T_RADAR_vHandleMessage(pMessage);
        // The message is released here after handling, so a handler must not keep a pointer into
        // it.
        H_MEMORY_vDumpMail(pMessage);
      }
    } else if (fired == SEMA_TIMER_RADAR_UPDATE) {
      // The timer does not say what it was started for; that is worked out from the message
      // showing and then from the question flag, in this order.
      const DB_TEXT_TABLE pc = s_psRadarMsgShowing.load();
      if (pc == kMessageTexts[RADAR_READY_MSG] || pc == kMessageTexts[RADAR_NOT_ALLOWED_MSG]) {
        s_psRadarMsgShowing = nullptr;
        StopUpdateTimer();
        U_VIEW_bUnRegisterLayer(RADAR_LOAD_MESSAGE_LAYER);
      } else if (s_bAutoTuneQuestion) {
        // The start-transmission question went unanswered.
        T_MESSAGEBOX_vRemoveAllMatching(T_MESSAGEBOX_pcText(kAutoTuneQuestion));
        s_bAutoTuneQuestion = FALSE;
        StopUpdateTimer();
        U_MENU_vRestoreMenus();
      } else if (pc == kMessageTexts[RADAR_TRIGGER_DELAY] || pc == kMessageTexts[RADAR_RESTART_TRANSMISSION]) {
        // Goes through T_RADAR_vClearMessage, since these two also hold the EXIT key and a flag
        // that have to be given up.
        T_RADAR_vClearMessage(pc == kMessageTexts[RADAR_TRIGGER_DELAY] ? RADAR_TRIGGER_DELAY
                                                                      : RADAR_RESTART_TRANSMISSION);
      }
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else if (fired == SEMA_TIMER_RADAR_STANDBY_MSG || fired == SEMA_TIMER_RADAR_SIM_MSG) {
      T_RADAR_OVERLAY_vBlinkTick(fired == SEMA_TIMER_RADAR_STANDBY_MSG ? TRUE : FALSE);
    } else if (fired == SEMA_RADAR_RESTART_TRANSMIT) {
      // The notice appears only if the radar was transmitting, but the stop request is written in
      // either case.
      if (s_eRadarState.load() == RADAR_STATE_ACTIVE) T_RADAR_vShowMessage(RADAR_RESTART_TRANSMISSION);
      T_RADAR_vToggleStopTransmission();
    } else if (fired == SEMA_RADAR_TRIGGER_DELAY) {
      float fRange = 0;
      H_DATABASE_bFetchFloat(FCID("CRRG"), &fRange, nullptr, nullptr);
      // The trigger delay is set at the 0.25 range. That value is exact in a float, so the
      // comparison holds, and a missing "CRRG" leaves 0 and is written too.
      if (fRange != 0.25f) H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.25f, P_NORMAL);
      U32 ftc = 0, stc = 0;
      H_DATABASE_bFetchU32(FCID("SRFC"), &ftc, nullptr, nullptr);
      H_DATABASE_bFetchU32(FCID("CRSC"), &stc, nullptr, nullptr);
      // The hint to set both to 0 is left out when both are 0 already; a missing item counts as 0.
      if (ftc != 0 || stc != 0) T_RADAR_vShowMessage(RADAR_TRIGGER_DELAY);
    }
  }
}
