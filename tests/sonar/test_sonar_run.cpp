// The unit's program in the simulator with a known recording: beam-1 pings of 2,048 zero
// samples with a bottom echo from sample 315 (6.0 m). The full-screen 2D view (view 21) shows in
// its snapshots the range 0-30 ft, the colour bar of palette 3, the depth lines and a history
// that scrolls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <string>
#include <thread>

#include "core/store/h_nvram.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/unit_run.h"

namespace {

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The newest "<ms> <ID> valid <u32> <f32>" line of an item.
bool Newest(const std::string& items, const std::string& id, double* pValue) {
  std::istringstream in(items);
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    std::istringstream one(line);
    std::string ms, name, state;
    unsigned long bits = 0;
    double f = 0;
    if (!(one >> ms >> name >> state) || name != id || state != "valid" || !(one >> bits >> f)) continue;
    *pValue = id == "CSLD" ? f : static_cast<double>(bits);
    found = true;
  }
  return found;
}

// The first row from the top, at column x, whose colour is not the background from row 200 on
// (the surface's clutter lies above).
U32 FirstEchoRow(const TestPng& png, U32 x) {
  const COLOR background = png.at(x, 599 - 100);
  for (U32 row = 200; row < 600; row++) {
    if (row >= 298 && row <= 300) continue;  // the 15 ft depth line
    if (png.at(x, 599 - row) != background) return row;
  }
  return 600;
}

// The leftmost column right of the readouts whose row 410 (inside the bottom band) is not the
// background.
U32 LeftmostBottom(const TestPng& png) {
  const COLOR background = png.at(600, 599 - 100);
  for (U32 x = 200; x < 984; x++)
    if (png.at(x, 599 - 410) != background) return x;
  return 984;
}

