/*
 * Answers what the terrain mesh holds at a point: height, water depth, normal and the face hit. A
 * tile query turns the point into eighths of a grid unit and tries the tile's two trees;
 * DamTree_GetMeshValue tests the root triangle, and DamNode_RefineBlockNodeZValue then descends by
 * side tests to the finest node it can decode and interpolates on half of that triangle. The nodes
 * of the descent live in the tree's own stack, so a query overwrites nodes left there by an
 * earlier walk of the same tree.
 */
#include "terrain/dam/dam_query.h"

#include <cmath>

#include "terrain/dam/dam_types.h"

namespace {

// Held to a symmetric range, so the result can be negated without overflow.
S32 s_nHeld(S64 v) { return static_cast<S32>(v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : v)); }

// The child on the point's side of a node, and the side (0 or 1).
int s_nSide(const DamNode* n, const S32* p) {
  // Twice the vector from the apex to the middle of the base, which avoids halves. With apex
  // (0,0), base1 (4,0) and base2 (0,4) it is (4,4); point (8,0) gives 4 * 8 - 4 * 0 = 32, so side
  // 1, the half of base1. A point on the line gives 0 and side 0.
  const S64 cx = static_cast<S64>(n->base1X) + n->base2X - 2 * static_cast<S64>(n->apexX);
  const S64 cy = static_cast<S64>(n->base1Y) + n->base2Y - 2 * static_cast<S64>(n->apexY);
  // Node corners are whole grid units and points are eighths, hence the factor 8.
  const S64 px = p[0] - 8 * static_cast<S64>(n->apexX), py = p[1] - 8 * static_cast<S64>(n->apexY);
  // Offsets of 34 bits times 36: the sign of the cross product is taken in 128 bits.
  return static_cast<__int128>(cy) * px - static_cast<__int128>(cx) * py > 0 ? 1 : 0;
}

void s_vFace(const DamNode* n, int side, DamFace* f) {
  auto set = [f](int i, S32 x, S32 y, S32 z, S32 w, U16 nn) {
    f->x[i] = x, f->y[i] = y, f->z[i] = z, f->water[i] = w, f->normal[i] = nn;
  };
  set(0, n->splitX, n->splitY, n->splitZ, n->splitWater, n->splitNormal);
  // Both halves keep the winding of apex, base1, base2.
  if (side == 0) {
    set(1, n->base2X, n->base2Y, n->base2Z, n->base2Water, n->base2Normal);
    set(2, n->apexX, n->apexY, n->apexZ, n->apexWater, n->apexNormal);
  } else {
    set(1, n->apexX, n->apexY, n->apexZ, n->apexWater, n->apexNormal);
    set(2, n->base1X, n->base1Y, n->base1Z, n->base1Water, n->base1Normal);
  }
}

