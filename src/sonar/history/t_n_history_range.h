// Depth ranges of the sonar windows (the automatic lower range, the displayed digits and
// samples, the zoom window's range, the split copy, the depth under the cursor) and what sits on
// a 2D pane: the ring picture, fish, depth lines and the depth scale.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "base/g_types.h"
#include "sonar/history/views/t_n_history_windows.h"

// The sample index of a depth: the two-way travel time in microseconds over the 26 us sample
// period, rounded, at the current speed of sound. Depths that are not finite or not above 0
// are sample 0; the result is capped at 0x7FFFFFFF.
U32 T_N_HISTORY_u32MetresToSamples(double dMetres);
// Metres in and out of the depth unit.
double T_N_HISTORY_dDigits(double dMetres, UNIT_TYPE units);
double T_N_HISTORY_dMetres(double dDigits, UNIT_TYPE units);

void vAutoSelectLowerDepthRange(void);
void vCalculateDisplayedDepthRanges(BOOLEAN bForceRecalculation);
void vSetupZoomRange(BOOLEAN bForceRecalculation);
void vSetSplitSonarRange(void);
void vUpdateCursorDepthHorizScroll(void);
// The lower displayed range window 0 shows now (metres).
float T_N_HISTORY_fCurrentDisplayedLowerRange(void);
// The depth unit of the pictures: SonarViewInfo's (the history task, under RES_S_INFO) and a
// copy read whole by other tasks' queries (the ping task's set depth).
void T_N_HISTORY_vSetDepthUnits(UNIT_TYPE units);
UNIT_TYPE T_N_HISTORY_eDepthUnits(void);
// Bottom tracking of the zoom window (TRUE at start).
void T_N_HISTORY_vSetTrackBottomZoom(BOOLEAN bTrack);
// The range functions' remembered values back to their start (tests).
void T_N_HISTORY_vResetRanges(void);
// The millisecond clock of the lower range's decay; null restores the system clock.
typedef U64 T_N_HISTORY_CLOCK(void);
void T_N_HISTORY_vSetRangeClock(T_N_HISTORY_CLOCK* pClock);

// Line k (0 the deepest) of N over U..L digits (U < L) on a pane of the given height and top
// offset: its value in tenths of the unit and its row (y up).
void T_N_HISTORY_vDepthLinePlace(U32 k, U32 N, U32 U, U32 L, U32 height, U32 top, U32* pv, S32* py);
// The label of a depth line at v tenths of the depth unit ("75", "1.5", "0.5").
void T_N_HISTORY_vDepthLineLabel(char* pcText, size_t size, U32 u32Tenths);

// Left x of the last upper scale box.
extern U32 s_u32ScaleBoxLeft;
extern BOOLEAN s_bSonarDoNotDisplayScale;

void vDrawSonarWindow(BITMAP* pBitmap, SONAR_WINDOW* pWindow, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                      UNIT_TYPE unitsDepth, U32 u32DepthLines, BOOLEAN bZadiZA, BOOLEAN bDrawScale);
void vDrawDepthScale(BITMAP* pBitmap, U32 u32LeftPixel, U32 u32RightPixel, U32 u32UpperDigits, U32 u32LowerDigits,
                     U32 u32Height, U32 u32TopOffset, BOOLEAN bManualFlag, BOOLEAN bSuppressDivider,
                     BOOLEAN bDrawOnLeft);
void vDrawDepthLines(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                     U32 u32TopOffset, U32 u32UpperDigits, U32 u32LowerDigits, BOOLEAN bDrawOnLeft);
void vDrawDepthLinesWhite(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel, U32 u32Height,
                          U32 u32TopOffset, U32 u32UpperDigits, U32 u32LowerDigits);
