// A change list ("nav.change") as a start meets it after a reset: the bytes are the list, beside
// a record and a temporary record in each folder. Finishing it must touch only record files of
// the four folders by their indexes, and leave no list behind, whole or not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/host/hostfs.h"
#include "core/service/l_mutex.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "support/fuzz_folder.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string s_host(const std::string& unitPath) {
  char host[4096];
  Check(HOSTFS_bResolve(unitPath.c_str(), host, sizeof host));
  return host;
}

void s_setUp(void) {
  static bool done = false;
  if (done) return;
  done = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_change_XXXXXX";
  char* board = boardPattern.data();
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  MUTEX_Init();
  T_NAV_NVRAM_vSetScanObserver(nullptr, FALSE);
  std::filesystem::create_directories(s_host(T_NAV_NVRAM_pcRoot()));
  T_NAV_NVRAM_vInit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_setUp();
  const std::string root = s_host(T_NAV_NVRAM_pcRoot());
  for (const char* folder : {"wpts", "routes", "tracks", "rovelos"}) {
    std::ofstream(root + "/" + folder + "/3.tmp") << "new";
    std::ofstream(root + "/" + folder + "/4") << "old";
  }
  std::ofstream(root + "/nav.change", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  T_NAV_NVRAM_vFinishChange();
  Check(!std::filesystem::exists(root + "/nav.change"));
  // Only the five folders stay in the root, and nothing but record names and temporary records
  // in them.
  for (const auto& e : std::filesystem::directory_iterator(root)) {
    const std::string name = e.path().filename();
    Check(e.is_directory() && (name == "wpts" || name == "routes" || name == "tracks" || name == "rovelos" ||
                               name == "cr_track"));
    for (const auto& f : std::filesystem::directory_iterator(e.path())) {
      const std::string file = f.path().filename();
      Check(file == "3" || file == "4" || file == "3.tmp");
      std::filesystem::remove(f.path());
    }
  }
  return 0;
}
