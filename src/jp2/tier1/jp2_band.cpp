// Bands of a precinct.
#include "jp2/tier1/jp2_band.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jp2/tier1/jp2_block_array.h"
#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"

namespace {

// Cuts a precinct's rectangle into its part of each band and counts the code-blocks each part
// touches. JP2_Band_Array_New works the parts out on the stack first, because the one allocation
// for records and per-code-block words needs the total count. The clamp raises the upper bound to
// at least the lower one, as std::clamp requires, so inverted band bounds give an empty part.
U32 s_clamp(U64 value, U32 low, U32 high) { return static_cast<U32>(std::clamp<U64>(value, low, std::max(low, high))); }

}  // namespace

U32 JP2_Band_Num_Blocks(const JP2_Band* band) { return band->ncb_w * band->ncb_h; }

int JP2_Band_Array_New(JP2_Band** bands, JP2_Memory* memory, const JP2_Resolution* resolution,
                       const JP2_Precinct* precinct) {
  *bands = nullptr;
  U32 count = resolution->num_bands;
  JP2_Band parts[3] = {};
  U64 blocks = 0;
  // With three bands, each lies on a grid half as fine as the resolution's, so precinct bounds are
  // halved: px0 = 64 becomes 32.
  U32 shift = count == 1 ? 0 : 1;
  for (U32 b = 0; b < count; b++) {
    U32 slot = count == 1 ? JP2_BAND_LL : b + 1;
    JP2_Band& band = parts[b];
    U32 bx0 = resolution->band_x0[slot], bx1 = resolution->band_x1[slot];
    U32 by0 = resolution->band_y0[slot], by1 = resolution->band_y1[slot];
    band.x0 = s_clamp(precinct->px0 >> shift, bx0, bx1);
    band.y0 = s_clamp(precinct->py0 >> shift, by0, by1);
    band.x1 = s_clamp(precinct->px1 >> shift, bx0, bx1);
    band.y1 = s_clamp(precinct->py1 >> shift, by0, by1);
    if (band.x0 < band.x1 && band.y0 < band.y1) {
      U32 ew = resolution->cb_w_exp, eh = resolution->cb_h_exp;
      band.cb_grid_x0 = (band.x0 >> ew) << ew;
      band.cb_grid_y0 = (band.y0 >> eh) << eh;
      // The rounded-up end less the rounded-down start: x0 = 5, x1 = 70, ew = 5 gives 3 - 0 = 3
      // columns. The 64-bit sum keeps an x1 near 2^32 from wrapping.
      band.ncb_w = static_cast<U32>(((static_cast<U64>(band.x1) + (1ull << ew) - 1) >> ew) - (band.x0 >> ew));
      band.ncb_h = static_cast<U32>(((static_cast<U64>(band.y1) + (1ull << eh) - 1) >> eh) - (band.y0 >> eh));
      blocks += static_cast<U64>(band.ncb_w) * band.ncb_h;
    }
  }
  U64 records = count * sizeof(JP2_Band);
  JP2_Memory_Align(&records);
  U64 size = records + 2 * 4 * blocks;
  if (size > JP2_MEMORY_MAX_BLOCK) return JP2_ERR_MEMORY;
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(memory, size));
  if (block == nullptr) return JP2_ERR_MEMORY;
  std::memset(block, 0, size);
  JP2_Band* created = reinterpret_cast<JP2_Band*>(block);
  U32* words = reinterpret_cast<U32*>(block + records);
  for (U32 b = 0; b < count; b++) {
    JP2_Band* band = new (&created[b]) JP2_Band(parts[b]);
    U64 n = static_cast<U64>(band->ncb_w) * band->ncb_h;
    // An empty part keeps both table pointers null and takes no words.
    if (n == 0) continue;
    band->incl_layer = words;
    band->num_bitplanes = words + n;
    words += 2 * n;
  }
  *bands = created;
  return JP2_OK;
}

int JP2_Band_Array_Delete(JP2_Band** bands, JP2_Memory* memory, U32 num_bands) {
  JP2_Band* array = *bands;
  if (array == nullptr) return JP2_OK;
  for (U32 b = 0; b < num_bands; b++) {
    // What hangs on a band goes first, since its only pointers lie in the records freed last.
    JP2_Band& band = array[b];
    int result = JP2_Block_Array_Delete(&band.blocks, memory);
    if (result == JP2_OK) result = JP2_Tag_Free_Tree(&band.incl_tree, memory);
    if (result == JP2_OK) result = JP2_Tag_Free_Tree(&band.zbp_tree, memory);
    if (result != JP2_OK) return result;
  }
  return JP2_Memory_Free(memory, bands);
}
