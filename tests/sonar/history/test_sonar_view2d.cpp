// The 2D sonar on screen: depth ranges, depth lines and scale, the palettes and the beam
// routing, the full-screen update from the column stores and the full-screen and dual-beam
// frames, on test bitmaps with a colour table of distinct entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

constexpr S32 SW = 1024, SH = 600;
constexpr COLOR SENTINEL = 0x1111;

struct Surface {
  std::vector<U32> store = std::vector<U32>(SW * SH / 2, 0);
  BITMAP bmp{};
  Surface() { TEST_vBitmapOver(&bmp, &store, SW, SH); }
  COLOR At(S32 x, S32 y) const {
    const size_t i = static_cast<size_t>(SH - 1 - y) * SW + static_cast<size_t>(x);
    const U32 word = store[i / 2];
    return static_cast<COLOR>(i % 2 == 0 ? word & 0xFFFF : word >> 16);
  }
};

U64 s_u64Now = 100000;
U64 Now(void) { return s_u64Now; }
BOOLEAN s_bChanged = FALSE;
BOOLEAN Changed(void) { return s_bChanged; }

float FetchFloat(FOURCHARID id) {
  float f = NAN;
  H_DATABASE_bFetchFloat(id, &f, nullptr, nullptr);
  return f;
}

class View2D : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    g_u32SpeedOfSoundInWater = 1463;
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetViews();
    T_N_HISTORY_vSetRangeClock(Now);
    T_N_HISTORY_vResetRanges();
    T_N_HISTORY_vSetViewChangedPoll(Changed);
    s_bChanged = FALSE;
    *T_N_HISTORY_pAddState() = HISTORY_ADD_STATE{};
    // Distinct colours: entry k is 0x100 + k; the bar's lines 35 and 131 stand out.
    for (U32 k = 0; k < 256; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(0x100 + k);
    BackGroundColor = 0xFFFF;
    SonarViewInfo.unitsDepth = U_FEET;
    SonarViewInfo.bBottomLockZoom = FALSE;
    SonarViewInfo.u32ZoomLevel = 0;
  }
  void TearDown() override {
    T_N_HISTORY_vSetRangeClock(nullptr);
    T_N_HISTORY_vSetViewChangedPoll(nullptr);
  }
};

TEST_F(View2D, SamplesComeFromTheRoundedDigits) {
  EXPECT_EQ(T_N_HISTORY_u32MetresToSamples(9.144), 481u);  // 30 ft
  EXPECT_EQ(T_N_HISTORY_u32MetresToSamples(6.0), 315u);
  EXPECT_EQ(T_N_HISTORY_u32MetresToSamples(0.0), 0u);
  EXPECT_EQ(T_N_HISTORY_u32MetresToSamples(NAN), 0u);
  EXPECT_EQ(T_N_HISTORY_u32MetresToSamples(-3.0), 0u);
  EXPECT_EQ(T_N_HISTORY_u32MetresToSamples(1.0e30), 0x7FFFFFFFu);
}

TEST_F(View2D, TheLowerRangeFollowsTheDeepestPingAndDecaysAfterFiveSeconds) {
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  w0.fUpperDisplayedMetres = 0.0f;
  T_N_HISTORY_pAddState()->fCurrentDepth = 6.0f;  // 19.7 ft: 20 digits, range 30
  vAutoSelectLowerDepthRange();
  EXPECT_NEAR(w0.fLowerDisplayedMetres, 9.144f, 1e-4f);
  BOOLEAN cldc = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CLDC"), &cldc, nullptr, nullptr));
  EXPECT_TRUE(cldc);
  vCalculateDisplayedDepthRanges(FALSE);
  EXPECT_EQ(w0.u32LowerDigits, 30u);
  EXPECT_EQ(w0.u32LowerSample, 481u);
  EXPECT_EQ(w0.u32UpperDigits, 0u);
  EXPECT_EQ(w0.u32UpperSample, 0u);
  EXPECT_NEAR(FetchFloat(FCID("CSLD")), 9.144f, 1e-4f);
  EXPECT_TRUE(w0.bTriggerTotalScreenUpdate);

  // A shallower ping keeps the range for 5 s.
  T_N_HISTORY_pAddState()->fCurrentDepth = 1.0f;
  s_u64Now += 5000;
  vAutoSelectLowerDepthRange();
  EXPECT_NEAR(w0.fLowerDisplayedMetres, 9.144f, 1e-4f);
  // Then the deepest decays towards the current depth.
  s_u64Now += 60000;
  for (int k = 0; k < 20; k++) vAutoSelectLowerDepthRange();
  EXPECT_LT(w0.fLowerDisplayedMetres, 9.0f);
  // ... but never below window 0's upper depth.
  w0.fUpperDisplayedMetres = 20.0f;
  vAutoSelectLowerDepthRange();
  EXPECT_GE(w0.fLowerDisplayedMetres, 20.0f);
}

