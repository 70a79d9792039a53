// The service layer's hot paths beside their standard-library references:
// mailbox ping-pong and semaphore wake-up between two task threads beside a
// std::mutex/std::condition_variable ping-pong, pool allocation beside malloc/free, and log
// lines beside fprintf into the same null stream.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"

#include "bench_check.h"

namespace {

// Measures mailbox, semaphore, memory pool and log calls of the service layer beside
// standard-library counterparts. s_init brings the layer up once with its log sent to /dev/null,
// and s_startEcho then starts one task that answers both the mailbox and the semaphore case.
// Round-trip cases keep a sample per iteration, which s_report condenses. Each case performs its
// operation once under a check before timing it.
std::once_flag s_once;
FILE* s_null = nullptr;

void s_init(void) {
  std::call_once(s_once, [] {
    s_null = fopen("/dev/null", "w");
    // Set before the first log line, so that output from the start-up calls goes to the null
    // stream too.
    LOG_vSetOutput(s_null);
    log_me("bench start");
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    // Ties the mailbox to the semaphore that the echo task waits on; it must be in place before
    // that task starts, or mail would not wake it.
    L_MBOX_DefineSema(M_SLPTEST, SEMA_MBOX_SLPTEST);
  });
}

// The echo task: answers every message by acknowledging it (the sender waits on the
// message's semaphore), and every SEMA_TEST_CONNECT by signalling SEMA_TEST_PARAMS.
void s_echoTask(void) {
  // The 0 ends the list.
  SEMA list[] = {SEMA_MBOX_SLPTEST, SEMA_TEST_CONNECT, 0};
  for (;;) {
    SEMA fired = L_SEMA_WaitMultiple(list);
    // The mailbox is emptied after either semaphore, so one wake-up can take several messages.
    if (fired == SEMA_TEST_CONNECT) L_SEMA_Signal(SEMA_TEST_PARAMS);
    while (void* msg = L_MBOX_Receive(M_SLPTEST)) H_MEMORY_vDumpMail(msg);
  }
}

void s_startEcho(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    // The entry has to be known before the start. The task loops forever, so it is started once
    // and serves later calls as well.
    TASK_vSetEntry(TASK_SLPTESTTASK, s_echoTask);
    L_TASK_Start(TASK_SLPTESTTASK);
  });
}

