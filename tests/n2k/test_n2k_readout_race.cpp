// The readout menu's sub-menu flag between its two tasks, as in the unit: the view task rebuilds
// the readout entries at a view change (clearing the flag) while the menu task clears it and
// reads it at its keys. Under ThreadSanitizer the pair shows no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/store/h_database.h"
#include "n2k/menus/n2k_readout.h"
#include "support/service_fixture.h"

namespace {

TEST(N2kReadoutRace, TheViewTaskRebuildsWhileTheMenuTaskClearsTheSubMenuFlag) {
  TEST_vServiceInit();
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 40, P_NORMAL);  // a view without readout slots
  CReadout* p = CReadout::pGetInstance();
  p->UpdateMenuItems();
  // The menu task: a slot's selector opened its group sub-menu.
  DB_TEXT_TABLE name = nullptr;
  p->pGetCurrentItemName(0, &name);

  constexpr int ROUNDS = 10000;
  std::atomic<bool> viewing{true};
  std::thread viewTask([&] {
    for (int i = 0; i < ROUNDS || viewing.load(std::memory_order_relaxed); i++) GUI_vUpdateReadoutMenuItems();
  });
  U32 open = 0;
  for (int r = 0; r < ROUNDS; r++) {
    GUI_vResetReadoutSubMenuStatus();
    open += GUI_vGetReadoutSubMenuStatus();
  }
  viewing.store(false);
  viewTask.join();
  EXPECT_EQ(open, 0u) << "nobody opened a group sub-menu meanwhile";
  EXPECT_EQ(GUI_vGetReadoutSubMenuStatus(), FALSE);
}

}  // namespace
