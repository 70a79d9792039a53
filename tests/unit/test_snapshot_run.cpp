// The unit's program takes a snapshot on a long Mark: a card in slot 0 ("sd insert"), the Mark
// key held for 3 s through the host keypad, then the files on the card are read back: the PNG
// through libpng (low bits 0) and the thumbnail, which must be the same frozen screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/png_fixtures.h"
#include "support/unit_run.h"

namespace {

TEST(SnapshotRun, LongMarkSavesPngAndThumbnailOfTheFrozenScreen) {
  const std::string board = TEST_FreshBoard("-snapshot");
  std::filesystem::remove_all(board + "-card");
  std::filesystem::create_directories(board + "-card");
  ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(),
                                    "sd insert 0 " + board + "-card\nwait 2000\nkey down MARK\nwait 3000\nkey up MARK\n"
                                    "wait 6000\nterm\n",
                                    {"TOLVIN_VSYNC_HZ=0"});
  EXPECT_EQ(r.status, 2) << r.out;

  const std::string dat = TEST_ReadFile(board + "-card/SNAPSHOT/S00001.DAT");
  ASSERT_EQ(dat.size(), 76832u) << r.out;
  EXPECT_EQ(dat.substr(20, 12), std::string("S00001.PNG\0\0", 12));
  const std::string png = TEST_ReadFile(board + "-card/SNAPSHOT/S00001.PNG");
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(TEST_PngDecode(png, &w, &h, &rgb));
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 600);
  int lowBits = 0, mismatches = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) lowBits += (rgb[i] & 7) | (rgb[i + 1] & 3) | (rgb[i + 2] & 7);
  EXPECT_EQ(lowBits, 0);
  // Thumbnail row k, column x is memory row 599 - 4k (the PNG's rows are the memory rows, top
  // line first), column 4x: the bottom line first.
  for (int k = 0; k < 150; k++) {
    for (int x = 0; x < 256; x++) {
      const uint8_t* p = rgb.data() + (static_cast<size_t>(599 - 4 * k) * 1024 + 4 * x) * 3;
      const uint16_t expected = TEST_Rgb565(p[0], p[1], p[2]);
      const size_t at = 32 + 2 * (static_cast<size_t>(k) * 256 + x);
      const uint16_t thumb = static_cast<uint16_t>(uint8_t(dat[at]) << 8 | uint8_t(dat[at + 1]));
      mismatches += thumb != expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
