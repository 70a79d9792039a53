// The menus in the running unit (simulator), walked by the keys with every step chosen from the
// "menu dump" verb's "active" line, never from a counted number of presses:
// - every selector and slider of "Setup", and one of each other tab that has one, set to
//   another value, the unit ended with "term" and started again on the same board: every value
//   is kept;
// - 200 sideways taps over the main menu's tabs, left and right in runs of changing length,
//   each as fast as the key layer takes it: the menu stands on the tab the count gives.
// Both in the same sessions of the unit (a start to the simulator is the costly part).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

std::vector<std::string> s_lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The menus of one running unit, read through "menu dump" and moved through "key tap".
class MenuWalk {
 public:
  MenuWalk(TestUnit& unit, const std::string& stem) : unit_(unit), stem_(stem) {}

  // The whole dump now ("" when none came).
  std::string Dump() {
    const std::string file = stem_ + std::to_string(++dumps_) + ".txt";
    unit_.Control("menu dump " + file);
    if (!TEST_WaitFor([&] { return access(file.c_str(), F_OK) == 0; }, 60000)) return "";
    const std::string text = TEST_ReadFile(file);
    unlink(file.c_str());
    return text;
  }
  // The fields of the "active" line.
  std::vector<std::string> Active() {
    const std::vector<std::string> lines = s_lines(Dump());
    last_ = lines.empty() ? std::vector<std::string>{} : TEST_TabFields(lines.back());
    trail_ += (lines.empty() ? std::string("(no dump)") : lines.back()) + "\n";
    return last_;
  }
  // The network's source question ("2D Sonar Source not found." ...) takes the keys while it is
  // shown and is no menu: the dump's active line names it ("question"). It is answered "No"
  // (LEFT), which keeps everything as it is.
  bool Question() const { return last_.size() >= 2 && last_[1] == "question"; }
  void AnswerQuestions() {
    for (int i = 0; i < 8 && Question(); i++) {
      const std::vector<std::string> shown = last_;
      unit_.Control("key tap LEFT");
      trail_ += "  key LEFT (no to the question)\n";
      TEST_WaitFor([&] { return Active() != shown; }, 5000);
    }
  }
  // Taps key and reads the line until it changed. A key the menu ignores by its own rule (a
  // sideways key within half a second of an up or down move) leaves the line as it was: after
  // two seconds without a change the key goes again. Never sooner, so that a key the menu has
  // simply not handled yet is not given twice. A question that came up is answered first; the
  // key goes again when the question took it.
  std::vector<std::string> Press(const std::string& key, int taps = 3) {
    if (last_.empty()) Active();
    AnswerQuestions();
    const std::vector<std::string> before = last_;
    for (int t = 0; t < taps; t++) {
      unit_.Control("key tap " + key);
      trail_ += "  key " + key + "\n";
      TEST_WaitFor([&] { return Active() != before; }, 2000);
      AnswerQuestions();
      if (last_ != before) return last_;
    }
    return last_;
  }
  bool Closed() const { return !last_.empty() && last_.back() == "none"; }
  bool OnMain() const { return last_.size() >= 5 && last_[1] == "main"; }
  // The main menu on tab, its tab strip focused.
  bool ToTab(const std::string& tab, const std::vector<std::string>& tabs) {
    int moves = 0;  // a tab the user mode hides is passed over by the strip
    for (int step = 0; step < 80 && moves <= static_cast<int>(tabs.size()); step++) {
      if (last_.empty()) Active();
      if (!OnMain()) {
        Press(Closed() || (last_.size() > 1 && last_[1] == "hot") ? "MENU" : "EXIT");
      } else if (last_[3] != "-") {
        Press("UP");
      } else if (last_[2] != tab) {
        // The shorter way round the strip.
        const auto here = std::find(tabs.begin(), tabs.end(), last_[2]);
        const auto there = std::find(tabs.begin(), tabs.end(), tab);
        if (there == tabs.end()) return false;
        const long d = (there - here + static_cast<long>(tabs.size())) % static_cast<long>(tabs.size());
        Press(d <= static_cast<long>(tabs.size()) / 2 ? "RIGHT" : "LEFT");
        moves++;
      } else {
        return true;
      }
    }
    return false;
  }
  // From the tab strip of the shown tab down to the row titled title; FALSE when the list ends
  // without it (a row the user mode or the unit's equipment does not show).
  bool ToRow(const std::string& title) {
    for (int step = 0; step < 60; step++) {
      if (!OnMain()) return false;
      if (last_[3] == title) return true;
      if (step > 0 && last_[3] == "-") return false;  // round the list back to the strip
      Press("DOWN");
    }
    return false;
  }
  // Closes every menu.
  bool Close() {
    for (int step = 0; step < 20 && !Closed(); step++) Press("EXIT");
    return Closed();
  }
  const std::vector<std::string>& Last() const { return last_; }
  const std::string& Trail() const { return trail_; }

