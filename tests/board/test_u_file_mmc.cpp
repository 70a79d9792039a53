// Card paths and buffered card I/O. File contents are checked against bytes written by the
// test; stream accesses are counted by the host layer's stream hooks below a mounted card.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "board/util/u_file.h"
#include "board/util/u_mmc.h"
#include "core/service/h_memory.h"
#include "support/card_doubles.h"
#include "support/service_fixture.h"

namespace {

// Tests path building and name handling first, then buffered reading and writing on a mounted
// card. The path builders return memory that the caller must free, which the first helper does
// after copying the text. The card tests use a fixture that inserts a host folder as the card and
// mounts it, so a test can prepare or check a file from the host side while the code under test
// reaches it under "/mnt/mmc0". Differences between two snapshots of the stream counters show when
// the buffer saved an access and when the card was really used.
std::string s_take(char* path) {
  // A refused path comes back as null; the text "(null)" lets the tables compare it like any other
  // result.
  std::string text = path != nullptr ? path : "(null)";
  if (path != nullptr) H_MEMORY_vFree(path);
  return text;
}

// "mmc" in lower case leads to "/mnt/", other names to "/usr/tolvin/", so "MMC" counts as another
// name. For "mvn", unit 0 is the root itself and unit 2 is "data2". The unit must be a single
// digit: -1 and 10 are refused.
TEST(UFile, DeviceRoots) {
  TEST_vServiceInit();
  struct Case {
    const char* device;
    int unit;
    const char* root;
  } cases[] = {
      {"mmc", 1, "/mnt/mmc1/"},          {"mmc", 0, "/mnt/mmc0/"},
      {"mvn", 0, "/usr/tolvin/"},        {"mvn", 2, "/usr/tolvin/data2/"},
      {"chart", 3, "/usr/tolvin/chart3/"}, {"MMC", 1, "/usr/tolvin/MMC1/"},
      {"mmc", -1, "(null)"},             {"mmc", 10, "(null)"},
  };
  for (const Case& c : cases) EXPECT_EQ(s_take(U_FILE_psCreateDeviceName(c.device, c.unit)), c.root) << c.device << c.unit;
}

TEST(UFile, PathsLongerThan126CharactersAreRefused) {
  TEST_vServiceInit();
  const std::string root = "/mnt/mmc0/";
  // The root has 10 characters: 10 + 116 is 126 and passes, 10 + 117 is 127 and is refused.
  EXPECT_EQ(s_take(U_FILE_psComposeFileName(root.c_str(), std::string(116, 'a').c_str())), root + std::string(116, 'a'));
  EXPECT_EQ(s_take(U_FILE_psComposeFileName(root.c_str(), std::string(117, 'a').c_str())), "(null)");
  // "/usr/tolvin/" + name + digit + "/": 112 name characters make 126.
  EXPECT_EQ(s_take(U_FILE_psCreateDeviceName(std::string(112, 'n').c_str(), 1)).size(), 126u);
  EXPECT_EQ(s_take(U_FILE_psCreateDeviceName(std::string(113, 'n').c_str(), 1)), "(null)");
}

TEST(UFile, Extensions) {
  // The extension must follow a dot, and case doesn't matter. "DAT" and "XDAT" fail for want of
  // the dot, while ".DAT" passes with nothing before it. An empty extension matches nothing here.
  struct Case {
    const char* name;
    const char* extension;
    BOOLEAN expected;
  } cases[] = {
      {"S00001.dat", "DAT", TRUE}, {"DAT", "DAT", FALSE}, {"XDAT", "DAT", FALSE}, {"S00001.dat", "", FALSE},
      {".DAT", "dat", TRUE},       {"A.YWR", "YT", FALSE}, {"A.YT", "YT", TRUE},   {"a.b.png", "PNG", TRUE},
  };
  for (const Case& c : cases) EXPECT_EQ(U_FILE_bCheckExtension(c.name, c.extension), c.expected) << c.name << " " << c.extension;
  char name[32] = "S00001";
  // Appends in place, so the caller's array needs room for the dot, the extension and the
  // terminator: 11 bytes for "S00001.PNG".
  U_FILE_vAddExtension(name, "PNG");
  EXPECT_STREQ(name, "S00001.PNG");
  char shortName[32];
  U_FILE_vIsolateFileName("/mnt/mmc1/IMAGES/S00001.PNG", shortName);
  EXPECT_STREQ(shortName, "S00001.PNG");
  U_FILE_vIsolateFileName("plain", shortName);
  EXPECT_STREQ(shortName, "plain");
}

// Cuts a path down to its device. Below "/mnt/" the device name is kept without a closing slash,
// another absolute path becomes "/", and a relative path or a bare "/mnt/" stays as it is.
TEST(UFile, MarkDeviceName) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"relative/x", "relative/x"},
      {"/usr/tolvin/x", "/"},
      {"/mnt/", "/mnt/"},
      {"/mnt/mmc1/IMAGES/S00001.PNG", "/mnt/mmc1"},
      {"/mnt/mmc0", "/mnt/mmc0"},
  };
  for (const Case& c : cases) {
    char path[64];
    // The function shortens the text in place, so it gets a writable copy and not the literal.
    snprintf(path, sizeof path, "%s", c.path);
    U_FILE_vMarkDeviceName(path);
    EXPECT_STREQ(path, c.expected) << c.path;
  }
}

