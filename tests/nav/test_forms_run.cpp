// The running unit in the simulator on an empty board: MENU, the Nav tab and "Waypoint Settings",
// each key chosen from the "menu dump" verb's active line, open the 410 x 256 form centred over
// the chart by the form's own keys and layer (the menu stays as it was, "CMNU" not 13): a
// snapshot shows its title bar and its first row framed. The third row switched to "Select" and
// saved writes "STOS" 1; with the menus closed and the chart view chosen, MARK ("Waypoint" from the Mark menu that the
// simulator's motor gives it) then opens the 410 x 202 "New Waypoint Icon" picker, and EXIT closes it: the chart is drawn again without it and no waypoint was made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/raster/color.h"
#include "support/child_process.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

// A form's title bar (entry 239, 410 wide) whose top edge is at top (y up), and its first row's
// frame (entry 241) under it.
struct Form {
  bool whole = false;
  bool bar = false;
  bool framed = false;
};

Form s_form(const std::string& path, S32 top) {
  Form f;
  const TestPng p = TEST_ReadPng(path);
  f.whole = p.width == 1024 && p.height == 600 && p.px.size() == static_cast<size_t>(p.width) * p.height * p.channels;
  if (!f.whole) return f;
  f.bar = p.run(gCOLOR_pcolColorTable[239], static_cast<U32>(top - 5)) >= 400;  // above the title text
  f.framed = p.run(gCOLOR_pcolColorTable[241], static_cast<U32>(top - 40 - 54)) >= 400 &&
             p.run(gCOLOR_pcolColorTable[241], static_cast<U32>(top - 41)) >= 400;
  return f;
}

