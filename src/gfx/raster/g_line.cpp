/*
 * Draws straight lines on a bitmap: solid, blended, thick and patterned. Vertical and horizontal
 * lines are clipped once and handed to the G_PIXEL run and column operations, while slanted ones
 * go through DoubleStepLine, which works inward from both ends two pixels at a time and skips
 * stretches outside the clip range. Thick lines are parallel copies of the thin one. Patterned
 * lines take their own path, with the full-screen clip rectangle and no slanted case.
 */
#include "gfx/raster/g_line.h"

#include <algorithm>
#include <cmath>

#include "gfx/raster/g_pixel.h"

namespace {

// Floor and ceiling of a / b for b > 0.
S64 s_floorDiv(S64 a, S64 b) { return (a >= 0) ? a / b : -((-a + b - 1) / b); }
// Negating twice turns floor into ceiling: for -7 / 2 the floor is -4 and the ceiling -3, where
// plain division would truncate both to -3.
S64 s_ceilDiv(S64 a, S64 b) { return -s_floorDiv(-a, b); }

// A run of column x from row yLow to row yHigh (yLow <= yHigh), clipped; alpha 0 is opaque.
void s_vVerticalRun(BITMAP* pDest, COLOR color, S64 x, S64 yA, S64 yB, U8 u8Alpha) {
  if (x < pDest->s32ClipLeft || x > pDest->s32ClipRight) return;
  S64 yLow = std::min(yA, yB);
  S64 yHigh = std::max(yA, yB);
  if (yHigh < pDest->s32ClipBottom || yLow > pDest->s32ClipTop) return;
  yLow = std::max<S64>(yLow, pDest->s32ClipBottom);
  yHigh = std::min<S64>(yHigh, pDest->s32ClipTop);
  // An empty clip (bottom above top: a pane narrowed to nothing) leaves no run; its count would
  // wrap round and the fill run through memory.
  if (yLow > yHigh) return;
  // The highest row comes first in memory.
  COLOR* pTop = G_PIXEL_pcolBuffer(pDest) + G_PIXEL_iLogicalIndex(pDest, x, yHigh);
  size_t count = static_cast<size_t>(yHigh - yLow + 1);
  ptrdiff_t stride = pDest->__u32PixelWidthOfBuffer;
  if (u8Alpha == 0) {
    G_PIXEL_vFillColumn(pTop, count, stride, color);
  } else {
    G_PIXEL_vBlendColumn(pTop, count, stride, color, u8Alpha);
  }
}

// The ends may come in either order. Pixels of a row lie next to each other in memory, so one run
// from the leftmost visible pixel covers it.
void s_vHorizontalRun(BITMAP* pDest, COLOR color, S64 xA, S64 xB, S64 y, U8 u8Alpha) {
  if (y < pDest->s32ClipBottom || y > pDest->s32ClipTop) return;
  S64 xLow = std::min(xA, xB);
  S64 xHigh = std::max(xA, xB);
  if (xHigh < pDest->s32ClipLeft || xLow > pDest->s32ClipRight) return;
  xLow = std::max<S64>(xLow, pDest->s32ClipLeft);
  xHigh = std::min<S64>(xHigh, pDest->s32ClipRight);
  if (xLow > xHigh) return;  // an empty clip, left of it past its right
  COLOR* pLeft = G_PIXEL_pcolBuffer(pDest) + G_PIXEL_iLogicalIndex(pDest, xLow, y);
  size_t count = static_cast<size_t>(xHigh - xLow + 1);
  if (u8Alpha == 0) {
    G_PIXEL_vFillRun(pLeft, count, color);
  } else {
    G_PIXEL_vBlendRun(pLeft, count, color, u8Alpha);
  }
}

// The double-step line in (u, v) space: u is the major axis (x, or y when the line is steep).
class DoubleStepLine {
 public:
  // Both deltas must be nonzero, as vSeek divides by m_dx; G_LINE_vDraw64 sends other lines
  // elsewhere. From (0, 0) to (10, 3) this gives m_dx = 10, m_dy = 3, the shallow case, m_c = 6
  // and m_D0 = 2.
  DoubleStepLine(BITMAP* pDest, COLOR color, S64 x0, S64 y0, S64 x1, S64 y1) : m_pDest(pDest), m_color(color) {
    S64 du = x1 - x0;
    S64 dv = y1 - y0;
    m_step = ((du >= 0) == (dv >= 0)) ? 1 : -1;
    m_dx = (du < 0) ? -du : du;
    m_dy = (dv < 0) ? -dv : dv;
    m_bSwap = m_dx < m_dy;
    S64 u0 = x0, v0 = y0, u1 = x1, v1 = y1;
    if (m_bSwap) {
      std::swap(m_dx, m_dy);
      u0 = y0;
      v0 = x0;
      u1 = y1;
      v1 = x1;
    }
    // Putting the smaller u on the left leaves m_step valid, because reversing a line flips the
    // sign of both deltas.
    if (u1 < u0) {
      std::swap(u0, u1);
      std::swap(v0, v1);
    }
    m_uL0 = u0;
    m_vL0 = v0;
    m_uR0 = u1;
    m_vR0 = v1;
    // Shallow means the minor axis advances less than half a pixel per major step, so two steps
    // can never need two minor advances; otherwise they never need zero.
    m_bShallow = (4 * m_dy - 2 * m_dx) < 0;
    if (m_bShallow) {
      m_c = 2 * m_dy;
      m_D0 = 4 * m_dy - m_dx;
    } else {
      m_c = 2 * (m_dy - m_dx);
      m_D0 = 4 * (m_dy - m_dx) + m_dx;
    }
    // Clip range of the major axis.
    m_clipLow = m_bSwap ? pDest->s32ClipBottom : pDest->s32ClipLeft;
    m_clipHigh = m_bSwap ? pDest->s32ClipTop : pDest->s32ClipRight;
  }

