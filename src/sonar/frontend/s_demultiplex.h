// Taking a receive block of the front end apart: the echoed transmit sequence and one
// channel's noise values and echo samples (three channels interleaved byte by byte).
#pragma once

#include "sonar/frontend/s_multi_tx.h"

// Reads the 56-byte echo at offset 4 of the block into *pTxSequence and points
// *ppau8StartOfData at the block's offset 60. Always TRUE.
BOOLEAN S_DEMULTIPLEX_bExtractTxSequence(const U8* pau8ReceivedCoprocData, TX_SEQUENCE* pTxSequence,
                                         U8** ppau8StartOfData);
// Copies a sequence (both ends little-endian: nothing is swapped); the same record is left.
void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest);
// Channel u8Channel (0 to 2): noise value i from byte c + 3i, echo sample i from byte
// c + 3(u16NoiseSamples + i) of the sample data. Either buffer may be null.
void S_DEMULTIPLEX_vGetExtractRxData(const U8* pau8StartOfData, U8 u8Channel, U16 u16NoiseSamples, U32 u32RxSamples,
                                     U8* pau8Noise, U8* pau8SonarData);
// Echo samples a channel may take from a block of `received` bytes (the bytes read) behind
// u16NoiseSamples noise values, never more than u32Asked: what lies within the bytes read.
U32 S_DEMULTIPLEX_u32SamplesWithin(U32 u32Received, U8 u8Channel, U16 u16NoiseSamples, U32 u32Asked);
