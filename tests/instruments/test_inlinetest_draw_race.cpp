// The in-line test's screen on two threads as in the unit: the view task draws the test layer as
// its frames do (U_VIEW_vCallDraw, under the draw lock the task names at its start) while the
// in-line test task steps the display test's colour at each tick and starts the test again from
// the station ("#t2,0"), and while it runs every kind of station command, key and tick the
// layer shows. Under ThreadSanitizer the pairs are free of data races.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "support/draw_race.h"
#include "support/inlinetest_doubles.h"
#include "support/service_fixture.h"

namespace {

// Feeds a frame as the receive queue does (what was sent is not read here: the view task sends
// the keypad prompts on the same line).
void s_vFrame(const std::string& frame) {
  for (char c : frame) T_INLINETEST_vFeed(static_cast<U8>(c));
}
void s_vKey(U32 key, KEY_STATE state) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = state;
  m->cursor = CURSOR_UP;
  T_INLINETEST_vHandleMessage(m);
}

class InlineTestDrawRace : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_VIEW_vForgetDrawLocks();
    TEST_InlineInstall();
    T_INLINETEST_vStart();
  }
  void TearDown() override {
    TEST_InlineRemove();
    U_VIEW_vForgetDrawLocks();
  }
};

TEST_F(InlineTestDrawRace, TheTaskStepsTheDisplayTestWhileTheViewDrawsIt) {
  // The task names the layer's lock at its start, before it writes anything the draw reads.
  ASSERT_EQ(U_VIEW_resDrawLock(T_INLINETEST_vDrawTestLayer), RES_INLINETEST);
  TEST_InlineFeed("#t2,0\r");
  ASSERT_EQ(T_INLINETEST_pState()->eCurrentTest, TESTING_DISPLAY);
  std::atomic<U32> greens{0};  // frames of the colour the test starts with
  WINDOW_SPECIFICATION spec{};
  const U32 draws = TEST_u32DrawRace(
      T_INLINETEST_vDrawTestLayer, spec, 10000,
      [](U32 r) {
        if (r % 100 == 0) {
          TEST_InlineFeed("#t2,0\r");  // the station starts the display test again
        } else {
          T_INLINETEST_vTimerTick();
        }
      },
      [&](const BITMAP& screen) {
        if (static_cast<const U16*>(static_cast<const void*>(screen.pBuffer))[512 * 300] == 0x07E0) greens++;
      });
  EXPECT_GE(draws, 20u);
  EXPECT_GE(greens.load(), 1u);
}

// One round of the station's work per row, the rows in turn: measurements, card and network
// tests, the status text, keys of the keypad test, ticks of the back light, buzzer and display
// tests, the sonar test's start, the end of a run. Every one writes what the layer shows.
TEST_F(InlineTestDrawRace, EveryCommandKeyAndTickWritesWhatTheViewDraws) {
  H_DATABASE_bUpdateEverythingFloat(FCID("ISTW"), 9.6f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ITMT"), 20.2f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("IVLT"), 15.4f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  struct ROW {
    const char* pcName;
    std::function<void()> run;
  };
  const std::vector<ROW> rows = {
      {"speed", [] { s_vFrame("#t8,10,5,0\r"); }},
      {"transducer temperature", [] { s_vFrame("#t9,30,10,0\r"); }},
      {"speed port temperature", [] { s_vFrame("#t10,30,10,0\r"); }},
      {"battery", [] { s_vFrame("#t12,15,11,0\r"); }},
      {"internal GPS", [] { s_vFrame("#t15,5,30,45\r"); }},
      {"card", [] { s_vFrame("#t16,1\r"); }},
      {"card still present", [] { s_vFrame("#t17,0\r"); }},
      {"ethernet", [] { s_vFrame("#t20\r"); }},
      {"bluetooth", [] { s_vFrame("#t47,00:11:22:33:44:55\r"); }},
      {"status text", [] { s_vFrame("#dStation text\r"); }},
      {"keypad started, VIEW", [] {
         s_vFrame("#t1,0\r");
         s_vKey(KEY_BIT_VIEW, KEY_DOWN);
         s_vKey(KEY_BIT_VIEW, KEY_UP);
       }},
      {"keypad, MENU and a time-out", [] {
         s_vKey(KEY_BIT_MENU, KEY_DOWN);
         T_INLINETEST_vTimerTick();
       }},
      {"back light", [] {
         s_vFrame("#t5,1\r");
         T_INLINETEST_vTimerTick();
       }},
      {"buzzer", [] {
         s_vFrame("#t6\r");
         T_INLINETEST_vTimerTick();
         s_vKey(KEY_BIT_MENU, KEY_DOWN);
       }},
      {"sonar started", [] { s_vFrame("#t7,1,83,0,10,0,255,0,100,255,0\r"); }},
      {"run passed", [] { s_vFrame("#t31\r"); }},
      {"run failed", [] { s_vFrame("#t32\r"); }},
      {"display cycling", [] {
         s_vFrame("#t2,0\r");
         T_INLINETEST_vTimerTick();
         s_vKey(KEY_BIT_EXIT, KEY_DOWN);
       }},
      {"status text back to waiting", [] { s_vFrame("#d\r"); }},
      // Last of twenty: the view's checked draws (every 500 rounds) follow this row.
      {"display in one colour", [] { s_vFrame("#t2,2,8,4,8\r"); }},
  };
  ASSERT_EQ(rows.size(), 20u);
  std::atomic<U32> solid{0};  // frames of the one colour
  WINDOW_SPECIFICATION spec{};
  const U32 draws = TEST_u32DrawRace(
      T_INLINETEST_vDrawTestLayer, spec, 10000, [&](U32 r) { rows[r % rows.size()].run(); },
      [&](const BITMAP& screen) {
        if (static_cast<const U16*>(static_cast<const void*>(screen.pBuffer))[512 * 300] == 0x0821) solid++;
      });
  EXPECT_GE(draws, 20u);
  EXPECT_GE(solid.load(), 1u);
  EXPECT_EQ(T_INLINETEST_pState()->eCurrentTest, TESTING_DISPLAY);
  EXPECT_EQ(T_INLINETEST_pState()->s32DisplayColor, 0x0821);
}

}  // namespace

