// The in-line test's checks against bytes written out by hand: the ICMP request and reply
// check, the ping's one-second window, the authentication chip on the host's I2C bus, MD5 and
// the map checksum list, the stored parameter block and its older layouts, and the sonar tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>

#include "board/host/areas/instruments_host.h"
#include "board/host/hostfs.h"
#include "board/host/i2c_dev.h"
#include "board/util/u_md5.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "instruments/inlinetest/h_inlinetest.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "instruments/inlinetest/u_inlinetest.h"
#include "sonar/frontend/s_multi_tx.h"
#include "support/inlinetest_doubles.h"
#include "support/service_fixture.h"

namespace {

// Fixture for checks that go through the in-line test task. Each test starts with the services,
// data store and host file system set up, and the doubles are installed before the task starts, so
// its start-up already meets them. Tests then set the doubles' inputs through D(), read the task's
// state through St(), and send command frames through Reply().
class InlineChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    HOSTFS_vInit();
    TEST_InlineInstall();
    T_INLINETEST_vStart();
  }
  void TearDown() override { TEST_InlineRemove(); }
  static INLINETEST_DOUBLES& D() { return TEST_InlineDoubles(); }
  static T_INLINETEST_STATE& St() { return *T_INLINETEST_pState(); }
  // Feeds one command frame and returns the second line that comes out. With a line count other
  // than two it returns text such as "<3 lines>", which matches no expected reply and shows the
  // real count in the failure message.
  static std::string Reply(const std::string& frame) {
    auto lines = TEST_InlineLines(TEST_InlineFeed(frame));
    return lines.size() == 2 ? lines[1] : "<" + std::to_string(lines.size()) + " lines>";
  }
  // Writes a file at a path as the unit sees it, through the host file layer. A failed ASSERT_NE
  // leaves only this helper: the calling test is marked as failed but runs on.
  static void WriteBoardFile(const std::string& unitPath, const std::string& bytes) {
    FILE* p = HOSTFS_fopen(unitPath.c_str(), "wb");
    ASSERT_NE(p, nullptr) << unitPath;
    fwrite(bytes.data(), 1, bytes.size(), p);
    fclose(p);
  }
};

// ---------------------------------------------------------------- ICMP
TEST_F(InlineChecks, EchoRequestBytes) {
  U8 au8[INLINETEST_ICMP_REQUEST_BYTES];
  H_INLINETEST_vBuildEchoRequest(au8, 0x1234);
  // Type 8, code 0, sum, identifier 0x1234, sequence 12345 (0x3039), 56 zeros.
  // Sum: ~(0x0800 + 0x1234 + 0x3039) = ~0x4A6D = 0xB592.
  const U8 head[8] = {0x08, 0x00, 0xB5, 0x92, 0x12, 0x34, 0x30, 0x39};
  EXPECT_EQ(memcmp(au8, head, 8), 0);
  for (size_t i = 8; i < sizeof au8; i++) EXPECT_EQ(au8[i], 0) << i;
  // Summing a packet that already holds its own checksum must give 0: 0x4A6D + 0xB592 = 0xFFFF,
  // and the complement of that is 0. A receiver checks the request in this way.
  EXPECT_EQ(H_INLINETEST_u16Checksum(au8, sizeof au8), 0);
  // RFC 1071's example: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2, so the checksum is 220d.
  const U8 rfc[8] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  EXPECT_EQ(H_INLINETEST_u16Checksum(rfc, 8), 0x220d);
}

// Builds an IP packet with an ICMP header at u8Ihl * 4, its fields high byte first. If that header
// does not fit in nTotal, only the first byte is set: with length 15 the header would end at 60 +
// 8 = 68, beyond 64 bytes. nTotal must be at least 1.
std::vector<U8> IcmpReply(U8 u8Ihl, U8 u8Type, U16 u16Id, U16 u16Sequence, size_t nTotal) {
  std::vector<U8> d(nTotal, 0);
  d[0] = static_cast<U8>(0x40 | u8Ihl);
  const size_t h = static_cast<size_t>(u8Ihl) * 4;
  if (h + 8 <= nTotal) {
    d[h] = u8Type;
    d[h + 4] = static_cast<U8>(u16Id >> 8);
    d[h + 5] = static_cast<U8>(u16Id);
    d[h + 6] = static_cast<U8>(u16Sequence >> 8);
    d[h + 7] = static_cast<U8>(u16Sequence);
  }
  return d;
}

