// The data manager's frame against the navigation task's keys, on two threads as in the unit: the
// view task draws layer NAV_GROUP_MAIN_LAYER as its frames do (U_VIEW_vCallDraw, under the draw
// lock the manager names for it) while the navigation task handles the keys of the open manager
// (T_NAV_vHandleKeys): the list's EXIT and the bars' cursor keys that move the input state, and the
// sort keys that enter the group again (an empty group sends the input to the lower bar). Under
// ThreadSanitizer every pair is free of data races.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "board/navmath/nav_records.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_draw.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_cursor.h"
#include "support/nav_group_doubles.h"
#include "support/navgen.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

NAV_GROUP_MANAGER& g = g_NavGroup;

struct Key {
  U32 key;
  CURSOR_POSITION dir;
};

// One pair: the listing the manager opens on and the keys of one round.
struct DrawCase {
  const char* name;
  U32 waypoints;  // saved waypoints in the root group
  GROUP_MGR_INPUT_STATE opened;
  std::vector<Key> round;
};

const DrawCase kCases[] = {
    // The list's EXIT to the lower bar (the global keys), its cursor down back to the list.
    {"TheListsExitAndTheLowerBar", 3, STATE_ITEM_LIST, {{KEY_BIT_EXIT, CURSOR_ILLEGAL}, {KEY_BIT_CURSOR, CURSOR_SOUTH}}},
    // Up to the sort bar, the next order and back: each order enters the empty root again, which
    // sends the input to the lower bar.
    {"TheSortKeysEnterAnEmptyGroup", 0, STATE_OPTIONS_MENU,
     {{KEY_BIT_CURSOR, CURSOR_NORTH}, {KEY_BIT_CURSOR, CURSOR_EAST}, {KEY_BIT_CURSOR, CURSOR_NORTH},
      {KEY_BIT_CURSOR, CURSOR_WEST}}},
};

void s_vPress(const Key& k) {
  MSG_KEY_CHANGE m{};
  m.key = k.key;
  m.state = KEY_DOWN;
  m.count = 1;
  m.cursor = k.dir;
  T_NAV_vHandleKeys(&m);  // the navigation task's key path
}

class NavManagerDrawRace : public ::testing::TestWithParam<DrawCase> {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    U_VIEW_vForgetDrawLocks();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    H_DATABASE_bUpdateValueS32(FCID("INCN"), 16, 15);
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    for (U32 i = 0; i < GetParam().waypoints; i++) {
      const U32 slot = 10 + i;
      NAV_vWaypointFromBytes(navgen::Waypoint(NAV_KIND_SAVED, 0, 0, 5, 1000 * static_cast<S32>(i), 1000,
                                              "W" + std::to_string(i))
                                 .data(),
                             &T_NAV_TWR_pBank0()[slot]);
      ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, static_cast<U16>(slot)));
    }
    T_NAV_GROUP_vSetup();
    ASSERT_EQ(g.InputState, GetParam().opened);
  }
  void TearDown() override {
    T_NAV_GROUP_vClose();
    U_VIEW_vForgetDrawLocks();
    NAV_GROUP_DOUBLES_vRemove();
    T_NAV_vResetState();
  }
};

TEST_P(NavManagerDrawRace, TheKeysWhileTheViewDrawsTheManager) {
  const DrawCase& c = GetParam();
  constexpr U32 ROUNDS = 10000;
  // The opening names the frame's lock before it registers the layer.
  ASSERT_EQ(U_VIEW_resDrawLock(T_NAV_GROUP_vRender), RES_NAV_DATA);
  std::atomic<bool> writing{true};
  std::atomic<U32> draws{0};
  std::atomic<U32> rounds{0};
  std::atomic<bool> drawAsked{false};  // the keys wait for a frame
  std::thread viewTask([&] {
    std::vector<U32> store(1024 * 600 / 2 + 1);
    BITMAP b{};
    TEST_vBitmapOver(&b, &store, 1024, 600);
    WINDOW_SPECIFICATION spec{NAV_GROUP_MAIN_LAYER, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0}, FALSE, 0};
    while (writing.load()) {
      U_VIEW_vCallDraw(T_NAV_GROUP_vRender, &b, &spec);
      draws++;
      // Frames come between many of the navigation task's keys, as in the unit; drawing back to
      // back, this thread would take the lock again before the keys' thread woke and starve it.
      const U32 next = rounds.load() + ROUNDS / 100;
      while (writing.load() && rounds.load() < next && !drawAsked.load()) std::this_thread::yield();
    }
  });
  for (U32 r = 0; r < ROUNDS; r++) {
    if (r % (ROUNDS / 20) == 0) {
      // The view draws at least once more while the keys go on (twenty times a case).
      const U32 before = draws.load();
      drawAsked.store(true);
      EXPECT_TRUE(TEST_WaitFor("a frame of the manager", [&] { return draws.load() > before; }, 60000));
      drawAsked.store(false);
      L_MUTEX_SCOPE lock(RES_NAV_DATA);
      g_navGroup.calls.clear();  // the doubles' record of the clicks, kept short
    }
    for (const Key& k : c.round) s_vPress(k);
    rounds++;
  }
  writing.store(false);
  viewTask.join();
  EXPECT_GE(draws.load(), 20u);
  EXPECT_EQ(g.InputState, c.opened) << "every round ends where the manager opened";
}

INSTANTIATE_TEST_SUITE_P(Keys, NavManagerDrawRace, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawCase>& i) { return std::string(i.param.name); });

}  // namespace
