// The unit's program pings through the host's front end once the run starts: the down-looking
// cycle of the default transducer searching for the bottom while no depth is known, and the
// simulator, which writes nothing to the front end.
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/service_fixture.h"
#include "core/store/h_nvram.h"
#include "support/settings_files.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

bool s_bControl(const std::string& board, const std::string& line) {
  int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text = line + "\n";
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// The unit on a fresh board, run beside the test. When the test ends early (a failed ASSERT, an
// exception), the unit is ended with it (term, then killed), so a failing check reports itself
// instead of a running thread ending the test program.
struct RunningUnit {
  std::string board;
  std::unique_ptr<TestUnit> unit;
  RunningUnit(const std::string& suffix, const std::vector<std::string>& env, const std::vector<std::string>& args,
              const std::function<void(const std::string&)>& prepare = nullptr) {
    board = TEST_FreshBoard(suffix);
    if (prepare) prepare(board);
    std::vector<std::string> argv = {TEST_UnitBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> fullEnv = {"TOLVIN_SONAR_PACE=none"};
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());
    unit = std::make_unique<TestUnit>(board, argv, fullEnv, 180000, 120000);
  }
  std::string Log(const char* name) const { return TEST_ReadFile(board + "/host/" + name); }
  bool WaitForLog(const char* name, const std::function<bool(const std::string&)>& done, int timeoutMs = 120000) {
    return TEST_WaitFor([&] { return done(Log(name)); }, timeoutMs);
  }
  bool WaitForItem(const std::string& ids, const std::string& want, int timeoutMs = 120000) {
    int waited = 0, asked = -1000;
    return TEST_WaitFor(
        [&] {
          if (Log("items.log").find(want) != std::string::npos) return true;
          waited++;
          if (waited - asked >= 500 && s_bControl(board, "item " + ids)) asked = waited;
          return false;
        },
        timeoutMs);
  }
  ChildResult End() {
    TEST_WaitFor([&] { return s_bControl(board, "term"); }, 10000);
    unit->Stop();
    return unit->Result();
  }
};

struct Line {
  unsigned ms;
  std::string what;
  std::string hex;
  unsigned asked = 0, got = 0;
};

// The log's whole lines: the front end appends a line while the test reads the file, and the
// last one may be only partly there.
std::vector<Line> s_Lines(const std::string& log) {
  std::vector<Line> lines;
  std::istringstream in(log.substr(0, log.rfind('\n') + 1));
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream one(text);
    Line l;
    one >> l.ms >> l.what;
    if (l.what == "cmd") one >> l.hex;
    if (l.what == "read") one >> l.asked >> l.got;
    lines.push_back(l);
  }
  return lines;
}

unsigned s_Byte(const std::string& hex, unsigned k) { return static_cast<unsigned>(std::stoul(hex.substr(2 * k, 2), nullptr, 16)); }
unsigned s_U16(const std::string& hex, unsigned k) { return s_Byte(hex, k) | (s_Byte(hex, k + 1) << 8); }
unsigned s_U32(const std::string& hex, unsigned k) { return s_U16(hex, k) | (s_U16(hex, k + 2) << 16); }
// The larger sample count of a command's two sequences.
unsigned s_Samples(const std::string& hex) { return std::max(s_U32(hex, 45), s_U32(hex, 56 + 45)); }

