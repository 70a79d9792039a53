// The 2D zoom view: the selected 2D beam magnified on the left (window 1), the full range on
// the right (window 0) with a frame around the zoomed band (or, in bottom lock, a bracket),
// and the live strip at the right edge when chosen. Runs on the view task's thread.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

void T_N_HISTORY_vDrawZoomSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawZoomSonarFlasherSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// Where the parts of the view go for an unzoomed width U and a live-strip width w: the right
// part Z (full range and strip; 0 in layer 70), the zoomed window 0 .. R, the full-range window
// fullLeft .. fullRight, the strip from stripLeft. w is limited so that Z stays below 1020.
typedef struct tag_ZOOM_VIEW_GEOMETRY {
  S32 Z, R, fullLeft, fullRight, stripLeft, w, frameX, frameWidth;
} ZOOM_VIEW_GEOMETRY;
ZOOM_VIEW_GEOMETRY T_N_HISTORY_ZoomViewGeometry(U32 u32UnZoomedWidth, U32 u32LvsWidth, BOOLEAN bNoFullRange);
// The zoom frame over the full-range window: bottom y and height (clipped at y 0); FALSE when
// the zoomed band does not start above window 0's lower edge.
BOOLEAN T_N_HISTORY_bZoomFrame(U32 u32Upper0, U32 u32Lower0, U32 u32Upper1, U32 u32Lower1, S32* ps32Y, S32* ps32H);
// The bottom-lock marks: bracket bottom, zero line and bracket top (signed, y up) for window
// 0's samples, window 1's samples above and below the bottom, and the bottom sample.
void T_N_HISTORY_vBottomLockMarks(U32 u32Upper0, U32 u32Lower0, U32 u32Upper1, U32 u32Lower1, U32 u32Bottom,
                                  S32* ps32Yb, S32* ps32Y0, S32* ps32Yt);
