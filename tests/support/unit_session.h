// The unit's program running beside the test: started on a thread of the test, driven through
// its host-control FIFO while it runs, its items read back as the "item" verb logs them, and
// ended with "term" (killed when it has not ended a while later).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/types.h"
#include "support/child_process.h"

// One item as the "item" verb logs it: its state word and value as U32 and as float.
struct TestItem {
  bool valid = false;
  bool missing = true;  // "missing", or no line came
  U32 u32 = 0;
  double f = 0;
  std::string text;  // the line after the id ("?" when no line came)
};

class TestUnit {
 public:
  // Runs argv (the unit's program with its options; the program alone when empty) with env
  // and TOLVIN_BOARD = board. timeoutMs guards against a hang; endMs after Stop() the unit is
  // killed when it has not ended.
  TestUnit(const std::string& board, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           int timeoutMs, int endMs = 30000);
  ~TestUnit();
  TestUnit(const TestUnit&) = delete;
  TestUnit& operator=(const TestUnit&) = delete;

  // Lines to the FIFO (a line feed is added); FALSE when the unit does not read it (not
  // started yet, or ended): the FIFO is never opened in a way that waits for a reader.
  bool Control(const std::string& lines);
  // The host-control reader has the FIFO open (it opens it once its start script ended; a FIFO
  // left on the board by an earlier run does not count).
  // The start scripts give each of their steps minutes, so the default waits as long as a
  // loaded machine may take for a start to the simulator.
  bool WaitForControl(int timeoutMs = 600000);
  // Asks for the item now and waits (at most timeoutMs) for its line.
  TestItem Item(const std::string& id, int timeoutMs = 30000);
  // The whole "host/items.log".
  std::string Items() const;
  // "term", a kill endMs later when the unit has not ended, and its exit status (-1: killed).
  int Stop();
  const ChildResult& Result() const { return result_; }
  // The last bytes of the unit's output.
  std::string Tail(size_t bytes = 4000) const;
  // What the unit printed so far (while it runs, too).
  std::string Output() const;

  const std::string board;

 private:
  ChildResult result_;
  std::thread thread_;
  std::atomic<long long> killAtMs_{-1};  // steady clock, ms; -1 while the unit may run
  mutable std::mutex outMutex_;
  std::string out_;  // the output read so far, under outMutex_
  int endMs_;
};

// The unit's program with its options, run in the network namespace netns through "ip netns
// exec" (the ip program by path: the child is started without a search of PATH).
std::vector<std::string> TEST_NetnsUnitArgv(const std::string& netns, const std::vector<std::string>& options);

// Per item, the values of its valid lines in items.log, in order.
std::vector<long long> TEST_ItemValues(const std::string& items, const std::string& id);

// The last valid value of each item in the board's "host/items.log" (its 32-bit pattern, and
// for TEST_LastFloats the float column); an item missing or expired since is left out.
std::map<std::string, long long> TEST_LastItems(const std::string& board);
std::map<std::string, double> TEST_LastFloats(const std::string& board);

// The host script scripts/simulator.ctl, which takes the unit from the splash to the simulator.
std::string TEST_SimulatorScript(void);

// The simulator on a board with the plain recording (a bottom at sample 315, 64 records) in
// its internal storage: scripts/simulator.ctl takes the unit there from the splash, the front
// end answers at once (TOLVIN_SONAR_PACE=none). Returns once the host-control FIFO is there;
// lines sent then run after the simulator script.
std::unique_ptr<TestUnit> TEST_StartPlainSimulator(const std::string& board, int timeoutMs = 300000);

// The free blocks of every block pool (block size -> free blocks) as the "mem" verb writes
// them to path; empty when the file did not come.
std::map<int, int> TEST_PoolFree(TestUnit& unit, const std::string& path);
// "" when every pool of before holds at most one block fewer in after; else the pools short
// ("1040-byte pool: 64 free before, 60 after; "), or "pools not read" when either has not the
// eight pools.
std::string TEST_PoolsShort(const std::map<int, int>& before, const std::map<int, int>& after);
