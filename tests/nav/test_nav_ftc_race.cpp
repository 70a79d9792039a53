// The contour-following state between the menu task and the view task, as in the unit: the
// navigation side starts a circle (the selection kind 3) and the menu task's close of the Go To
// menu clears the kinds (T_NAV_vClearContour) while the view task draws the radar overlay, which
// decides by the kinds what to draw. Every draw sees the kinds and the candidate lines of one
// moment, and under ThreadSanitizer the two threads show no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/store/h_database.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/task/t_nav.h"
#include "support/nav_motor_doubles.h"
#include "support/nav_task_doubles.h"
#include "support/test_bitmap.h"
#include "support/nav_seams_table.h"

namespace {

constexpr int ROUNDS = 10000;
constexpr S32 W = 64, H = 64;

// Drawn by the view thread only.
int s_nCandidates = 0;

void none(NAV_VIEW_INFO*, BOOLEAN) {}
SCALE_BAR_LENGTHS s_row = {"1", "", "", nullptr, 1000};

TEST(NavFtcRace, TheViewDrawsTheKindsTheMenuClears) {
  T_NAV_VECTRO_vReset();
  NAV_TASK_DOUBLES_vFresh(3);
  NAV_MOTOR_DOUBLES_vInstall();
  T_NAV_OVERLAY_SEAMS seams{};
  seams.T_NAV_vRenderWaypointTarget = none;
  seams.T_NAV_vRenderWaypointGrid = none;
  seams.T_NAV_vRenderAlarmLimits = none;
  seams.T_NAV_vRenderRoute = none;
  seams.T_NAV_vRenderTrack = [](NAV_VIEW_INFO*, TRACK*, U32, U32, BOOLEAN, BOOLEAN) {};
  seams.T_NAV_vRenderWaypoint = [](NAV_VIEW_INFO*, U32, S32, BOOLEAN, BOOLEAN) {};
  seams.T_NAV_vRenderRovelo = [](NAV_VIEW_INFO*, ROVELO*, BOOLEAN, BOOLEAN) {};
  seams.T_NAV_vRenderMoveCopyRoveloOffsetArrow = none;
  seams.T_NAV_VECTRO_vRenderFTCRovelo = none;
  seams.T_NAV_VECTRO_vRenderRecordingRovelo = none;
  seams.T_NAV_vRenderRouteToRovelo = none;
  seams.T_NAV_vRenderCandidates = [](NAV_VIEW_INFO*, BOOLEAN) { s_nCandidates++; };
  seams.T_NAV_vRenderCursorRovelo = none;
  seams.vDrawIcon = [](NAV_VIEW_INFO*, U32, BOOLEAN, S32, S32) {};
  seams.T_NAV_EDIT_u32GetWidthWaypointName = [](const FONT_DEF*, const char*) -> U32 { return 40; };
  seams.T_NAV_EDIT_vRenderWyptRteTrkName = [](BITMAP*, COLOR, POINT*, const FONT_DEF*, const char*) {};
  seams.T_NAV_pGetScaleBarLengths = [](S32) -> SCALE_BAR_LENGTHS* { return &s_row; };
  seams.U_NAV_VECTRO_bIsVectroConnectedBefore = []() -> BOOLEAN { return TRUE; };
  seams.T_NMEA_bScanAisPoints = [](S32, ais_DeviceInfo**) -> BOOLEAN { return FALSE; };
  seams.T_NAV_vRenderPolyLineMM = [](NAV_VIEW_INFO*, POINT*, int, COLOR, U32, BOOLEAN) {};
  seams.vDrawCircleIcon = [](NAV_VIEW_INFO*, U32, S32, S32, int) {};
  seams.T_NAV_vRenderRoveloIcon = [](NAV_VIEW_INFO*, POINT, BOOLEAN, POINT*) -> BOOLEAN { return FALSE; };
  T_NAV_OVERLAY_vSetSeams(&seams);
  std::vector<U32> store(W * H / 2 + 1);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, W, H);
  NAV_VIEW_INFO nvi = {};
  nvi.pBitmap = &bitmap;
  nvi.CenterOffset = POINT{W / 2, H / 2};
  nvi.RotContext.IntCosAngle = 1024;
  nvi.nPixelsPerMMM = 1 << 20;
  nvi.nChartScale = 12;

  // The navigation side's circle, then the menu's close, on the menu thread.
  std::atomic<bool> running{true};
  std::atomic<int> circles{0};
  std::thread menuTask([&] {
    for (int i = 0; i < ROUNDS; i++) {
      if (T_NAV_bUpdateNetworkPatternMode(0, -1, 0, 0, 30.0, 0, 0)) circles.fetch_add(1);
      T_NAV_vClearContour();
    }
    running.store(false);
  });
  // The view task: a draw leaves the candidate lines to the circle's picture while a circle is
  // the kind, and draws them once otherwise: never more than once a draw.
  int draws = 0;
  while (running.load(std::memory_order_relaxed) || draws < ROUNDS) {
    s_nCandidates = 0;
    T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
    ASSERT_LE(s_nCandidates, 1) << "draw " << draws;
    draws++;
  }
  menuTask.join();
  EXPECT_EQ(circles.load(), ROUNDS) << "every circle started from a cleared state";
  EXPECT_EQ(s_tFTCData.s32FtcType.load(), 0);
  EXPECT_EQ(s_CurrentFTCType.load(), 0);
  // Cleared: the next draw is no circle's.
  s_nCandidates = 0;
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  EXPECT_EQ(s_nCandidates, 1);
  T_NAV_OVERLAY_vSetSeams(nullptr);
  T_NAV_VECTRO_vReset();
  TEST_NAV_vResetSeams();
}

}  // namespace
