// The start-up task's message loop and run states. Each case runs in a fresh process: the
// start sequence with the doubles of tests/support, then key mails posted into M_STARTUP and
// the timer and poll handlers called on the task's thread, with the service clock and the
// sleeps injected. One case waits for the real 5 s of the start-up menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "unit/startup/t_startup.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/startup_doubles.h"

namespace {

class StartupStates : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string board = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    board.erase(0, strlen("DISABLED_"));
    TEST_STARTUP_vSetUp(board + std::to_string(TEST_STARTUP_iVariant()));
  }
  void TearDown() override {
    fflush(stdout);
    _exit(HasFailure() ? 1 : 0);
  }
  // The start sequence and the mails it left for the task (the factory reset's
  // CMD_ID_RESET_POS), then the clicks and records of it forgotten.
  static void start(void) {
    TEST_STARTUP_vRunTask();
    TEST_STARTUP_vServeMail();
    TEST_STARTUP_bTakeSignal(SEMA_KEYCLICK_GOOD);
    TEST_STARTUP_bTakeSignal(SEMA_KEYCLICK_BAD);
    TEST_STARTUP_bTakeSignal(SEMA_VIEW_UPDATE);
    TEST_STARTUP_vClear();
  }
  // Which click a key gave: "good", "bad", "both" or "none".
  static std::string click(void) {
    bool good = TEST_STARTUP_bTakeSignal(SEMA_KEYCLICK_GOOD);
    bool bad = TEST_STARTUP_bTakeSignal(SEMA_KEYCLICK_BAD);
    return good && bad ? "both" : good ? "good" : bad ? "bad" : "none";
  }
  static std::string key(U32 bit, KEY_STATE state = KEY_DOWN, CURSOR_POSITION cursor = CURSOR_UP) {
    TEST_STARTUP_vKey(bit, state, cursor);
    return click();
  }
  static U32 value(const char* id) { return TEST_STARTUP_u32Value(id); }
  static int layerCalls(LAYER_ID layer, bool bRegister) {
    TEST_STARTUP_RECORD r = TEST_STARTUP_Record();
    return static_cast<int>(std::count_if(r.layers.begin(), r.layers.end(), [&](const TEST_LAYER_CALL& l) {
      return l.layer == layer && l.bRegister == bRegister;
    }));
  }
  static U32 remainingMs(void) { return L_TIMER_GetRemaining(T_STARTUP_pTimer()); }
};

