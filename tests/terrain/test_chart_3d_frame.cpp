// The 3D chart's colour table against values worked out by hand from the elevation ramp, and the
// per-pass view update on datasets of our own: the library camera, the centre tile, the water
// level from the centre or the first wet probe, the render order by rings (a tile beyond ring 7
// kept, last; the same tiles in another order count as changed), the tiles released when they
// leave the list; frames, the layer's copy by pane width, texture sizes and the aerial photos of
// the texture links (512 and 256 wide, an empty level-2 entry, the overlay off).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dam_fixture.h"
#include "chart/render/t_chart_highway.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "support/image_files.h"
#include "support/tpg_writer.h"
#include "support/service_fixture.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/render/ts_display.h"
#include "terrain/render/ts_tile_cache.h"
#include "support/terrain_builder.h"
#include "support/unit_run.h"
#include "terrain/dam/dam_lib.h"
#include "terrain/t_chart_3d.h"
#include "terrain/t_chart_3d_frame.h"
#include "terrain/t_chart_3d_toolkit.h"
#include "terrain/t_chart_3d_view.h"

namespace {

TEST(Chart3DFrame, ColourTable) {
  T_CHART_3D_vBuildColorTable();
  const U16* t = T_CHART_3D_pColorTable();
  // (h, RGB565 at shade 255): the ramp's entries, a midpoint of the first span, the step from
  // blue to sand over 127..129, sand to the top (the white entry is never reached).
  struct Case {
    int h;
    U16 colour;
  } const cases[] = {
      {0, 0x128C},    // (17, 82, 97): 2, 20, 12
      {21, 8974},     // (32, 99, 116)
      {42, 11152},    // (46, 115, 135)
      {127, 20061},   // (78, 203, 236)
      {128, 42772},   // (167, 224, 163)
      {129, 65451},   // (255, 244, 89)
      {200, 65451},
      {255, 65451},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t[c.h * 256 + 255], c.colour) << c.h;
    EXPECT_EQ(t[c.h * 256], 0) << "shade 0 is black, height " << c.h;
  }
  for (int i = 0; i < 65536; i++) ASSERT_NE(t[i], 0xFFFF) << i;
  // Half shade of sand: (127 x 255 + 255) >> 11 = 15, (127 x 244 + 255) >> 10 = 30, 5.
  EXPECT_EQ(t[200 * 256 + 127], (15 << 11) | (30 << 5) | 5);
}

// A dataset of columns x rows square tiles of SIZE units, tile index row by row (from the north
// row when northFirst); every tile file the same grid of 9 (height 100 with a pit of 0 at grid
// (5, 1)) under water 50.
std::string Dataset(const std::string& dir, int columns, int rows, double size, bool northFirst = false,
                    int textureSide = 0, U8 heightTexel = 40) {
  terrain::HeightGrid g;
  g.n = 9;
  g.z.assign(81, 100.0f);
  g.z[1 * 9 + 5] = 0;
  terrain::BuildOptions o;
  o.cell = size / 8;
  terrain::BuiltTile built = terrain::BuildTile(g, o);
  built.data.water = true;
  for (S32& w : built.data.cornerWater) w = 50 * 16;
  if (textureSide > 0) {
    // Flat height texels (40 unless given) and shade texels 200.
    const U32 side = static_cast<U32>(textureSide);
    built.data.height = TEST_IMG_Jpeg(std::vector<U8>(side * side, heightTexel), side, side, 1);
    built.data.header.height = {0, 0, static_cast<U16>(side), DAM_CODEC_JPEG};
    built.data.shade = TEST_IMG_Jpeg(std::vector<U8>(side * side, 200), side, side, 1);
    built.data.header.shade = {0, 0, static_cast<U16>(side), DAM_CODEC_JPEG};
  }
  std::vector<terrain::TileRecord> tiles;
  std::vector<terrain::Bytes> files;
  for (int k = 0; k < rows; k++)
    for (int c = 0; c < columns; c++) {
      const int r = northFirst ? rows - 1 - k : k;
      tiles.push_back(dam_test::Tile("T" + std::to_string(k * columns + c), c, r, size, 9));
      files.push_back(terrain::TileFileBytes(built.data, terrain::BlockKind::Plain));
    }
  return dam_test::WriteDataset(dir, tiles, files);
}

