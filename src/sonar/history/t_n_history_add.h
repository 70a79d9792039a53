// The history's column adder: for each column a processed ping is worth, the beam's newest
// accumulated column goes into its column store, is resampled for every window showing the
// beam, mapped to colours and written into the rings and the blend windows; the fish history
// keeps in step. Afterwards the water-temperature chart and the depth ranges are updated and
// the view is signalled. Runs on the process task's thread.
#pragma once

#include <atomic>

#include "base/types.h"
#include "sonar/history/views/t_n_history_windows.h"

// The history module's state the adder reads (the history task and the playback support
// write it).
typedef struct tag_HISTORY_ADD_STATE {
  BOOLEAN bCursorActive;       // the history is frozen for the sonar cursor (set and read whole)
  BOOLEAN bEndFill;            // playback end fill: draw nothing, report progress
  BOOLEAN bWaitEndFillDone;    // the end fill has finished
  BOOLEAN bIsTrueDI;           // the transducer has its own down-looking beam
  BOOLEAN bTerrainMode;        // "SITM"
  BOOLEAN bDrawDepthLine;
  BOOLEAN bForceResample;      // set whole; taken (read and cleared at once) by the next column
  U32 u32NetworkPingMask;      // bit 0 2D, bit 1 down-looking, bit 2 side-looking
  U32 u32DaviDevuzavFilter;    // the down-looking imaging filter setting (0 off)
  U32 u32FishAlarmSize;
  float fCurrentDepth;         // metres
} HISTORY_ADD_STATE;
HISTORY_ADD_STATE* T_N_HISTORY_pAddState(void);
// The flags the history task sets (bTerrainMode, bDrawDepthLine, bCursorActive, bForceResample)
// are read by the view task's redraw and the process task's adder: each is one byte, set and
// read whole.
inline void T_N_HISTORY_vSetAddFlag(BOOLEAN& flag, BOOLEAN value) {
  std::atomic_ref<BOOLEAN>(flag).store(value, std::memory_order_relaxed);
}
inline BOOLEAN T_N_HISTORY_bAddFlag(BOOLEAN& flag) { return std::atomic_ref<BOOLEAN>(flag).load(std::memory_order_relaxed); }
// The main and zoom colour columns of the beams in the mask (bit b: beam b, 0-4) back to
// BackGroundColor.
void T_N_HISTORY_vClearColorColumns(U32 u32BeamMask);

// The water-temperature chart: 1024 readings, newest first (-300 none), and its band.
constexpr U32 TEMPERATURE_READINGS = 1024;
constexpr float TEMPERATURE_NONE = -300.0f;
extern float fTemperatureReading[TEMPERATURE_READINGS];
extern float fMinTemperatureReading;
extern float fMaxTemperatureReading;
extern U32 u32TemperatureRange;
extern BOOLEAN bInitialTemperatureCycle;

// Adds u32NumColumns columns of Beam (0-4; others add nothing but still update the chart and
// ranges). The transducer is not used. Holds RES_S_INFO throughout, so that a lay-out of the
// windows (vSetupSonarWindows) comes between two adds, never inside one.
void T_N_HISTORY_vAddColumns(U32 u32NumColumns, U8 Beam, U8 u8Transducer);

// The neighbours' final names (their own modules).
void vAutoSelectLowerDepthRange(void);
void vCalculateDisplayedDepthRanges(BOOLEAN bForce);
void vSetSideBeamRange(BOOLEAN bForce);
void vSetupZoomRange(BOOLEAN bForce);
void S_ZADIZA_vAddFishTargetListToHistory(FISH_TARGET_HISTORY* pHistory, FISH_TARGET_LIST* pList);
void S_ZADIZA_vAddEmptyFishTargetListToHistory(FISH_TARGET_HISTORY* pHistory);
void S_ZADIZA_vDuplicateFishTargetListInHistory(FISH_TARGET_HISTORY* pHistory);
void S_ZADIZA_vCheckAlarm(FISH_TARGET_HISTORY* pHistory, U32 u32FishAlarmSize);
void T_N_PROCESS_vUpdateDepthInDatabase(float fDepthMetres);
void T_MMC_vSetEndFillDone(void);
