// The navigation edit dialogs on two threads as in the unit: the view task draws layer
// NAV_EDIT_LAYER as its frames do (U_VIEW_vCallDraw, under the draw lock the dialogs name when
// they open) while the navigation task opens the waypoint, route, track-default, current-track and
// CPA dialogs, moves through them with the keys and closes them (EXIT, or a reset as a man
// overboard or the chart set-up does). Under ThreadSanitizer the pair is free of data races; the
// lock order (RES_NAV_EDIT before RES_NAV_DATA) holds on both sides.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/gen/service_tables.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_ais.h"
#include "nav/edit/t_nav_edit_select.h"
#include "nav/edit/t_nav_edit_track.h"
#include "support/draw_race.h"
#include "support/nav_edit_fixture.h"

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

}  // namespace
