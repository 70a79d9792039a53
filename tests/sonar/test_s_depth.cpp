// The bottom tracker: target search and tests, choice, smoothing and bad input.
#include "sonar/process/s_depth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/store/h_database.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/service_fixture.h"

namespace {

struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  Ping(BEAM b, U32 n, U32 period = 26, U32 f = 500000) : raw(n, 0), tvg(n, 0) {
    d.Beam = b;
    d.u32NumberOfSamples = n;
    d.u32SamplePeriodMicroSeconds = period;
    d.u32TransmitFrequencyHertz = f;
    d.u8Transducer = 15;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
  }
  // A block of TVG and raw value v over [from, from + len).
  void block(U32 from, U32 len, U8 v) {
    for (U32 j = from; j < from + len; j++) raw[j] = tvg[j] = v;
  }
  U32 find(U32 startUs = 0) { return S_DEPTH_u32FindDepth(&d, startUs, 0); }
};

U32 candidates() {
  U32 n = 0;
  S_DEPTH_pGetLastCandidates(&n);
  return n;
}
const TARGETCANDIDATE& cand0() { return S_DEPTH_pGetLastCandidates(nullptr)[0]; }

class Depth : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    H_DATABASE_vDeleteEntry(FCID("YSLD"));
    S_DEPTH_vReset();
    S_DEPTH_vSetEnergyCriteriaFlag(TRUE);
    g_u32SpeedOfSoundInWater = 1463;
  }
};

TEST_F(Depth, AllZeroTvgGivesZeroAndLeavesTheLock) {
  for (BEAM b : {BEAM_LF, BEAM_200KHZ, BEAM_SI_LEFT, BEAM_DI}) {
    Ping p(b, 2000);
    S_DEPTH_pGetBottomTracker2018(b)->u32LockCount = 12;
    EXPECT_EQ(p.find(), 0u);
    EXPECT_EQ(S_DEPTH_pGetBottomTracker2018(b)->u32LockCount, 12u) << int(b);
  }
}

TEST_F(Depth, NoTargetLowersTheLock) {
  struct CASE {
    U32 before, after;
  } cases[] = {{17, 16}, {16, 13}, {10, 7}, {3, 0}, {2, 0}};
  for (const CASE& k : cases) {
    Ping p(BEAM_200KHZ, 2000, 26, 200000);
    std::fill(p.tvg.begin(), p.tvg.end(), 1);  // far below the threshold floor of 10
    S_DEPTH_pGetBottomTracker2018(BEAM_200KHZ)->u32LockCount = k.before;
    EXPECT_EQ(p.find(), 0u);
    EXPECT_EQ(candidates(), 0u);
    EXPECT_EQ(S_DEPTH_pGetBottomTracker2018(BEAM_200KHZ)->u32LockCount, k.after) << k.before;
  }
}

TEST_F(Depth, TheFourFootLimit) {
  // idx(4 ft) = (trunc(4 x 609600 / 1463) + 13) / 26 = 64 at 26 us.
  struct CASE {
    U32 peak;
    U8 rawPeak;
    U32 n;
    bool kept;
  } cases[] = {{64, 231, 2000, true},  {64, 230, 2000, false}, {63, 211, 1500, true}, {63, 211, 1499, false},
               {63, 210, 2000, false}, {65, 101, 2000, true}};
  for (const CASE& k : cases) {
    S_DEPTH_vReset();
    Ping p(BEAM_SI_LEFT, k.n);
    p.block(40, 40, 100);
    p.raw[k.peak] = k.rawPeak;
    p.find();
    EXPECT_EQ(candidates(), k.kept ? 1u : 0u) << k.peak << " " << int(k.rawPeak) << " " << k.n;
  }
}

TEST_F(Depth, ElongationMinimaByZoneAndFrequency) {
  // At 1 us per sample a block of B samples of the single threshold makes a target of B - 7
  // samples (full 8-sample windows): elongation B - 7 us. Raw peaks of 240 pass the 4-ft test.
  struct CASE {
    U32 f;
    U32 block;
    bool kept;
  } cases[] = {{200000, 206, false}, {200000, 207, true},  {100000, 12, true},  {100001, 12, false},
               {83000, 306, false},  {83000, 307, true},   {300000, 106, false}, {300000, 107, true},
               {500000, 12, true},   {250000, 12, true}};
  for (const CASE& k : cases) {
    S_DEPTH_vReset();
    Ping p(BEAM_SI_LEFT, 4000, 1, k.f);
    p.d.u8Transducer = 2;  // not of the set with the longer 250-500 kHz minima
    p.block(1000, k.block, 100);
    p.raw[1005] = 240;
    p.find();
    EXPECT_EQ(candidates(), k.kept ? 1u : 0u) << k.f << " " << k.block;
    if (candidates() == 1) {
      EXPECT_EQ(cand0().u32ElongationMicroSeconds, k.block - 7);
    }
  }
}

// A block of flat 105 ending in a run of A samples alternating 120, 90 up to the block's end:
// the target runs from 4 samples into the block to 3 before its end (full 8-sample windows),
// so it counts A - 3 crossings and its stop minus start is the block length - 8.
void crossingBlock(Ping& p, U32 from, U32 len, U32 A) {
  p.block(from, len, 105);
  for (U32 k = 0; k < A; k++) p.tvg[from + len - A + k] = p.raw[from + len - A + k] = (k % 2 == 0) ? 120 : 90;
  if (A % 2 == 1) p.tvg[100] = p.raw[100] = 90;  // keeps the mean of the non-zero samples at 105
}

