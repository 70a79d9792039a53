#include "board/host/hostcmd.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/service/log_me.h"

namespace {

std::mutex s_allowMutex;
std::vector<std::string> s_allowed;

bool s_bAllowed(const char* program) {
  std::lock_guard<std::mutex> lock(s_allowMutex);
  return std::find(s_allowed.begin(), s_allowed.end(), program) != s_allowed.end();
}

// In the child between fork and exec: only calls that are safe after a fork of a threaded
// process. The program starts with default signal handling, nothing blocked, and none of the
// unit's descriptors beyond standard input, output and error.
[[noreturn]] void s_vExecChild(const char* const argv[]) {
  struct sigaction defaults;
  memset(&defaults, 0, sizeof defaults);
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; sig++) sigaction(sig, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
    long maxFd = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < maxFd; fd++) close(static_cast<int>(fd));
  }
  execvp(argv[0], const_cast<char* const*>(argv));
  _exit(127);
}

}  // namespace

int HOST_CMD_iRun(const char* const argv[]) {
  if (argv == nullptr || argv[0] == nullptr) {
    log_me("host command refused: %s", "(none)");
    return -1;
  }
  std::string words;
  for (int i = 0; argv[i] != nullptr; i++) {
    if (i > 0) words.push_back(' ');
    words.append(argv[i]);
  }
  log_me("host command: %s", words.c_str());
  if (!s_bAllowed(argv[0])) {
    log_me("host command refused: %s", argv[0]);
    return -1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    log_me("host command: fork failed: %s", strerror(errno));
    return -1;
  }
  if (pid == 0) s_vExecChild(argv);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      log_me("host command: waitpid failed: %s", strerror(errno));
      return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void HOST_CMD_vAllow(const char* program) {
  if (program == nullptr || program[0] == '\0') return;
  std::lock_guard<std::mutex> lock(s_allowMutex);
  if (std::find(s_allowed.begin(), s_allowed.end(), program) == s_allowed.end()) s_allowed.emplace_back(program);
}
