// navsim driving the data manager's multi-selection by keys: "Select Multiple and . . .",
// "Export", three waypoints and a route picked, "Export Selected", Yes: the card folder holds
// exactly those items (navdump); the route information window's lines; the edit lines of the
// waypoint, route and route information dialogs of the navigation edit frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

// Looks in the tools folder next to the program named by TOLVIN_BIN, so /b/tolvin gives
// /b/tools/navsim. With the variable unset the parent path is empty and the result is relative,
// tools/navsim.
std::string s_tool(const char* name) {
  const char* bin = std::getenv("TOLVIN_BIN");
  return std::filesystem::path(bin == nullptr ? "tolvin" : bin).parent_path() / "tools" / name;
}

// Matches only at the start of a line and keeps the output order, which the tests rely on when
// they index the result. The prefixes passed in end with a blank, so "R " can't match a longer
// word that begins with R.
std::vector<std::string> s_starting(const std::string& out, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& l : TEST_Lines(out))
    if (l.rfind(prefix, 0) == 0) lines.push_back(l);
  return lines;
}

class NavSimSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    // TOLVIN_BOARD has to be set in the environment; unlike TOLVIN_BIN it has no fallback. The
    // folder is the same for each test here, so tests sharing one value must not run at the same
    // time.
    base = std::string(std::getenv("TOLVIN_BOARD")) + "-select";
    // Clears what an earlier test left on the board or card, since nothing is removed after a
    // test.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base + "/card");
  }
  ChildResult run(const std::string& script, bool bCard) {
    const std::string file = base + "/script.txt";
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before navsim starts.
    std::ofstream(file) << script;
    std::vector<std::string> argv = {s_tool("navsim"), "--board", base + "/board"};
    if (bCard) argv.insert(argv.end(), {"--card", base + "/card"});
    argv.push_back(file);
    return TEST_RunProgram(argv, {}, 120000);
  }
  std::string base;
};

TEST_F(NavSimSelect, ExportSelectedWritesExactlyThePickedItemsToTheCard) {
  const ChildResult r = run(
      "wpt A 25.70 -80.15\nwpt B 25.71 -80.15\nwpt C 25.72 -80.15\nwpt D 25.73 -80.15\nrte R A B C\n"
      "link wpt A\nlink wpt B\nlink wpt C\nlink wpt D\nlink rte R\nmanager\n"
      // The options menu: "Select Multiple and . . ." then "Export".
      "key EXIT down\nkey CURSOR_EAST down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\nkey CURSOR_SOUTH down\n"
      "key CURSOR_EAST down\nmgr\n"
      // Rows A, B, C, D, R: A, B, C and R picked, D left out.
      "key CURSOR_EAST down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\n"
      "key CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\nmgr\n"
      "key EXIT down\nkey CURSOR_EAST down\nanswer yes\nmgr\n",
      true);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("instr Select items to Export\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bar lower Export Selected\n"), std::string::npos) << r.out;
  const std::vector<std::string> sel = s_starting(r.out, "sel ");
  // Compares the whole list, so a stray pick or a second print of the selection fails too. A, B
  // and C are 0002 to 0004, in the order the script creates them, and 8800 is the route.
  EXPECT_EQ(sel, (std::vector<std::string>{"sel 0002 C000 -", "sel 0003 C000 -", "sel 0004 C000 -", "sel 8800 C000 -"}))
      << r.out;
  EXPECT_NE(r.out.find("ask Save tracks, waypoints and routes to MMC/SD, overwriting ALL tracks, waypoints and routes "
                       "on the MMC/SD card.\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("card export selected\n"), std::string::npos) << r.out;

  // Reads the card folder back with a separate tool, so the check rests on what was written and
  // not on what navsim reported.
  const ChildResult dump = TEST_RunProgram({s_tool("navdump"), base + "/card/TOLVIN"}, {}, 60000);
  ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
  std::vector<std::string> names;
  // Skips the six characters of " name=" and takes two hex digits, enough for the one-letter names
  // used here: 41 is A.
  for (const std::string& l : s_starting(dump.out, "W ")) names.push_back(l.substr(l.find(" name=") + 6, 2));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"41", "42", "43"})) << "A, B and C, not D:\n" << dump.out;
  const std::vector<std::string> routes = s_starting(dump.out, "R ");
  ASSERT_EQ(routes.size(), 1u) << dump.out;
  // The blank after the 3 keeps a count such as 30 from matching.
  EXPECT_NE(routes[0].find(" count=3 "), std::string::npos) << routes[0];
}

