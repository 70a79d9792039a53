// The running unit with the demonstration card: once the card is in, the chart set-up finds its
// aerial photos, the "Rederudi" tab offers "Chart Aerial Overlay", and with the overlay on the
// chart views gain the "Overlay Transparency" hot item. Each step waits for its condition in a
// menu dump, asked again every 500 ms, within the run's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

TEST(AerialPhotosRun, TheCardsPhotosBringTheRederudiTabAndTheTransparency) {
  const std::string board = TEST_FreshBoard("-aerial");
  int stage = 0;
  auto asked = std::chrono::steady_clock::now();
  const auto dump = [&](const std::string& name, const std::string& want, const std::string& then) -> std::string {
    const std::string text = TEST_ReadFile(board + "/" + name);
    if (text.find(want) != std::string::npos) {
      stage++;
      return then;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - asked < std::chrono::milliseconds(500)) return "";
    asked = now;
    return "menu dump " + board + "/" + name + "\n";
  };
  const auto next = [&](const std::string& log) -> std::string {
    switch (stage) {
      case 0:
        for (const std::string& t : TEST_SplashTakesKeys())
          if (log.find(t) == std::string::npos) return "";
        stage = 1;
        return TEST_SimulatorScript() + "sd insert 0 " + DEMO_CARD + "\nawait item IPEN = 1 300000\n";
      case 1:
        return dump("tabs.txt", "main\tRederudi\t319\tselection_box\tSPCO\tChart Aerial Overlay", "item set SPCO 2\n");
      case 2:
        return dump("hot.txt", "\tslider\tSPOT\tOverlay Transparency", "term\n");
      default:
        return "";
    }
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {"TOLVIN_VSYNC_HZ=0"}, 600000);
  EXPECT_EQ(stage, 3) << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

}  // namespace
