// The bit reader of the packet headers.
#include "jp2/jp2_read_bits.h"

#include <new>

#include "jp2/jp2_decompress.h"
#include "jp2/jp2_memory.h"

// Creates the reader in a block from the decoder's memory and frees it again; the cache is only
// pointed to, so it has to outlive the reader.
int JP2_Read_Bits_New(JP2_Read_Bits** reader, JP2_Memory* memory, JP2_Cache* cache) {
  *reader = nullptr;
  void* block = JP2_Memory_Alloc(memory, sizeof(JP2_Read_Bits));
  if (block == nullptr) return JP2_ERR_MEMORY;
  JP2_Read_Bits* created = new (block) JP2_Read_Bits{};
  created->cache = cache;
  created->bit = 7;
  *reader = created;
  return JP2_OK;
}

int JP2_Read_Bits_Delete(JP2_Read_Bits** reader, JP2_Memory* memory) {
  // Deleting twice is harmless.
  if (*reader == nullptr) return JP2_OK;
  return JP2_Memory_Free(memory, reader);
}
