// The chart engine's rectangles, arcs, area-pattern spans and special line styles.
#include "engine/gr/gr_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/gr/gr_lines.h"

// One full turn in steps of 1.8 degrees: entry 25 (45 degrees) is 0.707107 and entry 50 is 0.
// gr_DrawArc wraps its indices at GL_CIRCLE_STEPS, so the table, that constant and kArcStepsPerRad
// have to change together.
const DOUBLE gl_cos[GL_CIRCLE_STEPS] = {
    1.000000, 0.999507, 0.998027, 0.995562, 0.992115, 0.987688, 0.982287, 0.975917, 0.968583,
    0.960294, 0.951057, 0.940881, 0.929776, 0.917755, 0.904827, 0.891007, 0.876307, 0.860742,
    0.844328, 0.827081, 0.809017, 0.790155, 0.770513, 0.750111, 0.728969, 0.707107, 0.684547,
    0.661312, 0.637424, 0.612907, 0.587785, 0.562083, 0.535827, 0.509041, 0.481754, 0.453990,
    0.425779, 0.397148, 0.368125, 0.338738, 0.309017, 0.278991, 0.248690, 0.218143, 0.187381,
    0.156434, 0.125333, 0.094108, 0.062791, 0.031411, 0.000000, -0.031411, -0.062791, -0.094108,
    -0.125333, -0.156434, -0.187381, -0.218143, -0.248690, -0.278991, -0.309017, -0.338738,
    -0.368125, -0.397148, -0.425779, -0.453990, -0.481754, -0.509041, -0.535827, -0.562083,
    -0.587785, -0.612907, -0.637424, -0.661312, -0.684547, -0.707107, -0.728969, -0.750111,
    -0.770513, -0.790155, -0.809017, -0.827081, -0.844328, -0.860742, -0.876307, -0.891007,
    -0.904827, -0.917755, -0.929776, -0.940881, -0.951057, -0.960294, -0.968583, -0.975917,
    -0.982287, -0.987688, -0.992115, -0.995562, -0.998027, -0.999507, -1.000000, -0.999507,
    -0.998027, -0.995562, -0.992115, -0.987688, -0.982287, -0.975917, -0.968583, -0.960294,
    -0.951057, -0.940881, -0.929776, -0.917755, -0.904827, -0.891007, -0.876307, -0.860742,
    -0.844328, -0.827081, -0.809017, -0.790155, -0.770513, -0.750111, -0.728969, -0.707107,
    -0.684547, -0.661312, -0.637424, -0.612907, -0.587785, -0.562083, -0.535827, -0.509041,
    -0.481754, -0.453990, -0.425779, -0.397148, -0.368125, -0.338738, -0.309017, -0.278991,
    -0.248690, -0.218143, -0.187381, -0.156434, -0.125333, -0.094108, -0.062791, -0.031411,
    0.000000, 0.031411, 0.062791, 0.094108, 0.125333, 0.156434, 0.187381, 0.218143, 0.248690,
    0.278991, 0.309017, 0.338738, 0.368125, 0.397148, 0.425779, 0.453990, 0.481754, 0.509041,
    0.535827, 0.562083, 0.587785, 0.612907, 0.637424, 0.661312, 0.684547, 0.707107, 0.728969,
    0.750111, 0.770513, 0.790155, 0.809017, 0.827081, 0.844328, 0.860742, 0.876307, 0.891007,
    0.904827, 0.917755, 0.929776, 0.940881, 0.951057, 0.960294, 0.968583, 0.975917, 0.982287,
    0.987688, 0.992115, 0.995562, 0.998027, 0.999507,
};

