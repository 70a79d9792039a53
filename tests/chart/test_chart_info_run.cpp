// The running unit with the demonstration card in the chart view: a cursor press beside the boat
// and INFO open the "Chart Info" box in the middle of the screen, 420 pixels wide, 27 pixels per
// line plus 55 high, at most six lines (the card's buoy, depth area and marina beside the boat
// make more), its lines written in white; EXIT closes it. Every step waits for its
// condition on the unit's log, its item log or its snapshots, within the run's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

// The box found in a snapshot: its left column, bottom row and height (0 when none).
struct Box {
  U32 x = 0, y = 0, h = 0;
};

// Rows of column x, around row 300, of colour c.
U32 ColumnRun(const TestPng& p, U32 x, COLOR c, U32* pBottom) {
  U32 lo = 300, hi = 300;
  while (lo > 0 && p.at(x, lo - 1) == c) lo--;
  while (hi + 1 < p.height && p.at(x, hi + 1) == c) hi++;
  *pBottom = lo;
  return hi - lo + 1;
}

constexpr U32 kScrolledBoxHeight = 192 + 55;

// The information box centred on the usable screen (no readout column, or the 160-pixel one):
// both side edges one colour over the same rows, as high as 2 to 6 lines of 27 pixels plus 55,
// or 192 + 55 for more lines than six (a scroll tab over them).
Box FindBox(const TestPng& p) {
  Box b;
  if (p.width != 1024 || p.height != 600) return b;
  for (U32 xo : {0u, 160u}) {
    const U32 x = xo + (1024 - xo - 420) / 2;
    const COLOR edge = p.at(x, 300);
    if (p.at(x + 419, 300) != edge || p.at(x - 1, 300) == edge || p.at(x + 420, 300) == edge) continue;
    U32 bottom = 0, bottom2 = 0;
    const U32 h = ColumnRun(p, x, edge, &bottom);
    if (ColumnRun(p, x + 419, edge, &bottom2) != h || bottom2 != bottom) continue;
    for (U32 n = 2; n <= 6; n++) {
      if (h == 27 * n + 55) b = {x, bottom, h};
    }
    if (h == kScrolledBoxHeight) b = {x, bottom, h};
  }
  return b;
}

// White text pixels of the box's top line (below the scroll tab of a scrolled box).
U32 TopLineInk(const TestPng& p, const Box& b) {
  const bool tab = b.h == kScrolledBoxHeight;
  const U32 n = tab ? 6 : (b.h - 55) / 27;
  const U32 ly = b.y + 12 + 27 * (n - 1) + (tab ? 30 : 0);
  U32 ink = 0;
  for (U32 y = ly; y < ly + 20; y++) {
    for (U32 x = b.x + 18; x < b.x + 402; x++) ink += p.at(x, y) == 0xFFFF ? 1 : 0;
  }
  return ink;
}