// A card mounted at "/mnt/mmc0" whose folder the test fills; stream hooks on.
class BufferedIo : public ::testing::Test {
 protected:
  // The order matters: what an earlier test left mounted or inserted is cleared, then the card
  // goes into the slot, and then it can be mounted. A failed ASSERT here keeps the test body from
  // running without a card.
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    SD_SLOTS_vStart();
    HOSTFS_vResetMounts();
    if (SD_SLOTS_bHoldsCard(0)) SD_SLOTS_bRemove(0);
    m_folder = TEST_CardFolder("buffered");
    ASSERT_TRUE(SD_SLOTS_bInsert(0, m_folder.c_str(), nullptr));
    ASSERT_EQ(HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r"), 0);
    HOSTFS_vSetStreamHooks(TRUE);
  }
  // Unmounts before the card is taken out, the reverse of the set-up.
  void TearDown() override {
    HOSTFS_umount("/mnt/mmc0");
    SD_SLOTS_bRemove(0);
    HOSTFS_vResetMounts();
  }
  // The host's path to a file on the card, for writing or checking it without the buffered layer.
  std::string file(const std::string& name) { return m_folder + "/" + name; }
  static std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    // i * 7 alone would repeat after 256 bytes, and blocks of 4096 would look alike. The term i /
    // 251 shifts them: byte 0 is 0, byte 4096 is 16, so data from the wrong block shows.
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
  }
  std::string m_folder;
};

TEST_F(BufferedIo, ReadPastTheEndGivesWhatIsThereThenNothing) {
  ASSERT_TRUE(TEST_WriteHostFile(file("SEVEN.BIN"), "1234567"));
  // The lower-case name must find "SEVEN.BIN". A null buffer with size 0 leaves both to the layer.
  BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen("/mnt/mmc0/seven.bin", "rb", nullptr, 0);
  ASSERT_NE(p, nullptr);
  char out[10] = {};
  EXPECT_EQ(U_MMC_nBufferedRead(out, 10, p), 7);
  EXPECT_EQ(std::string(out, 7), "1234567");
  EXPECT_EQ(U_MMC_nBufferedRead(out, 10, p), 0);
  EXPECT_EQ(U_MMC_nBufferedClose(p), 0);
}

