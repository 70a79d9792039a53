// The gateway record's bytes, written out by hand from its layout, and the checks a datagram
// passes before anything of it is used.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_crc16.h"
#include "n2k/n2k_datagram.h"
#include "support/n2k_datagrams.h"

namespace {

// Checks the gateway datagram in both directions: the test support's writer must produce, byte for
// byte, a record laid out by hand, and the receiving check must read that record's fields back and
// refuse altered copies. HandWrittenDepth is the common starting point. With and N2K_TEST_Repair
// set an altered copy's CRC right again, so that the rule under test, and not the CRC, decides the
// verdict.
const char kDepthSource[] = "GW\nWYQ,DEP2000,Instance 0\n1011020060";

// The depth record of 3.5 m as the gateway sends it.
std::vector<U8> HandWrittenDepth(void) {
  std::vector<U8> b = {
      0x83, 0x80, 0x44, 0x45,  // startTag 0x45448083
      0x1F, 0x05,              // crc 0x051F
      0x56, 0x00,              // len 86
      0x01, 0x00, 0x00, 0x1C,  // version 1, packetType 0, sourceType 0, dataType 28
      0x00, 0x00, 0x00, 0x00,  // ip
      0x00, 0x00, 0x00, 0x00,  // sequence
      0x00, 0x00, 0x60, 0x40,  // value 3.5f
      0x08, 0x00, 0x00, 0x00,  // dataId 8
  };
  std::vector<U8> text(64, 0);
  // Copies the 36 characters without the literal's NUL; the zeroed 64-byte field already supplies
  // the terminator and the padding.
  std::memcpy(text.data(), kDepthSource, sizeof kDepthSource - 1);
  b.insert(b.end(), text.begin(), text.end());
  for (U8 x : {0x45, 0x80, 0x44, 0x45}) b.push_back(x);  // endTag 0x45448045
  return b;
}

TEST(N2kDatagram, WriterMatchesTheHandWrittenBytes) {
  U16 crc = 0;
  U_CRC16_vCrc16(&crc, reinterpret_cast<const U8*>("abc"), 3, TRUE);
  EXPECT_EQ(crc, 0x1EE4);
  const std::vector<U8> hand = HandWrittenDepth();
  ASSERT_EQ(hand.size(), 96u);
  EXPECT_EQ(N2K_TEST_Crc(hand), 0x051F);
  EXPECT_EQ(N2K_TEST_Float(8, 3.5f, kDepthSource), hand);
  const std::vector<U8> beat = N2K_TEST_Heartbeat("GW\nWYQ,GW2000,Instance 0\n1011020099");
  EXPECT_EQ(beat[4] | beat[5] << 8, 0x5A6B);
  EXPECT_EQ(beat[11], 30);
  // The top byte is cast to U32 before the shift because 0xaa << 24 does not fit a signed int.
  EXPECT_EQ(beat[20] | beat[21] << 8 | beat[22] << 16 | static_cast<U32>(beat[23]) << 24, 0xaa55a55au);
}

TEST(N2kDatagram, FieldsAreReadFromTheirOffsets) {
  ETH_SINGLE_DATA_ITEM_PACKET r{};
  ASSERT_EQ(N2K_DATAGRAM_eCheck(HandWrittenDepth().data(), 96, &r), N2K_ACCEPTED);
  EXPECT_EQ(r.startTag, N2K_START_TAG);
  EXPECT_EQ(r.crc, 0x051F);
  EXPECT_EQ(r.len, 86);
  EXPECT_EQ(r.version, 1);
  EXPECT_EQ(r.dataType, 28);
  EXPECT_EQ(r.value, 0x40600000u);
  EXPECT_EQ(r.dataId, 8u);
  EXPECT_STREQ(r.sourceInfo, kDepthSource);
  EXPECT_EQ(r.endTag, N2K_END_TAG);
}

struct Case {
  const char* what;
  std::vector<U8> bytes;
  N2K_VERDICT verdict;
};

// Takes b by value, so the caller's record stays as it was. With recrc the new CRC goes into bytes
// 4 and 5, low byte first. A two-byte change nests two calls and recomputes only in the outer one:
// 0x4E at 24 and 0x01 at 25 make data id 0x014E, which is 334.
std::vector<U8> With(std::vector<U8> b, size_t at, U8 value, bool recrc) {
  b[at] = value;
  if (recrc) {
    const U16 crc = N2K_TEST_Crc(b);
    b[4] = static_cast<U8>(crc);
    b[5] = static_cast<U8>(crc >> 8);
  }
  return b;
}

TEST(N2kDatagram, ChecksInTheirOrder) {
  const std::vector<U8> good = HandWrittenDepth();
  std::vector<U8> text63(good);
  std::memset(text63.data() + 28, 'A', 63);
  // Byte 91 is the last of the text field (28 to 91), so 63 characters are the longest text that
  // still has its NUL. text64 fills that byte too and stops just before the end tag at 92.
  text63[28 + 63] = 0;
  N2K_TEST_Repair(text63);
  std::vector<U8> text64(good);
  std::memset(text64.data() + 28, 'A', 64);
  N2K_TEST_Repair(text64);
  // A longer datagram whose CRC covers its own length still stands or falls by the same rules.
  std::vector<U8> tooLong(1028, 0);
  N2K_TEST_Repair(tooLong);
  const std::vector<Case> cases = {
      {"the record", good, N2K_ACCEPTED},
      {"a source byte flipped", With(good, 40, good[40] ^ 0x01, false), N2K_BAD_CRC},
      {"28 bytes", std::vector<U8>(good.begin(), good.begin() + 28), N2K_BAD_LENGTH},
      {"95 bytes", std::vector<U8>(good.begin(), good.begin() + 95), N2K_BAD_LENGTH},
      {"empty", {}, N2K_BAD_LENGTH},
      {"over the buffer", tooLong, N2K_BAD_LENGTH},
      {"first word", With(good, 0, 0x84, true), N2K_BAD_FRAMING},
      {"last word", With(good, 95, 0x46, true), N2K_BAD_FRAMING},
      {"version 2", With(good, 8, 2, true), N2K_BAD_HEADER},
      {"len 85", With(good, 6, 85, true), N2K_BAD_HEADER},
      {"data id 334", With(With(good, 24, 0x4E, false), 25, 0x01, true), N2K_BAD_DATA_ID},
      {"data id 333", With(With(good, 24, 0x4D, false), 25, 0x01, true), N2K_ACCEPTED},
      {"63 characters and a NUL", text63, N2K_ACCEPTED},
      {"64 characters, no NUL", text64, N2K_UNTERMINATED},
  };
  for (const Case& c : cases) {
    // The output record is optional; with null the call gives just the verdict.
    EXPECT_EQ(N2K_DATAGRAM_eCheck(c.bytes.data(), static_cast<U32>(c.bytes.size()), nullptr), c.verdict) << c.what;
  }
}

}  // namespace
