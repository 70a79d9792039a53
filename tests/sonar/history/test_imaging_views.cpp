// The imaging and zoom pictures: which beams ping and the side ranges, the 2D zoom view's
// layout, the side-looking and down-looking panes (each drawn into a full-screen test bitmap
// filled with a sentinel, so that every pixel outside the pane can be checked), and the
// imaging zoom insets with their predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/views/t_n_history_down_views.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_history_queries.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/t_n_history_ranges.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/views/t_n_history_side_view.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/history/views/t_n_history_zoom_view.h"
#include "sonar/history/views/t_n_history_zoomwin.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/gmsg_testing.h"
#include "support/service_fixture.h"
#include "support/sonar_zoom_inset_fuzz.h"
#include "support/test_bitmap.h"
#include "ui/info/t_info.h"

namespace {

constexpr S32 SW = 1024, SH = 600;
constexpr COLOR SENTINEL = 0x1111;

struct Surface {
  // Each U32 holds two 16-bit pixels, so the 1024 x 600 screen takes 307200 words, and the
  // sentinel goes into both halves of every word.
  std::vector<U32> store = std::vector<U32>(SW * SH / 2, SENTINEL | (SENTINEL << 16));
  BITMAP bmp{};
  Surface() { TEST_vBitmapOver(&bmp, &store, SW, SH); }
  // Rows are stored top row first while y counts up from the bottom, so y is flipped: At(1, 599)
  // gives i = 1, the upper half of word 0, and At(0, 0) gives i = 613376, the lower half of word
  // 306688. Nothing checks the range, so x must lie in 0-1023 and y in 0-599.
  COLOR At(S32 x, S32 y) const {
    const size_t i = static_cast<size_t>(SH - 1 - y) * SW + static_cast<size_t>(x);
    const U32 word = store[i / 2];
    return static_cast<COLOR>(i % 2 == 0 ? word & 0xFFFF : word >> 16);
  }
  // Pixels outside the rectangle that are no longer the sentinel.
  int ChangedOutside(const WINDOW_LOCATION& r) const {
    // All four clip edges belong to the rectangle, hence the strict comparisons. A pixel painted
    // in the sentinel's own colour would count as untouched, which is why the sentinel must differ
    // from every colour a test expects to see drawn.
    int n = 0;
    for (S32 y = 0; y < SH; y++)
      for (S32 x = 0; x < SW; x++)
        if ((x < r.s32ClipLeft || x > r.s32ClipRight || y < r.s32ClipBottom || y > r.s32ClipTop) && At(x, y) != SENTINEL)
          n++;
    return n;
  }
  int Changed() const {
    int n = 0;
    for (S32 y = 0; y < SH; y++)
      for (S32 x = 0; x < SW; x++) n += At(x, y) != SENTINEL;
    return n;
  }
};

// The colour SetUp stores for palette entry k, so a test can tell from a pixel which entry painted
// it: E(35) is 0x123. For k from 0 to 255 the results run from 0x100 to 0x1FF and never meet the
// sentinel 0x1111.
COLOR E(U32 k) { return static_cast<COLOR>(0x100 + k); }

void SetS32(FOURCHARID id, S32 v) { H_DATABASE_bUpdateEverythingS32(id, v, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES); }
void SetU32(FOURCHARID id, U32 v) { H_DATABASE_bUpdateEverythingU32(id, v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
void SetBool(FOURCHARID id, BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(id, v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void SetFloat(FOURCHARID id, float v) {
  H_DATABASE_bUpdateEverythingFloat(id, v, 2, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
}
float GetFloat(FOURCHARID id) {
  // NAN compares unequal to everything, so if the fetch leaves f unwritten, the caller's EXPECT_EQ
  // or EXPECT_NEAR fails instead of passing on a stale zero.
  float f = NAN;
  H_DATABASE_bFetchFloat(id, &f, nullptr, nullptr);
  return f;
}

// Takes the layer as a plain number so that the test tables can list views by number. The
// rectangle is given as left, top, right, bottom: {512, 599, 1023, 0} is the right half of the
// screen. bExpedited starts FALSE, and tests that need it set it afterwards.
WINDOW_SPECIFICATION Spec(S32 layer, SPLIT_WINDOW_TYPE pane, SPLIT_WINDOW_TYPE active, WINDOW_LOCATION r) {
  WINDOW_SPECIFICATION s{};
  s.currentLayer = static_cast<LAYER_ID>(layer);
  s.activeWindow = active;
  s.drawWindowType = pane;
  s.drawWindow = r;
  s.bExpedited = FALSE;
  return s;
}

// Fills every column of a store with samples of one value, factor 1, 2000 samples, bottom 400.
void FillStore(FULL_SCREEN_TSU* s, U8 value) {
  for (TSU_STORE_COLUMN& c : s->aTsuStore) {
    c.u8SampleFactor = 1;
    c.u32SamplesInStore = 2000;
    // Columns without a sample buffer are skipped here but still get their counts and bottom
    // depth. The stores must therefore be linked before this runs if the samples are to matter.
    if (c.au8Data != nullptr) std::memset(c.au8Data, value, c.u32TSUDataLength);
    c.u32SmoothedDepthInSamples = 400;
  }
  // All columns are in use and the next free one is 7, so the ring is full and its write position
  // lies in the middle of the array, not at its start.
  s->u32NextFreeColumn = 7;
  s->u32ColumnsInUse = HISTORY_RING_COLUMNS;
}

// Brings the database, the history module's state and the palette to one fixed starting point
// before each test. The state is global, so a value left by one test would otherwise reach the
// next. Tests then change just the settings they are about.
class Imaging : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    g_u32SpeedOfSoundInWater = 1463;
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetViews();
    T_N_HISTORY_vResetRanges();
    T_N_HISTORY_vResetSideRanges();
    T_N_HISTORY_vResetZoomWindows();
    *T_N_HISTORY_pAddState() = HISTORY_ADD_STATE{};
    T_INFO_vStoreDataBoxOption(static_cast<DATA_BOXES_OPTION>(0));
    // Every palette entry gets a colour of its own, which lets the drawing tests check pixels by
    // entry number through E().
    for (U32 k = 0; k < 256; k++) gCOLOR_pcolColorTable[k] = E(k);
    BackGroundColor = 0xFFFF;
    T_N_HISTORY_vLinkColumnStores();
    T_N_HISTORY_vCreateRings();
    // The selections are per pane: the tests below change the first argument for the full side
    // view and the third for the upper pane of the side-plus-side view.
    T_N_HISTORY_vSetSideSelection(SIDE_BEAM_BOTH, SIDE_BEAM_BOTH, SIDE_BEAM_BOTH);
    // The unzoomed width is held both by the views and by the copies structure, so both are set to
    // the same 432. The expected 591 and 433 in the zoom view's drawing test follow from it.
    T_N_HISTORY_vSetUnZoomedWidth(432);
    T_N_HISTORY_pCopies()->u32UnZoomedWidth = 432;
    SonarViewInfo.unitsDepth = U_FEET;
    SonarViewInfo.bBottomLockZoom = FALSE;
    SonarViewInfo.bZadiZA = FALSE;
    SonarViewInfo.u32DepthLines = 0;
    SiZoomWin.bActive = DiZoomWin.bActive = FALSE;
    // The flags are written before the hand-over because the view task's update and draw calls
    // leave the insets alone until it has happened.
    SiZoomWin.bForceUpdate = DiZoomWin.bForceUpdate = TRUE;
    T_N_HISTORY_vHandOverZoomWindows();  // as the history task's start does
    // Clears flags and mask so that a beam found pinging in a test was switched on by that test.
    for (U32 b = 0; b < 5; b++) s_sBeamInfo[b].bPinging = FALSE;
    s_u32LocalPingMask = 0;
  }
  // Publishes the view and its active pane together, since several checks depend on the pair: view
  // 59 counts as side-looking with the right pane active but not with the left.
  static void View(S32 view, SPLIT_WINDOW_TYPE active = SPLIT_FULL_WINDOW) {
    SetS32(FCID("CVEW"), view);
    SetS32(FCID("CVAS"), active);
  }
};

// ---- Ping selection and side ranges

TEST_F(Imaging, PlaybackPingsExactlyTheBeamsOfTheRecordingMask) {
  SetU32(FCID("CCST"), 11);
  // 0x14 has bits 2 and 4 set, so beams 2 and 4 must ping. Beam 0 is switched on beforehand to
  // show that the mask also turns beams off.
  T_N_HISTORY_pCopies()->u32ReadBeamPingMask = 0x14;
  s_sBeamInfo[0].bPinging = TRUE;
  vSelectPingMode();
  const bool want[5] = {false, false, true, false, true};
  for (U32 b = 0; b < 5; b++) EXPECT_EQ(s_sBeamInfo[b].bPinging != FALSE, want[b]) << "beam " << b;
}

TEST_F(Imaging, TheSecond2DBeamDoesNotPingWithTransducers19And20) {
  SetU32(FCID("CCST"), 2);
  s_u32LocalPingMask = 1;
  const struct {
    U8 xducer;
    bool pings;
  } cases[] = {{19, false}, {20, false}, {15, true}, {0, true}};
  // The flag is not reset between cases. Transducers 19 and 20 must switch the beam off and 15
  // must switch it on again, so the result has to follow the current transducer and not the
  // previous flag.
  for (const auto& c : cases) {
    S_TRANSDUCER_vSetCurrentTransducer(0, c.xducer);
    vSelectPingMode();
    EXPECT_EQ(s_sBeamInfo[1].bPinging != FALSE, c.pings) << "transducer " << int(c.xducer);
  }
  // A source this unit does not ping keeps its flags.
  s_sBeamInfo[4].bPinging = TRUE;
  vSelectPingMode();
  EXPECT_TRUE(s_sBeamInfo[4].bPinging);
}

TEST_F(Imaging, AutomaticSideRangeSteps) {
  const struct {
    double depth, range;
  } cases[] = {{5, 50}, {10, 50}, {15, 75}, {22, 100}, {30, 120}, {40, 150}, {45, 150}, {60, 180}, {100, 240}};
  // Depth and range are in feet. The ratio falls as the water gets deeper: 15 gives 75 (five
  // times), 30 gives 120 (four times) and 60 gives 180 (three times). Between the slopes the range
  // stays level: 22 gives 100 rather than 110, and 40 and 45 both give 150.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(T_N_HISTORY_dAutoSideRangeFeet(c.depth), c.range) << c.depth;
}

TEST_F(Imaging, ASmallSideRangeFollowsTheBottomAndIgnoresMovesUnderTwoMetres) {
  View(SONAR_SIDEVIEW);
  T_N_HISTORY_pCopies()->au32TransducerSelect[2] = 9;
  SetFloat(FCID("YSSR"), 1.5f);
  // The depth is kept in metres, so 22 ft goes in as 6.7056. The automatic range for 22 ft is 100
  // ft, which is published in metres as 30.48.
  T_N_HISTORY_pAddState()->fCurrentDepth = static_cast<float>(22 * 0.3048);
  vSetSideBeamRange(TRUE);
  EXPECT_EQ(SonarViewInfo.Window[1].u32LowerDigits, 100u);
  EXPECT_EQ(SonarViewInfo.Window[2].u32LowerDigits, 100u);
  EXPECT_NEAR(GetFloat(FCID("CSIR")), 30.48f, 0.001f);
  // Each move is measured from the depth the range was last computed for, not from the previous
  // call. This 1.9 m is ignored, and the later 0.2 m, small by itself, brings the sum to 2.1 m and
  // gives a new range: 28.9 ft times four is 115.6, rounded to 116.
  T_N_HISTORY_pAddState()->fCurrentDepth += 1.9f;
  vSetSideBeamRange(FALSE);
  EXPECT_EQ(SonarViewInfo.Window[1].u32LowerDigits, 100u);
  T_N_HISTORY_pAddState()->fCurrentDepth += 0.2f;  // 2.1 m from the depth in use: 8.8 m = 28.9 ft
  vSetSideBeamRange(FALSE);
  EXPECT_EQ(SonarViewInfo.Window[1].u32LowerDigits, 116u);
  // A manual range clears the published automatic one.
  SetFloat(FCID("YSSR"), 30.0f);
  vSetSideBeamRange(FALSE);
  EXPECT_EQ(GetFloat(FCID("CSIR")), 0.0f);
}

TEST_F(Imaging, WithoutSideBeamsTheSideWindowsStopAtFiftyMetres) {
  View(SONAR_SIDEVIEW);
  SonarViewInfo.unitsDepth = U_METRES;
  // Zero stands for no side beams here; the tests that need side beams set this entry to 9.
  T_N_HISTORY_pCopies()->au32TransducerSelect[2] = 0;
  SonarViewInfo.Window[0].fLowerDisplayedMetres = 80.0f;
  // Window 0 is made manual, and deeper than 50 m, to show that the other windows take neither its
  // 80 m nor its manual flag.
  SonarViewInfo.Window[0].bManualDepthRange = TRUE;
  vSetSideBeamRange(TRUE);
  for (U32 k : {1u, 4u, 5u, 6u, 7u, 8u}) {
    EXPECT_FLOAT_EQ(SonarViewInfo.Window[k].fLowerDisplayedMetres, 50.0f) << k;
    EXPECT_FALSE(SonarViewInfo.Window[k].bManualDepthRange) << k;
  }
  EXPECT_EQ(SonarViewInfo.Window[1].u32LowerDigits, 50u);
  // The digits shown and the sample limit must describe the same depth, or the scale would no
  // longer match the picture.
  EXPECT_EQ(SonarViewInfo.Window[1].u32LowerSample, T_N_HISTORY_u32MetresToSamples(50.0));
}

TEST_F(Imaging, TheSidePlusSideViewShortensTheLowerPairByTheRightOffset) {
  View(SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY);
  SonarViewInfo.unitsDepth = U_METRES;
  T_N_HISTORY_pCopies()->au32TransducerSelect[2] = 9;
  // The offset is added to the 30 m range, so windows 5 and 6 end at 20 m. The left offset is NAN
  // and counts as 0, so windows 7 and 8 keep 30 m.
  T_N_HISTORY_pCopies()->fSIRangeRightOffset = -10.0f;
  T_N_HISTORY_pCopies()->fSIRangeLeftOffset = NAN;  // counts as 0
  SetFloat(FCID("YSSR"), 30.0f);
  vSetSideBeamRange(TRUE);
  EXPECT_EQ(SonarViewInfo.Window[5].u32LowerDigits, 20u);
  EXPECT_EQ(SonarViewInfo.Window[6].u32LowerDigits, 20u);
  EXPECT_EQ(SonarViewInfo.Window[7].u32LowerDigits, 30u);
  EXPECT_EQ(SonarViewInfo.Window[8].u32LowerDigits, 30u);
}

TEST_F(Imaging, ABadSideRangeSettingKeepsTheLastRange) {
  View(SONAR_SIDEVIEW);
  SonarViewInfo.unitsDepth = U_METRES;
  T_N_HISTORY_pCopies()->au32TransducerSelect[2] = 9;
  SetFloat(FCID("YSSR"), 30.0f);
  vSetSideBeamRange(TRUE);
  // A valid 30 m is set first, and every bad value must leave it in place. NAN needs a check of
  // its own because it is neither above nor below zero, and infinity would pass a plain test for
  // positive values.
  for (float bad : {0.0f, -4.0f, NAN, INFINITY}) {
    SetFloat(FCID("YSSR"), bad);
    vSetSideBeamRange(TRUE);
    EXPECT_EQ(SonarViewInfo.Window[1].u32LowerDigits, 30u) << bad;
  }
}

// ---- The 2D zoom view

TEST_F(Imaging, ZoomViewLayout) {
  // The expected columns hang together. R is 1020 - Z, the frame starts at R + 3 and the
  // full-range window at R + 4. That window ends at 1023 - w, with the strip one pixel further on:
  // for w = 85 it spans 510 to 938 and the strip starts at 939. Without the full-range window Z is
  // 0 and the left edge 1024 lies past the right edge 1023, an empty span.
  const struct {
    U32 U, w;
    BOOLEAN noFull;
    S32 Z, R, fullLeft, fullRight, strip, frameX, frameWidth;
  } cases[] = {
      {432, 0, FALSE, 432, 588, 592, 1023, 1024, 591, 433},
      {432, 85, FALSE, 514, 506, 510, 938, 939, 509, 428},
      {216, 0, FALSE, 216, 804, 808, 1023, 1024, 807, 217},
      {432, 0, TRUE, 0, 1020, 1024, 1023, 1024, 1023, 433},
  };
  for (const auto& c : cases) {
    const ZOOM_VIEW_GEOMETRY g = T_N_HISTORY_ZoomViewGeometry(c.U, c.w, c.noFull);
    EXPECT_EQ(g.Z, c.Z) << c.U << "/" << c.w;
    EXPECT_EQ(g.R, c.R);
    EXPECT_EQ(g.fullLeft, c.fullLeft);
    EXPECT_EQ(g.fullRight, c.fullRight);
    EXPECT_EQ(g.stripLeft, c.strip);
    EXPECT_EQ(g.frameX, c.frameX);
    EXPECT_EQ(g.frameWidth, c.frameWidth);
  }
  // A strip too wide for the view keeps Z below 1020.
  EXPECT_LT(T_N_HISTORY_ZoomViewGeometry(432, 2000, FALSE).Z, 1020);
  EXPECT_GE(T_N_HISTORY_ZoomViewGeometry(432, 2000, FALSE).R, 1);
}

TEST_F(Imaging, ZoomFrameIsClippedAtTheBottomWhenTheBandReachesDeeper) {
  S32 y = -1, h = -1;
  // The 600 rows cover 0-100, so one unit is 6 rows. The band 20-70 is 300 rows high and its lower
  // edge lies 420 rows from the top, which gives y = 180.
  ASSERT_TRUE(T_N_HISTORY_bZoomFrame(0, 100, 20, 70, &y, &h));
  EXPECT_EQ(y, 180);
  EXPECT_EQ(h, 300);
  ASSERT_TRUE(T_N_HISTORY_bZoomFrame(0, 100, 50, 130, &y, &h));
  EXPECT_EQ(y, 0);
  EXPECT_EQ(h, 300);  // 480 high, 180 of it below the screen
  // A band that starts exactly at the window's lower edge has no visible row, so there is no frame
  // to draw.
  EXPECT_FALSE(T_N_HISTORY_bZoomFrame(0, 100, 100, 150, &y, &h));
}

TEST_F(Imaging, BottomLockMarks) {
  S32 yb = 0, y0 = 0, yt = 0;
  // Bottom 5 pixels above the screen bottom: no "0" label (below 10).
  T_N_HISTORY_vBottomLockMarks(0, 600, 60, 12, 595, &yb, &y0, &yt);
  EXPECT_EQ(y0, 5);
  EXPECT_EQ(yb, -7);
  EXPECT_EQ(yt, 65);
  // Bottom below window 0's lower edge: y0 negative, no lower tick pair, bar up to yt + 1.
  T_N_HISTORY_vBottomLockMarks(0, 600, 60, 12, 700, &yb, &y0, &yt);
  EXPECT_EQ(y0, -100);
  EXPECT_LT(yb, 3);
  EXPECT_EQ(yt, -40);
}

TEST_F(Imaging, ZoomViewDrawsTheZoomedAndFullRangeWindowsAndTheFrame) {
  View(SONAR_ZOOM_VIEW_PRIORITY);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(SONAR_ZOOM_VIEW_PRIORITY));
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
  // Set after the settings call, so that the call does not replace them. Digits and samples keep
  // one ratio of 20 samples per unit in both windows: 20 to 70 is 400 to 1400. This is the band of
  // the frame test above, hence the rows 180 to 479.
  w0.u32UpperDigits = 0, w0.u32LowerDigits = 100, w0.u32UpperSample = 0, w0.u32LowerSample = 2000;
  w1.u32UpperDigits = 20, w1.u32LowerDigits = 70, w1.u32UpperSample = 400, w1.u32LowerSample = 1400;
  SonarViewInfo.u32ZoomLevel = 0;
  Surface s;
  WINDOW_SPECIFICATION spec = Spec(SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0});
  spec.bExpedited = TRUE;
  T_N_HISTORY_vDrawZoomSonar(&s.bmp, &spec);
  // The frame's outer outline: x 591, 433 wide, from y 180, 300 high.
  EXPECT_EQ(s.At(591, 300), E(35));
  EXPECT_EQ(s.At(592, 300), E(32));
  EXPECT_EQ(s.At(1023, 300), E(35));
  EXPECT_EQ(s.At(700, 180), E(35));
  EXPECT_EQ(s.At(700, 479), E(35));
  // The drawing narrows the bitmap's clip for its parts, so the full right edge must be back when
  // it returns.
  EXPECT_EQ(s.bmp.s32ClipRight, 1023);
}

// ---- The side-looking pane

TEST_F(Imaging, SidePaneGeometry) {
  // C is the truncated middle of the pane's columns: (512 + 1023) / 2 is 767. Layer 59 is passed
  // the full-height right half but its side picture gets a height of just 298 rows from the
  // bottom, so H cannot be taken from the rectangle for every layer.
  const struct {
    S32 layer;
    WINDOW_LOCATION r;
    S32 x0, xR, y0, H, C;
  } cases[] = {
      {23, {0, 599, 1023, 0}, 0, 1023, 0, 600, 511},
      {28, {512, 599, 1023, 0}, 512, 1023, 0, 600, 767},
      {35, {0, 599, 1023, 300}, 0, 1023, 300, 300, 511},
      {59, {512, 599, 1023, 0}, 512, 1023, 0, 298, 767},
  };
  for (const auto& c : cases) {
    WINDOW_SPECIFICATION spec = Spec(c.layer, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, c.r);
    const SIDE_PANE_GEOMETRY g = T_N_HISTORY_SidePaneGeometry(&spec);
    EXPECT_EQ(g.x0, c.x0) << c.layer;
    EXPECT_EQ(g.xR, c.xR) << c.layer;
    EXPECT_EQ(g.y0, c.y0) << c.layer;
    EXPECT_EQ(g.H, c.H) << c.layer;
    EXPECT_EQ(g.C, c.C) << c.layer;
  }
}

TEST_F(Imaging, FullSideViewHasTheCentreStripBetweenTheTwoSides) {
  View(SONAR_SIDEVIEW);
  Surface s;
  WINDOW_SPECIFICATION spec = Spec(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0});
  T_N_HISTORY_vDrawVerticalScrollView(&s.bmp, &spec);
  // The strip is four columns wide around the centre 511: entry 35 at 509 and 512, entry 131
  // between them. Rows near both ends are probed because the strip runs the full height.
  for (S32 y : {0, 100, 500}) {
    EXPECT_EQ(s.At(509, y), E(35)) << y;
    EXPECT_EQ(s.At(510, y), E(131)) << y;
    EXPECT_EQ(s.At(511, y), E(131)) << y;
    EXPECT_EQ(s.At(512, y), E(35)) << y;
  }
  // Both pictures: the ring pixels (colour 0 of a fresh ring) fill 0-508 and 513-1023.
  EXPECT_NE(s.At(0, 300), SENTINEL);
  EXPECT_NE(s.At(508, 300), SENTINEL);
  EXPECT_NE(s.At(513, 300), SENTINEL);
  EXPECT_NE(s.At(1023, 300), SENTINEL);
}

TEST_F(Imaging, LeftSideOnlySpansThePaneWithTheBoatAtTheRightEdge) {
  View(SONAR_SIDEVIEW);
  T_N_HISTORY_vSetSideSelection(SIDE_BEAM_LEFT, SIDE_BEAM_BOTH, SIDE_BEAM_BOTH);
  Surface s;
  WINDOW_SPECIFICATION spec = Spec(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0});
  T_N_HISTORY_vDrawVerticalScrollView(&s.bmp, &spec);
  // No centre strip: the middle columns hold the picture, not entry 131.
  EXPECT_NE(s.At(510, 200), E(131));
  // The boat's hull at the right edge, just under the top.
  EXPECT_EQ(s.At(1022, 600 - SIDE_BOAT_HEIGHT + 3), E(35));
  // The same row in the middle of the pane must not show the hull, so the boat has moved to the
  // edge and was not merely drawn a second time.
  EXPECT_NE(s.At(511, 600 - SIDE_BOAT_HEIGHT + 3), E(35));
}

