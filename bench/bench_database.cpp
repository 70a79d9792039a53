// The data store on its hot paths and the NVRAM batch save, each beside its reference:
//   - a fetch (hit and miss over 3,000 items) beside a std::unordered_map lookup under a
//     std::mutex;
//   - a write with 0, 1 and 5 subscribers (the notices are drained outside the timing);
//   - the expiry pass over 3,000 items beside its 2 s poll period ("share_of_poll");
//   - one batch save of 500 changed settings with the final fsync beside one pwrite + fsync of
//     the whole 186,628-byte entries file.
// Benchmarks report; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/store/h_nvram.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/t_nvram.h"

#include "bench_check.h"

namespace {

constexpr U32 ITEMS = 3000;
const MBOX s_boxes[5] = {M_DUMMY, M_ADC, M_SPEED, M_PROCESS, M_HISTORY};

FOURCHARID s_itemId(U32 i) {
  return static_cast<FOURCHARID>('B') | static_cast<FOURCHARID>('A' + i % 26) << 8 |
         static_cast<FOURCHARID>('A' + (i / 26) % 26) << 16 | static_cast<FOURCHARID>('0' + (i / 676) % 10) << 24;
}

// The service layer, a quiet log and a board folder of the benchmark's own; a store of
// 3,000 items with 60 s time-outs.
void s_setUp(void) {
  static bool done = false;
  if (done) return;
  done = true;
  static std::string board;
  board = std::filesystem::temp_directory_path().string() + "/tolvin-bench-database-" + std::to_string(getpid());
  setenv("TOLVIN_BOARD", board.c_str(), 1);
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(board, ignored);
  });
  LOG_vSetOutput(fopen("/dev/null", "w"));
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  for (U32 i = 0; i < ITEMS; i++) H_DATABASE_bUpdateEverythingU32(s_itemId(i), i, P_NORMAL, D_DEPTH, nullptr, 60);
}

// The store's clock for the expiry pass: the unit's clock moved on by s_u64ClockShift.
U64 s_u64ClockShift = 0;
U64 s_u64ShiftedMillis(void) { return L_CLOCK_qwGetTimeInMillis() + s_u64ClockShift; }

void s_drain(MBOX box) {
  while (void* message = L_MBOX_Receive(box)) H_MEMORY_vDumpMail(message);
}

void BM_FetchU32Hit(benchmark::State& state) {
  s_setUp();
  U32 i = 0;
  {
    U32 value = 0;
    BENCH_vRequire(H_DATABASE_bFetchU32(s_itemId(7), &value, nullptr, nullptr), "the item was not found");
  }
  for (auto _ : state) {
    U32 value;
    benchmark::DoNotOptimize(H_DATABASE_bFetchU32(s_itemId(i), &value, nullptr, nullptr));
    i = (i + 1) % ITEMS;
  }
}
BENCHMARK(BM_FetchU32Hit);

void BM_FetchU32Miss(benchmark::State& state) {
  s_setUp();
  U32 i = 0;
  {
    U32 value = 0;
    BENCH_vRequire(H_DATABASE_bFetchU32(s_itemId(7), &value, nullptr, nullptr) &&
                       !H_DATABASE_bFetchU32(s_itemId(7) ^ 0x20202020, &value, nullptr, nullptr),
                   "the miss found an item");
  }
  for (auto _ : state) {
    U32 value;
    benchmark::DoNotOptimize(H_DATABASE_bFetchU32(s_itemId(i) ^ 0x20202020, &value, nullptr, nullptr));
    i = (i + 1) % ITEMS;
  }
}
BENCHMARK(BM_FetchU32Miss);

// Reference: the same lookup in a hash map under a mutex.
void BM_UnorderedMapUnderMutex(benchmark::State& state) {
  std::unordered_map<U32, U32> map;
  std::mutex mutex;
  for (U32 i = 0; i < ITEMS; i++) map[s_itemId(i)] = i;
  BENCH_vRequire(map.size() == ITEMS, "the map holds fewer items");
  U32 i = 0;
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = map.find(s_itemId(i));
    benchmark::DoNotOptimize(it != map.end() ? it->second : 0);
    i = (i + 1) % ITEMS;
  }
}
BENCHMARK(BM_UnorderedMapUnderMutex);

