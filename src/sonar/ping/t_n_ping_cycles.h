// The ping cycles of transducers that look only downwards: one exchange with the front end
// each (take descriptors, rewrite the transmit command only when one of its inputs changed,
// read the receive block, fill one descriptor per receive channel, hand each to the director).
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/frontend/s_multi_tx.h"

// The 2D-only cycle (two descriptors: the low-frequency and the 200 kHz 2D beams).
void vPerformDownBeamOnlyPing(void);
// The 2D plus down-looking imaging cycle (three descriptors, one per receive channel).
void vPerformDIPing(void);

// Fill of a descriptor from the echoed sequence: sample period, frequency and cycles of pulse
// k, the samples asked (at most 71,000), power 1, the transducer; a live ping is never a
// simulated one, so the simulated flag and fish list are cleared.
void T_N_PING_vFillFromSequence(PING_DESCRIPTOR* p, const TX_SEQUENCE* pSeq, U32 k, BEAM beam, U32 u32Transducer);
// The beams the echoed sequence gives the receive channels (255: that channel holds no data).
void T_N_PING_vDownBeamOnlyBeams(const TX_SEQUENCE* pSeq, U32 u32Csf2, U32 u32Csfl, BEAM aBeam[2], U32 aPulse[2]);
void T_N_PING_vDIBeams(const TX_SEQUENCE* pSeq, U32 u32Transducer, U32 u32Csf2, U32 u32Csfl, U32 u32DIkHz,
                       BEAM aBeam[3], U32 aPulse[3]);
// Extracts channel c of a receive block of `received` bytes into the descriptor: at most 50
// noise values and min(samples asked, 71,000, 71,020 - noise values) echo samples, never past
// the bytes read; sets u32NumberOfSamples to what it took and both noise levels from the
// cycle's 50-byte noise buffer.
void T_N_PING_vExtractChannel(const U8* pau8Block, U32 u32Received, U8 u8Channel, const TX_SEQUENCE* pSeq,
                              U8 au8Noise[50], PING_DESCRIPTOR* p);

// Steps every cycle shares. Takes n descriptors from the pool (waiting), and puts the ones
// still held back (clearing the slots).
void T_N_PING_vTakeDescriptors(PING_DESCRIPTOR** a, U32 n);
void T_N_PING_vPutBackDescriptors(PING_DESCRIPTOR** a, U32 n);
// The depth to ping (result) and to listen (*pfL): the local search or the clients' depths;
// while jigging every second cycle (the cycle's own *pbJigTurn alternates) near the range.
float T_N_PING_fCycleDepths(float* pfL, BOOLEAN* pbJigTurn);
// Position and time of the pings.
void T_N_PING_vStampPings(PING_DESCRIPTOR** a, U32 n);
// Encodes the command into the transfer buffer and writes it unless the front end is simulated.
void T_N_PING_vSendCommand(const MULTI_TX* pCmd);
// The receive of a real front end after the 40 ms spacing: the bytes read, 0 when it failed
// (the descriptors then went back and the cycle waited 40 ms).
U32 T_N_PING_u32ReceivePing(PING_DESCRIPTOR** a, U32 n);
// The 2D power: medium in burn-in, the setting, or chosen by the depth to ping.
TXPOWER T_N_PING_e2DPower(float P);

// Notes a receive made outside the cycles (the start of the run) for the ping spacing.
void T_N_PING_vNoteFrontEndPing(void);
// Sleeps what is left of the 40 ms between front-end pings.
void T_N_PING_vWaitPingSpacing(void);
// The cycles' remembered inputs and time stamp back to their start values (tests).
void T_N_PING_vResetCyclesForTest(void);
// The stepper position of the 360 motor model (0 until a side-scan cycle steps it).
extern S16 s_s16StepperPosition;
