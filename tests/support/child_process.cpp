#include "support/child_process.h"

#include "support/own_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A child's time-out only guards against a child that hangs. Tests give what an idle machine
// needs; a loaded one (two busy cores shared with other tests, sanitizers on) may take several
// times that, so the guard is four times the given time, never under a minute, and (unless the
// test asked for more) never over 8 minutes, so that the child is ended and its output shown
// before the test program's own 10-minute limit. Nothing waits for the guard when the child
// ends in time.
int s_iGuardMs(int timeoutMs) {
  const long long scaled = std::clamp<long long>(static_cast<long long>(timeoutMs) * 4, 60000, 480000);
  return static_cast<int>(std::max<long long>(scaled, timeoutMs));
}

// A guard set by TEST_ChildHangGuard (0: none).
std::atomic<int> s_iGuardOverrideMs{0};

int s_iGuardFor(int timeoutMs) {
  const int override = s_iGuardOverrideMs.load();
  return override > 0 ? override : s_iGuardMs(timeoutMs);
}

// The lines that begin a sanitizer's report on a child's standard error. A sanitized program
// writes its report there and then ends (or, as a report raised while the process ends may,
// hangs half-way).
constexpr const char* kSanitizerReports[] = {"ERROR: AddressSanitizer",  "ERROR: LeakSanitizer",
                                             "WARNING: ThreadSanitizer", "ERROR: ThreadSanitizer",
                                             "FATAL: ThreadSanitizer",   "SUMMARY: UndefinedBehaviorSanitizer"};
// A child whose report has begun is given this long without a new byte on its standard error,
// and this long in all, to finish the report and end by itself; then it is killed.
constexpr int REPORT_QUIET_MS = 10000;
constexpr int REPORT_MAX_MS = 60000;
// Once the child has ended, what is still in its pipes is read for at most this long: a
// program it started (a sanitizer's symbolizer, a shell's command) may hold them open.
constexpr int DRAIN_AFTER_END_MS = 2000;
// How much of the standard output of a child that hung is shown (its standard error whole).
constexpr size_t HUNG_OUTPUT_BYTES = 100000;

bool s_bSanitizerReport(const std::string& err, size_t from) {
  for (const char* text : kSanitizerReports) {
    const size_t length = strlen(text);
    if (err.find(text, from > length ? from - length : 0) != std::string::npos) return true;
  }
  return false;
}

// A failure of the running test for a child that ended by a sanitizer's report or hung: its
// whole standard error in the log, and its standard output (the end of it for a hang).
void s_vReportFailure(const ChildResult& r, const std::string& what, int guardMs) {
  const std::string ending = "exit status " + std::to_string(r.status) + ", signal " + std::to_string(r.signal);
  if (r.sanitizer) {
    ADD_FAILURE() << "the child " << what << " ended by a sanitizer's report (" << ending
                  << "); its whole error output:\n"
                  << r.err << "\n--- its output:\n"
                  << r.out;
  } else if (r.timedOut) {
    const std::string out = r.out.size() > HUNG_OUTPUT_BYTES ? "..." + r.out.substr(r.out.size() - HUNG_OUTPUT_BYTES)
                                                            : r.out;
    ADD_FAILURE() << "the child " << what << " hung: killed by the hang guard after " << guardMs << " ms (" << ending
                  << "); its whole error output:\n"
                  << r.err << "\n--- its output (the last " << HUNG_OUTPUT_BYTES << " bytes):\n"
                  << out;
  }
}

// Reads both pipes until the child ends (and its pipes are drained), it ended by a sanitizer's
// report, or the hang guard runs out. sig goes to the child after delayMs, or, when ready is
// given, once ready holds for its standard output so far. A report or a hang fails the running
// test with the child's output (s_vReportFailure).
ChildResult s_collect(pid_t pid, int outFd, int errFd, int timeoutMs, int sig, int delayMs, const std::string& what,
                      const std::function<bool(const std::string&)>* ready = nullptr) {
  using Clock = std::chrono::steady_clock;
  const auto msSince = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
  };
  ChildResult result;
  const int guardMs = s_iGuardFor(timeoutMs);
  const Clock::time_point start = Clock::now();
  Clock::time_point reportAt{}, lastErrorAt{}, endedAt{};
  bool signalled = (sig == 0);
  bool ended = false, killed = false;
  int wstatus = 0;
  int open = 2;
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  for (;;) {
    const auto elapsed = msSince(start);
    const bool due = ready != nullptr ? (*ready)(result.out) : elapsed >= delayMs;
    if (!ended && waitpid(pid, &wstatus, WNOHANG) == pid) {
      ended = true;
      endedAt = Clock::now();
    }
    if (!signalled && due && !ended) {
      kill(pid, sig);
      signalled = true;
    }
    if (ended && (open == 0 || msSince(endedAt) >= DRAIN_AFTER_END_MS)) break;
    if (!ended && !killed) {
      if (elapsed >= guardMs) {
        result.timedOut = true;
        kill(pid, SIGKILL);
        killed = true;
      } else if (result.sanitizer && (msSince(lastErrorAt) >= REPORT_QUIET_MS || msSince(reportAt) >= REPORT_MAX_MS)) {
        kill(pid, SIGKILL);  // the report is out; the rest of the child hangs
        killed = true;
      }
    }
    int rc = poll(fds, 2, 20);
    if (rc < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        // A pipe holds at most 64 KiB: one read takes all that is there, so a child that logs a
        // lot is never held up by a reader that looks at the whole output on every turn.
        static thread_local char buf[65536];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          const size_t before = sinks[i]->size();
          sinks[i]->append(buf, static_cast<size_t>(n));
          if (i == 1) {
            lastErrorAt = Clock::now();
            if (!result.sanitizer && s_bSanitizerReport(result.err, before)) {
              result.sanitizer = true;
              reportAt = lastErrorAt;
            }
          }
        } else if (n == 0 || errno != EINTR) {
          fds[i].fd = -1;
          open--;
        }
      }
    }
  }
  if (!ended) {
    if (!killed) kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  }
  close(outFd);
  close(errFd);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  s_vReportFailure(result, what, guardMs);
  return result;
}

