// The precincts of one resolution of a tile-component, row by row, each with its bands and,
// per layer, where its packet header starts and whether its packet has been read.
#pragma once

#include "base/types.h"

struct JP2_Memory;
struct JP2_Tile;
struct JP2_Resolution;
struct JP2_Band;

struct JP2_Precinct {
  U64 px0, py0, px1, py1;  // bounds on the resolution grid (px1, py1 may pass 32 bits)
  U32 empty;               // 1 when the precinct does not meet the resolution
  JP2_Band* bands;         // num_bands of the resolution
  U32* header_start;       // per layer: input offset of the packet header
  U32* processed;          // per layer: 1 once the packet has been read
  U32 blocks_decoded;      // code-blocks of the precinct that tier 1 decoded in this decode
};

// Makes the precincts of resolution (nprec_w x nprec_h of them, at least one) with their
// bounds, and the per-layer words of all of them, cleared, in one block. 0 or -1 (*precincts
// then null).
int JP2_Precinct_Array_New(JP2_Precinct** precincts, JP2_Memory* memory, const JP2_Tile* tile,
                           const JP2_Resolution* resolution);
// Frees the precincts and their per-layer words (not their bands).
int JP2_Precinct_Array_Delete(JP2_Precinct** precincts, JP2_Memory* memory);
U32 JP2_Precinct_Array_Get_Processed(const JP2_Precinct* precinct, U32 layer);
int JP2_Precinct_Array_Set_Processed(JP2_Precinct* precinct, U32 layer);
// Twice the code-blocks of the first band, at least 10.
U32 JP2_Precinct_Array_Approx_Packet_Header_Size(const JP2_Precinct* precinct);
