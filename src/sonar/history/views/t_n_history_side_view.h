// The side-looking imaging picture of a pane: rows scroll down from the boat at the top, the
// left beam left of the centre line and the right beam right of it, with the side labels, the
// range numbers and side lines, the boat, the imaging zoom window and the frequency label.
// Runs on the view task's thread; windows are copied under RES_S_INFO, released before drawing.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

void T_N_HISTORY_vDrawVerticalScrollView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The geometry of a side-looking pane: left and right edge, bottom, height, top row and centre.
typedef struct tag_SIDE_PANE_GEOMETRY {
  S32 x0, xR, y0, H, T, C;
} SIDE_PANE_GEOMETRY;
SIDE_PANE_GEOMETRY T_N_HISTORY_SidePaneGeometry(const WINDOW_SPECIFICATION* psWindowSpec);
// The pane kind drawn and the active pane of the last horizontal-split side pane.
SPLIT_WINDOW_TYPE T_N_HISTORY_eHorizontalWindowSplit(void);
SPLIT_WINDOW_TYPE T_N_HISTORY_eHorizontalWindowActive(void);
// Size of the boat symbol at the top of the picture.
constexpr S32 SIDE_BOAT_WIDTH = 15, SIDE_BOAT_HEIGHT = 20;
