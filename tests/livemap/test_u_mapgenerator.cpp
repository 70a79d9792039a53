// The tile mapper: weights, gridding of single soundings, interpolation, smoothing, shaving,
// publication into the shared grid and the cancel of a running job.
#include "livemap/u_mapgenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "support/livemap_fixture.h"

namespace {

// Runs the tile mapper on a few hand-laid soundings and compares both the working sub-map and the
// published grid with exact values. A job follows a fixed order: Job fills the global MapGenerator
// and calls Setup, Grid repeats the gridder until it reports the end, and Finalize fills, smooths
// and publishes into ZrShmGrid. Because that state is global, the fixture initialises it again
// before each test and prepares mapping around one position. Depths are stored as 80 units per
// metre, with -1 for an empty cell.
constexpr double kLat = 45.0, kLon = 10.0;

class Mapper : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVE_vInstallDoubles();
    U_MAPGENERATOR_vInit();
    U_MAPGENERATOR_vMappingPrepare(kLat, kLon);
  }
  // A full-map job of the given points (decimetres from the sub-tile centre) on sub-tile k.
  static void Job(int k, const std::vector<std::array<float, 4>>& pts, bool bt = false) {
    MapGenerator_Struct& g = MapGenerator;
    g.s16TileProcessing = static_cast<S16>(k);
    g.bLocalUpdate = FALSE;
    g.s32MapperDataIndex = 0;
    // Positions are cut to whole decimetres, while the depth p[2] is in metres and p[3] is the
    // bottom type, -1 for none. The points must be in place before Setup, which works out the
    // job's extent.
    for (const auto& p : pts) {
      S32 i = g.s32MapperDataIndex++;
      g.s32MapDataX[i] = static_cast<S32>(p[0]);
      g.s32MapDataY[i] = static_cast<S32>(p[1]);
      g.fMapDataDpt[i] = p[2];
      g.fMapDataBT[i] = p[3];
    }
    g.bSubTileHasBTData = bt ? TRUE : FALSE;
    g.bThreadCancelFlag = FALSE;
    U_MAPGENERATOR_vTileMapper_V2_Setup();
  }
  static void Grid() {
    // The gridder returns false when its time budget runs out with columns left, so it has to be
    // called again until it returns true.
    while (!U_MAPGENERATOR_bTileMapper_V2_RunGridder(80)) {
    }
  }
  // Returns a copy, since the current buffer may change with the next publication and a kept
  // pointer could not serve as a before-and-after comparison.
  static std::vector<S16> Current() {
    const S16(*d)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
    return std::vector<S16>(&d[0][0], &d[0][0] + ZRSHM_CELLS * ZRSHM_CELLS);
  }
};

TEST_F(Mapper, WeightTableTellingValues) {
  const S32* w = MapGenerator.s32IDWeights;
  EXPECT_EQ(w[0], 45311083);
  EXPECT_EQ(w[12], 45311083);
  EXPECT_EQ(w[13], 45311083);
  EXPECT_EQ(w[50], 27496249);
  EXPECT_EQ(w[113], 9359226);
  // The table is flat at its start, but its tail falls with the square of the index: from 1250 to
  // 5000 the index grows fourfold and the weight drops sixteenfold, 847871 to 52991.
  EXPECT_EQ(w[1250], 847871);
  EXPECT_EQ(w[5000], 52991);
  EXPECT_EQ(w[11249], 10469);
}

TEST_F(Mapper, OneSoundingMakesCellsWithinTwentyMetres) {
  Job(0, {{0, 0, 5.0f, -1}});
  // The sounding sits in cell 104, so the extent runs from 104 - 20 = 84 to 125, one past 104 +
  // 20.
  EXPECT_EQ(MapGenerator_Tile.s16xmin, 84);
  EXPECT_EQ(MapGenerator_Tile.s16xmax, 125);
  Grid();
  const auto& a = MapGenerator.s16SubArrayA;
  EXPECT_EQ(a[104][104], 400);
  int near = 0;
  for (int x = 84; x < 125; x += 2) {
    for (int y = 84; y < 125; y += 2) {
      // The radius is strict: a cell exactly 20 m away, such as (84, 104) or (116, 120) with 144 +
      // 256 = 400, stays empty. Steps of two visit just the cells that the gridder computes.
      int d2 = (x - 104) * (x - 104) + (y - 104) * (y - 104);
      if (d2 < 400) {
        EXPECT_TRUE(a[x][y] == 400 || a[x][y] == 399) << x << "," << y << " " << a[x][y];
        ++near;
      } else {
        EXPECT_EQ(a[x][y], -1) << x << "," << y;
      }
    }
  }
  // Keeps the loop from passing on empty cells alone; 305 of the visited cells lie inside the
  // radius.
  EXPECT_GT(near, 300);
  EXPECT_EQ(a[105][104], -1);  // not gridded: filled in the finish
}