void s_expectCase(const std::string& name, int variant = -1, const std::vector<std::string>& lines = {}) {
  ChildResult r = TEST_STARTUP_RunCase("StartupStates." + name, variant);
  EXPECT_EQ(r.status, 0) << name << " " << variant << "\n" << r.out << r.err;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  for (const std::string& line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The 39 mailboxes of CMD_ID_RUN_SYSTEM, in sending order, typed from the system's table.
const MBOX s_runMailboxes[] = {4,  10, 15, 14, 6,  5,  2,  26, 18, 12, 23, 11, 29, 13, 40, 41, 16, 33, 19, 20,
                               21, 24, 25, 32, 8,  9,  31, 69, 59, 60, 61, 63, 64, 78, 70, 62, 72, 73, 71};

TEST(StartupRunMailboxes, TableOrder) {
  ASSERT_EQ(sizeof s_runMailboxes / sizeof s_runMailboxes[0], static_cast<size_t>(T_STARTUP_RUN_MAILBOX_COUNT));
  for (int i = 0; i < T_STARTUP_RUN_MAILBOX_COUNT; i++) EXPECT_EQ(mboxTaskMailboxes[i], s_runMailboxes[i]) << i;
}

// ---- No key: the proposed state when the timer fires

TEST_F(StartupStates, DISABLED_TimerStartsTheProposedState) {
  start();
  // Mailboxes the stand-ins empty, and those nobody reads.
  const MBOX emptied[] = {M_DISPLAY, M_KEYB, M_MENU, M_NVRAM, M_VIEW};
  TEST_STARTUP_vHandle(SEMA_TIMER_STARTUP);
  EXPECT_TRUE(T_STARTUP_bSystemStarted());
  EXPECT_EQ(value("CCST"), static_cast<U32>(STATE_BURN_IN));
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_INACTIVE);  // no disclaimer in burn-in
  auto runMails = [](MBOX mailbox) {
    TEST_STARTUP_RECORD r = TEST_STARTUP_Record();
    return std::count_if(r.mails.begin(), r.mails.end(), [mailbox](const TEST_MAIL& m) {
      return m.mailbox == mailbox && m.command == CMD_ID_RUN_SYSTEM;
    });
  };
  for (MBOX mailbox : s_runMailboxes) {
    if (std::find(std::begin(emptied), std::end(emptied), mailbox) != std::end(emptied)) {
      EXPECT_TRUE(TEST_WaitFor([&] { return runMails(mailbox) == 1; })) << mailbox;
    } else {
      EXPECT_EQ(TEST_STARTUP_TakeMails(mailbox), (std::vector<CMD_ID>{CMD_ID_RUN_SYSTEM})) << mailbox;
    }
  }
  for (MBOX mailbox = 1; mailbox <= nmboxes; mailbox++) {
    if (mailbox == M_STARTUP || std::count(std::begin(s_runMailboxes), std::end(s_runMailboxes), mailbox) != 0) continue;
    EXPECT_TRUE(TEST_STARTUP_TakeMails(mailbox).empty()) << mailbox;
  }
  TEST_STARTUP_RECORD r = TEST_STARTUP_Record();
  // The task's keys go; the splash, menu and disclaimer layers go; priority 100.
  ASSERT_EQ(r.keys.size(), 1u);
  EXPECT_FALSE(r.keys[0].bRegister);
  EXPECT_EQ(r.keys[0].owner, M_STARTUP);
  EXPECT_EQ(r.keys[0].keys, 0xFFFEu);
  for (LAYER_ID layer : {STARTUP_SPLASH_VIEW_PRIORITY, STARTUP_MENU_VIEW_PRIORITY, STARTUP_CHART_DISCLAIMER}) {
    EXPECT_EQ(layerCalls(layer, false), 1) << layer;
  }
  EXPECT_FALSE(T_STARTUP_bDisplayFullSplashScreen());
  ASSERT_FALSE(r.priorities.empty());
  EXPECT_EQ(r.priorities.back(), (std::pair<TASK, PRIORITY>{0, 100}));
  // Neither the quick menu nor the demonstration selector outside normal run and simulation.
  EXPECT_EQ(r.quickMenuOpenings, 0);
  EXPECT_TRUE(r.menus.empty());
  // The timer now polls every 2 s.
  EXPECT_EQ(T_STARTUP_pTimer()->Semaphore.load(), SEMA_TIMER_DBPOLL);
  EXPECT_EQ(T_STARTUP_pTimer()->u8TimerState.load(), TMRST_CYCLING);
  EXPECT_LE(remainingMs(), 2000u);

  // A second timer signal starts nothing again.
  TEST_STARTUP_vClear();
  TEST_STARTUP_vHandle(SEMA_TIMER_STARTUP);
  for (MBOX mailbox : s_runMailboxes) {
    if (std::find(std::begin(emptied), std::end(emptied), mailbox) == std::end(emptied)) {
      EXPECT_TRUE(TEST_STARTUP_TakeMails(mailbox).empty()) << mailbox;
    }
  }
  EXPECT_TRUE(TEST_STARTUP_Record().layers.empty());
}
TEST(StartupStatesCases, TimerStartsTheProposedState) {
  s_expectCase("TimerStartsTheProposedState", -1, {"]T_STARTUP_vStartSystem: run state 2\r\n"});
}

// ---- MENU during the splash, the cursor, the disclaimer

TEST_F(StartupStates, DISABLED_StartupMenu) {
  start();
  EXPECT_EQ(key(KEY_BIT_MENU), "good");
  TEST_STARTUP_RECORD r = TEST_STARTUP_Record();
  // The menu layer is registered synchronously: the view task acknowledged on
  // SEMA_TIMER_STARTUP.
  ASSERT_EQ(r.layerMessages.size(), 1u);
  EXPECT_EQ(r.layerMessages[0].layer, STARTUP_MENU_VIEW_PRIORITY);
  EXPECT_EQ(r.layerMessages[0].whereUsed, USED_BY_NONE);
  EXPECT_EQ(r.layerMessages[0].pfnDraw, &T_STARTUP_vDisplayStartupMenu);
  EXPECT_TRUE(r.layerMessages[0].bDisplay);
  EXPECT_EQ(r.layerMessages[0].location, SPLIT_FULL_WINDOW);
  EXPECT_EQ(r.layerMessages[0].display, 0u);
  EXPECT_EQ(r.layerMessages[0].sema, SEMA_TIMER_STARTUP);
  EXPECT_EQ(value("CVEW"), 2u);
  EXPECT_TRUE(T_STARTUP_bInMenu());
  EXPECT_EQ(T_STARTUP_s32MenuLine(), 1);  // "Simulator": no transducer
  EXPECT_EQ(layerCalls(TRANSDUCER_NOT_DETECTED_LAYER, false), 1);
  EXPECT_EQ(value("HACH"), 0u);
  EXPECT_GT(remainingMs(), 4000u);  // the menu's 5 s
  EXPECT_LE(remainingMs(), 5000u);

  // MENU again: the bad click, the 5 s again. The cursor moves, the ends click bad.
  struct Step {
    U32 key;
    CURSOR_POSITION cursor;
    const char* click;
    S32 line;
  } steps[] = {
      {KEY_BIT_MENU, CURSOR_UP, "bad", 1},          {KEY_BIT_CURSOR, CURSOR_SOUTH, "good", 2},
      {KEY_BIT_CURSOR, CURSOR_SOUTH, "bad", 2},     {KEY_BIT_CURSOR, CURSOR_NORTH, "good", 1},
      {KEY_BIT_CURSOR, CURSOR_NORTH, "good", 0},    {KEY_BIT_CURSOR, CURSOR_NORTH, "bad", 0},
      {KEY_BIT_CURSOR, CURSOR_WEST, "bad", 0},      {KEY_BIT_CURSOR, CURSOR_ILLEGAL, "bad", 0},
      {KEY_BIT_CURSOR, CURSOR_NORTH_EAST, "bad", 0}, {0x0400, CURSOR_UP, "bad", 0},
      {KEY_BIT_MARK, CURSOR_UP, "bad", 0},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(key(step.key, KEY_DOWN, step.cursor), step.click) << step.key << " " << step.cursor;
    EXPECT_EQ(T_STARTUP_s32MenuLine(), step.line) << step.key << " " << step.cursor;
    EXPECT_GT(remainingMs(), 4000u) << step.key << " " << step.cursor;
  }
  EXPECT_FALSE(T_STARTUP_bSystemStarted());

  // East starts "Normal": first the chart disclaimer, registered the same way.
  TEST_STARTUP_vClear();
  EXPECT_EQ(key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST), "good");
  r = TEST_STARTUP_Record();
  ASSERT_EQ(r.layerMessages.size(), 1u);
  EXPECT_EQ(r.layerMessages[0].layer, STARTUP_CHART_DISCLAIMER);
  EXPECT_EQ(r.layerMessages[0].pfnDraw, &T_STARTUP_vDisplayDisclaimer);
  EXPECT_EQ(value("CVEW"), 3u);
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_ACTIVE);
  EXPECT_EQ(T_STARTUP_eState(), STATE_NORMAL_RUN);
  EXPECT_FALSE(T_STARTUP_bSystemStarted());
  EXPECT_EQ(T_STARTUP_pTimer()->u8TimerState.load(), TMRST_IDLE);  // waits for a key only
  EXPECT_EQ(r.priorities.back(), (std::pair<TASK, PRIORITY>{0, 100}));

  // Any key closes it; normal run does not wait for the splash.
  EXPECT_EQ(key(KEY_BIT_VIEW), "good");
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_FINISHED);
  EXPECT_TRUE(T_STARTUP_bSystemStarted());
  EXPECT_EQ(value("CCST"), 3u);
  r = TEST_STARTUP_Record();
  EXPECT_EQ(std::count_if(r.sleeps.begin(), r.sleeps.end(), [](U32 us) { return us > 1000 && us != 1000000; }), 0);
  // After the factory reset of the first start the quick menu opens, a second later.
  EXPECT_EQ(r.quickMenuOpenings, 1);
  EXPECT_EQ(std::count(r.sleeps.begin(), r.sleeps.end(), 1000000u), 1);
  EXPECT_EQ(value("SQCD"), 0u);
  // The demonstration selector of normal run.
  ASSERT_FALSE(r.menus.empty());
  EXPECT_EQ(r.menus.back().name, "Demonstration");
  EXPECT_EQ(r.menus.back().tab, "Setup");
  EXPECT_EQ(r.menus.back().priority, 217u);
  EXPECT_EQ(r.menus.back().id, FCID("SDEN"));
  EXPECT_EQ(r.menus.back().choices, (std::vector<std::string>{"Off", "Visible"}));
  EXPECT_EQ(r.menus.back().values, (std::vector<U32>{0, 1}));

  // The menu task closes the quick menu: its keys, layer and items go, once.
  TEST_STARTUP_vClear();
  T_STARTUP_vRemoveQuickConfigMenu();
  r = TEST_STARTUP_Record();
  ASSERT_EQ(r.keys.size(), 1u);
  EXPECT_EQ(r.keys[0].owner, M_MENU);
  EXPECT_EQ(r.keys[0].keys, 0xFFFEu);
  EXPECT_FALSE(r.keys[0].bRegister);
  EXPECT_EQ(layerCalls(QUICK_CONFIGURE_LAYER, false), 1);
  std::vector<std::string> removed;
  for (const TEST_MENU_CALL& m : r.menus) removed.push_back(m.kind + " " + m.name);
  EXPECT_EQ(removed, (std::vector<std::string>{"remove quick Language", "remove quick Water Type",
                                               "remove quick Max Depth", "remove quick Connected Transducer"}));
  EXPECT_EQ(value("SRDF"), 0u);
  EXPECT_EQ(value("SQCD"), 1u);
  TEST_STARTUP_vClear();
  T_STARTUP_vRemoveQuickConfigMenu();
  EXPECT_TRUE(TEST_STARTUP_Record().menus.empty());
}
TEST(StartupStatesCases, StartupMenu) { s_expectCase("StartupMenu", -1, {"]T_STARTUP_vStartSystem: run state 3\r\n"}); }

