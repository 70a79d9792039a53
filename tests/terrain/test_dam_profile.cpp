// Depth profiles and contour requests: polyline resampling in both forms (corners, zero-length
// lines and segments), profiles across many tiles loaded and released again, samples outside the
// dataset and on a tile without values, the output modes, contour requests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "dam_fixture.h"
#include "support/terrain_builder.h"
#include "terrain/dam/dam_lib.h"
#include "terrain/dam/dam_profile.h"

namespace {

TEST(DamProfile, ResamplingFloat) {
  const float x[3] = {0, 10, 10}, y[3] = {0, 0, 10};
  float xo[5], yo[5];
  ASSERT_EQ(InterpPolyLine(x, y, 3, xo, yo, 5), 0);
  EXPECT_EQ(std::vector<float>(xo, xo + 5), (std::vector<float>{0, 5, 10, 10, 10}));
  EXPECT_EQ(std::vector<float>(yo, yo + 5), (std::vector<float>{0, 0, 0, 5, 10}));
  float x2[2] = {-1, -1}, y2[2] = {-1, -1};
  ASSERT_EQ(InterpPolyLine(x, y, 3, x2, y2, 2), 0);
  EXPECT_EQ(std::vector<float>(x2, x2 + 2), (std::vector<float>{0, 10}));
  EXPECT_EQ(std::vector<float>(y2, y2 + 2), (std::vector<float>{0, 10}));
  // A line of zero length: every sample at its first point; a zero-length segment passed over.
  const float px[2] = {5, 5}, py[2] = {5, 5};
  float zx[4], zy[4];
  ASSERT_EQ(InterpPolyLine(px, py, 2, zx, zy, 4), 0);
  EXPECT_EQ(std::vector<float>(zx, zx + 4), std::vector<float>(4, 5.0f));
  EXPECT_EQ(std::vector<float>(zy, zy + 4), std::vector<float>(4, 5.0f));
  const float sx[3] = {0, 0, 10}, sy[3] = {0, 0, 0};
  float ox[3], oy[3];
  ASSERT_EQ(InterpPolyLine(sx, sy, 3, ox, oy, 3), 0);
  EXPECT_EQ(ox[1], 5.0f);
  EXPECT_EQ(oy[1], 0.0f);
}

TEST(DamProfile, ResamplingFixed) {
  const S32 x[2] = {0, 3}, y[2] = {0, 4};
  S32 xo[3], yo[3];
  ASSERT_EQ(InterpPolyLine_Fix(x, y, 2, xo, yo, 3), 0);
  EXPECT_EQ(std::vector<S32>(xo, xo + 3), (std::vector<S32>{0, 1, 3}));
  EXPECT_EQ(std::vector<S32>(yo, yo + 3), (std::vector<S32>{0, 1, 4}));
  const S32 px[2] = {5, 5}, py[2] = {5, 5};
  S32 zx[4], zy[4];
  ASSERT_EQ(InterpPolyLine_Fix(px, py, 2, zx, zy, 4), 0);
  EXPECT_EQ(std::vector<S32>(zx, zx + 4), std::vector<S32>(4, 5));
  EXPECT_EQ(std::vector<S32>(zy, zy + 4), std::vector<S32>(4, 5));
  const S32 sx[4] = {0, 0, 80, 80}, sy[4] = {0, 0, 0, 0};
  S32 ox[5], oy[5];
  ASSERT_EQ(InterpPolyLine_Fix(sx, sy, 4, ox, oy, 5), 0);
  EXPECT_EQ(std::vector<S32>(ox, ox + 5), (std::vector<S32>{0, 20, 40, 60, 80}));
}

struct Profile : ::testing::Test {
  void SetUp() override {
    ShutDownDamLib();
    ReleaseBlockCache();
    ASSERT_EQ(InitDamLib(1 << 20, nullptr, 256, 4096, nullptr), 1);
  }
  void TearDown() override { ShutDownDamLib(); }
};

// COUNT tiles of 10 units in a row, each flat at height 1 + its column (x 8 fixed).
std::string Row(int count, const std::string& dir) {
  std::vector<terrain::TileRecord> tiles;
  std::vector<terrain::Bytes> files;
  for (int i = 0; i < count; i++) {
    terrain::HeightGrid g;
    g.n = 3;
    g.z.assign(9, static_cast<float>(1 + i));
    tiles.push_back(dam_test::Tile("P" + std::to_string(i), i, 0, 10, 3));
    files.push_back(terrain::TileFileBytes(terrain::BuildTile(g, terrain::BuildOptions{}).data, terrain::BlockKind::Plain));
  }
  return dam_test::WriteDataset(dir, tiles, files);
}

TEST_F(Profile, SeventyTilesLoadedAndReleased) {
  ASSERT_EQ(OpenDataset(Row(70, "/tmp/prof70").c_str()), 1);
  const double xs[2] = {5, 695}, ys[2] = {5, 5};
  std::vector<S32> z(70);
  std::vector<double> sx(70), sy(70);
  ASSERT_EQ(GetZProfile(xs, ys, 2, 70, 1, z.data(), sx.data(), sy.data()), 1);
  for (int i = 0; i < 70; i++) {
    EXPECT_EQ(sx[i], 5.0 + 10 * i) << i;
    EXPECT_EQ(z[i], 8 * (1 + i)) << i;
  }
  EXPECT_EQ(gDatasetMgr.loadedTiles, 0);
  // A tile the view holds stays loaded.
  ASSERT_EQ(LoadTile(3), 1);
  ASSERT_EQ(GetZProfile(xs, ys, 2, 70, 1, z.data(), nullptr, nullptr), 1);
  EXPECT_EQ(gDatasetMgr.loadedTiles, 1);
  EXPECT_EQ(GetTileStatus(3), 1);
}

TEST_F(Profile, ModesAndSamplesOutside) {
  ASSERT_EQ(OpenDataset(Row(2, "/tmp/prof2").c_str()), 1);
  const double xs[3] = {5, 15, 25}, ys[3] = {5, 5, 5};  // the third outside
  S32 z[3];
  ASSERT_EQ(GetZProfile(xs, ys, 3, 3, 0, z, nullptr, nullptr), 1);
  float f[3];
  std::memcpy(f, z, sizeof f);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 2.0f);
  EXPECT_EQ(f[2], 0.0f);
  ASSERT_EQ(GetZProfile(xs, ys, 3, 3, 2, z, nullptr, nullptr), 1);
  EXPECT_EQ(z[0], 8 << 13);
  EXPECT_EQ(z[2], 0);
  ASSERT_EQ(GetZProfile(xs, ys, 3, 3, 4, z, nullptr, nullptr), 1);
  EXPECT_EQ(z[1], 16);
}

