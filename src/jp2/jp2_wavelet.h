// The inverse wavelet transform of a tile-component: the reversible 5-3 filter with integer
// lifting and the irreversible 9-7 filter with its four lifting steps, each with symmetric
// extension at both ends and the rule for a signal of one sample. The 9-7 normalisation (K
// on low-pass, 1/K on high-pass samples) is not applied here: the dequantiser has folded it
// into the step of every band.
//
// A line holds the coefficients of one resolution in split order: the low-pass samples
// first, then the high-pass ones. Its samples sit at reference coordinates first to
// first + n - 1 of the resolution; even coordinates are low-pass.
#pragma once

#include "core/types.h"

// Rebuilds line (n samples, split order) in place; scratch holds n samples.
void JP2_Wavelet_Inverse_53(S32* line, U32 n, U32 first, S32* scratch);
void JP2_Wavelet_Inverse_97(float* line, U32 n, U32 first, float* scratch);

// One synthesis level on a plane of stride samples a row: the region of width x height at
// its top-left, whose four bands lie in split order (LL top-left, HL top-right, LH bottom-left,
// HH bottom-right), becomes the interleaved resolution. x0 and y0 are the resolution's
// origin. scratch holds max(width, height) samples, column the same.
void JP2_Wavelet_Synthesis_53(S32* plane, U64 stride, U32 width, U32 height, U32 x0, U32 y0, S32* scratch, S32* column);
void JP2_Wavelet_Synthesis_97(float* plane, U64 stride, U32 width, U32 height, U32 x0, U32 y0, float* scratch,
                              float* column);
