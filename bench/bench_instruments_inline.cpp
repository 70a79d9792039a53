// The in-line test: one sonar evaluation (the strongest echo over 4,046 samples, its depth and
// the noise mean) beside std::max_element over the same samples, against the test's 500 ms
// ping period; the map check's MD5 of a 64 MiB file beside the project's SHA-1 of the same
// bytes. They report, never fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "board/util/u_md5.h"
#include "board/util/u_sha1.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "instruments/instruments_seams.h"
#include "instruments/inlinetest/h_inlinetest.h"
#include "instruments/inlinetest/t_inlinetest.h"

#include "bench_check.h"

namespace {

// 67,108,864 bytes, an exact multiple of 65,536. The SHA-1 loop depends on that, as it feeds whole
// 64 KiB blocks.
constexpr size_t FILE_BYTES = 64u << 20;
// Replaces the semaphore signal through the seams, so an evaluation wakes no task.
ERC s_NoSignal(SEMA) { return 0; }
std::string s_board;

std::once_flag s_once;
// Sets up the services, the seams and a temporary board folder once, whichever benchmark comes
// first. BM_SonarEvaluation and BM_MapCheckMd5 need it; the two references work on their own
// vectors and skip it.
void s_init(void) {
  std::call_once(s_once, [] {
    LOG_vSetOutput(fopen("/dev/null", "w"));
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    MBOX_Init();
    QUEUE_Init();
    H_DATABASE_vInit();
    // Static because its address is handed to INSTRUMENTS_vSetSeams and must outlive this lambda.
    static INSTRUMENTS_SEAMS seams{};
    seams.L_SEMA_Signal = s_NoSignal;
    INSTRUMENTS_vSetSeams(&seams);
    T_INLINETEST_vReset();
    // A writable array, since mkdtemp replaces the X characters in place. If it fails, s_board
    // stays empty and the exit handler removes nothing.
    char acBoard[] = "/tmp/bench_inline_XXXXXX";
    if (mkdtemp(acBoard) != nullptr) s_board = acBoard;
    // The board folder and its 64 MiB file go when the program ends.
    atexit([] {
      // The error_code overload reports a failed removal without throwing while the program exits.
      std::error_code error;
      if (!s_board.empty()) std::filesystem::remove_all(s_board, error);
    });
    // Set before HOSTFS_vReadSettings so the folder is in place when the settings are read. The 1
    // replaces a value already in the environment.
    setenv("TOLVIN_BOARD", s_board.c_str(), 1);
    HOSTFS_vReadSettings();
    HOSTFS_vInit();
  });
}

// A linear congruential generator with a fixed seed, so every run sees the same bytes. The
// arithmetic wraps at 32 bits. The byte comes from bits 16 to 23 because the low bits of such a
// generator repeat quickly; the first x is 3554416254, which gives 220.
std::vector<U8> s_pattern(size_t n) {
  std::vector<U8> v(n);
  U32 x = 12345;
  for (U8& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<U8>(x >> 16);
  }
  return v;
}

void BM_SonarEvaluation(benchmark::State& state) {
  s_init();
  const std::vector<U8> samples = s_pattern(INLINETEST_SONAR_SAMPLES);
  std::copy(samples.begin(), samples.end(), T_INLINETEST_pu8SonarSamples());
  T_INLINETEST_STATE* pState = T_INLINETEST_pState();
  pState->u8CurrentBeam = 0;
  pState->testParams.aBeamData[0].s16MaxSignalLevel = -1;  // never passes
  pState->s32TimeBetweenPingsMs = 0;
  pState->eTestResult = PENDING;
  T_INLINETEST_vEvaluateSonarPing();
  BENCH_vRequire(T_INLINETEST_SonarDisplayData().u16Signal > 0, "the evaluation found no signal");
  for (auto _ : state) {
    // Put back before each pass, so every evaluation starts from the same state as the checked
    // one.
    pState->eTestResult = PENDING;
    T_INLINETEST_vEvaluateSonarPing();
    benchmark::DoNotOptimize(T_INLINETEST_SonarDisplayData());
  }
  // A constant to read the time against, not a measurement.
  state.counters["ping_period_ms"] = 500;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4046);
}
BENCHMARK(BM_SonarEvaluation);

