// The running unit with the demonstration card: the 3D chart task starts and publishes its
// mailbox, and once the bird's-eye view is chosen over the card's terrain its layer draws from
// 3D terrain ("IBP3" 1); snapshots are taken until the near ground shows the elevation colour
// table's colours. "Exaggeration" in the view's hot menu (walked by the menu dump's active line)
// is then raised to 4; a long MARK saves a snapshot of the frozen screen with the 3D picture (the
// layer frozen and resumed through the task's mailbox), and the chart + bird's-eye view then
// shows the same ground in its left pane. Each step waits for its condition within a
// deadline of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "support/unit_run.h"
#include "support/unit_session.h"
#include "terrain/t_chart_3d_frame.h"

namespace {

// The share of the near ground (the lowest 120 rows of the picture between columns x0 and x1,
// every fourth pixel of every fourth row) whose colour is one of the colour table's, not black,
// within one step of each RGB565 channel (the ground's texels are filtered between neighbours).
double GroundInColourTable(const TestPng& p, const std::set<COLOR>& table, U32 x0, U32 x1) {
  if (p.width != 1024 || p.height != 600) return 0;
  U32 hits = 0, all = 0;
  for (U32 y = 4; y < 124; y += 4) {
    for (U32 x = x0; x < x1; x += 4) {
      const COLOR c = p.at(x, y);
      all++;
      if (c == 0) continue;
      const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
      bool found = false;
      for (int dr = -1; dr <= 1 && !found; dr++)
        for (int dg = -1; dg <= 1 && !found; dg++)
          for (int db = -1; db <= 1 && !found; db++) {
            const int R = r + dr, G = g + dg, B = b + db;
            if (R < 0 || R > 31 || G < 0 || G > 63 || B < 0 || B > 31) continue;
            found = table.count(static_cast<COLOR>((R << 11) | (G << 5) | B)) != 0;
          }
      if (found) hits++;
    }
  }
  return all == 0 ? 0 : static_cast<double>(hits) / all;
}

// The tab-separated fields of a menu dump's last line.
std::vector<std::string> ActiveFields(const std::string& dump) {
  std::string last;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) last = line;
  std::vector<std::string> f;
  std::istringstream fields(last);
  for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
  return f;
}