TEST_F(Mapper, MeansOfSoundingsAndShoreline) {
  // The second case is no plain mean: 0 m and 2 m at one spot give 40 units, or 0.5 m, as if the
  // zero depth counted three times, 2 / (3 + 1).
  struct Case {
    std::vector<std::array<float, 4>> pts;
    S16 cell;
  } cases[] = {
      {{{0, 0, 4.0f, -1}, {0, 0, 6.0f, -1}}, 400},
      {{{0, 0, 0.0f, -1}, {0, 0, 2.0f, -1}}, 40},
      {{{0, 0, 0.0f, -1}, {40, 0, 0.0f, -1}}, -1},  // shoreline alone makes no cell
  };
  for (const Case& c : cases) {
    Job(0, c.pts);
    Grid();
    EXPECT_EQ(MapGenerator.s16SubArrayA[104][104], c.cell);
  }
  Job(0, {{0, 0, 0.0f, -1}, {40, 0, 0.0f, -1}});
  Grid();
  for (int x = 0; x < MAPGEN_SUBMAP; ++x)
    for (int y = 0; y < MAPGEN_SUBMAP; ++y) ASSERT_EQ(MapGenerator.s16SubArrayA[x][y], -1);
}

TEST_F(Mapper, FinishFillsSmoothsAndShaves) {
  // Setup opens the job that Finalize needs. The gridder is left out and the sub-map written by
  // hand, so the results below come from the finish alone.
  Job(0, {{0, 0, 5.0f, -1}});
  MapGenerator_Struct& g = MapGenerator;
  for (int x = 0; x < MAPGEN_SUBMAP; ++x)
    for (int y = 0; y < MAPGEN_SUBMAP; ++y) g.s16SubArrayA[x][y] = -1;
  g.s16SubArrayA[90][90] = 321;  // alone
  g.s16SubArrayA[110][110] = 5;  // shallower than 0.125 m after any mean
  g.s16SubArrayA[112][110] = 9;
  g.s16SubArrayA[100][120] = 100;
  g.s16SubArrayA[102][120] = 300;  // the gap between them is filled, then smoothed
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  const S16(*d)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  // The frame cells of sub-tile 0 start at 406 and the sub-map has a margin of 3 cells before
  // them, so sub-map cell 104 lands on 406 - 3 + 104 = 507.
  const int off = 406 - 3;  // sub-map to frame for sub-tile 0
  EXPECT_EQ(d[90 + off][90 + off], 321);
  EXPECT_EQ(d[89 + off][90 + off], -1);
  EXPECT_EQ(d[110 + off][110 + off], -1);
  EXPECT_EQ(d[111 + off][110 + off], -1);
  // Row 120: 100, (100 + 300) / 2 = 200, 300; forward along x: 150, 225; backward: 187, 143.
  EXPECT_EQ(d[100 + off][120 + off], 143);
  // Each pass averages a cell with the smoothed one before it and drops the half: backward, (150 +
  // 225) / 2 = 187, then (100 + 187) / 2 = 143.
  EXPECT_EQ(d[101 + off][120 + off], 187);
  EXPECT_EQ(d[102 + off][120 + off], 225);
  for (int x = 0; x < ZRSHM_CELLS; ++x)
    for (int y = 0; y < ZRSHM_CELLS; ++y) ASSERT_FALSE(d[x][y] >= 0 && d[x][y] <= 9) << x << "," << y;
}

