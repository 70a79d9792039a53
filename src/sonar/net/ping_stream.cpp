/*
 * Packs a ping descriptor into a fixed 276-byte little-endian record and unpacks a received body
 * back into a descriptor. The helpers move values byte by byte, so the layout depends neither on
 * the host's byte order nor on struct padding. Writer and reader use the same offsets and have to
 * be changed together. The writer emits the record alone and leaves the samples to its caller,
 * while the reader also copies the samples behind the record. The reader finishes its checks
 * before its first store into the descriptor.
 */
#include "sonar/net/ping_stream.h"

#include <cstring>

namespace {

void s_vPut8(U8* b, U32 at, U32 v) { b[at] = static_cast<U8>(v & 0xFF); }
void s_vPut16(U8* b, U32 at, U32 v) {
  b[at] = static_cast<U8>(v & 0xFF);
  b[at + 1] = static_cast<U8>((v >> 8) & 0xFF);
}
void s_vPut32(U8* b, U32 at, U32 v) {
  // Lowest byte first: 71000 (0x00011558) is stored as 58 15 01 00.
  for (U32 k = 0; k < 4; k++) b[at + k] = static_cast<U8>((v >> (8 * k)) & 0xFF);
}
void s_vPutFloat(U8* b, U32 at, float f) {
  U32 v;
  // Copies the bit pattern; a cast to U32 would convert the value and turn 1.5 into 1.
  memcpy(&v, &f, 4);
  s_vPut32(b, at, v);
}

U16 s_u16Get(const U8* b, U32 at) { return static_cast<U16>(b[at] | b[at + 1] << 8); }
U32 s_u32Get(const U8* b, U32 at) {
  // Each byte is widened to U32 before its shift, because a U8 promotes to signed int, which
  // cannot hold a top byte of 0x80 or more shifted by 24.
  return static_cast<U32>(b[at]) | static_cast<U32>(b[at + 1]) << 8 | static_cast<U32>(b[at + 2]) << 16 |
         static_cast<U32>(b[at + 3]) << 24;
}
float s_fGet(const U8* b, U32 at) {
  const U32 v = s_u32Get(b, at);
  float f;
  memcpy(&f, &v, 4);
  return f;
}

}  // namespace

void T_N_PING_vWritePingRecord(const PING_DESCRIPTOR* p, U32 u32Samples, U8* b) {
  // Zeroing first gives the gaps between fields and the skipped pointer slots a defined value.
  memset(b, 0, PING_STREAM_DESCRIPTOR_BYTES);
  s_vPut8(b, 0, p->Beam);
  s_vPut8(b, 1, p->u8AdcChannel);
  s_vPut8(b, 2, p->u8TransmitCycles);
  s_vPut8(b, 3, p->u8TransmitPower);
  // The count is the argument and not p->u32NumberOfSamples; if fewer sample bytes follow the
  // record, the reader answers SHORT.
  s_vPut32(b, 4, u32Samples);
  // 8 and 12: the sender's sample and TVG buffers, meaningless to a receiver.
  s_vPut8(b, 16, p->bSimulated);
  s_vPut32(b, 20, p->u32SamplePeriodMicroSeconds);
  s_vPut16(b, 24, p->u16MilliSecondsBetweenPings);
  s_vPut16(b, 26, p->u16MilliSecondsBeforeNextPing);
  const FISH_TARGET_LIST& list = p->SimulatedFishList;
  s_vPut8(b, PING_STREAM_FISH_LIST_AT, list.u8NumberOfTargets);
  s_vPut8(b, PING_STREAM_FISH_LIST_AT + 1, list.bSimulatedFishList);
  // Unused slots are written too, which keeps the offsets behind the list fixed. The last slot
  // starts at 32 + 5 * 32 = 192 and ends at 223, just before the location at 224.
  for (U32 k = 0; k < MAX_FISH_TARGETS; k++) {
    const FISH_TARGET& t = list.target[k];
    const U32 at = PING_STREAM_FISH_TARGET_AT + k * PING_STREAM_FISH_TARGET_BYTES;
    s_vPut32(b, at, t.u32DepthInSamples);
    s_vPut8(b, at + 4, t.u8Size);
    s_vPut8(b, at + 5, t.u8Peak);
    s_vPut8(b, at + 6, t.beam);
    s_vPut8(b, at + 7, t.bIgnoreThisFish);
    s_vPut8(b, at + 8, t.bIdPlusThisFish);
    s_vPut8(b, at + 12, t.criteria.u8MinPeakAmplitude);
    s_vPut8(b, at + 13, t.criteria.u8MaxPeakAmplitude);
    s_vPut8(b, at + 14, t.criteria.bRemovedFish);
    s_vPut32(b, at + 16, t.criteria.u32MinElongationUs);
    s_vPut32(b, at + 20, t.criteria.u32MaxElongationUs);
    s_vPut32(b, at + 24, t.criteria.u32ElongationUs);
    // +28: the previous instance, a pointer of the sender: 0.
  }
  s_vPut8(b, 224, p->Location.bPositionValid);
  s_vPut32(b, 228, static_cast<U32>(p->Location.s32LongitudeMM));
  s_vPut32(b, 232, static_cast<U32>(p->Location.s32LatitudeMM));
  s_vPutFloat(b, 236, p->fDepthMetres);
  s_vPutFloat(b, 240, p->fDepthOffsetFeet);
  s_vPut8(b, 244, p->u8NoiseLevel);
  s_vPut8(b, 245, p->u8PeakNoiseLevel);
  s_vPut8(b, 246, p->u8Transducer);
  s_vPut32(b, 248, p->u32TransmitFrequencyHertz);
  s_vPut32(b, 252, p->u32TimeStampMilliSeconds);
  s_vPut8(b, 256, p->u8BandwidthControl);
  s_vPut32(b, 260, p->u32PingIndex);
  s_vPut8(b, 264, p->bReversePing);
  s_vPut32(b, 268, p->u32PPIPositionInfo);
  s_vPut8(b, 272, FALSE);
}

