// TVG: the curves' values at the tabulated times, curve selection, suppression, scale and the
// reverse TVG.
#include "sonar/process/s_tvg.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/store/h_database.h"
#include "sonar/frontend/s_transducer.h"
#include "support/service_fixture.h"

namespace {

// Fixture that puts curve selection into a known state. Transducers, modes and the MST2 and MST3
// items live outside the fixture and would otherwise carry over from the test before. With no
// transducer chosen and both modes on, selection depends on beam and frequency alone. Ice mode
// isn't reset here, so a test that turns it on must turn it off.
class Tvg : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    S_TRANSDUCER_vSetCurrentTransducer(1, 0);
    S_TRANSDUCER_vSetCurrentTransducer(2, 0);
    S_TVG_TvgRawSonarSet2DMode(TRUE);
    S_TVG_TvgRawSonarSetImagingMode(TRUE);
    H_DATABASE_vDeleteEntry(FCID("MST2"));
    H_DATABASE_vDeleteEntry(FCID("MST3"));
  }
};

// A curve is a list of runs, each holding one attenuation for its length in microseconds. The sum
// is thus the time at which the last run ends.
U32 totalUs(const RLE_TVG_DESCRIPTOR* c) {
  U32 t = 0;
  for (U32 k = 0; k < c->u32TableLength; k++) t += c->pAttDepthTable[k].u32RunLengthMicroSeconds;
  return t;
}

// One ping of two samples of 255, the second at echo time t: its output is 255 - attenuation.
U8 tvgAt(BEAM beam, U32 f, U32 t, U8 level = 5, BOOLEAN bSupp = FALSE, WATER_TYPE w = WATER_FRESH, U32 scale = 0) {
  U8 raw[2] = {255, 255}, out[2] = {0, 0};
  PING_DESCRIPTOR p{};
  p.Beam = beam;
  p.u32TransmitFrequencyHertz = f;
  // Sample k lies at k times the period, so a period of t puts the second sample at t. Time 0 is
  // the first sample itself, and one sample is enough.
  p.u32NumberOfSamples = t == 0 ? 1 : 2;
  p.u32SamplePeriodMicroSeconds = t;
  // A scale of 0 applies the attenuation in full, and the level matters only when bSupp is set.
  // The defaults therefore show the bare curve.
  S_TVG_TvgRawSonar(&p, raw, out, level, bSupp, w, scale);
  return out[t == 0 ? 0 : 1];
}

const U32 k2DTimes[] = {0, 500, 700, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 400000};
const U32 kImTimes[] = {0, 500, 1000, 2000, 5000, 10000, 20000, 30000, 50000};

TEST_F(Tvg, EveryTabulatedCellAndTheLastRun) {
  struct ROW {
    const RLE_TVG_DESCRIPTOR* c;
    // Each row has one value more than there are times: 12 + 1 for the 2D curves and 9 + 1 for the
    // imaging curves.
    std::vector<int> v;  // at the times, then the last run
  };
  const ROW r2D[] = {
      {pTvg50kHzTable, {200, 200, 200, 200, 186, 146, 131, 117, 95, 78, 61, 42, 20}},
      {pTvg83kHzTable, {200, 200, 200, 200, 186, 146, 131, 117, 95, 78, 61, 42, 20}},
      {pTvg83kHzTableIceMode, {190, 190, 190, 190, 172, 130, 100, 81, 62, 48, 34, 20, 16}},
      {pTvg200kHzTable, {200, 200, 176, 139, 120, 99, 84, 67, 48, 34, 24, 16, 12}},
      {pTvg200kHzClearTable, {200, 200, 176, 139, 120, 99, 84, 67, 48, 34, 24, 16, 12}},
      {pTvg200kHzTableIceMode, {190, 184, 163, 142, 123, 93, 64, 49, 30, 24, 19, 14, 13}},
  };
  for (const ROW& r : r2D) {
    for (size_t k = 0; k < std::size(k2DTimes); k++)
      EXPECT_EQ(S_TVG_u8AttenuationAt(r.c, k2DTimes[k]), r.v[k]) << &r - r2D << " at " << k2DTimes[k];
    // The last microsecond of the curve still belongs to the last run, and the next line shows the
    // same value holding 5 s past the end.
    EXPECT_EQ(S_TVG_u8AttenuationAt(r.c, totalUs(r.c) - 1), r.v.back());
    EXPECT_EQ(S_TVG_u8AttenuationAt(r.c, totalUs(r.c) + 5000000), r.v.back()) << "beyond the end";
  }
  const ROW rIm[] = {
      {pTvg455kHzTable, {210, 193, 143, 110, 71, 49, 22, 6, 5, 5}},
      {pTvg800kHzTable, {210, 193, 152, 126, 68, 18, 6, 6, 5, 5}},
      {pTvg455kHzTableG2, {220, 216, 186, 154, 106, 70, 40, 31, 18, 8}},
      {pTvg800kHzTableG2, {210, 193, 152, 129, 76, 42, 19, 9, 5, 5}},
      {pTvg1200kHzTableG2, {180, 174, 144, 104, 65, 30, 13, 8, 5, 5}},
      {pTvg455kHzTableMaxMode, {120, 108, 78, 44, 21, 15, 9, 6, 5, 5}},
      {pTvg800kHzTableMaxMode, {140, 134, 104, 62, 22, 13, 5, 5, 5, 5}},
      {pTvg455kHzTableMaxModeG2, {176, 170, 140, 98, 48, 21, 6, 6, 5, 5}},
      {pTvg800kHzTableMaxModeG2, {160, 154, 124, 82, 30, 13, 5, 5, 5, 5}},
  };
  for (const ROW& r : rIm) {
    for (size_t k = 0; k < std::size(kImTimes); k++)
      EXPECT_EQ(S_TVG_u8AttenuationAt(r.c, kImTimes[k]), r.v[k]) << &r - rIm << " at " << kImTimes[k];
    EXPECT_EQ(S_TVG_u8AttenuationAt(r.c, totalUs(r.c) + 5000000), r.v.back());
  }
  EXPECT_EQ(S_TVG_u8AttenuationAt(pTvg1200kHzTableMaxModeG2, 0), 160);
}

