// The sonar_column tool: resampled columns, rebuilt grey tables and the picture of the 1200 kHz
// dynamic tables against its approved copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

std::string s_Tool(void) {
  std::string bin = TEST_UnitBinary();
  return bin.substr(0, bin.rfind('/') + 1) + "tools/sonar_column";
}

ChildResult s_Run(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {s_Tool()};
  argv.insert(argv.end(), args.begin(), args.end());
  return TEST_RunProgram(argv, {}, 60000);
}

// The tool with the output of a shell command on standard input.
ChildResult s_RunWithInput(const std::string& producer, const std::string& args) {
  return TEST_RunProgram({"/bin/sh", "-c", producer + " | '" + s_Tool() + "' " + args}, {}, 60000);
}

TEST(SonarColumn, Resample) {
  ChildResult r = s_RunWithInput("printf '\\144\\310'", "resample 2 2 4");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "R 0 100\nR 1 150\nR 2 200\nR 3 200\n");
  r = s_RunWithInput("printf '\\144\\310'", "resample 2 1 4");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "R 0 100\nR 1 100\nR 2 100\nR 3 0\n");
  // Bins of 300 samples of 255.
  r = s_RunWithInput("head -c 30000 /dev/zero | tr '\\000' '\\377'", "resample 30000 30000 100");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (int i = 0; i < 100; i++) expected += "R " + std::to_string(i) + " 255\n";
  EXPECT_EQ(r.out, expected);
}

std::vector<std::string> s_Table(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"table"};
  all.insert(all.end(), args.begin(), args.end());
  ChildResult r = s_Run(all);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = TEST_Lines(r.out);
  EXPECT_EQ(lines.size(), 256u);
  return lines;
}

TEST(SonarColumn, Tables) {
  // 2D at sensitivity 10, ordinary transducer: clips 43 and 123, k 0.4 around 83.
  std::vector<std::string> t = s_Table({"0", "10", "20", "10", "0", "0", "YST1=3", "YTVG=1"});
  ASSERT_EQ(t.size(), 256u);
  EXPECT_EQ(t[2], "G 2 0");
  EXPECT_EQ(t[42], "G 42 0");
  EXPECT_EQ(t[83], "G 83 16");
  EXPECT_EQ(t[84], "G 84 16");
  EXPECT_EQ(t[85], "G 85 16");
  EXPECT_EQ(t[86], "G 86 17");
  EXPECT_EQ(t[255], "G 255 31");
  // Side-looking with "MST3" 0 (generation 2): 455 kHz Gen2 clips 115 and 250 at sensitivity 5.
  t = s_Table({"3", "5", "10", "10", "4", "0", "YSIF=SSF4", "MST3=0"});
  ASSERT_EQ(t.size(), 256u);
  EXPECT_EQ(t[115], "G 115 231");
  EXPECT_EQ(t[249], "G 249 201");
  EXPECT_EQ(t[250], "G 250 200");
  // Playback of a 1 MHz recording: the 1200 kHz clips 25 and 200 at sensitivity 15.
  t = s_Table({"3", "15", "10", "10", "4", "0", "CCST=11", "CPFS=1000000"});
  ASSERT_EQ(t.size(), 256u);
  EXPECT_EQ(t[25], "G 25 231");
  EXPECT_EQ(t[26], "G 26 231");
  EXPECT_EQ(t[199], "G 199 201");
  EXPECT_EQ(t[200], "G 200 200");
  // Items not named are missing: transducer 0 and "YTVG" counted on give the same 2D clips.
  EXPECT_EQ(s_Table({"0", "10", "20", "10", "0", "0"}), s_Table({"0", "10", "20", "10", "0", "0", "YST1=3", "YTVG=1"}));
  // A sensitivity beyond the clip tables takes their last row.
  EXPECT_EQ(s_Table({"3", "120", "10", "10", "4", "0", "YSIF=SSF4"}),
            s_Table({"3", "30", "10", "10", "4", "0", "YSIF=SSF4"}));
}

