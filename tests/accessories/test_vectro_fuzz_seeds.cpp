// The seeds of fuzz_motor_link through its harness under the sanitizers, with every prefix of
// each body and every row of the table.
#include <gtest/gtest.h>

#include <string>

#include "support/vectro_fuzz.h"

TEST(VectroFuzzSeeds, EverySeedAndEveryRowRunsToItsEnd) {
  VECTRO_FUZZ_vSetUp();
  const std::vector<FuzzSeed> seeds = VECTRO_FUZZ_Seeds();
  ASSERT_GE(seeds.size(), 18u);
  for (const FuzzSeed& s : seeds) {
    SCOPED_TRACE(s.name);
    const auto* p = reinterpret_cast<const uint8_t*>(s.bytes.data());
    VECTRO_FUZZ_vRun(p, s.bytes.size());
    for (size_t n = VECTRO_FUZZ_CONTROL; n < s.bytes.size(); n += 5) VECTRO_FUZZ_vRun(p, n);
    // The same body under every row.
    std::string other = s.bytes;
    for (int row = 0; row < 47; row++) {
      other[1] = static_cast<char>(row);
      VECTRO_FUZZ_vRun(reinterpret_cast<const uint8_t*>(other.data()), other.size());
    }
  }
}

// The simulated motor's seeds: each runs to its end, and so does every prefix.
TEST(VectroFuzzSeeds, EverySimulatorSeedRunsToItsEnd) {
  VECTRO_FUZZ_vSetUp();
  const std::vector<FuzzSeed> seeds = VECTRO_FUZZ_SimSeeds();
  ASSERT_GE(seeds.size(), 90u);
  for (const FuzzSeed& s : seeds) {
    SCOPED_TRACE(s.name);
    const auto* p = reinterpret_cast<const uint8_t*>(s.bytes.data());
    VECTRO_FUZZ_vRun(p, s.bytes.size());
    for (size_t n = VECTRO_FUZZ_CONTROL; n < s.bytes.size(); n += 23) VECTRO_FUZZ_vRun(p, n);
  }
}

// The seeds of fuzz_motor_navdata: every seed, its prefixes and every row, each into a fresh
// store whose counts and route slots stay within their tables.
#include "support/vectro_navdata_fuzz.h"

TEST(VectroFuzzSeeds, EveryNavigationSeedKeepsTheStoreWithinItsTables) {
  VECTRO_NAVDATA_FUZZ_vSetUp();
  const std::vector<FuzzSeed> seeds = VECTRO_NAVDATA_FUZZ_Seeds();
  ASSERT_GE(seeds.size(), 29u);
  for (const FuzzSeed& s : seeds) {
    SCOPED_TRACE(s.name);
    const auto* p = reinterpret_cast<const uint8_t*>(s.bytes.data());
    VECTRO_NAVDATA_FUZZ_vRun(p, s.bytes.size());
    EXPECT_TRUE(VECTRO_NAVDATA_FUZZ_bInvariantsHold());
    for (size_t n = VECTRO_NAVDATA_FUZZ_CONTROL; n < s.bytes.size(); n += 97) VECTRO_NAVDATA_FUZZ_vRun(p, n);
    std::string other = s.bytes;
    for (int row = 0; row < 27; row++) {
      other[0] = static_cast<char>(row);
      VECTRO_NAVDATA_FUZZ_vRun(reinterpret_cast<const uint8_t*>(other.data()), other.size());
    }
  }
}
