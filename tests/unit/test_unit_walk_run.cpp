// The whole unit walked by a person's keys, started as scripts/run starts it: the simulator with
// the lake scene, the demonstration cards, the built-in base map and photos, the radar
// recordings. The walk goes through every view by VIEW, the main menu's tabs, a Go To, a MARK,
// INFO on the chart, a snapshot (a long MARK), and a recording started, stopped and played, for
// at least three minutes. Every step waits for what the unit shows: an item through the `await`
// verb, or the `menu dump` verb's "active" line.
//
// Its purpose is the ThreadSanitizer build (CI's ThreadSanitizer stage runs it with
// halt_on_error=1): any data race of the unit's tasks ends the unit with its report, and the test
// fails and prints the report with both stacks. In other builds it is skipped. The generated
// assets come from the build folder in TOLVIN_ASSETS when set (the stage takes them from the
// AddressSanitizer build), else from the unit's own build folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"
#include "support/unit_walk.h"

#if defined(__SANITIZE_THREAD__)
#define TOLVIN_WALK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOLVIN_WALK_TSAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kStepMs = 120000;  // one step's deadline on two loaded cores under ThreadSanitizer

// The ThreadSanitizer reports in a unit's error output, whole (both stacks of each); "" for none.
std::string s_Reports(const std::string& err) {
  std::string out;
  size_t at = 0;
  while ((at = err.find("WARNING: ThreadSanitizer", at)) != std::string::npos) {
    const size_t begin = err.rfind("==================", at);
    size_t end = err.find("SUMMARY: ThreadSanitizer", at);
    end = end == std::string::npos ? err.size() : err.find('\n', end);
    out += err.substr(begin == std::string::npos ? at : begin, (end == std::string::npos ? err.size() : end) - at + 1);
    out += "\n";
    at = end == std::string::npos ? err.size() : end;
  }
  return out;
}

// The board as scripts/run leaves it, with copies of the demonstration cards (the walk writes a
// snapshot and a recording to the card in slot 0); the host script of the start.
std::string s_Board(const fs::path& assets) {
  const std::string board = TEST_FreshBoard("-walk");
  const fs::path root = fs::path(board) / "usr/tolvin";
  const auto copy = [](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << from << ": " << ec.message();
  };
  copy(assets / "generated/sonar/SONARSIM", root / "SONARSIM");
  copy(assets / "generated/basemap/VENDOR/CHARTS/world.nv2", root / "VENDOR/CHARTS/world.nv2");
  for (const auto& e : fs::directory_iterator(assets / "generated/basemap")) {
    if (e.path().filename().string().rfind("yvbmwd.", 0) == 0) copy(e.path(), root / e.path().filename());
  }
  copy(assets / "generated/radar/RadarRecording", root / "RadarRecording");
  copy(assets / "generated/radar/ChirpRadarRecording", root / "ChirpRadarRecording");
  // The cards are copied fresh: recordings of earlier walks on this build tree would pile up on
  // them until no free recording number is left.
  fs::remove_all(board + "-cards");
  copy(assets / "cards/lake", board + "-cards/lake");
  copy(assets / "cards/demo", board + "-cards/demo");
  const fs::path photos = root / "posphoto/600_1024";
  fs::create_directories(photos);
  EXPECT_EQ(std::system(((assets / "tools/make_pos_photos").string() + " " + photos.string() + " >/dev/null").c_str()),
            0);
  std::ofstream(board + ".ctl") << TEST_SimulatorScript() << "sd insert 1 " << board << "-cards/demo\n"
                                << "sd insert 0 " << board << "-cards/lake\n";
  return board;
}

