// In the running unit (simulator): the link task stands up the simulated trolling motor; with
// "Vectro Navigation" on, its settings and the stow row join the menus; "vectro stow" and
// "vectro deploy" take their ten ticks; the bypass toggles and gives the old thrust back; the
// motor steers and holds at the boat; with
// "Vectro Controls" on in the sonar view and the panel as the active pane, a ZOOM_IN tap raises
// the propeller speed by one step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

constexpr long long FLOAT_7_0 = 0x40E00000;  // 7.0f
constexpr long long FLOAT_7_5 = 0x40F00000;  // 7.5f

TEST(MotorSimRun, SimulatedMotorStowsDeploysAndTakesThePanelsKeys) {
  const std::string board = TEST_FreshBoard("-motor-sim");
  const std::string menus = board + "/menus.txt";
  bool started = false, sent = false;
  auto next = [&](const std::string& out) -> std::string {
    if (!started) {
      for (const std::string& text : TEST_SplashTakesKeys())
        if (out.find(text) == std::string::npos) return "";
      started = true;
      return TEST_SimulatorStartScript();
    }
    if (sent) return "";
    sent = true;
    return "await item IPUF = 1 60000\n"
           "await item IPPT = " + std::to_string(FLOAT_7_0) + " 30000\n"
           "item IPUF IPMT IPMS IPVR IP30 IPJG IPPT\n"
           "item set SINE 1\n"
           "await item IPNE = 1 30000\n"
           "wait 1500\n"
           "menu dump " + menus + "\n"
           "vectro stow\n"
           "await item IPMS = 4 10000\n"
           "item IPMS IPPL\n"
           "await item IPMS = 1 30000\n"
           "item IPMS IPPL\n"
           "vectro deploy\n"
           "await item IPMS = 2 10000\n"
           "item IPMS\n"
           "await item IPMS = 3 30000\n"
           "item IPMS IPPL\n"
           "vectro bypass\n"
           "await item IPHS = 1 10000\n"
           "item IPHS IPPT\n"
           "vectro bypass\n"
           "await item IPHS = 0 10000\n"
           "await item IPPT = " + std::to_string(FLOAT_7_0) + " 10000\n"
           "item IPHS IPPT\n"
           "vectro steer right\n"
           "wait 600\n"
           "vectro steer stop\n"
           "wait 500\n"
           "item IPMH\n"
           "vectro cmd 16\n"
           "await item IPSL != 65535 10000\n"
           "await item IPPT = 0 10000\n"
           "item IPSL SWID IPRP\n"
           "vectro cmd 18\n"
           "await item IPSL = 65535 10000\n"
           "await item IPPT = " + std::to_string(FLOAT_7_0) + " 10000\n"
           "item IPSL\n"
           "item set CVEW 21\n"
           "item set SO01 21\n"
           "await item CVAS = 5 10000\n"
           "wait 1000\n"
           "key tap ZOOM_IN 150\n"
           "await item IPPT = " + std::to_string(FLOAT_7_5) + " 10000\n"
           "item IPPT CVAS\n"
           "term\n";
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {}, 300000);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  auto values = [&](const char* id) { return TEST_ItemValues(items, id); };
  // The motor the simulator stands up.
  const std::vector<std::pair<const char*, long long>> first = {{"IPUF", 1}, {"IPMT", 3}, {"IPVR", 1},
                                                                {"IP30", 1}, {"IPJG", 0}};
  for (const auto& [id, want] : first) {
    ASSERT_FALSE(values(id).empty()) << id << items;
    EXPECT_EQ(values(id).front(), want) << id;
  }
  // IPMS: deployed, stowing, stowed, deploying, deployed.
  EXPECT_EQ(values("IPMS"), (std::vector<long long>{3, 4, 1, 2, 3})) << items;
  // IPPL: locked at once when stowing, still when stowed, free when deployed again.
  EXPECT_EQ(values("IPPL"), (std::vector<long long>{1, 1, 0})) << items;
  EXPECT_EQ(values("IPHS"), (std::vector<long long>{1, 0})) << items;
  const std::vector<long long> ippt = values("IPPT");
  ASSERT_EQ(ippt.size(), 4u) << items;
  EXPECT_EQ(ippt[0], FLOAT_7_0);
  EXPECT_EQ(ippt[1], 0x41200000);  // 10.0: thrust 20 while the bypass is on
  EXPECT_EQ(ippt[2], FLOAT_7_0);
  EXPECT_EQ(ippt[3], FLOAT_7_5);
  // Steering right: 20 tenths at once, then every 250 ms while held.
  ASSERT_FALSE(values("IPMH").empty()) << items;
  EXPECT_GE(values("IPMH").back(), 20);
  EXPECT_EQ(values("IPMH").back() % 20, 0);
  // A hold at the boat: its waypoint's slot, "SWID" 1, the prop on; stopped: no slot.
  const std::vector<long long> ipsl = values("IPSL");
  ASSERT_EQ(ipsl.size(), 2u) << items;
  EXPECT_NE(ipsl[0], 0xFFFF);
  EXPECT_EQ(ipsl[1], 0xFFFF);
  EXPECT_EQ(values("SWID"), std::vector<long long>{1});
  EXPECT_EQ(values("IPRP"), std::vector<long long>{1});
  // The menus with "Vectro Navigation" on.
  const std::string dump = TEST_ReadFile(menus);
  for (const char* row : {"Vectro Navigation", "Auto upload Data", "Vectro Pre-Arrival Alarm", "BackTrack Distance",
                          "Arrival Mode", "Stow Ostrane"}) {
    EXPECT_NE(dump.find(row), std::string::npos) << row << "\n" << dump;
  }
  EXPECT_NE(r.out.find("motor link: simulated motor switched on"), std::string::npos);
}

}  // namespace
