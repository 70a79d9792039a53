/*
 * Turns the transmit parameters of one ping into the pulses and receiver settings of a MULTI_TX
 * command. A builder that fills sequences starts with s_vBegin, fills the used pulses through the
 * small pulse helpers, empties the rest with s_vEmptyFrom and closes each sequence with s_vTail.
 * Beams sent together share a sequence; beams sent in turn use a second one. The receiver code and
 * the bandwidths are packed into one byte each, where each receiver has its own bits. The depth of
 * the latest command is also kept in s_u32LastSetDepth for later queries.
 */
#include "sonar/frontend/s_coproc.h"

#include <algorithm>
#include <atomic>

namespace {

// Stays 0 until a builder stores a depth; the empty all-beams builder leaves it unchanged.
U32 s_u32LastSetDepth = 0;
// Null selects the sonar history. Being atomic, a swap during a build yields either the old or the
// new pointer, never a mix.
std::atomic<U32 (*)(void)> s_lowerRange{nullptr};

U32 s_u32LowerRangeFeet(void) {
  // Loaded once, so the null test and the call use the same pointer even if the source is changed
  // in between.
  U32 (*source)(void) = s_lowerRange.load();
  return source != nullptr ? source() : T_N_HISTORY_u32GetDisplayedLowerRangeInFeet();
}

// Receiver-1 codes of a 2D frequency (bit 4 included): 200 kHz, 83 kHz, 50 kHz.
constexpr U8 RX1_200KHZ = 0x10;
// The receiver 1 codes differ in the low two bits, which leaves bits 2 and 3 free for the other
// receivers: 83 kHz on receiver 1 with 200 kHz on receiver 2 is 0x11 | 0x04 = 0x15.
constexpr U8 RX1_83KHZ = 0x11;
constexpr U8 RX1_50KHZ = 0x13;
constexpr U8 RX2_200KHZ = 0x04;  // bit 2: receiver 2 at 200 kHz (clear: 455 kHz)
constexpr U8 RX3_455KHZ = 0x08;  // bit 3: receiver 3 at 455 kHz (clear: 800 kHz)

// Sorts by range, not by exact value: 151 kHz and up counts as 200 kHz, 60 to 150 as 83 kHz, and
// 59 or less as 50 kHz.
U8 s_u8Code(U16 f) {
  if (f > 150) return RX1_200KHZ;
  if (f > 59) return RX1_83KHZ;
  return RX1_50KHZ;
}
// The LF beam's code: 50 kHz below 60 kHz, else 83 kHz.
U8 s_u8CodeLF(U16 f) { return f < 60 ? RX1_50KHZ : RX1_83KHZ; }
// Receiver 3 at 455 kHz for an imaging frequency from 400 to 699 kHz, else at 800 kHz.
U8 s_u8Band(U16 f) { return (f >= 400 && f <= 699) ? (RX1_200KHZ | RX3_455KHZ) : RX1_200KHZ; }
// Unlike s_u8Band this has no lower limit: 350 kHz gives 0x18 here but 0x10 there. At 800 kHz both
// give 0x10.
U8 s_u8DI(U16 f) { return f < 700 ? (RX1_200KHZ | RX3_455KHZ) : RX1_200KHZ; }
// Shift 0 is the field of receiver 1, 2 that of receiver 2 and 4 that of receiver 3. The mask
// keeps a larger control value out of its neighbour's field: 7 with shift 4 becomes 0x30.
U8 s_u8Bw(U8 bw, int shift) { return static_cast<U8>((bw & 3) << shift); }

// Changes the mode and nothing else: a pulse that does not transmit still carries its frequency,
// cycles and output, and its sequence keeps the receiver settings and sample count.
TXMODE s_eMode(TXMODE mode, BOOLEAN bNoTransmit) { return bNoTransmit ? TXMODE_NONE : mode; }

// The zero frequency makes vSetTxPulse give channel 255, which marks the pulse as unused.
void s_vEmptyPulse(TX_PULSE* p) { vSetTxPulse(p, 0, 0, TXMODE_NONE, 0, TRUE, 0); }

// Steps every builder shares: the set depth and the number of sequences.
void s_vBegin(MULTI_TX* c, U8 sequences) {
  // Read once, so the command and the remembered depth agree even if the source would give another
  // value on a second call.
  U32 depth = s_u32LowerRangeFeet();
  c->u32SetDepth = depth;
  s_u32LastSetDepth = depth;
  c->u8NumberOfSequences = sequences;
}

// The pulses of one sequence: the used ones are filled by the caller, the rest emptied.
void s_vEmptyFrom(TX_SEQUENCE* s, U32 first) {
  // Writes each remaining pulse up to TX_PULSES_PER_SEQUENCE, so first must equal the number of
  // pulses the caller has filled.
  for (U32 i = first; i < TX_PULSES_PER_SEQUENCE; i++) s_vEmptyPulse(&s->TxPulse[i]);
}

// Writes the settings that hold for the whole sequence. There is one sample count, so callers with
// two beams pass the larger one, and bursts matches the number of pulses they filled. The
// bandwidth byte must already be packed with s_u8Bw.
void s_vTail(TX_SEQUENCE* s, TXPOWER p0, TXPOWER p1, U32 samples, U8 rxFreq, U8 bandwidth, U8 rxEnable, U8 bursts) {
  s->eTxPower0 = p0;
  s->eTxPower1 = p1;
  s->u8PingRate = 0;
  s->u8SampleRate = COPROC_SAMPLE_PERIOD_US;
  s->u32Samples = samples;
  s->u16NoiseSamples = COPROC_NOISE_SAMPLES;
  s->bRxFrequency = rxFreq;
  s->bBandwidth = bandwidth;
  s->bRxEnable = rxEnable;
  s->u8NumberOfBursts = bursts;
}

// The pulse kinds.
void s_v200(TX_PULSE* p, U16 f, U16 end, U8 cycles, BOOLEAN noTx) {
  // Output 1 keeps the pulse on channel 0 whatever its frequency, as long as neither the start nor
  // the end frequency is 0.
  vSetTxPulse(p, f, cycles, s_eMode(TXMODE_TIMER, noTx), 1, TRUE, end);
}
void s_vLF(TX_PULSE* p, U16 f, U16 end, U8 cycles, BOOLEAN noTx) {
  vSetTxPulse(p, f, cycles, s_eMode(TXMODE_TIMER, noTx), 1, TRUE, end);
}
// Start and end frequency are the same, so the frequency does not change within the pulse. Output
// 4 puts it on channel 1 above 300 kHz, and the duty cycle is 65.
void s_vDI(TX_PULSE* p, U16 f, U8 cycles, BOOLEAN noTx) { vSetTxPulse(p, f, cycles, s_eMode(TXMODE_DMA, noTx), 4, FALSE, f); }
// Differs from s_vDI in the output number alone, 6 in place of 4.
void s_vSI(TX_PULSE* p, U16 f, U8 cycles, BOOLEAN noTx) { vSetTxPulse(p, f, cycles, s_eMode(TXMODE_DMA, noTx), 6, FALSE, f); }
// Uses DMA mode like the imaging pulses, but output 1 and a duty cycle of 50 like the 200 kHz
// pulse. Because of output 1 even a 455 kHz pulse stays on channel 0.
void s_vAltDown(TX_PULSE* p, U16 f, U16 end, U8 cycles, BOOLEAN noTx) {
  vSetTxPulse(p, f, cycles, s_eMode(TXMODE_DMA, noTx), 1, TRUE, end);
}

// Sequence 0 of the 200 kHz beam beside the down-looking beam.
void s_vParDI(TX_SEQUENCE* s, U8 c200, TXPOWER p200, U8 bw200, U32 n200, U16 f200, U8 cDI, TXPOWER pDI, U8 bwDI, U32 nDI,
              U16 fDI, BOOLEAN noTx, U16 end200) {
  // The imaging pulse comes first in the pulse order, while the powers go the other way: p200 is
  // eTxPower0 and pDI is eTxPower1. Keep both orders when changing either.
  s_vDI(&s->TxPulse[0], fDI, cDI, noTx);
  s_v200(&s->TxPulse[1], f200, end200, c200, noTx);
  s_vEmptyFrom(s, 2);
  // The 200 kHz beam has the bandwidth field of receiver 1 and the imaging beam that of receiver
  // 3: controls 1 and 2 pack to 0x01 | 0x20 = 0x21. With 600 and 900 samples the sequence asks for
  // 900, enough for the longer beam.
  s_vTail(s, p200, pDI, std::max(n200, nDI), s_u8DI(fDI), static_cast<U8>(s_u8Bw(bw200, 0) | s_u8Bw(bwDI, 4)), 0xED, 2);
}

// Sequence 0 of the 200 kHz beam beside the side-looking beams.
void s_vParHigh(TX_SEQUENCE* s, U8 c200, TXPOWER p200, U8 bw200, U32 n200, U16 f200, U8 cH, TXPOWER pH, U8 bwH, U32 nH,
                U16 fH, BOOLEAN noTx, U16 end200) {
  s_vSI(&s->TxPulse[0], fH, cH, noTx);
  s_v200(&s->TxPulse[1], f200, end200, c200, noTx);
  s_vEmptyFrom(s, 2);
  // The side-looking bandwidth is written twice, for receivers 2 and 3: controls 1 for 200 kHz and
  // 2 for the sides pack to 0x01 | 0x08 | 0x20 = 0x29.
  s_vTail(s, p200, pH, std::max(n200, nH), s_u8Band(fH),
          static_cast<U8>(s_u8Bw(bw200, 0) | s_u8Bw(bwH, 2) | s_u8Bw(bwH, 4)), 0xE9, 2);
}

}  // namespace

