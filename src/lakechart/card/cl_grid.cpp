// Scales and grids of the lake-chart library.
#include "lakechart/card/cl_grid.h"

#include <cmath>

#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/image/cl_tiles.h"

// Holds the current grid and view as global state, chooses grid levels by scale, and converts
// points between world metres, image pixels and tiles. Grids are expected in order from coarsest
// to finest, and the level searches rely on it. SetGridVals copies one grid into the globals that
// the cell functions then read. The point conversions depend instead on the image centre and
// scale, which must be set before they are called.
S32 GridMinX, GridMinY, GridMaxX, GridMaxY, GridWidth, GridHeight, nGridCol, nGridRow;
int SameDepthFilter, DiffDepthFilter;
int ImageWidth, ImageHeight;
double MetersPerPixel = 1.0;
CL_POINT YvImageCenterWorld, YvImageCenter, YvImageCenterWorld_100;
// Metres per pixel times 100000, used by TilePointToImagePoint alone; it must describe the same
// scale as MetersPerPixel or tile points shift against the rest.
S32 MetersPerPixel_100000 = 100000;
MNMXCORL YvImageBounds;

// Snaps to the nearer usable neighbour. With grids of 50 and 20, scale 40 gives 50 (10 away
// against 20), and the tie at 35 gives the finer 20. A scale finer than the finest grid gives that
// grid.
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

// Unlike the other searches this one ignores GridUsable, so the index may name a grid that
// SetGridVals refuses.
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
  // The one case where grid 0 can be returned; with two or more usable grids, last is at least 1.
  if (usable == 1) return first;
  // Grid 0, the coarsest, is never drawn while finer ones exist.
  for (int i = 1; i < NumGrids; i++)
    if (GridUsable[i] && GridDefs[i].MetersPerPixel <= scale) return i;
  return last;
}

// May return grid 0, which ClLevelForScale avoids when finer grids exist.
int ClCoarserLevel(int level) {
  for (int i = level - 1; i >= 0; i--)
    if (GridUsable[i]) return i;
  return -1;
}

