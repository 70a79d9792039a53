/*
 * Gives heights along a polyline and answers contour requests. GetZProfile moves world points to
 * dataset coordinates, resamples them through InterpPolyLine when the two counts differ, and hands
 * the samples to DatasetMgr_GetZProfile, which walks them tile by tile; the raw eighths are then
 * converted in place for the chosen mode. GetContourLines passes its rectangle, relative to the
 * dataset origin, to DatasetMgr_GetContourLines, which loads and releases the tiles. Both work on
 * the open dataset in gDatasetMgr and release only tiles they loaded themselves.
 */
#include "terrain/dam/dam_profile.h"

#include <cmath>
#include <cstring>

#include "core/service/h_memory.h"
#include "terrain/dam/dam_query.h"
#include "terrain/dam/dam_tile.h"

namespace {

void* s_pvAlloc(S64 bytes) {
  // The size is checked in 64 bits before it is narrowed: 0x40000000 elements of 4 bytes are
  // 0x100000000 bytes, which would become 0 as a U32.
  if (bytes <= 0 || bytes > static_cast<S64>(H_MEMORY_MAX_BLOCK)) return nullptr;
  return H_MEMORY_pvMallocNoWait(static_cast<U32>(bytes));
}

void s_vFree(void* p) {
  if (p != nullptr) H_MEMORY_vFree(p);
}

U32 s_ulISqrt(U32 v) {
  // The loops settle any rounding of the floating-point root to the floor: 24 gives 4, 25 gives 5.
  // Squares are taken in 64 bits because 65536 * 65536 does not fit 32.
  U32 r = static_cast<U32>(std::sqrt(static_cast<double>(v)));
  while (static_cast<U64>(r) * r > v) r--;
  while (static_cast<U64>(r + 1) * (r + 1) <= v) r++;
  return r;
}

// The segment of sample target t: from segment i on, the next while t lies beyond it or it has
// no length (never past the last segment).
template <typename T>
int s_nSegment(const T* c, int n, int i, T t) {
  while (i < n - 2 && (t > c[i + 1] || c[i + 1] == c[i])) i++;
  return i;
}

}  // namespace

int InterpPolyLine(const float* xIn, const float* yIn, int n, float* xOut, float* yOut, int m) {
  if (n < 1 || m < 1) return 0;
  xOut[0] = xIn[0];
  yOut[0] = yIn[0];
  // Both ends are copied, so they carry no rounding and are set even when the work array fails.
  // With m of 1 both writes hit the same slot and the last point stays.
  xOut[m - 1] = xIn[n - 1];
  yOut[m - 1] = yIn[n - 1];
  if (m <= 2) return 0;
  float* c = static_cast<float*>(s_pvAlloc(static_cast<S64>(n) * 4));
  if (c == nullptr) return -1;
  // c[k] is the line's length up to point k. Points (0,0), (3,4), (3,10) give 0, 5, 11; with m of
  // 3 the middle sample has t = 5.5, falls in segment 1 and lands on (3, 4.5).
  c[0] = 0;
  for (int k = 1; k < n; k++) {
    const float dx = xIn[k] - xIn[k - 1], dy = yIn[k] - yIn[k - 1];
    c[k] = c[k - 1] + std::sqrt(dx * dx + dy * dy);
  }
  const float length = c[n - 1];
  int i = 0;
  for (int j = 1; j <= m - 2; j++) {
    if (n < 2 || length == 0) {
      xOut[j] = xIn[0];
      yOut[j] = yIn[0];
      continue;
    }
    const float t = length / static_cast<float>(m - 1) * static_cast<float>(j);
    // Targets grow with j, so the search goes on from the last segment found instead of starting
    // over.
    i = s_nSegment(c, n, i, t);
    const float seg = c[i + 1] - c[i];
    // Only the last segment can still have no length here; without this test the next step would
    // divide by zero.
    if (seg == 0) {
      xOut[j] = xIn[i];
      yOut[j] = yIn[i];
      continue;
    }
    const float r = 1.0f / seg;
    xOut[j] = xIn[i] + (r * (xIn[i + 1] - xIn[i])) * (t - c[i]);
    yOut[j] = yIn[i] + (r * (yIn[i + 1] - yIn[i])) * (t - c[i]);
  }
  s_vFree(c);
  return 0;
}

