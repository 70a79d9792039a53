// One-colour circle outlines and filled circles on a BITMAP, by integer midpoint stepping on a
// doubled grid: a circle of diameter D has the pixel radius D / 2 (rounded down) on its axes.
// Coordinates are logical (y up).
//
// A diameter whose S32 value is negative draws nothing, and one above 4 x
// (pixels_wide_full_screen + pixels_high_full_screen) is limited to that value before stepping:
// around a centre on the bitmap every outline point of such a circle already lies beyond the
// edges, so the pixels drawn are the same, and the stepping stays bounded by the bitmap.
#pragma once

#include "base/g_types.h"

// Outline; points beyond the bitmap's edges are moved onto the edges (0 .. pixels_wide - 1,
// 0 .. pixels_high - 1) and then put clipped. Diameter 0 and 1 write the centre only.
void G_CIRCLE_vDraw(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter);
// Outline; points outside the clip rectangle are dropped.
void G_CIRCLE_vDrawWithNoBound(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter);
// Filled disc of horizontal lines.
void G_CIRCLE_vDrawFilled(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter);
