/*
 * Keeps the sweep status of the 360 unit in step with the view on screen and carries out deploy
 * and retract requests. T_N_HISTORY_vHandleSweepingStatus sorts a view into side or down-looking,
 * 360 or other, and chooses s_MSSObject.SweepStatus from that, but writes it to "YSPL" only on
 * some of its paths. Deploy goes through the same choice before it raises its request, while
 * retract first puts the published area and sweep items back. The flag bLastSonarIsSweepingView
 * links the calls, as it remembers the last kind of sonar view across views that are neither.
 */
#include "sonar/history/ppi/t_n_history_sweep_status.h"

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_alarm.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/t_n_history_queries.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/sonar_seams.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/t_menu_open.h"
#include "ui/dialog/t_messagebox.h"

namespace {

// The messages the history task also removes (t_n_history_alarm): the same texts.
const DB_TEXT_TABLE s_pStopping = g_apHistory360Messages[4];
const DB_TEXT_TABLE s_pRetracting = g_apHistory360Messages[5];
const DB_TEXT_TABLE s_pPaused = g_apHistory360Messages[6];

// Views that are neither side, down-looking nor 360 leave this as it was, so it tells of the last
// view that was one of those.
BOOLEAN s_bNon360SIOrQuadViewLastVisited = FALSE;

// The parameter takes a four-character literal with its terminator, so an id of another length
// does not compile. A failed fetch and a value marked invalid both give the default.
U32 s_u32Item(const char (&id)[5], U32 u32Default) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), &u, &bValid, nullptr) && bValid ? u : u32Default;
}
float s_fItem(const char (&id)[5]) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(FCID(id), &f, &bValid, nullptr) && bValid ? f : 0.0f;
}
void s_vU32(const char (&id)[5], U32 u) { SONAR_SEAM(H_DATABASE_bUpdateValueU32)(FCID(id), u, P_NORMAL); }
void s_vS32(const char (&id)[5], S32 s) { SONAR_SEAM(H_DATABASE_bUpdateValueS32)(FCID(id), s, P_NORMAL); }
void s_vBool(const char (&id)[5], BOOLEAN b) { SONAR_SEAM(H_DATABASE_bUpdateValueBoolean)(FCID(id), b, P_NORMAL); }

bool s_bIs360View(LAYER_ID v) {
  return v == SONAR_PPI_DISPLAY_VIEW_PRIORITY || v == SONAR_PPI_PLUS_2D_VIEW_PRIORITY ||
         v == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY;
}
// Serves only the choice of where the paused note may appear on retract. The sweep status goes by
// T_N_HISTORY_bIsSideOrDownView instead, so a new side view has to be known in both places.
bool s_bIsSideView(LAYER_ID v) {
  switch (v) {
    case SONAR_SIDEVIEW:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case DAVIDEVUZAV_PLUS_SIDESCAN_VIEW_PRIORITY:
    case SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY:
    case DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY:
    case SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY:
    case SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY: return true;
    default: return false;
  }
}
bool s_bSimulated() {
  const U32 state = T_N_HISTORY_pCopies()->u32SystemState;
  return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
}

// A timer that does not exist counts as idle.
bool s_bTimerRunning(HISTORY_TIMER e) {
  TIMER_INFO* t = T_N_HISTORY_pTimer(e);
  return t != nullptr && t->u8TimerState.load() != TMRST_IDLE;
}

// Changes only the local status; whoever wants the unit to follow must write "YSPL" as well.
void s_vSetStatus(U32 u32Status, const char* pcName) {
  s_MSSObject.SweepStatus = u32Status;
  log_me("[%d]: sweepstatus to %s\n", __LINE__, pcName);
}
// The sweeping status a 360 view asks for: in the isolated or quick area, or the full turn.
void s_vSweeping() {
  if (s_MSSObject.SweepingSetting != SWEEP_SETTING_OFF) s_vSetStatus(SWEEP_IN_AREA, "SWEEP_IN_AREA");
  else s_vSetStatus(FULL_SWEEP, "FULL_SWEEP");
}
// Passes on the status as it stands now, so each path of T_N_HISTORY_vHandleSweepingStatus calls
// it after its own choice of status.
void s_vPublishStandIn(BOOLEAN bUsedAsSide) {
  T_N_HISTORY_vSetSweepStandIn(bUsedAsSide, s_bMSSDeployed, s_MSSObject.SweepStatus);
}

}  // namespace

