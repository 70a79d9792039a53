/*
 * Stores sonar pictures as rings of columns and unrolls them onto the screen. A writer fills the
 * column at u16NextFreeColumn and then moves that index one step, so older columns are never
 * shifted. vDrawColumnInHistory and vDuplicateColumnInHistory take RES_HISTORY and do both steps.
 * T_N_HISTORY_vFillNextColumn and T_N_HISTORY_pcolNextColumnEntry leave the lock and the final
 * T_N_HISTORY_vAdvanceColumn to their caller. The two unrolls read the same index to find where
 * the newest column lies; the generic one also reads the sweep and terrain flags set here.
 */
#include "sonar/history/t_n_history_ring.h"

#include <atomic>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"

namespace {

// Set by the process task (playback direction) and the history task, read by the column
// adders and the view task's unrolls: each read whole.
std::atomic<BOOLEAN> s_bReverseScroll{FALSE};
std::atomic<BOOLEAN> s_bSweepingUsedAsSide{FALSE};
std::atomic<BOOLEAN> s_bSweepDeployed{FALSE};
std::atomic<U32> s_u32SweepStatus{0};
std::atomic<BOOLEAN> s_bTerrainBothSides{FALSE};

// Pixel (x, y) of a bitmap, y up; none outside the bitmap.
COLOR* s_pcolAt(const BITMAP* b, S32 x, S32 y) {
  if (x < 0 || y < 0 || x >= b->pixels_wide_full_screen || y >= b->pixels_high_full_screen) return nullptr;
  return G_PIXEL_pcolBuffer(b) +
         static_cast<size_t>(b->pixels_high_full_screen - 1 - y) * b->__u32PixelWidthOfBuffer + x;
}

// Counts lines from the top and checks nothing, so the caller must keep line below the bitmap's
// height. The step from line to line is the buffer width, which need not equal the visible width.
COLOR* s_pcolLine(const BITMAP* b, U32 line) {
  return G_PIXEL_pcolBuffer(b) + static_cast<size_t>(line) * b->__u32PixelWidthOfBuffer;
}

// With 100 columns, 99 is followed by 0, and in reverse 0 is followed by 99.
U32 s_u32Next(U32 c, U32 width) {
  if (s_bReverseScroll) return c == 0 ? width - 1 : c - 1;
  return c + 1 >= width ? 0 : c + 1;
}

// The inverse of s_u32Next: the column written just before c. With 100 columns and c at 0 that is
// 99.
U32 s_u32Newest(U32 c, U32 width) {
  if (s_bReverseScroll) return c + 1 >= width ? 0 : c + 1;
  return c == 0 ? width - 1 : c - 1;
}

}  // namespace

void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverse) { s_bReverseScroll = bReverse; }
BOOLEAN T_N_HISTORY_bReverseScroll(void) { return s_bReverseScroll; }

void T_N_HISTORY_vFillNextColumn(SONAR_HISTORY* pHistory, COLOR colour) {
  const BITMAP* b = pHistory->pBmp;
  if (b == nullptr || b->pixels_wide <= 0) return;
  const U32 width = static_cast<U32>(b->pixels_wide);
  // An index outside the ring counts as column 0, as in the other column writers.
  const U32 c = pHistory->u16NextFreeColumn < width ? pHistory->u16NextFreeColumn : 0;
  for (U32 line = 0; line < static_cast<U32>(b->pixels_high_full_screen); line++) s_pcolLine(b, line)[c] = colour;
}

// The result can be null, for a missing or empty ring as well as for a row too far down, so test
// it before writing.
COLOR* T_N_HISTORY_pcolNextColumnEntry(SONAR_HISTORY* pHistory, U32 u32Row) {
  const BITMAP* b = pHistory->pBmp;
  if (b == nullptr || b->pixels_wide <= 0 || u32Row >= static_cast<U32>(b->pixels_high_full_screen)) return nullptr;
  const U32 width = static_cast<U32>(b->pixels_wide);
  const U32 c = pHistory->u16NextFreeColumn < width ? pHistory->u16NextFreeColumn : 0;
  return s_pcolLine(b, u32Row) + c;
}

void T_N_HISTORY_vAdvanceColumn(SONAR_HISTORY* pHistory) {
  const BITMAP* b = pHistory->pBmp;
  if (b == nullptr || b->pixels_wide <= 0) return;
  const U32 width = static_cast<U32>(b->pixels_wide);
  const U32 c = pHistory->u16NextFreeColumn < width ? pHistory->u16NextFreeColumn : 0;
  pHistory->u16NextFreeColumn = static_cast<U16>(s_u32Next(c, width));
}

