// The lake tool over a generated prediction card.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "support/child_process.h"
#include "support/sfs_lake_card.h"

namespace {

// One script is run in a child process and its output is checked line by line. The index i moves
// through the lines in command order, so adding a command or an output line shifts every later
// check.
TEST(SfsTool, AnswersEachCommandOverACard) {
  const char* tool = std::getenv("TOLVIN_SFSTOOL");
  ASSERT_NE(tool, nullptr);
  const std::string tmp = std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp";
  const std::string card = tmp + "/card", board = tmp + "/board";
  // Results from an earlier run in the same directory must not be picked up.
  std::filesystem::remove_all(card);
  std::filesystem::remove_all(board);
  SFSCARD_LAKE lake;
  lake.name = "Bowl Lake";
  lake.folder = "bowl";
  SFSCARD_vBowl(&lake);
  SFSCARD_vWriteCard(card, {lake});
  const std::string script = tmp + "/script.txt";
  // The script mixes valid commands with ones the tool must refuse: an unknown command, a species
  // number with no entry and an unknown criterion. The double space in the lake name checks that
  // the rest of the load line is taken unchanged.
  SFSCARD_vWriteFile(script,
                     "utm 15 500000 0\nll 0 45 -93\nll 15 0 -93\nband 84.01\nband -80\nzone 45 -89.5\nfrobnicate\n"
                     "load /mnt/mmc0/lakes bowl Bowl  Lake\nspecies\nsearch species 0 0 0\nsearch species 9 0 0\n"
                     "cells\nbox 0 0 1e9 1e10\nsearch advanced bEntireLake=1 bNorth=1\nsearch advanced bNope=1\n"
                     "overlay 12 104857 0 0 -100 -100 100 100 64 64 " + tmp + "/o.png 77\n"
                     "preview " + tmp + "/p.png\nclear\ncache\n");
  const ChildResult r = TEST_RunProgram({tool, "--card", card, script}, {"TOLVIN_BOARD=" + board}, 60000);
  // Refused commands print an error line, but the tool carries on and still exits with 0.
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_GE(lines.size(), 14u) << r.out;
  size_t i = 0;
  EXPECT_EQ(lines[i++], "ll 0.000000000 -93.000000000");
  // Zone 0 has no forward projection, so the outputs keep their values and the tool reports that.
  EXPECT_EQ(lines[i++], "utm unchanged");
  EXPECT_EQ(lines[i++], "utm 500000.0000 0.0000");
  EXPECT_EQ(lines[i++], "band Z");
  EXPECT_EQ(lines[i++], "band C");
  EXPECT_EQ(lines[i++], "zone 16T");
  EXPECT_EQ(lines[i++].rfind("error ", 0), 0u);
  EXPECT_EQ(lines[i++], "load 1");
  // The corners follow from the grid: 40 cells of 5 m are 200 m, from 470000 to 470200, and 30
  // cells are 150 m, from 5120000 to 5120150. The number of points is only required not to be
  // zero.
  EXPECT_TRUE(std::regex_match(lines[i++], std::regex("status name=Bowl  Lake loaded=1 points=[1-9][0-9]* maxdepth=40 "
                                                      "width=40 height=30 cell=5 zone=15 utm=470000.0,5120000.0,"
                                                      "470200.0,5120150.0 deg=46\\.[0-9]+,-93\\.[0-9]+,46\\.[0-9]+,"
                                                      "-93\\.[0-9]+ preview=1 120x90 seq=[0-9]+ finished=0 matches=0")))
      << lines[i - 1];
  // Only the first entries of the listing are checked. The loop below skips the remainder up to
  // the first search line.
  EXPECT_EQ(lines[i++], "species 0 Largemouth Bass");
  EXPECT_EQ(lines[i++], "season 0 0 Summer");
  EXPECT_EQ(lines[i++], "tod 0 0 0 Morning");
  EXPECT_EQ(lines[i++], "cond 0 0 0 0 4 12 1 5 1 5 1 5 6 3 0 9");
  while (i < lines.size() && lines[i].rfind("search ", 0) != 0) ++i;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[i], m, std::regex("search 1 matches=([1-9][0-9]*) seq=[0-9]+"))) << lines[i];
  // Kept as text to compare with both the count that the cells command reports and the number of
  // cell lines it prints.
  const std::string matches = m[1];
  EXPECT_EQ(lines[++i].rfind("error ", 0), 0u);
  size_t cells = 0;
  while (++i < lines.size() && lines[i].rfind("cell ", 0) == 0) ++cells;
  // The counting loop stops on the first line that is not a cell, which has to be the closing
  // total.
  EXPECT_EQ(lines[i], "cells " + matches);
  EXPECT_EQ(std::to_string(cells), matches);
  EXPECT_TRUE(std::regex_match(lines[++i], std::regex("fish -93\\.[0-9]{9} 46\\.[0-9]{9}"))) << lines[i];
  // Zero matches are accepted here, since the check is that the search ran and not what it found.
  EXPECT_TRUE(std::regex_match(lines[++i], std::regex("search 1 matches=[0-9]+ seq=[0-9]+"))) << lines[i];
  EXPECT_EQ(lines[++i].rfind("error bad criterion bNope=1", 0), 0u);
  EXPECT_EQ(lines[++i], "overlay seq=77");  // the window misses the lake: nothing drawn
  EXPECT_EQ(lines[++i], "preview 120x90");
  EXPECT_TRUE(std::filesystem::file_size(tmp + "/p.png") > 100);
  EXPECT_TRUE(std::regex_match(lines[++i], std::regex("clear seq=[0-9]+"))) << lines[i];
  // A clear removes the finished search and its matches, but the lake stays loaded.
  EXPECT_TRUE(std::regex_match(lines[++i], std::regex("status name=Bowl  Lake loaded=1 .* finished=0 matches=0")))
      << lines[i];
}