// The check returns 0 for the awaited reply, 1 for a well-formed packet to be passed over, and -1
// for one that cannot be read. In the row with header length 4 the ICMP fields at byte 16 are
// otherwise correct, so only the length can cause the refusal.
TEST_F(InlineChecks, ReplyCheckReadsWithinTheBytesReceived) {
  const struct {
    std::vector<U8> d;
    int expected;
  } cases[] = {
      {IcmpReply(5, 0, 0x1234, 12345, 84), 0},   // the answer
      {IcmpReply(5, 8, 0x1234, 12345, 84), 1},   // our own request seen on loopback
      {IcmpReply(5, 0, 0x1234, 12346, 84), 1},   // another sequence
      {IcmpReply(5, 0, 0x4321, 12345, 84), 1},   // another pinger
      {IcmpReply(7, 0, 0x1234, 12345, 84), 0},   // IP options: the ICMP header moves
      {IcmpReply(5, 0, 0x1234, 12345, 27), -1},  // shorter than 28 bytes
      {IcmpReply(15, 0, 0x1234, 12345, 64), -1}, // header length beyond the bytes
      {IcmpReply(4, 0, 0x1234, 12345, 64), -1},  // header length below 20
  };
  for (const auto& c : cases) {
    EXPECT_EQ(H_INLINETEST_iCheckIcmpReply(c.d.data(), c.d.size(), 0x1234), c.expected);
  }
}

TEST_F(InlineChecks, UnrelatedPacketsDoNotExtendTheSecond) {
  // The identifier field has 16 bits, so process number 0x11234 goes out as 0x1234. The matching
  // reply further down carries that shortened value.
  D().u32Pid = 0x11234;
  U32 u32Waits = 0;
  // Each wait reports a packet and moves the millisecond clock on by 100, so the one-second window
  // is used up after ten waits. If an unrelated packet restarted the window, the loop would never
  // end.
  D().icmpWait = [&](int, U32 ms) {
    EXPECT_LE(ms, 1000u);
    u32Waits++;
    D().u32Millis += 100;  // an unrelated packet every 100 ms
    return 1;
  };
  D().icmpReceive = [](void* p, size_t n) {
    const auto d = IcmpReply(5, 0, 0x9999, 12345, 84);
    memcpy(p, d.data(), std::min(n, d.size()));
    return static_cast<ssize_t>(d.size());
  };
  char acTarget[64] = "127.0.0.1";
  EXPECT_EQ(H_INLINETEST_iPing(acTarget, sizeof acTarget), -1);
  EXPECT_STREQ(acTarget, "No data within one second");
  EXPECT_EQ(u32Waits, 10u);
  // The matching reply: its time in milliseconds.
  D().icmpWait = [&](int, U32) {
    // Only the microsecond clock moves here: 1500 microseconds must be printed as 1.500 ms.
    D().u64Micros += 1500;
    return 1;
  };
  D().icmpReceive = [](void* p, size_t n) {
    const auto d = IcmpReply(5, 0, 0x1234, 12345, 84);
    memcpy(p, d.data(), std::min(n, d.size()));
    return static_cast<ssize_t>(d.size());
  };
  // The ping writes its result over the address in the same buffer, so the address has to be put
  // back before every call.
  snprintf(acTarget, sizeof acTarget, "127.0.0.1");
  EXPECT_EQ(H_INLINETEST_iPing(acTarget, sizeof acTarget), 0);
  EXPECT_STREQ(acTarget, "Elapsed time = 1.500 ms\n");
  // In order: a field above 255, too few fields, too many, a trailing space, an overlong field,
  // letters, and nothing at all.
  const char* bad[] = {"256.0.0.1", "1.2.3", "1.2.3.4.5", "1.2.3.4 ", "01234.1.1.1", "a.b.c.d", ""};
  for (const char* b : bad) {
    snprintf(acTarget, sizeof acTarget, "%s", b);
    EXPECT_EQ(H_INLINETEST_iPing(acTarget, sizeof acTarget), -1) << b;
    EXPECT_STREQ(acTarget, "Error--Bad ip address") << b;
  }
  D().bIcmpOpens = FALSE;
  snprintf(acTarget, sizeof acTarget, "127.0.0.1");
  EXPECT_EQ(H_INLINETEST_iPing(acTarget, sizeof acTarget), -1);
  EXPECT_STREQ(acTarget, "Error--socket error");
}

TEST_F(InlineChecks, PingsLoopbackAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "a raw ICMP socket needs root";
  // Clearing the hooks and seams takes the doubles away again, so this ping uses the real socket
  // and clock. The skip comes first because opening a raw socket without the right would fail.
  INSTHOST_vSetHooks(nullptr);
  INSTRUMENTS_vSetSeams(nullptr);
  char acTarget[64] = "127.0.0.1";
  EXPECT_EQ(H_INLINETEST_iPing(acTarget, sizeof acTarget), 0) << acTarget;
  EXPECT_EQ(std::string(acTarget).rfind("Elapsed time = ", 0), 0u) << acTarget;
}

