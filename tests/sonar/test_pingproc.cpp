// pingproc: the bottom tracker on pings of the host front end and of the simulation recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

struct Fish {
  double metres;
  unsigned size;
};
// One parsed output line, with depths in metres. The tool prints -1 for a hardness or vegetation
// not yet known; the default -2 marks a Line that was never filled, so both fail a test for a
// positive value.
struct Line {
  unsigned k, beam, samples, lock, peak, cand;
  double depth;
  std::vector<Fish> fish;
  double idep;
  double itwe = -2, itve = -2;  // the bottom hardness and vegetation published last
};

std::vector<Line> run(const std::vector<std::string>& args) {
  // TOLVIN_BIN must be set. The tool is looked for next to that program: /b/bin/x gives
  // /b/bin/tools/pingproc.
  const std::string tool = (fs::path(getenv("TOLVIN_BIN")).parent_path() / "tools/pingproc").string();
  std::vector<std::string> argv = {tool};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildResult r = TEST_RunProgram(argv, {}, 120000);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Line> out;
  for (const std::string& s : TEST_Lines(r.out)) {
    Line l{};
    int used = 0;
    // Seven conversions must succeed, as %n is not counted in the result. Other output lines are
    // skipped without an error, which is why the tests check the number of lines. used is the
    // offset at which the variable part starts.
    if (sscanf(s.c_str(), "ping %u beam %u samples %u depth %lf lock %u peak %u cand %u%n", &l.k, &l.beam, &l.samples,
               &l.depth, &l.lock, &l.peak, &l.cand, &used) != 7)
      continue;
    // " fish <n>" then " <metres>:<size>" per fish and " idep <metres>".
    std::istringstream rest(s.substr(static_cast<size_t>(used)));
    std::string word;
    unsigned n = 0;
    // If the count cannot be read, n is 0 and the fish loop is skipped. The failed expectation is
    // recorded and the line is still kept.
    EXPECT_TRUE(rest >> word >> n && word == "fish") << s;
    for (unsigned k = 0; k < n; k++) {
      Fish f{};
      char colon = 0;
      EXPECT_TRUE(rest >> f.metres >> colon >> f.size && colon == ':') << s;
      l.fish.push_back(f);
    }
    EXPECT_TRUE(rest >> word >> l.idep && word == "idep") << s;
    EXPECT_TRUE(rest >> word >> l.itwe && word == "itwe") << s;
    EXPECT_TRUE(rest >> word >> l.itve && word == "itve") << s;
    out.push_back(l);
  }
  return out;
}

// Writes the scene under TOLVIN_BOARD, which must be set, and returns its path. A name used twice
// overwrites the earlier scene, so scenes needed together have different names.
std::string sceneFile(const std::string& name, const std::string& text) {
  const std::string path = std::string(getenv("TOLVIN_BOARD")) + "/" + name + ".scene";
  fs::create_directories(getenv("TOLVIN_BOARD"));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // tool is started.
  std::ofstream(path) << text;
  return path;
}

// Two sample periods of depth: 2 x 26 us x c / 2.
constexpr double kTolerance = 2 * 26e-6 * 1463 / 2;

TEST(PingProc, TheTrackerSettlesOnEveryScene) {
  struct CASE {
    const char* name;
    const char* text;
    double depth;
  } cases[] = {
      {"shallow-hard", "depth 2.5\nhardness 255\n", 2.5},
      {"shallow-soft-fish", "depth 2.5\nhardness 0\nfish 1.5 0\n", 2.5},
      {"mid-soft-fish", "depth 8.5\nhardness 0\nfish 3 2\nfish 5 1\n", 8.5},
      {"mid", "depth 8.5\n", 8.5},
      {"deep-soft-fish", "depth 30\nhardness 20\nfish 12 3\n", 30},
      {"deep-hard", "depth 30\nhardness 230\n", 30},
      {"far-hard", "depth 120\nhardness 250\n", 120},
      {"far-soft-fish", "depth 120\nhardness 0\nfish 60 4\n", 120},
  };
  for (const CASE& c : cases) {
    const std::vector<Line> lines = run({"--scene", sceneFile(c.name, c.text), "--pings", "80"});
    ASSERT_EQ(lines.size(), 80u) << c.name;
    for (const Line& l : lines) {
      EXPECT_EQ(l.beam, 1u);
      // Lock and depth are free to wander before ping 30; from there on every ping must hold both
      // limits, not just the last.
      if (l.k < 30) continue;  // settling
      EXPECT_NEAR(l.depth, c.depth, kTolerance) << c.name << " ping " << l.k;
      EXPECT_GE(l.lock, 16u) << c.name << " ping " << l.k;
    }
  }
}

TEST(PingProc, FollowsADepthChange) {
  const std::vector<Line> lines = run({"--scene", sceneFile("change", "depth 8.5\n"), "--pings", "160", "--change", "40:depth 15.3"});
  ASSERT_EQ(lines.size(), 160u);
  // Index 39 is the fortieth line, which must still show the old depth; this proves that the later
  // 15.3 m comes from the change.
  EXPECT_NEAR(lines[39].depth, 8.5, kTolerance);
  for (const Line& l : lines) {
    if (l.k < 100) continue;  // 60 pings after the change
    EXPECT_NEAR(l.depth, 15.3, kTolerance) << l.k;
    EXPECT_GE(l.lock, 16u) << l.k;
  }
}

