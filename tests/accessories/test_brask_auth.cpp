// The anchor challenge's arithmetic and keys: worked values, the key sets' form, the round trip
// of every key and a peer's values of 2^32 or more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "accessories/anchor/u_authentication.h"
#include "accessories/anchor/u_modularmath.h"

namespace {

// Counts the significant bits by shifting right until nothing is left, so 0 gives 0 and 5 (binary
// 101) gives 3.
int Bits(U64 v) {
  int b = 0;
  for (; v; v >>= 1) b++;
  return b;
}

TEST(BraskAuth, ArithmeticWorkedValues) {
  // 4^13 is 67108864, which is 135027 * 497 + 445.
  EXPECT_EQ(U_MODULARMATH_ullFastModularExponentiate(4, 13, 497), 445u);
  EXPECT_EQ(U_MODULARMATH_ullModularExponentiate(4, 13, 497), 445u);
  // An exponent of 0 is the empty product, 1, and a modulus of 0 gives 0 instead of a division by
  // zero.
  EXPECT_EQ(U_MODULARMATH_ullFastModularExponentiate(123456, 0, 7), 1u);
  EXPECT_EQ(U_MODULARMATH_ullModularExponentiate(123456, 0, 7), 1u);
  EXPECT_EQ(U_MODULARMATH_ullFastModularExponentiate(5, 3, 0), 0u);
  EXPECT_EQ(U_MODULARMATH_ullModularExponentiate(5, 3, 0), 0u);
  // 3 * 4 = 12 = 11 + 1. A value of 0 has no inverse and is answered with 0, which is never a real
  // inverse.
  EXPECT_EQ(U_MODULARMATH_ullModuloInverse(3, 11), 4u);
  EXPECT_EQ(U_MODULARMATH_ullModuloInverse(0, 11), 0u);
  EXPECT_EQ(U_MODULARMATH_ullModuloInverse(10, 17), 12u);
  EXPECT_EQ(U_MODULARMATH_ullGCD(12, 18), 6u);
  EXPECT_EQ(U_MODULARMATH_ullGCD(18, 12), 6u);
  EXPECT_EQ(U_MODULARMATH_ullGCD(7, 0), 7u);
  EXPECT_EQ(U_MODULARMATH_ullGCD(0, 9), 9u);
  EXPECT_EQ(U_MODULARMATH_ullLCM(4, 6), 12u);
  EXPECT_EQ(U_MODULARMATH_ullLCM(0, 6), 0u);
  EXPECT_EQ(U_MODULARMATH_ullLCM(4, 0), 0u);
}

TEST(BraskAuth, FastAndPlainExponentiationAgree) {
  std::mt19937_64 gen(7);
  for (int i = 0; i < 200; i++) {
    // The modulus runs from 2 to 2^29 - 1, the same upper bound the key moduli have below.
    // Residues under 2^29 multiply to less than 2^58, so no product can wrap in 64 bits.
    const U64 m = (gen() % ((1ULL << 29) - 2)) + 2, b = gen() % m, e = gen() % 3000;
    EXPECT_EQ(U_MODULARMATH_ullFastModularExponentiate(b, e, m), U_MODULARMATH_ullModularExponentiate(b, e, m))
        << b << "^" << e << " mod " << m;
  }
}

TEST(BraskAuth, KeySetsHaveTheStatedForm) {
  for (int k = 0; k < AUTHENTICATION_KEY_COUNT; k++) {
    const RSA_PublicKey* pub = U_AUTHENTICATION_psPublicKey(k);
    const RSA_PrivateKey* priv = U_AUTHENTICATION_psPrivateKey(k);
    ASSERT_NE(pub, nullptr);
    ASSERT_NE(priv, nullptr);
    EXPECT_EQ(pub->e, priv->e);
    EXPECT_EQ(pub->n, priv->n);
    // With 17 bits for e and at most 28 for d, the product e * d below stays within 45 bits and
    // cannot wrap before it is reduced.
    EXPECT_EQ(Bits(pub->e), 17) << k;
    EXPECT_GE(Bits(pub->n), 25) << k;
    EXPECT_LE(Bits(pub->n), 29) << k;
    EXPECT_LE(Bits(priv->d), 28) << k;
    // Factor n by trial division and check e * d = 1 modulo lambda(n).
    U64 p = 2;
    while (pub->n % p != 0) p++;
    const U64 q = pub->n / p;
    // A prime n would leave p = n and q = 1. The least common multiple would then be 0 and the
    // remainder below a division by zero, so the test has to stop here.
    ASSERT_GT(q, 1u);
    // A small example of the rule: p = 3 and q = 11 give lambda = lcm(2, 10) = 10, and e = 3 with
    // d = 7 fits because 21 % 10 = 1.
    const U64 lambda = U_MODULARMATH_ullLCM(p - 1, q - 1);
    EXPECT_EQ((pub->e * priv->d) % lambda, 1u) << k;
  }
  EXPECT_EQ(U_AUTHENTICATION_psPublicKey(10), nullptr);
  EXPECT_EQ(U_AUTHENTICATION_psPrivateKey(-1), nullptr);
  EXPECT_EQ(U_AUTHENTICATION_ullConvertToPlaintext(10, 1, nullptr), nullptr);
  EXPECT_EQ(U_AUTHENTICATION_ullGetRandomPlaintext(-1, 1), nullptr);
}

TEST(BraskAuth, EveryKeyDecryptsWhatItEncrypts) {
  std::mt19937_64 gen(11);
  for (int k = 0; k < AUTHENTICATION_KEY_COUNT; k++) {
    const U64 n = U_AUTHENTICATION_psPublicKey(k)->n;
    U64 x[1000];
    // The smallest two residues and the largest one are set by hand. Every input must be below n,
    // since decryption can only return a residue modulo n.
    x[0] = 0, x[1] = 1, x[2] = n - 1;
    for (int i = 3; i < 1000; i++) x[i] = gen() % n;
    U64* c = U_AUTHENTICATION_ullConvertToCiphertext(k, 1000, x);
    ASSERT_NE(c, nullptr);
    U64* back = U_AUTHENTICATION_ullConvertToPlaintext(k, 1000, c);
    ASSERT_NE(back, nullptr);
    int wrong = 0;
    for (int i = 0; i < 1000; i++) wrong += back[i] != x[i];
    EXPECT_EQ(wrong, 0) << "key " << k;
    // Both conversions return buffers that the caller releases with free.
    free(c);
    free(back);
  }
}

TEST(BraskAuth, APeersValueOf2To32OrMoreIsReducedFirst) {
  for (int k = 0; k < AUTHENTICATION_KEY_COUNT; k++) {
    const U64 n = U_AUTHENTICATION_psPrivateKey(k)->n, d = U_AUTHENTICATION_psPrivateKey(k)->d;
    const U64 x = 12345 % n;
    // The second value is congruent to x but still below 2^32, as n has at most 29 bits. The third
    // lies above 2^32.
    U64 data[3] = {x, n + x, (1ULL << 40) + x};
    U64* out = U_AUTHENTICATION_ullConvertToPlaintext(k, 3, data);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[1], out[0]) << k;
    EXPECT_EQ(out[2], U_MODULARMATH_ullFastModularExponentiate(((1ULL << 40) + x) % n, d, n)) << k;
    EXPECT_EQ(out[2], U_MODULARMATH_ullModularExponentiate(((1ULL << 40) + x) % n, d, n)) << k;
    free(out);
  }
  // (2^64 - 1) mod 1000 = 615, 615^3 mod 1000 = 375; unreduced, 615 * (2^64 - 1) would wrap.
  EXPECT_EQ(U_MODULARMATH_ullFastModularExponentiate(~0ULL, 3, 1000), 375u);
}

