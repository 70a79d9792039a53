// One run of the unit in its normal run state (the built-in base map for the chart views, a GPS
// receiver on the internal port) with our motor (tools/motorpeer) on the network: MARK in chart
// view 40 saves the last waypoint, whose hot menu lists no motor choices while no motor is
// linked, position hold but no "Circle" with a motor of the older protocol, and "Circle" once a
// motor's start-up list says protocol 3 ("IP30"); choosing it opens the circle menu at the
// waypoint, and its "Clockwise" sends the motor the circle pattern around the waypoint at the
// "SPCR" radius, which the motor records. Every menu step is chosen from the "menu dump" verb's
// active line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/nv/nv_math.h"
#include "support/child_process.h"
#include "support/gps_receiver.h"
#include "support/menu_walk.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

constexpr int kSubnet = 14;

std::string Tool(const std::string& name) {
  return (std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools" / name).string();
}

// The motor in namespace ns, its script then standard input from /dev/null, its lines in out.
pid_t StartMotor(const std::string& ns, const std::vector<std::string>& args, const std::string& out) {
  const std::string ip = std::filesystem::exists("/usr/sbin/ip") ? "/usr/sbin/ip" : "/sbin/ip";
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (freopen(out.c_str(), "w", stdout) == nullptr || freopen("/dev/null", "r", stdin) == nullptr) _exit(127);
  dup2(fileno(stdout), 2);
  std::vector<std::string> all = {ip, "netns", "exec", ns, Tool("motorpeer")};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// A motor process of this test, ended when the test leaves (also on a failed assertion).
struct Motor {
  pid_t pid = -1;
  ~Motor() { end(); }
  void end() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// The choices of the "Waypoint" row's list in the open hot menu, in order (empty when the walk
// did not get there): UP until the list's first choice stays, then DOWN until the last one stays
// (the list does not wrap). The list is left open.
std::vector<std::string> WaypointChoices(TestMenuWalk& walk) {
  std::vector<std::string> choices;
  std::string up;  // the choice the last UP left, "" before
  bool top = false;
  const bool ok = walk.Walk([&](const std::vector<std::string>& f) -> std::string {
    if (f.size() < 5) return "MENU";
    if (f[1] != "hot") return "EXIT";
    if (f[3] != "Waypoint") return "DOWN";
    if (f[4] == "-") return "RIGHT";
    if (!top && f[4] != up) {
      up = f[4];
      return "UP";
    }
    top = true;
    if (std::find(choices.begin(), choices.end(), f[4]) != choices.end()) return "";
    choices.push_back(f[4]);
    return "DOWN";
  });
  return ok ? choices : std::vector<std::string>{};
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ",") + x;
  return s;
}

TEST(MotorCircleRun, CircleOnTheLastWaypointFollowsTheMotorsProtocolAndReachesTheMotor) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("c", kSubnet);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  const std::string sub = "10.231." + std::to_string(kSubnet) + ".";
  const std::string board = TEST_FreshBoard("-motorcircle");
  ASSERT_TRUE(TEST_InstallBaseMap(board));  // the chart views
  const std::string normal = std::string(TOLVIN_SOURCE_DIR) + "/scripts/normal.ctl";
  TestUnit unit(board, TEST_NetnsUnitArgv(net.a, {}),
                {"TOLVIN_NETIF=" + net.ifA, "TOLVIN_VSYNC_HZ=0", "TOLVIN_SCRIPT=" + normal}, 900000);
  ASSERT_TRUE(unit.WaitForControl()) << unit.Tail();
  // A GPS receiver on the internal port puts the boat at 25.5 N 80.25 W.
  TestGpsReceiver gps(board + "/host/ttyO1", "2530.000,N", "08015.000,W");
  ASSERT_TRUE(gps.ok());
  // Chart view 40; MARK saves a waypoint at the boat, the last one created.
  TestMenuWalk walk(unit, board + "/menu.txt");
  const TestItem mark = TEST_MarkInChartView(unit, walk);
  ASSERT_TRUE(mark.valid) << walk.Path() << unit.Tail();
  const POSITION at{25.5, -80.25};
  POINT mm{0, 0};
  nv_DegrToMeter(&at, &mm);

  // No motor: no motor choices.
  std::vector<std::string> none;
  EXPECT_TRUE(TEST_WaitFor("the last waypoint's list", [&] { return !(none = WaypointChoices(walk)).empty(); },
                           120000))
      << walk.Path();
  EXPECT_EQ(Join(none), "Edit,Delete,Go To,Target,Grid") << walk.Path();
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();

  // A motor of the older protocol (feature bits 1 and 2), then one of protocol 3 (bits 0 to 2).
  const std::string scriptPath = board + ".motor";
  std::ofstream(scriptPath) << "wait auth\nwait 600000\nquit\n";
  const auto startMotor = [&](const std::string& features, const std::string& port, const std::string& out) {
    return StartMotor(net.b,
                      {"--bind", sub + "2", "--port", port, "--unit", sub + "1", "--features", features, scriptPath},
                      out);
  };
  const std::string oldOut = board + ".motor2.out", newOut = board + ".motor3.out";
  Motor oldMotor{startMotor("6", "40000", oldOut)};
  ASSERT_GT(oldMotor.pid, 0);
  EXPECT_TRUE(TEST_WaitFor("navigation allowed", [&] { return unit.Item("IPNE", 5000).u32 == 1; }, 120000))
      << TEST_ReadFile(oldOut);
  // The older motor: position hold, no "Circle".
  std::vector<std::string> before;
  EXPECT_TRUE(TEST_WaitFor(
      "the last waypoint's list with the motor's choices",
      [&] {
        before = WaypointChoices(walk);
        return std::find(before.begin(), before.end(), "Keepfix") != before.end();
      },
      120000))
      << Join(before) << "\n" << walk.Path();
  EXPECT_EQ(Join(before), "Edit,Delete,Go To,Keepfix,Target,Grid") << walk.Path();
  EXPECT_EQ(unit.Item("IP30").u32, 0u);
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  oldMotor.end();
  EXPECT_TRUE(TEST_WaitFor("the older motor gone", [&] { return unit.Item("IPUF", 5000).u32 == 0; }, 120000));

  Motor motor{startMotor("7", "40001", newOut)};
  ASSERT_GT(motor.pid, 0);
  EXPECT_TRUE(TEST_WaitFor("protocol 3", [&] { return unit.Item("IP30", 5000).u32 == 1; }, 120000))
      << TEST_ReadFile(newOut);
  EXPECT_TRUE(TEST_WaitFor("navigation allowed", [&] { return unit.Item("IPNE", 5000).u32 == 1; }, 60000));
  std::vector<std::string> after;
  EXPECT_TRUE(TEST_WaitFor(
      "Circle offered",
      [&] {
        after = WaypointChoices(walk);
        return std::find(after.begin(), after.end(), "Circle") != after.end();
      },
      120000))
      << Join(after) << "\n" << walk.Path();
  EXPECT_EQ(Join(after), "Edit,Delete,Go To,Keepfix,Circle,Target,Grid") << walk.Path();

  // Choose it: the circle menu opens; its "Clockwise" starts the circle.
  const bool chosen = walk.Walk([&](const std::vector<std::string>& f) -> std::string {
    if (f.size() >= 5 && f[1] == "floating" && f[2] == "Circle") return "";
    if (f.size() < 5) return "MENU";
    if (f[1] != "hot") return "EXIT";
    if (f[3] != "Waypoint") return "DOWN";
    if (f[4] == "-") return "RIGHT";
    if (f[4] == "Circle") return "RIGHT";
    // The list does not wrap: up from a choice below "Circle", down from one above it.
    const auto here = std::find(after.begin(), after.end(), f[4]);
    const auto circle = std::find(after.begin(), after.end(), "Circle");
    return here != after.end() && here > circle ? "UP" : "DOWN";
  });
  ASSERT_TRUE(chosen) << walk.Path() << unit.Tail();
  const TestItem radius = unit.Item("SPCR");
  ASSERT_TRUE(radius.valid);
  ASSERT_TRUE(walk.Walk([&](const std::vector<std::string>& f) -> std::string {
    if (f.size() < 5 || f[1] != "floating" || f[2] != "Circle") return "";
    return f[3] == "Clockwise" ? "RIGHT" : "DOWN";
  })) << walk.Path();
  // The motor records the pattern: clockwise (1), centred on the mark at the boat (within a metre
  // of its Mercator position), the "SPCR" radius in centimetres.
  std::string pattern;
  EXPECT_TRUE(TEST_WaitFor(
      "the pattern at the motor",
      [&] {
        const std::string text = TEST_ReadFile(newOut);
        const size_t p = text.find("PATTERN_MODE ");
        if (p == std::string::npos) return false;
        pattern = text.substr(p, text.find('\n', p) - p);
        return true;
      },
      60000))
      << TEST_ReadFile(newOut).substr(0, 20000);
  unsigned type = 9, cm = 0;
  int cx = 0, cy = 0, direction = 0;
  ASSERT_EQ(sscanf(pattern.c_str(), "PATTERN_MODE type=%u radius=%u centre=%d,%d direction=%d", &type, &cm, &cx, &cy,
                   &direction),
            5)
      << pattern;
  EXPECT_EQ(type, 0u) << pattern;
  EXPECT_EQ(cm, static_cast<unsigned>(radius.f * 100)) << pattern;
  EXPECT_LE(std::abs(cx - mm.x), 1) << pattern << " " << mm.x;
  EXPECT_LE(std::abs(cy - mm.y), 1) << pattern << " " << mm.y;
  EXPECT_EQ(direction, 1) << pattern;
  motor.end();
  EXPECT_EQ(unit.Stop(), 2);
}

}  // namespace