TEST_F(Profile, TileWithoutValuesStillAdvances) {
  // A tile whose root refers its children to a block cut from the file: every sample gets the
  // no-value mark, and the call returns.
  terrain::TileData t;
  t.header.grid = 3;
  t.header.levels = 3;
  t.header.blockSize = 16;
  t.header.blocks0 = 2;
  t.header.blocks1 = 2;
  t.header.cornerX[1] = t.header.cornerX[2] = 2;
  t.header.cornerY[2] = t.header.cornerY[3] = 2;
  terrain::NodeRecord root;
  root.flags = 0x0F;
  root.ref[0] = terrain::Reference(1, 0);
  root.ref[1] = terrain::Reference(1, 0);
  terrain::NodeRecord root1 = root;
  root1.ref[0] = root1.ref[1] = terrain::Reference(3, 0);
  t.blocks = {terrain::NodeBytes(root), terrain::Bytes{0x30, 0, 0}, terrain::NodeBytes(root1), terrain::Bytes{0x30, 0, 0}};
  const terrain::Bytes file = terrain::TileFileBytes(t, terrain::BlockKind::Fixed);
  const std::string path = dam_test::WriteDataset("/tmp/profcut", {dam_test::Tile("CUT", 0, 0, 10, 3)}, {file});
  // The file keeps block 0 only: tree 0's children and all of tree 1 cannot be read.
  ASSERT_EQ(truncate(TEST_IMG_Host("/tmp/profcut/CUT.dam").c_str(), static_cast<off_t>(file.size() - 48)), 0);
  ASSERT_EQ(OpenDataset(path.c_str()), 1);
  const double xs[2] = {1, 9}, ys[2] = {2, 2};
  S32 z[6];
  ASSERT_EQ(GetZProfile(xs, ys, 2, 6, 0, z, nullptr, nullptr), 1);
  for (int i = 0; i < 6; i++) {
    float f;
    std::memcpy(&f, &z[i], 4);
    EXPECT_EQ(f, -99999.0f) << i;
  }
  EXPECT_EQ(gDatasetMgr.loadedTiles, 0);
}

TEST_F(Profile, ContourRequests) {
  ASSERT_EQ(OpenDataset(Row(3, "/tmp/contour").c_str()), 1);
  DamHeightGrid wanted{0, 64, 64, nullptr, 4};
  const DamRect none{100, 100, 200, 200};
  EXPECT_EQ(GetContourLines(&none, &wanted, 0, 10, 5, nullptr, 0, nullptr), 1);
  EXPECT_EQ(gDatasetMgr.loadedTiles, 0);
  const DamRect two{5, 1, 15, 9};
  EXPECT_EQ(GetContourLines(&two, &wanted, 0, 10, 5, nullptr, 0, nullptr), 1);
  EXPECT_EQ(gDatasetMgr.loadedTiles, 0);
  // A grid of another size is not used.
  std::vector<S32> cells(32 * 32);
  DamHeightGrid other{0, 32, 32, cells.data(), 4};
  EXPECT_EQ(GetContourLines(&two, &wanted, 0, 10, 5, nullptr, 0, &other), 0);
  // A tile that cannot be loaded: 0.
  std::remove(TEST_IMG_Host("/tmp/contour/P1.dam").c_str());
  EXPECT_EQ(GetContourLines(&two, &wanted, 0, 10, 5, nullptr, 0, nullptr), 0);
  EXPECT_EQ(gDatasetMgr.loadedTiles, 0);
}

}  // namespace