void vSetTxPulse(TX_PULSE* p, U16 u16FrequencykHz, U8 u8TxCycles, TXMODE eTxMode, U8 u8TxOutput,
                 BOOLEAN bFiftyPercentDutyCycle, U16 u16EndFrequencykHz) {
  // Tested first, so a zero start or end frequency gives 255 whatever the output is.
  if (u16FrequencykHz == 0 || u16EndFrequencykHz == 0) {
    p->u8ChannelId = 255;
  } else if (u16FrequencykHz > 300 && u8TxOutput != 1) {
    // Needs both a frequency above 300 kHz and an output other than 1: 455 kHz goes to channel 1
    // on output 4 but to channel 0 on output 1.
    p->u8ChannelId = 1;
  } else {
    p->u8ChannelId = 0;
  }
  p->u16TxFreq = u16FrequencykHz;
  p->u16EndFreq = u16EndFrequencykHz;
  p->u16TxCycles = u8TxCycles;
  p->eTxMode = eTxMode;
  p->u8TxOutput = u8TxOutput;
  p->u8DutyCycle = bFiftyPercentDutyCycle ? 50 : 65;
  p->u8Delay = 0;
}

U8 S_COPROC_u8SetRxFrequencies(RXFREQ eR3Freq, RXFREQ eR2Freq, RXFREQ eR1Freq) {
  // Receiver 1 has to be settled first, because its codes are assigned whole and would wipe bits 2
  // and 3. An unmatched value keeps the default: 200 kHz for receiver 1, and a clear bit for the
  // other two. 83, 200 and 455 kHz on receivers 1, 2 and 3 give 0x11 | 0x04 | 0x08 = 0x1D.
  U8 code = RX1_200KHZ;
  if (eR1Freq == RXFREQ_50KHZ) code = RX1_50KHZ;
  if (eR1Freq == RXFREQ_83KHZ) code = RX1_83KHZ;
  if (eR2Freq == RXFREQ_200KHZ) code |= RX2_200KHZ;
  if (eR2Freq == RXFREQ_455KHZ) code &= static_cast<U8>(~RX2_200KHZ);
  if (eR3Freq == RXFREQ_455KHZ) code |= RX3_455KHZ;
  if (eR3Freq == RXFREQ_800KHZ) code &= static_cast<U8>(~RX3_455KHZ);
  return code;
}

