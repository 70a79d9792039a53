// The key path's per-event work beside its time budgets:
// - T_MENU_vUpdateActiveMenuList, which the menu task runs after every key event, over a menu
//   of 80 items (the main menu's open tab with the highlighted item found by its title, a hot
//   menu, a main sub-menu), beside the view task's frame budget of 100 ms ("budget_ms");
// - one poll tick of the keyboard task with 13 key lists of 20 registrations each: a quiet
//   tick (the long-press checks only) and a tick in which every key reports an event, which is
//   posted to the head of its list and taken out again by its receiver; beside the 25 ms poll
//   period ("budget_ms").
// The keyboard task runs on a key layer of this program (no keypad, a clock that advances
// 25 ms a tick) installed through its seams. They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "unit/startup/main_start.h"
#include "ui/keys/t_keyboard.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/t_menu_open.h"
#include "ui/ui_seams.h"

#include "bench_check.h"

namespace {

constexpr double kFrameBudgetMs = 100.0;
constexpr double kPollPeriodMs = 25.0;
constexpr int kItems = MENU_MAX_ACTIVE_ITEMS;
constexpr int kEntriesPerKey = 20;

std::once_flag s_once;

void s_vInit(void) {
  std::call_once(s_once, [] {
    LOG_vSetOutput(fopen("/dev/null", "w"));
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("CUSR"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  });
}

// ---- A menu of 80 items

struct Table {
  std::string text;
  const char* entries[NUMBER_OF_LANGUAGES] = {};
};
std::deque<Table> s_tables;
std::deque<menu_item> s_items;

DB_TEXT_TABLE s_table(const std::string& text) {
  Table& t = s_tables.emplace_back();
  t.text = text;
  for (const char*& entry : t.entries) entry = t.text.c_str();
  return t.entries;
}

// 80 linked items of mixed levels and controls (every fifth one for the super user, so that
// the level test drops some and the list is not simply the registry).
menu_item* s_pMenu(const char* prefix) {
  menu_item* first = nullptr;
  menu_item* last = nullptr;
  for (int i = 0; i < kItems + kItems / 4; i++) {
    menu_item& item = s_items.emplace_back();
    item.pMenuTitle = s_table(std::string(prefix) + " " + std::to_string(i));
    item.activeLevel = i % 5 == 4 ? M_SUPER_USER : (i % 2 == 0 ? M_BASIC : M_ADVANCED);
    item.control = i % 3 == 0 ? M_SLIDER : (i % 3 == 1 ? M_SELECTION_BOX : M_ACTION);
    item.bActive = TRUE;
    if (last != nullptr) last->pNextMenu = &item;
    if (first == nullptr) first = &item;
    last = &item;
  }
  return first;
}

struct MenuSetUp {
  menu_item* main = nullptr;
  menu_item* hot = nullptr;
  menu_item* sub = nullptr;
};
MenuSetUp& s_menus(void) {
  static MenuSetUp menus = [] {
    s_vInit();
    MenuSetUp m;
    m.main = s_pMenu("Main");
    m.hot = s_pMenu("Hot");
    m.sub = s_pMenu("Sub");
    L_MUTEX_LockWait(RES_MENU);
    menu_tab& tab = s_mainMenuTabs[SETUP_TAB_PRIORITY];
    tab.pTabTitle = s_table("Setup");
    tab.activeLevel = M_BASIC;
    tab.pFirstItem = m.main;
    HOT_MENU& hot = s_hotMenus[0];
    hot.view = static_cast<LAYER_ID>(20);
    hot.type = SPLIT_FULL_WINDOW;
    hot.pFirstItem = m.hot;
    hot.numMenuItems = kItems;
    SUB_MENU& sub = s_subMenus[0];
    sub.pFirstItem = m.sub;
    L_MUTEX_Unlock(RES_MENU);
    return m;
  }();
  return menus;
}

// Opens kind over the prepared menus with the highlight on the middle entry.
void s_vOpen(ACTIVE_MENU kind) {
  s_menus();
  L_MUTEX_LockWait(RES_MENU);
  s_activeMenu = kind;
  s_activeTab = SETUP_TAB_PRIORITY;
  s_activeHotMenu = 0;
  s_menuLevel = kind == MAIN_SUB_MENU ? 1 : 0;
  s_activeSubMenu[0] = 0;
  s_bMenuItemActive = TRUE;
  s_numActiveMenuItems = 0;
  s_activeMenuItemIndex = 0;
  T_MENU_vUpdateActiveMenuList();
  s_activeMenuItemIndex = s_numActiveMenuItems / 2;
  s_pActiveItemTitle = kind == MAIN_MENU ? s_activeMenuList[s_activeMenuItemIndex]->pMenuTitle : nullptr;
  L_MUTEX_Unlock(RES_MENU);
}

void s_vReportBudget(benchmark::State& state, double budgetMs) { state.counters["budget_ms"] = budgetMs; }

void BM_UpdateActiveMenuList(benchmark::State& state, ACTIVE_MENU kind) {
  s_vOpen(kind);
  L_MUTEX_LockWait(RES_MENU);  // the menu task holds it while it handles a key
  s_numActiveMenuItems = 0;
  T_MENU_vUpdateActiveMenuList();
  BENCH_vRequire(s_numActiveMenuItems > 0, "the active list holds no item");
  for (auto _ : state) {
    T_MENU_vUpdateActiveMenuList();
    benchmark::DoNotOptimize(s_numActiveMenuItems);
  }
  const int listed = s_numActiveMenuItems;
  L_MUTEX_Unlock(RES_MENU);
  state.counters["listed"] = listed;
  s_vReportBudget(state, kFrameBudgetMs);
}
BENCHMARK_CAPTURE(BM_UpdateActiveMenuList, main_menu_by_title, MAIN_MENU);
BENCHMARK_CAPTURE(BM_UpdateActiveMenuList, hot_menu, EVIVERE_MENU);
BENCHMARK_CAPTURE(BM_UpdateActiveMenuList, main_sub_menu, MAIN_SUB_MENU);

// ---- The keyboard task's poll tick

struct BenchKeys {
  U32 nowMs = 100000;
  bool everyKey = false;  // this tick reports an event on every key
  int nextKey = HKEY_NUM_KEYS;
  KEY_STATE state = KEY_DOWN;
};
BenchKeys s_keys;

void s_vNoInit(void) {}
BOOLEAN s_bProcess(void) {
  if (!s_keys.everyKey) return FALSE;
  s_keys.nextKey = 0;
  return TRUE;
}
BOOLEAN s_bFetch(HKEY_ID* key, KEY_STATE* state, U32* count, CURSOR_POSITION* cursor) {
  if (s_keys.nextKey >= static_cast<int>(HKEY_NUM_KEYS)) return FALSE;
  *key = static_cast<HKEY_ID>(s_keys.nextKey++);
  *state = s_keys.state;
  *count = 1;
  *cursor = s_keys.state == KEY_DOWN ? CURSOR_EAST : CURSOR_UP;
  return TRUE;
}
void s_vSetup(HKEY_ID, BOOLEAN, BOOLEAN, CURSOR_MODE) {}
BOOLEAN s_bFalse(void) { return FALSE; }
BOOLEAN s_bNotDown(HKEY_ID) { return FALSE; }
U32 s_u32Now(void) { return s_keys.nowMs; }
void s_vSleep(U32) {}
ERC s_Shutdown(const FOURCHARID*) { return 0; }
void s_vNothing(void) {}
void s_vNoReset(BOOLEAN, BOOLEAN) {}
BOOLEAN s_bLayer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                 DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_bUnlayer(LAYER_ID) { return TRUE; }
// A poll timer that never fires: the benchmark runs the ticks.
TIMER_INFO s_pollSlot;
TIMER_INFO* s_pTimer(void) { return &s_pollSlot; }
TIMER_INFO* s_pStart(TIMER_INFO* pTimer, U32, U32, SEMA) { return pTimer; }
ERC s_Stop(TIMER_INFO*) { return 0; }
void s_vNoWake(void (*)(void)) {}
U32 s_u32EdgeMs(HKEY_ID) { return s_keys.nowMs; }
const UI_SEAMS s_seams = [] {
  UI_SEAMS s = {};
  s.L_TIMER_Allocate = s_pTimer;
  s.L_TIMER_Start = s_pStart;
  s.L_TIMER_Stop = s_Stop;
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_u32Now;
  s.L_CLOCK_Sleep = s_vSleep;
  s.H_KEYBOARD_vInit = s_vNoInit;
  s.H_KEYBOARD_bProcessKeys = s_bProcess;
  s.H_KEYBOARD_bFetchKeyEvent = s_bFetch;
  s.H_KEYBOARD_vSetupKey = s_vSetup;
  s.H_KEYBOARD_bIsPowerPressed = s_bFalse;
  s.H_KEYBOARD_bIsDown = s_bNotDown;
  s.H_KEYBOARD_u32EdgeMs = s_u32EdgeMs;
  s.H_KEYBOARD_vSetEdgeWake = s_vNoWake;
  s.U_SHUTDOWN_vShutdown = s_Shutdown;
  s.H_SHUTDOWN_vShutdown = s_vNothing;
  s.U_RESET_vReset = s_vNoReset;
  s.U_VIEW_bRegisterLayer = s_bLayer;
  s.U_VIEW_bUnRegisterLayer = s_bUnlayer;
  return s;
}();

// The owners: a few task mailboxes at several levels, 20 entries in each key's list.
constexpr MBOX kOwners[] = {M_VIEW, M_NAV, M_MENU, M_SLPTEST};

void s_vKeyboardSetUp(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    s_vInit();
    UI_vSetSeams(&s_seams);
    T_KEYBOARD_vStart();
    for (int n = 0; n < kEntriesPerKey; n++) {
      MSG_REGISTER_FOR_KEYS m;
      memset(&m, 0, sizeof(m));
      m.header.Cmd = CMD_ID_REGISTER_FOR_KEYS;
      m.mailbox = kOwners[n % 4];
      m.state = KEY_CHANGE;
      m.usage = static_cast<KEY_USAGE>(1 + n % 15);
      m.cursor_mode = CURSOR_4;
      for (U32 keys : {0xFFFFu, static_cast<U32>(KEY_BIT_POWER)}) {  // the twelve keys, then power alone
        m.keys = keys;
        T_KEYBOARD_vHandleMessage(&m);
      }
    }
  });
}

