// The 360 picture a person finds in the demonstration: the unit in the simulator with the 360
// transducer ("SSTS" 16, given as scripts/run --transducer 360 gives it) and the demonstration's
// 360 recording (two turns of the pod past a bank 14 m to starboard and two rocks to port,
// build/generated/sonar/pod) on the card in slot 0. Every step is taken by keys, each read back
// from the "menu dump" verb's "active" line: hold VIEW, "Sonar", "360 View" shows the empty disc
// (the simulator replays no side-looking pings); hold VIEW, "System", "Snapshot and Recording
// View", RIGHT plays the recording; hold VIEW, "Sonar", "360 View" again, and the sweep draws the
// recording: much of the disc changes, and the bank stands as a strong line 14 m to starboard.
// Every wait has a deadline.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

namespace fs = std::filesystem;

// The menu's "active" line after each key; a key goes again when two seconds pass without a
// change (a press a loaded unit did not take).
class Keys {
 public:
  Keys(TestUnit& unit, const std::string& stem) : unit_(unit), stem_(stem) {}
  std::string Active() {
    const std::string file = stem_ + std::to_string(++dumps_) + ".txt";
    unit_.Control("menu dump " + file);
    if (!TEST_WaitFor([&] { return access(file.c_str(), F_OK) == 0; }, 60000)) return "";
    std::istringstream in(TEST_ReadFile(file));
    std::string line, last;
    while (std::getline(in, line))
      if (!line.empty()) last = line;
    unlink(file.c_str());
    trail_ += last + "\n";
    return last_ = last;
  }
  std::string Press(const std::string& key, const std::string& how = "") {
    const std::string before = Active();
    for (int t = 0; t < 3; t++) {
      unit_.Control("key tap " + key + how);
      trail_ += "  key " + key + how + "\n";
      if (TEST_WaitFor([&] { return Active() != before; }, 2000)) return last_;
    }
    return last_;
  }
  // Holds VIEW for the "Views" menu and walks it to TOP, then RIGHT and down to ENTRY; TRUE when
  // the active line names ENTRY (the caller's RIGHT then takes it).
  bool Walk(const std::string& top, const std::string& entry) {
    std::string a = Press("VIEW", " 1500");
    for (int k = 0; k < 8 && a.find("\t" + top + "\t") == std::string::npos; k++) a = Press("UP");
    if (a.find("\thot\t") == std::string::npos || a.find("\t" + top + "\t") == std::string::npos) return false;
    a = Press("RIGHT");
    for (int k = 0; k < 12 && a.find("\t" + entry + "\t") == std::string::npos; k++) a = Press("DOWN");
    return a.find("\tsub\t" + top + "\t" + entry + "\t") != std::string::npos;
  }
  const std::string& Trail() const { return trail_; }

 private:
  TestUnit& unit_;
  std::string stem_;
  int dumps_ = 0;
  std::string last_;
  std::string trail_;
};

// A snapshot once the condition holds in it: a snapshot every half second for at most two
// minutes (the sweep takes its time to cover the disc, however fast the snapshots come), each
// waiting for its file.
template <class F>
bool Snap(TestUnit& unit, const std::string& stem, TestPng* pPng, F&& ok) {
  for (int k = 0; k < 240; k++) {
    const std::string file = stem + std::to_string(k) + ".png";
    unit.Control(k == 0 ? "snap " + file : "wait 500\nsnap " + file);
    if (!TEST_WaitFor([&] { return TEST_ReadPng(file).width == 1024; }, 60000)) return false;
    *pPng = TEST_ReadPng(file);
    if (ok(*pPng)) return true;
  }
  return false;
}

// The disc of the 360 view: centre (511, 300), outer circle at radius 292 (the background right
// of it at x 980).
bool DiscShown(const TestPng& p) {
  const COLOR bg = p.at(980, 300);
  if (p.at(511, 4) != bg) return false;  // the status banner's box, bottom centre, has gone
  int edge = -1;
  for (int x = 979; x > 511 && edge < 0; x--)
    if (p.at(static_cast<U32>(x), 300) != bg) edge = x;
  return edge >= 803 && edge <= 805;
}

// How many pixels between radius 40 and 280 of the disc differ from the empty disc's.
U32 Changed(const TestPng& empty, const TestPng& p) {
  U32 n = 0;
  for (int y = 20; y <= 580; y++) {
    for (int x = 231; x <= 791; x++) {
      const double r = std::hypot(x - 511, y - 300);
      if (r < 40 || r > 280) continue;
      n += empty.at(static_cast<U32>(x), static_cast<U32>(y)) != p.at(static_cast<U32>(x), static_cast<U32>(y)) ? 1 : 0;
    }
  }
  return n;
}

