// Byte run-length coding: streams written by hand, round trips, and the bounded decoder.
#include "board/util/u_rle.h"

#include <gtest/gtest.h>

#include "support/fuzz_seeds.h"

#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> BYTES;

BYTES s_encode(const BYTES& input) {
  BYTES out(input.size() * 2 + 1, 0xEE);
  int n = U_RLE_Compress(input.data(), out.data(), static_cast<unsigned int>(input.size()));
  EXPECT_GE(n, 0);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Decodes into a buffer of capacity bytes followed by guard bytes that must stay untouched.
int s_decode(const BYTES& code, unsigned int capacity, BYTES* decoded) {
  BYTES out(capacity + 8, 0xC3);
  int n = U_RLE_Uncompress(code.data(), out.data(), static_cast<unsigned int>(code.size()), capacity);
  for (size_t i = capacity; i < out.size(); i++) EXPECT_EQ(out[i], 0xC3) << "guard byte " << i - capacity;
  if (decoded != nullptr) decoded->assign(out.begin(), out.begin() + (n > 0 ? n : 0));
  return n;
}

BYTES s_text(const std::string& text) { return BYTES(text.begin(), text.end()); }

TEST(Rle, HandWrittenStreams) {
  EXPECT_EQ(s_encode(s_text("aaaa")), (BYTES{0x00, 0x00, 0x03, 0x61}));
  EXPECT_EQ(s_encode(s_text("aaa")), (BYTES{0x00, 0x61, 0x61, 0x61}));
  EXPECT_EQ(s_encode(BYTES(32769, 'a')), (BYTES{0x00, 0x00, 0xFF, 0xFF, 0x61, 0x61}));
  // 128 and 129 equal bytes: the one-byte count ends at 127.
  EXPECT_EQ(s_encode(BYTES(128, 'a')), (BYTES{0x00, 0x00, 0x7F, 0x61}));
  EXPECT_EQ(s_encode(BYTES(129, 'a')), (BYTES{0x00, 0x00, 0x80, 0x80, 0x61}));
  // The marker is the least frequent value, the lowest on ties: values that do not occur count
  // 0, so here it is 0x00.
  EXPECT_EQ(s_encode(s_text("bcb")), (BYTES{0x00, 'b', 'c', 'b'}));
  unsigned char empty = 0;
  unsigned char out[4] = {0x55, 0x55, 0x55, 0x55};
  EXPECT_EQ(U_RLE_Compress(&empty, out, 0), 0);
  EXPECT_EQ(out[0], 0x55);
}

TEST(Rle, EveryValueOnceMakesTheLowestTheMarker) {
  BYTES all(256);
  for (int i = 0; i < 256; i++) all[i] = static_cast<unsigned char>(i);
  BYTES expected = {0x00, 0x00, 0x00};
  for (int i = 1; i < 256; i++) expected.push_back(static_cast<unsigned char>(i));
  BYTES code = s_encode(all);
  EXPECT_EQ(code.size(), 258u);
  EXPECT_EQ(code, expected);
}

TEST(Rle, MarkerRunsOfEveryLength) {
  // Every value occurs 20 times except 0x41 (10 times, all in the runs below): it becomes the
  // marker; its runs of 1..3 use the short forms and a run of 4 the long one, with the marker
  // as the symbol.
  BYTES input;
  for (int i = 0; i < 256; i++) input.insert(input.end(), i == 0x41 ? 0 : 20, static_cast<unsigned char>(i));
  BYTES runs = {0x41, 0x01, 0x41, 0x41, 0x02, 0x41, 0x41, 0x41, 0x03, 0x41, 0x41, 0x41, 0x41};
  input.insert(input.end(), runs.begin(), runs.end());
  BYTES code = s_encode(input);
  ASSERT_EQ(code[0], 0x41);
  const BYTES tail = {0x41, 0x00, 0x01, 0x41, 0x01, 0x02, 0x41, 0x02, 0x03, 0x41, 0x03, 0x41};
  ASSERT_GE(code.size(), tail.size());
  EXPECT_EQ(BYTES(code.end() - static_cast<long>(tail.size()), code.end()), tail);
  BYTES back;
  EXPECT_EQ(s_decode(code, static_cast<unsigned int>(input.size()), &back), static_cast<int>(input.size()));
  EXPECT_EQ(back, input);
}

TEST(Rle, RoundTrips) {
  std::mt19937 random(9);
  std::vector<BYTES> inputs;
  for (size_t length : {1u, 2u, 1000u, 70000u}) {
    BYTES bytes(length);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    inputs.push_back(bytes);
  }
  for (size_t run : {3u, 4u, 127u, 128u, 32768u, 32769u}) {
    BYTES bytes = {'x', 'y'};
    bytes.insert(bytes.end(), run, 'r');
    bytes.push_back('z');
    inputs.push_back(bytes);
    inputs.push_back(BYTES(run, 0));
  }
  for (const BYTES& input : inputs) {
    BYTES code = s_encode(input);
    EXPECT_LE(code.size(), input.size() * 2 + 1);
    BYTES back;
    EXPECT_EQ(s_decode(code, static_cast<unsigned int>(input.size()), &back), static_cast<int>(input.size()));
    EXPECT_EQ(back, input) << input.size();
  }
}

TEST(Rle, DecoderStopsAtCutItemsAndAtItsCapacity) {
  struct Case {
    const char* what;
    BYTES code;
    unsigned int capacity;
    int result;
  };
  const Case cases[] = {
      {"final lone marker", {0x00, 'a', 0x00}, 16, -1},
      {"marker and count without the symbol", {0x00, 0x00, 0x05}, 16, -1},
      {"marker with 0x80 and no low byte", {0x00, 0x00, 0x80}, 16, -1},
      {"marker, long count, no symbol", {0x00, 0x00, 0x80, 0x10}, 1000, -1},
      {"run one byte longer than the capacity", {0x00, 0x00, 0x09, 'a'}, 9, -1},
      {"run that fits exactly", {0x00, 0x00, 0x09, 'a'}, 10, 10},
      {"plain bytes beyond the capacity", {0x00, 'a', 'b', 'c'}, 2, -1},
      {"short marker run beyond the capacity", {0x00, 0x00, 0x02}, 2, -1},
      {"only the marker", {0x7F}, 0, 0},
      {"longest run", {0x00, 0x00, 0xFF, 0xFF, 'q'}, 32768, 32768},
  };
  for (const Case& c : cases) EXPECT_EQ(s_decode(c.code, c.capacity, nullptr), c.result) << c.what;
  unsigned char out = 0x11;
  EXPECT_EQ(U_RLE_Uncompress(nullptr, &out, 0, 1), 0);
  EXPECT_EQ(out, 0x11);
}

// The fuzz seeds are the encoder's codes behind a two-byte capacity: the whole ones decode to
// exactly the capacity and encode again to the same code; the cut ones are refused.
TEST(Rle, FuzzSeedsAreCodesOfTheEncoder) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_rle_decode");
  ASSERT_GE(seeds.size(), 4u);
  for (const FuzzSeed& seed : seeds) {
    ASSERT_GE(seed.bytes.size(), 3u) << seed.name;
    unsigned int capacity = static_cast<unsigned char>(seed.bytes[0]) | static_cast<unsigned int>(static_cast<unsigned char>(seed.bytes[1])) << 8;
    BYTES code(seed.bytes.begin() + 2, seed.bytes.end());
    BYTES decoded;
    int n = s_decode(code, capacity, &decoded);
    bool cut = seed.name == "capacity-one-short" || seed.name == "cut-code";
    if (cut) {
      EXPECT_EQ(n, -1) << seed.name;
      continue;
    }
    ASSERT_EQ(n, static_cast<int>(capacity)) << seed.name;
    EXPECT_EQ(s_encode(decoded), code) << seed.name;
  }
}

}  // namespace