// ---------------------------------------------------------------- the authentication chip
TEST_F(InlineChecks, ChipOnTheHostBus) {
  // The sleep hook returns at once, so waits during the chip test cost no time.
  INSTHOST_HOOKS hooks{};
  hooks.vSleepUs = [](U32) {};
  INSTHOST_vSetHooks(&hooks);
  I2C_DEV_vStart();
  const std::string chipFile = std::string(HOSTFS_pcBoardRoot()) + "/host/i2c-1-0x11";
  // A register file from an earlier run would decide the result. Without the file the chip test
  // passes, as the second reply below shows.
  unlink(chipFile.c_str());
  setenv("TOLVIN_NO_I2C", "1", 1);
  // The settings are read again after each change of the environment variable, so that the bus
  // code takes up the change.
  I2C_DEV_vReadSettings();
  EXPECT_EQ(Reply("#t46\r"), "MFI Chip--FAIL--cant open i2c bus");
  unsetenv("TOLVIN_NO_I2C");
  I2C_DEV_vReadSettings();
  EXPECT_EQ(Reply("#t46\r"), "MFI Chip--PASS");
  // The lengths are given explicitly because the register bytes contain zeros, at which a plain C
  // string would end.
  const struct {
    std::string bytes;
    const char* reply;
  } cases[] = {
      {std::string("\x06\x01\x02\x00\x00\x00\x02\x00", 8), "FAIL--error code 0x01"},
      {std::string("\x05\x00\x03\x01\x00\x00\x02\x01", 8), "FAIL--error code 0x1e"},
      {std::string("\x05\x01\x02\x00\x00\x00\x02\x00", 8), "MFI Chip--PASS"},
  };
  for (const auto& c : cases) {
    FILE* p = fopen(chipFile.c_str(), "wb");
    ASSERT_NE(p, nullptr);
    fwrite(c.bytes.data(), 1, c.bytes.size(), p);
    fclose(p);
    EXPECT_EQ(Reply("#t46\r"), c.reply);
  }
  // The file is removed so that later chip tests find the default contents again.
  unlink(chipFile.c_str());
  // The task must be idle again after failures as well as passes, or the next command would meet a
  // test still in progress.
  EXPECT_EQ(St().eCurrentTest, WAITING_FOR_TEST);
}

// ---------------------------------------------------------------- MD5 and the map list
std::string Hex(const U8* p, size_t n) {
  std::string s;
  char ac[3];
  for (size_t i = 0; i < n; i++) {
    snprintf(ac, sizeof ac, "%02x", p[i]);
    s += ac;
  }
  return s;
}

// The lengths matter as well as the letters: the 62-character text leaves no room for padding and
// length in its first 64-byte block, and the 80-character text itself runs into a second one.
TEST(InlineMd5, Rfc1321TestSuite) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    U8 d[MD5_DIGEST_BYTES];
    U_MD5_vDigest(c.text, strlen(c.text), d);
    EXPECT_EQ(Hex(d, sizeof d), c.digest) << c.text;
    // Fed in uneven pieces, the same digest.
    MD5_CTX ctx;
    U_MD5_vReset(&ctx);
    // Seven does not divide 64, so a piece crosses the block boundary: in the 80-byte text the
    // piece starting at 63 does, and the last piece has 3 bytes. For the empty text the loop does
    // not run, and reset followed by final must still give the right digest.
    for (size_t i = 0; i < strlen(c.text); i += 7) U_MD5_vInput(&ctx, c.text + i, std::min<size_t>(7, strlen(c.text) - i));
    U_MD5_vFinal(&ctx, d);
    EXPECT_EQ(Hex(d, sizeof d), c.digest) << c.text;
  }
}

