// Threshold curves, the lock counter filter, peak refinement, medians and anti-log tables.
#include "sonar/process/s_depth_median.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/store/h_database.h"
#include "sonar/process/s_depth.h"
#include "support/service_fixture.h"

namespace {

class Median : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    S_DEPTH_vReset();
  }
};

PING_DESCRIPTOR ping(BEAM b, U8* raw, U8* tvg, U32 n) {
  PING_DESCRIPTOR p{};
  p.Beam = b;
  p.pu8RawSonarData = raw;
  p.pu8TvgdData = tvg;
  p.u32NumberOfSamples = n;
  p.u32SamplePeriodMicroSeconds = 26;
  p.u32TransmitFrequencyHertz = 200000;
  return p;
}

TEST_F(Median, ZeroPingThresholdsAreTenBeforeTheOffset) {
  std::vector<U8> raw(301, 0), data(301, 0), thr(301, 0);
  PING_DESCRIPTOR p = ping(BEAM_200KHZ, raw.data(), data.data(), 301);
  S_DEPTH_vMedianThresholdDepthDep2018b(&p, thr.data(), data.data());
  // Every median is 0, so every value is 10; the mean absolute deviation adds 10.
  for (U32 j = 150; j < 301; j++) ASSERT_EQ(thr[j], 20) << j;
  // The near-field ramp starts 15 below thr[0] and rises toward thr[200].
  EXPECT_EQ(thr[0], 5);
  EXPECT_EQ(thr[149], 5 + ((((20 - 5) * 65536) / 200 * 149) >> 16));
}

TEST_F(Median, NearFieldRampStartsThirtyBelowAfterMoreThanTen255s) {
  for (int nLoud : {10, 11}) {
    std::vector<U8> raw(1000, 0), data(1000, 40), thr(1000, 0);
    for (int k = 0; k < nLoud; k++) raw[30 + 7 * k] = 255;
    PING_DESCRIPTOR p = ping(BEAM_200KHZ, raw.data(), data.data(), 1000);
    S_DEPTH_vMedianThresholdDepthDep2018b(&p, thr.data(), data.data());
    EXPECT_EQ(thr[500], 40);
    EXPECT_EQ(thr[0], nLoud > 10 ? 10 : 25) << nLoud;
  }
}

TEST_F(Median, ThresholdsSaturateInsteadOfWrapping) {
  // Loud water (medians 250) above a quiet bottom half with sparse spikes of 255: the mean
  // excess is large and would wrap every threshold of the loud part to a small value.
  const U32 N = 6000;
  std::vector<U8> raw(N, 0), data(N, 10), thr(N, 0);
  for (U32 j = 0; j < 2000; j++) data[j] = 250;
  for (U32 j = 2003; j < N; j += 97) data[j] = 255;
  PING_DESCRIPTOR p = ping(BEAM_200KHZ, raw.data(), data.data(), N);
  S_DEPTH_vMedianThresholdDepthDep2018b(&p, thr.data(), data.data());
  for (U32 j = 150; j < 1700; j++) ASSERT_EQ(thr[j], 255) << j;
  EXPECT_GT(thr[4000], 100) << "the offset is large";
}

TEST_F(Median, LockCounterFromEmpty) {
  BottomTracker2018 t{};
  t.u32PeakHistIndex = PEAK_HIST_EMPTY;
  EXPECT_EQ(S_DEPTH_u32MedianFilt(500, &t), 500u);
  EXPECT_EQ(t.u32LockCount, 0u);
  for (U32 k = 1; k <= 4; k++) {
    EXPECT_EQ(S_DEPTH_u32MedianFilt(500 + k, &t), 1u) << k;
    EXPECT_EQ(t.u32LockCount, k);
  }
  EXPECT_EQ(S_DEPTH_u32MedianFilt(505, &t), 505u);
  EXPECT_EQ(t.u32LockCount, 5u);
  EXPECT_EQ(t.u32LastPeakIndex, 505u);
}

