// Points through the combined matrix: the clip test, projection to the screen, the inverse
// projection of a screen row or column onto the ground, and vertex processing for the software
// rasterisers.
#include <cstdint>

#include "core/service/h_memory.h"
#include "terrain/render/ts_display.h"
#include "terrain/render/ts_vertex_math.h"

using namespace ts_math;

namespace {

// The most vertices one call processes (the pool's largest block of transformed vertices).
constexpr S32 kMaxVertices = static_cast<S32>(H_MEMORY_MAX_BLOCK / sizeof(tsTVertex));

// Ground order (east, north, height) to the renderer's point (x, -z, y).
void s_vClip(const tsDisplay* d, S32 x, S32 y, S32 z, int64_t out[4]) {
  // Widened before the sign change, because the negative of the lowest 32-bit value does not fit
  // in 32 bits.
  const int64_t p[3] = {x, -static_cast<int64_t>(z), y};
  for (int j = 0; j < 4; j++) out[j] = Column(d->Combine, p, j);
}

// (entry x value) >> 16 as a 64-bit product, kept to 32 bits.
S32 s_Term(int64_t entry, S32 value) { return Low(Mul(entry, value) >> 16); }

}  // namespace

S32 tsDisplay_ClipCheck(tsDisplay* d, S32 x, S32 y, S32 z, U32 clipCheck) {
  int64_t c[4];
  s_vClip(d, x, y, z, c);
  if (c[3] == 0) return 0;
  // Only the planes named in clipCheck matter: 0x0F tests the four sides and ignores near (16) and
  // far (32). The result is 1 when the point is inside all those asked for.
  return (static_cast<U32>(Outcode(c[0], c[1], c[2], c[3])) & clipCheck) == 0 ? 1 : 0;
}

S32 tsDisplay_ProjectPoint(tsDisplay* d, S32 x, S32 y, S32 z, S32* sx, S32* sy) {
  int64_t c[4];
  s_vClip(d, x, y, z, c);
  int64_t X = c[0], Y = c[1];
  const int64_t W = c[3];
  // With W positive, a point outside the view is moved to its border and the call still returns 1.
  // Use tsDisplay_ClipCheck to learn whether it is visible.
  if (X < -W) X = -W;
  else if (X >= W) X = W;
  if (Y < -W) Y = -W;
  else if (Y >= W) Y = W;
  // sx and sy are not written in this case.
  if (W == 0) return 0;
  const int64_t r = Recip(W);
  const U32 nx = static_cast<U32>(Low(Mul(X, r) >> 16));
  const U32 ny = static_cast<U32>(Low(Mul(Y, r) >> 16));
  // X = 2.0 and W = 4.0 give nx = 0x8000. With a scale of 160 and a translation of 160.0 that is
  // 240.0, and the 0x8000 added below rounds to the nearest pixel.
  const S32 px = static_cast<S32>(nx * static_cast<U32>(d->ViewScaleX) + static_cast<U32>(d->ViewTransX));
  const S32 py = static_cast<S32>(ny * static_cast<U32>(d->ViewScaleY) + static_cast<U32>(d->ViewTransY));
  *sx = static_cast<S32>(static_cast<U32>(px) + 0x8000u) >> 16;
  *sy = static_cast<S32>(static_cast<U32>(py) + 0x8000u) >> 16;
  return 1;
}

void tsDisplay_CalcZ(tsDisplay* d, S32 screenY, S32 x, S32 y, S32* z) {
  // Here y is the height and z the north coordinate, the reverse of tsDisplay_ProjectPoint. On
  // this return and the one for den = 0, *z keeps its old value.
  if (d->ViewScaleY == 0) return;
  const tsMatrix& m = d->Combine;
  // The viewport step undone: s is clip y / w for the row, with 16 fraction bits. Scale 100,
  // translation 0 and row 50 give 3276899 / 100 = 32768, or 0.5.
  const S32 s = static_cast<S32>(static_cast<U32>(d->ViewScaleY) + static_cast<U32>(screenY) * 65536u -
                                 static_cast<U32>(d->ViewTransY) - 1u) /
                d->ViewScaleY;
  const S32 ny = static_cast<S32>(0u - static_cast<U32>(y));
  // Setting clip y = s * clip w and solving for z puts the terms without z in n and the factor of
  // z in den.
  const U32 n = static_cast<U32>(Low(m.m[3][1])) + static_cast<U32>(s_Term(m.m[1][1], ny)) +
                static_cast<U32>(s_Term(m.m[0][1], x)) - static_cast<U32>(s_Term(m.m[3][3], s)) -
                static_cast<U32>(s_Term(m.m[0][3], Low(Mul(x, s) >> 16))) -
                static_cast<U32>(s_Term(m.m[1][3], Low(Mul(ny, s) >> 16)));
  const S32 den = static_cast<S32>(static_cast<U32>(s_Term(m.m[2][3], s)) - static_cast<U32>(Low(m.m[2][1])));
  if (den == 0) return;  // the row's line of sight runs parallel to the north axis
  *z = Low(Mul(static_cast<S32>(n), 65536) / den);
}