TEST(FormsRun, WaypointSettingsFromTheMenusMakeMarkAskForTheIcon) {
  const std::string board = TEST_FreshBoard("-forms");
  const std::string dump = board + "/menus.txt";
  const std::string row = "Waypoint Settings";
  const S32 settingsTop = (600 - 256) / 2 + 256, pickerTop = (600 - 202) / 2 + 202;
  enum { START, ROWS, WALK, OPENING, SETTINGS, SAVED, CLOSING, CHART, MARKING, PICKER, GONE, DONE } phase = START;
  TestMarkWaypoint mark(board);
  using Clock = std::chrono::steady_clock;
  Clock::time_point chosen{}, held{};
  std::string previous, failure, snap;
  std::vector<std::string> walk;
  int steps = 0, unchanged = 0, snaps = 0, rights = 0;
  bool settingsShown = false, pickerShown = false, goneShown = false;
  const auto fail = [&](const std::string& why) {
    failure = why;
    phase = DONE;
    return std::string("term\n");
  };
  const auto shoot = [&](const std::string& keys) {
    snap = board + "/form-" + std::to_string(static_cast<int>(phase)) + "-" + std::to_string(snaps++) + ".png";
    return keys + "snap " + snap + "\n";
  };
  auto next = [&](const std::string& out) -> std::string {
    switch (phase) {
      case START:
        for (const std::string& text : TEST_SplashTakesKeys())
          if (out.find(text) == std::string::npos) return "";
        phase = ROWS;
        return TEST_SimulatorStartScript() + "await log 60000 T_NAV_vHandleGPSDetected: GPS detected\nmenu dump " + dump + "\n";
      case ROWS: {
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string text = TEST_ReadFile(dump);
        unlink(dump.c_str());
        if (text.find("\t" + row + "\n") == std::string::npos) {
          if (++steps > 100) return fail("no \"" + row + "\" row in the dump:\n" + text);
          return "wait 100\nmenu dump " + dump + "\n";
        }
        steps = 0;
        phase = WALK;
        return "key tap MENU\nmenu dump " + dump + "\n";
      }
      case WALK: {
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string active = TEST_LastLine(TEST_ReadFile(dump));
        unlink(dump.c_str());
        if (++steps > 120) return fail("the menus never reached the row");
        if (active == previous && ++unchanged < 4) return "menu dump " + dump + "\n";
        unchanged = 0;
        previous = active;
        walk.push_back(active);
        const std::vector<std::string> f = TEST_TabFields(active);
        std::string key;
        if (f.size() < 2 || f[1] == "none" || f[1] == "hot") key = "MENU";
        else if (f[1] != "main" || f.size() < 5) key = "EXIT";
        else if (f[2] != "Nav") key = f[3] == "-" ? "RIGHT" : "UP";
        else if (f[3] != row) key = "DOWN";
        else {
          phase = OPENING;
          snaps = 0;
          rights = 1;
          return shoot("key tap RIGHT\n");
        }
        return "key tap " + key + "\nmenu dump " + dump + "\n";
      }
      case OPENING:
      case SETTINGS:
      case PICKER:
      case GONE: {
        if (access(snap.c_str(), F_OK) != 0) return "";
        const Form f = s_form(snap, phase == PICKER || phase == GONE ? pickerTop : settingsTop);
        if (!f.whole) return "";
        if (phase == OPENING) {
          // The menu may drop a sideways key right after a move of its list: RIGHT again while
          // no form is there (at most ten times).
          if (f.bar && f.framed) {
            settingsShown = true;
            phase = SETTINGS;
            // Third row "New Waypoint Icon": LEFT steps "Default" to "Select"; then Save.
            return "key tap DOWN\nkey tap DOWN\nkey tap LEFT\nkey tap DOWN\nkey tap RIGHT\n"
                   "await item STOS = 1 30000\nitem STOS\n";
          }
          if (snaps > 40) return fail("the settings form never showed");
          if (snaps % 8 == 0 && rights < 10) {
            rights++;
            return shoot("key tap RIGHT\n");
          }
          return shoot("wait 250\n");
        }
        if (phase == PICKER) {
          if (f.bar && f.framed) {
            pickerShown = true;
            phase = GONE;
            snaps = 0;
            return shoot("key tap EXIT\nwait 500\n");
          }
          if (snaps > 40) return fail("MARK never opened the picker");
          return shoot("wait 250\n");
        }
        if (phase == GONE) {
          if (!f.bar) {
            goneShown = true;
            phase = DONE;
            return "item CLWC\nterm\n";
          }
          if (snaps > 40) return fail("EXIT never closed the picker");
          return shoot("wait 250\n");
        }
        return "";
      }
      case SAVED:
      case CLOSING: {
        if (phase == SAVED) {
          phase = CLOSING;
          steps = 0;
          return "key tap EXIT\nmenu dump " + dump + "\n";
        }
        // EXIT until no menu is open, then MARK.
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string active = TEST_LastLine(TEST_ReadFile(dump));
        unlink(dump.c_str());
        if (active == "active\tnone") {
          phase = CHART;
          steps = 0;
          chosen = Clock::now();
          return "view 40\nitem CVEW\n";
        }
        if (++steps > 40) return fail("the menus never closed");
        return "key tap EXIT\nmenu dump " + dump + "\n";
      }
      case CHART: {
        // The chart view (40) for the mark, written again every 3 s until it has held for 3 s
        // (the views may still change after the start).
        const auto items = TEST_LastItems(board);
        const bool chart = items.count("CVEW") != 0 && items.at("CVEW") == 40;
        if (!chart) held = {};
        else if (held == Clock::time_point{}) held = Clock::now();
        if (chart && Clock::now() - held >= std::chrono::seconds(3)) {
          phase = MARKING;
          return mark.Next();
        }
        if (Clock::now() - chosen < std::chrono::seconds(3)) return "";
        if (++steps > 80) return fail("the chart view never held");
        chosen = Clock::now();
        return chart ? "item CVEW\n" : "view 40\nitem CVEW\n";
      }
      case MARKING: {
        // MARK, and "Waypoint" from the Mark menu that the simulator's motor gives it.
        if (!mark.Done()) return mark.Next();
        if (!mark.Failure().empty()) return fail(mark.Failure());
        phase = PICKER;
        snaps = 0;
        return shoot("wait 250\n");
      }
      case DONE:
        return "";
    }
    return "";
  };
  // SETTINGS waits for the saved "STOS" in the item log.
  auto driver = [&](const std::string& out) -> std::string {
    if (phase == SETTINGS) {
      const std::vector<long long> stos = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "STOS");
      if (stos.empty()) return "";
      if (stos.back() != 1) return fail("STOS is " + std::to_string(stos.back()) + " after the save");
      phase = SAVED;
    }
    return next(out);
  };
  const ChildResult r = TEST_RunUnitDriven(board, driver, {}, 540000);
  std::string path;
  for (const std::string& a : walk) path += a + "\n";
  ASSERT_EQ(failure, "") << path << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  EXPECT_EQ(phase, DONE);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(settingsShown);
  EXPECT_TRUE(pickerShown);
  EXPECT_TRUE(goneShown);
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  // The form ran beside the menu: the manager's menu was never opened.
  for (long long v : TEST_ItemValues(items, "CMNU")) EXPECT_NE(v, 13);
  // EXIT on the picker made no waypoint.
  const std::vector<long long> clwc = TEST_ItemValues(items, "CLWC");
  EXPECT_TRUE(clwc.empty() || clwc.back() == 0xFFFF || clwc.back() < 0) << items;
}

}  // namespace
