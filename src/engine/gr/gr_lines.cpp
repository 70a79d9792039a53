// The chart engine's rasteriser core: raster operations, brush, spans, line patterns, the line
// clipper and the solid, patterned and brush lines.
#include "engine/gr/gr_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/pixel_loop.h"
#include "engine/gr/gr_shapes.h"

namespace {

// A rectangle of columns and buffer rows, inclusive on all four sides.
struct Box {
  // Fields are 64 bits wide so that adding a brush radius or margin to a 32-bit position cannot
  // overflow. Rows are buffer rows, not y values, and a minimum above its maximum means an empty
  // box.
  S64 xmin;
  S64 xmax;
  S64 rmin;
  S64 rmax;
};

// A plain cast could wrap 3000000000 to a negative coordinate and turn a line round; clamped to
// INT32_MAX it stays on the same side.
SINT s_nSaturate(S64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<SINT>(v);
}

// Mirrors a y counted upwards into a buffer row: with ph = 480, y = 0 gives row 479 and y = 479
// gives row 0. The subtraction runs in 64 bits because y may be any 32-bit value.
SINT s_nRowOf(const GR_CONTEXT* gc, SINT y) {
  return s_nSaturate(static_cast<S64>(gc->pixdim.ph) - 1 - y);
}

S64 s_n64Abs(S64 v) {
  return v < 0 ? -v : v;
}

// Zero counts as positive. That is harmless in the walks: with a minor distance of 0 the error
// term starts negative and grows by 0, so the minor step is not taken.
SINT s_nSign(S64 v) {
  return v < 0 ? -1 : 1;
}

// Words are read and written through memcpy: the caller's buffer may be declared as 16-bit
// pixels or as 32-bit words.
U32 s_u32Load(const UINT32* p) {
  U32 w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

void s_vStore(UINT32* p, U32 w) {
  std::memcpy(p, &w, sizeof w);
}

// The raster operation on one word: c holds the colour in the halves selected by mask.
U32 s_u32Combine(U32 w, U32 c, U32 mask, UCHAR mode) {
  switch (mode) {
    case GR_MODE_COPY:
      return (w & ~mask) | (c & mask);
    // The unselected half gets ones from ~mask; without them the AND would wipe the neighbouring
    // pixel that shares the word.
    case GR_MODE_AND:
      return w & (~mask | (c & mask));
    case GR_MODE_OR:
      return w | (c & mask);
    case GR_MODE_XOR:
      return w ^ (c & mask);
    default:
      return w;
  }
}

// s_vFillWords relies on this test having been made, since it treats whatever is not COPY, AND or
// OR as XOR. A new raster operation must be added here, in s_u32Combine and there.
BOOLEAN s_bModeDraws(UCHAR mode) {
  return mode == GR_MODE_COPY || mode == GR_MODE_AND || mode == GR_MODE_OR || mode == GR_MODE_XOR;
}

BOOLEAN s_bInBuffer(const GR_CONTEXT* gc, S64 x, S64 r) {
  // One word holds two pixels, so column x lies in word x >> 1 and rowsize counts words. The last
  // test matters when pw is wider than a stored row: with rowsize 320, column 640 falls in word
  // 320 and is refused.
  return gc->vsptr != nullptr && x >= 0 && x < gc->pixdim.pw && r >= 0 && r < gc->pixdim.ph &&
         (x >> 1) < gc->scrdim.rowsize;
}

Box s_BufferBox(const GR_CONTEXT* gc) {
  return Box{0, static_cast<S64>(gc->pixdim.pw) - 1, 0, static_cast<S64>(gc->pixdim.ph) - 1};
}

// The clip rectangle limited to the buffer; FALSE when empty.
BOOLEAN s_bClipBox(const GR_CONTEXT* gc, Box* pBox) {
  // cliporig holds the smallest column and buffer row, cliplim the largest. The box is filled in
  // even when the answer is FALSE, so a caller must test the result before using it.
  const Box buf = s_BufferBox(gc);
  pBox->xmin = std::max<S64>(gc->cliporig.px, buf.xmin);
  pBox->xmax = std::min<S64>(gc->cliplim.px, buf.xmax);
  pBox->rmin = std::max<S64>(gc->cliporig.py, buf.rmin);
  pBox->rmax = std::min<S64>(gc->cliplim.py, buf.rmax);
  return gc->vsptr != nullptr && pBox->xmin <= pBox->xmax && pBox->rmin <= pBox->rmax;
}

BOOLEAN s_bInBox(const Box& b, S64 x, S64 r) {
  return x >= b.xmin && x <= b.xmax && r >= b.rmin && r <= b.rmax;
}

BOOLEAN s_bInClip(const GR_CONTEXT* gc, S64 x, S64 r) {
  return x >= gc->cliporig.px && x <= gc->cliplim.px && r >= gc->cliporig.py && r <= gc->cliplim.py &&
         s_bInBuffer(gc, x, r);
}

// Combines n whole words with the colour c2 (in both halves) by the raster operation. Copy
// mode writes 64-byte blocks (plain bytes when the colour is 0 or 0xFFFF); the others work
// 8 bytes at a time.
void s_vFillWords(UINT32* p, S64 n, U32 c2, UCHAR mode) {
  U8* const b = reinterpret_cast<U8*>(p);
  const std::size_t nBytes = static_cast<std::size_t>(n) * 4;
  std::size_t i = 0;
  if (mode == GR_MODE_COPY) {
    // memset repeats one byte, so it fits a colour whose bytes are equal, as in these two cases.
    if (c2 == 0u || c2 == 0xFFFFFFFFu) {
      std::memset(b, static_cast<int>(c2 & 0xFFu), nBytes);
      return;
    }
    U8 aBlock[64];
    for (std::size_t k = 0; k < sizeof aBlock; k += 4) std::memcpy(aBlock + k, &c2, 4);
    // With n = 35 (140 bytes) two blocks cover 128 bytes and the loop after this one writes the
    // other 12 as three words.
    for (; i + sizeof aBlock <= nBytes; i += sizeof aBlock) std::memcpy(b + i, aBlock, sizeof aBlock);
    for (; i < nBytes; i += 4) std::memcpy(b + i, &c2, 4);
    return;
  }
  // The 16-bit colour stands in c four times, so one operation treats four pixels. An odd n leaves
  // a single 4-byte word, which is combined after the loop.
  const U64 c = (static_cast<U64>(c2) << 32) | c2;
  for (; i + 8 <= nBytes; i += 8) {
    U64 w;
    std::memcpy(&w, b + i, 8);
    w = mode == GR_MODE_AND ? (w & c) : (mode == GR_MODE_OR ? (w | c) : (w ^ c));
    std::memcpy(b + i, &w, 8);
  }
  if (i < nBytes) {
    UINT32* q = reinterpret_cast<UINT32*>(b + i);
    s_vStore(q, s_u32Combine(s_u32Load(q), c2, 0xFFFFFFFFu, mode));
  }
}

// Fills columns xa..xb (inclusive, inside the buffer) of one buffer row: a half word at an
// odd start or an even end, whole words between.
void s_vFillSpan(GR_CONTEXT* gc, S64 row, S64 xa, S64 xb) {
  const UCHAR mode = gc->mode;
  if (!s_bModeDraws(mode) || xa > xb) return;
  const U32 c = gc->colour & 0xFFFFu;
  const U32 c2 = c | (c << 16);
  // No bounds are tested from here on: row and columns must already lie inside the buffer.
  UINT32* pRow = gc->vsptr + row * gc->scrdim.rowsize;
  // Columns 3..8 as an example: column 3 is the high half of word 1, words 2 and 3 take columns
  // 4..7 whole, and column 8 is the low half of word 4.
  if (xa & 1) {
    UINT32* p = pRow + (xa >> 1);
    s_vStore(p, s_u32Combine(s_u32Load(p), c2, 0xFFFF0000u, mode));
    ++xa;
  }
  if (xa > xb) return;
  // Words xa/2 .. (xb+1)/2 - 1 are wholly covered; an even xb leaves its low half.
  const S64 nFirst = xa >> 1;
  const S64 nEnd = (xb + 1) >> 1;
  if (nEnd > nFirst) s_vFillWords(pRow + nFirst, nEnd - nFirst, c2, mode);
  if ((xb & 1) == 0) {
    UINT32* q = pRow + (xb >> 1);
    s_vStore(q, s_u32Combine(s_u32Load(q), c2, 0x0000FFFFu, mode));
  }
}

// Clips columns xa..xb of a row to a box and fills what is left.
PIXEL_LOOP void s_vFillSpanInBox(GR_CONTEXT* gc, const Box& b, S64 row, S64 xa, S64 xb) {
  if (row < b.rmin || row > b.rmax) return;
  // The box must lie within the buffer, as those from s_bClipBox do. A span wholly beside the box
  // ends up with its start above its end, which s_vFillSpan ignores.
  s_vFillSpan(gc, row, std::max(xa, b.xmin), std::min(xb, b.xmax));
}

PIXEL_LOOP void s_vFillColumnInBox(GR_CONTEXT* gc, const Box& b, S64 x, S64 ra, S64 rb) {
  if (x < b.xmin || x > b.xmax) return;
  ra = std::max(ra, b.rmin);
  rb = std::min(rb, b.rmax);
  for (S64 r = ra; r <= rb; ++r) gf_PutPixel(gc, static_cast<SINT>(x), static_cast<SINT>(r));
}

// The line clipper on a box (see gf_ClipLine). Coordinates in and out; out inside the box.
ERRORCODE s_eClipSegment(const Box& b, S64* px0, S64* pr0, S64* px1, S64* pr1, SINT* pDrawLast, SINT* pSkipFirst) {
  // The walk leaves out its end pixel, so *pDrawLast reports that the end is a cut point on the
  // box edge and still needs ink. *pSkipFirst reports that the start is the caller's own end
  // point, which must stay undrawn.
  S64 x0 = *px0, r0 = *pr0, x1 = *px1, r1 = *pr1;
  *pDrawLast = 0;
  *pSkipFirst = 0;
  if (b.xmin > b.xmax || b.rmin > b.rmax) return GR_OUTSIDE_CLIP;
  const BOOLEAN bIn0 = s_bInBox(b, x0, r0);
  const BOOLEAN bIn1 = s_bInBox(b, x1, r1);
  if (bIn0 && bIn1) return ENG_SUCCESS;

  // The two slopes below are evaluated for slanted segments only; vertical and horizontal ones
  // return earlier, which keeps the divisions away from 0.
  const double X0 = static_cast<double>(x0), R0 = static_cast<double>(r0);
  const double X1 = static_cast<double>(x1), R1 = static_cast<double>(r1);
  // Column of the segment's line at row e, and its row at column e.
  auto colAt = [&](double e) { return X0 + (X1 - X0) / (R1 - R0) * (e - R0); };
  auto rowAt = [&](double e) { return R0 + (R1 - R0) / (X1 - X0) * (e - X0); };
  const double xmin = static_cast<double>(b.xmin), xmax = static_cast<double>(b.xmax);
  const double rmin = static_cast<double>(b.rmin), rmax = static_cast<double>(b.rmax);

  if (!bIn0 && !bIn1) {
    *pDrawLast = 1;
    // This rejection is also what lets the code below work with the endless line: once the ends
    // are not both beyond the same edge, any stretch of that line inside the box lies between
    // them.
    if ((x0 < b.xmin && x1 < b.xmin) || (x0 > b.xmax && x1 > b.xmax) || (r0 < b.rmin && r1 < b.rmin) ||
        (r0 > b.rmax && r1 > b.rmax)) {
      return GR_OUTSIDE_CLIP;
    }
    // The column is inside the box and the ends lie on opposite sides of it, so the full height is
    // visible. The result runs from rmin to rmax whatever direction was given.
    if (x0 == x1) {
      *pr0 = b.rmin;
      *pr1 = b.rmax;
      return ENG_SUCCESS;
    }
    if (r0 == r1) {
      *px0 = b.xmin;
      *px1 = b.xmax;
      return ENG_SUCCESS;
    }
    double aPts[2][2];
    int nFound = 0;
    auto keep = [&](double x, double r) {
      if (nFound < 2) {
        aPts[nFound][0] = x;
        aPts[nFound][1] = r;
        ++nFound;
      }
    };
    // Row edges come before column edges and the first two hits are kept, so the given direction
    // may be lost. In a box of 0..99 both ways, (-50,150) to (150,50) hits row 99 at column 52 and
    // column 99 at row 75.5, giving (52,99) and (99,75).
    for (double e : {rmin, rmax}) {
      const double c = colAt(e);
      if (c >= xmin && c <= xmax) keep(c, e);
    }
    for (double e : {xmin, xmax}) {
      const double r = rowAt(e);
      if (r >= rmin && r <= rmax) keep(e, r);
    }
    // The line passes a corner of the box without entering it.
    if (nFound < 2) return GR_OUTSIDE_CLIP;
    *px0 = static_cast<S64>(std::trunc(aPts[0][0]));
    *pr0 = static_cast<S64>(std::trunc(aPts[0][1]));
    *px1 = static_cast<S64>(std::trunc(aPts[1][0]));
    *pr1 = static_cast<S64>(std::trunc(aPts[1][1]));
    return ENG_SUCCESS;
  }

  // Exactly one end outside.
  *pDrawLast = 1;
  const BOOLEAN bStartOut = !bIn0;
  const S64 ox = bStartOut ? x0 : x1, orow = bStartOut ? r0 : r1;  // the outside end
  const S64 ix = bStartOut ? x1 : x0, irow = bStartOut ? r1 : r0;  // the inside end
  if (x0 == x1 || r0 == r1) {
    // Vertical or horizontal: the outside end moves to the edge it crossed.
    S64 ex = ox, erow = orow;
    if (x0 == x1) {
      erow = orow < b.rmin ? b.rmin : b.rmax;
    } else {
      ex = ox < b.xmin ? b.xmin : b.xmax;
    }
    if (!bStartOut) {
      *px1 = ex;
      *pr1 = erow;
      return ENG_SUCCESS;
    }
    // The given end point is not drawn: start one pixel from it towards the edge.
    if (ix == ex && irow == erow) return GR_OUTSIDE_CLIP;
    // Example with box rows 0..99 and a line from row -5 to row 10: the edge is row 0, the walk
    // starts at row 9 and runs back to row 0, and the given end, row 10, stays blank.
    S64 sx = ix, srow = irow;
    if (x0 == x1) {
      srow += erow < irow ? -1 : 1;
    } else {
      sx += ex < ix ? -1 : 1;
    }
    *px0 = sx;
    *pr0 = srow;
    *px1 = ex;
    *pr1 = erow;
    return ENG_SUCCESS;
  }

  double hx = 0.0, hr = 0.0;
  BOOLEAN bHit = FALSE;
  // An end beyond two edges may cross either one, so each candidate hit must lie within the box
  // side. From inside (50,50) to (-100,-10) in a box of 0..99, row 0 is met at column -75 and
  // refused; column 0 is met at row 30 and taken.
  if (!bHit && orow < b.rmin) {
    const double c = colAt(rmin);
    if (c >= xmin && c <= xmax) { hx = c; hr = rmin; bHit = TRUE; }
  }
  if (!bHit && orow > b.rmax) {
    const double c = colAt(rmax);
    if (c >= xmin && c <= xmax) { hx = c; hr = rmax; bHit = TRUE; }
  }
  if (!bHit && ox < b.xmin) {
    const double r = rowAt(xmin);
    if (r >= rmin && r <= rmax) { hx = xmin; hr = r; bHit = TRUE; }
  }
  if (!bHit && ox > b.xmax) {
    const double r = rowAt(xmax);
    if (r >= rmin && r <= rmax) { hx = xmax; hr = r; bHit = TRUE; }
  }
  if (!bHit) return GR_OUTSIDE_CLIP;
  *px0 = ix;
  *pr0 = irow;
  *px1 = static_cast<S64>(std::trunc(hx));
  *pr1 = static_cast<S64>(std::trunc(hr));
  *pSkipFirst = bStartOut ? 1 : 0;
  // The segment now runs from the inside end to the edge, so a line that entered from outside is
  // walked backwards.
  return ENG_SUCCESS;
}

// Plots one pixel of a solid or patterned line (patterned lines ask the pattern first).
struct LinePlotter {
  GR_CONTEXT* gc;
  BOOLEAN bPattern;
  void operator()(S64 x, S64 r) const {
    // Asking the pattern also advances it, so it must be asked once per walked pixel, in order,
    // whether or not ink follows. Pixels cut off by the clipper are not walked and do not move the
    // pattern on.
    if (bPattern && gf_CheckPattern(gc) == 0) return;
    gf_PutPixel(gc, static_cast<SINT>(x), static_cast<SINT>(r));
  }
};

// The body of the solid and patterned lines after clipping: Bresenham with the tie-break
// e >= 0, the end point excluded, the start left out when skipFirst is set.
void s_vWalkLine(GR_CONTEXT* gc, BOOLEAN bPattern, S64 x0, S64 r0, S64 x1, S64 r1, SINT skipFirst) {
  const LinePlotter plot{gc, bPattern};
  const S64 dx = s_n64Abs(x1 - x0), dy = s_n64Abs(r1 - r0);
  const SINT sx = s_nSign(x1 - x0), sy = s_nSign(r1 - r0);
  // The signed difference serves as the length: gf_VertLine and gf_HorLine draw the start and
  // leave out the pixel at start plus length, the same rule as the walks below.
  if (!bPattern && dx == 0) {
    gf_VertLine(gc, static_cast<SINT>(x0), static_cast<SINT>(r0), static_cast<SINT>(r1 - r0));
    return;
  }
  if (!bPattern && dy == 0) {
    gf_HorLine(gc, static_cast<SINT>(x0), static_cast<SINT>(r0), static_cast<SINT>(x1 - x0));
    return;
  }
  if (dx == 0 || dy == 0) {
    // Patterned vertical or horizontal line, pixel by pixel, end excluded.
    S64 x = x0, r = r0;
    // One of the two distances is 0, so their sum is the line's length.
    const S64 n = dx + dy;
    for (S64 i = 0; i < n; ++i) {
      plot(x, r);
      if (dx != 0) x += sx; else r += sy;
    }
    return;
  }
  if (!skipFirst) plot(x0, r0);
  S64 x = x0, r = r0;
  if (dx == dy) {
    for (;;) {
      x += sx;
      r += sy;
      if (x == x1) break;
      plot(x, r);
    }
  } else if (dx > dy) {
    // Trace for (0,0) to (5,2): e starts at -1 and becomes 3, -3, 1, -5, -1. The pixels are (0,0),
    // (1,0), (2,1), (3,1) and (4,2); the end (5,2) is left out. x changes by one in each round, so
    // the test against x1 cannot be jumped over.
    S64 e = 2 * dy - dx;
    for (;;) {
      if (e >= 0) {
        r += sy;
        e += 2 * (dy - dx);
      } else {
        e += 2 * dy;
      }
      x += sx;
      if (x == x1) break;
      plot(x, r);
    }
  } else {
    // The same walk with the axes exchanged: the row moves in each round and the column when e is
    // not negative.
    S64 e = 2 * dx - dy;
    for (;;) {
      if (e >= 0) {
        x += sx;
        e += 2 * (dx - dy);
      } else {
        e += 2 * dx;
      }
      r += sy;
      if (r == r1) break;
      plot(x, r);
    }
  }
}

// Solid and patterned lines share everything but the pattern test.
ERRORCODE s_eDrawLine(GR_CONTEXT* gc, BOOLEAN bPattern, SINT ix0, SINT ir0, SINT ix1, SINT ir1, SINT clip) {
  // The pen moves before any early return, so it rests on the requested end even when the line is
  // clipped away. It holds a buffer row, not a y.
  gc->cp.px = ix1;
  gc->cp.py = ir1;
  S64 x0 = ix0, r0 = ir0, x1 = ix1, r1 = ir1;
  // Ends that touch or coincide skip the clipper and leave one pixel, the start. A line of no
  // length therefore still makes a dot, and the clip rectangle applies here even when clip is 0.
  if (s_n64Abs(x1 - x0) <= 1 && s_n64Abs(r1 - r0) <= 1) {
    if (!s_bInClip(gc, x0, r0)) return GR_OUTSIDE_CLIP;
    if (bPattern && gf_CheckPattern(gc) == 0) return GR_OUTSIDE_CLIP;
    gf_PutPixel(gc, ix0, ir0);
    return ENG_SUCCESS;
  }
  SINT drawLast = 0, skipFirst = 0;
  Box box;
  if (clip) {
    if (!s_bClipBox(gc, &box)) return GR_OUTSIDE_CLIP;
  } else {
    // No clipping asked: the caller promised a line inside the buffer. Cutting at the buffer
    // leaves such a line as it is and keeps a broken promise inside the buffer.
    box = s_BufferBox(gc);
    if (gc->vsptr == nullptr) return GR_OUTSIDE_CLIP;
  }
  const ERRORCODE e = s_eClipSegment(box, &x0, &r0, &x1, &r1, &drawLast, &skipFirst);
  if (e != ENG_SUCCESS) return e;
  s_vWalkLine(gc, bPattern, x0, r0, x1, r1, skipFirst);
  // The end is normally left to the next line of a chain, so that XOR does not cancel a shared
  // pixel. A cut end on the box edge has no such successor and is drawn here.
  if (drawLast) gf_PutPixel(gc, static_cast<SINT>(x1), static_cast<SINT>(r1));
  return ENG_SUCCESS;
}

}  // namespace

void gf_SetBit(VSCREENPTR word, SINT shift, GL_COLOUR colour, UCHAR mode) {
  // Masking with 16 leaves a shift of 0 or 16, the low half for even columns and the high half for
  // odd ones.
  const SINT s = shift & 16;
  const U32 c = (colour & 0xFFFFu) << s;
  s_vStore(word, s_u32Combine(s_u32Load(word), c, 0xFFFFu << s, mode));
}

void gf_PutPixel(GR_CONTEXT* gc, SINT x, SINT row) {
  // Guards the buffer, not the clip rectangle; a caller that needs clipping goes through
  // gf_PutClippedPixel or limits its coordinates first.
  if (!s_bInBuffer(gc, x, row)) return;
  gf_SetBit(gc->vsptr + static_cast<S64>(row) * gc->scrdim.rowsize + (x >> 1), (x & 1) * 16, gc->colour, gc->mode);
}

GL_COLOUR gf_GetPixel(const GR_CONTEXT* gc, SINT x, SINT row) {
  // A pixel outside the buffer reads as 0, which cannot be told from a real pixel of colour 0.
  if (!s_bInBuffer(gc, x, row)) return 0;
  const U32 w = s_u32Load(gc->vsptr + static_cast<S64>(row) * gc->scrdim.rowsize + (x >> 1));
  return (x & 1) ? (w >> 16) : (w & 0xFFFFu);
}

BOOL gf_GetClipBox(const GR_CONTEXT* gc, PIXELPOS* orig, PIXELPOS* lim) {
  Box b;
  // orig and lim keep their old values when nothing is visible.
  if (!s_bClipBox(gc, &b)) return FALSE;
  orig->px = static_cast<SINT>(b.xmin);
  orig->py = static_cast<SINT>(b.rmin);
  lim->px = static_cast<SINT>(b.xmax);
  lim->py = static_cast<SINT>(b.rmax);
  return TRUE;
}

BOOL gf_PutClippedPixel(GR_CONTEXT* gc, SINT x, SINT row) {
  if (!s_bInClip(gc, x, row)) return FALSE;
  gf_PutPixel(gc, x, row);
  return TRUE;
}

namespace {

// One brush stamp inside clip box b (see gf_PutBrushPixel): a pixel loop, a stamp for each pixel
// of a line.
PIXEL_LOOP void s_vPutBrushPixelIn(GR_CONTEXT* gc, const Box& b, SINT x, SINT row, SINT stepx, SINT steprow) {
  // The stamp is a square of side 2k + 1 centred on the pixel: PixelSize 3 gives k = 2 and a 5 x 5
  // square.
  const S64 k = gc->PixelSize > 1 ? gc->PixelSize - 1 : 0;
  const S64 X = x, R = row;
  // Standing on the pen marks the first stamp, which paints the full square. Later stamps add just
  // the row and column the step uncovers, so XOR does not undo pixels painted before. A caller
  // must set the pen before its first stamp.
  if (x == gc->cp.px && row == gc->cp.py) {
    for (S64 r = std::max(R - k, b.rmin); r <= std::min(R + k, b.rmax); ++r) s_vFillSpanInBox(gc, b, r, X - k, X + k);
    return;
  }
  if (steprow != 0) {
    // The row newly covered; with a diagonal step the corner is left to the column below.
    const S64 r = steprow > 0 ? R + k : R - k;
    S64 xa = X - k, xb = X + k;
    // On a diagonal step the new row and the new column share a corner pixel; painting it twice
    // would cancel it in XOR mode.
    if (stepx > 0) xb -= 1;
    if (stepx < 0) xa += 1;
    s_vFillSpanInBox(gc, b, r, xa, xb);
  }
  if (stepx != 0) {
    const S64 c = stepx > 0 ? X + k : X - k;
    s_vFillColumnInBox(gc, b, c, R - k, R + k);
  }
}

}  // namespace

void gf_PutBrushPixel(GR_CONTEXT* gc, SINT x, SINT row, SINT stepx, SINT steprow) {
  Box b;
  if (s_bClipBox(gc, &b)) s_vPutBrushPixelIn(gc, b, x, row, stepx, steprow);
}

ERRORCODE gr_SetPixel(GR_CONTEXT* gc, SINT x, SINT y) {
  const SINT row = s_nRowOf(gc, y);
  // The pen moves even if the pixel turns out to lie outside the clip rectangle.
  gc->cp.px = x;
  gc->cp.py = row;
  if (!s_bInClip(gc, x, row)) return GR_OUTSIDE_CLIP;
  // A gap in the pattern still counts as success. The pattern is asked after the clip test, so
  // pixels outside do not advance it.
  if (gf_CheckPattern(gc) == 0) return ENG_SUCCESS;
  if (gc->DrTool == BRUSH && gc->PixelSize > 1) {
    // The pen was set to this very pixel above, which makes the brush paint its whole square
    // although both steps are 0.
    gf_PutBrushPixel(gc, x, row, 0, 0);
  } else {
    gf_PutPixel(gc, x, row);
  }
  return ENG_SUCCESS;
}

void gf_HorLine(GR_CONTEXT* gc, SINT x, SINT row, SINT d) {
  if (d == 0 || row < 0 || row >= gc->pixdim.ph || gc->vsptr == nullptr) return;
  S64 xa = x, xb = x;
  if (d > 0) {
    xb = static_cast<S64>(x) + d - 1;
  } else {
    // A negative length runs to the left and still includes the start: x = 10 with d = -3 covers
    // columns 8, 9 and 10.
    xa = static_cast<S64>(x) + d + 1;
  }
  const Box buf = s_BufferBox(gc);
  s_vFillSpan(gc, row, std::max(xa, buf.xmin), std::min(xb, buf.xmax));
}

void gf_VertLine(GR_CONTEXT* gc, SINT x, SINT row, SINT d) {
  if (d == 0 || x < 0 || x >= gc->pixdim.pw || gc->vsptr == nullptr || !s_bModeDraws(gc->mode)) return;
  S64 ra = row, rb = row;
  if (d > 0) {
    rb = static_cast<S64>(row) + d - 1;
  } else {
    ra = static_cast<S64>(row) + d + 1;
  }
  ra = std::max<S64>(ra, 0);
  rb = std::min<S64>(rb, static_cast<S64>(gc->pixdim.ph) - 1);
  if (ra > rb) return;
  const SINT shift = (x & 1) * 16;
  // The address is taken after ra has been limited to the buffer, so it does not start in front of
  // it; from there each row is rowsize words further on.
  UINT32* p = gc->vsptr + ra * gc->scrdim.rowsize + (x >> 1);
  for (S64 r = ra; r <= rb; ++r, p += gc->scrdim.rowsize) gf_SetBit(p, shift, gc->colour, gc->mode);
}

SINT gf_CheckPattern(GR_CONTEXT* gc) {
  PATTERNATTRIB* pa = &gc->ptrnattrib;
  if (pa->status == 0 || pa->ptr == nullptr) return 1;  // off, or no pattern selected: solid
  const UCHAR zx = pa->zx != 0 ? pa->zx : 1;           // a zoom of 0 counts as 1
  // The counters move before the bit is read, so after gf_ResetPattern at zoom 1 the first answer
  // is bit 1 of byte 0. At zoom 2 the first call gives bit 0, the next two give bit 1, and so on.
  pa->zxcounter = static_cast<ZOOMFACTOR>((pa->zxcounter + 1) % zx);
  if (pa->zxcounter != 0) return (pa->ptr[pa->curbyte] >> pa->curbit) & 1;
  pa->curbit = static_cast<UCHAR>((pa->curbit + 1) % 8);
  if (pa->curbit != 0) return (pa->ptr[pa->curbyte] >> pa->curbit) & 1;
  // Reached when the eight bits of a byte are used up. A type beyond the slots, or a slot size of
  // 0, counts as one byte, so the pattern repeats that byte.
  UINT32 u32Size = pa->type < GR_PATTERN_SLOTS ? PatternInfo[pa->type].size : 1;
  if (u32Size == 0) u32Size = 1;
  pa->curbyte = static_cast<UCHAR>(pa->curbyte + 1);
  if (pa->curbyte >= u32Size) pa->curbyte = 0;
  return pa->ptr[pa->curbyte] & 1;
}

void gf_ResetPattern(GR_CONTEXT* gc) {
  gc->ptrnattrib.curbyte = 0;
  gc->ptrnattrib.curbit = 0;
  gc->ptrnattrib.zxcounter = 0;
  gc->ptrnattrib.zycounter = 0;
}

ERRORCODE gf_ClipLine(GR_CONTEXT* gc, SINT* x0, SINT* r0, SINT* x1, SINT* r1, SINT* drawLast, SINT* skipFirst) {
  Box b;
  if (!s_bClipBox(gc, &b)) {
    *drawLast = 0;
    *skipFirst = 0;
    return GR_OUTSIDE_CLIP;
  }
  S64 X0 = *x0, R0 = *r0, X1 = *x1, R1 = *r1;
  const ERRORCODE e = s_eClipSegment(b, &X0, &R0, &X1, &R1, drawLast, skipFirst);
  // The coordinates are written back on success alone, while the two flags are set in either case.
  if (e == ENG_SUCCESS) {
    *x0 = static_cast<SINT>(X0);
    *r0 = static_cast<SINT>(R0);
    *x1 = static_cast<SINT>(X1);
    *r1 = static_cast<SINT>(R1);
  }
  return e;
}

ERRORCODE gf_DrawSolidLine(GR_CONTEXT* gc, SINT x0, SINT r0, SINT x1, SINT r1, SINT clip) {
  return s_eDrawLine(gc, FALSE, x0, r0, x1, r1, clip);
}

ERRORCODE gf_DrawPttrnLine(GR_CONTEXT* gc, SINT x0, SINT r0, SINT x1, SINT r1, SINT clip) {
  // Two patterns of type 0 have drawing routines of their own, and the clip argument is not handed
  // on to them.
  if (gc->ptrnattrib.type == 0 && gc->ptrnattrib.index == GR_PATTERN_UNDULATED_LINE) {
    return gf_DrawUndulatedLine(gc, x0, r0, x1, r1);
  }
  if (gc->ptrnattrib.type == 0 && gc->ptrnattrib.index == GR_PATTERN_CROSS_LINE) {
    return gf_DrawCrossLine(gc, x0, r0, x1, r1, 1);
  }
  return s_eDrawLine(gc, TRUE, x0, r0, x1, r1, clip);
}

ERRORCODE gf_DrawBrushLine(GR_CONTEXT* gc, SINT x0, SINT r0, SINT x1, SINT r1) {
  // Unlike the solid line, a brush line of no length draws nothing.
  if (x0 == x1 && r0 == r1) return ENG_SUCCESS;
  SINT cx0 = x0, cr0 = r0, cx1 = x1, cr1 = r1;
  const SINT k = gc->PixelSize > 1 ? gc->PixelSize - 1 : 0;
  // The margin is one pixel more than the brush reaches, so a stamp at a cut end stays clear of
  // the clip box and the cut does not show. The comparison keeps k + 1 from overflowing.
  const BOOL bNear = gf_CutLongLine(gc, k < INT32_MAX - 1 ? k + 1 : k, &cx0, &cr0, &cx1, &cr1);
  // The clip box stays as it is for the whole line: taken once, not at every stamp.
  Box b;
  if (bNear && s_bClipBox(gc, &b)) {
    // The first stamp paints the whole square: it stands on the pen.
    gc->cp.px = cx0;
    // The pen stays here during the walk. Later stamps differ from it in the major coordinate, so
    // none of them is taken for a first stamp.
    gc->cp.py = cr0;
    const S64 dx = s_n64Abs(static_cast<S64>(cx1) - cx0), dy = s_n64Abs(static_cast<S64>(cr1) - cr0);
    const SINT sx = s_nSign(static_cast<S64>(cx1) - cx0), sy = s_nSign(static_cast<S64>(cr1) - cr0);
    S64 x = cx0, r = cr0;
    s_vPutBrushPixelIn(gc, b, cx0, cr0, 0, 0);
    if (dx >= dy) {
      S64 e = 2 * dy - dx;
      // Counting from 1 gives dx stamps together with the first; the square centred on the end
      // point itself is not stamped.
      for (S64 i = 1; i < dx; ++i) {
        SINT stepRow = 0;
        if (e >= 0) {
          r += sy;
          e += 2 * (dy - dx);
          stepRow = sy;
        } else {
          e += 2 * dy;
        }
        x += sx;
        s_vPutBrushPixelIn(gc, b, static_cast<SINT>(x), static_cast<SINT>(r), sx, stepRow);
      }
    } else {
      S64 e = 2 * dx - dy;
      for (S64 i = 1; i < dy; ++i) {
        SINT stepX = 0;
        if (e >= 0) {
          x += sx;
          e += 2 * (dx - dy);
          stepX = sx;
        } else {
          e += 2 * dx;
        }
        r += sy;
        s_vPutBrushPixelIn(gc, b, static_cast<SINT>(x), static_cast<SINT>(r), stepX, sy);
      }
    }
  }
  // The pen goes to the end the caller gave, not to the shortened one.
  gc->cp.px = x1;
  gc->cp.py = r1;
  return ENG_SUCCESS;
}

ERRORCODE gf_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT row) {
  // The start must be read before drawing, because the line routines move the pen themselves.
  const SINT x0 = gc->cp.px, r0 = gc->cp.py;
  ERRORCODE e;
  // An active pattern takes precedence over a wide brush, so patterned lines are drawn without the
  // brush.
  if (gc->DrTool == BRUSH && gc->PixelSize > 1 && gc->ptrnattrib.status == 0) {
    e = gf_DrawBrushLine(gc, x0, r0, x, row);
  } else if (gc->ptrnattrib.status != 0) {
    e = gf_DrawPttrnLine(gc, x0, r0, x, row, 1);
  } else {
    e = gf_DrawSolidLine(gc, x0, r0, x, row, 1);
  }
  gc->cp.px = x;
  gc->cp.py = row;
  return e;
}