U32 S_COPROC_u32GetLastSetDepth(void) { return s_u32LastSetDepth; }

void S_COPROC_vSetLowerRangeSource(U32 (*source)(void)) { s_lowerRange.store(source); }

void S_COPROC_vBuildTxSequenceForSingleDown(MULTI_TX* c, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                            U32 u32NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                            BOOLEAN bNoTransmit, U8 u8BBTxPower, U16 u16TransmitFrequencyEnd200kHz) {
  (void)u8BBTxPower;
  s_vBegin(c, 1);
  TX_SEQUENCE* s = &c->MultiSonar[0];
  s_v200(&s->TxPulse[0], u16TransmitFrequency, u16TransmitFrequencyEnd200kHz, u8TxCycles, bNoTransmit);
  s_vEmptyFrom(s, 1);
  // Receiver 2 is used just for frequencies above 150 kHz. A lower one falls to receiver 1 even
  // when u8Receiver is not 0, with the code chosen by frequency. Bandwidth control 2 becomes 0x08
  // in the first case and 0x02 in the second.
  if (u8Receiver != 0 && u16TransmitFrequency > 150) {
    s_vTail(s, TxPower, TxPower, u32NumberOfSamples, RX1_200KHZ | RX2_200KHZ, s_u8Bw(u8Bandwidth, 2), 0xF5, 1);
  } else {
    s_vTail(s, TxPower, TxPower, u32NumberOfSamples, s_u8Code(u16TransmitFrequency), s_u8Bw(u8Bandwidth, 0), 0xFD, 1);
  }
}

