// The unit's program as a whole: its first lines, its task starts and its ends.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

std::string s_binary(void) {
  const char* bin = getenv("TOLVIN_BIN");
  return bin != nullptr ? bin : "build/tolvin";
}

std::string s_board(const char* name) {
  const char* board = getenv("TOLVIN_BOARD");
  return std::string(board != nullptr ? board : "board") + "-" + name;
}

ChildResult s_run(std::vector<std::string> words, const char* board, int timeoutMs, int sig = 0, int delayMs = 0,
                  std::vector<std::string> env = {}) {
  words.insert(words.begin(), s_binary());
  env.push_back("TOLVIN_BOARD=" + s_board(board));
  return TEST_RunProgram(words, env, timeoutMs, sig, delayMs);
}

// Runs the unit and sends it sig once its log shows the state the test needs (ready holds for
// the output so far) and, when minMs is given, at least that long after the start.
ChildResult s_runUntil(std::vector<std::string> words, const char* board,
                       const std::function<bool(const std::string&)>& ready, int sig, int minMs = 0,
                       std::vector<std::string> env = {}) {
  words.insert(words.begin(), s_binary());
  env.push_back("TOLVIN_BOARD=" + s_board(board));
  const auto start = std::chrono::steady_clock::now();
  return TEST_RunProgramUntil(
      words, env,
      [&](const std::string& out) {
        return ready(out) && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(minMs);
      },
      sig, 90000);
}
bool s_bHas(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
// The start-up task's line of the run state it chose.
const char* const s_pcRunState = "T_STARTUP_vStartSystem: run state ";

// "%5d.%03d %5d.%03d %2d %s %s\r\n"
const std::regex s_lineFormat(R"(^ *\d+\.\d{3} +\d+\.\d{3} +(\d+) (\S+) (.*)\r$)");
// A few diagnostics go to standard output past the log: "[%d]%s: text\n" (line, function).
const std::regex s_directFormat(R"(^\[\d+\][A-Za-z_][A-Za-z0-9_]*: .*[^\r]$)");

struct LogLine {
  int task;
  std::string name;
  std::string text;
};

std::vector<LogLine> s_parse(const std::string& out) {
  std::vector<LogLine> lines;
  // The fishing-area search engine reports on standard output with printf, not through the log:
  // at start its look into the cache of an empty board; so does the bottom-type model as it sets
  // its gain.
  static const std::regex engineReport(R"(^(\*{51}|start loading lake from internal|m_dBTGain \d+\.\d{6})\r?$)");
  // A log text that ends in its own newline (many of the tasks' texts do) comes out as
  // "<columns> text\n\r\n": the line without its "\r", then a line of "\r" alone.
  static const std::regex ownNewline(R"(^ *\d+\.\d{3} +\d+\.\d{3} +(\d+) (\S+) (.*[^\r])?$)");
  const std::vector<std::string> all = TEST_Lines(out);
  for (size_t i = 0; i < all.size(); i++) {
    const std::string& line = all[i];
    std::smatch m;
    if (i + 1 < all.size() && all[i + 1] == "\r" && std::regex_match(line, m, ownNewline)) {
      lines.push_back({std::stoi(m[1]), m[2], m[3]});
      i++;
      continue;
    }
    if (std::regex_match(line, s_directFormat)) continue;
    if (std::regex_match(line, engineReport)) continue;
    EXPECT_TRUE(std::regex_match(line, m, s_lineFormat)) << line;
    if (m.empty()) continue;
    lines.push_back({std::stoi(m[1]), m[2], m[3]});
  }
  return lines;
}

std::vector<LogLine> s_taskLines(const std::vector<LogLine>& lines) {
  std::vector<LogLine> tasks;
  std::set<int> seen;
  for (const LogLine& l : lines) {
    // A task's first line: the start line it logs ("LWP ID"), or a "not in this build" line,
    // which a task entry without its body would log instead; only a task thread's first such
    // line counts.
    bool placeholder = std::regex_match(l.text, std::regex(R"(T_\w+: not in this build)"));
    // (the radar modules begin their diagnostic lines with "kbz ").
    bool started = std::regex_match(l.text, std::regex(R"((kbz )?\[\d+\]T_\w+: LWP ID \d+)"));
    if ((placeholder || started) && l.task != 72 && seen.insert(l.task).second) tasks.push_back(l);
  }
  return tasks;
}

// How many task threads (not the main thread) have logged their first line so far.
size_t s_nTasksStarted(const std::string& out) {
  static const std::regex first(
      R"((?:^|\n) *\d+\.\d{3} +\d+\.\d{3} +(\d+) \S+ (?:(?:kbz )?\[\d+\]T_\w+: LWP ID \d+|T_\w+: not in this build))");
  std::set<int> seen;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), first); it != std::sregex_iterator(); ++it)
    if (const int task = std::stoi((*it)[1]); task != 72) seen.insert(task);
  return seen.size();
}

