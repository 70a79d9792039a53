// The nibble run-length code: decoding of hand-written codes, the compressor's output byte by
// byte, verification, whole-buffer decoding and the bound on what the decoder reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/image/u_rle_nibble.h"
#include "support/fuzz_seeds.h"

namespace {

std::vector<U8> Decode(const std::vector<U8>& code, size_t count) {
  NIBBLE_RLE_STATE state;
  U_RLE_NIBBLE_vInit(&state, code.data());
  std::vector<U8> values;
  for (size_t i = 0; i < count; i++) values.push_back(U_RLE_NIBBLE_u8GetNext(&state));
  return values;
}

// Bytes from a string of hex digits, one nibble each, high nibble first.
std::vector<U8> FromNibbles(const std::string& nibbles) {
  std::vector<U8> bytes((nibbles.size() + 1) / 2, 0);
  for (size_t i = 0; i < nibbles.size(); i++) {
    U8 v = static_cast<U8>(std::stoi(nibbles.substr(i, 1), nullptr, 16));
    bytes[i / 2] |= static_cast<U8>(i % 2 == 0 ? v << 4 : v);
  }
  return bytes;
}

TEST(RleNibble, InitTakesTheMarkerAndGoesOnWithTheLowNibble) {
  const U8 code[] = {0x2A, 0x25};
  NIBBLE_RLE_STATE state;
  state.nRepeat = 9;
  U_RLE_NIBBLE_vInit(&state, code);
  EXPECT_EQ(state.u8Marker, 2);
  EXPECT_EQ(state.pu8Data, code);
  EXPECT_FALSE(state.bHighNibble);
  EXPECT_EQ(state.nRepeat, 0);
}

struct DecodeCase {
  const char* name;
  std::vector<U8> code;
  std::vector<U8> values;
};

TEST(RleNibble, DecodesTheWrittenCodes) {
  const std::vector<U8> six(6, 0xB);
  std::vector<U8> twenty(20, 0x7);
  twenty.push_back(0);
  std::vector<U8> withSix = {0xA};
  withSix.insert(withSix.end(), six.begin(), six.end());
  withSix.push_back(0);
  const DecodeCase cases[] = {
      {"marker 2: a value, a run of six, a value", {0x2A, 0x25, 0xB0}, withSix},
      {"marker with count 1: two copies of the marker", {0x33, 0x14}, {3, 3, 4}},
      {"two count nibbles 9, 3: twenty copies", {0x55, 0x93, 0x70}, twenty},
      {"count 2 of the marker: three copies", {0x00, 0x2A}, {0, 0, 0, 0xA}},
      {"largest count 127: 128 copies", {0x11, 0xFF, 0x52}, [] {
         std::vector<U8> v(128, 5);
         v.push_back(2);
         return v;
       }()},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.code, c.values.size()), c.values) << c.name;
}

TEST(RleNibble, ReadsOnlyAsFarAsTheValuesAskedFor) {
  // Exactly sized heap blocks: any read beyond them is an address-sanitizer error.
  std::vector<U8> one = {0x2A};
  EXPECT_EQ(Decode(one, 1), std::vector<U8>({0xA}));
  std::vector<U8> run = {0x22, 0x5B};  // marker 2; marker, count 5, B: six values from 4 nibbles
  EXPECT_EQ(Decode(run, 6), std::vector<U8>(6, 0xB));
}

TEST(RleNibble, CompressesEightZeroBytes) {
  const std::vector<U8> input(8, 0x00);
  std::vector<U8> out(8, 0xAA);
  EXPECT_EQ(U_RLE_NIBBLE_nCompress(input.data(), out.data(), 8), 3);
  EXPECT_EQ(out[0], 0x11);  // marker 1 (lowest value that never occurs), marker
  EXPECT_EQ(out[1], 0x8F);  // count 15 in two nibbles
  EXPECT_EQ(out[2], 0x0A);  // value 0; the low nibble left as it was
  EXPECT_EQ(out[3], 0xAA);
}

TEST(RleNibble, CompressesARunBetweenSingleValues) {
  const std::vector<U8> input = {0xAB, 0xBB, 0xBB, 0xBB, 0xBC};
  std::vector<U8> out(5, 0);
  ASSERT_EQ(U_RLE_NIBBLE_nCompress(input.data(), out.data(), 5), 3);
  EXPECT_EQ(std::vector<U8>(out.begin(), out.begin() + 3), std::vector<U8>({0x0A, 0x07, 0xBC}));
}

TEST(RleNibble, CodesRunsOfTheMarkerValue) {
  // 0 x 2, 1 x 8, 0 x 6, then 2 .. F x 8 each: every value occurs 8 times, so the marker is 0.
  std::string nibbles = "00" + std::string(8, '1') + std::string(6, '0');
  for (char v : std::string("23456789ABCDEF")) nibbles += std::string(8, v);
  const std::vector<U8> input = FromNibbles(nibbles);
  ASSERT_EQ(input.size(), 64u);
  std::vector<U8> out(64, 0);
  // Marker 0 | two markers: 0 1 | 0 7 1 | six markers: 0 5 0 | 0 7 v for each of 2 .. F.
  const std::vector<U8> expected = FromNibbles("0" "01" "071" "050" "072" "073" "074" "075" "076" "077" "078" "079"
                                               "07A" "07B" "07C" "07D" "07E" "07F");
  ASSERT_EQ(U_RLE_NIBBLE_nCompress(input.data(), out.data(), 64), 26);
  EXPECT_EQ(std::vector<U8>(out.begin(), out.begin() + 26), expected);
  EXPECT_TRUE(U_RLE_NIBBLE_bVerify(input.data(), out.data(), 64));
}

