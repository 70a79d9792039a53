// The decoder handle, and the reading of the tile-parts of a decode.
#include "jp2/stream/jp2_decomp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jp2/stream/jp2_cache.h"
#include "jp2/stream/jp2_codestream.h"
#include "jp2/output/jp2_dequant.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_prog.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/tier1/jp2_tile.h"
#include "jp2/stream/jp2_tlm.h"

int JP2_Decomp_New(JP2_Decomp** decomp, JP2_Cache* cache, JP2_Read_Data* read_data, JP2_Read_Bits* bits,
                   JP2_Memory* memory) {
  *decomp = nullptr;
  U64 size = 0;
  U16 components = 0;
  int result = JP2_Memory_Decomp_Get_Initial_Requirements(&size, &components, cache);
  if (result != JP2_OK) return result;
  void* block = JP2_Memory_Alloc(memory, size);
  if (block == nullptr) return JP2_ERR_MEMORY;
  std::memset(block, 0, size);
  JP2_Decomp* created = new (block) JP2_Decomp{};
  result = JP2_Memory_Decomp_Set_Initial_Memory(created, size, components);
  if (result == JP2_OK) {
    created->memory = memory;
    created->read_data = read_data;
    created->cache = cache;
    created->bits = bits;
    result = JP2_Image_New(&created->image, memory, components);
  }
  if (result != JP2_OK) {
    created->magic = 0;
    JP2_Memory_Free(memory, &block);
    return result;
  }
  JP2_File_Meta_Data_Init(&created->xml, 0);
  JP2_File_Meta_Data_Init(&created->ip, 0);
  JP2_File_Meta_Data_Init(&created->uuid, 1);
  JP2_File_Meta_Data_Init(&created->uinf, 0);
  JP2_File_Meta_Data_Init(&created->com, 0);
  JP2_File_CSpec_Init(&created->cspec);
  *decomp = created;
  return JP2_OK;
}

int JP2_Decomp_Check_Handle_and_Timeout(const JP2_Decomp* decomp) {
  if (decomp == nullptr) return JP2_ERR_HANDLE;
  U32 first = 0;
  std::memcpy(&first, decomp, sizeof first);
  return first == JP2_DECOMP_MAGIC ? JP2_OK : JP2_ERR_HANDLE;
}

int JP2_Decomp_Read_To_Codestream_Box(JP2_Decomp* decomp, U32* start) {
  *start = 0;
  U32 next = 0;
  int result = JP2_File_Check_Format(decomp, &next, 0);
  if (result < 0) return result;
  if (result == 0) {
    decomp->image->is_jp2_file = 0;
    return JP2_OK;
  }
  decomp->image->is_jp2_file = 1;
  U32 codestream = 0;
  result = JP2_File_Read_To_Codestream_Box(decomp, &codestream, next);
  if (result != JP2_OK) return result;
  *start = next + codestream;
  return JP2_OK;
}

S16 JP2_Decomp_Get_Output_Component_Index(const JP2_Decomp* decomp) { return decomp->output_component; }

int JP2_Decomp_Set_Output_Component_Index(JP2_Decomp* decomp, S16 index) {
  decomp->output_component = index;
  return JP2_OK;
}

int JP2_Decomp_Check_Abort(const JP2_Decomp* decomp, U32 tile) {
  if (decomp->abort_callback == nullptr) return JP2_OK;
  void* opaque = const_cast<JP2_Decomp*>(decomp);
  return decomp->abort_callback(decomp->abort_param, opaque, tile) != 0 ? JP2_ERR_ABORTED : JP2_OK;
}

