// The data manager's edit forms: one frame of an edit window with its name row's text editor up
// (1024 x 600 bitmap) beside the view task's 100 ms frame budget; the default waypoint name with
// 3,000 stored waypoints named in the default style; the save-as track copy of a whole
// 131,072-byte track (load, copy, add, release; the copy deleted again) beside a memcpy of the
// same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "board/navmath/u_nav_track.h"
#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_edit.h"
#include "nav/manager/t_nav_group_names.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/manager/t_nav_group_track.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_manager_bench.h"
#include "support/test_bitmap.h"

#include "bench_check.h"

namespace {

U16 s_u16Track = 0xFFFF;  // the saved track of the save-as case

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  NAV_MANAGER_BENCH_u16Start("bench_nav_forms");
  // 3,000 waypoints named WP001..WP3000 in memory.
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  for (U32 i = 10; i < NAV_WAYPOINT_SLOTS; i++) {
    WAYPOINT& w = bank[i];
    std::memset(&w, 0, sizeof w);
    w.u8Status = NAV_KIND_SAVED;
    w.pt = POINT{-9345639 + 40 * static_cast<S32>(i % 50), 4048494 + 40 * static_cast<S32>(i / 50)};
    std::snprintf(w.sName, sizeof w.sName, "WP%03u", i - 9);
  }
  T_NAV_TWR_vHashWaypoints();
  // One saved track of a full ring, written to the flash store (its folders made, the normal
  // run state allows the write): the save-as loads it from there.
  T_NAV_NVRAM_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, 2);
  auto t = std::make_unique<TRACK>();
  std::memset(t.get(), 0, sizeof(TRACK));
  t->sHeader.u16Count = TRACK_DELTA_COUNT;
  for (U32 i = 0; i < TRACK_DELTA_COUNT; i++) t->aDelta[i] = TRACK_DELTA_DEPTH_TRIPLE{1, 1, 100};
  const U16 slot = T_NAV_nAddTrack(t.get(), 7, "Full", FALSE);
  if (slot < NAV_MAX_TRACKS) s_u16Track = static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot);
  T_NAV_GROUP_vSetup();
}

void BM_EditWindowFrameWithTheTextEditorUp(benchmark::State& state) {
  s_init();
  static char name[2 * 20 + 4] = "A NAME OF 19 CHARS.";
  static NAV_GROUP_TEXT label = U_WSTRING_ENGLISH_TEXTS("Name");
  static NAV_GROUP_TEXT save = U_WSTRING_ENGLISH_TEXTS("Save");
  static NAV_GROUP_TEXT title = U_WSTRING_ENGLISH_TEXTS("Edit Track");
  static EDIT_FIELD rows[3] = {
      EDIT_FIELD{label, 0, EDIT_TYPE_CHAR, 19, name, "CCCCCCCCCCCCCCCCCCC", 0, FALSE, nullptr, nullptr, 0, FALSE},
      EDIT_FIELD{save, -1, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE}, EDIT_FIELD{}};
  static POPUP_EDIT_WINDOW window = {};
  window.window.strTitle = title;
  window.window.ptAnchor = POINT{302, 226};
  window.window.nWidth = 420;
  window.window.nHeight = 148;
  window.pEditFields = rows;
  T_NAV_GROUP_vOpenEditWindow(&window);
  rows[0].highlight = 5;  // the editor on the fifth position
  std::vector<U32> store(1024 * 600 / 2 + 1);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  T_NAV_GROUP_vEditWindowDraw(&window.window, &bitmap);
  BENCH_vRequire(BENCH_nNonZero(store.data(), store.size() * 4) > 0, "the edit window drew no pixel");
  for (auto _ : state) T_NAV_GROUP_vEditWindowDraw(&window.window, &bitmap);
  state.counters["frame_budget_ms"] = 100;
  T_NAV_GROUP_vResetEditState();
}
BENCHMARK(BM_EditWindowFrameWithTheTextEditorUp)->Unit(benchmark::kMillisecond);

void BM_DefaultWaypointNameOver3000Names(benchmark::State& state) {
  s_init();
  H_DATABASE_bUpdateValueU32(FCID("SWID"), 7, 2);
  const char* pName = T_NAV_GROUP_pGetDefaultWaypointName();
  BENCH_vRequire(pName != nullptr && pName[0] != '\0', "no default name was made");
  for (auto _ : state) {
    H_DATABASE_bUpdateValueU32(FCID("SWID"), 7, 2);
    benchmark::DoNotOptimize(T_NAV_GROUP_pGetDefaultWaypointName());
  }
  state.SetLabel(T_NAV_GROUP_pGetDefaultWaypointName());
}
BENCHMARK(BM_DefaultWaypointNameOver3000Names)->Unit(benchmark::kMicrosecond);

void BM_SaveAsTrackCopy(benchmark::State& state) {
  s_init();
  TRACK_HEADER record = {};
  std::snprintf(record.sName, sizeof record.sName, "Copy");
  // No group shown: the copy is not linked, so the loop leaves the group tree as it was.
  g_NavGroup.u16CurrentGroupID = 0xFFFF;
  const U32 u32Source = s_u16Track & 0x3F;
  auto deleteCopies = [u32Source]() {
    for (U32 i = 0; i < NAV_MAX_TRACKS; i++)
      if (i != u32Source && T_NAV_pGetTrackHeader(i)->u16Count != 0) T_NAV_vDeleteTrack(i, TRUE);
  };
  {
    // Once before timing: the copy is a second track of the whole ring under the new name.
    BENCH_vRequire(s_u16Track != 0xFFFF, "the source track was not saved");
    T_NAV_GROUP_vDoSaveAsTrack(&record, s_u16Track);
    U32 copies = 0;
    for (U32 i = 0; i < NAV_MAX_TRACKS; i++) {
      const TRACK_HEADER* h = T_NAV_pGetTrackHeader(i);
      copies += i != u32Source && h->u16Count == TRACK_DELTA_COUNT && std::strcmp(h->sName, "Copy") == 0 ? 1 : 0;
    }
    BENCH_vRequire(copies == 1, "the save-as made no copy of the track");
    deleteCopies();
  }
  for (auto _ : state) {
    T_NAV_GROUP_vDoSaveAsTrack(&record, s_u16Track);
    state.PauseTiming();
    deleteCopies();
    state.ResumeTiming();
  }
  state.counters["bytes"] = TRACK_RECORD_BYTES;
}
BENCHMARK(BM_SaveAsTrackCopy)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfATrack(benchmark::State& state) {
  std::vector<U8> a(TRACK_RECORD_BYTES, 1), b(TRACK_RECORD_BYTES);
  std::memcpy(b.data(), a.data(), a.size());
  BENCH_vRequire(BENCH_nBytesDiffer(a.data(), b.data(), a.size()) == 0, "memcpy copied nothing");

  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = TRACK_RECORD_BYTES;
}
BENCHMARK(BM_MemcpyOfATrack)->Unit(benchmark::kMicrosecond);

}  // namespace
