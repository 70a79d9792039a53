// chartshot's bird's-eye view with the 3D chart task, on a card of our own: a flat dataset of
// 4 x 4 tiles whose height textures carry a pattern of blocks (shade full). Its lines (the
// dataset, one new tile a frame, the complete frame, the copies), and the picture: each sampled
// ground point of the near ground shows the colour table's colour of its height texel where the
// printed combined matrix puts it. Also "3d none" away from the dataset. Skips without OpenGL ES.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "support/image_files.h"
#include "support/service_fixture.h"
#include "support/terrain_builder.h"
#include "support/terrain_writer.h"
#include "support/unit_run.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_lib.h"
#include "terrain/render/ts_display.h"
#include "terrain/t_chart_3d.h"
#include "terrain/t_chart_3d_frame.h"
#include "terrain/t_chart_3d_view.h"

namespace {

constexpr double kTile = 4096;
constexpr int kBlock = 64;  // texels a block of the pattern

// The pattern's height texel of block (column, row) of a tile, rows of the image in order.
U8 PatternHeight(int tile, int column, int row) { return static_cast<U8>(10 + 30 * ((column + 2 * row + tile) % 8)); }

// The card: VENDOR/CHARTS/FLAT.DDS, FLAT.D2T (no links) and 3D/T<k>.dam; tile k at column k % 4,
// row k / 4 from the south, flat at height 0 without water. Returns the card's host folder.
std::string Card() {
  const std::string charts = "/tmp/chartshot3d/card/VENDOR/CHARTS";
  std::vector<terrain::TileRecord> tiles;
  for (int k = 0; k < 16; k++) {
    terrain::HeightGrid g;
    g.n = 9;
    g.z.assign(81, 0.0f);
    terrain::BuildOptions o;
    o.cell = kTile / 8;
    terrain::BuiltTile built = terrain::BuildTile(g, o);
    std::vector<U8> height(512 * 512);
    for (int v = 0; v < 512; v++)
      for (int u = 0; u < 512; u++) height[v * 512 + u] = PatternHeight(k, u / kBlock, v / kBlock);
    built.data.height = TEST_IMG_Jpeg(height, 512, 512, 1);
    built.data.header.height = {0, 0, 512, DAM_CODEC_JPEG};
    built.data.shade = TEST_IMG_Jpeg(std::vector<U8>(512 * 512, 255), 512, 512, 1);
    built.data.header.shade = {0, 0, 512, DAM_CODEC_JPEG};
    terrain::TileRecord t;
    t.name = "T" + std::to_string(k);
    t.xMin = (k % 4) * kTile;
    t.yMin = (k / 4) * kTile;
    t.xMax = t.xMin + kTile;
    t.yMax = t.yMin + kTile;
    t.step = kTile / 8;
    t.grid = 9;
    t.stages = 1;
    tiles.push_back(t);
    EXPECT_TRUE(TEST_IMG_Put(charts + "/3D/" + t.name + ".dam", terrain::TileFileBytes(built.data, terrain::BlockKind::Plain)));
  }
  terrain::InfoHeader h;
  h.xMax = h.yMax = 4 * kTile;
  h.resolution = kTile / 8;
  EXPECT_TRUE(TEST_IMG_Put(charts + "/FLAT.DDS", terrain::InfoFile(h, tiles, std::vector<terrain::TileFileEntry>(16), {})));
  EXPECT_TRUE(TEST_IMG_Put(charts + "/FLAT.D2T", terrain::LinkFile(2, 16, {})));
  char host[4096];
  EXPECT_TRUE(HOSTFS_bResolve("/tmp/chartshot3d/card", host, sizeof host));
  return host;
}

struct ToolRun {
  int status;
  std::string out, err;
};
ToolRun Chartshot(const std::string& args) {
  char dir[4096];
  HOSTFS_bResolve("/tmp/chartshot3d", dir, sizeof dir);
  const std::string out = std::string(dir) + "/out.txt", err = std::string(dir) + "/err.txt";
  const int raw = std::system((std::string(CHARTSHOT_BIN) + " " + args + " >" + out + " 2>" + err).c_str());
  return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TEST_ReadFile(out), TEST_ReadFile(err)};
}

