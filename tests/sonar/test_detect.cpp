// Transducer detection on the host's front end (no pacing): scripted receive blocks for exact
// energies, and simulated scenes.
#include "sonar/frontend/s_detect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/host/hostfs.h"
#include "sonar/frontend/sonar_dev.h"
#include "core/store/h_database.h"
#include "core/service/options.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/s_multi_tx.h"
#include "support/service_fixture.h"
#include "support/sonar_bytes.h"

namespace {

// A receive block of the detection command: 256 noise values of `noise` and 32 samples of
// `energy` on channel 0, other channels 0xFF.
std::vector<U8> s_Block(U8 energy, U8 noise) {
  // 60 bytes of head, then 288 records of 3 bytes, 924 in all. The head is zero but for the two
  // counts; the first byte of a record is channel 0, the others stay 0xFF.
  std::vector<U8> b(60 + 3 * 288, 0xFF);
  memset(b.data(), 0, 60);
  S_MULTI_TX_vPut32(&b[4 + 45], 32);
  S_MULTI_TX_vPut16(&b[4 + 49], 256);
  for (U32 k = 0; k < 288; k++) b[60 + 3 * k] = k < 256 ? noise : energy;
  return b;
}

// SetUp also runs in the middle of a test to begin a second detection with a ping count of 0 and
// default options. The environment outlives a test, so variables another one may have left are
// cleared before the device is reset.
class Detection : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    H_DATABASE_vInit();
    SONAR_DEV_vStart();
    unsetenv("TOLVIN_NO_SONAR");
    unsetenv("TOLVIN_NO_AIN");
    setenv("TOLVIN_SONAR_PACE", "none", 1);
    SONAR_DEV_vReset();
    opt_noadc = FALSE;
    opt_fake_transducer = FALSE;
    H_COPROC_vResetForTest();
  }
  // Pushes the block of the receive behind the command, then the test pings' blocks.
  void Script(const std::vector<std::pair<U8, U8>>& pings) {
    // The first receive follows the command and is no test ping, so its block is blank. Ping
    // counts are therefore one above the test pings: six make 7, ten make 11.
    auto first = s_Block(0, 0);
    SONAR_DEV_vPushBlock(first.data(), first.size());
    for (auto [energy, noise] : pings) {
      auto b = s_Block(energy, noise);
      SONAR_DEV_vPushBlock(b.data(), b.size());
    }
  }
  static U32 Item(const char (&id)[5]) {
    // Starts at a value no test expects, so a fetch that stores nothing does not pass for a
    // reading of 0.
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};

TEST_F(Detection, DefaultThresholdIsNinetyOneCounts) {
  // The default setting 32 gives 32 x 256 / 90 = 91 counts. 101 - 10 just reaches it and passes;
  // it is published scaled back, 91 x 90 / 256 = 31.
  Script({{101, 10}, {101, 10}, {101, 10}, {101, 10}, {101, 10}, {101, 10}});
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(Item("SDET"), 32u) << "written back when missing";
  EXPECT_EQ(Item("DET1"), 31u);
  EXPECT_EQ(Item("DET5"), 31u);
  EXPECT_EQ(SONAR_DEV_u32Pings(), 7u) << "six passes end the test pings early";

  SetUp();
  Script(std::vector<std::pair<U8, U8>>(10, {100, 10}));
  EXPECT_FALSE(S_DETECT_bTransducerConnected()) << "90 counts above the noise fail";
  EXPECT_EQ(SONAR_DEV_u32Pings(), 11u);
}

TEST_F(Detection, FivePassesInTenAreNotEnough) {
  Script({{200, 10}, {10, 10}, {200, 10}, {10, 10}, {200, 10}, {10, 10}, {200, 10}, {10, 10}, {200, 10}, {10, 10}});
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  // 190 x 90 / 256 truncates to 66; every second ping has energy equal to the noise and publishes
  // 0.
  EXPECT_EQ(Item("DET1"), static_cast<U32>(190 * 90 / 256));
  EXPECT_EQ(Item("DET2"), 0u);
  SetUp();
  Script({{200, 10}, {10, 10}, {200, 10}, {10, 10}, {200, 10}, {10, 10}, {200, 10}, {10, 10}, {200, 10}, {200, 10}});
  EXPECT_TRUE(S_DETECT_bTransducerConnected()) << "the sixth pass at the tenth test ping";
}

TEST_F(Detection, NegativeDifferencesArePublishedNegative) {
  Script(std::vector<std::pair<U8, U8>>(10, {10, 100}));
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  // -90 x 90 / 256 is -31.6 and truncates towards zero; an arithmetic shift by 8 would give -32.
  EXPECT_EQ(static_cast<S32>(Item("DET1")), -31);
  EXPECT_EQ(static_cast<S32>(Item("DET5")), -31);
}

TEST_F(Detection, ThresholdFromTheSetting) {
  // "SDET" 40: 40 x 256 / 90 = 113.
  H_DATABASE_bUpdateValueU32(FCID("SDET"), 40, P_NORMAL);
  // The quotient 113.8 is truncated: 122 - 10 = 112 fails, 123 - 10 = 113 passes.
  Script(std::vector<std::pair<U8, U8>>(10, {122, 10}));
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  SetUp();
  H_DATABASE_bUpdateValueU32(FCID("SDET"), 40, P_NORMAL);
  Script(std::vector<std::pair<U8, U8>>(6, {123, 10}));
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(Item("SDET"), 40u);
  SetUp();
  // Taken as it is, 0 would give a threshold of 0, which energy equal to the noise already meets;
  // the default 32 takes its place.
  H_DATABASE_bUpdateValueU32(FCID("SDET"), 0, P_NORMAL);
  Script(std::vector<std::pair<U8, U8>>(6, {101, 10}));
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(Item("SDET"), 32u) << "0 is repaired";
}