TEST_F(BufferedIo, SeeksInsideTheBufferTouchNoStreamAndOthersReadTheAlignedBlock) {
  // 12388 bytes: three blocks of 4096 and a tail of 100. The seeks below are chosen around these
  // block borders.
  const std::string bytes = pattern(3 * 4096 + 100);
  ASSERT_TRUE(TEST_WriteHostFile(file("DATA.BIN"), bytes));
  BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen("/mnt/mmc0/DATA.BIN", "rb", nullptr, 0);
  ASSERT_NE(p, nullptr);
  char out[64];
  std::string first(3000, '\0');
  ASSERT_EQ(U_MMC_nBufferedRead(first.data(), 3000, p), 3000);
  EXPECT_EQ(first, bytes.substr(0, 3000));
  // The counters keep running, so just their change after this point tells something.
  HOSTFS_STREAM_COUNTS before = HOSTFS_StreamCounts();
  // Back inside the held block: no read, no move.
  ASSERT_EQ(U_MMC_nBufferedSeek(p, 100, SEEK_SET), 0);
  HOSTFS_STREAM_COUNTS after = HOSTFS_StreamCounts();
  EXPECT_EQ(after.u64Reads, before.u64Reads);
  EXPECT_EQ(after.u64Seeks, before.u64Seeks);
  ASSERT_EQ(U_MMC_nBufferedRead(out, 16, p), 16);
  EXPECT_EQ(std::string(out, 16), bytes.substr(100, 16));
  // The position is the caller's, 100 + 16, although the stream itself has already read further
  // ahead.
  EXPECT_EQ(U_MMC_nBufferedTell(p), 116);
  // Past it: the stream moves and the aligned block holding 9000 is read.
  ASSERT_EQ(U_MMC_nBufferedSeek(p, 9000, SEEK_SET), 0);
  HOSTFS_STREAM_COUNTS past = HOSTFS_StreamCounts();
  EXPECT_GT(past.u64Seeks, after.u64Seeks);
  EXPECT_GT(past.u64Reads, after.u64Reads);
  EXPECT_EQ(U_MMC_nBufferedTell(p), 9000);
  ASSERT_EQ(U_MMC_nBufferedRead(out, 16, p), 16);
  EXPECT_EQ(std::string(out, 16), bytes.substr(9000, 16));
  // Back into the block before the one the seek loaded: that block is read again, not taken
  // from a buffer that holds another block.
  ASSERT_EQ(U_MMC_nBufferedSeek(p, 4096 + 10, SEEK_SET), 0);
  ASSERT_EQ(U_MMC_nBufferedSeek(p, 4000, SEEK_SET), 0);
  ASSERT_EQ(U_MMC_nBufferedRead(out, 16, p), 16);
  EXPECT_EQ(std::string(out, 16), bytes.substr(4000, 16));
  // From the end, and beyond it.
  ASSERT_EQ(U_MMC_nBufferedSeek(p, -10, SEEK_END), 0);
  EXPECT_EQ(U_MMC_nBufferedRead(out, 64, p), 10);
  EXPECT_EQ(std::string(out, 10), bytes.substr(bytes.size() - 10));
  // 20480 is beyond the 12388 bytes of the file; the 7 below is no valid seek origin.
  EXPECT_EQ(U_MMC_nBufferedSeek(p, 4096 * 5, SEEK_SET), -1);
  EXPECT_EQ(U_MMC_nBufferedSeek(p, 0, 7), -1);
  EXPECT_EQ(U_MMC_nBufferedClose(p), 0);
}

TEST_F(BufferedIo, ModesOutsideTheTableOpenNothing) {
  ASSERT_TRUE(TEST_WriteHostFile(file("KEEP.BIN"), "abc"));
  for (const char* mode : {"r+", "w+", "rw", "", "x"}) {
    EXPECT_EQ(U_MMC_psBufferedOpen("/mnt/mmc0/KEEP.BIN", mode, nullptr, 0), nullptr) << mode;
  }
  // A mode like "w+" would empty the file if it reached the stream, so the mode must be refused
  // before anything is opened.
  EXPECT_EQ(TEST_ReadHostFile(file("KEEP.BIN")), "abc");
  EXPECT_EQ(U_MMC_psBufferedOpen("/mnt/mmc0/MISSING.BIN", "rb", nullptr, 0), nullptr);
}

