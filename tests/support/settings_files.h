// Settings files written from their documented layout, and board files by unit path: the
// fixtures of the settings-file, NVRAM-task and profile tests and of the fuzz seeds.
//
// "nvr_entries.dat": the 32-bit value of slot n, little-endian, at byte 4 x n.
// "nvr_statbit.dat": 5,836 bytes, 1,459 little-endian words; bit n % 32 of word n / 32 is
// set when slot n holds a value. Slots: "S" c1 c2 c3 is 1296 v(c1) + 36 v(c2) + v(c3) with
// v of 0-9 = 0..9 and A-Z = 10..35; "NVER" 46,656, "CREV" 46,657, "FFST" 46,658.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> TEST_Bytes;

struct TEST_NvrImage {
  TEST_Bytes statbit = TEST_Bytes(5836, 0);
  TEST_Bytes entries;
  // Stores value at slot (the entries file grows to hold it) and sets the slot's bit.
  void vSet(uint32_t slot, uint32_t value);
  // Sets only the bit of a slot (a value the entries file may not hold).
  void vSetBit(uint32_t slot);
};

// The slot of "S" + three characters of 0-9/A-Z, computed the documented way.
uint32_t TEST_u32SSlot(const char* id);

// The host path of a unit path inside this test's board folder.
std::string TEST_BoardPath(const std::string& unitPath);
// Whole file by unit path; empty when missing. *exists tells a missing file from an empty one.
TEST_Bytes TEST_ReadBoardFile(const std::string& unitPath, bool* exists = nullptr);
bool TEST_WriteBoardFile(const std::string& unitPath, const TEST_Bytes& bytes);
bool TEST_BoardFileExists(const std::string& unitPath);
// Removes a unit path (file or folder tree); missing is fine.
void TEST_RemoveBoardPath(const std::string& unitPath);

// Little-endian words of a byte image.
uint32_t TEST_u32LE(const TEST_Bytes& bytes, size_t offset);
TEST_Bytes TEST_LE32(uint32_t value);

// Writes both settings files of an image into the root folder "/usr/tolvin".
bool TEST_WriteNvrImage(const TEST_NvrImage& image, const std::string& root = "/usr/tolvin");
