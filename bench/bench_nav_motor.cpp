// The trolling motor's navigation beside the 100 ms of a frame: the circle computation (360
// points and both navigation lists), the contour track built from a 120-point live-chart
// section, and the radar overlay with 50 recorded tracks of 352 points and 3,000 waypoints
// drawn into a 1024 x 600 bitmap (the renderers here put a small box at each point, standing in
// for the chart overlay's icons and lines).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/g_box.h"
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

// Stand-in renderers: a box at each point in radar pixels.
void s_box(NAV_VIEW_INFO* pNVI, POINT pt, U32 size) {
  POINT px = {pt.x - pNVI->ptCenterMM.x, pt.y - pNVI->ptCenterMM.y};
  U_NAV_vConvertMMToRadarPixel(&px, &pNVI->RotContext, &pNVI->CenterOffset, g_fNavRadarPixelsPerMM);
  if (px.x < 0 || px.y < 0 || px.x >= W - 8 || px.y >= H - 8) return;
  G_BOX_vDrawFilled(pNVI->pBitmap, 0xFFE0, &px, size, size);
}
void s_waypoint(NAV_VIEW_INFO* pNVI, U32 u, S32, BOOLEAN, BOOLEAN) {
  const WAYPOINT* p = T_NAV_pGetWaypoint(u);
  if (p != nullptr) s_box(pNVI, p->pt, 6);
}
void s_rovelo(NAV_VIEW_INFO* pNVI, ROVELO* r, BOOLEAN, BOOLEAN) {
  for (U32 i = 0; i < r->tHeader.nCount && i < NAV_MAX_ROVELO_POINTS; i++) s_box(pNVI, r->aTrackPoints[i], 2);
}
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
  T_NAV_OVERLAY_SEAMS seams = {};
  seams.T_NAV_vRenderWaypoint = s_waypoint;
  seams.T_NAV_vRenderRovelo = s_rovelo;
  seams.U_NAV_VECTRO_bIsVectroConnectedBefore = s_connected;
  T_NAV_OVERLAY_vSetSeams(&seams);
  std::vector<U32> store(W * H / 2);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, W, H);
  NAV_VIEW_INFO nvi = {};
  nvi.pBitmap = &bitmap;
  nvi.ptCenterMM = kCentre;
  nvi.CenterOffset = POINT{W / 2, H / 2};
  nvi.RotContext.IntCosAngle = 1024;
  g_fNavRadarPixelsPerMM = 1.0f;
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  BENCH_vRequire(BENCH_nNonZero(store.data(), store.size() * 4) > 0, "the overlay drew no waypoint or track");
  for (auto _ : state) T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);

  T_NAV_OVERLAY_vSetSeams(nullptr);
  state.SetLabel("reference: the 100 ms frame");
}
BENCHMARK(BM_RadarOverlay)->Unit(benchmark::kMillisecond);

}  // namespace