// Both pipes of a child, closed on exec: a child started by another thread at the same moment
// would otherwise carry this child's write ends into its program, and this child's output
// would then never end while that other program runs.
bool s_bPipes(int outPipe[2], int errPipe[2]) {
  if (pipe2(outPipe, O_CLOEXEC) != 0) return false;
  if (pipe2(errPipe, O_CLOEXEC) == 0) return true;
  close(outPipe[0]);
  close(outPipe[1]);
  return false;
}

}  // namespace

std::string TEST_UnitBinary(void) {
  const char* bin = getenv("TOLVIN_BIN");
  return bin != nullptr ? bin : "build/tolvin";
}

ChildResult TEST_RunInChild(const std::function<void()>& body, int timeoutMs) {
  int outPipe[2], errPipe[2];
  if (!s_bPipes(outPipe, errPipe)) return {};
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    body();
    fflush(stdout);
    _exit(0);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  return s_collect(pid, outPipe[0], errPipe[0], timeoutMs, 0, 0, "forked by the test (pid " + std::to_string(pid) + ")");
}

namespace {

// The unit's program runs in a network namespace of its own with only its loopback interface
// up, inside the test program's own (support/own_network.h): two units of one test started
// side by side never find each other's services, bind each other's ports or raise dialogs about
// each other's sources. Where the namespace cannot be had (no privilege for it), the unit shares
// the test program's network. Called in the child between fork and exec: system calls only.
void s_vOwnNetwork(void) {
  if (unshare(CLONE_NEWNET) == 0) TEST_bLoopbackUp();
}

// This program's environment with the settings of env put in: "NAME=value" in place of the
// one of that name or added, a bare "NAME" taking it out (as putenv does).
std::vector<std::string> s_environment(const std::vector<std::string>& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; e++) out.emplace_back(*e);
  for (const std::string& setting : env) {
    const size_t eq = setting.find('=');
    const std::string key = setting.substr(0, eq) + "=";
    std::erase_if(out, [&key](const std::string& e) { return e.compare(0, key.size(), key) == 0; });
    if (eq != std::string::npos) out.push_back(setting);
  }
  return out;
}

ChildResult s_runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs,
                         int sig, int delayMs, const std::function<bool(const std::string&)>* ready) {
  int outPipe[2], errPipe[2];
  if (argv.empty() || !s_bPipes(outPipe, errPipe)) return {};
  const bool bUnit = argv[0] == TEST_UnitBinary();
  // Everything the child needs is made before the fork: another thread of this program may
  // hold the allocator's lock at the fork, and the child would wait for it for ever.
  std::vector<std::string> environment = s_environment(env);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // A test program that dies (an aborted test) takes its programs with it: a unit left
    // running would load the machine for every test after it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (bUnit) s_vOwnNetwork();
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  return s_collect(pid, outPipe[0], errPipe[0], timeoutMs, sig, delayMs, argv[0] + " (pid " + std::to_string(pid) + ")",
                   ready);
}

}  // namespace

ChildResult TEST_RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            int timeoutMs, int sig, int delayMs) {
  return s_runProgram(argv, env, timeoutMs, sig, delayMs, nullptr);
}

ChildResult TEST_RunProgramUntil(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                 const std::function<bool(const std::string&)>& ready, int sig, int timeoutMs) {
  return s_runProgram(argv, env, timeoutMs, sig, 0, &ready);
}

ChildResult TEST_RunProgramUntil(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                 const std::string& signalAfter, int sig, int timeoutMs) {
  return TEST_RunProgramUntil(
      argv, env, [&signalAfter](const std::string& out) { return out.find(signalAfter) != std::string::npos; }, sig,
      timeoutMs);
}

std::vector<std::string> TEST_Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

ChildResult TEST_RunSelfTest(const std::string& testName, int timeoutMs, int sig, int delayMs) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = '\0';
  return TEST_RunProgram({exe, "--gtest_filter=" + testName, "--gtest_also_run_disabled_tests"}, {}, timeoutMs, sig,
                         delayMs);
}

TEST_ChildHangGuard::TEST_ChildHangGuard(int guardMs) : m_iPreviousMs(s_iGuardOverrideMs.exchange(guardMs)) {}
TEST_ChildHangGuard::~TEST_ChildHangGuard() { s_iGuardOverrideMs.store(m_iPreviousMs); }

std::string TEST_Ending(const ChildResult& r, size_t bytes) {
  auto tail = [bytes](const std::string& text) { return text.size() > bytes ? "..." + text.substr(text.size() - bytes) : text; };
  return "exit status " + std::to_string(r.status) + ", signal " + std::to_string(r.signal) + (r.timedOut ? ", timed out" : "") +
         (r.sanitizer ? ", a sanitizer's report" : "") +
         "\n--- output (end):\n" + tail(r.out) + "\n--- error output (end):\n" + tail(r.err) + "\n";
}
