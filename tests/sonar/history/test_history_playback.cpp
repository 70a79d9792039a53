// The history's playback support: the direction of each playback mode, emptying the stores,
// windows, fish histories and accumulators, direction and end-fill changes, and the newest
// column's time stamp of each beam store.
#include "sonar/history/t_n_history_playback.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "gfx/raster/g_bmp.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/process/s_zadiza.h"
#include "support/service_fixture.h"
#include "support/sonar_pings.h"

namespace {

// Takes one count if there is one, without waiting, so asking also consumes the signal: a second
// call is false until the semaphore is signalled again.
bool pending(SEMA sema) { return L_SEMA_WaitTicks(sema, 0) == 0; }

// The stores, windows, beam infos and accumulators are globals that outlive a test, so SetUp
// brings them back to a known state. A test then calls fill() to make them visibly non-empty, runs
// the playback call, and checks what was emptied and what was kept.
class HistoryPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_N_HISTORY_vLinkColumnStores();
    T_N_HISTORY_vCreateRings();
    vInitializeAccumulators();
    T_N_HISTORY_vResetPlaybackSupport();
    // Put back to forward explicitly, because DirectionAndEndFillChanges ends with the direction
    // reversed.
    S_ZADIZA_vSetReverseScroll(FALSE);
    T_N_HISTORY_vSetReverseScroll(FALSE);
    // Signals left over from the set-up or an earlier test are drained, so that a pending view
    // update later on comes from the test's own calls.
    while (pending(SEMA_VIEW_UPDATE)) {
    }
  }
  // Fills the stores, windows, fish histories and accumulators with something to empty.
  void fill() {
    // Each value differs from what emptying leaves: 17 and 300 against 0, 100 samples against 0,
    // and a sample factor of 2 against 1.
    for (U32 b = 0; b < TSU_STORES; b++) {
      TSUStore[b].u32NextFreeColumn = 17;
      TSUStore[b].u32ColumnsInUse = 300;
      for (U32 c = 0; c < TSU_COLUMNS; c++) {
        TSUStore[b].aTsuStore[c].u32SamplesInStore = 100;
        TSUStore[b].aTsuStore[c].u8SampleFactor = 2;
      }
    }
    // The trigger is cleared so that finding it set afterwards proves the call under test asked
    // for the total redraw.
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
      w.ScreenHistory.u16NextFreeColumn = 99;
      w.bTriggerTotalScreenUpdate = FALSE;
      if (w.ScreenHistory.pBmp != nullptr) G_BMP_vSet(w.ScreenHistory.pBmp, 0x1234);
    }
    for (BEAM_INFO& bi : s_sBeamInfo) {
      bi.FishHistory.u16IndexToMostRecentTargets = 5;
      bi.FishHistory.Items[5].u8NumberOfTargets = 3;
    }
    std::vector<U8> samples(500, 90);
    PING_DESCRIPTOR p = TEST_SonarPing(1, &samples);
    vPlaceInAccumulator(1, &p, nullptr);
    // u8Use picks which of the two buffers is being filled. A failed ASSERT leaves only fill();
    // the calling test carries on.
    ASSERT_NE(Accumulator[1].u32NumberOfSamples[Accumulator[1].u8Use], 0u);
  }
  // Consumes the view update signal in its last check, so each emptying can be checked only once.
  void expectEmpty() {
    for (U32 b = 0; b < TSU_STORES; b++) {
      EXPECT_EQ(TSUStore[b].u32NextFreeColumn, 0u) << b;
      EXPECT_EQ(TSUStore[b].u32ColumnsInUse, 0u) << b;
      EXPECT_EQ(TSUStore[b].aTsuStore[500].u32SamplesInStore, 0u) << b;
      // An emptied column has sample factor 1, not 0. Column 1043 is the last of the ring, so the
      // emptying has to reach its end.
      EXPECT_EQ(TSUStore[b].aTsuStore[1043].u8SampleFactor, 1u) << b;
    }
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
      EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 0);
      EXPECT_TRUE(w.bTriggerTotalScreenUpdate);
    }
    for (BEAM_INFO& bi : s_sBeamInfo) EXPECT_EQ(bi.FishHistory.Items[5].u8NumberOfTargets, 0);
    EXPECT_EQ(Accumulator[1].u32NumberOfSamples[0], 0u);
    EXPECT_EQ(Accumulator[1].u32NumberOfSamples[1], 0u);
    EXPECT_TRUE(pending(SEMA_VIEW_UPDATE));
  }
};