NAV_VIEW_INFO View(S32 x, S32 y) {
  NAV_VIEW_INFO v{};
  v.ptOffsetCenterMM = {x, y};
  v.ptDataOrigin = {0, 0};
  v.nEyeOffsetMM = 1024;
  v.u32VerticalExaggeration = 1;
  return v;
}

class Chart3DDamView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    ASSERT_EQ(InitDamLib(1 << 20, nullptr, 256, 4096, nullptr), 1);
  }
  void TearDown() override {
    T_CHART_3D_vCloseDataset();
    T_CHART_3D_vForgetCentreTile();
  }
};

TEST_F(Chart3DDamView, CameraCentreTileAndRings) {
  ASSERT_EQ(OpenDataset(Dataset("/tmp/chart3d/grid", 4, 4, 4096).c_str()), 1);
  // Outside every tile: nothing.
  NAV_VIEW_INFO v = View(-500, 100);
  v.nWaterHeightFixed = 77;
  T_CHART_3D_vUpdateDamView(&v);
  EXPECT_EQ(v.nCenterTile, -1);
  EXPECT_EQ(v.nNumTiles, 0);
  EXPECT_EQ(v.nWaterHeightFixed, 0);
  // The middle of tile (1, 1): the library's camera half the eye offset up, looking down.
  T_CHART_3D_vSetReload(FALSE);
  v = View(6144, 6144);
  T_CHART_3D_vUpdateDamView(&v);
  S32 x = 0, y = 0, z = 0;
  GetCameraPos_Fix(&x, &y, &z);
  EXPECT_EQ(x, DAM_xToFixed(6144));
  EXPECT_EQ(z, DAM_xToFixed(512));
  EXPECT_EQ(v.nCenterTile, 5);
  EXPECT_TRUE(T_CHART_3D_bReload());  // a new centre tile
  ASSERT_EQ(v.nNumTiles, 16);
  // Ring = max(min(dS, dN), min(dW, dE)) in 2048 m: tiles of columns and rows 0..2 are ring 1
  // (the camera on the centre tile's midlines: dS = dN = 1), the rest ring 3; query order
  // within a ring.
  const std::vector<S32> order(T_CHART_3D_pRenderOrder(), T_CHART_3D_pRenderOrder() + 16);
  EXPECT_EQ(order, (std::vector<S32>{0, 1, 2, 4, 5, 6, 8, 9, 10, 3, 7, 11, 12, 13, 14, 15}));
  // The same view again: the same centre tile, no reload.
  T_CHART_3D_vSetReload(FALSE);
  T_CHART_3D_vUpdateDamView(&v);
  EXPECT_FALSE(T_CHART_3D_bReload());
  // The same tiles in another order than the last query's count as changed: the lists are
  // taken again (the last list back in query order, the render order rebuilt).
  const std::vector<S32> query(T_CHART_3D_pLastTiles(), T_CHART_3D_pLastTiles() + 16);
  std::swap(T_CHART_3D_pLastTiles()[0], T_CHART_3D_pLastTiles()[15]);
  std::fill(const_cast<S32*>(T_CHART_3D_pRenderOrder()), const_cast<S32*>(T_CHART_3D_pRenderOrder()) + 16, -7);
  T_CHART_3D_vUpdateDamView(&v);
  EXPECT_EQ(std::vector<S32>(T_CHART_3D_pLastTiles(), T_CHART_3D_pLastTiles() + 16), query);
  EXPECT_EQ(std::vector<S32>(T_CHART_3D_pRenderOrder(), T_CHART_3D_pRenderOrder() + 16), order);
}

