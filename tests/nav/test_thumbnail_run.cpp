// One run of the unit in its normal run state (the built-in base map for the chart views, a GPS
// receiver on the internal port): MARK in chart view 40 saves a waypoint at the boat; a card
// holding a screen snapshot taken at that place goes into slot 0; the cursor, brought up on the
// boat by a cursor key, rests on the waypoint, and the screen shows the snapshot's picture
// (256 x 150, row 0 at the bottom) inside its frame below and left of the waypoint, at the place
// its pixel gives. A cursor key held until the cursor lies far off the mark takes the cursor
// waypoint and the picture away.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "support/gps_receiver.h"
#include "support/menu_walk.h"
#include "support/png_fixtures.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

constexpr U32 W = 256, H = 150;
constexpr COLOR FIRST = 7;  // the picture's pixels are FIRST, FIRST + 1, ... from its bottom row

// Where the snapshot's picture shows whole in the screen (lower left pixel, y up), or (-1, -1).
POINT FindPicture(const TestPng& p) {
  for (U32 y = 0; y + H <= p.height; y++)
    for (U32 x = 0; x + W <= p.width; x++) {
      if (p.at(x, y) != FIRST || p.at(x + 1, y) != FIRST + 1 || p.at(x, y + 1) != FIRST + W) continue;
      bool whole = true;
      for (U32 i = 0; i < H && whole; i++)
        for (U32 j = 0; j < W && whole; j++) whole = p.at(x + j, y + i) == static_cast<COLOR>(FIRST + i * W + j);
      if (whole) return POINT{static_cast<S32>(x), static_cast<S32>(y)};
    }
  return POINT{-1, -1};
}

// The tap that moves the cursor: key, or EXIT while a menu or a question holds the keys (a card's
// arrival may bring one up).
std::string AwayKey(TestMenuWalk& walk, const std::string& key) {
  const std::vector<std::string> f = walk.Active();
  return std::string("key tap ") + (f.size() >= 2 && f[1] != "none" ? "EXIT" : key);
}

