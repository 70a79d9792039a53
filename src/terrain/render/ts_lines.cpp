// Software line strips: segments of processed vertices clipped against the near plane and then,
// after the division by w, against the view edges, drawn with a Bresenham line into the render
// surface (rows of 1024 pixels) in the current line colour.
#include "terrain/render/ts_display.h"
#include "terrain/render/ts_vertex_math.h"

using namespace ts_math;

namespace {

// Draws strips of lines from vertices that already carry clip codes and screen positions.
// tsDisplay_DrawLineStrip sorts the segments: those wholly outside one side are dropped, those
// wholly inside go straight to tsDisplay_DrawLine, and the rest pass through s_vClipAndDraw. That
// step works in the context's clip arrays, so the shared vertices stay intact for the neighbouring
// segment. The drawing itself writes 16-bit pixels and checks each against the surface.
constexpr S32 kOne = 0x10000;

// p + (q - p) t for the attributes x, y, w, u, v (16.16 t).
S32 s_Lerp(S32 p, S32 q, int64_t t) { return Low(Add(Mul(p, kOne - t), Mul(q, t)) >> 16); }

// A coordinate exactly on an edge counts as inside, so an end moved onto a plane loses that
// plane's bit.
S32 s_NormCode(S32 nx, S32 ny) {
  S32 c = 0;
  if (nx < -kOne) c |= 4;
  else if (nx > kOne) c |= 8;
  if (ny < -kOne) c |= 1;
  else if (ny > kOne) c |= 2;
  return c;
}

// Both arrays are checked because their counts are separate and a segment may read either.
bool s_bIndex(const tsDisplay* d, S32 i) { return i >= 0 && i < d->TVertCount && i < d->SVertCount; }

// Clips the segment a-b and draws what is left.
void s_vClipAndDraw(tsDisplay* d, S32 a, S32 b) {
  tsTVertex* t = d->ClipTVerts;
  tsVertex* n = d->ClipVerts;
  t[0] = d->TVerts[a];
  t[1] = d->TVerts[b];
  // Near plane: the end in front of it becomes the crossing point.
  for (int e = 0; e < 2; e++) {
    tsTVertex& p = t[e];
    const tsTVertex& q = t[1 - e];
    if (p.z >= 0) continue;
    const int64_t den = static_cast<int64_t>(p.z) - q.z;
    if (den == 0) return;
    // The share of the way from p to q at which z reaches 0: z = -1 and z = 3 give -1 / -4 = 0.25,
    // or 0x4000.
    const int64_t k = (static_cast<int64_t>(p.z) << 16) / den;
    tsTVertex r = p;
    r.x = s_Lerp(p.x, q.x, k);
    r.y = s_Lerp(p.y, q.y, k);
    r.w = s_Lerp(p.w, q.w, k);
    r.u = s_Lerp(p.u, q.u, k);
    r.v = s_Lerp(p.v, q.v, k);
    r.z = 0;
    p = r;
  }
  // Normalised coordinates.
  for (int e = 0; e < 2; e++) {
    // Guards the reciprocal below against division by zero.
    if (t[e].w == 0) return;
    const int64_t iw = Recip(t[e].w);
    // Perspective division in 16.16: x = 2 and w = 4 give 0x20000 * 0x4000 >> 16 = 0x8000, that is
    // 0.5.
    n[e].x = Low(Mul(t[e].x, iw) >> 16);
    n[e].y = Low(Mul(t[e].y, iw) >> 16);
    n[e].w = t[e].w;
    n[e].iw = Low(iw);
    n[e].u = t[e].u;
    n[e].v = t[e].v;
    d->ClipIndices[e] = s_NormCode(n[e].x, n[e].y);
  }
  // The four edges in order x = -1, x = +1, y = -1, y = +1.
  static const struct {
    S32 code;
    bool xAxis;
    S32 plane;
  } kPlanes[4] = {{4, true, -kOne}, {8, true, kOne}, {1, false, -kOne}, {2, false, kOne}};
  for (const auto& pl : kPlanes) {
    const bool out0 = (d->ClipIndices[0] & pl.code) != 0, out1 = (d->ClipIndices[1] & pl.code) != 0;
    // Both ends beyond the same edge leave nothing to draw; one end outside is moved onto the
    // edge.
    if (out0 && out1) return;
    if (!out0 && !out1) continue;
    const int e = out0 ? 0 : 1;
    tsVertex& p = n[e];
    const tsVertex& q = n[1 - e];
    const S32 np = pl.xAxis ? p.x : p.y, nq = pl.xAxis ? q.x : q.y;
    if (nq == np) return;
    // For x from -2 to 0 against the plane -1 this is 1 / 2, or 0x8000.
    const int64_t k = (static_cast<int64_t>(pl.plane - static_cast<int64_t>(np)) << 16) / (static_cast<int64_t>(nq) - np);
    tsVertex r = p;
    if (pl.xAxis) {
      // Set to the plane itself, not interpolated, so rounding cannot leave the end just outside.
      r.x = pl.plane;
      r.y = s_Lerp(p.y, q.y, k);
    } else {
      r.y = pl.plane;
      r.x = s_Lerp(p.x, q.x, k);
    }
    r.w = s_Lerp(p.w, q.w, k);
    r.u = s_Lerp(p.u, q.u, k);
    r.v = s_Lerp(p.v, q.v, k);
    p = r;
    // The cut changes the other coordinate too, so the code is computed afresh for the planes
    // still to come.
    d->ClipIndices[e] = s_NormCode(p.x, p.y);
  }
  for (int e = 0; e < 2; e++) {
    // Unsigned arithmetic wraps where signed overflow would be undefined. At width 1024, x = 1.0
    // maps to pixel 1024, which tsDisplay_DrawLine pulls back to 1023.
    n[e].x = static_cast<S32>(static_cast<U32>(n[e].x) * static_cast<U32>(d->ViewScaleX) + static_cast<U32>(d->ViewTransX));
    n[e].y = static_cast<S32>(static_cast<U32>(n[e].y) * static_cast<U32>(d->ViewScaleY) + static_cast<U32>(d->ViewTransY));
  }
  tsDisplay_DrawLine(d, n[0].x, n[0].y, n[1].x, n[1].y, d->CurColor);
}

}  // namespace

