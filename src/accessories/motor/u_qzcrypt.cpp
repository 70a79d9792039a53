// The motor link's cipher (see the header).
#include "accessories/motor/u_qzcrypt.h"

#include <cstring>

#include "board/util/u_aes.h"
#include "core/service/h_memory.h"

namespace {

// SHA-256 of the ASCII text "Tolvin motor link seed"; the motor's side holds the same bytes.
const U8 s_au8VectroKeyInit[QZCRYPT_SEED_BYTES] = {
    0xc2, 0x73, 0xba, 0x7b, 0x73, 0xc6, 0xea, 0x20, 0xa2, 0x74, 0xf2, 0x84, 0x96, 0x2b, 0x57, 0x10,
    0xda, 0x84, 0x9f, 0xb6, 0xf1, 0xe3, 0x14, 0xdb, 0x5e, 0x5e, 0x2c, 0x71, 0xb3, 0xfd, 0x0b, 0xee};

// AES-256 has 14 rounds and needs 4 * (14 + 1) = 60 words of round keys; the AES-128 arrays below
// need 4 * (10 + 1) = 44.
U32 s_au32AuthEncryptRkey[60];
U32 s_au32AuthDecryptRkey[60];
int s_nAuthRounds = 0;
U32 s_au32DataEncryptRkey[44];
U32 s_au32DataDecryptRkey[44];
int s_nDataRounds = 0;
// The serialiser advances this vector once for each frame it completes, so frames have to be built
// one after another.
U8 s_au8IVector[16];

// Assembling the value byte by byte keeps it independent of the processor's byte order and of the
// alignment of p.
U32 s_u32Le(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
void s_vPutLe(U8* p, U32 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
  p[2] = static_cast<U8>(v >> 16);
  p[3] = static_cast<U8>(v >> 24);
}

// Gives the slot functions below one null test that covers the descriptor, its type list and the
// first entry.
const G_DATA_TYPE* s_payload(const G_DATA_TYPE* pDataType) {
  return pDataType != nullptr && pDataType->DataTypes != nullptr ? pDataType->DataTypes[0] : nullptr;
}

}  // namespace

// Each pass alters seven consecutive bytes and the next starts where it stopped, so the 224 steps
// touch every byte seven times. Pass 0 begins with key[9] ^= key[12], then key[10] ^= key[15]. The
// order matters: in pass 1 byte 16 is changed at j = 0 and read at j = 5. Source and target differ
// by 35 + 14r + 2j, which is odd, so no byte is ever XORed with itself.
void U_QZCRYPT_vMixKey(U8 au8Key[QZCRYPT_SEED_BYTES]) {
  for (int r = 0; r < 32; r++) {
    const int o = 9 + 7 * r;
    const int a = 44 + 21 * r;
    for (int j = 0; j < 7; j++) au8Key[(o + j) % 32] ^= au8Key[(a + 3 * j) % 32];
  }
}

void U_QZCRYPT_vInit(void) {
  U8 k[QZCRYPT_SEED_BYTES];
  memcpy(k, s_au8VectroKeyInit, sizeof k);
  U_QZCRYPT_vMixKey(k);
  // Must run before either authentication call. One round count serves both directions, because it
  // depends only on the key size.
  s_nAuthRounds = U_AES_nSetupEncrypt(s_au32AuthEncryptRkey, k, 256);
  U_AES_nSetupDecrypt(s_au32AuthDecryptRkey, k, 256);
  memset(k, 0, sizeof k);
}

// The authentication round keys are left alone, so U_QZCRYPT_vInit need not be repeated, but a new
// data key must be set before the next response or frame.
void U_QZCRYPT_vReset(void) {
  memset(s_au32DataEncryptRkey, 0, sizeof s_au32DataEncryptRkey);
  memset(s_au32DataDecryptRkey, 0, sizeof s_au32DataDecryptRkey);
  s_nDataRounds = 0;
  memset(s_au8IVector, 0, sizeof s_au8IVector);
}

void U_QZCRYPT_vSetDataKey(const U8 au8DataKey[16]) {
  s_nDataRounds = U_AES_nSetupEncrypt(s_au32DataEncryptRkey, au8DataKey, 128);
  U_AES_nSetupDecrypt(s_au32DataDecryptRkey, au8DataKey, 128);
}

void U_QZCRYPT_vSetIVector(const U8* p) { memcpy(s_au8IVector, p, 16); }
void U_QZCRYPT_vGetIVector(U8 au8Out[16]) { memcpy(au8Out, s_au8IVector, 16); }

// The length is rounded up to whole blocks: 17 bytes means two blocks, so the buffer must have
// room for 32.
void U_QZCRYPT_vChainEncrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds) {
  U8* p = static_cast<U8*>(pvData);
  const U32 blocks = (u32DataLen + 15) / 16;
  for (U32 i = 0; i < blocks; i++) {
    U8* b = p + 16 * i;
    if (i > 0) {
      // Working forwards in place, the 16 bytes before b are already enciphered, which is what the
      // chaining needs.
      for (int j = 0; j < 16; j++) b[j] ^= b[j - 16];
    }
    U8 out[16];
    U_AES_vEncrypt(pu32RoundKey, nRounds, b, out);
    memcpy(b, out, 16);
  }
}

void U_QZCRYPT_vChainDecrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds) {
  U8* p = static_cast<U8*>(pvData);
  const U32 blocks = (u32DataLen + 15) / 16;
  // Runs from the last block to the first, since each block needs its predecessor still
  // enciphered; going forwards would have overwritten it. The test before the decrement also makes
  // zero blocks end at once with an unsigned counter.
  for (U32 i = blocks; i-- > 0;) {
    U8* b = p + 16 * i;
    U8 out[16];
    U_AES_vDecrypt(pu32RoundKey, nRounds, b, out);
    if (i > 0) {
      for (int j = 0; j < 16; j++) out[j] ^= b[j - 16];
    }
    memcpy(b, out, 16);
  }
}

