// The library's exported interface: start and shutdown, argument checks, the camera setters'
// conversions, heights through GetZValue, loaded tile lists, the height colour map.
#include <gtest/gtest.h>

#include <vector>

#include "dam_fixture.h"
#include "support/terrain_builder.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_lib.h"

namespace {

struct Lib : ::testing::Test {
  void SetUp() override {
    ShutDownDamLib();
    ReleaseBlockCache();
    DatasetMgr_Destructor(&gDatasetMgr);
  }
  void TearDown() override { ShutDownDamLib(); }
};

TEST_F(Lib, StartAndShutdown) {
  EXPECT_EQ(InitDamLib(1024, nullptr, 32767, 16, nullptr), 0);
  EXPECT_EQ(gDamLibInitialized, 0);
  // Counts up to 32766 pass the check; the slot table of 32766 does not fit one memory block of
  // the unit (the cache then fails, nothing is left), 20000 does.
  EXPECT_EQ(InitDamLib(1024, nullptr, 32766, 16, nullptr), 0);
  EXPECT_EQ(gDamLibInitialized, 0);
  EXPECT_EQ(InitDamLib(1024, nullptr, 20000, 16, nullptr), 1);
  EXPECT_EQ(gDamLibInitialized, 1);
  EXPECT_EQ(gLoadBufferSize, 1024);
  EXPECT_EQ(InitDamLib(1024, nullptr, 16, 16, nullptr), 0);  // a second time
  EXPECT_EQ(gDamLibInitialized, 1);
  ShutDownDamLib();
  EXPECT_EQ(gDamLibInitialized, 0);
  EXPECT_EQ(gLoadBuffer, nullptr);
  // No load buffer: refused, nothing left, datasets do not open.
  EXPECT_EQ(InitDamLib(0, nullptr, 16, 4096, nullptr), 0);
  EXPECT_EQ(gDamLibInitialized, 0);
  const std::string path = dam_test::WriteDataset("/tmp/lib0", {dam_test::Tile("L0", 0, 0, 10, 3)}, {});
  EXPECT_EQ(OpenDataset(path.c_str()), 0);
  EXPECT_EQ(DatasetIsOpen(), 0);
}

TEST_F(Lib, CameraSetters) {
  ASSERT_EQ(InitDamLib(1 << 16, nullptr, 16, 4096, nullptr), 1);
  SetVerticalExageration(0.05f);
  EXPECT_EQ(gDamCamera.exaggeration, 8);
  SetVerticalExageration(2.0f);
  EXPECT_EQ(gDamCamera.exaggeration, 16);
  EXPECT_EQ(GetVerticalExageration(), 2.0f);
  // 170 degrees is not below 170: nothing changes.
  const DamCamera before = gDamCamera;
  SetFieldOfViewParams(170, 30, 512);
  EXPECT_EQ(gDamCamera.halfFovH, before.halfFovH);
  EXPECT_EQ(gDamCamera.halfFovV, before.halfFovV);
  EXPECT_EQ(gDamCamera.projDistance, before.projDistance);
  // The 3D chart task's 60 degrees at 800: half angles 43 (42.67) and 43; 800 / tan 30 = 1385.64.
  SetFieldOfViewParams(60, 60, 800);
  EXPECT_EQ(gDamCamera.halfFovH, 43);
  EXPECT_EQ(gDamCamera.projDistance, 11085);
  SetCameraPos(1.0f, -2.5f, 250.0f);
  damFixed x, y, z;
  GetCameraPos_Fix(&x, &y, &z);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, -20);
  EXPECT_EQ(z, 2000);
  SetScreenError(2.75f);
  EXPECT_EQ(gDamCamera.screenError, 22);
  SetCameraViewDirection(0, 0, -1);
  float dx, dy, dz;
  GetCameraViewDirection(&dx, &dy, &dz);
  EXPECT_EQ(dz, -1.0f);
}

TEST_F(Lib, HeightMapBands) {
  const U8 a[3] = {10, 20, 30}, ab[6] = {10, 20, 30, 40, 50, 60};
  const float one[2] = {-10, 10}, two[3] = {-10, 0, 10};
  ASSERT_EQ(SetHeightMap(1, one, a), 1);
  for (int i = 0; i < 256; i++) EXPECT_EQ(gHeightColorMap[i][2], 30) << i;
  ASSERT_EQ(SetHeightMap(2, two, ab), 1);
  for (int i = 0; i < 256; i++) EXPECT_EQ(gHeightColorMap[i][0], i < 128 ? 40 : 10) << i;
  const float bad1[2] = {0, 10}, bad2[2] = {-10, 0};
  EXPECT_EQ(SetHeightMap(1, bad1, a), 0);
  EXPECT_EQ(SetHeightMap(1, bad2, a), 0);
  EXPECT_EQ(SetHeightMap(257, two, ab), 0);
  EXPECT_EQ(SetHeightMapBits(nullptr), 0);
  EXPECT_EQ(LoadHeightMap("/tmp/no/such/map"), 0);
  EXPECT_EQ(gHeightColorMap[7][1], 255);
}

