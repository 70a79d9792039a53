// The running unit with the demonstration card in the simulator: the chart view,
// whose pane shows the chart rendered in the background around the simulated boat (the
// mainland above its shore, water below, the island between its parallels), in the full view
// and in both panes of the chart beside chart view; between them the bird's-eye view shows the
// perspective chart under its sky band. Each view is chosen with the "view" verb, as the hot
// menu chooses one, and snapshots are taken until one shows it. Without a card the same view shows the
// built-in base map, and INFO at the cursor its buoy.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "gfx/raster/color.h"
#include "vectortile/wex_presentation.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

// Where the simulator's start (25.70797 N, 80.22242 W) puts the shore (25.720 N) and the
// island (25.695 N to 25.700 N, from 80.215 W) at scale 17, 32,768 pixels per 2^20 metres.
double RowBelowCentre(double lat) {
  const double a = 6378388.0, f = 1.0 / 297.0, e = std::sqrt(f * (2 - f));
  auto y = [&](double l) {
    const double phi = l * M_PI / 180.0, s = e * std::sin(phi);
    return a * std::log(std::tan(M_PI / 4 + phi / 2) * std::pow((1 - s) / (1 + s), e / 2));
  };
  return (y(lat) - y(25.70797)) * 32768.0 / 1048576.0;
}

// The chart around the boat in a pane whose centre column is cx: land above the shore, water
// below, the island's land east of its west end. The boat's track runs up the centre column
// (the simulated boat heads north): land and water are read 20 columns east of it. The boat
// moves on (5.6 mph, a pixel in about 13 s), the chart moving down under it: the shore (the
// first row of land) is looked for within 15 rows below where the start puts it, and the island
// is read as far down. The water is shaded by its depths (the drying strip and the bands of
// shallow water along the shore, deeper water beyond): none of it has the land's colour.
bool ShowsTheChart(const TestPng& p, U32 cx) {
  if (p.width != 1024 || p.height != 600) return false;
  const int shore = static_cast<int>(std::lround(300 + RowBelowCentre(25.720)));
  const int island = static_cast<int>(std::lround(300 + RowBelowCentre(25.6975)));
  const COLOR land = p.at(cx + 20, shore + 20);
  if (p.at(cx + 20, shore - 20) == land) return false;
  int found = shore - 20;
  while (found < shore + 20 && p.at(cx + 20, found) != land) found++;
  const int moved = found - shore;
  if (moved < -15 || moved > 1) return false;
  return p.at(cx - 100, found + 4) == land && p.at(cx - 100, found - 4) != land &&
         p.at(cx - 100, found - 40) != land && p.at(cx + 40, island + moved) == land &&
         p.at(cx - 40, island + moved) != land;
}

