// The 360 unit's sweep status as the views change, and the deploy and retract requests: every
// call to the neighbours in other areas and every 360 item write is recorded in order by doubles
// in SONAR_SEAMS (the writes still reach the data store), and so are the history task's sleeps;
// what the module leaves in its own area is read after the call (Joined(): " | " and the
// effects).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/ppi/t_n_history_sweep_status.h"
#include "sonar/history/t_n_history_alarm.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/sonar_seams.h"
#include "ui/dialog/t_messagebox.h"
#include "support/ui_canvas.h"
#include "ui/menu/t_menu.h"
#include "support/wide_text.h"

namespace {

// The doubles below capture nothing, so they reach this list and g_view as globals. Fresh()
// empties it, and Joined() turns it into the text the tests compare.
std::vector<std::string> g_log;
// The answer of the U_VIEW_eCurrentView double. It is separate from the "CVEW" item in the store,
// so a test can let the two disagree and see which one the module goes by.
LAYER_ID g_view = SONAR_VIEW_PRIORITY;

// Spells an item id with its lowest byte as the first letter: low to high bytes 'Y', 'S', 'P', 'L'
// give "YSPL". The shift of 8 * k takes the letters in that order.
std::string Id(FOURCHARID id) {
  std::string s;
  for (int k = 0; k < 4; k++) s += static_cast<char>((id >> (8 * k)) & 0xFF);
  return s;
}
void Log(const std::string& s) { g_log.push_back(s); }

// Each double writes one entry per call, in a fixed text form that the expected strings repeat.
// Changing a format here changes the expectations of every test that compares such an entry.
SONAR_SEAMS MakeSeams() {
  SONAR_SEAMS s = {};
  // No timer runs: the entry holds the start and repeat times and the semaphore number, as in
  // "timer 2000/2000 ...", and the caller gets a null handle. What would happen when the timer
  // fires is therefore not played out here.
  s.L_TIMER_Start = [](TIMER_INFO*, U32 start, U32 recur, SEMA sema) -> TIMER_INFO* {
    Log("timer " + std::to_string(start) + "/" + std::to_string(recur) + " " + std::to_string(sema));
    return nullptr;
  };
  s.L_TIMER_Stop = [](TIMER_INFO*) -> ERC {
    Log("timer stop");
    return lsSUCCESS;
  };
  // The clicks; the view update that clearing the 360 messages signals is not recorded.
  s.L_SEMA_Signal = [](SEMA sema) -> ERC {
    // A signal that is neither click nor view update still leaves "sema", so an unexpected one
    // makes the comparison fail instead of passing unseen.
    if (sema != SEMA_VIEW_UPDATE) Log(sema == SEMA_KEYCLICK_GOOD ? "good" : sema == SEMA_KEYCLICK_BAD ? "bad" : "sema");
    return lsSUCCESS;
  };
  s.U_VIEW_eCurrentView = [] { return g_view; };
  // The 360 messages are cleared together, the first of them first.
  s.T_MESSAGEBOX_vRemoveAllMatching = [](const char* text) {
    if (std::strcmp(text, T_MESSAGEBOX_pcText(g_apHistory360Messages[0])) == 0) Log("clear message");
  };
  s.T_MENU_vRemoveMenus = [] { Log("remove menus"); };
  s.T_MESSAGEBOX_vSetupBasicMessage = [](const char* text, U32 seconds) {
    Log("message " + TEST_ScreenText(text) + " " + std::to_string(seconds));
  };
  // An item id of 0 is written as "-". "local 360 Paused 0 SZP2 3" thus reads as the text, 0
  // seconds, the item "SZP2" and split window 3.
  s.T_MESSAGEBOX_vSetupLocalBasicMessage = [](const char* text, U32 seconds, U32 fcid, SPLIT_WINDOW_TYPE split) {
    Log("local " + TEST_ScreenText(text) + " " + std::to_string(seconds) + " " + (fcid ? Id(fcid) : "-") + " " +
        std::to_string(split));
  };
  // The value goes on to the store by the lower-level update call, so a later read in the same
  // action finds it, and DB_NEVER_EXPIRES keeps it from ageing out during a test.
  s.H_DATABASE_bUpdateValueU32 = [](FOURCHARID id, U32 v, U32 p) {
    Log(Id(id) + "=" + std::to_string(v));
    return H_DATABASE_bUpdateEverythingU32(id, v, p, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
  };
  // Signed writes have their own double so that -1 is recorded as "YQSS=-1"; printed as a U32 it
  // would read 4294967295.
  s.H_DATABASE_bUpdateValueS32 = [](FOURCHARID id, S32 v, U32 p) {
    Log(Id(id) + "=" + std::to_string(v));
    return H_DATABASE_bUpdateEverythingS32(id, v, p, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  };
  // %g leaves out trailing zeros, so 45.0f is recorded as "YSSR=45", where std::to_string would
  // give "45.000000".
  s.H_DATABASE_bUpdateValueFloat = [](FOURCHARID id, float v, U32 p) {
    char b[32];
    snprintf(b, sizeof b, "%g", static_cast<double>(v));
    Log(Id(id) + "=" + b);
    return H_DATABASE_bUpdateEverythingFloat(id, v, p, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  };
  // The words TRUE and FALSE keep boolean writes apart from numeric ones. A retract in simulation
  // can write the same item both ways, recorded as "MSSS=1; MSSS=TRUE".
  s.H_DATABASE_bUpdateValueBoolean = [](FOURCHARID id, BOOLEAN v, U32 p) {
    Log(Id(id) + (v ? "=TRUE" : "=FALSE"));
    return H_DATABASE_bUpdateEverythingBoolean(id, v, p, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  return s;
}
// Lives as long as the program, so the address given to SONAR_vSetSeams() in SetUp() stays valid
// through every test.
const SONAR_SEAMS kSeams = MakeSeams();
// Stands in for the history task's sleep and returns at once: the 100 ms of a retract cost no
// time, yet their place among the other calls can be checked.
void Sleep(U32 ms) { Log("sleep " + std::to_string(ms)); }

// Writes past the doubles, so preparing a test leaves nothing in g_log. The array of five
// characters accepts a four-letter id with its terminator and rejects other lengths at compile
// time.
void Set(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
}
void SetF(const char (&id)[5], float f) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), f, P_NORMAL, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
}
S32 GetS(const char (&id)[5]) {
  S32 v = 0;
  H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
  return v;
}
float GetF(const char (&id)[5]) {
  float f = 0.0f;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}
constexpr float kNoSideRange = -7.0f;  // "CSIR" before a call: the side range not worked out
// Before a call: nothing recorded, no isolated area written, pinging not paused, the side range
// not worked out, no window asked to draw afresh.
void Fresh() {
  // Call this after the case's own settings and directly before the call under test; whatever is
  // recorded or marked earlier is wiped here.
  g_log.clear();
  // GetS() reads this value back as -1. Effects() takes 0 as "cleared", so the item has to start
  // at something other than 0 for a clearing to show.
  Set("YISO", 0xFFFFFFFF);
  T_N_PING_vPausePing(FALSE);
  SetF("CSIR", kNoSideRange);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
}
// What the calls left in the sonar area since Fresh(): the isolated area cleared ("YISO" 0, in
// the normal run), pinging paused, the side range worked out ("CSIR" written), the windows asked
// to draw afresh.
std::string Effects() {
  // The effects are read from the state left at the end and listed in this fixed order, which says
  // nothing about when they happened. A pause that was set and lifted again within one call would
  // not appear.
  std::vector<std::string> e;
  if (GetS("YISO") == 0) e.push_back("clear isolate");
  if (s_bSystemPausePinging) e.push_back("pause ping on");
  // The exact comparison of floats works because -7 is represented exactly and is stored and read
  // back unchanged; any other value means that "CSIR" was written.
  if (GetF("CSIR") != kNoSideRange) e.push_back("side range");
  // Counts only when every window carries the flag. If just some windows were asked to redraw, no
  // entry would appear and the comparison would fail.
  if (std::all_of(std::begin(SonarViewInfo.Window), std::end(SonarViewInfo.Window),
                  [](const SONAR_WINDOW& w) { return w.bTriggerTotalScreenUpdate != FALSE; }))
    e.push_back("trigger windows");
  std::string s;
  for (const std::string& l : e) s += (s.empty() ? "" : "; ") + l;
  return s;
}
// The calls recorded in order, then " | " and the effects when there are any.
std::string Joined() {
  // One entry "YSPL=1" with the side range worked out gives "YSPL=1 | side range"; no entry and no
  // effect give "". The log is left as it is, so it can be read again.
  std::string s;
  for (const std::string& l : g_log) s += (s.empty() ? "" : "; ") + l;
  const std::string e = Effects();
  return e.empty() ? s : s + " | " + e;
}

// The module keeps its state in globals, so each test starts from one common position: pod
// deployed and connected, not bow-mounted, two clients, another side source, normal run and a
// plain sonar view in front. The tests then change just what their case is about.
class SweepStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    // The doubles go in before the resets, so that seam calls made by a reset land in the log,
    // which Fresh() empties at the end. The fields below are set after the resets so that these
    // cannot overwrite them.
    SONAR_vSetSeams(&kSeams);
    T_N_HISTORY_vSetSleep(Sleep);
    T_N_HISTORY_vResetPPI();
    T_N_HISTORY_vResetSweepStatus();
    s_MSSObject.SweepStatus = FULL_SWEEP;
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    s_MSSObject.bLastSonarIsSweepingView = FALSE;
    s_bMSSDeployed = TRUE;
    s_bMSSConnected = TRUE;
    s_bPodAutoRetracted = FALSE;
    s_u32PodIsBowMounted = 0;
    s_u32NumberOf360Clients = 2;
    // The tests switch this copy directly. In the normal run the actions send "YMDR" and "YMRR";
    // in simulation they write "MSSS" instead, 2 to deploy and 1 to retract.
    T_N_HISTORY_pCopies()->u32SystemState = STATE_NORMAL_RUN;
    // 15 means that the 360 unit is not the side source; 16 makes it so, which the status test
    // confirms through T_N_HISTORY_bSweepingUsedAsSide().
    Set("YST3", 15);
    Set("YSPL", 1);
    Set("CMNU", MAIN_MENU);
    Set("CVEW", SONAR_PPI_DISPLAY_VIEW_PRIORITY);
    // The two ranges differ on purpose, so a recorded value shows its origin: "YSSR=45" follows
    // this one and "SSSR=30" the next.
    SetF("YASR", 45.0f);
    SetF("SASR", 30.0f);
    SonarViewInfo.unitsDepth = U_FEET;  // the side range works in the depth units
    g_view = SONAR_VIEW_PRIORITY;
    Fresh();
  }
  void TearDown() override {
    // Takes the doubles out again so that tests of other suites in the same program do not record
    // into g_log. Pinging is resumed because deploying a connected unit leaves it paused.
    SONAR_vSetSeams(nullptr);
    T_N_HISTORY_vSetSleep(nullptr);
    T_N_PING_vPausePing(FALSE);
  }
};

// While deployed, the main menu repeats the request and another menu gets the bad click. While
// retracted, the menu makes no difference. After an automatic retraction the action returns before
// it even clears the messages, hence the empty log.
TEST_F(SweepStatus, DeployAsksAgainOnlyFromTheMainMenuWhileDeployed) {
  struct Case {
    BOOLEAN deployed, autoRetracted;
    U32 menu, state;
    const char* log;
  } cases[] = {
      {TRUE, FALSE, EVIVERE_MENU, STATE_NORMAL_RUN, "clear message; bad"},
      {TRUE, FALSE, MAIN_MENU, STATE_NORMAL_RUN, "clear message; good; YSPL=1; YMDR=TRUE; YMRR=FALSE"},
      {FALSE, FALSE, EVIVERE_MENU, STATE_SIMULATION, "clear message; good; MSSS=2"},
      {FALSE, FALSE, NO_MENU, STATE_POINT_OF_SALE, "clear message; good; MSSS=2"},
      {FALSE, TRUE, MAIN_MENU, STATE_NORMAL_RUN, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    s_bMSSDeployed = c.deployed;
    // Not connected, so the pause of pinging and its 10 s timer stay out of these logs; the next
    // test covers them.
    s_bMSSConnected = FALSE;
    s_bPodAutoRetracted = c.autoRetracted;
    Set("CMNU", c.menu);
    T_N_HISTORY_pCopies()->u32SystemState = c.state;
    Fresh();
    T_N_HISTORY_vDeployAction();
    EXPECT_EQ(Joined(), c.log);
  }
}

// Bow mounting adds "MBMS" 1 at the end, and the 360 view in front brings the side range effect.
// "YSPL=1" is expected twice in a row, so dropping either write fails the test.
TEST_F(SweepStatus, DeployOfAConnectedUnitPausesPingingAndSweepsTheViewInFront) {
  s_bMSSDeployed = FALSE;
  s_u32PodIsBowMounted = 1;
  Set("YST3", 16);
  g_view = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  T_N_HISTORY_vDeployAction();
  EXPECT_EQ(Joined(),
            "clear message; good; timer 10000/0 " + std::to_string(SEMA_TIMER_UNPAUSE_PING) +
                "; YSPL=1; YSPL=1; YMDR=TRUE; YMRR=FALSE; SSSR=30; MBMS=1 | pause ping on; side range");
  // Deploying by hand counts as an answer to the automatic deploy question, the same flag that
  // cancelling that question sets in the last test.
  EXPECT_TRUE(s_bAutoDeployUserCancelled);
  EXPECT_TRUE(s_MSSObject.bLastSonarIsSweepingView);
}

// With the pod already up, the main menu still goes through the whole retraction and adds a
// closing "MSSS=TRUE", which the retraction of a deployed pod in the next test does not have.
TEST_F(SweepStatus, RetractWhileRetractedProceedsOnlyFromTheMainMenu) {
  struct Case {
    U32 menu, state;
    const char* log;
  } cases[] = {
      {EVIVERE_MENU, STATE_NORMAL_RUN, "bad"},
      {MAIN_MENU, STATE_SIMULATION,
       "good; clear message; message 360 sonar unit is retracting 15; sleep 100; MSSS=1; MSSS=TRUE"},
      {MAIN_MENU, STATE_NORMAL_RUN,
       "good; clear message; message 360 sonar unit is retracting 15; sleep 100; YISR=0; YISS=0; YASS=0; YQSO=0; "
       "YQSS=-1; YQSR=-1; YSPL=1; YMDR=FALSE; YMRR=TRUE; MSSS=TRUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    s_bMSSDeployed = FALSE;
    Set("CMNU", c.menu);
    T_N_HISTORY_pCopies()->u32SystemState = c.state;
    Fresh();
    T_N_HISTORY_vRetractAction();
    EXPECT_EQ(Joined(), c.log);
  }
}

// In the normal run the sweep items are reset before "YMDR" and "YMRR" go out; simulation skips
// these and writes "MSSS" 1. A bow-mounted pod is announced as "Stopping 360" and ends with "MBMS"
// 0.
TEST_F(SweepStatus, RetractOfADeployedUnitSendsTheItemsInOrder) {
  struct Case {
    U32 bow, menu, status, state;
    LAYER_ID view;
    const char* log;
  } cases[] = {
      {0, MAIN_MENU, FULL_SWEEP, STATE_NORMAL_RUN, SONAR_VIEW_PRIORITY,
       "good; clear message; message 360 sonar unit is retracting 15; sleep 100; YISR=0; YISS=0; YASS=0; YQSO=0; "
       "YQSS=-1; YQSR=-1; YSPL=1; YMDR=FALSE; YMRR=TRUE"},
      {1, EVIVERE_MENU, SWEEP_IN_AREA, STATE_NORMAL_RUN, SONAR_SIDEVIEW,
       "good; clear message; remove menus; message Stopping 360 15; sleep 100; YISR=0; YISS=0; "
       "YASS=0; YQSO=0; YQSS=-1; YQSR=-1; YSPL=1; YMDR=FALSE; YMRR=TRUE; MBMS=0 | clear isolate; trigger windows"},
      {0, NO_MENU, FULL_SWEEP, STATE_SIMULATION, SONAR_PPI_DISPLAY_VIEW_PRIORITY,
       "good; clear message; message 360 sonar unit is retracting 15; sleep 100; MSSS=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    s_u32PodIsBowMounted = c.bow;
    Set("CMNU", c.menu);
    s_MSSObject.SweepStatus = c.status;
    T_N_HISTORY_pCopies()->u32SystemState = c.state;
    g_view = c.view;
    // Each retraction sets this flag, so without clearing it the check after the call would pass
    // on the previous case's value.
    s_bMSSRetracting = FALSE;
    Fresh();
    T_N_HISTORY_vRetractAction();
    EXPECT_EQ(Joined(), c.log);
    EXPECT_TRUE(s_bMSSRetracting);
  }
}

// A "CVEW" of -3 makes the action use the view in front, hence "SZP2" in the second case. The
// chart with side scan gets the note when the 360 unit is the side source (16) and none when it is
// not (15).
TEST_F(SweepStatus, AnAutoRetractedUnitShowsPausedInTheSweepingPaneOnly) {
  struct Case {
    S32 cvew;
    LAYER_ID current;
    U32 side;
    const char* note;
  } cases[] = {
      {SONAR_PPI_DISPLAY_VIEW_PRIORITY, SONAR_VIEW_PRIORITY, 15, "local 360 Paused 0 - 1"},
      {-3, SONAR_PPI_PLUS_2D_VIEW_PRIORITY, 15, "local 360 Paused 0 SZP2 3"},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SONAR_VIEW_PRIORITY, 15, "local 360 Paused 0 SZC2 3"},
      {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SONAR_VIEW_PRIORITY, 16, "local 360 Paused 0 SZCS 2"},
      {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SONAR_VIEW_PRIORITY, 15, nullptr},
      {SONAR_VIEW_PRIORITY, SONAR_VIEW_PRIORITY, 16, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cvew);
    s_bPodAutoRetracted = TRUE;
    // The cast stores -3 as 0xFFFFFFFD, which reads as -3 again when the item is fetched as a
    // signed value.
    Set("CVEW", static_cast<U32>(c.cvew));
    g_view = c.current;
    T_N_HISTORY_vSetSweepStandIn(c.side == 16 ? TRUE : FALSE, TRUE, 2);
    T_N_HISTORY_pCopies()->u32SystemState = STATE_SIMULATION;
    Fresh();
    T_N_HISTORY_vRetractAction();
    // The note is the one part that varies: without it the text closes up to "good; clear message;
    // sleep 100; MSSS=1".
    EXPECT_EQ(Joined(), std::string("good; clear message; ") + (c.note ? std::string(c.note) + "; " : "") +
                            "sleep 100; MSSS=1");
  }
}

// In language 24 the retract notes reach the message box in the 16-bit form it reads.
TEST_F(SweepStatus, InASixteenBitLanguageTheRetractNotesAreSixteenBit) {
  const TEST_LANGUAGE chinese(LANGUAGE_SIMPLIFIED_CHINESE);
  const struct {
    U32 bow;
    BOOLEAN bAutoRetracted;
    std::string note;
  } cases[] = {
      {0, FALSE, "message " + TEST_WideText("360 sonar unit is retracting") + " 15"},
      {1, FALSE, "message " + TEST_WideText("Stopping 360") + " 15"},
      {0, TRUE, "local " + TEST_WideText("360 Paused") + " 0 - 1"},
  };
  for (const auto& c : cases) {
    s_u32PodIsBowMounted = c.bow;
    s_bPodAutoRetracted = c.bAutoRetracted;
    Set("CMNU", NO_MENU);
    Set("CVEW", SONAR_PPI_DISPLAY_VIEW_PRIORITY);
    g_view = SONAR_VIEW_PRIORITY;
    T_N_HISTORY_pCopies()->u32SystemState = STATE_SIMULATION;
    Fresh();
    T_N_HISTORY_vRetractAction();
    // Looks for the note alone, wherever it stands; the order of the other entries is checked by
    // the retract tests above.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), c.note), g_log.end()) << c.bow << " " << int(c.bAutoRetracted);
  }
}

// Views without a pane of their own give no item and the full window. That includes -3, so
// replacing -3 by the view in front is the work of the retract action, not of this table.
TEST_F(SweepStatus, ThePausedNotePaneTable) {
  struct Row {
    int view;
    const char* item;
    SPLIT_WINDOW_TYPE split;
  } rows[] = {{28, "SZP2", SPLIT_RIGHT_WINDOW}, {30, "SZP2", SPLIT_RIGHT_WINDOW}, {33, "SZDS", SPLIT_RIGHT_WINDOW},
              {36, "SZD3", SPLIT_RIGHT_WINDOW}, {55, "SZCS", SPLIT_LEFT_WINDOW},  {56, "SZC2", SPLIT_RIGHT_WINDOW},
              {59, "SZC2", SPLIT_RIGHT_WINDOW}, {61, "SZC4", SPLIT_RIGHT_WINDOW}, {24, nullptr, SPLIT_FULL_WINDOW},
              {23, nullptr, SPLIT_FULL_WINDOW}, {58, nullptr, SPLIT_FULL_WINDOW}, {-3, nullptr, SPLIT_FULL_WINDOW}};
  for (const Row& r : rows) {
    const T_N_HISTORY_PAUSED_PANE p = T_N_HISTORY_PausedPane(static_cast<LAYER_ID>(r.view));
    // Both a zero id and a null expected item become "-", so the two compare as equal text.
    EXPECT_EQ(p.u32Fcid != 0 ? Id(p.u32Fcid) : "-", r.item ? r.item : "-") << r.view;
    EXPECT_EQ(p.eSplit, r.split) << r.view;
  }
}

// "published" is the "YSPL" value found before the call, which decides whether a switch can go out
// at once. An empty log demands that no call was made and no effect left, while nullptr leaves the
// log unchecked and tests the status alone.
TEST_F(SweepStatus, TheStatusFollowsTheView) {
  struct Case {
    U32 side, clients, setting, published;
    BOOLEAN lastSweeping;
    LAYER_ID view;
    U32 status;
    const char* log;
  } cases[] = {
      // A 360 view: full sweep published at once.
      {15, 2, SWEEP_SETTING_OFF, 1, FALSE, SONAR_PPI_DISPLAY_VIEW_PRIORITY, FULL_SWEEP, "YSPL=1 | side range"},
      {15, 2, QUICK_SWEEP_ON, 1, FALSE, SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SWEEP_IN_AREA, "YSPL=3"},
      // The 360 unit as side source still held to the side: the switch waits 2 s.
      {16, 2, SWEEP_SETTING_OFF, 2, FALSE, SONAR_PPI_DISPLAY_VIEW_PRIORITY, FULL_SWEEP, nullptr},
      // A 2D view after a 360 view keeps sweeping; after other views it stops or holds to the side.
      {15, 2, SWEEP_SETTING_OFF, 1, TRUE, SONAR_VIEW_PRIORITY, FULL_SWEEP, ""},
      {15, 2, ISOLATE_SWEEP_ON, 1, TRUE, SONAR_VIEW_PRIORITY, SWEEP_IN_AREA, ""},
      {15, 2, SWEEP_SETTING_OFF, 1, FALSE, SONAR_VIEW_PRIORITY, SWEEP_NO_PINGING, ""},
      {16, 2, SWEEP_SETTING_OFF, 1, FALSE, SONAR_VIEW_PRIORITY, SIDE_SWEEP, ""},
      // Side and down-looking views.
      {15, 1, SWEEP_SETTING_OFF, 1, FALSE, SONAR_SIDEVIEW, SWEEP_NO_PINGING, "YSPL=0"},
      {15, 2, SWEEP_SETTING_OFF, 1, FALSE, DAVIDEVUZAV_VIEW_PRIORITY, FULL_SWEEP, ""},
      {16, 1, SWEEP_SETTING_OFF, 1, FALSE, SONAR_SIDEVIEW, SIDE_SWEEP, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.view) + " " + std::to_string(c.side) + " " + std::to_string(c.setting));
    Set("YST3", c.side);
    Set("YSPL", c.published);
    s_u32NumberOf360Clients = c.clients;
    s_MSSObject.SweepingSetting = c.setting;
    // Every case starts from a full sweep, so rows expecting another status prove a change, and
    // rows expecting FULL_SWEEP prove that it was kept or set again.
    s_MSSObject.SweepStatus = FULL_SWEEP;
    s_MSSObject.bLastSonarIsSweepingView = c.lastSweeping;
    Fresh();
    T_N_HISTORY_vHandleSweepingStatus(c.view);
    EXPECT_EQ(s_MSSObject.SweepStatus, c.status);
    if (c.log != nullptr) {
      EXPECT_EQ(Joined(), c.log);
    }
    EXPECT_EQ(T_N_HISTORY_bSweepingUsedAsSide(), c.side == 16 ? TRUE : FALSE);
  }
}

// The calls build on each other: the first leaves the mark of a sweeping view, which the side view
// then takes away. The steps cannot be reordered.
TEST_F(SweepStatus, AsideSourceDelaysSweepingAndHoldsItsRangeToTheSweep) {
  Set("YST3", 16);
  // The published state still holds the unit to the side, so the switch to the 360 view starts the
  // 2 s timer and no "YSPL" write is expected yet.
  Set("YSPL", SIDE_SWEEP);
  T_N_HISTORY_vHandleSweepingStatus(SONAR_PPI_DISPLAY_VIEW_PRIORITY);
  EXPECT_EQ(Joined(), "timer 2000/2000 " + std::to_string(SEMA_TIMER_START_SWEEPING) + " | side range");
  EXPECT_TRUE(s_MSSObject.bLastSonarIsSweepingView);

  // Then a side view: the side lock timer, the side range takes the sweep range, the side
  // pictures start afresh, "YSPL" waits for the lock.
  Fresh();
  T_N_HISTORY_vHandleSweepingStatus(SONAR_SIDEVIEW);
  EXPECT_EQ(Joined(), "timer 2000/2000 " + std::to_string(SEMA_TIMER_SIDE_POSTION_LOCK) + "; YSSR=45");
  EXPECT_EQ(s_MSSObject.SweepStatus, SIDE_SWEEP);
  EXPECT_FALSE(s_MSSObject.bLastSonarIsSweepingView);
  EXPECT_FALSE(T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited());

  // A side view while the unit is not the side source marks the visit.
  Set("YST3", 15);
  // No Fresh() is needed from here on, since the log is no longer read; the two calls are judged
  // by the visit mark alone, which the 360 view clears again.
  T_N_HISTORY_vHandleSweepingStatus(SONAR_SIDEVIEW);
  EXPECT_TRUE(T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited());
  T_N_HISTORY_vHandleSweepingStatus(SONAR_PPI_DISPLAY_VIEW_PRIORITY);
  EXPECT_FALSE(T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited());
}

TEST_F(SweepStatus, CancellingTheDeployQuestionStopsAskingAgain) {
  // Both flags start at the opposite of what is expected, so neither check can pass on a value
  // left by an earlier test.
  s_bAutoDeployUserCancelled = FALSE;
  s_bMSSDeployDialog2Up = TRUE;
  T_N_HISTORY_vAutoDeployUserCancelled();
  EXPECT_TRUE(s_bAutoDeployUserCancelled);
  EXPECT_FALSE(s_bMSSDeployDialog2Up);
}

}  // namespace
