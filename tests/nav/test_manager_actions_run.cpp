// The running unit in the simulator with a board that navedit wrote (a group "Home" and two
// waypoints in the root): the data manager opened through the menus (each key chosen from the
// "menu dump" verb's active line), the second waypoint highlighted, its menu opened and "Cursor
// To" chosen. The manager closes (its title bar leaves the snapshot), "CVEW" becomes the full
// chart view (40) and the cursor items "ICLT"/"ICLN" hold the waypoint's point. Every wait has a
// deadline.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/raster/color.h"
#include "support/child_process.h"
#include "support/nav_manager_run.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

TEST(ManagerActionsRun, CursorToClosesTheManagerAndShowsTheChartAtTheWaypoint) {
  const std::string board = TEST_FreshBoard("-actions");
  {
    const ChildResult r = TEST_NavEdit(board, "group Home c000\nwpt 1000 -2000 ALPHA\nwpt 3000 -1000 BRAVO\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  const std::string dump = board + "/menus.txt";
  const std::string row = "Waypoints, Routes, Tracks";
  enum { START, ROWS, WALK, OPENING, OPENED, CURSOR, GONE, DONE } phase = START;
  std::string previous, failure;
  std::vector<std::string> walk;
  std::vector<TestManagerShown> seen;  // what each phase's snapshot showed when it was accepted
  int steps = 0, unchanged = 0, snaps = 0;
  std::string snap;
  const auto fail = [&](const std::string& why) {
    failure = why;
    phase = DONE;
    return std::string("term\n");
  };
  // A new snapshot of the phase, after the given keys.
  const auto shoot = [&](const std::string& keys) {
    snap = board + "/actions-" + std::to_string(static_cast<int>(phase)) + "-" + std::to_string(snaps++) + ".png";
    return keys + "snap " + snap + "\n";
  };
  // The phase's snapshot, looked at once the unit wrote it; nullopt-like: whole FALSE while not.
  const auto shown = [&]() {
    TestManagerShown s;
    if (access(snap.c_str(), F_OK) == 0) s = TEST_LookAtManager(snap);
    return s;
  };
  size_t cmnuLines = 0;
  int rights = 0;
  const auto open = [&]() {
    cmnuLines = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CMNU").size();
    rights++;
    return std::string("key tap RIGHT\nawait item CMNU = 13 3000\nitem CMNU\n");
  };
  auto next = [&](const std::string& out) -> std::string {
    switch (phase) {
      case START:
        for (const std::string& text : TEST_SplashTakesKeys())
          if (out.find(text) == std::string::npos) return "";
        phase = ROWS;
        return TEST_SimulatorStartScript() + "await log 60000 T_NAV_vHandleGPSDetected: GPS detected\nmenu dump " + dump + "\n";
      case ROWS: {
        // The Nav tab's rows reach the menu task after the detection's log line.
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string text = TEST_ReadFile(dump);
        unlink(dump.c_str());
        if (text.find("main\tNav\t" + row) == std::string::npos && text.find("\t" + row + "\n") == std::string::npos) {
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
        // A key the menu has not handled yet leaves the line as it was.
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
          return open();
        }
        return "key tap " + key + "\nmenu dump " + dump + "\n";
      }
      case OPENING: {
        // The menu drops a sideways key that comes right after a move of its list: RIGHT again
        // while "CMNU" has not become 13 (the item read after each try).
        const std::vector<long long> cmnu = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CMNU");
        if (cmnu.size() <= cmnuLines) return "";
        if (cmnu.back() != 13) {
          if (rights >= 10) return fail("RIGHT on the row never opened the manager");
          return open();
        }
        phase = OPENED;
        snaps = 0;
        return shoot("");
      }
      case OPENED:
      case GONE: {
        const TestManagerShown s = shown();
        if (!s.whole) {
          if (access(snap.c_str(), F_OK) == 0 && ++steps > 200) {
            steps = 0;
            return shoot("");
          }
          return "";
        }
        steps = 0;
        if (phase == OPENED) {
          // The rows A to Z: ALPHA, BRAVO, Home; row 0 framed.
          if (!(s.title && s.framed == 0 && s.rows == 3)) {
            if (snaps > 60) return fail("the manager's rows never showed");
            return shoot("wait 250\n");
          }
          seen.push_back(s);
          phase = CURSOR;
          // BRAVO, its menu (this unit's waypoint: Edit, Delete, Duplicate, Save As, Move,
          // Cursor To, ...), "Cursor To".
          std::string keys = "key tap DOWN\nkey tap RIGHT\n";
          for (int i = 0; i < 5; i++) keys += "key tap DOWN\n";
          return keys + "key tap RIGHT\nawait item CVEW = 40 30000\nitem CVEW\nitem ICLT\nitem ICLN\nitem CMNU\n";
        }
        if (s.title) {
          if (snaps > 60) return fail("the manager stayed on the screen");
          return shoot("wait 250\n");
        }
        seen.push_back(s);
        phase = DONE;
        return "term\n";
      }
      case CURSOR: {
        const std::string items = TEST_ReadFile(board + "/host/items.log");
        if (TEST_ItemValues(items, "CMNU").size() <= cmnuLines + 1 || TEST_ItemValues(items, "ICLN").empty()) return "";
        phase = GONE;
        snaps = 0;
        return shoot("");
      }
      case DONE:
        return "";
    }
    return "";
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {}, 540000);
  std::string path;
  for (const std::string& a : walk) path += a + "\n";
  ASSERT_EQ(failure, "") << path << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  EXPECT_EQ(phase, DONE) << path;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[1].title) << "the manager is gone";
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  const std::vector<long long> view = TEST_ItemValues(items, "CVEW"), lat = TEST_ItemValues(items, "ICLT"),
                               lon = TEST_ItemValues(items, "ICLN"), cmnu = TEST_ItemValues(items, "CMNU");
  ASSERT_FALSE(view.empty());
  EXPECT_EQ(view.back(), 40) << "the full chart view";
  ASSERT_FALSE(lat.empty());
  ASSERT_FALSE(lon.empty());
  EXPECT_EQ(static_cast<S32>(lat.back()), -1000) << "BRAVO's point";
  EXPECT_EQ(static_cast<S32>(lon.back()), 3000);
  ASSERT_FALSE(cmnu.empty());
  EXPECT_NE(cmnu.back(), 13) << "the manager's menu is closed";
}

}  // namespace