ERRORCODE gf_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT drow) {
  return gf_DrawAbsLine(gc, s_nSaturate(static_cast<S64>(gc->cp.px) + dx),
                        s_nSaturate(static_cast<S64>(gc->cp.py) + drow));
}

ERRORCODE gr_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y) {
  return gf_DrawAbsLine(gc, x, s_nRowOf(gc, y));
}

ERRORCODE gr_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT dy) {
  // y counts upwards and rows downwards, hence the sign change. It is done in 64 bits because the
  // smallest 32-bit value has no positive counterpart.
  return gf_DrawRelLine(gc, dx, s_nSaturate(-static_cast<S64>(dy)));
}

ERRORCODE gr_ClipAndDrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y, SINT clip) {
  const SINT row = s_nRowOf(gc, y);
  const SINT x0 = gc->cp.px, r0 = gc->cp.py;
  ERRORCODE e;
  // Only status 1 selects the pattern here, whereas gf_DrawAbsLine takes any status other than 0.
  // The brush line gets no clip argument and is limited to the clip box regardless.
  if (gc->ptrnattrib.status == 1) {
    e = gf_DrawPttrnLine(gc, x0, r0, x, row, clip);
  } else if (gc->DrTool == BRUSH && gc->PixelSize > 1) {
    e = gf_DrawBrushLine(gc, x0, r0, x, row);
  } else {
    e = gf_DrawSolidLine(gc, x0, r0, x, row, clip);
  }
  gc->cp.px = x;
  gc->cp.py = row;
  return e;
}

