// The system start of the whole program, read from its own log times: from process start to
// the end of the start-up task's start sequence (bStartupTaskInitialized; the first line of the
// first task Main starts afterwards, "INLINETESTTASK"), to the last task started
// ("BRASKNETWORKTASK"), and to the run state, beside the 8 s of the splash that the unit shows
// before it starts by itself. Runs build/tolvin (or TOLVIN_BIN) on a fresh board folder beside
// this program. Without the program it skips with the reason; a program that did not start its
// tasks and reach the run state ends this one with "did no work".
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_check.h"

namespace {

constexpr double SPLASH_MS = 8000;
constexpr int TIMEOUT_MS = 20000;

std::string s_selfDir(void) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  exe[n] = '\0';
  return std::filesystem::path(exe).parent_path().string();
}

std::string s_binary(void) {
  const char* bin = getenv("TOLVIN_BIN");
  return bin != nullptr ? bin : s_selfDir() + "/../tolvin";
}

// Runs the program until its log shows the run state (or the time-out), then ends it; returns
// its standard output.
std::string s_runUntilRunState(const std::string& board) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("TOLVIN_BOARD", board.c_str(), 1);
    std::string bin = s_binary();
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  auto start = std::chrono::steady_clock::now();
  while (text.find("run state ") == std::string::npos) {
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed > std::chrono::milliseconds(TIMEOUT_MS)) break;
    struct pollfd fd = {out[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  kill(pid, SIGTERM);
  char buffer[4096];
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return text;
}

// Milliseconds since boot of the first log line of a task, or of a text; -1 when missing.
double s_firstMs(const std::string& log, const std::regex& wanted) {
  static const std::regex line(R"(^ *\d+\.\d{3} +(\d+)\.(\d{3}) +\d+ (\S+) (.*)\r$)");
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    std::string text = log.substr(at, end - at);
    at = end + 1;
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    std::string both = m[3].str() + " " + m[4].str();
    if (std::regex_search(both, wanted)) return std::stoi(m[1]) * 1000.0 + std::stoi(m[2]);
  }
  return -1;
}

void BM_SystemStart(benchmark::State& state) {
  std::string board = s_selfDir() + "/board-bench-startup";
  if (!std::filesystem::exists(s_binary())) {
    state.SkipWithError(("skipped: no unit program at " + s_binary() + " (build tolvin or set TOLVIN_BIN)").c_str());
    return;
  }
  for (auto _ : state) {
    std::filesystem::remove_all(board);
    std::string log = s_runUntilRunState(board);
    double initialised = s_firstMs(log, std::regex("^INLINETESTTASK "));
    double lastStart = s_firstMs(log, std::regex("^BRASKNETWORKTASK "));
    double runState = s_firstMs(log, std::regex("T_STARTUP_vStartSystem: run state "));
    state.SetIterationTime(lastStart > 0 ? lastStart / 1000.0 : 0);
    state.counters["initialised_ms"] = initialised;
    state.counters["last_task_started_ms"] = lastStart;
    state.counters["run_state_ms"] = runState;
    state.counters["splash_reference_ms"] = SPLASH_MS;
    BENCH_vRequire(lastStart > 0 && runState > 0, "the unit's log shows no last task start or no run state");
  }
  std::filesystem::remove_all(board);
}
BENCHMARK(BM_SystemStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