TEST_F(Imaging, TheUpperSidePlusSidePaneUsesItsOwnWindowsAndKeepsTheCursorBelowItsLabels) {
  View(SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  // The upper pane shows only its left side ("SSWU"), the lower one both ("SSWL").
  T_N_HISTORY_vSetSideSelection(SIDE_BEAM_BOTH, SIDE_BEAM_BOTH, SIDE_BEAM_LEFT);
  Surface s;
  WINDOW_SPECIFICATION upper =
      Spec(SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, SPLIT_LEFT_WINDOW, {0, 599, 1023, 300});
  T_N_HISTORY_vDrawVerticalScrollView(&s.bmp, &upper);
  // The active pane's draw call sets the cursor's area. The 56 rows under the pane's top are kept
  // for the labels, so the cursor stops at row 543, while the lower limit is the pane's own bottom
  // row 300.
  const WINDOW_LOCATION c = T_N_HISTORY_CursorWindow();
  EXPECT_EQ(c.s32ClipTop, 599 - 56);
  EXPECT_EQ(c.s32ClipBottom, 300);
  EXPECT_NE(s.At(510, 400), E(131));  // one side: no centre strip
  Surface t;
  WINDOW_SPECIFICATION lower =
      Spec(SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, SPLIT_LEFT_WINDOW, {0, 299, 1023, 0});
  T_N_HISTORY_vDrawVerticalScrollView(&t.bmp, &lower);
  EXPECT_EQ(t.At(510, 100), E(131));  // both sides
  EXPECT_EQ(T_N_HISTORY_CursorWindow().s32ClipTop, 599 - 56);  // the inactive pane leaves it
}

TEST_F(Imaging, AClearRequestEmptiesBothSideStores) {
  FillStore(&TSUStore[2], 50);
  FillStore(&TSUStore[3], 50);
  View(SONAR_SIDEVIEW);
  // This only raises a request; the stores are emptied when the side view is next drawn. The
  // counts and samples are therefore checked after the draw call, and FillStore has made them
  // non-zero so that the zeros prove the clearing.
  T_N_HISTORY_vClearSIBuffer();
  Surface s;
  WINDOW_SPECIFICATION spec = Spec(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0});
  T_N_HISTORY_vDrawVerticalScrollView(&s.bmp, &spec);
  for (U32 b : {2u, 3u}) {
    EXPECT_EQ(TSUStore[b].u32NextFreeColumn, 0u);
    EXPECT_EQ(TSUStore[b].u32ColumnsInUse, 0u);
    EXPECT_EQ(TSUStore[b].aTsuStore[5].au8Data[10], 0);
  }
  // Taking the request also withdraws it. Were it still pending, every later frame would empty the
  // stores again.
  EXPECT_FALSE(T_N_HISTORY_bTakeClearSIBuffer());
}

