// Point queries: heights at and between grid points of a built tile against its height field
// and its finest mesh, faces by hand (plane value, water planes, zero area, normals), the
// shared diagonal, profiles leaving the tile, a child block that cannot be read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <vector>

#include "dam_fixture.h"
#include "support/terrain_builder.h"
#include "terrain/dam/dam_camera.h"
#include "terrain/dam/dam_query.h"
#include "terrain/dam/dam_refine.h"

namespace {

terrain::HeightGrid Field(int n) {
  terrain::HeightGrid g;
  g.n = n;
  g.z.resize(static_cast<size_t>(n) * n);
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) g.z[static_cast<size_t>(r) * n + c] = static_cast<float>((c * 3 + r * 5) % 7) * 2.0f - 3.0f;
  return g;
}

DamTile* Built(const terrain::HeightGrid& g, double size) {
  terrain::BuildOptions o;
  o.normals = true;
  o.cell = size / (g.n - 1);
  terrain::BuiltTile built = terrain::BuildTile(g, o);
  dam_test::InitCache(64, 4096);
  const std::string path = dam_test::WriteDataset("/tmp/query", {dam_test::Tile("Q0", 0, 0, size, g.n)},
                                                  {terrain::TileFileBytes(built.data, terrain::BlockKind::Plain)});
  EXPECT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()), 1);
  EXPECT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1) << gDatasetMgrLastLoadResult;
  return gDatasetMgr.tileObjects[0];
}

TEST(DamQuery, FacesByHand) {
  DamFace f{};
  f.x[1] = 1;
  f.y[2] = 1;
  f.z[1] = 8;
  f.z[2] = 16;
  const S32 p[2] = {2, 2};  // grid (0.25, 0.25)
  EXPECT_EQ(DamNode_GetFaceValue(&f, p, nullptr), 6);
  // A vertex gives its own Z.
  const S32 v1[2] = {8, 0};
  EXPECT_EQ(DamNode_GetFaceValue(&f, v1, nullptr), 8);
  // Equal water levels 80 over Z 40: 40; over Z 90: 0.
  DamFace flat{};
  flat.x[1] = 1;
  flat.y[2] = 1;
  for (int i = 0; i < 3; i++) flat.water[i] = 80;
  for (S32 z : {40, 90}) {
    for (int i = 0; i < 3; i++) flat.z[i] = z;
    S32 depth = -1;
    EXPECT_EQ(DamNode_GetFaceValue(&flat, p, &depth), z);
    EXPECT_EQ(depth, z == 40 ? 40 : 0);
  }
  // Unequal levels: the water plane 0, 16, 32 at (0.25, 0.25) is 12 (1.5 units) over Z 6.
  f.water[0] = 0, f.water[1] = 16, f.water[2] = 32;
  S32 depth = -1;
  EXPECT_EQ(DamNode_GetFaceValue(&f, p, &depth), 6);
  EXPECT_EQ(depth, 6);
  f.water[0] = 0, f.water[1] = 0, f.water[2] = 8;  // below the ground there
  EXPECT_EQ(DamNode_GetFaceValue(&f, p, &depth), 6);
  EXPECT_EQ(depth, 0);
  // Zero area: Z 0, depth 0.
  DamFace line{};
  line.x[1] = 1, line.x[2] = 2;
  line.z[0] = line.z[1] = line.z[2] = 40;
  line.water[0] = line.water[1] = line.water[2] = 80;
  EXPECT_EQ(DamNode_GetFaceValue(&line, p, &depth), 0);
  EXPECT_EQ(depth, 0);
  // Normal indices 0 everywhere: (0, 0, 1) wherever the point lies.
  DamTile_InitNormalsTable();
  ASSERT_EQ(DamTile_sNormTable[0][2], 1.0f);
  for (S32 q : {0, 2, 5}) {
    float n[3] = {9, 9, 9};
    const S32 pt[2] = {q, 1};
    DamNode_GetFaceNormal(&f, pt, n);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[2], 1.0f);
  }
}

