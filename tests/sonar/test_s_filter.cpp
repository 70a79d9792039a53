// The filter stage: 2-of-2, exponential average, tracked noise cut-off, noise removal and the
// side-looking sharpening.
#include "sonar/process/s_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/store/h_database.h"
#include "sonar/process/s_depth_candidates.h"
#include "support/service_fixture.h"

namespace {

// Sets a known noise filter strength (YSNF 25), a zero cut-off floor (SSZC 0), cleared averages
// and averaging factor 3. Tests that need another setting change it themselves, and those that
// need a tracked cut-off of 0 first run a ping with YSNF 0.
class Filter : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("YSNF"), 25, 2);
    H_DATABASE_bUpdateValueU32(FCID("SSZC"), 0, 2);
    S_FILTER_vInitExponentialAverageData();
    S_FILTER_vSetExpAverage(TRUE, 3);
  }
};

// The cases fit a limit of a quarter above the previous sample: after 100, an input of 124 passes
// but 125 is replaced by 100. A falling sample passes at once. After 0 nothing brighter gets
// through, so a new echo has to appear in two pings.
TEST_F(Filter, TwoOfTwo) {
  struct CASE {
    U8 prev, in, out;
  } cases[] = {{100, 124, 124}, {100, 125, 100}, {0, 0, 0}, {0, 1, 0}, {255, 255, 255}, {200, 10, 10}};
  for (const CASE& k : cases) {
    U8 prev = k.prev, out = 0;
    S_FILTER_v2of2Filter(1, &k.in, &prev, &out, FALSE);
    EXPECT_EQ(out, k.out) << int(k.prev) << " " << int(k.in);
    // The raw input is stored even when it was held back. That is what lets the same echo through
    // on the next ping.
    EXPECT_EQ(prev, k.in) << "the previous buffer takes the input";
  }
  U8 in = 50, prev = 80, out = 0;
  S_FILTER_v2of2Filter(1, &in, &prev, &out, TRUE);
  EXPECT_EQ(out, 50);
}

TEST_F(Filter, ExponentialAverage) {
  // new = state x (f - 1) / f + input / f, each quotient an integer division.
  S_FILTER_vInitExponentialAverageData();
  U8 in = 135, out = 0;
  S_FILTER_vGetExponentialAverageData(1, BEAM_LF, &in, &out, 3);  // 0 * 2 / 3 + 135 / 3 = 45
  EXPECT_EQ(out, 45);
  S_FILTER_vGetExponentialAverageData(1, BEAM_LF, &in, &out, 3);  // 45 * 2 / 3 + 45 = 75
  EXPECT_EQ(out, 75);
  in = 60;
  S_FILTER_vGetExponentialAverageData(1, BEAM_LF, &in, &out, 3);  // 50 + 20 = 70
  EXPECT_EQ(out, 70);
  S_FILTER_vInitExponentialAverageData();
  in = 255;
  S_FILTER_vGetExponentialAverageData(1, BEAM_LF, &in, &out, 3);  // 85
  in = 255;
  // Each quotient is cut separately: 85 / 2 = 42 and 255 / 2 = 127 make 169, whereas dividing the
  // sum would give 170.
  S_FILTER_vGetExponentialAverageData(1, BEAM_LF, &in, &out, 2);  // 85 / 2 + 127 = 169
  EXPECT_EQ(out, 169);
  // Factor 1, no samples or no buffer: nothing happens.
  out = 9;
  S_FILTER_vGetExponentialAverageData(1, BEAM_LF, &in, &out, 1);
  S_FILTER_vGetExponentialAverageData(0, BEAM_LF, &in, &out, 3);
  S_FILTER_vGetExponentialAverageData(1, BEAM_LF, nullptr, &out, 3);
  EXPECT_EQ(out, 9);
}

TEST_F(Filter, ExponentialAverageState90Input30Gives70) {
  // State 90 (factor 2 from 0 with 180), then factor 3 with input 30: 60 + 10.
  U8 in = 180, out = 0;
  S_FILTER_vGetExponentialAverageData(1, BEAM_200KHZ, &in, &out, 2);
  ASSERT_EQ(out, 90);
  in = 30;
  S_FILTER_vGetExponentialAverageData(1, BEAM_200KHZ, &in, &out, 3);
  EXPECT_EQ(out, 70);
}

