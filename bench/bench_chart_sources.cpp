// Benchmarks of the lake-chart and vector base-map sources, in a fresh board folder:
// - the placement and drawing of 10,000 point labels of the base map (most of them lose to an
//   earlier one, every one is tested against the recorded boxes), beside the frame budget of
//   100 ms;
// - the lake chart's index-to-RGB565 conversion of a 1350 x 768 image, beside a plain loop over
//   a 256-entry table;
// - the base-map update of a 64 MiB map in 16 segments from a card, beside one sendfile of the
//   same bytes.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/sendfile.h>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic_basemap.h"
#include "chart/sources/u_chart_generic_lake.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "gfx/text/g_truetype.h"
#include "support/chart_source_fakes.h"
#include "support/test_bitmap.h"

#include "bench_check.h"

namespace {

// Sizes both the card's map and the single file of the sendfile reference, so the two reported
// rates cover the same number of bytes.
constexpr U64 kMapBytes = 64ull << 20;
constexpr U32 kSegments = 16;
std::string s_root, s_card;

// Prepares the services and the card once per process. The two index-conversion benchmarks do
// without it, as they work only on their own IndexImage.
void Init(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    char pattern[] = "/tmp/bench-chart-sources-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    s_root = pattern;
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(s_root, error);
    });
    setenv("TOLVIN_BOARD", (s_root + "/board").c_str(), 1);
    s_card = s_root + "/card";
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
    U_CONVERT_vInitialiseConversionUtility();
    G_TRUETYPE_bInit();
    // The card's map: the main file and 16 segments of 4 MiB together.
    std::filesystem::create_directories(s_card);
    std::vector<char> chunk(1 << 20);
    // The bound is inclusive: n = 0 is the main file and 1 to 16 are the segments, 17 files in
    // all.
    for (U32 n = 0; n <= kSegments; n++) {
      const std::string name = n == 0 ? "/yvbmwd.wex" : U_CHART_GENERIC_sSegmentName("", n);
      std::ofstream out(s_card + name, std::ios::binary | std::ios::trunc);
      // (67,108,864 - 4,096) / 16 = 4,194,048 leaves no remainder, so the main file and the
      // segments add up to exactly kMapBytes.
      const U64 bytes = n == 0 ? 4096 : (kMapBytes - 4096) / kSegments;
      for (U64 done = 0; done < bytes; done += chunk.size()) {
        std::memset(chunk.data(), static_cast<int>(n), chunk.size());
        // The last write is cut to what remains: a segment takes three full chunks and one of
        // 1,048,320 bytes, the main file a single write of 4,096.
        out.write(chunk.data(), static_cast<std::streamsize>(std::min<U64>(chunk.size(), bytes - done)));
      }
    }
    SD_SLOT_CARD options{};
    if (!SD_SLOTS_bInsert(0, s_card.c_str(), &options) ||
        HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r") != 0) {
      std::abort();
    }
  });
}

void BM_PlaceTenThousandLabels(benchmark::State& state) {
  Init();
  std::string description;
  // Positions are scattered but the same in every run: i = 100 gives type 1 at x = 3700 % 1350 =
  // 1000, y = 5300 % 768 = 692. The pair repeats only after 172,800 steps, so no two of the 10,000
  // labels share an anchor.
  for (int i = 0; i < 10000; i++) {
    description += "point " + std::to_string(i % 3) + " r " + std::to_string((i * 37) % 1350) + " " +
                   std::to_string((i * 53) % 768) + " Label " + std::to_string(i) + "\n";
  }
  std::vector<U32> store(1350 * 768 / 2);
  BITMAP bitmap{};
  TEST_vBitmapOver(&bitmap, &store, 1350, 768);
  NAV_VIEW_INFO nvi{};
  nvi.pBitmap = &bitmap;
  // A global mode of the text renderer; it is switched back after the loop so that it does not
  // leak into other benchmarks.
  G_TRUETYPE_vSetASCIIMode(TRUE);
  {
    TEST_WEX_LISTS lists = TEST_WexParse(description);
    U_CHART_GENERIC_ChartInstance_RBTestChartData instance{};
    TEST_WexAttach(lists, &instance);
    U_CHART_GENERIC_vPlaceRenderItems(&instance, &nvi, TRUE);
    BENCH_vRequire(U_CHART_GENERIC_u32LabelBoxes() > 0 && BENCH_nNonZero(store.data(), store.size() * 4) > 0, "no label was placed");
  }
  for (auto _ : state) {
    // Each pass places a freshly parsed list into a new instance, so it starts from the same input
    // as the one before; the timer is stopped because parsing is not what is measured.
    state.PauseTiming();
    TEST_WEX_LISTS lists = TEST_WexParse(description);
    U_CHART_GENERIC_ChartInstance_RBTestChartData instance{};
    TEST_WexAttach(lists, &instance);
    state.ResumeTiming();
    U_CHART_GENERIC_vPlaceRenderItems(&instance, &nvi, TRUE);
    benchmark::DoNotOptimize(store.data());
  }
  G_TRUETYPE_vSetASCIIMode(FALSE);
  state.counters["boxes"] = U_CHART_GENERIC_u32LabelBoxes();
  state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_PlaceTenThousandLabels)->Unit(benchmark::kMillisecond);

