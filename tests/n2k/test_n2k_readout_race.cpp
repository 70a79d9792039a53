// The readout menu between its two tasks, as in the unit: the view task rebuilds the readout
// entries at each change of "CVEW" (withdrawing the old ones first) while the menu task runs its
// own readout update at its keys and clears and reads the sub-menu flag. Under ThreadSanitizer
// the pair shows no data race, and the registry ends with the selectors of the view shown.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>

#include "core/store/h_database.h"
#include "n2k/menus/n2k_readout.h"
#include "n2k/views/n2k_gui.h"
#include "n2k_view_fixture.h"
#include "support/menu_task_rig.h"
#include "ui/menu/menu_dump.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/t_menu_open.h"

namespace {

// The real menu task with the two tabs the readout menus hang under, the NMEA 2000 views and
// their slot items; once for the program.
void s_vStartOnce() {
  static const bool started = [] {
    N2K_VIEW_TEST_vReset();
    if (!TEST_MENU_bStart()) return false;
    U_MENU_bRegisterTab(menu_text::Setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    U_MENU_bRegisterTab(menu_text::Accessories, ACCESSORY_TAB_PRIORITY, nullptr, M_BASIC);
    GUI_bStart();
    GUI_bRunStart();
    TEST_MENU_vSync();
    return true;
  }();
  ASSERT_TRUE(started) << "the menu task did not start";
}

void View(S32 view) { H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL); }

// The menu task's readout update at a key: under the menu lock, as the menu task holds it.
void MenuKeyUpdate() {
  MenuResourceLock lock;
  GUI_vUpdateReadoutMenuItems();
}

// The selector lines of "Select Readouts" in the registry once the menu task took in every post.
std::string Selectors() {
  TEST_MENU_vSync();
  std::istringstream in(MENU_DUMP_sText(TEST_MENU_Snapshot()));
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("sub\tSelect Readouts\t", 0) == 0) out += line + "\n";
  }
  return out;
}

// The selector lines the view's slots give: "Readout 1" onward over each slot's group item.
std::string SelectorsOf(S32 view) {
  const U32 slots = N2K_VIEW_TEST_u32ReadoutSlots(view);
  const READOUT_FCID* items = CReadout::pGetInstance()->GetReadoutFcid(static_cast<U32>(view));
  std::string out;
  for (U32 j = 0; j < slots; ++j) {
    const FOURCHARID id = items[j].IndexFCID;
    const char text[5] = {static_cast<char>(id), static_cast<char>(id >> 8), static_cast<char>(id >> 16),
                          static_cast<char>(id >> 24), '\0'};
    out += "sub\tSelect Readouts\t" + std::to_string(850 + j) + "\tselection_box\t" + text + "\tReadout " +
           std::to_string(j + 1) + "\n";
  }
  return out;
}

TEST(N2kReadoutRace, TheViewTaskRebuildsWhileTheMenuTaskClearsTheSubMenuFlag) {
  s_vStartOnce();
  CReadout::vReleaseInstance();
  View(40);  // a view without readout slots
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

// One thread changes "CVEW" and handles each notice as the view task does (the withdrawal, its
// pause, the new registration) while another runs the menu task's readout update 10,000 times
// (with the sub-menu flag and a slot's group opened now and then). Afterwards "Select Readouts"
// holds the selectors of the view shown, each once.
TEST(N2kReadoutRace, SelectorsFollowTheViewWhileTheMenuTaskUpdatesThem) {
  s_vStartOnce();
  CReadout::vReleaseInstance();
  View(156);
  N2K_VIEW_TEST_vViewNotice(156);
  ASSERT_EQ(Selectors(), SelectorsOf(156));

  constexpr int ROUNDS = 10000;
  constexpr int MIN_CHANGES = 40;
  const S32 views[] = {159, 157, 40, 158, 156, 159, 158, 157};
  std::atomic<bool> menuRunning{true};
  std::atomic<int> changes{0};
  S32 shown = 156;
  std::thread viewTask([&] {
    for (int i = 0; i < MIN_CHANGES || menuRunning.load(std::memory_order_relaxed); i++) {
      shown = views[i % (sizeof views / sizeof views[0])];
      View(shown);
      N2K_VIEW_TEST_vViewNotice(shown);
      changes.fetch_add(1, std::memory_order_relaxed);
    }
  });
  for (int r = 0; r < ROUNDS; r++) {
    MenuKeyUpdate();
    if (r % 64 == 0) {
      DB_TEXT_TABLE name = nullptr;
      GUI_pGetCurrentItemName(static_cast<U32>(r / 64) % 7, &name);  // a slot's group opened
      GUI_vRegisterReadoutSubMenuItems(static_cast<U32>(r / 64) % 7);
      GUI_vResetReadoutSubMenuStatus();
    }
    std::this_thread::yield();
  }
  menuRunning.store(false);
  viewTask.join();
  EXPECT_GE(changes.load(), MIN_CHANGES);
  // The menu task's next update after the last change leaves the view shown.
  MenuKeyUpdate();
  EXPECT_EQ(Selectors(), SelectorsOf(shown)) << "view " << shown;
  EXPECT_EQ(CReadout::pGetInstance()->u32SlotCount(), N2K_VIEW_TEST_u32ReadoutSlots(shown));
}

}  // namespace
