// Benchmarks of the chart pane's navigation overlay.
//
// - The line work of one overlay frame: 50 saved tracks of 21,835 points each and a full
//   current track around the view, drawn with T_NAV_vRenderTrack at chart scales 8, 14 and 20
//   (the tracks held in memory: the store's load of each track file is not part of it), beside
//   the view task's frame budget of 100 ms ("pass_ms", "budget_percent").
// - T_NAV_vRenderPolyLineMM over 21,835 points crossing the pane, in points per second, beside
//   memcpy of the same points.
// - A breadcrumb track (style 1) of 21,835 points at scale 25, where most dots fall within
//   3 pixels of the last one and are skipped.
// - A chart overlay frame over 4 x 3,000 waypoints (every bank full, decluttering off and on), 50
//   saved routes of 50 points and 150 AIS vessels at scales 12 and 20, and the perspective
//   overlay of the same data, each beside the 100 ms frame budget; the scale-20 frame also without
//   the text drawer's glyph cache.
// - The 3D view outline of the chart + bird's-eye view over 3D terrain: the corner and side-angle
//   searches through the 3D chart's own camera and projection (eye 4,096 m) and the fan drawn,
//   beside the 100 ms frame budget.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "board/navmath/u_nav_track.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/nav_seams.h"
#include "nav/overlay/t_nav_highway.h"
#include "nav/overlay/t_nav_overlay.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "engine/nv/nv_math.h"
#include "gfx/text/g_truetype.h"
#include "engine/ais_pool.h"
#include "instruments/nmea/t_nmea.h"
#include "nav/store/t_nav_twr.h"
#include "terrain/render/ts_display.h"
#include "terrain/t_chart_3d_view.h"

#include "bench_check.h"

namespace {

constexpr double kFrameBudgetSeconds = 0.100;
constexpr S32 W = 1024, H = 600;
constexpr U32 kPoints = 21835;

struct Pane {
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bitmap = {};
  NAV_VIEW_INFO nvi = {};
  explicit Pane(S32 nScale) {
    bitmap.pBuffer = store.data();
    bitmap.pixels_wide = bitmap.pixels_wide_full_screen = W;
    bitmap.pixels_high = bitmap.pixels_high_full_screen = H;
    bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = W - 1;
    bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = H - 1;
    bitmap.__u32PixelWidthOfBuffer = W;
    bitmap.__u32PixelHeightOfBuffer = H;
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bitmap.pBuffer);
    gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
    nvi.CenterOffset = POINT{W / 2, H / 2};
    nvi.RotContext.IntCosAngle = 1024;
    nvi.nChartScale = nScale;
    nvi.nPixelsPerMMM = static_cast<S32>(1LL << (32 - nScale) > INT32_MAX ? INT32_MAX : 1LL << (32 - nScale));
    nvi.nWindowWidth = W;
    nvi.nWindowHeight = H;
  }
};

// A full ring: a spiral around the view centre whose size follows the pane at that scale.
std::unique_ptr<TRACK> SpiralTrack(S32 nScale, S32 s32Seed) {
  auto t = std::make_unique<TRACK>();
  std::memset(t.get(), 0, sizeof(TRACK));
  const double metresPerPixel = std::ldexp(1.0, nScale - 12);
  for (U32 i = 0; i < kPoints; i++) {
    const double a = (i + s32Seed * 37) * 0.01, r = (50 + (i % 4000) * 0.1) * metresPerPixel;
    U_NAV_vAddTrackPoint(t.get(), POINT{static_cast<S32>(r * std::cos(a)), static_cast<S32>(r * std::sin(a))}, 0,
                         FALSE);
  }
  return t;
}