void BM_UpdateValueU32(benchmark::State& state) {
  s_setUp();
  const U32 subscribers = static_cast<U32>(state.range(0));
  char name[5] = {'W', static_cast<char>('0' + subscribers), 'X', 'X', 0};
  const FOURCHARID id = static_cast<FOURCHARID>(name[0]) | static_cast<FOURCHARID>(name[1]) << 8 |
                        static_cast<FOURCHARID>(name[2]) << 16 | static_cast<FOURCHARID>(name[3]) << 24;
  for (U32 s = 0; s < subscribers; s++) H_DATABASE_bRegisterForDataWithConditions(id, s_boxes[s], TRUE, FALSE, FALSE);
  U32 value = 0;
  {
    H_DATABASE_bUpdateValueU32(id, ++value, P_NORMAL);
    U32 now = 0;
    bool bTold = subscribers == 0;
    for (U32 s = 0; s < subscribers; s++) {
      void* message = L_MBOX_Receive(s_boxes[s]);
      bTold = bTold || message != nullptr;
      if (message != nullptr) H_MEMORY_vDumpMail(message);
      s_drain(s_boxes[s]);
    }
    BENCH_vRequire(H_DATABASE_bFetchU32(id, &now, nullptr, nullptr) && now == value && bTold, "the update was not stored or not told");
  }
  for (auto _ : state) {
    H_DATABASE_bUpdateValueU32(id, ++value, P_NORMAL);  // a change every time: every subscriber is told
    if (value % 256 == 0) {
      state.PauseTiming();
      for (U32 s = 0; s < subscribers; s++) s_drain(s_boxes[s]);
      state.ResumeTiming();
    }
  }
  for (U32 s = 0; s < subscribers; s++) {
    s_drain(s_boxes[s]);
    H_DATABASE_vUnregisterMailbox(id, s_boxes[s]);
  }
}
BENCHMARK(BM_UpdateValueU32)->Arg(0)->Arg(1)->Arg(5);

void BM_ExpiryPass(benchmark::State& state) {
  s_setUp();
  {
    // Once before timing: one item of a 1 s time-out among the 3,000; two seconds later (the
    // store's clock moved on) the pass tells its subscriber that it became invalid, and only it.
    H_DATABASE_vSetClocks(s_u64ShiftedMillis, nullptr);
    H_DATABASE_bUpdateEverythingU32(FCID("BDUE"), 1, P_NORMAL, D_DEPTH, nullptr, 1);
    H_DATABASE_bRegisterForDataWithConditions(FCID("BDUE"), s_boxes[0], TRUE, FALSE, FALSE);
    s_drain(s_boxes[0]);
    s_u64ClockShift += 2000;
    H_DATABASE_vSendAllInvalidData();
    int told = 0;
    while (void* message = L_MBOX_Receive(s_boxes[0])) {
      told++;
      H_MEMORY_vDumpMail(message);
    }
    U32 value = 0;
    BOOLEAN bValid = FALSE;
    BENCH_vRequire(told == 1 && H_DATABASE_bFetchU32(s_itemId(ITEMS - 1), &value, &bValid, nullptr) && bValid,
                   "the expiry pass did not tell the due item's subscriber (or marked a valid one)");
    H_DATABASE_vUnregisterMailbox(FCID("BDUE"), s_boxes[0]);
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) H_DATABASE_vSendAllInvalidData();  // all 3,000 valid: a comparison each
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  // The part of the 2 s poll period one pass takes.
  state.counters["share_of_poll"] = spent.count() / static_cast<double>(state.iterations()) / 2.0;
}
BENCHMARK(BM_ExpiryPass);

void BM_NvramBatchSave500(benchmark::State& state) {
  s_setUp();
  H_NVRAM_eInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  auto setting = [](U32 i) {
    return static_cast<FOURCHARID>('S') | static_cast<FOURCHARID>('A' + i / 36 % 26) << 8 |
           static_cast<FOURCHARID>("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[i % 36]) << 16 |
           static_cast<FOURCHARID>('Q') << 24;
  };
  U32 round = 0;
  auto change = [&setting, &round]() {
    round++;
    for (U32 i = 0; i < 500; i++) H_DATABASE_bUpdateValueU32(setting(i), round * 1000 + i, P_NORMAL);
  };
  change();
  T_NVRAM_vHandleDataSave();
  U32 stored = 0;
  for (U32 i = 0; i < 500; i++) {
    NVR_ENTRY e = {setting(i), DB_VALUE_U32(0)};
    stored += H_NVRAM_bGetItemByID(&e) && e.data.u32Val == round * 1000 + i ? 1 : 0;
  }
  BENCH_vRequire(stored == 500, "the batch save stored " + std::to_string(stored) + " of the 500 changed settings");
  for (auto _ : state) {
    state.PauseTiming();
    change();
    state.ResumeTiming();
    T_NVRAM_vHandleDataSave();  // includes H_NVRAM_vFlashWriteBack
  }
}
BENCHMARK(BM_NvramBatchSave500)->Unit(benchmark::kMillisecond);

// Reference: one pwrite and fsync of the whole entries file.
void BM_PwriteFsyncWholeEntriesFile(benchmark::State& state) {
  s_setUp();
  std::vector<U8> bytes(186628, 0x5A);
  int fd = HOSTFS_open("/tmp/bench-entries.dat", O_RDWR | O_CREAT, 0666);
  BENCH_vRequire(fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "pwrite wrote nothing");

  for (auto _ : state) {
    benchmark::DoNotOptimize(pwrite(fd, bytes.data(), bytes.size(), 0));
    fsync(fd);
  }
  HOSTFS_close(fd);
}
BENCHMARK(BM_PwriteFsyncWholeEntriesFile)->Unit(benchmark::kMillisecond);

}  // namespace
