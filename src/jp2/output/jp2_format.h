// The output record: per component sizes, origins and the output channel map, the colour
// state in force, the sample byte order and the output stage's line buffers (the main
// memory). Held in the decoder record.
#pragma once

#include "base/types.h"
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

struct JP2_Wavelet_Decomp;

// The line source of one tile for the output stage. Per component: its reconstructed
// resolution and where its lines come from (the line-by-line inverse wavelet over its band
// buffers), with the last line taken, in sample units before the level shift.
struct JP2_Format_Plane {
  U32 x0 = 0, y0 = 0, width = 0, height = 0;
  U32 irreversible = 0;
  U32 narrow = 0;  // the 16-bit forms: short (5-3) and fixed (9-7) lines
  JP2_Wavelet_Decomp* wavelet = nullptr;
  S32* row = nullptr;     // the last line taken (5-3), or after rounding (9-7 on a scaled path)
  float* real = nullptr;  // the 9-7 line in sample units before rounding (colour transform)
  U32 fetched = 0;        // lines taken so far
  // The columns [from, to) and lines [top, bottom) of the plane that the output needs: the
  // region's where its lines go out as they are, every one where they are scaled. Lines
  // outside are still taken from the wavelet (it delivers them in order) but not kept.
  U32 from = 0, to = 0, top = 0, bottom = 0;
  float unit = 1.0f;      // 2^-(32 - R - G) (float form) or 2^-(12 - R) (fixed form): samples
                          // back to sample units
};

// Per output channel: its component, region, packing and the state of its delivery within
// the current tile.
struct JP2_Format_Channel {
  U32 component = 0;
  U64 region[4] = {0, 0, 0, 0};  // x0, x1, y0, y1 in the channel's output grid
  U32 bytes = 1;                 // W(d)
  U32 depth = 8;
  S64 low = 0, high = 0;  // clamp bounds
  S64 shift = 0;          // level shift (0 for a signed component)
  // Within a tile.
  U32 next = 0;       // next reconstructed line
  U32 received = 0;   // lines received
  U64 delivered = 0;  // rows delivered
  S64* store = nullptr;  // line store: r lines (reducing) or the previous line (enlarging)
};

// Per tile-component decode parameters of one tile.
struct JP2_Format_Params {
  U32 levels = 0;     // levels_to_decode L'
  U32 achieved = 1;   // a = 2^(NL - L')
  U32 remaining = 1;  // r = f / a
};

struct JP2_Format_Lines {
  U32 components = 0;
  JP2_Format_Plane* planes = nullptr;      // per component
  JP2_Format_Channel* channels = nullptr;  // per output channel
  JP2_Format_Params* params = nullptr;     // per component
  bool mct = false;                        // components 0-2 under the colour transform in this tile
  bool palette = false;
  U64 f = 1, e = 1;      // reduction and enlargement
  S64* values = nullptr;  // one line of values (widest plane)
  S64* row = nullptr;     // one scaled output row
  U8* packed = nullptr;   // one output row packed in W(d) bytes
};

// Serves one line of codestream component component of tile to the output channel named by
// the handle's output channel index: asks the abort callback (-51), takes the component's
// next reconstructed line (under the colour transform components 0-2 take theirs together
// and are transformed once all three have it), shifts its level and clamps it to the depth,
// reduces or enlarges it and hands it, packed and clipped, to the output callback. 0, the
// line source's error or the output callback's non-zero answer.
int JP2_Format_Decomp(JP2_Format_Lines* lines, JP2_Decomp* decomp, U32 tile, U32 component);
