// The JPEG 2000 decoder's interface. A caller starts a decoder on an input (a JP2 file or a
// raw JPEG 2000 Part 1 codestream) that it exposes through a read callback, reads image
// properties and metadata, sets the output callback and the decoding options as properties
// and ends the decoder. All memory comes from the caller's allocate and free callbacks, all
// input from the read callback; the decoder keeps no global state, runs in the calling
// thread and one handle serves one thread at a time.
//
// Every function returns 0 on success, a negative result code on failure and, for the
// metadata data getters, 10 when a box or segment holds fewer bytes than it claims.
#pragma once

#include <cstdint>

#include "base/types.h"

// The decoder handle: an opaque record whose first 32-bit word is the magic 67890.
struct JP2_Decomp;
typedef JP2_Decomp* JP2_Decomp_Handle;

// A value registered with a callback and handed back to it; wide enough for a pointer.
typedef std::intptr_t JP2_Callback_Param;

// allocate: a block of size bytes, null on failure.
typedef void* (*JP2_Callback_Malloc)(S32 size, JP2_Callback_Param param);
// free: 0 on success; another value is passed up as an error.
typedef S32 (*JP2_Callback_Free)(void* block, JP2_Callback_Param param);
// read: copies up to count bytes from input offset into destination and returns how many
// it delivered (0 at or beyond the end; fewer than count marks the end of the input).
typedef U32 (*JP2_Callback_Read)(U8* destination, U32 offset, U32 count, JP2_Callback_Param param);
// output: one run of count consecutive samples of one output channel on one row; 0 to go on.
typedef S32 (*JP2_Callback_Output)(const void* samples, S16 channel, U32 row, U32 column, U32 count,
                                   JP2_Callback_Param param);
// abort: asked once for every component line produced; non-zero stops decoding with -51.
typedef S32 (*JP2_Callback_Abort)(JP2_Callback_Param param, void* opaque, U32 tile);

// Result codes.
constexpr int JP2_OK = 0;
constexpr int JP2_TRUNCATED = 10;
constexpr int JP2_ERR_MEMORY = -1;
constexpr int JP2_ERR_SHORT_READ = -2;
constexpr int JP2_ERR_HANDLE = -4;
constexpr int JP2_ERR_NULL_POINTER = -5;
constexpr int JP2_ERR_COMPONENT_COUNT = -6;
constexpr int JP2_ERR_COMPONENT_INDEX = -7;
constexpr int JP2_ERR_VALUE = -8;
constexpr int JP2_ERR_PROPERTY = -9;
constexpr int JP2_ERR_MCT_DEPTH = -12;
constexpr int JP2_ERR_IMAGE_OFFSET = -13;
constexpr int JP2_ERR_COLOUR_SPACE = -14;
constexpr int JP2_ERR_MCT_SUBSAMPLING = -15;
constexpr int JP2_ERR_TILE_INDEX = -16;
constexpr int JP2_ERR_RESOLUTION_INDEX = -17;
constexpr int JP2_ERR_CODESTREAM = -19;
constexpr int JP2_ERR_READ_ONLY = -22;
constexpr int JP2_ERR_NOT_AVAILABLE = -26;
constexpr int JP2_ERR_NO_READ_CALLBACK = -30;
constexpr int JP2_ERR_UNSUPPORTED = -35;
constexpr int JP2_ERR_SCALE = -40;
constexpr int JP2_ERR_RESOLUTION_UNIT = -42;
constexpr int JP2_ERR_RESOLUTION_KIND = -43;
constexpr int JP2_ERR_INPUT_ENDED = -50;
constexpr int JP2_ERR_ABORTED = -51;
constexpr int JP2_ERR_META_INDEX = -54;
constexpr int JP2_ERR_CSPEC_INDEX = -55;
constexpr int JP2_ERR_ICC = -56;
constexpr int JP2_ERR_CMAP_WITHOUT_PCLR = -59;
constexpr int JP2_ERR_PCLR_WITHOUT_CMAP = -61;
constexpr int JP2_ERR_CMAP = -62;
constexpr int JP2_ERR_CDEF = -63;
constexpr int JP2_ERR_EMPTY_REGION = -67;
constexpr int JP2_ERR_INTERNAL = -100;
constexpr int JP2_ERR_RES_BOX = -999;