int SetGridVals(int level) {
  if (level < 0 || level >= NumGrids || !GridUsable[level]) {
    // Zero columns marks that no grid is current: GetGridBounds then fails and GridCellID returns
    // -1.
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
  // The filters use the scale at the moment of the call, so MetersPerPixel must be set first and a
  // later scale change needs another call.
  SameDepthFilter = static_cast<int>(g_ClParams.SameDepthFilterBase * MetersPerPixel);
  DiffDepthFilter = static_cast<int>(g_ClParams.DiffDepthFilterBase * MetersPerPixel);
  return 1;
}

// Cells count eastward along a row, then northward: with 5 columns, cell 7 is column 2 of row 1.
// The bounds are written only when 1 is returned, and the cell number is not range-checked.
int GetGridBounds(int cell, MNMXCORL* b) {
  if (nGridCol == 0 || GridWidth <= 0 || GridHeight <= 0) return 0;
  b->xmn = GridMinX + (cell % nGridCol) * GridWidth;
  b->ymn = GridMinY + (cell / nGridCol) * GridHeight;
  b->xmx = b->xmn + GridWidth;
  b->ymx = b->ymn + GridHeight;
  return 1;
}

// A point on a shared edge belongs to the cell east or north of it: with minimum 0 and width 100,
// x = 100 is column 1.
int GridCellID(const CL_POINT* p) {
  if (GridWidth <= 0 || GridHeight <= 0) return -1;
  const S32 col = (p->x - GridMinX) / GridWidth;
  const S32 row = (p->y - GridMinY) / GridHeight;
  if (col < 0 || row < 0 || col >= nGridCol || row >= nGridRow) return -1;
  return col + row * nGridCol;
}

int PointInBound(S32 x, S32 y, const MNMXCORL* b) { return x >= b->xmn && x <= b->xmx && y >= b->ymn && y <= b->ymx; }

// Mode 0 asks whether a lies wholly inside b, mode 1 whether they overlap, with touching edges
// counted in both. Other modes accept everything.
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

int GridCellRow(const CL_POINT* p) {
  if (GridHeight <= 0) return 0;
  // Subtracting 1 puts a point on a shared edge in the lower row, unlike GridCellID: with minimum
  // 0 and height 100, y = 100 gives row 0. The wide type keeps the subtraction from overflowing.
  return static_cast<int>((static_cast<long long>(p->y) - GridMinY - 1) / GridHeight);
}

void GetGridPoint(CL_POINT* p, int cell) {
  MNMXCORL b{};
  if (cell < 0 || GetGridBounds(cell, &b) == 0) {
    *p = CL_POINT{0, 0};
    return;
  }
  *p = CL_POINT{b.xmn, b.ymn};
}

namespace {

constexpr double FAR_PIXELS = 268435456.0;  // 2^28

// Metres to whole image pixels, truncated and held at +-2^28.
S32 s_pixels(double metres) {
  const double p = metres / MetersPerPixel;
  // Written as a negated test so that NaN, for which all comparisons fail, is also caught and gets
  // the lower limit.
  if (!(p > -FAR_PIXELS)) return -static_cast<S32>(FAR_PIXELS);
  if (p > FAR_PIXELS) return static_cast<S32>(FAR_PIXELS);
  return static_cast<S32>(p);
}

S32 s_rounded(double v) {
  // The same negated test for NaN; the limits keep the cast inside ININT within 32 bits.
  if (!(v > -2147483647.0)) return -2147483647;
  if (v > 2147483647.0) return 2147483647;
  return ININT(v);
}

}  // namespace

// The offset is truncated before the centre is added, so points round towards the image centre. At
// 2 metres per pixel, a point 100 m east of a centre at pixel 400 lands on 450. Subtracting as
// doubles avoids 32-bit overflow.
void WorldPointToImagePoint(CL_POINT* p, S32 x, S32 y) {
  p->x = YvImageCenter.x - s_pixels(static_cast<double>(YvImageCenterWorld.x) - x);
  p->y = YvImageCenter.y + s_pixels(static_cast<double>(YvImageCenterWorld.y) - y);
}

void WorldPointToScreenPoint(CL_POINT* p, S32 x, S32 y) { WorldPointToImagePoint(p, x, y); }

void ScreenPointToWorldPoint(DPOINT* p, S32 x, S32 y) {
  p->x = YvImageCenterWorld.x - (static_cast<double>(YvImageCenter.x) - x) * MetersPerPixel;
  p->y = YvImageCenterWorld.y + (static_cast<double>(YvImageCenter.y) - y) * MetersPerPixel;
}

void TilePointToWorldPoint(CL_POINT* p, S32 tx, S32 ty, const MNMXCORL* b) {
  const long long w = static_cast<long long>(b->xmx) - b->xmn, h = static_cast<long long>(b->ymx) - b->ymn;
  // Dividing tx by 10 first limits the step to 1/1000 of the width: in a 2000 m tile, 2505 becomes
  // 250 and gives 500 m.
  p->x = static_cast<S32>(b->xmn + (w * (tx / 10)) / 1000);
  // ty counts down from the north edge while world y grows northward, hence 10000 - ty.
  p->y = static_cast<S32>(b->ymn + (((10000 - static_cast<long long>(ty)) / 10) * h) / 1000);
}

void TilePointToImagePoint(CL_POINT* p, S32 tx, S32 ty, const MNMXCORL* b) {
  const long long w = static_cast<long long>(b->xmx) - b->xmn, h = static_cast<long long>(b->ymx) - b->ymn;
  // Guards the divisions below against a zero scale.
  const long long m = MetersPerPixel_100000 != 0 ? MetersPerPixel_100000 : 1;
  // Works in whole centimetres. Halfway across 2000 m is 100000 cm, and at 2 metres per pixel (m =
  // 200000) that times 1000 / m is 500 pixels.
  const long long cy = static_cast<long long>(YvImageCenterWorld.y) * 100 + ty * h / 100 - b->ymx * 100LL;
  const long long cx = b->xmn * 100LL + w * tx / 100 - static_cast<long long>(YvImageCenterWorld.x) * 100;
  p->x = static_cast<S32>(cx * 1000 / m + YvImageCenter.x);
  p->y = static_cast<S32>(cy * 1000 / m + YvImageCenter.y);
}

void TilePointToWorldPoint2(DPOINT* p, int tx, int ty, const CL_TILE* t) {
  p->x = t->bounds.xmn + static_cast<double>(tx) * (static_cast<double>(t->bounds.xmx) - t->bounds.xmn) / t->width;
  p->y = t->bounds.ymn + static_cast<double>(ty) * (static_cast<double>(t->bounds.ymx) - t->bounds.ymn) / t->height;
}

void TilePointToImagePoint2(CL_POINT* p, int tx, int ty, const CL_TILE* t) {
  const double w = static_cast<double>(t->bounds.xmx) - t->bounds.xmn;
  const double h = static_cast<double>(t->bounds.ymx) - t->bounds.ymn;
  // Rounds the final position, where WorldPointToImagePoint truncates, so the two can differ by a
  // pixel for the same place.
  p->x = s_rounded((t->bounds.xmn - static_cast<double>(YvImageCenterWorld.x) + tx * w / t->width) / MetersPerPixel +
                   YvImageCenter.x);
  p->y = s_rounded((static_cast<double>(YvImageCenterWorld.y) - t->bounds.ymn - ty * h / t->height) / MetersPerPixel +
                   YvImageCenter.y);
}

void TilePointToWorldPoint64(CL_POINT* p, int tx, int ty, const CL_TILE* t) {
  const MNMXCORL& b = t->bounds64;
  p->x = s_rounded(b.xmn + static_cast<double>(tx) * (static_cast<double>(b.xmx) - b.xmn) / t->width);
  p->y = s_rounded(b.ymn + static_cast<double>(ty) * (static_cast<double>(b.ymx) - b.ymn) / t->height);
}

void WorldPoint64ToTilePoint(CL_POINT* p, S32 x, S32 y, const CL_TILE* t) {
  const MNMXCORL& b = t->bounds64;
  const long long w = static_cast<long long>(b.xmx) - b.xmn, h = static_cast<long long>(b.ymx) - b.ymn;
  // Empty or inverted bounds would divide by zero or flip the result, so they give (0, 0).
  if (w <= 0 || h <= 0) {
    *p = CL_POINT{0, 0};
    return;
  }
  p->x = static_cast<S32>((static_cast<long long>(x) - b.xmn) * t->width / w);
  p->y = static_cast<S32>((static_cast<long long>(y) - b.ymn) * t->height / h);
}

void WorldPointToTilePoint(CL_POINT* p, double x, double y, const CL_TILE* t) {
  const double w = static_cast<double>(t->bounds.xmx) - t->bounds.xmn;
  const double h = static_cast<double>(t->bounds.ymx) - t->bounds.ymn;
  if (w <= 0 || h <= 0) {
    *p = CL_POINT{0, 0};
    return;
  }
  // The value is already whole after trunc; s_rounded serves here only to hold it within the
  // 32-bit range.
  p->x = s_rounded(std::trunc((x - t->bounds.xmn) * t->width / w));
  p->y = s_rounded(std::trunc((y - t->bounds.ymn) * t->height / h));
}

int TilePointOnScreen(int tx, int ty, const CL_TILE* t) {
  DPOINT w{};
  TilePointToWorldPoint2(&w, tx, ty, t);
  // The world point is cut to whole metres before the test, and points on the view's edge count as
  // inside.
  return PointInBound(static_cast<S32>(w.x), static_cast<S32>(w.y), &YvImageBounds);
}

// The results are UTM metres in the card's zone, cut to whole metres, not pixels;
// WorldPointToImagePoint takes them further.
int GeoToBitmapCoord(double latitude, double longitude, S32* x, S32* y) {
  DPOINT p{longitude, latitude};
  ConvertLatLontoUTM(&p, UTMZone, nullptr, QsvYv_lGetUtmZoneHemisphere());
  *x = static_cast<S32>(p.x);
  *y = static_cast<S32>(p.y);
  return 0;
}
