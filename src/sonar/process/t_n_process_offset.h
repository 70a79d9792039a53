// The depth offset of the process task's per-ping road: the ping's samples shifted deeper or
// shallower by the offset, and a simulated ping's fish moved with them.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"

// Samples a depth offset (metres) moves a ping of the given sample period: positive deeper,
// negative shallower, 0 within +-0.03 m, for an offset that is not finite or a period of 0;
// at most +-PING_MAX_SAMPLES.
S32 T_N_PROCESS_s32DepthOffsetSamples(float fOffsetMetres, U32 u32SamplePeriodMicroSeconds);

// Shifts the raw and TVG samples of the ping and the display TVG buffer (each PING_MAX_SAMPLES
// long; any may be NULL) by the offset and adjusts the count; sets `fDepthOffsetFeet`. Returns
// the shift in samples.
S32 T_N_PROCESS_s32ApplyDepthOffset(PING_DESCRIPTOR* pPing, U8* pu8DisplayTvg, float fOffsetMetres);

// Copies a simulated ping's fish list (at most 6 targets whatever its count says) and moves each
// target's depth by the shift, saturating at 0 and at the largest depth.
void T_N_PROCESS_vShiftedSimulatedFish(FISH_TARGET_LIST* pDestination, const FISH_TARGET_LIST* pSource, S32 s32Shift);

// Why a ping cannot go through the road: its beam is above 4, its sample period is 0 or it holds
// more than PING_MAX_SAMPLES samples (peers and recordings fill descriptors with any values).
enum PING_REFUSAL : U32 {
  PING_USABLE = 0,
  PING_REFUSED_BEAM = 1,
  PING_REFUSED_PERIOD = 2,
  PING_REFUSED_COUNT = 3,
};
// The first cause that refuses the ping, logged once per cause for the life of the program.
PING_REFUSAL T_N_PROCESS_eCheckPing(const PING_DESCRIPTOR* pPing);
// The number of refusals of a cause so far (tests).
U32 T_N_PROCESS_u32Refusals(PING_REFUSAL eCause);
