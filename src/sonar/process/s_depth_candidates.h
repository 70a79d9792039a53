// Bottom and fish candidates of one ping: the record, the energy-ordered bounded list and the
// multi-return pattern test.
#pragma once

#include "base/types.h"

typedef struct {
  U32 u32StartIndex;
  U32 u32StopIndex;
  U32 u32PeakIndex;
  U8 u8TVGPeak;
  U8 u8RawPeak;
  U32 u32ElongationMicroSeconds;
  U64 u64Energy;       // energy above the threshold
  U64 u64EnergyTotal;  // total energy
} TARGETCANDIDATE;

// Which energy orders the lists: TRUE the energy above the threshold, FALSE the total.
void S_DEPTH_vSetEnergyCriteriaFlag(BOOLEAN bEngeryAboveThreshold);
BOOLEAN S_DEPTH_bEnergyCriteriaFlag(void);

// Inserts a copy of the candidate before the first element of equal or smaller energy; a full
// list drops its weakest; the count never exceeds u32SizeOfList.
void S_DEPTH_vAddCandidateToList(TARGETCANDIDATE* pSortedCandidates, U32* pu32CandidatesInList,
                                 const TARGETCANDIDATE* pCandidate, U32 u32SizeOfList);
// The candidate that is most likely the first return of a multi-return pattern of the
// reference candidate, or -1.
S32 S_DEPTH_s32FindMultiReturnPattern(const TARGETCANDIDATE* pCandidates, U32 u32Candidates, S32 s32RefIndex,
                                      U32 u32LastPeakIndex);