 private:
  TestUnit& unit_;
  std::string stem_;
  int dumps_ = 0;
  std::vector<std::string> last_;
  std::string trail_;
};

struct Row {
  std::string tab, kind, item, title;
};

std::vector<Row> s_rows(const std::string& dump) {
  std::vector<Row> rows;
  for (const std::string& line : s_lines(dump)) {
    const std::vector<std::string> f = TEST_TabFields(line);
    if (f.size() == 6 && f[0] == "main") rows.push_back({f[1], f[3], f[4], f[5]});
  }
  return rows;
}

std::vector<std::string> s_tabs(const std::string& dump) {
  std::vector<std::string> tabs;
  for (const std::string& line : s_lines(dump)) {
    const std::vector<std::string> f = TEST_TabFields(line);
    if (f.size() == 3 && f[0] == "tab") tabs.push_back(f[2]);
  }
  return tabs;
}

// The transducer itself (choosing another one starts the sonar over).
bool s_bTransducerChoice(const std::string& item) { return item == "SSTS"; }

bool s_bValueKind(const std::string& kind) { return kind == "selection_box" || kind.rfind("slider", 0) == 0; }

// The settings-file slot of an "S" id and the stored value there (-1 when not stored).
long long s_storedValue(const std::string& board, const std::string& id) {
  static const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (id.size() != 4 || id[0] != 'S') return -1;
  long slot = 0;
  for (int i = 1; i < 4; i++) {
    const size_t d = digits.find(id[static_cast<size_t>(i)]);
    if (d == std::string::npos) return -1;
    slot = slot * 36 + static_cast<long>(d);
  }
  const std::string entries = TEST_ReadFile(board + "/usr/tolvin/nvr_entries.dat");
  const std::string bits = TEST_ReadFile(board + "/usr/tolvin/nvr_statbit.dat");
  const size_t at = static_cast<size_t>(slot) * 4;
  const size_t bit = static_cast<size_t>(slot);
  if (entries.size() < at + 4 || bits.size() < bit / 8 + 1) return -1;
  if ((static_cast<unsigned char>(bits[bit / 8]) >> (bit % 8) & 1) == 0) return -1;
  unsigned long long v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<unsigned char>(entries[at + static_cast<size_t>(i)]);
  return static_cast<long long>(v);
}

// The saved setting behind a menu's item: the item itself, the depth units' saved twin, the
// user mode's saved choice.
std::string s_savedId(const std::string& item) {
  if (item == "YUDP") return "SUDP";
  if (item == "CUSR") return "SUSR";
  if (item.size() == 4 && item[0] == 'Y') return "S" + item.substr(1);
  return item;
}

// The simulator with the plain recording in the unit's storage (a 2D source, so no "source not
// found" question stops the keys), once the simulated GPS is detected (the chart and
// navigation rows are there then).
std::unique_ptr<TestUnit> s_start(const std::string& board) {
  const std::string tools = std::filesystem::path(TEST_UnitBinary()).parent_path() / "tools";
  const std::string sim = board + "/usr/tolvin/SONARSIM";
  if (!std::filesystem::exists(sim + "/DIREV2.SON")) {
    std::filesystem::create_directories(sim);
    EXPECT_EQ(std::system((tools + "/make_sonarsim " + sim + " --plain 315 --records 64 > /dev/null").c_str()), 0);
  }
  // The FIFO of an earlier start is not the new unit's reader.
  std::filesystem::remove(board + "/host/ctl");
  const std::string script = board + ".sim.ctl";
  FILE* f = fopen(script.c_str(), "w");
  const std::string text = TEST_SimulatorScript() + "await log 120000 T_NAV_vHandleGPSDetected: GPS detected\n";
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  auto unit = std::make_unique<TestUnit>(board, std::vector<std::string>{},
                                         std::vector<std::string>{"TOLVIN_SCRIPT=" + script, "TOLVIN_SONAR_PACE=none"}, 900000);
  EXPECT_TRUE(unit->WaitForControl());
  // The reader answers once its script has ended: the unit is in the simulator then.
  EXPECT_TRUE(TEST_WaitFor([&] { return unit->Item("CCST", 60000).u32 == 4u; }, 600000));
  return unit;
}

