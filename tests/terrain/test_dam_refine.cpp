// Screen-error refinement: the split decision at its edges, flat halves, the indexed walk's
// shared vertices, budgets, and whole tile meshes built from height fields (every cell as two
// counter-clockwise triangles at screen error 0, positions, texture coordinates and water
// depths in both number forms, finer meshes under the eye than out of view).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "dam_fixture.h"
#include "support/terrain_builder.h"
#include "terrain/dam/dam_block_cache.h"
#include "terrain/dam/dam_camera.h"
#include "terrain/dam/dam_refine.h"

namespace {

// A lone node (no children) of a zeroed tree for the decision and output cases.
struct LoneNode {
  DamTree tree{};
  DamNode node{};
  LoneNode() {
    node.tree = &tree;
    tree.depth = 1;
    node.refBlock[0] = node.refBlock[1] = -1;
    node.refOffset[0] = node.refOffset[1] = -1;
    node.cellSize = 1;
  }
};

void CameraAt(S32 x, S32 y, S32 z, S32 error) {
  DamCamera_DamCamera(&gDamCamera);
  gDamCamera.posX = x;
  gDamCamera.posY = y;
  gDamCamera.posZ = z;
  gDamCamera.exaggeration = 8;
  gDamCamera.screenError = error;
}

TEST(DamRefine, SplitDecisionAtItsEdges) {
  DamCamera_DamCamera(&gDamCamera);  // planes zero: every sphere in view
  struct Case {
    S32 x, y, radius, written;
  } cases[] = {
      {3, 4, 5, 3},  // max 4 < 5 but 25 is not below 25: emitted
      {3, 4, 6, 6},  // split into two flat halves
      {5, 0, 5, 3},  // max(ux, uy, uz) = e: emitted
      {5, 0, 6, 6},
  };
  for (const Case& c : cases) {
    LoneNode n;
    n.node.splitX = c.x;
    n.node.splitY = c.y;
    n.node.radius = c.radius;
    const DamRefineParams p{1, 0, {0, 0, 0}};
    std::vector<S32> out(30);
    S32* v = out.data();
    EXPECT_EQ(DamNode_RefineBlockNodeScreen(&n.node, &p, &v, nullptr, nullptr, 10), c.written) << c.x << " " << c.radius;
    EXPECT_EQ(v - out.data(), 3 * c.written);
  }
  // Budgets: 3 writes nothing, 4 one triangle; a split node with budget 4 writes one half.
  LoneNode n;
  n.node.radius = 100;
  const DamRefineParams emit{1, 0, {1000, 0, 0}};
  const DamRefineParams split{0, 0, {0, 0, 0}};
  std::vector<S32> out(30);
  S32* v = out.data();
  EXPECT_EQ(DamNode_RefineBlockNodeScreen(&n.node, &emit, &v, nullptr, nullptr, 3), 0);
  EXPECT_EQ(DamNode_RefineBlockNodeScreen(&n.node, &emit, &v, nullptr, nullptr, 4), 3);
  v = out.data();
  EXPECT_EQ(DamNode_RefineBlockNodeScreen(&n.node, &split, &v, nullptr, nullptr, 4), 3);
  // A node out of the frustum (left plane (16, 0, 0), 1000 units right of the eye) is emitted
  // whatever its error.
  gDamCamera.left[0] = 16;
  LoneNode far;
  far.node.splitX = 1000;
  far.node.radius = 999;
  far.node.error = 1000000;
  const DamRefineParams fine{1, 1 << 20, {0, 0, 0}};
  v = out.data();
  EXPECT_EQ(DamNode_RefineBlockNodeScreen(&far.node, &fine, &v, nullptr, nullptr, 30), 3);
  far.node.radius = 1000;
  v = out.data();
  EXPECT_EQ(DamNode_RefineBlockNodeScreen(&far.node, &fine, &v, nullptr, nullptr, 30), 6);
}

TEST(DamRefine, FlatHalvesAndSharedVertices) {
  LoneNode n;
  DamNode& d = n.node;
  d.level = 3;
  d.apexX = 0, d.apexY = 2, d.apexZ = 10, d.apexNormal = 1, d.apexWater = 100;
  d.base1X = 2, d.base1Y = 0, d.base1Z = 20, d.base1Normal = 2, d.base1Water = 200;
  d.base2X = 2, d.base2Y = 4, d.base2Z = 30, d.base2Normal = 3, d.base2Water = 300;
  d.splitX = 2, d.splitY = 2, d.splitZ = 40, d.splitNormal = 4, d.splitWater = 400;
  std::vector<S32> vs(9), ws(3);
  std::vector<U16> ns(3);
  S32* v = vs.data();
  S32* w = ws.data();
  U16* nn = ns.data();
  // Child 0 at an odd level: base vertex 2, apex, split.
  DamNode_GetSubVertices(&d, 0, &v, &nn, &w);
  EXPECT_EQ(vs, (std::vector<S32>{16, 32, 30, 0, 16, 10, 16, 16, 40}));
  EXPECT_EQ(ns, (std::vector<U16>{3, 1, 4}));
  EXPECT_EQ(ws, (std::vector<S32>{300, 100, 400}));
  // At an even level the split writes child 0 (base 1, split, apex) and child 1 (split,
  // base 2, apex): the second shares split and apex, so 4 vertices and 6 indices.
  d.level = 2;
  DamNode_sVertexCount = 0;
  DamNode_sIdxCount = 0;
  std::vector<S32> vx(30, -1), ix(12, -1);
  v = vx.data();
  S32* i = ix.data();
  const DamRefineParams split{0, 0, {0, 0, 0}};
  EXPECT_EQ(DamNode_RefineBlockNodeScreenIdx(&d, &split, &v, nullptr, nullptr, 10, &i, 12), 4);
  EXPECT_EQ(DamNode_sIdxCount, 6);
  EXPECT_EQ(std::vector<S32>(ix.begin(), ix.begin() + 6), (std::vector<S32>{0, 1, 2, 1, 3, 2}));
  EXPECT_EQ(std::vector<S32>(vx.begin(), vx.begin() + 12), (std::vector<S32>{16, 0, 20, 16, 16, 40, 0, 16, 10, 16, 32, 30}));
  // Three index places left: nothing more.
  DamNode_sVertexCount = 0;
  DamNode_sIdxCount = 0;
  v = vx.data();
  i = ix.data();
  EXPECT_EQ(DamNode_RefineBlockNodeScreenIdx(&d, &split, &v, nullptr, nullptr, 10, &i, 3), 0);
  EXPECT_EQ(DamNode_sIdxCount, 0);
}

// A built tile of grid n, SIZE units a side, at column/row of the dataset; loaded.
DamTile* Built(const terrain::HeightGrid& g, int column, int row, double size, terrain::TileData* keep = nullptr,
               const S32* cornerWater = nullptr) {
  terrain::BuildOptions o;
  o.blockSize = 4096;
  o.normals = true;
  o.cell = size / (g.n - 1);
  terrain::BuiltTile built = terrain::BuildTile(g, o);
  if (cornerWater != nullptr) {
    built.data.water = true;
    for (int k = 0; k < 4; k++) built.data.cornerWater[k] = cornerWater[k];
  }
  if (keep != nullptr) *keep = built.data;
  dam_test::InitCache(64, 4096);
  const std::string path = dam_test::WriteDataset("/tmp/refine", {dam_test::Tile("R0", column, row, size, g.n)},
                                                  {terrain::TileFileBytes(built.data, terrain::BlockKind::Plain)});
  EXPECT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()), 1);
  EXPECT_EQ(DatasetMgr_LoadTile(&gDatasetMgr, 0), 1) << gDatasetMgrLastLoadResult;
  return gDatasetMgr.tileObjects[0];
}

