// The history's column adder over the real accumulators, rings, column stores, fish histories
// and ranges, with an identity colour table (entry k holds colour k): columns of pings in ring
// and store, repeats, the cursor freeze, playback background columns, ring and store wrap, the
// blend of the 2D pair, the depth line and the chart of water temperatures.
#include "sonar/history/t_n_history_add.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/t_n_process_pacing.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/process/t_n_process_depth.h"
#include "unit/cards/t_mmc.h"
#include "support/history_rings.h"
#include "support/service_fixture.h"
#include "support/sonar_pings.h"

namespace {

// TRUE when this thread holds the resource (a nested take answers so; it is given back).
bool s_bHeldHere(RESOURCE r) {
  const ERC e = L_MUTEX_Lock(r);
  L_MUTEX_Unlock(r);
  return e == -lsMUTEX_NESTED;
}

int s_ringUnderStore = 0;  // a ring resource held together with RES_TSU

// Each ping carries one fish, each deeper than the last by more than a fish history links.
U32 s_u32FishDepth = 0;
FISH_TARGET_LIST* s_pNextFish() {
  static FISH_TARGET_LIST s_List;
  s_List = FISH_TARGET_LIST{};
  s_List.u8NumberOfTargets = 1;
  s_u32FishDepth += 100;
  s_List.target[0].u32DepthInSamples = s_u32FishDepth;
  return &s_List;
}

// The lists a beam's fish history took since it was cleared, oldest first: 'A' a ping's list
// added, 'D' the one before duplicated, 'E' an empty one.
std::string s_FishTrail(U32 beam) {
  const FISH_TARGET_HISTORY& h = s_sBeamInfo[beam].FishHistory;
  std::string trail;
  for (U32 k = 1; k <= h.u16IndexToMostRecentTargets; k++) {
    const FISH_TARGET_LIST& l = h.Items[k];
    if (l.u8NumberOfTargets == 0) trail += 'E';
    else if (l.target[0].pPreviousInstance == &h.Items[k - 1].target[0]) trail += 'D';
    else trail += 'A';
  }
  return trail;
}

// Adds one column of `beam` on another thread and holds it at its first fish list, inside its
// column-store section (this thread holds the fish resource), while `during` runs here; then
// lets it finish.
void s_vAddHeldAtFish(BEAM beam, const std::function<void()>& during) {
  L_MUTEX_LockWait(RES_ZADIZA);
  std::thread adder([beam] { T_N_HISTORY_vAddColumns(1, beam, 0); });
  const bool held = TEST_WaitFor("the add inside its column-store section", [] {
    if (L_MUTEX_Lock(RES_TSU) == -lsMUTEX_BUSY) return true;
    L_MUTEX_Unlock(RES_TSU);
    return false;
  });
  EXPECT_TRUE(held);
  if (held) during();
  L_MUTEX_Unlock(RES_ZADIZA);
  adder.join();
}

// Entries of the 2D table used here (clips 43 and 123 at sensitivity 10).
constexpr COLOR WEAK = 0, STRONG = 31;

class AddColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    for (U32 k = 0; k < COLOR_TABLE_SIZE; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(k);
    BackGroundColor = 0x7777;
    TEST_vHistoryRingsFresh();
    T_N_HISTORY_vResetRanges();
    T_N_PROCESS_vResetDepthPublication();
    s_ringUnderStore = 0;
    for (BEAM_INFO& b : s_sBeamInfo) {
      S_ZADIZA_vInitialiseHistory(&b.FishHistory);
      b.beamBlend = SONAR_NO_BEAM;
      b.pfBlend = nullptr;
      b.bPinging = FALSE;
      b.s8Gain = 0;
    }
    SonarViewInfo.BottomView = POST_PROCESS_NONE;
    SonarViewInfo.bBottomLockZoom = FALSE;
    SonarViewInfo.unitsDepth = U_FEET;  // the history's depth units as the unit starts
    H_DATABASE_bUpdateValueU32(FCID("YTVG"), 1, P_NORMAL);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 20, 10, POST_PROCESS_NONE, 0, 0);
    ASSERT_EQ(StandardBeamGrayScaleTable.acColor[0], WEAK);
    ASSERT_EQ(StandardBeamGrayScaleTable.acColor[200], STRONG);
    T_N_HISTORY_vSetBeamSelect(1);
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.ScreenHistory.u16NextFreeColumn = 0;
    View(SONAR_VIEW_PRIORITY);
  }
  void TearDown() override { T_N_HISTORY_vSetReverseScroll(FALSE); }

  static void View(LAYER_ID view) {
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(view), P_NORMAL);
    vSetupSonarWindows();
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
      w.u32UpperSample = 0;
      w.u32LowerSample = 481;
      w.fUpperDisplayedMetres = 0.0f;
      w.fLowerDisplayedMetres = 9.0f;
      w.bManualDepthRange = TRUE;  // the columns' sample ranges stay as set
    }
  }
  // A ping of `beam` into its accumulator: 0 before the bottom sample, 200 from it.
  static void Ping(BEAM beam, U32 bottom, float depth = 0.0f, U32 samples = 1000) {
    std::vector<U8> s = TEST_SonarStep(samples, bottom, 0, 200);
    PING_DESCRIPTOR p = TEST_SonarPing(beam, &s);
    p.fDepthMetres = depth;
    vPlaceInAccumulator(beam, &p, s_pNextFish());
  }
  // Window 0's lower range marked before an add; TRUE when the add chose it afresh (the
  // automatic range for the shallow water here).
  static void MarkRanges() { SonarViewInfo.Window[0].fLowerDisplayedMetres = 123.0f; }
  static bool RangesChosen() { return SonarViewInfo.Window[0].fLowerDisplayedMetres != 123.0f; }
  static const SONAR_WINDOW& W(U32 k) { return SonarViewInfo.Window[k]; }
  // Entry k (from the top) of ring column c of a window.
  static COLOR At(U32 window, U32 c, U32 k) {
    const BITMAP* b = W(window).ScreenHistory.pBmp;
    return G_PIXEL_pcolBuffer(b)[static_cast<size_t>(k) * b->__u32PixelWidthOfBuffer + c];
  }
  static std::vector<COLOR> Column(U32 window, U32 c) {
    std::vector<COLOR> v(W(window).u32HistoryHeight);
    for (U32 k = 0; k < v.size(); k++) v[k] = At(window, c, k);
    return v;
  }
  static bool ViewSignalled() { return L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0; }
};

