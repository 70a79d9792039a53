// The unit in its normal run beside the gateway emulator (n2kgw in the unit's own network: a
// heartbeat, two depth sounders and one engine): once NMEA 2000 data are seen ("SNID" 1) the
// keys open "Accessories" -> "NMEA2K Gateway", every step chosen from the "menu dump" verb's
// "active" line, and the dump then lists the sounders and the engine as check-list entries of
// their category sub-menus, "None" last. Then, the menus closed, a long VIEW press opens the
// views hot menu with its "NMEA 2000" group, and choosing "NMEA2K Data Box" there brings view
// 159 with "IVND" 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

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
  // 0 emulator, 1 first dump asked, 2 walking, 3 the gateway seen: closing the menus, 4 VIEW
  // held: awaiting the views hot menu, 5 walking it, 6 ended (7 ended early)
  int stage = 0;
  int dumps = 0, presses = 0;
  std::string pendingKey, before, trail, finalDump, viewsDump;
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
    if (stage >= 6) return false;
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
    if (presses > 120) {
      stage = 7;
      Write(board, "term\n");
      return false;
    }
    const bool onMain = a.size() >= 5 && a[1] == "main";
    if (stage == 3) {
      // Every menu closed, then VIEW held until the views hot menu is up.
      if (a[1] != "none") {
        press("EXIT", activeLine);
      } else {
        // The views hot menu is walked on a view that stays: until the sonar task has enabled
        // the transducer the view task still steps from views that leave the list to the next
        // (the views menu then gives way to that view's own hot menu). A quick walk gets here
        // before that, so the transducer's start is awaited and a view chosen.
        stage = 4;
        Write(board, "await log 120000 call S_TRANSDUCER_vEnable(TRUE)\nview 155\nawait item CVEW = 155 30000\n"
                     "key down VIEW\nmenu dump " + dumpFile(++dumps) + "\n");
      }
    } else if (stage == 4) {
      if (a.size() >= 3 && a[1] == "hot" && a[2].rfind("351/", 0) == 0) {
        viewsDump = text;
        stage = 5;
        Write(board, "key up VIEW\n");
        press("DOWN", activeLine);
      } else {
        Write(board, "wait 100\nmenu dump " + dumpFile(++dumps) + "\n");
      }
    } else if (stage == 5) {
      // "NMEA 2000" -> "NMEA2K Data Box".
      if (a.size() >= 4 && a[1] == "hot") {
        press(a[3] == "NMEA 2000" ? "RIGHT" : "DOWN", activeLine);
      } else if (a.size() >= 4 && a[1] == "sub" && a[2] == "NMEA 2000") {
        if (a[3] == "NMEA2K Data Box") {
          stage = 6;
          Write(board, "key tap RIGHT\nawait item CVEW = 159 60000\nitem CVEW IVND\nterm\n");
        } else {
          press("DOWN", activeLine);
        }
      } else {
        stage = 7;
        Write(board, "term\n");
      }
    } else if (a.size() >= 3 && a[1] == "sub" && a[2] == "NMEA2K Sources") {
      finalDump = text;
      stage = 3;
      press("EXIT", activeLine);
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
  ASSERT_EQ(stage, 6) << trail << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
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
  // The views hot menu of the long VIEW press: the groups, "NMEA 2000" with its four views.
  std::string groups, n2k;
  for (const std::string& line : Lines(viewsDump, "hot\t351/")) {
    const std::vector<std::string> f = Fields(line);
    ASSERT_EQ(f.size(), 6u) << line;
    EXPECT_EQ(f[3], "sub_menu_hot") << line;
    groups += f[2] + " " + f[5] + "\n";
  }
  EXPECT_NE(groups.find("845 Sonar\n846 Chart\n847 System\n848 NMEA 2000\n"), std::string::npos) << viewsDump;
  for (const std::string& line : Lines(viewsDump, "sub\tNMEA 2000\t")) {
    const std::vector<std::string> f = Fields(line);
    ASSERT_EQ(f.size(), 6u) << line;
    n2k += f[2] + " " + f[5] + "\n";
  }
  EXPECT_EQ(n2k,
            "841 NMEA2K Data Box\n842 NMEA2K Gauge View\n843 NMEA2K One Engine View\n844 NMEA2K Two Engine View\n")
      << viewsDump;
  // "NMEA2K Data Box" chosen: its view, shown.
  const std::map<std::string, long long> items = TEST_LastItems(board);
  ASSERT_EQ(items.count("CVEW"), 1u) << trail;
  EXPECT_EQ(items.at("CVEW"), 159);
  ASSERT_EQ(items.count("IVND"), 1u);
  EXPECT_EQ(items.at("IVND"), 1);
}

}  // namespace
