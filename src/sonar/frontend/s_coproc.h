// The transmit sequence builders: one per beam combination, each fills a MULTI_TX from the
// transmit parameters a ping cycle worked out (frequencies in kHz, pulse lengths in cycles,
// powers, bandwidth controls of which the low two bits count, sample counts). The caller
// clears the command first; a field a builder does not write stays as the caller left it.
#pragma once

#include "sonar/ping/ping_descriptor.h"
#include "sonar/frontend/s_multi_tx.h"

// Which side channels the all-beams command serves.
enum SIDECHANNELS : U32 { BOTH = 1, LEFT_SIDE = 2, RIGHT_SIDE = 3 };

// Noise values the builders ask for ahead of the echo, and the sample period.
constexpr U16 COPROC_NOISE_SAMPLES = 50;
// Stored in u8SampleRate, so that field carries a period and not a rate. At 26 microseconds, 1000
// samples span 26 ms.
constexpr U8 COPROC_SAMPLE_PERIOD_US = 26;

// Fills every pulse setting the builders use, including the channel, which is derived from
// frequency and output. A start or end frequency of 0 marks the pulse as unused with channel 255,
// so a pulse of constant frequency must pass the same value twice.
void vSetTxPulse(TX_PULSE* pTxPulseLE, U16 u16FrequencykHz, U8 u8TxCycles, TXMODE eTxMode, U8 u8TxOutput,
                 BOOLEAN bFiftyPercentDutyCycle, U16 u16EndFrequencykHz);
// Packs three receiver frequencies into one code. The parameters run from receiver 3 down to
// receiver 1 and share one type, so swapped arguments compile without complaint.
U8 S_COPROC_u8SetRxFrequencies(RXFREQ eR3Freq, RXFREQ eR2Freq, RXFREQ eR1Freq);
// The depth in feet stored by the latest builder that wrote one, or 0 before that. The full
// all-beams builder stores none, so after it this still returns the earlier depth.
U32 S_COPROC_u32GetLastSetDepth(void);
// Test seam: where the builders take the set depth from (null: the sonar history).
void S_COPROC_vSetLowerRangeSource(U32 (*source)(void));

// One sequence with one pulse. A u8Receiver other than 0 asks for receiver 2, which is honoured
// above 150 kHz; otherwise receiver 1 is used. u8BBTxPower has no effect.
void S_COPROC_vBuildTxSequenceForSingleDown(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                            U32 u32NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                            BOOLEAN bNoTransmit, U8 u8BBTxPower, U16 u16TransmitFrequencyEnd200kHz);
// One sequence with two pulses, LF on receiver 1 and 200 kHz on receiver 2. Both beams get the
// larger of the two sample counts. In this parameter list the 200 kHz power follows the frequency,
// unlike in the other builders. u8BBTxPower has no effect.
void S_COPROC_vBuildTxSequence200kHzParLF(MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, U8 u8Bandwidth200kHz,
                                          U32 u32NumberOfSamples200kHz, U16 u16Frequency200kHz, TXPOWER TxPower200KHz,
                                          U8 u8TxCyclesLF, U8 u8BandwidthLF, U32 u32NumberOfSamplesLF,
                                          U16 u16FrequencyLFkHz, TXPOWER TxPowerLF, BOOLEAN bNoTransmit,
                                          U8 u8BBTxPower, U16 u16TransmitFrequencyEnd200kHz,
                                          U16 u16TransmitFrequencyEndLFkHz);
// One sequence with one pulse, received on receiver 1 at 200 kHz. For an 83 or 50 kHz beam use the
// single down builder, which picks the receiver code from the frequency.
void S_COPROC_vBuildTxSequence200kHz(MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz,
                                     U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
                                     U16 u16TransmitFrequencyHFkHz, BOOLEAN bNoTransmit,
                                     U16 u16TransmitFrequencyEnd200kHz);
// One sequence in which the 200 kHz and the down-looking imaging beam ping together. The larger
// sample count applies to both, so the beam with fewer samples is recorded for longer than it
// asked.
void S_COPROC_vBuildTxSequence200kHzParDIFrequency(MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz,
                                                   U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
                                                   U16 u16TransmitFrequencyHFkHz, U8 u8TxCyclesDIkHz,
                                                   TXPOWER TxPowerDIkHz, U8 u8BandwidthDIkHz,
                                                   U32 u32NumberOfSamplesDIkHz, U16 u16DIBeamFrequencykHz,
                                                   BOOLEAN bNoTransmit, U16 u16TransmitFrequencyEnd200kHz);