TEST(PingProc, FishOfTheRoadAndThePublishedDepth) {
  const std::vector<Line> lines =
      run({"--scene", sceneFile("fish", "depth 12\nfish 4.0 1\nfish 7.5 2\n"), "--pings", "80"});
  ASSERT_EQ(lines.size(), 80u);
  // No depth is published before the first reading.
  EXPECT_EQ(lines[0].idep, -1.0);
  // One sample period plus 0.02 m.
  const double reach = 26e-6 * 1463 / 2 + 0.02;
  // Counts pings that list both fish. A single ping may miss one, so the test asks for more than
  // 40 of the 80 rather than all.
  unsigned both = 0;
  for (const Line& l : lines) {
    bool near4 = false, near75 = false;
    unsigned size4 = 0, size75 = 0;
    for (const Fish& f : l.fish) {
      EXPECT_LT(f.metres, 12.0) << "ping " << l.k << ": no fish at or below the bottom";
      if (std::fabs(f.metres - 4.0) <= reach) near4 = true, size4 = f.size;
      if (std::fabs(f.metres - 7.5) <= reach) near75 = true, size75 = f.size;
    }
    // Sizes are compared only when both were found, since a missing fish would leave its size at
    // 0. The scene gives the fish at 7.5 m the larger size, 2 against 1.
    if (near4 && near75) {
      both++;
      EXPECT_GE(size75, size4) << "ping " << l.k;
    }
    if (l.k >= 30) {
      EXPECT_NEAR(l.idep, 12.0, kTolerance) << "ping " << l.k;
    }
  }
  EXPECT_GT(both, 40u) << "most pings list both fish";
}

TEST(PingProc, LowFrequencyBeamAndTheSimulationRecording) {
  const std::vector<Line> lf = run({"--scene", sceneFile("lf", "depth 8.5\n"), "--pings", "60", "--beam", "0"});
  ASSERT_EQ(lf.size(), 60u);
  EXPECT_EQ(lf.back().beam, 0u);
  // The low-frequency beam gets three times the tolerance, about 0.114 m, and is judged on its
  // last ping alone.
  EXPECT_NEAR(lf.back().depth, 8.5, 3 * kTolerance);
  // The first 120 beam-1 records of the recording (counts 0-1190): the tracker follows the
  // scene's bottom from 4.8 m to 8.5 m within a few samples.
  const std::string sim = (fs::path(getenv("TOLVIN_BIN")).parent_path() / "generated/sonar/SONARSIM").string();
  const std::vector<Line> s = run({"--sim", sim, "--pings", "120"});
  ASSERT_EQ(s.size(), 120u);
  for (const Line& l : s) EXPECT_EQ(l.samples, 2048u);
  EXPECT_NEAR(s[110].depth, 8.5, 0.15);
  EXPECT_GE(s[110].lock, 16u);
  // Checks only that beam 4 yields a line for each requested ping; the depths are not judged.
  const std::vector<Line> di = run({"--sim", sim, "--pings", "5", "--beam", "4"});
  EXPECT_EQ(di.size(), 5u) << "recorded beam 3 replays as beam 4";
}

// Bottom hardness and vegetation from the 200 kHz pings of a 10 m scene: none before enough
// pings were smoothed, larger over a harder bottom, scaled by the gain offset.
TEST(PingProc, BottomHardnessAndVegetationFromThePings) {
  const std::string hard = sceneFile("bt-hard", "depth 10\nhardness 220\n");
  const std::string soft = sceneFile("bt-soft", "depth 10\nhardness 40\n");
  // An empty run gives a default Line instead of undefined behaviour from back(); its -2 then
  // fails the checks for a positive value.
  const auto last = [](const std::vector<Line>& lines) { return lines.empty() ? Line{} : lines.back(); };
  const std::vector<Line> early = run({"--scene", hard, "--pings", "10"});
  ASSERT_EQ(early.size(), 10u);
  for (const Line& l : early) EXPECT_EQ(l.itwe, -1) << "ping " << l.k;
  // Each run below differs from this one in a single input, so a changed result can be put down to
  // hardness, gain or water.
  const Line h = last(run({"--scene", hard, "--pings", "30"}));
  const Line s = last(run({"--scene", soft, "--pings", "30"}));
  const Line g0 = last(run({"--scene", hard, "--pings", "30", "--gain", "0"}));
  const Line salt = last(run({"--scene", hard, "--pings", "30", "--water", "salt"}));
  EXPECT_GT(h.itwe, 0.0);
  EXPECT_GT(h.itve, 0.0);
  EXPECT_GT(h.itwe, s.itwe) << "a harder bottom echoes more after the bottom";
  // 10^0.4 is about 2.51, a power ratio of 4 dB: with gain 0 both values must be that much larger
  // than with the default gain. Comparing ratios keeps the check independent of the absolute echo
  // level.
  EXPECT_NEAR(g0.itwe / h.itwe, std::pow(10.0, 0.4), 1e-4);
  EXPECT_NEAR(g0.itve / h.itve, std::pow(10.0, 0.4), 1e-4);
  EXPECT_GT(salt.itwe, h.itwe) << "more absorption corrected in salt water";
}

}  // namespace
