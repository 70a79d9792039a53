// Tiles.
#include "jp2/tier1/jp2_tile.h"

#include <algorithm>
#include <new>

#include <cstring>

#include "jp2/output/jp2_band_buffer.h"
#include "jp2/tier1/jp2_component.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/stream/jp2_memory.h"

// Lays out the tiles of an image and manages what hangs below a tile while it is decoded. The
// array comes first, with each tile's bounds clipped to the image area. For one tile, the
// resolution-to-block arrays are then made through its components, and the band buffers after
// them, since they are stored in those resolutions. The tier-1 work block belongs to the tile,
// while the image only borrows pointers into it. A failed band buffer set-up undoes itself; a
// failed array set-up leaves its parts to the next free.
int JP2_Tile_Array_New(JP2_Tile** tiles, JP2_Memory* memory, const JP2_Image* image) {
  *tiles = nullptr;
  void* block = JP2_Memory_Alloc(memory, static_cast<U64>(image->num_tiles) * sizeof(JP2_Tile));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Tile* created = static_cast<JP2_Tile*>(block);
  for (U32 t = 0; t < image->num_tiles; t++) {
    JP2_Tile* tile = new (&created[t]) JP2_Tile{};
    // Tiles are numbered row by row: with 4 across, tile 6 is in column 2 of row 1. The 64-bit
    // types keep the products below from wrapping.
    U64 p = t % image->num_tiles_x;
    U64 q = t / image->num_tiles_x;
    // Tiles at the border are cut to the image area: with xtosiz 0, xtsiz 256 and xosiz 100, tile
    // 0 starts at 100 and tile 1 at 256; with xsiz 600, tile 2 ends at 600, not 768.
    tile->tx0 = static_cast<U32>(std::max<U64>(image->xtosiz + p * image->xtsiz, image->xosiz));
    tile->ty0 = static_cast<U32>(std::max<U64>(image->ytosiz + q * image->ytsiz, image->yosiz));
    tile->tx1 = static_cast<U32>(std::min<U64>(image->xtosiz + (p + 1) * image->xtsiz, image->xsiz));
    tile->ty1 = static_cast<U32>(std::min<U64>(image->ytosiz + (q + 1) * image->ytsiz, image->ysiz));
  }
  *tiles = created;
  return JP2_OK;
}

int JP2_Tile_Array_Delete(JP2_Tile** tiles, JP2_Memory* memory) { return JP2_Memory_Free(memory, tiles); }

int JP2_Tile_Allocate_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* memory, const JP2_Image* image, U32 tile) {
  int result = JP2_Tile_Free_Resolution_to_Block_Arrays(tiles, memory, image, tile);
  if (result != JP2_OK) return result;
  JP2_Tile& owner = tiles[tile];
  owner.arrays_ready = 0;
  for (U32 c = 0; c < image->num_components; c++) {
    result = JP2_Component_Allocate_Resolution_to_Block_Arrays(owner.components, memory, image, tile, c);
    if (result != JP2_OK) return result;
  }
  owner.arrays_ready = 1;
  return JP2_OK;
}

int JP2_Tile_Free_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* memory, const JP2_Image* image, U32 tile) {
  JP2_Tile& owner = tiles[tile];
  // A tile without components has nothing to release and only gets its mark cleared.
  if (owner.components != nullptr) {
    for (U32 c = 0; c < image->num_components; c++) {
      int result = JP2_Component_Free_Resolution_to_Block_Arrays(owner.components, memory, image, tile, c);
      if (result != JP2_OK) return result;
    }
  }
  owner.arrays_ready = 0;
  return JP2_OK;
}

namespace {

// The highest resolution whose band buffers a tile-component gets.
U32 s_topResolution(const JP2_Component& tc) { return std::min<U32>(tc.levels_to_decode, tc.num_levels); }

}  // namespace