TEST_F(Lib, TilesAndHeights) {
  ASSERT_EQ(InitDamLib(1 << 20, nullptr, 64, 4096, nullptr), 1);
  // Six tiles of 10 units in a row, grid 3, all heights 12.5 (fixed 100); tile 0 under water
  // level 17.5 (sixteenths 280: depth 5 units, fixed 40).
  terrain::HeightGrid g;
  g.n = 3;
  g.z.assign(9, 12.5f);
  terrain::BuiltTile built = terrain::BuildTile(g, terrain::BuildOptions{});
  built.data.water = true;
  for (S32& w : built.data.cornerWater) w = 280;
  std::vector<terrain::TileRecord> tiles;
  std::vector<terrain::Bytes> files;
  for (int i = 0; i < 6; i++) {
    tiles.push_back(dam_test::Tile("T" + std::to_string(i), i, 0, 10, 3));
    tiles.back().xMin += 0.9;  // extents 0.9, 10.9, ...: truncated for the fixed form
    files.push_back(terrain::TileFileBytes(built.data, terrain::BlockKind::Plain));
  }
  const std::string path = dam_test::WriteDataset("/tmp/lib", tiles, files);
  ASSERT_EQ(OpenDataset(path.c_str()), 1);
  EXPECT_EQ(DatasetIsOpen(), 1);
  EXPECT_EQ(GetTileNum(), 6);
  EXPECT_EQ(GetTileByPos(15, 5, DAM_KIND_DATASET), 1);
  EXPECT_EQ(GetTileByPos(15, 5, 2), -1);

  S32 z = 0, depth = 0, tile = -1;
  EXPECT_EQ(GetZValue(5, 5, 2, &z, &depth, &tile), -1);
  EXPECT_EQ(GetZValue(500, 5, DAM_KIND_DATASET, &z, &depth, &tile), -1);
  depth = 9;
  EXPECT_EQ(GetZValue(5, 5, DAM_KIND_DATASET, &z, &depth, &tile), 0);  // not loaded
  EXPECT_EQ(z, 0x7FFFFFFF);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(tile, 0);
  damFixed e[4];
  ASSERT_EQ(GetTileExtents_Fix(1, e), 1);
  EXPECT_EQ(e[0], 80);  // 10.9 -> 10 -> 80
  EXPECT_EQ(GetTileStatus(0), 0);
  EXPECT_EQ(GetTileStatus(6), -1);
  for (int i : {0, 2, 3, 4, 5}) ASSERT_EQ(LoadTile(i), 1) << i;
  EXPECT_EQ(LoadTile(6), 0);
  EXPECT_EQ(GetTileStatus(0), 1);
  // With exaggeration 16 (2.0): Z 100 and depth 40 become 200 and 80.
  SetVerticalExageration(2.0f);
  ASSERT_EQ(GetZValue(5, 5, DAM_KIND_DATASET, &z, &depth, &tile), 1);
  EXPECT_EQ(z, 200);
  EXPECT_EQ(depth, 80);
  SetVerticalExageration(1.0f);
  ASSERT_EQ(GetZValue(5, 5, DAM_KIND_DATASET, &z, &depth, nullptr), 1);
  EXPECT_EQ(z, 100);
  EXPECT_EQ(depth, 40);
  S32 loaded[3] = {-1, -1, -1};
  EXPECT_EQ(GetLoadedTiles(loaded, 3), 5);
  EXPECT_EQ(std::vector<S32>(loaded, loaded + 3), (std::vector<S32>{0, 2, 3}));
  ASSERT_EQ(GetTileExtents_Fix(2, e), 1);
  EXPECT_EQ(e[0], DAM_xToFixed(20.9));
  // Refinement through the tile number; an unloaded or invalid tile gives 0.
  SetScreenError(0);
  std::vector<S32> mesh(3 * 64);
  EXPECT_EQ(RefineTileMesh_Fix(0, mesh.data(), nullptr, nullptr, 64), 24);
  EXPECT_EQ(RefineTileMesh_Fix(1, mesh.data(), nullptr, nullptr, 64), 0);
  EXPECT_EQ(RefineTileMesh_Fix(-1, mesh.data(), nullptr, nullptr, 64), 0);
  EXPECT_EQ(ReleaseTile(2), 1);
  EXPECT_EQ(GetLoadedTiles(loaded, 3), 4);
  EXPECT_EQ(std::vector<S32>(loaded, loaded + 3), (std::vector<S32>{0, 3, 4}));
  CloseDataset();
  EXPECT_EQ(DatasetIsOpen(), 0);
  EXPECT_EQ(GetLoadedTiles(loaded, 3), 0);
}

}  // namespace