void s_vDrainOwners(void) {
  for (MBOX owner : kOwners) {
    while (void* message = L_MBOX_Receive(owner)) H_MEMORY_vDumpMail(message);
  }
}

void BM_KeyboardPollTick(benchmark::State& state, bool everyKey) {
  s_vKeyboardSetUp();
  s_keys.everyKey = everyKey;
  U64 events = 0;
  BENCH_vRequire(T_KEYBOARD_u32ListLength(HKEY_CURSOR) > 0, "no registration is listed for the keys");
  for (auto _ : state) {

    s_keys.nowMs += static_cast<U32>(kPollPeriodMs);
    T_KEYBOARD_vPollTick();
    if (everyKey) {
      s_vDrainOwners();
      events += HKEY_NUM_KEYS;
      s_keys.state = s_keys.state == KEY_DOWN ? KEY_UP : KEY_DOWN;
    }
  }
  s_keys.everyKey = false;
  state.counters["entries_per_key"] = static_cast<double>(T_KEYBOARD_u32ListLength(HKEY_CURSOR));
  state.counters["events"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
  s_vReportBudget(state, kPollPeriodMs);
}
BENCHMARK_CAPTURE(BM_KeyboardPollTick, quiet, false);
BENCHMARK_CAPTURE(BM_KeyboardPollTick, every_key_reports, true);

}  // namespace
