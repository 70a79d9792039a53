// The body of fuzz_terrain_files, shared with the test that runs its seeds.
//
// Input: bytes 0-3 the info file's length, bytes 4-7 the tile file's length (little-endian),
// then the info file, the tile file and, in the rest, the texture link file. They are written
// into a scratch folder of the board as DATA.DDS, T0.dam and T0.tdm (the same bytes: tile and
// supertile named "T0") and DATA.D2T. The dataset is opened, every tile loaded with every stage
// and block, every record of both trees walked, every link read.
#pragma once

#include <cstddef>
#include <vector>

#include "base/types.h"
#include "support/fuzz_seeds.h"

void TERRAIN_FUZZ_vFiles(const U8* data, size_t size);
// The input of three files.
std::string TERRAIN_FUZZ_Input(const std::vector<U8>& info, const std::vector<U8>& tile, const std::vector<U8>& links);
// Seeds from terrain_writer and terrain_builder: every record flag form and layout, each block
// kind, supertiles, auxiliary records, links.
std::vector<FuzzSeed> TEST_TerrainFileSeeds(void);
