// Contour search and tracing in the live-chart grid for follow the contour (see zr_ftc.h).
#include <cmath>
#include <cstring>

#include "core/service/log_me.h"
#include "board/devices/h_region.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/zr_ftc.h"

// Finds a contour near a cursor position in the depth or bottom-type grid, traces it cell by cell
// and publishes it as two lists of positions. A search must succeed first: it stores the hit cell,
// the band or value and the mode in MapGenerator_FTCData, which the trace then reads. The trace
// marks every contour cell of that band in the depth buffer not currently shown, walks away from
// the hit cell in two directions, and orders the lists so that the deeper side lies on a fixed
// hand. Thinned copies go to ZrShmFTCResult.
ZrShmFTCResult_Struct ZrShmFTCResult;
MapGenerator_FTCData_Struct& MapGenerator_FTCData = H_REGION_rMap<MapGenerator_FTCData_Struct>();

namespace {

constexpr double RAD_PER_DEG = 0.017453292519943295;
constexpr double DEG_PER_M = 8.99462786704589e-6;
constexpr int CENTRE = 507;
constexpr int LAST = ZRSHM_CELLS - 1;

// The 96 ring candidates of radius 3, 4 and 5 that follow the 25 of the spiral.
struct Rings {
  int x[96], y[96];
  // Each ring starts at (-r, 0) and runs once round the square without repeating a cell, giving 8
  // * r cells: 24 + 32 + 40 = 96, exactly the array size.
  Rings() {
    int k = 0;
    for (int r = 3; r <= 5; ++r) {
      for (int y0 = 0; y0 <= r; ++y0) x[k] = -r, y[k++] = y0;
      for (int x0 = -r + 1; x0 <= r; ++x0) x[k] = x0, y[k++] = r;
      for (int y0 = r - 1; y0 >= -r; --y0) x[k] = r, y[k++] = y0;
      for (int x0 = r - 1; x0 >= -r; --x0) x[k] = x0, y[k++] = -r;
      for (int y0 = -r + 1; y0 <= -1; ++y0) x[k] = -r, y[k++] = y0;
    }
  }
};
const Rings s_rings;

// Leaves out the outermost cells, so the four neighbours of an accepted cell can be read without
// further checks.
bool s_bInterior(int x, int y) { return x >= 1 && x <= LAST - 1 && y >= 1 && y <= LAST - 1; }

// The depth bands of one call: k = trunc((d + O80) x R).
struct Bands {
  double o80, r;
  // The offset and the interval are converted to grid units of 1/80 m. The interval must be above
  // zero.
  Bands(double dInterval, float fOffset) : o80(static_cast<double>(fOffset * 80.0f)), r(1.0 / (dInterval * 80.0)) {}
  // Excludes empty cells and cells whose depth with the offset is not positive.
  bool bHas(S16 d) const { return d != -1 && d + o80 > 0; }
  // At a 5 m interval without offset, 12.3 m is stored as 984 and 984 / 400 = 2.46 gives band 2.
  double dBand(S16 d) const { return std::trunc((d + o80) * r); }
};

// A cell of a depth band with a 4-neighbour of a higher band.
bool s_bDepthContourCell(S16 (*g)[ZRSHM_CELLS], const Bands& b, int x, int y, double* pdBand) {
  // The cell must be an interior one. Testing only for higher bands puts the contour on the lower
  // side of each boundary, so the two sides are not both marked. An empty neighbour of -1 cannot
  // exceed the band of a cell at depth 0 or more, so the edge of the surveyed area does not count
  // as a contour.
  const S16 d = g[x][y];
  if (!b.bHas(d)) return false;
  const double k = b.dBand(d);
  if (!(b.dBand(g[x - 1][y]) > k || b.dBand(g[x + 1][y]) > k || b.dBand(g[x][y - 1]) > k || b.dBand(g[x][y + 1]) > k))
    return false;
  if (pdBand != nullptr) *pdBand = k;
  return true;
}

// The cell of a position, FALSE outside the written range (or the grid).
BOOLEAN s_bCellOf(double dLat, double dLong, int* px, int* py) {
  const MapGenerator_Struct& g = MapGenerator;
  // The half added to centre cell 507 makes the later truncation round to the nearest cell: 0.4 m
  // east gives 507.9 and cell 507, 0.6 m gives 508.1 and cell 508.
  const double fx = (dLong - g.dMapCenterLong) * MAPGEN_M_PER_DEG * std::cos(g.dMapCenterLat * RAD_PER_DEG) + 507.5;
  const double fy = (g.dMapCenterLat - dLat) * MAPGEN_M_PER_DEG + 507.5;
  // Written as a negated test so that NaN fails too; converting such values to int would be
  // undefined.
  if (!(fx > -1e6 && fx < 1e6 && fy > -1e6 && fy < 1e6)) return FALSE;
  *px = static_cast<int>(fx);
  *py = static_cast<int>(fy);
  log_me("[%d]%s: FTC cursor, index on main grid: %d, %d", __LINE__, __func__, *px, *py);
  const S16* m = g.s16M2MRange;
  // The upper ends of the written range are exclusive.
  if (*px < m[0] || *px >= m[1] || *py < m[2] || *py >= m[3]) return FALSE;
  return *px >= 0 && *px <= LAST && *py >= 0 && *py <= LAST;
}

// The trace map's value at a cell; cells outside the grid count as unmarked.
bool s_bMarked(S16 (*map)[ZRSHM_CELLS], int x, int y) {
  return x >= 0 && x <= LAST && y >= 0 && y <= LAST && map[x][y] == 1;
}

// The four side neighbours come before the diagonals. Taking a diagonal first would cut corners
// and leave marked cells behind the walk.
constexpr int kNeighbourX[8] = {1, 0, -1, 0, 1, 1, -1, -1};
constexpr int kNeighbourY[8] = {0, 1, 0, -1, -1, 1, 1, -1};

// Walks from the last cell of a list, consuming marked cells, until no candidate is marked or
// the list is full. With bStartTable the fixed candidates around the start cell come first.
void s_vWalk(S16 (*map)[ZRSHM_CELLS], S32* px, S32* py, S32* pn, bool bStartTable) {
  struct Start {
    int cx, cy, n;
    int x[6], y[6];
  };
  // Each row gives the current cell's offset from the start, then candidates in order of
  // preference, also relative to the start. They lead the walk out on one side and never offer the
  // start cell itself, so it stays marked until the walk has left the block and come back.
  static const Start kStart[5] = {
      {0, 0, 4, {1, 1, 0, -1}, {0, 1, 1, 1}},
      {1, 0, 3, {1, 2, 2}, {1, 0, 1}},
      {1, 1, 6, {0, 2, 2, 2, 1, 0}, {1, 0, 1, 2, 2, 2}},
      {0, 1, 4, {-1, 1, 0, -1}, {1, 2, 2, 2}},
      {-1, 1, 4, {0, -1, -2, -2}, {2, 2, 2, 1}},
  };
  const int hx = px[0], hy = py[0];
  bool inBlock = bStartTable;
  while (*pn < FTC_LIST_ROOM) {
    const int cx = px[*pn - 1], cy = py[*pn - 1];
    int nx = 0, ny = 0;
    bool found = false;
    if (inBlock && std::abs(cx - hx) <= 1 && std::abs(cy - hy) <= 1) {
      for (const Start& s : kStart) {
        if (s.cx != cx - hx || s.cy != cy - hy) continue;
        for (int i = 0; i < s.n && !found; ++i) {
          if (s_bMarked(map, hx + s.x[i], hy + s.y[i])) nx = hx + s.x[i], ny = hy + s.y[i], found = true;
        }
        break;
      }
    } else {
      // Once the walk leaves the 3 x 3 block the table is off for good, so a returning walk may
      // step onto the start cell.
      inBlock = false;
      for (int i = 0; i < 8 && !found; ++i) {
        if (s_bMarked(map, cx + kNeighbourX[i], cy + kNeighbourY[i]))
          nx = cx + kNeighbourX[i], ny = cy + kNeighbourY[i], found = true;
      }
    }
    if (!found) return;
    // Clearing the visited cell keeps the walk from turning back and guarantees that it ends.
    map[nx][ny] = -1;
    px[*pn] = nx;
    py[*pn] = ny;
    ++*pn;
  }
}

// Publishes a traced list: every 7th cell (at most 60) and the middle (loop) or the last cell.
S32 s_s32PublishList(const S32* px, const S32* py, S32 n, bool bLoop, double* pdLat, double* pdLon) {
  // Lists of ten cells or fewer publish no points.
  if (n <= 10) return 0;
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  // In a loop the two lists hold the same cells in opposite order, so each publishes only its half
  // and together they cover the contour.
  const S32 e = bLoop ? n / 2 : n - 1;
  // An open list of 100 cells has e = 99 and d = 14: cells 0, 7 to 98 make 15 points and cell 99
  // is added below. A loop of 100 has e = 50 and d = 7: cells 0 to 49 in eight points, then cell
  // 50.
  const S32 d = bLoop ? (e - 1) / 7 : (n - 1) / 7;
  S32 p = d + 1 < FTC_SECTION_POINTS ? d + 1 : FTC_SECTION_POINTS;
  S32 out = 0;
  for (S32 i = 0; i < p; ++i, ++out)
    U_MAPGENERATOR_vFTCCellToPosition(px[7 * i], py[7 * i], f.dFTCRefLat, f.dFTCRefLong, &pdLat[out], &pdLon[out]);
  // Adds the end cell only if the 7-cell steps did not already land on it and the section still
  // has room; d = 58 gives 59 points plus this one.
  if (d < 59 && 7 * d < e) {
    U_MAPGENERATOR_vFTCCellToPosition(px[e], py[e], f.dFTCRefLat, f.dFTCRefLong, &pdLat[out], &pdLon[out]);
    ++out;
  }
  return out;
}

}  // namespace

