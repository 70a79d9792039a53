// The card file layer: keys and slots, the read cache across closing and reopening, the slot
// table's overflow, failed names, slot seeks and the typed readers.
#include <gtest/gtest.h>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"

namespace {

// Drives the card file layer through files opened with db_fopen2, moved with db_fseek and read
// with db_fread, checking both the bytes and the counters in ClFileStats. Slots, cached bytes and
// remembered failures are shared by all the calls, so the fixture resets them with
// InitReadBuffer(1) around each test. A changed READ_BUFFER_SIZE is likewise followed by a reset.
// Each byte of the 1000-byte file is its offset times 7 modulo 256, so the expected data follows
// from the position.
class FileLayer : public LakeTest {
 protected:
  void SetUp() override {
    LakeTest::SetUp();
    // Set before the reset because a test can leave another size behind, as the one without a
    // cache leaves 0.
    READ_BUFFER_SIZE = 1048576;
    InitReadBuffer(1);
    card_ = freshCard("files");
    LakeBytes thousand(1000);
    for (int i = 0; i < 1000; i++) thousand[i] = static_cast<uint8_t>(i * 7);
    write(folder(card_) + "Mn12A.bin", thousand);
  }
  void TearDown() override {
    // Keys leave out the folder, so a surviving slot would match a same-named file on another
    // card.
    InitReadBuffer(1);
    LakeTest::TearDown();
  }
  std::string card_;
};

TEST_F(FileLayer, KeysIgnoreCaseAndExtension) {
  // The separator, at most eight characters of the name and the terminator fill the ten bytes
  // exactly.
  char key[10];
  ClFileKey("/a/b/Mn12A.bin", key);
  EXPECT_STREQ(key, "/mn12a");
  ClFileKey("C:\\x\\mn12a.BIN", key);
  EXPECT_STREQ(key, "\\mn12a");
  ClFileKey("/long/ABCDEFGHIJKL.txt", key);
  EXPECT_STREQ(key, "/abcdefgh");
  // Two spellings of one name share a slot.
  FILE* f = db_fopen2((folder(card_) + "Mn12A.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ClFileStats().CurrentOpenFile, ClFileSlotOfKey("/mn12a"));
  db_fclose(f);
  write(folder(card_) + "mn12a.BIN", LakeBytes(10));
  f = db_fopen2((folder(card_) + "mn12a.BIN").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // This counts slots, not opens: two opens under one key leave it at 1.
  EXPECT_EQ(ClFileStats().NumOpenedFiles, 1);
  db_fclose(f);
}

TEST_F(FileLayer, AReadAfterCloseAndReopenComesFromTheCache) {
  const std::string path = folder(card_) + "Mn12A.bin";
  U8 a[4], b[4];
  FILE* f = db_fopen2(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(db_fseek(f, 100, SEEK_SET), 0);
  // The second argument does not multiply the length: four bytes are read, not twelve, as the
  // final position of 104 shows.
  ASSERT_EQ(db_fread(a, 3, 4, f), 4);
  db_fclose(f);
  BufferedRead(nullptr, -2, 0, nullptr);  // resets the counts
  const int before = ClFileStats().actualRead;
  f = db_fopen2(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  db_fseek(f, 100, SEEK_SET);
  ASSERT_EQ(db_fread(b, 3, 4, f), 4);
  EXPECT_EQ(ClFileStats().actualRead, before);  // nothing went to the file system
  EXPECT_EQ(BufferedRead(nullptr, -2, 0, nullptr), 100);
  EXPECT_EQ(0, memcmp(a, b, 4));
  EXPECT_EQ(a[0], static_cast<U8>(100 * 7));
  EXPECT_EQ(db_ftell(f), 104);
  db_fclose(f);
}

TEST_F(FileLayer, SlotSeeksAndTheFileEnd) {
  FILE* f = db_fopen2((folder(card_) + "Mn12A.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(db_fseek(f, -20, SEEK_END), 0);
  EXPECT_EQ(db_ftell(f), 980);
  db_fseek(f, 998, SEEK_SET);
  // Two bytes are left, 74 and 81. The missing high bytes count as zero, giving 74 + 81 x 256 =
  // 20810.
  EXPECT_EQ(cl_freadS32(f), static_cast<S32>(static_cast<U8>(998 * 7) | static_cast<U8>(999 * 7) << 8));
  db_fseek(f, 1000, SEEK_SET);
  EXPECT_EQ(cl_freadS32(f), 0);  // at the end
  db_fclose(f);
}

TEST_F(FileLayer, TheHitRateIsBytesFromCacheOverBytesRequested) {
  FILE* f = db_fopen2((folder(card_) + "Mn12A.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  U8 buf[50];
  BufferedRead(nullptr, -2, 0, nullptr);
  db_fseek(f, 0, SEEK_SET);
  db_fread(buf, 1, 50, f);
  // The position has moved on, so this read and the next cover offsets 50 and 100, which are not
  // cached yet.
  db_fread(buf, 1, 50, f);
  db_fread(buf, 1, 50, f);
  db_fseek(f, 0, SEEK_SET);
  db_fread(buf, 1, 50, f);  // the only hit
  // 50 of the 200 requested bytes came from the cache, hence 25 percent.
  EXPECT_EQ(BufferedRead(nullptr, -2, 0, nullptr), 25);
  EXPECT_EQ(BufferedRead(nullptr, -2, 0, nullptr), 0);  // nothing requested since
  db_fclose(f);
}

TEST_F(FileLayer, The33rdNameEmptiesTheCacheAndTakesSlotZero) {
  for (int i = 0; i < 33; i++) {
    const std::string name = folder(card_) + "f" + std::to_string(i) + ".bin";
    write(name, LakeBytes(16, static_cast<uint8_t>(i)));
    FILE* f = db_fopen2(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    U8 b[4];
    db_fread(b, 1, 4, f);
    // The table has 32 slots, handed out in order of first opening.
    if (i < 32) EXPECT_EQ(ClFileStats().CurrentOpenFile, i);
    else {
      EXPECT_EQ(ClFileStats().CurrentOpenFile, 0);
      EXPECT_EQ(ClFileStats().NumOpenedFiles, 1);
      // The four bytes just read are the one entry left after the emptying.
      EXPECT_EQ(ClFileStats().nInBuffer, 1);
      EXPECT_EQ(ClFileSlotOfKey("/f0"), -1);
    }
    db_fclose(f);
  }
}

TEST_F(FileLayer, AFailedNameIsRefusedWithoutAnotherOpen) {
  const std::string name = folder(card_) + "missing.bin";
  EXPECT_EQ(db_fopen2(name.c_str(), "rb"), nullptr);
  const int opens = ClFileStats().numopen;
  write(name, LakeBytes(4));  // even once it exists
  EXPECT_EQ(db_fopen2(name.c_str(), "rb"), nullptr);
  EXPECT_EQ(ClFileStats().numopen, opens);
  // The reset forgets the failed name, so the next open tries the file again.
  InitReadBuffer(1);
  FILE* f = db_fopen2(name.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  db_fclose(f);
}

TEST_F(FileLayer, WithoutACacheEveryReadGoesToStdio) {
  READ_BUFFER_SIZE = 0;
  InitReadBuffer(1);
  FILE* f = db_fopen2((folder(card_) + "Mn12A.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // With size 0 the file gets no slot at all, so seeks and reads act without one.
  EXPECT_EQ(ClFileStats().CurrentOpenFile, -1);
  EXPECT_EQ(ClFileStats().NumOpenedFiles, 0);
  EXPECT_EQ(db_fseek(f, 10, SEEK_SET), 0);
  U8 b[2];
  EXPECT_EQ(db_fread(b, 1, 2, f), 2);
  EXPECT_EQ(b[0], static_cast<U8>(70));
  db_fclose(f);
}

// A read larger than the cache goes to the file at the slot's own position.
TEST_F(FileLayer, AReadLargerThanTheCacheStartsAtTheSlotPosition) {
  // 64 bytes can hold the 8-byte read but not the 100-byte one.
  READ_BUFFER_SIZE = 64;
  InitReadBuffer(1);
  FILE* f = db_fopen2((folder(card_) + "Mn12A.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  U8 small[8], big[100];
  db_fseek(f, 500, SEEK_SET);
  ASSERT_EQ(db_fread(small, 1, 8, f), 8);
  db_fseek(f, 200, SEEK_SET);
  ASSERT_EQ(db_fread(big, 1, 100, f), 100);
  // 200 x 7 modulo 256 is 120; a read continuing from 508, where the small one ended, would give
  // 228.
  EXPECT_EQ(big[0], static_cast<U8>(200 * 7));
  EXPECT_EQ(db_ftell(f), 300);
  db_fclose(f);
  READ_BUFFER_SIZE = 1048576;
}

}  // namespace
