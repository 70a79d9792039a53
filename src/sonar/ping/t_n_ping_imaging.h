// The ping cycles of transducers with side-looking imaging beams: the side-scan cycle (2D and
// two sides, one descriptor per receive channel) and the imaging cycle of the transducers that
// carry 2D, down-looking and side-looking elements in one housing (one command for all beams,
// CHIRP sweeps between per-frequency limits). In simulation both step the 360 motor model.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/frontend/s_multi_tx.h"
struct ImagingInfo;
struct ChirpInfo;

// The side-scan cycle (transducers 2, 5, 9, 10, 25, 34, and 16 in simulation).
void vPerformSideScanPing(void);
// The imaging cycle (transducers 26 and 31).
void vPerformVexaImagingPing(void);

// Fills pPing for receive channel u8ADCChannel (0: 2D, 1 and 2: the sides) from the echoed
// sequence; Beam 255 when the channel holds no data (also when the channel's flagged pulses
// all have frequency 0).
void vConvertSideScanTxSequenceToPingDescriptor(U8 u8ADCChannel, const TX_SEQUENCE* pTxSequence,
                                                PING_DESCRIPTOR* pPing);

// The rule behind it: the beam of receive channel u8Channel (255: none) and the pulse it
// describes, for a 2D frequency u32Csf2 and a side orientation (1 swaps the sides).
BEAM T_N_PING_beamSideScanChannel(U8 u8Channel, const TX_SEQUENCE* pSeq, U32 u32Csf2, U32 u32Orientation,
                                  U32* pu32Pulse);

// Start and end frequency (kHz) of an imaging beam at f kHz: f itself without CHIRP, else the
// band limits of f's band (812: 800 kHz, 262, 1210: 1.2 MHz, any other: 455 kHz).
void T_N_PING_vImagingSweep(U32 u32FrequencykHz, const ImagingInfo* pInfo, U32* pu32Start, U32* pu32End);
// The fixed sweep of transducer 31 without the down-looking maximum mode by the frequency item
// id (side or down-looking); FALSE for other ids.
BOOLEAN T_N_PING_bFixedVexaSweep(BOOLEAN bSide, FOURCHARID fcidFrequency, U32* pu32Start, U32* pu32End);
// What the imaging cycle asks of each beam in its all-beams command.
struct IMAGING_PLAN_INPUTS {
  U32 u32Mask;          // requested sources: 1 2D, 2 down-looking, 4 side-looking
  U32 u32ClientMask;    // the sources network clients take from this unit
  BOOLEAN bBackground;  // side-looking background pinging
  BOOLEAN bSideView;    // the current view shows side-looking imaging without split
  U32 u32Yst3;          // transducer of the side-looking source
  U32 u32Transducer;
  U32 u32MaxDI;
  BOOLEAN bChirp2D;
  U32 u32Beam;          // selected 2D beam
  float fP, fL, fR;     // depth to ping and to listen, side range (m)
  S32 s32View;
  BOOLEAN bClient;      // a network client is registered
  FOURCHARID fcidSide, fcidDown;  // the items holding the side and down-looking frequencies
  U32 u32SidekHz, u32DownkHz;
};
struct IMAGING_PLAN {
  U32 u32HighSamples, u32LowSamples, u32SideSamples, u32DownSamples;
  U32 u32SideStart, u32SideEnd, u32DownStart, u32DownEnd;  // kHz
};
void T_N_PING_vPlanImaging(const IMAGING_PLAN_INPUTS* pIn, const ChirpInfo* pChirp, IMAGING_PLAN* pPlan);

// The stamp of a simulated ping: stepper position, direction bit 7, sector step factor.
U32 T_N_PING_u32PPIPositionInfo(S16 s16Position, BOOLEAN bClockwise, U16 u16StepFactor);

// The side-scan and imaging cycles' remembered inputs back to their start values (tests).
void T_N_PING_vResetImagingForTest(void);

// The sonar history: whether the view is a side-looking imaging view without split.
#include "base/layer_id.h"
BOOLEAN T_N_HISTORY_bIsSideImageViewWithoutSplit(LAYER_ID eView);
