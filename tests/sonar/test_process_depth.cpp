// The choice of the unit's depth between the beams: the counters, the deep-salt and fresh-water
// rules, the choice for down-looking imaging models; the publication of the depth.
#include "sonar/process/t_n_process_depth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "sonar/process/s_depthalarm.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/u_ping.h"
#include "support/service_fixture.h"

namespace {

// Hands depth readings to the beam choice, directly in metres, through database items or in
// samples, and checks the chosen depth and the counters behind it; separate cases publish a depth
// under a clock they advance themselves. Counters, water type, lower depth, selected beam, view,
// transducers and last publication time live outside the fixtures, so values set in one case carry
// into the next. SetUp therefore puts back what its tests depend on, and tables that exercise the
// counting choice reset it before each row. Some steps deliberately build on the calls before
// them, so their order matters.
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
  // The last chosen beam starts at 1, not 0, while the counters start at 0. They are unsigned, so
  // a non-zero counter cannot be cancelled by a negative one in the sum.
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
  // Each call also feeds the counters, so without the reset a row would be judged against the run
  // of earlier rows and the table would depend on its order. The fresh-water pair 170/185 keeps
  // 170: the readings differ by 15, within 10 % (17), and 170 is not above 175.
  for (const auto& c : cases) {
    T_N_PROCESS_vResetDepthChoice();
    T_N_PROCESS_vSetDepthChoiceWaterType(c.water);
    T_N_PROCESS_vSetLowerDepth(c.lower);
    EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(c.f200, c.fLF, c.fST), c.expected)
        << "water " << c.water << " " << c.f200 << "/" << c.fLF << "/" << c.fST;
  }
}

TEST_F(DepthChoice, AStableBeamHoldsAgainstASuddenReading) {
  // Each call adds one valid 200 kHz reading and one invalid low-frequency reading, which gives
  // the 6 and 6 checked below. That run is what makes the next pair, 12 and 200, stay at 12.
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
  // Beam and view change one at a time, so each expectation shows the effect of a single
  // condition: beam 0 leaves the count at 0, beam 1 raises it to 1, and view 74 freezes it there.
  U_PING_vSetBeamSelected(1);
  T_N_PROCESS_fSelectBestDepthInMeters(160.0f, 0.0f, 0.0f);
  EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32HFBeamValidCnt, 1u);
  U_PING_vSetCurrentView(static_cast<LAYER_ID>(74));
  T_N_PROCESS_fSelectBestDepthInMeters(160.0f, 0.0f, 0.0f);
  EXPECT_EQ(T_N_PROCESS_pGetBeamDepthHistory()->u32HFBeamValidCnt, 1u) << "dual-beam view: counts stay";
  // View 74 is still set, yet a negative reading is counted: it ends the valid run, taking it from
  // 1 to 0, and starts the invalid one at 1.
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
  // No reset between these rows, unlike the 2D table: each result rests on its own inputs. With 25
  // and 40 in deep salt water the lower depth decides: 100 gives 25 and 400 gives 40. A reading of
  // 0, below 0 or not a number counts as missing, so the other one is taken, or 0 when both are
  // missing.
  for (const auto& c : cases) {
    T_N_PROCESS_vSetDepthChoiceWaterType(c.water);
    T_N_PROCESS_vSetLowerDepth(c.lower);
    EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMetersDIModels(c.d200, c.d455), c.expected)
        << c.d200 << "/" << c.d455;
  }
}

}  // namespace

namespace {

// Milliseconds, moved by hand so that the limit between publications can be tested to the
// millisecond without waiting.
U64 s_nowMs = 0;
U64 s_Now(void) { return s_nowMs; }

class DepthPublication : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_vDeleteEntry(FCID("TALR"));
    S_DEPTHALARM_vResetForTest();
    U_PING_vSetPlayback(FALSE);
    s_nowMs = 1000;
    T_N_PROCESS_vSetDepthClock(s_Now);
    // The clock goes back to 1000 for each test, so a publication time left by an earlier test
    // could lie in the future. After this reset the first update is published at once.
    T_N_PROCESS_vResetDepthPublication();
  }
  void TearDown() override {
    // Withdraws s_Now, so that later tests in the same program do not run on a clock that stands
    // still.
    T_N_PROCESS_vSetDepthClock(nullptr);
    U_PING_vSetPlayback(FALSE);
  }
  // The array reference accepts only four characters and their terminator, so an identifier of
  // another length does not compile. -999 stands for both a missing and an invalid item; it
  // differs from -1, which is a published value of the bottom type items.
  static float Item(const char (&id)[5], DB_ATTRIBUTES* pExtra = nullptr) {
    float f = -999.0f;
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchFloat(FCID(id), &f, &bValid, pExtra) || !bValid) return -999.0f;
    return f;
  }
};