TEST_F(Chart3DDamView, ATileBeyondRingSevenIsKeptLast) {
  // One column of six 4096 tiles listed from the north (tile 5 - row); the camera on the edge
  // between rows 0 and 1, which the library gives to the first tile listed: row 1 (tile 4).
  ASSERT_EQ(OpenDataset(Dataset("/tmp/chart3d/column", 1, 6, 4096, true).c_str()), 1);
  NAV_VIEW_INFO v = View(2048, 4096);
  T_CHART_3D_vUpdateDamView(&v);
  ASSERT_EQ(v.nCenterTile, 4);
  // Query from the midpoint 6144: -6144 .. 22528, every row. Rings by the south edges' distance:
  // row 0 and 1 ring 0, row 2 ring 2, row 3 ring 4, row 4 ring 6, row 5 (16384 m) ring 8.
  ASSERT_EQ(v.nNumTiles, 6);
  const std::vector<S32> order(T_CHART_3D_pRenderOrder(), T_CHART_3D_pRenderOrder() + 6);
  EXPECT_EQ(order, (std::vector<S32>{4, 5, 3, 2, 1, 0}));
  EXPECT_EQ(*T_CHART_3D_pnLastNumTiles(), 6);
}

TEST_F(Chart3DDamView, WaterLevelFromTheCentreOrTheFirstWetProbe) {
  ASSERT_EQ(OpenDataset(Dataset("/tmp/chart3d/grid", 4, 4, 4096).c_str()), 1);
  // Tile 5 spans 4096..8192. The centre on its grid point (4, 4) is dry; the probes run
  // (512 + 1024 i, 512 + 1024 j), j fastest: the ninth, i 2 j 0, is the pit at grid (5, 1).
  NAV_VIEW_INFO v = View(4096 + 2048, 4096 + 2048);
  T_CHART_3D_vUpdateDamView(&v);
  S32 z = 0, depth = 0;
  ASSERT_EQ(GetZValue(4096 + 2560, 4096 + 512, DAM_KIND_DATASET, &z, &depth, nullptr), 1);
  ASSERT_GT(depth, 0);
  EXPECT_EQ(v.nWaterHeightFixed, z + depth);
  EXPECT_EQ(v.nWaterHeightFixed, 50 * 8);  // the level, whatever the ground
  // On the pit itself the level comes from the centre.
  v = View(4096 + 2560, 4096 + 512);
  v.nWaterHeightFixed = 0;
  T_CHART_3D_vUpdateDamView(&v);
  EXPECT_EQ(v.nWaterHeightFixed, 50 * 8);
}


// "SPVT" reaches the library with the view update: the tile meshes' heights scale with it.
TEST_F(Chart3DDamView, ExaggerationScalesTheMeshHeights) {
  ASSERT_EQ(OpenDataset(Dataset("/tmp/chart3d/exaggeration", 1, 1, 4096).c_str()), 1);
  std::vector<S32> spread;
  for (U32 e : {1u, 4u}) {
    NAV_VIEW_INFO v = View(2048, 2048);
    v.u32VerticalExaggeration = e;
    T_CHART_3D_vUpdateDamView(&v);
    ASSERT_EQ(v.nCenterTile, 0);
    ASSERT_EQ(LoadTile(0), 1);
    std::vector<S32> vertices(3 * CHART_3D_MESH_VERTICES), uv(2 * CHART_3D_MESH_VERTICES);
    const S32 n = RefineTileMesh_Fix(0, vertices.data(), nullptr, uv.data(), CHART_3D_MESH_LIMIT);
    ASSERT_GT(n, 0);
    S32 lo = vertices[2], hi = vertices[2];
    for (S32 i = 0; i < n; i++) {
      lo = std::min(lo, vertices[3 * i + 2]);
      hi = std::max(hi, vertices[3 * i + 2]);
    }
    spread.push_back(hi - lo);
  }
  EXPECT_GT(spread[0], 0);  // the pit's 100 m
  EXPECT_EQ(spread[1], 4 * spread[0]);
}

std::vector<U32> s_front(1024 * 600), s_back(1024 * 600);

// The task's display without OpenGL ES, its camera over tile 5 of the textured grid.
NAV_VIEW_INFO FramedView() {
  tsDisplay_Init(T_CHART_3D_psDisplay(), 1024, 600, s_front.data(), s_back.data(), nullptr);
  T_CHART_3D_vInitViewStack();
  T_CHART_3D_vBuildColorTable();
  TS_TILE_CACHE_vReset();
  NAV_VIEW_INFO v = View(6144, 6144);
  v.nWindowWidth = 1024;
  v.nWindowHeight = 600;
  v.CenterOffset = {512, 596};
  v.nChartScale = 16;
  T_CHART_3D_vUpdate3DView(&v);
  T_CHART_3D_vUpdateDamView(&v);
  return v;
}

