// The sonar history task driven on the test's thread: its start in order with the timers in
// table order and the fatal path without timers, the list it waits on, its commands (shutdown
// in the middle of a drain, keys, the bottom-range slider, reset), its timers and the
// transducer change for every element selection in simulation and normal run.
#include <gtest/gtest.h>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/views/s_views.h"
#include "support/child_process.h"
#include "support/history_task_rig.h"
#include "support/log_capture.h"

namespace {

class HistoryLoop : public HistoryTask {
 protected:
  // The three mailbox items the start waits for appear at the 5 ms polls after the 2 s sleep.
  // More writes at the sleeps may be given.
  static void Start(U32 u32State = STATE_NORMAL_RUN, const std::vector<HistoryRecord::Write>& more = {}) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), u32State, P_NORMAL);
    g_history.writesOnSleep = {{2, FCID("TVUE"), 6}, {3, FCID("TPNG"), 12}, {4, FCID("TSNR"), 13}};
    g_history.writesOnSleep.insert(g_history.writesOnSleep.end(), more.begin(), more.end());
    T_N_HISTORY_vStart();
  }
  static void Post(void* m, U32 priority = 3) { ASSERT_EQ(L_MBOX_Send(M_HISTORY, m, priority, 0), 0); }
  static void* Command(CMD_ID cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    m->Cmd = cmd;
    return m;
  }
  static void* NewData(const char (&id)[5], U32 value) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FCID(id);
    m->dbValue = DB_VALUE_U32(value);
    m->bValid = TRUE;
    return m;
  }
  static void* Key(U32 key) {
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = key;
    m->state = KEY_DOWN;
    return m;
  }
};

TEST_F(HistoryLoop, StartRunsItsStepsInOrder) {
  while (L_SEMA_WaitTicks(SEMA_TNHIST_WAIT, 0) == 0) {
  }
  H_PPI_MOTOR_vResetForTest();
  H_DATABASE_bUpdateValueU32(FCID("YSPS"), 2, P_NORMAL);
  LogCapture log;
  Start(STATE_NORMAL_RUN, {{4, FCID("YSPS"), 3}});
  EXPECT_EQ(log.count("T_N_HISTORY_vMain: LWP ID "), 1u);
  // The registration's 2 s, then the polls of "TVUE", "TPNG", "TSNR" every 5 ms.
  EXPECT_EQ(g_history.sleeps, (std::vector<U32>{2000, 5, 5, 5}));
  EXPECT_EQ(g_history.count("timer allocate"), 10u);
  EXPECT_TRUE(gbSonarWindowsSetup);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TNHIST_WAIT, 0), 0);
  EXPECT_EQ(U("ICCV"), TRUE);
  EXPECT_EQ(U("YASS"), 0u);
  EXPECT_EQ(U("TSMG"), 31u);
  // Last, the 360 motor model at its start, with the step factor "YSPS" holds after the polls.
  const PPI_MOTOR_STATE motor = H_PPI_MOTOR_GetState();
  EXPECT_TRUE(motor.bInitialized);
  EXPECT_TRUE(motor.bRotatingClockwise);
  EXPECT_EQ(motor.s32CurrentPPIPosition, PPI_MOTOR_START_POSITION);
  EXPECT_EQ(motor.u32StepFactor, 3u);
  // Beams, stores and blending.
  for (U32 b = 0; b < 5; b++) EXPECT_EQ(s_sBeamInfo[b].pTSUStore, &TSUStore[b]) << b;
  EXPECT_EQ(s_sBeamInfo[5].pTSUStore, nullptr);
  EXPECT_EQ(s_sBeamInfo[0].beamBlend, 5);
  EXPECT_EQ(s_sBeamInfo[1].beamBlend, 5);
  EXPECT_EQ(s_sBeamInfo[0].pfBlend, &colorBlend83);
  EXPECT_EQ(s_sBeamInfo[1].pfBlend, &colorBlend200);
  EXPECT_EQ(TSUStore[0].u32ColumnsInUse, 0u);
  for (const SONAR_WINDOW& w : SonarViewInfo.Window) {
    ASSERT_NE(w.ScreenHistory.pBmp, nullptr);
    EXPECT_EQ(w.ScreenHistory.pBmp->pixels_wide, 1044);
    EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 0);
    EXPECT_EQ(w.ScreenHistory.Resource, static_cast<U32>(RES_HISTORY));
  }
  EXPECT_TRUE(SiZoomWin.bForceUpdate);
  EXPECT_EQ(SiZoomWin.Bitmap.pixels_wide, 432);
  EXPECT_EQ(DiZoomWin.Bitmap.pixels_high, 300);
}