// Builds a descriptor whose noise figures are given directly instead of being measured from the
// samples. It only points at raw, so the buffer must outlive it.
PING_DESCRIPTOR ping(BEAM b, U8* raw, U32 n, U8 noise, U8 peak) {
  PING_DESCRIPTOR p{};
  p.Beam = b;
  p.pu8RawSonarData = raw;
  p.u32NumberOfSamples = n;
  p.u32SamplePeriodMicroSeconds = 26;
  p.u8NoiseLevel = noise;
  p.u8PeakNoiseLevel = peak;
  return p;
}

// YSNF 0 wins over the averaging requested through both SEAS and the setter. The cut-off is then
// simply SSZC, 17 here, and the tracked value falls to 0.
TEST_F(Filter, NoiseFilterOffGivesTheZeroCutOffAndNoAveraging) {
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 0, 2);
  H_DATABASE_bUpdateValueU32(FCID("SSZC"), 17, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SEAS"), TRUE, 2);
  S_FILTER_vSetExpAverage(TRUE, 3);
  // The lone 200 among small values would be held back by the 2-of-2 filter, so finding it in the
  // store shows that the filter was skipped.
  U8 raw[8] = {1, 2, 3, 4, 200, 6, 7, 8};
  PING_DESCRIPTOR p = ping(BEAM_LF, raw, 8, 10, 30);
  U32 cut = 0;
  vFilterSonarData(&p, &cut);
  EXPECT_EQ(cut, 17u);
  EXPECT_FALSE(S_FILTER_bExpAverageSelect());
  EXPECT_EQ(S_FILTER_fTrackedNoiseCutoff(BEAM_LF), 0.0f);
  EXPECT_EQ(memcmp(S_FILTER_pu8TemporaryStore(), raw, 8), 0) << "raw copied unfiltered";
  // A ping of any beam with the filter off switches the 2D beams' averaging off.
  S_FILTER_vSetExpAverage(TRUE, 3);
  PING_DESCRIPTOR side = ping(BEAM_SI_LEFT, raw, 8, 10, 30);
  vFilterSonarData(&side, &cut);
  EXPECT_FALSE(S_FILTER_bExpAverageSelect());
}

// The expected values fit target = noise + (peak - noise) x YSNF / 50, for example 10 + 40 x 25 /
// 50 = 30. The distance to the target, capped at 20 when rising, is multiplied by a weight that
// depends on the spread and on YSNF, and the product is added to the tracked value: 20 x 0.15 = 3.
TEST_F(Filter, TrackedCutOffSteps) {
  // Each case starts from a tracked cut-off of 0 (a ping with the noise filter off).
  struct CASE {
    U32 nf;
    U8 noise, peak;
    float after;
  } cases[] = {
      {25, 10, 50, 3.0f},    // target 30, d 30 capped at 20, spread 40 > 20: x 0.15
      {50, 10, 30, 12.0f},   // target 30, capped 20, spread 20, nf not 125: x 0.6
      {125, 10, 20, 18.0f},  // target 35, capped 20, nf 125: x 0.9
      {50, 10, 15, 9.0f},    // target 15, d 15 below the cap: x 0.6
      {25, 0, 0, 0.0f},      // d 0: x 0.04
  };
  U8 raw[4] = {};
  U32 cut = 0;
  for (const CASE& k : cases) {
    // The tracked value survives from ping to ping, so without this filter-off ping each case
    // would start where the one before ended.
    H_DATABASE_bUpdateValueU32(FCID("YSNF"), 0, 2);
    PING_DESCRIPTOR p0 = ping(BEAM_DI, raw, 4, 0, 0);
    vFilterSonarData(&p0, &cut);
    ASSERT_EQ(S_FILTER_fTrackedNoiseCutoff(BEAM_DI), 0.0f);
    H_DATABASE_bUpdateValueU32(FCID("YSNF"), k.nf, 2);
    PING_DESCRIPTOR p = ping(BEAM_DI, raw, 4, k.noise, k.peak);
    vFilterSonarData(&p, &cut);
    // k is a reference into the array, so the pointer difference prints the index of the failing
    // case.
    EXPECT_NEAR(S_FILTER_fTrackedNoiseCutoff(BEAM_DI), k.after, 1e-4) << &k - cases;
    EXPECT_EQ(cut, static_cast<U32>(k.after)) << &k - cases;
  }
  // From 18 a target of 5 steps down by trunc(5 - 18) x 0.04.
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 125, 2);
  PING_DESCRIPTOR up = ping(BEAM_DI, raw, 4, 10, 20);
  // One ping with the filter off returns the tracked value to 0. The single step at 125 that
  // follows then lands exactly on 18.
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 0, 2);
  vFilterSonarData(&up, &cut);
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 125, 2);
  vFilterSonarData(&up, &cut);
  ASSERT_NEAR(S_FILTER_fTrackedNoiseCutoff(BEAM_DI), 18.0f, 1e-4);
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 25, 2);
  PING_DESCRIPTOR down = ping(BEAM_DI, raw, 4, 5, 5);
  vFilterSonarData(&down, &cut);
  EXPECT_NEAR(S_FILTER_fTrackedNoiseCutoff(BEAM_DI), 18.0f - 13 * 0.04f, 1e-4);
  // The tracked 17.48 is truncated, not rounded, when it becomes the cut-off.
  EXPECT_EQ(cut, 17u);
}

