// The navigation dialogs: building and sorting a lake letter group of 12,000 names beside qsort
// of 12,000 short strings; one frame of the AIS target list with 150 vessels and one of the point
// list with 3,000 waypoints (1024 x 600 bitmap), each beside the view task's 100 ms frame budget.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_ais.h"
#include "nav/edit/t_nav_edit_select.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_tick_fuzz.h"
#include "support/test_bitmap.h"

#include "bench_check.h"

namespace {

ERC s_quiet(SEMA) { return 0; }
BOOLEAN s_keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN s_unkeys(MBOX, U32) { return TRUE; }
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID) { return TRUE; }

std::vector<std::string> s_lakes;
U32 s_lakeCount(U32) { return static_cast<U32>(s_lakes.size()); }
// The pointer goes into the strings of s_lakes, so it holds only while that vector is unchanged;
// s_init fills it once, before anything is measured. An index past the end gives nullptr.
const char* s_lakeName(U32 i, U32) { return i < s_lakes.size() ? s_lakes[i].c_str() : nullptr; }
BOOLEAN s_lakeHD(U32 i) { return (i % 7) == 0 ? TRUE : FALSE; }

// Each benchmark calls this first, so any of them can be run alone or repeated; the flag makes
// later calls return at once.
void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  NAV_TICK_FUZZ_vSetUp("bench_nav_edit");
  G_TRUETYPE_bInit();
  // Static, so the table outlives this call; seams not set below stay null.
  static NAV_SEAMS seams = {};
  seams.L_SEMA_Signal = s_quiet;
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.U_CHART_GENERIC_nLakeListGetNumberOfRecords = s_lakeCount;
  seams.U_CHART_GENERIC_pcLakeListGetName = s_lakeName;
  seams.U_CHART_GENERIC_bLakeListIsHiDef = s_lakeHD;
  NAV_vSetSeams(&seams);
  // 12,000 lakes starting with "a" to "f" in scrambled order.
  for (U32 i = 0; i < 12000; i++) {
    char name[40];
    // The letter cycles a to f, 2,000 names each. As 7919 shares no factor with 12000, the numbers
    // run through 0 to 11999 without a repeat and every name is unique: i = 1 gives "bber Lake
    // 07919", i = 2 gives "cber Lake 03838".
    std::snprintf(name, sizeof name, "%c%s Lake %05u", static_cast<char>('a' + (i * 7) % 6), (i % 3) ? "ber" : "SH",
                  static_cast<unsigned>((i * 7919) % 12000));
    s_lakes.emplace_back(name);
  }
  // 3,000 waypoints.
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    WAYPOINT& w = bank[i];
    std::memset(&w, 0, sizeof w);
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 1000 + (i * 37) % 3000;
    // A grid 50 points wide with a step of 40: i = 51 lands one step along both axes. The casts
    // keep the sums signed, since an unsigned term would wrap the negative base.
    w.pt = POINT{-9345639 + 40 * static_cast<S32>(i % 50), 4048494 + 40 * static_cast<S32>(i / 50)};
    std::snprintf(w.sName, sizeof w.sName, "WP%04u", (i * 7919) % 3000);
  }
  // Comes after the loop because the slots are written straight into the bank.
  T_NAV_TWR_vHashWaypoints();
  // 150 vessels, named, with valid course and speed.
  L_MUTEX_SCOPE lock(RES_AIS_DATA);
  AISPOOL* pool = T_NMEA_pAisPool();
  ais_InitStruct(pool);
  for (U32 i = 0; i < AIS_POOL_TARGETS; i++) {
    // NumOfTargets is both the write index and the count, so the pool has to be initialised before
    // this loop.
    ais_DeviceInfo& d = pool->TargetStruct[pool->NumOfTargets++];
    aisTargetINFO& v = d.aisInfo;
    v.validTarget = TRUE;
    v.MMSI = 211000000 + i;
    v.Cog = i * 2.0;
    v.Sog = 4.5;
    v.TCPA = i * 0.3;
    v.ShipType = static_cast<UCHAR>(30 + i % 60);
    std::snprintf(reinterpret_cast<char*>(v.Name), AIS_NAME_SIZE, "VESSEL NUMBER %03u", static_cast<unsigned>(i));
    // Values and their validity flags are separate, so writing the fields above does not mark them
    // valid.
    for (enValFlagIndex f : {MMSI_FLAG_INDEX, SOG_FLAG_INDEX, COG_FLAG_INDEX, SHIPPOS_FLAG_INDEX, NAME_FLAG_INDEX})
      v.validityFlag[f] = TRUE;
  }
}

