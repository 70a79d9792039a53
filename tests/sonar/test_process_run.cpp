// The unit's program publishes the depth its process task finds: in a normal run with the host
// front end's scene (the ping task then pings for that depth instead of searching), after a
// change of the scene's depth, and in the simulator replaying the built-in recording.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

bool s_bControl(const std::string& board, const std::string& line) {
  int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

struct RunningUnit {
  std::string board;
  ChildResult result;
  std::thread thread;
  RunningUnit(const std::string& suffix, const std::vector<std::string>& env, const std::vector<std::string>& args,
              const std::function<void(const std::string&)>& prepare = nullptr) {
    board = TEST_FreshBoard(suffix);
    if (prepare) prepare(board);
    std::vector<std::string> argv = {TEST_UnitBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> fullEnv = {"TOLVIN_BOARD=" + board, "TOLVIN_SONAR_PACE=none"};
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());
    thread = std::thread([this, argv, fullEnv] { result = TEST_RunProgram(argv, fullEnv, 240000); });
  }
  std::string Log(const char* name) const { return TEST_ReadFile(board + "/host/" + name); }
  ChildResult End() {
    TEST_WaitFor([&] { return s_bControl(board, "term"); }, 10000);
    thread.join();
    return result;
  }
  // A test that ends early (a failed ASSERT, an exception) ends the unit too: a thread still
  // running when it is destroyed would end the whole test program instead.
  ~RunningUnit() {
    if (thread.joinable()) End();
  }
};

// The newest line of each item in items.log: "<ms> <ID> valid <u32> <f32>".
struct Item {
  bool valid = false;
  double value = 0;
};
Item s_Newest(const std::string& items, const std::string& id) {
  Item it;
  std::istringstream in(items);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream one(line);
    std::string ms, name, state;
    unsigned long bits = 0;
    double f = 0;
    if (!(one >> ms >> name >> state) || name != id) continue;
    it = Item{};
    if (state == "valid" && one >> bits >> f) it = Item{true, f};
  }
  return it;
}

// Asks for the items every 500 ms until the newest reading passes the test.
bool s_WaitForItems(RunningUnit& unit, const std::string& ids, const std::function<bool(const std::string&)>& done,
                    int timeoutMs) {
  int polls = 0;
  return TEST_WaitFor(
      [&] {
        if (polls++ % 500 == 0) s_bControl(unit.board, "item " + ids);
        return done(unit.Log("items.log"));
      },
      timeoutMs);
}

// Two sample periods of depth: 2 x 26 us x c / 2.
constexpr double kTolerance = 2 * 26e-6 * 1463 / 2;

unsigned s_Byte(const std::string& hex, unsigned k) {
  return static_cast<unsigned>(std::stoul(hex.substr(2 * k, 2), nullptr, 16));
}
unsigned s_U32(const std::string& hex, unsigned k) {
  return s_Byte(hex, k) | s_Byte(hex, k + 1) << 8 | s_Byte(hex, k + 2) << 16 | s_Byte(hex, k + 3) << 24;
}
// The sample count of the last command the ping task sent.
unsigned s_LastCommandSamples(const std::string& log) {
  std::istringstream in(log);
  std::string line;
  unsigned samples = 0;
  while (std::getline(in, line)) {
    std::istringstream one(line);
    std::string ms, what, hex;
    if (one >> ms >> what >> hex && what == "cmd") samples = std::max(s_U32(hex, 45), s_U32(hex, 56 + 45));
  }
  return samples;
}
unsigned s_SamplesFor(double metres) { return static_cast<unsigned>((std::trunc(metres * 2e6 / 1463) + 13) / 26); }

