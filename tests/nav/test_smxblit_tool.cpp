// build/tools/smxblit: the depth and bottom-type blits run on PGM rasters and palette files of
// the test's own, the pixels they change and the PNG they write (the raster's top row is the
// image's top row), bad arguments, and the colour-bar pictures it draws from the live chart's
// palettes, which are the ones in assets/icons/png/smx.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/unit_run.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int status;
  std::string out;
};

std::string Dir() { return ::testing::TempDir() + "/smxblit-tool"; }

ToolRun Tool(const std::string& args) {
  const char* bin = std::getenv("TOLVIN_BIN");
  const std::string tool = fs::path(bin != nullptr ? bin : "tolvin").parent_path().string() + "/tools/smxblit";
  const std::string cmd = "'" + tool + "' " + args + " 2>&1";
  ToolRun run{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return run;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) run.out += buf;
  const int st = pclose(p);
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

// A binary PGM of n x n bytes, its rows written from the top: row r (from the top) filled by f(r).
template <typename F>
std::string Pgm(const std::string& name, int n, F f) {
  const std::string path = Dir() + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << n << " " << n << "\n255\n";
  std::vector<char> row(static_cast<size_t>(n));
  for (int r = 0; r < n; r++) {
    std::fill(row.begin(), row.end(), static_cast<char>(f(r)));
    out.write(row.data(), n);
  }
  return path;
}

// 32 lines "R G B A": entry 0 with alpha a0, entry k the colour given, the rest black.
std::string Palette(const std::string& name, int a0, int k, const char* rgb) {
  const std::string path = Dir() + "/" + name;
  std::ofstream out(path);
  for (int i = 0; i < 32; i++) out << (i == k ? rgb : "0 0 0") << " " << (i == 0 ? a0 : 255) << "\n";
  return path;
}

class SmxblitTool : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(Dir());
    fs::create_directories(Dir());
  }
};

TEST_F(SmxblitTool, TheDepthBlitPutsTheRastersTopRowAtTheImagesTop) {
  // The raster's top 800 rows index 5 (red), the bottom 800 rows 6, the transparent index.
  const std::string r = Pgm("depth.pgm", 1600, [](int row) { return row < 800 ? 5 : 6; });
  const std::string pal = Palette("depth.txt", 255, 5, "255 0 0");
  const ToolRun run = Tool("depth '" + r + "' '" + pal + "' '" + Dir() + "/d.png' --centre 800,800 --angle 0 " +
                           "--clip 0,0,1024,600 --transparent 6 --count 8");
  ASSERT_EQ(run.status, 0) << run.out;
  // Raster (800, 800) at the screen's centre (512, 300): rows 300-599 up from the bottom are red.
  EXPECT_EQ(run.out, "smxblit pixels 307200\n");
  const TestPng png = TEST_ReadPng(Dir() + "/d.png");
  ASSERT_EQ(png.width, 1024u);
  EXPECT_EQ(png.at(0, 599), 0xF800);
  EXPECT_EQ(png.at(1023, 300), 0xF800);
  EXPECT_EQ(png.at(512, 299), 0x0000);
  EXPECT_EQ(png.at(0, 0), 0x0000);
}

TEST_F(SmxblitTool, TheBottomTypeBlitDrawsItsLevelsEntry) {
  // Level 24: entry (24 >> 3) - 2 = 1, green, at full opacity (256 on the first line).
  const std::string r = Pgm("bt.pgm", 1024, [](int) { return 24; });
  const std::string pal = Palette("bt.txt", 256, 1, "0 255 0");
  const ToolRun run = Tool("bt '" + r + "' '" + pal + "' '" + Dir() + "/b.png' --centre 512,512 --angle 0 " +
                           "--clip 0,0,1024,600 --scale 1 --transparent 20");
  ASSERT_EQ(run.status, 0) << run.out;
  // Raster columns 0 and 1023 land on screen columns 0 and 1023, and the walk runs up to before
  // the box's right: 1,023 columns of all 600 rows.
  EXPECT_EQ(run.out, "smxblit pixels 613800\n");
  const TestPng png = TEST_ReadPng(Dir() + "/b.png");
  EXPECT_EQ(png.at(100, 100), 0x07E0);
  // Level 15 is never drawn.
  const std::string empty = Pgm("bt15.pgm", 1024, [](int) { return 15; });
  EXPECT_EQ(Tool("bt '" + empty + "' '" + pal + "' '" + Dir() + "/e.png' --centre 512,512 --angle 0 --clip 0,0,1024,600")
                .out,
            "smxblit pixels 0\n");
}

TEST_F(SmxblitTool, BadArgumentsEndWithStatus2) {
  const std::string r = Pgm("small.pgm", 16, [](int) { return 1; });
  const std::string pal = Palette("p.txt", 255, 1, "1 2 3");
  const std::string out = Dir() + "/x.png";
  for (const std::string& args :
       {std::string("depth"), "shade '" + r + "' '" + pal + "' '" + out + "' --centre 1,1 --angle 0 --clip 0,0,1,1",
        "depth '" + r + "' '" + pal + "' '" + out + "' --centre 1,1 --angle 0 --clip 0,0,1,1",  // not 1600 x 1600
        "depth '" + r + "' '" + pal + "' '" + out + "' --angle 0 --clip 0,0,1,1", "depth '" + r + "' '" + pal +
                                                                                  "' '" + out + "' --centre 1 --angle 0 --clip 0,0,1,1"}) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.out.find("usage: smxblit"), std::string::npos) << args;
  }
}

TEST_F(SmxblitTool, TheBarPicturesAreTheOnesOfTheIconSet) {
  const ToolRun run = Tool("bars '" + Dir() + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "smxblit bars 30\n");
  int compared = 0;
  for (const auto& e : fs::directory_iterator(TOLVIN_SMX_BARS_DIR)) {
    const TestPng asset = TEST_ReadPng(e.path().string(), true), drawn = TEST_ReadPng(Dir() + "/" + e.path().filename().string(), true);
    ASSERT_NE(asset.width, 0u) << e.path();
    EXPECT_EQ(drawn.width, asset.width) << e.path();
    EXPECT_EQ(drawn.height, asset.height) << e.path();
    EXPECT_EQ(drawn.px, asset.px) << e.path();
    compared++;
  }
  EXPECT_EQ(compared, 30);
}

}  // namespace
