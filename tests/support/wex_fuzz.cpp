// The driver shared by the vector-tile fuzz targets.
#include "support/wex_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "support/fuzz_folder.h"

namespace {
// Doubles as the started flag: while it is empty, WEX_FUZZ_sStart still has its setup to do.
// WEX_FUZZ_vWriteFiles puts it in front of each name, so the start call has to come first.
std::string s_hostFolder;
}

const std::string& WEX_FUZZ_sStart(const char* tag) {
  if (!s_hostFolder.empty()) return s_hostFolder;
  std::string pattern = FUZZ_sFolderRoot() + "/" + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", pattern.c_str(), 1);
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  char host[4096];
  if (!HOSTFS_bResolve("/tmp/wex", host, sizeof host)) std::abort();
  s_hostFolder = host;
  std::filesystem::create_directories(s_hostFolder);
  // The error_code overload keeps a failed removal from throwing; an exception leaving an exit
  // handler would end in std::terminate.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(HOSTFS_pcBoardRoot(), ec);
  });
  // The library's lines (theme switches, text hints, layer notes) are not wanted.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return s_hostFolder;
}

void WEX_FUZZ_vWriteFiles(const std::string& name, const std::vector<WexBytes>& files) {
  // Runs over segments 0 to 3 even for a single file, so that segments 1 to 3 left by an earlier,
  // longer input do not get read with the new one.
  for (size_t n = 0; n < 4 || n < files.size(); n++) {
    const std::string host = WEX_SegmentName(s_hostFolder + "/" + name, static_cast<int>(n));
    std::error_code ec;
    std::filesystem::remove(host, ec);
    if (n >= files.size()) continue;
    FILE* f = std::fopen(host.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(files[n].data(), 1, files[n].size(), f);
    std::fclose(f);
  }
}