TEST_F(AddColumns, PingsBecomeColumnsInRingAndStore) {
  s_sBeamInfo[1].bPinging = TRUE;
  s_sBeamInfo[5].FishHistory.Items[0].u8NumberOfTargets = 1;  // the blend window's last fish
  ASSERT_EQ(W(0).Beam, 1);
  ASSERT_EQ(W(0).u32HistoryHeight, 600u);
  for (U32 n = 0; n < 20; n++) {
    Ping(BEAM_200KHZ, 315);
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  }
  // The first bottom row is the one the resampling of samples 0-481 over 600 rows gives.
  std::vector<U8> ping = TEST_SonarStep(1000, 315, 0, 200), column(600);
  S_FRESAMPLE_vFastResample(ping.data(), 481, 1000, column.data(), 600);
  U32 first = 0;
  while (first < 600 && column[first] < 123) first++;
  EXPECT_GT(first, 380u);  // 315 x 600 / 481 = 392.9
  EXPECT_LT(first, 400u);
  for (U32 c = 0; c < 20; c++) {
    ASSERT_EQ(At(0, c, first - 1), StandardBeamGrayScaleTable.acColor[column[first - 1]]) << c;
    ASSERT_EQ(At(0, c, first), STRONG) << c;
    ASSERT_EQ(At(0, c, 0), WEAK) << c;
    ASSERT_EQ(At(0, c, 599), STRONG) << c;
  }
  EXPECT_EQ(At(0, 20, 599), 0);  // the ring as created
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 20);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 20u);
  EXPECT_EQ(TSUStore[1].u32NextFreeColumn, 20u);
  const TSU_STORE_COLUMN& s = TSUStore[1].aTsuStore[19];
  EXPECT_EQ(s.u8SampleFactor, 1);
  EXPECT_EQ(std::vector<U8>(s.au8Data, s.au8Data + s.u32SamplesInStore), ping);
  EXPECT_EQ(s_FishTrail(1), std::string(20, 'A'));
  EXPECT_EQ(s_FishTrail(5), std::string(20, 'D'));  // the closing beam keeps its blend window's fish in step
}