TEST(ChartInfoRun, InfoAtTheCursorOpensTheChartInfoBoxAndExitClosesIt) {
  const std::string board = TEST_FreshBoard("-chartinfo");
  const std::string fifo = board + "/host/ctl";
  const auto write = [&](const std::string& text) {
    if (text.empty()) return true;
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
  };
  // Snapshots on request, one at a time: the next is asked for once the last one can be read.
  int snaps = 0;
  bool snapPending = false;
  auto lastAsk = std::chrono::steady_clock::now();
  const auto snapName = [&](int i) { return board + "/info" + std::to_string(i) + ".png"; };
  auto latestSnap = [&](TestPng* pPng) {
    const auto now = std::chrono::steady_clock::now();
    if (snapPending && fs::exists(snapName(snaps - 1))) {
      *pPng = TEST_ReadPng(snapName(snaps - 1));
      if (pPng->width != 0) {
        snapPending = false;
        return true;
      }
    }
    // A lost request is asked again after 3 s.
    if ((!snapPending || now - lastAsk > std::chrono::seconds(3)) &&
        write("snap " + snapName(snaps) + "\n")) {
      snaps++;
      snapPending = true;
      lastAsk = now;
    }
    return false;
  };
  // Beside the boat lie the card's channel buoy and marina in its depth area: the two position
  // lines, the buoy's sentence (6 lines), the depth area's, an empty line, the marina's name and
  // its telephone; more than the six lines the box shows, so 192 pixels with a scroll tab plus 55.
  constexpr U32 kMarinaBoxHeight = kScrolledBoxHeight;
  std::optional<std::chrono::steady_clock::time_point> boxOpened;
  Box box;
  U32 ink = 0;
  bool closed = false;
  auto lastQuery = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  auto query = [&](const std::string& q) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastQuery >= std::chrono::milliseconds(500) && write(q)) lastQuery = now;
  };
  auto viewChosen = std::chrono::steady_clock::now();
  struct Step {
    std::string name;
    std::function<bool(const std::string& log)> done;  // sends the step's keys when it holds
  };
  std::vector<Step> steps = {
      {"splash", [&](const std::string& log) {
         for (const std::string& t : TEST_SplashTakesKeys())
           if (log.find(t) == std::string::npos) return false;
         return write(TEST_SimulatorStartScript() + "sd insert 0 " + DEMO_CARD + "\n");
       }},
      {"card", [&](const std::string& log) {
         // The chart views exist once the GPS is detected (the navigation task registers them).
         if (log.find("update CSL0 0, CSL1 -1") == std::string::npos ||
             log.find("T_NAV_vHandleGPSDetected: GPS detected") == std::string::npos)
           return false;
         viewChosen = std::chrono::steady_clock::now();
         return write("view 40\n");
       }},
      // The chart view is chosen with the "view" verb, as the hot menu chooses one (VIEW taps race
      // the view task's own replacements of a missing view at the start), again after 10 s unseen.
      {"chart view", [&](const std::string&) {
         const auto items = TEST_LastItems(board);
         if (items.count("CVEW") != 0 && items.at("CVEW") == 40) return true;
         query("item CVEW\n");
         if (std::chrono::steady_clock::now() - viewChosen > std::chrono::seconds(10) && write("view 40\n"))
           viewChosen = std::chrono::steady_clock::now();
         return false;
       }},
      {"first frame", [&](const std::string&) {
         const auto items = TEST_LastItems(board);
         if (items.count("ICPM") == 0 || items.at("ICPM") == 0) {
           query("item ICPM\n");
           return false;
         }
         return write("key tap RIGHT\n");
       }},
      {"cursor active", [&](const std::string&) {
         const auto items = TEST_LastItems(board);
         if (items.count("ICAC") == 0 || items.at("ICAC") != 1) {
           query("item ICAC\n");
           return false;
         }
         return write("key tap INFO\n");
       }},
      // The box opens with the cursor's position lines; the card's answer adds the marina's
      // lines a moment later. Snaps go on until the box has them, or a minute after it opened.
      {"box shown", [&](const std::string&) {
         TestPng p;
         if (!latestSnap(&p)) return false;
         const Box b = FindBox(p);
         if (b.h == 0) return false;
         ink = TopLineInk(p, b);
         if (ink == 0) return false;  // lines not written yet
         box = b;
         const auto now = std::chrono::steady_clock::now();
         if (!boxOpened) boxOpened = now;
         if (b.h != kMarinaBoxHeight && now - *boxOpened < std::chrono::seconds(60)) return false;
         return write("key tap EXIT\n");
       }},
      {"box gone", [&](const std::string&) {
         TestPng p;
         if (!latestSnap(&p) || FindBox(p).h != 0) return false;
         closed = true;
         return write("term\n");
       }},
  };
  size_t next = 0;
  auto feed = [&](const std::string& log) {
    if (next < steps.size() && steps[next].done(log)) ++next;
    return false;
  };
  const std::vector<std::string> env = {"TOLVIN_BOARD=" + board, "TOLVIN_VSYNC_HZ=0"};
  ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary()}, env, feed, 0, 180000);
  EXPECT_EQ(next, steps.size()) << "stuck at: " << (next < steps.size() ? steps[next].name : "") << "\n"
                                << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(box.h, kMarinaBoxHeight);
  EXPECT_GT(ink, 0u);
  EXPECT_TRUE(closed);
}

}  // namespace
