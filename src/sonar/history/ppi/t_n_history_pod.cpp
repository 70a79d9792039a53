// The history task's side of the 360 pod: the pod state and events, retraction timing,
// deployment counts, the bow pod's speed rules, the sweep-area items and the 360 display
// items. Everything runs on the history task's thread (RES_S_INFO held by the caller).
#include <algorithm>
#include <cmath>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_states.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_alarm.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_menus.h"
#include "sonar/history/ppi/t_n_history_ppi_ping.h"
#include "sonar/history/t_n_history_ranges.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/ppi/t_n_history_sweep_status.h"
#include "sonar/history/views/t_n_history_zoomwin.h"
#include "sonar/process/s_depthalarm.h"
#include "sonar/sonar_seams.h"
#include "base/menu_priority.h"
#include "ui/alarm/t_alarm.h"
#include "ui/info/t_info_format.h"
#include "ui/dialog/t_messagebox.h"

namespace {

// The main menu's tab and actions are the tables the menu task already knows them by.
using menu_text::Accessories;
const DB_TEXT_TABLE DeployMenu = ppi_menu_text::Deploy_360_Sonar;
const DB_TEXT_TABLE RetractMenu = ppi_menu_text::Retract_360_Sonar;
const T_INFO_TEXT Retract("Retract");
const T_INFO_TEXT StartPing("Start 360 Ping");
const T_INFO_TEXT StopPing("Stop 360 Ping");
const T_INFO_TEXT IsolateSweepArea("Isolate Sweep Area");
const T_INFO_TEXT Home("Home");
const T_INFO_TEXT ResumeFullSweep("Resume Full Sweep");

// While C().u32SystemState holds this value, s_vPodState accepts no state but 2, and the deploy
// questions stay down, except one that a new auto-deploy speed raises over a view that is not a
// sweep view.
constexpr U32 STATE_PLAYBACK_RUN = 11;

// Set once the first maintenance alarm has been raised. Without it, each new count from 5000 to
// 5749 would raise that alarm again; T_N_HISTORY_vResetPod re-arms it.
BOOLEAN s_bMaint1Given = FALSE;

// The pointer is dereferenced unchecked, so the history task's copies must exist before any
// handler here runs.
T_N_HISTORY_COPIES& C() { return *T_N_HISTORY_pCopies(); }

// In these two states the loss of the pod (state 0) is ignored, no retraction is timed and
// SEMA_NVRAM_UPDATE is not signalled.
BOOLEAN s_bSimulationLike(void) {
  return C().u32SystemState == STATE_SIMULATION || C().u32SystemState == STATE_POINT_OF_SALE ? TRUE : FALSE;
}
BOOLEAN s_bSweepView(LAYER_ID v) {
  return v == SONAR_PPI_DISPLAY_VIEW_PRIORITY || v == SONAR_PPI_PLUS_2D_VIEW_PRIORITY ||
                 v == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY
             ? TRUE
             : FALSE;
}

struct Pane {
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
};
// One pane per sweep view, matching the panes s_QuestionPane picks. Start, Stop, Isolate and
// Resume items are registered and removed through this table, so a change here must suit both
// sides.
constexpr Pane SWEEP_PANES[] = {{SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
                                {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}};
// Both halves of the two split views as well as the full window. Retract and Home go on all five
// panes, so their removal has to walk this same table.
constexpr Pane ALL_PANES[] = {{SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                              {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
                              {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
                              {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
                              {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};

// An item is later removed by its text, view and split, so s_vUnhot needs the same three values
// that were given here.
void s_vHot(DB_TEXT_TABLE t, MENU_PRIORITY prio, MENU_FUNCTION f, LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  SONAR_SEAM(U_MENU_bRegisterHotActionMenu)(t, nullptr, prio, f, FALSE, M_BASIC, v, s);
}
void s_vUnhot(DB_TEXT_TABLE t, LAYER_ID v, SPLIT_WINDOW_TYPE s) { SONAR_SEAM(U_MENU_bUnregisterHotMenuItem)(t, v, s); }

TIMER_INFO* s_pT(HISTORY_TIMER e) { return T_N_HISTORY_pTimer(e); }
// A timer that does not exist counts as not running, and s_vStart and s_vStop skip it too, so
// callers need no test of their own.
BOOLEAN s_bRunning(HISTORY_TIMER e) {
  TIMER_INFO* t = s_pT(e);
  return t != nullptr && t->u8TimerState.load() != TMRST_IDLE ? TRUE : FALSE;
}
// Times are in milliseconds: the retraction wait of 7000 is what its handler logs as 7 seconds.
// When the time is up, sema arrives in T_N_HISTORY_vPodTimer.
void s_vStart(HISTORY_TIMER e, U32 first, U32 repeat, SEMA sema) {
  if (TIMER_INFO* t = s_pT(e)) SONAR_SEAM(L_TIMER_Start)(t, first, repeat, sema);
}
void s_vStop(HISTORY_TIMER e) {
  if (TIMER_INFO* t = s_pT(e)) SONAR_SEAM(L_TIMER_Stop)(t);
}

// Clearing and recalculating happen under one hold of RES_MSS, so nobody who takes that mutex sees
// the buffer emptied but the derived data still old. RES_S_INFO is taken a second time here, which
// relies on that mutex allowing its owner to lock it again.
void s_vClearBufferAndRebuild(void) {
  L_MUTEX_LockWait(RES_S_INFO);  // held by the callers already; the rebuild's order is RES_S_INFO, RES_MSS
  L_MUTEX_LockWait(RES_MSS);
  T_N_PROCESS_vClearMssBuffer();
  T_N_HISTORY_vRecalculateMSSData();
  L_MUTEX_Unlock(RES_MSS);
  L_MUTEX_Unlock(RES_S_INFO);
}

// Undoes what state 2 put on the panes. For a bow pod Stop gives way to Start, because pinging can
// be started again from the same place; for other pods Retract simply goes.
void s_vRemoveDeployMenus(void) {
  for (const Pane& p : SWEEP_PANES) s_vUnhot(IsolateSweepArea, p.view, p.split);
  if (s_u32PodIsBowMounted != 0) {
    for (const Pane& p : SWEEP_PANES) {
      s_vUnhot(StopPing, p.view, p.split);
      s_vHot(StartPing, MENU_PPI_RETRACT, T_N_HISTORY_vDeployAction, p.view, p.split);
    }
  } else {
    for (const Pane& p : ALL_PANES) s_vUnhot(Retract, p.view, p.split);
  }
  if (C().bSuperUserMenuSetting)
    for (const Pane& p : ALL_PANES) s_vUnhot(Home, p.view, p.split);
}

// Used for a pod that is not bow mounted. Both actions are registered together whatever the pod's
// position, so moving between states 1 and 2 leaves the Accessories menu alone.
void s_vMainActions(void) {
  SONAR_SEAM(U_MENU_bRegisterMainActionMenu)(RetractMenu, Accessories, MENU_PPI_MAIN_RETRACT, T_N_HISTORY_vRetractAction, FALSE,
                                     M_BASIC);
  SONAR_SEAM(U_MENU_bRegisterMainActionMenu)(DeployMenu, Accessories, MENU_PPI_MAIN_DEPLOY, T_N_HISTORY_vDeployAction, FALSE,
                                     M_BASIC);
}

// The deploy questions: in a sweep view local to its pane, elsewhere over any view.
const char* s_pcDeployLocal(void) {
  // Text 0 is for the bow pod and 1 for the others. The SLNG case removes the question by these
  // same two indices, so they have to change together.
  return T_MESSAGEBOX_pcText(g_apHistory360Messages[s_u32PodIsBowMounted != 0 ? 0 : 1]);
}
const char* s_pcDeployAny(void) { return T_MESSAGEBOX_pcText(g_apHistory360Messages[s_u32PodIsBowMounted != 0 ? 2 : 3]); }
// The bow pod's pause note.
const char* s_pcPaused(void) { return T_MESSAGEBOX_pcText(g_apHistory360Messages[6]); }

// The pane of the sweep view's own question.
T_N_HISTORY_PAUSED_PANE s_QuestionPane(LAYER_ID view) {
  // Any view other than the two split ones, even one that is no sweep view, falls through to pane
  // 0 in the full window.
  if (view == SONAR_PPI_PLUS_2D_VIEW_PRIORITY) return {FCID("SZP2"), SPLIT_RIGHT_WINDOW};
  if (view == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY) return {FCID("SZPC"), SPLIT_RIGHT_WINDOW};
  return {0, SPLIT_FULL_WINDOW};
}

// A yes runs the deploy action; unlike the question over other views, no handler is passed for a
// refusal. s_bMSSWaitConfirm tells the SLNG case that a question may need asking again in the new
// language.
void s_vAskLocal(const T_N_HISTORY_PAUSED_PANE& pane) {
  SONAR_SEAM(T_MESSAGEBOX_vSetupLocalConfMessageNoTitle)(s_pcDeployLocal(), nullptr, T_N_HISTORY_vDeployAction, FALSE, 0,
                                                 pane.u32Fcid, pane.eSplit);
  s_bMSSWaitConfirm = TRUE;
}

// "Deploy 360 sonar?" in the pane of a sweep view, while a pod is connected outside playback
// and the bow pod is not held back by its speed rule.
void s_vDeployQuestion(const T_N_HISTORY_PAUSED_PANE& pane) {
  if (!s_bMSSConnected || C().u32SystemState == STATE_PLAYBACK_RUN || s_bPodAutoRetracted) return;
  s_vAskLocal(pane);
}

// "Deploy 360 Sonar?" over another view, once, unless the user declined it; bFromItem: a new
// auto-deploy speed asks without the playback and armed tests.
void s_vAutoDeployQuestion(bool bFromItem) {
  // Speed readings keep arriving while the boat is slow; s_bMSSDeployDialog2Up stops each of them
  // from putting up another question.
  if (s_bAutoDeployUserCancelled || !s_bMSSConnected || s_bMSSDeployed || s_bMSSDeployDialog2Up) return;
  // The SADS case calls with bFromItem only after setting s_bMSSAutoDeploy, so in practice the
  // skipped test matters for playback alone.
  if (!bFromItem && (!s_bMSSAutoDeploy || C().u32SystemState == STATE_PLAYBACK_RUN)) return;
  SONAR_SEAM(T_MESSAGEBOX_vSetupConfMessageNoTitle)(s_pcDeployAny(), T_N_HISTORY_vAutoDeployUserCancelled,
                                            T_N_HISTORY_vDeployAction, TRUE, 30);
  s_bMSSDeployDialog2Up = TRUE;
}

// The boat is slow enough to deploy: the question of the view shown.
void s_vOfferDeploy(LAYER_ID view, bool bFromItem) {
  // In a sweep view the question does not depend on s_bMSSAutoDeploy or on an earlier refusal;
  // those two count only for the question over other views.
  if (s_bSweepView(view)) {
    s_u8IsolateSweepSetuped = 0;
    if (!s_bMSSDeployed) s_vDeployQuestion(s_QuestionPane(view));
  } else {
    s_vAutoDeployQuestion(bFromItem);
  }
}

// State 0 is no pod, 1 a pod connected but not deployed, 2 a deployed pod. The same state may
// arrive repeatedly: s_bMSSConnectMenuRegistered and s_bMSSDeployMenuRegistered remember which
// menu items are up, so a repeat neither registers nor removes them twice.
void s_vPodState(U32 state) {
  if (state > 2) return;
  if (s_bSimulationLike() && state == 0) return;
  const BOOLEAN bPlayback = C().u32SystemState == STATE_PLAYBACK_RUN ? TRUE : FALSE;
  // During playback a live pod's coming, going or retracting must not disturb the recording shown,
  // so just the deployed state gets through.
  if (state != 2 && bPlayback) return;
  s_bMSSRetracting = FALSE;
  const LAYER_ID view = SONAR_SEAM(U_VIEW_eCurrentView)();
  if (state == 0) {
    T_N_HISTORY_vClearMessage();
    // s_bMSSEnabled limits the costly clear and rebuild to the first report of a lost pod.
    if (s_bMSSEnabled && !s_bSimulationLike()) {
      s_bMSSEnabled = FALSE;
      s_vClearBufferAndRebuild();
    }
    s_MSSObject.SweepStatus = SWEEP_NO_PINGING;
    s_bMSSConnected = s_bMSSDeployed = FALSE;
    s_bAutoDeployUserCancelled = FALSE;
    if (!s_bSimulationLike()) {
      T_N_HISTORY_vClearIsolateSweepArea();
      // The setting is put to off directly before YASS is written, so if that write comes back as
      // new data, s_vSweepSetting finds no change and skips its own switch-off steps.
      s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
      H_DATABASE_bUpdateValueS32(FCID("YASS"), 0, P_NORMAL);
      s_MSSObject.s32SweepRange = 0;
      s_MSSObject.s32SweepStart = -1600;
      s_MSSObject.s32SweepDisplayStart = -1600;
      s_MSSObject.s32SweepDisplayRange = 0;
    }
    if (s_bMSSConnectMenuRegistered) {
      if (s_u32PodIsBowMounted != 0) {
        s_vUnhot(StopPing, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
        s_vUnhot(StartPing, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
      } else {
        SONAR_SEAM(U_MENU_bUnregisterMainMenuItem)(RetractMenu, Accessories);
        SONAR_SEAM(U_MENU_bUnregisterMainMenuItem)(DeployMenu, Accessories);
      }
    }
    if (s_bMSSDeployMenuRegistered) s_vRemoveDeployMenus();
    s_bMSSConnectMenuRegistered = s_bMSSDeployMenuRegistered = FALSE;
    return;
  }
  if (state == 1) {
    s_MSSObject.SweepStatus = SWEEP_NO_PINGING;
    s_bMSSDeployed = FALSE;
    s_bMSSEnabled = TRUE;
    s_bAutoDeployUserCancelled = FALSE;
    s_bMSSConnected = TRUE;
    // s_bMSSDeployed is already FALSE here. The MBMS case retracts on 0 only while that flag is
    // set, so this report cannot come back as a retract command.
    H_DATABASE_bUpdateValueU32(FCID("MBMS"), 0, P_NORMAL);
    if (!s_bMSSConnectMenuRegistered) {
      if (s_u32PodIsBowMounted != 0) {
        s_vUnhot(StopPing, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
        s_vHot(StartPing, MENU_PPI_RETRACT, T_N_HISTORY_vDeployAction, SONAR_PPI_DISPLAY_VIEW_PRIORITY,
               SPLIT_FULL_WINDOW);
      } else {
        s_vMainActions();
      }
    }
    // True when the pod was deployed until now: its menu items go, and the echoes gathered while
    // it was down are dropped.
    if (s_bMSSDeployMenuRegistered) {
      s_vRemoveDeployMenus();
      s_vClearBufferAndRebuild();
      vMakeCursorInactive();
    }
    if (s_bSweepView(view)) {
      s_u8IsolateSweepSetuped = 0;
      if (!s_bMSSDeployed) s_vDeployQuestion(s_QuestionPane(view));
    }
    s_bMSSConnectMenuRegistered = TRUE;
    s_bMSSDeployMenuRegistered = FALSE;
    return;
  }
  log_me("MSS Deployed\n");
  if (s_bRunning(HISTORY_TIMER_PING_PAUSE)) s_vStop(HISTORY_TIMER_PING_PAUSE);
  // Echoes from before the deployment must not mix with the new sweep. No recalculation runs here,
  // unlike in s_vClearBufferAndRebuild; s_bPPIDisplayReset below asks for the rebuild.
  L_MUTEX_LockWait(RES_MSS);
  T_N_PROCESS_vClearMssBuffer();
  L_MUTEX_Unlock(RES_MSS);
  if (!s_bMSSEnabled) s_bMSSEnabled = s_bMSSConnected = TRUE;
  s_bMSSConnected = TRUE;
  s_bMSSDeployed = TRUE;
  s_bPPIDisplayReset = TRUE;  // the display rebuilds at its next frame, now that the pod is down
  T_N_HISTORY_vClearMessage();
  T_N_HISTORY_vHandleSweepingStatus(view);
  // Written after s_bMSSDeployed is set, so the MBMS case sees 1 with the pod already deployed and
  // does not deploy again.
  H_DATABASE_bUpdateValueU32(FCID("MBMS"), 1, P_NORMAL);
  if (s_bSweepView(view)) {
    // SMVW is TRUE while a deployed pod is shown in a sweep view; the CVEW case keeps the same
    // rule when the view changes.
    H_DATABASE_bUpdateValueBoolean(FCID("SMVW"), TRUE, 0);
    if (!s_bSimulationLike()) SONAR_SEAM(L_SEMA_Signal)(SEMA_NVRAM_UPDATE);
  }
  // State 2 can come without a state 1 before it, for example in playback, where 1 is dropped. The
  // connect items are then registered here.
  if (!s_bMSSConnectMenuRegistered) {
    if (s_u32PodIsBowMounted != 0) {
      s_vUnhot(StartPing, SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
      s_vHot(StopPing, MENU_PPI_RETRACT, T_N_HISTORY_vRetractAction, SONAR_PPI_DISPLAY_VIEW_PRIORITY,
             SPLIT_FULL_WINDOW);
    } else {
      s_vMainActions();
    }
    s_bMSSConnectMenuRegistered = TRUE;
  }
  // A repeated state 2 ends here: buffer and display were reset again, but the pane items stay as
  // they are and the side beam range is not set anew.
  if (s_bMSSDeployMenuRegistered) return;
  if (s_u32PodIsBowMounted != 0) {
    for (const Pane& p : SWEEP_PANES) {
      s_vUnhot(StartPing, p.view, p.split);
      s_vHot(StopPing, MENU_PPI_RETRACT, T_N_HISTORY_vRetractAction, p.view, p.split);
    }
  } else {
    for (const Pane& p : ALL_PANES) s_vHot(Retract, MENU_PPI_RETRACT, T_N_HISTORY_vRetractAction, p.view, p.split);
  }
  for (const Pane& p : SWEEP_PANES)
    s_vHot(IsolateSweepArea, MENU_ISOLATE_SWEEP_AREA, T_N_HISTORY_vSetIsolateSweepArea, p.view, p.split);
  if (C().bSuperUserMenuSetting)
    for (const Pane& p : ALL_PANES) s_vHot(Home, MENU_MSS_FINDHOME, T_N_HISTORY_vFindHome, p.view, p.split);
  s_bMSSDeployMenuRegistered = TRUE;
  vSetSideBeamRange(TRUE);
}

// Event 1 is a deployment under way, 2 a finished retraction, 3 a stall. Each writes YMSE back to
// 0, so that the same event can be reported again as a change; T_N_HISTORY_vPodNewData lets that 0
// pass without calling here.
void s_vPodEvent(U32 event) {
  switch (event) {
    case 1:
      log_me("ZMK - %d, %s - YMSE to 1\n", __LINE__, "t_n_history");
      T_N_HISTORY_vAlarm(DEPLOYMENT_ALARM);
      // The deployment alarm is a passing notice: after 5 seconds SEMA_TIMER_DEPLOYMENT_MSG clears
      // it.
      s_vStart(HISTORY_TIMER_START_SWEEPING, 5000, 0, SEMA_TIMER_DEPLOYMENT_MSG);
      H_DATABASE_bUpdateValueU32(FCID("YMSE"), 0, P_NORMAL);
      break;
    case 2:
      log_me("ZMK - %d, %s - YMSE to 2\n", __LINE__, "t_n_history");
      // Stopped first, or the 7 second limit would run out later and raise a retraction alarm for
      // a pod that is already up.
      s_vStop(HISTORY_TIMER_RETRACT_DONE);
      log_me("[%d]: t_n_history - <ZMK> stop retraction timer\n", __LINE__);
      log_me("[%d]: t_n_ping - update YMSS to 1\n", __LINE__);
      // This is what moves the module on: YMSS 1 arrives in T_N_HISTORY_vPodNewData and takes
      // s_vPodState to connected but not deployed.
      H_DATABASE_bUpdateValueU32(FCID("YMSS"), 1, P_NORMAL);
      log_me("[%d]: t_n_history - <ZMK> set YMRR to 0\n", __LINE__);
      H_DATABASE_bUpdateValueBoolean(FCID("YMRR"), FALSE, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("YMSE"), 0, P_NORMAL);
      T_N_HISTORY_vClearAlarm(RETRACTION_ALARM);
      break;
    case 3:
      log_me("ZMK - %d, %s - YMSE to 3\n", __LINE__, "t_n_history");
      s_vStop(HISTORY_TIMER_RETRACT_DONE);
      log_me("[%d]: t_n_history - <ZMK> stop retraction timer because of stall\n", __LINE__);
      H_DATABASE_bUpdateValueU32(FCID("YMSE"), 0, P_NORMAL);
      H_DATABASE_bUpdateValueBoolean(FCID("YMRR"), FALSE, P_NORMAL);
      // A retraction alarm may already be up from the 7 second limit; it is cleared so that the
      // stall raises it anew.
      T_N_HISTORY_vClearAlarm(RETRACTION_ALARM);
      T_N_HISTORY_vAlarm(RETRACTION_ALARM);
      break;
    default: break;  // 0 is the task's own write-back; anything else is no event
  }
}

// A start from a peer: (value - offset + 1600) with a non-negative remainder.
S32 s_s32StartFromItem(S32 value) {
  // The sum is made in 64 bits, so an extreme value from a peer cannot overflow before it is
  // wrapped. With an offset worth 100 steps, a value of 40 gives 40 - 100 + 1600 = 1540.
  return PPI_s32Wrap(static_cast<S64>(value) - PPI_s64HeadingSteps(s_s32HeadingOffsetDegrees) + PPI_SECTORS);
}
// Both ends are allowed: 0 is an empty sector and PPI_SECTORS the whole circle.
S32 s_s32Range(S32 value) { return std::clamp<S32>(value, 0, PPI_SECTORS); }

// YASS packs two things: the last digit is the sweep setting and the up to four digits above it
// are the quick sweep's left edge. 12343 gives edge 1234 and setting 3. Values below 11 carry no
// edge, so 3 is setting 3 with the edge unset.
void s_vSweepSetting(S32 value) {
  const S64 v = value;
  if (v < 11) {
    s_bQuickSweepLeftEdgeSet = FALSE;
    s_s32QuickSweepLeftEdge = -1600;
  } else {
    s_bQuickSweepLeftEdgeSet = TRUE;
    s_s32QuickSweepLeftEdge = static_cast<S32>((v % 100000) / 10);
  }
  // The remainder takes the sign of the value in C++, so -3 would leave -3; adding 10 makes it 7
  // and keeps the range test below meaningful.
  S64 setting = v % 10;
  if (setting < 0) setting += 10;
  // A digit beyond the known settings leaves SweepingSetting and the menus as they were.
  if (setting >= SWEEP_NUM_ITEMS) return;
  const U32 old = s_MSSObject.SweepingSetting;
  if (static_cast<U32>(setting) != old) {
    if (setting == SWEEP_SETTING_OFF) {
      s_PPIDisplayDescriptor.s32CursorOffset = POINT{0, 0};
      // Goes back to the view offset the user last chose through SSPO, which the
      // SEMA_TIMER_MSS_VIEW_OFFSET handler stores in both variables.
      s_u32PPIViewOffset = s_u32PPIViewOffsetSaved.load();
      s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = -1;
      s_MSSObject.s32SweepDisplayStart = -1600;
      s_MSSObject.s32SweepDisplayRange = 0;
      if (s_bSimulationLike()) {
        H_DATABASE_bUpdateValueS32(FCID("YISO"), 0, P_NORMAL);
        SONAR_SEAM(L_CLOCK_Sleep)(2);
        H_DATABASE_bUpdateValueS32(FCID("YISS"), 0, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("YISR"), 0, P_NORMAL);
        H_PPI_MOTOR_vReturnFullSweep();
      }
      if (s_bResumeFullRegistered) {
        // The key stays registered while the heading offset is enabled, even though the Resume
        // item itself goes.
        if (s_u32360HeadingOffsetEnabled == 0) SONAR_SEAM(U_KEYBOARD_bUnregisterKeys)(M_HISTORY, 0x8);
        for (const Pane& p : SWEEP_PANES) s_vUnhot(ResumeFullSweep, p.view, p.split);
        s_bResumeFullRegistered = FALSE;
      }
    } else if (setting > ISOLATE_SWEEP_SETTING && !s_bResumeFullRegistered) {
      // Reached for settings beyond plain isolate. s_bResumeFullRegistered keeps a change from one
      // such setting to another from registering the item twice. In the split views it takes the
      // priority of the Isolate Sweep Area item.
      for (const Pane& p : SWEEP_PANES)
        s_vHot(ResumeFullSweep, p.view == SONAR_PPI_DISPLAY_VIEW_PRIORITY ? MENU_RESUME_FULL_SWEEP : MENU_ISOLATE_SWEEP_AREA,
               T_N_HISTORY_vResumeFullSweep, p.view, p.split);
      s_bResumeFullRegistered = TRUE;
    }
  }
  s_MSSObject.SweepingSetting = static_cast<U32>(setting);
}

}  // namespace

void T_N_HISTORY_vResetPod(void) { s_bMaint1Given = FALSE; }

// Entry for every database item the pod side follows. The value is one union, read as unsigned,
// signed or float according to the item. Several cases write items that are handled here too, so a
// new case must tolerate its own write coming back.
void T_N_HISTORY_vPodNewData(const MESSAGE_NEW_DATA* pMsg) {
  const DB_DATA_TYPE v = pMsg->dbValue;
  const U32 u = v.u32Val;
  const S32 s = v.s32Val;
  const LAYER_ID view = SONAR_SEAM(U_VIEW_eCurrentView)();
  switch (pMsg->FourCharId) {
    case FCID("YMSS"):
    case FCID("MSSS"): s_vPodState(u); break;
    case FCID("YMSE"):
      if (u >= 1 && u <= 3) s_vPodEvent(u);
      break;
    case FCID("YMRR"):
      if (u == 0 || s_bSimulationLike()) break;
      // Gives the pod 7 seconds to report event 2 or 3, which stop the timer. A bow pod has
      // nothing to retract, and a retraction begun with the button is not timed.
      if (s_bMSSConnected && s_u32PodIsBowMounted == 0 && !s_bRetractButtonPressed)
        s_vStart(HISTORY_TIMER_RETRACT_DONE, 7000, 0, SEMA_TIMER_RETRACT_WAIT);
      // The button's mark serves one retraction: it is used up here. The FALSE written to YBT2 is
      // ignored by that case, so the flag has to be cleared directly.
      if (s_bRetractButtonPressed) {
        H_DATABASE_bUpdateValueBoolean(FCID("YBT2"), FALSE, P_NORMAL);
        s_bRetractButtonPressed = FALSE;
      }
      break;
    case FCID("YBT2"):
      if (u != 0) s_bRetractButtonPressed = TRUE;
      break;
    case FCID("YMSM"):
      s_u32DeploymentCounter = u;
      log_me("[%d]: t_n_history - <ZMK> current deployment count = %d\n", __LINE__, static_cast<int>(u));
      // At 5749 the first alarm is given, once; from 5750 the second is raised at each new count
      // until acknowledged. A pod first seen at 5800 goes straight to the second.
      if (u >= 5000 && u < 5750 && !s_bMaint1Given) {
        s_bMaint1Given = TRUE;
        T_N_HISTORY_vAlarm(MAINTENANCE_ALARM1);
      } else if (u >= 5750 && !T_N_HISTORY_bMaintenanceWarningAcknowledged()) {
        T_N_HISTORY_vAlarm(MAINTENANCE_ALARM2);
      }
      break;
    case FCID("SMDD"):
      // Each change of depth restarts the half second, and the handler fetches the value then
      // current, so turning through many depths sends the pod just the last one.
      if (s_bRunning(HISTORY_TIMER_MSS_DEPTH)) s_vStart(HISTORY_TIMER_MSS_DEPTH, 500, 0, SEMA_TIMER_MSS_DEPTH);
      else s_vStart(HISTORY_TIMER_MSS_DEPTH, 500, 500, SEMA_TIMER_MSS_DEPTH);
      break;
    case FCID("YBMT"):
      // 255 leaves the mount as it was; of other values the low byte counts, and anything but 0
      // there means bow mounted.
      if (u == 255) break;
      s_u32PodIsBowMounted = u & 0xFF;
      if (s_u32PodIsBowMounted != 0) {
        // The mount is stored before this write, so the SSAS case already treats the sweep speed
        // alarm as off for the bow pod.
        H_DATABASE_bUpdateValueFloat(FCID("SSAS"), 0.0f, P_NORMAL);
        // Everything that belongs to a retractable pod goes, then each sweep pane gets Stop or
        // Start according to whether the pod is pinging now.
        for (const Pane& p : ALL_PANES) s_vUnhot(Retract, p.view, p.split);
        SONAR_SEAM(U_MENU_bUnregisterMainMenuItem)(ppi_menu_text::Retract_Alarm_360, menu_text::Alarms);
        SONAR_SEAM(U_MENU_bUnregisterMainMenuItem)(RetractMenu, Accessories);
        SONAR_SEAM(U_MENU_bUnregisterMainMenuItem)(DeployMenu, Accessories);
        vMenuBowMounted360Offset(TRUE);
        for (const Pane& p : SWEEP_PANES) {
          if (s_bMSSConnected && s_bMSSDeployed) {
            s_vUnhot(StartPing, p.view, p.split);
            s_vHot(StopPing, MENU_PPI_RETRACT, T_N_HISTORY_vRetractAction, p.view, p.split);
          } else {
            s_vUnhot(StopPing, p.view, p.split);
            s_vHot(StartPing, MENU_PPI_RETRACT, T_N_HISTORY_vDeployAction, p.view, p.split);
          }
        }
      }
      break;
    case FCID("MBMS"):
      if (s_u32PodIsBowMounted == 0) break;
      // Acts only when the request differs from the present state, which also makes the reports
      // written by s_vPodState harmless.
      if (u == 1 && !s_bMSSDeployed) T_N_HISTORY_vDeployAction();
      else if (u == 0 && s_bMSSDeployed) T_N_HISTORY_vRetractAction();
      break;
    case FCID("ISPD"): {
      // A reading that is not finite counts as standing still, since a NaN would fail every
      // comparison below.
      const float speed = std::isfinite(v.fVal) ? v.fVal : 0.0f;
      s_fCurrentSpeed = speed;
      if (!s_bMSSDeployed) {
        // Comes before the test that ends the bow pod's hold: while s_bPodAutoRetracted is set, a
        // sweep view asks nothing, and the pod then starts again without a question.
        if (speed < s_fAutoDeploySpeed) s_vOfferDeploy(view, false);
        // The gap between 15 and 20 mph keeps the bow pod from switching to and fro. After five
        // seconds at 21 mph it pauses, at 17 it stays paused, and at 14 it starts again.
        if (s_u32PodIsBowMounted != 0 && s_bPodAutoRetracted &&
            speed < static_cast<float>(dConvertToInternal(15.0, D_SPEED, U_MPH))) {
          s_bPodAutoRetracted = FALSE;
          T_N_HISTORY_vDeployAction();
        }
      } else if (s_u32PodIsBowMounted != 0) {
        const float limit = static_cast<float>(dConvertToInternal(20.0, D_SPEED, U_MPH));
        // Started once and not restarted by further fast readings, so the 5 seconds run from the
        // first one above the limit. One reading at or below 20 mph cancels it.
        if (speed > limit && !s_bRunning(HISTORY_TIMER_POD_AUTO_RETRACT))
          s_vStart(HISTORY_TIMER_POD_AUTO_RETRACT, 5000, 0, SEMA_TIMER_POD_AUTO_RETRACT);
        else if (speed <= limit && s_bRunning(HISTORY_TIMER_POD_AUTO_RETRACT))
          s_vStop(HISTORY_TIMER_POD_AUTO_RETRACT);
      } else if (!s_bSweepSpeedAlarmWait && !s_bSimulationLike()) {
        S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, speed, s_dbfSpeedAlarm);
      }
      break;
    }
    case FCID("SADS"):
    case FCID("YADS"):
      s_fAutoDeploySpeed = std::isfinite(v.fVal) ? v.fVal : 0.0f;
      // Below 0.1 the automatic question is off, and a set speed the boat already exceeds does not
      // arm it. At speed 3 a setting of 5 arms it and 2 does not; an equal setting does.
      s_bMSSAutoDeploy = s_fAutoDeploySpeed < 0.1f || s_fAutoDeploySpeed < s_fCurrentSpeed ? FALSE : TRUE;
      if (s_bMSSAutoDeploy) s_vOfferDeploy(view, true);
      break;
    case FCID("SSAS"):
      s_dbfSpeedAlarm = s_u32PodIsBowMounted != 0 || !std::isfinite(v.fVal) ? 0.0f : v.fVal;
      if (s_u32PodIsBowMounted == 0 && s_bMSSDeployed) {
        // An alarm speed that is off or above the boat's speed is compared at once. If the boat is
        // already at or over it, the comparison waits 5 seconds, and s_bSweepSpeedAlarmWait holds
        // back the one made for each speed reading meanwhile.
        if (s_dbfSpeedAlarm < 0.1f || s_dbfSpeedAlarm > s_fCurrentSpeed) {
          S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, s_fCurrentSpeed, s_dbfSpeedAlarm);
        } else {
          s_vStart(HISTORY_TIMER_SWEEP_SPEED_ALARM, 5000, 5000, SEMA_TIMER_SWEEP_SPEED_ALARM);
          s_bSweepSpeedAlarmWait = TRUE;
        }
      }
      break;
    case FCID("YASS"): s_vSweepSetting(s); break;
    case FCID("YISS"):
      // The isolated sector is kept twice. Quick sweeps change the live values but not the saved
      // ones, so the isolated sector stays known while they run.
      s_MSSObject.s32SweepStart = s_MSSObject.s32SweepStartSaved = s_s32StartFromItem(s);
      s_u8IsolateSweepSetuped = 0;
      break;
    case FCID("YISR"):
      s_MSSObject.s32SweepRange = s_MSSObject.s32SweepRangeSaved = s_s32Range(s);
      s_u8IsolateSweepSetuped = 0;
      break;
    case FCID("YQSS"): {
      // -1 carries no start and is ignored.
      if (s == -1) break;
      const U32 setting = s_MSSObject.SweepingSetting;
      const S32 start = s_s32StartFromItem(s);
      if (s > 0 || setting != SWEEP_SETTING_OFF) {
        // From QUICK_SWEEP_IN_ISOLATE_SETTING up, the value moves the displayed sector and leaves
        // the isolated one alone; up to ISOLATE_SWEEP_SETTING it is the swept sector itself. A
        // setting between the two takes neither. YQSR divides its range the same way.
        if (setting >= QUICK_SWEEP_IN_ISOLATE_SETTING) s_MSSObject.s32SweepDisplayStart = start;
        else if (setting <= ISOLATE_SWEEP_SETTING) s_MSSObject.s32SweepStart = start;
      } else {
        s_MSSObject.s32SweepStart = start;
      }
      break;
    }
    case FCID("YQSR"): {
      if (s < 1) break;
      const U32 setting = s_MSSObject.SweepingSetting;
      if (setting >= QUICK_SWEEP_IN_ISOLATE_SETTING) s_MSSObject.s32SweepDisplayRange = s_s32Range(s);
      else if (setting <= ISOLATE_SWEEP_SETTING) s_MSSObject.s32SweepRange = s_s32Range(s);
      break;
    }
    case FCID("YQSO"):
      if (u == 1) SONAR_SEAM(U_KEYBOARD_bUnregisterKeys)(M_HISTORY, 0x8);
      break;
    case FCID("YSPL"):
      s_MSSObject.SweepStatus = u;
      if (s_bSweepView(view) && u == SIDE_SWEEP) {
        s_bClearMSSBuffer = TRUE;
        s_s32PPISector = 1200;
      }
      break;
    case FCID("SMSS"):
    case FCID("SMSN"):
    case FCID("SMSL"):
      // The other two items have no copy here; they share the case because the filters must be set
      // up again for them too.
      if (pMsg->FourCharId == FCID("SMSL")) s_u32SweepScanFilter = u;
      T_N_HISTORY_vInitPPIFilters();
      s_bPPIDisplayReset = TRUE;
      break;
    case FCID("SMSC"):
      s_u32SweepscanColor = u;
      s_bPPIDisplayReset = TRUE;
      break;
    case FCID("SMTM"):
      s_bSweepTerrainMode = u != 0 ? TRUE : FALSE;
      s_bPPIDisplayReset = TRUE;
      // The terrain mode changes the data derived from the echoes, not just their drawing, so a
      // display reset alone would not do.
      T_N_HISTORY_vRecalculateMSSData();
      break;
    case FCID("SSPS"):
    case FCID("YSPS"):
      // Accepts the powers of two up to 16; another value keeps the old factor, though the display
      // is still reset.
      if (u == 1 || u == 2 || u == 4 || u == 8 || u == 16) s_u32PPISectorStepFactor = u;
      s_bPPIDisplayReset = TRUE;
      break;
    case FCID("SSPO"):
      if (u >= PPI_VIEW_FULL && u <= PPI_VIEW_RIGHT) {
        // Held aside for half a second, so stepping through the choices redraws the display once,
        // for the last of them.
        s_u32TempPPIViewOffset = u;
        s_vStart(HISTORY_TIMER_MSS_VIEW_OFFSET, 500, 0, SEMA_TIMER_MSS_VIEW_OFFSET);
      }
      break;
    case FCID("SSPB"):
      // The item is held at 3. The write comes back as 3 and is not repeated, so this does not
      // loop.
      if (u != 3) H_DATABASE_bUpdateValueU32(FCID("SSPB"), 3, P_NORMAL);
      s_bPPIDisplayReset = TRUE;
      break;
    case FCID("MHLE"): s_u32360HeadingOffsetEnabled = u; break;
    case FCID("SMHL"):
    case FCID("YMHL"): s_s32HeadingOffsetDegrees = s; break;
    case FCID("SARM"): s_bMSSAutoRetract = u != 0 ? TRUE : FALSE; break;
    case FCID("SNIM"): s_bNavInMSS = u != 0 ? TRUE : FALSE; break;
    case FCID("YMSC"):
      s_u32NumberOf360Clients = u;
      log_me("[%d]: t_n_history - YMSC set to %d\n", __LINE__, static_cast<int>(u));
      break;
    case FCID("CVEW"): {
      // The new view is taken from the item and used throughout this case instead of the current
      // view read above, which may still be the one being left.
      const LAYER_ID next = static_cast<LAYER_ID>(s);
      T_N_HISTORY_vSetMSSIconYOffset(0);
      H_DATABASE_bUpdateValueBoolean(FCID("SMVW"), s_bMSSDeployed && s_bSweepView(next) ? TRUE : FALSE, 0);
      if (!s_bSimulationLike()) SONAR_SEAM(L_SEMA_Signal)(SEMA_NVRAM_UPDATE);
      if (s_bMSSDeployed) {
        T_N_HISTORY_vHandleSweepingStatus(next);
        s_u8IsolateSweepSetuped = 0;
      } else if (s_bSweepView(next) ||
                 (T_N_HISTORY_bIsSideImageViewWithoutSplit(next) && T_N_HISTORY_bSweepingUsedAsSide())) {
        // A view the pod serves: with a pod connected outside playback, its question or the
        // bow pod's pause note.
        if (!s_bMSSConnected || C().u32SystemState == STATE_PLAYBACK_RUN) break;
        T_N_HISTORY_vClearMessage();
        s_u8IsolateSweepSetuped = 0;
        const T_N_HISTORY_PAUSED_PANE pane = T_N_HISTORY_PausedPane(next);
        // A sweep view asks to deploy unless the speed rule holds the bow pod back, in which case
        // the pause note is shown instead. Otherwise, as in a side image view served by a pod that
        // is not held back, a leftover note is removed.
        if (s_bSweepView(next) && !s_bPodAutoRetracted) s_vAskLocal(pane);
        else if (s_bPodAutoRetracted && s_u32PodIsBowMounted != 0)
          SONAR_SEAM(T_MESSAGEBOX_vSetupLocalBasicMessage)(s_pcPaused(), 0, pane.u32Fcid, pane.eSplit);
        else SONAR_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(s_pcPaused());
      } else {
        T_N_HISTORY_vClearMessage();
      }
      break;
    }
    case FCID("SLNG"):
      // The sweep view's question again, in the new language.
      if (s_bMSSWaitConfirm) {
        // Both wordings are removed, so it does not matter for which mount the question was asked.
        SONAR_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(T_MESSAGEBOX_pcText(g_apHistory360Messages[0]));
        SONAR_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(T_MESSAGEBOX_pcText(g_apHistory360Messages[1]));
        s_vAskLocal(s_QuestionPane(view));
      }
      break;
    default: break;
  }
}

// Timer half of the module: each semaphore is the end of a wait begun in T_N_HISTORY_vPodNewData
// or s_vPodEvent. The timer is stopped first, so one started with a repeat time acts once.
void T_N_HISTORY_vPodTimer(SEMA sema) {
  switch (sema) {
    case SEMA_TIMER_DEPLOYMENT_MSG:
      log_me("[%d]: t_n_history - received SEMA_TIMER_DEPLOYMENT_MSG\n", __LINE__);
      s_vStop(HISTORY_TIMER_START_SWEEPING);
      T_N_HISTORY_vClearAlarm(DEPLOYMENT_ALARM);
      break;
    case SEMA_TIMER_RETRACT_WAIT:
      s_vStop(HISTORY_TIMER_RETRACT_DONE);
      log_me("[%d]: t_n_history - <ZMK> check MSS, have not finished retracting in 7 seconds\n", __LINE__);
      T_N_HISTORY_vAlarm(RETRACTION_ALARM);
      break;
    case SEMA_TIMER_MSS_DEPTH: {
      if (s_u32PodIsBowMounted != 0) break;
      s_vStop(HISTORY_TIMER_MSS_DEPTH);
      U32 depth = 0;
      BOOLEAN bValid = FALSE;
      if (!H_DATABASE_bFetchU32(FCID("SMDD"), &depth, &bValid, nullptr) || bValid == FALSE) break;
      // Depths 1 to 100 are passed on as YMSD. 0 means retract and goes out as YMRR, whose case
      // above starts the 7 second limit; anything larger is ignored.
      if (depth >= 1 && depth <= 100) {
        H_DATABASE_bUpdateValueU32(FCID("YMSD"), depth, P_NORMAL);
      } else if (depth == 0) {
        log_me("[%d]: t_n_ping - update YMRR to 1\n", __LINE__);
        H_DATABASE_bUpdateValueBoolean(FCID("YMRR"), TRUE, P_NORMAL);
      }
      break;
    }
    case SEMA_TIMER_MSS_VIEW_OFFSET:
      s_vStop(HISTORY_TIMER_MSS_VIEW_OFFSET);
      s_bPPIDisplayReset = TRUE;
      // Stored in the saved offset as well, because s_vSweepSetting goes back to that one when the
      // sweep setting is turned off.
      s_u32PPIViewOffset = s_u32PPIViewOffsetSaved = s_u32TempPPIViewOffset.load();
      break;
    case SEMA_TIMER_POD_AUTO_RETRACT:
      s_vStop(HISTORY_TIMER_POD_AUTO_RETRACT);
      // Tested again because the pod may have been retracted during the 5 seconds.
      if (s_u32PodIsBowMounted != 0 && s_bMSSDeployed) {
        // Marks this as the speed rule's retraction, not the user's. It silences the sweep view's
        // question and lets the ISPD case deploy again below 15 mph.
        s_bPodAutoRetracted = TRUE;
        T_N_HISTORY_vRetractAction();
      }
      break;
    case SEMA_TIMER_SWEEP_SPEED_ALARM:
      s_vStop(HISTORY_TIMER_SWEEP_SPEED_ALARM);
      // Uses the speed at the end of the wait, so a boat that has slowed down meanwhile is judged
      // by its present speed. Clearing the flag afterwards lets the ISPD case compare again.
      S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, s_fCurrentSpeed, s_dbfSpeedAlarm);
      s_bSweepSpeedAlarmWait = FALSE;
      break;
    case SEMA_TIMER_UNPAUSE_PING: break;  // the ping pause belongs to the deploy action
    default: break;
  }
}
