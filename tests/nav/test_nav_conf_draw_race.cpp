// The navigation option popup on two threads as in the unit: the view task draws layer
// NAV_CONF_LAYER as its frames do (U_VIEW_vCallDraw, under the draw lock the popup names when it
// takes its layer) while the navigation task queues questions, answers them with the keys (an
// answer may ask the next question), removes and empties them, and the host reads where the last
// frame put the box. Under ThreadSanitizer the pair is free of data races; an answer's action runs
// while the view draws.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "nav/manager/t_nav_conf.h"
#include "support/draw_race.h"
#include "support/nav_group_doubles.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

const char* const s_pcFirst = "The selected data is in use and cannot be edited";
const char* const s_pcFollowUp = "Really?";

void s_vKey(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
  MSG_KEY_CHANGE m = {};
  m.key = key;
  m.state = KEY_DOWN;
  m.count = 1;
  m.cursor = dir;
  T_NAV_CONF_bHandleKeys(&m);
}
void s_vAskAgain(void) { T_NAV_CONF_vShowOptions(nullptr, nullptr, s_pcFollowUp, "No", "Yes", nullptr, nullptr); }

class NavConfDrawRace : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    U_VIEW_vForgetDrawLocks();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    T_NAV_CONF_vReset(0);
  }
  void TearDown() override {
    T_NAV_CONF_vReset(0);
    U_VIEW_vForgetDrawLocks();
  }
};

TEST_F(NavConfDrawRace, TheNavigationTaskAsksAndAnswersWhileTheViewDrawsTheHead) {
  std::atomic<U32> boxes{0};  // where the last frame put the box, as the host reads it
  const std::vector<std::function<void()>> rows = {
      [] { T_NAV_CONF_vShowOptions("Route", nullptr, s_pcFirst, "Cancel", "OK", nullptr, s_vAskAgain); },
      [] { T_NAV_CONF_vShowOptions(nullptr, nullptr, s_pcFirst, "No", "Yes", nullptr, nullptr); },
      [&] { boxes += T_NAV_CONF_bLastBox(nullptr, nullptr, nullptr, nullptr) ? 1 : 0; },
      [] { s_vKey(KEY_BIT_CURSOR, CURSOR_EAST); },  // OK: asks again
      [] { s_vKey(KEY_BIT_CURSOR, CURSOR_NORTH); },  // refused
      [] { s_vKey(KEY_BIT_CURSOR, CURSOR_WEST); },
      [&] { boxes += T_NAV_CONF_bLastBox(nullptr, nullptr, nullptr, nullptr) ? 1 : 0; },
      [] { T_NAV_CONF_vRemoveAllMatching(s_pcFirst); },
      [] { s_vKey(KEY_BIT_EXIT); },
      [] { T_NAV_CONF_vReset(0); },
  };
  rows[0]();
  // The popup names its draw lock when it takes its layer.
  ASSERT_EQ(U_VIEW_resDrawLock(T_NAV_CONF_vRender), RES_NAV_CONF);
  WINDOW_SPECIFICATION spec{};
  const U32 draws = TEST_u32DrawRace(T_NAV_CONF_vRender, spec, 10000, [&](U32 r) { rows[(r + 1) % rows.size()](); });
  EXPECT_GE(draws, 20u);
  EXPECT_GT(boxes.load(), 0u);
  EXPECT_EQ(T_NAV_CONF_u32Count(), 1u) << "round 9999 asked the first question";
}

// An answer's action that waits for the view to draw the next question: it runs after the queue
// is free, so the view's frame draws meanwhile (holding the queue through the action, the frame
// could not draw it, and an action that waits for a frame would never end).
TEST_F(NavConfDrawRace, AnAnswersActionRunsWhileTheViewDrawsTheNextQuestion) {
  static std::atomic<U32> s_drawsSeen{0};
  static std::atomic<bool> s_drawnDuringAction{false};
  s_drawsSeen = 0;
  s_drawnDuringAction = false;
  T_NAV_CONF_vShowOptions("Route", nullptr, s_pcFirst, "Cancel", "OK", nullptr, [] {
    // The next question has no title: its box is 24 + 42 high.
    const U32 u32From = s_drawsSeen.load();
    s_drawnDuringAction = TEST_WaitFor(
        "a frame of the next question during the action",
        [&] {
          S32 h = 0;
          return s_drawsSeen.load() > u32From + 1 && T_NAV_CONF_bLastBox(nullptr, nullptr, nullptr, &h) &&
                 h == 24 + 42;
        },
        10000);
  });
  T_NAV_CONF_vShowOptions(nullptr, nullptr, s_pcFollowUp, "No", "Yes", nullptr, nullptr);
  std::atomic<bool> running{true};
  std::thread view([&] {
    std::vector<U32> store(1024 * 600 / 2 + 1);
    BITMAP screen = {};
    TEST_vBitmapOver(&screen, &store, 1024, 600);
    WINDOW_SPECIFICATION spec{};
    while (running.load()) {
      U_VIEW_vCallDraw(T_NAV_CONF_vRender, &screen, &spec);
      s_drawsSeen++;
    }
  });
  s_vKey(KEY_BIT_CURSOR, CURSOR_EAST);
  running = false;
  view.join();
  EXPECT_TRUE(s_drawnDuringAction.load());
  EXPECT_EQ(T_NAV_CONF_u32Count(), 1u);
}

}  // namespace