TEST_F(AddColumns, SeveralColumnsForOnePingRepeatIt) {
  s_sBeamInfo[1].bPinging = TRUE;
  Ping(BEAM_200KHZ, 200);
  T_N_HISTORY_vAddColumns(3, BEAM_200KHZ, 0);
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 3);
  EXPECT_EQ(Column(0, 1), Column(0, 0));
  EXPECT_EQ(Column(0, 2), Column(0, 0));
  EXPECT_EQ(At(0, 0, 599), STRONG);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 3u);
  for (U32 c : {1u, 2u}) {
    const TSU_STORE_COLUMN& s = TSUStore[1].aTsuStore[c];
    EXPECT_EQ(s.u32SamplesInStore, 1000u);
    EXPECT_EQ(std::vector<U8>(s.au8Data, s.au8Data + 1000), TEST_SonarStep(1000, 200, 0, 200));
  }
  EXPECT_EQ(s_FishTrail(1), "ADD");
  // Without pinging the store column of a repeat is emptied (the ring still repeats).
  s_sBeamInfo[1].bPinging = FALSE;
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(TSUStore[1].aTsuStore[3].u32SamplesInStore, 0u);
  EXPECT_EQ(Column(0, 3), Column(0, 0));
}

TEST_F(AddColumns, NoColumnsStillUpdateChartRangesAndView) {
  SonarViewInfo.Window[0].bManualDepthRange = FALSE;
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  H_DATABASE_bUpdateValueFloat(FCID("ITMP"), 20.0f, P_NORMAL);
  bInitialTemperatureCycle = TRUE;
  Ping(BEAM_200KHZ, 200);
  MarkRanges();
  T_N_HISTORY_vAddColumns(0, BEAM_200KHZ, 0);
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 0);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 0u);
  EXPECT_TRUE(RangesChosen());
  EXPECT_LT(W(0).fLowerDisplayedMetres, 123.0f);
  EXPECT_TRUE(ViewSignalled());
  // The first valid reading sets the band (5 either side in Celsius) and stores nothing.
  EXPECT_FALSE(bInitialTemperatureCycle);
  EXPECT_EQ(fMinTemperatureReading, 15.0f);
  EXPECT_EQ(fMaxTemperatureReading, 25.0f);
  EXPECT_EQ(fTemperatureReading[0], TEMPERATURE_NONE);
  H_DATABASE_bUpdateValueFloat(FCID("ITMP"), 18.0f, P_NORMAL);
  MarkRanges();
  T_N_HISTORY_vAddColumns(0, BEAM_200KHZ, 0);
  EXPECT_TRUE(RangesChosen());
  EXPECT_EQ(fTemperatureReading[0], 18.0f);
  EXPECT_EQ(fMinTemperatureReading, 18.0f);
  EXPECT_EQ(fMaxTemperatureReading, 18.0f);
  // A reading that is not a number (another unit's temperature) leaves the chart.
  for (float bad : {NAN, INFINITY}) {
    H_DATABASE_bUpdateValueFloat(FCID("ITMP"), bad, P_NORMAL);
    MarkRanges();
    T_N_HISTORY_vAddColumns(0, BEAM_200KHZ, 0);
    EXPECT_TRUE(RangesChosen());
    EXPECT_EQ(fTemperatureReading[0], 18.0f);
    EXPECT_EQ(fTemperatureReading[1], TEMPERATURE_NONE);
    EXPECT_EQ(fMaxTemperatureReading, 18.0f);
  }
  H_DATABASE_bUpdateValueFloat(FCID("ITMP"), 18.0f, P_NORMAL);
  // Fahrenheit: a band of 10 either side.
  H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL);
  bInitialTemperatureCycle = TRUE;
  MarkRanges();
  T_N_HISTORY_vAddColumns(0, BEAM_200KHZ, 0);
  EXPECT_TRUE(RangesChosen());
  EXPECT_EQ(fMinTemperatureReading, 8.0f);
  EXPECT_EQ(u32TemperatureRange, 20u);
  // A manual range leaves the ranges; a 360 view is not signalled.
  SonarViewInfo.Window[0].bManualDepthRange = TRUE;
  View(SONAR_PPI_DISPLAY_VIEW_PRIORITY);
  SonarViewInfo.Window[0].bManualDepthRange = TRUE;
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  float sideRange = -1.0f;
  EXPECT_FALSE(H_DATABASE_bFetchFloat(FCID("CSIR"), &sideRange, nullptr, nullptr)) << "no side range set before";
  MarkRanges();
  T_N_HISTORY_vAddColumns(0, BEAM_200KHZ, 0);
  EXPECT_FALSE(RangesChosen());
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("CSIR"), &sideRange, nullptr, nullptr));  // view 24 sets the side range
  EXPECT_FALSE(ViewSignalled());
}