void BM_SonarReferenceMaxElement(benchmark::State& state) {
  const std::vector<U8> samples = s_pattern(INLINETEST_SONAR_SAMPLES);
  // Skipping the first 50 samples leaves the 4,046 that both sonar benchmarks use for their byte
  // rate. Dereferencing the result needs a non-empty span.
  BENCH_vRequire(*std::max_element(samples.begin() + 50, samples.end()) > 0, "the samples hold no signal");
  for (auto _ : state) benchmark::DoNotOptimize(std::max_element(samples.begin() + 50, samples.end()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4046);
}
BENCHMARK(BM_SonarReferenceMaxElement);

// The map check over a list of one 64 MiB file, read through the host layer.
void BM_MapCheckMd5(benchmark::State& state) {
  s_init();
  // The library may call this function more than once, so the flag keeps the file from being
  // written again. It is set only after both files are written.
  static bool s_bWritten = false;
  static std::string s_list;
  if (!s_bWritten) {
    const std::vector<U8> bytes = s_pattern(FILE_BYTES);
    FILE* p = HOSTFS_fopen("/usr/tolvin/big.bin", "wb");
    if (p == nullptr) {
      state.SkipWithError("cannot write the file");
      return;
    }
    fwrite(bytes.data(), 1, bytes.size(), p);
    fclose(p);
    U8 d[MD5_DIGEST_BYTES];
    U_MD5_vDigest(bytes.data(), bytes.size(), d);
    char acLine[80];
    int n = 0;
    // Each byte adds two digits and moves n on, so the 16 bytes fill 32 characters and the file
    // name follows from there.
    for (U8 b : d) n += snprintf(acLine + n, sizeof acLine - static_cast<size_t>(n), "%02x", b);
    snprintf(acLine + n, sizeof acLine - static_cast<size_t>(n), "  big.bin\n");
    p = HOSTFS_fopen("/usr/tolvin/list.md5", "w");
    fputs(acLine, p);
    fclose(p);
    s_bWritten = true;
  }
  // Deleted before the first check and before each timed one, so all of them start without this
  // entry.
  H_DATABASE_vDeleteEntry(FCID("SNMV"));
  BENCH_vRequire(H_INLINETEST_bVerifyMapChecksums("/usr/tolvin/list.md5"), "the map check failed");
  for (auto _ : state) {
    H_DATABASE_vDeleteEntry(FCID("SNMV"));
    if (!H_INLINETEST_bVerifyMapChecksums("/usr/tolvin/list.md5")) state.SkipWithError("the check failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_BYTES));
}
BENCHMARK(BM_MapCheckMd5)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReferenceSha1(benchmark::State& state) {
  const std::vector<U8> bytes = s_pattern(FILE_BYTES);
  {
    SHA1_CTX ctx;
    U_SHA1_vReset(&ctx);
    U_SHA1_vInput(&ctx, bytes.data(), 65536);
    // 0x67452301 is the initial first word of SHA-1, so finding it unchanged would mean that no
    // block was processed.
    BENCH_vRequire(!U_SHA1_bFinal(&ctx) && ctx.H[0] != 0x67452301u, "SHA-1 digested nothing");  // FALSE: finished
  }
  for (auto _ : state) {
    SHA1_CTX ctx;

    U_SHA1_vReset(&ctx);
    // Hashes from memory in 1,024 blocks, so unlike the map check this figure holds no file
    // reading.
    for (size_t i = 0; i < bytes.size(); i += 65536) U_SHA1_vInput(&ctx, bytes.data() + i, 65536);
    U_SHA1_bFinal(&ctx);
    benchmark::DoNotOptimize(ctx.H[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_BYTES));
}
BENCHMARK(BM_ReferenceSha1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
