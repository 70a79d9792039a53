/*
 * Turns a square height grid into the header, blocks and stages of a terrain tile. BuildTile cuts
 * the square along a diagonal and gives each triangle its own Builder. Make halves the triangle
 * repeatedly and gathers errors from the bottom up, Full measures the subtrees in bytes, and Place
 * packs the nodes into blocks by those sizes. This order is fixed, since record lengths depend on
 * final errors and placement depends on the sizes.
 */
#include "support/terrain_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "terrain/dam/dam_types.h"

namespace terrain {

namespace {

constexpr double kStep = 0.012271846644580364;  // 2 pi / 512

// A right triangle with its apex at a and its long side from b1 to b2, in grid columns and rows.
// Its record describes the midpoint of that side, where it is split: delta is the height there
// above the mean of the two ends, in fixed point. A child of -1 marks a leaf.
struct Node {
  S32 ax, ay, b1x, b1y, b2x, b2y;
  int level;
  int child[2] = {-1, -1};
  int parent = -1;
  S32 error = 0;
  S32 delta = 0;
  U16 normal = 0;
  U32 full = 0;  // bytes of the whole subtree inline
};

struct Builder {
  const HeightGrid& g;
  const BuildOptions& o;
  // One level deeper the long side would be the diagonal of a single cell, with no grid point at
  // its middle.
  int lastLevel;  // 2k: the deepest level with records
  std::vector<Node> nodes;
  std::vector<Bytes> blocks;

  S32 Fix(int c, int r) const { return DAM_xToFixed(g.At(c, r)); }

  int Make(S32 ax, S32 ay, S32 b1x, S32 b1y, S32 b2x, S32 b2y, int level, int parent) {
    Node n{ax, ay, b1x, b1y, b2x, b2y, level};
    n.parent = parent;
    nodes.push_back(n);
    const int id = static_cast<int>(nodes.size()) - 1;
    const S32 sx = (b1x + b2x) >> 1, sy = (b1y + b2y) >> 1;
    // The mean is rounded down: ends of 10 and 13 give 11, so a height of 15 at the midpoint gives
    // delta 4.
    nodes[id].delta = Fix(sx, sy) - ((Fix(b1x, b1y) + Fix(b2x, b2y)) >> 1);
    if (o.normals) {
      double v[3];
      SurfaceNormal(g, sx, sy, o.cell, v);
      nodes[id].normal = NormalIndex(v[0], v[1], v[2]);
    }
    nodes[id].error = PlaneError(nodes[id]);
    if (level < lastLevel) {
      for (int c = 0; c < 2; c++) {
        // A copy, because the recursive Make appends to nodes and could move them; nodes are
        // reached by index for the same reason.
        const Node p = nodes[id];
        // The order of the halves flips with the level, while both keep the parent's winding. On a
        // 3 x 3 grid, tree 0's root (level 1) has apex (0,0) and base (2,0) to (0,2). Child 0 gets
        // base (0,2) to (0,0), child 1 gets (0,0) to (2,0), and both have apex (1,1).
        const bool first = (c == 0 && (p.level & 1) == 0) || (c == 1 && (p.level & 1) == 1);
        const int k = first ? Make(sx, sy, p.ax, p.ay, p.b1x, p.b1y, level + 1, id)
                            : Make(sx, sy, p.b2x, p.b2y, p.ax, p.ay, level + 1, id);
        nodes[id].child[c] = k;
        // Raises the error to cover the whole subtree, so a parent's error is never below a
        // child's.
        nodes[id].error = std::max(nodes[id].error, nodes[k].error);
      }
    }
    return id;
  }