TEST_F(AddColumns, ActiveCursorEmptiesTheAccumulatorsAndDrawsNothing) {
  T_N_HISTORY_vSetAddFlag(T_N_HISTORY_pAddState()->bCursorActive, TRUE);
  SonarViewInfo.Window[0].bManualDepthRange = FALSE;
  Ping(BEAM_200KHZ, 200);
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  MarkRanges();
  T_N_HISTORY_vAddColumns(2, BEAM_200KHZ, 0);
  EXPECT_EQ(Accumulator[BEAM_200KHZ].u32NumberOfSamples[0], 0u);
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 0);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 0u);
  EXPECT_FALSE(RangesChosen());
  EXPECT_EQ(s_FishTrail(1), "");
  EXPECT_FALSE(ViewSignalled());
}

TEST_F(AddColumns, AResampleIsTakenByOneColumnAndOneAskedForDuringItIsKeptForTheNext) {
  s_sBeamInfo[1].bPinging = TRUE;
  BOOLEAN& resample = T_N_HISTORY_pAddState()->bForceResample;
  T_N_HISTORY_vSetAddFlag(resample, TRUE);
  Ping(BEAM_200KHZ, 315);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_FALSE(T_N_HISTORY_bAddFlag(resample)) << "the column took the request";
  // The history task asks in the middle of the next column, as it may at any moment.
  Ping(BEAM_200KHZ, 315);
  s_vAddHeldAtFish(BEAM_200KHZ, [&] { T_N_HISTORY_vSetAddFlag(resample, TRUE); });
  ASSERT_EQ(s_FishTrail(1), "AA");
  EXPECT_TRUE(T_N_HISTORY_bAddFlag(resample)) << "a request made during a column is kept for the next";
  Ping(BEAM_200KHZ, 315);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_FALSE(T_N_HISTORY_bAddFlag(resample));
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 3);
}

TEST_F(AddColumns, PlaybackWithoutPingingGivesBackgroundColumns) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 11, P_NORMAL);
  Ping(BEAM_200KHZ, 200);
  T_N_HISTORY_vAddColumns(2, BEAM_200KHZ, 0);
  EXPECT_EQ(At(0, 0, 599), STRONG);
  EXPECT_EQ(Column(0, 1), std::vector<COLOR>(600, BackGroundColor));
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 2);
  EXPECT_EQ(TSUStore[1].aTsuStore[1].u32SamplesInStore, 0u);
}

