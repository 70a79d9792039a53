// The process task ("PROCESSTASK", mailbox M_PROCESS): turns every filled ping descriptor
// (local, networked, played back or simulated) into display data. Per ping it records the raw
// ping, filters it, applies TVG, shifts it by the depth offset, finds and publishes the depth,
// finds fish, feeds the live-charting bottom model, fills the beam's accumulator, returns the
// descriptor to Q_PING and paces the history columns. The service clock, the card's error
// message and the live chart's bottom model are reached through SONAR_SEAMS.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/process/t_n_process_road.h"

// Playback modes of "CPSP" and CMD_ID_NEW_PLAYBACK_STATE.
constexpr U32 PROCESS_PLAYBACK_MODE_END_FILL = 12;

// The neighbours' own names (their modules).
void T_MMC_vSaveRawDataToMMC(PING_DESCRIPTOR* pPing);
BOOLEAN T_MMC_bOpenSonarMMCFiles(void);
void T_MMC_vCloseSonarMMCFiles(BOOLEAN bRemove);
void T_MMC_vSeekPingsInPlaybackFile(U32* pu32TimeStampMs);
void T_N_HISTORY_vPrepareForPlayback(void);
void T_N_HISTORY_vProcessPPISonar(S32 s32Position, BEAM Beam, U32 u32Step, BOOLEAN bClockwise);
void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverse, BOOLEAN bEndFill);
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverse, S32* ps32TimeStamps);
void InvalidBtData(void);
void BTUpdate(PING_DESCRIPTOR* pPing, float fDepthMetres, U32 u32WaterType);
void SetBTGain(S32 s32GainDb);

// The task's settings and state (file statics of the task; tests read them).
struct T_N_PROCESS_STATE {
  U32 u32SystemState;            // "CCST"
  U32 u32PlaybackMode;           // "CPSP" and CMD_ID_NEW_PLAYBACK_STATE
  BOOLEAN bPrepareForPlayback;   // cleared at the first played ping with a ping index
  BOOLEAN bReverseScroll;
  BOOLEAN bSonarEnabled;         // "ISEN"
  BOOLEAN bRecordSonarActive;    // "CSRE"
  U32 u32SupportedBeams;
  U32 u32NoiseFilterValue;       // "YSNF"
  U32 u32Selected2DTransducer;   // "YST1"
  BOOLEAN bUseEnergyAboveThreshold;
  U32 u32SideScanFilter;         // "SSSL"
  U32 u32WaterType;              // "YSWA"
  U32 u32FishSensitivity;        // "YSFS"
  FISH_CUTOFFS CutOffs;          // "SSN5", "SSN8", "SSN2", "SSN4"
  float fDepthAlarm;             // "YSDA"
  BOOLEAN bSelectTvgView;        // "YTVG"
  BOOLEAN bSelectImagingTvgView; // "YISF"
  BOOLEAN bExpAverageSelect;     // "SEAS"
  U32 u32ExpAverageFactor;       // "SEAF"
  BOOLEAN bJiggingModeOn;        // "YJIG"
  U32 u32DigitalDepthSource;     // "SDDS"
  U32 u32BeamSelected;           // "YSSV" / "YCFT"
  FOURCHARID fcidDIFreq;         // "YDIF": "SSF3", "SSF4" or "SSF5"
  float fLowerDepth;             // "YSLD", metres
  S32 s32CurrentView;            // "CVEW"
  U32 u32SonarNetworkElementSelect;  // "ENPM"
  U32 u32MSSState;               // "YMSS" / "MSSS"
  U32 u32MSSSweepState;          // "YSPL"
  BOOLEAN bTerrainMode;          // "SITM"
  S32 s32BTGain;                 // "SACG"
  BOOLEAN bSourceChirpOn;        // "YCFE"
  U32 u32ChirpType;
  U32 au32ThresholdCntForExpAvg[5];
  float afPlaybackDepth[5];      // reverse playback: the newest depth of each beam
  U32 au32LastPeriod[64];        // the ping-rate ring, ms
  U32 u32PeriodSum;
  U32 u32NextPeriod;
  U64 u64LastPingMs;
  BOOLEAN bPingRateStarted;
};
const T_N_PROCESS_STATE* T_N_PROCESS_pGetState(void);

void T_N_PROCESS_vMain(void);

// The task's parts, for tests and tools that drive them without the task's thread.
// Start-up steps 1-4: pacing reset, items, accumulators, alarms, supported beams, depth choice.
void T_N_PROCESS_vStart(void);
// The task's settings (vRegisterDatabaseItems): defaults at priority 15, or 2 when forced.
void T_N_PROCESS_vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults);
// One message of the mailbox (disposed afterwards); FALSE after CMD_ID_SHUTDOWN, when the
// mailbox has been drained.
BOOLEAN T_N_PROCESS_bHandleMessage(void* pMessage);
void T_N_PROCESS_vHandleNewData(const MESSAGE_NEW_DATA* pMessage);
void T_N_PROCESS_vSetPlaybackMode(U32 u32NewMode);
// The per-ping road of CMD_ID_SONAR_PROCESS_PING: the descriptor is back in Q_PING on return.
void T_N_PROCESS_vProcessPing(PING_DESCRIPTOR* pPing);
// vProcessRawSonar: filter, TVG, depth offset, noise removal, depth, ping rate, fish and the
// accumulator for one ping (the road calls it for pings with transmit cycles).
void T_N_PROCESS_vProcessRawSonar(PING_DESCRIPTOR* pPing);
// The fish list and depth offset shift of the last processed ping (tools and tests).
const FISH_TARGET_LIST* T_N_PROCESS_pLastFishList(void);
S32 T_N_PROCESS_s32LastOffsetShift(void);
// The last processed ping's own depth in metres (its beam's reading before the choice between
// the beams; 0 when it had none).
float T_N_PROCESS_fLastBeamDepth(void);
// The display TVG copy of the last ping (PING_MAX_SAMPLES bytes).
const U8* T_N_PROCESS_pu8DisplayTvg(void);
// Every state back to the start of the program, the seams to the product's (tests).
void T_N_PROCESS_vResetForTest(void);
