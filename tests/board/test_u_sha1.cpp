// SHA-1 against the FIPS 180-1 test vectors, the padding boundaries and the corrupted context.
#include "board/util/u_sha1.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes a SHA1_CTX through reset, input and final, then compares its five state words H as the
// digest. s_sha1 runs that sequence for one message and gives the reference value for the split
// input; the other tests hold the context themselves to look at its length, index and flags. Final
// returns FALSE for a usable digest and TRUE for a corrupted context.
typedef std::array<U32, 5> DIGEST;

DIGEST s_digest(const SHA1_CTX& ctx) { return {ctx.H[0], ctx.H[1], ctx.H[2], ctx.H[3], ctx.H[4]}; }

DIGEST s_sha1(const std::string& message) {
  SHA1_CTX ctx;
  U_SHA1_vReset(&ctx);
  U_SHA1_vInput(&ctx, message.data(), static_cast<U32>(message.size()));
  EXPECT_EQ(U_SHA1_bFinal(&ctx), FALSE);
  return s_digest(ctx);
}

TEST(Sha1, ResetState) {
  SHA1_CTX ctx;
  // Non-zero garbage first, so a field that the reset leaves alone fails the checks below.
  memset(&ctx, 0xA5, sizeof ctx);
  EXPECT_EQ(U_SHA1_vReset(&ctx), &ctx);
  EXPECT_EQ(s_digest(ctx), (DIGEST{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}));
  EXPECT_EQ(ctx.u32LengthLow, 0u);
  EXPECT_EQ(ctx.u32LengthHigh, 0u);
  EXPECT_EQ(ctx.nIndex, 0);
  EXPECT_EQ(ctx.bComputed, FALSE);
  EXPECT_EQ(ctx.bCorrupted, FALSE);
}

TEST(Sha1, PublishedVectors) {
  EXPECT_EQ(s_sha1(""), (DIGEST{0xDA39A3EE, 0x5E6B4B0D, 0x3255BFEF, 0x95601890, 0xAFD80709}));
  EXPECT_EQ(s_sha1("abc"), (DIGEST{0xA9993E36, 0x4706816A, 0xBA3E2571, 0x7850C26C, 0x9CD0D89D}));
  EXPECT_EQ(s_sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            (DIGEST{0x84983E44, 0x1C3BD26E, 0xBAAE4AA1, 0xF95129E5, 0xE54670F1}));
}

TEST(Sha1, MillionAInPieces) {
  SHA1_CTX ctx;
  U_SHA1_vReset(&ctx);
  std::string piece(1000, 'a');
  for (int i = 0; i < 1000; i++) U_SHA1_vInput(&ctx, piece.data(), static_cast<U32>(piece.size()));
  // The length counts bits: 1000 pieces of 1000 bytes are 1,000,000 * 8.
  EXPECT_EQ(ctx.u32LengthLow, 8000000u);
  EXPECT_EQ(U_SHA1_bFinal(&ctx), FALSE);
  EXPECT_EQ(s_digest(ctx), (DIGEST{0x34AA973C, 0xD4C4DAA4, 0xF61EEB2B, 0xDBAD2731, 0x6534016F}));
}

// Feeding byte by byte or all at once gives the same digest at every padding boundary.
TEST(Sha1, SplitInputMatchesWholeInput) {
  // Padding takes a 0x80 byte and an 8-byte length: 55 + 1 + 8 fills one 64-byte block, 56 needs a
  // second; 119 and 120 repeat this one block later.
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
    std::string message(length, '\0');
    for (size_t i = 0; i < length; i++) message[i] = static_cast<char>(i * 7 + 1);
    SHA1_CTX ctx;
    U_SHA1_vReset(&ctx);
    for (char c : message) U_SHA1_vInput(&ctx, &c, 1);
    // A zero length must add nothing, or the digest would differ.
    U_SHA1_vInput(&ctx, "x", 0);
    EXPECT_EQ(U_SHA1_bFinal(&ctx), FALSE);
    EXPECT_EQ(s_digest(ctx), s_sha1(message)) << length;
  }
}

TEST(Sha1, InputAfterFinalCorrupts) {
  SHA1_CTX ctx;
  U_SHA1_vReset(&ctx);
  U_SHA1_vInput(&ctx, "abc", 3);
  ASSERT_EQ(U_SHA1_bFinal(&ctx), FALSE);
  DIGEST finished = s_digest(ctx);
  EXPECT_EQ(U_SHA1_bFinal(&ctx), FALSE);  // finished: answers again without work
  U_SHA1_vInput(&ctx, "d", 1);
  EXPECT_EQ(ctx.bCorrupted, TRUE);
  EXPECT_EQ(U_SHA1_bFinal(&ctx), TRUE);
  EXPECT_EQ(s_digest(ctx), finished);
}

// More than 2^64 - 1 bits: the length does not wrap, the context is corrupted and ignores the
// rest.
TEST(Sha1, LengthBeyondSixtyFourBitsCorrupts) {
  SHA1_CTX ctx;
  U_SHA1_vReset(&ctx);
  // Set by hand to 16 bits below the limit: one byte fits, the second would carry out of both
  // words.
  ctx.u32LengthHigh = 0xFFFFFFFF;
  ctx.u32LengthLow = 0xFFFFFFF0;
  U_SHA1_vInput(&ctx, "a", 1);
  EXPECT_EQ(ctx.bCorrupted, FALSE);
  EXPECT_EQ(ctx.u32LengthLow, 0xFFFFFFF8u);
  DIGEST before = s_digest(ctx);
  U_SHA1_vInput(&ctx, "bcd", 3);
  EXPECT_EQ(ctx.bCorrupted, TRUE);
  // The a and the b were stored before the overflow showed; c and d were not.
  EXPECT_EQ(ctx.nIndex, 2);  // the rest was ignored
  EXPECT_EQ(U_SHA1_bFinal(&ctx), TRUE);
  EXPECT_EQ(s_digest(ctx), before);
}

}  // namespace