TEST_F(Tvg, TheTvgItselfAppliesTheValueInForce) {
  // 50 kHz curve through the TVG pass: 255 - attenuation at each tabulated time.
  const int v[] = {200, 200, 200, 200, 186, 146, 131, 117, 95, 78, 61, 42};
  // The table lookup is checked above; this goes through the sample pass, so it also covers how a
  // sample's number becomes a time.
  for (size_t k = 0; k < std::size(k2DTimes); k++) EXPECT_EQ(tvgAt(BEAM_LF, 50000, k2DTimes[k]), 255 - v[k]) << k2DTimes[k];
  EXPECT_EQ(tvgAt(BEAM_LF, 50000, 2000000), 255 - 20) << "the last run holds beyond the end";
}

TEST_F(Tvg, RunCountsEndTimesAndMonotonyPerCurve) {
  struct ROW {
    const RLE_TVG_DESCRIPTOR* c;
    U32 runs, endUs;
  } rows[] = {{pTvg50kHzTable, 198, 1010000},         {pTvg83kHzTable, 198, 1010000},
              {pTvg83kHzTableIceMode, 198, 1006600},  {pTvg200kHzTable, 198, 1010000},
              {pTvg200kHzClearTable, 198, 1010000},   {pTvg200kHzTableIceMode, 198, 1010000},
              {pTvg455kHzTable, 121, 55100},          {pTvg800kHzTable, 121, 55100},
              {pTvg455kHzTableG2, 133, 108700},       {pTvg800kHzTableG2, 121, 55100},
              {pTvg1200kHzTableG2, 121, 55100},       {pTvg455kHzTableMaxMode, 121, 55100},
              {pTvg800kHzTableMaxMode, 121, 55100},   {pTvg455kHzTableMaxModeG2, 121, 56100},
              {pTvg800kHzTableMaxModeG2, 121, 55100}, {pTvg1200kHzTableMaxModeG2, 121, 55100}};
  for (const ROW& r : rows) {
    EXPECT_EQ(r.c->u32TableLength, r.runs) << &r - rows;
    EXPECT_EQ(totalUs(r.c), r.endUs) << &r - rows;
    // Attenuation may stay level from one run to the next but never rises with time.
    for (U32 k = 1; k < r.c->u32TableLength; k++)
      EXPECT_LE(r.c->pAttDepthTable[k].u8Attenuation, r.c->pAttDepthTable[k - 1].u8Attenuation) << &r - rows << " " << k;
  }
  // The 2D grid starts 40, 68, five of 34 and four of 17 us and ends in four runs of 136 ms.
  const ATT_DEPTH_PAIR* a = pTvg200kHzTable->pAttDepthTable;
  const U32 head[] = {40, 68, 34, 34, 34, 34, 34, 17, 17, 17, 17};
  for (U32 k = 0; k < std::size(head); k++) EXPECT_EQ(a[k].u32RunLengthMicroSeconds, head[k]);
  // Runs 193 to 196 last 136 ms and run 197 lasts 68 ms, together 612 ms of the 1,010 ms. The 83
  // kHz ice curve has a last run shorter by 3,400 us, which is exactly why it ends at 1,006,600
  // us.
  for (U32 k = 193; k < 197; k++) EXPECT_EQ(a[k].u32RunLengthMicroSeconds, 136000u);
  EXPECT_EQ(a[197].u32RunLengthMicroSeconds, 68000u);
  EXPECT_EQ(pTvg83kHzTableIceMode->pAttDepthTable[197].u32RunLengthMicroSeconds, 64600u);
  const ATT_DEPTH_PAIR* im = pTvg455kHzTable->pAttDepthTable;
  EXPECT_EQ(im[0].u32RunLengthMicroSeconds, 408u);
  // The first run of 408 us and these 28 of 34 us reach to 408 + 952 = 1,360 us.
  for (U32 k = 1; k <= 28; k++) EXPECT_EQ(im[k].u32RunLengthMicroSeconds, 34u);
}

