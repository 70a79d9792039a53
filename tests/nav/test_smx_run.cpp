// The running unit in the simulator with the plain recording and the demonstration card, chart
// view 40 zoomed in to 4 px a metre: with the live chart hidden ("SACH" 0) no colour bar shows;
// once recording is on ("CSMX") and the live chart shown, the pane shows the depth raster in the
// colours of the "SAC1" palette around the boat and the colour bar of that palette with the
// range's minimum and maximum in its lower right.
// Raw data shown (the hot item "Soundmesh", then "Show Raw Data", walked by the "menu dump"
// verb's active line) and the cursor resting on the boat's track at under 1,000 m per 1,024
// pixels: "Delete" under "Soundmesh". "Contour Intervals" stays in "Soundmesh Options". Every
// wait has a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "livemap/u_mapgenerator_render.h"
#include "nav/overlay/t_nav_smx_legend.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

constexpr int PHASE_MS = 240000;

struct Snapper {
  TestUnit& unit;
  int n = 0;
  // A fresh snapshot of the screen (width 0 when none came within the deadline).
  TestPng take(const std::string& name) {
    const std::string path = unit.board + "/" + name + std::to_string(n++) + ".png";
    TestPng p;
    if (!unit.Control("snap " + path)) return p;
    TEST_WaitFor([&] {
      if (!fs::exists(path)) return false;
      p = TEST_ReadPng(path);
      return p.width == 1024;
    }, 30000);
    return p;
  }
};

// Pixels of the rectangle (y up) whose colour is one of the set.
int Count(const TestPng& p, const std::set<COLOR>& colours, U32 x0, U32 y0, U32 x1, U32 y1) {
  int n = 0;
  for (U32 y = y0; y <= y1 && y < p.height; y++)
    for (U32 x = x0; x <= x1 && x < p.width; x++) n += colours.count(p.at(x, y));
  return n;
}

// The share of an RGBA icon's pixels found with its lower-left corner at (x, y).
double IconMatch(const TestPng& p, const ICON* pIcon, S32 x, S32 y) {
  TestFrame f(0x0000);
  POINT at{100, 100};
  G_ICON_vPut(&f.bmp, pIcon, &at);
  int same = 0, seen = 0;
  for (S32 v = 0; v < pIcon->nHeight; v++)
    for (S32 u = 0; u < pIcon->nWidth; u++) {
      if (x + u < 0 || y + v < 0 || x + u >= 1024 || y + v >= 600) continue;
      seen++;
      same += p.at(static_cast<U32>(x + u), static_cast<U32>(y + v)) == f.at(100 + u, 100 + v);
    }
  return seen == 0 ? 0.0 : static_cast<double>(same) / seen;
}

