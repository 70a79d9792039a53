// In the running unit (simulator): once the simulated GPS is detected, "menu dump" shows the
// rows of the navigation task in their tabs; "Chart Orientation" is then set to "Head-Up" with
// the keys, each key chosen from the dump's "active" line (never a counted number of presses),
// "SCOR" reads 1 and the chart pane is snapped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

std::string s_read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* const kDetectionRows[] = {"\tselection_box\tSCOR\tChart Orientation\n",
                                      "\tselection_box\tSIPF\tPosition Format\n",
                                      "\tselection_box\tSLTZ\tLocal Time Zone\n",
                                      "\tslider\tSNAO\tOff Course Alarm\n",
                                      "\taction\t-\tSet Simulation Position\n",
                                      "\taction\t-\tClear Current Track\n"};

bool s_bDetectionRowsIn(const std::string& dump) {
  for (const char* row : kDetectionRows)
    if (dump.find(row) == std::string::npos) return false;
  return true;
}

TEST(NavGpsMenusRun, ChartOrientationSetThroughTheKeysByTheDump) {
  const std::string board = TEST_FreshBoard("-gps-menus");
  const std::string dump = board + "/menus.txt";
  const std::string first = board + "/menus-gps.txt";
  const std::string snap = board + "/head-up.png";
  enum { START, FIRST_DUMP, WALK, CLOSE, DONE } phase = START;
  std::string previous;  // the last "active" line acted on
  int steps = 0, unchanged = 0;
  std::vector<std::string> walk;
  auto next = [&](const std::string& out) -> std::string {
    switch (phase) {
      case START:
        for (const std::string& text : TEST_SplashTakesKeys())
          if (out.find(text) == std::string::npos) return "";
        phase = FIRST_DUMP;
        return TEST_SimulatorStartScript() + "await log 60000 T_NAV_vHandleGPSDetected: GPS detected\n" +
               "menu dump " + first + "\n";
      case FIRST_DUMP:
        if (access(first.c_str(), F_OK) != 0) return "";
        // The registrations reach the menu task after the detection's log line: dump again
        // until the rows checked below are in (at most 100 times, 100 ms apart).
        if (!s_bDetectionRowsIn(s_read(first)) && ++steps <= 100) {
          unlink(first.c_str());
          return "wait 100\nmenu dump " + first + "\n";
        }
        steps = 0;
        phase = WALK;
        return "key tap MENU\nmenu dump " + dump + "\n";
      case WALK: {
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string active = TEST_LastLine(s_read(dump));
        unlink(dump.c_str());
        if (++steps > 120) {
          phase = DONE;
          return "term\n";
        }
        // A key the menu has not handled yet leaves the line as it was: look again a few times
        // before the same key goes again.
        if (active == previous && ++unchanged < 4) return "menu dump " + dump + "\n";
        unchanged = 0;
        previous = active;
        walk.push_back(active);
        const std::vector<std::string> f = TEST_TabFields(active);
        std::string key;
        if (f.size() < 2 || f[1] == "none" || f[1] == "hot") key = "MENU";
        else if (f[1] != "main" || f.size() < 5) key = "EXIT";
        else if (f[2] != "Chart") key = f[3] == "-" ? "RIGHT" : "UP";
        else if (f[3] != "Chart Orientation") key = "DOWN";
        else if (f[4] != "Head-Up") key = "RIGHT";
        else {
          phase = CLOSE;
          return "await item SCOR = 1 30000\nitem SCOR\nkey tap EXIT\nmenu dump " + dump + "\n";
        }
        return "key tap " + key + "\nmenu dump " + dump + "\n";
      }
      case CLOSE: {
        // EXIT until the dump says no menu is open, then the chart pane is snapped.
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string active = TEST_LastLine(s_read(dump));
        unlink(dump.c_str());
        if (active == "active\tnone" || ++steps > 120) {
          phase = DONE;
          return "snap " + snap + "\nterm\n";
        }
        return "key tap EXIT\nmenu dump " + dump + "\n";
      }
      case DONE:
        return "";
    }
    return "";
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {}, 240000);
  std::string path;
  for (const std::string& a : walk) path += a + "\n";
  EXPECT_EQ(phase, DONE) << path << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  // The first dump, after GPS detection: the rows in their tabs with their items and kinds.
  const std::string gps = s_read(first);
  for (const char* row : {"main\tChart\t", "main\tSetup\t", "main\tAlarms\t", "main\tNav\t"}) {
    EXPECT_NE(gps.find(row), std::string::npos) << row << "\n" << gps;
  }
  for (const char* row : kDetectionRows) {
    EXPECT_NE(gps.find(row), std::string::npos) << row << "\n" << gps;
  }
  // Head-Up reached through the keys, the item written.
  EXPECT_FALSE(walk.empty());
  const std::vector<long long> scor = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "SCOR");
  ASSERT_FALSE(scor.empty()) << path;
  EXPECT_EQ(scor.back(), 1) << path;
  EXPECT_EQ(access(snap.c_str(), F_OK), 0) << snap;
}

}  // namespace