TEST_F(HistoryLoop, NoTimerAtStartStopsTheUnit) {
  ChildResult r = TEST_RunInChild([] {
    g_history.timersLeft = 3;
    Start();
  });
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find("No timers available"), std::string::npos) << r.out;
}

TEST_F(HistoryLoop, WaitListFollowsTheLiveStripViewsAndTheCursor) {
  Start();
  DropMail();
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  struct Case {
    U32 enabled, network, lvs, zoomLvs;
    BOOLEAN updateable, cursor;
    S32 view;
    const char* list;
  } cases[] = {
      {1, 0, 100, 85, TRUE, FALSE, 21, "lvs"},    {1, 0, 100, 85, FALSE, FALSE, 21, "nolvs"},
      {1, 0, 0, 85, TRUE, FALSE, 21, "nolvs"},    {1, 0, 100, 0, TRUE, FALSE, 21, "nolvs"},
      {1, 0, 0, 0, FALSE, FALSE, 52, "lvs"},      {1, 0, 0, 0, FALSE, FALSE, 77, "lvs"},
      {1, 0, 0, 0, FALSE, TRUE, 69, "lvs"},       {1, 0, 0, 0, FALSE, TRUE, 70, "lvs"},
      {1, 0, 0, 0, FALSE, FALSE, 69, "nolvs"},    {1, 0, 0, 0, FALSE, TRUE, 21, "nolvs"},
      {0, 4, 0, 0, FALSE, FALSE, 21, "nolvs"},    {0, 0, 100, 85, TRUE, FALSE, 52, "mailbox"},
  };
  for (const Case& k : cases) {
    c.db_SonarEnabled = k.enabled;
    c.u32NetworkPingMask = k.network;
    SonarViewInfo.u32LVSWidth = k.lvs;
    c.u32SonarZoomLvsWidth = k.zoomLvs;
    bLvsWindowUpdateable = k.updateable;
    T_N_HISTORY_pAddState()->bCursorActive = k.cursor;
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), k.view, P_NORMAL);
    const SEMA* list = T_N_HISTORY_pWaitList();
    std::vector<SEMA> v;
    for (const SEMA* p = list; *p != 0; p++) v.push_back(*p);
    const std::string got = v.size() == 1 ? "mailbox" : v[2] == SEMA_LVS ? "lvs" : "nolvs";
    EXPECT_EQ(got, k.list) << "view " << k.view << " lvs " << k.lvs << " cursor " << int(k.cursor);
    EXPECT_EQ(v[0], SEMA_MBOX_HISTORY);
    if (got == "lvs") {
      EXPECT_EQ(v.size(), 13u);
      EXPECT_EQ(std::count(v.begin(), v.end(), SEMA_TIMER_UNPAUSE_PING), 0);
    }
    if (got == "nolvs") {
      EXPECT_EQ(v.size(), 13u);
      EXPECT_EQ(v.back(), SEMA_TIMER_UNPAUSE_PING);
    }
  }
  bLvsWindowUpdateable = FALSE;
}

TEST_F(HistoryLoop, ShutdownDropsLaterNoticesOfItsDrainButNotKeys) {
  Start();
  DropMail();
  T_N_HISTORY_pCopies()->u8PalebarLevel = 1;
  T_N_HISTORY_vSetEnhanceDialog(ENHANCE_DIALOG_SI, TRUE, 0);
  Post(Command(CMD_ID_SHUTDOWN));
  Post(NewData("SSWF", 77));
  Post(Key(HISTORY_KEY_EXIT));
  T_N_HISTORY_vHandleSemaphore(SEMA_MBOX_HISTORY);
  EXPECT_TRUE(T_N_HISTORY_bShutDown());
  EXPECT_EQ(T_N_HISTORY_pCopies()->u8PalebarLevel, 1) << "the notice behind the shutdown is freed unread";
  EXPECT_FALSE(T_N_HISTORY_bEnhanceDialogActive(ENHANCE_DIALOG_SI)) << "the key closed the open dialog";
  EXPECT_EQ(L_MBOX_Receive(M_HISTORY), nullptr) << "the whole drain";
}

