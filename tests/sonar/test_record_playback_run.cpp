// Recording and playback in the running unit (simulator, a card in slot 0), the hot menu driven
// by the keys with each step read from the "menu dump" verb's "active" line: about 20 s are
// recorded, the recording is played to its end and stopped. The recording holds the simulated
// boat's position with every ping (read back with tools/sonarrec), the readouts come from the
// recording while it plays, the end pauses the playback, and after "Stop Playback" the unit is
// back in the simulator with its clock going on from where it was, never back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

std::vector<std::string> s_split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// The "active" line after each key, as in the menu tests: a key goes again only when two seconds
// passed without a change.
class HotMenu {
 public:
  HotMenu(TestUnit& unit, const std::string& stem) : unit_(unit), stem_(stem) {}
  std::string Active() {
    const std::string file = stem_ + std::to_string(++dumps_) + ".txt";
    unit_.Control("menu dump " + file);
    if (!TEST_WaitFor([&] { return access(file.c_str(), F_OK) == 0; }, 60000)) return "";
    const std::vector<std::string> lines = s_split(TEST_ReadFile(file), '\n');
    unlink(file.c_str());
    last_ = lines.empty() ? "" : lines.back();
    trail_ += last_ + "\n";
    return last_;
  }
  std::string Press(const std::string& key) {
    const std::string before = last_;
    for (int t = 0; t < 3; t++) {
      unit_.Control("key tap " + key);
      trail_ += "  key " + key + "\n";
      if (TEST_WaitFor([&] { return Active() != before; }, 2000)) return last_;
    }
    return last_;
  }
  const std::string& Trail() const { return trail_; }

 private:
  TestUnit& unit_;
  std::string stem_;
  int dumps_ = 0;
  std::string last_;
  std::string trail_;
};

// The distance in metres from p to the segment a-b (Mercator metres, shrunk by the latitude's
// scale, which is near 0.9 at 25 degrees).
double s_metresFromTrack(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) * 0.9;
}

// The board of a recording run: an empty card folder beside it (board + "-card"), a simulation
// recording in the unit's storage (make_sonarsim's plain one, a bottom at sample 315, or the
// simulator's built-in one as scripts/run gives it), and the host script that takes the unit to
// the simulator, inserts the card in slot 0 and shows the review view. Returns the script's
// path, empty when the recording could not be put in place.
std::string s_recordingBoard(const std::string& board, bool bBuiltIn) {
  const std::string card = board + "-card";
  std::filesystem::remove_all(card);
  std::filesystem::create_directories(card);
  const std::filesystem::path build = std::filesystem::path(TEST_UnitBinary()).parent_path();
  const std::string sim = board + "/usr/tolvin/SONARSIM";
  std::filesystem::create_directories(sim);
  if (bBuiltIn) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(build / "generated/sonar/SONARSIM", error))
      if (!std::filesystem::copy_file(entry.path(), sim + "/" + entry.path().filename().string(), error)) return "";
    if (error || std::filesystem::is_empty(sim)) return "";
  } else if (std::system(((build / "tools/make_sonarsim").string() + " " + sim + " --plain 315 --records 64 > /dev/null").c_str()) != 0) {
    return "";
  }
  const std::string script = board + ".sim.ctl";
  FILE* f = fopen(script.c_str(), "w");
  if (f == nullptr) return "";
  const std::string text = TEST_SimulatorScript() + "await log 120000 T_NAV_vHandleGPSDetected: GPS detected\n" +
                           "sd insert 0 " + card + "\nawait item CSD0 = 1 60000\n" +
                           "view 155\nawait item CVEW = 155 60000\n";
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return script;
}

// The unit's start registers views for a while (the default view comes with the GPS) and puts
// another view in place of one not there yet: the review view is chosen again until it has
// held for 3 s.
bool s_holdReview(TestUnit& unit) {
  auto heldSince = std::chrono::steady_clock::now();
  bool seen = false;
  return TEST_WaitFor([&] {
    if (unit.Item("CVEW").u32 != 155) {
      unit.Control("view 155");
      seen = false;
      return false;
    }
    if (!seen) heldSince = std::chrono::steady_clock::now();
    seen = true;
    return std::chrono::steady_clock::now() - heldSince >= std::chrono::seconds(3);
  }, 120000);
}