// ---- Every pane callback stays in its pane and gives the clip back

TEST_F(Imaging, EveryPaneCallbackDrawsInsideItsPaneOnly) {
  constexpr SPLIT_WINDOW_TYPE F = SPLIT_FULL_WINDOW, L = SPLIT_LEFT_WINDOW, R = SPLIT_RIGHT_WINDOW;
  const struct {
    DRAW_FUNCTION* fn;
    S32 layer;
    SPLIT_WINDOW_TYPE pane;
    WINDOW_LOCATION r;
  } cases[] = {
      {T_N_HISTORY_vDrawVerticalScrollView, 23, F, {0, 599, 1023, 0}},
      {T_N_HISTORY_vDrawVerticalScrollView, 28, R, {512, 599, 1023, 0}},
      {T_N_HISTORY_vDrawVerticalScrollView, 33, R, {512, 599, 1023, 0}},
      {T_N_HISTORY_vDrawVerticalScrollView, 35, L, {0, 599, 1023, 300}},
      {T_N_HISTORY_vDrawVerticalScrollView, 35, R, {0, 299, 1023, 0}},
      {T_N_HISTORY_vDrawVerticalScrollView, 36, R, {512, 599, 1023, 0}},
      {T_N_HISTORY_vDrawVerticalScrollView, 38, L, {0, 599, 1023, 300}},
      {T_N_HISTORY_vDrawVerticalScrollView, 39, L, {0, 599, 1023, 300}},
      {T_N_HISTORY_vDrawVerticalScrollView, 55, L, {0, 599, 511, 0}},
      {T_N_HISTORY_vDrawDaviDevuzav, 22, F, {0, 599, 1023, 0}},
      {T_N_HISTORY_vDrawDaviDevuzavSplit, 25, R, {512, 599, 1023, 0}},
      {T_N_HISTORY_vDrawDaviDevuzavSplit, 33, L, {0, 599, 511, 0}},
      {T_N_HISTORY_vDrawDaviDevuzavSplit, 53, L, {0, 599, 511, 0}},
      {T_N_HISTORY_vDrawDaviDevuzavHalfHorizontal, 38, R, {0, 299, 1023, 0}},
      {T_N_HISTORY_vDrawSplit2DAndDaviDevuzav, 39, R, {0, 299, 1023, 0}},
      {T_N_HISTORY_vDrawDaviDevuzavSonarSplit, 36, L, {0, 599, 511, 0}},
      {T_N_HISTORY_vDrawDaviDevuzavSonarSplit, 58, R, {512, 599, 1023, 0}},
      {T_N_HISTORY_vDrawSidescanSonarSplit, 59, R, {512, 599, 1023, 0}},
      {T_N_HISTORY_vDrawSidescanDaviDevuzavSplit, 61, R, {512, 599, 1023, 0}},
      {T_N_HISTORY_vDrawZoomSonar, 31, F, {0, 599, 1023, 0}},
  };
  // Depth lines are switched on so that they too are held to the pane's rectangle.
  SonarViewInfo.u32DepthLines = 4;
  SonarViewInfo.bZadiZA = TRUE;
  for (const auto& c : cases) {
    View(c.layer, c.pane);
    // A new surface for each case keeps one pane's pixels from being counted against the next.
    Surface s;
    s.bmp.s32ClipLeft = 1;  // a clip of the caller's that must come back
    WINDOW_SPECIFICATION spec = Spec(c.layer, c.pane, c.pane, c.r);
    c.fn(&s.bmp, &spec);
    EXPECT_EQ(s.ChangedOutside(c.r), 0) << "layer " << c.layer << " pane " << c.pane;
    // Without this check a callback that returns before drawing anything would pass the
    // containment test above.
    EXPECT_GT(s.Changed(), 0) << "layer " << c.layer << " pane " << c.pane;
    EXPECT_EQ(s.bmp.s32ClipLeft, 1);
    EXPECT_EQ(s.bmp.s32ClipRight, SW - 1);
    EXPECT_EQ(s.bmp.s32ClipTop, SH - 1);
    EXPECT_EQ(s.bmp.s32ClipBottom, 0);
  }
}