// Holds the sines of the same angles as gl_cos, because gr_DrawArc reads both tables with one
// index.
const DOUBLE gl_sin[GL_CIRCLE_STEPS] = {
    0.000000, 0.031411, 0.062791, 0.094108, 0.125333, 0.156434, 0.187381, 0.218143, 0.248690,
    0.278991, 0.309017, 0.338738, 0.368125, 0.397148, 0.425779, 0.453990, 0.481754, 0.509041,
    0.535827, 0.562083, 0.587785, 0.612907, 0.637424, 0.661312, 0.684547, 0.707107, 0.728969,
    0.750111, 0.770513, 0.790155, 0.809017, 0.827081, 0.844328, 0.860742, 0.876307, 0.891007,
    0.904827, 0.917755, 0.929776, 0.940881, 0.951057, 0.960294, 0.968583, 0.975917, 0.982287,
    0.987688, 0.992115, 0.995562, 0.998027, 0.999507, 1.000000, 0.999507, 0.998027, 0.995562,
    0.992115, 0.987688, 0.982287, 0.975917, 0.968583, 0.960294, 0.951057, 0.940881, 0.929776,
    0.917755, 0.904827, 0.891007, 0.876307, 0.860742, 0.844328, 0.827081, 0.809017, 0.790155,
    0.770513, 0.750111, 0.728969, 0.707107, 0.684547, 0.661312, 0.637424, 0.612907, 0.587785,
    0.562083, 0.535827, 0.509041, 0.481754, 0.453990, 0.425779, 0.397148, 0.368125, 0.338738,
    0.309017, 0.278991, 0.248690, 0.218143, 0.187381, 0.156434, 0.125333, 0.094108, 0.062791,
    0.031411, 0.000000, -0.031411, -0.062791, -0.094108, -0.125333, -0.156434, -0.187381,
    -0.218143, -0.248690, -0.278991, -0.309017, -0.338738, -0.368125, -0.397148, -0.425779,
    -0.453990, -0.481754, -0.509041, -0.535827, -0.562083, -0.587785, -0.612907, -0.637424,
    -0.661312, -0.684547, -0.707107, -0.728969, -0.750111, -0.770513, -0.790155, -0.809017,
    -0.827081, -0.844328, -0.860742, -0.876307, -0.891007, -0.904827, -0.917755, -0.929776,
    -0.940881, -0.951057, -0.960294, -0.968583, -0.975917, -0.982287, -0.987688, -0.992115,
    -0.995562, -0.998027, -0.999507, -1.000000, -0.999507, -0.998027, -0.995562, -0.992115,
    -0.987688, -0.982287, -0.975917, -0.968583, -0.960294, -0.951057, -0.940881, -0.929776,
    -0.917755, -0.904827, -0.891007, -0.876307, -0.860742, -0.844328, -0.827081, -0.809017,
    -0.790155, -0.770513, -0.750111, -0.728969, -0.707107, -0.684547, -0.661312, -0.637424,
    -0.612907, -0.587785, -0.562083, -0.535827, -0.509041, -0.481754, -0.453990, -0.425779,
    -0.397148, -0.368125, -0.338738, -0.309017, -0.278991, -0.248690, -0.218143, -0.187381,
    -0.156434, -0.125333, -0.094108, -0.062791, -0.031411,
};

namespace {

// Table steps per radian of the arc tables (this exact constant, close to 200 / 2 pi).
constexpr DOUBLE kArcStepsPerRad = 31.830989161357202;

// The quarter of the radius-2 circle, as |dx|, |drow| offsets in walking order.
constexpr SINT kQuarter[4][2] = {{0, 2}, {1, 2}, {2, 1}, {2, 0}};
// Direction table of the scallops.
constexpr SINT kScallopFirst[4] = {0, 1, 1, 2};
// Shares its index with kScallopFirst. The pairs (0,2), (1,2), (1,2) and (2,1) all occur in
// kQuarter, and must, because gf_DrawArc draws nothing from a start offset it cannot find there.
constexpr SINT kScallopSecond[4] = {2, 2, 2, 1};

// Scallop spacing: within 20 pixels on either axis, a scallop every 4 walk positions.
constexpr S64 kShortAxis = 20;
constexpr S64 kScallopStep = 4;
// The test against this is strict, so a distance of exactly 4 pixels does not yet start a scallop.
constexpr S64 kScallopDistanceSquared = 16;
// Cross lines: a tick every 7 pixels, the gap at steps 3 and 4 between ticks.
constexpr S64 kTickStep = 7;

SINT s_nSaturate(S64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<SINT>(v);
}

S64 s_n64Abs(S64 v) {
  return v < 0 ? -v : v;
}

// Rounds half away from zero.
DOUBLE s_dRound(DOUBLE v) {
  // 2.5 gives 3 and -2.5 gives -3, so opposite points of an arc stay symmetric about its centre.
  return v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
}

// Writes a pixel through the clip test and remembers when one fell outside.
struct ClipPlot {
  GR_CONTEXT* gc;
  BOOLEAN bOutside = FALSE;
  void operator()(S64 x, S64 r) {
    // The range test comes first, so the casts never change a value; a position beyond 32 bits
    // counts as outside instead of wrapping round to a visible one.
    if (x < INT32_MIN || x > INT32_MAX || r < INT32_MIN || r > INT32_MAX ||
        !gf_PutClippedPixel(gc, static_cast<SINT>(x), static_cast<SINT>(r))) {
      bOutside = TRUE;
    }
  }
};

}  // namespace

