/*
 * Fills a bitmap and copies pixel blocks between bitmaps. The fill and the first two copies work
 * on whole words or row pieces and make no clip test, so their callers must keep the areas inside
 * both buffers; G_BMP_vCopyPhysicalToLogical goes pixel by pixel and honours the destination's
 * clip rectangle.
 */
#include "gfx/raster/g_bmp.h"

#include <cstdint>

#include "board/devices/dd_lcd.h"
#include "base/dd_util.h"
#include "gfx/raster/g_pixel.h"

namespace {

// Lets the 16-bit pixel buffer be written as 32-bit words without breaking the compiler's aliasing
// rules.
typedef U32 __attribute__((__may_alias__)) PIXEL_WORD;

}  // namespace

void G_BMP_vSet(BITMAP* pDest, COLOR color) {
  PIXEL_WORD* pWords = reinterpret_cast<PIXEL_WORD*>(pDest->pBuffer);
  size_t words = static_cast<size_t>(pDest->__u32PixelWidthOfBuffer / 2) * pDest->__u32PixelHeightOfBuffer;
  // Doubles the colour into both halves of the word: 0x1234 becomes 0x12341234.
  U32 word = color * 0x10001u;
  size_t i = 0;
  // One word to reach an 8-byte boundary, then pairs of words.
  if (words > 0 && (reinterpret_cast<uintptr_t>(pWords) & 7u) != 0) pWords[i++] = word;
  for (; i + 1 < words; i += 2) {
    pWords[i] = word;
    pWords[i + 1] = word;
  }
  // The pair loop leaves one word over when the count remaining after alignment is odd.
  if (i < words) pWords[i] = word;
}

void G_BMP_vCopyRegion(BITMAP* pbitmapSource, BITMAP* pbitmapDestination, PIXEL pixSource, PIXEL pixDestination,
                       U32 u32Length) {
  // The source alone sets the number of rows, so the destination must have at least as many.
  S32 rows = pbitmapSource->pixels_high_full_screen;
  if (u32Length == 0 || rows <= 0) return;
  const COLOR* pSource = G_PIXEL_pcolBuffer(pbitmapSource) + pixSource;
  COLOR* pDestination = G_PIXEL_pcolBuffer(pbitmapDestination) + pixDestination;
  ptrdiff_t sourceStride = pbitmapSource->__u32PixelWidthOfBuffer;
  ptrdiff_t destinationStride = pbitmapDestination->__u32PixelWidthOfBuffer;
  // Each bitmap advances by its own buffer width, so the two may differ in width; lengths are
  // doubled because a pixel takes two bytes.
  for (S32 r = 0; r < rows; r++) {
    DD_UTIL_FastMemcpyProxy(pDestination + r * destinationStride, pSource + r * sourceStride, u32Length * 2);
  }
}

void G_BMP_vPlaceLogicalOnLogical(BITMAP* pDestBitmap, POINT* pLogicalDest, BITMAP* pSrcBitmap, POINT* pLogicalSrc,
                                  U32 u32Width, U32 u32Height) {
  if (u32Height == 0) return;
  S64 sourceTop = static_cast<S64>(pLogicalSrc->y) + u32Height - 1;
  S64 destinationTop = static_cast<S64>(pLogicalDest->y) + u32Height - 1;
  const COLOR* pSource = G_PIXEL_pcolBuffer(pSrcBitmap);
  COLOR* pDestination = G_PIXEL_pcolBuffer(pDestBitmap);
  for (U32 j = 0; j < u32Height; j++) {
    // Only the start of each row is looked up and the rest is taken as contiguous. Rows go from
    // the top down: y 10 with height 3 copies 12, 11, 10.
    ptrdiff_t from = G_PIXEL_iLogicalIndex(pSrcBitmap, pLogicalSrc->x, sourceTop - j);
    ptrdiff_t to = G_PIXEL_iLogicalIndex(pDestBitmap, pLogicalDest->x, destinationTop - j);
    DD_UTIL_Memcpy(pDestination + to, pSource + from, u32Width * 2);
  }
}

void G_BMP_vCopyPhysicalToLogical(BITMAP* pDestBitmap, POINT* pLogicalDest, BITMAP* pSrcBitmap, POINT* pSrc,
                                  U32 u32Width, U32 u32Height, COLOR colorTransparency) {
  // The colour G_BMP_COPY_ALL switches the transparency test off, so it cannot itself be used as
  // the transparent colour.
  bool copyAll = (colorTransparency == G_BMP_COPY_ALL);
  for (U32 j = 0; j < u32Height; j++) {
    // Source rows are read from last to first while destination rows rise: with source y 0 and
    // height 4, row 3 lands on pLogicalDest->y and row 0 three rows higher.
    S64 sourceRow = static_cast<S64>(pSrc->y) + u32Height - 1 - j;
    S64 destinationRow = static_cast<S64>(pLogicalDest->y) + j;
    for (U32 i = 0; i < u32Width; i++) {
      S64 destinationColumn = static_cast<S64>(pLogicalDest->x) + i;
      // Tested on the 64-bit position before it is narrowed to PIXEL, and before the source is
      // read, so clipped pixels cost no source access.
      if (!G_PIXEL_bInsideClip(pDestBitmap, destinationColumn, destinationRow)) continue;
      COLOR color = G_PIXEL_colorGetPhysicalPixel(pSrcBitmap, static_cast<PIXEL>(pSrc->x + static_cast<S64>(i)),
                                                  static_cast<PIXEL>(sourceRow));
      if (!copyAll && color == colorTransparency) continue;
      G_PIXEL_vPut(pDestBitmap, static_cast<PIXEL>(destinationColumn), static_cast<PIXEL>(destinationRow), color);
    }
  }
}
