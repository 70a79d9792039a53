// The full-screen update of a sonar window: the last W columns of its ring rebuilt from the
// column stores, one stored ping per column, so that a new range, grey table or layout shows
// at once instead of scrolling in. Runs in the view task.
#pragma once

#include "base/types.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/views/t_n_history_windows.h"

// H rows per column (bounded by the ring and 1024), W columns (bounded by the ring width; the
// ring width in reverse scroll). Beams above 6 and windows without a ring return at once. The
// rebuild stops at the next multiple of 16 columns once the view changed.
void vTotalScreenUpdate(SONAR_WINDOW* pSonarWindow, U32 u32ScreenHeight, U32 u32Width, POST_PROCESS_MODE BottomView,
                        BOOLEAN bBottomLockZoom);

// The grey table of a window's beam for the transducers in use.
const GRAYSCALE_TABLE* T_N_HISTORY_pRebuildTable(BEAM Beam);
// The side-looking and down-looking filter settings the rebuild reads (0 off).
void T_N_HISTORY_vSetRebuildFilters(U32 u32SideScanFilter, U32 u32NadiviewFilter);
// The view-change poll of the rebuild; null restores the view task's.
typedef BOOLEAN T_N_HISTORY_VIEW_CHANGED(void);
void T_N_HISTORY_vSetViewChangedPoll(T_N_HISTORY_VIEW_CHANGED* pPoll);
