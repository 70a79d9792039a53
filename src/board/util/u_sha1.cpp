/*
 * Collects message bytes in a 64-byte block and folds each full block into the five words of H, so
 * a message of any length needs just the context. A context must be reset before its first input.
 * Finishing adds padding and the bit length, which takes one more block or two; after that H is
 * kept and further input is refused.
 */
#include "board/util/u_sha1.h"

#include <cstring>

namespace {

// bits must lie in 1 to 31, as a shift by 32 is undefined.
constexpr U32 s_u32Rotl(U32 value, int bits) { return (value << bits) | (value >> (32 - bits)); }

}  // namespace

SHA1_CTX* U_SHA1_vReset(SHA1_CTX* pSha1) {
  pSha1->u32LengthLow = 0;
  pSha1->u32LengthHigh = 0;
  pSha1->nIndex = 0;
  pSha1->H[0] = 0x67452301;
  pSha1->H[1] = 0xEFCDAB89;
  pSha1->H[2] = 0x98BADCFE;
  pSha1->H[3] = 0x10325476;
  pSha1->H[4] = 0xC3D2E1F0;
  pSha1->bComputed = FALSE;
  pSha1->bCorrupted = FALSE;
  return pSha1;
}

void U_SHA1_vInput(SHA1_CTX* pSha1, const void* pvData, U32 u32Length) {
  if (u32Length == 0) return;
  if (pSha1->bComputed) {
    pSha1->bCorrupted = TRUE;
    return;
  }
  if (pSha1->bCorrupted || pvData == nullptr) return;
  const U8* bytes = static_cast<const U8*>(pvData);
  for (U32 i = 0; i < u32Length; i++) {
    pSha1->au8Block[pSha1->nIndex++] = bytes[i];
    pSha1->u32LengthLow += 8;
    // The count grows in steps of 8 and 2^32 is a multiple of 8, so a carry lands on exactly zero.
    if (pSha1->u32LengthLow == 0) {
      pSha1->u32LengthHigh++;
      if (pSha1->u32LengthHigh == 0) {
        pSha1->bCorrupted = TRUE;
        return;
      }
    }
    if (pSha1->nIndex == 64) U_SHA1_vProcessBlock(pSha1);
  }
}

void U_SHA1_vProcessBlock(SHA1_CTX* pSha1) {
  static const U32 K[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
  U32 W[80];
  for (int t = 0; t < 16; t++) {
    const U8* p = &pSha1->au8Block[4 * t];
    // Read big-endian, whatever the byte order of the host.
    W[t] = static_cast<U32>(p[0]) << 24 | static_cast<U32>(p[1]) << 16 | static_cast<U32>(p[2]) << 8 | p[3];
  }
  for (int t = 16; t < 80; t++) W[t] = s_u32Rotl(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);
  U32 A = pSha1->H[0];
  U32 B = pSha1->H[1];
  U32 C = pSha1->H[2];
  U32 D = pSha1->H[3];
  U32 E = pSha1->H[4];
  for (int t = 0; t < 80; t++) {
    U32 f;
    if (t < 20) {
      f = (B & C) | (~B & D);
    } else if (t < 40) {
      f = B ^ C ^ D;
    } else if (t < 60) {
      f = (B & C) | (B & D) | (C & D);
    } else {
      f = B ^ C ^ D;
    }
    U32 temp = s_u32Rotl(A, 5) + f + E + W[t] + K[t / 20];
    E = D;
    D = C;
    C = s_u32Rotl(B, 30);
    B = A;
    A = temp;
  }
  pSha1->H[0] += A;
  pSha1->H[1] += B;
  pSha1->H[2] += C;
  pSha1->H[3] += D;
  pSha1->H[4] += E;
  pSha1->nIndex = 0;
}

BOOLEAN U_SHA1_bFinal(SHA1_CTX* pSha1) {
  if (pSha1->bComputed || pSha1->bCorrupted) return pSha1->bCorrupted;
  pSha1->au8Block[pSha1->nIndex++] = 0x80;
  // The length needs the last 8 bytes of a block. A 55-byte message reaches 56 with the 0x80 and
  // still fits; a 56-byte one reaches 57 and needs a second block.
  if (pSha1->nIndex > 56) {
    memset(&pSha1->au8Block[pSha1->nIndex], 0, static_cast<size_t>(64 - pSha1->nIndex));
    pSha1->nIndex = 64;
    U_SHA1_vProcessBlock(pSha1);
  }
  memset(&pSha1->au8Block[pSha1->nIndex], 0, static_cast<size_t>(56 - pSha1->nIndex));
  for (int i = 0; i < 4; i++) {
    pSha1->au8Block[56 + i] = static_cast<U8>(pSha1->u32LengthHigh >> (24 - 8 * i));
    pSha1->au8Block[60 + i] = static_cast<U8>(pSha1->u32LengthLow >> (24 - 8 * i));
  }
  U_SHA1_vProcessBlock(pSha1);
  pSha1->bComputed = TRUE;
  return pSha1->bCorrupted;
}