TEST(Chart3DRun, TheBirdsEyeViewDrawsTheCardsTerrain) {
  const std::string board = TEST_FreshBoard("-chart3d");
  T_CHART_3D_vBuildColorTable();
  std::set<COLOR> table;
  for (int i = 0; i < 65536; i++)
    if (T_CHART_3D_pColorTable()[i] != 0) table.insert(T_CHART_3D_pColorTable()[i]);
  enum { SPLASH, MAILBOX, VIEW44, GROUND44, MENU, MARK, VIEW47, GROUND47, DONE };
  int stage = SPLASH;
  double ground44 = 0, groundMark = 0, ground47 = 0;
  // A copy of the demonstration card: the snapshot is saved on it.
  const std::string card = board + "-card";
  std::filesystem::remove_all(card);
  std::filesystem::copy(DEMO_CARD, card, std::filesystem::copy_options::recursive);
  long long exaggeration = 0;
  int snaps = 0, keys = 0, unchanged = 0;
  std::string snap, lastActive;
  bool dumpAsked = false, termed = false;
  auto since = std::chrono::steady_clock::now();
  auto asked = since;
  const auto late = [&](int seconds) { return std::chrono::steady_clock::now() - since > std::chrono::seconds(seconds); };
  const auto to = [&](int next) {
    stage = next;
    since = std::chrono::steady_clock::now();
  };
  // Asks again every 500 ms.
  const auto every = [&](const std::string& ask) -> std::string {
    const auto now = std::chrono::steady_clock::now();
    if (now - asked < std::chrono::milliseconds(500)) return "";
    asked = now;
    return ask;
  };
  const auto items = [&] { return TEST_ReadFile(board + "/host/items.log"); };
  // The view chosen with the "view" verb, as the hot menu chooses one, again while it is not
  // shown (the view task replaces a view whose layer is not registered yet at the start).
  const auto view = [&](long long v, const std::string& also) -> std::string {
    const std::vector<long long> views = TEST_ItemValues(items(), "CVEW");
    const bool shown = !views.empty() && views.back() == v;
    return every(shown ? "item CVEW " + also + "\n" : "view " + std::to_string(v) + "\nitem CVEW " + also + "\n");
  };
  // A snapshot, then another once the last is whole; done(picture) says when to stop. The last
  // one is kept as name.png for a look.
  const auto shots = [&](const std::string& name, const std::function<bool(const TestPng&)>& done) -> std::string {
    if (!snap.empty()) {
      const TestPng p = TEST_ReadPng(snap);
      if (p.width != 1024 && !late(120)) return "";
      std::error_code ec;
      std::filesystem::rename(snap, board + "/" + name + ".png", ec);
      snap.clear();
      if (done(p)) return "";
    }
    snap = board + "/" + name + std::to_string(snaps++) + ".png";
    return "snap " + snap + "\n";
  };
  const auto next = [&](const std::string& log) -> std::string {
    switch (stage) {
      case SPLASH:
        for (const std::string& t : TEST_SplashTakesKeys())
          if (log.find(t) == std::string::npos) return "";
        to(MAILBOX);
        return TEST_SimulatorScript() + "sd insert 0 " + card + "\nawait item IPEN = 1 300000\n";
      case MAILBOX:
        if (items().find(" TC3D valid 40 ") == std::string::npos) return every("item TC3D\n");
        to(VIEW44);
        return "item set SNBS 17\nitem set SP3E 1\nitem set SP3O 1\nitem SPVT\n";
      case VIEW44:
        if (items().find(" IBP3 valid 1 ") == std::string::npos) return view(44, "IBP3");
        to(GROUND44);
        return "";
      case GROUND44:
        // Until the near ground shows the colour table (the picture fills in tile by tile), at
        // most 120 s.
        return shots("ground44", [&](const TestPng& p) {
          ground44 = GroundInColourTable(p, table, 64, 960);
          if (ground44 >= 0.6 || late(120)) to(MENU);
          return stage != GROUND44;
        });
      case MENU: {
        // The view's hot menu walked by its active line to "Exaggeration", raised until
        // "SPVT" reads 4, then closed.
        if (late(120)) {
          to(DONE);
          return "";
        }
        const std::vector<long long> spvt = TEST_ItemValues(items(), "SPVT");
        if (!spvt.empty()) exaggeration = spvt.back();
        // On a slow start the start view, registered late, takes the place of a view the list had
        // stepped on to; when that was view 44 the test's choice went with it: chosen again.
        const std::vector<long long> shown = TEST_ItemValues(items(), "CVEW");
        if (!shown.empty() && shown.back() != 44 && !dumpAsked) {
          to(VIEW44);
          return "";
        }
        if (!dumpAsked) {
          dumpAsked = true;
          return std::string(exaggeration < 4 ? "item SPVT\n" : "") + "item CVEW\nmenu dump " + board + "/menu.txt\n";
        }
        const std::string text = TEST_ReadFile(board + "/menu.txt");
        if (text.empty()) return "";
        std::filesystem::remove(board + "/menu.txt");
        dumpAsked = false;
        const std::vector<std::string> f = ActiveFields(text);
        std::string active;
        for (const std::string& field : f) active += field + " ";
        // A key not taken yet leaves the line as it was: look a few times before another.
        if (active == lastActive && ++unchanged < 4) return "";
        unchanged = 0;
        lastActive = active;
        std::string key;
        if (f.size() >= 2 && f[1] == "none") {
          if (exaggeration >= 4) {
            to(MARK);
            return "key tap MARK 3000\n";
          }
          key = "MENU";
        } else if (f.size() < 5 || f[1] != "hot" || exaggeration >= 4) {
          key = "EXIT";
        } else if (f[3] != "Exaggeration") {
          key = "DOWN";
        } else {
          // The line shows the value the key made before "SPVT" is read back: no key beyond 4.
          key = std::atoi(f[4].c_str()) >= 4 ? "EXIT" : "RIGHT";
        }
        if (++keys > 60) {
          to(DONE);
          return "";
        }
        return "key tap " + key + "\n";
      }
      case MARK: {
        // A long MARK: the view task freezes the 3D layer through the task's mailbox, the card
        // task saves the frozen screen (the 3D picture merged under the overlay), the freeze is
        // released. The chart + bird's-eye view's frames below come from the resumed task.
        const TestPng p = TEST_ReadPng(card + "/SNAPSHOT/S00001.PNG");
        if (p.width != 1024 && !late(60)) return "";
        groundMark = GroundInColourTable(p, table, 64, 960);
        to(VIEW47);
        return "";
      }
      case VIEW47:
        if (TEST_ItemValues(items(), "CVEW").empty() || TEST_ItemValues(items(), "CVEW").back() != 47 || !late(1))
          return view(47, "IBP3");
        to(GROUND47);
        return "";
      case GROUND47:
        // The chart + bird's-eye view: the left pane (half the screen) shows the same ground.
        return shots("ground47", [&](const TestPng& p) {
          ground47 = GroundInColourTable(p, table, 32, 480);
          if (ground47 >= 0.6 || late(120)) to(DONE);
          return stage != GROUND47;
        });
      default:
        if (termed) return "";
        termed = true;
        return "term\n";
    }
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {"TOLVIN_VSYNC_HZ=0"}, 600000);
  // On failure: the lines of the 3D task, the host control and the view changes.
  std::string lines;
  for (size_t at = 0, end; at < r.out.size(); at = end + 1) {
    end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(at, end - at);
    for (const char* key : {"T_CHART_3D", "3D chart", "host control", "CVEW"})
      if (line.find(key) != std::string::npos) {
        lines += line + "\n";
        break;
      }
  }
  std::ofstream(board + "/unit.log") << r.out;  // kept for a look beside the snapshots
  EXPECT_EQ(stage, DONE) << lines;
  // Most of the near ground in the colour table's colours (the rest: the overlay's grid lines
  // and texts).
  EXPECT_GE(ground44, 0.6) << "see " << board << "/ground44.png";
  // The hot menu's "Exaggeration" reached and raised (the task redraws with it; the simulated
  // boat moves meanwhile, so the picture is not compared).
  EXPECT_EQ(exaggeration, 4) << "last menu line: " << lastActive;
  // The snapshot of a long MARK holds the 3D picture too.
  EXPECT_GE(groundMark, 0.6) << "see " << card << "/SNAPSHOT/S00001.PNG";
  EXPECT_GE(ground47, 0.6) << "see " << board << "/ground47.png";
  EXPECT_NE(r.out.find("[357]T_CHART_3D_vMain: LWP ID"), std::string::npos);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

}  // namespace