// Two sequences: 200 kHz with the imaging beam, then 455 kHz alone. u16TransmitFrequencyEndLFkHz
// is the end frequency of the 455 kHz pulse; passing 0 would mark that pulse as unused.
void S_COPROC_vBuildTxSequence200kHzAlt455kHzParDIFrequency(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz, U8 u8Bandwidth200kHz,
    U32 u32NumberOfSamples200kHz, U16 u16TransmitFrequency200kHz, U8 u8TxCycles455kHz, TXPOWER TxPower455kHz,
    U8 u8Bandwidth455kHz, U32 u32NumberOfSamples455kHz, U16 u16TransmitFrequency455kHz, U8 u8TxCyclesDIBeam,
    TXPOWER TxPowerDIBeam, U8 u8BandwidthDIBeam, U32 u32NumberOfSamplesDIBeam, U16 u16DIBeamFrequencykHz,
    BOOLEAN bNoTransmit, U16 u16TransmitFrequencyEnd200kHz, U16 u16TransmitFrequencyEndLFkHz);
// Two sequences: 200 kHz with the imaging beam, then the LF beam alone on receiver 1. An LF
// frequency below 60 kHz is received as 50 kHz, anything else as 83 kHz.
void S_COPROC_vBuildTxSequence200kHzAlt83And50kHzParDIFrequency(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz, U8 u8Bandwidth200kHz,
    U32 u32NumberOfSamples200kHz, U16 u16TransmitFrequency200kHz, U8 u8TxCyclesLFkHz, TXPOWER TxPowerLFkHz,
    U8 u8BandwidthLFkHz, U32 u32NumberOfSamplesLFkHz, U16 u16TransmitFrequencyLFkHz, U8 u8TxCyclesDIBeam,
    TXPOWER TxPowerDIBeam, U8 u8BandwidthDIBeam, U32 u32NumberOfSamplesDIBeam, U16 u16DIBeamFrequencykHz,
    BOOLEAN bNoTransmit, U16 u16TransmitFrequencyEnd200kHz, U16 u16TransmitFrequencyEndLFkHz);
// Two sequences with one pulse each, 200 kHz first. The second beam's parameters are named for 455
// kHz, but 50 and 83 kHz are accepted too and select their own receiver codes when given exactly.
void S_COPROC_vBuildTxSequence200kHzAltDownLookingPing(MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz,
                                                       TXPOWER TxPower200kHz, U8 u8Bandwidth200kHz,
                                                       U32 u32NumberOfSamples200kHz, U16 u16TransmitFrequency200kHz,
                                                       U8 u8TxCycles455kHz, TXPOWER TxPower455kHz,
                                                       U8 u8Bandwidth455kHz, U32 u32NumberOfSamples455kHz,
                                                       U16 u16TransmitFrequency455kHz, BOOLEAN bNoTransmit,
                                                       U16 u16TransmitFrequencyEnd200kHz,
                                                       U16 u16TransmitFrequencyEndLFkHz);
// One sequence with the imaging pulse alone. Beam has no effect; below 700 kHz receiver 3 is set
// to 455 kHz, from 700 up to 800 kHz.
void S_COPROC_vBuildSingleBeamDIPing(MULTI_TX* pMultiTxLE, BEAM Beam, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                     U32 u32NumberOfSamples, U16 u16Frequency, BOOLEAN bNoTransmit);
// Two sequences, LF in the first and 200 kHz in the second, both on receiver 1. Code that reads
// the results per sequence must keep to this order. u8BBTxPower has no effect.
void S_COPROC_vBuildTxSequence200kHzAltLF(MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz,
                                          U8 u8Bandwidth200kHz, U32 u32NumberOfSamples200kHz,
                                          U16 u16TransmitFrequency200kHz, U8 u8TxCyclesLF, TXPOWER TxPowerLF,
                                          U8 u8BandwidthLF, U32 u32NumberOfSamplesLF,
                                          U16 u16TransmitFrequencyLFkHz, BOOLEAN bNoTransmit, U8 u8BBTxPower,
                                          U16 u16TransmitFrequencyEnd200kHz, U16 u16TransmitFrequencyEndLFkHz);
// One sequence with the 200 kHz beam and the side-looking beams. The parameters named for 455 kHz
// describe the side beams at whatever u16HighFrequencykHz says; 400 to 699 kHz sets receiver 3 to
// 455 kHz, other values to 800 kHz.
void S_COPROC_vBuildTxSequence200kHzParHighFrequency(MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz,
                                                     TXPOWER TxPower200kHz, U8 u8Bandwidth200kHz,
                                                     U32 u32NumberOfSamples200kHz, U16 u16TransmitFrequency200kHz,
                                                     U8 u8TxCycles455kHz, TXPOWER TxPower455kHz,
                                                     U8 u8Bandwidth455kHz, U32 u32NumberOfSamples455kHz,
                                                     U16 u16HighFrequencykHz, BOOLEAN bNoTransmit,
                                                     U16 u16TransmitFrequencyEnd200kHz);