// Takes y upwards, converts to buffer rows, cuts the filled rectangle to the clip box and leaves
// the writing to gf_DrawRectangle. A partly visible rectangle still answers success.
ERRORCODE gr_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT y, SINT width, SINT height) {
  S64 xa = x, xb = static_cast<S64>(x) + width - 1;
  if (xa > xb) std::swap(xa, xb);
  // In a buffer 100 pixels high, y = 0 with height 10 gives ra = 99 and rb = 90, hence the swap
  // into ascending order. The 64-bit sums keep extreme positions from overflowing.
  S64 ra = static_cast<S64>(gc->pixdim.ph) - 1 - y;
  S64 rb = ra - height + 1;
  if (ra > rb) std::swap(ra, rb);
  PIXELPOS orig, lim;
  if (!gf_GetClipBox(gc, &orig, &lim)) return GR_OUTSIDE_CLIP;
  if (xb < orig.px || xa > lim.px || rb < orig.py || ra > lim.py) return GR_OUTSIDE_CLIP;
  xa = std::max<S64>(xa, orig.px);
  xb = std::min<S64>(xb, lim.px);
  ra = std::max<S64>(ra, orig.py);
  rb = std::min<S64>(rb, lim.py);
  // The differences go in without adding 1, because gf_DrawRectangle counts both end columns and
  // both end rows.
  gf_DrawRectangle(gc, static_cast<SINT>(xa), static_cast<SINT>(ra), static_cast<SINT>(xb - xa),
                   static_cast<SINT>(rb - ra));
  return ENG_SUCCESS;
}

// Fills dx + 1 columns by drow + 1 rows. The clip rectangle is not consulted here;
// gr_DrawRectangle has applied it beforehand.
void gf_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT row, SINT dx, SINT drow) {
  if (dx < 0 || drow < 0) return;
  // Limiting the rows to the buffer first keeps a huge drow from costing loop turns that draw
  // nothing.
  const S64 ra = std::max<S64>(row, 0);
  const S64 rb = std::min<S64>(static_cast<S64>(row) + drow, static_cast<S64>(gc->pixdim.ph) - 1);
  // With dx at the 32-bit maximum, adding 1 would overflow without the clamp.
  const SINT nWidth = s_nSaturate(static_cast<S64>(dx) + 1);
  for (S64 r = ra; r <= rb; ++r) gf_HorLine(gc, x, static_cast<SINT>(r), nWidth);
}

