// Drawing helpers the imaging and zoom panes share: the pane's clip (set for the frame and
// restored after it), boxes and lines in colour-table entries, labels in the 14-, 17- and
// 21-point faces, the pane rule that tells whether a pane holds the cursor, and the unrolling
// of a ring under its resource.
#pragma once

#include "base/types.h"
#include "gfx/text/g_truetype.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/views/t_n_history_windows.h"

// Clips the bitmap to a rectangle (within the bitmap) for its lifetime; the old clip comes back.
class T_N_HISTORY_PaneClip {
 public:
  T_N_HISTORY_PaneClip(BITMAP* pBitmap, const WINDOW_LOCATION& pane);
  ~T_N_HISTORY_PaneClip();
  T_N_HISTORY_PaneClip(const T_N_HISTORY_PaneClip&) = delete;
  T_N_HISTORY_PaneClip& operator=(const T_N_HISTORY_PaneClip&) = delete;

 private:
  BITMAP* m_pBitmap;
  S32 m_l, m_t, m_r, m_b;
};

COLOR T_N_HISTORY_colEntry(U32 u32Entry);
// A filled box (nothing for a width or height that is not positive).
void T_N_HISTORY_vBox(BITMAP* pBitmap, S32 x, S32 y, S32 w, S32 h, COLOR c);
void T_N_HISTORY_vVLine(BITMAP* pBitmap, S32 x, S32 y0, S32 y1, COLOR c);
void T_N_HISTORY_vHLine(BITMAP* pBitmap, S32 x0, S32 x1, S32 y, COLOR c);
// The label faces: 14, 17 or 21 points (the 16-bit face in the wide languages).
const FONT_DEF* T_N_HISTORY_pFont(U32 u32Points);
void T_N_HISTORY_vText(BITMAP* pBitmap, const char* pcText, S32 x, S32 y, COLOR c, const FONT_DEF* pFont);
U32 T_N_HISTORY_u32TextWidth(const char* pcText, const FONT_DEF* pFont);
// The pane rule of the 2D split pane: a full pane, the left pane while it (or, in the
// side-plus-side view, the right one) is active, the right pane while it is active.
BOOLEAN T_N_HISTORY_bPaneHoldsCursor(const WINDOW_SPECIFICATION* psWindowSpec);
// Unrolls a window's ring between two corners under the ring's resource.
void T_N_HISTORY_vCopyRing(BITMAP* pBitmap, const SONAR_WINDOW& w, S32 xDeep, S32 yDeep, S32 xShallow, S32 yShallow,
                           DRAW_HISTORY eDraw);
// The lowest row a label standing at the bottom of a pane (bottom row s32Bottom, columns s32X0 to
// s32X1 - 1) starts at: the pane's bottom, above the man-overboard bar while it is drawn, and
// above the status banner's box while the banner is on (in both phases of its blinking) where the
// label's columns meet the box. A label higher up the screen keeps its row.
S32 T_N_HISTORY_s32LabelFloor(S32 s32Bottom, S32 s32X0, S32 s32X1);
// What the labels at the bottom of the panes draw, for the tests: the kind of label and its box
// (lower-left corner, width and height; the text inside it included).
enum T_N_HISTORY_LABEL {
  T_N_HISTORY_LABEL_FREQUENCY,
  T_N_HISTORY_LABEL_LOWER_DEPTH,
  T_N_HISTORY_LABEL_RANGE,
  T_N_HISTORY_LABEL_DEPTH_LINE  // the label of a depth line (anywhere up the pane)
};
typedef void (*T_N_HISTORY_LABEL_OBSERVER)(T_N_HISTORY_LABEL eKind, S32 x, S32 y, S32 w, S32 h);
void T_N_HISTORY_vSetLabelObserver(T_N_HISTORY_LABEL_OBSERVER pfn);
void T_N_HISTORY_vReportLabel(T_N_HISTORY_LABEL eKind, S32 x, S32 y, S32 w, S32 h);
// The data boxes are on and at least one is shown.
BOOLEAN T_N_HISTORY_bDataBoxesOn(void);