TEST_F(View2D, DepthLinesSitAtTheirRowsWithTheirLabels) {
  struct Case {
    U32 U, L, N, height;
    const char* labels[3];
    S32 rows[3];
  } cases[] = {
      {0, 100, 3, 600, {"75", "50", "25"}, {150, 300, 450}},
      {0, 30, 3, 600, {"22.5", "15", "7.5"}, {150, 300, 450}},
      {0, 4, 3, 600, {"3", "2", "1"}, {150, 300, 450}},
      {0, 2, 3, 600, {"1.5", "1", "0.5"}, {150, 300, 450}},
  };
  for (const Case& c : cases) {
    for (U32 k = 0; k < c.N; k++) {
      U32 v = 0;
      S32 y = 0;
      T_N_HISTORY_vDepthLinePlace(k, c.N, c.U, c.L, c.height, 0, &v, &y);
      char text[16];
      T_N_HISTORY_vDepthLineLabel(text, sizeof text, v);
      EXPECT_STREQ(text, c.labels[k]) << c.L << " line " << k;
      EXPECT_EQ(y, c.rows[k]) << c.L << " line " << k;
    }
  }
  // Drawn on a white background: the line in entry 32 between two background rows.
  Surface s;
  vDrawDepthLines(&s.bmp, 3, 0, 983, 600, 0, 0, 30, FALSE);
  EXPECT_EQ(s.At(100, 150), gCOLOR_pcolColorTable[32]);
  EXPECT_EQ(s.At(100, 151), BackGroundColor);
  EXPECT_EQ(s.At(100, 149), BackGroundColor);
  EXPECT_EQ(s.At(100, 300), gCOLOR_pcolColorTable[32]);
  // Nothing for no lines or an empty range.
  Surface e;
  vDrawDepthLines(&e.bmp, 0, 0, 983, 600, 0, 0, 30, FALSE);
  vDrawDepthLines(&e.bmp, 3, 0, 983, 600, 0, 30, 30, FALSE);
  EXPECT_EQ(e.At(100, 150), 0);
}

TEST_F(View2D, TheScaleAtTheRightEdgeHasNoDivider) {
  Surface a, b;
  vDrawDepthScale(&a.bmp, 0, 1023, 0, 30, 600, 0, FALSE, FALSE, FALSE);
  vDrawDepthScale(&b.bmp, 0, 986, 0, 30, 600, 0, FALSE, FALSE, FALSE);
  EXPECT_NE(a.At(1023, 300), gCOLOR_pcolColorTable[35]);
  EXPECT_EQ(b.At(986, 300), gCOLOR_pcolColorTable[35]);
  EXPECT_EQ(b.At(985, 300), gCOLOR_pcolColorTable[131]);
  EXPECT_EQ(b.At(984, 300), gCOLOR_pcolColorTable[35]);
  EXPECT_LT(s_u32ScaleBoxLeft, 986u - 6u);
}

TEST_F(View2D, ZoomRanges) {
  SonarViewInfo.unitsDepth = U_METRES;
  SONAR_WINDOW& Z = SonarViewInfo.Window[1];
  Z = SONAR_WINDOW{};
  // No current depth: nothing.
  T_N_HISTORY_pAddState()->fCurrentDepth = 0.0f;
  SonarViewInfo.bBottomLockZoom = TRUE;
  SonarViewInfo.fBottomRange = 10.0f;
  vSetupZoomRange(TRUE);
  EXPECT_EQ(Z.u32UpperDigits, 0u);
  EXPECT_FALSE(Z.bTriggerTotalScreenUpdate);
  // A bottom-lock band of 10 m.
  T_N_HISTORY_pAddState()->fCurrentDepth = 12.0f;
  vSetupZoomRange(TRUE);
  EXPECT_EQ(Z.u32UpperDigits, 10u);
  EXPECT_NEAR(Z.fUpperDisplayedMetres, 10.0f, 1e-5f);
  EXPECT_NEAR(Z.fLowerDisplayedMetres, 2.0f, 1e-5f);
  EXPECT_EQ(Z.u32LowerDigits, 0u);
  EXPECT_EQ(Z.u32LowerSample, Z.u32UpperSample / 5);
  EXPECT_TRUE(Z.bTriggerTotalScreenUpdate);
  // Tracking over a 0-40 m window at zoom x2 (H 20 m): the upper edge moves to depth - 0.85 H.
  SonarViewInfo.bBottomLockZoom = FALSE;
  SonarViewInfo.Window[0].fUpperDisplayedMetres = 0.0f;
  SonarViewInfo.Window[0].fLowerDisplayedMetres = 40.0f;
  T_N_HISTORY_pAddState()->fCurrentDepth = 30.0f;
  vSetupZoomRange(TRUE);
  EXPECT_EQ(Z.u32UpperDigits, 17u);  // 30 - 0.65 x 20 (the depth lies below 0.9 of the window)
  EXPECT_EQ(Z.u32LowerDigits, 37u);
  // Shallower than 0.6 of the window: depth - 0.85 H.
  T_N_HISTORY_pAddState()->fCurrentDepth = 20.0f;
  vSetupZoomRange(FALSE);
  EXPECT_EQ(Z.u32UpperDigits, 3u);
  // A depth of 0 leaves the range.
  T_N_HISTORY_pAddState()->fCurrentDepth = 0.0f;
  vSetupZoomRange(TRUE);
  EXPECT_EQ(Z.u32UpperDigits, 3u);
}

