// The code-blocks of a band of a precinct.
#include "jp2/tier1/jp2_block_array.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jp2/tier1/jp2_band.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"

// Keeps the packet-header facts of a band part's code-blocks in flat tables, all carved from one
// allocation. Per-layer tables are indexed by block * num_layers + layer and the segment table by
// block * max_segments + segment, so both strides are fixed when the array is made. The accessors
// fill and read these tables, and the code-block decoder later takes its passes, lengths and input
// positions from them. The array points back to its band for the geometry, so the band record must
// neither move nor be freed while the array is in use.
int JP2_Block_Array_New(JP2_Block_Array** array, JP2_Memory* memory, const JP2_Component* component, JP2_Band* band,
                        U32 layers, U32 width, U32 height) {
  *array = nullptr;
  U64 n = static_cast<U64>(band->ncb_w) * band->ncb_h;
  if (n == 0) return JP2_ERR_INTERNAL;
  // Termination on each pass wins when both flags are set, giving 60 entries rather than 40.
  U32 segments = component->termall ? JP2_SEGMENTS_TERMALL : component->bypass ? JP2_SEGMENTS_BYPASS : 1;
  // The record, then the 32-bit tables, then the byte tables.
  U64 record = sizeof(JP2_Block_Array);
  // The same rounded record size is used for the allocation and as the offset of the first table,
  // so the two must stay in step.
  JP2_Memory_Align(&record);
  U64 words = n * segments + 2 * n * layers;
  // Byte tables come last and so need no padding. With n = 4, one segment and 2 layers there are 4
  // + 16 = 20 words and 8 + 8 = 16 bytes, 96 bytes after the record.
  U64 bytes = 2 * n + n * layers;
  U64 size = record + 4 * words + bytes;
  if (size > JP2_MEMORY_MAX_BLOCK) return JP2_ERR_MEMORY;
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(memory, size));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Block_Array* created = new (block) JP2_Block_Array{};
  created->band = band;
  created->cb_width = width;
  created->cb_height = height;
  created->max_segments = segments;
  created->num_layers = layers;
  created->num_blocks = static_cast<U32>(n);
  U32* w = reinterpret_cast<U32*>(block + record);
  created->seg_length = w;
  created->layer_length = w + n * segments;
  created->layer_position = created->layer_length + n * layers;
  U8* b = reinterpret_cast<U8*>(w + words);
  created->lblock = b;
  created->passes_read = b + n;
  created->layer_passes = b + 2 * n;
  JP2_Block_Array_Reset(created);
  *array = created;
  return JP2_OK;
}

// The tables lie in the record's own block, so this one free releases them too.
int JP2_Block_Array_Delete(JP2_Block_Array** array, JP2_Memory* memory) { return JP2_Memory_Free(memory, array); }

// Clears the tables only: the band, the block size and the table strides stay, so the array can be
// filled again without a new allocation.
int JP2_Block_Array_Reset(JP2_Block_Array* array) {
  U64 n = array->num_blocks;
  U64 layers = array->num_layers;
  std::fill_n(array->lblock, n, JP2_LBLOCK_START);
  std::fill_n(array->passes_read, n, 0);
  std::fill_n(array->seg_length, n * array->max_segments, 0u);
  std::fill_n(array->layer_passes, n * layers, 0);
  std::fill_n(array->layer_length, n * layers, 0u);
  std::fill_n(array->layer_position, n * layers, 0u);
  return JP2_OK;
}

