// Dequantisation: the quantisation step and the magnitude bit-planes of every band, computed
// before the packet headers of a tile are read (the headers need the bit-planes).
#pragma once

#include "core/types.h"

struct JP2_Image;
struct JP2_Tile;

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
