// One band of one precinct: the precinct's part of the band on the band grid, its code-blocks,
// the two tag trees of the packet headers and the quantisation fields.
#pragma once

#include "base/types.h"
#include "jp2/tier1/jp2_tag.h"

struct JP2_Memory;
struct JP2_Resolution;
struct JP2_Precinct;
struct JP2_Block_Array;

struct JP2_Band {
  U32 ncb_w, ncb_h;        // code-blocks across and down (0 when the part is empty)
  U32 mag_bits;            // magnitude bit-planes of the band
  U32* incl_layer;         // per code-block: the layer that first included it (before that, a lower bound of it)
  U32* num_bitplanes;      // per code-block: mag_bits less its zero bit-planes (read as S32: negative for a
                           // background code-block under a region-of-interest shift)
  JP2_Block_Array* blocks; // null when the band part has no code-block
  U32 x0, y0, x1, y1;      // the precinct's part of the band
  U32 cb_grid_x0, cb_grid_y0;  // x0, y0 rounded down to the code-block grid
  JP2_Tag_Tree incl_tree;
  JP2_Tag_Tree zbp_tree;
  float step, scaled_step;
  S32 step_q28, scaled_step_q28;
};

// Makes the bands of a precinct of resolution (1 or 3) with their parts and code-block
// counts, and the per-code-block incl_layer and num_bitplanes words of all of them, cleared,
// in one block. The block arrays are made by the caller. 0, or -1 (*bands then null).
int JP2_Band_Array_New(JP2_Band** bands, JP2_Memory* memory, const JP2_Resolution* resolution,
                       const JP2_Precinct* precinct);
// Frees every band's block array and tag-tree tables, then the bands. The first failing free
// is returned and stops the release.
int JP2_Band_Array_Delete(JP2_Band** bands, JP2_Memory* memory, U32 num_bands);
// Code-blocks of a band part.
U32 JP2_Band_Num_Blocks(const JP2_Band* band);