TEST(Process, StartsEveryTaskAndEndsOnTermination) {
  // Main starts the late tasks once the start-up task's own start sequence is done. Ended once
  // the last task started has logged its first line and so has every task that logs one (on a
  // loaded machine an earlier task may log its first line after the last one).
  ChildResult r = s_runUntil({}, "start", [](const std::string& out) {
    return s_bHas(out, " BRASKNETWORKTASK ") && s_nTasksStarted(out) >= 49;
  }, SIGTERM);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.empty()) << r.err;
  std::vector<LogLine> lines = s_parse(r.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].task, 72);
  EXPECT_EQ(lines[0].name, "MAINTHREAD");
  EXPECT_TRUE(std::regex_match(lines[0].text, std::regex(".{1,14} start")));
  EXPECT_TRUE(std::regex_match(lines[1].text, std::regex(R"(pthread_create \(timer\): \d+)"))) << lines[1].text;

  std::vector<LogLine> tasks = s_taskLines(lines);
  // 56 tasks start; "GMSGSOCKETTASK" waits silently for its first registration,
  // "GMSGTESTTASK" and "BTNCTASK" end at once, "MAPWRIGHTTASK" logs only the choices it follows,
  // "RADARCLIENTTASK" only what it hears of a radar master, and the two remotes' tasks
  // ("BTREMOTETASK", "VECTROREMOTETASK") only what their messages bring, so none of them has a
  // first line.
  ASSERT_EQ(tasks.size(), 49u);
  // The main thread's platform set-up logs no task function's line.
  for (const LogLine& l : lines) {
    if (l.task == 72) {
      EXPECT_FALSE(std::regex_match(l.text, std::regex(R"(T_\w+: .*)"))) << l.text;
    }
  }
  std::set<std::string> first9;
  for (int i = 0; i < 9; i++) first9.insert(tasks[i].name);
  EXPECT_EQ(first9, (std::set<std::string>{"UARTTASK", "STARTTASK", "DISPTASK", "VIEWTASK", "ADCTASK", "VIEWKEYTASK",
                                           "NVRTASK", "KBDTASK", "MENUTASK"}));
  // The network task of the accessories starts last, with the late tasks; its first line can
  // still come before a late task's that started a little earlier.
  const auto brask = std::find_if(tasks.begin(), tasks.end(), [](const LogLine& l) { return l.name == "BRASKNETWORKTASK"; });
  ASSERT_NE(brask, tasks.end());
  EXPECT_GE(brask - tasks.begin(), 9);
  EXPECT_NE(lines.back().text.find(" status 2"), std::string::npos);
  // Every line whole: a log line ends "\r\n", a diagnostic written straight to standard output
  // "\n" (such a line may come after the last log line).
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), '\n');
}

TEST(Process, BadCommandLinesEndWithOne) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"-h"}, "invalid argument -h"},
      {{"quit_sec"}, "specifier required for argument quit_sec"},
      {{"task_add", "0"}, "invalid argument 0"},
      {{"task_rem", "72"}, "invalid argument 72"},
      {{"task_add", "5,x"}, "invalid argument x"},
  };
  for (const Case& c : cases) {
    ChildResult r = s_run(c.words, "bad", 5000);
    EXPECT_EQ(r.status, 1) << c.message;
    std::vector<LogLine> lines = s_parse(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[1].text, c.message);
    EXPECT_TRUE(std::regex_match(lines[2].text, std::regex(R"(exit from file \S+ line #\d+ status 1)")));
  }
}