// 200 sideways taps over the main menu's tabs, in runs of changing length, each as fast as the
// key layer takes it: the menu stands on the tab the count gives. Only the tab strip moves, so
// the unit's settings are as they were.
void s_sidewaysTapsOverTheTabs(TestUnit& unit, const std::string& stem) {
  MenuWalk walk(unit, stem);
  const std::vector<std::string> tabs = s_tabs(walk.Dump());
  ASSERT_GE(tabs.size(), 3u);
  walk.Active();
  walk.AnswerQuestions();
  ASSERT_TRUE(walk.ToTab(tabs[0], tabs)) << walk.Trail();
  // One step right, by the dump, proves the strip moves to the next tab and ends the menu's
  // guard time after its opening.
  ASSERT_EQ(walk.Press("RIGHT")[2], tabs[1]) << walk.Trail();
  // 200 taps in runs of 1, 2, 3, 4 and 5 alternating right and left, all in one go.
  long position = 1;
  std::string keys;
  int taps = 0;
  bool right = false;
  for (int run = 1; taps < 200; run = run % 5 + 1, right = !right) {
    for (int i = 0; i < run && taps < 200; i++, taps++) {
      keys += std::string("key tap ") + (right ? "RIGHT" : "LEFT") + " 0\n";
      position += right ? 1 : -1;
    }
  }
  const long n = static_cast<long>(tabs.size());
  const std::string expected = tabs[static_cast<size_t>(((position % n) + n) % n)];
  // The host-control reader takes the dump only after the last tap was scanned; the menu task
  // has the taps in its mailbox by then, so the line has settled a look or two later.
  const std::string settled = stem + "settled.txt";
  unit.Control(keys + "menu dump " + settled);
  ASSERT_TRUE(TEST_WaitFor([&] { return access(settled.c_str(), F_OK) == 0; }, 300000));
  unlink(settled.c_str());
  walk.Active();
  walk.Active();
  EXPECT_EQ(walk.Active()[2], expected) << walk.Trail();
}

