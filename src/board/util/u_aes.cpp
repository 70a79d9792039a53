/*
 * Encrypts and decrypts single 16-byte AES blocks, with lookup tables that merge the byte
 * substitution and the column mixing of a round. A setup call expands the key into the caller's rk
 * array and returns the round count; both then go to the block function of the same direction,
 * since the two schedules differ. A block is handled as four 32-bit words, one per column, with
 * the first byte on top. The tables are constants, and all else lives in the caller's arrays.
 */
#include "board/util/u_aes.h"

#include <array>

namespace {

// The tables follow from the S-box (the multiplicative inverse in GF(2^8) modulo
// x^8 + x^4 + x^3 + x + 1, then the affine map with 0x63) and from the MixColumns
// coefficients {02, 01, 01, 03} and InvMixColumns {0e, 09, 0d, 0b}; they are computed at build
// time.
typedef std::array<U32, 256> TABLE;

// Multiplies by shift and add: a doubles on each turn and is xored in where b has a bit set. A bit
// shifted out at the top is reduced with 0x1B, so 0x80 times 2 gives 0x1B.
constexpr U8 s_u8Mul(U8 a, U8 b) {
  U8 product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a = static_cast<U8>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
    b >>= 1;
  }
  return product;
}

constexpr U8 s_u8Inverse(U8 a) {
  // a^254 = a^-1 in GF(2^8); 0 maps to 0.
  U8 result = 1;
  U8 base = a;
  // 254 is 11111110 in binary, so the result is the product of a^2, a^4 and so on up to a^128.
  for (int exponent = 254; exponent > 0; exponent >>= 1) {
    if (exponent & 1) result = s_u8Mul(result, base);
    base = s_u8Mul(base, base);
  }
  return a == 0 ? 0 : result;
}

constexpr U8 s_u8Rotl8(U8 value, int bits) { return static_cast<U8>((value << bits) | (value >> (8 - bits))); }

constexpr std::array<U8, 256> s_makeSBox(void) {
  std::array<U8, 256> box{};
  for (int x = 0; x < 256; x++) {
    U8 b = s_u8Inverse(static_cast<U8>(x));
    // For x = 1 the inverse is 1, the rotations xor to 0x1F, and 0x1F ^ 0x63 = 0x7C.
    box[x] = static_cast<U8>(b ^ s_u8Rotl8(b, 1) ^ s_u8Rotl8(b, 2) ^ s_u8Rotl8(b, 3) ^ s_u8Rotl8(b, 4) ^ 0x63);
  }
  return box;
}

constexpr std::array<U8, 256> s_au8SBox = s_makeSBox();

constexpr std::array<U8, 256> s_makeInvSBox(void) {
  std::array<U8, 256> box{};
  // The S-box is a permutation, so this fills each entry exactly once.
  for (int x = 0; x < 256; x++) box[s_au8SBox[x]] = static_cast<U8>(x);
  return box;
}

constexpr std::array<U8, 256> s_au8InvSBox = s_makeInvSBox();

// Valid for 1 to 31 bits; 0 would shift left by 32, which is undefined, so the table builders
// treat rotation 0 apart.
constexpr U32 s_u32Rotr(U32 value, int bits) { return (value >> bits) | (value << (32 - bits)); }

constexpr U32 s_u32Column(U8 a, U8 b, U8 c, U8 d) {
  return static_cast<U32>(a) << 24 | static_cast<U32>(b) << 16 | static_cast<U32>(c) << 8 | d;
}

// An entry is what one state byte adds to its output column; the rotation moves it to the row the
// byte came from. S-box value 0x63 gives C6 63 63 A5 in Te0 and A5 C6 63 63 in Te1.
constexpr TABLE s_makeTe(int rotation) {
  TABLE table{};
  for (int x = 0; x < 256; x++) {
    U8 s = s_au8SBox[x];
    U32 word = s_u32Column(s_u8Mul(s, 2), s, s, s_u8Mul(s, 3));
    table[x] = rotation == 0 ? word : s_u32Rotr(word, 8 * rotation);
  }
  return table;
}

constexpr TABLE s_makeTd(int rotation) {
  TABLE table{};
  for (int x = 0; x < 256; x++) {
    U8 s = s_au8InvSBox[x];
    U32 word = s_u32Column(s_u8Mul(s, 0x0E), s_u8Mul(s, 0x09), s_u8Mul(s, 0x0D), s_u8Mul(s, 0x0B));
    table[x] = rotation == 0 ? word : s_u32Rotr(word, 8 * rotation);
  }
  return table;
}

// With the byte in all four positions, a lookup needs just a mask, not a shift, to place it.
constexpr TABLE s_makeRepeated(const std::array<U8, 256>& box) {
  TABLE table{};
  for (int x = 0; x < 256; x++) table[x] = box[x] * 0x01010101u;
  return table;
}

