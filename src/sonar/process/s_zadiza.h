// Fish identification: the echoes between the surface clutter and the bottom that look like fish,
// sized by the table of the beam, frequency, transducer and water type; merging and copying of
// fish lists; the fish history ring, its linking of one fish across columns, and the fish alarm.
#pragma once

#include "base/types.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/process/s_depth_candidates.h"
#include "sonar/process/s_depthalgorithms.h"
#include "sonar/process/s_tvg.h"

// Small, medium and large thresholds of one sensitivity row.
typedef struct {
  U8 u8Small;
  U8 u8Medium;
  U8 u8Large;
} FISH_SIZE_THRESHOLD;

constexpr U32 FISH_SENSITIVITY_ROWS = 11;

typedef struct {
  U8 u8MaxPeak;
  FISH_SIZE_THRESHOLD Table[FISH_SENSITIVITY_ROWS];
} FISH_SIZING_TABLE;

// The accepted echoes of one ping before sorting.
constexpr U32 MAX_POTENTIAL_FISH_TARGETS = 12;
typedef struct {
  U8 u8NumberOfTargets;
  FISH_TARGET target[MAX_POTENTIAL_FISH_TARGETS];
} POTENTIAL_FISH_TARGET_LIST;

enum FISH_SIZE : U8 { FISH_SIZE_SMALL = 0, FISH_SIZE_MEDIUM = 1, FISH_SIZE_LARGE = 2 };

// Fish alarm setting: off, any size, medium and large, large only.
enum FISH_SIZE_ALARM : U32 {
  FISH_SIZE_ALARM_OFF = 0,
  FISH_SIZE_ALARM_SML = 1,
  FISH_SIZE_ALARM_ML = 2,
  FISH_SIZE_ALARM_L = 3,
};

extern const FISH_SIZING_TABLE FishThresholdTable50kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable50kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzSaltTransducer11;
extern const FISH_SIZING_TABLE FishThresholdTable83kHzFreshTransducer11;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzSalt;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzFresh;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzSaltTransducer11;
extern const FISH_SIZING_TABLE FishThresholdTable200kHzFreshTransducer11;
extern const FISH_SIZING_TABLE FishThresholdTable455kHzSaltSide3;
extern const FISH_SIZING_TABLE FishThresholdTable455kHzFreshSide3;
extern const FISH_SIZING_TABLE FishThresholdTable455kHzSaltImaging;
extern const FISH_SIZING_TABLE FishThresholdTable455kHzFreshImaging;
extern const SLOPETESTVALUE FishSlopeTestValues[4];

// The sizing table for a beam (0-4) and water type with the current transducers and the
// low-frequency beam frequency; NULL for any other beam.
const FISH_SIZING_TABLE* S_ZADIZA_pGetSizingTable(BEAM beam, WATER_TYPE eWaterType);

// Half a foot of depth in 26 us samples at the current speed of sound.
U32 S_ZADIZA_u32HalfFootSamples(void);

// The fish of one ping, strongest first, at most 6. A beam above 4, a sample period of 0 or a
// ping without samples gives none; sensitivities above 10 use row 10.
void S_ZADIZA_vScanForFish(FISH_TARGET_LIST* pFishTargetList, PING_DESCRIPTOR* pReturn, WATER_TYPE eWaterType,
                           U8 u8FishSensitivity);
// Ordering by peak, larger first.
int iCompareTargets(const void* pA, const void* pB);
void S_ZADIZA_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish, FISH_TARGET_LIST* pNewFish);
void S_ZADIZA_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, FISH_TARGET_LIST* pSource);

// The fish history ring.
void S_ZADIZA_vInitialiseHistory(FISH_TARGET_HISTORY* pHistory);
void S_ZADIZA_vSetReverseScroll(BOOLEAN bState);
// The direction of the ring steps (read under RES_ZADIZA).
BOOLEAN S_ZADIZA_bReverseScroll(void);
void S_ZADIZA_vAddFishTargetListToHistory(FISH_TARGET_HISTORY* pHistory, FISH_TARGET_LIST* pList);
void S_ZADIZA_vDuplicateFishTargetListInHistory(FISH_TARGET_HISTORY* pHistory);
void S_ZADIZA_vAddEmptyFishTargetListToHistory(FISH_TARGET_HISTORY* pHistory);
void S_ZADIZA_vCheckAlarm(FISH_TARGET_HISTORY* pHistory, U32 u32FishAlarmSize);

// The fish symbols: per beam (0-4) small, medium and large; beam 4 has none.
#include "gfx/image/g_image_types.h"
#include "base/g_types.h"
#include "sonar/history/s_tsu.h"
extern const ICON* const FishIconsHorizontal[5][3];
extern const ICON* const FishIconsVertical[5][3];
// The label box of a fish with its depth: colour (RGB565) and alpha vector.
constexpr COLOR FISH_LABEL_BOX_COLOR = 14856;
constexpr U32 FISH_LABEL_ALPHA_VECTOR = 3355443;

// The fish of the history columns between NewestColumn and OldestColumn (screen columns, one per
// ring column, newest first) whose depth lies strictly between the upper and lower samples,
// mapped onto the rows TopPixel (upper) to BottomPixel (lower); fish marked for it carry their
// depth in DepthUnits. bSlanted lowers the rows by one pixel per column from the column span.
void S_ZADIZA_vDrawStandardFishHistory(BITMAP* pBmp, FISH_TARGET_HISTORY* pTargetHistory, S32 OldestColumn,
                                       S32 NewestColumn, S32 BottomPixel, S32 TopPixel, U32 u32UpperSamples,
                                       U32 u32LowerSamples, UNIT_TYPE DepthUnits, COLOR NumberColor,
                                       BOOLEAN bSlanted);
// The bottom-locked window (u32DisplayHeight rows at the top of the 600-row screen): each fish
// placed by its distance from the column's smoothed bottom, labels giving its height above it.
void S_ZADIZA_vDrawBottomLockFishHistory(BITMAP* pBmp, FISH_TARGET_HISTORY* pTargetHistory, FULL_SCREEN_TSU* pTSUStore,
                                         S32 LeftHandEdgePixel, S32 RightHandEdgePixel, U32 u32DisplayHeight,
                                         U32 u32UpperSamples, U32 u32LowerSamples, UNIT_TYPE DepthUnits,
                                         COLOR NumberColor);
// The vertically scrolling side-looking view: one row per column, depth across the width
// between the two corners; the Broadcan layout draws only each column's first fish, medium.
void S_ZADIZA_vDrawVerticalFishHistory(FISH_TARGET_HISTORY* pTargetHistory, BITMAP* pBmp, POINT* pDeepestOldest,
                                       POINT* pShallowestYoungest, U32 u32LowerSamples, UNIT_TYPE DepthUnits,
                                       BOOLEAN bBroadcanActive);
// The text of a fish label for a depth in metres shown in the unit ("%.1f" below 9.95, else
// "%.0f"); at most size - 1 characters.
void S_ZADIZA_vFishLabel(char* pcText, size_t size, double dMetres, UNIT_TYPE DepthUnits);
