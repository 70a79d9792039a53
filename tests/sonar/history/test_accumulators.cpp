// The return accumulators: merging pings between two history columns, the read that fills the
// column store and swaps the halves, the live data, the 360 sector store, and the bounds on
// beams, sector columns and sample counts.
#include "sonar/history/t_n_process_acc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/store/h_database.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/service_fixture.h"
#include "support/sonar_pings.h"

namespace {

// A column store slot of `capacity` bytes.
struct Column {
  std::vector<U8> slot;
  TSU_STORE_COLUMN c{};
  // The 0xEE fill marks bytes that no call has written, so a test can tell a stored 0 from an
  // untouched byte. Since c points into slot, a copied Column would still aim its descriptor at
  // the original's bytes; build each one in place.
  explicit Column(U32 capacity) : slot(capacity, 0xEE) {
    c.au8Data = slot.data();
    c.u32TSUDataLength = capacity;
  }
  // Takes the count from the descriptor the read filled in, so it is meaningful only after a read,
  // and the count must not exceed the slot's capacity.
  std::vector<U8> stored() const { return std::vector<U8>(slot.begin(), slot.begin() + c.u32SamplesInStore); }
};

class Accumulators : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    // The expected depths in samples rest on this speed: with 1463 a depth of 10 m is sample 526,
    // so another value would break those figures without any fault in the accumulators.
    g_u32SpeedOfSoundInWater = 1463;
    // These flags are globals that a ping picks up when it is placed, so each test has to start
    // with them down.
    std::fill(std::begin(bNoiseTooHighFlag), std::end(bNoiseTooHighFlag), FALSE);
    vInitializeAccumulators();
  }
  // Lowered again here because the flags outlive the fixture, and one left set would mark the
  // pings of whatever runs next.
  void TearDown() override { std::fill(std::begin(bNoiseTooHighFlag), std::end(bNoiseTooHighFlag), FALSE); }

  // A read with a store column and, optionally, the noise flag and a fish list.
  static ACCUMULATOR_STATUS Read(BEAM beam, Column* col, BOOLEAN force = FALSE, BOOLEAN* noise = nullptr,
                                 FISH_TARGET_LIST* fish = nullptr) {
    // The display, zoom and lower buffers are passed as null with zero lengths, so the store
    // column is the only sample output of this read.
    return T_N_PROCESS_eGetDataForDisplay(beam, col != nullptr ? &col->c : nullptr, nullptr, 0, 0, nullptr, 0, 0,
                                          nullptr, 0, 0, fish, 0, 0, 0, force, noise, nullptr, 0, nullptr, 0);
  }
  // The defaults give a ping without depth, stamp or index, for tests that look only at samples.
  // The null last argument of the placing call means that no fish list comes with the ping.
  static void Place(BEAM beam, std::vector<U8>* samples, U32 stamp = 0, U32 index = 0, float depth = 0.0f,
                    BOOLEAN simulated = FALSE) {
    PING_DESCRIPTOR p = TEST_SonarPing(beam, samples);
    p.u32TimeStampMilliSeconds = stamp;
    p.u32PingIndex = index;
    p.fDepthMetres = depth;
    p.bSimulated = simulated;
    vPlaceInAccumulator(beam, &p, nullptr);
  }
};

