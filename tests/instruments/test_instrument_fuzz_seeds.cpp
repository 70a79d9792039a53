// The seeds of fuzz_pcc_receive and fuzz_instrument_net run through the bodies of the fuzz
// targets (which trap on a broken check), and the committed corpora are the seeds the
// generator writes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/fuzz_seeds.h"
#include "support/instrument_fuzz.h"
#include "support/service_fixture.h"

namespace {

std::string Corpus(const std::string& target, const std::string& name) {
  std::ifstream in(std::string(TOLVIN_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(InstrumentFuzzSeeds, EverySeedPassesItsTarget) {
  TEST_vServiceInit();
  const std::vector<FuzzSeed> pcc = TEST_FuzzSeeds("fuzz_pcc_receive");
  const std::vector<FuzzSeed> net = TEST_FuzzSeeds("fuzz_instrument_net");
  EXPECT_GE(pcc.size(), 10u);
  EXPECT_GE(net.size(), 5u);
  for (const FuzzSeed& seed : pcc) {
    PCC_FUZZ_vReceive(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    EXPECT_EQ(Corpus("fuzz_pcc_receive", seed.name), seed.bytes) << seed.name;
  }
  for (const FuzzSeed& seed : net) {
    INSTRUMENT_NET_FUZZ_vInput(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    EXPECT_EQ(Corpus("fuzz_instrument_net", seed.name), seed.bytes) << seed.name;
  }
}

}  // namespace
