// Walking the running unit's menus the way a user does: each key chosen from the "active" line
// of the host verb "menu dump" (never a counted number of presses), and snapshots of the screen
// read back once they are whole.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/unit_run.h"
#include "support/unit_session.h"

class TestMenuWalk {
 public:
  // The dumps go to dumpPath (removed before each dump).
  TestMenuWalk(TestUnit& unit, std::string dumpPath) : unit_(unit), dump_(std::move(dumpPath)) {}

  // The open menu's "active" line now, split at its tabs (empty when no dump came within
  // timeoutMs).
  std::vector<std::string> Active(int timeoutMs = 30000);
  // Keys until decide, given the active line's fields, answers "" (TRUE) or maxSteps keys went
  // (FALSE). A key the menu has not taken yet leaves the line as it was: the line is looked at
  // again a few times before the same key goes again.
  bool Walk(const std::function<std::string(const std::vector<std::string>&)>& decide, int maxSteps = 150);
  // From wherever the menus are: MENU opens the main menu, the tabs are passed through to tab
  // and its rows to row (EXIT leaves other menus).
  bool ToMainRow(const std::string& tab, const std::string& row);
  // To row of the sub-menu that the main row mainRow of tab opens.
  bool ToSubRow(const std::string& tab, const std::string& mainRow, const std::string& row);
  // EXIT until no menu is open.
  bool CloseMenus();
  // Every active line met, one a line (for a failure's message).
  std::string Path() const;

 private:
  TestUnit& unit_;
  std::string dump_;
  std::vector<std::string> seen_;
};

// A normal run with a position and the base map: once the start is done ("SQCD") and the boat has
// a position ("ILAT"), chart view 40 chosen with the "view" verb, as the hot menu chooses one
// (again while another view stands), the menus closed, and MARK: the waypoint it saves at the boat, the last
// one created ("CLWC"; not valid when a step did not come within minutes).
TestItem TEST_MarkInChartView(TestUnit& unit, TestMenuWalk& walk);

// A snapshot of the screen taken now into path and read back once whole (width 0 when none came
// within timeoutMs).
TestPng TEST_Snap(TestUnit& unit, const std::string& path, int timeoutMs = 30000);

// A dialog's bar in a snapshot: the highest row (y up) from yTop down to yBottom whose longest
// run of colour entry entry is minWidth to maxWidth pixels long; -1 for none.
int TEST_BarRow(const TestPng& p, unsigned entry, unsigned minWidth, unsigned maxWidth, int yTop = 599,
                int yBottom = 0);