TEST(ProcessRun, TheNormalRunPublishesTheSceneDepthAndFollowsItsChange) {
  const std::string scene = TEST_FreshBoard("-process-scene") + "/lake.scene";
  std::ofstream(scene) << "depth 8.5\n";
  RunningUnit unit("-process", {"TOLVIN_SONAR_SCENE=" + scene}, {"nodisclaimer"});
  const std::string ids = "IDEP IDE2 ITWE ITVE";
  const auto near = [](double want) {
    return [want](const std::string& items) {
      const Item d = s_Newest(items, "IDEP");
      return d.valid && std::fabs(d.value - want) <= kTolerance;
    };
  };
  const bool found = s_WaitForItems(unit, ids, near(8.5), 120000);
  EXPECT_TRUE(found) << unit.Log("items.log");
  if (found) {
    // The second depth item follows the first in its own update: it is read until it holds the
    // scene's depth (on a loaded machine a column without its bottom may publish 0 in between).
    Item ide2;
    const bool second = s_WaitForItems(unit, ids, [&ide2](const std::string& items) {
      ide2 = s_Newest(items, "IDE2");
      return ide2.valid && std::fabs(ide2.value - 8.5) <= kTolerance;
    }, 30000);
    EXPECT_TRUE(second) << "IDE2 " << ide2.valid << " " << ide2.value << "\n" << unit.Log("items.log");
    // The live-charting bottom model: bottom hardness and vegetation once enough 200 kHz pings
    // were smoothed.
    const auto bottomType = [](const std::string& items) {
      return s_Newest(items, "ITWE").value > 0.0 && s_Newest(items, "ITVE").value > 0.0;
    };
    EXPECT_TRUE(s_WaitForItems(unit, ids, bottomType, 30000)) << unit.Log("items.log");
    for (const char* id : {"ITWE", "ITVE"}) {
      const Item it = s_Newest(unit.Log("items.log"), id);
      EXPECT_TRUE(it.valid) << id;
      EXPECT_GT(it.value, 0.0) << id;
    }
    // The search has stopped: for a depth of 8.5 m the ping task listens to N x (1 + its ping
    // factor, 1.221 to 1.398), N the larger of 10 m and the displayed lower range ("CSLD").
    int polls = 0;
    unsigned n = 0;
    double N = 10.0;
    EXPECT_TRUE(TEST_WaitFor(
        [&] {
          if (polls++ % 500 == 0) s_bControl(unit.board, "item CSLD");
          const Item lower = s_Newest(unit.Log("items.log"), "CSLD");
          N = std::max(10.0, lower.valid ? lower.value : 0.0);
          n = s_LastCommandSamples(unit.Log("sonar.log"));
          return n >= s_SamplesFor(N * 2.221) && n <= s_SamplesFor(N * 2.398);
        },
        30000))
        << n << " samples, N " << N;
    EXPECT_TRUE(s_bControl(unit.board, "sonar depth 15.3"));
    EXPECT_TRUE(s_WaitForItems(unit, ids, near(15.3), 60000)) << unit.Log("items.log");
  }
  const ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(r.out.find("Couldn't return descriptor"), std::string::npos) << r.out;
}

TEST(ProcessRun, TheSimulatorPublishesTheRecordingsDepths) {
  const std::string script = TEST_FreshBoard("-process-sim-script") + "/sim.ctl";
  std::ofstream(script) << TEST_SimulatorStartScript();
  RunningUnit unit("-process-sim", {"TOLVIN_SCRIPT=" + script}, {}, [](const std::string& board) {
    const std::filesystem::path from = std::filesystem::path(TEST_UnitBinary()).parent_path() / "generated/sonar/SONARSIM";
    std::filesystem::create_directories(board + "/usr/tolvin/SONARSIM");
    for (const char* f : {"DIREV2.SON", "DIREV2.IDX"})
      std::filesystem::copy_file(from / f, board + "/usr/tolvin/SONARSIM/" + f);
  });
  // The recording's scene runs between 3 and 9.5 m: several readings, all within it.
  std::vector<double> seen;
  s_WaitForItems(
      unit, "IDEP",
      [&](const std::string& items) {
        const Item d = s_Newest(items, "IDEP");
        if (d.valid && (seen.empty() || seen.back() != d.value)) seen.push_back(d.value);
        return seen.size() >= 5;
      },
      120000);
  EXPECT_GE(seen.size(), 5u) << unit.Log("items.log");
  for (double d : seen) {
    EXPECT_GE(d, 3.0 - kTolerance);
    EXPECT_LE(d, 9.5 + kTolerance);
  }
  const ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2) << r.out;
}

}  // namespace