TEST_F(Tvg, TheClearCurveEqualsTheStandard200kHzCurve) {
  // Must hold before the loop, which reads both tables with the index of one.
  ASSERT_EQ(pTvg200kHzClearTable->u32TableLength, pTvg200kHzTable->u32TableLength);
  for (U32 k = 0; k < pTvg200kHzTable->u32TableLength; k++) {
    EXPECT_EQ(pTvg200kHzClearTable->pAttDepthTable[k].u8Attenuation, pTvg200kHzTable->pAttDepthTable[k].u8Attenuation);
    EXPECT_EQ(pTvg200kHzClearTable->pAttDepthTable[k].u32RunLengthMicroSeconds,
              pTvg200kHzTable->pAttDepthTable[k].u32RunLengthMicroSeconds);
  }
}

TEST_F(Tvg, SelectionBy2DFrequencyAndMode) {
  PING_DESCRIPTOR p{};
  struct CASE {
    BEAM beam;
    U32 f;
    BOOLEAN b2D;
    // Curves are compared by address, not by content. The clear and the standard 200 kHz curves
    // hold the same values, so only the pointer shows which one was chosen.
    const RLE_TVG_DESCRIPTOR* c;
  } cases[] = {{BEAM_LF, 50000, TRUE, pTvg50kHzTable},         {BEAM_LF, 59999, TRUE, pTvg50kHzTable},
               {BEAM_LF, 60000, TRUE, pTvg83kHzTable},         {BEAM_LF, 83000, TRUE, pTvg83kHzTable},
               {BEAM_200KHZ, 200000, TRUE, pTvg200kHzClearTable}, {BEAM_200KHZ, 200000, FALSE, pTvg200kHzTable},
               {BEAM_200KHZ, 500000, TRUE, pTvg455kHzTable},   {BEAM_200KHZ, 600000, TRUE, pTvg800kHzTable},
               {BEAM_SI_RIGHT, 455000, TRUE, pTvg455kHzTable}, {BEAM_DI, 800000, FALSE, pTvg800kHzTable}};
  // The 2D limit lies exactly at 60,000 Hz: 59,999 still takes the 50 kHz curve. 2D mode picks
  // between the clear and the standard curve at 200 kHz, while an imaging frequency gets an
  // imaging curve even on the 200 kHz beam.
  for (const CASE& k : cases) {
    p.Beam = k.beam;
    p.u32TransmitFrequencyHertz = k.f;
    S_TVG_TvgRawSonarSet2DMode(k.b2D);
    EXPECT_EQ(S_TVG_pSelectCurve(&p), k.c) << &k - cases;
  }
}

