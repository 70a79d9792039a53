// Scale rules over the card's grids, grid-cell arithmetic and the conversions between UTM
// metres (world), the composed image (x east, y south) and tiles.
#pragma once

#include "base/types.h"

struct MNMXCORL {
  S32 xmn;
  S32 ymn;
  S32 xmx;
  S32 ymx;
};

struct CL_POINT {
  S32 x;
  S32 y;
};

struct DPOINT;
struct CL_TILE;

// The current grid and image.
extern S32 GridMinX, GridMinY, GridMaxX, GridMaxY, GridWidth, GridHeight, nGridCol, nGridRow;
extern int SameDepthFilter, DiffDepthFilter;
extern int ImageWidth, ImageHeight;
extern double MetersPerPixel;
extern CL_POINT YvImageCenterWorld, YvImageCenter, YvImageCenterWorld_100;
extern S32 MetersPerPixel_100000;
extern MNMXCORL YvImageBounds;

double AdjustToClosestScale(double scale);
int GetClosestScaleIndex(double scale);
// The level drawn for a scale: the first usable grid from 1 on whose resolution is not above
// the scale, else the last usable one; the only usable grid of a card with one; -1 with none.
int ClLevelForScale(double scale);
// The next coarser usable level below level, or -1.
int ClCoarserLevel(int level);
// Makes a grid current (and the label filters); 0 when the level is not a usable grid.
int SetGridVals(int level);

int GetGridBounds(int cell, MNMXCORL* bounds);
int GridCellID(const CL_POINT* point);
// (y - GridMinY - 1) / GridHeight; 0 with no current grid.
int GridCellRow(const CL_POINT* point);
// The cell's south-west corner; (0, 0) with no current grid.
void GetGridPoint(CL_POINT* point, int cell);
int PointInBound(S32 x, S32 y, const MNMXCORL* b);
int BoundsInBound(const MNMXCORL* a, const MNMXCORL* b, int mode);
void InflateMnMxL(MNMXCORL* b, S32 d);

// World (UTM metres) to image pixels (x east, y south from the top), truncated; points far off
// the image are held at +-2^28 pixels, where no sum of them overflows.
void WorldPointToImagePoint(CL_POINT* point, S32 x, S32 y);
void WorldPointToScreenPoint(CL_POINT* point, S32 x, S32 y);
// Image pixels back to world metres.
void ScreenPointToWorldPoint(DPOINT* point, S32 x, S32 y);
// Tile points in 1/10000 of a rectangle (x from its west edge, y from its north edge) to world
// metres, and straight to image pixels.
void TilePointToWorldPoint(CL_POINT* point, S32 tx, S32 ty, const MNMXCORL* bounds);
void TilePointToImagePoint(CL_POINT* point, S32 tx, S32 ty, const MNMXCORL* bounds);
// Tile pixels (rows from the south edge) to world metres, to image pixels (rounded) and to
// 1/64-metre units of the tile's 64-fold bounds (rounded), and back.
void TilePointToWorldPoint2(DPOINT* point, int tx, int ty, const CL_TILE* tile);
void TilePointToImagePoint2(CL_POINT* point, int tx, int ty, const CL_TILE* tile);
void TilePointToWorldPoint64(CL_POINT* point, int tx, int ty, const CL_TILE* tile);
void WorldPoint64ToTilePoint(CL_POINT* point, S32 x, S32 y, const CL_TILE* tile);
void WorldPointToTilePoint(CL_POINT* point, double x, double y, const CL_TILE* tile);
// 1 when the tile pixel's world point lies in the view (YvImageBounds).
int TilePointOnScreen(int tx, int ty, const CL_TILE* tile);
int GeoToBitmapCoord(double latitude, double longitude, S32* x, S32* y);
