// Writes a page file at a unit path (in the test's board folder).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "board/host/hostfs.h"

inline std::string WriteUnitFile(const char* unitPath, const std::string& bytes) {
  char host[1024];
  if (!HOSTFS_bResolve(unitPath, host, sizeof host)) return {};
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary) << bytes;
  return host;
}
