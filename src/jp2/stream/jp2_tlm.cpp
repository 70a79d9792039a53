// The TLM marker segments.
#include "jp2/stream/jp2_tlm.h"

#include <new>

#include "jp2/stream/jp2_cache.h"
#include "jp2/stream/jp2_codestream.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"

int JP2_TLM_Marker_Array_New(JP2_TLM_Marker_Array** array, JP2_Memory* memory) {
  *array = nullptr;
  void* block = JP2_Memory_Alloc(memory, sizeof(JP2_TLM_Marker_Array));
  if (block == nullptr) return JP2_ERR_MEMORY;
  // The empty braces leave every marker slot null, which the duplicate test, the walk over the
  // tile-parts and the delete all depend on.
  JP2_TLM_Marker_Array* created = new (block) JP2_TLM_Marker_Array{};
  created->memory = memory;
  *array = created;
  return JP2_OK;
}

int JP2_TLM_Marker_Array_Delete(JP2_TLM_Marker_Array** array) {
  JP2_TLM_Marker_Array* object = *array;
  if (object == nullptr) return JP2_OK;
  for (JP2_TLM_Marker*& marker : object->markers) {
    // Empty slots pass through as 0. A failing free ends the loop with the array still in place,
    // but its slot is already cleared, so another call goes on with the remaining markers.
    int result = JP2_Memory_Free(object->memory, &marker);
    if (result != JP2_OK) return result;
  }
  JP2_Memory* memory = object->memory;
  return JP2_Memory_Free(memory, array);
}

U32 JP2_TLM_Marker_Array_Get_Num_Markers(const JP2_TLM_Marker_Array* array) {
  return array != nullptr ? array->num_markers : 0;
}

// The position is that of the index byte, just after the length field. As ltlm counts its own two
// bytes, the segment's last byte lies at position + ltlm - 3.
int JP2_TLM_Marker_Array_Read_and_Add_Marker(JP2_TLM_Marker_Array* array, JP2_Cache* cache, U32 position, U16 ltlm) {
  if (ltlm < 6) return JP2_ERR_CODESTREAM;
  U8 ztlm = 0, stlm = 0;
  int result = JP2_Cache_Read_UChar(cache, position, &ztlm);
  if (result == JP2_OK) result = JP2_Cache_Read_UChar(cache, position + 1, &stlm);
  if (result != JP2_OK) return result;
  if (array->markers[ztlm] != nullptr) return JP2_ERR_CODESTREAM;
  U32 st = (stlm >> 4) & 3;
  U32 sp = (stlm >> 6) & 1;
  if (st == 3) return JP2_ERR_CODESTREAM;
  // An entry is 0 to 2 bytes of tile index and 2 or 4 bytes of length. With st 2 and sp 1 it takes
  // 6 bytes, so an ltlm of 22 gives (22 - 4) / 6 = 3 entries.
  U32 entrySize = st + 2 * sp + 2;
  U32 count = (ltlm - 4u) / entrySize;
  if (count == 0) return JP2_OK;
  // Every byte of the segment must be there before the record is sized from it.
  U8 last = 0;
  if (JP2_Cache_Read_UChar(cache, position + ltlm - 3u, &last) != JP2_OK) return JP2_ERR_INPUT_ENDED;
  U64 lengthsAt = sizeof(JP2_TLM_Marker);
  JP2_Memory_Align(&lengthsAt);
  // Record, lengths and indices share one block, so a single free releases them all. The 4-byte
  // lengths come first, which leaves the 2-byte indices aligned without padding.
  U64 indicesAt = lengthsAt + 4ull * count;
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(array->memory, indicesAt + 2ull * count));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_TLM_Marker* marker = new (block) JP2_TLM_Marker{};
  marker->count = count;
  marker->length = reinterpret_cast<U32*>(block + lengthsAt);
  marker->tile_index = reinterpret_cast<U16*>(block + indicesAt);
  U32 at = position + 2;
  for (U32 i = 0; i < count && result == JP2_OK; i++) {
    U8 byte = 0;
    U16 shortValue = 0;
    U32 longValue = 0;
    // With st 0 the segment stores no index, and the entry's own number stays as its tile.
    marker->tile_index[i] = static_cast<U16>(i);
    if (st == 1) {
      result = JP2_Cache_Read_UChar(cache, at, &byte);
      marker->tile_index[i] = byte;
    } else if (st == 2) {
      result = JP2_Cache_Read_UShort(cache, at, &shortValue);
      marker->tile_index[i] = shortValue;
    }
    at += st;
    if (result != JP2_OK) break;
    if (sp == 0) {
      result = JP2_Cache_Read_UShort(cache, at, &shortValue);
      marker->length[i] = shortValue;
      at += 2;
    } else {
      result = JP2_Cache_Read_ULong(cache, at, &longValue);
      marker->length[i] = longValue;
      at += 4;
    }
  }
  if (result != JP2_OK) {
    // The marker is not in the array yet, so it must be freed here; its slot stays null.
    JP2_Memory_Free(array->memory, &marker);
    return result;
  }
  array->markers[ztlm] = marker;
  // This is the highest index plus one, not a count of segments: indices 0 and 3 give 4 with two
  // null slots between, so every loop up to it must test for null.
  if (ztlm + 1u > array->num_markers) array->num_markers = ztlm + 1u;
  return JP2_OK;
}

