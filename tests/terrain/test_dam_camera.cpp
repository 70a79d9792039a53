// The terrain camera: construction values, the side planes derived from a view direction
// (written out by hand from the sine and cosine tables), the box test with and without a
// distance limit, far and tall boxes in wide arithmetic, and the list of tiles in view.
#include <gtest/gtest.h>

#include <vector>

#include "dam_fixture.h"
#include "terrain/dam/dam_camera.h"
#include "terrain/dam/dam_codecs.h"

namespace {

std::vector<S32> V(const S32* p) { return std::vector<S32>(p, p + 3); }

TEST(DamCamera, ConstructionValuesAndPlanesZeroUntilADirection) {
  DamCamera c{};
  DamCamera_DamCamera(&c);
  EXPECT_EQ(std::vector<S32>({c.posX, c.posY, c.posZ}), (std::vector<S32>{0, 0, 2000}));
  EXPECT_EQ(std::vector<S32>({c.dirX, c.dirY, c.dirZ}), (std::vector<S32>{0, 64, 0}));
  EXPECT_EQ(c.halfFovH, 43);
  EXPECT_EQ(c.halfFovV, 21);
  EXPECT_EQ(c.exaggeration, 64);
  EXPECT_EQ(c.screenError, 24);
  EXPECT_EQ(c.projDistance, 4800);
  EXPECT_EQ(c.scale, 256);
  EXPECT_FLOAT_EQ(c.lightX, 0.57735f);
  EXPECT_FLOAT_EQ(c.lightY, -0.57735f);
  EXPECT_FLOAT_EQ(c.lightZ, 0.57735f);
  for (const S32* p : {c.left, c.right, c.top, c.bottom}) EXPECT_EQ(V(p), (std::vector<S32>{0, 0, 0}));
}

TEST(DamCamera, PlanesOfTheViewDirections) {
  InitCosSinTables();
  // The tables at the half angles: sin 43 = 32, cos 43 = 55, sin 21 = 16, cos 21 = 62.
  ASSERT_EQ(sinTable[43], 32);
  ASSERT_EQ(cosTable[43], 55);
  ASSERT_EQ(sinTable[21], 16);
  ASSERT_EQ(cosTable[21], 62);
  DamCamera c{};
  DamCamera_DamCamera(&c);
  // Straight down: d (0, 0, -64), s (-64, 0, 0), u (0, -64, 0).
  DamCamera_SetViewDirection(&c, 0, 0, -1);
  EXPECT_EQ(std::vector<S32>({c.dirX, c.dirY, c.dirZ}), (std::vector<S32>{0, 0, -64}));
  EXPECT_EQ(V(c.left), (std::vector<S32>{13, 0, 8}));     // (55 x 64) >> 8, (32 x 64) >> 8
  EXPECT_EQ(V(c.right), (std::vector<S32>{-14, 0, 8}));   // (-55 x 64) >> 8 rounds down
  EXPECT_EQ(V(c.top), (std::vector<S32>{0, -16, 4}));     // (62 x -64) >> 8, (16 x 64) >> 8
  EXPECT_EQ(V(c.bottom), (std::vector<S32>{0, 15, 4}));
  // (0, 2, 0) is made unit: d (0, 64, 0), s (64, 0, 0), u (0, 0, 64).
  DamCamera_SetViewDirection(&c, 0, 2, 0);
  EXPECT_EQ(std::vector<S32>({c.dirX, c.dirY, c.dirZ}), (std::vector<S32>{0, 64, 0}));
  EXPECT_EQ(V(c.left), (std::vector<S32>{-14, -8, 0}));
  EXPECT_EQ(V(c.right), (std::vector<S32>{13, -8, 0}));
  EXPECT_EQ(V(c.top), (std::vector<S32>{0, -4, 15}));
  EXPECT_EQ(V(c.bottom), (std::vector<S32>{0, -4, -16}));
  // A field of view changed later leaves the planes as they were.
  c.halfFovH = 100;
  EXPECT_EQ(V(c.left), (std::vector<S32>{-14, -8, 0}));
  // Zero length: d 0, s (-64, 0): left and right keep their side parts, top and bottom are
  // zero, so nothing is rejected above or below the eye's line.
  c.halfFovH = 43;
  DamCamera_SetViewDirection(&c, 0, 0, 0);
  EXPECT_EQ(std::vector<S32>({c.dirX, c.dirY, c.dirZ}), (std::vector<S32>{0, 0, 0}));
  EXPECT_EQ(V(c.left), (std::vector<S32>{13, 0, 0}));
  EXPECT_EQ(V(c.right), (std::vector<S32>{-14, 0, 0}));
  EXPECT_EQ(V(c.top), (std::vector<S32>{0, 0, 0}));
  EXPECT_EQ(V(c.bottom), (std::vector<S32>{0, 0, 0}));
  c.posX = c.posY = c.posZ = 0;
  for (S32 y : {-8000000, -8000, 0, 8000, 8000000})
    for (S32 z : {-8000000, 0, 8000000}) EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 0, y, z, 8, 8, 0, 0), 1) << y << " " << z;
}

