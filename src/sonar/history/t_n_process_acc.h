// The return accumulators: the hand-over of processed pings from the process task to the sonar
// history. Pings that arrive between two history columns merge by per-sample maximum into the
// filling half of their beam's accumulator; the history reads one column at a time, which
// swaps the halves. The newest ping's own samples stay for the live data window, and a sector
// store keeps them per 360 sweep step.
#pragma once

#include "base/types.h"
#include "sonar/history/s_tsu.h"
#include "sonar/history/t_n_history_neighbours.h"
#include "sonar/ping/ping_descriptor.h"

constexpr U32 ACCUMULATOR_BEAMS = 5;      // the acquired beams 0-4
constexpr U32 MSS_SECTOR_COLUMNS = 1600;  // sweep steps per turn
constexpr U32 ACC_FILTER_RING_BYTES = 3072;

typedef enum tag_ACCUMULATOR_STATUS : U32 {
  ACCUMULATOR_HAD_NO_DATA = 0,
  ACCUMULATOR_HAD_NEW_DATA = 1,
  ACCUMULATOR_HAD_NO_NEW_DATA = 2,
} ACCUMULATOR_STATUS;

typedef struct tag_RETURN_ACCUMULATOR {
  U8 pu8Data[2][PING_MAX_SAMPLES];  // the two halves
  U32 u32NumberOfSamples[2];        // 0: half empty
  BOOLEAN bNoiseTooHigh[2];
  SONAR_PING_LOCATION Location;
  float fDepthMetres;
  U32 u32DepthInSamples;
  U32 u32SmoothedDepthInSamples;
  U8 u8Use;  // the half being filled (0 or 1)
  U8 pu8LvsData[PING_MAX_SAMPLES];
  U32 u32LvsSamples;
  FISH_TARGET_LIST FishTargetList;
  U32 u32TimeStamp;  // of the first ping since the last read
  U32 u32PingIndex;  // of the first ping since the last read
  RESOURCE Resource;
} RETURN_ACCUMULATOR;

extern RETURN_ACCUMULATOR (&Accumulator)[ACCUMULATOR_BEAMS];

// Start of the process task: every accumulator empty, use index 0, each with its beam's lock.
void vInitializeAccumulators(void);

// Merges a processed ping into its beam's filling half: per-sample maximum over the common
// part, the ping's own samples beyond it; the live data become the ping's samples. The display
// samples are pu8DisplayData, or the ping's TVG samples when that is nullptr. A beam above 4
// is refused; at most 71000 samples are placed.
void vPlaceInAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn, FISH_TARGET_LIST* pFishTargetList,
                         const U8* pu8DisplayData = nullptr);
// Replaces the filling half and the live data with the ping's TVG samples (imaging pings that
// are not merged). Same bounds as the merge.
void vOverwriteAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn);

// One history column of a beam: fills the column store (when given) from the newest completed
// column and resamples it into every destination given; see the status values. A beam above 4
// answers ACCUMULATOR_HAD_NO_DATA and writes nothing.
ACCUMULATOR_STATUS T_N_PROCESS_eGetDataForDisplay(
    BEAM Beam, TSU_STORE_COLUMN* pTsuStore, U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
    U8* pu8ZoomDestination, U32 u32ZoomInputOffset, U32 u32ZoomInputSamplesToUse, U8* pu8DaviDevuzavDestination,
    U32 u32DaviDevuzavInputOffset, U32 u32DaviDevuzavInputSamplesToUse, FISH_TARGET_LIST* pFishTargetList,
    U32 u32SizeOfDisplayDestination, U32 u32SizeOfZoomDestination, U32 u32SizeOfDaviDevuzavDestination,
    BOOLEAN bForceResample, BOOLEAN* pbNoiseTooHigh, U8* pu8LowerDisplayDestination,
    U32 u32SizeOfLowerDisplayDestination, U8* pu8UpperDisplayDestination, U32 u32SizeOfUpperDisplayDestination);

// The newest ping's samples from an offset, resampled into the destination (nothing for a
// nullptr destination or a beam above 4).
void T_N_PROCESS_vGetLvsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                       U32 u32InputSamplesToUse, U32 u32SizeOfDestination);

// The 360 sector store (under RES_MSS): the refresh resamples the beam's live data like the
// live read and keeps them as sector column u32column; the fetch resamples a kept column.
// Both do nothing for a nullptr destination, a beam above 4 or a column outside 0-1599.
void T_N_PROCESS_vRefreshMssLvsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                              U32 u32InputSamplesToUse, U32 u32SizeOfDestination, U32 u32column);
void T_N_PROCESS_vFetchMssLvsDataForDisplay(U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
                                            U32 u32SizeOfDestination, U32 u32column);
// Zeroes every sector column; the sample counts stay.
void T_N_PROCESS_vClearMssBuffer(void);
// Columns the last clear zeroed: those written since the clear before it.
U32 T_N_PROCESS_u32MssColumnsCleared(void);
// Samples kept for a sector column (0 outside 0-1599).
U32 T_N_PROCESS_u32MssSamples(U32 u32column);

// Empties every accumulator's halves, position, depths, fish list, time stamp and ping index;
// the use index, the sample bytes and the live data stay.
void T_N_PROCESS_vClearAllAccumulators(void);
U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM Beam);
// A blank ping: both halves empty, use index 0, fish list, time stamp and ping index cleared;
// the sample bytes and live data stay. A beam above 4 is ignored.
void T_N_PROCESS_vEmptyAccumulator(BEAM Beam);