// The three pings have different lengths on purpose: the merged column is as long as the longest,
// 8000, and a shorter ping adds nothing beyond its own end.
TEST_F(Accumulators, PingsBetweenTwoReadsMergeByMaximum) {
  std::vector<U8> a = TEST_SonarRamp(5000, 0, 1);         // 0, 1, ... 255, 0, ...
  std::vector<U8> b = TEST_SonarStep(8000, 3000, 0, 150);  // 150 from sample 3000
  std::vector<U8> c = TEST_SonarStep(6000, 0, 0, 100);     // 100 throughout
  Place(BEAM_200KHZ, &a);
  Place(BEAM_200KHZ, &b);
  Place(BEAM_200KHZ, &c);
  std::vector<U8> expected(8000);
  // Models the merge sample by sample. At 2999 the ramp's 183 beats the 100 of c; at 5500 the ramp
  // has ended and the 150 of b beats 100; from 6000 on only b is left.
  for (U32 i = 0; i < 8000; i++) {
    U8 v = i < 3000 ? 0 : 150;
    if (i < 5000) v = std::max<U8>(v, static_cast<U8>(i & 0xFF));
    if (i < 6000) v = std::max<U8>(v, 100);
    expected[i] = v;
  }
  // These five checks pin the model itself, so that a mistake in the loop above cannot pass as
  // agreement with the accumulator.
  EXPECT_EQ(expected[255], 255);
  EXPECT_EQ(expected[2999], 183);  // 2999 mod 256
  EXPECT_EQ(expected[5500], 150);
  EXPECT_EQ(expected[7999], 150);
  EXPECT_EQ(expected[100], 100);

  // Live data: the last ping's 6000 samples as they came.
  std::vector<U8> live(6000, 0xEE);
  // Live data bypasses the merge: although b was longer and stronger, only the 6000 samples of c
  // come back.
  T_N_PROCESS_vGetLvsDataForDisplay(BEAM_200KHZ, live.data(), 0, 6000, 6000);
  EXPECT_EQ(live, c);
  std::vector<U8> tail(4, 0xEE);
  T_N_PROCESS_vGetLvsDataForDisplay(BEAM_200KHZ, tail.data(), 5998, 4, 4);
  EXPECT_EQ(tail, (std::vector<U8>{100, 100, 0, 0}));  // past the live samples: absent

  // The slot holds more than the 8000 merged samples, so the store needs no decimation and its
  // bytes can be compared one to one.
  Column col(8192);
  std::vector<U8> zoom(600, 0xEE), down(600, 0xEE);
  // Starts TRUE so that the FALSE checked below must have been written by the read.
  BOOLEAN noise = TRUE;
  // Both windows ask for 600 samples into 600 pixels, so no resampling blurs the comparison. The
  // first, samples 2800 to 3399, spans the step at 3000.
  EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_200KHZ, &col.c, nullptr, 0, 0, zoom.data(), 2800, 600, down.data(),
                                           7700, 600, nullptr, 0, 600, 600, FALSE, &noise, nullptr, 0, nullptr, 0),
            ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_FALSE(noise);
  EXPECT_EQ(col.c.u8SampleFactor, 1);
  EXPECT_EQ(col.c.u32SamplesInStore, 8000u);
  EXPECT_EQ(col.stored(), expected);
  EXPECT_EQ(zoom, std::vector<U8>(expected.begin() + 2800, expected.begin() + 3400));
  // 300 samples are left past 7700: the rest of the column reads as absent.
  std::vector<U8> downExpected(expected.begin() + 7700, expected.end());
  downExpected.resize(600, 0);
  EXPECT_EQ(down, downExpected);
}