void tsDisplay_CalcX(tsDisplay* d, S32 screenX, S32* x, S32 y, S32 z) {
  if (d->ViewScaleX == 0) return;
  const tsMatrix& m = d->Combine;
  const S32 s = static_cast<S32>(static_cast<U32>(d->ViewScaleX) + static_cast<U32>(screenX) * 65536u -
                                 static_cast<U32>(d->ViewTransX) - 1u) /
                d->ViewScaleX;
  const S32 ny = static_cast<S32>(0u - static_cast<U32>(y));
  // The same equation with clip x, solved for x. If clip x = x and clip w = z, then s = 0.5 and z
  // = 4.0 give n = -2.0 and den = -1.0, so x = 2.0.
  const U32 n = static_cast<U32>(Low(m.m[3][0])) + static_cast<U32>(s_Term(m.m[2][0], z)) +
                static_cast<U32>(s_Term(m.m[1][0], ny)) - static_cast<U32>(s_Term(m.m[3][3], s)) -
                static_cast<U32>(s_Term(m.m[1][3], Low(Mul(ny, s) >> 16))) -
                static_cast<U32>(s_Term(m.m[2][3], Low(Mul(z, s) >> 16)));
  const S32 den = static_cast<S32>(static_cast<U32>(s_Term(m.m[0][3], s)) - static_cast<U32>(Low(m.m[0][0])));
  if (den == 0) return;  // the column's line of sight runs parallel to the east axis
  *x = Low(Mul(static_cast<S32>(n), 65536) / den);
}

S32 tsDisplay_ProcessVertices(tsDisplay* d, S32 startVertex, S32 endVertex) {
  if (startVertex < 0 || endVertex <= startVertex || d->VertexArray == nullptr) return 0;
  const S32 count = endVertex - startVertex;
  // Nothing is processed for a range that one pool block cannot hold.
  if (count > kMaxVertices) return 0;
  // The buffers grow but do not shrink. Old contents are not carried over, because the loop below
  // writes its results from index 0 again. Quad indices therefore count from startVertex, not from
  // the start of VertexArray.
  if (count > d->TVertCount || d->TVerts == nullptr) {
    // Only a buffer taken here goes back to the pool; registered buffers are the caller's.
    if (d->PoolTVerts != nullptr) H_MEMORY_vFree(d->PoolTVerts);
    d->PoolTVerts = static_cast<tsTVertex*>(H_MEMORY_pvMalloc(static_cast<U32>(count) * sizeof(tsTVertex)));
    d->TVerts = d->PoolTVerts;
    d->TVertCount = count;
  }
  if (count > d->SVertCount || d->SVerts == nullptr) {
    if (d->PoolSVerts != nullptr) H_MEMORY_vFree(d->PoolSVerts);
    d->PoolSVerts = static_cast<tsVertex*>(H_MEMORY_pvMalloc(static_cast<U32>(count) * sizeof(tsVertex)));
    d->SVerts = d->PoolSVerts;
    d->SVertCount = count;
  }
  S32 all = 0x7F;
  for (S32 k = 0; k < count; k++) {
    const S32* v = d->VertexArray + 3 * static_cast<int64_t>(startVertex + k);
    int64_t p[3];
    p[0] = Mul(v[0], 32);
    // In the other modes the height is taken as 0, which draws the ground flat.
    if (d->RenderMode == tsRM_FULL) {
      p[1] = -Mul(v[2], 32);
    } else {
      p[1] = 0;
    }
    p[2] = Mul(v[1], 32);
    const int64_t X = Column(d->Combine, p, 0), Y = Column(d->Combine, p, 1), Z = Column(d->Combine, p, 2),
                  W = Column(d->Combine, p, 3);
    tsTVertex& t = d->TVerts[k];
    tsVertex& s = d->SVerts[k];
    t.x = Low(X);
    t.y = Low(Y);
    t.z = Low(Z);
    t.w = Low(W);
    // A code of its own, since no plane test can place such a point. tsDisplay_DrawTextureQuad
    // leaves out quads that contain one.
    if (W == 0) {
      t.clip = 64;
      s.x = s.y = 0;
    } else {
      t.clip = Outcode(X, Y, Z, W);
      // w and iw of the screen vertex are not written here, so a reader must check clip before
      // using SVerts.
      if (t.clip != 0) {
        s.x = s.y = 0;
      } else {
        s.w = Low(W);
        s.iw = Low(Recip(W));
        s.x = static_cast<S32>(static_cast<U32>(Low(Mul(X, s.iw) >> 16)) * static_cast<U32>(d->ViewScaleX) +
                               static_cast<U32>(d->ViewTransX));
        s.y = static_cast<S32>(static_cast<U32>(Low(Mul(Y, s.iw) >> 16)) * static_cast<U32>(d->ViewScaleY) +
                               static_cast<U32>(d->ViewTransY));
      }
    }
    all &= t.clip;
    // Without texture coordinates (a line) they are 0.
    const S32* uv = d->TexCoordArray != nullptr ? d->TexCoordArray + 2 * static_cast<int64_t>(startVertex + k) : nullptr;
    t.u = s.u = uv != nullptr ? uv[0] : 0;
    // v is turned over: 0 becomes 0xFFFF and 0xFFFF becomes 0. Without coordinates the stored v is
    // therefore 0xFFFF.
    t.v = s.v = 0xFFFF - (uv != nullptr ? uv[1] : 0);
  }
  // 0 means that all vertices lie beyond one common plane, or share w = 0, so nothing of the range
  // can be seen. 1 does not promise that something is visible.
  return all == 0 ? 1 : 0;
}