TEST(RecordPlaybackRun, RecordedPositionsPlaybackEndAndTheLiveUnitAfterwards) {
  const std::string board = TEST_FreshBoard("-record-playback");
  const std::string card = board + "-card";
  const std::string tools = std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools";
  const std::string script = s_recordingBoard(board, false);
  ASSERT_NE(script, "");
  TestUnit unit(board, {}, {"TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_PACE=none"}, 900000);
  ASSERT_TRUE(unit.WaitForControl());
  HotMenu menu(unit, board + "/dump");
  ASSERT_TRUE(s_holdReview(unit)) << unit.Tail();
  menu.Active();

  // Recording: the review view's hot menu starts it; about 20 s later it stops it.
  ASSERT_EQ(menu.Press("MENU"), "active\thot\t155/1\tStart Recording\t-") << menu.Trail();
  ASSERT_EQ(menu.Press("RIGHT"), "active\thot\t155/1\tStop Recording\t-") << menu.Trail();
  const TestItem lat0 = unit.Item("ILAT"), lon0 = unit.Item("ILON");
  // The reader takes the next line once the recording is 20 s long.
  unit.Control("await item CRTS >= 20000 120000");
  const TestItem lat1 = unit.Item("ILAT", 180000), lon1 = unit.Item("ILON");
  ASSERT_GE(unit.Item("CRTS").u32, 20000u);
  ASSERT_EQ(menu.Press("RIGHT"), "active\thot\t155/1\tStart Recording\t-") << menu.Trail();
  ASSERT_EQ(menu.Press("EXIT"), "active\tnone") << menu.Trail();
  ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CSRE").u32 == 0; }, 60000));

  // Playback: right on the recording, the first entry of the list.
  const TestItem clockBefore = unit.Item("IDTM");
  unit.Control("key tap RIGHT\nawait item CCST = 11 60000\nawait item CPSP = 8 60000");
  EXPECT_EQ(unit.Item("CCST", 180000).u32, 11u);
  // While it plays, the depth and the speed come from the recording, the position too.
  EXPECT_TRUE(TEST_WaitFor([&] { return unit.Item("IDEP").valid && unit.Item("ISPD").valid; }, 60000));
  const TestItem playLat = unit.Item("ILAT"), playLon = unit.Item("ILON");
  EXPECT_TRUE(playLat.valid && playLon.valid);
  EXPECT_LT(s_metresFromTrack(static_cast<S32>(playLon.u32), static_cast<S32>(playLat.u32), static_cast<S32>(lon0.u32),
                              static_cast<S32>(lat0.u32), static_cast<S32>(lon1.u32), static_cast<S32>(lat1.u32)),
            50.0);
  // The end of the recording pauses the playback.
  unit.Control("await item CPSP >= 15 120000");
  const U32 end = unit.Item("CPSP", 180000).u32;
  EXPECT_TRUE(end == 16u || end == 6u) << end;
  EXPECT_EQ(unit.Item("CCST").u32, 11u);

  // "Stop Playback" (in the hot menu of the view the playback shows, a combination view's pane
  // choice may come first): back to the simulator, the clock going on.
  menu.Active();
  std::string hot = menu.Press("MENU");
  for (int down = 0; down < 16 && hot.find("\tStop Playback\t") == std::string::npos; down++) {
    const std::string before = hot;
    hot = menu.Press("DOWN");
    if (hot == before) break;
  }
  ASSERT_NE(hot.find("\tStop Playback\t"), std::string::npos) << menu.Trail();
  menu.Press("RIGHT");
  EXPECT_TRUE(TEST_WaitFor([&] { return unit.Item("CCST").u32 == 4u; }, 60000));
  EXPECT_TRUE(TEST_WaitFor([&] { return unit.Item("IDTM").valid; }, 60000));
  EXPECT_GE(unit.Item("IDTM").u32, clockBefore.u32) << "the clock went back after the playback";
  EXPECT_EQ(unit.Stop(), 2) << unit.Tail();

  // Every recorded ping holds the boat's position.
  const std::string dat = card + "/RECORD/R00001.DAT";
  const ChildResult play = TEST_RunProgram({tools + "/sonarrec", "play", dat}, {"TOLVIN_BOARD=" + board}, 120000);
  ASSERT_EQ(play.status, 0) << play.err;
  int pings = 0;
  for (const std::string& line : s_split(play.out, '\n')) {
    if (line.rfind("ping ", 0) != 0) continue;
    pings++;
    const size_t at = line.find(" pos ");
    ASSERT_NE(at, std::string::npos) << line;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, " pos %d %d", &x, &y), 2) << line;
    EXPECT_LT(s_metresFromTrack(x, y, static_cast<S32>(lon0.u32), static_cast<S32>(lat0.u32),
                                static_cast<S32>(lon1.u32), static_cast<S32>(lat1.u32)),
              50.0)
        << line;
  }
  EXPECT_GT(pings, 100);
}

