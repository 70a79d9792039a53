// The seeds of the sharing fuzz target run through the target's body (which traps on broken
// peer banks) and answer as the protocol says; the committed corpus is what the generator
// writes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/fuzz_seeds.h"
#include "support/nav_share_fuzz.h"

namespace {

std::string Corpus(const std::string& name) {
  std::ifstream in(std::string(TOLVIN_SOURCE_DIR) + "/fuzz/corpus/fuzz_nav_gmsg/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NavShareFuzzSeeds, EverySeedPassesAndIsAnsweredAsTheProtocolSays) {
  // A registration: status, the whole table, the counter-registration. A slice or a status:
  // nothing goes out.
  const std::map<std::string, std::string> answers = {{"request", "status send request "},
                                                      {"slice_of_3", ""},
                                                      {"delete", ""},
                                                      {"status_accepted", ""}};
  const std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_nav_gmsg");
  ASSERT_EQ(seeds.size(), answers.size());
  for (const FuzzSeed& seed : seeds) {
    NAV_SHARE_FUZZ_vRun(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    std::string sent;
    for (const char* s : NAV_SHARE_FUZZ_Sent()) sent += std::string(s) + " ";
    EXPECT_EQ(sent, answers.at(seed.name)) << seed.name;
    EXPECT_EQ(Corpus(seed.name), seed.bytes) << seed.name;
  }
  // The seed slice announces 3 records in 20 + 3 * 28 bytes of body.
  for (const FuzzSeed& seed : seeds)
    if (seed.name == "slice_of_3") {
      EXPECT_EQ(seed.bytes.size(), 6u + 20u + 84u);
    }
}

}  // namespace
