// Turns a tile's height field into the two complete triangle trees of a terrain tile: split
// vertices at grid points, deltas from the hypotenuse means, error bounds, records in their
// smallest exact forms packed depth first into blocks (children inline where they fit, else
// referenced in another block), and the tile header's geometry fields.
#pragma once

#include <vector>

#include "support/terrain_writer.h"

namespace terrain {

// Grid heights in units, row 0 at the south edge, column 0 at the west edge.
struct HeightGrid {
  int n = 0;
  std::vector<float> z;  // z[row * n + column]
  float At(int column, int row) const { return z[static_cast<size_t>(row) * n + column]; }
};

struct BuildOptions {
  int blockSize = 4096;
  bool normals = false;
  int stages = 1;
  double cell = 1;  // metres between grid points (for the normals)
};

struct BuiltTile {
  TileData data;      // header geometry, stages and blocks filled in
  int records[2] = {0, 0};
  int levels = 0;     // 2k + 1
};

// n must be 2^k + 1 (k 1..10). Throws std::runtime_error when a value has no exact form.
BuiltTile BuildTile(const HeightGrid& grid, const BuildOptions& options);
// The normal table index nearest to a unit normal of the upper half space.
U16 NormalIndex(double x, double y, double z);
// The surface normal at a grid point by central differences.
void SurfaceNormal(const HeightGrid& grid, int column, int row, double cell, double out[3]);

}  // namespace terrain