// count is the number of segments, so indices must hold count + 1 entries. A segment with an index
// out of range is skipped and the strip goes on.
void tsDisplay_DrawLineStrip(tsDisplay* d, S32 count, const S32* indices) {
  if (count < 1 || indices == nullptr || d->TVerts == nullptr || d->SVerts == nullptr) return;
  for (S32 k = 0; k < count; k++) {
    const S32 a = indices[k], b = indices[k + 1];
    if (!s_bIndex(d, a) || !s_bIndex(d, b)) continue;
    const S32 ca = d->TVerts[a].clip, cb = d->TVerts[b].clip;
    // A shared bit means both ends lie beyond the same side.
    if ((ca & cb) != 0) continue;
    if (((ca | cb) & 0x7F) == 0) {
      tsDisplay_DrawLine(d, d->SVerts[a].x, d->SVerts[a].y, d->SVerts[b].x, d->SVerts[b].y, d->CurColor);
      continue;
    }
    // Bit 64 on either end drops the segment instead of clipping it.
    if (((ca | cb) & 64) != 0) continue;
    s_vClipAndDraw(d, a, b);
  }
}

void tsDisplay_DrawLine(tsDisplay* d, S32 x0, S32 y0, S32 x1, S32 y1, U32 color) {
  U16* surface = reinterpret_cast<U16*>(d->RenderSurface);
  if (surface == nullptr) return;
  const S32 maxX = (d->Width < TS_OVERLAY_ROW ? d->Width : TS_OVERLAY_ROW) - 1, maxY = d->Height - 1;
  S32 px = x0 >> 16, py = y0 >> 16, ex = x1 >> 16, ey = y1 >> 16;
  // Only the high side is clamped here; negative positions stay as they are and plot drops those
  // pixels.
  if (px > maxX) px = maxX;
  if (ex > maxX) ex = maxX;
  if (py > maxY) py = maxY;
  if (ey > maxY) ey = maxY;
  const S32 dx = ex > px ? ex - px : px - ex, dy = ey > py ? ey - py : py - ey;
  const S32 sx = ex >= px ? 1 : -1, sy = ey >= py ? 1 : -1;
  const U16 c = static_cast<U16>(color);
  // Pixels outside the surface are never written.
  auto plot = [&](S32 x, S32 y) {
    if (x >= 0 && x <= maxX && y >= 0 && y <= maxY) surface[static_cast<int64_t>(y) * TS_OVERLAY_ROW + x] = c;
  };
  // Steps along the longer axis, and e decides when the other axis moves. From (0,0) to (4,2), e
  // starts at 0 and the pixels are (0,0), (1,1), (2,1), (3,2). The end pixel is left out, so in a
  // strip the next segment supplies it, and a line of zero length draws nothing.
  if (dx >= dy) {
    if (dx == 0) return;
    S32 e = 2 * dy - dx;
    for (S32 i = 0; i < dx; i++) {
      plot(px, py);
      if (e < 0) {
        e += 2 * dy;
      } else {
        e += 2 * dy - 2 * dx;
        py += sy;
      }
      px += sx;
    }
  } else {
    // The same stepping with the axes exchanged, for lines steeper than 45 degrees.
    S32 e = 2 * dx - dy;
    for (S32 i = 0; i < dy; i++) {
      plot(px, py);
      if (e < 0) {
        e += 2 * dx;
      } else {
        e += 2 * dx - 2 * dy;
        px += sx;
      }
      py += sy;
    }
  }
}
