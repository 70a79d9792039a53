// The unit's program running beside a test, driven through its host-control FIFO: started on
// a board folder (optionally under a command prefix such as "ip netns exec NAME"), its
// network view read with `net dump`, ended with `term`.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class NetUnit {
 public:
  ~NetUnit();
  // Starts prefix + the unit's program with TOLVIN_BOARD = board and the extra environment
  // ("NAME=value"); output goes to board + "/unit.out"; TRUE once host control is up.
  bool start(const std::string& board, const std::vector<std::string>& env,
             const std::vector<std::string>& prefix = {});
  // One host-control line.
  bool ctl(const std::string& line);
  // The unit's `net dump`, "" when it did not come within a few seconds.
  std::string dump();
  // Ends the unit with `term` (killed when it does not end); its exit status, -1 if killed.
  int stop();
  // What the unit printed so far.
  std::string output() const;
  // The unit's process id (-1 when it is not running).
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  std::string m_board;
  int m_dumps = 0;
};

// Runs a program and waits for it; its exit status (-1 when it could not run).
int TEST_Run(const std::vector<std::string>& argv);

// Two network namespaces joined by a veth pair, each end addressed "10.231.<subnet>.1/16" and
// ".2/16" and up, with loopback up; removed again when the object goes. Names carry the prefix
// and the process id. ok is FALSE when any step failed (not root, no iproute2).
class TEST_TwoNamespaces {
 public:
  TEST_TwoNamespaces(const std::string& prefix, int subnet);
  ~TEST_TwoNamespaces();
  TEST_TwoNamespaces(const TEST_TwoNamespaces&) = delete;
  TEST_TwoNamespaces& operator=(const TEST_TwoNamespaces&) = delete;
  std::string a, b, ifA, ifB;
  bool ok = false;
};
