/*
 * Turns a tile's two triangle trees into a mesh whose detail falls off with distance from the eye.
 * A refining call takes the eye and error factors from the global camera, walks both trees depth
 * first, and lets the walk write whole-number grid corners straight into the caller's buffers; a
 * second pass then rewrites those buffers as positions, water depths and texture coordinates. Each
 * tree keeps the decoded path from its root in its own node stack, so entering a child pushes a
 * level and the walker sets the depth back. Counts, vertex cache and base pointers are statics, so
 * walks must not overlap.
 */
#include "terrain/dam/dam_refine.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "terrain/dam/dam_camera.h"

DamNode* DamNode_sDamNodes = nullptr;
S32 DamNode_sVertexCount = 0;
S32 DamNode_sIdxCount = 0;
S32 DamNode_sVertexCache[3][2];
S32 DamNode_sVertexCacheDim = 0;
S32 DamNode_sIdxCacheEnd = 0;
S32 DamNode_sNodesEntered = 0;

namespace {

// The split test multiplies 64-bit eye offsets by plane normals and squares them; those products
// can pass 64 bits.
typedef __int128 S128;

// The start of the current call's vertex and index output (the indexed walk's cache looks
// vertices up by number).
S32* s_plVertexBase = nullptr;
S32* s_plIndexBase = nullptr;

// One triangle corner, with X and Y in grid cells. Water is a level on the same scale as Z and
// becomes a depth only when the mesh pass subtracts Z.
struct Corner {
  S32 x, y, z;
  U16 normal;
  S32 water;
};

Corner s_Apex(const DamNode* n) { return {n->apexX, n->apexY, n->apexZ, n->apexNormal, n->apexWater}; }
Corner s_Base1(const DamNode* n) { return {n->base1X, n->base1Y, n->base1Z, n->base1Normal, n->base1Water}; }
Corner s_Base2(const DamNode* n) { return {n->base2X, n->base2Y, n->base2Z, n->base2Normal, n->base2Water}; }
Corner s_Split(const DamNode* n) { return {n->splitX, n->splitY, n->splitZ, n->splitNormal, n->splitWater}; }

// Appends one corner and moves each cursor past it. X and Y go out in eighth-cell form, so column
// 5 is stored as 40, while Z is unchanged. The shift is done unsigned so that a negative or large
// coordinate does not run into signed overflow. A null cursor address skips normals or water.
void s_vPut(const Corner& c, S32** vertices, U16** normals, S32** water) {
  S32* v = *vertices;
  v[0] = static_cast<S32>(static_cast<U32>(c.x) << 3);
  v[1] = static_cast<S32>(static_cast<U32>(c.y) << 3);
  v[2] = c.z;
  *vertices = v + 3;
  if (normals != nullptr) *(*normals)++ = c.normal;
  if (water != nullptr) *(*water)++ = c.water;
}

// The flat half of a child: the table of orientations by child and level parity.
void s_vHalf(const DamNode* n, int child, Corner out[3]) {
  // Each half holds the apex, the split point and one base corner. Child 0 has base1 at even
  // levels and base2 at odd ones. With the split point between the two base corners, all four
  // orders turn the same way as the apex, base1, base2 triangle of a whole node, so facing stays
  // consistent across the mesh.
  const bool odd = (n->level & 1) != 0;
  if (child == 0) {
    if (!odd) out[0] = s_Base1(n), out[1] = s_Split(n), out[2] = s_Apex(n);
    else out[0] = s_Base2(n), out[1] = s_Apex(n), out[2] = s_Split(n);
  } else {
    if (odd) out[0] = s_Split(n), out[1] = s_Apex(n), out[2] = s_Base1(n);
    else out[0] = s_Split(n), out[1] = s_Base2(n), out[2] = s_Apex(n);
  }
}

// 1 split, 0 emit: the frustum test on the node's sphere, then the screen-error test.
int s_nSplit(const DamNode* node, const DamRefineParams* p) {
  // Zero asks for full detail: nodes split whether in view or not, and the walk ends only at
  // absent records, a full stack or a spent budget.
  if (p->a == 0) return 1;
  const DamCamera& c = gDamCamera;
  const S64 cx = static_cast<S64>(node->splitX) * node->cellSize;
  const S64 cy = static_cast<S64>(node->splitY) * node->cellSize;
  const S128 dx = cx - p->eye[0], dy = cy - p->eye[1];
  const S128 dz = ((static_cast<S64>(node->splitZ) * c.exaggeration) >> 3) - p->eye[2];
  // A node further outside a plane than its radius is not dropped but emitted as one coarse
  // triangle, so the tile stays covered outside the view too.
  for (const S32* n : {c.left, c.right, c.top, c.bottom}) {
    if (((n[0] * dx + n[1] * dy + n[2] * dz) >> 4) > node->radius) return 0;
  }
  if (p->a < 1) return 1;
  S128 ux = cx - p->eye[0], uy = cy - p->eye[1], uz = static_cast<S128>(node->splitZ) - p->eye[2];
  if (ux < 0) ux = -ux;
  if (uy < 0) uy = -uy;
  if (uz < 0) uz = -uz;
  // The node splits while the eye is nearer than its radius plus the error scaled by b. With
  // radius 50, error 16 and b 4000 the reach is 50 + 64000 / 8 = 8050: an eye 8049 away splits the
  // node, one 8050 away does not.
  S128 e = static_cast<S128>(node->radius) + ((static_cast<S128>(node->error) * p->b) >> 3);
  if (e < 0) e = -e;
  // The longest axis is never more than the true distance, so it turns far nodes away without a
  // multiplication. The rest are compared by squares, which spares a square root.
  S128 m = ux > uy ? ux : uy;
  if (uz > m) m = uz;
  if (m >= e) return 0;
  return ux * ux + uy * uy + uz * uz < e * e ? 1 : 0;
}

// Steps into child c of the node on top of the tree's stack: 1 with the child decoded one level
// deeper, 0 when it has no record (or the stack is full).
int s_nEnter(DamNode* node, int c) {
  DamTree* tree = node->tree;
  if (tree->depth + 1 >= DAM_TREE_STACK) return 0;
  const U8* record = DamNode_pChildRecord(node, c, 1);
  if (record == nullptr) return 0;
  DamNode* child = &tree->nodes[tree->depth + 1];
  child->tree = tree;
  // The depth moves up only after the child has decoded, so a failure leaves the stack as it was
  // and the caller can draw the flat half. After a success the caller must set the depth back
  // itself.
  if (!DamNode_InitBlockNodeIn(child, node, c, record, node->childEnd[c])) return 0;
  DamNode_sNodesEntered++;
  tree->depth++;
  return 1;
}

// The indexed form of writing one triangle: shared vertices by the cache of the last three
// indices of this call. Returns the new vertices.
S32 s_nPutIdx(const Corner tri[3], S32** vertices, U16** normals, S32** water, S32** indices) {
  // The cache is rebuilt from output already written, so the buffers must still hold the walk's
  // integers. Triangles are written whole, which makes the last three indices the previous
  // triangle; the first triangle of a call finds none.
  const S32 written = DamNode_sIdxCount;
  DamNode_sVertexCacheDim = 0;
  S32 cacheIndex[3];
  for (S32 k = 1; k <= 3 && written - k >= 0; k++) {
    const S32 vertex = s_plIndexBase[written - k];
    cacheIndex[DamNode_sVertexCacheDim] = vertex;
    DamNode_sVertexCache[DamNode_sVertexCacheDim][0] = s_plVertexBase[3 * vertex];
    DamNode_sVertexCache[DamNode_sVertexCacheDim][1] = s_plVertexBase[3 * vertex + 1];
    DamNode_sVertexCacheDim++;
  }
  DamNode_sIdxCacheEnd = written;
  S32 fresh = 0;
  for (int i = 0; i < 3; i++) {
    const S32 x = static_cast<S32>(static_cast<U32>(tri[i].x) << 3), y = static_cast<S32>(static_cast<U32>(tri[i].y) << 3);
    S32 index = -1;
    for (S32 k = 0; k < DamNode_sVertexCacheDim && index < 0; k++) {
      // Equal X and Y are enough for a match, and the reused vertex keeps the Z, normal and water
      // it was first written with. After a triangle 4, 5, 6 a neighbour sharing corners 5 and 6
      // adds three indices but only one vertex, numbered 7 if seven exist so far.
      if (DamNode_sVertexCache[k][0] == x && DamNode_sVertexCache[k][1] == y) index = cacheIndex[k];
    }
    if (index < 0) {
      index = DamNode_sVertexCount++;
      s_vPut(tri[i], vertices, normals, water);
      fresh++;
    }
    *(*indices)++ = index;
    DamNode_sIdxCount++;
  }
  return fresh;
}

// The vertex budget is what remains, but the index budget is the whole buffer, so the running
// count is taken off here. Both must exceed three, so a triangle that would exactly fill a buffer
// is not written: with 12 index entries, the fourth triangle finds 3 left and is skipped.
bool s_bIdxRoom(S32 budget, S32 indexBudget) { return budget > 3 && indexBudget - DamNode_sIdxCount > 3; }

}  // namespace

