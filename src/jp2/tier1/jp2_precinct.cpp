// Precincts of a resolution.
#include "jp2/tier1/jp2_precinct.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jp2/tier1/jp2_band.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_resolution.h"

int JP2_Precinct_Array_New(JP2_Precinct** precincts, JP2_Memory* memory, const JP2_Tile* tile,
                           const JP2_Resolution* resolution) {
  *precincts = nullptr;
  U64 count = JP2_Resolution_Num_Precincts(resolution);
  U64 layers = tile->num_layers;
  if (count == 0) return JP2_ERR_INTERNAL;
  // Bounding count first keeps the product below from wrapping.
  if (count > JP2_MEMORY_MAX_BLOCK / sizeof(JP2_Precinct)) return JP2_ERR_MEMORY;
  U64 records = count * sizeof(JP2_Precinct);
  JP2_Memory_Align(&records);
  // Two 4-byte words per precinct and layer, one for header_start and one for processed.
  U64 size = records + 2 * 4 * count * layers;
  if (size > JP2_MEMORY_MAX_BLOCK) return JP2_ERR_MEMORY;
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(memory, size));
  if (block == nullptr) return JP2_ERR_MEMORY;
  // Clearing the block makes every packet start out as not yet read.
  std::memset(block, 0, size);
  JP2_Precinct* created = reinterpret_cast<JP2_Precinct*>(block);
  U32* words = reinterpret_cast<U32*>(block + records);
  U64 size_x = 1ull << resolution->ppx, size_y = 1ull << resolution->ppy;
  // Precincts are anchored at 0 of the grid, not at the resolution's corner: trx0 = 300 with ppx =
  // 8 gives first_x = 1, so the first column spans 256 to 512.
  U64 first_x = resolution->trx0 >> resolution->ppx, first_y = resolution->try0 >> resolution->ppy;
  for (U64 i = 0; i < count; i++) {
    JP2_Precinct* p = new (&created[i]) JP2_Precinct{};
    U64 k = i % resolution->nprec_w, j = i / resolution->nprec_w;
    p->px0 = size_x * (first_x + k);
    p->px1 = p->px0 + size_x;
    p->py0 = size_y * (first_y + j);
    p->py1 = p->py0 + size_y;
    // The overlap must be non-empty in both directions; bounds that merely touch do not count.
    bool meets = std::max<U64>(p->px0, resolution->trx0) < std::min<U64>(p->px1, resolution->trx1) &&
                 std::max<U64>(p->py0, resolution->try0) < std::min<U64>(p->py1, resolution->try1);
    p->empty = meets ? 0 : 1;
    if (layers > 0) {
      // With 3 layers, precinct 2 has header_start at word 12 and processed at word 15.
      p->header_start = words + 2 * layers * i;
      p->processed = p->header_start + layers;
    }
  }
  *precincts = created;
  return JP2_OK;
}

// The per-layer words share the precincts' block, so one free releases both.
int JP2_Precinct_Array_Delete(JP2_Precinct** precincts, JP2_Memory* memory) {
  return JP2_Memory_Free(memory, precincts);
}

// The index is not checked: layer must be below the tile's num_layers.
U32 JP2_Precinct_Array_Get_Processed(const JP2_Precinct* precinct, U32 layer) { return precinct->processed[layer]; }

int JP2_Precinct_Array_Set_Processed(JP2_Precinct* precinct, U32 layer) {
  precinct->processed[layer] = 1;
  return JP2_OK;
}

U32 JP2_Precinct_Array_Approx_Packet_Header_Size(const JP2_Precinct* precinct) {
  // Null bands count as 0 code-blocks and so give 10; 3 code-blocks also give 10, and 6 give 12.
  U64 blocks = precinct->bands != nullptr ? JP2_Band_Num_Blocks(&precinct->bands[0]) : 0;
  return static_cast<U32>(std::max<U64>(2 * blocks, 10));
}
