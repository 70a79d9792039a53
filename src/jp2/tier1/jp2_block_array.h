// The code-blocks of one band of one precinct: what the packet headers tell of each of them
// (passes, Lblock, codeword segment lengths, and per layer the passes, bytes and where the
// bytes lie in the input). Code-block i lies at column i mod ncb_w, row i / ncb_w of the
// band's part of the precinct.
#pragma once

#include "base/types.h"

struct JP2_Memory;
struct JP2_Band;
struct JP2_Component;

// Codeword segments kept per code-block: one per pass with termination on each pass, 40 with
// the arithmetic-coding bypass alone, else 1.
constexpr U32 JP2_SEGMENTS_TERMALL = 60;
constexpr U32 JP2_SEGMENTS_BYPASS = 40;
// Lblock after a reset.
constexpr U8 JP2_LBLOCK_START = 3;

struct JP2_Block_Array {
  JP2_Band* band;  // owner
  U32 cb_width, cb_height;  // nominal code-block size
  U32 max_segments;
  U32 num_layers;
  U32 num_blocks;         // ncb_w x ncb_h of the band
  U8* lblock;             // per code-block
  U8* passes_read;        // per code-block: passes met so far
  U32* seg_length;        // per code-block, max_segments entries: bytes of each codeword segment
  U8* layer_passes;       // per code-block, num_layers entries: passes of each layer
  U32* layer_length;      // per code-block, num_layers entries: bytes of each layer
  U32* layer_position;    // per code-block, num_layers entries: input offset of those bytes
};

// Makes the array of band's code-blocks (ncb_w x ncb_h, at least one) for a tile of layers
// layers, code-blocks nominally width x height, and resets it. One block holds the record
// and all its tables. 0, or -1 (*array then null).
int JP2_Block_Array_New(JP2_Block_Array** array, JP2_Memory* memory, const JP2_Component* component, JP2_Band* band,
                        U32 layers, U32 width, U32 height);
int JP2_Block_Array_Delete(JP2_Block_Array** array, JP2_Memory* memory);
// Every Lblock 3, everything else 0. 0.
int JP2_Block_Array_Reset(JP2_Block_Array* array);
// Bounds of code-block block on the band grid, clipped to the band's part of the precinct.
void JP2_Block_Array_Get_Position(const JP2_Block_Array* array, U32 block, U32* x0, U32* y0, U32* width, U32* height);

// Per-block accessors (block i, layer l); none checks its indices.
int JP2_Block_Array_Add_Segment_Length(JP2_Block_Array* array, U32 block, U32 segment, U32 bytes);
U32* JP2_Block_Array_Get_Segment_Length_Array(JP2_Block_Array* array, U32 block);
int JP2_Block_Array_Set_Code_Passes(JP2_Block_Array* array, U32 block, U32 layer, U32 passes);
U32 JP2_Block_Array_Get_Code_Passes(const JP2_Block_Array* array, U32 block, U32 layer);
int JP2_Block_Array_Add_Code_Length(JP2_Block_Array* array, U32 block, U32 layer, U32 bytes);
int JP2_Block_Array_Set_Code_Length(JP2_Block_Array* array, U32 block, U32 layer, U32 bytes);
U32 JP2_Block_Array_Get_Code_Length(const JP2_Block_Array* array, U32 block, U32 layer);
int JP2_Block_Array_Set_Code_Position(JP2_Block_Array* array, U32 block, U32 layer, U32 position);
U32 JP2_Block_Array_Get_Code_Position(const JP2_Block_Array* array, U32 block, U32 layer);
int JP2_Block_Array_Increment_LBlock(JP2_Block_Array* array, U32 block);
int JP2_Block_Array_Reset_LBlock(JP2_Block_Array* array, U32 block);
U32 JP2_Block_Array_Get_LBlock(const JP2_Block_Array* array, U32 block);
int JP2_Block_Array_Add_Passes_Read(JP2_Block_Array* array, U32 block, U32 passes);
U32 JP2_Block_Array_Get_Passes_Read(const JP2_Block_Array* array, U32 block);
