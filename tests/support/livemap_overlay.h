// Hand-laid live-chart grids for the overlay tests, tools and benches: a 1 m grid of 1023 x 1023
// cells around a centre, published valid with a sequence number and update ranges.
#pragma once

#include <memory>

#include "base/types.h"
#include "livemap/smx_overlay.h"

constexpr double LIVE_OVL_LAT = 45.0, LIVE_OVL_LON = 10.0;

// Clears both grid buffers to -1, sets the corners of a 1 m grid centred on (lat, lon) spanning
// `cells` cells per side, buffer 0 current, valid, not raw, sequence seq, both update ranges the
// whole grid.
void LIVE_vGridReset(U32 seq = 10, double lat = LIVE_OVL_LAT, double lon = LIVE_OVL_LON, double cells = 1023.0);
// Cell [x][y] of the current depth / bottom-type buffer.
void LIVE_vSetDepth(int x, int y, S16 v);
void LIVE_vSetBT(int x, int y, S16 v);
// Every cell of a region (max exclusive) to v.
void LIVE_vFillDepth(int x0, int x1, int y0, int y1, S16 v);
// The next publication: sequence + step, the last update range given (max exclusive).
void LIVE_vAdvance(U32 step, int x0, int x1, int y0, int y1);

// A depth overlay over its own raster, set as the client does at its first use: the latest
// buffer and palettes initialised, raster cleared, defaults, and the pane: centre on the grid
// centre, scale 1, 1024 x 600, rotation 0, unit feet.
struct LiveOverlay {
  std::unique_ptr<SMX_OVERLAY> o;
  std::unique_ptr<char[]> raster;
  LiveOverlay();
  U8 At(int column, int row) const;  // raster byte, row 0 north
  S16 Resampled(int column, int row) const { return o->s16DepthAfterResampleV2[row * SMX_RASTER_SIZE + column]; }
};
struct LiveBtOverlay {
  std::unique_ptr<BT_OVERLAY> o;
  std::unique_ptr<char[]> raster;
  LiveBtOverlay();
  U8 At(int x, int y) const;  // the byte of grid cell [x][y]
};
