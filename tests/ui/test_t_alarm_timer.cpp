// The countdown timer of the alarm task: the set-up dialog's keys and limits, the countdown and
// its expiry question, the wrap of the millisecond clock, restore defaults, the menu items and
// a "Repeat" racing the one-second check. The neighbours are recording doubles with a clock the
// test sets; the key and menu requests are read from the keyboard and menu tasks' mailboxes; the
// alarm messages go through the real mailbox where a case says so.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "unit/startup/main_start.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "base/layer_id.h"
#include "support/ui_canvas.h"
#include "support/ui_posts.h"
#include "ui/alarm/t_alarm.h"
#include "ui/alarm/t_alarm_timer.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_services.h"
#include "ui/info/u_fonts.h"
#include "ui/ui_seams.h"

namespace {

std::string s_action(MENU_FUNCTION fn) {
  return fn == T_ALARM_vStartTimer ? "start" : fn == T_ALARM_vClearTimer ? "clear" : fn == T_ALARM_vInitTimer ? "init" : "?";
}

struct Record {
  std::mutex lock;
  std::vector<std::string> calls;
  std::atomic<U32> now{1000};
  int good = 0, bad = 0, set = 0, clear = 0;
  void add(const std::string& s) {
    std::lock_guard<std::mutex> l(lock);
    calls.push_back(s);
  }
  // The key and menu requests of the real clients, waiting for the keyboard and menu tasks, as
  // lines (the test's thread).
  void take() {
    for (const TEST_UI_POST& p : TEST_UI_POSTS_Take()) {
      switch (p.cmd) {
        case CMD_ID_REGISTER_FOR_KEYS:
          add("keys+ " + std::to_string(p.mailbox) + " " + std::to_string(p.keys) + " " + std::to_string(p.state) +
              " " + std::to_string(p.mode) + " " + std::to_string(p.usage));
          break;
        case CMD_ID_UNREGISTER_FOR_KEYS:
          add("keys- " + std::to_string(p.mailbox) + " " + std::to_string(p.keys));
          break;
        case CMD_ID_REGISTER_MENU_ITEM:
          add(std::string("item+ ") + p.name[0] + " " + (p.tab != nullptr ? p.tab[0] : "-") + " " +
              std::to_string(p.priority) + " " + s_action(p.action) + " " + std::to_string(p.confirm) + " " +
              std::to_string(p.level));
          break;
        case CMD_ID_UNREGISTER_MENU_ITEM:
          add(std::string("item- ") + p.name[0]);
          break;
        case CMD_ID_CLEAR_MENU:
          add("clear-menus");
          break;
        default:
          add("menu " + std::to_string(p.cmd));
          break;
      }
    }
  }
  int count(const std::string& s) {
    take();
    std::lock_guard<std::mutex> l(lock);
    int n = 0;
    for (const auto& c : calls) n += c == s;
    return n;
  }
  bool empty() {
    take();
    std::lock_guard<std::mutex> l(lock);
    return calls.empty();
  }
  void reset() {
    take();
    std::lock_guard<std::mutex> l(lock);
    calls.clear();
    good = bad = set = clear = 0;
  }
};
Record R;

U32 s_now(void) { return R.now.load(); }
ERC s_signal(SEMA sema) {
  std::lock_guard<std::mutex> l(R.lock);
  if (sema == SEMA_KEYCLICK_GOOD) R.good++;
  if (sema == SEMA_KEYCLICK_BAD) R.bad++;
  return 0;
}
BOOLEAN s_regLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN shown, DB_TEXT_TABLE,
                   DB_TEXT_TABLE, DB_TEXT_TABLE) {
  R.add("layer+ " + std::to_string(layer) + " " + std::to_string(where) + " " + std::to_string(shown));
  return TRUE;
}
BOOLEAN s_unregLayer(LAYER_ID layer) {
  R.add("layer- " + std::to_string(layer));
  return TRUE;
}
std::atomic<int> s_earlyExpiries{0};
// The alarm task's mailbox ("TALR" names M_ALARM): runs under the module's lock, so the state
// read here is the one the expiry saw.
ERC s_send(MBOX mailbox, void* pMessage, PRIORITY, SEMA) {
  const auto* m = static_cast<const GENERIC_MESSAGE*>(pMessage);
  const bool bSet = m->Cmd == CMD_ID_SET_ALARM;
  EXPECT_EQ(mailbox, M_ALARM);
  EXPECT_TRUE(bSet || m->Cmd == CMD_ID_CLEAR_ALARM) << m->Cmd;
  if (bSet) {
    EXPECT_EQ(static_cast<const ALARM_SET_MESSAGE*>(pMessage)->Priority, static_cast<U32>(TIMER_ALARM));
    const T_ALARM_TIMER_STATE st = T_ALARM_TIMER_State();
    if (R.now.load() - st.u32Start <= 1000u * st.u32Value) s_earlyExpiries++;
  } else {
    EXPECT_EQ(static_cast<const ALARM_CLEAR_MESSAGE*>(pMessage)->Priority, static_cast<U32>(TIMER_ALARM));
  }
  H_MEMORY_vFree(pMessage);
  std::lock_guard<std::mutex> l(R.lock);
  (bSet ? R.set : R.clear)++;
  return 0;
}

