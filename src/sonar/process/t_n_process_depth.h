// The choice of the unit's depth between the beams: counts of consecutive valid and invalid
// readings per beam so that one lost bottom does not flip the reading between beams, and the
// choice for down-looking imaging models.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/process/s_tvg.h"

typedef struct {
  BEAM LastChosenBeam;
  U32 u32HFBeamValidCnt;
  U32 u32HFBeamInValidCnt;
  U32 u32LFBeamValidCnt;
  U32 u32LFBeamInValidCnt;
  U32 u32ShortTxBeamValidCnt;
  U32 u32ShortTxBeamInValidCnt;
  U32 u32UnknownDepth;
} BEAM_DEPTH_HISTORY;

// Counters back to their start: beam 1 last chosen, all counts 0.
void T_N_PROCESS_vResetDepthChoice(void);
const BEAM_DEPTH_HISTORY* T_N_PROCESS_pGetBeamDepthHistory(void);
// Replaces the counters (the process task's beam selection sets the valid counts).
void T_N_PROCESS_vSetBeamDepthHistory(const BEAM_DEPTH_HISTORY* pHistory);

// What the choice reads of the process task's settings: the water type and the lower limit of
// the displayed depth range (metres).
void T_N_PROCESS_vSetDepthChoiceWaterType(WATER_TYPE eWaterType);
void T_N_PROCESS_vSetLowerDepth(float fLowerDepth);

// The counting choice between the 200 kHz, low-frequency and short-transmit depths (metres; 0 or
// less is invalid, as is anything not finite). Advances the counters.
float T_N_PROCESS_fSelectBestDepthInMeters(float f200depth, float fLFdepth, float fShortTxDepth);
// The choice between the 200 kHz and down-looking imaging depths, without counters.
float T_N_PROCESS_fSelectBestDepthInMetersDIModels(float f200depth, float f455depth);

// Publishes the depth (metres) as "IDEP" at most every 250 ms with the live-charting bottom
// hardness and vegetation, and compares it with the depth alarm's set point "YSDA".
void T_N_PROCESS_vUpdateDepthInDatabase(float fDepthInMetres);
// The last published depth in metres, 0 before the first.
float T_N_PROCESS_fGetCurrentDepth(void);
// The millisecond clock of the publication interval (tests); NULL restores the service clock.
void T_N_PROCESS_vSetDepthClock(U64 (*pfnNowMs)(void));
// Forgets the last publication (tests).
void T_N_PROCESS_vResetDepthPublication(void);

// The live-charting bottom model's current bottom hardness and vegetation; FALSE when invalid.
BOOLEAN bGetBtBHValue(double* pdValue);
BOOLEAN bGetBtVegValue(double* pdValue);

// The best depth (metres) from the beam depth items "IDE2", "IDE8", "IDES" and, on down-looking
// imaging models, "IDE4"; 0 when none.
float fSelectBestDepth(void);
// Consecutive shallow or missing down-looking imaging depths.
U8 T_N_PROCESS_u8Invalid455kHzCount(void);

// The same choice on depths in 26 us samples, for the full-screen redraw.
U32 T_N_PROCESS_u32SelectBestDepthInSamples(U32 u32DepthSamples200, U32 u32DepthSamplesLF);