// MENU, then 5 s without keys: the highlighted row starts by itself (the one real wait).
TEST_F(StartupStates, DISABLED_MenuStartsAfterFiveIdleSeconds) {
  opt_nodisclaimer = TRUE;
  start();
  EXPECT_EQ(key(KEY_BIT_MENU), "good");
  auto begin = std::chrono::steady_clock::now();
  TEST_STARTUP_vOnTask([] {
    while (!T_STARTUP_bSystemStarted()) T_STARTUP_vHandleEvent(L_SEMA_WaitMultiple(T_STARTUP_WAIT_LIST));
  });
  auto waited = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
  EXPECT_LT(waited, std::chrono::milliseconds(7900));  // before the splash's 8 s had ended
  EXPECT_EQ(value("CCST"), static_cast<U32>(STATE_SIMULATION));
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_INACTIVE);
}
TEST(StartupStatesCases, MenuStartsAfterFiveIdleSeconds) { s_expectCase("MenuStartsAfterFiveIdleSeconds"); }

// ---- EXIT: at once, after the splash's first 6 s when the state is not normal run

struct ExitCase {
  U64 clockMs;
  BOOLEAN transducer;
  U32 expectSleepUs;  // 0: none
};
const ExitCase s_exitCases[] = {
    {1000, FALSE, 3000000},  // 5,000 ms to go, at most 3,000
    {4500, FALSE, 1500000},
    {7000, FALSE, 0},
    {1000, TRUE, 0},  // normal run: no wait (and the disclaimer first)
};

