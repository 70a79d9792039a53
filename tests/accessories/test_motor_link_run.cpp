// One run of the unit with our motor (tools/motorpeer) in a network namespace of its own: the
// motor finds the unit by SLP, is found and authenticated, a steer request of the host verb reaches it as a deciphered
// command, and a silent motor is lost and its connection closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/net_unit.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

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

TEST(MotorLinkRun, FoundAuthenticatedSteeredAndLostWhenSilent) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
  if (TEST_Run({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip program";
  TEST_TwoNamespaces net("v", 9);
  ASSERT_TRUE(net.ok) << "could not make the namespaces and the veth pair";
  const std::string board = TEST_FreshBoard("-motor");
  NetUnit unit;
  ASSERT_TRUE(unit.start(board, {"TOLVIN_NETIF=" + net.ifA, "TOLVIN_VSYNC_HZ=0"}, {"ip", "netns", "exec", net.a}));
  // The motor reports for a while after its registration, then falls silent until it is lost.
  const std::string script = board + ".motor";
  std::ofstream(script) << "wait 12000\nsilent\nwait 60000\nquit\n";
  const std::string peer = (std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools" / "motorpeer").string();
  ChildResult motor;
  const std::string ip = std::filesystem::exists("/usr/sbin/ip") ? "/usr/sbin/ip" : "/sbin/ip";
  std::thread runner([&] {
    // No --unit: the motor finds the unit by its SLP advertisement.
    motor = TEST_RunProgram({ip, "netns", "exec", net.b, peer, "--bind", "10.231.9.2", "--port", "40000", script},
                            {"TOLVIN_NETIF=" + net.ifB, "TOLVIN_SLP_WAIT_MS=300"}, 120000);
  });
  EXPECT_TRUE(TEST_WaitFor("motor found", [&] { return Item(unit, board, "IPUF").rfind("valid 1 ", 0) == 0; }, 60000));
  EXPECT_EQ(Item(unit, board, "IPIP").substr(0, 16), "valid 182913282 ");  // 10.231.9.2
  EXPECT_TRUE(TEST_WaitFor("navigation allowed", [&] { return Item(unit, board, "IPNE").rfind("valid 1 ", 0) == 0; },
                           30000));
  // The motor reports its prop once the challenge is answered: the data key is in place.
  EXPECT_TRUE(TEST_WaitFor("status reports", [&] { return Item(unit, board, "IPRP").rfind("valid 1 ", 0) == 0; },
                           30000));
  EXPECT_TRUE(unit.ctl("vectro steer left"));
  EXPECT_TRUE(unit.ctl("vectro steer stop"));
  EXPECT_TRUE(TEST_WaitFor("motor lost", [&] { return Item(unit, board, "IPUF").rfind("valid 0 ", 0) == 0; }, 90000));
  runner.join();
  EXPECT_EQ(motor.status, 0) << motor.err;
  const std::string& out = motor.out;
  EXPECT_NE(out.find("unit 10.231.9.1:50944"), std::string::npos) << out;
  EXPECT_NE(out.find("rx 0x1C0002 REGISTER_ACK value=514"), std::string::npos) << out;
  EXPECT_NE(out.find("auth ok"), std::string::npos) << out;
  EXPECT_NE(out.find("rx 0x1C0027 COMMAND cmd 59 1 0 iv="), std::string::npos) << out;
  EXPECT_NE(out.find("rx 0x1C0027 COMMAND cmd 59 4 0 iv="), std::string::npos) << out;
  EXPECT_NE(out.find("closed"), std::string::npos) << out;
  EXPECT_EQ(unit.stop(), 2);  // the exit status of `term`
}

}  // namespace
