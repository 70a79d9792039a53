// The tile mapper's point intake for each gridding job and the raw-point drawing (see
// u_mapgenerator.h).
#include <cmath>

#include "core/service/log_me.h"
#include "livemap/u_mapgenerator.h"

namespace {

// Targets for thinning the added points of a tile job and of a local update. Active-log points are
// not thinned to them.
constexpr S32 kMapPoints = 7562;
constexpr S32 kLocalPoints = 3364;
constexpr double kRedrawLat = 0.0045332924449911285;  // 504 m

// Rounds to the nearest whole number, halves upwards. The bias of 10000 keeps the sum positive so
// that the cast acts as a floor: -2.7 becomes 9997.8, then 9997, then -3. The negated test also
// sends NaN to -10000, and the upper limit keeps the cast inside S32.
S32 s_s32Nearest(double v) {
  if (!(v > -10000.5)) return -10000;
  if (v > 2.0e9) return 2000000000;
  return static_cast<S32>(10000.5 + v) - 10000;
}

// Data area of one job. The edges are inclusive, so a point on an edge shared by two areas belongs
// to both, and the centre is the origin of the stored point coordinates.
struct Box {
  double latC, longC, latMin, latMax, longMin, longMax;
  bool Inside(double lat, double lon) const {
    return latMin <= lat && lat <= latMax && longMin <= lon && lon <= longMax;
  }
};

// Does not check for room, so the caller must first see that s32MapperDataIndex is below
// MAPGEN_JOB_POINTS. Here y grows northwards, unlike the rows of the shared grid. The two flags
// are set but not cleared, so they sum up the whole job.
void s_vAppend(const Box& box, double lat, double lon, float depth, float bt, BOOLEAN& hasDepth) {
  MapGenerator_Struct& g = MapGenerator;
  S32 i = g.s32MapperDataIndex++;
  g.s32MapDataX[i] = s_s32Nearest(g.ddLong2dm * (lon - box.longC));
  g.s32MapDataY[i] = s_s32Nearest(g.ddLat2dm * (lat - box.latC));
  g.fMapDataDpt[i] = depth;
  g.fMapDataBT[i] = bt;
  if (depth > 0.1f) hasDepth = TRUE;
  if (bt > 0) g.bSubTileHasBTData = TRUE;
}

// The shared-grid cell of a position (h 507.5 for the newest point, 506.5 for the redraw).
void s_vCell(double lat, double lon, double h, int* column, int* row) {
  const MapGenerator_Struct& g = MapGenerator;
  double c = std::cos(g.dMapCenterLat * M_PI / 180.0);
  double fx = h + (lon - g.dMapCenterLong) * MAPGEN_M_PER_DEG * c;
  double fy = h + (g.dMapCenterLat - lat) * MAPGEN_M_PER_DEG;
  *column = std::isfinite(fx) && std::fabs(fx) < 1e6 ? static_cast<int>(fx) : -100000;
  *row = std::isfinite(fy) && std::fabs(fy) < 1e6 ? static_cast<int>(fy) : -100000;
}

// Grows the changed area to take in the 3 by 3 block around a cell. Lower limits are inclusive and
// upper ones exclusive: column 500 gives 499 and 502. The area can only grow until a full redraw
// resets it.
void s_vWiden(int column, int row) {
  S16* r = MapGenerator.s16M2MRange;
  if (column <= r[0]) r[0] = static_cast<S16>(column - 1);
  if (column + 1 >= r[1]) r[1] = static_cast<S16>(column + 2);
  if (row <= r[2]) r[2] = static_cast<S16>(row - 1);
  if (row + 1 >= r[3]) r[3] = static_cast<S16>(row + 2);
}

// Writes depth times 80, cut to a whole number, so 5.0 is stored as 400. The block overwrites what
// was there, so the point drawn last wins; cells outside the grid are left out.
void s_vBlock(S16 (*depth)[ZRSHM_CELLS], int column, int row, float value) {
  S16 v = static_cast<S16>(value * 80.0f);
  for (int x = column - 1; x <= column + 1; ++x) {
    if (x < 0 || x >= ZRSHM_CELLS) continue;
    for (int y = row - 1; y <= row + 1; ++y)
      if (y >= 0 && y < ZRSHM_CELLS) depth[x][y] = v;
  }
}

}  // namespace