// Walks the tile-parts by their stated lengths alone: from position 100, lengths 50 and 70 put the
// second at 150 and the end at 220. Only tile-parts of wanted tiles are read.
int JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(JP2_TLM_Marker_Array* array, U32 position,
                                                            JP2_Decomp* decomp) {
  JP2_Image* image = decomp->image;
  U64 at = position;
  U64 tiles = static_cast<U64>(image->num_tiles_x) * image->num_tiles_y;
  U32 entries = 0;
  for (U32 z = 0; z < array->num_markers; z++) {
    if (array->markers[z] != nullptr) entries += array->markers[z]->count;
  }
  for (U32 z = 0; z < array->num_markers; z++) {
    const JP2_TLM_Marker* marker = array->markers[z];
    if (marker == nullptr) continue;
    for (U32 i = 0; i < marker->count; i++) {
      // Counted down before the checks, so it is 0 exactly while the last entry of the last marker
      // is handled.
      entries--;
      U32 tile = marker->tile_index[i];
      U32 length = marker->length[i];
      // The 64-bit offset cannot wrap when 32-bit lengths are added, and it is checked here before
      // being narrowed for the cache reads.
      if (tile >= tiles || at >= JP2_INPUT_LIMIT) return JP2_ERR_CODESTREAM;
      // A tile-part holds at least its SOT segment and SOD; only the last may state less.
      if (length < 14 && entries > 0) return JP2_ERR_CODESTREAM;
      if (image->tiles[tile].wanted) {
        U16 sot = 0, isot = 0;
        int result = JP2_Cache_Read_UShort(decomp->cache, static_cast<U32>(at), &sot);
        if (result == JP2_OK) result = JP2_Cache_Read_UShort(decomp->cache, static_cast<U32>(at + 4), &isot);
        if (result == JP2_ERR_MEMORY) return result;
        // The tile index sits 4 bytes into the segment, after the marker and its length. A
        // mismatch means the stated lengths have lost step with the codestream.
        if (result != JP2_OK || sot != JP2_MARKER_SOT || isot != tile) return JP2_ERR_CODESTREAM;
        U32 next = 0;
        result = JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(decomp, static_cast<U32>(at), &next);
        if (result == JP2_ERR_MEMORY) return result;
        if (image->read_retry) return JP2_OK;  // the reading starts again (JP2_Decomp_Read_Tile_Parts)
        // A next of 0 is accepted without comparison; any other value must agree with the stated
        // length.
        if (result != JP2_OK || (next != 0 && next != at + length)) return JP2_ERR_CODESTREAM;
      } else if (image->ppm_count > 0) {
        // The tile-part's packed headers in the main header are passed over all the same.
        int result = JP2_Codestream_Skip_Packed_Headers(decomp);
        if (result == JP2_ERR_MEMORY) return result;
        if (result != JP2_OK) return JP2_ERR_CODESTREAM;
      }
      at += length;
    }
  }
  return JP2_OK;
}