terrain::HeightGrid Field(int n) {
  terrain::HeightGrid g;
  g.n = n;
  g.z.resize(static_cast<size_t>(n) * n);
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) g.z[static_cast<size_t>(r) * n + c] = static_cast<float>((c * 3 + r * 5) % 7) + 5.0f;
  return g;
}

TEST(DamRefine, ScreenErrorZeroGivesEveryCellAsTwoTriangles) {
  const terrain::HeightGrid g = Field(5);
  // 500 units a side, grid 5: cell 125 units (fixed 1000); at column 10, row 20: x min 5000,
  // y min 10000 (fixed 40000, 80000).
  DamTile* tile = Built(g, 10, 20, 500);
  ASSERT_NE(tile, nullptr);
  ASSERT_EQ(tile->cellSize, 1000);
  CameraAt(0, 0, 8000, 0);
  const S32 want = 6 * 4 * 4;
  std::vector<S32> fix(3 * 200), water(200), uv(2 * 200);
  ASSERT_EQ(DamTile_RefineTileMesh_Fix(tile, fix.data(), water.data(), uv.data(), 200), want);
  std::vector<float> fl(3 * 200), fn(3 * 200), fw(200), fuv(2 * 200);
  ASSERT_EQ(DamTile_RefineTileMesh(tile, fl.data(), fn.data(), fw.data(), fuv.data(), 200), want);
  std::map<std::pair<int, int>, int> cover;  // quarter-cell sample points -> triangles holding them
  bool found = false, foundFix = false;
  for (int t = 0; t < want / 3; t++) {
    double gx[3], gy[3];
    for (int k = 0; k < 3; k++) {
      const int i = 3 * t + k;
      // Fixed: grid position back from the dataset position; Z = the grid height x 8.
      const S32 X = fix[3 * i] - 40000, Y = fix[3 * i + 1] - 80000;
      ASSERT_EQ(X % 1000, 0);
      ASSERT_EQ(Y % 1000, 0);
      const int c = X / 1000, r = Y / 1000;
      gx[k] = c;
      gy[k] = r;
      EXPECT_EQ(fix[3 * i + 2], static_cast<S32>(g.At(c, r) * 8));
      EXPECT_EQ(fl[3 * i], 5000 + 125 * c);
      EXPECT_EQ(fl[3 * i + 1], 10000 + 125 * r);
      EXPECT_EQ(fl[3 * i + 2], g.At(c, r));
      EXPECT_FLOAT_EQ(fuv[2 * i], c / 4.0f);
      EXPECT_FLOAT_EQ(fuv[2 * i + 1], r / 4.0f);
      // Fixed texture coordinates: shift 13 - (5 >> 1) = 11; 32 << 11 = 65536 -> 0xFFFF.
      EXPECT_EQ(uv[2 * i], c == 4 ? 0xFFFF : (8 * c) << 11);
      EXPECT_EQ(uv[2 * i + 1], 0x10000 - (r == 4 ? 0xFFFF : (8 * r) << 11));
      if (c == 2 && r == 3) {
        found = found || (fl[3 * i] == 5250.0f && fl[3 * i + 1] == 10375.0f);
        foundFix = foundFix || (fix[3 * i] == 42000 && fix[3 * i + 1] == 83000);
      }
      const float len = fn[3 * i] * fn[3 * i] + fn[3 * i + 1] * fn[3 * i + 1] + fn[3 * i + 2] * fn[3 * i + 2];
      EXPECT_NEAR(len, 1.0f, 1e-3f);
      EXPECT_EQ(water[i], 0);
      EXPECT_EQ(fw[i], 0.0f);
    }
    const double area2 = (gx[1] - gx[0]) * (gy[2] - gy[0]) - (gx[2] - gx[0]) * (gy[1] - gy[0]);
    EXPECT_EQ(area2, 1.0) << "triangle " << t << " is half a cell, counter-clockwise";
    for (int sx = 1; sx < 16; sx += 2)
      for (int sy = 1; sy < 16; sy += 2) {
        const double px = sx / 4.0 + 0.01, py = sy / 4.0 + 0.003;
        bool in = true;
        for (int k = 0; k < 3; k++) {
          const int j = (k + 1) % 3;
          if ((gx[j] - gx[k]) * (py - gy[k]) - (gy[j] - gy[k]) * (px - gx[k]) < 0) in = false;
        }
        if (in) cover[{sx, sy}]++;
      }
  }
  EXPECT_EQ(cover.size(), 64u);
  for (const auto& [point, count] : cover) EXPECT_EQ(count, 1) << point.first << "," << point.second;
  EXPECT_TRUE(found);
  EXPECT_TRUE(foundFix);
  EXPECT_EQ(tile->lastUsedStage, -1);
  EXPECT_EQ(gDamCamera.eyeX, -40000);
  EXPECT_EQ(gDamCamera.eyeY, -80000);

  // Budgets: whole triangles while more than 3 places are left, never more than asked.
  for (S32 budget : {1, 3, 4, 6, 7, 50, 96}) {
    const S32 n = DamTile_RefineTileMesh_Fix(tile, fix.data(), nullptr, nullptr, budget);
    EXPECT_EQ(n, budget < 4 ? 0 : (budget - 1) / 3 * 3) << budget;
  }
  // The indexed form: every grid point once (25 vertices), six indices a cell.
  std::vector<S32> idx(600);
  S32 indexCount = 0;
  const S32 nv = DamTile_RefineTileStrip_Fix(tile, fix.data(), nullptr, nullptr, 200, idx.data(), 600, &indexCount);
  EXPECT_EQ(indexCount, 96);
  EXPECT_LE(nv, 96);
  EXPECT_GE(nv, 25);
  for (int k = 0; k < indexCount; k++) EXPECT_LT(idx[k], nv);
}

