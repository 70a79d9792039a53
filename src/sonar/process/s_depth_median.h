// The bottom tracker's building blocks: the per-sample threshold curve, the lock counter with
// its 11-ping median of the tracked peak, peak refinement and the anti-log tables.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/process/s_depth_candidates.h"

// Lock state of the 2D beams' tracker, one per beam.
typedef struct {
  U32 u32PeakHist[11];
  U32 u32PeakHistTemp[11];
  U32 u32PeakHistIndex;  // next write position; above 10 the history is empty
  U32 u32LockCount;      // 0-20; 16 and above is locked
  U32 u32LastPeakIndex;
  U32 u32PatternInLockCount;
  U32 u32PatternInLockPeakIndex;
  U32 u32ReverseHoldCount;
  U32 u32EnergyTrackedPeak;
  U32 u32EnergyPeakZero;
  U32 u32PeakZeroPeakIndex;
  U32 u32PeakZeroPeakCnt;
} BottomTracker2018;

constexpr U32 PEAK_HIST_EMPTY = 22;

// Linear power of an 8-bit sample over 90 dB (4 at 0, 2^32 - 1 at 255) and linear amplitude
// (16 at 0, 524,288 at 255).
extern const U32* const g_pu32AntiLogTable;
extern const U32* const PU32_ANTI_LOG_TABLE_AMP;

void S_DEPTH_vMedianThresholdDepthDep2018b(PING_DESCRIPTOR* pPing, U8* pu8Threshold, const U8* pData);
void S_DEPTH_vMedianThreshold(PING_DESCRIPTOR* pPing, U8* pu8Threshold, const U8* pData);
U32 S_DEPTH_u32MedianFilt(U32 u32NewPeakIndex, BottomTracker2018* pbottomTrackerData);
U32 S_DEPTH_u32MedianFind(BottomTracker2018* pbottomTrackerData);
void S_DEPTH_vDecraseLockCount(PING_DESCRIPTOR* pPing, BOOLEAN bGraceful);
U32 S_DEPTH_u32RefinePeakLocation(TARGETCANDIDATE* pCandidates, PING_DESCRIPTOR* pPing, U8 u8SelectedCandidateIndex);
U8 S_DEPTH_u8GetKthSmallest(U8* u8Array, U32 u32Length, U32 k);
void S_DEPTH_vMemCopyWithStep(U8* pu8Out, const U8* pu8In, S32 s32InLength, S32 s32OutLength, S32 s32Step);
