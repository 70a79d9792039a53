// The sonar windows' layout per view and the view predicates.
#include "sonar/history/views/t_n_history_windows.h"

#include "sonar/history/t_n_history_ring.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "gfx/view/t_view_frame.h"
#include "support/service_fixture.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"

namespace {

// Fixture for the layout tests. A test writes the items the layout depends on (side selection,
// split percentages, data boxes), calls View, then reads the global SonarViewInfo and s_sBeamInfo.
// Both outlive a test, so SetUp puts the inputs back to a known start: database initialised, boxes
// off, beam 1, both sides shown.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
    T_N_HISTORY_vSetBeamSelect(1);
    T_N_HISTORY_vSetSideSelection(SIDE_BEAM_BOTH, SIDE_BEAM_BOTH, SIDE_BEAM_BOTH);
    // The 7 is a marker that differs from the 51 the layout writes: a window that still has 7
    // after View was not given a look-back.
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.u32DepthRangeLookback = 7;
  }
  void TearDown() override { T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF); }

  // vSetupSonarWindows takes no view, so CVEW has to be written before the call. Tests that change
  // another input later call View again.
  static void View(LAYER_ID view) {
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(view), P_NORMAL);
    vSetupSonarWindows();
  }
  // With boxes on, the picture starts at x = 160, which leaves 1024 - 160 = 864 columns to share.
  // A failed ASSERT_EQ leaves only this helper: the calling test runs on, but is marked as failed.
  static void DataBoxesOn() {
    T_INFO_vStoreDataBoxOption(DATA_BOXES_ON);
    H_DATABASE_bUpdateValueU32(FCID("BXYZ"), 1, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FCID("SIS2"), FCID("BXYZ"), P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
    ASSERT_EQ(T_INFO_u32XOrigin(), 160u);
  }
  static const SONAR_WINDOW& W(U32 k) { return SonarViewInfo.Window[k]; }
  static U32 Csrb() {
    U32 v = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CSRB"), &v, nullptr, nullptr));
    return v;
  }
};

TEST_F(Windows, ViewWithoutSonarWindow) {
  // A sonar view comes first so that windows and beams hold something the second layout has to
  // clear.
  View(SONAR_VIEW_PRIORITY);
  ASSERT_EQ(W(0).Beam, 1);
  View(BIRDS_EYE_VIEW_PRIORITY);
  for (U32 k = 0; k < SONAR_WINDOWS; k++) EXPECT_EQ(W(k).Beam, SONAR_NO_BEAM) << k;
  EXPECT_EQ(SonarViewInfo.LVSBeam, SONAR_NO_BEAM);
  EXPECT_EQ(Csrb(), 255u);
  for (const BEAM_INFO& b : s_sBeamInfo) EXPECT_EQ(b.pMain, nullptr);
}

