// The code-block decoder: turns the bytes of one code-block into one sign-magnitude
// coefficient per sample (significance propagation, magnitude refinement and clean-up passes
// over the bit-planes, in every code-block style), then has the block dequantised in place.
//
// Work area. One buffer per tile, sized for its largest code-block. For a code-block of
// width w and height h with S = ceil(h / 4) stripes, a grid of (S + 2) stripes by (w + 2)
// columns of cells: a border stripe above and below, a border column left and right. Cells
// follow each other column by column within a stripe, stripes from the top; a cell is the
// four rows of its column in the stripe, row 0 first. The grid is held twice: first the
// coefficients, one 32-bit word a sample, then the states, one 16-bit word a sample, so that
// the four states of a column are one 64-bit word that every pass tests at once, and the
// states of a whole code-block stay small enough for the first-level cache. Sample (x, y)
// has the same index in both: cell (y / 4 + 1) x (w + 2) + x + 1, row y mod 4.
#pragma once

#include "base/types.h"

struct JP2_Image;
struct JP2_Component;
struct JP2_Band;
struct JP2_Block_Array;
struct JP2_Memory;
struct JP2_Cache;
struct JP2_MQ_Decoder;

// State bits: the significance of the eight neighbours in raster order (north-west, north,
// north-east, west, east, south-west, south, south-east), then the per-sample flags, then the
// sign contributions of the significant neighbours.
constexpr U32 JP2_EBCOT_NEIGHBOURS = 0x00FF;
constexpr U32 JP2_EBCOT_VISITED = 0x0100;   // coded in this bit-plane's significance pass
constexpr U32 JP2_EBCOT_SIGNIFICANT = 0x0200;
constexpr U32 JP2_EBCOT_REFINED = 0x0400;   // refined at least once
constexpr U32 JP2_EBCOT_OUTSIDE = 0x0800;   // not a sample of the code-block
constexpr U32 JP2_EBCOT_V_POSITIVE = 0x1000;
constexpr U32 JP2_EBCOT_V_NEGATIVE = 0x2000;
constexpr U32 JP2_EBCOT_H_POSITIVE = 0x4000;
constexpr U32 JP2_EBCOT_H_NEGATIVE = 0x8000;
// Coefficient word: bit 31 the sign (1 negative), bits 0-30 the magnitude.
constexpr U32 JP2_EBCOT_SIGN = 0x80000000u;
constexpr U32 JP2_EBCOT_MAGNITUDE = 0x7FFFFFFFu;
// The highest bit-plane a magnitude can hold.
constexpr S32 JP2_EBCOT_MAX_PLANE = 30;

// Samples of a cell, and the samples from one to the same of the next stripe.
constexpr U32 JP2_EBCOT_CELL_SAMPLES = 4;
inline U64 JP2_EBCOT_Stripe_Samples(U32 width) { return (static_cast<U64>(width) + 2) * JP2_EBCOT_CELL_SAMPLES; }
// Cells of the grid of a code-block of width x height.
inline U64 JP2_EBCOT_Cells(U32 width, U32 height) {
  return (static_cast<U64>(width) + 2) * ((static_cast<U64>(height) + 3) / 4 + 2);
}
// Bytes of a work area for code-blocks up to widest x tallest: four bytes of coefficient and
// two of state a sample of the grid.
inline U64 JP2_EBCOT_Work_Area_Bytes(U32 widest, U32 tallest) {
  return JP2_EBCOT_Cells(widest, tallest) * JP2_EBCOT_CELL_SAMPLES * 6;
}
// The index of sample (x, y) in the grid of a code-block of the given width.
inline U64 JP2_EBCOT_Index(U32 width, U32 x, U32 y) {
  return (static_cast<U64>(y / 4) + 1) * JP2_EBCOT_Stripe_Samples(width) +
         (static_cast<U64>(x) + 1) * JP2_EBCOT_CELL_SAMPLES + y % 4;
}
// The coefficient grid of a work area (at its start) and the state grid of a code-block of
// width x height in it.
inline U32* JP2_EBCOT_Coefficients(void* work_area) { return static_cast<U32*>(work_area); }
inline U16* JP2_EBCOT_States(void* work_area, U32 width, U32 height) {
  return reinterpret_cast<U16*>(static_cast<U32*>(work_area) + JP2_EBCOT_Cells(width, height) * JP2_EBCOT_CELL_SAMPLES);
}

