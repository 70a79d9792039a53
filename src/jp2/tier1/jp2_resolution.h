// The resolutions of a tile-component (index 0 the lowest) with their geometry: bounds,
// band bounds, precinct partition and code-block size. Reference-grid steps and every
// quantity that can pass 32 bits (NL may be 32) are computed in 64 bits.
#pragma once

#include "base/types.h"

struct JP2_Memory;
struct JP2_Image;
struct JP2_Tile;
struct JP2_Precinct;

// Band slots of a resolution's band bounds.
constexpr U32 JP2_BAND_LL = 0;
constexpr U32 JP2_BAND_HL = 1;
constexpr U32 JP2_BAND_LH = 2;
constexpr U32 JP2_BAND_HH = 3;

struct JP2_Resolution {
  U32 ppx, ppy;            // precinct exponents
  U32 nprec_w, nprec_h;    // precincts across and down
  U32 cb_w_exp, cb_h_exp;  // code-block exponents of this resolution
  U64 step_x, step_y;      // precinct spacing on the reference grid: xrsiz x 2^(ppx + NL - r)
  U32 trx0, try0, trx1, try1;
  U32 band_x0[4], band_y0[4], band_x1[4], band_y1[4];  // by slot JP2_BAND_*
  U32 num_bands;           // 1 at resolution 0 (slot LL), else 3 (slots HL, LH, HH)
  void* band_buffers[3];   // the band buffers while the tile is decoded
  U32 next_precinct;       // precinct counter of the position-driven progressions
  JP2_Precinct* precincts; // nprec_w x nprec_h, null when there is none
};

// The band slot of band b (0 to num_bands - 1) of resolution r.
U32 JP2_Resolution_Band_Slot(U32 r, U32 b);
// Precincts of a resolution, nprec_w x nprec_h.
U64 JP2_Resolution_Num_Precincts(const JP2_Resolution* resolution);

// Makes the num_levels + 1 resolutions of component of tile with their geometry (nothing
// below them yet). 0, or -1 (*resolutions then null).
int JP2_Resolution_Array_New(JP2_Resolution** resolutions, JP2_Memory* memory, const JP2_Image* image,
                             const JP2_Tile* tile, U32 component);
int JP2_Resolution_Array_Delete(JP2_Resolution** resolutions, JP2_Memory* memory);