// Inverse of the cursor conversion, with whole cell numbers as cell centres. Row 407 lies 100
// cells north of the centre and adds about 0.0009 degrees of latitude. The longitude step widens
// with the cosine of the reference latitude.
void U_MAPGENERATOR_vFTCCellToPosition(double dX, double dY, double dRefLat, double dRefLong, double* pdLat,
                                       double* pdLong) {
  *pdLat = dRefLat + (CENTRE - dY) * DEG_PER_M;
  *pdLong = dRefLong + (dX - CENTRE) / (std::cos(dRefLat * RAD_PER_DEG) * MAPGEN_M_PER_DEG);
}

S32 U_MAPGENERATOR_s32GetActiveTraceMode(void) { return MapGenerator_FTCData.s32ActiveTraceMode; }

// Takes the first contour cell found, going outward from the cursor to at most five cells by the
// rings. The mode is reset first, so a failed search leaves no old mode active.
BOOLEAN U_MAPGENERATOR_bHasCloseContour(double dLat, double dLong, double dContourIntervals, float fDptOffset) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  f.s32ActiveTraceMode = ZR_FOLLOW_CONTOUR_TRACEMODE_NONE;
  int X = 0, Y = 0;
  if (!s_bCellOf(dLat, dLong, &X, &Y) || !ZrShmGrid.bValid) return FALSE;
  if (!(dContourIntervals > 0)) return FALSE;
  const Bands bands(dContourIntervals, fDptOffset);
  S16(*g)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  const MapGenerator_Struct& m = MapGenerator;
  for (int i = 0; i < 25 + 96; ++i) {
    const int x = X + (i < 25 ? m.s8TileSeqX[i] : s_rings.x[i - 25]);
    const int y = Y + (i < 25 ? m.s8TileSeqY[i] : s_rings.y[i - 25]);
    double k = 0;
    if (!s_bInterior(x, y) || !s_bDepthContourCell(g, bands, x, y, &k)) continue;
    f.s32HitX = x;
    f.s32HitY = y;
    // The trace works out the bands again and compares them with this number, so it needs the same
    // interval and offset as this search.
    f.s32FTCContourMultiplier = static_cast<S32>(k);
    f.s32ActiveTraceMode = ZR_FOLLOW_CONTOUR_TRACEMODE_2D;
    log_me("FTC closest contour, index on main grid: %d, %d, depth: %f", x, y, g[x][y] * 0.0125);
    return TRUE;
  }
  log_me("FTC no close contour found in 5x5 patch");
  return FALSE;
}