// Writes host-control lines into the board's control FIFO.
bool WriteControl(const std::string& board, const std::string& text) {
  const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// The last line of each item in the unit's item log: its u32 value, or nothing while the item
TEST(ChartViewRun, TheChartViewShowsTheRenderedChartAroundTheBoat) {
  const std::string board = TEST_FreshBoard("-chartview");
  using Clock = std::chrono::steady_clock;
  // Each view is chosen with the "view" verb, waiting until "CVEW" holds it; then snapshots are
  // taken one at a time (each once the one before is written) until one shows what the view
  // must show, for at most 60 s in that view.
  struct Target {
    long long view;
    std::string name;
    std::function<bool(const TestPng&)> check;
    bool shown = false;
  };
  std::vector<Target> targets = {
      {40, "full", [](const TestPng& p) { return ShowsTheChart(p, 512); }},
      // The perspective chart: the sky band across the top rows (above the compass posts and
      // their labels), the chart below the horizon.
      {44, "bird", [](const TestPng& p) {
         return p.width == 1024 && p.run(0x3B51, 580) == 1024 && p.run(0x3B51, 570) == 1024 &&
                p.at(512, 20) != 0x3B51 && p.at(512, 20) != 0 && p.at(0, 495) == 0x3B51 && p.at(512, 495) != 0x3B51;
       }},
      {46, "beside", [](const TestPng& p) { return ShowsTheChart(p, 256) && ShowsTheChart(p, 768); }},
  };
  enum { SPLASH, CARD, VIEWS, DONE } phase = SPLASH;
  size_t target = 0;
  int taps = 0, snaps = 0;
  std::string snap;
  Clock::time_point since = Clock::now(), asked = since;
  auto feed = [&](const std::string& log) {
    switch (phase) {
      case SPLASH:
        for (const std::string& t : TEST_SplashTakesKeys())
          if (log.find(t) == std::string::npos) return false;
        if (WriteControl(board, TEST_SimulatorScript() + "sd insert 0 " + DEMO_CARD + "\n"))
          phase = CARD;
        return false;
      case CARD:
        if (log.find("update CSL0 0, CSL1 -1") != std::string::npos) phase = VIEWS;
        return false;
      case VIEWS: {
        Target& t = targets[target];
        // The view chosen as the hot menu chooses one, with the "view" verb (again after 10 s
        // unseen); "CVEW" is asked for every 500 ms, also while the view is snapped: should the
        // unit step away from it (a view whose layer went away is replaced), it is chosen again.
        const std::map<std::string, long long> items = TEST_LastItems(board);
        if (Clock::now() - asked > std::chrono::milliseconds(500) && WriteControl(board, "item CVEW\n"))
          asked = Clock::now();
        if (items.count("CVEW") == 0 || items.at("CVEW") != t.view) {
          if (taps == 0 || Clock::now() - since > std::chrono::seconds(10)) {
            if (taps++ > 6 || !WriteControl(board, "view " + std::to_string(t.view) + "\n")) {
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
            taps = 0;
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
  ASSERT_FALSE(r.timedOut) << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_EQ(phase, DONE);
  // On a failure, the unit's own view changes with it.
  std::string viewChanges;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (line.find("CVEW") != std::string::npos) viewChanges += line + "\n";
  for (const Target& t : targets) EXPECT_TRUE(t.shown) << t.name << " (view " << t.view << ")\n" << viewChanges;
}

// The unit driven step by step: each step waits for its condition on the unit's log or item log
// (the item query is sent again every 500 ms meanwhile), then sends its host-control lines. The
// run's own deadline bounds every wait.
struct Step {
  std::string name;
  std::function<bool(const std::string& log, const std::map<std::string, long long>& items)> ready;
  std::string query;  // "item ..." sent while waiting ("" for a log condition)
  std::function<std::string(const std::map<std::string, long long>& items)> send;
};

// With the unit in the chart view around the simulated boat, ZOOM_IN shows one scale step
// closer ("SNCS" one lower), a cursor key makes the cursor active one step east of the boat
// (the chart centres on it), and ZOOM_OUT goes back to the first scale.
TEST(ChartViewRun, TheZoomKeysZoomAndTheCursorKeysPanTheChartView) {
  const std::string board = TEST_FreshBoard("-chartkeys");
  long long scale = -1, boatLon = 0;
  int taps = 0;
  std::chrono::steady_clock::time_point tapped;
  std::vector<Step> steps = {
      {"splash", [](const std::string& log, auto&) {
         for (const std::string& t : TEST_SplashTakesKeys())
           if (log.find(t) == std::string::npos) return false;
         return true;
       }, "", [](auto&) {
         return TEST_SimulatorScript() + "sd insert 0 " + DEMO_CARD + "\n";
       }},
      {"card", [](const std::string& log, auto&) { return log.find("update CSL0 0, CSL1 -1") != std::string::npos; },
       "", [](auto&) { return std::string(); }},
      // The chart view chosen with the "view" verb, as the hot menu chooses one (again after 10 s
      // unseen), and its first frame drawn; a view change of the unit's own start after it chooses it again.
      {"first frame", [&](const std::string&, const auto& items) {
         const bool shown = items.count("CVEW") != 0 && items.at("CVEW") == 40;
         if (!shown) {
           if ((taps == 0 || std::chrono::steady_clock::now() - tapped > std::chrono::seconds(10)) && taps < 12 &&
               WriteControl(board, "view 40\n")) {
             taps++;
             tapped = std::chrono::steady_clock::now();
           }
           return false;
         }
         return items.count("ICPM") != 0 && items.at("ICPM") != 0 && items.count("SNCS") != 0 && items.at("SNCS") > 9;
       }, "item CVEW ICPM SNCS", [&](const auto& items) {
         scale = items.at("SNCS");
         return std::string("key tap ZOOM_IN\n");
       }},
      {"zoomed in", [&](auto&, const auto& items) { return items.count("SNCS") != 0 && items.at("SNCS") == scale - 1; },
       "item SNCS", [](auto&) { return std::string("item ILON\nkey tap RIGHT\n"); }},
      {"cursor east of the boat", [&](auto&, const auto& items) {
         if (items.count("ICAC") == 0 || items.at("ICAC") != 1 || items.count("ICLN") == 0 || items.count("ILON") == 0)
           return false;
         boatLon = static_cast<S32>(items.at("ILON"));
         return static_cast<S32>(items.at("ICLN")) > boatLon;
       }, "item ICAC ICLN", [](auto&) { return std::string("key tap ZOOM_OUT\n"); }},
      {"zoomed out", [&](auto&, const auto& items) { return items.count("SNCS") != 0 && items.at("SNCS") == scale; },
       "item SNCS", [](auto&) { return std::string("term\n"); }},
  };
  size_t next = 0;
  auto lastQuery = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const auto write = [&](const std::string& text) { return text.empty() || WriteControl(board, text); };
  auto feed = [&](const std::string& log) {
    if (next >= steps.size()) return false;
    const Step& s = steps[next];
    const auto items = s.query.empty() ? std::map<std::string, long long>{} : TEST_LastItems(board);
    if (s.ready(log, items)) {
      if (write(s.send(items))) ++next;
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!s.query.empty() && now - lastQuery >= std::chrono::milliseconds(500) && write(s.query + "\n"))
      lastQuery = now;
    return false;
  };
  std::vector<std::string> env = {"TOLVIN_BOARD=" + board, "TOLVIN_VSYNC_HZ=0"};
  ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary()}, env, feed, 0, 180000);
  ASSERT_LT(next, steps.size() + 1);
  EXPECT_EQ(next, steps.size()) << "stuck at: " << (next < steps.size() ? steps[next].name : "") << "\n"
                                << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_FALSE(r.timedOut);
}

}  // namespace

namespace {

// The built-in base map (the world's shorelines) around the boat in the full pane, in its day
// theme's colours: at the simulator's start the mainland of Miami west of the boat (column 100,
// rows 150 and 450 from the top) and Biscayne Bay east of it and the sea beyond Key Biscayne
// (columns 600 and 950 on the boat's row), each far from the shore; the boat moves on about a
// pixel in 13 s.
bool ShowsTheBaseMap(const TestPng& p, COLOR land, COLOR water) {
  if (p.width != 1024 || p.height != 600) return false;
  // TestPng counts rows up from the bottom.
  return p.at(100, 599 - 150) == land && p.at(100, 599 - 450) == land && p.at(600, 599 - 300) == water &&
         p.at(950, 599 - 300) == water;
}

// The window of the vector base map's information: 420 pixels wide, centred on the usable
// screen (no readout column, or the 160-pixel one), both side edges one colour over at least
// 100 rows through row 300. Its left column, or -1 when there is none.
int VectorWindowLeft(const TestPng& p) {
  if (p.width != 1024 || p.height != 600) return -1;
  for (U32 xo : {0u, 160u}) {
    const U32 x = xo + (1024 - xo - 420) / 2;
    const COLOR edge = p.at(x, 300);
    if (p.at(x + 419, 300) != edge) continue;
    U32 rows = 0;
    for (U32 y = 200; y < 400; y++) rows += p.at(x, y) == edge && p.at(x + 419, y) == edge ? 1 : 0;
    if (rows >= 100) return static_cast<int>(x);
  }
  return -1;
}

// Without a card the chart view shows the built-in base map, the world's shorelines (with the
// built-in world chart framing its views, as scripts/run installs them), around the simulated
// boat: the unit opens it ("build number is" its build text, the data's version and day, in its
// output) and the pane shows the mainland and the bay in the base map's day colours where the
// real coast lies. A cursor key then makes the cursor active beside the boat, and INFO opens the
// vector information window there (420 pixels wide on screen; its lines on the real map, the
// cursor's position, are pinned by the chartshot test of the base map's window).
TEST(ChartViewRun, WithoutACardTheRealBaseMapIsShownAndInfoOpensAtTheCursor) {
  const std::string board = TEST_FreshBoard("-basemap");
  ASSERT_TRUE(TEST_InstallBaseMap(board));
  const COLOR land = Tarvel::WexColorToPixel(0xF0E0B0), water = Tarvel::WexColorToPixel(0xA8D8F0);
  int taps = 0, snaps = 0, left = -1;
  bool pending = false, baseMapShown = false;
  auto tapped = std::chrono::steady_clock::now(), asked = tapped;
  const auto snapName = [&](int i) { return board + "/snap" + std::to_string(i) + ".png"; };
  // The next snapshot once the last one can be read (a lost request asked again after 3 s).
  auto snapshot = [&](TestPng* pPng) {
    const auto now = std::chrono::steady_clock::now();
    if (pending && fs::exists(snapName(snaps - 1))) {
      *pPng = TEST_ReadPng(snapName(snaps - 1));
      if (pPng->width != 0) {
        pending = false;
        return true;
      }
    }
    if ((!pending || now - asked > std::chrono::seconds(3)) && WriteControl(board, "snap " + snapName(snaps) + "\n")) {
      snaps++;
      pending = true;
      asked = now;
    }
    return false;
  };
  std::vector<Step> steps = {
      {"splash", [](const std::string& log, auto&) {
         for (const std::string& t : TEST_SplashTakesKeys())
           if (log.find(t) == std::string::npos) return false;
         return true;
       }, "", [](auto&) { return TEST_SimulatorStartScript(); }},
      // The chart view chosen with the "view" verb (again after 10 s unseen), and its first frame.
      {"chart view", [&](const std::string&, const auto& items) {
         if (items.count("CVEW") == 0 || items.at("CVEW") != 40) {
           if ((taps == 0 || std::chrono::steady_clock::now() - tapped > std::chrono::seconds(10)) && taps < 12 &&
               WriteControl(board, "view 40\n")) {
             taps++;
             tapped = std::chrono::steady_clock::now();
           }
           return false;
         }
         return items.count("ICPM") != 0 && items.at("ICPM") != 0;
       }, "item CVEW ICPM", [](auto&) { return std::string(); }},
      {"base map", [&](const std::string&, auto&) {
         TestPng p;
         if (!snapshot(&p)) return false;
         baseMapShown = ShowsTheBaseMap(p, land, water);
         return baseMapShown;
       }, "", [](auto&) { return std::string("key tap RIGHT\n"); }},
      {"cursor active", [&](auto&, const auto& items) { return items.count("ICAC") != 0 && items.at("ICAC") == 1; },
       "item ICAC", [](auto&) { return std::string("key tap INFO\n"); }},
      {"vector window", [&](const std::string&, auto&) {
         TestPng p;
         if (!snapshot(&p)) return false;
         left = VectorWindowLeft(p);
         return left >= 0;
       }, "", [](auto&) { return std::string("term\n"); }},
  };
  size_t next = 0;
  auto lastQuery = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const auto write = [&](const std::string& text) { return text.empty() || WriteControl(board, text); };
  auto feed = [&](const std::string& log) {
    if (next >= steps.size()) return false;
    const Step& s = steps[next];
    const auto items = s.query.empty() ? std::map<std::string, long long>{} : TEST_LastItems(board);
    if (s.ready(log, items)) {
      if (write(s.send(items))) ++next;
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!s.query.empty() && now - lastQuery >= std::chrono::milliseconds(500) && write(s.query + "\n")) lastQuery = now;
    return false;
  };
  std::vector<std::string> env = {"TOLVIN_BOARD=" + board, "TOLVIN_VSYNC_HZ=0"};
  ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary()}, env, feed, 0, 240000);
  EXPECT_EQ(next, steps.size()) << "stuck at: " << (next < steps.size() ? steps[next].name : "") << "\n"
                                << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(baseMapShown);
  EXPECT_NE((r.out + r.err).find("build number is GSHHG 2.3.7 20"), std::string::npos);
  EXPECT_GE(left, 0);
}

}  // namespace