TEST_F(Median, OutsideTheWindow) {
  struct CASE {
    U32 lc;
    U32 lcAfter;
    U32 result;
  } cases[] = {{17, 16, 480}, {16, 13, 500}, {8, 5, 500}, {7, 4, 1}, {3, 0, 1}};
  for (const CASE& k : cases) {
    BottomTracker2018 t{};
    for (U32& x : t.u32PeakHist) x = 500;
    t.u32PeakHistIndex = 0;
    t.u32LockCount = k.lc;
    t.u32LastPeakIndex = 480;
    EXPECT_EQ(S_DEPTH_u32MedianFilt(1000, &t), k.result) << k.lc;
    EXPECT_EQ(t.u32LockCount, k.lcAfter) << k.lc;
  }
}

TEST_F(Median, AtTwentyTheReferenceIsTheMedianOfTheThreePrevious) {
  BottomTracker2018 t{};
  for (U32& x : t.u32PeakHist) x = 500;
  // The three pings before the new one moved to 700: the full median is still 500.
  t.u32PeakHist[0] = t.u32PeakHist[1] = t.u32PeakHist[2] = 700;
  t.u32PeakHistIndex = 3;
  t.u32LockCount = 20;
  EXPECT_EQ(S_DEPTH_u32MedianFilt(720, &t), 720u) << "inside 700 +- 20 %";
  EXPECT_EQ(t.u32LockCount, 20u);
}

TEST_F(Median, GracefulDecay) {
  struct CASE {
    U32 lc;
    BOOLEAN graceful;
    U32 after;
  } cases[] = {{17, TRUE, 16}, {16, TRUE, 13}, {2, TRUE, 0}, {17, FALSE, 14}, {4, FALSE, 1}, {3, FALSE, 0}};
  for (const CASE& k : cases) {
    U8 s = 0;
    PING_DESCRIPTOR p = ping(BEAM_LF, &s, &s, 1);
    S_DEPTH_pGetBottomTracker2018(BEAM_LF)->u32LockCount = k.lc;
    S_DEPTH_vDecraseLockCount(&p, k.graceful);
    EXPECT_EQ(S_DEPTH_pGetBottomTracker2018(BEAM_LF)->u32LockCount, k.after) << k.lc << " " << int(k.graceful);
  }
}

// Seeds beam 1's averaged raw row with row (the first ping of a beam copies its raw samples).
void seedAveragedRow(const std::vector<U8>& row) {
  std::vector<U8> raw = row, tvg(row.size(), 1);
  PING_DESCRIPTOR p = ping(BEAM_200KHZ, raw.data(), tvg.data(), static_cast<U32>(row.size()));
  S_DEPTH_u32FindDepth(&p, 0, 0);
  ASSERT_EQ(S_DEPTH_pu8ExpAveragedRow(BEAM_200KHZ)[30], row[30]);
}

TEST_F(Median, RefinementFindsTheSteepestRiseWithItsHalfWindow) {
  // High samples up to 10, quiet to 24, a step at 25: 10-sample windows (start 20) see the step
  // at 25; 16-sample windows would still see the early loud samples there.
  std::vector<U8> row(400, 0);
  for (U32 j = 0; j <= 10; j++) row[j] = 200;
  for (U32 j = 25; j < 400; j++) row[j] = 100;
  seedAveragedRow(row);
  TARGETCANDIDATE c{};
  c.u32StartIndex = 20;
  c.u32PeakIndex = 60;
  U8 s = 0;
  PING_DESCRIPTOR p = ping(BEAM_200KHZ, &s, &s, 400);
  EXPECT_EQ(S_DEPTH_u32RefinePeakLocation(&c, &p, 0), 25u);
  c.u32StartIndex = 31;  // 16-sample windows: the step at 25 is behind; rising from 31 on
  EXPECT_EQ(S_DEPTH_u32RefinePeakLocation(&c, &p, 0), 31u);
}

TEST_F(Median, RefinementOfAFlatSignalGivesTheStart) {
  seedAveragedRow(std::vector<U8>(400, 77));
  TARGETCANDIDATE c{};
  c.u32StartIndex = 120;
  c.u32PeakIndex = 200;
  U8 s = 0;
  PING_DESCRIPTOR p = ping(BEAM_200KHZ, &s, &s, 400);
  EXPECT_EQ(S_DEPTH_u32RefinePeakLocation(&c, &p, 0), 120u);
}

