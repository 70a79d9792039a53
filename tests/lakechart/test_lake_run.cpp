// The running unit in the simulator with its built-in base map and world chart in internal
// storage, as scripts/run lays them out, and the demonstration lake-chart card alone in slot 0
// (no vendor chart card): the chart set-up opens the lake-chart source and the chart view shows
// the lake through the library.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/png_fixtures.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

// The demo lake around the boat (511, 300): land west of the lake, depth shades and contour
// pixels inside it, the grey beyond the card's grids.
bool ShowsTheLake(const TestPng& p) {
  if (p.width != 1024 || p.height != 600) return false;
  if (p.at(415, 300) != TEST_Rgb565(214, 196, 150) || p.at(100, 500) != TEST_Rgb565(64, 64, 64)) return false;
  int shades = 0, black = 0;
  for (U32 y = 290; y < 300; y++) {
    for (U32 x = 440; x < 500; x++) {
      const COLOR c = p.at(x, y);
      if (c == 0) black++;
      else if ((c & 0x1F) == 0x1F && (c >> 11) == ((c >> 6) & 0x1F)) shades++;
    }
  }
  return shades > 300 && black > 5;
}

TEST(LakeRun, TheChartViewShowsTheDemoLake) {
  const std::string board = TEST_FreshBoard("-lakerun");
  ASSERT_TRUE(TEST_InstallBaseMap(board));
  using Clock = std::chrono::steady_clock;
  enum { SPLASH, CARDS, SNAPS, DONE } phase = SPLASH;
  bool shown = false;
  int snaps = 0;
  std::string snap;
  Clock::time_point since = Clock::now();
  auto feed = [&](const std::string& log) {
    switch (phase) {
      case SPLASH:
        for (const std::string& t : TEST_SplashTakesKeys())
          if (log.find(t) == std::string::npos) return false;
        if (TEST_WriteControl(board, TEST_SimulatorScript() + "sd insert 0 " + LAKE_CARD + "\n"))
          phase = CARDS;
        return false;
      case CARDS:
        // The demonstration lake card typed (5: a lake chart with its fishing-area prediction),
        // nothing in slot 1, and the chart views registered.
        if (log.find("CSL0 5, CSL1 -1") != std::string::npos &&
            log.find("GPS detected, navigation menus registered") != std::string::npos &&
            TEST_WriteControl(board, "view 40\n")) {
          phase = SNAPS;
          since = Clock::now();
        }
        return false;
      case SNAPS:
        if (snap.empty() || TEST_ReadPng(snap).width == 1024) {
          if (!snap.empty() && ShowsTheLake(TEST_ReadPng(snap))) shown = true;
          if (shown || Clock::now() - since > std::chrono::seconds(120)) {
            phase = DONE;
            TEST_WriteControl(board, "term\n");
            return false;
          }
          if (!snap.empty()) fs::rename(snap, board + "/lake.png");  // kept for a look
          snap = board + "/lake" + std::to_string(snaps++) + ".png";
          TEST_WriteControl(board, "snap " + snap + "\n");
        }
        return false;
      case DONE:
        return false;
    }
    return false;
  };
  const std::vector<std::string> env = {"TOLVIN_BOARD=" + board, "TOLVIN_VSYNC_HZ=0"};
  const ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary()}, env, feed, 0, 300000);
  ASSERT_FALSE(r.timedOut) << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_EQ(phase, DONE);
  EXPECT_TRUE(shown) << "snapshots in " << board;
}

}  // namespace
