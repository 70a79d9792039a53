// The decoder's start with the default allocator (the unit's pools) in place of a missing
// allocate or free callback; apart from jp2_decompress.cpp so that only callers that may
// take the default link the pools.
#include "jp2/jp2_decompress.h"
#include "jp2/stream/jp2_memory.h"

int JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Callback_Malloc allocate, JP2_Callback_Param allocate_param,
                         JP2_Callback_Free free, JP2_Callback_Param free_param, JP2_Callback_Read read,
                         JP2_Callback_Param read_param) {
  if (handle == nullptr) return JP2_ERR_NULL_POINTER;
  if (read == nullptr) return JP2_ERR_NO_READ_CALLBACK;
  if (allocate == nullptr) {
    allocate = JP2_Memory_Default_Malloc;
    allocate_param = 0;
  }
  if (free == nullptr) {
    free = JP2_Memory_Default_Free;
    free_param = 0;
  }
  return JP2_Decompress_Start_With_Callbacks(handle, allocate, allocate_param, free, free_param, read, read_param);
}
