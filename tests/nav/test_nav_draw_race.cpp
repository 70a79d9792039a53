// The navigation overlay's perspective passes on the two tasks that draw them, as in the unit: the
// view task's chart layer (the perspective view) and the 3D task's frame (its overlay pass) each
// draw the overlay and its compass, which both keep the compass's top edge that the boat arrow
// reads. Each pass holds the overlay's lock for its whole run: under ThreadSanitizer the two show
// no data race, and every edge read is one a compass wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gfx/text/g_truetype.h"
#include "nav/overlay/t_nav_highway.h"
#include "support/nav_task_doubles.h"
#include "support/nav_view.h"
#include "terrain/t_chart_3d_view.h"

namespace {

constexpr S32 W = 400, H = 300;
constexpr int ROUNDS = 10000;

// One task's picture and view of it.
struct Pass {
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bitmap{};
  NAV_VIEW_INFO nvi{};
  explicit Pass(BOOLEAN bRederudi) {
    TEST_vNavViewOver(&nvi, &bitmap, &store, W, H, 1 << 18, 16);
    nvi.nEyeOffsetMM = 1000;
    nvi.nHorizonMM = 1 << 30;
    nvi.bRederudiRender = bRederudi;
  }
};

// What each task draws of the overlay in one frame.
void s_vPerspectiveLayer(NAV_VIEW_INFO* p) {  // T_CHART_vDrawHighwayView
  T_NAV_vDrawHighwayOverlay(p);
  T_NAV_vDrawHighwayCompass(p);
}
void s_vCompassOnly(NAV_VIEW_INFO* p) { T_NAV_vDrawHighwayCompass(p); }
void s_vOverlayOnly(NAV_VIEW_INFO* p) { T_NAV_vDrawHighwayOverlay(p); }

struct DrawCase {
  const char* name;
  void (*viewTask)(NAV_VIEW_INFO*);
  void (*task3D)(NAV_VIEW_INFO*);
};
const DrawCase kCases[] = {
    {"BothPassesWhole", s_vPerspectiveLayer, s_vPerspectiveLayer},
    {"TheArrowReadsTheEdgeThe3DCompassWrites", s_vOverlayOnly, s_vCompassOnly},
    {"The3DArrowReadsTheEdgeTheViewCompassWrites", s_vCompassOnly, s_vOverlayOnly},
};

class NavDrawRace : public ::testing::TestWithParam<DrawCase> {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    T_NAV_HIGHWAY_vResetEdgeForTest();
  }
};

TEST_P(NavDrawRace, ThePerspectivePassesOfTheViewAnd3DTasks) {
  const DrawCase& c = GetParam();
  Pass view(FALSE), rederudi(TRUE);
  // The 3D task's camera on the same view: its compass finds posts in sight and keeps the edge.
  T_CHART_3D_vInitViewStack();
  T_CHART_3D_vUpdate3DView(&rederudi.nvi);
  T_NAV_vDrawHighwayCompass(&rederudi.nvi);
  ASSERT_LT(T_NAV_HIGHWAY_u32Edge(), 600u) << "the 3D compass drew no post";
  T_NAV_HIGHWAY_vResetEdgeForTest();
  T_NAV_vDrawHighwayCompass(&view.nvi);
  ASSERT_LT(T_NAV_HIGHWAY_u32Edge(), 600u) << "the perspective compass drew no post";
  std::atomic<bool> drawing{true};
  std::atomic<int> frames3D{0};
  std::thread task3D([&] {
    while (drawing.load()) {
      c.task3D(&rederudi.nvi);
      frames3D++;
    }
  });
  for (int r = 0; r < ROUNDS; r++) {
    // The edge back at the screen's top every round, so that every compass of the run writes it
    // again (in the unit it is lowered by the first frames only).
    T_NAV_HIGHWAY_vResetEdgeForTest();
    c.viewTask(&view.nvi);
  }
  drawing.store(false);
  task3D.join();
  EXPECT_GT(frames3D.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Passes, NavDrawRace, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DrawCase>& i) { return std::string(i.param.name); });

}  // namespace
