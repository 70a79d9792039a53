/*
 * Takes a receive block apart in two steps: the echoed sequence is decoded and a pointer to the
 * interleaved data handed out, then one channel is picked from that data with a stride of three.
 * The pointer aims into the caller's block, so it is good only as long as that block is neither
 * freed nor refilled.
 */
#include "sonar/frontend/s_demultiplex.h"

BOOLEAN S_DEMULTIPLEX_bExtractTxSequence(const U8* pau8ReceivedCoprocData, TX_SEQUENCE* pTxSequence,
                                         U8** ppau8StartOfData) {
  S_MULTI_TX_vDecodeSequence(pau8ReceivedCoprocData + RX_BLOCK_SEQUENCE_OFFSET, pTxSequence);
  *ppau8StartOfData = const_cast<U8*>(pau8ReceivedCoprocData) + RX_BLOCK_DATA_OFFSET;
  return TRUE;
}

void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest) {
  if (pSrc == pDest) return;
  *pDest = *pSrc;
}

void S_DEMULTIPLEX_vGetExtractRxData(const U8* pau8StartOfData, U8 u8Channel, U16 u16NoiseSamples, U32 u32RxSamples,
                                     U8* pau8Noise, U8* pau8SonarData) {
  const U8* p = pau8StartOfData + u8Channel;
  if (pau8Noise != nullptr) {
    for (U32 i = 0; i < u16NoiseSamples; i++) pau8Noise[i] = p[3 * i];
  }
  if (pau8SonarData != nullptr) {
    const U8* q = p + 3 * static_cast<size_t>(u16NoiseSamples);
    for (U32 i = 0; i < u32RxSamples; i++) pau8SonarData[i] = q[3 * static_cast<size_t>(i)];
  }
}

U32 S_DEMULTIPLEX_u32SamplesWithin(U32 u32Received, U8 u8Channel, U16 u16NoiseSamples, U32 u32Asked) {
  if (u32Received <= RX_BLOCK_DATA_OFFSET + u8Channel) return 0;
  // Rounds up, as a channel's last value needs only its own byte: 70 bytes received hold 4 values
  // of channel 0, at 60, 63, 66 and 69.
  U64 values = (static_cast<U64>(u32Received) - RX_BLOCK_DATA_OFFSET - u8Channel + RX_CHANNELS - 1) / RX_CHANNELS;
  if (values <= u16NoiseSamples) return 0;
  U64 samples = values - u16NoiseSamples;
  return samples < u32Asked ? static_cast<U32>(samples) : u32Asked;
}
