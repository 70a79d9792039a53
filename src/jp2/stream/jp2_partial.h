// Decoding a region: the caller's region turned into one region per output channel and one
// on the reference grid, the tiles that meet it read, and every wanted tile rebuilt
// tile-component by tile-component (code-blocks decoded and dequantised, the inverse wavelet
// over the levels to reconstruct, the inverse multiple-component transform), then its lines
// level-shifted and clamped, reduced by averaging or enlarged by interpolation, packed and
// handed to the output callback as runs clipped to the channel's region, in the order of the
// reference grid's rows (at each row every channel with a line there, in channel order).
#pragma once

#include "base/types.h"

struct JP2_Decomp;

// Decodes columns x0 to x1 - 1 and rows y0 to y1 - 1 of the output grid of codestream
// component 0 at the current reduction or enlargement (x0 = x1 and y0 = y1: the whole image).
// A reduction beyond a tile-component's levels (or of a palette image, whose indices are
// never taken from a lower resolution) reconstructs what the levels allow and averages the
// rest; components 0-2 under the colour transform share one factor. 0; -67 for a region
// empty in some channel; -1 when memory runs out; -51 when the abort callback stops it; -19
// for a colour transform over components of different kernels; the output callback's own
// non-zero answer; the reading's and code-block decoder's errors. A wanted tile none of whose
// tile-parts could be read ends the decode, after the tiles before it were delivered, with the
// error that stopped its reading; a tile for which the codestream holds no tile-part at all
// delivers nothing and is no error.
int JP2_Partial_Decoding_Region(JP2_Decomp* decomp, U32 x0, U32 x1, U32 y0, U32 y1);
