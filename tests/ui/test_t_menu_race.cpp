// The menu layers against the menu task, as in the unit: the menu task rebuilds the active menu
// list of an open sub-menu (items registered and removed while it is open) while the view task
// draws the sub-menu layer. Every frame is drawn from one whole list, and under ThreadSanitizer
// the pair shows no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

#include "menu_draw_fixture.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/t_menu_open.h"

namespace {

constexpr int kShort = 3, kLong = 12;

class MenuRace : public MenuDrawTest {
 protected:
  void SetUp() override {
    MenuDrawTest::SetUp();
    T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
    H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 20, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    MenuResourceLock lock;
    memset(s_activeMenuList, 0, sizeof s_activeMenuList);
    s_numActiveMenuItems = 0;
    s_activeMenuItemIndex = 0;
    s_TopMenuItem = s_BottomMenuItem = s_TopSubMenuItem = 0;
    s_bMenuHidden = FALSE;
    s_bMenuItemActive = FALSE;
    for (S32& slot : s_activeSubMenu) slot = 0;
    for (auto*& calling : s_subMenuCallingItem) calling = nullptr;
    s_subMenus[0] = SUB_MENU{};
    s_subMenus[0].pSubMenuName = TEST_MenuText("Sonar Setup");
    s_subMenus[0].menuRegistered = TRUE;
    for (int i = 0; i < kLong; i++) {
      menu_item& item = items_.emplace_back();
      item = menu_item{};
      item.pMenuTitle = TEST_MenuText("Item " + std::to_string(i));
      item.control = M_ACTION;
      item.pNextMenu = nullptr;
    }
    Link(kShort);
    s_menuLevel = 1;
    s_activeMenu = MAIN_SUB_MENU;
    T_MENU_vUpdateActiveMenuList();
  }
  void TearDown() override {
    {
      MenuResourceLock lock;
      s_activeMenu = NO_MENU;
      s_numActiveMenuItems = 0;
      s_subMenus[0] = SUB_MENU{};
    }
    MenuDrawTest::TearDown();
  }
  // The sub-menu holds the first n items, as the menu task leaves it after registrations.
  void Link(int n) {
    for (int i = 0; i < kLong; i++) items_[i].pNextMenu = i + 1 < n ? &items_[i + 1] : nullptr;
    s_subMenus[0].pFirstItem = &items_[0];
  }
  std::deque<menu_item> items_;
};

TEST_F(MenuRace, SubMenuDrawnWhileTheMenuTaskRebuildsItsList) {
  constexpr int kRounds = 10000;
  std::atomic<bool> done{false};
  std::atomic<int> started{0}, frames{0}, badCounts{0};
  auto together = [&] {
    started++;
    while (started.load() < 2) std::this_thread::yield();
  };
  std::thread menu([&] {
    together();
    for (int r = 0; r < kRounds; r++) {
      // One message of the menu task: the registry changes and the list is built again.
      MenuResourceLock lock;
      Link(r % 2 == 0 ? kLong : kShort);
      T_MENU_vUpdateActiveMenuList();
    }
    done = true;
  });
  std::thread view([&] {
    together();
    MenuBitmap b;
    do {
      T_MENU_vDrawSubMenuLayer(&b.bmp, nullptr);
      {
        MenuResourceLock lock;
        if (s_numActiveMenuItems != kShort && s_numActiveMenuItems != kLong) ++badCounts;
      }
      ++frames;
    } while (!done.load());
  });
  menu.join();
  view.join();
  EXPECT_GT(frames.load(), 0);
  EXPECT_EQ(badCounts.load(), 0) << "a list seen half-built between two messages";
  // The last message left the short list; it is the list drawn now.
  EXPECT_EQ(s_numActiveMenuItems, kShort);
}

}  // namespace
