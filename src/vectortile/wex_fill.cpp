// Scan-line polygon fill: edge table, active edge walk, even-odd spans, span writers.
#include "vectortile/wex_fill.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

// Fills polygons of one or more rings by the even-odd rule, straight into a pixel buffer of 1, 2
// or 4 bytes per pixel. polygonFill picks the span writer, createEdges turns the rings into
// downward edges, createEdgeTableLists files vertices by row, and renderEdgeTable walks the rows
// from top to bottom. On each row the active edges are sorted by x and joined in pairs, and each
// pair gives a span that plotHorizontalLine clips before writing. An edge carries its own x and
// error term from row to row, so rows must be visited in order and without gaps.
int polygonScanlineDebugLevel = 0;

namespace {

// The working state of one call beside the edge table: the buffer, its span writer, and per
// row of the walk the vertices lying on it.
struct FillWork {
  WEX_BITMAP* bitmap;
  plotFunc plot;
  int color;
  // An edge has the index of the vertex it starts from, so vertex v touches edge v and edge
  // incoming[v].
  std::vector<int> incoming;    // per vertex, the edge that ends at it
  std::vector<int> vertexRows;  // per row from firstRowY, the first vertex on it, or -1
  std::vector<int> vertexNext;  // per vertex, the next vertex of the same row, or -1
  // The flags decide which edges are active; activeList follows a cleared flag only when
  // compactActive runs.
  std::vector<char> active;     // activeEdgeTable: one flag per edge
  std::vector<int> activeList;  // the active edges
};

// Rows lie directly behind one another with no padding. There is no range check here: x and y must
// already be clipped.
unsigned char* s_pPixel(WEX_BITMAP* bitmap, int x, int y) {
  const size_t index = static_cast<size_t>(y) * static_cast<size_t>(bitmap->width) + static_cast<size_t>(x);
  return static_cast<unsigned char*>(bitmap->origin) + index * static_cast<size_t>(bitmap->pixelSize);
}

// The limit keeps the later 64-bit products in range: dx reaches at most 2^31 and a row count
// about 2^30.
int s_nHold(int v) { return std::clamp(v, -WEX_FILL_VERTEX_LIMIT, WEX_FILL_VERTEX_LIMIT); }

// Classifies an edge by direction and slope; dy is not negative, since createEdges points edges
// downward. Shallow edges are 4 (left) and 7 (right), steep ones 5 and 6, horizontal ones 0 and 3.
// A vertical edge is 6; exact diagonals count as shallow.
int determineOctant(int64_t dx, int64_t dy) {
  if (dy == 0) return dx >= 0 ? 0 : 3;
  if (dx < 0) return -dx >= dy ? 4 : 5;
  return dx < dy ? 6 : 7;
}

// The starting remainder decides in which row a step falls. For octant 5 with dx = -2 and dy = 6
// it is 4, so x first moves left on the third row (2, 0, -2).
int64_t initError(int octant, int64_t dx, int64_t dy) { return (octant == 5 || octant == 7) ? (dy - dx) / 2 : 0; }

// Clips a span to the buffer and hands it to the span writer.
void plotHorizontalLine(FillWork& work, int64_t x0, int64_t x1, int64_t y) {
  const WEX_BITMAP* b = work.bitmap;
  if (y < 0 || y >= b->height) return;
  // Spans wholly outside must go before the clamp, which would otherwise turn them into a pixel at
  // the border: with width 100, -9..-2 would become 0..0, while -5..7 rightly becomes 0..7. Both
  // ends are inclusive.
  if (x0 < 0 && x1 < 0) return;
  if (x0 >= b->width && x1 >= b->width) return;
  x0 = std::clamp<int64_t>(x0, 0, b->width - 1);
  x1 = std::clamp<int64_t>(x1, 0, b->width - 1);
  if (x1 < x0) return;
  work.plot(work.bitmap, work.color, static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(y));
}

// Moves an edge down by count rows; a shallow rightward edge draws its run on a one-row step.
void advanceEdge(FillWork& work, int64_t count, edgeTableEntry& e, int64_t y) {
  // Horizontal edges have no slope to follow, and dy is the divisor below.
  if (e.dy <= 0) return;
  // The x position is kept as a whole part in currentX and a remainder in units of 1/dy, so no
  // rounding error builds up over long edges.
  const int64_t err = e.error + e.dx * count;
  switch (e.octant) {
    case 4:
      // Division truncates toward zero and the remainder keeps its sign. With dx = -10 and dy = 4,
      // x moves by 2 and leaves -2, then moves by 3 and leaves 0: five pixels in two rows.
      e.currentX += err / e.dy;
      e.error = err % e.dy;
      break;
    case 5:
    case 6:
      // A steep edge moves by at most one pixel per row, so a single row needs a comparison
      // instead of a division. With dx = 2 and dy = 6 the error runs 2, then -4 after the step,
      // -2, 0, 2, and x steps again on the fourth row.
      if (count == 1) {
        e.error = err;
        if (e.octant == 5 && err < 0) {
          e.currentX -= 1;
          e.error += e.dy;
        } else if (e.octant == 6 && err > 0) {
          e.currentX += 1;
          e.error -= e.dy;
        }
      } else {
        e.currentX += err / e.dy;
        e.error = err % e.dy;
      }
      break;
    case 7: {
      // Held at the lower end point so that the run does not overshoot it.
      const int64_t nextX = std::min(e.currentX + err / e.dy, e.limitX);
      // The spans use x as it was before the advance, so the pixels this edge crosses within the
      // row need drawing here. With x going from 4 to 7, pixels 4 to 6 are written.
      if (count == 1 && y >= 0 && y < work.bitmap->height) plotHorizontalLine(work, e.currentX, nextX - 1, y);
      e.currentX = nextX;
      e.error = err % e.dy;
      break;
    }
    default:
      break;
  }
}

// The flag test keeps an edge from entering the list twice, as it is offered from both of its
// vertices.
void activate(FillWork& work, int edge) {
  if (work.active[edge]) return;
  work.active[edge] = 1;
  work.activeList.push_back(edge);
}

// Drops the edges whose flag was cleared from the active list.
void compactActive(FillWork& work) {
  auto& list = work.activeList;
  list.erase(std::remove_if(list.begin(), list.end(), [&](int e) { return !work.active[e]; }), list.end());
}

// Builds the edges of every ring (the caller's vertices held within +-2^30) and the per-vertex
// incoming edges. Answers false when the counts cannot describe a vertex array.
bool createEdges(edgeTable& table, FillWork& work, int polygonCount, const int* counts, const int* vertices) {
  // Counted in 64 bits; a negative ring count adds nothing. The limit keeps indices such as 2 * i
  // + 1 within int.
  int64_t total = 0;
  table.polygonCount = polygonCount;
  table.endVertices.resize(static_cast<size_t>(polygonCount));
  for (int r = 0; r < polygonCount; ++r) {
    total += std::max(counts[r], 0);
    if (total > INT_MAX / 2) return false;
    // Holds running totals: rings of 4 and 3 vertices give 4 and 7, so ring r starts where ring r
    // - 1 ends.
    table.endVertices[r] = static_cast<int>(total);
  }
  table.vertices.resize(static_cast<size_t>(total) * 2);
  for (int64_t i = 0; i < total * 2; ++i) table.vertices[i] = s_nHold(vertices[i]);
  table.edges.resize(static_cast<size_t>(total));
  work.incoming.resize(static_cast<size_t>(total));
  int start = 0;
  for (int r = 0; r < polygonCount; ++r) {
    const int end = table.endVertices[r];
    for (int i = start; i < end; ++i) {
      // The last vertex connects back to the first, so callers need not repeat it.
      const int s = i + 1 < end ? i + 1 : start;
      work.incoming[s] = i;
      const int64_t x0 = table.vertices[2 * i], y0 = table.vertices[2 * i + 1];
      const int64_t x1 = table.vertices[2 * s], y1 = table.vertices[2 * s + 1];
      edgeTableEntry& e = table.edges[i];
      // Every edge is stored from its upper to its lower end. From (5,9) to (2,3) it becomes xmin
      // 2, limitX 5, dx 3, dy 6, ymax 9, with reversed set.
      if (y0 > y1) {
        e.ymax = y0;
        e.xmin = x1;
        e.limitX = x0;
        e.dx = x0 - x1;
        e.dy = y0 - y1;
        e.reversed = 1;
      } else {
        e.ymax = y1;
        e.xmin = x0;
        e.limitX = x1;
        e.dx = x1 - x0;
        e.dy = y1 - y0;
        e.reversed = 0;
      }
      e.currentX = e.xmin;
      e.octant = determineOctant(e.dx, e.dy);
      e.error = initError(e.octant, e.dx, e.dy);
    }
    start = end;
  }
  return true;
}

// The row lists, over the rows the walk can reach only (-1 .. height - 1 within the vertices'
// range); an edge filed from a row outside them goes to the nearer end. Also files every vertex
// on such a row for the walk.
void createEdgeTableLists(edgeTable& table, FillWork& work, int height) {
  const int total = static_cast<int>(table.edges.size());
  if (total == 0) return;
  table.minY = INT_MAX;
  table.maxY = INT_MIN;
  for (int i = 0; i < total; ++i) {
    table.minY = std::min(table.minY, table.vertices[2 * i + 1]);
    table.maxY = std::max(table.maxY, table.vertices[2 * i + 1]);
  }
  // Row -1 lies above the buffer and is where edges from further up join the walk. With height 100
  // and vertices from y = -50 to 30, the rows run from -1 to 30, which makes 32.
  table.firstRowY = std::max(table.minY, -1);
  const int lastRowY = std::min(table.maxY, height - 1);
  // Nothing reaches the buffer; the row lists stay empty and the walk has no rows to visit.
  if (lastRowY < table.firstRowY) return;
  const size_t rowCount = static_cast<size_t>(lastRowY - table.firstRowY + 1);
  table.rows.assign(rowCount, -1);
  table.nexts.assign(static_cast<size_t>(total), -1);
  work.vertexRows.assign(rowCount, -1);
  work.vertexNext.assign(static_cast<size_t>(total), -1);
  // Each edge is offered by both of its end vertices; the first filing counts, because an edge can
  // sit in one linked list only.
  std::vector<char> filed(static_cast<size_t>(total), 0);
  auto file = [&](int edge, int row) {
    if (filed[edge]) return;
    filed[edge] = 1;
    // Inserts at the head of the row's list. The walk uses only the number of these rows; the
    // lists themselves are printed by dumpEdgeTable.
    table.nexts[edge] = table.rows[row];
    table.rows[row] = edge;
  };
  for (int i = 0; i < total; ++i) {
    const int y = table.vertices[2 * i + 1];
    const int row = std::clamp(y, table.firstRowY, lastRowY) - table.firstRowY;
    file(i, row);
    file(work.incoming[i], row);
    if (y >= table.firstRowY && y <= lastRowY) {
      // Filed at the head of the row; the walk activates edges as flags, so order is free.
      work.vertexNext[i] = work.vertexRows[row];
      work.vertexRows[row] = i;
    }
  }
}

void renderEdgeTable(edgeTable& table, FillWork& work) {
  const int total = static_cast<int>(table.edges.size());
  work.active.assign(static_cast<size_t>(total), 0);
  work.activeList.clear();
  if (table.minY < -1) {
    // Edges crossing from above row -1 into the buffer enter row -1 in one step.
    for (int i = 0; i < total; ++i) {
      edgeTableEntry& e = table.edges[i];
      const int64_t startY = e.ymax - e.dy;
      // An edge ending on or above row -1 adds nothing to the buffer and is left out.
      if (startY < -1 && e.ymax >= 0) {
        activate(work, i);
        // An edge starting at y = -11 is moved down 10 rows at once, so the cost does not grow
        // with its distance above the buffer.
        advanceEdge(work, -1 - startY, e, -1);
      }
    }
  }
  std::vector<int> byX;  // AETIndicesByX
  for (size_t row = 0; row < table.rows.size(); ++row) {
    const int64_t y = table.firstRowY + static_cast<int64_t>(row);
    // A vertex brings in both of its edges, whether they start or end here; those that end are
    // removed again before pairing.
    for (int v = work.vertexRows[row]; v >= 0; v = work.vertexNext[v]) {
      activate(work, v);
      activate(work, work.incoming[v]);
    }
    // Index order makes the stable sort below settle equal x values the same way each time.
    std::sort(work.activeList.begin(), work.activeList.end());
    for (int e : work.activeList) {
      edgeTableEntry& edge = table.edges[e];
      if (edge.dy == 0) {
        // Horizontal edges are handed over on their own row and leave at once, as they would upset
        // the pairing.
        plotHorizontalLine(work, edge.currentX, edge.limitX, y);
        work.active[e] = 0;
      }
    }
    // An edge takes part in rows from its top to ymax - 1. Where one edge ends and the next goes
    // on downward, the shared vertex thus counts once and the number of edges stays even. A
    // rectangle from (2,1) to (6,4) pairs its upright edges on rows 1, 2 and 3.
    for (int e : work.activeList)
      if (table.edges[e].ymax == y) work.active[e] = 0;
    compactActive(work);
    byX = work.activeList;
    std::stable_sort(byX.begin(), byX.end(), [&](int a, int b) { return table.edges[a].currentX < table.edges[b].currentX; });
    // Counted from the topmost vertex, the same numbering dumpEdgeTable uses for its rows.
    const int64_t rowIndex = y - table.minY;
    if (byX.size() % 2 != 0) {
      fprintf(stderr, "odd number of edges %d to process on row %lld: edges", static_cast<int>(byX.size()),
              static_cast<long long>(rowIndex));
      for (int e : work.activeList) printf(" %d", e);
      printf("\n");
      fflush(stdout);
      dumpEdgeTable(&table);
    }
    // Even-odd rule: the space between first and second edge is inside, between second and third
    // outside, so an inner ring leaves a hole.
    for (size_t k = 0; k < byX.size(); k += 2) {
      edgeTableEntry& first = table.edges[byX[k]];
      if (k + 1 == byX.size()) {
        fprintf(stderr, "ERROR: non-paired edges!!\n");
        dumpEdgeTable(&table);
        // The leftover edge is still moved on, so that its x is right for the next row.
        advanceEdge(work, 1, first, y);
        break;
      }
      edgeTableEntry& second = table.edges[byX[k + 1]];
      // Both x values are taken before their edge moves, because advanceEdge overwrites currentX
      // with the next row's position.
      int64_t startX = first.currentX;
      advanceEdge(work, 1, first, y);
      int64_t endX = second.currentX;
      advanceEdge(work, 1, second, y);
      if (startX > endX) {
        fprintf(stderr, "warning edges %d %d in  wrong order\n", byX[k], byX[k + 1]);
        std::swap(startX, endX);
      }
      // Row -1 only moves the edges on and is not drawn.
      if (y >= 0) plotHorizontalLine(work, startX, endX, y);
    }
  }
}

}  // namespace