// ---- The down-looking panes

TEST_F(Imaging, TwoDBesideDownLookingSplitsAtTheMiddleOfTheViewArea) {
  // The extra width is added before halving: (0 + 1023 + 160) / 2 is 591 after truncation, and
  // without it 511.
  EXPECT_EQ(T_N_HISTORY_s32SplitMiddle(0, 1023, 160), 591);
  EXPECT_EQ(T_N_HISTORY_s32SplitMiddle(0, 1023, 0), 511);
}

TEST_F(Imaging, StackedPaneOfAnotherViewLogsAndDrawsNothing) {
  TEST_LogCapture log;
  const struct {
    DRAW_FUNCTION* fn;
    const char* name;
  } cases[] = {{T_N_HISTORY_vDrawDaviDevuzavSonarSplit, "T_N_HISTORY_vDrawDaviDevuzavSonarSplit"},
               {T_N_HISTORY_vDrawDaviDevuzavHalfHorizontal, "T_N_HISTORY_vDrawDaviDevuzavHalfHorizontal"},
               {T_N_HISTORY_vDrawSplit2DAndDaviDevuzav, "T_N_HISTORY_vDrawSplit2DAndDaviDevuzav"}};
  for (S32 view : {52, 61}) {
    View(view, SPLIT_LEFT_WINDOW);
    for (const auto& c : cases) {
      // View 61 is tried with just the first callback, while view 52 is tried with all three.
      if (view == 61 && c.fn != T_N_HISTORY_vDrawDaviDevuzavSonarSplit) continue;
      Surface s;
      // The specification names layer 36, which the first callback does draw, while the published
      // view is 52 or 61. The refusal must thus come from the published view and not from the
      // layer passed in.
      WINDOW_SPECIFICATION spec = Spec(36, SPLIT_LEFT_WINDOW, SPLIT_LEFT_WINDOW, {0, 599, 511, 0});
      c.fn(&s.bmp, &spec);
      EXPECT_EQ(s.Changed(), 0) << c.name << " " << view;
      // The log is kept across the loops, but the function name and view number make each message
      // distinct, so each must appear exactly once.
      EXPECT_EQ(log.count(std::string(c.name) + ": invalid view " + std::to_string(view) + ", return"), 1u)
          << c.name << " " << view;
    }
  }
}