constexpr TABLE Te0 = s_makeTe(0);
constexpr TABLE Te1 = s_makeTe(1);
constexpr TABLE Te2 = s_makeTe(2);
constexpr TABLE Te3 = s_makeTe(3);
constexpr TABLE Te4 = s_makeRepeated(s_au8SBox);
constexpr TABLE Td0 = s_makeTd(0);
constexpr TABLE Td1 = s_makeTd(1);
constexpr TABLE Td2 = s_makeTd(2);
constexpr TABLE Td3 = s_makeTd(3);
constexpr TABLE Td4 = s_makeRepeated(s_au8InvSBox);

// Known entries stop the build if the table generators are changed wrongly.
static_assert(s_au8SBox[0x00] == 0x63 && s_au8SBox[0x01] == 0x7C && s_au8SBox[0x53] == 0xED);
static_assert(Te0[0] == 0xC66363A5u && Td0[0] == 0x51F4A750u);

// Successive doublings in the field, held in the top byte: after 0x80 comes 0x1B, then 0x36. Ten
// suffice, as a 128-bit key reaches index 43 / 4 - 1 = 9.
constexpr U32 s_au32Rcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

// Builds the word byte by byte, so the result does not depend on the host's byte order.
U32 s_u32Load(const U8* p) { return s_u32Column(p[0], p[1], p[2], p[3]); }

void s_vStore(U8* p, U32 word) {
  p[0] = static_cast<U8>(word >> 24);
  p[1] = static_cast<U8>(word >> 16);
  p[2] = static_cast<U8>(word >> 8);
  p[3] = static_cast<U8>(word);
}

U32 s_u32SubWord(U32 word) {
  return (Te4[word >> 24] & 0xFF000000u) ^ (Te4[(word >> 16) & 0xFF] & 0x00FF0000u) ^
         (Te4[(word >> 8) & 0xFF] & 0x0000FF00u) ^ (Te4[word & 0xFF] & 0x000000FFu);
}

// 0 marks an unsupported key size and becomes the setup functions' failure result.
int s_nRounds(int keybits) {
  switch (keybits) {
    case 128:
      return 10;
    case 192:
      return 12;
    case 256:
      return 14;
    default:
      return 0;
  }
}

bool s_bValidRounds(int nrounds) { return nrounds == 10 || nrounds == 12 || nrounds == 14; }

}  // namespace

// rk must have room for 4 * (rounds + 1) words: 44, 52 or 60 for keys of 128, 192 or 256 bits. On
// failure it is left untouched.
int U_AES_nSetupEncrypt(U32* rk, const U8* key, int keybits) {
  int nrounds = s_nRounds(keybits);
  if (nrounds == 0 || rk == nullptr || key == nullptr) return 0;
  int nk = keybits / 32;
  int words = 4 * (nrounds + 1);
  for (int i = 0; i < nk; i++) rk[i] = s_u32Load(key + 4 * i);
  for (int i = nk; i < words; i++) {
    U32 temp = rk[i - 1];
    if (i % nk == 0) {
      // The first word of each key-length group is rotated by a byte, substituted and given a
      // round constant.
      temp = s_u32SubWord((temp << 8) | (temp >> 24)) ^ s_au32Rcon[i / nk - 1];
    } else if (nk > 6 && i % nk == 4) {
      // Reached for 256-bit keys alone, where nk is 8: words 12, 20, 28 and so on get an extra
      // substitution.
      temp = s_u32SubWord(temp);
    }
    rk[i] = rk[i - nk] ^ temp;
  }
  return nrounds;
}

// U_AES_vDecrypt undoes the column mixing before it adds the round key, so the inner round keys
// need the same transform. The result does not fit U_AES_vEncrypt.
int U_AES_nSetupDecrypt(U32* rk, const U8* key, int keybits) {
  int nrounds = U_AES_nSetupEncrypt(rk, key, keybits);
  if (nrounds == 0) return 0;
  // Round keys in reverse order.
  for (int i = 0, j = 4 * nrounds; i < j; i += 4, j -= 4) {
    for (int k = 0; k < 4; k++) {
      U32 temp = rk[i + k];
      rk[i + k] = rk[j + k];
      rk[j + k] = temp;
    }
  }
  // InvMixColumns on every round key but the first and the last (the S-box lookups cancel the
  // inverse S-box inside the Td tables).
  for (int i = 4; i < 4 * nrounds; i++) {
    U32 w = rk[i];
    rk[i] = Td0[Te4[w >> 24] & 0xFF] ^ Td1[Te4[(w >> 16) & 0xFF] & 0xFF] ^ Td2[Te4[(w >> 8) & 0xFF] & 0xFF] ^
            Td3[Te4[w & 0xFF] & 0xFF];
  }
  return nrounds;
}

