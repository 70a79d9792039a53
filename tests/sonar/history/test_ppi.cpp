// The 360 sweep display's model: placement of the disc for every layout and zoom, the pan
// offset across a zoom change, the width limit, the isolate fit, the sector test, the sweep
// line, the rebuild of the colour store and the isolate and find-home operations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_ping.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/sonar_seams.h"
#include "support/ppi_doubles.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

// Packs the four characters with p[0] in the lowest byte, so "PPIZ" becomes 0x5A495050. The inner
// cast to U8 keeps a negative char from being sign-extended over the higher bytes. The caller must
// pass at least four characters.
FOURCHARID Id(const char* p) {
  return static_cast<U32>(static_cast<U8>(p[0])) | static_cast<U32>(static_cast<U8>(p[1])) << 8 |
         static_cast<U32>(static_cast<U8>(p[2])) << 16 | static_cast<U32>(static_cast<U8>(p[3])) << 24;
}

// The state under test lives in globals, not in the fixture, so a value a test changes would leak
// into the next one unless SetUp puts it back. A new global used by these tests needs a starting
// value there too.
class Ppi : public ::testing::Test {
 protected:
  // The resets come before the values written below them, which form the known start: no sweep
  // setting, zoom 0 and a mounting angle of 0. The pod stays retracted, so tests that need it
  // deployed set the flag themselves.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetPPI();
    T_N_HISTORY_vResetPPIPing();
    TEST_vResetPPIRecord();
    SONAR_vSetSeams(&TEST_PPISeams());
    TEST_vIdentitySweepTable();
    // Entry k becomes 0x100 + k, so a colour tells which index drew it, and none equals the 0 of a
    // cleared bitmap. Index 35 gives 0x123 and index 36 gives 0x124.
    for (U32 k = 0; k < 256; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(0x100 + k);
    s_sBeamInfo[2].s8Gain = s_sBeamInfo[3].s8Gain = 0;
    SonarViewInfo.Window[PPI_SONAR_WINDOW].u32UpperSample = 0;
    SonarViewInfo.Window[PPI_SONAR_WINDOW].u32LowerSample = PPI_ROW_SAMPLES;
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = -1;
    s_MSSObject.s32SweepStartSaved = -1;
    s_MSSObject.s32SweepRangeSaved = 0;
    U("PPIZ", 0);
    S("YMHL", 0);
  }
  // Takes the test doubles out again, so a later fixture does not run against this one's record.
  void TearDown() override { SONAR_vSetSeams(nullptr); }
  static void U(const char* id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(Id(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void S(const char* id, S32 v) {
    H_DATABASE_bUpdateEverythingS32(Id(id), v, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  // The result of the fetch is ignored on purpose: a fetch that writes nothing leaves -12345678,
  // which matches no expected value and so fails the comparison.
  static S32 GetS(const char* id) {
    S32 s = -12345678;
    H_DATABASE_bFetchS32(Id(id), &s, nullptr, nullptr);
    return s;
  }
  // The rectangle is given as left, top, right, bottom with inclusive edges and y counted upwards,
  // so 0 to 1023 by 0 to 599 is 1024 x 600 pixels.
  static WINDOW_SPECIFICATION Full(LAYER_ID layer = SONAR_PPI_DISPLAY_VIEW_PRIORITY) {
    WINDOW_SPECIFICATION w{};
    w.currentLayer = layer;
    w.drawWindowType = SPLIT_FULL_WINDOW;
    w.drawWindow = {0, 599, 1023, 0};
    return w;
  }
  static TEST_PPI_RECORD& R() { return TEST_PPIRecord(); }
};

// The centre follows the layout, and the width follows layout and zoom. Layouts 2 and 3 mirror
// each other about y 300 (78 and 522), and 4 and 5 lie 256 pixels to either side of x 511.
TEST_F(Ppi, DiscPlacementForEveryLayoutAndZoom) {
  struct Case {
    U32 layout, zoom;
    PIXEL x, y;
    U32 width, samples;
  };
  // The sample count is the width plus 11 in these rows, for example 289 + 11 = 300. The outer
  // radius is the width plus the centre radius of 2: 291 around y 300 spans 9 to 591 and fits the
  // pane, while zoom 1 gives 363 and is cut off above and below.
  const Case cases[] = {
      {1, 0, 511, 300, 289, 300}, {1, 1, 511, 300, 361, 372}, {2, 0, 511, 78, 500, 511},
      {3, 0, 511, 522, 500, 511}, {4, 0, 767, 300, 718, 729}, {5, 0, 255, 300, 718, 729},
  };
  for (const Case& c : cases) {
    // The reset must come before the layout is set, because it puts the full layout back. It also
    // drops the previous row's radius, against which a zoom change would otherwise be worked out.
    T_N_HISTORY_vResetPPI();
    s_u32PPIViewOffset = c.layout;
    U("PPIZ", c.zoom);
    WINDOW_SPECIFICATION w = Full();
    vInitPPIDisplayDescriptor(&w);
    const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
    EXPECT_EQ(d.CenterX, c.x) << "layout " << c.layout << " zoom " << c.zoom;
    EXPECT_EQ(d.CenterY, c.y) << "layout " << c.layout << " zoom " << c.zoom;
    EXPECT_EQ(d.u32Width, c.width) << "layout " << c.layout << " zoom " << c.zoom;
    EXPECT_EQ(d.u32MaxSamples, c.samples) << "layout " << c.layout << " zoom " << c.zoom;
    EXPECT_EQ(d.u32CenterRadius, 2u);
  }
}

// The disc is centred in what is left of the pane: from 160 to 1023 the middle is 1183 / 2 = 591,
// where the whole pane gives 1023 / 2 = 511. The vertical centre does not move.
TEST_F(Ppi, DataBoxesMoveTheFullDiscRightOfTheReadouts) {
  T_N_HISTORY_pCopies()->eDataBoxOption = DATA_BOXES_ON;
  R().u32XOrigin = 160;
  WINDOW_SPECIFICATION w = Full();
  vInitPPIDisplayDescriptor(&w);
  EXPECT_EQ(s_PPIDisplayDescriptor.CenterX, 591);
  EXPECT_EQ(s_PPIDisplayDescriptor.CenterY, 300);
}

// The first call is needed to leave the zoom 0 radius behind, since the second one scales the
// offset by new radius over old. The radii include the centre: 289 + 2 = 291 and 361 + 2 = 363.
// The quotient 124.7 is cut to 124, not rounded.
TEST_F(Ppi, ZoomScalesThePanOffsetWithTheOuterRadii) {
  WINDOW_SPECIFICATION w = Full();
  vInitPPIDisplayDescriptor(&w);
  s_PPIDisplayDescriptor.s32CursorOffset = {100, 0};
  U("PPIZ", 1);
  vInitPPIDisplayDescriptor(&w);
  EXPECT_EQ(s_PPIDisplayDescriptor.s32CursorOffset.x, 124);  // 100 x 363 / 291
  EXPECT_EQ(s_PPIDisplayDescriptor.s32CursorOffset.y, 0);
  EXPECT_EQ(s_PPIDisplayDescriptor.CenterX, 511 + 124);
}

// The limits belong together: a width of 1077 plus the usual 11 gives 1088 samples. A wider disc
// would let a pixel's radius run past the end of its colour row.
TEST_F(Ppi, WidthNeverPassesWhatARowHoldsInAnyLayout) {
  for (U32 layout : {1u, 2u, 3u, 4u, 5u}) {
    T_N_HISTORY_vResetPPI();
    U("PPIZ", 6);
    WINDOW_SPECIFICATION w = Full();
    vInitPPIDisplayDescriptor(&w);  // zoom 6 in the full layout first
    s_u32PPIViewOffset = layout;
    // This call goes through a layout change at high zoom, so the limit is checked on that path
    // and not just on a first placement.
    vInitPPIDisplayDescriptor(&w);
    EXPECT_LE(s_PPIDisplayDescriptor.u32Width, 1077u) << layout;
    EXPECT_LE(s_PPIDisplayDescriptor.u32MaxSamples, 1088u) << layout;
    if (layout >= 4) {  // 1150 unlimited
      EXPECT_EQ(s_PPIDisplayDescriptor.u32Width, 1077u) << layout;
    }
  }
  // The loop has left layout 5 set, so this joins a wide layout with the largest zoom a U32 can
  // hold. The result must still be bounded.
  U("PPIZ", 0xFFFFFFFF);
  WINDOW_SPECIFICATION w = Full();
  vInitPPIDisplayDescriptor(&w);
  EXPECT_LE(s_PPIDisplayDescriptor.u32MaxSamples, 1088u);
}

// A sector runs backwards from its start: 222 less 444 is -222, so it lies evenly about step 0,
// which points up. The fit can therefore move the centre to the bottom of the pane and use nearly
// the whole height for the radius.
TEST_F(Ppi, IsolateFitStaysInsideThePaneAndStopsAfterThreeStepBacks) {
  s_MSSObject.SweepingSetting = ISOLATE_SWEEP_ON;
  s_MSSObject.s32SweepStart = 222;
  s_MSSObject.s32SweepRange = 444;
  WINDOW_SPECIFICATION w = Full();
  const POINT moved = {7, 7};
  for (int frame = 1; frame <= 4; frame++) {
    // A foreign offset is planted before each call to show whether the fit ran. Frames 1 to 3
    // replace it with (0, -296), and in frame 4 it survives.
    s_PPIDisplayDescriptor.s32IsolateCursorOffset = moved;
    vInitPPIDisplayDescriptor(&w);
    const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
    // The outer radius counts from the centre of the disc, so the centre radius of 2 is added: 591
    // + 2 = 593. With the centre at 300 - 296 = 4 the top lies at 597, inside the edge at 599.
    const S32 R0 = d.u32Width + 2;
    if (frame <= 3) {
      // The sector points up: the whole radius above the centre, nothing below.
      EXPECT_EQ(d.u32Width, 591u) << frame;
      EXPECT_LE(R0, 600);
      EXPECT_EQ(d.s32IsolateCursorOffset.x, 0) << frame;
      EXPECT_EQ(d.s32IsolateCursorOffset.y, -296) << frame;
      EXPECT_EQ(d.CenterY, 4);
      EXPECT_LE(d.CenterY + R0, 599);
      // The store must carry the same point as the descriptor, here (511, 4).
      EXPECT_EQ(GetS("ICPY"), 4);
      EXPECT_EQ(GetS("ICPX"), 511);
    } else {
      EXPECT_EQ(d.s32IsolateCursorOffset.x, moved.x) << "recomputed after three step-backs";
    }
  }
}

TEST_F(Ppi, SectorTestOverTheWholeTurn) {
  // These settings have no sector that limits the data, so the start and range of -1 from SetUp
  // must not matter. Passing p % 2 runs both values of the flag through the turn.
  for (U32 setting : {0u, 3u, 4u}) {
    s_MSSObject.SweepingSetting = setting;
    int inside = 0;
    for (S32 p = 0; p < PPI_SECTORS; p++) inside += bIsSectorInSweepArea(p, p % 2, 4) ? 1 : 0;
    EXPECT_EQ(inside, PPI_SECTORS) << setting;
  }
  struct Case {
    S32 start, range, pos;
    bool in;
  };
  // Both ends count as inside, and positions wrap at 1600. Start 100 with range 200 reaches back
  // to -100, which is 1500, so 1500 to 1599 and 0 to 100 are in while 1499 and 101 are just out.
  // Position -10 must be treated as 1590.
  const Case cases[] = {
      {100, 200, 1590, true}, {100, 200, 10, true},   {100, 200, 100, true},  {100, 200, 1500, true},
      {100, 200, 101, false}, {100, 200, 1499, false}, {500, 200, 300, true}, {500, 200, 299, false},
      {500, 200, 501, false}, {100, 200, -10, true},
  };
  for (U32 setting : {2u, 5u, 6u}) {
    s_MSSObject.SweepingSetting = setting;
    for (const Case& c : cases) {
      s_MSSObject.s32SweepStart = c.start;
      s_MSSObject.s32SweepRange = c.range;
      // Comparing with FALSE first turns the BOOLEAN into a plain bool, so a nonzero value other
      // than 1 would still match true.
      EXPECT_EQ(bIsSectorInSweepArea(c.pos, TRUE, 4) != FALSE, c.in)
          << "setting " << setting << " start " << c.start << " pos " << c.pos;
    }
  }
}

// The function keeps state between calls, so these five lines depend on their order. Position 6
// comes within the step of 4 before the start at 10 and releases the lock, but is not counted
// itself. From then on even 800, far from the start, counts.
TEST_F(Ppi, QuickSweepBeingSetCountsNothingUntilTheStartIsReached) {
  s_MSSObject.SweepingSetting = QUICK_SWEEP_SETTING;
  s_MSSObject.s32SweepStart = 10;
  EXPECT_FALSE(bIsSectorInSweepArea(1500, TRUE, 4));  // arms
  EXPECT_FALSE(bIsSectorInSweepArea(1590, TRUE, 4));
  EXPECT_FALSE(bIsSectorInSweepArea(6, TRUE, 4));     // 10 - 4: unlocks, still nothing
  EXPECT_TRUE(bIsSectorInSweepArea(10, TRUE, 4));
  EXPECT_TRUE(bIsSectorInSweepArea(800, TRUE, 4));
}

TEST_F(Ppi, SweepLineFollowsTheSettingAndTheSector) {
  // One U32 holds two 16-bit pixels, hence half as many elements as pixels.
  std::vector<U32> store(1024 * 600 / 2, 0);
  BITMAP bmp{};
  TEST_vBitmapOver(&bmp, &store, 1024, 600);
  // Memory starts with the top row while y counts upwards, so the row is 599 - y. The even pixel
  // sits in the low half: (511, 500) is pixel 99 x 1024 + 511 = 101887, which is odd and so comes
  // from the high half of store[50943].
  auto at = [&](S32 x, S32 y) {
    const size_t i = static_cast<size_t>(599 - y) * 1024 + static_cast<size_t>(x);
    return static_cast<COLOR>(i % 2 == 0 ? store[i / 2] & 0xFFFF : store[i / 2] >> 16);
  };
  WINDOW_SPECIFICATION w = Full();
  // The line takes its centre and length from the descriptor. With centre (511, 300) and outer
  // radius 291, a probe 200 pixels out lies well on the line.
  vInitPPIDisplayDescriptor(&w);
  // The colour is more than looks here: it is the one argument that tells the moving line from an
  // edge line in the quick sweep check below.
  const COLOR ring = gCOLOR_pcolColorTable[35], edge = gCOLOR_pcolColorTable[36];
  // Setting 0: a whole diameter, straight up and down at step 0.
  T_N_HISTORY_vDrawPPISweepLine(&bmp, 0, ring);
  EXPECT_EQ(at(511, 300 + 200), ring);
  EXPECT_EQ(at(511, 300 - 200), ring);
  EXPECT_EQ(at(512, 300 + 200), ring);  // the shifted copies
  // Setting 4: a radius only; step 400 points right.
  std::fill(store.begin(), store.end(), 0);
  s_MSSObject.SweepingSetting = ISOLATE_SWEEP_ON;
  T_N_HISTORY_vDrawPPISweepLine(&bmp, 400, ring);
  EXPECT_EQ(at(511 + 200, 300), ring);
  EXPECT_EQ(at(511 - 200, 300), 0);
  // Outside a quick sweep's sector the moving line is left out, an edge line is not.
  std::fill(store.begin(), store.end(), 0);
  s_MSSObject.SweepingSetting = QUICK_SWEEP_ON;
  s_MSSObject.s32SweepStart = 100;
  // The sector runs from 100 back to 50, so step 800, straight down, lies outside it.
  s_MSSObject.s32SweepRange = 50;
  T_N_HISTORY_vDrawPPISweepLine(&bmp, 800, ring);
  EXPECT_EQ(at(511, 300 - 200), 0);
  T_N_HISTORY_vDrawPPISweepLine(&bmp, 800, edge);
  EXPECT_EQ(at(511, 300 - 200), edge);
  // The hidden line and locked data draw nothing.
  std::fill(store.begin(), store.end(), 0);
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  s_bMSSSweepLineHide = TRUE;
  T_N_HISTORY_vDrawPPISweepLine(&bmp, 0, ring);
  EXPECT_EQ(at(511, 300 + 200), 0);
  // The hide flag is cleared before the lock is set, so the last check depends on the lock alone.
  s_bMSSSweepLineHide = FALSE;
  s_bMSSDataLocked = TRUE;
  T_N_HISTORY_vDrawPPISweepLine(&bmp, 0, edge);
  EXPECT_EQ(at(511, 300 + 200), 0);
}

// The identity sweep table and the zero gain from SetUp let stored values come out unchanged, so
// the expected colours can be worked out straight from the 100 and 20 stored here.
TEST_F(Ppi, RebuildAveragesNeighbouringBearingsOnlyForCoarseSteps) {
  s_bMSSDeployed = s_bMSSConnected = TRUE;
  s_PPIDisplayDescriptor.u32MaxSamples = 300;
  TEST_vStorePPIColumn(10, 100);
  TEST_vStorePPIColumn(11, 20);
  // Bearing 10 is the current sector and keeps its 100 for both factors. Averaged with the empty
  // bearing 9 it would read 50.
  s_s32PPISector = 10;
  struct Case {
    U32 factor;
    COLOR row11, row12;
  };
  // Coarse steps: (this + previous) >> 1 with the previous bearing's own values.
  // Every bearing is read back from the store on each rebuild: none keeps the mark.
  constexpr COLOR MARK = 0xEEEE;
  // Looks at the first sample of each row only, which is enough because the mark is planted there.
  // 0xEEEE cannot come from the small values stored in this test.
  auto marked = [] {
    int n = 0;
    for (S32 r = 0; r < PPI_SECTORS; r++) n += s_aPPIColorData[r][0] == MARK;
    return n;
  };
  // With factor 4, row 11 is (20 + 100) >> 1 = 60 and row 12 is (0 + 20) >> 1 = 10. Had row 12
  // used the averaged 60 instead of the stored 20, it would be 30. With factor 2 the stored 20 and
  // 0 stand.
  for (const Case& c : {Case{2, 20, 0}, Case{4, 60, 10}}) {
    s_u32PPISectorStepFactor = c.factor;
    s_bPPIDisplayReset = TRUE;
    for (auto& row : s_aPPIColorData) row[0] = MARK;
    T_N_HISTORY_vRecalculateMSSData();
    EXPECT_EQ(marked(), 0) << c.factor;
    EXPECT_EQ(s_aPPIColorData[10][0], 100) << c.factor;
    EXPECT_EQ(s_aPPIColorData[10][299], 100) << c.factor;
    EXPECT_EQ(s_aPPIColorData[11][150], c.row11) << c.factor;
    EXPECT_EQ(s_aPPIColorData[12][0], c.row12) << c.factor;
    // The rebuild takes the request back itself; a flag left set would ask for the same work
    // again.
    EXPECT_FALSE(s_bPPIDisplayReset);
  }
  // Retracted: nothing rebuilt.
  s_bMSSDeployed = FALSE;
  // The store now differs from the colour row, so a rebuild that ran by mistake would turn the 100
  // in row 10 into a 7.
  TEST_vStorePPIColumn(10, 7);
  for (S32 r = 0; r < PPI_SECTORS; r++)
    if (r != 10) s_aPPIColorData[r][0] = MARK;
  T_N_HISTORY_vRecalculateMSSData();
  EXPECT_EQ(s_aPPIColorData[10][0], 100);
  EXPECT_EQ(marked(), PPI_SECTORS - 1);
}

// A refused key records "sema 101" and an accepted one "sema 100". Comparing the whole call list
// also proves that nothing else was called, such as clearing the menus on a refusal.
TEST_F(Ppi, FindHomeNeedsADeployedPod) {
  T_N_HISTORY_vFindHome();
  EXPECT_EQ(R().calls, std::vector<std::string>({"sema 101"}));
  s_bMSSDeployed = TRUE;
  R().calls.clear();
  T_N_HISTORY_vFindHome();
  EXPECT_EQ(R().calls, std::vector<std::string>({"sema 100", "clear menus"}));
  BOOLEAN b = FALSE;
  // The request itself goes out through the store, as the flag YHM1.
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(Id("YHM1"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
}

TEST_F(Ppi, IsolatePlacementStartsOnTheBowWithoutASavedSector) {
  s_bMSSDeployed = TRUE;
  T_N_HISTORY_pCopies()->u32SystemState = STATE_SIMULATION;
  // The angle is in degrees and a turn has 1600 steps: 90 x 1600 / 360 = 400.
  S("YMHL", 90);  // 400 steps
  // A pan and a side layout are set first, to show that placing a sector drops both.
  s_PPIDisplayDescriptor.s32CursorOffset = {40, 40};
  s_u32PPIViewOffset = PPI_VIEW_LEFT;
  T_N_HISTORY_vSetIsolateSweepArea();
  EXPECT_EQ(s_MSSObject.SweepingSetting.load(), ISOLATE_SWEEP_SETTING);
  // Without a saved sector, 222 and 444 put the sector evenly about step 0. The motor works in its
  // own steps, so its start below is 222 + 400 = 622 while the range is unchanged.
  EXPECT_EQ(s_MSSObject.s32SweepStart.load(), 222);
  EXPECT_EQ(s_MSSObject.s32SweepRange.load(), 444);
  EXPECT_EQ(s_MSSObject.s32SweepStartSaved, 222);
  EXPECT_EQ(s_PPIDisplayDescriptor.s32CursorOffset.x, 0);
  EXPECT_EQ(s_u32PPIViewOffset.load(), static_cast<U32>(PPI_VIEW_FULL));
  EXPECT_EQ(R().calls, std::vector<std::string>({"sema 100", "clear menus", "keys+ 520"}));
  const PPI_MOTOR_STATE motor = H_PPI_MOTOR_GetState();
  EXPECT_TRUE(motor.bSweepAreaOn);
  EXPECT_EQ(motor.s32SweepAreaStart, 622);
  EXPECT_EQ(motor.s32SweepAreaRange, 444);
  // Refused while being placed, and for a retracted pod: the motor keeps its full turn.
  R().calls.clear();
  // The motor is returned to the full turn here, so the last check shows that neither refused call
  // set a sector again.
  H_PPI_MOTOR_vReturnFullSweep();
  T_N_HISTORY_vSetIsolateSweepArea();
  // The setting is switched off before the second attempt, so that the retracted pod is the only
  // reason left to refuse.
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  s_bMSSDeployed = FALSE;
  T_N_HISTORY_vSetIsolateSweepArea();
  EXPECT_EQ(R().calls, std::vector<std::string>({"sema 101", "sema 101"}));
  EXPECT_FALSE(H_PPI_MOTOR_GetState().bSweepAreaOn);
}

TEST_F(Ppi, CreatingAndClearingAnIsolatedSector) {
  S("YMHL", -90);  // -400 steps
  s_MSSObject.s32SweepStart = 300;
  s_MSSObject.s32SweepRange = 100;
  T_N_HISTORY_vCreateIsolateSweepArea();
  // The second call is deliberate: the menu items counted below must still have been added just
  // once.
  T_N_HISTORY_vCreateIsolateSweepArea();
  EXPECT_EQ(GetS("YASS"), 4);
  // The start is written in the pod's steps and wrapped into the turn, since -100 is not a valid
  // position.
  EXPECT_EQ(GetS("YISS"), 1500);  // 300 - 400 + 1600
  EXPECT_EQ(GetS("YISR"), 100);
  EXPECT_EQ(GetS("YISO"), 1);
  EXPECT_EQ(R().count("menu+ Resume Full Sweep 24 1 60"), 1);
  EXPECT_EQ(R().count("menu+ Resume Full Sweep 30 3 59"), 1);
  EXPECT_EQ(R().count("menu+ Resume Full Sweep 56 3 59"), 1);
  R().calls.clear();
  T_N_HISTORY_pCopies()->u32SystemState = 2;  // running normally: the pod's items, not the motor model
  U("PPIZ", 3);
  // The model is given a sector that must survive the resume: outside the simulation only the
  // store items are written, and the motor model is left alone.
  H_PPI_MOTOR_vSetSweepArea(300, 100);
  T_N_HISTORY_vResumeFullSweep();
  EXPECT_TRUE(H_PPI_MOTOR_GetState().bSweepAreaOn);
  // The order is part of the check, and the three menu items removed are those added when the
  // sector was created.
  EXPECT_EQ(R().calls, std::vector<std::string>({"sleep 2", "keys- 8", "menu- Resume Full Sweep 24 1",
                                                 "menu- Resume Full Sweep 30 3", "menu- Resume Full Sweep 56 3",
                                                 "clear menus"}));
  EXPECT_EQ(GetS("YISO"), 0);
  EXPECT_EQ(GetS("YISS"), 0);
  EXPECT_EQ(GetS("YASS"), 0);
  U32 z = 9;
  H_DATABASE_bFetchU32(Id("PPIZ"), &z, nullptr, nullptr);
  EXPECT_EQ(z, 0u);
  EXPECT_EQ(s_MSSObject.s32SweepStart.load(), -1);
  EXPECT_EQ(s_MSSObject.s32SweepDisplayStart.load(), -1600);
  // In the simulation the motor returns to the full turn.
  R().calls.clear();
  T_N_HISTORY_pCopies()->u32SystemState = STATE_SIMULATION;
  H_PPI_MOTOR_vSetSweepArea(300, 100);
  // Clearing on its own records no keys, menus or sounds; those belong to the resume above. A
  // start of -1800 with range 0 is the motor's state without a sector.
  T_N_HISTORY_vClearIsolateSweepArea();
  EXPECT_TRUE(R().calls.empty());
  const PPI_MOTOR_STATE motor = H_PPI_MOTOR_GetState();
  EXPECT_FALSE(motor.bSweepAreaOn);
  EXPECT_EQ(motor.s32SweepAreaStart, -1800);
  EXPECT_EQ(motor.s32SweepAreaRange, 0);
}

}  // namespace
