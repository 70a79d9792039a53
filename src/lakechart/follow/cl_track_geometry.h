// Contour track geometry: a traced contour (a dense polyline of world points) shifted sideways
// by the contour offset, cleared of the loops the shift makes inside bends, smoothed and
// resampled to evenly spaced points. Polylines are library-heap arrays; every operation that
// rebuilds one frees the old array and stores the new one through the caller's pointer.
#pragma once

#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_grid.h"

// What the offset operation reads and writes of a contour-follow request.
struct CL_OFFSET_TRACK {
  DPOINT* source;  // the traced polyline (not owned here)
  int nSource;
  double offset;   // world units; positive to the right of the direction of travel
  int window;      // knot-search window in points
  int smooth;      // smoothing level
  DPOINT* track;   // the offset polyline (library heap; null when empty)
  int nTrack;
};

DPOINT CL_POINTtoDPOINT(S32 x, S32 y);
// Each coordinate rounded half away from zero.
CL_POINT DPOINTtoCL_POINT(const DPOINT* point);
// Builds the offset polyline, then removes its knots and smooths it. 0 when the heap cannot
// hold the new polyline (the previous one is kept).
int OffsetTrackPoints(CL_OFFSET_TRACK* context);
int RemoveKnots(int count, DPOINT** points, double offset, int window);
int SmoothTrackLine(int count, DPOINT** points, int level);
// The number of points produced (0 for no input or fewer than one point wanted: the array is
// then left as it was).
int ReSampleToOriginalSpacing(int count, DPOINT** points, int wanted);
int IntersectLines(const DPOINT* p1, const DPOINT* p2, const double* angle1, const DPOINT* p3, const DPOINT* p4,
                   const double* angle2, DPOINT* crossing);
void AddNewTrackPoint(double x, double y, int* count, DPOINT* points);
