// Benchmarks of the chart file block cache and the chart set-up, on files in a fresh board
// folder:
// - ch2_ReadByte, ch2_ReadLong and ch2_ReadBlock (4 KiB) over a 64 MiB file: hits in the loaded
//   block, hits through the hash (two blocks in turn), and loads with all 65,536 blocks in use
//   (a stride through the file that evicts on every read), each beside pread of the same bytes;
// - the companion pass over 472 open slots;
// - the chart list and the whole set-up of the demonstration card and of a card of 372 charts.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_readb.h"
#include "chart/task/t_chart_setup.h"
#include "chart/sources/u_chart_cache.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "support/chart_card_seeds.h"

#include "bench_check.h"

namespace {

constexpr U64 kBigBytes = 64ull << 20;
std::string s_root, s_board, s_cards;
U32 s_u32Big = U_CHART_CACHE_NO_CHART;
int s_fd = -1;

void WriteFile(const std::filesystem::path& p, const std::vector<U8>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Init(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    char pattern[] = "/tmp/bench-chart-cache-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    s_root = pattern;
    // The 64 MiB file and the cards go when the program ends.
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(s_root, error);
    });
    s_board = std::string(pattern) + "/board";
    s_cards = std::string(pattern) + "/cards";
    setenv("TOLVIN_BOARD", s_board.c_str(), 1);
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
    T_CHART_vInitImagePool();
    U_CHART_CACHE_vInit();
    U_CHART_CACHE_vRegisterReaderThread();
    // The 64 MiB file: every byte the low byte of its offset's block number.
    const std::string unit = "/usr/tolvin/BENCH/BIG.NV2";
    char host[4096];
    HOSTFS_bResolve(unit.c_str(), host, sizeof host);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    {
      std::ofstream out(host, std::ios::binary | std::ios::trunc);
      std::vector<char> block(512);
      for (U64 b = 0; b < kBigBytes / 512; b++) {
        std::memset(block.data(), static_cast<int>(b & 0xFF), block.size());
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    s_u32Big = U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, unit.c_str(), CHART_FILETYPE_NV2);
    s_fd = open(host, O_RDONLY | O_CLOEXEC);
  });
}

// The addresses of a pattern: 0 the loaded block, 1 two blocks in turn, 2 a stride that
// evicts on every read once the pool is full.
U32 Address(int pattern, U64 i) {
  switch (pattern) {
    case 0: return static_cast<U32>((i * 4) & 511);
    case 1: return static_cast<U32>((i & 1) * 4096 + ((i * 4) & 511));
    default: return static_cast<U32>((i * 512 * 3) % kBigBytes);
  }
}

void FillCache(void) {
  // Every block in use: the first 65,536 blocks of the file.
  CHARTCONTEXT2 c{static_cast<SINT>(s_u32Big), 0, 0};
  for (U32 b = 0; b < U_CHART_CACHE_BLOCK_COUNT; b++) {
    c.Address = b * 512 + 32 * 1024 * 1024;
    ch2_ReadByte(&c);
  }
}

template <int kBytes>
void BM_Hook(benchmark::State& state) {
  Init();
  const int pattern = static_cast<int>(state.range(0));
  if (pattern == 2) FillCache();
  CHARTCONTEXT2 c{static_cast<SINT>(s_u32Big), 0, 0};
  std::vector<U8> out(4096);
  {
    CHARTCONTEXT2 probe{static_cast<SINT>(s_u32Big), 512 * 7 + 1, 0};
    BENCH_vRequire(ch2_ReadByte(&probe) == 7, "the cache did not read the file's bytes");
  }
  U64 i = 0, sum = 0;
  for (auto _ : state) {
    c.Address = kBytes == 4096 ? static_cast<U32>((i * 4096) % kBigBytes) : Address(pattern, i);
    if (kBytes == 1) sum += ch2_ReadByte(&c);
    if (kBytes == 4) sum += ch2_ReadLong(&c);
    if (kBytes == 4096) ch2_ReadBlock(out.data(), 4096, &c);
    i++;
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<S64>(state.iterations()) * kBytes);
}

template <int kBytes>
void BM_Pread(benchmark::State& state) {
  Init();
  const int pattern = static_cast<int>(state.range(0));
  std::vector<U8> out(4096);
  BENCH_vRequire(pread(s_fd, out.data(), 4096, 512 * 7) == 4096 && out[0] == 7, "pread did not read the file's bytes");
  U64 i = 0;
  for (auto _ : state) {
    const U64 at = kBytes == 4096 ? (i * 4096) % kBigBytes : Address(pattern, i);
    benchmark::DoNotOptimize(pread(s_fd, out.data(), kBytes, static_cast<off_t>(at)));
    i++;
  }
  state.SetBytesProcessed(static_cast<S64>(state.iterations()) * kBytes);
}