TEST_F(InlineChecks, MapChecksumList) {
  HOSTFS_mkdir("/usr/tolvin/VENDOR", 0755);
  HOSTFS_mkdir("/usr/tolvin/VENDOR/CHARTS", 0755);
  WriteBoardFile("/usr/tolvin/VENDOR/CHARTS/a.bin", "abc");
  WriteBoardFile("/usr/tolvin/VENDOR/CHARTS/b.bin", "message digest");
  // Both line forms must be accepted: a lower-case digest with two spaces, and an upper-case
  // digest with a space and an asterisk. The paths are relative to /usr/tolvin.
  const std::string list =
      "900150983cd24fb0d6963f7d28e17f72  VENDOR/CHARTS/a.bin\n"
      "F96B697D7CB7938D525A2F31AAF161D0 *VENDOR/CHARTS/b.bin\n";
  WriteBoardFile("/usr/tolvin/VENDOR/CHARTS/corvale.md5", list);
  // "SNMV" remembers a passed check, so it is deleted first to make the command really compute the
  // digests.
  H_DATABASE_vDeleteEntry(FCID("SNMV"));
  EXPECT_EQ(Reply("#m\r"), "");
  BOOLEAN b = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("SNMV"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  // Once passed, the check is not repeated.
  WriteBoardFile("/usr/tolvin/VENDOR/CHARTS/b.bin", "message digesT");
  // The file no longer matches its digest, yet the result is TRUE because "SNMV" is still set.
  // After the entry is deleted, the same call reads the files and fails.
  EXPECT_TRUE(H_INLINETEST_bVerifyMapChecksums("/usr/tolvin/VENDOR/CHARTS/corvale.md5"));
  H_DATABASE_vDeleteEntry(FCID("SNMV"));
  // A changed byte, a missing file, a malformed line, an empty list: each fails.
  EXPECT_FALSE(H_INLINETEST_bVerifyMapChecksums("/usr/tolvin/VENDOR/CHARTS/corvale.md5"));
  WriteBoardFile("/usr/tolvin/VENDOR/CHARTS/b.bin", "message digest");
  // In order: a missing file, a digest of 31 digits, no separator before the path, digits that are
  // not hexadecimal, and a list without lines. The file a.bin is intact, so the middle three can
  // fail only on the form of the line.
  const char* lists[] = {"900150983cd24fb0d6963f7d28e17f72  VENDOR/CHARTS/none.bin\n",
                         "900150983cd24fb0d6963f7d28e17f7  VENDOR/CHARTS/a.bin\n",
                         "900150983cd24fb0d6963f7d28e17f72VENDOR/CHARTS/a.bin\n",
                         "900150983cd24fb0d6963f7d28e17fxx  VENDOR/CHARTS/a.bin\n", ""};
  for (const char* l : lists) {
    WriteBoardFile("/usr/tolvin/list.md5", l);
    EXPECT_FALSE(H_INLINETEST_bVerifyMapChecksums("/usr/tolvin/list.md5")) << l;
  }
  EXPECT_FALSE(H_INLINETEST_bVerifyMapChecksums("/usr/tolvin/missing.md5"));
  // A failed check leaves no entry behind, so the next call checks again rather than remembering
  // the failure.
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("SNMV"), nullptr, nullptr, nullptr));
}

TEST_F(InlineChecks, BootLoaderText) {
  // The first "U-Boot" text has no parenthesis and must be passed over. The accepted text starts
  // at the beginning of its printable run, hence the leading "xx". The explicit length 25 keeps
  // the zero bytes inside the data.
  const std::string data = std::string("\x01\x02junk\x00U-Boot 2 no paren\x00", 25) +
                           "xxU-Boot 2013.04 (Jan 01 2014 - 12:00:00) with a very long tail that goes on and on" +
                           std::string("\x00", 1);
  // Room for 60 characters and the terminator; the longer text is cut there, not refused.
  char ac[61];
  U_INLINETEST_vFindBootLoaderText(reinterpret_cast<const U8*>(data.data()), data.size(), ac, sizeof ac);
  EXPECT_EQ(std::string(ac), std::string("xxU-Boot 2013.04 (Jan 01 2014 - 12:00:00) with a very long t"));
  EXPECT_EQ(strlen(ac), 60u);
  HOSTFS_mkdir("/dev", 0755);
  WriteBoardFile("/dev/mtd1", data);
  EXPECT_EQ(Reply("#v,spi\r"), std::string(ac));
}

// ---------------------------------------------------------------- the stored block
TEST_F(InlineChecks, RecordBytesWrittenByHand) {
  // The stored record is little-endian, with a 40-byte head and then eight beam rows of 28 bytes,
  // 264 bytes in all. Row 7's noise floor is at 40 + 7 * 28 + 14 = 250, low byte 0x34 first, and
  // -2 is stored as FE FF. A change of these offsets would make stored blocks unreadable.
  V3_TEST_PARAMETERS p{};
  p.u32Version_X10 = 30;
  p.s16MaxSpeed = 10;
  p.s16MinSpeed = -2;
  p.u8NumberMMC_Slots = 2;
  p.u8NumberSonarBeams = 3;
  p.aBeamData[1].s16TransmitFrequency = 200;
  p.aBeamData[7].s16NoiseFloor = 0x1234;
  U8 b[V3_TEST_PARAMETERS_BYTES];
  U_INLINETEST_vEncodeParameters(&p, b);
  std::vector<U8> expected(V3_TEST_PARAMETERS_BYTES, 0);
  expected[0] = 30;
  expected[4] = 10;
  expected[6] = 0xFE;
  expected[7] = 0xFF;
  expected[26] = 2;
  expected[27] = 3;
  expected[40 + 28] = 200;
  expected[40 + 7 * 28 + 14] = 0x34;
  expected[40 + 7 * 28 + 15] = 0x12;
  EXPECT_EQ(std::vector<U8>(b, b + sizeof b), expected);
  // Decoding must extend the sign: the bytes FE FF have to come back as -2 and not as 65534.
  V3_TEST_PARAMETERS q{};
  U_INLINETEST_vDecodeParameters(b, &q);
  EXPECT_EQ(q.s16MinSpeed, -2);
  EXPECT_EQ(q.aBeamData[7].s16NoiseFloor, 0x1234);
}