TEST_F(View2D, PalettesEqualTheirTables) {
  struct Case {
    U32 sspl;
    COLOR background, indicator, entry1, entry21, entry31;
  } cases[] = {
      {0, 0xFFFF, 0x424A, 0, 64096, 65504},      {20, 0xFFFF, 0x424A, 0, 64096, 65504},
      {1, 0xFFFF, 0x424A, 0, 64096, 65504},      {3, 0xFFFF, 0x424A, 9, 0xFFE0, 0x9000},
      {10, 0x0000, 0x8C94, 9, 0xFFE0, 0x9000},   {5, 0xFFFF, 0x424A, 63390, 21130, 0},
      {7, 0xFFFF, 0x424A, 64, 1344, 1984},       {15, 0x0000, 0x8C94, 6240, 58818, 65535},
      {16, 0x0000, 0x8C94, 4128, 65123, 65529},  {17, 0x0000, 0x8C94, 30720, 39616, 65504},
      {18, 0xFFFF, 0x424A, 3, 65504, 63488},     {19, 0x0000, 0x8C94, 3, 65504, 63488},
      {11, 0x0000, 0x8C94, 2047, 65408, 43008},  {13, 0x0000, 0x8C94, 0, 42260, 63390},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SSPL"), c.sspl, 2);
    T_N_HISTORY_vSet2DColorTable(1);
    EXPECT_EQ(BackGroundColor, c.background) << c.sspl;
    EXPECT_EQ(T_N_HISTORY_colorFrequencyIndicator(), c.indicator) << c.sspl;
    EXPECT_EQ(gCOLOR_pcolColorTable[0], c.background) << c.sspl;
    EXPECT_EQ(gCOLOR_pcolColorTable[1], c.entry1) << c.sspl;
    EXPECT_EQ(gCOLOR_pcolColorTable[21], c.entry21) << c.sspl;
    EXPECT_EQ(gCOLOR_pcolColorTable[31], c.entry31) << c.sspl;
  }
  // Side-looking palettes into 200-231; 0 and values beyond 12 are Amber 1.
  struct Side {
    U32 color;
    COLOR first, middle, last;  // entries 200, 216, 231
  } sides[] = {{0, 0xFFFF, 0xDCE0, 0x1020}, {13, 0xFFFF, 0xDCE0, 0x1020}, {6, 0xFFFF, 0xDCE0, 0x1020},
               {8, 0xF800, 0x07E0, 0x0000}, {2, 0x0000, 0x8410, 0xFFFF}, {12, 0xFFE0, 0x4A84, 0x0006},
               {11, 0x6000, 0xFFE0, 0x0003}};
  for (const Side& s : sides) {
    T_N_HISTORY_vSetSonarColorTable(s.color);
    EXPECT_EQ(gCOLOR_pcolColorTable[200], s.first) << s.color;
    EXPECT_EQ(gCOLOR_pcolColorTable[216], s.middle) << s.color;
    EXPECT_EQ(gCOLOR_pcolColorTable[231], s.last) << s.color;
    if (s.color == 8) {
      EXPECT_EQ(gCOLOR_pcolColorTable[215], 0xF800);
    }
  }
}

TEST_F(View2D, BeamRoutingIntoTheDownLookingPicture) {
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  // A true down-looking transducer wins over a side-looking one.
  c.au32TransducerSelect[1] = 15;
  c.au32TransducerSelect[2] = 26;
  T_N_HISTORY_vSetDIBeamBlend();
  EXPECT_TRUE(T_N_HISTORY_bIsTrueDI());
  EXPECT_EQ(s_sBeamInfo[4].beamBlend, 6);
  EXPECT_EQ(s_sBeamInfo[2].beamBlend, SONAR_NO_BEAM);
  EXPECT_EQ(s_sBeamInfo[3].beamBlend, SONAR_NO_BEAM);
  // Side beams of 26 without a true down-looking transducer; "YST2" 34 routes beam 1 too.
  c.au32TransducerSelect[1] = 34;
  H_DATABASE_bUpdateValueU32(FCID("YST2"), 34, 2);
  T_N_HISTORY_vSetDIBeamBlend();
  EXPECT_FALSE(T_N_HISTORY_bIsTrueDI());
  EXPECT_EQ(s_sBeamInfo[2].beamBlend, 6);
  EXPECT_EQ(s_sBeamInfo[3].beamBlend, 6);
  EXPECT_EQ(s_sBeamInfo[4].beamBlend, SONAR_NO_BEAM);
  EXPECT_EQ(s_sBeamInfo[1].beamBlend, 6);
  // Back to the 2D blend once "YST2" is something else.
  H_DATABASE_bUpdateValueU32(FCID("YST2"), 9, 2);
  T_N_HISTORY_vSetDIBeamBlend();
  EXPECT_EQ(s_sBeamInfo[1].beamBlend, 5);
  EXPECT_EQ(s_sBeamInfo[1].pfBlend, colorBlend200);
  // colorBlend200 keeps rows above 220 m.
  EXPECT_EQ(colorBlend200(0x1234, 11566, FALSE), 0x1234);
  EXPECT_EQ(colorBlend200(0x1234, 11567, FALSE), BackGroundColor);
}