// The plane through (xi, yi, vi) at (px, py); false for three points on a line.
bool s_bPlane(const float* x, const float* y, const float* v, float px, float py, float* out) {
  const float d = (y[2] - y[0]) * (x[1] - x[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (d == 0) return false;
  // The plane is a*x + b*y + d*v = constant, with the constant taken from the first corner.
  // Corners (0,0), (4,0), (0,4) with values 0, 4, 8 give d = 16, a = -16, b = -32, and so 48 / 16
  // = 3 at (1,1).
  const float a = (y[1] - y[0]) * (v[2] - v[0]) - (y[2] - y[0]) * (v[1] - v[0]);
  const float b = (x[2] - x[0]) * (v[1] - v[0]) - (x[1] - x[0]) * (v[2] - v[0]);
  *out = (a * x[0] + b * y[0] + d * v[0] - a * px - b * py) / d;
  return true;
}

}  // namespace

// The corners must run counterclockwise as apex, base1, base2: a point to the right of one edge is
// outside, and a point on an edge counts as inside.
int DamNode_Contains(const DamNode* node, const S32* point) {
  const S32 vx[3] = {node->apexX, node->base1X, node->base2X}, vy[3] = {node->apexY, node->base1Y, node->base2Y};
  for (int k = 0; k < 3; k++) {
    const int j = (k + 1) % 3;
    const S64 ex = static_cast<S64>(vx[j]) - vx[k], ey = static_cast<S64>(vy[j]) - vy[k];
    const S64 dx = point[0] - 8 * static_cast<S64>(vx[k]), dy = point[1] - 8 * static_cast<S64>(vy[k]);
    // Edges of 33 bits times offsets of 36 bits: the cross product needs more than 64.
    if (static_cast<__int128>(ey) * dx - static_cast<__int128>(ex) * dy > 0) return 0;
  }
  return 1;
}

S32 DamNode_GetFaceValue(const DamFace* face, const S32* point, S32* water) {
  float x[3], y[3], z[3];
  for (int i = 0; i < 3; i++) {
    x[i] = static_cast<float>(face->x[i]);
    y[i] = static_cast<float>(face->y[i]);
    z[i] = static_cast<float>(face->z[i]) / 8.0f;
  }
  const float px = static_cast<float>(point[0]) / 8.0f, py = static_cast<float>(point[1]) / 8.0f;
  float v = 0;
  if (!s_bPlane(x, y, z, px, py, &v)) {
    if (water != nullptr) *water = 0;  // a face of zero area: no height, no depth
    return 0;
  }
  const S32 zf = DAM_xToFixed(v);
  if (water != nullptr) {
    // A level surface needs no interpolation, so its water level stays free of float rounding.
    // Level 40 over height 24 gives depth 16, which is 2.0; ground at or above the water gives 0.
    if (face->water[0] == face->water[1] && face->water[1] == face->water[2]) {
      *water = face->water[0] > zf ? s_nHeld(static_cast<S64>(face->water[0]) - zf) : 0;
    } else {
      float w[3];
      for (int i = 0; i < 3; i++) w[i] = static_cast<float>(face->water[i]) / 8.0f;
      float level = 0;
      // The result needs no check: the height plane above used the same x and y, so the area is
      // known not to be zero.
      s_bPlane(x, y, w, px, py, &level);
      const S64 depth = static_cast<S64>(DAM_xToFixed(level)) - zf;
      *water = depth > 0 ? s_nHeld(depth) : 0;
    }
  }
  return zf;
}

void DamNode_GetFaceNormal(const DamFace* face, const S32* point, float* normal) {
  DamTile_InitNormalsTable();
  float x[3], y[3], z[3];
  for (int i = 0; i < 3; i++) {
    x[i] = static_cast<float>(face->x[i]);
    y[i] = static_cast<float>(face->y[i]);
    z[i] = static_cast<float>(face->z[i]) / 8.0f;
  }
  const float px = static_cast<float>(point[0]) / 8.0f, py = static_cast<float>(point[1]) / 8.0f;
  const float pz = 0;
  // Barycentric weights times D over a pair of coordinates.
  auto weights = [](const float* a, const float* b, float pa, float pb, float* w) {
    // The weights stay multiplied by d, since scaling the normal to unit length removes its size.
    // For corners (0,0), (4,0), (0,4) and point (1,1), d is 16 and the weights are 8, 4, 4.
    const float d = (b[2] - b[0]) * (a[1] - a[0]) - (a[2] - a[0]) * (b[1] - b[0]);
    w[1] = (pa - a[0]) * (b[2] - b[0]) - (pb - b[0]) * (a[2] - a[0]);
    w[2] = (pb - b[0]) * (a[1] - a[0]) - (pa - a[0]) * (b[1] - b[0]);
    w[0] = d - w[1] - w[2];
    return d != 0;
  };
  float w[3];
  // A face that is a line seen from above is tried in the y-z and then the x-z plane. When all
  // three fail, normal is left as the caller had it.
  if (!weights(x, y, px, py, w) && !weights(y, z, py, pz, w) && !weights(x, z, px, pz, w)) return;
  float n[3] = {0, 0, 0};
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 3; k++) n[k] += w[i] * DamTile_sNormTable[face->normal[i]][k];
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length != 0 && length != 1) {
    for (float& c : n) c /= length;
  }
  normal[0] = n[0];
  normal[1] = n[1];
  normal[2] = n[2];
}

int DamNode_RefineBlockNodeZValue(DamNode* node, const S32* point, S32* z, S32* water, float* normal, S32* face) {
  DamTree* tree = node->tree;
  const int side = s_nSide(node, point);
  // Which child lies on a side alternates with the level: side 0 is child 1 at level 2 but child 0
  // at level 3.
  const int c = (node->level & 1) == side ? 1 : 0;
  const bool referenced = node->child[c] != nullptr || node->refBlock[c] != -1;
  // The child takes the next slot of tree->nodes, so the depth test keeps the index inside the
  // stack.
  if (referenced && tree->depth + 1 < DAM_TREE_STACK) {
    const U8* record = DamNode_pChildRecord(node, c, 0);
    if (record == nullptr) return 0;  // its block cannot be read
    DamNode* child = &tree->nodes[tree->depth + 1];
    child->tree = tree;
    if (DamNode_InitBlockNodeIn(child, node, c, record, node->childEnd[c])) {
      tree->depth++;
      const int r = DamNode_RefineBlockNodeZValue(child, point, z, water, normal, face);
      tree->depth--;
      // A child that answers 0 does not end the query: this node's own coarser face answers
      // instead. The caller thus gets 0 only when the root's own child record cannot be read.
      if (r != 0) return r;
    }
  }
  DamFace f;
  s_vFace(node, side, &f);
  const S32 value = DamNode_GetFaceValue(&f, point, water);
  if (normal != nullptr) DamNode_GetFaceNormal(&f, point, normal);
  if (face != nullptr) {
    for (int i = 0; i < 3; i++) {
      // x and y go from grid units to eighths; z is in eighths already.
      face[3 * i] = static_cast<S32>(static_cast<U32>(f.x[i]) << 3);
      face[3 * i + 1] = static_cast<S32>(static_cast<U32>(f.y[i]) << 3);
      face[3 * i + 2] = f.z[i];
    }
  }
  if (z != nullptr) *z = value;
  return 1;
}

