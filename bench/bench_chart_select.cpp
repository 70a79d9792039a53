// Benchmarks of the chart-select list and panels:
// - U_CHART_GENERIC_vSetupMapwright over two cards of 40 lakes with 6 layers each (the lakes of
//   the second card stand on the first, half their layers new), beside listing the same trees;
// - U_CHART_GENERIC_u32IndexFromCacheID over 500 records, for the last record's id;
// - drawing the base panels with 12 lakes and a lake of 9 layers, beside the 100 ms frame.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "chart/task/t_chart_select.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/sources/u_chart_generic_select.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "support/chart_seams_table.h"
#include "support/chart_select_cards.h"

#include "bench_check.h"

namespace {

// Init writes 40 x 6 = 240 layers to each of the two cards, so the set-up meets 480, of which 3 x
// 40 = 120 on the second card repeat a type of the same lake on the first.
constexpr int kLakes = 40, kLayers = 6;
const char* const kTypes[kLayers] = {"ZR", "BT", "SI", "IMG", "AUX", "CT"};
std::string s_root;

// Builds both cards and starts the services once per process; later calls return at once and share
// the result. A failed directory, layer, insertion or mount aborts, since a time over a half-built
// tree would mean nothing.
void Init(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    char pattern[] = "/tmp/bench-chart-select-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern has to be a writable array
    // and not a pointer to a literal.
    if (mkdtemp(pattern) == nullptr) std::abort();
    s_root = pattern;
    // Registered after s_root was constructed, so at a normal exit it runs before that string is
    // destroyed. The error_code form keeps a failed removal from throwing out of the exit handler.
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(s_root, error);
    });
    setenv("TOLVIN_BOARD", (s_root + "/board").c_str(), 1);
    static FILE* s_null = std::fopen("/dev/null", "w");
    LOG_vSetOutput(s_null);
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    HOSTFS_vInit();
    H_DATABASE_vInit();
    SD_SLOTS_vStart();
    G_TRUETYPE_bInit();
    const char* devices[2] = {"/dev/mmcblk0p1", "/dev/mmcblk2p1"};
    const char* mounts[2] = {"/mnt/mmc0", "/mnt/mmc1"};
    for (U32 slot = 0; slot < 2; slot++) {
      const std::string card = s_root + "/card" + std::to_string(slot);
      for (int lake = 0; lake < kLakes; lake++) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "lake%02d/", lake);
        for (int k = 0; k < kLayers; k++) {
          TEST_SELECT_LAYER l;
          // Neither the lake name nor the group id depends on the slot: lake 7 is "Lake 7" with id
          // "G7" on both cards, which makes the second card's lakes coincide with the first's.
          l.lake = "Lake " + std::to_string(lake);
          l.groupLakeId = "G" + std::to_string(lake);
          // The second card repeats the first three types (duplicates) and adds three.
          l.type = slot == 0 || k < 3 ? kTypes[k] : std::string(kTypes[k]) + "1";
          l.priority = k + 2;
          l.lat = 40 + lake * 0.1;
          // Layer 0 lies in the lake's own folder, the others one level below: lake 3 gives
          // lake03/, then lake03/layer1/ to lake03/layer5/.
          const std::string base = k == 0 ? std::string(folder) : std::string(folder) + "layer" + std::to_string(k) + "/";
          if (!TEST_SelectWriteLayer(card, base, l)) std::abort();
        }
      }
      SD_SLOT_CARD options{};
      // The card must be in its slot before its device is mounted; the || tries the mount only
      // after a successful insertion.
      if (!SD_SLOTS_bInsert(slot, card.c_str(), &options) || HOSTFS_mount(devices[slot], mounts[slot], "msdos", 0, "check=r") != 0) {
        std::abort();
      }
    }
  });
}

void BM_SetupMapwright(benchmark::State& state) {
  Init();
  {
    BOOLEAN a, b, c, d;
    U_CHART_GENERIC_vSetupMapwright(TRUE, TRUE, &a, &b, &c, &d);
    BENCH_vRequire(U_CHART_GENERIC_u32NumOfRecords() > 0, "the set-up listed no chart");
  }
  for (auto _ : state) {
    BOOLEAN a, b, c, d;
    U_CHART_GENERIC_vSetupMapwright(TRUE, TRUE, &a, &b, &c, &d);
  }
  // Read after the loop, so both counters show the lists as the last pass left them.
  state.counters["records"] = U_CHART_GENERIC_u32NumOfRecords();
  state.counters["duplicates"] = U_CHART_GENERIC_u32NumOfDuplicateRecords();
}
BENCHMARK(BM_SetupMapwright)->Unit(benchmark::kMillisecond);