TEST(DamQuery, HeightsOfABuiltTile) {
  const terrain::HeightGrid g = Field(9);
  DamTile* tile = Built(g, 80);  // cell 10 units (fixed 80)
  ASSERT_NE(tile, nullptr);
  // Grid points: the grid height; the depth below water level 0 (the tile has none of its own).
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++) {
      S32 z = -1, w = -1;
      ASSERT_EQ(DamTile_GetMeshValue(tile, 8 * c, 8 * r, DAM_POINT_GRID, &z, &w, nullptr), 1);
      EXPECT_EQ(z, static_cast<S32>(g.At(c, r) * 8)) << c << "," << r;
      EXPECT_EQ(w, z < 0 ? -z : 0);
      S32 z1 = -1, z2 = -1;
      ASSERT_EQ(DamTile_GetMeshValue(tile, 80 * c, 80 * r, DAM_POINT_DATASET, &z1, nullptr, nullptr), 1);
      ASSERT_EQ(DamTile_GetMeshValue(tile, 80 * c, 80 * r, DAM_POINT_OFFSET, &z2, nullptr, nullptr), 1);
      EXPECT_EQ(z1, z);
      EXPECT_EQ(z2, z);
    }
  S32 z = 12345;
  EXPECT_EQ(DamTile_GetMeshValue(tile, 8, 8, 4, &z, nullptr, nullptr), 0);
  EXPECT_EQ(DamTile_GetMeshValue(tile, 80 * 9, 8, DAM_POINT_DATASET, &z, nullptr, nullptr), 0);
  EXPECT_EQ(DamTile_GetMeshValue(tile, -1, 8, DAM_POINT_GRID, &z, nullptr, nullptr), 0);
  EXPECT_EQ(z, 12345);

  // Between grid points: the plane of the finest mesh triangle holding the point.
  DamCamera_DamCamera(&gDamCamera);
  gDamCamera.exaggeration = 8;
  gDamCamera.screenError = 0;
  std::vector<S32> mesh(3 * 400);
  const S32 n = DamTile_RefineTileMesh_Fix(tile, mesh.data(), nullptr, nullptr, 400);
  ASSERT_EQ(n, 6 * 64);
  for (int sx = 1; sx < 64; sx += 3)
    for (int sy = 2; sy < 64; sy += 5) {
      const S32 p[2] = {sx, sy};
      ASSERT_EQ(DamTile_GetMeshValue(tile, sx, sy, DAM_POINT_GRID, &z, nullptr, nullptr), 1);
      bool matched = false;
      for (int t = 0; t < n / 3 && !matched; t++) {
        DamFace f{};
        for (int k = 0; k < 3; k++) {
          f.x[k] = mesh[9 * t + 3 * k] / 80;
          f.y[k] = mesh[9 * t + 3 * k + 1] / 80;
          f.z[k] = mesh[9 * t + 3 * k + 2];
        }
        DamNode node{};
        node.apexX = f.x[0], node.apexY = f.y[0];
        node.base1X = f.x[1], node.base1Y = f.y[1];
        node.base2X = f.x[2], node.base2Y = f.y[2];
        if (!DamNode_Contains(&node, p)) continue;
        matched = true;
        EXPECT_EQ(z, DamNode_GetFaceValue(&f, p, nullptr)) << sx << "," << sy;
      }
      EXPECT_TRUE(matched);
    }
}

