// The records in which the decoder keeps an image: the image with its SIZ values, the tiles
// and the tile-components with their coding style and quantisation.
#pragma once

#include "base/types.h"
#include "jp2/tier1/jp2_mq.h"

struct JP2_Memory;
struct JP2_Decomp;
struct JP2_Format;
struct JP2_Resolution;
struct JP2_TLM_Marker_Array;

// Limits of the records: decomposition levels, quantisation values per tile-component
// (3 per level plus the LL band), components, tiles (Isot is 16 bits) and bit depth.
constexpr U32 JP2_MAX_LEVELS = 32;
constexpr U32 JP2_MAX_QUANT_VALUES = 3 * JP2_MAX_LEVELS + 1;
constexpr U32 JP2_MAX_COMPONENTS = 16384;
constexpr U32 JP2_MAX_TILES = 65535;
// A tile index no tile has: a tile-part header that failed before its Isot was read.
constexpr U32 JP2_NO_TILE = 0xFFFFFFFFu;
constexpr U32 JP2_MAX_BIT_DEPTH = 32;
// precinct_sizes value of a resolution without precinct sizes: PPx = PPy = 15.
constexpr U8 JP2_NO_PRECINCT_SIZE = 0xFF;
// The tier-1 tables of an image (context_tables): the zero-coding contexts of LL and LH
// bands, of HL bands and of HH bands (256 one-byte entries each, by neighbourhood), and the
// sign contexts (16 words, by the sign contributions of the neighbours).
constexpr U32 JP2_ZC_TABLE_LL_LH = 0;
constexpr U32 JP2_ZC_TABLE_HL = 1;
constexpr U32 JP2_ZC_TABLE_HH = 2;
constexpr U32 JP2_SIGN_TABLE = 3;
constexpr U32 JP2_ZC_TABLE_BYTES = 512;
constexpr U32 JP2_SIGN_TABLE_BYTES = 2048;

struct JP2_POC_Entry {
  U8 progression;
  U32 comp_start;
  U32 comp_end;
  U32 layer_end;
  U32 res_start;
  U32 res_end;
};

struct JP2_Component {
  U8 roi_shift;
  U32 cod_priority;  // priority of the COD or COC that set the coding style (0 none yet)
  U8 cb_width_exp;   // xcb + 2
  U8 cb_height_exp;  // ycb + 2
  U8 num_levels;
  U8 transform;  // 0 the 9-7, 1 the 5-3 wavelet
  U8 bypass, reset, termall, vcausal, pterm, segsym;
  U32 quant_priority;
  U8 quant_style;  // 0 none, 1 scalar derived, 2 scalar expounded
  U8 guard_bits;
  U32 quant_count;  // exponent and mantissa values the segment gave
  U8 precinct_sizes[JP2_MAX_LEVELS + 1];  // per resolution: PPx low nibble, PPy high nibble
  U32 exponent[JP2_MAX_QUANT_VALUES];
  U32 mantissa[JP2_MAX_QUANT_VALUES];
  U32 tcx0, tcy0, tcx1, tcy1;
  U32 width, height;
  JP2_Resolution* resolutions;
  U32 lines_received;
  U32 wide_arith;
  U32 out_width, out_height;
  U32 rows_delivered;
  U8 levels_to_decode;
  U32 line_width, line_height;
  U32 row_step;
  U32 remaining_reduction;
};

struct JP2_Tile {
  U32 cod_priority;
  U8 progression;  // 0 LRCP, 1 RLCP, 2 RPCL, 3 PCRL, 4 CPRL
  U16 num_layers;
  U8 mct;
  U8 use_sop, use_eph;
  U32 tx0, ty0, tx1, ty1;
  JP2_POC_Entry* poc;
  U32 poc_index;
  U32 poc_count, poc_insert;
  U32 saved_poc_count, saved_poc_insert;
  U32 comp_start, comp_end, res_start, res_end, layer_end;
  U16 cur_layer, cur_comp;
  U8 cur_res;
  U32 cur_precinct;
  U32 body_position;
  U32 saved_header_position;
  U32 header_position;
  U32 header_limit;  // end of the tile-part's packet headers, 0 when they run to EOC
  JP2_Component* components;
  U32 ppt_count, saved_ppt_count;
  U32* ppt_position;  // one allocation with ppt_length, which comes first
  U32* ppt_length;
  U32 ppt_segment;
  void* work_buffer;
  U32 arrays_ready;
  U32 wanted;
  // Set with the arrays at the tile's first tile-part: the highest resolution its reading
  // takes, and whether that ends the reading early (an order that puts the finer resolutions
  // after the kept ones, no POC): the arrays then exist only up to read_top, and the tile's
  // packets of finer resolutions are neither parsed nor given room.
  U8 read_top;
  U8 read_reduced;
  // The first error met reading this tile's tile-parts in the current decode (a tile-part
  // header of the tile that could not be read, step sizes that could not be computed); 0 when
  // none. A wanted tile left without arrays fails the decode with it.
  S32 read_error;
};

