// Point intake for gridding jobs and the raw-point drawing.
#include "livemap/u_mapgenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/livemap_fixture.h"

namespace {

// Degrees per metre at the test position: kMLon is longer than kMLat by 1/cos(45°), about 1.41, so
// n * kMLat and n * kMLon both mean n metres on the ground.
constexpr double kLat = 45.0, kLon = 10.0;
const double kMLat = 1 / MAPGEN_M_PER_DEG;
const double kMLon = kMLat / std::cos(kLat * M_PI / 180);

struct Points {
  std::vector<double> lat, lon;
  std::vector<float> dpt, bt;
  // The four vectors grow together, so index i is one point in all of them. The default bt of -1
  // does not count as bottom-type data.
  void Add(double la, double lo, float d, float b = -1) {
    lat.push_back(la);
    lon.push_back(lo);
    dpt.push_back(d);
    bt.push_back(b);
  }
  S32 N() const { return static_cast<S32>(lat.size()); }
};

class Intake : public ::testing::Test {
 protected:
  // The mapper state is global and outlives a test, so the sub-tile centre and the job flags are
  // set again before each one.
  void SetUp() override {
    LIVE_vInstallDoubles();
    U_MAPGENERATOR_vInit();
    U_MAPGENERATOR_vMappingPrepare(kLat, kLon);
    MapGenerator.s16TileProcessing = 0;
    MapGenerator.bLocalUpdate = FALSE;
  }
  static BOOLEAN Add(Points& active, Points& loaded, U32 btType = 1) {
    return U_MAPGENERATOR_bAddMapData(active.lat.data(), active.lon.data(), active.dpt.data(), active.bt.data(),
                                      active.N(), loaded.lat.data(), loaded.lon.data(), loaded.dpt.data(),
                                      loaded.bt.data(), loaded.N(), TRUE, btType);
  }
};

TEST_F(Intake, LoadedPointsAreThinnedToTheJobLimit) {
  struct Case {
    int inside;
    S32 taken;
  } cases[] = {{20000, 6666}, {7562, 7562}};
  for (const Case& c : cases) {
    Points active, loaded;
    // Columns of 200 points, 0.5 m apart, running north and then east from the centre: 20000
    // points cover 99.5 m by 49.5 m.
    for (int i = 0; i < c.inside; ++i) loaded.Add(kLat + (i % 200) * 0.5 * kMLat, kLon + (i / 200) * 0.5 * kMLon, 5);
    loaded.Add(kLat + 500 * kMLat, kLon, 5);  // outside the data box
    ASSERT_TRUE(Add(active, loaded));
    EXPECT_EQ(MapGenerator.s32MapperDataIndex, c.taken);
  }
  // Every third of the 20000: the third inside point is the first taken.
  Points active, loaded;
  for (int i = 0; i < 20000; ++i) loaded.Add(kLat + (i % 200) * 0.5 * kMLat, kLon + (i / 200) * 0.5 * kMLon, 5);
  ASSERT_TRUE(Add(active, loaded));
  // The third point is i = 2, 1 m north of the centre. Y grows southwards in decimetres, hence
  // -10.
  EXPECT_EQ(MapGenerator.s32MapDataY[0], static_cast<S32>(std::lround(-2 * 0.5 * 10)));
}

TEST_F(Intake, JobsWorthGridding) {
  Points active, loaded;
  loaded.Add(kLat, kLon, 0);
  loaded.Add(kLat + kMLat, kLon, 0);
  EXPECT_FALSE(Add(active, loaded));  // shoreline alone
  loaded.bt[1] = 2.5f;
  EXPECT_TRUE(Add(active, loaded));
  EXPECT_TRUE(MapGenerator.bSubTileHasBTData);
  // The bottom-type value still gets this all-zero-depth job accepted, but the flag from the
  // previous call must be cleared.
  EXPECT_TRUE(Add(active, loaded, 0));  // bottom-type layer off
  EXPECT_FALSE(MapGenerator.bSubTileHasBTData);
  Points none;
  EXPECT_FALSE(Add(active, none));
  // Job coordinates: decimetres east and south of the sub-tile centre, nearest.
  active.Add(kLat - 12.34 * kMLat, kLon + 5.66 * kMLon, 7);
  ASSERT_TRUE(Add(active, none));
  // 5.66 m is 56.6 dm; truncation would give 56.
  EXPECT_EQ(MapGenerator.s32MapDataX[0], 57);
  EXPECT_EQ(MapGenerator.s32MapDataY[0], 123);
}

TEST_F(Intake, LocalUpdatePlacement) {
  EXPECT_FALSE(U_MAPGENERATOR_bSetLUPos(kLat + 600 * kMLat, kLon));
  ASSERT_TRUE(U_MAPGENERATOR_bSetLUPos(kLat, kLon + 10.04 * kMLon));
  EXPECT_EQ(MapGenerator.s32LUDeltaX, 10);
  EXPECT_EQ(MapGenerator.s32LUDeltaY, 0);
  // The stored longitude follows the rounded 10 m offset, not the 10.04 m passed in.
  EXPECT_NEAR((MapGenerator.dLULong - kLon) / kMLon, 10.0, 1e-6);
}

TEST_F(Intake, RawPointsAreDrawnAsBlocks) {
  Points active, loaded;
  U_MAPGENERATOR_vDrawAllRawData(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, TRUE);
  // Minimum above maximum marks an empty range.
  EXPECT_EQ(std::vector<S16>(ZrShmGrid.s16UpdateRangeLast, ZrShmGrid.s16UpdateRangeLast + 4),
            (std::vector<S16>{1024, 0, 1024, 0}));
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), 10u);
  EXPECT_TRUE(ZrShmGrid.bSurfaceIsRawData);
  active.Add(kLat, kLon, 2.5f);
  U_MAPGENERATOR_vDrawLatestRawData(active.lat.data(), active.lon.data(), active.dpt.data(), active.N());
  // Drawing the latest point advances the number by 1, a full drawing by 10 (11 to 21 below).
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), 11u);
  // Upper bounds are exclusive: cells 506 to 508 are written. The depth 2.5 m is stored as 2.5 /
  // 0.0125 = 200.
  EXPECT_EQ(std::vector<S16>(ZrShmGrid.s16UpdateRangeLast, ZrShmGrid.s16UpdateRangeLast + 4),
            (std::vector<S16>{506, 509, 506, 509}));
  const S16(*d)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  for (int x = 505; x <= 509; ++x)
    for (int y = 505; y <= 509; ++y)
      EXPECT_EQ(d[x][y], (x >= 506 && x <= 508 && y >= 506 && y <= 508) ? 200 : -1) << x << "," << y;
  U_MAPGENERATOR_vDrawAllRawData(active.lat.data(), active.lon.data(), active.dpt.data(), active.N(), nullptr, nullptr,
                                 nullptr, 0, FALSE);
  d = ZRSHM_pCurrentDepth();
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), 21u);
  // The full drawing places the same point's block at 505 to 507, one cell lower than before; 508
  // reading -1 shows that the earlier block is gone.
  EXPECT_EQ(d[505][505], 200);
  EXPECT_EQ(d[507][507], 200);
  EXPECT_EQ(d[508][508], -1);
  EXPECT_EQ(std::vector<S16>(ZrShmGrid.s16UpdateRangeLast, ZrShmGrid.s16UpdateRangeLast + 4),
            (std::vector<S16>{505, 508, 505, 508}));
  // 506 m east: column 1013, not drawn.
  active.Add(kLat, kLon + 506 * kMLon, 3.0f);
  // The first point is still in the list and could be drawn, so the unchanged number also shows
  // that just the last one is considered.
  U_MAPGENERATOR_vDrawLatestRawData(active.lat.data(), active.lon.data(), active.dpt.data(), active.N());
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), 21u);
}

}  // namespace