void BM_OverlayFrameTracks(benchmark::State& state) {
  H_DATABASE_vInit();
  const S32 nScale = static_cast<S32>(state.range(0));
  Pane pane(nScale);
  std::vector<std::unique_ptr<TRACK>> saved;
  for (S32 k = 0; k < 50; k++) saved.push_back(SpiralTrack(nScale, k));
  std::unique_ptr<TRACK> current = SpiralTrack(nScale, 99);
  for (S32 k = 0; k < 50; k++) T_NAV_vRenderTrack(&pane.nvi, saved[k].get(), 0, static_cast<U32>(k % 16), FALSE, FALSE);
  T_NAV_vRenderTrack(&pane.nvi, current.get(), 3, 9, TRUE, FALSE);
  BENCH_vRequire(BENCH_nNonZero(pane.store.data(), pane.store.size() * 4) > 0, "the tracks drew no pixel");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (S32 k = 0; k < 50; k++) T_NAV_vRenderTrack(&pane.nvi, saved[k].get(), 0, static_cast<U32>(k % 16), FALSE, FALSE);
    T_NAV_vRenderTrack(&pane.nvi, current.get(), 3, 9, TRUE, FALSE);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double seconds = state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0.0;
  state.counters["pass_ms"] = seconds * 1000.0;
  state.counters["frame_budget_ms"] = kFrameBudgetSeconds * 1000.0;
  state.counters["budget_percent"] = seconds / kFrameBudgetSeconds * 100.0;
  state.counters["points"] = 51.0 * kPoints;
}
BENCHMARK(BM_OverlayFrameTracks)->Arg(8)->Arg(14)->Arg(20)->Unit(benchmark::kMillisecond);

std::vector<POINT> CrossingPoints(void) {
  std::vector<POINT> v(kPoints);
  for (U32 i = 0; i < kPoints; i++)
    v[i] = POINT{static_cast<S32>((i * 97) % 1400) - 700, static_cast<S32>((i * 53) % 900) - 450};
  return v;
}