  // The largest vertical distance (fixed point, rounded up) between the triangle's plane and the
  // grid heights inside it.
  S32 PlaneError(const Node& n) const {
    const double x0 = n.ax, y0 = n.ay, x1 = n.b1x, y1 = n.b1y, x2 = n.b2x, y2 = n.b2y;
    const double z0 = Fix(n.ax, n.ay), z1 = Fix(n.b1x, n.b1y), z2 = Fix(n.b2x, n.b2y);
    const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (det == 0) return 0;
    double worst = 0;
    const int cmin = static_cast<int>(std::min({x0, x1, x2})), cmax = static_cast<int>(std::max({x0, x1, x2}));
    const int rmin = static_cast<int>(std::min({y0, y1, y2})), rmax = static_cast<int>(std::max({y0, y1, y2}));
    for (int r = rmin; r <= rmax; r++) {
      for (int c = cmin; c <= cmax; c++) {
        const double u = ((c - x0) * (y2 - y0) - (x2 - x0) * (r - y0)) / det;
        const double v = ((x1 - x0) * (r - y0) - (c - x0) * (y1 - y0)) / det;
        // u and v are the point's weights towards b1 and b2. The tolerance keeps points on the
        // edges that rounding puts slightly outside.
        if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9) continue;
        const double plane = z0 + u * (z1 - z0) + v * (z2 - z0);
        worst = std::max(worst, std::fabs(Fix(c, r) - plane));
      }
    }
    // Subtracting 1e-9 stops rounding noise from adding a unit: 3.0000000001 gives 3, while 3.2
    // gives 4.
    return static_cast<S32>(std::ceil(worst - 1e-9));
  }

  // The record of node i with a layout; refs are child 0's (or the only) and child 1's.
  Bytes Record(int i, int layout, U16 size, U32 ref0, U32 ref1) const {
    const Node& n = nodes[i];
    // An error equal to the parent's is left out of the record and only flagged, so errors must be
    // final before any record is made or measured.
    const bool inherit = n.parent >= 0 && nodes[n.parent].error == n.error;
    NodeRecord r;
    bool big = false;
    S32 d = 2 * n.delta;
    U32 e = 2 * static_cast<U32>(n.error);
    // Values are normally stored doubled. When they do not fit 16 bits, the big form stores
    // quarters: delta 20000 becomes 5000, while 20002 throws because delta must stay exact. The
    // error may round up, so 40001 becomes 10001.
    if (d < -32768 || d > 32767 || (!inherit && e > 65535)) {
      big = true;
      if (n.delta % 4 != 0) throw std::runtime_error("a height step without an exact record form");
      d = n.delta / 4;
      e = (static_cast<U32>(n.error) + 3) / 4;
      if (d < -32768 || d > 32767 || e > 65535) throw std::runtime_error("a height step too large for a record");
    }
    // The low four bits hold the layout. Delta 3 and error 10 are stored as 6 and 20, which both
    // fit one byte and add 0x30.
    U8 flags = static_cast<U8>(layout);
    if (big) flags |= 0x80;
    if (d >= -128 && d <= 127) flags |= 0x10;
    if (inherit) {
      flags |= 0x40;
      r.writeError = false;
    } else if (e <= 255) {
      flags |= 0x20;
    }
    r.flags = flags;
    r.delta = d;
    r.error = e;
    r.normals = o.normals;
    r.normal = n.normal;
    r.size = size;
    r.ref[0] = ref0;
    r.ref[1] = ref1;
    return NodeBytes(r);
  }

  bool Leaf(int i) const { return nodes[i].child[0] < 0; }

  U32 Full(int i) {
    Node& n = nodes[i];
    // Sizes are measured with zero in the size and reference fields, so a record's length must not
    // depend on their values.
    if (Leaf(i)) return n.full = static_cast<U32>(Record(i, 0, 0, 0, 0).size());
    const U32 a = Full(n.child[0]), b = Full(n.child[1]);
    return n.full = static_cast<U32>(Record(i, 3, 0, 0, 0).size()) + a + b;
  }

  void Inline(int i, Bytes& out) {
    const Node& n = nodes[i];
    if (Leaf(i)) {
      const Bytes r = Record(i, 0, 0, 0, 0);
      out.insert(out.end(), r.begin(), r.end());
      return;
    }
    // Child 0 follows its parent directly, and its subtree size is stored so that child 1 can be
    // found behind it.
    const Bytes r = Record(i, 3, static_cast<U16>(nodes[n.child[0]].full), 0, 0);
    out.insert(out.end(), r.begin(), r.end());
    Inline(n.child[0], out);
    Inline(n.child[1], out);
  }