const UI_SEAMS kSeams = [] {
  UI_SEAMS s = {};
  s.L_SEMA_Signal = s_signal;
  s.L_MBOX_Send = s_send;
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_now;
  s.U_VIEW_bRegisterLayer = s_regLayer;
  s.U_VIEW_bUnRegisterLayer = s_unregLayer;
  return s;
}();
// The same with the real alarm post (through "TALR").
const UI_SEAMS kSeamsRealPost = [] {
  UI_SEAMS s = {};
  s.L_SEMA_Signal = s_signal;
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_now;
  s.U_VIEW_bRegisterLayer = s_regLayer;
  s.U_VIEW_bUnRegisterLayer = s_unregLayer;
  return s;
}();

void s_key(U32 key, CURSOR_POSITION cursor = CURSOR_ILLEGAL, KEY_STATE state = KEY_DOWN) {
  MSG_KEY_CHANGE m = {};
  m.header.Cmd = CMD_ID_KEY_CHANGE;
  m.key = key;
  m.state = state;
  m.cursor = cursor;
  T_ALARM_vHandleTimerKeys(&m);
}
void s_cursor(CURSOR_POSITION c) { s_key(KEY_BIT_CURSOR, c); }
void s_release(void) { s_key(KEY_BIT_CURSOR, CURSOR_UP, KEY_UP); }

U32 s_item(FOURCHARID id) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

class Countdown : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    UI_vSetSeams(&kSeams);
    TEST_UI_POSTS_vPublish();
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_ALARM_TIMER_vForget();
    H_DATABASE_vDeleteEntry(FCID("STAW"));
    H_DATABASE_bUpdateEverythingU32(FCID("ITAW"), 0, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
    R.now = 1000;
    R.reset();
  }
  void TearDown() override {
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    UI_vSetSeams(nullptr);
    T_ALARM_TIMER_vForget();
    H_DATABASE_vDeleteEntry(FCID("TALR"));
    TEST_UI_POSTS_vWithdraw();
  }
  // Opens the dialog, sets h:m:s with the cursor and leaves it highlighted on "Start".
  void set(U32 h, U32 m, U32 sec) {
    T_ALARM_vInitTimer();
    for (U32 i = 0; i < h; ++i) s_cursor(CURSOR_EAST);
    s_cursor(CURSOR_SOUTH);
    for (U32 i = 0; i < m; ++i) s_cursor(CURSOR_EAST);
    s_cursor(CURSOR_SOUTH);
    for (U32 i = 0; i < sec; ++i) s_cursor(CURSOR_EAST);
    s_cursor(CURSOR_SOUTH);
  }
  void check_at(U32 now) {
    R.now = now;
    T_ALARM_vCheckTimer();
  }
};

