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

#include "base/types.h"
#include "jp2/stream/jp2_common.h"  // JP2_Wavelet_Level: a level's geometry and pipeline state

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

// Q16 constants of the 9-7 lifting steps in the 16-bit fixed form.
constexpr S32 JP2_WAVELET_FIXED_DELTA = 29066;
constexpr S32 JP2_WAVELET_FIXED_GAMMA = 57862;
constexpr S32 JP2_WAVELET_FIXED_BETA = -3472;
constexpr S32 JP2_WAVELET_FIXED_ALPHA = -103949;

// One fixed-form lifting update: x - (((a + b) x k + 0x8000) >> 16), rounding half up (also for
// negative sums), stored as a 16-bit integer. The sum and product are formed in 64 bits, so
// wild coefficients wrap in the stored sample instead of overflowing the arithmetic.
inline S16 JP2_Wavelet_Fixed_Update(S32 x, S32 a, S32 b, S32 k) {
  S64 product = (static_cast<S64>(a) + b) * k + 0x8000;
  return static_cast<S16>(static_cast<S64>(x) - (product >> 16));
}

// The same update of 16-bit samples in 16-bit pieces, so that loops of it vectorise. Only
// bits 16 to 31 of the product reach the stored sample, and with the sum s = a + b as
// sh x 2^16 + sl (sl its low 16 bits, sh 0 or -1 by its sign) and k as kh x 2^16 + kl they are
// (sl x kl + 0x8000) >> 16 (the high half of sl x kl, plus 1 when its low half has its top bit
// set) + sl x kh + sh x kl, modulo 2^16 (sh x kl being 0 or -kl).
struct JP2_Wavelet_Fixed_Factor {
  U16 low, high;  // kl and kh
};
constexpr JP2_Wavelet_Fixed_Factor JP2_Wavelet_Fixed_Split(S32 k) {
  return {static_cast<U16>(static_cast<U32>(k)), static_cast<U16>(static_cast<U32>(k) >> 16)};
}
inline S16 JP2_Wavelet_Fixed_Update_16(S16 x, S16 a, S16 b, JP2_Wavelet_Fixed_Factor k) {
  U16 sl = static_cast<U16>(static_cast<U16>(a) + static_cast<U16>(b));
  // The sign of a + b: that of sl, turned over when sl overflowed (a and b of one sign, sl of
  // the other); 0xFFFF when negative, else 0.
  U16 ua = static_cast<U16>(a), ub = static_cast<U16>(b);
  U16 sh = static_cast<U16>(static_cast<S16>(sl ^ ((ua ^ sl) & (ub ^ sl))) >> 15);
  U16 high = static_cast<U16>((static_cast<U32>(sl) * k.low) >> 16);
  U16 low = static_cast<U16>(static_cast<U32>(sl) * k.low);
  // (The products in 32 unsigned bits: two U16 operands multiply as int, which 0xFFFF x 0xFFFF
  // overflows.)
  U16 update = static_cast<U16>(high + (low >> 15) + static_cast<U16>(static_cast<U32>(sl) * k.high) - (sh & k.low));
  return static_cast<S16>(static_cast<U16>(static_cast<U16>(x) - update));
}

// One row of a level from its low-pass line (low_columns samples) and high-pass line
// (high_columns samples) into out (low_columns + high_columns samples): low-pass samples at
// the even absolute positions, high-pass ones at the odd positions, so with x0_odd set the row
// starts with a high-pass sample. A row of one sample is the low-pass sample, or the high-pass
// one halved (rounded towards zero in the integer forms, as the reference decoder does). An
// absent (null) line where two are needed writes nothing. The lines are only read. The fixed
// form lifts in the level's scratch row when it has one (the lines copied there in split
// order, each step over a run of samples of one kind), else on out.
//   Long: 32-bit samples, 5-3 steps.      Short: 16-bit samples, 5-3 steps.
//   Float: 32-bit floats, 9-7 steps.      Fixed: 16-bit samples, 9-7 steps in Q16.
// Sums are formed in 64 bits; the 16-bit forms store each result as 16 bits.
void JP2_Wavelet_Synthesis_Horizontal_Long(const JP2_Wavelet_Level* level, const S32* low, const S32* high, S32* out);
void JP2_Wavelet_Synthesis_Horizontal_Short(const JP2_Wavelet_Level* level, const S16* low, const S16* high, S16* out);
void JP2_Wavelet_Synthesis_Horizontal_Float(const JP2_Wavelet_Level* level, const float* low, const float* high,
                                            float* out);
void JP2_Wavelet_Synthesis_Horizontal_Fixed(const JP2_Wavelet_Level* level, const S16* low, const S16* high, S16* out);

struct JP2_Decomp;
struct JP2_Memory;

// Numeric forms of a tile-component's reconstruction.
constexpr U32 JP2_WAVELET_LONG = 0;   // 5-3, 32-bit integers
constexpr U32 JP2_WAVELET_SHORT = 1;  // 5-3, 16-bit integers
constexpr U32 JP2_WAVELET_FLOAT = 2;  // 9-7, 32-bit floats
constexpr U32 JP2_WAVELET_FIXED = 3;  // 9-7, 16-bit Q16 lifting

// The line-by-line inverse wavelet of one tile-component: level n (0 the finest) produces
// resolution NL - n from the next coarser level's lines (or the LL band buffer of resolution
// 0) and the band buffers of its own resolution, pulling every input line once and in order.
// The rows a level keeps are bounded by its width, never by the tile's height.
struct JP2_Wavelet_Decomp {
  JP2_Decomp* handle;
  U32 tile_index;
  U32 component_index;
  U32 lines_delivered;
  JP2_Wavelet_Level* levels;  // NL + 1 records
  U32 num_levels;             // NL
  U32 first_level;            // the level that produces the wanted resolution
  U32 form;                   // JP2_WAVELET_*
  // The last line delivered holds line_columns samples from column line_first of the wanted
  // resolution (counted from its left edge) on.
  U32 line_first;
  U32 line_columns;
};

// Builds the object for component of tile from its transform and wide_arith and its
// levels_to_decode (at most NL), with every level's rows over the columns the image's decode
// region needs. The tile's band buffers feed it.
// 0, or -1 (nothing left allocated, *wavelet null).
int JP2_Wavelet_Decomp_New(JP2_Wavelet_Decomp** wavelet, JP2_Memory* memory, JP2_Decomp* decomp, U32 tile,
                           U32 component);
int JP2_Wavelet_Decomp_Delete(JP2_Wavelet_Decomp** wavelet, JP2_Memory* memory);
// The next line of the wanted resolution (from the LL band buffer when no level is
// synthesised), valid until the next call, its columns in line_first and line_columns; null once its rows are delivered and for lines the
// band buffers leave out. 0, or a band buffer's error.
int JP2_Wavelet_Decomp_Next_Line(JP2_Wavelet_Decomp* wavelet, void** line);
// The next output line of level n; null when the level has no columns or no rows left. 0, or
// a band buffer's error.
int JP2_Wavelet_Synthesis_Next_Line(JP2_Wavelet_Decomp* wavelet, U32 level, void** line);
