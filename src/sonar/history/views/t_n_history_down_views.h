// The down-looking imaging pictures: the full-screen view, the imaging pane of the split
// views, the lower pane of the imaging-over-imaging views, 2D and imaging stacked or side by
// side in one pane, and the chart combinations with side-looking imaging. Same frame pattern
// as the 2D views (windows copied under RES_S_INFO, rebuilt on a set trigger, drawn without
// the lock); every callback draws inside its pane only.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

void T_N_HISTORY_vDrawDaviDevuzav(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawDaviDevuzavSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawDaviDevuzavHalfHorizontal(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawSplit2DAndDaviDevuzav(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawDaviDevuzavSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawSidescanSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawSidescanDaviDevuzavSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The middle of the 2D-beside-imaging pane: (right - left) / 2 + x origin / 2.
S32 T_N_HISTORY_s32SplitMiddle(S32 s32ClipLeft, S32 s32ClipRight, U32 u32XOrigin);
