// The menu task and its clients when the block pools run dry: nobody waits for ever. With all
// but a few blocks that a registration message or a menu item could come from taken, two tasks
// flood the menu task with registrations (one of them holding the menu lock while it registers,
// as an action run by the menu task does, and a drawing task taking the lock in between): every
// registration comes back (refused), the menu task drains its mailbox and gives its lock back,
// and the dump answers. Once the blocks are back, a registration is kept again. Each case runs
// the real menu task in a child process, so that a wait for ever ends as a failed case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "support/service_fixture.h"
#include "ui/menu/menu_dump.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"

namespace {

// Usable bytes of the pools, smallest first (the pools' own table).
constexpr U32 kUsable[H_MEMORY_POOLS] = {44, 168, 1024, 4096, 8796, 16384, 65536, 1399996};

// Takes every free block of the pools from `first` (1-based) upwards; returns them.
std::vector<void*> s_vHoard(U32 first) {
  std::vector<void*> taken;
  for (U32 pool = first; pool <= H_MEMORY_POOLS; pool++) {
    while (void* p = H_MEMORY_pvMallocNoWait(kUsable[pool - 1])) taken.push_back(p);
  }
  return taken;
}

void s_vGiveBack(std::vector<void*>& taken) {
  for (void* p : taken) H_MEMORY_vFree(p);
  taken.clear();
}

// The smallest pool a registration message or a menu item fits in.
U32 s_u32FirstPool(void) {
  const U32 need = sizeof(MSG_ADD_MENU_ITEM) < sizeof(menu_item) ? sizeof(MSG_ADD_MENU_ITEM) : sizeof(menu_item);
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) {
    if (kUsable[pool - 1] >= need) return pool;
  }
  return H_MEMORY_POOLS;
}

void s_vRunCase(const std::function<void()>& body) {
  ChildResult r = TEST_RunInChild(
      [&body] {
        if (!TEST_MENU_bStart()) {
          printf("the menu task did not publish TMNU\n");
          fflush(stdout);
          _exit(2);
        }
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      60000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(r.timedOut) << "a task waited for ever on the pools\n" << r.out << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

BOOLEAN s_bRegister(DB_TEXT_TABLE name, DB_TEXT_TABLE tab) {
  return U_MENU_bRegisterMainActionMenu(name, tab, MENU_PRIORITY_1, nullptr, FALSE, M_BASIC);
}

// The cases: which of the two flooding tasks holds the menu lock while it registers, and
// whether a drawing task takes the lock again and again meanwhile.
struct Case {
  const char* name;
  bool bFirstHoldsLock;
  bool bDrawing;
};

TEST(MenuPoolShort, FloodWithEmptyPoolsEndsAndTheMenuTaskGoesOn) {
  const Case cases[] = {
      {"two tasks registering", false, false},
      {"one of them under the menu lock", true, false},
      {"with a task drawing the menus", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_vRunCase([&c] {
      const DB_TEXT_TABLE tab = TEST_MENU_Text("Tab");
      U_MENU_bRegisterTab(tab, NAV_TAB_PRIORITY, nullptr, M_BASIC);
      ASSERT_TRUE(s_bRegister(TEST_MENU_Text("kept before"), tab));
      TEST_MENU_vSync();
      constexpr int kEach = 300;
      std::vector<DB_TEXT_TABLE> names;
      for (int i = 0; i < 2 * kEach; i++) names.push_back(TEST_MENU_Text("item " + std::to_string(i)));

      std::vector<void*> hoard = s_vHoard(s_u32FirstPool());
      ASSERT_GT(hoard.size(), 40u);
      ASSERT_EQ(H_MEMORY_pvMallocNoWait(sizeof(MSG_ADD_MENU_ITEM)), nullptr);
      // A few blocks are left: the first registrations are posted and take them, and the menu
      // task then finds queued messages and no block for their items.
      for (int k = 0; k < 40; k++) {
        H_MEMORY_vFree(hoard.back());
        hoard.pop_back();
      }

      std::atomic<int> done[2] = {0, 0};
      std::atomic<int> refused{0};
      std::atomic<bool> bStopDrawing{false};
      const TASK tasks[2] = {TASK_VIEWTASK, TASK_HISTORYTASK};
      for (int t = 0; t < 2; t++) {
        TEST_StartTask(tasks[t], [&, t] {
          const bool bLock = t == 0 && c.bFirstHoldsLock;
          if (bLock) L_MUTEX_LockWait(RES_MENU);
          for (int i = 0; i < kEach; i++) {
            if (!s_bRegister(names[static_cast<size_t>(t * kEach + i)], tab)) refused++;
            done[t]++;
          }
          if (bLock) L_MUTEX_Unlock(RES_MENU);
        });
      }
      std::atomic<int> drawn{0};
      if (c.bDrawing) {
        TEST_StartTask(TASK_DISPTASK, [&] {
          T_MENU_SNAPSHOT snapshot;
          while (!bStopDrawing.load()) {
            T_MENU_vInspect(&snapshot);
            drawn++;
          }
        });
      }
      // Every registration comes back, refused, within a bounded time.
      EXPECT_TRUE(TEST_WaitFor("both flooding tasks finished",
                               [&] { return done[0].load() == kEach && done[1].load() == kEach; }, 30000));
      EXPECT_GT(refused.load(), 0);
      // The menu task drains its mailbox and gives its lock back.
      EXPECT_TRUE(TEST_WaitFor("the menu mailbox drained", [] { return L_MBOX_u32Pending(M_MENU) == 0; }, 20000));
      EXPECT_TRUE(TEST_WaitFor("the menu lock free", [] {
        if (L_MUTEX_LockTime(RES_MENU, 10) != 0) return false;
        L_MUTEX_Unlock(RES_MENU);
        return true;
      }, 20000));
      // The dump answers while the pools are still empty.
      const std::string file =
          (std::filesystem::temp_directory_path() / ("menu-pool-short-" + std::to_string(getpid()) + ".txt")).string();
      std::atomic<bool> dumped{false};
      TEST_StartTask(TASK_DEVELOPMENTTASK, [&] { dumped = MENU_DUMP_bWrite(file.c_str()) != FALSE; });
      EXPECT_TRUE(TEST_WaitFor("menu dump written", [&] { return dumped.load(); }, 20000));
      std::filesystem::remove(file);
      if (c.bDrawing) {
        EXPECT_GT(drawn.load(), 0);
        bStopDrawing = true;
      }

      // With the blocks back, registrations are kept again.
      s_vGiveBack(hoard);
      const DB_TEXT_TABLE after = TEST_MENU_Text("kept after");
      EXPECT_TRUE(s_bRegister(after, tab));
      const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
      const std::string titles = TEST_MENU_Titles(s.tabs[NAV_TAB_PRIORITY]);
      EXPECT_NE(titles.find("kept before"), std::string::npos) << titles;
      EXPECT_NE(titles.find("kept after"), std::string::npos) << titles;
    });
  }
}

}  // namespace
