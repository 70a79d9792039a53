#include "support/child_process.h"

#include "support/own_network.h"

#include <algorithm>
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

// Reads both pipes until the child ends or the deadline passes. sig goes to the child after
// delayMs, or, when ready is given, once ready holds for its standard output so far.
ChildResult s_collect(pid_t pid, int outFd, int errFd, int timeoutMs, int sig, int delayMs,
                      const std::function<bool(const std::string&)>* ready = nullptr) {
  ChildResult result;
  timeoutMs = s_iGuardMs(timeoutMs);
  auto start = std::chrono::steady_clock::now();
  bool signalled = (sig == 0);
  int open = 2;
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  while (open > 0) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const bool due = ready != nullptr ? (*ready)(result.out) : elapsed >= delayMs;
    if (!signalled && due) {
      kill(pid, sig);
      signalled = true;
    }
    if (elapsed >= timeoutMs) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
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
          sinks[i]->append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          fds[i].fd = -1;
          open--;
        }
      }
    }
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  close(outFd);
  close(errFd);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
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
  return s_collect(pid, outPipe[0], errPipe[0], timeoutMs, 0, 0);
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
  return s_collect(pid, outPipe[0], errPipe[0], timeoutMs, sig, delayMs, ready);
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

std::string TEST_Ending(const ChildResult& r, size_t bytes) {
  auto tail = [bytes](const std::string& text) { return text.size() > bytes ? "..." + text.substr(text.size() - bytes) : text; };
  return "exit status " + std::to_string(r.status) + ", signal " + std::to_string(r.signal) + (r.timedOut ? ", timed out" : "") +
         "\n--- output (end):\n" + tail(r.out) + "\n--- error output (end):\n" + tail(r.err) + "\n";
}
