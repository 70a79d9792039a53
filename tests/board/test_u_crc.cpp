// CRC-16 (augmented form, polynomial 0x1021) and the word-wise CRC-32 (polynomial 0x04C11DB7,
// STM32 CRC unit), against their published check values and a bit-by-bit model written here
// from the definitions.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board/util/u_crc16.h"
#include "board/util/u_crcst.h"

namespace {

// The common XMODEM CRC-16, one bit at a time: polynomial 0x1021, initial 0, no reflection.
U16 s_u16XmodemBitwise(const std::vector<U8>& bytes) {
  U32 crc = 0;
  for (U8 byte : bytes) {
    crc ^= static_cast<U32>(byte) << 8;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return static_cast<U16>(crc);
}

// CRC-32/MPEG-2 one bit at a time over bytes, from initial.
U32 s_u32Mpeg2Bitwise(const std::vector<U8>& bytes, U32 initial) {
  U32 crc = initial;
  for (U8 byte : bytes) {
    crc ^= static_cast<U32>(byte) << 24;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

U16 s_u16Crc16(const std::vector<U8>& bytes) {
  U16 crc = 0xFFFF;
  U_CRC16_vCrc16(&crc, bytes.data(), static_cast<U16>(bytes.size()), TRUE);
  return crc;
}

TEST(Crc16, TableEntries) {
  EXPECT_EQ(U_CRC16_u16TableEntry(0), 0x0000);
  EXPECT_EQ(U_CRC16_u16TableEntry(1), 0x1021);
  EXPECT_EQ(U_CRC16_u16TableEntry(2), 0x2042);
  EXPECT_EQ(U_CRC16_u16TableEntry(255), 0x1EF0);
  // Entry i is the byte i shifted through eight steps: one step from i << 8 over a zero byte.
  for (int i = 0; i < 256; i++) EXPECT_EQ(U_CRC16_u16CrcByte(0, static_cast<U16>(i << 8)), U_CRC16_u16TableEntry(static_cast<U8>(i)));
}

TEST(Crc16, KnownAnswers) {
  EXPECT_EQ(s_u16Crc16({'a', 'b', 'c'}), 0x1EE4);
  EXPECT_EQ(s_u16Crc16({'a', 'b', 'c', 0, 0}), 0x9DD6);
  EXPECT_EQ(s_u16Crc16({'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0}), 0x31C3);
}

TEST(Crc16, AugmentedFormEqualsXmodemAfterTwoZeroBytes) {
  std::mt19937 random(7);
  for (size_t length : {0u, 1u, 2u, 31u, 1000u}) {
    std::vector<U8> bytes(length);
    for (U8& b : bytes) b = static_cast<U8>(random());
    std::vector<U8> augmented = bytes;
    augmented.push_back(0);
    augmented.push_back(0);
    EXPECT_EQ(s_u16Crc16(augmented), s_u16XmodemBitwise(bytes)) << length;
  }
}

TEST(Crc16, ContinuesFromTheCallersValueAndCountZeroOnlyResets) {
  const U8 abc[] = {'a', 'b', 'c'};
  U16 crc = 0;
  U_CRC16_vCrc16(&crc, abc, 1, TRUE);
  U_CRC16_vCrc16(&crc, abc + 1, 2, FALSE);
  EXPECT_EQ(crc, 0x1EE4);
  U_CRC16_vCrc16(&crc, abc, 0, FALSE);
  EXPECT_EQ(crc, 0x1EE4);
  U_CRC16_vCrc16(&crc, abc, 0, TRUE);
  EXPECT_EQ(crc, 0);
}

TEST(Crc16, HighLowFeedsTheHighByteFirst) {
  U16 crc = 0x5555;
  U16 value = 0xABCD;
  U_CRC16_vCrcU16HighLow(&crc, &value, TRUE);
  EXPECT_EQ(crc, 0xABCD);
  U16 expected = U_CRC16_u16CrcByte(0xCD, U_CRC16_u16CrcByte(0xAB, 0x1234));
  crc = 0x1234;
  U_CRC16_vCrcU16HighLow(&crc, &value, FALSE);
  EXPECT_EQ(crc, expected);
}

TEST(Crc32, TableAndKnownAnswers) {
  EXPECT_EQ(U_CRCST_u32TableEntry(1), 0x04C11DB7u);
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(U_CRCST_u32TableEntry(static_cast<U8>(i)), s_u32Mpeg2Bitwise({static_cast<U8>(i)}, 0)) << i;
  }
  const U32 one = 0x12345678;
  EXPECT_EQ(U_CRCST_u32Calc(0xFFFFFFFF, &one, 1), 0xDF8A8A2Bu);
  const U32 zero = 0;
  EXPECT_EQ(U_CRCST_u32Calc(0xFFFFFFFF, &zero, 1), 0xC704DD7Bu);
  const U32 digits[] = {0x31323334, 0x35363738};
  EXPECT_EQ(U_CRCST_u32Calc(0xFFFFFFFF, digits, 2), 0x49E3C2FBu);
  EXPECT_EQ(U_CRCST_u32Calc(0xFFFFFFFF, digits, 0), 0xFFFFFFFFu);
  EXPECT_EQ(U_CRCST_u32Calc(0x1234, digits, -3), 0x1234u);
}

TEST(Crc32, WordsAreNumbersWhateverTheirByteOrder) {
  std::mt19937 random(11);
  std::vector<U32> words(64);
  for (U32& w : words) w = static_cast<U32>(random());
  std::vector<U8> bigEndian;
  for (U32 w : words) {
    for (int shift = 24; shift >= 0; shift -= 8) bigEndian.push_back(static_cast<U8>(w >> shift));
  }
  EXPECT_EQ(U_CRCST_u32Calc(0xFFFFFFFF, words.data(), static_cast<int>(words.size())),
            s_u32Mpeg2Bitwise(bigEndian, 0xFFFFFFFF));
  // Split in two calls, the second starting from the first's result.
  U32 half = U_CRCST_u32Calc(0xFFFFFFFF, words.data(), 20);
  EXPECT_EQ(U_CRCST_u32Calc(half, words.data() + 20, 44), s_u32Mpeg2Bitwise(bigEndian, 0xFFFFFFFF));
}

}  // namespace
