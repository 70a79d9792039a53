// The decoder handle and its creation.
#pragma once

#include "core/types.h"
#include "jp2/jp2_decompress.h"
#include "jp2/jp2_file.h"

struct JP2_Memory;
struct JP2_Read_Data;
struct JP2_Cache;
struct JP2_Read_Bits;
struct JP2_Image;
struct JP2_Format;
struct JP2_Write;
struct JP2_Scale;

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