  size_t Room(size_t b) const { return static_cast<size_t>(o.blockSize) - blocks[b].size(); }

  // Places node i in the last block (a new one when it is the parent's block or lacks room for
  // the record); its reference (local block number, offset).
  std::pair<int, U32> Place(int i, int parentBlock, int blockBase) {
    const size_t most = Record(i, 15, 0, 0, 0).size();
    int b = static_cast<int>(blocks.size()) - 1;
    // Skipping the parent's block means a reference leads to a later block of the same tree.
    // Enough room is either the whole subtree or a record with two references, whichever is
    // smaller.
    if (b < 0 || b == parentBlock || Room(static_cast<size_t>(b)) < std::min<size_t>(nodes[i].full, most)) {
      blocks.emplace_back();
      b = static_cast<int>(blocks.size()) - 1;
    }
    const U32 at = static_cast<U32>(blocks[b].size());
    const Node& n = nodes[i];
    if (n.full <= Room(static_cast<size_t>(b))) {
      Inline(i, blocks[b]);
      return {b, at};
    }
    const U32 base = static_cast<U32>(Record(i, 5, 0, 0, 0).size());
    const size_t room = Room(static_cast<size_t>(b));
    // The subtree does not fit, so the check above has ensured room for a layout 15 record. Layout
    // 11 keeps child 0 inline and layout 7 child 1. With room 100, base 10 and subtrees of 95 and
    // 60, child 0 would need 105, so child 1 goes inline with 70.
    int layout = 15;
    if (base + nodes[n.child[0]].full <= room) {
      layout = 11;
    } else if (base + nodes[n.child[1]].full <= room) {
      layout = 7;
    }
    const size_t recordAt = blocks[b].size();
    // Written with zero references to hold its space, then overwritten once the children have been
    // placed. Blocks are reached by index because placing children can add blocks and move the
    // vector.
    Bytes r = Record(i, layout, 0, 0, 0);
    blocks[b].insert(blocks[b].end(), r.begin(), r.end());
    U32 refs[2] = {0, 0};
    if (layout == 11) Inline(n.child[0], blocks[b]);
    if (layout == 7) Inline(n.child[1], blocks[b]);
    for (int c = 0; c < 2; c++) {
      if ((layout == 11 && c == 0) || (layout == 7 && c == 1)) continue;
      const auto where = Place(n.child[c], b, blockBase);
      // Place returns a block number within this tree; blockBase makes it a number within the
      // tile.
      refs[c] = Reference(static_cast<U32>(blockBase + where.first), where.second);
    }
    r = layout == 15 ? Record(i, 15, 0, refs[0], refs[1]) : Record(i, layout, 0, layout == 11 ? refs[1] : refs[0], 0);
    std::copy(r.begin(), r.end(), blocks[b].begin() + static_cast<std::ptrdiff_t>(recordAt));
    return {b, at};
  }
};

}  // namespace

// Packs the direction into 9 bits of azimuth above 7 bits of polar angle, in steps of 1/512 turn.
// (0, 1, 1) has azimuth step 128 and polar step 64, giving 16448. Straight up and the zero vector
// give 0, and directions at or below the horizon are held at polar step 127.
U16 NormalIndex(double x, double y, double z) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0) return 0;
  const double polar = std::acos(std::clamp(z / length, -1.0, 1.0));
  int j = static_cast<int>(std::lround(polar / kStep));
  j = std::clamp(j, 0, 127);
  if (j == 0) return 0;
  int i = static_cast<int>(std::lround(std::atan2(y, x) / kStep));
  // Brings negative azimuths into 0 to 511: step -128 becomes 384.
  i = ((i % 512) + 512) % 512;
  return static_cast<U16>((i << 7) | j);
}

void SurfaceNormal(const HeightGrid& g, int c, int r, double cell, double out[3]) {
  // Slopes span two cells inside the grid and one at its border, so the grid needs at least two
  // points per side.
  const int c0 = std::max(c - 1, 0), c1 = std::min(c + 1, g.n - 1);
  const int r0 = std::max(r - 1, 0), r1 = std::min(r + 1, g.n - 1);
  const double dx = (g.At(c1, r) - g.At(c0, r)) / ((c1 - c0) * cell);
  const double dy = (g.At(c, r1) - g.At(c, r0)) / ((r1 - r0) * cell);
  const double length = std::sqrt(dx * dx + dy * dy + 1);
  out[0] = -dx / length;
  out[1] = -dy / length;
  out[2] = 1 / length;
}