void S_COPROC_vBuildTxSequence200kHzParLF(MULTI_TX* c, U8 u8TxCycles200kHz, U8 u8Bandwidth200kHz,
                                          U32 u32NumberOfSamples200kHz, U16 u16Frequency200kHz, TXPOWER TxPower200KHz,
                                          U8 u8TxCyclesLF, U8 u8BandwidthLF, U32 u32NumberOfSamplesLF,
                                          U16 u16FrequencyLFkHz, TXPOWER TxPowerLF, BOOLEAN bNoTransmit,
                                          U8 u8BBTxPower, U16 u16TransmitFrequencyEnd200kHz,
                                          U16 u16TransmitFrequencyEndLFkHz) {
  (void)u8BBTxPower;
  s_vBegin(c, 1);
  TX_SEQUENCE* s = &c->MultiSonar[0];
  // The LF pulse and the LF power both come first in this sequence, ahead of those of the 200 kHz
  // beam.
  s_vLF(&s->TxPulse[0], u16FrequencyLFkHz, u16TransmitFrequencyEndLFkHz, u8TxCyclesLF, bNoTransmit);
  s_v200(&s->TxPulse[1], u16Frequency200kHz, u16TransmitFrequencyEnd200kHz, u8TxCycles200kHz, bNoTransmit);
  s_vEmptyFrom(s, 2);
  // LF is received on receiver 1, so the 200 kHz beam moves to receiver 2. An 83 kHz LF beam gives
  // the code 0x11 | 0x04 = 0x15, and bandwidth controls 1 for 200 kHz and 2 for LF pack to 0x04 |
  // 0x02 = 0x06.
  s_vTail(s, TxPowerLF, TxPower200KHz, std::max(u32NumberOfSamplesLF, u32NumberOfSamples200kHz),
          static_cast<U8>(s_u8CodeLF(u16FrequencyLFkHz) | RX2_200KHZ),
          static_cast<U8>(s_u8Bw(u8Bandwidth200kHz, 2) | s_u8Bw(u8BandwidthLF, 0)), 0xF5, 2);
}

void S_COPROC_vBuildTxSequence200kHz(MULTI_TX* c, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz, U8 u8Bandwidth200kHz,
                                     U32 u32NumberOfSamples200kHz, U16 u16TransmitFrequencyHFkHz, BOOLEAN bNoTransmit,
                                     U16 u16TransmitFrequencyEnd200kHz) {
  s_vBegin(c, 1);
  TX_SEQUENCE* s = &c->MultiSonar[0];
  s_v200(&s->TxPulse[0], u16TransmitFrequencyHFkHz, u16TransmitFrequencyEnd200kHz, u8TxCycles200kHz, bNoTransmit);
  s_vEmptyFrom(s, 1);
  // The receiver code is fixed at 200 kHz; the frequency passed in does not alter it.
  s_vTail(s, TxPower200kHz, TxPower200kHz, u32NumberOfSamples200kHz, RX1_200KHZ, s_u8Bw(u8Bandwidth200kHz, 0), 0xFD, 1);
}

void S_COPROC_vBuildTxSequence200kHzParDIFrequency(MULTI_TX* c, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz,
                                                   U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
                                                   U16 u16TransmitFrequencyHFkHz, U8 u8TxCyclesDIkHz,
                                                   TXPOWER TxPowerDIkHz, U8 u8BandwidthDIkHz,
                                                   U32 u32NumberOfSamplesDIkHz, U16 u16DIBeamFrequencykHz,
                                                   BOOLEAN bNoTransmit, U16 u16TransmitFrequencyEnd200kHz) {
  s_vBegin(c, 1);
  s_vParDI(&c->MultiSonar[0], u8TxCycles200kHz, TxPower200kHz, u8Bandwidth200kHz, u32NumberOfSamples200kHz,
           u16TransmitFrequencyHFkHz, u8TxCyclesDIkHz, TxPowerDIkHz, u8BandwidthDIkHz, u32NumberOfSamplesDIkHz,
           u16DIBeamFrequencykHz, bNoTransmit, u16TransmitFrequencyEnd200kHz);
}