void BM_PolyLine(benchmark::State& state) {
  H_DATABASE_vInit();
  Pane pane(12);
  pane.nvi.nPixelsPerMMM = 1 << 20;
  std::vector<POINT> pts = CrossingPoints();
  T_NAV_vRenderPolyLineMM(&pane.nvi, pts.data(), static_cast<int>(pts.size()), 0x07E0, 1, FALSE);
  BENCH_vRequire(BENCH_nNonZero(pane.store.data(), pane.store.size() * 4) > 0, "the line drew no pixel");
  for (auto _ : state) {
    T_NAV_vRenderPolyLineMM(&pane.nvi, pts.data(), static_cast<int>(pts.size()), 0x07E0, 1, FALSE);
    benchmark::DoNotOptimize(pane.store.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
}
BENCHMARK(BM_PolyLine);

void BM_PolyLineMemcpyReference(benchmark::State& state) {
  std::vector<POINT> pts = CrossingPoints(), out(pts.size());
  std::memcpy(out.data(), pts.data(), pts.size() * sizeof(POINT));
  BENCH_vRequire(BENCH_nBytesDiffer(out.data(), pts.data(), pts.size() * sizeof(POINT)) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(out.data(), pts.data(), pts.size() * sizeof(POINT));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
}
BENCHMARK(BM_PolyLineMemcpyReference);

void BM_BreadcrumbsAtScale25(benchmark::State& state) {
  H_DATABASE_vInit();
  Pane pane(25);
  std::unique_ptr<TRACK> t = SpiralTrack(25, 1);
  U32 drawn = 0, points = 0;
  T_NAV_vRenderTrack(&pane.nvi, t.get(), 1, 9, FALSE, FALSE);
  T_NAV_vLastTrackCounts(&points, &drawn);
  BENCH_vRequire(points > 0 && drawn > 0, "the breadcrumbs drew no point");
  for (auto _ : state) {
    T_NAV_vRenderTrack(&pane.nvi, t.get(), 1, 9, FALSE, FALSE);
    T_NAV_vLastTrackCounts(&points, &drawn);
  }
  state.counters["points"] = points;
  state.counters["inside_limit"] = drawn;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
}
BENCHMARK(BM_BreadcrumbsAtScale25);

// Every bank full of waypoints spread over the view, 50 routes through them, 150 vessels.
void FillItems(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();
  for (U32 b = 0; b < NAV_WAYPOINT_BANKS; b++) {
    WAYPOINT* bank = T_NAV_TWR_pBank(b);
    for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
      WAYPOINT& w = bank[i];
      w = WAYPOINT{};
      w.u8Status = NAV_KIND_SAVED;
      w.u8Icon = static_cast<U8>(i % NAV_ICON_COUNT);
      w.u32DateTime = 1 + i;
      w.pt = POINT{static_cast<S32>((i * 7919 + b * 131) % 20000) - 10000, static_cast<S32>((i * 104729) % 12000) - 6000};
      std::snprintf(w.sName, sizeof w.sName, "WP%u-%u", b, i);
    }
    T_NAV_TWR_vSetMaxUsedWaypointIndex(static_cast<int>(b), static_cast<S32>(NAV_WAYPOINT_SLOTS));
  }
  for (U32 r = 0; r < NAV_MAX_ROUTES; r++) {
    ROUTE* p = T_NAV_pGetRoute(r);
    *p = ROUTE{};
    p->nCount = NAV_MAX_ROUTE_POINTS;
    p->u32DateTime = 1 + r;
    std::snprintf(p->sName, sizeof p->sName, "ROUTE %u", r);
    for (U32 k = 0; k < NAV_MAX_ROUTE_POINTS; k++) p->anWaypoint[k] = static_cast<U16>((r * 53 + k * 7) % NAV_WAYPOINT_SLOTS);
  }
  AISPOOL* pool = T_NMEA_pAisPool();
  for (U32 i = 0; i < AIS_POOL_TARGETS; i++) {
    ais_DeviceInfo& d = pool->TargetStruct[i];
    d = ais_DeviceInfo{};
    POINT mm{static_cast<S32>((i * 389) % 8000) - 4000, static_cast<S32>((i * 211) % 5000) - 2500};
    POSITION pos{};
    nv_MeterToDegr(&mm, &pos);
    d.aisInfo.validTarget = 1;
    d.aisInfo.MMSI = 200000000 + i;
    d.aisInfo.Latitude = pos.lat;
    d.aisInfo.Longitude = pos.lon;
    d.aisInfo.Cog = i * 7 % 360;
    d.aisInfo.Sog = 5 + i % 10;
    d.aisInfo.TCPA = i % 5;
    d.aisInfo.ShipType = static_cast<UCHAR>(i % 100);
    d.aisInfo.validityFlag[COG_FLAG_INDEX] = TRUE;
    d.bAisAlarmActive = i % 7 == 0;
  }
  pool->NumOfTargets = AIS_POOL_TARGETS;
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SLBL"), TRUE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SNWP"), TRUE, 2);
}

void Report(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double seconds = state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0.0;
  state.counters["pass_ms"] = seconds * 1000.0;
  state.counters["frame_budget_ms"] = kFrameBudgetSeconds * 1000.0;
  state.counters["budget_percent"] = seconds / kFrameBudgetSeconds * 100.0;
}

void BM_OverlayFrameItems(benchmark::State& state) {
  FillItems();
  Pane pane(static_cast<S32>(state.range(0)));
  H_DATABASE_bUpdateValueBoolean(FCID("SNWD"), state.range(1) != 0 ? TRUE : FALSE, 2);
  G_TRUETYPE_vSetGlyphCache(state.range(2) != 0 ? TRUE : FALSE);
  T_NAV_vDrawChartOverlay(&pane.nvi, TRUE, FALSE);
  BENCH_vRequire(BENCH_nNonZero(pane.store.data(), pane.store.size() * 4) > 0, "the overlay drew no pixel");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) T_NAV_vDrawChartOverlay(&pane.nvi, TRUE, FALSE);
  Report(state, start);
  G_TRUETYPE_vSetGlyphCache(TRUE);
}
// Scale, decluttering, the text drawer's glyph cache (the last row without it, for comparison).
BENCHMARK(BM_OverlayFrameItems)
    ->Args({12, 0, 1})
    ->Args({12, 1, 1})
    ->Args({20, 0, 1})
    ->Args({20, 1, 1})
    ->Args({20, 0, 0})
    ->Unit(benchmark::kMillisecond);