int JP2_Tile_Allocate_Band_Buffers(JP2_Tile* tiles, JP2_Memory* memory, JP2_Image* image, U32 tile) {
  JP2_Tile& owner = tiles[tile];
  U32 widest = 0, tallest = 0;
  int result = JP2_OK;
  for (U32 c = 0; c < image->num_components && result == JP2_OK; c++) {
    JP2_Component& tc = owner.components[c];
    if (tc.resolutions == nullptr) continue;
    float gain = 1.0f;
    // The test comes before the decrement, so the unsigned r runs from the top resolution to 0
    // without wrapping.
    for (U32 r = s_topResolution(tc) + 1; r-- > 0 && result == JP2_OK;) {
      JP2_Resolution& res = tc.resolutions[r];
      for (U32 b = 0; b < res.num_bands && result == JP2_OK; b++) {
        JP2_Band_Buffer* buffer = nullptr;
        result = JP2_Band_Buffer_New(&buffer, memory, image, tile, c, r, b, gain);
        if (result != JP2_OK) break;
        // Stored at once, so that the clean-up after a later failure finds this buffer.
        res.band_buffers[b] = buffer;
        widest = std::max(widest, JP2_Band_Buffer_Get_Max_Block_Width(buffer));
        tallest = std::max(tallest, JP2_Band_Buffer_Get_Max_Block_Height(buffer));
      }
      // Applied after the bands of this resolution, so it first counts for the next lower one. A
      // resolution 1 sample wide and 8 high adds K once, one of 8 x 8 adds it twice.
      if (res.trx1 - res.trx0 > 1) gain *= JP2_BAND_BUFFER_K;
      if (res.try1 - res.try0 > 1) gain *= JP2_BAND_BUFFER_K;
    }
  }
  if (result == JP2_OK) {
    // Two work areas: the band buffers decode the code-blocks of a row two at a time.
    U64 bytes = image->num_components == 0 ? 128 : JP2_EBCOT_Work_Area_Bytes(widest, tallest);
    void* work = JP2_Memory_Alloc(memory, 2 * bytes);
    if (work == nullptr) {
      result = JP2_ERR_MEMORY;
    } else {
      std::memset(work, 0, 2 * bytes);
      owner.work_buffer = work;
      // Entries 0 and 1 both point into the first area and entry 2 starts the second; none of them
      // may be freed on its own.
      image->ebcot_buffer[0] = work;
      image->ebcot_buffer[1] = static_cast<U8*>(work) + 4;
      image->ebcot_buffer[2] = static_cast<U8*>(work) + bytes;
    }
  }
  if (result != JP2_OK) JP2_Tile_Free_Band_Buffers(tiles, memory, image, tile);
  return result;
}

int JP2_Tile_Free_Band_Buffers(JP2_Tile* tiles, JP2_Memory* memory, JP2_Image* image, U32 tile) {
  JP2_Tile& owner = tiles[tile];
  int result = JP2_OK;
  for (U32 c = 0; c < image->num_components && owner.components != nullptr; c++) {
    JP2_Component& tc = owner.components[c];
    if (tc.resolutions == nullptr) continue;
    // Covers all levels, also those above the highest decoded one, whose slots were never filled.
    for (U32 r = 0; r <= tc.num_levels; r++) {
      for (void*& slot : tc.resolutions[r].band_buffers) {
        JP2_Band_Buffer* buffer = static_cast<JP2_Band_Buffer*>(slot);
        // Emptied before the delete, so a second call can't meet the same buffer again, even if
        // this one reports an error.
        slot = nullptr;
        int freed = JP2_Band_Buffer_Delete(&buffer, memory);
        if (result == JP2_OK) result = freed;
      }
    }
  }
  if (owner.work_buffer != nullptr) {
    // The image may meanwhile point to the work block of another tile, which must stay in place.
    if (image->ebcot_buffer[0] == owner.work_buffer)
      image->ebcot_buffer[0] = image->ebcot_buffer[1] = image->ebcot_buffer[2] = nullptr;
    int freed = JP2_Memory_Free_Block(memory, owner.work_buffer);
    owner.work_buffer = nullptr;
    if (result == JP2_OK) result = freed;
  }
  return result;
}
