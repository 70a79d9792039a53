#include "support/own_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kVariable = "TOLVIN_TEST_NETWORK";

TestNetwork s_way = TestNetwork::NOT_ENTERED;

// The child that runs the program again in a user namespace, for the signals the waiting
// program passes on to it.
volatile pid_t s_child = 0;

TestNetwork s_wayNamed(const char* name) {
  if (std::strcmp(name, "own") == 0) return TestNetwork::OWN;
  if (std::strcmp(name, "user") == 0) return TestNetwork::USER;
  return TestNetwork::HOST;
}

// The one line each way logs on standard error.
std::string s_line(TestNetwork way, const std::string& why = "") {
  std::string line = "test network: ";
  switch (way) {
    case TestNetwork::OWN:
      line += "this program and everything it starts run in a network namespace of their own, loopback up";
      break;
    case TestNetwork::USER:
      line += "this program and everything it starts run in a network namespace of their own inside a user namespace, "
              "loopback up";
      break;
    default:
      line += "no network namespace could be made (" + why +
              "): this program and the units and peers it starts share the host's network, where units of tests "
              "running at the same time can meet them";
      break;
  }
  return line + "\n";
}

void s_vSay(TestNetwork way, const std::string& why = "") {
  const std::string line = s_line(way, why);
  // One write, so that the line is whole beside a child's output.
  if (write(2, line.data(), line.size()) < 0) return;
}

void s_vSettle(TestNetwork way) {
  s_way = way;
  setenv(kVariable, TEST_OwnNetworkName(way), 1);
}

// Root's way: a new namespace for this thread (the one that starts every test and so every
// thread and program of the tests), loopback up. When loopback stays down the old namespace
// is taken back, as a namespace without it would be no use to the unit.
bool s_bOwnInPlace(std::string* pWhy) {
  const int old = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (unshare(CLONE_NEWNET) != 0) {
    *pWhy = std::string("a network namespace: ") + std::strerror(errno);
    if (old >= 0) close(old);
    return false;
  }
  if (TEST_bLoopbackUp()) {
    if (old >= 0) close(old);
    return true;
  }
  *pWhy = "a network namespace without loopback";
  if (old >= 0) {
    if (setns(old, CLONE_NEWNET) != 0) *pWhy += std::string(", and the host's not taken back: ") + std::strerror(errno);
    close(old);
  }
  return false;
}

// Writes text into the file at path; raw system calls only (the child between fork and exec).
bool s_bWriteFile(const char* path, const std::string& text) {
  const long fd = syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = syscall(SYS_write, fd, text.data(), text.size()) == static_cast<long>(text.size());
  syscall(SYS_close, fd);
  return ok;
}

void s_vPassOn(int sig) {
  if (s_child > 0) kill(s_child, sig);
}

