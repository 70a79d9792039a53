// The history task's side of the 360 pod: pod states, events and their timers, the bow pod's
// speed rule, the deployment depth, the deployment count warnings, the sweep-area items and the
// bounds of every value that comes from a peer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_alarm.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_ping.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/ppi/t_n_history_ppi_menus.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/process/s_depthalarm.h"
#include "sonar/sonar_seams.h"
#include "base/menu_priority.h"
#include "support/child_process.h"
#include "support/history_task_rig.h"
#include "support/log_capture.h"
#include "support/menu_task_rig.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/t_menu.h"
#include "support/ppi_doubles.h"
#include "support/service_fixture.h"
#include "support/wide_text.h"

namespace {

FOURCHARID Id(const char* p) {
  return static_cast<U32>(static_cast<U8>(p[0])) | static_cast<U32>(static_cast<U8>(p[1])) << 8 |
         static_cast<U32>(static_cast<U8>(p[2])) << 16 | static_cast<U32>(static_cast<U8>(p[3])) << 24;
}

// The limits of an item of the "360 Sonar Settings" submenu in the menu task's registry, or
// "(missing)".
std::string SubLimits(const char* title) {
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  for (int k = 0; k < MENU_NUM_SUB_MENUS; k++) {
    if (!s.subMenuRegistered[k] || s.subMenus[k].name == nullptr || strcmp(s.subMenus[k].name[0], "360 Sonar Settings") != 0)
      continue;
    for (const menu_item& i : s.subMenus[k].items) {
      if (i.pMenuTitle == nullptr || strcmp(i.pMenuTitle[0], title) != 0) continue;
      std::string out;
      char b[64];
      for (const MENU_LIMITS* l = i.parameters.slider.pLimits; l != nullptr; l++) {
        snprintf(b, sizeof b, "%s%u:%g..%g/%g", out.empty() ? "" : " ", static_cast<unsigned>(l->Units),
                 static_cast<double>(l->fMinimum), static_cast<double>(l->fMaximum), static_cast<double>(l->fIncrement));
        out += b;
        if (l->Units == U_NONE) break;
      }
      return out;
    }
  }
  return "(missing)";
}

// Timer indexes of the task.
const std::string DEPTH = "1", SPEED = "3", DEPLOY_MSG = "4", VIEW_OFFSET = "5", RETRACT = "7", AUTO = "8";

class PpiPod : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetPPI();
    T_N_HISTORY_vResetPod();
    S_DEPTHALARM_vResetForTest();
    T_N_HISTORY_vSetSleep(HISTORY_RecordSleep);
    g_history = HistoryRecord{};
    SONAR_vSetSeams(&HISTORY_RecordingSeams());
    T_N_HISTORY_vAllocateTimers();  // the rig's timers, in the task's order
    TEST_vResetPPIRecord();
    SONAR_vSetSeams(&TEST_PPISeams());
    T_N_HISTORY_pCopies()->u32SystemState = STATE_NORMAL_RUN;
    R().eView = SONAR_2D_VIEW_PRIORITY_FOR_TESTS;
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = -1;
    s_MSSObject.s32SweepStartSaved = -1;
  }
  void TearDown() override {
    SONAR_vSetSeams(nullptr);
    T_N_HISTORY_vSetSleep(nullptr);
    T_N_PING_vPausePing(FALSE);
  }
  static constexpr LAYER_ID SONAR_2D_VIEW_PRIORITY_FOR_TESTS = static_cast<LAYER_ID>(5);
  static TEST_PPI_RECORD& R() { return TEST_PPIRecord(); }
  static void N(const char* id, U32 value) {
    MESSAGE_NEW_DATA m{};
    m.FourCharId = Id(id);
    m.dbValue = DB_VALUE_U32(value);
    m.bValid = TRUE;
    T_N_HISTORY_vPodNewData(&m);
  }
  static void NF(const char* id, float value) {
    MESSAGE_NEW_DATA m{};
    m.FourCharId = Id(id);
    m.dbValue = DB_VALUE_FLOAT(value);
    m.bValid = TRUE;
    T_N_HISTORY_vPodNewData(&m);
  }
  static void W(const char* id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(Id(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void WB(const char* id, BOOLEAN b) {
    H_DATABASE_bUpdateEverythingBoolean(Id(id), b, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static U32 Get(const char* id) {
    U32 u = 0xDEADBEEF;
    H_DATABASE_bFetchU32(Id(id), &u, nullptr, nullptr);
    return u;
  }
  static bool Bool(const char* id) {
    BOOLEAN b = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(Id(id), &b, nullptr, nullptr)) << id;
    return b != FALSE;
  }
  static float Mph(double v) { return static_cast<float>(dConvertToInternal(v, D_SPEED, U_MPH)); }
};

TEST_F(PpiPod, DeployedInTheSimulationAndNothingForStateZero) {
  LogCapture log;
  T_N_HISTORY_pCopies()->u32SystemState = STATE_SIMULATION;
  N("YMSS", 2);
  EXPECT_TRUE(s_bMSSDeployed);
  EXPECT_TRUE(s_bMSSConnected);
  EXPECT_EQ(log.count("MSS Deployed"), 1u);
  EXPECT_EQ(R().count("main+ Deploy 360 Sonar Accessories 453"), 1);
  EXPECT_EQ(R().count("main+ Retract 360 Sonar Accessories 454"), 1);
  EXPECT_EQ(R().count("menu+ Isolate Sweep Area 24 1 59"), 1);
  EXPECT_EQ(R().count("menu+ Retract 30 2 1"), 1);
  EXPECT_EQ(Get("MBMS"), 1u);
  // State 0 in the simulation changes nothing; values outside 0-2 are no state.
  R().calls.clear();
  N("YMSS", 0);
  N("MSSS", 3);
  N("YMSS", 0xFFFFFFFF);
  EXPECT_TRUE(s_bMSSDeployed);
  EXPECT_TRUE(s_bMSSConnected);
  EXPECT_TRUE(R().calls.empty());
}

TEST_F(PpiPod, RetractedPodTakesTheDeployMenusAway) {
  N("YMSS", 2);
  T_N_HISTORY_vSetCursorActive();
  ASSERT_TRUE(T_N_HISTORY_Cursor().bActive);
  R().calls.clear();
  TEST_vStorePPIColumn(10, 0x41);
  N("YMSS", 1);
  EXPECT_FALSE(s_bMSSDeployed);
  EXPECT_TRUE(s_bMSSConnected);
  EXPECT_EQ(R().count("menu- Isolate Sweep Area 56 3"), 1);
  EXPECT_EQ(R().count("menu- Retract 24 1"), 1);
  EXPECT_EQ(TEST_PPIStoredSample(10), 0);  // the sector store cleared
  // The cursor put away: inactive, its EXIT key given back.
  EXPECT_FALSE(T_N_HISTORY_Cursor().bActive);
  EXPECT_EQ(R().count("keys- " + std::to_string(HISTORY_KEY_EXIT)), 1);
  R().calls.clear();
  N("YMSS", 0);
  EXPECT_FALSE(s_bMSSConnected);
  EXPECT_EQ(R().count("main- Deploy 360 Sonar Accessories"), 1);
  EXPECT_EQ(s_MSSObject.s32SweepStart.load(), -1600);
}

// The question a connected, retracted pod asks, by view: local to the 360 pane of a sweep view,
// none in another view (no automatic deploy armed), none in playback; in language 24 in the
// 16-bit form the message box reads.
TEST_F(PpiPod, TheConnectedPodAsksToDeployInTheSweepPane) {
  const std::string retracted = "360 sonar unit is retracted.  Deploy 360 sonar?";
  const std::string bow = "Orbiview is not pinging. Start pinging Orbiview?";
  const std::string ask = "local ask " + retracted + " | - deploy 0 0 ";
  const std::string askBow = "local ask " + bow + " | - deploy 0 0 ";
  const std::string wideAsk = "local ask " + TEST_WideText(retracted) + " | - deploy 0 0 ";
  const std::string wideAskBow = "local ask " + TEST_WideText(bow) + " | - deploy 0 0 ";
  struct Case {
    S32 view;
    U32 bow, state, language;
    std::string want;  // empty: no question
  } cases[] = {{24, 0, STATE_NORMAL_RUN, 0, ask + "- 1"},         {30, 0, STATE_NORMAL_RUN, 0, ask + "SZP2 3"},
               {56, 0, STATE_NORMAL_RUN, 0, ask + "SZPC 3"},      {56, 1, STATE_NORMAL_RUN, 0, askBow + "SZPC 3"},
               {5, 0, STATE_NORMAL_RUN, 0, ""},                   {24, 0, 11, 0, ""},
               {24, 0, STATE_NORMAL_RUN, 24, wideAsk + "- 1"},    {56, 1, STATE_NORMAL_RUN, 24, wideAskBow + "SZPC 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    const TEST_LANGUAGE chosen(c.language);
    N("YMSS", 0);
    s_u32PodIsBowMounted = c.bow;
    s_bMSSWaitConfirm = FALSE;
    T_N_HISTORY_pCopies()->u32SystemState = c.state;
    R().eView = static_cast<LAYER_ID>(c.view);
    R().calls.clear();
    N("YMSS", 1);
    std::vector<std::string> asks;
    for (const std::string& l : R().calls)
      if (l.rfind("local ask", 0) == 0 || l.rfind("ask", 0) == 0) asks.push_back(l);
    EXPECT_EQ(asks, c.want.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.want});
    EXPECT_EQ(s_bMSSWaitConfirm != FALSE, !c.want.empty());
  }
}

TEST_F(PpiPod, ALanguageChangeAsksTheOpenQuestionAgain) {
  R().eView = SONAR_PPI_PLUS_2D_VIEW_PRIORITY;
  N("YMSS", 1);
  R().calls.clear();
  N("SLNG", 3);
  EXPECT_EQ(R().calls, std::vector<std::string>(
                           {"remove Orbiview is not pinging. Start pinging Orbiview?",
                            "remove 360 sonar unit is retracted.  Deploy 360 sonar?",
                            "local ask 360 sonar unit is retracted.  Deploy 360 sonar? | - deploy 0 0 SZP2 3"}));
  s_bMSSWaitConfirm = FALSE;  // answered
  R().calls.clear();
  N("SLNG", 0);
  EXPECT_TRUE(R().calls.empty());
}

// Slow enough for the armed automatic deploy: outside a sweep view the question over any view,
// once, with its 30 s time-out; not again after the user declined it.
TEST_F(PpiPod, TheAutomaticDeployQuestionComesOnceBelowItsSpeed) {
  const std::string ask = "ask Deploy 360 Sonar? | cancel deploy 1 30";
  N("YMSS", 1);
  NF("ISPD", Mph(8));
  R().calls.clear();
  NF("YADS", Mph(3));  // armed? no: the boat is faster
  EXPECT_FALSE(s_bMSSAutoDeploy);
  EXPECT_TRUE(R().calls.empty());
  NF("ISPD", Mph(2));
  NF("YADS", Mph(3));  // armed, asked at once
  EXPECT_EQ(R().calls, std::vector<std::string>({ask}));
  NF("ISPD", Mph(1));  // the question is up
  EXPECT_EQ(R().count(ask), 1);
  s_bMSSDeployDialog2Up = FALSE;
  s_bAutoDeployUserCancelled = TRUE;
  NF("ISPD", Mph(1));
  EXPECT_EQ(R().count(ask), 1);
  // In a sweep view the slow boat gets the pane's question instead.
  R().eView = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  R().calls.clear();
  NF("ISPD", Mph(1));
  EXPECT_EQ(R().calls,
            std::vector<std::string>({"local ask 360 sonar unit is retracted.  Deploy 360 sonar? | - deploy 0 0 - 1"}));
}

// Entering a sweep view with the pod up: its question placed by the pane table, or the bow
// pod's pause note while its speed rule holds it back.
TEST_F(PpiPod, EnteringASweepViewWithThePodUp) {
  N("YMSS", 1);
  R().calls.clear();
  N("CVEW", SONAR_PPI_PLUS_CHART_VIEW_PRIORITY);
  EXPECT_EQ(R().calls.back(), "local ask 360 sonar unit is retracted.  Deploy 360 sonar? | - deploy 0 0 SZC2 3");
  EXPECT_EQ(R().count("clear message"), 1);
  s_u32PodIsBowMounted = 1;
  s_bPodAutoRetracted = TRUE;
  R().calls.clear();
  N("CVEW", SONAR_PPI_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(R().calls.back(), "local note 360 Paused | 0 SZP2 3");
  // A side view served by the pod gets the note too, in its own pane; not when another
  // transducer serves it.
  R().calls.clear();
  N("CVEW", CHART_PLUS_SIDESCAN_VIEW_PRIORITY);
  EXPECT_EQ(R().count("clear message"), 1);  // only the message clean-up
  EXPECT_EQ(R().count("local note 360 Paused | 0 SZCS 2"), 0);
  T_N_HISTORY_vSetSweepStandIn(TRUE, FALSE, 0);
  R().calls.clear();
  N("CVEW", CHART_PLUS_SIDESCAN_VIEW_PRIORITY);
  EXPECT_EQ(R().calls.back(), "local note 360 Paused | 0 SZCS 2");
  // Without the speed rule a served side view asks nothing and takes the notes away.
  s_bPodAutoRetracted = FALSE;
  R().calls.clear();
  N("CVEW", SONAR_SIDEVIEW);
  EXPECT_EQ(R().calls.back(), "remove 360 Paused");
  T_N_HISTORY_vSetSweepStandIn(FALSE, FALSE, 0);
  R().calls.clear();
  N("CVEW", 5);
  EXPECT_EQ(R().count("clear message"), 1);
  EXPECT_EQ(R().count("local ask 360 sonar unit is retracted.  Deploy 360 sonar? | - deploy 0 0 - 1"), 0);
}

// A bow mount takes the retract items away and gives "360 Offset" the bow limits, in the real
// menu task's registry (in a child process); a unit reported as not bow-mounted leaves the
// menus alone.
TEST_F(PpiPod, ABowMountTakesTheRetractItemsAndSetsTheOffsetLimits) {
  ChildResult r = TEST_RunInChild(
      [] {
        if (!TEST_MENU_bStart()) _exit(2);
        TEST_vResetPPIRecord();
        U_MENU_bRegisterTab(menu_text::Alarms, ALARM_TAB_PRIORITY, nullptr, M_BASIC);
        U_MENU_bRegisterTab(menu_text::Accessories, ACCESSORY_TAB_PRIORITY, nullptr, M_BASIC);
        vMenuSweepingSonarSettings(TRUE);  // an ordinary unit's settings
        TEST_MENU_vSync();
        ASSERT_EQ(SubLimits("360 Offset"), "0:0..100/1");
        N("YBMT", 1);
        EXPECT_EQ(R().count("main- 360 Retract Alarm Alarms"), 1);
        EXPECT_EQ(R().count("main- Retract 360 Sonar Accessories"), 1);
        EXPECT_EQ(SubLimits("360 Offset"), "0:-30..0/1");
        EXPECT_EQ(SubLimits("Deploy Speed"), "(missing)");
        vMenuBowMounted360Offset(FALSE);
        EXPECT_EQ(SubLimits("360 Offset"), "(missing)");
        R().calls.clear();
        N("YBMT", 0);
        EXPECT_TRUE(R().calls.empty());
        EXPECT_EQ(SubLimits("360 Offset"), "(missing)");
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

TEST_F(PpiPod, DeploymentAlarmIsClearedOnceAfterTheLastEvent) {
  N("YMSE", 1);
  N("YMSE", 1);
  for (U32 v : {0u, 4u, 0xFFFFFFFFu}) N("YMSE", v);  // no event
  const std::string start = "timer start " + DEPLOY_MSG + " 5000 0 " + std::to_string(SEMA_TIMER_DEPLOYMENT_MSG);
  EXPECT_EQ(R().calls, std::vector<std::string>({"alarm 16", start, "alarm 16", start}));
  EXPECT_EQ(Get("YMSE"), 0u);
  R().calls.clear();
  T_N_HISTORY_vPodTimer(SEMA_TIMER_DEPLOYMENT_MSG);
  EXPECT_EQ(R().calls, std::vector<std::string>({"timer stop " + DEPLOY_MSG, "clear alarm 16"}));
}

TEST_F(PpiPod, RetractionTimingAndStall) {
  N("YMSS", 1);
  R().calls.clear();
  N("YMRR", 1);
  EXPECT_EQ(R().calls.back(), "timer start " + RETRACT + " 7000 0 " + std::to_string(SEMA_TIMER_RETRACT_WAIT));
  T_N_HISTORY_vPodTimer(SEMA_TIMER_RETRACT_WAIT);
  EXPECT_EQ(R().calls.back(), "alarm 15");
  R().calls.clear();
  N("YMSE", 3);
  EXPECT_EQ(R().calls, std::vector<std::string>({"timer stop " + RETRACT, "clear alarm 15", "alarm 15"}));
  N("YMSE", 2);
  EXPECT_EQ(Get("YMSS"), 1u);
}

TEST_F(PpiPod, SweepSettingWithPackedLeftEdge) {
  struct Case {
    S32 value;
    U32 setting;
    bool edge;
    S32 left;
  };
  const Case cases[] = {{12345, 5, true, 1234}, {3, 3, false, -1600}, {4, 4, false, -1600}, {0, 0, false, -1600}};
  for (const Case& c : cases) {
    N("YASS", static_cast<U32>(c.value));
    EXPECT_EQ(s_MSSObject.SweepingSetting.load(), c.setting) << c.value;
    EXPECT_EQ(s_bQuickSweepLeftEdgeSet.load() != FALSE, c.edge) << c.value;
    EXPECT_EQ(s_s32QuickSweepLeftEdge.load(), c.left) << c.value;
  }
  EXPECT_EQ(R().count("menu+ Resume Full Sweep 24 1 60"), 1);
  EXPECT_EQ(R().count("menu- Resume Full Sweep 56 3"), 1);
  N("YASS", 18);  // setting 8 does not exist
  EXPECT_EQ(s_MSSObject.SweepingSetting.load(), 0u);
}

TEST_F(PpiPod, BowPodRetractsWhenFastAndRedeploysOnlyWhenSlow) {
  N("YBMT", 0x101);  // the low byte
  EXPECT_EQ(s_u32PodIsBowMounted, 1u);
  N("YBMT", 255);  // ignored
  EXPECT_EQ(s_u32PodIsBowMounted, 1u);
  N("YMSS", 2);
  R().calls.clear();
  NF("ISPD", Mph(25));
  EXPECT_EQ(R().calls,
            std::vector<std::string>({"timer start " + AUTO + " 5000 0 " + std::to_string(SEMA_TIMER_POD_AUTO_RETRACT)}));
  NF("ISPD", Mph(22));  // the timer runs: not restarted
  WB("YMRR", FALSE);
  WB("YMDR", TRUE);
  W("MBMS", 1);
  T_N_HISTORY_vPodTimer(SEMA_TIMER_POD_AUTO_RETRACT);
  // The retract action: the pod asked to retract, the bow pod's state item 0.
  EXPECT_TRUE(s_bMSSRetracting);
  EXPECT_TRUE(Bool("YMRR"));
  EXPECT_FALSE(Bool("YMDR"));
  EXPECT_EQ(Get("MBMS"), 0u);
  EXPECT_TRUE(s_bPodAutoRetracted);
  s_bMSSDeployed = FALSE;  // the pod stopped
  R().calls.clear();
  NF("ISPD", Mph(17));
  EXPECT_TRUE(R().calls.empty());
  NF("ISPD", Mph(14));
  // The deploy action: pinging paused for the deployment, the pod asked to deploy, the bow
  // pod's state item 1.
  EXPECT_EQ(R().count("timer start 9 10000 0 " + std::to_string(SEMA_TIMER_UNPAUSE_PING)), 1);
  EXPECT_TRUE(Bool("YMDR"));
  EXPECT_FALSE(Bool("YMRR"));
  EXPECT_EQ(Get("MBMS"), 1u);
  EXPECT_FALSE(s_bPodAutoRetracted);
}

TEST_F(PpiPod, DeploymentDepthAfterTheDelay) {
  struct Case {
    U32 depth;
    U32 ymsd;
    U32 ymrr;
  };
  const Case cases[] = {{0, 0xDEADBEEF, 1}, {250, 0xDEADBEEF, 0xDEADBEEF}, {42, 42, 0xDEADBEEF}};
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    TEST_vResetPPIRecord();
    W("SMDD", c.depth);
    N("SMDD", c.depth);
    EXPECT_EQ(R().calls, std::vector<std::string>({"timer start " + DEPTH + " 500 500 " +
                                                   std::to_string(SEMA_TIMER_MSS_DEPTH)}));
    N("SMDD", c.depth);  // running: restarted once
    EXPECT_EQ(R().calls.back(), "timer start " + DEPTH + " 500 0 " + std::to_string(SEMA_TIMER_MSS_DEPTH));
    EXPECT_EQ(Get("YMSD"), 0xDEADBEEF);
    T_N_HISTORY_vPodTimer(SEMA_TIMER_MSS_DEPTH);
    EXPECT_EQ(Get("YMSD"), c.ymsd) << c.depth;
    EXPECT_EQ(Get("YMRR"), c.ymrr) << c.depth;
  }
}

TEST_F(PpiPod, SectorItemsFromPeersStayInsideTheTurn) {
  N("YMHL", 90);  // 400 steps
  struct Case {
    const char* id;
    S32 value;
    S32 start, range;
  };
  const Case cases[] = {
      {"YISS", 1000, 600, -2},   {"YISS", -5000, 1000, -2}, {"YISS", 0x7FFFFFFF, 47, -2},
      {"YISR", 0x7FFFFFFF, -2, 1600}, {"YISR", -7, -2, 0},     {"YQSR", 0x7FFFFFFF, -2, 1600},
  };
  for (const Case& c : cases) {
    s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = -2;
    N(c.id, static_cast<U32>(c.value));
    EXPECT_EQ(s_MSSObject.s32SweepStart.load(), c.start) << c.id << " " << c.value;
    EXPECT_EQ(s_MSSObject.s32SweepRange.load(), c.range) << c.id << " " << c.value;
  }
  N("YMHL", static_cast<U32>(-100000));
  N("YQSS", 0x80000000u);
  EXPECT_GE(s_MSSObject.s32SweepStart.load(), 0);
  EXPECT_LT(s_MSSObject.s32SweepStart.load(), 1600);
}

TEST_F(PpiPod, DeploymentCountWarnings) {
  struct Step {
    U32 count;
    std::vector<std::string> calls;
  };
  const Step steps[] = {{4999, {}},           {5000, {"alarm 11"}}, {5100, {}},
                        {5750, {"alarm 12"}}, {6000, {"alarm 12"}}};
  for (const Step& s : steps) {
    R().calls.clear();
    N("YMSM", s.count);
    EXPECT_EQ(R().calls, s.calls) << s.count;
  }
  T_N_HISTORY_vMaintenanceWarningAcknowledged();
  R().calls.clear();
  N("YMSM", 6001);
  EXPECT_TRUE(R().calls.empty());
}

TEST_F(PpiPod, LayoutChangesAfterItsDelay) {
  N("SSPO", 4);
  N("SSPO", 9);  // no layout
  EXPECT_EQ(R().calls, std::vector<std::string>({"timer start " + VIEW_OFFSET + " 500 0 " +
                                                 std::to_string(SEMA_TIMER_MSS_VIEW_OFFSET)}));
  EXPECT_EQ(s_u32PPIViewOffset.load(), 1u);
  T_N_HISTORY_vPodTimer(SEMA_TIMER_MSS_VIEW_OFFSET);
  EXPECT_EQ(s_u32PPIViewOffset.load(), 4u);
  EXPECT_EQ(s_u32PPIViewOffsetSaved.load(), 4u);
  EXPECT_TRUE(s_bPPIDisplayReset);
}

}  // namespace
