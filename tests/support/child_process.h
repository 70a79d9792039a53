// Runs a piece of code or the unit's program in a child process and collects what it printed
// and how it ended: the way tests observe process exits.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
  int status = -1;      // exit status when the child exited, else -1
  int signal = 0;       // the signal that ended it, else 0
  std::string out;      // standard output
  std::string err;      // standard error
  bool timedOut = false;  // killed by the hang guard
  bool sanitizer = false;  // its standard error holds a sanitizer's report
};

// How the child ended and the last bytes of each of its outputs, for a failure message that a
// cut test log still shows whole (the start of a long output says least about a failure).
std::string TEST_Ending(const ChildResult& r, size_t bytes = 6000);

// The unit's program: $TOLVIN_BIN, else build/tolvin. Started by the functions below, it runs
// in a network namespace of its own where the system permits one.
std::string TEST_UnitBinary(void);

// Every timeoutMs below is a guard against a hang, given as an idle machine needs it: the child
// is killed only after four times that (at least a minute, at most 8 minutes unless more was
// asked for).
//
// A child that hangs, or whose standard error shows a sanitizer's report (AddressSanitizer,
// LeakSanitizer, ThreadSanitizer, UndefinedBehaviorSanitizer), fails the running test with its
// whole error output in the log. A reported child is not waited for beyond its report: once its
// error output has been quiet for 10 s (60 s in all) it is killed, as a report raised while a
// process ends can leave it hanging. The wait ends with the child, whatever program it started
// still holds its pipes (they are read for 2 s more).

// The hang guard of every child started while it lives, in ms, in place of the one derived from
// timeoutMs (tests of the guard itself).
class TEST_ChildHangGuard {
 public:
  explicit TEST_ChildHangGuard(int guardMs);
  ~TEST_ChildHangGuard();
  TEST_ChildHangGuard(const TEST_ChildHangGuard&) = delete;
  TEST_ChildHangGuard& operator=(const TEST_ChildHangGuard&) = delete;

 private:
  int m_iPreviousMs;
};

// Forks, runs body in the child with standard output and error captured, and waits at most
// timeoutMs. body should end the process itself; returning from it exits with status 0.
ChildResult TEST_RunInChild(const std::function<void()>& body, int timeoutMs = 10000);

// Starts a program with arguments and extra environment ("NAME=value"), optionally sends
// signal sig after delayMs (0: none), and waits at most timeoutMs (then kills it).
ChildResult TEST_RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            int timeoutMs = 10000, int sig = 0, int delayMs = 0);

// Starts a program as TEST_RunProgram does and sends signal sig once its standard output shows
// the state the test needs (ready holds for the output so far, or the output holds the text
// signalAfter): not after a time, which a loaded machine may not keep. ready is looked at on
// every turn of the collection (sig 0: it may act on the output, nothing is signalled).
// Killed after timeoutMs.
ChildResult TEST_RunProgramUntil(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                 const std::function<bool(const std::string&)>& ready, int sig, int timeoutMs = 60000);
ChildResult TEST_RunProgramUntil(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                 const std::string& signalAfter, int sig, int timeoutMs = 60000);

// Splits text into lines at "\n" (a trailing "\r" stays on the line).
std::vector<std::string> TEST_Lines(const std::string& text);

// Runs one test of this test program in a fresh process (the program executes itself with a
// filter), so that the process starts from scratch as the unit does: its first log line sets
// up the signal thread. The test is normally a DISABLED_ one that only such runs start.
ChildResult TEST_RunSelfTest(const std::string& testName, int timeoutMs = 10000, int sig = 0, int delayMs = 0);
