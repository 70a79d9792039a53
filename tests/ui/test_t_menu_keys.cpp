// Open menus, the active list and the menu keys: each case runs the real menu task in a child
// process. The keyboard task and the view task are stood in for by their mailboxes, which
// the test reads: "TKBD" names M_KEYB and "TVUE" names M_VIEW.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "base/layer_id.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "support/service_fixture.h"
#include "support/ui_keys_rig.h"
#include "support/thread_state.h"
#include "ui/menu/t_menu_keys.h"
#include "ui/menu/t_menu_open.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

namespace {

constexpr LAYER_ID VIEW = static_cast<LAYER_ID>(20);

void s_vRunCase(const std::function<void()>& body) {
  ChildResult r = TEST_RunInChild(
      [&body] {
        if (!TEST_MENU_bStart()) _exit(2);
        H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), VIEW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingU32(FCID("CUSR"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        TEST_MENU_vSync();
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

void s_vKey(U32 key, KEY_STATE state = KEY_DOWN, U32 count = 1, CURSOR_POSITION cursor = CURSOR_UP) {
  TEST_MENU_vPostKey(key, state, count, cursor);
  TEST_MENU_vSync();
}
void s_vCursor(CURSOR_POSITION direction, U32 count = 1) { s_vKey(KEY_BIT_CURSOR, KEY_DOWN, count, direction); }
void s_vRelease(void) { s_vKey(KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_UP); }

// What the menu task asked of the keyboard task: "reg MASK state usage repeat accel mode",
// "unreg MASK".
std::vector<std::string> s_keys(void) {
  std::vector<std::string> out;
  while (void* message = L_MBOX_Receive(M_KEYB)) {
    const auto* header = static_cast<const GENERIC_MESSAGE*>(message);
    char line[96];
    if (header->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      const auto* m = static_cast<const MSG_REGISTER_FOR_KEYS*>(message);
      snprintf(line, sizeof(line), "reg 0x%X %d %d %d %d %d", static_cast<unsigned>(m->keys), m->state, m->usage, m->repeat,
               m->accelerate, m->cursor_mode);
    } else if (header->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      snprintf(line, sizeof(line), "unreg 0x%X", static_cast<unsigned>(static_cast<const MSG_UNREGISTER_FOR_KEYS*>(message)->keys));
    } else {
      snprintf(line, sizeof(line), "cmd %d", header->Cmd);
    }
    out.push_back(line);
    H_MEMORY_vDumpMail(message);
  }
  return out;
}

// Layer registrations sent to the view task: "reg N", "unreg N".
std::vector<std::string> s_layers(void) {
  std::vector<std::string> out;
  while (void* message = L_MBOX_Receive(M_VIEW)) {
    const auto* header = static_cast<const GENERIC_MESSAGE*>(message);
    if (header->Cmd == CMD_ID_REGISTER_LAYER) {
      out.push_back("reg " + std::to_string(static_cast<const MSG_REGISTER_LAYER*>(message)->layer));
    } else if (header->Cmd == CMD_ID_UNREGISTER_LAYER) {
      out.push_back("unreg " + std::to_string(static_cast<const MSG_UNREGISTER_LAYER*>(message)->layer));
    }
    H_MEMORY_vDumpMail(message);
  }
  return out;
}

U32 s_cmnu(void) {
  U32 value = 99;
  H_DATABASE_bFetchU32(FCID("CMNU"), &value, nullptr, nullptr);
  return value;
}

void s_vClicks(void) {
  TEST_bSignalled(SEMA_KEYCLICK_GOOD);
  TEST_bSignalled(SEMA_KEYCLICK_BAD);
}

// The English titles of the active list.
std::string s_list(void) {
  L_MUTEX_LockWait(RES_MENU);
  std::string out;
  for (S32 i = 0; i < s_numActiveMenuItems; i++) {
    if (!out.empty()) out += ",";
    out += s_activeMenuList[i]->pMenuTitle[0];
  }
  L_MUTEX_Unlock(RES_MENU);
  return out;
}

template <typename F>
auto s_locked(F f) {
  L_MUTEX_LockWait(RES_MENU);
  auto result = f();
  L_MUTEX_Unlock(RES_MENU);
  return result;
}

void s_vHotItems(LAYER_ID view, SPLIT_WINDOW_TYPE pane, const std::vector<std::string>& names,
                 MENU_USER_LEVEL level = M_BASIC) {
  for (const std::string& name : names) {
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text(name), nullptr, NO_PRIORITY, nullptr, FALSE, level, view, pane);
  }
  TEST_MENU_vSync();
}

void s_vOpenHot(void) {
  s_vKey(KEY_BIT_MENU);
  s_keys();
  s_layers();
  s_vClicks();
}

TEST(MenuOpen, MenuKeyCyclesHotMainClosed) {
  s_vRunCase([] {
    s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"a", "b"});
    s_keys();
    s_layers();
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_cmnu(), 2u);
    EXPECT_EQ(s_keys(), (std::vector<std::string>{"reg 0xFB8A 2 5 0 0 3", "reg 0x10 3 5 1 1 1"}));
    EXPECT_EQ(s_layers(), (std::vector<std::string>{"reg 283"}));
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_cmnu(), 3u);
    EXPECT_EQ(s_layers(), (std::vector<std::string>{"unreg 283", "reg 284"}));
    EXPECT_TRUE(s_keys().empty());
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_cmnu(), 0u);
    EXPECT_EQ(s_layers(), (std::vector<std::string>{"unreg 308", "unreg 285", "unreg 284", "unreg 283"}));
    EXPECT_EQ(s_keys(), (std::vector<std::string>{"unreg 0xFB92"}));
    // The EXIT hold: a one-shot timer of at most 400 ticks; EXIT in that time is swallowed.
    const U32 left = s_locked([] { return L_TIMER_GetRemaining(s_pExitTimer); });
    EXPECT_GT(left, 0u);
    EXPECT_LE(left, MENU_EXIT_HOLD_TICKS);
    s_vClicks();
    s_vKey(KEY_BIT_EXIT);
    EXPECT_TRUE(s_keys().empty());
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
    // At expiry the menu task gives EXIT back.
    std::vector<std::string> later;
    TEST_WaitFor([&] {
      for (const std::string& line : s_keys()) later.push_back(line);
      return !later.empty();
    }, 3000);
    EXPECT_EQ(later, (std::vector<std::string>{"unreg 0x8"}));
  });
}

TEST(MenuOpen, CursorDuringTheHoldReleasesExitAtOnce) {
  s_vRunCase([] {
    s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"a"});
    s_vOpenHot();
    T_MENU_vRemoveMenus();  // a foreign close
    TEST_MENU_vSync();
    s_keys();
    EXPECT_TRUE(T_MENU_bExitHoldActive());
    s_vCursor(CURSOR_NORTH);
    EXPECT_EQ(s_keys(), (std::vector<std::string>{"unreg 0x8"}));
    EXPECT_FALSE(T_MENU_bExitHoldActive());
  });
}

TEST(MenuOpen, ForeignClosesKeepTheTimerCount) {
  s_vRunCase([] {
    s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"a"});
    auto freeTimers = [] {
      std::vector<TIMER_INFO*> taken;
      while (TIMER_INFO* t = L_TIMER_Allocate()) taken.push_back(t);
      for (TIMER_INFO* t : taken) L_TIMER_Release(t);
      return taken.size();
    };
    const size_t before = freeTimers();
    for (int i = 0; i < 100; i++) {
      s_vKey(KEY_BIT_MENU);
      T_MENU_vRemoveMenus();
      TEST_MENU_vSync();
    }
    EXPECT_EQ(freeTimers(), before);
    s_keys();
    s_vKey(KEY_BIT_EXIT);
    EXPECT_TRUE(s_keys().empty()) << "EXIT is still held after the last close";
  });
}

