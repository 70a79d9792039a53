// SD cards: buffered writes and reads with seeks beside plain stdio calls of the same sizes,
// and the card chooser with two cards. A card is a host folder mounted at "/mnt/mmc0" and
// "/mnt/mmc1" through the host's slots, inside a board folder of the benchmark's own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "unit/cards/t_mmc.h"
#include "board/util/u_mmc.h"
#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"

#include "bench_check.h"

namespace {

// Times a 64 MiB write in 4 KiB calls and a read pattern with backward seeks, each through the
// buffered card layer and through stdio, and then the choice between two cards. Every benchmark
// first calls s_vSetUp, which mounts two host folders as cards once per process. The read
// benchmarks share WRITE.BIN, left by the buffered write or made on demand, so they also work when
// run alone. Opening and closing lie inside the timed loops, so flushing the last buffered bytes
// is part of the cost.
constexpr size_t kTotal = 64u << 20;
// kCall must divide kTotal, since the write loops issue only full calls: here 16,384 of them.
constexpr size_t kCall = 4096;

// The order matters: the folders exist before they are inserted, and the slots are filled before
// the mounts. The flag is a plain bool, so calls must come from one thread.
void s_vSetUp(void) {
  static bool done = false;
  if (done) return;
  done = true;
  // The process id keeps the folders of two simultaneous runs apart.
  std::string base = std::filesystem::temp_directory_path() / ("tolvin-bench-cards-" + std::to_string(getpid()));
  std::filesystem::create_directories(base + "/card0");
  std::filesystem::create_directories(base + "/card1");
  setenv("TOLVIN_BOARD", (base + "/board").c_str(), 1);
  HOSTFS_vReadSettings();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  HOSTFS_vInit();
  SD_SLOTS_vStart();
  SD_SLOTS_bInsert(0, (base + "/card0").c_str(), nullptr);
  SD_SLOTS_bInsert(1, (base + "/card1").c_str(), nullptr);
  HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r");
  // The second slot's device is number 2, while its mount point is number 1.
  HOSTFS_mount("/dev/mmcblk2p1", "/mnt/mmc1", "msdos", 0, "check=r");
}

// The size of a card file, -1 when it is missing.
long s_lFileBytes(const char* pUnitPath) {
  FILE* file = HOSTFS_fopen(pUnitPath, "rb");
  if (file == nullptr) return -1;
  fseek(file, 0, SEEK_END);
  const long n = ftell(file);
  fclose(file);
  return n;
}

// The 64 MiB file the read benchmarks read, written here when an earlier benchmark has not.
void s_vWriteFileToRead(void) {
  // The size is the only test. That is enough because both writers of this file fill it with 0x5A,
  // and a file of another size is truncated and written again.
  if (s_lFileBytes("/mnt/mmc0/WRITE.BIN") == static_cast<long>(kTotal)) return;
  std::vector<Byte> chunk(kCall, 0x5A);
  FILE* file = HOSTFS_fopen("/mnt/mmc0/WRITE.BIN", "wb");
  BENCH_vRequire(file != nullptr, "the card file could not be made");
  for (size_t done = 0; done < kTotal; done += kCall) fwrite(chunk.data(), 1, kCall, file);
  fclose(file);
}

void BM_BufferedWrite64MiB(benchmark::State& state) {
  s_vSetUp();
  std::vector<Byte> chunk(kCall, 0x5A);
  {
    BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen("/mnt/mmc0/WRITE.BIN", "wb", nullptr, 0);
    BENCH_vRequire(p != nullptr, "the card file could not be opened");
    for (size_t done = 0; done < kTotal; done += kCall) U_MMC_nBufferedWrite(chunk.data(), kCall, p);
    U_MMC_nBufferedClose(p);
    // The size is taken after the close, since bytes may still sit in the buffer before it.
    BENCH_vRequire(s_lFileBytes("/mnt/mmc0/WRITE.BIN") == static_cast<long>(kTotal), "the file does not hold its 64 MiB");
  }
  for (auto _ : state) {
    // Mode "wb" empties the file, so each iteration writes all 64 MiB again.
    BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen("/mnt/mmc0/WRITE.BIN", "wb", nullptr, 0);
    for (size_t done = 0; done < kTotal; done += kCall) U_MMC_nBufferedWrite(chunk.data(), kCall, p);
    U_MMC_nBufferedClose(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}
BENCHMARK(BM_BufferedWrite64MiB)->Unit(benchmark::kMillisecond);

// Reference: fwrite of the same 4 KiB calls on a default stdio stream.
void BM_FwriteReference64MiB(benchmark::State& state) {
  s_vSetUp();
  std::vector<Byte> chunk(kCall, 0x5A);
  {
    // A file of its own leaves WRITE.BIN untouched for the read benchmarks.
    FILE* file = HOSTFS_fopen("/mnt/mmc0/FWRITE.BIN", "wb");
    BENCH_vRequire(file != nullptr, "the card file could not be opened");
    for (size_t done = 0; done < kTotal; done += kCall) fwrite(chunk.data(), 1, kCall, file);
    fclose(file);
    BENCH_vRequire(s_lFileBytes("/mnt/mmc0/FWRITE.BIN") == static_cast<long>(kTotal), "the file does not hold its 64 MiB");
  }
  for (auto _ : state) {
    FILE* file = HOSTFS_fopen("/mnt/mmc0/FWRITE.BIN", "wb");
    for (size_t done = 0; done < kTotal; done += kCall) fwrite(chunk.data(), 1, kCall, file);
    fclose(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}
BENCHMARK(BM_FwriteReference64MiB)->Unit(benchmark::kMillisecond);

// Reads of 1,000 bytes, every eighth preceded by a seek back 500 bytes.
void BM_BufferedReadWithSeeks(benchmark::State& state) {
  s_vSetUp();
  std::vector<char> out(1000);
  s_vWriteFileToRead();
  {
    BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen("/mnt/mmc0/WRITE.BIN", "rb", nullptr, 0);
    // The last byte is checked too, so a full count with an unfilled buffer does not pass.
    BENCH_vRequire(p != nullptr && U_MMC_nBufferedRead(out.data(), 1000, p) == 1000 && out[999] == 0x5A, "the file read nothing");
    U_MMC_nBufferedClose(p);
  }
  for (auto _ : state) {
    BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen("/mnt/mmc0/WRITE.BIN", "rb", nullptr, 0);
    for (int i = 0; i < 20000; i++) {
      // Eight reads and one seek advance 8 × 1,000 - 500 = 7,500 bytes, so 20,000 reads end at
      // 18,750,000, well inside the file. The first seek comes at offset 7,000, so the position
      // never falls below zero.
      if (i % 8 == 7) U_MMC_nBufferedSeek(p, -500, SEEK_CUR);
      U_MMC_nBufferedRead(out.data(), 1000, p);
    }
    U_MMC_nBufferedClose(p);
  }
}
BENCHMARK(BM_BufferedReadWithSeeks)->Unit(benchmark::kMillisecond);

// Reference: fread and fseek of the same pattern.
void BM_FreadReferenceWithSeeks(benchmark::State& state) {
  s_vSetUp();
  std::vector<char> out(1000);
  s_vWriteFileToRead();
  {
    FILE* file = HOSTFS_fopen("/mnt/mmc0/WRITE.BIN", "rb");
    BENCH_vRequire(file != nullptr && fread(out.data(), 1, 1000, file) == 1000, "the file read nothing");
    fclose(file);
  }
  for (auto _ : state) {
    FILE* file = HOSTFS_fopen("/mnt/mmc0/WRITE.BIN", "rb");
    for (int i = 0; i < 20000; i++) {
      if (i % 8 == 7) fseek(file, -500, SEEK_CUR);
      benchmark::DoNotOptimize(fread(out.data(), 1, 1000, file));
    }
    fclose(file);
  }
}
BENCHMARK(BM_FreadReferenceWithSeeks)->Unit(benchmark::kMillisecond);

void BM_ChooserTwoCards(benchmark::State& state) {
  s_vSetUp();
  // Both slots are marked present and writable, so the chooser has two candidates.
  for (S32 slot = 0; slot < 2; slot++) T_MMC_vSetCardFlags(slot, CARD_FLAG_CARD_PRESENT | CARD_FLAG_WRITE_ENABLED);
  // The two arrays run in parallel, a size for each name, and end with nullptr and 0.
  char* list[] = {const_cast<char*>("SNAPSHOT"), const_cast<char*>("IMAGES"), nullptr};
  U32 sizes[] = {1843254, 4096, 0};
  {
    char* path = T_MMC_pcDeviceMakeDirectory(list, sizes);
    BENCH_vRequire(path != nullptr, "no card was chosen");
    H_MEMORY_vFree(path);
  }
  for (auto _ : state) {

    char* path = T_MMC_pcDeviceMakeDirectory(list, sizes);
    benchmark::DoNotOptimize(path);
    // The caller owns the returned path. Freeing it here stops memory growing with the iterations,
    // and puts the free into the measured time.
    if (path != nullptr) H_MEMORY_vFree(path);
  }
}
BENCHMARK(BM_ChooserTwoCards);

}  // namespace
