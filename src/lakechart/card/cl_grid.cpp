// Scales and grids of the lake-chart library.
#include "lakechart/card/cl_grid.h"

#include <cmath>

#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_geo.h"

S32 GridMinX, GridMinY, GridMaxX, GridMaxY, GridWidth, GridHeight, nGridCol, nGridRow;
int SameDepthFilter, DiffDepthFilter;
int ImageWidth, ImageHeight;
double MetersPerPixel = 1.0;
CL_POINT YvImageCenterWorld, YvImageCenter, YvImageCenterWorld_100;
S32 MetersPerPixel_100000 = 100000;
MNMXCORL YvImageBounds;

double AdjustToClosestScale(double scale) {
  int prev = -1;
  for (int i = 0; i < NumGrids; i++) {
    if (!GridUsable[i]) continue;
    const double r = GridDefs[i].MetersPerPixel;
    if (r <= scale) {
      if (prev < 0) return scale;  // at least as coarse as the coarsest grid
      const double coarser = GridDefs[prev].MetersPerPixel;
      return scale - r > coarser - scale ? coarser : r;
    }
    prev = i;
  }
  return prev >= 0 ? GridDefs[prev].MetersPerPixel : scale;
}

int GetClosestScaleIndex(double scale) {
  if (NumGrids <= 0) return -1;
  for (int i = 0; i < NumGrids; i++)
    if (GridDefs[i].MetersPerPixel <= scale) return i;
  return NumGrids - 1;
}

int ClLevelForScale(double scale) {
  int usable = 0, first = -1, last = -1;
  for (int i = 0; i < NumGrids; i++) {
    if (!GridUsable[i]) continue;
    usable++;
    if (first < 0) first = i;
    last = i;
  }
  if (usable == 0) return -1;
  if (usable == 1) return first;
  // Grid 0, the coarsest, is never drawn while finer ones exist.
  for (int i = 1; i < NumGrids; i++)
    if (GridUsable[i] && GridDefs[i].MetersPerPixel <= scale) return i;
  return last;
}

int ClCoarserLevel(int level) {
  for (int i = level - 1; i >= 0; i--)
    if (GridUsable[i]) return i;
  return -1;
}

int SetGridVals(int level) {
  if (level < 0 || level >= NumGrids || !GridUsable[level]) {
    nGridCol = 0;
    return 0;
  }
  const GRIDDEF& g = GridDefs[level];
  GridMinX = g.GridMinX;
  GridMinY = g.GridMinY;
  GridMaxX = g.GridMaxX;
  GridMaxY = g.GridMaxY;
  GridWidth = g.GridWidth;
  GridHeight = g.GridHeight;
  nGridCol = g.nGridCol;
  nGridRow = g.nGridRow;
  SameDepthFilter = static_cast<int>(g_ClParams.SameDepthFilterBase * MetersPerPixel);
  DiffDepthFilter = static_cast<int>(g_ClParams.DiffDepthFilterBase * MetersPerPixel);
  return 1;
}

int GetGridBounds(int cell, MNMXCORL* b) {
  if (nGridCol == 0 || GridWidth <= 0 || GridHeight <= 0) return 0;
  b->xmn = GridMinX + (cell % nGridCol) * GridWidth;
  b->ymn = GridMinY + (cell / nGridCol) * GridHeight;
  b->xmx = b->xmn + GridWidth;
  b->ymx = b->ymn + GridHeight;
  return 1;
}

int GridCellID(const CL_POINT* p) {
  if (GridWidth <= 0 || GridHeight <= 0) return -1;
  const S32 col = (p->x - GridMinX) / GridWidth;
  const S32 row = (p->y - GridMinY) / GridHeight;
  if (col < 0 || row < 0 || col >= nGridCol || row >= nGridRow) return -1;
  return col + row * nGridCol;
}

int PointInBound(S32 x, S32 y, const MNMXCORL* b) { return x >= b->xmn && x <= b->xmx && y >= b->ymn && y <= b->ymx; }

int BoundsInBound(const MNMXCORL* a, const MNMXCORL* b, int mode) {
  if (mode == 0) return a->xmn >= b->xmn && a->xmx <= b->xmx && a->ymn >= b->ymn && a->ymx <= b->ymx;
  if (mode == 1) return a->xmn <= b->xmx && a->xmx >= b->xmn && a->ymn <= b->ymx && a->ymx >= b->ymn;
  return 1;
}

void InflateMnMxL(MNMXCORL* b, S32 d) {
  b->xmn -= d;
  b->ymn -= d;
  b->xmx += d;
  b->ymx += d;
}

void WorldPointToImagePoint(CL_POINT* p, S32 x, S32 y) {
  p->x = YvImageCenter.x - static_cast<S32>((YvImageCenterWorld.x - x) / MetersPerPixel);
  p->y = YvImageCenter.y + static_cast<S32>((YvImageCenterWorld.y - y) / MetersPerPixel);
}

int GeoToBitmapCoord(double latitude, double longitude, S32* x, S32* y) {
  double n = 0, e = 0;
  LLtoUTM(CL_WGS84, latitude, longitude, &n, &e, UTMZone, nullptr, s_lUTMZoneHemisphere);
  *x = static_cast<S32>(e);
  *y = static_cast<S32>(n);
  return 0;
}