TEST(MenuOpen, DirectCallsWaitForTheMenuLock) {
  s_vRunCase([] {
    s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"a"});
    s_vOpenHot();
    std::atomic<int> finished{0};
    L_MUTEX_LockWait(RES_MENU);
    std::thread other([&] {
      TEST_vNameThread("menu caller");
      T_MENU_vSetJumpReady(TRUE);
      finished++;
      (void)T_MENU_u32GetHotMenuView();
      finished++;
      (void)T_MENU_s32GetMenuIndex();
      finished++;
      (void)T_MENU_aGetActiveMenuTitle();
      finished++;
      T_MENU_vRemoveMenus();
      finished++;
    });
    EXPECT_TRUE(TEST_WaitFor([] { return TEST_bThreadAsleep("menu caller"); }));
    EXPECT_EQ(finished.load(), 0);
    EXPECT_EQ(s_activeMenu, EVIVERE_MENU);
    L_MUTEX_Unlock(RES_MENU);
    other.join();
    EXPECT_EQ(finished.load(), 5);
    EXPECT_EQ(s_cmnu(), 0u);
  });
}

// A menu action that queues a box takes the message-box lock on the menu task's thread.
std::atomic<bool> s_bBoxActionStarted{false};
void s_vActionTakesBoxLock(void) {
  s_bBoxActionStarted = true;
  L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
  L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
  L_SEMA_Signal(SEMA_GMSG_FCID);
}

TEST(MenuOpen, CloseFromABoxActionDoesNotDeadlock) {
  s_vRunCase([] {
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("queue"), nullptr, NO_PRIORITY, s_vActionTakesBoxLock, FALSE, M_BASIC,
                                  VIEW, SPLIT_FULL_WINDOW);
    TEST_MENU_vSync();
    s_vOpenHot();
    s_locked([] {
      s_timer -= 1000;  // past the sideways guard
      return 0;
    });
    std::atomic<bool> closed{false};
    // A box action holds the message-box lock and closes the menus ...
    std::thread box([&] {
      L_MUTEX_LockWait(RES_MESSAGEBOX_CONF);
      // ... while the menu task runs the item, which waits for that lock.
      auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
      memset(m, 0, sizeof(*m));
      m->header.Cmd = CMD_ID_KEY_CHANGE;
      m->key = KEY_BIT_CURSOR;
      m->state = KEY_DOWN;
      m->count = 1;
      m->cursor = CURSOR_EAST;
      L_MBOX_Send(M_MENU, m, EXTREMELY_HIGH_PRIORITY, 0);
      EXPECT_TRUE(TEST_WaitFor("the item to run", [] { return s_bBoxActionStarted.load(); }));
      T_MENU_vRemoveMenus();
      L_MUTEX_Unlock(RES_MESSAGEBOX_CONF);
      closed.store(true);
    });
    EXPECT_TRUE(TEST_WaitFor([&] { return closed.load(); }, 5000));
    box.join();
    EXPECT_TRUE(TEST_bSignalled(SEMA_GMSG_FCID, 5000)) << "the item ran";
    EXPECT_TRUE(TEST_WaitFor([] { return s_cmnu() == 0u; }, 5000)) << "the menu task closed the menus";
  });
}

TEST(MenuOpen, ActiveListByUserMode) {
  s_vRunCase([] {
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("basic"), nullptr, NO_PRIORITY, nullptr, FALSE, M_BASIC, VIEW, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("advanced"), nullptr, NO_PRIORITY, nullptr, FALSE, M_ADVANCED, VIEW,
                                  SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("exclusive"), nullptr, NO_PRIORITY, nullptr, FALSE, M_EXCLUSIVE_BASIC,
                                  VIEW, SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("super"), nullptr, NO_PRIORITY, nullptr, FALSE, M_SUPER_USER, VIEW,
                                  SPLIT_FULL_WINDOW);
    TEST_MENU_vSync();
    H_DATABASE_bUpdateValueU32(FCID("CUSR"), 1, P_NORMAL);
    s_vOpenHot();
    EXPECT_EQ(s_list(), "basic,exclusive");
    H_DATABASE_bUpdateValueU32(FCID("CUSR"), 2, P_NORMAL);
    s_vKey(KEY_BIT_MENU);  // main menu
    s_vKey(KEY_BIT_MENU);  // closed
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_list(), "basic,advanced");
  });
}

TEST(MenuOpen, ListLimitsAndWindow) {
  s_vRunCase([] {
    std::vector<std::string> names;
    for (int i = 0; i < 85; i++) names.push_back("i" + std::to_string(i));
    s_vHotItems(VIEW, SPLIT_FULL_WINDOW, names);
    s_vOpenHot();
    EXPECT_EQ(s_locked([] { return static_cast<int>(s_numActiveMenuItems); }), 80);
    EXPECT_EQ(s_locked([] { return s_BottomMenuItem; }), 8);
    // Up from the first entry wraps to the last, the window scrolled to the end.
    s_vCursor(CURSOR_NORTH);
    s_vRelease();
    EXPECT_EQ(s_locked([] { return s_activeMenuItemIndex; }), 79);
    EXPECT_EQ(s_locked([] { return s_TopMenuItem; }), 71);
    EXPECT_EQ(s_locked([] { return s_BottomMenuItem; }), 79);
    s_vCursor(CURSOR_SOUTH);
    s_vRelease();
    EXPECT_EQ(s_locked([] { return s_activeMenuItemIndex; }), 0);
    EXPECT_EQ(s_locked([] { return s_TopMenuItem; }), 0);
  });
}

TEST(MenuOpen, VirtualDisplayHotMenuFilter) {
  s_vRunCase([] {
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), VIRTUAL_DISPLAY_VIEW_LAYER, P_NORMAL);
    s_vHotItems(VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW,
                {"Sonar", "Radar", "Waypoints", "Chart", "NMEA 2000 Engine", "NMEA", "System", "Sonar Log"});
    s_vOpenHot();
    EXPECT_EQ(s_list(), "Sonar,Radar,Chart,NMEA 2000 Engine,System");
  });
}

TEST(MenuOpen, FullWindowHotMenuFromEveryPane) {
  s_vRunCase([] {
    s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"whole"});
    s_vHotItems(VECTRO_REMOTE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, {"remote"});
    for (SPLIT_WINDOW_TYPE pane : {SPLIT_FULL_WINDOW, SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW, SPLIT_REMOTE_WINDOW}) {
      H_DATABASE_bUpdateValueU32(FCID("CVAS"), pane, P_NORMAL);
      TEST_MENU_vSync();
      s_vOpenHot();
      EXPECT_EQ(s_cmnu(), 2u) << pane;
      EXPECT_EQ(s_list(), pane == SPLIT_REMOTE_WINDOW ? "remote" : "whole") << pane;
      s_vKey(KEY_BIT_MENU);
      s_vKey(KEY_BIT_MENU);
    }
  });
}

TEST(MenuOpen, HotMenuRequestThatOpensNothingEndsClosed) {
  s_vRunCase([] {
    auto* m = static_cast<MSG_ACTIVATE_HOT_MENU*>(H_MEMORY_pvMalloc(sizeof(MSG_ACTIVATE_HOT_MENU)));
    memset(m, 0, sizeof(*m));
    m->header.Cmd = CMD_ID_ACTIVATE_HOT_MENU;
    m->u32view = 77;  // no hot menu
    L_MBOX_Send(M_MENU, m, NORMAL_PRIORITY, 0);
    TEST_MENU_vSync();
    EXPECT_EQ(s_cmnu(), 0u);
    EXPECT_EQ(s_locked([] { return s_activeMenu; }), NO_MENU);
    // Every key it took is given back: the menu keys now, EXIT after the hold.
    const std::vector<std::string> keys = s_keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], "reg 0xFB8A 2 5 0 0 3");
    EXPECT_EQ(keys[1], "reg 0x10 3 5 1 1 1");
    EXPECT_EQ(keys[2], "unreg 0xFB92");
    std::vector<std::string> later;
    TEST_WaitFor([&] {
      for (const std::string& line : s_keys()) later.push_back(line);
      return !later.empty();
    }, 3000);
    EXPECT_EQ(later, (std::vector<std::string>{"unreg 0x8"}));
  });
}

