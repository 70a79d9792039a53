/*
 * Draws RGB565 images row by row from the bottom, each pixel clipped by G_IMAGE32_vPutPixel64. The
 * coded drawers share s_vPutCoded, which must read a row to its end even when just its left part
 * is shown, because the next row starts where the stream then stands. G_IMAGE_PART_vPut takes
 * uncoded data and can index each row directly.
 */
#include "gfx/image/g_image.h"

#include <algorithm>

#include "gfx/image/g_image32.h"

namespace {

// Draws nRows rows of the coded stream; columns at or beyond nColumns are read but not drawn.
void s_vPutCoded(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, S64 nRows, S64 nColumns) {
  const COLOR* pStream = static_cast<const COLOR*>(pImage->data);
  S64 w = pImage->s32Width;
  S64 x = pptLowerLeft->x;
  S64 y = pptLowerLeft->y;
  for (S64 row = 0; row < nRows; row++) {
    COLOR colorLast = 0;
    S64 col = 0;
    while (col < w) {
      COLOR value = *pStream++;
      if (value != G_IMAGE_RUN_ESCAPE) {
        if (col < nColumns) G_IMAGE32_vPutPixel64(pDest, x + col, y + row, value);
        colorLast = value;
        col++;
        continue;
      }
      // With w = 10 and col = 7, a count of 5 is cut to 3. A count of 0 draws nothing and the next
      // value is read.
      S64 n = std::min<S64>(*pStream++, w - col);
      for (S64 i = col; i < col + n && i < nColumns; i++) G_IMAGE32_vPutPixel64(pDest, x + i, y + row, colorLast);
      // Moves on by the whole run, hidden columns included, to keep col in step with the stream.
      col += n;
    }
  }
}

}  // namespace

void G_IMAGE_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft) {
  if (pImage == nullptr || pImage->data == nullptr) return;
  s_vPutCoded(pDest, pImage, pptLowerLeft, pImage->s32Height, pImage->s32Width);
}

void G_IMAGE_PART_vPutNew(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                          float fHightPercent) {
  if (pImage == nullptr || pImage->data == nullptr) return;
  // Clamping comes first so that NaN never reaches the integer cast. Half of 15 rows gives 7.
  S64 rows = static_cast<S64>(G_IMAGE32_fClampFraction(fHightPercent) * static_cast<float>(pImage->s32Height));
  S64 cols = static_cast<S64>(G_IMAGE32_fClampFraction(fwidthPercent) * static_cast<float>(pImage->s32Width));
  if (rows < 1) return;
  // A very large height can round up when converted to float, so the row count is capped again.
  s_vPutCoded(pDest, pImage, pptLowerLeft, std::min<S64>(rows, pImage->s32Height), cols);
}

void G_IMAGE_PART_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                       float fHightPercent) {
  if (pImage == nullptr || pImage->data == nullptr) return;
  const COLOR* pData = static_cast<const COLOR*>(pImage->data);
  S64 w = pImage->s32Width;
  S64 h = pImage->s32Height;
  S64 rows = static_cast<S64>(G_IMAGE32_fClampFraction(fHightPercent) * static_cast<float>(h));
  S64 cols = static_cast<S64>(G_IMAGE32_fClampFraction(fwidthPercent) * static_cast<float>(w));
  S64 x = pptLowerLeft->x;
  S64 y = pptLowerLeft->y;
  for (S64 row = 0; row < std::min(rows, h); row++) {
    for (S64 col = 0; col < std::min(cols, w); col++) G_IMAGE32_vPutPixel64(pDest, x + col, y + row, pData[row * w + col]);
  }
}
