// 16.16 fixed-point maths for three-dimensional vectors: sine and cosine of an angle in
// degrees, square root, vector length and the normalised cross product. Pure functions.
#pragma once

#include <array>

#include "board/navmath/u_sine_series.h"
#include "base/types.h"

// A signed 32-bit value with 16 fraction bits (65536 = 1.0); angles are degrees in this form.
typedef S32 FIXED_POINT;

constexpr FIXED_POINT FIXED_POINT_ONE = 65536;

typedef struct tag_POINT_3D {
  FIXED_POINT x;
  FIXED_POINT y;
  FIXED_POINT z;
} POINT_3D;
typedef POINT_3D VECTOR_3D;

// Entry i = round(65536 x sin(i / 16 degrees)), i = 0..1440: a sixteenth of a degree a step.
inline constexpr std::array<FIXED_POINT, 1441> fpnSinLookupTable = U_SINE_aScaledTable<1441>(16);
static_assert(fpnSinLookupTable[720] == 46341 && fpnSinLookupTable[1440] == 65536);

// The sine; the angle is rounded to the nearest sixteenth of a degree.
FIXED_POINT U_FIXED_POINT_fpnSin(FIXED_POINT fpnAngle);
// The sine of the angle plus 90 degrees.
FIXED_POINT U_FIXED_POINT_fpnCos(FIXED_POINT fpnAngle);
// The square root with 8 significant fraction bits; 0 for values below 1 (raw).
FIXED_POINT U_FIXED_POINT_fpnSqrt(FIXED_POINT fpnA);
// The length of the vector (limited to the largest FIXED_POINT).
FIXED_POINT U_FIXED_POINT_fpnVectorLength(VECTOR_3D* pv3);
// L x R scaled to length 1; a zero cross product is left as it is.
void U_FIXED_POINT_vNormalizedCrossProduct(VECTOR_3D* pv3Result, VECTOR_3D* pv3L, VECTOR_3D* pv3R);