TEST(DamCamera, LightDirectionIsMadeUnit) {
  DamCamera c{};
  DamCamera_DamCamera(&c);
  DamCamera_SetLightDir(&c, 0, 3, -4);
  EXPECT_FLOAT_EQ(c.lightY, 0.6f);
  EXPECT_FLOAT_EQ(c.lightZ, -0.8f);
  DamCamera_SetLightDir(&c, 0, 0, 0);
  EXPECT_EQ(c.lightX + c.lightY + c.lightZ, 0.0f);
}

TEST(DamCamera, BoxTest) {
  DamCamera c{};
  DamCamera_DamCamera(&c);
  DamCamera_SetViewDirection(&c, 0, 0, -1);
  // Eye at (0, 0, 250); a flat box of 20 x 20 units at the origin: r = 91 x 80 = 7280,
  // margin 1820, Manhattan distance 2000 less 7280 >> 6 = 113.
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 0, 0, 0, 80, 80, 0, 0), 1);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 0, 0, 0, 80, 80, 0, 1887), 1);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 0, 0, 0, 80, 80, 0, 1886), 0);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 0, 0, 0, 0, 80, 0, 0), 0);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 0, 0, 0, 80, 0, 0, 0), 0);
  // Left plane (13, 0, 8): 13 x Dx - 16000 <= 1820 holds to Dx = 1370.
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 1370, 0, 0, 80, 80, 0, 0), 1);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 1371, 0, 0, 80, 80, 0, 0), 0);
  // Right plane (-14, 0, 8): -14 x Dx - 16000 <= 1820 holds to Dx = -1272.
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, -1272, 0, 0, 80, 80, 0, 0), 1);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, -1273, 0, 0, 80, 80, 0, 0), 0);
  // A height half size widens the margin: hz 80 -> r = 91 x (80 + 128 x 80) = 939120,
  // margin 234780: 13 x Dx - 16000 holds to Dx = 19290.
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 19290, 0, 0, 80, 80, 80, 0), 1);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 19291, 0, 0, 80, 80, 80, 0), 0);
}

TEST(DamCamera, FarEyesAndTallBoxesStayExact) {
  DamCamera c{};
  DamCamera_DamCamera(&c);
  DamCamera_SetViewDirection(&c, 0, 1, 0);
  // An eye 300 km south of a tall box 625 km west: 128 x (hz x hz / hx) = 5.12e9 and the
  // margin r >> 2 = 116,480,000,910 do not fit 32 bits. The left plane (-14, -8, 0) gives
  // 7e7 - 1.92e7 = 5.08e7: within the tall box's margin, beyond a flat box's (910).
  c.posY = -2400000;
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, -5000000, 0, 0, 40, 40, 40000, 0), 1);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, -5000000, 0, 0, 40, 40, 40000, 100), 1);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, -5000000, 0, 0, 40, 40, 0, 0), 0);
  // A flat box there: in front, but 2.4e6 beyond a distance of 1,000,000.
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 0, 0, 0, 4000, 4000, 0, 0), 1);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 0, 0, 0, 4000, 4000, 0, 1000000), 0);
  // Behind the eye: out.
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 0, -4800000, 0, 4000, 4000, 0, 0), 0);
}

