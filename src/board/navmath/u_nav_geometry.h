// Integer navigation geometry: sine and cosine by whole degrees, rotation by the chart engine's
// rotation context, the conversions from Mercator metres (relative to a view centre) to chart
// and radar pixels, a distance threshold test without square roots, the chart scale factor by
// latitude and heading arithmetic in whole degrees. Pure functions, callable from any thread.
//
// Shifts right (>>) round towards minus infinity; divisions truncate towards zero. Products
// are taken wide enough for any S32 input, and results are limited to the S32 range.
#pragma once

#include "base/types.h"
#include "base/types.h"
#include "engine/gr/gr_context.h"

// The index of the highest set bit of |nVal| (0 for 0 and 1).
S32 U_NAV_nIntLog2(S32 nVal);
S32 U_NAV_nIntLog2_S64(S64 nVal);

// Sine and cosine of a whole-degree angle, scaled by 65536, for any angle.
S32 U_NAV_nIntSin(S32 nAngle);
S32 U_NAV_nIntCos(S32 nAngle);

// Rotation by the context's IntCosAngle c and IntSinAngle s (scaled by 1024):
// x' = (c x - s y + 512) >> 10, y' = (c y + s x + 512) >> 10. The two points may be the same.
void U_NAV_vRotatePoint(const GP_ROTCONTEXT* pRotInfo, POINT* pptBefore, POINT* pptAfter);
// The same rotation on 64-bit coordinates (the converters rotate scaled-up metres).
void U_NAV_vRotatePoint64(const GP_ROTCONTEXT* pRotInfo, S64* ps64X, S64* ps64Y);

// Metres relative to the view centre to chart pixels, in place: rotated when a context is
// given (null: not rotated), scaled by nPixelsPerMMM (pixels per metre x 2^20) with rounding
// to the nearest pixel, and moved by the centre offset.
void U_NAV_vConvertMMToPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                             S32 nPixelsPerMMM);
void U_NAV_vConvertMMToPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset, S32 nPixelsPerMMM);

// The same for the radar views with a float scale in pixels per metre, truncating.
void U_NAV_vConvertMMToRadarPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                                  float fPixelsPerMMM);
void U_NAV_vConvertMMToRadarPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset, float fPixelsPerMMM);

// Whether the vector ptMM (metres) is no longer than nThresholdMM.
BOOLEAN U_NAV_bDistanceLessThanOrEqual(POINT ptMM, S32 nThresholdMM);

// The chart scale factor (Mercator metres per kilometre) at a Mercator latitude coordinate.
U16 U_NAV_u16ScalingMMPerKm(S32 nLatMM);

// nHeading1 - nHeading2 in -179..180 degrees.
S16 U_NAV_nHeadingDiff(U16 nHeading1, U16 nHeading2);
// nHeading + nOffset in 0..359 degrees.
U16 U_NAV_nHeadingSum(U16 nHeading, S16 nOffset);