BENCHMARK_TEMPLATE(BM_Hook, 1)->Arg(0)->Arg(1)->Arg(2)->ArgName("loaded0_hash1_evict2");
BENCHMARK_TEMPLATE(BM_Pread, 1)->Arg(0)->Arg(1)->Arg(2)->ArgName("loaded0_hash1_evict2");
BENCHMARK_TEMPLATE(BM_Hook, 4)->Arg(0)->Arg(1)->Arg(2)->ArgName("loaded0_hash1_evict2");
BENCHMARK_TEMPLATE(BM_Pread, 4)->Arg(0)->Arg(1)->Arg(2)->ArgName("loaded0_hash1_evict2");
BENCHMARK_TEMPLATE(BM_Hook, 4096)->Arg(2)->ArgName("sequential");
BENCHMARK_TEMPLATE(BM_Pread, 4096)->Arg(2)->ArgName("sequential");

void BM_CompanionPass(benchmark::State& state) {
  Init();
  U_CHART_CACHE_vCloseAllChartFiles();
  s_u32Big = U_CHART_CACHE_NO_CHART;
  const std::vector<U8> one = {1};
  U32 opened = 0;
  for (int i = 0; i < CHART_MAX_CHARTS; i++) {
    const std::string unit = "/mnt/mmc1/VENDOR/CHARTS/C" + std::to_string(i % 236) + (i < 236 ? ".NV2" : ".BP2");
    char host[4096];
    HOSTFS_bResolve(unit.c_str(), host, sizeof host);
    WriteFile(host, one);
    opened += U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, unit.c_str(), i < 236 ? CHART_FILETYPE_NV2 : CHART_FILETYPE_BP2) !=
                      U_CHART_CACHE_NO_CHART
                  ? 1
                  : 0;
  }
  BENCH_vRequire(opened == CHART_MAX_CHARTS, "not every chart file was opened");
  for (auto _ : state) benchmark::DoNotOptimize(U_CHART_CACHE_bSetupRederudiCharts());
  U_CHART_CACHE_vCloseAllChartFiles();
}
BENCHMARK(BM_CompanionPass);

// A card of `charts` demonstration charts in slot 0; the chart list and the whole set-up.
void Card(int charts) {
  static int mounted = -1;
  if (mounted == charts) return;
  if (mounted >= 0) {
    HOSTFS_umount("/mnt/mmc0");
    SD_SLOTS_bRemove(0);
  }
  const std::string folder = s_cards + "/card" + std::to_string(charts);
  const std::vector<U8> chart = TEST_ChartDemoCardFile(FALSE);
  for (int i = 0; i < charts; i++) {
    WriteFile(folder + "/VENDOR/CHARTS/D" + std::to_string(i) + ".NV2", chart);
  }
  SD_SLOT_CARD options{};
  SD_SLOTS_bInsert(0, folder.c_str(), &options);
  HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r");
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_bSlotLeftInserted = TRUE;
  mounted = charts;
}

void BM_ChartList(benchmark::State& state) {
  Init();
  Card(static_cast<int>(state.range(0)));
  static CHARTCONFIG2 list[CHART_MAX_CHARTS];
  static MAPDIRECTORY2* dirs[CHART_MAX_CHARTS];
  U_CHART_CACHE_vCloseAllChartFiles();
  T_CHART_vRestoreImageBuffer();
  BENCH_vRequire(T_CHART_READB_nInitCharts(list, dirs) >= state.range(0), "the chart list misses charts of the card");
  for (auto _ : state) {

    U_CHART_CACHE_vCloseAllChartFiles();
    T_CHART_vRestoreImageBuffer();
    benchmark::DoNotOptimize(T_CHART_READB_nInitCharts(list, dirs));
  }
  U_CHART_CACHE_vCloseAllChartFiles();
}
BENCHMARK(BM_ChartList)->Arg(1)->Arg(372)->ArgName("charts")->Unit(benchmark::kMillisecond);

void BM_SetUp(benchmark::State& state) {
  Init();
  Card(static_cast<int>(state.range(0)));
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  H_DATABASE_bUpdateValueBoolean(FCID("CSLR"), FALSE, P_NORMAL);
  s_nNumCharts.store(0);
  T_CHART_vReloadCharts(0);
  BENCH_vRequire(s_nNumCharts.load() >= state.range(0), "the set-up found fewer charts than the card holds");
  for (auto _ : state) {
    H_DATABASE_bUpdateValueBoolean(FCID("CSLR"), FALSE, P_NORMAL);
    T_CHART_vReloadCharts(0);
  }
  U_CHART_CACHE_vCloseAllChartFiles();
}
BENCHMARK(BM_SetUp)->Arg(1)->Arg(372)->ArgName("charts")->Unit(benchmark::kMillisecond);

}  // namespace
