// The running unit with an AIS receiver and a GPS on its ports (aistalk plays the demonstration
// scene and the own boat): the navigation dialogs reached through the menus, each key chosen
// from the "menu dump" verb's active line. The Nav tab's "Current Track" list, "Appearance",
// opens the "Current Track" dialog (its 410-wide title bar in the snapshot) and EXIT without a
// change closes it; the AIS menu's "CPA Limits" opens the limits dialog, RIGHT and UP raise the
// CPA's tens digit in its value editor and INFO stores "SCPA" 10 NM higher, EXIT (and Yes if
// asked) closes the dialog;
// "Target List" shows the table of the scene's vessels, and RIGHT on the first row puts the
// chart cursor on that vessel ("ICLT"/"ICLN" near a vessel of the scene). Before the target list,
// a waypoint marked at the boat, GO TO and the Go To menu's "Nav Data" open the point list with
// its sort row selected, and EXIT closes it. Every wait has a deadline.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/nv/nv_math.h"
#include "support/child_process.h"
#include "support/menu_walk.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

std::string s_tool(const std::string& name) {
  const std::string unit = TEST_UnitBinary();
  const size_t slash = unit.rfind('/');
  return (slash == std::string::npos ? std::string(".") : unit.substr(0, slash)) + "/tools/" + name;
}

// The scene's vessels (assets/ais/demo.scene) as aistalk starts them: degrees, knots, degrees.
struct Vessel {
  double lat, lon, sog, cog;
};
const Vessel kVessels[] = {{25.708, -80.1665, 10, 270}, {25.760, -80.180, 12, 180}, {25.650, -80.250, 8, 0},
                           {25.740, -80.300, 0, 0},     {25.690, -80.200, 5.5, 300}, {25.720, -80.150, 15, 200},
                           {25.800, -80.100, 14, 240},  {25.620, -80.120, 9, 200}};