// The prediction menu through the tool: open, keys through the Advanced tab and the preset
// flyout, the preset's criteria, a search started with the keys and its outcome.
TEST(SfsTool, DrivesThePredictionMenu) {
  const char* tool = std::getenv("TOLVIN_SFSTOOL");
  ASSERT_NE(tool, nullptr);
  const std::string tmp = std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp";
  // Directories of its own keep this test apart from the other one, which deletes and rebuilds its
  // card.
  const std::string card = tmp + "/menucard", board = tmp + "/menuboard";
  std::filesystem::remove_all(card);
  std::filesystem::remove_all(board);
  SFSCARD_LAKE lake;
  lake.name = "Bowl Lake";
  lake.folder = "bowl";
  SFSCARD_vBowl(&lake);
  SFSCARD_vWriteCard(card, {lake});
  const std::string script = tmp + "/menu.txt";
  // Every open and key command prints one line with the menu's state. The keys go west to tab 2,
  // south to the presets, east twice into the flyout, east to pick a preset and east again to
  // start the search.
  SFSCARD_vWriteFile(script, "menu open 0\nmenu items\nmenu key west\nmenu key south\nmenu key east\nmenu key east\n"
                             "menu snap " + tmp + "/flyout.png\nmenu key east\nmenu items\nmenu key east\nstatus\n"
                             "menu boxes\nmenu open 0\nmenu key exit\nmenu frame\nmenu key sideways\nmenu open 5\n");
  const ChildResult r = TEST_RunProgram({tool, "--card", card, script}, {"TOLVIN_BOARD=" + board}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_GE(lines.size(), 16u) << r.out;
  size_t i = 0;
  EXPECT_EQ(lines[i++], "menu up=1 tab=0 index=0 item=- sub=- flyout=- top=0 bottom=0 searching=0 noresults=0");
  EXPECT_NE(lines[i].find("CS07=1 CS08=1 CS09=0"), std::string::npos) << lines[i];
  EXPECT_NE(lines[i].find("CS37=1 CS38=0 CS39=0 CS40=0"), std::string::npos) << lines[i];
  ++i;
  // One step west from tab 0 leads to tab 2. Only the start of the line is compared, so the rest
  // may vary.
  EXPECT_EQ(lines[i].rfind("menu up=1 tab=2 index=0 item=", 0), 0u) << lines[i];
  ++i;
  EXPECT_EQ(lines[i].rfind("menu up=1 tab=2 index=1 item=Preset Searches sub=- ", 0), 0u) << lines[i];
  ++i;
  EXPECT_EQ(lines[i].rfind("menu up=1 tab=2 index=1 item=Preset Searches sub=Shallow fl", 0), 0u) << lines[i];
  ++i;
  EXPECT_EQ(lines[i].rfind("menu up=1 tab=2 index=1 item=Preset Searches sub=Shallow flyout=Structure to", 0), 0u) << lines[i];
  ++i;
  EXPECT_EQ(lines[i++], "snap " + tmp + "/flyout.png");
  EXPECT_GT(std::filesystem::file_size(tmp + "/flyout.png"), 1000u);
  // Picking the preset closes both flyouts and moves the selection to Execute Search, so the next
  // key east starts the search.
  EXPECT_EQ(lines[i].rfind("menu up=1 tab=2 index=7 item=Execute Search sub=- flyout=- top=0 botto", 0), 0u) << lines[i];
  ++i;
  EXPECT_NE(lines[i].find("CS13=0 CS14=15"), std::string::npos) << lines[i];
  EXPECT_NE(lines[i].find("CS33=1 CS34=1 CS35=1 CS36=0"), std::string::npos) << lines[i];
  // CS39 was 0 when the menu opened, so the 3 shows that the preset's values were written.
  EXPECT_NE(lines[i].find("CS39=3"), std::string::npos) << lines[i];
  ++i;
  // The search: closed with a result, or open with the message.
  const std::string after = lines[i++];
  std::smatch m;
  ASSERT_TRUE(std::regex_search(lines[i], m, std::regex(" matches=([0-9]+)$"))) << lines[i];
  ++i;
  // Either outcome passes, provided that the menu agrees with it: closed without a message box if
  // there are matches, still open on the same item with one box if there are none. The branches
  // consume one and two lines, which leaves i on the reopened menu in both cases.
  if (std::stoi(m[1]) > 0) {
    EXPECT_EQ(after.substr(0, 16), "menu up=0 tab=2 ") << after;
    EXPECT_EQ(lines[i++], "boxes 0");
  } else {
    EXPECT_NE(after.find("up=1 tab=2 index=7 item=Execute Search"), std::string::npos) << after;
    EXPECT_NE(after.find("noresults=1"), std::string::npos) << after;
    EXPECT_EQ(lines[i++], "box No results found within search area.");
    EXPECT_EQ(lines[i++], "boxes 1");
  }
  // Reopening starts at tab 0, index 0 again, although the menu was last on tab 2.
  EXPECT_EQ(lines[i].rfind("menu up=1 tab=0 index=0 ", 0), 0u) << lines[i];
  ++i;
  EXPECT_EQ(lines[i].rfind("menu up=0 ", 0), 0u) << lines[i];
  ++i;
  EXPECT_EQ(lines[i++], "frame up=0");
  // An unknown key name is answered with an error line instead of a state line.
  EXPECT_EQ(lines[i++].rfind("error ", 0), 0u);
  EXPECT_EQ(lines[i].rfind("menu up=0 ", 0), 0u) << lines[i];
  ++i;  // no such lake: refused
}

}  // namespace