BOOLEAN s_bLastFrame(NAV_VIEW_INFO* p, tsDisplay* d) {
  *p = *T_CHART_3D_psTaskView();
  *d = *T_CHART_3D_psDisplay();
  return TRUE;
}

void BM_ViewOutline3D(benchmark::State& state) {
  FillItems();
  Pane pane(14);
  static std::vector<U32> s_front(1024 * 600), s_back(1024 * 600);
  tsDisplay* d = T_CHART_3D_psDisplay();
  tsDisplay_Init(d, 1024, 600, s_front.data(), s_back.data(), nullptr);
  T_CHART_3D_vInitViewStack();
  NAV_VIEW_INFO* v = T_CHART_3D_psTaskView();
  v->nWindowWidth = 1024;
  v->nWindowHeight = 600;
  v->CenterOffset = {512, 596};
  v->nEyeOffsetMM = 4096;
  v->fHeading = 30.0f;
  v->ptOffsetCenterMM = {1000, 2000};
  v->ptDataOrigin = {1000, 2000};
  gr_ResetRotationContext(&v->RotContext);
  gr_SetRotationAngle(&v->RotContext, 30.0);
  T_CHART_3D_vUpdate3DView(v);
  static NAV_SEAMS s_seams = {};
  s_seams.T_CHART_3D_bGetCopyOfActiveNVIAndDisplay = s_bLastFrame;
  NAV_vSetSeams(&s_seams);
  H_DATABASE_bUpdateValueBoolean(FCID("IBP3"), TRUE, 2);
  H_DATABASE_bUpdateValueS32(FCID("IBCR"), 1000, 2);
  pane.nvi.ptCenterMM = v->ptOffsetCenterMM;
  static bool s_bDrawn = false;
  T_NAV_OVERLAY_vSetObserver([](const char* pc) { s_bDrawn = s_bDrawn || std::strncmp(pc, "overlay outline", 15) == 0; });
  T_NAV_OVERLAY_vDrawViewOutline(&pane.nvi);
  T_NAV_OVERLAY_vSetObserver(nullptr);
  BENCH_vRequire(s_bDrawn, "no outline was drawn");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) T_NAV_OVERLAY_vDrawViewOutline(&pane.nvi);
  Report(state, start);
  NAV_vSetSeams(nullptr);
  H_DATABASE_bUpdateValueBoolean(FCID("IBP3"), FALSE, 2);
  tsDisplay_Release(d);
}
BENCHMARK(BM_ViewOutline3D)->Unit(benchmark::kMicrosecond);

void BM_PerspectiveFrameItems(benchmark::State& state) {
  FillItems();
  Pane pane(static_cast<S32>(state.range(0)));
  pane.nvi.nEyeOffsetMM = 1 << (state.range(0) - 4);
  T_NAV_vDrawHighwayOverlay(&pane.nvi);
  T_NAV_vDrawHighwayCompass(&pane.nvi);
  BENCH_vRequire(BENCH_nNonZero(pane.store.data(), pane.store.size() * 4) > 0, "the perspective overlay drew no pixel");
  const auto start = std::chrono::steady_clock::now();

  for (auto _ : state) {
    T_NAV_vDrawHighwayOverlay(&pane.nvi);
    T_NAV_vDrawHighwayCompass(&pane.nvi);
  }
  Report(state, start);
}
BENCHMARK(BM_PerspectiveFrameItems)->Arg(12)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