  void vDraw(void) {
    vPlot(m_uL0, m_vL0);
    vPlot(m_uR0, m_vR0);
    // After the two end points, m_dx - 1 pixels remain, and an iteration plots four of them. With
    // m_dx = 10 that is two iterations and a rest of one: 2 + 8 + 1 = 11 pixels.
    S64 n = (m_dx - 1) / 4;
    S64 rest = (m_dx - 1) % 4;
    // Iteration k plots u = uL0 + 2k + 1, + 2 on the left and uR0 - 2k - 1, - 2 on the right.
    S64 leftFirst = s_ceilDiv(m_clipLow - m_uL0 - 2, 2);
    S64 leftLast = s_floorDiv(m_clipHigh - m_uL0 - 1, 2);
    S64 rightFirst = s_ceilDiv(m_uR0 - 2 - m_clipHigh, 2);
    S64 rightLast = s_floorDiv(m_uR0 - 1 - m_clipLow, 2);
    S64 first[2] = {std::max<S64>(leftFirst, 0), std::max<S64>(rightFirst, 0)};
    S64 last[2] = {std::min<S64>(leftLast, n - 1), std::min<S64>(rightLast, n - 1)};
    // Each iteration draws on both sides, so the left and right ranges are sorted and merged to
    // avoid repeating work: 0..5 and 4..9 become 0..9, and the second range is made empty. Ranges
    // with a gap stay apart, and the gap is never stepped through.
    if (first[1] < first[0]) {
      std::swap(first[0], first[1]);
      std::swap(last[0], last[1]);
    }
    if (first[1] <= last[0] + 1) {  // overlapping or adjacent: one range
      last[0] = std::max(last[0], last[1]);
      first[1] = 1;
      last[1] = 0;
    }
    for (int r = 0; r < 2; r++) {
      if (first[r] > last[r]) continue;
      vSeek(first[r]);
      for (S64 k = first[r]; k <= last[r]; k++) vIteration();
    }
    // The loops may have stopped early or not run at all, so the state is set again before the
    // middle pixels are placed.
    vSeek(n);
    vRest(rest);
  }

 private:
  void vPlot(S64 u, S64 v) {
    S64 x = m_bSwap ? v : u;
    S64 y = m_bSwap ? u : v;
    // The skipping in vDraw covers the major axis only, so the minor axis still needs this test on
    // each pixel.
    if (!G_PIXEL_bInsideClip(m_pDest, x, y)) return;
    G_PIXEL_pcolBuffer(m_pDest)[G_PIXEL_iLogicalIndex(m_pDest, x, y)] = m_color;
  }

  // The state before iteration k: the minor axis has advanced m steps on each side, where
  // D = D0 + 4dy k - 2dx m stays in a window of width 2dx.
  void vSeek(S64 k) {
    // This gives in one step the state that k calls of vIteration would reach. For (0, 0) to (10,
    // 3) and k = 1, m = (12 + 10) / 20 = 1 and m_D = 2 + 12 - 20 = -6, the same as after one
    // iteration. The two roundings match the branches there, where m_D = 0 counts as a single
    // minor step in both cases. The products can exceed 64 bits on long lines.
    __int128 numerator = static_cast<__int128>(4) * m_dy * k + m_dx;
    __int128 denominator = static_cast<__int128>(2) * m_dx;
    __int128 m = m_bShallow ? numerator / denominator : (numerator + denominator - 1) / denominator - 1;
    m_uL = m_uL0 + 2 * k;
    m_uR = m_uR0 - 2 * k;
    m_vL = m_vL0 + m_step * static_cast<S64>(m);
    m_vR = m_vR0 - m_step * static_cast<S64>(m);
    m_D = static_cast<S64>(m_D0 + static_cast<__int128>(4) * m_dy * k - denominator * m);
  }

