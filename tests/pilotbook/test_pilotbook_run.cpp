// The running unit (simulator) with a card of our own pilot-book pages in slot 0: the card brings
// "IPPB" and the home page; with "Chart/Pilot Book View" visible ("SVCH"), view 50 with its right
// pane active shows the page beside the chart; cursor east selects the first link, GO TO follows
// it, cursor west twice selects Home and GO TO goes back to the index.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

TEST(PilotBookRun, TheCardsPagesBesideTheChartFollowALinkAndGoHome) {
  const std::string board = TEST_FreshBoard("-pilotbook-run");
  const std::string card = board + "/card";
  const std::string snap = board + "/pilotbook.png";
  std::filesystem::create_directories(card + "/VENDOR/CHARTS/PB");
  for (const char* page : {"index.pbp", "1.pbp", "2.pbp", "3.pbp"})
    std::filesystem::copy_file(std::string(TOLVIN_SOURCE_DIR) + "/assets/pilotbook/" + page,
                               card + "/VENDOR/CHARTS/PB/" + page);
  const std::string index = "pilot book: showing file:///mnt/mmc0/vendor/charts/pb/index.pbp";
  enum { START, PAGES, DONE } phase = START;
  auto next = [&](const std::string& out) -> std::string {
    switch (phase) {
      case START:
        for (const std::string& text : TEST_SplashTakesKeys())
          if (out.find(text) == std::string::npos) return "";
        phase = PAGES;
        // The card brings "IPPB" and the home page. "SVCH" is the view's "Visible" setting
        // (what its row in the "Views" tab writes). View 50 with its right pane active: the
        // browser takes the keys and the pane shows the page's background (0x3A08).
        return TEST_SimulatorStartScript() + "sd insert 0 " + card + "\nawait item IPPB = 1 120000\n" +
               "await log 120000 " + index + "\nitem set SVCH 1\nawait item SVCH = 1 30000\n" +
               "view 50\nawait item CVEW = 50 30000\nitem set CVAS 3\nawait log 30000 pilot book: keys taken\n"
               "await pixel 768 300 0x3A08 60000\nsnap " + snap + "\n"
               "key tap RIGHT\nkey tap GOTO\n"
               "await log 30000 pilot book: showing file:///mnt/mmc0/vendor/charts/pb/1.pbp\n"
               "key tap LEFT\nkey tap LEFT\nkey tap GOTO\n"
               "await log 30000 " + index + "\nitem IPPB SVCH CVEW CVAS\n";
      case PAGES:
        if (TEST_ReadFile(board + "/host/items.log").find(" CVAS ") == std::string::npos) return "";
        phase = DONE;
        return "term\n";
      case DONE:
        return "";
    }
    return "";
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {}, 400000);
  std::ofstream(board + "/unit.log") << r.out;  // the unit's whole log, for a look afterwards
  ASSERT_EQ(phase, DONE) << TEST_Ending(r);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  // The index, the first page by its link, the index again by Home.
  const size_t first = r.out.find(index);
  ASSERT_NE(first, std::string::npos) << r.out;
  const size_t one = r.out.find("pilot book: showing file:///mnt/mmc0/vendor/charts/pb/1.pbp", first);
  ASSERT_NE(one, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(index, one), std::string::npos) << r.out;
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  for (const auto& [id, value] : std::vector<std::pair<std::string, long long>>{
           {"IPPB", 1}, {"SVCH", 1}, {"CVEW", 50}, {"CVAS", 3}}) {
    const std::vector<long long> v = TEST_ItemValues(items, id);
    ASSERT_FALSE(v.empty()) << id << "\n" << items;
    EXPECT_EQ(v.back(), value) << id;
  }
  // The snapshot: the chart on the left, the page on the right with its title rule and button bar.
  const TestPng png = TEST_ReadPng(snap);
  ASSERT_EQ(png.width, 1024u) << snap;
  EXPECT_EQ(png.at(768, 300), 0x3A08);
  // Most of the pane's row is the page's background (an overlay of the view may cross it); the
  // chart pane holds none of it.
  U32 page = 0, chart = 0;
  for (U32 x = 0; x < 1024; ++x) (x < 512 ? chart : page) += png.at(x, 300) == 0x3A08;
  EXPECT_GT(page, 400u);
  EXPECT_EQ(chart, 0u);
}

}  // namespace