TEST_F(HistoryLoop, KeyRecomputesTheRangesOnlyWithoutManualRangeAndCursor) {
  Start();
  DropMail();
  struct Case {
    BOOLEAN manual, cursor;
    bool ranges;
  } cases[] = {{FALSE, FALSE, true}, {TRUE, FALSE, false}, {FALSE, TRUE, false}};
  T_N_HISTORY_vResetRanges();  // no upper range computed yet: each case's new one is
  constexpr float UNSET = -7.0f;  // no range the selection can choose
  constexpr U32 NO_DIGITS = 0xDEAD;
  float upper = 0.5f;
  for (const Case& k : cases) {
    g_history.calls.clear();
    SonarViewInfo.Window[0].bManualDepthRange = k.manual;
    T_N_HISTORY_pAddState()->bCursorActive = k.cursor;
    SonarViewInfo.Window[0].fLowerDisplayedMetres = UNSET;
    SonarViewInfo.Window[0].fUpperDisplayedMetres = upper += 1.0f;  // a new upper range each time
    SonarViewInfo.Window[0].u32UpperDigits = NO_DIGITS;
    T_N_HISTORY_vSetEnhanceDialog(ENHANCE_DIALOG_SI, TRUE, 0);
    Post(Key(HISTORY_KEY_EXIT));
    T_N_HISTORY_vHandleSemaphore(SEMA_MBOX_HISTORY);
    EXPECT_FALSE(T_N_HISTORY_bEnhanceDialogActive(ENHANCE_DIALOG_SI)) << "the key is handled first";
    const float lower = SonarViewInfo.Window[0].fLowerDisplayedMetres;
    const U32 digits = SonarViewInfo.Window[0].u32UpperDigits;
    if (k.ranges) {
      EXPECT_GT(lower, 0.0f) << "a lower range chosen";
      EXPECT_NE(digits, NO_DIGITS) << "and the displayed ranges computed";
    } else {
      EXPECT_EQ(lower, UNSET) << "manual " << int(k.manual) << " cursor " << int(k.cursor);
      EXPECT_EQ(digits, NO_DIGITS) << "manual " << int(k.manual) << " cursor " << int(k.cursor);
    }
    EXPECT_TRUE(g_history.calls.empty());
  }
  SonarViewInfo.Window[0].bManualDepthRange = FALSE;
}

TEST_F(HistoryLoop, RunSystemRegistersTheBottomRangeSliderWithBottomLock) {
  Start();
  DropMail();
  for (BOOLEAN lock : {TRUE, FALSE}) {
    g_history.calls.clear();
    SonarViewInfo.bBottomLockZoom = lock;
    Post(Command(CMD_ID_RUN_SYSTEM));
    Post(Command(CMD_ID_DISPLAY_SCREEN));  // any other command is freed unread
    T_N_HISTORY_vHandleSemaphore(SEMA_MBOX_HISTORY);
    const std::string want = lock ? "hot slider Bottom Range 52 SSBR 1 31 1" : "hot remove Bottom Range 31 1";
    EXPECT_EQ(g_history.calls, std::vector<std::string>{want});
  }
}

TEST_F(HistoryLoop, TimersRestartAndStop) {
  Start();
  DropMail();
  g_history.calls.clear();
  Notice("LSTS", 4);
  EXPECT_EQ(g_history.calls, (std::vector<std::string>{"timer stop 0", "timer start 0 2000 2000 189"}));
  // The side-lock timer publishes the sweep status only while it runs.
  g_history.calls.clear();
  T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_SIDE_POSTION_LOCK);
  EXPECT_TRUE(g_history.calls.empty());
  HISTORY_Timer(2)->u8TimerState = TMRST_CYCLING;
  H_DATABASE_bUpdateValueU32(FCID("YSPL"), 0, P_NORMAL);
  T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_SIDE_POSTION_LOCK);
  EXPECT_EQ(g_history.calls, std::vector<std::string>{"timer stop 2"});
  EXPECT_EQ(U("YSPL"), 1u);
  g_history.calls.clear();
  T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_START_SWEEPING);
  EXPECT_EQ(g_history.calls, std::vector<std::string>{"timer stop 4"});
  // The pod's timers go to the pod (the ping pause is the deploy action's: the pod leaves it);
  // the deployment depth timer stops and takes the peer's depth. The live strip asks for a
  // redraw.
  H_DATABASE_bUpdateValueU32(FCID("SMDD"), 40, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YMSD"), 7, P_NORMAL);
  HISTORY_Timer(1)->u8TimerState = TMRST_CYCLING;
  g_history.calls.clear();
  T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_UNPAUSE_PING);
  EXPECT_TRUE(g_history.calls.empty());
  EXPECT_EQ(U("YMSD"), 7u);
  T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_MSS_DEPTH);
  EXPECT_EQ(g_history.calls, std::vector<std::string>{"timer stop 1"});
  EXPECT_EQ(U("YMSD"), 40u);
  Redrawn();
  T_N_HISTORY_vHandleSemaphore(SEMA_LVS);
  EXPECT_TRUE(Redrawn());
}

