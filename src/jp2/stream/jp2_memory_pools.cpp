// The decoder's default allocator, the unit's pools, and the memory object that falls back on
// it. Kept out of jp2_memory.cpp: whatever refers to the pools links them and, through them,
// the unit's start (a program with an allocator of its own need not).
#include "core/service/h_memory.h"
#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_memory.h"

void* JP2_Memory_Default_Malloc(S32 size, JP2_Callback_Param) {
  if (size < 0 || static_cast<U32>(size) > H_MEMORY_MAX_BLOCK) return nullptr;
  return H_MEMORY_pvMallocNoWait(static_cast<U32>(size));
}

S32 JP2_Memory_Default_Free(void* block, JP2_Callback_Param) {
  H_MEMORY_vFree(block);
  return 0;
}

int JP2_Memory_New(JP2_Memory** memory, JP2_Callback_Malloc allocate, JP2_Callback_Param allocate_param,
                   JP2_Callback_Free free, JP2_Callback_Param free_param) {
  *memory = nullptr;
  if (allocate == nullptr) return JP2_ERR_MEMORY;
  return JP2_Memory_New_With_Callbacks(memory, allocate, allocate_param,
                                       free != nullptr ? free : JP2_Memory_Default_Free, free_param);
}
