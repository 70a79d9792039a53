// The tests' own AES (see the header).
#include "support/test_aes.h"

#include <cstring>

namespace {

// Computes AES from arithmetic in its byte field instead of stored tables: Mul multiplies by shift
// and XOR, and the S-boxes, the column mixing and the key schedule's round constant are built on
// it. The constructor expands the key into w_; EncryptBlock walks those round keys upwards,
// DecryptBlock downwards, and the CBC methods chain the two over a buffer. A state is 16 bytes
// held column by column, byte r of column c at 4 * c + r.
uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  while (b) {
    if (b & 1) p ^= a;
    // Doubling reduces modulo 0x11B: 0x80 becomes 0x100, and the XOR with 0x1B leaves 0x1B in the
    // byte.
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return p;
}

struct Boxes {
  uint8_t s[256], inv[256];
  Boxes() {
    for (int x = 0; x < 256; x++) {
      // Zero has no inverse and keeps 0, so s[0] is 0x63.
      uint8_t invx = 0;
      for (int y = 1; y < 256 && x != 0; y++) {
        if (Mul(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) invx = static_cast<uint8_t>(y);
      }
      uint8_t b = invx, r = 0x63;
      // XORs the inverse with its four left rotations: for x = 1, 0x01 ^ 0x02 ^ 0x04 ^ 0x08 ^ 0x10
      // is 0x1F, and with 0x63 gives 0x7C.
      for (int i = 0; i < 5; i++) {
        r ^= b;
        b = static_cast<uint8_t>((b << 1) | (b >> 7));
      }
      s[x] = r;
    }
    for (int x = 0; x < 256; x++) inv[s[x]] = static_cast<uint8_t>(x);
  }
};
const Boxes& B() {
  static const Boxes b;
  return b;
}

void AddKey(uint8_t st[16], const uint8_t* k) {
  for (int i = 0; i < 16; i++) st[i] ^= k[i];
}
void Shift(uint8_t st[16], bool inverse) {
  uint8_t t[16];
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      // Row r moves by r columns; the + 4 keeps the index from going negative, so c = 0, r = 1
      // reads column 3.
      const int from = inverse ? ((c - r + 4) % 4) : ((c + r) % 4);
      t[4 * c + r] = st[4 * from + r];
    }
  }
  memcpy(st, t, 16);
}
void Mix(uint8_t st[16], bool inverse) {
  const uint8_t m[4] = {static_cast<uint8_t>(inverse ? 14 : 2), static_cast<uint8_t>(inverse ? 11 : 3),
                        static_cast<uint8_t>(inverse ? 13 : 1), static_cast<uint8_t>(inverse ? 9 : 1)};
  for (int c = 0; c < 4; c++) {
    uint8_t a[4];
    memcpy(a, st + 4 * c, 4);
    for (int r = 0; r < 4; r++) {
      st[4 * c + r] = static_cast<uint8_t>(Mul(a[r], m[0]) ^ Mul(a[(r + 1) % 4], m[1]) ^ Mul(a[(r + 2) % 4], m[2]) ^
                                           Mul(a[(r + 3) % 4], m[3]));
    }
  }
}

}  // namespace

TEST_AES::TEST_AES(const uint8_t* key, int keyBits) {
  // 128 bits give nk 4, 10 rounds and 176 schedule bytes; 256 bits give nk 8, 14 rounds and 240,
  // which fills w_ exactly.
  const int nk = keyBits / 32;
  rounds_ = nk + 6;
  memcpy(w_, key, static_cast<size_t>(4 * nk));
  uint8_t rcon = 1;
  for (int i = nk; i < 4 * (rounds_ + 1); i++) {
    uint8_t t[4];
    memcpy(t, w_ + 4 * (i - 1), 4);
    if (i % nk == 0) {
      // Keeps the first byte, overwritten on the next line but needed last by the rotation.
      const uint8_t f = t[0];
      t[0] = static_cast<uint8_t>(B().s[t[1]] ^ rcon);
      t[1] = B().s[t[2]];
      t[2] = B().s[t[3]];
      t[3] = B().s[f];
      rcon = Mul(rcon, 2);
    } else if (nk > 6 && i % nk == 4) {
      for (uint8_t& v : t) v = B().s[v];
    }
    for (int j = 0; j < 4; j++) w_[4 * i + j] = static_cast<uint8_t>(w_[4 * (i - nk) + j] ^ t[j]);
  }
}

void TEST_AES::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  uint8_t st[16];
  memcpy(st, in, 16);
  AddKey(st, w_);
  for (int r = 1; r <= rounds_; r++) {
    for (uint8_t& v : st) v = B().s[v];
    Shift(st, false);
    // The last round has no column mixing, so decryption starts without it too.
    if (r != rounds_) Mix(st, false);
    AddKey(st, w_ + 16 * r);
  }
  memcpy(out, st, 16);
}

void TEST_AES::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  uint8_t st[16];
  memcpy(st, in, 16);
  AddKey(st, w_ + 16 * rounds_);
  for (int r = rounds_ - 1; r >= 0; r--) {
    Shift(st, true);
    for (uint8_t& v : st) v = B().inv[v];
    // The key comes off before the inverse mixing, the reverse of the order in EncryptBlock.
    AddKey(st, w_ + 16 * r);
    if (r != 0) Mix(st, true);
  }
  memcpy(out, st, 16);
}

std::vector<uint8_t> TEST_AES::CbcEncrypt(const std::vector<uint8_t>& plain) const {
  std::vector<uint8_t> out(plain.size());
  uint8_t prev[16] = {};
  // There is no padding: of 20 bytes, 16 are encrypted and the last 4 stay zero in the result.
  for (size_t i = 0; i + 16 <= plain.size(); i += 16) {
    uint8_t b[16];
    for (int j = 0; j < 16; j++) b[j] = plain[i + j] ^ prev[j];
    EncryptBlock(b, prev);
    memcpy(&out[i], prev, 16);
  }
  return out;
}

std::vector<uint8_t> TEST_AES::CbcDecrypt(const std::vector<uint8_t>& cipher) const {
  std::vector<uint8_t> out(cipher.size());
  uint8_t prev[16] = {};
  for (size_t i = 0; i + 16 <= cipher.size(); i += 16) {
    uint8_t b[16];
    DecryptBlock(&cipher[i], b);
    for (int j = 0; j < 16; j++) out[i + j] = b[j] ^ prev[j];
    memcpy(prev, &cipher[i], 16);
  }
  return out;
}
