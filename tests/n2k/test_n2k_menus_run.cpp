// The unit in its normal run beside the gateway emulator (n2kgw in the unit's own network: a
// heartbeat, two depth sounders and one engine): once NMEA 2000 data are seen ("SNID" 1) the
// keys open "Accessories" -> "NMEA2K Gateway", every step chosen from the "menu dump" verb's
// "active" line, and the dump then lists the sounders and the engine as check-list entries of
// their category sub-menus, "None" last.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

constexpr int kDeadlineMs = 300000;

std::string Emulator(void) {
  const std::string unit = TEST_UnitBinary();
  return unit.substr(0, unit.rfind('/') + 1) + "tools/n2kgw";
}

// n2kgw in the network of the unit's thread tid (or the test's own when it cannot enter it).
pid_t StartEmulator(long tid, const std::vector<std::string>& args, const std::string& outFile) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  const int ns = open(("/proc/" + std::to_string(tid) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
  if (ns >= 0) {
    setns(ns, CLONE_NEWNET);
    close(ns);
  }
  const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  return out;
}
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Write(const std::string& board, const std::string& text) {
  const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = write(fd, text.data(), text.size());
  close(fd);
  return n == static_cast<ssize_t>(text.size());
}

TEST(N2kMenusRun, GatewayMenuListsTheDevicesOfTheNetwork) {
  const std::string board = TEST_FreshBoard("n2kmenus");
  const std::string script = board + ".n2kgw";
  std::ofstream(script) << "# a gateway with two depth sounders and one engine\n"
                           "heartbeat on\n"
                           "every 500 send 8 f 3.5 N2KGW|Tolvin,DEP2000,Instance 0|1000000040\n"
                           "every 500 send 8 f 4.5 N2KGW|Tolvin,DEP3000,Instance 0|1000000041\n"
                           "every 500 send 42 f 900 N2KGW|Tolvin,ENG2000,Instance 0|1000000010\n";
  pid_t emulator = -1;
  int stage = 0;  // 0 emulator, 1 first dump asked, 2 walking, 3 the gateway opened, 4 ended
  int dumps = 0, presses = 0;
  std::string pendingKey, before, trail, finalDump;
  long long pressedAt = 0;
  const std::regex task("T_ETHBCAST_vMain: LWP ID ([0-9]+)");
  auto dumpFile = [&](int n) { return board + "/menu" + std::to_string(n) + ".txt"; };
  auto press = [&](const std::string& key, const std::string& active) {
    pendingKey = key;
    before = active;
    pressedAt = NowMs();
    presses++;
    trail += "  key " + key + "\n";
    return Write(board, "key tap " + key + "\nmenu dump " + dumpFile(++dumps) + "\n");
  };
  auto feed = [&](const std::string& out) {
    std::smatch m;
    if (stage == 0) {
      if (!std::regex_search(out, m, task)) return false;
      emulator = StartEmulator(std::stol(m[1]), {Emulator(), "--for", "900", script}, board + ".n2kgw.out");
      if (Write(board, "await item SNID = 1 120000\nmenu dump " + dumpFile(++dumps) + "\n")) stage = 1;
      return false;
    }
    if (stage >= 3) return false;
    const std::string text = TEST_ReadFile(dumpFile(dumps));
    if (text.empty() || text.back() != '\n') return false;
    const std::vector<std::string> all = Lines(text, "active\t");
    if (all.empty()) return false;
    const std::string activeLine = all.back();
    const std::vector<std::string> a = Fields(activeLine);
    if (!pendingKey.empty() && activeLine == before) {
      // Not taken yet: look again, and press once more after two seconds without a change.
      if (NowMs() - pressedAt < 2000) {
        Write(board, "wait 100\nmenu dump " + dumpFile(++dumps) + "\n");
        return false;
      }
      if (presses > 80) {
        stage = 4;
        Write(board, "term\n");
        return false;
      }
      press(pendingKey, activeLine);
      return false;
    }
    trail += activeLine + "\n";
    pendingKey.clear();
    if (presses > 80) {
      stage = 4;
      Write(board, "term\n");
      return false;
    }
    const bool onMain = a.size() >= 5 && a[1] == "main";
    if (a.size() >= 3 && a[1] == "sub" && a[2] == "NMEA2K Sources") {
      finalDump = text;
      stage = 3;
      Write(board, "term\n");
    } else if (!onMain) {
      press((a.size() >= 2 && (a[1] == "none" || a[1] == "hot")) ? "MENU" : "EXIT", activeLine);
    } else if (a[2] != "Accessories") {
      press(a[3] != "-" ? "UP" : "RIGHT", activeLine);
    } else if (a[3] == "NMEA2K Gateway") {
      press("RIGHT", activeLine);  // taken again after two seconds when the menu ignored it
    } else {
      press("DOWN", activeLine);
    }
    return false;
  };
  const ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary(), "fake_transducer", "nodisclaimer"},
                                             {"TOLVIN_BOARD=" + board}, feed, 0, kDeadlineMs);
  if (emulator > 0) {
    kill(emulator, SIGTERM);
    waitpid(emulator, nullptr, 0);
  }
  ASSERT_EQ(stage, 3) << trail << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "");
  const std::vector<std::string> depth = Lines(finalDump, "sub\tDepth\t");
  ASSERT_EQ(depth.size(), 3u) << finalDump;
  std::vector<std::string> titles;
  for (const std::string& line : depth) {
    const std::vector<std::string> f = Fields(line);
    ASSERT_EQ(f.size(), 6u) << line;
    EXPECT_EQ(f[3], "check_list") << line;
    EXPECT_EQ(f[4].rfind("ctx=", 0), 0u) << line;
    EXPECT_GE(std::stoi(f[2]), 493) << line;
    titles.push_back(f[5]);
  }
  EXPECT_EQ(titles[2], "None");
  EXPECT_NE(titles[0], titles[1]);
  for (int i = 0; i < 2; ++i) EXPECT_NE(titles[i].find("Tolvin,DEP"), std::string::npos) << titles[i];
  const std::vector<std::string> engine = Lines(finalDump, "sub\tEngine 1\t");
  ASSERT_EQ(engine.size(), 2u) << finalDump;
  EXPECT_EQ(Fields(engine[0]).back(), "Tolvin,ENG2000,Instance 0, SN1000000010");
  EXPECT_EQ(Fields(engine[1]).back(), "None");
  EXPECT_EQ(Lines(finalDump, "main\tAccessories\t763\tsub_menu\t-\tNMEA2K Gateway").size(), 1u) << finalDump;
  EXPECT_EQ(Lines(finalDump, "main\tSetup\t150\tselection_box\tSUPN\tUnits - NMEA2K Pressure").size(), 1u);
  EXPECT_EQ(Lines(finalDump, "main\tSetup\t151\tselection_box\tSUFR\tUnits-Volume").size(), 1u);
}

}  // namespace