S32 DamNode_RefineBlockNodeScreen(DamNode* node, const DamRefineParams* p, S32** vertices, U16** normals, S32** water, S32 budget) {
  // Nothing below can be written without room for a triangle: the walk stops here instead of
  // visiting the rest of the tree (a damaged tile's records can make that 2^24 nodes).
  if (budget < 4) return 0;
  if (!s_nSplit(node, p)) {
    s_vPut(s_Apex(node), vertices, normals, water);
    s_vPut(s_Base1(node), vertices, normals, water);
    s_vPut(s_Base2(node), vertices, normals, water);
    DamNode_sVertexCount += 3;
    return 3;
  }
  DamTree* tree = node->tree;
  const S32 depth = tree->depth;
  S32 total = 0;
  // Both children use the same stack slot above this node, so the first must be finished and the
  // depth set back before the second is entered. The first child's output also comes off the
  // budget first, so when room is short the second side loses its triangles.
  for (int c = 0; c < 2 && budget >= 4; c++) {
    if (s_nEnter(node, c)) {
      const S32 n = DamNode_RefineBlockNodeScreen(&tree->nodes[tree->depth], p, vertices, normals, water, budget);
      total += n;
      budget -= n;
      tree->depth = depth;
    } else if (budget > 3) {
      DamNode_GetSubVertices(node, c, vertices, normals, water);
      DamNode_sVertexCount += 3;
      total += 3;
      budget -= 3;
    }
  }
  return total;
}