// Two sequences: 200 kHz with the side-looking beams, then LF with the same side-looking beams.
// Each sequence takes the larger sample count of its own two beams, so the two can differ in
// length.
void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, TXPOWER TxPower200kHz, U8 u8Bandwidth200kHz,
    U32 u32NumberOfSamples200kHz, U16 u16TransmitFrequency200kHz, U8 u8TxCyclesLF, TXPOWER TxPowerLF,
    U8 u8BandwidthLF, U32 u32NumberOfSamplesLF, U16 u16TransmitFrequencyLFkHz, U8 u8TxCycles455kHz,
    TXPOWER TxPower455kHz, U8 u8Bandwidth455kHz, U32 u32NumberOfSamples455kHz, U16 u16HighFrequencykHz,
    BOOLEAN bNoTransmit, U16 u16TransmitFrequencyEnd200kHz, U16 u16TransmitFrequencyEndLFkHz);
// One sequence with one side-looking pulse on output 6. Beam has no effect, and the bandwidth
// control applies to receivers 2 and 3 alike.
void S_COPROC_vBuildSingleBeamSSPing455kHzLR(MULTI_TX* pMultiTxLE, BEAM Beam, U8 u8TxCycles, TXPOWER TxPower,
                                             U8 u8Bandwidth, U32 u32NumberOfSamples, U16 u16Frequency,
                                             BOOLEAN bNoTransmit);
// Here Beam does matter: it selects the transmit output, while the receiver settings are the same
// for either side. There is no bNoTransmit parameter, so the pulse is always set to DMA mode.
void S_COPROC_vBuildSingleBeamMSSPing455kHzLR(MULTI_TX* pMultiTxLE, BEAM Beam, U8 u8TxCycles, TXPOWER TxPower,
                                              U8 u8Bandwidth, U32 u32NumberOfSamples, U16 u16Frequency);
// One pulse on an output and receiver of the caller's choice. The start frequency is also the end
// frequency, and u8TxOutput helps decide the channel: above 300 kHz output 1 gives channel 0, any
// other output channel 1.
void S_COPROC_vBuildTxSequenceForDISonarTest(MULTI_TX* pMultiTxLE, U8 u8TxCycles, TXPOWER TxPower, U8 u8Bandwidth,
                                             U32 u32NumberOfSamples, U16 u16TransmitFrequency, U8 u8Receiver,
                                             BOOLEAN bNoTransmit, U8 u8TxOutput);
// The all-beams command of the imaging cycle: it receives every beam's parameters and fills
// nothing (the imaging cycle sends the command as it prepared it).
void S_COPROC_vBuildTxSequenceForAllBeams(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, U32 u32NumberOfSamples200kHz, U16 u16TransmitFrequency200kHz,
    U16 u16TransmitFrequencyEnd200kHz, TXPOWER TxPower200kHz, U8 u8TxCyclesLF, U32 u32NumberOfSamplesLF,
    U16 u16TransmitFrequencyLFkHz, U16 u16TransmitFrequencyEndLFkHz, TXPOWER TxPowerLF, U8 u8TxCyclesSI,
    U32 u32NumberOfSamplesSI, U16 u16TransmitFrequencySIkHz, U16 u16TransmitFrequencyEndSIkHz, TXPOWER TxPowerSI,
    U8 u8TxCyclesDI, U32 u32NumberOfSamplesDI, U16 u16TransmitFrequencyDIkHz, U16 u16TransmitFrequencyEndDIkHz,
    TXPOWER TxPowerDI, SIDECHANNELS whichBeam, U32 u32Tranducer, U32 u32MaxDIMode, U8 u8NoiseFilter);
// As the all-beams builder, but writes the set depth (and nothing else).
void S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, U32 u32NumberOfSamples200kHz, U16 u16TransmitFrequency200kHz,
    U16 u16TransmitFrequencyEnd200kHz, TXPOWER TxPower200kHz, U8 u8TxCyclesLF, U32 u32NumberOfSamplesLF,
    U16 u16TransmitFrequencyLFkHz, U16 u16TransmitFrequencyEndLFkHz, TXPOWER TxPowerLF, U8 u8TxCyclesSI,
    U32 u32NumberOfSamplesSI, U16 u16TransmitFrequencySIkHz, U16 u16TransmitFrequencyEndSIkHz, TXPOWER TxPowerSI,
    U8 u8TxCyclesDI, U32 u32NumberOfSamplesDI, U16 u16TransmitFrequencyDIkHz, U16 u16TransmitFrequencyEndDIkHz,
    TXPOWER TxPowerDI, U32 u32Transducer, U8 u8IceMode, U8 u8NoiseFilter);

// The sonar history's lower display range in whole feet (the set depth of every command).
U32 T_N_HISTORY_u32GetDisplayedLowerRangeInFeet(void);
