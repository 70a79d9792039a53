// The unit's program in the simulator: the VIEW key walks through the imaging and zoom views
// the simulated transducer offers (down-looking imaging 22, 2D beside it 25, the 2D zoom view
// 31) and each comes up and is drawn; the view task never sticks on one of them. With a
// side-scan transducer fitted in normal run, the side-looking views draw the side pictures,
// the down-looking panes show the picture fused from the side beams, and the sonar cursor's
// ZOOM IN opens the side inset. Under way over a sloping bottom with a rock beside the track,
// the rock's side of the side view is the brighter one and the down-looking bottom moves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "core/store/h_nvram.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

std::vector<long long> Values(const std::string& items, const std::string& id) { return TEST_ItemValues(items, id); }

// The longest run of one colour over all rows of a snapshot.
U32 LongestRun(const TestPng& png, COLOR c) {
  U32 best = 0;
  for (U32 y = 0; y < png.height; y++) best = std::max(best, png.run(c, y));
  return best;
}

// Colour-table entries of the unit's start-up table the side view draws its strip with.
constexpr COLOR ENTRY_35 = 0xFFFF, ENTRY_131 = 0x0000, ENTRY_32 = 0x0000;
// The weakest colour of the default side palette ("SSSC" 6, amber): its entry 31, table entry 231.
constexpr COLOR NO_ECHO = 0x1020;

// The unit in normal run, its log read as it grows, driven through its control FIFO.
struct LiveUnit {
  std::string board;
  std::mutex mutex;
  std::string log;
  ChildResult result;
  std::atomic<bool> ended{false};  // the unit's process is gone: no wait can hold any more
  std::thread thread;
  LiveUnit(const std::string& b, const std::vector<std::string>& args, const std::vector<std::string>& env)
      : board(b) {
    std::vector<std::string> fullEnv = {"TOLVIN_BOARD=" + board, "TOLVIN_SONAR_PACE=none"};
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());
    std::vector<std::string> argv = {TEST_UnitBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    thread = std::thread([this, argv, fullEnv] {
      result = TEST_RunProgramUntil(
          argv, fullEnv,
          [this](const std::string& out) {
            std::lock_guard<std::mutex> lock(mutex);
            if (out.size() != log.size()) log = out;
            return false;
          },
          0, 300000);
      ended = true;
    });
  }
  std::string Log() {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
  }
  // The last lines of the unit's output, for a failure's message.
  std::string Tail() {
    const std::string text = Log();
    return text.size() > 8000 ? text.substr(text.size() - 8000) : text;
  }
  bool Send(const std::string& line) { return TEST_WriteControl(board, line); }
  // The views the log reported so far, in order.
  std::vector<long long> Views() {
    std::vector<long long> views;
    const std::string text = Log(), key = "update CVEW to ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
      views.push_back(std::atoll(text.c_str() + at + key.size()));
    return views;
  }
  // VIEW until the view is up; each press waits for the view it brings. The sonar views
  // register once the sources settle: up to three rounds of presses.
  bool GoTo(long long view) {
    for (int tap = 0; tap < 48; tap++) {
      const size_t before = Views().size();
      if (!Send("key tap VIEW")) return false;
      if (!TEST_WaitFor("the view after a VIEW press", [&] { return Views().size() > before; }, 20000)) return false;
      if (Views().back() == view) return true;
    }
    return false;
  }
  // Waits until the newest line of an item in host/items.log shows a value that passes.
  // The item is asked for again every 100 looks (about 0.1 s), so the unit's control reader
  // is not flooded.
  ::testing::AssertionResult Item(const std::string& id, const std::function<bool(long long)>& want) {
    int looks = 0;
    bool held = false;
    const ::testing::AssertionResult r = TEST_WaitFor("item " + id, [&] {
      const auto v = Values(TEST_ReadFile(board + "/host/items.log"), id);
      held = !v.empty() && want(v.back());
      if (held || ended) return true;
      if (looks++ % 100 == 0) Send("item " + id);
      return false;
    }, 60000);
    if (!held && ended) return ::testing::AssertionFailure() << "item " << id << ": the unit ended";
    return r;
  }
  // Snapshots until one passes the check (the last one is kept in png).
  ::testing::AssertionResult Picture(const std::string& what, const std::function<bool(const TestPng&)>& check, TestPng* png) {
    return Show(-1, what, check, png);
  }
  // As Picture, in the view given (-1: any); the VIEW key brings it back whenever the unit's
  // own start-up moved on from it.
  ::testing::AssertionResult Show(long long view, const std::string& what,
                                  const std::function<bool(const TestPng&)>& check, TestPng* png) {
    int n = 0;
    bool shown = false;
    const ::testing::AssertionResult r = TEST_WaitFor(what, [&] {
      if (ended) return true;
      if (view >= 0 && (Views().empty() || Views().back() != view) && !GoTo(view)) return false;
      // The newest snapshot stays in the board folder ("last.png") for a look after a failure.
      const std::string path = board + "/snap" + std::to_string(n++) + ".png";
      if (!Send("snap " + path)) return false;
      if (!TEST_WaitFor([&] { return TEST_ReadPng(path).width == 1024; }, 20000)) return false;
      *png = TEST_ReadPng(path);
      std::filesystem::rename(path, board + "/last.png");
      return shown = check(*png);
    }, 60000);
    if (!shown && ended) return ::testing::AssertionFailure() << what << ": the unit ended";
    return r;
  }
  // After a failed check the unit's ending and the tail of its output go to the test's log.
  ChildResult End() {
    TEST_WaitFor("the unit takes term", [&] { return Send("term"); }, 20000);
    thread.join();
    if (::testing::Test::HasFailure()) std::cerr << TEST_Ending(result);
    return result;
  }
  ~LiveUnit() {
    if (thread.joinable()) End();
  }
};

