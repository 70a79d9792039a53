// Decoding a region: the caller's region turned into one region per output channel, the
// tiles that meet it read, and every wanted tile rebuilt tile-component by tile-component
// (code-blocks decoded and dequantised into the tile-component's plane, the inverse wavelet
// over the levels to decode, the inverse multiple-component transform, level shift and
// clamp), then its lines handed to the output callback as runs clipped to the channel's
// region.
#pragma once

#include "core/types.h"

struct JP2_Decomp;

// Decodes columns x0 to x1 - 1 and rows y0 to y1 - 1 of the output grid of codestream
// component 0 (x0 = x1 and y0 = y1: the whole image). 0; -67 for a region empty in some
// channel; -1 when memory runs out; -51 when the abort callback stops it; -35 for scaling
// this decoder does not do (enlargement, reduction beyond a component's levels); the output
// callback's own non-zero answer; the reading's and code-block decoder's errors.
int JP2_Partial_Decoding_Region(JP2_Decomp* decomp, U32 x0, U32 x1, U32 y0, U32 y1);
