// Drawing only part of an IMAGE32: the pixels inside a swept sector (the value fill of a round
// gauge), or on one side of a straight line. Streams and blends are those of g_image32.h.
//
// Sweep geometry, for anchor (ax, ay) and direction d: the angle 0 points left from the anchor;
// with d > 0 the angle grows toward the bottom (quarter 0 the lower-left quarter, 1 lower-right,
// 2 upper-right, 3 upper-left), with d <= 0 toward the top (0 upper-left, 1 upper-right,
// 2 lower-right, 3 lower-left). The quarter of the start angle is drawn whole, the quarters
// between whole, and the quarter of the end angle on the swept side of the line from the anchor
// to the end point; so the sweep is cut only at its end angle.
//
// The sweep is module state rewritten by every G_IMAGE32_vPutCondition call: one thread at a
// time (the gauges draw on the view task).
#pragma once

#include "gfx/image/g_image_types.h"

// The image with its lower-left pixel at pptLowerLeft, keeping the pixels inside the sweep from
// fStartAngle to fEndAngle (degrees) of radius u32Radius around archor. Pixel records are drawn
// only at x <= 1023 and y <= 599 (as unsigned values: the screen, whatever the bitmap), with the
// shift blend; runs get the shift blend of their pixel record, alpha 255 included.
void G_IMAGE32_vPutCondition(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U32 u32Radius,
                             float fStartAngle, float fEndAngle, const POINT* archor, S32 direction);

// Whether the bitmap pixel (nX, nY) lies inside the sweep of the last G_IMAGE32_vPutCondition
// call. archor1 and archor are both the anchor (archor is read); the radius is not read.
BOOLEAN G_IMAGE32_Valid(PIXEL nX, PIXEL nY, const POINT* archor1, const POINT* archor, S32 direction,
                        U32 u32Radius);

// The image keeping the pixels on one side of the line through pptCenter at u32RotatedAngle
// degrees: for 1 to 180 degrees those left of the centre and below the line, for any other angle
// those left of the centre or above the line. Exact blend, clipped per pixel.
void G_IMAGE32_PART_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, const POINT* pptCenter,
                         U32 u32RotatedAngle);
