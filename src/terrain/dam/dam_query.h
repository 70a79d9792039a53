// Point queries on a loaded tile: the ground height, water depth, surface normal and face of the
// finest data under a point, found by walking one tree straight down the nodes that hold it and
// interpolating over the last face reached; runs of points along a line for depth profiles.
// Points are in eighth-cell form (grid coordinates x 8) unless a mode says otherwise.
#pragma once

#include "base/types.h"
#include "terrain/dam/dam_tile.h"
#include "terrain/dam/dam_tree.h"

// Positions in grid units, Z and water levels in fixed point, normal indices.
struct DamFace {
  S32 x[3], y[3], z[3];
  S32 water[3];
  U16 normal[3];
};

// Modes of DamTile_GetMeshValue.
constexpr int DAM_POINT_DATASET = 1;  // fixed-point dataset coordinates
constexpr int DAM_POINT_OFFSET = 2;   // fixed-point offsets from the tile's lower-left corner
constexpr int DAM_POINT_GRID = 3;     // eighth-cell form

int DamNode_Contains(const DamNode* node, const S32* point);
// 1 written; 0 when the child on the point's side is referenced but its block cannot be read.
int DamNode_RefineBlockNodeZValue(DamNode* node, const S32* point, S32* z, S32* water, float* normal, S32* face);
// The Z of the face's plane at the point (0 for a face of zero area); writes the water depth.
S32 DamNode_GetFaceValue(const DamFace* face, const S32* point, S32* water);
void DamNode_GetFaceNormal(const DamFace* face, const S32* point, float* normal);
// 1 when the tree holds the point and its outputs were written; 0 otherwise (also when the
// block of the root's child on the point's side cannot be read: nothing is written then).
int DamTree_GetMeshValue(DamTree* tree, S32 x, S32 y, S32* z, S32* water, float* normal, S32* face);
int DamTile_GetMeshValue(DamTile* tile, S32 x, S32 y, int mode, S32* z, S32* water, float* normal);
// Resolves points position .. count - 1 of a line (float dataset coordinates) while the tile
// holds them; position becomes the first unresolved point.
void DamTile_GetZProfile(DamTile* tile, const float* xs, const float* ys, S32* position, S32 count, S32* z);
// Positions, edge vectors and bounding box of the face holding the point: 16 floats.
int DamTile_GetFace2D(DamTile* tile, S32 x, S32 y, float* record);
// A fixed-point dataset position in the tile's eighth-cell form.
void DamTile_vToGrid(const DamTile* tile, S64 fx, S64 fy, S32* point);
