// The running unit in the simulator: the run system publishes the simulated fix, the NMEA
// task's GPS detection starts the navigation tick, and the boat sails north on the first leg of
// its square, as the host-control verb "item" reads it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "support/child_process.h"
#include "base/types.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

// "<ms> <ID> valid <u32> <f32>" lines: per id, every (u32, f32) in order; with pMs, per id the
// unit's times of those lines.
std::map<std::string, std::vector<std::pair<long long, double>>> s_items(
    const std::string& text, std::map<std::string, std::vector<long long>>* pMs = nullptr) {
  std::map<std::string, std::vector<std::pair<long long, double>>> out;
  std::istringstream in(text);
  std::string id, state;
  long long ms = 0, u = 0;
  double f = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    if (!(l >> ms >> id >> state >> u) || state != "valid") continue;
    if (!(l >> f)) f = 0;  // "nan" and the like: the item is not a float
    out[id].push_back({u, f});
    if (pMs != nullptr) (*pMs)[id].push_back(ms);
  }
  return out;
}

// The bits of a float item's value as "await item" compares them (a positive float's bits grow
// with it).
unsigned s_floatBits(float f) {
  unsigned bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The simulated boat sails its first leg, north: the GPS gives a fix, the boat has turned from
// its start heading (east) to its course a little west of north, back towards its first aim
// point straight north of its start, and has picked up speed.
std::string s_sailingNorth(void) {
  return "await item IPFI = 2 60000\nawait item IHDG > " + std::to_string(s_floatBits(355.0f)) +
         " 60000\nawait item ISOG >= " + std::to_string(s_floatBits(1.0f)) + " 60000\n";
}

TEST(NavRun, SimulatedBoatSailsNorthOnTheFirstLeg) {
  const std::string board = TEST_FreshBoard("-navrun");
  std::ofstream(board + ".ctl") << TEST_SimulatorScript() << s_sailingNorth() << "item ILAT ILON ISOG IHDG IPFI CCST\n";
  TestUnit unit(board, {}, {"TOLVIN_SCRIPT=" + board + ".ctl", "TOLVIN_VSYNC_HZ=0"}, 240000);
  const auto readings = [&] { return TEST_ItemValues(unit.Items(), "CCST").size(); };
  ASSERT_TRUE(TEST_WaitFor("the first reading", [&] { return readings() >= 1; }, 180000)) << unit.Items();
  // The second reading once the boat has gone 30 m north of the first (about 12 s).
  const long long lat0 = TEST_ItemValues(unit.Items(), "ILAT").at(0);
  ASSERT_TRUE(unit.Control("await item ILAT >= " + std::to_string(lat0 + 30) +
                           " 60000\nitem ILAT ILON ISOG IHDG IPFI CCST"));
  ASSERT_TRUE(TEST_WaitFor("the second reading", [&] { return readings() >= 2; }, 120000)) << unit.Items();
  EXPECT_EQ(unit.Stop(), 2);
  const ChildResult& r = unit.Result();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  std::map<std::string, std::vector<long long>> ms;
  auto items = s_items(TEST_ReadFile(board + "/host/items.log"), &ms);
  for (const char* id : {"ILAT", "ILON", "ISOG", "IPFI", "CCST"}) ASSERT_EQ(items[id].size(), 2u) << id;
  EXPECT_EQ(items["IPFI"][1].first, 2);
  EXPECT_EQ(items["CCST"][1].first, 4);
  const long long north = static_cast<S32>(items["ILAT"][1].first) - static_cast<S32>(items["ILAT"][0].first);
  const long long east = static_cast<S32>(items["ILON"][1].first) - static_cast<S32>(items["ILON"][0].first);
  const double seconds = static_cast<double>(ms["ILAT"][1] - ms["ILAT"][0]) / 1000.0;
  EXPECT_GT(north, 0);
  EXPECT_LE(north, seconds * 2.5 * 1.2 + 2);  // at most 2.5 m/s, Mercator scale about 1.1 at 25 N
  EXPECT_LT(std::llabs(east), north);
  EXPECT_GT(items["ISOG"][1].second, 0.0);
  EXPECT_LE(items["ISOG"][1].second, 2.5 + 1e-6);
}

// A long GO TO press in the simulator: the man-overboard waypoint in flash, the navigation to it,
// and the simulated boat turning back towards it.
TEST(NavRun, ALongGoToPressMarksManOverboardAndTurnsBack) {
  const std::string board = TEST_FreshBoard("-navmob");
  // GO TO is held until the navigation to the new point runs; the readings follow the seconds
  // of that leg ("MOBT").
  const std::string script = TEST_SimulatorScript() + s_sailingNorth() +
                             "item ILAT ILON\nkey down GOTO\nawait item INIP = 1 60000\nkey up GOTO\n"
                             "await item MOBT >= 1 60000\n"
                             "item INIP IOWP IDWP MOBT IDTM SLTZ SDST ILAT ILON\n"
                             "await item MOBT >= 28 60000\nitem INIP MOBT ILAT ILON ISOG\nterm\n";
  const ChildResult r = TEST_RunUnit(board, script, {"TOLVIN_VSYNC_HZ=0"}, 240000);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  std::map<std::string, std::vector<long long>> ms;
  auto items = s_items(TEST_ReadFile(board + "/host/items.log"), &ms);
  for (const char* id : {"INIP", "IOWP", "IDWP", "MOBT", "IDTM"}) ASSERT_GE(items[id].size(), 1u) << id;
  ASSERT_EQ(items["ILAT"].size(), 3u);
  EXPECT_EQ(items["INIP"][0].first, 1);
  const long long slot = items["IDWP"][0].first;
  EXPECT_EQ(items["IOWP"][0].first, slot);
  EXPECT_GE(items["MOBT"][0].first, 1);
  EXPECT_LE(items["MOBT"][0].first, 10);
  EXPECT_GT(items["MOBT"][1].first, items["MOBT"][0].first + 15);
  EXPECT_EQ(items["INIP"][1].first, 1);
  // The waypoint's flash file: header 147984, type 2, version 3, its slot; kind 3, icon 30, the
  // boat's position, "MOB" and the local MMDDhhmm.
  const std::string file = TEST_ReadFile(board + "/usr/tolvin/wpts/" + std::to_string(slot));
  ASSERT_EQ(file.size(), 8u + 28u);
  const auto u8 = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(file[i])); };
  const auto u32 = [&](size_t i) { return u8(i) | u8(i + 1) << 8 | u8(i + 2) << 16 | u8(i + 3) << 24; };
  EXPECT_EQ(u32(0), 147984u);
  EXPECT_EQ(u8(4), 2u);
  EXPECT_EQ(u8(5), 3u);
  EXPECT_EQ(u8(6) | u8(7) << 8, slot);
  EXPECT_EQ(u8(8) & 0x3F, 3u);
  EXPECT_EQ(u8(9), 30u);
  const S32 x = static_cast<S32>(u32(16)), y = static_cast<S32>(u32(20));
  const S32 lon0 = static_cast<S32>(items["ILON"][0].first), lat0 = static_cast<S32>(items["ILAT"][0].first);
  EXPECT_LT(std::llabs(static_cast<long long>(x) - lon0), 30);  // the boat moved a few seconds since
  EXPECT_LT(std::llabs(static_cast<long long>(y) - lat0), 30);
  const std::string name(file.data() + 24, strnlen(file.data() + 24, 12));
  ASSERT_EQ(name.size(), 11u) << name;
  EXPECT_EQ(name.substr(0, 3), "MOB");
  // The name's time is "IDTM" of the press, shifted by "SLTZ" minutes (and an hour of daylight
  // saving): within the seconds between the press and the read-back.
  const long long zone = items["SLTZ"].empty() ? 0 : static_cast<S32>(items["SLTZ"][0].first);
  const long long dst = !items["SDST"].empty() && items["SDST"][0].first != 0 ? 3600 : 0;
  bool bMatched = false;
  for (long long back = 0; back <= 10 && !bMatched; ++back) {
    const time_t t = static_cast<time_t>(items["IDTM"][0].first - back + 60 * zone + dst);
    struct tm tm = {};
    gmtime_r(&t, &tm);
    char expect[64];
    std::snprintf(expect, sizeof expect, "MOB%02d%02d%02d%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
    bMatched = name == expect;
  }
  EXPECT_TRUE(bMatched) << name;
  // The boat turns back and circles the point: 25 s later, still moving at more than 1 m/s, it
  // is within 35 m of it, and nearer than half the way that holding its course at that speed
  // would have taken it (where on its circle the second reading finds it depends on the load).
  const auto dist = [&](size_t i) {
    return std::hypot(static_cast<double>(static_cast<S32>(items["ILON"][i].first) - x),
                      static_cast<double>(static_cast<S32>(items["ILAT"][i].first) - y));
  };
  ASSERT_EQ(items["ISOG"].size(), 1u);
  EXPECT_GT(items["ISOG"][0].second, 1.0);
  EXPECT_LT(dist(2), 35.0);
  const double seconds = static_cast<double>(ms["ILAT"][2] - ms["ILAT"][1]) / 1000.0;
  EXPECT_GE(seconds, 25.0);
  EXPECT_LT(dist(2), (dist(1) + items["ISOG"][0].second * seconds) / 2) << seconds << " s";
}

}  // namespace