TEST(Process, InterruptDumpsTheServiceLayerInOrder) {
  // Interrupted once the service layer is up (the start-up task runs), and not before 1 s.
  ChildResult r = s_runUntil({}, "int", [](const std::string& out) { return s_bHas(out, "T_STARTUP_vMain: LWP ID"); },
                             SIGINT, 1000);
  EXPECT_EQ(r.status, 2);
  const char* sections[] = {"run time ",
                            "task information (72 total)",
                            "timer information (75 total ",
                            "semaphore information (317 total)",
                            "queue information (13 total)",
                            "mutex information (117 total)",
                            "mbox information (81 total)",
                            "memory block information (0 static 8 dynamic)",
                            "  01 64-byte pool: available ",  // pools named by block size, not "INVALID"
                            "  03 1040-byte pool: available ",
                            "  08 1400016-byte pool: available ",
                            " status 2\r\n"};
  size_t at = 0;
  for (const char* section : sections) {
    size_t found = r.err.find(section, at);
    ASSERT_NE(found, std::string::npos) << section;
    at = found;
  }
}

TEST(Process, IdleWatchdogEndsWithThree) {
  ChildResult r = s_run({"debug_sec", "1", "task_flush"}, "watchdog", 60000);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("task information (72 total)"), std::string::npos);
}

TEST(Process, QuitSecondsEndsWithFourAtTheNextLogLine) {
  // The idle unit logs nothing after its start; a host-control line that it logs (an unknown
  // verb) after 1.5 s is the first line past the quit time.
  std::string script = s_board("quit") + ".txt";
  std::ofstream(script) << "wait 1500\nno-such-verb\n";
  ChildResult r = s_run({"quit_sec", "1"}, "quit", 60000, SIGTERM, 50000, {"TOLVIN_SCRIPT=" + script});
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find(" quit seconds expired\r\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" status 4\r\n"), std::string::npos);
}

TEST(Process, NoLogKeepsTheWatchdog) {
  ChildResult quiet = s_run({"no_log", "debug_sec", "1"}, "quiet", 60000);
  EXPECT_EQ(quiet.status, 3);
  // Only the start line, written before the command line is read.
  EXPECT_EQ(s_parse(quiet.out).size(), 1u) << quiet.out;
}

TEST(Process, TaskSwitches) {
  // Without tasks: ended 800 ms after the start (and once it runs), no task line came.
  ChildResult none = s_runUntil({"task_flush"}, "flush",
                                [](const std::string& out) { return s_bHas(out, "pthread_create (timer)"); }, SIGTERM, 800);
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(s_taskLines(s_parse(none.out)).empty());

  ChildResult two = s_runUntil({"task_flush", "task_add", "2,18"}, "two",
                               [](const std::string& out) {
                                 return s_taskLines(s_parse(out)).size() >= 2;
                               },
                               SIGTERM, 800);
  EXPECT_EQ(two.status, 2);
  std::set<std::string> names;
  for (const LogLine& l : s_taskLines(s_parse(two.out))) names.insert(l.name);
  EXPECT_EQ(names, (std::set<std::string>{"UARTTASK", "STARTTASK"}));
}

TEST(Process, HostScriptTermEndsLikeTermination) {
  std::string script = s_board("script") + ".txt";
  std::ofstream(script) << "wait 1000\nterm\n";
  auto start = std::chrono::steady_clock::now();
  ChildResult r = s_run({}, "script", 60000, 0, 0, {"TOLVIN_SCRIPT=" + script});
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 2);
  EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
  EXPECT_TRUE(r.err.empty());
}

// ---- The start-up task on a fresh board, with the real timers (the one 8 s wait)

// The time since boot of the first line whose text matches, -1 when none does.
double s_lineTime(const std::string& out, const std::string& pattern) {
  std::regex line(R"(^ *\d+\.\d{3} +(\d+)\.(\d{3}) +\d+ \S+ (.*)\r$)");
  for (const std::string& text : TEST_Lines(out)) {
    std::smatch m;
    if (std::regex_match(text, m, line) && std::regex_search(m[3].str(), std::regex(pattern))) {
      return std::stoi(m[1]) + std::stoi(m[2]) / 1000.0;
    }
  }
  return -1;
}

