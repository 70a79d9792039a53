// The read cache. Invariant: every block below the one that holds the end of the data
// known so far is either absent or completely filled; only the end block may be partly
// filled. A block beyond the end is first read into a fresh block and enters the table only
// when bytes arrived, so probing far beyond the end of a short input costs no table.
#include "jp2/stream/jp2_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/stream/jp2_read_data.h"

namespace {

// The block that holds the end of the data known so far.
U64 s_endBlock(const JP2_Cache* cache) { return cache->size != 0 ? (cache->size - 1) / cache->block_size : 0; }

U8* s_block(const JP2_Cache* cache, U64 b) { return b < cache->num_entries ? cache->blocks[b] : nullptr; }

// Bytes held in block b.
U32 s_held(const JP2_Cache* cache, U64 b) {
  if (cache->size == 0 || s_block(cache, b) == nullptr) return 0;
  if (b != s_endBlock(cache)) return cache->block_size;
  return static_cast<U32>((cache->size - 1) % cache->block_size) + 1;
}

// Makes the table reach block b: a new table, the next multiple of 32 entries above b, then
// the old one is freed. On failure the old table stays in place.
int s_growTable(JP2_Cache* cache, U64 b) {
  if (b < cache->num_entries) return JP2_OK;
  U64 entries = (b / 32 + 1) * 32;
  U8** grown = static_cast<U8**>(JP2_Memory_Alloc(cache->memory, entries * sizeof(U8*)));
  if (grown == nullptr) return JP2_ERR_MEMORY;
  for (U64 i = 0; i < entries; i++) grown[i] = i < cache->num_entries ? cache->blocks[i] : nullptr;
  U8** old = cache->blocks;
  cache->blocks = grown;
  cache->num_entries = static_cast<U32>(entries);
  return JP2_Memory_Free(cache->memory, &old);
}

// Fills block b up to need bytes from its start; *held receives the bytes it then holds.
int s_fillBlock(JP2_Cache* cache, U64 b, U32 need, U32* held) {
  U32 have = s_held(cache, b);
  *held = have;
  if (need <= have) {
    *held = need;
    return JP2_OK;
  }
  U8* block = s_block(cache, b);
  bool fresh = (block == nullptr);
  if (fresh) {
    block = static_cast<U8*>(JP2_Memory_Alloc(cache->memory, cache->block_size));
    if (block == nullptr) return JP2_ERR_MEMORY;
  }
  U64 at = b * cache->block_size + have;
  U64 ask = need - have;
  U32 delivered = 0;
  if (at < JP2_INPUT_LIMIT) {
    ask = std::min<U64>(ask, JP2_INPUT_LIMIT - at);
    delivered = JP2_Read_Data_Array(cache->read_data, block + have, static_cast<U32>(at), static_cast<U32>(ask));
  }
  bool belowEnd = cache->size != 0 && b < s_endBlock(cache);
  if (delivered == 0 || (delivered < ask && belowEnd)) {
    // Nothing new, or a block in the middle that the source cannot complete: not kept.
    if (fresh) return JP2_Memory_Free(cache->memory, &block);
    return JP2_OK;
  }
  if (fresh) {
    int result = s_growTable(cache, b);
    if (result != JP2_OK) {
      JP2_Memory_Free(cache->memory, &block);
      return result;
    }
    cache->blocks[b] = block;
  }
  cache->size = std::max<U64>(cache->size, at + delivered);
  *held = have + delivered;
  return JP2_OK;
}

// Fills what a read of n bytes at in-block offset o of block b needs: the rest of a partly
// filled end block first when b lies beyond it, then b itself (in one piece below the end,
// up to o + n bytes at or beyond it).
int s_fillRequired(JP2_Cache* cache, U64 b, U32 o, U32 n) {
  if (cache->read_data == nullptr) return JP2_OK;
  U64 end = s_endBlock(cache);
  U32 held = 0;
  if (b > end && cache->size % cache->block_size != 0) {
    int result = s_fillBlock(cache, end, cache->block_size, &held);
    if (result != JP2_OK) return result;
    if (held < cache->block_size) return JP2_OK;  // the data end inside block end
  }
  return s_fillBlock(cache, b, b >= end ? o + n : cache->block_size, &held);
}

}  // namespace

int JP2_Cache_New(JP2_Cache** cache, JP2_Memory* memory, JP2_Read_Data* read_data, S32 style, U32 block_size,
                  JP2_External_Cache*) {
  *cache = nullptr;
  if (style != JP2_CACHE_STYLE_NONE && style != JP2_CACHE_STYLE_MEMORY) return JP2_ERR_INTERNAL;
  void* block = JP2_Memory_Alloc(memory, sizeof(JP2_Cache));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Cache* created = new (block) JP2_Cache{};
  created->memory = memory;
  created->read_data = read_data;
  created->block_size = block_size != 0 ? block_size : 1024;
  created->style = style;
  *cache = created;
  return JP2_OK;
}