TEST_F(Countdown, MenuItemsAtStart) {
  T_ALARM_vRegisterTimerMenus();
  EXPECT_EQ(R.count("item+ Timer Setup Alarms 656 init 0 1"), 1);
  EXPECT_EQ(R.count("item+ Start Timer Alarms 657 start 0 1"), 1);
}

TEST_F(Countdown, FiveSecondsCountDownExpireAndCloseUnanswered) {
  set(0, 0, 5);
  R.reset();
  s_cursor(CURSOR_EAST);  // "Start"
  EXPECT_EQ(R.good, 1);
  EXPECT_EQ(R.bad, 0);
  EXPECT_EQ(s_item(FCID("STAW")), 5u);
  EXPECT_EQ(R.count("layer- 328"), 1);
  EXPECT_EQ(R.count("item- Start Timer"), 1);
  EXPECT_EQ(R.count("item+ Stop Timer Alarms 657 clear 0 1"), 1);
  EXPECT_FALSE(T_ALARM_bTimerDialogOpen());
  // Whole seconds left at each check.
  for (U32 t = 1; t <= 5; ++t) {
    check_at(1000 + 1000 * t);
    EXPECT_EQ(s_item(FCID("ITAW")), 5 - t) << t;
    EXPECT_EQ(R.set, 0);
  }
  check_at(7000);
  EXPECT_EQ(R.set, 1);
  EXPECT_EQ(R.count("layer+ 329 -1 1"), 1);
  EXPECT_EQ(R.count("keys+ " + std::to_string(M_ALARM) + " 1022 2 2 10"), 1);
  EXPECT_TRUE(T_ALARM_bTimerDialogOpen());
  EXPECT_FALSE(T_ALARM_bTimerSetupOpen());
  // Unanswered: 30 checks leave it, the next one closes it with a clear.
  for (int i = 0; i < 30; ++i) check_at(8000 + 1000 * i);
  EXPECT_EQ(R.clear, 0);
  EXPECT_TRUE(T_ALARM_bTimerDialogOpen());
  check_at(40000);
  EXPECT_EQ(R.clear, 1);
  EXPECT_EQ(R.set, 1);
  EXPECT_FALSE(T_ALARM_bTimerDialogOpen());
  EXPECT_EQ(s_item(FCID("ITAW")), 5u);
  EXPECT_EQ(R.count("layer- 329"), 1);
  EXPECT_EQ(R.count("item+ Start Timer Alarms 657 start 0 1"), 1);
}

TEST_F(Countdown, RepeatRestartsAndClearKeepsTheLength) {
  set(0, 1, 30);
  s_cursor(CURSOR_EAST);
  check_at(1000 + 90001);
  ASSERT_EQ(R.set, 1);
  R.reset();
  R.now = 200000;
  s_cursor(CURSOR_EAST);  // "Repeat"
  EXPECT_EQ(R.good, 1);
  EXPECT_EQ(R.bad, 0);
  EXPECT_EQ(R.clear, 1);
  EXPECT_EQ(R.count("layer- 329"), 1);
  EXPECT_EQ(R.count("item+ Stop Timer Alarms 657 clear 0 1"), 1);
  T_ALARM_TIMER_STATE st = T_ALARM_TIMER_State();
  EXPECT_TRUE(st.bLaunched);
  EXPECT_FALSE(st.bToConfirm);
  EXPECT_EQ(st.u32Start, 200000u);
  EXPECT_EQ(st.u32Exceed, 290000u);
  check_at(290000);
  EXPECT_EQ(R.set, 0);
  check_at(290001);
  EXPECT_EQ(R.set, 1);
  R.reset();
  s_cursor(CURSOR_WEST);  // "Clear"
  EXPECT_EQ(R.good, 1);
  EXPECT_EQ(R.bad, 0);
  EXPECT_EQ(R.clear, 1);
  st = T_ALARM_TIMER_State();
  EXPECT_FALSE(st.bLaunched);
  EXPECT_FALSE(st.bToConfirm);
  EXPECT_EQ(st.u32Value, 90u);
  EXPECT_EQ(s_item(FCID("ITAW")), 90u);
  EXPECT_EQ(R.count("item+ Start Timer Alarms 657 start 0 1"), 1);
}

