// The trackers that choose one bottom candidate per ping, the second-return test, the
// standard depth ranges and the minimum-slope table.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/process/s_depth_candidates.h"
#include "sonar/process/s_depth_median.h"

// State of the depth-window tracker of the imaging beams, one per beam.
typedef struct {
  U8 u8LockedCounter;  // consecutive pings inside the window (saturating); above 3 is locked
  U8 u8TallestLockedCounter;
  U32 u32DepthWindowSizeDividedBy2;  // microseconds
  U32 u32PrevTallestDepthMicroseconds;
  U32 u32LastLockedDepthMicroseconds;
  U32 u32LastLockTimeMs;
  U64 u64LockedEnergy;
  U64 u64TallestEnergy;
} BOTTOMTRACKER;

typedef struct {
  U8 u8MinimumSlope;
  U32 u32ValidUntilSample;
} SLOPETESTVALUE;

extern const SLOPETESTVALUE g_BottomSlopeTestValues[4];

constexpr U8 DEPTH_NO_CANDIDATE = 0xFF;
constexpr U8 DEPTH_HOLD = 0xFE;

// The lock tracker of the 2D beams: a candidate index or 0xFF.
U8 S_DEPTH_u8DepthAlgorithmsWindowTest2018(TARGETCANDIDATE* pCandidates, PING_DESCRIPTOR* pPing, U32 u32Candidates,
                                          BottomTracker2018* pbottomTrackerData);
// The depth-window tracker of the imaging beams: a candidate index or 0xFF.
U8 S_DEPTHALGORITHMS_u8WindowTest(TARGETCANDIDATE* pCandidates, U32 u32Candidates, U32 u32SamplePeriodMicroseconds,
                                  BOTTOMTRACKER* pBottomTrackerInfo, BOOLEAN bUsePeak, U32 u32TimeStampMs,
                                  BOOLEAN bUseEnenergyAboveThreshold);
U32 S_DEPTHALGORITHMS_u32WindowSize(U32 u32ReferenceMicroseconds, U32 u32ElapsedMs);
U8 S_DEPTHALGORITHMS_u8SecondReturnTest(TARGETCANDIDATE* pCandidates, U32 u32Candidates, U32 u32SamplePeriodMicroseconds,
                                        BOTTOMTRACKER* pBottomTrackerInfo, BOOLEAN bUseModifiedSecondReturnTest,
                                        BOOLEAN bUsePeak);
// The standard display range (15 % headroom) in the depth's unit; 11 for any other unit.
U16 S_DEPTH_u16SelectDepthRange(U16 u16DepthInAnyUnits, UNIT_TYPE uUnits);
U8 S_DEPTH_u8GetMinimumSlopeValue(U32* pu32NextSlopeChangeIndex, U32 u32SamplesSinceTransmit,
                                  const SLOPETESTVALUE* pSlopeTable, U32 u32SamplePeriodMicroseconds);
void S_DEPTH_vSetIceMode(BOOLEAN bIceMode);
