// The page tool run as a program over a card folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/child_process.h"

namespace {

// Runs the page tool as a child process over a card folder made from scratch, then checks its exit
// status, its printed lines and the headers of the PNG files it writes. The runs share one card
// and one board folder, so their order matters: the first two find only 7.pbp, and its neighbours
// are written just before the browser run. Lines splits the output so that a mismatch shows up
// line by line.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PageTool, PrintsModelLayoutLinksCommentsAndSearch) {
  const char* tool = std::getenv("TOLVIN_PBPAGE");
  ASSERT_NE(tool, nullptr);
  const std::string tmp = std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp";
  const std::string card = tmp + "/card", board = tmp + "/board";
  // A 6.pbp or 8.pbp left by an earlier run would enable the buttons that the first run expects to
  // be passed over.
  std::filesystem::remove_all(card);
  std::filesystem::remove_all(board);
  std::filesystem::create_directories(card + "/VENDOR/CHARTS/PB");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // page before the tool reads it.
  std::ofstream(card + "/VENDOR/CHARTS/PB/7.pbp")
      << "<html><body><!-- Harbour North -->Quay <a href=\"./8.pbp\">fuel</a><br><img src=q.bmp></body></html>";
  const ChildResult r = TEST_RunProgram(
      {tool, "--card", card, "--width", "300", "--steps", "2", "--comment", "HARBOUR", "--search", "y f",
       "vendor/charts/pb/7.pbp"},
      {"TOLVIN_BOARD=" + board}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  // The second text piece starts where the first ends, 13 + 45 = 58. The search "y f" spans both
  // pieces, so it gives two highlights: 2 characters from offset 3 of "Quay " and 1 from offset 0
  // of "fuel".
  const std::vector<std::string> want = {
      "element 0 00240000 comment 15  Harbour North ",
      "element 1 80000003 text 5 Quay ",
      "element 2 82200003 href 7 ./8.pbp",
      "element 3 82000003 text 4 fuel",
      "element 4 00600000 br 0 ",
      "element 5 80800003 img 5 q.bmp",
      "display 0 13 15 45 15 80000003 5 Quay ",
      "display 1 58 15 36 15 82000003 4 fuel",
      "display 2 13 50 32 32 80800003 0 ",
      "link 0 1 1 ./8.pbp",
      "comment 0 0  Harbour North ",
      "page 300 53 80000000",
      "state link 0",
      "state home",  // Previous (no 6.pbp) passed over; Next (no 8.pbp) too, next step
      "commentpos 13 0 80000000",
      "search 13 0 80000000",
      "highlight 0 3 2",
      "highlight 1 0 1",
  };
  EXPECT_EQ(Lines(r.out), want);
  // The window drawn: a PNG of 300 x 489.
  const std::string png = tmp + "/page.png";
  std::filesystem::remove(png);
  const ChildResult p = TEST_RunProgram({tool, "--card", card, "--width", "300", "--png", png, "vendor/charts/pb/7.pbp"},
                                        {"TOLVIN_BOARD=" + board}, 60000);
  ASSERT_EQ(p.status, 0) << p.err;
  std::ifstream in(png, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  ASSERT_TRUE(in.good());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 1), 3), "PNG");
  // A PNG header holds width and height as big-endian 32-bit numbers at bytes 16 and 20; 300
  // arrives as 00 00 01 2C, that is 256 + 44.
  EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 300);
  EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 489);
  // The browser's ring on a numbered page with both neighbours: the link, then all three
  // buttons, then the link again; the browser's whole picture is W x 600.
  std::ofstream(card + "/VENDOR/CHARTS/PB/6.pbp") << "<html><body>six</body></html>";
  std::ofstream(card + "/VENDOR/CHARTS/PB/8.pbp") << "<html><body>eight</body></html>";
  const std::string whole = tmp + "/browser.png";
  std::filesystem::remove(whole);
  const ChildResult w = TEST_RunProgram(
      {tool, "--card", card, "--width", "301", "--steps", "5", "--browser", "--png", whole, "vendor/charts/pb/7.pbp"},
      {"TOLVIN_BOARD=" + board}, 60000);
  ASSERT_EQ(w.status, 0) << w.err;
  std::vector<std::string> states;
  // With position 0, rfind can match only at the start of the line, so this is a prefix test.
  for (const std::string& line : Lines(w.out))
    if (line.rfind("state ", 0) == 0) states.push_back(line);
  EXPECT_EQ(states, (std::vector<std::string>{"state link 0", "state previous", "state home", "state next", "state link 0"}));
  std::ifstream wi(whole, std::ios::binary);
  unsigned char wh[24] = {};
  wi.read(reinterpret_cast<char*>(wh), sizeof wh);
  ASSERT_TRUE(wi.good());
  // An odd width is rounded up to an even one: 301 asked for, 302 drawn.
  EXPECT_EQ((wh[16] << 24) | (wh[17] << 16) | (wh[18] << 8) | wh[19], 302);
  EXPECT_EQ((wh[20] << 24) | (wh[21] << 16) | (wh[22] << 8) | wh[23], 600);
  // A width that is no number, a missing card and a missing page each end with status 2.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{tool, "--width", "x", "--card", card, "a.pbp"}, {tool, "a.pbp"}, {tool, "--card", card}}) {
    const ChildResult b = TEST_RunProgram(bad, {"TOLVIN_BOARD=" + board}, 60000);
    EXPECT_EQ(b.status, 2);
  }
}

}  // namespace