TEST_F(Depth, NoiseTestCountsCrossingsAgainstThePingsOwnThreshold) {
  // A quiet 2D ping first leaves a low threshold curve behind; the side ping's crossings are
  // counted against its own single threshold (105), not against that curve.
  Ping quiet(BEAM_200KHZ, 3000, 26, 200000);
  std::fill(quiet.tvg.begin(), quiet.tvg.end(), 1);
  quiet.find();
  struct CASE {
    U32 len, A;
    bool kept;
  } cases[] = {{400, 49, false}, {142, 48, false}, {143, 48, true}, {400, 47, true}};
  for (const CASE& k : cases) {
    Ping p(BEAM_SI_LEFT, 3000);
    crossingBlock(p, 1000, k.len, k.A);
    p.find();
    EXPECT_EQ(candidates(), k.kept ? 1u : 0u) << k.len << " " << k.A;
  }
}

TEST_F(Depth, EqualRawMaximaTakeTheFirst) {
  Ping p(BEAM_SI_LEFT, 2000);
  p.block(500, 60, 100);
  p.raw[520] = p.raw[530] = 200;
  p.find();
  ASSERT_EQ(candidates(), 1u);
  EXPECT_EQ(cand0().u32PeakIndex, 520u);
}

TEST_F(Depth, QuietRingDownHalvesTheStart) {
  for (bool bLoud : {false, true}) {
    S_DEPTH_vReset();
    Ping p(BEAM_SI_LEFT, 2000);
    p.block(6, 40, 100);
    p.raw[30] = 240;
    if (bLoud) p.raw[7] = 250;
    p.find(20 * 26);
    ASSERT_EQ(candidates(), 1u);
    EXPECT_EQ(cand0().u32StartIndex, bLoud ? 20u : 10u);
  }
}

// One ping of beam 2 at time ms whose only target starts at sample start.
U32 sidePing(U32 start, U32 ms) {
  Ping p(BEAM_SI_LEFT, 4000);
  p.block(start - 4, 40, 100);
  p.d.u32TimeStampMilliSeconds = ms;
  return p.find();
}

TEST_F(Depth, RingOfFiveWeightedByAge) {
  const U32 T = 100000;
  EXPECT_EQ(sidePing(100, T), 2600u) << "alone in the ring";
  sidePing(100, T + 20);
  sidePing(100, T + 40);
  sidePing(100, T + 60);
  // 100 x (20 + 40 + 60 + 80) + 110 x 100 = 31000, weights 300: (31000 + 150) / 300 = 103.
  EXPECT_EQ(sidePing(110, T + 80), 103u * 26);
}

TEST_F(Depth, AfterHalfASecondOfNoneTheResultIsZero) {
  const U32 T = 200000;
  EXPECT_EQ(sidePing(100, T), 2600u);
  // Candidates far from the window alternate: no choice, a 0 in the ring.
  EXPECT_EQ(sidePing(1500, T + 100), 2600u);
  EXPECT_EQ(sidePing(3000, T + 200), 2600u);
  EXPECT_EQ(sidePing(1500, T + 499), 2600u);
  EXPECT_EQ(sidePing(3000, T + 500), 0u);
}

TEST_F(Depth, FiveCallsWithOneTimeStamp) {
  for (int k = 0; k < 5; k++) EXPECT_EQ(sidePing(100, 777777), 2600u) << k;
  EXPECT_EQ(sidePing(100, 777777), 2600u);
}

TEST_F(Depth, ResultsAreMultiplesOfThePeriod) {
  for (U32 period : {13u, 26u, 52u, 77u}) {
    S_DEPTH_vReset();
    for (U32 k = 0; k < 8; k++) {
      Ping p(BEAM_SI_LEFT, 4000, period);
      p.block(300 + 7 * k, 40, 100);
      p.d.u32TimeStampMilliSeconds = 50000 + 40 * k;  // long since the last lock: a wide window
      const U32 r = p.find();
      EXPECT_EQ(r % period, 0u) << period << " " << k;
      EXPECT_NE(r, 0u) << period << " " << k;
    }
  }
}

TEST_F(Depth, BadInputHolds) {
  Ping p(BEAM_200KHZ, 3000, 0, 200000);
  p.block(1000, 100, 200);
  EXPECT_EQ(p.find(), 0u) << "period 0";
  const float offsets[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, std::numeric_limits<float>::infinity()};
  for (float off : offsets) {
    for (BEAM b : {BEAM_LF, BEAM_SI_RIGHT, BEAM_DI}) {
      Ping q(b, 3000, 26, 83000);
      q.block(1000, 100, 200);
      q.d.fDepthOffsetFeet = off;
      q.find();
    }
  }
  // A count above 71,000 is used as 71,000.
  Ping big(BEAM_200KHZ, PING_MAX_SAMPLES, 26, 200000);
  big.block(20000, 300, 180);
  big.d.u32NumberOfSamples = 0xFFFFFFFF;
  big.find();
  Ping beam9(9, 400);
  beam9.block(100, 40, 100);
  EXPECT_EQ(beam9.find(), 0u);
}

}  // namespace