void DamNode_GetSubVertices(const DamNode* node, int child, S32** vertices, U16** normals, S32** water) {
  Corner tri[3];
  s_vHalf(node, child, tri);
  for (const Corner& c : tri) s_vPut(c, vertices, normals, water);
}

S32 DamNode_GetSubVerticesIdx(const DamNode* node, int child, S32** vertices, U16** normals, S32** water, S32** indices) {
  Corner tri[3];
  s_vHalf(node, child, tri);
  return s_nPutIdx(tri, vertices, normals, water, indices);
}

S32 DamNode_RefineBlockNodeScreenIdx(DamNode* node, const DamRefineParams* p, S32** vertices, U16** normals, S32** water,
                                     S32 budget, S32** indices, S32 indexBudget) {
  // The running counts lead back from the cursors to entry 0 of the buffers. If the first tree
  // left 10 vertices and 24 indices, the second starts 30 numbers and 24 entries in, and both
  // bases return to the beginning. Its new vertices are then numbered from 10, and it can share
  // vertices with the first tree.
  if (node->parent == nullptr) {  // the top of a walk: vertices and indices of this call start here
    s_plVertexBase = *vertices - 3 * static_cast<ptrdiff_t>(DamNode_sVertexCount);
    s_plIndexBase = *indices - DamNode_sIdxCount;
  }
  if (!s_bIdxRoom(budget, indexBudget)) return 0;  // as above: no room, no deeper walk
  if (!s_nSplit(node, p)) {
    const Corner tri[3] = {s_Apex(node), s_Base1(node), s_Base2(node)};
    return s_nPutIdx(tri, vertices, normals, water, indices);
  }
  DamTree* tree = node->tree;
  const S32 depth = tree->depth;
  S32 total = 0;
  for (int c = 0; c < 2 && s_bIdxRoom(budget, indexBudget); c++) {
    S32 n = 0;
    if (s_nEnter(node, c)) {
      n = DamNode_RefineBlockNodeScreenIdx(&tree->nodes[tree->depth], p, vertices, normals, water, budget, indices, indexBudget);
      tree->depth = depth;
    } else if (s_bIdxRoom(budget, indexBudget)) {
      n = DamNode_GetSubVerticesIdx(node, c, vertices, normals, water, indices);
    }
    total += n;
    budget -= n;
  }
  return total;
}

