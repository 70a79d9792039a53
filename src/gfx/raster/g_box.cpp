/*
 * Draws axis-aligned boxes by turning anchor, width and height into inclusive 64-bit edges and
 * handing runs to the G_LINE routines, which clip them. Plain outlines are four edge lines, plain
 * fills a stack of rows. Rounded boxes add two integer corner tracers that know nothing of
 * bitmaps: they report points or spans to a callback, which writes, draws or collects them. Opaque
 * outlines share the blended path with alpha 0. The blended rounded fill gathers its corner spans
 * before drawing, since the tracer can name a row more than once.
 */
#include "gfx/raster/g_box.h"

#include <algorithm>
#include <map>

#include "gfx/raster/g_line.h"
#include "gfx/raster/g_pixel.h"

namespace {

// A box's inclusive edges; 64-bit, since x + w - 1 may leave the PIXEL range.
struct BOX_EDGES {
  S64 x, y, xr, yt;
};

// A box at x = 10 of width 5 gets the right edge 14. Callers return on a zero width or height
// beforehand: the far edge would fall one before the anchor, and as the line routines take their
// ends in either order, two columns or rows would be drawn.
BOX_EDGES s_edges(const POINT* pAnchor, U32 u32Width, U32 u32Height) {
  S64 x = pAnchor->x;
  S64 y = pAnchor->y;
  return {x, y, x + static_cast<S64>(u32Width) - 1, y + static_cast<S64>(u32Height) - 1};
}

// Each edge runs the full side, so a box one pixel high has its bottom and top lines on the same
// row and draws it twice.
void s_vOutline(BITMAP* pDest, COLOR color, const BOX_EDGES& b, U8 u8Alpha) {
  G_LINE_vDrawAlpha64(pDest, color, b.x, b.y, b.x, b.yt, u8Alpha);
  G_LINE_vDrawAlpha64(pDest, color, b.xr, b.y, b.xr, b.yt, u8Alpha);
  G_LINE_vDrawAlpha64(pDest, color, b.x, b.y, b.xr, b.y, u8Alpha);
  G_LINE_vDrawAlpha64(pDest, color, b.x, b.yt, b.xr, b.yt, u8Alpha);
}

// Rows first .. last as full-width runs; rows outside the clip rectangle draw nothing and
// are not visited.
void s_vRows(BITMAP* pDest, COLOR color, S64 xLeft, S64 xRight, S64 first, S64 last, U8 u8Alpha) {
  // Clamping before the loop bounds the work by the clip height; a box may be billions of rows
  // high.
  first = std::max<S64>(first, pDest->s32ClipBottom);
  last = std::min<S64>(last, pDest->s32ClipTop);
  for (S64 row = first; row <= last; row++) G_LINE_vDrawAlpha64(pDest, color, xLeft, row, xRight, row, u8Alpha);
}

// The corner pixels of the rounded outline, in drawing order, on a doubled grid.
template <typename PUT>
void s_vOutlineCorners(S64 R, S64 xL, S64 xR, S64 yB, S64 yT, PUT put) {
  // p and q are offsets in half pixels, and s holds p*p + q*q - D*D - D with D = 2R; once it is
  // positive, q must shrink. For R = 2 the (a, b) pairs are (0, 2), (0, 2), (1, 2), (1, 1): a
  // repeated pair is put again, which shows when blending.
  S64 p = 0, q = 2 * R, s = -2 * R, b = R;
  for (;;) {
    S64 a = p / 2;
    put(xL - b, yT + a);
    put(xL - b, yB - a);
    put(xL - a, yT + b);
    put(xL - a, yB - b);
    put(xR + b, yT + a);
    put(xR + b, yB - a);
    put(xR + a, yT + b);
    put(xR + a, yB - b);
    s += 2 * p + 1;
    p += 1;
    if (s > 0) {
      q -= 1;
      if (p > q) break;
      s -= 2 * q + 1;
      b = q / 2;
    } else if (q < p) {
      break;
    }
  }
}

// The corner spans of the rounded fill: span(row, a) covers xL - a .. xR + a.
template <typename SPAN>
void s_vFillCorners(S64 R, S64 yB, S64 yT, SPAN span) {
  S64 p = 0, q = 2 * R, s = -2 * R;
  for (;;) {
    // An odd p halves to the same e as the step before, so spans are issued on even steps. For R =
    // 2, row yT + 2 gets a = 0 and later a = 1, while rows yT and yT + 1 get a = 2.
    if ((p & 1) == 0) {
      S64 e = p / 2;
      S64 f = q / 2;
      span(yT + f, e);
      span(yT + e, f);
      span(yB - f, e);
      span(yB - e, f);
    }
    s += p;
    p += 1;
    if (s >= 0) {
      if (q - 1 < p) break;
      s -= q;
      q -= 1;
    } else if (q < p) {
      break;
    }
  }
}

void s_vRoundedOutline(BITMAP* pDest, COLOR color, const BOX_EDGES& b, S64 R, U8 u8Alpha) {
  S64 xL = b.x + R, xR = b.xr - R, yB = b.y + R, yT = b.yt - R;
  G_LINE_vDrawAlpha64(pDest, color, xR, b.y, xL, b.y, u8Alpha);
  G_LINE_vDrawAlpha64(pDest, color, xR, b.yt, xL, b.yt, u8Alpha);
  G_LINE_vDrawAlpha64(pDest, color, b.xr, yT, b.xr, yB, u8Alpha);
  G_LINE_vDrawAlpha64(pDest, color, b.x, yT, b.x, yB, u8Alpha);
  s_vOutlineCorners(R, xL, xR, yB, yT, [&](S64 x, S64 y) {
    // The callback writes to the buffer itself, without a line routine, so it must do its own clip
    // test before forming the index.
    if (!G_PIXEL_bInsideClip(pDest, x, y)) return;
    COLOR* p = G_PIXEL_pcolBuffer(pDest) + G_PIXEL_iLogicalIndex(pDest, x, y);
    *p = (u8Alpha == 0) ? color : G_PIXEL_colorBlend(color, *p, u8Alpha);
  });
}

}  // namespace

