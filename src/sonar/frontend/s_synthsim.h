// The sonar simulator: replay of the built-in simulation recording, and the synthetic lake
// scene that generates it.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"

// The built-in recording: a data file of ping records and an index of their offsets.
constexpr U32 SYNTHSIM_RECORD_HEAD = 23;  // bytes of a record before its samples
constexpr U32 SYNTHSIM_BUFFER = 16384;
constexpr U32 SYNTHSIM_COUNTS_PER_PASS = 7200;  // 144 s of 50 counts

// With a descriptor: the next recorded ping replayed into it, 0. Without: the scene depth of
// beam 1 at the current simulation count, metres.
float S_SYNTHSIM_fSynthesizeReturn(PING_DESCRIPTOR* pPing);
// The synthetic scene: with a descriptor a whole ping of beam 0-3 (2,048 samples at the
// descriptor's sample period); the scene depth in metres either way.
float fSynthesizeReturn(PING_DESCRIPTOR* pPing);
float fGetCurrentDepthAndHardness(BEAM Beam, U32 u32CurrentPingCount, U8* pu8Hardness, float* pfSlope);

typedef struct {
  U32 u32PingCount;
  float fDepth;
  U8 u8Size;
} SIM_FISH;
void vSearchAndAddFish(PING_DESCRIPTOR* pPing, U32 u32PrevPingCount, U32 u32CurrentPingCount, const SIM_FISH* pFishTable,
                       U32 u32TableLength);

// The simulation count (50 a second) and the clock behind it, for the generator and tests.
U32 S_SYNTHSIM_u32PingCount(void);
void S_SYNTHSIM_vResetClock(void);
// The clock seam: a function with the contract of L_TIMER_GetElapsed (milliseconds since the
// stamp, the stamp set to now); null restores L_TIMER_GetElapsed. The generator tool and the
// tests drive the simulation clock through it.
void S_SYNTHSIM_vSetElapsedSource(U32 (*pfGetElapsed)(U32* pu32Stamp));
// Closes the recording files; the next replay opens them again.
void S_SYNTHSIM_vCloseRecording(void);
// The replay seam: a function with the contract of S_SYNTHSIM_fSynthesizeReturn with a
// descriptor; null restores the recording. Tests whose pings need beams the built-in recording
// cannot hold give them through it.
void S_SYNTHSIM_vSetReplaySource(float (*pfReplay)(PING_DESCRIPTOR* pPing));

// A record head in the recording's byte order (big-endian), and back.
typedef struct {
  U8 u8Beam;
  U32 u32FrequencyHertz;
  S32 s32LongitudeMM;
  S32 s32LatitudeMM;
  U8 u8TransmitCycles;
  U8 u8TransmitPower;
  U32 u32NumberOfSamples;
  U32 u32SamplePeriodMicroSeconds;
} SYNTHSIM_RECORD_HEAD_FIELDS;
void S_SYNTHSIM_vPutHead(U8* pu8Out, const SYNTHSIM_RECORD_HEAD_FIELDS* pHead);
void S_SYNTHSIM_vGetHead(const U8* pu8In, SYNTHSIM_RECORD_HEAD_FIELDS* pHead);
