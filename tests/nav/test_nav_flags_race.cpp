// Flags of the navigation task that another task reads or writes, as in the unit: the
// contour-following flag the navigation tick sets while the view task's track drawing reads it
// (every value read is one the tick wrote), and the Go To menu's flag the menu task clears as it
// closes the menus while the navigation task's MOB start clears it and its GO TO key reads it.
// Under ThreadSanitizer each pair shows no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_goto.h"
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

// The Go To menu opened as the GO TO key opens it, its registrations taken from the menu's mailbox.
void s_vOpenGoTo(void) {
  T_NAV_vHandleGoTo_Common(FALSE, FALSE, FALSE);
  while (void* m = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(m);
}

TEST(NavFlagsRace, TheMenuTaskClearsTheGoToFlagWhileTheNavigationTaskSetsClearsAndReadsIt) {
  NAV_TASK_DOUBLES_vFresh(3);
  std::atomic<bool> closing{true};
  std::thread menuTask([&] {
    for (int i = 0; i < ROUNDS; i++) T_NAV_vClearGoToMenu();  // T_MENU_vCloseMenus on the floating menu
    closing.store(false);
  });
  int rounds = 0;
  while (closing.load(std::memory_order_relaxed) || rounds < ROUNDS) {
    if (rounds % 50 == 0) s_vOpenGoTo();
    const BOOLEAN b = T_NAV_GOTO_bGoToMenuOpen();  // the GO TO key's look
    EXPECT_TRUE(b == TRUE || b == FALSE);
    if (rounds % 50 == 25) T_NAV_vClearGoToMenu();  // the MOB start's
    rounds++;
  }
  menuTask.join();
  s_vOpenGoTo();
  EXPECT_EQ(T_NAV_GOTO_bGoToMenuOpen(), TRUE) << "the opening sets it";
  T_NAV_vClearGoToMenu();
  EXPECT_EQ(T_NAV_GOTO_bGoToMenuOpen(), FALSE) << "a close clears it";
}

}  // namespace
