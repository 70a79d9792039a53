// The running unit in its normal run with a GPS on its internal port (aistalk plays only the own
// boat) and its built-in world chart: a dated point log in internal memory lies around the boat.
// Through the chart view's menu the boater shows the raw soundings, puts the cursor on them and
// zooms in until the view's "Soundmesh" menu offers "Delete"; choosing it rewrites the log with
// exactly the points outside a circle around the cursor and the overlay redraws with a hole there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/livemap_fixture.h"
#include "support/livemap_run.h"
#include "support/menu_walk.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhaseMs = 300000;
constexpr double kLat = 57.85, kLon = 11.55;
constexpr size_t kHeader = 64, kPoint = 32;  // a version-11 log with tick, hardness and weed

float s_fBits(const TestItem& item) {
  float f = 0;
  std::memcpy(&f, &item.u32, sizeof f);
  return f;
}

double s_dAt(const std::string& b, size_t at) {
  double d = 0;
  std::memcpy(&d, b.data() + at, sizeof d);
  return d;
}

// The share of a box of pixels (x0..x1, y0..y1, y up) holding colour c.
double s_dShare(const TestPng& p, COLOR c, U32 x0, U32 x1, U32 y0, U32 y1) {
  int n = 0, hit = 0;
  for (U32 y = y0; y <= y1; y++)
    for (U32 x = x0; x <= x1; x++, n++) hit += p.at(x, y) == c ? 1 : 0;
  return n > 0 ? static_cast<double>(hit) / n : 0;
}

