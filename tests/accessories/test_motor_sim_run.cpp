// In the running unit (simulator): the link task stands up the simulated trolling motor; with
// "Vectro Navigation" on, its settings and the stow row join the menus; "vectro stow" and
// "vectro deploy" take their ten ticks; the bypass toggles and gives the old thrust back; the
// motor steers and holds at the boat; with
// "Vectro Controls" on in the sonar view and the panel as the active pane, a ZOOM_IN tap raises
// the propeller speed by one step.
#include <gtest/gtest.h>

#include <chrono>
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
  const std::string items = board + "/host/items.log";
  const std::string seven = std::to_string(FLOAT_7_0);
  // Each step waits for what the unit shows, with deadlines: the motor's menus in a `menu dump`,
  // the heading after the steering, the propeller speed after the ZOOM_IN tap (tapped again
  // while the speed stays, at most three times: the panel may not hold the keys yet).
  enum { SPLASH, MOTOR, MENUS, STEER, PANEL, DONE } phase = SPLASH;
  auto last = [&](const char* id) {
    const std::vector<long long> v = TEST_ItemValues(TEST_ReadFile(items), id);
    return v.empty() ? -1 : v.back();
  };
  using Clock = std::chrono::steady_clock;
  Clock::time_point since{}, tapped{};
  int tries = 0;
  long long heading = -1;
  auto next = [&](const std::string& out) -> std::string {
    const Clock::time_point now = Clock::now();
    switch (phase) {
      case SPLASH:
        for (const std::string& text : TEST_SplashTakesKeys())
          if (out.find(text) == std::string::npos) return "";
        phase = MOTOR;
        return TEST_SimulatorStartScript() +
               "await item IPUF = 1 60000\n"
               "await item IPPT = " + seven + " 30000\n"
               "item IPUF IPMT IPMS IPVR IP30 IPJG IPPT\n"
               "item set SINE 1\n"
               "await item IPNE = 1 30000\n"
               "menu dump " + menus + "\n";
      case MOTOR:
        // The settings and the stow row join the menus once "Vectro Navigation" is on.
        if (TEST_ReadFile(menus).find("Stow Ostrane") == std::string::npos) {
          if (now - since < std::chrono::milliseconds(500)) return "";
          if (++tries > 120) {
            phase = DONE;
            return "term\n";
          }
          since = now;
          return "menu dump " + menus + "\n";
        }
        phase = MENUS;
        return "vectro stow\n"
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
               "await item IPPT = " + seven + " 10000\n"
               "item IPHS IPPT\n"
               "item IPMH\n";
      case MENUS:
        // Steering right from the heading read (if any): held until the heading has moved on,
        // then stopped.
        if (TEST_ReadFile(items).find(" IPMH ") == std::string::npos) return "";
        heading = last("IPMH");
        phase = STEER;
        return "vectro steer right\n" +
               (heading < 0 ? std::string("await item IPMH >= 0 10000\n")
                            : "await item IPMH != " + std::to_string(heading) + " 10000\n") +
               "vectro steer stop\n"
               "item IPMH\n"
               "vectro cmd 16\n"
               "await item IPSL != 65535 10000\n"
               "await item IPPT = 0 10000\n"
               "item IPSL SWID IPRP\n"
               "vectro cmd 18\n"
               "await item IPSL = 65535 10000\n"
               "await item IPPT = " + seven + " 10000\n"
               "item IPSL\n"
               "item set CVEW 21\n"
               "item set SO01 21\n"
               "await item CVAS = 5 10000\n"
               "item CVAS\n";
      case STEER:
        if (TEST_ItemValues(TEST_ReadFile(items), "CVAS").empty()) return "";
        phase = PANEL;
        since = tapped = now;
        tries = 1;
        return "key tap ZOOM_IN 150\nitem IPPT\n";
      case PANEL: {
        // Asked every 250 ms; the tap is given again after 5 s without the step.
        if (last("IPPT") == FLOAT_7_5 || (tries >= 3 && now - tapped > std::chrono::seconds(5))) {
          phase = DONE;
          return "item CVAS\nterm\n";
        }
        if (now - since < std::chrono::milliseconds(250)) return "";
        since = now;
        if (now - tapped < std::chrono::seconds(5)) return "item IPPT\n";
        tapped = now;
        tries++;
        return "key tap ZOOM_IN 150\nitem IPPT\n";
      }
      case DONE:
        return "";
    }
    return "";
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {}, 300000);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  const std::string logged = TEST_ReadFile(items);
  auto values = [&](const char* id) { return TEST_ItemValues(logged, id); };
  // The motor the simulator stands up.
  const std::vector<std::pair<const char*, long long>> first = {{"IPUF", 1}, {"IPMT", 3}, {"IPVR", 1},
                                                                {"IP30", 1}, {"IPJG", 0}};
  for (const auto& [id, want] : first) {
    ASSERT_FALSE(values(id).empty()) << id << logged;
    EXPECT_EQ(values(id).front(), want) << id;
  }
  // IPMS: deployed, stowing, stowed, deploying, deployed.
  EXPECT_EQ(values("IPMS"), (std::vector<long long>{3, 4, 1, 2, 3})) << logged;
  // IPPL: locked at once when stowing, still when stowed, free when deployed again.
  EXPECT_EQ(values("IPPL"), (std::vector<long long>{1, 1, 0})) << logged;
  EXPECT_EQ(values("IPHS"), (std::vector<long long>{1, 0})) << logged;
  // IPPT: 7.0 at the start, 10.0 (thrust 20) while the bypass is on, 7.0 again; after the
  // ZOOM_IN taps 7.0 while one was not taken, then 7.5 - one step, never two.
  const std::vector<long long> ippt = values("IPPT");
  ASSERT_GE(ippt.size(), 4u) << logged;
  EXPECT_EQ(ippt[0], FLOAT_7_0);
  EXPECT_EQ(ippt[1], 0x41200000);
  for (size_t i = 2; i + 1 < ippt.size(); i++) EXPECT_EQ(ippt[i], FLOAT_7_0) << i << logged;
  EXPECT_EQ(ippt.back(), FLOAT_7_5) << logged;
  // Steering right: steps of 20 tenths (the first at once).
  ASSERT_FALSE(values("IPMH").empty()) << logged;
  EXPECT_GE(values("IPMH").back(), 20);
  EXPECT_EQ(values("IPMH").back() % 20, 0);
  // A hold at the boat: its waypoint's slot, "SWID" 1, the prop on; stopped: no slot.
  const std::vector<long long> ipsl = values("IPSL");
  ASSERT_EQ(ipsl.size(), 2u) << logged;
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
