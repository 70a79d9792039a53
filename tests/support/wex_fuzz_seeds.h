// Seeds of fuzz_wex_file and the layout of its input: one byte n (its low two bits: the number of
// segment files, 0-3), then n + 1 parts, each a 4-byte little-endian length and that many bytes
// (the main file, then segments 1 to n; a length past the input takes what is left), then 4-byte
// little-endian indexes for the tables' AtIndex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"
#include "support/wex_writer.h"

struct WEX_FUZZ_INPUT {
  std::vector<WexBytes> files;  // main file, then segments
  std::vector<uint32_t> indexes;
};

std::string TEST_WexFuzzEncode(const WEX_FUZZ_INPUT& in);
WEX_FUZZ_INPUT TEST_WexFuzzDecode(const uint8_t* data, size_t size);
std::vector<FuzzSeed> TEST_WexFileSeeds(void);
