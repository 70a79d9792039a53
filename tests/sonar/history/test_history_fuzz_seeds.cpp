// The seeds of fuzz_sonar_settings through the code they feed, and a few hostile inputs made
// here: every bound holds.
#include <gtest/gtest.h>

#include <string>

#include "support/fuzz_seeds.h"
#include "support/history_fuzz.h"

namespace {

TEST(HistoryFuzzSeeds, EverySeedKeepsTheBounds) {
  HISTORY_FUZZ_vInit();
  const std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_sonar_settings");
  ASSERT_GE(seeds.size(), 6u);
  for (const FuzzSeed& s : seeds)
    EXPECT_TRUE(HISTORY_FUZZ_bRun(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size())) << s.name;
  // Every item with every byte pattern of value.
  std::string all;
  for (size_t k = 0; k < HISTORY_FUZZ_Items().size(); k++) {
    for (uint32_t v : {0u, 0xFFFFFFFFu, 0x7FC00000u, 0x80000000u}) {
      all.push_back(static_cast<char>(k));
      for (int i = 0; i < 4; i++) all.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
  }
  for (size_t at = 0; at < all.size(); at += 5 * 64)
    EXPECT_TRUE(HISTORY_FUZZ_bRun(reinterpret_cast<const uint8_t*>(all.data()) + at,
                                  std::min<size_t>(5 * 64, all.size() - at)))
        << at;
}

}  // namespace