TEST_F(Chart3DDamView, FramesLoadOneNewTileEachThenCompleteThePicture) {
  ASSERT_EQ(OpenDataset(Dataset("/tmp/chart3d/textured", 4, 4, 4096, false, 512).c_str()), 1);
  NAV_VIEW_INFO v = FramedView();
  ASSERT_EQ(v.nNumTiles, 16);
  CHART_3D_PASS_STATE* pass = T_CHART_3D_psPassState();
  pass->bGuiActivity = FALSE;
  pass->bRenderInProgress = TRUE;
  // While the user moves the cursor no tile is loaded.
  pass->bGuiActivity = TRUE;
  T_CHART_3D_vRenderFrame(&v);
  EXPECT_EQ(TS_TILE_CACHE_sCounts().textureUploads, 0u);
  pass->bGuiActivity = FALSE;
  // 16 uncached tiles: 16 frames each adding one, then the frame that completes the picture.
  for (U32 k = 1; k <= 16; k++) {
    T_CHART_3D_vRenderFrame(&v);
    EXPECT_EQ(TS_TILE_CACHE_sCounts().textureUploads, k);
    EXPECT_TRUE(pass->bRenderInProgress) << k;
  }
  EXPECT_TRUE(T_CHART_3D_bActiveBufferValid());
  U32 draws = TS_TILE_CACHE_sCounts().draws;
  T_CHART_3D_vRenderFrame(&v);
  EXPECT_EQ(TS_TILE_CACHE_sCounts().draws - draws, 16u);
  EXPECT_EQ(TS_TILE_CACHE_sCounts().textureUploads, 16u);
  EXPECT_FALSE(pass->bRenderInProgress);
  EXPECT_FALSE(T_CHART_3D_bReload());
  // The texture of the last tile: the colour table at height texel 40, shade texel 200.
  const U16* texture = T_CHART_3D_pWorkTexture();
  EXPECT_EQ(texture[0], T_CHART_3D_pColorTable()[40 * 256 + 200]);
  EXPECT_EQ(texture[512 * 512 - 1], T_CHART_3D_pColorTable()[40 * 256 + 200]);

  // A frame resumed at 5 with every tile cached stops at the list's end without completing the
  // picture; the next one starts over at the list's start and completes it.
  pass->bRenderInProgress = TRUE;
  T_CHART_3D_vSetIterTile(5);
  draws = TS_TILE_CACHE_sCounts().draws;
  T_CHART_3D_vRenderFrame(&v);
  EXPECT_EQ(TS_TILE_CACHE_sCounts().draws - draws, 11u);
  EXPECT_TRUE(pass->bRenderInProgress);
  draws = TS_TILE_CACHE_sCounts().draws;
  T_CHART_3D_vRenderFrame(&v);
  EXPECT_EQ(TS_TILE_CACHE_sCounts().draws - draws, 16u);
  EXPECT_FALSE(pass->bRenderInProgress);

  // The copies of the last frame.
  NAV_VIEW_INFO copy{};
  tsDisplay display{};
  EXPECT_TRUE(T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&copy, &display));
  EXPECT_EQ(copy.nCenterTile, 5);
  EXPECT_EQ(copy.nNumTiles, 16);
  EXPECT_EQ(display.Width, 1024);

  // The bird's-eye layer puts each row of the last frame into the same row of the screen (a
  // pattern that differs row by row and column by column in the frame first).
  U16* front = reinterpret_cast<U16*>(display.FrontBuffer);
  for (S32 r = 0; r < 600; r++)
    for (S32 x = 0; x < 1024; x++) front[1024 * r + x] = static_cast<U16>(r * 67 + x * 3 + 1);
  TestFrame screen(0x0000);
  pass->b3DDataAvailable = TRUE;  // as the task's pass sets it
  WINDOW_SPECIFICATION spec{};
  spec.drawWindow.s32ClipLeft = 0;
  spec.drawWindow.s32ClipRight = 1023;
  spec.drawWindow.s32ClipTop = 599;
  spec.drawWindow.s32ClipBottom = 0;
  T_CHART_3D_vDrawRederudi(&screen.bmp, &spec);
  U32 wrong = 0;
  for (S32 r = 0; r < 600; r++)
    for (S32 x = 0; x < 1024; x++) wrong += screen.at(x, 599 - r) != front[1024 * r + x];
  EXPECT_EQ(wrong, 0u);
  tsDisplay_Release(T_CHART_3D_psDisplay());
}

