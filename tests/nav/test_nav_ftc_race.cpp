// The contour-following state between the menu task and the view task, as in the unit: the
// navigation side starts a circle (the selection kind 3) and the menu task's close of the Go To
// menu clears the kinds (T_NAV_vClearContour) while the view task draws the radar overlay, which
// decides by the kinds what to draw. Every draw sees the kinds and the candidate lines of one
// moment, and under ThreadSanitizer the two threads show no data race.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "gfx/raster/color.h"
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
constexpr U32 BACKGROUND = 0x12341234u;

// Two candidate lines 10 m apart, 40 m long, about the view centre.
void s_vCandidates(void) {
  s_tFtcSMXCandidate1.nTrackPoints = s_tFtcSMXCandidate2.nTrackPoints = 2;
  s_tFtcSMXCandidate1.FTCTrackPoints[0] = FTC_POINT{-20, 5};
  s_tFtcSMXCandidate1.FTCTrackPoints[1] = FTC_POINT{20, 5};
  s_tFtcSMXCandidate2.FTCTrackPoints[0] = FTC_POINT{-20, -5};
  s_tFtcSMXCandidate2.FTCTrackPoints[1] = FTC_POINT{20, -5};
}

int s_nPixels(const std::vector<U32>& store, COLOR c) {
  const auto* p = reinterpret_cast<const U16*>(store.data());
  int n = 0;
  for (int i = 0; i < W * H; i++) n += p[i] == static_cast<U16>(c);
  return n;
}

TEST(NavFtcRace, TheViewDrawsTheKindsTheMenuClears) {
  T_NAV_VECTRO_vReset();
  NAV_TASK_DOUBLES_vFresh(3);
  NAV_MOTOR_DOUBLES_vInstall();
  // The motor has been known: the radar overlay draws the contour pictures.
  TEST_NAV_Seams().U_NAV_VECTRO_bIsVectroConnectedBefore = []() -> BOOLEAN { return TRUE; };
  TEST_NAV_vApplySeams();
  g_fNavRadarPixelsPerMM = 1.0f;
  std::vector<U32> store(W * H / 2 + 1, BACKGROUND);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, W, H);
  NAV_VIEW_INFO nvi = {};
  nvi.pBitmap = &bitmap;
  gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bitmap.pBuffer);
  gr_SetPatternStatus(&nvi.GrContext, FALSE);
  gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
  nvi.CenterOffset = POINT{W / 2, H / 2};
  nvi.RotContext.IntCosAngle = 1024;
  nvi.nPixelsPerMMM = 1 << 20;
  nvi.nChartScale = 12;
  const COLOR side1 = COLOR_vGetVectroColorDef(21), side2 = COLOR_vGetVectroColorDef(22);

  // The navigation side's circle, then the menu's close, on the menu thread. A circle's start
  // empties the candidate lines and the close keeps them empty: whichever moment a draw reads,
  // the radar overlay has no line and no circle picture to draw, and the picture stays empty.
  std::atomic<bool> running{true};
  std::atomic<int> circles{0};
  std::thread menuTask([&] {
    for (int i = 0; i < ROUNDS; i++) {
      if (T_NAV_bUpdateNetworkPatternMode(0, -1, 0, 0, 30.0, 0, 0)) circles.fetch_add(1);
      T_NAV_vClearContour();
    }
    running.store(false);
  });
  int draws = 0;
  while (running.load(std::memory_order_relaxed) || draws < ROUNDS) {
    T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
    ASSERT_EQ(std::count(store.begin(), store.end(), BACKGROUND), static_cast<long>(store.size())) << "draw " << draws;
    draws++;
  }
  menuTask.join();
  EXPECT_EQ(circles.load(), ROUNDS) << "every circle started from a cleared state";
  EXPECT_EQ(s_tFTCData.s32FtcType.load(), 0);
  EXPECT_EQ(s_CurrentFTCType.load(), 0);
  // Cleared: the next draw is no circle's, it draws the candidate lines in the two sides'
  // colours, once (one draw and two give the same picture).
  s_vCandidates();
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  const std::vector<U32> once = store;
  EXPECT_GT(s_nPixels(store, side1), 30);
  EXPECT_GT(s_nPixels(store, side2), 30);
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  EXPECT_EQ(store, once);
  // A circle's draw at this scale leaves the lines to the circle's picture.
  ASSERT_TRUE(T_NAV_bUpdateNetworkPatternMode(0, -1, 0, 0, 30.0, 0, 0));
  s_vCandidates();
  store.assign(store.size(), BACKGROUND);
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  EXPECT_NE(store, once);
  T_NAV_vClearContour();
  T_NAV_VECTRO_vReset();
  TEST_NAV_vResetSeams();
}

}  // namespace