// A ring and a column store of beam 1 for the rebuild.
class Rebuild : public View2D {
 protected:
  void SetUp() override {
    View2D::SetUp();
    T_N_HISTORY_vCreateRings();
    T_N_HISTORY_vLinkColumnStores();
    w = SonarViewInfo.Window[0];
    w.Beam = 1;
    w.u32UpperSample = 0;
    w.u32LowerSample = 481;
    w.u32HistoryHeight = 600;
    w.fUpperDisplayedMetres = 0.0f;
    w.fLowerDisplayedMetres = 9.144f;
    BITMAP* ring = w.ScreenHistory.pBmp;
    ASSERT_NE(ring, nullptr);
    ring->pixels_wide = 1024;
    COLOR* p = reinterpret_cast<COLOR*>(ring->pBuffer);
    for (U32 k = 0; k < ring->__u32PixelWidthOfBuffer * static_cast<U32>(ring->pixels_high_full_screen); k++)
      p[k] = SENTINEL;
    w.ScreenHistory.u16NextFreeColumn = 1000;
    // The rebuild starts from the window's own next free column, not its copy's.
    SonarViewInfo.Window[0].ScreenHistory.u16NextFreeColumn = 1000;
    StandardBeamGrayScaleTable.ePostProcessMode = POST_PROCESS_NONE;
    for (U32 a = 0; a < 256; a++) StandardBeamGrayScaleTable.acColor[a] = a < 100 ? BackGroundColor.load() : 0x0042;
  }
  // Stored pings in the last n columns of beam 1's store: a bottom echo from sample 315.
  void Store(U32 n, U32 nextFree = 20) {
    FULL_SCREEN_TSU* s = s_sBeamInfo[1].pTSUStore;
    s->u32NextFreeColumn = nextFree;
    for (TSU_STORE_COLUMN& c : s->aTsuStore) c.u8SampleFactor = 0;  // empty
    for (U32 k = 0; k < n; k++) {
      TSU_STORE_COLUMN& c = s->aTsuStore[(nextFree + TSU_COLUMNS - n + k) % TSU_COLUMNS];
      c.u8SampleFactor = 1;
      c.u32SamplesInStore = 2048;
      std::memset(c.au8Data, 0, 2048);
      std::memset(c.au8Data + 315, 200, 100);
      c.fDepthMetres = 6.0f;
    }
  }
  COLOR Ring(U32 column, U32 rowFromTop) const {
    const BITMAP* b = w.ScreenHistory.pBmp;
    return reinterpret_cast<const COLOR*>(b->pBuffer)[rowFromTop * b->__u32PixelWidthOfBuffer + column];
  }
  SONAR_WINDOW w{};
};

TEST_F(Rebuild, StoredPingsAreRebuiltAndEmptyColumnsLeftAlone) {
  Store(10);
  vTotalScreenUpdate(&w, 600, 1024, POST_PROCESS_NONE, FALSE);
  // The last W = 1024 columns end at ring column 999; the ten stored pings are its last ten.
  for (U32 r = 990; r < 1000; r++) {
    EXPECT_EQ(Ring(r, 300), BackGroundColor) << r;
    EXPECT_EQ(Ring(r, 400), 0x0042) << r;
    EXPECT_EQ(Ring(r, 599), BackGroundColor) << r;
  }
  // The bottom band starts at row 315 x 600 / 481 (393) within the stretch's rounding.
  U32 first = 0;
  while (first < 600 && Ring(995, first) != 0x0042) first++;
  EXPECT_NEAR(static_cast<double>(first), 393.0, 6.0);
  EXPECT_EQ(Ring(989, 400), SENTINEL);
  EXPECT_EQ(Ring(1000, 400), SENTINEL);
}

TEST_F(Rebuild, BottomBlackHoldsForFiveColumnsWithoutDepth) {
  Store(7);
  FULL_SCREEN_TSU* s = s_sBeamInfo[1].pTSUStore;
  s->aTsuStore[13].fDepthMetres = 0.5f;  // shallower than the upper range of 1 m
  w.fUpperDisplayedMetres = 1.0f;
  for (U32 k = 14; k < 20; k++) s->aTsuStore[k].fDepthMetres = 0.0f;
  StandardBeamGrayScaleTable.ePostProcessMode = POST_PROCESS_BOTTOM_BLACK;
  vTotalScreenUpdate(&w, 600, 1024, POST_PROCESS_BOTTOM_BLACK, FALSE);
  const COLOR black = gCOLOR_pcolColorTable[32];
  // Store column 13 is ring column 993; 994-998 keep the start, 999 has none.
  for (U32 r = 993; r <= 998; r++) EXPECT_EQ(Ring(r, 10), black) << r;
  EXPECT_NE(Ring(999, 10), black);
}

TEST_F(Rebuild, BottomLockWithABandShorterThanAStoredSampleDrawsAColumn) {
  Store(3);
  FULL_SCREEN_TSU* s = s_sBeamInfo[1].pTSUStore;
  for (U32 k = 17; k < 20; k++) {
    s->aTsuStore[k].u8SampleFactor = 35;
    s->aTsuStore[k].u32SmoothedDepthInSamples = 0;
  }
  w.u32UpperSample = 16;
  w.u32LowerSample = 3;
  vTotalScreenUpdate(&w, 600, 1024, POST_PROCESS_NONE, TRUE);
  EXPECT_NE(Ring(999, 10), SENTINEL);
}

TEST_F(Rebuild, ViewChangeStopsAtSixteenColumnsAndBeamSevenDrawsNothing) {
  Store(100);
  s_bChanged = TRUE;
  vTotalScreenUpdate(&w, 600, 1024, POST_PROCESS_NONE, FALSE);
  // The last 100 columns are store columns; the rebuild stopped after the first 16 of 1024.
  for (U32 r = 900; r < 1000; r++) EXPECT_EQ(Ring(r, 400), SENTINEL) << r;
  s_bChanged = FALSE;
  w.Beam = 7;
  vTotalScreenUpdate(&w, 600, 1024, POST_PROCESS_NONE, FALSE);
  EXPECT_EQ(Ring(999, 400), SENTINEL);
  w.Beam = 1;
  vTotalScreenUpdate(&w, 600, 100, POST_PROCESS_NONE, FALSE);
  EXPECT_EQ(Ring(950, 400), 0x0042);
}