// The layer shows the last frame only in a pane of the frame's width: the chart + bird's-eye
// view's left pane shows a frame rendered for it (the renderer then as wide as the pane), the
// full view's pane shows the placeholder until a frame of its width comes, and the other way
// round.
TEST_F(Chart3DDamView, TheLayerShowsAFrameOnlyInAPaneOfItsWidth) {
  ASSERT_EQ(OpenDataset(Dataset("/tmp/chart3d/panes", 4, 4, 4096, false, 512).c_str()), 1);
  CHART_3D_PASS_STATE* pass = T_CHART_3D_psPassState();
  pass->b3DDataAvailable = TRUE;
  pass->bGuiActivity = FALSE;
  struct Case {
    S32 frameWidth, paneRight;
    bool shown;
  } const cases[] = {{510, 509, true}, {510, 1023, false}, {1024, 1023, true}, {1024, 509, false}};
  for (const Case& c : cases) {
    NAV_VIEW_INFO v = FramedView();
    v.nWindowWidth = c.frameWidth;
    v.CenterOffset.x = c.frameWidth / 2;
    T_CHART_3D_vUpdate3DView(&v);
    ASSERT_EQ(T_CHART_3D_psDisplay()->Width, c.frameWidth);
    pass->bRenderInProgress = TRUE;
    T_CHART_3D_vRenderFrame(&v);
    ASSERT_TRUE(T_CHART_3D_bActiveBufferValid());
    tsDisplay display{};
    T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(nullptr, &display);
    U16* front = reinterpret_cast<U16*>(display.FrontBuffer);
    for (S32 r = 0; r < 600; r++)
      for (S32 x = 0; x < 1024; x++) front[1024 * r + x] = static_cast<U16>(r * 67 + x * 3 + 1);
    TestFrame screen(0x0000);
    WINDOW_SPECIFICATION spec{};
    spec.drawWindow.s32ClipLeft = 0;
    spec.drawWindow.s32ClipRight = c.paneRight;
    spec.drawWindow.s32ClipTop = 599;
    spec.drawWindow.s32ClipBottom = 0;
    T_CHART_3D_vDrawRederudi(&screen.bmp, &spec);
    U32 same = 0;
    for (S32 r = 0; r < 600; r++)
      for (S32 x = 0; x <= c.paneRight; x++) same += screen.at(x, 599 - r) == front[1024 * r + x];
    const U32 all = 600u * static_cast<U32>(c.paneRight + 1);
    if (c.shown) {
      EXPECT_EQ(same, all) << c.frameWidth << " in " << c.paneRight + 1;
    } else {
      EXPECT_LT(same, all / 100) << c.frameWidth << " in " << c.paneRight + 1;
    }
    // Nothing right of the pane.
    U32 outside = 0;
    for (S32 r = 0; r < 600; r++)
      for (S32 x = c.paneRight + 1; x < 1024; x++) outside += screen.at(x, r) != 0;
    EXPECT_EQ(outside, 0u) << c.frameWidth << " in " << c.paneRight + 1;
  }
  tsDisplay_Release(T_CHART_3D_psDisplay());
}