TEST_F(Accumulators, ReadStatusesAndTheForcedRepeat) {
  Column col(2048);
  // Before any ping the answer is "no data"; once a column has been read, the same call without a
  // new ping answers "no new data" instead.
  EXPECT_EQ(Read(BEAM_LF, &col), ACCUMULATOR_HAD_NO_DATA);
  std::vector<U8> ping = TEST_SonarStep(1000, 400, 10, 200);
  Place(BEAM_LF, &ping);
  EXPECT_EQ(Read(BEAM_LF, &col), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(col.stored(), ping);
  // The read moved the write side to half 1, so later pings merge there while the column just read
  // stays in half 0 for a forced repeat.
  EXPECT_EQ(Accumulator[BEAM_LF].u8Use, 1);

  // Nothing new: the fish list is emptied, nothing is copied.
  Accumulator[BEAM_LF].FishTargetList.u8NumberOfTargets = 3;
  Accumulator[BEAM_LF].FishTargetList.bSimulatedFishList = TRUE;
  // A fresh column, so that anything copied by a read without new data would show against the 0xEE
  // fill.
  Column untouched(2048);
  EXPECT_EQ(Read(BEAM_LF, &untouched), ACCUMULATOR_HAD_NO_NEW_DATA);
  EXPECT_EQ(Accumulator[BEAM_LF].FishTargetList.u8NumberOfTargets, 0);
  EXPECT_FALSE(Accumulator[BEAM_LF].FishTargetList.bSimulatedFishList);
  EXPECT_EQ(untouched.c.u32SamplesInStore, 0u);
  EXPECT_EQ(untouched.slot, std::vector<U8>(2048, 0xEE));

  // Forced: the last column again, without a swap.
  Column again(2048);
  EXPECT_EQ(Read(BEAM_LF, &again, TRUE), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(again.stored(), ping);
  EXPECT_EQ(Accumulator[BEAM_LF].u8Use, 1);
  // A forced read does not make the data new again: the next ordinary read still finds nothing.
  EXPECT_EQ(Read(BEAM_LF, &again), ACCUMULATOR_HAD_NO_NEW_DATA);
}

TEST_F(Accumulators, LongPingIsDecimatedIntoTheStore) {
  std::vector<U8> ping = TEST_SonarStep(71000, 35000, 0, 255);
  Place(BEAM_200KHZ, &ping);
  Column col(TSU_DATA_LENGTH);
  std::vector<U8> display(600, 0xEE);
  // Samples 0-70999 into 600 pixels: the input length to use is divided by the factor too.
  EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_200KHZ, &col.c, display.data(), 0, 71000, nullptr, 0, 0, nullptr, 0,
                                           0, nullptr, 600, 0, 0, FALSE, nullptr, nullptr, 0, nullptr, 0),
            ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(col.c.u8SampleFactor, 35);
  // 71000 / 35 = 2028.57, and the fraction is dropped.
  EXPECT_EQ(col.c.u32SamplesInStore, 2028u);
  // 35000 / (71000 / 2028) = sample 999.7 of the store: the step lies there.
  EXPECT_EQ(col.slot[990], 0);
  EXPECT_EQ(col.slot[1010], 255);
  EXPECT_EQ(col.slot[2027], 255);
  EXPECT_EQ(col.slot[2028], 0xEE);  // nothing beyond the stored samples
  EXPECT_EQ(display[0], 0);
  // In the display the step falls at 35000 x 600 / 71000 = pixel 295.8, which 290 and 300 bracket.
  EXPECT_EQ(display[290], 0);
  EXPECT_EQ(display[300], 255);
  EXPECT_EQ(display[599], 255);
}

TEST_F(Accumulators, SmoothedDepth) {
  // 10 m: (trunc(10 x 2000000 / 1463) + 13) / 26 = (13670 + 13) / 26 = 526; 20 m: 1052.
  struct CASE {
    float depth;
    BOOLEAN simulated;
    U32 smoothed;
  } cases[] = {
      {10.0f, FALSE, 526},  // smoothed 0 takes the new value
      {20.0f, FALSE, 591},  // (1052 + 7 x 526) >> 3 = 4734 >> 3
      {0.0f, FALSE, 591},   // a new 0 leaves it
      {20.0f, FALSE, 648},  // (1052 + 4137) >> 3 = 5189 >> 3
      {10.0f, TRUE, 526},   // a simulated ping takes the new value
  };
  std::vector<U8> ping(100, 5);
  for (const CASE& k : cases) {
    Place(BEAM_200KHZ, &ping, 0, 0, k.depth, k.simulated);
    EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM_200KHZ), k.smoothed) << k.depth;
  }
  // The unsmoothed depth follows the latest ping: 10 m, so 526.
  EXPECT_EQ(Accumulator[BEAM_200KHZ].u32DepthInSamples, 526u);
  // An overwrite takes the new depth as it is.
  PING_DESCRIPTOR p = TEST_SonarPing(BEAM_200KHZ, &ping);
  p.fDepthMetres = 20.0f;
  // Placing this ping instead would have blended it to (1052 + 7 x 526) >> 3 = 591.
  vOverwriteAccumulator(BEAM_200KHZ, &p);
  EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM_200KHZ), 1052u);
}