TEST_F(Mapper, SubTilesPublishIntoTheirFrameCells) {
  MapGenerator_Struct& g = MapGenerator;
  // Make the other buffer hold something that the first publication must clear.
  g.s32CurrentArray = SOUNDMESH_DATA_ARRAY_1;
  ZrShmGrid.s16Depth0[10][10] = 777;
  // Points 110 m out on both diagonals stretch the extent past the sub-tile's 203 cells, so the
  // published range is clipped to the whole sub-tile.
  const std::vector<std::array<float, 4>> wide = {{-1100, -1100, 5, -1}, {1100, 1100, 5, -1}, {0, 0, 5, -1}};
  Job(0, wide);
  Grid();
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), 10u);
  EXPECT_EQ(ZrShmGrid.s32CurrentArray.load(), 0);
  EXPECT_EQ(ZrShmGrid.s16Depth0[10][10], -1);
  // Ranges are x from, x to, y from, y to, with the end excluded: 609 - 406 = 203 cells.
  EXPECT_EQ(std::vector<S16>(ZrShmGrid.s16UpdateRangeLast, ZrShmGrid.s16UpdateRangeLast + 4),
            (std::vector<S16>{406, 609, 406, 609}));
  EXPECT_EQ(ZRSHM_pCurrentDepth()[507][507], 400);
  EXPECT_TRUE(ZrShmGrid.bValid);
  EXPECT_FALSE(ZrShmGrid.bSurfaceIsRawData);
  Job(20, wide);
  Grid();
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), 11u);
  EXPECT_EQ(std::vector<S16>(ZrShmGrid.s16UpdateRangeLast, ZrShmGrid.s16UpdateRangeLast + 4),
            (std::vector<S16>{0, 203, 0, 203}));
  // The total is the box around both publications, so it also spans cells that neither job wrote.
  EXPECT_EQ(std::vector<S16>(ZrShmGrid.s16UpdateRangeTotalInTile, ZrShmGrid.s16UpdateRangeTotalInTile + 4),
            (std::vector<S16>{0, 609, 0, 609}));
  EXPECT_EQ(ZRSHM_pCurrentDepth()[101][101], 400);  // the centre of the north-west tile
  // Row 507 is the centre at one metre per row: row 0 lies 507 m north of it and row 1023 lies 516
  // m south.
  EXPECT_NEAR(ZrShmGrid.dLat[0] - kLat, 507 / MAPGEN_M_PER_DEG, 1e-9);
  EXPECT_NEAR(kLat - ZrShmGrid.dLat[2], 516 / MAPGEN_M_PER_DEG, 1e-9);
}

TEST_F(Mapper, LocalUpdateIsClippedAtTheEastEdge) {
  MapGenerator_Struct& g = MapGenerator;
  g.bMapAvailable = TRUE;
  g.s32CurrentArray = 0;
  // Job would clear bLocalUpdate, so the fields are filled by hand. The shift puts the sounding at
  // column 507 + 490 = 997; the range starts 25 cells west of it, and the same reach east would
  // pass the end at 1015.
  g.s32LUDeltaX = 490;
  g.s32LUDeltaY = 0;
  g.bLocalUpdate = TRUE;
  g.s32MapperDataIndex = 1;
  g.s32MapDataX[0] = 0;
  g.s32MapDataY[0] = 0;
  g.fMapDataDpt[0] = 5;
  g.fMapDataBT[0] = -1;
  U_MAPGENERATOR_vTileMapper_V2_Setup();
  Grid();
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  EXPECT_EQ(ZrShmGrid.s16UpdateRangeLast[1], 1015);
  EXPECT_EQ(ZrShmGrid.s16UpdateRangeLast[0], 406 + 490 + 79 - 3);
  EXPECT_EQ(ZRSHM_pCurrentDepth()[1014][507], 400);
  EXPECT_EQ(ZRSHM_pCurrentDepth()[1015][507], -1);
}

// A job cancelled while it grids is closed: finishing it afterwards publishes nothing.
TEST_F(Mapper, CancelledJobIsNeverPublished) {
  Job(0, {{-1100, -1100, 5, -1}, {1100, 1100, 5, -1}, {0, 0, 5, -1}});
  Grid();
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  const std::vector<S16> before = Current();
  const U32 seq = ZrShmGrid.u32SequencyNo;
  const std::vector<S16> ranges(ZrShmGrid.s16UpdateRangeLast, ZrShmGrid.s16UpdateRangeLast + 4);
  // Another sub-tile and another depth, so that anything leaking from this job would show up
  // against the saved grid and range.
  Job(1, {{-1100, -1100, 9, -1}, {1100, 1100, 9, -1}});
  EXPECT_FALSE(U_MAPGENERATOR_bTileMapper_V2_RunGridder(-1));  // one column, then out of time
  EXPECT_FALSE(U_MAPGENERATOR_bTileMapper_V2_RunGridder(-1));
  U_MAPGENERATOR_vCancelMapping();
  // True here means there is nothing left to grid, not that the job succeeded. A loop like Grid
  // therefore ends after a cancel, and Finalize has to refuse the closed job itself.
  EXPECT_TRUE(U_MAPGENERATOR_bTileMapper_V2_RunGridder(80));
  EXPECT_EQ(MapGenerator.s16TileNext, 1000);
  EXPECT_FALSE(MapGenerator.bThreadOn);
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), seq);
  EXPECT_EQ(std::vector<S16>(ZrShmGrid.s16UpdateRangeLast, ZrShmGrid.s16UpdateRangeLast + 4), ranges);
  EXPECT_EQ(Current(), before);
}

TEST_F(Mapper, InvalidationMarksThePublishedCopy) {
  // No job runs here: the invalidation acts on the shared copy directly, while the generator's own
  // counter reads 0.
  U_MAPGENERATOR_vInvalidateZRLayer();
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), 10u);
  EXPECT_EQ(MapGenerator.u32SequenceNo, 0u);
  EXPECT_FALSE(ZrShmGrid.bValid);
}

}  // namespace
