// Sonar playback: in the playback run state a task of its own ("PINGRECORDREADTASK") reads the
// recorded pings of every beam of a recording in time order, paces them by their time stamps
// (or faster, slower, backwards), fills descriptors from the ping pool and hands them to the
// ping director like live pings. The recorded position, heading, speed and time go to the
// data store. Also the readouts shared by recording and playback. The recording is card data:
// every read is bounded by the files, a bad record is skipped.
#pragma once

#include <cstdio>

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/record/playback_mode.h"
#include "sonar/ping/t_n_ping_director.h"

// Results of T_MMC_u32ReadPingFromMMC.
constexpr U32 PLAYBACK_READ_NONE = 0;      // no ping: wait *ps32PingDelayMs
constexpr U32 PLAYBACK_READ_PING = 1;      // a ping in the descriptor
constexpr U32 PLAYBACK_READ_BEAM_END = 2;  // the current beam has no further record
constexpr U32 PLAYBACK_READ_BLANK = 238;   // a blank ping of pPing->Beam

constexpr U32 PLAYBACK_BEAMS = 5;
constexpr U32 PLAYBACK_PINGING_COUNT = 12;  // pings a beam stays in "CSBP" without a ping

// Opens (TRUE and the header file's name) or closes (FALSE) the recording to play.
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpenFile, const char* pFilename);
U32 T_MMC_u32ReadPingFromMMC(PING_DESCRIPTOR* pPing, S32* ps32PingDelayMs, PLAYBACK_MODE_TYPE ePlaybackMode,
                             BOOLEAN* pbNeedSeekPing);
// Mode 0: at the start, or at the given time stamps (five, one per beam; null: none); mode 2:
// at the end.
void T_MMC_vSetFilePosition(S32* ps32TimeStamps, int mode, PLAYBACK_MODE_TYPE ePlaybackMode);
void T_MMC_vSeekPingsInPlaybackFile(U32* pu32TimeStampMs);
void T_MMC_vSetPlaybackTransducer(PING_DESCRIPTOR* pPing, BOOLEAN bReset);
void T_MMC_vUpdateViewParameters(PING_DESCRIPTOR* pPing, PLAYBACK_MODE_TYPE ePlaybackMode);
void T_MMC_vCleanupDatabaseAfterPlayback(void);
void T_MMC_vSetEndFillDone(void);
// The beam to read next (the current beam in the paused, begin and end modes).
S32 T_MMC_s32FindNextBeam(PLAYBACK_MODE_TYPE ePlaybackMode);
// Reads one record at the file's position into the descriptor: 1 a ping, 0 a ping skipped by
// the fast modes, -1 an error record (wrong magic, ends early, a beam above 4, a sample period
// of 0). The descriptor's sample buffer holds PING_MAX_SAMPLES.
S32 T_MMC_s32ParsePing(FILE* pSon, PING_DESCRIPTOR* pPing, PLAYBACK_MODE_TYPE ePlaybackMode);

// The playback task.
void T_READ_RECORD_PINGDATA_vMain(void);
void T_N_PING_vRecordPlayback(void);
// The task's beam mask after a read of result u32Result for the beam (results 1, 238 and 2
// change it); writes "CSBP" when it changed and, when no beam is pinging after a result 2,
// "CPSP" = PLAYBACK_MODE_PAUSED_END. TRUE when that end was reached.
BOOLEAN T_N_PING_bPlaybackBeamMask(U32 u32Result, BEAM Beam);
// Back to the start: files closed, every state cleared (tests, tools).
void T_MMC_vResetPlayback(void);