// The side picture of one row: the centre strip (entry 35, two columns of entry 131, entry
// 35, on this row and 200 rows lower) found from xFrom, with echoes on both sides mirrored
// about it. *pStrip is the strip's first column.
bool SidePicture(const TestPng& p, U32 xFrom, U32 xTo, U32 y, U32* pStrip = nullptr) {
  auto strip = [&](U32 c, U32 row) {
    return p.at(c, row) == ENTRY_35 && p.at(c + 1, row) == ENTRY_131 && p.at(c + 2, row) == ENTRY_131 &&
           p.at(c + 3, row) == ENTRY_35;
  };
  U32 c = xFrom;
  while (c + 3 <= xTo && !(strip(c, y) && strip(c, y - 200))) c++;
  if (c + 3 > xTo) return false;
  if (pStrip != nullptr) *pStrip = c;
  const double centre = c + 1.5;
  double sum[2] = {0, 0};
  U32 count[2] = {0, 0};
  for (U32 x = xFrom; x <= xTo; x++) {
    if (x >= c && x <= c + 3) continue;
    if (p.at(x, y) == NO_ECHO) continue;
    const int side = x < c ? 0 : 1;
    sum[side] += side == 0 ? centre - x : x - centre;
    count[side]++;
  }
  if (count[0] < 5 || count[1] < 5) return false;
  return std::abs(sum[0] / count[0] - sum[1] / count[1]) <= 4.0;
}

// How far left of the full side view's strip (columns 509-512) row y's bottom band begins:
// the first run of 5 echo pixels, counted from column 509; 0 without one.
U32 LeftBottomOnset(const TestPng& p, U32 y) {
  U32 run = 0;
  for (U32 x = 509; x-- > 0;) {
    run = p.at(x, y) != NO_ECHO ? run + 1 : 0;
    if (run == 5) return 509 - (x + 4);
  }
  return 0;
}

// The lowest row of the band of rows under the boat icon (from row 560 down) whose bottom
// begins nearer the strip than limit; 561 when row 560 is not one of them.
U32 NearBottomRowsEnd(const TestPng& p, U32 limit) {
  U32 lowest = 561;
  for (U32 y = 560;; y--) {
    const U32 d = LeftBottomOnset(p, y);
    if (d == 0 || d >= limit) break;
    lowest = y;
    if (y == 0) break;
  }
  return lowest;
}

// The down-looking picture of a pane column: at least four colours, and an echo band of at
// least 5 rows that runs through three or more colours of the palette's ramp.
bool DownPicture(const TestPng& p, U32 x, U32 y0, U32 y1) {
  std::set<COLOR> colours, band;
  U32 run = 0;
  bool graded = false;
  for (U32 y = y0; y <= y1; y++) {
    const COLOR c = p.at(x, y);
    colours.insert(c);
    if (c == NO_ECHO) {
      run = 0;
      band.clear();
      continue;
    }
    band.insert(c);
    graded = graded || (++run >= 5 && band.size() >= 3);
  }
  return colours.size() >= 4 && graded;
}

