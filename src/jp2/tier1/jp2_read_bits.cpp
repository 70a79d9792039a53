// The bit reader of the packet headers.
#include "jp2/tier1/jp2_read_bits.h"

#include <new>

#include "jp2/stream/jp2_cache.h"
#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_memory.h"

namespace {

// The byte at offset: true, or false with reader->error set.
bool s_read(JP2_Read_Bits* reader, U64 offset, U8* value) {
  if (offset >= reader->limit || offset >= JP2_INPUT_LIMIT) {
    reader->error = JP2_ERR_INPUT_ENDED;
    return false;
  }
  U32 at = static_cast<U32>(offset);
  if (at - reader->window_first < reader->window_count) {
    *value = reader->window[at - reader->window_first];
    return true;
  }
  // The block that holds it becomes the window; without one, the byte on its own.
  int result = JP2_Cache_Block(reader->cache, at, &reader->window, &reader->window_first, &reader->window_count);
  if (result == JP2_OK && at - reader->window_first < reader->window_count) {
    *value = reader->window[at - reader->window_first];
    return true;
  }
  if (result == JP2_OK) result = JP2_Cache_Read_UChar(reader->cache, at, value);
  if (result == JP2_OK) return true;
  reader->error = result == JP2_ERR_MEMORY ? JP2_ERR_MEMORY : JP2_ERR_INPUT_ENDED;
  return false;
}

// Makes byte hold the byte at position.
bool s_load(JP2_Read_Bits* reader) {
  if (reader->loaded) return true;
  if (!s_read(reader, reader->position, &reader->byte)) return false;
  reader->loaded = 1;
  return true;
}

}  // namespace

int JP2_Read_Bits_New(JP2_Read_Bits** reader, JP2_Memory* memory, JP2_Cache* cache) {
  *reader = nullptr;
  void* block = JP2_Memory_Alloc(memory, sizeof(JP2_Read_Bits));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Read_Bits* created = new (block) JP2_Read_Bits{};
  created->cache = cache;
  created->bit = 7;
  created->limit = JP2_INPUT_LIMIT;
  *reader = created;
  return JP2_OK;
}

int JP2_Read_Bits_Delete(JP2_Read_Bits** reader, JP2_Memory* memory) {
  if (*reader == nullptr) return JP2_OK;
  return JP2_Memory_Free(memory, reader);
}

void JP2_Read_Bits_Set_Cache(JP2_Read_Bits* reader, JP2_Cache* cache) {
  reader->cache = cache;
  reader->window = nullptr;
  reader->window_first = reader->window_count = 0;
}

void JP2_Read_Bits_Set_Limit(JP2_Read_Bits* reader, U64 limit) { reader->limit = limit; }

int JP2_Read_Bits_Set_Position(JP2_Read_Bits* reader, U32 position) {
  reader->position = position;
  reader->bit = 7;
  reader->loaded = 0;
  reader->error = JP2_OK;
  return s_load(reader) ? JP2_OK : reader->error;
}

U32 JP2_Read_Bits_Get_Position(const JP2_Read_Bits* reader) { return reader->position; }

U8 JP2_Read_Bits_Get_Next_Bit(JP2_Read_Bits* reader) {
  if (!s_load(reader)) return JP2_READ_BITS_FAILED;
  U8 value = (reader->byte >> reader->bit) & 1;
  if (reader->bit > 0) {
    reader->bit--;
    return value;
  }
  // The last bit of the byte. After 0xFF the next byte is part of the header only when its
  // top bit is the stuffed 0; otherwise a marker follows and the 0xFF is not header data.
  if (reader->byte == 0xFF) {
    U8 next = 0;
    if (!s_read(reader, static_cast<U64>(reader->position) + 1, &next)) return JP2_READ_BITS_FAILED;
    if (next >= 0x80) {
      reader->error = JP2_ERR_INPUT_ENDED;
      return JP2_READ_BITS_FAILED;
    }
    reader->position++;
    reader->byte = next;
    reader->bit = 6;
    return value;
  }
  reader->position++;
  reader->bit = 7;
  reader->loaded = 0;
  return value;
}

int JP2_Read_Bits_Get_Bits(JP2_Read_Bits* reader, U32 n, U32* value) {
  U32 v = 0;
  for (U32 i = 0; i < n; i++) {
    U8 bit = JP2_Read_Bits_Get_Next_Bit(reader);
    if (bit == JP2_READ_BITS_FAILED) return reader->error;
    v = (v << 1) | bit;
  }
  *value = v;
  return JP2_OK;
}

int JP2_Read_Bits_Byte_Align(JP2_Read_Bits* reader) {
  if (reader->bit == 7) return JP2_OK;
  reader->position++;
  reader->bit = 7;
  reader->loaded = 0;
  return JP2_OK;
}

int JP2_Read_Bits_Skip_Optional_SOP_Marker(JP2_Read_Bits* reader) {
  reader->error = JP2_OK;
  if (!s_load(reader)) return reader->error;
  if (reader->byte != 0xFF) return JP2_OK;
  U8 second = 0;
  if (!s_read(reader, static_cast<U64>(reader->position) + 1, &second)) {
    // A second byte that cannot be read is no SOP; only a failed allocation counts.
    return reader->error == JP2_ERR_MEMORY ? JP2_ERR_MEMORY : JP2_OK;
  }
  if (second != 0x91) return JP2_OK;
  reader->position += 6;
  reader->bit = 7;
  reader->loaded = 0;
  return JP2_OK;
}

int JP2_Read_Bits_Skip_EPH_Marker(JP2_Read_Bits* reader) {
  U8 first = 0, second = 0;
  U64 at = reader->position;
  reader->error = JP2_OK;
  if (!s_read(reader, at, &first) || first != 0xFF || !s_read(reader, at + 1, &second) || second != 0x92) {
    return reader->error == JP2_ERR_MEMORY ? JP2_ERR_MEMORY : JP2_OK;
  }
  reader->position += 2;
  reader->bit = 7;
  reader->loaded = 0;
  return JP2_OK;
}