// Property numbers of GetProp and SetProp.
constexpr S32 JP2_PROP_WIDTH = 1;        // component: output width at the current scale
constexpr S32 JP2_PROP_HEIGHT = 2;       // component: output height
constexpr S32 JP2_PROP_COMPONENTS = 3;   // Csiz
constexpr S32 JP2_PROP_BIT_DEPTH = 4;    // component
constexpr S32 JP2_PROP_SIGNED = 5;       // component
constexpr S32 JP2_PROP_TILE_WIDTH = 6;   // XTsiz
constexpr S32 JP2_PROP_TILE_HEIGHT = 7;  // YTsiz
constexpr S32 JP2_PROP_TILES = 8;        // number of tiles
constexpr S32 JP2_PROP_IS_JP2 = 9;       // 1 for a JP2 file, 0 for a raw codestream
constexpr S32 JP2_PROP_XSIZ = 10;
constexpr S32 JP2_PROP_YSIZ = 11;
constexpr S32 JP2_PROP_XOSIZ = 12;
constexpr S32 JP2_PROP_YOSIZ = 13;
constexpr S32 JP2_PROP_XTOSIZ = 14;
constexpr S32 JP2_PROP_YTOSIZ = 15;
constexpr S32 JP2_PROP_WIDE_ARITH = 16;    // 32-bit samples for every tile-component
constexpr S32 JP2_PROP_COLOUR_SPACE = 20;  // code below, plus 1 with a palette
constexpr S32 JP2_PROP_BYTE_ORDER = 21;    // 0 little-endian, 1 big-endian samples
constexpr S32 JP2_PROP_REDUCTION = 23;     // set only: 1 or a power of two
constexpr S32 JP2_PROP_ENLARGEMENT = 24;   // set only: 1 or a power of two up to 32
constexpr S32 JP2_PROP_CACHE = 25;         // set only: 0 no cache, else the block cache
constexpr S32 JP2_PROP_OUTPUT_CALLBACK = 50;
constexpr S32 JP2_PROP_OUTPUT_PARAM = 51;
constexpr S32 JP2_PROP_ABORT_CALLBACK = 52;
constexpr S32 JP2_PROP_ABORT_PARAM = 53;
constexpr S32 JP2_PROP_MARKERS = 60;       // tile: 1 SOP may be used, + 2 EPH used
constexpr S32 JP2_PROP_PROGRESSION = 61;   // tile: 0 LRCP .. 4 CPRL
constexpr S32 JP2_PROP_LAYERS = 62;        // tile
constexpr S32 JP2_PROP_GUARD_BITS = 70;    // tile-component
constexpr S32 JP2_PROP_REVERSIBLE = 71;    // tile-component: 1 for the 5-3 wavelet
constexpr S32 JP2_PROP_LEVELS = 72;        // tile-component: decomposition levels
constexpr S32 JP2_PROP_BLOCK_WIDTH = 73;   // tile-component: 2^xcb
constexpr S32 JP2_PROP_BLOCK_HEIGHT = 74;  // tile-component: 2^ycb
constexpr S32 JP2_PROP_BLOCK_STYLE = 75;   // tile-component: code-block style bits

// Colour space codes.
constexpr S32 JP2_COLOUR_GREY = 10;
constexpr S32 JP2_COLOUR_SRGB = 20;
constexpr S32 JP2_COLOUR_SYCC = 30;
constexpr S32 JP2_COLOUR_ICC = 40;
constexpr S32 JP2_COLOUR_CMYK = 50;
constexpr S32 JP2_COLOUR_CIELAB = 60;

// Channel types of the channel descriptions.
constexpr U32 JP2_CHANNEL_COLOUR = 0;
constexpr U32 JP2_CHANNEL_OPACITY = 1;
constexpr U32 JP2_CHANNEL_PREMULTIPLIED = 2;
constexpr U32 JP2_CHANNEL_UNSPECIFIED = 65535;

// The palette of the JP2 header: entries[column][entry], columns in the order of the output
// channels they serve.
struct JP2_Palette {
  U32 num_entries;  // NE
  U32 num_columns;  // NPC
  U8* depth;        // per column: bits per entry
  U8* is_signed;    // per column: 1 for signed entries
  U32** entries;    // per column: NE values
};

// One channel of the image as the palette expands it.
struct JP2_Channel_Description {
  U32 type;         // JP2_CHANNEL_*
  U32 association;  // 0 the whole image, 1.. the colour it carries
};

// One colour box ("colr").
struct JP2_Colour_Spec {
  S32 colour_space;  // code, plus 1 with a palette
  S32 precedence;
  S32 approximation;
};

// The stored fields of a capture or display resolution box.
struct JP2_Resolution_Raw {
  U16 vertical_numerator;
  U16 vertical_denominator;
  S8 vertical_exponent;
  U16 horizontal_numerator;
  U16 horizontal_denominator;
  S8 horizontal_exponent;
};

// CIELab parameters of the colour description in force.
struct JP2_LAB {
  U32 rl, ol, ra, oa, rb, ob, il;
};

// Creates a decoder on the input behind read and reads the file boxes up to the codestream
// and its main header. A null allocate or free callback selects the default (the unit's
// pools, never waiting). -5 without a handle pointer and -30 without a read callback leave
// *handle untouched; any other failure leaves it null with nothing allocated.
int JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Callback_Malloc allocate, JP2_Callback_Param allocate_param,
                         JP2_Callback_Free free, JP2_Callback_Param free_param, JP2_Callback_Read read,
                         JP2_Callback_Param read_param);
// Start with the caller's allocate and free callbacks, both required (-1, *handle null, when
// either is null): no default, so a program that starts the decoder only so (j2kdec) links
// neither the unit's pools nor the rest of the unit they need.
int JP2_Decompress_Start_With_Callbacks(JP2_Decomp_Handle* handle, JP2_Callback_Malloc allocate,
                                        JP2_Callback_Param allocate_param, JP2_Callback_Free free,
                                        JP2_Callback_Param free_param, JP2_Callback_Read read,
                                        JP2_Callback_Param read_param);