// The figures of the "mem" verb ("pools N" among them); empty when the unit did not answer.
std::map<std::string, long long> s_mem(TestUnit& unit, const std::string& stem) {
  static int n = 0;
  const std::string file = stem + "mem" + std::to_string(++n) + ".txt";
  std::map<std::string, long long> figures;
  unit.Control("mem " + file);
  if (!TEST_WaitFor([&] { return access(file.c_str(), F_OK) == 0; }, 60000)) return figures;
  for (const std::string& line : s_split(TEST_ReadFile(file), '\n')) {
    const size_t blank = line.find(' ');
    if (blank != std::string::npos) figures[line.substr(0, blank)] = std::atoll(line.c_str() + blank + 1);
  }
  unlink(file.c_str());
  return figures;
}

// The run that froze the unit: a short recording played back, the hot menu opened, the playback
// stopped, the connected transducer changed twice, every view passed with VIEW. After every step
// the menu dump answers within its deadline, and at the end the pools hold what they held before
// the recording, within one block.
TEST(RecordPlaybackRun, TheFreezeRecipeAnswersThroughoutAndGivesThePoolsBack) {
  const std::string board = TEST_FreshBoard("-freeze-recipe");
  const std::string script = s_recordingBoard(board, false);
  ASSERT_NE(script, "");
  TestUnit unit(board, {}, {"TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_PACE=none"}, 1200000);
  ASSERT_TRUE(unit.WaitForControl());
  HotMenu menu(unit, board + "/dump");
  ASSERT_TRUE(s_holdReview(unit)) << unit.Tail();
  // Each step ends with the dump answering (HotMenu::Active waits at most 60 s for it).
  auto answers = [&](const char* step) { EXPECT_NE(menu.Active(), "") << "no menu dump after " << step; };
  answers("the start");
  const long long start = s_mem(unit, board + "/").at("pools");

  // About 5 s recorded.
  ASSERT_EQ(menu.Press("MENU"), "active\thot\t155/1\tStart Recording\t-") << menu.Trail();
  ASSERT_EQ(menu.Press("RIGHT"), "active\thot\t155/1\tStop Recording\t-") << menu.Trail();
  unit.Control("await item CRTS >= 5000 120000");
  ASSERT_GE(unit.Item("CRTS", 180000).u32, 5000u);
  ASSERT_EQ(menu.Press("RIGHT"), "active\thot\t155/1\tStart Recording\t-") << menu.Trail();
  ASSERT_EQ(menu.Press("EXIT"), "active\tnone") << menu.Trail();
  ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CSRE").u32 == 0; }, 60000));
  answers("the recording");

  // Played back.
  unit.Control("key tap RIGHT\nawait item CCST = 11 60000\nawait item CPSP = 8 60000");
  ASSERT_EQ(unit.Item("CCST", 180000).u32, 11u);
  answers("the start of the playback");

  // The hot menu, and "Stop Playback".
  menu.Active();
  std::string hot = menu.Press("MENU");
  for (int down = 0; down < 16 && hot.find("\tStop Playback\t") == std::string::npos; down++) {
    const std::string before = hot;
    hot = menu.Press("DOWN");
    if (hot == before) break;
  }
  ASSERT_NE(hot.find("\tStop Playback\t"), std::string::npos) << menu.Trail();
  menu.Press("RIGHT");
  EXPECT_TRUE(TEST_WaitFor([&] { return unit.Item("CCST").u32 == 4u; }, 60000)) << menu.Trail();
  answers("the end of the playback");

  // The connected transducer changed twice, as its setting is written.
  const U32 transducer = unit.Item("SSTS").u32;
  for (U32 other : {transducer == 2u ? 1u : 2u, transducer}) {
    unit.Control("item set SSTS " + std::to_string(other));
    EXPECT_TRUE(TEST_WaitFor([&] { return unit.Item("SSTS").u32 == other; }, 60000));
    answers("a transducer change");
  }

  // Every view, VIEW after VIEW, until the first comes again.
  menu.Press("EXIT");
  const U32 first = unit.Item("CVEW").u32;
  std::vector<U32> views = {first};
  for (int press = 0; press < 40; press++) {
    const U32 before = unit.Item("CVEW").u32;
    unit.Control("key tap VIEW");
    TEST_WaitFor([&] { return unit.Item("CVEW").u32 != before; }, 20000);
    answers("VIEW");
    const U32 now = unit.Item("CVEW").u32;
    if (now == first) break;
    views.push_back(now);
  }
  EXPECT_GE(views.size(), 3u);

  // The pools come back to where they were before the recording, within one block of 64 KB.
  long long end = 0;
  EXPECT_TRUE(TEST_WaitFor([&] {
    end = s_mem(unit, board + "/").at("pools");
    return end >= start - 65552;
  }, 120000)) << "pools " << start << " before, " << end << " after";
  EXPECT_EQ(unit.Stop(), 2) << unit.Tail();
}


