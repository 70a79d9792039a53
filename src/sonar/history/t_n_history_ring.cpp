#include "sonar/history/t_n_history_ring.h"

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/l_mutex.h"
#include "core/log_me.h"
#include "gfx/g_pixel.h"

namespace {

BOOLEAN s_bReverseScroll = FALSE;

COLOR* s_pcolLine(const BITMAP* b, U32 line) {
  return G_PIXEL_pcolBuffer(b) + static_cast<size_t>(line) * b->__u32PixelWidthOfBuffer;
}

U32 s_u32Next(U32 c, U32 width) {
  if (s_bReverseScroll) return c == 0 ? width - 1 : c - 1;
  return c + 1 >= width ? 0 : c + 1;
}

U32 s_u32Newest(U32 c, U32 width) {
  if (s_bReverseScroll) return c + 1 >= width ? 0 : c + 1;
  return c == 0 ? width - 1 : c - 1;
}

}  // namespace

void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverse) { s_bReverseScroll = bReverse; }

void vDrawColumnInHistory(const COLOR* pNewColumn, SONAR_HISTORY* pHistory, U32 u32UpperPixel, U32 u32LowerPixel) {
  L_MUTEX_LockWait(RES_HISTORY);
  const BITMAP* b = pHistory->pBmp;
  const U32 width = static_cast<U32>(b->pixels_wide);
  const U32 height = static_cast<U32>(b->pixels_high_full_screen);
  U32 c = pHistory->u16NextFreeColumn;
  if (c >= width) c = 0;
  // Row r lives on buffer line height - 1 - r.
  for (U32 line = 0; line < height; line++) {
    const U32 row = height - 1 - line;
    COLOR value = BackGroundColor;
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
  const U32 newest = s_u32Newest(c, width);
  for (U32 line = 0; line < height; line++) s_pcolLine(b, line)[c] = s_pcolLine(b, line)[newest];
  pHistory->u16NextFreeColumn = static_cast<U16>(s_u32Next(c, width));
  L_MUTEX_Unlock(RES_HISTORY);
}

void vCopyHistoryToBitmap(BITMAP* pBmp, SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels, U32 u32XOffset) {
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
  if (c > P) c = P;
  // Rows common to both, counted from the top (y up: the top row is line 0 of each).
  const U32 lines = static_cast<U32>(ring->pixels_high_full_screen) < static_cast<U32>(pBmp->pixels_high_full_screen)
                        ? static_cast<U32>(ring->pixels_high_full_screen)
                        : static_cast<U32>(pBmp->pixels_high_full_screen);
  const U32 targetWidth = pBmp->__u32PixelWidthOfBuffer;
  U32 w1 = 0, start1 = 0;
  if (c > 0) {
    w1 = c < W ? c : W;
    start1 = c - w1;
  } else {
    w1 = P < W ? P : W;
    start1 = P - w1;
  }
  U32 w2 = W > w1 ? W - w1 : 0;
  if (w2 > P - w1) w2 = P > w1 ? P - w1 : 0;  // a target wider than the ring shows each column once
  for (U32 line = 0; line < lines; line++) {
    const COLOR* src = s_pcolLine(ring, line);
    COLOR* dst = s_pcolLine(pBmp, line);
    if (X < targetWidth) {
      std::memcpy(dst + (X - w1 + 1), src + start1, w1 * sizeof(COLOR));
      if (w2 > 0) std::memcpy(dst + (X - w1 + 1 - w2), src + (P - w2), w2 * sizeof(COLOR));
    }
  }
  L_MUTEX_Unlock(RES_HISTORY);
}
