// The unit as radar master in the simulator: the pulse simulation warms up and transmits by
// itself, the radar view is among the views, and once a whole turn has been replayed the
// radar pane on the screen is the picture radarpic draws from the same recording.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

std::string Tools(void) {
  const std::string unit = TEST_UnitBinary();
  return unit.substr(0, unit.rfind('/') + 1);
}

// Pixels of the radar pane (inside the outer ring, above the simulation banner, away from the
// data boxes at the top left) where the snapshot differs from the reference.
int Differences(const TestPng& snap, const TestPng& ref) {
  int n = 0;
  for (U32 y = 40; y < 600; ++y)
    for (U32 x = 0; x < 1024; ++x) {
      if (x < 230 && y > 380) continue;
      if (std::hypot(static_cast<double>(x) - 512, static_cast<double>(y) - 300) > 296) continue;
      n += snap.at(x, y) != ref.at(x, y);
    }
  return n;
}

// The state and value of the item's last line in the board's item log ("valid 1"; "" when none).
std::string LastItem(const std::string& board, const std::string& id) {
  const std::string log = TEST_ReadFile(board + "/host/items.log");
  const std::string key = " " + id + " ";
  const size_t at = log.rfind(key);
  if (at == std::string::npos) return "";
  const size_t end = log.find('\n', at);
  if (end == std::string::npos) return "";  // the line is still being written
  std::string rest = log.substr(at + key.size(), end - at - key.size());
  const size_t blank = rest.find(' ', rest.find(' ') + 1);
  return blank == std::string::npos ? rest : rest.substr(0, blank);
}