TEST_F(Imaging, StackedPaneLetsTheDownLookingWindowFollowThe2DRange) {
  View(CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY));
  // Window 0 gets 120 and window 3 a different 60, so the later 120 in window 3 can only have come
  // from the 2D window's range.
  SonarViewInfo.Window[0].u32LowerDigits = 120;
  SonarViewInfo.Window[0].u32LowerSample = 3000;
  SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
  SonarViewInfo.Window[3].u32LowerDigits = 60;
  Surface s;
  WINDOW_SPECIFICATION spec = Spec(58, SPLIT_RIGHT_WINDOW, SPLIT_RIGHT_WINDOW, {512, 599, 1023, 0});
  T_N_HISTORY_vDrawDaviDevuzavSonarSplit(&s.bmp, &spec);
  EXPECT_EQ(SonarViewInfo.Window[3].u32LowerDigits, 120u);
  EXPECT_EQ(SonarViewInfo.Window[3].u32LowerSample, 3000u);
  // Both triggers taken in the same frame.
  EXPECT_FALSE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
  EXPECT_FALSE(SonarViewInfo.Window[3].bTriggerTotalScreenUpdate);
  // Divider rows 299-300 in entry 131.
  EXPECT_EQ(s.At(700, 299), E(131));
  EXPECT_EQ(s.At(700, 300), E(131));
}