TEST(DamCamera, TilesInView) {
  // A row of five tiles of 10 units and a sixth 10 km east; eye 1000 units above (25, 5).
  std::vector<terrain::TileRecord> tiles;
  for (int i = 0; i < 5; i++) tiles.push_back(dam_test::Tile("T" + std::to_string(i), i, 0, 10, 3));
  tiles.push_back(dam_test::Tile("FAR", 1000, 0, 10, 3));
  dam_test::InitCache();
  const std::string path = dam_test::WriteDataset("/tmp/cam", tiles, {});
  ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, path.c_str()), 1);
  DamCamera c{};
  DamCamera_DamCamera(&c);
  DamCamera_SetViewDirection(&c, 0, 0, -1);
  c.posX = 200;
  c.posY = 40;
  c.posZ = 8000;
  S32 out[10];
  ASSERT_EQ(DamCamera_GetTilesInViewFrustum(&c, 0, out, 10), 5);
  EXPECT_EQ(std::vector<S32>(out, out + 5), (std::vector<S32>{0, 1, 2, 3, 4}));
  ASSERT_EQ(DamCamera_GetTilesInViewFrustum(&c, 0, out, 3), 3);
  EXPECT_EQ(std::vector<S32>(out, out + 3), (std::vector<S32>{0, 1, 2}));
  EXPECT_EQ(DamCamera_GetTilesInViewFrustum(&c, 0, out, 0), 0);
  EXPECT_EQ(DamCamera_TileIsInViewFrustum(&c, 5, 0), 0);
  EXPECT_EQ(DamCamera_TileIsInViewFrustum(&c, 6, 0), 0);  // no such tile
  // The tile test is the box test on the tile's fixed-point box: tile 4 spans x 320 .. 400.
  EXPECT_EQ(gDatasetMgr.tilesFix[4].xMin, 320);
  EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&c, 360, 40, 0, 40, 40, 0, 0), 1);
  // Distance: tile 0 is |40 - 200| + 8000 - (91 x 40) >> 6 = 8160 - 56 = 8104 away.
  EXPECT_EQ(DamCamera_TileIsInViewFrustum(&c, 0, 8104), 1);
  EXPECT_EQ(DamCamera_TileIsInViewFrustum(&c, 0, 8103), 0);
}

// With supertiles the list goes supertile by supertile in their order: a supertile out of view
// drops its tiles with one test, even a tile that would pass on its own; a supertile's tiles are
// its bias plus first plus 0 .. count - 1.
TEST(DamCamera, TilesInViewSupertileBySupertile) {
  std::vector<terrain::TileRecord> tiles;
  for (int i = 0; i < 7; i++) tiles.push_back(dam_test::Tile("T" + std::to_string(i), i, 0, 10, 3));
  auto super = [](const std::string& name, double xMin, double xMax, U16 bias, U16 count, S32 first) {
    terrain::SupertileRecord s;
    s.name = name;
    s.xMin = xMin;
    s.xMax = xMax;
    s.yMax = 10;
    s.bias = bias;
    s.count = count;
    s.first = first;
    return s;
  };
  // A: tiles 3..5 (bias 1 + first 2); B: tiles 0..2; C: tile 6, its box put 10 km east.
  const std::vector<terrain::SupertileRecord> supers = {super("A", 30, 60, 1, 3, 2), super("B", 0, 30, 0, 3, 0),
                                                        super("C", 10000, 10010, 6, 1, 0)};
  terrain::InfoHeader h;
  h.xMax = 70;
  h.yMax = 10;
  h.resolution = 5;
  h.supertileColumns = 3;
  h.supertileRows = 1;
  std::vector<terrain::TileFileEntry> files(tiles.size());
  for (int i = 0; i < 7; i++) files[i].supertile = static_cast<U16>(i < 3 ? 1 : (i < 6 ? 0 : 2));
  dam_test::InitCache();
  TEST_IMG_Put("/tmp/cam/SUPER.DDS", terrain::InfoFile(h, tiles, files, supers));
  ASSERT_EQ(DatasetMgr_OpenDataset(&gDatasetMgr, "/tmp/cam/SUPER.DDS"), 1);
  ASSERT_EQ(gDatasetMgr.supertileCount, 3);
  DamCamera c{};
  DamCamera_DamCamera(&c);
  DamCamera_SetViewDirection(&c, 0, 0, -1);
  c.posX = 280;
  c.posY = 40;
  c.posZ = 8000;
  S32 out[10];
  ASSERT_EQ(DamCamera_GetTilesInViewFrustum(&c, 0, out, 10), 6);
  EXPECT_EQ(std::vector<S32>(out, out + 6), (std::vector<S32>{3, 4, 5, 0, 1, 2}));
  EXPECT_EQ(DamCamera_TileIsInViewFrustum(&c, 6, 0), 1);  // passes alone, dropped with C
  EXPECT_EQ(DamCamera_SuperTileIsInViewFrustum(&c, 2, 0), 0);
  EXPECT_EQ(DamCamera_SuperTileIsInViewFrustum(&c, 0, 0), 1);
  EXPECT_EQ(DamCamera_SuperTileIsInViewFrustum(&c, 3, 0), 0);  // no such supertile
  // The supertile's box is built once, in eighths, from its record.
  EXPECT_EQ(gDatasetMgr.supertilesFix[0].xMin, 240);
  EXPECT_EQ(gDatasetMgr.supertilesFix[0].xMax, 480);
  EXPECT_EQ(gDatasetMgr.supertilesFix[2].xMin, 80000);
  // The capacity stops the walk inside a supertile.
  ASSERT_EQ(DamCamera_GetTilesInViewFrustum(&c, 0, out, 4), 4);
  EXPECT_EQ(std::vector<S32>(out, out + 4), (std::vector<S32>{3, 4, 5, 0}));
}

}  // namespace