// The limit is compared directly with grid values and so must be scaled by ten as they are. A
// cursor cell below the limit still counts if one of the 25 searched cells exceeds it.
BOOLEAN U_MAPGENERATOR_bHasBTContour(double dLat, double dLong, S32 s32BTDisplayMinRange) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  f.s32ActiveTraceMode = ZR_FOLLOW_CONTOUR_TRACEMODE_NONE;
  int X = 0, Y = 0;
  if (!s_bCellOf(dLat, dLong, &X, &Y) || !ZrShmGrid.bValidBT) return FALSE;
  S16(*bt)[ZRSHM_CELLS] = ZRSHM_pCurrentBT();
  const S32 b = bt[X][Y];
  if (b < 0) return FALSE;
  bool hit = b >= s32BTDisplayMinRange;
  const MapGenerator_Struct& m = MapGenerator;
  for (int i = 0; i < 25 && !hit; ++i) {
    const int x = X + m.s8TileSeqX[i], y = Y + m.s8TileSeqY[i];
    if (s_bInterior(x, y) && bt[x][y] > s32BTDisplayMinRange) hit = true;
  }
  if (!hit) {
    log_me("FTC no BT contour found ");
    return FALSE;
  }
  // The hit is the cursor cell itself, not the neighbour that passed the test, and its own value
  // becomes the threshold to trace.
  f.s32HitX = X;
  f.s32HitY = Y;
  f.s32FTCContourMultiplier = b;
  f.s32ActiveTraceMode = ZR_FOLLOW_CONTOUR_TRACEMODE_BT;
  log_me("FTC BT contour, index on main grid: %d, %d, BT: %d ", X, Y, static_cast<int>(b));
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bTraceFTCContour(double dContourIntervals, float fDptOffset) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  ZrShmFTCResult_Struct& r = ZrShmFTCResult;
  const bool depthMode = f.s32ActiveTraceMode == ZR_FOLLOW_CONTOUR_TRACEMODE_2D;
  if (depthMode && !(dContourIntervals > 0)) return FALSE;
  const S32 M = f.s32FTCContourMultiplier;
  const int hx = f.s32HitX, hy = f.s32HitY;
  if (hx < 0 || hx > LAST || hy < 0 || hy > LAST) return FALSE;
  // The selector is read once so that the three buffers below belong together.
  const bool current0 = ZrShmGrid.s32CurrentArray.load() == 0;
  // The spare depth buffer doubles as the trace map, so its former contents are lost.
  S16(*map)[ZRSHM_CELLS] = current0 ? ZrShmGrid.s16Depth1 : ZrShmGrid.s16Depth0;
  S16(*depth)[ZRSHM_CELLS] = current0 ? ZrShmGrid.s16Depth0 : ZrShmGrid.s16Depth1;
  S16(*bt)[ZRSHM_CELLS] = current0 ? ZrShmGrid.s16BT0 : ZrShmGrid.s16BT1;
  for (int x = 0; x < ZRSHM_CELLS; ++x)
    for (int y = 0; y < ZRSHM_CELLS; ++y) map[x][y] = -1;
  // Marking.
  const Bands bands(depthMode ? dContourIntervals : 1.0, fDptOffset);
  const MapGenerator_Struct& g = MapGenerator;
  const int x0 = g.s16M2MRange[0] > 1 ? g.s16M2MRange[0] : 1;
  const int y0 = g.s16M2MRange[2] > 1 ? g.s16M2MRange[2] : 1;
  S32 marked = 0;
  for (int x = x0; x <= LAST - 1; ++x) {
    for (int y = y0; y <= LAST - 1; ++y) {
      bool on;
      if (depthMode) {
        double k = 0;
        on = s_bDepthContourCell(depth, bands, x, y, &k) && k == M;
      } else {
        const S16 b = bt[x][y];
        // Same rule as for depth, with the stored value M as the boundary: for M = 40 a cell of 38
        // beside one of 43 is marked, while an empty neighbour never is above M.
        on = b != -1 && b <= M && (bt[x - 1][y] > M || bt[x + 1][y] > M || bt[x][y - 1] > M || bt[x][y + 1] > M);
      }
      if (on) {
        map[x][y] = 1;
        ++marked;
      }
    }
  }
  if (marked > FTC_MAX_MARKED) {
    log_me("[%d]%s: exiting FTC tracing, too many pixels...", __LINE__, __func__);
    return FALSE;
  }
  // Walks.
  S32* ax = f.s32IndX_A;
  S32* ay = f.s32IndY_A;
  S32* bx = f.s32IndX_B;
  S32* by = f.s32IndY_B;
  ax[0] = hx;
  ay[0] = hy;
  S32 nA = 1, nB = 0;
  s_vWalk(map, ax, ay, &nA, true);
  // A marked start cell still holds 1 unless the first walk came round and consumed it, which
  // shows a closed contour.
  bool loop = map[hx][hy] != 1;
  if (!loop) {
    map[hx][hy] = -1;
    bx[0] = hx;
    by[0] = hy;
    nB = 1;
    // The second walk starts at the same cell and uses what the first one left, so it follows the
    // other branch with the plain neighbour order.
    s_vWalk(map, bx, by, &nB, false);
    // Ends within two cells of each other on both axes are treated as one contour with a small
    // gap.
    if (std::abs(ax[nA - 1] - bx[nB - 1]) <= 2 && std::abs(ay[nA - 1] - by[nB - 1]) <= 2) {
      log_me("[%d]%s: FTC A, B endpoints are close, merging", __LINE__, __func__);
      // B is appended from its far end, so A runs out from the start, across the gap and back to
      // the start cell.
      for (S32 k = nB - 1; k >= 0 && nA < FTC_LIST_ROOM; --k) {
        ax[nA] = bx[k];
        ay[nA] = by[k];
        ++nA;
      }
      loop = true;
    }
  }
  if (loop) {
    log_me("[%d]%s: FTC, contour is closed", __LINE__, __func__);
    for (S32 k = 0; k < nA; ++k) {
      // For a loop, B becomes A backwards, which lets the publishing take one half from each.
      bx[k] = ax[nA - 1 - k];
      by[k] = ay[nA - 1 - k];
    }
    nB = nA;
  }
  log_me("[%d]%s: FTC, pointsA: %d, points B: %d", __LINE__, __func__, static_cast<int>(nA), static_cast<int>(nB));
  int minX = hx, maxX = hx, minY = hy, maxY = hy;
  for (S32 k = 0; k < nA; ++k) {
    minX = std::min(minX, ax[k]), maxX = std::max(maxX, ax[k]);
    minY = std::min(minY, ay[k]), maxY = std::max(maxY, ay[k]);
  }
  for (S32 k = 0; k < nB; ++k) {
    minX = std::min(minX, bx[k]), maxX = std::max(maxX, bx[k]);
    minY = std::min(minY, by[k]), maxY = std::max(maxY, by[k]);
  }
  log_me("[%d]%s: FTC, contour coverage X: %d, Y: %d", __LINE__, __func__, maxX - minX, maxY - minY);
  f.s32Ind_A_Index = nA;
  f.s32Ind_B_Index = nB;
  // Both extents must be at most 8 for a rejection; a contour 9 cells long in one axis is kept
  // even if it is flat in the other.
  if (maxX - minX <= 8 && maxY - minY <= 8) {
    log_me("[%d]%s: FTC, contour coverage too small!", __LINE__, __func__);
    f.bFTCDataValid = FALSE;
    log_me("[%d]%s: FTC done.", __LINE__, __func__);
    return FALSE;
  }
  f.bFTCDataValid = TRUE;
  r.dFTCRouteOffsetm = 0;
  r.bFTCRouteHasOffset = FALSE;
  // The factors 0.0125 and 80 cancel, so band 2 at a 5 m interval gives 10; bottom type only loses
  // its scaling by ten.
  f.dFTCContourDpt = depthMode ? M * 0.0125 * (dContourIntervals * 80.0) : M * 0.1;
  r.dFTCContourDeptm = f.dFTCContourDpt;
  f.bFTCIsLoop = loop ? TRUE : FALSE;
  // The deeper side: the value's gradient along the normal of the tangent at the start cell.
  double tx, ty;
  // In all three cases the tangent points in the direction in which A leaves the start. Using both
  // lists centres it on the start cell; a short list falls back on the other one.
  if (nA > 8 && nB > 8) {
    tx = ax[3] - bx[3];
    ty = ay[3] - by[3];
  } else if (nA > 8) {
    tx = ax[5] - ax[0];
    ty = ay[5] - ay[0];
  } else {
    const S32 k = nB > 5 ? 5 : nB - 1;  // B's last cell stands in for a sixth
    tx = bx[0] - bx[k];
    ty = by[0] - by[k];
  }
  const double len = std::sqrt(tx * tx + ty * ty);
  // The tangent turned by a quarter. With y southward, A heading east (1, 0) gives the normal (0,
  // 1), south, so the positive side is to the right of A. A zero tangent yields a zero normal and
  // a gradient of 0.
  const double nx = len > 0 ? -ty / len : 0, ny = len > 0 ? tx / len : 0;
  S16(*values)[ZRSHM_CELLS] = depthMode ? depth : bt;
  log_me("[%d]%s: FTC, grdient, ddx: %f, ddy: %f, s32dx1: %d, s32dy1: %d", __LINE__, __func__, nx, ny,
         static_cast<int>(tx), static_cast<int>(ty));
  const double vH = values[hx][hy];
  double S = 0, G = 0;
  for (int i = -5; i <= 5; ++i) {
    if (i == 0) continue;
    const int sx = static_cast<int>(hx + 0.5 + i * nx), sy = static_cast<int>(hy + 0.5 + i * ny);
    if (sx < 0 || sx > 1014 || sy < 0 || sy > 1014) continue;
    const S16 v = values[sx][sy];
    if (v < 0) continue;
    // Least-squares slope through the start value: if each step along the normal adds 4, G is 4 *
    // S and the gradient 4. Empty samples and those outside the 1015-cell frame are left out of
    // both sums.
    S += i * i;
    G += i * (v - vH);
  }
  const double grad = S > 0 ? G / S : 0;
  // A gradient of exactly 0 counts as positive.
  f.s32FTCDirection = grad < 0 ? -1 : 1;
  log_me("[%d]%s: FTC, s32FTCDirection: %d, dGrad: %f", __LINE__, __func__, static_cast<int>(f.s32FTCDirection), grad);
  if (f.s32FTCDirection == -1) {
    log_me("[%d]%s: FTC, gradient negative, flipping buffer!", __LINE__, __func__);
    // Exchanging the lists reverses the direction of A, so the higher values end up on its right.
    // The longer count is used so that no cell of either list is missed.
    const S32 n = std::max(nA, nB);
    for (S32 k = 0; k < n; ++k) {
      std::swap(ax[k], bx[k]);
      std::swap(ay[k], by[k]);
    }
    // The counts move with the lists; nA and nB keep their old order and must not be used for A
    // and B after this.
    std::swap(f.s32Ind_A_Index, f.s32Ind_B_Index);
    f.s32FTCDirection = 1;
  }
  // Publish.
  f.s32FTCSideSelected = -1;
  // Must be set before the lists are published, because the conversion to positions reads this
  // reference.
  f.dFTCRefLat = g.dMapCenterLat;
  f.dFTCRefLong = g.dMapCenterLong;
  r.s32FTCStatus = ZR_FOLLOW_CONTOUR_QUERY_RESULT;
  r.s32FTCPointsA = s_s32PublishList(ax, ay, f.s32Ind_A_Index, loop, r.dLatA, r.dLonA);
  log_me("point find %d, %d", static_cast<int>(f.s32Ind_A_Index), static_cast<int>(f.s32Ind_B_Index));
  r.s32FTCPointsB = s_s32PublishList(bx, by, f.s32Ind_B_Index, loop, r.dLatB, r.dLonB);
  r.s32FTCPointsHL = 0;
  log_me("[%d]%s: FTC shm updated, contour depth: %f, shmPointsA: %d, shmPointsB: %d", __LINE__, __func__,
         r.dFTCContourDeptm, static_cast<int>(r.s32FTCPointsA), static_cast<int>(r.s32FTCPointsB));
  log_me("[%d]%s: FTC done.", __LINE__, __func__);
  return TRUE;
}
