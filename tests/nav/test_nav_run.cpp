// The running unit in the simulator: the run system publishes the simulated fix, the NMEA
// task's GPS detection starts the navigation tick, and the boat sails north on the first leg of
// its square, as the host-control verb "item" reads it back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "support/child_process.h"
#include "core/types.h"
#include "support/unit_run.h"

namespace {

// "<ms> <ID> valid <u32> <f32>" lines: per id, every (u32, f32) in order.
std::map<std::string, std::vector<std::pair<long long, double>>> s_items(const std::string& text) {
  std::map<std::string, std::vector<std::pair<long long, double>>> out;
  std::istringstream in(text);
  std::string ms, id, state;
  long long u = 0;
  double f = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    if (l >> ms >> id >> state >> u >> f && state == "valid") out[id].push_back({u, f});
  }
  return out;
}

TEST(NavRun, SimulatedBoatSailsNorthOnTheFirstLeg) {
  const std::string board = TEST_FreshBoard("-navrun");
  std::ifstream sim(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl");
  std::stringstream script;
  script << sim.rdbuf();
  script << "wait 30000\nitem ILAT ILON ISOG IHDG IPFI CCST\nwait 12000\nitem ILAT ILON ISOG IHDG IPFI CCST\nterm\n";
  const ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), script.str(), {"TOLVIN_VSYNC_HZ=0"}, 240000);
  ASSERT_FALSE(r.timedOut);
  auto items = s_items(TEST_ReadFile(board + "/host/items.log"));
  for (const char* id : {"ILAT", "ILON", "ISOG", "IPFI", "CCST"}) ASSERT_EQ(items[id].size(), 2u) << id;
  EXPECT_EQ(items["IPFI"][1].first, 2);
  EXPECT_EQ(items["CCST"][1].first, 4);
  const long long north = static_cast<S32>(items["ILAT"][1].first) - static_cast<S32>(items["ILAT"][0].first);
  const long long east = static_cast<S32>(items["ILON"][1].first) - static_cast<S32>(items["ILON"][0].first);
  EXPECT_GT(north, 0);
  EXPECT_LE(north, 12 * 2.5 * 1.2 + 2);  // at most 2.5 m/s, Mercator scale about 1.1 at 25 N
  EXPECT_LT(std::llabs(east), north);
  EXPECT_GT(items["ISOG"][1].second, 0.0);
  EXPECT_LE(items["ISOG"][1].second, 2.5 + 1e-6);
}

}  // namespace
