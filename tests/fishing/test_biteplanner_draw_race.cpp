// The prediction menu's layer against the prediction task's keys, on two threads as in the unit:
// the view task calls the layer's draw as its frames do (U_VIEW_vCallDraw, under the draw lock the
// task names for it), while the task handles keys that move the cursor along the tab row, change
// tabs, walk the rows and open, walk and close the "Preset Searches" flyout and the "Lake Region"
// popup. Under ThreadSanitizer the pair is free of data races.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "fishing/t_biteplanner.h"
#include "fishing/t_biteplanner_menu.h"
#include "gfx/view/u_view.h"
#include "support/biteplanner_fixture.h"
#include "support/ui_canvas.h"

namespace {

// One key as the keyboard task sends it: a cursor direction, or the Exit key.
struct Key {
  CURSOR_POSITION cursor;
  bool exit;
};
constexpr Key N{CURSOR_NORTH, false}, S{CURSOR_SOUTH, false}, E{CURSOR_EAST, false}, W{CURSOR_WEST, false},
    X{CURSOR_NORTH, true};

// A walk that starts and ends on the tab row of "Options": through the three tabs and their first
// rows; on "Advanced" into the flyout (row 1) and the popup (row 2) and out again.
const Key kWalk[] = {
    S, S, N, N,              // Options: rows 1, 2 and back to the tab row
    E, S, S, N, N,           // Species
    E, S, E, S, S, N, X,     // Advanced: "Preset Searches" opened, walked, closed
    S, E, S, S, S, N, X,     // "Lake Region" opened, walked, closed
    N, N, W, W,              // back to the tab row, back to Options
};

class BiteplannerDrawRace : public BiteplannerTest {
 protected:
  static void SetUpTestSuite() { TEST_UI_vInit(); }
  void SetUp() override {
    U_VIEW_vForgetDrawLocks();
    BiteplannerTest::SetUp();
    open(0);
  }
  void TearDown() override {
    BiteplannerTest::TearDown();
    U_VIEW_vForgetDrawLocks();
  }
  static void press(const Key& k) {
    MSG_KEY_CHANGE m{};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = k.exit ? KEY_BIT_EXIT : KEY_BIT_CURSOR;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = k.cursor;
    T_BITEPLANNER_vHandleKeys(&m);
    BITEPLANNER_TEST_Pump();  // the task's own notices of the values the keys wrote
    g_BiteplannerRecord.signals.clear();
  }
};

TEST_F(BiteplannerDrawRace, KeysOnTheTaskWhileTheViewTaskDrawsTheMenu) {
  constexpr U32 kRounds = 10000;
  // The task names the lock of its layer's draw at its start.
  ASSERT_EQ(U_VIEW_resDrawLock(T_BITEPLANNER_vDrawBiteplannerMenu), static_cast<RESOURCE>(RES_SFS));
  ASSERT_TRUE(T_BITEPLANNER_bMenuIsUp());
  // The walk is whole: it comes back to the tab row of "Options" with nothing open.
  for (const Key& k : kWalk) press(k);
  ASSERT_EQ(tab(), SFS_OPTIONS);
  ASSERT_EQ(index(), 0);
  ASSERT_EQ(g_Biteplanner.pFirstSubmenu.load(), nullptr);

  std::atomic<bool> done{false};
  std::atomic<U32> frames{0};
  std::thread view([&] {
    TestScreen screen;
    WINDOW_SPECIFICATION spec{NAV_BITEPLANNER_LAYER, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0},
                              FALSE, 0};
    while (!done.load() || frames.load() == 0) {
      U_VIEW_vCallDraw(T_BITEPLANNER_vDrawBiteplannerMenu, &screen.bmp, &spec);
      frames++;
    }
  });
  std::vector<S16> tabsSeen(SFS_NUM_TABS, 0);
  for (U32 round = 0; round < kRounds; ++round) {
    press(kWalk[round % std::size(kWalk)]);
    tabsSeen[tab()] = 1;
  }
  done = true;
  view.join();
  EXPECT_GT(frames.load(), 0u);
  for (S16 t = 0; t < SFS_NUM_TABS; ++t) EXPECT_EQ(tabsSeen[t], 1) << "tab " << t;
  EXPECT_TRUE(T_BITEPLANNER_bMenuIsUp());
}

}  // namespace
