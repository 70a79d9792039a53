// Streaming SHA-1 (FIPS 180-1): a context is reset, fed with any number of byte runs and
// finished; the digest is then read from the five hash words (H[0] first, each word the
// big-endian reading of four digest bytes). A context belongs to one thread at a time.
#pragma once

#include "base/types.h"

typedef struct tag_SHA1_CTX {
  U32 H[5];             // intermediate and final hash
  U32 u32LengthLow;     // message length in bits, low word
  U32 u32LengthHigh;    // and high word
  U8 au8Block[64];      // the current message block
  int nIndex;           // bytes in au8Block
  BOOLEAN bComputed;    // the digest has been finished
  BOOLEAN bCorrupted;   // input after finishing, or more than 2^64 - 1 bits of input
} SHA1_CTX;

// Starts a new digest; returns pSha1.
SHA1_CTX* U_SHA1_vReset(SHA1_CTX* pSha1);
// Appends u32Length bytes. Input after the digest was finished marks the context corrupted;
// a corrupted context ignores input; a bit length beyond 2^64 - 1 marks it corrupted.
void U_SHA1_vInput(SHA1_CTX* pSha1, const void* pvData, U32 u32Length);
// Compresses the full block au8Block into H and empties the block.
void U_SHA1_vProcessBlock(SHA1_CTX* pSha1);
// Pads, appends the bit length and compresses: FALSE on success, TRUE for a corrupted
// context (H then stays as it was). A finished context answers again without work.
BOOLEAN U_SHA1_bFinal(SHA1_CTX* pSha1);