ERRORCODE gr_SmartDrawLine(GR_CONTEXT* gc, SINT clip, SINT x0, SINT y0, SINT x1, SINT y1) {
  Box b;
  if (clip == 1) {
    if (!s_bClipBox(gc, &b)) return GR_OUTSIDE_CLIP;
  } else {
    // Without clipping the caller promised a line inside the buffer; the buffer's edges keep
    // a broken promise inside it.
    b = s_BufferBox(gc);
    if (gc->vsptr == nullptr || b.xmin > b.xmax || b.rmin > b.rmax) return GR_OUTSIDE_CLIP;
  }
  // Clipping is done in floating point and rounded once at the end, so cutting both ends does not
  // add up rounding errors. The pen, the pattern and the brush play no part in this routine.
  double X[2] = {static_cast<double>(x0), static_cast<double>(x1)};
  double R[2] = {static_cast<double>(s_nRowOf(gc, y0)), static_cast<double>(s_nRowOf(gc, y1))};
  const double xmin = static_cast<double>(b.xmin), xmax = static_cast<double>(b.xmax);
  const double rmin = static_cast<double>(b.rmin), rmax = static_cast<double>(b.rmax);
  // Each edge has its own bit: 1 and 2 for the rows, 4 and 8 for the columns. A bit set at both
  // ends means the whole line lies beyond that edge.
  auto rowCode = [&](double r) { return r > rmax ? 1 : (r < rmin ? 2 : 0); };
  auto colCode = [&](double x) { return x > xmax ? 4 : (x < xmin ? 8 : 0); };
  int aCode[2] = {rowCode(R[0]) | colCode(X[0]), rowCode(R[1]) | colCode(X[1])};
  for (int nRound = 0;; ++nRound) {
    if (aCode[0] == 0 && aCode[1] == 0) break;
    if ((aCode[0] & aCode[1]) != 0 || nRound >= 8) return GR_OUTSIDE_CLIP;
    const int i = aCode[0] != 0 ? 0 : 1;
    const int c = aCode[i];
    // An end beyond a row edge while the other is not implies different rows, so the division is
    // not by 0; the same holds for columns below. The moved coordinate sits exactly on the edge,
    // and only the other one needs a new code.
    if (c & 3) {
      const double e = (c & 1) ? rmax : rmin;
      X[i] += (X[1] - X[0]) / (R[1] - R[0]) * (e - R[i]);
      R[i] = e;
      aCode[i] = colCode(X[i]);
    } else {
      const double e = (c & 4) ? xmax : xmin;
      R[i] += (R[1] - R[0]) / (X[1] - X[0]) * (e - X[i]);
      X[i] = e;
      aCode[i] = rowCode(R[i]);
    }
  }
  // Inside the box after the loop; truncation keeps them there.
  S64 ax = std::clamp<S64>(static_cast<S64>(std::trunc(X[0])), b.xmin, b.xmax);
  S64 ar = std::clamp<S64>(static_cast<S64>(std::trunc(R[0])), b.rmin, b.rmax);
  S64 bx = std::clamp<S64>(static_cast<S64>(std::trunc(X[1])), b.xmin, b.xmax);
  S64 br = std::clamp<S64>(static_cast<S64>(std::trunc(R[1])), b.rmin, b.rmax);
  if (ax == bx) {
    gf_VertLine(gc, static_cast<SINT>(ax), static_cast<SINT>(ar), static_cast<SINT>(br - ar));
    return ENG_SUCCESS;
  }
  if (ar == br) {
    gf_HorLine(gc, static_cast<SINT>(ax), static_cast<SINT>(ar), static_cast<SINT>(bx - ax));
    return ENG_SUCCESS;
  }
  // An exact diagonal is not x-major and goes to the row walk.
  const BOOLEAN bXMajor = s_n64Abs(bx - ax) > s_n64Abs(br - ar);
  // Walk from the end with the smaller major coordinate; the last pixel is left out.
  if ((bXMajor && ax > bx) || (!bXMajor && ar > br)) {
    std::swap(ax, bx);
    std::swap(ar, br);
  }
  if (!s_bModeDraws(gc->mode)) return ENG_SUCCESS;
  const S64 dx = s_n64Abs(bx - ax), dy = s_n64Abs(br - ar);
  const SINT sx = s_nSign(bx - ax);
  const S64 nRowStep = (br >= ar ? 1 : -1) * static_cast<S64>(gc->scrdim.rowsize);
  UINT32* p = gc->vsptr + ar * gc->scrdim.rowsize + (ax >> 1);
  SINT shift = (ax & 1) * 16;
  // Moves one pixel sideways within packed words: to the right, shift 0 becomes 16 in the same
  // word, and 16 becomes 0 in the next. To the left it is the reverse.
  auto stepX = [&]() {
    if (sx > 0) {
      if (shift == 16) {
        shift = 0;
        ++p;
      } else {
        shift = 16;
      }
    } else {
      if (shift == 0) {
        shift = 16;
        --p;
      } else {
        shift = 0;
      }
    }
  };
  if (bXMajor) {
    S64 e = 2 * dy - dx;
    for (S64 i = 0; i < dx; ++i) {
      gf_SetBit(p, shift, gc->colour, gc->mode);
      // Leaving before the step keeps p on the last drawn pixel instead of moving it towards an
      // address that may lie outside the buffer.
      if (i + 1 == dx) break;
      if (e >= 0) {
        p += nRowStep;
        e += 2 * (dy - dx);
      } else {
        e += 2 * dy;
      }
      stepX();
    }
  } else {
    S64 e = 2 * dx - dy;
    for (S64 i = 0; i < dy; ++i) {
      gf_SetBit(p, shift, gc->colour, gc->mode);
      if (i + 1 == dy) break;
      if (e >= 0) {
        stepX();
        e += 2 * (dx - dy);
      } else {
        e += 2 * dx;
      }
      p += nRowStep;
    }
  }
  return ENG_SUCCESS;
}