TEST_F(Countdown, ExpiryQuestionOtherKeys) {
  set(0, 0, 1);
  s_cursor(CURSOR_EAST);
  check_at(5000);
  R.reset();
  s_key(KEY_BIT_EXIT);
  EXPECT_EQ(R.good + R.bad, 0);
  s_cursor(CURSOR_NORTH);
  s_cursor(CURSOR_SOUTH);
  s_key(KEY_BIT_MENU);
  EXPECT_EQ(R.bad, 3);
  EXPECT_TRUE(T_ALARM_TIMER_State().bToConfirm);
}

TEST_F(Countdown, FieldLimitsAndMoves) {
  struct Case {
    U32 row;  // rows down from "hr"
    U32 presses;
    U32 expected;
  } cases[] = {{0, 30, 23}, {1, 70, 59}, {2, 65, 59}};
  for (const Case& c : cases) {
    T_ALARM_TIMER_vForget();
    T_ALARM_vInitTimer();
    for (U32 i = 0; i < c.row; ++i) s_cursor(CURSOR_SOUTH);
    R.reset();
    for (U32 i = 0; i < c.presses; ++i) s_cursor(CURSOR_EAST);
    const T_ALARM_TIMER_STATE st = T_ALARM_TIMER_State();
    const U32 fields[3] = {st.u32Hours, st.u32Minutes, st.u32Seconds};
    EXPECT_EQ(fields[c.row], c.expected) << c.row;
    EXPECT_EQ(R.good, static_cast<int>(c.expected)) << c.row;
    EXPECT_EQ(R.bad, static_cast<int>(c.presses - c.expected)) << c.row;
    EXPECT_EQ(st.u32Value, c.expected * (c.row == 0 ? 3600 : c.row == 1 ? 60 : 1));
    // Down to 0, then the bad click.
    R.reset();
    for (U32 i = 0; i <= c.expected; ++i) s_cursor(CURSOR_WEST);
    EXPECT_EQ(T_ALARM_TIMER_State().u32Value, 0u);
    EXPECT_EQ(R.bad, 1);
  }
  // Up at the top row and down at the bottom row are refused.
  T_ALARM_TIMER_vForget();
  T_ALARM_vInitTimer();
  R.reset();
  s_cursor(CURSOR_NORTH);
  EXPECT_EQ(R.bad, 1);
  for (int i = 0; i < 4; ++i) s_cursor(CURSOR_SOUTH);
  EXPECT_EQ(T_ALARM_TIMER_State().highlight, ITEM_SAVE_AND_CLOSE);
  s_cursor(CURSOR_SOUTH);
  EXPECT_EQ(R.bad, 2);
  s_cursor(CURSOR_WEST);  // left on "Save"
  EXPECT_EQ(R.bad, 3);
}

TEST_F(Countdown, StartingWithZeroOnlyClicksBad) {
  T_ALARM_vStartTimer();
  EXPECT_EQ(R.bad, 1);
  EXPECT_EQ(R.good, 0);
  EXPECT_TRUE(R.empty());
  EXPECT_FALSE(T_ALARM_TIMER_State().bLaunched);
  // "Start" row of the dialog with 0: bad, the dialog stays.
  T_ALARM_vInitTimer();
  for (int i = 0; i < 3; ++i) s_cursor(CURSOR_SOUTH);
  R.reset();
  s_cursor(CURSOR_EAST);
  EXPECT_EQ(R.bad, 1);
  EXPECT_TRUE(T_ALARM_bTimerSetupOpen());
  EXPECT_FALSE(T_ALARM_TIMER_State().bLaunched);
}

