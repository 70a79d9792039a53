// The whole unit walked by a person's keys, started as scripts/run starts it, along the user
// paths of the demonstration. Every step waits for what the unit shows: an item through the
// `await` verb, the `menu dump` verb's "active" line, the data manager's `navmgr` lines, a log
// line; views are chosen with the `view` verb.
//
// The simulator walk (scripts/run): the lake scene, the demonstration cards, the built-in base map
// and photos, the radar recordings. Every view by VIEW, the main menu's tabs, a Go To, a MARK,
// INFO on the chart, a snapshot (a long MARK), a recording started, stopped and played; the four
// NMEA 2000 views with "Select Readouts" open while the views change under it; the radar view;
// the 3D view and back to the chart; Biteplanner's lake, its "Advanced" tab and "Execute
// Search"; the data manager opened, all its data exported to the card and deleted; a man
// overboard (GO TO held) and its cancel; for at least three minutes.
//
// The AIS walk (scripts/run --ais, and --transducer side, then 360): the normal run with aistalk
// playing assets/ais/demo.scene, AIS tracking on; the AIS menu's "Target List"; the chart with
// the vessels; the side-looking views on the scene's live side beams; then the 360 transducer
// and its view.
//
// Its purpose is the ThreadSanitizer build (CI's ThreadSanitizer stage runs it with
// halt_on_error=1; scripts/race-census with halt_on_error=0): a data race of the unit's tasks is
// reported with both stacks, the test fails and prints the reports. The unit's whole error
// output is also left in <board>.err for scripts/race-census. In other builds it is skipped.
// The generated assets and tools come from the build folder in TOLVIN_ASSETS when set (the stage
// takes them from the AddressSanitizer build), else from the unit's own build folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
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
#include "support/menu_walk.h"
#include "support/nav_manager_run.h"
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
const std::string kStep = std::to_string(kStepMs);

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

// The folder of the generated assets and tools.
fs::path s_Assets() {
  const char* pcAssets = std::getenv("TOLVIN_ASSETS");
  return pcAssets != nullptr && *pcAssets != '\0' ? fs::path(pcAssets) : fs::path(TEST_UnitBinary()).parent_path();
}

// The board as scripts/run leaves it, with copies of the demonstration cards (the walk writes a
// snapshot, a recording and exported navigation data to the card in slot 0); the host script of
// the start: start (scripts/simulator.ctl or scripts/normal.ctl), the cards, then after.
std::string s_Board(const fs::path& assets, const std::string& suffix, const std::string& start,
                    const std::string& after = "") {
  const std::string board = TEST_FreshBoard(suffix);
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
  std::ofstream(board + ".ctl") << start << "sd insert 1 " << board << "-cards/demo\n"
                                << "sd insert 0 " << board << "-cards/lake\n"
                                << after;
  return board;
}

// The unit as scripts/run starts it on board (its host script board.ctl).
std::vector<std::string> s_Env(const std::string& board) {
  return {"TOLVIN_SCRIPT=" + board + ".ctl", "TOLVIN_RADAR_MASTER=1",
          "TOLVIN_SONAR_SCENE=" + std::string(TOLVIN_SOURCE_DIR) + "/assets/sonar/lake.scene"};
}

// The unit's whole error output, left beside the board for scripts/race-census.
void s_KeepErrors(const std::string& board, const ChildResult& r) { std::ofstream(board + ".err") << r.err; }

// The view chosen with the `view` verb (again while another view stands, as the start may still
// put its own back) until "CVEW" holds it.
bool s_View(TestUnit& unit, U32 layer) {
  return TEST_WaitFor("view " + std::to_string(layer), [&] {
    if (unit.Item("CVEW", 10000).u32 == layer) return true;
    unit.Control("view " + std::to_string(layer));
    return static_cast<bool>(TEST_WaitFor([&] { return unit.Item("CVEW", 10000).u32 == layer; }, 5000));
  }, kStepMs);
}

// Two frames of the view shown written out: the view has drawn meanwhile.
bool s_Drawn(TestUnit& unit, const std::string& board, const std::string& name) {
  return TEST_Snap(unit, board + "/" + name + "-1.png", kStepMs).width == 1024 &&
         TEST_Snap(unit, board + "/" + name + "-2.png", kStepMs).width == 1024;
}

