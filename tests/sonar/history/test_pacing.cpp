// History column pacing: columns per ping from the chart speed, the counters' restarts, fast
// playback, the ping-cycle duplicates, the blank ping, the refill pings and jigging.
#include "sonar/history/t_n_process_pacing.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/store/h_database.h"
#include "sonar/history/t_n_process_acc.h"
#include "support/service_fixture.h"
#include "support/sonar_pings.h"

namespace {

std::vector<std::pair<U32, U32>> s_calls;  // (columns, beam) per call of the column adder

void s_vRecord(U32 n, U8 beam, U8) { s_calls.push_back({n, beam}); }

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    vInitializeAccumulators();
    T_N_PROCESS_vResetPacing();
    T_N_PROCESS_vSetAddColumns(s_vRecord);
    s_calls.clear();
    Set("YST1", 15);
    Set("YST2", 15);
    Set("YST3", 26);
    H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, P_NORMAL);
  }
  void TearDown() override {
    T_N_PROCESS_vSetAddColumns(nullptr);
    T_N_PROCESS_vResetPacing();
  }
  static void Set(const char (&id)[5], U32 value) { H_DATABASE_bUpdateValueU32(FCID(id), value, P_NORMAL); }
  static void Ping(BEAM beam) { T_N_PROCESS_vPaceHistory(beam, 1, 15, FALSE); }
  // Columns the adder was asked for, per ping of one beam.
  static std::vector<U32> PerPing(BEAM beam, U32 pings) {
    std::vector<U32> out;
    for (U32 i = 0; i < pings; i++) {
      s_calls.clear();
      Ping(beam);
      U32 n = 0;
      for (const auto& c : s_calls) {
        EXPECT_EQ(c.second, beam);
        n += c.first;
      }
      out.push_back(n);
    }
    return out;
  }
};

TEST_F(Pacing, ChartSpeedSpreadsColumnsOverPings) {
  struct CASE {
    U32 speed;
    std::vector<U32> columns;
  } cases[] = {
      {3, {0, 1, 0, 1, 1, 0, 1, 0, 1, 1}},  // 3 in 5 pings, the counters restart after the fifth
      {5, {1, 1, 1}},
      {10, {2, 2, 2}},
      {1, {0, 0, 0, 0, 1, 0}},
      {0, {0, 0}},
      {1000000, {2, 2, 2}},  // stored or written far above the menu's 10: taken as 10
      {0xFFFFFFFFu, {2, 2}},
  };
  for (const CASE& k : cases) {
    T_N_PROCESS_vResetPacing();
    Set("SSSP", k.speed);
    EXPECT_EQ(PerPing(BEAM_200KHZ, static_cast<U32>(k.columns.size())), k.columns) << k.speed;
  }
}

TEST_F(Pacing, NewSpeedRestartsEveryBeam) {
  Set("SSSP", 3);
  EXPECT_EQ(PerPing(BEAM_LF, 1), std::vector<U32>{0});
  EXPECT_EQ(PerPing(BEAM_200KHZ, 1), std::vector<U32>{0});
  // Speed 4 from here: each beam's next ping is its first (0.8 columns, none); kept counters
  // would give 8 x 0.2 = 1.6, one column.
  Set("SSSP", 4);
  EXPECT_EQ(PerPing(BEAM_LF, 1), std::vector<U32>{0});
  EXPECT_EQ(PerPing(BEAM_200KHZ, 1), std::vector<U32>{0});
  EXPECT_EQ(PerPing(BEAM_200KHZ, 4), (std::vector<U32>{1, 1, 1, 1}));  // 1.6, 2.4, 3.2, 4.0
}

TEST_F(Pacing, FastPlaybackMultipliesTheSpeed) {
  Set("CCST", 11);
  Set("SSSP", 5);
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), FALSE, P_NORMAL);  // playback scrolls anyway
  struct CASE {
    U32 mode, perPing;
  } cases[] = {{10, 4}, {2, 4}, {9, 2}, {3, 2}, {8, 1}, {4, 1}};
  for (const CASE& k : cases) {
    Set("CPSP", k.mode);
    EXPECT_EQ(PerPing(BEAM_200KHZ, 3), std::vector<U32>(3, k.perPing)) << k.mode;
  }
  // Fast playback of a speed above 10: the bound comes first, 10 x 4 / 5.
  Set("SSSP", 500);
  Set("CPSP", 10);
  EXPECT_EQ(PerPing(BEAM_200KHZ, 1), std::vector<U32>{8});
}

TEST_F(Pacing, SkippedBeamOfACycleIsKeptInStep) {
  Set("SSSP", 5);
  for (BEAM b : {BEAM(1), BEAM(2), BEAM(3), BEAM(1), BEAM(2), BEAM(1)}) Ping(b);
  // Beam 3 missed the second cycle: the third cycle's start gives it the ping's column again.
  const std::vector<std::pair<U32, U32>> expected = {{1, 1}, {1, 2}, {1, 3}, {1, 1}, {1, 2}, {1, 1}, {1, 3}};
  EXPECT_EQ(s_calls, expected);
  // A full cycle repeats nothing.
  s_calls.clear();
  for (BEAM b : {BEAM(2), BEAM(3), BEAM(1), BEAM(2), BEAM(3), BEAM(1)}) Ping(b);
  for (const auto& c : s_calls) EXPECT_EQ(c.first, 1u);
  EXPECT_EQ(s_calls.size(), 6u);
}