namespace {

// Decodes the root into slot 1 and leaves the depth there, ready for children from slot 2 up. The
// caller must set the depth to 0 when it is done; after a failed decode that has already happened.
DamNode* s_pRoot(DamTree* tree) {
  const U8* record = DamTree_pRootRecord(tree, 1);
  if (record == nullptr) return nullptr;
  DamNode_sDamNodes = tree->nodes;
  tree->depth = 1;
  DamNode* root = &tree->nodes[1];
  root->tree = tree;
  if (!DamNode_InitBlockNodeIn(root, nullptr, 0, record, record + tree->tile->blockSize)) {
    tree->depth = 0;
    return nullptr;
  }
  return root;
}

}  // namespace

S32 DamTree_RefineTreeScreen(DamTree* tree, const DamRefineParams* p, S32** vertices, U16** normals, S32** water, S32 budget) {
  if (budget <= 0) return 0;
  DamNode* root = s_pRoot(tree);
  if (root == nullptr) return 0;
  const S32 n = DamNode_RefineBlockNodeScreen(root, p, vertices, normals, water, budget);
  tree->depth = 0;
  return n;
}

S32 DamTree_RefineTreeScreenIdx(DamTree* tree, const DamRefineParams* p, S32** vertices, U16** normals, S32** water,
                                S32 budget, S32** indices, S32 indexBudget) {
  if (budget <= 0) return 0;
  DamNode* root = s_pRoot(tree);
  if (root == nullptr) return 0;
  const S32 n = DamNode_RefineBlockNodeScreenIdx(root, p, vertices, normals, water, budget, indices, indexBudget);
  tree->depth = 0;
  return n;
}

// Also stores the eye in the global camera, held to the 32-bit range. Scale 256 and exaggeration 8
// each stand for a factor of one.
void DamTile_vRefineParams(const DamTile* tile, int scaled, DamRefineParams* p) {
  DamCamera& c = gDamCamera;
  p->a = c.screenError;
  const S64 pe = static_cast<S64>(c.projDistance) * c.exaggeration;
  // A projection distance of 1000, exaggeration 8 and screen error 2 give 8000 / 2 = 4000. For a
  // screen error of 0 the division is left out, and the split test returns before it reads b.
  p->b = c.screenError != 0 ? pe / c.screenError : pe;
  const S64 dx = static_cast<S64>(c.posX) - tile->xMin, dy = static_cast<S64>(c.posY) - tile->yMin;
  p->eye[0] = scaled ? (c.scale * dx) >> 8 : dx;
  p->eye[1] = scaled ? (c.scale * dy) >> 8 : dy;
  p->eye[2] = c.posZ;
  auto held = [](S64 v) { return static_cast<S32>(v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : v)); };
  c.eyeX = held(p->eye[0]);
  c.eyeY = held(p->eye[1]);
  c.eyeZ = held(p->eye[2]);
}

