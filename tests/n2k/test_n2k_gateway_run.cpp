// The unit in its normal run beside the gateway emulator: n2kgw, in the unit's own network,
// sends a heartbeat, a depth and two tanks; the unit marks NMEA 2000 data seen ("SNID") and
// writes the tank totals ("FCTF", "FCTC"), read back with the host verb "item".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

constexpr int kDeadlineMs = 180000;

std::string Emulator(void) {
  const std::string unit = TEST_UnitBinary();
  return unit.substr(0, unit.rfind('/') + 1) + "tools/n2kgw";
}

// Starts n2kgw in the network of the unit's thread tid (where the system permits entering it;
// else in the test's own, which the unit then shares). Output to outFile.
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

// The value columns of an item's last line in items.log: "valid <u32> <float>".
std::string Last(const std::string& items, const std::string& id) {
  std::istringstream lines(items);
  std::string line, last;
  while (std::getline(lines, line)) {
    const size_t at = line.find(" " + id + " ");
    if (at != std::string::npos) last = line.substr(at + id.size() + 2);
  }
  return last;
}

TEST(N2kGatewayRun, NormalRunTakesTheGatewaysValues) {
  const std::string board = TEST_FreshBoard("n2kgw");
  const std::string script = board + ".n2kgw";
  std::ofstream(script) << "# a gateway with a depth sounder and two tanks\n"
                           "heartbeat on\n"
                           "raw 00 01 02 03\n"
                           "every 500 send 8 f 3.5 N2KGW|Tolvin,DEP2000,Instance 0|1000000040\n"
                           "every 500 send 46 f 0.5 N2KGW|Tolvin,TAN2000,Instance 0|1000000030\n"
                           "every 500 send 51 f 100 N2KGW|Tolvin,TAN2000,Instance 0|1000000030\n"
                           "every 500 send 46 f 0.75 N2KGW|Tolvin,TAN2000,Instance 1|1000000031\n"
                           "every 500 send 51 f 300 N2KGW|Tolvin,TAN2000,Instance 1|1000000031\n";
  pid_t emulator = -1;
  int stage = 0;
  const std::regex task("T_ETHBCAST_vMain: LWP ID ([0-9]+)");
  auto feed = [&](const std::string& out) {
    std::smatch m;
    if (stage == 0 && std::regex_search(out, m, task)) {
      emulator = StartEmulator(std::stol(m[1]), {Emulator(), "--for", "600", script}, board + ".n2kgw.out");
      stage = 1;
    }
    if (stage != 1) return false;
    // 0.6875 and 400.0 as their float bits.
    const std::string control = "await item SNID = 1 120000\n"
                                "await item FCTC = 1137180672 120000\n"
                                "await item FCTF = 1060110336 120000\n"
                                "item SNID FCTF FCTC CSIM\n"
                                "term\n";
    const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = write(fd, control.data(), control.size());
    close(fd);
    if (n == static_cast<ssize_t>(control.size())) stage = 2;
    return false;
  };
  const ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary(), "fake_transducer", "nodisclaimer"},
                                             {"TOLVIN_BOARD=" + board}, feed, 0, kDeadlineMs);
  if (emulator > 0) {
    kill(emulator, SIGTERM);
    waitpid(emulator, nullptr, 0);
  }
  ASSERT_EQ(stage, 2) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "");
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  EXPECT_EQ(Last(items, "SNID").substr(0, 8), "valid 1 ") << items;
  EXPECT_EQ(Last(items, "FCTF"), "valid 1060110336 0.6875") << items;
  EXPECT_EQ(Last(items, "FCTC"), "valid 1137180672 400") << items;
  EXPECT_EQ(Last(items, "CSIM").substr(0, 8), "valid 0 ") << items;
  // The emulator printed its datagrams: the bad one too.
  const std::string sent = TEST_ReadFile(board + ".n2kgw.out");
  EXPECT_NE(sent.find("id=333 type=30 value=0xaa55a55a crc="), std::string::npos) << sent;
  EXPECT_NE(sent.find("id=0 type=0 value=0x00000000 crc=0x0000 src="), std::string::npos) << sent;
}

}  // namespace