// Writes a 32-bit word low byte first, the byte order of the stored block. The caller must leave
// four bytes from the given offset.
void Put32(std::vector<U8>& b, size_t at, U32 v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<U8>(v >> (8 * i));
}
// Copies the float's bit pattern with memcpy, as a pointer cast would break the language's
// aliasing rules.
void PutF(std::vector<U8>& b, size_t at, float f) {
  U32 u;
  memcpy(&u, &f, 4);
  Put32(b, at, u);
}

TEST_F(InlineChecks, CurrentBlockLoadsUnchanged) {
  std::vector<U8> block(SONAR_DATA_BLOCK_BYTES, 0);
  // Version word 30 marks the current layout, which is read as it stands. Row 5's receiver then
  // lies at 40 + 5 * 28 + 2 = 182.
  Put32(block, 0, 30);
  block[4] = 17;
  block[40 + 5 * 28 + 2] = 9;  // row 5 receiver
  D().storedBlock = block;
  V3_TEST_PARAMETERS p{};
  U_INLINETEST_vLoadTestParametersUserTest(&p);
  EXPECT_EQ(p.u32Version_X10, 30u);
  EXPECT_EQ(p.s16MaxSpeed, 17);
  EXPECT_EQ(p.aBeamData[5].s16RecieverNumber, 9);
  EXPECT_EQ(D().storedBlock, block);  // not stored again
}

// In this layout each beam property is an array of eight 32-bit words, so the arrays start 32
// bytes apart, at 12, 44, 76 and so on. Loading must turn them into one row per beam.
TEST_F(InlineChecks, SecondLayoutIsConvertedAndStoredBack) {
  std::vector<U8> block(SONAR_DATA_BLOCK_BYTES, 0);
  Put32(block, 0, 3);                       // three beams
  for (int i = 0; i < 8; i++) {
    Put32(block, 8 + 4 + 4 * i, 50 + i);    // frequencies
    Put32(block, 8 + 36 + 4 * i, 1 + i);    // minimum depths
    Put32(block, 8 + 68 + 4 * i, 20 + i);   // maximum depths
    Put32(block, 8 + 100 + 4 * i, 30 + i);  // minimum peaks
    Put32(block, 8 + 132 + 4 * i, 200 + i); // maximum peaks
    Put32(block, 8 + 164 + 4 * i, 7 + i);   // noise floors
  }
  // Limits are stored as floats and become 16-bit integers, cut toward zero: 2.9 gives 2, and -1.5
  // gives -1. Converting a value out of range, or one that is not a number, is undefined in C++,
  // so such values need handling before the cast.
  PutF(block, 396, 2.9f);
  PutF(block, 400, 12.7f);
  PutF(block, 404, -1.5f);
  PutF(block, 408, 1e10f);  // out of range: clamped
  PutF(block, 420, NAN);    // not finite: 0
  PutF(block, 424, 15.99f);
  block[448] = 45;
  block[449] = 30;
  block[450] = 5;
  PutF(block, 464, 4.0f);
  PutF(block, 468, 33.0f);
  block[472] = 3;
  D().storedBlock = block;
  V3_TEST_PARAMETERS p{};
  U_INLINETEST_vLoadTestParametersUserTest(&p);
  EXPECT_EQ(p.u32Version_X10, 30u);
  EXPECT_EQ(p.s16MinSpeed, 2);
  EXPECT_EQ(p.s16MaxSpeed, 12);
  EXPECT_EQ(p.s16MinTransducerTemp, -1);
  EXPECT_EQ(p.s16MaxTransducerTemp, 32767);
  EXPECT_EQ(p.s16MinVoltage, 0);
  EXPECT_EQ(p.s16MaxVoltage, 15);
  EXPECT_EQ(p.s16MinPaddleWheelTemp, 4);
  EXPECT_EQ(p.s16MaxPaddleWheelTemp, 33);
  EXPECT_EQ(p.s16MaxCNOvalue, 45);
  EXPECT_EQ(p.s16MinCNOvalue, 30);
  EXPECT_EQ(p.s16SatelliteNo, 5);
  EXPECT_EQ(p.u8NumberSonarBeams, 3);
  EXPECT_EQ(p.u8NumberMMC_Slots, 2);
  // The test puts no receiver numbers into the old block; the conversion supplies this assignment
  // by row.
  const S16 receivers[8] = {0, 0, 2, 2, 2, 1, 1, 1};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(p.aBeamData[i].s16RecieverNumber, receivers[i]) << i;
    EXPECT_EQ(p.aBeamData[i].s16TransmitFrequency, 50 + i);
    EXPECT_EQ(p.aBeamData[i].s16MinDepth, 1 + i);
    EXPECT_EQ(p.aBeamData[i].s16MaxSignalLevel, 200 + i);
    EXPECT_EQ(p.aBeamData[i].s16NoiseFloor, 7 + i);
    EXPECT_EQ(p.aBeamData[i].s16Bandwidth, 3);
  }
  ASSERT_EQ(D().storedBlock.size(), SONAR_DATA_BLOCK_BYTES);
  EXPECT_EQ(D().storedBlock[0], 30);  // stored back in the current layout
  // Only the 264 bytes of the record are replaced. The rest of the block is carried over, old
  // limit fields included, so a write-back must start from the block that was read.
  EXPECT_EQ(std::vector<U8>(D().storedBlock.begin() + 264, D().storedBlock.end()),
            std::vector<U8>(block.begin() + 264, block.end()));
  U32 u32 = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("STTP"), &u32, nullptr, nullptr));
  EXPECT_EQ(u32, 0x4002CBF7u);
}

