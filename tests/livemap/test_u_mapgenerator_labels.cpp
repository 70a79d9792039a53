// Depth labels: the cell layout, the test of one point (strictly above the level, gradient
// samples, the refinement and its zero difference), the ring search and its start, the label
// spacing by unit, the water-level offset and cells outside the written area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/store/h_database.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "support/livemap_overlay.h"

namespace {

void s_vLatest(int x, int y, S16 v) { s16LatestSmxDepthBufferV2[y * 1024 + x] = v; }
void s_vLatestFill(S16 v) { std::fill(std::begin(s16LatestSmxDepthBufferV2), std::end(s16LatestSmxDepthBufferV2), v); }

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVE_vGridReset();
    U_MAPGENERATOR_vInitSoundmeshRendering();
    U_MAPGENERATOR_vSetLastLabelStart(15, 15);
  }
  SMX_DEPTH_LABEL label{};
};

TEST_F(Labels, CellLayout) {
  LiveOverlay ovl;
  const SMX_DEPTH_LABEL& first = ovl.o->MapLabels.eDepthLabels[0][0];
  const SMX_DEPTH_LABEL& last = ovl.o->MapLabels.eDepthLabels[25][25];
  EXPECT_EQ(first.s32StartX, 9);
  EXPECT_EQ(first.s32EndX, 39);
  EXPECT_EQ(first.s32StartY, 9);
  EXPECT_EQ(first.s32EndY, 39);
  EXPECT_EQ(last.s32StartX, 984);
  EXPECT_EQ(last.s32EndX, 1014);
  EXPECT_EQ(ovl.o->MapLabels.eDepthLabels[1][2].s32StartX, 48);
  EXPECT_EQ(ovl.o->MapLabels.eDepthLabels[1][2].s32StartY, 87);
  EXPECT_TRUE(first.bNeedUpdate);
  EXPECT_FALSE(first.bIsValid);
}

// A point of 70 counts with spacing 80: the level is 80; a neighbour must be above it.
TEST_F(Labels, ANeighbourEqualToTheLevelDoesNotQualify) {
  struct Case {
    S16 east;
    bool found;
  };
  for (const Case& c : {Case{80, false}, Case{81, true}}) {
    s_vLatestFill(70);
    s_vLatest(101, 100, c.east);
    EXPECT_EQ(U_MAPGENERATOR_bCheckDepth(100, 100, &label, 0, 0, 80.0) != FALSE, c.found) << c.east;
  }
  // Found: on the cell, moved east onto the crossing: 10 x 100 + (80 - 70) x 10 / (81 - 70) = 1009.
  EXPECT_EQ(label.s32LabelX, 100);
  EXPECT_EQ(label.s32LabelX10, 1009);
  EXPECT_EQ(label.s32LabelY10, 1000);
  EXPECT_DOUBLE_EQ(label.dDepth, 70 * 0.0125);
}

// The refinement by neighbour order (north, south, west, east) and the text direction.
TEST_F(Labels, RefinementAndDirection) {
  s_vLatestFill(-1);
  // A slope deepening to the north: v = 100 + 10 per row north of row 200.
  for (int y = 150; y <= 250; y++)
    for (int x = 150; x <= 250; x++) s_vLatest(x, y, static_cast<S16>(100 + 10 * (200 - y)));
  // At (200, 198): c = 120, level 160 with spacing 80, north 130: no.
  EXPECT_FALSE(U_MAPGENERATOR_bCheckDepth(200, 198, &label, 0, 0, 80.0));
  // At (200, 195) with spacing 155: c = 150, level 155, north 160 above it: found.
  ASSERT_TRUE(U_MAPGENERATOR_bCheckDepth(200, 195, &label, 0, 0, 155.0));
  EXPECT_EQ(label.s32LabelY10, 1950 + (155 - 150) * 10 / (150 - 160));  // towards the north: 1945
  EXPECT_EQ(label.s32LabelX10, 2000);
  // East samples equal (dx 2, Dx = D), north deeper (dy 2, Dy = D + 20): a = atan2(20 x -2, 0).
  const double a = std::atan2(20.0 * -2, 0.0 * -2);
  double theta = 90.0 - a * 57.29577951308232;
  if (theta > 90.0) theta -= 180.0;
  EXPECT_DOUBLE_EQ(label.dRotation, theta);
  EXPECT_DOUBLE_EQ(label.dRotation, 0.0) << "contour running east-west: the text is level";
}

// Metres with a fractional spacing: the point can lie one count above the level and the
// neighbour beyond it equal to the point; the label then stays on the cell.
TEST_F(Labels, ZeroDifferenceLeavesTheLabelOnTheCell) {
  s_vLatestFill(60);
  // Spacing 60.8 counts, level correction 1 (metres): k = 0, L = integer part of 59.8 = 59.
  ASSERT_TRUE(U_MAPGENERATOR_bCheckDepth(300, 300, &label, 0, 1, 60.8));
  EXPECT_EQ(label.s32LabelX10, 3000);
  EXPECT_EQ(label.s32LabelY10, 3000);
}