int InterpPolyLine_Fix(const S32* xIn, const S32* yIn, int n, S32* xOut, S32* yOut, int m) {
  if (n < 1 || m < 1) return 0;
  xOut[0] = xIn[0];
  yOut[0] = yIn[0];
  xOut[m - 1] = xIn[n - 1];
  yOut[m - 1] = yIn[n - 1];
  if (m <= 2) return 0;
  S32* c = static_cast<S32*>(s_pvAlloc(static_cast<S64>(n) * 4));
  if (c == nullptr) return -1;
  c[0] = 0;
  for (int k = 1; k < n; k++) {
    // Unsigned arithmetic squares a negative step correctly: -3 wraps to 0xFFFFFFFD, whose square
    // is 9 in 32 bits. The sum is exact for segments shorter than 65536 units.
    const U32 dx = static_cast<U32>(xIn[k] - xIn[k - 1]), dy = static_cast<U32>(yIn[k] - yIn[k - 1]);
    c[k] = c[k - 1] + static_cast<S32>(s_ulISqrt(dx * dx + dy * dy));
  }
  const S32 length = c[n - 1];
  int i = 0;
  for (int j = 1; j <= m - 2; j++) {
    if (n < 2 || length == 0) {
      xOut[j] = xIn[0];
      yOut[j] = yIn[0];
      continue;
    }
    // Multiplying in 64 bits before dividing keeps the rounding error from growing with j: length
    // 100 and m of 4 give 33 and 66.
    const S32 t = static_cast<S32>(static_cast<S64>(length) * j / (m - 1));
    i = s_nSegment(c, n, i, t);
    const S32 seg = c[i + 1] - c[i];
    if (seg == 0) {
      xOut[j] = xIn[i];
      yOut[j] = yIn[i];
      continue;
    }
    xOut[j] = xIn[i] + static_cast<S32>(static_cast<S64>(xIn[i + 1] - xIn[i]) * (t - c[i]) / seg);
    yOut[j] = yIn[i] + static_cast<S32>(static_cast<S64>(yIn[i + 1] - yIn[i]) * (t - c[i]) / seg);
  }
  s_vFree(c);
  return 0;
}

void DatasetMgr_GetZProfile(DatasetMgr* mgr, const float* xs, const float* ys, int count, S32* z) {
  S32 list[DAM_PROFILE_MAX_TILES];
  int listed = 0;
  S32 i = 0;
  while (i < count) {
    const double pos[2] = {xs[i], ys[i]};
    const S32 tile = DatasetMgr_FindTileByPos(mgr, pos);
    if (tile < 0) {
      z[i++] = 0;
      continue;
    }
    // A tile that is already loaded is used as it is and stays off the list, so the final loop
    // leaves it loaded.
    if (mgr->tileObjects[tile] == nullptr) {
      if (listed == DAM_PROFILE_MAX_TILES) {
        DatasetMgr_ReleaseTile(mgr, list[0]);  // kept when a stage is in use
        std::memmove(list, list + 1, sizeof(S32) * (DAM_PROFILE_MAX_TILES - 1));
        listed--;
      }
      // Leaving here keeps the remaining slots of z as the caller filled them; the tiles on the
      // list are still released below.
      if (!DatasetMgr_LoadTile(mgr, tile)) break;
      list[listed++] = tile;
    }
    const S32 before = i;
    // One call takes as many samples in a row as this tile answers and moves i to the first one it
    // does not.
    DamTile_GetZProfile(mgr->tileObjects[tile], xs, ys, &i, count, z);
    if (i == before) z[i++] = DAM_PROFILE_NO_VALUE;  // no value here: go on with the next sample
  }
  for (int k = 0; k < listed; k++) DatasetMgr_ReleaseTile(mgr, list[k]);
}

