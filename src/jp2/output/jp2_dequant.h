// Dequantisation: the quantisation step and the magnitude bit-planes of every band, computed
// before the packet headers of a tile are read (the headers need the bit-planes), and the
// conversion of each decoded code-block into the numeric form of its tile-component.
#pragma once

#include "base/types.h"

struct JP2_Image;
struct JP2_Tile;
struct JP2_Band;

// step_q28 of a band without quantisation: 1.0 with 28 fraction bits.
constexpr S32 JP2_STEP_Q28_ONE = 0x10000000;

// Fills step, step_q28 and mag_bits of every band of every precinct of the tile (whose
// resolution-to-block arrays exist). Band b of the quantisation values counts LL, then HL,
// LH and HH of each resolution in turn. With scalar derived quantisation the exponents and
// mantissas of the higher bands are derived from the first and written into the
// tile-component. -19 when a derived exponent falls below 0, when a tile-component without
// derivation has fewer values than its 3 x NL + 1 bands, or when a band would have no
// magnitude bit-plane; 0 otherwise. A step of 8 or more saturates step_q28.
int JP2_Dequant_Calculate_Step_Sizes(const JP2_Image* image, JP2_Tile* tile);

// Converts a decoded code-block of width x height in place: coefficients is the coefficient
// word of sample (0, 0) in the code-block work area (whose layout the code-block decoder
// states); every word of its ceil(height / 4) stripes is rewritten, the rows below height in
// the last stripe included. Let m be the magnitude and s = roi_shift. 5-3 kernel
// (irreversible 0): m >= 2^s is brought down by s, the word becomes +-m. 9-7 kernel: D = 2m,
// plus 1 for a non-zero m when last_plane says the last pass was on bit-plane 0, D >> s when
// m >= 2^s; the float form (short_form 0) stores float(+-D) x (scaled_step x 2^31) (v x
// 2^(32 - R - G)), the fixed form +-round(D x scaled_step x 2^13) (v x 2^(14 - R - G) x the
// band buffer's factor, which makes it v x 2^(12 - R); the product in double precision,
// bounded before its conversion, its low 32 bits kept). 0.
int JP2_Dequant_Block(JP2_Band* band, U32 width, U32 height, U32* coefficients, U32 irreversible, U32 roi_shift,
                      U32 short_form, U32 last_plane);