TEST_F(StartupStates, DISABLED_Exit) {
  const ExitCase& c = s_exitCases[TEST_STARTUP_iVariant()];
  TEST_STARTUP_rConfig().bTransducer = c.transducer;
  TEST_STARTUP_rConfig().u64ClockMs = c.clockMs;
  start();
  EXPECT_EQ(key(KEY_BIT_EXIT), "good");
  std::vector<U32> sleeps = TEST_STARTUP_Record().sleeps;
  std::vector<U32> waits;
  std::copy_if(sleeps.begin(), sleeps.end(), std::back_inserter(waits), [](U32 us) { return us > 1000; });
  EXPECT_EQ(waits, c.expectSleepUs == 0 ? std::vector<U32>{} : std::vector<U32>{c.expectSleepUs});
  if (c.transducer) {
    EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_ACTIVE);
    EXPECT_FALSE(T_STARTUP_bSystemStarted());
  } else {
    EXPECT_TRUE(T_STARTUP_bSystemStarted());
    EXPECT_EQ(value("CCST"), static_cast<U32>(STATE_BURN_IN));
  }
}
TEST(StartupStatesCases, ExitWaitsForTheSplash) {
  for (int i = 0; i < static_cast<int>(sizeof s_exitCases / sizeof s_exitCases[0]); i++) s_expectCase("Exit", i);
}

// ---- The disclaimer: simulation waits for the splash; "nodisclaimer"

