// The chart task's image pool against the view task's placement of a cached image, as in the
// unit: the chart task starts the pool again (a reload of the charts) and finishes a new picture
// in an image while the view task places the image in its pane and draws the fishing result
// into it. Under ThreadSanitizer the pair shows no data race: the image's fishing-result
// sequence is read and written under the images' lock on both sides.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_placement.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_buffers.h"
#include "support/chart_seams_table.h"
#include "support/chart_doubles.h"
#include "support/service_fixture.h"

namespace {

void s_vNoSmx(NAV_VIEW_INFO*, BITMAP*, S32, S32, S32, S32, S32, S32, BOOLEAN) {}
BOOLEAN s_bNoUpdate(void) { return TRUE; }
BOOLEAN s_bAlwaysNewer(S32) { return TRUE; }
void s_vFishing(NAV_VIEW_INFO*, BITMAP*, S32, S32, S32, S32, S32, S32, S32* ps32Seq) { *ps32Seq += 1; }

// What the chart task does when a picture is finished: the image's fields set, then made
// findable under the images' lock.
void s_vFinishedPicture(CHART_IMAGE* p) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  std::memset(&p->MapContext, 0, sizeof p->MapContext);
  MAPHEADER2& h = p->MapContext.sMapHeader;
  h.slRightInMercatorMeters = h.slTopInMercatorMeters = 1000000;
  h.slResolutionX = h.slResolutionY = 1000000;
  gr_ResetRotationContext(&p->RotContext);
  p->ptCenterRel = POINT{5000 + CHART_IMAGE_WIDTH / 2 - 675, 5000 + CHART_IMAGE_HEIGHT / 2 - 384};
  p->nChartScale = 12;
  p->nChartRotation = 0;
  p->bChartView = TRUE;
  std::memset(p->PathID, 0, sizeof p->PathID);
  U_CHART_GENERIC_vGetCurrentPathName(p->PathID);  // the source's path
  p->SoundmeshTransparency = 0;
  p->Chart_Type = CHART_TYPE_MAIN;
  p->nPixelsPerMMM = 1 << 20;
  p->s32SfsSequenceNo = 0;
  p->bRenderComplete = TRUE;
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

TEST(ChartRace, TheViewPlacesAnImageWhileTheChartTaskRestartsThePool) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  CHART_DOUBLES_vInstall();
  T_CHART_vResetForTest();
  T_CHART_vInitImagePool();
  T_CHART_PLACEMENT_vResetForTest();
  CHART_SEAMS& seams = TEST_CHART_Seams();
  seams.T_NAV_vRenderSMX = s_vNoSmx;
  seams.U_MAPGENERATOR_bSetSmxUpdated = s_bNoUpdate;
  seams.Sfs_bRenderOverlay = s_bAlwaysNewer;
  seams.T_Sfs_vRenderSfsOverlay = s_vFishing;
  TEST_CHART_vApplySeams();
  s_bChartsAvailable = true;
  s_vFinishedPicture(T_CHART_pTakeChartImage());
  std::vector<U32> screen(1024 * 600 / 2, 0);
  BITMAP frame{};
  G_BUFFERS_pCreateBitmap(1024, 600, &frame, screen.data());

  constexpr int ROUNDS = 400;
  std::atomic<bool> restarting{true};
  std::thread chartTask([&] {
    for (int r = 0; r < ROUNDS; r++) {
      T_CHART_vRestoreImageBuffer();
      s_vFinishedPicture(T_CHART_pTakeChartImage());
    }
    restarting.store(false);
  });
  U32 placed = 0, rounds = 0;
  while (restarting.load() || rounds < 10) {
    NAV_VIEW_INFO nvi{};
    nvi.pBitmap = &frame;
    nvi.ptOffsetCenterMM = nvi.ptCenterMM = POINT{5000, 5000};
    nvi.nChartScale = 12;
    nvi.CenterOffset = POINT{512, 300};
    nvi.nWindowWidth = 1024;
    nvi.nWindowHeight = 600;
    BOOLEAN over = FALSE, covered = FALSE, complete = FALSE;
    if (T_CHART_bRenderingAvailable(&nvi, 0, 0, &over, &covered, &complete, FALSE, FALSE)) placed++;
    rounds++;
  }
  chartTask.join();
  EXPECT_GT(placed, 0u) << "of " << rounds;
  T_CHART_PLACEMENT_vResetForTest();
  T_CHART_vResetForTest();
  CHART_DOUBLES_vUninstall();
}

}  // namespace