// The span writers take inclusive ends already clipped to the buffer; here the low byte of the
// colour is the pixel.
void plotLine1(WEX_BITMAP* bitmap, int color, int x0, int x1, int y) {
  if (x1 < x0) return;
  memset(s_pPixel(bitmap, x0, y), color & 0xFF, static_cast<size_t>(x1 - x0) + 1);
}

// Writes two pixels at a time. Five pixels starting 2 bytes past a 4-byte boundary go out as one
// single and two pairs.
void plotLine2(WEX_BITMAP* bitmap, int color, int x0, int x1, int y) {
  if (x1 < x0) return;
  unsigned char* p = s_pPixel(bitmap, x0, y);
  size_t n = static_cast<size_t>(x1 - x0) + 1;
  const uint16_t pixel = static_cast<uint16_t>(color);
  if ((reinterpret_cast<uintptr_t>(p) & 3) != 0) {
    memcpy(p, &pixel, 2);
    p += 2;
    --n;
  }
  // Both halves hold the same pixel, so the byte order of the machine does not matter.
  const uint32_t pair = static_cast<uint32_t>(pixel) * 0x00010001u;
  for (; n >= 2; n -= 2, p += 4) memcpy(p, &pair, 4);
  if (n != 0) memcpy(p, &pixel, 2);
}

