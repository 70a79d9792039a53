// The decoder handle and its creation.
#pragma once

#include "base/types.h"
#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_file.h"

struct JP2_Memory;
struct JP2_Read_Data;
struct JP2_Cache;
struct JP2_Read_Bits;
struct JP2_Image;
struct JP2_Format;
struct JP2_Write;
struct JP2_Scale;

// What the last decode (JP2_Decompress_Region) did, for tools and tests: the code-blocks tier
// 1 decoded, the precincts they lie in, and the inverse wavelet levels run, each summed over
// every tile-component of the decode.
struct JP2_Decode_Counts {
  U64 code_blocks;
  U64 precincts;
  U64 wavelet_levels;
};

// First word of every live decoder handle.
constexpr U32 JP2_DECOMP_MAGIC = 67890;

struct JP2_Decomp {
  U32 magic;
  JP2_Memory* memory;
  JP2_Read_Data* read_data;
  JP2_Cache* cache;
  JP2_Read_Bits* bits;
  JP2_Image* image;
  JP2_Format* format;  // these three lie in the handle's own block
  JP2_Write* writer;
  JP2_Scale* scale;
  JP2_Callback_Abort abort_callback;
  JP2_Callback_Param abort_param;
  U32 codestream_position;  // where the codestream (SOC) starts
  U32 first_tile_part;      // position of the first SOT
  // The JP2 boxes.
  JP2_Meta_Data xml;
  JP2_Meta_Data ip;
  JP2_Meta_Data uuid;
  JP2_Meta_Data uinf;
  JP2_Meta_Data com;  // COM segments of the main header
  JP2_CSpec_List cspec;
  JP2_Palette* palette;  // one block, null without a palette box
  JP2_Cmap_Entry* cmap;
  U32 cmap_count;
  U32 has_cmap;
  JP2_Cdef_Entry* cdef;
  U32 cdef_count;
  U32 has_cdef;
  // The last top-level box read, where the walk after the codestream resumes: its start
  // (of a short header), its length (0: to the end of the input) and whether the walk
  // after the codestream has been made.
  U32 last_box_offset;
  U32 last_box_length;
  U32 additional_boxes_read;
  S16 output_component;
  U8* scratch;  // data of the last metadata getter call
  JP2_Decode_Counts counts;  // of the last decode, cleared when a decode starts
};

// Creates the handle in one block sized by the initial requirements (the number of
// components is read from the input), with its image, lists and default properties.
// 0 or an error (*decomp then null, nothing left allocated).
int JP2_Decomp_New(JP2_Decomp** decomp, JP2_Cache* cache, JP2_Read_Data* read_data, JP2_Read_Bits* bits,
                   JP2_Memory* memory);
// 0 for a live handle; -4 for null or a first word other than the magic.
int JP2_Decomp_Check_Handle_and_Timeout(const JP2_Decomp* decomp);
// Recognises the input and finds where its codestream starts: 0 for a raw codestream, the
// contents of the contiguous codestream box of a JP2 file.
int JP2_Decomp_Read_To_Codestream_Box(JP2_Decomp* decomp, U32* start);
S16 JP2_Decomp_Get_Output_Component_Index(const JP2_Decomp* decomp);
int JP2_Decomp_Set_Output_Component_Index(JP2_Decomp* decomp, S16 index);
// Asks the abort callback, when one is set, about a line of tile: -51 when it says stop.
int JP2_Decomp_Check_Abort(const JP2_Decomp* decomp, U32 tile);

// Reading the tile-parts of a decode: every tile-part header, and the packet headers of the
// tiles marked wanted (for each tile-component only the resolutions up to its
// levels_to_decode, and no more than its levels less the image's read_discard, are needed;
// finer ones are still read where the order may put them before needed ones: a POC, the
// layer-major order with more than one layer, PCRL and CPRL). Where the order puts them
// last, a tile's reading ends after the last packet it needs, and its arrays hold no
// precincts for the finer resolutions. After it, every code-block of the resolutions read
// knows per layer its passes, its bytes and where they lie.
//
// One tile-part: reads its header (the tile-part starts at position; *next receives where
// the next one starts, 0 when unknown or when it runs to EOC). For a wanted tile, makes the
// tile's arrays and step sizes at its first tile-part, then runs the passes of its
// progression (one per POC entry) until the tile-part's packets are used up or the passes
// are complete. A packet that fails ends the pass; the tile's next tile-part goes on from
// there. Returns 0; the header's error when the header cannot be read (its packets are then
// not read); -19 when the step sizes cannot be computed (the tile's arrays are freed
// again); -1 when an allocation fails. The first header or step-size error of a tile is kept
// in its read_error, a header error before the tile index is known in the image's.
int JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(JP2_Decomp* decomp, U32 position, U32* next);
// Every tile-part in stream order from position: goes on at the next tile-part while one is
// known, lies beyond the current one and does not hold EOC. A tile-part that cannot be read
// contributes nothing. 0, or -1 when an allocation fails.
int JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(JP2_Decomp* decomp, U32 position);
// The reading of a decode on the tiles' wanted flags and levels_to_decode as they stand,
// after the reset: through the TLM index when the main header had TLM segments (the
// tile-parts of tiles not wanted are not opened) and, when that fails for a reason other than
// memory, after another reset by reading every tile-part in stream order. When a later
// tile-part brings a POC to a tile whose reading ended early, the whole reading is done
// again, every tile with all its resolutions. 0, or -1.
int JP2_Decomp_Read_Tile_Parts(JP2_Decomp* decomp);
// A whole reading: returns to the state Start left (JP2_Image_Decomp_Reset_Decoding_Handle),
// marks the tiles whose wanted entry is not 0 (every tile when wanted is null), gives every
// tile-component levels_to_decode and reads the tile-parts. -4 for a handle that is not a
// decoder, else as JP2_Decomp_Read_Tile_Parts or the reset.
int JP2_Decomp_Read_For_Tiles(JP2_Decomp* decomp, const U8* wanted, U8 levels_to_decode);