// The marks of one top corner of the side view without the cursor: the range digits in the
// top text row and the side's name in the row under it, a blank gap between them and nothing
// drawn for 20 rows below. Rows and columns come from the label rows of the 14-point font:
// digits in rows 582-597, names in 564-578 (their descenders down to 559). xIn is the
// corner's edge column, xOut the inner limit. *pWidth gets the two rows' text widths.
bool CornerMarks(const TestPng& p, U32 xIn, U32 xOut, U32 pWidth[2]) {
  const U32 lo = std::min(xIn, xOut), hi = std::max(xIn, xOut);
  auto span = [&](U32 yBottom, U32 yTop, U32* pFrom, U32* pTo) {
    U32 from = hi + 1, to = 0;
    for (U32 y = yBottom; y <= yTop; y++)
      for (U32 x = lo; x <= hi; x++)
        if (p.at(x, y) != NO_ECHO) {
          from = std::min(from, x);
          to = std::max(to, x);
        }
    *pFrom = from;
    *pTo = to;
    return from <= to;
  };
  U32 f0 = 0, t0 = 0, f1 = 0, t1 = 0, f2 = 0, t2 = 0, f3 = 0, t3 = 0;
  if (!span(582, 597, &f0, &t0) || !span(564, 578, &f1, &t1)) return false;
  if (span(579, 581, &f2, &t2) || span(535, 555, &f3, &t3)) return false;
  pWidth[0] = t0 - f0 + 1;
  pWidth[1] = t1 - f1 + 1;
  // Left corner: both rows begin 4 columns in (the glyphs' bearing allowed); right corner:
  // both end 2 columns in.
  const bool left = xIn < xOut;
  return left ? f0 >= 2 && f0 <= 6 && f1 >= 2 && f1 <= 6 : t0 >= 1017 && t0 <= 1021 && t1 >= 1017 && t1 <= 1021;
}

// A pixel's luminance, 0-255, from its RGB565 colour.
double Luminance(COLOR c) {
  const double r = ((c >> 11) & 31) * 255.0 / 31, g = ((c >> 5) & 63) * 255.0 / 63, b = (c & 31) * 255.0 / 31;
  return 0.299 * r + 0.587 * g + 0.114 * b;
}

// The strong pixels (luminance above 150) of the full side view's picture (rows 130-555, above
// the depth readout and below the range digits and the boat icon) left of its strip (columns
// 0-508, the port beam) and right of it (513-1023, the starboard beam).
void StrongHalves(const TestPng& p, U32* pPort, U32* pStarboard) {
  *pPort = *pStarboard = 0;
  for (U32 y = 130; y <= 555; y++)
    for (U32 x = 0; x < 1024; x++)
      if ((x < 509 || x > 512) && Luminance(p.at(x, y)) > 150) (x < 509 ? *pPort : *pStarboard) += 1;
}

// An echo colour of any strength: brighter than the water (luminance above 60), not a grey
// (the depth lines and digits are white).
bool AnyEcho(COLOR c) {
  const int r = ((c >> 11) & 31) * 255 / 31, g = ((c >> 5) & 63) * 255 / 63, b = (c & 31) * 255 / 31;
  const bool grey = std::abs(r - g) < 24 && std::abs(g - b) < 24 && std::abs(r - b) < 24;
  return !grey && Luminance(c) > 60;
}

// How far the bottom's top row moves across the newest 150 columns of the down-looking view's
// history (it scrolls to the left; about 10 s): per column (every 2nd), the first row from the
// top, below the surface's echo, that begins a run of 3 echo pixels; the highest minus the
// lowest such row.
U32 BottomRowSpan(const TestPng& p) {
  U32 highest = 0, lowest = 600;
  for (U32 x = 874; x < 1024; x += 2) {
    bool water = false;
    U32 run = 0;
    for (U32 y = 599; y-- > 0;) {
      const bool strong = AnyEcho(p.at(x, y));
      if (!water) {
        water = !strong && y < 560;
        continue;
      }
      run = strong ? run + 1 : 0;
      if (run == 3) {
        highest = std::max(highest, y + 2);
        lowest = std::min(lowest, y + 2);
        break;
      }
    }
  }
  return highest >= lowest ? highest - lowest : 0;
}