TEST(DamQuery, SharedDiagonalAndFaces) {
  DamTile* tile = Built(Field(5), 40);
  ASSERT_NE(tile, nullptr);
  // Tree 0 holds the south-east to north-west diagonal, and so does tree 1: tree 0 answers.
  const S32 x = 28, y = 4;  // grid (3.5, 0.5): on x + y = 4
  S32 f0[9], f1[9];
  ASSERT_EQ(DamTree_GetMeshValue(tile->tree[0], x, y, nullptr, nullptr, nullptr, f0), 1);
  ASSERT_EQ(DamTree_GetMeshValue(tile->tree[1], x, y, nullptr, nullptr, nullptr, f1), 1);
  EXPECT_NE(std::vector<S32>(f0, f0 + 9), std::vector<S32>(f1, f1 + 9));
  float rec[16];
  ASSERT_EQ(DamTile_GetFace2D(tile, x, y, rec), 1);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(rec[2 * i], f0[3 * i] / 8.0f);
    EXPECT_EQ(rec[2 * i + 1], f0[3 * i + 1] / 8.0f);
  }
  EXPECT_EQ(rec[6], rec[2] - rec[0]);
  EXPECT_EQ(rec[11], rec[1] - rec[5]);
  EXPECT_EQ(rec[12], std::fmin(rec[0], std::fmin(rec[2], rec[4])));
  EXPECT_EQ(rec[15], std::fmax(rec[1], std::fmax(rec[3], rec[5])));
  EXPECT_EQ(DamTile_GetFace2D(tile, 8 * 5, 0, rec), 0);
}

TEST(DamQuery, ProfileStopsWhereTheTileEnds) {
  const terrain::HeightGrid g = Field(5);
  DamTile* tile = Built(g, 40);  // 0 .. 40 units
  ASSERT_NE(tile, nullptr);
  // Ten points along y = 10; the fourth at x 50 is outside.
  std::vector<float> xs = {0, 10, 20, 50, 30, 40, 0, 0, 0, 0}, ys(10, 10.0f);
  std::vector<S32> z(10, -7);
  S32 position = 0;
  DamTile_GetZProfile(tile, xs.data(), ys.data(), &position, 10, z.data());
  EXPECT_EQ(position, 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(z[i], static_cast<S32>(g.At(i, 1) * 8)) << i;
  EXPECT_EQ(z[3], -7);
  position = 4;
  DamTile_GetZProfile(tile, xs.data(), ys.data(), &position, 10, z.data());
  EXPECT_EQ(position, 10);
  EXPECT_EQ(z[5], static_cast<S32>(g.At(4, 1) * 8));
}

TEST(DamQuery, ChildBlockThatCannotBeReadAnswersNothing) {
  // Tree 0's root refers both children to block 1; fixed-size blocks of 16 bytes, the file cut
  // after block 0 once the tile is loaded.
  terrain::TileData t;
  t.header.grid = 3;
  t.header.levels = 3;
  t.header.blockSize = 16;
  t.header.blocks0 = 2;
  t.header.blocks1 = 1;
  t.header.cornerX[1] = t.header.cornerX[2] = 2;
  t.header.cornerY[2] = t.header.cornerY[3] = 2;
  t.header.cornerZ[0] = t.header.cornerZ[1] = t.header.cornerZ[2] = t.header.cornerZ[3] = 4;
  terrain::NodeRecord root;
  root.flags = 0x0F;
  root.ref[0] = terrain::Reference(1, 0);
  root.ref[1] = terrain::Reference(1, 0);
  t.blocks = {terrain::NodeBytes(root), terrain::Bytes{0x30, 0x00, 0x00}, terrain::Bytes{0x30, 0x00, 0x00}};
  const terrain::Bytes file = terrain::TileFileBytes(t, terrain::BlockKind::Fixed);
  for (bool cut : {false, true}) {
    dam_test::InitCache(8, 4096);
    const std::string path = dam_test::WriteDataset("/tmp/cut", {dam_test::Tile("CUT", 0, 0, 2, 3)}, {file});
    ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()), 1);
    ASSERT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1) << gDatasetMgrLastLoadResult;
    DamTile* tile = gDatasetMgr.tileObjects[0];
    if (cut) {
      ASSERT_EQ(truncate(TEST_IMG_Host("/tmp/cut/CUT.dam").c_str(), static_cast<off_t>(file.size() - 32)), 0);
    }
    S32 z = 12345, w = 12345;
    EXPECT_EQ(DamTile_GetMeshValue(tile, 3, 2, DAM_POINT_GRID, &z, &w, nullptr), cut ? 0 : 1) << cut;
    EXPECT_EQ(z, cut ? 12345 : 32) << cut;
    EXPECT_EQ(w, cut ? 12345 : 0) << cut;
  }
}

}  // namespace
