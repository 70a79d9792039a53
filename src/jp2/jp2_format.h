// The output record: per component sizes, origins and the output channel map, the colour
// state in force, the sample byte order and the output stage's line buffers (the main
// memory). Part of the decoder record.
#pragma once

#include "core/types.h"
#include "jp2/jp2_decompress.h"

struct JP2_Decomp;

// The colour description in force and the resolution boxes of the JP2 header.
struct JP2_Colour_State {
  S32 colour_space;  // JP2_COLOUR_* (without the palette's +1)
  U8* icc_profile;   // the stored profile (its block has room for a second copy)
  U32 icc_length;
  U32 icc_restricted;
  U32 icc_channels;
  JP2_LAB lab;
  U32 lab_defaults;  // the Lab values are to be derived from the component depths
  JP2_Resolution_Raw capture;
  JP2_Resolution_Raw display;
};

struct JP2_Format {
  U32 num_components;
  // Per component: size and origin in its own sample grid, output size at the current
  // reduction or enlargement.
  U32* comp_width;
  U32* comp_height;
  U32* comp_x0;
  U32* comp_y0;
  U32* out_width;
  U32* out_height;
  // Per output channel: the codestream component it delivers.
  U32* channel_map;
  // The channels of the image as the palette expands them (allocated).
  JP2_Channel_Description* channels;
  U32 num_channels;
  JP2_Colour_State colour;
  S32 byte_order;         // requested order of 2- and 4-byte samples
  S32 native_byte_order;  // the machine's
  U32 mct;                // some tile uses the multiple-component transform
  // Main memory: the line buffer and, with the transform, three more.
  U32* line_buffer;
  U32* mct_buffers[3];
  U32 line_words;  // 32-bit words of each line buffer
};

int JP2_Format_Decomp_Get_Initial_Requirements(U64* size, U16 components);
// Lays out the record and its seven per-component arrays in area; *used the bytes taken.
// The channel map starts as the identity.
int JP2_Format_Decomp_Set_Initial_Memory(JP2_Decomp* decomp, void* area, U64* used, U16 components);
// Checks the image for the output stage and reports the size of its line buffers: -6,
// -12, -15 for a multiple-component transform over unfit components, -13 for an image
// offset outside the first tile. Also makes the machine's byte order the requested one.
int JP2_Format_Decomp_Get_Main_Requirements(JP2_Decomp* decomp, U64* size);
int JP2_Format_Decomp_Set_Main_Memory(JP2_Decomp* decomp, void* block, U64* used);
