// The running unit in the simulator takes a card with navigation exchange files: inserted, it
// asks "Upload Nav Data from SD card?"; the right key answers "Yes" and the card's waypoints,
// route and track land in the unit's flash folders, as navdump reads them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/navgen.h"
#include "support/navgen_exchange.h"
#include "support/unit_run.h"

namespace {

using navgen::Bytes;

std::string s_navdump(void) {
  return (std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools" / "navdump").string();
}

TEST(NavImportRun, CardOfferedOnInsertionLoadsOnYes) {
  const std::string board = TEST_FreshBoard("-navimport");
  const std::string card = board + "-card";
  std::filesystem::remove_all(card);
  // A card written by hand: "Home" with two waypoints, a route over them and a track.
  Bytes ywr;
  for (const Bytes& r : {navgen::ExRecord(2, 3, 0, navgen::ExGroupHeader(16, 1, 0, 0xFFFF, 0xC001, "Home")),
                         navgen::ExRecord(2, 3, 1, navgen::ExGroupBody(17, 0xCFFF, {2, 3, 0x8800, 0x8040})),
                         navgen::ExRecord(2, 3, 2, navgen::ExWaypoint(1, 5, 250, 1700000000, 1000, -2000, "HOME")),
                         navgen::ExRecord(2, 3, 3, navgen::ExWaypoint(1, 2, 0, 1700000001, 5000, 6000, "TWO")),
                         navgen::ExRecord(3, 3, 0, navgen::ExRoute(2, false, false, 7, "R", {2, 3}))}) {
    ywr.insert(ywr.end(), r.begin(), r.end());
  }
  const Bytes track = navgen::ExRecord(1, 3, 0, navgen::ExTrack(3, 5, 1, 1, "T", {{19, 19, 3}, {20, 21, 5}}));
  navgen::WriteCard(card, ywr, {track}, {});

  std::ifstream sim(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl");
  std::stringstream script;
  script << sim.rdbuf();
  script << "wait 5000\nsd insert 0 " << card << "\nwait 15000\nkey tap RIGHT\nwait 15000\nterm\n";
  const ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), script.str(), {"TOLVIN_VSYNC_HZ=0"}, 240000);
  ASSERT_FALSE(r.timedOut);

  const ChildResult dumped = TEST_RunProgram({s_navdump(), board + "/usr/tolvin"}, {}, 120000);
  const std::vector<std::string> lines = TEST_Lines(dumped.out);
  auto has = [&](const std::string& prefix, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(prefix, 0) == 0 && l.find(part) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("W ", "x=1000 y=-2000 name=484f4d45")) << dumped.out << r.out;
  EXPECT_TRUE(has("W ", "x=5000 y=6000 name=54574f00")) << dumped.out;
  EXPECT_TRUE(has("R ", "count=2 hide=0 ns=0 date=7 name=52")) << dumped.out;
  EXPECT_TRUE(has("T ", "count=3 first=0 date=5 start=1,1 last=40,41")) << dumped.out;
}

}  // namespace
