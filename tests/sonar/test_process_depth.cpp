// The choice of the unit's depth between the beams: the counters, the deep-salt and fresh-water
// rules, and the choice for down-looking imaging models.
#include "sonar/t_n_process_depth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sonar/u_ping.h"

namespace {

class DepthChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    T_N_PROCESS_vResetDepthChoice();
    T_N_PROCESS_vSetDepthChoiceWaterType(WATER_SALT_DEEP);
    T_N_PROCESS_vSetLowerDepth(100.0f);
    U_PING_vSetBeamSelected(0);
    U_PING_vSetCurrentView(static_cast<LAYER_ID>(0));
  }
};

TEST_F(DepthChoice, StartState) {
  const BEAM_DEPTH_HISTORY* h = T_N_PROCESS_pGetBeamDepthHistory();
  EXPECT_EQ(h->LastChosenBeam, 1);
  EXPECT_EQ(h->u32HFBeamValidCnt + h->u32HFBeamInValidCnt + h->u32LFBeamValidCnt + h->u32LFBeamInValidCnt +
                h->u32ShortTxBeamValidCnt + h->u32ShortTxBeamInValidCnt + h->u32UnknownDepth,
            0u);
}

TEST_F(DepthChoice, FirstChoiceFromFreshCounters) {
  struct {
    WATER_TYPE water;
    float lower, f200, fLF, fST, expected;
  } cases[] = {
      {WATER_SALT_DEEP, 100, 100, 105, 0, 100},     // within 10 % of f200
      {WATER_SALT_DEEP, 100, 100, 160, 0, 160},     // apart, LF deep
      {WATER_SALT_DEEP, 100, 100, 140, 0, 100},     // apart, LF shallower than 150
      {WATER_SALT_DEEP, 400, 100, 105, 0, 105},     // lower range beyond 350
      {WATER_SALT_DEEP, 100, 0, 0, 0, 0},           // nothing
      {WATER_SALT_DEEP, 100, 0, 40, 0, 40},         // only LF
      {WATER_FRESH, 100, 180, 185, 0, 185},         // f200 above 175
      {WATER_FRESH, 100, 170, 185, 0, 170},
      {WATER_SALT_SHALLOW, 400, 20, 25, 0, 25},     // lower range beyond 350
      {WATER_FRESH, 100, 0, 140, 0, 0},             // only LF, not deeper than 150
      {WATER_FRESH, 100, 0, 160, 0, 160},
      {WATER_FRESH, 100, 12, 30, 4.5f, 4.5f},       // short transmit up to 6 m
      {WATER_FRESH, 100, 12, 30, 7.0f, 12},         // short transmit beyond 6 m: 200 kHz
      {WATER_FRESH, 100, NAN, INFINITY, NAN, 0},    // nothing finite
  };
  for (const auto& c : cases) {
    T_N_PROCESS_vResetDepthChoice();
    T_N_PROCESS_vSetDepthChoiceWaterType(c.water);
    T_N_PROCESS_vSetLowerDepth(c.lower);
    EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(c.f200, c.fLF, c.fST), c.expected)
        << "water " << c.water << " " << c.f200 << "/" << c.fLF << "/" << c.fST;
  }
}

TEST_F(DepthChoice, AStableBeamHoldsAgainstASuddenReading) {
  for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(12.0f, 0.0f, 0.0f), 12.0f);
  EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32HFBeamValidCnt, 6u);
  EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32LFBeamInValidCnt, 6u);
  EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(12.0f, 200.0f, 0.0f), 12.0f);
  // Without the run, the same reading pair goes to the low frequency (apart and LF deep).
  T_N_PROCESS_vResetDepthChoice();
  EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(12.0f, 200.0f, 0.0f), 200.0f);
}

TEST_F(DepthChoice, DeepHighFrequencyCountsOnlyWhenThatBeamAloneIsShown) {
  T_N_PROCESS_fSelectBestDepthInMeters(160.0f, 0.0f, 0.0f);
  EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32HFBeamValidCnt, 0u) << "low frequency selected: counts stay";
  U_PING_vSetBeamSelected(1);
  T_N_PROCESS_fSelectBestDepthInMeters(160.0f, 0.0f, 0.0f);
  EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32HFBeamValidCnt, 1u);
  U_PING_vSetCurrentView(static_cast<LAYER_ID>(74));
  T_N_PROCESS_fSelectBestDepthInMeters(160.0f, 0.0f, 0.0f);
  EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32HFBeamValidCnt, 1u) << "dual-beam view: counts stay";
  T_N_PROCESS_fSelectBestDepthInMeters(-1.0f, 0.0f, 0.0f);
  EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32HFBeamValidCnt, 0u);
  EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32HFBeamInValidCnt, 1u);
}

TEST_F(DepthChoice, DownLookingImagingModels) {
  struct {
    WATER_TYPE water;
    float lower, d200, d455, expected;
  } cases[] = {
      {WATER_FRESH, 100, 25, 20, 20},  {WATER_FRESH, 100, 25, 40, 25},      {WATER_SALT_DEEP, 100, 25, 24, 25},
      {WATER_SALT_DEEP, 100, 25, 40, 25}, {WATER_SALT_DEEP, 400, 25, 40, 40}, {WATER_FRESH, 100, 0, 40, 40},
      {WATER_FRESH, 100, 25, 0, 25},   {WATER_FRESH, 100, -3, NAN, 0},
  };
  for (const auto& c : cases) {
    T_N_PROCESS_vSetDepthChoiceWaterType(c.water);
    T_N_PROCESS_vSetLowerDepth(c.lower);
    EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMetersDIModels(c.d200, c.d455), c.expected)
        << c.d200 << "/" << c.d455;
  }
}

}  // namespace
