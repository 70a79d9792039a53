// The anchor link's fuzz seeds: every method's every kind, as the engine composes it, parses back
// to the same text, and every seed runs through its fuzz driver.
#include <gtest/gtest.h>

#include <cstring>

#include "accessories/anchor/u_bluetooth_brask.h"
#include "support/brask_fuzz.h"

namespace {

TEST(BraskFuzzSeeds, EveryComposedKindParsesBackToItsText) {
  const std::vector<std::string> texts = BRASK_FUZZ_ComposedMessages();
  // 27 commands, responses and naks, and the five notifications.
  ASSERT_EQ(texts.size(), 27u * 3 + 5);
  for (const std::string& text : texts) {
    braskAddress a{};
    braskMessage m;
    ASSERT_EQ(U_BLUETOOTH_BRASK_nParseBraskMessage(&a, reinterpret_cast<const U8*>(text.data()),
                                                   static_cast<int>(text.size()), &m),
              0)
        << text;
    U8 buf[2048];
    const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), text);
  }
}

TEST(BraskFuzzSeeds, SeedsRunThroughTheirDrivers) {
  const std::vector<FuzzSeed> json = BRASK_FUZZ_JsonSeeds(), messages = BRASK_FUZZ_MessageSeeds();
  EXPECT_GE(json.size(), 10u);
  EXPECT_GE(messages.size(), 80u);
  for (const FuzzSeed& s : json) BRASK_FUZZ_vRunJson(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
  for (const FuzzSeed& s : messages)
    BRASK_FUZZ_vRunMessage(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
}

}  // namespace
