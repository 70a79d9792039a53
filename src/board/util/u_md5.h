// Streaming MD5 (RFC 1321): a context is reset, fed with any number of byte runs and finished
// into the 16 digest bytes. Used to check files against "md5sum"-style checksum lists. A
// context belongs to one thread at a time.
#pragma once

#include <cstddef>

#include "base/types.h"

struct MD5_CTX {
  U32 au32State[4];
  U64 u64Bytes;      // message length so far
  U8 au8Block[64];   // the current block
  size_t nIndex;     // bytes in au8Block
};
constexpr size_t MD5_DIGEST_BYTES = 16;

void U_MD5_vReset(MD5_CTX* pCtx);
void U_MD5_vInput(MD5_CTX* pCtx, const void* pvData, size_t nBytes);
// Pads, appends the bit length and writes the digest; the context must be reset before reuse.
void U_MD5_vFinal(MD5_CTX* pCtx, U8 au8Digest[MD5_DIGEST_BYTES]);
// The digest of one run of bytes.
void U_MD5_vDigest(const void* pvData, size_t nBytes, U8 au8Digest[MD5_DIGEST_BYTES]);