void T_N_HISTORY_vHandleSweepingStatus(LAYER_ID eView) {
  const BOOLEAN bUsedAsSide = s_u32Item("YST3", 0) == 16 ? TRUE : FALSE;
  const bool sideOrDown = T_N_HISTORY_bIsSideOrDownView(eView) != FALSE;
  if (!bUsedAsSide && sideOrDown) {
    s_bNon360SIOrQuadViewLastVisited = TRUE;
    // With more than one 360 client both the local and the published status stay as they are, so
    // the other clients' sweep is not stopped by this view change.
    if (s_u32NumberOf360Clients == 1) {
      s_vSetStatus(SWEEP_NO_PINGING, "SWEEP_NO_PINGING");
      s_vU32("YSPL", s_MSSObject.SweepStatus);
    }
  } else if (bUsedAsSide && sideOrDown) {
    s_bNon360SIOrQuadViewLastVisited = FALSE;
    TIMER_INFO* t = T_N_HISTORY_pTimer(HISTORY_TIMER_SIDE_POSITION_LOCK);
    // A running timer is stopped before the start below, so a quick move between two side views
    // begins the wait again instead of leaving the earlier one to end it.
    if (s_bTimerRunning(HISTORY_TIMER_SIDE_POSITION_LOCK)) {
      SONAR_SEAM(L_TIMER_Stop)(t);
      log_me("[%d]: t_n_history - restart side lock timer\n", __LINE__);
    } else {
      log_me("[%d]: t_n_history - start side lock timer\n", __LINE__);
    }
    SONAR_SEAM(L_TIMER_Start)(t, 2000, 2000, SEMA_TIMER_SIDE_POSTION_LOCK);
    // "YSPL" is not written on this path; only the local status changes while the side lock timer
    // runs.
    s_vSetStatus(SIDE_SWEEP, "SIDE_SWEEP");
    const float fRange = s_fItem("YASR");
    SONAR_SEAM(H_DATABASE_bUpdateValueFloat)(FCID("YSSR"), fRange, P_NORMAL);
    log_me("[%d]: t_n_history - match side scan range to sweeping range (%f)\n", __LINE__, static_cast<double>(fRange));
  } else if (s_bIs360View(eView)) {
    if (s_bTimerRunning(HISTORY_TIMER_SIDE_POSITION_LOCK)) {
      SONAR_SEAM(L_TIMER_Stop)(T_N_HISTORY_pTimer(HISTORY_TIMER_SIDE_POSITION_LOCK));
      log_me("[%d]: t_n_history - stop side lock timer\n", __LINE__);
    }
    s_bNon360SIOrQuadViewLastVisited = FALSE;
    s_vSweeping();
    // Has to follow s_vSweeping, which decides between the full turn and the area; an area sweep
    // skips this call.
    if (s_MSSObject.SweepStatus == FULL_SWEEP) vSetSideBeamRange(TRUE);
    // Read before anything here overwrites it, because the published status, not the local one,
    // tells whether the unit was last asked for a side sweep.
    const U32 published = s_u32Item("YSPL", SWEEP_NO_PINGING);
    log_me("[%d]: t_n_history - last view was sweeping = %d\n", __LINE__,
           static_cast<int>(s_MSSObject.bLastSonarIsSweepingView));
    log_me("[%d]: t_n_history - on a sweeping view and current sweep status is %d\n", __LINE__,
           static_cast<int>(published));
    // When the unit served as side source and "YSPL" still says SIDE_SWEEP, the new status is held
    // back and the start timer runs instead. In any other case, a missing "YSPL" included, it is
    // published at once.
    if (bUsedAsSide && published == SIDE_SWEEP) {
      SONAR_SEAM(L_TIMER_Start)(T_N_HISTORY_pTimer(HISTORY_TIMER_START_SWEEPING), 2000, 2000, SEMA_TIMER_START_SWEEPING);
      log_me("[%d]: t_n_history - start sweep delay timer\n", __LINE__);
    } else {
      s_vU32("YSPL", s_MSSObject.SweepStatus);
    }
    s_MSSObject.bLastSonarIsSweepingView = TRUE;
    s_vPublishStandIn(bUsedAsSide);
    return;
  } else {
    if (s_bTimerRunning(HISTORY_TIMER_SIDE_POSITION_LOCK)) {
      SONAR_SEAM(L_TIMER_Stop)(T_N_HISTORY_pTimer(HISTORY_TIMER_SIDE_POSITION_LOCK));
      log_me("[%d]: t_n_history - not in SI view stop side side lock timer\n", __LINE__);
    }
    // A view without side, down-looking or 360 sonar keeps the sweep going if the last sonar view
    // was a sweeping one. The flag is left alone, so going from a 360 view over such a view to a
    // side view still clears the side pictures below.
    if (s_MSSObject.bLastSonarIsSweepingView) s_vSweeping();
    else if (bUsedAsSide) s_vSetStatus(SIDE_SWEEP, "SIDE_SWEEP");
    else s_vSetStatus(SWEEP_NO_PINGING, "SWEEP_NO_PINGING");
    s_vPublishStandIn(bUsedAsSide);
    return;
  }
  s_vPublishStandIn(bUsedAsSide);
  // Leaving a 360 view for a side or down-looking one: the side pictures start afresh.
  if (s_MSSObject.bLastSonarIsSweepingView) {
    // Dropping the flag makes this happen once per departure; moving on from one side view to
    // another keeps the pictures.
    T_N_HISTORY_vClearSIBuffer();
    s_MSSObject.bLastSonarIsSweepingView = FALSE;
  }
}