TEST(Chartshot3D, TheGroundShowsTheColourOfItsHeightTexelsWhereTheCombinedMatrixPutsThem) {
  const std::string card = Card();
  char png[4096];
  HOSTFS_bResolve("/tmp/chartshot3d/flat.png", png, sizeof png);
  // The boat in tile 1 (dataset x 7792, y about 3340), looking north over rows 0 to 3.
  const ToolRun r = Chartshot("--card0 " + card + " --at 0.03,0.07 --heading 0 --view 44 " + png);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  if (r.out.find("3d none (no OpenGL ES)") != std::string::npos) GTEST_SKIP() << "no OpenGL ES on this machine";
  EXPECT_NE(r.out.find("3d dataset /mnt/mmc0/VENDOR/CHARTS/FLAT.DDS origin 0 0 tiles 16\n"), std::string::npos) << r.out;
  // One new tile a frame, then the frame that completes the picture with every tile drawn.
  std::vector<int> loaded;
  int frames = 0, lastDrawn = -1, complete = -1, incomplete = 0;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    int k = 0, drawn = 0, tile = 0, c = 0;
    if (std::sscanf(line.c_str(), "3d frame %d drawn %d loaded %d complete %d", &k, &drawn, &tile, &c) != 4) continue;
    EXPECT_EQ(k, ++frames);
    if (tile >= 0) loaded.push_back(tile);
    lastDrawn = drawn;
    complete = c;
    incomplete += c == 0;
  }
  EXPECT_EQ(complete, 1) << r.out;
  EXPECT_EQ(static_cast<int>(loaded.size()), incomplete) << r.out;
  EXPECT_EQ(lastDrawn, static_cast<int>(loaded.size())) << r.out;
  EXPECT_GT(loaded.size(), 4u) << r.out;
  // The copies of the last frame.
  NAV_VIEW_INFO v{};
  int heading = -1;
  const size_t at = r.out.find("3d view ");
  ASSERT_NE(at, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at,
                        "3d view cx %d cy %d ox %d oy %d heading %d eye %d width %d height %d centre %d tile %d water %d",
                        &v.ptOffsetCenterMM.x, &v.ptOffsetCenterMM.y, &v.ptDataOrigin.x, &v.ptDataOrigin.y, &heading,
                        &v.nEyeOffsetMM, &v.nWindowWidth, &v.nWindowHeight, &v.CenterOffset.x, &v.nCenterTile,
                        &v.nWaterHeightFixed),
            11)
      << r.out;
  POSITION boat{0.03, 0.07};
  POINT m{};
  nv_DegrToMeter(&boat, &m);
  EXPECT_EQ(v.ptOffsetCenterMM.x, m.x);
  EXPECT_EQ(v.ptOffsetCenterMM.y, m.y);
  EXPECT_EQ(v.ptDataOrigin.x, 0);
  EXPECT_EQ(v.nCenterTile, 1);
  EXPECT_EQ(v.nWaterHeightFixed, 0);
  EXPECT_EQ(v.nWindowWidth, 1024);
  // A display whose combined matrix is the printed one projects the ground as the picture shows it.
  tsDisplay d{};
  const size_t cm = r.out.find("3d combine");
  ASSERT_NE(cm, std::string::npos) << r.out;
  std::istringstream matrix(r.out.substr(cm + 10));
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      long long e = 0;
      ASSERT_TRUE(matrix >> e);
      d.Combine.m[i][j] = e;
    }
  d.ViewScaleX = 512, d.ViewScaleY = 300, d.ViewTransX = 0x2000000, d.ViewTransY = 0x12C0000;
  // The textures as the library reads them.
  TEST_vServiceInit();
  H_DATABASE_vInit();
  ASSERT_EQ(InitDamLib(1 << 20, nullptr, 256, 4096, nullptr), 1);
  ASSERT_EQ(OpenDataset("/tmp/chartshot3d/card/VENDOR/CHARTS/FLAT.DDS"), 1);
  SetDataPath("/tmp/chartshot3d/card/VENDOR/CHARTS/3D/");
  T_CHART_3D_vBuildColorTable();
  const U16* table = T_CHART_3D_pColorTable();
  const TestPng p = TEST_ReadPng(png);
  ASSERT_EQ(p.width, 1024u);
  int sampled = 0, matched = 0;
  std::string misses;
  std::vector<U8> height(512 * 512), shade(512 * 512);
  for (int k = 0; k < 16; k++) {
    ASSERT_EQ(LoadTile(k), 1);
    T_CHART_3D_vReadTexture(static_cast<U32>(k), 1, height.data());
    T_CHART_3D_vReadTexture(static_cast<U32>(k), 2, shade.data());
    for (int row = 0; row < 512 / kBlock; row++)
      for (int column = 0; column < 512 / kBlock; column++) {
        const int u = column * kBlock + kBlock / 2, t = row * kBlock + kBlock / 2;
        // The texel's ground point: the library's texture rows run from the tile's south edge
        // (the fusion turns them over for the renderer, whose texture rows run from the north).
        const double x = (k % 4) * kTile + (u + 0.5) * kTile / 512, y = (k / 4) * kTile + (t + 0.5) * kTile / 512;
        if (y < m.y - v.nEyeOffsetMM + 500) continue;  // behind or under the camera (eye offset south of the boat)
        POINT s{static_cast<S32>(x) - v.ptOffsetCenterMM.x, static_cast<S32>(y) - v.ptOffsetCenterMM.y};
        T_CHART_3D_vProjectPoint(&s, 0, &v.ptOffsetCenterMM, &v.ptDataOrigin, &d);
        // The ground below the far rows (rows from the bottom), clear of the screen's edges and of
        // the boat's symbol in the middle.
        if (s.x < 8 || s.x > 1015 || s.y < 8 || s.y > 420) continue;
        if (s.x > 470 && s.x < 554 && s.y > 200 && s.y < 280) continue;
        sampled++;
        const COLOR want = table[height[t * 512 + u] * 256 + shade[t * 512 + u]], got = p.at(static_cast<U32>(s.x), static_cast<U32>(s.y));
        const int dr = (want >> 11) - (got >> 11), dg = ((want >> 5) & 63) - ((got >> 5) & 63), db = (want & 31) - (got & 31);
        if (std::abs(dr) <= 1 && std::abs(dg) <= 1 && std::abs(db) <= 1) {
          matched++;
        } else if (misses.size() < 600) {
          char line[120];
          std::snprintf(line, sizeof line, "tile %d texel %d,%d at %d,%d: want %04X got %04X\n", k, u, t, s.x, s.y, want, got);
          misses += line;
        }
      }
  }
  EXPECT_GE(sampled, 30);
  // The overlay's lat/lon lines may cross a few samples.
  EXPECT_GE(matched * 10, sampled * 9) << matched << " of " << sampled << "\n" << misses;
  ShutDownDamLib();
}