// The unit's own clock (ms since its start) as the "item" verb stamps its lines: the stamp of
// the answer to a question asked now.
long long s_unitMs(TestUnit& unit) {
  unit.Item("CCST");
  const std::string last = TEST_LastLine(unit.Items());
  return std::atoll(last.c_str());
}

// A snapshot of the screen taken now (empty when none came).
TestPng s_snap(TestUnit& unit, const std::string& path) {
  unit.Control("snap " + path);
  TEST_WaitFor([&] { return TEST_ReadPng(path).width == 1024; }, 60000);
  return TEST_ReadPng(path);
}

// The history's newest columns in the 2D pane of the playback's view (the pane's left part:
// right of its readouts, left of its depth scale), rows 0-564 from the top.
constexpr U32 NEWEST_X0 = 290, PANE_X1 = 384, PANE_Y1 = 565;
// Left of the newest columns, the pane's history reaches back to its readouts.
constexpr U32 HISTORY_X0 = 210;

const U8* s_rgb(const TestPng& png, U32 x, U32 yFromTop) {
  return &png.px[(static_cast<size_t>(yFromTop) * png.width + x) * png.channels];
}

// The pixels of the newest columns in the warm colours of a strong return (red well above
// blue: the bright end of the palette the bottom is drawn in). Open water is near-black, the
// depth lines and their labels white or grey: neither counts.
U32 s_bottomPixels(const TestPng& png) {
  if (png.width != 1024) return 0;
  U32 n = 0;
  for (U32 y = 0; y < PANE_Y1; y++)
    for (U32 x = NEWEST_X0; x < PANE_X1; x++) {
      const U8* p = s_rgb(png, x, y);
      if (p[0] >= 120 && p[0] >= p[2] + 60) n++;
    }
  return n;
}