// Draws a circular arc as a chain of short lines between table points, angles in radians. The
// centre is the current position moved by dx and, upwards, by dy; the current position then
// becomes the pen and does not return to its old place.
ERRORCODE gr_DrawArc(GR_CONTEXT* gc, SINT dx, SINT dy, DOUBLE a0, DOUBLE a1, SINT radius) {
  if (radius < 1) return ENG_SUCCESS;
  // NaN and infinity have no table index, and converting them to an integer would be undefined.
  if (!std::isfinite(a0) || !std::isfinite(a1)) return GR_OUTSIDE_CLIP;
  gf_ResetPattern(gc);
  const S64 cx = static_cast<S64>(gc->cp.px) + dx;
  const S64 cr = static_cast<S64>(gc->cp.py) - dy;
  auto index = [](DOUBLE v) {
    // The remainder is taken before the cast so that many turns still reduce to one. It keeps the
    // sign of v, so -5 becomes 195.
    S64 n = static_cast<S64>(std::fmod(v, static_cast<DOUBLE>(GL_CIRCLE_STEPS)));
    if (n < 0) n += GL_CIRCLE_STEPS;
    return static_cast<SINT>(n);
  };
  // s is the first point's index and t the one after the last. From 0 to a quarter turn, s = 0 and
  // t = 51, so lines run to points 1 to 50.
  const SINT s = index(s_dRound(a0 * kArcStepsPerRad));
  const SINT t = index(s_dRound(a1 * kArcStepsPerRad) + 1.0);
  auto pointX = [&](SINT i) { return s_nSaturate(cx + static_cast<S64>(s_dRound(gl_cos[i] * radius))); };
  // The sine is subtracted because rows grow downwards while angles grow counter-clockwise.
  auto pointRow = [&](SINT i) { return s_nSaturate(cr - static_cast<S64>(s_dRound(gl_sin[i] * radius))); };

  // Places the pen on the first point without drawing; each line of the loop starts from gc->cp.
  gc->cp.px = pointX(s);
  gc->cp.py = pointRow(s);
  ERRORCODE eLast = ENG_SUCCESS;
  for (SINT i = (s + 1) % GL_CIRCLE_STEPS; i != t; i = (i + 1) % GL_CIRCLE_STEPS) {
    eLast = gf_DrawAbsLine(gc, pointX(i), pointRow(i));
    // An error leaves the pen partway along the arc. Other results let the walk go on, and only
    // the last line's result is kept.
    if (ENG_bIsError(eLast)) return eLast;
  }
  // Lines leave their end pixel undrawn: the last point is plotted here.
  if (!gf_PutClippedPixel(gc, gc->cp.px, gc->cp.py)) return GR_OUTSIDE_CLIP;
  return eLast;
}

// Chooses a half circle of radius 2 that begins at (x0, row0) and bulges about the direction to
// (x1, row1). For (0,0) to (10,4) the index is 3 * 4 / 10 = 1, giving centre (2,1), start offset
// (-2,-1) and end offset (2,1), so it finishes at (4,2).
void gf_FindArc(SINT x0, SINT row0, SINT x1, SINT row1, PIXELPOS* start, PIXELPOS* end, PIXELPOS* centre) {
  const S64 d = static_cast<S64>(x1) - x0;
  const S64 e = static_cast<S64>(row1) - row0;
  // Without a direction the divisions below would be by zero. Equal start and end offsets make
  // gf_DrawArc stop after one point.
  if (d == 0 && e == 0) {
    *start = PIXELPOS{0, -2};
    *end = PIXELPOS{0, -2};
    *centre = PIXELPOS{x0, s_nSaturate(static_cast<S64>(row0) - 2)};
    return;
  }
  SINT p, q;
  // The longer axis is the divisor, so the index stays within 0 to 3. It reaches 3 only on an
  // exact diagonal, which takes the else branch.
  if (s_n64Abs(e) < s_n64Abs(d)) {
    const S64 i = 3 * s_n64Abs(e) / s_n64Abs(d);
    p = kScallopSecond[i];
    q = kScallopFirst[i];
  } else {
    const S64 i = 3 * s_n64Abs(d) / s_n64Abs(e);
    p = kScallopFirst[i];
    q = kScallopSecond[i];
  }
  if (d < 0) p = -p;
  if (e < 0) q = -q;
  *start = PIXELPOS{-p, -q};
  *end = PIXELPOS{p, q};
  *centre = PIXELPOS{s_nSaturate(static_cast<S64>(x0) + p), s_nSaturate(static_cast<S64>(row0) + q)};
}

