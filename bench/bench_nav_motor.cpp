// The trolling motor's navigation beside the 100 ms of a frame: the circle computation (360
// points and both navigation lists), the contour track built from a 120-point live-chart
// section, and the radar overlay with 50 recorded tracks of 352 points and 3,000 waypoints
// drawn into a 1024 x 600 bitmap by the chart overlay's own renderers (icons and lines).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "engine/gr/gr_context.h"
#include "gfx/image/g_icon.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "support/nav_motor_doubles.h"
#include "support/nav_motor_fuzz.h"
#include "support/test_bitmap.h"

#include "bench_check.h"

// The colour table (gfx/raster/color.h, whose motor colour names the recorded-track store also defines).
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

constexpr S32 W = 1024, H = 600;
const POINT kCentre = {1113239, 5591435};  // 45 N 10 E

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  NAV_MOTOR_FUZZ_vSetUp("bench_nav_motor");
  T_NAV_vResetState();
  NAV_MOTOR_DOUBLES_vInstall();
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), kCentre.y + 20, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), kCentre.x, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SPCR"), 30.0f, 2);
}

void BM_CircleComputation(benchmark::State& state) {
  s_init();
  POINT c = kCentre;
  T_NAV_bInitializeCircleMode(&c);
  BENCH_vRequire(T_NAV_bUpdateCircleModeRaidus(30.0, FALSE, &CircleModePlanning, TRUE), "the circle was not computed");
  for (auto _ : state) benchmark::DoNotOptimize(T_NAV_bUpdateCircleModeRaidus(30.0, FALSE, &CircleModePlanning, TRUE));
  state.SetLabel("reference: the 100 ms frame");
}
BENCHMARK(BM_CircleComputation)->Unit(benchmark::kMicrosecond);

void BM_LiveChartContourBuild(benchmark::State& state) {
  s_init();
  for (int i = 0; i < 120; i++) {
    g_navMotor.trace.dLatA[i] = 45.0 + i * 1e-5;
    g_navMotor.trace.dLonA[i] = 10.0 + i * 2e-5;
  }
  g_navMotor.trace.s32FTCPointsA = 120;
  {
    s_tFTCData.s32FtcType = 2;
    L_MUTEX_LockWait(RES_QSV_YvIMAGE);
    const BOOLEAN bBuilt = T_NAV_VECTRO_bFollowContour(nullptr, 1, 0.0f);
    L_MUTEX_Unlock(RES_QSV_YvIMAGE);
    while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
    BENCH_vRequire(bBuilt, "the contour was not built");
  }
  for (auto _ : state) {
    s_tFTCData.s32FtcType = 2;
    L_MUTEX_LockWait(RES_QSV_YvIMAGE);
    benchmark::DoNotOptimize(T_NAV_VECTRO_bFollowContour(nullptr, 1, 0.0f));
    L_MUTEX_Unlock(RES_QSV_YvIMAGE);
    while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
  }
  state.SetLabel("reference: the 100 ms frame");
}
BENCHMARK(BM_LiveChartContourBuild)->Unit(benchmark::kMicrosecond);

// The motor has been known: the radar overlay draws the recorded tracks.
BOOLEAN s_connected(void) { return TRUE; }

void BM_RadarOverlay(benchmark::State& state) {
  s_init();
  // 3,000 waypoints and 50 recorded tracks within 1 km of the centre (point of sale while adding:
  // no flash files).
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, 2);
  T_NAV_vInitTracksWaypointsRoutes();
  for (int i = 0; i < 3000; i++) {
    WAYPOINT wp = {};
    wp.u8Status = NAV_KIND_SAVED;
    wp.pt = POINT{kCentre.x - 500 + (i % 60) * 17, kCentre.y - 280 + (i / 60) * 11};
    T_NAV_nAddWaypoint(&wp, TRUE);
  }
  for (U32 t = 0; t < NAV_MAX_ROVELOS; t++) {
    ROVELO* r = T_NAV_TWR_pRoveloSlot(t);
    std::memset(r, 0, sizeof *r);
    r->tHeader.nCount = NAV_MAX_ROVELO_POINTS;
    r->tHeader.u32Visible = 1;
    r->tHeader.u32DateTime = 1;
    for (U32 i = 0; i < NAV_MAX_ROVELO_POINTS; i++)
      r->aTrackPoints[i] = POINT{kCentre.x - 500 + static_cast<S32>(i) * 3, kCentre.y - 250 + static_cast<S32>(t) * 10};
  }
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
  static NAV_SEAMS s_seams = {};
  s_seams.U_NAV_VECTRO_bIsVectroConnectedBefore = s_connected;
  NAV_vSetSeams(&s_seams);
  std::vector<U32> store(W * H / 2);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, W, H);
  NAV_VIEW_INFO nvi = {};
  nvi.pBitmap = &bitmap;
  gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bitmap.pBuffer);
  gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
  nvi.ptCenterMM = kCentre;
  nvi.CenterOffset = POINT{W / 2, H / 2};
  nvi.RotContext.IntCosAngle = 1024;
  nvi.nPixelsPerMMM = 1 << 20;
  nvi.nChartScale = 12;
  g_fNavRadarPixelsPerMM = 1.0f;
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);  // the 4-bit icons' colours
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  BENCH_vRequire(BENCH_nNonZero(store.data(), store.size() * 4) > 0, "the overlay drew no waypoint or track");
  for (auto _ : state) T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);

  NAV_vSetSeams(nullptr);
  state.SetLabel("reference: the 100 ms frame");
}
BENCHMARK(BM_RadarOverlay)->Unit(benchmark::kMillisecond);

}  // namespace