void S_COPROC_vBuildTxSequence200kHzAlt455kHzParDIFrequency(
    MULTI_TX* c, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz, U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
    U16 u16TransmitFrequency200kHz, U8 u8TxCycles455kHz, TXPOWER TxPower455kHz, U8 u8Bandwidth455kHz,
    U32 u32NumberOfSamples455kHz, U16 u16TransmitFrequency455kHz, U8 u8TxCyclesDIBeam, TXPOWER TxPowerDIBeam,
    U8 u8BandwidthDIBeam, U32 u32NumberOfSamplesDIBeam, U16 u16DIBeamFrequencykHz, BOOLEAN bNoTransmit,
    U16 u16TransmitFrequencyEnd200kHz, U16 u16TransmitFrequencyEndLFkHz) {
  s_vBegin(c, 2);
  s_vParDI(&c->MultiSonar[0], u8TxCycles200kHz, TxPower200kHz, u8Bandwidth200kHz, u32NumberOfSamples200kHz,
           u16TransmitFrequency200kHz, u8TxCyclesDIBeam, TxPowerDIBeam, u8BandwidthDIBeam, u32NumberOfSamplesDIBeam,
           u16DIBeamFrequencykHz, bNoTransmit, u16TransmitFrequencyEnd200kHz);
  TX_SEQUENCE* s = &c->MultiSonar[1];
  // The end frequency parameter named for LF belongs to this 455 kHz pulse.
  s_vAltDown(&s->TxPulse[0], u16TransmitFrequency455kHz, u16TransmitFrequencyEndLFkHz, u8TxCycles455kHz, bNoTransmit);
  s_vEmptyFrom(s, 1);
  // Code 0x10 leaves bit 2 clear, which sets receiver 2 to 455 kHz, so the bandwidth goes into the
  // receiver 2 field. The imaging power fills eTxPower1 although this sequence has one pulse.
  s_vTail(s, TxPower455kHz, TxPowerDIBeam, u32NumberOfSamples455kHz, RX1_200KHZ, s_u8Bw(u8Bandwidth455kHz, 2), 0xF5, 1);
}

void S_COPROC_vBuildTxSequence200kHzAlt83And50kHzParDIFrequency(
    MULTI_TX* c, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz, U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
    U16 u16TransmitFrequency200kHz, U8 u8TxCyclesLFkHz, TXPOWER TxPowerLFkHz, U8 u8BandwidthLFkHz,
    U32 u32NumberOfSamplesLFkHz, U16 u16TransmitFrequencyLFkHz, U8 u8TxCyclesDIBeam, TXPOWER TxPowerDIBeam,
    U8 u8BandwidthDIBeam, U32 u32NumberOfSamplesDIBeam, U16 u16DIBeamFrequencykHz, BOOLEAN bNoTransmit,
    U16 u16TransmitFrequencyEnd200kHz, U16 u16TransmitFrequencyEndLFkHz) {
  s_vBegin(c, 2);
  s_vParDI(&c->MultiSonar[0], u8TxCycles200kHz, TxPower200kHz, u8Bandwidth200kHz, u32NumberOfSamples200kHz,
           u16TransmitFrequency200kHz, u8TxCyclesDIBeam, TxPowerDIBeam, u8BandwidthDIBeam, u32NumberOfSamplesDIBeam,
           u16DIBeamFrequencykHz, bNoTransmit, u16TransmitFrequencyEnd200kHz);
  TX_SEQUENCE* s = &c->MultiSonar[1];
  s_vLF(&s->TxPulse[0], u16TransmitFrequencyLFkHz, u16TransmitFrequencyEndLFkHz, u8TxCyclesLFkHz, bNoTransmit);
  s_vEmptyFrom(s, 1);
  // LF is heard on receiver 1, hence shift 0 where the 455 kHz variant uses shift 2. The imaging
  // power again fills eTxPower1 next to a single pulse.
  s_vTail(s, TxPowerLFkHz, TxPowerDIBeam, u32NumberOfSamplesLFkHz, s_u8CodeLF(u16TransmitFrequencyLFkHz),
          s_u8Bw(u8BandwidthLFkHz, 0), 0xF5, 1);
}