int GetZProfile(const double* xs, const double* ys, int n, int m, int mode, S32* z, double* sampleX, double* sampleY) {
  if (n < 1 || m < 1 || xs == nullptr || ys == nullptr || z == nullptr) return 0;
  float* xIn = static_cast<float*>(s_pvAlloc(static_cast<S64>(n) * 4));
  float* yIn = static_cast<float*>(s_pvAlloc(static_cast<S64>(n) * 4));
  float* xOut = static_cast<float*>(s_pvAlloc(static_cast<S64>(m) * 4));
  float* yOut = static_cast<float*>(s_pvAlloc(static_cast<S64>(m) * 4));
  auto release = [&] {
    s_vFree(xIn);
    s_vFree(yIn);
    s_vFree(xOut);
    s_vFree(yOut);
  };
  if (xIn == nullptr || yIn == nullptr || xOut == nullptr || yOut == nullptr) {
    release();
    return 0;
  }
  // The origin is taken off in double before narrowing: a float near 4,500,000 has steps of 0.5,
  // while smaller offsets keep finer ones.
  const double ox = gDatasetMgr.header.originX, oy = gDatasetMgr.header.originY;
  for (int k = 0; k < n; k++) {
    xIn[k] = static_cast<float>(xs[k] - ox);
    yIn[k] = static_cast<float>(ys[k] - oy);
  }
  if (m == n) {
    std::memcpy(xOut, xIn, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(yOut, yIn, sizeof(float) * static_cast<size_t>(n));
  } else if (InterpPolyLine(xIn, yIn, n, xOut, yOut, m) != 0) {
    release();
    return 0;
  }
  if (sampleX != nullptr && sampleY != nullptr) {
    for (int k = 0; k < m; k++) {
      sampleX[k] = static_cast<double>(xOut[k]) + ox;
      sampleY[k] = static_cast<double>(yOut[k]) + oy;
    }
  }
  // Samples a failed tile load leaves behind have no value.
  for (int k = 0; k < m; k++) z[k] = DAM_PROFILE_NO_VALUE;
  DatasetMgr_GetZProfile(&gDatasetMgr, xOut, yOut, m, z);
  for (int k = 0; k < m; k++) {
    // A raw 20 is 2.5: mode 0 stores the bits of the float 2.5 in the S32 slot, mode 2 stores 20
    // << 13 = 163840, which is 2.5 * 65536. The no-value mark is kept out of the shift because
    // 0x1000000 << 13 leaves 0 in 32 bits and would read as a height.
    if (mode == 0) {
      const float f = z[k] == DAM_PROFILE_NO_VALUE ? -99999.0f : static_cast<float>(z[k]) / 8.0f;
      std::memcpy(&z[k], &f, 4);
    } else if (mode == 2 && z[k] != DAM_PROFILE_NO_VALUE) {
      z[k] = static_cast<S32>(static_cast<U32>(z[k]) << 13);
    }
  }
  release();
  return 1;
}

int DatasetMgr_GetContourLines(DatasetMgr* mgr, const U8* bounds40) {
  S32 tiles[DAM_CONTOUR_MAX_TILES];
  bool loadedHere[DAM_CONTOUR_MAX_TILES] = {};
  const S32 n = DatasetMgr_GetTilesInRect(mgr, bounds40, 1, tiles, DAM_CONTOUR_MAX_TILES);
  if (n <= 0) return 0;
  int result = 0;
  for (S32 k = 0; k < n; k++) {
    if (mgr->tileObjects[tiles[k]] != nullptr) continue;
    if (!DatasetMgr_LoadTile(mgr, tiles[k])) {
      result = -11;
      break;
    }
    // Set only after a load succeeds, so a failure part way still releases just the tiles this
    // call loaded.
    loadedHere[k] = true;
  }
  for (S32 k = 0; k < n; k++) {
    if (loadedHere[k]) DatasetMgr_ReleaseTile(mgr, tiles[k]);
  }
  return result;
}

int GetContourLines(const DamRect* rect, const DamHeightGrid* wanted, S32 unused, S32 interval, S32 levels, U8* output,
                    S32 capacity, DamHeightGrid* grid) {
  (void)unused;
  (void)interval;
  (void)levels;
  (void)capacity;
  if (rect == nullptr || wanted == nullptr) return 0;
  DamHeightGrid own{};
  DamHeightGrid* use = grid;
  if (use == nullptr) {
    own.width = wanted->width;
    own.height = wanted->height;
    own.kind = 4;
    // With a side that is not positive the cells stay null, and the request answers 0 without
    // touching a tile.
    if (own.width > 0 && own.height > 0)
      own.cells = static_cast<S32*>(s_pvAlloc(static_cast<S64>(own.width) * own.height * 4));
    use = &own;
  } else if (use->width != wanted->width || use->height != wanted->height || use->kind != 4) {
    return 0;
  }
  U8* ownOutput = nullptr;
  if (output == nullptr) {
    ownOutput = static_cast<U8*>(s_pvAlloc(0x60000));
    if (ownOutput == nullptr) {
      s_vFree(own.cells);
      return 0;
    }
  }
  int result = 0;
  if (use->cells != nullptr) {
    U8 bounds[40] = {};
    const double v[4] = {rect->west - gDatasetMgr.header.originX, rect->south - gDatasetMgr.header.originY,
                         rect->east - gDatasetMgr.header.originX, rect->north - gDatasetMgr.header.originY};
    std::memcpy(bounds + 8, v, sizeof v);
    result = DatasetMgr_GetContourLines(&gDatasetMgr, bounds) == 0 ? 1 : 0;
  }
  s_vFree(ownOutput);
  // own.cells is null when the caller brought a grid, so the caller's cells are not freed here.
  s_vFree(own.cells);
  return result;
}
