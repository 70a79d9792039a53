// The ping task's shared state: the loop, its cycles, the director and the scheduling helpers
// read and write these in the ping task's thread (setters of other tasks write single words).
#pragma once

#include <atomic>

#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "base/types.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/ping/u_ping.h"

extern BOOLEAN s_bSystemPinging;
extern BOOLEAN s_bBurnInMode;
extern BOOLEAN s_bSonarEnabled;
extern volatile BOOLEAN s_bInStandByMode;
extern volatile BOOLEAN s_bSystemPausePinging;
// The sources pinged: written by the ping task, read by the views' and other tasks' questions
// (T_N_PING_u32GetSourcesSelectedByLocal and the like), so read and written whole.
extern std::atomic<U32> s_u32LocalPingMask;
extern std::atomic<U32> s_u32ClientPingMask;
extern std::atomic<U32> s_u32NetworkPingMask;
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

// CHIRP band limits of one imaging source (kHz) and its CHIRP flags.
struct ImagingInfo {
  U32 u32Imaging262kHzLowLimit, u32Imaging262kHzUpperLimit;
  U32 u32Imaging455kHzLowLimit, u32Imaging455kHzUpperLimit;
  U32 u32Imaging800kHzLowLimit, u32Imaging800kHzUpperLimit;
  U32 u32Imaging1200kHzLowLimit, u32Imaging1200kHzUpperLimit;
  BOOLEAN bLocalChirpOn, bSourceChirpOn;
};
// CHIRP settings of the 2D source (kHz limits, type, gain, flags) and of both imaging sources.
struct ChirpInfo {
  U32 u32ChirpType;
  U32 u32LowFreqLowLimit, u32LowFreqUpperLimit;
  U32 u32MedFreqLowLimit, u32MedFreqUpperLimit;
  U32 u32HighFreqLowLimit, u32HighFreqUpperLimit;
  U32 u32High455FreqLowLimit, u32High455FreqUpperLimit;
  U32 u32ChirpGain;
  BOOLEAN bLocalChirpOn, bSourceChirpOn;
  ImagingInfo ImagingDI, ImagingSI;
};
extern ChirpInfo s_ChirpSettings;

// Cached settings the cycles of other transducers and the network side read.
extern U32 s_u32SIOrientation;          // "SSIO"/"YSIO"
extern U16 s_u16PPISectorStepFactor;    // "SSPS"/"YSPS"
extern U32 s_u32MaxDI;                  // "YMDI"
extern BOOLEAN s_bSelectImagingTvgView; // "SISF"
extern BOOLEAN s_bSIBackgroundPinging;  // "SSIA"/"YSIA"
extern U32 s_u32DelayAfterLFBeamMS;     // "SLFD"
extern float s_db_SideBeamRange;        // "SSSR"
extern BOOLEAN s_bPodIsBowMounted;      // "YBMT"
extern U32 s_u32WaterType;              // "YSWA": 0 fresh, 1 deep salt, 2 shallow salt
extern BOOLEAN s_bNeedSeekPing;         // playback direction changed: seek before the next ping
extern BOOLEAN s_bReverseScroll;
extern U32 s_u32ConeAngleSelection;     // "SICA"/"YICA"
extern BOOLEAN s_bPingMaskChanged;      // "ELPM" or "ECPM" changed since the imaging cycles looked
constexpr U32 WATER_SALT_DEEP = 1;