namespace {

// A mark in the simulator (MARK, and "Waypoint" from the Mark menu its motor gives it) writes one
// saved waypoint at the boat; a GO TO tap opens the floating "Go To" menu.
TEST(NavRun, AMarkSavesAWaypointAtTheBoatAndAGoToTapOpensTheGoToMenu) {
  const std::string board = TEST_FreshBoard("-navmark");
  // GO TO first: the mark's note box would take the next key. Each key once the unit shows what
  // the last one did: the floating menu ("CMNU" 10) open, then closed, then the mark saved.
  std::ofstream(board + ".ctl") << TEST_SimulatorScript() << s_sailingNorth()
                                << "key tap GOTO\nawait item CMNU = 10 60000\nitem CMNU ICAC\n"
                                   "key tap EXIT\nawait item CMNU = 0 60000\nitem ILAT ILON\n";
  TestUnit unit(board, {}, {"TOLVIN_SCRIPT=" + board + ".ctl", "TOLVIN_VSYNC_HZ=0"}, 240000);
  ASSERT_TRUE(TEST_WaitFor("the position before the mark",
                           [&] { return TEST_ItemValues(unit.Items(), "ILON").size() >= 1; }, 180000))
      << unit.Items();
  ASSERT_EQ(TEST_MarkWaypoint(board, [&](const std::string& lines) { return unit.Control(lines); }), "");
  ASSERT_TRUE(unit.Control("await item CLWC < 65535 60000\nitem CLWC ILAT ILON"));
  ASSERT_TRUE(TEST_WaitFor("the position after the mark",
                           [&] { return TEST_ItemValues(unit.Items(), "ILON").size() >= 2; }, 120000))
      << unit.Items();
  EXPECT_EQ(unit.Stop(), 2);
  const ChildResult& r = unit.Result();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << TEST_Ending(r);
  auto items = s_items(TEST_ReadFile(board + "/host/items.log"));
  ASSERT_EQ(items["CLWC"].size(), 1u);
  ASSERT_EQ(items["ILAT"].size(), 2u);
  const long long slot = items["CLWC"][0].first;
  const std::string file = TEST_ReadFile(board + "/usr/tolvin/wpts/" + std::to_string(slot));
  ASSERT_EQ(file.size(), 8u + 28u);
  const auto u8 = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(file[i])); };
  const auto u32 = [&](size_t i) { return u8(i) | u8(i + 1) << 8 | u8(i + 2) << 16 | u8(i + 3) << 24; };
  EXPECT_EQ(u32(0), 147984u);
  EXPECT_EQ(u8(6) | u8(7) << 8, slot);
  EXPECT_EQ(u8(8) & 0x3F, 1u);
  // The mark lies on the boat's track between the two read-backs.
  const S32 x = static_cast<S32>(u32(16)), y = static_cast<S32>(u32(20));
  const auto within = [](S32 v, long long a, long long b) {
    return v >= std::min<S32>(static_cast<S32>(a), static_cast<S32>(b)) - 2 &&
           v <= std::max<S32>(static_cast<S32>(a), static_cast<S32>(b)) + 2;
  };
  EXPECT_TRUE(within(x, items["ILON"][0].first, items["ILON"][1].first)) << x;
  EXPECT_TRUE(within(y, items["ILAT"][0].first, items["ILAT"][1].first)) << y;
  // Exactly one saved waypoint in flash.
  int saved = 0;
  for (const auto& e : std::filesystem::directory_iterator(board + "/usr/tolvin/wpts")) {
    const std::string f = TEST_ReadFile(e.path().string());
    if (f.size() == 36 && (static_cast<unsigned char>(f[8]) & 0x3F) == 1) ++saved;
  }
  EXPECT_EQ(saved, 1);
  ASSERT_EQ(items["CMNU"].size(), 1u);
  EXPECT_EQ(items["CMNU"][0].first, 10);  // the floating menu
  // The cursor stays inactive: no view carries the navigation overlay yet.
  EXPECT_TRUE(items["ICAC"].empty() || items["ICAC"][0].first == 0);
}

}  // namespace
