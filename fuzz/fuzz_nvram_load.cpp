// The settings-file reader on arbitrary files: the input is two little-endian bytes giving the
// length of "nvr_statbit.dat", its bytes, then the bytes of "nvr_entries.dat". The enumeration
// must give exactly the slots whose bit is set (within the first 5,836 bytes of the map) and
// whose 4 value bytes the entries file holds, with those values, and every read stays within
// the files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_nvram.h"
#include "core/service/l_utils.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/" + name;
  FILE* file = HOSTFS_fopen(path.c_str(), "wb");
  Check(file != nullptr);
  if (size > 0) Check(fwrite(data, 1, size, file) == size);
  fclose(file);
}

char Digit(uint32_t value) { return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10); }

uint32_t SId(uint32_t slot) {
  return static_cast<uint32_t>('S') | static_cast<uint32_t>(Digit(slot / 1296)) << 8 |
         static_cast<uint32_t>(Digit(slot / 36 % 36)) << 16 | static_cast<uint32_t>(Digit(slot % 36)) << 24;
}

// The files live in a board folder of the run's own, removed when the run ends.
std::string s_board;
void RemoveBoard(void) {
  std::error_code ignored;
  std::filesystem::remove_all(s_board, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  s_board = std::filesystem::temp_directory_path().string() + "/tolvin-fuzz-nvram-" + std::to_string(getpid());
  setenv("TOLVIN_BOARD", s_board.c_str(), 1);
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  atexit(RemoveBoard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t mapLength = data[0] | static_cast<size_t>(data[1]) << 8;
  if (mapLength > size - 2) mapLength = size - 2;
  const uint8_t* map = data + 2;
  const uint8_t* entries = map + mapLength;
  size_t entriesLength = size - 2 - mapLength;

  H_NVRAM_vCloseFiles();
  WriteFile("nvr_statbit.dat", map, mapLength);
  WriteFile("nvr_entries.dat", entries, entriesLength);

  // The slots the files hold, found the slow way.
  std::vector<std::pair<uint32_t, uint32_t>> expectedS, expectedF;
  for (uint32_t slot = 0; slot < 1459 * 32; slot++) {
    size_t byte = slot / 8;
    if (byte >= mapLength || !(map[byte] >> (slot % 8) & 1)) continue;
    size_t offset = static_cast<size_t>(slot) * 4;
    if (offset + 4 > entriesLength) continue;
    uint32_t value = entries[offset] | entries[offset + 1] << 8 | entries[offset + 2] << 16 |
                     static_cast<uint32_t>(entries[offset + 3]) << 24;
    (slot < 46656 ? expectedS : expectedF).push_back({slot, value});
  }

  NVR_STATE state = H_NVRAM_eInit();
  Check(state == (mapLength == 0 ? STATE_VIRGIN : STATE_ACTIVE));
  NVR_ENTRY entry = {};
  size_t count = 0;
  for (uint32_t i = 0; H_NVRAM_bReadSEntry(i, &entry); i++) {
    Check(count < expectedS.size());
    Check(entry.id == SId(expectedS[count].first));
    Check(entry.data.u64Raw == expectedS[count].second);
    NVR_ENTRY again = {entry.id, DB_VALUE_U32(0)};
    Check(H_NVRAM_bGetItemByID(&again) && again.data.u32Val == expectedS[count].second);
    count++;
  }
  Check(count == expectedS.size());
  static const uint32_t fixedIds[3] = {FCID("NVER"), FCID("CREV"), FCID("FFST")};
  count = 0;
  for (uint32_t i = 0; H_NVRAM_bReadFEntry(i, &entry); i++) {
    Check(count < expectedF.size());
    uint32_t bit = expectedF[count].first - 46656;
    Check(entry.id == (bit < 3 ? fixedIds[bit] : 0xFFFFFFFFu));
    Check(entry.data.u64Raw == expectedF[count].second);
    count++;
  }
  Check(count == expectedF.size());
  for (uint32_t index = 0; index < 21; index++) H_NVRAM_bReadUnitHeaderEntry(index, &entry);
  return 0;
}