// Snaps the centre of a local update to the map's grid. Both offsets are checked before anything
// is stored, so a position outside the map returns FALSE and leaves the previous centre in place.
// A map size of 101 allows offsets from -50 to 50.
BOOLEAN U_MAPGENERATOR_bSetLUPos(double dLat, double dLong) {
  MapGenerator_Struct& g = MapGenerator;
  const S32 limit = (g.s16MapSize - 1) / 2;
  S32 dy = s_s32Nearest(g.ddLat2dm * 0.1 * (dLat - g.dMapCenterLat));
  if (dy > limit || dy < -limit) return FALSE;
  S32 dx = s_s32Nearest(g.ddLong2dm * 0.1 * (dLong - g.dMapCenterLong));
  if (dx > limit || dx < -limit) return FALSE;
  g.s32LUDeltaY = dy;
  g.s32LUDeltaX = dx;
  // The centre is worked out again from the rounded offset, so it lies exactly on a grid step: an
  // offset of 12.6 is stored as 13, and the latitude is the one 13 steps from the map centre.
  g.dLULat = dy * 10 / g.ddLat2dm + g.dMapCenterLat;
  g.dLULong = dx * 10 / g.ddLong2dm + g.dMapCenterLong;
  return TRUE;
}

// Collects the points of one job, relative to its centre. The active log goes first and is taken
// unthinned; the added points are then thinned to fit what room is left. FALSE means there is
// nothing to grid. For a local update U_MAPGENERATOR_bSetLUPos must have set the centre before.
BOOLEAN U_MAPGENERATOR_bAddMapData(double* pdActiveLogLat, double* pdActiveLogLong, float* pfActiveLogDpt,
                                   float* pfActiveLogBT, S32 s32ActiveLogIndex, double* pdAddLat, double* pdAddLong,
                                   float* pfAddDpt, float* pfAddBT, S32 s32AddIndex, BOOLEAN bUseActiveLog,
                                   U32 u32BTType) {
  MapGenerator_Struct& g = MapGenerator;
  g.bSubTileHasBTData = FALSE;
  g.s32MapperDataIndex = 0;
  Box box;
  double latHalf, longHalf;
  if (g.bLocalUpdate) {
    box.latC = g.dLULat;
    box.longC = g.dLULong;
    latHalf = g.dDataBBLatStep_LU;
    longHalf = g.dDataBBLongStep_LU;
  } else {
    // A tile number outside the 25 entries falls back to the first, which keeps the table access
    // in range.
    int k = g.s16TileProcessing >= 0 && g.s16TileProcessing < 25 ? g.s16TileProcessing : 0;
    box.latC = g.dMapCenterLat - g.s8TileSeqY[k] * g.dMapGridLatStep;
    box.longC = g.dMapCenterLong + g.s8TileSeqX[k] * g.dMapGridLongStep;
    latHalf = g.dDataBBLatStep;
    longHalf = g.dDataBBLongStep;
  }
  box.latMin = box.latC - latHalf;
  box.latMax = box.latC + latHalf;
  box.longMin = box.longC - longHalf;
  box.longMax = box.longC + longHalf;
  BOOLEAN hasDepth = FALSE;
  if (bUseActiveLog && pdActiveLogLat != nullptr) {
    for (S32 i = 0; i < s32ActiveLogIndex; ++i) {
      if (!box.Inside(pdActiveLogLat[i], pdActiveLogLong[i])) continue;
      if (g.s32MapperDataIndex >= MAPGEN_JOB_POINTS) {
        log_me("[%d]%s: loading act data to subtile arrays, buffer ran out of space", __LINE__, __func__);
        break;
      }
      s_vAppend(box, pdActiveLogLat[i], pdActiveLogLong[i], pfActiveLogDpt[i], pfActiveLogBT[i], hasDepth);
    }
  }
  S32 room = MAPGEN_JOB_POINTS - g.s32MapperDataIndex;
  S32 limit = g.bLocalUpdate ? kLocalPoints : kMapPoints;
  if (limit > room) limit = room;
  S32 inside = 0;
  // A first pass counts the points inside, because the thinning step must be known before any are
  // taken.
  for (S32 i = 0; pdAddLat != nullptr && i < s32AddIndex; ++i)
    if (box.Inside(pdAddLat[i], pdAddLong[i])) ++inside;
  if (limit > 0 && inside > 0) {
    S32 step = 1;
    if (inside > limit) {
      // Adding 1 keeps the number taken below the limit. With 20000 points and a limit of 7562 the
      // quotient is 2 and the step 3, which takes 6666; a step of 2 would take 10000.
      step = inside / limit + 1;
      log_me("[%d]%s: Sub Tile data requires D, s32Decimation: %d", __LINE__, __func__, static_cast<int>(step));
    }
    S32 seen = 0;
    for (S32 i = 0; i < s32AddIndex && g.s32MapperDataIndex < MAPGEN_JOB_POINTS; ++i) {
      if (!box.Inside(pdAddLat[i], pdAddLong[i])) continue;
      // Counts just the points inside the box, so a step of 3 takes the 3rd, 6th and 9th of them
      // wherever they stand in the list.
      if (++seen % step != 0) continue;
      s_vAppend(box, pdAddLat[i], pdAddLong[i], pfAddDpt[i], pfAddBT[i], hasDepth);
    }
  }
  // Points without a depth above 0.1 and without a positive BT value give nothing to grid, so the
  // job is refused even though points were stored.
  if (g.s32MapperDataIndex > 0 && !hasDepth && !g.bSubTileHasBTData) {
    log_me("[%d]%s: Only SL data in this subtile, skip!", __LINE__, __func__);
    return FALSE;
  }
  if (g.s32MapperDataIndex == 0) return FALSE;
  if (u32BTType == 0) {
    if (g.bSubTileHasBTData) log_me("[%d]%s: BT layer not on, unflagging BT data", __LINE__, __func__);
    else log_me("[%d]%s: BT layer not on", __LINE__, __func__);
    // Cleared after the check above, so a job whose points have BT values but no depth still
    // returns TRUE. The stored BT values stay in the array.
    g.bSubTileHasBTData = FALSE;
  } else if (g.bSubTileHasBTData) {
    log_me("[%d]%s: Subtile has BT data!", __LINE__, __func__);
  } else {
    log_me("[%d]%s: Subtile has no BT data!", __LINE__, __func__);
  }
  return TRUE;
}

