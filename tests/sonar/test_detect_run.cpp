// The unit's program detects its transducer at start through the host's simulated front end:
// with a scene, without one, and with a thermistor reading. The test drives the unit through
// its host-control FIFO once what it waits for shows in the board's logs.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

size_t s_count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A line written to the unit's host-control FIFO (FALSE while the FIFO is not there yet).
bool s_bControl(const std::string& board, const std::string& line) {
  int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text = line + "\n";
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// The unit on a fresh board, run on a thread; the test talks to it meanwhile.
struct RunningUnit {
  std::string board;
  ChildResult result;
  std::thread thread;
  RunningUnit(const std::string& suffix, const std::vector<std::string>& env, const std::vector<std::string>& args) {
    board = TEST_FreshBoard(suffix);
    std::vector<std::string> argv = {TEST_UnitBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> fullEnv = {"TOLVIN_BOARD=" + board, "TOLVIN_SONAR_PACE=none"};
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());
    thread = std::thread([this, argv, fullEnv] { result = TEST_RunProgram(argv, fullEnv, 120000); });
  }
  std::string Log(const char* name) const { return TEST_ReadFile(board + "/host/" + name); }
  // Asks for the items every half second until items.log holds want (or the deadline passes).
  bool WaitForItem(const std::string& ids, const std::string& want, int timeoutMs = 90000) {
    int asked = -1000;
    int waited = 0;
    return TEST_WaitFor(
        [&] {
          if (Log("items.log").find(want) != std::string::npos) return true;
          waited += 1;
          if (waited - asked >= 500 && s_bControl(board, "item " + ids)) asked = waited;
          return false;
        },
        timeoutMs);
  }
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

TEST(DetectRun, SceneGivesATransducerAndNormalRun) {
  std::string scene = TEST_FreshBoard("-scene-file") + "/lake.scene";
  std::ofstream(scene) << "# a lake\ndepth 8.5\nfish 3 2\nfish 5.5 1\n";
  RunningUnit unit("-scene", {"TOLVIN_SONAR_SCENE=" + scene}, {"nodisclaimer"});
  // The run state the start-up task publishes: 3 is normal run.
  EXPECT_TRUE(unit.WaitForItem("CCST", " CCST valid 3 "));
  EXPECT_TRUE(unit.WaitForItem("AD05 AD00 AD02 ITXD", " ITXD valid 1 "));
  ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2) << r.out;

  std::string sonar = unit.Log("sonar.log");
  // The detection's command and its seven reads (and the receive at the start of the run, of
  // the size last announced), then the ping task's first command.
  std::regex shape(R"(^\d+ open\n\d+ cmd ([0-9a-f]{234})\n(\d+ read 924 924\n){7,8}\d+ cmd )");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(sonar, m, shape, std::regex_constants::match_continuous)) << sonar;
  // The detection command over a zero-filled transfer buffer: one 200 kHz pulse of 10 cycles,
  // two empty slots, low power, 32 samples behind 256 noise values on receivers 1 and 2.
  const std::string command = std::string("00c800c8000a0002013200") + "0000000000000003003200" +
                              "0000000000000003003200" + "0100000001000000" + "00000000" + "20000000" + "0001" +
                              "fc01f50100" + std::string(120, '0') + "01";
  ASSERT_EQ(command.size(), 234u);
  EXPECT_EQ(m[1].str(), command);
  EXPECT_EQ(s_count(r.out, "]S_DETECT_bTransducerConnected: in here"), 1u) << r.out;
  EXPECT_EQ(s_count(r.out, "attempt #"), 6u) << r.out;
  EXPECT_NE(r.out.find("attempt #5 ping_energy"), std::string::npos);
  EXPECT_NE(r.out.find("]T_STARTUP_vStartSystem: run state 3"), std::string::npos) << r.out;
  std::string items = unit.Log("items.log");
  EXPECT_NE(items.find(" AD05 valid 35200 "), std::string::npos) << items;
  EXPECT_NE(items.find(" AD00 valid 65520 "), std::string::npos) << items;
  EXPECT_NE(items.find(" AD02 valid 65520 "), std::string::npos) << items;
}

TEST(DetectRun, WithoutASceneAFreshBoardGoesToBurnIn) {
  RunningUnit unit("-noscene", {"TOLVIN_SONAR_SCENE=", "TOLVIN_NO_AIN=1"}, {});
  EXPECT_TRUE(unit.WaitForItem("CCST", " CCST valid 2 "));
  EXPECT_TRUE(unit.WaitForItem("AD05 AD02", " AD02 missing"));
  ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(s_count(r.out, "H_COPROC_vInitialize(): Could not open adc input dev files, disabling adc input"), 3u)
      << r.out;
  EXPECT_EQ(s_count(r.out, "attempt #"), 10u) << r.out;
  EXPECT_NE(r.out.find("]T_STARTUP_vStartSystem: run state 2"), std::string::npos) << r.out;
  EXPECT_NE(unit.Log("items.log").find(" AD05 missing"), std::string::npos);
  // Ten test pings and the receive behind the command (the run's first receive may add one).
  const size_t reads = s_count(unit.Log("sonar.log"), " read 924 924");
  EXPECT_GE(reads, 11u);
  EXPECT_LE(reads, 12u);
}

TEST(DetectRun, ThermistorReadingAnswersAtTheFirstTestPing) {
  std::string scene = TEST_FreshBoard("-thermistor-file") + "/t.scene";
  std::ofstream(scene) << "transducer off\nain 2 2000\n";
  RunningUnit unit("-thermistor", {"TOLVIN_SONAR_SCENE=" + scene}, {});
  EXPECT_TRUE(unit.WaitForItem("AD02 ITXD", " ITXD valid 1 "));
  ChildResult r = unit.End();
  EXPECT_NE(r.out.find("]S_DETECT_bTransducerConnected: transducer detected (thermister)"), std::string::npos) << r.out;
  EXPECT_EQ(s_count(r.out, "attempt #"), 0u);
  EXPECT_NE(unit.Log("items.log").find(" AD02 valid 32000 "), std::string::npos);
}

}  // namespace