// The demonstration card's terrain drawn twice from the same place, "SPVT" 1 and 4: the same
// camera and frames, a different picture where the relief stands (the land ahead and its shore).
TEST(Chartshot3D, TheExaggerationSteepensTheRelief) {
  std::vector<TestPng> pictures;
  std::vector<std::string> views;
  for (const char* item : {"", " --item SPVT=4"}) {
    char png[4096];
    HOSTFS_bResolve((std::string("/tmp/chartshot3d/demo") + (item[0] != '\0' ? "4" : "1") + ".png").c_str(), png, sizeof png);
    const ToolRun r = Chartshot(std::string("--card0 ") + DEMO_CARD + " --at 25.70797,-80.22242 --heading 0 --view 44" + item + " " + png);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    if (r.out.find("3d none (no OpenGL ES)") != std::string::npos) GTEST_SKIP() << "no OpenGL ES on this machine";
    const size_t at = r.out.find("3d view ");
    ASSERT_NE(at, std::string::npos) << r.out;
    views.push_back(r.out.substr(at, r.out.find('\n', at) - at));
    pictures.push_back(TEST_ReadPng(png));
    ASSERT_EQ(pictures.back().width, 1024u);
  }
  EXPECT_EQ(views[0], views[1]);
  // The mainland ahead lies between the horizon and the middle of the screen.
  U32 differ = 0;
  for (U32 y = 300; y < 500; y++)
    for (U32 x = 0; x < 1024; x++) differ += pictures[0].at(x, y) != pictures[1].at(x, y);
  EXPECT_GT(differ, 5000u);
}

TEST(Chartshot3D, AViewAwayFromEveryDatasetSaysNone) {
  const std::string card = Card();
  char png[4096];
  HOSTFS_bResolve("/tmp/chartshot3d/away.png", png, sizeof png);
  const ToolRun r = Chartshot("--card0 " + card + " --at 0.5,0.5 --view 44 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3d none\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("3d dataset "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("3d frame "), std::string::npos) << r.out;
}

}  // namespace
