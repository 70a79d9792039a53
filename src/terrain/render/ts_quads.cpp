// Software textured quads: clipped in clip space (near plane, then the four sides against +-w),
// projected, entered edge by edge into the row table and filled row by row with texels of the
// 512 x 512 tiled texture, perspective-corrected once per row. The row table has as many rows
// as the context is high.
#include <cstdint>

#include "terrain/render/ts_display.h"
#include "terrain/render/ts_vertex_math.h"

using namespace ts_math;

namespace {

// 1.0 in 16 fraction bits. The two weights in s_Lerp add up to exactly this, so t = 0 gives p and
// t = 0x10000 gives q without error.
constexpr int64_t kOne = 0x10000;

S32 s_Lerp(S32 p, S32 q, int64_t t) { return Low(Add(Mul(p, kOne - t), Mul(q, t)) >> 16); }

// The smaller of the two heights bounds both the row table and the back buffer, so a row below it
// is a valid index into each.
S32 s_Rows(const tsDisplay* d) { return d->ScanRows < d->Height ? d->ScanRows : d->Height; }

// Signed distance of a clip-space point to a plane (>= 0 inside).
int64_t s_Distance(const tsTVertex& p, int plane) {
  // Planes 0 to 4 are near, x = -w, x = w, y = -w and y = w. The far plane has no case. The sums
  // are taken in 64 bits because x + w can exceed 32.
  switch (plane) {
    case 0:
      return p.z;
    case 1:
      return static_cast<int64_t>(p.x) + p.w;
    case 2:
      return static_cast<int64_t>(p.w) - p.x;
    case 3:
      return static_cast<int64_t>(p.y) + p.w;
    default:
      return static_cast<int64_t>(p.w) - p.y;
  }
}

// The crossing of the edge from the outside point p to q.
tsTVertex s_Cross(const tsTVertex& p, const tsTVertex& q, int plane) {
  // p is outside (dp < 0) and q inside (dq >= 0), so t stays within 0..0x10000. With dp = -1 and
  // dq = 3, t = -65536 / -4 = 0x4000, a quarter of the way to q.
  const int64_t dp = s_Distance(p, plane), dq = s_Distance(q, plane);
  const int64_t t = (dp - dq) != 0 ? (dp << 16) / (dp - dq) : 0;
  tsTVertex r = p;
  r.x = s_Lerp(p.x, q.x, t);
  r.y = s_Lerp(p.y, q.y, t);
  r.z = s_Lerp(p.z, q.z, t);
  r.w = s_Lerp(p.w, q.w, t);
  r.u = s_Lerp(p.u, q.u, t);
  r.v = s_Lerp(p.v, q.v, t);
  // Rounding in the interpolation can leave the point just off the plane, so the coordinate that
  // defines the plane is set exactly.
  switch (plane) {
    case 0:
      r.z = 0;
      break;
    case 1:
      r.x = -r.w;
      break;
    case 2:
      r.x = r.w;
      break;
    case 3:
      r.y = -r.w;
      break;
    default:
      r.y = r.w;
      break;
  }
  r.clip = Outcode(r.x, r.y, r.z < 0 ? 0 : r.z, r.w) & 0x0F;
  return r;
}

// One plane of Sutherland-Hodgman over the list in/nIn into out; the count of out.
int s_nClipPlane(const tsTVertex* in, int nIn, tsTVertex* out, int plane) {
  int n = 0;
  for (int i = 0; i < nIn; i++) {
    const tsTVertex& cur = in[i];
    const tsTVertex& next = in[(i + 1) % nIn];
    const bool curIn = s_Distance(cur, plane) >= 0, nextIn = s_Distance(next, plane) >= 0;
    // Keeping the corner before adding the crossing preserves the outline's order. A triangle A,
    // B, C with only B outside becomes A, AB, BC, C.
    if (curIn) out[n++] = cur;
    // The outside point goes first whichever way the edge runs, so two quads that walk a shared
    // edge in opposite directions get the same crossing.
    if (curIn != nextIn) out[n++] = curIn ? s_Cross(next, cur, plane) : s_Cross(cur, next, plane);
  }
  return n;
}

void s_vFillPolygon(tsDisplay* d, const tsVertex* v, int n) {
  // The range starts empty and each edge widens it. All edges must be entered before the draw,
  // which also resets the rows in that range for the next polygon.
  d->MinScan = s_Rows(d);
  d->MaxScan = 0;
  for (int i = 0; i < n; i++) tsDisplay_CalcScans(d, &v[i], &v[(i + 1) % n]);
  tsDisplay_DrawScans(d);
}

}  // namespace