TEST(DamRefine, WaterDepths) {
  // Ground at 5 units (Z 40) and 11.25 (Z 90); water level 10 units (80) at every corner
  // (sixteenths 160).
  terrain::HeightGrid g;
  g.n = 3;
  g.z = {5, 11.25f, 5, 11.25f, 5, 11.25f, 5, 11.25f, 5};
  const S32 level[4] = {160, 160, 160, 160};
  DamTile* tile = Built(g, 0, 0, 20, nullptr, level);
  ASSERT_NE(tile, nullptr);
  CameraAt(0, 0, 8000, 0);
  std::vector<S32> fix(3 * 30), water(30);
  std::vector<float> fl(3 * 30), fw(30);
  const S32 n = DamTile_RefineTileMesh_Fix(tile, fix.data(), water.data(), nullptr, 30);
  ASSERT_EQ(n, 24);
  ASSERT_EQ(DamTile_RefineTileMesh(tile, fl.data(), nullptr, fw.data(), nullptr, 30), 24);
  for (int i = 0; i < n; i++) {
    const bool low = fix[3 * i + 2] == 40;
    EXPECT_EQ(water[i], low ? 40 : 0) << i;
    EXPECT_EQ(fw[i], low ? 5.0f : 0.0f) << i;
  }
}

TEST(DamRefine, FinerUnderTheEyeThanOutOfView) {
  // A rough field of grid 33, 320 units a side; the eye 20 units above its south-west corner
  // looking north-east and down; screen error 22 (2.75).
  terrain::HeightGrid g;
  g.n = 33;
  g.z.resize(33 * 33);
  for (int r = 0; r < 33; r++)
    for (int c = 0; c < 33; c++) g.z[static_cast<size_t>(r) * 33 + c] = static_cast<float>(((c * 7 + r * 13) % 11) - (c * r) % 5);
  DamTile* tile = Built(g, 0, 0, 320);
  ASSERT_NE(tile, nullptr);
  CameraAt(8 * 10, 8 * 10, 8 * 20, 22);
  gDamCamera.projDistance = 8 * 800;
  DamCamera_SetViewDirection(&gDamCamera, 1, 1, -0.5f);
  std::vector<S32> fix(3 * 8000);
  const S32 n = DamTile_RefineTileMesh_Fix(tile, fix.data(), nullptr, nullptr, 8000);
  ASSERT_GT(n, 6);
  ASSERT_LT(n, 6 * 32 * 32);
  // Triangles whose first vertex lies in the south-west quarter against the north-west one
  // (out of view: behind the left plane).
  int near = 0, away = 0;
  for (int t = 0; t < n / 3; t++) {
    const S32 x = fix[9 * t], y = fix[9 * t + 1];
    if (x < 8 * 160 && y < 8 * 160) near++;
    if (x < 8 * 160 && y >= 8 * 160 + 8 * 80 && x < 8 * 40) away++;
  }
  EXPECT_GT(near, 4 * away + 8);
  // Never above the budget.
  for (S32 budget : {5, 100, 1000}) EXPECT_LE(DamTile_RefineTileMesh_Fix(tile, fix.data(), nullptr, nullptr, budget), budget);
}

