// The running unit in the simulator with a board that navedit wrote (a group "Home" and two
// waypoints in the root): MENU, the Nav tab and "Waypoints, Routes, Tracks", each key chosen from
// the "menu dump" verb's active line, open the full-screen data manager ("CMNU" 13). Snapshots
// show its title bar, the root's three rows and row 0 framed; DOWN moves the frame to row 1; MARK
// in the manager makes a waypoint at the boat, which is then listed as a fourth row and framed;
// EXIT takes the frame off the list (the mark's notice in the information bar may take one EXIT
// first) and a second EXIT closes the manager ("CMNU" 0). navdump then
// reads the mark from flash under its default name "WP001". Every wait has a deadline.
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

namespace fs = std::filesystem;

namespace {

std::string s_tool(const std::string& name) { return (fs::path(TEST_UnitBinary()).parent_path() / "tools" / name).string(); }

TEST(ManagerRun, TheManagerOpensByTheMenusListsAMarkAndClosesWithExit) {
  const std::string board = TEST_FreshBoard("-manager");
  // The board's store: "Home" in the root and two waypoints linked into the root (the default
  // group of a fresh store).
  {
    const ChildResult r = TEST_NavEdit(board, "group Home c000\nwpt 1000 -2000 ALPHA\nwpt 3000 -1000 BRAVO\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> answers = TEST_Lines(r.out);
    ASSERT_EQ(answers.size(), 4u) << r.out;
    EXPECT_EQ(answers[1].rfind("group c", 0), 0u) << r.out;
    EXPECT_EQ(answers[2].rfind("wpt ", 0) + answers[3].rfind("wpt ", 0), 0u) << r.out;
    EXPECT_EQ(answers[3].find("none"), std::string::npos) << r.out;
  }
  const std::string dump = board + "/menus.txt";
  const std::string row = "Waypoints, Routes, Tracks";
  enum { START, ROWS, WALK, OPENING, OPENED, DOWN, MARKED, BAR, CLOSE, DONE } phase = START;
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
    snap = board + "/manager-" + std::to_string(static_cast<int>(phase)) + "-" + std::to_string(snaps++) + ".png";
    return keys + "snap " + snap + "\n";
  };
  // The phase's snapshot, looked at once the unit wrote it; nullopt-like: whole FALSE while not.
  const auto shown = [&]() {
    TestManagerShown s;
    if (access(snap.c_str(), F_OK) == 0) s = TEST_LookAtManager(snap);
    return s;
  };
  size_t cmnuLines = 0;
  int rights = 0, exits = 0;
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
      case DOWN:
      case MARKED:
      case BAR: {
        const TestManagerShown s = shown();
        if (!s.whole) {
          // Not written yet, or read while being written: looked at again on the next turn,
          // another snapshot after 200 tries.
          if (access(snap.c_str(), F_OK) == 0 && ++steps > 200) {
            steps = 0;
            return shoot("");
          }
          return "";
        }
        steps = 0;
        // The frame this phase waits for; the earlier frame may still be on the screen.
        const TestManagerShown before = seen.empty() ? TestManagerShown{} : seen.back();
        bool ready = false;
        if (phase == OPENED) ready = s.title && s.framed == 0 && s.rows == 3;
        if (phase == DOWN) ready = s.framed == 1 && s.rows == 3;
        if (phase == MARKED) ready = s.rows == 4 && s.framed >= 0;
        if (phase == BAR) ready = s.title && s.framed == -1 && s.rows == before.rows;
        if (!ready) {
          // EXIT once more while the frame stays on the list (at most three): a notice of the
          // mark may take the first.
          if (phase == BAR && snaps % 8 == 0 && exits < 3) {
            exits++;
            return shoot("key tap EXIT\n");
          }
          if (snaps > 60) return fail("phase " + std::to_string(static_cast<int>(phase)) + ": rows " + std::to_string(s.rows) +
                                      " framed " + std::to_string(s.framed) + " title " + std::to_string(s.title));
          return shoot("wait 250\n");
        }
        seen.push_back(s);
        snaps = 0;
        if (phase == OPENED) {
          phase = DOWN;
          return shoot("key tap DOWN\n");
        }
        if (phase == DOWN) {
          phase = MARKED;
          return shoot("key tap MARK\n");
        }
        if (phase == MARKED) {
          phase = BAR;
          exits = 1;
          return shoot("key tap EXIT\n");
        }
        phase = CLOSE;
        cmnuLines = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CMNU").size();
        return "key tap EXIT\nawait item CMNU = 0 30000\nitem CMNU\n";
      }
      case CLOSE: {
        const std::vector<long long> cmnu = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CMNU");
        if (cmnu.size() <= cmnuLines) return "";
        phase = DONE;
        return "term\n";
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
  EXPECT_EQ(r.status, 2) << r.err;
  ASSERT_EQ(seen.size(), 4u);
  // The mark's notice ("Waypoint WP001 Created", in the information bar) may take the first EXIT.
  EXPECT_LE(exits, 2) << "EXIT presses to take the frame off the list";
  // The mark's row is framed: the manager re-entered its directory highlighting it.
  EXPECT_EQ(seen[2].rows, 4);
  const std::vector<long long> cmnu = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CMNU");
  ASSERT_FALSE(cmnu.empty());
  EXPECT_EQ(cmnu.back(), 0) << "the second EXIT closes the manager";
  // The mark is on flash with its default name beside the two written ones.
  const ChildResult dumped = TEST_RunProgram({s_tool("navdump"), board + "/usr/tolvin"}, {}, 120000);
  int waypoints = 0;
  bool named = false;
  for (const std::string& l : TEST_Lines(dumped.out)) {
    if (l.rfind("W ", 0) != 0) continue;
    waypoints++;
    named = named || l.find("name=5750303031") != std::string::npos;  // "WP001"
  }
  EXPECT_EQ(waypoints, 3) << dumped.out;
  EXPECT_TRUE(named) << dumped.out;
}

}  // namespace
