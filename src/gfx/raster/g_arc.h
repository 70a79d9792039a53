// One-colour circular arcs on a BITMAP. Angles are degrees counted counterclockwise from the
// positive x axis; coordinates are logical (y up). The arc is stepped like the corners of the
// rounded box outline and cut, octant by octant, at the start and end angles.
#pragma once

#include "base/g_types.h"

// What one 45-degree octant of an arc draws (octant k covers k x 45 to k x 45 + 45 degrees).
typedef enum tag_ARC_CONDITIONS {
  NO_PART = 0,
  STARTS_HERE = 1,
  ENTIRELY_FILLED = 2,
  ENDS_HERE = 3,
  ALL_HERE = 4,
  STARTS_ENDS_HERE = 5,
} ARC_CONDITIONS;

// The arc from fStartAngle counterclockwise to fEndAngle, radius u32Radius, clipped. A negative
// (or not-a-number) angle, radius 0, or a radius whose double does not fit a positive S32 (2^30
// or more) draws nothing; angles of 360 or more are reduced by whole turns.
void G_ARC_vDraw(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Radius, float fStartAngle, float fEndAngle);

// Writes (x, y) with the clipped put when the condition holds for the test value: always for
// ENTIRELY_FILLED; test >= start_test for STARTS_HERE; test <= end_test for ENDS_HERE; both for
// ALL_HERE; either for STARTS_ENDS_HERE; never for NO_PART.
void arc_plot(BITMAP* pDest, S32 x, S32 y, S32 test_var, ARC_CONDITIONS type, COLOR color, S32 start_test,
              S32 end_test);