// This older layout has five beams, and its first two are in the opposite order. Frequencies 100,
// 101, 102 load as 101, 100, 102, the noise floors are swapped in the same way, and rows from 5 on
// stay zero.
TEST_F(InlineChecks, FirstLayoutSwapsItsFirstTwoBeams) {
  std::vector<U8> block(SONAR_DATA_BLOCK_BYTES, 0);
  Put32(block, 0, 2);
  for (int i = 0; i < 5; i++) Put32(block, 8 + 4 + 4 * i, 100 + i);
  for (int i = 0; i < 5; i++) Put32(block, 8 + 104 + 4 * i, 10 + i);
  PutF(block, 252, 1.0f);
  PutF(block, 256, 9.0f);
  PutF(block, 280, 14.0f);
  D().storedBlock = block;
  V3_TEST_PARAMETERS p{};
  U_INLINETEST_vLoadTestParametersUserTest(&p);
  EXPECT_EQ(p.aBeamData[0].s16TransmitFrequency, 101);
  EXPECT_EQ(p.aBeamData[1].s16TransmitFrequency, 100);
  EXPECT_EQ(p.aBeamData[2].s16TransmitFrequency, 102);
  EXPECT_EQ(p.aBeamData[4].s16TransmitFrequency, 104);
  EXPECT_EQ(p.aBeamData[5].s16TransmitFrequency, 0);
  EXPECT_EQ(p.aBeamData[0].s16NoiseFloor, 11);
  EXPECT_EQ(p.aBeamData[1].s16NoiseFloor, 10);
  EXPECT_EQ(p.s16MinSpeed, 1);
  EXPECT_EQ(p.s16MaxSpeed, 9);
  EXPECT_EQ(p.s16MaxVoltage, 14);
}

TEST_F(InlineChecks, TheRunsBlockKeepsVersionWordZero) {
  St().eTestControl = PC_DRIVEN_TEST;
  EXPECT_EQ(Reply("#t31\r"), "#ACK");
  ASSERT_EQ(D().storedBlock.size(), SONAR_DATA_BLOCK_BYTES);
  EXPECT_EQ(D().storedBlock[0], 0);
  // Such a block reads as an older layout.
  V3_TEST_PARAMETERS p{};
  // TRUE here means that a conversion was made: version word 0 is not 30, so the block is not
  // taken as current.
  EXPECT_TRUE(U_INLINETEST_bConvertBlock(D().storedBlock.data(), &p));
}

TEST_F(InlineChecks, WriteWithoutTheNvramTask) {
  // Writing needs the "TNVR" entry and a task that reports success. Each condition is made to fail
  // in turn, and the last call has both.
  H_DATABASE_vDeleteEntry(FCID("TNVR"));
  SONAR_DATA_BLOCK block{};
  EXPECT_FALSE(U_INLINETEST_bWriteSonarData(&block));
  D().bNvramSucceeds = FALSE;
  H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_NVRAM, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  EXPECT_FALSE(U_INLINETEST_bWriteSonarData(&block));
  D().bNvramSucceeds = TRUE;
  EXPECT_TRUE(U_INLINETEST_bWriteSonarData(&block));
}

// ---------------------------------------------------------------- sonar tests
std::vector<U8> Samples(size_t at, U8 value) {
  std::vector<U8> s(INLINETEST_SONAR_SAMPLES, 0);
  s[at] = value;
  return s;
}

