// build/tools/livemap with community tiles and a blank charting card on a card: the archive
// intake, the inventory, tile loading, borders, the shoreline, and a load around a centre that
// holds community points, then the logs' points, then shoreline points at depth 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lakechart/card/cl_geo.h"
#include "livemap/u_socialdatamng.h"
#include "support/livemap_cards.h"

namespace {

namespace fs = std::filesystem;

std::string Dir() { return ::testing::TempDir() + "/livemap-sources"; }

struct ToolRun {
  int status = -1;
  std::vector<std::string> lines;
};

ToolRun Tool(const std::string& script) {
  const char* bin = std::getenv("TOLVIN_BIN");
  const std::string tool = fs::path(bin != nullptr ? bin : "tolvin").parent_path().string() + "/tools/livemap";
  std::ofstream(Dir() + "/script.txt") << script;
  const std::string cmd = "'" + tool + "' --board '" + Dir() + "/board' --time 1797206340 --card0 '" + Dir() +
                          "/card' '" + Dir() + "/script.txt' 2>/dev/null";
  ToolRun run;
  FILE* p = popen(cmd.c_str(), "r");
  char line[512];
  while (p != nullptr && fgets(line, sizeof line, p) != nullptr) {
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    run.lines.push_back(s);
  }
  const int st = p != nullptr ? pclose(p) : -1;
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

void Write(const std::string& rel, const LiveBytes& bytes) {
  const fs::path path = Dir() + "/card/" + rel;
  fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

LiveBytes Read(const std::string& rel) {
  std::ifstream f(Dir() + "/card/" + rel, std::ios::binary);
  return LiveBytes(std::istreambuf_iterator<char>(f), {});
}

// The lines of a result that start with a word.
std::vector<std::vector<double>> Points(const std::vector<std::string>& lines, const std::string& word) {
  std::vector<std::vector<double>> out;
  for (const std::string& l : lines) {
    if (l.rfind(word + " ", 0) != 0) continue;
    std::istringstream in(l.substr(word.size()));
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    out.push_back(v);
  }
  return out;
}

// The blank card's centre cell (column 4, row 4 of 200 m cells) in degrees.
void Centre(double* lat, double* lon) {
  const LiveBlankCard d;
  UTMtoLL(23, d.minY + 900.0, d.minX + 900.0, 32, 1, lat, lon);
}

class LivemapSources : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(Dir());
    fs::create_directories(Dir() + "/card");
    Centre(&lat, &lon);
    double x = 0, y = 0;
    U_SOCIALDATAMNG_LatLong2XY(lat, lon, 15, &x, &y);
    tx = static_cast<int>(x);
    ty = static_cast<int>(y);
    std::vector<LiveSample> a, b;
    // Tile A's samples within some 30 m of the centre, tile B's along its western edge.
    const int cy = static_cast<int>((1.0 - (y - ty)) * 65535), cx = static_cast<int>((x - tx) * 65535);
    for (int i = 0; i < 20; i++) a.push_back({static_cast<U16>(cy + 50 * i - 500), static_cast<U16>(cx + 50 * i - 500), 75});
    for (int i = 0; i < 5; i++) b.push_back({static_cast<U16>(10000 * i + 50), 500, -3});
    tileA = LIVE_SocialTile(a, 0.1f);
    tileB = LIVE_SocialTile(b, 1.0f);
    Write("zrsocial/" + LIVE_SocialTileName(tx, ty), LIVE_SocialTile({{1, 1, 1}}, 9.0f));  // older, replaced
    Write("zrs1abcd.zip", LIVE_Zip({{LIVE_SocialTileName(tx, ty), tileA, 8}}));
    Write("zrdata/ZRS2ABCD.ZIP", LIVE_Zip({{LIVE_SocialTileName(tx + 1, ty), tileB, 0}}));
    Write("zrs3bad!.zip", LIVE_Zip({{"../x.zrs", tileB, 0}}));
    LiveBlankCard card;
    std::vector<U8> shore(65536, 2);
    for (int c = 0; c < 256; c++) shore[128 * 256 + c] = 1;  // a zero-depth line across the cell
    for (int r = 129; r < 256; r++)
      for (int c = 0; c < 256; c++) shore[r * 256 + c] = 0;  // land north of it
    card.tiles[44] = LIVE_ShoreTile(shore);
    LIVE_WriteBlankCard(Dir() + "/card", card);
  }
  double lat = 0, lon = 0;
  int tx = 0, ty = 0;
  LiveBytes tileA, tileB;
};

TEST_F(LivemapSources, IntakeInventoryTilesBordersAndShoreline) {
  double n, w, s, e;
  U_SOCIALDATAMNG_XY2LatLong(&n, &w, 15, tx, ty);
  U_SOCIALDATAMNG_XY2LatLong(&s, &e, 15, tx + 2, ty + 1);
  char box[200];
  snprintf(box, sizeof box, "%.9f %.9f %.9f %.9f", s + 1e-7, n - 1e-7, w + 1e-7, e - 1e-7);
  const LiveBlankCard d;
  double ss, nn, ww, ee, la, lo;
  UTMtoLL(23, d.minY + 800.0 + 10, d.minX + 800.0 + 10, 32, 1, &ss, &ww);
  UTMtoLL(23, d.minY + 1000.0 - 10, d.minX + 1000.0 - 10, 32, 1, &nn, &ee);
  UTMtoLL(23, d.minY + 800.0 + 10, d.minX + 1000.0 - 10, 32, 1, &la, &lo);
  char shoreBox[200];
  snprintf(shoreBox, sizeof shoreBox, "%.9f %.9f %.9f %.9f", std::max(ss, la), nn, ww, std::min(ee, lo));
  const ToolRun r = Tool(std::string("device 0\nsocial scan\nsocial load ") + box + "\nsocial borders " + box +
                         " 104857\nshore card 0\nshore " + shoreBox + "\nshore " + shoreBox + " 10\n");
  ASSERT_EQ(r.status, 0);
  ASSERT_GE(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[0], "device 0 path /mnt/mmc0/zrdata/ next 0");
  EXPECT_EQ(r.lines[1], "social inventory 2");
  // Quadkeys of (tx, ty) and (tx + 1, ty), ascending.
  char qk[2][32];
  U32 k0 = U_SOCIALDATAMNG_u32XY2QK(static_cast<U32>(tx) << 16 | static_cast<U32>(ty));
  U32 k1 = U_SOCIALDATAMNG_u32XY2QK(static_cast<U32>(tx + 1) << 16 | static_cast<U32>(ty));
  snprintf(qk[0], sizeof qk[0], "qk %08X", std::min(k0, k1));
  snprintf(qk[1], sizeof qk[1], "qk %08X", std::max(k0, k1));
  EXPECT_EQ(r.lines[2], qk[0]);
  EXPECT_EQ(r.lines[3], qk[1]);
  // The card: both tiles in place byte for byte, both archives gone, the refused one kept.
  EXPECT_EQ(Read("zrsocial/" + LIVE_SocialTileName(tx, ty)), tileA);
  EXPECT_EQ(Read("zrsocial/" + LIVE_SocialTileName(tx + 1, ty)), tileB);
  EXPECT_FALSE(fs::exists(Dir() + "/card/zrs1abcd.zip"));
  EXPECT_FALSE(fs::exists(Dir() + "/card/zrdata/ZRS2ABCD.ZIP"));
  EXPECT_TRUE(fs::exists(Dir() + "/card/zrsocial/zrs3bad!.zip"));
  EXPECT_FALSE(fs::exists(Dir() + "/card/x.zrs"));
  EXPECT_FALSE(fs::exists(Dir() + "/x.zrs"));
  EXPECT_EQ(r.lines[4], "social tiles 2 points 25");
  const auto pts = Points(r.lines, "pt");
  ASSERT_GE(pts.size(), 25u);
  for (int i = 0; i < 20; i++) EXPECT_NEAR(pts[i][2], 7.5, 1e-4) << i;
  for (int i = 20; i < 25; i++) EXPECT_NEAR(pts[i][2], -3.0, 1e-4) << i;
  EXPECT_EQ(r.lines[30], "borders 1 zoom=15 count=2");
  EXPECT_EQ(r.lines[31].substr(0, 8), "tile 14 ");
  EXPECT_EQ(r.lines[32].substr(0, 8), "tile 11 ");
  EXPECT_EQ(r.lines[33], "shore card 1 zoom=20 index=12 res=0.78125 minsym=100 maxsym=101 hemisphere=1");
  // The zero-depth row and the land row beside it (band 1) where they cross the box, which lies
  // inside the cell (so no margins): two of the cell's 256 columns less some 13 at each side.
  ASSERT_EQ(r.lines[34].rfind("shore cells 1 points ", 0), 0u) << r.lines[34];
  const int points = std::stoi(r.lines[34].substr(21));
  EXPECT_GT(points, 400);
  EXPECT_LT(points, 512);
  const auto all = Points(r.lines, "pt");
  ASSERT_GE(all.size(), 25u + points);
  double shoreLat = 0, shoreLon = 0;  // the zero-depth row at the cell's middle column
  UTMtoLL(23, d.minY + 800.0 + 128.5 * 0.78125, d.minX + 900.0, 32, 1, &shoreLat, &shoreLon);
  for (int i = 0; i < points; i++) {
    const std::vector<double>& p = all[25 + i];
    ASSERT_EQ(p.size(), 2u);
    ASSERT_NEAR(p[0], shoreLat, 8e-5) << i;  // the rows lean some 4 m over 100 m off the middle
  }
  EXPECT_EQ(r.lines[35 + points], "shore cells 1 points 10");
}

TEST_F(LivemapSources, LoadHoldsCommunityThenLogsThenShoreline) {
  char box[200];
  snprintf(box, sizeof box, "%.9f %.9f %.9f %.9f", lat - 0.001, lat + 0.001, lon - 0.001, lon + 0.001);
  char script[1600];
  snprintf(script, sizeof script,
           "device 0\nrecord on\npoint %.9f %.9f 4.25\npoint %.9f %.9f 4.5\npoint %.9f %.9f 4.75\nrecord off\n"
           "sacc 2\ndevice 0\nsocial borders %s 104857\ncenter %.9f %.9f\nrun\nsocial borders %s 104857\nloaded\n"
           "dump %s\n",
           lat + 0.0001, lon, lat + 0.0002, lon, lat + 0.0003, lon, box, lat, lon, box, (Dir() + "/grid.lmg").c_str());
  const ToolRun r = Tool(script);
  ASSERT_EQ(r.status, 0);
  // Community borders only once a load was set up.
  std::vector<std::string> borders;
  for (const std::string& l : r.lines)
    if (l.rfind("borders ", 0) == 0) borders.push_back(l.substr(0, 18));
  EXPECT_EQ(borders, (std::vector<std::string>{"borders 0 zoom=0 c", "borders 1 zoom=15 "}));
  size_t at = 0;
  while (at < r.lines.size() && r.lines[at].rfind("loaded ", 0) != 0) at++;
  ASSERT_LT(at, r.lines.size());
  int n = 0, social = 0, files = 0;
  ASSERT_EQ(sscanf(r.lines[at].c_str(), "loaded %d social %d files %d", &n, &social, &files), 3) << r.lines[at];
  EXPECT_GE(social, 20);
  EXPECT_LE(social, 25);
  EXPECT_EQ(files, social + 3);
  EXPECT_GT(n, files);
  const auto pts = Points(std::vector<std::string>(r.lines.begin() + static_cast<long>(at), r.lines.end()), "pt");
  ASSERT_EQ(static_cast<int>(pts.size()), n);
  for (int i = 0; i < social; i++) EXPECT_TRUE(std::fabs(pts[i][2] - 7.5) < 1e-4 || std::fabs(pts[i][2] + 3) < 1e-4) << i;
  EXPECT_NEAR(pts[social][2], 4.25, 1e-4);
  EXPECT_NEAR(pts[social + 2][2], 4.75, 1e-4);
  for (int i = files; i < n; i++) ASSERT_EQ(pts[i][2], 0.0) << i;
  // The grid (1 m cells, x east, y south, the centre at cell 507) on the shore line at the centre
  // lies nearer 0 than the same load's grid without the blank card (which then holds the logs'
  // points only: the loader takes community tiles only beside a shoreline source, and those
  // are deeper still).
  const auto depthAtCentre = [] {
    std::ifstream f(Dir() + "/grid.lmg", std::ios::binary);
    const LiveBytes g((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(g.size(), 4194368u);
    const size_t at = 64 + 2 * (507u * 1024 + 507u);
    return g.size() == 4194368u ? static_cast<S16>(g[at] | g[at + 1] << 8) / 80.0 : -1.0;
  };
  const double withShore = depthAtCentre();
  fs::remove_all(Dir() + "/card/Shoalcft");
  fs::remove_all(Dir() + "/board");
  ASSERT_EQ(Tool(script).status, 0);
  const double without = depthAtCentre();
  EXPECT_GE(withShore, 0.0);
  EXPECT_LT(withShore, without - 0.5);
}

}  // namespace