TEST_F(StartupStates, DISABLED_SimulatorDisclaimer) {
  int variant = TEST_STARTUP_iVariant();
  opt_nodisclaimer = variant == 1 ? TRUE : FALSE;
  TEST_STARTUP_rConfig().u64ClockMs = 2000;
  start();
  EXPECT_EQ(key(KEY_BIT_MENU), "good");
  EXPECT_EQ(T_STARTUP_s32MenuLine(), 1);
  EXPECT_EQ(key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST), "good");
  if (variant == 1) {
    EXPECT_TRUE(T_STARTUP_bSystemStarted());
    EXPECT_EQ(value("CCST"), static_cast<U32>(STATE_SIMULATION));
    EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_INACTIVE);
    return;
  }
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_ACTIVE);
  TEST_STARTUP_vClear();
  // A key the menu would refuse closes the disclaimer all the same.
  EXPECT_EQ(key(KEY_BIT_ZOOM_IN), "good");
  std::vector<U32> sleeps = TEST_STARTUP_Record().sleeps;
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 3000000u), 1);
  EXPECT_EQ(value("CCST"), static_cast<U32>(STATE_SIMULATION));
}
TEST(StartupStatesCases, SimulatorDisclaimer) {
  s_expectCase("SimulatorDisclaimer", 0);
  s_expectCase("SimulatorDisclaimer", 1);
}

// ---- "CCST" written by another task before the start

TEST_F(StartupStates, DISABLED_RunStateFromAnotherTask) {
  int variant = TEST_STARTUP_iVariant();
  start();
  if (variant == 0) {
    // Values outside 1-12 are no run state: the splash goes on.
    for (U32 bad : {0u, 13u}) {
      TEST_STARTUP_vWrite("CCST", bad);
      TEST_STARTUP_vServeMail();
      EXPECT_FALSE(T_STARTUP_bSystemStarted()) << bad;
      EXPECT_EQ(T_STARTUP_eState(), STATE_BURN_IN) << bad;
    }
    EXPECT_EQ(TEST_STARTUP_Record().layers.size(), 0u);
    // The in-line test: no menu, no disclaimer, the note goes.
    TEST_STARTUP_vWrite("CCST", STATE_INLINE_TEST);
    TEST_STARTUP_vServeMail();
    EXPECT_TRUE(T_STARTUP_bSystemStarted());
    EXPECT_EQ(value("CCST"), static_cast<U32>(STATE_INLINE_TEST));
    EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_INACTIVE);
    EXPECT_EQ(layerCalls(TRANSDUCER_NOT_DETECTED_LAYER, false), 1);
    EXPECT_TRUE(TEST_STARTUP_Record().layerMessages.empty());
    return;
  }
  // Pre-point-of-sale: the disclaimer, and a key makes it normal run.
  opt_nodisclaimer = variant == 2 ? TRUE : FALSE;
  TEST_STARTUP_vWrite("CCST", STATE_PRE_POINT_OF_SALE);
  TEST_STARTUP_vServeMail();
  if (variant == 2) {
    EXPECT_TRUE(T_STARTUP_bSystemStarted());
    EXPECT_EQ(value("CCST"), static_cast<U32>(STATE_PRE_POINT_OF_SALE));
    return;
  }
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_ACTIVE);
  EXPECT_EQ(key(KEY_BIT_EXIT), "good");
  EXPECT_EQ(value("CCST"), static_cast<U32>(STATE_NORMAL_RUN));
}
TEST(StartupStatesCases, RunStateFromAnotherTask) {
  s_expectCase("RunStateFromAnotherTask", 0,
               {"run state 0 is not a run state; ignored", "run state 13 is not a run state; ignored",
                "]T_STARTUP_vStartSystem: run state 9\r\n"});
  s_expectCase("RunStateFromAnotherTask", 1, {"]T_STARTUP_vStartSystem: run state 3\r\n"});
  s_expectCase("RunStateFromAnotherTask", 2, {"]T_STARTUP_vStartSystem: run state 5\r\n"});
}

// ---- The system status views