BuiltTile BuildTile(const HeightGrid& g, const BuildOptions& o) {
  int k = 0;
  while ((1 << k) + 1 < g.n) k++;
  // Accepts 3 to 1025 points per side. For 5 points k is 2; for 6 it stops at 3, and 9 points do
  // not match, so it throws.
  if (k < 1 || k > 10 || (1 << k) + 1 != g.n) throw std::runtime_error("the grid is not 2^k + 1 points");
  const S32 last = g.n - 1;
  BuiltTile t;
  t.levels = 2 * k + 1;
  TileHeaderFields& h = t.data.header;
  const S32 cx[4] = {0, last, last, 0}, cy[4] = {0, 0, last, last};
  double zmin = g.z[0], zmax = g.z[0];
  for (float z : g.z) {
    zmin = std::min<double>(zmin, z);
    zmax = std::max<double>(zmax, z);
  }
  h.minZ = zmin;
  h.maxZ = zmax;
  for (int i = 0; i < 4; i++) {
    h.cornerX[i] = cx[i];
    h.cornerY[i] = cy[i];
    h.cornerZ[i] = g.At(cx[i], cy[i]);
    if (o.normals) {
      double v[3];
      SurfaceNormal(g, cx[i], cy[i], o.cell, v);
      h.cornerNormal[i] = NormalIndex(v[0], v[1], v[2]);
    }
  }
  h.grid = static_cast<U16>(g.n);
  h.levels = static_cast<U8>(t.levels);
  h.normals = o.normals ? 1 : 0;
  h.blockSize = static_cast<U16>(o.blockSize);
  // Tree 0: apex corner 1, base corners 2 and 4; tree 1: apex corner 3, base corners 4 and 2.
  const int roots[2][3] = {{0, 1, 3}, {2, 3, 1}};
  int blockBase = 0;
  std::vector<std::pair<int, int>> runs;  // first tile block, count per tree
  for (int tree = 0; tree < 2; tree++) {
    Builder b{g, o, 2 * k, {}, {}};
    const int* r = roots[tree];
    // Make creates 2^(2k) - 1 nodes, 15 for k = 2, so this reservation of 32 is never outgrown.
    b.nodes.reserve(static_cast<size_t>(2) << (2 * k));
    const int root = b.Make(cx[r[0]], cy[r[0]], cx[r[1]], cy[r[1]], cx[r[2]], cy[r[2]], 1, -1);
    b.Full(root);
    b.Place(root, -1, blockBase);
    t.records[tree] = static_cast<int>(b.nodes.size());
    for (Bytes& block : b.blocks) t.data.blocks.push_back(block);
    runs.push_back({blockBase, static_cast<int>(b.blocks.size())});
    blockBase += static_cast<int>(b.blocks.size());
  }
  h.blocks0 = static_cast<U16>(runs[0].second);
  h.blocks1 = static_cast<U16>(runs[1].second);
  const int stages = std::max(o.stages, 1);
  for (int s = 0; s < stages; s++) {
    StageRecord st;
    // Each stage starts where the previous one ended, so every block falls in exactly one stage.
    // Ten blocks in three stages give 3, 3 and 4; with fewer blocks than stages, some counts are
    // 0.
    const int a0 = runs[0].second * s / stages, e0 = runs[0].second * (s + 1) / stages;
    const int a1 = runs[1].second * s / stages, e1 = runs[1].second * (s + 1) / stages;
    st.first0 = static_cast<U32>(runs[0].first + a0);
    st.count0 = static_cast<U32>(e0 - a0);
    st.first1 = static_cast<U32>(runs[1].first + a1);
    st.count1 = static_cast<U32>(e1 - a1);
    t.data.stages.push_back(st);
  }
  return t;
}

}  // namespace terrain