// The menu dump's lines.
std::vector<std::string> MenuDump(TestUnit& unit, int n) {
  const std::string path = unit.board + "/menu" + std::to_string(n) + ".txt";
  std::vector<std::string> lines;
  if (!unit.Control("menu dump " + path)) return lines;
  TEST_WaitFor([&] { return fs::exists(path); }, 30000);
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool HasRow(const std::vector<std::string>& lines, const std::string& kind, const std::string& menu,
            const std::string& title) {
  for (const std::string& l : lines) {
    std::vector<std::string> f;
    std::stringstream in(l);
    for (std::string w; std::getline(in, w, '\t');) f.push_back(w);
    if (f.size() >= 6 && f[0] == kind && f[1] == menu && f[5] == title) return true;
  }
  return false;
}

TEST(SmxRun, TheChartViewShowsTheLiveChartAndItsColourBar) {
  const std::string board = TEST_FreshBoard("-smx");
  std::unique_ptr<TestUnit> unit = TEST_StartPlainSimulator(board, 900000);
  ASSERT_TRUE(unit->Control(std::string("sd insert 0 ") + DEMO_CARD));
  ASSERT_TRUE(unit->Control("await log 300000 GPS detected, navigation menus registered"));
  // The chart view, chosen as the view keys do, again every 10 s until it is in force.
  using Clock = std::chrono::steady_clock;
  // A step of a deadline loop is due once every `every` (the loop polls every millisecond).
  auto due = [](Clock::time_point* pLast, std::chrono::milliseconds every) {
    if (Clock::now() - *pLast < every) return false;
    *pLast = Clock::now();
    return true;
  };
  auto view = [&](U32 v) {
    Clock::time_point sent{}, asked{};
    return TEST_WaitFor("view " + std::to_string(v), [&] {
      if (due(&sent, std::chrono::seconds(10))) unit->Control("view " + std::to_string(v));
      if (!due(&asked, std::chrono::milliseconds(500))) return false;
      const TestItem i = unit->Item("CVEW", 5000);
      return i.valid && i.u32 == v;
    }, PHASE_MS);
  };
  ASSERT_TRUE(view(40));
  // The simulator asks about the sonar sources it does not find; each question is answered
  // ("No", LEFT: nothing is turned off) as it shows in the menu dump's active line, since it
  // takes the keys.
  int dumps = 0;
  auto answered = [&] {
    for (const std::string& l : MenuDump(*unit, dumps++))
      if (l.rfind("active\tquestion", 0) == 0) {
        unit->Control("key tap LEFT");
        return false;
      }
    return true;
  };
  // Zoomed in (a tap once "ICPM" changed) to 4 px a metre.
  Clock::time_point zoomed{};
  EXPECT_TRUE(TEST_WaitFor("zoomed in", [&] {
    if (!due(&zoomed, std::chrono::seconds(1)) || !answered()) return false;
    const TestItem ppm = unit->Item("ICPM", 5000);
    if (ppm.valid && ppm.u32 >= (1u << 22)) return true;
    unit->Control("key tap ZOOM_IN");
    TEST_WaitFor([&] {
      const TestItem again = unit->Item("ICPM", 5000);
      return again.valid && again.u32 != ppm.u32;
    }, 10000);
    return false;
  }, PHASE_MS));
  Snapper snap{*unit};
  const TestItem palette = unit->Item("SAC1");
  ASSERT_TRUE(palette.valid);
  const ICON* pBar = T_NAV_SMX_pDepthBar(palette.u32);
  // The bar stands 10 pixels in from the pane's right, 21 above 10 (or above the north-up box).
  const S32 barX = 1023 - pBar->nWidth - 10;
  auto barAt = [&](const TestPng& p) { return IconMatch(p, pBar, barX, 31) > 0.9 || IconMatch(p, pBar, barX, 94) > 0.9; };
  // The live chart hidden first: no bar, and the chart's own colours around the boat.
  ASSERT_TRUE(unit->Control("item set SACH 0"));
  TestPng before;
  Clock::time_point hidden{};
  EXPECT_TRUE(TEST_WaitFor("the live chart hidden", [&] {
    if (!due(&hidden, std::chrono::seconds(2)) || !answered()) return false;
    before = snap.take("before");
    return before.width == 1024 && !barAt(before);
  }, PHASE_MS));
  ASSERT_EQ(before.width, 1024u);

  // Recording on, the depth layer shown with its colour bar.
  for (const char* line : {"item set CSMX 1", "item set SACH 1", "item set SACB 1", "item set SACT 0"})
    ASSERT_TRUE(unit->Control(line));
  U_MAPGENERATOR_vInitSoundmeshRendering();
  std::set<COLOR> depthColours;
  for (const Union_CLR* p = U_MAPGENERATOR_pDepthPalette(static_cast<S32>(palette.u32));
       p->u32Color != SMX_PALETTE_END; p++)
    depthColours.insert(static_cast<COLOR>(((p->cColor.r >> 3) << 11) | ((p->cColor.g >> 2) << 5) | (p->cColor.b >> 3)));
  const int baseline = Count(before, depthColours, 412, 200, 612, 400);
  bool barSeen = false, depthSeen = false;
  TestPng shown;
  Clock::time_point snapped{};
  EXPECT_TRUE(TEST_WaitFor("the depth raster and its colour bar", [&] {
    if (!due(&snapped, std::chrono::seconds(2)) || !answered()) return false;
    shown = snap.take("chart");
    if (shown.width != 1024) return false;
    barSeen = barAt(shown);
    // Most of the 200 x 200 pixels around the boat (the live chart covers the water under it).
    depthSeen = Count(shown, depthColours, 412, 200, 612, 400) >= baseline + 10000;
    return barSeen && depthSeen;
  }, PHASE_MS)) << "bar " << barSeen << " depth " << depthSeen;

  // Raw data shown: the view's hot item "Soundmesh" leads into the main menu's "Soundmesh",
  // whose "Show Raw Data" writes "SACM" 0; the menus are walked by the dump's active line and
  // closed again.
  std::string lastActive;
  int unchanged = 0, steps = 0;
  Clock::time_point walked{};
  EXPECT_TRUE(TEST_WaitFor("raw data shown and the menus closed", [&] {
    if (!due(&walked, std::chrono::milliseconds(700)) || steps > 80) return false;
    const std::vector<std::string> lines = MenuDump(*unit, dumps++);
    if (lines.empty()) return false;
    const std::string active = lines.back();
    std::vector<std::string> f;
    std::stringstream in(active);
    for (std::string w; std::getline(in, w, '\t');) f.push_back(w);
    const TestItem mode = unit->Item("SACM", 5000);
    const bool raw = mode.valid && mode.u32 == 0;
    if (raw && f.size() >= 2 && f[1] == "none") return true;
    // A key not taken yet (a sideways key right after a move is not) leaves the line as it was.
    if (active == lastActive && ++unchanged < 3) return false;
    unchanged = 0;
    lastActive = active;
    steps++;
    std::string key;
    if (f.size() >= 2 && f[1] == "question") key = "LEFT";
    else if (raw) key = "EXIT";
    else if (f.size() < 5) key = "MENU";
    else if (f[1] == "hot") key = f[3] == "Soundmesh" ? "RIGHT" : "DOWN";
    else if (f[3] == "Show Raw Data") key = "RIGHT";
    else if (f[2] != "Soundmesh" && f[3] == "Soundmesh") key = "RIGHT";
    else key = "DOWN";
    unit->Control("key tap " + key);
    return false;
  }, 180000)) << lastActive;
  // The cursor brought up at the pane's centre, on the boat's track, where it stays: "Delete"
  // under "Soundmesh". The key is pressed again (at most three times) while the cursor is not
  // up (a question may take it).
  Clock::time_point dumped{};
  int taps = 0;
  EXPECT_TRUE(TEST_WaitFor("Delete under Soundmesh", [&] {
    if (!due(&dumped, std::chrono::seconds(3)) || !answered()) return false;
    if (HasRow(MenuDump(*unit, dumps++), "sub", "Soundmesh", "Delete")) return true;
    const TestItem cursor = unit->Item("ICTD", 5000);
    if ((!cursor.valid || taps == 0) && taps < 3 && unit->Control("key tap RIGHT")) taps++;
    return false;
  }, 150000)) << "cursor keys " << taps;
  // The interval selector of the depth unit stays in "Soundmesh Options".
  EXPECT_TRUE(HasRow(MenuDump(*unit, dumps++), "sub", "Soundmesh Options", "Contour Intervals"));
  const std::string tail = unit->Tail(20000);
  EXPECT_EQ(unit->Stop(), 2) << tail;  // "term" ends the unit as the termination signals do
  EXPECT_EQ(tail.find("T_NAV_vRenderSMX: not in this build"), std::string::npos);
}

}  // namespace
