// AES against the example vectors of FIPS-197, with its tables checked against published
// entries.
#include "board/util/u_aes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Checks the AES functions in three ways: single table entries, worked examples with known
// answers, and random blocks sent through both directions. The tests expand a key with a setup
// call and hand the round count it returns, 10, 12 or 14, on to the block call together with the
// schedule. Encryption and decryption need separate schedules expanded from the same key. The two
// helpers make the input bytes, from hex text or as a counting sequence.
std::vector<U8> s_hex(const std::string& text) {
  std::vector<U8> bytes;
  // Two digits make one byte, so "2b7e" gives 0x2B, 0x7E; a last digit without a partner is
  // dropped.
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<U8>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Gives the keys of the standard's examples, 00 01 02 and so on: count 16 ends at 0x0F, 32 at
// 0x1F.
std::vector<U8> s_counting(int count) {
  std::vector<U8> bytes(count);
  for (int i = 0; i < count; i++) bytes[i] = static_cast<U8>(i);
  return bytes;
}

TEST(Aes, Tables) {
  EXPECT_EQ(U_AES_u8SBox(0x00), 0x63);
  EXPECT_EQ(U_AES_u8SBox(0x53), 0xED);
  EXPECT_EQ(U_AES_u8SBox(0xFF), 0x16);
  EXPECT_EQ(U_AES_u8InvSBox(0x63), 0x00);
  EXPECT_EQ(U_AES_u8InvSBox(0x00), 0x52);
  EXPECT_EQ(U_AES_u32Te0(0x00), 0xC66363A5u);
  EXPECT_EQ(U_AES_u32Te0(0x01), 0xF87C7C84u);
  EXPECT_EQ(U_AES_u32Td0(0x00), 0x51F4A750u);
  EXPECT_EQ(U_AES_u32Td0(0x01), 0x7E416553u);
  // The round trip over the 256 inputs also shows that no two of them share an S-box value.
  for (int x = 0; x < 256; x++) EXPECT_EQ(U_AES_u8InvSBox(U_AES_u8SBox(static_cast<U8>(x))), x);
}

TEST(Aes, KeyExpansionOfTheStandardsExample) {
  // FIPS-197 appendix A.1: key 2b7e1516 28aed2a6 abf71588 09cf4f3c.
  std::vector<U8> key = s_hex("2b7e151628aed2a6abf7158809cf4f3c");
  U32 rk[U_AES_MAX_SCHEDULE_WORDS];
  ASSERT_EQ(U_AES_nSetupEncrypt(rk, key.data(), 128), 10);
  EXPECT_EQ(rk[4], 0xA0FAFE17u);
  EXPECT_EQ(rk[5], 0x88542CB1u);
  // The last word: 10 rounds use 11 round keys of 4 words, so the indices run from 0 to 43.
  EXPECT_EQ(rk[43], 0xB6630CA6u);
}

struct Vector {
  int keybits;
  int rounds;
  const char* cipher;
};

TEST(Aes, StandardVectorsEncryptAndDecrypt) {
  const std::vector<U8> plain = s_hex("00112233445566778899aabbccddeeff");
  const Vector vectors[] = {
      {128, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {192, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {256, 14, "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Vector& v : vectors) {
    std::vector<U8> key = s_counting(v.keybits / 8);
    U32 rk[U_AES_MAX_SCHEDULE_WORDS];
    ASSERT_EQ(U_AES_nSetupEncrypt(rk, key.data(), v.keybits), v.rounds);
    U8 cipher[16];
    U_AES_vEncrypt(rk, v.rounds, plain.data(), cipher);
    EXPECT_EQ(std::vector<U8>(cipher, cipher + 16), s_hex(v.cipher)) << v.keybits;
    U32 drk[U_AES_MAX_SCHEDULE_WORDS];
    ASSERT_EQ(U_AES_nSetupDecrypt(drk, key.data(), v.keybits), v.rounds);
    U8 back[16];
    U_AES_vDecrypt(drk, v.rounds, cipher, back);
    EXPECT_EQ(std::vector<U8>(back, back + 16), plain) << v.keybits;
  }
}

TEST(Aes, OtherKeySizesAreRefused) {
  U32 rk[U_AES_MAX_SCHEDULE_WORDS] = {};
  const U8 key[32] = {};
  for (int keybits : {64, 0, 127, 129, 512, -128}) {
    EXPECT_EQ(U_AES_nSetupEncrypt(rk, key, keybits), 0) << keybits;
    EXPECT_EQ(U_AES_nSetupDecrypt(rk, key, keybits), 0) << keybits;
  }
  // A block operation with a round count no schedule has leaves the output as it is.
  U8 out[16] = {0x5A};
  // 11 lies between the valid counts 10 and 12.
  U_AES_vEncrypt(rk, 11, key, out);
  EXPECT_EQ(out[0], 0x5A);
}

TEST(Aes, RandomBlocksRoundTripForEveryKeySize) {
  // The fixed seed repeats the same keys and blocks in each run, so a failure can be reproduced.
  std::mt19937 random(5);
  for (int keybits : {128, 192, 256}) {
    for (int round = 0; round < 20; round++) {
      std::vector<U8> key(keybits / 8);
      for (U8& b : key) b = static_cast<U8>(random());
      U8 plain[16];
      for (U8& b : plain) b = static_cast<U8>(random());
      U32 rk[U_AES_MAX_SCHEDULE_WORDS];
      U32 drk[U_AES_MAX_SCHEDULE_WORDS];
      int n = U_AES_nSetupEncrypt(rk, key.data(), keybits);
      ASSERT_EQ(U_AES_nSetupDecrypt(drk, key.data(), keybits), n);
      U8 cipher[16];
      U8 back[16];
      U_AES_vEncrypt(rk, n, plain, cipher);
      U_AES_vDecrypt(drk, n, cipher, back);
      EXPECT_EQ(std::vector<U8>(back, back + 16), std::vector<U8>(plain, plain + 16));
      // Without this check, a pair of functions that just copied the block would pass the round
      // trip.
      EXPECT_NE(std::vector<U8>(cipher, cipher + 16), std::vector<U8>(plain, plain + 16));
    }
  }
}

}  // namespace