void tsDisplay_DrawTextureQuad(tsDisplay* d, S32 count, const S32* indices) {
  if (count < 1 || indices == nullptr || d->TVerts == nullptr || d->SVerts == nullptr) return;
  for (S32 q = 0; q + 3 < count; q += 4) {
    // A bit left in all means that the four corners lie beyond one common plane, so the quad
    // cannot be seen. Codes 4, 5, 4, 6 leave 4 and are dropped; 4, 8, 0, 0 leave 0 and go on to
    // clipping.
    S32 all = 0x7F, any = 0;
    bool inRange = true;
    for (int k = 0; k < 4; k++) {
      const S32 i = indices[q + k];
      if (i < 0 || i >= d->TVertCount || i >= d->SVertCount) {
        inRange = false;
        break;
      }
      all &= d->TVerts[i].clip;
      any |= d->TVerts[i].clip;
    }
    if (!inRange || all != 0) continue;
    // Screen positions in SVerts are valid only where the outcode is 0, so they can be used
    // directly only when no corner has a bit set.
    if ((any & 0x7F) == 0) {
      tsVertex v[4];
      for (int k = 0; k < 4; k++) v[k] = d->SVerts[indices[q + k]];
      s_vFillPolygon(d, v, 4);
      continue;
    }
    // tsDisplay_ProcessVertices sets 64 where w is 0.
    if ((any & 64) != 0) continue;
    // Clip in clip space, alternating between the two halves of the scratch list.
    tsTVertex* a = d->ClipTVerts;
    tsTVertex* b = d->ClipTVerts + TS_CLIP_VERTS / 2;
    for (int k = 0; k < 4; k++) {
      a[k] = d->TVerts[indices[q + k]];
      d->ClipIndices[k] = k;
    }
    int n = 4;
    for (int plane = 0; plane < 5 && n > 0; plane++) {
      n = s_nClipPlane(a, n, b, plane);
      // After the swap a holds the newest outline, whichever half that is.
      tsTVertex* t = a;
      a = b;
      b = t;
    }
    if (n <= 2) continue;
    bool dropped = false;
    for (int i = 0; i < n; i++) {
      if (a[i].w == 0) {
        dropped = true;
        break;
      }
      tsVertex& s = d->ClipVerts[i];
      const int64_t iw = Recip(a[i].w);
      s.w = a[i].w;
      s.iw = Low(iw);
      s.x = static_cast<S32>(static_cast<U32>(Low(Mul(a[i].x, iw) >> 16)) * static_cast<U32>(d->ViewScaleX) +
                             static_cast<U32>(d->ViewTransX));
      s.y = static_cast<S32>(static_cast<U32>(Low(Mul(a[i].y, iw) >> 16)) * static_cast<U32>(d->ViewScaleY) +
                             static_cast<U32>(d->ViewTransY));
      s.u = a[i].u;
      s.v = a[i].v;
    }
    if (!dropped) s_vFillPolygon(d, d->ClipVerts, n);
  }
}