TEST_F(InlineChecks, SonarEvaluation) {
  // The first 50 samples do not count as an echo: a peak at 49 gives depth and signal 0, one at 50
  // is found. For near samples sixteen make one unit of depth, rounded down: 240 / 16 = 15, and 50
  // / 16 = 3.
  const struct {
    size_t index;
    U16 depth;
  } cases[] = {{240, 15}, {2600, 4}, {49, 0}, {50, 3}};
  for (const auto& c : cases) {
    D().receiveBlock = TEST_InlineReceiveBlock(1, std::vector<U8>(50, 8), Samples(c.index, 100));
    // Row 2: receiver 1, limits depth 10-20, signal 50-200, noise floor 7.
    EXPECT_EQ(Reply("#t7,2,455,1,2,50,200,10,20,7,0\r"), "");
    // The command only sets up the test; the ping, the receive and the evaluation happen in the
    // tick.
    T_INLINETEST_vSonarTick();
    const SONAR_DISPLAY_DATA d = T_INLINETEST_SonarDisplayData();
    EXPECT_EQ(d.u16Depth, c.depth) << c.index;
    EXPECT_EQ(d.u16Signal, c.index >= 50 ? 100 : 0);
    EXPECT_EQ(d.u16Noise, 8);
    // The noise samples are all 8, so their level of 8 is above the floor of 7 and the noise part
    // fails, whatever the echo.
    EXPECT_FALSE(d.bNoisePass);
  }
  ASSERT_FALSE(D().commandsSent.empty());
  // The command went out with 40 cycles, power 3 and 4096 samples at 455 kHz for receiver 1.
  MULTI_TX command;
  S_MULTI_TX_vDecode(D().commandsSent.back().data(), &command);
  EXPECT_EQ(command.MultiSonar[0].u32Samples, 4096u);
  EXPECT_EQ(command.MultiSonar[0].TxPulse[0].u16TxFreq, 455);
  EXPECT_EQ(command.MultiSonar[0].TxPulse[0].u16TxCycles, 40);
}

TEST_F(InlineChecks, SonarTimeOutAndResultLine) {
  // Depth 15 and signal 100 are within the limits, so only noise 8 against floor 7 keeps the test
  // from passing. A time-out of 3000 with 500 between pings allows 3000 / 500 = 6 pings: five
  // leave the result pending and the sixth decides it.
  D().receiveBlock = TEST_InlineReceiveBlock(0, std::vector<U8>(50, 8), Samples(240, 100));
  EXPECT_EQ(Reply("#t7,0,200,0,2,50,200,10,20,7,3000\r"), "");
  EXPECT_EQ(D().timerStarts.back(), (std::pair<U32, U32>{15, 500}));
  for (int i = 1; i <= 5; i++) {
    T_INLINETEST_vSonarTick();
    EXPECT_EQ(St().eTestResult, PENDING) << i;
  }
  D().sent.clear();
  T_INLINETEST_vSonarTick();
  EXPECT_EQ(St().eTestResult, FAIL);
  // The deciding tick sends nothing; the result line follows on the next tick, with signal, depth
  // and noise in that order.
  EXPECT_EQ(D().sent, "");
  T_INLINETEST_vSonarTick();
  EXPECT_EQ(TEST_InlineLines(D().sent), std::vector<std::string>{"Sonar Test Fail,100,15,8"});
  EXPECT_EQ(St().testParams.u8NumberSonarBeams, 1);
  // Time-out 0: decided at the first ping, no repetition, no line.
  D().sent.clear();
  // With the floor raised to 9, noise 8 passes, and the other values are as before.
  EXPECT_EQ(Reply("#t7,0,200,0,2,50,200,10,20,9,0\r"), "");
  EXPECT_EQ(D().timerStarts.back(), (std::pair<U32, U32>{15, 0}));
  T_INLINETEST_vSonarTick();
  EXPECT_EQ(St().eTestResult, PASS);
  EXPECT_EQ(TEST_InlineLines(D().sent).size(), 2u);  // only the command's own lines
}

