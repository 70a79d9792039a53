// The unit as radar master in the simulator: the pulse simulation warms up and transmits by
// itself, the radar view joins the VIEW rotation, and once a whole turn has been replayed the
// radar pane on the screen is the picture radarpic draws from the same recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

std::string Tools(void) {
  const std::string unit = TEST_UnitBinary();
  return unit.substr(0, unit.rfind('/') + 1);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The view of the last "update CVEW to N" line, or -1.
int LastView(const std::string& out) {
  const std::string key = "update CVEW to ";
  const size_t at = out.rfind(key);
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size());
}

// Pixels of the radar pane (inside the outer ring, above the simulation banner, away from the
// data boxes at the top left) where the snapshot differs from the reference.
int Differences(const TestPng& snap, const TestPng& ref) {
  int n = 0;
  for (U32 y = 40; y < 600; ++y)
    for (U32 x = 0; x < 1024; ++x) {
      if (x < 230 && y > 380) continue;
      if (std::hypot(static_cast<double>(x) - 512, static_cast<double>(y) - 300) > 296) continue;
      n += snap.at(x, y) != ref.at(x, y);
    }
  return n;
}

TEST(RadarSimRun, TheRadarViewShowsTheRecordedTurn) {
  const std::string board = TEST_FreshBoard("-radar");
  const std::string work = board + "/usr/tolvin";
  std::filesystem::create_directories(work);
  const std::string recording = Tools() + "generated/radar/RadarRecording";
  ASSERT_TRUE(std::filesystem::exists(recording)) << recording;
  std::filesystem::copy_file(recording, work + "/RadarRecording");
  std::filesystem::create_directories(board + "/host");
  const std::string reference = board + "/host/reference.png";
  const std::string cmd = Tools() + "tools/radarpic " + recording + " " + reference + " > " + board + "/host/radarpic.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_NE(TEST_ReadFile(board + "/host/radarpic.txt").find("records 256 spokes 1024 model 6 range 3 rings 3"),
            std::string::npos);
  const TestPng ref = TEST_ReadPng(reference);
  ASSERT_EQ(ref.width, 1024u);

  int stage = 0, taps = 0, viewChanges = 0, snaps = 0, lastDifferences = -1;
  std::string snapFile;
  auto next = [&](const std::string& out) -> std::string {
    switch (stage) {
      case 0:
        stage = 1;
        return TEST_SimulatorStartScript() +
               "await item SVRD = 1 120000\nawait item SVRC = 1 120000\nawait item IRDR = 9 120000\nitem IRDR\n";
      case 1: {
        if (TEST_ReadFile(board + "/host/items.log").find("IRDR") == std::string::npos) return "";
        const int changes = Count(out, "update CVEW to ");
        if (taps > 0 && changes == viewChanges) return "";  // the last VIEW has not moved the view yet
        if (LastView(out) == 160) {
          stage = 2;
          return "";
        }
        if (taps >= 40) {
          stage = 9;
          return "term\n";
        }
        ++taps;
        viewChanges = changes;
        return "key tap VIEW\n";
      }
      case 2:
        if (!snapFile.empty()) {
          const TestPng snap = TEST_ReadPng(snapFile);
          if (snap.width == 0) return "";  // not written yet
          lastDifferences = Differences(snap, ref);
          if (lastDifferences == 0) {
            stage = 3;
            return "term\n";
          }
        }
        if (snaps >= 400) {
          stage = 9;
          return "term\n";
        }
        snapFile = board + "/host/radar-" + std::to_string(++snaps) + ".png";
        return "snap " + snapFile + "\n";
      default:
        return "";
    }
  };
  ChildResult r = TEST_RunUnitDriven(board, next, {"TOLVIN_RADAR_MASTER=1", "TOLVIN_VSYNC_HZ=0"}, 400000);
  if (FILE* log = std::fopen((board + "/host/unit.log").c_str(), "w")) {  // kept for a failed run
    std::fwrite(r.out.data(), 1, r.out.size(), log);
    std::fclose(log);
  }
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "");
  EXPECT_GE(stage, 2) << "the radar view was not reached with VIEW (" << taps << " taps)";
  EXPECT_EQ(stage, 3) << "the radar pane never matched radarpic's picture; last difference " << lastDifferences
                      << " pixels after " << snaps << " snapshots";
}

}  // namespace