// Missing gradient samples, a negative offset making depths 0 or less, values missing.
TEST_F(Labels, PointsWithoutUsableSamplesAreNotChosen) {
  s_vLatestFill(70);
  s_vLatest(101, 100, 90);
  ASSERT_TRUE(U_MAPGENERATOR_bCheckDepth(100, 100, &label, 0, 0, 80.0));
  for (int n = 2; n <= 5; n++) s_vLatest(100 + n, 100, -1);  // no east sample
  EXPECT_FALSE(U_MAPGENERATOR_bCheckDepth(100, 100, &label, 0, 0, 80.0));
  s_vLatestFill(70);
  s_vLatest(101, 100, 90);
  EXPECT_FALSE(U_MAPGENERATOR_bCheckDepth(100, 100, &label, -70, -70, 80.0)) << "corrected depth 0";
  // Offset -60: D = 10, the level 140 in uncorrected counts; samples of 70 give 10 too, a sample
  // band of 50 (corrected -10) is skipped.
  s_vLatest(101, 100, 200);
  for (int n = 2; n <= 3; n++) s_vLatest(100 + n, 100, 50);
  ASSERT_TRUE(U_MAPGENERATOR_bCheckDepth(100, 100, &label, -60, -60, 80.0));
  s_vLatest(104, 100, 50);
  s_vLatest(105, 100, 50);
  EXPECT_FALSE(U_MAPGENERATOR_bCheckDepth(100, 100, &label, -60, -60, 80.0));
  s_vLatest(100, 100, -1);
  EXPECT_FALSE(U_MAPGENERATOR_bCheckDepth(100, 100, &label, 0, 0, 80.0));
}

// The search starts at the last found relative position (at most 15) and searches R - 1 rings.
TEST_F(Labels, SearchStartAndRings) {
  LiveOverlay ovl;
  SMX_DEPTH_LABEL& cell = ovl.o->MapLabels.eDepthLabels[2][2];  // cells 87..117
  const auto qualifyAt = [](int x, int y) {
    s_vLatest(x + 1, y, 200);  // above the level 80 of the 70 around
  };
  s_vLatestFill(70);
  qualifyAt(87 + 15, 87 + 3);
  qualifyAt(87 + 29, 87 + 3);
  U_MAPGENERATOR_vSetLastLabelStart(29, 3);
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateLabelInArea(&cell, 0, 0, 80.0, 0, 0, 1024, 1024));
  // The one at (15, 3) is found at ring 0 (the start is held to 15), not the one at (29, 3).
  EXPECT_EQ(cell.s32LabelX, 87 + 15);
  EXPECT_EQ(U_MAPGENERATOR_s32LastLabelStartX(), 15);
  EXPECT_EQ(U_MAPGENERATOR_s32LastLabelStartY(), 3);
  // From (15, 15): R = 15, rings 0-13. A deep cell qualifies its four neighbours; here the
  // nearest is 14 away and is not reached, then 13 away and is.
  s_vLatestFill(70);
  s_vLatest(87 + 30, 87 + 1, 200);  // qualifies (29, 1), (30, 0), (30, 2)
  U_MAPGENERATOR_vSetLastLabelStart(15, 15);
  EXPECT_FALSE(U_MAPGENERATOR_bUpdateLabelInArea(&cell, 0, 0, 80.0, 0, 0, 1024, 1024));
  s_vLatestFill(70);
  s_vLatest(87 + 28, 87 + 2, 200);  // qualifies (27, 2), (29, 2), (28, 1), (28, 3): nearest 13 away
  U_MAPGENERATOR_vSetLastLabelStart(15, 15);
  EXPECT_TRUE(U_MAPGENERATOR_bUpdateLabelInArea(&cell, 0, 0, 80.0, 0, 0, 1024, 1024));
  // Not closer than 4 cells to the edge of the written area.
  U_MAPGENERATOR_vSetLastLabelStart(15, 15);
  EXPECT_FALSE(U_MAPGENERATOR_bUpdateLabelInArea(&cell, 0, 0, 80.0, 0, 0, 87 + 2 + 4, 1024));
}

// A ramp deepening east by 3 counts a cell.
void s_vRamp(void) {
  for (int x = 0; x < 1024; x++) LIVE_vFillDepth(x, x + 1, 0, 1024, static_cast<S16>(3 * (x + 1)));
}