TEST_F(Countdown, HoldingRightOnMinutesAccelerates) {
  TestScreen screen;
  T_ALARM_vInitTimer();
  s_cursor(CURSOR_SOUTH);
  s_cursor(CURSOR_EAST);  // the press itself: 1
  ASSERT_EQ(T_ALARM_TIMER_State().u32Minutes, 1u);
  // counter 1..3: nothing; then floor(counter / 5) + 1 per redraw.
  const U32 expected[] = {1, 1, 1, 2, 4, 6, 8, 10, 12, 15, 18, 21, 24, 27};
  for (U32 want : expected) {
    T_ALARM_vDrawTimer(&screen.bmp, nullptr);
    EXPECT_EQ(T_ALARM_TIMER_State().u32Minutes, want);
  }
  EXPECT_EQ(T_ALARM_TIMER_State().u32Value, 27u * 60);
  // Release: the counter starts again.
  s_release();
  T_ALARM_vDrawTimer(&screen.bmp, nullptr);
  EXPECT_EQ(T_ALARM_TIMER_State().u8StepCounter, 0u);
  EXPECT_EQ(T_ALARM_TIMER_State().u32Minutes, 27u);
}

// In the 16-bit languages the set-up dialog's title is its 16-bit "Timer Setup": on the title
// bar it covers what the widened text covers when put at the same place on the bar's shade.
TEST_F(Countdown, TitleInTheSixteenBitLanguages) {
  TEST_UI_vDistinctColors();
  static const char kWide[] = "\0T\0i\0m\0e\0r\0 \0S\0e\0t\0u\0p\0\0";
  const S32 X0 = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 XL = X0 + (614 - X0) / 2;
  auto titlePixels = [XL](const TestScreen& screen) {
    std::vector<std::pair<S32, S32>> out;
    for (S32 y = 562; y < 597; ++y)
      for (S32 x = XL + 1; x < XL + 409; ++x)
        if (screen.get(x, y) == TEST_UI_Entry(35)) out.push_back({x, y});
    return out;
  };
  T_ALARM_vInitTimer();
  for (U32 language : {22u, 23u, 24u, 25u, 26u}) {
    SCOPED_TRACE("language " + std::to_string(language));
    TEST_UI_vLanguage(language);
    TestScreen screen;
    T_ALARM_vDrawTimer(&screen.bmp, nullptr);
    const FONT_DEF* pBold = U_FONTS_pBoldFont(17);
    TestScreen alone(1024, 600, TEST_UI_Entry(238));
    POINT at = {XL + 11, 570 + static_cast<S32>(G_FONTS_u32GetDescenderHeight(pBold))};
    G_STRING_vPut(&alone.bmp, TEST_UI_Entry(35), &at, pBold, kWide);
    const std::vector<std::pair<S32, S32>> wanted = titlePixels(alone);
    ASSERT_FALSE(wanted.empty());
    EXPECT_EQ(titlePixels(screen), wanted);
  }
}

