// The TLM marker segments of the main header: per Ztlm the tile index and the length of
// each tile-part they list.
#pragma once

#include "base/types.h"

struct JP2_Cache;
struct JP2_Decomp;
struct JP2_Memory;

constexpr U32 JP2_TLM_SLOTS = 256;

struct JP2_TLM_Marker {
  U32 count;
  U16* tile_index;  // count entries
  U32* length;      // count entries
};

struct JP2_TLM_Marker_Array {
  JP2_TLM_Marker* markers[JP2_TLM_SLOTS];  // one per Ztlm, null where none was read
  U32 num_markers;                         // largest Ztlm + 1
  JP2_Memory* memory;
};

// An empty array. 0 or -1.
int JP2_TLM_Marker_Array_New(JP2_TLM_Marker_Array** array, JP2_Memory* memory);
// Frees every record and the array; clears *array. The first failing free is returned.
int JP2_TLM_Marker_Array_Delete(JP2_TLM_Marker_Array** array);
U32 JP2_TLM_Marker_Array_Get_Num_Markers(const JP2_TLM_Marker_Array* array);
// Reads the body of a TLM segment of length ltlm whose Ztlm byte is at position. -19 for a
// length below 6, a Ztlm read before or a Ttlm size of 3; -50 when the segment's bytes are
// not all there; -1 when the record cannot be allocated. A segment without a whole entry is
// ignored.
int JP2_TLM_Marker_Array_Read_and_Add_Marker(JP2_TLM_Marker_Array* array, JP2_Cache* cache, U32 position, U16 ltlm);

// Reads the tile-parts listed by the TLM segments, in order of Ztlm and entry, from position
// (the first tile-part): a tile-part of a wanted tile is read with its packets
// (JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets), one of another tile is passed over by
// its length without a byte of it being read. 0; -19 when an entry names a tile beyond the
// image, a wanted tile-part's header cannot be read or is not that tile's, its SOT length
// differs from the entry's, or a length would lead back or beyond the 32-bit input; -1 when
// an allocation fails.
int JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(JP2_TLM_Marker_Array* array, U32 position,
                                                            JP2_Decomp* decomp);
