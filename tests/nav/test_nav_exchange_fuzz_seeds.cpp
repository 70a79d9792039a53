// The seeds of the exchange fuzz targets run through the targets' bodies (which trap on a
// broken check), and the committed corpora are the seeds the generator writes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/fuzz_seeds.h"
#include "support/nav_exchange_fuzz.h"

namespace {

std::string Corpus(const std::string& target, const std::string& name) {
  std::ifstream in(std::string(TOLVIN_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NavExchangeFuzzSeeds, EverySeedPassesItsTarget) {
  const struct {
    const char* target;
    void (*body)(const uint8_t*, size_t);
    size_t atLeast;
  } targets[] = {{"fuzz_nav_exchange_item", NAV_EXCHANGE_FUZZ_vItem, 10},
                 {"fuzz_nav_import", NAV_EXCHANGE_FUZZ_vImport, 5},
                 {"fuzz_nav_pclink_receive", NAV_EXCHANGE_FUZZ_vPcLink, 4},
                 {"fuzz_nav_peer_slice", NAV_EXCHANGE_FUZZ_vPeerSlice, 5}};
  for (const auto& t : targets) {
    const std::vector<FuzzSeed> seeds = TEST_FuzzSeeds(t.target);
    EXPECT_GE(seeds.size(), t.atLeast) << t.target;
    for (const FuzzSeed& seed : seeds) {
      t.body(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
      EXPECT_EQ(Corpus(t.target, seed.name), seed.bytes) << t.target << " " << seed.name;
      // The card the harness builds is found and read.
      if (seed.name == "full_export") {
        EXPECT_EQ(std::string(NAV_EXCHANGE_FUZZ_pcLastNote()), "Loaded 1 tracks, 2 waypoints, 1 routes, 1 groups and 1 rovelos");
      }
    }
  }
}

}  // namespace
