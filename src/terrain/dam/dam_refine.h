// Screen-error refinement of a tile's two triangle trees into meshes: a node is split while its
// error, seen from the eye, exceeds the tolerated screen error and its sphere is in view;
// missing children are drawn as their parent's flat half. Output as a triangle list or as an
// indexed list sharing vertices with the previous triangle; the tile operations turn the walk's
// grid output into dataset positions, texture coordinates, normals and water depths.
#pragma once

#include "base/types.h"
#include "terrain/dam/dam_tile.h"
#include "terrain/dam/dam_tree.h"

// Walk statics (one walk at a time).
extern DamNode* DamNode_sDamNodes;
extern S32 DamNode_sVertexCount;
extern S32 DamNode_sIdxCount;
extern S32 DamNode_sVertexCache[3][2];
extern S32 DamNode_sVertexCacheDim;
extern S32 DamNode_sIdxCacheEnd;
// Child nodes decoded by the last tile walk (both trees). A walk stops going down once its
// budget cannot take another triangle, so this stays within about budget / 3 x the tree depth
// however many nodes a damaged tile's records make reachable.
extern S32 DamNode_sNodesEntered;

// The walk's parameters: a = screen error, b = projection distance x exaggeration / a; the eye
// relative to the tile's lower-left corner (fixed point). Set by the tile operations.
struct DamRefineParams {
  S64 a, b;
  S64 eye[3];
};

S32 DamTree_RefineTreeScreen(DamTree* tree, const DamRefineParams* p, S32** vertices, U16** normals, S32** water, S32 budget);
S32 DamTree_RefineTreeScreenIdx(DamTree* tree, const DamRefineParams* p, S32** vertices, U16** normals, S32** water,
                                S32 budget, S32** indices, S32 indexBudget);
S32 DamNode_RefineBlockNodeScreen(DamNode* node, const DamRefineParams* p, S32** vertices, U16** normals, S32** water, S32 budget);
S32 DamNode_RefineBlockNodeScreenIdx(DamNode* node, const DamRefineParams* p, S32** vertices, U16** normals, S32** water,
                                     S32 budget, S32** indices, S32 indexBudget);
void DamNode_GetSubVertices(const DamNode* node, int child, S32** vertices, U16** normals, S32** water);
// The new vertices written (0 .. 3).
S32 DamNode_GetSubVerticesIdx(const DamNode* node, int child, S32** vertices, U16** normals, S32** water, S32** indices);

// Tile meshes: the vertices written. Buffers hold maxVertices entries (x, y, z; u, v; one
// water value), indices maxIndices.
S32 DamTile_RefineTileMesh(DamTile* tile, float* vertices, float* normals, float* water, float* uv, S32 maxVertices);
S32 DamTile_RefineTileStrip(DamTile* tile, float* vertices, float* normals, float* water, float* uv, S32 maxVertices,
                            S32* indices, S32 maxIndices, S32* indexCount);
S32 DamTile_RefineTileMesh_Fix(DamTile* tile, S32* vertices, S32* water, S32* uv, S32 maxVertices);
S32 DamTile_RefineTileStrip_Fix(DamTile* tile, S32* vertices, S32* water, S32* uv, S32 maxVertices, S32* indices,
                                S32 maxIndices, S32* indexCount);
// The rectangle query (rect: x min, y min, x max, y max, fixed-point dataset coordinates): clips
// it to the tile, and each tree loads its first block and decodes its root; the query yields no
// triangles, so the result is always 0.
S32 DamTile_GetTileMesh_Fix(DamTile* tile, const S32* rect);
// A tree's part of it (gridRect in the tile's grid coordinates): 0.
S32 DamTree_GetTreeMesh(DamTree* tree, const S32* gridRect);
// The rectangle step of a node: no triangles, 0.
S32 DamNode_RefineNode(DamNode* node, const S32* gridRect);

// The walk parameters a tile operation uses (scaled: the float variants' eye).
void DamTile_vRefineParams(const DamTile* tile, int scaled, DamRefineParams* p);
