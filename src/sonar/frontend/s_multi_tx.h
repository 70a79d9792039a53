// The sonar front end's transmit command and receive block. On the wire every record is
// packed and little-endian: a pulse is 11 bytes, a sequence 56, the command 117. In memory
// they are ordinary records; S_MULTI_TX_* write and read them field by field.
#pragma once

#include "base/types.h"

enum TXMODE : U8 { TXMODE_TIMER = 1, TXMODE_DMA = 2, TXMODE_NONE = 3 };
enum TXPOWER : U32 { TXPOWER_AUTO = 0, TXPOWER_LOW = 1, TXPOWER_MED = 2, TXPOWER_HI = 3 };
enum RXFREQ : U32 {
  RXFREQ_UNUSED = 0,
  RXFREQ_50KHZ = 1,
  RXFREQ_83KHZ = 2,
  RXFREQ_200KHZ = 3,
  RXFREQ_260KHZ = 4,
  RXFREQ_455KHZ = 5,
  RXFREQ_800KHZ = 6,
};

typedef struct {
  U8 u8ChannelId;  // 0; 1 above 300 kHz on an output other than 1; 255 no pulse
  U16 u16TxFreq;   // kHz (start of a swept pulse)
  U16 u16EndFreq;  // kHz
  U16 u16TxCycles;
  U8 eTxMode;      // TXMODE
  U8 u8TxOutput;
  U8 u8DutyCycle;  // percent: 50 or 65
  U8 u8Delay;
} TX_PULSE;

constexpr U32 TX_PULSES_PER_SEQUENCE = 3;
typedef struct {
  TX_PULSE TxPulse[TX_PULSES_PER_SEQUENCE];
  U32 eTxPower0;  // TXPOWER
  U32 eTxPower1;  // TXPOWER
  U8 u8Tx0Level;
  U8 u8Tx1Level;
  U8 u8PingRate;
  U8 u8SampleRate;  // microseconds per sample
  U32 u32Samples;
  U16 u16NoiseSamples;
  U8 bRxFrequency;
  U8 bBandwidth;
  U8 bRxEnable;
  U8 u8NumberOfBursts;
  U8 bTxFail;
} TX_SEQUENCE;

constexpr U32 MULTI_TX_SEQUENCES = 2;
typedef struct {
  TX_SEQUENCE MultiSonar[MULTI_TX_SEQUENCES];
  U32 u32SetDepth;  // lower limit of the displayed depth range, whole feet
  U8 u8NumberOfSequences;
} MULTI_TX;

// Wire sizes and offsets.
constexpr U32 TX_PULSE_WIRE_SIZE = 11;
constexpr U32 TX_SEQUENCE_WIRE_SIZE = 56;
constexpr U32 MULTI_TX_WIRE_SIZE = 117;
constexpr U32 MULTI_TX_SET_DEPTH_OFFSET = 112;
constexpr U32 MULTI_TX_SEQUENCE_COUNT_OFFSET = 116;
constexpr U32 TX_SEQUENCE_SAMPLES_OFFSET = 45;
constexpr U32 TX_SEQUENCE_NOISE_OFFSET = 49;
// The receive block: 4 bytes the front end keeps, the echoed sequence, then three channels
// interleaved byte by byte (value k of channel c at RX_BLOCK_DATA_OFFSET + 3k + c).
constexpr U32 RX_BLOCK_SEQUENCE_OFFSET = 4;
constexpr U32 RX_BLOCK_DATA_OFFSET = 60;
constexpr U32 RX_CHANNELS = 3;
// The transfer buffer and the values per channel it holds (noise and echo together).
constexpr U32 COPROC_TRANSFER_BYTES = 213121;
constexpr U32 RX_MAX_VALUES_PER_CHANNEL = 71020;
static_assert(RX_BLOCK_DATA_OFFSET + RX_CHANNELS * RX_MAX_VALUES_PER_CHANNEL <= COPROC_TRANSFER_BYTES,
              "the largest receive fits the transfer buffer");
static_assert(3 * TX_PULSE_WIRE_SIZE + 23 == TX_SEQUENCE_WIRE_SIZE, "three pulses and the tail");
static_assert(2 * TX_SEQUENCE_WIRE_SIZE + 4 + 1 == MULTI_TX_WIRE_SIZE, "two sequences, set depth, count");
static_assert(RX_BLOCK_SEQUENCE_OFFSET + TX_SEQUENCE_WIRE_SIZE == RX_BLOCK_DATA_OFFSET, "samples follow the echo");

// Writers: exactly the wire size of bytes at out.
void S_MULTI_TX_vEncodePulse(const TX_PULSE* pPulse, U8* out);
void S_MULTI_TX_vEncodeSequence(const TX_SEQUENCE* pSequence, U8* out);
void S_MULTI_TX_vEncode(const MULTI_TX* pCommand, U8* out);
// Readers: exactly the wire size of bytes from in.
void S_MULTI_TX_vDecodePulse(const U8* in, TX_PULSE* pPulse);
void S_MULTI_TX_vDecodeSequence(const U8* in, TX_SEQUENCE* pSequence);
void S_MULTI_TX_vDecode(const U8* in, MULTI_TX* pCommand);

// Field equality of two commands (no padding is compared).
BOOLEAN S_MULTI_TX_bEqual(const MULTI_TX* a, const MULTI_TX* b);

// Little-endian helpers of the front-end wire.
inline U16 S_MULTI_TX_u16Get(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
inline U32 S_MULTI_TX_u32Get(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}
inline void S_MULTI_TX_vPut16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
inline void S_MULTI_TX_vPut32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}