void S_COPROC_vBuildTxSequence200kHzAltDownLookingPing(MULTI_TX* c, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz,
                                                       U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
                                                       U16 u16TransmitFrequency200kHz, U8 u8TxCycles455kHz,
                                                       TXPOWER TxPower455kHz, U8 u8Bandwidth455kHz,
                                                       U32 u32NumberOfSamples455kHz, U16 u16TransmitFrequency455kHz,
                                                       BOOLEAN bNoTransmit, U16 u16TransmitFrequencyEnd200kHz,
                                                       U16 u16TransmitFrequencyEndLFkHz) {
  s_vBegin(c, 2);
  TX_SEQUENCE* s0 = &c->MultiSonar[0];
  s_v200(&s0->TxPulse[0], u16TransmitFrequency200kHz, u16TransmitFrequencyEnd200kHz, u8TxCycles200kHz, bNoTransmit);
  s_vEmptyFrom(s0, 1);
  s_vTail(s0, TxPower200kHz, TxPower200kHz, u32NumberOfSamples200kHz, RX1_200KHZ, s_u8Bw(u8Bandwidth200kHz, 0), 0xFD, 1);
  TX_SEQUENCE* s1 = &c->MultiSonar[1];
  s_vAltDown(&s1->TxPulse[0], u16TransmitFrequency455kHz, u16TransmitFrequencyEndLFkHz, u8TxCycles455kHz, bNoTransmit);
  s_vEmptyFrom(s1, 1);
  // The frequency is compared with exact values here, not ranges: 50 gives 0x13 and 83 gives 0x11,
  // while anything else, 455 included, keeps 0x10.
  U8 rx = RX1_200KHZ;
  if (u16TransmitFrequency455kHz == 50) rx = RX1_50KHZ;
  if (u16TransmitFrequency455kHz == 83) rx = RX1_83KHZ;
  s_vTail(s1, TxPower455kHz, TxPower455kHz, u32NumberOfSamples455kHz, rx, s_u8Bw(u8Bandwidth455kHz, 2), 0xF5, 1);
}

void S_COPROC_vBuildSingleBeamDIPing(MULTI_TX* c, BEAM Beam, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                     U32 u32NumberOfSamples, U16 u16Frequency, BOOLEAN bNoTransmit) {
  (void)Beam;
  s_vBegin(c, 1);
  TX_SEQUENCE* s = &c->MultiSonar[0];
  s_vDI(&s->TxPulse[0], u16Frequency, u8TxCycles, bNoTransmit);
  s_vEmptyFrom(s, 1);
  // The imaging beam alone still uses the receiver 3 field, as it does beside the 200 kHz beam:
  // bandwidth control 2 becomes 0x20.
  s_vTail(s, TxPower, TxPower, u32NumberOfSamples, s_u8DI(u16Frequency), s_u8Bw(u8Bandwidth, 4), 0xEF, 1);
}

void S_COPROC_vBuildTxSequence200kHzAltLF(MULTI_TX* c, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz,
                                          U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
                                          U16 u16TransmitFrequency200kHz, U8 u8TxCyclesLF, TXPOWER TxPowerLF,
                                          U8 u8BandwidthLF, U32 u32NumberOfSamplesLF, U16 u16TransmitFrequencyLFkHz,
                                          BOOLEAN bNoTransmit, U8 u8BBTxPower, U16 u16TransmitFrequencyEnd200kHz,
                                          U16 u16TransmitFrequencyEndLFkHz) {
  (void)u8BBTxPower;
  s_vBegin(c, 2);
  TX_SEQUENCE* s0 = &c->MultiSonar[0];
  // LF takes sequence 0 and 200 kHz takes sequence 1, the reverse of the other alternating
  // builders, which put 200 kHz first.
  s_vLF(&s0->TxPulse[0], u16TransmitFrequencyLFkHz, u16TransmitFrequencyEndLFkHz, u8TxCyclesLF, bNoTransmit);
  s_vEmptyFrom(s0, 1);
  s_vTail(s0, TxPowerLF, TxPowerLF, u32NumberOfSamplesLF, s_u8CodeLF(u16TransmitFrequencyLFkHz),
          s_u8Bw(u8BandwidthLF, 0), 0xFD, 1);
  TX_SEQUENCE* s1 = &c->MultiSonar[1];
  s_v200(&s1->TxPulse[0], u16TransmitFrequency200kHz, u16TransmitFrequencyEnd200kHz, u8TxCycles200kHz, bNoTransmit);
  s_vEmptyFrom(s1, 1);
  // Both sequences use receiver 1 in turn, so each has its bandwidth at shift 0 and its own sample
  // count; no maximum is needed.
  s_vTail(s1, TxPower200kHz, TxPower200kHz, u32NumberOfSamples200kHz, RX1_200KHZ, s_u8Bw(u8Bandwidth200kHz, 0), 0xFD, 1);
}