namespace {

// Both trees into the buffers; the vertex count.
S32 s_nWalk(DamTile* tile, int scaled, S32* vertices, U16* normals, S32* water, S32 maxVertices, S32* indices, S32 maxIndices) {
  DamRefineParams p;
  DamTile_vRefineParams(tile, scaled, &p);
  tile->lastUsedStage = -1;
  DamNode_sNodesEntered = 0;
  // Only the indexed walk numbers its vertices by these counts; one left over from an earlier call
  // would shift its indices.
  if (indices != nullptr) {
    DamNode_sVertexCount = 0;
    DamNode_sIdxCount = 0;
  }
  S32* v = vertices;
  U16* n = normals;
  S32* w = water;
  S32* ix = indices;
  S32 total = 0;
  // Both trees write through the same cursors, so the second carries on where the first stopped,
  // with the vertex room left over. The index limit is passed whole because its count runs across
  // both trees.
  for (int t = 0; t < 2; t++) {
    if (tile->tree[t] == nullptr) continue;
    if (indices != nullptr) {
      total += DamTree_RefineTreeScreenIdx(tile->tree[t], &p, &v, normals != nullptr ? &n : nullptr, water != nullptr ? &w : nullptr,
                                           maxVertices - total, &ix, maxIndices);
    } else {
      total += DamTree_RefineTreeScreen(tile->tree[t], &p, &v, normals != nullptr ? &n : nullptr, water != nullptr ? &w : nullptr,
                                        maxVertices - total);
    }
  }
  return total;
}

// Copies the bits without converting them, since the float buffers hold the walk's integers at
// this point.
S32 s_nGetS32(const void* p) {
  S32 v;
  std::memcpy(&v, p, 4);
  return v;
}
void s_vSetFloat(void* p, float f) { std::memcpy(p, &f, 4); }
// Exactly value / 8.
float s_fEighth(S64 v) { return static_cast<float>(static_cast<double>(v) / 8.0); }

// Gives the cell size and tile origin after the camera's horizontal scale. The origin is counted
// in whole cells and multiplied by the rounded-down cell size, so neighbouring tiles of one cell
// size still meet. With cell size 11, scale 128 and xMin 1100, the cell becomes 5 and the origin
// 100 x 5 = 500; scaling xMin directly would give 550 and open a gap.
void s_vOrigin(const DamTile* tile, S64* k, S64* ox, S64* oy) {
  const S32 scale = gDamCamera.scale;
  // A cell size of 0 must not reach the divisions below.
  if (scale == 256 || tile->cellSize == 0) {
    *k = tile->cellSize;
    *ox = tile->xMin;
    *oy = tile->yMin;
    return;
  }
  *k = (static_cast<S64>(tile->cellSize) * scale) >> 8;
  *ox = (tile->xMin / tile->cellSize) * *k;
  *oy = (tile->yMin / tile->cellSize) * *k;
}

S32 s_nFloatMesh(DamTile* tile, float* vertices, float* normals, float* water, float* uv, S32 maxVertices, S32* indices,
                 S32 maxIndices, S32* indexCount) {
  if (maxVertices <= 0 || vertices == nullptr) return 0;
  U16* norm = nullptr;
  // The walk writes normals as table numbers, which need a buffer of their own. If it cannot be
  // had, the mesh is still built and its vertices get entry 0 of the table.
  if (normals != nullptr) {
    DamTile_InitNormalsTable();
    if (DamTile_ResizeNormIdxBuffer(maxVertices)) norm = DamTile_sNormIdxBuffer;
  }
  // The walk writes its integers into the callers' buffers; they are rewritten in place.
  S32* v = reinterpret_cast<S32*>(vertices);
  S32* w = reinterpret_cast<S32*>(water);
  const S32 count = s_nWalk(tile, 1, v, norm, w, maxVertices, indices, maxIndices);
  if (indexCount != nullptr) *indexCount = indices != nullptr ? DamNode_sIdxCount : 0;
  S64 k, ox, oy;
  s_vOrigin(tile, &k, &ox, &oy);
  const S64 exag = gDamCamera.exaggeration;
  // gridSize counts grid lines, one more than the cells. With 257 lines the far edge is 256 x 8 =
  // 2048, and 2048 x 0.125 / 256 = 1.
  const double uvStep = tile->gridSize > 1 ? 0.125 / (tile->gridSize - 1) : 0;
  for (S32 i = 0; i < count; i++) {
    // All three are read before anything is stored, because the results go over the same memory
    // and the water depth needs the Z without exaggeration.
    const S32 X = s_nGetS32(vertices + 3 * i), Y = s_nGetS32(vertices + 3 * i + 1), Z = s_nGetS32(vertices + 3 * i + 2);
    if (water != nullptr) {
      const S32 level = s_nGetS32(water + i);
      s_vSetFloat(water + i, level > Z ? s_fEighth(static_cast<S64>(level) - Z) : 0.0f);
    }
    if (uv != nullptr) {
      uv[2 * i] = static_cast<float>(X * uvStep);
      uv[2 * i + 1] = static_cast<float>(Y * uvStep);
    }
    // The shift takes off the eighth-cell factor and s_fEighth the fixed point. With k = 80, a
    // vertex 1.5 cells in has X = 12, so 960 >> 3 = 120, or 15.0 from the origin.
    s_vSetFloat(vertices + 3 * i, s_fEighth(ox + ((X * k) >> 3)));
    s_vSetFloat(vertices + 3 * i + 1, s_fEighth(oy + ((Y * k) >> 3)));
    s_vSetFloat(vertices + 3 * i + 2, s_fEighth((Z * exag) >> 3));
    if (normals != nullptr) {
      const float* n = norm != nullptr ? DamTile_sNormTable[norm[i]] : DamTile_sNormTable[0];
      normals[3 * i] = n[0];
      normals[3 * i + 1] = n[1];
      normals[3 * i + 2] = n[2];
    }
  }
  return count;
}

S32 s_nFixMesh(DamTile* tile, S32* vertices, S32* water, S32* uv, S32 maxVertices, S32* indices, S32 maxIndices, S32* indexCount) {
  if (maxVertices <= 0 || vertices == nullptr) return 0;
  const S32 count = s_nWalk(tile, 0, vertices, nullptr, water, maxVertices, indices, maxIndices);
  if (indexCount != nullptr) *indexCount = indices != nullptr ? DamNode_sIdxCount : 0;
  S64 k, ox, oy;
  s_vOrigin(tile, &k, &ox, &oy);
  const S64 exag = gDamCamera.exaggeration;
  // Stretches grid positions to a 16-bit texture range. With 16 levels the shift is 5, so X = 2048
  // becomes 65536 and is lowered to 65535. From 28 levels up the shift is negative and turns into
  // a right shift.
  const int shift = 13 - (tile->levels >> 1);
  auto texel = [shift](S32 g) {
    S64 t = shift >= 0 ? static_cast<S64>(g) << shift : static_cast<S64>(g) >> -shift;
    if (t > 0xFFFF) t--;
    return t;
  };
  auto held = [](S64 v) { return static_cast<S32>(v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : v)); };
  for (S32 i = 0; i < count; i++) {
    S32* p = vertices + 3 * i;
    const S32 X = p[0], Y = p[1], Z = p[2];
    if (water != nullptr) water[i] = water[i] > Z ? held(static_cast<S64>(water[i]) - Z) : 0;
    if (uv != nullptr) {
      uv[2 * i] = held(texel(X));
      // V runs against the grid's Y: with 16 levels, Y = 0 gives 65536 and Y = 2048 gives 1.
      uv[2 * i + 1] = held(0x10000 - texel(Y));
    }
    // Positions stay in fixed point, and a sum beyond 32 bits is held at the limit instead of
    // wrapping.
    p[0] = held(ox + ((X * k) >> 3));
    p[1] = held(oy + ((Y * k) >> 3));
    p[2] = held((Z * exag) >> 3);
  }
  return count;
}

}  // namespace

