// Contour following across the depth tiles of a grid: the pending command of a contour-follow
// context run on the tiles around its start (the pick of a contour and its two directions, the
// trace of the chosen direction into a track, the start of an extension, a reversal or a
// re-trace), and the painting of the choice or the followed contour into a tile of a render.
#pragma once

#include "lakechart/follow/cl_vectro.h"
#include "lakechart/image/cl_tiles.h"

// The tiles one walk may cover (each decoded once and kept, with its marks, until the walk of
// the command is over); a walk ends at the edge of the tiles it cannot take.
constexpr int VECTRO_WALK_TILES = 64;
// Manhattan distance in pixels within which a walk that ends near its start closed on itself.
constexpr int VECTRO_CLOSE_PIXELS = 9;

// Runs the context's pending command at imageScale world units per pixel (the grid of the
// pick, or the context's grid for a trace). 1 when it did its work, 0 when no contour was found
// (nothing else changed) or for a null context. No scan of the tile reader may be open.
int ProcessVectroCommand(VECTRO* context, double imageScale);
// Paints the context's contour into a tile of a render before it is drawn: the tile's two
// marker slots take the context's colours, the contour is followed inside the tile from every
// pixel-list position that lies in it. Nothing without a context, for a highlight request with
// the highlight off, or in a tile without the contour colour.
void ProcessVectroCrossingPoints(VECTRO* context, CL_TILE* tile);
// The seam repair, for a pick or a trace only (commands 1 and 3): the tile above and the tile
// to the right are loaded as the card holds them (also while a render's scan holds its sub-file);
// along the tile's top row and right column, the middle of three contour pixels beside a contour
// pixel of the neighbour takes the marker, so that a contour drawn on both sides of a seam is
// walked once. The pixels changed.
int FixTopAndRightEdge(CL_TILE* tile, const VECTRO* context, U8 contourIndex, U8 marker);
// The tile's marker slots take the context's colours (again after the render converted the
// tile's palette into display colours).
void VectroSetMarkerColours(const VECTRO* context, CL_TILE* tile);

// Statistics of the last command (tests and benchmarks).
struct VECTRO_WALK_STATS {
  int tilesLoaded;  // tile loads, reloads included
  int pixels;       // pixels walked
  int walks;        // walks of a direction (a closed contour's second walk of direction 1 counts)
  MNMXCORL bounds;  // the working bounds of the last walk
  MNMXCORL walked;  // the world box of every pixel walked
};
VECTRO_WALK_STATS VectroWalkStats(void);