// Runs the unit on a board (its settings already written, or none) with the recording, brings
// the full-screen 2D view with the "view" verb, takes two snapshots 1.5 s apart (view2d_a.png,
// view2d_b.png in the board), logs the items of itemLine, and ends it. TRUE when the view shown
// was 21.
bool RunIn2D(const std::string& board, const std::string& itemLine, ChildResult* pResult) {
  const std::string tools = std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools";
  const std::string sim = board + "/usr/tolvin/SONARSIM";
  std::filesystem::create_directories(sim);
  EXPECT_EQ(std::system((tools + "/make_sonarsim " + sim + " --plain 315 --records 64 > /dev/null").c_str()), 0);
  const std::string script = board + ".sim.ctl";
  {
    std::ifstream src(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl");
    std::ofstream(script) << src.rdbuf();
  }
  std::thread unit([&] {
    *pResult = TEST_RunProgram({TEST_UnitBinary()},
                               {"TOLVIN_BOARD=" + board, "TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_PACE=none"}, 240000);
  });
  // Host lines written to the FIFO run once the script is done (the quick-setup exit); view 21
  // chosen with the "view" verb, as the hot menu chooses one, again until the view shown is 21
  // (the view task replaces a view whose layer is not registered yet at the start).
  EXPECT_TRUE(TEST_WaitFor([&] { return std::filesystem::exists(board + "/host/ctl"); }, 180000));
  // Chosen again until it holds: on a loaded machine the start registers the sonar views well
  // after the FIFO opens, and its start view (53 on a fresh board) then takes the place of 21.
  bool in2D = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  for (size_t tap = 1; !in2D && std::chrono::steady_clock::now() < until; tap++) {
    TEST_WriteControl(board, "view 21");
    TEST_WriteControl(board, "wait 1500");
    TEST_WriteControl(board, "item CVEW");
    TEST_WaitFor([&] { return Occurrences(TEST_ReadFile(board + "/host/items.log"), "CVEW") >= tap; }, 90000);
    double v = 0;
    in2D = Newest(TEST_ReadFile(board + "/host/items.log"), "CVEW", &v) && v == 21.0;
  }
  EXPECT_TRUE(in2D) << TEST_ReadFile(board + "/host/items.log");
  // The first picture once the history shows the bottom band (row 410 from the top) in its
  // columns near the strip; a loaded machine may take a while to replay the first pings: the
  // screen is taken again until then.
  bool ready = false;
  int k = 0;
  const bool shown = in2D && TEST_WaitFor("a picture that shows the bottom band", [&] {
    // The unit's start still registers views for a while and may put another view in place of
    // one it takes away: view 21 is chosen again then.
    const size_t asked = Occurrences(TEST_ReadFile(board + "/host/items.log"), "CVEW");
    TEST_WriteControl(board, "item CVEW");
    TEST_WaitFor([&] { return Occurrences(TEST_ReadFile(board + "/host/items.log"), "CVEW") > asked; }, 30000);
    double view = 0;
    if (!Newest(TEST_ReadFile(board + "/host/items.log"), "CVEW", &view) || view != 21.0) {
      TEST_WriteControl(board, "view 21");
      return false;
    }
    const std::string shot = board + "/view2d_try" + std::to_string(k++) + ".png";
    TEST_WriteControl(board, "snap " + shot);
    TEST_WaitFor([&] { return TEST_ReadPng(shot).width == 1024; }, 30000);
    const TestPng t = TEST_ReadPng(shot);
    // The band has not reached the readouts yet, so that it can be seen to scroll further; the
    // start's bars over the top and bottom rows ("Transducer not connected", the run state) are
    // gone: history background there.
    const COLOR background = t.width == 1024 ? t.at(600, 599 - 100) : 0;
    // No five-second note (the live-charting task's, for one) is over the history: a note's
    // left frame at column 305, row 300 from the top, is not drawn.
    ready = t.width == 1024 && t.at(850, 599 - 410) != background && t.at(850, 599 - 100) == background &&
            LeftmostBottom(t) > 200 && t.at(512, 599 - 5) == background && t.at(512, 5) == background &&
            t.at(305, 599 - 300) != 0xFDC4;
    if (ready)
      std::filesystem::copy_file(shot, board + "/view2d_a.png", std::filesystem::copy_options::overwrite_existing);
    return ready;
  }, 120000);
  EXPECT_TRUE(ready && shown) << "no picture showed the bottom band";
  // The second once the band has scrolled one column further left than the first shows it.
  const TestPng first = TEST_ReadPng(board + "/view2d_a.png");
  if (ready && first.width == 1024) {
    const U32 left = LeftmostBottom(first);
    char await[96];
    snprintf(await, sizeof await, "await pixel %u %u !0x%04X 60000", static_cast<unsigned>(left - 1), 599u - 410u,
             static_cast<unsigned>(first.at(600, 599 - 100)));
    TEST_WriteControl(board, await);
  }
  TEST_WriteControl(board, "snap " + board + "/view2d_b.png");
  TEST_WriteControl(board, "item " + itemLine);
  const std::string last = itemLine.substr(itemLine.size() - 4);
  TEST_WaitFor([&] { return Occurrences(TEST_ReadFile(board + "/host/items.log"), last) >= 1; }, 60000);
  TEST_WriteControl(board, "term");
  unit.join();
  return in2D;
}

TEST(SonarRun, TheSimulatorShowsTheFullScreen2DView) {
  const std::string board = TEST_FreshBoard("-sonar-view");
  ChildResult result;
  const bool in2D = RunIn2D(board, "CSRB CSLD", &result);
  EXPECT_EQ(result.status, 2) << result.out.substr(0, 4000);

  double csrb = 0, csld = 0;
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  EXPECT_TRUE(Newest(items, "CSRB", &csrb)) << items;
  EXPECT_TRUE(Newest(items, "CSLD", &csld)) << items;
  EXPECT_EQ(csrb, 1.0);
  EXPECT_NEAR(csld, 9.144, 1e-3);

  const TestPng a = TEST_ReadPng(board + "/view2d_a.png"), b = TEST_ReadPng(board + "/view2d_b.png");
  ASSERT_TRUE(in2D);
  ASSERT_EQ(a.width, 1024u);
  ASSERT_EQ(b.width, 1024u);
  // The colour bar of palette 3: entry 31 in the top 18 rows, entry 21 (0xFFE0) at rows 180-197,
  // and the background (entry 0 on white) in the bottom 42 rows.
  EXPECT_EQ(a.at(1000, 599 - 5), 0x9000);
  EXPECT_EQ(a.at(1000, 599 - 17), 0x9000);
  EXPECT_EQ(a.at(1000, 599 - 190), 0xFFE0);
  EXPECT_EQ(a.at(1000, 20), 0xFFFF);
  // The bottom band: its first row counted from the top is 393 +- 6 near the newest column.
  EXPECT_NEAR(static_cast<double>(FirstEchoRow(a, 900)), 393.0, 6.0);
  // Depth lines near rows 149, 299 and 449 from the top (a row either way by the range's
  // rounding), between background rows; a fish arch or surface clutter may lie over one column,
  // so two of three columns show each line.
  for (U32 row : {149u, 299u, 449u}) {
    int seen = 0;
    for (U32 x : {300u, 500u, 700u}) {
      bool line = false;
      for (U32 r = row - 2; r <= row + 2; ++r) line = line || a.at(x, 599 - r) != a.at(x, 599 - r - 4);
      seen += line ? 1 : 0;
    }
    EXPECT_GE(seen, 2) << row;
  }
  // The history scrolls: the bottom band reaches further left in the later snapshot.
  EXPECT_LT(LeftmostBottom(b), LeftmostBottom(a));
}

// With "SSRW" 113 in the settings the strip at the right of the history is the mono A-scope:
// background above the bottom, traces from the bottom band down; the frequency label fits.
TEST(SonarRun, TheMonoAScopeShowsTheBottomBesideTheHistory) {
  const std::string board = TEST_FreshBoard("-sonar-ascope");
  TEST_NvrImage image;
  image.vSet(NVR_SLOT_NVER, NVR_VERSION);
  image.vSet(TEST_u32SSlot("SSRW"), 113);
  // Not a first start (which would restore the factory settings): the quick set-up done, with
  // the default transducer.
  image.vSet(TEST_u32SSlot("SQCD"), 1);
  image.vSet(TEST_u32SSlot("SSTS"), 15);
  image.vSet(TEST_u32SSlot("SSTD"), 15);
  std::filesystem::create_directories(board + "/usr/tolvin");
  std::ofstream(board + "/usr/tolvin/nvr_entries.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.entries.data()), static_cast<std::streamsize>(image.entries.size()));
  std::ofstream(board + "/usr/tolvin/nvr_statbit.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.statbit.data()), static_cast<std::streamsize>(image.statbit.size()));
  ChildResult result;
  const bool in2D = RunIn2D(board, "SSRW CCLO", &result);
  EXPECT_EQ(result.status, 2) << result.out.substr(0, 4000);
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  double ssrw = 0, cclo = 0;
  EXPECT_TRUE(Newest(items, "SSRW", &ssrw)) << items;
  EXPECT_EQ(ssrw, 113.0);
  EXPECT_TRUE(Newest(items, "CCLO", &cclo)) << items;
  EXPECT_EQ(cclo, 1.0);

  const TestPng a = TEST_ReadPng(board + "/view2d_a.png");
  ASSERT_TRUE(in2D);
  ASSERT_EQ(a.width, 1024u);
  // The history's newest column is 867 (984 - 3 - 113 - 1): the bottom band is there at row 410.
  const COLOR background = a.at(600, 599 - 100);
  EXPECT_NE(a.at(867, 599 - 410), background);
  // In the strip (871-983): the rows between the surface and the bottom are background...
  for (U32 row = 250; row < 380; row += 10)
    for (U32 x : {871u, 900u, 950u, 983u}) EXPECT_EQ(a.at(x, 599 - row), background) << x << "," << row;
  // ...and the traces start at the bottom band and reach past x 950.
  EXPECT_NEAR(static_cast<double>(FirstEchoRow(a, 871)), 393.0, 8.0);
  U32 rightmost = 0;
  for (U32 row = 380; row < 600; row++)
    for (U32 x = 871; x <= 983; x++)
      if (a.at(x, 599 - row) != background && x > rightmost) rightmost = x;
  EXPECT_GT(rightmost, 950u);
}

}  // namespace