void S_COPROC_vBuildTxSequence200kHzParHighFrequency(MULTI_TX* c, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz,
                                                     U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
                                                     U16 u16TransmitFrequency200kHz, U8 u8TxCycles455kHz,
                                                     TXPOWER TxPower455kHz, U8 u8Bandwidth455kHz,
                                                     U32 u32NumberOfSamples455kHz, U16 u16HighFrequencykHz,
                                                     BOOLEAN bNoTransmit, U16 u16TransmitFrequencyEnd200kHz) {
  s_vBegin(c, 1);
  s_vParHigh(&c->MultiSonar[0], u8TxCycles200kHz, TxPower200kHz, u8Bandwidth200kHz, u32NumberOfSamples200kHz,
             u16TransmitFrequency200kHz, u8TxCycles455kHz, TxPower455kHz, u8Bandwidth455kHz, u32NumberOfSamples455kHz,
             u16HighFrequencykHz, bNoTransmit, u16TransmitFrequencyEnd200kHz);
}

void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(
    MULTI_TX* c, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz, U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
    U16 u16TransmitFrequency200kHz, U8 u8TxCyclesLF, TXPOWER TxPowerLF, U8 u8BandwidthLF, U32 u32NumberOfSamplesLF,
    U16 u16TransmitFrequencyLFkHz, U8 u8TxCycles455kHz, TXPOWER TxPower455kHz, U8 u8Bandwidth455kHz,
    U32 u32NumberOfSamples455kHz, U16 u16HighFrequencykHz, BOOLEAN bNoTransmit, U16 u16TransmitFrequencyEnd200kHz,
    U16 u16TransmitFrequencyEndLFkHz) {
  s_vBegin(c, 2);
  s_vParHigh(&c->MultiSonar[0], u8TxCycles200kHz, TxPower200kHz, u8Bandwidth200kHz, u32NumberOfSamples200kHz,
             u16TransmitFrequency200kHz, u8TxCycles455kHz, TxPower455kHz, u8Bandwidth455kHz, u32NumberOfSamples455kHz,
             u16HighFrequencykHz, bNoTransmit, u16TransmitFrequencyEnd200kHz);
  TX_SEQUENCE* s = &c->MultiSonar[1];
  // The side-looking beams are sent again here with the same frequency, cycles and power as in
  // sequence 0, so they ping in both sequences while 200 kHz and LF take turns.
  s_vSI(&s->TxPulse[0], u16HighFrequencykHz, u8TxCycles455kHz, bNoTransmit);
  s_vLF(&s->TxPulse[1], u16TransmitFrequencyLFkHz, u16TransmitFrequencyEndLFkHz, u8TxCyclesLF, bNoTransmit);
  s_vEmptyFrom(s, 2);
  // The two receiver codes overlap in bit 4 alone, so OR joins them without loss: 50 kHz with 455
  // kHz is 0x13 | 0x18 = 0x1B. The LF power is eTxPower0 although the LF pulse is the second one.
  s_vTail(s, TxPowerLF, TxPower455kHz, std::max(u32NumberOfSamplesLF, u32NumberOfSamples455kHz),
          static_cast<U8>(s_u8CodeLF(u16TransmitFrequencyLFkHz) | s_u8Band(u16HighFrequencykHz)),
          static_cast<U8>(s_u8Bw(u8BandwidthLF, 0) | s_u8Bw(u8Bandwidth455kHz, 2) | s_u8Bw(u8Bandwidth455kHz, 4)), 0xE9,
          2);
}

