// The running unit in the simulator with the built-in world chart, a card in slot 0 and a board
// navedit wrote (waypoints A to E, a route R of A, B and C, a recorded track T through E, a
// group G of F and H): the
// data manager reached through the menus from the chart view (each key chosen from the "menu
// dump" verb's active line) and driven inside by what the "navmgr" verb shows (the focus, the
// highlighted row and menu entry, the selection, the message box). "Select Multiple and . . .",
// "Export", A, B, C and R picked, "Export Selected", Yes: the card's TOLVIN files hold exactly
// those items (navdump). R's menu, "Info": "Show Route Information" lists R's points with the
// distance and bearing of each leg. "Select Multiple and . . .", "Hide", G selected through its
// small menu, "Done": G is stored hidden (navdump of the unit's flash after it ended), and the
// chart obeys: with the cursor on E (its "Cursor To"), snapshots of the chart view before and
// after "Hide" hold G's waypoints' icons at the pixels their stored positions give, then no
// longer, while D of the root stays drawn at its own. The cursor on the recorded track, INFO
// there opens "Rovelo Info"; EXIT closes it. Every wait has a deadline.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/nv/nv_math.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "nav/overlay/t_nav_overlay_waypoints.h"
#include "support/child_process.h"
#include "support/icon_match.h"
#include "support/menu_walk.h"
#include "support/nav_manager_run.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