  // Chooses one of four patterns for the next two pixels and plots it at the left end and, turned
  // by 180 degrees, at the right. The outer branches advance the minor axis by zero or two; the
  // last advances it by one, on the second pixel when m_D is below m_c and on the first otherwise.
  // From (0, 0) to (10, 3), m_D = 2 is below 6, giving (1, 0), (2, 1) on the left and (9, 3), (8,
  // 2) on the right.
  void vIteration(void) {
    S64 s = m_step;
    if (m_bShallow && m_D < 0) {
      vPlot(m_uL + 1, m_vL);
      vPlot(m_uL + 2, m_vL);
      vPlot(m_uR - 1, m_vR);
      vPlot(m_uR - 2, m_vR);
      m_D += 4 * m_dy;
    } else if (!m_bShallow && m_D > 0) {
      vPlot(m_uL + 1, m_vL + s);
      vPlot(m_uL + 2, m_vL + 2 * s);
      vPlot(m_uR - 1, m_vR - s);
      vPlot(m_uR - 2, m_vR - 2 * s);
      m_vL += 2 * s;
      m_vR -= 2 * s;
      m_D += 4 * (m_dy - m_dx);
    } else {
      if (m_D < m_c) {
        vPlot(m_uL + 1, m_vL);
        vPlot(m_uL + 2, m_vL + s);
        vPlot(m_uR - 1, m_vR);
        vPlot(m_uR - 2, m_vR - s);
      } else {
        vPlot(m_uL + 1, m_vL + s);
        vPlot(m_uL + 2, m_vL + s);
        vPlot(m_uR - 1, m_vR - s);
        vPlot(m_uR - 2, m_vR - s);
      }
      m_vL += s;
      m_vR -= s;
      m_D += 4 * m_dy - 2 * m_dx;
    }
    m_uL += 2;
    m_uR -= 2;
  }

  void vRest(S64 rest) {
    if (rest == 0) return;
    S64 s = m_step;
    // The order matters, since the first rest entries are used: one or two pixels continue from
    // the left, and a third comes from the right end.
    S64 u[3] = {m_uL + 1, m_uL + 2, m_uR - 1};
    S64 v[3];
    if (m_bShallow && m_D < 0) {
      v[0] = m_vL;
      v[1] = m_vL;
      v[2] = m_vR;
    } else if (!m_bShallow && m_D > 0) {
      v[0] = m_vL + s;
      v[1] = m_vL + 2 * s;
      v[2] = m_vR - s;
    } else if (m_D < m_c) {
      v[0] = m_vL;
      v[1] = m_vL + s;
      v[2] = m_vR;
    } else {
      v[0] = m_vL + s;
      v[1] = m_vL + s;
      // The steep case reaches the right end's last pixel on the diagonal only when D > c.
      v[2] = (m_bShallow || m_D > m_c) ? m_vR - s : m_vR;
    }
    for (S64 i = 0; i < rest; i++) vPlot(u[i], v[i]);
  }

  BITMAP* m_pDest;
  COLOR m_color;
  S64 m_step = 1;
  S64 m_dx = 0, m_dy = 0;
  bool m_bSwap = false;
  bool m_bShallow = true;
  S64 m_uL0 = 0, m_vL0 = 0, m_uR0 = 0, m_vR0 = 0;
  S64 m_c = 0, m_D0 = 0;
  S64 m_clipLow = 0, m_clipHigh = 0;
  S64 m_uL = 0, m_vL = 0, m_uR = 0, m_vR = 0, m_D = 0;
};

}  // namespace

void G_LINE_vDraw64(BITMAP* pDest, COLOR color, S64 x0, S64 y0, S64 x1, S64 y1) {
  // A single point has equal x values, so it is drawn as a vertical run of one pixel.
  if (x0 == x1) {
    s_vVerticalRun(pDest, color, x0, y0, y1, 0);
  } else if (y0 == y1) {
    s_vHorizontalRun(pDest, color, x0, x1, y0, 0);
  } else {
    // Nothing of a line outside its end points' bounding box is drawn.
    if (std::max(x0, x1) < pDest->s32ClipLeft || std::min(x0, x1) > pDest->s32ClipRight ||
        std::max(y0, y1) < pDest->s32ClipBottom || std::min(y0, y1) > pDest->s32ClipTop) {
      return;
    }
    DoubleStepLine(pDest, color, x0, y0, x1, y1).vDraw();
  }
}

