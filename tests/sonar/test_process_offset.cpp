// The depth offset of the per-ping road: the dead band, the shift in samples, the buffers and
// count deeper and shallower, the "all zeroed" case, untrusted offsets and simulated fish.
#include "sonar/process/t_n_process_offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sonar/ping/t_n_ping_sched.h"

namespace {

// Shifts the sample buffers of a ping by a depth offset and checks contents, count and reported
// feet, then moves simulated fish by a number of samples and checks which ping headers are
// refused. Metres become a signed number of samples through the global speed of sound; a positive
// number grows the ping and a negative one shortens it. The descriptor points into the vectors of
// its own Buffers object, so a copy of that object would still point at the original's storage.
struct Buffers {
  // Full length even for a short ping, because a deeper shift writes beyond the original count.
  std::vector<U8> raw = std::vector<U8>(PING_MAX_SAMPLES, 0);
  std::vector<U8> tvg = std::vector<U8>(PING_MAX_SAMPLES, 0);
  std::vector<U8> display = std::vector<U8>(PING_MAX_SAMPLES, 0);
  PING_DESCRIPTOR p{};
  explicit Buffers(U32 count) {
    for (U32 k = 0; k < count; k++) {
      // The three patterns differ by one at every index, so mixed-up buffers show. None of them
      // contains 0 (they run from 1 to 202), so a 0 within the count can only come from clearing.
      raw[k] = static_cast<U8>(1 + k % 200);
      tvg[k] = static_cast<U8>(2 + k % 200);
      display[k] = static_cast<U8>(3 + k % 200);
    }
    p.pu8RawSonarData = raw.data();
    p.pu8TvgdData = tvg.data();
    p.u32NumberOfSamples = count;
    p.u32SamplePeriodMicroSeconds = 26;
  }
};

class DepthOffset : public ::testing::Test {
 protected:
  void SetUp() override { g_u32SpeedOfSoundInWater = 1463; }
};

TEST_F(DepthOffset, SamplesForOffsets) {
  // 1.0 m: (truncate(2,000,000 / 1463) + 13) / 26 = (1367 + 13) / 26 = 53.
  struct {
    float metres;
    U32 period;
    S32 expected;
  } cases[] = {
      {0.03f, 26, 0},      {-0.03f, 26, 0},   {0.0f, 26, 0},     {1.0f, 26, 53},   {-1.0f, 26, -53},
      {0.031f, 26, 2},     {1.0f, 0, 0},      {1.0f, 52, 26},    {1e30f, 26, 71000}, {-1e30f, 26, -71000},
      {NAN, 26, 0},        {INFINITY, 26, 0},
  };
  // The first offset past the dead band already gives 2 samples: 0.031 m is 42 microseconds, and
  // (42 + 13) / 26 = 2. A period of 0 gives 0 instead of a division, huge finite offsets stop at
  // 71,000 either way, and infinity gives 0 like NaN.
  for (const auto& c : cases)
    EXPECT_EQ(T_N_PROCESS_s32DepthOffsetSamples(c.metres, c.period), c.expected) << c.metres << " m, " << c.period;
}

TEST_F(DepthOffset, DeeperMovesSamplesUpAndGrowsTheCount) {
  Buffers b(1000);
  EXPECT_EQ(T_N_PROCESS_s32ApplyDepthOffset(&b.p, b.display.data(), 1.0f), 53);
  EXPECT_EQ(b.p.u32NumberOfSamples, 1053u);
  EXPECT_NEAR(b.p.fDepthOffsetFeet, 3.2808333f, 1e-5f);
  // The OR of the three bytes is 0 only if all are, so one check covers the gap in every buffer.
  for (U32 k = 0; k < 53; k++) ASSERT_EQ(b.raw[k] | b.tvg[k] | b.display[k], 0) << k;
  EXPECT_EQ(b.raw[53], 1);
  EXPECT_EQ(b.tvg[53], 2);
  EXPECT_EQ(b.display[53], 3);
  EXPECT_EQ(b.raw[53 + 999], static_cast<U8>(1 + 999 % 200));
  // Near the end the count is capped and samples pushed past 71,000 are lost.
  Buffers full(70990);
  // 70990 + 53 would be 71043, so the last 43 samples fall off and the final place holds old
  // sample 70946. No display buffer is passed here, which the call accepts.
  EXPECT_EQ(T_N_PROCESS_s32ApplyDepthOffset(&full.p, nullptr, 1.0f), 53);
  EXPECT_EQ(full.p.u32NumberOfSamples, 71000u);
  EXPECT_EQ(full.raw[70999], static_cast<U8>(1 + (70999 - 53) % 200));
}

TEST_F(DepthOffset, ShallowerDropsTheFirstSamples) {
  Buffers b(1000);
  EXPECT_EQ(T_N_PROCESS_s32ApplyDepthOffset(&b.p, b.display.data(), -1.0f), -53);
  EXPECT_EQ(b.p.u32NumberOfSamples, 947u);
  EXPECT_EQ(b.p.fDepthOffsetFeet, 0.0f);
  EXPECT_EQ(b.raw[0], static_cast<U8>(1 + 53 % 200));
  EXPECT_EQ(b.display[0], static_cast<U8>(3 + 53 % 200));
  // The freed tail must be cleared, or the last 53 old samples would remain behind the new end.
  for (U32 k = 947; k < 1000; k++) ASSERT_EQ(b.raw[k] | b.tvg[k] | b.display[k], 0) << k;
  Buffers shortPing(40);
  T_N_PROCESS_s32ApplyDepthOffset(&shortPing.p, nullptr, -1.0f);
  // 40 - 53 would wrap to a huge unsigned count; the count stops at 0.
  EXPECT_EQ(shortPing.p.u32NumberOfSamples, 0u);
  EXPECT_EQ(shortPing.raw[0], 0);
}

TEST_F(DepthOffset, UntrustedOffsets) {
  Buffers deeper(500);
  EXPECT_EQ(T_N_PROCESS_s32ApplyDepthOffset(&deeper.p, deeper.display.data(), 1e30f), 71000);
  EXPECT_EQ(deeper.p.u32NumberOfSamples, 71000u);
  // A shift of the whole buffer length leaves none of the 500 samples, yet the count is the full
  // 71,000, all zero.
  for (U32 k = 0; k < PING_MAX_SAMPLES; k++) ASSERT_EQ(deeper.raw[k] | deeper.tvg[k] | deeper.display[k], 0) << k;
  Buffers shallower(500);
  T_N_PROCESS_s32ApplyDepthOffset(&shallower.p, nullptr, -1e30f);
  EXPECT_EQ(shallower.p.u32NumberOfSamples, 0u);
  Buffers nan(500);
  EXPECT_EQ(T_N_PROCESS_s32ApplyDepthOffset(&nan.p, nullptr, NAN), 0);
  EXPECT_EQ(nan.p.u32NumberOfSamples, 500u);
  EXPECT_EQ(nan.raw[0], 1);
  EXPECT_EQ(nan.p.fDepthOffsetFeet, 0.0f);
  // Exactly the dead band shifts nothing.
  Buffers edge(500);
  EXPECT_EQ(T_N_PROCESS_s32ApplyDepthOffset(&edge.p, nullptr, 0.03f), 0);
  EXPECT_EQ(edge.raw[0], 1);
}

TEST_F(DepthOffset, SimulatedFishMoveWithTheSamples) {
  FISH_TARGET_LIST src{};
  src.bSimulatedFishList = TRUE;
  src.u8NumberOfTargets = 200;  // a peer's count: at most 6 are read
  for (U32 k = 0; k < MAX_FISH_TARGETS; k++) src.target[k].u32DepthInSamples = 10 + 100 * k;
  // Adding 53 to this value would wrap to 37 and put a very deep fish near the surface.
  src.target[5].u32DepthInSamples = 0xFFFFFFF0u;
  FISH_TARGET_LIST dst{};
  T_N_PROCESS_vShiftedSimulatedFish(&dst, &src, 53);
  ASSERT_EQ(dst.u8NumberOfTargets, 6);
  EXPECT_TRUE(dst.bSimulatedFishList);
  EXPECT_EQ(dst.target[0].u32DepthInSamples, 63u);
  EXPECT_EQ(dst.target[5].u32DepthInSamples, 0xFFFFFFFFu) << "saturates";
  // The source list is left unchanged by the first call, so this shift starts again from 10 and
  // 110: 110 - 53 = 57.
  T_N_PROCESS_vShiftedSimulatedFish(&dst, &src, -53);
  EXPECT_EQ(dst.target[0].u32DepthInSamples, 0u) << "saturates at 0";
  EXPECT_EQ(dst.target[1].u32DepthInSamples, 57u);
}

}  // namespace