TEST_F(NavSimSelect, RouteInformationListsTheLegs) {
  const ChildResult r = run(
      "wpt A 25.70 -80.15\nwpt B 25.71 -80.15\nrte R A B\nlink wpt A\nlink rte R\nmanager\n"
      "key CURSOR_SOUTH down\nkey CURSOR_EAST down\n"
      "key CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_SOUTH down\n"
      "key CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_SOUTH down\n"
      "mgr\nkey CURSOR_EAST down\nmgr\nkey EXIT down\nmgr\n",
      false);
  ASSERT_EQ(r.status, 0) << r.err;
  // The eight CURSOR_SOUTH keys after the menu opens lead to entry 8, so the script has to change
  // if entries are added before Info.
  EXPECT_NE(r.out.find("menu 0 8 Info highlighted\n"), std::string::npos) << r.out;
  const std::vector<std::string> info = s_starting(r.out, "info ");
  ASSERT_GE(info.size(), 7u) << r.out;
  EXPECT_EQ(info[0], "info Show Route Information");
  EXPECT_EQ(info[1], "info Route Info: R");
  EXPECT_EQ(info[4], "info 2 Waypoints");
  EXPECT_EQ(info[5], "info Current Position A: ") << "no fix: no numbers";
  // 0.01 degree of latitude due north, in metres (navsim sets no distance unit).
  EXPECT_EQ(info[6].rfind("info B: 1111   000", 0), 0u) << info[6];
  // The script prints the manager once more after EXIT; a window still open would add its lines
  // again and exceed seven.
  EXPECT_EQ(info.size(), 7u) << "EXIT closed the window";
}

TEST_F(NavSimSelect, TheEditDialogsPrintTheirStateAndSave) {
  // The order matters: the waypoint is renamed and saved first, and the route information read
  // last must show the new name.
  const ChildResult r = run(
      "wpt A 25.5 -80.5\nwpt B 25.6 -80.5\nrte R A B\n"
      "open waypoint A\nedit\nkey CURSOR_EAST down\nkey CURSOR_NORTH down\nedit\nkey EXIT down\nkey EXIT down\n"
      "answer yes\n"
      "open route R\nedit\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\nkey CURSOR_EAST down\nedit\n"
      "key EXIT down\nkey EXIT down\nkey EXIT down\n"
      "open routeinfo R\nedit\n",
      false);
  ASSERT_EQ(r.status, 0) << r.err;
  // "N 25º30.000'" and "W 080º30.000'" byte by byte, the name "A" as 16-bit text.
  EXPECT_NE(r.out.find("wpt row 1 pos 0 name 0041 lat 4E203235BA33302E30303027 lon 5720303830BA33302E30303027 "
                       "icon 0 dirty 0\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("wpt row 2 pos 0 name 0042 lat"), std::string::npos) << "A stepped up to B";
  EXPECT_NE(r.out.find("ask Save Changes?\n"), std::string::npos);
  EXPECT_NE(r.out.find("saved 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("rte row 1 pos 0 top 0 rpos 0 rtop 0 name 0052 points 2,3 dirty 0\n"), std::string::npos);
  EXPECT_NE(r.out.find("rte row 7 pos 0 top 0 rpos 0 rtop 0 name 0052 points 2,3 dirty 0\n"), std::string::npos)
      << "the first point's menu: Down";
  EXPECT_NE(r.out.find("cancelled 0\n"), std::string::npos);
  const std::vector<std::string> rows = s_starting(r.out, "rrow ");
  ASSERT_EQ(rows.size(), 3u) << r.out;
  EXPECT_EQ(rows[0], "rrow -1 CurrentPosition - -") << "no fix: no numbers";
  // 0.1 degree of latitude due north, in metres (navsim sets no distance unit), saved name B.
  EXPECT_EQ(rows[1], "rrow 0 B 11112 000\xBAt");
  EXPECT_EQ(rows[2], "rrow 1 B - -") << "no leg after the last point";
}

}  // namespace