// What every pass of one code-block works with, for the current bit-plane p.
struct JP2_EBCOT_Pass_Context {
  U32 width, height;
  const U8* zc_table;     // zero-coding contexts of the band, by neighbourhood
  const U32* sign_table;  // sign contexts (low bits) and the sign flip (bit 31)
  U32* coefficients;      // coefficient of sample (0, 0)
  U16* states;            // state of sample (0, 0)
  U32 half;               // (1 << p) >> 1
  U32 significance;       // (1 << p) | ((1 << p) >> 1)
  U32 stripe_step;        // samples from one to the same of the next stripe, (w + 2) x 4
  U32 stripes;            // ceil(h / 4)
};

// Decodes code-block block of band (whose component is component) into the work area of
// the tile being decoded (image's ebcot_buffer) and dequantises it there. zc_table is the
// band's zero-coding table, layers the tile's num_layers. 0; -19 when the first bit-plane
// would lie above JP2_EBCOT_MAX_PLANE; -1 when the code buffer cannot be allocated, or the
// cache's error while gathering the bytes (whatever was made is released; the work area then
// holds nothing of this code-block); the dequantiser's error; -100 without a work area. The
// code buffer is its one allocation: the MQ decoder and the pass context live on its stack.
int JP2_EBCOT_Decode_Block(JP2_Image* image, JP2_Component* component, JP2_Band* band, U32 block,
                           const U8* zc_table, U32 layers, JP2_Memory* memory, JP2_Cache* cache);

// One code-block to decode: what JP2_EBCOT_Decode_Block takes, and the work area it is decoded
// into.
struct JP2_EBCOT_Job {
  JP2_Image* image;
  JP2_Component* component;
  JP2_Band* band;
  U32 block;
  const U8* zc_table;
  U32 layers;
  JP2_Memory* memory;
  JP2_Cache* cache;
  void* work;
};

// Decodes two code-blocks, each into its own work area, with their passes interleaved: each
// pass of one beside the same pass of the other, the columns of the two arithmetic-coded walks
// in turn, so that the two decoders' chains of decisions overlap in the processor. Each ends
// exactly as JP2_EBCOT_Decode_Block would end it alone (results[i] its result), whatever the
// other's length, passes or code-block style.
void JP2_EBCOT_Decode_Blocks_Together(const JP2_EBCOT_Job jobs[2], int results[2]);

// The passes that are not carried out inside JP2_EBCOT_Decode_Block: magnitude refinement
// with the arithmetic decoder, and the raw significance and refinement passes of the
// arithmetic-coding bypass, which read their bits through the decoder's CT and position.
// plane is the bit-plane p of the pass. 0.
int JP2_EBCOT_Decoder_Refinement_C_Unrolled(JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder, S32 plane);
int JP2_EBCOT_Decoder_Significance_C_Raw(JP2_EBCOT_Pass_Context* context, U32* ct, U8** position, U32 vcausal);
int JP2_EBCOT_Decoder_Refinement_C_Raw(JP2_EBCOT_Pass_Context* context, U32* ct, U8** position, S32 plane);

// Gathers the bytes of code-block block from all layers into one new buffer: a byte 0, the
// contributions of layers 0, 1, ... in order, then 0xFF 0xFF (the size is their sum + 3).
// A contribution of length 0 is not read. When the input delivers fewer bytes than a
// contribution claims, the rest of its space is cleared, 0xFF 0xFF follow that space and no
// later layer is read. *bytes_read tells the bytes that arrived. 0; -1 when the buffer cannot
// be allocated (also when the sum exceeds what one block can hold); the cache's error.
int _JP2_EBCOT_Decode_Alloc_Code_Buffer(JP2_Block_Array* blocks, U32 block, JP2_Memory* memory, JP2_Cache* cache,
                                        U32 layers, U8** buffer, U32* bytes_read);
