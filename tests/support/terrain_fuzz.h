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
// The body of fuzz_terrain_queries. Input: TERRAIN_FUZZ_QUERY_HEAD bytes of query parameters
// (little-endian: camera X, Y, Z and view direction X, Y, Z as floats; the screen error as a
// float; the vertex budget as a U16 (taken modulo 4096); four query points as float pairs), then
// the input of fuzz_terrain_files. The dataset is opened through the library interface as the 3D
// chart task does; every tile is loaded, meshed in every form (float and fixed, lists and strips)
// within its budget, asked for Z at the points and walked by a profile through them.
constexpr size_t TERRAIN_FUZZ_QUERY_HEAD = 7 * 4 + 2 + 8 * 4;
// Answers the vertices of the float meshes (lists) of every tile together.
S32 TERRAIN_FUZZ_nQueries(const U8* data, size_t size);
std::string TERRAIN_FUZZ_QueryInput(const float camera[7], U16 budget, const float points[8], const std::string& files);
// Seeds of fuzz_terrain_queries: the file seeds under a few cameras and budgets.
std::vector<FuzzSeed> TEST_TerrainQuerySeeds(void);
// The input of three files.
std::string TERRAIN_FUZZ_Input(const std::vector<U8>& info, const std::vector<U8>& tile, const std::vector<U8>& links);
// Seeds from terrain_writer and terrain_builder: every record flag form and layout, each block
// kind, supertiles, auxiliary records, links.
std::vector<FuzzSeed> TEST_TerrainFileSeeds(void);