TEST(PingRun, NormalRunSearchesTheBottomWithTheDefaultTransducer) {
  std::string scene = TEST_FreshBoard("-ping-scene") + "/lake.scene";
  // A bottom beyond the default transducer's 625 m (its "Max Depth" range of 1,875 ft): no depth
  // is published, so the ping task keeps searching (with a bottom in reach it pings for the
  // published depth, test_process_run).
  std::ofstream(scene) << "depth 700\n";
  RunningUnit unit("-ping", {"TOLVIN_SONAR_SCENE=" + scene}, {"nodisclaimer"});
  // The search reaches the transducer's 625 m: a command asking n(625 m) = (854,409 + 13) / 26
  // = 32,862 samples,
  // then reads go on without another command.
  const bool reached = unit.WaitForLog("sonar.log", [](const std::string& log) {
    auto lines = s_Lines(log);
    size_t last = 0;
    for (size_t k = 0; k < lines.size(); k++) {
      if (lines[k].what == "cmd") last = k;
    }
    return last > 0 && s_Samples(lines[last].hex) == 32862 && lines.size() > last + 5;
  });
  EXPECT_TRUE(reached) << unit.Log("sonar.log");
  EXPECT_TRUE(reached && unit.WaitForItem("ELPM ISEN YST1 YST2 TPNG CSF2 CSPD ENPM ECPM", " CSPD valid 1142702080 625"));
  ChildResult r = unit.End();
  EXPECT_EQ(r.status, 2) << r.out;
  const std::string items = unit.Log("items.log");
  for (const char* want : {" ELPM valid 3 ", " ISEN valid 1 ", " YST1 valid 15 ", " YST2 valid 15 ", " TPNG valid 8 ",
                           " CSF2 valid 200 ", " CSPD valid 1142702080 625"}) {
    EXPECT_NE(items.find(want), std::string::npos) << want << "\n" << items;
  }
  EXPECT_EQ(items.find(" ENPM valid 1"), std::string::npos) << items;
  EXPECT_EQ(items.find(" ECPM valid 1"), std::string::npos) << items;

  auto lines = s_Lines(unit.Log("sonar.log"));
  // The detection command, its pings and the run's first receive come first; the ping task's
  // commands follow.
  size_t first = 0;
  for (size_t k = 2; k < lines.size(); k++) {
    if (lines[k].what == "cmd") {
      first = k;
      break;
    }
  }
  ASSERT_GT(first, 0u);
  unsigned largestNoise = 256;  // the detection command's
  unsigned samples = 0;
  unsigned lastReadMs = 0;
  bool seenRead = false;
  std::vector<unsigned> depths;
  for (size_t k = first; k < lines.size(); k++) {
    const Line& l = lines[k];
    if (l.what == "cmd") {
      // The 2D plus down-looking command: 462 kHz on output 4 (the down-looking beam) in
      // parallel with 200 kHz on output 1, receivers 0x18, enable 0xED.
      EXPECT_EQ(s_U16(l.hex, 1), 462u) << l.hex;
      EXPECT_EQ(s_Byte(l.hex, 8), 4u);
      EXPECT_EQ(s_U16(l.hex, 11 + 1), 200u);
      EXPECT_EQ(s_Byte(l.hex, 11 + 8), 1u);
      EXPECT_EQ(s_Byte(l.hex, 51), 0x18u);
      EXPECT_EQ(s_Byte(l.hex, 53), 0xEDu);
      EXPECT_EQ(s_Byte(l.hex, 116), 1u) << "one sequence";
      samples = s_Samples(l.hex);
      depths.push_back(samples);
      largestNoise = std::max(largestNoise, s_U16(l.hex, 49));
    } else if (l.what == "read") {
      EXPECT_EQ(l.asked, 60 + 3 * (samples + largestNoise)) << k;
      if (seenRead) {
        EXPECT_GE(l.ms - lastReadMs, 40u) << k;
      }
      lastReadMs = l.ms;
      seenRead = true;
    }
  }
  ASSERT_GE(depths.size(), 3u);
  EXPECT_EQ(depths.back(), 32862u);
}

