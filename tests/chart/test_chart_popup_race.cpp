// The chart in a popup window on two threads as in the unit: the view task draws the data
// manager's layer, whose preview pane is the popup chart (T_CHART_vDrawChartInPopupWindow, called
// through U_VIEW_vCallDraw under the manager's draw lock), while the chart task renders the
// popup's image around the centre the draw left (T_CHART_bBackgroundRender, CHART_TYPE_POPUP).
// The centre is written and read under the chart images' lock: under ThreadSanitizer the pair
// shows no data race, and the lock order (the manager's lock, then the images') meets no other.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "board/util/u_convert.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_popup.h"
#include "chart/task/t_chart.h"
#include "chart/task/t_chart_render.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "support/chart_doubles.h"
#include "support/chart_seams_table.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

constexpr U32 ROUNDS = 10000;
const POINT CENTRE{2000000, 1000000};

void s_vNoItems(NAV_VIEW_INFO*, U16*) {}

// The manager's preview pane as its layer draws it: the popup chart around the browsed item.
void s_vManagerLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* pSpec) {
  POINT centre = CENTRE;
  U16 items[] = {0xFFFF};
  T_CHART_vDrawChartInPopupWindow(pBitmap, pSpec, &centre, items);
}

void U(const char (&id)[5], U32 v) { H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
void S(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}

class ChartPopupRace : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    T_CHART_POPUP_vResetForTest();
    T_CHART_vInitImagePool();
    TEST_CHART_Seams().T_NAV_vDrawChartTwrSelected = s_vNoItems;
    TEST_CHART_vApplySeams();
    U_VIEW_vForgetDrawLocks();
    U_VIEW_bNameDrawLock(s_vManagerLayer, RES_NAV_DATA);  // as the manager names its layer's
    U("SCOR", 0);
    S("SNCS", 14);
    S("INCN", 16);
    U("IPFI", 1);
    S("ILAT", CENTRE.y);
    S("ILON", CENTRE.x);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_bChartsAvailable = true;
    // The chart task's finished picture of the popup's place: each of its ticks finds it.
    ASSERT_NE(CHART_DOUBLES_pPoolPicture(CHART_POOL_PICTURE{CENTRE, 16}), nullptr);
    T_CHART_vEnableChartInPopupWindow(TRUE);
  }
  void TearDown() override {
    T_CHART_vEnableChartInPopupWindow(FALSE);
    U_VIEW_vForgetDrawLocks();
    T_CHART_POPUP_vResetForTest();
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
    while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
  }
};

TEST_F(ChartPopupRace, TheChartTaskRendersAroundTheCentreTheViewDrawWrites) {
  std::atomic<bool> rendering{true};
  std::atomic<U32> draws{0};
  std::thread viewTask([&] {
    std::vector<U32> store(1024 * 600 / 2);
    BITMAP screen{};
    TEST_vBitmapOver(&screen, &store, 1024, 600);
    WINDOW_SPECIFICATION spec{static_cast<LAYER_ID>(40), SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {200, 399, 599, 100},
                              FALSE, 0};
    while (rendering.load()) {
      U_VIEW_vCallDraw(s_vManagerLayer, &screen, &spec);
      draws++;
    }
  });
  U32 found = 0;
  for (U32 r = 0; r < ROUNDS; r++) {
    if (r % (ROUNDS / 20) == 0) {
      const U32 before = draws.load();
      EXPECT_TRUE(TEST_WaitFor("a frame of the popup", [&] { return draws.load() > before; }, 60000));
    }
    found += T_CHART_bBackgroundRender(16, CHART_TYPE_POPUP) ? 1 : 0;
  }
  rendering.store(false);
  viewTask.join();
  EXPECT_GE(draws.load(), 20u);
  EXPECT_EQ(found, ROUNDS) << "every tick found the picture around the popup's centre";
  T_CHART_POPUP_REPORT last{};
  ASSERT_TRUE(T_CHART_POPUP_bLastDraw(&last));
  EXPECT_EQ(last.nvi.ptCenterMM.x, CENTRE.x);
  EXPECT_EQ(last.nvi.ptCenterMM.y, CENTRE.y);
}

}  // namespace
