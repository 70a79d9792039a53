// Tiles.
#include "jp2/jp2_tile.h"

#include <algorithm>
#include <new>

#include "jp2/jp2_component.h"
#include "jp2/jp2_decompress.h"
#include "jp2/jp2_image.h"
#include "jp2/jp2_memory.h"

// Lays out the tile array with each tile's rectangle, and allocates or frees one tile's block
// arrays by going through its components. arrays_ready is 1 only after every component has
// succeeded.
int JP2_Tile_Array_New(JP2_Tile** tiles, JP2_Memory* memory, const JP2_Image* image) {
  *tiles = nullptr;
  void* block = JP2_Memory_Alloc(memory, static_cast<U64>(image->num_tiles) * sizeof(JP2_Tile));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Tile* created = static_cast<JP2_Tile*>(block);
  for (U32 t = 0; t < image->num_tiles; t++) {
    JP2_Tile* tile = new (&created[t]) JP2_Tile{};
    // Tiles run row by row: with 4 across, tile 5 gets p = 1 and q = 1.
    U64 p = t % image->num_tiles_x;
    U64 q = t / image->num_tiles_x;
    tile->tx0 = static_cast<U32>(std::max<U64>(image->xtosiz + p * image->xtsiz, image->xosiz));
    tile->ty0 = static_cast<U32>(std::max<U64>(image->ytosiz + q * image->ytsiz, image->yosiz));
    // The sum is formed in 64 bits, since a last tile's nominal edge may pass 32 bits before the
    // clip to the image.
    tile->tx1 = static_cast<U32>(std::min<U64>(image->xtosiz + (p + 1) * image->xtsiz, image->xsiz));
    tile->ty1 = static_cast<U32>(std::min<U64>(image->ytosiz + (q + 1) * image->ytsiz, image->ysiz));
  }
  *tiles = created;
  return JP2_OK;
}

// Frees only the array's own block, so whatever the tiles point to must be released first.
int JP2_Tile_Array_Delete(JP2_Tile** tiles, JP2_Memory* memory) { return JP2_Memory_Free(memory, tiles); }

int JP2_Tile_Allocate_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* memory, const JP2_Image* image, U32 tile) {
  // Arrays left by an earlier call go first, so repeating the call does not leak them.
  int result = JP2_Tile_Free_Resolution_to_Block_Arrays(tiles, memory, image, tile);
  if (result != JP2_OK) return result;
  JP2_Tile& owner = tiles[tile];
  owner.arrays_ready = 0;
  for (U32 c = 0; c < image->num_components; c++) {
    result = JP2_Component_Allocate_Resolution_to_Block_Arrays(owner.components, memory, image, tile, c);
    // Components already done keep their arrays; the next allocate or free call for this tile
    // releases them.
    if (result != JP2_OK) return result;
  }
  owner.arrays_ready = 1;
  return JP2_OK;
}

int JP2_Tile_Free_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* memory, const JP2_Image* image, U32 tile) {
  JP2_Tile& owner = tiles[tile];
  if (owner.components != nullptr) {
    for (U32 c = 0; c < image->num_components; c++) {
      int result = JP2_Component_Free_Resolution_to_Block_Arrays(owner.components, memory, image, tile, c);
      if (result != JP2_OK) return result;
    }
  }
  owner.arrays_ready = 0;
  return JP2_OK;
}
