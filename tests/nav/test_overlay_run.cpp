// The running unit with the demonstration card in the simulator: in the chart view the
// navigation overlay draws the boat symbol at the pane centre and the north-up box at the pane's
// bottom right; in the chart beside chart view the box is in the right pane only. Each view is
// chosen by writing its number as the view keys do; snapshots are taken until one shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "gfx/icons_generated.h"
#include "support/child_process.h"
#include "support/icon_match.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

// The north-up box with its bottom-left corner at (x, y) for some y of the lowest 120 rows: of
// its opaque pixels above the simulation banner (rows 36 and up), at least 50 and 60 % match
// (the orientation text and the arrow lie over parts of it).
bool BoxAt(const TestPng& p, const TestOpaqueIcon& box, S32 x) {
  for (S32 y = 0; y < 120; y++) {
    int seen = 0, same = 0;
    for (const auto& [d, c] : box.px) {
      if (y + d.y < 36) continue;
      seen++;
      same += p.at(static_cast<U32>(x + d.x), static_cast<U32>(y + d.y)) == c;
    }
    if (seen >= 50 && same * 10 >= seen * 6) return true;
  }
  return false;
}

// At least 5 pixels of the 9 x 9 square around (cx, cy) in an opaque colour of a boat symbol.
bool BoatAt(const TestPng& p, const std::set<COLOR>& colours, U32 cx, U32 cy) {
  int n = 0;
  for (U32 y = cy - 4; y <= cy + 4; y++)
    for (U32 x = cx - 4; x <= cx + 4; x++) n += colours.count(p.at(x, y)) != 0;
  return n >= 5;
}

bool WriteControl(const std::string& board, const std::string& text) {
  const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

TEST(OverlayRun, TheChartViewShowsTheBoatAndTheNorthUpBox) {
  const TestOpaqueIcon box = TEST_OpaqueIcon(&NupBox, false), arrow = TEST_OpaqueIcon(&NupArrow, false);
  ASSERT_FALSE(box.px.empty());
  std::set<COLOR> boat;
  for (const ICON* p : {&boat_icon_0, &boat_icon_0_medium, &boat_icon_0_small, &boat_icon_no_gps, &boat_icon_stationary}) {
    const TestOpaqueIcon o = TEST_OpaqueIcon(p, false);
    for (const auto& [d, c] : o.px)
      if (std::abs(d.x - o.w / 2) <= 2 && std::abs(d.y - o.h / 2) <= 2) boat.insert(c);
  }
  ASSERT_FALSE(boat.empty());
  // The box's left edge: pane right edge - box width - arrow width / 2 - 10.
  const S32 right = 1024 - box.w - arrow.w / 2 - 10, left = 512 - box.w - arrow.w / 2 - 10;
  const std::string board = TEST_FreshBoard("-overlay");
  using Clock = std::chrono::steady_clock;
  struct Target {
    long long view;
    std::string name;
    std::function<bool(const TestPng&)> check;
    bool shown = false;
  };
  std::vector<Target> targets = {
      {40, "chart", [&](const TestPng& p) { return BoatAt(p, boat, 512, 300) && BoxAt(p, box, right); }},
      {46, "beside", [&](const TestPng& p) { return BoxAt(p, box, right) && !BoxAt(p, box, left); }},
  };
  enum { SPLASH, CARD, VIEWS, DONE } phase = SPLASH;
  size_t target = 0;
  int sends = 0, snaps = 0;
  std::string snap;
  Clock::time_point since = Clock::now(), asked = since;
  auto feed = [&](const std::string& log) {
    switch (phase) {
      case SPLASH:
        for (const std::string& t : TEST_SplashTakesKeys())
          if (log.find(t) == std::string::npos) return false;
        if (WriteControl(board, TEST_SimulatorScript() + "sd insert 0 " + DEMO_CARD + "\n")) phase = CARD;
        return false;
      case CARD:
        if (log.find("update CSL0 0, CSL1 -1") != std::string::npos) phase = VIEWS;
        return false;
      case VIEWS: {
        Target& t = targets[target];
        // The view is chosen with the "view" verb, as the hot menu chooses one (VIEW taps race the
        // view task's own replacements of a missing view at the start), again after 10 s unseen.
        const std::vector<long long> views = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CVEW");
        if (views.empty() || views.back() != t.view) {
          if (Clock::now() - asked > std::chrono::milliseconds(500) && WriteControl(board, "item CVEW\n"))
            asked = Clock::now();
          if (sends == 0 || Clock::now() - since > std::chrono::seconds(10)) {
            if (sends++ > 8 || !WriteControl(board, "view " + std::to_string(t.view) + "\n")) {
              phase = DONE;
              WriteControl(board, "term\n");
              return false;
            }
            since = Clock::now();
            snap.clear();
          }
          return false;
        }
        if (snap.empty() || TEST_ReadPng(snap).width == 1024) {
          if (!snap.empty() && t.check(TEST_ReadPng(snap))) t.shown = true;
          if (t.shown || Clock::now() - since > std::chrono::seconds(60)) {
            snap.clear();
            sends = 0;
            if (++target == targets.size()) {
              phase = DONE;
              WriteControl(board, "term\n");
            }
            return false;
          }
          if (!snap.empty()) fs::rename(snap, board + "/" + t.name + ".png");  // kept for a look
          snap = board + "/" + t.name + std::to_string(snaps++) + ".png";
          WriteControl(board, "snap " + snap + "\n");
        }
        return false;
      }
      case DONE: return false;
    }
    return false;
  };
  std::vector<std::string> env = {"TOLVIN_BOARD=" + board, "TOLVIN_VSYNC_HZ=0"};
  ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary()}, env, feed, 0, 300000);
  std::ofstream(board + "/unit.log") << r.out;  // kept for a look beside the snapshots
  ASSERT_FALSE(r.timedOut) << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_EQ(phase, DONE);
  for (const Target& t : targets) EXPECT_TRUE(t.shown) << t.name << " (view " << t.view << ")";
  // The simulated transducer's chart + sonar views were registered by the overlay's own calls.
  EXPECT_NE(r.out.find("T_NAV_vEnableSonar2DDisplays: bEnable=[1]"), std::string::npos);
  EXPECT_NE(r.out.find("register Chart/2D/"), std::string::npos);
  // No overlay function logs the "not in this build" line of a missing body.
  for (const char* name : {"T_NAV_vDrawChartOverlay", "T_NAV_pGetScaleBarLengths", "T_NAV_vRenderTrack",
                           "T_NAV_vRenderPolyLineMM", "T_NAV_bIsMyChartView", "T_NAV_vEnableSonar"})
    EXPECT_EQ(r.out.find(std::string(name) + ": not in this build"), std::string::npos) << name;
}

}  // namespace