// Noise 100 gives a target of 100, but one step from 0 adds at most 20 x 0.9 = 18. The setting of
// 40 is higher and is therefore returned.
TEST_F(Filter, ZeroCutOffIsTheFloorOfTheTrackedCutOff) {
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 125, 2);
  H_DATABASE_bUpdateValueU32(FCID("SSZC"), 40, 2);
  U8 raw[4] = {};
  PING_DESCRIPTOR p = ping(BEAM_SI_LEFT, raw, 4, 100, 100);
  U32 cut = 0;
  vFilterSonarData(&p, &cut);
  EXPECT_EQ(cut, 40u);
}

TEST_F(Filter, HugeNoiseFilterSettingSaturates) {
  // "YSNF" of all bits: the target is huge but finite; the cut-off converts with saturation.
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 0xFFFFFFFF, 2);
  U8 raw[4] = {};
  PING_DESCRIPTOR p = ping(BEAM_SI_RIGHT, raw, 4, 0, 255);
  U32 cut = 0;
  for (int k = 0; k < 3; k++) vFilterSonarData(&p, &cut);
  // Needs a tracked value of 0 at the start. The cap keeps the huge target from mattering: each
  // ping adds 3.
  EXPECT_EQ(cut, 9u) << "three capped steps of 20 x 0.15";
  PING_DESCRIPTOR q = ping(BEAM_SI_RIGHT, raw, 4, 255, 0);
  vFilterSonarData(&q, &cut);  // target hugely negative: d saturates, weight 0.04
  // The tracked value goes far below zero, and the conversion to unsigned must stop at 0 instead
  // of wrapping round.
  EXPECT_EQ(cut, 0u);
}

TEST_F(Filter, AveragingFollowsTheNoiseFilterPerPing) {
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 25, 2);
  // Averaging starts switched off, so the TRUE seen later can only come from the ping. The factor
  // 3 given here still applies, as the 30 at the end shows.
  S_FILTER_vSetExpAverage(FALSE, 3);
  U8 raw[4] = {90, 90, 90, 90};
  PING_DESCRIPTOR p = ping(BEAM_200KHZ, raw, 4, 0, 0);
  // The cut-off output is optional, and null is passed when the caller does not want it.
  vFilterSonarData(&p, nullptr);  // the 2-of-2 filter holds the previous 0 back
  EXPECT_TRUE(S_FILTER_bExpAverageSelect());
  EXPECT_EQ(S_FILTER_pu8ExpAveragedData()[0], 0);
  vFilterSonarData(&p, nullptr);
  EXPECT_EQ(S_FILTER_pu8ExpAveragedData()[0], 30) << "0 x 2/3 + 90/3";
}

TEST_F(Filter, NoiseRemoval) {
  const U8 noise[4] = {5, 10, 11, 200};
  U8 data[4] = {50, 60, 70, 80};
  // The first array is compared with the cut-off and the second is blanked where the first lies
  // below it. The value 11 equals the cut-off and is kept. Input and output are the same buffer,
  // so the call must work in place.
  S_FILTER_vNoiseRemoval(4, noise, data, data, 11);
  EXPECT_EQ(std::vector<U8>(data, data + 4), (std::vector<U8>{0, 0, 70, 80}));
}