S32 DamTile_RefineTileMesh(DamTile* tile, float* vertices, float* normals, float* water, float* uv, S32 maxVertices) {
  return s_nFloatMesh(tile, vertices, normals, water, uv, maxVertices, nullptr, 0, nullptr);
}

S32 DamTile_RefineTileStrip(DamTile* tile, float* vertices, float* normals, float* water, float* uv, S32 maxVertices,
                            S32* indices, S32 maxIndices, S32* indexCount) {
  // With no index buffer the shared code would build a plain triangle list, so the indexed form
  // stops here.
  if (indices == nullptr) return 0;
  return s_nFloatMesh(tile, vertices, normals, water, uv, maxVertices, indices, maxIndices, indexCount);
}

S32 DamTile_RefineTileMesh_Fix(DamTile* tile, S32* vertices, S32* water, S32* uv, S32 maxVertices) {
  return s_nFixMesh(tile, vertices, water, uv, maxVertices, nullptr, 0, nullptr);
}

S32 DamTile_RefineTileStrip_Fix(DamTile* tile, S32* vertices, S32* water, S32* uv, S32 maxVertices, S32* indices,
                                S32 maxIndices, S32* indexCount) {
  if (indices == nullptr) return 0;
  return s_nFixMesh(tile, vertices, water, uv, maxVertices, indices, maxIndices, indexCount);
}

