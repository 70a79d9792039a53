// The lock tracker, the depth-window tracker, the second-return test, depth ranges and the
// minimum-slope table.
#include "sonar/process/s_depthalgorithms.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/store/h_database.h"
#include "sonar/process/s_depth.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/service_fixture.h"

namespace {

// Each test starts with the depth state reset and ice mode off, which DepthRanges leaves on. The
// expected times hold only for the speed of 1463 set here; feetUs divides by the same number.
class DepthAlgorithms : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    S_DEPTH_vReset();
    g_u32SpeedOfSoundInWater = 1463;
    S_DEPTH_vSetIceMode(FALSE);
  }
};

TEST_F(DepthAlgorithms, DepthRanges) {
  // 16 and 17 feet sit on either side of a step: 16 gets range 20, 17 gets 30. 60000 feet gets the
  // same 3280 as 3000, so the largest range caps deeper values.
  struct CASE {
    U16 depth;
    UNIT_TYPE unit;
    U16 range;
  } cases[] = {{40, U_FEET, 60},   {3000, U_FEET, 3280},  {0, U_FEET, 6},     {0, U_METRES, 2},
               {0, U_FATHOMS, 2},  {16, U_FEET, 20},      {17, U_FEET, 30},   {850, U_METRES, 1000},
               {500, U_FATHOMS, 545}, {60000, U_FEET, 3280}, {40, U_KNOTS, 11}};
  for (const CASE& k : cases) EXPECT_EQ(S_DEPTH_u16SelectDepthRange(k.depth, k.unit), k.range) << k.depth << " " << k.unit;
  // Ice mode computes the range, which must exceed the depth: 3 for a depth of 3 becomes 4. The
  // result is a U16, so 60000 feet stops at 65535 instead of wrapping.
  S_DEPTH_vSetIceMode(TRUE);
  EXPECT_EQ(S_DEPTH_u16SelectDepthRange(3, U_METRES), 4) << "s = 3 equals the depth";
  EXPECT_EQ(S_DEPTH_u16SelectDepthRange(10, U_METRES), 11) << "s = 11";
  EXPECT_EQ(S_DEPTH_u16SelectDepthRange(0, U_METRES), 2) << "0: the tables";
  EXPECT_EQ(S_DEPTH_u16SelectDepthRange(60000, U_FEET), 65535) << "saturates";
}

TEST_F(DepthAlgorithms, MinimumSlope) {
  // The first argument receives the sample where the next slope begins: 240 reports 241, and 241
  // has the next slope. Steps go by time, not index: sample 500 at 52 microseconds is as late as
  // 1000 at 26, past 801, hence slope 3.
  struct CASE {
    U32 sample, period;
    U8 slope;
    U32 next;
  } cases[] = {{500, 26, 4, 801}, {500, 52, 3, 1121}, {240, 26, 5, 241}, {241, 26, 4, 801}, {5000, 26, 2, 0xFFFFFFFF}};
  for (const CASE& k : cases) {
    U32 next = 0;
    EXPECT_EQ(S_DEPTH_u8GetMinimumSlopeValue(&next, k.sample, g_BottomSlopeTestValues, k.period), k.slope) << k.sample;
    EXPECT_EQ(next, k.next) << k.sample;
  }
}

// Start, peak and stop share one index, so only depth, energy and raw peak tell candidates apart.
TARGETCANDIDATE cand(U32 peak, U64 e, U8 raw = 100) {
  TARGETCANDIDATE c{};
  c.u32StartIndex = c.u32PeakIndex = c.u32StopIndex = peak;
  c.u64Energy = c.u64EnergyTotal = e;
  c.u8RawPeak = raw;
  return c;
}

// Echo time there and back: 2 x 0.3048 m x 1,000,000 = 609600, over the speed. A foot is about
// 416.7 microseconds; 30 feet truncates to 12500.
U32 feetUs(double ft) { return static_cast<U32>(ft * 609600.0 / 1463); }

