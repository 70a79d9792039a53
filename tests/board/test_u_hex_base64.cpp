// Hexadecimal text, Base64 and the block-pool string copy.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/util/base64.h"
#include "board/util/u_hex.h"
#include "board/util/u_utils.h"
#include "core/service/h_memory.h"
#include "support/fuzz_seeds.h"

namespace {

// A text in a buffer of exactly its length + 1, so that a read past the terminator is caught.
std::vector<char> s_exact(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  return buffer;
}

TEST(Hex, BytesToText) {
  const U8 input[] = {0x00, 0xAF, 0x5C};
  U8 output[8];
  memset(output, '#', sizeof output);
  U_HEX_v2ASCII(input, output, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(output), 8), "00AF5C##");  // no terminator written
}

TEST(Hex, TextToBytes) {
  U8 output[3] = {0x11, 0x11, 0x11};
  U_HEX_v2Hex("af5C", output, 2);
  EXPECT_EQ(output[0], 0xAF);
  EXPECT_EQ(output[1], 0x5C);
  EXPECT_EQ(output[2], 0x11);
  U_HEX_v2Hex("09FfaA", output, 3);
  EXPECT_EQ(output[0], 0x09);
  EXPECT_EQ(output[1], 0xFF);
  EXPECT_EQ(output[2], 0xAA);
}

// Characters outside 0-9, A-F, a-f give the values of the rule (code - 55 above "9", code -
// 48 otherwise) and nothing else: exactly 2 x count characters are read.
TEST(Hex, OtherCharactersGiveOtherValues) {
  struct Case {
    const char* text;
    U8 value;
  };
  const Case cases[] = {
      {"G0", static_cast<U8>(('G' - 55) << 4)},        // 16 << 4 wraps to 0
      {"0g", static_cast<U8>('G' - 55)},               // lower case counts as upper case
      {" 1", static_cast<U8>((' ' - 48) * 16 + 1)},    // below "0"
      {"z:", static_cast<U8>(('Z' - 55) * 16 + ':' - 55)},
      {"\xff\x80", static_cast<U8>((0xFF - 55) * 16 + 0x80 - 55)},
  };
  for (const Case& c : cases) {
    std::vector<char> text(c.text, c.text + 2);  // no terminator: only two characters are read
    U8 out[2] = {0, 0x77};
    U_HEX_v2Hex(text.data(), out, 1);
    EXPECT_EQ(out[0], c.value) << c.text;
    EXPECT_EQ(out[1], 0x77);
  }
}

TEST(Hex, RoundTrip) {
  std::vector<U8> bytes(256);
  for (int i = 0; i < 256; i++) bytes[i] = static_cast<U8>(i);
  std::vector<U8> text(512);
  U_HEX_v2ASCII(bytes.data(), text.data(), 256);
  std::vector<U8> back(256);
  U_HEX_v2Hex(reinterpret_cast<const char*>(text.data()), back.data(), 256);
  EXPECT_EQ(back, bytes);
}

std::string s_encode(const std::string& bytes) {
  char* text = BASE64_pcEncode(reinterpret_cast<const U8*>(bytes.data()), static_cast<int>(bytes.size()));
  if (text == nullptr) return "(null)";
  std::string result(text);
  EXPECT_NE(H_MEMORY_u32PoolOf(text), 0u);
  H_MEMORY_vFree(text);
  return result;
}