double Luminance(COLOR c) {
  return 0.299 * ((c >> 11) & 31) * 255.0 / 31 + 0.587 * ((c >> 5) & 63) * 255.0 / 63 + 0.114 * (c & 31) * 255.0 / 31;
}

// The bank 14 m to starboard in a sweep of fRange metres (292 px): its top's slant range 14.4 m
// and its foot's 15.2 m; on each of the rows 100 px above and below the centre a strong pixel
// stands between them, give or take 10 px (the rows meet the bank a little farther out).
bool BankShown(const TestPng& p, float fRange) {
  const int near = 511 + static_cast<int>(14.4f / fRange * 292.0f) - 10;
  const int far = 511 + static_cast<int>(15.2f / fRange * 292.0f) + 10;
  if (far > 800) return false;
  for (int y : {200, 400}) {
    bool strong = false;
    for (int x = near; x <= far && !strong; x++)
      strong = Luminance(p.at(static_cast<U32>(x), static_cast<U32>(y))) > 150;
    if (!strong) return false;
  }
  return true;
}

TEST(SweepPlaybackRun, TheDemonstrationsRecordingDrawsTheSweepReachedByKeys) {
  const std::string board = TEST_FreshBoard("-sweep-playback");
  const std::string card = board + "-card";
  fs::remove_all(card);
  const fs::path build = fs::path(TEST_UnitBinary()).parent_path();
  fs::create_directories(card + "/RECORD");
  fs::copy(build / "generated/sonar/pod/RECORD", card + "/RECORD", fs::copy_options::recursive);
  ASSERT_TRUE(fs::exists(card + "/RECORD/R00001.DAT"));
  const std::string sim = board + "/usr/tolvin/SONARSIM";
  fs::create_directories(sim);
  const std::string makeSim = (build / "tools/make_sonarsim").string() + " " + sim + " --plain 315 --records 64";
  ASSERT_EQ(std::system((makeSim + " > /dev/null").c_str()), 0);
  const std::string script = board + ".sim.ctl";
  // As scripts/run gives the unit its transducer: once the sonar history has published the
  // stored one again.
  std::ofstream(script) << TEST_SimulatorScript() << "sd insert 0 " << card << "\nawait item CSD0 = 1 60000\n"
                        << "await log 60000 vRegisterDatabaseItems: update YST\nitem set SSTS 16\n";
  TestUnit unit(board, {}, {"TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_PACE=none"}, 900000);
  ASSERT_TRUE(unit.WaitForControl());
  ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("SSTS").u32 == 16u && unit.Item("YMSS").u32 == 2u; }, 120000))
      << unit.Tail();
  Keys keys(unit, board + "/dump");

  // The 360 view of the simulator: the disc, nothing swept.
  ASSERT_TRUE(keys.Walk("Sonar", "360 View")) << keys.Trail();
  keys.Press("RIGHT");
  ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CVEW").u32 == 24u; }, 60000)) << keys.Trail();
  TestPng empty;
  ASSERT_TRUE(Snap(unit, board + "/empty", &empty, DiscShown));
  // The sweep's range (the pod's pings listen to 30 m).
  const U32 bits = unit.Item("YASR").u32;
  float range = 0.0f;
  std::memcpy(&range, &bits, sizeof range);
  ASSERT_GE(range, 16.0f) << "the sweep's range leaves the bank out";
  EXPECT_FALSE(BankShown(empty, range));

  // The recording view, and RIGHT on the recording plays it.
  ASSERT_TRUE(keys.Walk("System", "Snapshot and Recording View")) << keys.Trail();
  keys.Press("RIGHT");
  ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CVEW").u32 == 155u; }, 60000)) << keys.Trail();
  unit.Control("key tap RIGHT");
  ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CCST").u32 == 11u; }, 120000)) << keys.Trail() << unit.Tail();

  // Back in the 360 view, the sweep draws what the pod saw.
  ASSERT_TRUE(keys.Walk("Sonar", "360 View")) << keys.Trail();
  keys.Press("RIGHT");
  ASSERT_TRUE(TEST_WaitFor([&] { return unit.Item("CVEW").u32 == 24u; }, 60000)) << keys.Trail();
  TestPng png;
  U32 changed = 0;
  EXPECT_TRUE(Snap(unit, board + "/swept", &png, [&](const TestPng& p) {
    changed = Changed(empty, p);
    return DiscShown(p) && changed > 40000 && BankShown(p, range);
  })) << "pixels changed in the disc: " << changed << "\n" << keys.Trail();

  EXPECT_EQ(unit.Stop(), 2) << unit.Tail();
}

}  // namespace
