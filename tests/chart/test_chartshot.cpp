// chartshot end to end: the chart task alone on a fresh board folder, its pane drawn into a PNG.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "chart/task/t_chart_palettes.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "support/chart_select_cards.h"
#include "support/unit_run.h"
#include "vectortile/wex_presentation.h"

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Dir(void) {
  const std::string dir = std::filesystem::temp_directory_path() / ("chartshot-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

ToolRun Chartshot(const std::string& args) {
  const std::string dir = Dir();
  const std::string out = dir + "/out.txt", err = dir + "/err.txt";
  const std::string command = std::string(CHARTSHOT_BIN) + " " + args + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

POINT Mercator(double lat, double lon) {
  POSITION p{lat, lon};
  POINT m{};
  EXPECT_EQ(nv_DegrToMeter(&p, &m), 0x80000000u);
  return m;
}

class ChartshotRun : public ::testing::Test {
 protected:
  // The chart task of the tool loads the day palettes ("SPAL" absent); the expectations read them.
  void SetUp() override { T_CHART_vLoadPalettes(1); }
  void TearDown() override { std::filesystem::remove_all(Dir()); }
};

TEST_F(ChartshotRun, WithoutACardThePaneIsLoading) {
  const std::string png = Dir() + "/plain.png";
  const ToolRun r = Chartshot("--at 45.5,-73.5 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  const POINT m = Mercator(45.5, -73.5);
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "view main centre %d %d offset %d %d rotation 0 scale 17 ppm 32768 pixel 512 300 state SBS_NONE\n", m.x,
                m.y, m.x, m.y);
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("text 2 Loading Charts\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("text 1 "), std::string::npos) << r.out;
  // No chart source is open: every tick's render finds no chart.
  const std::regex render("render main 0x10008108 complete 0 scale 17 ms [0-9]+\n");
  EXPECT_TRUE(std::regex_search(r.out, render)) << r.out;
  // Entry 100 everywhere but the text box at the top right, the scale bar at the bottom left
  // (above the 34 rows a notification bar takes along the bottom) and the stationary boat of the
  // navigation overlay at the pane centre (512, 300).
  const TestPng p = TEST_ReadPng(png);
  ASSERT_EQ(p.width, 1024u);
  ASSERT_EQ(p.height, 600u);
  const COLOR background = gCOLOR_pcolColorTable[100];
  U32 outside = 0, inside = 0, scaleBar = 0, boat = 0, scaleBarLowest = 600;
  for (U32 y = 0; y < 600; y++) {
    for (U32 x = 0; x < 1024; x++) {
      if (p.at(x, y) == background) continue;
      if (x >= 800 && y >= 570) inside++;
      else if (x < 80 && y < 130) scaleBar++, scaleBarLowest = std::min(scaleBarLowest, y);
      else if (x >= 500 && x < 524 && y >= 288 && y < 312) boat++;
      else outside++;
    }
  }
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(inside, 100u);
  EXPECT_GT(scaleBar, 50u);
  EXPECT_GE(scaleBarLowest, 34u);
  EXPECT_GT(boat, 50u);
}

// Without a card, with the build's base map (the world's shorelines) and world chart in the
// flash (as scripts/run installs them): the base map is the source and the pane shows the real
// coast, lake or continents, in the day theme's colours and with "SPAL" 3 in the night theme's:
// at the simulator's start the mainland of Miami west of the boat and Biscayne Bay and the sea
// beyond Key Biscayne east of it; Lake Okeechobee with the land around it; Lake Geneva with the
// land around it; zoomed out to the widest scale, North and South America, the Atlantic and the
// Pacific.
TEST_F(ChartshotRun, WithoutACardTheBaseMapIsDrawnInItsThemesColours) {
  struct PX {
    U32 x, y;  // y counted down from the top row (TestPng counts up from the bottom)
  };
  const struct {
    const char* args;
    uint32_t land, water;
    std::vector<PX> lands, waters;
  } cases[] = {
      {" --at 25.708,-80.222", 0xF0E0B0, 0xA8D8F0, {{100, 150}, {100, 450}}, {{600, 300}, {950, 300}}},
      {" --at 25.708,-80.222 --item SPAL=3", 0x302818, 0x102030, {{100, 150}, {100, 450}}, {{600, 300}, {950, 300}}},
      {" --at 26.95,-80.8 --scale 19", 0xF0E0B0, 0xA8D8F0, {{100, 300}, {900, 500}}, {{600, 250}, {450, 400}}},
      {" --at 46.45,6.55 --scale 20", 0xF0E0B0, 0xA8D8F0, {{100, 100}, {900, 500}}, {{600, 300}, {360, 400}}},
      {" --at 25.708,-80.222 --scale 26", 0xF0E0B0, 0xA8D8F0, {{300, 150}, {600, 500}}, {{750, 250}, {150, 450}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string png = Dir() + "/basemap.png";
    const ToolRun r = Chartshot(std::string("--flash ") + BASEMAP_DIR + c.args + " " + png);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("view main centre "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Loading Charts"), std::string::npos) << r.out;
    const TestPng p = TEST_ReadPng(png);
    ASSERT_EQ(p.width, 1024u);
    const COLOR land = Tarvel::WexColorToPixel(c.land), water = Tarvel::WexColorToPixel(c.water);
    for (const PX& q : c.lands) EXPECT_EQ(p.at(q.x, 599 - q.y), land) << q.x << "," << q.y;
    for (const PX& q : c.waters) EXPECT_EQ(p.at(q.x, 599 - q.y), water) << q.x << "," << q.y;
  }
}

// With "Map Source" on the built-in base map, the coast around the boat at the simulator's start
// shows whatever card is in (the lake-chart card, the vendor chart card, none): at the lake's
// scale and zoomed out to the peninsula, the pane is part land and part water.
TEST_F(ChartshotRun, TheBaseMapChosenAsSourceShowsTheCoastWithAnyCard) {
  const COLOR land = Tarvel::WexColorToPixel(0xF0E0B0), water = Tarvel::WexColorToPixel(0xA8D8F0);
  const std::string cards[] = {"--card0 " + std::string(LAKE_CARD), "--card1 " + std::string(DEMO_CARD), ""};
  for (const std::string& card : cards) {
    for (const char* scale : {"17", "21"}) {
      SCOPED_TRACE(card + " scale " + scale);
      const std::string png = Dir() + "/coast.png";
      const ToolRun r = Chartshot(std::string("--flash ") + BASEMAP_DIR + " " + card +
                                  " --at 25.708,-80.222 --item SCSL=6 --scale " + scale + " " + png);
      ASSERT_EQ(r.status, 0) << r.err;
      const TestPng p = TEST_ReadPng(png);
      ASSERT_EQ(p.width * p.height, 1024u * 600u);
      U32 nLand = 0, nWater = 0;
      for (U32 y = 0; y < p.height; y++) {
        for (U32 x = 0; x < p.width; x++) {
          nLand += p.at(x, y) == land;
          nWater += p.at(x, y) == water;
        }
      }
      const double share = nLand / 614400.0;
      EXPECT_GT(share, 0.05) << r.out;
      EXPECT_LT(share, 0.95) << r.out;
      EXPECT_GT(nLand + nWater, 614400u * 9 / 10) << r.out;
    }
  }
}

// "Map Source" on "Right Chart Card" with the lake-chart card in slot 0 and the vendor chart card
// in slot 1 (as the demonstration board holds them): the pane shows the vendor card's own chart,
// the same picture as with the vendor card alone (its mainland north of the boat, its island
// south-east of it, water between), not the lake card's, which "Auto" still shows.
TEST_F(ChartshotRun, TheRightChartCardChosenIsDrawnBesideALakeCard) {
  auto bytes = [](const std::string& path) { return Slurp(path); };
  for (const char* scale : {"17", "19"}) {
    SCOPED_TRACE(std::string("scale ") + scale);
    const std::string at = std::string(" --at 25.70797,-80.22242 --scale ") + scale + " ";
    const std::string both = Dir() + "/both.png", alone = Dir() + "/alone.png", lake = Dir() + "/lake.png";
    const ToolRun r = Chartshot("--card0 " + std::string(LAKE_CARD) + " --card1 " + std::string(DEMO_CARD) +
                                " --item SCSL=4" + at + both);
    ASSERT_EQ(r.status, 0) << r.err;
    // The vendor chart's detailed render ran for the main pane.
    EXPECT_NE(r.out.find("render main 0x80000000 complete 1 scale " + std::string(scale)), std::string::npos) << r.out;
    const ToolRun a = Chartshot("--card1 " + std::string(DEMO_CARD) + " --item SCSL=4" + at + alone);
    ASSERT_EQ(a.status, 0) << a.err;
    const ToolRun l = Chartshot("--card0 " + std::string(LAKE_CARD) + " --card1 " + std::string(DEMO_CARD) +
                                " --item SCSL=0" + at + lake);
    ASSERT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(bytes(both), bytes(alone));
    EXPECT_NE(bytes(both), bytes(lake));
    const TestPng p = TEST_ReadPng(both);
    ASSERT_EQ(p.width * p.height, 1024u * 600u);
    // Rows counted up from the bottom: the mainland at the top of the pane, water below the boat,
    // the island's fill (the land colour) east of the boat just south of it.
    const COLOR land = p.at(512, 500), water = p.at(512, 100);
    EXPECT_NE(land, water);
    if (std::string(scale) == "17") {
      EXPECT_EQ(p.at(700, 260), land);
    }
    const TestPng q = TEST_ReadPng(lake);
    EXPECT_NE(q.at(512, 500), land);
  }
}

// "Map Source" on "Velmap", the unit's built-in chart, with both demonstration cards in: around
// the simulator's start its coast is the demonstration's, so the boat lies on water with the
// mainland north of it (not on the peninsula's land), drawn as an overzoomed chart.
TEST_F(ChartshotRun, TheBuiltInChartChosenPutsTheDemonstrationOnWater) {
  const std::string png = Dir() + "/velmap.png";
  const ToolRun r = Chartshot(std::string("--flash ") + BASEMAP_DIR + " --card0 " + LAKE_CARD + " --card1 " +
                              DEMO_CARD + " --item SCSL=1 --at 25.70797,-80.22242 --scale 17 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  const TestPng p = TEST_ReadPng(png);
  ASSERT_EQ(p.width * p.height, 1024u * 600u);
  // Rows counted up from the bottom; at scale 17 a pixel is 32 Mercator metres: the shore
  // (25.72 N) lies about 46 rows above the boat (the pane's centre, 512, 300), the island's
  // middle about 41 rows below it from 26 columns east on. The mainland's colour at the top of
  // the pane; south of the boat the water's, another colour, across the pane and down to its
  // bottom; the island in the land's colour.
  const COLOR land = p.at(512, 560);
  const COLOR water = p.at(512, 280);
  EXPECT_NE(land, water) << r.out;
  for (U32 y : {250u, 150u, 40u}) EXPECT_EQ(p.at(512, y), water) << "row " << y << "\n" << r.out;
  for (U32 x : {300u, 700u, 1000u}) EXPECT_EQ(p.at(x, 200), water) << "column " << x << "\n" << r.out;
  EXPECT_EQ(p.at(600, 259), land) << r.out;
  EXPECT_EQ(p.at(512, 400), land) << r.out;
  EXPECT_NE(r.out.find("text 3 Overzoom\n"), std::string::npos) << r.out;
}

TEST_F(ChartshotRun, AMapOffsetAcrossTheDateLineWraps) {
  const std::string png = Dir() + "/offset.png";
  const ToolRun r = Chartshot("--at 45.5,179.999 --offset 1000,0 --scale 15 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  const POINT m = Mercator(45.5, 179.999);
  ASSERT_GT(m.x + 1000, 20038300);
  char expected[200];
  std::snprintf(expected, sizeof expected, "view main centre %d %d offset %d %d rotation 0 scale 15 ppm 131072", m.x,
                m.y, m.x + 1000 - 40076600, m.y);
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("text 1 Map Offset Active\ntext 2 Loading Charts\n"), std::string::npos) << r.out;
}

TEST_F(ChartshotRun, UsageAndFailures) {
  const char* usage[] = {"", "--at 45.5,-73.5", "out.png", "--at 45.5 out.png", "--at x,y out.png",
                         "--scale --at 1,2 out.png", "--bogus 1 --at 1,2 out.png"};
  for (const char* args : usage) {
    const ToolRun r = Chartshot(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err.rfind("usage: chartshot", 0), 0u) << args << ": " << r.err;
  }
  const ToolRun far = Chartshot("--at 89.9,0 " + Dir() + "/far.png");
  EXPECT_EQ(far.status, 1);
  EXPECT_NE(far.err.find("out of range"), std::string::npos) << far.err;
}

TEST_F(ChartshotRun, TheDemonstrationCardIsListedAfterTheSetUp) {
  const ToolRun r = Chartshot("--list --card0 " + std::string(DEMO_CARD) + " --at 25.70797,-80.22242");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("slot 0 type 0 name DEMO\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("slot 1 type -1 name -\n"), std::string::npos) << r.out;
  const std::regex nv2("chart ([0-9]+) ([0-9]+) DEMO.NV2 type 1 unit 0 removable 1 select 2 maps 1 best ([0-9]+)\n");
  const std::regex psg("chart ([0-9]+) ([0-9]+) DEMO.PSG type 3 unit 0 removable 1 select 0 maps 1 best ([0-9]+)\n");
  // The aerial photos of the island and the marina.
  const std::regex ap("chart ([0-9]+) ([0-9]+) DEMO.AP type 5 unit 0 removable 1 select 0 maps 0 best -\n");
  std::smatch a, b, c;
  ASSERT_TRUE(std::regex_search(r.out, a, nv2)) << r.out;
  ASSERT_TRUE(std::regex_search(r.out, b, psg)) << r.out;
  ASSERT_TRUE(std::regex_search(r.out, c, ap)) << r.out;
  const std::string companion =
      "companion " + a[2].str() + " nv2 " + a[2].str() + " bp2 -1 psg " + b[2].str() + " pp -1 ap " + c[2].str() + "\n";
  EXPECT_NE(r.out.find(companion), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("source 0 ipen 1\n"), std::string::npos) << r.out;
  // The simulator's start lies on the demonstration map.
  EXPECT_NE(r.out.find("choose 0x80000000 chart " + a[2].str() + " map 0\n"), std::string::npos) << r.out;
  // Without a card nothing is listed and the base map's mode stays.
  const ToolRun none = Chartshot("--list");
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "slot 0 type -1 name -\nslot 1 type -1 name -\nsource 4 ipen 0\n");
  EXPECT_EQ(Chartshot("--list out.png").status, 2);
}

TEST_F(ChartshotRun, WithTheDemonstrationCardTheVendorSourceIsCurrent) {
  const std::string png = Dir() + "/demo.png";
  const ToolRun r = Chartshot("--card0 " + std::string(DEMO_CARD) + " --at 25.70797,-80.22242 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  // The set-up found the card's chart: the pane no longer waits for charts.
  EXPECT_NE(r.err.find("update CSL0 0, CSL1 -1"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Loading Charts"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("view main centre"), std::string::npos) << r.out;
}

// The card's aerial photos (the island's, made by imgtool at build time) lie over the chart
// where its photo file puts them once the overlay is on ("SPCO" 2, opaque): the textured
// picture, where the chart alone shows the few flat colours of the water around the island
// (its depth rings and a contour).
TEST_F(ChartshotRun, TheDemonstrationCardsPhotosLieOverTheChart) {
  auto colours = [](const TestPng& p) {
    std::set<COLOR> seen;
    for (U32 y = 234; y < 250; y++)
      for (U32 x = 495; x < 530; x++) seen.insert(p.at(x, y));
    return seen.size();
  };
  const std::string with = Dir() + "/photos.png", without = Dir() + "/nophotos.png";
  const std::string at = "--card0 " + std::string(DEMO_CARD) + " --at 25.70797,-80.22242 ";
  const ToolRun a = Chartshot(at + "--item SPCO=2 --item SPOT=0 " + with);
  ASSERT_EQ(a.status, 0) << a.err;
  const ToolRun b = Chartshot(at + without);
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_GT(colours(TEST_ReadPng(with)), 20u);
  EXPECT_LE(colours(TEST_ReadPng(without)), 4u);
}

// The board's "usr/tolvin" files with their bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) files[e.path().filename().string()] = Slurp(e.path().string());
  return files;
}

void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

TEST_F(ChartshotRun, TheBaseMapUpdateReplacesTheInternalMapOrLeavesItWhole) {
  const std::string card = Dir() + "/card", board = Dir() + "/board", flash = board + "/usr/tolvin";
  Write(flash + "/yvbmwd.wex", std::string(9000, 'o'));
  Write(flash + "/yvbmwd.w0c", "old twelfth");
  Write(flash + "/test.wex", "test");
  Write(flash + "/test.w01", "test one");
  std::map<std::string, std::string> expected = {{"yvbmwd.wex", "WEXF the new map"}};
  Write(card + "/yvbmwd.wex", expected["yvbmwd.wex"]);
  const char* const segments[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "0a", "0b"};
  for (const char* n : segments) {
    expected[std::string("yvbmwd.w") + n] = std::string("segment ") + n + std::string(300, n[1]);
    Write(card + "/yvbmwd.w" + n, expected[std::string("yvbmwd.w") + n]);
  }
  const ToolRun ok = Chartshot("--board " + board + " --card0 " + card + " --basemap-update 0");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "basemap 0 progress 100\n");
  EXPECT_EQ(Files(flash), expected);
  // A segment that cannot be read: the map in flash stays as it was.
  std::filesystem::remove(card + "/yvbmwd.w05");
  std::filesystem::create_directories(card + "/yvbmwd.w05");
  Write(card + "/yvbmwd.wex", "WEXF another map");
  const ToolRun failed = Chartshot("--board " + board + " --card0 " + card + " --basemap-update 0");
  EXPECT_EQ(failed.status, 1);
  // Main file and four segments of twelve counted: 5 x 100 / 12.
  EXPECT_EQ(failed.out, "basemap 1 progress 41\n");
  EXPECT_NE(failed.err.find("base map update failed"), std::string::npos) << failed.err;
  EXPECT_EQ(Files(flash), expected);
  EXPECT_EQ(Chartshot("--basemap-update 2").status, 2);
  EXPECT_EQ(Chartshot("--basemap-update 0 --list").status, 2);
}

TEST_F(ChartshotRun, WithTheFakeLibrariesTheLakeChartAndTheBaseMapOpen) {
  const std::string lake = Dir() + "/lake", flash = Dir() + "/flash";
  std::string setup(24, '\0');
  setup[0] = 17;
  setup[8] = 'A';
  setup[9] = 'B';
  Write(lake + "/Shoalcft/setup.bin", setup);
  Write(flash + "/yvbmwd.wex", std::string("WEXF\x07\0\0\0\x02\0\0\0\xe8\x03\0\0", 16) + "point 0 r 300 300 Isle\n");
  const ToolRun fakes = Chartshot("--list --fake-libraries --card0 " + lake);
  ASSERT_EQ(fakes.status, 0) << fakes.err;
  EXPECT_NE(fakes.out.find("slot 0 type 4 name FAKECARD\n"), std::string::npos) << fakes.out;
  EXPECT_NE(fakes.out.find("source 1 ipen 0\n"), std::string::npos) << fakes.out;
  // The product's lake-chart library does not take the hand-made card: no lake chart opens.
  const ToolRun product = Chartshot("--list --card0 " + lake);
  ASSERT_EQ(product.status, 0) << product.err;
  EXPECT_NE(product.out.find("source 4 ipen 0\n"), std::string::npos) << product.out;
  // The built-in base map from the board's flash.
  const ToolRun basemap = Chartshot("--list --fake-libraries --flash " + flash);
  ASSERT_EQ(basemap.status, 0) << basemap.err;
  EXPECT_NE(basemap.err.find("part number is 7-2"), std::string::npos) << basemap.err;
  EXPECT_NE(basemap.out.find("source 4 ipen 0\n"), std::string::npos) << basemap.out;
  const ToolRun none = Chartshot("--list --flash " + flash);
  EXPECT_EQ(none.err.find("part number is"), std::string::npos) << none.err;
}

// Mercator metres on the International ellipsoid (a 6,378,388 m, flattening 1/297), written out
// here rather than taken from the engine.
double MercatorY(double lat) {
  const double a = 6378388.0, f = 1.0 / 297.0, e = std::sqrt(f * (2 - f));
  const double phi = lat * M_PI / 180.0, s = e * std::sin(phi);
  return a * std::log(std::tan(M_PI / 4 + phi / 2) * std::pow((1 - s) / (1 + s), e / 2));
}
double MercatorX(double lon) { return 6378388.0 * lon * M_PI / 180.0; }

// The detailed render of the demonstration card at two scales: land above the mainland's shore,
// water below it, the island between its two parallels east of its west meridian, each edge
// where the projection puts it for the printed pixels per 2^20 metres. The water is shaded by
// the card's depth layers against the safety depth ("Shaded Depth", "SCSD": 15 ft or 5 m by
// default, between the 2-5 m layer's limits either way): the drying strip along the
// shore in the intertidal colour, then 0-2 m in the shallow-water colour, 2-5 m in the colour of
// water inside the safety contour (map colours 2, 6 and 14 of the engine's palette, colour-table
// entries 148 + 32 + n), deeper water left unfilled; a card without depths once drew all of its
// sea in the intertidal colour.
TEST_F(ChartshotRun, TheDemonstrationCardIsRenderedWhereTheProjectionPutsIt) {
  auto map = [](int n) { return gCOLOR_pcolColorTable[148 + 32 + n]; };
  for (const int scale : {17, 16}) {
    SCOPED_TRACE(scale);
    const std::string png = Dir() + "/render" + std::to_string(scale) + ".png";
    const ToolRun r = Chartshot("--card0 " + std::string(DEMO_CARD) + " --at 25.70797,-80.22242 --scale " +
                                std::to_string(scale) + " " + png);
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    const std::regex render("render main 0x80000000 complete 1 scale " + std::to_string(scale) + " ms ([0-9]+)\n");
    ASSERT_TRUE(std::regex_search(r.out, m, render)) << r.out;
    // Well within a second on an idle machine; the bound leaves room for a loaded test machine.
    EXPECT_LT(std::stoi(m[1].str()), 10000);
    const std::regex view("view main centre (-?[0-9]+) (-?[0-9]+) .* scale ([0-9]+) ppm ([0-9]+) pixel ([0-9]+) ([0-9]+) state SBS_COMPLETE\n");
    ASSERT_TRUE(std::regex_search(r.out, m, view)) << r.out;
    const double cx = std::stod(m[1].str()), cy = std::stod(m[2].str());
    const double ppm = std::stod(m[4].str());
    const double px = std::stod(m[5].str()), py = std::stod(m[6].str());
    // The generator's grid of 2 m gives a power of two, doubling per scale step.
    EXPECT_EQ(ppm, scale == 17 ? 32768 : 65536);
    auto row = [&](double lat) { return py + (MercatorY(lat) - cy) * ppm / 1048576.0; };
    auto col = [&](double lon) { return px + (MercatorX(lon) - cx) * ppm / 1048576.0; };
    auto at = [&](const TestPng& p, double lat, U32 x) { return p.at(x, static_cast<U32>(std::lround(row(lat)))); };
    const TestPng p = TEST_ReadPng(png);
    ASSERT_EQ(p.width, 1024u);
    // Column 100, right of the scale bar at the bottom left.
    const COLOR land = p.at(100, 590);
    EXPECT_EQ(land, map(3));
    // The depth bands in the middle of each, from the shore out.
    EXPECT_EQ(at(p, 25.7195, 100), map(2));
    EXPECT_EQ(at(p, 25.7180, 100), map(6));
    EXPECT_EQ(at(p, 25.7145, 100), map(14));
    // Water deeper than the safety depth is not filled: it shows the chart background (entry 100).
    const COLOR deep = gCOLOR_pcolColorTable[100];
    EXPECT_EQ(at(p, 25.7070, 100), deep);
    EXPECT_EQ(p.at(100, 5), deep);
    // The shore: the first row from the bottom at column 100 that is land.
    U32 y = 0;
    while (y < 600 && p.at(100, y) != land) y++;
    EXPECT_NEAR(y, row(25.720), 3.0);
    EXPECT_EQ(p.at(100, y + 4), land);
    // The island at a column east of its west end: its south and north edges, the rings of
    // shallow water around it.
    const U32 x = static_cast<U32>(col(-80.215)) + 40;
    ASSERT_LT(x, 1024u);
    EXPECT_EQ(at(p, 25.6932, x), map(14));
    EXPECT_EQ(at(p, 25.7012, x), map(14));
    EXPECT_EQ(at(p, 25.6912, x), deep);
    if (scale == 16) {
      EXPECT_EQ(at(p, 25.69435, x), map(6));
    }
    U32 y0 = 0;
    while (y0 < 600 && p.at(x, y0) != land) y0++;
    U32 y1 = y0 + 1;
    while (y1 < 600 && p.at(x, y1) == land) y1++;
    EXPECT_NEAR(y0, row(25.695), 3.0);
    EXPECT_NEAR(y1 - 1, row(25.700), 3.0);
    // Its west edge on the middle row; west of it water.
    const U32 mid = static_cast<U32>((row(25.695) + row(25.700)) / 2);
    U32 x0 = 0;
    while (x0 < 1024 && p.at(x0, mid) != land) x0++;
    EXPECT_NEAR(x0, col(-80.215), 3.0);
    EXPECT_NE(p.at(x0 - 6, mid), land);
  }
}

// Over-zoom beyond the map's own scale shows "Overzoom"; "SCLG" draws the grid into the image
// (the meridian of 80 W at scale 20).
TEST_F(ChartshotRun, OverzoomAndGridOfTheDemonstrationCard) {
  const ToolRun zoomed = Chartshot("--card0 " + std::string(DEMO_CARD) + " --at 25.70797,-80.22242 --scale 12 " + Dir() + "/z.png");
  ASSERT_EQ(zoomed.status, 0) << zoomed.err;
  EXPECT_NE(zoomed.out.find("text 3 Overzoom\n"), std::string::npos) << zoomed.out;
  const ToolRun plain = Chartshot("--card0 " + std::string(DEMO_CARD) + " --at 25.70797,-80.22242 --scale 17 " + Dir() + "/p.png");
  EXPECT_EQ(plain.out.find("Overzoom"), std::string::npos) << plain.out;
  struct Case {
    const char* items;
    bool grid;
  };
  const Case cases[] = {{"", false}, {"--item SCLG=1 ", true}, {"--item SCLG=0 ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    const std::string png = Dir() + "/deco.png";
    const ToolRun r = Chartshot("--card0 " + std::string(DEMO_CARD) + " --at 25.70797,-80.22242 --scale 20 " + c.items + png);
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    const std::regex view("view main centre (-?[0-9]+) (-?[0-9]+) .* ppm ([0-9]+) pixel ([0-9]+) ([0-9]+) state");
    ASSERT_TRUE(std::regex_search(r.out, m, view)) << r.out;
    const double cx = std::stod(m[1].str()), ppm = std::stod(m[3].str()), px = std::stod(m[4].str());
    const TestPng p = TEST_ReadPng(png);
    // A column counts as a vertical line when most of a stretch of rows in the water differs
    // from the water beside it.
    auto line = [&](double lon) {
      const int x = static_cast<int>(std::lround(px + (MercatorX(lon) - cx) * ppm / 1048576.0));
      int hits = 0;
      for (U32 y = 20; y < 200; y++) {
        bool on = false;
        for (int k = -1; k <= 1; k++) on = on || p.at(static_cast<U32>(x + k), y) != p.at(static_cast<U32>(x - 6), y);
        hits += on ? 1 : 0;
      }
      return hits;
    };
    if (c.grid) {
      EXPECT_GT(line(-80.0), 170);
    } else {
      EXPECT_LT(line(-80.0), 10);
    }
  }
}

// ---- The chart-select list and panels ------------------------------------------------------

TEST_F(ChartshotRun, TwoChartSelectCardsAreListedAsOneLayerList) {
  const std::string c0 = Dir() + "/select0", c1 = Dir() + "/select1";
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c1));
  const ToolRun r = Chartshot("--list --card0 " + c0 + " --card1 " + c1 + " --at 45,-93");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string expected =
      "layer 0 0AA 3 0 2 ZR Alpha Lake|Soundmesh|/mnt/mmc0/alpha/\n"
      "layer 1 1AA 3 0 4 SI Alpha Lake|SI Mosaic|/mnt/mmc1/alpha/si/\n"
      "layer 2 0AC 3 0 6 BT Alpha Lake|Bottom Hardness|/mnt/mmc0/alpha/bt/\n"
      "layer 3 0AB 3 0 8 AER2010 Alpha Lake|Aerial (2010)|/mnt/mmc0/alpha/aer2010/\n"
      "layer 4 0AD 3 1 2 ZR Beta Lake|Soundmesh|/mnt/mmc0/beta/\n"
      "partial 0 PARTIAL-7\n"
      "duplicate 0 LAYER-ZR 2.0\n"
      "closest 3 0\n";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("slot 0 type 3 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("slot 1 type 3 "), std::string::npos) << r.out;
  // One lake from each lake folder, whatever else its list holds.
  EXPECT_NE(r.out.find("lake 0 Alpha Lake|Pine|45.010000|-93.010000|16|1\nlake 1 Beta Lake|Cass|46.500000|-94.500000|13|0\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("lake 2 "), std::string::npos) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("choice -?[0-9]+ -?[0-9]+ -?[0-9]+\n"))) << r.out;
}

TEST_F(ChartshotRun, TheBasePanelsChooseALayerWithTheCursor) {
  const std::string c0 = Dir() + "/select0", c1 = Dir() + "/select1";
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c1));
  const std::string png = Dir() + "/select.png";
  const ToolRun r = Chartshot("--card0 " + c0 + " --card1 " + c1 +
                              " --at 45,-93 --select base --key right --key down --key right " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("row lake 1 Alpha Lake 4\nrow lake 2 Beta Lake 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("row layer 0 0 Soundmesh\nrow layer 1 1 SI Mosaic\nrow layer 2 2 Bottom Hardness\n"
                       "row layer 3 3 Aerial (2010)\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("choice 1 -?[0-9]+ -?[0-9]+\n"))) << r.out;
  // The panels stand over the pane: their body colour right of the screen's middle.
  const TestPng p = TEST_ReadPng(png);
  U32 body = 0;
  for (U32 y = 300; y < 600; y++) {
    for (U32 x = 512; x < 1024; x++) body += p.at(x, y) == gCOLOR_pcolColorTable[237] ? 1 : 0;
  }
  EXPECT_GT(body, 40u * 176u) << "no panel drawn";
  const ToolRun bad = Chartshot("--at 45,-93 --select sideways " + png);
  EXPECT_EQ(bad.status, 2);
  const ToolRun keyless = Chartshot("--at 45,-93 --key right " + png);
  EXPECT_EQ(keyless.status, 2);
}

}  // namespace

namespace {

// The popup chart of the demonstration card in a window: the chart task renders the popup, the
// window shows the chart (water and land), no state text, and outside it the frame stays black.
TEST_F(ChartshotRun, ThePopupShowsTheChartInItsWindowOnly) {
  const std::string png = Dir() + "/popup.png";
  const ToolRun r = Chartshot("--card0 " + std::string(DEMO_CARD) + " --at 25.70797,-80.22242 --popup 100,100,500,400 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("render popup 0x80000000 complete 1 scale 16 ms [0-9]+\n"))) << r.out;
  const POINT m = Mercator(25.70797, -80.22242);
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "view popup centre %d %d offset %d %d rotation 0 scale 16 ppm 65536 pixel 300 250 state SBS_COMPLETE\n",
                m.x, m.y, m.x, m.y);
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("text "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("view main"), std::string::npos) << r.out;
  const TestPng p = TEST_ReadPng(png);
  ASSERT_EQ(p.width, 1024u);
  U32 blackOutside = 0, outside = 0;
  for (U32 y = 0; y < 600; y++) {
    for (U32 x = 0; x < 1024; x++) {
      if (x >= 100 && x <= 500 && y >= 100 && y <= 400) continue;
      outside++;
      blackOutside += p.at(x, y) == 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(blackOutside, outside);
  // The chart inside: the water to the south and the mainland to the north, as in the pane.
  const COLOR water = p.at(110, 110), land = p.at(110, 390);
  EXPECT_NE(water, 0);
  EXPECT_NE(land, 0);
  EXPECT_NE(water, land);
}

}  // namespace

namespace {

// The bird's-eye view of the demonstration card with 3D off (the card's terrain left out): the
// perspective chart's geometry line, the sky band row by row, the water below the horizon and the
// mainland ahead.
TEST_F(ChartshotRun, TheBirdsEyeViewOfTheDemonstrationCard) {
  const std::string png = Dir() + "/highway.png";
  const ToolRun r = Chartshot("--view 44 --nav --item SP3E=0 --card0 " + std::string(DEMO_CARD) +
                              " --at 25.70797,-80.22242 --heading 0 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("highway IBCX 512 IBCY 596 IBEO 4096 IBPM 278528 IBCR 1023\n"), std::string::npos) << r.out;
  const TestPng p = TEST_ReadPng(png);
  ASSERT_EQ(p.width, 1024u);
  // The compass posts stand on the horizon with their labels above them: their columns (the post
  // 10 wide, a label at most 36 wide centred 4 right of the corner) are left out of the sky test.
  std::vector<std::pair<int, int>> posts;  // corner x, y
  for (size_t at = r.out.find("highway post "); at != std::string::npos; at = r.out.find("highway post ", at + 1)) {
    int dir = 0, x = 0, y = 0;
    if (std::sscanf(r.out.c_str() + at, "highway post %d %d %d", &dir, &x, &y) == 3) posts.emplace_back(x, y);
  }
  EXPECT_EQ(posts.size(), 13u) << r.out;  // of 17 posts from 320 degrees, 330 to 30 between the side rays
  auto post = [&](U32 x, U32 y) {
    for (const auto& [px, py] : posts)
      if (static_cast<int>(x) >= px + 4 - 18 && static_cast<int>(x) <= px + 4 + 18 && static_cast<int>(y) >= py) return true;
    return false;
  };
  constexpr COLOR SKY = 0x3B51;
  for (U32 y = 507; y <= 599; y++) {
    U32 sky = 0, free = 0;
    for (U32 x = 0; x < 1024; x++) {
      if (post(x, y)) continue;
      free++;
      sky += p.at(x, y) == SKY;
    }
    EXPECT_EQ(sky, free) << y;
  }
  const U32 w[12] = {394, 380, 360, 338, 312, 298, 272, 240, 209, 172, 120, 59};
  for (U32 i = 0; i < 12; i++) {
    const U32 y = 495 + i;
    SCOPED_TRACE(y);
    for (U32 x = 0; x < 1024; x++) {
      if (post(x, y)) continue;
      const bool sky = x <= 512 - w[i] || x >= 512 + w[i] - 1;
      if (sky) EXPECT_EQ(p.at(x, y), SKY) << x;
      else EXPECT_NE(p.at(x, y), SKY) << x;
    }
  }
  // Water below the horizon near the bottom of the screen, the mainland (engine colour 26, entry
  // 174) ahead of the boat.
  EXPECT_EQ(p.at(512, 5), gCOLOR_pcolColorTable[96]);
  EXPECT_EQ(p.at(512, 300), gCOLOR_pcolColorTable[148 + 26]);
}

}  // namespace

// The scale-bar tables, and the navigation overlay's items over the chart pane.
TEST_F(ChartshotRun, ScaleBarsAndTheNavigationOverlay) {
  const ToolRun bars = Chartshot("--scalebars");
  ASSERT_EQ(bars.status, 0) << bars.err;
  EXPECT_EQ(std::count(bars.out.begin(), bars.out.end(), '\n'), 72);
  EXPECT_NE(bars.out.find("scalebar nm-ft 14 1000 2000 3000 ft 305\n"), std::string::npos) << bars.out;
  EXPECT_NE(bars.out.find("scalebar sm 21 20 40 60 sm 32187\n"), std::string::npos) << bars.out;
  // Under way east at scale 17: the medium symbol, sector 9, the short projection 175 pixels
  // east of the pane centre, the north-up text at the right edge; in the chart + chart view the
  // north-up indicator of the right pane only.
  const std::string png = Dir() + "/nav.png";
  const ToolRun r = Chartshot("--at 44.5,-80.2 --speed 2 --heading 90 --nav --item SNUP=1 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string want =
      "overlay current style 0 colour 0 points 0 drawn 0\noverlay projection 1 687 300\n"
      "overlay boat 512 300 symbol boat_icon_0_medium sector 9\noverlay nup 952 31 N-up\n";
  EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
  const ToolRun r46 = Chartshot("--at 44.5,-80.2 --speed 2 --heading 90 --nav --item SNUP=1 --view 46 " + png);
  ASSERT_EQ(r46.status, 0) << r46.err;
  size_t n = 0;
  for (size_t at = r46.out.find("overlay nup"); at != std::string::npos; at = r46.out.find("overlay nup", at + 1)) n++;
  EXPECT_EQ(n, 1u) << r46.out;
  EXPECT_NE(r46.out.find("overlay boat 256 300 symbol"), std::string::npos) << r46.out;
  EXPECT_NE(r46.out.find("overlay boat 768 300 symbol"), std::string::npos) << r46.out;
}

namespace {

// Waypoints, a go-to, target rings, a grid and AIS vessels over the chart pane, and the
// perspective view's compass and pins. The board's store is written by navedit; at 44.5 N,
// -80.2 and scale 17 the pane's centre is (-8928174, 5513278) Mercator metres at 32 metres a pixel.
TEST_F(ChartshotRun, TheNavigationItemsOfTheOverlay) {
  const std::string board = Dir() + "/navboard";
  std::filesystem::create_directories(board);
  const std::string script = Dir() + "/nav.txt";
  {
    std::ofstream f(script);
    f << "wpt -8924974 5514878 ALPHA icon=3 date=100\n"     // +3200, +1600: pixel (612, 350)
      << "wpt -8931374 5511678 BRAVO icon=200 date=100\n"   // -3200, -1600: (412, 250), icon 0
      << "wpt -8926574 5510078 CHARLIE date=100\n"          // +1600, -3200: (562, 200)
      << "route R1 2 3 4 date=100\n"
      // The current track's journal: three points west of the centre.
      << "cur -8934174 5513278 10\ncur -8933174 5513278 11\ncur -8932174 5513278 12\n";
  }
  ASSERT_EQ(std::system(("TOLVIN_BOARD=" + board + " " + NAVEDIT_BIN + " <" + script + " >/dev/null 2>&1").c_str()), 0);
  const std::string png = Dir() + "/items.png";
  const ToolRun r = Chartshot("--board " + board + " --at 44.5,-80.2 --nav --target 2 --grid 3 --item SNGA=0x42340000 "
                              "--goto 4 --ais 316001234,44.501,-80.195,45,10,52,,alarm,tcpa=3 "
                              "--ais 316005678,44.499,-80.21,200,5,36,CALLX,age=700 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"overlay waypoint 2 612 350 icon 3 label ALPHA\n", "overlay waypoint 3 412 250 icon 0 label BRAVO\n",
                           "overlay waypoint 4 562 200 icon 0 label CHARLIE\n",
                           // A statute mile, 1609 m x 1435 / 1024 = 2254 Mercator metres at 44.5 N, 70 pixels.
                           "overlay rings 2 612 350 70\n", "overlay ringlabel 1 612 280 1\n", "overlay grid 3 412 250 70 45\n",
                           "overlay route current 2 1\n", "overlay route saved 0 label R1\n", "overlay ownvector 512 300\n",
                           // The journal navedit wrote, read by the store's start-up load.
                           "overlay current style 0 colour 0 points 3 "})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  EXPECT_NE(r.out.find(" icon start label "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" family tug variant red turn 5 label 316001234\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" family sail variant grey turn 20 label CALLX\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("overlay cpa 316001234 "), std::string::npos) << r.out;
  // The perspective view: pins and the compass with its "N" post.
  const ToolRun h = Chartshot("--board " + board + " --card0 " + std::string(DEMO_CARD) +
                              " --at 44.5,-80.2 --heading 20 --view 44 --nav " + png);
  ASSERT_EQ(h.status, 0) << h.err;
  EXPECT_NE(h.out.find("highway pin 2 "), std::string::npos) << h.out;
  size_t posts = 0;
  bool north = false;
  for (size_t at = h.out.find("highway post "); at != std::string::npos; at = h.out.find("highway post ", at + 1)) {
    posts++;
    int dir = 0, x = 0, y = 0;
    char label[8] = {};
    if (std::sscanf(h.out.c_str() + at, "highway post %d %d %d %7s", &dir, &x, &y, label) == 4 && dir == 0)
      north = std::string(label) == "N" && x < 512;  // heading 20: north left of the centre
  }
  EXPECT_EQ(posts, 13u) << h.out;
  EXPECT_TRUE(north) << h.out;
}

}  // namespace