void JP2_Block_Array_Get_Position(const JP2_Block_Array* array, U32 block, U32* x0, U32* y0, U32* width, U32* height) {
  const JP2_Band* band = array->band;
  // Without columns the modulo and division below would divide by zero.
  if (band->ncb_w == 0) {
    *x0 = *y0 = *width = *height = 0;
    return;
  }
  U64 u = block % band->ncb_w, v = block / band->ncb_w;
  auto clip = [](U64 value, U32 low, U32 high) { return static_cast<U32>(std::clamp<U64>(value, low, high)); };
  // Blocks are laid out from the rounded-down grid origin, then clipped, so edge blocks come out
  // smaller than nominal. With x0 = 5, x1 = 70 and width 32, column 0 spans 5 to 32 and column 2
  // spans 64 to 70. The products are 64-bit because u and v are.
  U32 left = clip(band->cb_grid_x0 + u * array->cb_width, band->x0, band->x1);
  U32 right = clip(band->cb_grid_x0 + (u + 1) * array->cb_width, band->x0, band->x1);
  U32 top = clip(band->cb_grid_y0 + v * array->cb_height, band->y0, band->y1);
  U32 bottom = clip(band->cb_grid_y0 + (v + 1) * array->cb_height, band->y0, band->y1);
  *x0 = left;
  *y0 = top;
  *width = right - left;
  *height = bottom - top;
}

int JP2_Block_Array_Add_Segment_Length(JP2_Block_Array* array, U32 block, U32 segment, U32 bytes) {
  // Adds rather than sets, so a codeword segment can gather its bytes over several calls.
  array->seg_length[static_cast<U64>(block) * array->max_segments + segment] += bytes;
  return JP2_OK;
}

U32* JP2_Block_Array_Get_Segment_Length_Array(JP2_Block_Array* array, U32 block) {
  // Points into the table itself; the block's entries end after max_segments, which is where the
  // decoder puts its cursor's end.
  return array->seg_length + static_cast<U64>(block) * array->max_segments;
}

int JP2_Block_Array_Set_Code_Passes(JP2_Block_Array* array, U32 block, U32 layer, U32 passes) {
  array->layer_passes[static_cast<U64>(block) * array->num_layers + layer] = static_cast<U8>(passes);
  return JP2_OK;
}

U32 JP2_Block_Array_Get_Code_Passes(const JP2_Block_Array* array, U32 block, U32 layer) {
  return array->layer_passes[static_cast<U64>(block) * array->num_layers + layer];
}

int JP2_Block_Array_Add_Code_Length(JP2_Block_Array* array, U32 block, U32 layer, U32 bytes) {
  // Accumulates onto the layer's bytes, whereas JP2_Block_Array_Set_Code_Length replaces them.
  array->layer_length[static_cast<U64>(block) * array->num_layers + layer] += bytes;
  return JP2_OK;
}

int JP2_Block_Array_Set_Code_Length(JP2_Block_Array* array, U32 block, U32 layer, U32 bytes) {
  array->layer_length[static_cast<U64>(block) * array->num_layers + layer] = bytes;
  return JP2_OK;
}

U32 JP2_Block_Array_Get_Code_Length(const JP2_Block_Array* array, U32 block, U32 layer) {
  return array->layer_length[static_cast<U64>(block) * array->num_layers + layer];
}

int JP2_Block_Array_Set_Code_Position(JP2_Block_Array* array, U32 block, U32 layer, U32 position) {
  // Only the offset is kept; the bytes are fetched through the cache when the block is decoded.
  array->layer_position[static_cast<U64>(block) * array->num_layers + layer] = position;
  return JP2_OK;
}

U32 JP2_Block_Array_Get_Code_Position(const JP2_Block_Array* array, U32 block, U32 layer) {
  return array->layer_position[static_cast<U64>(block) * array->num_layers + layer];
}

int JP2_Block_Array_Increment_LBlock(JP2_Block_Array* array, U32 block) {
  array->lblock[block]++;
  return JP2_OK;
}

int JP2_Block_Array_Reset_LBlock(JP2_Block_Array* array, U32 block) {
  array->lblock[block] = JP2_LBLOCK_START;
  return JP2_OK;
}

U32 JP2_Block_Array_Get_LBlock(const JP2_Block_Array* array, U32 block) { return array->lblock[block]; }

int JP2_Block_Array_Add_Passes_Read(JP2_Block_Array* array, U32 block, U32 passes) {
  // The running total over the calls is what JP2_EBCOT_Decode_Block takes as the block's number of
  // passes.
  array->passes_read[block] = static_cast<U8>(array->passes_read[block] + passes);
  return JP2_OK;
}

U32 JP2_Block_Array_Get_Passes_Read(const JP2_Block_Array* array, U32 block) { return array->passes_read[block]; }
