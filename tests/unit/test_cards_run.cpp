// The unit's program with cards coming and going through a host script: a writable card in
// slot 0 is found by the watcher, mounted and given a fresh profile file; a write-protected
// card in slot 1 is mounted read-only and its host folder is never written; removing the card
// of slot 0 unmounts it. Observed through the unit's log and the card folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/unit_run.h"

namespace fs = std::filesystem;

namespace {

// Every name below a folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> s_listing(const fs::path& folder) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> listing;
  listing["."] = {0, fs::last_write_time(folder)};
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
    listing[fs::relative(entry.path(), folder).string()] = {size, entry.last_write_time()};
  }
  return listing;
}

size_t s_count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(CardsRun, InsertWritableAndProtectedCardsThenRemoveOne) {
  const std::string board = TEST_FreshBoard("-cards");
  const fs::path writable = board + "-card0";
  const fs::path protectedCard = board + "-card1";
  for (const fs::path& folder : {writable, protectedCard}) fs::remove_all(folder);
  fs::create_directories(writable);
  fs::create_directories(protectedCard / "IMAGES");
  std::ofstream(protectedCard / "notes.txt") << "kept as it is\n";
  std::ofstream(protectedCard / "IMAGES" / "old.dat") << "old";
  const auto before = s_listing(protectedCard);

  // The watcher signals the card task 2 s after a device appears or goes; the waits leave
  // room for a loaded machine.
  const std::string script = "wait 1000\n"
                             "sd insert 0 " + writable.string() + "\nwait 6000\n"
                             "sd insert 1 " + protectedCard.string() + " ro\nwait 6000\n"
                             "sd remove 0\nwait 6000\n"
                             "term\n";
  ChildResult r = TEST_RunUnit(board, script, {"TOLVIN_VSYNC_HZ=0"}, 90000);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  const std::string& log = r.out;

  // Slot 0 ("MMC 1"): one wake-up each for the insertion and the removal.
  EXPECT_EQ(s_count(log, "PMP DD_SD inserting MMC 1"), 1u) << log;
  EXPECT_EQ(s_count(log, "PMP DD_SD removing MMC 1"), 1u) << log;
  // Slot 1 ("MMC 2"): its insertion only.
  EXPECT_EQ(s_count(log, "PMP DD_SD inserting MMC 2"), 1u) << log;
  EXPECT_EQ(s_count(log, "PMP DD_SD removing MMC 2"), 0u) << log;
  // Both cards mounted and published.
  EXPECT_EQ(s_count(log, "pmp ./Working/SOURCE/Platform/AM335X/dd_sd:647 type = SD"), 2u) << log;
  EXPECT_EQ(s_count(log, "T_MMC_bInitMMC: card remounted as MSDOS"), 2u) << log;
  EXPECT_EQ(s_count(log, "T_MMC_vHandleTimer: CBMI to 0, CSD0 to TRUE"), 1u) << log;
  EXPECT_EQ(s_count(log, "T_MMC_vHandleTimer: CBMI to 0, CSD1 to TRUE"), 1u) << log;
  // The removed card is unmounted: one successful try.
  EXPECT_EQ(s_count(log, "pmp Unmounting /mnt/mmc0, retry = 5, result = 0"), 1u) << log;

  // The writable card got a fresh profile: 20 lines, each ended by CR LF.
  const std::string profile = TEST_ReadFile((writable / "profile.txt").string());
  EXPECT_EQ(s_count(profile, "\r\n"), 20u) << profile;
  EXPECT_EQ(s_count(profile, "\n"), 20u) << profile;
  EXPECT_EQ(profile.rfind("Profile:Ver.1.010\r\nVer.", 0), 0u) << profile;
  ASSERT_GE(profile.size(), 2u);
  EXPECT_EQ(profile.substr(profile.size() - 2), "\r\n");
  // The version line, the 14 values, then the four personalisation lines.
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = profile.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(profile.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 20u) << profile;
  for (size_t i = 2; i < 16; i++) {
    EXPECT_EQ(lines[i].size(), 15u) << lines[i];
    EXPECT_EQ(lines[i].substr(4, 3), ";0x") << lines[i];
  }
  for (size_t i = 16; i < 20; i++) EXPECT_EQ(lines[i].rfind("P" + std::to_string(i - 15) + ";", 0), 0u) << lines[i];

  // The write-protected card's folder is exactly as it was.
  EXPECT_EQ(s_listing(protectedCard), before);
  EXPECT_FALSE(fs::exists(protectedCard / "profile.txt"));
}

}  // namespace