void G_BOX_vDraw(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height) {
  if (u32Width == 0 || u32Height == 0) return;
  s_vOutline(pDest, color, s_edges(pAnchor, u32Width, u32Height), 0);
}

void G_BOX_vDrawAlpha(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height, U8 u8Alpha) {
  if (u32Width == 0 || u32Height == 0) return;
  s_vOutline(pDest, color, s_edges(pAnchor, u32Width, u32Height), u8Alpha);
}

void G_BOX_vDrawFilled(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height) {
  if (u32Width == 0 || u32Height == 0) return;
  BOX_EDGES b = s_edges(pAnchor, u32Width, u32Height);
  s_vRows(pDest, color, b.x, b.xr, b.y, b.yt, 0);
}

void G_BOX_vDrawFilledAlpha(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height, U8 u8Alpha) {
  if (u32Width == 0 || u32Height == 0) return;
  BOX_EDGES b = s_edges(pAnchor, u32Width, u32Height);
  s_vRows(pDest, color, b.x, b.xr, b.y, b.yt, u8Alpha);
}

void G_BOX_vDrawRounded(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height, U32 u32Radius) {
  if (u32Radius == 0) {
    G_BOX_vDraw(pDest, color, pAnchor, u32Width, u32Height);
    return;
  }
  if (u32Width == 0 || u32Height == 0) return;
  s_vRoundedOutline(pDest, color, s_edges(pAnchor, u32Width, u32Height), u32Radius, 0);
}

void G_BOX_vDrawRoundedAlpha(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height,
                             U32 u32Radius, U8 u8Alpha) {
  if (u32Radius == 0) {
    G_BOX_vDrawAlpha(pDest, color, pAnchor, u32Width, u32Height, u8Alpha);
    return;
  }
  if (u32Width == 0 || u32Height == 0) return;
  s_vRoundedOutline(pDest, color, s_edges(pAnchor, u32Width, u32Height), u32Radius, u8Alpha);
}

void G_BOX_vDrawRoundedFilled(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height,
                              U32 u32Radius) {
  if (u32Radius == 0) {
    G_BOX_vDrawFilled(pDest, color, pAnchor, u32Width, u32Height);
    return;
  }
  if (u32Width == 0 || u32Height == 0) return;
  BOX_EDGES b = s_edges(pAnchor, u32Width, u32Height);
  S64 R = u32Radius;
  S64 xL = b.x + R, xR = b.xr - R, yB = b.y + R, yT = b.yt - R;
  // Opaque rows may overlap the corner spans without changing the result. With a radius above half
  // the height yB can pass yT, and the corner spans alone draw the box.
  if (yB <= yT) s_vRows(pDest, color, b.x, b.xr, yB, yT, 0);
  s_vFillCorners(R, yB, yT, [&](S64 row, S64 a) { G_LINE_vDraw64(pDest, color, xL - a, row, xR + a, row); });
}

void G_BOX_vDrawRoundedFilledAlpha(BITMAP* pDest, COLOR color, POINT* pAnchor, U32 u32Width, U32 u32Height,
                                   U32 u32Radius, U8 u8Alpha) {
  if (u32Radius == 0) {
    G_BOX_vDrawFilledAlpha(pDest, color, pAnchor, u32Width, u32Height, u8Alpha);
    return;
  }
  if (u32Width == 0 || u32Height == 0) return;
  BOX_EDGES b = s_edges(pAnchor, u32Width, u32Height);
  S64 R = u32Radius;
  S64 xL = b.x + R, xR = b.xr - R, yB = b.y + R, yT = b.yt - R;
  // Every span xL - a .. xR + a of a row is centred on the same column, so the row's pixels
  // are its widest span: the one with the largest |2a - (xL - xR)| (a span of a radius too
  // large for the box runs backwards and narrows as a grows).
  std::map<S64, S64> widest;
  auto width = [&](S64 a) { S64 w = 2 * a - (xL - xR); return w < 0 ? -w : w; };
  s_vFillCorners(R, yB, yT, [&](S64 row, S64 a) {
    // emplace leaves an existing entry alone and returns it, so a later span replaces the stored
    // one only when it is wider.
    auto [it, inserted] = widest.emplace(row, a);
    if (!inserted && width(a) > width(it->second)) it->second = a;
  });
  // Rows yB and yT are left out because the tracer's first step already gives them a span with a =
  // R, the full box width; including them here would blend them twice.
  if (yB <= yT) s_vRows(pDest, color, b.x, b.xr, yB + 1, yT - 1, u8Alpha);
  for (const auto& [row, a] : widest) G_LINE_vDrawAlpha64(pDest, color, xL - a, row, xR + a, row, u8Alpha);
}
