// build/tools/livemap: its answers, and the log, index and grid dump files it leaves, checked
// against bytes written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
  int status;
  std::vector<std::string> lines;
};

std::string Dir() {
  return ::testing::TempDir() + "/livemap-tool";
}

ToolRun Tool(const std::string& script, const std::string& extra = "") {
  const char* bin = std::getenv("TOLVIN_BIN");
  std::string tool = std::filesystem::path(bin != nullptr ? bin : "tolvin").parent_path().string() + "/tools/livemap";
  std::ofstream(Dir() + "/script.txt") << script;
  std::string cmd = "'" + tool + "' --board '" + Dir() + "/board' " + extra + " '" + Dir() + "/script.txt' 2>/dev/null";
  ToolRun run{0, {}};
  FILE* p = popen(cmd.c_str(), "r");
  char line[512];
  while (p != nullptr && fgets(line, sizeof line, p) != nullptr) {
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    run.lines.push_back(s);
  }
  int st = p != nullptr ? pclose(p) : -1;
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

std::vector<unsigned char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> Hex(const char* text) {
  std::vector<unsigned char> out;
  for (const char* p = text; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    unsigned v = 0;
    sscanf(p, "%2x", &v);
    out.push_back(static_cast<unsigned char>(v));
    p += 2;
  }
  return out;
}

class LivemapTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(Dir());
    std::filesystem::create_directories(Dir());
  }
};

TEST_F(LivemapTool, RecordingLeavesADatedLogAndAnIndex) {
  ToolRun r = Tool(
      "device -1\n"
      "record on   # 2026-12-13 23:59:00\n"
      "point -33.5 -70.25 4.5 -1 0.001\n"
      "point -33.25 -70.5 5\n"
      "record off\n"
      "index build\n",
      "--time 1797206340");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"device -1 path /usr/tolvin/zrdata/ next 0", "record on 1", "points 1",
                                               "points 2", "record off 1", "index 1 overrun 0",
                                               "entry 0 3030333132313632 -33.5000000000 -33.2500000000 "
                                               "-70.5000000000 -70.2500000000"}));
  std::vector<unsigned char> log = Bytes(Dir() + "/board/usr/tolvin/zrdata/26121300.zru");
  ASSERT_EQ(log.size(), 128u);
  EXPECT_EQ(std::vector<unsigned char>(log.begin(), log.begin() + 64),
            Hex("0b000000 44311f6b 0a000000 01000000 0000000000a040c0 0000000000c040c0 00000000009051c0 "
                "0000000000a051c0 4962bc6b 02000000 00000007 0000803f"));
  // The second point: lat, lon, depth 5.0, (tick), hardness -1, vegetation -1.
  EXPECT_EQ(std::vector<unsigned char>(log.begin() + 96, log.begin() + 116),
            Hex("0000000000a040c0 0000000000a051c0 0000a040"));
  EXPECT_EQ(std::vector<unsigned char>(log.begin() + 120, log.end()), Hex("000080bf 000080bf"));
  EXPECT_EQ(Bytes(Dir() + "/board/usr/tolvin/zrdata/index.aic").size(), 4u + 40u);
}

TEST_F(LivemapTool, SimulatedMapAndItsDump) {
  ToolRun r = Tool("sim 45 10\ncenter 45 10\nrun\ndump " + Dir() + "/g.bin\n");
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[0], "sim 44.9999014000 9.9993454000 19.06");
  std::vector<unsigned char> dump = Bytes(Dir() + "/g.bin");
  ASSERT_EQ(dump.size(), 4194368u);
  EXPECT_EQ(r.lines[3], "grid seq=15 array=0 valid=1 validbt=0 raw=0 mapping=0");  // five sub-tiles hold points
  EXPECT_EQ(std::vector<unsigned char>(dump.begin(), dump.begin() + 16), Hex("4c4d4731 0f000000 00000000 01000000"));
  // Frame corners: 507 m north of the centre, 507 m west.
  double north, west;
  memcpy(&north, &dump[16], 8);
  memcpy(&west, &dump[40], 8);
  EXPECT_NEAR(north, 45 + 507 / 111177.4733520388, 1e-9);
  EXPECT_NEAR(west, 10 - 507 / (111177.4733520388 * std::cos(45 * M_PI / 180)), 1e-9);
  // Cell [x][y] at y * 1024 + x; the track's 500 shown points are gridded around the centre.
  auto cell = [&](int x, int y) {
    size_t at = 64 + 2 * (static_cast<size_t>(y) * 1024 + x);
    return static_cast<short>(dump[at] | dump[at + 1] << 8);
  };
  int valid = 0;
  for (int x = 0; x < 1024; ++x)
    for (int y = 0; y < 1024; ++y) valid += cell(x, y) >= 0;
  EXPECT_GT(valid, 10000);
  // The first track point (19.06 m) lies 11 m south and 51.5 m west of the centre.
  EXPECT_NEAR(cell(456, 518), 19.06 * 80, 120);
  EXPECT_EQ(cell(0, 0), -1);
  // Published again from the file: the sequence goes up by ten.
  r = Tool("grid " + Dir() + "/g.bin\n");
  EXPECT_EQ(r.lines, std::vector<std::string>{"grid seq=10 array=0 valid=1 validbt=0 raw=0 mapping=0"});
}

TEST_F(LivemapTool, BadLinesStopTheScript) {
  ToolRun r = Tool("device -1\nrecord maybe\nrecord on\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines.back(), "livemap: 2: unknown command");
  r = Tool("point 1 x 3\n");
  EXPECT_EQ(r.lines.back(), "livemap: 1: not a number: x");
}

}  // namespace