TEST_F(AddColumns, RingsAndStoresWrap) {
  s_sBeamInfo[1].bPinging = TRUE;
  SonarViewInfo.Window[0].ScreenHistory.u16NextFreeColumn = 1023;  // the laid-out ring is 1024 wide
  TSUStore[1].u32NextFreeColumn = 1043;
  TSUStore[1].u32ColumnsInUse = 1044;
  Ping(BEAM_200KHZ, 200);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(At(0, 1023, 599), STRONG);
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 0);
  EXPECT_EQ(TSUStore[1].u32NextFreeColumn, 0u);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 1044u);
  // Reverse: from 0 to the ring's last column and the store's 1043.
  T_N_HISTORY_vSetReverseScroll(TRUE);
  Ping(BEAM_200KHZ, 200);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(At(0, 0, 599), STRONG);
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 1023);
  EXPECT_EQ(TSUStore[1].u32NextFreeColumn, 1043u);
}

// Blend doubles: beam 0's drops noisy pings, beam 1's keeps rows shallower than sample 300.
COLOR s_Blend0(COLOR c, U32, BOOLEAN noise) {
  if (s_bHeldHere(RES_TSU)) s_ringUnderStore++;  // blends run under the ring resource
  return noise ? BackGroundColor.load() : c;
}
COLOR s_Blend1(COLOR c, U32 sample, BOOLEAN) { return sample < 300 ? c : BackGroundColor.load(); }

TEST_F(AddColumns, TheSecondBeamOfThePairClosesTheBlendColumn) {
  T_N_HISTORY_vSetBeamSelect(5);
  View(SONAR_VIEW_PRIORITY);
  ASSERT_EQ(W(0).Beam, 5);
  for (BEAM b : {BEAM_LF, BEAM_200KHZ}) {
    s_sBeamInfo[b].beamBlend = 5;
    s_sBeamInfo[b].bPinging = TRUE;
  }
  s_sBeamInfo[0].pfBlend = s_Blend0;
  s_sBeamInfo[1].pfBlend = s_Blend1;
  // Beam 0 strong from sample 100; beam 1 strong over samples 200-349 only. Window 0 shows
  // samples 0-481.
  std::vector<U8> ping0 = TEST_SonarStep(1000, 100, 0, 200), ping1 = TEST_SonarStep(1000, 200, 0, 200);
  TEST_SonarMark(&ping1, 350, 650, 0);
  // Each add is held inside its column-store section, at its fish lists: the ring resource is
  // free there.
  const auto ringFree = [] {
    const ERC e = L_MUTEX_Lock(RES_HISTORY);
    if (e == lsSUCCESS) L_MUTEX_Unlock(RES_HISTORY);
    if (e != lsSUCCESS) s_ringUnderStore++;
  };
  Ping(BEAM_LF, 100);
  s_vAddHeldAtFish(BEAM_LF, ringFree);
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 0);  // beam 0 never advances it
  PING_DESCRIPTOR p1 = TEST_SonarPing(BEAM_200KHZ, &ping1);
  vPlaceInAccumulator(BEAM_200KHZ, &p1, s_pNextFish());
  s_vAddHeldAtFish(BEAM_200KHZ, ringFree);
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 1);
  // Row k stands for sample k x 481 / 599 (the blend's own stepping). Shallower than sample 300
  // beam 1 is written last and wins; deeper only beam 0's colour is there.
  std::vector<U8> col0(600), col1(600);
  S_FRESAMPLE_vFastResample(ping0.data(), 481, 1000, col0.data(), 600);
  S_FRESAMPLE_vFastResample(ping1.data(), 481, 1000, col1.data(), 600);
  const std::vector<COLOR> c = Column(0, 0);
  const U32 step = 481 * 256 / 599;
  U32 beam1Wins = 0, beam0Only = 0;
  for (U32 k = 0; k < 600; k++) {
    const U32 sample = (step * k) >> 8;
    const U8 amplitude = sample < 300 ? col1[k] : col0[k];
    ASSERT_EQ(c[k], StandardBeamGrayScaleTable.acColor[amplitude]) << k;
    if (sample < 300 && col0[k] == 200 && col1[k] == 0) beam1Wins++;
    if (sample >= 360 && col1[k] == 0) beam0Only++;
  }
  EXPECT_GT(beam1Wins, 100u);
  EXPECT_GT(beam0Only, 100u);
  // The ring resource is never taken while the store's is held.
  EXPECT_TRUE(s_bHeldHere(RES_HISTORY) == false && s_bHeldHere(RES_TSU) == false);
  EXPECT_EQ(s_ringUnderStore, 0);
  EXPECT_EQ(s_FishTrail(0) + s_FishTrail(1), "AA");
  EXPECT_EQ(c[0], WEAK);
  EXPECT_EQ(c[599], STRONG);
  // A noisy beam-0 ping contributes nothing: the rows beam 1 leaves keep the background the
  // closing beam cleared.
  bNoiseTooHighFlag[BEAM_LF] = TRUE;
  Ping(BEAM_LF, 100);
  T_N_HISTORY_vAddColumns(1, BEAM_LF, 0);
  bNoiseTooHighFlag[BEAM_LF] = FALSE;
  EXPECT_EQ(At(0, 1, 599), 0);  // nothing written yet into the next column (as created)
}