namespace {

TEST(PingCheck, RefusesWhatWouldReachPastArraysOrDivideByZero) {
  struct {
    BEAM beam;
    U32 period;
    U32 count;
    PING_REFUSAL expected;
  } cases[] = {
      {0, 26, 2048, PING_USABLE},          {4, 26, 71000, PING_USABLE},       {5, 26, 2048, PING_REFUSED_BEAM},
      {200, 26, 2048, PING_REFUSED_BEAM},  {1, 0, 2048, PING_REFUSED_PERIOD}, {1, 26, 71001, PING_REFUSED_COUNT},
      {255, 0, 80000, PING_REFUSED_BEAM},
  };
  // The refusal counter runs on for the whole program, so only its growth is checked: beams 5, 200
  // and 255 make 3. The last row breaks all three rules and is counted as a beam refusal, because
  // the beam is checked first.
  const U32 beamsBefore = T_N_PROCESS_u32Refusals(PING_REFUSED_BEAM);
  for (const auto& c : cases) {
    PING_DESCRIPTOR p{};
    p.Beam = c.beam;
    p.u32SamplePeriodMicroSeconds = c.period;
    p.u32NumberOfSamples = c.count;
    EXPECT_EQ(T_N_PROCESS_eCheckPing(&p), c.expected) << int(c.beam) << " " << c.period << " " << c.count;
  }
  EXPECT_EQ(T_N_PROCESS_u32Refusals(PING_REFUSED_BEAM), beamsBefore + 3);
  EXPECT_EQ(T_N_PROCESS_eCheckPing(nullptr), PING_REFUSED_COUNT);
}

}  // namespace