// Walks the radius-2 circle from the start offset to the end offset, both relative to the centre
// and both drawn. Direction 1 runs counter-clockwise on screen, any other value clockwise.
void gf_DrawArc(GR_CONTEXT* gc, SINT sx, SINT srow, SINT ex, SINT erow, SINT cx, SINT crow, SINT direction) {
  SINT q;
  // Quadrants are numbered counter-clockwise on screen from the lower right: 1 lower right, 2
  // upper right, 3 upper left, 4 lower left.
  if (sx >= 0) {
    q = srow >= 0 ? 1 : 2;
  } else {
    q = srow < 0 ? 3 : 4;
  }
  SINT j = -1;
  for (SINT k = 0; k < 4; ++k) {
    if (kQuarter[k][0] == std::abs(sx) && kQuarter[k][1] == std::abs(srow)) j = k;
  }
  if (j < 0) return;  // not a point of the circle
  const BOOLEAN bCcw = direction == 1;
  ClipPlot plot{gc};
  // Twelve distinct points make the whole circle; the walk ends on the end offset sooner.
  for (SINT nPoint = 0; nPoint < 13; ++nPoint) {
    const SINT ox = (q == 1 || q == 2) ? kQuarter[j][0] : -kQuarter[j][0];
    const SINT orow = (q == 1 || q == 4) ? kQuarter[j][1] : -kQuarter[j][1];
    plot(static_cast<S64>(cx) + ox, static_cast<S64>(crow) + orow);
    // Tested after plotting, so the end point is included: (-2,-1) to (2,1) plots 7 points.
    if (ox == ex && orow == erow) return;
    // Odd quadrants walk the quarter table forward counter-clockwise, even ones backward.
    SINT next = j + (((q & 1) == 1) == bCcw ? 1 : -1);
    if (next < 0 || next > 3) {
      // Past the axis point: continue in the next quadrant from the point beside it.
      q = bCcw ? (q % 4) + 1 : ((q + 2) % 4) + 1;
      // The new quadrant has the other parity, so the table is now walked the opposite way. From
      // (2,0), index 3 of quadrant 1, the walk continues at (2,-1), index 2 of quadrant 2, and the
      // axis point is not repeated.
      next = j + (((q & 1) == 1) == bCcw ? 1 : -1);
    }
    j = next;
  }
}

