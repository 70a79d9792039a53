// Transmit pulse lengths by beam, depth and transducer.
#include "sonar/frontend/s_txcycles.h"

#include <gtest/gtest.h>

#include "core/store/h_database.h"
#include "support/service_fixture.h"

namespace {

// Every test starts with a fresh database, so a CSFL or SSIF set by one test cannot change the
// cycles another expects.
class TxCycles : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
  }
  // The array reference accepts exactly four characters and the terminator; an item name of
  // another length does not compile.
  static void SetU32(const char (&id)[5], U32 value) { H_DATABASE_bUpdateValueU32(FCID(id), value, P_NORMAL); }
};

struct CASE {
  BEAM beam;
  float metres;
  U32 transducer;
  U8 cycles;
};

// The third argument of the calculation stays at 0 throughout; a failing row names its beam, depth
// and transducer.
void s_vCheck(const CASE* cases, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const CASE& k = cases[i];
    EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(k.beam, k.metres, 0.0f, k.transducer), k.cycles)
        << "beam " << int(k.beam) << " at " << k.metres << " m, transducer " << k.transducer;
  }
}

TEST_F(TxCycles, TwoHundredKilohertzByTransducer) {
  // Depth is cut to whole metres: 93.9 still gives 30 where 94 gives 31, and -3 counts as 0. The
  // upper limit depends on the transducer: 50 for 0, 30 for 15 and 29, 55 for 11, which also
  // starts at 7 instead of 2.
  const CASE cases[] = {{1, 0, 0, 2},     {1, 5, 0, 3},     {1, 20, 0, 8},    {1, 100, 0, 34},   {1, 152, 0, 50},
                        {1, 400, 0, 50},  {1, 94, 0, 31},   {1, 93.9f, 0, 30}, {1, 70, 0, 23},   {1, 73, 0, 23},
                        {1, 100, 15, 30}, {1, 400, 15, 30}, {1, 20, 15, 8},   {1, 0, 11, 7},     {1, 152, 11, 55},
                        {1, 500, 11, 55}, {1, 100, 24, 34}, {1, 100, 29, 30}, {1, -3, 0, 2}};
  s_vCheck(cases, std::size(cases));
}

TEST_F(TxCycles, LowFrequencyBeamFollowsTheLowFrequency) {
  SetU32("CSFL", 50);
  const CASE fifty[] = {{0, 15, 0, 2},  {0, 16, 0, 3},   {0, 25, 0, 3},   {0, 35, 0, 4},   {0, 45.5f, 0, 6},
                        {0, 60, 0, 7},  {0, 61, 0, 7},   {0, 100, 0, 10}, {0, 300, 0, 30}, {0, 600, 0, 50}};
  s_vCheck(fifty, std::size(fifty));
  // The same test switches CSFL, so the calculation has to read it on each call. At 83 the result
  // stays within 8 to 20; at 50 it runs from 2 up to 50.
  SetU32("CSFL", 83);
  const CASE eightyThree[] = {{0, 0, 0, 8}, {0, 60, 0, 8}, {0, 100, 0, 11}, {0, 200, 0, 20}, {0, 900, 0, 20}};
  s_vCheck(eightyThree, std::size(eightyThree));
}

TEST_F(TxCycles, ImagingBeamsByTransducer) {
  H_DATABASE_vDeleteEntry(FCID("SSIF"));
  // Transducers 15, 17, 33 and 35 follow the depth, with beam 2 reaching 40 at 46 m; the others
  // here get a flat 7.
  const CASE cases[] = {{2, 0, 15, 5},  {2, 10, 15, 10}, {2, 30, 15, 25}, {2, 47, 15, 40}, {2, 46, 15, 40},
                        {2, 24, 17, 19}, {3, 10, 15, 12}, {3, 17, 15, 18}, {3, 3, 35, 5},   {3, 16, 33, 18},
                        {2, 10, 10, 7},  {2, 10, 0, 7},   {3, 10, 29, 7},  {2, 10, 200, 7}};
  s_vCheck(cases, std::size(cases));
  SetU32("SSIF", FCID("SSF5"));
  // SSF5 lifts the flat 7 to 17 for transducers 10 and 26 but not for 0, and the depth-based 10 of
  // transducer 15 stays.
  const CASE withSsf5[] = {{2, 10, 10, 17}, {3, 10, 26, 17}, {2, 10, 0, 7}, {2, 10, 15, 10}};
  s_vCheck(withSsf5, std::size(withSsf5));
  SetU32("SSIF", FCID("SSF4"));
  const CASE withOther[] = {{2, 10, 10, 7}};
  s_vCheck(withOther, std::size(withOther));
}

TEST(TxCyclesTables, RowsHoldTheirDepthAndTheRunsAsDescribed) {
  // Each row's depth equals its index, so a whole metre can serve directly as the index.
  for (U32 i = 0; i < DEPTH_CYCLES_200KHZ_ROWS; i++) EXPECT_EQ(gDepthCycles200kHzMapping[i].u32Depth, i);
  EXPECT_EQ(gDepthCycles200kHzMapping[21].u32Cycles, 8u);
  EXPECT_EQ(gDepthCycles200kHzMapping[22].u32Cycles, 9u);
  EXPECT_EQ(gDepthCycles200kHzMapping[151].u32Cycles, 59u);
  // The table goes up to 60 here, above the 50 and 55 expected at 152 m, so the limits are applied
  // after the lookup.
  EXPECT_EQ(gDepthCycles200kHzMapping[152].u32Cycles, 60u);
  EXPECT_EQ(gDepthCycles455kHzDownBeamMapping[17].u32Cycles, 17u);
  EXPECT_EQ(gDepthCycles455kHzDownBeamMapping[23].u32Cycles, 18u);
  EXPECT_EQ(gDepthCycles455kHzDownBeamMapping[31].u32Cycles, 25u);
  EXPECT_EQ(gDepthCycles455kHzDIMapping[3].u32Cycles, 5u);
  EXPECT_EQ(gDepthCycles455kHzDIMapping[4].u32Cycles, 6u);
  // Starts at 1 because each row is compared with the one before it; cycles may repeat but never
  // drop with depth.
  for (U32 i = 1; i < DEPTH_CYCLES_200KHZ_ROWS; i++) {
    EXPECT_LE(gDepthCycles200kHzMapping[i - 1].u32Cycles, gDepthCycles200kHzMapping[i].u32Cycles);
  }
}

}  // namespace
