// A flag of the navigation task that another task reads, as in the unit: the contour-following
// flag the navigation tick sets while the view task's track drawing reads it. Every value read is
// one the tick wrote, and under ThreadSanitizer the pair shows no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/store/h_database.h"
#include "nav/task/t_nav.h"
#include "support/nav_task_doubles.h"

namespace {

constexpr int ROUNDS = 10000;

TEST(NavFlagsRace, TheViewTaskReadsTheContourFlagTheTickSets) {
  NAV_TASK_DOUBLES_vFresh(3);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 3000000, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -8900000, 2);
  std::atomic<bool> ticking{true};
  std::thread navTask([&] {
    for (int i = 0; i < ROUNDS; i++) {
      H_DATABASE_bUpdateValueU32(FCID("IPMD"), i % 2 == 0 ? 9u : 0u, 2);  // a contour followed, or not
      T_NAV_vHandleUpdateTimer();
    }
    ticking.store(false);
  });
  int on = 0, reads = 0;
  while (ticking.load(std::memory_order_relaxed) || reads < ROUNDS) {
    const BOOLEAN b = T_NAV_bIsFTCNavOn();
    EXPECT_TRUE(b == TRUE || b == FALSE);
    on += b;
    reads++;
  }
  navTask.join();
  EXPECT_EQ(T_NAV_bIsFTCNavOn(), FALSE) << "the last tick saw no contour";
  EXPECT_GT(on, 0) << "the view task saw the flag set at some tick";
}

}  // namespace
