// Vector-tile chart files placed on the test's board folder.
#include "support/wex_board.h"

#include <cstdio>
#include <filesystem>

#include "board/host/hostfs.h"

void TEST_vWexBoard(void) {
  // The static's initialiser runs on the first call alone, so later calls leave the board folder
  // as it is.
  static const bool done = [] {
    HOSTFS_vReadSettings();
    HOSTFS_vInit();
    return true;
  }();
  (void)done;
}

std::string TEST_WexHost(const std::string& unitPath) {
  TEST_vWexBoard();
  char host[4096];
  // An empty string stands for a path that cannot be resolved; TEST_bWexPut tests for it.
  if (!HOSTFS_bResolve(unitPath.c_str(), host, sizeof host)) return {};
  return host;
}

bool TEST_bWexPut(const std::string& unitPath, const WexBytes& bytes) {
  const std::string host = TEST_WexHost(unitPath);
  if (host.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
  FILE* f = std::fopen(host.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so the file is closed even after a short write, and a
  // failure while flushing counts too.
  return std::fclose(f) == 0 && ok;
}

bool TEST_bWexPutFiles(const std::string& unitPath, const std::vector<WexBytes>& files) {
  // Runs over at least four names, so a one-file chart also removes segments 1 to 3 left by a
  // larger one.
  for (size_t n = 0; n < files.size() || n < 4; n++) {
    const std::string name = WEX_SegmentName(unitPath, static_cast<int>(n));
    // The main file, index 0, is written even when it is empty.
    if (n < files.size() && (n == 0 || !files[n].empty())) {
      if (!TEST_bWexPut(name, files[n])) return false;
    } else {
      std::error_code ec;
      std::filesystem::remove(TEST_WexHost(name), ec);
    }
  }
  return true;
}

bool TEST_bWexPutDescription(const std::string& unitPath, const std::string& description) {
  WexWriter w;
  std::string error;
  if (!WEX_bParseDescription(description, "test", ".", &w, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return TEST_bWexPutFiles(unitPath, w.Build());
}
