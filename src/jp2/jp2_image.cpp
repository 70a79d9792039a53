// The image, tile and tile-component records.
#include "jp2/jp2_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jp2/jp2_decompress.h"
#include "jp2/jp2_format.h"
#include "jp2/jp2_memory.h"
#include "jp2/jp2_tlm.h"

namespace {

// Division rounded up, with the sum formed in 64 bits so that a coordinate near 2^32 does not
// wrap; b must not be 0. For 17 and 2 it gives (17 + 1) / 2 = 9.
U32 s_ceilDiv(U64 a, U64 b) { return static_cast<U32>((a + b - 1) / b); }

// Frees what JP2_Image_New may have made; the first failing free is returned.
int s_freeImageParts(JP2_Image* image, JP2_Memory* memory) {
  int result = JP2_OK;
  // Goes on after a failing free, so one bad block does not keep the others from being released.
  auto release = [&](auto** block) {
    int r = JP2_Memory_Free(memory, block);
    if (result == JP2_OK) result = r;
  };
  release(&image->precision);
  release(&image->xrsiz);
  release(&image->yrsiz);
  release(&image->output_regions[0]);
  release(&image->output_regions[1]);
  for (U8*& table : image->context_tables) release(&table);
  // After a failure the marker array is left alone; JP2_Image_Delete then keeps the record too, so
  // the array stays reachable.
  if (result != JP2_OK) return result;
  return JP2_TLM_Marker_Array_Delete(&image->tlm_markers);
}

}  // namespace

// The sign of the stored precision carries the signedness: -12 means signed samples of 12 bits, 12
// unsigned ones. Widening to S32 first lets even -128 be negated.
U32 JP2_Image_Depth(const JP2_Image* image, U32 component) {
  S32 precision = image->precision[component];
  return static_cast<U32>(precision < 0 ? -precision : precision);
}

BOOLEAN JP2_Image_Is_Signed(const JP2_Image* image, U32 component) {
  return image->precision[component] < 0 ? TRUE : FALSE;
}

int JP2_Image_New(JP2_Image** image, JP2_Memory* memory, U16 components) {
  *image = nullptr;
  void* block = JP2_Memory_Alloc(memory, sizeof(JP2_Image));
  if (block == nullptr) return JP2_ERR_MEMORY;
  // Value initialisation nulls every pointer, which lets the failure path below run over a
  // half-built record.
  JP2_Image* created = new (block) JP2_Image{};
  created->num_components = components;
  created->is_jp2_file = 1;
  created->num_tiles_x = created->num_tiles_y = created->num_tiles = 1;
  created->precision = static_cast<S8*>(JP2_Memory_Alloc(memory, components));
  created->xrsiz = static_cast<U8*>(JP2_Memory_Alloc(memory, components));
  created->yrsiz = static_cast<U8*>(JP2_Memory_Alloc(memory, components));
  // Four 32-bit words per component in each of the two arrays.
  created->output_regions[0] = static_cast<U32*>(JP2_Memory_Alloc(memory, 16ull * components));
  created->output_regions[1] = static_cast<U32*>(JP2_Memory_Alloc(memory, 16ull * components));
  int result = JP2_OK;
  if (created->precision == nullptr || created->xrsiz == nullptr || created->yrsiz == nullptr ||
      created->output_regions[0] == nullptr || created->output_regions[1] == nullptr) {
    result = JP2_ERR_MEMORY;
  } else {
    std::memset(created->precision, 0, components);
    // Sampling factors start at 1 because JP2_Component_Array_New divides by them.
    std::memset(created->xrsiz, 1, components);
    std::memset(created->yrsiz, 1, components);
    std::memset(created->output_regions[0], 0, 16ull * components);
    std::memset(created->output_regions[1], 0, 16ull * components);
    result = JP2_TLM_Marker_Array_New(&created->tlm_markers, memory);
  }
  if (result != JP2_OK) {
    // Results of the clean-up are dropped so that the caller gets the error that stopped the
    // creation; *image is still null.
    s_freeImageParts(created, memory);
    JP2_Memory_Free(memory, &created);
    return result;
  }
  *image = created;
  return JP2_OK;
}

// When a part cannot be freed, the record itself is kept and *image still points to it. The array
// behind image->tiles is not released here.
int JP2_Image_Delete(JP2_Image** image, JP2_Memory* memory) {
  JP2_Image* object = *image;
  if (object == nullptr) return JP2_OK;
  int result = s_freeImageParts(object, memory);
  if (result != JP2_OK) return result;
  return JP2_Memory_Free(memory, image);
}