// A user namespace cannot be made by a program with threads (sanitizers start some before
// any code of the program runs), so a child makes it, forked and run by raw system calls (the
// thread sanitizer's fork starts its thread again in the child). The child maps this user and
// group onto themselves, brings loopback up and runs the program again there; this program
// then waits for it and ends as it ends. FALSE with the reason when the child could not
// (nothing ran).
bool s_bRunAgainInUserNamespace(char** argv, char** envp, std::string* pWhy) {
  // Everything the child needs is made before the fork: another thread may hold the
  // allocator's lock at the fork.
  const std::string uidMap = std::to_string(getuid()) + " " + std::to_string(getuid()) + " 1";
  const std::string gidMap = std::to_string(getgid()) + " " + std::to_string(getgid()) + " 1";
  const std::string say = s_line(TestNetwork::USER);
  std::vector<std::string> environment;
  for (char** e = envp; e != nullptr && *e != nullptr; e++) {
    if (std::strncmp(*e, kVariable, std::strlen(kVariable)) != 0 || (*e)[std::strlen(kVariable)] != '=') {
      environment.emplace_back(*e);
    }
  }
  environment.push_back(std::string(kVariable) + "=user");
  std::vector<char*> env;
  for (std::string& e : environment) env.push_back(e.data());
  env.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *pWhy = std::string("a user namespace: no pipe: ") + std::strerror(errno);
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = getpid();
  const pid_t pid = static_cast<pid_t>(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
  if (pid < 0) {
    *pWhy = std::string("a user namespace: no fork: ") + std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) {
    // What failed goes back through the pipe as an errno value and a step; an exec that
    // succeeds closes it empty.
    auto fail = [&](int step) {
      const int what[2] = {errno, step};
      syscall(SYS_write, report[1], what, sizeof what);
      syscall(SYS_exit_group, 126);
    };
    syscall(SYS_close, report[0]);
    if (syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || syscall(SYS_getppid) != parent) {
      syscall(SYS_exit_group, 126);
    }
    if (syscall(SYS_unshare, CLONE_NEWUSER | CLONE_NEWNET) != 0) fail(1);
    if (!s_bWriteFile("/proc/self/setgroups", "deny") || !s_bWriteFile("/proc/self/uid_map", uidMap) ||
        !s_bWriteFile("/proc/self/gid_map", gidMap)) {
      fail(2);
    }
    if (!TEST_bLoopbackUp()) fail(3);
    if (syscall(SYS_write, 2, say.data(), say.size()) < 0) fail(4);
    syscall(SYS_execve, "/proc/self/exe", argv, env.data());
    fail(5);
  }
  close(report[1]);
  int what[2] = {0, 0};
  ssize_t n;
  do {
    n = read(report[0], what, sizeof what);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n != 0) {
    waitpid(pid, nullptr, 0);
    static const char* const kSteps[] = {"", "a user namespace", "the user namespace's maps",
                                         "loopback in a user namespace", "a user namespace", "the program in a user namespace"};
    const int step = n == static_cast<ssize_t>(sizeof what) && what[1] >= 1 && what[1] <= 5 ? what[1] : 1;
    *pWhy = std::string(kSteps[step]) + ": " + (n == static_cast<ssize_t>(sizeof what) ? std::strerror(what[0]) : "no answer");
    return false;
  }
  // The program runs again in the child: pass signals meant for the test on, and end as it
  // ended (its output and its exit status are the test's).
  s_child = pid;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, s_vPassOn);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) _exit(125);
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
    _exit(128 + WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

}  // namespace

TestNetwork TEST_OwnNetwork(void) { return s_way; }

const char* TEST_OwnNetworkName(TestNetwork way) {
  switch (way) {
    case TestNetwork::OWN:
      return "own";
    case TestNetwork::USER:
      return "user";
    case TestNetwork::HOST:
      return "host";
    default:
      return "";
  }
}

void TEST_vEnterOwnNetwork(char** argv, char** envp) {
  if (s_way != TestNetwork::NOT_ENTERED) return;
  const char* given = getenv(kVariable);
  if (given != nullptr && given[0] != '\0') {
    // Started by a program that chose already (a test's run of itself, or this program run
    // again in a user namespace): its network is this one's.
    s_way = s_wayNamed(given);
    return;
  }
  std::string whyOwn, whyUser;
  if (s_bOwnInPlace(&whyOwn)) {
    s_vSettle(TestNetwork::OWN);
    s_vSay(TestNetwork::OWN);
    return;
  }
  if (argv != nullptr && argv[0] != nullptr) {
    s_bRunAgainInUserNamespace(argv, envp, &whyUser);  // returns only when it failed
  } else {
    whyUser = "a user namespace: no arguments to run the program again with";
  }
  s_vSettle(TestNetwork::HOST);
  s_vSay(TestNetwork::HOST, whyOwn + "; " + whyUser);
}

bool TEST_bLoopbackUp(void) {
  // Raw system calls: a child forked without the sanitizers' knowledge may call this.
  const long fd = syscall(SYS_socket, AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  struct ifreq request;
  std::memset(&request, 0, sizeof request);
  std::memcpy(request.ifr_name, "lo", 3);
  bool up = false;
  if (syscall(SYS_ioctl, fd, SIOCGIFFLAGS, &request) == 0) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = syscall(SYS_ioctl, fd, SIOCSIFFLAGS, &request) == 0;
  }
  syscall(SYS_close, fd);
  return up;
}
