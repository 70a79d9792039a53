// The ring pictures: one column written per ping at a moving position, never shifted; the
// ring is unrolled onto the screen with the newest column at one edge.
#pragma once

#include "core/types.h"
#include "sonar/history/t_n_history_windows.h"

// TRUE while a recording plays backwards: rings then fill in falling column order.
void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverse);

// Writes one column at the ring's next free column: pNewColumn[0] at row u32UpperPixel down to
// pNewColumn[upper - lower] at row u32LowerPixel (y up); the rest of the column takes
// BackGroundColor. Rows beyond the ring are not written. Takes RES_HISTORY.
void vDrawColumnInHistory(const COLOR* pNewColumn, SONAR_HISTORY* pHistory, U32 u32UpperPixel, U32 u32LowerPixel);
// Repeats the newest column at the next free column. Takes RES_HISTORY.
void vDuplicateColumnInHistory(SONAR_HISTORY* pHistory);
// Unrolls a horizontal ring into pBmp: u32DestinationWidthInPixels columns, the newest at
// x = u32XOffset, older ones to its left. A width of 0 or an offset below width - 1 ends the
// process ("Invalid Columns/Offset"). Takes RES_HISTORY.
void vCopyHistoryToBitmap(BITMAP* pBmp, SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels, U32 u32XOffset);