// Switches to the other grid array, clears it and draws the points around the map centre into it.
// The active log is drawn after the added points, so its depths win where blocks overlap.
void U_MAPGENERATOR_vDrawAllRawData(double* pdActiveLogLat, double* pdActiveLogLong, float* pfActiveLogDpt,
                                    S32 s32ActiveLogIndex, double* pdAddLat, double* pdAddLong, float* pfAddDpt,
                                    S32 s32AddIndex, BOOLEAN bUseAllData) {
  MapGenerator_Struct& g = MapGenerator;
  if (g.s32CurrentArray == SOUNDMESH_DATA_ARRAY_INVALID) {
    g.s32CurrentArray = SOUNDMESH_DATA_ARRAY_0;
  } else {
    g.s32CurrentArray = g.s32CurrentArray == SOUNDMESH_DATA_ARRAY_0 ? SOUNDMESH_DATA_ARRAY_1 : SOUNDMESH_DATA_ARRAY_0;
    S16(*depth)[ZRSHM_CELLS] = g.s32CurrentArray == 0 ? ZrShmGrid.s16Depth0 : ZrShmGrid.s16Depth1;
    S16(*bt)[ZRSHM_CELLS] = g.s32CurrentArray == 0 ? ZrShmGrid.s16BT0 : ZrShmGrid.s16BT1;
    for (int x = 0; x < ZRSHM_CELLS; ++x) {
      for (int y = 0; y < ZRSHM_CELLS; ++y) {
        // The value -1 marks an empty cell; the search for the shallowest depth passes over it.
        depth[x][y] = -1;
        bt[x][y] = -1;
      }
    }
  }
  // A full redraw moves the sequence number on by 10, a single new point by 1.
  g.u32SequenceNo += 10;
  ZrShmGrid.u32SequencyNo = g.u32SequenceNo;
  ZrShmGrid.s32CurrentArray = g.s32CurrentArray;
  ZrShmGrid.bValid = TRUE;
  ZrShmGrid.bSurfaceIsRawData = TRUE;
  ZrShmGrid.bValidBT = FALSE;
  U_MAPGENERATOR_vSetFrameCorners();
  S16* r = g.s16M2MRange;
  // Starts as an empty area, with the lower limits above the upper ones, so the first point drawn
  // sets all four. If nothing is drawn it stays empty.
  r[0] = 1024;
  r[1] = 0;
  r[2] = 1024;
  r[3] = 0;
  const double c = std::cos(g.dMapCenterLat * M_PI / 180.0);
  const double longHalf = 504 / (c * MAPGEN_M_PER_DEG);
  // The limit of 504 m each way keeps columns and rows between 2 and 1010, so blocks and ranges
  // stay inside the grid. A NaN position fails the comparisons and is skipped.
  auto inside = [&](double lat, double lon) {
    return g.dMapCenterLat - kRedrawLat <= lat && lat <= g.dMapCenterLat + kRedrawLat &&
           g.dMapCenterLong - longHalf <= lon && lon <= g.dMapCenterLong + longHalf;
  };
  S16(*depth)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  int column, row;
  if (bUseAllData && pdAddLat != nullptr) {
    for (S32 i = 0; i < s32AddIndex; ++i) {
      // Written as a negated test so that a NaN depth is skipped together with values of -0.1 and
      // below.
      if (!inside(pdAddLat[i], pdAddLong[i]) || !(pfAddDpt[i] > -0.1f)) continue;
      s_vCell(pdAddLat[i], pdAddLong[i], 506.5, &column, &row);
      s_vBlock(depth, column, row, pfAddDpt[i]);
      s_vWiden(column, row);
    }
  }
  for (S32 i = 0; pdActiveLogLat != nullptr && i < s32ActiveLogIndex; ++i) {
    if (!inside(pdActiveLogLat[i], pdActiveLogLong[i])) continue;
    s_vCell(pdActiveLogLat[i], pdActiveLogLong[i], 506.5, &column, &row);
    s_vBlock(depth, column, row, pfActiveLogDpt[i]);
    s_vWiden(column, row);
  }
  // After a full redraw the last change and the total change cover the same area.
  for (int i = 0; i < 4; ++i) {
    ZrShmGrid.s16UpdateRangeLast[i] = r[i];
    ZrShmGrid.s16UpdateRangeTotalInTile[i] = r[i];
  }
}

