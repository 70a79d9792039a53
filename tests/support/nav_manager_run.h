// The data manager in the running unit's tests: a board's store written by navedit, and what a
// snapshot shows of the manager.
#pragma once

#include <string>

#include "support/child_process.h"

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