TEST_F(Chart3DDamView, TexturesOfOtherSizesAndWidePhotosAreNotRead) {
  // Shade and height textures of 1024: not read, the maps keep what they held.
  ASSERT_EQ(OpenDataset(Dataset("/tmp/chart3d/wide", 1, 1, 4096, false, 1024).c_str()), 1);
  ASSERT_EQ(LoadTile(0), 1);
  std::vector<U8> map(512 * 512, 0x5A);
  T_CHART_3D_vReadTexture(0, 2, map.data());
  T_CHART_3D_vReadTexture(0, 1, map.data());
  for (U8 b : map) ASSERT_EQ(b, 0x5A);
  // Of 512: read.
  ASSERT_EQ(OpenDataset(Dataset("/tmp/chart3d/fits", 1, 1, 4096, false, 512).c_str()), 1);
  ASSERT_EQ(LoadTile(0), 1);
  T_CHART_3D_vReadTexture(0, 2, map.data());
  EXPECT_EQ(map[0], 200);
  EXPECT_EQ(map[512 * 512 - 1], 200);
  // A link 1000 wide (photo overlay on): no photo, the tile coloured by shade and height.
  const std::string link = "/tmp/chart3d/fits/DATA.D2T";
  terrain::LinkEntry wide;
  wide.name = "PHOTO";
  wide.width = wide.height = 1000;
  ASSERT_TRUE(TEST_IMG_Put(link, terrain::LinkFile(2, 1, {{wide}, {wide}})));
  ASSERT_EQ(OpenTextureLinkFile(link.c_str()), 1);
  T_CHART_3D_vBuildColorTable();
  EXPECT_FALSE(T_CHART_3D_bBuildTileTexture(0, TRUE));
  EXPECT_EQ(T_CHART_3D_pWorkTexture()[100], T_CHART_3D_pColorTable()[40 * 256 + 200]);
}

// Without a valid frame the layer draws the placeholder over the pane ("IBP3" TRUE): the pane
// filled with entry 179 under custom colour 6 and "Loading Charts" in its middle rows; without
// 3D data it leaves the pane to the 2D perspective chart ("IBP3" FALSE).
TEST_F(Chart3DDamView, TheLayerWithoutAFrameShowsLoadingCharts) {
  H_DATABASE_bUpdateEverythingS32(FCID("SNBS"), 17, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  G_TRUETYPE_bInit();  // the fonts, as the platform set-up loads them
  CHART_3D_PASS_STATE* pass = T_CHART_3D_psPassState();
  pass->b3DDataAvailable = TRUE;
  T_CHART_3D_vSetActiveBufferValid(FALSE);
  TestFrame screen(0x0000);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(44);
  spec.drawWindow.s32ClipLeft = 0;
  spec.drawWindow.s32ClipRight = 1023;
  spec.drawWindow.s32ClipTop = 599;
  spec.drawWindow.s32ClipBottom = 0;
  T_CHART_3D_vDrawRederudi(&screen.bmp, &spec);
  const COLOR fill = T_CHART_colRederudiHighwayViewCustomColor(6);
  ASSERT_NE(fill, 0);
  U32 filled = 0, text = 0;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 1024; x++) {
      const bool middle = y > 270 && y < 330 && x > 400 && x < 624;
      if (screen.at(x, y) == fill) filled++;
      else if (middle) text++;
    }
  EXPECT_GT(filled, 1024u * 600u * 98 / 100);
  EXPECT_GT(text, 100u);  // the text's pixels, about the middle of the pane
  BOOLEAN b = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("IBP3"), &b, nullptr, nullptr) && b);
  // No 3D data: the 2D perspective chart's layer answer.
  pass->b3DDataAvailable = FALSE;
  T_CHART_3D_vDrawRederudi(&screen.bmp, &spec);
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("IBP3"), &b, nullptr, nullptr));
  EXPECT_FALSE(b);
}