// Sorts the caller's samples in place and picks by index: of 1,000 samples, [500] is the median
// and [990] the 99th percentile. The index stays below the size, even for one sample.
void s_report(benchmark::State& state, std::vector<double>& samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  state.counters["median_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}

void BM_MailboxPingPong(benchmark::State& state) {
  s_init();
  s_startEcho();
  {
    void* msg = H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
    static_cast<GENERIC_MESSAGE*>(msg)->Cmd = CMD_ID_USER_TEST;
    BENCH_vRequire(L_MBOX_SendWait(M_SLPTEST, msg, NORMAL_PRIORITY, SEMA_XID_COMPLETE) == 0, "the echo task took no message");
    H_MEMORY_vFree(msg);
  }
  std::vector<double> samples;
  for (auto _ : state) {
    // The sample covers allocating and freeing the message as well as the round trip.
    auto start = std::chrono::steady_clock::now();
    void* msg = H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
    static_cast<GENERIC_MESSAGE*>(msg)->Cmd = CMD_ID_USER_TEST;
    L_MBOX_SendWait(M_SLPTEST, msg, NORMAL_PRIORITY, SEMA_XID_COMPLETE);
    // The sender frees the message itself, and only after the wait has ended, because the echo
    // task reads it until then.
    H_MEMORY_vFree(msg);
    samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  s_report(state, samples);
}
// The caller sleeps while the other thread works; its CPU time would leave that wait out, so real
// time is used.
BENCHMARK(BM_MailboxPingPong)->UseRealTime();

void BM_SemaphoreWake(benchmark::State& state) {
  s_init();
  s_startEcho();
  L_SEMA_Signal(SEMA_TEST_CONNECT);
  BENCH_vRequire(L_SEMA_Wait(SEMA_TEST_PARAMS) == 0, "the echo task gave no answer");
  std::vector<double> samples;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // One sample spans two wake-ups: the echo task by this signal, then the caller by its answer.
    L_SEMA_Signal(SEMA_TEST_CONNECT);
    L_SEMA_Wait(SEMA_TEST_PARAMS);
    samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  s_report(state, samples);
}
BENCHMARK(BM_SemaphoreWake)->UseRealTime();

// Reference: the same round trip with a mutex and two condition variables.
void BM_ConditionVariablePingPong(benchmark::State& state) {
  std::mutex m;
  std::condition_variable toEcho, toCaller;
  // 1 asks for an echo and 0 means it was given. The mutex m guards turn, echoes and stop.
  int turn = 0;
  int echoes = 0;
  bool stop = false;
  std::thread echo([&] {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      // The predicate covers spurious wake-ups and a notification sent before this thread began to
      // wait.
      toEcho.wait(lock, [&] { return turn == 1 || stop; });
      if (stop) return;
      turn = 0;
      echoes++;
      toCaller.notify_one();
    }
  });
  {
    // Once before timing: the echo thread answers a round trip.
    std::unique_lock<std::mutex> lock(m);
    turn = 1;
    toEcho.notify_one();
    // The time limit turns a silent echo thread into a failed check instead of an endless wait.
    const bool bAnswered = toCaller.wait_for(lock, std::chrono::seconds(10), [&] { return turn == 0; });
    BENCH_vRequire(bAnswered && echoes == 1, "the echo thread gave no answer");
  }
  std::vector<double> samples;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m);
    turn = 1;
    toEcho.notify_one();
    // Waiting releases m, which the echo thread needs in order to see turn and set it back.
    toCaller.wait(lock, [&] { return turn == 0; });
    samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  {
    std::lock_guard<std::mutex> lock(m);
    // Changed under the lock, so the echo thread cannot miss it between testing its predicate and
    // going to sleep.
    stop = true;
  }
  toEcho.notify_one();
  // The thread uses this function's locals by reference, so it must end before they do.
  echo.join();
  s_report(state, samples);
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

// The benchmark argument indexes this table and the label adds 1: argument 0 is 44 bytes, "pool
// 1". A new size needs both DenseRange(0, 7) registrations extended.
const U32 s_poolSizes[] = {44, 168, 1024, 4096, 8796, 16384, 65536, 1399996};

void BM_PoolMallocFree(benchmark::State& state) {
  s_init();
  U32 size = s_poolSizes[state.range(0)];
  {
    void* p = H_MEMORY_pvMalloc(size);
    BENCH_vRequire(p != nullptr, "the pool gave no block");
    H_MEMORY_vFree(p);
  }
  for (auto _ : state) {
    void* p = H_MEMORY_pvMalloc(size);
    benchmark::DoNotOptimize(p);
    H_MEMORY_vFree(p);
  }
  state.SetLabel("pool " + std::to_string(state.range(0) + 1));
}
BENCHMARK(BM_PoolMallocFree)->DenseRange(0, 7);

// Worst scan: 2,699 of pool 1's 2,700 blocks taken, the free one last.
void BM_PoolMallocFreeWorstScan(benchmark::State& state) {
  s_init();
  std::vector<void*> taken;
  // Ten bytes fit the smallest size in the table, 44. With these blocks held, each timed pair
  // takes and returns the one left.
  for (int i = 0; i < 2699; i++) taken.push_back(H_MEMORY_pvMalloc(10));
  {
    void* p = H_MEMORY_pvMalloc(10);
    BENCH_vRequire(p != nullptr && taken.back() != nullptr, "the pool gave no block");
    H_MEMORY_vFree(p);
  }
  for (auto _ : state) {
    void* p = H_MEMORY_pvMalloc(10);
    benchmark::DoNotOptimize(p);
    H_MEMORY_vFree(p);
  }
  // Without this, later cases and repeated calls of this one would find the pool nearly used up.
  for (void* p : taken) H_MEMORY_vFree(p);
}
BENCHMARK(BM_PoolMallocFreeWorstScan);

void BM_MallocFree(benchmark::State& state) {
  U32 size = s_poolSizes[state.range(0)];
  {
    void* p = malloc(size);
    BENCH_vRequire(p != nullptr, "malloc gave no block");
    free(p);
  }
  for (auto _ : state) {
    void* p = malloc(size);

    // Makes the pointer count as used; otherwise a compiler may remove the malloc and free pair
    // altogether.
    benchmark::DoNotOptimize(p);
    free(p);
  }
  state.SetLabel("reference for pool " + std::to_string(state.range(0) + 1));
}
BENCHMARK(BM_MallocFree)->DenseRange(0, 7);

void BM_LogLine(benchmark::State& state) {
  s_init();
  {
    FILE* probe = std::tmpfile();
    BENCH_vRequire(probe != nullptr, "no temporary file for the log line");
    LOG_vSetOutput(probe);
    log_me("[%d]%s: value %d", __LINE__, __func__, 42);
    // The log must leave the probe before it is closed, or the timed lines would go to a closed
    // stream.
    LOG_vSetOutput(s_null);
    std::fflush(probe);
    const long written = std::ftell(probe);
    std::fclose(probe);
    // "BM_LogLine: value 42" alone is 20 characters and the bracketed number adds at least 3, so a
    // complete line passes.
    BENCH_vRequire(written > 20, "the log line was not written");
  }
  for (auto _ : state) log_me("[%d]%s: value %d", __LINE__, __func__, 42);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine);

void BM_FprintfLine(benchmark::State& state) {
  s_init();
  // fprintf returns the number of characters written, or a negative value on failure, so one
  // comparison covers both.
  BENCH_vRequire(fprintf(s_null, "%5d.%03d %5d.%03d %2d %s [%d]%s: value %d\r\n", 0, 0, 1, 234, 72, "MAINTHREAD",
                         __LINE__, __func__, 42) > 20,
                 "fprintf wrote no line");
  for (auto _ : state) {
    fprintf(s_null, "%5d.%03d %5d.%03d %2d %s [%d]%s: value %d\r\n", 0, 0, 1, 234, 72, "MAINTHREAD", __LINE__, __func__, 42);
    // Pushes each line out to the null device; without it most iterations would only fill the
    // stream's buffer.
    fflush(s_null);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FprintfLine);

}  // namespace