// Draws a wavy line as a row of small half circles on alternating sides. The pattern status is 0
// while drawing and is set to 1 on both returns, whatever it was on entry.
ERRORCODE gf_DrawUndulatedLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1) {
  gr_SetPatternStatus(gc, 0);
  if (x0 == x1 && row0 == row1) {
    // gr_SetPixel counts y upwards, so the buffer row is turned back.
    gr_SetPixel(gc, x0, s_nSaturate(static_cast<S64>(gc->pixdim.ph) - 1 - row0));
    gr_SetPatternStatus(gc, 1);
    return ENG_SUCCESS;
  }
  SINT wx0 = x0, wr0 = row0, wx1 = x1, wr1 = row1;
  // A scallop's centre lies up to 2 pixels off the line and its radius is 2, so a margin of 4
  // keeps those that reach into the clip rectangle from outside.
  if (gf_CutLongLine(gc, 4, &wx0, &wr0, &wx1, &wr1)) {
    const S64 adx = s_n64Abs(static_cast<S64>(wx1) - wx0), ady = s_n64Abs(static_cast<S64>(wr1) - wr0);
    // An exact diagonal counts as column-major only when it runs to the right; otherwise it is
    // walked by rows.
    const BOOLEAN bColMajor = adx > ady || (adx == ady && wx0 < wx1);
    const BOOLEAN bFromStart = bColMajor ? wx0 < wx1 : wr0 < wr1;
    // The walk runs along the major axis upwards, from a to b.
    const S64 ax = bFromStart ? wx0 : wx1, ar = bFromStart ? wr0 : wr1;
    const S64 bx = bFromStart ? wx1 : wx0, br = bFromStart ? wr1 : wr0;
    const S64 nMajor = bColMajor ? bx - ax : br - ar;
    const S64 dMinor = s_n64Abs(bColMajor ? br - ar : bx - ax);
    const S64 sMinor = (bColMajor ? br >= ar : bx >= ax) ? 1 : -1;
    const BOOLEAN bEvery4 = adx == ady || ady <= kShortAxis || adx <= kShortAxis;

    SINT side = 0;
    PIXELPOS start, end, centre;
    auto scallop = [&](S64 px, S64 pr) {
      // Aims at the uncut end (x1, row1), so cutting a long line does not turn its scallops, and
      // they point the same way when the walk runs from end to start.
      gf_FindArc(static_cast<SINT>(px), static_cast<SINT>(pr), x1, row1, &start, &end, &centre);
      gf_DrawArc(gc, start.px, start.py, end.px, end.py, centre.px, centre.py, side);
      side ^= 1;
    };
    S64 lastX = ax, lastR = ar;
    // A walk that begins at the line's end places no scallop there, since an uncut line has no
    // direction left at that point.
    if (bFromStart) scallop(ax, ar);
    S64 x = ax, r = ar;
    // Integer error term of a Bresenham walk: with 10 major and 4 minor steps it starts at -2 and
    // the minor coordinate moves exactly 4 times.
    S64 e = 2 * dMinor - nMajor;
    for (S64 k = 0; k <= nMajor; ++k) {
      if (k > 0) {
        const BOOLEAN bDue = bEvery4 ? (k % kScallopStep) == 0
                                     : (x - lastX) * (x - lastX) + (r - lastR) * (r - lastR) > kScallopDistanceSquared;
        if (bDue) {
          if (!(x == x1 && r == row1)) scallop(x, r);
          // The spacing restarts here even when the scallop was left out at the end point.
          lastX = x;
          lastR = r;
        }
      }
      // Leaves after the last position has been handled, before a step could pass b.
      if (k == nMajor) break;
      if (e >= 0) {
        if (bColMajor) r += sMinor; else x += sMinor;
        e += 2 * (dMinor - nMajor);
      } else {
        e += 2 * dMinor;
      }
      if (bColMajor) ++x; else ++r;
    }
  }
  gr_SetPatternStatus(gc, 1);
  return ENG_SUCCESS;
}

// Draws a line with short perpendicular ticks, and with gaps between them when gaps is not 0. Both
// axes share one loop: maj advances a pixel per turn and mn follows from the fixed-point slope.
ERRORCODE gf_DrawCrossLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT gaps) {
  gr_SetPatternStatus(gc, 0);
  ClipPlot plot{gc};
  SINT wx0 = x0, wr0 = row0, wx1 = x1, wr1 = row1;
  if (!gf_CutLongLine(gc, 8, &wx0, &wr0, &wx1, &wr1)) {
    // Nothing is near the clip rectangle; going on to the common exit still sets the pattern
    // status back to 1.
    plot.bOutside = TRUE;
  } else {
    const S64 dx = static_cast<S64>(wx1) - wx0, dy = static_cast<S64>(wr1) - wr0;
    const BOOLEAN bColMajor = s_n64Abs(dx) >= s_n64Abs(dy);
    const S64 majStart = bColMajor ? wx0 : wr0;
    const S64 minStart = bColMajor ? wr0 : wx0;
    const S64 dMajor = bColMajor ? dx : dy;
    const S64 dMinor = bColMajor ? dy : dx;
    // The minor coordinate in 16.16 fixed point.
    const S64 g = dMajor == 0 ? 0 : (dMinor * 65536) / dMajor;
    // The added half makes the shift round to the nearest pixel. For dx = 10, dy = 5, g is 32768,
    // and the minor coordinate first moves at step 1.
    S64 u = minStart * 65536 + 0x8000;
    // Average minor shift per pixel over one tick interval; in the example 4 / 7, about 0.57.
    // Offsetting a tick pixel by v along the major axis for each pixel across sets the tick at
    // right angles to the line.
    const DOUBLE v = static_cast<DOUBLE>(((u + 7 * g) >> 16) - minStart) / 7.0;
    const DOUBLE w = 2.0 * v;
    const S64 step = dMajor >= 0 ? 1 : -1;
    const S64 n = s_n64Abs(dMajor);
    auto trunc64 = [](DOUBLE d) { return static_cast<S64>(std::trunc(d)); };
    for (S64 k = 0; k <= n; ++k) {
      const S64 maj = majStart + k * step;
      const S64 mn = u >> 16;
      const S64 x = bColMajor ? maj : mn;
      const S64 r = bColMajor ? mn : maj;
      const S64 phase = k % kTickStep;
      if (phase == 0) {
        const DOUBLE X = static_cast<DOUBLE>(x), R = static_cast<DOUBLE>(r);
        if (bColMajor) {
          plot(trunc64(X + v), r - 1);
          plot(trunc64(X - v), r + 1);
          plot(trunc64(X + w), r - 2);
          plot(trunc64(X - w), r + 2);
        } else {
          plot(x + 1, trunc64(R - v));
          plot(x - 1, trunc64(R + v));
          plot(x + 2, trunc64(R - w));
          plot(x - 2, trunc64(R + w));
        }
        plot(x, r);
      } else if (!(gaps != 0 && (phase == 3 || phase == 4))) {
        // With gaps on, steps 3, 4, 10, 11 and so on stay empty.
        plot(x, r);
      }
      // g is the change per increasing major pixel, so a walk towards smaller coordinates
      // subtracts it.
      u += step > 0 ? g : -g;
    }
  }
  gr_SetPatternStatus(gc, 1);
  // One pixel outside is enough for this result, even though the visible ones were drawn.
  return plot.bOutside ? GR_OUTSIDE_CLIP : ENG_SUCCESS;
}

