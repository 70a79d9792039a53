// chartshot end to end: the chart task alone on a fresh board folder, its pane drawn into a PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "engine/nv_math.h"
#include "gfx/color.h"
#include "support/chart_select_cards.h"
#include "support/unit_run.h"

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
  // Entry 100 everywhere but the text box at the top right.
  const TestPng p = TEST_ReadPng(png);
  ASSERT_EQ(p.width, 1024u);
  ASSERT_EQ(p.height, 600u);
  const COLOR background = gCOLOR_pcolColorTable[100];
  U32 outside = 0, inside = 0;
  for (U32 y = 0; y < 600; y++) {
    for (U32 x = 0; x < 1024; x++) {
      if (p.at(x, y) == background) continue;
      if (x >= 800 && y >= 570) inside++; else outside++;
    }
  }
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(inside, 100u);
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
  std::smatch a, b;
  ASSERT_TRUE(std::regex_search(r.out, a, nv2)) << r.out;
  ASSERT_TRUE(std::regex_search(r.out, b, psg)) << r.out;
  const std::string companion = "companion " + a[2].str() + " nv2 " + a[2].str() + " bp2 -1 psg " + b[2].str() + " pp -1 ap -1\n";
  EXPECT_NE(r.out.find(companion), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("source 0 ipen 0\n"), std::string::npos) << r.out;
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