// The other task lays the windows out while a rebuild runs: at the first poll the ring becomes
// a side view's vertical ring (600 columns of 1024 rows). The columns left in the rebuild
// (ring columns 900-999 of the 1024-wide shape) are no columns of the new shape: none is
// written, where the old rebuild wrote each into the following buffer lines.
BITMAP* s_pReshaped = nullptr;
BOOLEAN ReshapeAtFirstPoll(void) {
  if (s_pReshaped != nullptr) {
    BITMAP* b = s_pReshaped;
    b->pixels_wide = b->pixels_wide_full_screen = 600;
    b->pixels_high = b->pixels_high_full_screen = 1024;
    b->__u32PixelWidthOfBuffer = 600;
    b->__u32PixelHeightOfBuffer = 1024;
    COLOR* p = reinterpret_cast<COLOR*>(b->pBuffer);
    for (U32 k = 0; k < 600u * 1024u; k++) p[k] = SENTINEL;
    s_pReshaped = nullptr;
  }
  return FALSE;
}

TEST_F(Rebuild, ARingShapedAgainDuringTheRebuildTakesNoStaleColumn) {
  Store(100);
  s_pReshaped = w.ScreenHistory.pBmp;
  T_N_HISTORY_vSetViewChangedPoll(ReshapeAtFirstPoll);
  vTotalScreenUpdate(&w, 600, 1024, POST_PROCESS_NONE, FALSE);
  ASSERT_EQ(s_pReshaped, nullptr);  // the poll ran
  const COLOR* p = reinterpret_cast<const COLOR*>(w.ScreenHistory.pBmp->pBuffer);
  U32 changed = 0;
  for (U32 k = 0; k < 600u * 1024u; k++) changed += p[k] != SENTINEL;
  EXPECT_EQ(changed, 0u);
}

TEST_F(View2D, TheLiveStripLeavesAHistoryColumn) {
  EXPECT_EQ(T_N_HISTORY_u32LvsWidth(113, 1.0f, 1024), 113u);
  EXPECT_EQ(T_N_HISTORY_u32LvsWidth(85, 1.5f, 1024), 127u);
  EXPECT_EQ(T_N_HISTORY_u32LvsWidth(0, 1.0f, 1024), 0u);
  EXPECT_EQ(T_N_HISTORY_u32LvsWidth(5000, 1.0f, 1024), 0u);
  EXPECT_EQ(T_N_HISTORY_u32LvsWidth(113, 1000.0f, 1024), 1020u);
  EXPECT_EQ(T_N_HISTORY_u32LvsWidth(86, NAN, 1024), 0u);
  EXPECT_EQ(T_N_HISTORY_u32LvsWidth(86, -2.0f, 1024), 0u);
  EXPECT_EQ(T_N_HISTORY_u32LvsWidth(86, 1.0f, 3), 0u);
}

TEST_F(View2D, DualBeamLabelsAndIdsBeyondTheTable) {
  EXPECT_STREQ(T_N_HISTORY_pcDualBeamLeftLabel(200), "455 kHz");
  EXPECT_STREQ(T_N_HISTORY_pcDualBeamLeftLabel(36), "455 kHz");
}

// Frames of the full-screen view into a 1024 x 600 screen.
class Frames : public Rebuild {
 protected:
  void SetUp() override {
    Rebuild::SetUp();
    SonarViewInfo.Window[0] = w;
    SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
    SonarViewInfo.Window[0].u32UpperDigits = 0;
    SonarViewInfo.Window[0].u32LowerDigits = 30;
    SonarViewInfo.u32DepthLines = 3;
    SonarViewInfo.bColorIntensityBar = TRUE;
    SonarViewInfo.u32LVSWidth = 0;
    SonarViewInfo.LVSBeam = 1;
    SonarViewInfo.BottomView = POST_PROCESS_NONE;
    T_N_HISTORY_pCopies()->beamSelect = 1;
    T_N_HISTORY_pCopies()->fLvsWidthMultiplier = 1.0f;
    spec.currentLayer = SONAR_VIEW_PRIORITY;
    spec.activeWindow = SPLIT_FULL_WINDOW;
    spec.drawWindowType = SPLIT_FULL_WINDOW;
    spec.drawWindow = {0, 599, 1023, 0};
    spec.bExpedited = FALSE;
  }
  WINDOW_SPECIFICATION spec{};
};

TEST_F(Frames, TheFullScreenViewDrawsTheBarAndConsumesTheTrigger) {
  Store(10);
  Surface s;
  // The layout of the first frame is the test's own: the verification sees its layer already.
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
  T_N_HISTORY_vDrawFullScreenSonar(&s.bmp, &spec);
  EXPECT_FALSE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
  EXPECT_EQ(T_N_HISTORY_CursorWindow().s32ClipRight, 983);
  // The bar: entry 31 in the top 18 rows, entry 1 above the bottom 42, entry 0 there.
  EXPECT_EQ(s.At(1000, 599), gCOLOR_pcolColorTable[31]);
  EXPECT_EQ(s.At(1000, 582), gCOLOR_pcolColorTable[31]);
  EXPECT_EQ(s.At(1000, 581), gCOLOR_pcolColorTable[30]);
  EXPECT_EQ(s.At(1000, 42), gCOLOR_pcolColorTable[1]);
  EXPECT_EQ(s.At(1000, 41), gCOLOR_pcolColorTable[0]);
  EXPECT_EQ(s.At(1000, 0), gCOLOR_pcolColorTable[0]);
  EXPECT_EQ(s.At(1023, 300), gCOLOR_pcolColorTable[35]);
  EXPECT_EQ(s.At(985, 300), gCOLOR_pcolColorTable[131]);
}