TEST(RleNibble, SplitsRunsLongerThan128) {
  // 130 zeros, 1, 2: marker 3; a run of 128 (count 127: F F), two plain zeros, 1, 2: nine
  // nibbles 3 3FF0 00 1 2, the low nibble of the fifth byte left as it was.
  std::vector<U8> input(65, 0x00);
  input.push_back(0x12);
  std::vector<U8> out(66, 0);
  ASSERT_EQ(U_RLE_NIBBLE_nCompress(input.data(), out.data(), 66), 5);
  EXPECT_EQ(std::vector<U8>(out.begin(), out.begin() + 5), std::vector<U8>({0x33, 0xFF, 0x00, 0x01, 0x20}));
}

TEST(RleNibble, GivesUpWhenTheCodeIsNotShorter) {
  const U8 one = 0x12;
  U8 out[1] = {0xFF};
  EXPECT_EQ(U_RLE_NIBBLE_nCompress(&one, out, 1), -1);
  const std::vector<U8> mixed = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  std::vector<U8> buffer(8, 0);
  EXPECT_EQ(U_RLE_NIBBLE_nCompress(mixed.data(), buffer.data(), 8), -1);
}

TEST(RleNibble, EmptyInputIsTheMarkerAlone) {
  U8 out[1] = {0x0C};
  EXPECT_EQ(U_RLE_NIBBLE_nCompress(nullptr, out, 0), 1);
  EXPECT_EQ(out[0], 0x0C);  // marker 0 in the high nibble
}

TEST(RleNibble, VerifyFindsTheFirstDifference) {
  const std::vector<U8> input = {0xAB, 0xBB, 0xBB, 0xBB, 0xBC};
  const std::vector<U8> code = {0x0A, 0x07, 0xBC};
  EXPECT_TRUE(U_RLE_NIBBLE_bVerify(input.data(), code.data(), 5));
  std::vector<U8> changed = input;
  changed[4] = 0xBD;
  EXPECT_FALSE(U_RLE_NIBBLE_bVerify(changed.data(), code.data(), 5));
  const std::vector<U8> shortRun = {0x0A, 0x06, 0xBC};
  EXPECT_FALSE(U_RLE_NIBBLE_bVerify(input.data(), shortRun.data(), 5));
}

TEST(RleNibble, DecompressWritesWholeBytesAndNothingForNoLength) {
  const std::vector<U8> code = {0x2A, 0x25, 0xB0};
  std::vector<U8> out(4, 0xEE);
  U_RLE_NIBBLE_vDecompress(out.data(), code.data(), 4);
  EXPECT_EQ(out, std::vector<U8>({0xAB, 0xBB, 0xBB, 0xB0}));
  for (int nLength : {0, -1}) {
    std::vector<U8> untouched(4, 0xEE);
    U_RLE_NIBBLE_vDecompress(untouched.data(), code.data(), nLength);
    EXPECT_EQ(untouched, std::vector<U8>(4, 0xEE)) << nLength;
  }
}

TEST(RleNibble, CompressedDataRoundTrips) {
  // Rows of an icon: long runs, short runs and runs of every length up to 130.
  std::vector<U8> input;
  for (int n = 1; n <= 130; n++) {
    for (int k = 0; k < n; k++) input.push_back(static_cast<U8>(((n % 16) << 4) | (n % 16)));
  }
  std::vector<U8> out(input.size(), 0);
  int n = U_RLE_NIBBLE_nCompress(input.data(), out.data(), static_cast<int>(input.size()));
  ASSERT_GT(n, 0);
  EXPECT_LT(static_cast<size_t>(n), input.size() / 10);
  EXPECT_TRUE(U_RLE_NIBBLE_bVerify(input.data(), out.data(), static_cast<int>(input.size())));
  std::vector<U8> back(input.size(), 0);
  U_RLE_NIBBLE_vDecompress(back.data(), out.data(), static_cast<int>(back.size()));
  EXPECT_EQ(back, input);
}

// The fuzz seeds are codes written by the compressor, with the number of values they stand for:
// decoding them and coding the result again gives the same bytes.
TEST(RleNibble, FuzzSeedsAreCodesOfTheCompressor) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_rle_nibble_decode");
  ASSERT_GE(seeds.size(), 4u);
  for (const FuzzSeed& seed : seeds) {
    ASSERT_GE(seed.bytes.size(), 3u) << seed.name;
    // Two bytes of value count (little-endian), then the code.
    size_t count = static_cast<U8>(seed.bytes[0]) | (static_cast<size_t>(static_cast<U8>(seed.bytes[1])) << 8);
    std::vector<U8> code(seed.bytes.begin() + 2, seed.bytes.end());
    ASSERT_EQ(count % 2, 0u) << seed.name;
    std::vector<U8> values = Decode(code, count);
    std::vector<U8> bytes(count / 2, 0);
    for (size_t i = 0; i < count; i++) bytes[i / 2] |= static_cast<U8>(i % 2 == 0 ? values[i] << 4 : values[i]);
    std::vector<U8> again(bytes.size(), 0);
    int n = U_RLE_NIBBLE_nCompress(bytes.data(), again.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(n, static_cast<int>(code.size())) << seed.name;
    again.resize(static_cast<size_t>(n));
    EXPECT_EQ(again, code) << seed.name;
  }
}

}  // namespace
