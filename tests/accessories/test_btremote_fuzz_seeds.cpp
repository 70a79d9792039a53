// The seeds of fuzz_btremote through its harness under the sanitizers, with every prefix of each.
#include <gtest/gtest.h>

#include "support/btremote_fuzz.h"

TEST(BtRemoteFuzzSeeds, EverySeedAndPrefixRunsToItsEnd) {
  BTREMOTE_FUZZ_vSetUp();
  const std::vector<FuzzSeed> seeds = BTREMOTE_FUZZ_Seeds();
  ASSERT_GE(seeds.size(), 7u);
  for (const FuzzSeed& s : seeds) {
    SCOPED_TRACE(s.name);
    const auto* p = reinterpret_cast<const uint8_t*>(s.bytes.data());
    for (size_t n = 0; n <= s.bytes.size(); n++) BTREMOTE_FUZZ_vRun(p, n);
  }
}