BOOL gf_CutLongLine(const GR_CONTEXT* gc, SINT margin, SINT* x0, SINT* r0, SINT* x1, SINT* r1) {
  const S64 dx = s_n64Abs(static_cast<S64>(*x1) - *x0), dy = s_n64Abs(static_cast<S64>(*r1) - *r0);
  // Shorter lines come back untouched, even when they are nowhere near the clip box, so TRUE does
  // not promise visibility.
  if (std::max(dx, dy) <= GF_LONG_WALK) return TRUE;
  Box b;
  if (!s_bClipBox(gc, &b)) return FALSE;
  b.xmin -= margin;
  b.xmax += margin;
  b.rmin -= margin;
  b.rmax += margin;
  S64 X0 = *x0, R0 = *r0, X1 = *x1, R1 = *r1;
  SINT drawLast = 0, skipFirst = 0;
  if (s_eClipSegment(b, &X0, &R0, &X1, &R1, &drawLast, &skipFirst) != ENG_SUCCESS) return FALSE;
  // Keep the direction of the given line.
  const double dDot = static_cast<double>(static_cast<S64>(*x1) - *x0) * static_cast<double>(X1 - X0) +
                      static_cast<double>(static_cast<S64>(*r1) - *r0) * static_cast<double>(R1 - R0);
  // The clipper may return the ends exchanged. A negative dot product of the old and new
  // directions shows this; it is formed in double because products of 32-bit distances can
  // overflow 64 bits when added.
  const BOOLEAN bReversed = dDot < 0.0;
  if (bReversed) {
    std::swap(X0, X1);
    std::swap(R0, R1);
  }
  *x0 = static_cast<SINT>(X0);
  *r0 = static_cast<SINT>(R0);
  *x1 = static_cast<SINT>(X1);
  *r1 = static_cast<SINT>(R1);
  return TRUE;
}