int DamTree_GetMeshValue(DamTree* tree, S32 x, S32 y, S32* z, S32* water, float* normal, S32* face) {
  if (tree == nullptr) return 0;
  const U8* record = DamTree_pRootRecord(tree, 0);
  if (record == nullptr) return 0;
  tree->depth = 1;
  DamNode* root = &tree->nodes[1];
  root->tree = tree;
  // The block size bounds how far the root record may be read.
  DamNode_InitBlockNodeIn(root, nullptr, 0, record, record + tree->tile->blockSize);
  const S32 p[2] = {x, y};
  int result = 0;
  // The root's geometry stands even when its record does not decode.
  if (DamNode_Contains(root, p)) result = DamNode_RefineBlockNodeZValue(root, p, z, water, normal, face);
  tree->depth = 0;
  return result;
}

void DamTile_vToGrid(const DamTile* tile, S64 fx, S64 fy, S32* point) {
  S64 x = fx - tile->xMin, y = fy - tile->yMin;
  if (tile->cellSize > 0) {
    // Gives eighths of a cell: an offset of 100 with a cell size of 16 becomes 50, which is 6.25
    // cells. The 64-bit type leaves room for the factor 8.
    x = x * 8 / tile->cellSize;
    y = y * 8 / tile->cellSize;
  }
  point[0] = s_nHeld(x);
  point[1] = s_nHeld(y);
}

int DamTile_GetMeshValue(DamTile* tile, S32 x, S32 y, int mode, S32* z, S32* water, float* normal) {
  S32 p[2];
  switch (mode) {
    case DAM_POINT_DATASET: DamTile_vToGrid(tile, x, y, p); break;
    // xMin and yMin are added only because DamTile_vToGrid takes them off again.
    case DAM_POINT_OFFSET: DamTile_vToGrid(tile, static_cast<S64>(x) + tile->xMin, static_cast<S64>(y) + tile->yMin, p); break;
    case DAM_POINT_GRID: p[0] = x, p[1] = y; break;
    default: return 0;
  }
  if (DamTree_GetMeshValue(tile->tree[0], p[0], p[1], z, water, normal, nullptr)) return 1;
  return DamTree_GetMeshValue(tile->tree[1], p[0], p[1], z, water, normal, nullptr);
}

void DamTile_GetZProfile(DamTile* tile, const float* xs, const float* ys, S32* position, S32 count, S32* z) {
  S32 i = *position;
  // t is the tree that answered last and is asked first for the next sample, as neighbours often
  // share a tree. Two misses in a row mean neither tree has the sample; the loop then stops with
  // position on it, and an unchanged position tells the caller that nothing was answered.
  int misses = 0, t = 0;
  while (i >= 0 && i < count) {
    S32 p[2];
    DamTile_vToGrid(tile, DAM_xToFixed(xs[i]), DAM_xToFixed(ys[i]), p);
    S32 value = 0;
    if (DamTree_GetMeshValue(tile->tree[t], p[0], p[1], &value, nullptr, nullptr, nullptr)) {
      z[i] = value;
      i++;
      misses = 0;
    } else {
      if (++misses >= 2) break;
      t ^= 1;
    }
  }
  *position = i;
}

// x and y are already eighths of a grid unit. The record takes 16 floats in whole grid units:
// three corners, three edge vectors, then the bounding box as minimum x, y and maximum x, y. It is
// left untouched when neither tree answers.
int DamTile_GetFace2D(DamTile* tile, S32 x, S32 y, float* record) {
  S32 face[9];
  if (!DamTree_GetMeshValue(tile->tree[0], x, y, nullptr, nullptr, nullptr, face) &&
      !DamTree_GetMeshValue(tile->tree[1], x, y, nullptr, nullptr, nullptr, face))
    return 0;
  float px[3], py[3];
  for (int i = 0; i < 3; i++) {
    px[i] = static_cast<float>(face[3 * i]) / 8.0f;
    py[i] = static_cast<float>(face[3 * i + 1]) / 8.0f;
    record[2 * i] = px[i];
    record[2 * i + 1] = py[i];
  }
  for (int i = 0; i < 3; i++) {
    // The third edge wraps round from corner 2 to corner 0 and fills slots 10 and 11.
    const int j = (i + 1) % 3;
    record[6 + 2 * i] = px[j] - px[i];
    record[7 + 2 * i] = py[j] - py[i];
  }
  record[12] = std::fmin(px[0], std::fmin(px[1], px[2]));
  record[13] = std::fmin(py[0], std::fmin(py[1], py[2]));
  record[14] = std::fmax(px[0], std::fmax(px[1], px[2]));
  record[15] = std::fmax(py[0], std::fmax(py[1], py[2]));
  return 1;
}