TEST_F(Tvg, ImagingCurvesByTransducerListsModeItemsAndImagingMode) {
  // With a matching transducer, two choices combine: the item set to 1 picks a G2 curve, and
  // bImaging FALSE picks a MaxMode curve. The second case sets only MST2 for a side-looking beam
  // and gets the plain curve, so the other item has no say. Without a matching transducer neither
  // choice counts: the last two cases set both items and still get plain curves.
  struct CASE {
    U8 side, down;
    BEAM beam;
    U32 f;
    U32 mst2, mst3;
    BOOLEAN bImaging;
    const RLE_TVG_DESCRIPTOR* c;
  } cases[] = {
      // Side-looking transducer in list 1, beams 2 and 3: "MST3".
      {26, 0, BEAM_SI_LEFT, 455000, 0, 1, TRUE, pTvg455kHzTableG2},
      {26, 0, BEAM_SI_RIGHT, 800000, 1, 0, TRUE, pTvg800kHzTable},
      {26, 0, BEAM_SI_RIGHT, 1200000, 0, 1, TRUE, pTvg1200kHzTableG2},
      {26, 0, BEAM_SI_LEFT, 455000, 0, 1, FALSE, pTvg455kHzTableMaxModeG2},
      {26, 0, BEAM_SI_LEFT, 800000, 0, 0, FALSE, pTvg800kHzTableMaxMode},
      // Down-looking transducer in list 2, beam 4: "MST2".
      {0, 15, BEAM_DI, 455000, 1, 0, TRUE, pTvg455kHzTableG2},
      {0, 15, BEAM_DI, 455000, 0, 1, TRUE, pTvg455kHzTable},
      {0, 15, BEAM_DI, 800000, 1, 0, FALSE, pTvg800kHzTableMaxModeG2},
      // Down-looking transducer in list 1, beam 3: "MST2".
      {0, 9, BEAM_SI_RIGHT, 455000, 0, 0, FALSE, pTvg455kHzTableMaxMode},
      // Not imaging: beam 4 with a down-looking transducer outside list 2, beam 2 without a
      // side-looking list-1 transducer.
      {0, 9, BEAM_DI, 455000, 1, 1, FALSE, pTvg455kHzTable},
      {0, 0, BEAM_SI_LEFT, 800000, 1, 1, FALSE, pTvg800kHzTable},
  };
  // Every input is set anew for each case, so no case depends on the order of the table.
  for (const CASE& k : cases) {
    S_TRANSDUCER_vSetCurrentTransducer(2, k.side);
    S_TRANSDUCER_vSetCurrentTransducer(1, k.down);
    H_DATABASE_bUpdateValueU32(FCID("MST2"), k.mst2, 2);
    H_DATABASE_bUpdateValueU32(FCID("MST3"), k.mst3, 2);
    S_TVG_TvgRawSonarSetImagingMode(k.bImaging);
    PING_DESCRIPTOR p{};
    p.Beam = k.beam;
    p.u32TransmitFrequencyHertz = k.f;
    EXPECT_EQ(S_TVG_pSelectCurve(&p), k.c) << &k - cases;
  }
}

TEST_F(Tvg, IceModeCurves) {
  S_TVG_vSetIceMode(TRUE);
  PING_DESCRIPTOR p{};
  // Ice mode replaces the 83 and 200 kHz curves, the latter even though SetUp left 2D mode on. The
  // 455 and 800 kHz curves stay as they are.
  const std::pair<U32, const RLE_TVG_DESCRIPTOR*> cases[] = {
      {83000, pTvg83kHzTableIceMode}, {200000, pTvg200kHzTableIceMode}, {455000, pTvg455kHzTable}, {800000, pTvg800kHzTable}};
  for (const auto& [f, c] : cases) {
    p.u32TransmitFrequencyHertz = f;
    p.Beam = BEAM_200KHZ;
    EXPECT_EQ(S_TVG_pSelectCurve(&p), c) << f;
  }
  // SetUp doesn't touch ice mode, so leaving it on would change the curves of later tests.
  S_TVG_vSetIceMode(FALSE);
}

TEST_F(Tvg, SurfaceSuppressionLevel5InFreshWater) {
  // 200 kHz standard curve (2D mode off): 200 at 0.
  S_TVG_TvgRawSonarSet2DMode(FALSE);
  // Level 5 in fresh water adds 10 at time 0.
  EXPECT_EQ(tvgAt(BEAM_200KHZ, 200000, 0, 5, TRUE), 255 - 210);
  const U8 a4096 = S_TVG_u8AttenuationAt(pTvg200kHzTable, 4096);
  // The addition fades evenly to nothing at 8,192 us, so halfway, at 4,096 us, 5 of the 10 are
  // left.
  EXPECT_EQ(tvgAt(BEAM_200KHZ, 200000, 4096, 5, TRUE), 255 - (a4096 + 5));
  EXPECT_EQ(tvgAt(BEAM_200KHZ, 200000, 8192, 5, TRUE), 255 - S_TVG_u8AttenuationAt(pTvg200kHzTable, 8192)) << "ends at 8192 us";
  // Deep salt water level 1: slope 130 at time 0 lifts 200 past 255: the output is 0.
  EXPECT_EQ(tvgAt(BEAM_200KHZ, 200000, 0, 1, TRUE, WATER_SALT_DEEP), 0);
  // Level 10 in fresh water lowers the attenuation by 40 at time 0.
  EXPECT_EQ(tvgAt(BEAM_200KHZ, 200000, 0, 10, TRUE, WATER_FRESH), 255 - 160);
}

