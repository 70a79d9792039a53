// Packet headers: which code-blocks of a precinct a layer includes, their zero bit-planes at
// first inclusion, their new coding passes, Lblock and the length of each codeword segment.
#pragma once

#include "base/types.h"

struct JP2_Memory;
struct JP2_Precinct;
struct JP2_Read_Bits;

// Longest codeword segment length field a record can hold, in bits.
constexpr U32 JP2_MAX_LENGTH_BITS = 32;
// Most coding passes a code-block record can count.
constexpr U32 JP2_MAX_PASSES = 255;

// Decodes the header of the packet of layer layer (of num_layers) of precinct, whose
// resolution has num_bands bands, with the reader on its first byte; afterwards the reader
// stands on the first byte after the header (and its EPH). An empty precinct reads nothing.
// At layer 0 the tag trees are set up and the block arrays reset; after the last layer the
// trees' tables are freed.
// 0; -50 when a header bit cannot be read (the input or the tile-part ends, or a marker
// cuts the header); -19 for a header the records cannot hold: a segment beyond the
// code-block's segments, more than 255 passes, a length field wider than 32 bits, more zero
// bit-planes than the band's magnitude bits plus the tile-component's region-of-interest
// shift, a length sum beyond 32 bits; -1 when a tag tree cannot be
// allocated. On an error in the code-blocks the band's block array is reset.
int JP2_Packet_Decode_Header(JP2_Precinct* precinct, JP2_Memory* memory, U32 num_bands, U32 layer, U32 termall,
                             U32 bypass, U32 roi_shift, U32 use_sop, U32 use_eph, U32 num_layers, JP2_Read_Bits* reader);
// The number of new coding passes (1 to 164) from its codeword: 0 or the reader's error.
int JP2_Packet_Read_Num_Passes(JP2_Read_Bits* reader, U32* passes);
