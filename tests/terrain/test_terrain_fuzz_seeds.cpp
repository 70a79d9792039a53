// The seeds of fuzz_terrain_files through the target's body, cut short and bent: every run
// ends with every tile released, every block back in the cache and no file open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/terrain_fuzz.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_dataset.h"

namespace {

void Feed(const std::string& bytes) {
  TERRAIN_FUZZ_vFiles(reinterpret_cast<const U8*>(bytes.data()), bytes.size());
  EXPECT_EQ(gDatasetMgr.loadedTiles, 0);
  EXPECT_EQ(gBlockCache.used, 0);
}

TEST(TerrainFuzzSeeds, EverySeedRunsThroughTheTarget) {
  const std::vector<FuzzSeed> seeds = TEST_TerrainFileSeeds();
  ASSERT_EQ(seeds.size(), 8u);
  for (const FuzzSeed& s : seeds) Feed(s.bytes);
  for (const FuzzSeed& s : seeds) {
    for (size_t cut : {size_t{9}, size_t{120}, size_t{400}, s.bytes.size() / 2, s.bytes.size() - 1}) Feed(s.bytes.substr(0, cut));
    // Every fourth byte of the tile file bent.
    std::string bent = s.bytes;
    for (size_t at = 8 + 300; at < bent.size(); at += 4) bent[at] = static_cast<char>(bent[at] ^ 0x5A);
    Feed(bent);
  }
}

}  // namespace