TEST(DamRefine, FarCameraEmitsTheRootsUnsplit) {
  DamTile* tile = Built(Field(9), 0, 0, 80);
  ASSERT_NE(tile, nullptr);
  // 300 km south, 1 km up, looking north: large products, nodes far beyond their error.
  CameraAt(40 * 8, -300000 * 8, 1000 * 8, 22);
  DamCamera_SetViewDirection(&gDamCamera, 0, 1, 0);
  std::vector<S32> fix(3 * 600);
  EXPECT_EQ(DamTile_RefineTileMesh_Fix(tile, fix.data(), nullptr, nullptr, 600), 6);
  gDamCamera.screenError = 0x7FFFFFF;  // an enormous error: e far beyond 32 bits
  gDamCamera.projDistance = 0x7FFFFFF;
  gDamCamera.exaggeration = 0x7FFFFFF;
  EXPECT_LE(DamTile_RefineTileMesh_Fix(tile, fix.data(), nullptr, nullptr, 600), 600);
}

// The rectangle query yields no triangles, but a rectangle that meets the tile has each tree load
// its first block; one beside the tile loads nothing.
TEST(DamRefine, RectangleQueryLoadsTheFirstBlocksOnly) {
  auto loaded = [](DamTile* t, int tree) {
    const CacheBlock* slot = BlockCache_pSlotOf(t, t->tree[tree]->firstBlock);
    return slot != nullptr && slot->state == DAM_SLOT_LOADED;
  };
  const struct {
    const char* what;
    S32 dx0, dy0, dx1, dy1;  // the rectangle from the tile's lower-left corner, fixed point
    bool loads;
  } cases[] = {{"over the corner", -100, -100, 10, 10, true},
               {"the whole tile and more", -1000, -1000, 100000, 100000, true},
               {"west of the tile", -1000, 0, -1, 100, false},
               {"inverted", 10, 10, 5, 5, false}};
  for (const auto& c : cases) {
    DamTile* tile = Built(Field(9), 0, 0, 80);
    ASSERT_NE(tile, nullptr);
    ASSERT_FALSE(loaded(tile, 0) || loaded(tile, 1)) << c.what;
    const S32 rect[4] = {tile->xMin + c.dx0, tile->yMin + c.dy0, tile->xMin + c.dx1, tile->yMin + c.dy1};
    EXPECT_EQ(DamTile_GetTileMesh_Fix(tile, rect), 0) << c.what;
    EXPECT_EQ(loaded(tile, 0), c.loads) << c.what;
    EXPECT_EQ(loaded(tile, 1), c.loads) << c.what;
  }
  DamTile* tile = Built(Field(9), 0, 0, 80);
  const S32 grid[4] = {0, 0, 8, 8};
  EXPECT_EQ(DamTree_GetTreeMesh(tile->tree[0], grid), 0);
  EXPECT_TRUE(loaded(tile, 0));
  EXPECT_EQ(DamNode_RefineNode(&tile->tree[0]->nodes[1], grid), 0);
}

}  // namespace