size_t s_Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// n more pings of the sonar front end (its reads in host/sonar.log): the view shown meanwhile
// draws them.
bool s_Pings(const std::string& board, size_t n) {
  const std::string log = board + "/host/sonar.log";
  const size_t from = s_Count(TEST_ReadFile(log), " read ");
  return TEST_WaitFor("pings", [&] { return s_Count(TEST_ReadFile(log), " read ") >= from + n; }, kStepMs);
}

TEST(UnitWalkRun, EveryViewMenusMarksSnapshotAndRecordingWithoutADataRace) {
#ifndef TOLVIN_WALK_TSAN
  GTEST_SKIP() << "the walk runs in the ThreadSanitizer build";
#endif
  const std::string board = s_Board(s_Assets(), "-walk", TEST_SimulatorScript());
  const auto start = Clock::now();
  TestUnit unit(board, {}, s_Env(board), 2400000);
  TestUnitWalk walk(unit, board + "/dump", kStepMs);
  TestMenuWalk menus(unit, board + "/menus.txt");
  // On a failure: the unit ended (a race report ends it), the steps walked and its reports.
  auto report = [&] {
    unit.Stop();
    const ChildResult& r = unit.Result();
    s_KeepErrors(board, r);
    return "\nsteps:\n" + walk.Trail() + "\nmenus:\n" + menus.Path() + "\n" + s_Reports(r.err) + TEST_Ending(r, 3000);
  };
  // On a step that failed while the walk goes on: the steps walked and the unit's last words.
  auto trail = [&] { return "\nsteps:\n" + walk.Trail() + "\nmenus:\n" + menus.Path() + "\n" + unit.Tail(); };
  ASSERT_TRUE(unit.WaitForControl()) << report();
  ASSERT_EQ(walk.After("await item SQCD = 1 600000", "SQCD", 660000), 1u) << report();
  // The unit settled: the simulated GPS gives a fix and a speed, and the sonar history has
  // registered its items. The factory settings of a first start reach the history once or more
  // (each task is reset at the first start and again when the model is set), and each time it
  // registers its views again, so the walk below does not count on a view order.
  walk.After("await item IPFI = 2 " + kStep + "\nawait item ISOG > 0 " + kStep + "\nawait log " + kStep +
                 " vRegisterDatabaseItems: update YST2 to",
             "ISOG");

  // Every view by VIEW, until the views come round again after at least five of them (a view
  // registered again in between may come round early).
  std::vector<U32> views = {walk.After("", "CVEW")};
  std::set<U32> seen(views.begin(), views.end());
  for (int press = 0; press < 40; press++) {
    const U32 v = walk.After("key tap VIEW\nawait item CVEW != " + std::to_string(views.back()) + " " + kStep, "CVEW");
    views.push_back(v);
    if (!seen.insert(v).second && seen.size() >= 5) break;
  }
  ASSERT_TRUE(walk.Alive()) << report();
  EXPECT_GE(seen.size(), 5u) << trail();

  // The main menu (MENU again past a view's hot menu) and each of its tabs, then closed.
  walk.Active();
  ASSERT_TRUE(walk.PressUntil("MENU", "active\tmain\t", 4)) << report();
  std::set<std::string> tabs;
  for (int press = 0; press < 12; press++) {
    const std::vector<std::string> f = TEST_TabFields(walk.Press("RIGHT"));
    if (f.size() < 2 || f[1] != "main" || !tabs.insert(f.size() > 2 ? f[2] : "").second) break;
  }
  EXPECT_GE(tabs.size(), 3u) << trail();
  ASSERT_TRUE(walk.PressUntil("EXIT", "active\tnone", 4)) << report();

  // A Go To: its floating menu, its first choice taken, then closed.
  ASSERT_TRUE(walk.PressUntil("GOTO", "active\tfloating\tGo To\t", 2)) << report();
  walk.Press("RIGHT");
  walk.PressUntil("EXIT", "active\tnone", 4);

  // A mark at the boat.
  ASSERT_EQ(TEST_MarkWaypoint(board, [&](const std::string& lines) { return unit.Control(lines); }, kStepMs), "")
      << report();
  walk.After("await item CLWC < 65535 " + kStep, "CLWC");
  walk.Active();
  walk.PressUntil("EXIT", "active\tnone", 3);

  // INFO on the chart: the chart view, the cursor, the information window, closed again.
  ASSERT_EQ(walk.After("view 40\nawait item CVEW = 40 " + kStep, "CVEW"), 40u) << report();
  ASSERT_EQ(walk.After("key tap RIGHT\nawait item ICAC = 1 " + kStep, "ICAC"), 1u) << report();
  unit.Control("key tap INFO");
  const std::string info = board + "/chartinfo.txt";
  EXPECT_TRUE(TEST_WaitFor("the chart information window", [&] {
    unit.Control("chartinfo " + info);
    return TEST_ReadFile(info).rfind("window open", 0) == 0;
  }, kStepMs)) << trail();
  walk.After("key tap EXIT\nkey tap EXIT\nawait item ICAC = 0 " + kStep, "ICAC");

  // A snapshot: MARK held.
  unit.Control("key tap MARK 3000");
  EXPECT_TRUE(TEST_WaitFor("the snapshot on the card", [&] {
    return fs::exists(board + "-cards/lake/SNAPSHOT/S00001.DAT");
  }, 2 * kStepMs)) << trail();

  // A recording from the review view's hot menu: started, 15 s long, stopped, then played.
  ASSERT_EQ(walk.After("view 155\nawait item CVEW = 155 " + kStep, "CVEW"), 155u) << report();
  walk.Active();
  ASSERT_TRUE(walk.PressUntil("MENU", "active\thot\t155/", 3)) << report();
  // The Go To's first choice may have started a navigation (a hold at the boat with the simulated
  // motor): the hot menu then offers to cancel it first. Cancelled, and the menu opened again.
  if (walk.Active().find("\tCancel Navigation\t") != std::string::npos) {
    // A confirmed action: RIGHT asks, and RIGHT again is Yes to its "Confirm:" box.
    if (walk.Press("RIGHT").find("active\tconfirm\t") != std::string::npos) walk.Press("RIGHT");
    walk.PressUntil("EXIT", "active\tnone", 3);
    ASSERT_TRUE(walk.PressUntil("MENU", "active\thot\t155/", 3)) << report();
  }
  ASSERT_TRUE(walk.DownTo("Start Recording", 16)) << report();
  ASSERT_NE(walk.Press("RIGHT").find("\tStop Recording\t"), std::string::npos) << report();
  walk.After("await item CRTS >= 15000 " + std::to_string(2 * kStepMs), "CRTS");
  EXPECT_NE(walk.Press("RIGHT").find("\tStart Recording\t"), std::string::npos) << trail();
  walk.PressUntil("EXIT", "active\tnone", 3);
  walk.After("await item CSRE = 0 " + kStep, "CSRE");
  EXPECT_EQ(walk.After("key tap RIGHT\nawait item CCST = 11 " + kStep, "CCST"), 11u) << trail();
  walk.After("await item CPSP >= 15 " + std::to_string(2 * kStepMs), "CPSP");
  walk.Active();
  walk.Press("MENU");
  EXPECT_TRUE(walk.DownTo("Stop Playback", 16)) << trail();
  walk.Press("RIGHT");
  EXPECT_EQ(walk.After("await item CCST = 4 " + kStep, "CCST"), 4u) << trail();
  ASSERT_TRUE(menus.CloseMenus()) << report();

  // The four NMEA 2000 views, the Setup tab's "Select Readouts" opened in each and a readout
  // stepped, the next view chosen while the sub-menu is still open.
  const auto inReadouts = [](const std::vector<std::string>& f) {
    return f.size() >= 4 && f[1] == "sub" && f[2] == "Select Readouts";
  };
  int readoutsOpened = 0;
  for (const U32 layer : {156u, 157u, 158u, 159u, 156u}) {
    EXPECT_TRUE(s_View(unit, layer)) << trail();
    // The menu may have closed with the view: opened again from wherever the menus are.
    const bool open = menus.Walk([&](const std::vector<std::string>& f) -> std::string {
      if (inReadouts(f)) return "";
      if (f.size() < 2 || f[1] == "none" || f[1] == "hot") return "MENU";
      if (f[1] != "main" || f.size() < 5) return "EXIT";
      if (f[2] != "Setup") return f[3] == "-" ? "RIGHT" : "UP";
      return f[3] == "Select Readouts" ? "RIGHT" : "DOWN";
    }, 60);
    EXPECT_TRUE(open) << "\"Select Readouts\" in view " << layer << ": " << trail();
    if (!open) break;
    readoutsOpened++;
    // DOWN onto a readout, RIGHT steps its choice.
    menus.Walk([&, keys = 0](const std::vector<std::string>& f) mutable -> std::string {
      if (!inReadouts(f) || keys == 2) return "";
      return keys++ == 0 ? "DOWN" : "RIGHT";
    }, 4);
  }
  EXPECT_EQ(readoutsOpened, 5) << trail();
  ASSERT_TRUE(menus.CloseMenus()) << report();

  // The radar view, then the 3D view (bird's eye) and back to the chart.
  EXPECT_TRUE(s_View(unit, 160) && s_Drawn(unit, board, "radar")) << trail();
  EXPECT_TRUE(s_View(unit, 44) && s_Drawn(unit, board, "3d")) << trail();
  ASSERT_TRUE(s_View(unit, 40)) << report();
  ASSERT_TRUE(menus.CloseMenus()) << report();

  // Biteplanner: INFO's "Chart Info" menu, "Biteplanner", the card's lake from the lake list;
  // its "Advanced" tab and "Execute Search"; then closed.
  ASSERT_TRUE(menus.Walk([](const std::vector<std::string>& f) -> std::string {
    if (f.size() >= 2 && f[1] == "none") return "INFO";
    if (f.size() < 4 || f[1] != "info" || f[2] != "Chart Info") return "EXIT";
    return f[3] == "Biteplanner" ? "" : "DOWN";
  }, 30)) << report();
  // RIGHT on "Biteplanner" opens the lake list (its sort bar first): DOWN onto the lake and
  // RIGHT, each again when the menu has not opened 15 s later (the lake loads meanwhile).
  const auto predicting = [&] {
    const std::vector<std::string> a = menus.Active();
    return a.size() >= 2 && a[1] == "biteplanner";
  };
  EXPECT_TRUE(TEST_WaitFor("the prediction menu", [&] {
    const std::vector<std::string> a = menus.Active();
    if (a.size() >= 2 && a[1] == "biteplanner") return true;
    if (a.size() >= 3 && a[1] == "dialog" && a[2] == "Select Lake") {
      unit.Control("key tap DOWN\nkey tap RIGHT");
    } else if (a.size() >= 4 && a[1] == "info" && a[3] == "Biteplanner") {
      unit.Control("key tap RIGHT");
    } else {
      return false;
    }
    return static_cast<bool>(TEST_WaitFor(predicting, 15000));
  }, 3 * kStepMs)) << trail();
  const size_t searches = s_Count(unit.Output(), "T_BITEPLANNER_vSearchDone");
  bool searched = false;
  EXPECT_TRUE(menus.Walk([&](const std::vector<std::string>& f) -> std::string {
    if (searched || f.size() < 4 || f[1] != "biteplanner") return "";
    if (f[2] != "Advanced") return f[3] == "-" ? "RIGHT" : "UP";
    searched = f[3] == "Execute Search";
    return searched ? "RIGHT" : "DOWN";
  }, 40) && searched) << trail();
  EXPECT_TRUE(TEST_WaitFor("the search", [&] {
    return s_Count(unit.Output(), "T_BITEPLANNER_vSearchDone") > searches;
  }, 2 * kStepMs)) << trail();
  ASSERT_TRUE(menus.CloseMenus()) << report();
  EXPECT_TRUE(TEST_WaitFor("the prediction menu closed", [&] {
    const std::vector<std::string> a = menus.Active();
    if (a.size() >= 2 && a[1] == "none") return true;
    unit.Control("key tap EXIT");
    return false;
  }, kStepMs)) << trail();

  // The data manager: the Nav tab's "Waypoints, Routes, Tracks"; from its lower bar's options
  // "Select All and. . .", "Export" (Yes: to the card in slot 0), then "Delete" (Yes).
  ASSERT_TRUE(menus.ToMainRow("Nav", "Waypoints, Routes, Tracks")) << report();
  ASSERT_TRUE(TEST_WaitFor("the manager", [&] {
    unit.Control("key tap RIGHT");
    return TEST_WaitFor([&] { return unit.Item("CMNU").u32 == 13; }, 3000);
  }, kStepMs)) << report();
  ManagerDriver mgr(unit, board + "/navmgr.txt");
  for (const char* action : {"Export", "Delete"}) {
    bool chosen = false;
    EXPECT_TRUE(mgr.Drive([&](const MgrView& v) -> std::string {
      if (v.box > 0) {
        if (!v.boxKeys) return "LOOK";
        chosen = true;
        return "RIGHT";
      }
      if (chosen) return "";
      if (!v.menu.empty()) return TEST_MgrMenuKey(v, {"Select All and. . .", action});
      return v.state == 2 ? "RIGHT" : "EXIT";
    })) << action << ": " << mgr.Keys() << "\n" << mgr.Look().raw << trail();
    if (std::string(action) == "Export") {
      EXPECT_TRUE(TEST_WaitFor("the export on the card", [&] {
        return fs::exists(board + "-cards/lake/TOLVIN");
      }, kStepMs)) << trail();
    }
  }
  EXPECT_TRUE(TEST_WaitFor("the manager closed", [&] {
    if (unit.Item("CMNU").u32 != 13) return true;
    unit.Control("key tap EXIT");
    return false;
  }, kStepMs)) << trail();
  ASSERT_TRUE(menus.CloseMenus()) << report();

  // Man overboard (GO TO held), then "Cancel MOB Navigation" in the hot menu and Yes to its
  // question.
  const std::string dump = board + "/menus.txt";
  ASSERT_TRUE(unit.Control("key tap GOTO 3000"));
  EXPECT_TRUE(TEST_WaitFor("the man-overboard navigation", [&] {
    menus.Active();
    return TEST_ReadFile(dump).find("\tCancel MOB Navigation\n") != std::string::npos;
  }, kStepMs)) << trail();
  EXPECT_TRUE(menus.Walk([](const std::vector<std::string>& f) -> std::string {
    if (f.size() >= 2 && f[1] == "none") return "MENU";
    if (f.size() < 4 || f[1] != "hot") return "EXIT";
    return f[3] == "Cancel MOB Navigation" ? "" : "DOWN";
  }, 30)) << trail();
  EXPECT_TRUE(TEST_WaitFor("the man-overboard navigation cancelled", [&] {
    unit.Control("key tap RIGHT");
    return static_cast<bool>(TEST_WaitFor([&] {
      menus.Active();
      return TEST_ReadFile(dump).find("\tCancel MOB Navigation\n") == std::string::npos;
    }, 3000));
  }, kStepMs)) << trail();
  ASSERT_TRUE(menus.CloseMenus()) << report();

  // At least three minutes of the unit's life: more views while the time is short.
  for (int press = 0; Clock::now() - start < std::chrono::minutes(3) && press < 2000; press++) {
    const U32 v = walk.After("", "CVEW");
    walk.After("key tap VIEW\nawait item CVEW != " + std::to_string(v) + " " + kStep, "CVEW");
  }
  ASSERT_TRUE(walk.Alive()) << report();

  EXPECT_EQ(unit.Stop(), 2) << report();
  const ChildResult& r = unit.Result();
  s_KeepErrors(board, r);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(s_Reports(r.err), "") << "data races in the unit:\n" << s_Reports(r.err);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << walk.Trail();
}

