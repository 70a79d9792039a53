// scripts/simulator.ctl, the start script of scripts/run and of the run tests, brings the unit
// to the simulator however slowly the machine runs it. Here every host step comes late
// (TOLVIN_SLOW_MS: each script line, key press, ping and frame), and a transducer is found, so
// that a script racing the start-up's timed windows loses: the start-up menu offers "Normal"
// and starts it by itself 5 s after its last key, and without a key the system starts 8 s
// after the start sequence began. At 3 s per step the earlier script, which pressed MENU, UP,
// DOWN and RIGHT through the start-up menu, started the normal run (run state 3) and waited
// out its deadlines; with a few hundred ms per step it still passed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

constexpr int kSlowMs = 3000;

TEST(SimulatorStartRun, ASlowUnitStillReachesTheSimulatorAndClosesTheQuickSetup) {
  const std::string board = TEST_FreshBoard("-slow-start");
  // The built-in simulation recording, as the build generated it, in the unit's storage.
  const std::filesystem::path from = std::filesystem::path(TEST_UnitBinary()).parent_path() / "generated/sonar/SONARSIM";
  std::filesystem::create_directories(board + "/usr/tolvin/SONARSIM");
  for (const char* f : {"DIREV2.SON", "DIREV2.IDX"}) std::filesystem::copy_file(from / f, board + "/usr/tolvin/SONARSIM/" + f);
  const std::string script = board + ".sim.ctl";
  std::ofstream(script) << TEST_SimulatorStartScript();
  const std::string scene = std::string(TOLVIN_SOURCE_DIR) + "/assets/sonar/lake.scene";
  TestUnit unit(board, {},
                {"TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_SCENE=" + scene, "TOLVIN_SLOW_MS=" + std::to_string(kSlowMs)},
                300000);
  // The FIFO is there once the reader finished the script.
  const bool scriptDone = unit.WaitForControl(300000);
  EXPECT_TRUE(scriptDone);
  // The simulator runs, the quick-setup menu of the first start was closed (on a fresh board
  // only its closing writes "SQCD" 1) and no menu is open.
  const struct {
    const char* id;
    U32 value;
  } items[] = {{"CCST", 4}, {"SQCD", 1}, {"CMNU", 0}};
  for (const auto& item : items) {
    if (!scriptDone) break;
    const TestItem got = unit.Item(item.id, 60000);
    EXPECT_TRUE(got.valid) << item.id << " " << got.text;
    EXPECT_EQ(got.u32, item.value) << item.id << " " << got.text;
  }
  EXPECT_EQ(unit.Stop(), 2) << unit.Tail();
  const std::string& out = unit.Result().out;
  // The slowing was in effect, every step of the script happened, and the one run state was the
  // simulator's.
  EXPECT_NE(out.find("every host step " + std::to_string(kSlowMs) + " ms slower"), std::string::npos) << unit.Tail();
  EXPECT_EQ(TEST_FailedScriptSteps(out), "") << unit.Tail();
  EXPECT_NE(out.find("run state 4"), std::string::npos) << unit.Tail();
  EXPECT_EQ(out.find("run state 3"), std::string::npos) << unit.Tail();
}

}  // namespace