std::vector<uint8_t> s_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Process, StartUpTaskRunStatesAndTheMissingNvramTask) {
  // Three units at once, so that the splash's 8 s are waited for once: a fresh unit, a unit
  // with "fake_transducer nodisclaimer", and one without the NVRAM task.
  for (const char* name : {"fresh", "fake", "nonvram"}) std::filesystem::remove_all(s_board(name));
  // The two that run on are ended once the start-up task logged their run state (the motor
  // link logs the run state it hears too, possibly first).
  auto fresh = std::async(std::launch::async, [] {
    return s_runUntil({}, "fresh", [](const std::string& out) { return s_bHas(out, s_pcRunState); }, SIGTERM);
  });
  auto fake = std::async(std::launch::async, [] {
    return s_runUntil({"fake_transducer", "nodisclaimer"}, "fake",
                      [](const std::string& out) { return s_bHas(out, s_pcRunState); }, SIGTERM);
  });
  auto noNvram = std::async(std::launch::async, [] { return s_run({"task_rem", "14"}, "nonvram", 90000); });

  // No NVRAM task: 50 tries 100 ms apart, then the fatal path.
  ChildResult n = noNvram.get();
  EXPECT_EQ(n.status, 10) << n.out;
  double fatalAt = s_lineTime(n.out, R"(^error: STARTUP: Where's tNVRAM in \S+ at \d+$)");
  EXPECT_GE(fatalAt, 4.5) << n.out;
  std::vector<uint8_t> fatal = s_file(s_board("nonvram") + "/usr/tolvin/FATAL.LOG");
  std::string fatalText(fatal.begin(), fatal.end());
  EXPECT_TRUE(std::regex_search(fatalText, std::regex(R"(error: STARTUP: Where's tNVRAM in \S+ at \d+\n$)")))
      << fatalText;

  // A fresh unit is unserialised and has no transducer: burn-in, about 8 s after the start.
  ChildResult f = fresh.get();
  EXPECT_EQ(f.status, 2) << f.out << f.err;
  double runAt = s_lineTime(f.out, R"(^\[\d+\]T_STARTUP_vStartSystem: run state 2$)");
  EXPECT_GE(runAt, 8.0) << f.out;
  EXPECT_EQ(s_lineTime(f.out, "run state [013-9]"), -1) << f.out;
  // The settings files hold the nine header items (hand-computed slots: "S" c1 c2 c3 is
  // 1296 v(c1) + 36 v(c2) + v(c3); "CREV" is slot 46,657).
  std::vector<uint8_t> entries = s_file(s_board("fresh") + "/usr/tolvin/nvr_entries.dat");
  std::vector<uint8_t> statbit = s_file(s_board("fresh") + "/usr/tolvin/nvr_statbit.dat");
  ASSERT_EQ(entries.size(), 186632u);
  ASSERT_EQ(statbit.size(), 5836u);
  EXPECT_EQ(std::vector<uint8_t>(entries.begin() + 116004, entries.begin() + 116008),
            (std::vector<uint8_t>{0xEE, 0x01, 0x00, 0x00}));  // "SMDL" 494, slot 29,001
  EXPECT_EQ(std::vector<uint8_t>(entries.begin() + 186628, entries.begin() + 186632),
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00}));  // "CREV" 0
  EXPECT_EQ(statbit[5832], 0x03);                              // "NVER" and "CREV"
  const uint32_t numbers[] = {
      18623,  // "SEDB": E 14, D 13, B 11
      18642,  // "SEDU": E 14, D 13, U 30
      18803,  // "SEIB": E 14, I 18, B 11
      18822,  // "SEIU": E 14, I 18, U 30
      18983,  // "SENB": E 14, N 23, B 11
      19002,  // "SENU": E 14, N 23, U 30
      19199,  // "SETB": E 14, T 29, B 11
  };
  for (uint32_t slot : numbers) {
    EXPECT_EQ(std::vector<uint8_t>(entries.begin() + 4 * slot, entries.begin() + 4 * slot + 4),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}))
        << slot;
    EXPECT_NE(statbit[slot / 8] & (1 << (slot % 8)), 0) << slot;
  }
  EXPECT_NE(statbit[29001 / 8] & (1 << (29001 % 8)), 0);

  // "fake_transducer": connected, so normal run, and without the disclaimer at once.
  ChildResult k = fake.get();
  EXPECT_EQ(k.status, 2) << k.out << k.err;
  double normalAt = s_lineTime(k.out, R"(^\[\d+\]T_STARTUP_vStartSystem: run state 3$)");
  EXPECT_GE(normalAt, 8.0) << k.out;
}

}  // namespace
