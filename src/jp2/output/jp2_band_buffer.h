// A band buffer: the coefficients of one band of one tile-component, delivered line by line
// from top to bottom while only one row of code-blocks is held. When the next line lies below
// the current row, the next row of code-blocks is decoded through the code-block decoder and
// copied into the row buffer. Code-blocks outside the window of the band that the decode
// region needs are never decoded and their bytes never read.
#pragma once

#include "base/types.h"

struct JP2_Memory;
struct JP2_Image;
struct JP2_Tile;
struct JP2_Component;
struct JP2_Resolution;
struct JP2_Decomp;

// The 9-7 kernel's K, whose powers the band factors fold into the dequantisation.
constexpr float JP2_BAND_BUFFER_K = 1.2301741f;
// Samples reserved in front of the row buffer's first line: the synthesis writes one sample
// before every band line it is given.
constexpr U32 JP2_BAND_BUFFER_GUARD = 4;
// Samples behind each line of the row buffer, for the one written after a line's last. Kept
// small: the row buffers of a region's finer bands then fit the pool's smaller blocks.
constexpr U32 JP2_BAND_BUFFER_SLACK = 2;

struct JP2_Band_Buffer {
  U8* row_buffer;  // max_block_height lines of stride samples, 2 or 4 bytes each
  U32 precinct_row;
  U32 block_row;
  U32 row_done;
  U32 fill_column;
  U32 row_height;
  U32 max_block_width;
  U32 max_block_height;  // rounded up to a multiple of 4
  // The columns a line holds: the window's, from band column line_left on, so that a region of
  // a wide band needs no line of the band's whole width.
  U32 line_left;
  U32 line_width;
  U32 stride;  // samples per line: line_width + JP2_BAND_BUFFER_SLACK
  U32 band_bottom;
  U32 band_top;
  U32 current_line;
  U32 line_in_row;
  U32 row_zeroed;
  U32 decode_left, decode_right, decode_top, decode_bottom;  // band coordinates, right/bottom exclusive
  U32 start_precinct_row, start_block_row, start_line, start_row_top;
  U32 tile_index, component_index, resolution_index, band_index;
  JP2_Tile* tile;
  JP2_Component* component;
  JP2_Resolution* resolution;
  float factor;
  const U8* zc_table;
  U32 refcount;
  U32 sample_bytes;  // 4 in the 32-bit forms (wide_arith), 2 in the 16-bit ones
  U32 exhausted;     // 1 once no further row of code-blocks of non-zero size exists
  U8* block;         // the allocation behind row_buffer (the guard samples lie in front)
};

// The band samples that one dimension's synthesis reads to rebuild samples [a, b) of a
// resolution whose samples run over [lo, hi) (reference coordinates of the resolution):
// low-pass samples [low[0], low[1]) and high-pass samples [high[0], high[1]) in band
// coordinates (position 2n holds low-pass sample n, 2n + 1 high-pass sample n), the samples
// that the symmetric extension mirrors in included. An empty range is [0, 0).
void JP2_Band_Buffer_Synthesis_Reach(bool reversible, U64 lo, U64 hi, U64 a, U64 b, U64 low[2], U64 high[2]);
// The columns [window[0], window[1]) of resolution resolution of component of tile that the
// image's decode region needs: the region's own at the highest resolution decoded, at each
// resolution below it the low-pass samples that the synthesis of the one above reads. Empty
// ([0, 0)) when the region misses the tile-component.
void JP2_Band_Buffer_Column_Window(const JP2_Image* image, U32 tile, U32 component, U32 resolution, U64 window[2]);
// The samples [span[0], span[1]) of a resolution running over [lo, hi) that one level of the
// synthesis rebuilds to deliver samples [a, b) correctly: every sample whose band sample the
// synthesis reads (JP2_Band_Buffer_Synthesis_Reach), so that the level works on this span
// alone, its low-pass samples at even and its high-pass samples at odd positions lying inside
// the band windows. Empty ([0, 0)) when [a, b) misses [lo, hi).
void JP2_Band_Buffer_Synthesis_Span(bool reversible, U64 lo, U64 hi, U64 a, U64 b, U64 span[2]);
// Creates the band buffer of band (0 LL at resolution 0, else 0 HL, 1 LH, 2 HH) of resolution
// resolution of component of tile, with the accumulated factor of its resolution, its decode
// window (the band samples the image's decode region needs), its first window row and its row buffer. 0, or -1
// (nothing left allocated, *buffer null).
int JP2_Band_Buffer_New(JP2_Band_Buffer** buffer, JP2_Memory* memory, JP2_Image* image, U32 tile, U32 component,
                        U32 resolution, U32 band, float accumulated_factor);
// Drops one reference; at zero frees the row buffer and the record. 0 or the memory object's error.
int JP2_Band_Buffer_Delete(JP2_Band_Buffer** buffer, JP2_Memory* memory);
int JP2_Band_Buffer_Add_Ref(JP2_Band_Buffer* buffer);
U32 JP2_Band_Buffer_Get_Max_Block_Width(const JP2_Band_Buffer* buffer);
U32 JP2_Band_Buffer_Get_Max_Block_Height(const JP2_Band_Buffer* buffer);
U32 JP2_Band_Buffer_Get_Decode_Left(const JP2_Band_Buffer* buffer);
U32 JP2_Band_Buffer_Get_Decode_Right(const JP2_Band_Buffer* buffer);
// The band column of a line's first sample, and the number of samples a line holds.
U32 JP2_Band_Buffer_Get_Line_Left(const JP2_Band_Buffer* buffer);
U32 JP2_Band_Buffer_Get_Line_Width(const JP2_Band_Buffer* buffer);
// The next band line: *line points at its first sample (band column line_left) in the row
// buffer (one sample before it and one after its last may be written), or is null when the line lies outside the window or
// below the band, or the band has no code-block of non-zero size. The line stays valid until
// the next call. 0, or the code-block decoder's error (the line is then not delivered). The
// decoder's image work area (ebcot_buffer) must hold a work area for the band's largest
// code-block; where it has a second one (ebcot_buffer[2]), the code-blocks of a row are decoded
// two at a time.
int JP2_Band_Buffer_Get_Next_Line(JP2_Band_Buffer* buffer, JP2_Decomp* decomp, void** line);