TEST_F(Countdown, LeavingTheSetUpDialog) {
  // EXIT without a change closes at once.
  T_ALARM_vInitTimer();
  R.reset();
  s_key(KEY_BIT_EXIT);
  EXPECT_EQ(R.good, 1);
  EXPECT_FALSE(T_ALARM_bTimerSetupOpen());
  EXPECT_EQ(R.count("layer- 328"), 1);
  EXPECT_EQ(R.count("keys- " + std::to_string(M_ALARM) + " 1022"), 1);

  // A change, EXIT: the question; EXIT again: bad; left ("No") restores.
  set(0, 0, 0);
  s_key(KEY_BIT_EXIT);  // closes (no change)
  T_ALARM_vInitTimer();
  s_cursor(CURSOR_EAST);  // 1 h
  R.reset();
  s_key(KEY_BIT_EXIT);
  EXPECT_EQ(R.good, 1);
  EXPECT_TRUE(T_ALARM_TIMER_State().bExitWarning);
  s_key(KEY_BIT_EXIT);
  EXPECT_EQ(R.bad, 1);
  s_cursor(CURSOR_WEST);
  EXPECT_FALSE(T_ALARM_bTimerSetupOpen());
  EXPECT_EQ(T_ALARM_TIMER_State().u32Value, 0u);
  EXPECT_EQ(T_ALARM_TIMER_State().u32Hours, 0u);
  EXPECT_EQ(s_item(FCID("STAW")), 0xDEADBEEFu);

  // Right ("Yes") saves "ITAW" and "STAW".
  T_ALARM_vInitTimer();
  s_cursor(CURSOR_SOUTH);
  s_cursor(CURSOR_EAST);
  s_cursor(CURSOR_EAST);
  s_key(KEY_BIT_EXIT);
  R.reset();
  s_cursor(CURSOR_EAST);
  EXPECT_EQ(R.good, 1);
  EXPECT_FALSE(T_ALARM_bTimerSetupOpen());
  EXPECT_EQ(s_item(FCID("STAW")), 120u);
  EXPECT_EQ(s_item(FCID("ITAW")), 120u);
  EXPECT_FALSE(T_ALARM_TIMER_State().bLaunched);
}