// The transducer change for every element selection: the transducer layer first walks every
// row off, then takes the 2D transducer ("YST1" 15), the down-looking one ("YST2" 15) and the
// side-looking one ("YST3" 26) into its slots as the selection holds their sources, enables the
// combined views the selection allows and, with the 360 source, the 360 views of transducer 16
// (the simulator's, or "YST4" in normal run). Only the side source takes the 360 sweep status
// along.
TEST_F(HistoryLoop, TransducerChangeCallsInOrderForEverySelection) {
  for (U32 state : {STATE_SIMULATION, STATE_NORMAL_RUN}) {
    for (U32 selection : {0x1u, 0x3u, 0x7u, 0xFu}) {
      H_DATABASE_vInit();
      T_N_HISTORY_vReset();
      g_history = HistoryRecord{};
      Start(state);
      DropMail();
      H_DATABASE_bUpdateValueU32(FCID("YST1"), 15, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("YST2"), 15, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("YST3"), 26, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("YST4"), 16, P_NORMAL);
      H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, P_NORMAL);
      DropMail();
      T_N_HISTORY_pCopies()->db_SonarElementSelect = selection;
      T_N_HISTORY_pCopies()->u32LocalTransducer = 15;
      S_TRANSDUCER_vResetEnable();
      s_MSSObject.SweepStatus = FULL_SWEEP;
      g_history.calls.clear();
      g_history.enables.clear();
      T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_TRANSELECTION);
      const std::string what = "state " + std::to_string(state) + " selection " + std::to_string(selection);
      EXPECT_EQ(g_history.calls, std::vector<std::string>{"timer stop 0"}) << what;
      // Every row walked off before any is enabled.
      const size_t rows = u32DownLookingRows + u32ImagingDIRows + u32ImagingSIRows + u32OrbiviewRows +
                          u32CompositeRows + u32Composite360Rows;
      ASSERT_GE(g_history.enables.size(), rows) << what;
      size_t off = 0;
      while (off < g_history.enables.size() && !g_history.enables[off].bEnable) off++;
      EXPECT_GE(off, rows) << what;
      EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(0), 15) << what;
      EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(1), selection & 2 ? 15 : 0) << what;
      EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(2), selection & 4 ? 26 : 0) << what;
      // "YST2" 15 is a true down-looking transducer: its views are enabled once, the side
      // transducer does not enable them again.
      EXPECT_EQ(g_history.enabled(vChartPlusDIView), selection & 2 ? 1u : 0u) << what;
      // The combined views of the selected sources (rows of 15 and 26 on sources 0x3, of 26 on 0x7).
      EXPECT_EQ(g_history.enabled(vViewNadiviewPlus2D) != 0, (selection & 3) == 3) << what;
      EXPECT_EQ(g_history.enabled(vViewNadiviewPlusSIPlusSonar) != 0, (selection & 7) == 7) << what;
      EXPECT_EQ(g_history.enabled(vViewPPIDisplay), selection & 8 ? 1u : 0u) << what;
      EXPECT_EQ(g_history.enabled(vViewPPIDisplay2DCombo), selection & 8 ? 1u : 0u) << what;
      // The side source takes the sweep status along (no side transducer on 16: no pinging).
      EXPECT_EQ(s_MSSObject.SweepStatus.load(), selection & 4 ? SWEEP_NO_PINGING : FULL_SWEEP) << what;
    }
  }
}

TEST_F(HistoryLoop, TransducerChangeWithout360TransducerInNormalRun) {
  Start(STATE_NORMAL_RUN);
  DropMail();
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YST4"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 0, P_NORMAL);
  T_N_HISTORY_pCopies()->db_SonarElementSelect = 0x9;
  S_TRANSDUCER_v2DEnable(15);  // the slot a 2D enable would empty
  g_history.calls.clear();
  g_history.enables.clear();
  T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_TRANSELECTION);
  EXPECT_EQ(g_history.enabled(vViewPPIDisplay), 0u);
  EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(0), 15) << "no 2D enable without a 2D transducer";
  EXPECT_EQ(g_history.enabled(vViewPPIDisplay2DCombo), 0u) << "the 360 combined view needs its transducer";
  EXPECT_FALSE(g_history.enables.empty()) << "the rows were walked";
}

}  // namespace