namespace {

// Whether a tile's packets of finer resolutions all come after those of coarser ones: the
// resolution-major orders, and the layer-major one with a single layer, without a POC.
bool s_finestLast(const JP2_Tile& tile) {
  bool order = tile.progression == JP2_PROG_RLCP || tile.progression == JP2_PROG_RPCL ||
               (tile.progression == JP2_PROG_LRCP && tile.num_layers == 1);
  return order && tile.poc_count == 0;
}

// The reading bounds of a tile at its first tile-part (its coding style is then complete).
// Where the order puts finer resolutions last, the reading ends after the highest resolution
// a tile-component keeps: its levels_to_decode, and no more than its levels less the levels
// the decode discards (taken no further than the tile's fewest levels, so that every
// component keeps at least what the output stage reconstructs of it).
void s_readBounds(const JP2_Image* image, JP2_Tile* tile) {
  tile->read_reduced = 0;
  tile->read_top = image->max_levels;
  if (image->read_whole || !s_finestLast(*tile)) return;
  U32 fewest = JP2_MAX_LEVELS;
  for (U32 c = 0; c < image->num_components; c++) fewest = std::min<U32>(fewest, tile->components[c].num_levels);
  U32 discard = std::min<U32>(image->read_discard, fewest);
  U32 top = 0;
  for (U32 c = 0; c < image->num_components; c++) {
    const JP2_Component& tc = tile->components[c];
    top = std::max<U32>(top, std::min<U32>(tc.levels_to_decode, tc.num_levels - discard));
  }
  tile->read_top = static_cast<U8>(top);
  tile->read_reduced = 1;
}

// Runs the passes of tile over the packets of the tile-part just read.
int s_passes(JP2_Decomp* d, U32 t) {
  JP2_Image* image = d->image;
  JP2_Tile& tile = image->tiles[t];
  for (;;) {
    for (U32 c = 0; c < image->num_components; c++) {
      JP2_Component& tc = tile.components[c];
      for (U32 r = 0; r <= tc.num_levels; r++) tc.resolutions[r].next_precinct = 0;
    }
    // Otherwise every packet is parsed, since those needed may come after finer ones.
    U32 resolutions = (tile.read_reduced ? tile.read_top : image->max_levels) + 1u;
    U8 order = tile.progression;
    if (tile.poc_index < tile.poc_count) {
      const JP2_POC_Entry& e = tile.poc[tile.poc_index];
      order = e.progression;
      tile.comp_start = e.comp_start;
      tile.comp_end = std::min<U32>(e.comp_end, image->num_components);
      tile.layer_end = std::min<U32>(e.layer_end, tile.num_layers);
      tile.res_start = e.res_start;
      tile.res_end = std::min(e.res_end, resolutions);
    } else {
      tile.comp_start = 0;
      tile.comp_end = image->num_components;
      tile.layer_end = tile.num_layers;
      tile.res_start = 0;
      tile.res_end = resolutions;
    }
    U32 complete = 0;
    int result = JP2_OK;
    switch (order) {
      case JP2_PROG_LRCP:
        result = JP2_Prog_Decomp_LRCP(d, &complete, t);
        break;
      case JP2_PROG_RLCP:
        result = JP2_Prog_Decomp_RLCP(d, &complete, t);
        break;
      case JP2_PROG_RPCL:
        result = JP2_Prog_Decomp_RPCL(d, &complete, t);
        break;
      case JP2_PROG_PCRL:
        result = JP2_Prog_Decomp_PCRL(d, &complete, t);
        break;
      case JP2_PROG_CPRL:
        result = JP2_Prog_Decomp_CPRL(d, &complete, t);
        break;
      default:
        break;  // an order this decoder does not know reads nothing; the next tile-part tries again
    }
    // A packet that failed ends the pass; only a failed allocation ends the reading.
    if (result == JP2_ERR_MEMORY) return result;
    if (!complete) return JP2_OK;
    if (tile.poc_index + 1 >= tile.poc_count) return JP2_OK;
    tile.poc_index++;
  }
}

}  // namespace

int JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(JP2_Decomp* decomp, U32 position, U32* next) {
  U32 t = JP2_NO_TILE;
  JP2_Image* image = decomp->image;
  int result = JP2_Codestream_Read_Tile_Header(decomp, next, position, &t);
  if (result != JP2_OK) {
    // Kept for the decode: a wanted tile none of whose tile-parts could be read fails with it.
    if (t < image->num_tiles) {
      if (image->tiles[t].read_error == JP2_OK) image->tiles[t].read_error = result;
    } else if (image->read_error == JP2_OK) {
      image->read_error = result;
    }
    return result;
  }
  JP2_Tile& tile = image->tiles[t];
  if (!tile.wanted) return JP2_OK;
  if (tile.arrays_ready && tile.read_reduced && !s_finestLast(tile)) {
    // A POC of a later tile-part may put packets of resolutions this reading left out before
    // those of its tile-part: the reading starts again, reading every resolution.
    image->read_retry = 1;
    return JP2_OK;
  }
  if (!tile.arrays_ready) {
    s_readBounds(image, &tile);
    result = JP2_Tile_Allocate_Resolution_to_Block_Arrays(image->tiles, decomp->memory, image, t);
    if (result != JP2_OK) return result;
    result = JP2_Dequant_Calculate_Step_Sizes(image, &tile);
    if (result != JP2_OK) {
      // The tile cannot be read: its later tile-parts find no arrays and fail the same way.
      if (tile.read_error == JP2_OK) tile.read_error = result;
      int freed = JP2_Tile_Free_Resolution_to_Block_Arrays(image->tiles, decomp->memory, image, t);
      return freed != JP2_OK ? freed : result;
    }
  }
  return s_passes(decomp, t);
}

int JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(JP2_Decomp* decomp, U32 position) {
  U64 at = position;
  for (;;) {
    U32 next = 0;
    int result = JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(decomp, static_cast<U32>(at), &next);
    if (result == JP2_ERR_MEMORY) return result;
    if (decomp->image->read_retry) return JP2_OK;
    if (next == 0 || next <= at) return JP2_OK;
    U16 marker = 0;
    result = JP2_Cache_Read_UShort(decomp->cache, next, &marker);
    if (result == JP2_ERR_MEMORY) return result;
    if (result != JP2_OK || marker == JP2_MARKER_EOC) return JP2_OK;
    at = next;
  }
}

namespace {

int s_readTileParts(JP2_Decomp* decomp) {
  JP2_Image* image = decomp->image;
  if (JP2_TLM_Marker_Array_Get_Num_Markers(image->tlm_markers) > 0) {
    int result =
        JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(image->tlm_markers, decomp->first_tile_part, decomp);
    if (result == JP2_ERR_MEMORY) return result;
    // A reading to start again whole (JP2_Decomp_Read_Tile_Parts) tries the index again first.
    if (result == JP2_OK || image->read_retry) return JP2_OK;
    // What the failed reading took in is undone before every tile-part is read in order.
    result = JP2_Image_Decomp_Reset_Decoding_Handle(decomp);
    if (result != JP2_OK) return result;
  }
  return JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(decomp, decomp->first_tile_part);
}

}  // namespace

int JP2_Decomp_Read_Tile_Parts(JP2_Decomp* decomp) {
  JP2_Image* image = decomp->image;
  image->read_whole = 0;
  image->read_retry = 0;
  int result = s_readTileParts(decomp);
  if (result != JP2_OK || !image->read_retry) return result;
  image->read_whole = 1;
  image->read_retry = 0;
  if ((result = JP2_Image_Decomp_Reset_Decoding_Handle(decomp)) != JP2_OK) return result;
  return s_readTileParts(decomp);
}

int JP2_Decomp_Read_For_Tiles(JP2_Decomp* decomp, const U8* wanted, U8 levels_to_decode) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(decomp);
  if (result != JP2_OK) return result;
  JP2_Image* image = decomp->image;
  if (image->tiles == nullptr) return JP2_ERR_HANDLE;
  if ((result = JP2_Image_Decomp_Reset_Decoding_Handle(decomp)) != JP2_OK) return result;
  for (U32 t = 0; t < image->num_tiles; t++) {
    JP2_Tile& tile = image->tiles[t];
    tile.wanted = wanted == nullptr || wanted[t] != 0 ? 1 : 0;
    for (U32 c = 0; c < image->num_components; c++) tile.components[c].levels_to_decode = levels_to_decode;
  }
  return JP2_Decomp_Read_Tile_Parts(decomp);
}