TEST_F(Countdown, EndsOnTimeAcrossTheMillisecondWrap) {
  struct Case {
    U32 start;
    U32 seconds;
  } cases[] = {{0xFFFFF000u, 10}, {0xFFFFFFFFu, 1}, {0xFFFFFFFFu - 86398000u, 86399}};
  for (const Case& c : cases) {
    T_ALARM_TIMER_vForget();
    R.reset();
    H_DATABASE_bUpdateEverythingU32(FCID("STAW"), c.seconds, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
    T_ALARM_vLoadTimerSetting();
    R.now = c.start;
    T_ALARM_vStartTimer();
    check_at(c.start + 1000u * c.seconds / 2);
    EXPECT_EQ(R.set, 0) << c.start;
    // Whole seconds left, rounded down.
    EXPECT_EQ(s_item(FCID("ITAW")), (1000u * c.seconds - 1000u * c.seconds / 2) / 1000) << c.start;
    check_at(c.start + 1000u * c.seconds);
    EXPECT_EQ(R.set, 0) << c.start;
    check_at(c.start + 1000u * c.seconds + 1);
    EXPECT_EQ(R.set, 1) << c.start;
  }
}

TEST_F(Countdown, RestoreDefaultsClosesAWaitingExpiry) {
  set(0, 0, 3);
  s_cursor(CURSOR_EAST);
  check_at(10000);
  ASSERT_TRUE(T_ALARM_TIMER_State().bToConfirm);
  R.reset();
  T_ALARM_vResetTimer();
  EXPECT_EQ(s_item(FCID("STAW")), 0u);
  EXPECT_EQ(s_item(FCID("ITAW")), 3u);  // the value before the reset
  EXPECT_EQ(R.clear, 1);
  EXPECT_EQ(R.count("layer- 329"), 1);
  EXPECT_EQ(R.count("item+ Start Timer Alarms 657 start 0 1"), 1);
  const T_ALARM_TIMER_STATE st = T_ALARM_TIMER_State();
  EXPECT_EQ(st.u32Value + st.u32Hours + st.u32Minutes + st.u32Seconds + st.u32ValueOld + st.u32Start + st.u32Exceed, 0u);
  EXPECT_FALSE(st.bLaunched || st.bToConfirm || st.bDisplayed);
  // Without a waiting expiry nothing is posted.
  R.reset();
  T_ALARM_vResetTimer();
  EXPECT_EQ(R.clear, 0);
}

TEST_F(Countdown, LoadsTheSavedLength) {
  H_DATABASE_bUpdateEverythingU32(FCID("STAW"), 3 * 3600 + 25 * 60 + 7, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  T_ALARM_vLoadTimerSetting();
  const T_ALARM_TIMER_STATE st = T_ALARM_TIMER_State();
  EXPECT_EQ(st.u32Hours, 3u);
  EXPECT_EQ(st.u32Minutes, 25u);
  EXPECT_EQ(st.u32Seconds, 7u);
}

TEST_F(Countdown, ExpiryPostsThroughTalrAndNothingWithoutIt) {
  UI_vSetSeams(&kSeamsRealPost);
  while (void* m = L_MBOX_Receive(M_ALARM)) H_MEMORY_vFree(m);
  H_DATABASE_vDeleteEntry(FCID("TALR"));
  H_DATABASE_bUpdateEverythingU32(FCID("STAW"), 2, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  T_ALARM_vLoadTimerSetting();
  T_ALARM_vStartTimer();
  check_at(5000);
  EXPECT_TRUE(T_ALARM_bTimerDialogOpen());  // the dialog opens all the same
  EXPECT_EQ(R.count("layer+ 329 -1 1"), 1);
  EXPECT_EQ(L_MBOX_Receive(M_ALARM), nullptr);
  T_ALARM_vClearTimer();
  EXPECT_EQ(L_MBOX_Receive(M_ALARM), nullptr);

  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  R.now = 10000;
  T_ALARM_vStartTimer();
  check_at(12001);
  auto* set = static_cast<ALARM_SET_MESSAGE*>(L_MBOX_Receive(M_ALARM));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->header.Cmd, CMD_ID_SET_ALARM);
  EXPECT_EQ(set->Priority, 76u);
  EXPECT_EQ(set->InitialToneID, 9);
  EXPECT_EQ(set->ReminderToneID, 9);
  EXPECT_EQ(set->pMessageString, nullptr);
  EXPECT_EQ(set->pFunctionAlarmCancel, nullptr);
  EXPECT_EQ(set->pInitialCustomTone, nullptr);
  H_MEMORY_vFree(set);
  T_ALARM_vClearTimer();
  auto* clear = static_cast<ALARM_CLEAR_MESSAGE*>(L_MBOX_Receive(M_ALARM));
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->header.Cmd, CMD_ID_CLEAR_ALARM);
  EXPECT_EQ(clear->Priority, 76u);
  H_MEMORY_vFree(clear);
  H_DATABASE_vDeleteEntry(FCID("TALR"));
}

// "Repeat" on one thread against the one-second check on another, with the clock at the
// moment the previous countdown ran out: each expiry raises exactly one alarm, and no check
// expires a countdown that a Repeat has just started.
TEST_F(Countdown, RepeatRacingTheCheckRaisesOneAlarmPerExpiry) {
  H_DATABASE_bUpdateEverythingU32(FCID("STAW"), 5, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  T_ALARM_vLoadTimerSetting();
  R.now = 0;
  T_ALARM_vStartTimer();
  check_at(5001);
  ASSERT_EQ(R.set, 1);
  constexpr int kRepeats = 10000;
  std::atomic<bool> stop{false};
  s_earlyExpiries = 0;
  std::thread checker([&] {
    // A waiting question is left alone here: 30 checks of it would close it unanswered.
    while (!stop.load()) {
      if (!T_ALARM_TIMER_State().bToConfirm) T_ALARM_vCheckTimer();
    }
  });
  for (int i = 0; i < kRepeats; ++i) {
    ASSERT_TRUE(T_ALARM_TIMER_State().bToConfirm) << i;
    s_cursor(CURSOR_EAST);  // "Repeat" with the clock still at the old expiry
    R.now = R.now.load() + 5001;  // then the new countdown runs out
    T_ALARM_vCheckTimer();  // expired here or already by the other thread
    R.take();  // the key and menu requests do not pile up for the tasks that are not there
  }
  stop = true;
  checker.join();
  EXPECT_EQ(R.set, kRepeats + 1);
  EXPECT_EQ(R.clear, kRepeats);
  EXPECT_EQ(s_earlyExpiries.load(), 0);
}

}  // namespace
