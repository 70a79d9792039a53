// Scan-line polygon fill: one or more closed rings (outer boundaries and holes together) filled
// with one colour, even-odd, into a raw pixel buffer of 1, 2 or 4 bytes per pixel, every span
// clipped to the buffer. Coordinates are memory coordinates: x to the right, y rows downward.
//
// The vertices come from untrusted tiles: they are held within +-2^30 before the edge table is
// built, the edge stepping is 64-bit, and the row lists and the row walk cover only the rows
// -1 .. height - 1, so nothing is sized or stepped from a far vertex.
#pragma once

#include <cstdint>
#include <vector>

// A raw pixel buffer; owned by the caller, as are its pixels. Pixel (x, y) lies at byte offset
// (y * width + x) * pixelSize from origin.
struct WEX_BITMAP {
  void* origin;
  int width;      // pixels per row, also the row stride in pixels
  int height;     // number of rows
  int pixelSize;  // bytes per pixel: 1, 2 or 4
};

// One edge of the edge table. The position and stepping fields are 64-bit: vertices reach
// +-2^30, so a difference reaches 2^31 and a multi-row step far more.
struct edgeTableEntry {
  int64_t ymax;      // the larger y of the two end points
  int64_t xmin;      // x of the end with the smaller y; for a horizontal edge, of its first vertex
  int64_t dx;        // end x minus start x
  int64_t dy;        // ymax minus start y (>= 0)
  int reversed;      // 1 when the ring runs from the larger-y end to the smaller-y end
  int octant;        // stepping class 0 .. 7
  int64_t error;     // stepping error term
  int64_t currentX;  // x of the edge on the row being processed
  int64_t limitX;    // x of the end with the larger y (horizontal: of the second vertex)
};

// The edge table of one call.
struct edgeTable {
  int polygonCount = 0;
  std::vector<int> endVertices;  // per ring, the running total of vertex counts
  std::vector<int> vertices;     // x, y pairs, held within +-2^30
  std::vector<edgeTableEntry> edges;
  std::vector<int> nexts;  // per edge, the next edge of the same row list, or -1
  int minY = 0;            // smallest vertex y (after holding)
  int maxY = -1;           // largest vertex y (after holding)
  int firstRowY = 0;       // y of rows[0]: the first row the walk can reach
  std::vector<int> rows;   // per row from firstRowY, the first edge of the row list, or -1
};

constexpr int WEX_FILL_VERTEX_LIMIT = 1 << 30;

// Span writers: pixels x0 .. x1 of row y (nothing when x1 < x0), no clipping.
using plotFunc = void (*)(WEX_BITMAP*, int color, int x0, int x1, int y);
void plotLine1(WEX_BITMAP* bitmap, int color, int x0, int x1, int y);
void plotLine2(WEX_BITMAP* bitmap, int color, int x0, int x1, int y);
void plotLine4(WEX_BITMAP* bitmap, int color, int x0, int x1, int y);

// Fills polygonCount rings; polygonVertexCounts[i] vertices of ring i (a count below 1 gives no
// edges), vertices holding x, y of every ring one after the other. Each ring closes itself.
void polygonFill(WEX_BITMAP* bitmap, int color, int polygonCount, const int* polygonVertexCounts, const int* vertices);

// The diagnostic dump of an edge table on standard error.
void dumpEdgeTable(const edgeTable* table);

// Read by nothing; kept for the diagnostics' owner.
extern int polygonScanlineDebugLevel;
