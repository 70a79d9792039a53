// The running unit with the demonstration card in the simulator, chart view 40: MARK ("Waypoint"
// from the Mark menu that the simulator's motor gives it) makes a waypoint at the boat, and the chart pane draws its icon at the pixel its stored position gives
// ("ICPM" as the scale). The chart is zoomed in first (ZOOM_IN, each step waiting for "ICPM" to
// change) so that the boat soon leaves the mark behind (its symbol covers the mark until then);
// once it is 150 m on, a cursor key centres the chart on the cursor ("ICLN", "ICLT" at "ICPX",
// "ICPY"), which stays put while the boat sails on, so the expected pixel is exact. Then the
// view's hot menu, walked by the "menu dump" verb's active line, gives the mark "Target" (rings
// around it, drawn into all four quadrants) and "Grid" (the grid around it, the target gone). The
// bird's-eye view (44) then shows the compass's "N" post ahead of the boat heading north; back
// in view 40 the hot menu's "Go To" makes the mark the destination ("IDWP"). Every wait has a
// deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "nav/overlay/t_nav_overlay_waypoints.h"
#include "support/icon_match.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

// The "N" post ahead of the boat heading north in the bird's-eye view: the large post within 60
// columns of the centre in the sky band (rows 470 and up), its label above it (pixels not of the
// sky).
bool NorthPost(const TestPng& p, const TestOpaqueIcon& post) {
  for (S32 y = 470; y < 580; y++)
    for (S32 x = 452; x <= 572; x++) {
      if (TEST_IconMatch(p, post, x, y) < 0.95) continue;
      int label = 0;
      for (S32 ly = y + post.h + 2; ly < y + post.h + 20 && ly < 600; ly++)
        for (S32 lx = x - 8; lx <= x + 16; lx++) label += p.at(static_cast<U32>(lx), static_cast<U32>(ly)) != 0x3B51;
      if (label >= 10) return true;
    }
  return false;
}

bool WriteControl(const std::string& board, const std::string& text) {
  const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// A snapshot read whole (the unit may still be writing the file).
bool Whole(const TestPng& p) {
  return p.width == 1024 && p.height == 600 && p.px.size() == static_cast<size_t>(p.width) * p.height * p.channels;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) out.push_back(field);
  return out;
}

