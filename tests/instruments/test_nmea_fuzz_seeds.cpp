// The seeds of fuzz_nmea_receive, fuzz_uart_receive and fuzz_nmea_sentence run through the bodies of the fuzz
// targets (which trap on a broken check), and the committed corpora are the seeds the
// generator writes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/fuzz_seeds.h"
#include "support/nmea_fuzz.h"
#include "support/service_fixture.h"

namespace {

std::string Corpus(const std::string& target, const std::string& name) {
  std::ifstream in(std::string(TOLVIN_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NmeaFuzzSeeds, EverySeedPassesItsTarget) {
  TEST_vServiceInit();
  const std::vector<FuzzSeed> receive = TEST_FuzzSeeds("fuzz_nmea_receive");
  const std::vector<FuzzSeed> uart = TEST_FuzzSeeds("fuzz_uart_receive");
  EXPECT_GE(receive.size(), 10u);
  EXPECT_GE(uart.size(), 5u);
  for (const FuzzSeed& seed : receive) {
    NMEA_FUZZ_vReceive(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    EXPECT_EQ(Corpus("fuzz_nmea_receive", seed.name), seed.bytes) << seed.name;
  }
  const std::vector<FuzzSeed> sentence = TEST_FuzzSeeds("fuzz_nmea_sentence");
  EXPECT_GE(sentence.size(), 100u);
  for (const FuzzSeed& seed : sentence) {
    NMEA_FUZZ_vSentence(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    EXPECT_EQ(Corpus("fuzz_nmea_sentence", seed.name), seed.bytes) << seed.name;
  }
  for (const FuzzSeed& seed : uart) {
    NMEA_FUZZ_vUartReceive(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    EXPECT_EQ(Corpus("fuzz_uart_receive", seed.name), seed.bytes) << seed.name;
  }
}

}  // namespace