// The reference: walking both card trees with the standard library.
void BM_ListTrees(benchmark::State& state) {
  Init();
  BENCH_vRequire(std::filesystem::is_directory(s_root + "/card0/") && !std::filesystem::is_empty(s_root + "/card0"),
                 "the first card holds no folder");
  for (auto _ : state) {
    size_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s_root + "/card0")) n += e.is_directory() ? 1 : 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s_root + "/card1")) n += e.is_directory() ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ListTrees)->Unit(benchmark::kMillisecond);

void BM_IndexFromCacheID(benchmark::State& state) {
  Init();
  // The layer list is shared by the whole program and may still hold the records of an earlier
  // benchmark.
  U_CHART_GENERIC_vResetLayerLists();
  LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  U_CHART_GENERIC_bReserveRecords(500);
  for (U32 i = 0; i < 500; i++) {
    // The record is cleared first; clearing it after U_CHART_GENERIC_vSetCacheID would wipe the id
    // just written.
    list->pRecord[i] = LAYERITEM{};
    U_CHART_GENERIC_vSetCacheID(i, 0);
  }
  list->u32NumRecords = 500;
  list->bIsLoaded = TRUE;
  const std::string last = list->pRecord[499].cCacheID;
  BENCH_vRequire(U_CHART_GENERIC_u32IndexFromCacheID(last.c_str()) == 499, "the last cache id was not found");
  for (auto _ : state) benchmark::DoNotOptimize(U_CHART_GENERIC_u32IndexFromCacheID(last.c_str()));
}
BENCHMARK(BM_IndexFromCacheID);

// Fixed answers for the seams table: BM_DrawBasePanels gets a menu row and width without a running
// menu, and key registration, layer registration and semaphore signals succeed without doing
// anything.
S32 MenuRow(void) { return 3; }
U32 MinWidth(void) { return 260; }
BOOLEAN NoKeys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN NoLayer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  return TRUE;
}
ERC NoSignal(SEMA) { return 0; }

void BM_DrawBasePanels(benchmark::State& state) {
  Init();
  U_CHART_GENERIC_vResetLayerLists();
  LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  U32 n = 0;
  for (U32 g = 0; g < 12; g++) {
    // The first lake gets 9 layers and the other eleven one each, 9 + 11 = 20 records in all.
    for (U32 k = 0; k < (g == 0 ? 9u : 1u); k++) {
      U_CHART_GENERIC_bReserveRecords(n + 1);
      // Taken anew after each reservation, so the reference is never used across one that might
      // move the records.
      LAYERITEM& r = list->pRecord[n];
      r = LAYERITEM{};
      std::snprintf(r.cLakeName, sizeof r.cLakeName, "Lake of the Woods %u", static_cast<unsigned>(g));
      std::snprintf(r.cLayerDescriptor, sizeof r.cLayerDescriptor, "Bottom Hardness (%u)", static_cast<unsigned>(k));
      r.u32Grouping = g;
      U_CHART_GENERIC_vSetCacheID(n, 0);
      n++;
    }
  }
  list->u32NumRecords = n;
  list->u32NumGroups = 12;
  list->bIsLoaded = TRUE;
  CHART_SEAMS& seams = TEST_CHART_Seams();
  seams.T_MENU_s32GetMenuIndex = MenuRow;
  seams.T_MENU_u32GetMinMenuWidth = MinWidth;
  seams.U_KEYBOARD_bRegisterKeys = NoKeys;
  seams.U_VIEW_bRegisterLayer = NoLayer;
  seams.L_SEMA_Signal = NoSignal;
  TEST_CHART_vApplySeams();
  // The seams are applied before this call, so that whatever the menu set-up registers or signals
  // already reaches the fixed answers.
  T_CHART_SELECT_vSetupMenuBase();
  MSG_KEY_CHANGE right{};
  right.key = KEY_BIT_CURSOR;
  right.state = KEY_DOWN;
  right.cursor = CURSOR_EAST;
  T_CHART_SELECT_vHandleKeys(&right);
  // Two 16-bit pixels share a U32. The image starts at zero, so one non-zero byte after the first
  // draw proves that something was drawn.
  std::vector<U32> pixels(1024 * 600 / 2, 0);
  BITMAP frame{};
  G_BUFFERS_pCreateBitmap(1024, 600, &frame, pixels.data());
  T_CHART_SELECT_vDrawMasterList(&frame, nullptr);
  BENCH_vRequire(BENCH_nNonZero(pixels.data(), pixels.size() * 4) > 0, "the panels drew no pixel");
  for (auto _ : state) T_CHART_SELECT_vDrawMasterList(&frame, nullptr);

  state.counters["frame_budget_ms"] = 100;
  state.counters["layer_rows"] = T_CHART_SELECT_View().u32LayerRows;
  // Puts the seams back, so that a benchmark run later in this process does not inherit the fixed
  // answers.
  TEST_CHART_vResetSeams();
}
BENCHMARK(BM_DrawBasePanels)->Unit(benchmark::kMillisecond);

}  // namespace