std::string s_decode(const std::string& text, int* length = nullptr) {
  std::vector<char> exact = s_exact(text);
  int n = -1;
  U8* bytes = BASE64_pu8Decode(exact.data(), &n);
  if (bytes == nullptr) return "(null)";
  EXPECT_GE(n, 0);
  EXPECT_LE(static_cast<size_t>(n), (text.size() + 3) / 4 * 3) << text;
  std::string result(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
  H_MEMORY_vFree(bytes);
  if (length != nullptr) *length = n;
  return result;
}

TEST(Base64, Encode) {
  EXPECT_EQ(s_encode("f"), "Zg==");
  EXPECT_EQ(s_encode("fo"), "Zm8=");
  EXPECT_EQ(s_encode("foo"), "Zm9v");
  EXPECT_EQ(s_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(s_encode(std::string("\xfb\xff\xbf", 3)), "+/+/");
  EXPECT_EQ(BASE64_pcEncode(reinterpret_cast<const U8*>("x"), 0), nullptr);
  EXPECT_EQ(BASE64_pcEncode(reinterpret_cast<const U8*>("x"), -1), nullptr);
  EXPECT_EQ(BASE64_pcEncode(nullptr, 3), nullptr);
}

TEST(Base64, Decode) {
  int length = -1;
  EXPECT_EQ(s_decode("Zm8=", &length), "fo");
  EXPECT_EQ(length, 2);
  EXPECT_EQ(s_decode("Zg=="), "f");
  EXPECT_EQ(s_decode("Zm9v"), "foo");
  EXPECT_EQ(s_decode("Zm9vYmFy"), "foobar");
  EXPECT_EQ(s_decode("+/+/"), std::string("\xfb\xff\xbf", 3));
  EXPECT_EQ(s_decode("", &length), "");
  EXPECT_EQ(length, 0);
  int untouched = 5;
  EXPECT_EQ(BASE64_pu8Decode(nullptr, &untouched), nullptr);
  EXPECT_EQ(untouched, 0);
}

// Texts that are not Base64 decode within their terminator and their buffer: groups cut off
// by the end count as the rule says (0 bytes when the second character is missing, 1 when the
// third is), characters outside the alphabet go through their table value.
TEST(Base64, BadTextStaysWithinItsBounds) {
  struct Case {
    const char* text;
    int length;
  };
  const Case cases[] = {
      {"Z", 0}, {"Zm", 1}, {"Zm9", 3}, {"Zm9vY", 3}, {"Zm9vYm", 4}, {"!!!!", 3}, {"Z=9v", 0}, {"Zm=v", 1},
      {"\xff\xfe\xfd\xfc\xfb", 3}, {"====", 0},
  };
  for (const Case& c : cases) {
    int length = -1;
    s_decode(c.text, &length);
    EXPECT_EQ(length, c.length) << c.text;
  }
  EXPECT_EQ(s_decode("Zm9").substr(0, 2), "fo");
}

TEST(Base64, RoundTripOfRandomBytes) {
  std::mt19937 random(3);
  for (size_t length : {1u, 2u, 3u, 4u, 5u, 100u, 1000u}) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    std::string text = s_encode(bytes);
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    EXPECT_TRUE(BASE64_bIsBase64(text.c_str()));
    EXPECT_EQ(s_decode(text), bytes);
  }
}

TEST(Base64, IsBase64) {
  struct Case {
    const char* text;
    BOOLEAN expected;
  };
  const Case cases[] = {
      {"Zm9v", TRUE}, {"", TRUE},      {"Zm9", FALSE},  {"Z=9v", FALSE}, {"Zm9v!A==", FALSE}, {"Zm8=", TRUE},
      {"Zg==", TRUE}, {"Z===", FALSE}, {"Zm=v", FALSE}, {"====", FALSE}, {"Zm9vYmFy", TRUE},  {"Zg==Zm8=", FALSE},
      {"ab+/", TRUE}, {"ab-_", FALSE}, {"Zm9v\n", FALSE},
  };
  for (const Case& c : cases) {
    std::vector<char> exact = s_exact(c.text);
    EXPECT_EQ(BASE64_bIsBase64(exact.data()), c.expected) << c.text;
  }
  EXPECT_EQ(BASE64_bIsBase64(nullptr), FALSE);
}

// The fuzz seeds are the encoder's texts (one of them cut short by a character).
TEST(Base64, FuzzSeedsAreTextsOfTheEncoder) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_base64_decode");
  ASSERT_GE(seeds.size(), 4u);
  for (const FuzzSeed& seed : seeds) {
    if (seed.name == "cut-short") {
      EXPECT_FALSE(BASE64_bIsBase64(seed.bytes.c_str()));
      continue;
    }
    EXPECT_TRUE(BASE64_bIsBase64(seed.bytes.c_str())) << seed.name;
    EXPECT_EQ(s_encode(s_decode(seed.bytes)), seed.bytes) << seed.name;
  }
  EXPECT_EQ(seeds[0].bytes, "Zg==");
}

TEST(StringCopy, CopiesIntoThePools) {
  char* copy = U_UTILS_strdup("chart card");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "chart card");
  EXPECT_NE(H_MEMORY_u32PoolOf(copy), 0u);
  H_MEMORY_vFree(copy);
  char* empty = U_UTILS_strdup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  H_MEMORY_vFree(empty);
  EXPECT_EQ(U_UTILS_strdup(nullptr), nullptr);
}

}  // namespace