TEST_F(Imaging, TheLowerDownLookingPaneShowsTheColumnsItsWindowHolds) {
  View(SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY));
  SONAR_WINDOW& w3 = SonarViewInfo.Window[3];
  // The columns written below reach the screen only if window 3 shows this beam and has a history
  // bitmap, so the test stops here if either is not so.
  ASSERT_EQ(w3.Beam, 6);
  ASSERT_NE(w3.ScreenHistory.pBmp, nullptr);
  // Columns of the pane's 300 rows written the way the column adder writes them: the top row
  // 0x0A01, the bottom row 0x0A02, the rest 0x0A03.
  const U32 H = static_cast<U32>(w3.ScreenHistory.pBmp->pixels_high_full_screen);
  // The first and last rows get values of their own, so a picture shifted or cut by a single row
  // shows up at screen row 299 or 0. None of the values equals the sentinel or a palette colour.
  std::vector<COLOR> column(300, 0x0A03);
  column.front() = 0x0A01;
  column.back() = 0x0A02;
  // The pane's rows are the top 300 of the taller history bitmap, H - 1 down to H - 300. Writing
  // 300 equal columns covers the probed positions x = 800 and 900 without depending on the exact
  // place of the newest column.
  for (U32 k = 0; k < 300; k++) vDrawColumnInHistory(column.data(), &w3.ScreenHistory, H - 1, H - 300);
  Surface s;
  WINDOW_SPECIFICATION spec = Spec(SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW,
                                   SPLIT_RIGHT_WINDOW, {0, 299, 1023, 0});
  spec.bExpedited = TRUE;
  T_N_HISTORY_vDrawDaviDevuzavHalfHorizontal(&s.bmp, &spec);
  for (S32 x : {800, 900}) {
    EXPECT_EQ(s.At(x, 299), 0x0A01) << x;
    EXPECT_EQ(s.At(x, 150), 0x0A03) << x;
    EXPECT_EQ(s.At(x, 0), 0x0A02) << x;
    EXPECT_EQ(s.At(x, 300), SENTINEL) << x;
  }
}

// ---- Imaging view predicates

TEST_F(Imaging, ImagingViewPredicates) {
  for (S32 v = 0; v < 80; v++) {
    // The two lists overlap at 33, 36, 38, 39 and 61, which have a side-looking and a down-looking
    // pane on one screen. A new imaging view has to be added to the list or lists it belongs to.
    const bool side = v == 23 || v == 28 || v == 33 || v == 35 || v == 36 || v == 38 || v == 39 || v == 55 ||
                      v == 59 || v == 61;
    const bool down = v == 22 || v == 25 || v == 33 || v == 36 || v == 38 || v == 39 || v == 53 || v == 58 || v == 61;
    EXPECT_EQ(T_N_HISTORY_bIsSideImageViewWithoutSplit(static_cast<LAYER_ID>(v)) != FALSE, side) << v;
    EXPECT_EQ(T_N_HISTORY_bIsDownImageViewWithoutSplit(static_cast<LAYER_ID>(v)) != FALSE, down) << v;
  }
  View(59, SPLIT_LEFT_WINDOW);
  // UNKNOWN_VIEW makes the predicate use the published view, here 59. It ignores the active pane,
  // so it is true even though the left pane is active, where the pane-aware predicate below is
  // false.
  EXPECT_TRUE(T_N_HISTORY_bIsSideImageViewWithoutSplit(UNKNOWN_VIEW));
  EXPECT_FALSE(T_N_HISTORY_bInSideImageView());
  View(59, SPLIT_RIGHT_WINDOW);
  EXPECT_TRUE(T_N_HISTORY_bInSideImageView());
  View(22);
  EXPECT_TRUE(T_N_HISTORY_bInDownImageView());
  View(36, SPLIT_RIGHT_WINDOW);
  // View 36 has a down-looking part, but its right pane is the side-looking one, so the answer
  // changes with the active pane.
  EXPECT_FALSE(T_N_HISTORY_bInDownImageView());
}

// ---- The zoom insets

class Inset : public Imaging {
 protected:
  void SetUp() override {
    // The base setup has to come first: it links the sample buffers that FillStore writes to and
    // resets the inset state and windows that are adjusted below.
    Imaging::SetUp();
    FillStore(&TSUStore[2], 120);
    FillStore(&TSUStore[3], 120);
    View(SONAR_SIDEVIEW);
    vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(SONAR_SIDEVIEW));
    for (U32 k : {1u, 2u}) {
      SonarViewInfo.Window[k].u32UpperSample = 0;
      // 1800 lies inside the 2000 samples FillStore provides, so the insets read filled samples
      // over the whole displayed range.
      SonarViewInfo.Window[k].u32LowerSample = 1800;
    }
    SetBool(FCID("ICAC"), TRUE);
    SetU32(FCID("ISIZ"), 1);
    // The middle of the cursor area 0-1023 by 0-543, which leaves room for the inset on all sides.
    // The expected positions 260 and 144 in the tests below follow from it.
    Cursor(511, 272);
  }
  static void Cursor(S32 x, S32 y) {
    SetS32(FCID("ICPX"), x);
    SetS32(FCID("ICPY"), y);
  }
  WINDOW_SPECIFICATION full = Spec(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0});
};

TEST_F(Inset, ZoomItemZeroShowsNoInset) {
  SetU32(FCID("ISIZ"), 0);
  EXPECT_FALSE(T_N_HISTORY_bUpdateSiZoomWindow(&full));
  EXPECT_FALSE(SiZoomWin.bActive);
  Surface s;
  // Both outputs start at -1 to show that a refused draw still writes 0 to them, so a caller may
  // use them without looking at the result.
  S32 zoom = -1, offset = -1;
  EXPECT_FALSE(T_N_HISTORY_bDrawSiZoomWindow(&s.bmp, &full, &zoom, &offset));
  EXPECT_EQ(zoom, 0);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(s.Changed(), 0);
}

// Before the history task's start hands the insets over, the view task's updates and draws
// leave them as they are (the start is still laying them out); after it they act.
TEST_F(Inset, InsetsLeftAloneBeforeTheHandOver) {
  T_N_HISTORY_vResetZoomWindows();
  SiZoomWin.bActive = DiZoomWin.bActive = TRUE;
  // A position no layout would produce; finding x still at 1 proves that the update did not touch
  // the inset.
  SiZoomWin.ptWindow = {1, 2};
  Surface s;
  S32 zoom = -1, offset = -1;
  EXPECT_FALSE(T_N_HISTORY_bUpdateSiZoomWindow(&full));
  EXPECT_FALSE(T_N_HISTORY_bDrawSiZoomWindow(&s.bmp, &full, &zoom, &offset));
  EXPECT_TRUE(SiZoomWin.bActive);
  EXPECT_EQ(SiZoomWin.ptWindow.x, 1);
  EXPECT_TRUE(SiZoomWin.bForceUpdate);
  EXPECT_EQ(zoom, 0);
  EXPECT_EQ(s.Changed(), 0);
  T_N_HISTORY_vHandOverZoomWindows();
  ASSERT_TRUE(T_N_HISTORY_bUpdateSiZoomWindow(&full));
  EXPECT_EQ(SiZoomWin.ptWindow.x, 260);
  EXPECT_FALSE(SiZoomWin.bForceUpdate) << "the rebuild request was taken";
  EXPECT_TRUE(T_N_HISTORY_bDrawSiZoomWindow(&s.bmp, &full, &zoom, &offset));
  EXPECT_GT(s.Changed(), 0);
}

