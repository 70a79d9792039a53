// The ring pictures: one column written per ping at a moving position, never shifted; the
// ring is unrolled onto the screen with the newest column at one edge.
#pragma once

#include "base/types.h"
#include "sonar/history/views/t_n_history_windows.h"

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
void vCopyHistoryToBitmap(BITMAP* pBmp, const SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels, U32 u32XOffset);

// The ring's column at its next free column, without moving it (the caller holds RES_HISTORY):
// every row filled with a colour, and the entry k rows from the top (nullptr beyond the ring).
void T_N_HISTORY_vFillNextColumn(SONAR_HISTORY* pHistory, COLOR colour);
COLOR* T_N_HISTORY_pcolNextColumnEntry(SONAR_HISTORY* pHistory, U32 u32Row);
// Moves the next free column one step by the ring rule (the caller holds RES_HISTORY).
void T_N_HISTORY_vAdvanceColumn(SONAR_HISTORY* pHistory);
BOOLEAN T_N_HISTORY_bReverseScroll(void);

typedef enum tag_DRAW_HISTORY : U32 {
  DRAW_HISTORY_ONLY_OLDEST_STRIP = 0,  // the 4 oldest rows
  DRAW_HISTORY_EXCEPT_OLDEST_STRIP = 1,
  DRAW_HISTORY_FULL = 2,
} DRAW_HISTORY;

// The history's copies the generic unroll reads (written by the history task): whether the
// 360 unit stands in as the side-looking source, whether it is deployed and its sweep status
// (2 sweeping), and whether the side panes show terrain with both sides.
void T_N_HISTORY_vSetSweepStandIn(BOOLEAN bUsedAsSide, BOOLEAN bDeployed, U32 u32SweepStatus);
void T_N_HISTORY_vSetTerrainBothSides(BOOLEAN bTerrainBothSides);
BOOLEAN T_N_HISTORY_bSweepingUsedAsSide(void);

// Unrolls a ring into the rectangle spanned by the two corners (y up) of pBmp: the newest ping
// at the shallow-young corner, the oldest at the deep-old corner. Vertical rings (side panes):
// one ring column per screen row, newest at the shallow corner's row, samples laid out from the
// shallow corner's x (so a left pane is mirrored). Horizontal rings: one ring column per x,
// rows one to one. Only the orientation with the newest at the top is drawn. The caller holds
// RES_HISTORY.
void vCopyHistoryToBitmapGeneric(BITMAP* pBmp, const BITMAP* pRing, U16 u16NextFreeColumn, BOOLEAN bVertical,
                                 const POINT* pDeepOldest, const POINT* pShallowYoungest, DRAW_HISTORY eDrawHistory);