// The whole block is loaded before any output is stored, so both pointers may name the same
// buffer. An invalid round count, such as the 0 of a failed setup, leaves the output unwritten.
void U_AES_vEncrypt(const U32* rk, int nrounds, const U8 plaintext[16], U8 ciphertext[16]) {
  if (!s_bValidRounds(nrounds) || rk == nullptr) return;
  U32 s0 = s_u32Load(plaintext) ^ rk[0];
  U32 s1 = s_u32Load(plaintext + 4) ^ rk[1];
  U32 s2 = s_u32Load(plaintext + 8) ^ rk[2];
  U32 s3 = s_u32Load(plaintext + 12) ^ rk[3];
  for (int round = 1; round < nrounds; round++) {
    const U32* k = rk + 4 * round;
    // Taking each byte from the next column performs ShiftRows. The t words are needed because
    // each new column reads all four old ones.
    U32 t0 = Te0[s0 >> 24] ^ Te1[(s1 >> 16) & 0xFF] ^ Te2[(s2 >> 8) & 0xFF] ^ Te3[s3 & 0xFF] ^ k[0];
    U32 t1 = Te0[s1 >> 24] ^ Te1[(s2 >> 16) & 0xFF] ^ Te2[(s3 >> 8) & 0xFF] ^ Te3[s0 & 0xFF] ^ k[1];
    U32 t2 = Te0[s2 >> 24] ^ Te1[(s3 >> 16) & 0xFF] ^ Te2[(s0 >> 8) & 0xFF] ^ Te3[s1 & 0xFF] ^ k[2];
    U32 t3 = Te0[s3 >> 24] ^ Te1[(s0 >> 16) & 0xFF] ^ Te2[(s1 >> 8) & 0xFF] ^ Te3[s2 & 0xFF] ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const U32* k = rk + 4 * nrounds;
  // The last round has no column mixing, so it uses the plain S-box bytes of Te4.
  auto last = [](U32 a, U32 b, U32 c, U32 d, U32 key) {
    return (Te4[a >> 24] & 0xFF000000u) ^ (Te4[(b >> 16) & 0xFF] & 0x00FF0000u) ^ (Te4[(c >> 8) & 0xFF] & 0x0000FF00u) ^
           (Te4[d & 0xFF] & 0x000000FFu) ^ key;
  };
  s_vStore(ciphertext, last(s0, s1, s2, s3, k[0]));
  s_vStore(ciphertext + 4, last(s1, s2, s3, s0, k[1]));
  s_vStore(ciphertext + 8, last(s2, s3, s0, s1, k[2]));
  s_vStore(ciphertext + 12, last(s3, s0, s1, s2, k[3]));
}

// Expects the schedule from U_AES_nSetupDecrypt, whose reversed order lets rk be read forwards
// here too. Working in place is possible, as in U_AES_vEncrypt.
void U_AES_vDecrypt(const U32* rk, int nrounds, const U8 ciphertext[16], U8 plaintext[16]) {
  if (!s_bValidRounds(nrounds) || rk == nullptr) return;
  U32 s0 = s_u32Load(ciphertext) ^ rk[0];
  U32 s1 = s_u32Load(ciphertext + 4) ^ rk[1];
  U32 s2 = s_u32Load(ciphertext + 8) ^ rk[2];
  U32 s3 = s_u32Load(ciphertext + 12) ^ rk[3];
  for (int round = 1; round < nrounds; round++) {
    const U32* k = rk + 4 * round;
    // The columns are taken in the opposite direction, s0, s3, s2, s1, which undoes ShiftRows.
    U32 t0 = Td0[s0 >> 24] ^ Td1[(s3 >> 16) & 0xFF] ^ Td2[(s2 >> 8) & 0xFF] ^ Td3[s1 & 0xFF] ^ k[0];
    U32 t1 = Td0[s1 >> 24] ^ Td1[(s0 >> 16) & 0xFF] ^ Td2[(s3 >> 8) & 0xFF] ^ Td3[s2 & 0xFF] ^ k[1];
    U32 t2 = Td0[s2 >> 24] ^ Td1[(s1 >> 16) & 0xFF] ^ Td2[(s0 >> 8) & 0xFF] ^ Td3[s3 & 0xFF] ^ k[2];
    U32 t3 = Td0[s3 >> 24] ^ Td1[(s2 >> 16) & 0xFF] ^ Td2[(s1 >> 8) & 0xFF] ^ Td3[s0 & 0xFF] ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const U32* k = rk + 4 * nrounds;
  auto last = [](U32 a, U32 b, U32 c, U32 d, U32 key) {
    return (Td4[a >> 24] & 0xFF000000u) ^ (Td4[(b >> 16) & 0xFF] & 0x00FF0000u) ^ (Td4[(c >> 8) & 0xFF] & 0x0000FF00u) ^
           (Td4[d & 0xFF] & 0x000000FFu) ^ key;
  };
  s_vStore(plaintext, last(s0, s3, s2, s1, k[0]));
  s_vStore(plaintext + 4, last(s1, s0, s3, s2, k[1]));
  s_vStore(plaintext + 8, last(s2, s1, s0, s3, k[2]));
  s_vStore(plaintext + 12, last(s3, s2, s1, s0, k[3]));
}

// A U8 index cannot leave a 256-entry table, so these four lookups need no range check.
U8 U_AES_u8SBox(U8 u8Value) { return s_au8SBox[u8Value]; }
U8 U_AES_u8InvSBox(U8 u8Value) { return s_au8InvSBox[u8Value]; }
U32 U_AES_u32Te0(U8 u8Index) { return Te0[u8Index]; }
U32 U_AES_u32Td0(U8 u8Index) { return Td0[u8Index]; }
