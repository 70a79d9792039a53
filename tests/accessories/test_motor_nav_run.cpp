// One run of the unit with our motor (tools/motorpeer) navigating: a waypoint put on the board
// before the start, a go-to asked with the host verb reaches the motor as the waypoint's body, the
// motor's announcement makes the unit navigate, the verb's stop ends it through the motor's
// status change, and a track the motor uploads is on the board's flash afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/nv/nv_math.h"
#include "support/child_process.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

std::string Tool(const std::string& name) {
  return (std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools" / name).string();
}

// The item's line of `item ID` ("valid 1 ..."), "" when none came.
std::string Item(NetUnit& unit, const std::string& board, const std::string& id) {
  const std::string log = board + "/host/items.log";
  const size_t before = TEST_ReadFile(log).size();
  if (!unit.ctl("item " + id)) return "";
  std::string line;
  TEST_WaitFor([&] {
    const std::string text = TEST_ReadFile(log);
    if (text.size() <= before) return false;
    const size_t at = text.find(" " + id + " ", before);
    if (at == std::string::npos) return false;
    line = text.substr(at + 6, text.find('\n', at) - at - 6);
    return true;
  }, 5000);
  return line;
}

TEST(MotorNavRun, GoToOnTheMotorAndATrackFromIt) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("m", 11);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  const std::string board = TEST_FreshBoard("-motornav");
  // A waypoint at 25.5 N 80.25 W in the unit's store before it starts.
  const POSITION at{25.5, -80.25};
  POINT mm{0, 0};
  nv_DegrToMeter(&at, &mm);
  const std::string input = board + ".navedit";
  std::ofstream(input) << "wpt " << mm.x << " " << mm.y << " W1\n";
  const ChildResult edit = TEST_RunProgram({"/bin/sh", "-c", "exec \"$0\" < \"$NAV_INPUT\"", Tool("navedit")},
                                           {"TOLVIN_BOARD=" + board, "NAV_INPUT=" + input}, 60000);
  ASSERT_EQ(edit.status, 0) << edit.err;
  ASSERT_NE(edit.out.find("wpt "), std::string::npos) << edit.out;
  const size_t w = edit.out.find("wpt ") + 4;
  const std::string slot = edit.out.substr(w, edit.out.find_first_of("\r\n", w) - w);
  ASSERT_NE(slot, "none");

  NetUnit unit;
  ASSERT_TRUE(unit.start(board, {"TOLVIN_NETIF=" + net.ifA, "TOLVIN_VSYNC_HZ=0"}, {"ip", "netns", "exec", net.a}));
  // Once the unit has answered the challenge the motor uploads a track of 30 points.
  std::string track = "wait auth\nupload-track TRK1";
  for (int i = 0; i < 30; i++) track += " " + std::to_string(25.5 + i * 0.0002) + "," + std::to_string(-80.25 + i * 0.0002);
  const std::string script = board + ".motor";
  std::ofstream(script) << track << "\nwait 45000\nquit\n";
  ChildResult motor;
  const std::string ip = std::filesystem::exists("/usr/sbin/ip") ? "/usr/sbin/ip" : "/sbin/ip";
  std::thread runner([&] {
    motor = TEST_RunProgram({ip, "netns", "exec", net.b, Tool("motorpeer"), "--bind", "10.231.11.2", "--port", "40000",
                             "--unit", "10.231.11.1", script},
                            {"TOLVIN_NETIF=" + net.ifB}, 150000);
  });
  EXPECT_TRUE(TEST_WaitFor("navigation allowed", [&] { return Item(unit, board, "IPNE").rfind("valid 1 ", 0) == 0; },
                           60000));
  EXPECT_TRUE(TEST_WaitFor("status reports", [&] { return Item(unit, board, "IPRP").rfind("valid 1 ", 0) == 0; },
                           30000));
  // The go-to: the motor announces it back, the unit navigates to the waypoint.
  EXPECT_TRUE(unit.ctl("vectro goto " + slot));
  EXPECT_TRUE(TEST_WaitFor("go-to mode", [&] { return Item(unit, board, "IPMD").rfind("valid 5 ", 0) == 0; }, 20000));
  EXPECT_EQ(Item(unit, board, "IPNO").substr(0, 8), "valid 1 ");
  EXPECT_EQ(Item(unit, board, "IDWP").substr(0, 6 + slot.size() + 1), "valid " + slot + " ");
  // Stopped from the unit: the motor's status change 2 ends it.
  EXPECT_TRUE(unit.ctl("vectro stop"));
  EXPECT_TRUE(TEST_WaitFor("go-to ended", [&] { return Item(unit, board, "IPMD").rfind("valid 0 ", 0) == 0; }, 20000));
  EXPECT_EQ(Item(unit, board, "IPNO").substr(0, 8), "valid 0 ");
  runner.join();
  EXPECT_EQ(motor.status, 0) << motor.err;
  const std::string& out = motor.out;
  EXPECT_NE(out.find("rx 0x1C004F GOTO_WAYPOINT flags=00008000 name=\"W1\" lat=25.5"), std::string::npos) << out;
  EXPECT_NE(out.find("tx 0x1C004F GOTO_WAYPOINT flags=00000000 name=\"W1\""), std::string::npos) << out;
  EXPECT_NE(out.find("rx 0x1C0027 COMMAND cmd 12 0 0"), std::string::npos) << out;
  EXPECT_NE(out.find("rx 0x1C002F UPLOAD_RV_ACK flags=00000001 name=\"TRK1\""), std::string::npos) << out;
  EXPECT_EQ(unit.stop(), 2);
  // The track is on the board's flash with its 30 points.
  const ChildResult dump = TEST_RunProgram({Tool("navdump"), "--points", board + "/usr/tolvin"}, {}, 60000);
  EXPECT_NE(dump.out.find("count=30 "), std::string::npos) << dump.out;
  // Its points where they were sent: the first at 25.5 N 80.25 W (a Mercator metre apart at most).
  int points = 0;
  for (const std::string& line : TEST_Lines(dump.out)) {
    if (line.rfind("Q 0 ", 0) != 0) continue;
    if (points == 0) {
      int n = 0, i = 0, x = 0, y = 0;
      ASSERT_EQ(sscanf(line.c_str(), "Q %d %d %d %d", &n, &i, &x, &y), 4) << line;
      EXPECT_LE(std::abs(x - mm.x), 1) << line;
      EXPECT_LE(std::abs(y - mm.y), 1) << line;
    }
    points++;
  }
  EXPECT_EQ(points, 30) << dump.out;
  EXPECT_NE(dump.out.find("name=54524b310000000000000000 "), std::string::npos) << dump.out;  // "TRK1"
}

}  // namespace
