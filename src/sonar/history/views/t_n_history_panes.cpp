/*
 * Small drawing primitives that the sonar panes build their frames from. A caller narrows the
 * bitmap's clip with a pane clip object, then draws boxes, lines, text or an unrolled ring through
 * it, and the old clip returns when the object goes out of scope. Lines are drawn as boxes one
 * pixel thick, so they share the box's check for empty sizes. Labels near the bottom ask for their
 * floor row first and report the box they drew to an optional observer.
 */
#include "sonar/history/views/t_n_history_panes.h"

#include <algorithm>
#include <atomic>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_truetype.h"
#include "sonar/history/t_n_history.h"
#include "sonar/sonar_seams.h"
#include "ui/dialog/u_dialog_bars.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_layers.h"

T_N_HISTORY_PaneClip::T_N_HISTORY_PaneClip(BITMAP* pBitmap, const WINDOW_LOCATION& pane)
    : m_pBitmap(pBitmap),
      m_l(pBitmap->s32ClipLeft),
      m_t(pBitmap->s32ClipTop),
      m_r(pBitmap->s32ClipRight),
      m_b(pBitmap->s32ClipBottom) {
  // The result is the intersection of the old clip and the pane, so a nested clip can narrow an
  // outer one but not widen it. Rows grow upwards, so the bottom takes the larger value and the
  // top the smaller.
  pBitmap->s32ClipLeft = std::max(m_l, pane.s32ClipLeft);
  pBitmap->s32ClipRight = std::min(m_r, pane.s32ClipRight);
  pBitmap->s32ClipBottom = std::max(m_b, pane.s32ClipBottom);
  pBitmap->s32ClipTop = std::min(m_t, pane.s32ClipTop);
}

T_N_HISTORY_PaneClip::~T_N_HISTORY_PaneClip() {
  m_pBitmap->s32ClipLeft = m_l;
  m_pBitmap->s32ClipTop = m_t;
  m_pBitmap->s32ClipRight = m_r;
  m_pBitmap->s32ClipBottom = m_b;
}

namespace {
std::atomic<T_N_HISTORY_LABEL_OBSERVER> s_pfnLabelObserver{nullptr};
}  // namespace

S32 T_N_HISTORY_s32LabelFloor(S32 s32Bottom, S32 s32X0, S32 s32X1) {
  S32 floor = std::max(s32Bottom, T_INFO_s32BottomBarHeight());
  char text[64];
  if (SONAR_SEAM(T_VIEW_bBannerText)(text, sizeof text)) {
    const U_DIALOG_BOX b = U_DIALOG_tNotificationBox(G_SCREEN_WIDTH, text);
    // Both column spans are half-open, so a label that ends exactly where the banner begins does
    // not count as meeting it and is not lifted.
    if (s32X0 < b.x + b.w && b.x < s32X1) floor = std::max(floor, b.y + b.h);
  }
  return floor;
}

void T_N_HISTORY_vSetLabelObserver(T_N_HISTORY_LABEL_OBSERVER pfn) { s_pfnLabelObserver = pfn; }

void T_N_HISTORY_vReportLabel(T_N_HISTORY_LABEL eKind, S32 x, S32 y, S32 w, S32 h) {
  // One load serves both the test and the call, so clearing the observer from another thread in
  // between cannot lead to a call through null.
  const T_N_HISTORY_LABEL_OBSERVER pfn = s_pfnLabelObserver.load();
  if (pfn != nullptr) pfn(eKind, x, y, w, h);
}

COLOR T_N_HISTORY_colEntry(U32 u32Entry) { return COLOR_colEntry(u32Entry & 0xFF); }

void T_N_HISTORY_vBox(BITMAP* pBitmap, S32 x, S32 y, S32 w, S32 h, COLOR c) {
  if (w <= 0 || h <= 0) return;
  POINT p = {x, y};
  G_BOX_vDrawFilled(pBitmap, c, &p, static_cast<U32>(w), static_cast<U32>(h));
}

void T_N_HISTORY_vVLine(BITMAP* pBitmap, S32 x, S32 y0, S32 y1, COLOR c) {
  if (y1 < y0) std::swap(y0, y1);
  // Both end rows are included: y0 = y1 gives a single pixel.
  T_N_HISTORY_vBox(pBitmap, x, y0, 1, y1 - y0 + 1, c);
}

void T_N_HISTORY_vHLine(BITMAP* pBitmap, S32 x0, S32 x1, S32 y, COLOR c) {
  if (x1 < x0) std::swap(x0, x1);
  T_N_HISTORY_vBox(pBitmap, x0, y, x1 - x0 + 1, 1, c);
}

const FONT_DEF* T_N_HISTORY_pFont(U32 u32Points) {
  const BOOLEAN wide = nCurrentLanguage() >= 22 ? TRUE : FALSE;
  switch (u32Points) {
    case 21: return wide ? arialuni_size21_font_def_ptr : myriad_pro_bold_size21_font_def_ptr;
    case 17: return wide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    default: return wide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  }
}

void T_N_HISTORY_vText(BITMAP* pBitmap, const char* pcText, S32 x, S32 y, COLOR c, const FONT_DEF* pFont) {
  POINT p = {x, y};
  G_TRUETYPE_M_vPut(pBitmap, pcText, &p, c, pFont);
}

U32 T_N_HISTORY_u32TextWidth(const char* pcText, const FONT_DEF* pFont) {
  return G_TRUETYPE_M_u32GetWidth(pcText, pFont);
}

BOOLEAN T_N_HISTORY_bPaneHoldsCursor(const WINDOW_SPECIFICATION* s) {
  if (s->drawWindowType == SPLIT_FULL_WINDOW) return TRUE;
  // A clip that starts at column 0 marks the left pane. Any other split pane is treated as the
  // right one.
  if (s->drawWindow.s32ClipLeft == 0)
    return s->activeWindow == SPLIT_LEFT_WINDOW ||
                   (s->activeWindow == SPLIT_RIGHT_WINDOW && s->currentLayer == SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY)
               ? TRUE
               : FALSE;
  return s->activeWindow == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
}

void T_N_HISTORY_vCopyRing(BITMAP* pBitmap, const SONAR_WINDOW& w, S32 xDeep, S32 yDeep, S32 xShallow, S32 yShallow,
                           DRAW_HISTORY eDraw) {
  if (w.ScreenHistory.pBmp == nullptr) return;
  POINT deep = {xDeep, yDeep}, shallow = {xShallow, yShallow};
  const SONAR_HISTORY* ring = T_N_HISTORY_pWindowRing(&w);
  // The next free column with the pixels, in one hold of the ring's lock.
  L_MUTEX_LockWait(RES_HISTORY);
  // A column added between reading the next free column and copying the pixels would put the seam
  // between oldest and newest data in the wrong place, hence the lock around the whole call.
  vCopyHistoryToBitmapGeneric(pBitmap, ring->pBmp, ring->u16NextFreeColumn, w.bVerticalScroll, &deep, &shallow, eDraw);
  L_MUTEX_Unlock(RES_HISTORY);
}

BOOLEAN T_N_HISTORY_bDataBoxesOn(void) {
  return T_INFO_eDataBoxOption() == DATA_BOXES_ON && T_N_HISTORY_pCopies()->bAtLeastOneDataboxOn ? TRUE : FALSE;
}