TEST(PingRun, ASideScanTransducerFromTheSettingsRunsTheSideScanCycle) {
  std::string scene = TEST_FreshBoard("-side-scene") + "/lake.scene";
  std::ofstream(scene) << "depth 12\n";
  RunningUnit unit("-side", {"TOLVIN_SONAR_SCENE=" + scene}, {"nodisclaimer"}, [](const std::string& board) {
    TEST_NvrImage image;
    image.vSet(NVR_SLOT_NVER, NVR_VERSION);
    // Transducer row 2 chosen on a unit that has been started before ("SQCD" present: no
    // first-start factory reset).
    image.vSet(TEST_u32SSlot("SSTS"), 2);
    image.vSet(TEST_u32SSlot("SQCD"), 0);
    std::filesystem::create_directories(board + "/usr/tolvin");
    std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
    std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
  });
  // The side pulse at 462 kHz on outputs 2 and 4 in parallel with 200 kHz: two bursts.
  const bool pinged = unit.WaitForLog("sonar.log", [](const std::string& log) {
    size_t commands = 0;
    for (const Line& l : s_Lines(log)) commands += l.what == "cmd" && s_Byte(l.hex, 54) == 2;
    return commands > 0;
  });
  EXPECT_TRUE(pinged) << unit.Log("sonar.log");
  EXPECT_TRUE(pinged && unit.WaitForItem("YST1 YST2 YST3 ELPM CSSD", " CSSD valid 1106247680 30"));
  ChildResult r = unit.End();
  EXPECT_NE(r.out.find("transducer detected (not default)"), std::string::npos) << r.status << r.out << r.err;
  const std::string items = unit.Log("items.log");
  for (const char* want : {" YST1 valid 2 ", " YST2 valid 2 ", " YST3 valid 2 ", " ELPM valid 7 "}) {
    EXPECT_NE(items.find(want), std::string::npos) << want << "\n" << items;
  }
  bool seen = false;
  for (const Line& l : s_Lines(unit.Log("sonar.log"))) {
    if (l.what != "cmd" || s_Byte(l.hex, 54) != 2) continue;
    seen = true;
    // Pulse 0: channel 1, 462 kHz, DMA, outputs 2 and 4, duty 65; pulse 1: 200 kHz.
    EXPECT_EQ(s_Byte(l.hex, 0), 1u) << l.hex;
    EXPECT_EQ(s_U16(l.hex, 1), 462u);
    EXPECT_EQ(s_Byte(l.hex, 7), 2u);
    EXPECT_EQ(s_Byte(l.hex, 8), 6u);
    EXPECT_EQ(s_Byte(l.hex, 9), 65u);
    EXPECT_EQ(s_U16(l.hex, 11 + 1), 200u);
    EXPECT_EQ(s_Byte(l.hex, 51), 0x18u);
    EXPECT_EQ(s_Byte(l.hex, 53), 0xE9u);
  }
  EXPECT_TRUE(seen);
}

TEST(PingRun, TheSimulatorWritesNothingToTheFrontEnd) {
  std::string scene = TEST_FreshBoard("-sim-scene") + "/lake.scene";
  std::ofstream(scene) << "depth 8.5\n";
  const std::string script = TEST_FreshBoard("-sim-script") + "/sim.ctl";
  std::ofstream(script) << TEST_SimulatorStartScript();
  // The built-in simulation recording, as the build generated it, in the unit's storage.
  RunningUnit unit("-sim", {"TOLVIN_SONAR_SCENE=" + scene, "TOLVIN_SCRIPT=" + script}, {}, [](const std::string& board) {
    const std::filesystem::path from = std::filesystem::path(TEST_UnitBinary()).parent_path() / "generated/sonar/SONARSIM";
    std::filesystem::create_directories(board + "/usr/tolvin/SONARSIM");
    for (const char* f : {"DIREV2.SON", "DIREV2.IDX"}) std::filesystem::copy_file(from / f, board + "/usr/tolvin/SONARSIM/" + f);
  });
  const bool simulating = unit.WaitForItem("CCST", " CCST valid 4 ");
  // The simulator replays the recording: the cycles run, and the replay's depths reach the
  // store ("IDEP"), which comes after the replay's first line in the log.
  const ::testing::AssertionResult cycles = TEST_WaitFor([&] { return s_bControl(unit.board, "item ISEN") && unit.Log("items.log").find(" ISEN valid 1 ") != std::string::npos; }, 60000);
  const bool depths = unit.WaitForItem("IDEP", " IDEP valid ");
  ChildResult r = unit.End();
  // The unit's output says where the start script stopped.
  EXPECT_TRUE(simulating) << TEST_Ending(r);
  EXPECT_TRUE(cycles);
  EXPECT_TRUE(depths);
  EXPECT_NE(r.out.find("S_SYNTHSIM_fSynthesizeReturn: replaying 2160 records of DIREV2"), std::string::npos) << TEST_Ending(r);
  EXPECT_EQ(r.out.find("no readable record"), std::string::npos) << TEST_Ending(r);
  auto lines = s_Lines(unit.Log("sonar.log"));
  size_t commands = 0, reads = 0;
  for (const Line& l : lines) {
    commands += l.what == "cmd";
    reads += l.what == "read";
  }
  EXPECT_EQ(commands, 1u) << "the detection command only";
  // The detection's seven reads and at most the one receive at the start of the run.
  EXPECT_LE(reads, 8u) << unit.Log("sonar.log");
}

}  // namespace
