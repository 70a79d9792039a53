// The view task: start, mailbox commands, change notices and the status banner.
#include "gfx/view/t_view.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "gfx/gfx_seams.h"

namespace {

constexpr U32 ITEM_SEED_PRIORITY = 15;
constexpr U32 PLAYBACK_MODE_STOP = 13;
constexpr U32 PLAYBACK_MODE_PAUSED = 6;
constexpr U32 CAPTURE_OFF = 0;
constexpr U32 BANNER_TICK_MS = 1000;
constexpr size_t BANNER_TEXT_SIZE = 64;

// Menu texts and stored values are paired by index: for the snapshot menu, "On" stores 2 rather
// than 1.
const DB_TEXT_TABLE s_aOffOn[] = {view_text::Off, view_text::On};
const U32 s_au32OffOn[] = {0, 1};
const U32 s_au32CaptureOffOn[] = {0, 2};

// Last system state taken from CCST. The mode banner's text is chosen from it at drawing time, so
// it has to be current even while messages are switched off.
SYSTEM_STATE s_state = STATE_STARTUP;
BOOLEAN s_bSimPlaybackMsgEnabled = TRUE;
BOOLEAN s_bSonarRecordDispInProgress = FALSE;
BOOLEAN s_bRoveloRecordDispInProgress = FALSE;
// The two show flags pick the text of the current visible phase, while the InProgress flags say
// what is running; they differ when both recordings run and take turns.
BOOLEAN s_bShowSonarRecMsg = FALSE;
BOOLEAN s_bShowRoveloRecMsg = FALSE;
// The blink phase: TRUE while the registered banner draws, FALSE while it stays registered but
// draws nothing.
std::atomic<BOOLEAN> s_bDisplaySimMessage{FALSE};
// Which banner layer is registered (it blinks while it is).
enum BANNER_KIND { BANNER_NONE, BANNER_MODE, BANNER_RECORDING };
BANNER_KIND s_eBanner = BANNER_NONE;
// Timer ticks since the last change of phase, set back to zero at each change.
U32 s_u32BannerTicks = 0;
// Allocated at the first banner and kept from then on, so non-null means that a banner has been
// started at some time, not that one is showing.
TIMER_INFO* s_pBannerTimer = nullptr;
BOOLEAN s_bRunStarted = FALSE;
BOOLEAN s_bCursorRegistered = FALSE;
BOOLEAN s_bGatewaySeen = FALSE;

void s_vRedraw(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

void s_vSubscribe(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_VIEW, TRUE, FALSE, FALSE); }

BOOLEAN s_bBannerState(SYSTEM_STATE state) {
  return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE || state == STATE_PLAYBACK;
}

// An index outside the text tables falls back to language 0, so callers can index a table without
// a check of their own.
int s_nLanguage(void) {
  const int n = nCurrentLanguage();
  return (n < 0 || n >= static_cast<int>(DB_LANGUAGE_COUNT)) ? 0 : n;
}

void s_vStartBannerTimer(void) {
  if (s_pBannerTimer == nullptr) s_pBannerTimer = L_TIMER_Allocate();
  GFX_SEAM(L_TIMER_Start)(s_pBannerTimer, BANNER_TICK_MS, BANNER_TICK_MS, SEMA_TIMER_SIM_MSG);
  // Starting from zero gives a new banner its full first phase, whatever the previous one had
  // counted.
  s_u32BannerTicks = 0;
}

// Starts visible: the phase is set before the redraw request, because the draw function returns at
// once while it is FALSE.
void s_vStartModeBanner(void) {
  s_vStartBannerTimer();
  U_VIEW_bRegisterLayer(T_VIEW_vDrawSimMessage, SIMULATION_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  s_eBanner = BANNER_MODE;
  s_bDisplaySimMessage = TRUE;
  s_vRedraw();
}

// Both banners use the same layer number, so an earlier one is stopped and unregistered before the
// recording banner takes its place.
void s_vStartRecordingBanner(void) {
  if (s_pBannerTimer != nullptr) {
    GFX_SEAM(L_TIMER_Stop)(s_pBannerTimer);
    U_VIEW_bUnRegisterLayer(SIMULATION_MESSAGE_LAYER);
    s_eBanner = BANNER_NONE;
    s_bDisplaySimMessage = FALSE;
    s_vRedraw();
  }
  s_vStartBannerTimer();
  U_VIEW_bRegisterLayer(T_VIEW_vDrawRecordingMessage, SIMULATION_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  s_eBanner = BANNER_RECORDING;
  s_bDisplaySimMessage = TRUE;
  s_vRedraw();
}

// With bRestartMode the mode banner comes back after a recording, provided that the state calls
// for one and messages are enabled. The flags are cleared before that, since the restart sets them
// again.
void s_vStopBanner(BOOLEAN bRestartMode) {
  if (s_pBannerTimer != nullptr) GFX_SEAM(L_TIMER_Stop)(s_pBannerTimer);
  U_VIEW_bUnRegisterLayer(SIMULATION_MESSAGE_LAYER);
  s_eBanner = BANNER_NONE;
  s_bDisplaySimMessage = FALSE;
  if (bRestartMode && s_bBannerState(s_state) && s_bSimPlaybackMsgEnabled) s_vStartModeBanner();
  s_vRedraw();
}

void s_vBannerTick(void) {
  ++s_u32BannerTicks;
  const BOOLEAN bRecording = s_bSonarRecordDispInProgress || s_bRoveloRecordDispInProgress;
  // At one tick per second the mode banner shows for 3 seconds and hides for 8; a recording banner
  // shows for 2 and hides for 3.
  const U32 u32Visible = bRecording ? 2 : 3;
  const U32 u32Hidden = bRecording ? 3 : 8;
  if (s_bDisplaySimMessage.load()) {
    if (s_u32BannerTicks >= u32Visible) {
      s_u32BannerTicks = 0;
      s_bDisplaySimMessage = FALSE;
      s_vRedraw();
    }
    return;
  }
  if (s_u32BannerTicks < u32Hidden) return;
  s_u32BannerTicks = 0;
  // The text changes only when the banner reappears, so it never switches within a visible phase.
  // With both recordings running they alternate: after a phase with the track text, bTrackLast is
  // TRUE and the next phase shows the sonar text, then the reverse.
  if (s_bSonarRecordDispInProgress && s_bRoveloRecordDispInProgress) {
    const BOOLEAN bTrackLast = s_bShowRoveloRecMsg;
    s_bShowSonarRecMsg = bTrackLast;
    s_bShowRoveloRecMsg = !bTrackLast;
  } else {
    s_bShowSonarRecMsg = s_bSonarRecordDispInProgress;
    s_bShowRoveloRecMsg = s_bRoveloRecordDispInProgress;
  }
  s_bDisplaySimMessage = TRUE;
  s_vRedraw();
}

void s_vSonarRecording(BOOLEAN bRunning) {
  if (bRunning) {
    // A repeated start must not restart the banner, which would reset its blinking.
    if (s_bSonarRecordDispInProgress) return;
    // When the track recording is already running its banner serves both; the sonar text then
    // joins in at a later reappearance, through s_vBannerTick.
    if (!s_bRoveloRecordDispInProgress) s_vStartRecordingBanner();
    s_bSonarRecordDispInProgress = TRUE;
    if (!s_bRoveloRecordDispInProgress) {
      s_bShowSonarRecMsg = TRUE;
      s_bShowRoveloRecMsg = FALSE;
    }
    return;
  }
  if (!s_bSonarRecordDispInProgress) return;
  s_bSonarRecordDispInProgress = FALSE;
  // The banner goes only with the last recording. If the other one still runs, the next
  // reappearance shows its text alone.
  if (!s_bRoveloRecordDispInProgress) s_vStopBanner(TRUE);
}

void s_vTrackRecording(BOOLEAN bRunning) {
  if (bRunning) {
    // The sonar recording already has the banner up, so only the flag is set and the blink handler
    // brings in the track text.
    if (s_bSonarRecordDispInProgress) {
      s_bRoveloRecordDispInProgress = TRUE;
      return;
    }
    // Unlike the sonar case, a repeated start passes through here and selects the track text
    // again, without restarting the banner.
    if (!s_bRoveloRecordDispInProgress) s_vStartRecordingBanner();
    s_bRoveloRecordDispInProgress = TRUE;
    s_bShowRoveloRecMsg = TRUE;
    s_bShowSonarRecMsg = FALSE;
    return;
  }
  if (!s_bRoveloRecordDispInProgress) return;
  s_bRoveloRecordDispInProgress = FALSE;
  if (!s_bSonarRecordDispInProgress) s_vStopBanner(TRUE);
}

void s_vSimMessagesSetting(BOOLEAN bEnabled) {
  // Stored in every state, so that a later change into a banner state follows the setting.
  s_bSimPlaybackMsgEnabled = bEnabled;
  if (!s_bBannerState(s_state)) return;
  if (bEnabled) {
    s_vStartModeBanner();
  } else {
    s_vStopBanner(FALSE);
  }
}

void s_vSystemState(SYSTEM_STATE state) {
  const SYSTEM_STATE previous = s_state;
  s_state = state;
  // The new state is stored before this return; otherwise switching messages on later would judge
  // by an outdated state.
  if (!s_bSimPlaybackMsgEnabled) return;
  // Only a move into or out of the banner states acts. From simulation to playback the banner
  // keeps blinking and simply draws the other text, which is looked up at each drawing.
  if (s_bBannerState(previous) && !s_bBannerState(state)) {
    s_vStopBanner(FALSE);
  } else if (!s_bBannerState(previous) && s_bBannerState(state)) {
    s_vStartModeBanner();
  }
}

void s_vCurrentView(LAYER_ID layer) {
  T_VIEW_pWindowSpec()->currentLayer = layer;
  T_VIEW_vRequestExpeditedViewUpdate();
  // The view holds the cursor keys only while the review view is current. The flag pairs each
  // registration with one removal, even when the same view is reported twice.
  if (layer == CAPTURE_REVIEW_VIEW_PRIORITY && !s_bCursorRegistered) {
    GFX_SEAM(U_KEYBOARD_bRegisterKeys)(M_VIEW, KEY_BIT_CURSOR, KEY_DOWN, TRUE, FALSE, CURSOR_4, REGISTER_VIEW);
    s_bCursorRegistered = TRUE;
  } else if (layer != CAPTURE_REVIEW_VIEW_PRIORITY && s_bCursorRegistered) {
    GFX_SEAM(U_KEYBOARD_bUnregisterKeys)(M_VIEW, KEY_BIT_CURSOR);
    s_bCursorRegistered = FALSE;
  }
}

void s_vNewData(MESSAGE_NEW_DATA* pMessage) {
  // The menus see each notice first, whichever branch below handles it.
  GFX_SEAM(GUI_vHandleNewData)(pMessage);
  const FOURCHARID id = pMessage->FourCharId;
  const DB_DATA_TYPE value = pMessage->dbValue;
  if (id == FCID("CVEW")) {
    s_vCurrentView(static_cast<LAYER_ID>(value.s32Val));
  } else if (id == FCID("CVAS")) {
    T_VIEW_pWindowSpec()->activeWindow = static_cast<SPLIT_WINDOW_TYPE>(value.s32Val);
    s_vRedraw();
  } else if (id == FCID("SDBO")) {
    T_VIEW_vSetDataBoxOption(static_cast<DATA_BOXES_OPTION>(value.u32Val));
  } else if (id == FCID("SNID")) {
    const BOOLEAN bConnected = value.u32Val != 0 ? TRUE : FALSE;
    // Only a change between zero and non-zero counts: a new non-zero value while connected does
    // not register the menus and units a second time.
    if (bConnected != s_bGatewaySeen) {
      s_bGatewaySeen = bConnected;
      if (bConnected) {
        GFX_SEAM(GUI_vRegisterGatewayMenus)();
        GFX_SEAM(GUI_vRegisterNMEA2KUnits)();
      } else {
        GFX_SEAM(GUI_vUnRegisterGatewayMenus)();
        GFX_SEAM(GUI_vUnRegisterNMEA2KUnits)();
      }
    }
  } else if (id == FCID("CSD0") || id == FCID("CSD1")) {
    T_VIEW_vReviewCardChanged(id == FCID("CSD0") ? 0 : 1, value.u32Val != 0 ? TRUE : FALSE);
  } else if (id == FCID("CPSP")) {
    T_VIEW_vReviewPlaybackStateChanged(value.u32Val);
  } else if (id == FCID("CPSM")) {
    T_VIEW_vReviewPlaybackSpeedChanged(value.u32Val);
  } else if (id == FCID("SCSC")) {
    // Read when Mark or soft key 1 arrives.
  } else if (id == FCID("CSRE")) {
    s_vSonarRecording(value.u32Val != 0 ? TRUE : FALSE);
  } else if (id == FCID("IPRA")) {
    // Here only the value 1 means running; any other value, zero or not, ends the track recording.
    s_vTrackRecording(value.u32Val == 1 ? TRUE : FALSE);
  } else if (id == FCID("SMSG")) {
    s_vSimMessagesSetting(value.u32Val != 0 ? TRUE : FALSE);
  } else if (id == FCID("CCST")) {
    s_vSystemState(static_cast<SYSTEM_STATE>(value.u32Val));
  } else {
    // Whatever has no branch of its own is offered to the list items.
    T_VIEW_bHandleListItemChange(id, value);
  }
}

void s_vRunSystem(void) {
  // The block runs once until T_VIEW_vReset clears the flag, while the entries, layer and menus
  // after it are set up again on each run command.
  if (!s_bRunStarted) {
    s_bRunStarted = TRUE;
    GFX_SEAM(GUI_bRunStart)();
    BOOLEAN bSuperUser = FALSE;
    // The setting is offered, and its stored value used, only when SMSU is set; in all other cases
    // the messages are enabled.
    if (H_DATABASE_bFetchBoolean(FCID("SMSU"), &bSuperUser, nullptr, nullptr) && bSuperUser) {
      BOOLEAN bEnabled = TRUE;
      if (H_DATABASE_bFetchBoolean(FCID("SMSG"), &bEnabled, nullptr, nullptr)) {
        // A stored choice is kept; the entry is written with TRUE only when it can't be read.
        s_bSimPlaybackMsgEnabled = bEnabled;
      } else {
        s_bSimPlaybackMsgEnabled = TRUE;
        H_DATABASE_bUpdateEverythingBoolean(FCID("SMSG"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      }
      GFX_SEAM(U_MENU_bRegisterMainSelectorMenu)(view_text::Simulation_Playback_Messages, view_text::Setup,
                                                    MENU_SIM_MSG_MODE, FCID("SMSG"), 2, s_aOffOn, s_au32OffOn,
                                                    M_BASIC);
      s_vSubscribe(FCID("SMSG"));
    } else {
      s_bSimPlaybackMsgEnabled = TRUE;
    }
    s_vSubscribe(FCID("CCST"));
    U32 u32State = 0;
    // The state may have been set before this task subscribed, so it is read once here and a
    // banner started if needed. A later notice with the same state changes nothing, because
    // s_vSystemState compares it with s_state.
    if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr)) {
      s_state = static_cast<SYSTEM_STATE>(u32State);
      if (s_bBannerState(s_state) && s_bSimPlaybackMsgEnabled) s_vStartModeBanner();
    }
    const S32 s32Priority = L_TASK_GetPriority(TASK_VIEWTASK);
    // The second priority is 30 below the task's own: 50 would give 50 and 20.
    T_VIEW_vSetPriorities(static_cast<PRIORITY>(s32Priority), static_cast<PRIORITY>(s32Priority - 30));
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SCSC"), CAPTURE_OFF, ITEM_SEED_PRIORITY, D_UNKNOWN,
                                  view_text::Screen_Snapshot_Waypoint, DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SCSC"), M_VIEW, TRUE, FALSE, TRUE);
  // SVCR is written before the review layer is registered with that identifier.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVCR"), TRUE, ITEM_SEED_PRIORITY, D_UNKNOWN,
                                      view_text::Snapshot_and_Recording_View, DB_NEVER_EXPIRES);
  U_VIEW_bRegisterLayer(T_VIEW_vDrawCaptureReviewView, CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVCR"),
                        TRUE, view_text::Playback, view_text::Simulation, view_text::Simulation);
  GFX_SEAM(U_MENU_bRegisterMainSelectorMenu)(view_text::Screen_Snapshot_Waypoint, view_text::Accessories,
                                                MENU_SCREEN_CAPTURE, FCID("SCSC"), 2, s_aOffOn, s_au32CaptureOffOn,
                                                M_BASIC);
  GFX_SEAM(U_MENU_bRegisterEvivereMenu)(CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
}

void s_vResetPosition(void) {
  H_DATABASE_bUpdateValueU32(FCID("SCSC"), CAPTURE_OFF, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SVCR"), TRUE, P_NORMAL);
  U32 u32State = 0;
  // A state that can't be read counts as no inline test, so the display defaults are then
  // restored; only a confirmed inline test leaves them alone.
  const BOOLEAN bInlineTest =
      H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State == STATE_INLINE_TEST;
  if (!bInlineTest) T_VIEW_vRestoreDisplayDefaults();
  GFX_SEAM(GUI_vRestoreSlotsDefault)();
}

void s_vKey(const MSG_KEY_CHANGE* pMessage) {
  // Mark and soft key 1 belong to the snapshot, the cursor key to the review view.
  if (pMessage->key == KEY_BIT_MARK || pMessage->key == KEY_BIT_SOFT1) {
    T_VIEW_vHandleSnapshotKey(pMessage);
  } else if (pMessage->key == KEY_BIT_CURSOR) {
    T_VIEW_vHandleReviewCursor(pMessage);
  } else {
    // Any other key is answered with the bad-key signal, but a redraw still follows, as for the
    // accepted ones.
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
  s_vRedraw();
}

}  // namespace

// Takes over the mail block: every command, known or not, reaches the release at the end. A case
// must therefore leave by break, not by return, and the caller must not touch the message
// afterwards.
void T_VIEW_vHandleMessage(void* pMessage) {
  auto* pHeader = static_cast<GENERIC_MESSAGE*>(pMessage);
  switch (pHeader->Cmd) {
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      s_vResetPosition();
      break;
    case CMD_ID_REGISTER_LAYER:
      T_VIEW_bHandleRegisterLayer(static_cast<MSG_REGISTER_LAYER*>(pMessage));
      break;
    case CMD_ID_UNREGISTER_LAYER:
      T_VIEW_bHandleUnregisterLayer(static_cast<MSG_UNREGISTER_LAYER*>(pMessage));
      break;
    case CMD_ID_KEY_CHANGE:
      s_vKey(static_cast<MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_RUN_SYSTEM:
      s_vRunSystem();
      break;
    case CMD_ID_PING_START:
      T_VIEW_vReviewPingStart(static_cast<MSG_PING_VIEW_START*>(pMessage));
      break;
    case CMD_ID_SET_VIEW: {
      const LAYER_ID layer = static_cast<MSG_LAYER_FROM_HOT*>(pMessage)->layer;
      T_VIEW_vEndStartViewWait();
      log_me("[%d]%s: update CVEW to %d", __LINE__, __func__, static_cast<int>(layer));
      // The layer is not switched here. The new CVEW value comes back as a data notice, and
      // s_vCurrentView then updates the window and the cursor keys.
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), layer, P_NORMAL);
      T_VIEW_vMarkViewChanged();
      break;
    }
    default:
      // Unknown commands: nothing to do here.
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

// Empties the mailbox on each wake-up, so several messages waiting behind one signal are all
// handled, in the order received.
void T_VIEW_vServeMailbox(void) {
  while (void* pMessage = L_MBOX_Receive(M_VIEW)) T_VIEW_vHandleMessage(pMessage);
}

void T_VIEW_vHandleSemaphore(SEMA sema) {
  switch (sema) {
    case SEMA_MBOX_VIEW:
      T_VIEW_vServeMailbox();
      break;
    case SEMA_VIEW_RELEASE_BITMAP:
      T_VIEW_vReleaseSnapshotBitmap();
      break;
    case SEMA_KEYBOARD_LONG_MARK:
      T_VIEW_vHandleLongMark();
      break;
    case SEMA_TIMER_SIM_MSG:
      s_vBannerTick();
      break;
    case SEMA_TIMER_VIEW_UPDATE:
      T_VIEW_vHandleViewUpdateTimer();
      break;
    case SEMA_VIEW_UPDATE:
      T_VIEW_vHandleViewUpdateRequest();
      break;
    default:
      break;
  }
}

// Prepares everything the task loop relies on, so it must finish before the first wait. Entries
// owned by the view get their starting value before the subscription, and the window specification
// is set to the same values directly, without waiting for a notice.
void T_VIEW_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_VIEW_vMain", static_cast<long>(syscall(SYS_gettid)));
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), NO_VIEW_PRIORITY, ITEM_SEED_PRIORITY, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  s_vSubscribe(FCID("CVEW"));
  T_VIEW_pWindowSpec()->currentLayer = NO_VIEW_PRIORITY;
  H_DATABASE_bUpdateEverythingS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, ITEM_SEED_PRIORITY, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  s_vSubscribe(FCID("CVAS"));
  T_VIEW_pWindowSpec()->activeWindow = SPLIT_RIGHT_WINDOW;
  s_vSubscribe(FCID("CSD0"));
  s_vSubscribe(FCID("CSD1"));
  T_VIEW_vSetupReviewSlots();
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSRE"), FALSE, ITEM_SEED_PRIORITY, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_vSubscribe(FCID("CSRE"));
  H_DATABASE_bUpdateEverythingU32(FCID("CPSP"), PLAYBACK_MODE_STOP, ITEM_SEED_PRIORITY, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CPSM"), PLAYBACK_MODE_PAUSED, ITEM_SEED_PRIORITY, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  s_vSubscribe(FCID("CPSP"));
  s_vSubscribe(FCID("CPSM"));
  T_VIEW_vSetPlaybackIcons(PLAYBACK_MODE_STOP);
  s_vSubscribe(FCID("IPRA"));
  s_vSubscribe(FCID("SDBO"));
  // A TRUE result is taken to mean that another task has already claimed this entry; the start
  // then logs the error and asks for a reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the View Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  GFX_SEAM(NMEA2kSource_bInit)();
  GFX_SEAM(GUI_bStart)();
  T_VIEW_vFrameInit();
}

void T_VIEW_vMain(void) {
  T_VIEW_vStart();
  // The list ends with 0. A semaphore added here also needs a case in T_VIEW_vHandleSemaphore, or
  // its signal is consumed without effect.
  static const SEMA waitList[] = {SEMA_MBOX_VIEW,     SEMA_VIEW_RELEASE_BITMAP, SEMA_KEYBOARD_LONG_MARK,
                                  SEMA_TIMER_SIM_MSG, SEMA_TIMER_VIEW_UPDATE,   SEMA_VIEW_UPDATE,
                                  0};
  for (;;) T_VIEW_vHandleSemaphore(L_SEMA_WaitMultiple(waitList));
}

BOOLEAN T_VIEW_bBannerVisible(void) { return s_bDisplaySimMessage.load(); }

namespace {

// The mode banner's text for the state and the current view (nullptr for none).
const char* s_pcModeText(void) {
  BOOLEAN bDemo = FALSE;
  // While CDSM is set no mode text is given, so the banner stays blank although its layer and
  // timer keep running.
  if (H_DATABASE_bFetchBoolean(FCID("CDSM"), &bDemo, nullptr, nullptr) && bDemo) return nullptr;
  const LAYER_ITEM* pView = T_VIEW_pFindDisplayedLayer(T_VIEW_pWindowSpec()->currentLayer);
  if (pView == nullptr) return nullptr;
  DB_TEXT_TABLE pText = nullptr;
  switch (s_state) {
    case STATE_POINT_OF_SALE:
      pText = pView->pPOSString;
      break;
    case STATE_PLAYBACK: {
      // Zero is none of the three paused values, so if the fetch leaves it untouched the view's
      // own playback text is used.
      U32 u32Playback = 0;
      H_DATABASE_bFetchU32(FCID("CPSP"), &u32Playback, nullptr, nullptr);
      pText = (u32Playback == 6 || u32Playback == 15 || u32Playback == 16) ? view_text::Playback_Paused
                                                                             : pView->pPlaybackString;
      break;
    }
    case STATE_SIMULATION:
      pText = pView->pSimString;
      break;
    default:
      break;
  }
  // The table's entry for the language may itself be null, which callers treat like a missing
  // table: nothing is drawn.
  return pText != nullptr ? pText[s_nLanguage()] : nullptr;
}

// The recording banner's text into pcText (n bytes): the motor's track or "Recording"; FALSE
// for none.
BOOLEAN s_bRecordingText(char* pcText, size_t n) {
  if (T_VIEW_pFindDisplayedLayer(T_VIEW_pWindowSpec()->currentLayer) == nullptr) return FALSE;
  // The track text is tested first and would win if both flags were set. It reports success even
  // when the fetched string is empty.
  if (s_bShowRoveloRecMsg) {
    char acText[28] = {};
    GFX_SEAM(T_VECTRO_vGetActiveStr)(acText);
    // Ends the string inside the buffer before it is printed, whatever the call left in the last
    // byte.
    acText[sizeof(acText) - 1] = '\0';
    snprintf(pcText, n, "%s", acText);
    return TRUE;
  }
  if (s_bShowSonarRecMsg && view_text::Recording[s_nLanguage()] != nullptr) {
    snprintf(pcText, n, "%s", view_text::Recording[s_nLanguage()]);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void T_VIEW_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  // The layer stays registered through the hidden phase; this return is what makes the banner
  // blink.
  if (!s_bDisplaySimMessage.load()) return;
  const char* pText = s_pcModeText();
  if (pText != nullptr) GFX_SEAM(U_DIALOG_vDrawNotificationBox)(pBitmap, pText);
}

void T_VIEW_vDrawRecordingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (!s_bDisplaySimMessage.load()) return;
  char acText[BANNER_TEXT_SIZE];
  // The text is cut to 63 characters and its zero. Without a text acText is left unset, so it is
  // used only on TRUE.
  if (s_bRecordingText(acText, sizeof acText)) GFX_SEAM(U_DIALOG_vDrawNotificationBox)(pBitmap, acText);
}

// Gives the text of the registered banner even in its hidden phase; T_VIEW_bBannerVisible tells
// the phase. The buffer is emptied first, so a FALSE result leaves an empty string, provided that
// the buffer exists and has a size.
BOOLEAN T_VIEW_bBannerText(char* pcText, U32 u32Size) {
  if (pcText == nullptr || u32Size == 0) return FALSE;
  pcText[0] = '\0';
  switch (s_eBanner) {
    case BANNER_MODE: {
      const char* pText = s_pcModeText();
      if (pText == nullptr) return FALSE;
      snprintf(pcText, u32Size, "%s", pText);
      return TRUE;
    }
    case BANNER_RECORDING:
      return s_bRecordingText(pcText, u32Size);
    default:
      return FALSE;
  }
}

// Puts the task's flags back to their starting values and then resets the list, frame, snapshot
// and review parts. The banner timer is kept for reuse, and clearing s_bRunStarted lets the next
// run command do its one-time set-up again.
void T_VIEW_vReset(void) {
  s_state = STATE_STARTUP;
  s_bSimPlaybackMsgEnabled = TRUE;
  s_bSonarRecordDispInProgress = FALSE;
  s_bRoveloRecordDispInProgress = FALSE;
  s_bShowSonarRecMsg = FALSE;
  s_bShowRoveloRecMsg = FALSE;
  s_bDisplaySimMessage = FALSE;
  s_eBanner = BANNER_NONE;
  s_u32BannerTicks = 0;
  s_bRunStarted = FALSE;
  s_bCursorRegistered = FALSE;
  s_bGatewaySeen = FALSE;
  T_VIEW_vListClear();
  T_VIEW_vFrameReset();
  T_VIEW_vSnapshotReset();
  T_VIEW_vReviewReset();
}