TEST_F(Pacing, WhoMayScroll) {
  struct CASE {
    BEAM beam;
    U32 yst1, yst2, yst3;
    BOOLEAN local;
    U32 enpm;
    BOOLEAN expected;
  } cases[] = {
      {1, 15, 0, 0, TRUE, 0, TRUE},   {0, 15, 0, 0, TRUE, 0, TRUE},   {1, 0, 15, 26, TRUE, 0xF, FALSE},
      {2, 0, 0, 26, FALSE, 4, TRUE},  {3, 0, 0, 26, FALSE, 1, FALSE}, {4, 0, 15, 0, FALSE, 2, TRUE},
      {4, 0, 15, 0, FALSE, 5, FALSE}, {1, 15, 0, 0, FALSE, 1, TRUE},  {5, 15, 15, 26, TRUE, 0xF, FALSE},
      {255, 15, 15, 26, TRUE, 0xF, FALSE},
  };
  for (const CASE& k : cases) {
    H_DATABASE_vInit();
    Set("YST1", k.yst1);
    Set("YST2", k.yst2);
    Set("YST3", k.yst3);
    H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), k.local, P_NORMAL);
    Set("ENPM", k.enpm);
    EXPECT_EQ(bCheckAddColumns(k.beam, 1, 0), k.expected) << int(k.beam) << " " << k.enpm;
  }
}

TEST_F(Pacing, RefillSweepAndJigging) {
  Set("SSSP", 5);
  T_N_PROCESS_vSetRefillAccumulatorBeams(2);
  EXPECT_EQ(PerPing(BEAM_200KHZ, 3), (std::vector<U32>{0, 0, 1}));
  EXPECT_EQ(T_N_PROCESS_u32RefillAccumulatorBeams(), 0u);
  // A ping handed to the 360 sweep only, and a beam without its transducer outside playback.
  s_calls.clear();
  T_N_PROCESS_vPaceHistory(BEAM_SI_RIGHT, 1, 16, TRUE);
  Set("YST2", 0);
  T_N_PROCESS_vPaceHistory(BEAM_DI, 1, 15, FALSE);
  EXPECT_TRUE(s_calls.empty());
  // Jigging: a side beam scrolls only after a beam-1 ping; beam 3 takes the flag.
  T_N_PROCESS_vSetJiggingMode(TRUE);
  EXPECT_EQ(PerPing(BEAM_SI_RIGHT, 1), std::vector<U32>{0});
  T_N_PROCESS_vSetHFBeamProcessed();
  EXPECT_EQ(PerPing(BEAM_SI_LEFT, 1), std::vector<U32>{1});
  EXPECT_EQ(PerPing(BEAM_SI_RIGHT, 2), (std::vector<U32>{1, 0}));
  // Without a side-looking transducer jigging does not hold the side beams back.
  Set("YST3", 0);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 11, P_NORMAL);
  EXPECT_EQ(PerPing(BEAM_SI_RIGHT, 1), std::vector<U32>{1});
}

TEST_F(Pacing, BlankPing) {
  Set("SSSP", 5);
  std::vector<U8> samples = TEST_SonarStep(800, 100, 0, 50);
  PING_DESCRIPTOR p = TEST_SonarPing(BEAM_200KHZ, &samples);
  p.u32TimeStampMilliSeconds = 77;
  vPlaceInAccumulator(BEAM_200KHZ, &p, nullptr);
  TSU_STORE_COLUMN none{};
  ASSERT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_200KHZ, &none, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0,
                                           0, 0, FALSE, nullptr, nullptr, 0, nullptr, 0),
            ACCUMULATOR_HAD_NEW_DATA);
  vPlaceInAccumulator(BEAM_200KHZ, &p, nullptr);
  ASSERT_EQ(Accumulator[BEAM_200KHZ].u8Use, 1);

  // Without a 2D transducer: emptied, no column.
  Set("YST1", 0);
  MSG_BLANK_SCROLL_PING blank{};
  blank.Beam = BEAM_200KHZ;
  T_N_PROCESS_vBlankScrollPing(&blank);
  const RETURN_ACCUMULATOR& a = Accumulator[BEAM_200KHZ];
  EXPECT_EQ(a.u32NumberOfSamples[0], 0u);
  EXPECT_EQ(a.u32NumberOfSamples[1], 0u);
  EXPECT_EQ(a.u8Use, 0);
  EXPECT_EQ(a.u32TimeStamp, 0u);
  EXPECT_EQ(a.u32LvsSamples, 800u);  // the live samples stay
  EXPECT_EQ(a.pu8Data[1][799], 50);  // and the bytes
  EXPECT_TRUE(s_calls.empty());
  // The history then reads nothing there.
  EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_200KHZ, &none, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0,
                                           0, 0, FALSE, nullptr, nullptr, 0, nullptr, 0),
            ACCUMULATOR_HAD_NO_DATA);

  // With one: the beam's columns.
  Set("YST1", 15);
  T_N_PROCESS_vBlankScrollPing(&blank);
  EXPECT_EQ(s_calls, (std::vector<std::pair<U32, U32>>{{1, 1}}));
  // Beams from outside are ignored.
  s_calls.clear();
  for (BEAM b : {BEAM(5), BEAM(255)}) {
    blank.Beam = b;
    T_N_PROCESS_vBlankScrollPing(&blank);
  }
  EXPECT_TRUE(s_calls.empty());
}

}  // namespace
