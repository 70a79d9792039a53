// The point-of-sale demonstration in the running unit. A first short run of a fresh board
// folder makes the settings files; the test then gives the unit a serial number ("SENU") by
// writing its slot, so that the second start, without a transducer, proposes the point-of-sale
// state and takes it when no key answers the start-up menu. In that state the demonstration
// presses VIEW 10 s apart and shows the "Press EXIT to leave demo" box at the bottom. A card
// whose "POSDemo.txt" is larger than 1 MiB goes into slot 1 (slot 0 stays empty): the file is
// refused with its size, and the demonstration restarts at once (the built-in script runs).
// EXIT then hands the unit over: the box goes and VIEW is pressed no more.
//
// Observed through the unit's log (the view key task's "T_VIEW_vSetNextBackgroundLayer: call"
// line is one VIEW press) and the snapshots, which stay in the board folder (pos_demo.png,
// handed_over.png).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/unit_run.h"

namespace fs = std::filesystem;

namespace {

constexpr COLOR BLACK = 0x0000;  // the exit box's top edge (its fill is blended with the view)
constexpr COLOR WHITE = 0xFFFF;  // its text

// Seconds since the start of every log line that holds what (the second number of the line).
std::vector<double> s_times(const std::string& log, const std::string& what) {
  std::vector<double> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(what) == std::string::npos) continue;
    double delta = 0, since = 0;
    if (sscanf(line.c_str(), "%lf %lf", &delta, &since) == 2) out.push_back(since);
  }
  return out;
}

U32 s_count(const TestPng& s, COLOR c, U32 x0, U32 x1, U32 y) {
  U32 n = 0;
  for (U32 x = x0; x <= x1; x++) n += s.at(x, y) == c;
  return n;
}

TEST(PosRun, ViewPressesCardRestartAndHandOver) {
  const std::string board = TEST_FreshBoard("-pos");
  const fs::path card = board + "-card1";
  fs::remove_all(card);
  fs::create_directories(card);

  // The first run: an unserialised unit without a transducer (burn-in); it leaves the
  // settings files behind.
  ChildResult first = TEST_RunUnit(board, "await log 120000 run state 2\nwait 3000\nterm\n", {}, 200000);
  ASSERT_FALSE(first.timedOut) << first.out;
  ASSERT_NE(first.out.find("run state 2"), std::string::npos) << first.out;

  // "SENU" = 42: slot 1296 x 14 ("E") + 36 x 23 ("N") + 30 ("U") = 19,002, little-endian at
  // byte 4 x 19,002; the first run left the unserialised marker 0xFFFFFFFF there (and the
  // slot's bit set).
  const std::string entries = board + "/usr/tolvin/nvr_entries.dat";
  {
    std::fstream file(entries, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open()) << entries;
    char unserialised[4] = {};
    file.seekg(4 * 19002);
    file.read(unserialised, sizeof unserialised);
    ASSERT_EQ(std::string(unserialised, 4), std::string(4, '\xFF')) << entries;
    file.seekp(4 * 19002);
    const char value[4] = {42, 0, 0, 0};
    file.write(value, sizeof value);
    ASSERT_TRUE(file.good()) << entries;
  }

  // One byte beyond the 1 MiB a card's script may have.
  {
    std::string text;
    while (text.size() <= (1u << 20)) text += "WAIT 1\n";
    text.resize((1u << 20) + 1);
    std::ofstream(card / "POSDemo.txt", std::ios::binary) << text;
  }
  ASSERT_EQ(fs::file_size(card / "POSDemo.txt"), (1u << 20) + 1);

  const std::string demo = board + "/pos_demo.png";
  const std::string handed = board + "/handed_over.png";
  // The steps start from what the unit shows: the state taken (the demonstration's own timer
  // then presses VIEW at once and 10 s later; the script looks between the second and the
  // third), the box's black top edge on the screen, the card's file refused (the restart's
  // press follows at once), EXIT and the box gone (its edge at x 360 lies over the chart pane
  // of the view then shown). The last wait looks for presses that must
  // not come (the next would be 10 s after the restart).
  const std::string script = "await log 120000 run state 6\nwait 14000\nawait pixel 500 36 0x0000 30000\nsnap " + demo +
                             "\nsd insert 1 " + card.string() + " ro\nawait log 60000 bytes refused\nwait 3000\n"
                             "key tap EXIT\nawait pixel 360 36 !0x0000 30000\nsnap " + handed + "\nwait 9000\nterm\n";
  ChildResult r = TEST_RunUnit(board, script, {}, 400000);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  const std::string& log = r.out;

  const std::vector<double> state = s_times(log, "T_STARTUP_vStartSystem: run state 6");
  ASSERT_EQ(state.size(), 1u) << log;
  const std::vector<double> card1 = s_times(log, "CSD1 to TRUE");
  ASSERT_EQ(card1.size(), 1u) << log;

  // VIEW presses: the first soon after the state is taken, the next 10 s later; one at once
  // after the card arrives; none after EXIT (the next would come 10 s after the restart,
  // before the run ends).
  const std::vector<double> views = s_times(log, "]T_VIEW_vSetNextBackgroundLayer: call");
  std::vector<double> before, restart, late;
  for (double t : views) {
    if (t < state[0]) continue;
    (t < card1[0] ? before : t < card1[0] + 5.0 ? restart : late).push_back(t);
  }
  ASSERT_EQ(before.size(), 2u) << log;
  EXPECT_LT(before[0] - state[0], 2.0) << log;
  EXPECT_NEAR(before[1] - before[0], 10.0, 1.0) << log;
  EXPECT_EQ(restart.size(), 1u) << log;
  EXPECT_EQ(late.size(), 0u) << log;
  EXPECT_EQ(log.find("timed out"), std::string::npos) << log;

  // The card's file is looked at and refused with its size; the built-in script stands.
  EXPECT_NE(log.find("POSDemo.txt of 1048577 bytes refused"), std::string::npos) << log;

  // The exit box at the bottom while the demonstration runs: its black top edge across some
  // 330 px of row 36 and its white text on row 20, in the middle of the screen; gone once
  // EXIT has handed the unit over.
  const TestPng d = TEST_ReadPng(demo);
  const TestPng h = TEST_ReadPng(handed);
  ASSERT_EQ(d.width, 1024u) << demo;
  ASSERT_EQ(h.width, 1024u) << handed;
  EXPECT_GE(s_count(d, BLACK, 343, 680, 36), 330u) << demo;
  EXPECT_GE(s_count(d, WHITE, 343, 680, 20), 50u) << demo;
  // The edge ends with the box (what the view draws beside it varies with the view shown).
  EXPECT_LT(s_count(d, BLACK, 300, 339, 36) + s_count(d, BLACK, 684, 723, 36), 20u) << demo;
  // Handed over: no edge across the box's width any more (the view left on screen, the chart
  // beside the 360 view, is dark right of its chart pane).
  EXPECT_LT(s_count(h, BLACK, 343, 680, 36), 300u) << handed;
  EXPECT_NE(h.at(360, 36), BLACK) << handed;
  // The text is gone: the box's row differs from the demonstration's.
  U32 differ = 0;
  for (U32 x = 343; x <= 680; x++) differ += d.at(x, 20) != h.at(x, 20);
  EXPECT_GE(differ, 50u) << handed;
}

}  // namespace