void S_COPROC_vBuildSingleBeamSSPing455kHzLR(MULTI_TX* c, BEAM Beam, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                             U32 u32NumberOfSamples, U16 u16Frequency, BOOLEAN bNoTransmit) {
  (void)Beam;
  s_vBegin(c, 1);
  TX_SEQUENCE* s = &c->MultiSonar[0];
  s_vSI(&s->TxPulse[0], u16Frequency, u8TxCycles, bNoTransmit);
  s_vEmptyFrom(s, 1);
  // One control serves receivers 2 and 3, and the receiver 1 field stays 0: control 3 packs to
  // 0x0C | 0x30 = 0x3C.
  s_vTail(s, TxPower, TxPower, u32NumberOfSamples, s_u8Band(u16Frequency),
          static_cast<U8>(s_u8Bw(u8Bandwidth, 2) | s_u8Bw(u8Bandwidth, 4)), 0xEB, 1);
}

void S_COPROC_vBuildSingleBeamMSSPing455kHzLR(MULTI_TX* c, BEAM Beam, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                              U32 u32NumberOfSamples, U16 u16Frequency) {
  s_vBegin(c, 1);
  TX_SEQUENCE* s = &c->MultiSonar[0];
  // BEAM_SI_LEFT selects output 2, and any other beam value output 4. The mode is set directly
  // instead of through s_eMode, since there is no switch for a ping without transmission.
  vSetTxPulse(&s->TxPulse[0], u16Frequency, u8TxCycles, TXMODE_DMA, Beam == BEAM_SI_LEFT ? 2 : 4, TRUE, 0);
  s_vEmptyFrom(s, 1);
  s_vTail(s, TxPower, TxPower, u32NumberOfSamples, s_u8Band(u16Frequency),
          static_cast<U8>(s_u8Bw(u8Bandwidth, 2) | s_u8Bw(u8Bandwidth, 4)), 0xEB, 1);
}

void S_COPROC_vBuildTxSequenceForDISonarTest(MULTI_TX* c, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                             U32 u32NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                             BOOLEAN bNoTransmit, U8 u8TxOutput) {
  s_vBegin(c, 1);
  TX_SEQUENCE* s = &c->MultiSonar[0];
  U16 f = u16TransmitFrequency;
  // One flag decides both mode and duty cycle: up to 200 kHz timer mode with 50, above that DMA
  // mode with 65.
  BOOLEAN timer = f <= 200;
  vSetTxPulse(&s->TxPulse[0], f, u8TxCycles, s_eMode(timer ? TXMODE_TIMER : TXMODE_DMA, bNoTransmit), u8TxOutput, timer,
              f);
  s_vEmptyFrom(s, 1);
  // The bandwidth shift follows the receiver number: 0, 2 or 4 for receiver values 0, 1 and
  // anything higher. Just the first case can select the 83 and 50 kHz codes.
  if (u8Receiver == 0) {
    s_vTail(s, TxPower, TxPower, u32NumberOfSamples, s_u8Code(f), s_u8Bw(u8Bandwidth, 0), 0xF5, 1);
  } else if (u8Receiver == 1) {
    s_vTail(s, TxPower, TxPower, u32NumberOfSamples, f <= 200 ? (RX1_200KHZ | RX2_200KHZ) : RX1_200KHZ,
            s_u8Bw(u8Bandwidth, 2), f < 260 ? 0xF5 : 0xF9, 1);
  } else {
    // 301 to 500 kHz sets receiver 3 to 455 kHz (0x18); other frequencies leave the bit clear for
    // 800 kHz (0x10).
    s_vTail(s, TxPower, TxPower, u32NumberOfSamples, (f > 300 && f <= 500) ? (RX1_200KHZ | RX3_455KHZ) : RX1_200KHZ,
            s_u8Bw(u8Bandwidth, 4), 0xED, 1);
  }
}

void S_COPROC_vBuildTxSequenceForAllBeams(MULTI_TX*, U8, U32, U16, U16, TXPOWER, U8, U32, U16, U16, TXPOWER, U8, U32,
                                          U16, U16, TXPOWER, U8, U32, U16, U16, TXPOWER, SIDECHANNELS, U32, U32, U8) {}

void S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(MULTI_TX* c, U8, U32, U16, U16, TXPOWER, U8, U32, U16, U16, TXPOWER,
                                                  U8, U32, U16, U16, TXPOWER, U8, U32, U16, U16, TXPOWER, U32, U8,
                                                  U8) {
  // Repeats the depth steps of s_vBegin without calling it, because s_vBegin would also overwrite
  // the number of sequences the caller has set.
  U32 depth = s_u32LowerRangeFeet();
  c->u32SetDepth = depth;
  s_u32LastSetDepth = depth;
}