TEST(MenuOpen, InfoMenuWithUnknownNameOpensNothing) {
  s_vRunCase([] {
    auto* m = static_cast<MSG_ACTIVATE_INFO_MENU*>(H_MEMORY_pvMalloc(sizeof(MSG_ACTIVATE_INFO_MENU)));
    memset(m, 0, sizeof(*m));
    m->header.Cmd = CMD_ID_ACTIVATE_INFO_MENU;
    m->pInfoMenuName = TEST_MENU_Text("nobody");
    m->u8numActiveMenus = 3;
    L_MBOX_Send(M_MENU, m, NORMAL_PRIORITY, 0);
    TEST_MENU_vSync();
    EXPECT_EQ(s_cmnu(), 0u);
    EXPECT_TRUE(s_keys().empty());
    EXPECT_TRUE(s_layers().empty());
  });
}

TEST(MenuEdit, VariableStepSequence) {
  // Thresholds 20 and 100, one press at a time.
  auto walk = [](float from, bool up, int presses) {
    std::vector<int> shown;
    DB_DATA_TYPE value{}, units{}, minimum{}, maximum{}, step{};
    units.fVal = from;
    minimum.fVal = 0;
    maximum.fVal = 120;
    for (int i = 0; i < presses; i++) {
      U32 steps = 1;
      step.fVal = static_cast<float>(T_MENU_eGetStepLevel(units.fVal, 20, 100, steps, up ? TRUE : FALSE));
      if (up) {
        T_MENU_bIncrementValue(D_UNKNOWN, value, units, DF_FLOAT, U_NONE, maximum, step, steps);
      } else {
        T_MENU_bDecrementValue(D_UNKNOWN, value, units, DF_FLOAT, U_NONE, minimum, maximum, step, steps);
      }
      shown.push_back(static_cast<int>(std::lround(units.fVal)));
    }
    return shown;
  };
  std::vector<int> up = {19, 20};
  for (int v = 25; v <= 95; v += 5) up.push_back(v);
  up.push_back(110);
  up.push_back(120);
  EXPECT_EQ(walk(18, true, static_cast<int>(up.size())), up);
  std::vector<int> down = {110, 100};
  for (int v = 95; v >= 20; v -= 5) down.push_back(v);
  down.push_back(19);
  EXPECT_EQ(walk(120, false, static_cast<int>(down.size())), down);
}

TEST(MenuEdit, StepsAndLimits) {
  EXPECT_EQ(T_MENU_u32StepsForCount(1), 1u);
  EXPECT_EQ(T_MENU_u32StepsForCount(19), 1u);
  EXPECT_EQ(T_MENU_u32StepsForCount(20), 1u);
  EXPECT_EQ(T_MENU_u32StepsForCount(30), 11u);
  // An unsigned value stepped down past zero lands on the minimum.
  DB_DATA_TYPE value{}, units{}, minimum{}, maximum{}, step{};
  units.u32Val = 3;
  minimum.u32Val = 2;
  maximum.u32Val = 50;
  step.u32Val = 5;
  EXPECT_TRUE(T_MENU_bDecrementValue(D_UNKNOWN, value, units, DF_UNSIGNED32, U_NONE, minimum, maximum, step, 1));
  EXPECT_EQ(units.u32Val, 2u);
  EXPECT_FALSE(T_MENU_bDecrementValue(D_UNKNOWN, value, units, DF_UNSIGNED32, U_NONE, minimum, maximum, step, 1));
  EXPECT_EQ(value.u32Val, 2u);
  units.u32Val = 48;
  EXPECT_TRUE(T_MENU_bIncrementValue(D_UNKNOWN, value, units, DF_UNSIGNED32, U_NONE, maximum, step, 1));
  EXPECT_EQ(units.u32Val, 50u);
  EXPECT_FALSE(T_MENU_bIncrementValue(D_UNKNOWN, value, units, DF_UNSIGNED32, U_NONE, maximum, step, 1));
}

// Opens the hot menu of one action item and turns that item into the control under test, as
// the value texts would have set it up.
menu_item* s_pOneItem(const std::function<void(menu_item*)>& shape) {
  s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"edited"});
  s_vOpenHot();
  return s_locked([&] {
    menu_item* item = T_MENU_pActiveItem();
    shape(item);
    s_timer -= 1000;  // past the sideways guard
    return item;
  });
}

S32 s_s32Item(FOURCHARID id) {
  S32 value = -999;
  H_DATABASE_bFetchS32(id, &value, nullptr, nullptr);
  return value;
}

TEST(MenuEdit, AngleWrapsByTheRangeWidth) {
  struct Row {
    S32 minimum, maximum, step;
    CURSOR_POSITION key;
    S32 from, shows;
  };
  const Row rows[] = {{0, 360, 1, CURSOR_EAST, 359, 0},       {0, 360, 1, CURSOR_WEST, 1, 360},
                      {-180, 180, 10, CURSOR_EAST, 170, -180}, {-180, 180, 10, CURSOR_WEST, -170, 180},
                      {-180, 180, 10, CURSOR_EAST, 0, 10}};
  for (const Row& row : rows) {
    s_vRunCase([row] {
      H_DATABASE_bUpdateEverythingS32(FCID("SANG"), row.from, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
      s_pOneItem([row](menu_item* item) {
        item->control = M_ANGLE_ADJUST;
        memset(&item->parameters, 0, sizeof(item->parameters));
        item->parameters.angleadjust.FourCharId = FCID("SANG");
        item->parameters.angleadjust.minValue.s32Val = row.minimum;
        item->parameters.angleadjust.maxValue.s32Val = row.maximum;
        item->parameters.angleadjust.stepValue.s32Val = row.step;
        item->value.s32Val = row.from;
        item->dataFormat = DF_SIGNED32;
      });
      s_vCursor(row.key);
      s_vRelease();
      EXPECT_EQ(s_s32Item(FCID("SANG")), row.shows) << row.minimum << ".." << row.maximum << " from " << row.from;
    });
  }
}

TEST(MenuEdit, HeldSliderStepsAndWritesOnce) {
  for (bool immediate : {false, true}) {
    s_vRunCase([immediate] {
      H_DATABASE_bUpdateEverythingU32(FCID("SSLD"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bRegisterForDataWithConditions(FCID("SSLD"), M_NAV, FALSE, FALSE, TRUE);
      s_pOneItem([immediate](menu_item* item) {
        item->control = immediate ? M_SLIDER_IMMEDIATE : M_SLIDER;
        memset(&item->parameters, 0, sizeof(item->parameters));
        item->parameters.slider.FourCharId = FCID("SSLD");
        item->parameters.slider.maxValue.u32Val = 100000;
        item->parameters.slider.stepValue.u32Val = 1;
        item->dataFormat = DF_UNSIGNED32;
      });
      TEST_TakeCommands(M_NAV);
      s_vClicks();
      for (U32 count = 1; count <= 30; count++) s_vCursor(CURSOR_EAST, count);
      const S32 held = s_locked([] { return T_MENU_pActiveItem()->unitsValue.s32Val; });
      EXPECT_EQ(held, 19 + (1 + 11) * 11 / 2);  // 19 single steps, then count - 19 for counts 20..30
      EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
      EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_GOOD)) << "one good click";
      const size_t beforeRelease = TEST_TakeCommands(M_NAV).size();
      EXPECT_EQ(beforeRelease, immediate ? 29u : 0u);
      while (TEST_bSignalled(SEMA_NVRAM_UPDATE)) {
      }
      s_vRelease();
      EXPECT_EQ(TEST_TakeCommands(M_NAV).size(), 1u) << "written at release";
      EXPECT_TRUE(TEST_bSignalled(SEMA_NVRAM_UPDATE)) << "and saved soon";
      EXPECT_EQ(s_s32Item(FCID("SSLD")), held);
    });
  }
}

TEST(MenuEdit, SelectorEnds) {
  s_vRunCase([] {
    static const U32 kValues[] = {10, 20, 30};
    static const DB_TEXT_TABLE kChoices[] = {TEST_MENU_Text("x"), TEST_MENU_Text("y"), TEST_MENU_Text("z")};
    H_DATABASE_bUpdateEverythingU32(FCID("SSEL"), 30, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_pOneItem([](menu_item* item) {
      item->control = M_SELECTION_BOX;
      memset(&item->parameters, 0, sizeof(item->parameters));
      item->parameters.selector.FourCharId = FCID("SSEL");
      item->parameters.selector.pSelectionList = kChoices;
      item->parameters.selector.pSelectionValueArray = kValues;
      item->parameters.selector.numberSelections = 3;
      item->parameters.selector.CurSelection = 2;
    });
    s_vClicks();
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_BAD)) << "no wrap outside the single-centred menu";
    EXPECT_EQ(s_s32Item(FCID("SSEL")), 30);
    while (TEST_bSignalled(SEMA_NVRAM_UPDATE)) {
    }
    s_vCursor(CURSOR_WEST);
    s_vRelease();
    EXPECT_TRUE(TEST_bSignalled(SEMA_NVRAM_UPDATE)) << "a choice made is saved soon, not in ten minutes";
    s_vCursor(CURSOR_WEST);
    s_vRelease();
    EXPECT_EQ(s_s32Item(FCID("SSEL")), 10);
    s_vClicks();
    s_vCursor(CURSOR_WEST);
    s_vRelease();
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_BAD)) << "left never wraps";
    EXPECT_EQ(s_s32Item(FCID("SSEL")), 10);
  });
}