std::string LastLine(const std::string& text) {
  std::istringstream in(text);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

// Rings or a grid around the mark at m: in each of the four quadrants within 250 px of it and
// beyond 20 px, at least 10 more pixels unlike the quadrant's commonest colour than the frame
// before had around its mark mb (the unit's palette decides the lines' colour).
bool AroundMark(const TestPng& p, POINT m, const TestPng& before, POINT mb) {
  const auto odd = [](const TestPng& q, S32 x0, S32 y0, S32 x1, S32 y1) {
    std::map<COLOR, int> seen;
    int total = 0;
    for (S32 y = std::max<S32>(y0, 0); y < std::min<S32>(y1, static_cast<S32>(q.height)); y++)
      for (S32 x = std::max<S32>(x0, 0); x < std::min<S32>(x1, static_cast<S32>(q.width)); x++, total++)
        seen[q.at(static_cast<U32>(x), static_cast<U32>(y))]++;
    int most = 0;
    for (const auto& [c, n] : seen) most = std::max(most, n);
    return total - most;
  };
  const auto quadrants = [&](const TestPng& q, POINT k) {
    return std::vector<int>{odd(q, k.x + 20, k.y + 20, k.x + 250, k.y + 250), odd(q, k.x - 250, k.y + 20, k.x - 20, k.y + 250),
                            odd(q, k.x - 250, k.y - 250, k.x - 20, k.y - 20), odd(q, k.x + 20, k.y - 250, k.x + 250, k.y - 20)};
  };
  const std::vector<int> now = quadrants(p, m), then = quadrants(before, mb);
  for (size_t i = 0; i < 4; i++)
    if (now[i] < then[i] + 10) return false;
  return true;
}

TEST(WaypointRun, AMarkIsDrawnAtItsPlaceInTheChartViewAndTheBirdsEyeViewShowsTheNorthPost) {
  // The icon palette: the colour-table entries from 80, as the unit's start sets it.
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  const std::string board = TEST_FreshBoard("-waypoint");
  using Clock = std::chrono::steady_clock;
  enum { SPLASH, CARD, VIEW40, ZOOM, MARK, AWAY, CURSOR, DRAWN, CHOOSE, SHOWN, VIEW44, NORTH, BACK40, DONE } phase = SPLASH;
  std::string failure;
  Clock::time_point since = Clock::now(), asked = since, phaseStart = since;
  int sends = 0, snaps = 0;
  long long ppm = 0, slot = -1;
  S32 wx = 0, wy = 0;
  U8 u8Icon = 0;
  POINT centre{0, 0}, pixel{0, 0}, expected{0, 0};  // the cursor's position and pixel; the icon's centre
  std::string snap;
  // What the chart pane showed: the icon's offset from the expected corner and its match.
  double shownMatch = 0.0, bestMatch = 0.0;
  POINT shownOffset{0, 0};
  bool northShown = false;
  const TestOpaqueIcon post = TEST_OpaqueIcon(&PostLrg_icon);
  // The hot-menu choices given to the mark, in order, and what each draws.
  // "Go To" comes last, after the bird's-eye view: the boat then turns back to the mark.
  const std::vector<std::string> choices = {"Target", "Grid", "Go To"};
  // The item each choice sets to the mark's slot.
  const auto chosenItem = [&](size_t c) { return choices[c] == "Go To" ? "IDWP" : choices[c] == "Target" ? "ITWP" : "IGWP"; };
  size_t choice = 0;
  std::vector<std::string> shownChoices, walked;
  TestPng before;      // the frame that showed the mark, and the mark's place in it
  const std::string dump = board + "/menus.txt";
  std::string lastActive;
  int menuSteps = 0, unchanged = 0;
  bool dumpAsked = false, given = false, taken = false;
  int gives = 0;
  Clock::time_point givenAt = since;
  TestMarkWaypoint mark(board);
  std::string unsent;  // the mark's host-control lines the FIFO did not take yet
  const auto next = [&](int p) {
    phase = static_cast<decltype(phase)>(p);
    since = phaseStart = Clock::now();
    sends = 0;
    snap.clear();
    lastActive.clear();
    menuSteps = unchanged = 0;
    dumpAsked = given = taken = false;
    gives = 0;
  };
  const auto fail = [&](const std::string& why) {
    failure = why;
    phase = DONE;
    WriteControl(board, "term\n");
  };
  // The item query sent again every 500 ms while a phase waits on items.
  const auto query = [&](const std::string& ids) {
    if (Clock::now() - asked > std::chrono::milliseconds(500) && WriteControl(board, "item " + ids + "\n"))
      asked = Clock::now();
  };
  // A view chosen with the "view" verb, as the hot menu chooses one, again after 10 s unseen.
  const auto choose = [&](long long view, const std::map<std::string, long long>& items) {
    if (items.count("CVEW") != 0 && items.at("CVEW") == view) return true;
    query("CVEW");
    if (sends == 0 || Clock::now() - since > std::chrono::seconds(10)) {
      if (sends++ > 8 || !WriteControl(board, "view " + std::to_string(view) + "\n"))
        fail("view " + std::to_string(view) + " not chosen");
      since = Clock::now();
    }
    return false;
  };
  auto feed = [&](const std::string& log) {
    if (phase != SPLASH && phase != DONE && Clock::now() - phaseStart > std::chrono::seconds(150)) {
      fail("phase " + std::to_string(phase) + " timed out");
      return false;
    }
    switch (phase) {
      case SPLASH:
        for (const std::string& t : TEST_SplashTakesKeys())
          if (log.find(t) == std::string::npos) return false;
        if (WriteControl(board, TEST_SimulatorScript() + "sd insert 0 " + DEMO_CARD + "\n")) next(CARD);
        return false;
      case CARD:
        if (log.find("update CSL0 0, CSL1 -1") != std::string::npos) next(VIEW40);
        return false;
      case VIEW40: {
        const auto items = TEST_LastItems(board);
        if (!choose(40, items)) return false;
        query("CVEW ICPM");
        if (items.count("ICPM") != 0 && items.at("ICPM") > 0) next(ZOOM);
        return false;
      }
      case ZOOM: {
        // ZOOM_IN until one pixel is a metre or less ("ICPM" 2^20 and up), each tap once the
        // last one has changed the scale.
        const auto items = TEST_LastItems(board);
        query("ICPM");
        if (items.count("ICPM") == 0) return false;
        const long long now = items.at("ICPM");
        if (now >= 1048576) {
          ppm = now;
          next(MARK);
          return false;
        }
        if (now != ppm || Clock::now() - since > std::chrono::seconds(10)) {
          if (sends++ > 20) {
            fail("the chart does not zoom in");
            return false;
          }
          ppm = now;
          WriteControl(board, "key tap ZOOM_IN\n");
          since = Clock::now();
        }
        return false;
      }
      case MARK: {
        // MARK, and "Waypoint" from the Mark menu the simulator's motor gives it.
        if (!mark.Done()) {
          if (unsent.empty()) unsent = mark.Next();
          if (!unsent.empty() && WriteControl(board, unsent)) unsent.clear();
          return false;
        }
        if (!mark.Failure().empty()) {
          fail(mark.Failure());
          return false;
        }
        const auto items = TEST_LastItems(board);
        query("CLWC ICPM");
        if (items.count("CLWC") == 0 || items.at("CLWC") >= 65535) return false;
        slot = items.at("CLWC");
        const std::string file = TEST_ReadFile(board + "/usr/tolvin/wpts/" + std::to_string(slot));
        if (file.size() != 8u + 28u) return false;  // on the flash once its change is closed
        const auto u8 = [&](size_t i) { return static_cast<U32>(static_cast<unsigned char>(file[i])); };
        const auto u32 = [&](size_t i) { return u8(i) | u8(i + 1) << 8 | u8(i + 2) << 16 | u8(i + 3) << 24; };
        u8Icon = static_cast<U8>(u8(9));
        wx = static_cast<S32>(u32(16));
        wy = static_cast<S32>(u32(20));
        ppm = items.at("ICPM");
        next(AWAY);
        return false;
      }
      case AWAY: {
        // The boat 150 m on from the mark (north of it, so the mark is drawn below the pane's
        // middle, where the unit's notes and questions are); then a cursor key: the chart centres
        // on the cursor, which stays where it is while the boat sails on.
        const auto items = TEST_LastItems(board);
        query("ILAT");
        if (items.count("ILAT") == 0 || static_cast<S32>(items.at("ILAT")) < wy + 150) return false;
        WriteControl(board, "key tap RIGHT\n");
        next(CURSOR);
        return false;
      }
      case CURSOR: {
        const auto items = TEST_LastItems(board);
        query("ICAC ICLN ICLT ICPX ICPY ICPM");
        for (const char* id : {"ICAC", "ICLN", "ICLT", "ICPX", "ICPY", "ICPM"})
          if (items.count(id) == 0) return false;
        if (items.at("ICAC") != 1) {
          // A question of the unit may have taken the key: again after 10 s.
          if (Clock::now() - since > std::chrono::seconds(10)) {
            if (sends++ > 6) fail("the cursor does not come");
            WriteControl(board, "key tap RIGHT\n");
            since = Clock::now();
          }
          return false;
        }
        centre = POINT{static_cast<S32>(items.at("ICLN")), static_cast<S32>(items.at("ICLT"))};
        pixel = POINT{static_cast<S32>(items.at("ICPX")), static_cast<S32>(items.at("ICPY"))};
        ppm = items.at("ICPM");
        next(DRAWN);
        return false;
      }
      case DRAWN: {
        // Snapshots one at a time until one shows the icon where the stored position puts it
        // from the cursor at the pane centre (a frame drawn before the cursor took the centre
        // does not).
        if (!snap.empty()) {
          const TestPng p = TEST_ReadPng(snap);
          if (!Whole(p)) return false;
          const TestOpaqueIcon icon = TEST_OpaqueIcon(T_NAV_pWaypointIcon(u8Icon, TRUE));
          const double ex = pixel.x + (static_cast<double>(wx) - centre.x) * static_cast<double>(ppm) / 1048576.0;
          const double ey = pixel.y + (static_cast<double>(wy) - centre.y) * static_cast<double>(ppm) / 1048576.0;
          expected = POINT{static_cast<S32>(std::lround(ex)), static_cast<S32>(std::lround(ey))};
          const S32 cx = expected.x - icon.w / 2, cy = expected.y - icon.h / 2;
          const auto [m, at] = TEST_BestIconMatch(p, icon, cx, cy, 6);
          bestMatch = std::max(bestMatch, m);
          fs::rename(snap, board + "/chart.png");  // kept for a look
          snap.clear();
          if (m >= 0.9) {
            shownMatch = m;
            shownOffset = POINT{at.x - cx, at.y - cy};
            before = p;
            next(CHOOSE);
            return false;
          }
        }
        snap = board + "/chart" + std::to_string(snaps++) + ".png";
        WriteControl(board, "snap " + snap + "\n");
        return false;
      }
      case CHOOSE: {
        // The view's hot menu walked by its active line to the mark's "Waypoint" row, its list
        // opened and the choice taken; the menus closed again afterwards.
        if (given && !taken) {
          // RIGHT right after a move of the list is not taken by the menu: it goes again until
          // the choice's item names the mark.
          const auto items = TEST_LastItems(board);
          const char* id = chosenItem(choice);
          if (items.count(id) != 0 && items.at(id) == slot) {
            taken = true;
          } else {
            query(id);
            if (Clock::now() - givenAt > std::chrono::milliseconds(1500)) {
              if (++gives > 8) {
                fail(std::string("\"") + choices[choice] + "\" did not set " + id);
                return false;
              }
              WriteControl(board, "key tap RIGHT\n");
              givenAt = Clock::now();
            }
            return false;
          }
        }
        if (!dumpAsked) {
          dumpAsked = WriteControl(board, "menu dump " + dump + "\n");
          return false;
        }
        const std::string text = TEST_ReadFile(dump);
        if (text.empty()) return false;
        unlink(dump.c_str());
        dumpAsked = false;
        const std::string active = LastLine(text);
        // The registry's "Waypoint" rows of the view's hot menu (which item each edits), for the
        // failure message.
        {
          std::istringstream rows(text);
          for (std::string row; std::getline(rows, row);)
            if (row.rfind("hot\t40/", 0) == 0 && row.find("\tWaypoint") != std::string::npos &&
                std::find(walked.begin(), walked.end(), row) == walked.end())
              walked.push_back(row);
        }
        // A key not taken yet (a sideways key right after a move is not) leaves the line as it
        // was: look a few times before the key goes again.
        if (active == lastActive && ++unchanged < 4) return false;
        unchanged = 0;
        lastActive = active;
        walked.push_back(active);
        if (++menuSteps > 60) {
          fail("the menus did not lead to \"" + choices[choice] + "\": " + active);
          return false;
        }
        const std::vector<std::string> f = Fields(active);
        std::string key;
        if (given) {
          if (f.size() >= 2 && f[1] == "none") {
            if (choices[choice] == "Go To") {
              // Its item names the mark (checked above); there is nothing around the mark to see.
              shownChoices.push_back(choices[choice]);
              phase = DONE;
              WriteControl(board, "term\n");
            } else {
              next(SHOWN);
            }
            return false;
          }
          key = "EXIT";
        } else if (f.size() < 5) {
          key = "MENU";
        } else if (f[1] != "hot") {
          key = "EXIT";
        } else if (f[3] != "Waypoint") {
          key = "DOWN";
        } else if (f[4] == "-") {
          key = "RIGHT";
        } else if (f[4] != choices[choice]) {
          key = "DOWN";
        } else {
          key = "RIGHT";
          given = true;
          givenAt = Clock::now();
        }
        WriteControl(board, "key tap " + key + "\n");
        return false;
      }
      case SHOWN: {
        // Snapshots until one shows the choice's drawing around the mark (its icon found where the
        // cursor's items put it, and no note over the pane).
        if (!snap.empty()) {
          const TestPng p = TEST_ReadPng(snap);
          if (!Whole(p)) return false;
          const auto items = TEST_LastItems(board);
          snap.clear();
          for (const char* id : {"ICAC", "ICLN", "ICLT", "ICPX", "ICPY", "ICPM"})
            if (items.count(id) == 0) return false;
          if (items.at("ICAC") != 1) {
            // The chart left the cursor: the cursor again, centred where it comes.
            if (Clock::now() - since > std::chrono::seconds(5)) {
              WriteControl(board, "key tap RIGHT\n");
              since = Clock::now();
            }
          } else if (p.at(305, 299) != 0xFDC4) {
            const double scale = static_cast<double>(items.at("ICPM")) / 1048576.0;
            const POINT mk{static_cast<S32>(std::lround(items.at("ICPX") + (wx - items.at("ICLN")) * scale)),
                           static_cast<S32>(std::lround(items.at("ICPY") + (wy - items.at("ICLT")) * scale))};
            const TestOpaqueIcon icon = TEST_OpaqueIcon(T_NAV_pWaypointIcon(u8Icon, TRUE));
            const auto [m, at] = TEST_BestIconMatch(p, icon, mk.x - icon.w / 2, mk.y - icon.h / 2, 3);
            bool drawn = false;
            if (m >= 0.9) {
              if (choices[choice] == "Target")
                drawn = AroundMark(p, mk, before, expected) && items.count("ITWP") != 0 && items.at("ITWP") == slot;
              else
                drawn = AroundMark(p, mk, before, expected) && items.count("IGWP") != 0 && items.at("IGWP") == slot &&
                        (items.count("ITWP") == 0 || items.at("ITWP") == 65535);
            }
            fs::rename(board + "/shown.png", board + "/" + std::to_string(choice) + "-last.png");
            if (drawn) {
              fs::copy_file(board + "/" + std::to_string(choice) + "-last.png",
                            board + "/" + std::to_string(choice) + ".png", fs::copy_options::overwrite_existing);
              shownChoices.push_back(choices[choice]);
              if (choices[++choice] == "Go To") next(VIEW44);
              else next(CHOOSE);
              return false;
            }
          }
        }
        query("ICAC ICLN ICLT ICPX ICPY ICPM IDWP ITWP IGWP");
        snap = board + "/shown.png";
        WriteControl(board, "snap " + snap + "\n");
        return false;
      }
      case VIEW44: {
        if (!choose(44, TEST_LastItems(board))) return false;
        next(NORTH);
        return false;
      }
      case NORTH: {
        if (!snap.empty()) {
          const TestPng p = TEST_ReadPng(snap);
          if (!Whole(p)) return false;
          northShown = NorthPost(p, post);
          fs::rename(snap, board + "/bird.png");
          snap.clear();
          if (northShown) {
            next(BACK40);
            return false;
          }
        }
        snap = board + "/bird" + std::to_string(snaps++) + ".png";
        WriteControl(board, "snap " + snap + "\n");
        return false;
      }
      case BACK40: {
        if (!choose(40, TEST_LastItems(board))) return false;
        next(CHOOSE);
        return false;
      }
      case DONE: return false;
    }
    return false;
  };
  std::vector<std::string> env = {"TOLVIN_BOARD=" + board, "TOLVIN_VSYNC_HZ=0"};
  ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary()}, env, feed, 0, 420000);
  ASSERT_FALSE(r.timedOut) << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_EQ(failure, "") << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_EQ(phase, DONE);
  ASSERT_GE(slot, 0);
  EXPECT_GE(shownMatch, 0.9) << "best match " << bestMatch << " around " << expected.x << ", " << expected.y;
  // Within a pixel of the place (the icon's centre rounded either way).
  EXPECT_LE(std::abs(shownOffset.x), 1);
  EXPECT_LE(std::abs(shownOffset.y), 1);
  EXPECT_EQ(shownChoices, choices) << "menu lines seen:\n" << [&] {
    std::string all;
    for (const std::string& l : walked) all += l + "\n";
    return all;
  }();
  EXPECT_TRUE(northShown);
}

}  // namespace
