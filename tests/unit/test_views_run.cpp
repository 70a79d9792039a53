// Views a boater picks, on the whole unit started as scripts/run starts it (the simulator with
// the lake scene, the demonstration cards and base map of scripts/demo-board): the Views tab
// makes "Chart/Pilot Book View" and "Chart/Sonar/Down Combo View" visible; VIEW presses reach
// the combination, whose two sonar panes (2D above, down-looking below, right of the chart) fill
// with echoes; the same in playback: a short recording made in the "Snapshot and Recording View"
// (reached through the held VIEW's "Views" menu) is played, VIEW presses reach the combination
// again and both panes fill with the played echoes, and "Stop Playback" ends it; POWER held
// switches the unit off, and after the next start the pilot-book view is still "Visible" in the
// Views tab and VIEW presses reach it. Every step waits for what the unit shows: the `menu dump`
// verb's active line, an item, or a screenshot.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/menu_walk.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"
#include "support/unit_walk.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStepMs = 120000;  // one step's deadline on two loaded cores

// The board as scripts/run leaves it (scripts/demo-board), and the host script of its start.
std::string s_Board(void) {
  const std::string board = TEST_FreshBoard("-views");
  const fs::path build = fs::path(TEST_UnitBinary()).parent_path();
  const std::string line = "TOLVIN_BOARD='" + board + "' bash '" + std::string(TOLVIN_SOURCE_DIR) +
                           "/scripts/demo-board' '" + build.string() + "' >/dev/null";
  EXPECT_EQ(std::system(line.c_str()), 0) << line;
  std::ofstream(board + ".ctl") << TEST_SimulatorScript() << "sd insert 1 " << board << "/cards/demo\n"
                                << "sd insert 0 " << board << "/cards/lake\n";
  return board;
}

std::vector<std::string> s_Env(const std::string& board) {
  return {"TOLVIN_SCRIPT=" + board + ".ctl", "TOLVIN_RADAR_MASTER=1",
          "TOLVIN_SONAR_SCENE=" + std::string(TOLVIN_SOURCE_DIR) + "/assets/sonar/lake.scene"};
}

// The colours of a screenshot's rectangle [x0, x1] x [y0, y1] (y up).
std::set<COLOR> s_Colours(const TestPng& png, U32 x0, U32 y0, U32 x1, U32 y1) {
  std::set<COLOR> colours;
  for (U32 y = y0; y <= y1; y++)
    for (U32 x = x0; x <= x1; x++) colours.insert(png.at(x, y));
  return colours;
}

// The Views tab of the main menu open, its tab strip highlighted.
bool s_bViewsTab(TestUnitWalk& walk) {
  return walk.PressUntil("MENU", "active\tmain\t", 3) && walk.PressUntil("RIGHT", "active\tmain\tViews\t", 16);
}

// In the Views tab: the row made "Visible".
bool s_bMakeVisible(TestUnitWalk& walk, const std::string& row) {
  if (!walk.DownTo(row, 40)) return false;
  for (int i = 0; i < 3 && TEST_TabFields(walk.Active()).back() != "Visible"; i++) walk.Press("RIGHT");
  return TEST_TabFields(walk.Active()).back() == "Visible";
}

// VIEW until the view is shown (at most n presses).
bool s_bViewTo(TestUnitWalk& walk, TestUnit& unit, U32 view, int n) {
  for (int i = 0; i < n; i++) {
    if (unit.Item("CVEW").u32 == view) return true;
    const U32 before = unit.Item("CVEW").u32;
    if (!unit.Control("key tap VIEW")) return false;
    walk.Trail() += "  key VIEW\n";
    TEST_WaitFor([&] { return unit.Item("CVEW").u32 != before; }, 5000);
  }
  return unit.Item("CVEW").u32 == view;
}