TEST_F(StartupStates, DISABLED_Diagnostic) {
  start();
  EXPECT_EQ(key(KEY_BIT_MENU), "good");
  EXPECT_EQ(key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH), "good");
  TEST_STARTUP_vClear();
  EXPECT_EQ(key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST), "good");
  EXPECT_EQ(value("CCST"), static_cast<U32>(STATE_DIAGNOSTIC));
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_INACTIVE);
  EXPECT_EQ(value("SVST"), 1u);
  EXPECT_EQ(value("CVEW"), 151u);
  TEST_STARTUP_RECORD r = TEST_STARTUP_Record();
  ASSERT_EQ(r.keys.size(), 2u);
  EXPECT_FALSE(r.keys[0].bRegister);
  EXPECT_EQ(r.keys[0].keys, 0xFFFEu);
  EXPECT_TRUE(r.keys[1].bRegister);
  EXPECT_EQ(r.keys[1].owner, M_STARTUP);
  EXPECT_EQ(r.keys[1].keys, 0xFBFEu);
  EXPECT_EQ(r.keys[1].state, KEY_CHANGE);
  EXPECT_EQ(r.keys[1].mode, CURSOR_4);
  EXPECT_EQ(r.keys[1].usage, REGISTER_SYSTEM_STATUS);
  EXPECT_TRUE(r.menus.empty());  // no demonstration selector here

  // VIEW and EXIT cycle 151 -> 153 -> 152, without 152 while "IPFI" is missing or invalid.
  struct Step {
    U32 key;
    KEY_STATE state;
    const char* click;
    U32 view;
  } steps[] = {
      {KEY_BIT_VIEW, KEY_DOWN, "good", 153}, {KEY_BIT_VIEW, KEY_UP, "none", 153}, {KEY_BIT_VIEW, KEY_DOWN, "good", 151},
      {KEY_BIT_EXIT, KEY_DOWN, "good", 153}, {KEY_BIT_EXIT, KEY_UP, "none", 153}, {KEY_BIT_MENU, KEY_DOWN, "good", 153},
      {KEY_BIT_MENU, KEY_UP, "none", 153},   {KEY_BIT_MARK, KEY_DOWN, "bad", 153}, {KEY_BIT_MARK, KEY_UP, "none", 153},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(key(s.key, s.state), s.click) << s.key << " " << s.state;
    EXPECT_EQ(value("CVEW"), s.view) << s.key << " " << s.state;
  }
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (U32 view : {152u, 151u, 153u}) {
    EXPECT_EQ(key(KEY_BIT_VIEW), "good");
    EXPECT_EQ(value("CVEW"), view);
  }
  for (U32 view : {151u, 152u}) {
    EXPECT_EQ(key(KEY_BIT_EXIT), "good");
    EXPECT_EQ(value("CVEW"), view);
  }

  // The super-user switch.
  auto cursors = [](std::vector<CURSOR_POSITION> directions) {
    std::string clicks;
    for (CURSOR_POSITION d : directions) clicks += key(KEY_BIT_CURSOR, KEY_DOWN, d).substr(0, 1);
    return clicks;
  };
  TEST_STARTUP_bTakeSignal(SEMA_NVRAM_UPDATE);
  EXPECT_EQ(cursors({CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH_WEST}), "bbbbbn");
  EXPECT_EQ(value("SMSU"), 1u);
  EXPECT_TRUE(TEST_STARTUP_bTakeSignal(SEMA_NVRAM_UPDATE));
  EXPECT_TRUE(TEST_STARTUP_bTakeSignal(SEMA_FISH_ALARM_LARGE));
  EXPECT_FALSE(TEST_STARTUP_bTakeSignal(SEMA_FISH_ALARM_SMALL));
  std::vector<U32> sleeps = TEST_STARTUP_Record().sleeps;
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 500000u), 1);
  // More than five counted presses still count as five.
  EXPECT_EQ(cursors({CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH,
                     CURSOR_NORTH_WEST}),
            "bbbbbbbn");
  EXPECT_EQ(value("SMSU"), 0u);
  EXPECT_TRUE(TEST_STARTUP_bTakeSignal(SEMA_NVRAM_UPDATE));
  EXPECT_TRUE(TEST_STARTUP_bTakeSignal(SEMA_FISH_ALARM_SMALL));
  // Broken sequences: too few presses, another direction, or VIEW in between; each resets.
  EXPECT_EQ(cursors({CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH_WEST}), "bbbbb");
  EXPECT_EQ(cursors({CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_SOUTH, CURSOR_SOUTH_WEST}),
            "bbbbbbb");
  EXPECT_EQ(cursors({CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_SOUTH}), "bbbbb");
  EXPECT_EQ(key(KEY_BIT_VIEW), "good");
  EXPECT_EQ(cursors({CURSOR_SOUTH_WEST}), "b");
  EXPECT_EQ(value("SMSU"), 0u);
  EXPECT_FALSE(TEST_STARTUP_bTakeSignal(SEMA_FISH_ALARM_LARGE));
  EXPECT_FALSE(TEST_STARTUP_bTakeSignal(SEMA_NVRAM_UPDATE));

  // Shutdown gives "SVST" its value from before.
  TEST_STARTUP_vPost(CMD_ID_SHUTDOWN);
  TEST_STARTUP_vServeMail();
  EXPECT_EQ(value("SVST"), 0u);
}
TEST(StartupStatesCases, Diagnostic) { s_expectCase("Diagnostic", -1, {"]T_STARTUP_vStartSystem: run state 7\r\n"}); }

