// The bottom tracker: finds the bottom echo of one ping and smooths it over the last pings.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/process/s_depth_candidates.h"
#include "sonar/process/s_depth_median.h"
#include "sonar/process/s_depthalgorithms.h"

constexpr U32 BOTTOM_CANDIDATES = 10;

// The round-trip time of the bottom echo in microseconds (a multiple of the sample period), or
// 0 when the ping shows no bottom. The search starts at u32StartSearchMicroSeconds and runs to
// the end of the ping; u32StopSearchMicroSeconds is not used.
U32 S_DEPTH_u32FindDepth(PING_DESCRIPTOR* pPing, U32 u32StartSearchMicroSeconds, U32 u32StopSearchMicroSeconds);

// The tracker records of a beam (0-4; nullptr for any other), for the trackers, tools and tests.
BottomTracker2018* S_DEPTH_pGetBottomTracker2018(BEAM Beam);
BOTTOMTRACKER* S_DEPTH_pGetBottomTrackerInfo(BEAM Beam);
// The beam's exponentially averaged raw samples (beams 0-2; nullptr for the others).
const U8* S_DEPTH_pu8ExpAveragedRow(BEAM Beam);
// The threshold curve of the last ping (71,000 values; element 0 only in single mode).
const U8* S_DEPTH_pu8Threshold(void);
// The candidates of the last ping (at most 10) and their count.
const TARGETCANDIDATE* S_DEPTH_pGetLastCandidates(U32* pu32Count);
// Back to the state at program start (every beam unlocked, averages and rings empty).
void S_DEPTH_vReset(void);