// Both sonar panes of the combination hold echoes: the 2D pane above (rows 300-599 from the
// bottom) and the down-looking one below, right of the chart, each show at least six colours in
// a screenshot within a step's deadline. Blank, each held its background and the depth lines
// only. The colour counts of the last look go to *pUpper and *pLower. Each look reads the
// screenshot once the unit has written it whole (a file read while the unit still writes it
// holds no picture).
bool s_bComboPanesHoldEchoes(TestUnit& unit, const std::string& shot, U32* pUpper, U32* pLower) {
  return TEST_WaitFor(
      [&] {
        const TestPng png = TEST_Snap(unit, shot, 30000);
        if (png.width != 1024) return false;
        const U32 left = 1024 - (1024 * 70 / 100) + 110;  // right of the pane's left edge and its labels
        *pUpper = static_cast<U32>(s_Colours(png, left, 340, 980, 580).size());
        *pLower = static_cast<U32>(s_Colours(png, left, 40, 980, 280).size());
        return *pUpper >= 6 && *pLower >= 6;
      },
      kStepMs);
}

// The held VIEW's "Views" menu, its tab, and the view picked there; then the view shown.
bool s_bPickView(TestUnitWalk& walk, TestUnit& unit, const std::string& tab, const std::string& view, U32 layer) {
  if (!unit.Control("key tap VIEW 1500")) return false;
  walk.Trail() += "  key VIEW held\n";
  if (!TEST_WaitFor([&] { return walk.Active().rfind("active\thot\t351/", 0) == 0; }, kStepMs)) return false;
  if (!walk.DownTo(tab, 8) || walk.Press("RIGHT").rfind("active\tsub\t" + tab + "\t", 0) != 0) return false;
  if (!walk.DownTo(view, 16)) return false;
  walk.Press("RIGHT");
  return TEST_WaitFor([&] { return unit.Item("CVEW").u32 == layer; }, kStepMs);
}

}  // namespace