// The input and output shared by the table conversion and its reference. The index (i / 23) * 7
// wraps at 256: pixels 0 to 22 have index 0, the next 23 index 7, and run 37 has 259 - 256 = 3. As
// 7 is odd, all 256 entries are used within 256 runs, or 5,888 pixels.
struct IndexImage {
  std::vector<U8> index = std::vector<U8>(1350 * 768);
  ClPalette palette{};
  std::vector<U32> store = std::vector<U32>(1350 * 768 / 2);
  BITMAP bitmap{};
  IndexImage() {
    // Runs of one index, as a chart image has them.
    for (size_t i = 0; i < index.size(); i++) index[i] = static_cast<U8>((i / 23) * 7);
    palette.nColorCount = 256;
    // The second component wraps too: entry 100 becomes 100, 300 - 256 = 44, 155.
    for (int i = 0; i < 256; i++) palette.colors[i] = ClColor{static_cast<U8>(i), static_cast<U8>(i * 3), static_cast<U8>(255 - i)};
    TEST_vBitmapOver(&bitmap, &store, 1350, 768);
  }
};

void BM_LakeIndexToRgb565(benchmark::State& state) {
  IndexImage m;
  ClBitmap image{1350, 768, m.index.data()};
  U_CHART_GENERIC_vIndexToRgb565(&image, &m.palette, &m.bitmap);
  BENCH_vRequire(BENCH_nNonZero(m.store.data(), m.store.size() * 4) > 0, "the conversion wrote no pixel");
  for (auto _ : state) {
    U_CHART_GENERIC_vIndexToRgb565(&image, &m.palette, &m.bitmap);
    benchmark::DoNotOptimize(m.store.data());
  }
  // Counts the index bytes read, one per pixel, and not the two bytes written for each;
  // BM_PlainTableLoop counts the same way, so the rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1350 * 768);
}
BENCHMARK(BM_LakeIndexToRgb565);

void BM_PlainTableLoop(benchmark::State& state) {
  IndexImage m;
  COLOR table[256];
  // The palette is converted once before timing, with the sources' own colour function, so the
  // loop measures lookups and stores alone.
  for (int i = 0; i < 256; i++) table[i] = U_CHART_GENERIC_colorOfPalette(m.palette.colors[i]);
  auto* out = reinterpret_cast<COLOR*>(m.store.data());
  for (size_t i = 0; i < m.index.size(); i++) out[i] = table[m.index[i]];
  BENCH_vRequire(BENCH_nNonZero(m.store.data(), m.store.size() * 4) > 0, "the table loop wrote no pixel");
  for (auto _ : state) {
    // A U8 index cannot pass the end of a 256-entry table, so the loop needs no range check.
    for (size_t i = 0; i < m.index.size(); i++) out[i] = table[m.index[i]];
    benchmark::DoNotOptimize(m.store.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1350 * 768);
}
BENCHMARK(BM_PlainTableLoop);

void BM_BaseMapUpdate64MiB(benchmark::State& state) {
  Init();
  U_CHART_GENERIC_u32InitUpdateMapdata();
  BENCH_vRequire(U_CHART_GENERIC_u32UpdateRavickEmbeddedData("/mnt/mmc0") == 0, "the update failed");
  for (auto _ : state) {
    // Every update is preceded by its initialisation, as in the check above, and the timing
    // includes both.
    U_CHART_GENERIC_u32InitUpdateMapdata();
    // SkipWithError does not leave the body by itself; the loop ends when its condition is next
    // tested.
    if (U_CHART_GENERIC_u32UpdateRavickEmbeddedData("/mnt/mmc0") != 0) state.SkipWithError("update failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMapBytes));
}
BENCHMARK(BM_BaseMapUpdate64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneSendfileOf64MiB(benchmark::State& state) {
  Init();
  // The same bytes as one file.
  const std::string from = s_root + "/one.bin", to = s_root + "/one.copy";
  {
    std::ofstream out(from, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(1 << 20, 'x');
    for (U64 done = 0; done < kMapBytes; done += chunk.size()) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  // The whole file copied by sendfile and synced; the bytes copied.
  const auto copy = [&] {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // O_TRUNC empties the previous copy, so each pass writes the whole file again and does not
    // overwrite existing blocks.
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    off_t offset = 0;
    // sendfile may move less than asked and advances offset by what it moved, so the loop asks for
    // the rest. An error or an early end of file breaks out, and the short offset tells the
    // caller.
    while (offset < static_cast<off_t>(kMapBytes)) {
      if (sendfile(out, in, &offset, kMapBytes - static_cast<U64>(offset)) <= 0) break;
    }
    // Brings the writing to storage into the time; otherwise a pass could end with the data still
    // in the page cache. It needs the descriptor, so it comes before the close.
    syncfs(out);
    close(in);
    close(out);
    return offset;
  };
  // This untimed copy also flushes the newly written source file, as both lie in s_root, so the
  // first timed pass does not pay for it.
  BENCH_vRequire(copy() == static_cast<off_t>(kMapBytes), "sendfile copied less than the map");
  for (auto _ : state) copy();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMapBytes));
}
// Three fixed passes, as for the update, so both figures rest on the same number of 64 MiB copies.
BENCHMARK(BM_OneSendfileOf64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