TEST(RadarSimRun, TheRadarViewShowsTheRecordedTurn) {
  const std::string board = TEST_FreshBoard("-radar");
  const std::string work = board + "/usr/tolvin";
  std::filesystem::create_directories(work);
  const std::string recording = Tools() + "generated/radar/RadarRecording";
  ASSERT_TRUE(std::filesystem::exists(recording)) << recording;
  std::filesystem::copy_file(recording, work + "/RadarRecording");
  std::filesystem::create_directories(board + "/host");
  const std::string reference = board + "/host/reference.png";
  const std::string cmd = Tools() + "tools/radarpic " + recording + " " + reference + " > " + board + "/host/radarpic.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_NE(TEST_ReadFile(board + "/host/radarpic.txt").find("records 256 spokes 1024 model 6 range 3 rings 3"),
            std::string::npos);
  const TestPng ref = TEST_ReadPng(reference);
  ASSERT_EQ(ref.width, 1024u);

  int stage = 0, snaps = 0, lastDifferences = -1;
  std::string snapFile;
  const std::string dumpFile = board + "/host/menus.txt", dumpFile2 = board + "/host/menus2.txt";
  const std::string boxesFile = board + "/host/boxes.png";
  std::chrono::steady_clock::time_point menuOpened{}, upAt{}, askedAt{};
  int ups = 0;
  bool noCursor = false;
  int menuSteps = 0, unchanged = 0;
  std::string walked, previous;  // the hot menu's active lines; the row DOWN was last pressed on
  auto next = [&](const std::string&) -> std::string {
    switch (stage) {
      case 0:
        stage = 1;
        return TEST_SimulatorStartScript() +
               "await item SVRD = 1 120000\nawait item SVRC = 1 120000\nawait item IRDR = 9 120000\nitem IRDR\n"
               // radarpic draws no navigation overlay: the boat's track is left out of the pane
               "item set SRWO 0\nitem set SRAO 0\n";
      case 1:
        // The radar view is chosen by its item, as the view keys write it (VIEW taps race the
        // view task's own replacement of a view at the start).
        if (TEST_ReadFile(board + "/host/items.log").find("IRDR") == std::string::npos) return "";
        stage = 2;
        return "view 160\nawait item CVEW = 160 60000\nitem CVEW\n";
      case 2:
        if (!snapFile.empty()) {
          const TestPng snap = TEST_ReadPng(snapFile);
          if (snap.width == 0) return "";  // not written yet
          lastDifferences = Differences(snap, ref);
          if (lastDifferences == 0) {
            // The cursor at the boat one pixel up: UP, asked for "ICAC" until it is 1.
            stage = 7;
            upAt = std::chrono::steady_clock::now();
            ups = 1;
            return "key tap UP\nitem ICAC\n";
          }
        }
        if (snaps >= 400) {
          stage = 9;
          return "term\n";
        }
        snapFile = board + "/host/radar-" + std::to_string(++snaps) + ".png";
        // Chosen again now and then, should the start have put another view up meanwhile.
        return (snaps % 50 == 0 ? "view 160\n" : "") + std::string("snap ") + snapFile + "\n";
      case 7: {
        // A note of the start (the linked motor's) may take the first UP: UP again while "ICAC"
        // stays 0 for 3 s, at most five times. Then a marker at the cursor with INFO, the cursor
        // off, the hot menu opened.
        const auto now = std::chrono::steady_clock::now();
        if (LastItem(board, "ICAC") == "valid 1") {
          stage = 3;
          return "item ICPX ICPY\nkey tap INFO\n"
                 "await item CRV1 < 1148829696 20000\nitem CRV1\nkey tap EXIT\nawait item ICAC = 0 20000\n"
                 "item ICAC\nkey tap MENU\nmenu dump " + dumpFile + "\n";
        }
        if (now - upAt < std::chrono::milliseconds(3000)) {
          if (now - askedAt < std::chrono::milliseconds(250)) return "";
          askedAt = now;
          return "item ICAC\n";
        }
        if (ups >= 5) {
          noCursor = true;
          stage = 9;
          return "term\n";
        }
        ups++;
        upAt = now;
        return "key tap UP\nitem ICAC\n";
      }
      case 3: {
        // The hot menu walked by its active line to "Stop Radar Transmission" (a linked motor's
        // rows may come first), DOWN once the last step showed; RIGHT runs it (the menu takes
        // sideways keys only 500 ms after it opened or moved).
        if (!std::filesystem::exists(dumpFile)) return "";
        const std::string active = TEST_LastLine(TEST_ReadFile(dumpFile));
        const std::vector<std::string> f = TEST_TabFields(active);
        walked += active + "\n";
        if (f.size() < 4 || f[1] != "hot" || f[3] != "Stop Radar Transmission") {
          if (++menuSteps > 40) {
            stage = 9;
            return "term\n";
          }
          std::filesystem::remove(dumpFile);
          menuOpened = {};
          // A DOWN not taken yet leaves the row as it was: looked at a few times before DOWN again.
          const bool move = f.size() >= 4 && f[1] == "hot" && (f[3] != previous || ++unchanged >= 4);
          if (!move) return "menu dump " + dumpFile + "\n";
          previous = f[3];
          unchanged = 0;
          return "key tap DOWN\nmenu dump " + dumpFile + "\n";
        }
        if (menuOpened == std::chrono::steady_clock::time_point{}) menuOpened = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - menuOpened < std::chrono::milliseconds(800)) return "";
        stage = 4;
        return "key tap RIGHT\nawait item CRXM = 0 20000\nitem CRXM\nmenu dump " + dumpFile2 + "\n";
      }
      case 4:
        if (!std::filesystem::exists(dumpFile2)) return "";
        stage = 5;
        return "key tap EXIT\nitem set SRWO 1\nsnap " + boxesFile + "\n";
      case 5: {
        const TestPng snap = TEST_ReadPng(boxesFile);
        if (snap.width == 0) return "";
        stage = 6;
        return "term\n";
      }
      default:
        return "";
    }
  };
  ChildResult r = TEST_RunUnitDriven(board, next, {"TOLVIN_RADAR_MASTER=1", "TOLVIN_VSYNC_HZ=0"}, 400000);
  if (FILE* log = std::fopen((board + "/host/unit.log").c_str(), "w")) {  // kept for a failed run
    std::fwrite(r.out.data(), 1, r.out.size(), log);
    std::fclose(log);
  }
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "");
  EXPECT_GE(stage, 2) << "the radar view was not reached";
  EXPECT_EQ(lastDifferences, 0) << "the radar pane never matched radarpic's picture; last difference "
                                << lastDifferences << " pixels after " << snaps << " snapshots";
  EXPECT_FALSE(noCursor) << "UP never made the cursor active (" << ups << " taps)";
  EXPECT_EQ(stage, 6);
  // The cursor: active at the centre column, one pixel above the centre row; then off.
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  EXPECT_NE(items.find("ICAC valid 1 "), std::string::npos) << items;
  EXPECT_NE(items.find("ICPY valid 301 "), std::string::npos) << items;
  EXPECT_NE(items.find("ICAC valid 0 "), std::string::npos) << items;
  EXPECT_NE(items.find("CRV1 valid"), std::string::npos) << items;
  // The hot menu of the radar view is open, with marker 2 to create now that marker 1 is placed.
  const std::string menus = TEST_ReadFile(dumpFile);
  EXPECT_NE(menus.find("\nactive\thot\t160/1\tStop Radar Transmission"), std::string::npos) << menus << walked;
  EXPECT_NE(menus.find("hot\t160/1\t103\taction\t-\tCreate EBL/VRM2"), std::string::npos) << menus;
  EXPECT_NE(menus.find("hot\t160/1\t100\tselection_box\tCRRG\tRange"), std::string::npos) << menus;
  // "Stop Radar Transmission" run from the hot menu: "CRXM" off and the start entries back.
  EXPECT_NE(items.find("CRXM valid 0 "), std::string::npos) << items;
  const std::string menus2 = TEST_ReadFile(dumpFile2);
  EXPECT_NE(menus2.find("hot\t160/1\t92\taction\t-\tStart Transmission"), std::string::npos) << menus2;
  EXPECT_EQ(menus2.find("hot\t160/1\t94\taction\t-\tStop Radar Transmission"), std::string::npos) << menus2;
  // The readout boxes in both bottom corners: one background between the text lines, and marker
  // 1's band over the stacked pair on the left.
  const TestPng boxes = TEST_ReadPng(boxesFile);
  ASSERT_EQ(boxes.width, 1024u);
  EXPECT_NE(boxes.at(1015, 20), 0) << "the range box";
  EXPECT_EQ(boxes.at(1015, 20), boxes.at(900, 20));
  EXPECT_NE(boxes.at(20, 20), 0) << "the gain box";
  EXPECT_EQ(boxes.at(20, 20), boxes.at(100, 20));
  EXPECT_EQ(boxes.at(10, 44 + 49), 0x6E7E) << "marker 1's band";
}

}  // namespace