TEST_F(Frames, ExpeditedFramesKeepTheTriggerAndAWindowWithoutRingDrawsNothing) {
  Surface s;
  spec.bExpedited = TRUE;
  T_N_HISTORY_vDrawFullScreenSonar(&s.bmp, &spec);
  EXPECT_TRUE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
  // No 2D beam: nothing.
  Surface n;
  T_N_HISTORY_pCopies()->beamSelect = SONAR_NO_BEAM;
  spec.bExpedited = FALSE;
  T_N_HISTORY_vDrawFullScreenSonar(&n.bmp, &spec);
  EXPECT_EQ(n.At(1000, 599), 0);
  EXPECT_TRUE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
}

TEST_F(Frames, AnOverlongLiveStripStillDrawsFrames) {
  Store(10);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
  for (U32 kind : {5000u, 113u, 85u, 86u}) {
    SonarViewInfo.u32LVSWidth = kind;
    T_N_HISTORY_pCopies()->fLvsWidthMultiplier = 1000.0f;
    Surface s;
    T_N_HISTORY_vDrawFullScreenSonar(&s.bmp, &spec);
    EXPECT_EQ(s.At(1000, 599), gCOLOR_pcolColorTable[31]) << kind;
  }
}

}  // namespace

namespace {

TEST_F(Rebuild, ReverseScrollRebuildsTheWholeRingAndBlendedColumnsStartBlank) {
  Store(200);
  vTotalScreenUpdate(&w, 600, 100, POST_PROCESS_NONE, FALSE);
  EXPECT_EQ(Ring(850, 400), SENTINEL);  // only the last 100 columns
  T_N_HISTORY_vSetReverseScroll(TRUE);
  vTotalScreenUpdate(&w, 600, 100, POST_PROCESS_NONE, FALSE);
  T_N_HISTORY_vSetReverseScroll(FALSE);
  // In reverse scroll W is the ring's width: ring column 850 shows its stored ping too.
  EXPECT_EQ(Ring(850, 400), 0x0042);
  Store(10);
  // A blended window: the empty store columns become the background.
  s_sBeamInfo[0].beamBlend = SONAR_NO_BEAM;
  s_sBeamInfo[1].beamBlend = 5;
  s_sBeamInfo[1].pfBlend = colorBlend200;
  SONAR_WINDOW b = w;
  b.Beam = 5;
  vTotalScreenUpdate(&b, 600, 1024, POST_PROCESS_NONE, FALSE);
  EXPECT_EQ(Ring(989, 400), BackGroundColor);
  EXPECT_EQ(Ring(995, 400), 0x0042);
  EXPECT_EQ(Ring(995, 100), BackGroundColor);
}

TEST_F(Frames, TheLiveStripAndTheBarNarrowTheHistory) {
  Store(10);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
  SonarViewInfo.bColorIntensityBar = FALSE;
  SonarViewInfo.u32LVSWidth = 113;
  Surface s;
  T_N_HISTORY_vDrawFullScreenSonar(&s.bmp, &spec);
  EXPECT_EQ(T_N_HISTORY_CursorWindow().s32ClipRight, 907);
  // With the remote pane and the bar: history 718 wide, the bar from 721.
  SonarViewInfo.bColorIntensityBar = TRUE;
  SonarViewInfo.u32LVSWidth = 0;
  T_N_HISTORY_vSetRemoteViewOn(TRUE);
  Surface r;
  T_N_HISTORY_vDrawFullScreenSonar(&r.bmp, &spec);
  T_N_HISTORY_vSetRemoteViewOn(FALSE);
  EXPECT_EQ(T_N_HISTORY_CursorWindow().s32ClipRight, 717);
  EXPECT_EQ(r.At(730, 599), gCOLOR_pcolColorTable[31]);
  EXPECT_EQ(r.At(757, 300), gCOLOR_pcolColorTable[35]);
}

TEST_F(Frames, ASplitPaneOnTheRightLeavesTheCursorWhileTheLeftIsActive) {
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY, 2);
  T_N_HISTORY_vSetCursorWindow({1, 2, 3, 4});
  spec.currentLayer = CHART_PLUS_2D_VIEW_PRIORITY;
  spec.drawWindowType = SPLIT_RIGHT_WINDOW;
  spec.activeWindow = SPLIT_LEFT_WINDOW;
  spec.drawWindow = {512, 599, 1023, 0};
  Surface s;
  T_N_HISTORY_vDrawSonarSplit(&s.bmp, &spec);
  EXPECT_EQ(T_N_HISTORY_CursorWindow().s32ClipLeft, 1);
  EXPECT_EQ(T_N_HISTORY_CursorWindow().s32ClipRight, 3);
  spec.activeWindow = SPLIT_RIGHT_WINDOW;
  T_N_HISTORY_vDrawSonarSplit(&s.bmp, &spec);
  EXPECT_EQ(T_N_HISTORY_CursorWindow().s32ClipLeft, 512);
}

}  // namespace

