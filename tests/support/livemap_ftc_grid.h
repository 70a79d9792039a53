// Hand-laid live-chart grids for the contour search, tracing and route tests: the cells of a
// 1024 x 1024 depth and bottom-type grid (-1 empty) around a centre, published through the grid
// dump's publication so that the centre, the written range and the validity flags are set as the
// gridder leaves them.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct FtcGrid {
  std::vector<S16> depth, bt;  // cell [x][y] at y * 1024 + x
  double lat = 45.0, lon = 10.0;
  S16 range[4] = {0, 1024, 0, 1024};  // x min, x max, y min, y max (max exclusive)
  bool valid = true, validBT = true;
  FtcGrid();
  S16& D(int x, int y) { return depth[static_cast<size_t>(y) * 1024 + x]; }
  S16& B(int x, int y) { return bt[static_cast<size_t>(y) * 1024 + x]; }
  // The "LMG1" dump of this grid.
  std::vector<U8> Dump() const;
  // Writes the dump to a host file and publishes it; buffer 0 is current afterwards.
  bool Publish(const std::string& hostPath) const;
};

// The position of a (fractional) cell under the published centre.
void FTC_vPosition(double x, double y, double* pdLat, double* pdLong);
