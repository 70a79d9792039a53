// The fishing-area file records against bytes written out by hand.

#include <gtest/gtest.h>

#include <cstring>

#include "fishing/sfs_records.h"

namespace {

// Checks the fishing-area record readers and writers against byte arrays, so the layout is pinned
// apart from the code that implements it. Most records are read from bytes, compared field by
// field and written back, which shows both a misplaced field and a lost bit. Numbers are stored
// low byte first, and the smaller fields fill each byte from its low bits upwards.
TEST(SfsRecords, ArchiveHeader) {
  const U8 bytes[12] = {0x34, 0x12, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12, 0x2C, 0x01, 0x00, 0x80};
  COutputHeader h{};
  SFS_vReadOutputHeader(bytes, &h);
  EXPECT_EQ(h.compress_filesize, 0x1234u);
  EXPECT_EQ(h.uncompress_filesize, 0x12345678u);
  EXPECT_EQ(h.width, 300);
  EXPECT_EQ(h.height, -32768);  // 0x8000 is negative as a 16-bit number
  U8 out[12];
  SFS_vWriteOutputHeader(h, out);
  EXPECT_EQ(0, std::memcmp(out, bytes, 12));
}

TEST(SfsRecords, CellFieldsAtTheirPlaces) {
  // Every nibble a different value, so a field read from the wrong half shows.
  const U8 bytes[16] = {0x05, 0x01, 0x2A, 0x00, 0x21, 0x43, 0x65, 0x87, 0xA9,
                        0xCB, 0xED, 0x1F, 0x32, 0xE4, 0x1B, 0xFE};
  CSfsData c{};
  SFS_vReadCell(bytes, &c);
  EXPECT_EQ(c.delta, 0x0105);
  EXPECT_EQ(c.depth, 42);
  const unsigned nibbleFields[] = {c.plan,          c.prof,           c.aspect,          c.slope,
                                   c.dropoffDist,   c.shorelineDist,  c.boatrampDist,    c.vegetationDist,
                                   c.shallowDist,   c.deepDist,       c.pointsDist,      c.insidebendsDist,
                                   c.ledgesDist,    c.sharpslopeDist, c.inletsDist,      c.covesDist,
                                   c.mainlakeDist,  c.region};
  // The low nibble comes first: 0x21 gives 1, then 2. After 0xF the values start again at 1, since
  // a nibble cannot hold 16.
  const unsigned nibbleExpect[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 1, 2, 3};
  for (size_t i = 0; i < 18; ++i) EXPECT_EQ(nibbleFields[i], nibbleExpect[i]) << "nibble field " << i;
  // 0xE4 = 11 10 01 00, 0x1B = 00 01 10 11, 0xFE: low pair 10.
  const unsigned pairFields[] = {c.springMorning,   c.springMidday,  c.springAfternoon,
                                 c.summerMorning,   c.summerMidday,  c.summerAfternoon,
                                 c.autumnMorning,   c.autumnMidday,  c.autumnAfternoon};
  // 0xE4 read from its low pair gives 0, 1, 2, 3 and 0x1B gives 3, 2, 1, 0.
  const unsigned pairExpect[] = {0, 1, 2, 3, 3, 2, 1, 0, 2};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(pairFields[i], pairExpect[i]) << "two-bit field " << i;
  U8 out[16];
  SFS_vWriteCell(c, out);
  // The nine pairs use only the low two bits of the last byte. Getting 0xFE back means that the
  // cell keeps the other six bits too.
  EXPECT_EQ(0, std::memcmp(out, bytes, 16));
}

TEST(SfsRecords, EscapeRecordCarriesA32BitDistance) {
  const U8 bytes[16] = {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00};  // 70,000 = 0x00011170
  CSfsData c{};
  SFS_vReadCell(bytes, &c);
  EXPECT_EQ(c.delta, SFS_ESCAPE_DELTA);
  EXPECT_EQ(SFS_u32EscapeDistance(c), 70000u);
  const CSfsData e = SFS_EscapeCell(0xDEADBEEF);
  U8 out[16];
  SFS_vWriteCell(e, out);
  const U8 expect[16] = {0xFF, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE};
  EXPECT_EQ(0, std::memcmp(out, expect, 16));
}

TEST(SfsRecords, LakeInformation) {
  S_SingleLakeInfo info{};
  info.s32Width = 300;
  info.s32Height = 200;
  info.s32TotalPoints = 0x01020304;
  std::strcpy(info.cLakeName, "Mille Lacs");
  info.s32MaxDepth = 42;
  U8 out[144];
  // The fill is neither zero nor an expected byte, so a byte the writer skips shows up in the
  // comparison.
  std::memset(out, 0xAA, sizeof out);
  SFS_vWriteLakeInfo(info, out);
  U8 expect[144] = {0x2C, 0x01, 0, 0, 0xC8, 0, 0, 0, 0x04, 0x03, 0x02, 0x01,
                    'M', 'i', 'l', 'l', 'e', ' ', 'L', 'a', 'c', 's'};
  expect[140] = 42;
  EXPECT_EQ(0, std::memcmp(out, expect, 144));
  // A name without its terminator is cut at 127 characters.
  U8 full[144];
  // The name field runs from byte 12 to 139, 128 bytes, so 127 characters leave room for the
  // terminator. The depth after it reads as four times 0x78, the code of 'x'.
  std::memset(full, 'x', sizeof full);
  S_SingleLakeInfo back{};
  SFS_vReadLakeInfo(full, &back);
  EXPECT_EQ(std::strlen(back.cLakeName), 127u);
  EXPECT_EQ(back.s32MaxDepth, 0x78787878);
  SFS_vReadLakeInfo(expect, &back);
  EXPECT_STREQ(back.cLakeName, "Mille Lacs");
  EXPECT_EQ(back.s32TotalPoints, 0x01020304);
}

}  // namespace