void BM_LakeGroupOf12000(benchmark::State& state) {
  s_init();
  std::vector<U16> out(NAV_EDIT_SORTED_MAX);
  // An untimed run first checks that the call returns a count above zero.
  BENCH_vRequire(T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_BY_A_F, out.data(), 0) > 0, "the lake group sorted no name");
  for (auto _ : state)
    benchmark::DoNotOptimize(T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_BY_A_F, out.data(), 0));
  state.counters["lakes"] = static_cast<double>(T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_BY_A_F, out.data(), 0));
}
BENCHMARK(BM_LakeGroupOf12000)->Unit(benchmark::kMillisecond);

void BM_QsortOf12000ShortStrings(benchmark::State& state) {
  s_init();
  std::vector<const char*> base;
  for (const std::string& s : s_lakes) base.push_back(s.c_str());
  BENCH_vRequire(base.size() > 1, "there are no names to sort");
  for (auto _ : state) {
    // qsort works in place, so each pass needs a fresh copy; otherwise later passes would sort
    // sorted input. The copy is part of the measured time.
    std::vector<const char*> v = base;
    std::qsort(v.data(), v.size(), sizeof(const char*), [](const void* a, const void* b) {
      // The elements are themselves pointers, hence the double indirection. strcmp orders by byte,
      // so "aSH" comes before "aber".
      return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
    });
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_QsortOf12000ShortStrings)->Unit(benchmark::kMillisecond);

void BM_TargetListFrameWith150Vessels(benchmark::State& state) {
  s_init();
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  T_NAV_vAisTargetListSetup();
  // Two 16-bit pixels per word plus one spare word. The vector starts zeroed, so any nonzero byte
  // after the first frame was drawn by it.
  std::vector<U32> store(1024 * 600 / 2 + 1);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  T_NAV_vAisRenderTargetList(&bitmap, nullptr);
  BENCH_vRequire(BENCH_nNonZero(store.data(), store.size() * 4) > 0, "the target list drew no pixel");
  for (auto _ : state) T_NAV_vAisRenderTargetList(&bitmap, nullptr);
  state.counters["frame_budget_ms"] = 100;
  // Undoes the setup above, as the library may call this function several times while it settles
  // the iteration count.
  T_NAV_EDIT_vResetState();
}
BENCHMARK(BM_TargetListFrameWith150Vessels)->Unit(benchmark::kMillisecond);

void BM_PointListFrameWith3000Waypoints(benchmark::State& state) {
  s_init();
  T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, nullptr, TRUE, FALSE, FALSE);
  std::vector<U32> store(1024 * 600 / 2 + 1);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  // The entry count is checked as well, because pixels alone would not prove that the list holds
  // waypoints.
  BENCH_vRequire(T_NAV_EDIT_sGetTwrPointSel().nCount > 0 && BENCH_nNonZero(store.data(), store.size() * 4) > 0,
                 "the point list drew no pixel or holds no waypoint");
  for (auto _ : state) T_NAV_EDIT_vRender(&bitmap, nullptr);

  // Read before the reset below, while the selection is still set up.
  state.counters["entries"] = T_NAV_EDIT_sGetTwrPointSel().nCount;
  state.counters["frame_budget_ms"] = 100;
  T_NAV_EDIT_vResetState();
}
BENCHMARK(BM_PointListFrameWith3000Waypoints)->Unit(benchmark::kMillisecond);

}  // namespace

