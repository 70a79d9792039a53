// The ping task's shared state: the loop, its cycles, the director and the scheduling helpers
// read and write these in the ping task's thread (setters of other tasks write single words).
#pragma once

#include "core/h_database.h"
#include "core/t_startup.h"
#include "core/types.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"

extern BOOLEAN s_bSystemPinging;
extern BOOLEAN s_bBurnInMode;
extern BOOLEAN s_bSonarEnabled;
extern volatile BOOLEAN s_bInStandByMode;
extern volatile BOOLEAN s_bSystemPausePinging;
extern U32 s_u32LocalPingMask;
extern U32 s_u32ClientPingMask;
extern U32 s_u32NetworkPingMask;
extern U32 s_db_TransducerSelect;
extern U32 s_u32MSSState;
extern U32 s_u32SweepMode;
extern BOOLEAN s_bSimulateCoprocessor;
extern BOOLEAN s_bZeroAllPingDataBeforeSending;
extern BOOLEAN s_bSwitchToLocalPing;
extern BOOLEAN s_bPing2DNoDI;
extern BOOLEAN s_bRecordingActive;
extern U32 s_u32PlaybackMode;
extern U32 s_u32MaxPingsPerSecond;
extern BOOLEAN s_bSelectTvgView;
extern BOOLEAN s_bAutoDepthRange;
extern float s_db_MaximumDepthToPing;
extern UNIT_TYPE s_unitsDepth;  // depth units ("SUDP")
extern U32 s_u32TransmitPowerSetting;   // 0 automatic
extern U32 s_u32TransmitCyclesSetting;  // 0 automatic
extern U32 s_u32SelectedBeam;           // 255 none
extern BOOLEAN s_bChirp2DOn;
extern BOOLEAN s_bJiggingModeOn;
extern U32 s_u32NoiseFilterValue;
extern float s_fNetworkActualDepthToPing;
extern float s_fNetworkActualDepthToListen;
extern BOOLEAN s_bClientRegistered;  // the network destination table has a first entry
extern U32 s_u32TimeStampOfLastPing;  // ms clock of the last cycle (pings-per-second limit)


#define PING_SEAMS (*T_N_PING_pSeams())
