// Pixel primitives on a BITMAP, and the runs of pixels the line and box drawers are built on.
// The primitives are inline: the drawers call them for every pixel they cannot write as a run.
#pragma once

#include <cstddef>

#include "base/g_types.h"
#include "base/pixel_loop.h"

// The buffer as pixels.
inline COLOR* G_PIXEL_pcolBuffer(const BITMAP* pBitmap) {
  return reinterpret_cast<COLOR*>(pBitmap->pBuffer);
}

// Element index of logical (nX, nY): x + stride x (pixels_high_full_screen - 1 - y).
inline ptrdiff_t G_PIXEL_iLogicalIndex(const BITMAP* pBitmap, S64 nX, S64 nY) {
  return static_cast<ptrdiff_t>(nX + static_cast<S64>(pBitmap->__u32PixelWidthOfBuffer) *
                                         (static_cast<S64>(pBitmap->pixels_high_full_screen) - 1 - nY));
}

// Blends colour over old: alpha is the weight of the OLD pixel (0 = the colour itself). Each
// channel is (new x (256 - alpha) + old x alpha) >> 8.
inline COLOR G_PIXEL_colorBlend(COLOR color, COLOR old, U8 u8Alpha) {
  U32 a = u8Alpha;
  U32 na = 256 - a;
  U32 r = (((color >> 11) & 31u) * na + ((old >> 11) & 31u) * a) >> 8;
  U32 g = (((color >> 5) & 63u) * na + ((old >> 5) & 63u) * a) >> 8;
  U32 b = ((color & 31u) * na + (old & 31u) * a) >> 8;
  return static_cast<COLOR>((r << 11) | (g << 5) | b);
}

inline bool G_PIXEL_bInsideClip(const BITMAP* pBitmap, S64 nX, S64 nY) {
  return nX <= pBitmap->s32ClipRight && nY <= pBitmap->s32ClipTop && nX >= pBitmap->s32ClipLeft &&
         nY >= pBitmap->s32ClipBottom;
}

// Writes logical (nX, nY) when it lies inside the clip rectangle.
inline void G_PIXEL_vPut(BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color) {
  if (G_PIXEL_bInsideClip(pDest, nX, nY)) G_PIXEL_pcolBuffer(pDest)[G_PIXEL_iLogicalIndex(pDest, nX, nY)] = color;
}

// As G_PIXEL_vPut, blending with the old pixel unless u8Alpha is 0.
inline void G_PIXEL_vPutAlpha(BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color, U8 u8Alpha) {
  if (!G_PIXEL_bInsideClip(pDest, nX, nY)) return;
  COLOR* p = G_PIXEL_pcolBuffer(pDest) + G_PIXEL_iLogicalIndex(pDest, nX, nY);
  *p = (u8Alpha == 0) ? color : G_PIXEL_colorBlend(color, *p, u8Alpha);
}

// Writes physical (nX, nY): column nX of buffer row nY counted from the top. No clipping.
inline void G_PIXEL_vPutDirect(BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color) {
  G_PIXEL_pcolBuffer(pDest)[static_cast<ptrdiff_t>(nX) +
                            static_cast<ptrdiff_t>(pDest->__u32PixelWidthOfBuffer) * nY] = color;
}

// The pixel at physical (nX, nY). No clipping.
inline COLOR G_PIXEL_colorGetPhysicalPixel(const BITMAP* pSrc, PIXEL nX, PIXEL nY) {
  return G_PIXEL_pcolBuffer(pSrc)[static_cast<ptrdiff_t>(nX) +
                                  static_cast<ptrdiff_t>(pSrc->__u32PixelWidthOfBuffer) * nY];
}

// The run loops below write every pixel of a box or a frame: pixel loops (base/pixel_loop.h).
#define G_PIXEL_RUN PIXEL_LOOP

// Runs of pixels in memory order, for drawers that know the run lies inside the clip
// rectangle. A fill stores the doubled colour as 32-bit words once the address is aligned;
// a blend gives exactly G_PIXEL_colorBlend for every pixel, 8 pixels at a time.
G_PIXEL_RUN void G_PIXEL_vFillRun(COLOR* pPixels, size_t count, COLOR color);
G_PIXEL_RUN void G_PIXEL_vBlendRun(COLOR* pPixels, size_t count, COLOR color, U8 u8Alpha);
// Pixels stepStride elements apart (a column of a bitmap).
G_PIXEL_RUN void G_PIXEL_vFillColumn(COLOR* pPixels, size_t count, ptrdiff_t stepStride, COLOR color);
G_PIXEL_RUN void G_PIXEL_vBlendColumn(COLOR* pPixels, size_t count, ptrdiff_t stepStride, COLOR color, U8 u8Alpha);