PING_STREAM_READ T_N_PING_eReadPingRecord(const U8* b, U32 u32Length, PING_DESCRIPTOR* p) {
  if (b == nullptr || u32Length < PING_STREAM_DESCRIPTOR_BYTES) return PING_STREAM_READ_SHORT;
  const U32 n = s_u32Get(b, 4);
  // Bounds the copy at the end to the size of the raw buffer.
  if (n > PING_MAX_SAMPLES) return PING_STREAM_READ_TOO_MANY;
  // The subtraction cannot wrap, since the length is at least 276 here. A body of 1276 bytes
  // leaves 1000: n = 1000 passes, n = 1001 is SHORT, and surplus bytes are ignored.
  if (u32Length - PING_STREAM_DESCRIPTOR_BYTES < n) return PING_STREAM_READ_SHORT;
  // The beam is taken unchecked; T_NET_PING_RECEIVE_vHandleStreamPing limits it before the ping
  // goes on.
  p->Beam = b[0];
  p->u8AdcChannel = b[1];
  p->u8TransmitCycles = b[2];
  p->u8TransmitPower = b[3];
  p->u32NumberOfSamples = n;
  p->bSimulated = b[16];
  p->u32SamplePeriodMicroSeconds = s_u32Get(b, 20);
  p->u16MilliSecondsBetweenPings = s_u16Get(b, 24);
  p->u16MilliSecondsBeforeNextPing = s_u16Get(b, 26);
  FISH_TARGET_LIST& list = p->SimulatedFishList;
  const U8 count = b[PING_STREAM_FISH_LIST_AT];
  // An announced count of 9 becomes 6, so that it never reaches past target[].
  list.u8NumberOfTargets = count <= MAX_FISH_TARGETS ? count : static_cast<U8>(MAX_FISH_TARGETS);
  list.bSimulatedFishList = b[PING_STREAM_FISH_LIST_AT + 1];
  for (U32 k = 0; k < MAX_FISH_TARGETS; k++) {
    FISH_TARGET& t = list.target[k];
    const U32 at = PING_STREAM_FISH_TARGET_AT + k * PING_STREAM_FISH_TARGET_BYTES;
    t.u32DepthInSamples = s_u32Get(b, at);
    t.u8Size = b[at + 4];
    t.u8Peak = b[at + 5];
    t.beam = b[at + 6];
    t.bIgnoreThisFish = b[at + 7];
    t.bIdPlusThisFish = b[at + 8];
    t.criteria.u8MinPeakAmplitude = b[at + 12];
    t.criteria.u8MaxPeakAmplitude = b[at + 13];
    t.criteria.bRemovedFish = b[at + 14];
    t.criteria.u32MinElongationUs = s_u32Get(b, at + 16);
    t.criteria.u32MaxElongationUs = s_u32Get(b, at + 20);
    t.criteria.u32ElongationUs = s_u32Get(b, at + 24);
    // Descriptors are reused, so a pointer left from an earlier ping must not survive here.
    t.pPreviousInstance = nullptr;
  }
  p->Location.bPositionValid = b[224];
  p->Location.s32LongitudeMM = static_cast<S32>(s_u32Get(b, 228));
  p->Location.s32LatitudeMM = static_cast<S32>(s_u32Get(b, 232));
  p->fDepthMetres = s_fGet(b, 236);
  p->fDepthOffsetFeet = s_fGet(b, 240);
  p->u8NoiseLevel = b[244];
  p->u8PeakNoiseLevel = b[245];
  p->u8Transducer = b[246];
  p->u32TransmitFrequencyHertz = s_u32Get(b, 248);
  p->u32TimeStampMilliSeconds = s_u32Get(b, 252);
  p->u8BandwidthControl = b[256];
  p->u32PingIndex = s_u32Get(b, 260);
  p->bReversePing = b[264];
  p->u32PPIPositionInfo = s_u32Get(b, 268);
  p->bIsLocal = FALSE;
  // Without samples or a raw buffer the copy is skipped and the result is still OK.
  if (n > 0 && p->pu8RawSonarData != nullptr) memcpy(p->pu8RawSonarData, b + PING_STREAM_DESCRIPTOR_BYTES, n);
  return PING_STREAM_READ_OK;
}
