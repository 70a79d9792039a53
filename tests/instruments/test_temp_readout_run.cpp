// The water temperature in the unit's program. In a normal run the transducer's thermistor on the
// simulated front end's input 2 reads its default 4095 (raw 65520, the table's last entry,
// -65.0 degrees), which is no water temperature and publishes nothing; once the input reads
// 2000 (raw 32000) the task publishes 26.04 degrees as the transducer's and the primary
// temperature, the sensor is found and the readout selector names the primary temperature. In
// the simulator (entered from the splash by the keys of the script scripts/run uses) the
// readings of the input are ignored: the simulated water swings between 12.69 and 21.56
// degrees, the readout selector names the primary temperature and an info box shows it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

constexpr int kDeadlineMs = 180000;
constexpr U32 kItmp = 0x504D5449;  // "ITMP" as an item id
constexpr U32 kBtmp = 0x504D5442;  // "BTMP", the temperature readout
// The ends of the simulated swing, table entries 650 and 550, as the "item" verb prints them.
constexpr double kColdest = 12.69, kWarmest = 21.56;

using ItemValue = TestItem;

// A normal run; or, with toSimulator, a run whose start-up is taken to the simulator by the
// keys of scripts/simulator.ctl, the host script scripts/run uses.
struct Unit : TestUnit {
  Unit(const std::string& suffix, const std::string& scene, bool toSimulator)
      : TestUnit(s_board(suffix, scene, toSimulator), toSimulator ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{TEST_UnitBinary(), "nodisclaimer"},
                 s_env(suffix, toSimulator), kDeadlineMs + 60000) {}
  // A fresh board with the scene beside it (and the simulator script when asked for).
  static std::string s_board(const std::string& suffix, const std::string& scene, bool toSimulator) {
    const std::string board = TEST_FreshBoard(suffix);
    std::ofstream(board + ".scene") << scene;
    if (toSimulator) std::ofstream(board + ".ctl") << TEST_SimulatorScript();
    return board;
  }
  static std::vector<std::string> s_env(const std::string& suffix, bool toSimulator) {
    const std::string board = s_boardPath(suffix);
    std::vector<std::string> env = {"TOLVIN_SONAR_SCENE=" + board + ".scene", "TOLVIN_VSYNC_HZ=0"};
    if (toSimulator) env.push_back("TOLVIN_SCRIPT=" + board + ".ctl");
    return env;
  }
  static std::string s_boardPath(const std::string& suffix) {
    const char* base = getenv("TOLVIN_BOARD");
    return std::filesystem::absolute(std::string(base != nullptr ? base : "board") + suffix);
  }
  int End() { return Stop(); }
};

TEST(TempReadoutRun, TheDefaultInputPublishesNothingAndAReadingOf2000Does) {
  Unit unit("-temp-normal", "depth 8.5\n", false);
  ASSERT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(unit.board + "/host/ctl"); }, 180000));
  ASSERT_TRUE(TEST_WaitFor("run state 3", [&] { return unit.Item("CCST").u32 == 3; }, kDeadlineMs));
  // The input's reading is in the data store, and the task has had it since its start.
  ASSERT_TRUE(TEST_WaitFor("the input's reading", [&] {
    const ItemValue raw = unit.Item("AD02");
    return raw.valid && raw.u32 == 65520;
  }, kDeadlineMs));
  EXPECT_TRUE(unit.Item("ITMT").missing);
  EXPECT_TRUE(unit.Item("ITMP").missing);
  EXPECT_TRUE(unit.Item("IFTS").missing) << "no sensor found";

  ASSERT_TRUE(unit.Control("sonar ain 2 2000"));
  ItemValue t;
  EXPECT_TRUE(TEST_WaitFor("26.04 degrees", [&] {
    t = unit.Item("ITMT");
    return t.valid && t.f == 26.04;
  }, kDeadlineMs)) << t.f;
  const ItemValue primary = unit.Item("ITMP"), found = unit.Item("IFTS"), selector = unit.Item("BTMP");
  EXPECT_TRUE(primary.valid && primary.f == 26.04) << primary.f;
  EXPECT_TRUE(found.valid && found.u32 == 1);
  EXPECT_TRUE(selector.valid && selector.u32 == kItmp) << selector.u32;
  EXPECT_EQ(unit.End(), 2);
}

TEST(TempReadoutRun, TheSimulatorSwingsTheWater) {
  // A reading of 2000 on the input would be 26.04 degrees: the simulator does not use it.
  Unit unit("-temp-sim", "ain 2 2000\n", true);
  ASSERT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(unit.board + "/host/ctl"); }, 180000));
  ASSERT_TRUE(TEST_WaitFor("the simulator", [&] { return unit.Item("CCST").u32 == 4; }, kDeadlineMs));
  // Until the first simulated reading the item may still hold the normal start's 26.04; from
  // then on the readings move through the swing and every one lies within it.
  std::set<double> seen;
  std::vector<double> outside;
  EXPECT_TRUE(TEST_WaitFor("three simulated temperatures", [&] {
    const ItemValue t = unit.Item("ITMT");
    const bool inSwing = t.valid && t.f >= kColdest && t.f <= kWarmest;
    if (inSwing) seen.insert(t.f);
    if (!inSwing && !seen.empty()) outside.push_back(t.valid ? t.f : -1000);
    return seen.size() >= 3;
  }, kDeadlineMs));
  EXPECT_TRUE(outside.empty()) << outside.front();
  // The primary temperature is the simulated one too.
  const ItemValue primary = unit.Item("ITMP");
  EXPECT_TRUE(primary.valid && primary.f >= kColdest && primary.f <= kWarmest) << primary.f;
  // The readout's selector names the primary temperature, and an info box shows the readout.
  const ItemValue selector = unit.Item("BTMP");
  EXPECT_TRUE(selector.valid && selector.u32 == kItmp) << selector.u32;
  std::string boxes;
  for (const char* box : {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5"}) {
    const ItemValue v = unit.Item(box);
    if (v.valid && v.u32 == kBtmp) boxes += box;
  }
  EXPECT_FALSE(boxes.empty()) << "no info box shows the temperature readout";
  EXPECT_EQ(unit.End(), 2);
}

}  // namespace
