/*
 * Draws circles by stepping through one octant with integer arithmetic and mirroring each step
 * into the other seven. The two outline functions share one stepper and differ in the callback
 * that places a point, while the filled disc runs the same error update in its own loop and joins
 * mirrored points with horizontal lines.
 */
#include "gfx/raster/g_circle.h"

#include <algorithm>

#include "gfx/raster/g_line.h"
#include "gfx/raster/g_pixel.h"

namespace {

// The diameter to step with, or -1 for nothing to draw.
S64 s_nDiameter(const BITMAP* pDest, U32 u32Diameter) {
  S32 s32Diameter = static_cast<S32>(u32Diameter);
  if (s32Diameter < 0) return -1;
  S64 nLimit = 4 * (static_cast<S64>(pDest->pixels_wide_full_screen) + pDest->pixels_high_full_screen);
  // For a 1024 x 600 surface the limit is 6496. The inner max keeps a negative limit from being
  // taken for the "nothing to draw" result.
  return std::min<S64>(s32Diameter, std::max<S64>(nLimit, 0));
}

template <class PutFn>
void s_vOutline(const BITMAP* pDest, const POINT* pCenter, U32 u32Diameter, PutFn&& put) {
  S64 D = s_nDiameter(pDest, u32Diameter);
  if (D < 0) return;
  const S64 cx = pCenter->x;
  const S64 cy = pCenter->y;
  if (D == 0) {
    put(cx, cy);
    return;
  }
  // d holds p*p + D*D minus the starting diameter's square and the diameter itself, with D
  // shrinking as p grows. For diameter 4 the plotted offsets (a, b) are (0, 2) and (1, 1); odd p
  // would only repeat a.
  S64 p = 0;
  S64 d = -D;
  for (;;) {
    if (p % 2 == 0) {
      S64 a = p / 2;
      S64 b = D / 2;
      put(cx + a, cy + b);
      put(cx + a, cy - b);
      put(cx - a, cy - b);
      put(cx - a, cy + b);
      put(cx + b, cy + a);
      put(cx + b, cy - a);
      put(cx - b, cy - a);
      put(cx - b, cy + a);
    }
    d += 2 * p + 1;
    p += 1;
    if (d < 0) {
      if (D < p) break;
    } else {
      D -= 1;
      if (D < p) break;
      d -= 2 * D + 1;
    }
  }
}

void s_vPut(BITMAP* pDest, S64 x, S64 y, COLOR color) {
  if (G_PIXEL_bInsideClip(pDest, x, y)) G_PIXEL_pcolBuffer(pDest)[G_PIXEL_iLogicalIndex(pDest, x, y)] = color;
}

}  // namespace

void G_CIRCLE_vDraw(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  const S64 xMax = static_cast<S64>(pDest->pixels_wide) - 1;
  const S64 yMax = static_cast<S64>(pDest->pixels_high) - 1;
  s_vOutline(pDest, pCenter, u32Diameter, [&](S64 x, S64 y) {
    // Onto the edges first (low edge before high edge, as for a bitmap of no size), then clipped.
    x = (x < 0) ? 0 : (x > xMax ? xMax : x);
    y = (y < 0) ? 0 : (y > yMax ? yMax : y);
    s_vPut(pDest, x, y, color);
  });
}

void G_CIRCLE_vDrawWithNoBound(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  s_vOutline(pDest, pCenter, u32Diameter, [&](S64 x, S64 y) { s_vPut(pDest, x, y, color); });
}

void G_CIRCLE_vDrawFilled(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  S64 D = s_nDiameter(pDest, u32Diameter);
  if (D < 0) return;
  const S64 cx = pCenter->x;
  const S64 cy = pCenter->y;
  S64 d = -D;
  // D shrinks inside the loop, so it ends where i and D meet. Diameter 4 gives 5 pixels on the
  // centre row, 3 on the rows beside it and 1 on the outermost. Rows may be drawn again, which is
  // harmless for an opaque colour.
  for (S64 i = 0; i <= D; i++) {
    if (i % 2 == 0) {
      S64 a = i / 2;
      S64 b = D / 2;
      G_LINE_vDraw64(pDest, color, cx - a, cy + b, cx + a, cy + b);
      G_LINE_vDraw64(pDest, color, cx - b, cy + a, cx + b, cy + a);
      G_LINE_vDraw64(pDest, color, cx - a, cy - b, cx + a, cy - b);
      G_LINE_vDraw64(pDest, color, cx - b, cy - a, cx + b, cy - a);
    }
    d += 2 * i + 1;
    if (d >= 0) {
      D -= 1;
      d -= 2 * D + 1;
    }
  }
}