// aistalk on the unit's serial ports, as scripts/run --ais starts it; ended with the walk.
struct AisTalker {
  pid_t pid = -1;
  void Start(const std::string& tool, const std::string& board) {
    const std::string scene = std::string(TOLVIN_SOURCE_DIR) + "/assets/ais/demo.scene";
    const std::string port = board + "/host/ttyO3", gps = board + "/host/ttyO1";
    pid = fork();
    if (pid == 0) {
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 1);
      execl(tool.c_str(), tool.c_str(), "--port", port.c_str(), "--gps", gps.c_str(), "--seconds", "3600",
            scene.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~AisTalker() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

TEST(UnitWalkRun, AisSideLookingAnd360InTheNormalRunWithoutADataRace) {
#ifndef TOLVIN_WALK_TSAN
  GTEST_SKIP() << "the walk runs in the ThreadSanitizer build";
#endif
  // As scripts/run --ais --transducer side: the normal run, the side-looking transducer once the
  // sonar history has published the stored one, AIS tracking on.
  const std::string normal = TEST_ReadFile(std::string(TOLVIN_SOURCE_DIR) + "/scripts/normal.ctl");
  ASSERT_FALSE(normal.empty());
  const std::string board = s_Board(s_Assets(), "-walk-ais", normal,
                                    "await log 60000 vRegisterDatabaseItems: update YST\nitem set SSTS 9\n"
                                    "item set SAIS 1\n");
  TestUnit unit(board, {}, s_Env(board), 1800000);
  TestMenuWalk menus(unit, board + "/menus.txt");
  AisTalker talker;
  auto report = [&] {
    unit.Stop();
    const ChildResult& r = unit.Result();
    s_KeepErrors(board, r);
    return "\nmenus:\n" + menus.Path() + "\n" + s_Reports(r.err) + TEST_Ending(r, 3000);
  };
  auto trail = [&] { return "\nmenus:\n" + menus.Path() + "\n" + unit.Tail(); };
  ASSERT_TRUE(unit.WaitForControl()) << report();
  ASSERT_TRUE(TEST_WaitFor("the normal run", [&] {
    return unit.Output().find("run state 3") != std::string::npos && fs::exists(board + "/host/ttyO3") &&
           fs::exists(board + "/host/ttyO1");
  }, 5 * kStepMs)) << report();
  talker.Start((s_Assets() / "tools/aistalk").string(), board);
  ASSERT_GT(talker.pid, 0);
  ASSERT_TRUE(TEST_WaitFor("the start done", [&] { return unit.Item("SQCD", 10000).u32 == 1; }, 5 * kStepMs))
      << report();
  ASSERT_TRUE(TEST_WaitFor("the side-looking transducer", [&] { return unit.Item("SSTS", 10000).u32 == 9; },
                           kStepMs)) << report();

  // The AIS menu (the first AIS sentence registers it); the chart while every vessel's static
  // data comes (every sixth second); the menu's "Target List": the "AIS List" dialog, walked
  // down its vessels and closed.
  const std::string dump = board + "/menus.txt";
  ASSERT_TRUE(TEST_WaitFor("the AIS menu", [&] {
    menus.Active();
    return TEST_ReadFile(dump).find("\tsub_menu\t-\tAIS\n") != std::string::npos;
  }, 2 * kStepMs)) << report();
  EXPECT_TRUE(s_View(unit, 40)) << trail();
  const std::string pool = board + "/ais.txt";
  EXPECT_TRUE(TEST_WaitFor("the vessels named", [&] {
    unlink(pool.c_str());
    unit.Control("ais " + pool);
    std::string text;
    TEST_WaitFor([&] { return !(text = TEST_ReadFile(pool)).empty(); }, 10000);
    return s_Count(text, " name=") >= 8;
  }, 2 * kStepMs)) << TEST_ReadFile(pool) << trail();
  ASSERT_TRUE(menus.ToSubRow("Accessories", "AIS", "Target List")) << report();
  const auto inList = [](const std::vector<std::string>& f) {
    return f.size() >= 3 && f[1] == "dialog" && f[2] == "AIS List";
  };
  EXPECT_TRUE(TEST_WaitFor("the AIS list", [&] {
    if (inList(menus.Active())) return true;
    unit.Control("key tap RIGHT");
    return static_cast<bool>(TEST_WaitFor([&] { return inList(menus.Active()); }, 3000));
  }, kStepMs)) << trail();
  std::set<std::string> vessels;
  menus.Walk([&](const std::vector<std::string>& f) -> std::string {
    if (!inList(f) || f.size() < 4) return "";
    vessels.insert(f[3]);
    return vessels.size() >= 4 ? "" : "DOWN";
  }, 12);
  EXPECT_GE(vessels.size(), 2u) << trail();
  ASSERT_TRUE(menus.CloseMenus()) << report();
  EXPECT_TRUE(s_Drawn(unit, board, "ais-chart")) << trail();

  // The side-looking views on the scene's side beams: alone, and beside the 2D sonar.
  EXPECT_TRUE(s_View(unit, 23) && s_Pings(board, 200) && s_Drawn(unit, board, "side")) << trail();
  EXPECT_TRUE(s_View(unit, 28) && s_Pings(board, 200) && s_Drawn(unit, board, "side-2d")) << trail();

  // The 360 transducer (as scripts/run --transducer 360 gives it) and its view, then the chart.
  ASSERT_TRUE(unit.Control("item set SSTS 16"));
  EXPECT_TRUE(TEST_WaitFor("the 360 transducer", [&] { return unit.Item("SSTS", 10000).u32 == 16; }, kStepMs))
      << trail();
  // The scene's front end gives the 360 pod no pings (as the simulator replays none): the view
  // draws its empty sweep.
  EXPECT_TRUE(s_View(unit, 24) && s_Drawn(unit, board, "360")) << trail();
  EXPECT_TRUE(s_View(unit, 40) && s_Drawn(unit, board, "chart")) << trail();

  EXPECT_EQ(unit.Stop(), 2) << report();
  const ChildResult& r = unit.Result();
  s_KeepErrors(board, r);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(s_Reports(r.err), "") << "data races in the unit:\n" << s_Reports(r.err);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << menus.Path();
}

}  // namespace
