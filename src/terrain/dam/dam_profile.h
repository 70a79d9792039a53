// Depth profiles along a polyline and contour requests: resampling a polyline evenly (float and
// fixed point), heights of the samples from the tiles they cross (loaded for the call and
// released again), and the contour request, which prepares the tiles of a rectangle and
// produces no lines.
#pragma once

#include "base/types.h"
#include "terrain/dam/dam_dataset.h"
#include "terrain/dam/dam_types.h"

// The Z of a sample no tile gives a value for.
constexpr S32 DAM_PROFILE_NO_VALUE = 0x1000000;
constexpr int DAM_PROFILE_MAX_TILES = 64;
constexpr int DAM_CONTOUR_MAX_TILES = 16;

// The height grid of a contour request: cell kind 4 means s32 cells.
struct DamHeightGrid {
  S32 first;
  S32 width;
  S32 height;
  S32* cells;
  U8 kind;
};

// 0, or -1 when a work array cannot be had. Segments of zero length are passed over; a line of
// zero length gives every sample at its first point.
int InterpPolyLine(const float* xIn, const float* yIn, int n, float* xOut, float* yOut, int m);
int InterpPolyLine_Fix(const S32* xIn, const S32* yIn, int n, S32* xOut, S32* yOut, int m);
// One fixed-point Z per point (dataset coordinates): 0 outside the dataset, 0x1000000 where the
// tile has no value; stops at a tile that cannot be loaded.
void DatasetMgr_GetZProfile(DatasetMgr* mgr, const float* xs, const float* ys, int count, S32* z);
// World coordinates. Mode 0: floats (value / 8, no value -99999.0) in the slots; mode 2: 16.16;
// other modes: eighths. 1, or 0 when a work array cannot be had.
int GetZProfile(const double* xs, const double* ys, int n, int m, int mode, S32* z, double* sampleX, double* sampleY);
// 0 done (also without tiles), -11 a tile cannot be loaded.
int DatasetMgr_GetContourLines(DatasetMgr* mgr, const U8* bounds40);
int GetContourLines(const DamRect* rect, const DamHeightGrid* wanted, S32 unused, S32 interval, S32 levels, U8* output,
                    S32 capacity, DamHeightGrid* grid);
