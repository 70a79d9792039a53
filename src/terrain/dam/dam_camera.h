// The terrain library's camera: eye position, view direction and the four side planes of the
// view frustum derived from it, field of view, tolerated screen error, vertical exaggeration,
// projection distance and light direction; the frustum tests of a box, a tile and a supertile
// and the list of tiles in view. Fixed-point values are eighths (8 = 1.0); angles are 1/512 turn.
#pragma once

#include "base/types.h"

struct DamCamera {
  S32 posX, posY, posZ;        // x 8
  S32 eyeX, eyeY, eyeZ;        // x 8, relative to the tile being refined
  S32 dirX, dirY, dirZ;        // unit x 64
  S32 halfFovH, halfFovV;      // angle units
  S32 left[3], right[3], top[3], bottom[3];
  S32 exaggeration;            // x 8
  S32 screenError;             // x 8
  S32 projDistance;            // x 8
  float lightX, lightY, lightZ;
  S32 scale;                   // 256 = 1:1
};

void DamCamera_DamCamera(DamCamera* camera);
void DamCamera_SetViewDirection(DamCamera* camera, float x, float y, float z);
void DamCamera_SetLightDir(DamCamera* camera, float x, float y, float z);
// 1 when the box (centre x 8, half sizes) lies within the side planes (with a margin) and, for
// a maximum distance of 1 or more, within that Manhattan distance of the eye; else 0.
int DamCamera_BoxIsInViewFrustum(DamCamera* camera, S32 cx, S32 cy, S32 cz, int hx, int hy, int hz, int maxDistance);
int DamCamera_TileIsInViewFrustum(DamCamera* camera, int tile, int maxDistance);
int DamCamera_SuperTileIsInViewFrustum(DamCamera* camera, int supertile, int maxDistance);
// Lists up to capacity tiles in view, supertile by supertile when the dataset has them.
int DamCamera_GetTilesInViewFrustum(DamCamera* camera, int maxDistance, S32* tiles, int capacity);

// The library's one camera.
extern DamCamera gDamCamera;
