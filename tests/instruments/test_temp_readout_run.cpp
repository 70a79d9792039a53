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

namespace {

constexpr int kDeadlineMs = 180000;
constexpr U32 kItmp = 0x504D5449;  // "ITMP" as an item id
constexpr U32 kBtmp = 0x504D5442;  // "BTMP", the temperature readout
// The ends of the simulated swing, table entries 650 and 550, as the "item" verb prints them.
constexpr double kColdest = 12.69, kWarmest = 21.56;

struct ItemValue {
  bool valid = false;
  bool missing = true;
  U32 u32 = 0;
  double f = 0;
};

struct Unit {
  std::string board;
  ChildResult result;
  std::thread thread;
  // A normal run; or, with toSimulator, a run whose start-up is taken to the simulator by keys
  // once the splash takes them, as scripts/simulator.ctl does for scripts/run.
  Unit(const std::string& suffix, const std::string& scene, bool toSimulator) {
    board = TEST_FreshBoard(suffix);
    std::ofstream(board + ".scene") << scene;
    const std::vector<std::string> env = {"TOLVIN_SONAR_SCENE=" + board + ".scene", "TOLVIN_VSYNC_HZ=0"};
    if (toSimulator) {
      const std::string keys =
          "key tap MENU\nwait 1000\nkey tap UP\nwait 300\nkey tap DOWN\nwait 300\nkey tap RIGHT\nwait 2500\n"
          "key tap EXIT\nwait 4000\nkey tap EXIT\n";
      thread = std::thread([this, keys, env] {
        result = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), keys, env, kDeadlineMs + 60000);
      });
      return;
    }
    std::vector<std::string> environment = env;
    environment.push_back("TOLVIN_BOARD=" + board);
    const std::vector<std::string> argv = {TEST_UnitBinary(), "nodisclaimer"};
    thread = std::thread([this, argv, environment] { result = TEST_RunProgram(argv, environment, kDeadlineMs + 60000); });
  }
  bool Control(const std::string& line) {
    const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = line + "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
  }
  ItemValue Item(const std::string& id) {
    const size_t before = TEST_ReadFile(board + "/host/items.log").size();
    ItemValue v;
    if (!Control("item " + id)) return v;
    TEST_WaitFor("item " + id, [&] {
      const std::string log = TEST_ReadFile(board + "/host/items.log");
      const size_t at = log.find(" " + id + " ", before);
      const size_t end = at == std::string::npos ? at : log.find('\n', at);
      if (end == std::string::npos) return false;
      std::istringstream in(log.substr(at + id.size() + 2, end - at - id.size() - 2));
      std::string state;
      in >> state >> v.u32 >> v.f;
      v.valid = state == "valid";
      v.missing = state == "missing";
      return true;
    }, 30000);
    return v;
  }
  int End() {
    if (thread.joinable()) {
      TEST_WaitFor([&] { return Control("term"); }, 10000);
      thread.join();
    }
    return result.status;
  }
  ~Unit() { End(); }
};

TEST(TempReadoutRun, TheDefaultInputPublishesNothingAndAReadingOf2000Does) {
  Unit unit("-temp-normal", "depth 8.5\n", false);
  ASSERT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(unit.board + "/host/ctl"); }, 60000));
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
  ASSERT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(unit.board + "/host/ctl"); }, 60000));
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
