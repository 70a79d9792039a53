// tidecalc on the demonstration card's tide gauge, its tables and kernel, and the exit codes;
// portgen's tide station lines refused when they name what is not there.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "support/ports_desc.h"
#include "support/ports_writer.h"

namespace {

// The status starts at -1 and stays there when the pipe does not open or the tool ends by a
// signal, so such a run can never match the codes 0, 1 and 2 the tests expect.
struct ToolRun {
  int status = -1;
  std::vector<std::string> lines;
};

// The command goes through the shell, so quotes inside args group words into one argument. Only
// standard output is captured, which keeps error messages out of the line counts the tests rely
// on.
ToolRun Tidecalc(const std::string& args) {
  ToolRun r;
  const std::string cmd = std::string(TIDECALC_BIN) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  // Reading to the end before pclose lets the tool write everything it has. A line of more than
  // 511 characters would be split over two entries and upset the counts.
  while (std::fgets(buf, sizeof buf, p) != nullptr) {
    std::string l(buf);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    r.lines.push_back(l);
  }
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

constexpr long long kStart = 1781784000;  // 2026-06-18 12:00 UTC

TEST(TideTools, GaugeOfTheDemonstrationCardHasHighAndLowWaters) {
  const ToolRun r = Tidecalc(std::string("events ") + DEMO_CHART + " 3 " + std::to_string(kStart) + " 8");
  ASSERT_EQ(r.status, 0);
  // One load line comes first, then the 8 events asked for.
  ASSERT_EQ(r.lines.size(), 9u);
  EXPECT_EQ(r.lines[0], "load 0x80000000 kind 0x0000 constituents 5");
  // Being empty at first, it lets the first event be either kind; after that highs and lows must
  // alternate.
  std::string previous;
  long long last = kStart;
  for (size_t i = 1; i < r.lines.size(); i++) {
    char kind[8] = {};
    long long t = 0;
    int mm = 0;
    // The width 7 leaves room in kind for the terminating null.
    ASSERT_EQ(std::sscanf(r.lines[i].c_str(), "event %7s %lld %d", kind, &t, &mm), 3) << r.lines[i];
    EXPECT_NE(std::string(kind), "none");
    EXPECT_NE(std::string(kind), previous) << r.lines[i];
    EXPECT_GT(t, last);
    EXPECT_LT(t - last, 12 * 3600) << r.lines[i];
    // Datum 0.40 m and constituents of 0.68 m in all.
    EXPECT_GE(mm, 400 - 700);
    // Heights are in millimetres, so the window runs from -300 to 1100. The constituents reach 680
    // at most, and 700 leaves 20 mm to spare.
    EXPECT_LE(mm, 400 + 700);
    if (std::string(kind) == "high") {
      EXPECT_GT(mm, 400) << r.lines[i];
    } else {
      EXPECT_LT(mm, 400) << r.lines[i];
    }
    previous = kind;
    last = t;
  }
  // The graph's 25 hours at 15 minutes.
  const ToolRun h = Tidecalc(std::string("heights ") + DEMO_CHART + " 3 " + std::to_string(kStart) + " 900 100");
  ASSERT_EQ(h.status, 0);
  // A header and 100 samples, so sample n stands on line n + 1 and the last one is 99 steps of 900
  // s after the start, at 24 h 45 min.
  ASSERT_EQ(h.lines.size(), 101u);
  // A search with rfind from position 0 tests for a prefix only; the closing space keeps a longer
  // number from matching.
  EXPECT_EQ(h.lines[1].rfind("height " + std::to_string(kStart) + " ", 0), 0u);
  EXPECT_EQ(h.lines[100].rfind("height " + std::to_string(kStart + 99 * 900) + " ", 0), 0u);
}

// Each run of the tool costs seconds on a loaded machine: a few that show the command forms.
TEST(TideTools, KernelTablesAndMoon) {
  ToolRun r = Tidecalc("table sin_array");
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.lines.size(), 513u);
  // Tables print no header, so the line index is the entry index: 0 to 512 here.
  EXPECT_EQ(r.lines[128], "sin_array 128 65536");
  r = Tidecalc("table minus_ni_q_table");
  EXPECT_EQ(r.lines.size(), 3073u);
  // The inputs are 3.0 and 4.0 with 65536 to the unit, and 327680 is the length 5.0. The 9672 is
  // the angle of 53.13 degrees with 65536 to a full turn.
  EXPECT_EQ(Tidecalc("fixed polar 196608 262144").lines, std::vector<std::string>{"fixed 9672 327680"});
  r = Tidecalc("quarters 946684800 949363200");
  ASSERT_EQ(r.lines.size(), 4u);  // 6, 14, 21 and 28 January 2000
  // The quarters count from the new moon as 0, so the second line, 14 January, ends in 1.
  EXPECT_EQ(r.lines[1].substr(r.lines[1].size() - 2), " 1");
}

TEST(TideTools, ExitCodes) {
  EXPECT_EQ(Tidecalc("").status, 2);
  const ToolRun harbour = Tidecalc(std::string("events ") + DEMO_CHART + " 1 " + std::to_string(kStart) + " 2");
  EXPECT_EQ(harbour.status, 1);  // the harbour has no tide station
  ASSERT_EQ(harbour.lines.size(), 1u);
  // The prefix stops one hex digit short, so the last digit of the code is left open.
  EXPECT_EQ(harbour.lines[0].rfind("load 0x1001001", 0), 0u) << harbour.lines[0];
  EXPECT_NE(harbour.lines[0].find("constituents 0"), std::string::npos);
  // A chart that cannot be opened gives 1 as well, while a call without a command gives 2.
  EXPECT_EQ(Tidecalc("events /nonexistent/X.NV2 3 " + std::to_string(kStart) + " 2").status, 1);
}

TEST(TideTools, PortgenTideLinesNameWhatIsThere) {
  const std::string head =
      "language 1 \"English\"\nmode 1\nitem 1 1 0\nitem 2 1 0\ntable 13 1\n"
      "site tide 25.7,-80.2 \"Gauge\" services=1\nsite port 25.7,-80.3 \"Harbour\" services=2\n";
  const struct {
    const char* line;
    bool ok;
  } cases[] = {{"tide 1 units=m meridian=0 datum=0 levels=0,0,0,0 const=0:1:0", true},
               {"tide 3 units=m meridian=0 datum=0 levels=0,0,0,0 const=0:1:0", false},  // no such site
               {"tide 2 units=m meridian=0 datum=0 levels=0,0,0,0 const=0:1:0", false},  // no tide service
               {"tide 1 units=yd meridian=0 datum=0 levels=0,0,0,0 const=0:1:0", false},
               {"tide 1 units=m meridian=0 datum=0 levels=0,0,0 const=0:1:0", false},
               {"tide 1 units=m meridian=0 datum=0 levels=0,0,0,0 const=0:1:0,0:2:0", false},
               {"tide 1 ref=1 meridian=0 hw=0,1,0 lw=0,1,0", false},  // itself
               {"tide 1 ref=1 meridian=0 hw=0,1 lw=0,1,0", false}};
  for (const auto& c : cases) {
    std::istringstream in(head + c.line + "\n");
    TEST_PortsImage img;
    int line = 0;
    std::string reason;
    EXPECT_EQ(TEST_PortsParse(in, &img, &line, &reason), c.ok) << c.line << ": " << reason;
    if (!c.ok) {
      // A refusal must also report the offending line, not just fail.
      EXPECT_EQ(line, 8) << c.line;
    }
  }
}

// tidecalc port on the demonstration card: the gauge's day by name, the channel current's day and
// a 25-hour series by code (the lines of the chart-information window).
TEST(TideTools, PortCommandsOnTheDemonstrationStations) {
  // The date is day, month, year: 18 June 2026.
  const ToolRun d = Tidecalc(std::string("port ") + DEMO_CHART + " \"=Tolvin Tide\" daily 180626");
  ASSERT_EQ(d.status, 0);
  ASSERT_EQ(d.lines.size(), 6u);
  EXPECT_EQ(d.lines[0], "daily 0x80000000");
  int kept = 0;
  for (size_t i = 1; i < d.lines.size(); i++) {
    int type = -1;
    long long time = -1;
    double metres = 0;
    ASSERT_EQ(std::sscanf(d.lines[i].c_str(), "tide %d %lld %lf", &type, &time, &metres), 3) << d.lines[i];
    // Entries of type 6 are neither high nor low and are left out of the count.
    if (type == 6) continue;
    kept++;
    EXPECT_TRUE(type == 0 || type == 1) << d.lines[i];
    EXPECT_GE(time, 0);
    EXPECT_LE(time, 235900);
    // Times are written as hhmmss, and these fall on whole minutes.
    EXPECT_EQ(time % 100, 0) << d.lines[i];
    // This holds both ways: type 0 must lie above 0.4 and type 1 must not.
    EXPECT_EQ(type == 0, metres > 0.4) << d.lines[i];   // highs above the datum of 0.40 m
  }
  EXPECT_GE(kept, 3);
  const ToolRun c = Tidecalc(std::string("port ") + DEMO_CHART + " 4 --variation -5 currents 180626 000000 25 5");
  ASSERT_EQ(c.status, 0);
  ASSERT_EQ(c.lines.size(), 101u);
  EXPECT_EQ(c.lines[0], "series 0x80000000");
  EXPECT_EQ(c.lines[100].rfind("current ", 0), 0u);
  // Hours run on past midnight instead of wrapping: the hundredth sample is 99 times 15 minutes,
  // or 24:45.
  EXPECT_NE(c.lines[100].find(" 244500 "), std::string::npos) << c.lines[100];
  for (size_t i = 1; i < c.lines.size(); i++) {
    int type = -1;
    long long time = -1;
    double dir = 0, speed = 0;
    ASSERT_EQ(std::sscanf(c.lines[i].c_str(), "current %d %lld %lf %lf", &type, &time, &dir, &speed), 4);
    EXPECT_GE(speed, 0.0);
    // Around slack water the direction is not checked, only that the speed is not negative.
    if (speed >= 0.1) {
      EXPECT_DOUBLE_EQ(dir, type == 4 ? 40.0 : 220.0) << c.lines[i];   // 45 and 225 less 5 degrees
    }
  }
  EXPECT_EQ(Tidecalc(std::string("port ") + DEMO_CHART + " 4 tide 180626 120000").lines,
            std::vector<std::string>{"tide 0x10010012 0 0 0.0000"});
}

// tidecalc port ... rotary: one value of a rotary reference station of a ports file written here.
TEST(TideTools, RotaryValueOfAPortsFile) {
  std::istringstream desc(
      "language 1 \"English\"\ntoken 1 \"Currents\"\nmode 1\nitem 1 1 0\ntable 14 1\n"
      "site current 25.7,-80.2 \"Spinner\" services=1\nsite current 25.8,-80.2 \"Channel\" services=1\n"
      "current 1 units=kn meridian=0 flood=0 ebb=180 datum=0 form=rotary8 const=0:1.0:0 const2=0:0.5:90\n"
      "current 2 units=kn meridian=0 flood=90 ebb=270 datum=0 const=0:1.5:60\n");
  TEST_PortsImage img;
  int line = 0;
  std::string reason;
  ASSERT_TRUE(TEST_PortsParse(desc, &img, &line, &reason)) << line << ": " << reason;
  const std::vector<U8> bytes = TEST_PortsBuild(img);
  char dir[] = "/tmp/tolvin-rotary-XXXXXX";
  // mkdtemp writes the final name into its argument, so dir has to be a writable array.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/SPIN.BP2";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the tool reads it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  const ToolRun r = Tidecalc("port " + file + " 1 rotary 260615 060000");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.lines.size(), 1u);
  int type = -1;
  long long time = -1;
  double arcMinutes = -1, speed = -1;
  ASSERT_EQ(std::sscanf(r.lines[0].c_str(), "rotary 0x80000000 %d %lld %lf %lf", &type, &time, &arcMinutes, &speed), 4)
      << r.lines[0];
  EXPECT_TRUE(type == 4 || type == 5) << r.lines[0];
  EXPECT_EQ(time, 1435298400);  // 2015-06-26 06:00 UTC
  EXPECT_GE(arcMinutes, 0);
  // A full turn is 360 times 60 arc minutes and must be given as 0.
  EXPECT_LT(arcMinutes, 21600);
  // Amplitudes of 1.0 and 0.5 a quarter cycle apart keep the speed between 0.5 and 1.0; the limits
  // add a little room.
  EXPECT_GE(speed, 0.45);
  EXPECT_LE(speed, 1.06);
  const ToolRun reversing = Tidecalc("port " + file + " 2 rotary 260615 060000");
  // The refusal shows in the printed code, not in the exit status, which stays 0.
  EXPECT_EQ(reversing.status, 0);
  ASSERT_EQ(reversing.lines.size(), 1u);
  EXPECT_EQ(reversing.lines[0].rfind("rotary 0x0001001D ", 0), 0u) << reversing.lines[0];
  // The file goes first because rmdir removes only an empty directory.
  std::remove(file.c_str());
  rmdir(dir);
}

// Dates, times and offsets are decimal with leading zeros allowed: each call with a leading zero
// answers what the same call without it answers (a leading zero never reads as octal).
TEST(TideTools, LeadingZerosAreDecimal) {
  const std::string card = DEMO_CHART;
  // Read as octal, 010624 would be 4500 and -03600 would be -1920, while 050824 would stop at the
  // 8.
  const struct {
    std::string padded, plain;
  } cases[] = {
      {"moonrise -33.9 151.2 050824 36000", "moonrise -33.9 151.2 50824 36000"},
      {"sun -33.9 151.2 010624 036000", "sun -33.9 151.2 10624 36000"},
      {"moonrise 50.1 -4.2 010624 -03600", "moonrise 50.1 -4.2 10624 -3600"},
      {"port " + card + " 3 --offset -040000 daily 180626", "port " + card + " 3 --offset -40000 daily 180626"},
      {"port " + card + " 3 --offset 0090000 tides 080626 000000 25 5",
       "port " + card + " 3 --offset 90000 tides 80626 0 25 5"},
  };
  for (const auto& c : cases) {
    const ToolRun padded = Tidecalc(c.padded), plain = Tidecalc(c.plain);
    // The plain call must succeed and print something first, or two equal failures would pass as
    // agreement.
    EXPECT_EQ(plain.status, 0) << c.plain;
    ASSERT_FALSE(plain.lines.empty()) << c.plain;
    EXPECT_EQ(padded.status, plain.status) << c.padded;
    EXPECT_EQ(padded.lines, plain.lines) << c.padded;
  }
  // An offset of -4 h is not the -16384 s an octal reading gives: the day's times differ.
  EXPECT_NE(Tidecalc("port " + card + " 3 --offset -040000 daily 180626").lines,
            Tidecalc("port " + card + " 3 --offset -16384 daily 180626").lines);
}

}  // namespace