// Takes the same arguments as gf_HorLine, so the mask painter can choose either through one
// pointer. A negative d runs leftwards: x = 10, d = -3 covers columns 8 to 10.
void gf_HorLineWithPattern(GR_CONTEXT* gc, SINT x, SINT row, SINT d) {
  if (d == 0 || row < 0 || row >= gc->pixdim.ph) return;
  const PATTERNATTRIB* pa = &gc->ptrnattrib;
  if (pa->ptr == nullptr || pa->type >= GR_PATTERN_SLOTS) return;
  const PATTERNTABLE* pt = &PatternInfo[pa->type];
  // Both sizes serve as divisors below, so zero has to be turned away here.
  if (pt->pw <= 0 || pt->ph <= 0) return;
  // Each pattern row begins on a new byte: a width of 12 takes 2 bytes.
  const S64 nRowBytes = (static_cast<S64>(pt->pw) + 7) / 8;
  if (nRowBytes * pt->ph > static_cast<S64>(pt->size)) return;  // a pattern larger than its slot
  S64 xa = x, xb = x;
  if (d > 0) {
    xb = static_cast<S64>(x) + d - 1;
  } else {
    xa = static_cast<S64>(x) + d + 1;
  }
  // Besides limiting the loop, this makes xa non-negative, which the remainder that picks the
  // first pattern bit needs.
  xa = std::max<S64>(xa, 0);
  xb = std::min<S64>(xb, static_cast<S64>(gc->pixdim.pw) - 1);
  if (xa > xb) return;
  const S64 y = static_cast<S64>(gc->pixdim.ph) - 1 - row;
  // The pattern is anchored at the buffer's lower left corner, not at the span, so neighbouring
  // spans join without a seam. Its rows are stored top first: with ph = 8, y = 10 uses row 8 - 1 -
  // 2 = 5.
  const S64 nPatternRow = pt->ph - 1 - (y % pt->ph);
  const UCHAR* pBits = pa->ptr + nPatternRow * nRowBytes;
  S64 bit = xa % pt->pw;
  for (S64 c = xa; c <= xb; ++c) {
    // Bit 0 is the leftmost pixel of a byte. Clear bits leave the background as it is.
    if ((pBits[bit >> 3] >> (bit & 7)) & 1) gf_PutPixel(gc, static_cast<SINT>(c), row);
    if (++bit == pt->pw) bit = 0;
  }
}