// The live strip beam is not simply the selected one: with beam 5 in window 0, both LVSBeam and
// CSRB are 1, while selecting beam 0 gives CSRB 0.
TEST_F(Windows, TwoDimensionalViewsAndLiveStripBeam) {
  T_N_HISTORY_vSetBeamSelect(5);
  View(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(W(0).Beam, 5);
  EXPECT_EQ(W(0).u32HistoryHeight, 600u);
  EXPECT_EQ(W(0).u32DepthRangeLookback, 51u);
  EXPECT_FALSE(W(0).bVerticalScroll);
  EXPECT_EQ(s_sBeamInfo[5].pMain, &W(0));
  EXPECT_EQ(SonarViewInfo.LVSBeam, 1);
  EXPECT_EQ(Csrb(), 1u);
  T_N_HISTORY_vSetBeamSelect(0);
  View(CHART_PLUS_2D_ICE_VIEW_PRIORITY);
  EXPECT_EQ(W(0).Beam, 0);
  EXPECT_EQ(Csrb(), 0u);
}

TEST_F(Windows, SidePairFromTheSplitWidth) {
  H_DATABASE_bUpdateValueU32(FCID("SZS2"), 40, P_NORMAL);
  const S32 w = T_VIEW_s32SplitViewRightWidth(1024, 40);
  T_N_HISTORY_vSetSideSelection(SIDE_BEAM_RIGHT, SIDE_BEAM_BOTH, SIDE_BEAM_BOTH);
  View(SONAR_SIDESCAN_PLUS_2D_PRIORITY);
  EXPECT_EQ(W(1).Beam, SONAR_NO_BEAM);
  // The hidden left side loses its beam but still gets a length, half the split width less one,
  // while the right side takes the whole width.
  EXPECT_EQ(W(1).u32HistoryHeight, static_cast<U32>(w / 2 - 1));
  EXPECT_EQ(W(2).Beam, 3);
  EXPECT_EQ(W(2).u32HistoryHeight, static_cast<U32>(w));
  EXPECT_TRUE(W(1).bVerticalScroll);
  EXPECT_TRUE(W(2).bVerticalScroll);
  EXPECT_EQ(s_sBeamInfo[2].pMain, nullptr);
  EXPECT_EQ(s_sBeamInfo[3].pMain, &W(2));
}

// The sweep view shares 864 columns even with data boxes off: 864 / 2 - 2 = 430 on the left and
// 864 / 2 - 1 = 431 on the right. Window 4 repeats beam 3 at the length of window 2, yet pMain of
// that beam stays on window 2.
TEST_F(Windows, SweepViewMirrorsTheRightSide) {
  View(SONAR_PPI_DISPLAY_VIEW_PRIORITY);
  EXPECT_EQ(W(0).Beam, 1);
  EXPECT_EQ(W(0).u32HistoryHeight, 300u);
  EXPECT_EQ(W(1).Beam, 2);
  EXPECT_EQ(W(1).u32HistoryHeight, 430u);
  EXPECT_EQ(W(2).Beam, 3);
  EXPECT_EQ(W(2).u32HistoryHeight, 431u);
  EXPECT_EQ(W(4).Beam, 3);
  EXPECT_EQ(W(4).u32HistoryHeight, 431u);
  EXPECT_TRUE(W(4).bVerticalScroll);
  EXPECT_EQ(s_sBeamInfo[3].pMain, &W(2));
  EXPECT_EQ(SonarViewInfo.LVSBeam, SONAR_NO_BEAM);
  T_N_HISTORY_vSetSideSelection(SIDE_BEAM_LEFT, SIDE_BEAM_BOTH, SIDE_BEAM_BOTH);
  View(SONAR_PPI_DISPLAY_VIEW_PRIORITY);
  EXPECT_EQ(W(1).u32HistoryHeight, 864u);
  EXPECT_EQ(W(4).Beam, SONAR_NO_BEAM);
}

TEST_F(Windows, DualBeamKeepsTheLowerLookBack) {
  View(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  EXPECT_EQ(W(0).Beam, 1);
  EXPECT_EQ(W(0).u32DepthRangeLookback, 51u);
  EXPECT_EQ(W(1).Beam, 0);
  EXPECT_EQ(W(1).u32HistoryHeight, 600u);
  // Still the 7 from SetUp: of these two windows only window 0 gets a new look-back.
  EXPECT_EQ(W(1).u32DepthRangeLookback, 7u);
  EXPECT_EQ(s_sBeamInfo[0].pMain, &W(1));
}

TEST_F(Windows, HalfHeightRings) {
  T_N_HISTORY_vCreateRings();
  for (LAYER_ID v : {DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY}) {
    View(v);
    for (U32 k : {0u, 3u}) {
      const BITMAP* b = W(k).ScreenHistory.pBmp;
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->pixels_wide, 1024) << v << " " << k;
      EXPECT_EQ(b->pixels_high_full_screen, 300) << v << " " << k;
      EXPECT_EQ(b->__u32PixelHeightOfBuffer, 300u) << v << " " << k;
      EXPECT_EQ(b->s32ClipTop_full_screen, 299) << v << " " << k;
    }
    EXPECT_EQ(W(3).Beam, 6);
    // Side windows scroll vertically, so their ring is turned: 600 wide and 1024 high, where the
    // 2D ring is 1024 wide.
    EXPECT_EQ(W(1).ScreenHistory.pBmp->pixels_wide, 600);
    EXPECT_EQ(W(1).ScreenHistory.pBmp->pixels_high, 1024);
  }
  // Going back to the full 2D view must undo the halving to 300 rows.
  View(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(W(0).ScreenHistory.pBmp->pixels_high_full_screen, 600);
}

// The chart combinations draw a 300-row window into half a pane from the ring's bottom row, and
// the adder writes a column from the ring's top row down over the window's history height: a
// ring higher than the history leaves the copied rows blank (both sonar panes of view 58 stayed
// white). Every shown 300-row window of these views has a ring exactly as high.
TEST_F(Windows, ChartCombinationRingsAreAsHighAsTheirHistory) {
  T_N_HISTORY_vCreateRings();
  for (LAYER_ID v : {CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY,
                     CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY}) {
    View(v);
    EXPECT_EQ(W(0).u32HistoryHeight, 300u) << v;
    for (U32 k : {0u, 3u}) {
      if (W(k).Beam == SONAR_NO_BEAM) continue;
      const BITMAP* b = W(k).ScreenHistory.pBmp;
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(static_cast<U32>(b->pixels_high_full_screen), W(k).u32HistoryHeight) << v << " " << k;
      EXPECT_EQ(b->__u32PixelHeightOfBuffer, W(k).u32HistoryHeight) << v << " " << k;
    }
  }
  // The windows still hold the last view of the loop. This makes sure window 3 was in use there,
  // so the skip above cannot hide it from the check.
  EXPECT_EQ(W(3).Beam, 6);  // view 61: the down-looking window
}

// With both sides shown the left gets 1024 / 2 - 2 = 510 and the right 512; with data boxes 864 /
// 2 - 2 = 430 and 432. A side shown alone takes the full 1024 or 864, and the hidden one keeps its
// half length.
TEST_F(Windows, SideViewWidths) {
  struct CASE {
    U32 side;
    bool boxes;
    U32 w1, w2;
  } cases[] = {{SIDE_BEAM_BOTH, false, 510, 512}, {SIDE_BEAM_LEFT, false, 1024, 512},
               {SIDE_BEAM_RIGHT, false, 510, 1024}, {SIDE_BEAM_BOTH, true, 430, 432},
               {SIDE_BEAM_LEFT, true, 864, 432},  {SIDE_BEAM_RIGHT, true, 430, 864}};
  for (const CASE& k : cases) {
    // Nothing switches the boxes off again inside the loop, so the cases with boxes have to come
    // last. SIRO is needed as well: without it the widths stay at 510 and 512.
    if (k.boxes) {
      DataBoxesOn();
      H_DATABASE_bUpdateValueBoolean(FCID("SIRO"), TRUE, P_NORMAL);
    }
    T_N_HISTORY_vSetSideSelection(k.side, SIDE_BEAM_BOTH, SIDE_BEAM_BOTH);
    View(SONAR_SIDEVIEW);
    EXPECT_EQ(W(1).u32HistoryHeight, k.w1) << k.side << k.boxes;
    EXPECT_EQ(W(2).u32HistoryHeight, k.w2) << k.side << k.boxes;
    EXPECT_EQ(W(0).Beam, 1);
    EXPECT_EQ(W(0).u32HistoryHeight, 300u);
  }
}

TEST_F(Windows, SidePlusSideKeepsHiddenSides) {
  // The three selections belong to three pairs: windows 1 and 2 show both sides, 5 and 6 only the
  // left, 7 and 8 only the right.
  T_N_HISTORY_vSetSideSelection(SIDE_BEAM_BOTH, SIDE_BEAM_LEFT, SIDE_BEAM_RIGHT);
  View(SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY);
  EXPECT_EQ(W(1).u32HistoryHeight, 511u);
  EXPECT_EQ(W(2).u32HistoryHeight, 512u);
  EXPECT_EQ(W(5).Beam, 2);
  EXPECT_EQ(W(5).u32HistoryHeight, 1024u);
  EXPECT_EQ(W(6).Beam, SONAR_NO_BEAM);
  EXPECT_EQ(W(7).Beam, SONAR_NO_BEAM);
  EXPECT_EQ(W(8).Beam, 3);
  EXPECT_EQ(W(8).u32HistoryHeight, 1024u);
  EXPECT_EQ(s_sBeamInfo[2].pMain, &W(1));
  EXPECT_EQ(s_sBeamInfo[3].pMain, &W(2));
  EXPECT_EQ(s_sBeamInfo[2].pLowerMain, &W(5));
  // Windows 6 and 7 are hidden but stay linked to their beams, whereas pMain is null for a hidden
  // side in the split view. A non-null lower or upper pointer therefore does not mean that the
  // window has a beam.
  EXPECT_EQ(s_sBeamInfo[3].pLowerMain, &W(6));
  EXPECT_EQ(s_sBeamInfo[2].pUpperMain, &W(7));
  EXPECT_EQ(s_sBeamInfo[3].pUpperMain, &W(8));
  DataBoxesOn();
  View(SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY);
  EXPECT_EQ(W(1).u32HistoryHeight, 431u);
  EXPECT_EQ(W(2).u32HistoryHeight, 432u);
  EXPECT_EQ(W(5).u32HistoryHeight, 864u);
}

// These cases need SZDH and SIRO to be absent, so they must not write either item before the
// checks.
TEST_F(Windows, MissingItems) {
  // No "SZDH": a split of 0 %, the 2D and down-looking panes take the full 600 rows.
  View(SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY);
  EXPECT_EQ(W(0).u32HistoryHeight, 600u);
  EXPECT_EQ(W(3).u32HistoryHeight, 600u);
  EXPECT_EQ(W(3).Beam, 6);
  // Data boxes on without "SIRO": the ordinary side view widths.
  DataBoxesOn();
  View(SONAR_SIDEVIEW);
  EXPECT_EQ(W(1).u32HistoryHeight, 510u);
  EXPECT_EQ(W(2).u32HistoryHeight, 512u);
}

// The heights match a percentage limited to 0..100 and then 600 * (100 - p) / 100: 150 counts as
// 100 and gives 0 rows, -20 counts as 0 and gives 600, 50 gives 300.
TEST_F(Windows, SplitItemsOutOfRangeGiveBoundedLengths) {
  struct CASE {
    S32 percent;
    U32 height;
  } cases[] = {{150, 0}, {-20, 600}, {50, 300}};
  for (const CASE& k : cases) {
    H_DATABASE_bUpdateValueS32(FCID("SZDH"), k.percent, P_NORMAL);
    View(SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY);
    EXPECT_EQ(W(0).u32HistoryHeight, k.height) << k.percent;
    EXPECT_EQ(W(3).u32HistoryHeight, k.height) << k.percent;
  }
  DataBoxesOn();
  for (S32 p : {0, -5, 1000}) {
    H_DATABASE_bUpdateValueS32(FCID("SZCS"), p, P_NORMAL);
    View(CHART_PLUS_SIDESCAN_VIEW_PRIORITY);
    for (U32 k : {1u, 2u}) {
      EXPECT_LE(W(k).u32HistoryHeight, 1024u) << p;
      EXPECT_TRUE(W(k).bVerticalScroll);
    }
  }
  // Every used window takes a column of its full length into its ring (ASan watches the ring).
  T_N_HISTORY_vCreateRings();
  std::vector<COLOR> column(1024, 5);
  for (S32 p : {-1000, 5000}) {
    H_DATABASE_bUpdateValueS32(FCID("SZS2"), p, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("SZD3"), p, P_NORMAL);
    for (LAYER_ID v : {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY}) {
      View(v);
      for (U32 k = 0; k < SONAR_WINDOWS; k++) {
        if (W(k).Beam == SONAR_NO_BEAM) continue;
        EXPECT_LE(W(k).u32HistoryHeight, W(k).bVerticalScroll ? 1024u : 600u) << p << " " << k;
        // The height is unsigned, so for 0 the last index would wrap to 4294967295. The 1024
        // entries of the column cover the greatest length the check above allows.
        if (W(k).u32HistoryHeight > 0)
          vDrawColumnInHistory(column.data(), &SonarViewInfo.Window[k].ScreenHistory, W(k).u32HistoryHeight - 1, 0);
      }
    }
  }
}

// Many split views appear with both panes, because the answer depends on the pane too: view 25 is
// a down view on the right only, view 33 on the left only.
TEST_F(Windows, Predicates) {
  struct CASE {
    BOOLEAN (*predicate)(LAYER_ID, SPLIT_WINDOW_TYPE);
    const char* name;
    S32 view;
    SPLIT_WINDOW_TYPE split;
    BOOLEAN expected;
  } cases[] = {
      {T_N_HISTORY_bIsDownImageView, "down", 22, SPLIT_FULL_WINDOW, TRUE},
      {T_N_HISTORY_bIsDownImageView, "down", 25, SPLIT_RIGHT_WINDOW, TRUE},
      {T_N_HISTORY_bIsDownImageView, "down", 25, SPLIT_LEFT_WINDOW, FALSE},
      {T_N_HISTORY_bIsDownImageView, "down", 33, SPLIT_LEFT_WINDOW, TRUE},
      {T_N_HISTORY_bIsDownImageView, "down", 33, SPLIT_RIGHT_WINDOW, FALSE},
      {T_N_HISTORY_bIsDownImageView, "down", 21, SPLIT_FULL_WINDOW, FALSE},
      {T_N_HISTORY_bIs2DZoomKeyView, "zoom", 74, SPLIT_RIGHT_WINDOW, TRUE},
      {T_N_HISTORY_bIs2DZoomKeyView, "zoom", 77, SPLIT_LEFT_WINDOW, TRUE},
      {T_N_HISTORY_bIs2DZoomKeyView, "zoom", 77, SPLIT_RIGHT_WINDOW, FALSE},
      {T_N_HISTORY_bIs2DZoomKeyView, "zoom", 31, SPLIT_FULL_WINDOW, FALSE},
      {T_N_HISTORY_bIs2DCheckKeyView, "check", 31, SPLIT_FULL_WINDOW, TRUE},
      {T_N_HISTORY_bIs2DCheckKeyView, "check", 73, SPLIT_FULL_WINDOW, TRUE},
      {T_N_HISTORY_bIs2DCheckKeyView, "check", 28, SPLIT_LEFT_WINDOW, TRUE},
      {T_N_HISTORY_bIs2DCheckKeyView, "check", 28, SPLIT_RIGHT_WINDOW, FALSE},
      {T_N_HISTORY_bIs2DCheckKeyView, "check", 32, SPLIT_FULL_WINDOW, FALSE},
      {T_N_HISTORY_bIsSideImageView, "side", 35, SPLIT_LEFT_WINDOW, TRUE},
      {T_N_HISTORY_bIsSideImageView, "side", 61, SPLIT_RIGHT_WINDOW, TRUE},
      {T_N_HISTORY_bIsSideImageView, "side", 61, SPLIT_LEFT_WINDOW, FALSE},
      {T_N_HISTORY_bIsSideImageView, "side", 55, SPLIT_LEFT_WINDOW, TRUE},
      {T_N_HISTORY_bIsSideImageView, "side", 55, SPLIT_RIGHT_WINDOW, FALSE},
      {bVerticalScrollingWindow, "vertical", 23, SPLIT_LEFT_WINDOW, TRUE},
      {bVerticalScrollingWindow, "vertical", 59, SPLIT_RIGHT_WINDOW, TRUE},
      {bVerticalScrollingWindow, "vertical", 59, SPLIT_LEFT_WINDOW, FALSE},
      {bVerticalScrollingWindow, "vertical", 38, SPLIT_LEFT_WINDOW, TRUE},
      {bVerticalScrollingWindow, "vertical", 38, SPLIT_RIGHT_WINDOW, FALSE},
      {bVerticalScrollingWindow, "vertical", 21, SPLIT_FULL_WINDOW, FALSE},
  };
  for (const CASE& k : cases)
    EXPECT_EQ(k.predicate(static_cast<LAYER_ID>(k.view), k.split), k.expected) << k.name << " " << k.view << " "
                                                                                << k.split;
  // -3 stands for the current view and split.
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), 25, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, P_NORMAL);
  EXPECT_TRUE(T_N_HISTORY_bIsDownImageView(UNKNOWN_VIEW, UNKNOWN_SPLIT));
  EXPECT_FALSE(T_N_HISTORY_bIs2DCheckKeyView(UNKNOWN_VIEW, UNKNOWN_SPLIT));
  // Only the split changes here and both answers swap, so a call with the unknown values has to
  // follow the present CVAS.
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_LEFT_WINDOW, P_NORMAL);
  EXPECT_FALSE(T_N_HISTORY_bIsDownImageView(UNKNOWN_VIEW, UNKNOWN_SPLIT));
  EXPECT_TRUE(T_N_HISTORY_bIs2DCheckKeyView(UNKNOWN_VIEW, UNKNOWN_SPLIT));
}

}  // namespace
