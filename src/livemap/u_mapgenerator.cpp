// The live-chart tile mapper's gridding and publication (see the header).
#include "livemap/u_mapgenerator.h"

#include <cmath>

#include "board/devices/h_region.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "livemap/livemap_seams.h"

ZrShmGrid_Struct& ZrShmGrid = H_REGION_rMap<ZrShmGrid_Struct>();
MapGenerator_Struct& MapGenerator = H_REGION_rMap<MapGenerator_Struct>();
MapGenerator_Tile_Struct MapGenerator_Tile;

namespace {

// Sub-tile offsets from the middle tile, spiralling outwards: entry 0 is the middle, 1 to 8 the
// ring around it, 9 to 24 the outer ring. Finalize turns them into map offsets, so (-2, -2) starts
// at map cell 0.
constexpr S8 kSeqX[25] = {0, 1, 1, 0, -1, -1, -1, 0, 1, 2, 2, 2, 2, 1, 0, -1, -2, -2, -2, -2, -2, -1, 0, 1, 2};
constexpr S8 kSeqY[25] = {0, 0, 1, 1, 1, 0, -1, -1, -1, -1, 0, 1, 2, 2, 2, 2, 2, 1, 0, -1, -2, -2, -2, -2, -2};
// Lies far above the 25 tile numbers, so it cannot be taken for a tile still to be run.
constexpr S16 kTileCancelled = 1000;
// Sub-tile index of the cell at its centre. Cells are one metre and point coordinates are in
// decimetres from that centre, so cell x stands for (x - 104) * 10.
constexpr int kMid = 104;
constexpr int kOverlap = 3;
constexpr int kNom = 203;
// Five nominal sub-tiles of 203 cells side by side.
constexpr int kMap = 1015;

U32 s_u32GridderCount = 0;

void s_vFill(S16 (*a)[ZRSHM_CELLS], S16 value) {
  for (int x = 0; x < ZRSHM_CELLS; ++x)
    for (int y = 0; y < ZRSHM_CELLS; ++y) a[x][y] = value;
}

// A cancel request ends the job without publishing: TRUE when it did.
BOOLEAN s_bCancelled(void) {
  MapGenerator_Struct& g = MapGenerator;
  if (!g.bThreadCancelFlag) return FALSE;
  // The request is used up here, so it ends one job only. Clearing bThreadOn below makes later
  // gridder calls return TRUE at once and Finalize return without publishing.
  g.bThreadCancelFlag = FALSE;
  g.s16TileNext = kTileCancelled;
  g.bThreadOn = FALSE;
  return TRUE;
}

using SubArray = S16 (*)[MAPGEN_SUBMAP];

// The gridder computes every second cell in both directions, counted from (xmin, ymin). This pass
// fills the skipped y cells on computed x lines, and only between two filled neighbours, so gaps
// are not bridged: 400 and 410 give 405.
void s_vInterpolateColumns(SubArray a, int xmin, int xmax, int ymin, int ymax) {
  for (int x = xmin; x < xmax; x += 2)
    for (int y = ymin + 1; y < ymax - 1; y += 2)
      if (a[x][y - 1] >= 0 && a[x][y + 1] >= 0) a[x][y] = static_cast<S16>((a[x][y - 1] + a[x][y + 1]) >> 1);
}
void s_vInterpolateRows(SubArray a, int xmin, int xmax, int ymin, int ymax) {
  for (int y = ymin; y < ymax; y += 2)
    for (int x = xmin + 1; x < xmax - 1; x += 2)
      if (a[x - 1][y] >= 0 && a[x + 1][y] >= 0) a[x][y] = static_cast<S16>((a[x - 1][y] + a[x + 1][y]) >> 1);
}
// Fills the cells skipped in both directions, so it must follow the column and row passes, whose
// results are its four neighbours. Two filled ones are enough: 100 and 103 give 203 / 2 = 101.
void s_vInterpolateCentres(SubArray a, int xmin, int xmax, int ymin, int ymax) {
  for (int x = xmin + 1; x < xmax - 1; x += 2) {
    for (int y = ymin + 1; y < ymax - 1; y += 2) {
      int sum = 0, n = 0;
      const S16 v[4] = {a[x - 1][y], a[x + 1][y], a[x][y - 1], a[x][y + 1]};
      for (S16 e : v) {
        if (e >= 0) {
          sum += e;
          ++n;
        }
      }
      if (n >= 2) a[x][y] = static_cast<S16>(sum / n);
    }
  }
}
void s_vSmooth(SubArray a, int xmin, int xmax, int ymin, int ymax) {
  for (int x = xmin; x < xmax; ++x) {
    for (int y = ymin + 1; y <= ymax - 1; ++y)
      if (a[x][y] >= 0 && a[x][y - 1] >= 0) a[x][y] = static_cast<S16>((a[x][y] + a[x][y - 1]) >> 1);
    for (int y = ymax - 2; y >= ymin; --y)
      if (a[x][y] >= 0 && a[x][y + 1] >= 0) a[x][y] = static_cast<S16>((a[x][y] + a[x][y + 1]) >> 1);
  }
  for (int y = ymin; y < ymax; ++y) {
    for (int x = xmin + 1; x <= xmax - 1; ++x)
      if (a[x][y] >= 0 && a[x - 1][y] >= 0) a[x][y] = static_cast<S16>((a[x][y] + a[x - 1][y]) >> 1);
    for (int x = xmax - 2; x >= xmin; --x)
      if (a[x][y] >= 0 && a[x + 1][y] >= 0) a[x][y] = static_cast<S16>((a[x][y] + a[x + 1][y]) >> 1);
  }
}

int s_iClamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// Empties the two depth buffers only. The bottom-type buffer is cleared when a new surface is
// started in it.
void U_MAPGENERATOR_vInitShmMaps(void) {
  s_vFill(ZrShmGrid.s16Depth0, -1);
  s_vFill(ZrShmGrid.s16Depth1, -1);
}

void U_MAPGENERATOR_vInit(void) {
  MapGenerator_Struct& g = MapGenerator;
  g.s16MapSize = kMap;
  g.s16SubMapSizeNom = kNom;
  g.s16SubMapSizeAct = MAPGEN_SUBMAP;
  g.s16SubTiles = 5;
  g.s16TileOverLap = kOverlap;
  g.s16TotalTiles = 25;
  // Equal to the tile total, so no tile is pending until U_MAPGENERATOR_vMappingPrepare sets it to
  // 0.
  g.s16TileNext = 25;
  g.s16TileProcessing = -1;
  for (int i = 0; i < 25; ++i) {
    g.s8TileSeqX[i] = kSeqX[i];
    g.s8TileSeqY[i] = kSeqY[i];
  }
  // The same 20 m in three forms: cells, decimetres and decimetres squared, with the plain square
  // in cells as well. They must be changed together.
  g.s32ExRange = 20;
  g.s32ExRange10 = 200;
  g.s32ExRangeSq = 400;
  g.s32ExRangeSq10 = 40000;
  // Weights by squared distance in dm² divided by 8, which spares the gridder a square root. They
  // fall linearly to about 3 m, with 1/d² to about 10 m and with 1/d⁴ beyond; the pieces nearly
  // meet, about 9.44 million at k = 112 against 9.36 million at 113. Entries below 13 share one
  // value, so a point on top of a cell cannot outweigh all others.
  for (int i = 0; i < MAPGEN_WEIGHTS; ++i) {
    double w;
    int k = i < 13 ? 13 : i;
    if (k <= 112) w = (5 - 0.1423333333333333 * std::sqrt(8.0 * k)) * 12769156;
    else if (k <= 1249) w = 1057592576.5440001 / k;
    else w = 1324799935000.0 / (static_cast<double>(k) * k);
    g.s32IDWeights[i] = static_cast<S32>(w);
  }
  g.s32MapperDataIndex = 0;
  g.s32CurrentArray = SOUNDMESH_DATA_ARRAY_INVALID;
  g.u32SequenceNo = 0;
  g.bMapAvailable = FALSE;
  g.bSubTileHasBTData = FALSE;
  g.bThreadOn = FALSE;
  g.bThreadCancelFlag = FALSE;
  g.bLocalUpdate = FALSE;
  g.s32SLWeightMag = 3;
  g.s16SLShavingOffset = 10;
  ZrShmGrid.bValid = FALSE;
  ZrShmGrid.bValidBT = FALSE;
  ZrShmGrid.bSurfaceIsRawData = FALSE;
  ZrShmGrid.s32BTDataSelector = 0;
  ZrShmGrid.s32CurrentArray = SOUNDMESH_DATA_ARRAY_INVALID;
  ZrShmGrid.u32SequencyNo = 0;
  U_MAPGENERATOR_vInitShmMaps();
}

void U_MAPGENERATOR_vExit(void) {}

// Starts a full run around a new centre. The old surface is withdrawn at once, and clearing
// bMapAvailable makes the first finished tile open a fresh buffer.
void U_MAPGENERATOR_vMappingPrepare(double dLat, double dLong) {
  MapGenerator_Struct& g = MapGenerator;
  g.dMapCenterLat = dLat;
  g.dMapCenterLong = dLong;
  g.bMapAvailable = FALSE;
  g.s16TotalTiles = 25;
  g.s16TileNext = 0;
  g.s16TileProcessing = -1;
  ZrShmGrid.bValid = FALSE;
  ZrShmGrid.bValidBT = FALSE;
  double c = std::cos(dLat * M_PI / 180.0);
  const double degPerM = 180.0 / MAPGEN_HALF_CIRCUMFERENCE;
  g.dMapGridLatStep = kNom * degPerM;
  // A degree of longitude shrinks with the cosine of latitude, so the same distance spans more
  // degrees: twice as many at 60 degrees. The centre must stay short of the poles, where c reaches
  // zero.
  g.dMapGridLongStep = g.dMapGridLatStep / c;
  // The 33 m added to half a sub-tile exceeds the gridder's 30 m reach, so points outside the tile
  // can still shape its edge cells.
  g.dDataBBLatStep = (MAPGEN_SUBMAP / 2 + 33) * degPerM;
  g.dDataBBLongStep = g.dDataBBLatStep / c;
  // Gives 61 m, which covers the 28 cells a local window extends from its centre plus the 30 m
  // reach.
  g.dDataBBLatStep_LU = (kOverlap + 58) * degPerM;
  g.dDataBBLongStep_LU = g.dDataBBLatStep_LU / c;
  // Negative because y grows southwards, while latitude grows northwards.
  g.ddLat2dm = -1111774.733520388;
  g.ddLong2dm = c * 1111774.733520388;
}

// Only raises the request. The job ends at its next check, after a gridded column or between two
// stages of Finalize.
void U_MAPGENERATOR_vCancelMapping(void) {
  MapGenerator.bThreadCancelFlag = TRUE;
  MapGenerator.s16TileProcessing = -1;
}

// Opens a job on the points already loaded. It must precede the gridder calls, and Finalize closes
// the job.
void U_MAPGENERATOR_vTileMapper_V2_Setup(void) {
  MapGenerator_Struct& g = MapGenerator;
  MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  // The 30 m search radius, squared in decimetres.
  t.s32RangeSquare = 90000;
  t.s32MidIndex = (MAPGEN_SUBMAP - 1) / 2;
  // A working count: the gridder lowers it as points fall behind, while s32MapperDataIndex keeps
  // the loaded number.
  t.s32Data = g.s32MapperDataIndex;
  t.bGridderDone = FALSE;
  g.bThreadOn = TRUE;
  s_u32GridderCount = 0;
  for (int x = 0; x < MAPGEN_SUBMAP; ++x) {
    for (int y = 0; y < MAPGEN_SUBMAP; ++y) {
      g.s16SubArrayA[x][y] = -1;
      g.s16SubArrayA_bt[x][y] = -1;
    }
  }
  if (g.bLocalUpdate) {
    // Cells 76 to 132: 25 on each side of the centre cell, plus 3 of overlap that Finalize trims
    // off again, leaving 51 by 51.
    t.s16xmin = t.s16ymin = kMid - 25 - kOverlap;
    t.s16xmax = t.s16ymax = kMid + kOverlap + 26;
  } else if (g.s32MapperDataIndex <= 0) {
    // With no points the window is empty. The gridder finishes at once, but Finalize still runs,
    // so a first tile without data opens a cleared surface.
    t.s16xmin = t.s16xmax = t.s16ymin = t.s16ymax = 0;
  } else {
    S32 minX = g.s32MapDataX[0], maxX = minX, minY = g.s32MapDataY[0], maxY = minY;
    for (S32 i = 1; i < g.s32MapperDataIndex; ++i) {
      if (g.s32MapDataX[i] < minX) minX = g.s32MapDataX[i];
      if (g.s32MapDataX[i] > maxX) maxX = g.s32MapDataX[i];
      if (g.s32MapDataY[i] < minY) minY = g.s32MapDataY[i];
      if (g.s32MapDataY[i] > maxY) maxY = g.s32MapDataY[i];
    }
    // The box around the points grows by 20 cells because no cell further from a sounding gets a
    // value. A minX of -500 gives 104 - 50 - 20 = 34. The upper bound is exclusive, hence the
    // extra 1.
    int x0 = kMid + minX / 10 - g.s32ExRange, x1 = kMid + g.s32ExRange + 1 + maxX / 10;
    int y0 = kMid + minY / 10 - g.s32ExRange, y1 = kMid + g.s32ExRange + 1 + maxY / 10;
    t.s16xmin = static_cast<S16>(s_iClamp(x0, 0, MAPGEN_SUBMAP));
    t.s16xmax = static_cast<S16>(s_iClamp(x1, 0, MAPGEN_SUBMAP));
    t.s16ymin = static_cast<S16>(s_iClamp(y0, 0, MAPGEN_SUBMAP));
    t.s16ymax = static_cast<S16>(s_iClamp(y1, 0, MAPGEN_SUBMAP));
  }
  t.s16xmin_next = t.s16xmin;
}

// Grids in time slices. FALSE means call again, and the next call resumes at s16xmin_next; TRUE
// means finished, cancelled or no job open. Time is checked only after a gridded column, so even a
// budget of 0 makes progress. The point lists are used up on the way and must be loaded again
// before another job.
BOOLEAN U_MAPGENERATOR_bTileMapper_V2_RunGridder(S32 s32TimeInMs) {
  MapGenerator_Struct& g = MapGenerator;
  MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  U32 exitTime = LIVEMAP_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() + static_cast<U32>(s32TimeInMs);
  ++s_u32GridderCount;
  if (!g.bThreadOn) return TRUE;
  for (int x = t.s16xmin_next; x < t.s16xmax; x += 2) {
    const S32 refx = (x - kMid) * 10;
    S32 band = 0;
    BOOLEAN hasDepth = FALSE, hasShore = FALSE, hasBT = FALSE;
    for (S32 j = 0; j < t.s32Data;) {
      S32 dx = g.s32MapDataX[j] - refx;
      // Columns run upwards in x, so a point 30 m behind cannot matter again. The last point takes
      // its slot, and j stays put so that this one is tested too.
      if (dx <= -300) {
        S32 last = --t.s32Data;
        g.s32MapDataX[j] = g.s32MapDataX[last];
        g.s32MapDataY[j] = g.s32MapDataY[last];
        g.fMapDataDpt[j] = g.fMapDataDpt[last];
        g.fMapDataBT[j] = g.fMapDataBT[last];
        continue;
      }
      if (dx <= 299) {
        // The band holds the points within reach of this column in x, with dx² kept so that the
        // cell loop adds only dy².
        g.s32IndArray[band] = j;
        g.s32SquareArray[band] = dx * dx;
        ++band;
        float d = g.fMapDataDpt[j];
        if (d > 0.1f) hasDepth = TRUE;
        else if (d > -0.1f) hasShore = TRUE;
        if (g.fMapDataBT[j] > 0) hasBT = TRUE;
      }
      ++j;
    }
    // Shore points alone draw nothing: without a sounding or a bottom type in reach the column
    // stays at -1.
    if (!hasDepth && !hasBT) continue;
    for (int y = t.s16ymin; y < t.s16ymax; y += 2) {
      const S32 refy = (y - kMid) * 10;
      S64 wDepth = 0, wBT = 0;
      float vDepth = 0, vBT = 0;
      BOOLEAN nearDepth = FALSE, nearBT = FALSE;
      for (S32 b = 0; b < band;) {
        S32 j = g.s32IndArray[b];
        S32 dy = g.s32MapDataY[j] - refy;
        // The same trick along y: points fallen behind leave the band for the rest of this column.
        // The band is rebuilt for the next one.
        if (dy < -300) {
          --band;
          g.s32IndArray[b] = g.s32IndArray[band];
          g.s32SquareArray[b] = g.s32SquareArray[band];
          continue;
        }
        ++b;
        if (dy > 299) continue;
        S32 d2 = g.s32SquareArray[b - 1] + dy * dy;
        if (d2 >= t.s32RangeSquare) continue;
        S32 w = g.s32IDWeights[d2 >> 3];
        // Points up to 30 m away contribute, but a cell is written only if a sounding lies within
        // 20 m, which stops the surface from spreading far past the data.
        BOOLEAN near = d2 < g.s32ExRangeSq10;
        float depth = g.fMapDataDpt[j], bt = g.fMapDataBT[j];
        if (hasShore && hasBT) {
          if (depth == 0.0f) {
            // A shore point adds three times its weight and no depth, pulling the mean towards
            // zero. One sounding of 4.0 and one shore point at equal distance give 4w / (w + 3w) =
            // 1.0. The sum is 64-bit because about 48 weights of the nearest class already exceed
            // a 32-bit value.
            wDepth += static_cast<S64>(g.s32SLWeightMag) * w;
            continue;
          }
          if (bt > 0) {
            wBT += w;
            vBT += static_cast<float>(w) * bt;
            if (near) nearBT = TRUE;
          }
          if (depth > 0) {
            wDepth += w;
            vDepth += static_cast<float>(w) * depth;
            if (near) nearDepth = TRUE;
          }
        } else if (hasBT) {
          if (bt > 0) {
            wBT += w;
            vBT += static_cast<float>(w) * bt;
            if (near) nearBT = TRUE;
          }
          if (depth > 0) {
            wDepth += w;
            vDepth += static_cast<float>(w) * depth;
            if (near) nearDepth = TRUE;
          }
        } else if (hasShore) {
          if (depth < 0.1f) {
            wDepth += static_cast<S64>(g.s32SLWeightMag) * w;
          } else {
            wDepth += w;
            vDepth += static_cast<float>(w) * depth;
            if (near) nearDepth = TRUE;
          }
        } else {
          wDepth += w;
          vDepth += static_cast<float>(w) * depth;
          if (near) nearDepth = TRUE;
        }
      }
      if (nearDepth && wDepth > 0) {
        float mean = vDepth / static_cast<float>(wDepth);
        // Depth is stored in eightieths, so 12.5 becomes 1000; the bottom type below is stored in
        // tenths.
        g.s16SubArrayA[x][y] = static_cast<S16>(mean * 80.0f);
      }
      if (nearBT && wBT > 0) {
        float mean = vBT / static_cast<float>(wBT);
        g.s16SubArrayA_bt[x][y] = static_cast<S16>(mean * 10.0f);
      }
    }
    // Saved before the cancel and time checks, so a resumed call does not repeat this column.
    t.s16xmin_next = static_cast<S16>(x + 2);
    t.bGridderDone = (x + 2 >= t.s16xmax);
    if (s_bCancelled()) return TRUE;
    // The signed difference stays right when the millisecond counter wraps: with an exit time of 5
    // and a reading of 0xFFFFFFFE it gives -7, so time is left.
    if (static_cast<S32>(LIVEMAP_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() - exitTime) > 0) return t.bGridderDone;
  }
  t.bGridderDone = TRUE;
  return TRUE;
}

// Completes and publishes a sub-tile once the gridder has returned TRUE. The stages depend on each
// other: gaps are filled before smoothing, and the written range is updated before the transfer,
// which copies it.
void U_MAPGENERATOR_vTileMapper_V2_Finalize(void) {
  MapGenerator_Struct& g = MapGenerator;
  MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  // A job closed by a cancel publishes nothing.
  if (!g.bThreadOn) return;
  const int xmin = t.s16xmin, xmax = t.s16xmax, ymin = t.s16ymin, ymax = t.s16ymax;
  SubArray a = g.s16SubArrayA;
  SubArray b = g.s16SubArrayA_bt;
  s_vInterpolateColumns(a, xmin, xmax, ymin, ymax);
  if (s_bCancelled()) return;
  s_vInterpolateRows(a, xmin, xmax, ymin, ymax);
  if (s_bCancelled()) return;
  s_vInterpolateCentres(a, xmin, xmax, ymin, ymax);
  if (s_bCancelled()) return;
  if (g.bSubTileHasBTData) {
    s_vInterpolateColumns(b, xmin, xmax, ymin, ymax);
    if (s_bCancelled()) return;
    s_vInterpolateRows(b, xmin, xmax, ymin, ymax);
    if (s_bCancelled()) return;
    s_vInterpolateCentres(b, xmin, xmax, ymin, ymax);
    if (s_bCancelled()) return;
  }
  s_vSmooth(a, xmin, xmax, ymin, ymax);
  if (g.bSubTileHasBTData) s_vSmooth(b, xmin, xmax, ymin, ymax);
  // Cells below 10, an eighth of a depth unit, are emptied along with their bottom type. Doing it
  // after smoothing lets the shallow cells first draw their neighbours down.
  if (g.s16SLShavingOffset > 0) {
    for (int x = xmin; x < xmax; ++x) {
      for (int y = ymin; y < ymax; ++y) {
        if (a[x][y] >= 0 && a[x][y] < g.s16SLShavingOffset) {
          a[x][y] = -1;
          b[x][y] = -1;
        }
      }
    }
  }
  int wx0 = xmin, wx1 = xmax, wy0 = ymin, wy1 = ymax;
  if (g.bLocalUpdate) {
    wx0 += kOverlap;
    wx1 -= kOverlap;
    wy0 += kOverlap;
    wy1 -= kOverlap;
  }
  // The outer 3 cells only give the smoothing its context and are not published; the neighbouring
  // tile supplies that strip.
  wx0 = s_iClamp(wx0, kOverlap, MAPGEN_SUBMAP - kOverlap);
  wx1 = s_iClamp(wx1, kOverlap, MAPGEN_SUBMAP - kOverlap);
  wy0 = s_iClamp(wy0, kOverlap, MAPGEN_SUBMAP - kOverlap);
  wy1 = s_iClamp(wy1, kOverlap, MAPGEN_SUBMAP - kOverlap);
  int xDelta, yDelta;
  if (g.bLocalUpdate) {
    // Map index is sub-tile index - 3 + delta. With no shift the centre cell 104 lands on 104 - 3
    // + 406 = 507, the map centre, and s32LUDeltaX and s32LUDeltaY move the patch from there.
    xDelta = 2 * kNom + g.s32LUDeltaX;
    yDelta = 2 * kNom + g.s32LUDeltaY;
    // Cuts the patch to the 1015 map cells. One lying wholly outside gets equal bounds, so nothing
    // is copied.
    wx0 = s_iClamp(wx0, kOverlap - xDelta, kMap + kOverlap - xDelta);
    wx1 = s_iClamp(wx1, kOverlap - xDelta, kMap + kOverlap - xDelta);
    wy0 = s_iClamp(wy0, kOverlap - yDelta, kMap + kOverlap - yDelta);
    wy1 = s_iClamp(wy1, kOverlap - yDelta, kMap + kOverlap - yDelta);
  } else {
    int k = g.s16TileProcessing >= 0 && g.s16TileProcessing < 25 ? g.s16TileProcessing : 0;
    xDelta = (2 + g.s8TileSeqX[k]) * kNom;
    yDelta = (2 + g.s8TileSeqY[k]) * kNom;
  }
  if (wx1 < wx0) wx1 = wx0;
  if (wy1 < wy0) wy1 = wy0;
  const S16 frame[4] = {static_cast<S16>(wx0 - kOverlap + xDelta), static_cast<S16>(wx1 - kOverlap + xDelta),
                        static_cast<S16>(wy0 - kOverlap + yDelta), static_cast<S16>(wy1 - kOverlap + yDelta)};
  // The first tile sets the written range and later ones widen it. Upper ends are exclusive.
  if (!g.bMapAvailable) {
    for (int i = 0; i < 4; ++i) g.s16M2MRange[i] = frame[i];
  } else {
    if (frame[0] < g.s16M2MRange[0]) g.s16M2MRange[0] = frame[0];
    if (frame[1] > g.s16M2MRange[1]) g.s16M2MRange[1] = frame[1];
    if (frame[2] < g.s16M2MRange[2]) g.s16M2MRange[2] = frame[2];
    if (frame[3] > g.s16M2MRange[3]) g.s16M2MRange[3] = frame[3];
  }
  if (g.bLocalUpdate) {
    for (int i = 0; i < 4; ++i) g.s16M2MRange[i] = static_cast<S16>(s_iClamp(g.s16M2MRange[i], 0, kMap));
  }
  // The last point at which a cancel stops publication; one arriving later is dropped when the
  // flag is cleared below.
  if (s_bCancelled()) return;
  U_MAPGENERATOR_vTransferMapResultToShmGrid(!g.bMapAvailable, static_cast<S16>(wx0), static_cast<S16>(wx1),
                                             static_cast<S16>(wy0), static_cast<S16>(wy1), static_cast<S16>(xDelta),
                                             static_cast<S16>(yDelta));
  const double degPerM = 180.0 / MAPGEN_HALF_CIRCUMFERENCE;
  const double c = std::cos(g.dMapCenterLat * M_PI / 180.0);
  // Converts the written range to coordinates, with cell 507 at the centre. The upper ends are
  // exclusive, hence the - 1.
  g.dLatUL = g.dMapCenterLat - (g.s16M2MRange[2] - 507) * degPerM;
  g.dLatLR = g.dMapCenterLat - (g.s16M2MRange[3] - 1 - 507) * degPerM;
  g.dLongUL = g.dMapCenterLong + (g.s16M2MRange[0] - 507) * degPerM / c;
  g.dLongLR = g.dMapCenterLong + (g.s16M2MRange[1] - 1 - 507) * degPerM / c;
  g.bThreadCancelFlag = FALSE;
  g.bThreadOn = FALSE;
  // Set only after the transfer, whose bFirstUD argument relies on the old value.
  g.bMapAvailable = TRUE;
  s_u32GridderCount = 0;
}

// Corners of the whole 1024-cell buffer, not of the 1015-cell map: cell 0 lies 507 m north and
// west of the centre, cell 1023 lies 516 m south and east. Entries 0 and 1 hold the north latitude
// and the east longitude.
void U_MAPGENERATOR_vSetFrameCorners(void) {
  const MapGenerator_Struct& g = MapGenerator;
  const double c = std::cos(g.dMapCenterLat * M_PI / 180.0);
  ZrShmGrid.dLat[0] = ZrShmGrid.dLat[1] = g.dMapCenterLat + 0.0045602763285922665;
  ZrShmGrid.dLat[2] = ZrShmGrid.dLat[3] = g.dMapCenterLat - 0.0046412279793956795;
  ZrShmGrid.dLong[0] = ZrShmGrid.dLong[1] = g.dMapCenterLong + 516 / (c * MAPGEN_M_PER_DEG);
  ZrShmGrid.dLong[2] = ZrShmGrid.dLong[3] = g.dMapCenterLong - 507 / (c * MAPGEN_M_PER_DEG);
}

// Copies a finished window into the shared grid. Flags, ranges and cells change under one lock, so
// a reader holding it sees either the old state or the new one.
void U_MAPGENERATOR_vTransferMapResultToShmGrid(BOOLEAN bFirstUD, S16 s16xmin, S16 s16xmax, S16 s16ymin, S16 s16ymax,
                                                S16 s16XDelta, S16 s16YDelta) {
  MapGenerator_Struct& g = MapGenerator;
  L_MUTEX_LockWait(RES_SMX_BUFFER);
  if (bFirstUD) {
    // A new surface goes into the other buffer, cleared first because its tiles arrive one at a
    // time. Any selector other than array 0 leads to array 0.
    g.s32CurrentArray = g.s32CurrentArray == SOUNDMESH_DATA_ARRAY_0 ? SOUNDMESH_DATA_ARRAY_1 : SOUNDMESH_DATA_ARRAY_0;
    S16(*depth)[ZRSHM_CELLS] = g.s32CurrentArray == 0 ? ZrShmGrid.s16Depth0 : ZrShmGrid.s16Depth1;
    S16(*bt)[ZRSHM_CELLS] = g.s32CurrentArray == 0 ? ZrShmGrid.s16BT0 : ZrShmGrid.s16BT1;
    s_vFill(depth, -1);
    s_vFill(bt, -1);
    ZrShmGrid.bValidBT = g.bSubTileHasBTData;
    // A step of 10 marks a new surface, a step of 1 a patch added to the current one.
    g.u32SequenceNo += 10;
  } else {
    g.u32SequenceNo += 1;
  }
  ZrShmGrid.u32SequencyNo = g.u32SequenceNo;
  ZrShmGrid.s32CurrentArray = g.s32CurrentArray;
  if (g.bSubTileHasBTData) ZrShmGrid.bValidBT = TRUE;
  ZrShmGrid.bValid = TRUE;
  ZrShmGrid.bSurfaceIsRawData = FALSE;
  ZrShmGrid.s16UpdateRangeLast[0] = static_cast<S16>(s16xmin - kOverlap + s16XDelta);
  ZrShmGrid.s16UpdateRangeLast[1] = static_cast<S16>(s16xmax - kOverlap + s16XDelta);
  ZrShmGrid.s16UpdateRangeLast[2] = static_cast<S16>(s16ymin - kOverlap + s16YDelta);
  ZrShmGrid.s16UpdateRangeLast[3] = static_cast<S16>(s16ymax - kOverlap + s16YDelta);
  for (int i = 0; i < 4; ++i) ZrShmGrid.s16UpdateRangeTotalInTile[i] = g.s16M2MRange[i];
  U_MAPGENERATOR_vSetFrameCorners();
  // Fetched after the shared selector is set, so that the writes go to the newly chosen buffer.
  S16(*depth)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  S16(*bt)[ZRSHM_CELLS] = ZRSHM_pCurrentBT();
  for (int x = s16xmin; x < s16xmax; ++x) {
    int fx = x - kOverlap + s16XDelta;
    if (fx < 0 || fx >= ZRSHM_CELLS) continue;
    for (int y = s16ymin; y < s16ymax; ++y) {
      int fy = y - kOverlap + s16YDelta;
      if (fy < 0 || fy >= ZRSHM_CELLS) continue;
      // Empty cells are copied too, so a local update also erases old values where it now finds no
      // depth.
      depth[fx][fy] = g.s16SubArrayA[x][y];
      if (g.bSubTileHasBTData) bt[fx][fy] = g.s16SubArrayA_bt[x][y];
    }
  }
  L_MUTEX_Unlock(RES_SMX_BUFFER);
}

void U_MAPGENERATOR_vInvalidateBTLayer(void) {
  ZrShmGrid.bValidBT = FALSE;
}

// The cells stay in the buffer and only the flag drops. The sequence step lets a reader comparing
// numbers notice the change.
void U_MAPGENERATOR_vInvalidateZRLayer(void) {
  ZrShmGrid.bValid = FALSE;
  ZrShmGrid.u32SequencyNo = ZrShmGrid.u32SequencyNo + 10;
}