std::string s_tool(const std::string& name) {
  return (std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools" / name).string();
}

POINT s_at(double lat, double lon) {
  const POSITION p = {lat, lon};
  POINT m = {};
  EXPECT_FALSE(ENG_bIsError(nv_DegrToMeter(&p, &m)));
  return m;
}

// The points in Mercator metres: A, B one nautical mile of latitude north, C one east of B, D.
POINT s_point(const char* name) {
  POSITION p = {25.70, -80.15};
  if (name[0] == 'B') p = {25.70 + 1.0 / 60.0, -80.15};
  if (name[0] == 'C') p = {25.70 + 1.0 / 60.0, -80.15 + 1.0 / 60.0};
  if (name[0] == 'D') p = {25.68, -80.17};
  POINT m = {};
  EXPECT_FALSE(ENG_bIsError(nv_DegrToMeter(&p, &m)));
  return m;
}

// G's waypoints F and H: south-east of E, clear of the recorded track, of the cursor's lines
// through E and of each other's icon and name.
constexpr double F_LAT = 25.683, F_LON = -80.150;
constexpr double H_LAT = 25.676, H_LON = -80.150;

// A stored waypoint looked for on the chart: its stored position and its icon.
struct ChartMark {
  std::string name;
  POINT at{0, 0};
  TestOpaqueIcon icon;
};

// The local waypoints the store at board holds, by name (navdump's "W" lines: the position and
// the icon as stored).
std::map<std::string, ChartMark> s_storedMarks(const std::string& board) {
  std::map<std::string, ChartMark> marks;
  const ChildResult d = TEST_RunProgram({s_tool("navdump"), board + "/usr/tolvin"}, {}, 60000);
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  for (const std::string& l : TEST_Lines(d.out)) {
    if (l.rfind("W ", 0) != 0) continue;
    const auto field = [&](const char* key) {
      const size_t at = l.find(std::string(" ") + key + "=");
      return at == std::string::npos ? std::string() : l.substr(at + std::strlen(key) + 2);
    };
    const std::string hex = field("name").substr(0, 2);
    ChartMark m;
    m.name = std::string(1, static_cast<char>(std::strtol(hex.c_str(), nullptr, 16)));
    m.at = POINT{std::atoi(field("x").c_str()), std::atoi(field("y").c_str())};
    m.icon = TEST_OpaqueIcon(T_NAV_pWaypointIcon(static_cast<U32>(std::atoi(field("icon").c_str())), TRUE));
    marks[m.name] = m;
  }
  return marks;
}

// How the chart pane places a stored position: the cursor's position ("ICLN", "ICLT") at its
// pixel ("ICPX", "ICPY", y up) and the scale ("ICPM", pixels per 2^20 metres).
struct ChartFrame {
  bool ok = false;
  S32 lon = 0, lat = 0, px = 0, py = 0, ppm = 0;
  bool operator==(const ChartFrame& o) const {
    return ok == o.ok && lon == o.lon && lat == o.lat && px == o.px && py == o.py && ppm == o.ppm;
  }
  POINT Pixel(POINT w) const {
    const double scale = static_cast<double>(ppm) / 1048576.0;
    return POINT{static_cast<S32>(std::lround(px + (static_cast<double>(w.x) - lon) * scale)),
                 static_cast<S32>(std::lround(py + (static_cast<double>(w.y) - lat) * scale))};
  }
  std::string Text() const {
    return "cursor " + std::to_string(lon) + "," + std::to_string(lat) + " at pixel " + std::to_string(px) + "," +
           std::to_string(py) + " ICPM " + std::to_string(ppm);
  }
};
ChartFrame s_chartFrame(TestUnit& unit) {
  ChartFrame f;
  S32* const into[] = {&f.lon, &f.lat, &f.px, &f.py, &f.ppm};
  const char* const ids[] = {"ICLN", "ICLT", "ICPX", "ICPY", "ICPM"};
  for (size_t k = 0; k < 5; k++) {
    const TestItem v = unit.Item(ids[k]);
    if (!v.valid) return f;
    *into[k] = static_cast<S32>(v.u32);
  }
  f.ok = f.ppm > 0 && unit.Item("ICAC").u32 == 1;
  return f;
}

// Snapshots of the chart, each taken between two readings of the pane's placing that agree,
// until wanted gives TRUE for the marks' best icon matches (within 3 pixels of where their
// stored positions put them) or timeoutMs passed. report: what the last snapshot showed; the
// last one is kept at path for a look.
bool s_chartShows(TestUnit& unit, const std::string& path, const std::vector<ChartMark>& marks,
                  const std::function<bool(const std::vector<double>&)>& wanted, std::string* report,
                  int timeoutMs = 60000) {
  return TEST_WaitFor([&] {
    const ChartFrame before = s_chartFrame(unit);
    if (!before.ok) {
      *report = "the cursor's placing not read: " + before.Text();
      return false;
    }
    const TestPng p = TEST_Snap(unit, path);
    if (p.width != 1024 || !(s_chartFrame(unit) == before)) {
      *report = "no snapshot, or the chart moved while it was taken";
      return false;
    }
    std::vector<double> found;
    *report = before.Text() + ":";
    for (const ChartMark& m : marks) {
      const POINT at = before.Pixel(m.at);
      const double share = TEST_BestIconMatch(p, m.icon, at.x - m.icon.w / 2, at.y - m.icon.h / 2, 3).first;
      found.push_back(share);
      *report += " " + m.name + " at " + std::to_string(at.x) + "," + std::to_string(at.y) + " match " +
                 std::to_string(share);
    }
    return wanted(found);
  }, timeoutMs);
}

// ZOOM_IN or ZOOM_OUT, each tap once the last one changed the scale, until every mark stands
// inside the pane (clear of its bars) and no two of them and the cursor are nearer than 50
// pixels, so that each icon is seen alone. report: the last placing and what it gave.
bool s_fitMarks(TestUnit& unit, const std::vector<ChartMark>& marks, std::string* report) {
  for (int taps = 0; taps < 12; taps++) {
    const ChartFrame f = s_chartFrame(unit);
    *report = f.Text();
    if (!f.ok) return false;
    std::vector<POINT> at = {POINT{f.px, f.py}};
    bool inside = true;
    for (const ChartMark& m : marks) {
      at.push_back(f.Pixel(m.at));
      *report += " " + m.name + " at " + std::to_string(at.back().x) + "," + std::to_string(at.back().y);
      inside = inside && at.back().x >= 40 && at.back().x <= 984 && at.back().y >= 80 && at.back().y <= 520;
    }
    double nearest = 1e9;
    for (size_t a = 0; a < at.size(); a++)
      for (size_t b = a + 1; b < at.size(); b++) nearest = std::min(nearest, std::hypot(at[a].x - at[b].x, at[a].y - at[b].y));
    if (inside && nearest >= 50) return true;
    const std::string key = inside ? "ZOOM_IN" : "ZOOM_OUT";
    if (!TEST_WaitFor([&] {
          unit.Control("key tap " + key);
          return TEST_WaitFor([&] { return static_cast<S32>(unit.Item("ICPM").u32) != f.ppm; }, 5000);
        }, 30000))
      return false;
  }
  return false;
}

TEST(NavManagerSelectRun, ExportToTheCardRouteInformationHideAGroupAndRecordedTrackInformationAtTheCursor) {
  const std::string board = TEST_FreshBoard("-mgrselect");
  const std::string card = board + "-card";
  std::string group;  // G's link
  std::filesystem::remove_all(card);
  std::filesystem::create_directories(card);
  {
    std::string commands;
    for (const char* name : {"A", "B", "C", "D"}) {
      const POINT m = s_point(name);
      commands += "wpt " + std::to_string(m.x) + " " + std::to_string(m.y) + " " + name + "\n";
    }
    // A recorded track of five points along a parallel, its middle point at E.
    std::string rovelo = "rovelo T date=1700000000";  // a track without a date is never shown
    for (int k = -2; k <= 2; k++) {
      const POINT m = s_at(25.69, -80.16 + 0.004 * k);
      rovelo += " " + std::to_string(m.x) + "," + std::to_string(m.y);
    }
    const POINT e = s_at(25.69, -80.16);
    commands += "wpt " + std::to_string(e.x) + " " + std::to_string(e.y) + " E\n" + rovelo + "\n";
    ChildResult r = TEST_NavEdit(board, commands);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The route of the first three waypoints' slots (the store's answers "wpt SLOT").
    std::string route = "route R";
    for (const std::string& l : TEST_Lines(r.out))
      if (l.rfind("wpt ", 0) == 0 && std::count(route.begin(), route.end(), ' ') < 4) route += l.substr(3);
    r = TEST_NavEdit(board, route + "\ngroup G c000\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("route 0"), std::string::npos) << route << "\n" << r.out;
    // Group G holds F and H.
    const size_t at = r.out.find("group ");
    ASSERT_NE(at, std::string::npos) << r.out;
    group = r.out.substr(at + 6, 4);
    for (char& c : group) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));  // as navmgr writes links
    const POINT f = s_at(F_LAT, F_LON), h = s_at(H_LAT, H_LON);
    r = TEST_NavEdit(board, "wpt " + std::to_string(f.x) + " " + std::to_string(f.y) + " F nolink\nwpt " +
                                std::to_string(h.x) + " " + std::to_string(h.y) + " H nolink\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string links;
    for (const std::string& l : TEST_Lines(r.out))
      if (l.rfind("wpt ", 0) == 0) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04x", std::atoi(l.c_str() + 4));
        links += "link " + group + " " + hex + "\nunlink c000 " + hex + "\n";  // in G only
      }
    r = TEST_NavEdit(board, links);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(r.out.find("link 0"), std::string::npos) << links << r.out;  // "link 0" and "unlink 0"
  }
  // D, F and H as the store holds them, their icons in the palette the unit's start sets.
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  std::map<std::string, ChartMark> held = s_storedMarks(board);
  ASSERT_EQ(held.count("D") + held.count("F") + held.count("H"), 3u);
  const std::vector<ChartMark> marks = {held["D"], held["F"], held["H"]};
  // The built-in world chart: the chart pane draws, and with it the overlay that marks the
  // recorded track as shown on the chart (which the near search asks for).
  ASSERT_TRUE(TEST_InstallBaseMap(board));
  std::unique_ptr<TestUnit> unit = TEST_StartPlainSimulator(board, 600000);
  ASSERT_TRUE(unit->Control("await log 120000 T_NAV_vHandleGPSDetected: GPS detected\nsd insert 0 " + card));
  ASSERT_TRUE(TEST_WaitFor("the card", [&] { return unit->Item("CSD0").u32 == 1; }, 120000)) << unit->Tail();

  // The full chart view first (chosen with the "view" verb until "CVEW" holds it): "Cursor To" then changes no view,
  // which would drop the cursor.
  ASSERT_TRUE(TEST_WaitFor("the chart view", [&] {
    unit->Control("view 40");
    return TEST_WaitFor([&] { return unit->Item("CVEW").u32 == 40; }, 3000);
  }, 60000)) << unit->Tail();
  // The manager: the Nav tab's "Waypoints, Routes, Tracks", RIGHT until "CMNU" is 13.
  const std::string dump = board + "/menus.txt";
  TestMenuWalk walk(*unit, dump);
  const auto openManager = [&] {
    ASSERT_TRUE(walk.ToMainRow("Nav", "Waypoints, Routes, Tracks")) << walk.Path() << unit->Tail();
    ASSERT_TRUE(TEST_WaitFor("the manager", [&] {
      unit->Control("key tap RIGHT");
      return TEST_WaitFor([&] { return unit->Item("CMNU").u32 == 13; }, 3000);
    }, 60000)) << walk.Path() << unit->Tail();
  };
  ManagerDriver mgr(*unit, board + "/navmgr.txt");
  // E's menu, "Cursor To": the manager closes and the chart cursor stands on E, on the recorded
  // track's middle point.
  const auto cursorToE = [&] {
    ASSERT_TRUE(mgr.Drive([](const MgrView& v) -> std::string {
      if (v.state == 0) return "";
      if (!v.info.empty()) return "EXIT";
      if (!v.menu.empty()) return TEST_MgrMenuKey(v, {"Cursor To"});
      return TEST_MgrRowKey(v, "E");
    })) << mgr.Keys() << "\n" << mgr.Look().raw;
    ASSERT_TRUE(TEST_WaitFor("the cursor", [&] { return unit->Item("ICAC").u32 == 1; }, 60000)) << unit->Tail();
  };

  // With the cursor on E the chart shows G's waypoints F and H, and D of the root, each icon at
  // the pixel its stored position gives.
  ASSERT_NO_FATAL_FAILURE(openManager());
  ASSERT_NO_FATAL_FAILURE(cursorToE());
  std::string shown;
  ASSERT_TRUE(s_fitMarks(*unit, marks, &shown)) << shown << unit->Tail();
  ASSERT_TRUE(s_chartShows(*unit, board + "/chart-shown.png", marks, [](const std::vector<double>& m) {
    return m[0] >= 0.9 && m[1] >= 0.9 && m[2] >= 0.9;
  }, &shown)) << "D, F and H not all on the chart: " << shown << unit->Tail();

  ASSERT_NO_FATAL_FAILURE(openManager());
  // "Select Multiple and . . .", "Export" from the lower bar's options.
  ASSERT_TRUE(mgr.Drive([](const MgrView& v) -> std::string {
    if (v.instr == "Select items to Export") return "";
    if (!v.menu.empty()) return TEST_MgrMenuKey(v, {"Select Multiple and . . .", "Export"});
    return v.state == 2 ? "RIGHT" : "EXIT";
  })) << mgr.Keys() << "\n" << mgr.Look().raw;
  // A, B, C and R picked one by one.
  for (const char* name : {"A", "B", "C", "R"}) {
    ASSERT_TRUE(mgr.Drive([&](const MgrView& v) -> std::string {
      const auto it = v.rows.find(name);
      if (it == v.rows.end()) return "FAIL";
      for (const std::string& s : v.sel)
        if (s.rfind("sel " + it->second + " ", 0) == 0) return "";
      return TEST_MgrRowKey(v, name);
    })) << name << ": " << mgr.Keys() << "\n" << mgr.Look().raw;
  }
  const MgrView picked = mgr.Look();
  EXPECT_EQ(picked.sel.size(), 4u) << picked.raw;
  EXPECT_EQ(picked.barLower, "Export Selected") << picked.raw;
  // "Export Selected" and Yes (RIGHT) in the message box's question.
  bool answered = false;
  ASSERT_TRUE(mgr.Drive([&](const MgrView& v) -> std::string {
    if (v.box > 0) {
      if (!v.boxKeys) return "LOOK";
      answered = true;
      return "RIGHT";
    }
    if (answered) return "";
    return v.state == 2 ? "RIGHT" : "EXIT";
  })) << mgr.Keys() << "\n" << mgr.Look().raw;

  // The card: exactly A, B, C and R.
  std::string listed;
  ASSERT_TRUE(TEST_WaitFor("the card's files", [&] {
    const ChildResult d = TEST_RunProgram({s_tool("navdump"), card + "/TOLVIN"}, {}, 60000);
    listed = d.out;
    return d.status == 0 && listed.find("\nR ") != std::string::npos;
  }, 60000)) << listed << unit->Tail();
  std::vector<std::string> names;
  size_t routes = 0;
  for (const std::string& l : TEST_Lines(listed)) {
    if (l.rfind("W ", 0) == 0) names.push_back(l.substr(l.find(" name=") + 6, 2));
    if (l.rfind("R ", 0) == 0) {
      routes++;
      EXPECT_NE(l.find(" count=3 "), std::string::npos) << l;
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"41", "42", "43"})) << "A, B and C, not D:\n" << listed;
  EXPECT_EQ(routes, 1u) << listed;

  // R's menu, "Info": the route information window.
  ASSERT_TRUE(mgr.Drive([](const MgrView& v) -> std::string {
    if (!v.info.empty()) return "";
    if (!v.menu.empty()) return TEST_MgrMenuKey(v, {"Info"});
    return TEST_MgrRowKey(v, "R");
  })) << mgr.Keys() << "\n" << mgr.Look().raw;
  const MgrView info = mgr.Look();
  ASSERT_GE(info.info.size(), 7u) << info.raw;
  EXPECT_EQ(info.info[0], "info Show Route Information");
  EXPECT_EQ(info.info[1], "info Route Info: R");
  EXPECT_NE(std::find(info.info.begin(), info.info.end(), "info 3 Waypoints"), info.info.end()) << info.raw;
  // The legs against the engine: A to B due north, B to C due east, one minute of arc each.
  std::vector<std::string> legs;
  for (const std::string& l : info.info)
    if (l.rfind("info B: ", 0) == 0 || l.rfind("info C: ", 0) == 0) legs.push_back(l);
  ASSERT_EQ(legs.size(), 2u) << info.raw;
  const POINT a = s_point("A"), b = s_point("B"), c = s_point("C");
  const struct {
    POINT from, to;
  } pairs[2] = {{a, b}, {b, c}};
  for (size_t k = 0; k < 2; k++) {
    FLOAT angle = 0, nm = 0;
    POSITION p = {}, q = {};
    nv_MeterToDegr(&pairs[k].from, &p);
    nv_MeterToDegr(&pairs[k].to, &q);
    nv_RouteAngle(&pairs[k].from, &pairs[k].to, &angle);
    nv_CalcDistance(&p, &q, angle, &nm);
    char bearing[8];
    std::snprintf(bearing, sizeof bearing, "%03.0f", angle);
    EXPECT_NE(legs[k].find(bearing), std::string::npos) << legs[k] << " against " << bearing;
    // In the unit's distance unit: statute or nautical miles.
    const bool statute = legs[k].find(" sm ") != std::string::npos;
    char distance[24];
    std::snprintf(distance, sizeof distance, "%.2f %s", statute ? nm * 1852.0 / 1609.344 : nm, statute ? "sm" : "nm");
    EXPECT_NE(legs[k].find(distance), std::string::npos) << legs[k] << " against " << distance;
  }

  // "Select Multiple and . . .", "Hide", G picked (RIGHT on a group opens its small menu:
  // "Select"), then "Done" on the lower bar.
  ASSERT_TRUE(mgr.Drive([](const MgrView& v) -> std::string {
    if (v.instr == "Select items to Hide") return "";
    if (!v.info.empty()) return "EXIT";
    if (!v.menu.empty()) return TEST_MgrMenuKey(v, {"Select Multiple and . . .", "Hide"});
    return v.state == 2 ? "RIGHT" : "EXIT";
  })) << mgr.Keys() << "\n" << mgr.Look().raw;
  ASSERT_TRUE(mgr.Drive([&](const MgrView& v) -> std::string {
    for (const std::string& s : v.sel)
      if (s.rfind("sel " + group + " ", 0) == 0) return "";
    if (!v.menu.empty()) return TEST_MgrMenuKey(v, {"Select"});
    return TEST_MgrRowKey(v, "G");
  })) << mgr.Keys() << "\n" << mgr.Look().raw;
  ASSERT_TRUE(mgr.Drive([](const MgrView& v) -> std::string {
    if (v.box > 0) return v.boxKeys ? "RIGHT" : "LOOK";
    if (v.barLower == "Options") return "";
    return v.state == 2 ? "RIGHT" : "EXIT";
  })) << mgr.Keys() << "\n" << mgr.Look().raw;

  // "Cursor To" E again: D still drawn where it was, F and H of the hidden group gone.
  ASSERT_NO_FATAL_FAILURE(cursorToE());
  std::string hiddenShown;
  ASSERT_TRUE(s_fitMarks(*unit, marks, &hiddenShown)) << hiddenShown << unit->Tail();
  ASSERT_TRUE(s_chartShows(*unit, board + "/chart-hidden.png", marks, [](const std::vector<double>& m) {
    return m[0] >= 0.9 && m[1] < 0.5 && m[2] < 0.5;
  }, &hiddenShown)) << "F and H still on the chart beside D: " << hiddenShown << unit->Tail();

  // INFO there, on the recorded track, opens the track's window "Rovelo Info".
  // INFO while no menu is open (EXIT closes one), until the window shows.
  const bool opened = walk.Walk([&](const std::vector<std::string>& f) -> std::string {
    if (!mgr.Look().info.empty()) return "";
    return f.size() >= 2 && f[1] != "none" ? "EXIT" : "INFO";
  }, 12);
  if (!opened) {
    std::string items;
    for (const char* id : {"ICAC", "ICLT", "ICLN", "ICTD", "ICND", "ICIT", "ICPM", "CVEW"}) items += std::string(id) + " " + unit->Item(id).text + "\n";
    unit->Control("chartinfo " + board + "/chartinfo.txt");
    TEST_WaitFor([&] { return !TEST_ReadFile(board + "/chartinfo.txt").empty(); }, 10000);
    items += TEST_ReadFile(board + "/chartinfo.txt");
    unit->Stop();
    FAIL() << walk.Path() << mgr.Look().raw << items << unit->Tail(20000);
  }
  const MgrView track = mgr.Look();
  ASSERT_FALSE(track.info.empty()) << track.raw;
  EXPECT_EQ(track.info[0], "info Rovelo Info") << track.raw;
  EXPECT_NE(std::find(track.info.begin(), track.info.end(), "info 5 Rovelo Points"), track.info.end()) << track.raw;
  // The first point: 25º41.400' N, 80º10.080' W (the degree sign as the 8-bit text's byte).
  ASSERT_GE(track.info.size(), 3u) << track.raw;
  EXPECT_EQ(track.info[1], "info First Point: N 25\xBA" "41.400'") << track.raw;
  EXPECT_EQ(track.info[2], "info W 080\xBA" "10.080'") << track.raw;
  // EXIT closes the stand-alone window.
  ASSERT_TRUE(mgr.Drive([](const MgrView& v) -> std::string { return v.info.empty() ? "" : "EXIT"; }, 10))
      << mgr.Keys() << "\n" << mgr.Look().raw;
  EXPECT_EQ(unit->Stop(), 2) << unit->Tail();
  // G is hidden in the store the unit left: the overlay draws none of its waypoints.
  const ChildResult stored = TEST_RunProgram({s_tool("navdump"), board + "/usr/tolvin"}, {}, 60000);
  ASSERT_EQ(stored.status, 0) << stored.out << stored.err;
  bool hidden = false;
  for (const std::string& l : TEST_Lines(stored.out))
    if (l.rfind("G ", 0) == 0 && l.find(" name=47000000") != std::string::npos) hidden = l.find(" hide=1 ") != std::string::npos;
  EXPECT_TRUE(hidden) << stored.out;
}

}  // namespace