void vDrawColumnInHistory(const COLOR* pNewColumn, SONAR_HISTORY* pHistory, U32 u32UpperPixel, U32 u32LowerPixel) {
  // The lock covers the pixels and the index together, so an unroll that holds it never meets a
  // half-written column.
  L_MUTEX_LockWait(RES_HISTORY);
  const BITMAP* b = pHistory->pBmp;
  const U32 width = static_cast<U32>(b->pixels_wide);
  const U32 height = static_cast<U32>(b->pixels_high_full_screen);
  U32 c = pHistory->u16NextFreeColumn;
  if (c >= width) c = 0;
  // Row r lives on buffer line height - 1 - r.
  const COLOR background = BackGroundColor;
  for (U32 line = 0; line < height; line++) {
    const U32 row = height - 1 - line;
    COLOR value = background;
    if (row <= u32UpperPixel && row >= u32LowerPixel) value = pNewColumn[u32UpperPixel - row];
    s_pcolLine(b, line)[c] = value;
  }
  pHistory->u16NextFreeColumn = static_cast<U16>(s_u32Next(c, width));
  L_MUTEX_Unlock(RES_HISTORY);
}

void vDuplicateColumnInHistory(SONAR_HISTORY* pHistory) {
  L_MUTEX_LockWait(RES_HISTORY);
  const BITMAP* b = pHistory->pBmp;
  const U32 width = static_cast<U32>(b->pixels_wide);
  const U32 height = static_cast<U32>(b->pixels_high_full_screen);
  U32 c = pHistory->u16NextFreeColumn;
  if (c >= width) c = 0;
  // Found before the index moves, since afterwards it would name the copy itself.
  const U32 newest = s_u32Newest(c, width);
  for (U32 line = 0; line < height; line++) s_pcolLine(b, line)[c] = s_pcolLine(b, line)[newest];
  pHistory->u16NextFreeColumn = static_cast<U16>(s_u32Next(c, width));
  L_MUTEX_Unlock(RES_HISTORY);
}

void vCopyHistoryToBitmap(BITMAP* pBmp, const SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels,
                          U32 u32XOffset) {
  const U32 W = u32DestinationWidthInPixels;
  const U32 X = u32XOffset;
  if (W == 0 || X < W - 1) {
    ERROR_error("t_n_history", __LINE__, "Invalid Columns/Offset");
    U_RESET_vReset(FALSE, FALSE);
  }
  L_MUTEX_LockWait(RES_HISTORY);
  const BITMAP* ring = pHistory->pBmp;
  const U32 P = static_cast<U32>(ring->pixels_wide);
  U32 c = pHistory->u16NextFreeColumn;
  // An index past the end is treated as P, so the first piece then ends at the ring's last column.
  if (c > P) c = P;
  // Rows common to both, counted from the top (y up: the top row is line 0 of each).
  const U32 lines = static_cast<U32>(ring->pixels_high_full_screen) < static_cast<U32>(pBmp->pixels_high_full_screen)
                        ? static_cast<U32>(ring->pixels_high_full_screen)
                        : static_cast<U32>(pBmp->pixels_high_full_screen);
  const U32 targetWidth = pBmp->__u32PixelWidthOfBuffer;
  // The picture is copied in two pieces: w1 columns that end just before the next free one, and
  // left of them w2 columns from the ring's right end. With P 100, c 30, W 80 and X 79, ring
  // columns 0-29 go to x 50-79 and ring columns 50-99 to x 0-49.
  U32 w1 = 0, start1 = 0;
  if (c > 0) {
    w1 = c < W ? c : W;
    start1 = c - w1;
  } else {
    w1 = P < W ? P : W;
    start1 = P - w1;
  }
  U32 w2 = W > w1 ? W - w1 : 0;
  // With P 100, c 30 and W 150, w2 is 70 instead of 120, and the 50 leftmost target columns keep
  // their old pixels.
  if (w2 > P - w1) w2 = P > w1 ? P - w1 : 0;  // a target wider than the ring shows each column once
  for (U32 line = 0; line < lines; line++) {
    const COLOR* src = s_pcolLine(ring, line);
    COLOR* dst = s_pcolLine(pBmp, line);
    // Together with the check on X and W at the top, this keeps both copies inside the target
    // line.
    if (X < targetWidth) {
      std::memcpy(dst + (X - w1 + 1), src + start1, w1 * sizeof(COLOR));
      if (w2 > 0) std::memcpy(dst + (X - w1 + 1 - w2), src + (P - w2), w2 * sizeof(COLOR));
    }
  }
  L_MUTEX_Unlock(RES_HISTORY);
}

