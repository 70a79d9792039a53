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
// The data boxes are on and at least one is shown.
BOOLEAN T_N_HISTORY_bDataBoxesOn(void);