TEST_F(DepthPublication, PublishesDepthAndBottomTypeEveryQuarterSecond) {
  // The alarm set point must be in place before the first update: 8.5 m lies above 5 m and leaves
  // the alarm cleared, while 4 m later raises it.
  H_DATABASE_bUpdateEverythingFloat(FCID("YSDA"), 5.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  T_N_PROCESS_vUpdateDepthInDatabase(8.5f);
  DB_ATTRIBUTES extra{};
  EXPECT_FLOAT_EQ(Item("IDEP", &extra), 8.5f);
  EXPECT_EQ(extra.DataType, D_DEPTH);
  EXPECT_EQ(extra.u32TimeOut, 6u);
  ASSERT_NE(extra.ppcText, nullptr);
  EXPECT_STREQ(extra.ppcText[0], "Depth");
  EXPECT_FLOAT_EQ(Item("ITWE", &extra), -1.0f);
  EXPECT_EQ(extra.u32TimeOut, 3000u);
  EXPECT_EQ(extra.DataType, D_UNKNOWN);
  EXPECT_FLOAT_EQ(Item("ITVE"), -1.0f);
  EXPECT_FLOAT_EQ(T_N_PROCESS_fGetCurrentDepth(), 8.5f);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);

  // 200 ms later: dropped, and no alarm comparison for it.
  s_nowMs += 200;
  T_N_PROCESS_vUpdateDepthInDatabase(4.0f);
  EXPECT_FLOAT_EQ(Item("IDEP"), 8.5f);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
  // 250 ms after the last publication is still too early; 251 ms is not.
  s_nowMs += 50;
  T_N_PROCESS_vUpdateDepthInDatabase(4.0f);
  EXPECT_FLOAT_EQ(Item("IDEP"), 8.5f);
  // Dropped updates do not restart the interval. The last publication was at 1000, the attempts at
  // 1200 and 1250 were dropped, and 1251 still counts from 1000.
  s_nowMs += 1;
  T_N_PROCESS_vUpdateDepthInDatabase(4.0f);
  EXPECT_FLOAT_EQ(Item("IDEP"), 4.0f);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE) << "4 m at a 5 m set point";

  // Nothing for a depth of 0 or one that is not a number.
  for (float bad : {0.0f, -3.0f, NAN}) {
    // A full second takes the clock well past the limit, so the 4 m can stay only because the
    // value itself is refused.
    s_nowMs += 1000;
    T_N_PROCESS_vUpdateDepthInDatabase(bad);
    EXPECT_FLOAT_EQ(Item("IDEP"), 4.0f);
  }
}

TEST_F(DepthPublication, PlaybackPublishesWithoutTimeOut) {
  U_PING_vSetPlayback(TRUE);
  T_N_PROCESS_vUpdateDepthInDatabase(12.0f);
  DB_ATTRIBUTES extra{};
  EXPECT_FLOAT_EQ(Item("IDEP", &extra), 12.0f);
  EXPECT_EQ(extra.u32TimeOut, DB_NEVER_EXPIRES);
  EXPECT_FLOAT_EQ(Item("ITWE"), -999.0f) << "no bottom type in playback";
  // The interval limit holds in playback too: 100 ms after the first depth, 13 m is dropped.
  s_nowMs += 100;
  T_N_PROCESS_vUpdateDepthInDatabase(13.0f);
  EXPECT_FLOAT_EQ(Item("IDEP"), 12.0f);
}

}  // namespace

namespace {

class BestDepth : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_N_PROCESS_vResetDepthChoice();
    T_N_PROCESS_vSetDepthChoiceWaterType(WATER_SALT_DEEP);
    T_N_PROCESS_vSetLowerDepth(100.0f);
    S_TRANSDUCER_vSet2DTransducer(15);
    S_TRANSDUCER_vSetCurrentTransducer(1, 0);
    U_PING_vSetBeamSelected(1);
    U_PING_vSetCurrentView(static_cast<LAYER_ID>(0));
    U_PING_vSetSystemState(STATE_NORMAL_RUN);
  }
  // One test ends in simulation, and tests of other fixtures would inherit that state.
  void TearDown() override { U_PING_vSetSystemState(STATE_NORMAL_RUN); }
  // Entries never expire, so a slow run cannot turn a reading into a missing one halfway through a
  // test.
  static void Set(const char (&id)[5], float f) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  }
};

TEST_F(BestDepth, TwoDimensionalBeamsBySelection) {
  Set("IDE2", 12.0f);
  Set("IDE8", 200.0f);
  struct {
    BEAM selected;
    S32 view;
    float expected;
  } cases[] = {{1, 0, 12.0f}, {0, 0, 200.0f}, {5, 0, 200.0f}, {1, 74, 200.0f}, {3, 0, 0.0f}};
  for (const auto& c : cases) {
    // The same two items serve every row, so fresh counters leave selection and view as the only
    // differences. Selection 1 gives 12 in view 0 but 200 in view 74, where the low-frequency
    // depth also takes part.
    T_N_PROCESS_vResetDepthChoice();
    U_PING_vSetBeamSelected(c.selected);
    U_PING_vSetCurrentView(static_cast<LAYER_ID>(c.view));
    EXPECT_FLOAT_EQ(fSelectBestDepth(), c.expected) << "selection " << int(c.selected) << " view " << c.view;
  }
  // The 2D transducers 19 and 20 take the low-frequency item as read.
  S_TRANSDUCER_vSet2DTransducer(19);
  // Selection 3 is still set from the last row, where it gave 0. Getting 200 now shows that this
  // transducer bypasses the selection as well as the counters.
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 200.0f);
  Set("IDE8", -2.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), -2.0f);
}