TEST(UnitWalkRun, EveryViewMenusMarksSnapshotAndRecordingWithoutADataRace) {
#ifndef TOLVIN_WALK_TSAN
  GTEST_SKIP() << "the walk runs in the ThreadSanitizer build";
#endif
  const char* pcAssets = std::getenv("TOLVIN_ASSETS");
  const fs::path assets = pcAssets != nullptr && *pcAssets != '\0' ? fs::path(pcAssets)
                                                                     : fs::path(TEST_UnitBinary()).parent_path();
  const std::string board = s_Board(assets);
  const auto start = Clock::now();
  TestUnit unit(board, {},
                {"TOLVIN_SCRIPT=" + board + ".ctl", "TOLVIN_RADAR_MASTER=1",
                 "TOLVIN_SONAR_SCENE=" + std::string(TOLVIN_SOURCE_DIR) + "/assets/sonar/lake.scene"},
                1200000);
  TestUnitWalk walk(unit, board + "/dump", kStepMs);
  // On a failure: the unit ended (a race report ends it), the steps walked and its reports.
  auto report = [&] {
    unit.Stop();
    const ChildResult& r = unit.Result();
    return "\nsteps:\n" + walk.Trail() + "\n" + s_Reports(r.err) + TEST_Ending(r, 3000);
  };
  ASSERT_TRUE(unit.WaitForControl()) << report();
  ASSERT_EQ(walk.After("await item SQCD = 1 600000", "SQCD", 660000), 1u) << report();
  // The unit settled: the simulated GPS gives a fix and a speed, and the sonar history has
  // registered its items. The factory settings of a first start reach the history once or more
  // (each task is reset at the first start and again when the model is set), and each time it
  // registers its views again, so the walk below does not count on a view order.
  walk.After("await item IPFI = 2 " + std::to_string(kStepMs) + "\nawait item ISOG > 0 " + std::to_string(kStepMs) +
                 "\nawait log " + std::to_string(kStepMs) + " vRegisterDatabaseItems: update YST2 to",
             "ISOG");

  // Every view by VIEW, until the views come round again after at least five of them (a view
  // registered again in between may come round early).
  std::vector<U32> views = {walk.After("", "CVEW")};
  std::set<U32> seen(views.begin(), views.end());
  for (int press = 0; press < 40; press++) {
    const U32 v = walk.After("key tap VIEW\nawait item CVEW != " + std::to_string(views.back()) + " " +
                                 std::to_string(kStepMs),
                             "CVEW");
    views.push_back(v);
    if (!seen.insert(v).second && seen.size() >= 5) break;
  }
  ASSERT_TRUE(walk.Alive()) << report();
  EXPECT_GE(seen.size(), 5u) << report();

  // The main menu (MENU again past a view's hot menu) and each of its tabs, then closed.
  walk.Active();
  ASSERT_TRUE(walk.PressUntil("MENU", "active\tmain\t", 4)) << report();
  std::set<std::string> tabs;
  for (int press = 0; press < 12; press++) {
    const std::vector<std::string> f = TEST_TabFields(walk.Press("RIGHT"));
    if (f.size() < 2 || f[1] != "main" || !tabs.insert(f.size() > 2 ? f[2] : "").second) break;
  }
  EXPECT_GE(tabs.size(), 3u) << report();
  ASSERT_TRUE(walk.PressUntil("EXIT", "active\tnone", 4)) << report();

  // A Go To: its floating menu, its first choice taken, then closed.
  ASSERT_TRUE(walk.PressUntil("GOTO", "active\tfloating\tGo To\t", 2)) << report();
  walk.Press("RIGHT");
  walk.PressUntil("EXIT", "active\tnone", 4);

  // A mark at the boat.
  ASSERT_EQ(TEST_MarkWaypoint(board, [&](const std::string& lines) { return unit.Control(lines); }, kStepMs), "")
      << report();
  walk.After("await item CLWC < 65535 " + std::to_string(kStepMs), "CLWC");
  walk.Active();
  walk.PressUntil("EXIT", "active\tnone", 3);

  // INFO on the chart: the chart view, the cursor, the information window, closed again.
  ASSERT_EQ(walk.After("view 40\nawait item CVEW = 40 " + std::to_string(kStepMs), "CVEW"), 40u) << report();
  ASSERT_EQ(walk.After("key tap RIGHT\nawait item ICAC = 1 " + std::to_string(kStepMs), "ICAC"), 1u) << report();
  unit.Control("key tap INFO");
  const std::string info = board + "/chartinfo.txt";
  EXPECT_TRUE(TEST_WaitFor("the chart information window", [&] {
    unit.Control("chartinfo " + info);
    return TEST_ReadFile(info).rfind("window open", 0) == 0;
  }, kStepMs)) << report();
  walk.After("key tap EXIT\nkey tap EXIT\nawait item ICAC = 0 " + std::to_string(kStepMs), "ICAC");

  // A snapshot: MARK held.
  unit.Control("key tap MARK 3000");
  EXPECT_TRUE(TEST_WaitFor("the snapshot on the card", [&] {
    return fs::exists(board + "-cards/lake/SNAPSHOT/S00001.DAT");
  }, 2 * kStepMs)) << report();

  // A recording from the review view's hot menu: started, 15 s long, stopped, then played.
  ASSERT_EQ(walk.After("view 155\nawait item CVEW = 155 " + std::to_string(kStepMs), "CVEW"), 155u)
      << report();
  walk.Active();
  ASSERT_TRUE(walk.PressUntil("MENU", "active\thot\t155/", 3)) << report();
  // The Go To's first choice may have started a navigation (a hold at the boat with the simulated
  // motor): the hot menu then offers to cancel it first. Cancelled, and the menu opened again.
  if (walk.Active().find("\tCancel Navigation\t") != std::string::npos) {
    walk.Press("RIGHT");  // a confirmed action: the key again until the line changes
    walk.PressUntil("EXIT", "active\tnone", 3);
    ASSERT_TRUE(walk.PressUntil("MENU", "active\thot\t155/", 3)) << report();
  }
  ASSERT_TRUE(walk.DownTo("Start Recording", 16)) << report();
  ASSERT_NE(walk.Press("RIGHT").find("\tStop Recording\t"), std::string::npos) << report();
  walk.After("await item CRTS >= 15000 " + std::to_string(2 * kStepMs), "CRTS");
  EXPECT_NE(walk.Press("RIGHT").find("\tStart Recording\t"), std::string::npos) << report();
  walk.PressUntil("EXIT", "active\tnone", 3);
  walk.After("await item CSRE = 0 " + std::to_string(kStepMs), "CSRE");
  EXPECT_EQ(walk.After("key tap RIGHT\nawait item CCST = 11 " + std::to_string(kStepMs), "CCST"), 11u) << report();
  walk.After("await item CPSP >= 15 " + std::to_string(2 * kStepMs), "CPSP");
  walk.Active();
  walk.Press("MENU");
  EXPECT_TRUE(walk.DownTo("Stop Playback", 16)) << report();
  walk.Press("RIGHT");
  EXPECT_EQ(walk.After("await item CCST = 4 " + std::to_string(kStepMs), "CCST"), 4u) << report();

  // At least three minutes of the unit's life: more views while the time is short.
  for (int press = 0; Clock::now() - start < std::chrono::minutes(3) && press < 2000; press++) {
    const U32 v = walk.After("", "CVEW");
    walk.After("key tap VIEW\nawait item CVEW != " + std::to_string(v) + " " + std::to_string(kStepMs), "CVEW");
  }
  ASSERT_TRUE(walk.Alive()) << report();

  EXPECT_EQ(unit.Stop(), 2) << report();
  const ChildResult& r = unit.Result();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(s_Reports(r.err), "") << "data races in the unit:\n" << s_Reports(r.err);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << walk.Trail();
}

}  // namespace