void plotLine4(WEX_BITMAP* bitmap, int color, int x0, int x1, int y) {
  if (x1 < x0) return;
  unsigned char* p = s_pPixel(bitmap, x0, y);
  size_t n = static_cast<size_t>(x1 - x0) + 1;
  const uint32_t pixel = static_cast<uint32_t>(color);
  // The same scheme one size up: a leading pixel brings the address to an 8-byte boundary, and an
  // odd last pixel is written alone.
  if ((reinterpret_cast<uintptr_t>(p) & 7) != 0) {
    memcpy(p, &pixel, 4);
    p += 4;
    --n;
  }
  const uint64_t pair = static_cast<uint64_t>(pixel) * 0x0000000100000001ull;
  for (; n >= 2; n -= 2, p += 8) memcpy(p, &pair, 8);
  if (n != 0) memcpy(p, &pixel, 4);
}

// Takes x, y pairs of all rings one after another, with one vertex count per ring. The colour is
// written as a raw pixel value. Unusable arguments or another pixel size return without drawing.
void polygonFill(WEX_BITMAP* bitmap, int color, int polygonCount, const int* polygonVertexCounts, const int* vertices) {
  if (bitmap == nullptr || bitmap->origin == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return;
  plotFunc plot = nullptr;
  switch (bitmap->pixelSize) {
    case 1: plot = plotLine1; break;
    case 2: plot = plotLine2; break;
    case 4: plot = plotLine4; break;
    default: return;
  }
  if (polygonCount <= 0 || polygonVertexCounts == nullptr || vertices == nullptr) return;
  try {
    edgeTable table;
    FillWork work{bitmap, plot, color, {}, {}, {}, {}, {}};
    if (!createEdges(table, work, polygonCount, polygonVertexCounts, vertices)) return;
    createEdgeTableLists(table, work, bitmap->height);
    renderEdgeTable(table, work);
  } catch (const std::bad_alloc&) {
    // The working tables did not fit: the rings stay undrawn, the caller goes on.
  }
}

// Writes to stderr. Called in the middle of a walk, it shows error and currentX as they stand at
// that row, not their starting values.
void dumpEdgeTable(const edgeTable* table) {
  if (table == nullptr) return;
  fprintf(stderr, "edgetable:\n");
  int start = 0;
  for (int r = 0; r < table->polygonCount; ++r) {
    const int end = table->endVertices[r];
    fprintf(stderr, " polygon %d (%d points):\n", r, end - start);
    for (int i = start; i < end; ++i)
      fprintf(stderr, "    p%d (%d) = (%2d, %2d)\n", i - start, i, table->vertices[2 * i], table->vertices[2 * i + 1]);
    start = end;
  }
  fprintf(stderr, "  edges (ymax xmin dx dy reversed octant error currentX limitX):\n");
  start = 0;
  for (int r = 0; r < table->polygonCount; ++r) {
    const int end = table->endVertices[r];
    fprintf(stderr, "polygon %d:\n", r);
    for (int i = start; i < end; ++i) {
      const edgeTableEntry& e = table->edges[i];
      fprintf(stderr, "    p%de%d = %lld %lld %lld %lld %d %d %lld %lld %lld\n", r, i, static_cast<long long>(e.ymax),
              static_cast<long long>(e.xmin), static_cast<long long>(e.dx), static_cast<long long>(e.dy), e.reversed,
              e.octant, static_cast<long long>(e.error), static_cast<long long>(e.currentX),
              static_cast<long long>(e.limitX));
    }
    start = end;
  }
  fprintf(stderr, "  edge table:\n");
  for (size_t row = 0; row < table->rows.size(); ++row) {
    // With minY = -50 and firstRowY = -1 the first list is printed as et49.
    fprintf(stderr, "    et%lld:", static_cast<long long>(table->firstRowY + static_cast<int64_t>(row) - table->minY));
    for (int e = table->rows[row]; e >= 0; e = table->nexts[e]) fprintf(stderr, " e%d", e);
    fprintf(stderr, "\n");
  }
}
