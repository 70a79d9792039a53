// The in-line test's display test on two threads as in the unit: the view task draws the test
// layer as its frames do (U_VIEW_vCallDraw, under the draw lock the task names at its start)
// while the in-line test task steps the display test's colour at each tick and starts the test
// again from the station ("#t2,0"). Under ThreadSanitizer the pair is free of data races.
#include <gtest/gtest.h>

#include <atomic>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "support/draw_race.h"
#include "support/inlinetest_doubles.h"
#include "support/service_fixture.h"

namespace {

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

}  // namespace