// Tiles are numbered row by row, and each one's grid cell is cut to the image area. With xtosiz 0,
// xtsiz 100, xosiz 10, xsiz 250 and three tiles across, tile 0 spans columns 10 to 99 and tile 2
// spans 200 to 249.
int JP2_Tile_Array_New(JP2_Tile** tiles, JP2_Memory* memory, const JP2_Image* image) {
  *tiles = nullptr;
  void* block = JP2_Memory_Alloc(memory, static_cast<U64>(image->num_tiles) * sizeof(JP2_Tile));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Tile* created = static_cast<JP2_Tile*>(block);
  for (U32 t = 0; t < image->num_tiles; t++) {
    JP2_Tile* tile = new (&created[t]) JP2_Tile{};
    // p and q are 64-bit because the uncut far edge of a last tile may pass 2^32; min brings it
    // back into range before the cast.
    U64 p = t % image->num_tiles_x;
    U64 q = t / image->num_tiles_x;
    tile->tx0 = static_cast<U32>(std::max<U64>(image->xtosiz + p * image->xtsiz, image->xosiz));
    tile->ty0 = static_cast<U32>(std::max<U64>(image->ytosiz + q * image->ytsiz, image->yosiz));
    tile->tx1 = static_cast<U32>(std::min<U64>(image->xtosiz + (p + 1) * image->xtsiz, image->xsiz));
    tile->ty1 = static_cast<U32>(std::min<U64>(image->ytosiz + (q + 1) * image->ytsiz, image->ysiz));
  }
  *tiles = created;
  return JP2_OK;
}

// Frees the tile records only; component arrays hanging off them have to be deleted beforehand.
int JP2_Tile_Array_Delete(JP2_Tile** tiles, JP2_Memory* memory) { return JP2_Memory_Free(memory, tiles); }

// Needs image->tiles in place and a valid tile index. It also adds to the totals in format, so it
// must run once per tile, starting from zeroed totals; a second run for an edge tile would count
// its size twice.
int JP2_Component_Array_New(JP2_Component** components, JP2_Memory* memory, const JP2_Image* image, U32 tile,
                            JP2_Format* format) {
  *components = nullptr;
  U32 count = image->num_components;
  void* block = JP2_Memory_Alloc(memory, static_cast<U64>(count) * sizeof(JP2_Component));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Component* created = static_cast<JP2_Component*>(block);
  const JP2_Tile& owner = image->tiles[tile];
  bool firstRow = tile < image->num_tiles_x;
  bool firstColumn = tile % image->num_tiles_x == 0;
  for (U32 c = 0; c < count; c++) {
    JP2_Component* component = new (&created[c]) JP2_Component{};
    component->tcx0 = s_ceilDiv(owner.tx0, image->xrsiz[c]);
    component->tcy0 = s_ceilDiv(owner.ty0, image->yrsiz[c]);
    component->tcx1 = s_ceilDiv(owner.tx1, image->xrsiz[c]);
    component->tcy1 = s_ceilDiv(owner.ty1, image->yrsiz[c]);
    // May be 0 under subsampling: a tile from column 1 to 2 with factor 2 gives ceil(1/2) =
    // ceil(2/2) = 1.
    component->width = component->tcx1 - component->tcx0;
    component->height = component->tcy1 - component->tcy0;
    component->out_width = component->line_width = component->width;
    component->out_height = component->line_height = component->height;
    component->row_step = 1;
    component->remaining_reduction = 1;
    component->wide_arith = 1;
    // Neighbouring tiles share their rounded bounds, so the widths along the top row add up to the
    // component's width without gaps, and the heights down the first column to its height.
    if (firstRow) {
      format->comp_width[c] += component->width;
      format->out_width[c] += component->width;
    }
    if (firstColumn) {
      format->comp_height[c] += component->height;
      format->out_height[c] += component->height;
    }
    // Tile 0 is the top left one, so its origin is the component's; region decoding subtracts it
    // to make output rows and columns start at 0.
    if (tile == 0) {
      format->comp_x0[c] = component->tcx0;
      format->comp_y0[c] = component->tcy0;
    }
  }
  *components = created;
  return JP2_OK;
}

// Does not take the sizes back out of the format totals.
int JP2_Component_Array_Delete(JP2_Component** components, JP2_Memory* memory) {
  return JP2_Memory_Free(memory, components);
}