// The numbers fit a kernel of 12 at the centre, -2 for the four direct neighbours and 0 on the
// diagonals, divided by 4. The weights sum to 4, so flat areas keep their level. The ring holds
// three rows and the middle one is output, which delays the picture by one row.
TEST_F(Filter, SharpeningFlatAndOneBrightPixelOneRowLate) {
  const U32 W = 8;
  std::vector<U8> ring(3 * W, 0);
  S32 line = 0;
  std::vector<U8> flat(W, 50), out(W, 0);
  // Three flat rows fill the ring; the output is the previous row.
  for (int r = 0; r < 3; r++) S_FILTER_v2D_Latiview_Filter(W, flat.data(), out.data(), SHARP_FILTER_1M, &line, ring.data(), W);
  EXPECT_EQ(out, flat);
  std::vector<U8> bright = flat;
  bright[3] = 100;
  S_FILTER_v2D_Latiview_Filter(W, bright.data(), out.data(), SHARP_FILTER_1M, &line, ring.data(), W);
  // (12 x 50 - 6 x 50 - 2 x 100) / 4 = 25. The pixel beside it sees the bright one only diagonally
  // and stays at 50.
  EXPECT_EQ(out[3], 25) << "the output is the flat previous row, darkened below the bright pixel";
  EXPECT_EQ(out[2], 50);
  // The edge pixel has no left neighbour. Counting that as 0 would give (600 - 300) / 4 = 75, so
  // the edge must be handled separately.
  EXPECT_EQ(out[0], 50);
  S_FILTER_v2D_Latiview_Filter(W, flat.data(), out.data(), SHARP_FILTER_1M, &line, ring.data(), W);
  EXPECT_EQ(out[3], 200) << "(12 x 100 - 8 x 50) / 4";
  EXPECT_EQ(out[2], 50 - 25 + 0) << "neighbour: (-2 x 100 + 12 x 50 - 6 x 50) / 4";
  // Five rows have gone in, and 5 mod 3 = 2.
  EXPECT_EQ(line, 2);
}

TEST_F(Filter, SharpeningCopiesOnBadRingIndexNoFilterOrLongRows) {
  std::vector<U8> ring(3 * 2000, 0), in(2000), out(2000, 0);
  for (U32 k = 0; k < in.size(); k++) in[k] = static_cast<U8>(k * 7);
  // Valid ring indexes are 0 to 2. With 3 the row is only copied and the index stays as it was, so
  // the ring is not written out of range.
  S32 line = 3;
  S_FILTER_v2D_Latiview_Filter(8, in.data(), out.data(), SHARP_FILTER_1H, &line, ring.data(), 8);
  EXPECT_EQ(memcmp(out.data(), in.data(), 8), 0);
  EXPECT_EQ(line, 3);
  std::fill(out.begin(), out.end(), 0);
  line = 0;
  S_FILTER_v2D_Latiview_Filter(8, in.data(), out.data(), NO_FILTER, &line, ring.data(), 8);
  EXPECT_EQ(memcmp(out.data(), in.data(), 8), 0);
  std::fill(out.begin(), out.end(), 0);
  S_FILTER_v2D_Latiview_Filter(1500, in.data(), out.data(), SHARP_FILTER_1L, &line, ring.data(), 2000);
  EXPECT_EQ(memcmp(out.data(), in.data(), 1024), 0) << "at most 1,024 bytes copied";
  EXPECT_EQ(out[1024], 0);
}

TEST_F(Filter, MatchedFilterCopiesShortPulsesAndFiltersLongOnes) {
  std::vector<U8> in(200, 0), out(200, 0);
  // A single full-scale sample makes the output spell out the filter's weights.
  in[100] = 255;
  // 200 kHz, 10 cycles, stretch 1: d = (10e6 + 166.4e6) / 332.8e6 = 0 -> copy.
  S_MATCHEDFILTER_vFilter(in.data(), out.data(), 200, 200000, 10, 1);
  EXPECT_EQ(out, in);
  // 50 kHz, 40 cycles, stretch 10: d = (400e6 + 41.6e6) / 83.2e6 = 5.
  S_MATCHEDFILTER_vFilter(in.data(), out.data(), 200, 50000, 40, 10);
  const S8* w = S_MATCHEDFILTER_ps8Weights(5);
  // The weights are in 128ths. They appear at and before the pulse, so each output sample is built
  // from its own input and the next four.
  for (int k = 0; k < 5; k++) EXPECT_EQ(out[100 - k], static_cast<U8>(w[k] * 255 / 128)) << k;
  EXPECT_EQ(out[101], 0);
  EXPECT_EQ(w[5], 0);
}

