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
int PointInBound(S32 x, S32 y, const MNMXCORL* b);
int BoundsInBound(const MNMXCORL* a, const MNMXCORL* b, int mode);
void InflateMnMxL(MNMXCORL* b, S32 d);
void WorldPointToImagePoint(CL_POINT* point, S32 x, S32 y);
int GeoToBitmapCoord(double latitude, double longitude, S32* x, S32* y);