TEST_F(AddColumns, DepthLineJoinsPings) {
  s_sBeamInfo[1].bPinging = TRUE;
  T_N_HISTORY_pAddState()->bDrawDepthLine = TRUE;
  SonarViewInfo.Window[0].u32LowerSample = 600;  // one sample per row
  // 10 m is sample 526, 10.19 m sample 536.
  ASSERT_EQ(T_N_PING_u32SamplesForRange(10.0f), 526u);
  ASSERT_EQ(T_N_PING_u32SamplesForRange(10.19f), 536u);
  struct CASE {
    float depth;
    U32 from, to;
  } cases[] = {{10.0f, 524, 526}, {10.19f, 526, 536}, {10.19f, 534, 536}, {10.0f, 526, 536}};
  for (U32 i = 0; i < 4; i++) {
    Ping(BEAM_200KHZ, 999, cases[i].depth);  // no bottom in the samples: every row weak
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
    for (U32 k = 500; k < 560; k++) {
      const bool line = k >= cases[i].from && k <= cases[i].to;
      ASSERT_EQ(At(0, i, k), line ? GRAYSCALE_BOTTOM_BLACK_ENTRY : WEAK) << i << " " << k;
    }
  }
}

TEST_F(AddColumns, RingsAsCreatedWrapAtTheirOwnWidth) {
  // Before any layout the rings are 1044 columns wide.
  T_N_HISTORY_vCreateRings();
  ASSERT_EQ(W(0).ScreenHistory.pBmp->pixels_wide, 1044);
  s_sBeamInfo[1].pMain = &SonarViewInfo.Window[0];
  SonarViewInfo.Window[0].u32HistoryHeight = 600;
  s_sBeamInfo[1].bPinging = TRUE;
  SonarViewInfo.Window[0].ScreenHistory.u16NextFreeColumn = 1043;
  Ping(BEAM_200KHZ, 200);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(At(0, 1043, 599), STRONG);
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 0);
}