int JP2_Cache_Delete(JP2_Cache** cache) {
  JP2_Cache* object = *cache;
  if (object == nullptr) return JP2_OK;
  for (U32 i = 0; i < object->num_entries; i++) {
    int result = JP2_Memory_Free(object->memory, &object->blocks[i]);
    if (result != JP2_OK) return result;
  }
  int result = JP2_Memory_Free(object->memory, &object->blocks);
  if (result != JP2_OK) return result;
  object->num_entries = 0;
  JP2_Memory* memory = object->memory;
  return JP2_Memory_Free(memory, cache);
}

int JP2_Cache_Read(JP2_Cache* cache, U32 offset, U32 length, U32* count, U8* destination) {
  *count = 0;
  if (length == 0 || cache == nullptr) return JP2_OK;
  U64 wanted = std::min<U64>(length, JP2_INPUT_LIMIT - offset);
  if (cache->style == JP2_CACHE_STYLE_NONE) {
    *count = JP2_Read_Data_Array(cache->read_data, destination, offset, static_cast<U32>(wanted));
    return JP2_OK;
  }
  U64 b = offset / cache->block_size;
  U32 o = offset % cache->block_size;
  while (wanted > 0) {
    U32 chunk = static_cast<U32>(std::min<U64>(cache->block_size - o, wanted));
    int result = s_fillRequired(cache, b, o, chunk);
    if (result != JP2_OK) return result;
    U32 available = s_held(cache, b);
    U32 copied = available > o ? std::min(chunk, available - o) : 0;
    if (copied > 0) std::memcpy(destination + *count, cache->blocks[b] + o, copied);
    *count += copied;
    wanted -= copied;
    if (copied < chunk) break;
    b++;
    o = 0;
  }
  return JP2_OK;
}

int JP2_Cache_Block(JP2_Cache* cache, U32 offset, const U8** bytes, U32* first, U32* count) {
  *bytes = nullptr;
  *first = *count = 0;
  if (cache == nullptr || cache->style == JP2_CACHE_STYLE_NONE) return JP2_OK;
  U64 b = offset / cache->block_size;
  U32 o = offset % cache->block_size;
  int result = s_fillRequired(cache, b, o, 1);
  if (result != JP2_OK) return result;
  U32 held = s_held(cache, b);
  if (held <= o) return JP2_OK;
  *bytes = cache->blocks[b];
  *first = static_cast<U32>(b * cache->block_size);
  *count = held;
  return JP2_OK;
}

int JP2_Cache_Read_UChar(JP2_Cache* cache, U32 offset, U8* value) {
  U8 byte = 0;
  U32 count = 0;
  int result = JP2_Cache_Read(cache, offset, 1, &count, &byte);
  if (result != JP2_OK) return result;
  if (count < 1) return JP2_ERR_SHORT_READ;
  *value = byte;
  return JP2_OK;
}

int JP2_Cache_Read_UShort(JP2_Cache* cache, U32 offset, U16* value) {
  U8 bytes[2];
  U32 count = 0;
  int result = JP2_Cache_Read(cache, offset, 2, &count, bytes);
  if (result != JP2_OK) return result;
  if (count < 2) return JP2_ERR_SHORT_READ;
  *value = static_cast<U16>((bytes[0] << 8) | bytes[1]);
  return JP2_OK;
}

int JP2_Cache_Read_ULong(JP2_Cache* cache, U32 offset, U32* value) {
  U8 bytes[4];
  U32 count = 0;
  int result = JP2_Cache_Read(cache, offset, 4, &count, bytes);
  if (result != JP2_OK) return result;
  if (count < 4) return JP2_ERR_SHORT_READ;
  *value = (static_cast<U32>(bytes[0]) << 24) | (static_cast<U32>(bytes[1]) << 16) | (static_cast<U32>(bytes[2]) << 8) |
           bytes[3];
  return JP2_OK;
}

U64 JP2_Cache_Get_Size(const JP2_Cache* cache) { return cache != nullptr ? cache->size : 0; }

S32 JP2_Cache_Get_Style(const JP2_Cache* cache) { return cache != nullptr ? cache->style : JP2_CACHE_STYLE_MEMORY; }

JP2_External_Cache* JP2_Cache_Get_External(const JP2_Cache*) { return nullptr; }
