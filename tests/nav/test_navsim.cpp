// navsim as a program: the simulator's first ticks, the tick line's alarm field, the journal a
// normal run leaves, and the refusal of a bad command.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>

#include <cmath>
#include <map>

#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "support/child_process.h"
#include "support/nav_doubles.h"
#include "support/nav_manager_run.h"
#include "support/unit_run.h"

namespace {

std::string s_tool(const char* name) {
  const char* bin = std::getenv("TOLVIN_BIN");
  return std::filesystem::path(bin == nullptr ? "tolvin" : bin).parent_path() / "tools" / name;
}

// The value of "key=" in a tick line.
std::string s_field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "?";
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

class NavSim : public ::testing::Test {
 protected:
  ChildResult run(const std::string& script, const std::string& board = "") {
    const std::string file = std::filesystem::path(std::getenv("TOLVIN_BOARD")).string() + "-navsim.txt";
    std::ofstream(file) << script;
    std::vector<std::string> argv = {s_tool("navsim")};
    if (!board.empty()) argv.insert(argv.end(), {"--board", board});
    argv.push_back(file);
    return TEST_RunProgram(argv, {}, 120000);
  }
  static std::vector<std::string> ticks(const ChildResult& r) {
    std::vector<std::string> out;
    for (const std::string& l : TEST_Lines(r.out))
      if (l.rfind("tick ", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(NavSim, SimulatorStartsStillAndTurnsNorth) {
  const ChildResult r = run("state 4\nsim\ntick 3\nshow IPFI CCST NONE\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines[0].rfind("sim x=", 0), 0u) << lines[0];
  const std::vector<std::string> t = ticks(r);
  ASSERT_EQ(t.size(), 3u);
  const char* hdg[] = {"90.00", "89.60", "88.80"};
  const char* sog[] = {"0.10", "0.20", "0.30"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s_field(t[i], "hdg"), hdg[i]) << t[i];
    EXPECT_EQ(s_field(t[i], "sog"), sog[i]) << t[i];
    EXPECT_EQ(s_field(t[i], "x"), s_field(t[0], "x"));
    EXPECT_EQ(s_field(t[i], "y"), s_field(t[0], "y"));
    EXPECT_EQ(s_field(t[i], "al"), "-");
  }
  EXPECT_NE(r.out.find("item IPFI valid 2 "), std::string::npos);
  EXPECT_NE(r.out.find("item CCST valid 4 "), std::string::npos);
  EXPECT_NE(r.out.find("item NONE missing"), std::string::npos);
}

TEST_F(NavSim, DriftAlarmAppearsInTheTickLineAndAsAnAlarmLine) {
  const ChildResult r = run(
      "set CNDA float 10\nset IDLT s32 4030779\nset IDLN s32 -9350309\n"
      "fix 34.325 -83.9583 0 0\ntick\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> t = ticks(r);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(s_field(t[0], "al"), "+30");
  EXPECT_NE(r.out.find("alarm +30 Drift Alarm"), std::string::npos) << r.out;
}

// Change notices reach the task's reactions after every command, and a write a reaction makes
// comes back before the next command: the live chart's depth range settles 3 m apart, and the
// drift distance takes the boat as its reference only with a fix.
TEST_F(NavSim, ReactionsToChangesSettleBeforeTheNextCommand) {
  const ChildResult r = run(
      "set YUDP u32 10\nset SACX float 499\nset SACN float 498\nshow SACN SACX\n"
      "set SACX float 497\nset SACN float 496\nshow SACN SACX\n"
      "set SACN float 1\nset SACX float 2\nshow SACN SACX\n"
      "fix 34.325 -83.9583 0 0\nset CNDA float 100\nshow IDLT IDLN ILAT ILON\n"
      "nofix\nset CNDA float 200\nshow IDLT\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> items;
  for (const std::string& l : TEST_Lines(r.out))
    if (l.rfind("item ", 0) == 0) items.push_back(l);
  ASSERT_EQ(items.size(), 11u) << r.out;
  EXPECT_EQ(items[0], "item SACN valid 1140359168 497");
  EXPECT_EQ(items[1], "item SACX valid 1140457472 500");
  EXPECT_EQ(items[2], "item SACN valid 1140326400 496");
  EXPECT_EQ(items[3], "item SACX valid 1140424704 499");
  EXPECT_EQ(items[4], "item SACN valid 0 0");
  EXPECT_EQ(items[5], "item SACX valid 1077936128 3");
  // The reference is the boat's position.
  EXPECT_EQ(items[6].substr(10), items[8].substr(10));
  EXPECT_EQ(items[7].substr(10), items[9].substr(10));
  EXPECT_EQ(items[10], items[6]);
  EXPECT_NE(r.out.find("alarm +31 GPS Fix required for this operation"), std::string::npos) << r.out;
}

// Playback: the state's own notice writes "IPFI" 2 and empties the current track; back in
// the normal run the track comes back from the journal in the board folder.
TEST_F(NavSim, PlaybackEmptiesTheTrackAndTheNormalRunRebuildsItFromTheJournal) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::getenv("TOLVIN_BOARD");
  std::filesystem::remove_all(board + "/usr/tolvin/cr_track");
  std::ostringstream script;
  script << "state 3\n";
  for (int k = 0; k < 4; ++k) script << "fix " << 34.325 + 0.0002 * k << " -83.95 1 0\ntick\n";
  // Without a fix the ticks add nothing of their own.
  script << "nofix\nstate 11\ntick\nshow IPFI\nstate 11\ntick\nstate 3\ntick\n";
  const ChildResult r = run(script.str(), board);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> t = ticks(r);
  ASSERT_EQ(t.size(), 7u) << r.out;
  const std::string recorded = s_field(t[3], "trk");
  EXPECT_NE(recorded, "0");
  EXPECT_EQ(s_field(t[4], "trk"), "0");
  EXPECT_EQ(s_field(t[5], "trk"), "0");
  EXPECT_EQ(s_field(t[6], "trk"), recorded);
  EXPECT_NE(r.out.find("item IPFI valid 2 "), std::string::npos) << r.out;
}

TEST_F(NavSim, BadCommandsExitWithTwo) {
  for (const char* script : {"fly\n", "tick many\n", "set ABCD s32 x\n", "fix 1 2\n"}) {
    const ChildResult r = run(script);
    EXPECT_EQ(r.status, 2) << script;
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(NavSim, NormalRunLeavesAJournalOfTheRecordedPoints) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::getenv("TOLVIN_BOARD");
  std::filesystem::remove_all(board + "/usr/tolvin/cr_track");
  std::ostringstream script;
  script << "state 3\n";
  // A boat going north-east in steps of about 0.0002 degrees, standing still for two ticks.
  for (int i = 0; i < 8; ++i) {
    const int k = i < 3 ? i : (i < 5 ? 3 : i - 2);
    script << "fix " << 34.325 + 0.0002 * k << " " << -83.95 + 0.0001 * k << " 1 45\ntick\n";
  }
  const ChildResult r = run(script.str(), board);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<POINT> added;
  unsigned last = 0;
  for (const std::string& l : ticks(r)) {
    const unsigned count = static_cast<unsigned>(std::stoul(s_field(l, "trk")));
    if (count != last) added.push_back(POINT{std::stoi(s_field(l, "x")), std::stoi(s_field(l, "y"))});
    last = count;
  }
  ASSERT_EQ(added.size(), 6u);
  static TRACK track;
  std::memset(&track, 0, sizeof track);
  EXPECT_GT(T_NAV_NVRAM_vScanCurrentTrackFile(&track, "/usr/tolvin/cr_track/track.2"), 0);
  std::vector<POINT> scanned;
  U16 it = 0;
  POINT p = {};
  U16 depth = 0;
  for (TRACKPOINT_TYPE type; (type = U_NAV_eScanTrack(&track, &it, &p, &depth)) != TRACKPOINT_INVALID;)
    scanned.push_back(p);
  ASSERT_EQ(scanned.size(), added.size());
  for (size_t i = 0; i < added.size(); ++i) {
    EXPECT_EQ(scanned[i].x, added[i].x) << i;
    EXPECT_EQ(scanned[i].y, added[i].y) << i;
  }
}

// ---- Navigating a route

// The fields of a tick line by name.
std::map<std::string, std::string> s_fields(const std::string& line) {
  std::map<std::string, std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) {
    const size_t eq = w.find('=');
    if (eq != std::string::npos) out[w.substr(0, eq)] = w.substr(eq + 1);
  }
  return out;
}

// "wpt NAME slot=N x=X y=Y" lines.
struct Wpt {
  unsigned slot;
  POINT pt;
};
std::map<std::string, Wpt> s_wpts(const ChildResult& r) {
  std::map<std::string, Wpt> out;
  for (const std::string& l : TEST_Lines(r.out)) {
    char name[32];
    unsigned slot = 0;
    int x = 0, y = 0;
    if (std::sscanf(l.c_str(), "wpt %31s slot=%u x=%d y=%d", name, &slot, &x, &y) == 4) out[name] = Wpt{slot, {x, y}};
  }
  return out;
}

double s_angle(POINT a, POINT b) {
  FLOAT f = 0;
  EXPECT_FALSE(ENG_bIsError(nv_RouteAngle(&a, &b, &f)));
  return f;
}
double s_metres(POINT a, POINT b) {
  POSITION pa = {}, pb = {};
  FLOAT nm = 0;
  nv_MeterToDegr(&a, &pa);
  nv_MeterToDegr(&b, &pb);
  nv_CalcDistance(&pa, &pb, static_cast<FLOAT>(s_angle(a, b)), &nm);
  return nm * 1852.0;
}

// The alarm field lists S among its marks.
bool s_bMark(const std::map<std::string, std::string>& f, const std::string& mark) {
  const std::string al = "," + f.at("al") + ",";
  return al.find("," + mark + ",") != std::string::npos;
}

TEST_F(NavSim, AThreeEntryRouteIsGuidedLegByLegAndAsksToSaveAtTheEnd) {
  const ChildResult r = run(
      "set SNAO float 20\n"
      "wpt A 34.325 -83.95\nwpt B 34.327 -83.95\nwpt C 34.327 -83.947\n"
      "fix 34.325 -83.95 3 0\ngoto B\ngoto C\ntick\n"
      "fix 34.3255 -83.9497 3 0\ntick\n"   // about 27 m east of the leg: off course
      "fix 34.326 -83.95 3 0\ntick\n"      // back on the leg
      "fix 34.3264 -83.95 3 0\ntick\n"     // 67 m to go
      "fix 34.3266 -83.95 3 0\ntick 6\n"   // 45 m to go: arrival, then the advance
      "fix 34.327 -83.9471 3 90\ntick 6\n"
      "answer no\ntick\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, Wpt> w = s_wpts(r);
  ASSERT_EQ(w.size(), 3u);
  std::vector<std::map<std::string, std::string>> t;
  for (const std::string& l : ticks(r)) t.push_back(s_fields(l));
  ASSERT_EQ(t.size(), 17u);
  // The first leg: the origin reuses the waypoint at the boat once the store searches positions.
  EXPECT_EQ(t[0]["inip"], "1");
  const bool bSearch = r.err.find("T_NAV_nFindWaypointAtPosition: not in this build") == std::string::npos;
  if (bSearch) {
    EXPECT_EQ(t[0]["iowp"], std::to_string(w.at("A").slot));
  }
  EXPECT_EQ(t[0]["idwp"], std::to_string(w.at("B").slot));
  EXPECT_NEAR(std::stod(t[0]["itrk"]), s_angle(w.at("A").pt, w.at("B").pt), 0.0006);
  // Bearing, distance and cross-track error from the boat every tick of the first leg.
  const double trk = std::stod(t[0]["itrk"]);
  for (int i = 0; i < 9; ++i) {
    const POINT boat = {std::stoi(t[i]["x"]), std::stoi(t[i]["y"])};
    const double brg = s_angle(boat, w.at("B").pt), dtg = s_metres(boat, w.at("B").pt);
    EXPECT_NEAR(std::stod(t[i]["brg"]), brg, 0.0006) << i;
    EXPECT_NEAR(std::stod(t[i]["dtg"]), dtg, 0.006) << i;
    EXPECT_NEAR(std::stod(t[i]["xte"]), dtg * std::sin((trk - brg) * M_PI / 180.0), 0.006) << i;
  }
  EXPECT_TRUE(s_bMark(t[1], "+25"));
  EXPECT_GT(std::fabs(std::stod(t[1]["xte"])), 20.0);
  EXPECT_TRUE(s_bMark(t[2], "-25"));
  // Arrival at the first tick with less than 50 m to go, the advance five ticks later.
  EXPECT_GT(std::stod(t[3]["dtg"]), 50.0);
  EXPECT_FALSE(s_bMark(t[3], "+28"));
  EXPECT_TRUE(s_bMark(t[4], "+28"));
  for (int i = 5; i < 9; ++i) EXPECT_EQ(t[i]["inip"], "1") << i;
  EXPECT_TRUE(s_bMark(t[9], "-28"));
  EXPECT_EQ(t[9]["inip"], "2");
  EXPECT_EQ(t[9]["iowp"], std::to_string(w.at("B").slot));
  EXPECT_EQ(t[9]["idwp"], std::to_string(w.at("C").slot));
  EXPECT_NEAR(std::stod(t[9]["itrk"]), s_angle(w.at("B").pt, w.at("C").pt), 0.0006);
  // At C the question comes and the navigation goes on until the answer.
  EXPECT_TRUE(s_bMark(t[10], "+28"));
  const size_t ask = r.out.find("ask Save Current Route");
  ASSERT_NE(ask, std::string::npos);
  EXPECT_EQ(t[15]["inip"], "2");
  EXPECT_EQ(t[16]["inip"], "0");
  EXPECT_EQ(r.out.find("ask ", ask + 1), std::string::npos);
}

TEST_F(NavSim, AGoToPassedAbeamEndsWithoutAQuestionAndManOverboardRaisesNoAlarm) {
  const ChildResult r = run(
      "wpt A 34.325 -83.95\nwpt B 34.327 -83.95\n"
      "fix 34.325 -83.95 3 0\ngoto B\ntick\n"
      "fix 34.327 -83.9492 3 0\ntick\n"  // abeam of B, about 74 m east
      "tick 5\n"
      "mob\ntick 3\nfix 34.327 -83.9492 0 0\ntick\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::map<std::string, std::string>> t;
  for (const std::string& l : ticks(r)) t.push_back(s_fields(l));
  ASSERT_EQ(t.size(), 11u);
  EXPECT_GT(std::stod(t[1]["dtg"]), 50.0);
  EXPECT_TRUE(s_bMark(t[1], "+27"));
  EXPECT_EQ(t[5]["inip"], "1");
  EXPECT_EQ(t[6]["inip"], "0");
  EXPECT_EQ(r.out.find("ask "), std::string::npos);
  // Man overboard: [MOB, MOB], the seconds since, and no alarm even at the point.
  EXPECT_NE(r.out.find("alarm +31 MOB navigation started"), std::string::npos);
  EXPECT_EQ(t[7]["inip"], "1");
  EXPECT_EQ(t[7]["iowp"], t[7]["idwp"]);
  for (int i = 7; i < 11; ++i) {
    EXPECT_EQ(t[i]["mobt"], std::to_string(i - 6)) << i;
    for (const char* mark : {"+25", "+27", "+28"}) EXPECT_FALSE(s_bMark(t[i], mark)) << i;
  }
  EXPECT_EQ(t[10]["dtg"], "0.00");
}
TEST_F(NavSim, SavedRouteTravelSkipResetCancelAndManOverboardCommands) {
  const ChildResult r = run(
      "wpt P0 34.326 -83.95\nwpt P1 34.327 -83.95\nwpt P2 34.328 -83.95\nrte R P0 P1 P2\n"
      "fix 34.325 -83.95 3 0\ntravel R fwd\ntick\n"
      "skip\ntick\n"
      "fix 34.3255 -83.9498 3 0\nresetxte\ntick\n"
      "cancel\nanswer yes\ntick\n"
      "travel R rev 1\ntick\n"
      "cancel\nmob\ntick\ncancelmob\ntick\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, Wpt> w = s_wpts(r);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_NE(r.out.find("rte R index=0"), std::string::npos);
  std::vector<std::map<std::string, std::string>> t;
  for (const std::string& l : ticks(r)) t.push_back(s_fields(l));
  ASSERT_EQ(t.size(), 7u);
  const auto slot = [&](const char* name) { return std::to_string(w.at(name).slot); };
  EXPECT_EQ(t[0]["inip"], "1");
  EXPECT_EQ(t[0]["idwp"], slot("P0"));
  // The skip drops P0 and heads for P1 from the boat; the leg stays the first.
  EXPECT_EQ(t[1]["inip"], "1");
  EXPECT_EQ(t[1]["idwp"], slot("P1"));
  // Reset XTE re-bases the leg on the boat: no cross-track error.
  const POINT boat = {std::stoi(t[2]["x"]), std::stoi(t[2]["y"])};
  EXPECT_NEAR(std::stod(t[2]["itrk"]), s_angle(boat, w.at("P1").pt), 0.0006);
  EXPECT_EQ(t[2]["xte"], "0.00");
  // Cancelling three entries asks first; either answer ends.
  EXPECT_NE(r.out.find("ask Save Current Route"), std::string::npos);
  EXPECT_EQ(t[3]["inip"], "0");
  // Reverse from point 1 of three: [START, P2, P1, P0], heading for P1.
  EXPECT_EQ(t[4]["inip"], "2");
  EXPECT_EQ(t[4]["idwp"], slot("P1"));
  // A long Go To replaces the navigation (and its open question); cancelling it ends it.
  EXPECT_EQ(t[5]["inip"], "1");
  EXPECT_EQ(t[5]["mobt"], "1");
  EXPECT_EQ(t[6]["inip"], "0");
}

// ---- Marks, targets and keys

std::vector<U8> s_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<U8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST_F(NavSim, AMarkAtTheBoatWritesOneSavedWaypointFileAndASecondOneOnlyANote) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::string(std::getenv("TOLVIN_BOARD")) + "-mark";
  std::filesystem::remove_all(board);
  const ChildResult r = run("fix 34.325 -83.95 3 0\ndepth 700\nmark\nshow CLWC\nmark\nnofix\nmark\n", board);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  const std::vector<std::string> expected = {"click good",
                                             "alarm +31 Waypoint WP001 Created",  // the default name
                                             "",  // the CLWC line, checked below
                                             "click good",
                                             "alarm +31 Waypoint WP001 already exists at this location",
                                             "click bad",
                                             "alarm +31 GPS Fix required for this operation"};
  ASSERT_EQ(lines.size(), expected.size()) << r.out;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!expected[i].empty()) {
      EXPECT_EQ(lines[i], expected[i]) << i;
    }
  unsigned slot = 0;
  ASSERT_EQ(std::sscanf(lines[2].c_str(), "item CLWC valid %u", &slot), 1) << lines[2];
  // Exactly one waypoint file: the others in the folder are the group tree's.
  const std::vector<U8> b = s_bytes(board + "/usr/tolvin/wpts/" + std::to_string(slot));
  ASSERT_EQ(b.size(), 36u);
  POSITION pos = {34.325, -83.95};
  POINT pt = {};
  ASSERT_FALSE(ENG_bIsError(nv_DegrToMeter(&pos, &pt)));
  const auto le32 = [&](size_t at) {
    return static_cast<U32>(b[at]) | static_cast<U32>(b[at + 1]) << 8 | static_cast<U32>(b[at + 2]) << 16 |
           static_cast<U32>(b[at + 3]) << 24;
  };
  EXPECT_EQ(le32(0), 147984u);
  EXPECT_EQ(b[4], 2);
  EXPECT_EQ(b[5], 3);
  EXPECT_EQ(b[6] | b[7] << 8, static_cast<int>(slot));
  EXPECT_EQ(b[8], 1);     // saved, shown, shared
  EXPECT_EQ(b[9], 0);     // icon: "SWDI" absent
  EXPECT_EQ(b[10], 0xFF);  // 700 m held at 655.35 m
  EXPECT_EQ(b[11], 0xFF);
  EXPECT_EQ(static_cast<S32>(le32(16)), pt.x);
  EXPECT_EQ(static_cast<S32>(le32(20)), pt.y);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(board + "/usr/tolvin/wpts")) {
    const std::vector<U8> f = s_bytes(e.path().string());
    if (f.size() == 36 && (f[8] & 0x3F) == 1) ++files;
  }
  EXPECT_EQ(files, 1u);
  std::filesystem::remove_all(board);
}

TEST_F(NavSim, TargetAndGridCommandsAndKeyClicks) {
  const ChildResult r = run(
      "grid 7\ntarget 5\nshow ITWP IGWP\n"
      "key CURSOR_NORTH down\nkey CURSOR_NORTH up\nkey EXIT down\n"
      "set SNCS u32 17\nkey ZOOM_IN down\nkey ZOOM_IN up\nshow SNCS\n"
      "fix 34.325 -83.95 3 0\nkey MARK down\nkey MARK up\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_GE(lines.size(), 11u) << r.out;
  // The grid clicks; the target that replaces it does not.
  EXPECT_EQ(lines[0], "click good");
  EXPECT_EQ(lines[1].rfind("item ITWP valid 5 ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("item IGWP valid 65535 ", 0), 0u) << lines[2];
  // No view carries the navigation overlay here: the cursor press and its release (the snap
  // timer's run) are refused; Exit without a cursor too; zoom works on the chart range.
  EXPECT_EQ(lines[3], "click bad");
  EXPECT_EQ(lines[4], "click bad");
  EXPECT_EQ(lines[5], "click bad");
  EXPECT_EQ(lines[6], "click good");
  EXPECT_EQ(lines[7].rfind("item SNCS valid 16 ", 0), 0u) << lines[7];
  // A Mark tap: the key's click, then the mark's.
  EXPECT_EQ(lines[8], "click good");
  EXPECT_EQ(lines[9], "click good");
  EXPECT_EQ(lines[10], "alarm +31 Waypoint WP001 Created");
  for (const char* script : {"key POWER down\n", "key MARK sideways\n", "target x\n", "key GOTO up 70000\n"})
    EXPECT_EQ(run(script).status, 2) << script;
}

// A release of Info never reaches the navigation task on the unit (it takes Info on the press
// only): the tool filters it as the keyboard task does, and goes on.
TEST_F(NavSim, AnInfoReleaseIsFiltered) {
  const ChildResult r = run("fix 34.325 -83.95 3 0\nkey INFO up\nkey INFO up 3\nshow SNCS\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "key filtered");
  EXPECT_EQ(lines[1], "key filtered");
  EXPECT_EQ(lines[2].rfind("item SNCS ", 0), 0u) << lines[2];
}

// The planned circle's points: the destination on the sphere of 6,378,388 m at each whole
// bearing, as Mercator metres.
POINT s_circlePoint(double lat, double lon, double metres, double bearing) {
  const double k = M_PI / 180.0, d = metres / 6378388.0;
  const double la = lat * k, b = bearing * k;
  const double la2 = std::asin(std::sin(la) * std::cos(d) + std::cos(la) * std::sin(d) * std::cos(b));
  const double lo2 = lon * k + std::atan2(std::sin(b) * std::sin(d) * std::cos(la), std::cos(d) - std::sin(la) * std::sin(la2));
  POSITION p = {la2 / k, lo2 / k};
  POINT m;
  nv_DegrToMeter(&p, &m);
  return m;
}

TEST_F(NavSim, CircleAndPatternCommands) {
  const ChildResult r = run(
      "circle 45 10\n"
      "fix 45.001 10 0 0\nset SPCR float 30\ncircle 45 10\n"
      "set SPCR float 1\ncircle 45 10\n"
      "pattern 1 400 0 30 1000 2000\nshow SPCN\npattern -1 10 0 30.5 1000 2000\nshow SPCN\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_EQ(lines.size(), 1u + 1u + 360u + 2u + 1u + 1u + 1u + 1u) << r.out;
  EXPECT_EQ(lines[0], "circle refused");  // no fix
  POINT centre;
  POSITION c = {45.0, 10.0};
  nv_DegrToMeter(&c, &centre);
  // The boat lies north of the centre: index 0; radius 30 m gives a step of 5 and 60 points.
  EXPECT_EQ(lines[1], "circle x=" + std::to_string(centre.x) + " y=" + std::to_string(centre.y) +
                          " r=30.00 step=5 cur=0 ccw=60 cw=60");
  // The centre is the cursor point in whole metres, back in degrees.
  POSITION cd;
  nv_MeterToDegr(&centre, &cd);
  for (int b : {0, 45, 90, 181, 359}) {
    const POINT p = s_circlePoint(cd.lat, cd.lon, 30.0, b);
    EXPECT_EQ(lines[2 + static_cast<size_t>(b)],
              "cpt " + std::to_string(b) + " " + std::to_string(p.x) + " " + std::to_string(p.y));
  }
  std::string ccw = "cnav ccw", cw = "cnav cw";
  for (int k = 0; k < 60; k++) {
    ccw += " " + std::to_string((360 - 5 * k) % 360);
    cw += " " + std::to_string(5 * k);
  }
  EXPECT_EQ(lines[362], ccw);
  EXPECT_EQ(lines[363], cw);
  EXPECT_EQ(lines[364], "circle refused");  // 1 m computes nothing
  EXPECT_EQ(lines[365], "pattern refused");
  EXPECT_EQ(lines[366], "item SPCN missing");
  EXPECT_EQ(lines[367].rfind("item SPCN valid ", 0), 0u) << lines[367];
  EXPECT_NE(lines[367].find(" 30.5"), std::string::npos) << lines[367];
}

}  // namespace

namespace {
// The data manager opened as the menu action does, its state printed, driven by keys.
TEST_F(NavSim, TheDataManagerOpensListsAndClosesByKeys) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::string(std::getenv("TOLVIN_BOARD")) + "-manager";
  std::filesystem::remove_all(board);
  const ChildResult r = run(
      "fix 34.325 -83.95 3 0\ntick\nmark\nmanager\nkey CURSOR_EAST down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\nmgr\n"
      "key EXIT down\nkey CURSOR_NORTH down\nmgr\nkey EXIT down\nmgr\n",
      board);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> mgr, rows;
  for (const std::string& l : TEST_Lines(r.out)) {
    if (l.rfind("mgr ", 0) == 0) mgr.push_back(l);
    if (l.rfind("row ", 0) == 0) rows.push_back(l);
  }
  ASSERT_EQ(mgr.size(), 3u) << r.out;
  EXPECT_EQ(mgr[0].rfind("mgr state 1 mode 1 dir C000 parent - depth 1 high 0 first 0 count 1 ", 0), 0u) << mgr[0];
  EXPECT_NE(mgr[0].find(" count 1 "), std::string::npos) << mgr[0];
  EXPECT_EQ(mgr[1].rfind("mgr state 2 mode 1 dir C000 parent - depth 1 high - ", 0), 0u) << mgr[1];
  EXPECT_EQ(mgr[2].rfind("mgr state 0 ", 0), 0u) << mgr[2];
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(rows[0].rfind("row 0 0", 0), 0u) << rows[0];
  EXPECT_NE(r.out.find("instr Default Group: Home"), std::string::npos) << r.out;
  // RIGHT on the waypoint opened its menu, "Delete" expanded into its submenu; EXIT closed it.
  std::vector<std::string> menu;
  for (const std::string& l : TEST_Lines(r.out))
    if (l.rfind("menu ", 0) == 0) menu.push_back(l);
  ASSERT_GE(menu.size(), 3u) << r.out;
  EXPECT_EQ(menu[0], "menu 0 0 Edit idle");
  EXPECT_EQ(menu[1], "menu 0 1 Delete expanded");
  EXPECT_NE(std::find(menu.begin(), menu.end(), "menu 1 0 Selected highlighted"), menu.end()) << r.out;
  EXPECT_NE(std::find(menu.begin(), menu.end(), "menu 1 1 All Instances idle"), menu.end()) << r.out;
  EXPECT_EQ(std::count_if(menu.begin(), menu.end(), [](const std::string& l) { return l.rfind("menu 0 0 ", 0) == 0; }),
            1) << "printed only while open";
}

// The upper bar's sort steps reorder the rows; "Go To" from a waypoint's menu closes the manager
// and the navigation goes to it.
TEST_F(NavSim, TheSortStepsReorderTheRowsAndGoToClosesTheManager) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::string(std::getenv("TOLVIN_BOARD")) + "-sort";
  std::filesystem::remove_all(board);
  std::string keys = "key EXIT down\nkey CURSOR_NORTH down\nkey CURSOR_EAST down\nmgr\n"
                     "key CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\n";
  for (int i = 0; i < 6; i++) keys += "key CURSOR_SOUTH down\n";  // Edit .. Cursor To, Go To
  keys += "mgr\nkey CURSOR_EAST down\nmgr\ntick\n";
  const ChildResult r = run("fix 34.325 -83.95 3 0\ntick\nmark\nfix 34.326 -83.95 3 0\ntick\nmark\nmanager\nmgr\n" + keys,
                            board);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> sorts, rows0, states;
  for (const std::string& l : TEST_Lines(r.out)) {
    if (l.rfind("sort ", 0) == 0) sorts.push_back(l);
    if (l.rfind("row 0 ", 0) == 0) rows0.push_back(l);
    if (l.rfind("mgr state", 0) == 0) states.push_back(l);
  }
  ASSERT_GE(sorts.size(), 2u) << r.out;
  EXPECT_EQ(sorts[0], "sort 0");
  EXPECT_EQ(sorts[1], "sort 1") << "Z to A";
  ASSERT_GE(rows0.size(), 2u) << r.out;
  EXPECT_NE(rows0[0].find("WP001"), std::string::npos) << "A to Z: " << rows0[0];
  EXPECT_NE(rows0[1].find("WP002"), std::string::npos) << "Z to A: " << rows0[1];
  std::vector<std::string> menu;
  for (const std::string& l : TEST_Lines(r.out))
    if (l.rfind("menu 0 ", 0) == 0 && l.find(" highlighted") != std::string::npos) menu.push_back(l);
  ASSERT_FALSE(menu.empty()) << r.out;
  EXPECT_NE(menu.back().find("Go To"), std::string::npos) << menu.back();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().rfind("mgr state 0 ", 0), 0u) << states.back();
}

// "Delete", "Selected" asks and the answer removes the link; "Duplicate" and "Paste here" into
// the same group print the navigation note.
TEST_F(NavSim, DeleteAsksAndAPasteNotesItsCount) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::string(std::getenv("TOLVIN_BOARD")) + "-delete";
  std::filesystem::remove_all(board);
  const std::string keys =
      "manager\nkey CURSOR_EAST down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\nkey CURSOR_EAST down\n"
      "answer yes\nmgr\n"  // Edit, Delete, Selected
      "key CURSOR_EAST down\nkey CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\nmgr\n"  // Duplicate
      "key EXIT down\nkey CURSOR_EAST down\nmgr\n";  // Paste here
  const ChildResult r =
      run("fix 34.325 -83.95 3 0\ntick\nmark\nfix 34.326 -83.95 3 0\ntick\nmark\n" + keys, board);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("ask Delete Waypoint?")) << r.out;
  std::vector<std::string> counts, lower;
  for (const std::string& l : lines) {
    if (l.rfind("mgr state", 0) == 0) counts.push_back(l.substr(l.find(" count ")));
    if (l.rfind("bar lower ", 0) == 0) lower.push_back(l);
  }
  ASSERT_EQ(counts.size(), 3u) << r.out;
  EXPECT_EQ(counts[0].rfind(" count 1 ", 0), 0u) << "one of the two marks is left: " << counts[0];
  ASSERT_EQ(lower.size(), 3u);
  EXPECT_EQ(lower[1], "bar lower Paste here");
  EXPECT_TRUE(has("alarm +31 Total 0 items copied.")) << "the group holds it already\n" << r.out;
}

// MARK with "STOS" set: the icon picker, then MARK saves the mark with the picked icon and the
// default name.
TEST_F(NavSim, MarkWithTheIconQuestionOpensThePickerAndMarkSaves) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::string(std::getenv("TOLVIN_BOARD")) + "-picker";
  std::filesystem::remove_all(board);
  const ChildResult r = run("fix 34.325 -83.95 3 0\ntick\nset STOS bool 1\nset SWDI u32 5\nmark\nmgr\nkey MARK down\nmgr\n",
                            board);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  std::vector<std::string> forms;
  for (const std::string& l : lines)
    if (l.rfind("form ", 0) == 0) forms.push_back(l);
  ASSERT_EQ(forms.size(), 1u) << r.out;
  EXPECT_NE(forms[0].find(" 410 202 dirty 0 New Waypoint Icon"), std::string::npos) << forms[0];
  EXPECT_TRUE(has("field 1 -1 A - 5 Icon")) << "the default icon preselected\n" << r.out;
  EXPECT_TRUE(has("alarm +31 Waypoint WP001 Created")) << r.out;
}

// "New Group" from the options menu: the form's lines, its text editor, and EXIT without a
// change handing the group number back.
TEST_F(NavSim, TheNewGroupFormPrintsItsRowsAndGivesItsNumberBack) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::string(std::getenv("TOLVIN_BOARD")) + "-form";
  std::filesystem::remove_all(board);
  const ChildResult r = run(
      "fix 34.325 -83.95 3 0\ntick\nmark\nmanager\nkey EXIT down\nkey CURSOR_EAST down\nkey CURSOR_EAST down\n"
      "key CURSOR_EAST down\nmgr\nshow SGID\nkey CURSOR_EAST down\nmgr\nkey EXIT down\nkey EXIT down\nmgr\nshow SGID\n",
      board);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> form, field, editor, sgid, footer;
  for (const std::string& l : TEST_Lines(r.out)) {
    if (l.rfind("form ", 0) == 0) form.push_back(l);
    if (l.rfind("field ", 0) == 0) field.push_back(l);
    if (l.rfind("editor ", 0) == 0) editor.push_back(l);
    if (l.rfind("footer ", 0) == 0) footer.push_back(l);
    if (l.rfind("item SGID ", 0) == 0) sgid.push_back(l);
  }
  ASSERT_EQ(form.size(), 2u) << r.out;
  EXPECT_NE(form[0].find(" 410 241 dirty 0 Create New Group"), std::string::npos) << form[0];
  ASSERT_EQ(field.size(), 6u) << r.out;
  EXPECT_EQ(field[0], "field 0 0 C - 4750303031 Name");  // "GP001"
  EXPECT_EQ(field[1], "field 1 -1 L - 1 Visibility");
  EXPECT_EQ(field[2], "field 2 -1 > - 0 Add Items");
  EXPECT_EQ(field[3], "field 0 1 C - 4750303031 Name");
  ASSERT_GE(footer.size(), 1u);
  EXPECT_EQ(footer[0].rfind("footer Created: ", 0), 0u) << footer[0];
  EXPECT_EQ(editor, std::vector<std::string>{"editor Edit Group Name"});
  ASSERT_EQ(sgid.size(), 2u) << r.out;
  EXPECT_EQ(sgid[0].rfind("item SGID valid 2 ", 0), 0u) << sgid[0];
  EXPECT_EQ(sgid[1].rfind("item SGID valid 1 ", 0), 0u) << "handed back: " << sgid[1];
}
}  // namespace

namespace {

// The almanac, the info boxes after a fix, and the clock setters that never reach the host.
TEST_F(NavSim, AlmanacBoxesAndTheClock) {
  const std::string dir = std::filesystem::path(std::getenv("TOLVIN_BOARD")).string() + "-boxes";
  std::filesystem::create_directories(dir);
  const ChildResult r = run("almanac 47.6 -122.3 2024 6 21\nalmanac 91 0 2024 6 21\nbox BSUN " + dir +
                            "/a.png\nstate 3\ntime 1718928000\nfix 44.5 -80.25 3 10\ntick\nbox BPOS " + dir +
                            "/pos.png\nbox BMPH " + dir + "/moon.png\nbox QCTD " + dir + "/xte.png\nbox ZZZZ " + dir +
                            "/z.png\nclock set 1718928000\nclock ntp pool.ntp.org;reboot\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // Seattle, 21 June 2024 (UTC), as worked out by hand from the formulas.
  EXPECT_NE(r.out.find("almanac ok tomorrow 2024-6-22\nsun rise 12:12:47 set 04:09:27 rise1 12:13:03 set1 04:09:37 "
                       "dawn 11:38:27 dusk 04:43:47\nmoon phase -0.006826 angle -1.2287 lit 99.9885 waxing 1 quadrant 5 "
                       "new 2024-7-5 first 2024-7-13 full 2024-6-21 last 2024-6-28\nvalid 0xFE7F\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("almanac failed\n"), std::string::npos);
  EXPECT_NE(r.out.find("box BSUN missing\n"), std::string::npos);  // before GPS detection
  EXPECT_NE(r.out.find("box BPOS drawn\n"), std::string::npos);
  EXPECT_NE(r.out.find("box BMPH drawn\n"), std::string::npos);
  EXPECT_NE(r.out.find("box QCTD empty\n"), std::string::npos);  // no navigation
  EXPECT_NE(r.out.find("box ZZZZ missing\n"), std::string::npos);
  EXPECT_EQ(TEST_ReadPng(dir + "/pos.png").width, 158u);
  // The seam logs the command and refuses it: the host's clock is never set.
  const std::string all = r.out + r.err;
  EXPECT_NE(all.find("host command: date -u -s Fri Jun 21 00:00:00 2024"), std::string::npos) << all;
  EXPECT_NE(all.find("host command refused: date"), std::string::npos);
  EXPECT_NE(r.out.find("clock set 0\n"), std::string::npos);
  EXPECT_NE(all.find("GTIME: bad time server name"), std::string::npos);
  EXPECT_NE(r.out.find("clock ntp 0\n"), std::string::npos);
  EXPECT_EQ(all.find("host command: ntpdate"), std::string::npos);
}

}  // namespace

// The navigation dialogs through navsim: the AIS menu's "Target List" follows the selected
// vessel when the one before it times out, "CPA Limits" edits a digit, the track defaults
// save the style, and the lake list opens on its first letter group with " (HD)".
TEST_F(NavSim, TheNavigationDialogsOpenFromTheirMenusAndPrintTheirState) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::string(std::getenv("TOLVIN_BOARD")) + "-dialogs";
  std::filesystem::remove_all(board);
  std::filesystem::create_directories(board);
  {
    std::ofstream lakes(board + "/lakes.txt");
    lakes << "7 Mile Pond|0|County A|10 acres|45.1|-93.2|12\n"
          << "Swan Lake|1|County B|300 acres|45.2|-93.3|14\n"
          << "silver lake|0|County C|40 acres|45.3|-93.4|15\n";
  }
  const ChildResult r = run(
      "set SAIS bool 1\nset IDTM u32 100000\n"
      "ais 366000002 25.70 -80.20 90 5.5 70 GULF_STREAM_EXPLORER_ONE\n"
      "ais 366000001 25.71 -80.21 180 3 30 SHORT age=2000\n"
      "action Target List\nkey CURSOR_SOUTH down\nedit\naistimeout\nedit\nkey EXIT down\n"
      "action CPA Limits\nkey CURSOR_EAST down\nkey CURSOR_NORTH down\nedit\nkey EXIT down\nkey EXIT down\nanswer no\n"
      "fix 25.7 -80.2 0 0\ntick\naction Saved Tracks Defaults\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\n"
      "key EXIT down\nanswer yes\nshow SNDS\nedit\n"
      "lakes 0 " + board + "/lakes.txt\nopen lakes 0\nedit\nkey CURSOR_SOUTH down\nkey CURSOR_SOUTH down\n"
      "key CURSOR_EAST down\n",
      board);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("aislist sel 1 start 0 mmsi 366000002")) << r.out;
  EXPECT_TRUE(has("aisrow 1 366000002 GULF STREAM EXPLORER 90 5.5 -1.00")) << r.out;
  // The silent vessel timed out: the selection followed its vessel to index 0.
  EXPECT_TRUE(has("aislist sel 0 start 0 mmsi 366000002")) << r.out;
  EXPECT_TRUE(has("cpa row 2 pos 0 value 10.00NM")) << r.out;
  EXPECT_TRUE(has("item SNDS valid 1 1.4013e-45")) << r.out;
  EXPECT_TRUE(has("edit state 0 -")) << r.out;
  EXPECT_TRUE(has("list pos -1 top -1 count 2 sort 0 group 3")) << r.out;
  EXPECT_TRUE(has("entry 0 silver lake")) << r.out;
  EXPECT_TRUE(has("entry 1 Swan Lake (HD)")) << r.out;
  EXPECT_TRUE(has("selected 1")) << r.out;
}

namespace {

// A board written by navedit (its commands on standard input); navedit's answers.
std::string s_navedit(const std::string& board, const std::string& commands) {
  const ChildResult r = TEST_NavEdit(board, commands);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r.out;
}

// "Search By", "Name" with the term "D" (the text editor stepped from a blank to "D"): every
// name holding a "d" without regard to case, the root's not-shared waypoint among them; "Jump To"
// on a result opens its directory with it highlighted.
TEST_F(NavSim, ANameSearchFindsBothHalvesOfTheRootAndJumpsToAResult) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::string(std::getenv("TOLVIN_BOARD")) + "-search";
  std::filesystem::remove_all(board);
  std::filesystem::create_directories(board);
  s_navedit(board, "wpt 1000 -2000 Old_dock_2\nwpt 3000 -1000 DOCKS\nwpt 5000 -1000 Bravo\nwpt 6000 -1000 Dockside ns\n");
  std::string keys = "manager\nkey EXIT down\nkey CURSOR_EAST down\n"  // the Options bar's menu
                     "key CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\n"  // Search By
                     "key CURSOR_EAST down\nmgr\n"                                            // Name: the form
                     "key CURSOR_EAST down\n";                                                // the text editor
  for (int i = 0; i < 7; i++) keys += "key CURSOR_NORTH down\n";                              // blank to "D"
  keys += "mgr\nkey EXIT down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\nmgr\n"            // Enter
          "key CURSOR_SOUTH down\nkey CURSOR_EAST down\nkey CURSOR_EAST down\nmgr\n";         // Jump To
  const ChildResult r = run(keys, board);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("form 307 226 410 148 dirty 0 Search By Name")) << r.out;
  EXPECT_TRUE(has("field 0 1 C - 44 Name")) << "the term \"D\"\n" << r.out;
  // The mgr blocks: the search form, the term, the results, the jump.
  std::vector<std::vector<std::string>> blocks;
  for (const std::string& l : lines) {
    if (l.rfind("mgr state", 0) == 0) blocks.push_back({});
    if (!blocks.empty()) blocks.back().push_back(l);
  }
  ASSERT_EQ(blocks.size(), 4u) << r.out;
  const std::vector<std::string>& results = blocks[2];
  EXPECT_EQ(results[0].rfind("mgr state 1 mode 5 ", 0), 0u) << results[0];
  EXPECT_NE(results[0].find(" count 3 "), std::string::npos) << results[0];
  std::vector<std::string> names;
  for (const std::string& l : results)
    if (l.rfind("row ", 0) == 0) names.push_back(l.substr(l.rfind(' ') + 1));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DOCKS", "Dockside", "Old_dock_2"}));
  EXPECT_NE(std::find(results.begin(), results.end(), "instr Search Results"), results.end());
  EXPECT_NE(std::find(results.begin(), results.end(), "bar lower Done"), results.end());
  // Jump To: browsing the root again, the second result highlighted among the root's rows.
  const std::vector<std::string>& jumped = blocks[3];
  EXPECT_EQ(jumped[0].rfind("mgr state 1 mode 1 dir C000 ", 0), 0u) << jumped[0];
  EXPECT_NE(jumped[0].find(" count 4 "), std::string::npos) << jumped[0];
  const std::string second = results[0].find(" count 3 ") != std::string::npos ? [&] {
    for (const std::string& l : results)
      if (l.rfind("row 1 ", 0) == 0) return l.substr(6, 4);
    return std::string("?");
  }() : std::string("?");
  const size_t high = jumped[0].find(" high ");
  ASSERT_NE(high, std::string::npos);
  const std::string row = "row " + jumped[0].substr(high + 6, jumped[0].find(' ', high + 6) - high - 6) + " " + second;
  bool bHighlighted = false;
  for (const std::string& l : jumped) bHighlighted |= l.rfind(row, 0) == 0;
  EXPECT_TRUE(bHighlighted) << row << "\n" << r.out;
}

// "Move" of a shared waypoint from the root into a not-shared group: navdump of the board shows
// the not-shared copy in the group's body, the root's body without the link, and the shared
// original kept where another group links it.
TEST_F(NavSim, AMoveIntoANotSharedGroupLeavesANotSharedCopyInTheFlash) {
  NAV_DOUBLES_vInitProcess();
  const std::string board = std::string(std::getenv("TOLVIN_BOARD")) + "-move";
  std::filesystem::remove_all(board);
  std::filesystem::create_directories(board);
  const std::string made = s_navedit(board, "group Shared c000\ngroup Locked c000 ns\nwpt 1000 -2000 Pier\nlink c002 0003\n");
  ASSERT_NE(made.find("group cbb6"), std::string::npos) << made;
  ASSERT_NE(made.find("wpt 3"), std::string::npos) << made;
  // Rows: Locked, Pier, Shared. Pier's menu, "Move", then RIGHT opens Locked (highlighted first
  // in the paste mode) and RIGHT on its lower bar is "Paste here".
  const ChildResult r = run("manager\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\nkey CURSOR_SOUTH down\n"
                            "key CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_SOUTH down\nkey CURSOR_EAST down\n"
                            "key CURSOR_EAST down\nkey CURSOR_EAST down\nmgr\n",
                            board);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("alarm +31 Total 1 items moved.")) << r.out;
  EXPECT_TRUE(has("path Home/Locked")) << r.out;
  const ChildResult d = TEST_RunProgram({s_tool("navdump"), board + "/usr/tolvin"}, {}, 120000);
  ASSERT_EQ(d.status, 0) << d.out << d.err;
  std::map<std::string, std::string> slots;  // "W 3" -> its line
  for (const std::string& l : TEST_Lines(d.out)) {
    std::istringstream in(l);
    std::string kind, slot;
    if (in >> kind >> slot && (kind == "W" || kind == "G" || kind == "B")) slots[kind + " " + slot] = l;
  }
  const std::string pier = "name=506965720000000000000000";  // "Pier" in its 12 bytes
  ASSERT_TRUE(slots.count("W 3")) << d.out;
  EXPECT_NE(slots["W 3"].find(" ns=0 "), std::string::npos) << "the original stays shared: " << slots["W 3"];
  // The copy: a not-shared waypoint named Pier at the same point, linked from Locked's body.
  std::string copy;
  for (const auto& [key, l] : slots)
    if (key != "W 3" && key.rfind("W ", 0) == 0 && l.find(pier) != std::string::npos) copy = key.substr(2);
  ASSERT_FALSE(copy.empty()) << d.out;
  EXPECT_NE(slots["W " + copy].find(" ns=1 "), std::string::npos) << slots["W " + copy];
  EXPECT_NE(slots["W " + copy].find(" x=1000 y=-2000 "), std::string::npos) << slots["W " + copy];
  char link[8];
  std::snprintf(link, sizeof link, "%04x", std::stoi(copy));
  const std::string& locked = slots["G 2998"];
  ASSERT_NE(locked.find(" ns=1 "), std::string::npos) << d.out;
  const std::string first = locked.substr(locked.find(" first=") + 7, 4);
  const std::string body = "B " + std::to_string(std::stoi(first, nullptr, 16) & 0x0FFF);
  ASSERT_TRUE(slots.count(body)) << d.out;
  EXPECT_NE(slots[body].find(" ns=1 "), std::string::npos) << slots[body];
  EXPECT_NE(slots[body].find(std::string("items=") + link), std::string::npos) << slots[body];
  EXPECT_EQ(slots["B 1"].find("0003"), std::string::npos) << "the root's link moved: " << slots["B 1"];
}

}  // namespace