// The ring of `ring` as RGB, top row first; the identity colour table makes entry 31 (the
// strongest 2D level) RGB565 0x001F, widened to (0, 0, 248), and entry 0 black.
TEST(SonarColumn, RingOfPingsThroughTheAccumulator) {
  const std::string board = TEST_FreshBoard("-sonar-ring");
  // 600 samples over 600 rows: one sample per row, the bottom from row 400, the mark of ping 50
  // over rows 200-207.
  const std::string out = board + "/ring.png";
  ChildResult r = s_Run({"ring", "600", "400", "0", "600", "60", out});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_EQ(lines.size(), 62u);
  EXPECT_EQ(lines[0], "A 0 0 0 0");
  EXPECT_EQ(lines[1], "A 1 1 1 600");
  EXPECT_EQ(lines[60], "A 60 1 1 600");
  EXPECT_EQ(lines[61], "A 61 2 0 0");
  TestPng got = TEST_ReadPng(out);
  ASSERT_EQ(got.width, 1024u);
  ASSERT_EQ(got.height, 600u);
  auto rgb = [&](U32 x, U32 y) {
    const U8* p = &got.px[(static_cast<size_t>(y) * 1024 + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<int> black{0, 0, 0}, strong{0, 0, 248};
  struct CASE {
    U32 x, y;
    std::vector<int> expected;
  } cases[] = {
      {1023, 399, black}, {1023, 400, strong}, {1023, 599, strong}, {964, 400, strong}, {963, 400, black},
      {963, 599, black},  {0, 599, black},     {1013, 199, black},  {1013, 200, strong}, {1013, 207, strong},
      {1013, 208, black}, {1012, 200, black},  {1014, 204, black},
  };
  for (const CASE& k : cases) EXPECT_EQ(rgb(k.x, k.y), k.expected) << k.x << "," << k.y;

  // 71000 samples: decimated by 35 into 2028 stored samples; the bottom at sample 35000 lies on
  // row 35000 x 600 / 71000 = 295.8.
  r = s_Run({"ring", "71000", "35000", "0", "71000", "3", out});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "A 0 0 0 0\nA 1 1 35 2028\nA 2 1 35 2028\nA 3 1 35 2028\nA 4 2 0 0\n");
  got = TEST_ReadPng(out);
  EXPECT_EQ(rgb(1023, 294), black);
  EXPECT_EQ(rgb(1023, 297), strong);
  EXPECT_EQ(rgb(1021, 599), strong);
  EXPECT_EQ(rgb(1020, 599), black);
}

TEST(SonarColumn, BadArgumentsGiveOneUsageLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"resample", "2", "2"},
      {"resample", "2", "x", "4"},
      {"resample", "71001", "2", "4"},
      {"table", "0", "10", "20", "10", "0"},
      {"table", "0", "10", "20", "10", "0", "256"},
      {"table", "0", "10", "20", "10", "0", "0", "YST1"},
      {"table", "0", "10", "20", "10", "0", "0", "YST=3"},
      {"sheet"},
      {"ring", "600", "400", "0", "600", "60"},
      {"ring", "71001", "400", "0", "600", "60", "x.png"},
      {"ring", "600", "400", "0", "600", "-1", "x.png"},
  };
  for (const std::vector<std::string>& args : cases) {
    ChildResult r = s_Run(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(TEST_Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("usage: sonar_column ", 0), 0u) << r.err;
  }
}

TEST(SonarColumn, SheetMatchesTheApprovedPicture) {
  const std::string board = TEST_FreshBoard("-sonar-column");
  const std::string out = board + "/grey_ds_1200.png";
  ChildResult r = s_Run({"sheet", out});
  ASSERT_EQ(r.status, 0) << r.err;
  TestPng got = TEST_ReadPng(out);
  TestPng approved = TEST_ReadPng(std::string(TOLVIN_SOURCE_DIR) + "/tests/sonar/approved/grey_ds_1200.png");
  ASSERT_EQ(got.width, 1024u);
  ASSERT_EQ(got.height, 600u);
  ASSERT_EQ(approved.width, 1024u);
  ASSERT_EQ(approved.height, 600u);
  EXPECT_TRUE(got.px == approved.px) << "the picture differs from tests/sonar/approved/grey_ds_1200.png";
  // Written out by hand (top row first; the writer widens RGB565 by shifts): the ground is blue; the side-looking grid's first cell
  // (sensitivity 0, index 0) shows the upper clip 220 over the lower clip 45; the down-looking
  // grid's last cell (sensitivity 30, index 74) 48 over 3.
  auto rgb = [&](U32 x, U32 y) {
    const U8* p = &got.px[(static_cast<size_t>(y) * 1024 + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  auto grey = [](int v) {
    const int r = v >> 3, g = v >> 2;
    return std::vector<int>{r << 3, g << 2, r << 3};
  };
  EXPECT_EQ(rgb(0, 0), (std::vector<int>{0, 0, 248}));
  EXPECT_EQ(rgb(40, 52), (std::vector<int>{0, 0, 248}));
  EXPECT_EQ(rgb(41, 52), grey(220));
  EXPECT_EQ(rgb(46, 59), grey(220));
  EXPECT_EQ(rgb(41, 60), grey(45));
  EXPECT_EQ(rgb(46, 67), grey(45));
  EXPECT_EQ(rgb(47, 52), grey(218));
  const U32 x = 41 + 75 * 6 + 42 + 74 * 6, y = 52 + 30 * 16;
  EXPECT_EQ(rgb(x, y), grey(48));
  EXPECT_EQ(rgb(x + 5, y + 15), grey(3));
  EXPECT_EQ(rgb(x + 6, y), (std::vector<int>{0, 0, 248}));
}

}  // namespace