TEST_F(Inset, TheSideInsetOfTheFullViewAndItsFrame) {
  ASSERT_TRUE(T_N_HISTORY_bUpdateSiZoomWindow(&full));
  // The inset with its frame is 511 x 264 and centred on the cursor: it starts at 511 - 255 = 256
  // and 272 - 132 = 140. ptWindow is the corner inside the 4-pixel frame, hence 260 and 144, and
  // the picture is 511 - 8 = 503 wide and 264 - 8 = 256 high.
  EXPECT_EQ(SiZoomWin.ptWindow.x, 260);
  EXPECT_EQ(SiZoomWin.ptWindow.y, 144);
  EXPECT_EQ(SiZoomWin.s32ZoomWidth, 503);
  EXPECT_EQ(SiZoomWin.s32ZoomHeight, 256);
  Surface s;
  S32 zoom = 0, offset = -1;
  ASSERT_TRUE(T_N_HISTORY_bDrawSiZoomWindow(&s.bmp, &full, &zoom, &offset));
  EXPECT_EQ(zoom, 2);
  EXPECT_EQ(offset, 0);
  // Frame: entry 35 from (256, 140), 511 x 264; 32 in 257-258 and 764-765; 35 in 259 and 763.
  const S32 y = 200;
  const struct {
    S32 x;
    U32 entry;
  } cols[] = {{256, 35}, {257, 32}, {258, 32}, {259, 35}, {763, 35}, {764, 32}, {765, 32}, {766, 35}};
  for (const auto& c : cols) EXPECT_EQ(s.At(c.x, y), E(c.entry)) << c.x;
  EXPECT_EQ(s.At(400, 140), E(35));
  EXPECT_EQ(s.At(400, 403), E(35));
  // One pixel beyond each side must be untouched: the frame covers columns 256-766 and rows
  // 140-403.
  EXPECT_EQ(s.At(255, y), SENTINEL);
  EXPECT_EQ(s.At(767, y), SENTINEL);
  EXPECT_EQ(s.At(400, 139), SENTINEL);
  EXPECT_EQ(s.At(400, 404), SENTINEL);
  // Vertical cursor marks at cursor x - 2, on the lower and upper frame.
  EXPECT_EQ(s.At(509, 144 - 25), E(35));
  EXPECT_EQ(s.At(510, 144 - 24), E(32));
  // Horizontal marks at cursor y - 2.
  EXPECT_EQ(s.At(260 - 25, 270), E(35));
  EXPECT_EQ(s.At(260 - 24, 271), E(32));
}

TEST_F(Inset, TheInsetIsNotDrawnWhenThePaneShows2D) {
  // The inset is made active through the side view first, so the refusal below comes from the
  // layer of the pane being drawn and not from an inactive inset.
  ASSERT_TRUE(T_N_HISTORY_bUpdateSiZoomWindow(&full));
  Surface s;
  WINDOW_SPECIFICATION twoD = Spec(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0});
  S32 zoom = -1, offset = -1;
  EXPECT_FALSE(T_N_HISTORY_bDrawSiZoomWindow(&s.bmp, &twoD, &zoom, &offset));
  EXPECT_FALSE(T_N_HISTORY_bDrawDiZoomWindow(&s.bmp, &twoD, &zoom, &offset));
  EXPECT_EQ(zoom, 0);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(s.Changed(), 0);
}

TEST_F(Inset, PlacementNearTheEdges) {
  const struct {
    POINT cursor;
    S32 x, y;
  } cases[] = {{{10, 272}, 4, 144}, {{1020, 272}, 1023 - 511 + 4, 144}, {{511, 5}, 260, 4}, {{511, 590}, 260, 543 - 264 + 4}};
  for (const auto& c : cases) {
    SI_ZOOM_WINDOW_TYPE w{};
    T_N_HISTORY_vPlaceZoomWindow(&w, TRUE, 0, 1023, 543, 0, c.cursor);
    EXPECT_EQ(w.ptWindow.x, c.x) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(w.ptWindow.y, c.y) << c.cursor.x << "," << c.cursor.y;
  }
}

TEST_F(Inset, CursorMarksStopInsideTheArea) {
  Cursor(1023, 272);
  ASSERT_TRUE(T_N_HISTORY_bUpdateSiZoomWindow(&full));
  Surface s;
  ASSERT_TRUE(T_N_HISTORY_bDrawSiZoomWindow(&s.bmp, &full, nullptr, nullptr));
  const S32 y = SiZoomWin.ptWindow.y - 25;
  // The mark is four pixels wide and normally starts at cursor x - 2, which would be 1021 to 1024.
  // It is moved left to 1019-1022, so it keeps its width and column 1023 stays free.
  EXPECT_EQ(s.At(1023 - 4, y), E(35));
  EXPECT_EQ(s.At(1023 - 1, y), E(35));
  EXPECT_EQ(s.At(1023, y), SENTINEL);
  EXPECT_EQ(s.At(1023 - 5, y), SENTINEL);
}

TEST_F(Inset, DownLookingMarksStayAboveTheAreaBottom) {
  View(DAVIDEVUZAV_VIEW_PRIORITY);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(DAVIDEVUZAV_VIEW_PRIORITY));
  FillStore(&TSUStore[4], 90);
  SetU32(FCID("IDIZ"), 1);
  // A cursor below the area would put the marks at row -22; they must be held at row 1 instead,
  // with row 0 left untouched.
  Cursor(511, -20);
  WINDOW_SPECIFICATION di = Spec(DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 599, 1023, 0});
  ASSERT_TRUE(T_N_HISTORY_bUpdateDiZoomWindow(&di));
  Surface s;
  ASSERT_TRUE(T_N_HISTORY_bDrawDiZoomWindow(&s.bmp, &di, nullptr, nullptr));
  const S32 x = DiZoomWin.ptWindow.x - 25;
  EXPECT_EQ(s.At(x, 1), E(35));  // BottomEdge 0 + 1
  EXPECT_EQ(s.At(x, 0), SENTINEL);
}

TEST_F(Inset, RowBuilderNeverWritesOutsideTheRow) {
  constexpr S32 W = 503, GUARD = 64;
  // The row sits between two 64-byte guards filled with 0xA5, so a write just before or just after
  // it shows up. The counts cover negative values, zero and values beyond the width, in every
  // pairing and with both values of bl.
  std::vector<U8> buf(W + 2 * GUARD, 0xA5);
  const S32 counts[] = {-5000, -1, 0, 1, 2, 3, W - 1, W, W + 1, 5000};
  for (S32 lc : counts)
    for (S32 rc : counts)
      for (BOOLEAN bl : {TRUE, FALSE}) {
        T_N_HISTORY_vBuildSiZoomRow(9, buf.data() + GUARD, lc, rc, W, 0, 900, 0, 900, bl, TRUE);
        for (S32 k = 0; k < GUARD; k++) {
          ASSERT_EQ(buf[static_cast<size_t>(k)], 0xA5) << lc << " " << rc;
          ASSERT_EQ(buf[static_cast<size_t>(GUARD + W + k)], 0xA5) << lc << " " << rc;
        }
      }
  // The centred layout keeps its picture: left reversed up to LC - 1, right from RC.
  T_N_HISTORY_vBuildSiZoomRow(9, buf.data() + GUARD, 247, 257, W, 0, 900, 0, 900, TRUE, TRUE);
  const U8* row = buf.data() + GUARD;
  EXPECT_EQ(row[0], 0);      // the reversal brings the cleared pixel n to the far edge
  EXPECT_EQ(row[246], 120);  // the nearest left sample next to the centre
  EXPECT_EQ(row[247], 0);
  EXPECT_EQ(row[257], 120);
  EXPECT_EQ(row[W - 1], 0);
}