// One session of the unit for both checks: the taps first, since they leave every setting as it
// was, then every setting changed and the unit started again.
TEST(MenuSettingsRun, SidewaysTapsAreEachTakenOnceAndEverySettingSurvivesARestart) {
  const std::string board = TEST_FreshBoard("-menu-settings");
  auto unit = s_start(board);
  {
    SCOPED_TRACE("sideways taps over the tabs");
    s_sidewaysTapsOverTheTabs(*unit, board + "/taps");
  }
  MenuWalk walk(*unit, board + "/dump");
  // The menus as registered once the start has settled: the sonar's mirrored rows ("Units -
  // Depth" among them) come with the sonar's own start, which may end after the simulator's.
  std::string dump;
  EXPECT_TRUE(TEST_WaitFor([&] {
    dump = walk.Dump();
    return dump.find("\tYUDP\t") != std::string::npos;
  }, 120000)) << dump;
  const std::vector<Row> rows = s_rows(dump);
  const std::vector<std::string> tabs = s_tabs(dump);
  ASSERT_FALSE(rows.empty()) << dump;

  // "Setup": every selector and slider, the user mode last (the unit starts in the advanced
  // mode, which shows every row and the advanced "Alarms" tab).
  // Left out: "Language", which asks for a confirmation; "Demonstration", whose demonstration
  // takes the keys over (it is one of the settings saved in every run state); "Sonar", since a
  // start with the sonar disabled sets sonar settings back (an open fault, see the closing note).
  std::vector<Row> targets;
  for (const Row& r : rows) {
    if (r.tab == "Setup" && s_bValueKind(r.kind) && r.item != "SLNG" && r.item != "SDEN" && r.item != "SSEN") {
      targets.push_back(r);
    }
  }
  ASSERT_FALSE(targets.empty()) << dump;
  std::stable_partition(targets.begin(), targets.end(), [](const Row& r) { return r.item != "CUSR"; });
  const Row userMode = targets.back();
  if (userMode.item == "CUSR") targets.pop_back();
  // One of each other tab: its first selector or slider that the unit shows, never the
  // transducer itself (which would start the sonar over). The sonar's display frequencies are
  // among them: the transducer found again at the next start keeps them.
  std::set<std::string> others;
  for (const Row& r : rows) {
    if (r.tab != "Setup" && s_bValueKind(r.kind) && !s_bTransducerChoice(r.item) && r.item != "-") {
      others.insert(r.tab);
    }
  }

  std::map<std::string, std::string> changed;  // item -> the value text shown after the change
  std::vector<std::string> notShown;
  auto change = [&](const Row& r) -> bool {
    if (!walk.ToTab(r.tab, tabs) || !walk.ToRow(r.title)) return false;
    const std::string before = walk.Last()[4];
    std::vector<std::string> after = walk.Press("RIGHT");
    if (after.size() >= 5 && after[3] == r.title && after[4] == before) after = walk.Press("LEFT");
    // On a loaded machine a key the menu took after the two seconds was given again: on a
    // two-choice row the second one turns the value back. The line has settled a look or two
    // later; a value back where it was is changed again.
    for (int again = 0; again < 3; again++) {
      walk.Active();
      after = walk.Active();
      // The start's question may come up just after the key was taken: answered, the menu shows again.
      if (walk.Question()) {
        walk.AnswerQuestions();
        after = walk.Last();
      }
      if (!(after.size() >= 5 && after[3] == r.title && after[4] == before)) break;
      after = walk.Press("RIGHT");
    }
    EXPECT_TRUE(after.size() >= 5 && after[3] == r.title && after[4] != before) << r.title << "\n" << walk.Trail();
    if (after.size() >= 5) changed[r.item] = after[4];
    std::printf("%s > %s: %s -> %s\n", r.tab.c_str(), r.title.c_str(), before.c_str(),
                after.size() >= 5 ? after[4].c_str() : "?");
    return true;
  };
  // A row is tried again once when its first try met a question of the start (the sonar source
  // question takes the keys until it is answered).
  for (const Row& r : targets) {
    if (!change(r) && !change(r)) notShown.push_back(r.title);
  }
  for (const std::string& tab : others) {
    bool done = false;
    for (const Row& r : rows) {
      if (done || r.tab != tab || !s_bValueKind(r.kind) || s_bTransducerChoice(r.item) || r.item == "-") {
        continue;
      }
      done = change(r);
    }
    if (!done) notShown.push_back("(tab " + tab + ")");
  }
  if (userMode.item == "CUSR" && !change(userMode)) notShown.push_back(userMode.title);
  ASSERT_TRUE(walk.Close()) << walk.Trail();
  ASSERT_TRUE(changed.count("YUDP")) << walk.Trail();
  EXPECT_GE(changed.size(), 15u) << walk.Trail();

  std::map<std::string, TestItem> set;
  for (const auto& [item, text] : changed) set[item] = unit->Item(item);
  // The settings file holds each saved twin once the settings task saved: without waiting ten
  // minutes.
  std::string unsaved;
  EXPECT_TRUE(TEST_WaitFor(
      [&] {
        unsaved.clear();
        for (const auto& [item, value] : set) {
          const std::string saved = s_savedId(item);
          if (saved[0] != 'S') continue;
          if (s_storedValue(board, saved) != static_cast<long long>(value.u32)) unsaved += saved + " ";
        }
        return unsaved.empty();
      },
      120000))
      << "not in the settings file: " << unsaved;

  // A sonar control ("Y") shows its saved twin once a source pings its kinds: the twin is what
  // must be kept. The temperature settings are set back to
  // their defaults whenever the simulator starts (the water temperature task's rule for the
  // simulation states), so a restart into the simulator cannot keep them.
  std::map<std::string, TestItem> kept;
  for (const auto& [item, value] : set) {
    if (item == "SUTE" || item == "SCAT" || item == "SCAX") continue;
    // The 360 retract alarm speed is set back to its default at every start (a stored speed
    // alarm is not kept on purpose).
    if (item == "SSAS") continue;
    kept[item[0] == 'Y' ? s_savedId(item) : item] = item[0] == 'Y' ? unit->Item(s_savedId(item)) : value;
  }
  EXPECT_EQ(unit->Stop(), 2) << unit->Tail();
  EXPECT_EQ(TEST_FailedScriptSteps(unit->Result().out), "");
  unit.reset();

  auto again = s_start(board);
  for (const auto& [item, value] : kept) {
    const TestItem now = again->Item(item);
    EXPECT_TRUE(now.valid) << item;
    EXPECT_EQ(now.u32, value.u32) << item << " was not kept";
  }
  // The menu shows the kept depth units too.
  MenuWalk back(*again, board + "/again");
  back.Active();
  ASSERT_TRUE(back.ToTab("Setup", tabs) && back.ToRow("Units - Depth")) << back.Trail();
  EXPECT_EQ(back.Last()[4], changed["YUDP"]);
  EXPECT_EQ(again->Stop(), 2) << again->Tail();
  EXPECT_EQ(TEST_FailedScriptSteps(again->Result().out), "");
  for (const std::string& title : notShown) std::printf("not shown in this unit: %s\n", title.c_str());
}

}  // namespace