TEST_F(DepthAlgorithms, WindowSizeAfterALockAt30Feet) {
  BOTTOMTRACKER B{};
  B.u8LockedCounter = 5;
  B.u32LastLockedDepthMicroseconds = feetUs(30);
  B.u32LastLockTimeMs = 1000;
  TARGETCANDIDATE c[1] = {cand(5000, 10)};
  S_DEPTHALGORITHMS_u8WindowTest(c, 1, 26, &B, TRUE, 1300, TRUE);
  // 2 percent of the depth, 10 feet, and 3 feet for the 300 ms since the lock: 250 + 4166 + 1250 =
  // 5666 microseconds.
  EXPECT_EQ(B.u32DepthWindowSizeDividedBy2, feetUs(30) / 50 + 6096000 / 1463 + 3 * 609600 / 1463);
}

TEST_F(DepthAlgorithms, ACandidate20FeetDeeperOneSecondLaterMovesTheLockBy10Feet) {
  BOTTOMTRACKER B{};
  B.u8LockedCounter = 5;
  const U32 D = feetUs(100);
  B.u32LastLockedDepthMicroseconds = D;
  B.u32LastLockTimeMs = 10000;
  // The lock is at 41667 microseconds, the candidate at 1923 x 26 = 49998. One second allows a
  // move of 4166, so the lock goes to 45833 while the previous tallest takes the full 49998.
  TARGETCANDIDATE c[1] = {cand((D + feetUs(20)) / 26, 10)};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(c, 1, 26, &B, TRUE, 11000, TRUE), 0);
  EXPECT_EQ(B.u32LastLockedDepthMicroseconds, D + (6096000 / 1463) * 1000 / 1000);
  EXPECT_EQ(B.u8LockedCounter, 6);
  EXPECT_EQ(B.u32LastLockTimeMs, 11000u);
  EXPECT_EQ(B.u32PrevTallestDepthMicroseconds, c[0].u32PeakIndex * 26);
}

TEST_F(DepthAlgorithms, WindowTrackerTimesOutAndRelocks) {
  BOTTOMTRACKER B{};
  B.u8LockedCounter = 9;
  B.u32LastLockedDepthMicroseconds = feetUs(20);
  B.u32LastLockTimeMs = 1000;
  TARGETCANDIDATE far[1] = {cand(feetUs(200) / 26, 10)};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(far, 1, 26, &B, TRUE, 3000, TRUE), DEPTH_NO_CANDIDATE);
  EXPECT_EQ(B.u8LockedCounter, 9) << "2,000 ms: not yet";
  // The miss at 3000 must not renew u32LastLockTimeMs: from 1000 this is 2501 ms, from 3000 it
  // would be 501 and the lock would stay.
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(far, 1, 26, &B, TRUE, 3501, TRUE), DEPTH_NO_CANDIDATE);
  EXPECT_EQ(B.u8LockedCounter, 0) << "past 2,500 ms";
  // Locked with little energy; a return 10 times stronger near the previous tallest relocks.
  BOTTOMTRACKER R{};
  R.u8LockedCounter = 8;
  R.u32LastLockedDepthMicroseconds = feetUs(20);
  R.u32PrevTallestDepthMicroseconds = feetUs(50);
  R.u32LastLockTimeMs = 1000;
  // Candidate 0 has 12.5 times the energy at the locked depth. The depth jumps from 8333 to 20826
  // microseconds after 40 ms, without the limit of 10 feet a second, and the counter restarts at
  // 3.
  TARGETCANDIDATE c[2] = {cand(feetUs(50) / 26, 5000), cand(feetUs(20) / 26, 400)};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(c, 2, 26, &R, TRUE, 1040, TRUE), 0);
  EXPECT_EQ(R.u8LockedCounter, 3);
  EXPECT_EQ(R.u32LastLockedDepthMicroseconds, c[0].u32PeakIndex * 26u) << "a relock takes the depth at once";
}

TEST_F(DepthAlgorithms, SecondReturnTest) {
  BOTTOMTRACKER B{};
  // The strongest echo, at 200, counts as a second return because a candidate lies at half its
  // depth; that one, 100 x 26 = 2600 microseconds, becomes the bottom.
  TARGETCANDIDATE c[2] = {cand(200, 100, 240), cand(100, 50, 120)};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(c, 2, 26, &B, FALSE, TRUE), 1);
  EXPECT_EQ(B.u32LastLockedDepthMicroseconds, 2600u);
  c[0].u32PeakIndex = 212;  // outside 188..212 (exclusive)
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(c, 2, 26, &B, FALSE, TRUE), DEPTH_NO_CANDIDATE);
  c[0] = cand(200, 100, 229);  // the echo must be above 229
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(c, 2, 26, &B, FALSE, TRUE), DEPTH_NO_CANDIDATE);
  // The modified form: the first candidate whose double lies on the strongest and whose
  // triple lies on some candidate.
  TARGETCANDIDATE m[3] = {cand(200, 100), cand(100, 10), cand(301, 5)};
  // Twice 100 is 200 and three times 100 is near 301. The raw peaks are all 100, so this form does
  // not ask for an echo above 229.
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(m, 3, 26, &B, TRUE, TRUE), 1);
  m[2].u32PeakIndex = 330;
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(m, 3, 26, &B, TRUE, TRUE), DEPTH_NO_CANDIDATE);
}

