/*
 * Decides which tiles the camera can see, in integer arithmetic. DamCamera_SetViewDirection turns
 * a direction and the two half angles into four outward plane normals, and the box test compares a
 * box's centre, relative to the eye, with those planes. Tile and supertile tests feed it boxes
 * from the dataset manager, and the list function runs them over the dataset. The constructor does
 * not set the planes, so the direction must be set before testing, and again after a change of the
 * field of view.
 */
#include "terrain/dam/dam_camera.h"

#include <cmath>
#include <initializer_list>

#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_dataset.h"

DamCamera gDamCamera;

namespace {

// Half away from zero.
S32 s_nRound64(double v) {
  const double x = 64.0 * v;
  return static_cast<S32>(x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

typedef __int128 S128;

S128 s_Abs(S128 v) { return v < 0 ? -v : v; }

// The box test in wide arithmetic: far eyes and tall boxes (whatever a dataset's Z range) do
// not overflow; the shifts and comparisons are those of the 32-bit form.
int s_nBox(const DamCamera* c, S64 cx, S64 cy, S64 cz, S64 hx, S64 hy, S64 hz, int maxDistance) {
  if (hx == 0 || hy == 0) return 0;
  const S128 r = 91 * (hx + 128 * (static_cast<S128>(hz) * hz / hx));
  // The normals are x 16, so the radius is brought to x 16 as well: 72800 gives 18200.
  const S128 e = r >> 2;
  const S128 dx = cx - c->posX, dy = cy - c->posY, dz = cz - c->posZ;
  for (const S32* n : {c->left, c->right, c->top, c->bottom}) {
    // The planes pass through the eye and point outwards, so a box is dropped only when its centre
    // lies more than the radius outside one of them.
    if (n[0] * dx + n[1] * dy + n[2] * dz > e) return 0;
  }
  if (maxDistance < 1) return 1;
  // r >> 6 is the plain radius, 1137 in the example, so the distance is measured to the near side
  // of the sphere.
  return s_Abs(dx) + s_Abs(dy) + s_Abs(dz) - (r >> 6) <= maxDistance ? 1 : 0;
}

int s_nFixBox(const DamCamera* c, const TileInfoFix& f, int maxDistance) {
  const S64 v = c->exaggeration;
  // The half height is shifted by 8 where the centre is shifted by 4; s_nBox counts on that factor
  // of 16.
  return s_nBox(c, (static_cast<S64>(f.xMin) + f.xMax) >> 1, (static_cast<S64>(f.yMin) + f.yMax) >> 1,
                (v * (static_cast<S64>(f.minZ) + f.maxZ)) >> 4, (static_cast<S64>(f.xMax) - f.xMin) >> 1,
                (static_cast<S64>(f.yMax) - f.yMin) >> 1, (v * (static_cast<S64>(f.maxZ) - f.minZ)) >> 8, maxDistance);
}

// Wraps to one turn, so -1 becomes 511 and 512 becomes 0.
S32 s_nAngle(S32 a) { return a & 511; }

}  // namespace

void DamCamera_DamCamera(DamCamera* camera) {
  camera->posX = 0;
  camera->posY = 0;
  camera->posZ = 2000;
  camera->dirX = 0;
  camera->dirY = 64;
  camera->dirZ = 0;
  camera->halfFovH = 43;
  camera->halfFovV = 21;
  camera->exaggeration = 64;
  camera->screenError = 24;
  camera->projDistance = 4800;
  camera->lightX = 0.57735f;
  camera->lightY = -0.57735f;
  camera->lightZ = 0.57735f;
  camera->scale = 256;
}

void DamCamera_SetViewDirection(DamCamera* camera, float x, float y, float z) {
  // The tables hold zeros until built, which would make all four planes zero.
  InitCosSinTables();
  double nx = x, ny = y, nz = z;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length != 0 && length != 1) {
    nx /= length;
    ny /= length;
    nz /= length;
  }
  const S32 dx = s_nRound64(nx), dy = s_nRound64(ny), dz = s_nRound64(nz);
  camera->dirX = dx;
  camera->dirY = dy;
  camera->dirZ = dz;
  // Looking straight up or down leaves no horizontal part to derive the side vector from, so a
  // fixed one is used.
  S32 sx = -64, sy = 0;
  if (x != 0 || y != 0) {
    double ax = y, ay = -static_cast<double>(x);
    const double side = std::sqrt(ax * ax + ay * ay);
    if (side != 0 && side != 1) {
      ax /= side;
      ay /= side;
    }
    sx = s_nRound64(ax);
    sy = s_nRound64(ay);
  }
  // Up is the cross product of side and direction; the side vector has no z part, which removes
  // two terms.
  const S32 ux = (dz * sy) >> 6, uy = (-(dz * sx)) >> 6, uz = (dy * sx - dx * sy) >> 6;
  const S32 sH = sinTable[s_nAngle(camera->halfFovH)], cH = cosTable[s_nAngle(camera->halfFovH)];
  const S32 sV = sinTable[s_nAngle(camera->halfFovV)], cV = cosTable[s_nAngle(camera->halfFovV)];
  // Each normal mixes the reversed direction with the side or up vector. Products of two x 64
  // values shifted by 8 come out x 16. For direction (0, 64, 0) and a half angle of 43, sine and
  // cosine are 32 and 55, giving left (-14, -8, 0) and right (13, -8, 0), as the shift rounds
  // down.
  camera->left[0] = (-sH * dx - cH * sx) >> 8;
  camera->left[1] = (-sH * dy - cH * sy) >> 8;
  camera->left[2] = (-sH * dz) >> 8;
  camera->right[0] = (-sH * dx + cH * sx) >> 8;
  camera->right[1] = (-sH * dy + cH * sy) >> 8;
  camera->right[2] = (-sH * dz) >> 8;
  camera->top[0] = (cV * ux - sV * dx) >> 8;
  camera->top[1] = (cV * uy - sV * dy) >> 8;
  camera->top[2] = (cV * uz - sV * dz) >> 8;
  camera->bottom[0] = (-sV * dx - cV * ux) >> 8;
  camera->bottom[1] = (-sV * dy - cV * uy) >> 8;
  camera->bottom[2] = (-sV * dz - cV * uz) >> 8;
}

void DamCamera_SetLightDir(DamCamera* camera, float x, float y, float z) {
  camera->lightX = x;
  camera->lightY = y;
  camera->lightZ = z;
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length != 0 && length != 1) {
    const float k = 1.0f / length;
    camera->lightX *= k;
    camera->lightY *= k;
    camera->lightZ *= k;
  }
}