TEST(MenuEdit, OutputSelectorsKeepTheirHighBits) {
  s_vRunCase([] {
    static const U32 kValues[] = {0, 1, 2, 3};
    H_DATABASE_bUpdateEverythingU32(FCID("SO07"), 0x1C, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_pOneItem([](menu_item* item) {
      item->control = M_SELECTION_BOX;
      memset(&item->parameters, 0, sizeof(item->parameters));
      item->parameters.selector.FourCharId = FCID("SO07");
      item->parameters.selector.pSelectionValueArray = kValues;
      item->parameters.selector.numberSelections = 4;
    });
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    EXPECT_EQ(s_s32Item(FCID("SO07")), 0x1D);
  });
}

// A thumb that rolls from an up or down move onto a side of the pad (the pad held throughout)
// leaves the row it reaches as it is for half a second; a new press right after the move counts.
TEST(MenuEdit, SidewaysTurnOfTheHeldPadIgnoredRightAfterAMove) {
  s_vRunCase([] {
    H_DATABASE_bUpdateEverythingS32(FCID("SANG"), 5, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    s_pOneItem([](menu_item* item) {
      item->control = M_ANGLE_ADJUST;
      memset(&item->parameters, 0, sizeof(item->parameters));
      item->parameters.angleadjust.FourCharId = FCID("SANG");
      item->parameters.angleadjust.maxValue.s32Val = 360;
      item->parameters.angleadjust.stepValue.s32Val = 1;
      item->value.s32Val = 5;
      item->dataFormat = DF_SIGNED32;
    });
    s_vCursor(CURSOR_SOUTH);  // one entry: nothing moves, but the guard restarts
    s_vClicks();
    s_vCursor(CURSOR_EAST);  // turned while held, before the pad's first repeat
    s_vCursor(CURSOR_EAST, 2);
    s_vRelease();
    EXPECT_EQ(s_s32Item(FCID("SANG")), 5);
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
    // Let go and pressed again at once: the person's own press.
    s_vCursor(CURSOR_SOUTH);
    s_vRelease();
    s_vClicks();
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    EXPECT_EQ(s_s32Item(FCID("SANG")), 6);
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
    // Diagonals are ignored without a click.
    s_locked([] {
      s_timer -= 1000;
      return 0;
    });
    s_vCursor(CURSOR_NORTH_EAST);
    s_vRelease();
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
  });
}

int s_actions = 0;
void s_vCountAction(void) { s_actions++; }

TEST(MenuEdit, ConfirmationDialog) {
  s_vRunCase([] {
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("act"), nullptr, NO_PRIORITY, s_vCountAction, TRUE, M_BASIC, VIEW,
                                  SPLIT_FULL_WINDOW);
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("other"), nullptr, NO_PRIORITY, nullptr, FALSE, M_BASIC, VIEW,
                                  SPLIT_FULL_WINDOW);
    TEST_MENU_vSync();
    s_vOpenHot();
    s_locked([] {
      s_timer -= 1000;
      return 0;
    });
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    EXPECT_EQ(s_layers(), (std::vector<std::string>{"reg 308"}));
    EXPECT_EQ(s_actions, 0);
    s_vClicks();
    s_vCursor(CURSOR_SOUTH);
    s_vRelease();
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_BAD)) << "up and down refused while it is open";
    EXPECT_EQ(s_locked([] { return s_activeMenuItemIndex; }), 0);
    s_locked([] {
      s_timer -= 1000;  // the refused move stamped the guard too
      return 0;
    });
    s_vCursor(CURSOR_WEST);
    s_vRelease();
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(s_layers(), (std::vector<std::string>{"unreg 308"}));
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    EXPECT_EQ(s_actions, 1);
    // MENU in a hot menu with the dialog open closes everything.
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    s_vKey(KEY_BIT_MENU);
    EXPECT_EQ(s_cmnu(), 0u);
  });
}

// An action that asks (as "Cancel MOB Navigation", which takes itself out of the hot menu, or
// "Save Current Track"): whether the question is answered Yes or No, the hot menu stays open
// and shows its whole list again, not the one row the sideways step had left.
void s_vActionRemovesItself(void) {
  s_actions++;
  U_MENU_bUnregisterHotMenuItem(TEST_MENU_Text("ask"), VIEW, SPLIT_FULL_WINDOW);
}

TEST(MenuEdit, HotMenuShowsItsWholeListAfterAQuestion) {
  struct Case {
    CURSOR_POSITION answer;
    int actions;
  };
  for (const Case c : {Case{CURSOR_EAST, 1}, Case{CURSOR_WEST, 0}}) {
    s_vRunCase([c] {
      s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"first"});
      U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("ask"), nullptr, NO_PRIORITY, s_vActionRemovesItself, TRUE, M_BASIC,
                                    VIEW, SPLIT_FULL_WINDOW);
      s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"last"});
      s_vOpenHot();
      ASSERT_EQ(s_list(), "first,ask,last");
      s_vCursor(CURSOR_SOUTH);
      s_vRelease();
      s_locked([] {
        s_timer -= 1000;
        return 0;
      });
      s_vCursor(CURSOR_EAST);
      s_vRelease();
      EXPECT_TRUE(s_bConfirmActive);
      EXPECT_FALSE(s_bShowMenuList) << "the question shows with the one row";
      s_locked([] {
        s_timer -= 1000;
        return 0;
      });
      s_vCursor(c.answer);
      s_vRelease();
      TEST_MENU_vSync();  // the removal the action posted
      EXPECT_EQ(s_actions, c.actions);
      EXPECT_FALSE(s_bConfirmActive);
      EXPECT_EQ(s_cmnu(), static_cast<U32>(EVIVERE_MENU)) << "the hot menu stays open";
      EXPECT_TRUE(s_locked([] { return s_bShowMenuList; })) << "its whole list shows";
      EXPECT_GE(s_locked([] { return s_numActiveMenuItems; }), 2);
    });
  }
}