// Aerial photos over the tiles (photo overlay on, land texels take the shaded photo): a link 512
// wide is used 1:1, one 256 wide is enlarged 2:1; an empty entry at level 2 is the answer (level
// 1's photo is not used); with the overlay off the link is not used.
TEST_F(Chart3DDamView, PhotosOfTheTextureLinks) {
  const std::string dir = "/tmp/chart3d/photo";
  ASSERT_EQ(OpenDataset(Dataset(dir, 1, 1, 4096, false, 512, 200).c_str()), 1);
  // As loading does: tiles in dir/3D/, photos in dir/TopDown/.
  ASSERT_TRUE(TEST_IMG_Put(dir + "/3D/T0.dam", TEST_IMG_Read(TEST_IMG_Host(dir + "/T0.dam"))));
  SetDataPath((dir + "/3D/").c_str());
  ASSERT_EQ(LoadTile(0), 1);
  T_CHART_3D_vInitImageToolkit();  // as the platform set-up does
  // The photo file: 512 x 512, columns below 128 red, the rest blue.
  std::vector<U8> rgb(512 * 512 * 3, 0);
  for (int r = 0; r < 512; r++)
    for (int c = 0; c < 512; c++) rgb[(r * 512 + c) * 3 + (c < 128 ? 0 : 2)] = 255;
  ASSERT_TRUE(TEST_IMG_Put(dir + "/TopDown/AERIAL.tpg", TEST_TPG_Write(rgb, 512, 512, TEST_TPG_OPTIONS{})));
  T_CHART_3D_vBuildColorTable();
  terrain::LinkEntry w512, w256, empty;
  w512.name = w256.name = "AERIAL";
  w512.width = w512.height = 512;
  w256.width = w256.height = 256;
  const std::string link = dir + "/DATA.D2T";
  // Texture column 200: photo column 200 (blue) 1:1, photo column 100 (red) enlarged.
  enum Shows { SAND, RED, BLUE };
  struct Case {
    const char* what;
    terrain::LinkEntry level1, level2;
    BOOLEAN overlay;
    Shows shows;
  } const cases[] = {
      {"512 wide", w512, w512, TRUE, BLUE},
      {"256 wide", w256, w256, TRUE, RED},
      {"an empty level-2 entry", w512, empty, TRUE, SAND},
      {"overlay off", w512, w512, FALSE, SAND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(TEST_IMG_Put(link, terrain::LinkFile(2, 1, {{c.level1}, {c.level2}})));
    ASSERT_EQ(OpenTextureLinkFile(link.c_str()), 1);
    EXPECT_EQ(T_CHART_3D_bBuildTileTexture(0, c.overlay), c.shows != SAND ? TRUE : FALSE);
    for (int row : {0, 100, 511}) {
      const U16 texel = T_CHART_3D_pWorkTexture()[row * 512 + 200];
      const int red = texel >> 11, blue = texel & 31;
      switch (c.shows) {
        case SAND: EXPECT_EQ(texel, T_CHART_3D_pColorTable()[200 * 256 + 200]) << row; break;
        case RED: EXPECT_TRUE(red > 20 && blue < 4) << row << " " << texel; break;
        case BLUE: EXPECT_TRUE(blue > 20 && red < 4) << row << " " << texel; break;
      }
    }
  }
}

// A tile's shade and height fused into an image of the caller's: the colour table at height
// texel 40, shade texel 200, in every texel, also into an image that is not 2-aligned; the colour
// of the task's display.
TEST_F(Chart3DDamView, FuseShadeHeightIntoAnImageAndSetColour) {
  ASSERT_EQ(OpenDataset(Dataset("/tmp/chart3d/fused", 1, 1, 4096, false, 512).c_str()), 1);
  ASSERT_EQ(LoadTile(0), 1);
  T_CHART_3D_vBuildColorTable();
  const U16 want = T_CHART_3D_pColorTable()[40 * 256 + 200];
  std::vector<U8> image(512 * 512 * 2 + 1, 0xEE);
  T_CHART_3D_vFuseShadeHeight(0, image.data() + 1);
  for (size_t texel : {size_t{0}, size_t{777}, size_t{512 * 512 - 1}}) {
    U16 v = 0;
    std::memcpy(&v, image.data() + 1 + 2 * texel, 2);
    EXPECT_EQ(v, want) << texel;
  }
  EXPECT_EQ(image[0], 0xEE);
  EXPECT_EQ(T_CHART_3D_pWorkTexture()[12345], want);
  T_CHART_3D_vSetColor(0x8401);
  float rgba[4];
  tsDisplay_vLastColor(rgba);
  EXPECT_EQ(rgba[0], 16 * 0.032258064f);
  EXPECT_EQ(rgba[1], 32 * 0.015873017f);
  EXPECT_EQ(rgba[2], 1 * 0.032258064f);
}

}  // namespace
