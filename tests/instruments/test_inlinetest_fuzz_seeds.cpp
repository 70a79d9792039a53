// The seeds of fuzz_inlinetest_receive, fuzz_sonar_data_block and fuzz_icmp_reply run through
// the bodies of the fuzz targets (which trap on a broken check), and the committed corpora are
// the seeds the generator writes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/fuzz_seeds.h"
#include "support/inlinetest_fuzz.h"
#include "support/service_fixture.h"

namespace {

std::string Corpus(const std::string& target, const std::string& name) {
  std::ifstream in(std::string(TOLVIN_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(InlineTestFuzzSeeds, EverySeedPassesItsTarget) {
  TEST_vServiceInit();
  const struct {
    const char* target;
    void (*run)(const uint8_t*, size_t);
  } targets[] = {{"fuzz_inlinetest_receive", INLINETEST_FUZZ_vReceive},
                 {"fuzz_sonar_data_block", INLINETEST_FUZZ_vSonarBlock},
                 {"fuzz_icmp_reply", INLINETEST_FUZZ_vIcmpReply}};
  for (const auto& t : targets) {
    const std::vector<FuzzSeed> seeds = TEST_FuzzSeeds(t.target);
    EXPECT_GE(seeds.size(), 4u) << t.target;
    for (const FuzzSeed& seed : seeds) {
      t.run(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
      EXPECT_EQ(Corpus(t.target, seed.name), seed.bytes) << t.target << "/" << seed.name;
    }
  }
}

}  // namespace
