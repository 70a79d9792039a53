// Sonar recording beside plain stdio: writing one ping (its record and index entry) of 2,048,
// 20,000 and 71,000 samples through the recorder beside an fwrite of the same bytes, and
// reading one ping back through the playback reader beside an fread of the same bytes. The
// recordings live in a board folder of the benchmark under the system's temporary folder and are
// started again every 256 pings, so that the files stay small.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/areas/record_host.h"
#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/record/t_mmc_playback.h"
#include "sonar/record/t_mmc_record.h"
#include "sonar/sonar_seams.h"

#include "bench_check.h"

namespace {

// Measures the ping recorder and the playback reader, each with a stdio counterpart that moves the
// same number of bytes. Services points the board folder at a temporary directory and replaces the
// calls into views, keys, tasks and clock with stubs. Restart then begins a fresh recording for
// the writing benchmark and for the one that prepares a file to read. The limit of pings per
// recording is shared by all four benchmarks, and reopening files in mid-run is done with the
// timer paused.
constexpr int kPingsPerRecording = 256;
std::string s_board;
std::vector<U8> s_samples(PING_MAX_SAMPLES);

// Creates the parent before the child and ignores the results, so a folder that already exists
// does no harm. The path is returned in a new heap block on each call; sizeof counts the closing
// zero, so 18 bytes are copied for 17 characters. BM_ReadPing opens its file under this same path,
// so change both together.
char* MakeFolder(char**, U32*) {
  HOSTFS_mkdir("/tmp/bench", 0777);
  HOSTFS_mkdir("/tmp/bench/RECORD", 0777);
  char* p = static_cast<char*>(H_MEMORY_pvMalloc(sizeof "/tmp/bench/RECORD"));
  std::memcpy(p, "/tmp/bench/RECORD", sizeof "/tmp/bench/RECORD");
  return p;
}
void NoMark(const char*, U8, POINT*, BOOLEAN*) {}
void Nothing(void) {}
void NoView(SR_VIEW_STATE) {}
BOOLEAN NoKeys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
S32 NoPriority(TASK) { return 0; }
ERC SetPriority(TASK, PRIORITY) { return 0; }
// The clock stands still, so the spacing of the pings comes from the time stamps given to Ping.
U64 Held(void) { return 1000; }
void NoSleep(U32) {}
BOOLEAN NoChart(LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
BOOLEAN NoBirdsEye(LAYER_ID) { return FALSE; }

void Services() {
  static bool done = false;
  if (done) return;
  done = true;
  opt_nolog = TRUE;
  // The process number in the name keeps two runs at the same time out of each other's files.
  s_board = (std::filesystem::temp_directory_path() / ("bench_sonar_record-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(s_board);
  // The handler runs before s_board is destroyed, because it is registered after that string was
  // constructed. The error_code form of remove_all reports a failure without throwing, which
  // during exit would end the program abnormally.
  std::atexit([] {
    std::error_code e;
    std::filesystem::remove_all(s_board, e);
  });
  // Set before HOSTFS_vInit is called below; keep this order.
  setenv("TOLVIN_BOARD", s_board.c_str(), 1);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  // Recording: the card folder in the board folder, nothing to show or mark. Playback: a held
  // clock, no sleeps, no chart shown, the history's column stores empty.
  static SONAR_SEAMS seams = {};
  seams.T_MMC_pcDeviceMakeDirectory = MakeFolder;
  seams.T_NAV_vHandleNamedMarkWithIcon = NoMark;
  seams.T_VIEW_vRecordingSaveComplete = Nothing;
  seams.T_MMC_vShowStatusLayer = Nothing;
  seams.U_KEYBOARD_bRegisterKeys = NoKeys;
  seams.L_TASK_GetPriority = NoPriority;
  seams.L_TASK_SetPriority = SetPriority;
  seams.L_CLOCK_qwGetTimeInMillis = Held;
  seams.L_CLOCK_Sleep = NoSleep;
  seams.T_NAV_bIsMyChartView = NoChart;
  seams.T_NAV_bIsMyBirdsEyeView = NoBirdsEye;
  seams.T_VIEW_vSetSRViewState = NoView;
  SONAR_vSetSeams(&seams);
  static const HOSTREC_HOOKS host = {Nothing, nullptr};  // no flush of the host's disks
  HOSTREC_vSetHooks(&host);
  T_N_HISTORY_vLinkColumnStores();
  for (size_t k = 0; k < s_samples.size(); k++) s_samples[k] = static_cast<U8>(k * 13);
}

// Closes whatever is open, drops the SFSR entry and opens a new recording. BM_ReadPing relies on
// the recording made after this being R00001.DAT. A failed open aborts, since there would be
// nothing to measure.
void Restart() {
  T_MMC_vCloseSonarMMCFiles(TRUE);
  H_DATABASE_vDeleteEntry(FCID("SFSR"));
  if (!T_MMC_bOpenSonarMMCFiles()) std::abort();
}

// The samples are borrowed from s_samples, so n must not exceed PING_MAX_SAMPLES. The caller
// supplies the time stamp in milliseconds.
PING_DESCRIPTOR Ping(U32 n, U32 ms) {
  PING_DESCRIPTOR p{};
  p.Beam = BEAM_200KHZ;
  p.u8Transducer = 26;
  p.u32NumberOfSamples = n;
  p.pu8RawSonarData = s_samples.data();
  p.u32SamplePeriodMicroSeconds = 27;
  p.u8TransmitCycles = 10;
  p.u32TimeStampMilliSeconds = ms;
  return p;
}

void BM_RecordPing(benchmark::State& state) {
  Services();
  const U32 n = static_cast<U32>(state.range(0));
  Restart();
  U32 ms = 0;
  int k = 0;
  {
    PING_DESCRIPTOR p = Ping(n, ms += 40);
    T_MMC_vSaveRawDataToMMC(&p);
    T_MMC_RECORD_STATUS s{};
    T_MMC_vGetRecordStatus(&s);
    // The status must show exactly one ping, which also proves that Restart began an empty
    // recording, and a last record as long as the head plus n samples.
    BENCH_vRequire(s.bOpen && s.u32Pings == 1 && s.u32LastRecordBytes == SONAR_RECORD_HEAD_BYTES + n,
                   "the ping's record was not written");
    k = 1;
  }
  for (auto _ : state) {
    // The checked ping above counts as the first, so the first recording is replaced after 255
    // pings. Later ones start from k = 0 and hold the full 256.
    if (++k == kPingsPerRecording) {
      state.PauseTiming();
      Restart();
      k = 0;
      state.ResumeTiming();
    }
    PING_DESCRIPTOR p = Ping(n, ms += 40);
    T_MMC_vSaveRawDataToMMC(&p);
  }
  T_MMC_vCloseSonarMMCFiles(TRUE);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (SONAR_RECORD_HEAD_BYTES + n));
}
BENCHMARK(BM_RecordPing)->Arg(2048)->Arg(20000)->Arg(71000);

// The reference: the same record and index bytes with fwrite (a buffered index stream).
void BM_FwritePing(benchmark::State& state) {
  Services();
  const size_t n = SONAR_RECORD_HEAD_BYTES + static_cast<size_t>(state.range(0));
  const std::string son = s_board + "/ref.son", idx = s_board + "/ref.idx";
  std::vector<U8> record(n, 0x5A);
  U8 entry[8] = {};
  FILE* f = nullptr;
  FILE* g = nullptr;
  // One short of the limit, so that the first pass of the loop reaches 256 and opens both files.
  // Until then f and g are null, which is why the closes in the loop test them.
  int k = kPingsPerRecording - 1;
  {
    FILE* probe = fopen(son.c_str(), "wb");
    // The order of the conditions matters: the file is closed before its size is read, because
    // buffered bytes may reach it only on closing.
    BENCH_vRequire(probe != nullptr && fwrite(record.data(), 1, n, probe) == n && fclose(probe) == 0 &&
                       std::filesystem::file_size(son) == n,
                   "fwrite wrote no record");
  }

  for (auto _ : state) {

    if (++k == kPingsPerRecording) {
      state.PauseTiming();
      if (f != nullptr) fclose(f);
      if (g != nullptr) fclose(g);
      f = fopen(son.c_str(), "wb");
      g = fopen(idx.c_str(), "wb");
      // Must come before the first write to the stream. Without a buffer each record is handed to
      // the system in its own pass instead of gathering in stdio.
      setvbuf(f, nullptr, _IONBF, 0);
      k = 0;
      state.ResumeTiming();
    }
    // The samples are copied into the record on each pass, behind its head, so that the reference
    // also pays for assembling the record.
    std::memcpy(record.data() + SONAR_RECORD_HEAD_BYTES, s_samples.data(), n - SONAR_RECORD_HEAD_BYTES);
    benchmark::DoNotOptimize(fwrite(record.data(), 1, n, f));
    benchmark::DoNotOptimize(fwrite(entry, 1, sizeof entry, g));
  }
  fclose(f);
  fclose(g);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_FwritePing)->Arg(2048)->Arg(20000)->Arg(71000);

// Reading: a recording of 256 pings of one beam read forward, started again at its end.
void BM_ReadPing(benchmark::State& state) {
  Services();
  const U32 n = static_cast<U32>(state.range(0));
  Restart();
  // Stamps run from 0 to 255 * 40 = 10,200 ms.
  for (U32 k = 0; k < kPingsPerRecording; k++) {
    PING_DESCRIPTOR p = Ping(n, k * 40);
    T_MMC_vSaveRawDataToMMC(&p);
  }
  T_MMC_vCloseSonarMMCFiles(FALSE);
  std::vector<U8> raw(PING_MAX_SAMPLES);
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_FORWARD, 2);
  // Puts playback back at the first ping: reset, open, then position for forward reading. It
  // serves before the check, after it and whenever the loop runs out of pings.
  auto open = [] {
    T_MMC_vResetPlayback();
    if (!T_MMC_bOpenPlaybackFile(TRUE, "/tmp/bench/RECORD/R00001.DAT")) std::abort();
    T_MMC_vSetFilePosition(nullptr, 0, PLAYBACK_MODE_FORWARD);
  };
  open();
  {
    PING_DESCRIPTOR p{};
    p.Beam = BEAM_NONE;
    p.pu8RawSonarData = raw.data();
    S32 wait = 0;
    BOOLEAN seek = FALSE;
    // Comparing the samples as well as their count shows that the data came back whole. The
    // reopening below makes the timed loop start at the first ping again.
    BENCH_vRequire(T_MMC_u32ReadPingFromMMC(&p, &wait, PLAYBACK_MODE_FORWARD, &seek) == PLAYBACK_READ_PING &&
                       p.u32NumberOfSamples == n && std::memcmp(raw.data(), s_samples.data(), n) == 0,
                   "the recording's first ping was not read back");
    open();
  }
  for (auto _ : state) {
    // The descriptor is built anew for each read, so nothing from the previous ping is carried
    // over.
    PING_DESCRIPTOR p{};
    p.Beam = BEAM_NONE;
    p.pu8RawSonarData = raw.data();
    S32 wait = 0;
    BOOLEAN seek = FALSE;
    if (T_MMC_u32ReadPingFromMMC(&p, &wait, PLAYBACK_MODE_FORWARD, &seek) != PLAYBACK_READ_PING) {
      state.PauseTiming();
      open();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(p.u32NumberOfSamples);
  }
  // The counterpart of the TRUE call in the open helper, made once reading is over.
  T_MMC_bOpenPlaybackFile(FALSE, nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (SONAR_RECORD_HEAD_BYTES + n));
}
BENCHMARK(BM_ReadPing)->Arg(2048)->Arg(20000)->Arg(71000);

// The reference: the same bytes with fseek and fread.
void BM_FreadPing(benchmark::State& state) {
  Services();
  const size_t n = SONAR_RECORD_HEAD_BYTES + static_cast<size_t>(state.range(0));
  const std::string son = s_board + "/ref.son";
  {
    // The whole file is built in memory, over 18 million bytes at 71,000 samples, and the block
    // scope releases it before timing starts. Opening with "wb" discards what an earlier benchmark
    // left under the same name.
    std::vector<U8> all(n * kPingsPerRecording, 0x5A);
    FILE* f = fopen(son.c_str(), "wb");
    fwrite(all.data(), 1, all.size(), f);
    fclose(f);
  }
  FILE* f = fopen(son.c_str(), "rb");
  std::vector<U8> buffer(n);
  // The buffer starts as zeros, so 0x5A in its last byte shows that a full record was read.
  BENCH_vRequire(f != nullptr && fread(buffer.data(), 1, n, f) == n && buffer[n - 1] == 0x5A, "fread read no record");

  size_t k = 0;
  for (auto _ : state) {
    // Walks through the records in order and wraps after the last: pass 256 seeks to offset 0
    // again, pass 257 to n.
    fseek(f, static_cast<long>((k++ % kPingsPerRecording) * n), SEEK_SET);
    benchmark::DoNotOptimize(fread(buffer.data(), 1, n, f));
  }
  fclose(f);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_FreadPing)->Arg(2048)->Arg(20000)->Arg(71000);

}  // namespace