TEST_F(Accumulators, FirstPingSinceAReadGivesTheStampAndIndex) {
  std::vector<U8> ping(100, 5);
  Place(BEAM_SI_LEFT, &ping, 100, 7);
  Place(BEAM_SI_LEFT, &ping, 200, 8);
  Column col(2048);
  ASSERT_EQ(Read(BEAM_SI_LEFT, &col), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(col.c.u32TimeStamp, 100u);
  EXPECT_EQ(col.c.u32PingIndex, 7u);
  // The read above closed the first span, so this ping opens a new one, and its 300 and 9 must
  // hold against the 400 and 10 that follow.
  Place(BEAM_SI_LEFT, &ping, 300, 9);
  Place(BEAM_SI_LEFT, &ping, 400, 10);
  ASSERT_EQ(Read(BEAM_SI_LEFT, &col), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(col.c.u32TimeStamp, 300u);
  EXPECT_EQ(col.c.u32PingIndex, 9u);
  // An overwrite always takes the ping's values.
  Place(BEAM_SI_LEFT, &ping, 500, 11);
  PING_DESCRIPTOR p = TEST_SonarPing(BEAM_SI_LEFT, &ping);
  p.u32TimeStampMilliSeconds = 600;
  p.u32PingIndex = 12;
  // Merging would have kept 500 and 11 from the ping placed first since the read; the overwrite
  // replaces them.
  vOverwriteAccumulator(BEAM_SI_LEFT, &p);
  ASSERT_EQ(Read(BEAM_SI_LEFT, &col), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(col.c.u32TimeStamp, 600u);
  EXPECT_EQ(col.c.u32PingIndex, 12u);
}

// The cases remove one heading item at a time, which fixes their precedence: ICHT before IHDC,
// both reported as compass, then IHDG as GPS, then no heading at all.
TEST_F(Accumulators, StoreColumnTakesPositionNoiseAndHeading) {
  struct CASE {
    std::vector<std::pair<const char*, float>> items;
    HEADING_SOURCE source;
    float heading;
  } cases[] = {
      {{{"ICHT", 10.0f}, {"IHDC", 20.0f}, {"IHDG", 30.0f}}, HEADING_SOURCE_COMPASS, 10.0f},
      {{{"IHDC", 20.0f}, {"IHDG", 30.0f}}, HEADING_SOURCE_COMPASS, 20.0f},
      {{{"IHDG", 30.0f}}, HEADING_SOURCE_GPS, 30.0f},
      {{}, HEADING_SOURCE_NO_DATA, 0.0f},
  };
  std::vector<U8> ping(100, 5);
  for (const CASE& k : cases) {
    // Empties the database for each case; otherwise the ICHT of the first case would still win in
    // the second.
    H_DATABASE_vInit();
    // FCID wants an array of five characters, so the pointer is cast back to one. The item names
    // must therefore stay literals of four characters plus the terminator.
    for (const auto& item : k.items)
      H_DATABASE_bUpdateValueFloat(FCID(reinterpret_cast<const char(&)[5]>(*item.first)), item.second, P_NORMAL);
    bNoiseTooHighFlag[BEAM_DI] = TRUE;
    PING_DESCRIPTOR p = TEST_SonarPing(BEAM_DI, &ping);
    p.Location = {TRUE, 1234, -5678};
    p.fDepthMetres = 10.0f;
    vPlaceInAccumulator(BEAM_DI, &p, nullptr);
    // Lowered between placing and reading: the TRUE expected below can then only come from what
    // was kept with the ping, not from the flag's present state.
    bNoiseTooHighFlag[BEAM_DI] = FALSE;
    Column col(2048);
    BOOLEAN noise = FALSE;
    ASSERT_EQ(Read(BEAM_DI, &col, FALSE, &noise), ACCUMULATOR_HAD_NEW_DATA);
    EXPECT_TRUE(noise);
    EXPECT_TRUE(col.c.bNoiseTooHighForBlend);
    EXPECT_EQ(col.c.HeadingSource, k.source) << k.items.size();
    // Without a source the heading value carries no meaning, so it is not checked.
    if (k.source != HEADING_SOURCE_NO_DATA) {
      EXPECT_EQ(col.c.fHeadingTrueDegrees, k.heading);
    }
    EXPECT_TRUE(col.c.Location.bPositionValid);
    EXPECT_EQ(col.c.Location.s32LongitudeMM, 1234);
    EXPECT_EQ(col.c.Location.s32LatitudeMM, -5678);
    EXPECT_EQ(col.c.fDepthMetres, 10.0f);
    // Stays 526 in every pass although smoothing carries over between cases: (526 + 7 x 526) >> 3
    // = 526, and the ping without depth placed below leaves it alone.
    EXPECT_EQ(col.c.u32SmoothedDepthInSamples, 526u);
    // The half the read swapped to starts clean.
    Place(BEAM_DI, &ping);
    ASSERT_EQ(Read(BEAM_DI, &col, FALSE, &noise), ACCUMULATOR_HAD_NEW_DATA);
    EXPECT_FALSE(noise);
  }
}

TEST_F(Accumulators, ClearAllKeepsDataAndUseIndex) {
  std::vector<U8> first = TEST_SonarStep(500, 100, 1, 2);
  std::vector<U8> second = TEST_SonarStep(700, 300, 3, 4);
  Place(BEAM_SI_RIGHT, &first, 50, 5, 10.0f);
  Column col(2048);
  ASSERT_EQ(Read(BEAM_SI_RIGHT, &col), ACCUMULATOR_HAD_NEW_DATA);
  // After the read this ping goes into half 1, so each half holds a different ping when the clear
  // comes.
  Place(BEAM_SI_RIGHT, &second, 60, 6, 10.0f);
  Accumulator[BEAM_SI_RIGHT].FishTargetList.u8NumberOfTargets = 2;
  T_N_PROCESS_vClearAllAccumulators();
  const RETURN_ACCUMULATOR& a = Accumulator[BEAM_SI_RIGHT];
  EXPECT_EQ(a.u8Use, 1);
  EXPECT_EQ(a.u32NumberOfSamples[0], 0u);
  EXPECT_EQ(a.u32NumberOfSamples[1], 0u);
  EXPECT_EQ(a.fDepthMetres, 0.0f);
  EXPECT_EQ(a.u32DepthInSamples, 0u);
  EXPECT_EQ(a.u32SmoothedDepthInSamples, 0u);
  EXPECT_EQ(a.u32TimeStamp, 0u);
  EXPECT_EQ(a.u32PingIndex, 0u);
  EXPECT_EQ(a.FishTargetList.u8NumberOfTargets, 0);
  // The clear drops the counts but not the bytes, so both pings are still found in their halves.
  EXPECT_EQ(std::vector<U8>(a.pu8Data[1], a.pu8Data[1] + 700), second);
  EXPECT_EQ(std::vector<U8>(a.pu8Data[0], a.pu8Data[0] + 500), first);
  EXPECT_EQ(a.u32LvsSamples, 700u);
  // With both counts at 0 the read reports no data at all, not merely nothing new.
  EXPECT_EQ(Read(BEAM_SI_RIGHT, &col), ACCUMULATOR_HAD_NO_DATA);
}

TEST_F(Accumulators, SectorStore) {
  std::vector<U8> ping = TEST_SonarRamp(3000, 1, 1);
  Place(BEAM_SI_RIGHT, &ping);
  std::vector<U8> shown(100, 0xEE);
  // The refresh does two things: it stores the beam's live samples in sector column 1599, the last
  // valid one, and shows the requested part, here samples 10 to 109.
  T_N_PROCESS_vRefreshMssLvsDataForDisplay(BEAM_SI_RIGHT, shown.data(), 10, 100, 100, 1599);
  EXPECT_EQ(shown, std::vector<U8>(ping.begin() + 10, ping.begin() + 110));
  EXPECT_EQ(T_N_PROCESS_u32MssSamples(1599), 3000u);
  std::vector<U8> fetched(100, 0xEE);
  // Asks for 100 samples from 2950 of a 3000-sample column, so 50 are real and the other 50 read
  // as 0.
  T_N_PROCESS_vFetchMssLvsDataForDisplay(fetched.data(), 2950, 100, 100, 1599);
  std::vector<U8> expected(ping.begin() + 2950, ping.end());
  expected.resize(100, 0);
  EXPECT_EQ(fetched, expected);

  // A 71001-sample ping keeps 71000 in its sector column.
  std::vector<U8> longPing(71001, 9);
  Place(BEAM_SI_RIGHT, &longPing);
  T_N_PROCESS_vRefreshMssLvsDataForDisplay(BEAM_SI_RIGHT, shown.data(), 0, 100, 100, 0);
  EXPECT_EQ(T_N_PROCESS_u32MssSamples(0), 71000u);

  // The clear zeroes the samples and keeps the counts.
  T_N_PROCESS_vClearMssBuffer();
  EXPECT_EQ(T_N_PROCESS_u32MssSamples(1599), 3000u);
  EXPECT_EQ(T_N_PROCESS_u32MssSamples(0), 71000u);
  T_N_PROCESS_vFetchMssLvsDataForDisplay(fetched.data(), 0, 100, 100, 1599);
  EXPECT_EQ(fetched, std::vector<U8>(100, 0));
}

// The clear zeroes the columns written since the last one, not the whole 113 MB store: a clear
// per frame or per fuzz input stays a few columns' work.
TEST_F(Accumulators, SectorStoreClearZeroesOnlyWrittenColumns) {
  std::vector<U8> ping(500, 42);
  Place(BEAM_SI_RIGHT, &ping);
  std::vector<U8> shown(100, 0);
  // Uses up the columns still marked as written before this test, so that the first case can
  // expect 0.
  T_N_PROCESS_vClearMssBuffer();
  struct {
    std::vector<U32> columns;
    // Counts distinct columns for the latest clear only: in the third case column 0 is written
    // twice but counted once, giving 3, and nothing adds up from case to case.
    U32 cleared;
  } const cases[] = {{{}, 0}, {{7}, 1}, {{0, 1599, 800, 0}, 3}, {{20, 21, 22, 23, 24}, 5}};
  for (const auto& c : cases) {
    for (U32 column : c.columns)
      T_N_PROCESS_vRefreshMssLvsDataForDisplay(BEAM_SI_RIGHT, shown.data(), 0, 100, 100, column);
    T_N_PROCESS_vClearMssBuffer();
    EXPECT_EQ(T_N_PROCESS_u32MssColumnsCleared(), c.cleared) << c.columns.size() << " columns written";
    for (U32 column : c.columns) {
      std::vector<U8> fetched(100, 0xEE);
      T_N_PROCESS_vFetchMssLvsDataForDisplay(fetched.data(), 0, 100, 100, column);
      EXPECT_EQ(fetched, std::vector<U8>(100, 0)) << "column " << column;
    }
  }
}

TEST_F(Accumulators, BeamsColumnsAndCountsFromOutsideAreBounded) {
  std::vector<U8> ping(1000, 77);
  // 5 is the first index past the accumulators, though the column adder uses it as the blend
  // window's beam; 255 is far beyond them.
  for (BEAM beam : {BEAM(5), BEAM(6), BEAM(255)}) {
    Place(beam, &ping, 10, 1, 10.0f);
    PING_DESCRIPTOR p = TEST_SonarPing(beam, &ping);
    vOverwriteAccumulator(beam, &p);
    // Looks through all real beams, because a wrongly mapped index would leave its samples in
    // another beam's accumulator.
    for (U32 b = 0; b < ACCUMULATOR_BEAMS; b++) {
      EXPECT_EQ(Accumulator[b].u32NumberOfSamples[0], 0u) << int(beam);
      EXPECT_EQ(Accumulator[b].u32LvsSamples, 0u) << int(beam);
    }
    Column col(2048);
    std::vector<U8> display(600, 0xEE), live(600, 0xEE);
    FISH_TARGET_LIST fish{};
    fish.u8NumberOfTargets = 4;
    BOOLEAN noise = TRUE;
    // Every output is offered and the read is forced, so the beam number alone has to stop it from
    // writing.
    EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(beam, &col.c, display.data(), 0, 1000, display.data(), 0, 1000,
                                             display.data(), 0, 1000, &fish, 600, 600, 600, TRUE, &noise,
                                             display.data(), 600, display.data(), 600),
              ACCUMULATOR_HAD_NO_DATA);
    EXPECT_EQ(display, std::vector<U8>(600, 0xEE));
    EXPECT_EQ(col.slot, std::vector<U8>(2048, 0xEE));
    EXPECT_EQ(fish.u8NumberOfTargets, 4);
    T_N_PROCESS_vGetLvsDataForDisplay(beam, live.data(), 0, 600, 600);
    T_N_PROCESS_vRefreshMssLvsDataForDisplay(beam, live.data(), 0, 600, 600, 5);
    EXPECT_EQ(live, std::vector<U8>(600, 0xEE));
    // Column 5 is itself valid; it stays empty because the refresh was refused for its beam.
    EXPECT_EQ(T_N_PROCESS_u32MssSamples(5), 0u);
    EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(beam), 0u);
  }
  // Sector columns 1600 and beyond.
  Place(BEAM_SI_LEFT, &ping);
  std::vector<U8> shown(600, 0xEE);
  // 1600 is the first index past the end, and 0xFFFFFFFF the largest a U32 can hold.
  for (U32 column : {1600u, 0xFFFFFFFFu}) {
    T_N_PROCESS_vRefreshMssLvsDataForDisplay(BEAM_SI_LEFT, shown.data(), 0, 600, 600, column);
    T_N_PROCESS_vFetchMssLvsDataForDisplay(shown.data(), 0, 600, 600, column);
    EXPECT_EQ(shown, std::vector<U8>(600, 0xEE)) << column;
    EXPECT_EQ(T_N_PROCESS_u32MssSamples(column), 0u);
  }
  // 71001 samples: 71000 placed, merged or overwritten.
  std::vector<U8> longPing(71001, 200);
  Place(BEAM_LF, &longPing);
  EXPECT_EQ(Accumulator[BEAM_LF].u32NumberOfSamples[0], 71000u);
  EXPECT_EQ(Accumulator[BEAM_LF].u32LvsSamples, 71000u);
  PING_DESCRIPTOR p = TEST_SonarPing(BEAM_LF, &longPing);
  // The descriptor now claims far more samples than longPing has. The cap at 71000 is what keeps
  // the overwrite inside the vector's 71001 bytes.
  p.u32NumberOfSamples = 0xFFFFFFFFu;
  vOverwriteAccumulator(BEAM_LF, &p);
  EXPECT_EQ(Accumulator[BEAM_LF].u32NumberOfSamples[0], 71000u);
  Column col(TSU_DATA_LENGTH);
  EXPECT_EQ(Read(BEAM_LF, &col), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(col.c.u32SamplesInStore, 2028u);
}

TEST_F(Accumulators, ImagingColumnStartsAtTheBottomInTerrainMode) {
  // 360 state 2 puts the side beams on the imaging path; terrain mode starts the column at the
  // stored depth: 10 m is sample 526.
  H_DATABASE_bUpdateValueU32(FCID("YMSS"), 2, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SITM"), TRUE, P_NORMAL);
  // The side-looking sharpening off: the column shows the samples as they are.
  H_DATABASE_bUpdateValueU32(FCID("SSSL"), NO_FILTER, P_NORMAL);
  // Together with the mark below: 0 up to sample 525, 90 from 526 to 1025 and 180 from 1026 to
  // 1525.
  std::vector<U8> ping = TEST_SonarStep(1526, 526, 0, 90);
  TEST_SonarMark(&ping, 1026, 500, 180);
  PING_DESCRIPTOR p = TEST_SonarPing(BEAM_SI_LEFT, &ping);
  p.fDepthMetres = 10.0f;
  vOverwriteAccumulator(BEAM_SI_LEFT, &p);
  Column col(2048);
  std::vector<U8> display(1000, 0xEE), lower(1000, 0xEE);
  // The caller asks for samples 0 to 1525, but the column starts at 526, which leaves 1000 samples
  // for 1000 pixels, one each.
  ASSERT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_SI_LEFT, &col.c, display.data(), 0, 1526, nullptr, 0, 0, nullptr, 0,
                                           0, nullptr, 1000, 0, 0, FALSE, nullptr, lower.data(), 1000, nullptr, 0),
            ACCUMULATOR_HAD_NEW_DATA);
  // 1526 - 526 samples to use from the bottom on: 500 of 90, then 500 of 180.
  std::vector<U8> expected(1000, 90);
  std::fill(expected.begin() + 500, expected.end(), 180);
  EXPECT_EQ(display, expected);
  EXPECT_EQ(lower, expected);
  // Outside terrain mode the 2D beam keeps the caller's offset.
  H_DATABASE_bUpdateValueBoolean(FCID("SITM"), FALSE, P_NORMAL);
  // Needed to give the second read something new; the first one used up the data, and without a
  // fresh ping it would answer "no new data".
  vOverwriteAccumulator(BEAM_SI_LEFT, &p);
  ASSERT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_SI_LEFT, &col.c, display.data(), 500, 1000, nullptr, 0, 0, nullptr, 0,
                                           0, nullptr, 1000, 0, 0, FALSE, nullptr, nullptr, 0, nullptr, 0),
            ACCUMULATOR_HAD_NEW_DATA);
  // From offset 500 at one sample per pixel, pixel 25 is sample 525, the last before the bottom,
  // and pixel 26 is sample 526.
  EXPECT_EQ(display[25], 0);
  EXPECT_EQ(display[26], 90);
}

}  // namespace