// An action that asks nothing leaves the list shown as well.
TEST(MenuEdit, HotMenuShowsItsWholeListAfterAnAction) {
  s_vRunCase([] {
    U_MENU_bRegisterHotActionMenu(TEST_MENU_Text("act"), nullptr, NO_PRIORITY, s_vCountAction, FALSE, M_BASIC, VIEW,
                                  SPLIT_FULL_WINDOW);
    s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"other"});
    s_vOpenHot();
    s_locked([] {
      s_timer -= 1000;
      return 0;
    });
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    EXPECT_EQ(s_actions, 1);
    EXPECT_TRUE(s_locked([] { return s_bShowMenuList; }));
  });
}

TEST(MenuLanguage, NoPutsTheLanguageBack) {
  for (U32 set : {0u, 1u}) {
    s_vRunCase([set] {
      H_DATABASE_bUpdateEverythingU32(FCID("SLNS"), set, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      T_MENU_vCancelLanguageModeChange();
      U32 language = 0;
      H_DATABASE_bFetchU32(FCID("SLNG"), &language, nullptr, nullptr);
      EXPECT_EQ(language, set == 0 ? 21u : 25u);
    });
  }
}

TEST(MenuLanguage, YesWithoutTheNavigationTaskChangesNothing) {
  s_vRunCase([] {
    for (FOURCHARID id : {FCID("SLNS"), FCID("SDBV"), FCID("SRDF"), FCID("SSRD")}) {
      H_DATABASE_bUpdateEverythingU32(id, 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
    H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 26, P_NORMAL);
    TEST_MENU_vSync();
    EXPECT_TRUE(s_locked([] { return bSwitchingLanguage; }));
    T_MENU_vConfirmLanguageModeChange();
    for (FOURCHARID id : {FCID("SLNS"), FCID("SDBV"), FCID("SRDF"), FCID("SSRD")}) EXPECT_EQ(s_s32Item(id), 0);
    EXPECT_FALSE(s_locked([] { return bSwitchingLanguage; }));
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 26, P_NORMAL);
    TEST_MENU_vSync();
    EXPECT_TRUE(s_locked([] { return bSwitchingLanguage; })) << "the next change warns again";
    // With the navigation task the wipe is asked for and the items are written.
    H_DATABASE_bUpdateEverythingU32(FCID("TNAV"), M_NAV, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    TEST_TakeCommands(M_NAV);
    T_MENU_vConfirmLanguageModeChange();
    EXPECT_EQ(TEST_TakeCommands(M_NAV), std::vector<int>{CMD_ID_NAV_WIPE_FLASH});
    for (FOURCHARID id : {FCID("SLNS"), FCID("SDBV"), FCID("SRDF"), FCID("SSRD")}) EXPECT_EQ(s_s32Item(id), 1);
  });
}

// ---- Moving and leaving through the main menu and its sub-menus

void s_vPastGuard(void) {
  s_locked([] {
    s_timer -= 1000;  // past the sideways guard
    return 0;
  });
}
// One tap of a cursor direction (sideways taps past the guard of the previous move).
void s_vTap(CURSOR_POSITION direction) {
  if (direction == CURSOR_EAST || direction == CURSOR_WEST) s_vPastGuard();
  s_vCursor(direction);
  s_vRelease();
}
MENU_PRIORITY s_prio(int n) { return static_cast<MENU_PRIORITY>(n); }
// The arrays of a one-choice sub-menu item: its text and the sub-menu it opens (alive for the
// rest of the child process, as registrations need).
const DB_TEXT_TABLE* s_pOneText(DB_TEXT_TABLE text) { return new DB_TEXT_TABLE[1]{text}; }

struct OPEN_STATE {
  ACTIVE_MENU kind;
  S32 level;
  S32 index;
  BOOLEAN listFocused;
};
OPEN_STATE s_state(void) {
  return s_locked([] { return OPEN_STATE{s_activeMenu, s_menuLevel, s_activeMenuItemIndex, s_bMenuItemActive}; });
}

TEST(MenuLeave, ExitThreeLevelsDeepReturnsToTheOpeningItemAndAFifthLevelIsRefused) {
  s_vRunCase([] {
    DB_TEXT_TABLE setup = TEST_MENU_Text("Setup");
    U_MENU_bRegisterTab(setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    DB_TEXT_TABLE sub[5];
    for (int i = 0; i < 5; i++) sub[i] = TEST_MENU_Text("Sub" + std::to_string(i + 1));
    // Main "Setup": x, L1 (opens Sub1). Each opener sits at a different row so that a wrong
    // highlight shows: Sub1: a, b, L2; Sub2: c, L3; Sub3: d, e, f, L4; Sub4: g, L5; Sub5: h.
    auto opener = [](const char* title, DB_TEXT_TABLE target) {
      return std::make_pair(s_pOneText(TEST_MENU_Text(title)), s_pOneText(target));
    };
    U_MENU_bRegisterMainActionMenu(TEST_MENU_Text("x"), setup, s_prio(1), nullptr, FALSE, M_BASIC);
    auto l1 = opener("L1", sub[0]);
    U_MENU_bRegisterMainSubMenu(TEST_MENU_Text("L1"), setup, s_prio(2), l1.first, l1.second, nullptr, 1, M_BASIC);
    const std::vector<std::vector<std::string>> plain = {{"a", "b"}, {"c"}, {"d", "e", "f"}, {"g"}, {"h"}};
    for (int level = 0; level < 5; level++) {
      int prio = 1;
      for (const std::string& name : plain[level]) {
        U_MENU_bRegisterSubMenuActionMenu(TEST_MENU_Text(name), sub[level], nullptr, s_prio(prio++), nullptr, FALSE,
                                          M_BASIC);
      }
      if (level < 4) {
        const std::string title = "L" + std::to_string(level + 2);
        auto next = opener(title.c_str(), sub[level + 1]);
        U_MENU_bRegisterSubMenuSubMenu(TEST_MENU_Text(title), sub[level], nullptr, s_prio(prio), next.first,
                                       next.second, nullptr, 1, M_BASIC);
      }
    }
    TEST_MENU_vSync();
    s_vKey(KEY_BIT_MENU);  // this view has no hot menu: the main menu
    ASSERT_EQ(s_cmnu(), 3u);
    s_vTap(CURSOR_SOUTH);
    s_vTap(CURSOR_SOUTH);
    ASSERT_EQ(s_list(), "x,L1");
    s_vTap(CURSOR_EAST);
    ASSERT_EQ(s_cmnu(), 5u);
    ASSERT_EQ(s_list(), "a,b,L2");
    s_vTap(CURSOR_SOUTH);
    s_vTap(CURSOR_SOUTH);
    s_vTap(CURSOR_EAST);
    ASSERT_EQ(s_cmnu(), 6u);
    ASSERT_EQ(s_list(), "c,L3");
    s_vTap(CURSOR_SOUTH);
    s_vTap(CURSOR_EAST);
    ASSERT_EQ(s_cmnu(), 7u);
    ASSERT_EQ(s_list(), "d,e,f,L4");
    for (int i = 0; i < 3; i++) s_vTap(CURSOR_SOUTH);
    s_vTap(CURSOR_EAST);
    ASSERT_EQ(s_cmnu(), 8u);
    ASSERT_EQ(s_list(), "g,L5");
    // A fifth level: refused with the bad click; nothing changes.
    s_vTap(CURSOR_SOUTH);
    s_vPastGuard();
    s_vClicks();
    s_vCursor(CURSOR_EAST);
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
    s_vRelease();
    EXPECT_EQ(s_cmnu(), 8u);
    EXPECT_EQ(s_list(), "g,L5");
    EXPECT_EQ(s_state().level, 4);
    EXPECT_EQ(s_state().kind, MAIN_SUB_MENU_3);
    s_layers();
    // EXIT goes back one level at a time and highlights the item that opened the level left.
    struct Back {
      U32 cmnu;
      S32 level;
      const char* list;
      S32 index;
    };
    const Back backs[] = {{7, 3, "d,e,f,L4", 3}, {6, 2, "c,L3", 1}, {5, 1, "a,b,L2", 2}, {3, 0, "x,L1", 1}};
    for (const Back& back : backs) {
      s_vKey(KEY_BIT_EXIT);
      EXPECT_EQ(s_cmnu(), back.cmnu);
      EXPECT_EQ(s_state().level, back.level);
      EXPECT_EQ(s_list(), back.list);
      EXPECT_EQ(s_state().index, back.index) << "back to level " << back.level;
    }
    EXPECT_TRUE(s_state().listFocused);
    EXPECT_EQ(s_layers(), (std::vector<std::string>{"unreg 285"})) << "the sub-menu layer goes with the last level";
    // EXIT in the list hands the focus to the tab strip; EXIT there closes.
    s_vKey(KEY_BIT_EXIT);
    EXPECT_EQ(s_cmnu(), 3u);
    EXPECT_FALSE(s_state().listFocused);
    s_vKey(KEY_BIT_EXIT);
    EXPECT_EQ(s_cmnu(), 0u);
  });
}

TEST(MenuLeave, MainMenuListEndsLeadToTheTabStrip) {
  s_vRunCase([] {
    DB_TEXT_TABLE setup = TEST_MENU_Text("Setup");
    U_MENU_bRegisterTab(setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    int prio = 1;
    for (const char* name : {"p", "q", "r"}) {
      U_MENU_bRegisterMainActionMenu(TEST_MENU_Text(name), setup, s_prio(prio++), nullptr, FALSE, M_BASIC);
    }
    TEST_MENU_vSync();
    s_vKey(KEY_BIT_MENU);
    ASSERT_EQ(s_cmnu(), 3u);
    EXPECT_FALSE(s_state().listFocused) << "the main menu opens on its tab strip";
    struct Step {
      CURSOR_POSITION key;
      BOOLEAN listFocused;
      S32 index;
    };
    const Step steps[] = {
        {CURSOR_SOUTH, TRUE, 0},   // into the list at its first item
        {CURSOR_NORTH, FALSE, 0},  // up from the first item: the tab strip
        {CURSOR_NORTH, TRUE, 2},   // up from the tab strip: the last item
        {CURSOR_SOUTH, FALSE, 0},  // down from the last item: the tab strip
        {CURSOR_SOUTH, TRUE, 0},
        {CURSOR_SOUTH, TRUE, 1},
    };
    for (const Step& step : steps) {
      s_vClicks();
      s_vTap(step.key);
      EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
      EXPECT_EQ(s_state().listFocused, step.listFocused) << "after " << step.key;
      EXPECT_EQ(s_state().index, step.index) << "after " << step.key;
      EXPECT_EQ(s_cmnu(), 3u);
    }
    s_vKey(KEY_BIT_EXIT);
    EXPECT_FALSE(s_state().listFocused);
    EXPECT_EQ(s_cmnu(), 3u);
    s_vKey(KEY_BIT_EXIT);
    EXPECT_EQ(s_cmnu(), 0u);
  });
}

// ---- Numeric entries and progress bars at their limits

TEST(MenuEdit, NumericEntryAndProgressBarAtTheirLimits) {
  struct Row {
    MENU_CONTROL control;
    CURSOR_POSITION key;
    U32 from;      // the shown value; the stored one is 7, so a write shows
    U32 stored;    // afterwards
    bool good;     // the good click, else the bad one
  };
  // Range 2..10, step 1.
  const Row rows[] = {
      {M_NUMERIC_ENTRY, CURSOR_EAST, 10, 10, false},  // at the limit: still written
      {M_NUMERIC_ENTRY, CURSOR_WEST, 2, 7, false},    // at the bottom: not written
      {M_NUMERIC_ENTRY, CURSOR_EAST, 5, 6, true},
      {M_PROGRESS_BAR, CURSOR_EAST, 10, 7, false},    // at the limit: not written
      {M_PROGRESS_BAR, CURSOR_WEST, 2, 7, false},
      {M_PROGRESS_BAR, CURSOR_WEST, 5, 4, true},
  };
  for (const Row& row : rows) {
    s_vRunCase([row] {
      H_DATABASE_bUpdateEverythingU32(FCID("SNUM"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      s_pOneItem([row](menu_item* item) {
        item->control = row.control;
        memset(&item->parameters, 0, sizeof(item->parameters));
        if (row.control == M_NUMERIC_ENTRY) {
          item->parameters.numEntry.FourCharId = FCID("SNUM");
          item->parameters.numEntry.minValue.u32Val = 2;
          item->parameters.numEntry.maxValue.u32Val = 10;
          item->parameters.numEntry.stepValue.u32Val = 1;
        } else {
          item->parameters.progress.FourCharId = FCID("SNUM");
          item->parameters.progress.minValue.u32Val = 2;
          item->parameters.progress.maxValue.u32Val = 10;
          item->parameters.progress.stepValue.u32Val = 1;
        }
        item->value.u32Val = row.from;
        item->unitsValue.u32Val = row.from;
        item->dataFormat = DF_UNSIGNED32;
      });
      s_vClicks();
      s_vCursor(row.key);
      s_vRelease();
      const char* name = row.control == M_NUMERIC_ENTRY ? "numeric entry" : "progress bar";
      EXPECT_EQ(s_s32Item(FCID("SNUM")), static_cast<S32>(row.stored)) << name << " from " << row.from;
      EXPECT_EQ(TEST_bSignalled(SEMA_KEYCLICK_GOOD), row.good) << name << " from " << row.from;
      EXPECT_EQ(TEST_bSignalled(SEMA_KEYCLICK_BAD), !row.good) << name << " from " << row.from;
    });
  }
}

// ---- The basic user and a tab hidden from him

TEST(MenuOpen, ItemOfAHiddenTabIsKeptAndListedOnceTheModeAllowsIt) {
  s_vRunCase([] {
    H_DATABASE_bUpdateValueU32(FCID("CUSR"), 1, P_NORMAL);
    H_DATABASE_bRegisterForDataWithConditions(FCID("CUSR"), M_MENU, TRUE, FALSE, FALSE);
    DB_TEXT_TABLE setup = TEST_MENU_Text("Setup");
    DB_TEXT_TABLE pro = TEST_MENU_Text("Pro");
    U_MENU_bRegisterTab(setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    U_MENU_bRegisterTab(pro, SONAR_3D_TAB_PRIORITY, nullptr, M_ADVANCED);
    U_MENU_bRegisterMainActionMenu(TEST_MENU_Text("s1"), setup, s_prio(1), nullptr, FALSE, M_BASIC);
    TEST_MENU_vSync();
    s_vKey(KEY_BIT_MENU);
    ASSERT_EQ(s_cmnu(), 3u);
    EXPECT_FALSE(s_locked([] { return s_mainMenuTabs[SONAR_3D_TAB_PRIORITY].bTabActive; }));
    EXPECT_EQ(s_locked([] { return s_lastTabIndex; }), static_cast<S32>(SETUP_TAB_PRIORITY));
    // Registered after the rebuild, for the tab the basic user does not see.
    U_MENU_bRegisterMainActionMenu(TEST_MENU_Text("later"), pro, s_prio(1), nullptr, FALSE, M_BASIC);
    TEST_MENU_vSync();
    EXPECT_EQ(s_list(), "s1");
    EXPECT_EQ(s_locked([] {
                const menu_item* first = s_mainMenuTabs[SONAR_3D_TAB_PRIORITY].pFirstItem;
                return first != nullptr ? std::string(first->pMenuTitle[0]) : std::string("none");
              }),
              "later");
    // The advanced user sees the tab and its item.
    H_DATABASE_bUpdateValueU32(FCID("CUSR"), 2, P_NORMAL);
    TEST_MENU_vSync();
    EXPECT_TRUE(s_locked([] { return s_mainMenuTabs[SONAR_3D_TAB_PRIORITY].bTabActive; }));
    s_vTap(CURSOR_WEST);  // the tab strip: from "Setup" back to the previous shown tab
    EXPECT_EQ(s_locked([] { return s_activeTab; }), static_cast<S32>(SONAR_3D_TAB_PRIORITY));
    EXPECT_EQ(s_list(), "later");
  });
}

// Right on the last choice wraps to the first only in a single-centred menu opened with
// bLoopSelection; anywhere else it is refused.
TEST(MenuEdit, SelectorWrapsOnlyInALoopingSingleCentredMenu) {
  for (BOOLEAN loop : {TRUE, FALSE}) {
    s_vRunCase([loop] {
      static const U32 kValues[] = {10, 20, 30};
      static const DB_TEXT_TABLE kChoices[] = {TEST_MENU_Text("x"), TEST_MENU_Text("y"), TEST_MENU_Text("z")};
      H_DATABASE_bUpdateEverythingU32(FCID("SSEL"), 30, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      U_MENU_bRegisterSingleCenteredMenuSelectorMenu(TEST_MENU_Text("centred"), FCID("SSEL"), 3, kChoices, kValues,
                                                     TRUE, loop);
      TEST_MENU_vSync();
      ASSERT_EQ(s_cmnu(), static_cast<U32>(SINGLE_CENTERED_MENU));
      EXPECT_EQ(s_locked([] { return s_bLoopSelections; }), loop);
      ASSERT_EQ(s_locked([] { return T_MENU_pActiveItem()->parameters.selector.CurSelection; }), 2u)
          << "the stored value's choice";
      s_vPastGuard();
      s_vClicks();
      s_vCursor(CURSOR_EAST);
      s_vRelease();
      EXPECT_EQ(s_s32Item(FCID("SSEL")), loop ? 10 : 30) << "loop " << loop;
      EXPECT_EQ(TEST_bSignalled(SEMA_KEYCLICK_GOOD), loop == TRUE) << "loop " << loop;
      EXPECT_EQ(TEST_bSignalled(SEMA_KEYCLICK_BAD), loop == FALSE) << "loop " << loop;
      // Left from the first choice never wraps.
      if (loop) {
        s_vCursor(CURSOR_WEST);
        s_vRelease();
        EXPECT_EQ(s_s32Item(FCID("SSEL")), 10);
        EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
      }
    });
  }
}

// The other direct calls wait for the menu lock as well, each one on its own.
TEST(MenuOpen, EveryDirectCallWaitsForTheMenuLock) {
  s_vRunCase([] {
    DB_TEXT_TABLE sub = TEST_MENU_Text("Jump target");
    U_MENU_bRegisterSubMenuActionMenu(TEST_MENU_Text("in it"), sub, nullptr, NO_PRIORITY, nullptr, FALSE, M_BASIC);
    TEST_MENU_vSync();
    struct Call {
      const char* name;
      std::function<void()> call;
    };
    const Call calls[] = {
        {"T_MENU_vActivateQuickMenu", [] { T_MENU_vActivateQuickMenu(); }},
        {"T_MENU_vUpdateActivateMenu", [] { T_MENU_vUpdateActivateMenu(MAIN_SUB_MENU); }},
        {"T_MENU_vJumpIntoSubMenu", [sub] { (void)T_MENU_vJumpIntoSubMenu(sub, FALSE); }},
        {"T_MENU_vDoRemoveSingleCenteredMenu", [] { T_MENU_vDoRemoveSingleCenteredMenu(); }},
        {"T_MENU_u32GetSelection", [] {
           char text[MENU_VALUE_TEXT_CHARS];
           (void)T_MENU_u32GetSelection(TEST_MENU_Text("none"), text);
         }},
    };
    T_MENU_vSetJumpReady(TRUE);
    for (const Call& c : calls) {
      std::atomic<bool> finished{false};
      L_MUTEX_LockWait(RES_MENU);
      std::thread other([&] {
        TEST_vNameThread("menu caller");
        c.call();
        finished.store(true);
      });
      EXPECT_TRUE(TEST_WaitFor([] { return TEST_bThreadAsleep("menu caller"); })) << c.name;
      EXPECT_FALSE(finished.load()) << c.name << " ran while the lock was held";
      L_MUTEX_Unlock(RES_MENU);
      other.join();
      EXPECT_TRUE(finished.load()) << c.name;
    }
  });
}

// Opening a hot menu starts the sideways guard as an up or down move does: a pad held through
// the opening (its events repeats, counted from 2) does not edit the first row; a new press does.
TEST(MenuEdit, PadHeldThroughAHotMenusOpeningIgnoredANewPressCounts) {
  s_vRunCase([] {
    H_DATABASE_bUpdateEverythingS32(FCID("SANG"), 5, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"angle"});
    s_vOpenHot();
    s_locked([] {
      menu_item* item = T_MENU_pActiveItem();
      item->control = M_ANGLE_ADJUST;
      memset(&item->parameters, 0, sizeof(item->parameters));
      item->parameters.angleadjust.FourCharId = FCID("SANG");
      item->parameters.angleadjust.maxValue.s32Val = 360;
      item->parameters.angleadjust.stepValue.s32Val = 1;
      item->value.s32Val = 5;
      item->dataFormat = DF_SIGNED32;
      return 0;
    });
    s_vCursor(CURSOR_EAST, 2);
    s_vCursor(CURSOR_EAST, 3);
    s_vRelease();
    EXPECT_EQ(s_s32Item(FCID("SANG")), 5);
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
    // Once the guard has passed, the held pad edits.
    s_vPastGuard();
    s_vCursor(CURSOR_EAST, 2);
    s_vRelease();
    EXPECT_EQ(s_s32Item(FCID("SANG")), 6);
    // Opened again and pressed at once: a new press edits.
    s_vKey(KEY_BIT_EXIT);
    s_vOpenHot();
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    EXPECT_EQ(s_s32Item(FCID("SANG")), 7);
  });
}

// The language-mode warning is built in the form of the language just chosen: 16-bit text
// (big-endian pairs, two zero bytes) for the move to 26, 8-bit text for the move back to 0.
TEST(MenuLanguage, WarningTextsInTheNewLanguagesForm) {
  struct Row {
    U32 set;       // "SLNS" before the change
    U32 language;  // the new "SLNG"
    std::vector<U8> title;
    std::vector<U8> statementStart;
  };
  const Row rows[] = {
      {0, 26, {0, 'A', 0, 's', 0, 'i', 0, 'a', 0, 'n', 0, ' ', 0, 'M', 0, 'o', 0, 'd', 0, 'e', 0, 0}, {0, 'W', 0, 'A', 0, 'R'}},
      {1, 0, {'I', 'n', 't', 'e', 'r', 'n', 'a', 't', 'i', 'o', 'n', 'a', 'l', ' ', 'M', 'o', 'd', 'e', 0}, {'W', 'A', 'R'}},
  };
  for (const Row& row : rows) {
    s_vRunCase([row] {
      H_DATABASE_bUpdateEverythingU32(FCID("SLNS"), row.set, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), row.set == 0 ? 0 : 26, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
      TEST_MENU_vSync();
      H_DATABASE_bUpdateValueU32(FCID("SLNG"), row.language, P_NORMAL);
      TEST_MENU_vSync();
      ASSERT_TRUE(s_locked([] { return bSwitchingLanguage; }));
      MESSAGEBOX_CONF_NODE box;
      ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&box));
      ASSERT_NE(box.pTitle, nullptr);
      ASSERT_NE(box.pStatement, nullptr);
      EXPECT_EQ(std::vector<U8>(box.pTitle, box.pTitle + row.title.size()), row.title) << "language " << row.language;
      EXPECT_EQ(std::vector<U8>(box.pStatement, box.pStatement + row.statementStart.size()), row.statementStart)
          << "language " << row.language;
    });
  }
}

// With no menu open every key but MENU is ignored without a click; with a menu open, keys the
// menus have no use for are refused with the bad click.
TEST(MenuKeys, KeysWithoutAMenuAndKeysWithoutAUse) {
  s_vRunCase([] {
    s_vHotItems(VIEW, SPLIT_FULL_WINDOW, {"a", "b"});
    struct Press {
      U32 key;
      CURSOR_POSITION cursor;
    };
    const Press presses[] = {{KEY_BIT_CURSOR, CURSOR_SOUTH}, {KEY_BIT_CURSOR, CURSOR_EAST}, {KEY_BIT_EXIT, CURSOR_UP},
                             {KEY_BIT_INFO, CURSOR_UP},      {KEY_BIT_GOTO, CURSOR_UP},     {KEY_BIT_MARK, CURSOR_UP},
                             {KEY_BIT_VIEW, CURSOR_UP},      {KEY_BIT_SOFT1, CURSOR_UP}};
    s_vClicks();
    for (const Press& press : presses) {
      s_vKey(press.key, KEY_DOWN, 1, press.cursor);
      EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_GOOD)) << std::hex << press.key;
      EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_BAD)) << std::hex << press.key;
      EXPECT_EQ(s_cmnu(), 0u);
    }
    EXPECT_TRUE(s_layers().empty());
    s_vOpenHot();
    for (U32 key : {KEY_BIT_VIEW, KEY_BIT_ZOOM_IN, KEY_BIT_ZOOM_OUT, KEY_BIT_SOFT1, KEY_BIT_SOFT3, KEY_BIT_POWER}) {
      s_vKey(key);
      EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_BAD)) << std::hex << key;
      EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_GOOD)) << std::hex << key;
      EXPECT_EQ(s_cmnu(), 2u);
      EXPECT_EQ(s_locked([] { return s_activeMenuItemIndex; }), 0);
    }
  });
}

