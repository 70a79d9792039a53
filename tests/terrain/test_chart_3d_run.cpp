// The running unit with the demonstration card: the 3D chart task starts and publishes its
// mailbox, and once the bird's-eye view is chosen over the card's terrain its layer draws from
// 3D terrain ("IBP3" 1). Each step waits for its condition, asked again every 500 ms, within the
// run's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

TEST(Chart3DRun, TheBirdsEyeViewDrawsTheCardsTerrain) {
  const std::string board = TEST_FreshBoard("-chart3d");
  int stage = 0;
  auto asked = std::chrono::steady_clock::now();
  // The items' log holds the line; else ask again every 500 ms.
  const auto item = [&](const std::string& want, const std::string& ask, const std::string& then) -> std::string {
    if (TEST_ReadFile(board + "/host/items.log").find(want) != std::string::npos) {
      stage++;
      return then;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - asked < std::chrono::milliseconds(500)) return "";
    asked = now;
    return ask;
  };
  const auto next = [&](const std::string& log) -> std::string {
    switch (stage) {
      case 0:
        for (const std::string& t : TEST_SplashTakesKeys())
          if (log.find(t) == std::string::npos) return "";
        stage = 1;
        return TEST_SimulatorScript() + "sd insert 0 " + DEMO_CARD + "\nawait item IPEN = 1 300000\n";
      case 1:
        return item(" TC3D valid 40 ", "item TC3D\n", "item set SNBS 17\nitem set SP3E 1\nitem set SP3O 1\n");
      case 2: {
        // The view is chosen by writing "CVEW" as the view keys do, again while it is not shown
        // (the view task replaces a view whose layer is not registered yet at the start).
        const std::vector<long long> views = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CVEW");
        const bool shown = !views.empty() && views.back() == 44;
        return item(" IBP3 valid 1 ", shown ? "item CVEW IBP3\n" : "item set CVEW 44\nitem CVEW IBP3\n", "term\n");
      }
      default:
        return "";
    }
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {"TOLVIN_VSYNC_HZ=0"}, 600000);
  // On failure: the lines of the 3D task, the host control and the view changes.
  std::string lines;
  for (size_t at = 0, end; at < r.out.size(); at = end + 1) {
    end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(at, end - at);
    for (const char* key : {"T_CHART_3D", "3D chart", "host control", "CVEW"})
      if (line.find(key) != std::string::npos) {
        lines += line + "\n";
        break;
      }
  }
  EXPECT_EQ(stage, 3) << lines;
  EXPECT_NE(r.out.find("[357]T_CHART_3D_vMain: LWP ID"), std::string::npos);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

}  // namespace
