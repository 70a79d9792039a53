// One run of the unit in the simulator with the demonstration cards and the simulator's own
// trolling motor (linked by the motor link at the run state, "Vectro Navigation" on): the chart
// is zoomed in with the keys, the cursor moved onto a contour of the demo lake, Go To offers
// "Follow the Contour"; choosing it paints the picked contour's two directions in their colours
// on the chart pane, and "Navigate to Start" traces the chosen direction into a track that the
// navigation task hands to the motor link, whose motor then navigates ("IPNO" 1).
// Every menu step is chosen from the `menu dump` line of the open menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cmath>
#include <functional>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/net_unit.h"
#include "support/png_fixtures.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

class FollowSession {
 public:
  explicit FollowSession(const std::string& b) : board(b) {}
  NetUnit unit;
  const std::string board;
  int files = 0;

  // The item's line ("valid <u32> <f32>"), "" when none came.
  std::string Item(const std::string& id) {
    const std::string log = board + "/host/items.log";
    const size_t before = TEST_ReadFile(log).size();
    if (!unit.ctl("item " + id)) return "";
    std::string line;
    TEST_WaitFor([&] {
      const std::string text = TEST_ReadFile(log);
      const size_t at = text.size() > before ? text.find(" " + id + " ", before) : std::string::npos;
      if (at == std::string::npos) return false;
      line = text.substr(at + 6, text.find('\n', at) - at - 6);
      return true;
    }, 10000);
    return line;
  }
  double Float(const std::string& id) {
    double u = 0, f = 0;
    return std::sscanf(Item(id).c_str(), "valid %lf %lf", &u, &f) == 2 ? f : std::nan("");
  }
  long long U32(const std::string& id) {
    long long u = -1;
    return std::sscanf(Item(id).c_str(), "valid %lld", &u) == 1 ? u : -1;
  }
  // The whole menu dump (its last line is the open menu), "" when none came.
  std::string Dump() {
    const std::string path = board + "/menus-" + std::to_string(++files) + ".txt";
    if (!unit.ctl("menu dump " + path)) return "";
    if (!TEST_WaitFor([&] { return access(path.c_str(), F_OK) == 0; }, 10000)) return "";
    return TEST_ReadFile(path);
  }
  static std::string Active(const std::string& dump) {
    const size_t end = dump.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const size_t start = dump.rfind('\n', end);
    return dump.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
  }
  // Taps key and waits (with a deadline) for the open menu's line to satisfy want.
  std::string TapUntil(const std::string& key, const std::function<bool(const std::string&)>& want) {
    std::string active;
    if (!key.empty()) unit.ctl("key tap " + key);
    TEST_WaitFor([&] { return want(active = Active(Dump())); }, 20000);
    return active;
  }
  // A sideways key right after an up/down move is ignored by the menu: pressed again (a few
  // times) until the open menu's line satisfies want.
  std::string PressUntil(const std::string& key, const std::function<bool(const std::string&)>& want) {
    std::string active;
    for (int i = 0; i < 6; i++) {
      unit.ctl("key tap " + key);
      if (TEST_WaitFor([&] { return want(active = Active(Dump())); }, 3000)) break;
    }
    return active;
  }
  // Closes every menu.
  bool CloseMenus() {
    for (int i = 0; i < 10; i++) {
      if (Active(Dump()) == "active\tnone") return true;
      unit.ctl("key tap EXIT");
    }
    return false;
  }
  // Moves the highlight of the open floating menu onto row (DOWN, then UP, each step seen in the dump).
  bool Highlight(const std::string& menu, const std::string& row) {
    const std::string prefix = "active\tfloating\t" + menu + "\t";
    for (const char* key : {"DOWN", "UP"}) {
      std::string active = Active(Dump());
      for (int i = 0; i < 16; i++) {  // the motor's rows make Go To longer
        if (active.rfind(prefix + row + "\t", 0) == 0) return true;
        const std::string before = active;
        active = TapUntil(key, [&](const std::string& a) { return a != before; });
        if (active == before) break;  // the end of the rows
      }
    }
    return false;
  }
  std::string Snap(const std::string& name) {
    const std::string path = board + "/" + name + ".png";
    unit.ctl("snap " + path);
    TEST_WaitFor([&] { return TEST_ReadPng(path).width == 1024; }, 20000);
    return path;
  }
};

// Pixels of colour c on the chart, the live chart's depth colour bar left out (its scale holds
// both colours of the choice; it sits in the lower right above the north-up box, rows counted
// from the bottom).
long Count(const TestPng& p, COLOR c) {
  long n = 0;
  for (U32 y = 0; y < p.height; y++)
    for (U32 x = 0; x < p.width; x++)
      if (p.at(x, y) == c && !(x >= 860 && y >= 50 && y < 130)) n++;
  return n;
}