TEST_F(InlineChecks, SonarSettingsAndOutputs) {
  D().receiveBlock = TEST_InlineReceiveBlock(0, {}, {});
  // Zeros for the last three fields select the defaults: power 3, 500 ms between pings and 40
  // cycles. The second command shows that non-zero values are taken as given.
  Reply("#t7,0,200,0,2,50,200,10,20,7,0,0,0,0\r");
  EXPECT_EQ(St().s32TxPower, 3);
  EXPECT_EQ(St().s32TimeBetweenPingsMs, 500);
  EXPECT_EQ(St().s32TxCycles, 40);
  Reply("#t7,0,200,0,2,50,200,10,20,7,0,2,250,20\r");
  EXPECT_EQ(St().s32TxPower, 2);
  EXPECT_EQ(St().s32TimeBetweenPingsMs, 250);
  EXPECT_EQ(St().s32TxCycles, 20);
  // The transmit output: 4 for beam 3, 1 or 2 for beam 2 by frequency.
  const struct {
    int row;
    int freq;
    U8 output;
  } cases[] = {{4, 455, 4}, {3, 200, 1}, {3, 455, 2}, {2, 201, 2}, {0, 200, 1}, {5, 800, 1}};
  for (const auto& c : cases) {
    // Cleared for each case, so that the one command found afterwards is certain to come from this
    // tick.
    D().commandsSent.clear();
    Reply("#t7," + std::to_string(c.row) + "," + std::to_string(c.freq) + ",0,2,0,0,0,0,0,0\r");
    T_INLINETEST_vSonarTick();
    ASSERT_EQ(D().commandsSent.size(), 1u);
    MULTI_TX command;
    S_MULTI_TX_vDecode(D().commandsSent[0].data(), &command);
    EXPECT_EQ(command.MultiSonar[0].TxPulse[0].u8TxOutput, c.output) << c.row << " " << c.freq;
  }
}

TEST_F(InlineChecks, SonarRowsAndWindowsStayInside) {
  // Start-up may already have started timers, so the count is compared with this value and not
  // with zero. A refused row must neither start a timer nor send a command.
  const U32 u32Starts = static_cast<U32>(D().timerStarts.size());
  for (const char* frame : {"#t7,6,200\r", "#t7,255,200\r", "#t7,-1,200\r", "#t21,6,200\r", "#t21,255\r"}) {
    EXPECT_EQ(Reply(frame), "#NAK") << frame;
  }
  EXPECT_EQ(D().timerStarts.size(), u32Starts);
  EXPECT_TRUE(D().commandsSent.empty());
  std::vector<U8> samples(INLINETEST_SONAR_SAMPLES);
  // Below 251 each sample equals its own index, so the printed window shows directly which samples
  // were read. The remainder also keeps the values within a byte.
  for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<U8>(i % 251);
  D().receiveBlock = TEST_InlineReceiveBlock(0, {}, samples);
  std::string expected;
  // Depth 15 is centred on sample 15 * 16 = 240, with nine samples shown on each side and the
  // centre marked.
  for (int i = 231; i <= 249; i++) expected += i == 240 ? ">> 240 << " : std::to_string(i) + ", ";
  EXPECT_EQ(Reply("#t21,0,200,0,2,15,100\r"), expected);
  EXPECT_EQ(St().eCurrentTest, TEST_SONAR_TUNING);
  // At depth 0 the window is cut at the first sample, so only the nine following ones appear.
  // Depth 300 would centre on 4800, past the 4096 samples, and like a negative depth prints
  // nothing.
  EXPECT_EQ(Reply("#t21,0,200,0,2,0,100\r"), ">> 0 << 1, 2, 3, 4, 5, 6, 7, 8, 9, ");
  EXPECT_EQ(Reply("#t21,0,200,0,2,300,100\r"), "");
  EXPECT_EQ(Reply("#t21,0,200,0,2,-5,100\r"), "");
  // With 99 instead of 100 in the last field, the reply is a single number: 250, the largest value
  // in the pattern.
  EXPECT_EQ(Reply("#t21,0,200,0,2,15,99\r"), "250");
  // MENU ends the tuning test with "Pass".
  D().sent.clear();
  // The message comes from the service heap and is not freed here once it has been passed to the
  // handler.
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = KEY_BIT_MENU;
  m->state = KEY_DOWN;
  T_INLINETEST_vHandleMessage(m);
  EXPECT_EQ(TEST_InlineLines(D().sent), std::vector<std::string>{"Pass"});
}

TEST_F(InlineChecks, AShortOrFailedReceive) {
  // A receiver beyond the three channels and a short block give no samples.
  std::vector<U8> block = TEST_InlineReceiveBlock(0, {}, Samples(300, 90));
  D().receiveBlock = block;
  EXPECT_EQ(Reply("#t21,0,200,9,2,15,50\r"), "0");
  D().receiveBlock.assign(block.begin(), block.begin() + 100);
  EXPECT_EQ(Reply("#t21,0,200,0,2,15,50\r"), "0");
  // An empty block stands for a failed receive, which is reported as a fatal error, unlike the
  // short block before it.
  D().receiveBlock.clear();
  Reply("#t21,0,200,0,2,15,50\r");
  // Must stop the test here, since back() on an empty list is undefined.
  ASSERT_FALSE(D().fatals.empty());
  EXPECT_EQ(D().fatals.back(), "Failed to communicate with coprocessor");
}

}  // namespace