PING_DESCRIPTOR ping(U32 n) {
  // Static, since the descriptor points to it after the return; n must not exceed its 4096
  // samples.
  static U8 zero[4096];
  PING_DESCRIPTOR p{};
  p.Beam = BEAM_200KHZ;
  p.u32NumberOfSamples = n;
  p.u32SamplePeriodMicroSeconds = 26;
  p.pu8RawSonarData = zero;
  p.pu8TvgdData = zero;
  return p;
}

TEST_F(DepthAlgorithms, UnlockedWithoutPatternGivesTheStrongest) {
  BottomTracker2018 t{};
  t.u32LockCount = 5;
  t.u32PatternInLockCount = 4;
  TARGETCANDIDATE c[2] = {cand(10, 100), cand(15, 50)};
  PING_DESCRIPTOR p = ping(4000);
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(c, &p, 2, &t), 0);
  EXPECT_EQ(t.u32PatternInLockCount, 0u);
  // With a half-depth first return the unlocked tracker takes it.
  TARGETCANDIDATE d[2] = {cand(16, 100), cand(8, 50)};
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(d, &p, 2, &t), 1);
}

TEST_F(DepthAlgorithms, LockBreakFromTheSeventhPingWithFactor14) {
  for (U64 ratio : {4u, 2u}) {
    BottomTracker2018 t{};
    t.u32LockCount = 16;
    t.u32LastPeakIndex = 1000;
    t.u32PeakHistIndex = 3;
    PING_DESCRIPTOR p = ping(4000);
    // Stays 0 when the lock outlasts all eight pings, as expected for ratio 2.
    int breakAt = 0;
    for (int k = 1; k <= 8 && breakAt == 0; k++) {
      // Candidate 0 (strongest) at 600, the tracked bottom at 1000 (starts at 16 or less keep
      // their peaks unrefined).
      TARGETCANDIDATE c[2] = {cand(600, 1000000 * ratio), cand(1000, 1000000)};
      c[0].u32StartIndex = 16;
      c[1].u32StartIndex = 16;
      const U8 r = S_DEPTH_u8DepthAlgorithmsWindowTest2018(c, &p, 2, &t);
      if (t.u32LockCount == 14) {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(t.u32PeakHistIndex, PEAK_HIST_EMPTY);
        breakAt = k;
      } else {
        EXPECT_EQ(r, 1) << k;
      }
    }
    EXPECT_EQ(breakAt, ratio == 4 ? 7 : 0) << ratio;
  }
}

TEST_F(DepthAlgorithms, HoldWhileTheStrongestIsImplausible) {
  BottomTracker2018 t{};
  t.u32LockCount = 16;
  t.u32LastPeakIndex = 1000;
  for (U32& x : t.u32PeakHist) x = 1000;
  t.u32PeakHistIndex = 0;
  // From 48 the hold ends in two calls instead of fifty.
  t.u32ReverseHoldCount = 48;
  PING_DESCRIPTOR p = ping(4000);
  // No candidate near 1000; the strongest at 40 is too shallow to be plausible: hold.
  TARGETCANDIDATE c[1] = {cand(40, 100)};
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(c, &p, 1, &t), DEPTH_NO_CANDIDATE);
  EXPECT_EQ(t.u32ReverseHoldCount, 49u);
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(c, &p, 1, &t), 0) << "the 50th ping ends the hold";
  EXPECT_EQ(t.u32ReverseHoldCount, 50u);
  // A plausible strongest candidate (75 or deeper, 100 before the end, at most 2.5 L) is
  // taken at once.
  TARGETCANDIDATE d[1] = {cand(300, 100)};
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(d, &p, 1, &t), 0);
}

}  // namespace