// Adds the newest log point to the current array without clearing or switching it, so it builds on
// what U_MAPGENERATOR_vDrawAllRawData has drawn.
void U_MAPGENERATOR_vDrawLatestRawData(double* pdActiveLogLat, double* pdActiveLogLong, float* pfActiveLogDpt,
                                       S32 s32ActiveLogIndex) {
  MapGenerator_Struct& g = MapGenerator;
  if (s32ActiveLogIndex <= 0 || pdActiveLogLat == nullptr) return;
  S32 i = s32ActiveLogIndex - 1;
  int column, row;
  s_vCell(pdActiveLogLat[i], pdActiveLogLong[i], 507.5, &column, &row);
  // Leaves before the sequence number changes, so a point too near the edge for its block causes
  // no update.
  if (column < 2 || column > 1012 || row < 2 || row > 1012) return;
  log_me("[%d]%s: shm raw data incremental ud, new data is in bounds", __LINE__, __func__);
  g.u32SequenceNo += 1;
  ZrShmGrid.u32SequencyNo = g.u32SequenceNo;
  ZrShmGrid.s32CurrentArray = g.s32CurrentArray;
  ZrShmGrid.bValid = TRUE;
  ZrShmGrid.bSurfaceIsRawData = TRUE;
  s_vWiden(column, row);
  // The last range covers this block alone, while the total takes the area gathered since the last
  // full redraw; s_vWiden must therefore run before the copy.
  ZrShmGrid.s16UpdateRangeLast[0] = static_cast<S16>(column - 1);
  ZrShmGrid.s16UpdateRangeLast[1] = static_cast<S16>(column + 2);
  ZrShmGrid.s16UpdateRangeLast[2] = static_cast<S16>(row - 1);
  ZrShmGrid.s16UpdateRangeLast[3] = static_cast<S16>(row + 2);
  for (int k = 0; k < 4; ++k) ZrShmGrid.s16UpdateRangeTotalInTile[k] = g.s16M2MRange[k];
  s_vBlock(g.s32CurrentArray == 0 ? ZrShmGrid.s16Depth0 : ZrShmGrid.s16Depth1, column, row, pfActiveLogDpt[i]);
}