TEST(FollowContourRun, GoToFollowTheContourOnTheDemoLakePaintsTheChoiceAndHandsTheTrackToTheMotor) {
  FollowSession run(TEST_FreshBoard("-follow"));
  ASSERT_TRUE(run.unit.start(run.board, {"TOLVIN_VSYNC_HZ=0"}));
  ASSERT_TRUE(run.unit.ctl(TEST_SimulatorScript() + "sd insert 1 " + VENDOR_CARD + "\nsd insert 0 " + LAKE_CARD +
                           "\nawait log 120000 CSL0 4, CSL1 0\n"
                           // The simulator's own motor, linked at the run state, may navigate
                           // once "Vectro Navigation" is on.
                           "await item IPUF = 1 60000\nitem set SINE 1\n"
                           // The chart views exist once the GPS is detected (the navigation task
                           // registers them then); a view named before that is not there, and the
                           // view task puts the next one up in its place.
                           "await log 120000 T_NAV_vHandleGPSDetected: GPS detected\nview 40\n"
                           "await item CVEW = 40 60000"));
  ASSERT_TRUE(TEST_WaitFor("the chart view", [&] { return run.U32("CVEW") == 40; }, 300000)) << run.unit.output();
  ASSERT_TRUE(TEST_WaitFor("navigation allowed", [&] { return run.U32("IPNE") == 1; }, 120000)) << run.unit.output();

  // Zoomed in with the keys to a range drawn from the finest grid of the card (the one a pick uses).
  for (int i = 0; i < 12; i++) {
    const long long range = run.U32("SNCS");
    if (range <= 13) break;
    run.unit.ctl("key tap ZOOM_IN");
    TEST_WaitFor([&] { return run.U32("SNCS") < range; }, 10000);
  }
  ASSERT_LE(run.U32("SNCS"), 13);
  // The cursor leaves the boat (near the lake's middle, where no contour lies) eastward, held
  // down until it is some 300 m out, where the contour rings begin.
  const double lon0 = run.Float("ICND");
  ASSERT_LT(lon0, -80.0);
  run.unit.ctl("key down RIGHT");
  EXPECT_TRUE(TEST_WaitFor("the cursor moved east", [&] { return run.Float("ICND") > lon0 + 0.003; }, 60000));
  run.unit.ctl("key up RIGHT");
  // Then step by step until Go To offers the contour.
  std::string goTo;
  for (int i = 0; i < 60 && goTo.empty(); i++) {
    ASSERT_TRUE(run.CloseMenus());
    run.TapUntil("GOTO", [](const std::string& a) { return a.rfind("active\tfloating\tGo To\t", 0) == 0; });
    const std::string dump = run.Dump();
    if (dump.find("floating\tGo To\t") != std::string::npos &&
        dump.find("\taction\t-\tFollow the Contour\n") != std::string::npos) {
      goTo = dump;
      break;
    }
    ASSERT_TRUE(run.CloseMenus());
    run.unit.ctl("key tap RIGHT");
  }
  ASSERT_FALSE(goTo.empty()) << "no contour within reach east of the boat";
  const TestPng before = TEST_ReadPng(run.Snap("goto"));
  const COLOR side1 = TEST_Rgb565(255, 124, 82), side2 = TEST_Rgb565(0, 255, 255);

  // "Follow the Contour": the floating menu of the two directions, the choice painted.
  ASSERT_TRUE(run.Highlight("Go To", "Follow the Contour")) << FollowSession::Active(run.Dump());
  const std::string choose = run.PressUntil(
      "RIGHT", [](const std::string& a) { return a.rfind("active\tfloating\tFollow the Contour\t", 0) == 0; });
  ASSERT_EQ(choose.rfind("active\tfloating\tFollow the Contour\t", 0), 0u) << choose;
  const std::string rows = run.Dump();
  EXPECT_NE(rows.find("floating\tFollow the Contour\t"), std::string::npos) << rows;
  EXPECT_NE(rows.find("\tNavigate to Start\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("\tNavigate to End\n"), std::string::npos) << rows;
  long painted1 = 0, painted2 = 0;
  int snaps = 0;
  EXPECT_TRUE(TEST_WaitFor("both directions painted", [&] {
    const TestPng p = TEST_ReadPng(run.Snap("choice" + std::to_string(snaps++)));
    painted1 = Count(p, side1);
    painted2 = Count(p, side2);
    return painted1 > 100 && painted2 > 50;
  }, 60000)) << painted1 << " " << painted2 << " in " << run.board;
  EXPECT_LT(Count(before, side1), 10);
  EXPECT_LT(Count(before, side2), 10);

  // "Navigate to Start": the first direction traced into a track for the motor; the menus close.
  ASSERT_TRUE(run.Highlight("Follow the Contour", "Navigate to Start")) << FollowSession::Active(run.Dump());
  EXPECT_EQ(run.PressUntil("RIGHT", [](const std::string& a) { return a == "active\tnone"; }), "active\tnone");
  EXPECT_TRUE(TEST_WaitFor("the motor navigating the contour", [&] { return run.U32("IPNO") == 1; }, 60000))
      << run.unit.output().substr(run.unit.output().size() > 20000 ? run.unit.output().size() - 20000 : 0);
  const std::string out = run.unit.output();
  const size_t at = out.find("FTC: side 1, ");
  ASSERT_NE(at, std::string::npos) << out;
  int points = 0, feet = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "FTC: side 1, %d points of the %d feet contour", &points, &feet), 2)
      << out.substr(at, 200);
  EXPECT_GT(points, 2);
  EXPECT_LE(points, 60);
  EXPECT_GT(feet, 0);
  EXPECT_LT(feet, 31);
  EXPECT_EQ(run.U32("ICAC"), 0);
  // The choice gives way to the followed contour.
  EXPECT_TRUE(TEST_WaitFor("the choice gone", [&] {
    const TestPng p = TEST_ReadPng(run.Snap("follow" + std::to_string(snaps++)));
    return Count(p, side2) < 10;
  }, 60000));
  EXPECT_EQ(run.unit.stop(), 2);
}

}  // namespace