TEST_F(BestDepth, DownLookingImagingModels) {
  S_TRANSDUCER_vSetCurrentTransducer(1, 15);
  T_N_PROCESS_vSetDepthChoiceWaterType(WATER_FRESH);
  Set("IDE2", 25.0f);
  Set("IDE4", 20.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 20.0f);
  Set("IDE4", 40.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 25.0f);
  // A digital depth source other than 0 uses the counting choice of the 2D beams.
  H_DATABASE_bUpdateEverythingU32(FCID("SDDS"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  Set("IDE4", 20.0f);
  // With the imaging choice this pair would give 20, as it did above. The counting choice ignores
  // IDE4 and sees only the 25 m of IDE2.
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 25.0f);
  H_DATABASE_bUpdateEverythingU32(FCID("SDDS"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);

  // Shallow 200 kHz and no imaging depth: the imaging beam is trusted (nothing to show) and the
  // count runs to 6, then restarts; in simulation the 200 kHz depth stays.
  Set("IDE2", 3.0f);
  Set("IDE4", 0.0f);
  // Every call advances the count, so exactly one call per pass is allowed; an extra call anywhere
  // before the restart would shift all later expectations.
  for (U8 k = 1; k <= 6; k++) {
    EXPECT_FLOAT_EQ(fSelectBestDepth(), 0.0f);
    EXPECT_EQ(T_N_PROCESS_u8Invalid455kHzCount(), k);
  }
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 3.0f) << "the count restarts and the 200 kHz depth stays";
  EXPECT_EQ(T_N_PROCESS_u8Invalid455kHzCount(), 0);
  U_PING_vSetSystemState(STATE_SIMULATION);
  // Simulation changes only the depth returned: the count still goes from 0 to 1, but 3 m is shown
  // instead of 0.
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 3.0f);
  EXPECT_EQ(T_N_PROCESS_u8Invalid455kHzCount(), 1);
}

}  // namespace

namespace {

TEST_F(BestDepth, ChoiceInSamples) {
  // 400 samples are 400 x 26 x 1463 x 5e-7 = 7.6076 m; back: (truncate(7.6076 x 2e6 / 1463) + 13)
  // / 26 = (10400 + 13) / 26 = 400.
  g_u32SpeedOfSoundInWater = 1463;
  S_TRANSDUCER_vSetCurrentTransducer(1, 15);
  T_N_PROCESS_vSetDepthChoiceWaterType(WATER_FRESH);
  struct {
    U8 t2d, down;
    WATER_TYPE water;
    float lower;
    U32 s200, sLF, expected;
  } cases[] = {
      {15, 15, WATER_FRESH, 100, 400, 1000, 1000},     // fresh: LF below 30 m
      {15, 15, WATER_FRESH, 100, 400, 2000, 400},      // LF 38 m: 200 kHz
      {15, 15, WATER_SALT_DEEP, 100, 400, 1000, 400},  // lower range at most 350
      {15, 15, WATER_SALT_DEEP, 400, 400, 1000, 1000},
      {15, 15, WATER_SALT_DEEP, 400, 400, 420, 400},   // within 10 %
      {15, 15, WATER_FRESH, 100, 0, 700, 700},
      {15, 15, WATER_FRESH, 100, 0, 0, 0},
      {19, 15, WATER_FRESH, 100, 400, 1000, 1000},
      {20, 15, WATER_FRESH, 100, 400, 0, 0},
      {15, 0, WATER_SALT_DEEP, 100, 400, 0, 400},      // counting choice
  };
  // At 26 microseconds, 1000 samples are 19.0 m, below the 30 m limit, and 2000 are 38.0 m, above
  // it. 420 samples are 7.99 m, only 0.38 m from the 7.61 m of 400, so within 10 %. Transducers 19
  // and 20 return the low-frequency count even when it is 0.
  for (const auto& c : cases) {
    T_N_PROCESS_vResetDepthChoice();
    S_TRANSDUCER_vSet2DTransducer(c.t2d);
    S_TRANSDUCER_vSetCurrentTransducer(1, c.down);
    T_N_PROCESS_vSetDepthChoiceWaterType(c.water);
    T_N_PROCESS_vSetLowerDepth(c.lower);
    // Compared exactly: the conversion to metres and back must return the very count that went in,
    // which is why half a period is added before the division.
    EXPECT_EQ(T_N_PROCESS_u32SelectBestDepthInSamples(c.s200, c.sLF), c.expected)
        << int(c.t2d) << " " << int(c.down) << " " << c.water << " " << c.s200 << "/" << c.sLF;
  }
}

}  // namespace
