// One fishing-area lake folder from the input (layout: tests/support/sfs_fuzz.h): "data.qb",
// "grid.txt", "fish.xml" and "preview.bmp" written into a board folder; then a card load, a
// cache load, the species listing, a species and an advanced search with criteria from the
// input, a box query and the overlay into a 64 x 64 bitmap. No card file may crash or hang the
// engine.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "support/fuzz_folder.h"
#include "support/sfs_fuzz.h"

namespace {

void s_setUp(void) {
  static bool done = false;
  if (done) return;
  done = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_sfs_lake_XXXXXX";
  char* board = boardPattern.data();
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  MUTEX_Init();
  H_DATABASE_vInit();
  // The engine's progress lines are not wanted here.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_setUp();
  SFS_FUZZ_vRun(data, size);
  return 0;
}