TEST_F(HistoryPlayback, DirectionOfEachMode) {
  struct Case {
    U32 mode;
    BOOLEAN fromForward, fromReverse;
  };
  // Three groups: modes 2 to 5 and 12 always give reverse, 7 to 10 and 13 always forward, and 1,
  // 6, 11 and 14 to 16 keep the direction they are given, hence FALSE, TRUE.
  const Case cases[] = {{1, FALSE, TRUE},  {2, TRUE, TRUE},   {3, TRUE, TRUE},   {4, TRUE, TRUE},
                        {5, TRUE, TRUE},   {6, FALSE, TRUE},  {7, FALSE, FALSE}, {8, FALSE, FALSE},
                        {9, FALSE, FALSE}, {10, FALSE, FALSE}, {11, FALSE, TRUE}, {12, TRUE, TRUE},
                        {13, FALSE, FALSE}, {14, FALSE, TRUE}, {15, FALSE, TRUE}, {16, FALSE, TRUE}};
  for (const Case& c : cases) {
    EXPECT_EQ(T_N_HISTORY_bReverseScrollForMode(c.mode, FALSE), c.fromForward) << c.mode;
    EXPECT_EQ(T_N_HISTORY_bReverseScrollForMode(c.mode, TRUE), c.fromReverse) << c.mode;
  }
}

TEST_F(HistoryPlayback, PreparingEmptiesEverything) {
  fill();
  T_N_HISTORY_vPrepareForPlayback();
  expectEmpty();
}

// The steps build on each other: each call is compared with the direction and end fill left by the
// one before, so their order matters.
TEST_F(HistoryPlayback, DirectionAndEndFillChanges) {
  fill();
  T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);  // nothing changes
  EXPECT_EQ(TSUStore[2].u32NextFreeColumn, 17u);
  EXPECT_FALSE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
  EXPECT_FALSE(pending(SEMA_VIEW_UPDATE));

  T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);  // direction: accumulators cleared, total update
  EXPECT_TRUE(T_N_HISTORY_bPlaybackReverse());
  EXPECT_TRUE(S_ZADIZA_bReverseScroll());
  EXPECT_TRUE(T_N_HISTORY_bReverseScroll());
  EXPECT_TRUE(SonarViewInfo.Window[3].bTriggerTotalScreenUpdate);
  EXPECT_EQ(Accumulator[1].u32NumberOfSamples[0] + Accumulator[1].u32NumberOfSamples[1], 0u);
  EXPECT_EQ(TSUStore[2].u32NextFreeColumn, 17u);  // the stores stay

  // 7 is a marker: it becomes 0 when end fill begins and stays 7 when the call changes nothing.
  H_DATABASE_bUpdateValueU32(FCID("CTCU"), 7, P_NORMAL);
  T_N_HISTORY_vSetReverseScroll(TRUE, TRUE);  // end fill begins: the history is emptied
  expectEmpty();
  // Starts at 99 so that a fetch which writes nothing can't pass for the expected 0.
  U32 ctcu = 99;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CTCU"), &ctcu, nullptr, nullptr));
  EXPECT_EQ(ctcu, 0u);
  EXPECT_TRUE(T_N_HISTORY_bPlaybackEndFill());

  // Filled again because the step before emptied everything; this also clears the windows'
  // triggers for the last step.
  fill();
  H_DATABASE_bUpdateValueU32(FCID("CTCU"), 7, P_NORMAL);
  T_N_HISTORY_vSetReverseScroll(TRUE, TRUE);  // the same again: nothing
  EXPECT_EQ(TSUStore[0].u32NextFreeColumn, 17u);
  H_DATABASE_bFetchU32(FCID("CTCU"), &ctcu, nullptr, nullptr);
  EXPECT_EQ(ctcu, 7u);

  // Set beforehand to show that the end of end fill also clears the wait.
  T_N_HISTORY_vSetWaitForEndFillDone(TRUE);
  T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);  // end fill over: total update, no emptying
  EXPECT_FALSE(T_N_HISTORY_bPlaybackEndFill());
  EXPECT_FALSE(T_N_HISTORY_bWaitForEndFillDone());
  EXPECT_TRUE(SonarViewInfo.Window[8].bTriggerTotalScreenUpdate);
  EXPECT_EQ(TSUStore[0].u32NextFreeColumn, 17u);
}

TEST_F(HistoryPlayback, NewestColumnTimeStamps) {
  // The stamp names its store and column, so a wrong pick shows where it came from: store 2,
  // column 499 gives 200499.
  for (U32 b = 0; b < TSU_STORES; b++)
    for (U32 c = 0; c < TSU_COLUMNS; c++) TSUStore[b].aTsuStore[c].u32TimeStamp = 100000 * b + c;
  struct Case {
    U32 next;
    BOOLEAN reverse;
    U32 column;
  };
  // The newest column lies one before the next free one when scrolling forward and one after it in
  // reverse, wrapping at the ends: next 0 forward gives 1043, next 1043 in reverse gives 0.
  const Case cases[] = {{0, FALSE, 1043}, {1043, TRUE, 0}, {500, FALSE, 499}, {500, TRUE, 501}, {0, TRUE, 1}};
  for (const Case& c : cases) {
    for (U32 b = 0; b < TSU_STORES; b++) TSUStore[b].u32NextFreeColumn = c.next;
    // -1 is no column's stamp, so an entry the lookup leaves unwritten fails the comparison.
    S32 stamps[5] = {-1, -1, -1, -1, -1};
    T_N_HISTORY_vLookupColumnPingTimeStamps(c.reverse, stamps);
    for (U32 b = 0; b < TSU_STORES; b++) EXPECT_EQ(stamps[b], S32(100000 * b + c.column)) << c.next << " " << b;
  }
}

}  // namespace