TEST_F(Tvg, ClutterLevelsOutsideOneToTenTakeTheEnds) {
  for (WATER_TYPE w : {WATER_FRESH, WATER_SALT_DEEP}) {
    // 4,096 us is within the suppression but keeps clear of the limit: salt water level 1 adds 130
    // / 2 = 65 to at most 120 there. At time 0 the same level reaches 255, where different levels
    // could look equal.
    EXPECT_EQ(tvgAt(BEAM_200KHZ, 200000, 4096, 0, TRUE, w), tvgAt(BEAM_200KHZ, 200000, 4096, 1, TRUE, w));
    EXPECT_EQ(tvgAt(BEAM_200KHZ, 200000, 4096, 200, TRUE, w), tvgAt(BEAM_200KHZ, 200000, 4096, 10, TRUE, w));
    EXPECT_EQ(tvgAt(BEAM_200KHZ, 200000, 4096, 255, TRUE, w), tvgAt(BEAM_200KHZ, 200000, 4096, 10, TRUE, w));
    // Levels 1 and 2 must differ, or the equalities above would prove nothing about the limits.
    EXPECT_NE(tvgAt(BEAM_200KHZ, 200000, 4096, 1, TRUE, w), tvgAt(BEAM_200KHZ, 200000, 4096, 2, TRUE, w));
  }
}

TEST_F(Tvg, ScaleOfTheDisplayCopies) {
  // The scale is in 1024ths and the result is cut to a whole number: 200 x 308 / 1024 = 60, so the
  // output is 195. A scale of 1 gives 200 / 1024 = 0 and leaves the sample at 255; only a scale of
  // 0 means unscaled.
  EXPECT_EQ(tvgAt(BEAM_LF, 50000, 0, 5, FALSE, WATER_FRESH, 308), 255 - 200 * 308 / 1024);
  EXPECT_EQ(tvgAt(BEAM_LF, 50000, 0, 5, FALSE, WATER_FRESH, 1), 255);
  EXPECT_EQ(tvgAt(BEAM_LF, 50000, 5000, 5, FALSE, WATER_FRESH, 512), 255 - 146 / 2);
}

TEST_F(Tvg, ReverseTvg) {
  PING_DESCRIPTOR p{};
  p.Beam = BEAM_LF;
  p.u32TransmitFrequencyHertz = 50000;
  p.u32NumberOfSamples = 4;
  // The four samples lie at 0, 26, 52 and 78 us, all where the 50 kHz curve holds 200.
  p.u32SamplePeriodMicroSeconds = 26;
  const U8 in[4] = {250, 0, 30, 55};
  U8 out[4] = {};
  S_TVG_ReverseTvgSonar(&p, in, out);
  // The reverse pass adds the attenuation back and stops at 255: 250 + 200 is limited, 30 + 200
  // gives 230 and 55 + 200 just reaches 255. A 0 stays 0 instead of becoming 200, so silence
  // doesn't turn into an echo.
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 230);
  EXPECT_EQ(out[3], 255);
}

TEST_F(Tvg, CountsAbove71000AreUsedAs71000) {
  // The 16 extra places hold 7 so that a write past PING_MAX_SAMPLES would show without leaving
  // the buffer.
  std::vector<U8> raw(PING_MAX_SAMPLES + 16, 255), out(PING_MAX_SAMPLES + 16, 7);
  PING_DESCRIPTOR p{};
  p.Beam = BEAM_LF;
  p.u32TransmitFrequencyHertz = 50000;
  p.u32NumberOfSamples = 0xFFFFFFFF;
  // The longest period puts every sample but the first far beyond the curve's end and the
  // suppression, so the last sample written gets the last run's 20.
  p.u32SamplePeriodMicroSeconds = 0xFFFFFFFF;
  S_TVG_TvgRawSonar(&p, raw.data(), out.data(), 5, TRUE, WATER_FRESH, 0);
  EXPECT_EQ(out[PING_MAX_SAMPLES - 1], 255 - 20);
  EXPECT_EQ(out[PING_MAX_SAMPLES], 7);
}

}  // namespace