TEST_F(AddColumns, ReversePlaybackPublishesTheColumnOneFurther) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 11, P_NORMAL);
  T_N_HISTORY_vSetReverseScroll(TRUE);
  s_sBeamInfo[1].bPinging = TRUE;
  TSUStore[1].u32NextFreeColumn = 10;
  TSU_STORE_COLUMN& further = TSUStore[1].aTsuStore[8];  // the new index 9, one further: 8
  further.Location = {TRUE, 111, 222};
  further.fHeadingTrueDegrees = 45.5f;
  further.fDepthMetres = 12.5f;
  Ping(BEAM_200KHZ, 200);
  T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
  EXPECT_EQ(TSUStore[1].u32NextFreeColumn, 9u);
  S32 lat = 0, lon = 0;
  float heading = 0.0f, depth = 0.0f;
  U32 mode = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("IDE2"), &depth, nullptr, nullptr));
  EXPECT_EQ(lat, 222);
  EXPECT_EQ(lon, 111);
  EXPECT_EQ(heading, 45.5f);
  EXPECT_EQ(depth, 12.5f);
  EXPECT_EQ(T_N_PROCESS_fGetCurrentDepth(), 12.5f);  // the depth published with the column
  float published = 0.0f;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("IDEP"), &published, nullptr, nullptr));
  EXPECT_EQ(published, 12.5f);
  // No column in use in window 0's store: the playback is back at its beginning.
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CPSP"), &mode, nullptr, nullptr));
  EXPECT_EQ(mode, 1u);
}

TEST_F(AddColumns, EndFillReportsProgressAndItsEnd) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 11, P_NORMAL);
  T_N_HISTORY_vSetReverseScroll(TRUE);
  T_N_HISTORY_pAddState()->bEndFill = TRUE;
  s_sBeamInfo[1].bPinging = TRUE;
  const SAVE_STATUS before = T_MMC_eGetStatus();
  T_MMC_vSetStatus(BUSY_ENDFILL);  // the card's playback waits for the end fill
  struct CASE {
    U32 next, ctcu;
    bool done;
  } cases[] = {{5, 1038, false}, {2, 1041, false}, {1, 1042, true}};
  for (const CASE& k : cases) {
    TSUStore[1].u32NextFreeColumn = k.next;
    Ping(BEAM_200KHZ, 200);
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
    U32 ctcu = 0, mode = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CTCU"), &ctcu, nullptr, nullptr));
    EXPECT_EQ(ctcu, k.ctcu);
    const BOOLEAN paused = H_DATABASE_bFetchU32(FCID("CPSP"), &mode, nullptr, nullptr) && mode == 16;
    EXPECT_EQ(paused, k.done ? TRUE : FALSE) << k.next;
    EXPECT_EQ(T_N_HISTORY_pAddState()->bWaitEndFillDone, k.done ? TRUE : FALSE) << k.next;
    EXPECT_EQ(T_MMC_eGetStatus(), k.done ? BUSY_ENDFILL_DONE : BUSY_ENDFILL) << k.next;
    EXPECT_EQ(TSUStore[1].u32NextFreeColumn, k.next);  // nothing drawn or stored
    EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 0);
  }
  // Once done, playback columns are skipped altogether: the end is not told again.
  T_MMC_vSetStatus(BUSY_ENDFILL);
  H_DATABASE_bUpdateValueU32(FCID("CTCU"), 7, P_NORMAL);
  T_N_HISTORY_vAddColumns(2, BEAM_200KHZ, 0);
  U32 ctcu = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CTCU"), &ctcu, nullptr, nullptr));
  EXPECT_EQ(ctcu, 7u);
  EXPECT_EQ(T_MMC_eGetStatus(), BUSY_ENDFILL);
  T_MMC_vSetStatus(before);
}