// A walk whose budget is spent goes no deeper: at screen error 0 every node splits, so a walk
// that went on would decode the whole tree (2 x 1023 nodes here; a damaged tile's records can
// make 2^24 reachable) for nothing it could write.
TEST(DamRefine, ASpentBudgetEndsTheWalk) {
  DamTile* tile = Built(Field(33), 0, 0, 320);
  ASSERT_NE(tile, nullptr);
  CameraAt(0, 0, 8000, 0);
  const S32 all = 6 * 32 * 32;
  std::vector<S32> fix(3 * (all + 1)), idx(3 * all);
  ASSERT_EQ(DamTile_RefineTileMesh_Fix(tile, fix.data(), nullptr, nullptr, all + 1), all);  // room for 4 before the last
  EXPECT_EQ(DamNode_sNodesEntered, 2 * 1022);  // every node below the two roots
  for (S32 budget : {1, 3, 4, 5, 100, 1000}) {
    const S32 n = DamTile_RefineTileMesh_Fix(tile, fix.data(), nullptr, nullptr, budget);
    EXPECT_EQ(n, budget < 4 ? 0 : (budget - 1) / 3 * 3) << budget;
    EXPECT_LE(DamNode_sNodesEntered, (n / 3 + 1) * DAM_TREE_STACK) << budget;
    if (budget < 4) {
      EXPECT_EQ(DamNode_sNodesEntered, 0) << budget;
    }
    S32 indexCount = 0;
    const S32 nv = DamTile_RefineTileStrip_Fix(tile, fix.data(), nullptr, nullptr, budget, idx.data(), 3 * all, &indexCount);
    EXPECT_LE(nv, budget);
    EXPECT_LE(DamNode_sNodesEntered, (indexCount / 3 + 1) * DAM_TREE_STACK) << budget;
  }
}