void G_LINE_vDrawAlpha64(BITMAP* pDest, COLOR color, S64 x0, S64 y0, S64 x1, S64 y1, U8 u8Alpha) {
  // Blending applies to vertical and horizontal lines; a slanted line is drawn opaque whatever the
  // alpha.
  if (u8Alpha != 0 && x0 == x1) {
    s_vVerticalRun(pDest, color, x0, y0, y1, u8Alpha);
  } else if (u8Alpha != 0 && y0 == y1) {
    s_vHorizontalRun(pDest, color, x0, x1, y0, u8Alpha);
  } else {
    G_LINE_vDraw64(pDest, color, x0, y0, x1, y1);
  }
}

void G_LINE_vDraw(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd) {
  G_LINE_vDraw64(pDest, color, pStart->x, pStart->y, pEnd->x, pEnd->y);
}

void G_LINE_vDrawAlpha(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, U8 u8Alpha) {
  G_LINE_vDrawAlpha64(pDest, color, pStart->x, pStart->y, pEnd->x, pEnd->y, u8Alpha);
}

void G_LINE_vDrawThick(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, U8 thickness) {
  if (thickness == 0) return;
  S64 x0 = pStart->x, y0 = pStart->y, x1 = pEnd->x, y1 = pEnd->y;
  G_LINE_vDraw64(pDest, color, x0, y0, x1, y1);
  // A line of zero length has no direction, and the divisions below would be 0 / 0.
  if (thickness == 1 || (x0 == x1 && y0 == y1)) return;
  double dx = static_cast<double>(x1 - x0);
  double dy = static_cast<double>(y1 - y0);
  double length = std::sqrt(dx * dx + dy * dy);
  double cosine = std::fabs(dx) / length;
  double sine = std::fabs(dy) / length;
  bool shiftY = sine <= cosine;
  // Copies are shifted along y for flatter lines and along x for steeper ones, so the divisor is
  // the larger of cosine and sine, at least about 0.7. A 45 degree line of thickness 4 gives m =
  // 5.66, hence five copies at offsets -2 to 2; a horizontal one gives four, at -2 to 1.
  double m = thickness / (shiftY ? cosine : sine);
  S64 n = static_cast<S64>(m);
  for (S64 o = -(n / 2); o <= (n - 1) / 2; o++) {
    if (o == 0) continue;
    if (shiftY) {
      G_LINE_vDraw64(pDest, color, x0, y0 + o, x1, y1 + o);
    } else {
      G_LINE_vDraw64(pDest, color, x0 + o, y0, x1 + o, y1);
    }
  }
}

void G_LINE_vDrawPatterned(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, PATTERN pattern) {
  bool vertical = (pStart->x == pEnd->x);
  if (!vertical && pStart->y != pEnd->y) return;
  // The fixed coordinate and the range of the varying one.
  PIXEL fixed = vertical ? pStart->x : pStart->y;
  PIXEL fixedLow = vertical ? pDest->s32ClipLeft_full_screen : pDest->s32ClipBottom_full_screen;
  PIXEL fixedHigh = vertical ? pDest->s32ClipRight_full_screen : pDest->s32ClipTop_full_screen;
  PIXEL low = vertical ? pDest->s32ClipBottom_full_screen : pDest->s32ClipLeft_full_screen;
  PIXEL high = vertical ? pDest->s32ClipTop_full_screen : pDest->s32ClipRight_full_screen;
  // An empty clip range must be turned away here, because std::clamp requires low not to exceed
  // high.
  if (fixed < fixedLow || fixed > fixedHigh || low > high) return;
  // These refer to the caller's own points, so the clamping below changes them. A line wholly
  // outside returns before that and leaves them as they were.
  PIXEL& start = vertical ? pStart->y : pStart->x;
  PIXEL& end = vertical ? pEnd->y : pEnd->x;
  if ((start < low && end < low) || (start > high && end > high)) return;
  start = std::clamp(start, low, high);
  end = std::clamp(end, low, high);
  COLOR* pBuffer = G_PIXEL_pcolBuffer(pDest);
  auto write = [&](PIXEL along) {
    S64 x = vertical ? fixed : along;
    S64 y = vertical ? along : fixed;
    pBuffer[G_PIXEL_iLogicalIndex(pDest, x, y)] = color;
  };
  // A line that is one pixel long after clamping is written whatever the pattern says.
  if (start == end) {
    write(start);
    return;
  }
  // The multiplication repeats a 16-bit pattern in both halves, and the mask reads it from the
  // highest bit: 0xFF00 draws eight pixels, then skips eight. The pattern begins at the clamped
  // start, not at the point first passed in.
  U32 bits = pattern * 0x10001u;
  U32 mask = 0x80000000u;
  S32 direction = (end > start) ? 1 : -1;
  for (S64 along = start;; along += direction) {
    if ((bits & mask) != 0) write(static_cast<PIXEL>(along));
    mask = (mask == 1u) ? 0x80000000u : mask >> 1;
    // The end pixel belongs to the line, so the test follows the write. It compares for equality,
    // which works because direction points from start to end.
    if (along == end) break;
  }
}