// ---- Shutdown during the splash

TEST_F(StartupStates, DISABLED_ShutdownDuringTheSplash) {
  start();
  TEST_STARTUP_vPost(CMD_ID_SHUTDOWN);
  TEST_STARTUP_vServeMail();
  EXPECT_EQ(T_STARTUP_pTimer(), nullptr);
  for (LAYER_ID layer : {TRANSDUCER_NOT_DETECTED_LAYER, STARTUP_SPLASH_VIEW_PRIORITY, STARTUP_MENU_VIEW_PRIORITY,
                         STARTUP_CHART_DISCLAIMER}) {
    EXPECT_EQ(layerCalls(layer, false), 1) << layer;
  }
  EXPECT_FALSE(T_STARTUP_bDisplayFullSplashScreen());
  // The IP-address editor open: nothing after the shutdown reaches it.
  TEST_STARTUP_vOnTask([] { T_STARTUP_EDIT_vIPAddressSetup(); });
  click();
  TEST_STARTUP_vClear();
  // Later timer signals and mails do nothing; the mails are disposed of.
  auto freeBlocks = [] {
    S32 total = 0;
    for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) total += H_MEMORY_s32PoolAvailable(pool);
    return total;
  };
  S32 before = freeBlocks();
  TEST_STARTUP_vHandle(SEMA_TIMER_STARTUP);
  TEST_STARTUP_vHandle(SEMA_TIMER_DBPOLL);
  EXPECT_EQ(key(KEY_BIT_MENU), "none");
  TEST_STARTUP_vPost(CMD_ID_RESET_POS);
  TEST_STARTUP_vWrite("CCST", STATE_NORMAL_RUN);
  TEST_STARTUP_vServeMail();
  EXPECT_FALSE(T_STARTUP_bSystemStarted());
  EXPECT_FALSE(T_STARTUP_bInMenu());
  TEST_STARTUP_RECORD r = TEST_STARTUP_Record();
  EXPECT_TRUE(r.layers.empty());
  EXPECT_TRUE(r.layerMessages.empty());
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_IPADDRESS);    // not reset
  EXPECT_EQ(T_STARTUP_EDIT_pEdit()->eState, IPA_EDIT_MODE);      // no key moved it
  // Nothing is kept: every mail was given back (stand-in tasks may meanwhile free blocks of
  // their own, never take one).
  EXPECT_GE(freeBlocks(), before);
  for (MBOX mailbox : s_runMailboxes) {
    if (mailbox != M_DISPLAY && mailbox != M_KEYB && mailbox != M_MENU && mailbox != M_NVRAM && mailbox != M_VIEW) {
      EXPECT_TRUE(TEST_STARTUP_TakeMails(mailbox).empty()) << mailbox;
    }
  }
}
TEST(StartupStatesCases, ShutdownDuringTheSplash) { s_expectCase("ShutdownDuringTheSplash"); }

// ---- The 2 s poll

U64 s_u64StoreClock = 0;
U64 s_storeClock(void) { return s_u64StoreClock; }