// The distance in chart metres from pt to the nearest place a vessel of the scene passed in its
// first `seconds` (its track from the start, a straight line at its speed and course).
double s_metresFromAVessel(const POINT& pt, double seconds) {
  double best = 1e12;
  for (const Vessel& v : kVessels) {
    const POSITION start = {v.lat, v.lon};
    POINT a = {};
    if (ENG_bIsError(nv_DegrToMeter(&start, &a))) continue;
    // Metres on the ground, stretched by the chart's scale at this latitude.
    const double run = v.sog * 1852.0 / 3600.0 * seconds / std::cos(v.lat * M_PI / 180.0);
    const double dx = run * std::sin(v.cog * M_PI / 180.0), dy = run * std::cos(v.cog * M_PI / 180.0);
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((pt.x - a.x) * dx + (pt.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(pt.x - (a.x + t * dx), pt.y - (a.y + t * dy)));
  }
  return best;
}

// The talker, ended when the test ends.
struct Talker {
  pid_t pid = -1;
  ~Talker() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

float s_float(const TestItem& i) {
  float f = 0;
  std::memcpy(&f, &i.u32, sizeof f);
  return f;
}

// The dialogs of 410 pixels: their title bar of entry 239 (408 pixels inside the frame) low in
// the screen (from y 360 up; a menu's header of the same width lies at the top).
bool s_bSmallDialog(const TestPng& p) { return TEST_BarRow(p, 239, 404, 412, 460, 300) >= 0; }
// The point list: its title bar of entry 239 across the top of the screen (at least 268 wide)
// and the selected sort row's frame of entry 241 (two pixels narrower) from y 505.
bool s_bPointList(const TestPng& p) {
  return TEST_BarRow(p, 239, 266, 1000, 598, 562) >= 0 && TEST_BarRow(p, 241, 264, 1000, 507, 503) >= 0;
}
// The target list: its header row of entry 238, 640 pixels wide.
bool s_bTargetList(const TestPng& p) { return TEST_BarRow(p, 238, 636, 644) >= 0; }

TEST(NavDialogsAisRun, CurrentTrackCpaLimitsAndTargetListFromTheMenus) {
  const std::string board = TEST_FreshBoard("-navais");
  TestUnit unit(board, {TEST_UnitBinary(), "fake_transducer", "nodisclaimer"}, {}, 420000);
  ASSERT_TRUE(unit.WaitForControl());
  // The receiver and the GPS speak once the run state has given the ports to the NMEA task.
  ASSERT_TRUE(TEST_WaitFor("the ports", [&] {
    return access((board + "/host/ttyO3").c_str(), F_OK) == 0 && access((board + "/host/ttyO1").c_str(), F_OK) == 0;
  }, 180000)) << unit.Tail();
  Talker talker;
  talker.pid = fork();
  if (talker.pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1);
    const std::string tool = s_tool("aistalk"), scene = std::string(TOLVIN_SOURCE_DIR) + "/assets/ais/demo.scene";
    const std::string port = board + "/host/ttyO3", gps = board + "/host/ttyO1";
    execl(tool.c_str(), tool.c_str(), "--port", port.c_str(), "--gps", gps.c_str(), "--seconds", "900", scene.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(talker.pid, 0);
  const auto talking = std::chrono::steady_clock::now();
  const std::string dump = board + "/menus.txt";
  // The GPS brings the Nav tab's rows, the first AIS sentence the AIS menu.
  ASSERT_TRUE(TEST_WaitFor("the Nav and AIS menus", [&] {
    unlink(dump.c_str());
    unit.Control("menu dump " + dump);
    std::string text;
    if (!TEST_WaitFor([&] { return !(text = TEST_ReadFile(dump)).empty(); }, 30000)) return false;
    return text.find("\tCurrent Track\n") != std::string::npos && text.find("\tsub_menu\t-\tAIS\n") != std::string::npos;
  }, 180000)) << TEST_ReadFile(dump) << unit.Tail();

  TestMenuWalk walk(unit, dump);
  int snaps = 0;
  const auto snap = [&] { return TEST_Snap(unit, board + "/shot-" + std::to_string(snaps++) + ".png"); };
  // RIGHT on the row (again now and then: the menu may drop a sideways key right after a move of
  // its list) until the snapshot shows what shown() looks for.
  const auto openWith = [&](const std::function<bool(const TestPng&)>& shown) {
    auto tapped = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    return static_cast<bool>(TEST_WaitFor([&] {
      if (std::chrono::steady_clock::now() - tapped > std::chrono::seconds(3)) {
        unit.Control("key tap RIGHT");
        tapped = std::chrono::steady_clock::now();
      }
      return shown(snap());
    }, 60000));
  };
  const auto closedBy = [&](const std::string& key, const std::function<bool(const TestPng&)>& shown) {
    unit.Control("key tap " + key);
    return static_cast<bool>(TEST_WaitFor([&] { return !shown(snap()); }, 60000));
  };

  // "Current Track", "Appearance".
  ASSERT_FALSE(s_bSmallDialog(snap())) << "a dialog before any was opened";
  ASSERT_TRUE(walk.ToMainRow("Nav", "Current Track")) << walk.Path();
  ASSERT_TRUE(walk.Walk([](const std::vector<std::string>& f) -> std::string {
    if (f.size() < 5 || f[1] != "main" || f[3] != "Current Track") return "EXIT";
    if (f[4] == "-") return "RIGHT";  // the list opens on its first choice
    return f[4] == "Appearance" ? "" : "DOWN";
  })) << walk.Path();
  ASSERT_TRUE(openWith(s_bSmallDialog)) << walk.Path() << unit.Tail();
  EXPECT_TRUE(closedBy("EXIT", s_bSmallDialog)) << "EXIT without a change closes the dialog";
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();

  // "Tracking Target" on, then the target list and "CPA Limits".
  ASSERT_TRUE(walk.ToSubRow("Accessories", "AIS", "Tracking Target")) << walk.Path();
  ASSERT_TRUE(walk.Walk([](const std::vector<std::string>& f) -> std::string {
    if (f.size() < 5 || f[1] != "sub" || f[3] != "Tracking Target") return "EXIT";
    return f[4] == "On" ? "" : "RIGHT";
  })) << walk.Path();
  // "Go To" (before the target list activates the cursor, which gives MARK a menu): a waypoint
  // at the boat, then GO TO's menu and its "Nav Data" row.
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  ASSERT_FALSE(s_bPointList(snap())) << "a point list before any was opened";
  ASSERT_EQ(TEST_MarkWaypoint(board, [&](const std::string& l) { return unit.Control(l); }), "");
  ASSERT_TRUE(unit.Control("await item CLWC < 65535 60000"));
  ASSERT_TRUE(walk.Walk([](const std::vector<std::string>& f) -> std::string {
    if (f.size() < 2 || f[1] == "none") return "GOTO";
    if (f[1] != "floating" && f[1] != "info") return "EXIT";
    return f.size() >= 4 && f[3] == "Nav Data" ? "" : "DOWN";
  })) << walk.Path();
  ASSERT_TRUE(openWith(s_bPointList)) << walk.Path() << unit.Tail();
  EXPECT_TRUE(closedBy("EXIT", s_bPointList)) << "EXIT closes the point list";
  // "Target List": the table, then RIGHT on the first row puts the cursor on its vessel.
  ASSERT_TRUE(walk.ToSubRow("Accessories", "AIS", "Target List")) << walk.Path();
  ASSERT_TRUE(openWith(s_bTargetList)) << walk.Path() << unit.Tail();
  EXPECT_TRUE(closedBy("RIGHT", s_bTargetList));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - talking).count();
  const TestItem lat = unit.Item("ICLT"), lon = unit.Item("ICLN");
  ASSERT_TRUE(lat.valid && lon.valid) << lat.text << " " << lon.text;
  const POINT cursor = {static_cast<S32>(lon.u32), static_cast<S32>(lat.u32)};
  EXPECT_LT(s_metresFromAVessel(cursor, seconds), 300.0) << cursor.x << " " << cursor.y << " after " << seconds << " s";
  const TestItem before = unit.Item("SCPA");
  const float cpa = before.valid ? s_float(before) : 0.0f;
  ASSERT_LT(cpa, 89.0f);
  ASSERT_TRUE(walk.ToSubRow("Accessories", "AIS", "CPA Limits")) << walk.Path();
  ASSERT_TRUE(openWith(s_bSmallDialog)) << walk.Path() << unit.Tail();
  // RIGHT opens the CPA's value editor on its first digit, UP raises it, INFO stores the value.
  unit.Control("key tap RIGHT\nkey tap UP\nkey tap INFO");
  float stored = cpa;
  EXPECT_TRUE(TEST_WaitFor("SCPA stored", [&] {
    const TestItem i = unit.Item("SCPA");
    stored = s_float(i);
    return i.valid && std::fabs(stored - (cpa + 10.0f)) < 0.001f;
  }, 30000)) << cpa << " -> " << stored;
  // EXIT asks "Save Changes?" (RIGHT answers Yes) or, with nothing left to save, closes.
  unit.Control("key tap EXIT\nwait 700\nkey tap RIGHT");
  auto answered = std::chrono::steady_clock::now();
  EXPECT_TRUE(TEST_WaitFor([&] {
    if (!s_bSmallDialog(snap())) return true;
    if (std::chrono::steady_clock::now() - answered > std::chrono::seconds(4)) {
      unit.Control("key tap RIGHT");  // a Yes sent before the question was up
      answered = std::chrono::steady_clock::now();
    }
    return false;
  }, 60000)) << "the limits dialog stayed";
  EXPECT_FLOAT_EQ(s_float(unit.Item("SCPA")), cpa + 10.0f);


  EXPECT_EQ(unit.Stop(), 2) << TEST_Ending(unit.Result());
}

}  // namespace