// Reads a property (JP2_PROP_*) into *value. component is an output channel, mapped to its
// codestream component; tile and component are checked (-16, -7) before the id is looked
// at, except where the property is global or per component.
int JP2_Decompress_GetProp(JP2_Decomp_Handle handle, S32 id, std::intptr_t* value, S32 tile, S16 component);
// Sets a property; callbacks and their parameters keep their full width. A range-checked
// property refuses a value outside 32 bits with -8.
int JP2_Decompress_SetProp(JP2_Decomp_Handle handle, S32 id, std::intptr_t value);
// Releases the decoder and all its memory; -4 for a handle that is not a decoder, a free
// callback's failure as it came (the rest then stays allocated).
int JP2_Decompress_End(JP2_Decomp_Handle handle);
// Decodes columns x0 to x1 - 1 and rows y0 to y1 - 1 of the output grid of codestream
// component 0 at the current reduction (x0 = x1 together with y0 = y1: the whole image) and
// hands the lines to the output callback as runs of one channel on one row. A tile of the
// region none of whose tile-parts can be read fails the decode with the reading's error; a
// tile for which the codestream holds no tile-part delivers nothing and is no error.
int JP2_Decompress_Region(JP2_Decomp_Handle handle, U32 x0, U32 x1, U32 y0, U32 y1);
// JP2_Decompress_Region(handle, 0, 0, 0, 0).
int JP2_Decompress_Image(JP2_Decomp_Handle handle);
// Switches the inverse multiple-component transform off for later decodes.
int JP2_Decompress_No_Colour_Transform(JP2_Decomp_Handle handle);

// Metadata of the JP2 header and the codestream.
int JP2_Decompress_GetPalette(JP2_Decomp_Handle handle, const JP2_Palette** palette);
int JP2_Decompress_GetChannelDefs(JP2_Decomp_Handle handle, const JP2_Channel_Description** channels, U32* count);
// kind 0 capture, 1 display; unit 0 grid points per inch, 1 per metre times 100, 2 per
// metre. raw may be null.
int JP2_Decompress_GetResolution(JP2_Decomp_Handle handle, U32* vertical, U32* horizontal, JP2_Resolution_Raw* raw,
                                 S32 unit, S32 kind);
int JP2_Decompress_GetColorSpec(JP2_Decomp_Handle handle, U32* count, const JP2_Colour_Spec** records);
int JP2_Decompress_SetColorSpec(JP2_Decomp_Handle handle, U32 index);
// A copy of the ICC profile in force that the caller may change.
int JP2_Decompress_GetICC(JP2_Decomp_Handle handle, U8** profile, U32* length);
int JP2_Decompress_GetLAB(JP2_Decomp_Handle handle, JP2_LAB* lab);
// Precinct size exponents of one resolution of a tile-component (15 and 15 without
// precinct sizes); component is the codestream component.
int JP2_Decompress_GetPrecinct(JP2_Decomp_Handle handle, U32* ppx, U32* ppy, S32 tile, S16 component, S32 resolution);

// Comments of the main header: registration (Rcom) and text.
int JP2_Decompress_GetCOM_Num(JP2_Decomp_Handle handle, U32* count);
int JP2_Decompress_GetCOM_Data(JP2_Decomp_Handle handle, U32 index, U16* registration, const U8** text, U32* length);
// XML, intellectual property, UUID, UUID info and IPTC boxes before and after the
// codestream. Data pointers stay valid until the next data getter call or End.
int JP2_Decompress_GetXML_Num(JP2_Decomp_Handle handle, U32* count);
int JP2_Decompress_GetXML_Data(JP2_Decomp_Handle handle, U32 index, const U8** data, U32* length);
int JP2_Decompress_GetIP_Num(JP2_Decomp_Handle handle, U32* count);
int JP2_Decompress_GetIP_Data(JP2_Decomp_Handle handle, U32 index, const U8** data, U32* length);
int JP2_Decompress_GetUUID_Num(JP2_Decomp_Handle handle, U32* count);
int JP2_Decompress_GetUUID_Id(JP2_Decomp_Handle handle, U32 index, U8* identifier);
int JP2_Decompress_GetUUID_Data(JP2_Decomp_Handle handle, U32 index, const U8** data, U32* length);
int JP2_Decompress_GetUUID_Info_Num(JP2_Decomp_Handle handle, U32* count);
int JP2_Decompress_GetUUID_Info_Data(JP2_Decomp_Handle handle, U32 index, const U8** identifiers, U16* identifier_count,
                                     const U8** location, U32* location_length);
int JP2_Decompress_GetIPTC_Num(JP2_Decomp_Handle handle, U32* count);
int JP2_Decompress_GetIPTC_Data(JP2_Decomp_Handle handle, U32 index, const U8** data, U32* length);

// The meaning of a result code, as a short English text ("unknown result" for others).
const char* JP2_Decompress_Get_Result_Text(int result);
