// The data manager in the running unit's tests: a board's store written by navedit, and what a
// snapshot shows of the manager.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_session.h"

// navedit (beside the unit's program) run on board with commands on its standard input.
ChildResult TEST_NavEdit(const std::string& board, const std::string& commands);

// What a snapshot shows of the manager: its rows (a row's bottom edge is a separator of entry
// 236, or the frame of entry 241 on the highlighted row) and the framed row (-1: none).
struct TestManagerShown {
  bool whole = false;
  bool title = false;  // the title bar of entry 238 across the screen's top
  int rows = 0;
  int framed = -1;
};
TestManagerShown TEST_LookAtManager(const std::string& snapshotPath);

// One entry of the manager's open popup menu.
struct MgrMenu {
  int level = 0;
  int index = 0;
  std::string text, state;
};

// What the "navmgr" verb wrote, taken apart.
struct MgrView {
  bool ok = false;
  int box = 0;  // confirmations waiting in the message box
  bool boxKeys = false;
  int state = -1;  // 1 the item list, 2 the lower bar
  int high = -1;
  std::string path;                          // the path line (the directories from Home)
  std::map<std::string, std::string> rows;  // name -> link
  std::vector<std::string> order;           // names by row
  std::vector<MgrMenu> menu;
  std::string instr, barLower, raw;
  std::vector<std::string> sel, info;
};
MgrView TEST_ParseNavMgr(const std::string& text);

// Drives the manager by what the "navmgr" verb shows.
class ManagerDriver {
 public:
  ManagerDriver(TestUnit& unit, std::string path) : unit_(unit), path_(std::move(path)) {}
  MgrView Look();
  // Keys until decide answers "" (TRUE) or "FAIL" or maxSteps keys went (FALSE); "LOOK" only
  // looks again. After a key the view is looked at until it changes (a few seconds), then decide
  // is asked again, so a key the unit dropped is sent once more.
  bool Drive(const std::function<std::string(const MgrView&)>& decide, int maxSteps = 80);
  std::string Keys() const;

 private:
  TestUnit& unit_;
  std::string path_;
  std::vector<std::string> seen_;
};

// The key toward path in the open popup menu: on the deepest level shown, DOWN or UP to the
// entry of that level, RIGHT on it.
std::string TEST_MgrMenuKey(const MgrView& v, const std::vector<std::string>& path);
// The key toward the row of name in the item list (from the lower bar: DOWN to row 0).
std::string TEST_MgrRowKey(const MgrView& v, const std::string& name);