TEST_F(BufferedIo, WritesGoOutInWholeBuffersAndCloseWritesTheRest) {
  const std::string bytes = pattern(10000);
  BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen("/mnt/mmc0/OUT.BIN", "wb", nullptr, 1000);
  ASSERT_NE(p, nullptr);
  // Taken after the open, so that accesses made by opening aren't counted.
  HOSTFS_STREAM_COUNTS before = HOSTFS_StreamCounts();
  EXPECT_EQ(U_MMC_nBufferedWrite(reinterpret_cast<const Byte*>(bytes.data()), 2500, p), 2500);
  EXPECT_EQ(HOSTFS_StreamCounts().u64Writes, before.u64Writes + 2);  // two full buffers
  // The 500 bytes still held in the buffer count towards the position, though they aren't on the
  // card yet.
  EXPECT_EQ(U_MMC_nBufferedTell(p), 2500);
  // With the 500 held bytes this makes 8000. The comparison with the file at the end shows that
  // the join between the two calls loses and repeats nothing.
  EXPECT_EQ(U_MMC_nBufferedWrite(reinterpret_cast<const Byte*>(bytes.data()) + 2500, 7500, p), 7500);
  EXPECT_EQ(U_MMC_nBufferedWrite(reinterpret_cast<const Byte*>(bytes.data()), 0, p), 0);
  EXPECT_EQ(U_MMC_nBufferedClose(p), 0);
  EXPECT_EQ(TEST_ReadHostFile(file("OUT.BIN")), bytes);
}

TEST_F(BufferedIo, AppendAddsOnlyTheNewBytes) {
  const std::string head = pattern(5000);
  ASSERT_TRUE(TEST_WriteHostFile(file("LOG.BIN"), head));
  BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen("/mnt/mmc0/LOG.BIN", "ab", nullptr, 0);
  ASSERT_NE(p, nullptr);
  // The buffer starts empty: the 5000 bytes already in the file aren't loaded, or closing would
  // write them a second time.
  EXPECT_EQ(p->numCount, 0);
  EXPECT_EQ(U_MMC_nBufferedWrite(reinterpret_cast<const Byte*>("0123456789"), 10, p), 10);
  EXPECT_EQ(U_MMC_nBufferedClose(p), 0);
  std::string result = TEST_ReadHostFile(file("LOG.BIN"));
  ASSERT_EQ(result.size(), 5010u);
  EXPECT_EQ(result.substr(0, 5000), head);
  EXPECT_EQ(result.substr(5000), "0123456789");
}

// A full card fails a large write as nothing written: the stream reads no byte beyond the
// caller's data and reports the error.
TEST_F(BufferedIo, AFullCardFailsALargeWriteWithNothingWritten) {
  FILE* stream = HOSTFS_fopen("/mnt/mmc0/BIG.BIN", "wb");
  ASSERT_NE(stream, nullptr);
  // Set after the open, so the file exists and the write is what fails.
  HOSTFS_vSetFreeBytes("/mnt/mmc0", 0);
  const std::string data = pattern(20000);
  EXPECT_EQ(fwrite(data.data(), 1, data.size(), stream), 0u);
  EXPECT_NE(ferror(stream), 0);
  // -1 takes the limit away again.
  HOSTFS_vSetFreeBytes("/mnt/mmc0", -1);
  fclose(stream);
  EXPECT_EQ(TEST_ReadHostFile(file("BIG.BIN")), "");
}