int DamCamera_BoxIsInViewFrustum(DamCamera* camera, S32 cx, S32 cy, S32 cz, int hx, int hy, int hz, int maxDistance) {
  return s_nBox(camera, cx, cy, cz, hx, hy, hz, maxDistance);
}

int DamCamera_TileIsInViewFrustum(DamCamera* camera, int tile, int maxDistance) {
  if (tile < 0 || tile >= gDatasetMgr.tileCount) return 0;
  // The fixed-point box is worked out on first use.
  if (!gDatasetMgr.tilesFix[tile].initialised) DatasetMgr_InitTileInfoFix(&gDatasetMgr, tile);
  return s_nFixBox(camera, gDatasetMgr.tilesFix[tile], maxDistance);
}

int DamCamera_SuperTileIsInViewFrustum(DamCamera* camera, int supertile, int maxDistance) {
  if (supertile < 0 || supertile >= gDatasetMgr.supertileCount) return 0;
  if (!gDatasetMgr.supertilesFix[supertile].initialised) DatasetMgr_InitSupertileInfoFix(&gDatasetMgr, supertile);
  return s_nFixBox(camera, gDatasetMgr.supertilesFix[supertile], maxDistance);
}

// Returns the number of tiles written. A full list ends the search, so a result equal to capacity
// may mean that more are in view.
int DamCamera_GetTilesInViewFrustum(DamCamera* camera, int maxDistance, S32* tiles, int capacity) {
  int n = 0;
  if (capacity < 1) return 0;
  if (gDatasetMgr.supertileCount > 0) {
    for (S32 s = 0; s < gDatasetMgr.supertileCount && n < capacity; s++) {
      // One failed test spares testing all tiles of the supertile.
      if (!DamCamera_SuperTileIsInViewFrustum(camera, s, maxDistance)) continue;
      const SupertileInfo& st = gDatasetMgr.supertiles[s];
      const S32 first = st.bias + st.first;
      for (S32 k = 0; k < st.count && n < capacity; k++) {
        if (DamCamera_TileIsInViewFrustum(camera, first + k, maxDistance)) tiles[n++] = first + k;
      }
    }
    return n;
  }
  for (S32 t = 0; t < gDatasetMgr.tileCount && n < capacity; t++) {
    if (DamCamera_TileIsInViewFrustum(camera, t, maxDistance)) tiles[n++] = t;
  }
  return n;
}
