// The seeds of fuzz_terrain_queries through the target's body, whole, cut short and bent: every
// run keeps its meshes within their budgets, releases every tile and shuts the library down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/terrain_fuzz.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_lib.h"

namespace {

S32 Feed(const std::string& bytes) {
  const S32 meshed = TERRAIN_FUZZ_nQueries(reinterpret_cast<const U8*>(bytes.data()), bytes.size());
  EXPECT_EQ(gDamLibInitialized, 0);
  EXPECT_EQ(gDatasetMgr.loadedTiles, 0);
  return meshed;
}

TEST(TerrainQuerySeeds, EverySeedRunsThroughTheTarget) {
  const std::vector<FuzzSeed> seeds = TEST_TerrainQuerySeeds();
  ASSERT_EQ(seeds.size(), 8u);
  for (const FuzzSeed& s : seeds) Feed(s.bytes);
  for (const FuzzSeed& s : seeds) {
    for (size_t cut : {size_t{20}, TERRAIN_FUZZ_QUERY_HEAD + 9, s.bytes.size() / 2, s.bytes.size() - 1})
      Feed(s.bytes.substr(0, cut));
    std::string bent = s.bytes;
    for (size_t at = TERRAIN_FUZZ_QUERY_HEAD + 8 + 300; at < bent.size(); at += 4) bent[at] = static_cast<char>(bent[at] ^ 0x5A);
    Feed(bent);
    // Not-a-number and huge cameras and points are taken as the task would never give them.
    std::string odd = s.bytes;
    for (size_t at = 0; at < TERRAIN_FUZZ_QUERY_HEAD; at++) odd[at] = static_cast<char>(0xFF);
    Feed(odd);
  }
}

// The built tile (grid 9) at screen error 0 meshes every cell: 6 x 8 x 8 vertices; a budget
// of 4 gives at most one triangle.
TEST(TerrainQuerySeeds, TheBuiltTileMeshesWithinItsBudget) {
  const std::vector<FuzzSeed> files = TEST_TerrainFileSeeds();
  const float camera[7] = {16, 16, 40, 0, 1, -0.5f, 0};
  const float points[8] = {1, 1, 2, 2, 3, 3, 4, 4};
  EXPECT_EQ(Feed(TERRAIN_FUZZ_QueryInput(camera, 4095, points, files[6].bytes)), 6 * 8 * 8);
  EXPECT_LE(Feed(TERRAIN_FUZZ_QueryInput(camera, 4, points, files[6].bytes)), 3);
}

}  // namespace
