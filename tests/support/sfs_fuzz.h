// The input of fuzz_sfs_lake and its seeds: "SFZ1", four little-endian 32-bit lengths, then
// "data.qb", "grid.txt", "fish.xml" and "preview.bmp" of one lake folder; the bytes after them
// choose the search criteria.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

struct SFS_FUZZ_PARTS {
  std::string archive, grid, fishXml, preview, criteria;
};

// False when the input is not of the layout (the lengths run past it).
bool SFS_FUZZ_bSplit(const uint8_t* data, size_t size, SFS_FUZZ_PARTS* pParts);
std::string SFS_FUZZ_Join(const SFS_FUZZ_PARTS& parts);
// One run over an input: the lake folder written onto the board's "/usr/tolvin/qbtest/fz",
// a card load, a cache load, the species listing, both searches, a box query and the overlay
// into a 64 x 64 bitmap. The board and the data store must be set up.
void SFS_FUZZ_vRun(const uint8_t* data, size_t size);
// Seeds made by the lake-card generator.
std::vector<FuzzSeed> SFS_FUZZ_Seeds(void);
