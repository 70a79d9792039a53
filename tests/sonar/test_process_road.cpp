// Steps of the per-ping road: single-pass imaging beams by transducer lists, and the fish of a
// ping (simulated lists shifted, noise cut-offs per beam, the echo scan).
#include "sonar/process/t_n_process_road.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/store/h_database.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/ping_process_fuzz_seeds.h"
#include "support/service_fixture.h"

namespace {

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    g_u32SpeedOfSoundInWater = 1463;
    S_TRANSDUCER_vSet2DTransducer(15);
    S_TRANSDUCER_vSetCurrentTransducer(1, 0);
    S_TRANSDUCER_vSetCurrentTransducer(2, 0);
    H_DATABASE_bUpdateValueU32(FCID("CSFL"), 50, P_NORMAL);
  }
  void TearDown() override {
    S_TRANSDUCER_vSetCurrentTransducer(1, 0);
    S_TRANSDUCER_vSetCurrentTransducer(2, 0);
  }
};

TEST_F(Road, SinglePassImagingBeams) {
  struct {
    U8 down, side;
    BEAM beam;
    bool expected;
  } cases[] = {
      {0, 5, 2, true},   {0, 34, 3, true},  {0, 15, 2, false}, {0, 5, 4, false}, {15, 0, 4, true},
      {33, 0, 4, true},  {34, 0, 4, false}, {9, 0, 3, true},   {9, 0, 2, false}, {31, 31, 1, false},
      {31, 31, 0, false},
  };
  for (const auto& c : cases) {
    S_TRANSDUCER_vSetCurrentTransducer(1, c.down);
    S_TRANSDUCER_vSetCurrentTransducer(2, c.side);
    EXPECT_EQ(T_N_PROCESS_bIsSinglePassImagingBeam(c.beam) != FALSE, c.expected)
        << "down " << int(c.down) << " side " << int(c.side) << " beam " << int(c.beam);
  }
}

TEST_F(Road, FishOfAPing) {
  // A 200 kHz ping with one echo peaking at 150 at sample 201 over quiet water.
  std::vector<U8> tvg(500, 0);
  for (U32 k = 0; k < 20; k++) tvg[k] = 200;
  for (U32 k = 395; k < 500; k++) tvg[k] = 250;
  tvg[200] = 40;
  tvg[201] = 150;
  tvg[202] = 40;
  PING_DESCRIPTOR p{};
  p.Beam = 1;
  p.u8TransmitCycles = 10;
  p.u32NumberOfSamples = 500;
  p.pu8TvgdData = tvg.data();
  p.u32SamplePeriodMicroSeconds = 26;
  p.fDepthMetres = static_cast<float>(400 * 26 * 1463.0 / 2000000.0);
  const FISH_CUTOFFS cut = {10, 20, 30, 40};
  FISH_TARGET_LIST l{};
  struct {
    U8 noise;
    int count;
  } cases[] = {{29, 1}, {30, 0}, {200, 0}};
  for (const auto& c : cases) {
    p.u8PeakNoiseLevel = c.noise;
    T_N_PROCESS_vFindFish(&l, &p, 0, WATER_SALT_DEEP, 5, &cut);
    EXPECT_EQ(l.u8NumberOfTargets, c.count) << "noise " << int(c.noise);
  }
  // Beam 0 at 50 kHz uses the 50 kHz cut-off (10), a side beam the 455 kHz one (40).
  p.Beam = 0;
  p.u8PeakNoiseLevel = 10;
  T_N_PROCESS_vFindFish(&l, &p, 0, WATER_SALT_DEEP, 5, &cut);
  EXPECT_EQ(l.u8NumberOfTargets, 0);
  // A single-pass imaging ping has no fish whatever its noise.
  p.Beam = 4;
  p.u8PeakNoiseLevel = 0;
  S_TRANSDUCER_vSetCurrentTransducer(1, 15);
  T_N_PROCESS_vFindFish(&l, &p, 0, WATER_SALT_DEEP, 5, &cut);
  EXPECT_EQ(l.u8NumberOfTargets, 0);

  // A simulated ping's fish come from its own list, shifted by the offset.
  p.bSimulated = TRUE;
  p.SimulatedFishList.u8NumberOfTargets = 2;
  p.SimulatedFishList.bSimulatedFishList = TRUE;
  p.SimulatedFishList.target[0].u32DepthInSamples = 100;
  p.SimulatedFishList.target[1].u32DepthInSamples = 300;
  p.SimulatedFishList.target[1].u8Size = 2;
  T_N_PROCESS_vFindFish(&l, &p, 53, WATER_SALT_DEEP, 5, &cut);
  ASSERT_EQ(l.u8NumberOfTargets, 2);
  EXPECT_EQ(l.target[0].u32DepthInSamples, 153u);
  EXPECT_EQ(l.target[1].u32DepthInSamples, 353u);
  EXPECT_EQ(l.target[1].u8Size, 2);
  EXPECT_TRUE(l.bSimulatedFishList);
}

}  // namespace


namespace {

TEST(PingProcessSeeds, LayoutWrittenByHand) {
  const std::vector<FuzzSeed> seeds = TEST_PingProcessSeeds();
  ASSERT_EQ(seeds.size(), 4u);
  // track: 8 pings of a 28-byte header and 500 samples.
  EXPECT_EQ(seeds[0].name, "track");
  ASSERT_EQ(seeds[0].bytes.size(), 8u * (28 + 500));
  const auto* b = reinterpret_cast<const U8*>(seeds[0].bytes.data());
  EXPECT_EQ(b[0], 1);                                        // beam
  EXPECT_EQ(b[8] | b[9] << 8 | b[10] << 16 | b[11] << 24, 26);   // sample period
  EXPECT_EQ(b[12] | b[13] << 8 | b[14] << 16 | b[15] << 24, 500);  // sample count
  EXPECT_EQ(b[24] | b[25] << 8, 63);                         // 1400 + 63 = 1463 m/s
  EXPECT_EQ(b[28 + 201], 150);                               // the echo's peak
  // hostile: beam 200 first; simulated: 4 pings each with 6 targets of 8 bytes.
  EXPECT_EQ(static_cast<U8>(seeds[1].bytes[0]), 200);
  EXPECT_EQ(seeds[2].bytes.size(), 4u * (28 + 6 * 8 + 500));
  EXPECT_EQ(static_cast<U8>(seeds[2].bytes[6]), 200) << "a fish count beyond 6";
  // road: 8 pings, the road byte (27) of the second a network ping of transducer choice 1, of
  // the seventh noise filter 75 and the 2D TVG off, of the eighth the playback state.
  EXPECT_EQ(seeds[3].name, "road");
  ASSERT_EQ(seeds[3].bytes.size(), 8u * (28 + 500));
  const auto* r = reinterpret_cast<const U8*>(seeds[3].bytes.data());
  EXPECT_EQ(r[528 + 27], 0x05);
  EXPECT_EQ(r[6 * 528 + 27], 0x7A);
  EXPECT_EQ(r[7 * 528 + 27], 0x9F);
}

}  // namespace