S32 tsDisplay_CalcScans(tsDisplay* d, const tsVertex* vtx0, const tsVertex* vtx1) {
  if (vtx0->y == vtx1->y || d->Scans == nullptr) return 1;
  const tsVertex* A = vtx0->y < vtx1->y ? vtx0 : vtx1;
  const tsVertex* B = vtx0->y < vtx1->y ? vtx1 : vtx0;
  const S32 rows = s_Rows(d);
  // Rounding both ends up takes rows with A.y <= row < B.y, so edges meeting at a corner do not
  // both claim its row. From 2.5 to 5.0 these are rows 3 and 4.
  S32 first = static_cast<S32>((static_cast<int64_t>(A->y) + 0xFFFF) >> 16);
  if (first < 0) first = 0;
  S32 end = static_cast<S32>((static_cast<int64_t>(B->y) + 0xFFFF) >> 16);
  if (end > rows) end = rows;
  if (first < d->MinScan) d->MinScan = first;
  if (end > d->MaxScan) d->MaxScan = end;
  // u/w, v/w and 1/w change linearly on the screen, while u and v do not. So the edge steps the
  // quotients, and tsDisplay_DrawScans divides by q again.
  const int64_t qA = static_cast<int64_t>(A->iw) << 24, qB = static_cast<int64_t>(B->iw) << 24;
  const int64_t uA = Mul(A->u, qA) >> 32, vA = Mul(A->v, qA) >> 32;
  const int64_t uB = Mul(B->u, qB) >> 32, vB = Mul(B->v, qB) >> 32;
  const int64_t dy = static_cast<int64_t>(B->y) - A->y;
  const int64_t dx = (static_cast<int64_t>(B->x) - A->x) * 65536 / dy;
  const int64_t du = Mul(uB - uA, 65536) / dy, dv = Mul(vB - vA, 65536) / dy;
  const int64_t dq = Mul((qB - qA) >> 16, int64_t{1} << 32) / dy;
  // The distance from A down to the first row, including rows cut off above the screen; the start
  // values are moved along the edge by it.
  const int64_t s = static_cast<int64_t>(first) * 65536 - A->y;
  int64_t x = A->x + (Mul(s, dx) >> 16), u = uA + (Mul(s, du) >> 16), v = vA + (Mul(s, dv) >> 16),
          q = qA + (Mul(s, dq) >> 16);
  const int64_t right = static_cast<int64_t>(d->Width) * 65536;
  for (S32 r = first; r < end; r++) {
    tsScanInfo& row = d->Scans[r];
    const S32 cx = static_cast<S32>(x < 0 ? 0 : (x > right ? right : x));
    row.z1 = q;
    // The first edge sets both ends and the next one moves the left or the right end. This suits
    // the two crossings per row of a convex outline.
    if (row.points++ == 0) {
      row.x1 = row.x2 = cx;
      row.u1 = row.u2 = Low(u);
      row.v1 = row.v2 = Low(v);
    } else if (cx < row.x1) {
      row.x1 = cx;
      row.u1 = Low(u);
      row.v1 = Low(v);
    } else {
      row.x2 = cx;
      row.u2 = Low(u);
      row.v2 = Low(v);
    }
    x += dx;
    u += du;
    v += dv;
    q += dq;
  }
  return 1;
}

S32 tsDisplay_DrawScans(tsDisplay* d) {
  const S32 rows = s_Rows(d);
  if (d->MinScan < 0) d->MinScan = 0;
  if (d->MaxScan > rows) d->MaxScan = rows;
  if (d->MaxScan <= d->MinScan || d->Scans == nullptr) return 0;
  U16* target = reinterpret_cast<U16*>(d->BackBuffer);
  const U16* tex = d->CurTexturePtr;
  for (S32 r = d->MinScan; r < d->MaxScan; r++) {
    tsScanInfo& row = d->Scans[r];
    if (row.points >= 2 && row.z1 != 0 && target != nullptr && tex != nullptr) {
      const S32 xs = static_cast<S32>((static_cast<int64_t>(row.x1) + 0xFFFF) >> 16);
      const S32 n = static_cast<S32>((static_cast<int64_t>(row.x2) + 0xFFFF) >> 16) - xs;
      if (n > 0) {
        const int64_t w = (int64_t{1} << 56) / row.z1;
        const int64_t us = Mul(w, row.u1) >> 16, ue = Mul(w, row.u2) >> 16;
        const int64_t vs = Mul(w, row.v1) >> 16, ve = Mul(w, row.v2) >> 16;
        // n > 0 implies x2 > x1, so the divisor is not 0.
        const int64_t rr = (int64_t{1} << 32) / (static_cast<int64_t>(row.x2) - row.x1);
        const int64_t du = Mul(ue - us, rr) >> 16, dv = Mul(ve - vs, rr) >> 16;
        const int64_t f = static_cast<int64_t>(xs) * 65536 - row.x1;
        int64_t u = us + (Mul(du, f) >> 16), v = vs + (Mul(dv, f) >> 16);
        U16* out = target + static_cast<int64_t>(r) * d->Width + xs;
        for (S32 i = 0; i < n; i++) {
          // u now has 8 more fraction bits than in the vertex, so 0x8000 became 0x800000 and gives
          // texel 256. The mask repeats the texture beyond 511.
          const S32 tx = static_cast<S32>(u >> 15) & 511, ty = static_cast<S32>(v >> 15) & 511;
          // Texels lie in blocks of 16 x 16, with 32 blocks to a band. tx = 17, ty = 1 gives 256 +
          // 16 + 1 = 273.
          out[i] = tex[((ty >> 4) << 13) + ((tx >> 4) << 8) + ((ty & 15) << 4) + (tx & 15)];
          u += du;
          v += dv;
        }
      }
    }
    // Cleared for skipped rows as well, or the next polygon would mix its ends with old ones.
    row.points = 0;
  }
  return 1;
}