void T_N_HISTORY_vSetSweepStandIn(BOOLEAN bUsedAsSide, BOOLEAN bDeployed, U32 u32SweepStatus) {
  s_bSweepingUsedAsSide = bUsedAsSide;
  s_bSweepDeployed = bDeployed;
  s_u32SweepStatus = u32SweepStatus;
}
void T_N_HISTORY_vSetTerrainBothSides(BOOLEAN bTerrainBothSides) { s_bTerrainBothSides = bTerrainBothSides; }
BOOLEAN T_N_HISTORY_bSweepingUsedAsSide(void) { return s_bSweepingUsedAsSide; }

void vCopyHistoryToBitmapGeneric(BITMAP* pBmp, const BITMAP* pRing, U16 u16NextFreeColumn, BOOLEAN bVertical,
                                 const POINT* pDeepOldest, const POINT* pShallowYoungest, DRAW_HISTORY eDrawHistory) {
  const S32 shallowY = pShallowYoungest->y, deepY = pDeepOldest->y;
  if (shallowY < deepY) {
    if (bVertical) log_me("Fix ME!!!");
    else log_me("Horizontal: X = %d, Y = %d", shallowY, 1);
    return;
  }
  // For a rectangle from y 0 to 99 the oldest strip is 0-3 and the rest is 4-99, so the two calls
  // together cover what a full draw covers. With 4 rows or fewer the second one draws nothing.
  S32 yFrom = deepY, yTo = shallowY;
  if (eDrawHistory == DRAW_HISTORY_ONLY_OLDEST_STRIP) yTo = deepY + 3 < shallowY ? deepY + 3 : shallowY;
  else if (eDrawHistory == DRAW_HISTORY_EXCEPT_OLDEST_STRIP) yFrom = deepY + 4;
  const S32 xShallow = pShallowYoungest->x, xDeep = pDeepOldest->x;
  const S32 xMin = xShallow < xDeep ? xShallow : xDeep, xMax = xShallow < xDeep ? xDeep : xShallow;
  const S32 step = xDeep >= xShallow ? 1 : -1;  // from the shallow corner towards the deep one
  const S32 ringColumns = pRing->pixels_wide_full_screen;
  const S32 ringRows = pRing->pixels_high_full_screen;
  if (ringColumns <= 0 || ringRows <= 0) return;
  const S32 next = u16NextFreeColumn % ringColumns;
  const S32 newest = next == 0 ? ringColumns - 1 : next - 1;
  auto older = [&](S32 k) {  // the ring column k places older than the newest
    // The remainder of a negative number is negative or 0 in C++, hence the correction: newest 2
    // and k 5 in 100 columns give -3, which becomes 97. A k beyond the ring's size comes round to
    // the same columns again.
    S32 c = (newest - k) % ringColumns;
    return c < 0 ? c + ringColumns : c;
  };
  if (bVertical) {
    // When the 360 unit stands in for the side source but is not deployed and sweeping, the pane
    // is filled with one colour instead of the ring.
    if (s_bSweepingUsedAsSide && (!s_bSweepDeployed || s_u32SweepStatus != 2)) {
      const COLOR fill = COLOR_colEntry(GRAYSCALE_BOTTOM_BLACK_ENTRY);
      for (S32 y = yFrom; y <= yTo; y++)
        for (S32 x = xMin; x <= xMax; x++)
          if (COLOR* p = s_pcolAt(pBmp, x, y)) *p = fill;
      return;
    }
    // Sample i of a ring column lies on the ring's buffer line i.
    S32 lastSample = ringRows - 1;
    // With 200 ring rows the last sample used is 97.
    if (s_bTerrainBothSides) lastSample = ringRows - (ringRows / 2 + 2) - 1;
    for (S32 y = yFrom; y <= yTo; y++) {
      // Counted from the shallow corner and not from yTo, so a strip shows the same columns as a
      // full draw.
      const S32 column = older(shallowY - y);
      for (S32 k = 0; k <= xMax - xMin; k++) {
        // A pane wider than the samples repeats the last one out to its edge.
        const S32 sample = k < lastSample ? k : lastSample;
        COLOR* p = s_pcolAt(pBmp, xShallow + step * k, y);
        if (p != nullptr) *p = s_pcolLine(pRing, static_cast<U32>(sample))[column];
      }
    }
    return;
  }
  for (S32 k = 0; k <= xMax - xMin; k++) {
    const S32 column = older(k);
    for (S32 y = yFrom; y <= yTo; y++) {
      // Measured from the deep corner, not from yFrom, so that strips line up. Screen rows above
      // the ring's height are left untouched.
      const S32 ringRow = y - deepY;
      if (ringRow >= ringRows) break;
      COLOR* p = s_pcolAt(pBmp, xShallow + step * k, y);
      const COLOR* q = s_pcolAt(pRing, column, ringRow);
      if (p != nullptr && q != nullptr) *p = *q;
    }
  }
}
