// chartshot end to end: the chart task alone on a fresh board folder, its pane drawn into a PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "engine/nv_math.h"
#include "gfx/color.h"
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
  // The product's libraries are placeholders: no lake chart opens.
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

}  // namespace