TEST_F(Detection, ThermistorReadingAnswersAtTheFirstTestPing) {
  opt_noadc = TRUE;  // the test writes the reading itself
  H_DATABASE_bUpdateValueU32(FCID("AD02"), 64767, P_NORMAL);
  // Energy equals noise, so no test ping can pass and the answer rests on the reading alone: 64767
  // means a transducer, 64768 does not. The 2 pings are the receive behind the command and the
  // first test ping.
  Script(std::vector<std::pair<U8, U8>>(10, {10, 10}));
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(SONAR_DEV_u32Pings(), 2u);
  SetUp();
  opt_noadc = TRUE;
  H_DATABASE_bUpdateValueU32(FCID("AD02"), 64768, P_NORMAL);
  Script(std::vector<std::pair<U8, U8>>(10, {10, 10}));
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(SONAR_DEV_u32Pings(), 11u);
  opt_noadc = FALSE;
}

TEST_F(Detection, ConfiguredTransducerOrOptionNeedsNoExchange) {
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 17, P_NORMAL);
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(SONAR_DEV_u32Pings(), 0u);
  EXPECT_FALSE(H_DATABASE_bFetchU32(FCID("DET1"), nullptr, nullptr, nullptr));
  SetUp();
  opt_fake_transducer = TRUE;
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(SONAR_DEV_u32Pings(), 0u);
  EXPECT_TRUE(H_COPROC_bCoprocessorReady()) << "the front end is made ready";
  opt_fake_transducer = FALSE;
}

TEST_F(Detection, SelectedTransducerZeroNamesNoneAndTheFrontEndIsProbed) {
  // "SSTS" 0 differs from the default transducer but names none: test pings decide, as for the
  // default transducer.
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 0, P_NORMAL);
  Script(std::vector<std::pair<U8, U8>>(10, {10, 10}));
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(SONAR_DEV_u32Pings(), 11u);
  SetUp();
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 0, P_NORMAL);
  Script(std::vector<std::pair<U8, U8>>(6, {101, 10}));
  EXPECT_TRUE(S_DETECT_bTransducerConnected()) << "a transducer that answers the test pings";
  EXPECT_EQ(SONAR_DEV_u32Pings(), 7u);
}

TEST_F(Detection, CommandWrittenInPlace) {
  // The fill of 0xAA shows which bytes the writer leaves alone. Those keep what the buffer held,
  // so a caller that needs zeros there must clear it first.
  std::vector<U8> block(117, 0xAA);
  S_DETECT_vWriteCommand(block.data());
  std::string expected =
      "00 c8 00 c8 00 0a 00 02 01 32 aa"
      "aa 00 00 aa aa 00 00 03 00 32 aa"
      "aa 00 00 aa aa 00 00 03 00 32 aa"
      "01 00 00 00 01 00 00 00 aa aa 00 aa"
      "20 00 00 00 00 01 fc 01 f5 01 aa";
  for (int i = 56; i < 116; i++) expected += " aa";
  expected += " 01";
  EXPECT_EQ(TEST_SonarHexText(TEST_SonarHex(expected).data(), 117), TEST_SonarHexText(block.data(), 117));
}

TEST_F(Detection, SimulatedScenes) {
  // The database reading is 16 times the scene's: 4047 gives 64752, under the limit of 64768, and
  // 4048 gives just that. The last scene also switches the transducer off, or the test pings would
  // find one.
  struct CASE {
    const char* scene;
    bool detected;
    U32 pings;
  } cases[] = {{"depth 8.5\nfish 3 2\n", true, 7}, {"transducer off\n", false, 11}, {"ain 2 2000\n", true, 2},
               {"ain 2 4047\n", true, 2},          {"ain 2 4048\ntransducer off", false, 11}};
  for (const CASE& k : cases) {
    SetUp();
    ASSERT_TRUE(SONAR_DEV_bSceneFromString(k.scene));
    EXPECT_EQ(S_DETECT_bTransducerConnected() != FALSE, k.detected) << k.scene;
    EXPECT_EQ(SONAR_DEV_u32Pings(), k.pings) << k.scene;
  }
  // Random blocks (random echo counts too): the test pings take at most 32 samples and 256
  // noise values and never leave the transfer buffer.
  SetUp();
  ASSERT_TRUE(SONAR_DEV_bSceneFromString("fault garbage 11\n"));
  S_DETECT_bTransducerConnected();
  // Random energies may pass or not, so only the count is checked: six passes at the soonest give
  // 7, all ten pings 11.
  EXPECT_GE(SONAR_DEV_u32Pings(), 7u);
  EXPECT_LE(SONAR_DEV_u32Pings(), 11u);
  // Without the device every transfer fails: the block keeps what it held (zeros here), nothing
  // passes.
  SetUp();
  // Failed transfers would leave the block of the scene before in place, and its energies could
  // pass.
  if (gpu8NonCachedDataBlock != nullptr) memset(gpu8NonCachedDataBlock, 0, COPROC_TRANSFER_BYTES);
  setenv("TOLVIN_NO_SONAR", "1", 1);
  SONAR_DEV_vReset();
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  unsetenv("TOLVIN_NO_SONAR");
}

}  // namespace
