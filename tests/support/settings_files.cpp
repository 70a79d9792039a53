/*
 * Builds the two settings files in memory and moves whole files in and out of the test's board
 * folder. TEST_NvrImage collects values and their bits, and TEST_WriteNvrImage stores both parts.
 * File access goes through TEST_BoardPath, which maps a unit path to a host path.
 */
#include "support/settings_files.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "board/host/hostfs.h"

namespace {

// Other characters, lower-case letters included, count as 0.
uint32_t s_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A' + 10);
  return 0;
}

}  // namespace

// Bytes match the file's little-endian words: slot 46,657 is bit 1 of byte 5,832, the first byte
// of word 1,458. Slots beyond the bitmap are ignored.
void TEST_NvrImage::vSetBit(uint32_t slot) {
  size_t byte = slot / 8;
  if (byte < statbit.size()) statbit[byte] = static_cast<uint8_t>(statbit[byte] | (1u << (slot % 8)));
}

// Slots skipped on the way read as 0 but keep their bits clear, so they still count as unset.
void TEST_NvrImage::vSet(uint32_t slot, uint32_t value) {
  size_t offset = static_cast<size_t>(slot) * 4;
  if (entries.size() < offset + 4) entries.resize(offset + 4, 0);
  for (int i = 0; i < 4; i++) entries[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  vSetBit(slot);
}

// id needs four characters, and the first is not looked at. "S0A1" gives 0 + 360 + 1 = 361.
uint32_t TEST_u32SSlot(const char* id) { return 1296 * s_digit(id[1]) + 36 * s_digit(id[2]) + s_digit(id[3]); }

// An unresolved path comes back empty, which the callers then treat as a file that cannot be
// opened or does not exist.
std::string TEST_BoardPath(const std::string& unitPath) {
  char host[PATH_MAX];
  if (!HOSTFS_bResolve(unitPath.c_str(), host, sizeof host)) return std::string();
  return host;
}

TEST_Bytes TEST_ReadBoardFile(const std::string& unitPath, bool* exists) {
  TEST_Bytes bytes;
  FILE* file = fopen(TEST_BoardPath(unitPath).c_str(), "rb");
  if (exists != nullptr) *exists = file != nullptr;
  if (file == nullptr) return bytes;
  uint8_t buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(file);
  return bytes;
}

// Creates missing parent folders and replaces an existing file. A folder error is ignored because
// the open then fails.
bool TEST_WriteBoardFile(const std::string& unitPath, const TEST_Bytes& bytes) {
  std::string path = TEST_BoardPath(unitPath);
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so the file is closed even after a short write; it also flushes, so its
  // result can reveal a failed write.
  return fclose(file) == 0 && written;
}

bool TEST_BoardFileExists(const std::string& unitPath) {
  std::error_code ignored;
  return std::filesystem::exists(TEST_BoardPath(unitPath), ignored);
}

void TEST_RemoveBoardPath(const std::string& unitPath) {
  std::error_code ignored;
  std::filesystem::remove_all(TEST_BoardPath(unitPath), ignored);
}

// Fewer than four bytes left gives 0xDEADBEEF, which a stored word could equal too. The casts keep
// a top byte of 0x80 or more from overflowing int when shifted.
uint32_t TEST_u32LE(const TEST_Bytes& bytes, size_t offset) {
  if (offset + 4 > bytes.size()) return 0xDEADBEEF;
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

TEST_Bytes TEST_LE32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

// If the bitmap cannot be written, the entries file is left as it was.
bool TEST_WriteNvrImage(const TEST_NvrImage& image, const std::string& root) {
  return TEST_WriteBoardFile(root + "/nvr_statbit.dat", image.statbit) &&
         TEST_WriteBoardFile(root + "/nvr_entries.dat", image.entries);
}
