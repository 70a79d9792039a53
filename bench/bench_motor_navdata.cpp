// The motor's navigation data: a remote waypoint query over a full store for each sort order
// (beside the link task's 1,000 ms tick, which it delays), a 352-point track converted both ways
// (beside memcpy of its 2,816 point bytes) and one step of an export (a waypoint body packed and
// handed to the network layer's double).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_navdata.h"
#include "accessories/motor/t_vectro_query.h"
#include "core/service/h_memory.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_twr.h"
#include "support/vectro_doubles.h"
#include "support/vectro_navdata_fuzz.h"

#include "bench_check.h"

namespace {

// Measures navigation data on its way between the motor link and the plotter's store. Store fills
// the waypoint store once and starts the motor task over recording doubles; the remote query and
// the export step both need it, and the export takes its two waypoints from the slots remembered
// here. The track conversions use no store and work on records of their own. Each benchmark checks
// one untimed run first, so a call that fails early cannot pass for a fast one.
int s_nWaypoints = 0;
U16 s_au16First[2] = {0xFFFF, 0xFFFF};  // the slots of the first two waypoints stored

// A store of (up to) 3,000 saved waypoints spread over 0.3 degree around 25.5 N 80.25 W.
void Store() {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  VECTRO_NAVDATA_FUZZ_vSetUp();
  T_NAV_vInitTracksWaypointsRoutes();
  TEST_VECTRO_vInstallDoubles();
  T_VECTRO_vStart();
  for (int i = 0; i < 3000; i++) {
    WAYPOINT w;
    memset(&w, 0, sizeof w);
    w.u8Status = NAV_KIND_SAVED;
    w.u8Icon = static_cast<U8>(i % 60);
    w.bWpNotShared = (i & 1) ? 1 : 0;  // both halves of the bank
    // 7919 shares no factor with 3000 or 10000, so the dates and names are all different but far
    // from storage order, which gives the sorts real work. For i = 1 the date is 1000 + 1919 =
    // 2919 and the name W7919.
    w.u32DateTime = 1000u + static_cast<U32>(i * 7919 % 3000);
    snprintf(w.sName, sizeof w.sName, "W%04d", (i * 7919) % 10000);
    // Fills a grid 55 points wide: latitude runs from 25.35 to 25.647 and longitude from -80.4 to
    // -80.103.
    const POSITION p{25.35 + (i % 55) * 0.0055, -80.4 + (i / 55) * 0.0055};
    nv_DegrToMeter(&p, &w.pt);
    const U16 u16Slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    // 0xFFFF means that no slot was given; such a waypoint is not counted, so s_nWaypoints is the
    // number really stored.
    if (u16Slot == 0xFFFF) continue;
    if (s_nWaypoints < 2) s_au16First[s_nWaypoints] = u16Slot;
    s_nWaypoints++;
  }
}

void BM_RemoteWaypointQuery(benchmark::State& state) {
  Store();
  const U8 sort = static_cast<U8>(state.range(0));
  MOTOR_WRITER q;
  // The position is in units of 1/6,000,000 degree, longitude first: -80.25 x 6,000,000 =
  // -481,500,000. The cast keeps the bits of the negative value. It lies near the middle of the
  // stored grid.
  q.u32(1).u16(60000).u8(sort).u8(3).u32(static_cast<U32>(-481500000)).u32(153000000);
  const std::vector<U8> body = q;
  TEST_VECTRO_vClear();
  BENCH_vRequire(TEST_VECTRO_bReceive(GMSG_ID_VECTRO_QUERY_WAYPOINTS, body) && T_VECTRO_u32RemoteQueryCount(0, nullptr) > 0,
                 "the query listed no waypoint");
  for (auto _ : state) {
    TEST_VECTRO_vClear();
    benchmark::DoNotOptimize(TEST_VECTRO_bReceive(GMSG_ID_VECTRO_QUERY_WAYPOINTS, body));
  }
  state.counters["waypoints"] = s_nWaypoints;
  state.counters["listed"] = T_VECTRO_u32RemoteQueryCount(0, nullptr);
  state.counters["tick_ms"] = 1000;
}
BENCHMARK(BM_RemoteWaypointQuery)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_TrackToRecord(benchmark::State& state) {
  std::vector<S32> v;
  for (int i = 0; i < 352; i++) {
    // Each point is two values, longitude then latitude, so 352 points give 704 elements. A step
    // of 600 is 0.0001 degree.
    v.push_back(-481500000 + i * 600);
    v.push_back(153000000 + i * 600);
  }
  GMSG_VCTR_U_ROVELO g{};
  // The body only points into v, which must therefore outlive the loop.
  g.daPoints = {704, v.data()};
  auto* r = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
  BENCH_vRequire(T_VECTRO_bGmsgToRovelo(&g, r) && r->tHeader.nCount == 352, "the track body made no record");
  for (auto _ : state) benchmark::DoNotOptimize(T_VECTRO_bGmsgToRovelo(&g, r));
  H_MEMORY_vFree(r);
}
BENCHMARK(BM_TrackToRecord)->Unit(benchmark::kMicrosecond);

void BM_RecordToTrack(benchmark::State& state) {
  auto* r = static_cast<ROVELO*>(H_MEMORY_pvCalloc(1, sizeof(ROVELO)));
  r->tHeader.nCount = 352;
  for (int i = 0; i < 352; i++) {
    const POSITION p{25.5 + i * 0.0001, -80.25 + i * 0.0001};
    nv_DegrToMeter(&p, &r->aTrackPoints[i]);
  }
  {
    GMSG_VCTR_U_ROVELO g{};
    BENCH_vRequire(T_VECTRO_bRoveloToGmsg(&g, r, TRUE) && g.daPoints.nElements == 704, "the record made no track body");
    T_VECTRO_vFreeGmsgRovelo(&g);
  }
  for (auto _ : state) {
    GMSG_VCTR_U_ROVELO g{};
    benchmark::DoNotOptimize(T_VECTRO_bRoveloToGmsg(&g, r, TRUE));
    // Each conversion gives the body its own point data, so it is released in every pass, and the
    // time includes that release.
    T_VECTRO_vFreeGmsgRovelo(&g);
  }
  H_MEMORY_vFree(r);
}
BENCHMARK(BM_RecordToTrack)->Unit(benchmark::kMicrosecond);

void BM_PointsMemcpy(benchmark::State& state) {
  std::vector<U8> a(2816, 1), b(2816);
  memcpy(b.data(), a.data(), a.size());
  BENCH_vRequire(BENCH_nBytesDiffer(a.data(), b.data(), a.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    memcpy(b.data(), a.data(), a.size());

    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PointsMemcpy);

void BM_ExportStep(benchmark::State& state) {
  Store();
  VECTRO_LINK& l = T_VECTRO_Link();
  // Rebuilds the export from its start, since a step moves it on. The old list is freed before
  // l.pMultiPoint is overwritten, or it would leak; the new one then belongs to the link.
  const auto prepare = [&l] {
    TEST_VECTRO_vClear();
    T_VECTRO_vFreeMultiPoint();
    auto* m = static_cast<QZ_MULTIPOINT_DATA*>(H_MEMORY_pvCalloc(1, sizeof(QZ_MULTIPOINT_DATA)));
    m->nWayptCount = 2;
    m->paWayptList = static_cast<U16*>(H_MEMORY_pvCalloc(2, sizeof(U16)));
    m->paWayptList[0] = s_au16First[0];
    m->paWayptList[1] = s_au16First[1];
    l.pMultiPoint = m;
    l.bPreloadActive = TRUE;
  };
  prepare();
  T_VECTRO_vPresetDataNext();
  {
    const std::vector<VECTRO_SENT> sent = TEST_VECTRO_SentWithId(GMSG_ID_VCTR_U_STORE_WAYPOINT);
    BENCH_vRequire(sent.size() == 1 && !sent[0].bytes.empty(), "the export step sent no waypoint body");
  }
  for (auto _ : state) {
    // Pausing keeps the rebuilding of the list out of the measured time.
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    T_VECTRO_vPresetDataNext();
  }
  // The link is shared by the whole process, so the list and the active flag are cleared for
  // whatever runs next.
  T_VECTRO_vFreeMultiPoint();
  l.bPreloadActive = FALSE;
}
BENCHMARK(BM_ExportStep)->Unit(benchmark::kMicrosecond);

}  // namespace
