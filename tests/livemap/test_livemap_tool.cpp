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

#include "support/livemap_ftc_grid.h"

namespace {

struct ToolRun {
  int status;
  std::vector<std::string> lines;
};

std::string Dir() {
  return ::testing::TempDir() + "/livemap-tool";
}

// Writes the script, runs the tool beside TOLVIN_BIN and collects its standard output line by
// line. Each call is a new process on the same board directory, so files left by one call are
// there for the next, while state in memory is not. `extra` goes into the shell command unquoted,
// so the caller quotes any paths in it.
ToolRun Tool(const std::string& script, const std::string& extra = "") {
  const char* bin = std::getenv("TOLVIN_BIN");
  std::string tool = std::filesystem::path(bin != nullptr ? bin : "tolvin").parent_path().string() + "/tools/livemap";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the tool opens it.
  std::ofstream(Dir() + "/script.txt") << script;
  std::string cmd = "'" + tool + "' --board '" + Dir() + "/board' " + extra + " '" + Dir() + "/script.txt' 2>/dev/null";
  ToolRun run{0, {}};
  FILE* p = popen(cmd.c_str(), "r");
  char line[512];
  // fgets takes at most 511 characters, so a longer answer would arrive as several entries and
  // shift the indices the tests use.
  while (p != nullptr && fgets(line, sizeof line, p) != nullptr) {
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    run.lines.push_back(s);
  }
  int st = p != nullptr ? pclose(p) : -1;
  // A tool that was killed by a signal or never started gives -1, which no test takes for an exit
  // code.
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

std::vector<unsigned char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Spaces may stand between bytes but not inside one: each step reads two digits and moves on by
// two, so every group needs an even number of digits.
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
  // Tool writes its script into this directory without creating it, so it must exist before the
  // first call; wiping it also removes the board and logs of the test before.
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
  // A 64-byte header and two records of 32 bytes, so the second point starts at 64 + 32 = 96.
  ASSERT_EQ(log.size(), 128u);
  EXPECT_EQ(std::vector<unsigned char>(log.begin(), log.begin() + 64),
            Hex("0b000000 44311f6b 0a000000 01000000 0000000000a040c0 0000000000c040c0 00000000009051c0 "
                "0000000000a051c0 4962bc6b 02000000 00000007 0000803f"));
  // The second point: lat, lon, depth 5.0, (tick), hardness -1, vegetation -1.
  EXPECT_EQ(std::vector<unsigned char>(log.begin() + 96, log.begin() + 116),
            Hex("0000000000a040c0 0000000000a051c0 0000a040"));
  // Bytes 116 to 119 hold the tick and are left out of the comparison. The second point was given
  // without hardness and vegetation, and both are stored as -1.
  EXPECT_EQ(std::vector<unsigned char>(log.begin() + 120, log.end()), Hex("000080bf 000080bf"));
  // 4 bytes and one entry of 40, matching the single entry that the index build printed.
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
  // Cells are 1 m, so 507 of them are 507 / 111177.47 = 0.00456 degrees of latitude. A degree of
  // longitude is shorter by cos(45 degrees), so the same distance west is 0.00645 degrees.
  EXPECT_NEAR(north, 45 + 507 / 111177.4733520388, 1e-9);
  EXPECT_NEAR(west, 10 - 507 / (111177.4733520388 * std::cos(45 * M_PI / 180)), 1e-9);
  // Cell [x][y] at y * 1024 + x; the track's 500 shown points are gridded around the centre.
  auto cell = [&](int x, int y) {
    // Rows follow each other, x running fastest: cell (456, 518) is at 64 + 2 x (518 x 1024 + 456)
    // = 1061840.
    size_t at = 64 + 2 * (static_cast<size_t>(y) * 1024 + x);
    return static_cast<short>(dump[at] | dump[at + 1] << 8);
  };
  int valid = 0;
  for (int x = 0; x < 1024; ++x)
    for (int y = 0; y < 1024; ++y) valid += cell(x, y) >= 0;
  EXPECT_GT(valid, 10000);
  // The first track point (19.06 m) lies 11 m south and 51.5 m west of the centre.
  EXPECT_NEAR(cell(456, 518), 19.06 * 80, 120);
  // The corner is some 717 m from the centre, away from the track, and keeps the value -1 that
  // marks a cell without depth; this is why the count above takes values from 0 up.
  EXPECT_EQ(cell(0, 0), -1);
  // Published again from the file: the sequence goes up by ten.
  r = Tool("grid " + Dir() + "/g.bin\n");
  // The dump was saved with sequence 15, yet 10 is reported: the new process counts from its own
  // start and does not take over the number in the file.
  EXPECT_EQ(r.lines, std::vector<std::string>{"grid seq=10 array=0 valid=1 validbt=0 raw=0 mapping=0"});
}

// A grid dump written by hand: a step from 5 m (columns 0-519) to 10 m, bottom-type value 50.0
// everywhere, published from the file; then the overlays drawn from it.
void WriteStepDump(const std::string& path) {
  // Bytes 12 and 13 are the flags for a valid depth layer and a valid bottom-type layer; both are
  // set here, and the tool answers valid=1 validbt=1.
  std::vector<unsigned char> out = Hex("4c4d4731 00000000 00000000 01010000");
  // Half of 1023 m, the distance between the first and last of 1024 cells, so the box is centred
  // on 45, 10.
  const double m = 111177.4733520388, h = 511.5 / m, w = 511.5 / (m * std::cos(45 * M_PI / 180));
  // The order is fixed by the format: north, south, east, west, at offsets 16, 24, 32 and 40.
  for (double v : {45 + h, 45 - h, 10 + w, 10 - w}) {
    unsigned char b[8];
    memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
  }
  const unsigned char ranges[] = {0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4};
  // These 16 bytes fill the header up to offset 64, where the depth cells begin.
  out.insert(out.end(), ranges, ranges + 16);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      // Depths are stored in 1/80 m: 5 m is 400 and 10 m is 800.
      const int v = x < 520 ? 400 : 800;
      out.push_back(static_cast<unsigned char>(v & 0xFF));
      out.push_back(static_cast<unsigned char>(v >> 8));
    }
  for (int i = 0; i < 1024 * 1024; ++i) {
    out.push_back(500 & 0xFF);
    out.push_back(500 >> 8);
  }
  // A failed ASSERT returns from this helper only, before the file is written; the calling test
  // itself goes on.
  ASSERT_EQ(out.size(), 4194368u);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

TEST_F(LivemapTool, OverlaysOfAHandMadeGrid) {
  WriteStepDump(Dir() + "/step.bin");
  ToolRun r = Tool("grid " + Dir() + "/step.bin\n" +
                   "overlay " + Dir() + "/o.png 1024 600 45 10 1 0 unit=m range=0,20 contour=1\n" +
                   "overlay " + Dir() + "/o.png 1024 600 45 10 1 0 unit=m range=0,20 contour=1 frequent=1\n" +
                   "bt " + Dir() + "/b.png 1 hmin=0 hmax=100 hpal=1\n");
  ASSERT_EQ(r.status, 0) << (r.lines.empty() ? "" : r.lines.back());
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[0], "grid seq=10 array=0 valid=1 validbt=1 raw=0 mapping=0");
  const std::string& o = r.lines[1];
  EXPECT_EQ(o.rfind("overlay 1 T=20 transparent=20 contour=21 highlight=22 hazard=23 active=24 alpha=256 frame=", 0), 0u)
      << o;
  EXPECT_NE(o.find(" labels=26 seq=10"), std::string::npos) << o;
  // One label a cell row of column 13 (grid columns 516-546), on the last 5 m cell, moved east
  // onto the level 479: 5190 + (479 - 400) x 10 / 400 = 5191; the contour runs north-south.
  std::vector<std::string> labels(r.lines.begin() + 2, r.lines.begin() + 28);
  for (const std::string& l : labels) {
    EXPECT_EQ(l.rfind("label 13 ", 0), 0u) << l;
    EXPECT_NE(l.find(" 519 "), std::string::npos) << l;
    EXPECT_NE(l.find(" 5191 "), std::string::npos) << l;
    EXPECT_EQ(l.substr(l.size() - 15), " 5.0000 90.0000") << l;
  }
  EXPECT_EQ(labels[1].rfind("label 13 1 519 51 5191 510 ", 0), 0u) << labels[1];
  EXPECT_EQ(r.lines[28].rfind("overlay 1 ", 0), 0u) << "frequent: the window stayed";
  // The grid answer, two overlay answers of 27 lines each (a head line and 26 labels) and the bt
  // answer: 56 lines, with the second overlay's head at index 28.
  ASSERT_EQ(r.lines.size(), 1u + 27u + 27u + 1u) << "the labels again after the frequent call";
  EXPECT_EQ(r.lines.back(), "bt 1 T=20 active=21 min=0 max=1000 min0=-100 top=993 alpha=256");
  // The PNGs: 1600 x 1600 palette (ShoalcraftBlue first, the transparent entry black), and
  // 1024 x 1024 grey.
  const std::vector<unsigned char> png = Bytes(Dir() + "/o.png");
  // The palette starts at 41: 8 bytes of signature, 25 of the header chunk, then 8 for the palette
  // chunk's length and type. Its 256 entries of 3 bytes take 768.
  ASSERT_GT(png.size(), 41u + 768u);
  EXPECT_EQ(std::vector<unsigned char>(png.begin(), png.begin() + 29),
            Hex("89504e470d0a1a0a 0000000d 49484452 00000640 00000640 0803000000") );
  EXPECT_EQ(std::vector<unsigned char>(png.begin() + 33, png.begin() + 47), Hex("00000300 504c5445 ffffff f2f2ff"));
  // Offset 57 is entry 19 (19 x 3), the last colour; entry 20 is the transparent one and entry 21
  // the contour, as the overlay answer numbered them.
  EXPECT_EQ(std::vector<unsigned char>(png.begin() + 41 + 57, png.begin() + 41 + 66), Hex("0000ff 000000 000000"));
  const std::vector<unsigned char> grey = Bytes(Dir() + "/b.png");
  ASSERT_GT(grey.size(), 33u);
  EXPECT_EQ(std::vector<unsigned char>(grey.begin() + 16, grey.begin() + 26), Hex("00000400 00000400 0800"));
  // A contour interval of 0 never reaches the renderer.
  r = Tool("grid " + Dir() + "/step.bin\noverlay " + Dir() + "/x.png 1024 600 45 10 1 0 contour=0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines.back(), "livemap: 2: the contour spacing must be above 0");
}

TEST_F(LivemapTool, BadLinesStopTheScript) {
  ToolRun r = Tool("device -1\nrecord maybe\nrecord on\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines.back(), "livemap: 2: unknown command");
  r = Tool("point 1 x 3\n");
  EXPECT_EQ(r.lines.back(), "livemap: 1: not a number: x");
}

}  // namespace

namespace {

struct LatLon {
  double lat, lon;
};
// "NAME LAT LON" lines after the line at `at`.
std::vector<LatLon> Points(const std::vector<std::string>& lines, size_t at, const char* name) {
  std::vector<LatLon> out;
  // Skips two lines, the command's answer and its "ftc status" line, after which the points are
  // listed.
  for (size_t i = at + 2; i < lines.size(); ++i) {
    char n[8];
    LatLon p;
    if (sscanf(lines[i].c_str(), "%7s %lf %lf", n, &p.lat, &p.lon) != 3 || strcmp(n, name) != 0) {
      // The a points come before the b points, so a search for b passes over them. Any other line
      // ends the list, which keeps the points of a later command out.
      if (strcmp(name, "b") == 0 && lines[i][0] == 'a') continue;
      break;
    }
    out.push_back(p);
  }
  return out;
}

}  // namespace

TEST_F(LivemapTool, ContourFollowingDeletionAndMovingTheLogsToACard) {
  // Depth grows 0.1 m per column around (45, 10): the 50 m contour of a 2 m interval is column 519.
  FtcGrid g;
  // 8 units of 1/80 m are 0.1 m a column. Column 519 holds 8 x 519 = 4152, or 51.9 m, the last
  // column before 52 m, so with a 2 m interval it belongs to the 50 m contour. Only rows 450 to
  // 559 are filled, which is where the traces end.
  for (int x = 400; x < 600; ++x)
    for (int y = 450; y < 560; ++y) g.D(x, y) = static_cast<S16>(8 * x);
  {
    std::vector<U8> dump = g.Dump();
    std::ofstream(Dir() + "/grid.lmg", std::ios::binary)
        .write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
  }
  const double kM = 111177.4733520388, c = std::cos(45 * 0.017453292519943295);
  // Turns a cell into degrees with cell (507, 507) at 45, 10. Rows count southwards, so y is
  // subtracted for the latitude.
  const auto pos = [&](double x, double y) { return LatLon{45 + (507 - y) / kM, 10 + (x - 507) / (c * kM)}; };
  const auto at = [&](double x, double y) {
    char t[80];
    snprintf(t, sizeof t, "%.9f %.9f", pos(x, y).lat, pos(x, y).lon);
    return std::string(t);
  };
  std::filesystem::create_directories(Dir() + "/card0");
  // The order matters: each seg and extend works on the contour traced before it, and the three
  // points are recorded internally before device 0 selects the card. The start time is 60 s after
  // the first test's, past midnight, hence a log named 261214 and not 261213.
  ToolRun r = Tool("grid " + Dir() + "/grid.lmg\n" + "contour " + at(519, 507) + " 2 1 0\n" + "seg 1 1 3\n" +
                       "mindepth\n" + "seg 2 -1 0.9\n" + "extend " + at(519, 530) + " 1 0 2\n" +
                       "device -1\nrecord on\npoint 45 10 5\npoint 45.0001 10 6\npoint 45.001 10 7\n" +
                       "delete 45 10 20\nrecord off\ndevice 0\nwipe\n",
                   "--time 1797206400 --card0 '" + Dir() + "/card0'");
  ASSERT_EQ(r.status, 0);
  std::vector<size_t> heads;
  // The number of point lines varies with each trace, so the answers are found by their first word
  // and not by fixed indices.
  for (size_t i = 0; i < r.lines.size(); ++i)
    if (r.lines[i].rfind("contour", 0) == 0 || r.lines[i].rfind("seg", 0) == 0 || r.lines[i].rfind("extend", 0) == 0)
      heads.push_back(i);
  ASSERT_EQ(heads.size(), 4u);
  // The trace: A north (10 points), B south (9), contour at 50 m.
  EXPECT_EQ(r.lines[heads[0]], "contour 1");
  // Both halves begin at the chosen cell, row 507: A runs north to row 450 and B south to row 559.
  EXPECT_EQ(r.lines[heads[0] + 1], "ftc status 2 a 10 b 9 hl 0 depth 50.0000 offset 0.0000 hasoffset 0 loop 0");
  std::vector<LatLon> a = Points(r.lines, heads[0], "a"), b = Points(r.lines, heads[0], "b");
  ASSERT_EQ(a.size(), 10u);
  ASSERT_EQ(b.size(), 9u);
  EXPECT_NEAR(a[0].lat, pos(519, 507).lat, 2e-9);
  EXPECT_NEAR(a[0].lon, pos(519, 507).lon, 2e-9);
  EXPECT_NEAR(a[9].lat, pos(519, 450).lat, 2e-9);
  EXPECT_NEAR(b[8].lat, pos(519, 559).lat, 2e-9);
  // Section 1 moved 3 m towards deeper water: column 522.
  EXPECT_EQ(r.lines[heads[1]], "seg 1");
  EXPECT_EQ(r.lines[heads[1] + 1].rfind("ftc status 4 a ", 0), 0u);
  EXPECT_NE(r.lines[heads[1] + 1].find(" b 0 "), std::string::npos);
  EXPECT_NE(r.lines[heads[1] + 1].find("offset 3.0000 hasoffset 1 loop 0"), std::string::npos);
  a = Points(r.lines, heads[1], "a");
  ASSERT_GE(a.size(), 7u);
  for (const LatLon& p : a) EXPECT_NEAR(p.lon, pos(522, 507).lon, 2e-9);
  // The next answer follows the head line, the status line and the a points, as this section has
  // no b points. The shifted column 522 holds 8 x 522 / 80 = 52.2 m.
  EXPECT_EQ(r.lines[heads[1] + 2 + a.size()], "mindepth 1 52.2000");
  // Section 2 reversed, below a whole metre: unshifted, from the far end (559) to the start.
  EXPECT_EQ(r.lines[heads[2]], "seg 1");
  EXPECT_EQ(r.lines[heads[2] + 1], "ftc status 4 a 0 b 8 hl 4 depth 50.0000 offset 0.0000 hasoffset 0 loop 0");
  b = Points(r.lines, heads[2], "b");
  ASSERT_EQ(b.size(), 8u);
  EXPECT_NEAR(b[0].lat, pos(519, 559).lat, 2e-9);
  EXPECT_NEAR(b[7].lat, pos(519, 507).lat, 2e-9);
  // Extended from the route point behind (519, 530): traced again from cell (519, 531), section 1.
  EXPECT_EQ(r.lines[heads[3]], "extend 1");
  a = Points(r.lines, heads[3], "a");
  ASSERT_EQ(a.size(), 12u);
  EXPECT_NEAR(a[0].lat, pos(519, 531).lat, 2e-9);
  EXPECT_NEAR(a[11].lat, pos(519, 450).lat, 2e-9);
  // 30 m passed: the two points within 15 m go, the third stays; its log moves to the card.
  size_t del = 0;
  for (size_t i = 0; i < r.lines.size(); ++i)
    if (r.lines[i].rfind("delete", 0) == 0) del = i;
  // Index 0 can stand for "not found", because the first line always answers the grid command.
  ASSERT_GT(del, 0u);
  // 45.0001 is 11 m north of the given position and 45.001 is 111 m, so the point at the position
  // and the first of these are deleted.
  EXPECT_EQ(r.lines[del], "delete 2");
  EXPECT_EQ(r.lines[del + 1], "record off 1");
  EXPECT_EQ(r.lines[del + 2], "device 0 path /mnt/mmc0/zrdata/ next 1");
  EXPECT_EQ(r.lines[del + 3], "ok");
  // The 64-byte header and the one 32-byte record that was left after the deletion.
  EXPECT_EQ(Bytes(Dir() + "/card0/zrdata/26121400.zru").size(), 64u + 32u);
  EXPECT_FALSE(std::filesystem::exists(Dir() + "/board/usr/tolvin/zrdata/26121400.zru"));
}