// ---- Approved pictures: the full-screen view and the dual-beam view drawn from a fixed
// synthetic store of 1044 columns in palette 3, compared pixel for pixel. With
// TOLVIN_APPROVE set (the target "view2d_approved") the pictures are written instead.
#include <cstdio>

#include "unit/snapshot/t_mmc_snapshot.h"
#include "unit/startup/t_startup.h"
#include "gfx/text/g_truetype.h"
#include "support/unit_run.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"

namespace {

BOOLEAN FileSink(void* context, const U8* bytes, U32 length) {
  return std::fwrite(bytes, 1, length, static_cast<FILE*>(context)) == length ? TRUE : FALSE;
}

class Approved : public Frames {
 protected:
  void SetUp() override {
    Frames::SetUp();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    COLOR_vSetStandardPalette();
    H_DATABASE_bUpdateValueU32(FCID("SSPL"), 3, 2);
    T_N_HISTORY_vSet2DColorTable(1);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 5, 10, POST_PROCESS_NONE, 0,
                                          GRAYSCALE_FLAGS_2D);
    // 1044 pings of a bottom rolling between samples 250 and 400, with marks above it.
    for (BEAM b : {0, 1}) {
      FULL_SCREEN_TSU* s = s_sBeamInfo[b].pTSUStore;
      s->u32NextFreeColumn = 0;
      for (U32 k = 0; k < TSU_COLUMNS; k++) {
        TSU_STORE_COLUMN& c = s->aTsuStore[k];
        c.u8SampleFactor = 1;
        c.u32SamplesInStore = 2048;
        std::memset(c.au8Data, 0, 2048);
        const U32 bottom = 325 + static_cast<U32>(75.0 * std::sin(k / 90.0)) + b * 4;
        for (U32 j = bottom; j < bottom + 60; j++) c.au8Data[j] = static_cast<U8>(255 - 3 * (j - bottom));
        for (U32 j = 0; j < 25; j++) c.au8Data[j] = static_cast<U8>(200 - 8 * j);
        if (k % 97 < 6) std::memset(c.au8Data + 150 + (k % 7) * 10, 180, 6);
        c.fDepthMetres = static_cast<float>(bottom * 26 * 1463 * 5e-7);
      }
    }
    SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
    w0.bTriggerTotalScreenUpdate = TRUE;
    SonarViewInfo.bZadiZA = FALSE;
  }
  void Check(const Surface& s, const char* name) {
    const std::string path = std::string(TOLVIN_SOURCE_DIR) + "/tests/sonar/approved/" + name;
    if (std::getenv("TOLVIN_APPROVE") != nullptr) {
      FILE* out = std::fopen(path.c_str(), "wb");
      ASSERT_NE(out, nullptr) << path;
      EXPECT_TRUE(T_MMC_bEncodePng(&s.bmp, FileSink, out, nullptr));
      std::fclose(out);
      return;
    }
    const TestPng png = TEST_ReadPng(path);
    ASSERT_EQ(png.width, 1024u) << path;
    ASSERT_EQ(png.height, 600u) << path;
    U32 differ = 0;
    for (S32 y = 0; y < SH; y++)
      for (S32 x = 0; x < SW; x++) differ += png.at(static_cast<U32>(x), static_cast<U32>(y)) != s.At(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0u) << name;
  }
};

TEST_F(Approved, FullScreenView) {
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
  Surface s;
  T_N_HISTORY_vDrawFullScreenSonar(&s.bmp, &spec);
  Check(s, "view2d.png");
}

TEST_F(Approved, DualBeamViewWithDataBoxes) {
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_DUAL_BEAM_VIEW_PRIORITY, 2);
  SonarViewInfo.Window[1] = SonarViewInfo.Window[0];
  SonarViewInfo.Window[1].Beam = 0;
  T_N_HISTORY_pCopies()->au32TransducerSelect[0] = 1;
  // Data boxes on with one readout chosen: the view starts at x 160.
  T_INFO_vStoreDataBoxOption(DATA_BOXES_ON);
  H_DATABASE_bUpdateValueU32(FCID("BXYZ"), 1, P_NORMAL);
  H_DATABASE_bUpdateEverythingU32(FCID("SIS2"), FCID("BXYZ"), P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
  ASSERT_EQ(T_INFO_u32XOrigin(), 160u);
  T_N_HISTORY_pCopies()->eDataBoxOption = 2;
  T_N_HISTORY_pCopies()->bAtLeastOneDataboxOn = TRUE;
  spec.currentLayer = SONAR_DUAL_BEAM_VIEW_PRIORITY;
  Surface s;
  T_N_HISTORY_vDrawDualBeamView(&s.bmp, &spec);
  T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
  // Halves 160-589 and 593-1023; the readout column in the background colour.
  EXPECT_EQ(s.At(100, 300), BackGroundColor);
  EXPECT_EQ(s.At(100, 590), BackGroundColor);
  Check(s, "view2d_dual.png");
}

}  // namespace

// ---- The corner windows over another view: the 2D window with its live strip, the
// down-looking window, and window sizes from the items that may hold anything.
#include "sonar/history/views/t_n_history_combo.h"
#include "gfx/image/g_icon.h"
#include "sonar/history/t_n_history_ring.h"

