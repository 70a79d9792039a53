// Tests of the board's base utilities: fast copy, byte swap, base-36 digits, colour-keyed blit.
#include "base/dd_util.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A 16-byte aligned heap block of exactly `size` bytes, so that AddressSanitizer catches
// any access past its end.
class AlignedBlock {
 public:
  explicit AlignedBlock(std::size_t size)
      : m_size(size), m_data(static_cast<U8*>(::operator new(size, std::align_val_t{16}))) {}
  ~AlignedBlock() { ::operator delete(m_data, std::align_val_t{16}); }
  AlignedBlock(const AlignedBlock&) = delete;
  AlignedBlock& operator=(const AlignedBlock&) = delete;
  U8* data() const { return m_data; }
  std::size_t size() const { return m_size; }

 private:
  std::size_t m_size;
  U8* m_data;
};

constexpr U8 kGuardByte = 0xFF;

// Index of the first byte in [from, to) that is not the guard byte, or -1.
long FirstDisturbedGuard(const U8* from, const U8* to) {
  for (const U8* p = from; p < to; ++p) {
    if (*p != kGuardByte) {
      return static_cast<long>(p - from);
    }
  }
  return -1;
}

TEST(DdUtilMemcpy, EveryCountAndAlignmentCopiesExactlyCountBytes) {
  const U32 counts[] = {0, 1, 15, 16, 17, 31, 32, 33, 100, 1000000};
  constexpr std::size_t kGuard = 48;  // guard bytes on each side, a multiple of 16

  // The source pattern never contains the guard byte, and its period (251) matches no block
  // size, so a byte copied from the wrong place or written past the end shows.
  std::vector<U8> pattern(1000000 + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    pattern[i] = static_cast<U8>(i % 251);
  }

  for (const U32 count : counts) {
    AlignedBlock target(kGuard + 16 + count + kGuard);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(target.data()) % 16, 0u);
    U8* const targetEnd = target.data() + target.size();
    for (U32 destinationAlign = 0; destinationAlign < 16; ++destinationAlign) {
      for (U32 sourceAlign = 0; sourceAlign < 16; ++sourceAlign) {
        const std::string where = "count " + std::to_string(count) + ", destination alignment " +
                                  std::to_string(destinationAlign) + ", source alignment " +
                                  std::to_string(sourceAlign);
        // The source ends exactly where its allocation ends: a read past count is caught.
        AlignedBlock sourceBlock(sourceAlign + count);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(sourceBlock.data()) % 16, 0u);
        U8* const source = sourceBlock.data() + sourceAlign;
        std::memcpy(sourceBlock.data(), pattern.data() + 16 - sourceAlign, sourceAlign + count);

        std::memset(target.data(), kGuardByte, target.size());
        U8* const destination = target.data() + kGuard + destinationAlign;
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(destination) % 16, destinationAlign);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(source) % 16, sourceAlign);

        void* const result = DD_UTIL_Memcpy(destination, source, count);

        ASSERT_EQ(result, static_cast<void*>(destination)) << where;
        ASSERT_EQ(std::memcmp(destination, pattern.data() + 16, count), 0) << where;
        ASSERT_EQ(FirstDisturbedGuard(target.data(), destination), -1) << where << ": before";
        ASSERT_EQ(FirstDisturbedGuard(destination + count, targetEnd), -1) << where << ": after";
      }
    }
  }
}

TEST(DdUtilEndianSwap, ReversesTheFourBytes) {
  struct Case {
    U32 word;
    U32 swapped;
  };
  const Case cases[] = {
      {0x11223344u, 0x44332211u}, {0x000000FFu, 0xFF000000u}, {0x80000001u, 0x01000080u},
      {0x00000000u, 0x00000000u}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {0x0000AB00u, 0x00AB0000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DD_UTIL_EndianSwap(c.word), c.swapped) << std::hex << c.word;
    EXPECT_EQ(DD_UTIL_EndianSwap(c.swapped), c.word) << std::hex << c.swapped;
  }
}

