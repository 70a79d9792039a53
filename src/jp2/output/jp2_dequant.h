// Dequantisation: the quantisation step and the magnitude bit-planes of every band, computed
// before the packet headers of a tile are read (the headers need the bit-planes), and the
// conversion of each decoded code-block into the numeric form of its tile-component.
#pragma once

#include "base/types.h"

struct JP2_Image;
struct JP2_Tile;
struct JP2_Band;
struct JP2_Component;

// step_q28 of a band without quantisation: 1.0 with 28 fraction bits.
constexpr S32 JP2_STEP_Q28_ONE = 0x10000000;

// The 16-bit fixed form of the 9-7 kernel, one scale for the dequantiser, the band buffers and
// the output stage. A band's step makes D x step = v x 2^(1 - G - R) for a coefficient of value
// v in sample units (G the guard bits, R the component's depth, D = 2m or 2m + 1); the
// dequantiser multiplies D x scaled_step by 2^JP2_DEQUANT_FIXED_PRODUCT_SHIFT, the band buffer
// folds 2^JP2_Dequant_Fixed_Factor_Exponent(R, G) into scaled_step, and the form then holds
// v x 2^JP2_Dequant_Fixed_Exponent(R) whatever the guard bits, which the output stage divides
// out.
constexpr int JP2_DEQUANT_FIXED_PRODUCT_SHIFT = 13;

// The deepest reconstruction the fixed form serves. The lifting runs without the K scaling (the
// band factors carry K per dimension and level instead), so the lowest band of L levels holds
// K^(2L) x its value: 7.9 at five levels, 12.1 at six. With the lifting's overshoot (up to
// about 1.6 over the sample range measured on natural images) five levels stay within the
// form's four bits of headroom; six wrap (the fault of 16-bit decodes of six- and seven-level
// 9-7 streams), and a smaller scale for them leaves too few fraction bits to stay within one
// sample unit at 8 bits. Deeper reconstructions take the float form.
constexpr U32 JP2_DEQUANT_FIXED_MAX_LEVELS = 5;

// The most guard bits the fixed form serves. A band of Mb = G + exponent - 1 magnitude
// bit-planes signals up to 2^(G + gain - 1) times the sample range (gain 0 for LL, 1 for HL
// and LH, 2 for HH), 2^(11 + G + gain) in the form: with more than two guard bits an HH
// coefficient the stream may carry passes 16 bits, so such streams take the float form.
constexpr U32 JP2_DEQUANT_FIXED_MAX_GUARD_BITS = 2;

// The deepest magnitude bit-planes (Mb = G + exponent - 1) of any band that the 5-3 short form
// serves: its coefficients are held in 16-bit integers.
constexpr U32 JP2_DEQUANT_SHORT_MAX_BITS = 15;

// E of the fixed form v x 2^E at depth R: 12 - R, four bits of headroom above a range of 2^R.
int JP2_Dequant_Fixed_Exponent(U32 depth);

// The power of two the band buffer folds into a band's scaled step for the fixed form at depth
// R with G guard bits: E - (1 - G - R) - JP2_DEQUANT_FIXED_PRODUCT_SHIFT, that is G - 2.
int JP2_Dequant_Fixed_Factor_Exponent(U32 depth, U32 guard);

// Whether a 9-7 tile-component of the depth (unsigned) with the guard bits, reconstructed
// through `levels` levels, takes the 16-bit fixed form: depth 1 to 16, levels up to
// JP2_DEQUANT_FIXED_MAX_LEVELS and guard bits up to JP2_DEQUANT_FIXED_MAX_GUARD_BITS.
bool JP2_Dequant_Fixed_Form_Serves(U32 depth, U32 levels, U32 guard);

// The most magnitude bit-planes any band of the tile-component can hold, G + exponent - 1 over
// its 3 x NL + 1 bands (derived exponents counted as derived); 0 without quantisation values.
U32 JP2_Dequant_Max_Magnitude_Bits(const JP2_Component* component);

// Fills step, step_q28 and mag_bits of every band of every precinct of the tile (whose
// resolution-to-block arrays exist). Band b of the quantisation values counts LL, then HL,
// LH and HH of each resolution in turn. With scalar derived quantisation the exponents and
// mantissas of the higher bands are derived from the first and written into the
// tile-component. -19 when a derived exponent falls below 0, when a tile-component without
// derivation has fewer values than its 3 x NL + 1 bands, or when a band would have no
// magnitude bit-plane; 0 otherwise. A step of 8 or more saturates step_q28.
int JP2_Dequant_Calculate_Step_Sizes(const JP2_Image* image, JP2_Tile* tile);

// Converts a decoded code-block of width x height in place: coefficients is the coefficient
// of sample (0, 0) in the code-block work area (whose layout the code-block decoder states);
// every coefficient of its ceil(height / 4) stripes is rewritten, the rows below height in
// the last stripe included. Let m be the magnitude and s = roi_shift. 5-3 kernel
// (irreversible 0): m >= 2^s is brought down by s, the word becomes +-m. 9-7 kernel: D = 2m,
// plus 1 for a non-zero m when last_plane says the last pass was on bit-plane 0, D >> s when
// m >= 2^s; the float form (short_form 0) stores float(+-D) x (scaled_step x 2^31) (v x
// 2^(32 - R - G)), the fixed form +-round(D x scaled_step x 2^13) (scaled_step carries the
// band buffer's factor, which makes it v x 2^JP2_Dequant_Fixed_Exponent(R); the product in
// double precision, bounded before its conversion, its low 32 bits kept). 0.
int JP2_Dequant_Block(JP2_Band* band, U32 width, U32 height, U32* coefficients, U32 irreversible, U32 roi_shift,
                      U32 short_form, U32 last_plane);
