// Fixed-point 4 x 4 matrices of the 3D renderer: 64-bit entries with 16 fraction bits (1.0 is
// 0x10000), points as row vectors (translation in m[3][0..2]), memory order equal to OpenGL's
// column-major order. Products keep the low 64 bits, sums wrap, shifts are arithmetic.
// Angles are 1/262144 of a turn (0x10000 = 90 degrees); sine and cosine have 30 fraction bits.
#pragma once

#include <cstdint>

#include "base/types.h"

typedef struct _tsMatrix {
  int64_t m[4][4];
} tsMatrix;

typedef struct {
  S32 sin;
  S32 cos;
} TrigRec;

// The first quadrant of the sine in 1/16384, step pi / 2046 (1025 entries).
extern const int16_t SinTab[1025];

void tsMatrix_Trig(S32 angle, TrigRec* t);
// The camera matrix: the centre added, turned about y by the yaw, then about x by the pitch.
// The roll has no effect.
void tsMatrix_Set(tsMatrix* mat, S32 yaw, S32 pitch, S32 roll, const S32* center);
void tsMatrix_Identity(tsMatrix* m);
// m0 = m2 acting first, then m1 (row vectors); m0 distinct from both.
void tsMatrix_Multiply(tsMatrix* m0, const tsMatrix* m1, const tsMatrix* m2);
// Perspective: full vertical field of view in degrees, width / height, near and far.
void tsMatrix_SetFOV(tsMatrix* m, float fov, float aspect, float zn, float zf);
void tsMatrix_Translatex(tsMatrix* m, S32 x, S32 y, S32 z);
void tsMatrix_ToFloat(float* dst, const tsMatrix* m);
void tsMatrix_ToFix(S32* dst, const tsMatrix* m);