TEST_F(StartupStates, DISABLED_Poll) {
  int variant = TEST_STARTUP_iVariant();
  // 0: burn-in; 1: point of sale (a serialised unit without a transducer).
  if (variant == 1) TEST_STARTUP_rConfig().settings = {{"SENU", 42}};
  TEST_STARTUP_rConfig().settings.push_back({"SAGE", 3000});
  start();
  TEST_STARTUP_vHandle(SEMA_TIMER_STARTUP);
  ASSERT_TRUE(T_STARTUP_bSystemStarted());
  TEST_STARTUP_vClear();
  EXPECT_EQ(T_STARTUP_bIsSonarTransducerDetected(), variant == 0 ? TRUE : FALSE);

  // The expiry pass of the data store: an item past its time-out is reported once.
  H_DATABASE_vSetClocks(s_storeClock, nullptr);
  H_DATABASE_bUpdateEverythingU32(FCID("XEXP"), 1, P_NORMAL, D_UNKNOWN, nullptr, 1);
  H_DATABASE_bRegisterForDataWithConditions(FCID("XEXP"), M_DUMMY, FALSE, TRUE, FALSE);
  s_u64StoreClock = 5000;

  for (int poll = 1; poll <= 299; poll++) TEST_STARTUP_vHandle(SEMA_TIMER_DBPOLL);
  EXPECT_EQ(TEST_STARTUP_TakeMails(M_DUMMY), (std::vector<CMD_ID>{CMD_ID_NEW_DATA}));
  EXPECT_EQ(value("SAGE"), 3000u);
  TEST_STARTUP_vHandle(SEMA_TIMER_DBPOLL);
  EXPECT_EQ(value("SAGE"), 3600u);
  EXPECT_EQ(value("SAGS"), 3600u);
  for (int poll = 1; poll <= 300; poll++) TEST_STARTUP_vHandle(SEMA_TIMER_DBPOLL);
  EXPECT_EQ(value("SAGE"), 4200u);
  EXPECT_EQ(value("SAGS"), 4200u);

  // The note: gone at the first poll after the start, never in burn-in.
  EXPECT_EQ(layerCalls(TRANSDUCER_NOT_DETECTED_LAYER, false), variant == 0 ? 0 : 1);
  if (variant == 1) {
    EXPECT_EQ(value("HACH"), 0u);
  }
}
TEST(StartupStatesCases, Poll) {
  s_expectCase("Poll", 0);
  s_expectCase("Poll", 1);
}

// ---- The IP-address editor takes keys first; the splash from other tasks

TEST_F(StartupStates, DISABLED_EditorAndSplash) {
  start();
  TEST_STARTUP_vOnTask([] { T_STARTUP_EDIT_vIPAddressSetup(); });
  click();
  // The open editor takes the cursor key: its mode row opens for a value.
  EXPECT_EQ(key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST), "good");
  EXPECT_EQ(T_STARTUP_EDIT_pEdit()->eState, IPA_EDIT_MODE_VALUE);
  EXPECT_FALSE(T_STARTUP_bInMenu());
  // A settings reset closes it.
  TEST_STARTUP_vPost(CMD_ID_RESET_POS);
  TEST_STARTUP_vServeMail();
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);

  T_STARTUP_vUnRegisterSplashScreen();
  EXPECT_FALSE(T_STARTUP_bDisplayFullSplashScreen());
  EXPECT_EQ(layerCalls(STARTUP_SPLASH_VIEW_PRIORITY, false), 1);
  T_STARTUP_vRegisterSplashScreen();
  EXPECT_EQ(layerCalls(STARTUP_SPLASH_VIEW_PRIORITY, true), 1);
}
TEST(StartupStatesCases, EditorAndSplash) { s_expectCase("EditorAndSplash"); }

// ---- Without the view task's item the state changes all the same

TEST_F(StartupStates, DISABLED_NoViewTask) {
  TEST_STARTUP_rConfig().bTransducer = TRUE;
  start();
  H_DATABASE_vDeleteEntry(FCID("TVUE"));
  EXPECT_EQ(key(KEY_BIT_MENU), "good");
  EXPECT_TRUE(T_STARTUP_bInMenu());
  EXPECT_EQ(T_STARTUP_s32MenuLine(), 0);  // "Normal": a transducer is connected
  EXPECT_EQ(value("CVEW"), 2u);
  EXPECT_EQ(key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST), "good");
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_ACTIVE);
  EXPECT_EQ(value("CVEW"), 3u);
  EXPECT_TRUE(TEST_STARTUP_Record().layerMessages.empty());
}
TEST(StartupStatesCases, NoViewTask) { s_expectCase("NoViewTask"); }

// ---- A new model resets the language

TEST_F(StartupStates, DISABLED_ModelChange) {
  TEST_STARTUP_rConfig().settings = {{"SLNS", 1}, {"SLNG", 24}};
  start();
  TEST_STARTUP_vWrite("SMDL", 493);
  TEST_STARTUP_vServeMail();
  EXPECT_EQ(value("SLNG"), 26u);
  EXPECT_TRUE(TEST_WaitFor([] {
    TEST_STARTUP_RECORD r = TEST_STARTUP_Record();
    return std::any_of(r.mails.begin(), r.mails.end(), [](const TEST_MAIL& m) {
      return m.mailbox == M_NVRAM && m.command == CMD_ID_WRITE_TO_NVR && m.id == FCID("SLNG");
    });
  }));
}
TEST(StartupStatesCases, ModelChange) { s_expectCase("ModelChange"); }

}  // namespace
