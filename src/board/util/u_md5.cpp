// MD5 as RFC 1321 defines it: 64-byte blocks of sixteen little-endian words, four rounds of
// sixteen steps, the bit length appended little-endian.
#include "board/util/u_md5.h"

#include <cstring>

namespace {

constexpr U32 K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr U8 S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                      14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                      4,  11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The counts in S run from 4 to 23, so neither shift reaches 0 or 32; a shift by 32 would be
// undefined.
inline U32 Rotl(U32 x, U32 n) { return (x << n) | (x >> (32 - n)); }

void s_vBlock(U32 state[4], const U8* p) {
  U32 m[16];
  // Building the words by shifts makes the result independent of the host's byte order and lets p
  // have any alignment.
  for (int i = 0; i < 16; i++) {
    m[i] = static_cast<U32>(p[4 * i]) | static_cast<U32>(p[4 * i + 1]) << 8 | static_cast<U32>(p[4 * i + 2]) << 16 |
           static_cast<U32>(p[4 * i + 3]) << 24;
  }
  U32 a = state[0], b = state[1], c = state[2], d = state[3];
  for (U32 i = 0; i < 64; i++) {
    U32 f;
    U32 g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each round visits the sixteen words in another order. This one starts at word 1 (5 x 16 +
      // 1 = 81, and 81 & 15 = 1) and advances by 5 modulo 16.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // The four variables change roles at each step. The old d is saved first because d is
    // overwritten before a can take it, and c must take b before b gets its new value.
    const U32 t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + K[i] + m[g], S[i]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void U_MD5_vReset(MD5_CTX* pCtx) {
  pCtx->au32State[0] = 0x67452301;
  pCtx->au32State[1] = 0xefcdab89;
  pCtx->au32State[2] = 0x98badcfe;
  pCtx->au32State[3] = 0x10325476;
  pCtx->u64Bytes = 0;
  pCtx->nIndex = 0;
}

void U_MD5_vInput(MD5_CTX* pCtx, const void* pvData, size_t nBytes) {
  const U8* p = static_cast<const U8*>(pvData);
  pCtx->u64Bytes += nBytes;
  // A partly filled block is completed first. With 60 bytes held and 100 arriving, 4 complete the
  // block, 64 are hashed straight from the caller's memory and 32 are kept.
  if (pCtx->nIndex > 0) {
    const size_t nTake = nBytes < 64 - pCtx->nIndex ? nBytes : 64 - pCtx->nIndex;
    memcpy(pCtx->au8Block + pCtx->nIndex, p, nTake);
    pCtx->nIndex += nTake;
    p += nTake;
    nBytes -= nTake;
    if (pCtx->nIndex < 64) return;
    s_vBlock(pCtx->au32State, pCtx->au8Block);
    pCtx->nIndex = 0;
  }
  for (; nBytes >= 64; p += 64, nBytes -= 64) s_vBlock(pCtx->au32State, p);
  memcpy(pCtx->au8Block, p, nBytes);
  // The remainder is 0 to 63 bytes, so nIndex stays below 64 between calls; the padding sum in
  // U_MD5_vFinal relies on this.
  pCtx->nIndex = nBytes;
}

void U_MD5_vFinal(MD5_CTX* pCtx, U8 au8Digest[MD5_DIGEST_BYTES]) {
  // Taken before the padding goes in, since U_MD5_vInput adds the padding bytes to u64Bytes too.
  const U64 u64Bits = pCtx->u64Bytes * 8;
  static const U8 s_au8Pad[64] = {0x80};
  // Pads up to byte 56 of a block, which leaves 8 for the length. With 55 bytes held one pad byte
  // is enough; with 56 it takes 64, the whole pad array, and runs into a further block.
  const size_t nPad = pCtx->nIndex < 56 ? 56 - pCtx->nIndex : 120 - pCtx->nIndex;
  U_MD5_vInput(pCtx, s_au8Pad, nPad);
  U8 au8Length[8];
  for (int i = 0; i < 8; i++) au8Length[i] = static_cast<U8>(u64Bits >> (8 * i));
  // These 8 bytes complete the last block, so U_MD5_vInput hashes it at once and the state is
  // final when the digest is read.
  U_MD5_vInput(pCtx, au8Length, 8);
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) au8Digest[4 * i + j] = static_cast<U8>(pCtx->au32State[i] >> (8 * j));
  }
}

void U_MD5_vDigest(const void* pvData, size_t nBytes, U8 au8Digest[MD5_DIGEST_BYTES]) {
  MD5_CTX ctx;
  U_MD5_vReset(&ctx);
  U_MD5_vInput(&ctx, pvData, nBytes);
  U_MD5_vFinal(&ctx, au8Digest);
}
