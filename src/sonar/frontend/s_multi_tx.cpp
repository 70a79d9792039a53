/*
 * Converts the transmit command between its in-memory records and the packed little-endian bytes
 * of the wire. The work nests: a command is two sequences and a tail, a sequence three pulses and
 * a tail, and each level calls the one below at a computed offset. Writers and readers spell out
 * the same offsets separately, so a layout change must be made in both.
 */
#include "sonar/frontend/s_multi_tx.h"

void S_MULTI_TX_vEncodePulse(const TX_PULSE* p, U8* out) {
  out[0] = p->u8ChannelId;
  S_MULTI_TX_vPut16(out + 1, p->u16TxFreq);
  S_MULTI_TX_vPut16(out + 3, p->u16EndFreq);
  S_MULTI_TX_vPut16(out + 5, p->u16TxCycles);
  out[7] = p->eTxMode;
  out[8] = p->u8TxOutput;
  out[9] = p->u8DutyCycle;
  out[10] = p->u8Delay;
}

void S_MULTI_TX_vDecodePulse(const U8* in, TX_PULSE* p) {
  p->u8ChannelId = in[0];
  p->u16TxFreq = S_MULTI_TX_u16Get(in + 1);
  p->u16EndFreq = S_MULTI_TX_u16Get(in + 3);
  p->u16TxCycles = S_MULTI_TX_u16Get(in + 5);
  p->eTxMode = in[7];
  p->u8TxOutput = in[8];
  p->u8DutyCycle = in[9];
  p->u8Delay = in[10];
}

void S_MULTI_TX_vEncodeSequence(const TX_SEQUENCE* s, U8* out) {
  // The pulses take bytes 0 to 32, which is why the tail starts at 33.
  for (U32 i = 0; i < TX_PULSES_PER_SEQUENCE; i++) S_MULTI_TX_vEncodePulse(&s->TxPulse[i], out + i * TX_PULSE_WIRE_SIZE);
  S_MULTI_TX_vPut32(out + 33, s->eTxPower0);
  S_MULTI_TX_vPut32(out + 37, s->eTxPower1);
  out[41] = s->u8Tx0Level;
  out[42] = s->u8Tx1Level;
  out[43] = s->u8PingRate;
  out[44] = s->u8SampleRate;
  // The sample count starts at the odd offset 45 and the noise count at 49, so both go out byte by
  // byte instead of through a wider store.
  S_MULTI_TX_vPut32(out + TX_SEQUENCE_SAMPLES_OFFSET, s->u32Samples);
  S_MULTI_TX_vPut16(out + TX_SEQUENCE_NOISE_OFFSET, s->u16NoiseSamples);
  out[51] = s->bRxFrequency;
  out[52] = s->bBandwidth;
  out[53] = s->bRxEnable;
  out[54] = s->u8NumberOfBursts;
  out[55] = s->bTxFail;
}

void S_MULTI_TX_vDecodeSequence(const U8* in, TX_SEQUENCE* s) {
  for (U32 i = 0; i < TX_PULSES_PER_SEQUENCE; i++) S_MULTI_TX_vDecodePulse(in + i * TX_PULSE_WIRE_SIZE, &s->TxPulse[i]);
  s->eTxPower0 = S_MULTI_TX_u32Get(in + 33);
  s->eTxPower1 = S_MULTI_TX_u32Get(in + 37);
  s->u8Tx0Level = in[41];
  s->u8Tx1Level = in[42];
  s->u8PingRate = in[43];
  s->u8SampleRate = in[44];
  s->u32Samples = S_MULTI_TX_u32Get(in + TX_SEQUENCE_SAMPLES_OFFSET);
  s->u16NoiseSamples = S_MULTI_TX_u16Get(in + TX_SEQUENCE_NOISE_OFFSET);
  s->bRxFrequency = in[51];
  s->bBandwidth = in[52];
  s->bRxEnable = in[53];
  s->u8NumberOfBursts = in[54];
  s->bTxFail = in[55];
}

void S_MULTI_TX_vEncode(const MULTI_TX* c, U8* out) {
  // Both sequences are written whatever the sequence count says; the second starts at byte 56 and
  // the set depth follows at 112.
  for (U32 i = 0; i < MULTI_TX_SEQUENCES; i++) S_MULTI_TX_vEncodeSequence(&c->MultiSonar[i], out + i * TX_SEQUENCE_WIRE_SIZE);
  S_MULTI_TX_vPut32(out + MULTI_TX_SET_DEPTH_OFFSET, c->u32SetDepth);
  out[MULTI_TX_SEQUENCE_COUNT_OFFSET] = c->u8NumberOfSequences;
}

void S_MULTI_TX_vDecode(const U8* in, MULTI_TX* c) {
  for (U32 i = 0; i < MULTI_TX_SEQUENCES; i++) S_MULTI_TX_vDecodeSequence(in + i * TX_SEQUENCE_WIRE_SIZE, &c->MultiSonar[i]);
  c->u32SetDepth = S_MULTI_TX_u32Get(in + MULTI_TX_SET_DEPTH_OFFSET);
  c->u8NumberOfSequences = in[MULTI_TX_SEQUENCE_COUNT_OFFSET];
}

// Compares the wire forms, so a difference in an unused second sequence also makes two commands
// unequal.
BOOLEAN S_MULTI_TX_bEqual(const MULTI_TX* a, const MULTI_TX* b) {
  U8 wa[MULTI_TX_WIRE_SIZE];
  U8 wb[MULTI_TX_WIRE_SIZE];
  S_MULTI_TX_vEncode(a, wa);
  S_MULTI_TX_vEncode(b, wb);
  for (U32 i = 0; i < MULTI_TX_WIRE_SIZE; i++) {
    if (wa[i] != wb[i]) return FALSE;
  }
  return TRUE;
}