TEST_F(AddColumns, WindowsFromAnySettingsStayInTheirBuffers) {
  // Ranges and heights come from settings and peers: each row's window, with bottom black, a
  // depth line, a bottom-locked zoom and terrain mode, takes columns under ASan and UBSan.
  struct CASE {
    U32 upper, lower, height;
    float top, bottom, depth;
  } cases[] = {
      {500, 100, 600, 0.0f, 9.0f, 5.0f},                   // upper below lower
      {0, 0xFFFFFFFFu, 600, 0.0f, 9.0f, 5.0f},              // the whole sample range
      {0xFFFFFFF0u, 0xFFFFFFFFu, 600, 9.0f, 0.0f, 5.0f},    // far beyond any ping; metres reversed
      {0, 481, 5000, NAN, NAN, NAN},                        // too tall, nothing a number
      {0, 481, 600, -INFINITY, INFINITY, 1e30f},
      {0, 481, 0, 0.0f, 9.0f, 5.0f},                        // no rows
  };
  HISTORY_ADD_STATE* st = T_N_HISTORY_pAddState();
  st->bDrawDepthLine = TRUE;
  SonarViewInfo.BottomView = POST_PROCESS_BOTTOM_BLACK;
  s_sBeamInfo[1].bPinging = TRUE;
  for (const CASE& k : cases) {
    for (LAYER_ID view : {SONAR_VIEW_PRIORITY, SONAR_ZOOM_VIEW_PRIORITY, SONAR_SIDEVIEW}) {
      View(view);
      for (SONAR_WINDOW& w : SonarViewInfo.Window) {
        w.u32UpperSample = k.upper;
        w.u32LowerSample = k.lower;
        w.u32HistoryHeight = k.height;
        w.fUpperDisplayedMetres = k.top;
        w.fLowerDisplayedMetres = k.bottom;
      }
      for (BOOLEAN lock : {FALSE, TRUE}) {
        SonarViewInfo.bBottomLockZoom = lock;
        st->bTerrainMode = lock;
        st->fCurrentDepth = k.depth;
        for (BEAM b : {BEAM_200KHZ, BEAM_SI_LEFT, BEAM_SI_RIGHT}) {
          Ping(b, 300, k.depth, 3000);
          T_N_HISTORY_vAddColumns(2, b, 0);
        }
      }
      for (const SONAR_WINDOW& w : SonarViewInfo.Window) {
        if (w.ScreenHistory.pBmp == nullptr) continue;
        EXPECT_LT(w.ScreenHistory.u16NextFreeColumn, w.ScreenHistory.pBmp->pixels_wide) << view;
      }
    }
  }
  EXPECT_LE(TSUStore[1].u32ColumnsInUse, TSU_COLUMNS);
  EXPECT_GT(TSUStore[1].u32ColumnsInUse, 0u);
}

TEST_F(AddColumns, PacedPingsReachTheRing) {
  // The process side as the process task drives it: each ping into the accumulator, then the
  // pacing at chart speed 5 (one column a ping) into the real column adder.
  T_N_PROCESS_vResetPacing();
  T_N_PROCESS_vSetAddColumns(nullptr);
  H_DATABASE_bUpdateValueU32(FCID("SSSP"), 5, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 15, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, P_NORMAL);
  s_sBeamInfo[1].bPinging = TRUE;
  for (U32 n = 0; n < 20; n++) {
    Ping(BEAM_200KHZ, 315);
    T_N_PROCESS_vPaceHistory(BEAM_200KHZ, 1, 15, FALSE);
  }
  std::vector<U8> ping = TEST_SonarStep(1000, 315, 0, 200), column(600);
  S_FRESAMPLE_vFastResample(ping.data(), 481, 1000, column.data(), 600);
  U32 first = 0;
  while (first < 600 && StandardBeamGrayScaleTable.acColor[column[first]] != STRONG) first++;
  ASSERT_LT(first, 600u);
  for (U32 c = 0; c < 20; c++) {
    ASSERT_NE(At(0, c, first - 1), STRONG) << c;
    ASSERT_EQ(At(0, c, first), STRONG) << c;
  }
  EXPECT_EQ(W(0).ScreenHistory.u16NextFreeColumn, 20);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 20u);
  T_N_PROCESS_vResetPacing();
}

}  // namespace