time_t s_clock = 1000000;
time_t FixedClock(void) { return s_clock; }

TEST(BraskAuth, DrawsInOneSecondAreEqual) {
  // The generator's seed comes from this clock, so holding it still makes two draws repeat.
  U_AUTHENTICATION_vSetClock(FixedClock);
  U64* a = U_AUTHENTICATION_ullGetRandomPlaintext(4, 8);
  U64* b = U_AUTHENTICATION_ullGetRandomPlaintext(4, 8);
  s_clock++;
  U64* c = U_AUTHENTICATION_ullGetRandomPlaintext(4, 8);
  // The fixed clock is taken out before the assertion, which may leave the test early and would
  // otherwise pass it on to later tests.
  U_AUTHENTICATION_vSetClock(nullptr);
  ASSERT_TRUE(a && b && c);
  int same = 0, sameNext = 0;
  for (int i = 0; i < 8; i++) {
    same += a[i] == b[i];
    sameNext += a[i] == c[i];
    EXPECT_LT(a[i], U_AUTHENTICATION_psPublicKey(4)->n);
  }
  EXPECT_EQ(same, 8);
  // Single values may coincide under a different seed; only eight equal ones would show that the
  // clock was ignored.
  EXPECT_LT(sameNext, 8);
  free(a), free(b), free(c);
}

unsigned s_seed;
int s_draws[] = {0, 1, 2147483647, 0};
int s_next;
// Seeding also rewinds the scripted draws, so s_next afterwards counts the draws made since the
// last seeding.
void RecordSeed(unsigned seed) {
  s_seed = seed;
  s_next = 0;
}
int Draw(void) { return s_draws[s_next++ % 4]; }

TEST(BraskAuth, PlaintextsAreDrawsReducedByTheModulus) {
  s_clock = 1234567;
  U_AUTHENTICATION_vSetClock(FixedClock);
  U_AUTHENTICATION_vSetGenerator(RecordSeed, Draw);
  const U64 n = U_AUTHENTICATION_psPublicKey(0)->n;
  // The last slot depends on the key and is filled here. With n below 2^29 the sum fits an int,
  // and n + 5 must come out as 5.
  s_draws[3] = (int)(n + 5);
  U64* v = U_AUTHENTICATION_ullGetRandomPlaintext(0, 4);
  U64* none = U_AUTHENTICATION_ullGetRandomPlaintext(0, 0);
  U_AUTHENTICATION_vSetGenerator(nullptr, nullptr);
  U_AUTHENTICATION_vSetClock(nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(s_seed, 1234567u);
  EXPECT_EQ(v[0], 0u);
  EXPECT_EQ(v[1], 1u);
  EXPECT_EQ(v[2], 2147483647u % n);
  EXPECT_EQ(v[3], 5u);
  EXPECT_EQ(s_next, 0);  // a size of 0 draws nothing (the seed call starts the count again)
  free(v);
  free(none);
}

}  // namespace
