// The motor link's cipher: the authentication key (mixed from a seed of the program and kept
// only as AES-256 round keys), the challenge-response block, and the enciphered framing that
// serves as the serialiser of the command and recorded-track bodies.
//
// Chained mode: CBC with an all-zero initial vector over whole 16-byte blocks, in place.
// Frame (before enciphering): 16 bytes of the link's vector as advanced for this message, the
// payload length L as a little-endian U16, the payload, then padding made of the vector's tail
// as it was before the message; the frame is (L + 33) & ~15 bytes long.
#pragma once

#include "accessories/motor/vectro_msgs.h"
#include "base/types.h"
#include "core/net/datatype.h"

constexpr int QZCRYPT_SEED_BYTES = 32;
constexpr int QZCRYPT_FRAME_HEADER = 18;
constexpr U32 QZCRYPT_IV_STEP = 11;

// The frame length of an L-byte payload.
constexpr int QZCRYPT_nFrameLength(int nPayload) { return (nPayload + 33) & ~15; }

// Mixes a 32-byte seed in place in the 32 passes of the key set-up.
void U_QZCRYPT_vMixKey(U8 au8Key[QZCRYPT_SEED_BYTES]);
// Builds the authentication key's round keys from the program's seed.
void U_QZCRYPT_vInit(void);
void U_QZCRYPT_vSetDataKey(const U8 au8DataKey[16]);
void U_QZCRYPT_vSetIVector(const U8* p);
// The current vector (tests, the fuzz target).
void U_QZCRYPT_vGetIVector(U8 au8Out[16]);
void U_QZCRYPT_vEncryptAuth(QZCRYPT_AUTH* pAuth);
void U_QZCRYPT_vDecryptAuth(QZCRYPT_AUTH* pAuth);
void U_QZCRYPT_vCalculateResponse(U8* pu8Resp, const U8* pu8Chal);
void U_QZCRYPT_vChainEncrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds);
void U_QZCRYPT_vChainDecrypt(void* pvData, U32 u32DataLen, const U32* pu32RoundKey, int nRounds);
// Back to the state before the first challenge: no data key, a zero vector.
void U_QZCRYPT_vReset(void);

// The five slots of the enciphered descriptors; DataTypes[0] is the plain payload descriptor.
int U_QZCRYPT_nGmsgSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                              const G_DATA_TYPE* pDataType);
int U_QZCRYPT_nGmsgDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                const G_DATA_TYPE* pDataType);
int U_QZCRYPT_nGmsgLength(void* pvStruct, const G_DATA_TYPE* pDataType);
int U_QZCRYPT_nGmsgDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType);
int U_QZCRYPT_nGmsgAlignment(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType);

// An enciphered descriptor around a plain payload descriptor.
constexpr G_DATA_TYPE QZCRYPT_Descriptor(const char* pTypeId, const G_DATA_TYPE* const* pPayload) {
  return G_DATA_TYPE{pTypeId, G_DF_CUSTOM, G_DU_NONE, 0, nullptr, nullptr, -1, 4,
                     U_QZCRYPT_nGmsgSerializer, U_QZCRYPT_nGmsgDeserializer, U_QZCRYPT_nGmsgLength,
                     U_QZCRYPT_nGmsgDeallocator, U_QZCRYPT_nGmsgAlignment, nullptr, nullptr, nullptr, pPayload};
}