// The most frequent colour of the box.
COLOR s_Dominant(const TestPng& p, U32 x0, U32 x1, U32 y0, U32 y1) {
  std::map<COLOR, int> count;
  for (U32 y = y0; y <= y1; y++)
    for (U32 x = x0; x <= x1; x++) count[p.at(x, y)]++;
  return std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

TEST(LivemapDeleteRun, TheChartPaneDeletesTheRawSoundingsAroundTheCursor) {
  const std::string board = TEST_FreshBoard("-livemap-delete");
  ASSERT_TRUE(TEST_InstallBaseMap(board));

  // A log of an earlier day: 40 x 40 soundings about 2 m apart with the boat in the middle.
  std::vector<LivePoint> points;
  for (int i = 0; i < 40; i++)
    for (int j = 0; j < 40; j++)
      points.push_back({kLat - 4e-4 + i * 2e-5, kLon - 7e-4 + j * 3.5e-5, 3.0f + 0.05f * static_cast<float>(i + j),
                        1000u * static_cast<U32>(i * 40 + j), 2.0f, 1.0f});
  const std::vector<U8> log = LIVE_MakeLog(11, 1720000000, points);
  const std::string logPath = board + "/usr/tolvin/zrdata/24071500.zru";
  fs::create_directories(fs::path(logPath).parent_path());
  std::ofstream(logPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));

  TestUnit unit(board, {TEST_UnitBinary(), "fake_transducer", "nodisclaimer"}, {}, 900000);
  ASSERT_TRUE(unit.WaitForControl());
  ASSERT_TRUE(unit.Control("await log 300000 run state 3"));
  const TestItem state = unit.Item("CCST", kPhaseMs);
  ASSERT_TRUE(state.valid && state.u32 == 3) << state.text << "\n" << unit.Tail();
  const LiveGps gps{LIVE_StartGps(board, kLat, kLon)};
  ASSERT_GT(gps.pid, 0);
  ASSERT_TRUE(unit.Control("await log 300000 GPS detected, navigation menus registered"));
  // A fresh board starts in the default view (53) once the sonar views are registered; until
  // then the view list stands in a view it stepped on to, and the start view replaces that view
  // when it comes, even the chart view chosen here: the chart view is chosen after it.
  ASSERT_TRUE(TEST_WaitFor("the start view", [&] { return unit.Item("CVEW", kPhaseMs).u32 == 53; }, kPhaseMs))
      << unit.Tail();
  ASSERT_TRUE(TEST_WaitFor("the chart view", [&] {
    unit.Control("view 40");
    const TestItem view = unit.Item("CVEW", kPhaseMs);
    return view.valid && view.u32 == 40;
  }, kPhaseMs)) << TEST_Ending(unit.Result());

  TestMenuWalk walk(unit, board + "/menu.txt");
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  // The view's menu, its "Soundmesh" row, then row of the sub-menu it opens.
  const auto soundmeshRow = [&](const std::string& row) {
    return walk.Walk([&](const std::vector<std::string>& f) -> std::string {
      if (f.size() < 4 || f[1] == "none") return "MENU";
      if (f[1] == "hot") return f[3] == "Soundmesh" ? "RIGHT" : "DOWN";
      if (f[1] == "sub" && f[2] == "Soundmesh") return f[3] == row ? "" : "DOWN";
      return "EXIT";
    });
  };
  // Whether the "Soundmesh" sub-menu holds an entry now (the registry rows of a dump).
  int dumps = 0;
  const auto soundmeshEntry = [&](const std::string& title) {
    if (dumps++ > 0) unit.Control("wait 500");
    const std::string path = board + "/rows.txt";
    unlink(path.c_str());
    if (!unit.Control("menu dump " + path) || !TEST_WaitFor([&] { return fs::exists(path); }, 30000)) return false;
    for (const std::string& line : TEST_Lines(TEST_ReadFile(path))) {
      const std::vector<std::string> f = TEST_TabFields(line);
      if (f.size() >= 6 && f[0] == "sub" && f[1] == "Soundmesh" && f[5] == title) return true;
    }
    return false;
  };
  // The action's key again when the menu has not taken it after a while (at most four times).
  const auto choose = [&](const std::string& row, const std::function<bool()>& done) {
    for (int tries = 0; tries < 4; tries++) {
      if (!soundmeshRow(row) || !unit.Control("key tap RIGHT")) return false;
      if (TEST_WaitFor(done, 15000)) return true;
    }
    return false;
  };
  ASSERT_TRUE(choose("Show Raw Data", [&] { return soundmeshEntry("Show Map Data"); })) << walk.Path() << unit.Tail();
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();

  // Closer views of the boat until the raw soundings east of it, in a colour other than the
  // chart's far to the west, run 60 to 900 pixels on its row (more than a pixel a metre, where
  // deletion is offered). A zoom key at most every fourth look, so that each scale is drawn.
  int looks = 0;
  ASSERT_TRUE(TEST_WaitFor("a close view of the soundings", [&] {
    unit.Control("wait 500");
    const TestPng p = TEST_Snap(unit, board + "/zoom.png");
    if (p.width != 1024) return false;
    const COLOR c = p.at(540, 299);
    const U32 run = p.run(c, 299);
    if (c != p.at(40, 299) && run >= 60 && run <= 900) return true;
    if (++looks % 4 == 0) unit.Control("key tap ZOOM_IN");
    return false;
  }, kPhaseMs)) << unit.Tail();
  // The cursor a step east of the boat, on the soundings: "Delete" is offered (one view closer
  // at a time while it is not).
  ASSERT_TRUE(unit.Control("key tap RIGHT"));
  ASSERT_TRUE(TEST_WaitFor("Delete offered", [&] {
    if (soundmeshEntry("Delete")) return true;
    if (dumps % 8 == 0) unit.Control("key tap ZOOM_IN");
    return false;
  }, kPhaseMs)) << unit.Tail();
  // On a loaded machine the tap's release can be handled late and the key repeat: the cursor is
  // stepped back beside the boat (a step at this scale is well under the tolerance below), and
  // "Delete" looked for again.
  for (int step = 0; step < 12; step++) {
    const TestItem lon = unit.Item("ICND", kPhaseMs);
    if (!lon.valid || std::fabs(s_fBits(lon) - kLon) <= 1e-4) break;
    ASSERT_TRUE(walk.CloseMenus()) << walk.Path();  // the looks for "Delete" leave its menu open
    ASSERT_TRUE(unit.Control(s_fBits(lon) > kLon ? "key tap LEFT" : "key tap RIGHT"));
    TEST_WaitFor([&] {
      const TestItem now = unit.Item("ICND", kPhaseMs);
      return now.valid && s_fBits(now) != s_fBits(lon);
    }, 5000);
    ASSERT_TRUE(TEST_WaitFor("Delete offered again", [&] { return soundmeshEntry("Delete"); }, kPhaseMs)) << unit.Tail();
  }
  const TestItem cursorLat = unit.Item("ICTD", kPhaseMs), cursorLon = unit.Item("ICND", kPhaseMs);
  ASSERT_TRUE(cursorLat.valid && cursorLon.valid) << cursorLat.text << " " << cursorLon.text;
  const double clat = s_fBits(cursorLat), clon = s_fBits(cursorLon);
  EXPECT_NEAR(clat, kLat, 1e-4);
  EXPECT_NEAR(clon, kLon, 1e-4);

  // The overlay's soundings up and to the right of the cursor (clear of the cross and the boat),
  // well inside the circle (three quarters of 64 pixels). Their colour is not the chart's: the
  // hole below shows the chart.
  constexpr U32 x0 = 524, x1 = 532, y0 = 306, y1 = 314;
  const TestPng before = TEST_Snap(unit, board + "/before.png");
  ASSERT_EQ(before.width, 1024u);
  const COLOR sounding = s_Dominant(before, x0, x1, y0, y1);
  EXPECT_GT(s_dShare(before, sounding, x0, x1, y0, y1), 0.9);

  // The log: header and sub-header kept but for the count, the points outside a circle around
  // the cursor kept in their order, those inside it gone.
  std::string after;
  ASSERT_TRUE(choose("Delete", [&] {
    after = TEST_ReadFile(logPath);
    return after.size() >= kHeader && after.size() < log.size();
  })) << walk.Path() << unit.Tail();
  const std::string old(log.begin(), log.end());
  ASSERT_EQ((after.size() - kHeader) % kPoint, 0u);
  const size_t kept = (after.size() - kHeader) / kPoint;
  EXPECT_EQ(after.substr(0, 52), old.substr(0, 52));
  EXPECT_EQ(after.substr(56, 8), old.substr(56, 8));
  U32 count = 0;
  std::memcpy(&count, after.data() + 52, sizeof count);
  EXPECT_EQ(count, kept);
  const double k = std::cos(clat * M_PI / 180.0);
  const auto dist2 = [&](double lat, double lon) {
    return (lat - clat) * (lat - clat) + (lon - clon) * k * (lon - clon) * k;
  };
  double nearestKept = 1e9, farthestGone = -1;
  size_t next = 0;
  for (size_t i = 0; i < points.size(); i++) {
    const size_t at = kHeader + i * kPoint;
    const bool stays = next < kept && after.compare(kHeader + next * kPoint, kPoint, old, at, kPoint) == 0;
    const double d2 = dist2(s_dAt(old, at), s_dAt(old, at + 8));
    if (stays) {
      next++;
      nearestKept = std::min(nearestKept, d2);
    } else {
      farthestGone = std::max(farthestGone, d2);
    }
  }
  EXPECT_EQ(next, kept) << "the kept points are not the log's points in order";
  EXPECT_GT(points.size() - kept, 10u);
  EXPECT_LT(farthestGone, nearestKept);

  // The overlay drawn again without them.
  TestPng now;
  EXPECT_TRUE(TEST_WaitFor("the hole in the overlay", [&] {
    unit.Control("wait 500");
    now = TEST_Snap(unit, board + "/after.png");
    return now.width == 1024 && s_dShare(now, sounding, x0, x1, y0, y1) < 0.1;
  }, kPhaseMs));

  EXPECT_EQ(unit.Stop(), 2) << TEST_Ending(unit.Result());
}

}  // namespace