TEST(ViewsRun, ComboSonarPanesHoldEchoesLiveAndInPlaybackAndAViewMadeVisibleStaysSoAfterASwitchOff) {
  const std::string board = s_Board();
  std::string trail;
  {
    TestUnit unit(board, {}, s_Env(board), 900000);
    TestUnitWalk walk(unit, board + "/dump", kStepMs);
    auto report = [&] {
      unit.Stop();
      return "\nsteps:\n" + walk.Trail() + "\n" + TEST_Ending(unit.Result(), 4000);
    };
    ASSERT_TRUE(unit.WaitForControl()) << report();
    ASSERT_EQ(walk.After("await item SQCD = 1 600000", "SQCD", 660000), 1u) << report();
    // The sonar's views are there (the transducer published) and the simulated GPS gives a fix.
    walk.After("await log " + std::to_string(kStepMs) + " vRegisterDatabaseItems: update YST2 to\nawait item IPFI = 2 " +
                   std::to_string(kStepMs),
               "IPFI");
    walk.Active();
    ASSERT_TRUE(s_bViewsTab(walk)) << report();
    ASSERT_TRUE(s_bMakeVisible(walk, "Chart/Pilot Book View")) << report();
    ASSERT_TRUE(s_bMakeVisible(walk, "Chart/Sonar/Down Combo View")) << report();
    ASSERT_TRUE(walk.PressUntil("EXIT", "active\tnone", 4)) << report();
    EXPECT_EQ(unit.Item("SVCH").u32, 1u);
    ASSERT_TRUE(s_bViewTo(walk, unit, 58, 40)) << report();
    U32 upper = 0, lower = 0;
    EXPECT_TRUE(s_bComboPanesHoldEchoes(unit, board + "/combo.png", &upper, &lower))
        << "colours in the 2D pane " << upper << ", in the down-looking pane " << lower << report();

    // In playback: about 20 s recorded in the review view (the lake card in slot 0 takes it) ...
    ASSERT_TRUE(s_bPickView(walk, unit, "System", "Snapshot and Recording View", 155)) << report();
    ASSERT_EQ(walk.Press("MENU"), "active\thot\t155/1\tStart Recording\t-") << report();
    ASSERT_EQ(walk.Press("RIGHT"), "active\thot\t155/1\tStop Recording\t-") << report();
    ASSERT_GE(walk.After("await item CRTS >= 20000 " + std::to_string(kStepMs), "CRTS"), 20000u) << report();
    ASSERT_EQ(walk.Press("RIGHT"), "active\thot\t155/1\tStart Recording\t-") << report();
    ASSERT_TRUE(walk.PressUntil("EXIT", "active\tnone", 4)) << report();
    ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CSRE").u32 == 0; }, kStepMs)) << report();
    // ... played (RIGHT on the recording), three seconds of its pings shown (its time "CRTS"
    // starts again from the first played ping, from the recording's 20 s) ...
    ASSERT_EQ(walk.After("key tap RIGHT\nawait item CCST = 11 " + std::to_string(kStepMs), "CCST"), 11u) << report();
    ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CPSP").u32 == 8u && unit.Item("CRTS").u32 < 3000u; }, kStepMs))
        << report();
    ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CRTS").u32 >= 3000u; }, kStepMs)) << report();
    // ... and the combination reached with VIEW while it plays: both panes hold the played echoes.
    ASSERT_TRUE(s_bViewTo(walk, unit, 58, 40)) << report();
    upper = lower = 0;
    EXPECT_TRUE(s_bComboPanesHoldEchoes(unit, board + "/combo-playback.png", &upper, &lower))
        << "in playback: colours in the 2D pane " << upper << ", in the down-looking pane " << lower
        << "; playback mode " << unit.Item("CPSP").u32 << " at " << unit.Item("CRTS").u32 << " ms" << report();
    EXPECT_EQ(unit.Item("CCST").u32, 11u) << "the playback ended before the panes were looked at" << report();
    // "Stop Playback" in the combination's hot menu: the simulator again.
    walk.Active();
    walk.Press("MENU");
    ASSERT_TRUE(walk.DownTo("Stop Playback", 24)) << report();
    walk.Press("RIGHT");
    ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CCST").u32 == 4u; }, kStepMs)) << report();
    walk.PressUntil("EXIT", "active\tnone", 4);
    // Switched off as a person does: POWER held until the unit ends.
    ASSERT_TRUE(unit.Control("key down POWER"));
    EXPECT_TRUE(TEST_WaitFor([&] { return !TEST_UnitReading(board); }, kStepMs)) << report();
    EXPECT_EQ(unit.Stop(), 10) << TEST_Ending(unit.Result(), 3000);
    trail = walk.Trail();
  }
  // The next start: the pilot-book view is still "Visible" in the Views tab, and VIEW reaches it.
  TestUnit unit(board, {}, s_Env(board), 900000);
  TestUnitWalk walk(unit, board + "/again", kStepMs);
  auto report = [&] {
    unit.Stop();
    return "\nsteps before the switch-off:\n" + trail + "\nsteps:\n" + walk.Trail() + "\n" +
           TEST_Ending(unit.Result(), 4000);
  };
  // The FIFO is left from the first start: the unit reads it once its start script ended.
  ASSERT_TRUE(TEST_WaitFor([&] { return TEST_UnitReading(board); }, 600000)) << report();
  ASSERT_EQ(walk.After("await item SQCD = 1 600000", "SQCD", 660000), 1u) << report();
  walk.Active();
  ASSERT_TRUE(s_bViewsTab(walk)) << report();
  ASSERT_TRUE(walk.DownTo("Chart/Pilot Book View", 40)) << report();
  EXPECT_EQ(TEST_TabFields(walk.Active()).back(), "Visible") << report();
  ASSERT_TRUE(walk.PressUntil("EXIT", "active\tnone", 4)) << report();
  EXPECT_TRUE(s_bViewTo(walk, unit, 50, 40)) << report();
  unit.Stop();
}