namespace {

class Combo : public Frames {
 protected:
  void SetUp() override {
    Frames::SetUp();
    Store(10);
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY, 2);
    spec.currentLayer = static_cast<LAYER_ID>(0);
    spec.drawWindow = {0, 599, 1023, 0};
    s_bSonarDoNotDisplayScale = FALSE;
  }
  void Size(U32 W, U32 H) {
    T_N_HISTORY_pCopies()->u32ComboViewSonarWindowWidth = W;
    T_N_HISTORY_pCopies()->u32ComboViewSonarWindowHeight = H;
  }
  static bool Drawn(const Surface& s, S32 x0, S32 x1, S32 y) {
    for (S32 x = x0; x <= x1; x++)
      if (s.At(x, y) != 0) return true;
    return false;
  }
};

TEST_F(Combo, ANarrowWindowSharesItsScaleBetweenHistoryAndColourStrip) {
  Size(170, 600);
  SonarViewInfo.u32LVSWidth = 85;
  SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
  Surface s;
  T_N_HISTORY_vDrawComboViewSonarOverlay(&s.bmp, &spec);
  EXPECT_FALSE(Drawn(s, 0, 853, 450));
  EXPECT_TRUE(Drawn(s, 854, 860, 450));
  EXPECT_TRUE(Drawn(s, 930, 935, 450));
  EXPECT_FALSE(Drawn(s, 936, 936, 520));  // the gap beside the separator
  EXPECT_FALSE(Drawn(s, 938, 939, 520));
  // The separator in entry 131 at 937, the strip from 940 to the screen's edge.
  EXPECT_EQ(s.At(937, 450), gCOLOR_pcolColorTable[131]);
  EXPECT_EQ(s.At(937, 0), gCOLOR_pcolColorTable[131]);
  EXPECT_TRUE(Drawn(s, 940, 940, 450));
  EXPECT_TRUE(Drawn(s, 1023, 1023, 450));
  EXPECT_FALSE(s_bSonarDoNotDisplayScale);
}

TEST_F(Combo, AStripAtLeastAsWideAsTheWindowIsAllThatIsDrawn) {
  Size(100, 600);
  SonarViewInfo.u32LVSWidth = 113;
  Surface s;
  T_N_HISTORY_vDrawComboViewSonarOverlay(&s.bmp, &spec);
  EXPECT_FALSE(Drawn(s, 0, 910, 450));
  EXPECT_TRUE(Drawn(s, 911, 1023, 450));
}

TEST_F(Combo, TheDownLookingWindowMarksThe360UnitStandingInForSideLooking) {
  Size(300, 400);
  // Without the stand-in: only the window from 724 on.
  Surface plain;
  T_N_HISTORY_vDrawComboViewDIOverlay(&plain.bmp, &spec);
  EXPECT_FALSE(Drawn(plain, 0, 723, 350));
  T_N_HISTORY_pCopies()->au32TransducerSelect[1] = 16;
  T_N_HISTORY_vSetSweepStandIn(TRUE, TRUE, 2);
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  Surface marked;
  T_N_HISTORY_vDrawComboViewDIOverlay(&marked.bmp, &spec);
  T_N_HISTORY_vSetSweepStandIn(FALSE, FALSE, 0);
  // The icon's lower left at (1026 - 300, 602 - 400): 28 x 28 there differ from the plain frame.
  U32 differ = 0;
  for (S32 y = 202; y < 230; y++)
    for (S32 x = 726; x < 754; x++) differ += plain.At(x, y) != marked.At(x, y) ? 1 : 0;
  EXPECT_GT(differ, 20u);
  for (S32 y = 0; y < 200; y++) EXPECT_EQ(plain.At(740, y), marked.At(740, y)) << y;
}

TEST_F(Combo, WindowSizesFromAnyItemValueStayOnTheScreen) {
  EXPECT_EQ(T_N_HISTORY_u32ComboWidth(5000), 1024u);
  EXPECT_EQ(T_N_HISTORY_u32ComboWidth(0), 1u);
  EXPECT_EQ(T_N_HISTORY_u32ComboHeight(0), 1u);
  EXPECT_EQ(T_N_HISTORY_u32ComboHeight(0xFFFFFFFFu), 600u);
  struct Case {
    U32 W, H, kind;
    S32 historyLeft;  // -1: no history
  };
  // 118 - 113 = 5 leaves one history column; 117 leaves none.
  const Case cases[] = {{5000, 0, 0, 0},     {5000, 0, 113, 0},  {0xFFFFFFFFu, 5000, 86, 0},
                        {118, 600, 113, 906}, {117, 600, 113, -1}, {1, 1, 0, 1023}, {3, 600, 85, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.W);
    Size(c.W, c.H);
    SonarViewInfo.u32LVSWidth = c.kind;
    SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
    Surface s;
    T_N_HISTORY_vDrawComboViewSonarOverlay(&s.bmp, &spec);
    T_N_HISTORY_vDrawComboViewDIOverlay(&s.bmp, &spec);
    EXPECT_GT(s.store.size(), 0u);
    if (c.historyLeft > 0) {
      bool any = false;
      for (S32 y = 0; y < 600; y++) any = any || Drawn(s, c.historyLeft, c.historyLeft, y);
      EXPECT_TRUE(any);
    }
  }
}

}  // namespace
