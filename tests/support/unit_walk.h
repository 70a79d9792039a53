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
  // A key, sent once, and the active line once the menu task acted on it (the dump's `keys`
  // count grew) or the line changed (a key another screen took); the line as it was when
  // neither came within a step.
  std::string Press(const std::string& key);
  // The alarm box put away: first, with raisedAfter given, until the dump counts more alarms
  // raised than that (a note a step raises on its own time: MARK's "Waypoint ... Created"); then
  // EXIT while a box is shown (it takes every key, ahead of the menus and the view). FALSE when
  // the note never came or a box stayed.
  bool ClearAlarm(U32 raisedAfter = ~0u);
  // The `alarms` count of the last dump (~0 when it had none).
  U32 Alarms() const { return alarms_; }
  // Until a fresh dump holds text (a registry line such as "hot\t155/1\t110\taction\t-\tStart
  // Recording"), a step at most.
  bool AwaitInDump(const std::string& text);
  // DOWN through the open menu until the active line holds the item (at most n).
  bool DownTo(const std::string& item, int n);
  // Keys until the active line starts so (none when it already does; at most n).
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
  std::string last_, trail_, text_;
  U32 keys_ = ~0u;    // the `keys` count of the last dump
  U32 alarms_ = ~0u;  // its `alarms` count
  std::string alarm_;  // its `alarm` line ("" for none)
};
