// A person's keys on a running unit, each step waiting for what the unit shows: the `menu dump`
// verb's active line after every key, items read back through the `item` verb. The whole-unit
// walks and run tests drive menus with it, never by counting presses.
#pragma once

#include <string>

#include "base/types.h"
#include "support/unit_session.h"

// The unit reads its control FIFO (it runs): asked at once, without the retries of a write.
bool TEST_UnitReading(const std::string& board);

class TestUnitWalk {
 public:
  // Dumps go to files stem1.txt, stem2.txt, ...; stepMs is one step's deadline.
  TestUnitWalk(TestUnit& unit, const std::string& stem, int stepMs) : unit_(unit), stem_(stem), stepMs_(stepMs) {}

  // The last line of a fresh menu dump ("" when the unit wrote none in time).
  std::string Active();
  // A key, and the active line once it changed (the key again when three seconds show nothing).
  std::string Press(const std::string& key);
  // DOWN through the open menu until the active line holds the item (at most n).
  bool DownTo(const std::string& item, int n);
  // Keys until the active line starts so (at most n).
  bool PressUntil(const std::string& key, const std::string& prefix, int n);
  // Lines for the unit, then the item read back (the lines' awaits are then done); ~0 when the
  // unit is gone. timeoutMs 0: three steps.
  U32 After(const std::string& lines, const std::string& id, int timeoutMs = 0);
  bool Alive() { return TEST_UnitReading(unit_.board); }
  std::string& Trail() { return trail_; }

 private:
  TestUnit& unit_;
  std::string stem_;
  int stepMs_;
  int dumps_ = 0;
  std::string last_, trail_;
};