// ---- Every press counts

// The last up or down move made u32Ms before now.
void s_vMoveWasMsAgo(U32 u32Ms) {
  s_locked([u32Ms] {
    s_timer = static_cast<U32>(L_CLOCK_qwGetTimeInTicks()) - u32Ms;
    return 0;
  });
}

// Twenty times from the first row: DOWN onto the second, let go, RIGHT 100 ms after the DOWN;
// opened(i) says whether the i-th RIGHT reached the row, back() returns to the row.
void s_vTwentyQuickPairs(const std::function<bool(int)>& opened, const std::function<void()>& back) {
  for (int i = 0; i < 20; i++) {
    ASSERT_EQ(s_state().index, 0);
    s_vCursor(CURSOR_SOUTH);
    s_vRelease();
    ASSERT_EQ(s_state().index, 1);
    s_vMoveWasMsAgo(100);
    s_vCursor(CURSOR_EAST);
    s_vRelease();
    ASSERT_TRUE(opened(i)) << "pair " << i + 1 << " of 20";
    back();
    s_vCursor(CURSOR_NORTH);
    s_vRelease();
  }
}

int s_opened = 0;
void s_vOpened(void) { s_opened++; }

// DOWN onto a row and RIGHT 0.1 s later, the pad let go between them, opens the row every time:
// an action of a floating menu (as the Go To menu's "Nav Data"), an action of a main-menu tab
// (as "Waypoints, Routes, Tracks") and a sub-menu of a tab (as the Accessories tab's "AIS").
TEST(MenuKeys, DownThenRightATenthOfASecondLaterOpensTheRowEveryTime) {
  s_vRunCase([] {
    DB_TEXT_TABLE goTo = TEST_MENU_Text("Go To");
    U_MENU_bRegisterFloatingMenu(goTo, nullptr, nullptr, FALSE, nullptr);
    U_MENU_bRegisterFloatingActionMenu(goTo, TEST_MENU_Text("Follow"), nullptr, s_prio(1), nullptr, FALSE, M_BASIC);
    U_MENU_bRegisterFloatingActionMenu(goTo, TEST_MENU_Text("Nav Data"), nullptr, s_prio(2), s_vOpened, FALSE,
                                       M_BASIC);
    TEST_MENU_vSync();
    U_MENU_ActivateFloatingMenu(goTo);
    TEST_MENU_vSync();
    ASSERT_EQ(s_cmnu(), static_cast<U32>(FLOATING_MENU));
    s_vTwentyQuickPairs([](int i) { return s_opened == i + 1 && s_cmnu() == static_cast<U32>(FLOATING_MENU); },
                        [] {});
  });
  s_vRunCase([] {
    DB_TEXT_TABLE nav = TEST_MENU_Text("Nav");
    U_MENU_bRegisterTab(nav, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    U_MENU_bRegisterMainActionMenu(TEST_MENU_Text("Current Track"), nav, s_prio(1), nullptr, FALSE, M_BASIC);
    U_MENU_bRegisterMainActionMenu(TEST_MENU_Text("Waypoints, Routes, Tracks"), nav, s_prio(2), s_vOpened, FALSE,
                                   M_BASIC);
    TEST_MENU_vSync();
    s_vKey(KEY_BIT_MENU);  // no hot menu in this view: the main menu, on its tab strip
    s_vTap(CURSOR_SOUTH);
    ASSERT_TRUE(s_state().listFocused);
    s_vTwentyQuickPairs([](int i) { return s_opened == i + 1 && s_cmnu() == static_cast<U32>(MAIN_MENU); }, [] {});
  });
  s_vRunCase([] {
    DB_TEXT_TABLE accessories = TEST_MENU_Text("Accessories");
    DB_TEXT_TABLE ais = TEST_MENU_Text("AIS");
    U_MENU_bRegisterTab(accessories, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    U_MENU_bRegisterMainActionMenu(TEST_MENU_Text("Remote"), accessories, s_prio(1), nullptr, FALSE, M_BASIC);
    U_MENU_bRegisterMainSubMenu(TEST_MENU_Text("AIS"), accessories, s_prio(2), s_pOneText(TEST_MENU_Text("AIS")),
                                s_pOneText(ais), nullptr, 1, M_BASIC);
    U_MENU_bRegisterSubMenuActionMenu(TEST_MENU_Text("Target List"), ais, nullptr, s_prio(1), nullptr, FALSE,
                                      M_BASIC);
    TEST_MENU_vSync();
    s_vKey(KEY_BIT_MENU);
    s_vTap(CURSOR_SOUTH);
    ASSERT_TRUE(s_state().listFocused);
    s_vTwentyQuickPairs([](int) { return s_cmnu() == static_cast<U32>(MAIN_SUB_MENU) && s_list() == "Target List"; },
                        [] {
                          s_vKey(KEY_BIT_EXIT);
                          ASSERT_EQ(s_cmnu(), static_cast<U32>(MAIN_MENU));
                        });
  });
}

}  // namespace