S32 DamNode_RefineNode(DamNode*, const S32*) { return 0; }

S32 DamTree_GetTreeMesh(DamTree* tree, const S32* gridRect) {
  if (tree == nullptr || gridRect == nullptr) return 0;
  DamNode* root = s_pRoot(tree);
  if (root == nullptr) return 0;
  const S32 xs[3] = {root->apexX, root->base1X, root->base2X}, ys[3] = {root->apexY, root->base1Y, root->base2Y};
  // Outside means all three corners lie beyond the same edge. The comparisons are strict, so a
  // root that only touches the rectangle is not outside.
  const bool outside = (xs[0] < gridRect[0] && xs[1] < gridRect[0] && xs[2] < gridRect[0]) ||
                       (xs[0] > gridRect[2] && xs[1] > gridRect[2] && xs[2] > gridRect[2]) ||
                       (ys[0] < gridRect[1] && ys[1] < gridRect[1] && ys[2] < gridRect[1]) ||
                       (ys[0] > gridRect[3] && ys[1] > gridRect[3] && ys[2] > gridRect[3]);
  const S32 n = outside ? 0 : DamNode_RefineNode(root, gridRect);
  tree->depth = 0;
  return n;
}

S32 DamTile_GetTileMesh_Fix(DamTile* tile, const S32* rect) {
  if (tile == nullptr || rect == nullptr || tile->cellSize <= 0) return 0;
  // Clipping first keeps the offsets from the tile's corner at 0 or above, so the divisions round
  // down: with cell size 80, an edge 200 in falls in column 2. A rectangle that only touches the
  // tile passes.
  const S64 x0 = rect[0] > tile->xMin ? rect[0] : tile->xMin, y0 = rect[1] > tile->yMin ? rect[1] : tile->yMin;
  const S64 x1 = rect[2] < tile->xMax ? rect[2] : tile->xMax, y1 = rect[3] < tile->yMax ? rect[3] : tile->yMax;
  if (x0 > x1 || y0 > y1) return 0;
  const S32 grid[4] = {static_cast<S32>((x0 - tile->xMin) / tile->cellSize),
                       static_cast<S32>((y0 - tile->yMin) / tile->cellSize),
                       static_cast<S32>((x1 - tile->xMin) / tile->cellSize),
                       static_cast<S32>((y1 - tile->yMin) / tile->cellSize)};
  S32 n = 0;
  for (DamTree* tree : tile->tree) n += DamTree_GetTreeMesh(tree, grid);
  return n;
}