TEST_F(Filter, NoiseMeasureSkipsTheRingDown) {
  std::vector<U8> raw(100, 10);
  for (int k = 0; k < 32; k++) raw[k] = 250;  // 832 us of ring-down at 26 us
  raw[60] = 40;
  PING_DESCRIPTOR p = ping(BEAM_LF, raw.data(), 100, 0, 0);
  U8 mx = 0;
  // 68 samples remain after the ring-down, 67 of 10 and one of 40: 710 / 68 = 10 after truncation.
  // Including the 250s would raise both the mean and the maximum.
  EXPECT_EQ(S_NOISE_u8Measure(&p, &mx), (68 * 10 + 30) / 68);
  EXPECT_EQ(mx, 40);
}

// By the counts checked here, calls 1 to 5 fill the ring, calls 6 to 10 bring the high count to
// five, and call 11 makes it six, which turns the criterion on.
TEST_F(Filter, NoiseHistorySwitchesTheEnergyCriterion) {
  U8 raw[1] = {};
  S_DEPTH_vSetEnergyCriteriaFlag(FALSE);
  PING_DESCRIPTOR p = ping(BEAM_200KHZ, raw, 1, 200, 200);
  for (int k = 0; k < 5; k++) vAddToNoiseHistory(&p);  // fill the ring: low
  for (int k = 0; k < 5; k++) vAddToNoiseHistory(&p);
  EXPECT_FALSE(S_DEPTH_bEnergyCriteriaFlag()) << "five high pings are not yet more than five";
  vAddToNoiseHistory(&p);
  EXPECT_TRUE(S_DEPTH_bEnergyCriteriaFlag());
}

}  // namespace

namespace {

TEST_F(Filter, FilterAndNoiseRemoval) {
  const U8 in[4] = {5, 124, 125, 200};
  U8 prev[4] = {9, 100, 100, 0}, out[4] = {};
  // Output comes before the previous buffer here, the reverse of the plain 2-of-2 call, and
  // swapping them would still compile.
  S_FILTER_vFilterAndNoiseRemoval(4, in, out, prev, TRUE, 10);
  EXPECT_EQ(std::vector<U8>(out, out + 4), (std::vector<U8>{0, 124, 100, 0}));
  // The first entry is 0, not 5: the cut-off of 10 is applied before the sample is stored as the
  // previous one.
  EXPECT_EQ(std::vector<U8>(prev, prev + 4), (std::vector<U8>{0, 124, 125, 200}));
  U8 prev2[4] = {1, 1, 1, 1};
  S_FILTER_vFilterAndNoiseRemoval(4, in, out, prev2, FALSE, 10);
  // With the 2-of-2 step off, only the cut-off acts, so 125 and 200 pass at once. The previous
  // buffer is still updated, ready for the step to be switched on again.
  EXPECT_EQ(std::vector<U8>(out, out + 4), (std::vector<U8>{0, 124, 125, 200}));
  EXPECT_EQ(std::vector<U8>(prev2, prev2 + 4), (std::vector<U8>{0, 124, 125, 200}));
}

// The gap between setting at 170 and clearing at 145 keeps the flag from flickering when the noise
// hovers near one limit. A single measure of 170 is enough to set it, while clearing takes a
// gradual decay.
TEST_F(Filter, NoiseTooHighFlagsSetAtThresholdPlus25AndClearAtTheThreshold) {
  T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_LF, 169);
  EXPECT_FALSE(bNoiseTooHighFlag[BEAM_LF]) << "145 + 25 not reached";
  T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_LF, 170);
  EXPECT_TRUE(bNoiseTooHighFlag[BEAM_LF]);
  // Lower measures let the damped value decay until it reaches 145.
  int calls = 0;
  // The call limit turns a flag that never clears into a failed check instead of an endless loop.
  while (bNoiseTooHighFlag[BEAM_LF] && calls < 10000) {
    T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_LF, 0);
    calls++;
  }
  EXPECT_FALSE(bNoiseTooHighFlag[BEAM_LF]);
  T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_200KHZ, 255);
  // Setting it would take 255 + 25 = 280, beyond the largest 8-bit measure.
  EXPECT_FALSE(bNoiseTooHighFlag[BEAM_200KHZ]) << "beam 1's threshold is 255";
  T_N_PROCESS_vUpdateNoiseTooHighFlags(7, 255);  // no such beam: nothing happens
}

}  // namespace
