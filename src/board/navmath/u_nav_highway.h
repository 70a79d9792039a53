// Cutting segments to what a view shows: the intersection parameter of two lines, the clip of
// a segment to a square box, and for the perspective highway view (the flat chart seen from
// an eye above and behind the boat) the projection of a ground point into the view and the
// clip of a ground segment to the part of the ground that is in view. Coordinates are Mercator
// metres relative to the view centre. Pure functions.
//
// Highway view geometry, in metres of the rotated view frame (x right, y ahead), from the eye
// offset E: the eye at (0, -E); the near corners at (-(E / 4), -(E / 2)) and (E / 4, -(E / 2));
// the far corners at (-(E x 2220 / 1024), E x 3415 / 1024) and (E x 2220 / 1024, E x 3415 / 1024).
// The visible ground is the wedge from the eye through the corners, beyond the near line.
#pragma once

#include "base/types.h"
#include "base/types.h"
#include "engine/gr/gr_context.h"

// The result for parallel lines.
constexpr S32 U_NAV_PARALLEL = 0x7FFFFFFF;

// Where the line through pt1 and pt2 meets the line through pt3 and pt4, as the parameter
// along pt1 to pt2 in 16.16 (0 = pt1, 65536 = pt2), limited to the S32 range; U_NAV_PARALLEL
// for parallel lines. *ps32CrossProduct (when given) receives the cross product
// (x2 - x1)(y4 - y3) - (y2 - y1)(x4 - x3), limited to the S32 range.
S32 U_NAV_s32LineSegmentIntersection(POINT pt1, POINT pt2, POINT pt3, POINT pt4, S32* ps32CrossProduct);

// In place: clips the segment to the square box where x and y lie within the two limits. The
// ends move just inside the box. A segment wholly outside ends on the box's border: callers
// test visibility first.
void U_NAV_vClipLineToBox(POINT* ppt0, POINT* ppt1, S32 nLowerLimit, S32 nUpperLimit);

// In place: projects a ground point at nAltitude below the view plane into highway view pixels
// (nPixelsPerMMM: pixels per metre x 2^20). A point at or behind the eye gives (0, 0).
void U_NAV_vConvertMMToHighwayViewPixel(POINT* pPoint, S32 nAltitude, GP_ROTCONTEXT* pRotContext,
                                        POINT* pCenterOffset, S32 nPixelsPerMMM, S32 nEyeOffsetMM);

// In place: cuts a ground segment to the visible ground; FALSE when none of it is visible.
BOOLEAN U_NAV_bClipLineToHighwayView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM);