TEST_F(BufferedIo, ShortWriteAtCloseKeepsEverythingOpen) {
  BUFFERED_IO_CONTROL* p = U_MMC_psBufferedOpen("/mnt/mmc0/FULL.BIN", "wb", nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(U_MMC_nBufferedWrite(reinterpret_cast<const Byte*>("abcdefghij"), 10, p), 10);
  HOSTFS_vSetFreeBytes("/mnt/mmc0", 4);  // the card is full after 4 more bytes
  // 4 of the 10 bytes fit. A failed close frees nothing, so the control stays valid and the caller
  // can try again.
  EXPECT_EQ(U_MMC_nBufferedClose(p), -1);
  EXPECT_NE(p->pcBuffer, nullptr);
  EXPECT_NE(p->pFile, nullptr);
  EXPECT_EQ(p->numCount, 6);  // what did not go out is still held
  HOSTFS_vSetFreeBytes("/mnt/mmc0", -1);
  // The second close writes just the 6 held bytes; starting over from the first byte would put
  // "abcd" into the file twice.
  EXPECT_EQ(U_MMC_nBufferedClose(p), 0);
  EXPECT_EQ(TEST_ReadHostFile(file("FULL.BIN")), "abcdefghij");
}

TEST_F(BufferedIo, CommandInterface) {
  FILE* stream = HOSTFS_fopen("/mnt/mmc0/CMD.BIN", "wb");
  ASSERT_NE(stream, nullptr);
  // Must come before the first access to the stream, as the C library requires.
  setvbuf(stream, nullptr, _IONBF, 0);  // the card sees each of the layer's writes
  BUFFERED_IO_CONTROL control = {};
  ASSERT_TRUE(U_MMC_bBufferedIO(INITIALIZE_WRITE, &control, nullptr, 512, stream));
  // Through this interface numCount is the free room while writing: 512 when empty, 492 after 20
  // bytes. In the control from U_MMC_psBufferedOpen it counts the bytes held instead, so the two
  // mustn't be mixed up.
  EXPECT_EQ(control.numCount, 512);
  const std::string bytes = pattern(512 + 20);
  HOSTFS_STREAM_COUNTS before = HOSTFS_StreamCounts();
  // Exactly one buffer: written at once, all free again.
  ASSERT_TRUE(U_MMC_bBufferedIO(BUFFERED_WRITE, &control, const_cast<char*>(bytes.data()), 512, nullptr));
  EXPECT_GE(HOSTFS_StreamCounts().u64Writes, before.u64Writes + 1);
  EXPECT_EQ(control.numCount, 512);
  ASSERT_TRUE(U_MMC_bBufferedIO(BUFFERED_WRITE, &control, const_cast<char*>(bytes.data()) + 512, 20, nullptr));
  EXPECT_EQ(control.numCount, 492);
  ASSERT_TRUE(U_MMC_bBufferedIO(CLOSE_WRITE, &control, nullptr, 0, stream));
  EXPECT_EQ(control.pcBuffer, nullptr);
  EXPECT_EQ(TEST_ReadHostFile(file("CMD.BIN")), bytes);

  stream = HOSTFS_fopen("/mnt/mmc0/CMD.BIN", "rb");
  ASSERT_NE(stream, nullptr);
  char buffer[100];
  // Here the caller supplies the buffer. bAllocated stays FALSE so that closing doesn't free an
  // array on the stack.
  ASSERT_TRUE(U_MMC_bBufferedIO(INITIALIZE_READ, &control, buffer, sizeof buffer, stream));
  EXPECT_EQ(control.bAllocated, FALSE);
  std::string out(bytes.size(), '\0');
  // 532 bytes through a buffer of 100 need several refills, the last of them with 32 bytes.
  // Reading exactly to the end still succeeds; the next byte fails.
  EXPECT_TRUE(U_MMC_bBufferedIO(BUFFERED_READ, &control, out.data(), static_cast<int>(out.size()), nullptr));
  EXPECT_EQ(out, bytes);
  EXPECT_FALSE(U_MMC_bBufferedIO(BUFFERED_READ, &control, out.data(), 1, nullptr));  // the file ended
  EXPECT_TRUE(U_MMC_bBufferedIO(CLOSE_READ, &control, nullptr, 0, stream));
}

}  // namespace