struct JP2_Image {
  U16 rsiz;
  U32 xsiz, ysiz, xosiz, yosiz, xtsiz, ytsiz, xtosiz, ytosiz;
  U16 num_components;
  S8* precision;  // bits per sample, negated for a signed component
  U8* xrsiz;
  U8* yrsiz;
  U32* output_regions[2];  // per component four values (kept for the output stage)
  U32 num_tiles_x, num_tiles_y, num_tiles;
  U32 ppm_count;
  U32* ppm_position;  // one allocation with ppm_length, which comes first
  U32* ppm_length;
  U32 ppm_segment;
  U32 ppm_sod_segment;
  U32 ppm_next;
  U32 saved_ppm[4];
  JP2_Tile* tiles;
  U8* context_tables[4];  // tier-1 zero-coding and sign tables, by JP2_ZC_TABLE_* and JP2_SIGN_TABLE
  void* ebcot_buffer[3];  // tier-1 work areas of the tile being decoded: the first's start, start + 4 bytes, the second's start (null: one area)
  JP2_MQ_State mq_states[JP2_MQ_NUM_ENTRIES];  // the MQ decoder's state table
  U32 is_jp2_file;
  JP2_TLM_Marker_Array* tlm_markers;
  U8 max_levels;
  U32 region[4];  // reference-grid region of a decode: x0, x1, y0, last_row
  // The first error of a tile-part header of the current decode that failed before its tile
  // index was known; 0 when none.
  S32 read_error;
  U32 wide_arith;
  // The finest resolution levels the current decode discards (0 for none): a tile read in an
  // order that puts them last reads only the rest. read_whole makes every tile read all its
  // resolutions (a reading whose early end a later POC undid is done again with it);
  // read_retry marks that such a POC was met.
  U8 read_discard;
  U8 read_whole;
  U8 read_retry;
};

// Depth (1 to 32) and signedness of a component from its precision.
U32 JP2_Image_Depth(const JP2_Image* image, U32 component);
BOOLEAN JP2_Image_Is_Signed(const JP2_Image* image, U32 component);

// A cleared image for components components, with its tier-1 context tables and MQ state
// table, its per-component tables and an empty TLM array. 0 or -1 (*image then null, nothing
// left allocated).
int JP2_Image_New(JP2_Image** image, JP2_Memory* memory, U16 components);
// The tier-1 tables: zero-coding contexts 1-9 by the significance of the eight neighbours
// (bit 0 north-west, 1 north, 2 north-east, 3 west, 4 east, 5 south-west, 6 south, 7
// south-east) for the three band kinds, and sign entries by 4 x horizontal code + vertical
// code (in each code bit 0 a positive, bit 1 a negative significant neighbour on that axis):
// the sign context 10-14 in the low bits, bit 31 set when the decoded bit is to be flipped.
// 0.
int _JP2_Image_Generate_Band_Context_Tables(JP2_Image* image);
int _JP2_Image_Generate_Sign_Context_Tables(JP2_Image* image);
// The zero-coding table of a band in slot JP2_BAND_LL, _HL, _LH or _HH of its resolution.
const U8* JP2_Image_Zero_Coding_Table(const JP2_Image* image, U32 band_slot);
// Frees the tier-1 tables, the per-component tables, the TLM array and the record (not the tiles, which the
// decoder's end frees). The first failing free is returned.
int JP2_Image_Delete(JP2_Image** image, JP2_Memory* memory);

// Returns the reading state to where Start left it, so that a decode reads every tile-part
// again: the PPM state, and per tile the POC and PPT tables (those made by tile-part headers
// are freed), the packet-header position, the POC entry, the pass bounds and the packet
// cursor; the output counters of every tile-component. Then frees every tile's
// resolution-to-block arrays. The wanted tiles and the levels to decode stay as they are.
// 0, or the first failing free.
int JP2_Image_Decomp_Reset_Decoding_Handle(JP2_Decomp* decomp);