TEST(ImagingRun, TheImagingAndZoomViewsComeUpAndDraw) {
  const std::string board = TEST_FreshBoard("-imaging-views");
  // The built-in simulation recording as the build generated it: its beam 3 replays as the
  // down-looking beam.
  const std::filesystem::path from = std::filesystem::path(TEST_UnitBinary()).parent_path() / "generated/sonar/SONARSIM";
  const std::string sim = board + "/usr/tolvin/SONARSIM";
  std::filesystem::create_directories(sim);
  for (const char* f : {"DIREV2.SON", "DIREV2.IDX"}) std::filesystem::copy_file(from / f, sim + "/" + f);
  const std::string script = board + ".sim.ctl";
  {
    std::ifstream src(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl");
    std::ofstream(script) << src.rdbuf();
  }
  LiveUnit unit(board, {}, {"TOLVIN_SCRIPT=" + script});
  // The simulator runs (run state 4) with its views registered.
  ASSERT_TRUE(unit.Item("CCST", [](long long v) { return v == 4; })) << unit.Log().substr(unit.Log().size() > 60000 ? unit.Log().size() - 60000 : 0);
  EXPECT_TRUE(unit.Item("CVEW", [&](long long v) { return !unit.Views().empty() && v == unit.Views().back(); }));
  // Each VIEW press brings the next view: a view task stuck in a frame would never log it.
  TestPng png;
  // The down-looking picture of the simulated returns with white depth lines across it.
  EXPECT_TRUE(unit.Show(22, "view 22: the down-looking picture and its white depth lines",
                           [](const TestPng& p) { return LongestRun(p, 0xFFFF) >= 800 && DownPicture(p, 960, 0, 599); },
                           &png));
  EXPECT_TRUE(unit.GoTo(25));
  EXPECT_TRUE(unit.GoTo(31));
  const ChildResult r = unit.End();
  EXPECT_TRUE(TEST_OnlyRacingViewDraws(r.out));
}

TEST(ImagingRun, TheSideLookingViewsDrawTheSideScanPictures) {
  const std::string board = TEST_FreshBoard("-side-views");
  // A side-scan transducer (row 9: 2D and side-looking) on a unit started before.
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SSTS"), 9);
  image.vSet(TEST_u32SSlot("SQCD"), 0);
  // The down/side (33) and side/side (35) views are off until the view selection picks them;
  // this unit picked both before.
  image.vSet(TEST_u32SSlot("SVDS"), 1);
  image.vSet(TEST_u32SSlot("SVSH"), 1);
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
  const std::string scene = board + ".scene";
  std::ofstream(scene) << "depth 12\nfish 6 3\n";
  LiveUnit unit(board, {"nodisclaimer"}, {"TOLVIN_SONAR_SCENE=" + scene});
  ASSERT_TRUE(TEST_WaitFor("run state 3", [&] { return unit.Log().find("run state 3") != std::string::npos; },
                           120000));
  // The side-scan cycle runs (local ping mask 2D, down- and side-looking) and the views the
  // transducer offers are registered: the view in the store is the last one logged.
  EXPECT_TRUE(unit.Item("ELPM", [](long long v) { return v == 7; }));
  EXPECT_TRUE(unit.Item("CVEW", [&](long long v) { return !unit.Views().empty() && v == unit.Views().back(); }));
  TestPng png;

  // Down-looking imaging fused from the two side beams.
  EXPECT_TRUE(unit.Show(22, "view 22 shows the fused down-looking picture",
                           [](const TestPng& p) { return DownPicture(p, 960, 0, 599); }, &png));

  // The full side view: the strip at 509-512 from the bottom to under the boat icon, the left
  // and right pictures mirrored about it. Side range 30 m over 509 columns: the 12 m bottom
  // begins about 204 columns out.
  auto side23 = [](const TestPng& p, U32 lo, U32 hi) {
    U32 strip = 0;
    if (!SidePicture(p, 0, 1023, 540, &strip) || strip != 509) return false;
    for (U32 y : {0u, 300u, 560u})
      if (p.at(509, y) != ENTRY_35 || p.at(510, y) != ENTRY_131 || p.at(511, y) != ENTRY_131 ||
          p.at(512, y) != ENTRY_35)
        return false;
    const U32 onset = LeftBottomOnset(p, 560);
    return onset > lo && onset < hi;
  };
  EXPECT_TRUE(unit.Show(23, "view 23 draws both sides under the boat icon, the bottom 12 m out",
                        [&](const TestPng& p) { return side23(p, 190, 220); }, &png));
  // The range digits over "Left" at the left edge and over "Right" at the right edge: the same
  // 30 m (98 ft) on both sides, so the digit rows are equally wide and each name is wider
  // than its digits, "Right" wider than "Left".
  EXPECT_TRUE(unit.Picture("the range digits and the side names in the top rows", [&](const TestPng& p) {
    U32 l[2] = {0, 0}, r[2] = {0, 0};
    return CornerMarks(p, 0, 80, l) && CornerMarks(p, 1023, 940, r) && l[0] == r[0] && l[1] > l[0] &&
           r[1] > r[0] && r[1] > l[1];
  }, &png));
  // A bottom of 8 m (about 136 columns out) enters in the rows under the icon and moves down.
  unit.Send("sonar depth 8");
  U32 entered = 0;
  EXPECT_TRUE(unit.Picture("the 8 m bottom enters under the icon", [&](const TestPng& p) {
    return side23(p, 120, 150) && (entered = NearBottomRowsEnd(p, 170)) <= 560;
  }, &png));
  EXPECT_TRUE(unit.Picture("the 8 m rows move down",
                           [&](const TestPng& p) { return NearBottomRowsEnd(p, 170) + 30 <= entered; }, &png));

  // The cursor (an arrow key) and ZOOM IN: the 2x inset at (260, 144), 503 x 256, framed.
  unit.Send("key tap LEFT");
  EXPECT_TRUE(unit.Item("ICAC", [](long long v) { return v == 1; }));
  unit.Send("key tap ZOOM_IN");
  EXPECT_TRUE(unit.Item("ISIZ", [](long long v) { return v == 1; }));
  unit.Send("item ICAC ISIZ ICPX ICPY");
  EXPECT_TRUE(unit.Item("ICPY", [](long long v) { return v == 272; }));
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  auto last = [&](const char* id) {
    const std::vector<long long> v = Values(items, id);
    return v.empty() ? -1 : v.back();
  };
  EXPECT_EQ(last("ICAC"), 1);
  EXPECT_EQ(last("ICPX"), 511);
  auto framed = [](const TestPng& p) {
    for (U32 y : {200u, 350u}) {
      if (p.at(257, y) != ENTRY_32 || p.at(258, y) != ENTRY_32 || p.at(764, y) != ENTRY_32 ||
          p.at(765, y) != ENTRY_32 || p.at(256, y) != ENTRY_35 || p.at(259, y) != ENTRY_35 ||
          p.at(763, y) != ENTRY_35 || p.at(766, y) != ENTRY_35)
        return false;
    }
    // The frame's rows: outline at 140 and 403, entry 32 inside it at 141-142 and 401-402.
    return p.at(400, 140) == ENTRY_35 && p.at(400, 141) == ENTRY_32 && p.at(400, 142) == ENTRY_32 &&
           p.at(400, 402) == ENTRY_32 && p.at(400, 401) == ENTRY_32 && p.at(400, 403) == ENTRY_35;
  };
  EXPECT_TRUE(unit.Picture("the 2x inset and its frame", framed, &png));
  unit.Send("key tap ZOOM_IN");
  EXPECT_TRUE(unit.Item("ISIZ", [](long long v) { return v == 2; }));
  EXPECT_TRUE(unit.Picture("the 4x inset keeps its frame", framed, &png));
  // EXIT: no cursor, no inset, the view stays.
  unit.Send("key tap EXIT");
  EXPECT_TRUE(unit.Item("ICAC", [](long long v) { return v == 0; }));
  EXPECT_TRUE(unit.Picture("no inset after EXIT", [&](const TestPng& p) { return !framed(p); },
                           &png));
  ASSERT_FALSE(unit.Views().empty());
  EXPECT_EQ(unit.Views().back(), 23);

  U32 strip = 0;
  // 2D beside the side picture (28), fused down-looking, side and 2D (36), side over
  // down-looking (38) and side over 2D and down-looking (39).
  EXPECT_TRUE(unit.Show(28, "view 28 draws both sides right of the 2D pane",
                           [&](const TestPng& p) { return SidePicture(p, 320, 1023, 540, &strip) && strip > 600; },
                           &png));
  EXPECT_TRUE(unit.Show(36, "view 36 draws the side picture and the fused down-looking pane",
                           [&](const TestPng& p) {
                             return SidePicture(p, 320, 1023, 540, &strip) && strip > 600 && DownPicture(p, 250, 310, 599);
                           },
                           &png));
  EXPECT_TRUE(unit.Show(38, "view 38 draws the side picture over the down-looking one",
                           [&](const TestPng& p) { return SidePicture(p, 0, 1023, 540, &strip) && strip == 509 && DownPicture(p, 960, 0, 290); },
                           &png));
  EXPECT_TRUE(unit.Show(39, "view 39 draws the side picture over 2D and down-looking",
                           [&](const TestPng& p) { return SidePicture(p, 0, 1023, 540, &strip) && strip == 509 && DownPicture(p, 960, 0, 290); },
                           &png));
  // Down-looking on the left, the side picture on the right (33); two side panes one above
  // the other, each with its own strip at the centre (35).
  EXPECT_TRUE(unit.Show(33, "view 33 draws the down-looking pane and the side picture",
                        [&](const TestPng& p) {
                          return SidePicture(p, 320, 1023, 540, &strip) && strip > 600 && DownPicture(p, 150, 0, 599);
                        },
                        &png));
  // View 35 with the default side selections: the upper pane shows the right beam from its
  // left edge, the lower pane the left beam from its right edge, so the 8 m bottom lies as far
  // from the left edge above as from the right edge below.
  auto echoCentre = [](const TestPng& p, U32 y) {
    double sum = 0;
    U32 n = 0;
    for (U32 x = 12; x <= 1011; x++)
      if (p.at(x, y) != NO_ECHO) {
        sum += x;
        n++;
      }
    return n >= 10 ? sum / n : -1.0;
  };
  EXPECT_TRUE(unit.Show(35, "view 35 draws the right beam above and the left beam below",
                        [&](const TestPng& p) {
                          const double upper = echoCentre(p, 450), lower = echoCentre(p, 150);
                          return upper > 200 && upper < 400 && lower > 0 && std::abs(upper - (1023 - lower)) <= 8;
                        },
                        &png));

  // The boat under way over a sloping bottom with a rock 10 m to starboard: the starboard half
  // of the full side view holds the rock's strong echoes, the port half not; the down-looking
  // view's bottom climbs and falls across its history; the rock to port swaps the halves.
  for (const char* line : {"sonar fish clear", "sonar depth 10", "sonar ramp 17 60", "sonar object 10 3 15",
                           "sonar travel 3"})
    ASSERT_TRUE(unit.Send(line)) << line;
  U32 port = 0, starboard = 0;
  EXPECT_TRUE(unit.Show(23, "the rock's echoes fill the starboard half", [&](const TestPng& p) {
    StrongHalves(p, &port, &starboard);
    return starboard >= port + 600;
  }, &png)) << "strong pixels: port " << port << ", starboard " << starboard;
  std::filesystem::copy_file(board + "/last.png", board + "/rock-starboard.png",
                             std::filesystem::copy_options::overwrite_existing);
  std::cerr << "strong pixels with the rock to starboard: port " << port << ", starboard " << starboard << "\n";
  U32 span = 0;
  EXPECT_TRUE(unit.Show(22, "the down-looking bottom climbs and falls across the history",
                        [&](const TestPng& p) { return (span = BottomRowSpan(p)) >= 60; }, &png))
      << "span " << span << "\nthe unit's output ends:\n" << unit.Tail();
  std::filesystem::copy_file(board + "/last.png", board + "/bottom.png", std::filesystem::copy_options::overwrite_existing);
  for (const char* line : {"sonar object clear", "sonar object -10 3 15"}) ASSERT_TRUE(unit.Send(line)) << line;
  EXPECT_TRUE(unit.Show(23, "with the rock to port the halves change sides", [&](const TestPng& p) {
    StrongHalves(p, &port, &starboard);
    return port >= starboard + 600;
  }, &png)) << "strong pixels: port " << port << ", starboard " << starboard;
  std::cerr << "strong pixels with the rock to port: port " << port << ", starboard " << starboard << "; bottom span "
            << span << "\n";

  const ChildResult r = unit.End();
  if (HasFailure()) std::cerr << "the unit's log:\n" << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(TEST_OnlyRacingViewDraws(r.out));
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "");
}

}  // namespace