void U_QZCRYPT_vEncryptAuth(QZCRYPT_AUTH* pAuth) {
  U_QZCRYPT_vChainEncrypt(pAuth, sizeof *pAuth, s_au32AuthEncryptRkey, s_nAuthRounds);
}
void U_QZCRYPT_vDecryptAuth(QZCRYPT_AUTH* pAuth) {
  U_QZCRYPT_vChainDecrypt(pAuth, sizeof *pAuth, s_au32AuthDecryptRkey, s_nAuthRounds);
}

void U_QZCRYPT_vCalculateResponse(U8* pu8Resp, const U8* pu8Chal) {
  // The local block lets pu8Resp and pu8Chal be the same buffer.
  U8 out[16];
  U_AES_vEncrypt(s_au32DataEncryptRkey, s_nDataRounds, pu8Chal, out);
  memcpy(pu8Resp, out, 16);
}

int U_QZCRYPT_nGmsgSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                              const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* plain = s_payload(pDataType);
  if (plain == nullptr || ppvSerialized == nullptr || pnRemaining == nullptr || pnSize == nullptr) {
    return DATATYPE_UNSUPPORTED;
  }
  const int L = plain->pfLength(pvStruct, plain);
  if (L < 0) return L;
  // The frame stores the length in two bytes, so 65535 is the largest payload.
  if (L > 0xFFFF) return DATATYPE_UNSUPPORTED;
  // A payload of 14 bytes gives 32 (18 + 14, no padding); 15 gives 48, with 15 bytes of padding.
  const int N = QZCRYPT_nFrameLength(L);
  BOOLEAN bAllocated = FALSE;
  if (*ppvSerialized != nullptr) {
    if (*pnRemaining < N) return DATATYPE_TOO_SHORT;
  } else {
    void* block = H_MEMORY_pvMallocNoWait(static_cast<U32>(N));
    if (block == nullptr) return DATATYPE_NO_MEMORY;
    *ppvSerialized = block;
    *pnRemaining = N;
    *pnSize = 0;
    bAllocated = TRUE;
  }
  U8* frame = static_cast<U8*>(*ppvSerialized);
  // Written first, so that the header and payload overwrite what they need and only the padding
  // keeps vector bytes. It must also come before the vector is advanced below.
  memcpy(frame + N - 16, s_au8IVector, 16);
  void* payload = frame + QZCRYPT_FRAME_HEADER;
  int remaining = L, size = 0;
  const int rc = plain->pfSerialize(pvStruct, &payload, &remaining, &size, plain);
  // On failure the vector has not moved yet, and only a block allocated here is freed; a caller's
  // buffer stays the caller's.
  if (rc < 0) {
    if (bAllocated) {
      H_MEMORY_vFree(*ppvSerialized);
      *ppvSerialized = nullptr;
    }
    return rc;
  }
  // Only the first four bytes count, wrapping without a carry into the fifth: f8 00 00 00 (248)
  // becomes 03 01 00 00 (259).
  s_vPutLe(s_au8IVector, s_u32Le(s_au8IVector) + QZCRYPT_IV_STEP);
  memcpy(frame, s_au8IVector, 16);
  frame[16] = static_cast<U8>(L);
  frame[17] = static_cast<U8>(L >> 8);
  U_QZCRYPT_vChainEncrypt(frame, static_cast<U32>(N), s_au32DataEncryptRkey, s_nDataRounds);
  *pnSize = N;
  return N;
}

int U_QZCRYPT_nGmsgDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* plain = s_payload(pDataType);
  if (plain == nullptr || pnRemaining == nullptr) return DATATYPE_UNSUPPORTED;
  const int R = *pnRemaining;
  // 32 is the frame length of an empty payload, so nothing shorter can be a frame.
  if (pvSerialized == nullptr || R < 32 || R % 16 != 0) return DATATYPE_LENGTH_MISMATCH;
  U8* frame = static_cast<U8*>(pvSerialized);
  // Deciphers in place: the caller's buffer is changed even when the length test below rejects the
  // frame.
  U_QZCRYPT_vChainDecrypt(frame, static_cast<U32>(R), s_au32DataDecryptRkey, s_nDataRounds);
  const int L = frame[16] | frame[17] << 8;
  // For R = 32 at most 14 payload bytes fit. The remaining count is then narrowed to L, which
  // keeps the padding out of the plain deserialiser's view.
  if (L > R - QZCRYPT_FRAME_HEADER) return DATATYPE_LENGTH_MISMATCH;
  *pnRemaining = L;
  return plain->pfDeserialize(ppvStruct, frame + QZCRYPT_FRAME_HEADER, pnRemaining, pnSize, plain);
}

// Gives no length in advance; the serialiser takes it from the plain descriptor instead. As it
// treats a negative length as an error, an enciphered descriptor cannot itself serve as the
// payload of another.
int U_QZCRYPT_nGmsgLength(void*, const G_DATA_TYPE*) { return -1; }

// The structure was built by the plain descriptor, so that descriptor also releases it.
int U_QZCRYPT_nGmsgDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType) {
  const G_DATA_TYPE* plain = s_payload(pDataType);
  if (plain == nullptr || pvStruct == nullptr) return 0;
  return plain->pfDeallocate(pvStruct, bTypeAllocated, plain);
}

int U_QZCRYPT_nGmsgAlignment(ALIGN_TYPE, const G_DATA_TYPE*) { return -1; }