TEST_F(Median, MedianOfTheHistoryIgnoresAnOutlier) {
  BottomTracker2018 t{};
  for (U32& x : t.u32PeakHist) x = 500;
  t.u32PeakHist[4] = 5000;
  EXPECT_EQ(S_DEPTH_u32MedianFind(&t), 500u);
  const U32 v[11] = {9, 3, 7, 1, 11, 5, 2, 8, 4, 10, 6};
  std::copy(v, v + 11, t.u32PeakHist);
  EXPECT_EQ(S_DEPTH_u32MedianFind(&t), 6u);
}

TEST_F(Median, KthSmallestAndCopyWithStep) {
  std::mt19937 rng(7);
  for (int r = 0; r < 200; r++) {
    const U32 n = 1 + rng() % 40;
    std::vector<U8> a(n);
    for (U8& x : a) x = static_cast<U8>(rng() % (r % 2 ? 4 : 256));
    const U32 k = rng() % n;
    std::vector<U8> b = a;
    std::nth_element(b.begin(), b.begin() + k, b.end());
    EXPECT_EQ(S_DEPTH_u8GetKthSmallest(a.data(), n, k), b[k]);
  }
  const U8 in[7] = {1, 2, 3, 4, 5, 6, 7};
  U8 out[5];
  S_DEPTH_vMemCopyWithStep(out, in, 7, 5, 3);
  EXPECT_EQ(std::vector<U8>(out, out + 5), (std::vector<U8>{1, 4, 7, 0, 0}));
}

TEST_F(Median, AntiLogTables) {
  EXPECT_EQ(g_pu32AntiLogTable[0], 4u);
  EXPECT_EQ(g_pu32AntiLogTable[255], 4294967295u);
  EXPECT_EQ(g_pu32AntiLogTable[170], 4294967u) << "60 dB below the top: 2^32 / 10^6";
  EXPECT_EQ(PU32_ANTI_LOG_TABLE_AMP[0], 16u);
  EXPECT_EQ(PU32_ANTI_LOG_TABLE_AMP[102], 1024u);
  EXPECT_EQ(PU32_ANTI_LOG_TABLE_AMP[255], 524288u);
  EXPECT_EQ(PU32_ANTI_LOG_TABLE_AMP[17], 32u);
  for (int i = 1; i < 256; i++) {
    EXPECT_GE(g_pu32AntiLogTable[i], g_pu32AntiLogTable[i - 1]) << i;
    EXPECT_GE(PU32_ANTI_LOG_TABLE_AMP[i], PU32_ANTI_LOG_TABLE_AMP[i - 1]) << i;
  }
  // 85 steps are 30 dB: a factor of 1,000 in power.
  EXPECT_NEAR(static_cast<double>(g_pu32AntiLogTable[255]) / g_pu32AntiLogTable[255 - 85], 1000.0, 0.5);
}

}  // namespace

namespace {

TEST_F(Median, FixedStepThresholdVariant) {
  // 1,000 samples of 40 (more than 850: steps of 30, half width 360): medians 40, no
  // deviation, no ramp.
  std::vector<U8> raw(1000, 0), data(1000, 40), thr(1000, 0);
  PING_DESCRIPTOR p = ping(BEAM_200KHZ, raw.data(), data.data(), 1000);
  S_DEPTH_vMedianThreshold(&p, thr.data(), data.data());
  EXPECT_EQ(thr[0], 40);
  EXPECT_EQ(thr[999], 40);
  // Transducer 8 scales medians by 10 / 17 with a floor of 10.
  p.u8Transducer = 8;
  S_DEPTH_vMedianThreshold(&p, thr.data(), data.data());
  // Curve 23 everywhere; the deviation |40 - 23| over samples 360-639, divided by N - 750:
  // 280 x 17 / 250 = 19.
  EXPECT_EQ(thr[0], 23 + 19);
  EXPECT_EQ(thr[500], 23 + 19);
  EXPECT_EQ(thr[999], 23 + 19);
}

}  // namespace
