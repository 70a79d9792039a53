// The bottom model: the gain, the windows and their energy worked out by hand, the smoothing
// and its validity, the reset after pings without an update, salt water, hostile pings.
#include "livemap/u_bottomtype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/process/t_n_process.h"
#include "sonar/process/t_n_process_depth.h"

namespace {

// A ping of N samples of raw level `raw` (steps of 0.125 dB), period P microseconds.
struct Ping {
  std::vector<U8> samples;
  PING_DESCRIPTOR d{};
  Ping(U32 n, U8 raw, U32 period = 100) : samples(n, raw) {
    d.u32NumberOfSamples = n;
    d.pu8RawSonarData = samples.data();
    d.u32SamplePeriodMicroSeconds = period;
  }
};

class BottomType : public ::testing::Test {
 protected:
  void SetUp() override {
    U_BOTTOMTYPE_vReset();
    g_u32SpeedOfSoundInWater = 1463;
  }
  void TearDown() override { g_u32SpeedOfSoundInWater = 1463; }
  static double Hardness(bool* valid = nullptr) {
    double v = 0.0;
    const BOOLEAN b = bGetBtBHValue(&v);
    if (valid != nullptr) *valid = b != FALSE;
    return v;
  }
  static double Vegetation(bool* valid = nullptr) {
    double v = 0.0;
    const BOOLEAN b = bGetBtVegValue(&v);
    if (valid != nullptr) *valid = b != FALSE;
    return v;
  }
};

TEST_F(BottomType, GainFromDecibels) {
  EXPECT_DOUBLE_EQ(U_BOTTOMTYPE_dGain(), 1.0);
  SetBTGain(0);
  EXPECT_DOUBLE_EQ(U_BOTTOMTYPE_dGain(), 1.0);
  SetBTGain(-4);
  EXPECT_DOUBLE_EQ(U_BOTTOMTYPE_dGain(), std::pow(10.0, -0.4));
}

// P 100 us, c 1463 m/s, bottom at 2 m, every sample 80 (10 dB), fresh water, gain 1:
// hardness samples 27-35, vegetation 21-24; dda = 0.07315 (single precision);
// E = sum 10^(1 + 0.1 x i x 0.04 x dda). Worked out: hardness 0.67224581, vegetation 1.48534712.
TEST_F(BottomType, WindowEnergyOfAHandMadePing) {
  Ping ping(1000, 80);
  BTUpdate(&ping.d, 2.0f, 0);
  EXPECT_NEAR(Hardness(), 0.6722458129240877, 1e-9);
  EXPECT_NEAR(Vegetation(), 1.4853471189095235, 1e-9);
  // Salt water doubles the absorption per sample; both salt types alike.
  for (U32 water : {1u, 2u}) {
    U_BOTTOMTYPE_vReset();
    BTUpdate(&ping.d, 2.0f, water);
    EXPECT_NEAR(Hardness(), 0.6864369886688233, 1e-9) << water;
  }
  // The gain scales both values.
  U_BOTTOMTYPE_vReset();
  SetBTGain(4);
  BTUpdate(&ping.d, 2.0f, 0);
  EXPECT_NEAR(Hardness(), 0.6722458129240877 * std::pow(10.0, 0.4), 1e-9);
}

TEST_F(BottomType, VegetationOnlyAboveOnePointZeroFiveMetres) {
  Ping ping(1000, 80);
  BTUpdate(&ping.d, 1.05f, 0);
  EXPECT_EQ(Vegetation(), -1.0);
  EXPECT_GE(Hardness(), 0.0);
  BTUpdate(&ping.d, 1.06f, 0);
  EXPECT_GE(Vegetation(), 0.0);
}

TEST_F(BottomType, ValidOnTheEleventhPingAndInvalidAtOnceWithoutAWindow) {
  Ping ping(1000, 80);
  bool valid = true;
  for (int n = 1; n <= 10; n++) {
    BTUpdate(&ping.d, 2.0f, 0);
    Hardness(&valid);
    EXPECT_FALSE(valid) << n;
  }
  BTUpdate(&ping.d, 2.0f, 0);
  EXPECT_NEAR(Hardness(&valid), 0.6722458129240877, 1e-9) << "the same value smoothed stays";
  EXPECT_TRUE(valid);
  Vegetation(&valid);
  EXPECT_TRUE(valid);
  // A bottom past the last sample: no hardness window.
  BTUpdate(&ping.d, 80.0f, 0);
  EXPECT_EQ(Hardness(&valid), -1.0);
  EXPECT_FALSE(valid);
}

TEST_F(BottomType, SmoothingWeighsTheNewValue) {
  Ping quiet(1000, 0), loud(1000, 80);
  BTUpdate(&quiet.d, 2.0f, 0);
  const double first = Hardness();
  BTUpdate(&loud.d, 2.0f, 0);
  EXPECT_NEAR(Hardness(), 0.88 * first + 0.12 * 0.6722458129240877, 1e-9);
}

TEST_F(BottomType, TwentyOnePingsWithoutAnUpdateKeepTheValueTheTwentySecondResets) {
  Ping ping(1000, 80);
  for (int n = 0; n < 11; n++) BTUpdate(&ping.d, 2.0f, 0);
  bool valid = false;
  for (int n = 1; n <= 21; n++) InvalidBtData();
  Hardness(&valid);
  EXPECT_TRUE(valid);
  InvalidBtData();
  EXPECT_EQ(Hardness(&valid), -1.0);
  EXPECT_FALSE(valid);
  Vegetation(&valid);
  EXPECT_TRUE(valid) << "vegetation is not touched";
}

// Pings from peers: no sample period, no speed of sound, an absurd depth, no samples.
TEST_F(BottomType, HostilePingsGiveNoValue) {
  struct Case {
    U32 period, speed, samples;
    float depth;
  };
  const Case cases[] = {{0, 1463, 1000, 2.0f}, {100, 0, 1000, 2.0f}, {100, 1463, 1000, 1e30f},
                        {100, 1463, 0, 2.0f},  {100, 1463, 1000, -5.0f},
                        {100, 1463, 1000, std::numeric_limits<float>::quiet_NaN()}};
  Ping good(1000, 80);
  for (const Case& c : cases) {
    U_BOTTOMTYPE_vReset();
    BTUpdate(&good.d, 2.0f, 0);  // a value before
    Ping ping(c.samples, 80, c.period);
    g_u32SpeedOfSoundInWater = c.speed;
    BTUpdate(&ping.d, c.depth, 0);
    g_u32SpeedOfSoundInWater = 1463;
    bool valid = true;
    EXPECT_EQ(Hardness(&valid), -1.0) << c.period << " " << c.speed << " " << c.depth << " " << c.samples;
    EXPECT_EQ(Vegetation(), -1.0);
  }
}

}  // namespace