TEST_F(Inset, RightOnlySelectionStartsTheRightBeamAtPixelZero) {
  constexpr S32 W = 100;
  std::vector<U8> row(W, 0xA5);
  // With both counts at 0 there is no left part and no centre gap, so the right beam has the whole
  // row. Just its last pixel, 99, is the cleared one.
  T_N_HISTORY_vBuildSiZoomRow(3, row.data(), 0, 0, W, 0, 900, 0, 900, FALSE, TRUE);
  EXPECT_EQ(row[0], 120);
  EXPECT_EQ(row[W - 2], 120);
  EXPECT_EQ(row[W - 1], 0);
}

TEST_F(Inset, InsetsAtThePaneEndsAtEveryFactorStayInTheirBuffers) {
  for (U32 item : {1u, 2u, 3u})
    for (S32 x : {0, 1023})
      for (S32 y : {0, 599}) {
        SetU32(FCID("ISIZ"), item);
        Cursor(x, y);
        ASSERT_TRUE(T_N_HISTORY_bUpdateSiZoomWindow(&full));
        Surface s;
        ASSERT_TRUE(T_N_HISTORY_bDrawSiZoomWindow(&s.bmp, &full, nullptr, nullptr));
        EXPECT_GE(SiZoomWin.ptWindow.x - 4, 0);
        // The picture and its 4-pixel frame must stay on the 1024-pixel screen. For the factor 2
        // inset the rightmost place is 516 + 503 + 4 = 1023.
        EXPECT_LE(SiZoomWin.ptWindow.x + SiZoomWin.s32ZoomWidth + 4, 1024);
      }
}

TEST_F(Inset, PingPairsAndBlending) {
  // Newest at ring index 1, J in [0, 1): previous 1043, next 0.
  for (double J : {0.0, 0.5, 0.99}) {
    const U32 prev = T_N_HISTORY_u32ZoomPing(1, J);
    EXPECT_EQ(prev, 1043u) << J;
    // Index 1043 is the ring's last column and the one after it is 0, so the pair straddles the
    // point where the ring wraps. The older ping is the newest index less two and less the whole
    // part of J: 100 - 2 - 3 = 95 below.
    EXPECT_EQ(T_N_HISTORY_u32RingIndex(static_cast<S64>(prev) + 1), 0u);
  }
  EXPECT_EQ(T_N_HISTORY_u32ZoomPing(100, 3.0), 95u);
  // Factor 2: a whole J shows the newer ping unchanged, half a ping above the truncated mean.
  EXPECT_EQ(T_N_HISTORY_u8ZoomBlend(10, 21, 4.0), 21);
  // The mean of 10 and 21 is 15.5 and is cut to 15. The swapped call below must give the same, so
  // the truncation does not depend on which ping is brighter.
  EXPECT_EQ(T_N_HISTORY_u8ZoomBlend(10, 21, 3.5), 15);
  EXPECT_EQ(T_N_HISTORY_u8ZoomBlend(21, 10, 3.5), 15);
  // A position that is not a number gives back the first sample, so no NAN reaches the conversion
  // to a byte.
  EXPECT_EQ(T_N_HISTORY_u8ZoomBlend(10, 21, NAN), 10);
}

TEST_F(Inset, DownLookingPingIndexStaysInTheRingForAnySplitShare) {
  for (S32 P : {0, 50, 99, 100, -5, 2147483647})
    for (S32 cx : {0, 1023})
      for (S32 i : {0, 250, 502})
        for (BOOLEAN boxes : {FALSE, TRUE}) {
          const double A = T_N_HISTORY_dDiZoomPosition(cx, P, 1023, 4, i, 2, boxes);
          // The position has to be finite before it becomes a ring index, because converting NAN
          // or infinity to an integer is undefined in C++.
          ASSERT_TRUE(std::isfinite(A)) << P;
          const U32 ping = T_N_HISTORY_u32ZoomPing(500, A);
          ASSERT_LT(ping, HISTORY_RING_COLUMNS) << P;
        }
  // A share outside 0-99 counts as 0.
  EXPECT_DOUBLE_EQ(T_N_HISTORY_dDiZoomPosition(511, 100, 1023, 260, 0, 2, FALSE),
                   T_N_HISTORY_dDiZoomPosition(511, 0, 1023, 260, 0, 2, FALSE));
  // Worked out: 8 - 511 + 1023 is 520, and the picture's first pixel lies 251 left of the cursor,
  // which at factor 2 adds 125.5, giving 645.5.
  EXPECT_DOUBLE_EQ(T_N_HISTORY_dDiZoomPosition(511, 0, 1023, 260, 0, 2, FALSE), 8 - 511 + 1023 - (260 - 511) / 2.0);
}

TEST_F(Inset, DownLookingInsetsForEverySplitShareAndCursorCorner) {
  View(SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY));
  SonarViewInfo.Window[3].u32LowerSample = 1500;
  SetU32(FCID("IDIZ"), 2);
  WINDOW_SPECIFICATION lower = Spec(39, SPLIT_RIGHT_WINDOW, SPLIT_RIGHT_WINDOW, {0, 299, 1023, 0});
  // The share is stored unsigned, so 0xFFFFFFFB is what -5 looks like when read as a signed
  // number. With 100 it covers the shares outside 0-99.
  for (U32 P : {0u, 50u, 99u, 100u, 0xFFFFFFFBu})
    for (S32 x : {0, 1023})
      for (S32 y : {0, 299}) {
        SetU32(FCID("SZD3"), P);
        Cursor(x, y);
        // Requests a rebuild for every combination, so that each share and cursor corner is really
        // computed and no earlier inset is kept.
        DiZoomWin.bForceUpdate = TRUE;
        ASSERT_TRUE(T_N_HISTORY_bUpdateDiZoomWindow(&lower));
      }
}

TEST_F(Inset, TheFuzzSeedsStayInTheirBitmapsAndBuffers) {
  const std::vector<FuzzSeed> seeds = SONAR_ZOOM_INSET_FUZZ_Seeds();
  // The count is fixed because seeds 2 and 12 are picked by position below; inserting a seed
  // before them would change what those checks run.
  ASSERT_EQ(seeds.size(), 17u);
  for (const FuzzSeed& seed : seeds)
    EXPECT_TRUE(SONAR_ZOOM_INSET_FUZZ_bRun(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size()))
        << seed.name;
  // The seeds of the side-looking inset at 6x with the cursor centred build an active inset.
  EXPECT_TRUE(SONAR_ZOOM_INSET_FUZZ_bRun(reinterpret_cast<const uint8_t*>(seeds[2].bytes.data()), seeds[2].bytes.size()));
  EXPECT_TRUE(SiZoomWin.bActive);
  EXPECT_EQ(SiZoomWin.s32ZoomFactor, 6);
  // Cuts one seed short at several lengths, including no input at all; each run must still
  // succeed. The seed needs at least 90 bytes, since n is passed without being compared with its
  // size.
  for (size_t n : {size_t{0}, size_t{3}, size_t{20}, size_t{90}})
    EXPECT_TRUE(SONAR_ZOOM_INSET_FUZZ_bRun(reinterpret_cast<const uint8_t*>(seeds[12].bytes.data()), n)) << n;
}

}  // namespace
