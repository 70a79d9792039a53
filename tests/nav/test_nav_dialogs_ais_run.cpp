// The running unit with an AIS receiver and a GPS on its ports (aistalk plays the demonstration
// scene's vessels, with the own boat placed far from them so that no limit stored here puts a
// vessel into an AIS alarm, which would take the keys from the dialog): the navigation dialogs
// reached through the menus, each key chosen from the "menu dump" verb's active line or from what
// the dialog shows. The Nav tab's "Current Track" list, "Appearance", opens the "Current Track"
// dialog (its 410-wide title bar in the snapshot) and EXIT without a change closes it; the AIS
// menu's "CPA Limits" opens the limits dialog: on the TCPA row RIGHT opens its value editor, UP
// raises the tens of minutes and INFO stores "STCP" ten minutes higher; on the CPA row the same
// keys store "SCPA" 10 NM higher; EXIT asks "Save Changes?" and Yes closes the dialog.
// "Target List" shows the table of the scene's vessels sorted by MMSI: the first row's name of 14
// characters split after 10 into two lines, the second's of 9 on one. DOWN selects the second
// vessel; a vessel whose MMSI lies between the two appears, the selected vessel moves down in the
// pool and the selection follows it to the third row (the new vessel on the second, none hidden),
// and RIGHT puts the chart cursor on that vessel ("ICLT"/"ICLN" at its place). Before the target
// list, a waypoint marked at the boat, GO TO and the Go To menu's "Nav Data" open the point list
// with its sort row selected, and EXIT closes it; the target list opened and closed by EXIT leaves
// every block pool within one block of what it held before. Every wait has a deadline.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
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
// The scene's two lowest MMSIs: AGIOS NIKOLAOS (209000001, 14 characters), then LADY ANNE
// (235012345, 9 characters, lying still).
const Vessel kLadyAnne = {25.740, -80.300, 0, 0};
// The vessel that appears while the list is open: its MMSI between those two, its place far from
// every other.
const char kNewcomer[] = "vessel 220000000 class=A 25.900,-79.900 sog=5 cog=45 name=\"NEWCOMER\"";

