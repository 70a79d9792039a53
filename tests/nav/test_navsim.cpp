// navsim as a program: the simulator's first ticks, the tick line's alarm field, the journal a
// normal run leaves, and the refusal of a bad command.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "nav/t_nav_nvram_movinand.h"
#include "support/child_process.h"
#include "support/nav_doubles.h"

namespace {

std::string s_tool(const char* name) {
  const char* bin = std::getenv("TOLVIN_BIN");
  return std::filesystem::path(bin == nullptr ? "tolvin" : bin).parent_path() / "tools" / name;
}

// The value of "key=" in a tick line.
std::string s_field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "?";
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

class NavSim : public ::testing::Test {
 protected:
  ChildResult run(const std::string& script, const std::string& board = "") {
    const std::string file = std::filesystem::path(std::getenv("TOLVIN_BOARD")).string() + "-navsim.txt";
    std::ofstream(file) << script;
    std::vector<std::string> argv = {s_tool("navsim")};
    if (!board.empty()) argv.insert(argv.end(), {"--board", board});
    argv.push_back(file);
    return TEST_RunProgram(argv, {}, 120000);
  }
  static std::vector<std::string> ticks(const ChildResult& r) {
    std::vector<std::string> out;
    for (const std::string& l : TEST_Lines(r.out))
      if (l.rfind("tick ", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(NavSim, SimulatorStartsStillAndTurnsNorth) {
  const ChildResult r = run("state 4\nsim\ntick 3\nshow IPFI CCST NONE\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines[0].rfind("sim x=", 0), 0u) << lines[0];
  const std::vector<std::string> t = ticks(r);
  ASSERT_EQ(t.size(), 3u);
  const char* hdg[] = {"90.00", "89.60", "88.80"};
  const char* sog[] = {"0.10", "0.20", "0.30"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s_field(t[i], "hdg"), hdg[i]) << t[i];
    EXPECT_EQ(s_field(t[i], "sog"), sog[i]) << t[i];
    EXPECT_EQ(s_field(t[i], "x"), s_field(t[0], "x"));
    EXPECT_EQ(s_field(t[i], "y"), s_field(t[0], "y"));
    EXPECT_EQ(s_field(t[i], "al"), "-");
  }
  EXPECT_NE(r.out.find("item IPFI valid 2 "), std::string::npos);
  EXPECT_NE(r.out.find("item CCST valid 4 "), std::string::npos);
  EXPECT_NE(r.out.find("item NONE missing"), std::string::npos);
}

TEST_F(NavSim, DriftAlarmAppearsInTheTickLineAndAsAnAlarmLine) {
  const ChildResult r = run(
      "set CNDA float 10\nset IDLT s32 4030779\nset IDLN s32 -9350309\n"
      "fix 34.325 -83.9583 0 0\ntick\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> t = ticks(r);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(s_field(t[0], "al"), "+30");
  EXPECT_NE(r.out.find("alarm +30 Drift Alarm"), std::string::npos) << r.out;
}

TEST_F(NavSim, BadCommandsExitWithTwo) {
  for (const char* script : {"fly\n", "tick many\n", "set ABCD s32 x\n", "fix 1 2\n"}) {
    const ChildResult r = run(script);
    EXPECT_EQ(r.status, 2) << script;
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(NavSim, NormalRunLeavesAJournalOfTheRecordedPoints) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::getenv("TOLVIN_BOARD");
  std::filesystem::remove_all(board + "/usr/tolvin/cr_track");
  std::ostringstream script;
  script << "state 3\n";
  // A boat going north-east in steps of about 0.0002 degrees, standing still for two ticks.
  for (int i = 0; i < 8; ++i) {
    const int k = i < 3 ? i : (i < 5 ? 3 : i - 2);
    script << "fix " << 34.325 + 0.0002 * k << " " << -83.95 + 0.0001 * k << " 1 45\ntick\n";
  }
  const ChildResult r = run(script.str(), board);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<POINT> added;
  unsigned last = 0;
  for (const std::string& l : ticks(r)) {
    const unsigned count = static_cast<unsigned>(std::stoul(s_field(l, "trk")));
    if (count != last) added.push_back(POINT{std::stoi(s_field(l, "x")), std::stoi(s_field(l, "y"))});
    last = count;
  }
  ASSERT_EQ(added.size(), 6u);
  static TRACK track;
  std::memset(&track, 0, sizeof track);
  EXPECT_GT(T_NAV_NVRAM_vScanCurrentTrackFile(&track, "/usr/tolvin/cr_track/track.2"), 0);
  std::vector<POINT> scanned;
  U16 it = 0;
  POINT p = {};
  U16 depth = 0;
  for (TRACKPOINT_TYPE type; (type = U_NAV_eScanTrack(&track, &it, &p, &depth)) != TRACKPOINT_INVALID;)
    scanned.push_back(p);
  ASSERT_EQ(scanned.size(), added.size());
  for (size_t i = 0; i < added.size(); ++i) {
    EXPECT_EQ(scanned[i].x, added[i].x) << i;
    EXPECT_EQ(scanned[i].y, added[i].y) << i;
  }
}

}  // namespace