void T_N_HISTORY_vDeployAction(void) {
  // Comes before the message is cleared, so during an automatic retraction the request changes
  // nothing, messages included.
  if (s_bPodAutoRetracted) return;
  T_N_HISTORY_vClearMessage();
  // An already deployed unit accepts the request only while the main menu is the current one.
  if (s_bMSSDeployed && s_u32Item("CMNU", NO_MENU) != MAIN_MENU) {
    SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  s_bMSSWaitConfirm = FALSE;
  s_bMSSDeployDialog2Up = FALSE;
  // The same flag that Cancel sets, so an accepted deploy also ends the automatic question.
  s_bAutoDeployUserCancelled = TRUE;
  if (s_bSimulated()) {
    s_vU32("MSSS", 2);
    return;
  }
  if (!s_bMSSDeployed && s_bMSSConnected) {
    T_N_PING_vPausePing(TRUE);
    SONAR_SEAM(L_TIMER_Start)(T_N_HISTORY_pTimer(HISTORY_TIMER_PING_PAUSE), 10000, 0, SEMA_TIMER_UNPAUSE_PING);
    // Set before the call so that a view without sonar counts as following a sweeping one. On such
    // a view the status becomes a full or area sweep instead of SWEEP_NO_PINGING or SIDE_SWEEP.
    s_MSSObject.bLastSonarIsSweepingView = TRUE;
    T_N_HISTORY_vHandleSweepingStatus(SONAR_SEAM(U_VIEW_eCurrentView)());
  }
  // Written here in any case, since some paths of the call above leave the chosen status
  // unpublished.
  s_vU32("YSPL", s_MSSObject.SweepStatus);
  log_me("[%d]: t_n_history - deploy, sweep status sent %d\n", __LINE__, static_cast<int>(s_MSSObject.SweepStatus));
  s_vBool("YMDR", TRUE);
  s_vBool("YMRR", FALSE);
  if (s_u32Item("YST3", 0) == 16) SONAR_SEAM(H_DATABASE_bUpdateValueFloat)(FCID("SSSR"), s_fItem("SASR"), P_NORMAL);
  if (s_u32PodIsBowMounted == 1) s_vU32("MBMS", 1);
}

void T_N_HISTORY_vRetractAction(void) {
  // Read once at the start, so the menu check and the writes at the end act on the same state even
  // if it changes during the sleep.
  const bool bWasNotDeployed = !s_bMSSDeployed;
  if (bWasNotDeployed && s_u32Item("CMNU", NO_MENU) != MAIN_MENU) {
    SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  T_N_HISTORY_vClearMessage();
  if (s_MSSObject.SweepStatus == SWEEP_IN_AREA) T_N_HISTORY_vClearIsolateSweepArea();
  if (s_u32Item("CMNU", NO_MENU) == EVIVERE_MENU) SONAR_SEAM(T_MENU_vRemoveMenus)();
  s_bMSSRetracting = TRUE;

  if (s_bPodAutoRetracted) {
    U32 u32View = s_u32Item("CVEW", 0);
    // The item is unsigned, so the value has to be read as signed to recognise -3, which is
    // replaced by the view now on screen.
    if (static_cast<S32>(u32View) == -3) u32View = static_cast<U32>(SONAR_SEAM(U_VIEW_eCurrentView)());
    const LAYER_ID v = static_cast<LAYER_ID>(u32View);
    // The paused note belongs to a pane showing the unit's picture: a 360 view, or a side view
    // when the unit is the side source. Other views get no note.
    if (s_bIs360View(v) || (T_N_HISTORY_bSweepingUsedAsSide() && s_bIsSideView(v))) {
      const T_N_HISTORY_PAUSED_PANE pane = T_N_HISTORY_PausedPane(v);
      SONAR_SEAM(T_MESSAGEBOX_vSetupLocalBasicMessage)(T_MESSAGEBOX_pcText(s_pPaused), 0, pane.u32Fcid, pane.eSplit);
    }
  } else {
    SONAR_SEAM(T_MESSAGEBOX_vSetupBasicMessage)(T_MESSAGEBOX_pcText(s_u32PodIsBowMounted == 1 ? s_pStopping : s_pRetracting),
                                        15);
  }
  T_N_HISTORY_vSleep(100);

  if (s_bSimulated()) {
    s_vU32("MSSS", 1);
    if (bWasNotDeployed) s_vBool("MSSS", TRUE);
    return;
  }
  // The area and quick-sweep items are put back and a full sweep is published before the retract
  // request goes up, so the next deploy does not start from an old area.
  s_vU32("YISR", 0);
  s_vU32("YISS", 0);
  s_vU32("YASS", 0);
  s_vU32("YQSO", 0);
  s_vS32("YQSS", -1);
  s_vS32("YQSR", -1);
  s_vU32("YSPL", FULL_SWEEP);
  // The deploy request is withdrawn before the retract request is raised, so this sequence does
  // not leave both set.
  s_vBool("YMDR", FALSE);
  log_me("[%d]: t_n_history - retract requested\n", __LINE__);
  s_vBool("YMRR", TRUE);
  if (T_N_HISTORY_bIsSideOrDownView(SONAR_SEAM(U_VIEW_eCurrentView)())) vTriggerAllTotalScreenUpdate();
  if (s_u32PodIsBowMounted == 1) s_vU32("MBMS", 0);
  if (bWasNotDeployed) s_vBool("MSSS", TRUE);
}

void T_N_HISTORY_vAutoDeployUserCancelled(void) {
  s_bAutoDeployUserCancelled = TRUE;
  s_bMSSDeployDialog2Up = FALSE;
}

BOOLEAN T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited(void) { return s_bNon360SIOrQuadViewLastVisited; }

T_N_HISTORY_PAUSED_PANE T_N_HISTORY_PausedPane(LAYER_ID eView) {
  // The cases are plain layer numbers, so a renumbering of LAYER_ID must be carried over here by
  // hand. View 55, for example, gives "SZCS" and the left pane, while an unlisted view gives item
  // 0 and the full window.
  switch (static_cast<S32>(eView)) {
    case 28:
    case 30: return {FCID("SZP2"), SPLIT_RIGHT_WINDOW};
    case 33: return {FCID("SZDS"), SPLIT_RIGHT_WINDOW};
    case 36: return {FCID("SZD3"), SPLIT_RIGHT_WINDOW};
    case 55: return {FCID("SZCS"), SPLIT_LEFT_WINDOW};
    case 56:
    case 59: return {FCID("SZC2"), SPLIT_RIGHT_WINDOW};
    case 61: return {FCID("SZC4"), SPLIT_RIGHT_WINDOW};
    default: return {0, SPLIT_FULL_WINDOW};
  }
}

void T_N_HISTORY_vResetSweepStatus(void) { s_bNon360SIOrQuadViewLastVisited = FALSE; }