// The distance in chart metres from pt to the nearest place the vessel passed in its first
// `seconds` (its track from the start, a straight line at its speed and course).
double s_metresFromTrack(const Vessel& v, const POINT& pt, double seconds) {
  const POSITION start = {v.lat, v.lon};
  POINT a = {};
  if (ENG_bIsError(nv_DegrToMeter(&start, &a))) return 1e12;
  // Metres on the ground, stretched by the chart's scale at this latitude.
  const double run = v.sog * 1852.0 / 3600.0 * seconds / std::cos(v.lat * M_PI / 180.0);
  const double dx = run * std::sin(v.cog * M_PI / 180.0), dy = run * std::cos(v.cog * M_PI / 180.0);
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((pt.x - a.x) * dx + (pt.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(pt.x - (a.x + t * dx), pt.y - (a.y + t * dy));
}

// The scene: the demonstration scene's vessels, the own boat some 30 NM south-west of them and
// still (an AIS alarm needs a vessel within the stored CPA now or at the stored TCPA).
std::string s_scene(const std::string& board) {
  std::string text = "own 25.300,-80.700 sog=0 cog=0\n";
  const std::string demo = TEST_ReadFile(std::string(TOLVIN_SOURCE_DIR) + "/assets/ais/demo.scene");
  size_t at = 0;
  while (at < demo.size()) {
    size_t end = demo.find('\n', at);
    if (end == std::string::npos) end = demo.size();
    const std::string line = demo.substr(at, end - at);
    if (line.rfind("vessel ", 0) == 0) text += line + "\n";
    at = end + 1;
  }
  const std::string path = board + "/navais.scene";
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return "";
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return path;
}

// The talker and the pipe to its standard input, ended when the test ends.
struct Talker {
  pid_t pid = -1;
  int in = -1;
  ~Talker() {
    if (in >= 0) close(in);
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

// The target list's left edge: the line of entry 236 under its title bar (y H - 41) runs from
// X + 1 for 638 pixels; -1 when the list is not shown.
int s_listX(const TestPng& p) {
  U32 start = 0;
  const U32 y = p.height - 41;
  const U32 run = p.run(gCOLOR_pcolColorTable[236], y, &start);
  return run >= 630 && run <= 640 ? static_cast<int>(start) - 1 : -1;
}
// The row of the list that carries the selection's frame (entry 241, 638 wide from H - 126 - 47 k);
// -1 for none.
int s_selectedRow(const TestPng& p) {
  const int H = static_cast<int>(p.height);
  for (int k = 0; k < 10; k++) {
    const int base = H - 126 - 47 * k;
    if (TEST_BarRow(p, 241, 630, 640, base + 2, base) >= 0) return k;
  }
  return -1;
}
// The lines of text (entry 35) in row k's name column, from x X + 34 to X + 156 and 16 pixels below
// to 26 above the row's text line (H - 108 - 47 k): a name of more than 10 characters is drawn in
// two lines (10 above and 10 below the row's line), a shorter one in one; 0 while none is shown.
int s_nameLines(const TestPng& p, int X, int k) {
  const int y = static_cast<int>(p.height) - 108 - 47 * k;
  const COLOR ink = gCOLOR_pcolColorTable[35];
  int lines = 0;
  bool previous = false;
  for (int yy = y - 16; yy <= y + 26; yy++) {
    bool any = false;
    for (int x = X + 34; x <= X + 156 && !any; x++) any = p.at(static_cast<U32>(x), static_cast<U32>(yy)) == ink;
    if (any && !previous) lines++;
    previous = any;
  }
  return lines;
}

// What the CPA limits dialog shows: the row with the selection frame (entry 241, 408 wide from the
// row's base 305, 251 or 197 to 53 above it), or the value editor over it (its title fill of
// entry 239, 348 wide, from y 347).
enum class Limits { Unknown, CpaRow, TcpaRow, SaveRow, Editor };
Limits s_limits(const TestPng& p) {
  if (TEST_BarRow(p, 239, 344, 352, 385, 347) >= 0) return Limits::Editor;
  if (TEST_BarRow(p, 241, 402, 410, 358, 305) >= 0) return Limits::CpaRow;
  if (TEST_BarRow(p, 241, 402, 410, 304, 251) >= 0) return Limits::TcpaRow;
  if (TEST_BarRow(p, 241, 402, 410, 250, 197) >= 0) return Limits::SaveRow;
  return Limits::Unknown;
}

TEST(NavDialogsAisRun, CurrentTrackCpaLimitsAndTargetListFromTheMenus) {
  const std::string board = TEST_FreshBoard("-navais");
  TestUnit unit(board, {TEST_UnitBinary(), "fake_transducer", "nodisclaimer"}, {}, 420000);
  ASSERT_TRUE(unit.WaitForControl());
  // The receiver and the GPS speak once the run state has given the ports to the NMEA task.
  ASSERT_TRUE(TEST_WaitFor("the ports", [&] {
    return access((board + "/host/ttyO3").c_str(), F_OK) == 0 && access((board + "/host/ttyO1").c_str(), F_OK) == 0;
  }, 180000)) << unit.Tail();
  const std::string scene = s_scene(board);
  ASSERT_FALSE(scene.empty());
  int pipeIn[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeIn), 0);
  Talker talker;
  talker.pid = fork();
  if (talker.pid == 0) {
    dup2(pipeIn[0], 0);
    close(pipeIn[0]);
    close(pipeIn[1]);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1);
    const std::string tool = s_tool("aistalk");
    const std::string port = board + "/host/ttyO3", gps = board + "/host/ttyO1";
    execl(tool.c_str(), tool.c_str(), "--port", port.c_str(), "--gps", gps.c_str(), "--seconds", "900", "--stdin",
          scene.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeIn[0]);
  talker.in = pipeIn[1];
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
  // "Target List" opened and closed by EXIT: every block pool is back within one block of what it
  // held before the list opened.
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  const std::map<int, int> poolsBefore = TEST_PoolFree(unit, board + "/mem-before.txt");
  ASSERT_TRUE(walk.ToSubRow("Accessories", "AIS", "Target List")) << walk.Path();
  ASSERT_TRUE(openWith(s_bTargetList)) << walk.Path() << unit.Tail();
  EXPECT_TRUE(closedBy("EXIT", s_bTargetList)) << "EXIT closes the target list";
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  std::string poolsShort;
  EXPECT_TRUE(TEST_WaitFor("the pools back after the target list", [&] {
    poolsShort = TEST_PoolsShort(poolsBefore, TEST_PoolFree(unit, board + "/mem-after.txt"));
    return poolsShort.empty();
  }, 60000)) << poolsShort;
  // "Target List": the table sorted by MMSI. The first row's name (AGIOS NIKOLAOS, 14 characters)
  // in two lines, the second's (LADY ANNE) in one, once their static data have come; the
  // selection on the first row.
  ASSERT_TRUE(walk.ToSubRow("Accessories", "AIS", "Target List")) << walk.Path();
  ASSERT_TRUE(openWith(s_bTargetList)) << walk.Path() << unit.Tail();
  int X = -1, lines0 = 0, lines1 = 0, lines2 = 0, selected = -1;
  // A snapshot of the list: its left edge, the name lines of the first three rows, the selected
  // row.
  const auto look = [&] {
    const TestPng p = snap();
    X = s_listX(p);
    if (X < 0) return false;
    lines0 = s_nameLines(p, X, 0);
    lines1 = s_nameLines(p, X, 1);
    lines2 = s_nameLines(p, X, 2);
    selected = s_selectedRow(p);
    return true;
  };
  EXPECT_TRUE(TEST_WaitFor("the names in the list", [&] { return look() && lines0 == 2 && lines1 == 1; }, 60000))
      << "X " << X << ", name lines " << lines0 << " and " << lines1;
  EXPECT_EQ(selected, 0);
  // DOWN selects LADY ANNE (again only when the selection has not moved for 10 s; UP back from
  // beyond it).
  auto tapped = std::chrono::steady_clock::now() - std::chrono::seconds(60);
  int tappedAt = -2;
  EXPECT_TRUE(TEST_WaitFor("the second row selected", [&] {
    if (!look()) return false;
    if (selected == 1) return true;
    const char* key = selected == 0 ? "DOWN" : selected > 1 ? "UP" : nullptr;
    if (key != nullptr && (selected != tappedAt || std::chrono::steady_clock::now() - tapped > std::chrono::seconds(10))) {
      unit.Control(std::string("key tap ") + key);
      tappedAt = selected;
      tapped = std::chrono::steady_clock::now();
    }
    return false;
  }, 60000)) << "selected row " << selected;
  // The new vessel comes between the two: LADY ANNE moves from pool index 1 to 2 and stays
  // selected on the third row, the new vessel (one line) on the second under AGIOS NIKOLAOS.
  const std::string more = std::string(kNewcomer) + "\n";
  ASSERT_EQ(write(talker.in, more.data(), more.size()), static_cast<ssize_t>(more.size()));
  EXPECT_TRUE(TEST_WaitFor("the selection following its vessel", [&] {
    return look() && selected == 2 && lines0 == 2 && lines1 == 1 && lines2 == 1;
  }, 60000)) << "selected row " << selected << ", name lines " << lines0 << ", " << lines1 << " and " << lines2;
  // RIGHT puts the cursor on the selected vessel.
  EXPECT_TRUE(closedBy("RIGHT", s_bTargetList));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - talking).count();
  const TestItem lat = unit.Item("ICLT"), lon = unit.Item("ICLN");
  ASSERT_TRUE(lat.valid && lon.valid) << lat.text << " " << lon.text;
  const POINT cursor = {static_cast<S32>(lon.u32), static_cast<S32>(lat.u32)};
  EXPECT_LT(s_metresFromTrack(kLadyAnne, cursor, seconds), 300.0)
      << cursor.x << " " << cursor.y << " after " << seconds << " s";

  // "CPA Limits": each step's key chosen from what the dialog shows, until it shows `goal`.
  const TestItem before = unit.Item("SCPA");
  const float cpa = before.valid ? s_float(before) : 0.0f;
  ASSERT_LT(cpa, 89.0f);
  const TestItem tcpaBefore = unit.Item("STCP");
  const U32 tcpa = tcpaBefore.valid ? tcpaBefore.u32 : 0;
  ASSERT_LT(tcpa, 6000u);
  const U32 minutes = tcpa / 60;
  const U32 raised = (((minutes / 10 + 1) % 10) * 10 + minutes % 10) * 60 + tcpa % 60;
  ASSERT_TRUE(walk.ToSubRow("Accessories", "AIS", "CPA Limits")) << walk.Path();
  ASSERT_TRUE(openWith(s_bSmallDialog)) << walk.Path() << unit.Tail();
  Limits shown = Limits::Unknown;
  const auto drive = [&](Limits goal, const std::function<std::string(Limits)>& keyFor) {
    Limits tappedIn = Limits::Unknown;
    auto tapped = std::chrono::steady_clock::now() - std::chrono::seconds(60);
    return static_cast<bool>(TEST_WaitFor([&] {
      shown = s_limits(snap());
      if (shown == goal) return true;
      const std::string key = keyFor(shown);
      // A key once per state shown; again only when the state has not changed for 10 s.
      if (!key.empty() && (shown != tappedIn || std::chrono::steady_clock::now() - tapped > std::chrono::seconds(10))) {
        unit.Control("key tap " + key);
        tappedIn = shown;
        tapped = std::chrono::steady_clock::now();
      }
      return false;
    }, 60000));
  };
  // The TCPA row, then its value editor.
  const auto toTcpa = [](Limits l) -> std::string {
    return l == Limits::CpaRow ? "DOWN" : l == Limits::SaveRow ? "UP" : l == Limits::TcpaRow ? "RIGHT" : "";
  };
  ASSERT_TRUE(drive(Limits::TcpaRow, toTcpa)) << static_cast<int>(shown);
  ASSERT_TRUE(drive(Limits::Editor, toTcpa)) << static_cast<int>(shown);
  // UP raises the tens of minutes, INFO stores the value (and selects the save row).
  unit.Control("key tap UP\nkey tap INFO");
  U32 storedTcpa = tcpa;
  EXPECT_TRUE(TEST_WaitFor("STCP stored", [&] {
    const TestItem i = unit.Item("STCP");
    storedTcpa = i.u32;
    return i.valid && i.u32 == raised;
  }, 30000)) << tcpa << " -> " << storedTcpa << ", not " << raised;
  // The CPA row, then its value editor; UP raises the tens of miles, INFO stores them.
  const auto toCpa = [](Limits l) -> std::string {
    return l == Limits::SaveRow || l == Limits::TcpaRow ? "UP" : l == Limits::CpaRow ? "RIGHT" : "";
  };
  ASSERT_TRUE(drive(Limits::CpaRow, toCpa)) << static_cast<int>(shown);
  ASSERT_TRUE(drive(Limits::Editor, toCpa)) << static_cast<int>(shown);
  unit.Control("key tap UP\nkey tap INFO");
  float stored = cpa;
  EXPECT_TRUE(TEST_WaitFor("SCPA stored", [&] {
    const TestItem i = unit.Item("SCPA");
    stored = s_float(i);
    return i.valid && std::fabs(stored - (cpa + 10.0f)) < 0.001f;
  }, 30000)) << cpa << " -> " << stored;
  // INFO selected the TCPA row; EXIT there asks "Save Changes?", whose Yes (RIGHT) closes the
  // dialog. The question takes the keys once drawn: RIGHT only while no row of the dialog shows.
  ASSERT_TRUE(drive(Limits::TcpaRow, toTcpa)) << static_cast<int>(shown);
  unit.Control("key tap EXIT");
  auto answered = std::chrono::steady_clock::now() - std::chrono::seconds(60);
  EXPECT_TRUE(TEST_WaitFor("the limits dialog closed", [&] {
    const TestPng p = snap();
    if (!s_bSmallDialog(p)) return true;
    if (s_limits(p) == Limits::Unknown && std::chrono::steady_clock::now() - answered > std::chrono::seconds(10)) {
      unit.Control("key tap RIGHT");
      answered = std::chrono::steady_clock::now();
    }
    return false;
  }, 60000)) << "the limits dialog stayed";
  EXPECT_FLOAT_EQ(s_float(unit.Item("SCPA")), cpa + 10.0f);
  EXPECT_EQ(unit.Item("STCP").u32, raised);

  EXPECT_EQ(unit.Stop(), 2) << TEST_Ending(unit.Result());
}

}  // namespace