TEST(DdUtilEndianSwap, ReadsBigEndianFileBytesOnThisHost) {
  if constexpr (std::endian::native != std::endian::little) {
    GTEST_SKIP() << "the unit and this host are little-endian";
  }
  const U8 fileBytes[4] = {0x12, 0x34, 0x56, 0x78};  // 0x12345678 as stored big-endian
  U32 word = 0;
  std::memcpy(&word, fileBytes, sizeof word);
  EXPECT_EQ(DD_UTIL_EndianSwap(word), 0x12345678u);
}

TEST(DdUtilXlatCapNumeric, DigitValuesFromTheLowSevenBits) {
  struct Case {
    U8 character;
    U8 value;
  };
  const Case cases[] = {
      {'7', 7},   {'A', 10}, {'Z', 35}, {'a', 0},   {'#', 0},  {0xDA, 35},  // 0xDA: 'Z' | 0x80
      {'0', 0},   {'9', 9},  {'/', 0},  {':', 0},   {'@', 0},  {'[', 0},
      {'z', 0},   {0xB7, 7},  // '7' | 0x80
      {0x00, 0},  {0xFF, 0}, {0xC1, 10},  // 'A' | 0x80
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DD_UTIL_XlatCapNumeric(c.character), c.value) << "character 0x" << std::hex
                                                            << static_cast<int>(c.character);
  }
}

TEST(DdUtilFormCapNumeric, DigitCharacters) {
  struct Case {
    U8 value;
    char character;
  };
  // 36 continues past 'Z' unchecked.
  const Case cases[] = {{35, 'Z'}, {10, 'A'}, {0, '0'}, {9, '9'}, {36, '['}};
  for (const Case& c : cases) {
    EXPECT_EQ(DD_UTIL_FormCapNumeric(c.value), c.character) << "value " << static_cast<int>(c.value);
  }
}

TEST(DdUtilFormCapNumeric, EveryDigitReadsBackToItsValue) {
  for (U8 value = 0; value <= 35; ++value) {
    EXPECT_EQ(DD_UTIL_XlatCapNumeric(static_cast<U8>(DD_UTIL_FormCapNumeric(value))), value);
  }
}

TEST(NeonChromaBlit16, OnlyPixelsEqualToTheKeyTakeTheSource) {
  constexpr U16 kKey = 0x8401;
  std::vector<U16> destination(16);
  std::vector<U16> source(16);
  for (U16 i = 0; i < 16; ++i) {
    // Every other pixel differs from the key in exactly one bit, low byte or high byte.
    destination[i] = static_cast<U16>(kKey ^ (1u << i));
    source[i] = static_cast<U16>(0x1000 + i);
  }
  destination[0] = kKey;
  destination[15] = kKey;
  std::vector<U16> expected = destination;
  expected[0] = 0x1000;
  expected[15] = 0x100F;

  U16* const result = Neon_ChromaBlit16(destination.data(), source.data(), 16, kKey);

  EXPECT_EQ(result, destination.data());
  EXPECT_EQ(destination, expected);
}

TEST(NeonChromaBlit16, CountIsRoundedUpToWholeGroupsOfSixteen) {
  constexpr U16 kKey = 0x0000;
  constexpr std::size_t kPixels = 48;
  struct Case {
    U32 count;
    std::size_t covered;
  };
  const Case cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {20, 32}, {32, 32}};
  for (const Case& c : cases) {
    std::vector<U16> destination(kPixels, kKey);
    std::vector<U16> source(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
      source[i] = static_cast<U16>(0xA000 + i);
    }

    Neon_ChromaBlit16(destination.data(), source.data(), c.count, kKey);

    for (std::size_t i = 0; i < kPixels; ++i) {
      const U16 want = i < c.covered ? source[i] : kKey;
      ASSERT_EQ(destination[i], want) << "count " << c.count << ", pixel " << i;
    }
  }
}

}  // namespace