// Pixels of the pane's history that differ between two pictures.
U32 s_historyChanges(const TestPng& a, const TestPng& b) {
  if (a.width != 1024 || b.width != 1024) return 0;
  U32 n = 0;
  for (U32 y = 0; y < PANE_Y1; y++)
    for (U32 x = HISTORY_X0; x < PANE_X1; x++)
      if (std::memcmp(s_rgb(a, x, y), s_rgb(b, x, y), 3) != 0) n++;
  return n;
}

// Playback as a person uses it, on the recording the simulator makes of its built-in scene:
// the bottom shows in the 2D pane while it plays; "Playback Speed" in the hot menu pauses it
// and starts it again, and the picture moves again; one press of "Stop Playback" ends it. The
// pools come back to their figure before the first playback after a playback stopped, after a
// playback stopped while paused, and after the card was taken out while it played.
TEST(RecordPlaybackRun, PlaybackShowsTheBottomPausesResumesStopsAndGivesThePoolsBack) {
  const std::string board = TEST_FreshBoard("-playback-pause");
  const std::string script = s_recordingBoard(board, true);
  ASSERT_NE(script, "");
  TestUnit unit(board, {}, {"TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_PACE=none"}, 1500000);
  ASSERT_TRUE(unit.WaitForControl());
  HotMenu menu(unit, board + "/dump");
  ASSERT_TRUE(s_holdReview(unit)) << unit.Tail();
  menu.Active();

  // About 20 s recorded.
  ASSERT_EQ(menu.Press("MENU"), "active\thot\t155/1\tStart Recording\t-") << menu.Trail();
  ASSERT_EQ(menu.Press("RIGHT"), "active\thot\t155/1\tStop Recording\t-") << menu.Trail();
  unit.Control("await item CRTS >= 20000 120000");
  ASSERT_GE(unit.Item("CRTS", 180000).u32, 20000u);
  ASSERT_EQ(menu.Press("RIGHT"), "active\thot\t155/1\tStart Recording\t-") << menu.Trail();
  ASSERT_EQ(menu.Press("EXIT"), "active\tnone") << menu.Trail();
  ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CSRE").u32 == 0; }, 60000));
  const long long before = s_mem(unit, board + "/").at("pools");

  // The pools hold their figure from before the first playback again, within one block of 64 KB.
  auto poolsBack = [&](const char* after) {
    long long now = 0;
    EXPECT_TRUE(TEST_WaitFor([&] {
      now = s_mem(unit, board + "/").at("pools");
      return now >= before - 65552;
    }, 120000)) << "pools " << before << " before the playbacks, " << now << " after " << after;
  };
  // Right on the recording in the review view, with no menu open, plays it.
  auto play = [&] {
    for (int exit = 0; exit < 4 && menu.Active() != "active\tnone"; exit++) menu.Press("EXIT");
    EXPECT_EQ(menu.Active(), "active\tnone") << menu.Trail();
    EXPECT_EQ(unit.Item("CVEW").u32, 155u);
    unit.Control("key tap RIGHT\nawait item CCST = 11 60000\nawait item CPSP = 8 60000");
    return unit.Item("CCST", 180000).u32 == 11u && TEST_WaitFor([&] { return unit.Item("CPSP").u32 == 8u; }, 60000);
  };
  // The hot menu opened on the playback's view with the highlight on the row named; sideways
  // keys count only 500 ms after the last move (the menu's guard): the unit's clock is awaited
  // past it.
  auto hotRow = [&](const std::string& row) {
    std::string hot = menu.Press("MENU");
    for (int down = 0; down < 16 && hot.find("\t" + row + "\t") == std::string::npos; down++) {
      const std::string last = hot;
      hot = menu.Press("DOWN");
      if (hot == last) break;
    }
    if (hot.find("\t" + row + "\t") == std::string::npos) return false;
    const long long moved = s_unitMs(unit);
    return static_cast<bool>(TEST_WaitFor([&] { return s_unitMs(unit) >= moved + 600; }, 60000));
  };
  // One sideways step of the speed selector: the speed it writes and the playback state that
  // follows it.
  auto speed = [&](const char* key, U32 cpsm) {
    unit.Control(std::string("key tap ") + key);
    return TEST_WaitFor([&] { return unit.Item("CPSM").u32 == cpsm && unit.Item("CPSP").u32 == cpsm; }, 20000);
  };
  // The pane's history changes between two pictures while the playback runs.
  int shots = 0;
  auto moves = [&] {
    const TestPng first = s_snap(unit, board + "/move" + std::to_string(++shots) + ".png");
    return TEST_WaitFor([&] {
      return s_historyChanges(first, s_snap(unit, board + "/move" + std::to_string(++shots) + ".png")) > 0;
    }, 60000);
  };

  // 1. Played: the bottom shows in the newest columns of the 2D pane, in a picture the playback
  // drew (the history of the live simulation stays on the screen until the first played ping
  // empties it: the picture must have changed since the playback began). A playback without
  // pings, or with pings without a bottom, leaves fewer than 150 (none at all in open water);
  // about 15 px of band in each of 94 columns show once the history has filled them.
  ASSERT_TRUE(play()) << unit.Tail();
  const TestPng begun = s_snap(unit, board + "/begun.png");
  U32 bottom = 0, changed = 0;
  int looks = 0;
  EXPECT_TRUE(TEST_WaitFor([&] {
    const TestPng now = s_snap(unit, board + "/bottom" + std::to_string(++looks) + ".png");
    bottom = s_bottomPixels(now);
    changed = s_historyChanges(begun, now);
    return changed > 0 && bottom >= 150;
  }, 60000)) << bottom << " bottom pixels, " << changed << " pixels changed";
  EXPECT_EQ(unit.Item("CPSP").u32, 8u) << "the recording ended before the bottom showed";
  // Paused from "Playback Speed" (forward 8, slow forward 7, pause 6), then forward again.
  ASSERT_TRUE(hotRow("Playback Speed")) << menu.Trail();
  EXPECT_TRUE(speed("LEFT", 7)) << menu.Trail();
  EXPECT_TRUE(speed("LEFT", 6)) << menu.Trail();
  EXPECT_TRUE(speed("RIGHT", 7)) << menu.Trail();
  EXPECT_TRUE(speed("RIGHT", 8)) << menu.Trail();
  EXPECT_EQ(unit.Item("CCST").u32, 11u);
  ASSERT_EQ(menu.Press("EXIT"), "active\tnone") << menu.Trail();
  EXPECT_TRUE(moves()) << "the picture stands still after the pause";
  // One press of "Stop Playback" ends it.
  ASSERT_TRUE(hotRow("Stop Playback")) << menu.Trail();
  unit.Control("key tap RIGHT");
  EXPECT_TRUE(TEST_WaitFor([&] { return unit.Item("CCST").u32 == 4u; }, 60000)) << menu.Trail();
  poolsBack("a playback");

  // 2. Stopped while paused.
  ASSERT_TRUE(s_holdReview(unit));
  ASSERT_TRUE(play()) << unit.Tail();
  ASSERT_TRUE(hotRow("Playback Speed")) << menu.Trail();
  EXPECT_TRUE(speed("LEFT", 7)) << menu.Trail();
  EXPECT_TRUE(speed("LEFT", 6)) << menu.Trail();
  ASSERT_EQ(menu.Press("EXIT"), "active\tnone") << menu.Trail();
  ASSERT_TRUE(hotRow("Stop Playback")) << menu.Trail();
  unit.Control("key tap RIGHT");
  EXPECT_TRUE(TEST_WaitFor([&] { return unit.Item("CCST").u32 == 4u; }, 60000)) << menu.Trail();
  poolsBack("a paused playback");

  // 3. The card taken out while the recording plays.
  ASSERT_TRUE(s_holdReview(unit));
  ASSERT_TRUE(play()) << unit.Tail();
  unit.Control("sd remove 0");
  EXPECT_TRUE(TEST_WaitFor([&] { return unit.Item("CCST").u32 == 4u; }, 60000));
  poolsBack("the card was taken out");
  EXPECT_EQ(unit.Stop(), 2) << unit.Tail();
}

}  // namespace
