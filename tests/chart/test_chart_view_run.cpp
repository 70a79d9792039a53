// The running unit with the demonstration card in the simulator: VIEW brings the chart view,
// whose pane shows the chart rendered in the background around the simulated boat (the
// mainland above its shore, water below, the island between its parallels), in the full view
// and in both panes of the chart beside chart view; between them the bird's-eye view shows the
// perspective chart under its sky band. Snapshots are taken every 2 s; the chart
// must show in one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "gfx/color.h"
#include "support/unit_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int SNAPS = 8;

// Where the simulator's start (25.70797 N, 80.22242 W) puts the shore (25.720 N) and the
// island (25.695 N to 25.700 N, from 80.215 W) at scale 17, 32,768 pixels per 2^20 metres.
double RowBelowCentre(double lat) {
  const double a = 6378388.0, f = 1.0 / 297.0, e = std::sqrt(f * (2 - f));
  auto y = [&](double l) {
    const double phi = l * M_PI / 180.0, s = e * std::sin(phi);
    return a * std::log(std::tan(M_PI / 4 + phi / 2) * std::pow((1 - s) / (1 + s), e / 2));
  };
  return (y(lat) - y(25.70797)) * 32768.0 / 1048576.0;
}

// The chart around the boat in a pane whose centre column is cx: land above the shore, water
// below, the island's land east of its west end.
bool ShowsTheChart(const TestPng& p, U32 cx) {
  if (p.width != 1024 || p.height != 600) return false;
  const U32 shore = static_cast<U32>(std::lround(300 + RowBelowCentre(25.720)));
  const U32 island = static_cast<U32>(std::lround(300 + RowBelowCentre(25.6975)));
  const COLOR land = p.at(cx, shore + 20), water = p.at(cx, shore - 20);
  return land != water && p.at(cx - 100, shore + 5) == land && p.at(cx - 100, shore - 5) == water &&
         p.at(cx + 40, island) == land && p.at(cx - 40, island) == water;
}

TEST(ChartViewRun, TheChartViewShowsTheRenderedChartAroundTheBoat) {
  const std::string board = TEST_FreshBoard("-chartview");
  std::ostringstream script;
  script << "key tap MENU\nwait 1000\nkey tap RIGHT\nwait 2500\nkey tap EXIT\nwait 4000\n"
         << "key tap EXIT\nwait 3000\n"
         << "sd insert 0 " << DEMO_CARD << "\nwait 8000\n"
         << "key tap VIEW\nwait 1500\nkey tap VIEW\nwait 1000\n";
  for (int i = 0; i < SNAPS; i++) script << "snap " << board << "/full" << i << ".png\nwait 2000\n";
  // The bird's-eye view lies between the chart view and the chart beside chart view.
  script << "key tap VIEW\nwait 1000\n";
  for (int i = 0; i < 2; i++) script << "snap " << board << "/bird" << i << ".png\nwait 1000\n";
  script << "key tap VIEW\nwait 1000\n";
  for (int i = 0; i < SNAPS; i++) script << "snap " << board << "/beside" << i << ".png\nwait 2000\n";
  script << "term\n";
  ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), script.str(), {"TOLVIN_VSYNC_HZ=0"}, 150000);
  ASSERT_FALSE(r.timedOut) << r.out;
  ASSERT_NE(r.out.find("update CVEW to 40"), std::string::npos) << r.out;
  ASSERT_NE(r.out.find("update CVEW to 44"), std::string::npos) << r.out;
  ASSERT_NE(r.out.find("update CVEW to 46"), std::string::npos) << r.out;
  bool full = false, beside = false;
  for (int i = 0; i < SNAPS && !full; i++) {
    const std::string f = board + "/full" + std::to_string(i) + ".png";
    if (fs::exists(f)) full = ShowsTheChart(TEST_ReadPng(f), 512);
  }
  for (int i = 0; i < SNAPS && !beside; i++) {
    const std::string f = board + "/beside" + std::to_string(i) + ".png";
    if (fs::exists(f)) {
      const TestPng p = TEST_ReadPng(f);
      beside = ShowsTheChart(p, 256) && ShowsTheChart(p, 768);
    }
  }
  // The perspective chart: the sky band across the top rows, the chart below the horizon.
  bool bird = false;
  for (int i = 0; i < 2 && !bird; i++) {
    const std::string f = board + "/bird" + std::to_string(i) + ".png";
    if (!fs::exists(f)) continue;
    const TestPng p = TEST_ReadPng(f);
    bird = p.width == 1024 && p.run(0x3B51, 550) == 1024 && p.run(0x3B51, 507) == 1024 && p.at(512, 20) != 0x3B51 &&
           p.at(512, 20) != 0 && p.at(0, 495) == 0x3B51 && p.at(512, 495) != 0x3B51;
  }
  EXPECT_TRUE(full);
  EXPECT_TRUE(bird);
  EXPECT_TRUE(beside);
}

}  // namespace