// Where each unit's labels sit on the ramp: the level lies between the point and its east
// neighbour; metres under 0.75 m label whole metres, fathoms under 1.524 m whole fathoms, feet
// every contour.
TEST_F(Labels, SpacingByUnitOnARamp) {
  struct Case {
    U32 unit;
    double spacing;
    double LS;  // the label spacing in counts
  };
  const Case cases[] = {{U_METRES, 0.5, 80.0}, {U_FATHOMS, 1.0, 146.30400000000003}, {U_FEET, 0.5, 40.0},
                        {U_METRES, 1.0, 80.0}};
  for (const Case& c : cases) {
    LIVE_vGridReset();
    s_vRamp();
    LiveOverlay ovl;
    ovl.o->u32CurrentDepthUnit = c.unit;
    ovl.o->m_dContourSpacing = c.spacing;
    ASSERT_TRUE(U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), FALSE));
    ASSERT_TRUE(ovl.o->MapLabels.bValid);
    const S32 lc2 = c.unit == U_METRES ? 1 : 0;
    int found = 0, halfMetres = 0;
    for (auto& column : ovl.o->MapLabels.eDepthLabels)
      for (SMX_DEPTH_LABEL& l : column) {
        if (!l.bIsValid) continue;
        found++;
        EXPECT_GE(l.s32LabelY, 9);
        EXPECT_LE(l.s32LabelY, 1014);
        const S32 D = 3 * (l.s32LabelX + 1);
        const S32 L = static_cast<S32>((c.LS - lc2) + static_cast<S32>(D / c.LS) * c.LS);
        EXPECT_LE(D, L) << "unit " << c.unit << " x " << l.s32LabelX;
        EXPECT_LT(L, D + 3) << "unit " << c.unit << " x " << l.s32LabelX;
        // The level is a whole number of label spacings (less the metres' one count).
        const double levels = (L + lc2) / c.LS;
        EXPECT_LE(std::fabs(levels - std::round(levels)), 1.0 / c.LS + 1e-9) << "unit " << c.unit << " level " << L;
        halfMetres += (L + lc2) % 80 == 40;
        EXPECT_EQ(l.s32LabelX10, 10 * l.s32LabelX + (L - D) * 10 / 3);
        EXPECT_DOUBLE_EQ(l.dDepth, D * 0.0125);
        EXPECT_DOUBLE_EQ(std::fabs(l.dRotation), 90.0) << "contours run north-south";
        const double top = ZrShmGrid.dLat[0];
        EXPECT_NEAR(l.dLabelLat, top - l.s32LabelY10 * 0.1 * (top - ZrShmGrid.dLat[2]) / 1023.0, 1e-12);
      }
    EXPECT_GT(found, 100) << c.unit;
    EXPECT_EQ(halfMetres > 0, c.unit == U_FEET) << c.unit;
  }
}

// Cells outside the written area keep waiting and are placed once data reaches them.
TEST_F(Labels, CellsOutsideTheWrittenAreaKeepWaiting) {
  s_vRamp();
  const S16 part[4] = {0, 400, 0, 1024};
  std::copy(part, part + 4, ZrShmGrid.s16UpdateRangeTotalInTile);
  LiveOverlay ovl;
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), FALSE));
  const SMX_DEPTH_LABEL& far = ovl.o->MapLabels.eDepthLabels[19][5];  // columns 750-780: level 2320 at 772
  EXPECT_TRUE(far.bNeedUpdate);
  EXPECT_FALSE(far.bIsValid);
  EXPECT_FALSE(ovl.o->MapLabels.eDepthLabels[3][5].bNeedUpdate);
  const S16 all[4] = {0, 1024, 0, 1024};
  std::copy(all, all + 4, ZrShmGrid.s16UpdateRangeTotalInTile);
  LIVE_vAdvance(1, 400, 1024, 0, 1024);
  ASSERT_TRUE(U_MAPGENERATOR_bUpdateSMXBufferResample_V2(ovl.o.get(), FALSE));
  EXPECT_FALSE(far.bNeedUpdate);
  EXPECT_TRUE(far.bIsValid);
  // Invalidation of an area: overlapping cells only, strictly.
  U_MAPGENERATOR_bInvalidLabelsInArea(ovl.o.get(), 39, 0, 48, 1024);  // between columns 0 and 1
  EXPECT_FALSE(ovl.o->MapLabels.bValid);
  EXPECT_FALSE(ovl.o->MapLabels.eDepthLabels[0][3].bNeedUpdate);
  EXPECT_FALSE(ovl.o->MapLabels.eDepthLabels[1][3].bNeedUpdate);
  U_MAPGENERATOR_bInvalidLabelsInArea(ovl.o.get(), 38, 0, 49, 1024);
  EXPECT_TRUE(ovl.o->MapLabels.eDepthLabels[0][3].bNeedUpdate);
  EXPECT_TRUE(ovl.o->MapLabels.eDepthLabels[1][3].bNeedUpdate);
  EXPECT_FALSE(ovl.o->MapLabels.eDepthLabels[2][3].bNeedUpdate);
}

}  // namespace