TEST(ThumbnailRun, TheSnapshotAtTheCursorWaypointShowsBesideItAndGoesWhenTheCursorMovesOff) {
  const std::string board = TEST_FreshBoard("-thumbnail");
  ASSERT_TRUE(TEST_InstallBaseMap(board));
  const std::string normal = std::string(TOLVIN_SOURCE_DIR) + "/scripts/normal.ctl";
  TestUnit unit(board, {TEST_UnitBinary()}, {"TOLVIN_VSYNC_HZ=0", "TOLVIN_SCRIPT=" + normal}, 900000);
  ASSERT_TRUE(unit.WaitForControl()) << unit.Tail();
  TestGpsReceiver gps(board + "/host/ttyO1", "2530.000,N", "08015.000,W");
  ASSERT_TRUE(gps.ok());
  // Chart view 40; MARK saves a waypoint at the boat, the last one created.
  TestMenuWalk walk(unit, board + "/menu.txt");
  const TestItem mark = TEST_MarkInChartView(unit, walk);
  ASSERT_TRUE(mark.valid) << walk.Path() << unit.Tail();
  // The boat's place in Mercator metres, where the mark went.
  const S32 x = static_cast<S32>(unit.Item("ILON").u32), y = static_cast<S32>(unit.Item("ILAT").u32);

  // A card with a screen snapshot taken there.
  const std::string card = board + ".card";
  std::filesystem::create_directories(card + "/SNAPSHOT");
  TestWaypoint at;
  at.time = 20;
  at.x = x;
  at.y = y;
  std::ofstream(card + "/SNAPSHOT/S00001.DAT", std::ios::binary) << TEST_ThumbnailFileBytes(true, at, W * H, FIRST);
  ASSERT_TRUE(unit.Control("sd insert 0 " + card));
  ASSERT_TRUE(TEST_WaitFor("the card", [&] { return unit.Item("CSD0", 5000).u32 == 1; }, 120000));

  // A cursor key brings the cursor up on the boat, on the mark; one a loaded machine held long
  // moves it on beside the mark, and the cursor keys take it back, each toward the mark.
  TestItem cursor;
  ASSERT_TRUE(TEST_WaitFor(
      "the cursor on the mark",
      [&] {
        if ((cursor = unit.Item("ICWP", 5000)).valid && cursor.u32 == mark.u32) return true;
        if (unit.Item("ICAC", 5000).u32 != 1) {
          unit.Control(AwayKey(walk, "UP"));
          return false;
        }
        const TestItem lon = unit.Item("ICLN", 5000), lat = unit.Item("ICLT", 5000);
        if (!lon.valid || !lat.valid) return false;
        const S64 dx = static_cast<S64>(x) - static_cast<S32>(lon.u32), dy = static_cast<S64>(y) - static_cast<S32>(lat.u32);
        if (dx == 0 && dy == 0) return false;  // on it: the waypoint follows
        const char* key = std::llabs(dx) >= std::llabs(dy) ? (dx > 0 ? "RIGHT" : "LEFT") : (dy > 0 ? "UP" : "DOWN");
        unit.Control(AwayKey(walk, key));
        return false;
      },
      120000))
      << cursor.text;
  // The picture on the screen, its lower left pixel 5 inside the frame whose corner lies 133
  // left of the mark's pixel and 160 + half the cursor icon below it.
  const S32 half = static_cast<S32>(G_ICON_u32GetWidth(&Waypointcursor_icon) / 2);
  POINT shown{-1, -1}, expected{-1, -1};
  EXPECT_TRUE(TEST_WaitFor(
      "the picture at its place",
      [&] {
        const TestPng p = TEST_Snap(unit, board + "/shown.png");
        const TestItem px = unit.Item("ICPX", 5000), py = unit.Item("ICPY", 5000), lon = unit.Item("ICLN", 5000),
                       lat = unit.Item("ICLT", 5000), scale = unit.Item("ICPM", 5000);
        if (p.width == 0 || !px.valid || !py.valid || !lon.valid || !lat.valid || !scale.valid) return false;
        const double s = static_cast<double>(scale.u32) / 1048576.0;
        const S32 mx = static_cast<S32>(std::lround(static_cast<S32>(px.u32) + (x - static_cast<S32>(lon.u32)) * s));
        const S32 my = static_cast<S32>(std::lround(static_cast<S32>(py.u32) + (y - static_cast<S32>(lat.u32)) * s));
        expected = POINT{mx - 133 + 5, my - half - 160 + 5};
        shown = FindPicture(p);
        return std::abs(shown.x - expected.x) <= 1 && std::abs(shown.y - expected.y) <= 1;
      },
      120000))
      << "shown at " << shown.x << "," << shown.y << ", expected " << expected.x << "," << expected.y;

  // Moved off: a cursor key held until the cursor lies well beyond the snap reach (10 px) of the
  // mark, then let go. Once the snap timer has run after the release, the cursor rests on no
  // waypoint and the thumbnail is nowhere on the screen.
  ASSERT_TRUE(TEST_WaitFor("no menu holding the keys", [&] {
    const std::vector<std::string> f = walk.Active();
    if (f.size() >= 2 && f[1] == "none") return true;
    unit.Control("key tap EXIT");
    return false;
  }, 120000));
  ASSERT_TRUE(unit.Control("key down RIGHT"));
  S64 off = 0;
  const bool far = TEST_WaitFor(
      "the cursor far off the mark",
      [&] {
        const TestItem lon = unit.Item("ICLN", 5000), scale = unit.Item("ICPM", 5000);
        if (!lon.valid || !scale.valid) return false;
        off = (static_cast<S64>(static_cast<S32>(lon.u32)) - x) * static_cast<S64>(scale.u32) / 1048576;
        return off > 40;
      },
      120000);
  ASSERT_TRUE(unit.Control("key up RIGHT"));
  ASSERT_TRUE(far) << off << " px";
  EXPECT_TRUE(TEST_WaitFor("the cursor on no waypoint", [&] { return (cursor = unit.Item("ICWP", 5000)).u32 == 0xFFFF; },
                           60000))
      << cursor.u32 << ", the cursor " << off << " px off the mark";
  EXPECT_TRUE(TEST_WaitFor(
      "the picture gone",
      [&] {
        const TestPng p = TEST_Snap(unit, board + "/gone.png");
        return p.width != 0 && (shown = FindPicture(p)).x < 0;
      },
      60000))
      << "still shown at " << shown.x << "," << shown.y;

  EXPECT_EQ(unit.Stop(), 2);
}

}  // namespace
