// Contour tracing on the depth image tiles: a contour line is a run of pixels in a palette
// colour of its own. These are the pixel-level steps of the walk inside one tile: the
// neighbour rings searched for the next contour pixel (bridging gaps of up to 5 pixels), the
// contour's palette index in a tile, and the marking of visited pixels.
#pragma once

#include <array>

#include "lakechart/image/cl_tiles.h"

constexpr int VECTRO_RINGS = 5;
constexpr int VECTRO_RING_OFFSETS = 8 + 16 + 24 + 32 + 40;
constexpr U8 VECTRO_NO_CONTOUR = 255;

// The neighbour offsets in the order they are tried: ring 1, then the squares of radius 2 to 5.
struct VECTRO_OFFSET {
  S8 dx;
  S8 dy;
};
extern const std::array<VECTRO_OFFSET, VECTRO_RING_OFFSETS> VectroRingOffsets;

// The tile's palette index whose red, green and blue equal colour's (bytes blue, green, red as
// the palette holds them); VECTRO_NO_CONTOUR when the tile has none.
U8 VectroContourIndex(const CL_TILE* tile, const CL_RGBQUAD* colour);
// Moves (*x, *y) to the first pixel of the rings that carries contourIndex inside the tile;
// 1, or 0 (position unchanged) when the contour does not continue within 5 pixels.
int VectroNextPixelInTile(const CL_TILE* tile, int* x, int* y, U8 contourIndex);
// Sets the pixel and those of its ring-1 neighbours (rings 1 and 2 with wide set) that carry
// contourIndex inside the tile to marker, so that a walk never turns back and thick lines
// are consumed. Returns the number of pixels set.
int VectroMarkPixelInTile(CL_TILE* tile, int x, int y, U8 contourIndex, U8 marker, int wide);

// One painting walk inside a tile: from a pixel the contour is followed (rings 1 to 5, this
// tile only) and every pixel is set to marker; with a width, each is also drawn as a dot of
// that width into wide (a copy of the tile's pixels). Dashed: the dash counter (kept by the
// caller for the tile, running on across walks) leaves 8 pixels narrow, then widens 8. The walk
// ends where the contour does, or on the stop pixel (painted) when stop is set.
struct VECTRO_PAINT {
  U8 marker;
  int width;
  int dashed;
  int* dashCount;
  U8* wide;
  int stop;
  int stopX, stopY;
};
// The number of pixels painted.
int VectroPaintFromPixel(CL_TILE* tile, int x, int y, U8 contourIndex, const VECTRO_PAINT* paint);

// The seam repair before painting: along the tile's top row, the middle of every three
// consecutive contour pixels whose neighbour in the first row of the tile above carries that
// tile's own contour index is set to marker; the same down the right column against the first
// column of the tile to the right. Either neighbour may be null (not loaded). The runs are
// judged on the pixels as they were. Returns the number of pixels set.
int VectroFixSeams(CL_TILE* tile, const CL_TILE* above, const CL_TILE* right, U8 contourIndex,
                   const CL_RGBQUAD* colour, U8 marker);
