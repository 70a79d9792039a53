// The navigation edit dialogs on two threads as in the unit: the view task draws layer
// NAV_EDIT_LAYER as its frames do (U_VIEW_vCallDraw, under the draw lock the dialogs name when
// they open) while the navigation task opens the waypoint, route, track-default, current-track and
// CPA dialogs, moves through them with the keys and closes them (EXIT, or a reset as a man
// overboard or the chart set-up does). Under ThreadSanitizer the pair is free of data races; the
// lock order (RES_NAV_EDIT before RES_NAV_DATA) holds on both sides.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "core/gen/service_tables.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_ais.h"
#include "nav/edit/t_nav_edit_select.h"
#include "nav/edit/t_nav_edit_track.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav_mob.h"
#include "support/draw_race.h"
#include "support/nav_edit_fixture.h"
#include "support/nav_task_doubles.h"

namespace {

class NavEditDrawRace : public NavEditDialog {
 protected:
  void SetUp() override {
    NavEditDialog::SetUp();
    U_VIEW_vForgetDrawLocks();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    const U16 a = wpAt("Alpha", 25.70, -80.20);
    const U16 b = wpAt("Bravo", 25.71, -80.21);
    wpAt("Charlie", 25.72, -80.22);
    routeOf("Home", {a, b});
  }
  void TearDown() override {
    NavEditDialog::TearDown();
    U_VIEW_vForgetDrawLocks();
  }
};

TEST_F(NavEditDrawRace, TheNavigationTaskWorksTheDialogsWhileTheViewDrawsThem) {
  // One step a round, the rows in turn: each dialog opened, keys through it, closed.
  const std::vector<std::function<void()>> rows = {
      [] { T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE); },
      [] { down(); },
      [] { down(); },
      [] { up(); },
      [] { exitKey(); },
      [] { T_NAV_EDIT_bSelectRouteSetup(TRUE, [](U32, BOOLEAN) {}, nullptr, nullptr); },
      [] { right(); },
      [] { down(); },
      [] { T_NAV_EDIT_vResetState(); },
      [] { T_NAV_EDIT_vTrackDefaultsSetup(); },
      [] { down(); },
      [] { right(); },
      [] { T_NAV_EDIT_vResetState(); },
      [] { T_NAV_EDIT_vCurrentTrackAppearanceSetup(); },
      [] { down(); },
      [] { T_NAV_EDIT_vResetState(); },
      [] { T_NAV_vAisCPALimit(); },
      [] { right(); },
      [] { up(); },
      [] { T_NAV_EDIT_vResetState(); },
  };
  // The dialogs name their draw lock when they open, before the layer registers.
  rows[0]();
  ASSERT_EQ(U_VIEW_resDrawLock(T_NAV_EDIT_vRender), RES_NAV_EDIT);
  ASSERT_EQ(U_VIEW_resDrawLock(T_NAV_vAisRenderTargetList), RES_NAV_EDIT);
  ASSERT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_SELECT_WAYPOINT);
  WINDOW_SPECIFICATION spec{};
  const U32 draws =
      TEST_u32DrawRace(T_NAV_EDIT_vRender, spec, 10000, [&](U32 r) { rows[(r + 1) % rows.size()](); });
  EXPECT_GE(draws, 20u);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_SELECT_WAYPOINT) << "round 9999 opened the waypoint list";
}

// The lock order beside a man overboard: the view task draws the waypoint list (RES_NAV_EDIT, then
// the store's RES_NAV_DATA inside it) while the navigation task starts a man overboard, which closes
// the open dialog and takes the store. The navigation task closes the dialog before it takes the
// store, so neither waits for the other's lock while holding its own: ThreadSanitizer's order check
// finds no inversion (the order is met or broken at the first round; 200 rounds).
class NavEditMobOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    NAV_TASK_DOUBLES_vWatchMenus();
    U_VIEW_vForgetDrawLocks();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), -9345639, 2);  // the boat, about 34.3 N, 84.0 W
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), 4048494, 2);
    for (S32 i = 0; i < 3; i++) {
      WAYPOINT w = {};
      w.u8Status = NAV_KIND_SAVED;
      w.pt = POINT{-9345639 + 1000 * i, 4048494};
      std::snprintf(w.sName, sizeof w.sName, "W%d", static_cast<int>(i));
      ASSERT_NE(T_NAV_nAddWaypoint(&w, FALSE), 0xFFFF);
    }
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    NAV_TASK_DOUBLES_Menus();
    U_VIEW_vForgetDrawLocks();
  }
};

TEST_F(NavEditMobOrder, AManOverboardClosesTheDialogBeforeItTakesTheStore) {
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE));
  WINDOW_SPECIFICATION spec{};
  U32 mobs = 0;
  const U32 draws = TEST_u32DrawRace(T_NAV_EDIT_vRender, spec, 200, [&](U32 r) {
    if (r % 2 == 0) {
      T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE);
    } else {
      T_NAV_MOB_vLongGoTo();
      if (T_NAV_bIsMOBInProgress()) mobs++;
      T_NAV_vCancelMOB();
    }
  });
  EXPECT_GE(draws, 20u);
  EXPECT_GT(mobs, 0u);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE) << "the last man overboard closed the list";
}

}  // namespace
