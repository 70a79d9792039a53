// The running unit with the demonstration card: the 3D chart task starts and publishes its
// mailbox, and once the bird's-eye view is chosen over the card's terrain its layer draws from
// 3D terrain ("IBP3" 1), and snapshots are taken until the near ground shows the elevation
// colour table's colours. Each step waits for its condition, asked again every 500 ms, within
// the run's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/unit_run.h"
#include "support/unit_session.h"
#include "terrain/t_chart_3d_frame.h"

namespace {

// The share of the near ground (the lowest 120 rows of the picture, every fourth pixel of every
// fourth row) whose colour is one of the colour table's, not black, within one step of each
// RGB565 channel (the ground's texels are filtered between neighbours).
double GroundInColourTable(const TestPng& p, const std::set<COLOR>& table) {
  if (p.width != 1024 || p.height != 600) return 0;
  U32 hits = 0, all = 0;
  for (U32 y = 4; y < 124; y += 4) {
    for (U32 x = 64; x < 960; x += 4) {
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

TEST(Chart3DRun, TheBirdsEyeViewDrawsTheCardsTerrain) {
  const std::string board = TEST_FreshBoard("-chart3d");
  T_CHART_3D_vBuildColorTable();
  std::set<COLOR> table;
  for (int i = 0; i < 65536; i++)
    if (T_CHART_3D_pColorTable()[i] != 0) table.insert(T_CHART_3D_pColorTable()[i]);
  double ground = 0;
  int snaps = 0;
  std::string snap;
  auto since = std::chrono::steady_clock::now();
  int stage = 0;
  auto asked = std::chrono::steady_clock::now();
  // The items' log holds the line; else ask again every 500 ms.
  const auto item = [&](const std::string& want, const std::string& ask, const std::string& then) -> std::string {
    if (TEST_ReadFile(board + "/host/items.log").find(want) != std::string::npos) {
      stage++;
      return then;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - asked < std::chrono::milliseconds(500)) return "";
    asked = now;
    return ask;
  };
  const auto next = [&](const std::string& log) -> std::string {
    switch (stage) {
      case 0:
        for (const std::string& t : TEST_SplashTakesKeys())
          if (log.find(t) == std::string::npos) return "";
        stage = 1;
        return TEST_SimulatorScript() + "sd insert 0 " + DEMO_CARD + "\nawait item IPEN = 1 300000\n";
      case 1:
        return item(" TC3D valid 40 ", "item TC3D\n", "item set SNBS 17\nitem set SP3E 1\nitem set SP3O 1\n");
      case 2: {
        // The view is chosen by writing "CVEW" as the view keys do, again while it is not shown
        // (the view task replaces a view whose layer is not registered yet at the start).
        const std::vector<long long> views = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "CVEW");
        const bool shown = !views.empty() && views.back() == 44;
        since = std::chrono::steady_clock::now();
        return item(" IBP3 valid 1 ", shown ? "item CVEW IBP3\n" : "item set CVEW 44\nitem CVEW IBP3\n", "");
      }
      case 3: {
        // Snapshots until the near ground shows the colour table (the picture fills in tile by
        // tile), at most 120 s; the last one is kept for a look.
        const bool late = std::chrono::steady_clock::now() - since > std::chrono::seconds(120);
        if (!snap.empty() && TEST_ReadPng(snap).width != 1024 && !late) return "";
        if (!snap.empty()) {
          ground = GroundInColourTable(TEST_ReadPng(snap), table);
          std::error_code ec;
          std::filesystem::rename(snap, board + "/ground.png", ec);
          snap.clear();
        }
        if (ground >= 0.6 || late) {
          stage = 4;
          return "term\n";
        }
        snap = board + "/ground" + std::to_string(snaps++) + ".png";
        return "snap " + snap + "\n";
      }
      default:
        return "";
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
  std::ofstream(board + "/unit.log") << r.out;  // kept for a look beside the snapshot
  EXPECT_EQ(stage, 4) << lines;
  // Most of the near ground in the colour table's colours (the rest: the overlay's grid lines).
  EXPECT_GE(ground, 0.6) << "see " << board << "/ground.png";
  EXPECT_NE(r.out.find("[357]T_CHART_3D_vMain: LWP ID"), std::string::npos);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

}  // namespace
