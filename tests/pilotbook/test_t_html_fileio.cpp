// The page file hooks over a file written byte by byte.

#include <gtest/gtest.h>

#include <string>

#include "page_file.h"
#include "pilotbook/t_html_fileio.h"

namespace {

// Writes small files and reads them back through the page file hooks, which keep their position
// and the start and end flags in the caller's HT_FILE. Each read moves the offset on, so the order
// of calls counts: 1 + 2 + 4 + 2 bytes use up all nine.
TEST(PageFileHooks, ReadsInOrderAndReportsTheEnd) {
  const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
  ASSERT_FALSE(WriteUnitFile("/tmp/pb/hooks.bin", bytes).empty());
  HT_FILE f{};
  ASSERT_EQ(pb_fileopen("/tmp/pb/hooks.bin", &f), 0);
  EXPECT_TRUE(f.start);
  EXPECT_FALSE(f.end);
  EXPECT_EQ(pb_readbyte(&f), 0x01);
  EXPECT_FALSE(f.start);
  // Words and longs are little-endian: bytes 02 03 give 0x0302.
  EXPECT_EQ(pb_readword(&f), 0x0302);
  EXPECT_EQ(pb_readlong(&f), 0x07060504);
  char block[8] = {};
  // The size goes in as the room available, 8, and comes back as the bytes read, 2.
  size_t size = sizeof block;
  EXPECT_EQ(pb_readblock(block, &size, &f), 0);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(block[0], 0x08);
  EXPECT_EQ(block[1], 0x09);
  EXPECT_TRUE(f.end);
  EXPECT_EQ(f.offset, 9u);
  EXPECT_EQ(pb_readbyte(&f), -1);
  EXPECT_EQ(pb_readword(&f), -1);
  EXPECT_EQ(pb_fileclose(&f), 0);
  EXPECT_EQ(pb_fileclose(&f), -1);
}

TEST(PageFileHooks, MissingFileAndEmptyFile) {
  HT_FILE f{};
  // A stale offset shows that a failed open resets it.
  f.offset = 7;
  EXPECT_EQ(pb_fileopen("/tmp/pb/none.pbp", &f), -1);
  EXPECT_EQ(f.fileid, nullptr);
  EXPECT_EQ(f.offset, 0u);
  EXPECT_EQ(f.start, 0u);
  size_t size = 4;
  char b[4];
  EXPECT_EQ(pb_readblock(b, &size, &f), -1);
  EXPECT_EQ(size, 0u);
  ASSERT_FALSE(WriteUnitFile("/tmp/pb/empty.pbp", "").empty());
  ASSERT_EQ(pb_fileopen("/tmp/pb/empty.pbp", &f), 0);
  EXPECT_TRUE(f.end);
  EXPECT_EQ(pb_readbyte(&f), -1);
  EXPECT_EQ(pb_fileclose(&f), 0);
}

}  // namespace
